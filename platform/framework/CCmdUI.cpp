/*
 * Records an update handler's answers; SetCheck and SetRadio also choose between tick and dot.
 */
#include "CCmdUI.h"

void CCmdUI::Enable(bool on)
{
    m_bEnabled = on;
}

void CCmdUI::SetCheck(int check)
{
    m_checked = check != 0;
    m_bRadio = false;
}

void CCmdUI::SetRadio(bool on)
{
    m_checked = on;
    m_bRadio = true;
}

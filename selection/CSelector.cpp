/*
 * Base selector defaults: kind none, and copyable whenever not empty.
 */
#include "CSelector.h"

CSelector::~CSelector() = default;

BYTE CSelector::GetKind()
{
    return SELECTOR_NONE;
}

bool CSelector::HasSomethingToCopy() const
{
    return !m_bEmpty;
}

// The engine's two global objects. The paste layer only stores the solver's
// address when it is built, so it comes first; both are destroyed in the
// reverse order at exit.

#include "CBlendSolver.h"
#include "CPasteLayer.h"

CPasteLayer g_pasteLayer(&g_blendSolver, false);
CBlendSolver g_blendSolver;

// The screens' process-wide state, reset as one part of the program state: the running page
// number that new pages take, and the dialogs items open on their copies.
#include "korvo/screens/ItemDialogs.h"
#include "korvo/screens/OnePage.h"
#include "korvo/util/ProgramState.h"

namespace
{
void ResetScreensState()
{
    SetPageNumberCounter(0);
    GetItemDialogs() = ItemDialogs{};
}

const CProgramStatePart g_screensState("screens", &ResetScreensState);
} // namespace

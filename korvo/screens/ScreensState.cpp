// The screens' process-wide state, reset as one part of the program state: the running page
// number that new pages take, the dialogs items open on their copies, and the page views' link
// to the main window.
#include "korvo/screens/ItemDialogs.h"
#include "korvo/screens/OnePage.h"
#include "korvo/screens/PageViewLinks.h"
#include "korvo/util/ProgramState.h"

namespace
{
void ResetScreensState()
{
    SetPageNumberCounter(0);
    GetItemDialogs() = ItemDialogs{};
    InstallPageViewFrameLink(nullptr);
}

const CProgramStatePart g_screensState("screens", &ResetScreensState);
} // namespace

// The screens' process-wide state, reset as one part of the program state: the running page
// number that new pages take, the dialogs items open on their copies, the page views' link
// to the main window, the view with the open in-place entry, the trend graph settings
// sheet's drop side.
#include "korvo/screens/InnerEdit.h"
#include "korvo/screens/ItemDialogs.h"
#include "korvo/screens/OnePage.h"
#include "korvo/screens/PageViewLinks.h"
#include "korvo/screens/TrendSheetDropLink.h"
#include "korvo/util/ProgramState.h"

namespace
{
void ResetScreensState()
{
    SetPageNumberCounter(0);
    CSeam<ItemDialogs>::Install(nullptr);
    CSeam<PageViewFrameLink>::Install(nullptr);
    SetInPlaceEditOwner(nullptr);
    CSeam<TrendSheetDropLink>::Install(nullptr);
}

const CProgramStatePart g_screensState("screens", &ResetScreensState);
} // namespace

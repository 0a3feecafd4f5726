// The window driving the steps of the whole-system test share (Driving.cpp).
#pragma once

#include "tests/e2e/whole/WholeSystem.h"

#include "tests/support/DialogSteps.h"

#include <functional>
#include <string>

class CComStaDbsPmk;
class CPropertyPage;
class CPropertySheet;
class CPMakerConf;
class CStation;
class CStationSheet;
class CStationSheetPage;

namespace korvo::e2e
{
using test::DialogSteps;

// A dialog's next step; after a failed step the rest do nothing (the dialog is cancelled when
// they run out, and the test stops at the step that failed).
void Add(DialogSteps& steps, std::function<void()> step);
// A step that waits until `step` gives true; a wait that goes on for half a minute fails,
// naming `what`.
void AddUntil(DialogSteps& steps, std::function<bool()> step, const char* what = "a window");

CWnd* ActiveWindow();
POINT Middle(const RECT& rect);
// A click in the middle of an enabled control of a dialog or page.
void Click(CWnd* dialog, int id);
// A click on a button that opens a modal dialog, given once the step has ended.
void ClickLater(CWnd* dialog, int id);
// Types into an edit of a dialog and moves on to the control `next`, as the user leaves it.
void Type(CWnd* dialog, int id, const char* text, int next);
// The name dialog that a button opened: the name typed, the dialog pictured when asked, OK.
void AnswerName(DialogSteps& steps, WholeSystem& system, std::string name, std::string picture = {},
                std::string shows = {});

// A click on the tab of a property sheet's page; the page that is then active.
CPropertyPage* ClickSheetTab(CPropertySheet& sheet, int index);

// The station sheet when it is the active window.
CStationSheet* Sheet();
CStation* StationNamed(CStationSheet& sheet, const char* name);
CPMakerConf* VariableNamed(CStationSheet& sheet, const char* name);
// A click on the object's node in the sheet's tree.
void ClickInTree(CStationSheet& sheet, CComStaDbsPmk* object);
// A click on the tab of the page at `index` of the set shown (scrolled into sight first); the
// page that is then active.
CStationSheetPage* ClickTab(CStationSheet& sheet, int index);
void ChooseInCombo(CWnd* page, int id, const char* text);
// A click on one entry of a list box.
void ClickListEntry(CWnd* page, int id, int index);
// Types into an enabled field of a sheet page and leaves it; an empty text types nothing.
void TypeOnPage(CWnd* page, int id, const char* text);

// The saved project opened with the main program's Open command.
void OpenTheSavedProject(WholeSystem& system);
} // namespace korvo::e2e

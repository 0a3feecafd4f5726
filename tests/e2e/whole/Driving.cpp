// The window driving the steps of the whole-system test share: dialog steps that stop after a
// failure, clicks and typing as the user gives them, the station sheet's tree, tabs and fields,
// and the project opened again after a fresh start.
#include "tests/e2e/whole/Driving.h"

#include "korvo/engineering/StationSheet.h"
#include "korvo/engineering/SystemSettings.h"
#include "korvo/model/Dbs.h"
#include "korvo/model/PMakerConf.h"
#include "korvo/model/Station.h"
#include "korvo/tools/TreePage.h"
#include "korvo/util/EnterString.h"

#include "platform/base/MessageQueue.h"
#include "platform/base/Path.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/InputSimulation.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/PropertySheet.h"
#include "platform/ui/StandardIds.h"
#include "platform/ui/TabCtrl.h"
#include "platform/ui/TreeCtrl.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"

#include "tests/korvo/engineering/StationSheetPageInput.h"

#include <optional>
#include <string>
#include <utility>

namespace korvo::e2e
{
namespace
{
// How long a step waits for a window before it fails, so that the steps run out and the
// dialogs are cancelled instead of the test hanging.
constexpr DWORD kWaitMilliseconds = 30000;
} // namespace

// The steps of a dialog after a failed one do nothing: the dialog is cancelled when they run out,
// and the test stops at the step that failed.
void Add(DialogSteps& steps, std::function<void()> step)
{
    steps.Add([step = std::move(step)] {
        if (!testing::Test::HasFailure())
            step();
    });
}

void AddUntil(DialogSteps& steps, std::function<bool()> step, const char* what)
{
    steps.AddUntil([step = std::move(step), what, deadline = std::optional<DWORD>()]() mutable {
        if (testing::Test::HasFailure() || step())
            return true;
        if (!deadline)
            deadline = ::GetTickCount() + kWaitMilliseconds;
        if (static_cast<int>(::GetTickCount() - *deadline) < 0)
            return false;
        ADD_FAILURE() << "waited in vain for " << what;
        return true;
    });
}

CWnd* ActiveWindow()
{
    const HWND active = ::GetActiveWindow();
    return active ? CWnd::FromHandlePermanent(active) : nullptr;
}

POINT Middle(const RECT& rect)
{
    return POINT{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
}

// A click in the middle of an enabled control of a dialog or page.
void Click(CWnd* dialog, int id)
{
    ASSERT_NE(dialog, nullptr);
    CWnd* control = dialog->GetDlgItem(id);
    ASSERT_NE(control, nullptr) << id;
    ASSERT_TRUE(control->IsWindowEnabled()) << id;
    CRect rect;
    control->GetClientRect(&rect);
    ASSERT_TRUE(SimulateClick(control->m_hWnd, Middle(rect))) << id;
    AfxPumpWaitingMessages();
}

// A click on a button that opens a modal dialog: given once the step has ended, so that the
// dialog's own loop runs the steps that answer it.
void ClickLater(CWnd* dialog, int id)
{
    ASSERT_NE(dialog, nullptr);
    CWnd* control = dialog->GetDlgItem(id);
    ASSERT_NE(control, nullptr) << id;
    ASSERT_TRUE(control->IsWindowEnabled()) << id;
    const HWND button = control->m_hWnd;
    ::PostThreadCall(::GetCurrentThreadId(), [button] {
        RECT rect{};
        ::GetClientRect(button, &rect);
        SimulateClick(button, Middle(rect));
    });
}

// Types into an edit of a dialog and moves on to another control, as the user leaves it.
void Type(CWnd* dialog, int id, const char* text, int next)
{
    CWnd* edit = dialog->GetDlgItem(id);
    ASSERT_NE(edit, nullptr) << id;
    ASSERT_TRUE(edit->IsWindowEnabled()) << id;
    edit->SetFocus();
    edit->SetWindowText(text);
    dialog->GetDlgItem(next)->SetFocus();
    AfxPumpWaitingMessages();
}

// The name dialog that a button opened: the name typed, the dialog pictured when asked, OK.
void AnswerName(DialogSteps& steps, WholeSystem& system, std::string name, std::string picture,
                std::string shows)
{
    AddUntil(steps, [] { return dynamic_cast<CEnterString*>(ActiveWindow()) != nullptr; });
    Add(steps, [&system, name, picture, shows] {
        auto* dialog = dynamic_cast<CEnterString*>(ActiveWindow());
        ASSERT_NE(dialog, nullptr) << name;
        Type(dialog, CEnterString::kTextId, name.c_str(), IDOK);
        if (!picture.empty())
            system.Picture(dialog->m_hWnd, picture, shows);
        Click(dialog, IDOK);
    });
}

CStationSheet* Sheet()
{
    return dynamic_cast<CStationSheet*>(ActiveWindow());
}

CStation* StationNamed(CStationSheet& sheet, const char* name)
{
    for (int i = 1; i <= sheet.GetStationCount(); ++i)
        if (sheet.GetStation(i)->StationName == name)
            return sheet.GetStation(i);
    return nullptr;
}

CPMakerConf* VariableNamed(CStationSheet& sheet, const char* name)
{
    for (int s = 1; s <= sheet.GetStationCount(); ++s)
        for (int b = 0; b < sheet.GetStation(s)->GetDbsCount(); ++b)
        {
            CDbs* dbs = sheet.GetStation(s)->GetDbs(b);
            for (int v = 0; v < dbs->GetVariableCount(); ++v)
                if (std::string(dbs->GetVariable(v)->GetNameText()) == name)
                    return dbs->GetVariable(v);
        }
    return nullptr;
}

// A click on the object's node in the sheet's tree.
void ClickInTree(CStationSheet& sheet, CComStaDbsPmk* object)
{
    ASSERT_NE(object, nullptr);
    CTreePage* tree = sheet.m_pPanel->GetTree().GetTreePage();
    const HTREEITEM item = tree->FindItem(reinterpret_cast<DWORD_PTR>(object));
    ASSERT_NE(item, nullptr) << object->GetNameText();
    tree->EnsureVisible(item);
    CRect rect;
    ASSERT_TRUE(tree->GetItemRect(item, &rect, TRUE)) << object->GetNameText();
    // On the text's first letters: a narrow screen narrows the tree, and a long name then runs
    // past its edge.
    CRect client;
    tree->GetClientRect(&client);
    const CPoint at{std::min<LONG>(rect.left + 6, client.right - 2), (rect.top + rect.bottom) / 2};
    ASSERT_TRUE(SimulateClick(tree->m_hWnd, at));
    AfxPumpWaitingMessages();
    ASSERT_EQ(sheet.m_pSelected, object) << "a click on " << object->GetNameText() << " did not select it";
}

// A click on the tab of the page at `index` of the set shown; the page that is then active. Where
// the tabs do not all fit (a screen narrower than the sheet), the user scrolls them with the
// arrows at the right end of the row first.
CStationSheetPage* ClickTab(CStationSheet& sheet, int index)
{
    constexpr int kArrowWidth = 14;
    CTabCtrl* tabs = sheet.GetTabControl();
    EXPECT_NE(tabs, nullptr);
    if (!tabs)
        return nullptr;
    CRect shown;
    tabs->GetClientRect(&shown);
    CRect last;
    EXPECT_TRUE(tabs->GetItemRect(tabs->GetItemCount() - 1, &last));
    const bool scrolls = last.right > shown.right;
    const int visibleRight = scrolls ? shown.right - 2 * kArrowWidth : shown.right;
    bool clicked = false;
    for (int scroll = 0; scroll < 12 && !clicked; ++scroll)
    {
        CRect rect;
        EXPECT_TRUE(tabs->GetItemRect(index, &rect)) << index;
        const int row = (rect.top + rect.bottom) / 2;
        if (rect.left >= shown.left && rect.right <= visibleRight)
        {
            EXPECT_TRUE(SimulateClick(tabs->m_hWnd, Middle(rect)));
            clicked = true;
        }
        else if (rect.right > visibleRight)
        {
            EXPECT_TRUE(SimulateClick(tabs->m_hWnd, POINT{shown.right - kArrowWidth / 2, row}));
        }
        else
        {
            EXPECT_TRUE(SimulateClick(tabs->m_hWnd, POINT{shown.right - kArrowWidth * 3 / 2, row}));
        }
        AfxPumpWaitingMessages();
    }
    EXPECT_TRUE(clicked) << "tab " << index << " never came into sight";
    EXPECT_EQ(sheet.GetActiveIndex(), index) << "a click on tab " << index << " did not show its page";
    return sheet.GetCurrentPage();
}

void ChooseInCombo(CWnd* page, int id, const char* text)
{
    auto* combo = static_cast<CComboBox*>(page->GetDlgItem(id));
    ASSERT_NE(combo, nullptr);
    const int index = combo->FindStringExact(-1, text);
    ASSERT_GE(index, 0) << text;
    combo->SetCurSel(index);
    page->SendMessage(WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo->m_hWnd));
    AfxPumpWaitingMessages();
}

// A click on one entry of a list box.
CPropertyPage* ClickSheetTab(CPropertySheet& sheet, int index)
{
    CTabCtrl* tabs = sheet.GetTabControl();
    EXPECT_NE(tabs, nullptr);
    if (!tabs)
        return nullptr;
    RECT rect{};
    EXPECT_TRUE(tabs->GetItemRect(index, &rect));
    EXPECT_TRUE(SimulateClick(tabs->m_hWnd, Middle(rect)));
    AfxPumpWaitingMessages();
    return sheet.GetActivePage();
}

void ClickListEntry(CWnd* page, int id, int index)
{
    auto* list = static_cast<CListBox*>(page->GetDlgItem(id));
    ASSERT_NE(list, nullptr);
    CRect rect;
    ASSERT_NE(list->GetItemRect(index, &rect), LB_ERR);
    ASSERT_TRUE(SimulateClick(list->m_hWnd, Middle(rect)));
    AfxPumpWaitingMessages();
}

void TypeOnPage(CWnd* page, int id, const char* text)
{
    if (*text)
        test::TypeIntoPage(page, id, text, true);
}

void OpenTheSavedProject(WholeSystem& system)
{
    int dialogs = 0;
    SetFileDialogHook([&](FileDialogRequest& request) {
        ++dialogs;
        request.chosen = {system.ProjectPath()};
        return TRUE;
    });
    system.Command(ID_FILE_OPEN);
    SetFileDialogHook({});
    EXPECT_EQ(dialogs, 1);
    ASSERT_NE(system.Project(), nullptr);
    ASSERT_EQ(system.Project()->GetPathName(), SystemPath(system.ProjectPath()));
}
} // namespace korvo::e2e

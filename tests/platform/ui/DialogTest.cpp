// CDialog: a modal dialog filled and read through data exchange and ended by a click on OK,
// by Enter and by Escape; a failed validation keeps it open with the focus on the control
// at fault; its owner is disabled and hears WM_ENTERIDLE while it is open; modeless dialogs
// and their keyboard interface; a dialog of the English library.
#include "platform/ui/Dialog.h"

#include "platform/ui/CommCtrl.h"
#include "platform/ui/DataExchange.h"
#include "platform/ui/ListCtrl.h"
#include "platform/ui/Paint.h"
#include "platform/ui/WinApp.h"
#include "platform/ui/WindowMessage.h"
#include "tests/platform/ui/DialogFixtures.h"
#include "tests/support/TestSupport.h"

#include "lang/Resource.h"

#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QImage>

#include <cstdlib>
#include <string>
#include <vector>

using namespace korvo::test;

namespace dialog_test
{
// DDX_Radio is given only kFirstRadio and finds the second button by its place in the group, so
// the order of the items in the template counts, not the numbers.
constexpr int kName = 100;
constexpr int kCount = 101;
constexpr int kFactor = 102;
constexpr int kCheck = 103;
constexpr int kKind = 104;
constexpr int kFirstRadio = 105;
constexpr int kSecondRadio = 106;
constexpr int kNameLabel = 107;

// Items are created in this order, which is also the tab order. The label has no WS_TABSTOP, so
// the name edit is the first control to take the focus. The edits and the combo start empty
// because OnInitDialog and the data exchange fill them.
DialogTemplate ValuesTemplate()
{
    DialogTemplate t = MakeDialogTemplate(200, 120, "Values");
    AddItem(t, WC_STATIC, "&Name:", kNameLabel, SS_LEFT, 7, 9, 40, 8);
    AddItem(t, WC_EDIT, "", kName, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 50, 7, 80, 12);
    AddItem(t, WC_EDIT, "", kCount, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 50, 23, 80, 12);
    AddItem(t, WC_EDIT, "", kFactor, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 50, 39, 80, 12);
    AddItem(t, WC_BUTTON, "&Enabled", kCheck, BS_AUTOCHECKBOX | WS_TABSTOP, 50, 55, 60, 10);
    AddItem(t, WC_COMBOBOX, "", kKind, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 50, 69, 80, 60);
    // WS_GROUP starts the radio group here and the one on OK ends it. The group is then Left at
    // index 0 and Right at index 1, and a click on one clears the other.
    AddItem(t, WC_BUTTON, "&Left", kFirstRadio, BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 50, 86, 40, 10);
    AddItem(t, WC_BUTTON, "&Right", kSecondRadio, BS_AUTORADIOBUTTON, 95, 86, 40, 10);
    AddItem(t, WC_BUTTON, "OK", IDOK, BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP, 143, 7, 50, 14);
    AddItem(t, WC_BUTTON, "Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 143, 24, 50, 14);
    return t;
}

// Each test changes some controls and compares the members with these starting values. The
// dialog's window exists only while DoModal runs, so the tests read m_hWnd inside a step and not
// before.
class CValuesDlg : public CDialog
{
public:
    explicit CValuesDlg(CWnd* parent = nullptr) { InitModalIndirect(ValuesTemplate(), parent); }

    CString m_name = "pump";
    int m_count = 5;
    double m_factor = 2.5;
    int m_enabled = 1;
    // Zero-based index into the combo's entries, so 1 is "binary".
    int m_kind = 1;
    // Zero-based index into the radio group, so 1 is the Right button.
    int m_side = 1;
    int m_selChanges = 0;

protected:
    BOOL OnInitDialog() override
    {
        // The entries must be in the list before the base class runs: its OnInitDialog fills the
        // controls from the members, and DDX_CBIndex can select index 1 only if that entry exists.
        CWnd* kinds = GetDlgItem(kKind);
        for (const char* kind : {"analog", "binary", "counter"})
            kinds->SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kind));
        return CDialog::OnInitDialog();
    }

    // Runs in both directions: members to controls when the dialog opens, controls to members on
    // OK. Each DDV call stands right after the DDX call of its control, because a failed check
    // puts the focus on the control exchanged last. A failure leaves the function at once, so the
    // members further down are not read in that pass.
    void DoDataExchange(CDataExchange* dx) override
    {
        DDX_Text(dx, kName, m_name);
        DDV_MaxChars(dx, m_name, 10);
        DDX_Text(dx, kCount, m_count);
        // Both bounds are allowed: the validation test has 0 refused and 100 accepted.
        DDV_MinMaxInt(dx, m_count, 1, 100);
        DDX_Text(dx, kFactor, m_factor);
        DDX_Check(dx, kCheck, m_enabled);
        DDX_CBIndex(dx, kKind, m_kind);
        DDX_Radio(dx, kFirstRadio, m_side);
    }

    // Counts only what the combo reports through the message map, so a test can tell a user's
    // choice from a selection set by the program.
    void OnKindChanged() { ++m_selChanges; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CValuesDlg, CDialog)
ON_CBN_SELCHANGE(kKind, OnKindChanged)
END_MESSAGE_MAP()

// Replaces an edit's text the way a user does: focus, select all, type.
void RetypeEdit(HWND dialog, int id, const char* text)
{
    ::SendMessage(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(::GetDlgItem(dialog, id)), 1);
    // With a nonzero lParam, WM_NEXTDLGCTL takes wParam as the control's handle and selects the
    // whole text of an edit, so typing replaces it. The message is sent, not posted, so the focus
    // has already moved when TypeText looks for it.
    TypeText(text);
}

// DoModal blocks, so everything the user does is queued as a step beforehand. Control texts are
// collected inside the step because the windows are gone once DoModal returns; the members are
// compared afterwards.
TEST(DialogTest, ModalDialogIsFilledFromItsMembersAndReadBackWhenOkIsClicked)
{
    CValuesDlg dialog;
    IdleSteps steps;
    std::vector<std::string> shown;
    steps.Add([&] {
        const HWND hwnd = dialog.m_hWnd;
        // A failed ASSERT here leaves only the step, not the test. The dialog then stays open with
        // no steps left, and the fourth such wait posts the quit that ends the loop.
        ASSERT_TRUE(::IsWindowVisible(hwnd));
        for (int id : {kName, kCount, kFactor})
            shown.push_back(WindowText(::GetDlgItem(hwnd, id)).Str());
        EXPECT_EQ(dialog.IsDlgButtonChecked(kCheck), BST_CHECKED);
        EXPECT_EQ(dialog.SendDlgItemMessage(kKind, CB_GETCURSEL), 1);
        EXPECT_EQ(dialog.IsDlgButtonChecked(kSecondRadio), BST_CHECKED);
        // The focus starts on the first control that takes it.
        EXPECT_EQ(::GetFocus(), ::GetDlgItem(hwnd, kName));

        RetypeEdit(hwnd, kName, "valve");
        RetypeEdit(hwnd, kCount, "42");
        // Blanks around the number and an exponent are both accepted: the member ends up as 0.001.
        RetypeEdit(hwnd, kFactor, " 1e-3 ");
        // The box starts checked, and BS_AUTOCHECKBOX flips it by itself, so one click gives 0.
        ClickControl(::GetDlgItem(hwnd, kCheck));
        ClickControl(::GetDlgItem(hwnd, kFirstRadio));
        ::SendMessage(hwnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(::GetDlgItem(hwnd, kKind)), 1);
        // Moves the selection from index 1 to 2, "counter". This is the single change that
        // m_selChanges counts.
        PressKey(Qt::Key_Down);
        ClickControl(::GetDlgItem(hwnd, IDOK));
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(steps.Ran(), 1);
    EXPECT_EQ(shown, (std::vector<std::string>{"pump", "5", "2.5"}));
    EXPECT_EQ(dialog.m_name, "valve");
    EXPECT_EQ(dialog.m_count, 42);
    EXPECT_DOUBLE_EQ(dialog.m_factor, 0.001);
    EXPECT_EQ(dialog.m_enabled, 0);
    EXPECT_EQ(dialog.m_kind, 2);
    EXPECT_EQ(dialog.m_side, 0);
    // The user's change of the list was told; filling it was not.
    EXPECT_EQ(dialog.m_selChanges, 1);
    EXPECT_EQ(dialog.m_hWnd, nullptr);
}

TEST(DialogTest, EnterPressesTheDefaultButtonAndEscapeCancels)
{
    struct Case
    {
        Qt::Key key;
        INT_PTR result;
        const char* name;
    };
    // Both cases type "changed" into the edit. Enter goes through OK, which reads the controls
    // back; Escape goes through Cancel, which does not, so the member still holds "pump".
    for (const Case& c : {Case{Qt::Key_Return, IDOK, "changed"}, Case{Qt::Key_Escape, IDCANCEL, "pump"}})
    {
        SCOPED_TRACE(c.name);
        CValuesDlg dialog;
        IdleSteps steps;
        steps.Add([&] {
            RetypeEdit(dialog.m_hWnd, kName, "changed");
            PressKey(c.key);
        });
        EXPECT_EQ(dialog.DoModal(), c.result);
        EXPECT_EQ(dialog.m_name, c.name);
    }
}

// F1 asks the dialog for help: its help id plus 0x10000 goes to the application's WinHelp, and
// the context-help hit test answers the same topic; a help id of 0 gives no help.
TEST(DialogTest, FOneAndTheHelpHitTestGiveTheTopicOfTheHelpId)
{
    // Records the topic and command of each help request in place of showing help. It is declared
    // outside the loop, so the list is cleared for each help id.
    class HelpApp : public CWinApp
    {
    public:
        HelpApp() : CWinApp("DialogHelpTest") {}
        void WinHelp(DWORD_PTR data, UINT command) override { topics.emplace_back(data, command); }
        std::vector<std::pair<DWORD_PTR, UINT>> topics;
    } app;
    // For 700 the expected topic is 65536 + 700 = 66236. For 0 the hit test must answer 0 and
    // WinHelp must not be called.
    for (UINT helpId : {700u, 0u})
    {
        SCOPED_TRACE(helpId);
        app.topics.clear();
        CValuesDlg dialog;
        dialog.m_nIDHelp = helpId;
        IdleSteps steps;
        // -1 matches neither expected answer, so the test also fails if the step never runs.
        LRESULT hit = -1;
        steps.Add([&] {
            hit = dialog.SendMessage(WM_HELPHITTEST, 0, 0);
            // Puts the focus on a child control, so F1 has to find its way from the edit to the
            // dialog.
            dialog.GotoDlgCtrl(dialog.GetDlgItem(kName));
            PressKey(Qt::Key_F1);
            // F1 leaves the dialog open.
            PressKey(Qt::Key_Escape);
        });
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
        if (helpId == 0)
        {
            EXPECT_EQ(hit, 0);
            EXPECT_TRUE(app.topics.empty());
            continue;
        }
        EXPECT_EQ(hit, static_cast<LRESULT>(0x10000 + helpId));
        ASSERT_EQ(app.topics.size(), 1u);
        EXPECT_EQ(app.topics[0].first, static_cast<DWORD_PTR>(0x10000 + helpId));
        EXPECT_EQ(app.topics[0].second, HELP_CONTEXT);
    }
}

// A dialog that opens another modal dialog on a message, as dialogs do from their handlers.
class COuterDlg : public CDialog
{
public:
    COuterDlg() { InitModalIndirect(ValuesTemplate()); }
    static constexpr UINT kOpenInner = WM_APP + 1;
    HWND inner = nullptr;
    // The active window as read at once after the inner dialog ended.
    HWND activeAfterInner = reinterpret_cast<HWND>(-1);

protected:
    // Runs a second modal loop inside a message handler of the outer dialog. The active window is
    // read before the handler returns, so the outer loop has not yet had a chance to handle any
    // message.
    LRESULT OnOpenInner(WPARAM, LPARAM)
    {
        CValuesDlg dialog(this);
        dialog.DoModal();
        activeAfterInner = ::GetActiveWindow();
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(COuterDlg, CDialog)
ON_MESSAGE(COuterDlg::kOpenInner, OnOpenInner)
END_MESSAGE_MAP()

// When a dialog opened from a dialog ends, the dialog it came from is active again, so the
// keyboard goes on where it was.
TEST(DialogTest, TheDialogThatOpenedAnotherIsActiveAgainWhenItEnds)
{
    COuterDlg outer;
    IdleSteps steps;
    HWND inner = nullptr;
    // Posted, not sent: sending would run the inner dialog's loop inside this step, and IdleSteps
    // ignores waits while a step is running, so nothing would ever close the inner dialog. With a
    // post, the step returns first and the next one runs when the inner loop waits.
    steps.Add([&] { outer.PostMessage(COuterDlg::kOpenInner); });
    steps.Add([&] {
        inner = ::GetActiveWindow();
        EXPECT_NE(inner, outer.m_hWnd);
        EXPECT_FALSE(::IsWindowEnabled(outer.m_hWnd));
        PressKey(Qt::Key_Escape, Qt::NoModifier, inner);
    });
    HWND outerWindow = nullptr;
    steps.Add([&] {
        // Kept in a local because m_hWnd is null again by the time DoModal has returned.
        outerWindow = outer.m_hWnd;
        EXPECT_EQ(::GetActiveWindow(), outer.m_hWnd);
        EXPECT_TRUE(::IsWindowEnabled(outer.m_hWnd));
        PressKey(Qt::Key_Escape, Qt::NoModifier, outer.m_hWnd);
    });
    EXPECT_EQ(outer.DoModal(), IDCANCEL);
    EXPECT_NE(inner, nullptr);
    ASSERT_NE(outerWindow, nullptr);
    // Read back at once, before the toolkit reports the activation: code that opens a progress
    // window over the active window right after a dialog must find its owner, not nothing.
    EXPECT_EQ(outer.activeAfterInner, outerWindow);
}

TEST(DialogTest, FailedValidationShowsTheMessageAndKeepsTheDialogOpenOnTheBadControl)
{
    // The texts of the validation messages come from this library, so it must be the current
    // resource module before the dialog runs.
    EnglishResources english;
    ASSERT_NE(english.Module(), nullptr);
    MessageBoxRecorder boxes;
    CValuesDlg dialog;
    IdleSteps steps;
    HWND focusAfterFailure = nullptr;
    DWORD selectionAfterFailure = 0;
    bool stillOpen = false;
    HWND countEdit = nullptr;
    // Three entries in turn: "0" is a number but out of range, "12x" is not a number and fails in
    // DDX_Text before the range check, and "100" is the upper bound and passes. The first two each
    // add one message box.
    steps.Add([&] {
        countEdit = ::GetDlgItem(dialog.m_hWnd, kCount);
        RetypeEdit(dialog.m_hWnd, kCount, "0");
        ClickControl(::GetDlgItem(dialog.m_hWnd, IDOK));
    });
    steps.Add([&] {
        stillOpen = ::IsWindowVisible(dialog.m_hWnd) != FALSE;
        focusAfterFailure = ::GetFocus();
        selectionAfterFailure = static_cast<DWORD>(dialog.SendDlgItemMessage(kCount, EM_GETSEL));
        RetypeEdit(dialog.m_hWnd, kCount, "12x");
        PressKey(Qt::Key_Return);
    });
    steps.Add([&] {
        RetypeEdit(dialog.m_hWnd, kCount, "100");
        PressKey(Qt::Key_Return);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(focusAfterFailure, countEdit);
    ASSERT_EQ(boxes.requests.size(), 2u);
    EXPECT_EQ(boxes.requests[0].text, "Enter a whole number from 1 to 100.");
    EXPECT_EQ(boxes.requests[0].type & MB_ICONMASK, MB_ICONEXCLAMATION);
    EXPECT_EQ(boxes.requests[1].text, "Enter a whole number.");
    // Start 0 and end 1 packed into one value: the single character "0" is selected whole, so the
    // user can type over it.
    EXPECT_EQ(selectionAfterFailure, static_cast<DWORD>(MAKELONG(0, 1)));
    EXPECT_EQ(dialog.m_count, 100);
}

class COwnerWnd : public CWnd
{
public:
    int enterIdle = 0;
    // Differs from MSGF_DIALOGBOX, which is 0, so a message that never came cannot pass for the
    // right one.
    UINT lastWhy = 0xFFFF;
    HWND lastWho = nullptr;

protected:
    void OnEnterIdle(UINT why, CWnd* who)
    {
        ++enterIdle;
        lastWhy = why;
        // Keeps the handle, not the CWnd pointer, so the test can still compare it after the
        // dialog has ended.
        lastWho = who ? who->m_hWnd : nullptr;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(COwnerWnd, CWnd)
ON_WM_ENTERIDLE()
END_MESSAGE_MAP()

TEST(DialogTest, OwnerIsDisabledAndHearsEnterIdleWhileTheModalDialogWaits)
{
    COwnerWnd owner;
    ASSERT_TRUE(owner.CreateEx(0, nullptr, "owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 500, 400,
                               nullptr, nullptr));
    CValuesDlg dialog(&owner);
    IdleSteps steps;
    int idleSeen = 0;
    BOOL ownerEnabled = TRUE;
    HWND dialogWindow = nullptr;
    // The count is read during the first wait, so WM_ENTERIDLE must have reached the owner before
    // the step hook ran. How many arrive is not fixed, hence the check for at least one.
    steps.Add([&] {
        idleSeen = owner.enterIdle;
        ownerEnabled = owner.IsWindowEnabled();
        dialogWindow = dialog.m_hWnd;
        // The dialog itself stays usable.
        EXPECT_TRUE(::IsWindowEnabled(dialog.m_hWnd));
        ClickControl(::GetDlgItem(dialog.m_hWnd, IDCANCEL));
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_GE(idleSeen, 1);
    EXPECT_EQ(owner.lastWhy, MSGF_DIALOGBOX);
    EXPECT_EQ(owner.lastWho, dialogWindow);
    EXPECT_FALSE(ownerEnabled);
    EXPECT_TRUE(owner.IsWindowEnabled());
    owner.DestroyWindow();
}
} // namespace dialog_test

namespace dialog_test
{
// The variable selection dialog of the English library, as a program fills it: a list of
// variables and a search field.
class CSelectVariableDlg : public CDialog
{
public:
    CSelectVariableDlg() : CDialog(IDD_SELECT_VARIABLE) {}

    CString m_search = "tank";
    int m_chosen = -1;
    CListCtrl m_list;
    std::vector<int> m_changed;

protected:
    void DoDataExchange(CDataExchange* dx) override
    {
        DDX_Text(dx, IDC_VARIABLE_SEARCH, m_search);
        // Attaches m_list to the list control on the first exchange; until then the member has no
        // window.
        DDX_Control(dx, IDC_VARIABLE_LIST, m_list);
    }

    BOOL OnInitDialog() override
    {
        // Here the base class comes first, the other way round from CValuesDlg: its data exchange
        // attaches m_list, and columns and rows can be added only after that.
        CDialog::OnInitDialog();
        m_list.InsertColumn(0, "Variable", LVCFMT_LEFT, 180);
        m_list.InsertColumn(1, "Value", LVCFMT_RIGHT, 80);
        const char* names[] = {"tank.level", "tank.temperature", "pump.speed"};
        const char* values[] = {"12.5", "63.0", "1450"};
        for (int i = 0; i < 3; ++i)
        {
            // Rows 0 to 2 carry 100 to 102 as item data. Because these differ from the row
            // indexes, m_chosen shows that the data was read and not the position.
            m_list.InsertItem(LVIF_TEXT | LVIF_PARAM, i, names[i], 0, 0, 0, 100 + i);
            m_list.SetItemText(i, 1, values[i]);
        }
        return TRUE;
    }

    void OnOK() override
    {
        // If the exchange fails, the dialog stays open. The base OnOK is not called, so this
        // handler has to end the dialog itself, after reading the selection while the list still
        // has its window.
        if (!UpdateData(TRUE))
            return;
        const int selected = m_list.GetNextItem(-1, LVNI_SELECTED);
        m_chosen = selected >= 0 ? static_cast<int>(m_list.GetItemData(selected)) : -1;
        EndDialog(IDOK);
    }

    void OnItemChanged(NMHDR* header, LRESULT*)
    {
        auto* info = reinterpret_cast<NMLISTVIEW*>(header);
        // The notification also reports other changes, such as a row losing its selection; only
        // rows that are selected in the new state are kept.
        if (info->uNewState & LVIS_SELECTED)
            m_changed.push_back(info->iItem);
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CSelectVariableDlg, CDialog)
ON_NOTIFY(LVN_ITEMCHANGED, IDC_VARIABLE_LIST, OnItemChanged)
END_MESSAGE_MAP()

TEST(DialogTest, DialogOfTheEnglishLibraryIsFilledChosenInAndReadBack)
{
    EnglishResources english;
    ASSERT_NE(english.Module(), nullptr);
    CSelectVariableDlg dialog;
    IdleSteps steps;
    CString shownSearch;
    RECT client{};
    RECT list{};
    std::string png = korvo::test::NewTestFolder() + "/select_variable.png";
    steps.Add([&] {
        const HWND hwnd = dialog.m_hWnd;
        dialog.GetClientRect(&client);
        list = WindowRectIn(::GetDlgItem(hwnd, IDC_VARIABLE_LIST), hwnd);
        shownSearch = WindowText(::GetDlgItem(hwnd, IDC_VARIABLE_SEARCH));
        EXPECT_EQ(WindowText(hwnd), "Select Process Variable");
        SaveWindowToPng(hwnd, png.c_str());
        // When this variable names a folder, a second copy of the picture is written there; the
        // test itself checks only the one in its own folder.
        if (const char* keep = std::getenv("KORVO_SCREENSHOT_DIR"))
            SaveWindowToPng(hwnd, (std::string(keep) + "/select_variable.png").c_str());

        RetypeEdit(hwnd, IDC_VARIABLE_SEARCH, "pump");
        // A click on the third row selects it.
        RECT row{};
        dialog.m_list.GetItemRect(2, &row, LVIR_BOUNDS);
        QWidget* view = InnerOf(dialog.m_list.m_hWnd);
        auto* tree = qobject_cast<QAbstractScrollArea*>(view);
        ASSERT_NE(tree, nullptr);
        // The row's rectangle is in the coordinates of the control's widget, but a scroll area
        // takes its mouse input on the viewport, so the point is converted before the click.
        const QPoint inViewport =
            tree->viewport()->mapFrom(view, QPoint(row.left + 20, (row.top + row.bottom) / 2));
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, inViewport);
        PressKey(Qt::Key_Return);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(shownSearch, "tank");
    // 260 x 180 dialog units in the dialog font's 7 x 13 base units.
    EXPECT_EQ(client.right, 455);
    // Height is 180 x 13 / 8 = 292.5, rounded to 293; width is 260 x 7 / 4 = 455 exactly.
    EXPECT_EQ(client.bottom, 293);
    EXPECT_EQ(list.left, 12);
    EXPECT_EQ(list.top, 39);
    EXPECT_EQ(list.right - list.left, 431);
    EXPECT_EQ(dialog.m_search, "pump");
    // The third row, index 2, carries 100 + 2.
    EXPECT_EQ(dialog.m_chosen, 102);
    EXPECT_EQ(dialog.m_changed, std::vector<int>{2});
    QImage image(QString::fromStdString(png));
    EXPECT_EQ(image.size(), QSize(455, 293));
}

TEST(DialogTest, ModelessDialogRunsBesideItsParentAndEndsOnlyWhenDestroyed)
{
    EnglishResources english;
    COwnerWnd owner;
    ASSERT_TRUE(owner.CreateEx(0, nullptr, "owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 500, 400,
                               nullptr, nullptr));
    CDialog dialog;
    // Create returns as soon as the window exists, with no loop of its own, so the test acts on
    // the dialog directly and needs no IdleSteps.
    ASSERT_TRUE(dialog.Create(IDD_CANCEL, &owner));
    // Not shown until the program shows it (the template has no WS_VISIBLE).
    EXPECT_FALSE(dialog.IsWindowVisible());
    dialog.CenterWindow();
    dialog.ShowWindow(SW_SHOW);
    EXPECT_TRUE(owner.IsWindowEnabled());
    EXPECT_EQ(dialog.GetParent(), &owner);
    CString text;
    dialog.GetDlgItemText(IDC_CANCEL_TEXT, text);
    EXPECT_EQ(text, "Please wait...");
    dialog.SetDlgItemText(IDC_CANCEL_TEXT, "Reading the archive");
    dialog.GetDlgItemText(IDC_CANCEL_TEXT, text);
    EXPECT_EQ(text, "Reading the archive");
    // Cancel hides a modeless dialog; its window lives on.
    ClickControl(::GetDlgItem(dialog.m_hWnd, IDCANCEL));
    EXPECT_FALSE(dialog.IsWindowVisible());
    EXPECT_TRUE(::IsWindow(dialog.m_hWnd));
    // Cancel has only hidden the window, so the program must destroy it; this also clears m_hWnd.
    EXPECT_TRUE(dialog.DestroyWindow());
    EXPECT_EQ(dialog.m_hWnd, nullptr);
}

// With no template for the id, DoModal returns -1, which is neither IDOK nor IDCANCEL, and never
// enters a loop. Create returns FALSE and leaves no window behind.
TEST(DialogTest, MissingTemplateFailsCleanly)
{
    CDialog modal(31999);
    EXPECT_EQ(modal.DoModal(), -1);
    CDialog modeless;
    EXPECT_FALSE(modeless.Create(31999));
    EXPECT_EQ(modeless.m_hWnd, nullptr);
}
} // namespace dialog_test

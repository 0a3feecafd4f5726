// The dialog manager: base units of the dialog font and the pixel layout of a template, tab
// and group order, the keys a dialog takes (Tab, arrows, Enter, Escape, mnemonics), the
// default button, dialogs run with a dialog procedure, and the item functions.
#include "platform/ui/DialogBox.h"

#include "platform/ui/Button.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/KeyState.h"
#include "tests/platform/ui/DialogFixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace korvo::test;

namespace dialog_box_test
{
TEST(DialogBoxTest, MsSansSerifEightHasTheBaseUnitsOfItsDejaVuFace)
{
    const DialogTemplate t = MakeDialogTemplate(100, 50, "units");
    const HFONT font = CreateDialogFont(t);
    ASSERT_NE(font, nullptr);
    const SIZE base = DialogBaseUnitsOfFont(font);
    // DejaVu Sans at 11 pixels: 52 letters are 353 pixels wide, the cell is 13 high.
    EXPECT_EQ(base.cx, 7);
    EXPECT_EQ(base.cy, 13);
    ::DeleteObject(font);
    // Without a FONT statement the system font's units apply.
    const LONG system = ::GetDialogBaseUnits();
    EXPECT_GT(LOWORD(static_cast<DWORD>(system)), 0);
    EXPECT_GT(HIWORD(static_cast<DWORD>(system)), 0);
}

TEST(DialogBoxTest, TemplateItemsArePlacedInDialogUnitsOfTheFont)
{
    DialogTemplate t = MakeDialogTemplate(162, 68, "Edit Argument");
    AddItem(t, WC_STATIC, "Type:", 0xFFFF, SS_LEFT, 8, 7, 19, 8);
    AddItem(t, WC_EDIT, "", 1012, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 32, 20, 68, 12);
    AddItem(t, WC_COMBOBOX, "", 1000, CBS_DROPDOWNLIST | WS_TABSTOP, 32, 5, 48, 84);
    AddItem(t, WC_BUTTON, "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 116, 7, 38, 14);
    const HWND dialog = ::CreateDialogIndirectParam(nullptr, t, nullptr, nullptr, 0);
    ASSERT_NE(dialog, nullptr);
    RECT client{};
    ::GetClientRect(dialog, &client);
    EXPECT_EQ(client.right, 284);  // 162 * 7 / 4 = 283.5
    EXPECT_EQ(client.bottom, 111); // 68 * 13 / 8 = 110.5
    struct Case
    {
        int id;
        RECT expected;
    };
    // Position and size convert separately: 12 units high is 20 pixels wherever it starts.
    const Case cases[] = {
        {1012, {56, 33, 175, 53}},
        {IDOK, {203, 11, 270, 34}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.id);
        const RECT r = WindowRectIn(::GetDlgItem(dialog, c.id), dialog);
        EXPECT_EQ(r.left, c.expected.left);
        EXPECT_EQ(r.top, c.expected.top);
        EXPECT_EQ(r.right, c.expected.right);
        EXPECT_EQ(r.bottom, c.expected.bottom);
    }
    // A combo box is as high as when closed; the template's height is its list's.
    const HWND combo = ::GetDlgItem(dialog, 1000);
    const RECT closed = WindowRectIn(combo, dialog);
    EXPECT_EQ(closed.top, 8);
    EXPECT_LT(closed.bottom - closed.top, 30);
    RECT dropped{};
    ::SendMessage(combo, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&dropped));
    EXPECT_EQ(dropped.bottom - dropped.top, 137); // 84 * 13 / 8 = 136.5
    RECT units{0, 0, 4, 8};
    ASSERT_TRUE(::MapDialogRect(dialog, &units));
    EXPECT_EQ(units.right, 7);
    EXPECT_EQ(units.bottom, 13);
    ::DestroyWindow(dialog);
}

// A dialog of three groups: edits, a radio group, and the buttons.
DialogTemplate OrderTemplate()
{
    DialogTemplate t = MakeDialogTemplate(200, 100, "order", WS_POPUP | WS_CAPTION | WS_VISIBLE);
    AddItem(t, WC_STATIC, "&First:", 10, SS_LEFT, 5, 5, 30, 8);
    AddItem(t, WC_EDIT, "", 11, WS_BORDER | WS_TABSTOP, 40, 5, 50, 12);
    AddItem(t, WC_EDIT, "", 12, WS_BORDER | WS_TABSTOP | WS_DISABLED, 40, 20, 50, 12);
    AddItem(t, WC_EDIT, "", 13, WS_BORDER | WS_TABSTOP, 40, 35, 50, 12);
    AddItem(t, WC_BUTTON, "&Alpha", 20, BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 5, 50, 40, 10);
    AddItem(t, WC_BUTTON, "&Beta", 21, BS_AUTORADIOBUTTON, 50, 50, 40, 10);
    AddItem(t, WC_BUTTON, "&Gamma", 22, BS_AUTORADIOBUTTON, 95, 50, 40, 10);
    AddItem(t, WC_BUTTON, "OK", IDOK, BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP, 140, 5, 50, 14);
    AddItem(t, WC_BUTTON, "&Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 140, 22, 50, 14);
    AddItem(t, WC_BUTTON, "&Help", 30, BS_PUSHBUTTON | WS_TABSTOP, 140, 39, 50, 14);
    return t;
}

// Commands the dialog got, by the procedure every test dialog here runs with.
std::vector<int> g_commands;

INT_PTR RecordingProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG)
        return lParam == 77 ? TRUE : FALSE;
    if (message == WM_COMMAND && lParam && HIWORD(wParam) == BN_CLICKED)
    {
        g_commands.push_back(LOWORD(wParam));
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)
            ::EndDialog(dialog, LOWORD(wParam) * 10);
        return TRUE;
    }
    return FALSE;
}

TEST(DialogBoxTest, TabOrderFollowsCreationAndSkipsDisabledControlsAndGroups)
{
    const HWND dialog = ::CreateDialogIndirectParam(nullptr, OrderTemplate(), nullptr, RecordingProc, 77);
    ASSERT_NE(dialog, nullptr);
    const auto item = [dialog](int id) { return ::GetDlgItem(dialog, id); };
    // The dialog procedure asked for the focus on the first tab stop.
    EXPECT_EQ(::GetFocus(), item(11));
    std::vector<int> forward;
    HWND at = item(11);
    for (int i = 0; i < 6; ++i)
    {
        at = ::GetNextDlgTabItem(dialog, at, FALSE);
        forward.push_back(::GetDlgCtrlID(at));
    }
    EXPECT_EQ(forward, (std::vector<int>{13, 20, IDOK, IDCANCEL, 30, 11}));
    EXPECT_EQ(::GetNextDlgTabItem(dialog, item(11), TRUE), item(30));
    // Groups: the radio buttons wrap among themselves.
    EXPECT_EQ(::GetNextDlgGroupItem(dialog, item(22), FALSE), item(20));
    EXPECT_EQ(::GetNextDlgGroupItem(dialog, item(20), TRUE), item(22));
    EXPECT_EQ(::GetNextDlgGroupItem(dialog, item(IDOK), FALSE), item(IDCANCEL));

    // The keys: Tab, Shift+Tab, arrows in the radio group (which check automatic ones).
    PressKey(Qt::Key_Tab);
    EXPECT_EQ(::GetFocus(), item(13));
    PressKey(Qt::Key_Tab);
    EXPECT_EQ(::GetFocus(), item(20));
    PressKey(Qt::Key_Right);
    EXPECT_EQ(::GetFocus(), item(21));
    EXPECT_EQ(::IsDlgButtonChecked(dialog, 21), BST_CHECKED);
    PressKey(Qt::Key_Left);
    EXPECT_EQ(::GetDlgCtrlID(::GetFocus()), 20);
    PressKey(Qt::Key_Left);
    EXPECT_EQ(::GetDlgCtrlID(::GetFocus()), 22);
    EXPECT_EQ(::IsDlgButtonChecked(dialog, 22), BST_CHECKED);
    EXPECT_EQ(::IsDlgButtonChecked(dialog, 21), BST_UNCHECKED);
    PressKey(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(::GetFocus(), item(13));
    ::DestroyWindow(dialog);
}

TEST(DialogBoxTest, EnterPressesTheFocusedButtonOrTheDefaultOneAndMnemonicsReachTheirControls)
{
    g_commands.clear();
    const HWND dialog = ::CreateDialogIndirectParam(nullptr, OrderTemplate(), nullptr, RecordingProc, 77);
    ASSERT_NE(dialog, nullptr);
    const auto item = [dialog](int id) { return ::GetDlgItem(dialog, id); };
    EXPECT_EQ(::SendMessage(dialog, DM_GETDEFID, 0, 0), MAKELRESULT(IDOK, DC_HASDEFID));

    // From an edit, Enter is the default button.
    PressKey(Qt::Key_Return);
    // On a push button, Enter is that button.
    ::SendMessage(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(item(30)), 1);
    PressKey(Qt::Key_Return);
    // Another default button; a disabled one is not pressed.
    ::SendMessage(dialog, DM_SETDEFID, 30, 0);
    EXPECT_EQ(::SendMessage(item(30), WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON, DLGC_DEFPUSHBUTTON);
    EXPECT_EQ(::SendMessage(item(IDOK), WM_GETDLGCODE, 0, 0) & DLGC_UNDEFPUSHBUTTON, DLGC_UNDEFPUSHBUTTON);
    ::SendMessage(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(item(13)), 1);
    PressKey(Qt::Key_Return);
    ::EnableWindow(item(30), FALSE);
    PressKey(Qt::Key_Return);
    ::EnableWindow(item(30), TRUE);
    // Alt and a mnemonic: a label gives the focus to the control after it; a push button is
    // pressed; a radio button is checked.
    PressKey(Qt::Key_F, Qt::AltModifier);
    EXPECT_EQ(::GetFocus(), item(11));
    PressKey(Qt::Key_H, Qt::AltModifier);
    PressKey(Qt::Key_B, Qt::AltModifier);
    EXPECT_EQ(::GetFocus(), item(21));
    EXPECT_EQ(::IsDlgButtonChecked(dialog, 21), BST_CHECKED);
    // Without Alt, a letter is a mnemonic only where the focus takes no characters.
    ::SendMessage(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(item(13)), 1);
    TypeText("a");
    EXPECT_EQ(::GetFocus(), item(13));
    EXPECT_EQ(WindowText(item(13)), "a");
    EXPECT_EQ(g_commands, (std::vector<int>{IDOK, 30, 30, 30, 21}));
    ::DestroyWindow(dialog);
}

TEST(DialogBoxTest, ModalDialogWithAProcedureEndsWithItsResultAndCloseIsCancel)
{
    g_commands.clear();
    struct Case
    {
        const char* name;
        std::function<void(HWND)> act;
        INT_PTR result;
    };
    const Case cases[] = {
        {"OK button", [](HWND d) { ClickControl(::GetDlgItem(d, IDOK)); }, IDOK * 10},
        {"Escape", [](HWND) { PressKey(Qt::Key_Escape); }, IDCANCEL * 10},
        {"close box", [](HWND d) { ::SendMessage(d, WM_SYSCOMMAND, SC_CLOSE, 0); }, IDCANCEL * 10},
    };
    CNotifyLog owner;
    ASSERT_TRUE(owner.Make());
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        IdleSteps steps;
        BOOL ownerEnabled = TRUE;
        steps.Add([&] {
            ownerEnabled = owner.IsWindowEnabled();
            const HWND found = ::FindWindow(WC_DIALOG, "order");
            ASSERT_NE(found, nullptr);
            c.act(found);
        });
        EXPECT_EQ(::DialogBoxIndirectParam(nullptr, OrderTemplate(), owner.m_hWnd, RecordingProc, 0),
                  c.result);
        EXPECT_FALSE(ownerEnabled);
        EXPECT_TRUE(owner.IsWindowEnabled());
        EXPECT_EQ(::FindWindow(WC_DIALOG, "order"), nullptr);
    }
}

TEST(DialogBoxTest, DialogItemNumbersReadAsTheClassLibraryReadsThem)
{
    DialogTemplate t = MakeDialogTemplate(100, 40, "numbers");
    AddItem(t, WC_EDIT, "", 5, WS_BORDER, 5, 5, 80, 12);
    const HWND dialog = ::CreateDialogIndirectParam(nullptr, t, nullptr, nullptr, 0);
    ASSERT_NE(dialog, nullptr);
    struct Case
    {
        const char* text;
        BOOL isSigned;
        BOOL translated;
        UINT value;
    };
    const Case cases[] = {
        {"42", TRUE, TRUE, 42},
        {"  -17 ", TRUE, TRUE, static_cast<UINT>(-17)},
        {"-17", FALSE, FALSE, 0},
        {"12abc", TRUE, FALSE, 0},
        {"", TRUE, FALSE, 0},
        {"2147483647", TRUE, TRUE, 2147483647u},
        {"2147483648", TRUE, FALSE, 0},
        {"4294967295", FALSE, TRUE, 4294967295u},
        {"4294967296", FALSE, FALSE, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        ::SetDlgItemText(dialog, 5, c.text);
        BOOL translated = !c.translated;
        EXPECT_EQ(::GetDlgItemInt(dialog, 5, &translated, c.isSigned), c.value);
        EXPECT_EQ(translated, c.translated);
    }
    ::SetDlgItemInt(dialog, 5, static_cast<UINT>(-5), TRUE);
    EXPECT_EQ(WindowText(::GetDlgItem(dialog, 5)), "-5");
    ::SetDlgItemInt(dialog, 5, static_cast<UINT>(-5), FALSE);
    EXPECT_EQ(WindowText(::GetDlgItem(dialog, 5)), "4294967291");
    ::DestroyWindow(dialog);
}

TEST(DialogBoxTest, RadioAndCheckButtonsByIdAndChildDialogsJoinTheTabOrder)
{
    const HWND dialog = ::CreateDialogIndirectParam(nullptr, OrderTemplate(), nullptr, nullptr, 0);
    ASSERT_NE(dialog, nullptr);
    ::CheckRadioButton(dialog, 20, 22, 22);
    EXPECT_EQ(::IsDlgButtonChecked(dialog, 20), BST_UNCHECKED);
    EXPECT_EQ(::IsDlgButtonChecked(dialog, 22), BST_CHECKED);
    CWnd* wnd = CWnd::FromHandle(dialog);
    EXPECT_EQ(wnd->GetCheckedRadioButton(20, 22), 22);
    ::CheckDlgButton(dialog, 20, BST_CHECKED);
    EXPECT_EQ(::IsDlgButtonChecked(dialog, 20), BST_CHECKED);

    // A page (DS_CONTROL) inside the dialog: its controls come in its place in the order.
    DialogTemplate page = MakeDialogTemplate(60, 30, "", DS_CONTROL | WS_CHILD | WS_VISIBLE);
    AddItem(page, WC_EDIT, "", 40, WS_BORDER | WS_TABSTOP, 5, 5, 40, 12);
    const HWND child = ::CreateDialogIndirectParam(nullptr, page, dialog, nullptr, 0);
    ASSERT_NE(child, nullptr);
    EXPECT_TRUE(::GetWindowLong(child, GWL_EXSTYLE) & WS_EX_CONTROLPARENT);
    EXPECT_EQ(::GetNextDlgTabItem(dialog, ::GetDlgItem(dialog, 30), FALSE), ::GetDlgItem(child, 40));
    EXPECT_EQ(::GetNextDlgTabItem(dialog, ::GetDlgItem(child, 40), FALSE), ::GetDlgItem(dialog, 11));
    // Tab in the page moves on in the outer dialog.
    ::SetFocus(::GetDlgItem(child, 40));
    PressKey(Qt::Key_Tab);
    EXPECT_EQ(::GetFocus(), ::GetDlgItem(dialog, 11));
    ::DestroyWindow(dialog);
}
} // namespace dialog_box_test

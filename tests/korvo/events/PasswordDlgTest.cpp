// The log-in dialog run offscreen from the English language library: what it shows, typed
// passwords taken when the focus leaves their field and checked on a worker, wrong ones beeped
// and logged, new passwords typed twice, the lock of wrong passwords, help, and OK waiting for
// a check.
#include "korvo/events/PasswordDlg.h"

#include "korvo/events/LoginThrottle.h"

#include "lang/Resource.h"

#include "platform/base/Clock.h"
#include "platform/base/Path.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/InputSimulation.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Paint.h"
#include "platform/ui/VirtualKeys.h"
#include "platform/ui/WinApp.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"
#include "platform/ui/WindowStyles.h"

#include "tests/korvo/events/LoginFixture.h"
#include "tests/support/DialogSteps.h"
#include "tests/support/EnglishLanguage.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace
{
using korvo::test::LoginInstallation;

// The application's help, as the dialog asks it.
class HelpRecordingApp : public CWinApp
{
public:
    HelpRecordingApp() : CWinApp("PasswordDlgTest") {}
    void WinHelp(DWORD_PTR data, UINT command) override
    {
        topics.push_back(data);
        commands.push_back(command);
    }
    std::vector<DWORD_PTR> topics;
    std::vector<UINT> commands;
};

class PasswordDlgTest : public testing::Test
{
protected:
    void SetUp() override
    {
        korvo::test::LoadEnglishLanguageLibrary();
        SetMessageBeepHook([this](UINT type) { beeps.push_back(type); });
        SetMessageBoxHook([this](const MessageBoxRequest& request) {
            boxes.push_back(request);
            return IDOK;
        });
    }
    void TearDown() override
    {
        SetMessageBeepHook({});
        SetMessageBoxHook({});
        SetClock(nullptr);
    }

    static HWND Item(CWnd& dialog, int id) { return ::GetDlgItem(dialog.m_hWnd, id); }
    static CString Text(CWnd& dialog, int id)
    {
        CString text;
        dialog.GetDlgItemText(id, text);
        return text;
    }
    static bool Enabled(CWnd& dialog, int id) { return ::IsWindowEnabled(Item(dialog, id)) != FALSE; }
    static bool ReadOnly(CWnd& dialog, int id)
    {
        return (::GetWindowLong(Item(dialog, id), GWL_STYLE) & ES_READONLY) != 0;
    }
    static bool Checked(CWnd& dialog, int id) { return dialog.IsDlgButtonChecked(id) == BST_CHECKED; }
    // What typing into a field and going on to another control does.
    static void TypeAndLeave(CDialog& dialog, int id, const char* text, int next = IDC_PASSWORD_LEVEL19)
    {
        dialog.GotoDlgCtrl(dialog.GetDlgItem(id));
        ::SetWindowText(Item(dialog, id), text);
        dialog.GotoDlgCtrl(dialog.GetDlgItem(next));
    }
    static void Keep(HWND window, const char* name)
    {
        const std::string png = korvo::test::NewTestFolder() + "/" + name;
        EXPECT_TRUE(SaveWindowToPng(window, SystemPath(png)));
        if (const char* keep = std::getenv("KORVO_SCREENSHOT_DIR"))
            SaveWindowToPng(window, SystemPath(std::string(keep) + "/" + name));
    }

    LoginInstallation installation;
    CLoginThrottle throttle;
    korvo::test::LogCapture log;
    std::vector<UINT> beeps;
    std::vector<MessageBoxRequest> boxes;
};

// Opening fills the group list and names the buttons; at level 19 only its own button is
// enabled. Level 1's password in its field reaches level 1 on the worker, and the controls
// follow: 205 checked, 204 and field 220 closed, the typed field empty.
TEST_F(PasswordDlgTest, OpensWithItsNamesAndFollowsALevelReachedByPassword)
{
    PasswordDlg dialog(nullptr, installation.records, installation.slots, 19, &throttle);
    korvo::test::DialogSteps steps;
    steps.Add([&] {
        auto* groups = static_cast<CComboBox*>(dialog.GetDlgItem(IDC_PASSWORD_GROUPS));
        ASSERT_EQ(groups->GetCount(), 16);
        CString name;
        groups->GetLBText(15, name);
        EXPECT_EQ(name, "Group 16");
        EXPECT_EQ(Text(dialog, IDC_PASSWORD_LEVEL0), "Developer");
        EXPECT_EQ(Text(dialog, IDC_PASSWORD_LEVEL1), "Administrator");
        EXPECT_EQ(Text(dialog, IDC_PASSWORD_LEVEL18), "Observer");
        EXPECT_EQ(Text(dialog, IDC_PASSWORD_LEVEL19), "Nobody");
        EXPECT_TRUE(Checked(dialog, IDC_PASSWORD_LEVEL19));
        for (int id = IDC_PASSWORD_LEVEL0; id < IDC_PASSWORD_LEVEL19; ++id)
            EXPECT_FALSE(Enabled(dialog, id)) << id;
        EXPECT_TRUE(Enabled(dialog, IDC_PASSWORD_LEVEL19));
        EXPECT_FALSE(Enabled(dialog, IDC_PASSWORD_GROUPS));
        Keep(dialog.m_hWnd, "login_level19.png");

        TypeAndLeave(dialog, IDC_PASSWORD_ENTER1, LoginInstallation::kLevel1);
        // The field is emptied at once and takes no input while the check runs.
        EXPECT_TRUE(dialog.IsWorking());
        EXPECT_EQ(Text(dialog, IDC_PASSWORD_ENTER1), "");
        EXPECT_TRUE(ReadOnly(dialog, IDC_PASSWORD_ENTER1));
    });
    steps.AddUntil([&] { return !dialog.IsWorking(); });
    steps.Add([&] {
        EXPECT_EQ(dialog.GetModel().GetLevel(), 1);
        EXPECT_TRUE(Checked(dialog, IDC_PASSWORD_LEVEL1));
        EXPECT_FALSE(Checked(dialog, IDC_PASSWORD_LEVEL19));
        EXPECT_FALSE(Enabled(dialog, IDC_PASSWORD_LEVEL0));
        EXPECT_TRUE(Enabled(dialog, IDC_PASSWORD_LEVEL1));
        EXPECT_FALSE(Enabled(dialog, IDC_PASSWORD_NEW0));
        EXPECT_TRUE(Enabled(dialog, IDC_PASSWORD_NEW1));
        EXPECT_TRUE(Enabled(dialog, IDC_PASSWORD_GROUPS));
        EXPECT_FALSE(ReadOnly(dialog, IDC_PASSWORD_ENTER1));
        Keep(dialog.m_hWnd, "login_level1.png");
        dialog.SendMessage(WM_COMMAND, IDOK, 0);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_TRUE(steps.Done());
    EXPECT_EQ(dialog.GetResult().GetLevel(), 1);
    EXPECT_TRUE(beeps.empty());
}

// A wrong password gives the simple beep and a log line without the text, and the field is
// emptied; an empty field that loses the focus checks nothing and beeps nothing.
TEST_F(PasswordDlgTest, AWrongPasswordBeepsAndIsLoggedWithoutItsText)
{
    PasswordDlg dialog(nullptr, installation.records, installation.slots, 19, &throttle);
    korvo::test::DialogSteps steps;
    steps.Add([&] {
        TypeAndLeave(dialog, IDC_PASSWORD_ENTER_GROUP, "");
        EXPECT_FALSE(dialog.IsWorking());
        TypeAndLeave(dialog, IDC_PASSWORD_ENTER_GROUP, "Schicht?");
        EXPECT_TRUE(dialog.IsWorking());
    });
    steps.AddUntil([&] { return !dialog.IsWorking(); });
    steps.Add([&] {
        EXPECT_EQ(dialog.GetModel().GetLevel(), 19);
        EXPECT_EQ(Text(dialog, IDC_PASSWORD_ENTER_GROUP), "");
        dialog.SendMessage(WM_COMMAND, IDCANCEL, 0);
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_TRUE(steps.Done());
    EXPECT_EQ(beeps, std::vector<UINT>{0xFFFFFFFF});
    EXPECT_NE(log.Text().find("Log-in: a wrong password for a group (access levels 2 to 17)."),
              std::string::npos);
    EXPECT_EQ(log.Text().find("Schicht"), std::string::npos);
    EXPECT_EQ(throttle.GetFailures(), 1);
}

// A new password counts only after the second typing in dialog 640 matched; a different
// second typing, or Cancel there, shows message 10228 with the exclamation icon and changes
// nothing.
TEST_F(PasswordDlgTest, ANewPasswordIsTypedTwice)
{
    PasswordDlg dialog(nullptr, installation.records, installation.slots, 0, &throttle);
    korvo::test::DialogSteps steps;
    HWND check = nullptr;
    auto secondTyping = [&](const char* again, int button) {
        steps.AddUntil([&check, &dialog] {
            check = ::GetActiveWindow();
            return check && check != dialog.m_hWnd;
        });
        steps.Add([&check, again, button] {
            ASSERT_NE(::GetDlgItem(check, IDC_PASS_CHECK_AGAIN), nullptr);
            ::SetWindowText(::GetDlgItem(check, IDC_PASS_CHECK_AGAIN), again);
            if (button == IDOK)
                Keep(check, "login_confirm.png");
            ::SendMessage(check, WM_COMMAND, button, 0);
        });
        steps.AddUntil([&] { return !dialog.IsWorking(); });
    };
    steps.Add([&] { TypeAndLeave(dialog, IDC_PASSWORD_NEW18, "neu-18"); });
    secondTyping("neu-18", IDOK);
    steps.Add([&] {
        EXPECT_TRUE(boxes.empty());
        TypeAndLeave(dialog, IDC_PASSWORD_NEW1, "abc");
    });
    secondTyping("abd", IDOK);
    steps.Add([&] { TypeAndLeave(dialog, IDC_PASSWORD_NEW0, "xyz"); });
    secondTyping("xyz", IDCANCEL);
    steps.Add([&] { dialog.SendMessage(WM_COMMAND, IDOK, 0); });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_TRUE(steps.Done());

    const CLoginResult result = dialog.GetResult();
    for (int slot = 0; slot < kPasswordSlotCount; ++slot)
        EXPECT_EQ(result.IsSlotChanged(slot), slot == 18) << slot;
    EXPECT_TRUE(CheckPasswordSlot(result.GetSlot(18), "neu-18"));
    EXPECT_TRUE(CheckPasswordSlot(result.GetSlot(1), LoginInstallation::kLevel1));
    ASSERT_EQ(boxes.size(), 2u);
    for (const MessageBoxRequest& box : boxes)
    {
        EXPECT_EQ(box.text, "The two typings of the new password differ: the password is not changed.");
        EXPECT_EQ(box.type & MB_ICONMASK, static_cast<UINT>(MB_ICONEXCLAMATION));
    }
}

// OK pressed with a password in the focused field (Enter) takes it first and ends only when its
// check is done, with the level it reached.
TEST_F(PasswordDlgTest, OkTakesTheFocusedPasswordAndWaitsForItsCheck)
{
    PasswordDlg dialog(nullptr, installation.records, installation.slots, 19, &throttle);
    korvo::test::DialogSteps steps;
    steps.Add([&] {
        dialog.GotoDlgCtrl(dialog.GetDlgItem(IDC_PASSWORD_ENTER0));
        ::SetWindowText(Item(dialog, IDC_PASSWORD_ENTER0), LoginInstallation::kLevel0);
        dialog.SendMessage(WM_COMMAND, IDOK, 0);
        EXPECT_TRUE(dialog.IsWorking());
        EXPECT_TRUE(::IsWindowVisible(dialog.m_hWnd));
    });
    // The dialog ends by itself once the check is done.
    steps.AddUntil([&] { return !dialog.IsWorking(); });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.GetResult().GetLevel(), 0);
}

// Five wrong passwords lock the password fields; once the lock's time has passed on the
// clock, the dialog opens them again by itself.
TEST_F(PasswordDlgTest, WrongPasswordsLockTheFieldsUntilTheTimeHasPassed)
{
    ManualClock clock(0, 1000);
    SetClock(&clock);
    for (int i = 0; i < CLoginThrottle::kFreeFailures - 1; ++i)
        throttle.RecordFailure();
    PasswordDlg dialog(nullptr, installation.records, installation.slots, 19, &throttle);
    korvo::test::DialogSteps steps;
    steps.Add([&] {
        EXPECT_FALSE(ReadOnly(dialog, IDC_PASSWORD_ENTER1));
        TypeAndLeave(dialog, IDC_PASSWORD_ENTER1, "guess");
    });
    steps.AddUntil([&] { return !dialog.IsWorking(); });
    steps.Add([&] {
        for (int id :
             {IDC_PASSWORD_ENTER0, IDC_PASSWORD_ENTER1, IDC_PASSWORD_ENTER_GROUP, IDC_PASSWORD_ENTER18})
            EXPECT_TRUE(ReadOnly(dialog, id)) << id;
        // Nothing typed into a locked field is checked.
        TypeAndLeave(dialog, IDC_PASSWORD_ENTER1, LoginInstallation::kLevel1);
        EXPECT_FALSE(dialog.IsWorking());
        clock.Advance(CLoginThrottle::kFirstLockMs);
    });
    steps.AddUntil([&] { return !ReadOnly(dialog, IDC_PASSWORD_ENTER1); });
    steps.Add([&] { dialog.SendMessage(WM_COMMAND, IDCANCEL, 0); });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_TRUE(steps.Done());
    EXPECT_EQ(dialog.GetResult().GetLevel(), 19);
    EXPECT_EQ(beeps.size(), 1u);
}

// A wrong password is said: OK pressed with one keeps the dialog open with a message, and the
// fifth in a row shows the lock (the fields greyed, the time it has left on the status line,
// counting down on the clock) until it has passed.
TEST_F(PasswordDlgTest, AWrongPasswordIsSaidAndTheLockIsSeenWithItsTimeLeft)
{
    ManualClock clock(0, 1000);
    SetClock(&clock);
    for (int i = 0; i < CLoginThrottle::kFreeFailures - 2; ++i)
        throttle.RecordFailure();
    PasswordDlg dialog(nullptr, installation.records, installation.slots, 19, &throttle);
    korvo::test::DialogSteps steps;
    steps.Add([&] {
        EXPECT_EQ(Text(dialog, IDC_PASSWORD_STATUS), "");
        // Typed and OK pressed at once: the check runs, the dialog waits for it.
        dialog.GotoDlgCtrl(dialog.GetDlgItem(IDC_PASSWORD_ENTER1));
        ::SetWindowText(Item(dialog, IDC_PASSWORD_ENTER1), "guess");
        dialog.SendMessage(WM_COMMAND, IDOK, 0);
    });
    steps.AddUntil([&] { return !dialog.IsWorking(); });
    steps.Add([&] {
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, "The password is wrong.");
        EXPECT_EQ(boxes[0].type & MB_ICONMASK, static_cast<UINT>(MB_ICONEXCLAMATION));
        EXPECT_EQ(Text(dialog, IDC_PASSWORD_STATUS), "The password is wrong.");
        EXPECT_TRUE(Enabled(dialog, IDC_PASSWORD_ENTER1));
        TypeAndLeave(dialog, IDC_PASSWORD_ENTER1, "guess again");
    });
    steps.AddUntil([&] { return !dialog.IsWorking(); });
    steps.Add([&] {
        ASSERT_EQ(boxes.size(), 2u);
        EXPECT_EQ(boxes[1].text, "The password is wrong.\nToo many wrong passwords: the password fields are "
                                 "locked for 30 s.");
        for (int id :
             {IDC_PASSWORD_ENTER0, IDC_PASSWORD_ENTER1, IDC_PASSWORD_ENTER_GROUP, IDC_PASSWORD_ENTER18})
            EXPECT_FALSE(Enabled(dialog, id)) << id;
        EXPECT_EQ(Text(dialog, IDC_PASSWORD_STATUS),
                  "Too many wrong passwords: the password fields are locked for 30 s.");
        Keep(dialog.m_hWnd, "login_locked.png");
        clock.Advance(12 * 1000);
    });
    steps.AddUntil([&] { return Text(dialog, IDC_PASSWORD_STATUS).Find("18 s") >= 0; });
    steps.Add([&] { clock.Advance(18 * 1000); });
    steps.AddUntil([&] { return Enabled(dialog, IDC_PASSWORD_ENTER1); });
    steps.Add([&] {
        EXPECT_EQ(Text(dialog, IDC_PASSWORD_STATUS), "The password is wrong.");
        // The right password now: OK ends with its level.
        TypeAndLeave(dialog, IDC_PASSWORD_ENTER1, LoginInstallation::kLevel1);
    });
    steps.AddUntil([&] { return !dialog.IsWorking(); });
    steps.Add([&] { dialog.SendMessage(WM_COMMAND, IDOK, 0); });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_TRUE(steps.Done());
    EXPECT_EQ(dialog.GetResult().GetLevel(), 1);
    EXPECT_EQ(beeps.size(), 2u);
}

// F1 and the context-help hit test give topic 1116 + 0x10000 through the application's help.
TEST_F(PasswordDlgTest, HelpGivesTheTopicOfItsHelpId)
{
    HelpRecordingApp app;
    PasswordDlg dialog(nullptr, installation.records, installation.slots, 19, &throttle);
    korvo::test::DialogSteps steps;
    steps.Add([&] {
        EXPECT_EQ(dialog.SendMessage(WM_HELPHITTEST, 0, 0), static_cast<LRESULT>(1116 + 0x10000));
        dialog.GotoDlgCtrl(dialog.GetDlgItem(IDC_PASSWORD_ENTER1));
        EXPECT_TRUE(SimulateKey(Item(dialog, IDC_PASSWORD_ENTER1), VK_F1));
    });
    steps.Add([&] { dialog.SendMessage(WM_COMMAND, IDCANCEL, 0); });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    ASSERT_EQ(app.topics.size(), 1u);
    EXPECT_EQ(app.topics[0], static_cast<DWORD_PTR>(0x10000 + 1116));
    EXPECT_EQ(app.commands[0], HELP_CONTEXT);
}

// A group user with right 26 switches groups in the list; when the new group lacks the right,
// the list closes and the focus it had moves to the checked button.
TEST_F(PasswordDlgTest, AListThatClosesWhileFocusedGivesTheFocusToTheCheckedButton)
{
    installation.Grant(5, {CMainFrameState::kRightSwitchGroups});
    PasswordDlg dialog(nullptr, installation.records, installation.slots, 5, &throttle);
    korvo::test::DialogSteps steps;
    steps.Add([&] {
        auto* groups = static_cast<CComboBox*>(dialog.GetDlgItem(IDC_PASSWORD_GROUPS));
        EXPECT_EQ(groups->GetCurSel(), 3);
        EXPECT_TRUE(Enabled(dialog, IDC_PASSWORD_GROUPS));
        dialog.GotoDlgCtrl(groups);
        groups->SetCurSel(8);
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_PASSWORD_GROUPS, CBN_SELCHANGE),
                           reinterpret_cast<LPARAM>(groups->m_hWnd));
        EXPECT_EQ(dialog.GetModel().GetLevel(), 10);
        EXPECT_FALSE(Enabled(dialog, IDC_PASSWORD_GROUPS));
        EXPECT_EQ(::GetFocus(), Item(dialog, IDC_PASSWORD_GROUP));
        dialog.SendMessage(WM_COMMAND, IDOK, 0);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.GetResult().GetLevel(), 10);
}
} // namespace

// The main window's log-in and access rights commands with the program's own application,
// main window and project: OK takes the level, the slots, the settings file and the log-in
// record over in order, Cancel nothing; the run cycle turns while the dialog is open; the
// commands' rules; and a rights table that grants beyond the editor is refused.
#include "korvo/app/KorvolibApp.h"
#include "korvo/app/MainFrame.h"
#include "korvo/app/RecipeCatalogue.h"
#include "korvo/app/RunServices.h"
#include "korvo/app/ShellSeams.h"
#include "korvo/engineering/EditorFrame.h"
#include "korvo/engineering/EditorView.h"
#include "korvo/model/MainFrameState.h"
#include "korvo/project/KorvolibDoc.h"
#include "korvo/project/ProjectDocumentLinks.h"

#include "lang/Resource.h"

#include "platform/base/Path.h"
#include "platform/ui/CmdUI.h"
#include "platform/ui/FrameWnd.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"

#include "tests/support/DialogSteps.h"
#include "tests/support/FreshInstallation.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace
{
// The program's start without the script packages and COM, which these tests do not need.
class LoginServices : public ShellServices
{
public:
    void InitializeCom() override {}
    void StartScriptEngine() override {}
    void StopScriptEngine() override {}

    int slices = 0;
    int stopAt = 3;
    std::vector<WORD> logins;
};

// No graphic library, the log-in records are kept, and a slice of a stopping run only pauses:
// each pause counts a slice, and the cycle stops itself after a few, so that the dialog's loop
// waits again and the test's steps run.
class SliceCounter : public RunServices
{
public:
    explicit SliceCounter(LoginServices& shell) : m_shell(shell) {}
    void LoadGraphicLibrary(CMainFrame&, BOOL) override {}
    void RecordLogin(CMainFrame&, WORD level) override { m_shell.logins.push_back(level); }
    void Sleep(DWORD) override
    {
        if (++m_shell.slices >= m_shell.stopAt && GetMainFrame())
            GetMainFrame()->m_runFlag = 0;
    }

private:
    LoginServices& m_shell;
};

// The project's side that the log-in reaches: the configuration check.
class CheckingFrameLink : public ProjectFrameLink
{
public:
    void CheckConfiguration(CKorvolibDoc&) override { ++checks; }
    int checks = 0;
};

class RecordingCmdUI : public CCmdUI
{
public:
    void Enable(BOOL on) override
    {
        enabled = on;
        m_bEnableChanged = TRUE;
    }
    BOOL enabled = -1;
};

class MainFrameLoginTest : public testing::Test
{
protected:
    void SetUp() override
    {
        korvo::test::StartFromFreshInstallation();
        std::filesystem::create_directories(HostPath(GetDefaultProgramFolder().GetString()));
        installedServices.emplace(&services);
        installedRunServices.emplace(&runServices);
        SetMessageBoxHook([](const MessageBoxRequest&) { return IDOK; });
        app = std::make_unique<CKorvolibApp>();
        ASSERT_TRUE(app->InitInstance());
        app->OnFileNew();
        frame = app->GetMainFrame();
        ASSERT_NE(frame, nullptr);
        frame->m_stopping = TRUE;
        AfxPumpWaitingMessages();
    }
    void TearDown() override
    {
        if (frame && ::IsWindow(frame->m_hWnd))
            frame->SendMessage(WM_CLOSE, 0, 0);
        AfxPumpWaitingMessages();
        MSG msg;
        while (::PeekMessage(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE))
        {}
        app->ExitInstance();
        app.reset();
        installedServices.reset();
        installedRunServices.reset();
        SetMessageBoxHook({});
    }

    BOOL Enabled(UINT id)
    {
        RecordingCmdUI ui;
        ui.m_nID = id;
        ui.DoUpdate(frame, TRUE);
        return ui.enabled;
    }
    HWND Dialog() const
    {
        const HWND active = ::GetActiveWindow();
        return active != frame->m_hWnd ? active : nullptr;
    }
    void TypeAndLeave(int id, const char* text, int next = IDC_PASSWORD_LEVEL19)
    {
        const HWND dialog = Dialog();
        ::SetFocus(::GetDlgItem(dialog, id));
        ::SetWindowText(::GetDlgItem(dialog, id), text);
        ::SetFocus(::GetDlgItem(dialog, next));
    }
    void Press(int id, WORD code = BN_CLICKED)
    {
        const HWND dialog = Dialog();
        ::SendMessage(dialog, WM_COMMAND, MAKEWPARAM(id, code),
                      reinterpret_cast<LPARAM>(::GetDlgItem(dialog, id)));
    }
    // The second typing of a new password, then the wait for its credential.
    void Confirm(korvo::test::DialogSteps& steps, const char* again)
    {
        steps.AddUntil([this] {
            const HWND check = Dialog();
            return check && ::GetDlgItem(check, IDC_PASS_CHECK_AGAIN) != nullptr;
        });
        steps.Add([this, again] {
            ::SetWindowText(::GetDlgItem(Dialog(), IDC_PASS_CHECK_AGAIN), again);
            Press(IDOK);
        });
        WaitForTheDialog(steps);
    }
    // Until the log-in dialog is itself again and no hash runs.
    void WaitForTheDialog(korvo::test::DialogSteps& steps)
    {
        steps.AddUntil([this] {
            const HWND dialog = Dialog();
            return dialog && ::GetDlgItem(dialog, IDC_PASSWORD_ENTER1) &&
                   (::GetWindowLong(::GetDlgItem(dialog, IDC_PASSWORD_ENTER1), GWL_STYLE) & ES_READONLY) == 0;
        });
    }
    std::string CofPath() const { return HostPath(frame->GetCofFilePath().GetString()); }

    LoginServices services;

    std::optional<CSeam<ShellServices>::CScoped> installedServices;
    SliceCounter runServices{services};
    std::optional<CSeam<RunServices>::CScoped> installedRunServices;
    std::unique_ptr<CKorvolibApp> app;
    CMainFrame* frame = nullptr;
};

// Level 0 sets level 18's password and chooses level 18 by its button; OK sets level 18 (the
// window maximised: its record lacks right 25), takes the new credential and writes korvo.cof
// owner-only; a fresh read of the file opens level 18 with the new password. Going up again
// needs a password.
TEST_F(MainFrameLoginTest, OkTakesTheLevelAndTheNewPasswordAndSavesTheSettingsFile)
{
    frame->m_accessLevel = 0;
    frame->ApplyMainWindowRights();
    ASSERT_EQ(frame->GetLevelRecord(18)->rights[CMainFrameState::kRightArrangeMainWindow], 0);
    korvo::test::DialogSteps steps;
    steps.Add([&] { TypeAndLeave(IDC_PASSWORD_NEW18, "Wache-18"); });
    Confirm(steps, "Wache-18");
    steps.Add([&] {
        Press(IDC_PASSWORD_LEVEL18);
        EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(Dialog(), IDC_PASSWORD_LEVEL0)));
        Press(IDOK);
    });
    frame->SendMessage(WM_COMMAND, ID_LOG_IN, 0);
    EXPECT_TRUE(steps.Done());
    EXPECT_EQ(frame->m_accessLevel, 18);
    EXPECT_TRUE(frame->IsZoomed());
    EXPECT_TRUE(frame->CheckLevelPassword(18, "Wache-18"));

    struct stat info
    {};
    ASSERT_EQ(::stat(CofPath().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    CMainFrameState state;
    CRecipeCatalogue recipes;
    CCofSettings reader(*frame, state, recipes);
    reader.LoadCofFile();
    EXPECT_EQ(state.m_accessLevel, 18);
    EXPECT_TRUE(reader.m_passwordSlots[18].IsSalted());
    EXPECT_TRUE(reader.CheckLevelPassword(18, "Wache-18"));
    EXPECT_FALSE(reader.CheckLevelPassword(18, "Wache-19"));
    // Nothing outside run mode goes to the day archive file.
    EXPECT_TRUE(services.logins.empty());
}

// The status bar's last pane says who is logged in: the level's name as the log-in dialog
// names it, a group's own name, "Level n" for a group without one; it follows a log-in.
TEST_F(MainFrameLoginTest, TheStatusBarShowsWhoIsLoggedIn)
{
    const int pane = frame->m_wndStatusBar.CommandToIndex(ID_INDICATOR_LEVEL);
    ASSERT_EQ(pane, 3);
    const auto shown = [&] {
        frame->m_wndStatusBar.OnUpdateCmdUI(frame, FALSE);
        return std::string(frame->m_wndStatusBar.GetPaneText(pane).GetString());
    };
    // A fresh start: nobody.
    EXPECT_EQ(shown(), "Nobody logged in");
    std::strcpy(frame->GetLevelRecord(5)->name, "Night shift");
    frame->GetLevelRecord(6)->name[0] = 0;
    const struct
    {
        WORD level;
        const char* text;
    } cases[] = {
        {0, "Developer"}, {1, "Administrator"}, {5, "Night shift"}, {6, "Level 6"}, {18, "Observer"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.level);
        frame->m_accessLevel = c.level;
        EXPECT_EQ(shown(), c.text);
    }
    // A log-in through the dialog: level 18 by its button.
    frame->m_accessLevel = 0;
    korvo::test::DialogSteps steps;
    steps.Add([&] {
        Press(IDC_PASSWORD_LEVEL18);
        Press(IDOK);
    });
    frame->SendMessage(WM_COMMAND, ID_LOG_IN, 0);
    EXPECT_TRUE(steps.Done());
    EXPECT_EQ(shown(), "Observer");
}

// Cancel after a new password keeps the old slots and the level.
TEST_F(MainFrameLoginTest, CancelAfterAPasswordChangeKeepsTheOldSlots)
{
    frame->m_accessLevel = 0;
    const PasswordSlot before = frame->m_passwordSlots[1];
    korvo::test::DialogSteps steps;
    steps.Add([&] { TypeAndLeave(IDC_PASSWORD_NEW1, "neu-1"); });
    Confirm(steps, "neu-1");
    steps.Add([&] {
        Press(IDC_PASSWORD_LEVEL19);
        Press(IDCANCEL);
    });
    frame->SendMessage(WM_COMMAND, ID_LOG_IN, 0);
    EXPECT_TRUE(steps.Done());
    EXPECT_EQ(frame->m_accessLevel, 0);
    EXPECT_TRUE(frame->m_passwordSlots[1] == before);
    EXPECT_FALSE(std::filesystem::exists(CofPath()));
}

// In run mode the run cycle keeps turning while the dialog waits, and the log-in is recorded
// in the day archive file; the script editor becomes read-only (full rights, but run mode).
TEST_F(MainFrameLoginTest, InRunModeTheCycleTurnsAndTheLogInIsRecorded)
{
    ASSERT_TRUE(MakePasswordSlot("admin-1", frame->m_passwordSlots[1]));
    CEditorFrame* editor = frame->OpenScriptEditor(nullptr);
    ASSERT_NE(editor, nullptr);
    const HWND editorView = editor->GetEditorView()->m_hWnd;
    editor->SetReadOnly(FALSE);
    frame->m_runFlag = 1;
    korvo::test::DialogSteps steps;
    steps.Add([&] {
        EXPECT_EQ(services.slices, 3);
        TypeAndLeave(IDC_PASSWORD_ENTER1, "admin-1");
    });
    WaitForTheDialog(steps);
    steps.Add([&] {
        frame->m_runFlag = 1;
        Press(IDOK);
    });
    frame->SendMessage(WM_COMMAND, ID_LOG_IN, 0);
    frame->m_runFlag = 0;
    EXPECT_EQ(frame->m_accessLevel, 1);
    EXPECT_EQ(services.logins, std::vector<WORD>{1});
    EXPECT_TRUE(::GetWindowLong(editorView, GWL_STYLE) & ES_READONLY);
    editor->SendMessage(WM_CLOSE, 0, 0);
    EXPECT_EQ(frame->m_pEditorFrame, nullptr);
    EXPECT_FALSE(frame->m_editorOpen);
}

// While the new password is typed a second time, the run cycle keeps turning too.
TEST_F(MainFrameLoginTest, TheCycleTurnsWhileANewPasswordIsConfirmed)
{
    frame->m_accessLevel = 0;
    frame->m_runFlag = 1;
    korvo::test::DialogSteps steps;
    steps.Add([&] { TypeAndLeave(IDC_PASSWORD_NEW1, "neu-1"); });
    steps.AddUntil([this] {
        const HWND check = Dialog();
        return check && ::GetDlgItem(check, IDC_PASS_CHECK_AGAIN) != nullptr;
    });
    steps.Add([&] {
        services.stopAt = services.slices + 3;
        frame->m_runFlag = 1;
    });
    steps.Add([&] {
        EXPECT_EQ(services.slices, services.stopAt);
        ::SetWindowText(::GetDlgItem(Dialog(), IDC_PASS_CHECK_AGAIN), "neu-1");
        Press(IDOK);
    });
    WaitForTheDialog(steps);
    steps.Add([&] { Press(IDOK); });
    frame->SendMessage(WM_COMMAND, ID_LOG_IN, 0);
    EXPECT_TRUE(steps.Done());
    EXPECT_TRUE(frame->CheckLevelPassword(1, "neu-1"));
}

// Coming to full rights from below with run mode off refreshes the variable indexes and runs
// the configuration check; a move between full rights does not.
TEST_F(MainFrameLoginTest, FullRightsFromBelowRunTheConfigurationCheck)
{
    CheckingFrameLink link;
    const CSeam<ProjectFrameLink>::CScoped linkInstalled(&link);
    ASSERT_TRUE(MakePasswordSlot("admin-1", frame->m_passwordSlots[1]));
    frame->m_accessLevel = 7;
    korvo::test::DialogSteps steps;
    steps.Add([&] { TypeAndLeave(IDC_PASSWORD_ENTER1, "admin-1"); });
    WaitForTheDialog(steps);
    steps.Add([&] { Press(IDOK); });
    frame->SendMessage(WM_COMMAND, ID_LOG_IN, 0);
    EXPECT_EQ(frame->m_accessLevel, 1);
    EXPECT_EQ(link.checks, 1);
    EXPECT_FALSE(link.VariableListChanged());

    steps.Add([&] {
        Press(IDC_PASSWORD_LEVEL1);
        Press(IDOK);
    });
    frame->SendMessage(WM_COMMAND, ID_LOG_IN, 0);
    EXPECT_EQ(link.checks, 1);
}

// 1116 is closed while run mode starts, 1165 too and it needs right 24; sent without a menu,
// a closed command does nothing.
TEST_F(MainFrameLoginTest, TheCommandsFollowTheirRules)
{
    korvo::test::LogCapture log;
    AccessLevelRecord* record = frame->GetLevelRecord(4);
    frame->m_accessLevel = 4;
    EXPECT_TRUE(Enabled(ID_LOG_IN));
    EXPECT_FALSE(Enabled(ID_ACCESS_RIGHTS));
    record->rights[CMainFrameState::kRightAccessRightsDialog] = 1;
    EXPECT_TRUE(Enabled(ID_ACCESS_RIGHTS));
    frame->m_runStarting = 1;
    EXPECT_FALSE(Enabled(ID_LOG_IN));
    EXPECT_FALSE(Enabled(ID_ACCESS_RIGHTS));
    korvo::test::DialogSteps steps;
    steps.Add([] { ADD_FAILURE() << "a dialog opened"; });
    frame->SendMessage(WM_COMMAND, ID_LOG_IN, 0);
    frame->SendMessage(WM_COMMAND, ID_ACCESS_RIGHTS, 0);
    // A command from a control is not stopped by the update rule; the handler asks it itself.
    const LPARAM control = reinterpret_cast<LPARAM>(frame->m_wndStatusBar.m_hWnd);
    frame->SendMessage(WM_COMMAND, MAKEWPARAM(ID_LOG_IN, BN_CLICKED), control);
    frame->SendMessage(WM_COMMAND, MAKEWPARAM(ID_ACCESS_RIGHTS, BN_CLICKED), control);
    frame->m_runStarting = 0;
    record->rights[CMainFrameState::kRightAccessRightsDialog] = 0;
    frame->SendMessage(WM_COMMAND, MAKEWPARAM(ID_ACCESS_RIGHTS, BN_CLICKED), control);
    EXPECT_FALSE(steps.Done());
    EXPECT_NE(log.Text().find("Refused at access level 4: command 1116"), std::string::npos);
    EXPECT_NE(log.Text().find("Refused at access level 4: command 1165"), std::string::npos);
}

// Cancel after changes in the rights dialog (a grant, a withdrawal, a new name) leaves the
// main window's records as they were and writes no settings file.
TEST_F(MainFrameLoginTest, CancelInTheRightsDialogKeepsTheRecords)
{
    frame->m_accessLevel = 0;
    AccessLevelRecord before[CMainFrameState::kLevelRecordCount];
    std::copy(std::begin(frame->m_levelRecords), std::end(frame->m_levelRecords), before);
    korvo::test::DialogSteps steps;
    steps.Add([&] {
        const HWND dialog = Dialog();
        const HWND rights = ::GetDlgItem(dialog, IDC_RIGHTS_FLAGS);
        ::SendMessage(rights, LB_SETSEL, TRUE, CMainFrameState::kRightStartStopRun);
        ::SendMessage(rights, LB_SETSEL, FALSE, CMainFrameState::kRightCloseProgram);
        Press(IDC_RIGHTS_FLAGS, LBN_SELCHANGE);
        ::SetWindowText(::GetDlgItem(dialog, IDC_RIGHTS_NAME), "Nachtschicht");
        Press(IDC_RIGHTS_NAME, EN_KILLFOCUS);
        ::SendMessage(::GetDlgItem(dialog, IDC_RIGHTS_LEVELS), LB_SETCURSEL, 17, 0);
        Press(IDC_RIGHTS_LEVELS, LBN_SELCHANGE);
        Press(IDCANCEL);
    });
    frame->SendMessage(WM_COMMAND, ID_ACCESS_RIGHTS, 0);
    EXPECT_TRUE(steps.Done());
    for (int r = 0; r < CMainFrameState::kLevelRecordCount; ++r)
    {
        EXPECT_TRUE(std::equal(std::begin(before[r].rights), std::end(before[r].rights),
                               std::begin(frame->m_levelRecords[r].rights)))
            << r;
        EXPECT_STREQ(frame->m_levelRecords[r].name, before[r].name) << r;
    }
    EXPECT_FALSE(std::filesystem::exists(CofPath()));
}

// The rights dialog's OK copies the records back and saves korvo.cof; a table that grants a
// right the editing level does not hold is refused whole, with a log line.
TEST_F(MainFrameLoginTest, AccessRightsAreTakenOverWithinTheEditorsOwnRights)
{
    korvo::test::LogCapture log;
    frame->m_accessLevel = 2;
    AccessLevelRecord* own = frame->GetLevelRecord(2);
    ASSERT_NE(own->rights[CMainFrameState::kRightAccessRightsDialog], 0);
    korvo::test::DialogSteps steps;
    steps.Add([&] {
        const HWND dialog = Dialog();
        ::SendMessage(::GetDlgItem(dialog, IDC_RIGHTS_LEVELS), LB_SETCURSEL, 17, 0);
        Press(IDC_RIGHTS_LEVELS, LBN_SELCHANGE);
        ::SendMessage(::GetDlgItem(dialog, IDC_RIGHTS_FLAGS), LB_SETSEL, TRUE,
                      CMainFrameState::kRightCloseProgram);
        Press(IDC_RIGHTS_FLAGS, LBN_SELCHANGE);
        Press(IDOK);
    });
    frame->SendMessage(WM_COMMAND, ID_ACCESS_RIGHTS, 0);
    EXPECT_TRUE(steps.Done());
    // Right 11 of level 19 reaches every level.
    for (int level = 2; level <= 19; ++level)
        EXPECT_NE(frame->GetLevelRecord(level)->rights[CMainFrameState::kRightCloseProgram], 0) << level;
    ASSERT_TRUE(std::filesystem::exists(CofPath()));

    AccessLevelRecord records[CMainFrameState::kLevelRecordCount];
    std::copy(std::begin(frame->m_levelRecords), std::end(frame->m_levelRecords), records);
    records[9].rights[CMainFrameState::kRightStartStopRun] = 1;
    EXPECT_FALSE(frame->ApplyAccessRights(records));
    EXPECT_EQ(frame->GetLevelRecord(11)->rights[CMainFrameState::kRightStartStopRun], 0);
    EXPECT_NE(log.Text().find("Refused at access level 2: access rights that grant right 12, which the level "
                              "does not hold"),
              std::string::npos);
}
} // namespace

// Run mode of the whole program on the demo project: the start and stop command of the main
// window switches the bars, the menu and the settings file's run flag, the demo's script
// counts its variable once per cycle, limit alarms open the alarm window, which its command
// brings back once hidden, and a script that does not end is stopped while the program goes
// on.
#include "korvo/app/KorvolibApp.h"
#include "korvo/app/MainFrame.h"
#include "korvo/app/RunServices.h"
#include "korvo/app/detail/KorvoDocTemplate.h"
#include "korvo/comm/opc/OpcSHandler.h"
#include "korvo/events/ErrorMessWnd.h"
#include "korvo/model/MathPM.h"
#include "korvo/model/PMaker.h"
#include "korvo/project/KorvolibDoc.h"
#include "lang/Resource.h"

#include "engine/evalcore/MathDLLs.h"

#include "platform/base/Path.h"
#include "platform/ui/CmdUI.h"
#include "platform/ui/ListCtrl.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/StandardIds.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"
#include "tests/korvo/app/DemoProjectFixture.h"
#include "tests/support/DialogSteps.h"
#include "tests/support/FreshInstallation.h"
#include "tests/support/Screenshot.h"
#include "tests/support/WholeRunCycle.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
// What the update handlers say of a command.
class RecordingCmdUI : public CCmdUI
{
public:
    void Enable(BOOL on) override
    {
        enabled = on;
        m_bEnableChanged = TRUE;
    }
    void SetCheck(int value) override { check = value; }
    BOOL enabled = -1;
    int check = -1;
};

// The real services; the pauses are counted.
class CountedPauses : public RunServices
{
public:
    void Sleep(DWORD milliseconds) override
    {
        ++pauses;
        RunServices::Sleep(milliseconds);
    }
    int pauses = 0;
};

class RunModeDemoTest : public korvo::test::DemoProjectTest
{
protected:
    void SetUp() override
    {
        m_stopRunBeforeClose = false;
        OpenDemo(0, 0, &m_run);
    }

    // The run flag as the settings file keeps it (16 bits at offset 873).
    LONG CofRunFlag() const
    {
        std::ifstream file(m_folder + "/korvo.cof", std::ios::binary);
        file.seekg(873);
        unsigned char bytes[2] = {};
        file.read(reinterpret_cast<char*>(bytes), 2);
        return static_cast<LONG>(bytes[0] | bytes[1] << 8);
    }

    CountedPauses m_run;
};
} // namespace

TEST_F(RunModeDemoTest, TheStartStopCommandRunsTheDemoAndItsScriptCountsEveryCycle)
{
    CPMaker* cycles = m_document->FindPMakerByName("RUN_CYCLES");
    ASSERT_NE(cycles, nullptr);
    ASSERT_TRUE(::IsWindowVisible(m_frame->m_wndToolBar.m_hWnd));
    HMENU editMenu = ::GetMenu(m_frame->m_hWnd);

    m_frame->SendMessage(WM_COMMAND, ID_RUN_START_STOP, 0);
    ASSERT_EQ(m_frame->m_runFlag, 1) << Why();
    EXPECT_EQ(m_frame->m_runStarting, 0);
    EXPECT_EQ(m_frame->m_scriptsCompiled, 1);
    EXPECT_TRUE(::IsWindowVisible(m_frame->m_wndRunBar.m_hWnd));
    EXPECT_FALSE(::IsWindowVisible(m_frame->m_wndToolBar.m_hWnd));
    EXPECT_FALSE(::IsWindowVisible(m_frame->m_wndArrangeBar.m_hWnd));
    EXPECT_EQ(::GetMenu(m_frame->m_hWnd), m_app->m_pProjectTemplate->GetRunModeMenu());
    EXPECT_NE(::GetMenu(m_frame->m_hWnd), editMenu);
    EXPECT_EQ(CofRunFlag(), 1);
    AfxPumpWaitingMessages();
    korvo::test::SaveScreenshot(m_frame->m_hWnd, "run-mode-demo-running.png");

    m_frame->OnRunCycle(); // the servers
    // The main window's OPC server serves the variables while the run lasts.
    ASSERT_NE(m_frame->m_pOpcServer, nullptr);
    EXPECT_TRUE(m_frame->m_pOpcServer->IsBound());
    const LONG before = cycles->GetLong();
    for (int i = 0; i < 5; ++i)
        Cycle();
    EXPECT_EQ(cycles->GetLong(), before + 5);
    EXPECT_EQ(m_frame->m_cycleCounter, 4);

    // The idle driver turns the cycle by itself. A cycle takes three idle turns when each of its
    // parts ends within its slice; on a loaded machine a part may need a turn more.
    int turns = 0;
    for (; turns < 60 && cycles->GetLong() < before + 8; ++turns)
        m_app->OnIdle(turns);
    EXPECT_EQ(cycles->GetLong(), before + 8);
    EXPECT_GE(turns, 9);

    m_frame->SendMessage(WM_COMMAND, ID_RUN_START_STOP, 0);
    EXPECT_EQ(m_frame->m_runFlag, 0);
    EXPECT_EQ(m_frame->m_stopping, FALSE);
    EXPECT_TRUE(::IsWindowVisible(m_frame->m_wndToolBar.m_hWnd));
    EXPECT_FALSE(::IsWindowVisible(m_frame->m_wndRunBar.m_hWnd));
    EXPECT_TRUE(::IsWindowVisible(m_frame->m_wndArrangeBar.m_hWnd));
    EXPECT_EQ(::GetMenu(m_frame->m_hWnd), editMenu);
    EXPECT_EQ(CofRunFlag(), 0);
    EXPECT_FALSE(m_frame->m_pOpcServer->IsBound());
    AfxPumpWaitingMessages();
    korvo::test::SaveScreenshot(m_frame->m_hWnd, "run-mode-demo-stopped.png");
    const LONG after = cycles->GetLong();
    m_app->OnIdle(0);
    EXPECT_EQ(cycles->GetLong(), after);
}

TEST_F(RunModeDemoTest, TheAlarmWindowComesBackByItsCommandAndTheRunModeCommandsAreOffered)
{
    m_frame->SetWindowPos(nullptr, 0, 0, 1100, 760, SWP_NOZORDER);
    m_frame->SendMessage(WM_COMMAND, ID_RUN_START_STOP, 0);
    ASSERT_EQ(m_frame->m_runFlag, 1) << Why();
    m_frame->m_pageIndex = 0;
    m_frame->SendMessage(WM_COMMAND, ID_OPEN_PAGE, 0);
    m_frame->OnRunCycle(); // the servers
    Cycle();

    // Two tanks beyond their upper alarm limits: the limit events open the alarm window.
    CPMaker* level = m_document->FindPMakerByName("TANK1_LEVEL");
    CPMaker* temperature = m_document->FindPMakerByName("TANK2_TEMP");
    ASSERT_NE(level, nullptr);
    ASSERT_NE(temperature, nullptr);
    level->WriteFloat(9.8f);
    temperature->WriteFloat(85.0f);
    for (int i = 0; i < 3; ++i)
        Cycle();
    CErrorMessWnd* alarms = m_frame->m_pAlarmWindow;
    ASSERT_NE(alarms, nullptr);
    ASSERT_GT(alarms->GetList().GetCount(), 0);
    ASSERT_TRUE(alarms->IsWindowVisible());

    const auto state = [this](UINT id) {
        RecordingCmdUI item;
        item.m_nID = id;
        item.DoUpdate(m_frame, TRUE);
        return item;
    };
    // Shown, the window has no use for its command; hidden by the operator, the command
    // brings it back.
    EXPECT_FALSE(state(ID_ALARM_WINDOW).enabled);
    alarms->SendMessage(WM_COMMAND, CErrorMessWnd::kHideId, 0);
    ASSERT_FALSE(alarms->IsWindowVisible());
    EXPECT_TRUE(state(ID_ALARM_WINDOW).enabled);
    m_frame->SendMessage(WM_COMMAND, ID_ALARM_WINDOW, 0);
    AfxPumpWaitingMessages();
    ASSERT_TRUE(alarms->IsWindowVisible());

    constexpr int kAnyCheck = -2; // the mark of a disabled item is not looked at
    const struct
    {
        UINT id;
        BOOL enabled;
        int check; // -1: no check mark
    } expected[] = {
        {ID_ALARM_WINDOW, FALSE, -1},
        {ID_RUN_START_STOP, TRUE, 1},
        {ID_VIEW_TOOLBAR, TRUE, 1}, // the run bar
        {ID_VIEW_ARRANGE_BAR, FALSE, kAnyCheck},
        {ID_VIEW_STATUS_BAR, TRUE, 1},
        {CMainFrame::kCmdServerStatus, TRUE, -1},
        {ID_RECONNECT_STATIONS, TRUE, -1}, // the peer stations are disconnected: no peer runs
        {CMainFrame::kCmdCloseAllPages, TRUE, -1},
        {ID_WINDOW_CASCADE, TRUE, -1},
        {ID_INDICATOR_POSITION, TRUE, -1},
        {CMainFrame::kCmdLogWindow, TRUE, -1},
        {CMainFrame::kCmdReportPrint, TRUE, -1},
        {CMainFrame::kCmdInputOverview, TRUE, -1},
        {CMainFrame::kCmdScheduleDialog, TRUE, -1},
        {ID_LOG_IN, TRUE, -1},
        {ID_APP_EXIT, TRUE, -1},
        // The engineering commands wait for the run to stop.
        {ID_FILE_NEW, FALSE, -1},
        {ID_FILE_OPEN, FALSE, -1},
        {ID_FILE_SAVE_AS, FALSE, -1},
        {ID_CONFIG_STATIONS, FALSE, -1},
        {CMainFrame::kCmdCheckConfiguration, FALSE, -1},
        {CMainFrame::kCmdEditorOptions, FALSE, -1},
        {CMainFrame::kCmdInsertLibraryItem, FALSE, -1},
        {CMainFrame::kCmdProjectList, FALSE, -1},
        {CMainFrame::kCmdStoredConnectString, FALSE, 1}, // checked: the switch is on in a new document
    };
    for (const auto& e : expected)
    {
        const RecordingCmdUI item = state(e.id);
        EXPECT_EQ(item.enabled, e.enabled) << "command " << e.id;
        if (e.check != kAnyCheck)
        {
            EXPECT_EQ(item.check, e.check) << "command " << e.id;
        }
    }
    AfxPumpWaitingMessages();
    korvo::test::SaveScreenshotWithOwned(m_frame->m_hWnd, {alarms->m_hWnd}, "run-mode-demo-alarm-window.png");
    m_frame->SendMessage(WM_COMMAND, ID_RUN_START_STOP, 0);
    EXPECT_EQ(m_frame->m_runFlag, 0);
}

TEST_F(RunModeDemoTest, AScriptThatDoesNotEndIsStoppedAndTheProgramGoesOn)
{
    m_document->Content().m_scriptText =
        "for (RUN_CYCLES = 0; RUN_CYCLES >= 0; RUN_CYCLES = 1) SP_LEVEL = 1;";
    m_frame->m_configChanged[3] = TRUE;
    m_frame->SendMessage(WM_COMMAND, ID_RUN_START_STOP, 0);
    ASSERT_EQ(m_frame->m_runFlag, 1);
    m_frame->OnRunCycle();
    const int lines = m_frame->m_programLog.m_logError.GetSize();
    Cycle();
    // The scan state ended (after the budget) and the cycle went on.
    EXPECT_EQ(m_frame->m_cycleCounter, 0);
    ASSERT_GT(m_frame->m_programLog.m_logError.GetSize(), lines);
    bool stopped = false;
    for (int i = lines; i < m_frame->m_programLog.m_logError.GetSize(); ++i)
        stopped =
            stopped || std::string(m_frame->m_programLog.m_logError.GetAt(i).GetString()).find("stopped") !=
                           std::string::npos;
    EXPECT_TRUE(stopped);
    // The window answers.
    EXPECT_EQ(m_frame->SendMessage(WM_NULL, 0, 0), 0);
    m_frame->SendMessage(WM_COMMAND, ID_RUN_START_STOP, 0);
    EXPECT_EQ(m_frame->m_runFlag, 0);
}

// The server status command is offered only in run mode.
TEST_F(RunModeDemoTest, TheServerStatusCommandIsOfferedInRunMode)
{
    RecordingCmdUI item;
    item.m_nID = CMainFrame::kCmdServerStatus;
    item.DoUpdate(m_frame, TRUE);
    EXPECT_FALSE(item.enabled);
    m_frame->SendMessage(WM_COMMAND, ID_RUN_START_STOP, 0);
    ASSERT_EQ(m_frame->m_runFlag, 1) << Why();
    item.DoUpdate(m_frame, TRUE);
    EXPECT_TRUE(item.enabled);
    m_frame->SendMessage(WM_COMMAND, ID_RUN_START_STOP, 0);
    EXPECT_EQ(m_frame->m_runFlag, 0);
}

// In run mode the command opens the server status dialog over the demo's stations: one row
// per station with a client, and the status of each.
TEST_F(RunModeDemoTest, TheServerStatusDialogListsTheDemosStationsInRunMode)
{
    m_frame->SendMessage(WM_COMMAND, ID_RUN_START_STOP, 0);
    ASSERT_EQ(m_frame->m_runFlag, 1) << Why();
    m_frame->OnRunCycle(); // the servers and clients
    for (int i = 0; i < 3; ++i)
        Cycle();
    std::vector<std::vector<std::string>> rows;
    {
        korvo::test::DialogSteps steps;
        // Run mode turns its cycle inside the dialog's loop, which therefore never waits.
        steps.RunWhileBusy();
        steps.Add([&] {
            CWnd* dialog = CWnd::FromHandle(::GetActiveWindow());
            ASSERT_NE(dialog, nullptr);
            auto* list = static_cast<CListCtrl*>(dialog->GetDlgItem(IDC_SERVER_STATUS_LIST));
            ASSERT_NE(list, nullptr);
            for (int row = 0; row < list->GetItemCount(); ++row)
            {
                std::vector<std::string> texts;
                for (int column = 0; column < 6; ++column)
                    texts.push_back(std::string(list->GetItemText(row, column)));
                rows.push_back(texts);
            }
            korvo::test::SaveScreenshot(dialog->m_hWnd, "server-status-run-mode.png");
            korvo::test::Click(*dialog, IDOK);
        });
        m_frame->SendMessage(WM_COMMAND, CMainFrame::kCmdServerStatus, 0);
        EXPECT_TRUE(steps.Done());
    }
    // Without the peer installation: its DDE conversation brought no data; its OPC server was
    // not reached yet, or its first attempt failed (the client's worker decides when).
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"PEER_DDE", "KORVO_PEER_DDE", "Peer installation",
                                                 "DDE server", "KORVOPEER", "!!!"}));
    EXPECT_EQ(std::vector<std::string>(rows[1].begin(), rows[1].begin() + 5),
              (std::vector<std::string>{"PEER_OPC", "KORVO_PEER_OPC", "Peer installation", "OPC server",
                                        "KORVOPEER"}));
    EXPECT_TRUE(rows[1][5] == "???" || rows[1][5] == "!!!") << rows[1][5];
    m_frame->SendMessage(WM_COMMAND, ID_RUN_START_STOP, 0);
    EXPECT_EQ(m_frame->m_runFlag, 0);
}

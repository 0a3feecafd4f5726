// The main window's commands through the real frame: a command its rule refuses does nothing
// however it arrives, the update handler follows the rule table, the bars' commands keep their
// switches, and the open-page command keeps to the page window limit.
#include "korvo/app/ArchDbsOptionSheet.h"
#include "korvo/app/KorvolibApp.h"
#include "korvo/app/MainFrame.h"
#include "korvo/app/detail/KorvoDocTemplate.h"
#include "korvo/archive/ArchiveStoreFactory.h"
#include "korvo/events/EventSettingDlg.h"
#include "korvo/events/ShiftTemplateDlg.h"
#include "korvo/project/KorvolibDoc.h"
#include "korvo/project/ProjectContent.h"
#include "korvo/project/ProjectDocumentLinks.h"
#include "korvo/repository/ConfAssignDlg.h"
#include "korvo/repository/ConfDatabase.h"
#include "korvo/screens/KorvolibView.h"
#include "korvo/screens/OnePage.h"
#include "korvo/tools/BmpSetup.h"
#include "korvo/tools/Progres2Dlg.h"
#include "korvo/util/ComplexWindowPos.h"

#include "lang/Resource.h"
#include "lang/ids/Archive.h"
#include "lang/ids/Tools.h"

#include "platform/base/Path.h"
#include "platform/db/Credentials.h"
#include "platform/ui/CmdUI.h"
#include "platform/ui/ControlMessages.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/MDIChildWnd.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/StandardIds.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"

#include "tests/korvo/app/MainFrameFixture.h"
#include "tests/support/DialogSteps.h"
#include "tests/support/EmbeddedConfDatabase.h"
#include "tests/support/FreshInstallation.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ModalSteps.h"
#include "tests/support/Screenshot.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace
{
// Each test drives the real frame by command messages and reads the outcome from frame, project
// and boxes. It usually asks Update(id) what the menu would offer and then sends the command
// regardless, so the update handler and the command path are held to the same rule separately.
// State such as m_accessLevel and m_runFlag is set directly on the frame, without logging in or
// starting a run, so a test that changes it must put it back or close the window.
class MainFrameCommandsTest : public korvo::test::MainFrameFixture
{
protected:
    // The reconnect test measures the real tick count.
    bool UsesManualClock() const override { return false; }

    // The page numbers come in the order in which the project holds its views, not sorted, and
    // views that are not page views are left out. The result is a copy, so a caller may open or
    // close windows while it walks the list.
    std::vector<int> OpenPages() const
    {
        std::vector<int> pages;
        POSITION position = project->GetFirstViewPosition();
        // GetNextView both returns a view and moves position on, so it must be called exactly once
        // per round; position becomes null after the last view and ends the loop.
        while (position)
            if (auto* view = dynamic_cast<CKorvolibView*>(project->GetNextView(position)))
                pages.push_back(view->m_nPage);
        return pages;
    }
};
} // namespace

TEST_F(MainFrameCommandsTest, ACommandItsRuleRefusesDoesNothingHoweverItArrives)
{
    // The capture has to exist before the first command is sent, because the refusals are looked
    // up in its text afterwards.
    korvo::test::LogCapture log;
    // The stations sheet at level 1 (the join dialog's button sends the command without a
    // menu), and run start while a start is in progress.
    frame->m_accessLevel = 1;
    EXPECT_FALSE(Update(ID_CONFIG_STATIONS).enabled);
    // The command goes in twice, sent straight to the window procedure and posted through the
    // message queue. The posted one is handled only when the pump runs, so the check of the active
    // window has to come after it.
    frame->SendMessage(WM_COMMAND, ID_CONFIG_STATIONS, 0);
    frame->PostMessage(WM_COMMAND, MAKEWPARAM(ID_CONFIG_STATIONS, BN_CLICKED), 0);
    AfxPumpWaitingMessages();
    // Had either command opened its sheet, the sheet and not the frame would be the active window.
    EXPECT_EQ(::GetActiveWindow(), frame->m_hWnd);
    EXPECT_NE(log.Text().find("Refused at access level 1: command 1112"), std::string::npos) << log.Text();

    frame->m_accessLevel = 0;
    // Level 0 has the rights here, so this refusal comes from the state alone. The flag is cleared
    // again straight after the command, before the checks, so that it cannot influence the next
    // step.
    frame->m_runStarting = 1;
    EXPECT_FALSE(Update(ID_RUN_START_STOP).enabled);
    frame->SendMessage(WM_COMMAND, ID_RUN_START_STOP, 0);
    frame->m_runStarting = 0;
    EXPECT_EQ(frame->m_runFlag, 0);
    EXPECT_NE(log.Text().find("Refused at access level 0: command 1110"), std::string::npos) << log.Text();

    // A bar at a level without the right to show bars keeps its state.
    frame->m_accessLevel = 5;
    // The command works as a switch, so a bar command that got through would leave the opposite
    // value; comparing with the value before catches that whatever the bar's initial state was.
    const LONG before = frame->m_barVisible[CMainFrame::kStatusBar];
    frame->SendMessage(WM_COMMAND, ID_VIEW_STATUS_BAR, 0);
    EXPECT_EQ(frame->m_barVisible[CMainFrame::kStatusBar], before);
}

// A key that asks for a command the rules refuse is told why in the status bar; a menu item
// cannot be chosen while it is grey, so a menu's command says nothing.
TEST_F(MainFrameCommandsTest, AKeyForARefusedCommandSaysWhyInTheStatusBar)
{
    const struct
    {
        const char* name;
        // Runs after the common starting state has been set, so a row only has to name what
        // differs from it. The row for saving has an empty arrange because the starting state
        // already has both change flags cleared.
        std::function<void()> arrange;
        UINT id;
        const char* said;
    } cases[] = {
        {"new project before the log-in",
         [this] { frame->m_accessLevel = CMainFrameState::kLevelAfterStart; }, ID_FILE_NEW,
         "New project: your access level may not use it. Log in"},
        {"save with nothing changed", [] {}, ID_FILE_SAVE, "Save project: nothing has changed"},
        {"new project in run mode", [this] { frame->m_runFlag = 1; }, ID_FILE_NEW,
         "New project: not in run mode"},
        {"run start while a start is in progress", [this] { frame->m_runStarting = 1; }, ID_RUN_START_STOP,
         "not while run mode starts or stops"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        frame->m_accessLevel = 0;
        project->SetModifiedFlag(FALSE);
        project->m_settingsChanged = FALSE;
        // The pane is emptied first, so that text left by the previous row cannot pass for an
        // answer to this one.
        frame->m_wndStatusBar.SetPaneText(0, "");
        // The high word of wParam tells the two ways apart: 0 stands for a menu and 1 for an
        // accelerator. The silent way has to go first, since the accelerator leaves its text in
        // the pane.
        c.arrange();
        // The menu's way: nothing said.
        frame->SendMessage(WM_COMMAND, MAKEWPARAM(c.id, 0), 0);
        CString status;
        frame->m_wndStatusBar.GetPaneText(0, status);
        EXPECT_EQ(status, "");
        // The accelerator's way.
        frame->SendMessage(WM_COMMAND, MAKEWPARAM(c.id, 1), 0);
        frame->m_wndStatusBar.GetPaneText(0, status);
        EXPECT_NE(std::string(status.GetString()).find(c.said), std::string::npos) << status.GetString();
        // The start of a round does not reset these two flags, so without this the run mode row
        // would also decide the answer of the row after it.
        frame->m_runFlag = 0;
        frame->m_runStarting = 0;
    }
    frame->m_accessLevel = 0;
}

TEST_F(MainFrameCommandsTest, TheUpdateHandlerFollowsTheRuleTable)
{
    // The steps build on each other: each change of state stays in force for the checks below it,
    // so moving one changes what the later ones test.
    EXPECT_FALSE(Update(ID_FILE_SAVE).enabled); // unchanged
    project->SetModifiedFlag(TRUE);
    EXPECT_TRUE(Update(ID_FILE_SAVE).enabled);
    EXPECT_TRUE(Update(CMainFrame::kCmdCheckConfiguration).enabled);
    // A single entry in the error list turns off both the check command and run start.
    // ClearFindResults empties what blocks them, as the next check of run start shows.
    frame->m_checkErrors.AddError("x");
    EXPECT_FALSE(Update(CMainFrame::kCmdCheckConfiguration).enabled);
    EXPECT_FALSE(Update(ID_RUN_START_STOP).enabled);
    frame->ClearFindResults();
    EXPECT_TRUE(Update(ID_RUN_START_STOP).enabled);
    EXPECT_EQ(Update(ID_RUN_START_STOP).check, 0);
    EXPECT_TRUE(Update(ID_VIEW_ARRANGE_BAR).enabled);
    EXPECT_EQ(Update(ID_VIEW_ARRANGE_BAR).check, 1);
    // Lowered rights refuse a new project but leave the log-in command on; otherwise a user at
    // such a level could not get any further.
    frame->m_accessLevel = 2;
    EXPECT_FALSE(Update(ID_FILE_NEW).enabled);
    EXPECT_TRUE(Update(ID_LOG_IN).enabled);
}

TEST_F(MainFrameCommandsTest, TheBarCommandsShowAndHideTheirBarAndKeepTheSwitch)
{
    ASSERT_TRUE(frame->m_wndStatusBar.IsWindowVisible());
    // The stored switch, the window's visibility and the menu's check mark are checked one by one,
    // because each could fall out of step with the others.
    frame->SendMessage(WM_COMMAND, ID_VIEW_STATUS_BAR, 0);
    EXPECT_EQ(frame->m_barVisible[CMainFrame::kStatusBar], 0);
    EXPECT_FALSE(frame->m_wndStatusBar.IsWindowVisible());
    EXPECT_EQ(Update(ID_VIEW_STATUS_BAR).check, 0);
    frame->SendMessage(WM_COMMAND, ID_VIEW_ARRANGE_BAR, 0);
    EXPECT_EQ(frame->m_barVisible[CMainFrame::kArrangeBar], 0);
    EXPECT_FALSE(frame->m_wndArrangeBar.IsWindowVisible());
    // The toolbar is switched off and on again so that it is visible before the run mode part,
    // where its disappearance must come from run mode itself.
    frame->SendMessage(WM_COMMAND, ID_VIEW_TOOLBAR, 0);
    EXPECT_FALSE(frame->m_wndToolBar.IsWindowVisible());
    frame->SendMessage(WM_COMMAND, ID_VIEW_TOOLBAR, 0);
    EXPECT_TRUE(frame->m_wndToolBar.IsWindowVisible());
    EXPECT_FALSE(frame->m_wndRunBar.IsWindowVisible());

    // In run mode the main bar's switch shows the run bar; the arrange bar stays hidden.
    frame->m_runFlag = 1;
    // The arrange bar was switched off above. Its switch is set back to 1 here so that the bar
    // staying hidden below is the work of run mode and not of the switch.
    frame->m_barVisible[CMainFrame::kArrangeBar] = 1;
    // Setting m_runFlag by hand moves no windows, so the bars are shown and laid out explicitly,
    // here and again when the flag is taken back.
    frame->ShowBars();
    frame->RecalcLayout();
    AfxPumpWaitingMessages();
    EXPECT_TRUE(frame->m_wndRunBar.IsWindowVisible());
    EXPECT_FALSE(frame->m_wndToolBar.IsWindowVisible());
    EXPECT_FALSE(frame->m_wndArrangeBar.IsWindowVisible());
    EXPECT_FALSE(Update(ID_VIEW_ARRANGE_BAR).enabled);
    korvo::test::SaveScreenshot(frame->m_hWnd, "main_frame_run_bar.png");
    frame->m_runFlag = 0;
    frame->ShowBars();
}

TEST_F(MainFrameCommandsTest, OpeningAPageKeepsToThePageWindowLimit)
{
    AddPages(8);
    // All page windows are closed first so that the count against the limit starts at zero.
    frame->SendMessage(WM_COMMAND, CMainFrame::kCmdCloseAllPages, 0);
    EXPECT_TRUE(OpenPages().empty());
    frame->m_maxPageWindows = 3;
    for (int page : {1, 2, 3})
        ASSERT_NE(OpenPage(page), nullptr) << page;
    EXPECT_EQ(OpenPages().size(), 3u);
    korvo::test::SaveScreenshot(frame->m_hWnd, "main_frame_edit_mode_pages.png");

    // A page that is shown is only activated (restored when minimised).
    CKorvolibView* second = ViewOf(2);
    CFrameWnd* secondWindow = second->GetParentFrame();
    // The window is minimised so that opening page 2 again has something to undo: the same view
    // must come back, restored and active, with the count still at 3.
    secondWindow->ShowWindow(SW_MINIMIZE);
    EXPECT_EQ(OpenPage(2), second);
    EXPECT_FALSE(secondWindow->IsIconic());
    EXPECT_EQ(frame->MDIGetActive(), secondWindow);
    EXPECT_EQ(OpenPages().size(), 3u);

    // Page 7 at the limit closes the first closable window.
    ViewOf(1)->m_bChangeDlgOpen = TRUE;
    ASSERT_NE(OpenPage(7), nullptr);
    std::vector<int> pages = OpenPages();
    EXPECT_EQ(pages.size(), 3u);
    EXPECT_NE(std::find(pages.begin(), pages.end(), 1), pages.end());
    EXPECT_EQ(std::find(pages.begin(), pages.end(), 2), pages.end());

    // None closable: nothing opens.
    for (int page : OpenPages())
        ViewOf(page)->m_bChangeDlgOpen = TRUE;
    EXPECT_EQ(OpenPage(5), nullptr);
    EXPECT_EQ(OpenPages().size(), 3u);
    // The flags are taken back before the command that closes all pages, which is expected to
    // leave none behind.
    for (int page : OpenPages())
        ViewOf(page)->m_bChangeDlgOpen = FALSE;

    frame->SendMessage(WM_COMMAND, CMainFrame::kCmdCloseAllPages, 0);
    EXPECT_TRUE(OpenPages().empty());
}

TEST_F(MainFrameCommandsTest, ANewPageWindowTakesItsZoomAndScrollFromItsRecord)
{
    AddPages(3);
    frame->SendMessage(WM_COMMAND, CMainFrame::kCmdCloseAllPages, 0);
    // The record belongs to the project and is changed in place. This must happen before OpenPage,
    // since the new window takes its state from the record while it opens.
    CComplexWindowPos* record = project->GetPageWindowState(2);
    ASSERT_NE(record, nullptr);
    record->m_flags = 0x02; // zoom
    record->m_zoom = 2.0f;
    record->m_scroll = POINT{300, 200};
    CKorvolibView* view = OpenPage(2);
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->m_bZoom);
    EXPECT_FLOAT_EQ(view->m_fZoom, 2.0f);
    EXPECT_TRUE(view->m_bKeepState);
    // The scroll is kept in device units: the stored (300, 200) comes back unchanged although the
    // zoom is 2.
    const CPoint scroll = view->GetDeviceScrollPosition();
    EXPECT_EQ(scroll.x, 300);
    EXPECT_EQ(scroll.y, 200);
    // Opening also writes back to the record. The values are those of the window show states, 3
    // for maximised and 1 for normal, and the test accepts whichever the frame chose for the child
    // window.
    EXPECT_EQ(record->m_showState, view->GetParentFrame()->IsZoomed() ? 3 : 1);
}

TEST_F(MainFrameCommandsTest, ClosingInRunModeAsksFirstAndNoKeepsTheWindow)
{
    CString question;
    question.LoadString(IDP_CLOSE_IN_RUN_MODE);
    frame->m_runFlag = 1;
    // This hook takes the place of the fixture's own, so it has to go on recording the texts in
    // boxes itself.
    SetMessageBoxHook([this](const MessageBoxRequest& request) {
        boxes.push_back(request.text.GetString());
        return IDNO;
    });
    frame->SendMessage(WM_CLOSE, 0, 0);
    AfxPumpWaitingMessages();
    ASSERT_TRUE(::IsWindow(frame->m_hWnd));
    // The whole list is compared, so any further question after the No would fail the test as
    // well.
    EXPECT_EQ(boxes, std::vector<std::string>{question.GetString()});
    EXPECT_EQ(frame->m_runFlag, 1);

    // Yes stops run mode and closes; the settings file is written with run mode on.
    boxes.clear();
    SetMessageBoxHook([this](const MessageBoxRequest& request) {
        boxes.push_back(request.text.GetString());
        return IDYES;
    });
    // With the change flag cleared the project has no changes to ask about. Only the first box is
    // compared below, so further questions would be tolerated and answered Yes.
    project->SetModifiedFlag(FALSE);
    // The handle is kept because frame may not be used once its window is gone; IsWindow needs
    // only the handle.
    const HWND window = frame->m_hWnd;
    frame->SendMessage(WM_CLOSE, 0, 0);
    AfxPumpWaitingMessages();
    EXPECT_FALSE(::IsWindow(window));
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.front(), question.GetString());
    // The window has been destroyed, so the fixture's pointer is cleared to keep its later steps
    // from using the closed frame.
    frame = nullptr;
}

TEST_F(MainFrameCommandsTest, SystemCommandsPassByTheRightsToArrangeAndToClose)
{
    AccessLevelRecord* record = frame->GetLevelRecord(5);
    ASSERT_NE(record, nullptr);
    // All rights start at 0, so each step below shows the effect of the one right it turns on.
    std::fill(std::begin(record->rights), std::end(record->rights), 0);
    frame->m_accessLevel = 5;
    frame->ShowWindow(SW_RESTORE);
    AfxPumpWaitingMessages();
    const struct
    {
        BOOL arrange;
        UINT command;
        BOOL iconic;
    } cases[] = {{FALSE, SC_MINIMIZE, FALSE}, {TRUE, SC_MINIMIZE, TRUE}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.arrange);
        record->rights[CMainFrameState::kRightArrangeMainWindow] = c.arrange;
        // Windows uses the four lowest bits of a system command's wParam for itself, so a handler
        // has to mask them off before it compares. The 3 added here makes a handler that compares
        // the raw value miss the command and let the window be minimised.
        frame->SendMessage(WM_SYSCOMMAND, c.command | 0x3, 0);
        AfxPumpWaitingMessages();
        EXPECT_EQ(frame->IsIconic(), c.iconic);
        frame->ShowWindow(SW_RESTORE);
        AfxPumpWaitingMessages();
    }
    // Closing: without right 11, or with the schedule test open, the window stays.
    record->rights[CMainFrameState::kRightArrangeMainWindow] = 0;
    frame->SendMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_TRUE(::IsWindow(frame->m_hWnd));
    record->rights[CMainFrameState::kRightCloseProgram] = 1;
    // The right to close is already given here, so the second refusal can come only from the
    // schedule test being open.
    services.scheduleTestClosed = FALSE;
    frame->SendMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_TRUE(::IsWindow(frame->m_hWnd));
    EXPECT_FALSE(Update(ID_APP_EXIT).enabled);
    // Only the update handler is asked in the allowed state; sending the command would close the
    // window the fixture still needs.
    services.scheduleTestClosed = TRUE;
    EXPECT_TRUE(Update(ID_APP_EXIT).enabled);
}

TEST_F(MainFrameCommandsTest, TheConfigurationCheckAndTheLogWindow)
{
    // No part of the configuration is marked as changed, and for that state the check is expected
    // to show one box with the text OK.
    std::fill(std::begin(frame->m_configChanged), std::end(frame->m_configChanged), FALSE);
    frame->SendMessage(WM_COMMAND, CMainFrame::kCmdCheckConfiguration, 0);
    AfxPumpWaitingMessages();
    EXPECT_EQ(boxes, std::vector<std::string>{"OK"});

    EXPECT_TRUE(Update(CMainFrame::kCmdLogWindow).enabled);
    frame->SendMessage(WM_COMMAND, CMainFrame::kCmdLogWindow, 0);
    AfxPumpWaitingMessages();
    // The command is offered only while the log window is not yet open, so opening it turns its
    // own command off.
    EXPECT_FALSE(Update(CMainFrame::kCmdLogWindow).enabled);
}

TEST_F(MainFrameCommandsTest, DialogCommandsOpenUnderTheirRuleAndOkHasItsEffects)
{
    project->m_settingsChanged = FALSE;
    frame->m_configChanged[2] = FALSE;

    // The event definitions are the real dialog.
    for (UINT end : {IDCANCEL, IDOK})
    {
        // The dialog is modal, so SendMessage for the command does not return until the dialog
        // ends. The step has to be queued beforehand; it runs from inside the dialog's own loop
        // and ends it.
        korvo::test::ModalSteps ending;
        std::string opened;
        ending.Add([&] {
            // FromHandlePermanent gives the C++ object that was attached to the window, which is
            // what lets dynamic_cast tell one dialog class from another.
            CWnd* active = CWnd::FromHandlePermanent(::GetActiveWindow());
            opened = dynamic_cast<CEventSettingDlg*>(active) ? "events" : "other";
            ::SendMessage(active->m_hWnd, WM_COMMAND, MAKEWPARAM(end, BN_CLICKED), 0);
        });
        frame->SendMessage(WM_COMMAND, CMainFrame::kCmdEventDefinitions, 0);
        EXPECT_EQ(opened, "events");
        EXPECT_EQ(project->m_settingsChanged, end == IDOK);
        EXPECT_EQ(frame->m_configChanged[2], end == IDOK);
    }

    // Assigning the objects to computers ends what an imported description blocked: the
    // assignment dialog itself opens (not a stand-in); its Cancel leaves the project as it
    // was, its Save marks it changed.
    project->m_importedDescription = TRUE;
    project->m_settingsChanged = FALSE;
    // Cancel comes first here too, because a save clears m_importedDescription and sets
    // m_settingsChanged for good.
    for (int button : {IDCANCEL, CConfAssignDlg::kSaveId})
    {
        std::vector<std::string> assignment;
        korvo::test::ModalSteps assignSteps;
        assignSteps.Add([&] {
            CWnd* active = CWnd::FromHandlePermanent(::GetActiveWindow());
            assignment.push_back(dynamic_cast<CConfAssignDlg*>(active) ? "assignment" : "other");
            ::SendMessage(active->m_hWnd, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
        });
        frame->SendMessage(WM_COMMAND, CMainFrame::kCmdAssignObjects, 0);
        EXPECT_EQ(assignment, std::vector<std::string>{"assignment"});
        // The BOOL is compared with FALSE first, so that any nonzero value counts as true when set
        // against the C++ bool.
        EXPECT_EQ(project->m_importedDescription != FALSE, button == IDCANCEL);
        EXPECT_EQ(project->m_settingsChanged != FALSE, button != IDCANCEL);
    }

    // At a level without full rights the engineering dialogs do not open; the shift
    // calendar's week templates (the real dialog) open with their own right.
    AccessLevelRecord* record = frame->GetLevelRecord(3);
    ASSERT_NE(record, nullptr);
    std::fill(std::begin(record->rights), std::end(record->rights), 0);
    // Only this right is set at level 3, so of the four commands sent below just the last may open
    // a dialog.
    record->rights[CMainFrameState::kRightShiftCalendar] = 1;
    frame->m_accessLevel = 3;
    std::vector<std::string> opened;
    korvo::test::ModalSteps steps;
    // One step for every command sent: a refused dialog that opened anyway would be recorded.
    for (int i = 0; i < 4; ++i)
        steps.Add([&] {
            CWnd* active = CWnd::FromHandlePermanent(::GetActiveWindow());
            opened.push_back(dynamic_cast<CShiftTemplateDlg*>(active) ? "week templates" : "other");
            ::SendMessage(active->m_hWnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        });
    for (UINT id : {CMainFrame::kCmdEventDefinitions, CMainFrame::kCmdEditorOptions,
                    CMainFrame::kCmdDataServers, CMainFrame::kCmdShiftTemplate})
        frame->SendMessage(WM_COMMAND, id, 0);
    EXPECT_EQ(opened, std::vector<std::string>{"week templates"});
}

// Every dialog command is offered as its rule says: none is greyed for want of its dialog.
TEST_F(MainFrameCommandsTest, DialogCommandsAreOfferedAsTheirRulesSay)
{
    frame->m_accessLevel = 0;
    for (UINT id : {CMainFrame::kCmdServerStatus,      CMainFrame::kCmdLogWindow,
                    CMainFrame::kCmdProgramOptions,    CMainFrame::kCmdFolders,
                    CMainFrame::kCmdTimeSlices,        CMainFrame::kCmdScriptOptions,
                    CMainFrame::kCmdBackgroundBitmaps, CMainFrame::kCmdReportPrint,
                    CMainFrame::kCmdReportPreview,     CMainFrame::kCmdEditorOptions,
                    CMainFrame::kCmdDefaultSounds,     CMainFrame::kCmdDataServers,
                    CMainFrame::kCmdShiftCalendar,     CMainFrame::kCmdShiftTemplate,
                    CMainFrame::kCmdProjectList,       CMainFrame::kCmdRecipeList,
                    CMainFrame::kCmdScriptModules,     CMainFrame::kCmdStoredConnectString,
                    CMainFrame::kCmdEventDefinitions,  CMainFrame::kCmdAssignObjects,
                    CMainFrame::kCmdIdentifierManager})
    {
        SCOPED_TRACE(id);
        // This alone would also pass if the handler and the rule refused every command alike. The
        // check after the loop therefore demands that at least the event definitions are really
        // on.
        EXPECT_EQ(Update(id).enabled, frame->CommandState(id).enabled);
    }
    EXPECT_TRUE(Update(CMainFrame::kCmdEventDefinitions).enabled);
}

// The editor options command runs the real dialog: OK takes the four options back; Cancel
// keeps them.
TEST_F(MainFrameCommandsTest, TheEditorOptionsDialogTakesItsOptionsBackOnOk)
{
    frame->m_accessLevel = 0;
    const WORD before[4] = {1, 1, 1, 0};
    // These starting values are set once, before both rounds. Had the Cancel round stored its
    // clicks, the OK round would click the resize option back to 1 and the check below would fail.
    std::copy(std::begin(before), std::end(before), frame->m_pageViewOptions);
    EXPECT_TRUE(Update(CMainFrame::kCmdEditorOptions).enabled);
    for (UINT end : {IDCANCEL, IDOK})
    {
        SCOPED_TRACE(end);
        korvo::test::ModalSteps steps;
        steps.Add([end] {
            const HWND dialog = ::GetActiveWindow();
            ::SendMessage(::GetDlgItem(dialog, IDC_MARKS_THICK), BM_CLICK, 0, 0);
            ::SendMessage(::GetDlgItem(dialog, IDC_RESIZE_TOGETHER), BM_CLICK, 0, 0);
            ::SendMessage(dialog, WM_COMMAND, MAKEWPARAM(end, BN_CLICKED), 0);
        });
        frame->SendMessage(WM_COMMAND, CMainFrame::kCmdEditorOptions, 0);
        EXPECT_TRUE(steps.Done());
    }
    // From 1, 1, 1, 0 the two clicks leave dotted marks at 0 and thick marks at 1, since choosing
    // one kind of mark drops the other. Resize together goes from 1 to 0, and the scale option,
    // which was not clicked, stays at 1.
    EXPECT_EQ(frame->m_pageViewOptions[CMainFrame::kDottedMarks], 0);
    EXPECT_EQ(frame->m_pageViewOptions[CMainFrame::kResizeTogether], 0);
    EXPECT_EQ(frame->m_pageViewOptions[CMainFrame::kScaleSizes], 1);
    EXPECT_EQ(frame->m_pageViewOptions[CMainFrame::kThickMarks], 1);
}

// The archive settings command runs the real sheet (no installed dialogs needed): Cancel
// leaves the project as it was; OK writes every copy back, the value table list as a whole,
// and the server's computer where the store finds it.
TEST_F(MainFrameCommandsTest, TheArchiveSettingsSheetWritesEveryCopyBackOnOkOnly)
{
    korvo::test::EnglishResources resources;
    frame->m_accessLevel = 0;
    EXPECT_TRUE(Update(CMainFrame::kCmdArchiveDatabase).enabled);
    // The archive server's settings are kept outside the project, so the installation's own values
    // are read here and written back at the end of the test.
    CString savedProgId, savedComputer;
    ReadArchiveServerSettings(savedProgId, savedComputer);
    ArchiveSettings& archive = project->Content().m_archive;
    archive.WideValueTables = TRUE;
    archive.ValueTables.RemoveAll();
    for (const char* name : {"A", "B", "C"})
        archive.ValueTables.Add(name);
    project->m_settingsChanged = FALSE;
    project->m_importedDescription = TRUE;
    auto activeSheet = [] {
        return dynamic_cast<CArchDbsOptionSheet*>(CWnd::FromHandlePermanent(::GetActiveWindow()));
    };
    // Both runs make exactly the same edits and differ only in the button, so any difference in
    // the project afterwards is due to Cancel or OK.
    auto edit = [&](int button) {
        korvo::test::DialogSteps steps;
        steps.Add([&] {
            CArchDbsOptionSheet* sheet = activeSheet();
            // A failed assertion only leaves this step, not the test, and the sheet would then
            // still be open.
            ASSERT_NE(sheet, nullptr);
            sheet->SetActivePage(3);
            korvo::test::TypeAndLeave(sheet->m_setupPage, IDC_ADB_RETRY, "120");
            sheet->SetActivePage(1);
            // Index 1 of A, B, C is B, so after OK the list holds A and C. Removing from the
            // middle shows that the list is written back as a whole, with no gap or leftover
            // entry.
            sheet->m_tablesPage.m_list.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
            korvo::test::Click(sheet->m_tablesPage, IDC_ADB_REMOVE_TABLE);
            sheet->SetActivePage(0);
            ::SendMessage(::GetDlgItem(sheet->m_connectPage.m_hWnd, IDC_ADB_STORE_SERVER), BM_CLICK, 0, 0);
            korvo::test::TypeAndLeave(sheet->m_connectPage, IDC_ADB_COMPUTER, "historian");
            korvo::test::Click(*sheet, button);
        });
        frame->SendMessage(WM_COMMAND, CMainFrame::kCmdArchiveDatabase, 0);
        EXPECT_TRUE(steps.Done());
    };
    // Cancel runs first, while the project still has its starting values: a retry interval of 60,
    // three tables and the ODBC store.
    edit(IDCANCEL);
    EXPECT_EQ(archive.RetryInterval, 60);
    EXPECT_EQ(archive.ValueTables.GetSize(), 3);
    EXPECT_EQ(archive.ArchiveStore, ArchiveSettings::kOdbcStore);
    EXPECT_FALSE(project->m_settingsChanged);
    EXPECT_TRUE(project->m_importedDescription);

    edit(IDOK);
    EXPECT_EQ(archive.RetryInterval, 120);
    ASSERT_EQ(archive.ValueTables.GetSize(), 2);
    EXPECT_EQ(archive.ValueTables[0], "A");
    EXPECT_EQ(archive.ValueTables[1], "C");
    EXPECT_EQ(archive.ArchiveStore, ArchiveSettings::kServerStore);
    EXPECT_TRUE(project->m_settingsChanged);
    EXPECT_FALSE(project->m_importedDescription);
    CString progId, computer;
    // The computer name is read back through the same function that the store's settings came
    // from, which shows that it left the sheet for the place outside the project.
    ReadArchiveServerSettings(progId, computer);
    EXPECT_EQ(computer, "historian");
    WriteArchiveServerSettings(savedProgId, savedComputer);
}

// A password typed in the sheet reaches the installation's credentials file on OK only, keyed
// by the data source and user; the project never holds it.
TEST_F(MainFrameCommandsTest, ATypedArchivePasswordIsKeptInTheCredentialsFileOnOkOnly)
{
    korvo::test::EnglishResources resources;
    frame->m_accessLevel = 0;
    ArchiveSettings& archive = project->Content().m_archive;
    // These two names form the key under which the password is looked up below, so they have to be
    // set before the sheet opens.
    archive.DataSourceName = "PlantArchive";
    archive.UserName = "writer";
    auto type = [&](const char* password, int button) {
        korvo::test::DialogSteps steps;
        steps.Add([&] {
            auto* sheet = dynamic_cast<CArchDbsOptionSheet*>(CWnd::FromHandlePermanent(::GetActiveWindow()));
            ASSERT_NE(sheet, nullptr);
            // The box opens empty in every round. An empty box therefore means that nothing was
            // typed, not that a password is to be removed.
            EXPECT_EQ(korvo::test::ItemText(sheet->m_connectPage, IDC_ADB_PASSWORD), "");
            korvo::test::TypeAndLeave(sheet->m_connectPage, IDC_ADB_PASSWORD, password);
            korvo::test::Click(*sheet, button);
        });
        frame->SendMessage(WM_COMMAND, CMainFrame::kCmdArchiveDatabase, 0);
        EXPECT_TRUE(steps.Done());
    };
    CCredentialsFile credentials;
    CString stored;
    type("first", IDCANCEL);
    EXPECT_EQ(credentials.Get("PlantArchive", "writer", stored), CredentialsStatus::notFound);
    type("", IDOK); // nothing typed: nothing stored
    EXPECT_EQ(credentials.Get("PlantArchive", "writer", stored), CredentialsStatus::notFound);
    type("s3cret", IDOK);
    ASSERT_EQ(credentials.Get("PlantArchive", "writer", stored), CredentialsStatus::ok);
    EXPECT_EQ(stored, "s3cret");
    // The entry is removed again because the credentials file belongs to the installation and not
    // to this test's project.
    credentials.Remove("PlantArchive", "writer");
}

// The background bitmaps command runs the real dialog: the test moves every entry to another
// folder and presses OK.
TEST_F(MainFrameCommandsTest, ToolCommandsOpenTheirDialogUnderTheirRuleAndOkHasItsEffects)
{
    const std::string moved = korvo::test::NewTestFolder() + "/moved";
    std::filesystem::create_directories(moved);
    // What opened, and the paths the bitmaps dialog was given.
    std::vector<UINT> opened;
    std::vector<CString> givenPaths;
    // The same step serves the allowed and the refused case: it records that the dialog opened and
    // does the whole edit. In the refused case it must never run.
    const auto moveAllAndOk = [&] {
        auto* dialog = dynamic_cast<CBmpSetup*>(CWnd::FromHandlePermanent(::GetActiveWindow()));
        ASSERT_NE(dialog, nullptr);
        opened.push_back(CMainFrame::kCmdBackgroundBitmaps);
        // The copy is taken before the apply button changes the dialog's paths, so the row's
        // effect can check what the dialog was given.
        givenPaths = dialog->m_paths;
        auto* list = static_cast<CListBox*>(dialog->GetDlgItem(IDC_BMP_LIST));
        for (int i = 0; i < list->GetCount(); ++i)
            list->SetSel(i, TRUE);
        dialog->SetDlgItemText(IDC_BMP_FOLDER, (moved + "/").c_str());
        korvo::test::Click(*dialog, IDC_BMP_APPLY);
        // Only folders are compared. The made-up file name x.bmp is there so that FolderOf can be
        // applied to the target as well, after SystemPath has put it into the program's own path
        // form.
        for (const CString& path : dialog->m_paths)
            EXPECT_EQ(CBmpSetup::FolderOf(path), CBmpSetup::FolderOf(SystemPath(moved + "/x.bmp")))
                << path.GetString();
        korvo::test::Click(*dialog, IDOK);
    };
    AddPages(1);
    AccessLevelRecord* record = frame->GetLevelRecord(3);
    ASSERT_NE(record, nullptr);
    std::fill(std::begin(record->rights), std::end(record->rights), 0);
    // Set by the row's allow and read by its effect. Both lambdas capture by reference, so allow
    // must have run first.
    int unusedBitmap = -1;

    const auto runMode = [&] { frame->m_runFlag = 1; };
    const struct
    {
        const char* name;
        UINT command;
        std::function<void()> allow;  // a state the rule offers the command in
        std::function<void()> refuse; // one it does not (null: none is tried)
        std::function<void()> effect; // what the OK did
    } rows[] = {
        {"background bitmaps", CMainFrame::kCmdBackgroundBitmaps,
         [&] {
             unusedBitmap = app->AddBitmap("C:\\pictures\\unused.bmp");
             project->m_settingsChanged = FALSE;
         },
         runMode,
         [&] {
             // The dialog saw entries 1 to n - 1; the entry no page uses is purged whatever
             // its new name.
             ASSERT_FALSE(givenPaths.empty());
             // The unused bitmap was added last, so it is the last path given. Entry 0 has an
             // empty name and is not offered, which is why a table of n entries yields n - 1
             // paths.
             EXPECT_EQ(givenPaths.back(), "C:\\pictures\\unused.bmp");
             EXPECT_EQ(static_cast<int>(givenPaths.size()), app->GetBitmapCount() - 1);
             EXPECT_TRUE(app->GetBitmapName(0).IsEmpty());
             // A purged entry loses its name but keeps its place: the count taken after the purge
             // still matches the paths given before it. The indices of the other bitmaps therefore
             // do not move.
             EXPECT_TRUE(app->GetBitmapName(unusedBitmap).IsEmpty());
             EXPECT_TRUE(project->m_settingsChanged);
         }},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        // Brings back the state in which the command may run, before the allowed case and again
        // after the refused one, so that rows do not influence each other.
        const auto fresh = [&] {
            frame->m_accessLevel = 0;
            frame->m_runFlag = 0;
            project->m_layoutFileBlocked = FALSE;
            project->m_loadedFromDatabase = FALSE;
            opened.clear();
        };
        fresh();
        row.allow();
        if (HasFrameCommandRule(row.command))
        {
            EXPECT_TRUE(Update(row.command).enabled);
        }
        {
            // The steps live in a block of their own, so they are gone before the refused case
            // queues its own.
            korvo::test::ModalSteps steps;
            steps.Add(moveAllAndOk);
            frame->SendMessage(WM_COMMAND, row.command, 0);
            EXPECT_TRUE(steps.Done());
        }
        EXPECT_EQ(opened, std::vector<UINT>{row.command});
        row.effect();
        if (!row.refuse)
            continue;
        opened.clear();
        row.refuse();
        EXPECT_FALSE(Update(row.command).enabled);
        {
            korvo::test::ModalSteps steps;
            steps.Add(moveAllAndOk);
            frame->SendMessage(WM_COMMAND, row.command, 0);
            // Here an unfinished step is the success: no dialog opened, so nothing ran it.
            EXPECT_FALSE(steps.Done());
        }
        EXPECT_TRUE(opened.empty());
        fresh();
    }
}

TEST_F(MainFrameCommandsTest, HelpHitTestNamesTheTrackedCommand)
{
    EXPECT_EQ(frame->SendMessage(WM_HELPHITTEST, 0, 0), 0);
    frame->m_nIDTracking = ID_CLOSE_ALL_PAGES;
    // The answer is the tracked command's number added to 0x20000; with no command tracked it is
    // 0, as checked above.
    EXPECT_EQ(frame->SendMessage(WM_HELPHITTEST, 0, 0), 0x20000 + 1131);
    frame->m_nIDTracking = 0;
}

namespace
{
// Whether the version in work holds a page of this name.
bool Stored(korvo::test::EmbeddedConfDatabase& database, const std::string& page)
{
    // Version 0 is the version in work, and a page marked as deleted there does not count. The
    // query is not limited to one project, so callers must use a page name that occurs nowhere
    // else in the database. The count comes back as text and is compared as text.
    return database.One(
               "SELECT COUNT(*) FROM SCREEN s JOIN OBJECT_VERSION o ON o.id_project=s.id_project AND "
               "o.id_object=s.id_screen WHERE o.id_version=0 AND o.object_delete='N' AND "
               "s.screen_name='" +
               page + "'") != "0";
}

// Closes the main window while the project holds every lock of the configuration database (it
// made its project there) and has an unsaved page UNSAVED, answering the database question
// with answer.
bool CloseHoldingLocks(CMainFrame*& frame, CKorvolibDoc& project, int answer, std::vector<std::string>& boxes)
{
    EXPECT_TRUE(project.OnNewDatabaseProject());
    EXPECT_EQ(project.GetGateway()->rights, CConfDatabase::kRightAll);
    auto* page = new COnePage;
    page->m_strName = "UNSAVED";
    // The page and its window position go into two lists that run in parallel, so both must be
    // added together to keep the same index. Nothing here deletes them; they are handed over to
    // the project's content.
    project.Content().m_pages.Add(page);
    project.Content().m_pagePositions.Add(new CComplexWindowPos);
    project.SetModifiedFlag(FALSE);
    CString question;
    question.LoadString(IDP_CLOSE_DATABASE_LOCKS);
    // The hook stays installed after this function returns, so it holds question and answer by
    // value. boxes may be held by reference because it belongs to the fixture.
    SetMessageBoxHook([&boxes, question, answer](const MessageBoxRequest& request) {
        boxes.push_back(request.text.GetString());
        // Only the database question gets the answer under test; any other question is answered No
        // so that it saves nothing by itself.
        return request.text == question ? answer : IDNO;
    });
    const HWND window = frame->m_hWnd;
    frame->SendMessage(WM_CLOSE, 0, 0);
    AfxPumpWaitingMessages();
    EXPECT_NE(std::find(boxes.begin(), boxes.end(), std::string(question.GetString())), boxes.end());
    const bool closed = !::IsWindow(window);
    // frame is a reference to the fixture's pointer, so clearing it here also tells the fixture
    // that the window is gone. After Cancel the pointer stays usable.
    if (closed)
        frame = nullptr;
    return closed;
}
} // namespace

TEST_F(MainFrameCommandsTest, ClosingWithDatabaseLocksCancelKeepsTheWindowAndTheBinding)
{
    korvo::test::EmbeddedConfDatabase database;
    EXPECT_FALSE(CloseHoldingLocks(frame, *project, IDCANCEL, boxes));
    // Cancel must leave both sides of the binding alone: the lock row in the database and the
    // rights in the project's gateway.
    EXPECT_EQ(database.One("SELECT COUNT(*) FROM LOCK_WORK"), "1");
    EXPECT_EQ(project->GetGateway()->rights, CConfDatabase::kRightAll);
    EXPECT_FALSE(Stored(database, "UNSAVED"));
    // The binding outlives a Cancel, so its rights are dropped by hand before the fixture takes
    // the frame down.
    project->GetGateway()->rights = 0;
}

TEST_F(MainFrameCommandsTest, ClosingWithDatabaseLocksNoOnlyEndsTheBinding)
{
    korvo::test::EmbeddedConfDatabase database;
    EXPECT_TRUE(CloseHoldingLocks(frame, *project, IDNO, boxes));
    // The locks are released although nothing was saved; the two checks together tell No from both
    // Cancel and Yes.
    EXPECT_EQ(database.One("SELECT COUNT(*) FROM LOCK_WORK"), "0");
    EXPECT_FALSE(Stored(database, "UNSAVED"));
}

TEST_F(MainFrameCommandsTest, ClosingWithDatabaseLocksYesSavesThenEndsTheBinding)
{
    korvo::test::EmbeddedConfDatabase database;
    EXPECT_TRUE(CloseHoldingLocks(frame, *project, IDYES, boxes));
    // The page must be stored and the locks released: a close that freed the locks without saving
    // would pass the second check alone.
    EXPECT_TRUE(Stored(database, "UNSAVED"));
    EXPECT_EQ(database.One("SELECT COUNT(*) FROM LOCK_WORK"), "0");
}

TEST_F(MainFrameCommandsTest, DatabaseCommandsReachTheProjectWithOrWithoutAPageWindow)
{
    korvo::test::EmbeddedConfDatabase database;
    ASSERT_TRUE(project->OnNewDatabaseProject());
    AddPages(1);
    const struct
    {
        const char* name;
        UINT command;
        // One bit stands for each kind of lock. 0x1F has all five set and 0x0F lacks one, so the
        // new version row shows that four of five are not enough, while a single one, 0x08, is
        // enough for a save.
        BYTE locks;        // held while the command is offered
        BYTE refusedLocks; // held while it is not (0xFF: refused by run mode instead)
        bool pageOpen;
    } rows[] = {
        {"save, one lock", ID_DATABASE_SAVE, 0x08, 0x00, false},
        {"save from a page window", ID_DATABASE_SAVE, 0x08, 0x00, true},
        {"new version, all five locks", ID_DATABASE_NEW_VERSION, 0x1F, 0x0F, false},
        {"new project", ID_DATABASE_NEW_PROJECT, 0x00, 0xFF, false},
    };
    int round = 0;
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        if (row.pageOpen)
        {
            ASSERT_NE(OpenPage(0), nullptr);
        }
        // Each command saves a page of its own (a new project under a name of its own).
        const std::string offered = "OFFERED" + std::to_string(++round);
        // A refused page stays in the project, so the save of a later round can still store it.
        // With the round's number in the name, REFUSED1 cannot disturb the check for REFUSED2.
        const std::string refused = "REFUSED" + std::to_string(round);
        database.newProjectName = ("PROJECT" + std::to_string(round)).c_str();
        const auto addPage = [this](const std::string& name) {
            auto* page = new COnePage;
            page->m_strName = name.c_str();
            project->Content().m_pages.Add(page);
            project->Content().m_pagePositions.Add(new CComplexWindowPos);
        };
        addPage(offered);
        // The rights are set directly in the gateway, so that each row tests its exact set of
        // locks whatever the previous command left behind.
        project->GetGateway()->rights = row.locks;
        EXPECT_TRUE(Update(row.command).enabled);
        frame->SendMessage(WM_COMMAND, row.command, 0);
        EXPECT_TRUE(Stored(database, offered));
        if (row.locks == 0x1F)
        {
            // The save showed its steps in the progress dialog, hidden now: seven of ten
            // (five, and one per kind held), the last storing the version.
            const CProgres2Dlg* progress = project->GetDatabaseProgress();
            ASSERT_NE(progress, nullptr);
            EXPECT_FALSE(::IsWindowVisible(progress->m_hWnd));
            EXPECT_EQ(progress->m_ctlProgress.GetPos(), 7);
            CString lastText;
            lastText.LoadString(CKorvolibDoc::kDbCommitTextId);
            EXPECT_EQ(progress->m_strText, lastText);
        }

        // The gateway is fetched anew after each command and never kept in a variable, since a
        // command that makes a new project may replace it.
        ASSERT_NE(project->GetGateway(), nullptr);
        addPage(refused);
        if (row.refusedLocks == 0xFF)
            frame->m_runFlag = 1;
        else
            project->GetGateway()->rights = row.refusedLocks;
        EXPECT_FALSE(Update(row.command).enabled);
        frame->SendMessage(WM_COMMAND, row.command, 0);
        EXPECT_FALSE(Stored(database, refused));
        frame->m_runFlag = 0;
    }
    // One project was made at the start of the test and one by the last row; the refused new
    // project must not have added a third.
    EXPECT_EQ(database.One("SELECT COUNT(*) FROM PROJECT_LIST"), "2");
    project->GetGateway()->rights = 0;
}

TEST_F(MainFrameCommandsTest, TheGraphSheetPutsEveryPageViewInItsPickModeWhileOpen)
{
    AddPages(2);
    CKorvolibView* view = OpenPage(1);
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(Update(ID_RUN_START_STOP).enabled);
    // This window object is never created on the screen; the frame needs only a sheet to be set
    // for its views to change mode.
    CWnd sheet;
    frame->SetGraphSheet(&sheet, frame);
    // The mode reaches a view that was already open. Clearing the sheet has to take it back to 0,
    // and run start, which is refused meanwhile, is offered again.
    EXPECT_EQ(view->m_nMode, CKorvolibView::kModeVariablePick);
    EXPECT_FALSE(Update(ID_RUN_START_STOP).enabled);
    frame->SetGraphSheet(nullptr, nullptr);
    EXPECT_EQ(view->m_nMode, 0);
    EXPECT_TRUE(Update(ID_RUN_START_STOP).enabled);
}

TEST_F(MainFrameCommandsTest, TheScriptTextIsImportedWholeAndExportedThroughASafeSave)
{
    korvo::test::LogCapture log;
    const std::string folder = korvo::test::NewTestFolder();
    const std::string source = folder + "/in.txt";
    // The unnamed stream is closed at the end of this statement, so the file is complete before
    // the import reads it. Binary mode keeps the line ends exactly as written on every platform.
    std::ofstream(source, std::ios::binary) << "x := 1;\r\ny := x + 2;\r\n";
    // The hook captures this by reference, so assigning a new path later changes what the next
    // file dialog returns.
    std::string chosen = source;
    std::vector<std::string> titles;
    SetFileDialogHook([&](FileDialogRequest& request) {
        titles.push_back(request.title.GetString());
        request.chosen = {chosen};
        return TRUE;
    });
    frame->m_configChanged[CMainFrame::kScriptsChanged] = FALSE;
    project->m_settingsChanged = FALSE;
    frame->SendMessage(WM_COMMAND, ID_SCRIPT_IMPORT, 0);
    EXPECT_EQ(std::string(project->Content().m_scriptText), "x := 1;\r\ny := x + 2;\r\n");
    EXPECT_TRUE(frame->m_configChanged[CMainFrame::kScriptsChanged]);
    EXPECT_TRUE(project->m_settingsChanged);

    chosen = folder + "/out.txt";
    frame->SendMessage(WM_COMMAND, ID_SCRIPT_EXPORT, 0);
    std::ifstream written(chosen, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(written), {}), "x := 1;\r\ny := x + 2;\r\n");

    // A file that cannot be created: its error is shown and logged.
    boxes.clear();
    // The folder named missing is never made, so the file cannot be created there.
    chosen = folder + "/missing/out.txt";
    frame->SendMessage(WM_COMMAND, ID_SCRIPT_EXPORT, 0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(log.Text().find(boxes[0]), std::string::npos) << log.Text();
    // One title for the import and one for each of the two exports: the failed export also got as
    // far as its file dialog.
    ASSERT_EQ(titles.size(), 3u);
    EXPECT_EQ(titles[0], "Import Script Text");
    EXPECT_EQ(titles[1], "Export Script Text");

    // Not offered, and not carried out, without full rights.
    frame->m_accessLevel = 2;
    project->Content().m_scriptText = "kept";
    // The hook would still hand over a readable file, so the text stays at kept only if the import
    // is really not carried out.
    chosen = source;
    frame->SendMessage(WM_COMMAND, ID_SCRIPT_IMPORT, 0);
    EXPECT_EQ(std::string(project->Content().m_scriptText), "kept");
    // The hook refers to local variables of this test and must not outlive them.
    SetFileDialogHook({});
}

TEST_F(MainFrameCommandsTest, TheReportDocumentIsChosenFromTheCurrentOne)
{
    project->Content().m_reportPath = "/plant/old.krp";
    project->m_settingsChanged = FALSE;
    std::string offered;
    // The hook fills in a chosen file in both rounds and only its return value differs. The first
    // round therefore shows that the command goes by the answer and ignores the file of a
    // cancelled dialog.
    BOOL answer = FALSE;
    SetFileDialogHook([&](FileDialogRequest& request) {
        offered = request.initialName;
        request.chosen = {"/plant/new.krp"};
        return answer;
    });
    frame->SendMessage(WM_COMMAND, ID_CHOOSE_REPORT_DOCUMENT, 0);
    EXPECT_NE(offered.find("old.krp"), std::string::npos) << offered;
    EXPECT_EQ(std::string(project->Content().m_reportPath), "/plant/old.krp");
    EXPECT_FALSE(project->m_settingsChanged);
    answer = TRUE;
    frame->SendMessage(WM_COMMAND, ID_CHOOSE_REPORT_DOCUMENT, 0);
    // The path is stored in the program's own form, as SystemPath gives it, and not as the dialog
    // returned it.
    EXPECT_EQ(std::string(project->Content().m_reportPath), SystemPath("/plant/new.krp").GetString());
    EXPECT_TRUE(project->m_settingsChanged);
    SetFileDialogHook({});
}

#include "korvo/app/RunServices.h"
#include "korvo/archive/ArchiveDayFileRecorder.h"
#include "korvo/comm/dde/DdeDbsClient.h"
#include "korvo/events/EventLines.h"
#include "korvo/model/Dbs.h"
#include "korvo/model/MainFrameState.h"
#include "korvo/model/RunCycleState.h"
#include "korvo/model/Station.h"
#include "korvo/model/SysDescription.h"
#include "korvo/project/ProjectContent.h"

#include "platform/base/Clock.h"

#include "tests/support/ModalSteps.h"

namespace
{
// In run mode the cycle's work never lets a modal loop wait: its pause drives the steps.
class StepsInThePause : public RunServices
{
public:
    void Sleep(DWORD) override
    {
        // steps is set only while a dialog is expected. At other times the cycle's pause does
        // nothing.
        if (steps)
            steps->Poke();
    }
    korvo::test::ModalSteps* steps = nullptr;
};

using InstalledRunServices = CSeam<RunServices>::CScoped;
} // namespace

TEST_F(MainFrameCommandsTest, AnOperatorTextGoesToTheDayFileAndByTheOptionsToTheEventLog)
{
    // Declared before installed so that it is destroyed after it: the services must not be left
    // pointing at an object that is gone.
    StepsInThePause pause;
    const InstalledRunServices installed(&pause);
    auto* recorder = dynamic_cast<CArchiveDayFileRecorder*>(CSeam<DayFileRecorder>::Get());
    ASSERT_NE(recorder, nullptr);
    CDayFile& dayFile = recorder->GetDayFile();
    const std::string host = korvo::test::NewTestFolder();
    frame->m_archiveFile = SystemPath(host);
    const LONGLONG base = 1706709600;
    // The cycle time lies 10 seconds into a shift that starts at base and lasts 3600 seconds, so
    // the records written fall inside the shift.
    SetCurrentCycleTime(static_cast<LONG>(base + 10));
    DayFileRunOptions options;
    options.dayFile = TRUE;
    dayFile.StartRun(options, ArchiveRecordOptions(), nullptr, nullptr);
    dayFile.BuildArchiveLists({}, {}, 0);
    dayFile.SetShift(SystemPath(host + "/20240131.2"), base, base + 3600, base + 3600);
    ASSERT_TRUE(dayFile.StartDayFile(TRUE));
    CMainFrameState& state = *frame;
    frame->m_runFlag = 1;
    frame->m_dayFileActive = TRUE;
    state.m_eventValues[0] = 1;
    state.m_longOptions[8] = 0;
    state.m_longOptions[9] = 1;
    const std::string dayPath = host + "/20240131.2";
    const std::string logPath = host + "/events.log";

    const struct
    {
        const char* typed;
        UINT end;
        BYTE eventOption;
        bool recorded;
        bool eventLine;
    } cases[] = {
        {"Pump 3 cleaned", IDOK, 1, true, true},
        {"Filter changed", IDOK, 0, true, false}, // the day file takes it whatever the option
        {"", IDOK, 1, false, false},
        {"Valve 7 shut", IDCANCEL, 1, false, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.typed);
        // With 1 the text also gets a line in the event log and with 0 it does not; the second row
        // shows that the day file ignores this option.
        state.m_eventValues[3] = c.eventOption;
        // Both outputs are flushed before they are measured. Otherwise records still in a buffer
        // would reach the files later and be taken for the work of this round.
        dayFile.FlushDayFile();
        frame->FlushEventOutput();
        const std::size_t before = std::filesystem::file_size(dayPath);
        const std::string logBefore = std::filesystem::exists(logPath) ? korvo::test::ReadText(logPath) : "";
        // Read before the command, because writing the event line uses this number and moves the
        // counter on.
        const int lineNumber = frame->m_lineCounter;

        korvo::test::ModalSteps steps;
        pause.steps = &steps;
        steps.Add([&] {
            const HWND dialog = ::GetActiveWindow();
            ::SetWindowText(::GetDlgItem(dialog, IDC_CHANGE_COMMENT), c.typed);
            ::SendMessage(dialog, WM_COMMAND, MAKEWPARAM(c.end, BN_CLICKED), 0);
        });
        frame->SendMessage(WM_COMMAND, ID_OPERATOR_TEXT, 0);
        // steps ends with this round, so the pointer is cleared before the run services can pause
        // again.
        pause.steps = nullptr;
        dayFile.FlushDayFile();
        frame->FlushEventOutput();

        const auto bytes = korvo::test::ReadBytes(dayPath);
        const std::vector<unsigned char> tail(bytes.begin() + static_cast<long>(before), bytes.end());
        // The running cycle writes its own records too: the text's record is a time word of
        // type 0x08 (the seconds into the shift) followed by the text and its end.
        std::vector<unsigned char> text(c.typed, c.typed + std::strlen(c.typed) + 1);
        // The pattern includes the terminating zero, so a text that was cut short or ran on would
        // not match. For the empty text it is a lone zero byte, so that row expects no zero byte
        // among the new bytes.
        const auto found = std::search(tail.begin(), tail.end(), text.begin(), text.end());
        if (c.recorded)
        {
            ASSERT_NE(found, tail.end());
            ASSERT_GE(found - tail.begin(), 3);
            // The byte just before the text holds the type in its upper five bits, and its lower
            // three are ignored because they belong to the time. A byte of 0x0B, for example,
            // passes: 0x0B & 0xF8 is 0x08.
            EXPECT_EQ(*(found - 1) & 0xF8, 0x08);
        }
        else
            EXPECT_EQ(found, tail.end());

        const std::string logAfter = std::filesystem::exists(logPath) ? korvo::test::ReadText(logPath) : "";
        std::string line;
        if (c.eventLine)
        {
            // The run cycle's second (the cycle ran while the dialog was open).
            line = BuildCommentLine(lineNumber, frame->m_runSecond, c.typed).GetString();
            // The built line ends in a line feed alone while the file holds carriage return and
            // line feed, so the carriage return goes in before the last character.
            line.insert(line.size() - 1, "\r");
        }
        // Only what was added in this round is compared: if the log grew from 40 to 65 characters,
        // the last 25. Where no line is expected, line is empty and the log must not have grown.
        // The minimum keeps substr within range if the file became shorter.
        EXPECT_EQ(logAfter.substr(std::min(logBefore.size(), logAfter.size())), line);
    }

    // Without the day file being written the command is off and sent anyway opens nothing.
    frame->m_dayFileActive = FALSE;
    EXPECT_FALSE(Update(ID_OPERATOR_TEXT).enabled);
    {
        bool opened = false;
        korvo::test::ModalSteps steps;
        pause.steps = &steps;
        // This step ends no dialog; it only records that one opened, and with the command refused
        // it must not run.
        steps.Add([&] { opened = true; });
        frame->SendMessage(WM_COMMAND, ID_OPERATOR_TEXT, 0);
        pause.steps = nullptr;
        EXPECT_FALSE(opened);
    }
    dayFile.StopRun();
    frame->m_runFlag = 0;
}

namespace
{
// Says which stations are connected and records the retries the frame asks for.
class ReconnectServices : public RunServices
{
public:
    BOOL HasDdeClient(CStation& station) override { return clients.count(&station) != 0; }
    BOOL IsDdeClientConnected(CStation& station) override { return connected.count(&station) != 0; }
    // Both kinds of client are looked up in the same set, so a station's kind, not this answer,
    // has to decide which of the two retries the frame asks for.
    BOOL HasOpcClient(CStation& station) override { return clients.count(&station) != 0; }
    void RetryDdeClientNow(CStation& station) override
    {
        asked.push_back("dde " + std::string(station.StationName));
    }
    void ConnectOpcClientNow(CStation& station) override
    {
        asked.push_back("opc " + std::string(station.StationName));
    }
    std::set<CStation*> clients;
    std::set<CStation*> connected;
    std::vector<std::string> asked;
};
} // namespace

TEST_F(MainFrameCommandsTest, ReconnectingRetriesTheDisconnectedStationsOnly)
{
    const auto addStation = [this](const char* name, int kind) {
        auto* station = new CStation;
        station->StationName = name;
        auto* description = new SysDescription;
        description->SetKind(kind);
        station->SetDescription(description);
        project->Content().m_stations.Add(station);
        // The project's content receives the station; the returned pointer only serves as a key in
        // the sets of the services.
        return station;
    };
    CStation* server = addStation("Server", SysDescription::kBlockServer);
    CStation* dde = addStation("Dde", SysDescription::kDdeServer);
    CStation* connectedDde = addStation("Connected", SysDescription::kDdeServer);
    CStation* opc = addStation("Opc", SysDescription::kOpcServer);
    addStation("NoClient", SysDescription::kDdeServer);
    addStation("Memory", SysDescription::kProcessMemory);
    // This local hides the fixture's member of the same name, and it is the one installed for the
    // rest of the test.
    ReconnectServices services;
    services.clients = {server, dde, connectedDde, opc};
    services.connected = {connectedDde};
    const InstalledRunServices installed(&services);

    // Off outside run mode and while every station is connected.
    frame->m_disconnectedServers = 1;
    frame->SendMessage(WM_COMMAND, ID_RECONNECT_STATIONS, 0);
    frame->m_runFlag = 1;
    frame->m_disconnectedServers = 0;
    EXPECT_FALSE(Update(ID_RECONNECT_STATIONS).enabled);
    frame->SendMessage(WM_COMMAND, ID_RECONNECT_STATIONS, 0);
    EXPECT_TRUE(services.asked.empty());

    // The counter only turns the command on. Three stations are retried below although it says 2,
    // because each station is chosen by its own client and connection state.
    frame->m_disconnectedServers = 2;
    EXPECT_TRUE(Update(ID_RECONNECT_STATIONS).enabled);
    frame->SendMessage(WM_COMMAND, ID_RECONNECT_STATIONS, 0);
    // The order is that of the project's station list, and the block server is retried through the
    // DDE call. Left out are the connected station, the one without a client and the process
    // memory.
    EXPECT_EQ(services.asked, (std::vector<std::string>{"dde Server", "dde Dde", "opc Opc"}));
    frame->m_runFlag = 0;
}

TEST_F(MainFrameCommandsTest, ADisconnectedDdeClientRetriesAtOnce)
{
    auto* station = new CStation;
    auto* description = new SysDescription;
    description->SetKind(SysDescription::kBlockServer);
    station->SetDescription(description);
    project->Content().m_stations.Add(station);
    auto* client = new CDdeDbsClient(description);
    // Constructing the client links it to the description, which is how the command finds it from
    // the station. It is not deleted here but by DeleteDdeClients at the end.
    ASSERT_EQ(description->GetDdeLink(), client);
    // It has just tried: the next attempt would wait 30 s.
    client->m_lastActivity = GetTickCount();
    frame->m_runFlag = 1;
    frame->m_disconnectedServers = 1;
    frame->SendMessage(WM_COMMAND, ID_RECONNECT_STATIONS, 0);
    // The command makes the last attempt look just over 30 seconds old, so the client's next check
    // finds its wait of 30000 ms over. The subtraction is unsigned and stays right when the tick
    // count wraps round.
    EXPECT_GE(GetTickCount() - client->m_lastActivity, 30001u);
    // The upper bound leaves a slow machine almost 10 seconds, while it still rejects a last
    // activity that was set to some unrelated value.
    EXPECT_LT(GetTickCount() - client->m_lastActivity, 40000u);
    frame->m_runFlag = 0;
    CSeam<RunServices>::Get()->DeleteDdeClients();
}

// The report generator as it starts and ends: the rights of "korvo.cof" for an interactive
// start, the main window with its bars and panes (and a picture of it), the last report of
// "korvorep.cof", one interactive instance per installation, a command-line run on a fake
// engine through 197, 198, 200 and its end, the run sequence's failures, the window handling
// right, the idle handling, the about box and the print dialog that asks again.
#include "tests/korvorep/shell/ShellTestSupport.h"

#include "korvorep/core/EvalState.h"
#include "korvorep/core/PrinterServices.h"
#include "korvorep/shell/RepCofFile.h"

#include "lang/KorvoRepResource.h"

#include "korvo/util/RegistrySettings.h"

#include "tests/support/LogCapture.h"

#include "platform/base/GlobalMemory.h"
#include "platform/base/Profile.h"
#include "platform/base/Registry.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/MDIChildWnd.h"
#include "platform/ui/Paint.h"
#include "platform/ui/PrintDialog.h"
#include "platform/ui/PrinterSettings.h"
#include "platform/ui/StatusBar.h"
#include "platform/ui/ToolBar.h"
#include "platform/ui/WindowClass.h"

#include <cstdlib>
#include <cstring>

using namespace korvo::test;

namespace
{
// Expected messages are loaded by id from the same string resources, so a reworded text changes
// the expectation with it. A case fails only when another message appears.
CString Text(UINT id)
{
    CString text;
    text.LoadString(id);
    return text;
}

// Writes one text value under the program's key in HKEY_LOCAL_MACHINE. The value outlives the
// call, so a caller has to clear it before another case relies on its absence.
void SetMachineText(const char* name, const char* text)
{
    HKEY key = nullptr;
    // A failed assertion in this helper leaves the helper only; the calling test goes on, without
    // the value.
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, CRegistrySettings::kKey, 0, nullptr, 0, KEY_ALL_ACCESS,
                             nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // The byte count of a REG_SZ value includes the terminating zero: "/srv/korvo" has 10
    // characters and is stored with 11 bytes.
    RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                  static_cast<DWORD>(std::strlen(text) + 1));
    RegCloseKey(key);
}

// Adds nothing to ShellTest, from which app, boxes, engine and the start and close helpers come;
// it only gives these tests their own suite name.
class ReportAppTest : public ShellTest
{};
} // namespace

// No UseKorvoCof call comes before the start, so there are no rights to read. The start has to end
// with exactly one message and without a main window.
TEST_F(ReportAppTest, WithoutKorvoCofAnInteractiveStartEndsWith10119)
{
    EXPECT_FALSE(Start());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], Text(IDP_REP_NO_RIGHT).Str());
    EXPECT_EQ(Frame(), nullptr);
}

TEST_F(ReportAppTest, TheRightsOfTheUsersLevelDecideAnInteractiveStart)
{
    // The two level 5 rows end differently, so the rights kept for a level count and not just its
    // number.
    const struct
    {
        const char* fixture;
        bool starts;
    } cases[] = {{"level0", true}, {"level5-rights", true}, {"level5-no-rights", false}, {"level20", false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.fixture);
        UseKorvoCof(c.fixture);
        // A refused row compares the whole list of boxes. The last two rows are both refused, so a
        // message kept from the first of them would fail the second.
        boxes.clear();
        EXPECT_EQ(Start() != FALSE, c.starts);
        if (!c.starts)
            EXPECT_EQ(boxes, std::vector<std::string>{Text(IDP_REP_NO_RIGHT).Str()});
        else
            EXPECT_TRUE(app->m_bWindowControl);
        // Runs after a refused start as well, so that no row begins with the application object of
        // the row before.
        Close();
    }
}

// Checks a first start from the window class down to the status bar panes, then closes and reads
// back the settings file. The order matters: the frame and document pointers are of no use after
// Close.
TEST_F(ReportAppTest, AnInteractiveStartShowsItsWorkspace)
{
    UseKorvoCof("level0");
    ASSERT_TRUE(Start());
    // Without korvorep.cof (a first start): no message, and a new document.
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    CMainFrame* frame = Frame();
    ASSERT_NE(frame, nullptr);
    char className[64] = {};
    ::GetClassName(frame->m_hWnd, className, sizeof className);
    EXPECT_STREQ(className, "KorvoRepWndClass");
    ASSERT_NE(Document(), nullptr);
    EXPECT_EQ(Document()->GetReport(0)->m_strName, "REPORT");
    EXPECT_FALSE(Document()->IsModified());
    // With m_bAutoDelete off, closing the last report window does not delete the document; it
    // stays until the program replaces or closes it.
    EXPECT_FALSE(Document()->m_bAutoDelete);
    EXPECT_NE(app->m_cfFullPage, 0u);
    EXPECT_NE(app->m_cfPartPage, 0u);
    EXPECT_NE(app->m_crossHairCursor, nullptr);

    frame->SetWindowPos(nullptr, 0, 0, 1000, 640, SWP_NOZORDER);
    Run(3);
    EXPECT_EQ(frame->m_wndToolBar.GetDlgCtrlID(), 59392);
    EXPECT_EQ(frame->m_wndSecondBar.GetDlgCtrlID(), 1130);
    EXPECT_EQ(frame->m_wndStatusBar.GetDlgCtrlID(), 59393);
    // The index counts separators as well as buttons, so an item put in or taken out before one of
    // these positions shifts the id found there.
    EXPECT_EQ(frame->m_wndToolBar.GetItemID(27), static_cast<UINT>(ID_CONTEXT_HELP));
    EXPECT_EQ(frame->m_wndToolBar.GetItemID(12), static_cast<UINT>(ID_REP_CHOOSE_DYNAMIC));
    EXPECT_EQ(frame->m_wndSecondBar.GetItemID(20), static_cast<UINT>(ID_REP_SAME_WIDTH));
    EXPECT_TRUE(frame->m_wndSecondBar.IsWindowVisible());
    const UINT panes[] = {ID_REP_INDICATOR_ZOOM, ID_REP_INDICATOR_SHEET, ID_REP_INDICATOR_POSITION,
                          ID_REP_INDICATOR_SIZE};
    const int widths[] = {25, 25, 85, 150};
    // Pane 0 is left out: panes[0] is compared with pane 1 and panes[3] with pane 4. A new pane
    // has to be added to both arrays and to the loop's limit.
    for (int i = 0; i < 4; ++i)
    {
        UINT id = 0;
        UINT style = 0;
        int width = 0;
        frame->m_wndStatusBar.GetPaneInfo(i + 1, id, style, width);
        EXPECT_EQ(id, panes[i]);
        EXPECT_EQ(width, widths[i]);
    }
    // One report window on the new document, its caption the report's name.
    const std::vector<CMDIChildWnd*> windows = frame->ReportWindowsTopmostFirst();
    // An assertion and not an expectation, because windows[0] is read next and must exist.
    ASSERT_EQ(windows.size(), 1u);
    CString caption;
    windows[0]->GetWindowText(caption);
    EXPECT_EQ(caption, "REPORT");

    const std::string png = NewTestFolder() + "/korvorep.png";
    ASSERT_TRUE(SaveWindowToPng(frame->m_hWnd, SystemPath(png)));
    // Only shows that a picture of some substance was written; what is in it is not compared.
    EXPECT_GT(std::filesystem::file_size(png), 1000u);
    // With the environment variable set, a second copy goes to that folder for someone to look at.
    // Its result is not checked, so an unwritable folder does not fail the test.
    if (const char* keep = std::getenv("KORVO_SCREENSHOT_DIR"))
        SaveWindowToPng(frame->m_hWnd, SystemPath(std::string(keep) + "/korvorep.png"));

    // Closing writes korvorep.cof: a new document has no path.
    Close();
    RepCofSettings settings;
    // The result noReport proves more than an empty path: the file was written and accepted.
    // Without a file the result would be absent.
    EXPECT_EQ(ReadRepCof(GetDefaultProgramFolder(), settings), RepCofResult::noReport);
}

// Goes through two starts. The first takes only the path from korvorep.cof; the second also finds
// the windows that the first one left open.
TEST_F(ReportAppTest, TheLastReportOfKorvorepCofIsOpenedWithItsWindowLayout)
{
    UseKorvoCof("level0");
    // The callback changes the document before it is saved. It already holds report 0, so the
    // pushed report becomes index 1, the index used for the second window below.
    const std::string path = WriteReport([](CKorvolibDoc& document) {
        document.GetReport(0)->m_strName = "Shift";
        auto* second = new COneReport;
        second->m_strName = "Day";
        document.m_reports.push_back(second);
    });
    RepCofSettings settings;
    settings.lastReport = SystemPath(path);
    // The settings have to be on disk before Start, which is where the last report is looked up.
    ASSERT_TRUE(WriteRepCof(GetDefaultProgramFolder(), settings));
    ASSERT_TRUE(Start());
    EXPECT_TRUE(boxes.empty());
    ASSERT_NE(Document(), nullptr);
    EXPECT_EQ(Document()->GetPathName(), SystemPath(path));
    Run(3);
    // The file held no windows: the report's first window is shown.
    ASSERT_EQ(Frame()->ReportWindowsTopmostFirst().size(), 1u);
    CString shown;
    Frame()->ReportWindowsTopmostFirst()[0]->GetWindowText(shown);
    EXPECT_EQ(shown, "Shift");
    // Two windows, the second on top, recorded at closing and restored at the next start.
    Frame()->CreateReportWindow(1);
    Run(2);
    Close();
    ASSERT_TRUE(Start());
    Run(3);
    // Frame() is asked again because Close ended the first main window; a pointer kept from before
    // would be stale.
    const std::vector<CMDIChildWnd*> windows = Frame()->ReportWindowsTopmostFirst();
    ASSERT_EQ(windows.size(), 2u);
    CString top;
    windows[0]->GetWindowText(top);
    // "Day" on top shows that the stacking order came back too. Without recorded windows only
    // "Shift" would be shown, as at the first start.
    EXPECT_EQ(top, "Day");
}

// A settings file that is there but is refused loses what it held: that is said, and a new
// document is opened.
TEST_F(ReportAppTest, AKorvorepCofThatCannotBeReadIsSaid)
{
    UseKorvoCof("level0");
    // The size is that of a complete file: 7 bytes for the header with its zero, 256 for the path
    // field and 10 for five 16-bit values, 273 in all. The refusal is therefore due to the version
    // and not to a short file.
    std::vector<unsigned char> newer(7 + 256 + 10, 0);
    // Copies six characters; the seventh byte stays zero from the vector's initial value and ends
    // the header.
    std::memcpy(newer.data(), "COF999", 6);
    WriteBytes(HostPath(GetDefaultProgramFolder().View()) + "/korvorep.cof", newer);
    ASSERT_TRUE(Start());
    // Exactly one message, and the start still succeeds: lost settings do not stop the program.
    EXPECT_EQ(boxes, std::vector<std::string>{Text(IDP_REP_SETTINGS_MISSING).Str()});
    ASSERT_NE(Document(), nullptr);
    EXPECT_TRUE(Document()->GetPathName().IsEmpty());
}

TEST_F(ReportAppTest, OneInteractiveInstanceWhileCommandLineRunsAlwaysRun)
{
    UseKorvoCof("level0");
    std::vector<std::string> received;
    // The test itself plays the running instance by listening on the installation's channel. The
    // listener stays open until the end of the test, so the command-line start below meets it as
    // well.
    CInstanceChannel running;
    ASSERT_TRUE(running.Listen(CReportApp::GetInstanceChannelName(), 256,
                               [&](const CString& message) { received.push_back(message.Str()); }));
    EXPECT_FALSE(Start());
    EXPECT_EQ(Frame(), nullptr);
    app->ExitInstance();
    app.reset();
    // The request arrives through the message loop, so the loop must be pumped. The limit of 1000
    // rounds turns a lost message into a failed comparison instead of a hang.
    for (int round = 0; round < 1000 && received.empty(); ++round)
        AfxPumpWaitingMessages();
    EXPECT_EQ(received, std::vector<std::string>{"activate"});
    // A command-line start is never dropped.
    const std::string path = WriteReport([](CKorvolibDoc&) {});
    EXPECT_TRUE(Start({"d", path.c_str(), "PRINT", "3", "1", "0", "60", "0"}));
    EXPECT_NE(Frame(), nullptr);
}

// Follows one run from the arguments to the closing of the program. The state is checked between
// pump turns, so a step added to or removed from the sequence moves these checks.
TEST_F(ReportAppTest, ACommandLineRunOpensItsReportsEvaluatesAndEnds)
{
    const std::string path = WriteReport([](CKorvolibDoc& document) {
        document.GetReport(0)->m_strName = "First";
        for (const char* name : {"Second", "Third"})
        {
            auto* report = new COneReport;
            report->m_strName = name;
            report->m_rectPage = RECT{0, 0, 500, 800};
            document.m_reports.push_back(report);
        }
    });
    // After the first seven arguments come the indexes of the reports to run. "2" and "0" list
    // "Third" and "First", in that order.
    ASSERT_TRUE(Start({"d", path.c_str(), "PREVIEW", "3", "1", "1700000000", "60", "2", "0"}));
    CMainFrame* frame = Frame();
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->IsIconic()) << "minimised";
    EXPECT_EQ(frame->m_wndToolBar.GetItemID(0), static_cast<UINT>(ID_APP_EXIT));
    EXPECT_FALSE(frame->m_bWindowControl) << "no korvo.cof: no right to handle the window";
    EXPECT_EQ(GetEvalState().reportType, 3);
    EXPECT_EQ(GetEvalState().recordStep, 1);
    // The document selected the listed reports.
    CKorvolibDoc* document = Document();
    ASSERT_NE(document, nullptr);
    // Index 1, "Second", is not in the list, so the run has switched it off.
    EXPECT_EQ(document->GetReport(1)->m_bEnabled, 0);
    // 197 hides the bars, 198 opens the reports last to first, 200 prepares the evaluation.
    AfxPumpWaitingMessages();
    EXPECT_FALSE(frame->m_wndToolBar.IsWindowVisible());
    EXPECT_FALSE(frame->m_wndStatusBar.IsWindowVisible());
    AfxPumpWaitingMessages();
    // Two turns follow each other without a check between them: one opens the report windows, the
    // next prepares the evaluation. The only engine call recorded by then is "prepare".
    AfxPumpWaitingMessages();
    EXPECT_EQ(engine.calls, std::vector<std::string>{"prepare"});
    // Three reports are in the file but two are listed, so the engine gets two windows.
    EXPECT_EQ(engine.windows, 2);
    EXPECT_TRUE(frame->m_bRunSequence);
    const std::vector<CMDIChildWnd*> windows = frame->ReportWindowsTopmostFirst();
    ASSERT_EQ(windows.size(), 2u);
    CString top;
    windows[0]->GetWindowText(top);
    // The list is 2, 0. Opening from its end creates the window of report 0 first and that of
    // report 2 last, which leaves "Third" on top.
    EXPECT_EQ(top, "Third") << "the first listed report ends on top";
    EXPECT_TRUE(windows[0]->IsZoomed());
    EXPECT_TRUE(frame->m_bRunActive);
    // The steps run in idle time; the end of the run closes the program without a question,
    // even with a changed document.
    document->m_nLayoutModified = 1;
    // Gives more turns than the three steps need, so that the closing after the last step is
    // handled too. The frame and document pointers must not be used from here on.
    Run(20);
    EXPECT_EQ(engine.stepsDone, 3);
    EXPECT_EQ(app->m_pMainWnd, nullptr);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(ReportAppTest, TheRunSequenceEndsWithItsMessages)
{
    // The file holds reports 0 and 1, which makes index 2 the first one that does not exist.
    const std::string twoReports =
        WriteReport([](CKorvolibDoc& document) { document.m_reports.push_back(new COneReport); });
    const std::string empty = NewTestFolder() + "/empty.krp";
    WriteBytes(empty, {});
    const std::string badBands = WriteReport([](CKorvolibDoc& document) {
        // MakeItem returns an owning pointer, and release() hands the bare pointer over to the
        // report's item list.
        document.GetReport(0)->m_items.push_back(MakeItem(2003, -5, 10, 20, 20).release());
    });
    const std::string badGroups = WriteReport([](CKorvolibDoc& document) {
        document.GetReport(0)->m_items.push_back(MakeItem(2006, 5, 300, 20, 320).release());
    });
    // A missing list and a wrong list have different messages. The list 0, 0, 1 names only reports
    // that exist, but 0 twice, and is refused like an unknown index. A file that does not exist
    // and one of zero bytes share the message of a report that cannot be opened.
    const struct
    {
        std::vector<CString> args;
        UINT message;
    } cases[] = {
        {{"d", twoReports.c_str(), "PRINT", "3", "1", "0", "60"}, IDP_REP_NO_REPORTS_LISTED},
        {{"d", twoReports.c_str(), "PRINT", "3", "1", "0", "60", "2"}, IDP_REP_REPORT_NOT_FOUND},
        {{"d", twoReports.c_str(), "PRINT", "3", "1", "0", "60", "0", "0", "1"}, IDP_REP_REPORT_NOT_FOUND},
        {{"d", twoReports.c_str(), "PRINT", "3", "1", "0", "60", "70000"}, IDP_REP_REPORT_NOT_FOUND},
        {{"d", badBands.c_str(), "PRINT", "3", "1", "0", "60", "0"}, IDP_REP_LAYOUT_CHECK_FAILED},
        {{"d", badGroups.c_str(), "PRINT", "3", "1", "0", "60", "0"}, IDP_REP_GROUP_CHECK_FAILED},
        {{"d", (twoReports + "x").c_str(), "PRINT", "3", "1", "0", "60", "0"}, IDP_REP_CANNOT_OPEN_REPORT},
        {{"d", empty.c_str(), "PRINT", "3", "1", "0", "60", "0"}, IDP_REP_CANNOT_OPEN_REPORT},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.message);
        boxes.clear();
        engine.calls.clear();
        // The start itself succeeds in each row, even where the report cannot be opened. The
        // failure comes later, from the run sequence, while Run pumps messages.
        ASSERT_TRUE(Start(c.args));
        Run(10);
        EXPECT_EQ(app->m_pMainWnd, nullptr) << "the run ends the program";
        ASSERT_FALSE(boxes.empty());
        // Only the last box is compared, so a check may show details of its own before the closing
        // message.
        EXPECT_EQ(boxes.back(), Text(c.message).Str());
        // No engine call at all: each of these failures ends the run before the evaluation is
        // prepared.
        EXPECT_TRUE(engine.calls.empty());
        // The application object outlives its main window, so the flag can still be read here;
        // Close must come after it.
        EXPECT_TRUE(app->m_bRunFailed) << "the program's exit status tells the failure";
        Close();
    }
}

TEST_F(ReportAppTest, TheArchiveTablesServeOnlyThePeriodOfType3)
{
    // The test creates no file at this path, yet the only message is about the type: type 2 is
    // refused before the report matters.
    EXPECT_FALSE(Start({"d", "/r/a.krp", "PRINT", "2", "1", "5"}));
    EXPECT_EQ(boxes, std::vector<std::string>{"Internal Type Report Error."});
}

TEST_F(ReportAppTest, WithoutTheWindowRightOnlyClosingAndMenusReachTheWindow)
{
    const std::string path = WriteReport([](CKorvolibDoc&) {});
    engine.prepareResult = FALSE;
    // UseKorvoCof has not been called yet, so this run has no right to handle the window. The same
    // arguments are used again below with the right.
    ASSERT_TRUE(Start({"d", path.c_str(), "PRINT", "3", "1", "0", "60", "0"}));
    CMainFrame* frame = Frame();
    ASSERT_TRUE(frame->IsIconic());
    // SendMessage returns only after the window has handled the command, so IsIconic can be
    // checked straight away without pumping.
    frame->SendMessage(WM_SYSCOMMAND, SC_RESTORE, 0);
    frame->SendMessage(WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    EXPECT_TRUE(frame->IsIconic());
    frame->SendMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
    AfxPumpWaitingMessages();
    EXPECT_EQ(app->m_pMainWnd, nullptr);

    // With the right (level 0), the window may be restored.
    UseKorvoCof("level0");
    // The rights are taken up at the start, so the new korvo.cof needs a new application object to
    // have an effect.
    Close();
    ASSERT_TRUE(Start({"d", path.c_str(), "PRINT", "3", "1", "0", "60", "0"}));
    Frame()->SendMessage(WM_SYSCOMMAND, SC_RESTORE, 0);
    EXPECT_FALSE(Frame()->IsIconic());
}

TEST_F(ReportAppTest, IdleMessagesAndIdleSteps)
{
    // A separate object that is never initialised. It has no main window, which the last check of
    // this test needs.
    CReportApp idle;
    // FALSE means that the message does not set off another round of idle work. The rows 0x3E8 and
    // 0x3E9 mark an upper edge: the first is still left out, the next one counts.
    const struct
    {
        UINT message;
        BOOL counts;
    } cases[] = {{WM_PAINT, FALSE},  {0x118, FALSE},  {WM_MOUSEMOVE, FALSE}, {WM_NCMOUSEMOVE, FALSE},
                 {0x3E0, FALSE},     {0x3E8, FALSE},  {0x3E9, TRUE},         {WM_KEYDOWN, TRUE},
                 {WM_COMMAND, TRUE}, {WM_TIMER, TRUE}};
    for (const auto& c : cases)
    {
        MSG msg{};
        msg.message = c.message;
        EXPECT_EQ(idle.IsIdleMessage(&msg), c.counts) << c.message;
    }
    // FALSE tells the message loop that no more idle time is wanted, so it may wait for the next
    // message.
    EXPECT_FALSE(idle.OnIdle(0)) << "no main window";
}

TEST_F(ReportAppTest, TheAboutBoxShowsBothVersions)
{
    UseKorvoCof("level0");
    ASSERT_TRUE(Start());
    std::string program;
    std::string library;
    std::string text;
    // The about box runs its own message loop inside OnAppAbout, so nothing after that call runs
    // while it is open. The hook is called when that loop has nothing to do, and reads and closes
    // the box from there.
    SetMessageLoopBlockHook([&] {
        HWND box = ::GetActiveWindow();
        // The hook can be called while another window, or none, is active. Only a window with the
        // program version control is taken for the about box.
        CWnd* about = CWnd::FromHandle(box);
        if (!about || !about->GetDlgItem(IDC_REP_ABOUT_PROGRAM))
            return;
        CString value;
        about->GetDlgItemText(IDC_REP_ABOUT_PROGRAM, value);
        program = value.Str();
        about->GetDlgItemText(IDC_REP_ABOUT_LIBRARY, value);
        library = value.Str();
        about->GetDlgItemText(IDC_REP_ABOUT_TEXT, value);
        text = value.Str();
        // Ends the modal loop; without it OnAppAbout would not return. The texts must be read
        // before this.
        about->SendMessage(WM_COMMAND, IDOK, 0);
    });
    app->OnAppAbout();
    // The hook refers to local variables of this test and must be gone before they are.
    SetMessageLoopBlockHook({});
    // The test program has no version of its own; the report generator's is "1, 0, 0, 0".
    EXPECT_EQ(program, "Program version " + app->m_languageLibrary.GetProgramVersion().Str());
    EXPECT_EQ(library, "Language library version 1, 0, 0, 0");
    EXPECT_EQ(text, Text(IDS_REP_ABOUT_TEXT).Str());
}

TEST_F(ReportAppTest, ThePrintDialogAsksAgainAfterAStalePrinter)
{
    UseKorvoCof("level0");
    ASSERT_TRUE(Start());
    // The application's printer is one that is gone.
    PrinterSetup gone = korvo::ui::DefaultPrinterSetup(kPdfPrinterName);
    // The setup starts as that of the PDF printer, so only the name and the orientation are
    // changed and the rest stays valid.
    gone.printer = "Gone";
    gone.orientation = DMORIENT_LANDSCAPE;
    app->SelectPrinter(korvo::ui::CreateDevNamesBlock(gone), korvo::ui::CreateDevModeBlock(gone), TRUE);
    int shown = 0;
    korvo::ui::SetPrintSetupDialogHook([&](korvo::ui::PrintSetupChoice& choice) {
        ++shown;
        // By the time the dialog is shown, the stale name has been replaced by the printer that
        // exists.
        EXPECT_EQ(choice.setup.printer, kPdfPrinterName);
        return IDOK;
    });
    CPrintDialog dialog(TRUE);
    EXPECT_EQ(app->DoPrintDialog(&dialog), IDOK);
    korvo::ui::SetPrintSetupDialogHook({});
    // One showing only: the attempt with the printer that is gone does not reach the user.
    EXPECT_EQ(shown, 1);
    PrinterSetup chosen;
    // The choice must also end up in the application's own printer block, where later printing
    // finds it.
    ASSERT_TRUE(korvo::ui::ReadDevNamesBlock(app->m_hDevNames, chosen));
    EXPECT_EQ(chosen.printer, kPdfPrinterName);
}

TEST_F(ReportAppTest, PrinterSetupForAllReportsGivesEveryReportThePrinter)
{
    UseKorvoCof("level0");
    ASSERT_TRUE(Start());
    // A second report, so that the loop below can tell "all reports" from "the first report".
    Document()->m_reports.push_back(new COneReport);
    korvo::ui::SetPrintSetupDialogHook([&](korvo::ui::PrintSetupChoice& choice) {
        choice.setup.paperSize = DMPAPER_A5;
        // Sets width and length to match the new paper size; otherwise the choice would pair A5
        // with the measurements of the former paper.
        korvo::ui::PaperDimensions(choice.setup.paperSize, choice.setup.paperWidth, choice.setup.paperLength);
        return IDOK;
    });
    app->OnPrinterSetupAll();
    korvo::ui::SetPrintSetupDialogHook({});
    for (const COneReport* report : Document()->m_reports)
    {
        EXPECT_TRUE(report->HasPrinterSetup());
        // A5 is 148 by 210 mm, so the size is held in millimetres, with the short side as width.
        EXPECT_EQ(report->m_paperSize.cx, 148);
    }
    EXPECT_EQ(Document()->m_nLayoutModified, 1);
}

TEST_F(ReportAppTest, TheProgramFolderComesFromTheRegistryElseTheOlderProfile)
{
    // The rows give the order of the sources: registry, then profile, then the default folder. In
    // the fourth row the registry's "c:\korvo32" is refused and logged, and the profile's
    // "/data/k" is taken, which comes back as "\data\k".
    const struct
    {
        const char* registry; // null: no value
        const char* profile;  // null: no profile
        CString folder;       // empty: the default program folder
        const char* logged;   // a line the program log gets, or null
    } cases[] = {
        {"/srv/korvo", "/data/k", "\\srv\\korvo", nullptr},
        {nullptr, "/data/k", "\\data\\k", nullptr},
        {nullptr, nullptr, "", nullptr},
        // A Windows path is no folder of this system: the next source is asked.
        {"c:\\korvo32", "/data/k", "\\data\\k", "ExeFile: \"c:\\korvo32\" is not a folder of this system"},
        {nullptr, "d:\\korvo", "", "Exefile: \"d:\\korvo\" is not a folder of this system"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.registry ? c.registry : "-") + " " + (c.profile ? c.profile : "-"));
        // The registry value and the profile outlive a row; without a fresh start, a row with null
        // would find what an earlier row wrote.
        StartFromFreshInstallation();
        if (c.registry)
        {
            SetMachineText("ExeFile", c.registry);
        }
        if (c.profile)
        {
            // The profile spells its entry "Exefile" and the registry value is "ExeFile". The log
            // lines keep that spelling, which shows which source was refused.
            ASSERT_TRUE(::WritePrivateProfileString("Korvo", "Exefile", c.profile,
                                                    CRegistrySettings::kProgramProfile));
        }
        // Capturing begins after the row's setup, so the count of zero below is about the lookup
        // alone.
        LogCapture log;
        EXPECT_EQ(CReportApp::FindProgramFolder(), c.folder.IsEmpty() ? GetDefaultProgramFolder() : c.folder);
        if (c.logged)
        {
            EXPECT_NE(log.Text().find(c.logged), std::string::npos) << log.Text();
        }
        else
        {
            EXPECT_EQ(log.Count(), 0);
        }
    }
    // Removes what the last row wrote, so that later tests do not find its profile.
    StartFromFreshInstallation();
}

TEST_F(ReportAppTest, TheMainProgramOfTheInstallationIsAskedToComeToTheFront)
{
    // Asked before anything listens on the channel: both calls have to answer FALSE and must not
    // wait for a main program.
    EXPECT_FALSE(CReportApp::IsMainProgramRunning());
    EXPECT_FALSE(CReportApp::ActivateMainProgram());
    std::vector<std::string> received;
    CInstanceChannel mainProgram;
    ASSERT_TRUE(mainProgram.Listen(CReportApp::GetMainProgramChannelName(), 256,
                                   [&](const CString& message) { received.push_back(message.Str()); }));
    // With one shared name, a running report generator would be taken for the main program.
    EXPECT_NE(CReportApp::GetMainProgramChannelName(), CReportApp::GetInstanceChannelName());
    EXPECT_TRUE(CReportApp::IsMainProgramRunning());
    EXPECT_TRUE(CReportApp::ActivateMainProgram());
    for (int round = 0; round < 1000 && received.empty(); ++round)
        AfxPumpWaitingMessages();
    EXPECT_EQ(received, std::vector<std::string>{"activate"});
}

TEST_F(ReportAppTest, TheMainProgramsRequestOnTheChannelBringsTheMinimisedWindowToTheFront)
{
    // The main program's command 1184 asks this over the channel of the installation.
    UseKorvoCof("level0");
    ASSERT_TRUE(Start());
    Run(3);
    CMainFrame* frame = Frame();
    ASSERT_NE(frame, nullptr);
    frame->ShowWindow(SW_MINIMIZE);
    ASSERT_TRUE(frame->IsIconic());
    ASSERT_TRUE(CInstanceChannel::Send(CReportApp::GetInstanceChannelName(), "activate"));
    // Pumps until the window is restored, at most 1000 rounds; if the request is lost, the next
    // expectation fails.
    for (int round = 0; round < 1000 && frame->IsIconic(); ++round)
        AfxPumpWaitingMessages();
    EXPECT_FALSE(frame->IsIconic());
    EXPECT_EQ(::GetForegroundWindow(), frame->m_hWnd);
    EXPECT_EQ(::GetFocus(), frame->m_hWnd);
}

TEST_F(ReportAppTest, ALanguageLibraryThatIsMissingOrOfAnotherProgramEndsTheStart)
{
    const struct
    {
        const char* library; // the test library copied as "KorvoRepENG", or null for none
        std::string message;
    } cases[] = {
        {nullptr, kLanguageLibraryMissingText},
        {"korvorep_test_no_title", kMultilingualNotSupportedText},
        {"korvorep_test_no_keys", "No keys in this library."},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.message);
        // A new folder for each row, so the row without a library cannot find one copied earlier.
        const std::string folder = NewTestFolder();
        if (c.library)
            WriteBytes(folder + "/KorvoRepENG.res",
                       ReadBytes(std::string(KORVOREP_TEST_LANG_DIR) + "/" + c.library + ".res"));
        boxes.clear();
        app = std::make_unique<CReportApp>();
        // The language library is looked for beside the program file, so this path must be set
        // before InitInstance. That is why the object is built here by hand and not through Start.
        app->m_languageLibrary.SetProgramFile(SystemPath(folder + "/korvorep"));
        EXPECT_FALSE(app->InitInstance());
        EXPECT_EQ(boxes, std::vector<std::string>{c.message});
        EXPECT_EQ(Frame(), nullptr);
        // ExitInstance follows a failed InitInstance too, as in the framework's own start code.
        app->ExitInstance();
        app.reset();
    }
}

TEST_F(ReportAppTest, NewAndOpenAskAboutAChangedLayoutFirst)
{
    UseKorvoCof("level0");
    const std::string path =
        WriteReport([](CKorvolibDoc& document) { document.GetReport(0)->m_strName = "Shift"; });
    const std::string damaged = NewTestFolder() + "/damaged.krp";
    // The first seven bytes look like a report header with its zero, but only two bytes follow, so
    // the content is what cannot be read.
    WriteBytes(damaged, std::vector<unsigned char>{'K', 'R', 'P', '3', '2', '3', 0, 1, 2});
    ASSERT_TRUE(Start());
    Run(3);
    std::vector<std::string> chosen;
    int dialogs = 0;
    SetFileDialogHook([&](FileDialogRequest& request) {
        ++dialogs;
        // The first dialog gets chosen[0], the second chosen[1]. One dialog more than the list has
        // entries makes at() throw, so an unexpected question for a file does not pass unseen.
        request.chosen = {chosen.at(static_cast<std::size_t>(dialogs - 1))};
        return TRUE;
    });

    // Cancel at the question keeps the document and its change; no file is asked for.
    boxes.clear();
    boxAnswer = IDCANCEL;
    Document()->m_nLayoutModified = 1;
    app->OnFileOpen();
    app->OnFileNew();
    EXPECT_EQ(dialogs, 0);
    // One question from Open and one from New; both stop at Cancel.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_NE(boxes[0].find("Save the changes"), std::string::npos) << boxes[0];
    ASSERT_NE(Document(), nullptr);
    EXPECT_EQ(Document()->m_nLayoutModified, 1);

    // No: the file chosen is opened.
    boxAnswer = IDNO;
    chosen = {path, damaged};
    app->OnFileOpen();
    ASSERT_NE(Document(), nullptr);
    EXPECT_EQ(Document()->GetPathName(), SystemPath(path));
    EXPECT_EQ(Document()->GetReport(0)->m_strName, "Shift");
    EXPECT_FALSE(Document()->IsModified());

    // A damaged file is refused with a message; a new document takes the closed one's place.
    boxes.clear();
    // The document just opened is unchanged, so no question comes first and the single box is the
    // message about the damaged file. The hook now hands out the second path.
    app->OnFileOpen();
    EXPECT_EQ(dialogs, 2);
    EXPECT_EQ(boxes.size(), 1u);
    ASSERT_NE(Document(), nullptr);
    EXPECT_TRUE(Document()->GetPathName().IsEmpty());
    EXPECT_EQ(Document()->GetReport(0)->m_strName, "REPORT");

    // New after a change answered No: a fresh document, unchanged.
    Document()->m_nLayoutModified = 1;
    app->OnFileNew();
    ASSERT_NE(Document(), nullptr);
    EXPECT_EQ(Document()->GetReport(0)->m_strName, "REPORT");
    EXPECT_EQ(Document()->m_nLayoutModified, 0);
    EXPECT_FALSE(Document()->IsModified());
    // The hook refers to the local list and counter and must not outlive them.
    SetFileDialogHook({});
}

// A report named on the interactive command line is opened, a relative name from the current
// folder, and held as a whole path; korvorep.cof's last report is not opened instead.
TEST_F(ReportAppTest, AReportNamedOnTheInteractiveCommandLineIsOpened)
{
    UseKorvoCof("level0");
    const std::string last =
        WriteReport([](CKorvolibDoc& document) { document.GetReport(0)->m_strName = "Last"; });
    RepCofSettings settings;
    settings.lastReport = SystemPath(last);
    // The settings name another valid report, so opening "Last" would show that the command line
    // was passed over.
    ASSERT_TRUE(WriteRepCof(GetDefaultProgramFolder(), settings));
    const std::string named =
        WriteReport([](CKorvolibDoc& document) { document.GetReport(0)->m_strName = "Named"; }, "named.krp");
    // The current folder belongs to the whole process. It is changed only for the start and put
    // back at once, since later tests would otherwise run in this test's folder.
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(std::filesystem::path(named).parent_path());
    // The result is kept and asserted only after the folder is restored: a failing assertion here
    // would leave the test before that.
    const bool started = Start({"named.krp"});
    std::filesystem::current_path(previous);
    ASSERT_TRUE(started);
    Run(3);
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    ASSERT_NE(Document(), nullptr);
    EXPECT_EQ(Document()->GetPathName(), SystemPath(named));
    EXPECT_EQ(Document()->GetReport(0)->m_strName, "Named");
}

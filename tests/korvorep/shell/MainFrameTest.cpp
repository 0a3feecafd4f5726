// The main window of an interactive run: the window layout captured at closing (the eight
// topmost of more windows) and written back into the report file, the save question of a
// changed document, the item chooser, the report check with its list of faults, the window
// and editor options kept in korvorep.cof, the system description read once the document is
// there, the repeated evaluation, and the progress pump that a close request cancels.
#include "tests/korvorep/shell/ShellTestSupport.h"

#include "korvorep/core/ReportViewLink.h"
#include "korvorep/items/Cara.h"
#include "korvorep/items/Datumek.h"
#include "korvorep/items/Obdel.h"
#include "korvorep/items/Ramec.h"
#include "korvorep/items/Value.h"
#include "korvorep/shell/EditOption.h"
#include "korvorep/shell/ItemChooserWnd.h"
#include "korvorep/shell/RepCofFile.h"
#include "korvorep/shell/ReportCheckDlg.h"
#include "korvorep/view/KorvolibView.h"

#include "lang/KorvoRepResource.h"

#include "korvo/util/Yield.h"

#include "platform/ui/Button.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/MDIChildWnd.h"
#include "platform/ui/Paint.h"

#include <cstdlib>
#include <functional>

using namespace korvo::test;

namespace
{
// Fixture for tests that start the program without arguments and drive it through its frame.
// StartOn leaves the report file's host path in path, which later steps use to compare the file's
// bytes or to load it again.
class MainFrameTest : public ShellTest
{
protected:
    // An interactive start on a report document of the given reports.
    void StartOn(int reports, const std::function<void(CKorvolibDoc&)>& fill = {})
    {
        UseKorvoCof("level0");
        path = WriteReport([&](CKorvolibDoc& document) {
            // The loop begins at 1 because the document handed in already holds one report:
            // StartOn(10) adds nine, StartOn(1) adds none.
            for (int i = 1; i < reports; ++i)
                document.m_reports.push_back(new COneReport);
            // The names R0, R1 and so on become the window captions, so Captions() tells which
            // report a window shows.
            for (int i = 0; i < reports; ++i)
                document.GetReport(i)->m_strName.Format("R%d", i);
            // Runs last, so a test's own changes find the reports in place and named. An empty
            // std::function has to be skipped, since calling it would throw.
            if (fill)
                fill(document);
        });
        // Start() gets no report on its command line here, so the settings file has to name it as
        // the last report, and has to be written before the start.
        RepCofSettings settings;
        settings.lastReport = SystemPath(path);
        ASSERT_TRUE(WriteRepCof(GetDefaultProgramFolder(), settings));
        ASSERT_TRUE(Start());
        Run(3);
    }

    // Returns the captions in stacking order, topmost first, not in the order of the reports;
    // comparisons with the result depend on that.
    std::vector<std::string> Captions() const
    {
        std::vector<std::string> captions;
        for (CMDIChildWnd* child : Frame()->ReportWindowsTopmostFirst())
        {
            CString caption;
            child->GetWindowText(caption);
            captions.push_back(caption.Str());
        }
        return captions;
    }

    std::string path;
};

// Takes the place of the real reader and notes the file name of each request, so a test can check
// both how often a description was asked for and which one.
class RecordingReader : public SystemDescriptionReader
{
public:
    void Read(CMainFrame&, const CString& file) override { reads.push_back(file.Str()); }
    std::vector<std::string> reads;
};
} // namespace

TEST_F(MainFrameTest, TheWindowLayoutKeepsTheEightTopmostWindowsAndIsWrittenBackAtClosing)
{
    // Ten reports are two more than the eight windows a layout holds, so the limit is really
    // reached.
    StartOn(10);
    // The open showed the first report; the test's windows replace it.
    ASSERT_EQ(Captions(), std::vector<std::string>{"R0"});
    Frame()->SendMessage(WM_COMMAND, ID_REP_CLOSE_WINDOWS, 0);
    // Each new window comes up on top of the earlier ones, so creating R0 to R9 leaves R9 topmost
    // and R0 at the bottom.
    for (int report = 0; report < 10; ++report)
        ASSERT_NE(Frame()->CreateReportWindow(report), nullptr);
    Run(2);
    const std::vector<std::string> before = Captions();
    ASSERT_EQ(before.size(), 10u);
    EXPECT_EQ(before.front(), "R9");
    // These pointers serve until Close() destroys the windows. The first one is R9, whose place
    // and zoom are changed to values that can be recognised in the file.
    const std::vector<CMDIChildWnd*> windows = Frame()->ReportWindowsTopmostFirst();
    windows[0]->MoveWindow(30, 40, 300, 200);
    dynamic_cast<ReportViewLink*>(windows[0]->GetActiveView())->SetZoom(3);
    Close();

    // The layout block of the file now names the eight topmost windows.
    CKorvolibDoc read;
    // A separate document object loads the file, so the checks see what was really written and not
    // what the closed program held in memory.
    ASSERT_TRUE(read.OnOpenDocument(SystemPath(path)));
    EXPECT_EQ(read.m_layout.windowCount, 8u);
    EXPECT_EQ(read.m_layout.reports[0], 9u);
    // Counting down from the topmost R9 at index 0, index 7 is 9 - 7 = 2; R1 and R0 fall outside
    // the eight.
    EXPECT_EQ(read.m_layout.reports[7], 2u);
    EXPECT_EQ(read.m_layout.zooms[0], 3u);
    EXPECT_EQ(read.m_layout.placements[0].rcNormalPosition.left, 30);
    EXPECT_EQ(read.m_layout.placements[0].showCmd, static_cast<UINT>(SW_SHOWNORMAL));

    // The next start restores them in that order.
    ASSERT_TRUE(Start());
    Run(3);
    EXPECT_EQ(Captions(), std::vector<std::string>(before.begin(), before.begin() + 8));
    const CMDIChildWnd* top = Frame()->ReportWindowsTopmostFirst()[0];
    CRect rect;
    top->GetWindowRect(&rect);
    // GetWindowRect answers in screen coordinates, so the width can be compared with the 300 given
    // to MoveWindow, while the left edge would also include the frame's own position.
    EXPECT_EQ(rect.Width(), 300);
    EXPECT_EQ(dynamic_cast<const ReportViewLink*>(const_cast<CMDIChildWnd*>(top)->GetActiveView())->GetZoom(),
              3);
    // Command 1133 closes them all.
    Frame()->SendMessage(WM_COMMAND, ID_REP_CLOSE_WINDOWS, 0);
    EXPECT_TRUE(Captions().empty());
    EXPECT_TRUE(Document()->m_openReports.empty());
}

TEST_F(MainFrameTest, WithoutTheKeepLayoutSwitchTheFileIsLeftAlone)
{
    StartOn(1);
    Frame()->m_nKeepLayout = 0;
    // Taken after the start and before the closing, so a later difference could come only from
    // what the program wrote in between.
    const std::vector<unsigned char> before = ReadBytes(path);
    Frame()->CreateReportWindow(0);
    Run(2);
    Close();
    EXPECT_EQ(ReadBytes(path), before);
    RepCofSettings settings;
    // The program's own settings are still written at closing: the switch is stored as 0 and the
    // last report stays named, although the report file is untouched.
    ASSERT_EQ(ReadRepCof(GetDefaultProgramFolder(), settings), RepCofResult::read);
    EXPECT_EQ(settings.keepLayout, 0);
    EXPECT_EQ(settings.lastReport, SystemPath(path));
}

TEST_F(MainFrameTest, AChangedDocumentIsAskedAboutAtClosing)
{
    StartOn(1);
    const std::vector<unsigned char> before = ReadBytes(path);
    // Setting the mark by hand makes the document count as changed while its contents stay equal
    // to the file.
    Document()->m_nLayoutModified = 1;
    // The answer has to be set before WM_CLOSE is sent, because the question is put and answered
    // inside SendMessage.
    boxAnswer = IDCANCEL;
    Frame()->SendMessage(WM_CLOSE, 0, 0);
    ASSERT_NE(Frame(), nullptr) << "Cancel keeps the window";
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("shift.krp"), std::string::npos);
    EXPECT_FALSE(Document()->m_bAutoDelete);
    boxAnswer = IDNO;
    Frame()->SendMessage(WM_CLOSE, 0, 0);
    EXPECT_EQ(app->m_pMainWnd, nullptr);
    EXPECT_EQ(ReadBytes(path), before) << "No leaves the file as it was";
}

TEST_F(MainFrameTest, TheItemChooserListsOneKindAndInsertsTheChoice)
{
    StartOn(1);
    CKorvolibDoc* document = Document();
    ASSERT_EQ(document->m_prototypes.size(), 23u);
    // The line, the frame, the rectangle, the static text, the page number, the value field and
    // the date are item classes of the program itself.
    EXPECT_NE(dynamic_cast<CRamec*>(document->m_prototypes[1]), nullptr);
    EXPECT_NE(dynamic_cast<CObdel*>(document->m_prototypes[2]), nullptr);
    EXPECT_NE(dynamic_cast<CCara*>(document->m_prototypes[0]), nullptr);
    EXPECT_NE(dynamic_cast<CValue*>(document->m_prototypes[6]), nullptr);
    EXPECT_NE(dynamic_cast<CDatumek*>(document->m_prototypes[12]), nullptr);
    // The chosen item goes into the active report, so a report window has to be open before the
    // chooser is used.
    Frame()->CreateReportWindow(0);
    Run(2);

    std::vector<std::string> listed;
    EXPECT_EQ(Frame()->GetItemChooser(), nullptr);
    Frame()->SendMessage(WM_COMMAND, ID_REP_CHOOSE_STATIC, 0);
    CItemChooserWnd* chooser = Frame()->GetItemChooser();
    ASSERT_NE(chooser, nullptr);
    // At the frame's client origin plus (244, 25).
    CRect placed;
    chooser->GetWindowRect(&placed);
    CPoint origin(0, 0);
    // GetWindowRect gives the chooser's place on the screen, so the frame's client origin is
    // converted to screen coordinates before the offsets are added.
    Frame()->ClientToScreen(&origin);
    EXPECT_EQ(placed.left, origin.x + 244);
    EXPECT_EQ(placed.top, origin.y + 25);
    CListBox& list = chooser->GetList();
    for (int i = 0; i < list.GetCount(); ++i)
    {
        CString text;
        list.GetText(i, text);
        listed.push_back(text.Str());
    }
    EXPECT_EQ(listed,
              (std::vector<std::string>{"Date", "Frame", "Page number", "Picture", "Rectangle", "Text"}))
        << "sorted, no line, no value item";
    // Choosing the frame inserts a copy of its prototype into the active report.
    list.SetCurSel(1);
    // SetCurSel does not notify the parent, so the test sends the LBN_SELCHANGE that a user's
    // click would cause. Index 1 of the sorted list is "Frame", whose type id is 2004.
    chooser->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_REP_CHOOSER_LIST, LBN_SELCHANGE),
                         reinterpret_cast<LPARAM>(list.m_hWnd));
    ASSERT_EQ(document->GetReport(0)->m_items.size(), 1u);
    EXPECT_EQ(document->GetReport(0)->m_items[0]->GetTypeId(), 2004);
    // Inserting marks the document as changed, the same mark that brings up the save question at
    // closing.
    EXPECT_EQ(document->m_nLayoutModified, 1);
    EXPECT_EQ(Frame()->GetItemChooser(), nullptr) << "the choice closes the chooser";
}

TEST_F(MainFrameTest, TheReportCheckPassesOrListsItsFaults)
{
    StartOn(1);
    Frame()->OnReportCheck();
    // Comparing the whole vector also proves that exactly one box appeared. The expected text
    // comes from the resources, so it follows the program's language.
    EXPECT_EQ(boxes, std::vector<std::string>{[] {
                  CString text;
                  text.LoadString(IDP_REP_CHECK_PASSED);
                  return text.Str();
              }()});
    // release() hands the item over to the report's list. Its left edge is negative, which gives
    // the check something to find.
    Document()->GetReport(0)->m_items.push_back(MakeItem(2003, -5, 10, 20, 20).release());
    Document()->GetReport(0)->m_items.push_back(MakeItem(2006, 5, 300, 20, 320).release());
    Frame()->OnReportCheck();
    ASSERT_EQ(Document()->m_layoutWarnings.size(), 1u) << "the band check stops the group check";
    CWnd* dialog = Frame()->GetCheckDialog();
    ASSERT_NE(dialog, nullptr);
    auto* list = dynamic_cast<CListBox*>(dialog->GetDlgItem(IDC_REP_CHECK_LIST));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetCount(), 1);
    const std::string png = NewTestFolder() + "/check.png";
    EXPECT_TRUE(SaveWindowToPng(dialog->m_hWnd, SystemPath(png)));
    // The extra copy of the picture is made just when the environment variable names a folder; the
    // check above does not depend on it.
    if (const char* keep = std::getenv("KORVO_SCREENSHOT_DIR"))
        SaveWindowToPng(dialog->m_hWnd, SystemPath(std::string(keep) + "/korvorep_check.png"));
    // Too small a window keeps its minimum size.
    dialog->MoveWindow(0, 0, 50, 20);
    CRect rect;
    dialog->GetWindowRect(&rect);
    EXPECT_GE(rect.Width(), 200);
    EXPECT_GE(rect.Height(), 60);
    // Closing it empties the list; the check may run again.
    dialog->SendMessage(WM_COMMAND, IDOK, 0);
    // Delivers what the closing left in the queue before the warnings and the dialog pointer are
    // looked at.
    AfxPumpWaitingMessages();
    EXPECT_TRUE(Document()->m_layoutWarnings.empty());
    EXPECT_EQ(Frame()->GetCheckDialog(), nullptr);
}

TEST_F(MainFrameTest, EditorOptionsKeepTheirOrderAndGoIntoKorvorepCof)
{
    StartOn(1);
    // The dialog shows (a, b, c, d) = (option 2, option 1, option 3, option 4).
    std::vector<int> shown;
    // The dialog is modal, so SendMessage below returns after it has closed. The hook is called
    // when the message loop would wait and operates the dialog from inside; it must be installed
    // before the command.
    SetMessageLoopBlockHook([&] {
        // The hook can also be called while some other window is active; looking for a control of
        // this dialog keeps it from acting on the wrong one.
        CWnd* dialog = CWnd::FromHandle(::GetActiveWindow());
        if (!dialog || !dialog->GetDlgItem(IDC_REP_OPTION_CHOICE1))
            return;
        shown = {static_cast<int>(dialog->IsDlgButtonChecked(IDC_REP_OPTION_CHOICE1)),
                 static_cast<int>(dialog->IsDlgButtonChecked(IDC_REP_OPTION_CHOICE2)),
                 static_cast<int>(dialog->IsDlgButtonChecked(IDC_REP_OPTION_CHOICE3)),
                 static_cast<int>(dialog->IsDlgButtonChecked(IDC_REP_OPTION_SWITCH)),
                 static_cast<int>(dialog->IsDlgButtonChecked(IDC_REP_OPTION_SUBSWITCH)),
                 static_cast<int>(dialog->GetDlgItem(IDC_REP_OPTION_SUBSWITCH)->IsWindowEnabled())};
        // The thick frame, and the group switch off (which disables the second switch).
        dialog->CheckRadioButton(IDC_REP_OPTION_CHOICE1, IDC_REP_OPTION_CHOICE3, IDC_REP_OPTION_CHOICE3);
        dialog->CheckDlgButton(IDC_REP_OPTION_SWITCH, BST_UNCHECKED);
        // CheckDlgButton changes the mark without a BN_CLICKED, so the click is sent separately to
        // let the dialog disable the dependent switch.
        dialog->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_REP_OPTION_SWITCH, BN_CLICKED), 0);
        EXPECT_FALSE(dialog->GetDlgItem(IDC_REP_OPTION_SUBSWITCH)->IsWindowEnabled());
        dialog->SendMessage(WM_COMMAND, IDOK, 0);
    });
    Frame()->SendMessage(WM_COMMAND, ID_REP_EDITOR_OPTIONS, 0);
    // The hook refers to the local variable shown, so it must be removed before the test returns.
    SetMessageLoopBlockHook({});
    // Defaults 1, 1, 1, 0: the dotted choice, both switches on.
    EXPECT_EQ(shown, (std::vector<int>{0, 1, 0, 1, 1, 1}));
    // From 1, 1, 1, 0 the dotted choice and the group switch fall to 0 and the thick frame rises
    // to 1. The third value stays 1: disabling the second switch does not clear it.
    const LONG expected[4] = {0, 0, 1, 1};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Frame()->m_editorOptions[i], expected[i]) << i;
    RepCofSettings settings;
    // The file is read while the program still runs, so OK itself has to store the options, not
    // the closing.
    ASSERT_EQ(ReadRepCof(GetDefaultProgramFolder(), settings), RepCofResult::read);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(settings.editorOptions[i], expected[i]) << i;
}

TEST_F(MainFrameTest, WindowOptionsSetTheUnitOfEveryView)
{
    StartOn(1);
    Frame()->CreateReportWindow(0);
    Run(2);
    SetMessageLoopBlockHook([&] {
        CWnd* dialog = CWnd::FromHandle(::GetActiveWindow());
        if (!dialog || !dialog->GetDlgItem(IDC_REP_UNIT_POINT))
            return;
        dialog->CheckRadioButton(IDC_REP_UNIT_MM, IDC_REP_UNIT_POINT, IDC_REP_UNIT_POINT);
        dialog->CheckDlgButton(IDC_REP_KEEP_LAYOUT, BST_UNCHECKED);
        dialog->SendMessage(WM_COMMAND, IDOK, 0);
    });
    Frame()->SendMessage(WM_COMMAND, ID_REP_WINDOW_OPTIONS, 0);
    SetMessageLoopBlockHook({});
    EXPECT_EQ(Document()->m_nUnit, 2);
    EXPECT_EQ(Frame()->m_nKeepLayout, 0);
    // This view was open before the dialog, so the new unit has to reach existing views as well as
    // the document.
    auto* view = dynamic_cast<CKorvolibView*>(Frame()->ReportWindowsTopmostFirst()[0]->GetActiveView());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->m_nUnit, 2);
}

TEST_F(MainFrameTest, TheSystemDescriptionIsReadOnceTheDocumentIsThere)
{
    RecordingReader reader;
    // Installed before StartOn, because the load already asks for the description. Being declared
    // after reader, it is removed first, so the seam does not keep a pointer to a destroyed
    // object.
    CSeam<SystemDescriptionReader>::CScoped installedReader(&reader);
    StartOn(1, [](CKorvolibDoc& document) { document.m_strSystemDescription = "\\plant\\Demo.KSF"; });
    // The load posted 910: read once.
    EXPECT_EQ(reader.reads, std::vector<std::string>{"\\plant\\Demo.KSF"});
    // Before a document exists, the command waits for it instead of coming back.
    reader.reads.clear();
    // OnCloseDocument deletes the document only when this flag is set; here the frame must be left
    // without one.
    Document()->m_bAutoDelete = TRUE;
    Document()->OnCloseDocument();
    // What closing the report's window left to deliver.
    for (int i = 0; i < 100 && AfxPumpWaitingMessages(); ++i)
    {}
    Frame()->SendMessage(WM_COMMAND, ID_REP_READ_SYSTEM_DESCRIPTION, 0);
    EXPECT_TRUE(Frame()->m_bSystemDescriptionPending);
    // A false result means the queue was empty. This proves something only because the loop above
    // drained it before the command was sent.
    EXPECT_FALSE(AfxPumpWaitingMessages()) << "nothing posted again";
    app->OnFileNew();
    // The path is set after OnFileNew and still gets read, so the waiting request is carried out
    // from the message loop in Run, not within OnFileNew.
    Document()->m_strSystemDescription = "\\plant\\Other.KSF";
    Run(2);
    EXPECT_FALSE(Frame()->m_bSystemDescriptionPending);
    EXPECT_EQ(reader.reads, std::vector<std::string>{"\\plant\\Other.KSF"});
}

TEST_F(MainFrameTest, ARepeatedEvaluationForgetsTheResultsAndStartsAgain)
{
    StartOn(1, [](CKorvolibDoc& document) {
        // The first four types hold results that a repeat must forget; 2003 is the
        // counter-example, expected to stay at zero clears.
        for (int type : {2007, 2011, 2012, 2017, 2003})
            document.GetReport(0)->m_items.push_back(MakeItem(type, 0, 300, 10, 310).release());
    });
    Frame()->SendMessage(WM_COMMAND, ID_REP_REPEAT_EVALUATION, 0);
    EXPECT_TRUE(Frame()->m_bRunActive);
    EXPECT_EQ(engine.calls, std::vector<std::string>{"restart"});
    std::vector<int> clears;
    for (const CKisRect* item : Document()->GetReport(0)->m_items)
        clears.push_back(dynamic_cast<const CTestReportItem*>(item)->m_clears);
    EXPECT_EQ(clears, (std::vector<int>{1, 1, 1, 1, 0}));
    // The recording engine just notes the restart, so the test ends the run by hand.
    Frame()->m_bRunActive = FALSE;
}

TEST_F(MainFrameTest, TheProgressPumpStopsAtACloseRequestAndCancelsTheRun)
{
    StartOn(1);
    CMainFrame* frame = Frame();
    ASSERT_TRUE(frame->StartProgress());
    DWORD tick = 0;
    EXPECT_TRUE(frame->UpdateRunProgress(tick, "Reading", TRUE, 1700000000));
    CString shown;
    frame->GetProgress()->m_pDialog->GetDlgItemText(IDC_REP_PROGRESS_TEXT, shown);
    // The record time has moved on by 1700000100 - 1700000000 = 100 seconds, below the 300 needed,
    // so "Later" is not shown but the run may go on.
    EXPECT_EQ(shown.Find("Reading "), 0);
    // Within 300 seconds of record time the text stays.
    EXPECT_TRUE(frame->UpdateRunProgress(tick, "Later", TRUE, 1700000100));
    frame->GetProgress()->m_pDialog->GetDlgItemText(IDC_REP_PROGRESS_TEXT, shown);
    EXPECT_EQ(shown.Find("Reading "), 0);
    // With FALSE the text is shown at once and exactly as given, with no time added and no waiting
    // for record time.
    EXPECT_TRUE(frame->UpdateRunProgress(tick, "Plain", FALSE, 0));
    frame->GetProgress()->m_pDialog->GetDlgItemText(IDC_REP_PROGRESS_TEXT, shown);
    EXPECT_EQ(shown, "Plain");
    // Posted rather than sent, so the request lies in the queue until UpdateRunProgress pumps it;
    // the FALSE returned then tells the caller to stop.
    frame->PostMessage(WM_CLOSE, 0, 0);
    EXPECT_FALSE(frame->UpdateRunProgress(tick, "", FALSE, 0));
    EXPECT_TRUE(frame->m_bRunCancelled);
    ASSERT_NE(app->m_pMainWnd, nullptr) << "the pump took the request; the run's end closes";
    frame->StopProgress();
}

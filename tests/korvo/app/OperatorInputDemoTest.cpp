// The operator's input end to end on the demo in run mode: a two-state button on a page of
// the project over one of its variables, pressed and released with the mouse in the page
// window of the real main window. The pressed button shows the new value, the release writes
// it with good quality, the day archive file being written gets the value change and
// events.log the line.
#include "korvo/app/KorvolibApp.h"
#include "korvo/app/MainFrame.h"
#include "korvo/app/RunServices.h"
#include "korvo/app/detail/KorvoDocTemplate.h"
#include "korvo/archive/ArchiveDayFileRecorder.h"
#include "korvo/archive/DayFile.h"
#include "korvo/model/PMaker.h"
#include "korvo/model/RunCycleState.h"
#include "korvo/model/ShiftCalendarFile.h"
#include "korvo/objects/2StButton.h"
#include "korvo/project/KorvolibDoc.h"
#include "korvo/screens/KorvolibView.h"
#include "korvo/screens/OneItem.h"
#include "korvo/screens/OnePage.h"
#include "lang/Resource.h"

#include "engine/evalcore/MathDLLs.h"

#include "platform/base/Path.h"
#include "platform/base/TimeZone.h"
#include "platform/ui/DC.h"
#include "platform/ui/DocTemplate.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"
#include "tests/korvo/app/DemoProjectFixture.h"
#include "tests/support/DialogSteps.h"
#include "tests/support/FreshInstallation.h"
#include "tests/support/Screenshot.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WholeRunCycle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace
{
// The look of value 0 is red "Closed", the look of value 1 green "Open".
constexpr COLORREF kClosedColour = RGB(0xFF, 0x80, 0x80);
constexpr COLORREF kOpenColour = RGB(0x80, 0xFF, 0x80);

class OperatorInputDemoTest : public korvo::test::DemoProjectTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(OpenDemo(1000, 700));
        m_valve = m_document->FindPMakerByName("TANK1_VALVE");
        ASSERT_NE(m_valve, nullptr);
    }

    // A test page with one two-state button over the valve, at (40, 40) to (200, 100).
    void AddButtonPage()
    {
        auto* page = new COnePage;
        page->m_strName = "VALVES";
        page->m_rcPage = RECT{0, 0, 400, 300};
        page->m_crBack = RGB(255, 255, 255);
        auto* button = new C2StButton;
        button->SetRect(RECT{0, 0, 160, 60});
        button->SetLookCount(2);
        const bool valueOnePicksLookOne = button->GetStatePair() == 0;
        button->m_captions.SetAt(valueOnePicksLookOne ? 0 : 1, "Closed");
        button->m_captions.SetAt(valueOnePicksLookOne ? 1 : 0, "Open");
        button->m_backgrounds.SetAt(valueOnePicksLookOne ? 0 : 1,
                                    (C2StButton::kDefaultBackground & 0xFF000000) | 0x8080FF);
        button->m_backgrounds.SetAt(valueOnePicksLookOne ? 1 : 0,
                                    (C2StButton::kDefaultBackground & 0xFF000000) | 0x80FF80);
        button->SetVarName(C2StButton::kMainSlot, "TANK1_VALVE");
        auto* item = new COneItem;
        item->m_rcDesign = DESIGNRECT{40, 40, 200, 100};
        item->m_rect = RECT{40, 40, 200, 100};
        item->AddObject(button);
        page->AddItem(item);
        m_document->Content().m_pages.Add(page);
        m_pageIndex = m_document->Content().m_pages.GetSize() - 1;
        m_button = button;
        // As the editor reports a changed page: run start links its objects again.
        m_frame->SetPagesChanged();
    }
    // The test page's window as the open-page command opens one.
    CKorvolibView* OpenButtonPage()
    {
        m_document->m_nPageToOpen = static_cast<WORD>(m_pageIndex);
        m_document->m_bNextWindowMdi = TRUE;
        CFrameWnd* child = m_app->m_pProjectTemplate->CreateNewFrame(m_document, nullptr);
        if (!child)
            return nullptr;
        m_app->m_pProjectTemplate->InitialUpdateFrame(child, m_document, TRUE);
        AfxPumpWaitingMessages();
        auto* page = static_cast<COnePage*>(m_document->Content().m_pages.GetAt(m_pageIndex));
        return dynamic_cast<CKorvolibView*>(page->m_pView);
    }
    // Run mode with the day file and the value change lines in events.log; the operator's
    // input switched on by the test, or left to the project.
    void StartRun(bool switchInputOn = true)
    {
        // The default shifts of this year, so that the run finds the shift of its day file.
        struct tm local = {};
        ASSERT_TRUE(ConfiguredLocalTime(static_cast<LONGLONG>(std::time(nullptr)), local));
        ASSERT_TRUE(WriteShiftCalendarFile(GetShiftCalendarPath(m_frame->m_exeFile),
                                           MakeShiftCalendar(local.tm_year + 1900, GetDefaultShiftWeek())));
        // The archive folder the day files go to (a fresh installation has none yet).
        std::filesystem::create_directories(HostPath(
            (m_frame->m_archiveFile.IsEmpty() ? m_frame->m_exeFile : m_frame->m_archiveFile).GetString()));
        m_valve->Flags.Store = 1;
        m_frame->m_dayFileOption = TRUE;
        if (switchInputOn)
            m_frame->m_operatorActions = 1;
        m_frame->SetEventLinesSwitch(TRUE);
        // Every change logged (not only the confirmed ones), a confirmed one with its comment.
        m_frame->SetValueChangeLinesSwitch(TRUE);
        m_frame->SetEventFileSwitch(TRUE);
        m_frame->SendMessage(WM_COMMAND, ID_RUN_START_STOP, 0);
        ASSERT_EQ(m_frame->m_runFlag, 1);
        m_frame->OnRunCycle(); // the servers
        Cycle();
    }
    CDayFile& DayFile()
    {
        auto* recorder = dynamic_cast<CArchiveDayFileRecorder*>(CSeam<DayFileRecorder>::Get());
        EXPECT_NE(recorder, nullptr);
        return recorder->GetDayFile();
    }
    std::string DayFilePath() { return HostPath(DayFile().GetDayFilePath().GetString()); }
    // Why the day file is not written.
    std::string Why()
    {
        std::string text = "path " + DayFilePath() + (DayFile().IsFailed() ? " failed" : "") +
                           (DayFile().IsStarted() ? " started" : "") + "\n";
        for (const std::string& box : m_boxes)
            text += "box: " + box + "\n";
        for (int i = 0; i < m_frame->m_programLog.m_logError.GetSize(); ++i)
            text += std::string("log: ") + m_frame->m_programLog.m_logError.GetAt(i).GetString() + "\n";
        return text;
    }
    // The records the day file got since `from` bytes, flushed.
    std::vector<unsigned char> DayFileTail(std::size_t from)
    {
        DayFile().FlushDayFile();
        const auto bytes = korvo::test::ReadBytes(DayFilePath());
        return std::vector<unsigned char>(bytes.begin() + static_cast<long>(from), bytes.end());
    }
    std::size_t DayFileSize()
    {
        DayFile().FlushDayFile();
        return std::filesystem::file_size(DayFilePath());
    }
    std::string EventsLog()
    {
        m_frame->FlushEventOutput();
        std::ifstream file(HostPath(m_frame->GetEventLogPath().GetString()), std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }
    static void Mouse(CWnd* view, UINT message, int x, int y)
    {
        view->SendMessage(message, 0, MAKELPARAM(static_cast<unsigned>(x), static_cast<unsigned>(y)));
    }
    static COLORREF PixelAt(CWnd* view, int x, int y)
    {
        CClientDC dc(view);
        return dc.GetPixel(x, y) & 0xFFFFFF;
    }
    static void Paint(CWnd* view)
    {
        view->UpdateWindow();
        AfxPumpWaitingMessages();
    }
    // Sets the valve's value as a delivery from its source does, with good quality.
    void SetValve(LONG value)
    {
        m_valve->SetLong(value);
        m_valve->SetQuality(CPMaker::kQualityGood);
    }
    // Turns whole cycles into the next run second, so that its archive pass records what the
    // test set: a dialog that turns the cycle later would otherwise write that change block
    // after the test measured the day file, before the records it looks for.
    void ArchiveWhatWasSet()
    {
        const LONG second = GetCurrentCycleTime();
        while (GetCurrentCycleTime() == second)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            Cycle();
        }
        Cycle();
    }

    CPMaker* m_valve = nullptr;
    C2StButton* m_button = nullptr;
    int m_pageIndex = -1;
};
} // namespace

// The demo's system variable switches operator input on at run start; switched off, a pressed
// button does nothing and the status bar says why.
TEST_F(OperatorInputDemoTest, TheDemoSwitchesInputOnAndWithInputOffAPressSaysSo)
{
    AddButtonPage();
    m_frame->m_operatorActions = 0;
    StartRun(false);
    EXPECT_EQ(m_frame->m_operatorActions, 1);
    CKorvolibView* view = OpenButtonPage();
    ASSERT_NE(view, nullptr);
    SetValve(0);

    m_frame->m_operatorActions = 0;
    Mouse(view, WM_LBUTTONDOWN, 120, 70);
    Mouse(view, WM_LBUTTONUP, 121, 71);
    EXPECT_EQ(view->m_nOperState, 0);
    EXPECT_EQ(m_valve->GetLong(), 0);
    CString status;
    m_frame->m_wndStatusBar.GetPaneText(0, status);
    EXPECT_NE(std::string(status.GetString()).find("Operator input is switched off"), std::string::npos)
        << status.GetString();

    m_frame->m_operatorActions = 1;
    Mouse(view, WM_LBUTTONDOWN, 120, 70);
    Mouse(view, WM_LBUTTONUP, 121, 71);
    EXPECT_EQ(m_valve->GetLong(), 1);
}

TEST_F(OperatorInputDemoTest, APressedButtonShowsTheNewValueAndTheReleaseIsWrittenRecordedAndLogged)
{
    AddButtonPage();
    StartRun();
    CKorvolibView* view = OpenButtonPage();
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->m_nMode, CKorvolibView::kModeRun);
    ASSERT_EQ(m_button->GetVar(C2StButton::kMainSlot), m_valve);
    ASSERT_TRUE(DayFile().IsActive()) << Why();
    SetValve(0);
    view->Invalidate();
    Paint(view);
    EXPECT_EQ(PixelAt(view, 45, 45), kClosedColour);
    const std::size_t before = DayFileSize();

    Mouse(view, WM_LBUTTONDOWN, 120, 70);
    EXPECT_EQ(view->m_nOperState, 1);
    ASSERT_NE(view->m_pEditTemp, nullptr);
    EXPECT_EQ(view->m_pEditTemp->GetLong(), 1);
    EXPECT_EQ(m_valve->GetLong(), 0);
    Paint(view);
    EXPECT_EQ(PixelAt(view, 45, 45), kOpenColour);
    korvo::test::SaveScreenshot(m_frame->m_hWnd, "demo_pressed_two_state_button.png");

    // Off the button it shows the valve's real value again.
    Mouse(view, WM_MOUSEMOVE, 350, 250);
    EXPECT_EQ(view->m_nOperState, 2);
    Paint(view);
    EXPECT_EQ(PixelAt(view, 45, 45), kClosedColour);
    Mouse(view, WM_MOUSEMOVE, 121, 71);
    EXPECT_EQ(view->m_nOperState, 1);

    const int lines = m_frame->m_lineCounter;
    Mouse(view, WM_LBUTTONUP, 121, 71);
    EXPECT_EQ(view->m_nOperState, 0);
    EXPECT_EQ(m_valve->GetLong(), 1);
    EXPECT_EQ(m_valve->GetWrittenQuality(), 0xC0);
    EXPECT_EQ(m_frame->m_lineCounter, lines + 1);
    Paint(view);
    EXPECT_EQ(PixelAt(view, 45, 45), kOpenColour);

    // One value change record: the time word with its type, then the variable's index and
    // value.
    const auto tail = DayFileTail(before);
    ASSERT_GE(tail.size(), 3u);
    EXPECT_EQ(tail[2] & 0xF8, 0x50);
    const std::string log = EventsLog();
    EXPECT_NE(log.find("Tank 1 inlet valve open"), std::string::npos) << log;
}

TEST_F(OperatorInputDemoTest, WithTheConfirmFlagOkWritesTheValueWithItsCommentAndCancelWritesNothing)
{
    AddButtonPage();
    m_valve->Flags.Confirm = 1;
    StartRun();
    CKorvolibView* view = OpenButtonPage();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(DayFile().IsActive()) << Why();
    SetValve(0);
    ArchiveWhatWasSet();
    const std::size_t before = DayFileSize();
    const int lines = m_frame->m_lineCounter;

    {
        korvo::test::DialogSteps steps;
        // Run mode turns its cycle inside the dialog's loop, which therefore never waits.
        steps.RunWhileBusy();
        steps.Add([] {
            CWnd* dialog = CWnd::FromHandle(::GetActiveWindow());
            korvo::test::Click(*dialog, IDCANCEL);
        });
        Mouse(view, WM_LBUTTONDOWN, 120, 70);
        Mouse(view, WM_LBUTTONUP, 120, 70);
        EXPECT_TRUE(steps.Done());
    }
    EXPECT_EQ(m_valve->GetLong(), 0);
    EXPECT_EQ(m_frame->m_lineCounter, lines);
    EXPECT_EQ(DayFileSize(), before);

    CString title;
    CString oldText;
    CString newText;
    {
        korvo::test::DialogSteps steps;
        // Run mode turns its cycle inside the dialog's loop, which therefore never waits.
        steps.RunWhileBusy();
        steps.Add([&] {
            CWnd* dialog = CWnd::FromHandle(::GetActiveWindow());
            title = korvo::test::ItemText(*dialog, IDC_CHANGE_TEXT1);
            oldText = korvo::test::ItemText(*dialog, IDC_CHANGE_TEXT2);
            newText = korvo::test::ItemText(*dialog, IDC_CHANGE_TEXT3);
            ::SetWindowText(::GetDlgItem(dialog->m_hWnd, IDC_CHANGE_COMMENT), "valve cleaned");
            korvo::test::SaveScreenshot(dialog->m_hWnd, "demo_confirm_value_change.png");
            korvo::test::Click(*dialog, IDOK);
        });
        Mouse(view, WM_LBUTTONDOWN, 120, 70);
        Mouse(view, WM_LBUTTONUP, 120, 70);
        EXPECT_TRUE(steps.Done());
    }
    // The dialog names the valve by its comment and shows both values as the button does.
    EXPECT_EQ(title, m_valve->GetText(kTextComment));
    EXPECT_EQ(oldText, "Closed");
    EXPECT_EQ(newText, "Open");
    EXPECT_EQ(m_valve->GetLong(), 1);
    EXPECT_EQ(m_valve->GetWrittenQuality(), 0xC0);
    EXPECT_EQ(m_frame->m_lineCounter, lines + 2);
    const auto tail = DayFileTail(before);
    ASSERT_GE(tail.size(), 3u);
    EXPECT_EQ(tail[2] & 0xF8, 0x50);
    const std::string comment = "valve cleaned";
    const auto at = std::search(tail.begin(), tail.end(), comment.begin(), comment.end());
    ASSERT_NE(at, tail.end());
    ASSERT_GE(at - tail.begin(), 3);
    EXPECT_EQ(*(at - 1) & 0xF8, 0xF0);
    EXPECT_EQ(*(at + static_cast<long>(comment.size())), 0);
    const std::string log = EventsLog();
    EXPECT_NE(log.find("Tank 1 inlet valve open"), std::string::npos) << log;
    EXPECT_NE(log.find("valve cleaned"), std::string::npos) << log;
}

// Trend graph windows in the whole program on the demo plant in run mode, on the program's
// clock: command 1144 opens the real settings sheet, variables dropped on its radio buttons
// become the curves, OK opens a live window that the run cycle feeds and draws, its cursor is
// held and shows the values at that time, a minimised window draws bare curves, closing the
// last window numbers the next one 1 again, and a window of a past period is filled from the
// run's day files.
#include "korvo/app/MainFrame.h"
#include "korvo/app/RunServices.h"
#include "korvo/model/PMaker.h"
#include "korvo/model/ShiftCalendarFile.h"
#include "korvo/tools/GraphSplitter.h"
#include "korvo/tools/GraphValList.h"
#include "korvo/tools/GraphWnd.h"
#include "korvo/tools/SetGraphWndSheet.h"
#include "korvo/tools/SetGraphWndSheetSettings.h"
#include "korvo/util/LocaleTime.h"
#include "lang/Resource.h"
#include "lang/ids/Tools.h"

#include "platform/base/Clock.h"
#include "platform/ui/InputSimulation.h"
#include "platform/ui/ListCtrl.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/VirtualKeys.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"
#include "tests/korvo/app/DemoProjectFixture.h"
#include "tests/support/PngPicture.h"
#include "tests/support/Screenshot.h"

#include <gtest/gtest.h>

#include <bit>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace
{
class ClockedServices : public RunServices
{
public:
    void Sleep(DWORD milliseconds) override
    {
        if (m_clock)
            m_clock->Advance(milliseconds);
        else
            RunServices::Sleep(milliseconds);
    }
    ManualClock* m_clock = nullptr;
};

class TrendGraphWindowTest : public korvo::test::DemoProjectTest
{
protected:
    void SetUp() override
    {
        OpenDemo(1000, 720, &m_services);
        m_frame->m_accessLevel = 19;
        m_frame->m_sleep = 0;
        const LONGLONG hour = GetCalendarTime() / 3600 * 3600;
        m_clock.Set(hour * 1000, 1000);
        SetClock(&m_clock);
        m_services.m_clock = &m_clock;
        // The run writes day files, from which windows of a past period are filled.
        std::filesystem::copy_file(m_folder + "/demo/shiftcal.dat",
                                   HostPath(GetShiftCalendarPath(m_frame->m_exeFile).GetString()),
                                   std::filesystem::copy_options::overwrite_existing);
        const std::string archiveFolder = m_folder + "/archive";
        std::filesystem::create_directories(archiveFolder);
        m_frame->m_archiveFile = SystemPath(archiveFolder);
        m_frame->m_dayFileOption = TRUE;
        m_frame->m_archivePageOption = 1;
        m_frame->OnStartStopRun();
        ASSERT_EQ(m_frame->m_runFlag, 1) << Why();
        m_frame->OnRunCycle(); // the servers
        // Level 0 may use trend graphs.
        m_frame->m_accessLevel = 0;
    }
    void TearDown() override
    {
        DemoProjectTest::TearDown();
        m_services.m_clock = nullptr;
        SetClock(nullptr);
    }

    void Cycles(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            m_clock.Advance(1000);
            Cycle();
        }
    }

    CSetGraphWndSheet* OpenSheet()
    {
        m_frame->SendMessage(WM_COMMAND, ID_TREND_GRAPH, 0);
        AfxPumpWaitingMessages();
        return dynamic_cast<CSetGraphWndSheet*>(m_frame->m_pGraphSheet);
    }

    // A page object's variable released over a radio button of the variable page.
    static void DropOnRadio(CSetGraphWndSheet& sheet, UINT radio, const char* name)
    {
        sheet.SetActivePage(&sheet.m_variablePage);
        RECT r{};
        sheet.m_variablePage.GetDlgItem(static_cast<int>(radio))->GetWindowRect(&r);
        const POINT centre{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        CSeam<TrendSheetDropLink>::Get()->DropVariable(centre, name);
    }

    static void Click(CWnd& page, UINT id)
    {
        page.SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                         reinterpret_cast<LPARAM>(page.GetDlgItem(static_cast<int>(id))->m_hWnd));
    }

    // The demo's work list keeps separate axes: the common one is switched on as an operator would.
    static void UseCommonAxis(CSetGraphWndSheet& sheet)
    {
        sheet.SetActivePage(&sheet.m_limitsPage);
        if (!sheet.Graph().m_nCommonAxis)
            Click(sheet.m_limitsPage, IDC_GRAPH_COMMON_AXIS);
        ASSERT_TRUE(sheet.Graph().m_nCommonAxis);
    }

    static void Type(CWnd& page, UINT id, const char* text)
    {
        CWnd* edit = page.GetDlgItem(static_cast<int>(id));
        edit->SetWindowText(text);
        page.SendMessage(WM_COMMAND, MAKEWPARAM(id, EN_KILLFOCUS), reinterpret_cast<LPARAM>(edit->m_hWnd));
    }

    // Little-endian fields of the settings file.
    std::vector<unsigned char> CofBytes(std::size_t offset, std::size_t count) const
    {
        std::ifstream file(m_folder + "/korvo.cof", std::ios::binary);
        file.seekg(static_cast<std::streamoff>(offset));
        std::vector<unsigned char> bytes(count);
        file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(count));
        return bytes;
    }
    static std::vector<unsigned char> Le(std::initializer_list<std::pair<DWORD, int>> fields)
    {
        std::vector<unsigned char> bytes;
        for (const auto& [value, size] : fields)
            for (int i = 0; i < size; ++i)
                bytes.push_back(static_cast<unsigned char>(value >> (8 * i)));
        return bytes;
    }

    // The value column's title: the time at the cursor.
    static std::string ValueHeader(CListCtrl& list)
    {
        char text[80] = {};
        LVCOLUMN column{};
        column.mask = LVCF_TEXT;
        column.pszText = text;
        column.cchTextMax = sizeof text;
        list.GetColumn(3, &column);
        return text;
    }
    static CLocaleTime CursorTime(const CGraphWnd& pane)
    {
        return CLocaleTime(static_cast<LONGLONG>(pane.GetTimeAxis().m_nBegin) +
                           static_cast<LONGLONG>(pane.GetCursorIndex()) * pane.GetInterval());
    }

    CGraphSplitter* OkAndTakeWindow(CSetGraphWndSheet* sheet)
    {
        CSetGraphWndSheet::s_pLastWindow = nullptr;
        sheet->SendMessage(WM_COMMAND, IDOK, 0);
        AfxPumpWaitingMessages();
        return CSetGraphWndSheet::s_pLastWindow;
    }

    ClockedServices m_services;
    ManualClock m_clock{0, 0};
};
} // namespace

TEST_F(TrendGraphWindowTest, TheSheetOpensALiveWindowThatTheRunCycleFeeds)
{
    CSetGraphWndSheet* sheet = OpenSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(m_frame->m_graphSheetOpen);
    EXPECT_TRUE(::IsWindowVisible(sheet->GetDlgItem(IDOK)->m_hWnd));
    EXPECT_TRUE(::IsWindowVisible(sheet->GetDlgItem(IDCANCEL)->m_hWnd));

    // LEVEL dropped on curve 1, FLOW on curve 3.
    DropOnRadio(*sheet, IDC_GRAPH_CURVE1, "LEVEL");
    DropOnRadio(*sheet, IDC_GRAPH_CURVE3, "FLOW");
    UseCommonAxis(*sheet);
    EXPECT_EQ(sheet->m_nCurrentCurve, 2);
    EXPECT_GE(sheet->m_choices[0], 0);
    EXPECT_EQ(sheet->m_choices[1], -1);
    EXPECT_GE(sheet->m_choices[2], 0);
    korvo::test::SaveScreenshot(sheet->m_hWnd, "trend-sheet-variables.png");
    sheet->SetActivePage(&sheet->m_timePage);
    AfxPumpWaitingMessages();
    korvo::test::SaveScreenshot(sheet->m_hWnd, "trend-sheet-time-colours.png");
    sheet->SetActivePage(&sheet->m_limitsPage);
    for (UINT id : {IDC_GRAPH_LIMIT1, IDC_GRAPH_LIMIT2, IDC_GRAPH_LIMIT3, IDC_GRAPH_LIMIT4})
        Click(sheet->m_limitsPage, id);
    AfxPumpWaitingMessages();
    korvo::test::SaveScreenshot(sheet->m_hWnd, "trend-sheet-axis-limits.png");
    const COLORREF third = sheet->Graph().m_curveColours[2];

    CGraphSplitter* window = OkAndTakeWindow(sheet);
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(m_frame->m_graphSheetOpen);
    EXPECT_EQ(m_frame->GetGraphCount(), 1);
    CString caption;
    window->GetWindowText(caption);
    EXPECT_EQ(std::string(caption), "Trend graph 1");
    CGraphWnd* pane = window->GetGraphWnd();
    ASSERT_NE(pane, nullptr);
    // Curves 1 and 3 became curves 1 and 2; the second keeps the colour chosen for curve 3.
    EXPECT_EQ(pane->GetCurveCount(), 2);
    EXPECT_STREQ(pane->GetCurveVariable(1)->GetNameText(), "FLOW");
    EXPECT_EQ(pane->GetSettings().m_curveColours[1], third);
    // The settings are kept for the next sheet, without the variables, and in the settings
    // file's graph slots.
    const TrendGraphSettings& kept = GetSetGraphWndSheetSettings().m_graph;
    EXPECT_EQ(kept.m_nCurves, 2);
    EXPECT_EQ(GetSetGraphWndSheetSettings().m_limits.m_show[0] & 1, 1);
    EXPECT_EQ(GetCurrentTrendGraphSettings().m_nCurves, 2);
    EXPECT_EQ(CofBytes(4375, 16), Le({{kept.m_curveColours[0], 4},
                                      {kept.m_curveColours[1], 4},
                                      {kept.m_curveColours[2], 4},
                                      {kept.m_curveColours[3], 4}}));
    EXPECT_EQ(CofBytes(4647, 34), Le({{kept.m_nHistory, 2},
                                      {kept.m_nSheetOption, 2},
                                      {kept.m_nShiftStep, 4},
                                      {0, 4},
                                      {kept.m_nSpan, 4},
                                      {kept.m_nInterval, 4},
                                      {2, 2},
                                      {1, 2},
                                      {0, 2},
                                      {std::bit_cast<DWORD>(kept.m_fAxisLow), 4},
                                      {std::bit_cast<DWORD>(kept.m_fAxisHigh), 4}}));
    // The limit block: three colours, then the four shown lines.
    EXPECT_EQ(CofBytes(4685, 16), Le({{GetSetGraphWndSheetSettings().m_limits.m_crInner, 4},
                                      {GetSetGraphWndSheetSettings().m_limits.m_crOuter, 4},
                                      {GetSetGraphWndSheetSettings().m_limits.m_crThird, 4},
                                      {1, 1},
                                      {1, 1},
                                      {1, 1},
                                      {1, 1}}));

    window->SetWindowPos(nullptr, 0, 0, 640, 420, SWP_NOMOVE | SWP_NOZORDER);
    AfxPumpWaitingMessages();
    Cycles(240);
    AfxPumpWaitingMessages();
    EXPECT_GT(pane->GetCount(), 60);
    int valid = 0;
    for (int i = 0; i < pane->GetRingSize(); ++i)
        valid += pane->IsSlotValid(0, i) ? 1 : 0;
    EXPECT_GT(valid, 60);
    EXPECT_TRUE(pane->GetLimitState(2) & CGraphWnd::kLimitKnown);
    const std::string live = korvo::test::SaveScreenshot(window->m_hWnd, "trend-window-live.png");
    korvo::test::PngPicture picture(live);
    ASSERT_FALSE(picture.IsEmpty());

    // The cursor held in the middle of the plot: the value list shows that sample's time.
    const RECT plot = pane->GetPlotRect();
    const CPoint middle((plot.left + plot.right) / 2, (plot.top + plot.bottom) / 2);
    pane->OnLButtonDown(MK_LBUTTON, middle);
    EXPECT_TRUE(pane->IsHeld());
    const int held = pane->GetCursorIndex();
    EXPECT_LT(held, pane->GetCount() - 1);
    Cycles(5);
    EXPECT_EQ(pane->GetCursorIndex(), held);
    EXPECT_GT(pane->GetHoldQueueSize(), 0);
    CListCtrl* list = window->GetValueListCtrl();
    ASSERT_NE(list, nullptr);
    EXPECT_NE(std::string(list->GetItemText(0, 3)), "");
    // A live window of a day or less shows the time of day alone, with seconds below a minute.
    EXPECT_EQ(ValueHeader(*list), std::string(CursorTime(*pane).FormatTime(TRUE, TRUE, FALSE, TRUE)));
    AfxPumpWaitingMessages();
    korvo::test::SaveScreenshot(window->m_hWnd, "trend-window-held-cursor.png");
    pane->OnLButtonUp(0, middle);
    EXPECT_FALSE(pane->IsHeld());
    EXPECT_EQ(pane->GetHoldQueueSize(), 0);
    EXPECT_FALSE(pane->IsCursorFollowing());

    // The minimised layout: curves over the whole client area.
    RECT client{};
    pane->GetClientRect(&client);
    pane->Layout(SIZE_MINIMIZED, client.right, client.bottom);
    EXPECT_TRUE(pane->IsMinimisedLayout());
    pane->Invalidate(TRUE);
    AfxPumpWaitingMessages();
    korvo::test::SaveScreenshot(pane->m_hWnd, "trend-window-minimised-layout.png");
    pane->Layout(SIZE_RESTORED, client.right, client.bottom);

    // Closing the last window: the next one is number 1 again.
    window->DestroyWindow();
    AfxPumpWaitingMessages();
    EXPECT_EQ(m_frame->GetGraphCount(), 0);
    EXPECT_EQ(m_frame->m_graphWindowCounter, 0);
    sheet = OpenSheet();
    ASSERT_NE(sheet, nullptr);
    DropOnRadio(*sheet, IDC_GRAPH_CURVE1, "LEVEL");
    window = OkAndTakeWindow(sheet);
    ASSERT_NE(window, nullptr);
    window->GetWindowText(caption);
    EXPECT_EQ(std::string(caption), "Trend graph 1");
    m_frame->SendMessage(WM_COMMAND, ID_RUN_START_STOP, 0);
    AfxPumpWaitingMessages();
    EXPECT_EQ(m_frame->GetGraphCount(), 0);
}

TEST_F(TrendGraphWindowTest, AWindowOfAPastPeriodIsFilledFromTheDayFiles)
{
    Cycles(600);
    const LONG now = static_cast<LONG>(m_clock.CalendarMilliseconds() / 1000);
    CSetGraphWndSheet* sheet = OpenSheet();
    ASSERT_NE(sheet, nullptr);
    DropOnRadio(*sheet, IDC_GRAPH_CURVE1, "LEVEL");
    DropOnRadio(*sheet, IDC_GRAPH_CURVE2, "FLOW");
    UseCommonAxis(*sheet);
    sheet->SetActivePage(&sheet->m_timePage);
    CSetGraphTimeColorPage& page = sheet->m_timePage;
    Click(page, IDC_GRAPH_HISTORY);
    // Five minutes from eight minutes ago; the duration becomes the absolute start at OK.
    Type(page, IDC_GRAPH_START, "0-00:08:00");
    EXPECT_FALSE(sheet->m_bAbsoluteStart);
    EXPECT_EQ(sheet->Graph().m_nStart, 480u);
    korvo::test::SaveScreenshot(sheet->m_hWnd, "trend-sheet-history.png");

    CGraphSplitter* window = OkAndTakeWindow(sheet);
    ASSERT_NE(window, nullptr);
    CGraphWnd* pane = window->GetGraphWnd();
    ASSERT_NE(pane, nullptr);
    EXPECT_FALSE(pane->IsLive());
    EXPECT_EQ(pane->GetSettings().m_nStart, static_cast<DWORD>(now - 480));
    EXPECT_EQ(GetSetGraphWndSheetSettings().m_graph.m_nStart, static_cast<DWORD>(now - 480));
    // The real variables are back in the window after the replay.
    EXPECT_EQ(pane->GetCurveVariable(0), m_document->FindPMakerByName("LEVEL"));
    int valid = 0;
    for (int i = 0; i < pane->GetRingSize(); ++i)
        valid += pane->IsSlotValid(0, i) ? 1 : 0;
    EXPECT_GT(valid, 50) << "samples replayed";
    window->SetWindowPos(nullptr, 0, 0, 640, 420, SWP_NOMOVE | SWP_NOZORDER);
    AfxPumpWaitingMessages();
    korvo::test::SaveScreenshot(window->m_hWnd, "trend-window-history.png");
    // A window of a past period shows the short date before the time.
    ASSERT_NE(window->GetValueListCtrl(), nullptr);
    const CLocaleTime at = CursorTime(*pane);
    EXPECT_EQ(ValueHeader(*window->GetValueListCtrl()),
              std::string(at.FormatShortDate() + " " + at.FormatTime(TRUE, TRUE, FALSE, TRUE)));
    // A window of a past period is not fed by the run cycle.
    const int count = pane->GetCount();
    Cycles(10);
    EXPECT_EQ(pane->GetCount(), count);

    // The sheet opens again with the absolute start that the duration gave.
    sheet = OpenSheet();
    ASSERT_NE(sheet, nullptr);
    sheet->SetActivePage(&sheet->m_timePage);
    CString start;
    sheet->m_timePage.GetDlgItemText(IDC_GRAPH_START, start);
    EXPECT_EQ(std::string(start),
              std::string(CLocaleTime(static_cast<LONGLONG>(now - 480)).FormatDateTime(TRUE, TRUE, TRUE)));
    sheet->SendMessage(WM_COMMAND, IDCANCEL, 0);
    AfxPumpWaitingMessages();
    EXPECT_FALSE(m_frame->m_graphSheetOpen);
    EXPECT_EQ(m_frame->GetGraphCount(), 1);
}

// What make run does as an operator: the sheet from the menu command, LEVEL typed into the
// search box, which has the focus, Return.
TEST_F(TrendGraphWindowTest, TheKeyboardAloneOpensAWindowOfTheTypedVariable)
{
    m_frame->SendMessage(WM_COMMAND, ID_TREND_GRAPH, 0);
    auto* opened = dynamic_cast<CSetGraphWndSheet*>(m_frame->m_pGraphSheet);
    ASSERT_NE(opened, nullptr);
    AfxPumpWaitingMessages();
    // The window manager activates the new window.
    ::SetActiveWindow(opened->m_hWnd);
    AfxPumpWaitingMessages();
    CSetGraphWndSheet* sheet = opened;
    ASSERT_NE(sheet, nullptr);
    const auto key = [](UINT vk) {
        HWND focus = ::GetFocus();
        ASSERT_NE(focus, nullptr);
        SimulateKey(focus, vk);
        AfxPumpWaitingMessages();
    };
    EXPECT_EQ(::GetFocus(), sheet->m_variablePage.GetDlgItem(IDC_GRAPH_SEARCH)->m_hWnd);
    CWnd* search = sheet->m_variablePage.GetDlgItem(IDC_GRAPH_SEARCH);
    CString before;
    search->GetWindowText(before);
    EXPECT_FALSE(before.IsEmpty()) << "the list's first row is preselected";
    for (UINT letter : {'L', 'E', 'V', 'E', 'L'})
        key(letter);
    // The typed name replaces the preselected one instead of being appended to it.
    CString typed;
    search->GetWindowText(typed);
    EXPECT_STRCASEEQ(typed, "LEVEL");
    EXPECT_GE(sheet->m_choices[0], 0);
    CSetGraphWndSheet::s_pLastWindow = nullptr;
    key(VK_RETURN);
    CGraphSplitter* window = CSetGraphWndSheet::s_pLastWindow;
    ASSERT_NE(window, nullptr);
    ASSERT_NE(window->GetGraphWnd(), nullptr);
    EXPECT_STREQ(window->GetGraphWnd()->GetCurveVariable(0)->GetNameText(), "LEVEL");
    EXPECT_FALSE(m_frame->m_graphSheetOpen);
}

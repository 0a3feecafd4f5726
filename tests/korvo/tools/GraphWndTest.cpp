// The trend graph pane's sampling on the manual clock: where the rings start, samples that are
// due or not, gaps, restarts, shifts of the time axis (also with a span that is no multiple of
// the step), the sum curve, the hold queue and its limit, blocks out of range, and values that
// are no numbers.
#include "korvo/tools/GraphWnd.h"

#include "korvo/model/MainFrameState.h"
#include "korvo/model/PMaker.h"
#include "korvo/model/RunCycleState.h"
#include "korvo/tools/TrendGraphDefinition.h"

#include "platform/ui/DC.h"
#include "platform/ui/GdiObject.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace
{
class ClockHost : public TrendGraphHost
{
public:
    CWnd* GetMainWindow() override { return nullptr; }
    LONG& ReplayClock() override { return clock; }
    WORD NextWindowNumber() override { return ++counter; }
    void AddGraph(std::unique_ptr<CTrendGraphDefinition>) override {}
    void RemoveGraph(UINT) override {}
    void RestartGraphPhase() override {}
    void SetGraphSheet(CWnd*) override {}
    void SaveGraphSettings() override {}
    CString GetDearchiveFolder() override { return CString(); }

    LONG clock = 0;
    WORD counter = 0;
};

struct Timing
{
    DWORD span;
    DWORD step;
    DWORD interval;
};

class GraphWndTest : public testing::Test
{
protected:
    ~GraphWndTest() override { ResetRunCycleState(); }

    CPMaker& Float(const char* name, float value)
    {
        auto variable = std::make_unique<CPMaker>();
        variable->PMakerType = 0x81;
        variable->Flags.ConstType = kValueFloat;
        variable->SetText(kPMakerName, name);
        variable->SetFloat(value);
        variable->SetStoredQuality(CPMaker::kQualityGood);
        m_variables.push_back(std::move(variable));
        return *m_variables.back();
    }

    // A pane of `curves` float variables started at t0 and fed by the run-cycle clock.
    std::unique_ptr<CGraphWnd> Open(Timing timing, LONG t0, int curves = 1, BOOL sum = FALSE)
    {
        auto settings = std::make_unique<TrendGraphSettings>();
        settings->m_nSpan = timing.span;
        settings->m_nShiftStep = timing.step;
        settings->m_nInterval = timing.interval;
        settings->m_nCurves = curves;
        settings->m_nCommonAxis = 1;
        settings->m_nSumCurve = sum ? 1 : 0;
        CPMaker* variables[4] = {};
        for (int k = 0; k < curves; ++k)
            variables[k] = &Float(k == 0 ? "LEVEL" : "FLOW", 1.0f + k);
        host.clock = t0;
        auto pane = std::make_unique<CGraphWnd>();
        pane->Init(nullptr, std::move(settings), std::make_unique<TrendLimitSettings>(), variables);
        pane->SetReplay(FALSE);
        pane->Layout(SIZE_RESTORED, 400, 220);
        return pane;
    }

    // What the run cycle does after new samples: every row redrawn within the dirty area.
    static void DrawDirty(CGraphWnd& pane)
    {
        CDC dc;
        dc.CreateCompatibleDC(nullptr);
        CBitmap bitmap;
        bitmap.CreateBitmap(400, 220, 1, 32, nullptr);
        CBitmap* old = dc.SelectObject(&bitmap);
        dc.IntersectClipRect(&pane.GetDirtyRect());
        for (int k = 0; k < pane.GetRowCount(); ++k)
            pane.Draw(&dc, FALSE, k);
        dc.SelectObject(old);
    }

    BOOL SampleAt(CGraphWnd& pane, LONG t)
    {
        SetCurrentCycleTime(t);
        return pane.UpdateSamples();
    }

    // Whether slot `slot` of row 0 holds a sample.
    static std::vector<int> ValidSlots(const CGraphWnd& pane, int row = 0)
    {
        std::vector<int> slots;
        for (int i = 0; i < pane.GetRingSize(); ++i)
            if (pane.IsSlotValid(row, i))
                slots.push_back(i);
        return slots;
    }

    ClockHost host;
    CSeam<TrendGraphHost>::CScoped installed{&host};
    std::vector<std::unique_ptr<CPMaker>> m_variables;
};

TEST_F(GraphWndTest, TheRingsStartAtTheReplayClock)
{
    struct Case
    {
        LONG t0;
        int write;
        DWORD next;
        DWORD axisEnd;
    };
    // 300 s span, 60 s step, 3 s interval.
    const Case cases[] = {
        {120, 0, 120, 420},  // on a step and an interval boundary
        {121, 1, 123, 420},  // off the interval boundary: one slot more
        {150, 10, 150, 420}, // half a step in
        {179, 20, 180, 420}, // just before the next step
        {180, 0, 180, 480},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.t0);
        auto pane = Open({300, 60, 3}, c.t0);
        EXPECT_EQ(pane->GetRingSize(), 101);
        EXPECT_EQ(pane->GetWriteIndex(), c.write);
        EXPECT_EQ(pane->GetCount(), c.write);
        EXPECT_EQ(pane->GetCursorIndex(), c.write - 1);
        EXPECT_EQ(pane->GetNextSampleTime(), c.next);
        EXPECT_EQ(pane->GetTimeAxis().m_nEnd, c.axisEnd);
        EXPECT_EQ(pane->GetTimeAxis().m_nBegin, c.axisEnd - 300);
    }
}

TEST_F(GraphWndTest, ASampleIsStoredFromItsDueTimeOnAndGapsStayEmpty)
{
    auto pane = Open({300, 60, 3}, 121); // next sample 123 in slot 1
    EXPECT_FALSE(SampleAt(*pane, 122));  // a second early
    EXPECT_TRUE(ValidSlots(*pane).empty());
    EXPECT_TRUE(SampleAt(*pane, 123)); // exactly due
    EXPECT_EQ(ValidSlots(*pane), (std::vector<int>{1}));
    EXPECT_EQ(pane->GetCount(), 2);
    EXPECT_FALSE(SampleAt(*pane, 125)); // the next is due at 126

    // Four intervals missed: four empty slots before the new sample.
    EXPECT_TRUE(SampleAt(*pane, 126 + 4 * 3));
    EXPECT_EQ(ValidSlots(*pane), (std::vector<int>{1, 6}));
    EXPECT_EQ(pane->GetCount(), 7);
    EXPECT_EQ(pane->GetWriteIndex(), 7);
    EXPECT_EQ(pane->GetCursorIndex(), 6);
    EXPECT_EQ(pane->GetNextSampleTime(), 141u);
}

TEST_F(GraphWndTest, APauseLongerThanTheRingRestartsWithTheNewestSampleAlone)
{
    auto pane = Open({300, 60, 3}, 120);
    for (LONG t = 120; t <= 150; t += 3)
        SampleAt(*pane, t);
    ASSERT_EQ(ValidSlots(*pane).size(), 11u);
    // 102 intervals after the next sample time (153): more than the ring's 101 slots.
    const LONG t = 153 + 102 * 3 + 1; // 460
    EXPECT_TRUE(SampleAt(*pane, t));
    // The sample sits at (t mod step) / interval.
    EXPECT_EQ(ValidSlots(*pane), (std::vector<int>{(460 % 60) / 3}));
    EXPECT_EQ(pane->GetCount(), (460 % 60) / 3 + 1);
    EXPECT_EQ(pane->GetStartIndex(), 0);
    EXPECT_EQ(pane->GetTimeAxis().m_nEnd, 420u + 300u);
    EXPECT_EQ(pane->GetNextSampleTime(), 462u);
    // The whole client area is redrawn.
    EXPECT_EQ(pane->GetDirtyRect().left, 0);
    EXPECT_EQ(pane->GetDirtyRect().right, 400);

    // Exactly the ring's length missed is still a gap, not a restart.
    auto gap = Open({300, 60, 3}, 120);
    SampleAt(*gap, 120);
    EXPECT_TRUE(SampleAt(*gap, 123 + 101 * 3));
    EXPECT_EQ(gap->GetStartIndex(), 20 * ((123 + 101 * 3 - 420) / 60 + 1) % 101);
}

TEST_F(GraphWndTest, PassingTheAxisEndShiftsByWholeStepsAndMovesTheStartIndex)
{
    auto pane = Open({300, 60, 3}, 0);
    for (LONG t = 0; t <= 300; t += 3)
        EXPECT_TRUE(SampleAt(*pane, t));
    EXPECT_EQ(pane->GetCount(), 101);
    EXPECT_EQ(pane->GetStartIndex(), 0);
    EXPECT_EQ(pane->GetTimeAxis().m_nEnd, 300u);

    EXPECT_TRUE(SampleAt(*pane, 303));
    EXPECT_EQ(pane->GetStartIndex(), 20);
    EXPECT_EQ(pane->GetTimeAxis().m_nBegin, 60u);
    EXPECT_EQ(pane->GetTimeAxis().m_nEnd, 360u);
    EXPECT_EQ(pane->GetShiftThreshold(), 360u);
    // Slots from time 60 to 303.
    EXPECT_EQ(pane->GetCount(), (303 - 60) / 3 + 1);
    EXPECT_EQ(pane->GetCursorIndex(), pane->GetCount() - 1);
}

TEST_F(GraphWndTest, WithASpanThatIsNoMultipleOfTheStepLaterShiftsFollowTheStep)
{
    auto pane = Open({100, 30, 1}, 0);
    EXPECT_EQ(pane->GetShiftThreshold(), 100u);
    for (LONG t = 0; t <= 100; ++t)
        SampleAt(*pane, t);
    EXPECT_EQ(pane->GetTimeAxis().m_nEnd, 100u);
    SampleAt(*pane, 101);
    // The axis moved by one step; the next shift comes at the next multiple of the step.
    EXPECT_EQ(pane->GetTimeAxis().m_nEnd, 130u);
    EXPECT_EQ(pane->GetShiftThreshold(), 120u);
    for (LONG t = 102; t <= 120; ++t)
        SampleAt(*pane, t);
    EXPECT_EQ(pane->GetTimeAxis().m_nEnd, 130u);
    SampleAt(*pane, 121);
    EXPECT_EQ(pane->GetTimeAxis().m_nEnd, 160u);
    EXPECT_EQ(pane->GetShiftThreshold(), 150u);
    EXPECT_EQ(pane->GetStartIndex(), 60);
}

TEST_F(GraphWndTest, TheSumCurveIsValidOnlyWhereEveryCurveIs)
{
    auto pane = Open({300, 60, 3}, 0, 2, TRUE);
    ASSERT_EQ(pane->GetRowCount(), 3);
    CPMaker& level = *m_variables[0];
    CPMaker& flow = *m_variables[1];
    level.SetFloat(2.5f);
    flow.SetFloat(4.0f);
    SampleAt(*pane, 0);
    flow.SetStoredQuality(CPMaker::kQualityBad);
    SampleAt(*pane, 3);
    EXPECT_TRUE(pane->IsSlotValid(2, 0));
    EXPECT_FLOAT_EQ(pane->GetSlotValue(2, 0), 6.5f);
    EXPECT_TRUE(pane->IsSlotValid(0, 1));
    EXPECT_FALSE(pane->IsSlotValid(1, 1));
    EXPECT_FALSE(pane->IsSlotValid(2, 1));
}

TEST_F(GraphWndTest, ValuesThatAreNoNumbersAreInvalidSlots)
{
    auto pane = Open({300, 60, 3}, 0);
    CPMaker& level = *m_variables[0];
    const float cases[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                           -std::numeric_limits<float>::infinity()};
    LONG t = 0;
    for (float value : cases)
    {
        level.SetFloat(value);
        SampleAt(*pane, t);
        t += 3;
    }
    level.SetFloat(7.0f);
    SampleAt(*pane, t);
    EXPECT_EQ(ValidSlots(*pane), (std::vector<int>{3}));
    // The axis saw only the good value.
    EXPECT_FLOAT_EQ(pane->GetValueAxis(0)->m_fDataMin, 7.0f);
    EXPECT_FLOAT_EQ(pane->GetValueAxis(0)->m_fDataMax, 7.0f);
}

TEST_F(GraphWndTest, HeldSamplesQueueUpToFiftyAndTheRestBecomesAGap)
{
    auto pane = Open({600, 60, 3}, 0);
    SampleAt(*pane, 0);
    pane->BeginHold();
    for (int i = 1; i <= 60; ++i)
        EXPECT_FALSE(SampleAt(*pane, 3 * i));
    EXPECT_EQ(pane->GetHoldQueueSize(), CGraphWnd::kHoldQueueSize);
    EXPECT_EQ(ValidSlots(*pane), (std::vector<int>{0}));
    pane->EndHold();
    EXPECT_TRUE(SampleAt(*pane, 183));
    EXPECT_EQ(pane->GetHoldQueueSize(), 0);
    std::vector<int> expected;
    for (int i = 0; i <= 50; ++i)
        expected.push_back(i);
    expected.push_back(61); // 51 to 60 were lost
    EXPECT_EQ(ValidSlots(*pane), expected);
}

TEST_F(GraphWndTest, BlocksOutOfRangeAreBroughtIntoTheSheetsRanges)
{
    struct Case
    {
        Timing timing;
        int slots;
    };
    const Case cases[] = {
        {{300, 60, 0}, 301},           // no interval: one second
        {{4000000000u, 60, 1}, 16383}, // a span far beyond the ring's limit
        {{300, 0, 3}, 101},            // no step
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.slots);
        auto pane = Open(c.timing, 1000);
        EXPECT_EQ(pane->GetRingSize(), c.slots);
        EXPECT_GE(pane->GetSettings().m_nShiftStep, 1u);
        EXPECT_TRUE(SampleAt(*pane, 1000 + 7 * static_cast<LONG>(pane->GetInterval())));
    }
}

TEST_F(GraphWndTest, AValueOutsideTheScaleRescalesAndOtherwiseOnlyTheNewColumnsAreDirty)
{
    auto pane = Open({300, 60, 3}, 0);
    CPMaker& level = *m_variables[0];
    level.SetFloat(10.0f);
    SampleAt(*pane, 0);
    DrawDirty(*pane);
    level.SetFloat(20.0f);
    SampleAt(*pane, 3);
    DrawDirty(*pane);
    EXPECT_FALSE(pane->HasPendingExtents());
    level.SetFloat(15.0f);
    SampleAt(*pane, 6);
    const RECT& dirty = pane->GetDirtyRect();
    const RECT& plot = pane->GetPlotRect();
    // A value inside the scale: only the columns from the previous sample to the new one.
    EXPECT_GT(dirty.left, plot.left);
    EXPECT_LT(dirty.right, plot.left + 40);
    EXPECT_EQ(dirty.top, plot.top);
    EXPECT_EQ(dirty.bottom, plot.bottom + 1);
    level.SetFloat(1000.0f);
    SampleAt(*pane, 9);
    EXPECT_EQ(pane->GetDirtyRect().left, 0);
    EXPECT_GE(pane->GetValueAxis(0)->m_fHighest, 1000.0f);
}
} // namespace

namespace
{
// A 32-bit picture the pane draws into, as the run cycle's off-screen buffer.
class PaneCanvas
{
public:
    PaneCanvas(int width, int height) : m_width(width), m_height(height)
    {
        m_dc.CreateCompatibleDC(nullptr);
        m_bitmap.CreateBitmap(width, height, 1, 32, nullptr);
        m_old = m_dc.SelectObject(&m_bitmap);
    }
    ~PaneCanvas() { m_dc.SelectObject(m_old); }
    CDC& DC() { return m_dc; }
    std::vector<BYTE> Pixels()
    {
        std::vector<BYTE> bytes(static_cast<std::size_t>(m_width) * m_height * 4);
        m_bitmap.GetBitmapBits(static_cast<DWORD>(bytes.size()), bytes.data());
        return bytes;
    }

private:
    int m_width;
    int m_height;
    CDC m_dc;
    CBitmap m_bitmap;
    CBitmap* m_old = nullptr;
};
} // namespace

TEST_F(GraphWndTest, RedrawingOnlyTheDirtyAreasGivesTheSamePictureAsAFullRedraw)
{
    auto pane = Open({300, 60, 3}, 0, 2, TRUE);
    CPMaker& level = *m_variables[0];
    CPMaker& flow = *m_variables[1];
    PaneCanvas partial(400, 220);
    LONG t = 0;
    auto feed = [&](float a, float b) {
        level.SetFloat(a);
        flow.SetFloat(b);
        SampleAt(*pane, t);
        t += 3;
    };
    feed(2.0f, 8.0f);
    feed(9.0f, 1.0f);
    for (int k = 0; k < pane->GetRowCount(); ++k)
        pane->Draw(&partial.DC(), TRUE, k);
    int partialSteps = 0;
    for (int i = 0; i < 40; ++i)
    {
        // Values within the scale, with a gap now and then.
        if (i % 9 == 4)
            t += 6;
        feed(3.0f + static_cast<float>(i % 5), 7.0f - static_cast<float>(i % 3));
        const RECT dirty = pane->GetDirtyRect();
        if (dirty.left > 0 || dirty.right < 400)
            ++partialSteps;
        const int saved = partial.DC().SaveDC();
        partial.DC().IntersectClipRect(&dirty);
        for (int k = 0; k < pane->GetRowCount(); ++k)
            pane->Draw(&partial.DC(), FALSE, k);
        partial.DC().RestoreDC(saved);
    }
    EXPECT_GT(partialSteps, 30) << "most steps redraw only the new columns";
    PaneCanvas full(400, 220);
    for (int k = 0; k < pane->GetRowCount(); ++k)
        pane->Draw(&full.DC(), TRUE, k);
    const std::vector<BYTE> expected = full.Pixels();
    const std::vector<BYTE> got = partial.Pixels();
    ASSERT_EQ(got.size(), expected.size());
    int differing = 0;
    for (std::size_t i = 0; i < got.size(); i += 4)
        if (got[i] != expected[i] || got[i + 1] != expected[i + 1] || got[i + 2] != expected[i + 2])
            ++differing;
    EXPECT_EQ(differing, 0);
}

// The cursor inverts every pixel of its dashes (6 of every 8 pixels, the first dash ending
// (height mod 8) below the plot's top) and nothing else; drawn again it restores the picture.
// On the default grey plot the inversion of 0x808080 is 0x7F7F7F, which is why the cursor shows
// there only faintly: that is the inversion itself, not a fault of its emulation.
// A curve whose values lie on the lowest or highest division of the value axis would run along
// the plot's edge, where nothing is drawn: the axis keeps them inside, and the curve shows.
TEST_F(GraphWndTest, ValuesOnTheEndOfTheRangeLieInsideThePlot)
{
    const struct
    {
        const char* name;
        std::vector<float> values;
    } cases[] = {
        {"a constant value", {10.0f, 10.0f, 10.0f, 10.0f}},
        {"a constant zero", {0.0f, 0.0f, 0.0f}},
        {"values that reach a round range", {10.0f, 20.0f, 10.0f, 20.0f}},
        {"a value falling to the lowest division", {15.0f, 12.0f, 10.0f, 10.0f}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_variables.clear();
        auto pane = Open({300, 60, 3}, 0);
        CPMaker& level = *m_variables[0];
        LONG t = 0;
        for (float v : c.values)
        {
            level.SetFloat(v);
            SampleAt(*pane, t);
            t += 3;
        }
        const CYAxis* axis = pane->GetValueAxis(0);
        const auto [low, high] = std::minmax_element(c.values.begin(), c.values.end());
        EXPECT_LT(axis->m_fLowest, *low);
        EXPECT_GT(axis->m_fHighest, *high);
        PaneCanvas canvas(400, 220);
        canvas.DC().FillSolidRect(0, 0, 400, 220, RGB(1, 2, 3));
        for (int k = 0; k < pane->GetRowCount(); ++k)
            pane->Draw(&canvas.DC(), TRUE, k);
        const COLORREF curve = pane->GetSettings().m_curveColours[0] & 0xFFFFFF;
        const std::vector<BYTE> pixels = canvas.Pixels();
        int curvePixels = 0;
        for (std::size_t i = 0; i < pixels.size(); i += 4)
            if (RGB(pixels[i + 2], pixels[i + 1], pixels[i]) == curve)
                ++curvePixels;
        EXPECT_GT(curvePixels, 5);
    }
}

TEST_F(GraphWndTest, TheCursorInvertsItsDashesAndASecondDrawingRemovesIt)
{
    auto pane = Open({300, 60, 3}, 0, 1);
    for (LONG t = 0; t < 60; t += 3)
        SampleAt(*pane, t);
    PaneCanvas canvas(400, 220);
    for (int k = 0; k < pane->GetRowCount(); ++k)
        pane->Draw(&canvas.DC(), TRUE, k);
    const std::vector<BYTE> withCursor = canvas.Pixels();
    pane->DrawCursor(&canvas.DC());
    const std::vector<BYTE> without = canvas.Pixels();
    pane->DrawCursor(&canvas.DC());
    EXPECT_EQ(canvas.Pixels(), withCursor);

    const RECT plot = pane->GetPlotRect();
    const int x = plot.left + pane->GetCursorPixel();
    ASSERT_GT(pane->GetCursorPixel(), 0);
    const int firstEnd = plot.top + (plot.bottom - plot.top) % 8;
    auto pixel = [](const std::vector<BYTE>& bytes, int px, int py) {
        const std::size_t i = (static_cast<std::size_t>(py) * 400 + static_cast<std::size_t>(px)) * 4;
        return static_cast<unsigned>(bytes[i]) | static_cast<unsigned>(bytes[i + 1]) << 8 |
               static_cast<unsigned>(bytes[i + 2]) << 16;
    };
    int dashPixels = 0;
    int plainGrey = 0;
    for (int y = 0; y < 220; ++y)
        for (int px = 0; px < 400; ++px)
        {
            const unsigned before = pixel(without, px, y);
            const unsigned after = pixel(withCursor, px, y);
            const int phase = ((y - firstEnd) % 8 + 8) % 8;
            const bool dash = px == x && y >= plot.top && y < plot.bottom && phase >= 2;
            if (!dash)
            {
                ASSERT_EQ(after, before) << px << ", " << y;
                continue;
            }
            ASSERT_EQ(after, ~before & 0xFFFFFFu) << y;
            ++dashPixels;
            if (before == 0x808080u)
                ++plainGrey;
        }
    EXPECT_GE(dashPixels, (plot.bottom - plot.top) * 6 / 8 - 6);
    EXPECT_GT(plainGrey, 0) << "the cursor crosses the default grey plot";
}

namespace
{
class GraphWndMouseTest : public GraphWndTest
{
protected:
    void SetUp() override
    {
        CMainFrameState& state = GetMainFrameState();
        state.m_runFlag = 1;
        state.m_accessLevel = 0;
    }
};
} // namespace

TEST_F(GraphWndMouseTest, AxisClicksChooseTheGridLines)
{
    auto settings = std::make_unique<TrendGraphSettings>();
    settings->m_nCurves = 2;
    settings->m_nCommonAxis = 0;
    CPMaker* variables[4] = {&Float("LEVEL", 1.0f), &Float("FLOW", 2.0f)};
    CGraphWnd pane;
    pane.Init(nullptr, std::move(settings), std::make_unique<TrendLimitSettings>(), variables);
    pane.SetReplay(FALSE);
    pane.Layout(SIZE_RESTORED, 400, 220);
    auto centre = [](const RECT& r) { return CPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2); };
    struct Step
    {
        const char* click;
        int selected;
        BOOL timeGrid;
    };
    // The selected curve's axis again: no horizontal grid; another axis: its divisions.
    const Step steps[] = {{"axis 0", -1, TRUE}, {"axis 0", 0, TRUE}, {"axis 1", 1, TRUE},
                          {"time", 1, FALSE},   {"time", 1, TRUE},   {"plot", 1, TRUE}};
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.click);
        const std::string what = step.click;
        const CPoint point = what == "axis 0"   ? centre(pane.GetValueAxis(0)->m_rect)
                             : what == "axis 1" ? centre(pane.GetValueAxis(1)->m_rect)
                             : what == "time"   ? centre(pane.GetTimeAxis().m_rect)
                                                : centre(pane.GetPlotRect());
        pane.OnLButtonDown(MK_LBUTTON, point);
        pane.OnLButtonUp(0, point);
        EXPECT_EQ(pane.GetSelectedCurve(), step.selected);
        EXPECT_EQ((pane.GetTimeAxis().m_nOptions & CXAxis::kGrid) != 0, step.timeGrid != FALSE);
    }
}

TEST_F(GraphWndMouseTest, AHeldCursorStaysAndFollowsAgainWhenReleasedOnTheNewestSample)
{
    auto pane = Open({300, 60, 3}, 0);
    for (LONG t = 0; t <= 90; t += 3)
        SampleAt(*pane, t);
    const RECT plot = pane->GetPlotRect();
    const int middleY = (plot.top + plot.bottom) / 2;

    // Held at the right end: the samples queue, the cursor stays on the sample under the mouse.
    pane->OnLButtonDown(MK_LBUTTON, CPoint(plot.right - 1, middleY));
    const int held = pane->GetCursorIndex();
    EXPECT_EQ(held, pane->GetCount() - 1);
    for (LONG t = 93; t <= 99; t += 3)
        EXPECT_FALSE(SampleAt(*pane, t));
    EXPECT_EQ(pane->GetHoldQueueSize(), 3);
    EXPECT_EQ(pane->GetCursorIndex(), held);
    // Released on the newest sample: the queue is taken and the cursor follows again.
    pane->OnLButtonUp(0, CPoint(plot.right - 1, middleY));
    EXPECT_FALSE(pane->IsHeld());
    EXPECT_EQ(pane->GetHoldQueueSize(), 0);
    EXPECT_TRUE(pane->IsCursorFollowing());
    EXPECT_EQ(pane->GetCursorIndex(), pane->GetCount() - 1);
    EXPECT_EQ(pane->GetCount(), 34);

    // Held on an older sample and dragged out of the plot: the cursor goes back to where it was.
    pane->OnLButtonDown(MK_LBUTTON, CPoint(plot.left + 20, middleY));
    EXPECT_LT(pane->GetCursorIndex(), pane->GetCount() - 1);
    EXPECT_FALSE(SampleAt(*pane, 102));
    pane->OnMouseMove(MK_LBUTTON, CPoint(plot.right + 20, middleY));
    EXPECT_FALSE(pane->IsHeld());
    EXPECT_TRUE(pane->IsCursorFollowing());
    EXPECT_EQ(pane->GetCount(), 35) << "the queued sample was taken at once";
    EXPECT_EQ(pane->GetCursorIndex(), pane->GetCount() - 1);
    // Back into the plot: held again; released away from the newest sample it stays there.
    pane->OnMouseMove(MK_LBUTTON, CPoint(plot.left + 10, middleY));
    EXPECT_TRUE(pane->IsHeld());
    pane->OnLButtonUp(0, CPoint(plot.left + 10, middleY));
    EXPECT_FALSE(pane->IsCursorFollowing());
    const int kept = pane->GetCursorIndex();
    SampleAt(*pane, 105);
    EXPECT_EQ(pane->GetCursorIndex(), kept);
}

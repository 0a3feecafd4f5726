// The newer bar indicators over real process variables: defaults, metrics, the run-start state
// from the variable, refresh by value and limits, operator setting within reach and the input
// range, value texts, copies, the stored form, and the drawing of every colour mode.
#include "korvo/objects/NewBar.h"

#include "platform/base/Rect.h"
#include "platform/ui/ImageFile.h"

#include "tests/korvo/objects/ObjectFixtures.h"
#include "tests/platform/ui/Canvas.h"
#include "tests/support/ArchiveBytes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>

using korvo::test::ArchiveBytes;
using korvo::test::Bytes;
using korvo::test::Deliver;
using korvo::test::DeliverFloat;
using korvo::test::MakeVariable;
using korvo::test::ObjectApplication;

namespace
{
class NewBarTest : public testing::Test
{};

// A long variable with limits 10, 20, 80, 90, input range 0 to 100 and display range as given.
std::unique_ptr<CPMaker> LimitedVariable(LONG low = 0, LONG high = 100)
{
    auto variable = MakeVariable(kValueLong);
    variable->LoLo.SetLong(10);
    variable->Lo.SetLong(20);
    variable->Hi.SetLong(80);
    variable->HiHi.SetLong(90);
    variable->MinInput.SetLong(0);
    variable->MaxInput.SetLong(100);
    variable->MinShow.SetLong(low);
    variable->MaxShow.SetLong(high);
    return variable;
}

// A bar bound to the variable and prepared as run start prepares it.
template <class Bar> Bar Bound(CPMaker& variable, DWORD flagsB = 0x3C)
{
    Bar bar;
    bar.m_nFlagsB = flagsB;
    bar.SetVar(1, &variable);
    bar.ResetRuntimeState(nullptr);
    return bar;
}
} // namespace

TEST_F(NewBarTest, DefaultsOfBothOrientations)
{
    CHorizontalBarNew horizontal;
    CVerticalBarNew vertical;
    EXPECT_EQ(horizontal.GetTypeId(), 2030);
    EXPECT_EQ(vertical.GetTypeId(), 2029);
    EXPECT_EQ(CRect(horizontal.m_rect), CRect(0, 0, 160, 20));
    EXPECT_EQ(CRect(vertical.m_rect), CRect(0, 0, 20, 160));
    EXPECT_EQ(horizontal.GetCursorId(POINT{}), 1);
    EXPECT_EQ(vertical.GetCursorId(POINT{}), 2);
    // Never run: long values over 0 to 100, green on black with a frame, all limits shown.
    EXPECT_EQ(horizontal.GetBarValueType(), kValueLong);
    EXPECT_EQ(horizontal.GetMin(), 0);
    EXPECT_EQ(horizontal.GetMax(), 100);
    EXPECT_EQ(horizontal.m_crBackground, 0u);
    EXPECT_EQ(horizontal.m_colors[0], 0x00FF00u);
    EXPECT_EQ(horizontal.m_colors[4], 0x0000FFu);
    EXPECT_EQ(horizontal.m_nFlagsA, 0x02u);
    EXPECT_EQ(horizontal.m_nFlagsB, 0x3Cu);
    EXPECT_FALSE(horizontal.IsOperable());
    EXPECT_TRUE(horizontal.NeedsRecalcMetrics());
    EXPECT_EQ(horizontal.GetVarCount(), 2);
    EXPECT_EQ(horizontal.HasEnableVar(), 1);
    // Slot 0 is the enable variable, every other slot the main one.
    auto variable = MakeVariable();
    horizontal.SetVar(5, variable.get());
    EXPECT_EQ(horizontal.GetVar(1), variable.get());
    EXPECT_EQ(horizontal.GetVar(0), nullptr);
    EXPECT_EQ(horizontal.GetMainVar(POINT{}), variable.get());
}

TEST_F(NewBarTest, MetricsFollowTheLengthAndTheRange)
{
    struct Case
    {
        bool vertical;
        RECT rect;
        LONG min;
        LONG max;
        float perUnit;
    };
    const Case cases[] = {
        {false, {0, 0, 160, 20}, 0, 100, 1.6f},
        {true, {0, 0, 20, 160}, 0, 100, 1.6f},
        {false, {0, 0, 160, 20}, 50, 50, 160.0f},
        {false, {0, 0, 0, 20}, 0, 100, 1.0f},
        {false, {0, 0, 100, 20}, INT_MIN, INT_MAX, static_cast<float>(100.0 / 4294967295.0)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.min << ".." << c.max);
        std::unique_ptr<CNewBar> bar(c.vertical ? static_cast<CNewBar*>(new CVerticalBarNew)
                                                : static_cast<CNewBar*>(new CHorizontalBarNew));
        bar->SetRect(c.rect);
        bar->m_min.SetLong(c.min);
        bar->m_max.SetLong(c.max);
        bar->RecalcMetrics();
        EXPECT_FLOAT_EQ(bar->m_fPixelsPerUnit, c.perUnit);
    }
    // A float range too narrow for a finite number of pixels per unit takes 1.
    CHorizontalBarNew bar;
    bar.m_nValueType = kValueFloat;
    bar.m_min.SetFloat(0);
    bar.m_max.SetFloat(1e-44f);
    bar.RecalcMetrics();
    EXPECT_EQ(bar.m_fPixelsPerUnit, 1.0f);
}

TEST_F(NewBarTest, RunStartTakesTypeRangeAndLimitsFromTheVariable)
{
    auto variable = MakeVariable(kValueFloat);
    variable->MinShow.SetFloat(-5.0f);
    variable->MaxShow.SetFloat(15.0f);
    variable->Lo.SetFloat(2.5f);
    auto other = MakeVariable(kValueFloat);
    DeliverFloat(*other, 12.5f);
    variable->SetText(kHiName, "Other");
    variable->BuildConstantMask();
    variable->SetParameterVariable(CPMaker::kParamHi, other.get());

    CHorizontalBarNew bar = Bound<CHorizontalBarNew>(*variable, 0x3C | CNewBar::kModeBands);
    EXPECT_EQ(bar.GetBarValueType(), kValueFloat);
    EXPECT_EQ(bar.GetMin(), -5.0);
    EXPECT_EQ(bar.GetMax(), 15.0);
    EXPECT_FLOAT_EQ(bar.m_fPixelsPerUnit, 8.0f);
    EXPECT_EQ(bar.m_limits[1].Float(), 2.5f);
    EXPECT_EQ(bar.m_limits[2].Float(), 12.5f);
    EXPECT_NE(bar.m_nRunFlags & CNewBar::kDynamicLimits, 0u);

    // A referenced limit that moves is a change; one whose variable is not valid keeps its
    // cached value.
    DeliverFloat(*other, 13.0f);
    EXPECT_TRUE(bar.Refresh());
    EXPECT_EQ(bar.m_limits[2].Float(), 13.0f);
    EXPECT_FALSE(bar.Refresh());
    DeliverFloat(*other, 1.0f, 0x00);
    EXPECT_FALSE(bar.Refresh());
    EXPECT_EQ(bar.m_limits[2].Float(), 13.0f);

    // The referenced limit hidden: the limits are not dynamic; limit caches start at 0 outside
    // the band mode.
    CHorizontalBarNew hidden = Bound<CHorizontalBarNew>(*variable, 0x3C & ~CNewBar::ShowLimitBit(2));
    EXPECT_EQ(hidden.m_nRunFlags & CNewBar::kDynamicLimits, 0u);
    EXPECT_EQ(hidden.m_limits[1].bits, 0u);

    // Unbound: the stored defaults stay.
    CHorizontalBarNew unbound;
    unbound.ResetRuntimeState(nullptr);
    EXPECT_EQ(unbound.GetBarValueType(), kValueLong);
    EXPECT_EQ(unbound.GetMax(), 100);
}

TEST_F(NewBarTest, TheColourIndexFollowsTheViolatedLimitsInTheirPrecedence)
{
    struct Case
    {
        LONG value;
        LONG loLo;
        LONG hiHi;
        DWORD shown;
        DWORD index;
    };
    const Case cases[] = {
        {50, 10, 90, 0x3C, 0},          // nothing violated
        {15, 10, 90, 0x3C, 3},          // limit 1
        {5, 10, 90, 0x3C, 4},           // limits 0 and 1: 0 wins
        {85, 10, 90, 0x3C, 2},          // limit 2
        {95, 10, 90, 0x3C, 1},          // limits 2 and 3: 3 wins
        {45, 50, 40, 0x3C, 4},          // limits 0 and 3 at once (inconsistent): 0
        {45, 50, 40, 0x3C & ~0x20u, 1}, // limit 0 not shown: 3
        {5, 10, 90, 0x00, 0},           // no limit shown
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.value << " limits " << c.loLo << ".." << c.hiHi);
        auto variable = LimitedVariable();
        variable->LoLo.SetLong(c.loLo);
        variable->HiHi.SetLong(c.hiHi);
        Deliver(*variable, c.value == 50 ? 51 : 50);
        CHorizontalBarNew bar = Bound<CHorizontalBarNew>(*variable, c.shown);
        bar.Refresh();
        Deliver(*variable, c.value);
        bar.Refresh();
        EXPECT_EQ(static_cast<DWORD>(bar.GetColorIndex()), c.index);
        EXPECT_EQ(bar.m_value.Long(), c.value);
    }
}

TEST_F(NewBarTest, APressWithinReachSetsTheValueAtThatPoint)
{
    struct Case
    {
        bool vertical;
        bool reversed;
        LONG min;
        LONG max;
        LONG inputMin;
        int x;
        int y;
        BOOL hit;
        LONG value;
    };
    const Case cases[] = {
        {false, false, 0, 100, 0, -20, 10, TRUE, 0},   // 20 pixels beyond the left edge
        {false, false, 0, 100, 0, -21, 10, FALSE, 50}, // 21 pixels: nothing
        {false, false, 0, 100, 10, -20, 10, TRUE, 10}, // the input minimum is higher
        {false, false, 0, 100, 0, 80, 30, TRUE, 50},   // below the bar within reach
        {false, false, 0, 100, 0, 80, 41, FALSE, 50},
        {false, false, 0, 100, 0, 180, 10, TRUE, 100},
        {false, true, 0, 100, 0, 0, 10, TRUE, 100},      // reversed: the right edge is the start
        {false, false, 0, 80, 0, 1, 10, TRUE, 1},        // 0.5 rounds away from zero
        {false, false, 0, 80, 0, 5, 10, TRUE, 3},        // 2.5 as well
        {false, false, 0, 100, 0, 1, 10, TRUE, 1},       // 0.625 rounds to 1
        {false, false, -10, 10, -100, 76, 10, TRUE, -1}, // -0.5 rounds away from zero
        {false, false, -10, 10, -100, 84, 10, TRUE, 1},
        {true, true, 0, 100, 0, 10, 0, TRUE, 0},     // reversed vertical: the top is the minimum
        {true, true, 0, 100, 0, 10, 160, TRUE, 100}, // and the bottom the maximum
        {true, false, 0, 100, 0, 10, 160, TRUE, 0},  // upwards: the bottom is the minimum
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << (c.vertical ? "vertical" : "horizontal")
                                        << (c.reversed ? " reversed" : "") << " at " << c.x << "," << c.y);
        auto variable = LimitedVariable(c.min, c.max);
        variable->MinInput.SetLong(c.inputMin);
        Deliver(*variable, 50);
        std::unique_ptr<CNewBar> bar(c.vertical ? static_cast<CNewBar*>(new CVerticalBarNew)
                                                : static_cast<CNewBar*>(new CHorizontalBarNew));
        bar->SetVar(1, variable.get());
        bar->ResetRuntimeState(nullptr);
        bar->Refresh();
        if (c.reversed)
            bar->m_nFlagsA |= CNewBar::kReversed;
        EXPECT_EQ(bar->MouseHit(c.x, c.y), c.hit);
        EXPECT_EQ(bar->m_value.Long(), c.value);
        EXPECT_EQ(variable->GetLong(), c.value);
    }
}

TEST_F(NewBarTest, AnInputRangeThatCannotBeReadWritesNothingButTheColourFollows)
{
    auto variable = LimitedVariable();
    auto maximum = MakeVariable();
    variable->SetText(kMaxInputName, "Max");
    variable->BuildConstantMask();
    variable->SetParameterVariable(CPMaker::kParamMaxInput, maximum.get());
    Deliver(*maximum, 100, 0x00);
    Deliver(*variable, 95);
    CHorizontalBarNew bar = Bound<CHorizontalBarNew>(*variable);
    bar.Refresh();
    EXPECT_EQ(bar.GetColorIndex(), 1);
    bar.m_nRunFlags &= ~CNewBar::kColorIndexMask; // stale
    EXPECT_TRUE(bar.MouseHit(80, 10));
    EXPECT_EQ(variable->GetLong(), 95);
    EXPECT_EQ(bar.m_value.Long(), 95);
    EXPECT_EQ(bar.GetColorIndex(), 1);
    Deliver(*maximum, 60);
    EXPECT_TRUE(bar.MouseHit(150, 10));
    EXPECT_EQ(variable->GetLong(), 60);
}

TEST_F(NewBarTest, AnUnboundMainVariableIsNotValidAndAPressChangesNothing)
{
    CHorizontalBarNew bar;
    EXPECT_EQ(bar.GetValueState(), 2);
    EXPECT_FALSE(bar.Refresh());
    EXPECT_FALSE(bar.BlinksOnChange());
    EXPECT_FALSE(bar.MouseHit(10, 10));
    EXPECT_EQ(bar.m_value.Long(), 0);
    EXPECT_TRUE(bar.IsEnabled());
}

TEST_F(NewBarTest, ValueTextsByTheBarsType)
{
    auto variable = MakeVariable(kValueFloat);
    DeliverFloat(*variable, 2.75f);
    CHorizontalBarNew bar;
    CString text;
    bar.GetValueText(variable.get(), text);
    EXPECT_EQ(text, "3");
    bar.m_nValueType = kValueFloat;
    bar.GetValueText(variable.get(), text);
    EXPECT_EQ(text, "2.75");
    DeliverFloat(*variable, 2.75f, 0x00);
    bar.GetValueText(variable.get(), text);
    EXPECT_EQ(text, "");
}

TEST_F(NewBarTest, CopiesTakeEverythingButTheVariables)
{
    auto variable = LimitedVariable();
    Deliver(*variable, 95);
    CHorizontalBarNew source = Bound<CHorizontalBarNew>(*variable);
    source.Refresh();
    source.SetVarName(1, "Level");
    source.m_nFlagsA = 0x1F;
    std::unique_ptr<CKisRect> clone(source.Clone());
    auto* copy = static_cast<CHorizontalBarNew*>(clone.get());
    EXPECT_EQ(copy->GetVar(1), nullptr);
    EXPECT_STREQ(copy->GetVarName(1), "Level");
    EXPECT_EQ(copy->m_value.Long(), 95);
    EXPECT_EQ(copy->GetColorIndex(), 1);
    EXPECT_EQ(copy->m_nFlagsA, 0x1Fu);
    EXPECT_EQ(copy->m_fPixelsPerUnit, source.m_fPixelsPerUnit);
    auto mine = MakeVariable();
    CHorizontalBarNew target;
    target.SetVar(1, mine.get());
    target.CopyFrom(&source);
    EXPECT_EQ(target.GetVar(1), mine.get());
    EXPECT_EQ(target.m_value.Long(), 95);
}

TEST_F(NewBarTest, StoredForm)
{
    CHorizontalBarNew bar;
    bar.SetVarName(1, "Level");
    bar.m_crBackground = 0x123456;
    bar.m_nFlagsA = 0x1B;
    bar.m_nFlagsB = 0x25;
    bar.m_colors[3] = 0xAABBCCDD; // kept whole
    ArchiveBytes golden;
    const Bytes expected = golden.U16(0)
                               .U16(0)
                               .U16(20)
                               .U16(160)
                               .I32(0)
                               .I32(0)
                               .I32(160)
                               .I32(20)
                               .U8(3)
                               .Count(2)
                               .Str("")
                               .Str("Level")
                               .U32(0x1B123456)
                               .U32(0x2500FF00)
                               .U32(0x0000FF)
                               .U32(0x00FFFF)
                               .U32(0xAABBCCDD)
                               .U32(0x0000FF)
                               .Get();
    EXPECT_EQ(korvo::test::StoredBytes(bar), expected);
    CVerticalBarNew read;
    korvo::test::LoadBytes(read, expected);
    EXPECT_EQ(read.m_crBackground, 0x123456u);
    EXPECT_EQ(read.m_nFlagsA, 0x1Bu);
    EXPECT_EQ(read.m_nFlagsB, 0x25u);
    EXPECT_EQ(read.m_colors[0], 0x00FF00u);
    EXPECT_EQ(read.m_colors[3], 0xAABBCCDDu);
    EXPECT_STREQ(read.GetVarName(1), "Level");
    // Not two variable names: damaged, and the bar keeps what it had.
    ArchiveBytes damaged;
    damaged.U16(0).U16(0).U16(20).U16(160).I32(0).I32(0).I32(160).I32(20).U8(3).Count(1).Str("Level");
    CVerticalBarNew other;
    EXPECT_THROW(korvo::test::LoadBytes(other, damaged.Get(), false), CArchiveException);
    EXPECT_EQ(other.m_slots.names.GetSize(), 2);
}

TEST_F(NewBarTest, TheGradientRunsFromColourTwoAtTheMinimumToColourOneAtTheMaximum)
{
    CHorizontalBarNew bar;
    bar.m_colors[2] = RGB(10, 200, 30);
    bar.m_colors[1] = RGB(250, 0, 130);
    struct Case
    {
        double value;
        COLORREF colour;
    };
    const Case cases[] = {
        {0, RGB(10, 200, 30)},  {100, RGB(250, 0, 130)}, {50, RGB(130, 100, 80)},
        {25, RGB(70, 150, 55)}, {0.5, RGB(11, 199, 30)}, // each byte truncated
    };
    for (const Case& c : cases)
        EXPECT_EQ(bar.GradientColor(c.value), c.colour) << c.value;

    // A range of one value and a value that is no number both give the start colour.
    bar.m_min.SetLong(50);
    bar.m_max.SetLong(50);
    EXPECT_EQ(bar.GradientColor(50), RGB(10, 200, 30));
    bar.m_nValueType = kValueFloat;
    bar.m_min.SetFloat(0.0f);
    bar.m_max.SetFloat(1.0f);
    EXPECT_EQ(bar.GradientColor(std::numeric_limits<double>::quiet_NaN()), RGB(10, 200, 30));
    EXPECT_EQ(bar.GradientColor(1.0), RGB(250, 0, 130));
}

TEST_F(NewBarTest, EveryColourModeDraws)
{
    ObjectApplication application;
    korvo::test::Canvas canvas(400, 250, RGB(255, 255, 255));
    CDC& dc = canvas.dc;
    const COLORREF background = RGB(40, 40, 40);
    auto bar = [&](DWORD mode, LONG value) {
        auto horizontal = std::make_unique<CHorizontalBarNew>();
        horizontal->m_crBackground = background;
        horizontal->m_nFlagsB = 0x3C | mode;
        horizontal->m_limits[0].SetLong(10);
        horizontal->m_limits[1].SetLong(20);
        horizontal->m_limits[2].SetLong(80);
        horizontal->m_limits[3].SetLong(90);
        horizontal->m_value.SetLong(value);
        horizontal->SetRect(RECT{0, 0, 200, 20});
        horizontal->RecalcMetrics();
        return horizontal;
    };
    // Mode 0 with colour index 4; bands with the value between limits 1 and 2; bands beyond
    // every limit; the gradient at a quarter, at its ends; no bar; transparent; not valid.
    const POINT row0{10, 10};
    auto limitState = bar(CNewBar::kModeLimitState, 50);
    limitState->m_nRunFlags = 4;
    limitState->Draw(&dc, &row0, nullptr, 1.0f);
    const POINT row1{10, 40};
    bar(CNewBar::kModeBands, 50)->Draw(&dc, &row1, nullptr, 1.0f);
    const POINT row2{10, 70};
    bar(CNewBar::kModeBands, 95)->Draw(&dc, &row2, nullptr, 1.0f);
    const POINT row3{10, 100};
    bar(CNewBar::kModeGradient, 25)->Draw(&dc, &row3, nullptr, 1.0f);
    const POINT row4{10, 130};
    bar(CNewBar::kModeGradient, 100)->Draw(&dc, &row4, nullptr, 1.0f);
    const POINT row5{10, 160};
    bar(CNewBar::kModeNoBar, 70)->Draw(&dc, &row5, nullptr, 1.0f);
    dc.FillSolidRect(10, 190, 200, 20, RGB(0, 0, 255));
    const POINT row6{10, 190};
    auto transparent = bar(CNewBar::kModeLimitState, 50);
    transparent->m_nFlagsA |= CNewBar::kTransparent | CNewBar::kNoBackground;
    transparent->m_colors[0] = RGB(255, 255, 0);
    transparent->Draw(&dc, &row6, nullptr, 1.0f);
    EXPECT_EQ(dc.GetROP2(), R2_COPYPEN);
    const POINT row7{10, 220};
    auto invalid = bar(CNewBar::kModeLimitState, 50);
    invalid->m_nValidity = 0x80;
    invalid->Draw(&dc, &row7, nullptr, 1.0f);
    // Vertical, reversed (growing downwards), and one whose range is a single value.
    const POINT column0{240, 10};
    auto vertical = std::make_unique<CVerticalBarNew>();
    vertical->m_nFlagsA |= CNewBar::kReversed;
    vertical->m_value.SetLong(25);
    vertical->SetRect(RECT{0, 0, 20, 200});
    vertical->RecalcMetrics();
    vertical->Draw(&dc, &column0, nullptr, 1.0f);
    const POINT column1{280, 10};
    auto single = std::make_unique<CVerticalBarNew>();
    single->m_min.SetLong(50);
    single->m_max.SetLong(50);
    single->m_value.SetLong(70);
    single->SetRect(RECT{0, 0, 20, 200});
    single->RecalcMetrics();
    single->Draw(&dc, &column1, nullptr, 1.0f);

    const std::string path = korvo::test::NewTestFolder() + "/new_bars.png";
    ASSERT_TRUE(SaveBitmapToPng(canvas.bitmap, path.c_str()));
    if (const char* keep = std::getenv("KORVO_SCREENSHOT_DIR"))
        SaveBitmapToPng(canvas.bitmap, (std::string(keep) + "/new_bars.png").c_str());

    const std::vector<BYTE> bits = canvas.Bits();
    auto at = [&](int x, int y) { return canvas.At(bits, x, y); };
    const COLORREF red = RGB(255, 0, 0);
    const COLORREF yellow = RGB(255, 255, 0);
    const COLORREF green = RGB(0, 255, 0);
    const COLORREF black = RGB(0, 0, 0);
    // 2 pixels per unit: the bar of 50 ends at x = 10 + 100; the frame around all.
    EXPECT_EQ(at(10, 20), black);
    EXPECT_EQ(at(60, 20), red);
    EXPECT_EQ(at(109, 20), red);
    EXPECT_EQ(at(110, 20), background);
    // Bands: colour 4 to limit 0 (x 30), colour 3 to limit 1 (x 50), colour 0 to the value.
    EXPECT_EQ(at(29, 50), red);
    EXPECT_EQ(at(30, 50), yellow);
    EXPECT_EQ(at(49, 50), yellow);
    EXPECT_EQ(at(50, 50), green);
    EXPECT_EQ(at(109, 50), green);
    EXPECT_EQ(at(110, 50), background);
    // Beyond every limit: colour 2 from limit 2 to limit 3, colour 1 after it.
    EXPECT_EQ(at(169, 80), green);
    EXPECT_EQ(at(170, 80), yellow);
    EXPECT_EQ(at(189, 80), yellow);
    EXPECT_EQ(at(190, 80), red);
    EXPECT_EQ(at(199, 80), red);
    // The gradient from colour 2 (yellow) to colour 1 (red): at a quarter green is 191; at
    // the maximum exactly colour 1.
    EXPECT_EQ(at(30, 110), RGB(255, 191, 0));
    EXPECT_EQ(at(200, 140), red);
    // No bar: the background only.
    EXPECT_EQ(at(100, 170), background);
    // Transparent: the bar's yellow AND the blue below is black, the background stays blue.
    EXPECT_EQ(at(50, 200), black);
    EXPECT_EQ(at(150, 200), RGB(0, 0, 255));
    // Not valid: masked by the pattern.
    int masked = 0;
    for (int x = 11; x < 209; ++x)
        masked += at(x, 230) == black ? 1 : 0;
    EXPECT_GT(masked, 50);
    // Downwards from the top: 25 of 100 over 200 pixels is 50 pixels.
    EXPECT_EQ(at(250, 11), green);
    EXPECT_EQ(at(250, 59), green);
    EXPECT_EQ(at(250, 60), black);
    // A single-value range: the value limited to it shows no bar.
    EXPECT_EQ(single->m_fPixelsPerUnit, 200.0f);
    EXPECT_EQ(at(290, 205), black);
    EXPECT_EQ(at(290, 100), black);
}

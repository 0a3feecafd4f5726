// The graph axes: their stored forms, the value axis's round steps and exponent, the time axis's
// steps and labels, the character sizes of their labels, and their dialogs.
#include "korvorep/items/XAxis.h"
#include "korvorep/items/XAxisDlg.h"
#include "korvorep/items/YAxis.h"
#include "korvorep/items/YAxisDlg.h"

#include "korvorep/core/EvalState.h"
#include "korvorep/items/CtrlGraph.h"
#include "korvorep/items/FullGraph.h"
#include "korvorep/items/ItemClasses.h"
#include "tests/korvorep/items/ItemBytes.h"
#include "tests/support/EnglishLanguage.h"
#include "tests/support/PdfPages.h"
#include "tests/support/ReportItemDriver.h"
#include "tests/support/TestSupport.h"

#include "lang/KorvoRepResource.h"

#include "korvo/util/LocaleFormats.h"
#include "korvo/util/LocaleTime.h"

#include "platform/base/MemFile.h"
#include "platform/base/Path.h"
#include "platform/ui/ColorDialog.h"
#include "platform/ui/ControlMessages.h"
#include "platform/ui/DC.h"
#include "platform/ui/FontDialog.h"
#include "platform/ui/GdiObject.h"
#include "platform/ui/ImageFile.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"
#include "platform/ui/Wnd.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <memory>

using namespace korvo::test;

namespace
{
// Times in these tests are counted in seconds, so a day is 24 x 3600 = 86400.
constexpr DWORD kDay = 86400;

// Must be called before DoModal, which does not return until the dialog ends. The hook it sets
// waits until the active window has the control marker, then runs act on that window once. A later
// call replaces the hook, so each dialog shown needs its own call, and act has to end the dialog
// itself with IDOK or IDCANCEL.
void WithDialog(int marker, std::function<void(CWnd&)> act)
{
    // The flag is on the heap because the lambda's captures are const and a std::function may be
    // copied; all copies have to see the same flag.
    auto done = std::make_shared<bool>(false);
    SetMessageLoopBlockHook([act = std::move(act), done, marker] {
        CWnd* dialog = CWnd::FromHandle(::GetActiveWindow());
        // Another window, or none, can be active when the hook runs, so the marker decides whether
        // this is the expected dialog. The flag is set before act runs: act sends messages and can
        // open further dialogs, which may bring the hook in again.
        if (*done || !dialog || !dialog->GetDlgItem(marker))
            return;
        *done = true;
        act(*dialog);
    });
}

// Sends the dialog the notification a button gives its parent, without mouse input to the button
// itself. The control must exist, since its handle goes along in the message.
void Click(CWnd& dialog, int id)
{
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                       reinterpret_cast<LPARAM>(dialog.GetDlgItem(id)->m_hWnd));
}

// Puts text in the field and then reports the loss of focus, the moment at which the dialog checks
// the entry. Returns what the field shows afterwards, which is the corrected text if the entry was
// refused.
std::string Edit(CWnd& dialog, int id, const char* text)
{
    dialog.SetDlgItemText(id, text);
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(id, EN_KILLFOCUS),
                       reinterpret_cast<LPARAM>(dialog.GetDlgItem(id)->m_hWnd));
    CString shown;
    dialog.GetDlgItemText(id, shown);
    return shown.Str();
}

class GraphAxesTest : public testing::Test
{
protected:
    void SetUp() override
    {
        LoadReportEnglishLanguageLibrary();
        BuildLocaleFormats();
        RegisterReportItemClasses();
    }
    void TearDown() override
    {
        // The hooks outlive a test unless cleared, and some of their lambdas hold references to a
        // test's local variables. Empty hooks keep them from running in a later test.
        SetMessageLoopBlockHook({});
        SetFontDialogHook({});
        SetColorDialogHook({});
    }
};
} // namespace

TEST_F(GraphAxesTest, BothAxesStoreTheirColourFlagsAndFont)
{
    CYAxis value;
    // The colour fills the low 24 bits of the first word and the flags lie above it. Here
    // m_threeStep and m_spare are 1 and give the two bits expected below, while m_engineering at 0
    // adds none.
    value.m_colour = RGB(1, 2, 3);
    value.m_threeStep = 1;
    value.m_engineering = 0;
    value.m_spare = 1;
    value.m_fixedLow = -5.5f;
    value.m_fixedHigh = 250.0f;
    ArchiveBytes expected;
    // The order is colour with flags, font number, high limit, low limit: the high limit comes
    // first. 0xFFFF is the 16-bit form of font number -1, and the font's description follows it.
    expected.U32(RGB(1, 2, 3) | 0x01000000u | 0x04000000u).U16(0xFFFF).F32(250.0f).F32(-5.5f);
    AppendLogFont(expected, value.m_logFont, true);
    EXPECT_EQ(StoredBytes(value), expected.Get());
    EXPECT_STREQ(value.m_logFont.lfFaceName, "Arial");

    CYAxis read;
    // Reads the bytes built by hand rather than the axis's own output, so an error made alike in
    // storing and loading would still show.
    LoadAtVersion(read, expected.Get(), 323);
    EXPECT_EQ(read.m_threeStep, 1);
    EXPECT_EQ(read.m_engineering, 0);
    EXPECT_EQ(read.m_fixedLow, -5.5f);
    EXPECT_EQ(read.m_fixedHigh, 250.0f);
    // The range and the layout are not stored: they start from their defaults.
    EXPECT_EQ(read.m_rangeLow, 111.0f);
    EXPECT_EQ(read.m_rangeHigh, 760.0f);
    // A font of the document's table stores only its number; older files the 50-byte font.
    ArchiveBytes numbered;
    numbered.U32(0).U16(4).F32(0).F32(0);
    CYAxis withNumber;
    LoadAtVersion(withNumber, numbered.Get(), 323);
    EXPECT_EQ(withNumber.m_fontIndex, 4);
    ArchiveBytes old;
    old.U32(0x02000000u).U16(0xFFFF).F32(1).F32(0);
    AppendLogFont(old, TestFont("Courier New", -9), false);
    // The same object is loaded again, so the number 4 from the previous load has to give way to
    // -1 when the file brings a font description.
    LoadAtVersion(withNumber, old.Get(), 249);
    EXPECT_EQ(withNumber.m_fontIndex, -1);
    EXPECT_STREQ(withNumber.m_logFont.lfFaceName, "Courier New");
    EXPECT_EQ(withNumber.m_logFont.lfHeight, -9);

    CXAxis time;
    time.m_colour = RGB(9, 8, 7);
    time.m_spare1 = 0;
    // LOGFONT angles are in tenths of a degree: 900 is 90 degrees.
    EXPECT_EQ(time.m_logFont.lfEscapement, 900) << "labels run upwards";
    ArchiveBytes timeBytes;
    // With m_spare1 at 0 the remaining flag bit belongs to m_spare2, which is 1 by default. No
    // limits follow the font number, unlike in the value axis's form.
    timeBytes.U32(RGB(9, 8, 7) | 0x02000000u).U16(0xFFFF);
    AppendLogFont(timeBytes, time.m_logFont, true);
    EXPECT_EQ(StoredBytes(time), timeBytes.Get());
    CXAxis timeRead;
    LoadAtVersion(timeRead, timeBytes.Get(), 323);
    EXPECT_EQ(timeRead.m_spare1, 0);
    EXPECT_EQ(timeRead.m_spare2, 1);
    // The time span is not stored either; these are the defaults of a new axis.
    EXPECT_EQ(timeRead.m_start, 90000u);
    EXPECT_EQ(timeRead.m_end, 100000u);
}

TEST_F(GraphAxesTest, TheValueAxisDividesItsRangeIntoRoundSteps)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // With labels 40 apart, a height of 200 has room for 5 steps. 1234 to 5678 takes steps of
    // 1000, rounded outwards to 1000 and 6000, which is 5 divisions. 0 to 90 on 120 units has room
    // for 3: steps of 30 fit exactly, and without them two steps of 50 reach 100. The engineering
    // exponents here are multiples of 3, so 100 has exponent 0 with them and 2 without.
    const struct
    {
        const char* name;
        float low;
        float high;
        LONG height;
        LONG three;
        LONG engineering;
        LONG divisions;
        float scaleLow;
        float scaleHigh;
        float step;
        LONG exponent;
        LONG reduction;
    } cases[] = {
        {"0 to 100 on 200 units", 0, 100, 200, 0, 1, 5, 0, 100, 20, 0, 2},
        {"without the engineering exponent", 0, 100, 200, 0, 0, 5, 0, 100, 20, 2, 0},
        {"1234 to 5678", 1234, 5678, 200, 0, 1, 5, 1000, 6000, 1000, 3, 0},
        {"equal limits get one step more", 5, 5, 200, 0, 1, 1, 5, 10, 5, 0, 1},
        {"steps of 3 where they cover best", 0, 90, 120, 1, 1, 3, 0, 90, 30, 0, 1},
        {"without steps of 3", 0, 90, 120, 0, 1, 2, 0, 100, 50, 0, 2},
        {"small negative values", -0.012f, -0.001f, 200, 0, 1, 3, -0.015f, 0.0f, 0.005f, -3, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CYAxis axis;
        // The top is at 10, not 0, so the length has to come from bottom minus top: 210 - 10 =
        // 200.
        axis.m_rect = RECT{0, 10, 50, 10 + c.height};
        axis.m_labelSpacing = 40;
        axis.m_rangeLow = c.low;
        axis.m_rangeHigh = c.high;
        axis.m_threeStep = c.three;
        axis.m_engineering = c.engineering;
        axis.CalcScale();
        EXPECT_EQ(axis.m_nDivisions, c.divisions);
        // The limits and the step are float arithmetic on values such as 0.005, so they are
        // compared with a tolerance; the counts and exponents are exact.
        EXPECT_NEAR(axis.m_scaleLow, c.scaleLow, 1e-6);
        EXPECT_NEAR(axis.m_scaleHigh, c.scaleHigh, 1e-6);
        EXPECT_NEAR(axis.m_step, c.step, 1e-6);
        EXPECT_EQ(axis.m_exponent, c.exponent);
        EXPECT_EQ(axis.m_decimalsReduction, c.reduction);
        EXPECT_EQ(axis.m_nLength, c.height);
    }
    // An axis shorter than one label keeps its division and has length 1.
    CYAxis shortAxis;
    shortAxis.m_rect = RECT{0, 0, 50, 39};
    // 7 serves as a marker: it is still there only if CalcScale left the division alone.
    shortAxis.m_nDivisions = 7;
    shortAxis.CalcScale();
    EXPECT_EQ(shortAxis.m_nDivisions, 7);
    EXPECT_EQ(shortAxis.m_nLength, 1);
    // No step fits at all: no magnitude, exponent 0.
    CYAxis none;
    // Zero is a multiple of every step, so a range with values on both sides of it needs at least
    // two steps, and 40 units have room for only one.
    none.m_rect = RECT{0, 0, 50, 40};
    none.m_rangeLow = -60;
    none.m_rangeHigh = 60;
    none.CalcScale();
    EXPECT_EQ(none.m_nDivisions, 0);
    EXPECT_EQ(none.m_exponent, 0);
    EXPECT_EQ(none.m_scaleFactor, 1.0f);
    // A range of no numbers ends.
    CYAxis broken;
    broken.m_rect = RECT{0, 0, 50, 200};
    // Comparisons with NaN are false, so a search that runs until a comparison holds would go on
    // forever. That CalcScale returns at all is part of what is tested.
    broken.m_rangeLow = nan;
    broken.m_rangeHigh = nan;
    broken.CalcScale();
    EXPECT_EQ(broken.m_exponent, 0);
    EXPECT_EQ(broken.GetDivisionPos(2, 1), 0);
}

// A trend graph or control chart laid out before any evaluation shows the value range its user
// set (0..10, not the default range's 0..800): as set on the item, as the value axis dialog
// applies it, and as a saved document reads it back. An evaluation's range (widened to its
// values) is what it shows afterwards; without a set range the default stays.
TEST_F(GraphAxesTest, AGraphInTheLayoutShowsTheValueRangeItsUserSet)
{
    CKorvolibDoc document;
    // Sends an item through an archive and back as a new object that the caller owns. The archive
    // creates the object from its stored class, so SetUp must have registered the item classes.
    const auto stored = [](CKisRect& item) {
        CMemFile file;
        {
            // The inner block ends the storing archive, whose destructor flushes its buffer into
            // the file. Rewinding and reading before that could meet incomplete data.
            CArchive ar(&file, CArchive::store);
            ar << &item;
        }
        file.SeekToBegin();
        CArchive ar(&file, CArchive::load);
        CObject* read = nullptr;
        ar >> read;
        return std::unique_ptr<CKisRect>(static_cast<CKisRect*>(read));
    };
    // Lays the item out at 600 by 400 and returns the limits of its scale as text, rounded
    // outwards from the range. Takes a trend graph or a control chart; for other items the
    // reference cast throws std::bad_cast.
    const auto laidOut = [](CKisRect& item) {
        const RECT rect{0, 0, 600, 400};
        item.SetRect(&rect);
        item.RecalcMetrics();
        const CYAxis* axis = nullptr;
        if (auto* trend = dynamic_cast<CFullGraph*>(&item))
            axis = trend->m_pYAxis.get();
        else
            axis = dynamic_cast<CCtrlGraph&>(item).m_pYAxis.get();
        char text[64];
        std::snprintf(text, sizeof text, "%g..%g", static_cast<double>(axis->m_scaleLow),
                      static_cast<double>(axis->m_scaleHigh));
        return std::string(text);
    };
    // Sets 0 to 10 either directly in the fields or through the dialog, so both ways can be held
    // to the same results.
    const auto setRange = [](CYAxis& axis, const char* how) {
        if (std::string(how) == "dialog")
        {
            WithDialog(IDC_REP_RANGE_LOW, [](CWnd& dialog) {
                // The dialog moves the other limit when the two cross. The low limit is typed
                // last, and 0 lies below 10, so the 10 stays.
                Edit(dialog, IDC_REP_RANGE_HIGH, "10");
                Edit(dialog, IDC_REP_RANGE_LOW, "0");
                dialog.SendMessage(WM_COMMAND, IDOK, 0);
            });
            CYAxisDlg dialog(axis, nullptr);
            if (dialog.DoModal() == IDOK)
                dialog.ApplyTo(axis);
        }
        else
        {
            axis.m_fixedLow = 0;
            axis.m_fixedHigh = 10;
        }
    };
    for (const char* how : {"set", "dialog"})
    {
        SCOPED_TRACE(how);
        CFullGraph trend;
        // The default range of 111 to 760 is rounded outwards to 0 and 800.
        EXPECT_EQ(laidOut(trend), "0..800") << "no range set: the default";
        // The graph has already been laid out once with the default, so the next layout must take
        // up the new limits and not keep the earlier scale.
        setRange(*trend.m_pYAxis, how);
        EXPECT_EQ(laidOut(trend), "0..10");
        EXPECT_EQ(laidOut(*stored(trend)), "0..10") << "read back";
        CCtrlGraph chart;
        setRange(*chart.m_pYAxis, how);
        EXPECT_EQ(laidOut(chart), "0..10");
        EXPECT_EQ(laidOut(*stored(chart)), "0..10") << "read back";
    }
    // Evaluated: values from 3 to 12 widen the set range.
    ReportItemDriver driver(100 * kDay, 100 * kDay + 600);
    CFullGraph trend;
    trend.m_curveNames = {"A"};
    trend.m_pYAxis->m_fixedLow = 0;
    trend.m_pYAxis->m_fixedHigh = 10;
    // A is 3 in the first span and 12 in the second. Together with the set limits 0 and 10 the
    // range becomes 0 to 12, which the scale rounds outwards to 15.
    driver.Variable("A", 3);
    driver.Bind(trend);
    driver.Span(trend, 100 * kDay, 100 * kDay + 100, kKindValues, kKindValues);
    driver.Variable("A", 12);
    driver.Span(trend, 100 * kDay + 100, 100 * kDay + 700, kKindValues, kKindValues);
    trend.EndInterval(100 * kDay + 700);
    // The copy is laid out instead of the original, so the widened range also has to survive
    // Clone.
    std::unique_ptr<CKisRect> copy(trend.Clone());
    EXPECT_EQ(laidOut(*copy), "0..15");

    // The layout editor's picture of a trend graph set to 0..10, with its labels.
    CFullGraph shown;
    shown.m_pYAxis->m_fixedLow = 0;
    shown.m_pYAxis->m_fixedHigh = 10;
    // Registers both of the graph's font descriptions and sets the numbers they get, so that the
    // picture has fonts for its labels.
    for (int font = 0; font < 2; ++font)
        shown.SetFont(font, AddReportFont(shown.GetLogFont(font)));
    EXPECT_EQ(laidOut(shown), "0..10");
    CDC dc;
    ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
    CBitmap bitmap;
    // The same 600 by 400 as the rectangle in laidOut, so the whole graph fits in the picture.
    ASSERT_TRUE(bitmap.CreateBitmap(600, 400, 1, 32, nullptr));
    CBitmap* old = dc.SelectObject(&bitmap);
    shown.Draw(&dc, nullptr, 1);
    const std::string png = NewTestFolder() + "/trend.png";
    EXPECT_TRUE(SaveDCToPng(dc, SystemPath(png)));
    // The test checks that the picture can be saved, not what it shows; it is kept for a person to
    // look at.
    KeepForLooking(png, "GraphAxesTest-trend-layout-0-10.png");
    // The bitmap is destroyed before the DC, and GDI does not delete a bitmap that is still
    // selected, so the old one goes back first.
    dc.SelectObject(old);
}

// Division 0 is the top of the axis, so the labels run from the highest value down. In the 0 to
// 0.3 case they are in thousandths, and 0.35 reads 350.0. A last value slightly below 0 would
// print as -0.0, which the comparison of texts would catch.
TEST_F(GraphAxesTest, EveryValueLabelIsItsDivisionsValueAndZeroReadsZero)
{
    using Texts = std::vector<std::string>;
    const struct
    {
        const char* name;
        float low;
        float high;
        LONG height;
        Texts labels;
    } cases[] = {
        {"0 to 1", 0, 1, 200, Texts{"1.000", "0.800", "0.600", "0.400", "0.200", "0.000"}},
        {"-1 to 1", -1, 1, 200, Texts{"1.000", "0.500", "0.000", "-0.500", "-1.000"}},
        // The float 0.3 lies just above 6 x 0.05; seven steps summed from 0.35 end below 0.
        {"0 to 0.3", 0, 0.3f, 300,
         Texts{"350.0", "300.0", "250.0", "200.0", "150.0", "100.0", "50.0", "0.0"}},
        {"0 to 100", 0, 100, 200, Texts{"100.0", "80.0", "60.0", "40.0", "20.0", "0.0"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CYAxis axis;
        axis.m_rect = RECT{0, 10, 50, 10 + c.height};
        axis.m_labelSpacing = 40;
        axis.m_rangeLow = c.low;
        axis.m_rangeHigh = c.high;
        axis.CalcScale();
        Texts labels;
        // The loop includes m_nDivisions because n divisions have n + 1 labels, one at each end.
        for (LONG i = 0; i <= axis.m_nDivisions; ++i)
            labels.emplace_back(axis.LabelText(static_cast<int>(i)).Str());
        EXPECT_EQ(labels, c.labels);
    }
}

TEST_F(GraphAxesTest, TheTimeAxisTakesTheSmallestStepThatCoversBest)
{
    // A whole number of days, so the steps tested here divide it evenly and rounding down from
    // shortly after it gives day itself. The product, 1728000000, still fits in a DWORD.
    const DWORD day = 20000 * kDay;
    // Both ends are rounded outwards to multiples of the step. For the hour, 240 units have room
    // for 6 steps: 900 goes from day to day + 4500 in 5, while 600 would need 7 to reach day +
    // 4200. The minute has room for 10 and takes 7 steps of 10 seconds.
    const struct
    {
        const char* name;
        DWORD start;
        DWORD end;
        LONG width;
        DWORD step;
        LONG divisions;
        DWORD first;
        DWORD last;
    } cases[] = {
        {"two days on room for six labels", day, day + 2 * kDay, 240, 43200, 4, day, day + 2 * kDay},
        {"an hour", day + 100, day + 3700, 240, 900, 5, day, day + 4500},
        {"a minute", day + 7, day + 67, 400, 10, 7, day, day + 70},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CXAxis axis;
        axis.m_rect = RECT{0, 0, c.width, 30};
        axis.m_labelSpacing = 40;
        axis.m_start = c.start;
        axis.m_end = c.end;
        axis.CalcScale();
        EXPECT_EQ(axis.m_step, c.step);
        EXPECT_EQ(axis.m_nDivisions, c.divisions);
        EXPECT_EQ(axis.m_firstTick, c.first);
        EXPECT_EQ(axis.m_lastTick, c.last);
    }
    // A span of 0 leaves the division as it was.
    CXAxis still;
    still.m_rect = RECT{0, 0, 240, 30};
    still.m_start = still.m_end = day;
    // 3 and 60 are markers that a calculation for a real span would replace.
    still.m_nDivisions = 3;
    still.m_step = 60;
    still.CalcScale();
    EXPECT_EQ(still.m_nDivisions, 3);
    EXPECT_EQ(still.m_step, 60u);
    // 43200000 seconds are 500 days. Checking an entry by its index shows when the table before it
    // gains or loses one.
    EXPECT_EQ(CXAxis::kSteps[30], 43200000u);
}

TEST_F(GraphAxesTest, TimeLabelsDependOnTheStep)
{
    const DWORD day = 20000 * kDay;
    // 13:25:07 on that day, a time on no boundary, so it never counts as midnight.
    const DWORD moment = day + 13 * 3600 + 25 * 60 + 7;
    const CLocaleTime at(static_cast<LONGLONG>(moment));
    const CLocaleTime midnight(static_cast<LONGLONG>(day));
    // The expected labels come from CLocaleTime itself, so they follow the locale formats in use.
    // The pair with step 600 at midnight marks the limit: a span of exactly one day still shows
    // the time, a span of two days shows the date.
    const struct
    {
        DWORD step;
        DWORD span;
        DWORD time;
        CString label;
    } cases[] = {
        {30, 600, moment, at.FormatTime(TRUE, TRUE, FALSE, FALSE)},
        {600, 3600, moment, at.FormatTime(TRUE, FALSE, FALSE, FALSE)},
        // A day boundary shows the date once the axis spans more than a day.
        {600, 2 * kDay, day, midnight.FormatDayMonth()},
        {600, kDay, day, midnight.FormatTime(TRUE, FALSE, FALSE, FALSE)},
        {7200, 2 * kDay, moment, at.Format("%H")},
        {7200, 2 * kDay, day, midnight.FormatDayMonth()},
        {kDay, 10 * kDay, moment, at.FormatDayMonth()},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.step);
        CXAxis axis;
        // LabelOf is tested without CalcScale, so the step and the outer ticks are set by hand.
        axis.m_step = c.step;
        axis.m_firstTick = day;
        axis.m_lastTick = day + c.span;
        EXPECT_EQ(axis.LabelOf(c.time), c.label);
    }
    // The table compares one formatted text with another. This ties the hour to a literal, so a
    // time-zone shift common to both sides would show.
    EXPECT_EQ(CLocaleTime(static_cast<LONGLONG>(moment)).Format("%H"), "13");
}

TEST_F(GraphAxesTest, LabelCharacterSizesComeFromTheFont)
{
    CKorvolibDoc document;
    CDC dc;
    ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
    CYAxis value;
    CXAxis time;
    // Without a font: the defaults.
    EXPECT_EQ(value.GetLabelCharSize(&dc, TRUE).cx, 7);
    EXPECT_EQ(value.GetLabelCharSize(&dc, TRUE).cy, 13);
    EXPECT_EQ(time.GetLabelCharSize(&dc, TRUE).cx, 13);
    EXPECT_EQ(time.GetLabelCharSize(&dc, TRUE).cy, 7);
    // With the description's document font: (width, height), and (height, width) for time.
    const SIZE v = value.GetLabelCharSize(&dc, FALSE);
    const SIZE t = time.GetLabelCharSize(&dc, FALSE);
    TEXTMETRIC metrics{};
    CFont* font = GetReportFont(AddReportFont(&value.m_logFont));
    ASSERT_NE(font, nullptr);
    CFont* old = dc.SelectObject(font);
    dc.GetTextMetrics(&metrics);
    dc.SelectObject(old);
    EXPECT_EQ(v.cx, metrics.tmAveCharWidth);
    EXPECT_EQ(v.cy, metrics.tmHeight);
    EXPECT_GT(t.cx, t.cy) << "the time axis answers height first";
    // The label spacing of the control chart's layout: ((2h) div 10 + 1) x 10.
    POINT a{};
    POINT b{};
    LONG half = 0;
    CYAxis chart;
    // TRUE takes the default size of 7 by 13. The spacing is then 26 div 10 + 1 = 3, times 10 =
    // 30, and half is 13 div 2 = 6.
    chart.CalcLabelSize(&dc, a, b, half, 100, TRUE);
    EXPECT_EQ(chart.m_labelSpacing, 30);
    EXPECT_EQ(a.x, 100 + 46);
    EXPECT_EQ(a.y, 60);
    EXPECT_EQ(b.y, 75 + 13);
    EXPECT_EQ(half, 6);
}

TEST_F(GraphAxesTest, TheValueAxisDialogKeepsTheRangeInOrderAndTheFontSmall)
{
    CKorvolibDoc document;
    CYAxis axis;
    axis.m_fixedLow = 0;
    axis.m_fixedHigh = 10;
    // Stands in for the user's choice in the font dialog. A height of 40 is over the limit of 26,
    // so the width has to become 20 x 26 / 40 = 13.
    SetFontDialogHook([](FontDialogRequest& request) {
        request.chosen = request.initial;
        request.chosen.lfHeight = 40;
        request.chosen.lfWidth = 20;
        return TRUE;
    });
    SetColorDialogHook([](ColorDialogRequest& request) {
        request.chosen = RGB(200, 0, 0);
        return TRUE;
    });
    std::vector<std::string> shown;
    WithDialog(IDC_REP_RANGE_LOW, [&](CWnd& dialog) {
        CString text;
        dialog.GetDlgItemText(IDC_REP_RANGE_HIGH, text);
        shown.push_back(text.Str());
        Click(dialog, IDC_REP_THREE_STEP);
        Click(dialog, IDC_REP_ENGINEERING);
        // 25 lies above the high limit of 10 and takes it along to 25. Then -2.5 as the high limit
        // pulls the low one down to -2.5. "abc" is no number, so the field goes back to -2.5.
        // Equal limits are accepted.
        shown.push_back(Edit(dialog, IDC_REP_RANGE_LOW, "25"));
        dialog.GetDlgItemText(IDC_REP_RANGE_HIGH, text);
        shown.push_back(text.Str());
        shown.push_back(Edit(dialog, IDC_REP_RANGE_HIGH, "-2.5"));
        dialog.GetDlgItemText(IDC_REP_RANGE_LOW, text);
        shown.push_back(text.Str());
        shown.push_back(Edit(dialog, IDC_REP_RANGE_HIGH, "abc"));
        Click(dialog, IDC_REP_FONT);
        Click(dialog, IDC_REP_TEXT_COLOUR);
        dialog.SendMessage(WM_COMMAND, IDOK, 0);
    });
    CYAxisDlg dialog(axis, nullptr);
    ASSERT_EQ(dialog.DoModal(), IDOK);
    dialog.ApplyTo(axis);
    EXPECT_EQ(shown, (std::vector<std::string>{"10", "25", "25", "-2.5", "-2.5", "-2.5"}));
    EXPECT_EQ(axis.m_threeStep, 1);
    EXPECT_EQ(axis.m_engineering, 0);
    EXPECT_EQ(axis.m_fixedLow, -2.5f);
    EXPECT_EQ(axis.m_fixedHigh, -2.5f);
    EXPECT_EQ(axis.m_colour, RGB(200, 0, 0));
    EXPECT_EQ(axis.m_logFont.lfHeight, 26) << "held to 26";
    EXPECT_EQ(axis.m_logFont.lfWidth, 13) << "the width scaled alike";
    // -1 means no font of the document's table, so the chosen font must have been given a number
    // there.
    EXPECT_NE(axis.m_fontIndex, -1);
    // Below -26 only the height is held.
    LOGFONT tall = axis.m_logFont;
    tall.lfHeight = -60;
    tall.lfWidth = 10;
    HoldAxisFontHeight(tall);
    EXPECT_EQ(tall.lfHeight, -26);
    EXPECT_EQ(tall.lfWidth, 10);
}

TEST_F(GraphAxesTest, TheTimeAxisDialogTurnsItsFont)
{
    CKorvolibDoc document;
    CXAxis axis;
    // The chosen font comes back with horizontal text, and the axis must still end with both
    // angles at 900.
    SetFontDialogHook([](FontDialogRequest& request) {
        request.chosen = request.initial;
        request.chosen.lfHeight = -12;
        request.chosen.lfEscapement = 0;
        return TRUE;
    });
    WithDialog(IDC_REP_FONT, [&](CWnd& dialog) {
        Click(dialog, IDC_REP_FONT);
        dialog.SendMessage(WM_COMMAND, IDOK, 0);
    });
    CXAxisDlg dialog(axis, nullptr);
    ASSERT_EQ(dialog.DoModal(), IDOK);
    dialog.ApplyTo(axis);
    EXPECT_EQ(axis.m_logFont.lfHeight, -12);
    EXPECT_EQ(axis.m_logFont.lfEscapement, 900);
    EXPECT_EQ(axis.m_logFont.lfOrientation, 900);
    // Cancelled: nothing changes.
    const LOGFONT before = axis.m_logFont;
    // The font hook is still set, but this time the font button is not pressed and ApplyTo is not
    // called. The cancelled dialog must leave the axis as it was.
    WithDialog(IDC_REP_FONT, [&](CWnd& cancel) { cancel.SendMessage(WM_COMMAND, IDCANCEL, 0); });
    CXAxisDlg cancelled(axis, nullptr);
    EXPECT_EQ(cancelled.DoModal(), IDCANCEL);
    EXPECT_EQ(axis.m_logFont.lfHeight, before.lfHeight);
}

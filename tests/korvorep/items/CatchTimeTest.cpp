// The catch time field: its stored form (golden bytes and the older layouts of the period, the
// duration and the catch window), the first wanted moment in both modes, the moments it catches
// from the spans of the archive with the rows it hands its value fields, the texts of its rows,
// the comparison of settings, and its dialog's limits.
#include "korvorep/items/CatchTime.h"

#include "korvorep/core/ItemServices.h"
#include "korvorep/items/Value.h"
#include "tests/korvorep/items/ItemBytes.h"
#include "tests/support/EnglishLanguage.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ReportItemDriver.h"

#include "lang/KorvoRepResource.h"

#include "korvo/util/LocaleFormats.h"
#include "korvo/util/LocaleTime.h"
#include "korvo/util/LocaleTimeSpan.h"

#include "platform/ui/ControlMessages.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"
#include "platform/ui/Wnd.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

using namespace korvo::test;

namespace
{
constexpr DWORD kDay = 86400;
// Midnight of some day, a multiple of the periods below.
constexpr DWORD kMidnight = 20000 * kDay;

struct CatchFields
{
    DWORD first = 0;
    // Above the colour, the horizontal alignment starts at bit 24, the vertical alignment at bit
    // 26 and the time mode at bit 28. The default therefore describes a field in mode 1 with both
    // alignments 2.
    DWORD second = (2u << 24) | (2u << 26) | (1u << 28) | 0xFFFFFF;
    int height = 10;
    int width = 0;
    int font = -1;
    DWORD setting = 0;
    DWORD period = 1;
    DWORD duration = 0;
    LOGFONT logFont{};
    unsigned useMask = 0;
    std::string mask;
    unsigned window = 0;
};

Bytes CatchBytes(const BaseRecord& base, const CatchFields& f, int version)
{
    ArchiveBytes bytes;
    AppendBase(bytes, base, version);
    bytes.U32(f.first).U32(f.second);
    // Masking to 16 bits turns the font index -1 into 0xFFFF. That value announces a log font
    // further on in the record, and the check on -1 below appends it.
    bytes.U16(f.height & 0xFFFF).U16(f.width & 0xFFFF).U16(f.font & 0xFFFF);
    bytes.U32(f.setting);
    // The widths change at different versions: the period grows to 32 bits at 323, the duration at
    // 209. A period above 65535 can therefore only be written in the newest layout.
    if (version >= 323)
        bytes.U32(f.period);
    else
        bytes.U16(f.period);
    if (version >= 209)
        bytes.U32(f.duration);
    else
        bytes.U16(f.duration);
    if (f.font == -1)
        AppendLogFont(bytes, f.logFont, version >= 250);
    if (version >= 314)
        bytes.U8(f.useMask).Str(f.mask);
    if (version >= 321)
        bytes.U16(f.window);
    return bytes.Get();
}

// A catch time field that drives one value field of variable "T".
struct Caught
{
    CCatchTime field;
    CValue value;

    Caught(WORD mode, DWORD setting, DWORD period, WORD window, DWORD duration)
    {
        field.m_timeMode = mode;
        field.m_timeSetting = setting;
        field.m_period = period;
        field.m_catchWindow = window;
        field.m_duration = duration;
        value.m_strVarName = "T";
        // The field is handed the address of the value member beside it, so an object of this type
        // has to stay where it was made while spans are driven through it.
        field.AddDrivenItem(&value);
    }
    // The caught moments relative to `base`.
    std::vector<long long> Moments(DWORD base) const
    {
        // Each moment is widened before the base is taken off. A moment earlier than the base then
        // gives a negative number instead of a huge unsigned one.
        std::vector<long long> moments;
        for (DWORD moment : field.m_moments)
            moments.push_back(static_cast<long long>(moment) - base);
        return moments;
    }
    // The value field's rows ("" for an invalid one).
    std::vector<std::string> Rows()
    {
        std::vector<std::string> rows;
        for (int r = 0; r < value.RowsTaken(); ++r)
        {
            CString text;
            value.GetValueText(text, r);
            rows.push_back(text.Str());
        }
        return rows;
    }
};

void WithDialog(std::function<void(CWnd&)> act)
{
    // The hook outlives this function, so the flag is held by a shared pointer. All copies of the
    // hook then see the same flag, and the action runs once.
    auto done = std::make_shared<bool>(false);
    SetMessageLoopBlockHook([act = std::move(act), done] {
        CWnd* dialog = CWnd::FromHandle(::GetActiveWindow());
        // The hook may run before the dialog is up or while another window is active. Finding the
        // catch window's control shows that the right dialog is there; until then the hook returns
        // and waits for the next call. The flag is set before the action, because messages sent by
        // the action could bring the hook in again.
        if (*done || !dialog || !dialog->GetDlgItem(IDC_REP_CATCH_WINDOW))
            return;
        *done = true;
        act(*dialog);
    });
}

CString Edit(CWnd& dialog, int id, const char* text)
{
    dialog.SetDlgItemText(id, text);
    // Setting the text does not move the focus, so the notice that the control lost it is sent by
    // hand; that is what makes the dialog check the entry. SendMessage returns only after the
    // handler has run, and the text read next is the corrected one.
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(id, EN_KILLFOCUS),
                       reinterpret_cast<LPARAM>(dialog.GetDlgItem(id)->m_hWnd));
    CString shown;
    dialog.GetDlgItemText(id, shown);
    return shown;
}

class CatchTimeTest : public testing::Test
{
protected:
    void SetUp() override
    {
        LoadReportEnglishLanguageLibrary();
        BuildLocaleFormats();
    }
    // The action in the hook captures locals of the test by reference, so the hook must not stay
    // installed after the test has ended.
    void TearDown() override { SetMessageLoopBlockHook({}); }
};
} // namespace

TEST_F(CatchTimeTest, TheStoredFormOfTheCurrentVersionAndTheOlderLayouts)
{
    CCatchTime field;
    const RECT rect{4, 8, 104, 28};
    field.SetRect(&rect);
    field.m_wGroup = 5;
    field.m_textColour = RGB(10, 20, 30);
    field.m_transparent = 1;
    field.m_hAlign = 0;
    field.m_vAlign = 1;
    field.m_timeMode = 0;
    field.m_timeSetting = 600;
    // The period of 100000 and the duration of 200000 both exceed 65535, so a reading or writing
    // with 16 bits would show at once.
    field.m_period = 100000;
    field.m_duration = 200000;
    field.m_catchWindow = 12;
    field.m_logFont = TestFont("Arial", -12);
    field.m_useMask = 1;
    field.m_strMask = "#";
    CatchFields f;
    f.first = RGB(10, 20, 30) | 0x20000000u;
    f.second = 0xFFFFFF | (0u << 24) | (1u << 26) | (0u << 28);
    f.setting = 600;
    f.period = 100000;
    f.duration = 200000;
    f.logFont = field.m_logFont;
    f.useMask = 1;
    f.mask = "#";
    f.window = 12;
    const Bytes golden = CatchBytes(BaseRecord{"", 5, 4, 8, 104, 28, 0}, f, 323);
    EXPECT_EQ(StoredBytes(field), golden);
    CCatchTime read;
    LoadAtVersion(read, golden, 323);
    // Storing the loaded field again must give the same bytes, which covers settings that are not
    // compared one by one.
    EXPECT_EQ(StoredBytes(read), golden);
    EXPECT_TRUE(read.HasSameSettings(&field));

    // Older files: the catch window in the text colour's high byte before 321, a 16-bit
    // period before 323 and a 16-bit duration before 209.
    const struct
    {
        // Up to version 320 the window comes out as 7, taken from the colour word. At 322 it is 3,
        // from its own place at the end, although the colour word still carries the 7. The mask
        // flag is only in the file from 314 on, so it is expected at 320 and 322 alone.
        int version;
        bool mask;
        unsigned window;
    } cases[] = {{208, false, 7}, {249, false, 7}, {311, false, 7},
                 {313, false, 7}, {320, true, 7},  {322, true, 3}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.version);
        CatchFields old;
        // The high byte becomes 0x27: the low bits hold the window 7, and bit 29 is the
        // transparent flag. The reader has to separate the two, and neither may leak into the
        // colour.
        old.first = RGB(1, 1, 1) | 0x07000000u | 0x20000000u;
        old.setting = 3600;
        // 900 and 7200 fit into 16 bits, so the same numbers can be written in every layout and
        // the expected values do not depend on the version.
        old.period = 900;
        old.duration = 7200;
        old.logFont = TestFont("Arial", -13);
        old.useMask = 1;
        old.mask = "##";
        old.window = 3;
        CCatchTime field;
        LoadAtVersion(field, CatchBytes(BaseRecord{}, old, c.version), c.version);
        EXPECT_EQ(field.m_catchWindow, c.window);
        EXPECT_EQ(field.m_transparent, 1);
        EXPECT_EQ(field.m_textColour, RGB(1, 1, 1));
        EXPECT_EQ(field.m_period, 900u);
        EXPECT_EQ(field.m_duration, 7200u);
        EXPECT_EQ(field.m_timeMode, 1);
        EXPECT_EQ(field.m_useMask, c.mask ? 1 : 0);
        EXPECT_STREQ(field.m_logFont.lfFaceName, "Arial");
    }
    // A period of 0 cannot be caught with: it is read as 1, and the log says so.
    LogCapture log;
    CatchFields zero;
    zero.period = 0;
    zero.logFont = TestFont("Arial", -13);
    CCatchTime broken;
    LoadAtVersion(broken, CatchBytes(BaseRecord{}, zero, 323), 323);
    EXPECT_EQ(broken.m_period, 1u);
    EXPECT_NE(log.Text().find("period of 0"), std::string::npos);
}

TEST_F(CatchTimeTest, TheFirstWantedMomentFollowsTheStartOfTheInterval)
{
    // In mode 1 the setting is a time of day: 06:00 with a period of 8 hours gives 06:00, 14:00
    // and 22:00, and a start at 15:00 goes back to 14:00. In mode 0 it is an offset, so a start at
    // 1234 s with 600 s gives 1834 s. The limit is the wanted moment plus the duration, as in
    // 06:00 plus one hour; a duration of 0 leaves it at the largest DWORD.
    const struct
    {
        WORD mode;
        DWORD setting;
        DWORD period;
        DWORD duration;
        DWORD start;
        DWORD wanted;
        DWORD limit;
    } cases[] = {
        // 06:00 every 8 hours from 15:00: 14:00 is the latest at or before the start.
        {1, 6 * 3600, 8 * 3600, 0, kMidnight + 15 * 3600, kMidnight + 14 * 3600, 0xFFFFFFFF},
        // From 05:00 the time of day is still to come.
        {1, 6 * 3600, 8 * 3600, 3600, kMidnight + 5 * 3600, kMidnight + 6 * 3600, kMidnight + 7 * 3600},
        // Ten minutes after the start.
        {0, 600, 3600, 0, kMidnight + 1234, kMidnight + 1834, 0xFFFFFFFF},
        // Other modes leave the moment where it is.
        {2, 600, 3600, 0, kMidnight + 1234, 0, 0xFFFFFFFF},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.wanted);
        CCatchTime field;
        field.m_timeMode = c.mode;
        field.m_timeSetting = c.setting;
        field.m_period = c.period;
        field.m_duration = c.duration;
        field.BeginInterval(c.start);
        EXPECT_EQ(field.m_wanted, c.wanted);
        EXPECT_EQ(field.m_limit, c.limit);
        // Only the first section's start counts.
        field.BeginInterval(c.start + 99999);
        EXPECT_EQ(field.m_wanted, c.wanted);
    }
}

TEST_F(CatchTimeTest, SpansOfTheArchiveCatchTheWantedMoments)
{
    const DWORD T = kMidnight + 3600;
    struct Span
    {
        // Both ends count in seconds from the first wanted moment T, so a negative start lies
        // before it. A moment on the start of a span belongs to it and one on the end does not:
        // the span from 0 to 600 catches 0 to 540 with a period of 60, but not 600.
        long long from;
        long long to;
        int fromKind;
        int toKind;
        float value; // the variable's value during the span
        bool stale;
    };
    const struct
    {
        const char* name;
        // The window lets a moment wait for a slightly late record. With window 5, the span from
        // -50 to 3 ends in values soon enough, so moment 0 takes the 2 that follows. If that span
        // ends without values, nothing better is coming and its own 1 is caught. With window 0 the
        // state at the moment itself counts, which is again 1.
        WORD window;
        DWORD period;
        // The limit itself can still be caught. With 3600 and a first record at 1300, the moments
        // go on at 1800, 2400, 3000 and 3600, while 4200 and 4800 are dropped although the span
        // reaches 5000.
        DWORD duration;
        // A late first record is caught at its own time, and the later moments return to the
        // original grid: after 3617 the next is 4200, not 4217. Once the first record is done, a
        // late start only skips ahead: with records from 1200 on, nothing is caught until 1800.
        bool firstRecordDone;
        std::vector<Span> spans;
        std::vector<long long> moments;
        std::vector<std::string> rows;
    } cases[] = {
        {"a value written 3 s late is the moment's, with window 5",
         5,
         600,
         0,
         true,
         {{-50, 3, kKindValues, kKindValues, 1, false}, {3, 100, kKindValues, kKindValues, 2, false}},
         {0},
         {"2"}},
        {"without a window the older state is caught",
         0,
         600,
         0,
         true,
         {{-50, 3, kKindValues, kKindValues, 1, false}, {3, 100, kKindValues, kKindValues, 2, false}},
         {0},
         {"1"}},
        {"a span into the window ended without values catches",
         5,
         600,
         0,
         true,
         {{-50, 3, kKindValues, kKindInvalidated, 1, false}},
         {0},
         {"1"}},
        {"a span inside the window after a value record catches",
         10,
         600,
         0,
         true,
         {{-50, -1, kKindValues, kKindValues, 1, false}, {1, 5, kKindValues, kKindTexts, 3, false}},
         {0},
         {"3"}},
        {"a text record followed by values waits for the values",
         10,
         600,
         0,
         true,
         {{1, 5, kKindTexts, kKindValues, 3, false}, {5, 8, kKindValues, kKindValues, 4, false}},
         {0},
         {"4"}},
        {"ten minutes without records fill ten moments of one minute",
         0,
         60,
         0,
         true,
         {{0, 600, kKindValues, kKindValues, 7, false}},
         {0, 60, 120, 180, 240, 300, 360, 420, 480, 540},
         {"7", "7", "7", "7", "7", "7", "7", "7", "7", "7"}},
        {"a long span without fresh values makes invalid rows",
         0,
         60,
         0,
         true,
         {{0, 180, kKindValues, kKindValues, 7, true}},
         {0, 60, 120},
         {"", "", ""}},
        {"the first record an hour late is caught at its own time",
         0,
         600,
         0,
         false,
         {{3617, 3700, kKindValues, kKindValues, 5, false}, {3700, 4300, kKindValues, kKindValues, 6, false}},
         {3617, 4200},
         {"5", "6"}},
        {"after a late first record the duration limits the moments",
         0,
         600,
         3600,
         false,
         {{1300, 1400, kKindValues, kKindValues, 5, false}, {1400, 5000, kKindValues, kKindValues, 6, false}},
         {1300, 1800, 2400, 3000, 3600},
         {"5", "6", "6", "6", "6"}},
        {"a record on a moment reached by skipping is not caught there",
         0,
         600,
         0,
         true,
         {{1200, 1300, kKindValues, kKindValues, 5, false}, {1300, 1900, kKindValues, kKindValues, 6, false}},
         {1800},
         {"6"}},
        {"after the duration nothing is caught",
         0,
         600,
         3600,
         true,
         {{3700, 3800, kKindValues, kKindValues, 5, false}},
         {},
         {}},
        {"spans that end before the moment catch nothing",
         3,
         600,
         0,
         true,
         {{-100, -10, kKindValues, kKindValues, 5, false}, {-10, 0, kKindValues, kKindValues, 5, false}},
         {},
         {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ReportItemDriver driver(T - 1000, T + 86400);
        Caught caught(0, 1000, c.period, c.window, c.duration);
        driver.Variable("T", 0);
        caught.value.SetValueType(CValue::kFloat);
        driver.Bind(caught.value);
        // The offset of 1000 in mode 0 from a start at T - 1000 makes T the first wanted moment.
        // The assertion below guards this, since all the times in the table count from T.
        caught.field.BeginInterval(T - 1000);
        ASSERT_EQ(caught.field.m_wanted, T);
        // This switches off the rule for the first record, which BeginInterval leaves active, so a
        // case can begin in the middle of a reading.
        if (c.firstRecordDone)
            caught.field.m_firstRecord = 0;
        for (const Span& span : c.spans)
        {
            // The value and the stale mark are set before the span is sent, because the field
            // fills the rows of its value field while it handles the span.
            driver.Variable("T", span.value);
            driver.SetStale(span.stale);
            driver.Span(caught.field, static_cast<DWORD>(T + span.from), static_cast<DWORD>(T + span.to),
                        span.fromKind, span.toKind);
        }
        EXPECT_EQ(caught.Moments(T), c.moments);
        EXPECT_EQ(caught.Rows(), c.rows);
        EXPECT_EQ(caught.field.GetRowCount(), static_cast<int>(c.moments.size()));
    }
}

TEST_F(CatchTimeTest, WhileTheFirstRecordIsAwaitedTheLimitIsTheEndOfTheReading)
{
    const DWORD T = kMidnight;
    ReportItemDriver driver(T, T + 86400);
    Caught caught(0, 0, 600, 0, 3600);
    caught.field.BeginInterval(T);
    // The offset is 0, so the wanted moment is T itself and the limit starts as T plus the
    // duration of 3600.
    EXPECT_EQ(caught.field.m_limit, T + 3600);
    // The reading stands at T + 100: the limit follows it, whatever the duration.
    driver.Span(caught.field, T - 50, T + 100, kKindValues, kKindValues);
    EXPECT_EQ(caught.field.m_limit, T + 100);
    // The span began 50 s before T and covers it, so the row belongs to T and not to the time of
    // the record.
    EXPECT_EQ(caught.Moments(T), (std::vector<long long>{0}));
    // Results go; the first-record rule comes back.
    caught.field.ClearResults();
    EXPECT_EQ(caught.field.GetRowCount(), 0);
    EXPECT_EQ(caught.field.m_firstRecord, 1);
}

TEST_F(CatchTimeTest, RowsPrintTheirMoment)
{
    CCatchTime field;
    // The moments are written straight into the field, since printing a row needs no variable, no
    // binding and no spans.
    field.m_moments = {kMidnight + 14 * 3600 + 5 * 60 + 9, kMidnight + 59};
    CString text;
    field.GetValueText(text, 0);
    EXPECT_EQ(text, CLocaleTime(static_cast<LONGLONG>(kMidnight + 14 * 3600 + 5 * 60 + 9))
                        .FormatTime(TRUE, TRUE, FALSE, FALSE));
    EXPECT_EQ(text, "14:05:09");
    // Rows outside the two moments give an empty text, and row -1 is not taken as row 0 here. The
    // text still holds the time of the previous print, so the field has to clear it and not merely
    // leave it alone.
    for (int row : {-1, 2, 100})
    {
        field.GetValueText(text, row);
        EXPECT_EQ(text, "") << row;
    }
    field.m_useMask = 1;
    field.m_strMask = "0";
    field.GetValueText(text, 1);
    CString expected;
    FormatLongToString(expected, static_cast<LONG>(kMidnight + 59), "0");
    EXPECT_EQ(text, expected);
    CCatchTime none;
    none.GetValueText(text, 0);
    EXPECT_EQ(text, "");
}

TEST_F(CatchTimeTest, FieldsShareRowsOnlyWithTheSameSettings)
{
    CCatchTime a;
    a.m_period = 600;
    a.m_timeSetting = 60;
    // The settings that decide which moments are caught, and when, have to agree. The colour only
    // changes how a row looks, so fields of different colours may still share. Each change starts
    // from a fresh copy, which ties a result to a single setting.
    const struct
    {
        const char* change;
        std::function<void(CCatchTime&)> apply;
        bool same;
    } cases[] = {
        {"none", [](CCatchTime&) {}, true},
        {"colour", [](CCatchTime& b) { b.m_textColour = 5; }, true},
        {"mode", [](CCatchTime& b) { b.m_timeMode = 0; }, false},
        {"period", [](CCatchTime& b) { b.m_period = 60; }, false},
        {"duration", [](CCatchTime& b) { b.m_duration = 3600; }, false},
        {"setting", [](CCatchTime& b) { b.m_timeSetting = 0; }, false},
        {"window", [](CCatchTime& b) { b.m_catchWindow = 2; }, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.change);
        CCatchTime b;
        b.CopyFrom(&a);
        c.apply(b);
        EXPECT_EQ(a.HasSameSettings(&b) != FALSE, c.same);
    }
    CValue other;
    // A field of another type never has the same settings, so the comparison has to check the type
    // before it reads any members of a catch time field.
    EXPECT_FALSE(a.HasSameSettings(&other));
}

TEST_F(CatchTimeTest, TheDialogKeepsTheSettingsWithinTheirRules)
{
    CKorvolibDoc document;
    CCatchTime field;
    field.m_timeMode = 1;
    field.m_timeSetting = 6 * 3600;
    field.m_period = 600;
    field.m_wGroup = 4;
    std::vector<std::string> shown;
    CString caption;
    // The action only runs once EditProperties below has opened the dialog and its loop waits for
    // messages. It has to end with IDOK, as the modal dialog would otherwise stay open and the
    // call would not return.
    WithDialog([&](CWnd& dialog) {
        dialog.GetWindowText(caption);
        CString text;
        dialog.GetDlgItemText(IDC_REP_TIME_SETTING, text);
        shown.push_back(text.Str());
        // One number is seconds; more fill minutes and hours from the right.
        shown.push_back(Edit(dialog, IDC_REP_TIME_SETTING, "90").Str());
        // The numbers are read from the right, so this is 1 minute and 30 seconds and shows the
        // same as 90. The 99999 after it passes the end of the day and is cut to 86399, the last
        // second.
        shown.push_back(Edit(dialog, IDC_REP_TIME_SETTING, "1 30").Str());
        shown.push_back(Edit(dialog, IDC_REP_TIME_SETTING, "99999").Str());
        // The offset from the start shows as seconds.
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_REP_TIME_OF_DAY, BN_CLICKED),
                           reinterpret_cast<LPARAM>(dialog.GetDlgItem(IDC_REP_TIME_OF_DAY)->m_hWnd));
        // The click turns the time of day off. The setting keeps its 86399 and is only shown in
        // another way, as a plain number.
        dialog.GetDlgItemText(IDC_REP_TIME_SETTING, text);
        shown.push_back(text.Str());
        // The window is kept between 0 and 30: 40 becomes 30 and -4 becomes 0. The 12 entered last
        // stays in force for the check of the period.
        shown.push_back(Edit(dialog, IDC_REP_CATCH_WINDOW, "40").Str());
        shown.push_back(Edit(dialog, IDC_REP_CATCH_WINDOW, "-4").Str());
        shown.push_back(Edit(dialog, IDC_REP_CATCH_WINDOW, "12").Str());
        // A period not above the window is refused; 0 is 1.
        shown.push_back(Edit(dialog, IDC_REP_PERIOD, "10").Str());
        // A 0 is first taken as 1, which is not above the window of 12, so the field goes back to
        // 600 just as it did for the 10. The 3600 entered next is accepted and becomes the lower
        // bound for the duration.
        shown.push_back(Edit(dialog, IDC_REP_PERIOD, "0").Str());
        shown.push_back(Edit(dialog, IDC_REP_PERIOD, "1 0 0").Str());
        // A duration shorter than the period is refused; 0 is no limit; a day at most.
        shown.push_back(Edit(dialog, IDC_REP_DURATION, "1800").Str());
        // The four numbers are days, hours, minutes and seconds. Two days are cut to the limit of
        // 86400 s, while the 1800 before them was below the period of 3600 and left the old 0 in
        // place.
        shown.push_back(Edit(dialog, IDC_REP_DURATION, "2 0 0 0").Str());
        shown.push_back(Edit(dialog, IDC_REP_DURATION, "0").Str());
        shown.push_back(Edit(dialog, IDC_REP_GROUP, "-5").Str());
        dialog.SendMessage(WM_COMMAND, IDOK, 0);
    });
    ASSERT_TRUE(field.EditProperties(nullptr, 0));
    const auto span = [](LONGLONG seconds, BOOL allHours) {
        return CLocaleTimeSpan(seconds).FormatSpan(FALSE, TRUE, TRUE, allHours).Str();
    };
    EXPECT_EQ(caption, "Values at times Properties");
    // The texts stand in the order of the edits above, so an edit added there needs its entry at
    // the same place here. Period and duration are formatted with the all-hours argument set and
    // the time setting without it.
    EXPECT_EQ(shown, (std::vector<std::string>{span(6 * 3600, FALSE), span(90, FALSE), span(90, FALSE),
                                               span(86399, FALSE), "86399", "30", "0", "12", span(600, TRUE),
                                               span(600, TRUE), span(3600, TRUE), span(0, TRUE),
                                               span(86400, TRUE), span(0, TRUE), "0"}));
    // The fields are checked as well as the shown texts, because the settings have to reach the
    // item after OK. The group entered as -5 arrives as 0.
    EXPECT_EQ(field.m_timeMode, 0);
    EXPECT_EQ(field.m_timeSetting, 86399u);
    EXPECT_EQ(field.m_catchWindow, 12);
    EXPECT_EQ(field.m_period, 3600u);
    EXPECT_EQ(field.m_duration, 0u);
    EXPECT_EQ(field.m_wGroup, 0);
}

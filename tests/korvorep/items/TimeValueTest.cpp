// The time value field: its stored form (golden bytes, the 16-bit setting, the catch window in
// the first word before it had a word of its own, the mask), its wanted moments, its catch
// through the window (waiting, missing, invalid values), sharing a catch, and its texts.
#include "korvorep/items/TimeValue.h"

#include "korvorep/core/ItemServices.h"
#include "korvorep/core/KorvolibDoc.h"
#include "tests/korvorep/items/ItemBytes.h"
#include "tests/support/EnglishLanguage.h"
#include "tests/support/ReportItemDriver.h"

#include "korvo/util/LocaleFormats.h"

#include "platform/ui/DC.h"
#include "platform/ui/GdiObject.h"

#include <gtest/gtest.h>

#include <memory>

using namespace korvo::test;

namespace
{
// 31 January 2024, 00:00 universal time (the tests' zone).
constexpr DWORD kMidnight = 1706659200;

// Hours may go up to 24: At(24, 0) is the next midnight, kMidnight + 86400.
DWORD At(int hours, int minutes, int seconds = 0)
{
    return kMidnight + static_cast<DWORD>(hours * 3600 + minutes * 60 + seconds);
}

// The values of one stored record, with defaults for what a test does not set. Height 10 and width
// 0 must match what a new field stores, because the golden test sets them on neither side.
struct TimeFields
{
    DWORD first = 0;
    DWORD second = 0;
    int decimals = 0;
    int height = 10;
    int width = 0;
    int digits = 0;
    int font = -1;
    DWORD setting = 0;
    unsigned step = 1;
    LOGFONT logFont{};
    unsigned useMask = 0;
    std::string mask;
    unsigned window = 0;
};

// Lays out a record as the given version stored it, independently of the field's own code. Four
// changes matter: the setting grows from 16 to 32 bits at 208, the LOGFONT layout changes at 250,
// the mask comes in at 314 and the catch window gets its own word at 321.
Bytes TimeBytes(const BaseRecord& base, const TimeFields& f, int version)
{
    ArchiveBytes bytes;
    AppendBase(bytes, base, version);
    bytes.U32(f.first).U32(f.second);
    bytes.U16(f.decimals & 0xFFFF).U16(f.height & 0xFFFF).U16(f.width & 0xFFFF).U16(f.digits & 0xFFFF);
    bytes.U16(f.font & 0xFFFF);
    // Sixteen bits end at 65535 seconds, a little over 18 hours. A setting of 70000 would come out
    // as 4464 here, which is why the tests use 900 for version 207.
    if (version < 208)
        bytes.U16(f.setting & 0xFFFF);
    else
        bytes.U32(f.setting);
    bytes.U16(f.step);
    // The LOGFONT is in the record only when no font index is given; a reader that expected it
    // otherwise would take the following fields from the wrong place.
    if (f.font == -1)
        AppendLogFont(bytes, f.logFont, version >= 250);
    if (version >= 314)
        bytes.U8(f.useMask).Str(f.mask);
    if (version >= 321)
        bytes.U16(f.window);
    return bytes.Get();
}

class TimeValueTest : public testing::Test
{
protected:
    void SetUp() override
    {
        LoadReportEnglishLanguageLibrary();
        BuildLocaleFormats();
    }
};
} // namespace

TEST_F(TimeValueTest, TheStoredFormHoldsThirteenFields)
{
    CTimeValue field;
    const RECT rect{3, 4, 83, 24};
    field.SetRect(&rect);
    field.m_strVarName = "Level";
    field.m_textColour = RGB(1, 2, 3);
    field.m_bkColour = RGB(4, 5, 6);
    field.m_transparent = 1;
    field.m_altFormat = 1;
    field.m_showValue = 1;
    field.m_hAlign = 1;
    field.m_vAlign = 0;
    field.m_timeKind = CTimeValue::kPeriodStep;
    field.m_valueType = CTimeValue::kFloat;
    field.m_decimals = 2;
    field.m_digits = 4;
    field.m_timeSetting = 900;
    field.m_stepNumber = 3;
    field.m_catchWindow = 12;
    field.m_useMask = 1;
    field.m_strMask = "0.0";
    field.m_logFont = TestFont("Arial", -13);
    // Moment and caught values are not stored.
    field.m_wantedMoment = 77;
    field.m_caughtFloat = 5.0f;
    TimeFields f;
    // The three top bits are the flags for transparency, the alternative format and showing the
    // value. Bits 24 to 28 stay 0 although the window is 12, since the window now belongs in the
    // last word.
    f.first = RGB(1, 2, 3) | 0xE0000000u;
    // Above the colour, bit 24 holds the horizontal alignment, and two fields of two bits each
    // hold the time kind and the value type, both 2 here.
    f.second = RGB(4, 5, 6) | (1u << 24) | (2u << 28) | (2u << 30);
    f.decimals = 2;
    f.digits = 4;
    f.setting = 900;
    f.step = 3;
    f.logFont = field.m_logFont;
    f.useMask = 1;
    f.mask = "0.0";
    f.window = 12;
    const BaseRecord base{"Level", 0, 3, 4, 83, 24, 0};
    const Bytes golden = TimeBytes(base, f, 323);
    EXPECT_EQ(StoredBytes(field), golden) << "the window is written in its own word, not in the colour";

    // Each row gives the window in the old place, in the new place, or in both. Up to 320 the bits
    // above the colour count, so 7 << 24 reads as 7. At 321 both are filled and the word wins: 20,
    // not 7.
    const struct
    {
        int version;
        DWORD windowBits;
        unsigned windowWord;
        WORD window;
        DWORD setting;
        bool mask;
    } cases[] = {
        {207, 5u << 24, 0, 5, 900, false},    {208, 5u << 24, 0, 5, 70000, false},
        {249, 7u << 24, 0, 7, 70000, false},  {313, 0, 0, 0, 70000, false},
        {314, 3u << 24, 0, 3, 70000, true},   {320, 7u << 24, 0, 7, 70000, true},
        {321, 7u << 24, 20, 20, 70000, true}, {323, 0, 12, 12, 70000, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.version);
        TimeFields old = f;
        // Of the flags only the top bit is set, so showing the value must read as 1 and
        // transparency as 0. That tells the flags apart, which the golden record with all three
        // set cannot do.
        old.first = RGB(1, 2, 3) | 0x80000000u | c.windowBits;
        // The high byte is empty, so the value type is stored as 0, the case that must read as
        // long.
        old.second = RGB(4, 5, 6);
        old.setting = c.version < 208 ? 900 : 70000;
        old.window = c.windowWord;
        CTimeValue read;
        LoadAtVersion(read, TimeBytes(base, old, c.version), c.version);
        EXPECT_EQ(read.m_catchWindow, c.window);
        EXPECT_EQ(read.m_timeSetting, c.setting);
        EXPECT_EQ(read.m_valueType, CTimeValue::kLong) << "value type 0 reads as long";
        EXPECT_EQ(read.m_showValue, 1);
        EXPECT_EQ(read.m_transparent, 0);
        EXPECT_EQ(read.m_stepNumber, 3);
        EXPECT_EQ(read.m_useMask, c.mask ? 1 : 0);
        EXPECT_STREQ(read.m_logFont.lfFaceName, "Arial");
    }
    // Reading the golden bytes and storing them again must change nothing, which also covers the
    // fields not compared one by one above.
    CTimeValue read;
    LoadAtVersion(read, golden, 323);
    EXPECT_EQ(StoredBytes(read), golden);
}

TEST_F(TimeValueTest, TheWantedMomentByTheTimeKind)
{
    // Worked rows: with a period of 900 and a start at 08:20 the steps are 08:30, 08:45 and 09:00,
    // so step 3 gives 09:00. A start exactly on a step counts as the first one, while one second
    // later, at 08:30:01, the first is 08:45. With a period of 0, step 5 from 08:30:00 is
    // 08:30:04.
    const struct
    {
        WORD kind;
        DWORD setting;
        WORD step;
        DWORD start;
        DWORD wanted;
    } cases[] = {
        // The time of day on the start's day, even before the start.
        {CTimeValue::kTimeOfDay, 6 * 3600, 1, At(8, 30), At(6, 0)},
        {CTimeValue::kTimeOfDay, 86400, 1, At(8, 30), At(24, 0)},
        {CTimeValue::kAfterStart, 600, 1, At(8, 30), At(8, 40)},
        // The n-th step of the period from midnight not before the start.
        {CTimeValue::kPeriodStep, 900, 1, At(8, 20), At(8, 30)},
        {CTimeValue::kPeriodStep, 900, 3, At(8, 20), At(9, 0)},
        {CTimeValue::kPeriodStep, 900, 1, At(8, 30), At(8, 30)},
        {CTimeValue::kPeriodStep, 900, 1, At(8, 30, 1), At(8, 45)},
        // A period of 0 is one second.
        {CTimeValue::kPeriodStep, 0, 5, At(8, 30), At(8, 30, 4)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << "kind " << c.kind << " setting " << c.setting << " step " << c.step);
        CTimeValue field;
        field.m_timeKind = c.kind;
        field.m_timeSetting = c.setting;
        field.m_stepNumber = c.step;
        // The moment is worked out here from kind, setting and step, so these must be set before
        // the call.
        field.BeginInterval(c.start);
        EXPECT_EQ(field.m_wantedMoment, c.wanted);
    }
}

TEST_F(TimeValueTest, TheValueIsCaughtOnceWithinTheWindow)
{
    const DWORD w = At(10, 0);
    // A record's value holds until the next record, so both times matter. With a window of 5 the
    // window ends at w + 5, and that end still belongs to it: a next record at w + 5 makes the
    // field wait, one at w + 6 makes it catch now. A values or texts record at the moment itself
    // does not wait, nor does a record whose successor is of kind 16.
    const struct
    {
        const char* name;
        WORD window;
        DWORD time;
        DWORD next;
        int kind;
        int nextKind;
        bool invalid;
        bool caught;
    } cases[] = {
        {"exactly at the moment, the next record after the window", 0, w, w + 5, kKindValues, kKindValues,
         false, true},
        {"at the moment, the next record at the window's end waits", 5, w, w + 5, 0x48, 0x48, false, false},
        {"at the moment, a values record catches at once", 5, w, w + 5, kKindValues, 0x48, false, true},
        {"at the moment, a texts record catches at once", 5, w, w + 2, kKindTexts, 0x48, false, true},
        {"at the moment, a next record of kind 16 catches", 5, w, w + 2, 0x48, kKind10, false, true},
        {"inside the window, the next record beyond it", 5, w + 3, w + 6, 0x48, 0x48, false, true},
        {"before the moment, the next record after the window", 0, w - 30, w + 1, 0x48, 0x48, false, true},
        {"before the moment, the next record inside the window waits", 5, w - 30, w + 5, 0x48, 0x48, false,
         false},
        {"after the window: missed", 5, w + 6, w + 20, kKindValues, kKindValues, false, false},
        {"invalid through the window: not caught", 0, w - 1, w + 1, kKindValues, kKindValues, true, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new driver and a new field for each row, so that neither a catch nor an invalid mark
        // carries over to the next.
        ReportItemDriver driver(At(8, 0), At(12, 0));
        driver.LongVariable("Level", -5);
        driver.SetInvalid("Level", c.invalid);
        CTimeValue field;
        field.m_strVarName = "Level";
        field.m_showValue = 1;
        field.m_digits = 3;
        field.m_timeKind = CTimeValue::kAfterStart;
        field.m_timeSetting = 7200;
        field.m_catchWindow = c.window;
        field.BeginInterval(At(8, 0));
        // The interval starts at 08:00 and the setting is 7200 seconds, which gives 10:00. If this
        // failed, every time in the table would be measured from the wrong moment.
        ASSERT_EQ(field.m_wantedMoment, w);
        ASSERT_TRUE(driver.Bind(field));
        field.ProcessRecord(c.time, c.next, c.kind, c.nextKind);
        EXPECT_EQ(field.HasCaught() != FALSE, c.caught);
        CString text;
        field.GetValueText(text, 0);
        // A negative long keeps its digits beside the sign.
        EXPECT_EQ(text, c.caught ? "-005" : "");
        // Once caught, later records change nothing.
        driver.LongVariable("Level", 9);
        // This record stands at the moment and its successor lies far beyond every window, so it
        // would be caught by itself. An unchanged text shows that the first catch is kept.
        field.ProcessRecord(w, w + 100, kKindValues, kKindValues);
        // Rows without a catch are left out, because the record just processed may rightly have
        // been caught there.
        if (c.caught)
        {
            field.GetValueText(text, 0);
            EXPECT_EQ(text, "-005");
        }
    }
    // An invalid value inside the window is not caught, a later valid one is.
    ReportItemDriver driver(At(8, 0), At(12, 0));
    driver.Variable("Flow", 1.5f);
    driver.SetInvalid("Flow", TRUE);
    CTimeValue field;
    field.m_strVarName = "Flow";
    field.m_showValue = 1;
    field.m_valueType = CTimeValue::kFloat;
    field.m_decimals = 1;
    field.m_timeKind = CTimeValue::kAfterStart;
    field.m_timeSetting = 7200;
    field.m_catchWindow = 10;
    field.BeginInterval(At(8, 0));
    driver.Bind(field);
    // The next record lies beyond the window's end at w + 10, so only the invalid mark keeps this
    // value from being caught.
    field.ProcessRecord(w + 1, w + 20, kKindValues, kKindValues);
    EXPECT_FALSE(field.HasCaught());
    driver.Variable("Flow", 2.5f);
    // At w + 4 the window is still open, so the field gets a second chance with 2.5.
    field.ProcessRecord(w + 4, w + 20, kKindValues, kKindValues);
    ASSERT_TRUE(field.HasCaught());
    CString text;
    field.GetValueText(text, 0);
    EXPECT_EQ(text, "2.5");
    // An unbound field catches nothing.
    CTimeValue unbound;
    unbound.m_showValue = 1;
    unbound.BeginInterval(At(8, 0));
    unbound.ProcessRecord(At(8, 0), At(9, 0), kKindValues, kKindValues);
    EXPECT_FALSE(unbound.HasCaught());
}

TEST_F(TimeValueTest, ALaterFieldOnTheSameMomentSharesTheCatch)
{
    ReportItemDriver driver(At(8, 0), At(12, 0));
    driver.LongVariable("Level", 255);
    CTimeValue first;
    first.m_strVarName = "Level";
    first.m_showValue = 1;
    first.m_timeSetting = 9 * 3600;
    CTimeValue second;
    second.CopyFrom(&first);
    // States the starting point outright: a field is its own result source until ShareResultsWith
    // points it to another.
    second.m_pResultSource = &second;
    second.m_altFormat = 1;
    second.m_digits = 4;
    CTimeValue other;
    other.CopyFrom(&first);
    other.m_pResultSource = &other;
    other.m_catchWindow = 3;
    // The second field differs from the first only in how it prints, so it can share. The other
    // one differs in its window, which could make it catch a different record.
    second.ShareResultsWith(&first);
    other.ShareResultsWith(&first);
    EXPECT_TRUE(second.IsDriven());
    EXPECT_EQ(second.m_pResultSource, &first);
    EXPECT_FALSE(other.IsDriven()) << "another window is another catch";
    // Only the first field is started, bound and given records. The second reads the result
    // through its pointer, so the first must outlive it.
    first.BeginInterval(At(8, 0));
    driver.Bind(first);
    first.ProcessRecord(At(8, 59), At(9, 1), kKindValues, kKindValues);
    CString text;
    second.GetValueText(text, 0);
    // 255 is FF in hexadecimal, filled up to the second field's four digits.
    EXPECT_EQ(text, "00FFH") << "the first's value in the second's own format";
    // A copy is its own result item.
    std::unique_ptr<CKisRect> copy(second.Clone());
    EXPECT_EQ(copy->m_pResultSource, copy.get());
}

TEST_F(TimeValueTest, TheMomentsTextByKindAndMask)
{
    CTimeValue field;
    field.m_timeKind = CTimeValue::kTimeOfDay;
    field.m_timeSetting = 6 * 3600 + 15;
    field.BeginInterval(At(8, 30));
    CString text;
    field.GetValueText(text, 0);
    EXPECT_EQ(text, "06:00:15");
    field.m_timeKind = CTimeValue::kAfterStart;
    // The moment was fixed by the earlier call, so a new kind needs a new BeginInterval: 08:30
    // plus 06:00:15 is 14:30:15. The mask below needs none, as it is applied when the text is
    // made.
    field.BeginInterval(At(8, 30));
    field.GetValueText(text, 0);
    EXPECT_EQ(text, "14:30:15");
    field.m_useMask = 1;
    field.m_strMask = "HH:mm";
    CString masked;
    FormatLongToString(masked, static_cast<LONG>(At(14, 30, 15)), "HH:mm");
    field.GetValueText(text, 0);
    EXPECT_EQ(text, masked);
    // Showing the value with nothing caught: empty.
    field.m_showValue = 1;
    field.GetValueText(text, 0);
    EXPECT_EQ(text, "");
}

TEST_F(TimeValueTest, ACopiedBackFieldStaysItsOwnResultItem)
{
    CTimeValue field;
    // The working copy is its own result source, so copying that pointer back as it stands would
    // tie the field to the copy.
    std::unique_ptr<CTimeValue> working(static_cast<CTimeValue*>(field.Clone()));
    working->m_timeSetting = 60;
    field.CopyFrom(working.get());
    // The copy is destroyed before the checks, as after an edit; a pointer still aimed at it would
    // now dangle.
    working.reset();
    EXPECT_EQ(field.m_pResultSource, &field);
    EXPECT_EQ(field.m_timeSetting, 60u);
    // A sharing field keeps pointing at the field whose catch it shares.
    CTimeValue first;
    CTimeValue second;
    // Here the source is a third field, not the one being copied, so CopyFrom must carry the
    // pointer over unchanged.
    second.ShareResultsWith(&first);
    CTimeValue copy;
    copy.CopyFrom(&second);
    EXPECT_EQ(copy.m_pResultSource, &first);
}

// The value state field: its stored form (golden bytes; the archived arrays of old files, the
// one transparency bit of the oldest; damaged band tables refused with the field unchanged),
// the band rule over its rows, and its drawing.
#include "korvorep/items/ValueState.h"

#include "korvorep/core/EvalState.h"
#include "korvorep/core/FloatArray.h"
#include "korvorep/core/KorvolibDoc.h"
#include "korvorep/items/ItemClasses.h"
#include "tests/korvorep/items/ItemBytes.h"
#include "tests/support/EnglishLanguage.h"
#include "tests/support/ReportItemDriver.h"

#include "platform/ui/DC.h"
#include "platform/ui/GdiObject.h"

#include <gtest/gtest.h>

#include <bit>
#include <memory>
#include <vector>

using namespace korvo::test;

namespace
{
// The limits are held in DWORD fields whatever the value type, so a float limit goes in as its bit
// pattern: Bits(100.0f) is 0x42C80000, not 100.
DWORD Bits(float value)
{
    return std::bit_cast<DWORD>(value);
}

// One row of the band table. The limit is the band's upper end and belongs to it: with limits 10
// and 20, the value 10.0 is in the first band and 10.5 in the second.
struct Band
{
    float limit;
    std::string text;
    unsigned transparent;
};

struct StateFields
{
    DWORD first = 1u << 24;
    DWORD second = 0xFFFFFF;
    DWORD lower = 0;
    DWORD upper = 100;
    // -1 says that the font is not in a table, and a log font then follows the number in the
    // record; with another number no font bytes follow.
    int font = -1;
    LOGFONT logFont{};
    std::vector<Band> bands;
};

// The field's record at a version: counted arrays from 248; before, archived objects (a word
// or float array by `limitClass`, a string array, from 234 a byte array).
Bytes StateBytes(const BaseRecord& base, const StateFields& f, int version,
                 const char* limitClass = "CFloatArray")
{
    ArchiveBytes bytes;
    AppendBase(bytes, base, version);
    bytes.U32(f.first).U32(f.second).U16(10).U16(0).U32(f.lower).U32(f.upper).U16(f.font & 0xFFFF);
    // The number is written as 16 bits, so -1 stands in the bytes as 0xFFFF. The log font has
    // another layout below version 250.
    if (f.font == -1)
        AppendLogFont(bytes, f.logFont, version >= 250);
    if (version >= 248)
    {
        // Each of the three arrays carries its own count, although the counts are equal here. A
        // record can therefore hold arrays of unequal length, which the reader has to refuse.
        bytes.U16(static_cast<unsigned>(f.bands.size()));
        for (const Band& b : f.bands)
            bytes.U32(Bits(b.limit));
        bytes.U16(static_cast<unsigned>(f.bands.size()));
        for (const Band& b : f.bands)
            bytes.Str(b.text);
        bytes.U16(static_cast<unsigned>(f.bands.size()));
        for (const Band& b : f.bands)
            bytes.U8(b.transparent);
        return bytes.Get();
    }
    // New class records: tags 0xFFFF, schema, name; the objects follow their records.
    bytes.U16(0xFFFF)
        .U16(0)
        .U16(static_cast<unsigned>(std::string(limitClass).size()))
        .Raw(Bytes(limitClass, limitClass + std::string(limitClass).size()));
    bytes.U16(static_cast<unsigned>(f.bands.size()));
    // The limits are float bit patterns under either class name. In a CDWordArray the limit 10.0
    // is still 0x41200000, not the whole number 10.
    for (const Band& b : f.bands)
        bytes.U32(Bits(b.limit));
    const std::string strings = "CStringArray";
    bytes.U16(0xFFFF)
        .U16(0)
        .U16(static_cast<unsigned>(strings.size()))
        .Raw(Bytes(strings.begin(), strings.end()));
    bytes.U16(static_cast<unsigned>(f.bands.size()));
    for (const Band& b : f.bands)
        bytes.Str(b.text);
    // Before 234 the record has no flag per band, so the transparency given in `bands` is lost
    // here. Only the bit in `first` can then make the bands transparent.
    if (version >= 234)
    {
        const std::string flags = "CByteArray";
        bytes.U16(0xFFFF)
            .U16(0)
            .U16(static_cast<unsigned>(flags.size()))
            .Raw(Bytes(flags.begin(), flags.end()));
        bytes.U16(static_cast<unsigned>(f.bands.size()));
        for (const Band& b : f.bands)
            bytes.U8(b.transparent);
    }
    return bytes.Get();
}

CValueState ThreeBands(LONG type)
{
    CValueState field;
    field.m_valueType = type;
    field.m_bandLimits = {10.0f, 20.0f, 100.0f};
    field.m_bandTexts = {"low", "mid", "high"};
    field.m_bandTransparent = {0, 1, 0};
    // Limits set as whole numbers would be read as tiny floats in a float field, and the values
    // would then be held to a wrong range. For another type the field's own limits stay.
    if (type == CValueState::kFloat)
    {
        field.m_lowerLimit = Bits(0.0f);
        field.m_upperLimit = Bits(100.0f);
    }
    return field;
}

class ValueStateTest : public testing::Test
{
protected:
    void SetUp() override
    {
        LoadReportEnglishLanguageLibrary();
        RegisterReportItemClasses();
    }
};
} // namespace

TEST_F(ValueStateTest, TheStoredFormHoldsTheBandTableAsCountedArrays)
{
    // The golden bytes are built from StateFields and not from the field, so a mistake in the
    // field's writer cannot hide in the expectation.
    CValueState field = ThreeBands(CValueState::kFloat);
    const RECT rect{2, 3, 62, 23};
    field.SetRect(&rect);
    field.m_strVarName = "Level";
    field.m_textColour = RGB(1, 2, 3);
    field.m_bkColour = RGB(4, 5, 6);
    field.m_hAlign = 0;
    field.m_vAlign = 1;
    field.m_logFont = TestFont("Arial", -12);
    // One valid row of results. The golden bytes have no place for it, so a writer that stored
    // rows would fail the comparison.
    field.m_validity = {0};
    field.m_floatValues = {5.0f};
    StateFields f;
    // The colour takes the low 24 bits and the value type starts at bit 24: 0x00030201 with type 2
    // gives 0x02030201.
    f.first = RGB(1, 2, 3) | (2u << 24);
    // The background colour shares its word with the alignments, the vertical one from bit 26:
    // 0x00060504 with 1 there gives 0x04060504. The horizontal one is 0 and adds nothing.
    f.second = RGB(4, 5, 6) | (1u << 26);
    f.lower = Bits(0.0f);
    f.upper = Bits(100.0f);
    f.logFont = field.m_logFont;
    f.bands = {{10.0f, "low", 0}, {20.0f, "mid", 1}, {100.0f, "high", 0}};
    const BaseRecord base{"Level", 0, 2, 3, 62, 23, 0};
    const Bytes golden = StateBytes(base, f, 323);
    EXPECT_EQ(StoredBytes(field), golden) << "the rows are not stored";
    CValueState read;
    LoadAtVersion(read, golden, 323);
    EXPECT_EQ(read.m_bandTexts, (std::vector<CString>{"low", "mid", "high"}));
    EXPECT_EQ(read.m_bandLimits, (std::vector<float>{10.0f, 20.0f, 100.0f}));
    EXPECT_EQ(read.m_bandTransparent, (std::vector<BYTE>{0, 1, 0}));
    EXPECT_EQ(read.m_valueType, CValueState::kFloat);
    // Storing the read field again also covers the parts that have no check of their own above,
    // such as the rectangle, the colours and the font.
    EXPECT_EQ(StoredBytes(read), golden);
}

TEST_F(ValueStateTest, OldFilesHoldArchivedArraysAndTheOldestOneBitForAllBands)
{
    // The versions stand on both sides of the two changes, 233 and 234 for the flags, 247 and 248
    // for the counted arrays. At 207 the bit makes both bands transparent; at 234 and 248 the same
    // bit is set and must be ignored in favour of the flags {0, 1}.
    const struct
    {
        int version;
        const char* limitClass;
        DWORD allTransparentBit;
        std::vector<BYTE> transparent;
    } cases[] = {
        {207, "CFloatArray", 0x04000000u, {1, 1}},
        {233, "CDWordArray", 0, {0, 0}},
        {234, "CFloatArray", 0x04000000u, {0, 1}},
        {247, "CDWordArray", 0, {0, 1}},
        {248, "", 0x04000000u, {0, 1}},
        {249, "", 0, {0, 1}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.version);
        StateFields f;
        f.first = (2u << 24) | c.allTransparentBit;
        f.lower = Bits(-1.0f);
        f.upper = Bits(50.0f);
        f.logFont = TestFont("Arial", -10);
        f.bands = {{10.0f, "off", 0}, {50.0f, "on", 1}};
        CValueState read;
        LoadAtVersion(read, StateBytes(BaseRecord{"V", 0, 1, 1, 9, 9, 0}, f, c.version, c.limitClass),
                      c.version);
        EXPECT_EQ(read.m_bandTexts, (std::vector<CString>{"off", "on"}));
        EXPECT_EQ(read.m_bandLimits, (std::vector<float>{10.0f, 50.0f}));
        EXPECT_EQ(read.m_bandTransparent, c.transparent);
        EXPECT_EQ(read.m_valueType, CValueState::kFloat);
    }
    // Value type 0: the limits are whole numbers of their low 16 bits.
    StateFields f;
    f.first = 0;
    // The low word 0xFFCE is 65486 unsigned and -50 as a signed 16-bit number. The high word
    // 0x1234 must be dropped, not carried into the limit.
    f.lower = 0x1234FFCEu;
    f.upper = 0x00000064u;
    f.bands = {{100.0f, "all", 0}};
    CValueState read;
    LoadAtVersion(read, StateBytes(BaseRecord{}, f, 323), 323);
    EXPECT_EQ(read.m_valueType, CValueState::kLong);
    EXPECT_EQ(static_cast<LONG>(read.m_lowerLimit), -50);
    EXPECT_EQ(read.m_upperLimit, 100u);
}

TEST_F(ValueStateTest, ADamagedBandTableIsAnArchiveErrorAndLeavesTheField)
{
    StateFields f;
    f.logFont = TestFont("Arial", -10);
    f.bands = {{10.0f, "a", 0}, {100.0f, "b", 0}};
    const Bytes good = StateBytes(BaseRecord{"Good", 0, 1, 1, 9, 9, 0}, f, 323);
    // Unequal lengths: one text fewer.
    ArchiveBytes unequal;
    AppendBase(unequal, BaseRecord{"Bad", 0, 1, 1, 9, 9, 0}, 323);
    // Font number 3 means that no log font follows, so the array counts come next.
    unequal.U32(1u << 24).U32(0).U16(10).U16(0).U32(0).U32(100).U16(3);
    // Two limits, one text and two flags. Each array is well formed by itself; only the comparison
    // of their lengths shows the damage.
    unequal.U16(2).U32(Bits(10.0f)).U32(Bits(100.0f)).U16(1).Str("a").U16(2).U8(0).U8(0);
    // No bands at all.
    ArchiveBytes none;
    AppendBase(none, BaseRecord{"Bad", 0, 1, 1, 9, 9, 0}, 323);
    none.U32(1u << 24).U32(0).U16(10).U16(0).U32(0).U32(100).U16(3).U16(0).U16(0).U16(0);
    // An old file whose first array is of another class.
    StateFields old = f;
    // Version 240 reads archived objects. The rest of the record is complete, so only the class
    // name can make the read fail.
    const Bytes otherClass = StateBytes(BaseRecord{"Bad", 0, 1, 1, 9, 9, 0}, old, 240, "CByteArray");
    for (const Bytes* damaged : {&unequal.Get(), &none.Get(), &otherClass})
    {
        CValueState field;
        // The field starts with good contents, so a partial read would show. The name \"Bad\"
        // stands before the damaged arrays in each record; a reader that assigned members as it
        // went would already have replaced \"Good\".
        LoadAtVersion(field, good, 323);
        bool failed = false;
        try
        {
            // The scope sets the file version that the load goes by, and ends with the try block,
            // also on an exception, before the next round loads the good record.
            CReportFileVersionScope scope(damaged == &otherClass ? 240 : 323);
            LoadBytes(field, *damaged, false);
        }
        catch (const CArchiveException&)
        {
            failed = true;
        }
        EXPECT_TRUE(failed);
        EXPECT_EQ(field.m_strVarName, "Good") << "the field is unchanged";
        EXPECT_EQ(field.m_bandTexts, (std::vector<CString>{"a", "b"}));
    }
}

TEST_F(ValueStateTest, TheBandOfARowHeldToTheLimits)
{
    ReportItemDriver driver(1000, 2000);
    CValueState floating = ThreeBands(CValueState::kFloat);
    floating.m_strVarName = "F";
    driver.Variable("F", 0.0f);
    driver.Bind(floating);
    // These become rows 0 to 4. 150 is held to the upper limit 100 and falls in \"high\"; -5 is
    // held to 0 and falls in \"low\".
    const float values[] = {10.0f, 10.5f, 20.0f, 150.0f, -5.0f};
    for (float v : values)
    {
        driver.Variable("F", v);
        floating.ProcessRecord(1000, 1010, kKindValues, kKindValues);
    }
    driver.SetInvalid("F", TRUE);
    floating.ProcessRecord(1010, 1020, kKindValues, kKindValues);
    // Row 5 was taken while the variable was invalid and row 6 was never taken: both have no text
    // and are not transparent. Row -1 gives the same band as row 0.
    const struct
    {
        int row;
        const char* text;
        BOOL transparent;
    } rows[] = {{-1, "low", FALSE}, {0, "low", FALSE}, {1, "mid", TRUE}, {2, "mid", TRUE},
                {3, "high", FALSE}, {4, "low", FALSE}, {5, "", FALSE},   {6, "", FALSE}};
    for (const auto& r : rows)
    {
        SCOPED_TRACE(r.row);
        CString text;
        floating.GetValueText(text, r.row);
        EXPECT_EQ(text, r.text);
        EXPECT_EQ(floating.IsTransparent(r.row), r.transparent);
    }

    // Long values and limits compare as signed numbers.
    CValueState whole;
    whole.m_strVarName = "L";
    // -10 lies under the band limit 0, and -60 is first held to -50, so both are \"below\".
    // Compared as unsigned numbers they would be above 4 billion and land in \"above\".
    whole.m_lowerLimit = static_cast<DWORD>(-50);
    whole.m_bandLimits = {0.0f, 100.0f};
    whole.m_bandTexts = {"below", "above"};
    whole.m_bandTransparent = {0, 0};
    driver.LongVariable("L", -10);
    driver.Bind(whole);
    whole.ProcessRecord(1000, 1010, kKindValues, kKindValues);
    driver.LongVariable("L", -60);
    whole.ProcessRecord(1010, 1020, kKindValues, kKindValues);
    driver.LongVariable("L", 1);
    whole.ProcessRecord(1020, 1030, kKindValues, kKindValues);
    CString text;
    whole.GetValueText(text, 0);
    EXPECT_EQ(text, "below");
    whole.GetValueText(text, 1);
    EXPECT_EQ(text, "below");
    whole.GetValueText(text, 2);
    EXPECT_EQ(text, "above");

    // A new field has one band of its type's name; a copy carries the rows.
    CValueState fresh;
    ASSERT_EQ(fresh.m_bandTexts.size(), 1u);
    EXPECT_EQ(fresh.m_bandTexts[0], "Value state");
    EXPECT_TRUE(fresh.IsDriven());
    // The caller owns the clone. It is read before ClearResults empties the original.
    std::unique_ptr<CKisRect> copy(whole.Clone());
    copy->GetValueText(text, 2);
    EXPECT_EQ(text, "above");
    EXPECT_EQ(copy->GetGroupMode(), 1);
    whole.ClearResults();
    EXPECT_EQ(whole.RowsTaken(), 0);
}

TEST_F(ValueStateTest, TheLayoutDrawsTheSamplesBandAndNothingWithoutAFont)
{
    CKorvolibDoc document;
    LOGFONT lf = TestFont("Arial", -14);
    CValueState field = ThreeBands(CValueState::kFloat);
    field.m_textColour = RGB(0, 0, 255);
    field.m_bkColour = RGB(255, 255, 0);
    const RECT rect{0, 0, 100, 30};
    field.SetRect(&rect);
    CDC dc;
    ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
    // A new memory DC holds a one-pixel monochrome bitmap, so a 32-bit one is selected to make
    // exact colours countable.
    CBitmap bitmap;
    ASSERT_TRUE(bitmap.CreateBitmap(100, 30, 1, 32, nullptr));
    CBitmap* old = dc.SelectObject(&bitmap);
    const CRect all(0, 0, 100, 30);
    auto count = [&](COLORREF colour) {
        int n = 0;
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 100; ++x)
                n += dc.GetPixel(x, y) == colour ? 1 : 0;
        return n;
    };
    dc.FillSolidRect(&all, RGB(0, 255, 0));
    field.Draw(&dc, nullptr, 1);
    // The bitmap has 100 x 30 = 3000 pixels, so this count means that not one was touched.
    EXPECT_EQ(count(RGB(0, 255, 0)), 3000) << "no font: not even the background";
    field.m_fontIndex = AddReportFont(&lf);
    // 15 lies between the limits 10 and 20, hence \"mid\". This step must come before the opaque
    // band: the bitmap is not cleared in between, and yellow left from an earlier drawing would
    // spoil the count of 0.
    field.m_sample = Bits(15.0f);
    field.Draw(&dc, nullptr, 1);
    EXPECT_EQ(count(RGB(255, 255, 0)), 0) << "the sample's band (mid) is transparent";
    EXPECT_GT(count(RGB(0, 0, 255)), 0);
    // 50 lies between 20 and 100, hence \"high\", whose flag is 0: now the background is filled.
    field.m_sample = Bits(50.0f);
    field.Draw(&dc, nullptr, 1);
    EXPECT_GT(count(RGB(255, 255, 0)), 0);
    // The bitmap is destroyed before the DC, and GDI does not delete a bitmap that is still
    // selected, so the old one goes back first.
    dc.SelectObject(old);
}

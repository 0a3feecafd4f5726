// The system value field: its stored form (golden bytes, the old font and mask branches), the
// texts of its facts (masks only where a fact is a moment, whole hours in durations, nothing
// for a fact that no field has), sharing another field's facts, and its drawing.
#include "korvorep/items/SystemValue.h"

#include "korvorep/core/EvalState.h"
#include "korvorep/core/ItemServices.h"
#include "korvorep/core/KorvolibDoc.h"
#include "korvorep/items/Value.h"
#include "tests/korvorep/items/ItemBytes.h"
#include "tests/support/EnglishLanguage.h"

#include "korvo/util/LocaleFormats.h"
#include "korvo/util/LocaleTime.h"

#include "platform/ui/DC.h"
#include "platform/ui/GdiObject.h"

#include <gtest/gtest.h>

#include <memory>

using namespace korvo::test;

namespace
{
// 31 January 2024, 06:30:15 universal time (the tests' zone).
constexpr DWORD kStart = 1706659200 + 6 * 3600 + 30 * 60 + 15;

// Writes by hand the bytes a stored field should have, so the expected form does not come from the
// code under test. A font index of -1 means that the LOGFONT follows in the record. Its layout
// changes at version 250, and the mask is there only from version 314. Negative numbers are cut to
// 16 bits: -2 goes out as 0xFFFE and must read back as -2.
Bytes SystemBytes(const BaseRecord& base, DWORD first, DWORD second, int font, int spare, const LOGFONT& lf,
                  unsigned useMask, const std::string& mask, int version)
{
    ArchiveBytes bytes;
    AppendBase(bytes, base, version);
    bytes.U32(first).U32(second).U16(font & 0xFFFF).U16(11).U16(0).U16(spare & 0xFFFF);
    if (font == -1)
        AppendLogFont(bytes, lf, version >= 250);
    if (version >= 314)
        bytes.U8(useMask).Str(mask);
    return bytes.Get();
}

// The archive spans 25 hours, so a duration that wrapped at midnight would show as 01:00:00. The
// interval lasts 7205 seconds, from 06:30:15 to 08:30:20.
CSystemValue WithFacts()
{
    CSystemValue facts;
    facts.m_archiveBegin = kStart - 3600;
    facts.m_archiveEnd = kStart - 3600 + 25 * 3600;
    facts.m_intervalStart = kStart;
    facts.m_intervalEnd = kStart + 2 * 3600 + 5;
    facts.m_fileNumber = '2';
    facts.m_texts[0] = "C:\\plant\\Demo.KPR";
    facts.m_texts[1] = "Shift";
    facts.m_texts[2] = "Bread";
    facts.m_texts[3] = "Rye";
    return facts;
}

class SystemValueTest : public testing::Test
{
protected:
    void SetUp() override
    {
        LoadReportEnglishLanguageLibrary();
        BuildLocaleFormats();
    }
};
} // namespace

TEST_F(SystemValueTest, TheStoredFormPacksTheFactIntoTheBackgroundsHighByte)
{
    // The facts are filled in although the golden bytes have no place for them: equal bytes then
    // show that they stay out of the record.
    CSystemValue field = WithFacts();
    const RECT rect{1, 2, 90, 22};
    field.SetRect(&rect);
    field.m_textColour = RGB(1, 2, 3);
    field.m_bkColour = RGB(4, 5, 6);
    field.m_transparent = 1;
    field.m_spareFlag = 1;
    field.m_hAlign = 0;
    field.m_vAlign = 1;
    field.m_fontHeight = 11;
    field.m_spareNumber = -2;
    field.m_shownFact = 11;
    field.m_useMask = 1;
    field.m_strMask = "HH:mm";
    field.m_logFont = TestFont("Arial", -12);
    const BaseRecord base{"", 0, 1, 2, 90, 22, 0};
    // A colour fills the low 24 bits, which leaves the high byte for flags. Transparency, the
    // spare flag and the vertical alignment, each 1 here, account for bits 24 and 25 of this word
    // and bit 26 of the next.
    const DWORD first = RGB(1, 2, 3) | 0x03000000u;
    // The fact sits in the top four bits: 11 << 28 is 0xB0000000. The largest number that fits is
    // 15, so a record can hold facts that no field has.
    const DWORD second = RGB(4, 5, 6) | (1u << 26) | (11u << 28);
    const Bytes golden = SystemBytes(base, first, second, -1, -2, field.m_logFont, 1, "HH:mm", 323);
    EXPECT_EQ(StoredBytes(field), golden) << "the facts and texts are not stored";

    // The versions stand on both sides of each change of layout: 249 still has the old LOGFONT,
    // 313 is the last without a mask, 314 the first with one.
    const struct
    {
        int version;
        bool mask;
    } cases[] = {{207, false}, {249, false}, {313, false}, {314, true}, {323, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.version);
        CSystemValue read;
        LoadAtVersion(read, SystemBytes(base, first, second, -1, -2, field.m_logFont, 1, "HH:mm", c.version),
                      c.version);
        EXPECT_EQ(read.m_shownFact, 11);
        EXPECT_EQ(read.m_transparent, 1);
        EXPECT_EQ(read.m_spareFlag, 1);
        EXPECT_EQ(read.m_vAlign, 1);
        EXPECT_EQ(read.m_spareNumber, -2);
        EXPECT_EQ(read.m_fontHeight, 11);
        EXPECT_STREQ(read.m_logFont.lfFaceName, "Arial");
        EXPECT_EQ(read.m_useMask, c.mask ? 1 : 0);
        // Only the newest form can be compared with the golden bytes. A field read at 313 or
        // before has lost its mask, so it would store something else.
        if (c.version == 323)
        {
            EXPECT_EQ(StoredBytes(read), golden);
        }
    }
    // A damaged document's fact beyond 11 reads as stored and prints nothing.
    CSystemValue damaged;
    LoadAtVersion(damaged, SystemBytes(base, 0, 14u << 28, -1, 0, field.m_logFont, 0, "", 323), 323);
    EXPECT_EQ(damaged.m_shownFact, 14);
    // The text starts as "x" so that an empty result shows it was cleared, not merely left alone.
    CString text = "x";
    damaged.GetValueText(text, 0);
    EXPECT_EQ(text, "");
}

TEST_F(SystemValueTest, EveryFactHasItsText)
{
    CSystemValue facts = WithFacts();
    CString masked;
    // The expected text comes from the same formatter the mask uses. The test therefore checks
    // which moment is formatted and whether the mask applies, not the formatter itself.
    FormatLongToString(masked, static_cast<LONG>(kStart), "HH:mm");
    CString maskedBegin;
    FormatLongToString(maskedBegin, static_cast<LONG>(kStart - 3600), "HH:mm");
    const CString date = CLocaleTime(static_cast<LONGLONG>(kStart)).FormatShortDate();
    const struct
    {
        WORD fact;
        bool mask;
        CString expected;
    } cases[] = {
        {0, false, "05:30:15"},
        {0, true, maskedBegin},
        {1, false, "06:30:15"},
        // Durations: whole hours, never folded into one day; no mask.
        {2, false, "25:00:00"},
        {2, true, "25:00:00"},
        {3, false, "06:30:15"},
        {3, true, masked},
        {4, false, "08:30:20"},
        {5, false, "02:00:05"},
        {5, true, "02:00:05"},
        {6, false, date},
        {7, false, "2"},
        {7, true, "2"},
        {8, false, "C:\\plant\\Demo.KPR"},
        {9, false, "Shift"},
        {10, false, "Bread"},
        {11, true, "Rye"},
        {12, false, ""},
        {15, false, ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "fact " << c.fact << (c.mask ? " masked" : ""));
        facts.m_shownFact = c.fact;
        facts.m_useMask = c.mask ? 1 : 0;
        // The mask text is there in every row, so m_useMask alone decides whether it is used.
        facts.m_strMask = "HH:mm";
        CString text;
        facts.GetValueText(text, 4);
        EXPECT_EQ(text, c.expected);
    }
    // Were the formatter to give nothing, the masked and date rows would compare two empty strings
    // and pass. These two lines rule that out.
    EXPECT_NE(masked, "");
    EXPECT_NE(date, "");
}

TEST_F(SystemValueTest, ALaterFieldPrintsTheEarlierOnesFactsByItsOwnSettings)
{
    CSystemValue earlier = WithFacts();
    earlier.m_shownFact = 3;
    CSystemValue later;
    later.m_shownFact = 5;
    EXPECT_FALSE(later.IsDriven());
    // The later field has no facts of its own, so the 02:00:05 below can only be the earlier one's
    // 7205 seconds. Its own m_shownFact still picks which fact is printed: 5, not the earlier
    // field's 3.
    later.ShareResultsWith(&earlier);
    EXPECT_TRUE(later.IsDriven());
    CString text;
    later.GetValueText(text, 0);
    EXPECT_EQ(text, "02:00:05");
    // Only a system value field's facts are taken.
    CSystemValue alone;
    alone.m_shownFact = 7;
    CValue value;
    alone.ShareResultsWith(&value);
    EXPECT_FALSE(alone.IsDriven());
    EXPECT_EQ(alone.m_pResultSource, &alone);
    // A copy is its own result item and carries the facts.
    std::unique_ptr<CKisRect> copy(earlier.Clone());
    EXPECT_EQ(copy->m_pResultSource, copy.get());
    copy->GetValueText(text, 0);
    // The text still held 02:00:05 from the later field, so this value was written by the copy,
    // with the copied fact number 3.
    EXPECT_EQ(text, "06:30:15");
    EXPECT_TRUE(copy->IsVariableOptional());
    EXPECT_TRUE(copy->IsSystemValueItem());
    EXPECT_TRUE(copy->BindVariables(CPMakerNameMap{}));
}

TEST_F(SystemValueTest, TheLayoutShowsTheFieldsName)
{
    CKorvolibDoc document;
    LOGFONT lf = TestFont("Arial", -14);
    CSystemValue field;
    field.m_fontIndex = AddReportFont(&lf);
    field.m_textColour = RGB(0, 0, 255);
    const RECT rect{0, 0, 160, 30};
    field.SetRect(&rect);
    CDC dc;
    ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
    CBitmap bitmap;
    ASSERT_TRUE(bitmap.CreateBitmap(160, 30, 1, 32, nullptr));
    CBitmap* old = dc.SelectObject(&bitmap);
    const CRect all(0, 0, 160, 30);
    dc.FillSolidRect(&all, RGB(0, 255, 0));
    field.Draw(&dc, nullptr, 1);
    int ink = 0;
    // Counts only pixels of the exact text colour on the green ground; blended edge pixels do not
    // count.
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 160; ++x)
            ink += dc.GetPixel(x, y) == RGB(0, 0, 255) ? 1 : 0;
    // The bitmap is declared after the DC and so destroyed before it. It must be deselected first,
    // as GDI does not delete a bitmap that is still selected.
    dc.SelectObject(old);
    EXPECT_GT(ink, 0);
    EXPECT_EQ(field.GetTypeName(), "System value");
}

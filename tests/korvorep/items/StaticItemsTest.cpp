// The static text, the page number and the date field: their stored forms (golden bytes at the
// current version and the old font and mask branches), their texts (the date's one moment per
// run by the installed clock, its kinds and mask), and their drawing.
#include "korvorep/items/Datumek.h"
#include "korvorep/items/NoPage.h"
#include "korvorep/items/Text.h"

#include "korvorep/core/EvalState.h"
#include "korvorep/core/ItemServices.h"
#include "korvorep/core/KorvolibDoc.h"
#include "tests/korvorep/items/ItemBytes.h"

#include "korvo/util/LocaleFormats.h"
#include "korvo/util/LocaleTime.h"

#include "platform/base/Clock.h"
#include "platform/ui/DC.h"
#include "platform/ui/GdiObject.h"

#include <gtest/gtest.h>

#include <memory>

using namespace korvo::test;

namespace
{
// Three colours that share no value, so an exact pixel match tells untouched paper, an item's
// background and its text apart. Items under test take kCell as background and kInk as text
// colour.
constexpr COLORREF kPaper = RGB(0, 255, 0);
constexpr COLORREF kCell = RGB(255, 255, 0);
constexpr COLORREF kInk = RGB(0, 0, 255);
// 2023-11-14 22:13:20 universal time (the tests' zone).
constexpr LONGLONG kMoment = 1700000000;

// An off-screen surface of 300 by 120 pixels for an item to draw on. Each drawing gets its own
// Picture, so counts never include pixels left by an earlier one.
struct Picture
{
    CDC dc;
    CBitmap bitmap;
    CBitmap* old = nullptr;
    Picture()
    {
        EXPECT_TRUE(dc.CreateCompatibleDC(nullptr));
        EXPECT_TRUE(bitmap.CreateBitmap(300, 120, 1, 32, nullptr));
        // A new memory DC holds only a one pixel monochrome bitmap, so the real one must be
        // selected before the fill. The previous bitmap is kept for the destructor.
        old = dc.SelectObject(&bitmap);
        const CRect all(0, 0, 300, 120);
        dc.FillSolidRect(&all, kPaper);
    }
    // Runs before the members are destroyed. GDI does not delete a bitmap that is still selected
    // into a DC, so the old one has to go back first.
    ~Picture() { dc.SelectObject(old); }
    // Counts exact matches only; a pixel blended at a glyph's edge counts for neither colour. The
    // bounds are half open and come in the order top, bottom, left, right: Count(kInk, 80, 100)
    // looks at rows 80 to 99 over the full width.
    int Count(COLORREF colour, int top = 0, int bottom = 120, int left = 0, int right = 300)
    {
        int count = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                count += dc.GetPixel(x, y) == colour ? 1 : 0;
        return count;
    }
};

// Builds the expected record by hand, independently of the item's own writer. Height, width and
// font number go out as 16 bits, and the mask keeps the two's complement form of negatives: a
// width of -3 becomes 0xFFFD and font -1 becomes 0xFFFF.
Bytes TextBytes(const BaseRecord& base, DWORD first, DWORD second, int height, int width,
                const std::string& text, int font, unsigned groupMode, const LOGFONT& lf, int version)
{
    ArchiveBytes bytes;
    AppendBase(bytes, base, version);
    bytes.U32(first)
        .U32(second)
        .U16(height & 0xFFFF)
        .U16(width & 0xFFFF)
        .Str(text)
        .U16(font & 0xFFFF)
        .U16(groupMode);
    // Font -1 means no entry in the document's table, so the font description itself follows. Any
    // other number ends the record here. The description has one form below version 250 and
    // another from 250 on.
    if (font == -1)
        AppendLogFont(bytes, lf, version >= 250);
    return bytes.Get();
}

// The fixed 12 is the font height, so an item compared with these bytes must have m_fontHeight at
// 12. Unlike the static text's record, this one has no string and no group mode.
Bytes PageNumberBytes(const BaseRecord& base, DWORD first, DWORD second, int font, const LOGFONT& lf,
                      int version)
{
    ArchiveBytes bytes;
    AppendBase(bytes, base, version);
    bytes.U32(first).U32(second).U16(12).U16(0).U16(font & 0xFFFF);
    if (font == -1)
        AppendLogFont(bytes, lf, version >= 250);
    return bytes.Get();
}

// The fixed 10 and 0 stand where the static text stores its font height and width. The date test
// sets neither, so its golden compare also pins those defaults.
Bytes DateBytes(const BaseRecord& base, DWORD first, DWORD second, int font, const LOGFONT& lf,
                unsigned useMask, const std::string& mask, int version)
{
    ArchiveBytes bytes;
    AppendBase(bytes, base, version);
    bytes.U32(first).U32(second).U16(10).U16(0).U16(font & 0xFFFF);
    if (font == -1)
        AppendLogFont(bytes, lf, version >= 250);
    // A record older than 314 ends after the font. The mask arguments are then ignored, which lets
    // one call serve old and new versions alike.
    if (version >= 314)
        bytes.U8(useMask).Str(mask);
    return bytes.Get();
}

class DateFieldTest : public testing::Test
{
protected:
    void SetUp() override { BuildLocaleFormats(); }
    // The tests install a pointer to a ManualClock on their own stack. It must not stay installed
    // for the next test, even when a test ends early.
    void TearDown() override { SetClock(nullptr); }
};
} // namespace

TEST(StaticTextTest, TheStoredFormPacksTheSettingsAndKeepsTheBackgroundsHighByte)
{
    CText text;
    const RECT rect{10, 20, 110, 40};
    text.SetRect(&rect);
    text.m_strText = "Boiler house";
    text.m_textColour = RGB(1, 2, 3);
    // A value above 24 bits, so a writer that cut the background down to a plain colour would fail
    // the compare.
    text.m_bkColour = 0x01000005;
    text.m_transparent = 1;
    text.m_singleLine = 0;
    text.m_hAlign = 1;
    text.m_vAlign = 0;
    text.m_fontHeight = 14;
    text.m_fontWidth = -3;
    text.m_groupMode = 1;
    text.m_logFont = TestFont("Arial", -19);
    const BaseRecord base{"", 0, 10, 20, 110, 40, 0};
    // The first word holds the colour in its low 24 bits, the horizontal alignment from bit 24,
    // the vertical from bit 26, transparency in bit 28 and the single line flag in bit 29. Here
    // RGB(1, 2, 3) is 0x00030201, and alignment 1 with transparency makes it 0x11030201. Setting
    // the single line flag below gives 0x31030201.
    const Bytes golden = TextBytes(base, RGB(1, 2, 3) | (1u << 24) | 0x10000000u, 0x01000005, 14, -3,
                                   "Boiler house", -1, 1, text.m_logFont, 323);
    EXPECT_EQ(StoredBytes(text), golden);
    text.m_fontIndex = 4;
    text.m_singleLine = 1;
    EXPECT_EQ(StoredBytes(text), TextBytes(base, RGB(1, 2, 3) | (1u << 24) | 0x30000000u, 0x01000005, 14, -3,
                                           "Boiler house", 4, 1, text.m_logFont, 323))
        << "a font of the document's table stores only its number";

    const LOGFONT font = TestFont("Courier", -11);
    // 249 and 250 stand on either side of the change in the font's stored form; the other settings
    // must read the same at every version.
    for (int version : {207, 249, 250, 313, 323})
    {
        SCOPED_TRACE(version);
        CText read;
        LoadAtVersion(read,
                      TextBytes(base, RGB(7, 8, 9) | (2u << 24) | (1u << 26) | 0x20000000u, 0xAB123456, 10, 0,
                                "Flow", -1, 0, font, version),
                      version);
        EXPECT_EQ(read.m_strText, "Flow");
        EXPECT_EQ(read.m_textColour, RGB(7, 8, 9));
        EXPECT_EQ(read.m_hAlign, 2);
        EXPECT_EQ(read.m_vAlign, 1);
        EXPECT_EQ(read.m_transparent, 0);
        EXPECT_EQ(read.m_singleLine, 1);
        EXPECT_EQ(read.m_bkColour, 0xAB123456u) << "all 32 bits as stored";
        EXPECT_STREQ(read.m_logFont.lfFaceName, "Courier");
        EXPECT_EQ(read.m_logFont.lfHeight, -11);
    }
    // Loading and storing again must give identical bytes, so no setting is lost on the way, the
    // background's high byte and the negative width included.
    CText read;
    LoadAtVersion(read, golden, 323);
    EXPECT_EQ(StoredBytes(read), golden);
}

TEST(StaticTextTest, TheTextIsTheSameForEveryRowAndTakesPartInGroups)
{
    CText text;
    text.m_strText = "Level";
    text.m_groupMode = 1;
    CString out;
    // Row -1 is included so that the text is shown not to depend on a valid row.
    for (int row : {-1, 0, 7})
    {
        text.GetValueText(out, row);
        EXPECT_EQ(out, "Level");
    }
    EXPECT_TRUE(text.IsText());
    EXPECT_FALSE(text.IsDynamic());
    EXPECT_EQ(text.GetGroupMode(), 1);
    EXPECT_EQ(text.GetTypeId(), 2003);
    // The caller owns what Clone returns. The copy is used through the base class, so the text and
    // group mode must come from the overrides and the copied fields.
    std::unique_ptr<CKisRect> copy(text.Clone());
    copy->GetValueText(out, 0);
    EXPECT_EQ(out, "Level");
    EXPECT_EQ(copy->GetGroupMode(), 1);
}

TEST(StaticTextTest, ALongTextWrapsOrStaysOnOneLineAndNoFontShowsOnlyTheBackground)
{
    CKorvolibDoc document;
    // The document is created before the font is added and outlives every drawing that uses the
    // font's number.
    LOGFONT lf = TestFont("Arial", -10);
    const int font = AddReportFont(&lf);
    ASSERT_NE(font, -1);
    CText text;
    text.m_strText = "first words of a long text that runs over";
    text.m_textColour = kInk;
    text.m_bkColour = kCell;
    text.m_vAlign = 1;
    const RECT rect{0, 0, 120, 100};
    text.SetRect(&rect);
    {
        Picture picture;
        // m_fontIndex still has its default of -1 here, so the item has colours and text but no
        // font number to draw with.
        text.Draw(&picture.dc, nullptr, 1);
        EXPECT_EQ(picture.Count(kInk), 0) << "no font of the document: the background only";
        EXPECT_EQ(picture.dc.GetPixel(60, 50), kCell);
    }
    text.m_fontIndex = font;
    text.m_transparent = 1;
    {
        Picture picture;
        text.Draw(&picture.dc, nullptr, 1);
        // The rectangle ends at row 100 and the font is 10 pixels high, so a single line set at
        // the bottom leaves rows 0 to 79 free of ink. m_singleLine was not touched, so this also
        // relies on its default.
        EXPECT_EQ(picture.Count(kInk, 0, 80), 0) << "one line at the bottom";
        EXPECT_GT(picture.Count(kInk, 80, 100), 0);
        EXPECT_EQ(picture.Count(kInk, 0, 120, 121, 300), 0) << "cut at the rectangle";
        EXPECT_EQ(picture.Count(kCell), 0) << "transparent";
    }
    // The vertical alignment stays 1, yet the wrapped text starts at the top. Ink in rows 0 to 13
    // and again in rows 14 to 39 shows more than one line.
    text.m_singleLine = 0;
    {
        Picture picture;
        text.Draw(&picture.dc, nullptr, 1);
        EXPECT_GT(picture.Count(kInk, 0, 14), 0) << "wrapped from the top";
        EXPECT_GT(picture.Count(kInk, 14, 40), 0);
    }
}

TEST(PageNumberTest, TheStoredFormAndTheShownNumber)
{
    CNoPage page;
    const RECT rect{0, 300, 60, 320};
    page.SetRect(&rect);
    page.m_textColour = RGB(3, 2, 1);
    page.m_bkColour = 0x02FFFFFF;
    page.m_transparent = 1;
    page.m_hAlign = 0;
    page.m_vAlign = 1;
    page.m_fontHeight = 12;
    page.m_logFont = TestFont("Arial", -12);
    const BaseRecord base{"", 0, 0, 300, 60, 320, 0};
    // The alignments and transparency sit at the same bits as in the static text: RGB(3, 2, 1) is
    // 0x00010203, and vertical alignment 1 with transparency gives 0x14010203. The background
    // again keeps all 32 bits.
    const Bytes golden =
        PageNumberBytes(base, RGB(3, 2, 1) | (1u << 26) | 0x10000000u, 0x02FFFFFF, -1, page.m_logFont, 323);
    EXPECT_EQ(StoredBytes(page), golden);
    for (int version : {207, 249, 323})
    {
        SCOPED_TRACE(version);
        CNoPage read;
        LoadAtVersion(read,
                      PageNumberBytes(base, RGB(3, 2, 1) | (1u << 26) | 0x10000000u, 0x02FFFFFF, -1,
                                      page.m_logFont, version),
                      version);
        EXPECT_EQ(read.m_textColour, RGB(3, 2, 1));
        EXPECT_EQ(read.m_vAlign, 1);
        EXPECT_EQ(read.m_hAlign, 0);
        EXPECT_EQ(read.m_transparent, 1);
        EXPECT_EQ(read.m_bkColour, 0x02FFFFFFu);
        EXPECT_EQ(read.m_fontHeight, 12);
        EXPECT_STREQ(read.m_logFont.lfFaceName, "Arial");
        // Whatever version was read, storing writes the current form, so even a record of version
        // 207 must come out equal to the golden bytes of 323.
        EXPECT_EQ(StoredBytes(read), golden);
    }
    EXPECT_TRUE(page.IsPageNumberItem());
    EXPECT_FALSE(page.IsDynamic());

    // The item's own drawing shows its shown number, which nothing sets: 0.
    CKorvolibDoc document;
    LOGFONT lf = TestFont("Arial", -14);
    page.m_fontIndex = AddReportFont(&lf);
    page.m_textColour = kInk;
    page.m_transparent = 0;
    page.m_bkColour = kCell;
    page.m_vAlign = 2;
    const RECT cell{0, 0, 60, 30};
    page.SetRect(&cell);
    // The copy is taken after the font, colours and rectangle are set, and only the copy is drawn,
    // so the picture also shows that Clone carries them over.
    std::unique_ptr<CKisRect> copy(page.Clone());
    Picture picture;
    copy->Draw(&picture.dc, nullptr, 1);
    EXPECT_GT(picture.Count(kInk), 0);
    // A corner pixel away from the digit shows that the background is filled once transparency is
    // off.
    EXPECT_EQ(picture.dc.GetPixel(1, 1), kCell);
}

TEST_F(DateFieldTest, TheStoredFormPacksKindAndFormatsAndHoldsTheMaskFrom314)
{
    CDatumek date;
    const RECT rect{5, 6, 80, 26};
    date.SetRect(&rect);
    date.m_textColour = RGB(1, 1, 1);
    date.m_bkColour = RGB(2, 2, 2);
    date.m_kind = CDatumek::kTimeOfDay;
    date.m_transparent = 1;
    date.m_longDate = 1;
    date.m_withSeconds = 0;
    date.m_hAlign = 0;
    date.m_vAlign = 1;
    date.m_useMask = 1;
    date.m_strMask = "HH:mm";
    date.m_logFont = TestFont("Arial", -9);
    const BaseRecord base{"", 0, 5, 6, 80, 26, 0};
    // The date packs its flags differently from the other two items: bits 24 to 26 are set for the
    // kind, transparency and long form above. Bit 27 stays clear because the seconds are off.
    const DWORD first = RGB(1, 1, 1) | 0x01000000u | 0x02000000u | 0x04000000u;
    // The alignments share the background's word, above its 24 bits of colour, with the vertical
    // one from bit 26. The background therefore has no room for a high byte here.
    const DWORD second = RGB(2, 2, 2) | (1u << 26);
    const Bytes golden = DateBytes(base, first, second, -1, date.m_logFont, 1, "HH:mm", 323);
    EXPECT_EQ(StoredBytes(date), golden);

    // 313 and 314 stand on either side of the mask's arrival. Below 314 the field must load with
    // the mask off and empty.
    const struct
    {
        int version;
        bool mask;
    } cases[] = {{207, false}, {249, false}, {313, false}, {314, true}, {323, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.version);
        CDatumek read;
        // Bit 27 is added to turn the seconds on, and the background's whole high byte is set.
        // Each alignment must then read as 3, the most two bits hold, and the colour must stay
        // RGB(2, 2, 2).
        LoadAtVersion(read,
                      DateBytes(base, first | 0x08000000u, 0xFF000000u | second, -1, date.m_logFont, 1,
                                "HH:mm", c.version),
                      c.version);
        EXPECT_EQ(read.m_kind, CDatumek::kTimeOfDay);
        EXPECT_EQ(read.m_transparent, 1);
        EXPECT_EQ(read.m_longDate, 1);
        EXPECT_EQ(read.m_withSeconds, 1);
        EXPECT_EQ(read.m_bkColour, RGB(2, 2, 2)) << "24 bits of the background";
        EXPECT_EQ(read.m_hAlign, 3);
        EXPECT_EQ(read.m_vAlign, 3);
        EXPECT_EQ(read.m_useMask, c.mask ? 1 : 0);
        EXPECT_EQ(read.m_strMask, c.mask ? "HH:mm" : "");
        EXPECT_EQ(read.m_momentTaken, 0) << "a document read anew takes its moment again";
    }
}

TEST_F(DateFieldTest, OneMomentPerRunInTheFormOfItsSettings)
{
    // The clock counts in milliseconds and kMoment in seconds. The product no longer fits 32 bits,
    // which is why kMoment is a LONGLONG.
    ManualClock clock(kMoment * 1000, 0);
    SetClock(&clock);
    const CLocaleTime moment(kMoment);
    CString maskText;
    // The expected text comes from the library's own formatter, so the masked case checks that the
    // field applies its mask to the moment, not what the mask means. The cast fits, as 1700000000
    // is below 2147483647.
    FormatLongToString(maskText, static_cast<LONG>(kMoment), "HH:mm");
    // The rows also pair settings that must not interfere: the long form leaves a time unchanged,
    // seconds leave a date unchanged, and a mask in use replaces the kind's own format. An unknown
    // kind such as 7 gives an empty text.
    const struct
    {
        WORD kind;
        WORD longDate;
        WORD seconds;
        LONG useMask;
        CString expected;
    } cases[] = {
        {CDatumek::kTimeOfDay, 0, 1, 0, "22:13:20"},
        {CDatumek::kTimeOfDay, 1, 0, 0, "22:13"},
        {CDatumek::kDate, 0, 1, 0, moment.FormatShortDate()},
        {CDatumek::kDate, 1, 1, 0, "Tuesday, November 14, 2023"},
        {CDatumek::kTimeOfDay, 0, 1, 1, maskText},
        {7, 0, 1, 0, ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.expected.Str());
        // The previous case left the clock 3725 seconds ahead, so it is set back before the new
        // field takes its moment.
        clock.Set(kMoment * 1000, 0);
        CDatumek date;
        date.m_kind = c.kind;
        date.m_longDate = c.longDate;
        date.m_withSeconds = c.seconds;
        date.m_useMask = c.useMask;
        date.m_strMask = "HH:mm";
        CString text;
        // The first request for the text fixes the field's moment.
        date.GetValueText(text, 0);
        EXPECT_EQ(text, c.expected);
        // Later pages of the run keep the first moment.
        clock.Set((kMoment + 3725) * 1000, 0);
        // 3725 seconds are 1 hour, 2 minutes and 5 seconds, so a field that read the clock again
        // would show 23:15:25 instead of 22:13:20.
        date.GetValueText(text, 5);
        EXPECT_EQ(text, c.expected);
    }
    // Without this, the masked case could pass with both texts empty.
    EXPECT_NE(maskText, "");

    // A copy takes the taken flag but not the moment.
    clock.Set(kMoment * 1000, 0);
    CDatumek date;
    date.m_kind = CDatumek::kTimeOfDay;
    CString text;
    date.GetValueText(text, 0);
    std::unique_ptr<CKisRect> copy(date.Clone());
    EXPECT_EQ(static_cast<CDatumek*>(copy.get())->m_momentTaken, 1);
    SetClock(nullptr);
}

TEST_F(DateFieldTest, TheLayoutDrawsTheCurrentTimeOnEveryRepaint)
{
    ManualClock clock(kMoment * 1000, 0);
    SetClock(&clock);
    CKorvolibDoc document;
    LOGFONT lf = TestFont("Arial", -14);
    CDatumek date;
    date.m_kind = CDatumek::kTimeOfDay;
    date.m_fontIndex = AddReportFont(&lf);
    date.m_textColour = kInk;
    date.m_bkColour = kCell;
    const RECT rect{0, 0, 120, 30};
    date.SetRect(&rect);
    CString text;
    // Takes the moment at 22:13:20 before the clock moves on an hour, so a drawing that used the
    // taken moment would differ from one made at 23:13:20.
    date.GetValueText(text, 0);
    clock.Set((kMoment + 3600) * 1000, 0);
    // The repaint shows the time of the repaint: its picture is that of a fresh field's at
    // that time, not that of the taken moment.
    Picture repainted;
    date.Draw(&repainted.dc, nullptr, 1);
    EXPECT_GT(repainted.Count(kInk), 0);
    CDatumek fresh;
    // Copying gives the second field the same font, colours and rectangle, so any difference
    // between the pictures can come only from the time shown.
    fresh.CopyFrom(&date);
    Picture now;
    fresh.Draw(&now.dc, nullptr, 1);
    // Back at 22:13:20, the same field draws the picture that the repaint must not match.
    clock.Set(kMoment * 1000, 0);
    Picture then;
    fresh.Draw(&then.dc, nullptr, 1);
    int sameAsNow = 0;
    int sameAsThen = 0;
    // Compares the whole rectangle of 120 by 30 pixels. All 3600 must agree with the picture of
    // the same time, and at least one must differ from the earlier one, where the hour reads 22
    // instead of 23.
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 120; ++x)
        {
            sameAsNow += repainted.dc.GetPixel(x, y) == now.dc.GetPixel(x, y) ? 1 : 0;
            sameAsThen += repainted.dc.GetPixel(x, y) == then.dc.GetPixel(x, y) ? 1 : 0;
        }
    EXPECT_EQ(sameAsNow, 120 * 30);
    EXPECT_LT(sameAsThen, 120 * 30);
    date.GetValueText(text, 0);
    EXPECT_EQ(text, "22:13:20") << "the run's moment stays taken";
    // The clock is a local of this test, so it is uninstalled before it goes out of scope.
    SetClock(nullptr);
}

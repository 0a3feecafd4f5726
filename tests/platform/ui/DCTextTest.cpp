// Text: real fonts and their metrics, anchors and alignment (also rotated), background
// modes, DrawText's layout, ExtTextOut's options, and measuring.
#include "platform/ui/DC.h"

#include "platform/ui/qt/FontMapping.h"
#include "platform/ui/qt/GdiData.h"
#include "tests/platform/ui/Canvas.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cstring>

using korvo::test::Canvas;
using korvo::test::kBlack;
using korvo::test::kBlue;
using korvo::test::kRed;
using korvo::test::kWhite;

namespace
{
// The structure starts zeroed, so fields not named here ask for defaults. A negative height gives
// the character height and a positive one the cell height; the escapement is in tenths of a
// degree.
LOGFONT Font(LONG height, const char* face = "Arial", LONG escapement = 0)
{
    LOGFONT lf{};
    lf.lfHeight = height;
    lf.lfEscapement = escapement;
    lf.lfQuality = NONANTIALIASED_QUALITY; // crisp ink for the probes
    // Copies at most LF_FACESIZE - 1 characters, so the last byte keeps its zero and the name
    // stays terminated even when it is cut.
    std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    return lf;
}

// A canvas with a font selected and a transparent background.
struct TextCanvas : Canvas
{
    CFont font;
    CFont* old = nullptr;
    TextCanvas(int w, int h, const LOGFONT& lf) : Canvas(w, h)
    {
        // A non-fatal check, because Google Test's ASSERT macros return from the function and
        // cannot be used in a constructor.
        EXPECT_TRUE(font.CreateFontIndirect(&lf));
        old = dc.SelectObject(&font);
        dc.SetBkMode(TRANSPARENT);
    }
    // The font is a member and is destroyed before the Canvas base with its context, so it has to
    // be selected out first. The destructor's body runs ahead of both.
    ~TextCanvas() { dc.SelectObject(old); }
};

LONG Width(const RECT& r)
{
    return r.right - r.left;
}
LONG Height(const RECT& r)
{
    return r.bottom - r.top;
}
} // namespace

TEST(DCTextTest, FontsArePresentAndDrawRealGlyphs)
{
    // With no fonts installed every glyph would be the same box.
    TextCanvas wide(200, 40, Font(-20));
    wide.dc.TextOut(5, 5, "WWWW");
    TextCanvas narrow(200, 40, Font(-20));
    narrow.dc.TextOut(5, 5, "IIII");
    ASSERT_TRUE(wide.HasInk());
    ASSERT_TRUE(narrow.HasInk());
    // In a proportional face four W are far wider than four I; with identical boxes for both
    // letters the two inks would be equally wide. The measured extents below are held to the same
    // order.
    EXPECT_GT(Width(wide.Ink()), 2 * Width(narrow.Ink()));
    EXPECT_GT(wide.dc.GetTextExtent("WWWW").cx, wide.dc.GetTextExtent("IIII").cx);
    INT w = 0, i = 0;
    ASSERT_TRUE(wide.dc.GetCharWidth('W', 'W', &w));
    ASSERT_TRUE(wide.dc.GetCharWidth('I', 'I', &i));
    EXPECT_GT(w, i);
}

TEST(DCTextTest, MetricsFollowTheHeightRule)
{
    // Negative: the character height; positive: the cell height.
    for (LONG height : {-11, -13, -20, -40})
    {
        SCOPED_TRACE(height);
        TextCanvas c(10, 10, Font(height));
        TEXTMETRIC tm{};
        ASSERT_TRUE(c.dc.GetTextMetrics(&tm));
        EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
        // Cell height less internal leading is the character height, so a font asked for with -13
        // must give exactly 13 here, whatever leading the face adds.
        EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, -height);
        EXPECT_GT(tm.tmAveCharWidth, 0);
        EXPECT_GE(tm.tmMaxCharWidth, tm.tmAveCharWidth);
        EXPECT_EQ(tm.tmDigitizedAspectX, 96);
        EXPECT_EQ(tm.tmDigitizedAspectY, 96);
        EXPECT_EQ(c.dc.GetTextExtent("x").cy, tm.tmHeight);
    }
    for (LONG height : {12, 16, 30})
    {
        SCOPED_TRACE(height);
        TextCanvas c(10, 10, Font(height));
        TEXTMETRIC tm{};
        ASSERT_TRUE(c.dc.GetTextMetrics(&tm));
        // With a positive height the cell must not exceed the request. It may fall one unit short,
        // since a font's size moves in steps that need not hit the height exactly.
        EXPECT_LE(tm.tmHeight, height);
        EXPECT_GE(tm.tmHeight, height - 1);
    }
    // Weight, pitch and face as the font was asked for.
    LOGFONT bold = Font(-13, "Courier New");
    bold.lfWeight = FW_BOLD;
    TextCanvas c(10, 10, bold);
    TEXTMETRIC tm{};
    ASSERT_TRUE(c.dc.GetTextMetrics(&tm));
    EXPECT_EQ(tm.tmWeight, FW_BOLD);
    EXPECT_EQ(tm.tmPitchAndFamily & TMPF_FIXED_PITCH, 0); // set means variable pitch
    // In a fixed pitch face three narrow letters measure the same as three wide ones, which checks
    // the pitch by its effect as well as by the flag.
    EXPECT_EQ(c.dc.GetTextExtent("iii").cx, c.dc.GetTextExtent("WWW").cx);
    CString face;
    c.dc.GetTextFace(face);
    EXPECT_STREQ(face, "Courier New");
    TextCanvas v(10, 10, Font(-13, "Arial"));
    v.dc.GetTextMetrics(&tm);
    EXPECT_NE(tm.tmPitchAndFamily & TMPF_FIXED_PITCH, 0);
}

TEST(DCTextTest, WidthAndMappingScaleTheFont)
{
    TextCanvas normal(10, 10, Font(-20));
    LOGFONT narrowFont = Font(-20);
    // Asks for an average character width of 4, narrower than the face has by itself at this
    // height. Zero, as in the other fonts here, leaves the width to the face.
    narrowFont.lfWidth = 4;
    TextCanvas narrow(10, 10, narrowFont);
    EXPECT_LT(narrow.dc.GetTextExtent("Temperature").cx, normal.dc.GetTextExtent("Temperature").cx * 3 / 4);

    // Heights are logical units: at twice the scale the font is twice as large on the device,
    // and measures the same in logical units.
    TextCanvas zoomed(10, 10, Font(-20));
    zoomed.dc.SetMapMode(MM_ANISOTROPIC);
    // The window extents are still 1, so each logical unit is now two pixels.
    zoomed.dc.SetViewportExt(2, 2);
    TEXTMETRIC a{}, b{};
    normal.dc.GetTextMetrics(&a);
    zoomed.dc.GetTextMetrics(&b);
    // The metrics are whole numbers brought back from a font of twice the size, so rounding may
    // move the height by a unit, and the sum over a word by a little more.
    EXPECT_NEAR(b.tmHeight, a.tmHeight, 1);
    EXPECT_NEAR(zoomed.dc.GetTextExtent("Temperature").cx, normal.dc.GetTextExtent("Temperature").cx, 2);
    // Points convert through the context's logical units.
    CFont points;
    // The size is in tenths of a point: 120 is 12 pt, 12 * 96 / 72 = 16 pixels, and at two pixels
    // per unit 8 units. The sign is negative because point sizes mean the character height.
    ASSERT_TRUE(points.CreatePointFont(120, "Arial", &zoomed.dc));
    LOGFONT lf{};
    points.GetLogFont(&lf);
    EXPECT_EQ(lf.lfHeight, -8); // 12 pt = 16 pixels = 8 units at twice the scale
}

TEST(DCTextTest, AlignmentPlacesTheAnchor)
{
    // Each row pairs an alignment with its own check of the ink. The checks leave some slack
    // because glyphs do not fill their cell: side bearings and leading keep the ink off the anchor
    // by a few pixels.
    struct Case
    {
        UINT align;
        const char* name;
        std::function<void(const RECT&)> check;
    };
    const int x = 100, y = 40;
    const Case cases[] = {
        {TA_LEFT | TA_TOP, "left top",
         [&](const RECT& r) {
             EXPECT_GE(r.left, x);
             EXPECT_GE(r.top, y);
         }},
        {TA_RIGHT | TA_TOP, "right",
         [&](const RECT& r) {
             EXPECT_LE(r.right, x + 1);
             EXPECT_GT(Width(r), 20);
         }},
        {TA_CENTER | TA_TOP, "centre", [&](const RECT& r) { EXPECT_NEAR((r.left + r.right) / 2.0, x, 3.0); }},
        {TA_LEFT | TA_BOTTOM, "bottom", [&](const RECT& r) { EXPECT_LE(r.bottom, y + 1); }},
        {TA_LEFT | TA_BASELINE, "baseline",
         [&](const RECT& r) {
             EXPECT_LT(r.top, y);
             EXPECT_GT(r.bottom, y);
         }}, // "g" hangs below
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.name);
        TextCanvas c(200, 80, Font(-20));
        c.dc.SetTextAlign(k.align);
        // The same point is passed for each alignment, so differences in where the ink lies come
        // from the alignment alone.
        c.dc.TextOut(x, y, "Tag");
        ASSERT_TRUE(c.HasInk());
        k.check(c.Ink());
    }
}

TEST(DCTextTest, RotatedTextTurnsAboutItsAnchor)
{
    // TA_LEFT | TA_TOP in the font's turned frame: the text runs along the escapement and
    // its cell lies to the text's right-hand side.
    const int x = 60, y = 60;
    struct Case
    {
        // Tenths of a degree, counted anticlockwise: 900 runs up the screen, 1800 to the left and
        // 2700 down.
        LONG escapement;
        bool right, below; // where the ink lies from the anchor
    };
    for (const Case& k :
         {Case{0, true, true}, Case{900, true, false}, Case{1800, false, false}, Case{2700, false, true}})
    {
        SCOPED_TRACE(k.escapement);
        // The anchor is the middle of the canvas, so the word has the same room in each of the
        // four directions.
        TextCanvas c(120, 120, Font(-16, "Arial", k.escapement));
        c.dc.SetTextAlign(TA_LEFT | TA_TOP);
        c.dc.TextOut(x, y, "Level");
        const RECT ink = c.Ink();
        ASSERT_TRUE(c.HasInk());
        if (k.right)
            EXPECT_GE(ink.left, x - 1);
        else
            EXPECT_LE(ink.right, x + 1);
        if (k.below)
            EXPECT_GE(ink.top, y - 1);
        else
            EXPECT_LE(ink.bottom, y + 1);
        // The text's length lies along the escapement.
        const bool vertical = k.escapement == 900 || k.escapement == 2700;
        // Turning must move the glyphs along the new direction too and not just shift the word.
        // The ink has to be more than twice as long along the text as across it.
        EXPECT_GT(vertical ? Height(ink) : Width(ink), 2 * (vertical ? Width(ink) : Height(ink)));
    }
}

TEST(DCTextTest, OpaqueBackgroundFillsTheTextCell)
{
    TextCanvas c(120, 40, Font(-16));
    c.dc.SetBkColor(kRed);
    c.dc.SetBkMode(OPAQUE);
    c.dc.TextOut(10, 10, "Tank 3");
    const SIZE extent = c.dc.GetTextExtent("Tank 3");
    // The whole cell takes the background colour where no glyph is.
    EXPECT_EQ(c.At(10, 10), kRed);
    // The cell's right and bottom are exclusive, so this is its last pixel. One step further right
    // or down the canvas is still white.
    EXPECT_EQ(c.At(10 + extent.cx - 1, 10 + extent.cy - 1), kRed);
    EXPECT_EQ(c.At(10 + extent.cx, 10), kWhite);
    EXPECT_EQ(c.At(10, 10 + extent.cy), kWhite);
    // The same text and background colour, but in the transparent mode that TextCanvas sets: the
    // colour alone must not fill anything.
    TextCanvas t(120, 40, Font(-16));
    t.dc.SetBkColor(kRed);
    t.dc.TextOut(10, 10, "Tank 3");
    EXPECT_EQ(t.At(10, 10), kWhite);
}

TEST(DCTextTest, DrawTextBreaksWordsAndMeasuresWithCalcRect)
{
    const char* text = "The pump stopped because the suction pressure was too low";
    TextCanvas c(200, 200, Font(-13));
    TEXTMETRIC tm{};
    c.dc.GetTextMetrics(&tm);
    // The height starts at zero. DT_CALCRECT keeps left and top, uses the width of 100 as the
    // limit for breaking, and writes the size found back into right and bottom.
    RECT measure{10, 10, 110, 10};
    const int height = c.dc.DrawText(text, -1, &measure, DT_WORDBREAK | DT_CALCRECT | DT_NOPREFIX);
    EXPECT_FALSE(c.HasInk()); // measuring draws nothing
    EXPECT_EQ(height, Height(measure));
    // A whole multiple of the line height, since lines follow each other without extra space. The
    // next check asks for three lines or more.
    EXPECT_EQ(height % tm.tmHeight, 0);
    EXPECT_GE(height / tm.tmHeight, 3);
    EXPECT_LE(Width(measure), 100);
    EXPECT_GT(Width(measure), 60);

    RECT box{10, 10, 110, 10 + height};
    // Drawing must break the lines exactly as measuring did. Otherwise a rectangle sized by the
    // first call would cut off or leave over lines in the second.
    EXPECT_EQ(c.dc.DrawText(text, -1, &box, DT_WORDBREAK | DT_NOPREFIX), height);
    const RECT ink = c.Ink();
    EXPECT_GE(ink.left, 10);
    EXPECT_LE(ink.right, 110);
    EXPECT_LE(ink.bottom, 10 + height);
    // More than two line heights of ink shows that the lines were really drawn below each other
    // and not on top of one another.
    EXPECT_GT(Height(ink), 2 * tm.tmHeight);

    // A word wider than the rectangle widens the measured rectangle and keeps a line.
    RECT narrow{0, 0, 20, 0};
    // There is no space to break at, so the word stays whole on one line and the measured width
    // grows from 20 to the full width of the word.
    const int oneWord = c.dc.DrawText("Overtemperature", -1, &narrow, DT_WORDBREAK | DT_CALCRECT);
    EXPECT_EQ(oneWord, tm.tmHeight);
    EXPECT_EQ(Width(narrow), c.dc.GetTextExtent("Overtemperature").cx);
    // Line ends break lines; a single line ignores them.
    RECT lines{0, 0, 500, 0};
    // "\r\n" counts as one line end and "\n" alone as another, so the text has three lines, not
    // four.
    EXPECT_EQ(c.dc.DrawText("a\r\nb\nc", -1, &lines, DT_CALCRECT), 3 * tm.tmHeight);
    RECT single{0, 0, 500, 0};
    EXPECT_EQ(c.dc.DrawText("a\r\nb\nc", -1, &single, DT_CALCRECT | DT_SINGLELINE), tm.tmHeight);
}

TEST(DCTextTest, DrawTextAlignsInItsRectangle)
{
    // The centre is at (100, 40): (20 + 180) / 2 across and (10 + 70) / 2 down. The expected
    // numbers in the table come from this rectangle.
    const RECT box{20, 10, 180, 70};
    struct Case
    {
        UINT format;
        const char* name;
        std::function<void(const RECT& ink, int result)> check;
    };
    const Case cases[] = {
        {DT_SINGLELINE | DT_CENTER | DT_VCENTER, "centre",
         [&](const RECT& ink, int) {
             EXPECT_NEAR((ink.left + ink.right) / 2.0, 100, 3);
             EXPECT_NEAR((ink.top + ink.bottom) / 2.0, 40, 4);
         }},
        {DT_SINGLELINE | DT_RIGHT | DT_BOTTOM, "right bottom",
         [&](const RECT& ink, int result) {
             EXPECT_LE(ink.right, 180);
             EXPECT_GT(ink.right, 175);
             EXPECT_LE(ink.bottom, 70);
             EXPECT_GT(ink.top, 45);
             EXPECT_EQ(result, 60); // from the top of the rectangle to the bottom of the text
         }},
        {DT_LEFT | DT_TOP, "left top",
         [&](const RECT& ink, int) {
             EXPECT_GE(ink.left, 20);
             EXPECT_LT(ink.left, 24);
             EXPECT_LT(ink.top, 20);
         }},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.name);
        TextCanvas c(200, 80, Font(-13));
        // DrawText takes a rectangle it may change, so each case works on a copy and the constant
        // box stays as it is.
        RECT r = box;
        const int result = c.dc.DrawText("Valve 7", -1, &r, k.format);
        ASSERT_TRUE(c.HasInk());
        k.check(c.Ink(), result);
    }
}

TEST(DCTextTest, DrawTextPrefixesEllipsisTabsAndClipping)
{
    // "&&" shows one "&"; "&x" underlines x; DT_NOPREFIX shows the text as it is.
    TextCanvas a(200, 40, Font(-13));
    TextCanvas b(200, 40, Font(-13));
    RECT r{5, 5, 195, 35};
    a.dc.DrawText("A&&B", -1, &r, DT_SINGLELINE);
    b.dc.DrawText("A&B", -1, &r, DT_SINGLELINE | DT_NOPREFIX);
    // Comparing whole images also covers spacing: the pair must leave no gap where the second "&"
    // was dropped.
    EXPECT_EQ(a.Bits(), b.Bits());
    TextCanvas u(200, 40, Font(-13));
    TextCanvas plain(200, 40, Font(-13));
    u.dc.DrawText("&File", -1, &r, DT_SINGLELINE);
    plain.dc.DrawText("File", -1, &r, DT_SINGLELINE);
    EXPECT_GT(u.Ink().bottom, plain.Ink().bottom); // the underline below the F
    EXPECT_GE(u.Ink().left, 5);
    // The prefix character takes no width, so the marked text must not reach further right than
    // the plain one.
    EXPECT_LE(u.Ink().right, plain.Ink().right);

    // The ellipsis keeps the text inside even without clipping.
    TextCanvas e(300, 40, Font(-13));
    RECT small{5, 5, 60, 35};
    e.dc.DrawText("Temperature of the second boiler", -1, &small,
                  DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOCLIP);
    EXPECT_LE(e.Ink().right, 60);
    TextCanvas n(300, 40, Font(-13));
    // Counterpart to the ellipsis: the same text without it runs well past column 60, so it was
    // the ellipsis that kept the ink inside. The third canvas shows that without DT_NOCLIP the
    // rectangle cuts the text as well.
    n.dc.DrawText("Temperature of the second boiler", -1, &small, DT_SINGLELINE | DT_NOCLIP);
    EXPECT_GT(n.Ink().right, 100);
    TextCanvas clipped(300, 40, Font(-13));
    clipped.dc.DrawText("Temperature of the second boiler", -1, &small, DT_SINGLELINE);
    EXPECT_LE(clipped.Ink().right, 60);

    // Tabs stop every eight average characters.
    TextCanvas t(300, 40, Font(-13));
    TEXTMETRIC tm{};
    t.dc.GetTextMetrics(&tm);
    RECT wide{0, 0, 300, 40};
    t.dc.DrawText("\tI", -1, &wide, DT_SINGLELINE | DT_EXPANDTABS | DT_NOPREFIX);
    // The letter starts at the first stop, eight average widths in. Its side bearing may push the
    // ink on a little, but by less than one average width.
    EXPECT_GE(t.Ink().left, 8 * tm.tmAveCharWidth);
    EXPECT_LT(t.Ink().left, 8 * tm.tmAveCharWidth + tm.tmAveCharWidth);
}

TEST(DCTextTest, ExtTextOutFillsClipsAndSpaces)
{
    TextCanvas c(200, 40, Font(-16));
    c.dc.SetBkColor(kBlue);
    RECT cell{10, 5, 60, 30};
    // ETO_OPAQUE fills the rectangle with the background colour although the canvas is in
    // transparent mode, and ETO_CLIPPED cuts the text at the same rectangle.
    ASSERT_TRUE(c.dc.ExtTextOut(12, 8, ETO_OPAQUE | ETO_CLIPPED, &cell, "Overflowing text", nullptr));
    EXPECT_EQ(c.At(10, 5), kBlue);
    EXPECT_EQ(c.At(59, 29), kBlue);
    EXPECT_EQ(c.At(60, 10), kWhite);
    EXPECT_EQ(c.Ink().right, 60); // the text is cut at the rectangle

    // Explicit advances spread the characters.
    TextCanvas s(200, 40, Font(-16));
    const INT widths[] = {30, 30, 30};
    s.dc.ExtTextOut(10, 5, 0, nullptr, "III", 3, widths);
    EXPECT_GE(Width(s.Ink()), 60);
    TextCanvas tight(200, 40, Font(-16));
    tight.dc.ExtTextOut(10, 5, 0, nullptr, "III", 3, nullptr);
    EXPECT_LT(Width(tight.Ink()), 30);
}

TEST(DCTextTest, TextLengthsAreUtf8BytesAndNeverSplitACharacter)
{
    TextCanvas c(200, 40, Font(-16));
    const char* text = "a\xC3\xA4"; // "aä"
    // Two bytes end in the middle of the second character. The incomplete part is left out, so the
    // width is that of "a" alone; three bytes, or -1 for the whole string, take in both
    // characters.
    EXPECT_EQ(c.dc.GetTextExtent(text, 2).cx, c.dc.GetTextExtent("a", 1).cx);
    EXPECT_GT(c.dc.GetTextExtent(text, 3).cx, c.dc.GetTextExtent("a", 1).cx);
    EXPECT_EQ(c.dc.GetTextExtent(text, -1).cx, c.dc.GetTextExtent(text, 3).cx);
    // Starts at the lead byte of "ä" but is given one byte, so no complete character remains and
    // nothing may be drawn, not even a replacement sign.
    c.dc.TextOut(5, 5, text + 1, 1); // half of "ä"
    EXPECT_FALSE(c.HasInk());
}

TEST(DCTextTest, UpdatingCurrentPositionContinuesTheText)
{
    TextCanvas c(300, 40, Font(-16));
    // From here on TextOut starts at the current position and moves it on by the advance of the
    // text. The zeros passed as coordinates below are therefore ignored.
    c.dc.SetTextAlign(TA_UPDATECP);
    c.dc.MoveTo(10, 5);
    c.dc.TextOut(0, 0, "Flow");
    // The starting x of 10 plus the advance of the first word, which is where the second call goes
    // on.
    EXPECT_EQ(c.dc.GetCurrentPosition().x, 10 + c.dc.GetTextExtent("Flow").cx);
    c.dc.TextOut(0, 0, "Rate");
    TextCanvas whole(300, 40, Font(-16));
    whole.dc.TextOut(10, 5, "FlowRate");
    // The same run of text, give or take the rounding of the first part's advance.
    const RECT parts = c.Ink();
    const RECT one = whole.Ink();
    EXPECT_EQ(parts.left, one.left);
    EXPECT_NEAR(parts.right, one.right, 1);
    EXPECT_EQ(parts.top, one.top);
}

// Texts drawn again (a repaint) reuse their laid-out glyphs; every pixel must stay the one the
// toolkit's own text drawing gives, at the first draw and at the next, whatever the script,
// shaping, fallback font, alignment (a centre on half a 1/64 pixel) or antialiasing.
TEST(DCTextTest, RepaintedTextKeepsThePixelsOfTheToolkitsTextDrawing)
{
    // UTF-8 bytes written out. Some literals are split in two because a hexadecimal escape would
    // otherwise take in the letters that follow it as further digits.
    const char* texts[] = {
        "Running",
        "042",
        "\xC3\x84rger \xC5\xBD\xC5\xA0 fi ffl",                  // accents, ligature candidates
        "A\xCC\x81" "e\xCC\x88",                                   // combining marks
        "Tank \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D 7",                 // Hebrew inside Latin
        "\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7",                // Arabic joining forms
        "a\xF0\x9F\x98\x80" "b",                                   // a character of another font
        "x\ty",                                                    // a tab
    };
    const UINT aligns[] = {TA_LEFT | TA_TOP, TA_CENTER | TA_BASELINE, TA_RIGHT | TA_BOTTOM};
    for (const BYTE quality : {BYTE(NONANTIALIASED_QUALITY), BYTE(ANTIALIASED_QUALITY)})
        for (const LONG height : {-13L})
            for (const char* text : texts)
                for (const UINT align : aligns)
                {
                    SCOPED_TRACE(testing::Message() << text << " align " << align << " height " << height
                                                    << " quality " << int(quality));
                    LOGFONT lf = Font(height);
                    lf.lfQuality = quality;
                    // The reference uses the realized font's Qt font together with its ascent and
                    // descent, so both drawings start from the same size and a difference can only
                    // come from how the text is drawn.
                    const auto realized = korvo::ui::RealizeFont(lf, lf.lfHeight, lf.lfWidth);
                    const QString string = QString::fromUtf8(text);
                    const QPoint anchor(150, 30);
                    QImage reference(300, 60, QImage::Format_RGB32);
                    reference.fill(Qt::white);
                    {
                        QPainter painter(&reference);
                        // Turns off smoothing for shapes. Whether glyphs are smoothed is a matter
                        // of the font, which carries the requested quality.
                        painter.setRenderHint(QPainter::Antialiasing, false);
                        painter.translate(anchor);
                        painter.setFont(realized->font);
                        painter.setPen(QColor(Qt::black));
                        // The width is a fraction of a pixel and is not rounded before it is
                        // halved, so centred text can start between pixels. Rounding here would
                        // move the glyphs against the drawing being tested.
                        const double width = QFontMetricsF(realized->font).horizontalAdvance(string);
                        // TA_CENTER contains the bit of TA_RIGHT, so centre has to be tested first
                        // and with the full mask; otherwise centred text would be taken for right
                        // aligned.
                        const double dx = (align & TA_CENTER) == TA_CENTER ? -width / 2
                                          : (align & TA_RIGHT)              ? -width
                                                                            : 0.0;
                        // The same holds for TA_BASELINE, which contains the bit of TA_BOTTOM. The
                        // result is the baseline seen from the anchor: on it, the descent above it
                        // for bottom, or the ascent below it for top.
                        const double baseline = (align & TA_BASELINE) == TA_BASELINE ? 0
                                                : (align & TA_BOTTOM) ? -realized->descent
                                                                      : realized->ascent;
                        painter.drawText(QPointF(dx, baseline), string);
                    }
                    for (int draw = 0; draw < 2; ++draw)
                    {
                        SCOPED_TRACE(draw == 0 ? "first draw" : "repaint");
                        // Each pass has a new canvas and a new font object, so what the second
                        // draw reuses must have outlived those of the first.
                        TextCanvas c(300, 60, lf);
                        c.dc.SetTextAlign(align);
                        c.dc.TextOut(anchor.x(), anchor.y(), text);
                        // Fetched once for the whole image, because the loop below looks at 300 *
                        // 60 = 18000 pixels.
                        const std::vector<BYTE> bits = c.Bits();
                        int differing = 0;
                        for (int y = 0; y < 60; ++y)
                            for (int x = 0; x < 300; ++x)
                            {
                                const QRgb p = reference.pixel(x, y);
                                // Compared channel by channel, since COLORREF and QRgb store red
                                // and blue at opposite ends. Counting gives one failure with the
                                // number of wrong pixels instead of thousands of messages.
                                differing += c.At(bits, x, y) != RGB(qRed(p), qGreen(p), qBlue(p)) ? 1 : 0;
                            }
                        EXPECT_EQ(differing, 0);
                        // Two blank images would also agree, so the text must have left some ink.
                        ASSERT_TRUE(c.HasInk());
                    }
                }
}

// An opaque text drawn again copies the pixels of its first drawing: at another place, cut by
// a clip, in other colours, or with glyphs reaching out of their box (an italic's overhang,
// which must blend with what lies under it), every pixel stays the one the toolkit's drawing of
// the box and the text gives, and the striped ground beside the box stays untouched.
TEST(DCTextTest, RepaintedOpaqueTextKeepsTheToolkitsPixelsWhereverItIsDrawn)
{
    struct Case
    {
        const char* text;
        UINT align;
        BYTE quality;
        BYTE italic;
        COLORREF fore;
        COLORREF back;
        bool clipped;
    };
    // The first two rows differ in their colours alone, so pixels kept from the first must not
    // show up in the second. The italic rows have letters that lean or hang out of their box.
    const Case cases[] = {
        {"042", TA_CENTER | TA_BOTTOM, ANTIALIASED_QUALITY, 0, kBlack, kWhite, false},
        {"042", TA_CENTER | TA_BOTTOM, ANTIALIASED_QUALITY, 0, RGB(0, 0, 160), RGB(255, 255, 0), false},
        {"-17.25", TA_RIGHT | TA_TOP, NONANTIALIASED_QUALITY, 0, kWhite, kBlack, false},
        {"Running", TA_LEFT | TA_BASELINE, ANTIALIASED_QUALITY, 0, kRed, RGB(192, 192, 192), true},
        {"fff jjj", TA_LEFT | TA_TOP, ANTIALIASED_QUALITY, 1, kBlack, RGB(255, 255, 0), false},
        {"Wolf", TA_CENTER | TA_BASELINE, NONANTIALIASED_QUALITY, 1, kBlue, kWhite, true},
    };
    // The first place draws the text for the first time and the other two repeat it. Columns 60
    // and 61 fall on different parts of the four-pixel stripe pattern, so ground copied along with
    // the text would show as wrong pixels.
    const QPoint anchors[] = {{60, 30}, {137, 41}, {61, 30}};
    for (const Case& k : cases)
    {
        SCOPED_TRACE(testing::Message() << k.text << " align " << k.align << " italic " << int(k.italic));
        LOGFONT lf = Font(-15);
        lf.lfQuality = k.quality;
        lf.lfItalic = k.italic;
        const auto realized = korvo::ui::RealizeFont(lf, lf.lfHeight, lf.lfWidth);
        const QString string = QString::fromUtf8(k.text);
        const double width = QFontMetricsF(realized->font).horizontalAdvance(string);
        const double dx = (k.align & TA_CENTER) == TA_CENTER ? -width / 2 : (k.align & TA_RIGHT) ? -width : 0.0;
        const double baseline = (k.align & TA_BASELINE) == TA_BASELINE ? 0
                                : (k.align & TA_BOTTOM)                 ? -realized->descent
                                                                        : realized->ascent;
        // Two green columns, then two light ones, repeated. A ground that changes so often reveals
        // pixels that were copied where they should have been blended or left alone.
        const auto stripe = [](int x) { return x % 4 < 2 ? RGB(0, 160, 0) : RGB(240, 240, 240); };
        for (const QPoint anchor : anchors)
        {
            SCOPED_TRACE(testing::Message() << "at " << anchor.x() << "," << anchor.y());
            // A window of 13 x 30 pixels around the anchor, from 6 left of it to 6 right, narrow
            // enough to cut through the box and the glyphs.
            const QRect clip(anchor.x() - 6, anchor.y() - 12, 13, 30);
            QImage reference(200, 70, QImage::Format_RGB32);
            for (int x = 0; x < reference.width(); ++x)
                for (int y = 0; y < reference.height(); ++y)
                {
                    const COLORREF c = stripe(x);
                    reference.setPixel(x, y, qRgb(GetRValue(c), GetGValue(c), GetBValue(c)));
                }
            {
                // The inner block ends the painter before the image is read. The clip is set
                // before the painter is moved to the anchor because its rectangle is already in
                // image coordinates.
                QPainter painter(&reference);
                painter.setRenderHint(QPainter::Antialiasing, false);
                if (k.clipped)
                    painter.setClipRect(clip);
                painter.translate(anchor);
                // The box runs from the ascent above the baseline to the descent below it and is
                // as wide as the text's advance. It is painted before the text, so glyphs that
                // reach out of it lie on the stripes.
                painter.fillRect(QRectF(dx, baseline - realized->ascent, width, realized->ascent + realized->descent),
                                 QColor(GetRValue(k.back), GetGValue(k.back), GetBValue(k.back)));
                painter.setFont(realized->font);
                painter.setPen(QColor(GetRValue(k.fore), GetGValue(k.fore), GetBValue(k.fore)));
                painter.drawText(QPointF(dx, baseline), string);
            }
            TextCanvas c(200, 70, lf);
            // The ground is laid before the background colour is set, so a colour that
            // FillSolidRect may leave behind in the context, as it does in MFC, cannot reach the
            // text.
            for (int x = 0; x < c.width; ++x)
                c.dc.FillSolidRect(x, 0, 1, c.height, stripe(x));
            c.dc.SetBkMode(OPAQUE);
            c.dc.SetBkColor(k.back);
            c.dc.SetTextColor(k.fore);
            c.dc.SetTextAlign(k.align);
            // QRect's right() and bottom() name the last pixel inside, RECT's the first one
            // outside, hence the + 1: for an anchor at 60 the columns are 54 to 66 and right is
            // 67.
            const RECT r{clip.left(), clip.top(), clip.right() + 1, clip.bottom() + 1};
            // The box comes from the OPAQUE mode, not from ETO_OPAQUE, so it must fit the text and
            // not the rectangle. Without ETO_CLIPPED the rectangle has no effect and may be passed
            // in each case.
            c.dc.ExtTextOut(anchor.x(), anchor.y(), k.clipped ? ETO_CLIPPED : 0, &r, k.text,
                            static_cast<UINT>(std::strlen(k.text)), nullptr);
            const std::vector<BYTE> bits = c.Bits();
            int differing = 0;
            for (int y = 0; y < c.height; ++y)
                for (int x = 0; x < c.width; ++x)
                {
                    const QRgb p = reference.pixel(x, y);
                    differing += c.At(bits, x, y) != RGB(qRed(p), qGreen(p), qBlue(p)) ? 1 : 0;
                }
            // The comparison covers the whole canvas, so it also fails when a stripe outside the
            // box, or outside the clip, has changed.
            EXPECT_EQ(differing, 0);
        }
    }
}

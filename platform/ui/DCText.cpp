// CDC: text output, measuring and metrics, and DrawText's layout (word breaks, prefixes,
// tabs, ellipsis, alignment in the rectangle).
#include "platform/ui/DC.h"

#include "platform/ui/qt/DeviceContext.h"
#include "platform/ui/qt/FontMapping.h"
#include "platform/ui/qt/GdiData.h"

#include <QFontMetrics>

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace korvo::ui;

namespace
{
// The bytes of text as UTF-8 (length -1: up to the terminating zero); a character cut by
// length is dropped rather than shown broken.
std::string TextBytes(LPCTSTR text, int length)
{
    // A null text gives an empty string whatever the length, so callers need no check of their
    // own.
    if (!text)
        return {};
    // An explicit length is taken as given: a zero byte inside it does not end the text, and the
    // caller must have that many readable bytes.
    std::size_t n = length < 0 ? std::strlen(text) : static_cast<std::size_t>(length);
    if (length >= 0)
        n = std::min(n, static_cast<std::size_t>(length));
    std::size_t end = n;
    // Walk back over continuation bytes to the last lead byte; drop it when incomplete.
    std::size_t lead = end;
    // Continuation bytes have the bit pattern 10xxxxxx. The loop stops with lead one past the last
    // byte that is not one, or at 0 when there is none.
    while (lead > 0 && (static_cast<unsigned char>(text[lead - 1]) & 0xC0) == 0x80)
        --lead;
    if (lead > 0)
    {
        const unsigned char c = static_cast<unsigned char>(text[lead - 1]);
        // The lead byte tells how many bytes its character takes. For "aé" cut to two bytes (61
        // C3), C3 needs 2 but only 1 is left, so end falls back to 1 and "a" remains. Only the
        // last character is checked.
        const std::size_t need = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        if (end - (lead - 1) < need)
            end = lead - 1;
    }
    return std::string(text, end);
}

QString ToQString(const std::string& bytes)
{
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

LONG DeviceToLogicalX(const DeviceContext& dc, double width)
{
    // The width is rounded to a whole pixel before scaling. Absolute extents keep a measured
    // length positive when an axis is mirrored; positions go through ToLogical instead.
    return ScaleRound(std::llround(width), std::abs(dc.state.windowExt.cx),
                      std::abs(dc.state.viewportExt.cx));
}

LONG DeviceToLogicalY(const DeviceContext& dc, double height)
{
    return ScaleRound(std::llround(height), std::abs(dc.state.windowExt.cy),
                      std::abs(dc.state.viewportExt.cy));
}

// Moves the current position along the baseline after text drawn with TA_UPDATECP.
void AdvanceCurrentPosition(DeviceContext& dc, QPoint anchor, double width, const RealizedFont& font)
{
    // TA_CENTER contains the TA_RIGHT bit, so centring has to be tested first and against its
    // whole mask. Otherwise centred text would move the position left as right-aligned text does.
    const UINT align = dc.state.textAlign;
    double advance = 0;
    if ((align & TA_CENTER) == TA_CENTER)
        advance = 0;
    else if (align & TA_RIGHT)
        advance = -width;
    else
        advance = width;
    // The rotation is in degrees, and device y grows downwards, hence the minus on the sine. A run
    // 100 pixels wide at 90 degrees ends 100 pixels above its anchor with x unchanged.
    const double radians = font.rotation * 3.14159265358979323846 / 180.0;
    const QPoint end(static_cast<int>(std::lround(anchor.x() + advance * std::cos(radians))),
                     static_cast<int>(std::lround(anchor.y() - advance * std::sin(radians))));
    // The position is kept in logical units, since the next TextOut or ExtTextOut puts it through
    // ToDevice again.
    dc.state.current = dc.ToLogical(end.x(), end.y());
}

// ---------------------------------------------------------------------------------------
// DrawText layout

struct TextLine
{
    QString text;
    std::vector<int> underline; // indexes into text
    int width = -1;             // measured once, as measuring shapes the text
};

// Measures text for DrawText in device pixels. BreakWords, WithEllipsis and the drawing loop share
// it, so breaking, cutting and placing a line agree on its width.
struct Layout
{
    // Only a reference: the realized font must outlive the layout, which DrawText's own font
    // variable ensures.
    const RealizedFont& font;
    bool expandTabs;
    // Distance between tab stops in pixels. It is a divisor in Width and in the drawing loop, so
    // it must be at least 1.
    int tabWidth;

    // The whole-pixel advance of text, as the font metrics round it; kept with the font, as
    // the same captions are measured again at every repaint.
    int Advance(const QString& text) const
    {
        return static_cast<int>(std::floor(font.Shaped(text, font.font).width + 0.5));
    }

    int Width(const QString& text) const
    {
        // Without tab expansion a tab is measured like any other character of the run.
        if (!expandTabs || !text.contains(QLatin1Char('\t')))
            return Advance(text);
        int x = 0;
        const QStringList parts = text.split(QLatin1Char('\t'));
        for (qsizetype i = 0; i < parts.size(); ++i)
        {
            x += Advance(parts[i]);
            // A tab moves to the next stop strictly after x, counted from the start of the line.
            // With stops every 40 pixels, 30 goes to 40, but 40 goes to 80.
            if (i + 1 < parts.size())
                x = (x / tabWidth + 1) * tabWidth;
        }
        return x;
    }
};

// Removes "&" prefixes: "&&" is one "&", "&x" underlines x (unless hidden).
QString StripPrefixes(const QString& text, bool keepUnderline, std::vector<int>* underline)
{
    // With keepUnderline the underline pointer must not be null. "&File && E&xit" becomes "File &
    // Exit" with underlines at 0 and 8, which are indexes into the result and not into the input.
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i)
    {
        if (text[i] == QLatin1Char('&') && i + 1 < text.size())
        {
            ++i;
            // The marked character is appended further down, so the present size of out is the
            // index it will get.
            if (text[i] != QLatin1Char('&') && keepUnderline)
                underline->push_back(static_cast<int>(out.size()));
        }
        else if (text[i] == QLatin1Char('&'))
            continue; // a trailing "&" shows nothing
        out += text[i];
    }
    return out;
}

// Breaks one paragraph into lines no wider than width, at spaces; a word wider than the
// line keeps a line of its own. Returns (start, length) pairs into paragraph.
std::vector<std::pair<int, int>> BreakWords(const QString& paragraph, int width, const Layout& layout)
{
    // With a width of seven equal characters, "aaa bbb ccc" gives (0,7) and (8,3). The spaces at a
    // break belong to neither line, and spaces ending the paragraph are dropped.
    std::vector<std::pair<int, int>> lines;
    const int n = static_cast<int>(paragraph.size());
    int start = 0;
    while (true)
    {
        // Breaks: after each run of spaces.
        int best = -1; // end of the text that fits (trailing spaces excluded)
        int next = n;  // where the following line starts
        int i = start;
        while (i < n)
        {
            int wordEnd = i;
            while (wordEnd < n && paragraph[wordEnd] != QLatin1Char(' '))
                ++wordEnd;
            // Measured from the start of the line rather than summed word by word, because tab
            // stops and shaping depend on what comes before.
            const int fits = layout.Width(paragraph.mid(start, wordEnd - start));
            // This word does not fit but an earlier one did, so best and next keep the values of
            // that earlier word and the line ends there.
            if (fits > width && best >= 0)
                break;
            int spaceEnd = wordEnd;
            while (spaceEnd < n && paragraph[spaceEnd] == QLatin1Char(' '))
                ++spaceEnd;
            best = wordEnd;
            next = spaceEnd;
            if (fits > width)
                break; // the first word alone is too wide: it stays whole
            i = spaceEnd;
        }
        // Only an empty paragraph gets here without a best. It yields the pair (0,0), so a blank
        // line in the text keeps its height.
        if (best < 0)
            best = n;
        lines.emplace_back(start, best - start);
        if (next >= n)
            break;
        // The following line starts past the spaces. Each pass consumes at least one character,
        // which is what ends the outer loop.
        start = next;
    }
    return lines;
}

// Cuts a line so that it and "..." fit in width, never inside a surrogate pair; `measured` is
// the line's width.
QString WithEllipsis(const QString& line, int width, int measured, const Layout& layout)
{
    if (measured <= width)
        return line;
    const QString dots = QStringLiteral("...");
    // Characters are taken off the end one at a time until the rest and the dots fit. When nothing
    // fits, keep reaches 0 and the dots are returned alone, even if they are wider than width.
    qsizetype keep = line.size();
    while (keep > 0)
    {
        --keep;
        // A low surrogate at the cut means its high half would stay behind. In a line of "ab" and
        // one emoji (four units), keep drops to 3 and then to 2.
        if (keep > 0 && line[keep].isLowSurrogate())
            --keep;
        if (layout.Width(line.left(keep) + dots) <= width)
            break;
    }
    return line.left(keep) + dots;
}
} // namespace

BOOL CDC::TextOut(int x, int y, LPCTSTR text, int length)
{
    DeviceContext* dc = GetDeviceContext();
    if (!dc)
        return FALSE;
    auto font = dc->CurrentFont();
    if (!font)
        return FALSE;
    const QString str = ToQString(TextBytes(text, length));
    // With TA_UPDATECP the text starts at the current position, and x and y are ignored.
    const bool useCurrent = dc->state.textAlign & TA_UPDATECP;
    const QPoint anchor = useCurrent ? dc->ToDevice(dc->state.current) : dc->ToDevice(x, y);
    dc->DrawTextRun(anchor, str, *font, dc->state.textAlign, nullptr, dc->state.bkMode == OPAQUE, nullptr);
    if (useCurrent)
        AdvanceCurrentPosition(*dc, anchor, QFontMetrics(font->font).horizontalAdvance(str), *font);
    return TRUE;
}

BOOL CDC::TextOut(int x, int y, const CString& text)
{
    return TextOut(x, y, text.GetString(), text.GetLength());
}

BOOL CDC::ExtTextOut(int x, int y, UINT options, LPCRECT rect, LPCTSTR text, UINT length, const INT* widths)
{
    DeviceContext* dc = GetDeviceContext();
    if (!dc)
        return FALSE;
    QRect box;
    if (rect)
        box = dc->ToDeviceRect(rect->left, rect->top, rect->right, rect->bottom);
    // The fill comes before the checks for text and font, so ETO_OPAQUE with an empty string still
    // paints the rectangle and succeeds.
    if ((options & ETO_OPAQUE) && rect)
        dc->FillDeviceRegion(QRegion(box), BrushSampler::Solid(dc->DevicePixel(dc->state.bkColour)),
                             R2_COPYPEN);
    // TextBytes reads a negative length as "up to the terminating zero", so the unsigned length is
    // capped before the cast: 0xFFFFFFFF would otherwise turn into -1.
    const std::string bytes = TextBytes(text, static_cast<int>(std::min<UINT>(length, 0x7FFFFFFF)));
    if (bytes.empty())
        return TRUE;
    auto font = dc->CurrentFont();
    if (!font)
        return FALSE;
    const QString str = ToQString(bytes);
    std::vector<double> advances;
    if (widths)
    {
        // One entry per byte; a character of several bytes advances by their sum. Its
        // UTF-16 units share the advance (the first unit holds it).
        std::size_t b = 0;
        for (qsizetype i = 0; i < str.size(); ++i)
        {
            const char32_t code = str[i].isHighSurrogate() && i + 1 < str.size()
                                      ? QChar::surrogateToUcs4(str[i], str[i + 1])
                                      : str[i].unicode();
            // The number of UTF-8 bytes the character came from, and so of entries it takes from
            // widths: the euro sign (0x20AC) takes three.
            const std::size_t n = code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
            long sum = 0;
            for (std::size_t k = 0; k < n && b < bytes.size(); ++k, ++b)
                sum += widths[b];
            // The widths are in logical units, while the drawn run and AdvanceCurrentPosition work
            // in device pixels.
            advances.push_back(sum * dc->ScaleX());
            // The advances must stay parallel to str, one per UTF-16 unit. A character above
            // 0xFFFF fills two units, so the second gets 0 and is skipped.
            if (code >= 0x10000)
            {
                advances.push_back(0);
                ++i;
            }
        }
    }
    const bool useCurrent = dc->state.textAlign & TA_UPDATECP;
    const QPoint anchor = useCurrent ? dc->ToDevice(dc->state.current) : dc->ToDevice(x, y);
    dc->DrawTextRun(anchor, str, *font, dc->state.textAlign, widths ? &advances : nullptr,
                    dc->state.bkMode == OPAQUE, (options & ETO_CLIPPED) && rect ? &box : nullptr);
    if (useCurrent)
    {
        // The position must move by what was drawn: the sum of the caller's advances when there
        // are any, else the font's own width.
        double width = 0;
        if (widths)
        {
            for (double a : advances)
                width += a;
        }
        else
            width = QFontMetrics(font->font).horizontalAdvance(str);
        AdvanceCurrentPosition(*dc, anchor, width, *font);
    }
    return TRUE;
}

BOOL CDC::ExtTextOut(int x, int y, UINT options, LPCRECT rect, const CString& text, const INT* widths)
{
    return ExtTextOut(x, y, options, rect, text.GetString(), static_cast<UINT>(text.GetLength()), widths);
}

int CDC::DrawText(LPCTSTR text, int length, LPRECT rect, UINT format)
{
    DeviceContext* dc = GetDeviceContext();
    if (!dc || !rect)
        return 0;
    auto font = dc->CurrentFont();
    if (!font)
        return 0;
    // With DT_TABSTOP the second byte is the tab size, not flags.
    const UINT flags = (format & DT_TABSTOP) ? (format & ~0xFF00u) : format;
    // A second byte of 4 means a stop every 4 average characters. As that byte is cleared from
    // flags, the options sharing its bits, such as DT_CALCRECT and DT_NOPREFIX, have no effect
    // together with DT_TABSTOP.
    const int tabChars = (format & DT_TABSTOP) ? static_cast<int>((format >> 8) & 0xFF) : 8;
    // A tab size of 0 falls back to 8, and both maxima keep the tab width at 1 or more. Size 4
    // with an average width of 7 puts the stops 28 pixels apart.
    const Layout layout{*font, (flags & DT_EXPANDTABS) != 0,
                        std::max(1, (tabChars ? tabChars : 8) * std::max(1, font->averageWidth))};
    const int lineHeight =
        font->ascent + font->descent + ((flags & DT_EXTERNALLEADING) ? font->externalLeading : 0);

    const QString source = ToQString(TextBytes(text, length));
    std::vector<int> underline;
    const QString shown =
        (flags & DT_NOPREFIX) ? source : StripPrefixes(source, !(flags & DT_HIDEPREFIX), &underline);
    const QRect box = dc->ToDeviceRect(rect->left, rect->top, rect->right, rect->bottom);

    // Paragraphs, then lines.
    std::vector<TextLine> lines;
    // Copies a range of shown into a line and rebases its underlines: index 8 in a line starting
    // at 5 becomes 3.
    auto addLine = [&](int start, int count) {
        TextLine line;
        line.text = shown.mid(start, count);
        for (int u : underline)
        {
            if (u >= start && u < start + count)
                line.underline.push_back(u - start);
        }
        lines.push_back(std::move(line));
    };
    // A single line is never word-broken. Its line breaks are removed without a space in their
    // place, so "a\r\nb" shows as "ab".
    if (flags & DT_SINGLELINE)
    {
        TextLine line;
        if (!shown.contains(QLatin1Char('\r')) && !shown.contains(QLatin1Char('\n')))
        {
            line.text = shown;
            line.underline = underline;
        }
        else
        {
            for (qsizetype i = 0; i < shown.size(); ++i)
            {
                if (shown[i] == QLatin1Char('\r') || shown[i] == QLatin1Char('\n'))
                    continue;
                // Removed breaks shift the text, so an underline is stored at the index its
                // character gets in the shortened line.
                if (std::find(underline.begin(), underline.end(), static_cast<int>(i)) != underline.end())
                    line.underline.push_back(static_cast<int>(line.text.size()));
                line.text += shown[i];
            }
        }
        lines.push_back(std::move(line));
    }
    else
    {
        int start = 0;
        const int n = static_cast<int>(shown.size());
        // The loop runs one step past the text to flush the last paragraph. Text ending in a line
        // break therefore gets an empty last line, and empty text gets one line.
        for (int i = 0; i <= n; ++i)
        {
            const bool end = i == n;
            if (!end && shown[i] != QLatin1Char('\r') && shown[i] != QLatin1Char('\n'))
                continue;
            if (flags & DT_WORDBREAK)
            {
                const QString paragraph = shown.mid(start, i - start);
                for (const auto& [s, c] : BreakWords(paragraph, box.width(), layout))
                    addLine(start + s, c);
            }
            else
                addLine(start, i - start);
            // A "\r\n" pair is one break; a lone "\r" or "\n" is one as well.
            if (!end && shown[i] == QLatin1Char('\r') && i + 1 < n && shown[i + 1] == QLatin1Char('\n'))
                ++i;
            start = i + 1;
        }
    }
    for (auto& line : lines)
        line.width = layout.Width(line.text);
    if (flags & (DT_END_ELLIPSIS | DT_PATH_ELLIPSIS | DT_WORD_ELLIPSIS))
    {
        for (auto& line : lines)
        {
            if (line.width <= box.width())
                continue;
            line.text = WithEllipsis(line.text, box.width(), line.width, layout);
            // Measured again because alignment and the DT_CALCRECT width below use the width of
            // the text as cut.
            line.width = layout.Width(line.text);
        }
    }

    int maxWidth = 0;
    for (const auto& line : lines)
        maxWidth = std::max(maxWidth, line.width);
    const int height = lineHeight * static_cast<int>(lines.size());

    // Measuring only: right and bottom are rewritten, left and top stay, and nothing is drawn. The
    // function leaves before the text alignment is touched.
    if (flags & DT_CALCRECT)
    {
        // When the vertical extents have opposite signs, logical y runs against device y. The
        // height is then subtracted, so that bottom still comes out as top plus the height. The
        // product is taken in 64 bits so it cannot overflow.
        const QPoint origin = dc->ToDevice(rect->left, rect->top);
        const QPoint deviceEnd(
            origin.x() + maxWidth,
            origin.y() + (static_cast<long long>(dc->state.viewportExt.cy) * dc->state.windowExt.cy < 0
                              ? -height
                              : height));
        const POINT end = dc->ToLogical(deviceEnd.x(), deviceEnd.y());
        rect->right = end.x;
        rect->bottom = end.y;
        return DeviceToLogicalY(*dc, height);
    }

    int y = box.top();
    // Vertical alignment applies to single lines only, and DT_VCENTER wins over DT_BOTTOM. In a
    // box with top 10 and height 30, a 16-pixel line starts at 17. A line taller than the box
    // starts above its top when centred.
    if (flags & DT_SINGLELINE)
    {
        if (flags & DT_VCENTER)
            y = box.top() + (box.height() - lineHeight) / 2;
        else if (flags & DT_BOTTOM)
            y = box.bottom() + 1 - lineHeight;
    }
    const QRect* clip = (flags & DT_NOCLIP) ? nullptr : &box;
    const bool opaque = dc->state.bkMode == OPAQUE;
    // Each run is placed by its top left corner, so the caller's alignment is set aside during the
    // loop. A return added before it is restored would leave the context changed.
    const UINT savedAlign = dc->state.textAlign;
    dc->state.textAlign = TA_LEFT | TA_TOP;
    for (std::size_t i = 0; i < lines.size(); ++i)
    {
        const TextLine& line = lines[i];
        const int width = line.width;
        int x = box.left();
        // DT_CENTER wins over DT_RIGHT. QRect::right() is the last column inside the box, hence
        // the 1 added for right alignment.
        if (flags & DT_CENTER)
            x = box.left() + (box.width() - width) / 2;
        else if (flags & DT_RIGHT)
            x = box.right() + 1 - width;
        const int top = y + static_cast<int>(i) * lineHeight;
        if (layout.expandTabs && line.text.contains(QLatin1Char('\t')))
        {
            // The same tab steps as in Layout::Width, with each part drawn separately. Change both
            // together, or alignment and underlines no longer match the drawn text.
            int tx = 0;
            const QStringList parts = line.text.split(QLatin1Char('\t'));
            for (qsizetype p = 0; p < parts.size(); ++p)
            {
                dc->DrawTextRun(QPointF(x + tx, top), parts[p], *font, TA_LEFT | TA_TOP, nullptr, opaque,
                                clip);
                tx += layout.Advance(parts[p]);
                if (p + 1 < parts.size())
                    tx = (tx / layout.tabWidth + 1) * layout.tabWidth;
            }
        }
        else if (!line.text.isEmpty())
            dc->DrawTextRun(QPointF(x, top), line.text, *font, TA_LEFT | TA_TOP, nullptr, opaque, clip);
        for (int u : line.underline)
        {
            // The text before the marked character is measured with its tabs expanded, so the mark
            // sits under the character as drawn.
            const int ux = x + layout.Width(line.text.left(u));
            const int uw = layout.Advance(line.text.mid(u, 1));
            // A bar one pixel high below the baseline, at least one pixel wide even under a
            // character without an advance. It is cut to the box by hand, as FillDeviceRegion is
            // not given the clip.
            QRect mark(ux, top + font->ascent + 1, std::max(1, uw), 1);
            if (clip)
                mark &= *clip;
            dc->FillDeviceRegion(QRegion(mark), BrushSampler::Solid(dc->DevicePixel(dc->state.textColour)),
                                 R2_COPYPEN);
        }
    }
    dc->state.textAlign = savedAlign;
    // For a centred or bottom line the result reaches from the top of the rectangle to the end of
    // the text: an offset of 7 and a height of 16 return 23 before scaling. Otherwise it is the
    // height of the lines alone.
    const int bottom = (y - box.top()) + height;
    return DeviceToLogicalY(*dc,
                            (flags & DT_SINGLELINE) && (flags & (DT_VCENTER | DT_BOTTOM)) ? bottom : height);
}

int CDC::DrawText(const CString& text, LPRECT rect, UINT format)
{
    return DrawText(text.GetString(), text.GetLength(), rect, format);
}

SIZE CDC::GetTextExtent(LPCTSTR text, int length) const
{
    DeviceContext* dc = GetDeviceContext();
    if (!dc)
        return {0, 0};
    auto font = dc->CurrentFont();
    if (!font)
        return {0, 0};
    // The text is measured as one run: tabs, line breaks and "&" get none of DrawText's treatment.
    // An empty text has width 0 but still the height of the font.
    const int width = QFontMetrics(font->font).horizontalAdvance(ToQString(TextBytes(text, length)));
    return {DeviceToLogicalX(*dc, width), DeviceToLogicalY(*dc, font->ascent + font->descent)};
}

SIZE CDC::GetTextExtent(const CString& text) const
{
    return GetTextExtent(text.GetString(), text.GetLength());
}

SIZE CDC::GetOutputTextExtent(LPCTSTR text, int length) const
{
    return GetTextExtent(text, length);
}

SIZE CDC::GetOutputTextExtent(const CString& text) const
{
    return GetTextExtent(text);
}

BOOL CDC::GetTextMetrics(LPTEXTMETRIC metrics) const
{
    DeviceContext* dc = GetDeviceContext();
    if (!dc || !metrics)
        return FALSE;
    auto font = dc->CurrentFont();
    if (!font)
        return FALSE;
    // Weight, styles and character set are reported as the LOGFONT asked for them, while the sizes
    // come from the realized font.
    const LOGFONT& lf = dc->state.font->logFont;
    TEXTMETRIC tm{};
    tm.tmAscent = DeviceToLogicalY(*dc, font->ascent);
    tm.tmDescent = DeviceToLogicalY(*dc, font->descent);
    // Scaled from the sum, so after rounding it can differ by one from tmAscent plus tmDescent.
    tm.tmHeight = DeviceToLogicalY(*dc, font->ascent + font->descent);
    // The part of the height beyond the em: 15 + 4 with an em of 16 gives 3. A font lower than its
    // em gives 0, not a negative value.
    tm.tmInternalLeading = DeviceToLogicalY(*dc, std::max(0, font->ascent + font->descent - font->emHeight));
    tm.tmExternalLeading = DeviceToLogicalY(*dc, font->externalLeading);
    tm.tmAveCharWidth = DeviceToLogicalX(*dc, font->averageWidth);
    tm.tmMaxCharWidth = DeviceToLogicalX(*dc, font->maxWidth);
    tm.tmWeight = lf.lfWeight > 0 ? lf.lfWeight : FW_NORMAL;
    tm.tmOverhang = 0;
    tm.tmDigitizedAspectX = 96;
    tm.tmDigitizedAspectY = 96;
    tm.tmFirstChar = 0x20;
    tm.tmLastChar = static_cast<CHAR>(0xFF);
    tm.tmDefaultChar = '?';
    tm.tmBreakChar = ' ';
    tm.tmItalic = lf.lfItalic ? 1 : 0;
    tm.tmUnderlined = lf.lfUnderline ? 1 : 0;
    tm.tmStruckOut = lf.lfStrikeOut ? 1 : 0;
    const QString family = MapFontFamily(lf);
    // The family bits follow the ending of the mapped family's name; a name with neither ending
    // counts as FF_SWISS.
    const BYTE familyBits = family.endsWith(QLatin1String("Mono"))    ? FF_MODERN
                            : family.endsWith(QLatin1String("Serif")) ? FF_ROMAN
                                                                      : FF_SWISS;
    // The pitch bit is set for variable-pitch fonts.
    tm.tmPitchAndFamily = static_cast<BYTE>(familyBits | TMPF_VECTOR | TMPF_TRUETYPE |
                                            (font->fixedPitch ? 0 : TMPF_FIXED_PITCH));
    tm.tmCharSet = lf.lfCharSet;
    *metrics = tm;
    return TRUE;
}

BOOL CDC::GetOutputTextMetrics(LPTEXTMETRIC metrics) const
{
    return GetTextMetrics(metrics);
}

int CDC::GetTextFace(int count, LPTSTR faceName) const
{
    DeviceContext* dc = GetDeviceContext();
    if (!dc || !dc->state.font || !faceName || count <= 0)
        return 0;
    // This is the face name the LOGFONT asked for, not the family it was mapped to.
    const char* face = dc->state.font->logFont.lfFaceName;
    // count includes the terminating zero: a buffer of 5 gets "Aria" from "Arial" and 4 is
    // returned. strnlen keeps the read inside the array when the name fills it.
    const int n = std::min(count - 1, static_cast<int>(strnlen(face, LF_FACESIZE)));
    std::memcpy(faceName, face, static_cast<std::size_t>(n));
    faceName[n] = '\0';
    return n;
}

int CDC::GetTextFace(CString& faceName) const
{
    // One byte more than the longest face name leaves room for the zero. It starts zeroed, so a
    // failed call sets faceName to an empty string.
    char buffer[LF_FACESIZE + 1] = {};
    const int n = GetTextFace(LF_FACESIZE + 1, buffer);
    faceName = buffer;
    return n;
}

BOOL CDC::GetCharWidth(UINT firstChar, UINT lastChar, LPINT widths) const
{
    DeviceContext* dc = GetDeviceContext();
    // The caller's array must hold lastChar - firstChar + 1 entries; a reversed range is refused
    // before anything is written.
    if (!dc || !widths || lastChar < firstChar)
        return FALSE;
    auto font = dc->CurrentFont();
    if (!font)
        return FALSE;
    const QFontMetrics metrics(font->font);
    for (UINT c = firstChar; c <= lastChar; ++c)
    {
        const char32_t code = c;
        // The codes are taken as Unicode code points, not as bytes of UTF-8. Each is measured
        // alone, so kerning between neighbours is not included.
        const QString ch = QString::fromUcs4(&code, 1);
        widths[c - firstChar] = DeviceToLogicalX(*dc, metrics.horizontalAdvance(ch));
    }
    return TRUE;
}

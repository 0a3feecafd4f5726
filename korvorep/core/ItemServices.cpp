// The application's services to the report items.
#include "korvorep/core/ItemServices.h"

#include "korvorep/core/CoreState.h"

#include "korvo/util/DisplayMask.h"
#include "korvo/util/DrawPrimitives.h"

#include "platform/base/GlobalMemory.h"
#include "platform/base/Path.h"
#include "platform/ui/ColorDialog.h"
#include "platform/ui/DC.h"
#include "platform/ui/Dib.h"
#include "platform/ui/FontDialog.h"
#include "platform/ui/Wnd.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace
{
// Helpers that the report items call for dialogs, bitmap files and number formatting. The font and
// colour pickers start from the caller's values and write them back only on OK. A bitmap file is
// loaded whole into one global block and is parsed and stretched from that block at drawing time,
// the block staying with the caller. Formatted numbers pass through a display mask and then
// through one common length limit.
constexpr int kMaxFormatted = 1024;

void Limit(CString& text)
{
    if (text.GetLength() <= kMaxFormatted)
        return;
    // The cut falls at 1024 bytes and backs up over UTF-8 continuation bytes. If a three-byte
    // character fills bytes 1022 to 1024, the length drops from 1024 to 1022 and the whole
    // character goes.
    int length = kMaxFormatted;
    // Never in the middle of a character.
    while (length > 0 && (static_cast<unsigned char>(text.GetString()[length]) & 0xC0) == 0x80)
        --length;
    text = text.Left(length);
}

// Adding 0.5 before the truncation rounds a positive product to the nearest whole number: 10 by
// 1.25 gives 12.5, then 13.
LONG Scaled(LONG value, double factor)
{
    return static_cast<LONG>(std::trunc(value * factor + 0.5));
}
} // namespace

CString GetNextToken(const char* text, const char* delimiters)
{
    TokenSplit split = GetTokenSplit();
    if (text)
    {
        split.text = text;
        split.position = 0;
    }
    const std::string& all = split.text.Str();
    const std::string_view separators(delimiters ? delimiters : " ");
    std::size_t at = static_cast<std::size_t>(split.position);
    // A run of delimiters counts as one break, so no empty token arises between neighbours:
    // ",,a,b" split at the comma starts at 2 and ends at 3, giving "a".
    while (at < all.size() && separators.find(all[at]) != std::string_view::npos)
        ++at;
    std::size_t end = at;
    while (end < all.size() && separators.find(all[end]) == std::string_view::npos)
        ++end;
    split.position = static_cast<int>(end);
    return CString(all.data() + at, static_cast<int>(end - at));
}

BOOL PickItemFont(CWnd* owner, LOGFONT& logFont, LONG& height, LONG& width, const RECT& designRect,
                  const RECT& printRect, BOOL scale, BOOL keepAspect)
{
    LOGFONT working = logFont;
    working.lfHeight = height;
    working.lfWidth = width;
    CFontDialog dialog(&working, CF_BOTH | CF_SCALABLEONLY | CF_INITTOLOGFONTSTRUCT, nullptr, owner);
    if (dialog.DoModal() != IDOK)
        return FALSE;
    dialog.GetCurrentFont(&working);
    // The font keeps the size as picked; only height and width, taken out here, go through the
    // scaling below.
    logFont = working;
    height = working.lfHeight;
    width = working.lfWidth;
    if (scale)
    {
        const LONG designWidth = designRect.right - designRect.left;
        const LONG designHeight = designRect.bottom - designRect.top;
        // An empty design rectangle has no ratio, so the sizes then stay as picked instead of
        // being divided by zero.
        if (designWidth != 0 && designHeight != 0)
        {
            const double byWidth = static_cast<double>(printRect.right - printRect.left) / designWidth;
            const double byHeight = static_cast<double>(printRect.bottom - printRect.top) / designHeight;
            const double factor = keepAspect ? byWidth : std::min(byWidth, byHeight);
            height = Scaled(height, factor);
            width = Scaled(width, factor);
        }
    }
    return TRUE;
}

void ReadClampedDlgWord(CWnd* dialog, int controlId, WORD& value, BOOL isSigned, int minimum, int maximum)
{
    if (!dialog)
        return;
    CString text;
    dialog->GetDlgItemText(controlId, text);
    const char* begin = text.GetString();
    char* end = nullptr;
    const long long read = std::strtoll(begin, &end, 10);
    bool parsed = end != begin;
    while (parsed && *end == ' ')
        ++end;
    // Anything but blanks after the number rejects the whole entry: "12 " reads as 12, "12a"
    // leaves the value alone, and so does "-3" in an unsigned field.
    parsed = parsed && *end == '\0' && (isSigned || read >= 0);
    if (parsed)
    {
        // The value is held in 64 bits before the cast to WORD: 70000 with a maximum of 65535
        // gives 65535, where the bare cast would wrap to 4464.
        const long long held = std::clamp<long long>(read, minimum, maximum);
        value = static_cast<WORD>(held);
    }
    CString shown;
    // A signed value lives in the WORD as its 16-bit pattern: -5 is held as 65531 and shows as -5
    // again through SHORT. After a rejected entry this puts the old value back over the typed
    // text.
    if (isSigned)
        shown.Format("%d", static_cast<int>(static_cast<SHORT>(value)));
    else
        shown.Format("%u", static_cast<unsigned>(value));
    dialog->SetDlgItemText(controlId, shown);
}

HGLOBAL LoadBitmapFileImage(const char* path)
{
    const std::optional<std::string> host = path ? WinToPosix(path) : std::nullopt;
    std::error_code error;
    if (!host || !std::filesystem::is_regular_file(*host, error))
        return nullptr;
    return LoadFileToMemory(path);
}

void StretchDibFile(CDC* dc, int x, int y, int width, int height, HGLOBAL dibFile, int sourceWidth,
                    int sourceHeight)
{
    if (!dc || !dibFile)
        return;
    const std::size_t size = ::GlobalSize(dibFile);
    const auto* bytes = static_cast<const BYTE*>(::GlobalLock(dibFile));
    // Header, colour table and rows checked against the block; the source never reaches past
    // the file's own image (a file replaced by a smaller one since the table read it).
    CDib image;
    const BOOL read = bytes && image.ReadFileImage(bytes, size);
    ::GlobalUnlock(dibFile);
    if (!read)
        return;
    // Only the source is cut, not the target: 200 asked of an image 120 wide reads 120 and
    // stretches them over the full width.
    const int sw = std::min<int>(sourceWidth, image.GetWidth());
    const int sh = std::min<int>(sourceHeight, image.GetHeight());
    if (sw <= 0 || sh <= 0)
        return;
    ::StretchDIBits(dc->GetSafeHdc(), x, y, width, height, 0, 0, sw, sh, image.GetBits(), image.GetInfo(),
                    DIB_RGB_COLORS, SRCCOPY);
}

void FormatLongToString(CString& text, LONG value, const char* mask)
{
    CString prepared;
    // The two flags tell the passes apart: FALSE, TRUE yields the prepared mask, TRUE, FALSE
    // formats with it, and FALSE, FALSE formats with the mask as given.
    FormatLongByMask(prepared, mask, value, FALSE, TRUE);
    if (!prepared.IsEmpty())
        FormatLongByMask(text, prepared, value, TRUE, FALSE);
    else
        FormatLongByMask(text, mask, value, FALSE, FALSE);
    Limit(text);
}

void FormatDoubleToString(CString& text, double value, const char* mask)
{
    FormatFloatByMask(text, mask, value);
    Limit(text);
}

BOOL PickColor(CWnd* owner, COLORREF& colour)
{
    CColorDialog dialog(colour, CC_RGBINIT | CC_FULLOPEN, owner);
    if (dialog.DoModal() != IDOK)
        return FALSE;
    colour = dialog.GetColor();
    return TRUE;
}

BOOL PickFont(CWnd* owner, LOGFONT& logFont)
{
    LOGFONT working = logFont;
    CFontDialog dialog(&working, CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT, nullptr, owner);
    if (dialog.DoModal() != IDOK)
        return FALSE;
    dialog.GetCurrentFont(&working);
    logFont = working;
    return TRUE;
}

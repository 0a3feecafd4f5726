// UTF-8 <-> UTF-16 for the wide text of the component layer.
#include "platform/com/WideText.h"

#include "platform/base/LastError.h"

#include <vector>

namespace
{
// Converts text between UTF-8 and UTF-16 for the two platform-style functions at the end. Each
// first checks its arguments, then converts the whole input into a temporary string while counting
// what was malformed, and only then looks at flags and the output size. The caller's buffer is
// therefore either filled completely or not touched. Failures return 0 and leave the reason in the
// last error.
constexpr char32_t kReplacement = 0xFFFD;

// All four accepted pages are handled as UTF-8; the callers only test membership and never branch
// on the page afterwards.
bool KnownCodePage(UINT codePage)
{
    return codePage == CP_ACP || codePage == CP_OEMCP || codePage == CP_THREAD_ACP || codePage == CP_UTF8;
}

// Decodes one character at `i`; false for a byte sequence that is not UTF-8 (one byte is
// consumed then).
bool DecodeUtf8(const unsigned char* s, std::size_t n, std::size_t& i, char32_t& c)
{
    const unsigned char b = s[i];
    if (b < 0x80)
    {
        c = b;
        ++i;
        return true;
    }
    int extra = 0;
    // Smallest value that needs this sequence length, so that overlong forms can be refused below:
    // C0 80 would decode to 0, which is under 0x80.
    char32_t min = 0;
    if ((b & 0xE0) == 0xC0)
    {
        extra = 1;
        c = b & 0x1F;
        min = 0x80;
    }
    else if ((b & 0xF0) == 0xE0)
    {
        extra = 2;
        c = b & 0x0F;
        min = 0x800;
    }
    else if ((b & 0xF8) == 0xF0)
    {
        extra = 3;
        c = b & 0x07;
        min = 0x10000;
    }
    else
    {
        // A continuation byte (80 to BF) or F8 to FF cannot start a character.
        ++i;
        return false;
    }
    // Tests that the whole sequence fits before any following byte is read. E2 82 at the end of
    // the text fails here, and its two bytes are reported as two separate errors.
    if (i + static_cast<std::size_t>(extra) >= n)
    {
        ++i;
        return false;
    }
    for (int k = 1; k <= extra; ++k)
    {
        const unsigned char t = s[i + static_cast<std::size_t>(k)];
        if ((t & 0xC0) != 0x80)
        {
            // Only the lead byte is skipped, so the byte that broke the sequence is decoded
            // afresh: C3 41 gives one error and then "A".
            ++i;
            return false;
        }
        // Each following byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
        c = (c << 6) | (t & 0x3F);
    }
    // Refuses overlong forms, values beyond Unicode (F4 90 80 80 is 0x110000) and encoded
    // surrogates (ED A0 80 is 0xD800), which would otherwise put half a pair into the UTF-16 text.
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
    {
        ++i;
        return false;
    }
    i += static_cast<std::size_t>(extra) + 1;
    return true;
}

void AppendUtf16(std::u16string& out, char32_t c)
{
    if (c < 0x10000)
    {
        out.push_back(static_cast<char16_t>(c));
        return;
    }
    // Splits the remaining 20 bits into two halves: U+1F600 becomes 0xF600, giving D83D and DE00.
    c -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
}

void AppendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80)
    {
        out.push_back(static_cast<char>(c));
    }
    else if (c < 0x800)
    {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
    else if (c < 0x10000)
    {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
    else
    {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// Converts; `bad` counts what did not convert.
std::u16string ToUtf16(std::string_view text, std::size_t& bad)
{
    std::u16string out;
    // UTF-16 never needs more units than UTF-8 has bytes, replacements included, so this one
    // allocation is enough.
    out.reserve(text.size());
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t i = 0;
    while (i < text.size())
    {
        char32_t c = 0;
        if (!DecodeUtf8(s, text.size(), i, c))
        {
            ++bad;
            c = kReplacement;
        }
        AppendUtf16(out, c);
    }
    return out;
}

std::string ToUtf8(std::u16string_view text, std::size_t& bad, const std::string& replacement)
{
    std::string out;
    // Only a starting size: one unit can become three bytes, and the string grows as needed.
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF)
        {
            // Reverses the split in AppendUtf16: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
            // 0x1F600. The extra step of `i` passes the low half.
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        }
        else if (c >= 0xD800 && c <= 0xDFFF)
        {
            // A surrogate without its partner. Only this unit is consumed, so the next one is
            // still converted normally.
            ++bad;
            out += replacement;
            continue;
        }
        AppendUtf8(out, c);
    }
    return out;
}
} // namespace

std::size_t WideLength(const WCHAR* text)
{
    std::size_t n = 0;
    if (text)
    {
        while (text[n])
            ++n;
    }
    return n;
}

int MultiByteToWideChar(UINT codePage, DWORD flags, const char* text, int length, WCHAR* wide, int wideSize)
{
    if (!text || length < -1 || length == 0 || wideSize < 0 || (wideSize > 0 && !wide) ||
        !KnownCodePage(codePage))
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // With -1 the terminating zero is converted and counted too, so "abc" yields 4. An explicit
    // length gets no terminator added.
    const std::size_t n =
        length < 0 ? std::char_traits<char>::length(text) + 1 : static_cast<std::size_t>(length);
    std::size_t bad = 0;
    const std::u16string converted = ToUtf16(std::string_view(text, n), bad);
    if (bad && (flags & MB_ERR_INVALID_CHARS))
    {
        SetLastError(ERROR_NO_UNICODE_TRANSLATION);
        return 0;
    }
    if (converted.size() > 0x7FFFFFFF)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const int needed = static_cast<int>(converted.size());
    // The size query comes after the conversion, so malformed text with MB_ERR_INVALID_CHARS
    // already fails here instead of returning a size.
    if (wideSize == 0)
        return needed;
    if (needed > wideSize)
    {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::char_traits<char16_t>::copy(wide, converted.data(), converted.size());
    return needed;
}

int WideCharToMultiByte(UINT codePage, DWORD flags, const WCHAR* wide, int length, char* text, int textSize,
                        const char* defaultChar, BOOL* usedDefault)
{
    if (!wide || length < -1 || length == 0 || textSize < 0 || (textSize > 0 && !text) ||
        !KnownCodePage(codePage))
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const std::size_t n = length < 0 ? WideLength(wide) + 1 : static_cast<std::size_t>(length);
    std::size_t bad = 0;
    // Only the first byte of `defaultChar` is used; null or an empty text falls back to "?".
    const std::string converted = ToUtf8(std::u16string_view(wide, n), bad,
                                         defaultChar && *defaultChar ? std::string(defaultChar, 1) : "?");
    if (bad && (flags & WC_ERR_INVALID_CHARS))
    {
        SetLastError(ERROR_NO_UNICODE_TRANSLATION);
        return 0;
    }
    // Set before the size checks, so a size query or a too small buffer still reports it. The
    // failures above leave it unwritten.
    if (usedDefault)
        *usedDefault = bad ? TRUE : FALSE;
    if (converted.size() > 0x7FFFFFFF)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const int needed = static_cast<int>(converted.size());
    if (textSize == 0)
        return needed;
    if (needed > textSize)
    {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::char_traits<char>::copy(text, converted.data(), converted.size());
    return needed;
}

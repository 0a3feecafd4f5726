// CString and the text conversions beside it.
#include "platform/base/String.h"

#include <algorithm>
#include <cctype>
#include <atomic>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <cwctype>
#include <locale.h>
#include <vector>

namespace
{
// Keeps text as UTF-8 bytes in a std::string behind the CString interface, so lengths and indexes
// count bytes, not characters. Case mapping and the UTF-16 conversions share DecodeUtf8 and
// EncodeUtf8, but each decides for itself what to do with invalid input. Formatting runs from
// Format, FormatV or FormatString into FormatToString, which translates the format before printf
// sees it. Text looked up by id comes through g_stringLoader, which is shared by the whole
// process: until SetStringLoader installs a loader, LoadString fails and Format with an id leaves
// an empty string.
std::atomic<StringLoader> g_stringLoader{nullptr};

// A fixed set instead of std::isspace, which depends on the process locale and is undefined for
// negative char values such as UTF-8 bytes.
bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Decodes one UTF-8 character at text[pos]; returns its length, or 0 when the bytes there
// are not a valid character.
int DecodeUtf8(std::string_view text, std::size_t pos, char32_t& out)
{
    // The caller must pass a pos inside the text. out is written only on success.
    const auto b0 = static_cast<unsigned char>(text[pos]);
    if (b0 < 0x80)
    {
        out = b0;
        return 1;
    }
    int length;
    char32_t value;
    // The high bits of the lead byte give the length, the rest the first bits of the value. For E2
    // 82 AC the lead leaves 2, and the loop below goes to 0x82 and then to 0x20AC.
    if ((b0 & 0xE0) == 0xC0)
    {
        length = 2;
        value = b0 & 0x1F;
    }
    else if ((b0 & 0xF0) == 0xE0)
    {
        length = 3;
        value = b0 & 0x0F;
    }
    else if ((b0 & 0xF8) == 0xF0)
    {
        length = 4;
        value = b0 & 0x07;
    }
    else
    {
        return 0;
    }
    // A character cut off by the end of the text is invalid; this check also keeps the loop below
    // inside the view.
    if (pos + static_cast<std::size_t>(length) > text.size())
        return 0;
    for (int i = 1; i < length; ++i)
    {
        const auto b = static_cast<unsigned char>(text[pos + static_cast<std::size_t>(i)]);
        if ((b & 0xC0) != 0x80)
            return 0;
        value = (value << 6) | (b & 0x3F);
    }
    // Overlong forms, surrogates and values beyond Unicode are not characters.
    static const char32_t minimum[5] = {0, 0, 0x80, 0x800, 0x10000};
    // C0 80 decodes to 0, below the two-byte minimum of 0x80, and is refused. F5 80 80 80 would
    // give 0x140000 and fails the upper limit.
    if (value < minimum[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    out = value;
    return length;
}

// Inverse of DecodeUtf8, but without its checks: the caller must pass a value that is a character.
// 0x20AC takes the three-byte branch and becomes E2 82 AC.
void EncodeUtf8(char32_t c, std::string& out)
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

// Case mapping of non-ASCII letters uses a private UTF-8 locale object, never the
// process's locale, so that it behaves the same in every program and thread.
locale_t CaseLocale()
{
    // Created once, on first use, and kept for the life of the process. It is null if the system
    // lacks this locale; the callers then leave non-ASCII letters unchanged.
    static locale_t loc = []
    {
        locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
        return l;
    }();
    return loc;
}

// Maps character by character into a new string, because a mapped letter may need a different
// number of bytes than the original. The second argument of map tells it that the character is
// ASCII, which spares the locale lookup.
template <typename Map>
std::string MapCase(const std::string& text, Map map)
{
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size())
    {
        const auto b = static_cast<unsigned char>(text[pos]);
        if (b < 0x80)
        {
            out.push_back(static_cast<char>(map(b, true)));
            ++pos;
            continue;
        }
        char32_t c;
        const int length = DecodeUtf8(text, pos, c);
        if (length == 0)
        {
            // Bytes that are not text are kept as they are.
            out.push_back(text[pos]);
            // Advances by one byte only, so a valid character right after a bad byte is still
            // found and mapped.
            ++pos;
            continue;
        }
        EncodeUtf8(static_cast<char32_t>(map(c, false)), out);
        pos += static_cast<std::size_t>(length);
    }
    return out;
}

// ASCII letters are shifted by 32, so 'a' (97) becomes 'A' (65). Others map one character to one
// character, so a letter whose upper case takes two letters is not expanded.
char32_t ToUpperChar(char32_t c, bool ascii)
{
    if (ascii)
        return (c >= 'a' && c <= 'z') ? c - 32 : c;
    locale_t loc = CaseLocale();
    return loc ? static_cast<char32_t>(towupper_l(static_cast<wint_t>(c), loc)) : c;
}

char32_t ToLowerChar(char32_t c, bool ascii)
{
    if (ascii)
        return (c >= 'A' && c <= 'Z') ? c + 32 : c;
    locale_t loc = CaseLocale();
    return loc ? static_cast<char32_t>(towlower_l(static_cast<wint_t>(c), loc)) : c;
}

// Rewrites a format of the system's conventions into one for this platform's printf:
// "l" before an integer conversion means 32 bits and is dropped, "I64" means 64 bits,
// "%p" becomes upper-case hex digits of pointer width.
std::string TranslateFormat(const char* format, bool& hasPointer)
{
    std::string out;
    hasPointer = false;
    for (const char* p = format; *p;)
    {
        if (*p != '%')
        {
            out.push_back(*p++);
            continue;
        }
        // Copies each specification in printf's order: flags, width and precision, length
        // modifier, conversion letter. "%-8ld" becomes "%-8d" and "%I64u" becomes "%llu". Callers
        // must therefore pass a 32-bit value for "%ld".
        out.push_back(*p++);
        if (*p == '%')
        {
            out.push_back(*p++);
            continue;
        }
        // flags, width, precision
        while (*p && std::strchr("-+ #0", *p))
            out.push_back(*p++);
        while (*p && (std::isdigit(static_cast<unsigned char>(*p)) || *p == '*' || *p == '.'))
            out.push_back(*p++);
        // length modifiers
        if (p[0] == 'I' && p[1] == '6' && p[2] == '4')
        {
            out += "ll";
            p += 3;
        }
        else if (p[0] == 'l' && p[1] == 'l')
        {
            out += "ll";
            p += 2;
        }
        else if (*p == 'l' || *p == 'L' || *p == 'h' || *p == 'w')
        {
            // "h" is kept, and "L" only before a floating-point conversion, where it means long
            // double. A single "l" or "w" is dropped, so "%ls" prints a plain char string.
            if (*p == 'h')
                out.push_back('h');
            else if (*p == 'L' && p[1] && std::strchr("eEfgG", p[1]))
                out.push_back('L');
            ++p;
        }
        if (*p == 'p')
        {
            // "%p" stays in the translated text; the flag makes FormatToString choose its
            // piecewise path, which writes the digits.
            hasPointer = true;
            out.push_back('p');
            ++p;
            continue;
        }
        if (*p)
            out.push_back(*p++);
    }
    return out;
}

// Without "%p" the whole format goes to vsnprintf in one go. Otherwise it is split, and each
// specification is printed through FormatString, whose format then holds no "%p" and so takes the
// direct path. Translating a piece a second time does no harm, since "%d" and "%lld" come out
// unchanged.
std::string FormatToString(const char* format, va_list args)
{
    bool hasPointer = false;
    const std::string translated = TranslateFormat(format, hasPointer);
    std::string result;
    if (!hasPointer)
    {
        va_list copy;
        // vsnprintf uses up its va_list, so the measuring pass works on a copy and args stays
        // fresh for the printing pass.
        va_copy(copy, args);
        const int needed = std::vsnprintf(nullptr, 0, translated.c_str(), copy);
        va_end(copy);
        // Covers both an empty result and a format that vsnprintf rejects; either way the text is
        // empty.
        if (needed <= 0)
            return result;
        result.resize(static_cast<std::size_t>(needed));
        // The size includes the terminating zero, which lands on the string's own terminator.
        std::vsnprintf(result.data(), static_cast<std::size_t>(needed) + 1, translated.c_str(), args);
        return result;
    }
    // With pointers the format is printed piece by piece, so that each "%p" gets the
    // fixed-width upper-case form.
    va_list ap;
    va_copy(ap, args);
    const char* p = translated.c_str();
    std::string piece;
    while (*p)
    {
        if (*p != '%')
        {
            result.push_back(*p++);
            continue;
        }
        if (p[1] == '%')
        {
            result.push_back('%');
            p += 2;
            continue;
        }
        const char* start = p++;
        // Flags, width and precision hold no letters, so the first letter is a length modifier or
        // the conversion itself.
        while (*p && !std::isalpha(static_cast<unsigned char>(*p)))
            ++p;
        std::string spec(start, p);
        while (*p == 'h' || *p == 'l' || *p == 'L' || *p == 'z' || *p == 'j' || *p == 't')
            spec.push_back(*p++);
        const char conv = *p ? *p++ : '\0';
        char buffer[512];
        if (spec.find('*') != std::string::npos)
        {
            // Star widths are rare here; take them in order.
            int stars[2] = {0, 0};
            int nStars = 0;
            for (char c : spec)
                if (c == '*' && nStars < 2)
                    stars[nStars++] = va_arg(ap, int);
            std::string full = spec + conv;
            switch (conv)
            {
            case 's':
            {
                const char* s = va_arg(ap, const char*);
                piece = nStars == 2 ? FormatString(full.c_str(), stars[0], stars[1], s).Str()
                                    : FormatString(full.c_str(), stars[0], s).Str();
                break;
            }
            case 'e': case 'E': case 'f': case 'g': case 'G':
            {
                const double d = va_arg(ap, double);
                piece = nStars == 2 ? FormatString(full.c_str(), stars[0], stars[1], d).Str()
                                    : FormatString(full.c_str(), stars[0], d).Str();
                break;
            }
            default:
            {
                const int v = va_arg(ap, int);
                piece = nStars == 2 ? FormatString(full.c_str(), stars[0], stars[1], v).Str()
                                    : FormatString(full.c_str(), stars[0], v).Str();
                break;
            }
            }
            result += piece;
            continue;
        }
        std::string full = spec + conv;
        switch (conv)
        {
        case 'p':
        {
            void* ptr = va_arg(ap, void*);
            // Two digits per byte of a pointer: with 8-byte pointers, address 0x1234 prints as
            // 0000000000001234.
            std::snprintf(buffer, sizeof buffer, "%0*llX", static_cast<int>(2 * sizeof(void*)),
                          static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(ptr)));
            result += buffer;
            break;
        }
        case 's':
            // Goes through a CString rather than the fixed buffer, so the argument may be of any
            // length.
            result += FormatString(full.c_str(), va_arg(ap, const char*)).Str();
            break;
        case 'c':
            result += FormatString(full.c_str(), va_arg(ap, int)).Str();
            break;
        case 'e': case 'E': case 'f': case 'F': case 'g': case 'G': case 'a': case 'A':
            // va_arg must name exactly the type that was passed, so "L" decides between long
            // double and double.
            if (full.find('L') != std::string::npos)
                result += FormatString(full.c_str(), va_arg(ap, long double)).Str();
            else
                result += FormatString(full.c_str(), va_arg(ap, double)).Str();
            break;
        default:
            // Shorter integers are promoted to int when passed through "...", so int fits every
            // integer conversion without "ll".
            if (full.find("ll") != std::string::npos)
                result += FormatString(full.c_str(), va_arg(ap, long long)).Str();
            else
                result += FormatString(full.c_str(), va_arg(ap, int)).Str();
            break;
        }
    }
    va_end(ap);
    return result;
}
} // namespace

CString::CString(const char* text) : m_text(text ? text : "") {}

CString::CString(const char* text, int length)
{
    // Takes length bytes as they are, including zero bytes, so text must have at least that many.
    // A null text or a length of 0 or less gives an empty string.
    if (text && length > 0)
        m_text.assign(text, static_cast<std::size_t>(length));
}

CString::CString(char ch, int repeat)
{
    if (repeat > 0)
        m_text.assign(static_cast<std::size_t>(repeat), ch);
}

CString& CString::operator=(const char* text)
{
    m_text = text ? text : "";
    return *this;
}

CString& CString::operator=(char ch)
{
    m_text.assign(1, ch);
    return *this;
}

CString& CString::operator+=(const CString& other)
{
    m_text += other.m_text;
    return *this;
}

CString& CString::operator+=(const char* text)
{
    if (text)
        m_text += text;
    return *this;
}

CString& CString::operator+=(char ch)
{
    m_text.push_back(ch);
    return *this;
}

int CString::Compare(const char* text) const
{
    // Null compares like an empty string. strcmp stops at a zero byte, so anything behind one is
    // ignored.
    return std::strcmp(m_text.c_str(), text ? text : "");
}

int CString::CompareNoCase(const char* text) const
{
    // Both sides are lowered, which also decides the order of signs between 'Z' and 'a': '_' (95)
    // sorts before any letter.
    CString a(*this), b(text);
    a.MakeLower();
    b.MakeLower();
    return std::strcmp(a.m_text.c_str(), b.m_text.c_str());
}

int CString::Collate(const char* text) const
{
    // The numeric and collation locale of the process stay "C": plain byte order.
    return Compare(text);
}

int CString::CollateNoCase(const char* text) const
{
    return CompareNoCase(text);
}

CString CString::Mid(int first) const
{
    // A first beyond the end makes the count negative, and one below 0 makes it larger than the
    // text; the other overload clamps both.
    return Mid(first, GetLength() - first);
}

CString CString::Mid(int first, int count) const
{
    const int length = GetLength();
    // Moving a negative first to 0 does not shorten count: Mid(-2, 3) of "abcdef" is "abc".
    if (first < 0)
        first = 0;
    if (count < 0)
        count = 0;
    if (first > length)
        return CString();
    // Written as a subtraction because first + count could overflow for a very large count.
    if (count > length - first)
        count = length - first;
    return CString(m_text.substr(static_cast<std::size_t>(first), static_cast<std::size_t>(count)));
}

CString CString::Left(int count) const
{
    if (count < 0)
        count = 0;
    if (count >= GetLength())
        return *this;
    return CString(m_text.substr(0, static_cast<std::size_t>(count)));
}

CString CString::Right(int count) const
{
    if (count < 0)
        count = 0;
    if (count >= GetLength())
        return *this;
    return CString(m_text.substr(m_text.size() - static_cast<std::size_t>(count)));
}

CString CString::SpanIncluding(const char* charSet) const
{
    // strspn reads charSet directly, so it must not be null. The prefix also ends at a zero byte
    // in the text.
    return Left(static_cast<int>(std::strspn(m_text.c_str(), charSet)));
}

CString CString::SpanExcluding(const char* charSet) const
{
    return Left(static_cast<int>(std::strcspn(m_text.c_str(), charSet)));
}

void CString::MakeUpper()
{
    m_text = MapCase(m_text, ToUpperChar);
}

void CString::MakeLower()
{
    m_text = MapCase(m_text, ToLowerChar);
}

void CString::MakeReverse()
{
    std::reverse(m_text.begin(), m_text.end());
}

int CString::Replace(char oldCh, char newCh)
{
    int count = 0;
    for (char& c : m_text)
    {
        if (c == oldCh)
        {
            c = newCh;
            ++count;
        }
    }
    return count;
}

int CString::Replace(const char* oldText, const char* newText)
{
    // An empty search text would match at every position, so it replaces nothing.
    const std::size_t oldLength = oldText ? std::strlen(oldText) : 0;
    if (oldLength == 0)
        return 0;
    // Copied first, so newText may point into this string. oldText is read again after each
    // replacement and must not.
    const std::string replacement = newText ? newText : "";
    int count = 0;
    std::size_t pos = 0;
    while ((pos = m_text.find(oldText, pos, oldLength)) != std::string::npos)
    {
        m_text.replace(pos, oldLength, replacement);
        // Continues behind the inserted text, so replacing "a" with "aa" in "aba" ends with
        // "aabaa" and a count of 2 instead of matching its own output forever.
        pos += replacement.size();
        ++count;
    }
    return count;
}

int CString::Remove(char ch)
{
    const std::size_t before = m_text.size();
    m_text.erase(std::remove(m_text.begin(), m_text.end(), ch), m_text.end());
    return static_cast<int>(before - m_text.size());
}

int CString::Insert(int index, char ch)
{
    // A negative index inserts at the front and one past the end appends.
    index = std::clamp(index, 0, GetLength());
    m_text.insert(m_text.begin() + index, ch);
    return GetLength();
}

int CString::Insert(int index, const char* text)
{
    index = std::clamp(index, 0, GetLength());
    if (text)
        m_text.insert(static_cast<std::size_t>(index), text);
    return GetLength();
}

int CString::Delete(int index, int count)
{
    if (index < 0)
        index = 0;
    // erase stops at the end of the text, so count may be larger than what is left.
    if (count > 0 && index < GetLength())
        m_text.erase(static_cast<std::size_t>(index), static_cast<std::size_t>(count));
    return GetLength();
}

void CString::TrimRight()
{
    while (!m_text.empty() && IsSpace(m_text.back()))
        m_text.pop_back();
}

void CString::TrimRight(char ch)
{
    while (!m_text.empty() && m_text.back() == ch)
        m_text.pop_back();
}

void CString::TrimRight(const char* charSet)
{
    // strchr also finds the terminator of charSet, so without the last test a zero byte at the end
    // of the text would count as part of any set.
    while (!m_text.empty() && std::strchr(charSet, m_text.back()) && m_text.back() != '\0')
        m_text.pop_back();
}

void CString::TrimLeft()
{
    // Counts first and erases once, so the rest of the text moves a single time.
    std::size_t n = 0;
    while (n < m_text.size() && IsSpace(m_text[n]))
        ++n;
    m_text.erase(0, n);
}

void CString::TrimLeft(char ch)
{
    std::size_t n = 0;
    while (n < m_text.size() && m_text[n] == ch)
        ++n;
    m_text.erase(0, n);
}

void CString::TrimLeft(const char* charSet)
{
    std::size_t n = 0;
    while (n < m_text.size() && m_text[n] != '\0' && std::strchr(charSet, m_text[n]))
        ++n;
    m_text.erase(0, n);
}

int CString::Find(char ch, int start) const
{
    // A start equal to the length is allowed by callers such as ExtractPiece and simply finds
    // nothing.
    if (start < 0 || start >= GetLength())
        return -1;
    const std::size_t pos = m_text.find(ch, static_cast<std::size_t>(start));
    return pos == std::string::npos ? -1 : static_cast<int>(pos);
}

int CString::Find(const char* text, int start) const
{
    // Unlike the search for a character, start may equal the length here: an empty text is found
    // there.
    if (start < 0 || start > GetLength() || !text)
        return -1;
    const std::size_t pos = m_text.find(text, static_cast<std::size_t>(start));
    return pos == std::string::npos ? -1 : static_cast<int>(pos);
}

int CString::ReverseFind(char ch) const
{
    const std::size_t pos = m_text.rfind(ch);
    return pos == std::string::npos ? -1 : static_cast<int>(pos);
}

int CString::FindOneOf(const char* charSet) const
{
    const std::size_t pos = m_text.find_first_of(charSet);
    return pos == std::string::npos ? -1 : static_cast<int>(pos);
}

void CString::Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    FormatV(format, args);
    va_end(args);
}

void CString::FormatV(const char* format, va_list args)
{
    // The result is built apart and assigned last, so the format and the arguments may point into
    // this string's own text.
    m_text = FormatToString(format ? format : "", args);
}

void CString::Format(UINT formatId, ...)
{
    CString format;
    // The text is loaded into a local string, so arguments that point into this one stay intact
    // until FormatV has read them.
    if (!format.LoadString(formatId))
    {
        Empty();
        return;
    }
    va_list args;
    va_start(args, formatId);
    FormatV(format, args);
    va_end(args);
}

BOOL CString::LoadString(UINT id)
{
    // Read once into a local, so the pointer that is tested is the pointer that is called even if
    // another thread replaces the loader.
    StringLoader loader = g_stringLoader.load();
    Empty();
    if (!loader)
        return FALSE;
    return loader(id, *this);
}

char* CString::GetBuffer(int minLength)
{
    // Growing fills with zero bytes, and the length stays at minLength until ReleaseBuffer is
    // called. The caller may write up to minLength characters; the pointer holds only until the
    // string next changes.
    if (minLength > GetLength())
        m_text.resize(static_cast<std::size_t>(minLength));
    return m_text.data();
}

char* CString::GetBufferSetLength(int length)
{
    m_text.resize(static_cast<std::size_t>(std::max(length, 0)));
    return m_text.data();
}

void CString::ReleaseBuffer(int newLength)
{
    // A negative length means up to the first zero byte: after GetBuffer(260) and writing "abc"
    // with its zero, the length becomes 3. A given length can only shorten the text, never extend
    // it.
    if (newLength < 0)
        newLength = static_cast<int>(std::strlen(m_text.c_str()));
    m_text.resize(static_cast<std::size_t>(std::min(newLength, GetLength())));
}

CString operator+(const CString& a, const CString& b)
{
    return CString(a.m_text + b.m_text);
}

CString operator+(const CString& a, const char* b)
{
    CString out(a);
    out += b;
    return out;
}

CString operator+(const char* a, const CString& b)
{
    CString out(a);
    out += b;
    return out;
}

CString operator+(const CString& a, char b)
{
    CString out(a);
    out += b;
    return out;
}

CString operator+(char a, const CString& b)
{
    CString out(a);
    out += b;
    return out;
}

void SetStringLoader(StringLoader loader)
{
    g_stringLoader.store(loader);
}

StringLoader GetStringLoader()
{
    return g_stringLoader.load();
}

void AfxFormatStrings(CString& out, const char* format, const char* const* args, int count)
{
    // Emptied before anything is read, so neither format nor the arguments may point into out.
    out.Empty();
    for (const char* p = format; p && *p; ++p)
    {
        // Only one digit is read, so "%10" is the first argument followed by "0". "%2: %1" with
        // "a" and "b" gives "b: a". Inserted text is not scanned again, so a "%1" inside an
        // argument stays as it is.
        if (*p == '%' && p[1] >= '1' && p[1] <= '9')
        {
            const int index = p[1] - '1';
            // A placeholder without an argument, or with a null one, disappears from the result.
            if (index < count && args[index])
                out += args[index];
            ++p;
        }
        else
        {
            out += *p;
        }
    }
}

void AfxFormatString1(CString& out, UINT formatId, const char* arg1)
{
    CString format;
    format.LoadString(formatId);
    // The address of the single parameter serves as an array of one, so "%2" and higher vanish.
    AfxFormatStrings(out, format, &arg1, 1);
}

void AfxFormatString2(CString& out, UINT formatId, const char* arg1, const char* arg2)
{
    CString format;
    format.LoadString(formatId);
    const char* args[2] = {arg1, arg2};
    AfxFormatStrings(out, format, args, 2);
}

CString FormatString(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    CString out;
    out.FormatV(format, args);
    va_end(args);
    return out;
}

bool IsValidUtf8(std::string_view text)
{
    // Walks from character to character and stops at the first bad one. Empty text is valid.
    std::size_t pos = 0;
    while (pos < text.size())
    {
        char32_t c;
        const int length = DecodeUtf8(text, pos, c);
        if (length == 0)
            return false;
        pos += static_cast<std::size_t>(length);
    }
    return true;
}

std::u16string Utf8ToUtf16(std::string_view text)
{
    std::u16string out;
    // Always enough: up to three bytes give one unit, and four bytes give two.
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size())
    {
        char32_t c;
        int length = DecodeUtf8(text, pos, c);
        if (length == 0)
        {
            // Each undecodable byte becomes one U+FFFD, and decoding resumes at the next byte.
            c = 0xFFFD;
            length = 1;
        }
        if (c >= 0x10000)
        {
            // Splits the 20 bits above 0x10000 into a surrogate pair: 0x1F600 leaves 0xF600, which
            // gives 0xD83D and 0xDE00.
            c -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
        }
        else
        {
            out.push_back(static_cast<char16_t>(c));
        }
        pos += static_cast<std::size_t>(length);
    }
    return out;
}

CString ExtractPiece(const CString& text, int index, char separator)
{
    int start = 0;
    // Skips index separators, so index counts from 0. In "a;b;" piece 2 is the empty text behind
    // the last separator. A piece that does not exist also comes back empty, so the caller cannot
    // tell the two apart.
    for (int i = 0; i < index; ++i)
    {
        const int next = text.Find(separator, start);
        if (next < 0)
            return CString();
        start = next + 1;
    }
    const int end = text.Find(separator, start);
    return end < 0 ? text.Mid(start) : text.Mid(start, end - start);
}

CString Utf16ToUtf8(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF)
        {
            // Joins a high and a low surrogate: 0xD83D and 0xDE00 give 0x10000 + 0xF400 + 0x200 =
            // 0x1F600. The extra step of i skips the low half.
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        }
        else if (c >= 0xD800 && c <= 0xDFFF)
        {
            // A surrogate without its partner is no character, and EncodeUtf8 would not refuse it.
            c = 0xFFFD;
        }
        EncodeUtf8(c, out);
    }
    return CString(std::move(out));
}

int Utf8PrefixLength(std::string_view text, int maxBytes)
{
    if (maxBytes <= 0)
        return 0;
    if (static_cast<std::size_t>(maxBytes) >= text.size())
        return static_cast<int>(text.size());
    // cut is the first byte left out, and the check above keeps it inside the text. For 61 C3 A9
    // with maxBytes 2 it lands on A9, a continuation byte, and moves back to 1, which leaves only
    // the first letter. The result is 0 when even the first character does not fit.
    std::size_t cut = static_cast<std::size_t>(maxBytes);
    // Step back over continuation bytes to the start of the character that would be split.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    return static_cast<int>(cut);
}

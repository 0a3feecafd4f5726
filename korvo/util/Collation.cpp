// Collation of names and comments. Case folding maps code points through the C.UTF-8 character
// classes (as CString::MakeLower does), never through the process locale.
#include "korvo/util/Collation.h"

#include <cstring>
#include <mutex>
#include <wctype.h>

namespace
{
locale_t FoldingLocale()
{
    static const locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    return locale;
}

// The next code point of a UTF-8 text; a byte that starts no valid sequence stands for itself.
// Returns 0 at the end.
char32_t NextCodePoint(const unsigned char*& p)
{
    const unsigned char c = *p;
    if (c < 0x80)
    {
        if (c)
            ++p;
        return c;
    }
    int length = 0;
    char32_t value = 0;
    if ((c & 0xE0) == 0xC0)
    {
        length = 2;
        value = c & 0x1F;
    }
    else if ((c & 0xF0) == 0xE0)
    {
        length = 3;
        value = c & 0x0F;
    }
    else if ((c & 0xF8) == 0xF0)
    {
        length = 4;
        value = c & 0x07;
    }
    else
    {
        ++p;
        return c;
    }
    for (int i = 1; i < length; ++i)
    {
        if ((p[i] & 0xC0) != 0x80)
        {
            ++p;
            return c;
        }
        value = value << 6 | (p[i] & 0x3F);
    }
    p += length;
    return value;
}

char32_t Fold(char32_t c)
{
    if (c < 0x80)
        return (c >= 'A' && c <= 'Z') ? c + 32 : c;
    const locale_t locale = FoldingLocale();
    return locale ? static_cast<char32_t>(towlower_l(static_cast<wint_t>(c), locale)) : c;
}

char32_t Upper(char32_t c)
{
    if (c < 0x80)
        return (c >= 'a' && c <= 'z') ? c - 32 : c;
    const locale_t locale = FoldingLocale();
    return locale ? static_cast<char32_t>(towupper_l(static_cast<wint_t>(c), locale)) : c;
}

void AppendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80)
    {
        out += static_cast<char>(c);
    }
    else if (c < 0x800)
    {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    else if (c < 0x10000)
    {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    else
    {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

void AppendFolded(std::string& out, const char* text)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    for (;;)
    {
        // ASCII letters fold without a table; the general path takes the other bytes.
        while (*p && *p < 0x80)
        {
            out += static_cast<char>((*p >= 'A' && *p <= 'Z') ? *p + 32 : *p);
            ++p;
        }
        const char32_t c = NextCodePoint(p);
        if (c == 0)
            return;
        AppendUtf8(out, Fold(c));
    }
}

void FoldInto(std::string& out, const char* text)
{
    out.clear();
    AppendFolded(out, text);
}

// Code-point order of the folded texts.
int CompareFoldedCodePoints(const char* a, const char* b)
{
    const auto* p = reinterpret_cast<const unsigned char*>(a);
    const auto* q = reinterpret_cast<const unsigned char*>(b);
    // ASCII letters fold without a table; the general path takes over at the first other byte.
    while (*p < 0x80 && *q < 0x80)
    {
        const unsigned x = (*p >= 'A' && *p <= 'Z') ? *p + 32u : *p;
        const unsigned y = (*q >= 'A' && *q <= 'Z') ? *q + 32u : *q;
        if (x != y)
            return x < y ? -1 : 1;
        if (x == 0)
            return 0;
        ++p;
        ++q;
    }
    for (;;)
    {
        const char32_t x = Fold(NextCodePoint(p));
        const char32_t y = Fold(NextCodePoint(q));
        if (x != y)
            return x < y ? -1 : 1;
        if (x == 0)
            return 0;
    }
}

int Sign(int value)
{
    return value < 0 ? -1 : value > 0 ? 1 : 0;
}

bool IsCodePointLocale(const char* name)
{
    return std::strcmp(name, "C") == 0 || std::strcmp(name, "POSIX") == 0 || strncmp(name, "C.", 2) == 0;
}

std::mutex g_processMutex;
std::shared_ptr<const CCollation> g_process;
} // namespace

CCollation::CCollation(const char* localeName) : m_name(localeName ? localeName : "C")
{
    if (!IsCodePointLocale(m_name.c_str()))
        m_locale = newlocale(LC_COLLATE_MASK, m_name.c_str(), static_cast<locale_t>(nullptr));
}

CCollation::~CCollation()
{
    if (m_locale)
        freelocale(m_locale);
}

int CCollation::CollateFolded(const char* a, const char* b) const
{
    thread_local std::string foldedA;
    thread_local std::string foldedB;
    FoldInto(foldedA, a);
    FoldInto(foldedB, b);
    const int collated = strcoll_l(foldedA.c_str(), foldedB.c_str(), m_locale);
    if (collated != 0)
        return Sign(collated);
    return Sign(std::strcmp(foldedA.c_str(), foldedB.c_str()));
}

int CCollation::CompareNoCase(const char* a, const char* b) const
{
    if (!a)
        a = "";
    if (!b)
        b = "";
    return m_locale ? CollateFolded(a, b) : CompareFoldedCodePoints(a, b);
}

std::string CCollation::SortKeyNoCase(const char* text) const
{
    std::string folded;
    FoldInto(folded, text ? text : "");
    // Folded text is valid UTF-8 of the folded code points: its bytes sort as they do.
    if (!m_locale)
        return folded;
    // strxfrm's form compares as strcoll does; the folded bytes after it break ties as
    // CollateFolded does (the form holds no zero byte, so a shorter one sorts first).
    std::string key(folded.size() * 4 + 16, '\0');
    std::size_t length = strxfrm_l(key.data(), folded.c_str(), key.size(), m_locale);
    if (length >= key.size())
    {
        key.assign(length + 1, '\0');
        length = strxfrm_l(key.data(), folded.c_str(), key.size(), m_locale);
    }
    key.resize(length);
    key += '\0';
    key += folded;
    return key;
}

std::size_t CCollation::AppendSortKeyNoCase(std::string& keys, const char* text) const
{
    const std::size_t start = keys.size();
    if (!m_locale)
    {
        AppendFolded(keys, text ? text : "");
        const std::size_t length = keys.size() - start;
        keys += '\0';
        return length;
    }
    // The same layout as SortKeyNoCase: the locale's form of the folded text, a zero byte,
    // the folded text. The form is written into a buffer large enough for the usual texts
    // (a glibc form takes up to about ten bytes a character), so strxfrm runs once.
    thread_local std::string folded;
    thread_local std::string form;
    FoldInto(folded, text ? text : "");
    if (form.size() < folded.size() * 16 + 64)
        form.resize(folded.size() * 16 + 64);
    std::size_t length = strxfrm_l(form.data(), folded.c_str(), form.size(), m_locale);
    if (length >= form.size())
    {
        form.resize(length + 1);
        length = strxfrm_l(form.data(), folded.c_str(), form.size(), m_locale);
    }
    keys.append(form.data(), length);
    keys += '\0';
    keys += folded;
    const std::size_t keyLength = keys.size() - start;
    keys += '\0';
    return keyLength;
}

int CCollation::CompareNoCaseOfKeys(std::string_view a, std::string_view b) const
{
    // In code-point order the key is the folded text, whose bytes order as CompareNoCase.
    if (!m_locale)
        return Sign(a.compare(b));
    // The folded text follows the form's end (the form holds no zero byte) and is followed by
    // the zero byte after the key.
    const char* foldedA = a.data() + a.find('\0') + 1;
    const char* foldedB = b.data() + b.find('\0') + 1;
    const int collated = strcoll_l(foldedA, foldedB, m_locale);
    if (collated != 0)
        return Sign(collated);
    return Sign(std::strcmp(foldedA, foldedB));
}

int CCollation::Compare(const char* a, const char* b) const
{
    if (!a)
        a = "";
    if (!b)
        b = "";
    const int folded = CompareNoCase(a, b);
    if (folded != 0)
        return folded;
    if (m_locale)
    {
        const int collated = strcoll_l(a, b, m_locale);
        if (collated != 0)
            return Sign(collated);
    }
    return Sign(std::strcmp(a, b));
}

int CCollation::CommonPrefixNoCase(const char* a, const char* b)
{
    if (!a || !b)
        return 0;
    const auto* p = reinterpret_cast<const unsigned char*>(a);
    const auto* q = reinterpret_cast<const unsigned char*>(b);
    int count = 0;
    for (;;)
    {
        const char32_t x = NextCodePoint(p);
        const char32_t y = NextCodePoint(q);
        if (x == 0 || y == 0 || Upper(x) != Upper(y))
            return count;
        ++count;
    }
}

std::shared_ptr<const CCollation> GetProcessCollation()
{
    std::lock_guard<std::mutex> lock(g_processMutex);
    if (!g_process)
        g_process = std::make_shared<const CCollation>("C");
    return g_process;
}

void ResetProcessCollation()
{
    std::lock_guard<std::mutex> lock(g_processMutex);
    g_process.reset();
}

void SetProcessCollation(const char* localeName)
{
    auto collation = std::make_shared<const CCollation>(localeName);
    std::lock_guard<std::mutex> lock(g_processMutex);
    g_process = std::move(collation);
}

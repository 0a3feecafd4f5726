// CTranspilerSepar: comments, tokens, numbers and names.
#include "engine/transp/TranspilerSepar.h"

#include "engine/evalcore/ArgSetBase.h"
#include "engine/evalcore/OperBase.h"
#include "engine/evalcore/OperSetBase.h"
#include "engine/evalcore/ReferenceArg.h"
#include "engine/transp/CompMsg.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <locale.h>
#include <mutex>
#include <string>

IMPLEMENT_DYNAMIC(CTranspilerSepar, CCompilerBase)

CCompObjectArray CTranspilerSepar::m_KeyWords;

namespace
{
CCompObject g_lpar("(", tokLPar);
CCompObject g_rpar(")", tokRPar);
CCompObject g_lbrace("{", tokLBrace);
CCompObject g_rbrace("}", tokRBrace);
CCompObject g_lbracket("[", tokLBracket);
CCompObject g_rbracket("]", tokRBracket);
CCompObject g_semicol(";", tokSemicol);
CCompObject g_comma(",", tokComma);
CCompObject g_dot(".", tokDot);
CCompObject g_hash("#", tokHash);
CCompObject g_else("else", tokElse);
CCompObject g_assign("=", tokAssign);

std::once_flag g_keywordsOnce;

// The largest 32-bit float: a float constant must lie strictly within it.
constexpr double kFloatMax = 3.4028234663852886e+38;

inline bool IsBlank(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return u >= 1 && u <= 32;
}

inline bool IsSpaceOrLess(char c)
{
    return static_cast<unsigned char>(c) <= 32;
}

inline bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The end of the number that starts at `text`, or null. A number is a run of digits and the
// characters + - . E e whose shape is one of "0", "0.", ".0", "0.0", optionally followed by
// "e0" or "e+0"; a sign ends it unless it stands right behind the exponent letter, and so do
// a second point and a second exponent letter.
const char* ScanNumber(const char* text)
{
    // Every shape starts with a digit or the point: names and operators end here at once.
    if (!IsDigit(*text) && *text != '.')
        return nullptr;
    // One point, one exponent letter and one exponent sign at most, so the shape holds at
    // most four digit groups.
    char shape[12] = {};
    int length = 0;
    bool point = false;
    bool letter = false;
    bool digits = false;
    const char* p = text;
    while (true)
    {
        const char c = *p;
        if (IsDigit(c))
        {
            while (IsDigit(*p))
                ++p;
            digits = true;
            shape[length++] = '0';
        }
        else if (c == '.' && !point)
        {
            point = true;
            shape[length++] = '.';
            ++p;
        }
        else if ((c == 'e' || c == 'E') && !letter)
        {
            letter = true;
            shape[length++] = 'e';
            ++p;
            if (*p == '+' || *p == '-')
            {
                shape[length++] = '+';
                ++p;
            }
        }
        else
        {
            break;
        }
    }
    if (!digits)
        return nullptr;
    // The shape before the exponent letter is "0", "0.", ".0" or "0.0"; behind it "0" or "+0".
    int mantissa = 0;
    while (mantissa < length && shape[mantissa] != 'e')
        ++mantissa;
    if (mantissa < length)
    {
        const char* exponent = shape + mantissa + 1;
        const int rest = length - mantissa - 1;
        if (!(rest == 1 && exponent[0] == '0') && !(rest == 2 && exponent[0] == '+' && exponent[1] == '0'))
            return nullptr;
    }
    const bool shaped =
        (mantissa == 1 && shape[0] == '0') ||
        (mantissa == 2 && ((shape[0] == '0' && shape[1] == '.') || (shape[0] == '.' && shape[1] == '0'))) ||
        (mantissa == 3 && shape[0] == '0' && shape[1] == '.' && shape[2] == '0');
    return shaped ? p : nullptr;
}

locale_t CLocale()
{
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return c;
}

// Reads a decimal floating number at the start of the text, as the "%le" scan of the
// system's runtime did: optional sign, digits with an optional point (at least one digit),
// and an exponent only when digits follow it. Whatever follows the number is ignored.
// Hexadecimal forms, "inf" and "nan" are no numbers here.
bool ReadFloat(const char* text, double& value, bool& overflow)
{
    // The usual constant of a script is a few digits with a fractional part and nothing else
    // in its token: its digits as an integer below 2^53 and a power of ten up to 10^22 are
    // both exact doubles, so one correctly rounded division gives what any exact reading
    // gives.
    {
        static constexpr double kPowers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                             1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
        const char* q = text;
        std::uint64_t digits = 0;
        int count = 0;
        int fraction = 0;
        while (IsDigit(*q))
        {
            digits = digits * 10 + static_cast<std::uint64_t>(*q++ - '0');
            ++count;
        }
        if (*q == '.')
        {
            ++q;
            while (IsDigit(*q))
            {
                digits = digits * 10 + static_cast<std::uint64_t>(*q++ - '0');
                ++count;
                ++fraction;
            }
        }
        if (*q == '\0' && count > 0 && count <= 15)
        {
            value = static_cast<double>(digits) / kPowers[fraction];
            overflow = false;
            return true;
        }
    }
    const char* p = text;
    if (*p == '+' || *p == '-')
        ++p;
    const char* digitsStart = p;
    while (IsDigit(*p))
        ++p;
    bool any = p != digitsStart;
    if (*p == '.')
    {
        ++p;
        const char* fraction = p;
        while (IsDigit(*p))
            ++p;
        any = any || p != fraction;
    }
    if (!any)
        return false;
    if (*p == 'e' || *p == 'E')
    {
        const char* q = p + 1;
        if (*q == '+' || *q == '-')
            ++q;
        if (IsDigit(*q))
        {
            while (IsDigit(*q))
                ++q;
            p = q;
        }
    }
    // A number of the normal range reads exactly as the C library reads it (both round
    // correctly); anything else goes the C library's way, with its range report.
    const std::from_chars_result read = std::from_chars(text, p, value);
    if (*text != '+' && read.ec == std::errc() && read.ptr == p && std::isfinite(value) &&
        (value == 0.0 || std::fabs(value) >= std::numeric_limits<double>::min()))
    {
        overflow = false;
        return true;
    }
    const std::string number(text, p);
    errno = 0;
    value = strtod_l(number.c_str(), nullptr, CLocale());
    // Too small to hold is zero, as the scan gave it; too large is out of every range.
    overflow = errno == ERANGE && std::fabs(value) > 1.0;
    if (errno == ERANGE && !overflow)
        value = 0.0;
    return true;
}

// Reads the leading decimal integer as "%ld" does; false when it does not fit 32 bits.
bool ReadLong(const char* text, LONG& value)
{
    errno = 0;
    char* end = nullptr;
    const long long wide = strtoll(text, &end, 10);
    if (end == text || errno == ERANGE || wide < INT32_MIN || wide > INT32_MAX)
        return false;
    value = static_cast<LONG>(wide);
    return true;
}

// The place in the keyword table of the one keyword that can start with the character, or -1.
inline int KeywordSlot(char c)
{
    switch (c)
    {
    case '(':
        return 0;
    case ')':
        return 1;
    case '{':
        return 2;
    case '}':
        return 3;
    case '[':
        return 4;
    case ']':
        return 5;
    case ';':
        return 6;
    case ',':
        return 7;
    case '.':
        return 8;
    case '#':
        return 9;
    case 'e':
        return 10;
    case '=':
        return 11;
    default:
        return -1;
    }
}

// Keywords are a character or a word long: compared in place, without a library call per
// token. A keyword without a name matches nothing.
inline bool SameWord(const char* keyword, const char* name)
{
    if (!keyword)
        return false;
    int i = 0;
    while (keyword[i] && keyword[i] == name[i])
        ++i;
    return keyword[i] == name[i];
}

// As SameWord, for a name of `length` characters not ended by a null.
inline bool SameWord(const char* keyword, const char* name, std::uint32_t length)
{
    if (!keyword)
        return false;
    std::uint32_t i = 0;
    while (i < length && keyword[i] && keyword[i] == name[i])
        ++i;
    return i == length && keyword[i] == '\0';
}

// The first eight characters of a name (zero for those it lacks); eight characters may be
// read at `text`.
inline std::uint64_t NamePrefix(const char* text, std::uint32_t length)
{
    std::uint64_t word = 0;
    std::memcpy(&word, text, sizeof(word));
    return length >= 8 ? word : word & ((std::uint64_t{1} << (8 * length)) - 1);
}

// The hash of a bound name: its prefix and length mixed by one multiplication, the
// characters behind the prefix folded in one by one.
inline std::uint32_t BoundNameHash(std::uint64_t prefix, const char* text, std::uint32_t length)
{
    std::uint64_t hash = (prefix ^ length) * 0x9E3779B97F4A7C15ULL;
    for (std::uint32_t i = 8; i < length; ++i)
        hash = (hash ^ static_cast<unsigned char>(text[i])) * 0x100000001B3ULL;
    return static_cast<std::uint32_t>(hash >> 32);
}

constexpr std::size_t kKeywordSlots = 12;

// The characters that are neither the end, a blank nor one of the standard operator
// characters.
constexpr std::array<bool, 256> MakePlainNameChars()
{
    std::array<bool, 256> table{};
    for (int c = 33; c < 256; ++c)
        table[static_cast<std::size_t>(c)] = true;
    for (char c : std::string_view("!\"#%&()*+,-./;<=>[]{|}~"))
        table[static_cast<unsigned char>(c)] = false;
    return table;
}
constexpr std::array<bool, 256> kPlainNameChar = MakePlainNameChars();

// The standard operator characters (IsOperatorChar), and the first characters of the
// standard operator pairs (IsOperatorPair).
constexpr std::array<bool, 256> MakeCharSet(std::string_view chars)
{
    std::array<bool, 256> table{};
    for (char c : chars)
        table[static_cast<unsigned char>(c)] = true;
    return table;
}
constexpr std::array<bool, 256> kOperatorChar = MakeCharSet("!\"#%&()*+,-./;<=>[]{|}~");
constexpr std::array<bool, 256> kPairStart = MakeCharSet("=!<>|&");
} // namespace

CTranspilerSepar::CTranspilerSepar()
{
    std::call_once(g_keywordsOnce, [] {
        if (m_KeyWords.GetSize() != 0)
            return;
        for (CCompObject* keyword : {&g_lpar, &g_rpar, &g_lbrace, &g_rbrace, &g_lbracket, &g_rbracket,
                                     &g_semicol, &g_comma, &g_dot, &g_hash, &g_else, &g_assign})
            m_KeyWords.Add(keyword);
    });
    m_pErrors = &m_DefaultErrors;
}

CTranspilerSepar::~CTranspilerSepar()
{
    if (m_pTempArgs)
    {
        m_pTempArgs->DeleteAll();
        delete m_pTempArgs;
    }
}

CCompObject* CTranspilerSepar::GetKeyWordPtr(const char* name)
{
    // Every token is offered here first: the keyword that can match is the one at the place
    // of the name's first character in the table's fixed order "(){}[];,.#e=".
    if (!name)
        return nullptr;
    const int index = KeywordSlot(name[0]);
    if (index < 0 || index >= m_KeyWords.GetSize())
        return nullptr;
    CCompObject* keyword = m_KeyWords.GetAt(index);
    if (!keyword)
        return nullptr;
    return SameWord(keyword->GetName(), name) ? keyword : nullptr;
}

CCompObject* CTranspilerSepar::GetKeyWordPtr(const char* name, CCompObjectArray& table)
{
    if (!name)
        return nullptr;
    for (int i = 0; i < table.GetSize(); ++i)
    {
        CCompObject* keyword = table.GetAt(i);
        if (keyword && std::strcmp(keyword->GetName(), name) == 0)
            return keyword;
    }
    return nullptr;
}

COperBase* CTranspilerSepar::GetOperPtr(const char* name)
{
    if (!m_pOpers || !name)
        return nullptr;
    // An operator set answers by searching its operators in order; within one compilation
    // the set does not change, so each name is searched once (and looked up again without
    // making a string of it).
    const std::string_view key(name);
    if (auto it = m_operCache.find(key); it != m_operCache.end())
        return it->second;
    const LONG index = m_pOpers->GetIdx(name);
    COperBase* oper = index < 0 ? nullptr : m_pOpers->GetOper(index);
    m_operCache.emplace(std::string(key), oper);
    return oper;
}

CArgBase* CTranspilerSepar::GetArgPtr(const char* name)
{
    if (!m_pArgs)
        return nullptr;
    const LONG index = m_pArgs->GetIdx(name);
    return index < 0 ? nullptr : m_pArgs->GetArg(index);
}

int CTranspilerSepar::IsAloneChar(char c)
{
    return IsOperatorChar(c);
}

int CTranspilerSepar::IsDoubleChar(const char* p)
{
    return IsOperatorPair(p);
}

int CTranspilerSepar::IsOperatorChar(char c)
{
    switch (c)
    {
    case '!':
    case '"':
    case '#':
    case '%':
    case '&':
    case '(':
    case ')':
    case '*':
    case '+':
    case ',':
    case '-':
    case '.':
    case '/':
    case ';':
    case '<':
    case '=':
    case '>':
    case '[':
    case ']':
    case '{':
    case '|':
    case '}':
    case '~':
        return 1;
    default:
        return 0;
    }
}

int CTranspilerSepar::IsOperatorPair(const char* p)
{
    if (!p || !p[0] || !p[1])
        return 0;
    switch (p[0])
    {
    case '=':
    case '!':
    case '<':
    case '>':
        return p[1] == '=' || (p[0] == '<' && p[1] == '<') || (p[0] == '>' && p[1] == '>');
    case '|':
        return p[1] == '|';
    case '&':
        return p[1] == '&';
    default:
        return 0;
    }
}

int CTranspilerSepar::RemoveComments()
{
    char* t = m_hlp.data();
    int p = 0;
    while (t[p] && t[p + 1])
    {
        // Only a slash or a quote behind the current character starts anything: the
        // characters before the next of them (or the end) pass unchanged.
        if (t[p] != '/')
        {
            const int next = p + 1 + static_cast<int>(std::strcspn(t + p + 1, "/\""));
            if (!t[next])
                break;
            p = t[next] == '"' ? next - 1 : next;
        }
        if (t[p] == '/' && t[p + 1] == '/')
        {
            while (t[p] && t[p] != '\n')
                t[p++] = ' ';
            while (t[p] && IsSpaceOrLess(t[p]))
                ++p;
            continue;
        }
        if (t[p] == '/' && t[p + 1] == '*')
        {
            // Block comments nest; an unclosed one blanks the rest of the text.
            t[p] = t[p + 1] = ' ';
            int c = p + 2;
            int depth = 1;
            while (t[c])
            {
                if (t[c] == '*' && t[c + 1] == '/')
                {
                    t[c] = t[c + 1] = ' ';
                    c += 2;
                    if (--depth == 0)
                        break;
                    continue;
                }
                if (t[c] == '/' && t[c + 1] == '*')
                {
                    t[c] = t[c + 1] = ' ';
                    c += 2;
                    ++depth;
                    continue;
                }
                t[c++] = ' ';
            }
            p = c - 1;
        }
        else if (t[p + 1] == '"')
        {
            // The literal keeps its quotes and loses its contents.
            int c = p + 2;
            while (t[c] && t[c] != '"')
                t[c++] = ' ';
            if (!t[c])
                break;
            p = c;
        }
        ++p;
    }
    int length = static_cast<int>(std::strlen(t));
    while (length > 0 && IsSpaceOrLess(t[length - 1]))
        t[--length] = '\0';
    m_nTextLength = length;
    return 1;
}

void CTranspilerSepar::AddBegin(int& pos)
{
    AddTokenAt(pos);
}

inline void CTranspilerSepar::AddTokenAt(int& pos)
{
    m_tokens.AddStart(pos);
    // Only a digit or a point starts a number.
    const char first = m_hlp[static_cast<std::size_t>(pos)];
    if (!IsDigit(first) && first != '.')
        return;
    if (const char* end = ScanNumber(m_hlp.data() + pos))
        pos = static_cast<int>(end - m_hlp.data()) - 1;
}

int CTranspilerSepar::Separate()
{
    m_bEmpty = 1;
    m_tokens.RemoveAll();
    // Statements of the usual kind hold a token in every three or four characters.
    m_tokens.Reserve(m_nTextLength / 3 + 16);
    // The character classes are asked for every character: a compiler that keeps the
    // standard ones answers them from a table, without a call.
    if (m_bPlainCharClasses)
    {
        // Keywords and names met before are bound as they are cut, while their characters
        // are at hand: FindNames then reads only constants, strings, members and unknown
        // names.
        PadWorkingCopy();
        StartBoundNames();
        m_typesSeen = 0;
        m_unboundTokens.clear();
        SeparateTokens<true>();
    }
    else
    {
        SeparateTokens<false>();
    }
    m_bEmpty = m_tokens.GetSize() > 0 ? 0 : 1;
    return 1;
}

void CTranspilerSepar::AddCharTokenFirst(const char* text, int at)
{
    const auto c = static_cast<unsigned char>(text[at]);
    m_tokens.AddStart(at);
    CToken& token = m_tokens.Last();
    BindCutToken(token, text + at, 1);
    if (token.m_pObj)
    {
        m_charTokens[c] = token;
        m_charGenerations[c] = m_boundGeneration;
    }
    else
    {
        m_unboundTokens.push_back(m_tokens.GetSize() - 1);
    }
}

inline void CTranspilerSepar::AddCharToken(const char* text, int at)
{
    const auto c = static_cast<unsigned char>(text[at]);
    if (m_charGenerations[c] == m_boundGeneration)
        m_tokens.AddBound(m_charTokens[c], at);
    else
        AddCharTokenFirst(text, at);
}

template <bool Plain> void CTranspilerSepar::SeparateTokens()
{
    const auto isAloneChar = [this](char c) -> bool {
        if constexpr (Plain)
            return kOperatorChar[static_cast<unsigned char>(c)];
        else
            return IsAloneChar(c) != 0;
    };
    const auto isDoubleChar = [this](const char* at) -> bool {
        if constexpr (Plain)
            return kPairStart[static_cast<unsigned char>(at[0])] && IsOperatorPair(at);
        else
            return IsDoubleChar(at) != 0;
    };
    char* t = m_hlp.data();
    int p = 0;
    while (IsBlank(t[p]))
        t[p++] = ' ';
    if (!t[p])
        return;

    // A token that starts with a character other than an operator character: a number (or
    // a name starting with a digit) is cut as before; with the standard classes a name runs
    // to the first character that is neither a blank nor an operator character, and is bound
    // at once.
    // With the standard classes, a token left unbound is noted for FindNames.
    auto noteUnbound = [&]() __attribute__((always_inline))
    {
        if constexpr (Plain)
        {
            if (!m_tokens.Last().m_pObj)
                m_unboundTokens.push_back(m_tokens.GetSize() - 1);
        }
    };
    auto startWord = [&]() __attribute__((always_inline))
    {
        if constexpr (Plain)
        {
            if (!IsDigit(t[p]))
            {
                const int start = p;
                m_tokens.AddStart(start);
                ++p;
                while (kPlainNameChar[static_cast<unsigned char>(t[p])])
                    ++p;
                BindCutToken(m_tokens.Last(), t + start, static_cast<std::uint32_t>(p - start));
                noteUnbound();
                return;
            }
        }
        AddTokenAt(p);
        noteUnbound();
        ++p;
    };

    // After blanks (and after operators that end a token): the next character either starts
    // an operator, which is examined next, or a name or number token.
    auto afterBlank = [&]() __attribute__((always_inline))->bool
    {
        while (IsBlank(t[p]))
            ++p;
        if (!t[p])
            return false;
        if (!isAloneChar(t[p]))
            startWord();
        return true;
    };

    if (!isAloneChar(t[p]))
        startWord();
    while (t[p])
    {
        if (IsBlank(t[p]))
        {
            if (!afterBlank())
                break;
            continue;
        }
        if (isDoubleChar(t + p))
        {
            AddTokenAt(p);
            // An operator pair is a token of its own two characters.
            if constexpr (Plain)
                BindCutToken(m_tokens.Last(), t + p, 2);
            noteUnbound();
            p += 2;
            if (!afterBlank())
                break;
            continue;
        }
        if (isAloneChar(t[p]))
        {
            const char c = t[p];
            const int at = p;
            // Any operator character but the point and the quote is a token of its own
            // character.
            if (Plain && c != '.' && c != '"')
            {
                AddCharToken(t, at);
            }
            else
            {
                AddTokenAt(p);
                noteUnbound();
            }
            ++p;
            if (c == '.')
            {
                // A dot and the name behind it are one token (".value"). A dot that opens a
                // number (".5") ends with the number, as any number does: the character
                // behind it starts the next token.
                if (p - at == 1 && t[p])
                    ++p;
                continue;
            }
            if (c == '"')
            {
                while (t[p] && t[p] != '"')
                    ++p;
                if (!t[p])
                    break;
                ++p;
                continue;
            }
            if (!t[p] || IsBlank(t[p]))
            {
                if (!afterBlank())
                    break;
                continue;
            }
            if (isAloneChar(t[p]))
                continue;
            startWord();
            continue;
        }
        // Within a name or a number: with the standard classes, every character that is
        // neither a blank nor an operator character passes at once.
        ++p;
        if constexpr (Plain)
        {
            while (kPlainNameChar[static_cast<unsigned char>(t[p])])
                ++p;
        }
    }
}

template void CTranspilerSepar::SeparateTokens<true>();
template void CTranspilerSepar::SeparateTokens<false>();

void CTranspilerSepar::StartBoundNames()
{
    if (++m_boundGeneration == 0)
    {
        // After 2^32 compilations the oldest entries would count again: start afresh.
        m_boundNames.assign(m_boundNames.size(), BoundName{});
        std::fill(std::begin(m_charGenerations), std::end(m_charGenerations), 0u);
        m_boundGeneration = 1;
    }
    if (m_boundNames.empty())
        m_boundNames.resize(256);
    m_bNamesStarted = true;
    m_boundCount = 0;
    m_boundText.clear();
    // The keyword table is public; it is read once per compilation, as GetKeyWordPtr reads it.
    m_keywordCount = std::min<int>(m_KeyWords.GetSize(), static_cast<int>(kKeywordSlots));
    for (int k = 0; k < m_keywordCount; ++k)
    {
        m_keywordTokens[k] = CToken{};
        m_keywordTokens[k].Bind(m_KeyWords.GetAt(k));
        m_keywordNames[k] = m_keywordTokens[k].m_pObj
                                ? static_cast<CCompObject*>(m_keywordTokens[k].m_pObj)->GetName()
                                : nullptr;
    }
}

CTranspilerSepar::BoundName& CTranspilerSepar::FindBoundName(const char* text, std::uint32_t length,
                                                             std::uint32_t hash, std::uint64_t prefix)
{
    const std::size_t mask = m_boundNames.size() - 1;
    for (std::size_t at = hash & mask;; at = (at + 1) & mask)
    {
        BoundName& entry = m_boundNames[at];
        if (entry.generation != m_boundGeneration)
            return entry;
        if (entry.prefix == prefix && entry.hash == hash && entry.length == length)
        {
            const char* kept = m_boundText.data() + entry.text;
            std::uint32_t i = 8;
            while (i < length && kept[i] == text[i])
                ++i;
            if (i >= length)
                return entry;
        }
    }
}

void CTranspilerSepar::KeepBoundName(BoundName& entry, const char* text, std::uint32_t length,
                                     std::uint32_t hash, std::uint64_t prefix, const CToken& token)
{
    BoundName* slot = &entry;
    if (static_cast<std::size_t>(m_boundCount + 1) * 2 > m_boundNames.size())
    {
        std::vector<BoundName> old(m_boundNames.size() * 2);
        old.swap(m_boundNames);
        // The kept names differ from one another: each goes to the first free entry.
        const std::size_t mask = m_boundNames.size() - 1;
        for (const BoundName& kept : old)
        {
            if (kept.generation != m_boundGeneration)
                continue;
            std::size_t at = kept.hash & mask;
            while (m_boundNames[at].generation == m_boundGeneration)
                at = (at + 1) & mask;
            m_boundNames[at] = kept;
        }
        slot = &FindBoundName(text, length, hash, prefix);
    }
    slot->prefix = prefix;
    slot->text = static_cast<std::uint32_t>(m_boundText.size());
    m_boundText.insert(m_boundText.end(), text, text + length);
    slot->length = length;
    slot->hash = hash;
    slot->generation = m_boundGeneration;
    slot->token = token;
    ++m_boundCount;
}

void CTranspilerSepar::PadWorkingCopy()
{
    const std::size_t needed = static_cast<std::size_t>(m_nTextLength) + 16;
    if (m_hlp.size() < needed)
        m_hlp.resize(needed, '\0');
}

void CTranspilerSepar::BindCutToken(CToken& token, const char* text, std::uint32_t length)
{
    const int slot = KeywordSlot(text[0]);
    if (slot >= 0 && slot < m_keywordCount && m_keywordTokens[slot].m_pObj &&
        SameWord(m_keywordNames[slot], text, length))
    {
        const LONG start = token.m_nStart;
        token = m_keywordTokens[slot];
        token.m_nStart = start;
        NoteType(token.m_nType);
        return;
    }
    const std::uint64_t prefix = NamePrefix(text, length);
    const std::uint32_t hash = BoundNameHash(prefix, text, length);
    BoundName& entry = FindBoundName(text, length, hash, prefix);
    if (entry.generation == m_boundGeneration)
    {
        const LONG start = token.m_nStart;
        token = entry.token;
        token.m_nStart = start;
        return;
    }
    m_firstName.assign(text, length);
    CMathObject* object = GetArgPtr(m_firstName.c_str());
    if (!object)
        object = GetOperPtr(m_firstName.c_str());
    if (!object)
        return;
    token.Bind(object);
    // Every later token of this name is bound from the entry: its type is noted once.
    NoteType(token.m_nType);
    KeepBoundName(entry, text, length, hash, prefix, token);
}

int CTranspilerSepar::FindNames()
{
    int ok = 1;
    // A compiler of this class's lookups binds keywords and names met before from what the
    // compilation keeps, with the same result as asking again.
    const bool plain = m_bPlainCharClasses;
    if (plain)
        PadWorkingCopy();
    if (plain && m_bNamesStarted)
    {
        // The separator bound every token it could and noted their types; the others are
        // read here from the last to the first, as the pass below reads them.
        m_bNamesStarted = false;
        int merged = -1;
        for (auto k = m_unboundTokens.size(); k-- > 0;)
        {
            const int i = m_unboundTokens[k];
            if (i == merged)
                continue;
            const LONG end = i + 1 < m_tokens.GetSize() ? m_tokens.At(i + 1).m_nStart : m_nTextLength;
            if (FindName(i, end, true, ok))
            {
                merged = i - 1;
                NoteType(m_tokens.At(i - 1).m_nType);
            }
            else
            {
                NoteType(m_tokens.At(i).m_nType);
            }
        }
        m_unboundTokens.clear();
        return ok;
    }
    if (plain)
        StartBoundNames();
    m_bNamesStarted = false;
    // A token ends where the one behind it (the one bound before it) starts.
    LONG nextStart = m_nTextLength;
    // The types of the bound tokens are noted as each token is done (StartTypes' pass).
    m_typesSeen = 0;
    for (int i = m_tokens.GetSize() - 1; i >= 0; NoteType(m_tokens.At(i).m_nType), --i)
    {
        const LONG start = m_tokens.At(i).m_nStart;
        const LONG end = nextStart;
        nextStart = start;
        if (FindName(i, end, plain, ok))
        {
            // The member took its parent's place and start.
            --i;
            nextStart = m_tokens.At(i).m_nStart;
        }
    }
    return ok;
}

bool CTranspilerSepar::FindName(int i, LONG end, bool plain, int& ok)
{
    char* t = m_hlp.data();
    const LONG start = m_tokens.At(i).m_nStart;
    const LONG textEnd = end;
    t[end] = '\0';
    while (end > start && IsSpaceOrLess(t[end - 1]))
        t[--end] = '\0';
    const char* text = t + start;

    if (plain)
    {
        const int slot = KeywordSlot(text[0]);
        if (slot >= 0 && slot < m_keywordCount && m_keywordTokens[slot].m_pObj &&
            SameWord(m_keywordNames[slot], text))
        {
            CToken& token = m_tokens.At(i);
            token = m_keywordTokens[slot];
            token.m_nStart = start;
            return false;
        }
    }
    else if (CCompObject* keyword = GetKeyWordPtr(text))
    {
        m_tokens.At(i).Bind(keyword);
        return false;
    }
    if (text[0] == '"')
    {
        CString literal;
        GetString(i, literal);
        literal = literal.Mid(1);
        const int quote = literal.Find('"');
        if (quote >= 0)
            literal = literal.Left(quote);
        m_tokens.At(i).Bind(AddConstArg(literal.GetString()));
        return false;
    }
    double value = 0.0;
    bool overflow = false;
    if (ReadFloat(text, value, overflow))
    {
        // The constant's name is its source text up to the next token, as GetString gives
        // it: the token's own text when nothing stands between it and the next token (comment
        // removal leaves a token's characters as they are).
        const char* name = end == textEnd ? text : SourceText(i);
        if (std::strpbrk(text, ".eE"))
        {
            if (overflow || !(value > -kFloatMax && value < kFloatMax))
            {
                ok = AddError(i, CCompMsg::errConstRange);
                return false;
            }
            m_tokens.At(i).Bind(AddConstArg(static_cast<float>(value), name));
        }
        else
        {
            LONG number = 0;
            if (!ReadLong(text, number))
            {
                ok = AddError(i, CCompMsg::errConstRange);
                return false;
            }
            m_tokens.At(i).Bind(AddConstArg(number, name));
        }
        return false;
    }
    if (text[0] == '.')
    {
        if (CMemberArgBase* member = GetMemberArgPtr(i, text))
        {
            // The member takes the parent's place and start.
            m_tokens.At(i).Bind(member);
            m_tokens.At(i).m_nStart = m_tokens.At(i - 1).m_nStart;
            m_tokens.RemoveAt(i - 1, 1);
            return true;
        }
    }
    if (plain)
    {
        const auto length = static_cast<std::uint32_t>(std::strlen(text));
        const std::uint64_t prefix = NamePrefix(text, length);
        const std::uint32_t hash = BoundNameHash(prefix, text, length);
        BoundName& entry = FindBoundName(text, length, hash, prefix);
        CToken& token = m_tokens.At(i);
        if (entry.generation == m_boundGeneration)
        {
            token = entry.token;
            token.m_nStart = start;
            return false;
        }
        CMathObject* object = GetArgPtr(text);
        if (!object)
            object = GetOperPtr(text);
        if (!object)
        {
            ok = AddError(i, CCompMsg::errUnknownName);
            return false;
        }
        token.Bind(object);
        KeepBoundName(entry, text, length, hash, prefix, token);
        return false;
    }
    CMathObject* object = GetArgPtr(text);
    if (!object)
        object = GetOperPtr(text);
    if (object)
        m_tokens.At(i).Bind(object);
    else
        ok = AddError(i, CCompMsg::errUnknownName);
    return false;
}

const char* CTranspilerSepar::SourceText(int index)
{
    const int length = m_strSource.GetLength();
    const int start = std::min<int>(m_tokens.At(index).m_nStart, length);
    int end = TextEnd(index);
    end = std::clamp(end, start, length);
    m_constName.assign(m_strSource.GetString() + start, static_cast<std::size_t>(end - start));
    return m_constName.c_str();
}

int CTranspilerSepar::AddConstArg(CArgBase* arg)
{
    if (!arg)
        return 0;
    if (arg->IsConst() && m_pTempArgs)
        m_pTempArgs->AddArg(arg);
    return 1;
}

int CTranspilerSepar::AddTempArg(CRuntimeClass* argClass)
{
    return m_pTempArgs && m_pTempArgs->AddTempArg(argClass) ? 1 : 0;
}

int CTranspilerSepar::AddTempArg(CArgBase* arg)
{
    if (!arg)
        return 0;
    if (arg->IsTemp() && m_pTempArgs)
        m_pTempArgs->AddArg(arg);
    return 1;
}

int CTranspilerSepar::AddReferenceArg(CArgBase* arg)
{
    if (!arg)
        return 0;
    if (arg->IsReference() && m_pTempArgs)
        m_pTempArgs->AddArg(arg);
    return 1;
}

CArgBase* CTranspilerSepar::AddConstArg(float value, const char* name)
{
    return m_pTempArgs ? m_pTempArgs->AddConstArg(value, name) : nullptr;
}

CArgBase* CTranspilerSepar::AddConstArg(LONG value, const char* name)
{
    return m_pTempArgs ? m_pTempArgs->AddConstArg(value, name) : nullptr;
}

CArgBase* CTranspilerSepar::AddConstArg(const char* text)
{
    return m_pTempArgs ? m_pTempArgs->AddConstArg(text) : nullptr;
}

LONG CTranspilerSepar::TextEnd(int index) const
{
    int next = index + 1;
    while (next < m_tokens.GetSize() && (m_tokens.At(next).m_nAttrib & CToken::kAttribDeletedLater))
        ++next;
    return next < m_tokens.GetSize() ? m_tokens.At(next).m_nStart : m_nTextLength;
}

char* CTranspilerSepar::GetBegin(int index)
{
    return m_hlp.data() + m_tokens.At(index).m_nStart;
}

void CTranspilerSepar::GetString(int index, CString& out)
{
    out.Empty();
    if (index < 0 || index >= m_tokens.GetSize())
        return;
    const int length = m_strSource.GetLength();
    const int start = std::min<int>(m_tokens.At(index).m_nStart, length);
    int end = TextEnd(index);
    end = std::clamp(end, start, length);
    out = m_strSource.Mid(start, end - start);
}

CMemberArgBase* CTranspilerSepar::GetMemberArgPtr(int index, const char* text)
{
    if (index < 1 || !text || text[0] != '.')
        return nullptr;
    CString parentName;
    GetString(index - 1, parentName);
    CArgBase* parent = GetArgPtr(parentName.GetString());
    if (!parent)
        return nullptr;
    // The argument type hands out a new member argument of the parent (or none).
    CArgBase* member = parent->GetMember(text + 1);
    if (!member)
        return nullptr;
    auto* memberArg = dynamic_cast<CMemberArgBase*>(member);
    if (!memberArg)
        return nullptr;
    AddReferenceArg(memberArg);
    return memberArg;
}

int CTranspilerSepar::AddMsg(int index, CMsgBase& msg)
{
    CString name;
    int pos = -1;
    if (index >= 0 && index < m_tokens.GetSize())
    {
        if (CMathObject* object = m_tokens.At(index).m_pObj)
            name = object->GetName();
        if (name.IsEmpty())
            GetString(index, name);
        pos = m_tokens.At(index).m_nStart;
    }
    if (m_pErrors)
        m_pErrors->AddMsg(msg, name.GetString(), pos);
    return 1;
}

int CTranspilerSepar::AddError(int index, CMsgBase& msg)
{
    AddMsg(index, msg);
    return 0;
}

void CTranspilerSepar::StartTypes()
{
    m_typesSeen = 0;
    m_tokens.ForEach([this](const CToken& token) { NoteType(token.m_nType); });
    m_bTypesKnown = true;
}

int CTranspilerSepar::FindCorresp(int openType, int closeType, int first, int last)
{
    first = std::max(first, 0);
    last = std::min(last, m_tokens.GetSize() - 1);
    int depth = 1;
    for (int i = first; i <= last; ++i)
    {
        const int type = TypeOf(i);
        if (type == openType)
            ++depth;
        else if (type == closeType && --depth == 0)
            return i;
    }
    return -1;
}

// The order in which the program sorts and searches names and comments: the collation of the
// language chosen at start (a POSIX locale name as the language library gives it for
// LC_COLLATE; "" is the user's locale; "C", "POSIX" and the C.UTF-8 locales mean code-point
// order). Its case-sensitive comparison refines its case-insensitive one: texts
// are ordered first without regard to case (every Unicode letter of the UTF-8 text lower-cased)
// and only texts that are equal without case are ordered by case, so that an index sorted with
// one and searched with the other always agree. The object is captured once and never
// changes; sorted indexes keep the one they were made with.
#pragma once

#include "platform/base/Types.h"

#include <locale.h>
#include <memory>
#include <string>
#include <string_view>

class CCollation
{
public:
    // The collation of a POSIX locale name; one the system does not have gives code-point
    // order (IsLocaleCollation() is then false).
    explicit CCollation(const char* localeName);
    ~CCollation();
    CCollation(const CCollation&) = delete;
    CCollation& operator=(const CCollation&) = delete;

    // Negative, zero or positive; zero only for identical texts. A null text is empty.
    int Compare(const char* a, const char* b) const;
    // Without regard to case.
    int CompareNoCase(const char* a, const char* b) const;
    // A key whose byte order (std::string's comparison) is the order of CompareNoCase, for
    // sorting many texts: each text is folded and transformed once instead of per comparison.
    // The locale's own keys may order a rare pair differently from its comparison (texts that
    // differ in characters it ignores, such as "9'Ch" and "9Ch" in Czech): a sort that must
    // give the comparison's order checks its result with CompareNoCaseOfKeys.
    std::string SortKeyNoCase(const char* text) const;
    // Appends the key of SortKeyNoCase and a terminating zero byte to `keys`; returns the
    // key's length (without the zero byte).
    std::size_t AppendSortKeyNoCase(std::string& keys, const char* text) const;
    // CompareNoCase of the two texts whose keys are given, exactly, from the folded texts the
    // keys hold. Each key must be followed by the zero byte AppendSortKeyNoCase writes.
    int CompareNoCaseOfKeys(std::string_view a, std::string_view b) const;
    // Characters (not bytes) at the start of a and b that are equal when upper-cased; the
    // count stops at the end of either.
    static int CommonPrefixNoCase(const char* a, const char* b);

    const std::string& GetLocaleName() const { return m_name; }
    bool IsLocaleCollation() const { return m_locale != nullptr; }

private:
    int CollateFolded(const char* a, const char* b) const;

    std::string m_name;
    locale_t m_locale = nullptr; // null: code-point order
};

// The process's collation, captured at start from the chosen language's locale; code-point
// order until then. Indexes made later use the new one.
std::shared_ptr<const CCollation> GetProcessCollation();
void SetProcessCollation(const char* localeName);
// Back to the code-point order of a fresh start.
void ResetProcessCollation();

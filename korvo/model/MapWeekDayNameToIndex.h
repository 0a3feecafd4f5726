// The day words of schedule rules: the week-day names of the language library's six name lists
// and of the locale, each with its prefixes, mapped to the week-day index of a rule (0 Monday
// to 6 Sunday, -1 next working day, -2 the second special day, -3 the last day of the month),
// and the names the rule texts are written with, by the process-wide name set.
#pragma once

#include "platform/base/String.h"
#include "platform/base/Types.h"

#include "lang/ids/Events.h"

#include <string>
#include <unordered_map>
#include <vector>

class CMapWeekDayNameToIndex
{
public:
    // The name sets of GetName.
    static constexpr int kResourceNames = -1;
    static constexpr int kTwoLetterNames = 0;
    static constexpr int kFullNames = 1;

    // The program's map, built on first use from the language library in use.
    static CMapWeekDayNameToIndex& Get();
    // The map is built again on its next use (another language library).
    static void Forget();
    // The set the rule texts name days with: kResourceNames, kFullNames, anything else the
    // two-letter names. kTwoLetterNames at start.
    static int GetNameSet();
    static void SetNameSet(int nameSet);

    CMapWeekDayNameToIndex();

    // The language library's lists (lower-cased), then the locale's names.
    void Build();
    // A '|' list of up to ten names: Monday to Sunday, then the special days -1, -2, -3. Each
    // week-day name is entered with its prefixes from three characters on; the last name of
    // the list is entered with 6 minus the number of '|' before it. A later list overwrites
    // what an earlier one entered. The first list of a map is also the resource names.
    void AddNames(const char* list);
    // The locale's names of the seven days from Monday: two letters and full, upper-cased.
    void AddLocaleNames();

    BOOL Lookup(const CString& name, LONG& index) const;
    // The name of an index in the current name set, lower-cased; "" for none.
    CString GetName(LONG index) const;

    // The string ids of the name lists, in the order they are entered.
    static constexpr UINT kListIds[6] = {IDS_SCHEDULE_DAYS_SHORT,  IDS_SCHEDULE_DAYS_ENGLISH,
                                         IDS_SCHEDULE_DAYS_GERMAN, IDS_SCHEDULE_DAYS_CZECH,
                                         IDS_SCHEDULE_DAYS_FRENCH, IDS_SCHEDULE_DAYS_SPANISH};

private:
    void Enter(const CString& name, LONG index, bool withPrefixes);

    std::unordered_map<std::string, LONG> m_map;
    std::vector<CString> m_resourceNames;
    std::vector<CString> m_twoLetterNames;
    std::vector<CString> m_fullNames;
    std::vector<CString> m_specialNames;
};

// Date rules: flags, normalisation, comparison, stored form, text form, the times they stand
// for; the window check; the base of schedule nodes.
#include "korvo/model/PMCalDate.h"

#include "korvo/model/MapWeekDayNameToIndex.h"
#include "korvo/model/PMCalTimeContext.h"
#include "korvo/util/LocaleFormats.h"

#include "platform/base/Archive.h"
#include "platform/ui/MessageBox.h"

#include <cctype>
#include <cstdint>
#include <cwctype>
#include <locale.h>
#include <string>

namespace
{
constexpr DWORD kDay = 86400;
constexpr DWORD kHour = 3600;
constexpr DWORD kMinute = 60;

// Carries whole units of `value` above `limit` into `higher`.
void Carry(LONG& value, LONG& higher, LONG limit)
{
    // A value below the limit stays as it is, -1 included, so an unset field stays unset. When
    // something is carried, an unset higher field counts as 0: 90 seconds with the minute at -1
    // become minute 1, second 30.
    if (value < limit)
        return;
    // Wraps like the 32-bit fields it works on instead of overflowing.
    higher = static_cast<LONG>(static_cast<LONGLONG>(higher < 0 ? 0 : higher) + value / limit);
    value %= limit;
}

void DefaultRuleBeep()
{
    MessageBeep(MB_ICONEXCLAMATION);
}

RuleBeep g_ruleBeep = &DefaultRuleBeep;

// Letters are every Unicode letter of the UTF-8 text, whatever the process's locale says.
bool IsLetter(char16_t c)
{
    // Created once and kept for the life of the process. If it cannot be created, only ASCII
    // letters are recognised below.
    static const locale_t letters = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    if (c >= 0xD800 && c < 0xE000)
        return true; // a character beyond the first plane: taken as a letter, never a digit
    return letters ? iswalpha_l(static_cast<wint_t>(c), letters) != 0 : (c < 0x80 && std::isalpha(c));
}

bool HasLetter(const std::string& text)
{
    for (char16_t c : Utf8ToUtf16(text))
        if (IsLetter(c))
            return true;
    return false;
}

// Works on UTF-16 units so that a letter of several bytes is not cut. Both halves of a surrogate
// pair count as letters, so a pair stays together too.
CString LeadingLetters(const CString& text)
{
    const std::u16string wide = Utf8ToUtf16(text.View());
    std::size_t end = 0;
    while (end < wide.size() && IsLetter(wide[end]))
        ++end;
    return Utf16ToUtf8(std::u16string_view(wide).substr(0, end));
}

// The locale's separator (one character, which may take several bytes), or the program's own
// before the locale was read.
CString Separator(const CString& configured, const char* fallback)
{
    return configured.IsEmpty() ? CString(fallback) : configured;
}

// Reads an unset field as 0 and widens it, so that the products built from it are computed in 64
// bits.
LONGLONG NotNegative(LONG field)
{
    return field < 0 ? 0 : field;
}

// Seconds of a window's stage: a whole number of days steps in local days, so that a daily
// repetition keeps its time of day across a change of daylight saving.
constexpr LONGLONG kDaySeconds = 86400;
} // namespace

void SetRuleBeep(RuleBeep beep)
{
    // A null beep restores the default, so the pointer is never null and Parse can call it without
    // a test.
    g_ruleBeep = beep ? beep : &DefaultRuleBeep;
}

RuleBeep GetRuleBeep()
{
    return g_ruleBeep;
}

// ---- the node base: nothing of its own

void CPMCalendarBase::Execute(const CPMCalTimeContext&) {}

void CPMCalendarBase::Describe(const CPMCalTimeContext&, CString&) {}

CPMCalendarBase* CPMCalendarBase::GetRoot()
{
    return nullptr;
}

CPMCalendarBase* CPMCalendarBase::Clone(CPMCalendarBase*) const
{
    return nullptr;
}

BOOL CPMCalendarBase::Reserved6() const
{
    return FALSE;
}

BOOL CPMCalendarBase::Reserved7() const
{
    return FALSE;
}

// The text functions of the base report success, so a node without a text form does not make a
// write or a read fail.
BOOL CPMCalendarBase::WriteText(CStdioFile&)
{
    return TRUE;
}

void CPMCalendarBase::AppendText(CString&) {}

BOOL CPMCalendarBase::ReadText(const CString&, CPMNameArray&, CString&)
{
    return TRUE;
}

void CPMCalendarBase::FillList(PMCalendarRowSink&) {}

void CPMCalendarBase::RemoveChild(CPMCalendarBase*) {}

void CPMCalendarBase::ReplaceChild(CPMCalendarBase*, CPMCalendarBase*) {}

void CPMCalendarBase::MoveChild(CPMCalendarBase*, int) {}

CPMCalendarItem* CPMCalendarBase::GetDueItem(const CPMCalTimeContext&, LONGLONG&)
{
    return nullptr;
}

BOOL CPMCalendarBase::IsItem() const
{
    return FALSE;
}

int CPMCalendarBase::GetNodeKind() const
{
    return 0;
}

void CPMCalendarBase::CollectByHardness(std::vector<CPMCalendarItem*>&, int) {}

BOOL CPMCalendarBase::HasSameWindow(const CPMCalOffsetRepeat&) const
{
    return FALSE;
}

CPMCalDate::CPMCalDate(int flags)
{
    // The flags have to be set first: Clear chooses the starting second by them.
    SetFlags(flags, kAllFlags);
    Clear();
}

// Changes only the options whose bits are all in the mask; the others keep their state. The fields
// are not normalised again here, so a rule already filled keeps its values until the next
// Normalize.
void CPMCalDate::SetFlags(int value, int mask)
{
    auto apply = [value, mask](int bits, BOOL& option) {
        if ((mask & bits) == bits)
            option = (value & bits) == bits;
    };
    apply(kZeroAllowed, m_bZeroAllowed);
    apply(kMayBeUnset, m_bMayBeUnset);
    apply(kUnsetKind, m_bUnsetKind);
    apply(kWeekdayAllowed, m_bWeekdayAllowed);
    apply(kFlag16, m_bFlag16);
}

BOOL CPMCalDate::IsZeroAllowed() const
{
    return m_bZeroAllowed;
}

BOOL CPMCalDate::IsUnsetAllowed() const
{
    return m_bMayBeUnset || m_bUnsetKind;
}

BOOL CPMCalDate::IsUnsetKind() const
{
    return m_bUnsetKind;
}

BOOL CPMCalDate::IsWeekdayAllowed() const
{
    return m_bWeekdayAllowed;
}

BOOL CPMCalDate::IsFlag16() const
{
    return m_bFlag16;
}

// Parse passes the number of digit groups it read, from the second upwards: 3 is a time of day, 4
// adds the day, 5 the month, 6 the year. A day word with its time is passed as 4. Fields without a
// group arrive as -1.
BOOL CPMCalDate::Validate(int, LONG, LONG, LONG, LONG, LONG, LONG) const
{
    return TRUE;
}

BOOL CPMCalDatePeriod::Validate(int count, LONG, LONG, LONG, LONG, LONG, LONG) const
{
    // A period goes up to days; a month or a year is refused.
    return count < 5;
}

BOOL CPMCalDateOffset::Validate(int count, LONG year, LONG month, LONG day, LONG, LONG, LONG) const
{
    if (count <= 3)
        return TRUE;
    // Only upper limits hold for day and month, so 0 and the unset -1 pass. A year that is given
    // has to lie in 1970 to 2036.
    return !(day > 31 || month > 12 || (year >= 0 && (year < 1970 || year > 2036)));
}

BOOL CPMCalDateRepeat::Validate(int count, LONG, LONG, LONG, LONG, LONG, LONG) const
{
    // A month has to come with a year, which may be 0: Check skips the yearly stage of a
    // repetition for a year below 1.
    return count != 5;
}

void CPMCalDate::Clear()
{
    m_nYear = m_nMonth = m_nDay = m_nHour = m_nMinute = -1;
    m_nWeekdayIndex = 0;
    m_nWeekdayFlag = 0;
    // The smallest value the flags permit: unset, else 0 seconds, else 1 second. Normalize then
    // derives the length and the unset state from it.
    m_nSecond = IsUnsetAllowed() ? -1 : (IsZeroAllowed() ? 0 : 1);
    Normalize();
}

// Brings the fields into range and derives m_nLength and m_bUnset, so it has to run after every
// change of a field. FALSE means that the value was not permitted and has been replaced, not that
// the rule is unusable.
BOOL CPMCalDate::Normalize()
{
    // 32-bit arithmetic, wrapping as the stored length does.
    m_nLength = (m_nDay >= 0 ? static_cast<DWORD>(m_nDay) * kDay : 0) +
                (m_nHour >= 0 ? static_cast<DWORD>(m_nHour) * kHour : 0) +
                (m_nMinute >= 0 ? static_cast<DWORD>(m_nMinute) * kMinute : 0) +
                (m_nSecond >= 0 ? static_cast<DWORD>(m_nSecond) : 0);
    // The order matters, as each carry may fill the next field: 86400 seconds become 1440 minutes,
    // then 24 hours, then day 1 with the rest 0. Days are not carried into months.
    Carry(m_nSecond, m_nMinute, 60);
    Carry(m_nMinute, m_nHour, 60);
    Carry(m_nHour, m_nDay, 24);

    const bool zero = m_nYear < 1 && m_nMonth < 1 && m_nLength == 0;
    const bool unset =
        m_nYear < 0 && m_nMonth < 0 && m_nDay < 0 && m_nHour < 0 && m_nMinute < 0 && m_nSecond < 0;
    BOOL result = TRUE;
    if (IsUnsetAllowed())
    {
        m_bUnset = unset;
    }
    else if (unset)
    {
        m_bUnset = FALSE;
        m_nSecond = IsZeroAllowed() ? 0 : 1;
        m_nLength = static_cast<DWORD>(m_nSecond);
        result = FALSE;
    }
    else
    {
        m_bUnset = FALSE;
    }
    // A rule that may be unset can still be forbidden to be zero: 0:00:00 then becomes one second,
    // while the unset rule is left alone.
    if (!IsZeroAllowed() && !m_bUnset && zero)
    {
        m_nSecond = 1;
        m_nLength = 1;
        result = FALSE;
    }
    return result;
}

// Day and time are compared by their total length, so minute 5 with the hour unset equals hour 0,
// minute 5: both are 300 seconds. Year and month are compared as they stand, so -1 and 0 differ
// there.
BOOL CPMCalDate::IsSame(const CPMCalDate& other) const
{
    return m_nYear == other.m_nYear && m_nMonth == other.m_nMonth && m_nLength == other.m_nLength &&
           (m_nWeekdayFlag != 0) == (other.m_nWeekdayFlag != 0) && m_nWeekdayIndex == other.m_nWeekdayIndex;
}

void CPMCalDate::CopyFrom(const CPMCalDate& other)
{
    m_nYear = other.m_nYear;
    m_nMonth = other.m_nMonth;
    m_nDay = other.m_nDay;
    m_nHour = other.m_nHour;
    m_nMinute = other.m_nMinute;
    m_nSecond = other.m_nSecond;
    m_nWeekdayIndex = other.m_nWeekdayIndex;
    m_nWeekdayFlag = other.m_nWeekdayFlag;
    // The flags are not copied, so the values are fitted to this rule's own: an unset source
    // becomes 0 or 1 second in a rule that may not be unset.
    Normalize();
}

void CPMCalDate::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
    {
        ar << m_nYear << m_nMonth << m_nDay << m_nHour << m_nMinute << m_nSecond << m_nWeekdayFlag
           << m_nWeekdayIndex;
        return;
    }
    ar >> m_nYear >> m_nMonth >> m_nDay >> m_nHour >> m_nMinute >> m_nSecond >> m_nWeekdayFlag >>
        m_nWeekdayIndex;
    // Length and unset state are not in the record and are derived again here. The flags are not
    // stored either, so they have to be set before loading.
    Normalize();
}

BOOL CPMCalOffsetRepeat::IsSame(const CPMCalOffsetRepeat& other) const
{
    return m_begin.IsSame(other.m_begin) && m_repeat.IsSame(other.m_repeat) && m_end.IsSame(other.m_end);
}

void CPMCalOffsetRepeat::CopyFrom(const CPMCalOffsetRepeat& other)
{
    m_begin.CopyFrom(other.m_begin);
    m_end.CopyFrom(other.m_end);
    m_repeat.CopyFrom(other.m_repeat);
}

void CPMCalOffsetRepeat::Clear()
{
    m_begin.Clear();
    m_end.Clear();
    m_repeat.Clear();
}

// ---- text form

BOOL CPMCalDate::Parse(CString& text)
{
    const std::string& source = text.Str();
    const std::size_t firstDigit = source.find_first_of("0123456789");
    CString word;
    // Also true for a text without digits, where the whole text is searched for a day word.
    if (firstDigit != 0)
    {
        CString before = firstDigit == std::string::npos ? text : text.Left(static_cast<int>(firstDigit));
        before.Trim();
        word = LeadingLetters(before);
    }
    const std::string numbers = firstDigit == std::string::npos ? std::string() : source.substr(firstDigit);

    // Runs of digits from the right: the first one read is the second.
    LONG fields[6] = {-1, -1, -1, -1, -1, -1}; // second, minute, hour, day, month, year
    int count = 0;
    bool ok = true;
    // Any character that is not a digit separates groups. Reading from the right lets leading
    // parts be left out: "2024.5.1 8:30:00" gives second 0, minute 30, hour 8, day 1, month 5,
    // year 2024, while "8:30" gives only second 30 and minute 8.
    for (std::size_t end = numbers.size(); end > 0 && ok;)
    {
        if (numbers[end - 1] < '0' || numbers[end - 1] > '9')
        {
            --end;
            continue;
        }
        std::size_t start = end;
        while (start > 0 && numbers[start - 1] >= '0' && numbers[start - 1] <= '9')
            --start;
        // The loop stops as soon as the value passes the 32-bit limit, so a digit run of any
        // length cannot overflow the 64 bits.
        ULONGLONG value = 0;
        for (std::size_t i = start; i < end && value <= INT32_MAX; ++i)
            value = value * 10 + static_cast<ULONGLONG>(numbers[i] - '0');
        // A number past the 32-bit field is refused, never wrapped.
        if (value > INT32_MAX || count == 6)
            ok = false;
        else
            fields[count] = static_cast<LONG>(value);
        ++count;
        end = start;
    }
    // A text without numbers is accepted only where the rule may be unset; an empty text then
    // leaves all fields at -1.
    if (ok && count == 0 && !IsUnsetAllowed())
        ok = false;

    LONG weekdayIndex = 0;
    LONG weekdayFlag = 0;
    int validated = count;
    if (ok && !word.IsEmpty())
    {
        const CMapWeekDayNameToIndex& days = CMapWeekDayNameToIndex::Get();
        CString upper = word;
        upper.MakeUpper();
        LONG index = 0;
        BOOL found = days.Lookup(upper, index) && index >= kLastDayOfMonth;
        if (!found)
        {
            CString lower = word;
            lower.MakeLower();
            found = days.Lookup(lower, index);
        }
        // A day word needs exactly hour, minute and second after it: "mo 8:00:00" has the three
        // groups, "mo 8:00" is refused.
        ok = count == 3 && found && IsWeekdayAllowed();
        weekdayIndex = index;
        weekdayFlag = 1;
        validated = 4;
    }
    else if (ok && HasLetter(numbers))
    {
        // Without a day word, a letter after the first digit refuses the text, as in "8:30:00 am".
        ok = false;
    }

    const LONG second = fields[0], minute = fields[1], hour = fields[2], day = fields[3], month = fields[4],
               year = fields[5];
    if (ok)
    {
        const ULONGLONG length = static_cast<ULONGLONG>(NotNegative(day)) * kDaySeconds +
                                 static_cast<ULONGLONG>(NotNegative(hour)) * 3600 +
                                 static_cast<ULONGLONG>(NotNegative(minute)) * 60 +
                                 static_cast<ULONGLONG>(NotNegative(second));
        // The length has to fit the 32 bits of m_nLength: 49710 days pass, 49711 are refused.
        ok = length <= 0xFFFFFFFFull && Validate(validated, year, month, day, hour, minute, second);
    }
    if (!ok)
    {
        // No member has been written yet, so a refused text leaves both the rule and the caller's
        // text as they were.
        g_ruleBeep();
        return FALSE;
    }
    m_nYear = year;
    m_nMonth = month;
    m_nDay = day;
    m_nHour = hour;
    m_nMinute = minute;
    m_nSecond = second;
    m_nWeekdayIndex = weekdayIndex;
    m_nWeekdayFlag = weekdayFlag;
    Normalize();
    // The caller gets the normalised text back: "90" becomes minute 1, second 30 and is returned
    // as "1:30" with the default separator.
    Format(text);
    return TRUE;
}

void CPMCalDate::Format(CString& text) const
{
    const LocaleFormats& formats = GetLocaleFormats();
    const CString date = Separator(formats.dateSeparator, ".");
    const CString time = Separator(formats.timeSeparator, ":");
    text.Empty();
    bool started = false;
    if (m_nYear >= 0)
    {
        // An unset month is written as 0 after a year, because Parse finds the fields by their
        // position from the right.
        text += FormatString("%d", static_cast<int>(m_nYear)) + date +
                FormatString("%d", static_cast<int>(NotNegative(m_nMonth))) + date;
        started = true;
    }
    else if (m_nMonth >= 0)
    {
        text += FormatString("%d", static_cast<int>(m_nMonth)) + date;
        started = true;
    }

    // The first part of the time of day is written without a leading zero.
    int first = 0; // 0 hour, 1 minute, 2 second, 3 nothing
    if (m_nWeekdayFlag != 0)
    {
        text += CMapWeekDayNameToIndex::Get().GetName(m_nWeekdayIndex) + " ";
    }
    else if (started || m_nDay >= 0)
    {
        text += FormatString("%d ", static_cast<int>(NotNegative(m_nDay)));
    }
    else
    {
        // Without date or day word the text starts at the highest field that is set; an unset rule
        // gives an empty text. With either of them the time is written in full, which Parse
        // requires after a day word.
        first = m_nHour >= 0 ? 0 : m_nMinute >= 0 ? 1 : m_nSecond >= 0 ? 2 : 3;
    }
    if (first == 0)
        text += FormatString("%d", static_cast<int>(NotNegative(m_nHour))) + time;
    if (first <= 1)
        text += FormatString(first == 1 ? "%d" : "%02d", static_cast<int>(NotNegative(m_nMinute))) + time;
    if (first <= 2)
        text += FormatString(first == 2 ? "%d" : "%02d", static_cast<int>(NotNegative(m_nSecond)));
}

// ---- the times a rule stands for

CPMCalDate::Resolution CPMCalDate::Resolve(const CPMCalTimeContext& context, LocalMoment& moment) const
{
    // Tested before the context, so an unset rule is reported as unset even for an invalid
    // context. Check relies on this and tests the context itself for an unset begin.
    if (m_bUnset)
        return Resolution::unset;
    if (!context.IsValid())
        return Resolution::outside;
    const LONGLONG seconds =
        NotNegative(m_nHour) * 3600 + NotNegative(m_nMinute) * 60 + NotNegative(m_nSecond);
    std::optional<LocalMoment> found;
    if (m_nWeekdayFlag != 0)
    {
        LONGLONG base = 0;
        switch (m_nWeekdayIndex)
        {
        case kNextWorkingDay:
            base = context.GetBoundaryDay(CPMCalTimeContext::nextWorkingDay);
            break;
        case kSecondSpecialDay:
            base = context.GetBoundaryDay(CPMCalTimeContext::secondSpecialDay);
            break;
        case kLastDayOfMonth:
            base = context.GetBoundaryDay(CPMCalTimeContext::lastDayOfMonth);
            break;
        default:
            base = context.GetBoundaryDay(CPMCalTimeContext::startOfWeek) + m_nWeekdayIndex;
            break;
        }
        if (m_nWeekdayIndex >= kLastDayOfMonth && m_nWeekdayIndex <= 6)
            found = MakeLocalMoment(base + NotNegative(m_nDay), seconds);
        else
            found = LocalMomentOf(m_nLength); // an index no day word gives: the length from 1970
    }
    else
    {
        // Day n counts from the 1st of the month; a month 0 is January.
        const LONGLONG year = m_nYear >= 0 ? m_nYear : context.m_nYear;
        const LONGLONG month = m_nMonth >= 0 ? (m_nMonth == 0 ? 1 : m_nMonth) : context.m_nMonth;
        // Missing fields come from the context, so a rule of only 8:30:00 means 8:30 of the
        // context's day.
        const LONGLONG day = m_nDay > 0 ? m_nDay : (m_nDay == 0 ? 1 : context.m_nDay);
        found = MakeLocalMoment(DaysFromCivil(year, month, day), seconds);
    }
    if (!found)
        return Resolution::outside;
    moment = *found;
    return Resolution::resolved;
}

BOOL CPMCalDate::ResolveStart(const CPMCalTimeContext& context, LONGLONG& time) const
{
    LocalMoment moment;
    // Unset and outside both give FALSE here, and the caller's time is left untouched.
    if (Resolve(context, moment) != Resolution::resolved)
        return FALSE;
    time = moment.time;
    return TRUE;
}

// ---- the window

namespace
{
// Moves a moment by whole years and months, keeping its day of the month and its time of
// day (a day the month lacks runs on into the next month).
std::optional<LocalMoment> MoveByMonths(const LocalMoment& moment, LONGLONG months)
{
    LONG year, month, day;
    CivilFromDays(moment.day, year, month, day);
    // Counts from the 1st of the target month: 31 January 2023 moved by one month is 1 February
    // plus 30 days, 3 March.
    return MakeLocalMoment(DaysFromCivil(year, month + months, 1) + day - 1, moment.second);
}
} // namespace

// TRUE when the context's time lies in the window; elapsed is then the seconds since the latest
// occurrence found, and it is written in no other case.
BOOL CPMCalOffsetRepeat::Check(const CPMCalTimeContext& context, LONGLONG& elapsed) const
{
    const LONGLONG now = context.m_time;
    LocalMoment moment;
    switch (m_end.Resolve(context, moment))
    {
    case CPMCalDate::Resolution::resolved:
        // The end itself is already outside. An end without a date is resolved on the context's
        // day, so it closes the window on each day at that time.
        if (now >= moment.time)
            return FALSE;
        break;
    case CPMCalDate::Resolution::outside:
        return FALSE;
    case CPMCalDate::Resolution::unset:
        break;
    }

    LocalMoment occurrence;
    switch (m_begin.Resolve(context, occurrence))
    {
    case CPMCalDate::Resolution::resolved:
        break;
    case CPMCalDate::Resolution::unset:
        if (!context.IsValid())
            return FALSE;
        // An unset begin stands for the start of the context's day.
        occurrence = {context.GetBoundary(CPMCalTimeContext::startOfDay), context.m_nDayNumber, 0};
        break;
    case CPMCalDate::Resolution::outside:
        return FALSE;
    }
    if (now < occurrence.time)
        return FALSE;
    if (m_repeat.m_bUnset)
    {
        elapsed = now - occurrence.time;
        return TRUE;
    }

    // Each stage of the repetition counts the steps since the begin; stages that take part
    // must agree. An occurrence still ahead of now is not open.
    LONGLONG yearSteps = -1;
    LONGLONG monthSteps = -1;
    if (m_repeat.m_nYear > 0)
    {
        LONG year, month, day;
        CivilFromDays(occurrence.day, year, month, day);
        const LONGLONG difference = static_cast<LONGLONG>(context.m_nYear) - year;
        // Only calendar years count here: begun in 2020 with a step of 2, the rule is closed
        // throughout 2023, and 2024 is step 2, which moves the occurrence by 48 months.
        if (difference < 0 || difference % m_repeat.m_nYear != 0)
            return FALSE;
        yearSteps = difference / m_repeat.m_nYear;
        if (yearSteps > 0)
        {
            const std::optional<LocalMoment> moved =
                MoveByMonths(occurrence, yearSteps * m_repeat.m_nYear * 12);
            if (!moved)
                return FALSE;
            occurrence = *moved;
        }
    }
    if (m_repeat.m_nMonth > 0)
    {
        // Months elapsed across years, so that a monthly repetition goes on after its first
        // year.
        LONG year, month, day;
        CivilFromDays(occurrence.day, year, month, day);
        const LONGLONG difference = (static_cast<LONGLONG>(context.m_nYear) * 12 + context.m_nMonth) -
                                    (static_cast<LONGLONG>(year) * 12 + month);
        if (difference < 0 || difference % m_repeat.m_nMonth != 0)
            return FALSE;
        monthSteps = difference / m_repeat.m_nMonth;
        // The occurrence already stands in the current year, so the months count from there. Every
        // 1 year and 1 month from January 2020 gives 2 year steps in 2022, hence only March 2022
        // fits.
        if (yearSteps >= 0 && yearSteps != monthSteps)
            return FALSE;
        if (monthSteps > 0)
        {
            const std::optional<LocalMoment> moved = MoveByMonths(occurrence, monthSteps * m_repeat.m_nMonth);
            if (!moved)
                return FALSE;
            occurrence = *moved;
        }
    }
    const LONGLONG length = m_repeat.m_nLength;
    if (length != 0)
    {
        if (now < occurrence.time)
            return FALSE;
        LONGLONG steps = (now - occurrence.time) / length;
        if (length % kDaySeconds == 0)
        {
            const LONGLONG days = length / kDaySeconds;
            auto at = [&](LONGLONG step) {
                return MakeLocalMoment(occurrence.day + step * days, occurrence.second);
            };
            // The count in seconds is off by at most one step where the clock jumped.
            for (;;)
            {
                const std::optional<LocalMoment> step = at(steps);
                if (!step)
                    return FALSE;
                // After the clock was set back, 24 hours from an 8:00 begin are over at 7:00, so
                // step 1 is still ahead and the count goes down. After it was set forward, 8:00
                // comes an hour early and the test of the next step raises the count.
                if (steps > 0 && step->time > now)
                {
                    --steps;
                    continue;
                }
                const std::optional<LocalMoment> next = at(steps + 1);
                if (next && next->time <= now)
                {
                    ++steps;
                    continue;
                }
                // The occurrence has already been moved by the months, so the days count from
                // there: every 1 month and 1 day from 1 January fits 3 March, with 2 steps in
                // both.
                if (monthSteps >= 0 && monthSteps != steps)
                    return FALSE;
                occurrence = *step;
                break;
            }
        }
        else
        {
            if (monthSteps >= 0 && monthSteps != steps)
                return FALSE;
            // Steps that are not whole days are plain elapsed seconds. From 6:00 every 8 hours, at
            // 23:00 on a day without a clock change: 61200 / 28800 gives 2 steps, the occurrence
            // is 22:00 and elapsed 3600.
            occurrence.time += steps * length;
        }
    }
    // Needed for repetitions by years or months alone: begun on the 15th, a monthly rule is closed
    // on the 10th, as the occurrence of the current month is still ahead.
    if (now < occurrence.time)
        return FALSE;
    elapsed = now - occurrence.time;
    return TRUE;
}

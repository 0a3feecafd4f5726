// Date rules: flags, normalisation, comparison and stored form.
#include "korvo/model/PMCalDate.h"

#include "platform/base/Archive.h"

namespace
{
constexpr DWORD kDay = 86400;
constexpr DWORD kHour = 3600;
constexpr DWORD kMinute = 60;

// Carries whole units of `value` above `limit` into `higher`.
void Carry(LONG& value, LONG& higher, LONG limit)
{
    if (value < limit)
        return;
    // Wraps like the 32-bit fields it works on instead of overflowing.
    higher = static_cast<LONG>(static_cast<LONGLONG>(higher < 0 ? 0 : higher) + value / limit);
    value %= limit;
}
} // namespace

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
    SetFlags(flags, kAllFlags);
    Clear();
}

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

void CPMCalDate::Clear()
{
    m_nYear = m_nMonth = m_nDay = m_nHour = m_nMinute = -1;
    m_nWeekdayIndex = 0;
    m_nWeekdayFlag = 0;
    m_nSecond = IsUnsetAllowed() ? -1 : (IsZeroAllowed() ? 0 : 1);
    Normalize();
}

BOOL CPMCalDate::Normalize()
{
    // 32-bit arithmetic, wrapping as the stored length does.
    m_nLength = (m_nDay >= 0 ? static_cast<DWORD>(m_nDay) * kDay : 0) +
                (m_nHour >= 0 ? static_cast<DWORD>(m_nHour) * kHour : 0) +
                (m_nMinute >= 0 ? static_cast<DWORD>(m_nMinute) * kMinute : 0) +
                (m_nSecond >= 0 ? static_cast<DWORD>(m_nSecond) : 0);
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
    if (!IsZeroAllowed() && !m_bUnset && zero)
    {
        m_nSecond = 1;
        m_nLength = 1;
        result = FALSE;
    }
    return result;
}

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

// The values dialog's columns.
#include "korvo/events/detail/PMCalendarValuesColumn.h"

#include "lang/Resource.h"

#include <cmath>
#include <cstdlib>

// Supplies the cells of the values dialog's list. The base class turns the list's row object into
// a row number and passes it to GetRowText and ApplyRowText, which the index, time and value
// columns override as they need; its own versions show nothing and refuse input. The columns work
// on one shared PMCalendarValuesRows, where times, values and valid belong together by row number.
BOOL CPMCalendarValuesColumn::ApplyText(DWORD_PTR rowObject, CString& text)
{
    return ApplyRowText(static_cast<int>(rowObject), text);
}

BOOL CPMCalendarValuesColumn::CanEdit(DWORD_PTR)
{
    return TRUE;
}

void CPMCalendarValuesColumn::GetCellText(DWORD_PTR rowObject, CString& text)
{
    // Emptied first because a row method may return without writing, as for a row past the end or
    // one without a valid value.
    text.Empty();
    GetRowText(static_cast<int>(rowObject), text);
}

BOOL CPMCalendarValuesColumn::ApplyRowText(int, CString&)
{
    return FALSE;
}

void CPMCalendarValuesColumn::GetRowText(int, CString&) {}

// Once a larger unit is written, the smaller ones follow even when they are zero. 93784 seconds
// give "1-2:03:04", 86400 give "1-0:00:00", 125 give "02:05" and 5 give "05". Negative times count
// as 0.
CString CPMCalendarValuesColumn::FormatElapsed(LONGLONG t)
{
    if (t < 0)
        t = 0;
    const LONGLONG d = t / 86400;
    const LONGLONG h = (t / 3600) % 24;
    const LONGLONG m = (t / 60) % 60;
    const LONGLONG s = t % 60;
    CString text;
    CString part;
    if (d > 0)
    {
        part.Format("%lld-", d);
        text += part;
    }
    if (h > 0 || !text.IsEmpty())
    {
        part.Format("%lld:", h);
        text += part;
    }
    if (m > 0 || !text.IsEmpty())
    {
        part.Format("%02lld:", m);
        text += part;
    }
    part.Format("%02lld", s);
    text += part;
    return text;
}

CPMCalendarValuesColumn_Index::CPMCalendarValuesColumn_Index(PMCalendarValuesRows& rows)
    : CPMCalendarValuesColumn(IDS_SCHEDULE_VALUES_INDEX, 0, 50, rows)
{}

void CPMCalendarValuesColumn_Index::GetRowText(int row, CString& text)
{
    text.Format("%d", row + 1);
}

CPMCalendarValuesColumn_Time::CPMCalendarValuesColumn_Time(PMCalendarValuesRows& rows)
    : CPMCalendarValuesColumn(IDS_SCHEDULE_VALUES_TIME, 1, 150, rows)
{}

void CPMCalendarValuesColumn_Time::GetRowText(int row, CString& text)
{
    if (row >= 0 && static_cast<std::size_t>(row) < m_rows.times.size())
        text = FormatElapsed(m_rows.times[static_cast<std::size_t>(row)]);
}

CPMCalendarValuesColumn_Value::CPMCalendarValuesColumn_Value(PMCalendarValuesRows& rows)
    : CPMCalendarValuesColumn(IDS_SCHEDULE_VALUES_VALUE, 2, 100, rows)
{}

BOOL CPMCalendarValuesColumn_Value::IsEditable(DWORD_PTR)
{
    return TRUE;
}

void CPMCalendarValuesColumn_Value::GetRowText(int row, CString& text)
{
    if (HasRow(row) && static_cast<std::size_t>(row) < m_rows.valid.size() &&
        m_rows.valid[static_cast<std::size_t>(row)])
    {
        // The general form, with as many digits as the value needs to read back the same, so
        // that an edited row never changes its neighbours' planned values by rounding.
        const double value = m_rows.values[static_cast<std::size_t>(row)];
        text.Format("%.15g", value);
        // 0.1 reads back the same from 15 digits and stays "0.1"; the sum of 0.1 and 0.2 does not,
        // and gets 17 digits.
        if (std::strtod(text.GetString(), nullptr) != value)
            text.Format("%.17g", value);
    }
}

BOOL CPMCalendarValuesColumn_Value::ApplyRowText(int row, CString& text)
{
    if (!HasRow(row) || static_cast<std::size_t>(row) >= m_rows.valid.size())
        return FALSE;
    const auto at = static_cast<std::size_t>(row);
    CString trimmed = text;
    trimmed.Trim();
    if (trimmed.IsEmpty())
    {
        // An emptied cell is accepted and leaves the row without a value. The old number stays in
        // values, but GetRowText shows it no more because valid is 0.
        m_rows.valid[at] = 0;
        return TRUE;
    }
    // One finite number and nothing else: "12abc" is refused, as in the value lists.
    const char* begin = trimmed.GetString();
    char* end = nullptr;
    const double value = std::strtod(begin, &end);
    // The finite test also refuses "inf", "nan" and numbers too large for a double, such as
    // "1e999". A refused text leaves the row as it was.
    if (end == begin || *end != '\0' || !std::isfinite(value))
        return FALSE;
    m_rows.values[at] = value;
    m_rows.valid[at] = 1;
    return TRUE;
}

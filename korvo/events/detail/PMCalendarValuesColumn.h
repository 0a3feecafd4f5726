// The columns of the values dialog's list: the row object is the row's index into the
// dialog's arrays (seconds since the occurrence, values, valid flags), which the columns share.
#pragma once

#include "korvo/util/ListCtrlColumn.h"

#include <vector>

struct PMCalendarValuesRows
{
    std::vector<LONGLONG> times; // seconds since the start of the occurrence
    std::vector<double> values;
    std::vector<BYTE> valid; // 1 valid, 0 invalid
};

class CPMCalendarValuesColumn : public CListCtrlColumn
{
public:
    CPMCalendarValuesColumn(UINT captionId, int id, int width, PMCalendarValuesRows& rows)
        : CListCtrlColumn(captionId, id, width), m_rows(rows)
    {}

    BOOL ApplyText(DWORD_PTR rowObject, CString& text) override;
    BOOL CanEdit(DWORD_PTR rowObject) override;
    void GetCellText(DWORD_PTR rowObject, CString& text) override;

    virtual BOOL ApplyRowText(int row, CString& text);
    virtual void GetRowText(int row, CString& text);

    // A time since the occurrence as d-h:mm:ss, the leading parts that are 0 left out: 90 is
    // 01:30, 3600 is 1:00:00, a day and a minute 1-0:01:00.
    static CString FormatElapsed(LONGLONG seconds);

protected:
    bool HasRow(int row) const { return row >= 0 && static_cast<std::size_t>(row) < m_rows.values.size(); }

    PMCalendarValuesRows& m_rows;
};

class CPMCalendarValuesColumn_Index : public CPMCalendarValuesColumn
{
public:
    explicit CPMCalendarValuesColumn_Index(PMCalendarValuesRows& rows);
    void GetRowText(int row, CString& text) override;
};

class CPMCalendarValuesColumn_Time : public CPMCalendarValuesColumn
{
public:
    explicit CPMCalendarValuesColumn_Time(PMCalendarValuesRows& rows);
    void GetRowText(int row, CString& text) override;
};

// The value in the general form, empty when invalid; an empty text makes it invalid.
class CPMCalendarValuesColumn_Value : public CPMCalendarValuesColumn
{
public:
    explicit CPMCalendarValuesColumn_Value(PMCalendarValuesRows& rows);
    BOOL IsEditable(DWORD_PTR rowObject) override;
    BOOL ApplyRowText(int row, CString& text) override;
    void GetRowText(int row, CString& text) override;
};

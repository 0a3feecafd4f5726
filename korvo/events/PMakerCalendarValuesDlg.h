// CPMakerCalendarValuesDlg: the values of one periodic schedule item as a table against the
// times they are written at (row i at i periods into the occurrence). The table is edited on
// copies; OK hands them to the item, Cancel leaves the item as it was.
#pragma once

#include "korvo/events/PMCalendarValuesColumn.h"
#include "korvo/util/ListCtrlSorted.h"

#include "platform/ui/Dialog.h"

class CPMCalendarItem;

class CPMakerCalendarValuesDlg : public CDialog
{
public:
    CPMakerCalendarValuesDlg(CPMCalendarItem* item, CWnd* parent);

    // The count typed into the count field: rows added (invalid values, a period apart) or,
    // after the user agreed, removed from the end.
    void ApplyCount();

    CPMCalendarItem* m_pItem;
    CListCtrlSorted m_list;
    PMCalendarValuesRows m_rows;
    CPMCalendarValuesColumn_Index m_colIndex;
    CPMCalendarValuesColumn_Time m_colTime;
    CPMCalendarValuesColumn_Value m_colValue;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    DECLARE_MESSAGE_MAP()

private:
    LONGLONG Period() const;
    void ShowCount();
    void InsertRows(int first);
};

// CPMakerCalendarValuesDlg: the values of one periodic schedule item as a table against the
// times they are written at (row i at i periods into the occurrence). The table is edited on
// copies; OK hands them to the item, Cancel leaves the item as it was.
#pragma once

#include "korvo/events/detail/PMCalendarValuesColumn.h"
#include "korvo/util/ControlPos.h"
#include "korvo/util/ListCtrlSorted.h"

#include "platform/ui/Dialog.h"

class CPMCalendarItem;

class CPMakerCalendarValuesDlg : public CDialog
{
public:
    CPMakerCalendarValuesDlg(CPMCalendarItem* item, CWnd* parent);
    ~CPMakerCalendarValuesDlg() override;
    CPMakerCalendarValuesDlg(const CPMakerCalendarValuesDlg&) = delete;
    CPMakerCalendarValuesDlg& operator=(const CPMakerCalendarValuesDlg&) = delete;

    // The count typed into the count field: rows added (invalid values, a period apart) or,
    // after the user agreed, removed from the end.
    void ApplyCount();

    CPMCalendarItem* m_pItem;
    CListCtrlSorted m_list;
    PMCalendarValuesRows m_rows;
    CPMCalendarValuesColumn_Index m_colIndex;
    CPMCalendarValuesColumn_Time m_colTime;
    CPMCalendarValuesColumn_Value m_colValue;
    // The controls that keep their distances to the edges when the dialog is resized.
    CControlPosArray m_positions;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnSize(UINT type, int cx, int cy);
    DECLARE_MESSAGE_MAP()

private:
    LONGLONG Period() const;
    void ShowCount();
    void InsertRows(int first);
};

// The launcher's Range/Shifts page: the day with its shift, or a time range.
#pragma once

#include "korvo/util/Calendar.h"

#include "platform/base/Time.h"
#include "platform/ui/PropertyPage.h"

class CLaunchSheet;

class CLaunchRangePage : public CPropertyPage
{
    DECLARE_DYNAMIC(CLaunchRangePage)
public:
    explicit CLaunchRangePage(CLaunchSheet* sheet);

    // The report is chosen by day and shift (else by from and to times).
    BOOL ShiftsApply() const;
    // The begin and length edits of the four shifts and their radio buttons; when the shifts
    // apply and none is offered, the page says why.
    void FillShiftList();
    // Why no shift is offered: the folder scanned and the day files looked for in it.
    CString NoShiftText() const;

    BOOL OnSetActive() override;

    CCalendar m_toDate;
    CCalendar m_fromDate;
    int m_selectedShift = -1;
    CTime m_fromTime;
    CTime m_toTime;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    // A control was left or changed: read, keep the to time after the from time, show.
    void PeriodChanged(BOOL fromDate);

private:
    CLaunchSheet* m_sheet;
};

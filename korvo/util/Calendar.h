// CCalendar: the date picker, an edit field that holds one date, shows it as numbers in the
// user's date order and opens a month sheet under (or over) itself from a small drop button
// or Alt+Down. Dates are taken at 01:00 local time so that a day never slips into its
// neighbour across a daylight-saving change; the lower and upper limits bound what can be
// picked. The parent hears of a picked date through CALN_DATECHANGE.
#pragma once

#include "platform/base/String.h"
#include "platform/base/Time.h"
#include "platform/ui/Edit.h"

class CButton;
class CCalSheet;
class CDataExchange;

// WM_COMMAND notification code sent to the parent when the user picks another date.
constexpr WORD CALN_DATECHANGE = 0x0800;

// The control ids of the drop button (in the field) and of the sheet's today button.
constexpr UINT kCalendarDropButtonId = 1999;
constexpr UINT kCalendarTodayButtonId = 1998;
// The string of the today button's caption in the owner's resource module by default.
constexpr UINT kCalendarTodayCaptionId = 10294;

// The day at 01:00:00 local time through the configured zone; impossible days carry into
// the next month (31 February is 3 March, or 2 March in a leap year).
CTime CalendarDate(int year, int month, int day);

// The text of a date as the field shows it: numbers without leading zeros joined by the
// separator, day first or month first, the year with all its digits.
CString CalendarDateText(int year, int month, int day, const CString& separator, BOOL monthFirst);

// Reads a typed date. 0 with the fields set when the text is a date of the years 1970-2038;
// -2 otherwise (the fields are set as far as they were found). Leading characters other
// than the digits 1-9 are skipped; a year of other than four characters gets 2000 added
// below 70 and 1900 from 70 on.
int ParseCalendarText(const char* text, const CString& separator, BOOL monthFirst, int& year, int& month,
                      int& day);

class CCalendar : public CEdit
{
    DECLARE_DYNCREATE(CCalendar)
public:
    CCalendar();
    ~CCalendar() override;

    // The date (at 01:00) becomes the value and the text when it lies within the limits.
    BOOL SetDate(int year, int month, int day);
    // Stores the time, then sets its date as SetDate does; a time outside the limits stays
    // stored as it is and the text keeps what it showed.
    BOOL SetTime(CTime time);
    // A limit becomes the date (01:00) of the time unless it would pass the other one. The
    // value is not checked again: that is the caller's.
    BOOL SetMinDate(CTime time);
    BOOL SetMaxDate(CTime time);
    // Reads the text: 0 a date within the limits, 1 after the maximum, -1 before the minimum,
    // -2 no date.
    int ParseText(int& year, int& month, int& day);
    // Shows the value as text, hides the sheet and gives the parent its normal caption. The
    // caller has released the mouse capture.
    void CloseSheet();

    // Opens the sheet (the drop button's click while it is hidden, or Alt+Down).
    void OpenSheet();
    // The drop button and the hidden sheet, as the first painting makes them.
    void CreateDropButton();
    void CreateSheet();
    // The value's text in the field's date order.
    CString TextOfValue() const;

    CCalSheet* m_pSheet = nullptr;
    BOOL m_bMonthFirst = FALSE;
    BOOL m_bSundayFirst = TRUE;
    BOOL m_bFirstPaint = TRUE;
    CButton* m_pDropButton = nullptr;
    CString m_strSeparator;
    CTime m_timeMin;
    CTime m_timeMax;
    CTime m_time;
    // The string id of the today button's caption in the current resource module; a program
    // whose module numbers it otherwise sets its own before the sheet is made.
    UINT m_nTodayCaptionId = kCalendarTodayCaptionId;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnDrawItem(int controlId, LPDRAWITEMSTRUCT drawItem);
    void OnEnable(BOOL enable);
    void OnSysKeyDown(UINT nChar, UINT repeatCount, UINT flags);
    void OnDropButton();
    DECLARE_MESSAGE_MAP()

private:
    void RedrawDropButton();
};

// Loading sets the control's time (SetTime). Saving reads the text: a date within the
// limits becomes the value (at 01:00; a text that is the value's own keeps the value as it
// is, time of day included); any other text shows the date message, puts the focus on the
// field and fails the exchange.
void DDX_Calendar(CDataExchange* pDX, int nIDC, CTime& value);

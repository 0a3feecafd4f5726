// CRollWnd: the narrow list of month captions that the month sheet opens over its title while
// the left button is held. The pointer highlights a line; above or below the list it scrolls,
// faster the farther away; releasing on a line within the limits shows that month.
#pragma once

#include "platform/base/String.h"
#include "platform/ui/Wnd.h"

#include <vector>

class CCalSheet;

// Months from February 1970 (index 0) to December 2037 (index 814).
constexpr int kRollMonths = 815;

// The list index of a month, and back (month 13 of a year is January of the next).
int RollIndex(int year, int month);
void RollMonth(int index, int& year, int& month);

class CRollWnd : public CWnd
{
public:
    explicit CRollWnd(CCalSheet* sheet);
    ~CRollWnd() override;

    // The 815 captions ("%B %Y" of each month's first day) and the longest one's length in
    // characters.
    void BuildMonthList();
    // Opens over the sheet's title on the sheet's shown month.
    void Open();
    // The index of the middle line, raised to at least 3.
    int MiddleIndex();
    // The band of the pointer below (positive) or above (negative) the list: the scroll timer
    // it asks for (1-6), 0 inside, -1 where the running timer continues.
    static int ScrollTimerFor(int y, int clientHeight);
    // The limits' indices.
    int MinIndex() const;
    int MaxIndex() const;

    CCalSheet* m_pSheet;
    std::vector<CString>* m_pMonthList = nullptr;
    int m_nMiddle = 0;
    int m_nLongest = 0;
    int m_nHotLine = -1;
    int m_nScrollTimer = 0;

protected:
    void OnPaint();
    void OnMouseMove(UINT flags, CPoint point);
    void OnLButtonUp(UINT flags, CPoint point);
    void OnTimer(UINT_PTR id);
    DECLARE_MESSAGE_MAP()

private:
    void StopScrollTimer();
};

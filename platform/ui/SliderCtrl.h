// CSliderCtrl: the trackbar (the "msctls_trackbar32" class): range, position, line and page
// sizes and ticks.
#pragma once

#include "platform/ui/CommCtrl.h"
#include "platform/ui/Wnd.h"

// Gives typed calls for a trackbar window, adding no data members to CWnd: the state belongs to
// the control. Construction makes only the C++ object, so Create must follow before positions or
// ranges are set. The redraw arguments default to FALSE, leaving the repaint to the caller.
class CSliderCtrl : public CWnd
{
    DECLARE_DYNAMIC(CSliderCtrl)
public:
    CSliderCtrl() = default;
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

    int GetPos() const;
    void SetPos(int position);
    void SetRange(int minPosition, int maxPosition, BOOL redraw = FALSE);
    void SetRangeMin(int minPosition, BOOL redraw = FALSE);
    void SetRangeMax(int maxPosition, BOOL redraw = FALSE);
    void GetRange(int& minPosition, int& maxPosition) const;
    int GetRangeMin() const;
    int GetRangeMax() const;
    void SetTicFreq(int frequency);
    BOOL SetTic(int position);
    void ClearTics(BOOL redraw = FALSE);
    UINT GetNumTics() const;
    int SetPageSize(int size);
    int GetPageSize() const;
    int SetLineSize(int size);
    int GetLineSize() const;
};

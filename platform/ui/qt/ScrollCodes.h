// The scroll bar notification code (SB_*) for a Qt slider action, shared by window scroll bars
// and scroll bar controls.
#pragma once

#include "platform/ui/ScrollBar.h"

#include <QAbstractSlider>

// FALSE for actions that have no notification (the caller sends nothing).
inline BOOL ScrollCodeForSliderAction(int action, UINT& code)
{
    switch (action)
    {
    case QAbstractSlider::SliderSingleStepAdd:
        code = SB_LINEDOWN;
        return TRUE;
    case QAbstractSlider::SliderSingleStepSub:
        code = SB_LINEUP;
        return TRUE;
    case QAbstractSlider::SliderPageStepAdd:
        code = SB_PAGEDOWN;
        return TRUE;
    case QAbstractSlider::SliderPageStepSub:
        code = SB_PAGEUP;
        return TRUE;
    case QAbstractSlider::SliderToMinimum:
        code = SB_TOP;
        return TRUE;
    case QAbstractSlider::SliderToMaximum:
        code = SB_BOTTOM;
        return TRUE;
    case QAbstractSlider::SliderMove:
        code = SB_THUMBTRACK;
        return TRUE;
    default:
        return FALSE;
    }
}

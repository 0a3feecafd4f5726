// CButtonEx: a button that tells its parent of a click as soon as the left mouse button goes
// down on it, not only when it is released.
#pragma once

#include "platform/ui/Button.h"

class CButtonEx : public CButton
{
protected:
    void OnLButtonDown(UINT flags, CPoint point);
    DECLARE_MESSAGE_MAP()
};

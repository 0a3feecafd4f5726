// CStaticDraw: a static control that paints itself: its paint calls Draw, which the kinds fill
// in over the whole client area.
#pragma once

#include "platform/ui/Static.h"

class CDC;

class CStaticDraw : public CStatic
{
public:
    virtual void Draw(CDC* dc) = 0;

protected:
    void OnPaint();
    DECLARE_MESSAGE_MAP()
};

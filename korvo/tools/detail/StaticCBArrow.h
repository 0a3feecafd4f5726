// CStaticCBArrow: the drop-down arrow at the right edge of the choice button: a raised frame
// and a downward triangle, in the system colours, like the arrow of a combo box.
#pragma once

#include "korvo/tools/detail/StaticDraw.h"

class CStaticCBArrow : public CStaticDraw
{
public:
    void Draw(CDC* dc) override;
};

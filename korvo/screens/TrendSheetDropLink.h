// The trend graph window's settings sheet as the page views see it (the sheet lies above them):
// while the sheet is open the main window puts the page views into their variable-pick mode,
// the operator drags a variable from a page object, and the view drops its name at the release
// point on the sheet through this link. The sheet installs its side when it opens and removes
// it when it closes; without one a drop goes nowhere.
#pragma once

#include "platform/base/Seam.h"

#include "platform/base/Types.h"

class TrendSheetDropLink
{
public:
    virtual ~TrendSheetDropLink() = default;
    // The variable is assigned to the curve field under the screen point; a point over no
    // field assigns nothing (the sheet decides).
    virtual void DropVariable(POINT screenPoint, const char* name) = 0;
};

// The installed sheet side, else null.
template <> CSeam<TrendSheetDropLink>::Slot CSeam<TrendSheetDropLink>::s_slot;

// PickObjectFont: the font button of an object's property dialog.
#pragma once

#include "korvo/objects/KisRect.h"

#include "platform/base/Types.h"

class CWnd;

// The font dialog starts from the font of the object's slot `font` (the default font where the
// slot has none) at the design size; with `followsZoom` the size it shows is zoomed by the
// object's screen rectangle against its design rectangle (`byHeight`: by the height ratio
// alone). A confirmed choice becomes the design size, and `font` takes the slot of the chosen
// font in the application's tables. FALSE when cancelled.
BOOL PickObjectFont(CWnd* dialog, WORD& font, SHORT& designWidth, SHORT& designHeight,
                    const DESIGNRECT& design, const RECT& rect, BOOL followsZoom, BOOL byHeight);

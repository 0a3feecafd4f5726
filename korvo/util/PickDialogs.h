// The small choosers that property dialogs open on a field of the object they edit: a colour,
// a screen font with the design size it is kept at, a bitmap file. Each changes its field only
// when the user confirms, and says so.
#pragma once

#include "platform/base/String.h"
#include "platform/base/Types.h"
#include "platform/ui/Gdi.h"

class CWnd;

// The colour dialog with `colour` chosen at first; on OK the chosen colour goes into it.
BOOL PickColor(CWnd* parent, COLORREF& colour);

// The font dialog for screen fonts, starting from `font` at the design height and width. On
// OK the chosen height and width become the design values (held in 16 bits) and the chosen
// font goes into `font`; with `scale` its height and width are then the design values zoomed
// by the screen rectangle against the design rectangle (by the height ratio alone with
// `heightOnly`, else by the smaller ratio).
BOOL PickFont(CWnd* parent, LOGFONT& font, SHORT& designWidth, SHORT& designHeight, const RECT& design,
              const RECT& screen, BOOL scale, BOOL heightOnly);

// The open-file dialog for bitmaps starting at `fileName`; on OK the chosen path (the
// system's form) goes into it.
BOOL PickBitmapFile(CWnd* parent, CString& fileName);

// A font size (a LOGFONT height or width, negative for character heights) zoomed by `scale`
// and rounded to the nearest whole pixel, halves away from zero, so that a zoom of 1 keeps
// every size; within the 32-bit range, 0 for a scale that is no number.
LONG ZoomFontSize(LONG size, double scale);

// The zoom of a font kept at design size in a rectangle shown at screen size: the height
// ratio with `heightOnly`, else the smaller of the two ratios; 1 along an axis whose design
// extent is 0.
double FontZoom(const RECT& design, const RECT& screen, BOOL heightOnly);

// The colour, font and bitmap choosers of the property dialogs.
#include "korvo/util/PickDialogs.h"

#include "lang/Resource.h"

#include "platform/ui/ColorDialog.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/FontDialog.h"

#include <algorithm>
#include <climits>
#include <cmath>

// Runs the modal choosers for a colour, a font and a bitmap path, and does the arithmetic that
// turns a font's design size into its size on the screen. A chooser copies the dialog's result
// into the caller's arguments only after IDOK, so cancelling leaves them as they were. The font
// chooser derives one zoom from the two rectangles and applies it to the design height and width.
LONG ZoomFontSize(LONG size, double scale)
{
    const double zoomed = static_cast<double>(size) * scale;
    if (std::isnan(zoomed))
        return 0;
    // The cast below cuts towards zero, so the half carries the value's sign: -12 at 1.125 gives
    // -13.5, then -14.
    const double rounded = zoomed < 0 ? zoomed - 0.5 : zoomed + 0.5;
    // The limits are tested before the cast, since converting an out-of-range double to an integer
    // is undefined.
    if (rounded <= static_cast<double>(INT_MIN))
        return INT_MIN;
    if (rounded >= static_cast<double>(INT_MAX))
        return INT_MAX;
    return static_cast<LONG>(rounded);
}

double FontZoom(const RECT& design, const RECT& screen, BOOL heightOnly)
{
    const double designWidth = static_cast<double>(design.right) - design.left;
    const double designHeight = static_cast<double>(design.bottom) - design.top;
    const double sx =
        designWidth != 0 ? (static_cast<double>(screen.right) - screen.left) / designWidth : 1.0;
    const double sy =
        designHeight != 0 ? (static_cast<double>(screen.bottom) - screen.top) / designHeight : 1.0;
    // A design of 200 by 100 shown at 300 by 200 has ratios 1.5 and 2: the result is 1.5, or 2 by
    // height alone.
    return heightOnly ? sy : std::min(sx, sy);
}

BOOL PickColor(CWnd* parent, COLORREF& colour)
{
    CColorDialog dialog(colour & 0x00FFFFFF, CC_RGBINIT | CC_FULLOPEN, parent);
    if (dialog.DoModal() != IDOK)
        return FALSE;
    colour = dialog.GetColor();
    return TRUE;
}

namespace
{
SHORT ToShort(LONG value)
{
    return static_cast<SHORT>(std::clamp<LONG>(value, SHRT_MIN, SHRT_MAX));
}
} // namespace

BOOL PickFont(CWnd* parent, LOGFONT& font, SHORT& designWidth, SHORT& designHeight, const RECT& design,
              const RECT& screen, BOOL scale, BOOL heightOnly)
{
    LOGFONT initial = font;
    // On entry the font may hold zoomed sizes; starting from the design sizes keeps repeated zooms
    // from compounding.
    initial.lfHeight = designHeight;
    initial.lfWidth = designWidth;
    CFontDialog dialog(&initial, CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT | CF_EFFECTS, nullptr, parent);
    if (dialog.DoModal() != IDOK)
        return FALSE;
    LOGFONT chosen;
    dialog.GetCurrentFont(&chosen);
    designHeight = ToShort(chosen.lfHeight);
    designWidth = ToShort(chosen.lfWidth);
    font = chosen;
    font.lfHeight = designHeight;
    font.lfWidth = designWidth;
    if (scale)
    {
        const double zoom = FontZoom(design, screen, heightOnly);
        font.lfHeight = ZoomFontSize(designHeight, zoom);
        font.lfWidth = ZoomFontSize(designWidth, zoom);
    }
    return TRUE;
}

BOOL PickBitmapFile(CWnd* parent, CString& fileName)
{
    CString filter;
    CString title;
    filter.LoadString(IDS_BITMAP_FILTER);
    title.LoadString(IDS_BITMAP_OPEN_TITLE);
    CFileDialog dialog(TRUE, "bmp", fileName, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, filter, parent);
    // Only the pointer is stored, so the title string must outlive DoModal.
    dialog.m_ofn.lpstrTitle = title;
    if (dialog.DoModal() != IDOK)
        return FALSE;
    fileName = dialog.GetPathName();
    return TRUE;
}

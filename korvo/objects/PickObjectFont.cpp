// The object dialogs' font button.
#include "korvo/objects/detail/PickObjectFont.h"

#include "korvo/objects/ObjectLinks.h"
#include "korvo/util/DrawPrimitives.h"
#include "korvo/util/PickDialogs.h"

// Lets the user pick a font, starting from the application font that `font` names, or from the
// default if there is none. When PickFont fails, `font` stays as it was; otherwise it receives
// AddAppFont's result as a WORD.
BOOL PickObjectFont(CWnd* dialog, WORD& font, SHORT& designWidth, SHORT& designHeight,
                    const DESIGNRECT& design, const RECT& rect, BOOL followsZoom, BOOL byHeight)
{
    LOGFONT chosen;
    if (const LOGFONT* current = GetAppLogFont(font))
        chosen = *current;
    else
        SetDefaultLogFont(&chosen);
    const RECT designRect{design.left, design.top, design.right, design.bottom};
    if (!PickFont(dialog, chosen, designWidth, designHeight, designRect, rect, followsZoom, byHeight))
        return FALSE;
    font = static_cast<WORD>(AddAppFont(chosen));
    return TRUE;
}

// The line look controls that the frame and line dialogs share: the five pen style buttons, the
// transparent background switch and the background and line colour buttons. The items keep the
// style and the switch in fields of their own widths, hence the template.
#pragma once

#include "korvorep/core/ItemServices.h"

#include "lang/KorvoRepResource.h"

#include "platform/base/Types.h"
#include "platform/ui/Button.h"

class CWnd;

// Shows the pen style and the transparent switch. Wide pens draw solid: their style, gaps and
// gap colour mean nothing, so those controls are disabled for them.
void FillLineLookControls(CWnd& dialog, int transparent, int style, int width);

// TRUE when the command was one of these controls; `changed` then says whether the item changed
// (a notification other than a click changes nothing). A colour button counts as a change
// whether or not a colour was picked.
template <class Flag, class Style>
BOOL HandleLineLookCommand(CWnd& dialog, Flag& transparent, Style& style, COLORREF& bkColour,
                           COLORREF& lineColour, UINT id, UINT code, BOOL& changed)
{
    changed = FALSE;
    const bool isStyle = id >= IDC_REP_STYLE_SOLID && id <= IDC_REP_STYLE_DASH_DOT_DOT;
    if (!isStyle && id != IDC_REP_TRANSPARENT && id != IDC_REP_BK_COLOUR && id != IDC_REP_TEXT_COLOUR)
        return FALSE;
    if (code != BN_CLICKED)
        return TRUE;
    if (isStyle)
        style = static_cast<Style>(id - IDC_REP_STYLE_SOLID);
    else if (id == IDC_REP_TRANSPARENT)
        transparent = transparent ? 0 : 1;
    else
        PickColor(&dialog, id == IDC_REP_BK_COLOUR ? bkColour : lineColour);
    changed = TRUE;
    return TRUE;
}

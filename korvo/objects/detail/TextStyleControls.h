// The style controls of the text object's and the recipe text's property dialogs: the
// horizontal and vertical alignment, single line, no background, the font's zoom switches and
// the text and background colours. Both objects keep their flags in the same bits.
#pragma once

#include "platform/base/Types.h"

class CWnd;

// Fills and enables the style controls from `flags`; the layout and zoom switches only while
// the object itself is edited (mode 0), the vertical alignment only for a single line.
void UpdateTextStyleControls(CWnd& dialog, BYTE flags, int mode);
// A click on a style control: changes `flags` or picks a colour. FALSE for any other control.
BOOL HandleTextStyleClick(CWnd& dialog, int id, BYTE& flags, COLORREF& textColor, COLORREF& background);

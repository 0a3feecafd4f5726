// ChangeDialogFont: gives a window and all its children another font and scales their
// positions and sizes by the ratio of the fonts' average character widths and line heights.
#pragma once

class CFont;
class CWnd;

// Mode 0 keeps the window centred on its old centre, 1 keeps its top-left corner, 2 leaves the
// window's own size alone (only the children are scaled).
void ChangeDialogFont(CWnd* window, CFont* font, int mode);

// The controls of a button face in a property dialog: fill and its colour, text colour,
// alignments, single line, caption, font with its zoom switches, bitmap file with its
// alignment and transparency, and the frame. The button dialogs share them with their ids;
// each passes the fields of the face being edited.
#pragma once

#include "korvo/objects/KisRect.h"

#include "platform/base/String.h"
#include "platform/base/Types.h"

class CFaceButton;
class CWnd;

struct ButtonFaceFields
{
    DWORD* word = nullptr;
    COLORREF* textColor = nullptr;
    CString* caption = nullptr;
    WORD* bitmap = nullptr;
    WORD* font = nullptr;
    SHORT* fontHeight = nullptr;
    SHORT* fontWidth = nullptr;
    // The object's flag byte and its bits for the font zoom and the frame.
    BYTE* flags = nullptr;
    BYTE followsZoom = 0;
    BYTE zoomByHeight = 0;
    BYTE frame = 0;
    // The object's rectangles, for the font chooser's zoom.
    const DESIGNRECT* design = nullptr;
    const RECT* rect = nullptr;
};

// The fields of the face button's current look, its frame being the flag bit given.
ButtonFaceFields CurrentFaceFields(CFaceButton& button, BYTE frameFlag);

// The face's edit fields (they act when they lose the focus).
BOOL IsButtonFaceEditField(int id);
// Fills and enables the face controls; the zoom switches only in mode 0.
void UpdateButtonFaceControls(CWnd& dialog, const ButtonFaceFields& face, int mode);
// A click on a face control; FALSE for another control.
BOOL HandleButtonFaceClick(CWnd& dialog, const ButtonFaceFields& face, int id);
// A face edit field that lost the focus; FALSE for another control.
BOOL HandleButtonFaceEditDone(CWnd& dialog, const ButtonFaceFields& face, int id);

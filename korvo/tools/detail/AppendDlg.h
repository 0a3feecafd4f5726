// CAppendDlg: a dialog enlarged downwards by a few rows, with controls made in the added area.
// A deriving dialog says which window it is and how high a row is; positions of the controls are
// pixels from the added area's top left corner.
#pragma once

#include "platform/base/Rect.h"
#include "platform/base/Types.h"

class CButton;
class CEdit;
class CFont;
class CStatic;
class CWnd;

class CAppendDlg
{
public:
    virtual ~CAppendDlg() = default;

    // The height of one added row in pixels.
    virtual int GetRowHeight() const { return 20; }
    // The dialog window.
    virtual CWnd* GetDialog() = 0;
    // Enlarges the dialog by two rows, keeping its width, and records the added area.
    virtual void ExtendDialog();
    // The same to a new width, with the height given added.
    virtual void ExtendDialogTo(CSize size);
    virtual void ExtendDialogTo(int width, int addedHeight);

    // The controls, made in the added area; FALSE when the window cannot be made.
    virtual BOOL AppendEdit(UINT id, CEdit& edit, int x, int y, int cx, int cy);
    virtual BOOL AppendStatic(UINT id, CStatic& text, int x, int y, int cx, int cy);
    virtual BOOL AppendBitmap(UINT id, CStatic& picture, UINT bitmapId, int x, int y, int cx, int cy);
    // An icon of the resources, centred in the control.
    virtual BOOL AppendIcon(UINT id, CStatic& picture, UINT iconId, int x, int y, int cx, int cy);
    virtual BOOL AppendButton(UINT id, CButton& button, int x, int y, int cx, int cy);
    virtual BOOL AppendGroupBox(UINT id, CButton& box, int x, int y, int cx, int cy);
    // A radio button that starts a group; its owner checks it.
    virtual BOOL AppendRadioButton(UINT id, CButton& button, int x, int y, int cx, int cy);

    // The font (when given, with a redraw) and then the text.
    virtual void SetControlText(CWnd& control, LPCSTR text, CFont* font);
    // SetControlText with the number as "%ld".
    virtual void SetControlNumber(CWnd& control, long number, CFont* font);

    // The dialog's window rectangle when it was last enlarged; the added area on the screen and
    // in the dialog's client coordinates.
    CRect m_rectDialog;
    CRect m_rectAddedScreen;
    CRect m_rectAddedClient;

protected:
    // The rectangle in the dialog's client coordinates of a control placed in the added area.
    CRect AddedRect(int x, int y, int cx, int cy) const;
    BOOL AppendWindow(CWnd& control, LPCSTR className, LPCSTR text, DWORD style, UINT id, int x, int y,
                      int cx, int cy);
};

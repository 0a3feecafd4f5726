// The dialog manager by handle: dialog windows made from dialog templates (the dialog font,
// dialog units converted by it, one control per item), the default dialog procedure, the
// keyboard interface of dialogs (IsDialogMessage: Tab and Shift+Tab in creation order, arrow
// keys within a group, Enter for the default button, Escape for Cancel, mnemonics), and the
// functions on dialog items.
//
// Dialog units: the base units of a dialog come from its font as the original platform
// computes them: the horizontal unit is the average width of the 52 letters "A".."Z" and
// "a".."z" rounded to whole pixels ((width / 26 + 1) / 2), the vertical unit the font's cell
// height; x pixels = dialog units * base x / 4, y pixels = dialog units * base y / 8. The
// template's "MS Sans Serif" 8 is DejaVu Sans at 11 pixels (8 points at 96 dots per inch),
// whose base units are 7 x 13: layouts keep their proportions to the text.
#pragma once

#include "platform/ui/ControlMessages.h"
#include "platform/ui/res/DialogTemplate.h"
#include "platform/ui/WinUser.h"

// The dialog procedure: TRUE when it handled the message (the default procedure then does
// nothing more), FALSE for the default processing.
using DLGPROC = INT_PTR (*)(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// The class of dialog windows.
constexpr const char* WC_DIALOG = "#32770";

// Dialog messages.
constexpr UINT DM_GETDEFID = WM_USER + 0;
constexpr UINT DM_SETDEFID = WM_USER + 1;
constexpr UINT DM_REPOSITION = WM_USER + 2;
// DM_GETDEFID's high word when there is a default button.
constexpr WORD DC_HASDEFID = 0x534B;

// Creates a modeless dialog from a template (not shown unless the template has WS_VISIBLE).
// Its owner (a pop-up) or parent (DS_CONTROL or WS_CHILD) is `parent`. Items are created in
// template order, each gets the dialog font; then the dialog hears WM_INITDIALOG (wParam the
// first control that takes the focus, lParam `initParam`); nonzero moves the focus there.
// DS_CENTER centres it on its owner. Null when the window or an item could not be made.
HWND CreateDialogIndirectParam(HINSTANCE instance, const DialogTemplate& dialogTemplate, HWND parent,
                               DLGPROC dialogProc, LPARAM initParam);
// The same from the dialog resource `name` of a module.
HWND CreateDialogParam(HINSTANCE instance, LPCSTR name, HWND parent, DLGPROC dialogProc, LPARAM initParam);
// A modal dialog: the owner is disabled while the dialog runs its loop (WM_ENTERIDLE goes to
// the owner when the queue runs empty); returns EndDialog's result, -1 when the dialog could
// not be made.
INT_PTR DialogBoxIndirectParam(HINSTANCE instance, const DialogTemplate& dialogTemplate, HWND owner,
                               DLGPROC dialogProc, LPARAM initParam);
INT_PTR DialogBoxParam(HINSTANCE instance, LPCSTR name, HWND owner, DLGPROC dialogProc, LPARAM initParam);
// Ends a dialog: its loop ends with `result` (a modeless one is hidden).
BOOL EndDialog(HWND dialog, INT_PTR result);

// What a dialog does with a message its procedure leaves: WM_CLOSE is Cancel, WM_NEXTDLGCTL
// moves the focus, DM_GETDEFID/DM_SETDEFID keep the default button, the focus comes back to
// the control that last had it, the background is the 3-D face colour.
LRESULT DefDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// The dialog's keyboard interface for a message from the queue or input: TRUE when it was a
// dialog key that the dialog handled (the message must not be dispatched). A child dialog
// (DS_CONTROL, a property page) answers for the dialog it lies in.
BOOL IsDialogMessage(HWND dialog, MSG* msg);

// The next (or previous) control with WS_TABSTOP after `control` in creation order, looking
// into child dialogs; visible and enabled ones only; wraps around.
HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous);
// The next (or previous) control of control's group (from one WS_GROUP control to the next);
// visible and enabled ones only; wraps around within the group.
HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous);

// Dialog units to pixels by the dialog's font.
BOOL MapDialogRect(HWND dialog, LPRECT rect);
// The base units of the system font: MAKELONG(x, y).
LONG GetDialogBaseUnits();
// The base units of a font (null: the system font).
SIZE DialogBaseUnitsOfFont(HFONT font);
// A font for a template's FONT statement (DS_SETFONT); null without one. The caller owns it.
HFONT CreateDialogFont(const DialogTemplate& dialogTemplate);
// The client size in pixels of a dialog made from the template (its size in the units of
// its own font).
SIZE DialogTemplatePixelSize(const DialogTemplate& dialogTemplate);

LRESULT SendDlgItemMessage(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam);
BOOL SetDlgItemText(HWND dialog, int id, LPCSTR text);
UINT GetDlgItemText(HWND dialog, int id, LPSTR buffer, int maxCount);
BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned);
// The item's text as a number: leading and trailing blanks allowed, nothing else; translated
// is set FALSE (and 0 returned) for text that is no number or does not fit.
UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned);
BOOL CheckDlgButton(HWND dialog, int id, UINT check);
UINT IsDlgButtonChecked(HWND dialog, int id);
// Checks `checkId` and unchecks the other buttons from firstId to lastId.
BOOL CheckRadioButton(HWND dialog, int firstId, int lastId, int checkId);

// The dialog manager: dialog windows from templates with their font and base units, the
// default dialog procedure, the keyboard interface and the dialog item functions.
#include "platform/ui/DialogBox.h"

#include "platform/base/LastError.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/DC.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/GdiObject.h"
#include "platform/ui/KeyState.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/res/Resource.h"
#include "platform/ui/WinApp.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowClass.h"
#include "platform/ui/WindowMessage.h"
#include "platform/ui/Wnd.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace korvo::ui
{
// With the control windows.
void RegisterControlClasses();

namespace
{
// One record is built on the stack by CreateDialogIndirectParam and copied into g_dialogs when the
// window reaches WM_NCCREATE. From then on the copy in the map is the live one, so later changes
// have to go through FindDialog.
struct DialogData
{
    // A dialog that no window object of the program owns gets one (attached, not subclassed):
    // the messages for it pass a CDialog's PreTranslateMessage, its keyboard interface, and
    // it is a CDialog to code that takes it by handle.
    CDialog* keyboard = nullptr;
    DLGPROC proc = nullptr;
    LPARAM init = 0;
    // Written by EndDialog and read by DialogBoxIndirectParam once the modal loop has stopped.
    INT_PTR result = 0;
    bool ended = false;
    bool modal = false;
    // 0 means that no DM_SETDEFID has named a button; DefaultButtonId then searches the controls.
    UINT defId = 0;
    HFONT font = nullptr;
    // False for the stock system font, so that WM_NCDESTROY deletes just a font made for this
    // dialog.
    bool ownsFont = false;
    // Pixels per base unit: 4 horizontal dialog units span base.cx, 8 vertical ones span base.cy.
    SIZE base{0, 0};
    // May outlive the control it names; WM_SETFOCUS checks it with IsChild before using it.
    HWND lastFocus = nullptr;
};

// Inserting or erasing other dialogs leaves a pointer to a map element valid, but WM_NCDESTROY
// erases the dialog's own entry. Code that sends messages or runs a callback must look the entry
// up again before touching it.
std::map<HWND, DialogData> g_dialogs;
// The data of the dialog whose window is being made, taken at WM_NCCREATE.
DialogData* g_creatingDialog = nullptr;

// Null for a window that is no dialog, and for a dialog that is already destroyed.
DialogData* FindDialog(HWND hwnd)
{
    const auto it = g_dialogs.find(hwnd);
    return it == g_dialogs.end() ? nullptr : &it->second;
}

DWORD StyleOf(HWND hwnd)
{
    return static_cast<DWORD>(::GetWindowLong(hwnd, GWL_STYLE));
}

DWORD ExStyleOf(HWND hwnd)
{
    return static_cast<DWORD>(::GetWindowLong(hwnd, GWL_EXSTYLE));
}

bool IsControlParent(HWND hwnd)
{
    return (ExStyleOf(hwnd) & WS_EX_CONTROLPARENT) != 0;
}

// Usable as a stop: its own style shows it and leaves it enabled (the dialog itself may still
// be hidden while it is being set up).
bool IsUsable(HWND hwnd)
{
    const DWORD style = StyleOf(hwnd);
    return (style & WS_VISIBLE) && !(style & WS_DISABLED);
}

// Rounds halves away from zero and multiplies in 64 bits so that the product cannot overflow. 7
// units at a base of 6 give (42 + 2) / 4 = 11, and -7 units give -11. The divisor must be
// positive.
LONG MulDivRound(LONG value, LONG multiplier, LONG divisor)
{
    const long long product = static_cast<long long>(value) * multiplier;
    const long long half = divisor / 2;
    return static_cast<LONG>(product >= 0 ? (product + half) / divisor : (product - half) / divisor);
}

// Takes a snapshot of the direct children, so callers can send messages that change the window
// list while they walk the result.
std::vector<HWND> ChildrenOf(HWND parent)
{
    std::vector<HWND> children;
    for (HWND child = ::GetWindow(parent, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
        children.push_back(child);
    return children;
}

// The controls of a dialog in tab order: children in creation order, and the controls of a
// child dialog in its place.
void CollectControls(HWND parent, std::vector<HWND>& out)
{
    for (HWND child : ChildrenOf(parent))
    {
        if (IsControlParent(child))
        {
            // A hidden or disabled child dialog drops out with its whole contents. Plain controls
            // are collected whatever their state, so callers test IsUsable themselves.
            if (IsUsable(child))
                CollectControls(child, out);
        }
        else
            out.push_back(child);
    }
}

// The dialog a control's keys are for: past child dialogs to the one they lie in.
HWND OuterDialog(HWND dialog)
{
    // Climbs while the window is both a child and a control parent. A child window without
    // WS_EX_CONTROLPARENT therefore ends the climb at itself and keeps its own keyboard handling.
    while (dialog && (StyleOf(dialog) & WS_CHILD) && IsControlParent(dialog))
    {
        const HWND parent = ::GetParent(dialog);
        if (!parent)
            break;
        dialog = parent;
    }
    return dialog;
}

// Writes the control into the given dialog and into each dialog above it up to the first window
// that is not a child, so an outer dialog can also restore a focus that lay in a nested one.
// Windows without a DialogData are passed over.
void RememberFocus(HWND dialog, HWND control)
{
    for (HWND d = dialog; d; d = (StyleOf(d) & WS_CHILD) ? ::GetParent(d) : nullptr)
    {
        if (DialogData* data = FindDialog(d))
            data->lastFocus = control;
    }
}

void DlgSetFocus(HWND dialog, HWND control)
{
    if (!control)
        return;
    // A control with selectable text, such as an edit box, gets its whole text selected, so typing
    // replaces it.
    if (::SendMessage(control, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL)
        ::SendMessage(control, EM_SETSEL, 0, -1);
    // Recorded before SetFocus, because the focus handlers that SetFocus runs may already need the
    // new value.
    RememberFocus(dialog, control);
    ::SetFocus(control);
}

// The first character after "&" in a control's text ("&&" is a plain "&"), lower-cased.
char32_t TextMnemonic(const CString& text)
{
    const std::string& s = text.Str();
    // Stopping one short of the end means that a trailing "&" marks nothing and an empty text
    // yields 0.
    for (std::size_t i = 0; i + 1 < s.size(); ++i)
    {
        if (s[i] != '&')
            continue;
        if (s[i + 1] == '&')
        {
            // Steps over the second "&" so that it does not start a marker: "A && &B" gives 'b'.
            ++i;
            continue;
        }
        const auto lead = static_cast<unsigned char>(s[i + 1]);
        if (lead < 0x80)
            return static_cast<char32_t>(std::tolower(lead));
        // A character of several bytes is compared as it stands.
        char32_t cp = 0;
        // Decodes UTF-8: the lead byte tells how many bytes follow, and the mask keeps its payload
        // bits. For C3 A9, extra is 1, the lead gives 3, and (3 << 6) | 0x29 is 0xE9.
        int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : 1;
        cp = lead & (0x3F >> extra);
        // The size check ends the character early when the text is cut off in the middle of it.
        for (int k = 1; k <= extra && i + 1 + k < s.size(); ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(s[i + 1 + k]) & 0x3F);
        return cp;
    }
    return 0;
}

CString WindowTextOf(HWND hwnd)
{
    const int length = ::GetWindowTextLength(hwnd);
    // One byte more than the length, for the terminator that GetWindowText writes; the resize
    // below cuts the string to what was really copied.
    std::string buffer(static_cast<std::size_t>(length) + 1, '\0');
    const int copied = ::GetWindowText(hwnd, buffer.data(), length + 1);
    buffer.resize(static_cast<std::size_t>(std::max(0, copied)));
    return CString(buffer);
}

// A mnemonic: the control whose text marks the character (after the focus, wrapping); a
// label passes it to the control after it, a button is pressed.
bool DoMnemonic(HWND dialog, WPARAM character)
{
    char32_t wanted = static_cast<char32_t>(character);
    // Lower-cased in the same way as TextMnemonic does it, so that both sides of the comparison
    // match; characters from 0x80 up are compared exactly.
    if (wanted < 0x80)
        wanted = static_cast<char32_t>(std::tolower(static_cast<int>(wanted)));
    std::vector<HWND> controls;
    CollectControls(dialog, controls);
    if (controls.empty())
        return false;
    const HWND focus = ::GetFocus();
    auto start = std::find(controls.begin(), controls.end(), focus);
    // The search starts behind the focused control, or at 0 when the focus is not among the
    // controls. With 5 controls and the focus on index 4, first is 5 and the modulo wraps it to 0.
    // The focused control itself is tried last, so repeated presses cycle through controls that
    // share a letter.
    const std::size_t first =
        start == controls.end() ? 0 : static_cast<std::size_t>(start - controls.begin()) + 1;
    for (std::size_t n = 0; n < controls.size(); ++n)
    {
        const HWND control = controls[(first + n) % controls.size()];
        if (!IsUsable(control))
            continue;
        const LRESULT code = ::SendMessage(control, WM_GETDLGCODE, 0, 0);
        const DWORD style = StyleOf(control);
        // With SS_NOPREFIX an "&" in a label is ordinary text. The bit has that meaning for static
        // controls, so a control that also reports itself as a button is not skipped.
        if ((code & DLGC_STATIC) && (style & SS_NOPREFIX) && !(code & DLGC_BUTTON))
            continue;
        if (TextMnemonic(WindowTextOf(control)) != wanted)
            continue;
        if (code & DLGC_STATIC)
        {
            // A label or group box: the control that follows it takes the focus.
            const HWND next = ::GetNextDlgTabItem(dialog, control, FALSE);
            // GetNextDlgTabItem hands back the control it was given when it finds no tab stop. The
            // focus then stays where it is, but the character still counts as used.
            if (next && next != control)
                DlgSetFocus(dialog, next);
            return true;
        }
        // A push button is clicked without DlgSetFocus; check boxes and radio buttons further down
        // get the focus first and are then clicked.
        if (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON))
        {
            ::SendMessage(control, BM_CLICK, 0, 0);
            return true;
        }
        DlgSetFocus(dialog, control);
        if (code & DLGC_BUTTON)
            ::SendMessage(control, BM_CLICK, 0, 0);
        return true;
    }
    return false;
}

// Null when the focus is outside the dialog or on the dialog window itself, since IsChild is false
// for a window and itself.
HWND FocusedControlOf(HWND dialog)
{
    const HWND focus = ::GetFocus();
    return focus && ::IsChild(dialog, focus) ? focus : nullptr;
}

// The default button's id: the one DM_SETDEFID set, else the first default push button.
UINT DefaultButtonId(HWND dialog, DialogData* data)
{
    // An id set by DM_SETDEFID wins without a check that such a control exists.
    if (data && data->defId)
        return data->defId;
    // The search includes the controls of nested child dialogs, and the first one that reports
    // DLGC_DEFPUSHBUTTON decides.
    std::vector<HWND> controls;
    CollectControls(dialog, controls);
    for (HWND control : controls)
    {
        if (::SendMessage(control, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON)
            return static_cast<UINT>(::GetDlgCtrlID(control));
    }
    return 0;
}

void PressButton(HWND dialog, int id, HWND button)
{
    // A disabled button beeps and sends nothing. A null button passes, so Enter and Escape still
    // send their command with a null control handle in a dialog that has no such button.
    if (button && !::IsWindowEnabled(button))
    {
        ::MessageBeep(0);
        return;
    }
    ::SendMessage(dialog, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED),
                  reinterpret_cast<LPARAM>(button));
}

void PressEnter(HWND dialog)
{
    const HWND focus = FocusedControlOf(dialog);
    const LRESULT code = focus ? ::SendMessage(focus, WM_GETDLGCODE, 0, 0) : 0;
    if (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON))
    {
        // A focused push button takes precedence over the default button. Its command goes to its
        // direct parent, which may be a child dialog rather than the one that handles the key.
        PressButton(::GetParent(focus), ::GetDlgCtrlID(focus), focus);
        return;
    }
    // Asked by message, so a dialog procedure can supply its own answer. Without DC_HASDEFID in
    // the high word the id falls back to IDOK.
    const LRESULT def = ::SendMessage(dialog, DM_GETDEFID, 0, 0);
    const int id = HIWORD(static_cast<DWORD>(def)) == DC_HASDEFID ? LOWORD(static_cast<DWORD>(def)) : IDOK;
    PressButton(dialog, id, ::GetDlgItem(dialog, id));
}

void RegisterDialogClass()
{
    // Runs for each dialog that is created; the lookup makes the later calls do nothing.
    WNDCLASS existing{};
    if (::GetClassInfo(nullptr, WC_DIALOG, &existing))
        return;
    WNDCLASS wc{};
    wc.style = CS_DBLCLKS | CS_SAVEBITS;
    // Windows of this class reach DefDlgProc directly, and that is where WM_NCCREATE picks up
    // their DialogData.
    wc.lpfnWndProc = ::DefDlgProc;
    wc.hCursor = ::LoadCursor(nullptr, IDC_ARROW);
    // A class background may be a system colour index plus one; the one keeps index 0 apart from a
    // null brush.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<std::uintptr_t>(COLOR_3DFACE + 1));
    wc.lpszClassName = WC_DIALOG;
    ::RegisterClass(&wc);
}

// Sets the client area to the size the template asks for, whatever frame the window has.
void SetClientSize(HWND hwnd, int width, int height)
{
    RECT window{};
    RECT client{};
    ::GetWindowRect(hwnd, &window);
    ::GetClientRect(hwnd, &client);
    // Adds to the outer size what the client area lacks. If a 300x200 window has a 294x171 client
    // area and 300x200 is wanted, dx is 6 and dy 29, and the window becomes 306x229.
    const int dx = width - (client.right - client.left);
    const int dy = height - (client.bottom - client.top);
    if (dx != 0 || dy != 0)
        ::SetWindowPos(hwnd, nullptr, 0, 0, window.right - window.left + dx, window.bottom - window.top + dy,
                       SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

CString ItemText(const DialogItemTemplate& item)
{
    // A numeric resource reference becomes text in the usual "#" form: id 101 gives "#101".
    if (item.text.IsId())
        return CString("#") + CString(std::to_string(item.text.GetId()));
    return item.text.GetName();
}
} // namespace
} // namespace korvo::ui

using namespace korvo::ui;

// ---- Fonts and units ----

HFONT CreateDialogFont(const DialogTemplate& dialogTemplate)
{
    // Null tells the caller that the template asks for no font of its own; the stock system font
    // then takes its place.
    if (!(dialogTemplate.style & DS_SETFONT) || dialogTemplate.faceName.IsEmpty())
        return nullptr;
    CDC screen;
    screen.CreateCompatibleDC(nullptr);
    const int dpi = screen.GetDeviceCaps(LOGPIXELSY) > 0 ? screen.GetDeviceCaps(LOGPIXELSY) : 96;
    LOGFONT logFont{};
    // A negative height asks for the character height rather than the cell height. 8 points at 96
    // dpi are 768 / 72, rounded to 11, so lfHeight is -11.
    logFont.lfHeight = -MulDivRound(dialogTemplate.pointSize, dpi, 72);
    logFont.lfWeight = dialogTemplate.weight ? dialogTemplate.weight : FW_NORMAL;
    logFont.lfItalic = dialogTemplate.italic;
    logFont.lfCharSet = dialogTemplate.charSet ? dialogTemplate.charSet : DEFAULT_CHARSET;
    const CString& face = dialogTemplate.faceName;
    // Leaves room for the terminator, which the zeroed LOGFONT already holds; a longer face name
    // is cut.
    const int length = std::min(face.GetLength(), LF_FACESIZE - 1);
    std::copy_n(face.GetString(), length, logFont.lfFaceName);
    CFont font;
    if (!font.CreateFontIndirect(&logFont))
        return nullptr;
    // Detach keeps the CFont destructor from deleting the handle, which now belongs to the caller.
    return static_cast<HFONT>(font.Detach());
}

SIZE DialogBaseUnitsOfFont(HFONT font)
{
    CDC screen;
    if (!screen.CreateCompatibleDC(nullptr))
        return SIZE{6, 13};
    HGDIOBJ chosen = font ? static_cast<HGDIOBJ>(font) : ::GetStockObject(SYSTEM_FONT);
    HGDIOBJ old = screen.SelectObject(chosen);
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    const SIZE extent = screen.GetTextExtent(kAlphabet, 52);
    TEXTMETRIC metrics{};
    screen.GetTextMetrics(&metrics);
    // The font must leave the DC before it can be deleted, and DialogTemplatePixelSize deletes it
    // right after this call.
    if (old)
        screen.SelectObject(old);
    // The 52 letters divided by 26 give twice the average width, and (n + 1) / 2 halves that with
    // rounding. An extent of 338 gives 13 and then 7; an extent of 312 gives 12 and then 6.
    SIZE base{(extent.cx / 26 + 1) / 2, metrics.tmHeight};
    if (base.cx <= 0 || base.cy <= 0)
        base = SIZE{6, 13};
    return base;
}

SIZE DialogTemplatePixelSize(const DialogTemplate& dialogTemplate)
{
    const HFONT font = CreateDialogFont(dialogTemplate);
    const SIZE base = DialogBaseUnitsOfFont(font);
    if (font)
        ::DeleteObject(font);
    // This is the client size, without the frame, from the same arithmetic that
    // CreateDialogIndirectParam uses. A template of 200x100 units with a base of 6x13 gives
    // 300x163 pixels.
    return SIZE{MulDivRound(dialogTemplate.cx, base.cx, 4), MulDivRound(dialogTemplate.cy, base.cy, 8)};
}

LONG GetDialogBaseUnits()
{
    // Measured once with the system font and kept for the life of the process; the width goes in
    // the low word and the height in the high word.
    static const SIZE base = DialogBaseUnitsOfFont(nullptr);
    return MAKELONG(static_cast<WORD>(base.cx), static_cast<WORD>(base.cy));
}

BOOL MapDialogRect(HWND dialog, LPRECT rect)
{
    if (!rect)
        return FALSE;
    SIZE base{};
    // A dialog converts with the units of its own font. Another existing window gets the system
    // font's units, and a handle that is no window fails.
    if (DialogData* data = FindDialog(dialog))
        base = data->base;
    else
    {
        if (!::IsWindow(dialog))
        {
            ::SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        const LONG units = ::GetDialogBaseUnits();
        base = SIZE{LOWORD(static_cast<DWORD>(units)), HIWORD(static_cast<DWORD>(units))};
    }
    // The edges are converted, not the size, so a width can differ by a pixel from the same width
    // converted alone. With a base of 6, edges 7 and 14 become 11 and 21, a width of 10, while a
    // width of 7 converts to 11.
    rect->left = MulDivRound(rect->left, base.cx, 4);
    rect->right = MulDivRound(rect->right, base.cx, 4);
    rect->top = MulDivRound(rect->top, base.cy, 8);
    rect->bottom = MulDivRound(rect->bottom, base.cy, 8);
    return TRUE;
}

// ---- Creating ----

HWND CreateDialogIndirectParam(HINSTANCE instance, const DialogTemplate& dialogTemplate, HWND parent,
                               DLGPROC dialogProc, LPARAM initParam)
{
    RegisterControlClasses();
    RegisterDialogClass();
    DialogData data;
    data.proc = dialogProc;
    data.init = initParam;
    data.font = CreateDialogFont(dialogTemplate);
    // Set before the stock font replaces a null one below; setting it later would have the dialog
    // delete a stock object.
    data.ownsFont = data.font != nullptr;
    data.base = DialogBaseUnitsOfFont(data.font);
    if (!data.font)
        data.font = static_cast<HFONT>(::GetStockObject(SYSTEM_FONT));

    DWORD style = dialogTemplate.style;
    DWORD exStyle = dialogTemplate.exStyle;
    if (style & DS_CONTROL)
    {
        // A DS_CONTROL dialog becomes a page inside its parent. WS_EX_CONTROLPARENT makes
        // CollectControls descend into it and OuterDialog climb past it, so Tab runs through both
        // as one dialog.
        style = (style & ~static_cast<DWORD>(WS_POPUP | WS_CAPTION | WS_SYSMENU)) | WS_CHILD;
        exStyle |= WS_EX_CONTROLPARENT;
    }
    if (style & DS_MODALFRAME)
        exStyle |= WS_EX_DLGMODALFRAME;
    // Taken after the DS_CONTROL change, so a page counts as a child even if the template did not
    // say WS_CHILD.
    const bool child = (style & WS_CHILD) != 0;
    // Position and size convert separately (as the system's dialog manager does), so that a
    // size in units is always the same size in pixels.
    POINT origin{MulDivRound(dialogTemplate.x, data.base.cx, 4),
                 MulDivRound(dialogTemplate.y, data.base.cy, 8)};
    // A popup's template position is relative to its owner's client area, unless DS_ABSALIGN says
    // it is already in screen coordinates. A child's stays relative to its parent.
    if (!child && parent && !(style & DS_ABSALIGN))
        ::ClientToScreen(parent, &origin);
    const int width = MulDivRound(dialogTemplate.cx, data.base.cx, 4);
    const int height = MulDivRound(dialogTemplate.cy, data.base.cy, 8);
    const char* className =
        dialogTemplate.className.IsEmpty() ? WC_DIALOG : dialogTemplate.className.GetString();

    // Saved and restored because a dialog can be made while the creation of another is still
    // pending.
    DialogData* const previous = g_creatingDialog;
    g_creatingDialog = &data;
    // WS_VISIBLE is held back so that the dialog does not appear before its controls, fonts and
    // focus are in place.
    const HWND hwnd = ::CreateWindowEx(
        exStyle, className, dialogTemplate.caption, style & ~static_cast<DWORD>(WS_VISIBLE), origin.x,
        origin.y, width, height, parent, nullptr, instance, reinterpret_cast<LPVOID>(initParam));
    g_creatingDialog = previous;
    if (!hwnd)
    {
        if (data.ownsFont)
            ::DeleteObject(data.font);
        return nullptr;
    }
    // A window of a class of its own that never passed through the default procedure.
    if (!FindDialog(hwnd))
        g_dialogs[hwnd] = data;
    // A window object already bound during creation, as CDialogBar binds itself through
    // AfxHookWindowCreate, stays in charge. Otherwise the CDialog made here belongs to the
    // DialogData and is deleted at WM_NCDESTROY.
    if (!CWnd::FromHandlePermanent(hwnd))
    {
        auto* keyboard = new CDialog;
        if (keyboard->Attach(hwnd))
            FindDialog(hwnd)->keyboard = keyboard;
        else
            delete keyboard;
    }
    const HFONT font = data.font;
    const SIZE base = data.base;
    // CreateWindowEx took width and height as the outer size, while the template means the client
    // area.
    SetClientSize(hwnd, width, height);
    ::SendMessage(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);

    // The order of the items in the template becomes the creation order, and with it the tab
    // order.
    for (const DialogItemTemplate& item : dialogTemplate.items)
    {
        const int x = MulDivRound(item.x, base.cx, 4);
        const int y = MulDivRound(item.y, base.cy, 8);
        const int cx = MulDivRound(item.cx, base.cx, 4);
        const int cy = MulDivRound(item.cy, base.cy, 8);
        const CString text = ItemText(item);
        const HWND control =
            ::CreateWindowEx(item.exStyle | WS_EX_NOPARENTNOTIFY, item.className, text,
                             (item.style | WS_CHILD) & ~static_cast<DWORD>(WS_POPUP), x, y, cx, cy, hwnd,
                             reinterpret_cast<HMENU>(static_cast<UINT_PTR>(item.id)), instance, nullptr);
        // Making a control sends messages whose handlers may destroy the dialog. Its data and font
        // are then already released by WM_NCDESTROY, so nothing is left to clean up here.
        if (!::IsWindow(hwnd))
            return nullptr;
        if (!control)
        {
            // DS_NOFAILCREATE leaves the failed control out and goes on; without it one failed
            // control gives up the whole dialog.
            if (dialogTemplate.style & DS_NOFAILCREATE)
                continue;
            std::fprintf(stderr, "dialog item %u of class \"%s\" could not be made\n",
                         static_cast<unsigned>(item.id), item.className.GetString());
            ::DestroyWindow(hwnd);
            return nullptr;
        }
        ::SendMessage(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    }

    // Done after the size is final and before WM_INITDIALOG, so a handler can still move the
    // dialog.
    if (!child && (dialogTemplate.style & DS_CENTER))
    {
        if (CWnd* wnd = CWnd::FromHandle(hwnd))
            wnd->CenterWindow();
    }
    // Works although the dialog is still hidden, because IsUsable looks at each control's own
    // style bits. Null when there is no tab stop.
    const HWND first = ::GetNextDlgTabItem(hwnd, nullptr, FALSE);
    // A nonzero answer lets this function focus the first control. Zero means that the handler
    // chose the focus itself, and that choice is remembered below. The handler may also have
    // destroyed the dialog, hence the IsWindow checks that follow.
    const LRESULT focusFirst = ::SendMessage(hwnd, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), initParam);
    if (!::IsWindow(hwnd))
        return nullptr;
    if (focusFirst && first && ::IsWindow(first))
        DlgSetFocus(hwnd, first);
    else if (const HWND focus = FocusedControlOf(hwnd))
        RememberFocus(hwnd, focus);
    if ((dialogTemplate.style & WS_VISIBLE) && ::IsWindow(hwnd))
        ::ShowWindow(hwnd, SW_SHOWNORMAL);
    // Showing the window runs handlers too, so the handle is checked once more before it is
    // returned.
    return ::IsWindow(hwnd) ? hwnd : nullptr;
}

HWND CreateDialogParam(HINSTANCE instance, LPCSTR name, HWND parent, DLGPROC dialogProc, LPARAM initParam)
{
    DialogTemplate dialogTemplate;
    if (!LoadDialogTemplate(instance, name, dialogTemplate))
        return nullptr;
    return ::CreateDialogIndirectParam(instance, dialogTemplate, parent, dialogProc, initParam);
}

INT_PTR DialogBoxIndirectParam(HINSTANCE instance, const DialogTemplate& dialogTemplate, HWND owner,
                               DLGPROC dialogProc, LPARAM initParam)
{
    // The top-level window is the one to disable; disabling a child alone would leave the rest of
    // its window open to input.
    if (HWND top = owner ? ::GetAncestor(owner, GA_ROOT) : nullptr)
        owner = top;
    // An owner that is already disabled, for instance by an outer modal dialog, is left alone here
    // and is not enabled at the end either.
    const bool disable = owner && ::IsWindowEnabled(owner);
    if (disable)
        ::EnableWindow(owner, FALSE);
    // Works on a copy without WS_VISIBLE, because MLF_SHOWONIDLE leaves the first showing to the
    // modal loop.
    DialogTemplate hidden = dialogTemplate;
    hidden.style &= ~static_cast<DWORD>(WS_VISIBLE);
    const HWND hwnd = ::CreateDialogIndirectParam(instance, hidden, owner, dialogProc, initParam);
    INT_PTR result = -1;
    if (hwnd)
    {
        if (DialogData* data = FindDialog(hwnd))
            data->modal = true;
        DWORD flags = MLF_SHOWONIDLE;
        if (dialogTemplate.style & DS_NOIDLEMSG)
            flags |= MLF_NOIDLEMSG;
        const DialogData* data = FindDialog(hwnd);
        // EndDialog may already have been called in WM_INITDIALOG; the loop is then skipped and
        // the stored result is returned.
        if (data && !data->ended)
        {
            // The condition looks the dialog up anew at each test, so a dialog destroyed inside
            // the loop ends it instead of leaving a dangling pointer.
            RunModalMessageLoop(hwnd, owner, MSGF_DIALOGBOX, flags, [hwnd] {
                const DialogData* d = FindDialog(hwnd);
                return d && !d->ended ? TRUE : FALSE;
            });
        }
        data = FindDialog(hwnd);
        // A dialog destroyed without its data surviving gives -1, the same value as a failed
        // creation.
        result = data ? data->result : -1;
        // The session ends: as if the user cancelled.
        if (data && !data->ended && korvo::ui::IsSessionEnding())
            result = IDCANCEL;
        if (::IsWindow(hwnd))
            ::ShowWindow(hwnd, SW_HIDE);
    }
    // The owner is enabled before the dialog is destroyed, since a disabled window cannot take
    // over the activation and another program's window might get it.
    if (disable)
        ::EnableWindow(owner, TRUE);
    if (owner && hwnd && ::GetActiveWindow() == hwnd)
        ::SetActiveWindow(owner);
    if (hwnd && ::IsWindow(hwnd))
        ::DestroyWindow(hwnd);
    return result;
}

INT_PTR DialogBoxParam(HINSTANCE instance, LPCSTR name, HWND owner, DLGPROC dialogProc, LPARAM initParam)
{
    DialogTemplate dialogTemplate;
    // A template that cannot be loaded gives the same -1 as a dialog that could not be made.
    if (!LoadDialogTemplate(instance, name, dialogTemplate))
        return -1;
    return ::DialogBoxIndirectParam(instance, dialogTemplate, owner, dialogProc, initParam);
}

BOOL EndDialog(HWND dialog, INT_PTR result)
{
    DialogData* data = FindDialog(dialog);
    if (!data)
    {
        ::SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // Records the result and leaves the window in existence; for a modal dialog
    // DialogBoxIndirectParam hides and destroys it after the loop. A second call before that
    // replaces the result.
    data->result = result;
    data->ended = true;
    const CWnd* wnd = CWnd::FromHandlePermanent(dialog);
    // A dialog can be modal in two ways: run by DialogBoxIndirectParam, or run by its window
    // object's own loop, which WF_MODALLOOP marks.
    const bool modal = data->modal || (wnd && (wnd->m_nFlags & WF_MODALLOOP));
    if (!modal)
        ::ShowWindow(dialog, SW_HIDE);
    // Wakes a loop that waits for input.
    ::PostMessage(dialog, WM_NULL, 0, 0);
    return TRUE;
}

// ---- The default procedure ----

LRESULT DefDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE && g_creatingDialog && !FindDialog(dialog))
    {
        g_dialogs[dialog] = *g_creatingDialog;
        // Cleared once taken, so that a window made during the rest of this creation does not
        // receive the same data.
        g_creatingDialog = nullptr;
    }
    DialogData* data = FindDialog(dialog);
    if (data && data->proc)
    {
        const INT_PTR handled = data->proc(dialog, message, wParam, lParam);
        if (handled)
            return message == WM_INITDIALOG ? handled : static_cast<LRESULT>(handled);
        // Stops here because the default below answers TRUE, which would move the focus away from
        // where the procedure put it.
        if (message == WM_INITDIALOG)
            return FALSE;
        // The procedure may have destroyed the dialog, and the earlier pointer with it.
        data = FindDialog(dialog);
    }
    switch (message)
    {
    case WM_INITDIALOG:
        return TRUE;
    case WM_CLOSE: {
        // Closing is turned into a Cancel command rather than destroying the window, so the
        // dialog's own cancel code decides. A disabled Cancel button blocks it with a beep.
        const HWND cancel = ::GetDlgItem(dialog, IDCANCEL);
        if (cancel && !::IsWindowEnabled(cancel))
        {
            ::MessageBeep(0);
            return 0;
        }
        ::SendMessage(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
        return 0;
    }
    case WM_NEXTDLGCTL: {
        HWND target = nullptr;
        // A nonzero low word of lParam means that wParam is the control's handle; otherwise wParam
        // is a direction, nonzero for the previous tab stop.
        if (LOWORD(static_cast<DWORD>(lParam)))
            target = reinterpret_cast<HWND>(wParam);
        else
            target = ::GetNextDlgTabItem(dialog, FocusedControlOf(dialog), wParam != 0);
        DlgSetFocus(dialog, target);
        return 0;
    }
    case DM_GETDEFID: {
        const UINT id = DefaultButtonId(dialog, data);
        return id ? MAKELRESULT(static_cast<WORD>(id), DC_HASDEFID) : 0;
    }
    case DM_SETDEFID: {
        // Read before defId changes, because afterwards DefaultButtonId would report the new id
        // and the old button would keep its default look.
        const UINT old = DefaultButtonId(dialog, data);
        if (data)
            data->defId = static_cast<UINT>(wParam);
        if (old && old != wParam)
        {
            if (HWND button = ::GetDlgItem(dialog, static_cast<int>(old));
                button && (::SendMessage(button, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON))
                ::SendMessage(button, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
        }
        // The style changes just for a push button that is not yet drawn as default; other kinds
        // of control keep theirs.
        if (HWND button = ::GetDlgItem(dialog, static_cast<int>(wParam));
            button && (::SendMessage(button, WM_GETDLGCODE, 0, 0) & DLGC_UNDEFPUSHBUTTON))
            ::SendMessage(button, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
        return TRUE;
    }
    case DM_REPOSITION:
        return 0;
    case WM_SETFOCUS: {
        // The focus goes back to the control that had it, else to the first one.
        HWND target =
            data && data->lastFocus && ::IsChild(dialog, data->lastFocus) ? data->lastFocus : nullptr;
        if (!target)
            target = ::GetNextDlgTabItem(dialog, nullptr, FALSE);
        if (target && target != dialog)
            DlgSetFocus(dialog, target);
        return 0;
    }
    case WM_ACTIVATE:
        // Kept while the dialog is inactive, so that WM_SETFOCUS can give the focus back to the
        // same control.
        if (LOWORD(wParam) == WA_INACTIVE)
        {
            if (const HWND focus = FocusedControlOf(dialog))
                RememberFocus(dialog, focus);
        }
        return ::DefWindowProc(dialog, message, wParam, lParam);
    case WM_SHOWWINDOW:
        // Hiding can take the focus away as well, so it is recorded here for the next showing.
        if (!wParam)
        {
            if (const HWND focus = FocusedControlOf(dialog))
                RememberFocus(dialog, focus);
        }
        return ::DefWindowProc(dialog, message, wParam, lParam);
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(data ? data->font : nullptr);
    case WM_NCDESTROY: {
        if (data && data->ownsFont)
            ::DeleteObject(data->font);
        if (data && data->keyboard)
        {
            // Detached first, so that deleting the object does not act on a window that is already
            // being destroyed.
            data->keyboard->Detach();
            delete data->keyboard;
        }
        // Erasing invalidates data, so it has to follow the last use of it.
        g_dialogs.erase(dialog);
        return ::DefWindowProc(dialog, message, wParam, lParam);
    }
    default:
        return ::DefWindowProc(dialog, message, wParam, lParam);
    }
}

// ---- The keyboard interface ----

HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous)
{
    std::vector<HWND> controls;
    CollectControls(dialog, controls);
    if (controls.empty())
        return nullptr;
    const auto isStop = [](HWND hwnd) { return IsUsable(hwnd) && (StyleOf(hwnd) & WS_TABSTOP); };
    const auto count = static_cast<std::ptrdiff_t>(controls.size());
    auto at = std::find(controls.begin(), controls.end(), control);
    // An unknown or null control starts just outside the list. With 5 controls, going forward from
    // -1 gives index 0, and going back from 5 gives (5 - 1 + 5) % 5 = 4.
    std::ptrdiff_t index = at == controls.end() ? (previous ? count : -1) : at - controls.begin();
    // Makes one full round, so the starting control is tested last and is found again when it is
    // the sole stop.
    for (std::ptrdiff_t n = 0; n < count; ++n)
    {
        index = previous ? (index - 1 + count) % count : (index + 1) % count;
        if (isStop(controls[static_cast<std::size_t>(index)]))
            return controls[static_cast<std::size_t>(index)];
    }
    // Without any stop the caller gets its own argument back, which may be null.
    return control;
}

HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous)
{
    if (!control)
        return ::GetNextDlgTabItem(dialog, nullptr, previous);
    // The group is sought among the control's real siblings, which may lie in a child dialog.
    const HWND parent = ::GetParent(control);
    std::vector<HWND> siblings = ChildrenOf(parent ? parent : dialog);
    const auto at = std::find(siblings.begin(), siblings.end(), control);
    if (at == siblings.end())
        return control;
    // The group: from its WS_GROUP control up to the next one.
    auto first = at;
    // Without a WS_GROUP control before it, the group begins at the first sibling.
    while (first != siblings.begin() && !(StyleOf(*first) & WS_GROUP))
        --first;
    // Starts behind the control so that its own WS_GROUP does not end the group. For siblings A
    // (group), B, C, D (group) and control B, the group is A, B, C, and moving on from C wraps to
    // A.
    auto last = at + 1;
    while (last != siblings.end() && !(StyleOf(*last) & WS_GROUP))
        ++last;
    std::vector<HWND> group(first, last);
    const auto count = static_cast<std::ptrdiff_t>(group.size());
    std::ptrdiff_t index = std::find(group.begin(), group.end(), control) - group.begin();
    // Tries the others in the group but not the control itself, which is returned when none of
    // them is usable.
    for (std::ptrdiff_t n = 1; n < count; ++n)
    {
        index = previous ? (index - 1 + count) % count : (index + 1) % count;
        if (IsUsable(group[static_cast<std::size_t>(index)]))
            return group[static_cast<std::size_t>(index)];
    }
    return control;
}

BOOL IsDialogMessage(HWND dialog, MSG* msg)
{
    if (!dialog || !msg || !::IsWindow(dialog))
        return FALSE;
    // Keys in a child dialog are handled by the enclosing one, so that Tab can leave the page and
    // Enter reaches the outer default button.
    dialog = OuterDialog(dialog);
    if (msg->hwnd != dialog && !::IsChild(dialog, msg->hwnd))
        return FALSE;
    switch (msg->message)
    {
    case WM_KEYDOWN: {
        // The control is asked first and gets the message itself, so its answer can depend on the
        // key. A FALSE from this function leaves the message for the caller to dispatch as usual.
        const LRESULT code =
            ::SendMessage(msg->hwnd, WM_GETDLGCODE, msg->wParam, reinterpret_cast<LPARAM>(msg));
        if (code & DLGC_WANTALLKEYS)
            return FALSE;
        switch (msg->wParam)
        {
        case VK_TAB: {
            if (code & DLGC_WANTTAB)
                return FALSE;
            // A negative value means that the high bit is set: Shift is down.
            const bool back = ::GetKeyState(VK_SHIFT) < 0;
            const HWND next = ::GetNextDlgTabItem(dialog, FocusedControlOf(dialog), back ? TRUE : FALSE);
            DlgSetFocus(dialog, next);
            return TRUE;
        }
        case VK_LEFT:
        case VK_UP:
        case VK_RIGHT:
        case VK_DOWN: {
            if (code & DLGC_WANTARROWS)
                return FALSE;
            const HWND focus = FocusedControlOf(dialog);
            // With no control focused the arrow key has nowhere to go, yet it still counts as
            // handled.
            if (!focus)
                return TRUE;
            const bool back = msg->wParam == VK_LEFT || msg->wParam == VK_UP;
            const HWND next = ::GetNextDlgGroupItem(dialog, focus, back ? TRUE : FALSE);
            if (next && next != focus)
            {
                DlgSetFocus(dialog, next);
                // An automatic radio button is checked by moving onto it.
                if ((::SendMessage(next, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON) &&
                    (StyleOf(next) & BS_TYPEMASK) == BS_AUTORADIOBUTTON)
                    ::SendMessage(next, BM_CLICK, 0, 0);
            }
            return TRUE;
        }
        case VK_RETURN:
            PressEnter(dialog);
            return TRUE;
        case VK_ESCAPE: {
            // Escape sends IDCANCEL even when there is no Cancel button; a disabled one beeps
            // instead.
            const HWND cancel = ::GetDlgItem(dialog, IDCANCEL);
            PressButton(dialog, IDCANCEL, cancel);
            return TRUE;
        }
        default:
            return FALSE;
        }
    }
    case WM_CHAR: {
        const LRESULT code =
            ::SendMessage(msg->hwnd, WM_GETDLGCODE, msg->wParam, reinterpret_cast<LPARAM>(msg));
        if (code & DLGC_WANTALLKEYS)
            return FALSE;
        // The keys themselves were the dialog's.
        if ((msg->wParam == '\t' && !(code & DLGC_WANTTAB)) || msg->wParam == '\r' || msg->wParam == 0x1B)
            return TRUE;
        // A control that takes characters, such as an edit box, receives letters as text;
        // elsewhere a plain letter works as a mnemonic without Alt.
        if (code & DLGC_WANTCHARS)
            return FALSE;
        if (msg->wParam < 0x20)
            return FALSE;
        return DoMnemonic(dialog, msg->wParam) ? TRUE : FALSE;
    }
    case WM_SYSCHAR:
        // Alt with a letter skips the control's wishes, so mnemonics also work from inside an edit
        // box. FALSE when nothing matches leaves the key to the normal handling.
        return DoMnemonic(dialog, msg->wParam) ? TRUE : FALSE;
    default:
        return FALSE;
    }
}

// ---- Items ----

LRESULT SendDlgItemMessage(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam)
{
    const HWND item = ::GetDlgItem(dialog, id);
    // 0 for a missing control looks the same as a control that answers 0.
    return item ? ::SendMessage(item, message, wParam, lParam) : 0;
}

BOOL SetDlgItemText(HWND dialog, int id, LPCSTR text)
{
    const HWND item = ::GetDlgItem(dialog, id);
    return item ? ::SetWindowText(item, text) : FALSE;
}

UINT GetDlgItemText(HWND dialog, int id, LPSTR buffer, int maxCount)
{
    // Emptied first, so that a missing control leaves an empty string rather than old contents.
    if (buffer && maxCount > 0)
        buffer[0] = '\0';
    const HWND item = ::GetDlgItem(dialog, id);
    return item ? static_cast<UINT>(::GetWindowText(item, buffer, maxCount)) : 0;
}

BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned)
{
    // The longest text, "-2147483648", takes 12 bytes with its terminator.
    char text[16];
    if (isSigned)
        std::snprintf(text, sizeof text, "%d", static_cast<int>(value));
    else
        std::snprintf(text, sizeof text, "%u", value);
    return ::SetDlgItemText(dialog, id, text);
}

// Every failure returns 0, so translated is the one way to tell a failure from a real zero.
UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned)
{
    if (translated)
        *translated = FALSE;
    const HWND item = ::GetDlgItem(dialog, id);
    if (!item)
        return 0;
    const std::string text = WindowTextOf(item).Str();
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    // Without isSigned the "-" is not skipped, so the digit check below rejects the text.
    if (i < text.size() && text[i] == '-' && isSigned)
    {
        negative = true;
        ++i;
    }
    const std::size_t digits = i;
    long long value = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9')
    {
        value = value * 10 + (text[i] - '0');
        // Tested after each digit, so that a long row of digits cannot overflow value.
        if (value > 0xFFFFFFFFLL)
            return 0;
        ++i;
    }
    // Rejects an empty text, blanks alone and a lone "-".
    if (i == digits)
        return 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    // Anything but blanks behind the number, as in "12a", makes the whole text invalid.
    if (i != text.size())
        return 0;
    if (negative)
        value = -value;
    // "2147483648" fails as a signed number and passes as an unsigned one; "-2147483648" is still
    // accepted when signed.
    if (isSigned ? (value < INT_MIN || value > INT_MAX) : value > UINT_MAX)
        return 0;
    if (translated)
        *translated = TRUE;
    // A negative number comes back as its bit pattern, -1 as 0xFFFFFFFF, and the caller casts it
    // to int.
    return static_cast<UINT>(value);
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check)
{
    const HWND item = ::GetDlgItem(dialog, id);
    if (!item)
        return FALSE;
    ::SendMessage(item, BM_SETCHECK, check, 0);
    return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id)
{
    return static_cast<UINT>(::SendDlgItemMessage(dialog, id, BM_GETCHECK, 0, 0));
}

BOOL CheckRadioButton(HWND dialog, int firstId, int lastId, int checkId)
{
    // Ids without a control are passed over. A checkId outside the range leaves the whole group
    // unchecked.
    for (int id = firstId; id <= lastId; ++id)
    {
        if (const HWND item = ::GetDlgItem(dialog, id))
            ::SendMessage(item, BM_SETCHECK, id == checkId ? BST_CHECKED : BST_UNCHECKED, 0);
    }
    return TRUE;
}

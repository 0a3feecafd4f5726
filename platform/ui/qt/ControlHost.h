// Inside the controls: a control window ("Button", "Edit", "SysListView32", ...) is a window
// of the window layer whose widget hosts one toolkit widget that fills it. The control's
// state object keeps that widget and answers the control's messages; the class procedure
// common to all controls creates the state at WM_NCCREATE and routes messages to it.
//
// Input of the hosted widget becomes window messages first: a key or mouse event is taken
// from the widget, goes through PreTranslateMessage (so a dialog sees Tab, Enter, Escape and
// arrows) and then to the control's procedure as WM_KEYDOWN, WM_CHAR, WM_LBUTTONDOWN, ...;
// only when that message reaches the control's default processing does the event go on to
// the widget. So a control that a window object subclasses can swallow keys and clicks as it
// could on the original platform. Only the user-interface layer includes this header.
#pragma once

#include "platform/base/String.h"
#include "platform/ui/WinUser.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <string>
#include <utility>

class QFont;
class QLineEdit;
class QPalette;
struct NMHDR;
struct SCROLLINFO;

namespace korvo::ui
{
class ControlState
{
public:
    ControlState(HWND hwnd, const CREATESTRUCT& cs);
    virtual ~ControlState();
    ControlState(const ControlState&) = delete;
    ControlState& operator=(const ControlState&) = delete;

    HWND Hwnd() const { return m_hwnd; }
    // The window's own widget and the toolkit widget inside it.
    QWidget* Host() const;
    QWidget* Inner() const { return m_inner; }
    DWORD Style() const;
    int Id() const;
    HWND Parent() const;

    // After WM_CREATE: the window is complete (the state is reachable by its window).
    virtual void Created() {}
    // A message of the control's own (and text, font, focus where the control shows them);
    // true when handled, with its result.
    virtual bool Handle(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
    // WM_GETDLGCODE for a key (0 when the dialog asks without one).
    virtual LRESULT DialogCode(WPARAM key) const;
    // After WM_SETFOCUS or WM_KILLFOCUS: the control's notification.
    virtual void FocusChanged(bool gained);
    // Whether a key that reached the default processing goes on to the widget.
    virtual bool PassesKey(UINT vk) const;
    // Whether the widget shows its own context menu (otherwise the parent is asked).
    virtual bool HasOwnContextMenu() const { return false; }
    // The host changed size: the widget follows.
    virtual void Layout();
    // The font changed (WM_SETFONT): the widget already has it.
    virtual void FontChanged() {}
    // A control whose widget scrolls by bars of its own answers their state here (SB_HORZ,
    // SB_VERT), as the window's own bars would.
    virtual bool InnerScrollInfo(int bar, SCROLLINFO& info) const { return false; }

    // Tells the parent: WM_COMMAND with the id and a notification code.
    void Command(WORD code) const;
    // Tells the parent: WM_NOTIFY; the header's window, id and code are filled in.
    LRESULT Notify(UINT code, NMHDR& header) const;
    LRESULT Notify(UINT code) const;
    // WM_HSCROLL or WM_VSCROLL to the parent, from this control.
    void Scroll(bool vertical, UINT code, int position) const;

    HFONT m_font = nullptr;

protected:
    // Takes the widget as the one the control shows: it fills the host, follows the host's
    // focus and input, and has the system's colours.
    void Adopt(QWidget* inner);
    // Input of a widget inside the hosted one goes through the messages too.
    void WatchInput(QWidget* widget);

private:
    HWND m_hwnd;
    QPointer<QWidget> m_inner;
};

using ControlFactory = std::unique_ptr<ControlState> (*)(HWND hwnd, const CREATESTRUCT& cs);

// Registers a control class (idempotent): its windows get a state from the factory.
void RegisterControlClass(const char* className, ControlFactory factory);
// Registers every control class of the layer; runs when the library loads and before any
// dialog is made.
void RegisterControlClasses();
// The state of a control window, or null.
ControlState* FindControl(HWND hwnd);
template <class T> T* FindControlOf(HWND hwnd)
{
    return dynamic_cast<T*>(FindControl(hwnd));
}

// The classes, each in its own unit.
void RegisterButtonClass();
void RegisterEditClass();
void RegisterStaticClass();
void RegisterComboBoxClass();
void RegisterListBoxClass();
void RegisterListViewClass();
void RegisterTreeViewClass();
void RegisterTabControlClass();
void RegisterUpDownClass();
void RegisterProgressClass();
void RegisterTrackbarClass();
void RegisterScrollBarClass();
void RegisterRichEditClass();

// The input event whose message the control is handling goes on to its widget now (a control
// that notifies after the widget acted on a click); nothing when there is none or it went.
void ForwardPendingInput(HWND hwnd);
// What the message the control is handling came from: 0 the program, 1 the mouse, 2 a key.
int PendingInputKind(HWND hwnd);

// The window whose control notifications UpdateData locks out (they would only echo the
// exchange); CWnd::OnCommand and OnNotify ignore them.
HWND& NotifyLockoutWindow();

// ---- Helpers the controls share ----

// What a user may type into a line edit: at most `limit` characters, digits only if asked.
// Text the program sets is not held to it (EM_LIMITTEXT, CB_LIMITTEXT and ES_NUMBER do not
// cut or refuse WM_SETTEXT on the original platform).
void SetTypingRules(QLineEdit* edit, int limit, bool digitsOnly);
int TypingLimit(const QLineEdit* edit);
bool TypingDigitsOnly(const QLineEdit* edit);

// The toolkit font of a GDI font (screen pixels); the toolkit's default font for null.
QFont FontOfHandle(HFONT font);
// The system's colours (the classic grey scheme) as a palette.
QPalette SystemPalette();
inline QString ToQString(const char* text)
{
    return QString::fromUtf8(text ? text : "");
}
inline CString FromQString(const QString& text)
{
    // Nearly every control text is plain ASCII: narrowed straight into the result, where the
    // UTF-8 conversion goes through two buffers of its own (lists ask a text per cell shown).
    const qsizetype size = text.size();
    const QChar* chars = text.constData();
    std::string narrow(static_cast<std::size_t>(size), '\0');
    for (qsizetype i = 0; i < size; ++i)
    {
        const char16_t unit = chars[i].unicode();
        if (unit >= 0x80)
            return CString(text.toUtf8().toStdString());
        narrow[static_cast<std::size_t>(i)] = static_cast<char>(unit);
    }
    return CString(std::move(narrow));
}
// A text into a WM_GETTEXT-style buffer of `size` bytes: the bytes copied (cut at a whole
// character, always terminated).
LRESULT CopyTextToBuffer(const CString& text, LPSTR buffer, int size);
// Control text with "&" marking the mnemonic, for widgets that underline it themselves
// ("&&" is a plain "&"): unchanged; the mnemonic character, 0 when there is none.
char32_t MnemonicOf(const CString& text);
// The text as a label shows it: the mnemonic underlined (rich text).
QString LabelRichText(const CString& text, bool prefix);
// Whether a string starts with another, or equals it, without regard to case (list and combo
// box searches).
bool StartsWithNoCase(const CString& text, const CString& prefix);
bool EqualsNoCase(const CString& text, const CString& other);
// The position where a sorted list inserts a text (after equal ones).
template <class Texts> int SortedInsertPosition(const Texts& texts, const CString& text)
{
    int position = 0;
    for (const auto& existing : texts)
    {
        if (CString(existing).CompareNoCase(text) > 0)
            break;
        ++position;
    }
    return position;
}
} // namespace korvo::ui

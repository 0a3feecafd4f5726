// The widget of a window: input and window events to messages, and the backing image shown.
#include "platform/ui/qt/WindowWidget.h"

#include "platform/base/Clock.h"
#include "platform/ui/KeyState.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"
#include "platform/ui/qt/NonClient.h"
#include "platform/ui/qt/ToolTips.h"
#include "platform/ui/qt/UiLoop.h"
#include "platform/ui/qt/WindowRecord.h"
#include "platform/ui/qt/WindowSurface.h"

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <string>

namespace korvo::ui
{
namespace
{
POINT ScreenPoint(const QPointF& global)
{
    return POINT{static_cast<LONG>(std::floor(global.x())), static_cast<LONG>(std::floor(global.y()))};
}

// The time is the tick count at the moment the message is built, not the toolkit event's own
// timestamp. The point is always in screen coordinates, whatever lParam holds.
MSG MakeMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, POINT screen)
{
    return MSG{hwnd, message, wParam, lParam, ::GetTickCount(), screen};
}
} // namespace

// Passes a mouse message to the window that holds the capture, with the point converted to that
// window's client coordinates. False means that nothing was delivered (no capture, the capture is
// the asking window itself, or its handle is dead) and the caller goes on with its own handling.
// No hit test or cursor message is sent on this path.
bool DeliverMouseToCapture(HWND hwnd, UINT message, WPARAM flags, POINT screen)
{
    const HWND capture = ::GetCapture();
    if (!capture || capture == hwnd || !::IsWindow(capture))
        return false;
    // The point may lie outside the capturing window and so be negative. The WORD casts keep the
    // low 16 bits, -5 becoming 0xFFFB, so a receiver has to read each half as a signed 16-bit
    // value.
    POINT client = screen;
    ::ScreenToClient(capture, &client);
    MSG msg = MakeMessage(capture, message, flags,
                          MAKELPARAM(static_cast<WORD>(client.x), static_cast<WORD>(client.y)), screen);
    DeliverInputMessage(msg);
    return true;
}

// Builds the MK_ flags from the buttons and modifiers as they stand after the event: a press
// includes its own button, a release no longer does. Alt has no MK_ flag and is left out; it
// reaches the key state through ModifierBits instead.
WPARAM MouseKeyFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers)
{
    WPARAM flags = 0;
    if (buttons & Qt::LeftButton)
        flags |= MK_LBUTTON;
    if (buttons & Qt::RightButton)
        flags |= MK_RBUTTON;
    if (buttons & Qt::MiddleButton)
        flags |= MK_MBUTTON;
    if (buttons & Qt::XButton1)
        flags |= MK_XBUTTON1;
    if (buttons & Qt::XButton2)
        flags |= MK_XBUTTON2;
    if (modifiers & Qt::ShiftModifier)
        flags |= MK_SHIFT;
    if (modifiers & Qt::ControlModifier)
        flags |= MK_CONTROL;
    return flags;
}

// The modifiers as a plain number in the toolkit's own bit layout, not MK_ flags;
// UpdateKeyStateFromInput takes them in this form, next to ButtonBits.
unsigned ModifierBits(Qt::KeyboardModifiers modifiers)
{
    return static_cast<unsigned>(modifiers.toInt());
}

unsigned ButtonBits(Qt::MouseButtons buttons)
{
    return static_cast<unsigned>(buttons.toInt());
}

WindowWidget::WindowWidget(HWND hwnd, QWidget* parent, Qt::WindowFlags flags)
    : QWidget(parent, flags), m_hwnd(hwnd)
{
    // Without tracking the toolkit reports moves only while a button is down, and the window would
    // get no WM_MOUSEMOVE or cursor request while the pointer merely hovers.
    setMouseTracking(true);
    // Keeps the toolkit from giving the widget the focus on a click or a Tab of its own accord.
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_InputMethodEnabled, false);
}

WindowWidget::~WindowWidget() = default;

// Sorts toolkit events into window messages. Input events end here with true, so QWidget's own
// handlers do not see them; focus, geometry and activation events go through QWidget first and are
// reported to the window layer afterwards. A widget without a handle behaves as a plain QWidget.
bool WindowWidget::event(QEvent* event)
{
    if (!m_hwnd)
        return QWidget::event(event);
    switch (event->type())
    {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
        // Mouse, Wheel and Key accept the event before anything else, so one that produces no
        // message still does not travel on to the parent widget.
        Mouse(static_cast<QMouseEvent*>(event));
        return true;
    case QEvent::Wheel:
        Wheel(static_cast<QWheelEvent*>(event));
        return true;
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        // Tab and Backtab too: the window decides (dialogs move the focus themselves).
        Key(static_cast<QKeyEvent*>(event));
        return true;
    case QEvent::FocusIn: {
        const bool result = QWidget::event(event);
        WidgetFocusIn(m_hwnd);
        return result;
    }
    case QEvent::FocusOut: {
        const bool result = QWidget::event(event);
        // The handle is read again because the base class call may run other code, and the window
        // can have let go of its widget by then.
        if (m_hwnd)
            WidgetFocusOut(m_hwnd);
        return result;
    }
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::WindowStateChange: {
        const bool result = QWidget::event(event);
        // A move leaves the bands around the client area as they are; a new size or show state
        // does not. They are laid out before the geometry is reported, so that whatever the report
        // sets off finds them in place.
        if (event->type() != QEvent::Move && m_hwnd)
        {
            if (WindowRecord* record = FindWindowRecord(m_hwnd); record && !record->nonClientParts.empty())
                LayoutNonClient(*record);
        }
        if (m_hwnd)
            WidgetGeometryChanged(m_hwnd);
        return result;
    }
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate: {
        const bool result = QWidget::event(event);
        // The toolkit passes activation on to child widgets too. Only the top-level widget reports
        // it, or one activation would be told once for every child window.
        if (m_hwnd && isWindow())
            WidgetActivated(m_hwnd, event->type() == QEvent::WindowActivate, false);
        return result;
    }
    case QEvent::Close: {
        // The window decides: the close box is the system menu's close command.
        event->ignore();
        // As the event stays ignored, the toolkit does not hide the widget itself; the window goes
        // only if its handling of SC_CLOSE makes it go.
        MSG msg = MakeMessage(m_hwnd, WM_SYSCOMMAND, SC_CLOSE, 0, ScreenPoint(QCursor::pos()));
        DeliverInputMessage(msg);
        return true;
    }
    case QEvent::ToolTip:
        // When no tip is shown for the window, the event falls back to the toolkit's default
        // handling.
        if (ShowWindowToolTip(m_hwnd, this, *static_cast<QHelpEvent*>(event)))
            return true;
        return QWidget::event(event);
    case QEvent::ContextMenu: {
        // The mouse's context menu comes from WM_RBUTTONUP; the keyboard's is asked here.
        auto* menuEvent = static_cast<QContextMenuEvent*>(event);
        if (menuEvent->reason() != QContextMenuEvent::Mouse)
        {
            // 0xFFFF in both halves reads as the point (-1, -1), the platform's mark for a menu
            // asked for without the mouse, so the handler chooses the position itself. The real
            // cursor position travels only in the message's point.
            MSG msg = MakeMessage(m_hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(m_hwnd),
                                  MAKELPARAM(0xFFFF, 0xFFFF), ScreenPoint(QCursor::pos()));
            DeliverInputMessage(msg);
        }
        return true;
    }
    default:
        return QWidget::event(event);
    }
}

// Finds the message for the event, then offers it in a fixed order: to another window that holds
// the capture, to the non-client parts, to the sizing edges the window reports, and last to the
// client area. Each stage that takes the event returns, so moving one changes who wins.
void WindowWidget::Mouse(QMouseEvent* event)
{
    UINT message = 0;
    const Qt::MouseButton button = event->button();
    const WindowRecord* record = FindWindowRecord(m_hwnd);
    // Only classes with CS_DBLCLKS hear of double clicks. For the others the toolkit's
    // double-click event becomes another button-down message, so fast clicking still gives a press
    // for every release.
    const bool doubleClicks = record && record->windowClass && (record->windowClass->wc.style & CS_DBLCLKS);
    switch (event->type())
    {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        const bool dbl = event->type() == QEvent::MouseButtonDblClick && doubleClicks;
        if (button == Qt::LeftButton)
            message = dbl ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN;
        else if (button == Qt::RightButton)
            message = dbl ? WM_RBUTTONDBLCLK : WM_RBUTTONDOWN;
        else if (button == Qt::MiddleButton)
            message = dbl ? WM_MBUTTONDBLCLK : WM_MBUTTONDOWN;
        break;
    }
    case QEvent::MouseButtonRelease:
        if (button == Qt::LeftButton)
            message = WM_LBUTTONUP;
        else if (button == Qt::RightButton)
            message = WM_RBUTTONUP;
        else if (button == Qt::MiddleButton)
            message = WM_MBUTTONUP;
        break;
    default:
        message = WM_MOUSEMOVE;
        break;
    }
    event->accept();
    // The extra buttons have no message of their own here: their presses and releases are
    // swallowed. While held they still show up as MK_XBUTTON flags in other mouse messages.
    if (!message)
        return;
    {
        const WPARAM flags = MouseKeyFlags(event->buttons(), event->modifiers());
        const HWND capture = ::GetCapture();
        if (capture && capture != m_hwnd)
        {
            // The key state is brought up to date before delivery, so a handler that asks for it
            // sees the state that belongs to this message. If the capture turns out to be dead,
            // the event goes on below as this window's own.
            UpdateKeyStateFromInput(message, flags, ModifierBits(event->modifiers()),
                                    ButtonBits(event->buttons()));
            if (DeliverMouseToCapture(m_hwnd, message, flags, ScreenPoint(event->globalPosition())))
                return;
        }
    }
    // A window that holds the capture itself skips this part: it gets every mouse event as a
    // client message, even over its own border.
    if (WindowRecord* r = FindWindowRecord(m_hwnd); r && !r->nonClient.isNull() && ::GetCapture() != m_hwnd)
    {
        // Outside the client area the non-client parts answer (an MDI child's border); a drag
        // that started there stays theirs until the button is released.
        const bool outside = !QRect(ClientOffset(*r), ClientSize(*r)).contains(event->position().toPoint());
        if (m_nonClientDrag || outside)
        {
            // The result counts only for a press, which starts a drag if a part took it. Outside
            // the client area the event ends here whether or not a part handled it.
            const bool handled = NonClientMouse(*r, event);
            if (event->type() == QEvent::MouseButtonPress && handled)
                m_nonClientDrag = true;
            else if (event->type() == QEvent::MouseButtonRelease)
                m_nonClientDrag = false;
            if (m_nonClientDrag || outside)
                return;
        }
    }
    // Widget coordinates include the non-client bands, client coordinates do not. With a client
    // offset of (4, 22), an event at (10.5, 30.2) gives a local point of (6.5, 8.2) and so the
    // client pixel (6, 8).
    const QPoint offset = record ? ClientOffset(*record) : QPoint();
    const QPointF local = event->position() - QPointF(offset);
    const POINT screen = ScreenPoint(event->globalPosition());
    const int x = static_cast<int>(std::floor(local.x()));
    const int y = static_cast<int>(std::floor(local.y()));
    const WPARAM flags = MouseKeyFlags(event->buttons(), event->modifiers());
    UpdateKeyStateFromInput(message, flags, ModifierBits(event->modifiers()), ButtonBits(event->buttons()));

    // The messages sent below run the window's code, which may destroy the window and this widget
    // with it. From here on only local values are used, never members or the event, and the handle
    // is checked after each send.
    const HWND hwnd = m_hwnd;
    SetCursorWindow(hwnd);
    // The cursor shape is asked for before every mouse message, except under a capture.
    if (::GetCapture() != hwnd)
    {
        // The hit test takes screen coordinates. Its answer becomes the low word of WM_SETCURSOR
        // and the mouse message the high word, which lets the window choose a cursor by the part
        // that was hit.
        const LRESULT hit = ::SendMessage(hwnd, WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y));
        if (!::IsWindow(hwnd))
            return;
        ::SendMessage(hwnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(hwnd),
                      MAKELPARAM(static_cast<WORD>(hit), message));
        if (!::IsWindow(hwnd))
            return;
        // The window called the point a sizing edge (a size grip in its client area): the
        // press sizes the window instead of reaching the client.
        const bool sizing = hit == HTSIZE || (hit >= HTLEFT && hit <= HTBOTTOMRIGHT);
        // Only a left press is turned into sizing; moves, releases and double clicks over the grip
        // still reach the client. A hit of HTBOTTOMRIGHT, for example, sends WM_NCLBUTTONDOWN with
        // that code in wParam and the screen point in lParam.
        if (message == WM_LBUTTONDOWN && sizing)
        {
            MSG nc =
                MakeMessage(hwnd, WM_NCLBUTTONDOWN, static_cast<WPARAM>(hit),
                            MAKELPARAM(static_cast<WORD>(screen.x), static_cast<WORD>(screen.y)), screen);
            DeliverInputMessage(nc);
            return;
        }
    }
    // lParam holds client coordinates cut to 16 bits each, while the message's point keeps the
    // screen position.
    MSG msg = MakeMessage(hwnd, message, flags, MAKELPARAM(x, y), screen);
    DeliverInputMessage(msg);
}

// Only vertical turning is reported; an event whose vertical angle is 0, such as a purely
// horizontal one, is accepted and dropped.
void WindowWidget::Wheel(QWheelEvent* event)
{
    event->accept();
    const int delta = event->angleDelta().y();
    if (delta == 0)
        return;
    const POINT screen = ScreenPoint(event->globalPosition());
    const WPARAM flags = MouseKeyFlags(event->buttons(), event->modifiers());
    UpdateKeyStateFromInput(WM_MOUSEWHEEL, flags, ModifierBits(event->modifiers()),
                            ButtonBits(event->buttons()));
    // One notch is 120 both in the toolkit's eighths of a degree and on the platform, so the delta
    // needs no scaling. It sits in the high word as a signed value, -120 as 0xFF88. Unlike the
    // other mouse messages, lParam holds screen coordinates here.
    MSG msg =
        MakeMessage(m_hwnd, WM_MOUSEWHEEL, MAKEWPARAM(static_cast<WORD>(flags), static_cast<WORD>(delta)),
                    MAKELPARAM(screen.x, screen.y), screen);
    DeliverInputMessage(msg);
}

// Turns one key event into a key message and, for a press, one character message for each
// character it types. The characters are taken from the event itself and follow the key-down
// message directly.
void WindowWidget::Key(QKeyEvent* event)
{
    event->accept();
    const KeyMessage key = KeyMessageOfEvent(*event);
    const HWND hwnd = m_hwnd;
    const POINT screen = ScreenPoint(QCursor::pos());
    // A key without a virtual key code sends no key message but can still type: a key that yields
    // an accented letter comes with vk 0, skips this block and sends only its WM_CHAR below.
    if (key.message)
    {
        UpdateKeyStateFromInput(key.message, key.vk, ModifierBits(event->modifiers()),
                                ButtonBits(QGuiApplication::mouseButtons()));
        MSG msg = MakeMessage(hwnd, key.message, key.vk, key.lParam, screen);
        DeliverInputMessage(msg);
    }
    // Releases type nothing. The handler of the key-down message may have destroyed the window, as
    // Escape in a dialog can, so the handle is checked before the characters and again before each
    // one.
    if (!key.down || !::IsWindow(hwnd))
        return;
    for (char32_t ch : CharactersOfKey(*event, key))
    {
        if (!::IsWindow(hwnd))
            break;
        // A character goes as one whole code point, so one beyond 0xFFFF arrives in a single
        // message and not as a surrogate pair.
        MSG msg =
            MakeMessage(hwnd, key.system ? WM_SYSCHAR : WM_CHAR, static_cast<WPARAM>(ch), key.lParam, screen);
        DeliverInputMessage(msg);
    }
}

// Works out the message, virtual key and lParam of a key event without sending anything. The
// message stays unset when VirtualKeyOfEvent finds no code.
KeyMessage KeyMessageOfEvent(const QKeyEvent& event)
{
    KeyMessage key;
    key.down = event.type() == QEvent::KeyPress;
    bool extended = false;
    key.vk = VirtualKeyOfEvent(event, &extended);
    const Qt::KeyboardModifiers modifiers = event.modifiers();
    key.alt = (modifiers & Qt::AltModifier) != 0;
    key.ctrl = (modifiers & Qt::ControlModifier) != 0;
    // Alt makes a key a system key unless Ctrl is held too, since that pair also serves to type
    // characters: Alt+F gives WM_SYSKEYDOWN, Ctrl+Alt+Q gives WM_KEYDOWN. F10 always counts as
    // one. The Alt key is tested by its code as well, because on its own release the modifiers no
    // longer include Alt.
    key.system = (key.alt && !key.ctrl) || key.vk == VK_F10 || (key.vk == VK_MENU && !key.ctrl);
    if (key.vk)
        key.message =
            key.down ? (key.system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (key.system ? WM_SYSKEYUP : WM_KEYUP);

    // Native codes below 8 give 0, as the unsigned subtraction would wrap round. A code of 38
    // gives 30 (0x1E), which in bits 16 to 23, with the repeat count of 1, makes an lParam of
    // 0x001E0001.
    const quint32 native = event.nativeScanCode();
    const LPARAM scan = native >= 8 ? static_cast<LPARAM>((native - 8) & 0xFF) : 0;
    // The toolkit delivers every repetition as an event of its own: a repeat count of 1.
    LPARAM lParam = 1 | (scan << 16);
    if (extended)
        lParam |= KF_EXTENDED_BIT;
    if (key.alt)
        lParam |= KF_ALTDOWN_BIT;
    // KF_REPEAT_BIT says that the key was already down before this message. That holds for every
    // release, but for a press only when it is an automatic repeat.
    if (!key.down)
        lParam |= KF_REPEAT_BIT | KF_UP_BIT;
    else if (event.isAutoRepeat())
        lParam |= KF_REPEAT_BIT;
    // Going through DWORD keeps the low 32 bits and clears the rest, so a set top bit does not
    // spread into the upper half of a wider LPARAM.
    key.lParam = static_cast<LPARAM>(static_cast<DWORD>(lParam));
    return key;
}

// Gives the characters a key press types, possibly none. The key must be the one KeyMessageOfEvent
// made from the same event, as its code and modifiers decide which rule applies.
std::u32string CharactersOfKey(const QKeyEvent& event, const KeyMessage& key)
{
    std::u32string characters;
    // Ctrl with a letter gives the control characters 1 to 26 from the virtual key, whatever text
    // the toolkit supplies: Ctrl+C is 'C' - 'A' + 1 = 3. With Alt held as well, the event's text
    // is used, which keeps characters typed with both keys.
    if (key.ctrl && !key.alt && key.vk >= 'A' && key.vk <= 'Z')
        characters.push_back(static_cast<char32_t>(key.vk - 'A' + 1));
    else
    {
        for (char32_t ch : event.text().toStdU32String())
            characters.push_back(ch);
        // These four keys have virtual key codes equal to their control characters (8, 9, 13 and
        // 27), so the code can stand in when the event carries no text.
        if (characters.empty() &&
            (key.vk == VK_BACK || key.vk == VK_TAB || key.vk == VK_RETURN || key.vk == VK_ESCAPE))
            characters.push_back(static_cast<char32_t>(key.vk));
    }
    // Delete has no character, as on the original platform.
    characters.erase(std::remove(characters.begin(), characters.end(), U'\x7F'), characters.end());
    return characters;
}

// Shows what has already been drawn and sends the window no message. It paints in layers: the
// non-client bands, then the backing image, then the class's background colour where the image
// does not reach.
void WindowWidget::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    WindowRecord* record = m_hwnd ? FindWindowRecord(m_hwnd) : nullptr;
    const QImage* image = record && record->surface ? record->surface->Image() : nullptr;
    QRegion rest = event->region();
    if (record && !record->nonClient.isNull())
    {
        PaintNonClient(*record, painter);
        // The client area alone is left to the image and the background, so neither paints over
        // the bands just drawn.
        rest &= QRect(ClientOffset(*record), ClientSize(*record));
    }
    const QPoint offset = record ? ClientOffset(*record) : QPoint();
    if (image && !image->isNull())
    {
        // Only the damaged rectangles are copied. The offset is taken off to find the source: with
        // a client at (4, 22), the widget's pixel (10, 30) comes from the image's pixel (6, 8).
        const QRegion covered = rest & QRect(offset, image->size());
        for (const QRect& rect : covered)
            painter.drawImage(rect.topLeft(), *image, rect.translated(-offset));
        rest -= covered;
    }
    QColor background;
    // Something is left when the window has no image yet or the image is smaller than the client
    // area. Without a class brush these pixels are not filled here.
    if (!rest.isEmpty() && record && WindowBackgroundColour(*record, background))
    {
        for (const QRect& rect : rest)
            painter.fillRect(rect, background);
    }
}

// Maps a toolkit key to a virtual key code, 0 when there is none. Punctuation is mapped back to
// the key that types it on a US keyboard, since the toolkit names the character and not the key.
// The extended flag is optional and may be null.
UINT VirtualKeyOfEvent(const QKeyEvent& event, bool* extended)
{
    bool ext = false;
    UINT vk = 0;
    const int key = event.key();
    const bool keypad = (event.modifiers() & Qt::KeypadModifier) != 0;
    // Letters, digits and function keys run in unbroken blocks in both numberings, so an offset is
    // enough. The keypad modifier separates the digits: 5 on the keypad is VK_NUMPAD0 + 5, in the
    // top row it is '5'.
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        vk = static_cast<UINT>('A' + (key - Qt::Key_A));
    else if (key >= Qt::Key_0 && key <= Qt::Key_9)
        vk = keypad ? VK_NUMPAD0 + static_cast<UINT>(key - Qt::Key_0)
                    : static_cast<UINT>('0' + (key - Qt::Key_0));
    else if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        vk = VK_F1 + static_cast<UINT>(key - Qt::Key_F1);
    else
    {
        switch (key)
        {
        case Qt::Key_Backspace:
            vk = VK_BACK;
            break;
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            vk = VK_TAB;
            break;
        case Qt::Key_Clear:
            vk = VK_CLEAR;
            break;
        case Qt::Key_Return:
            vk = VK_RETURN;
            break;
        // The keypad's Enter shares VK_RETURN with the main key; only the extended flag tells them
        // apart.
        case Qt::Key_Enter:
            vk = VK_RETURN;
            ext = keypad;
            break;
        // Left and right modifier keys are not told apart: each pair gets the one general code.
        case Qt::Key_Shift:
            vk = VK_SHIFT;
            break;
        case Qt::Key_Control:
            vk = VK_CONTROL;
            break;
        case Qt::Key_Alt:
        case Qt::Key_AltGr:
            vk = VK_MENU;
            break;
        case Qt::Key_Pause:
            vk = VK_PAUSE;
            break;
        case Qt::Key_CapsLock:
            vk = VK_CAPITAL;
            break;
        case Qt::Key_Escape:
            vk = VK_ESCAPE;
            break;
        case Qt::Key_Space:
            vk = VK_SPACE;
            break;
        // The separate navigation keys are extended and their keypad twins are not. Home on its
        // own key sets the flag; the keypad's 7 with Num Lock off also arrives as Key_Home, but
        // with the keypad modifier, and leaves it clear.
        case Qt::Key_PageUp:
            vk = VK_PRIOR;
            ext = !keypad;
            break;
        case Qt::Key_PageDown:
            vk = VK_NEXT;
            ext = !keypad;
            break;
        case Qt::Key_End:
            vk = VK_END;
            ext = !keypad;
            break;
        case Qt::Key_Home:
            vk = VK_HOME;
            ext = !keypad;
            break;
        case Qt::Key_Left:
            vk = VK_LEFT;
            ext = !keypad;
            break;
        case Qt::Key_Up:
            vk = VK_UP;
            ext = !keypad;
            break;
        case Qt::Key_Right:
            vk = VK_RIGHT;
            ext = !keypad;
            break;
        case Qt::Key_Down:
            vk = VK_DOWN;
            ext = !keypad;
            break;
        case Qt::Key_Print:
            vk = VK_SNAPSHOT;
            break;
        case Qt::Key_Insert:
            vk = VK_INSERT;
            ext = !keypad;
            break;
        case Qt::Key_Delete:
            vk = keypad ? VK_DECIMAL : VK_DELETE;
            ext = !keypad;
            break;
        case Qt::Key_Help:
            vk = VK_HELP;
            break;
        case Qt::Key_Meta:
            vk = VK_LWIN;
            ext = true;
            break;
        case Qt::Key_Menu:
            vk = VK_APPS;
            ext = true;
            break;
        case Qt::Key_NumLock:
            vk = VK_NUMLOCK;
            ext = true;
            break;
        case Qt::Key_ScrollLock:
            vk = VK_SCROLL;
            break;
        // Away from the keypad an asterisk is Shift+8 on a US keyboard, hence the code of the
        // digit.
        case Qt::Key_Asterisk:
            vk = keypad ? VK_MULTIPLY : '8';
            break;
        // The main plus sign is the shifted equals key, so Key_Plus and Key_Equal below give the
        // same code; whether Shift was held is known only from the modifiers.
        case Qt::Key_Plus:
            vk = keypad ? VK_ADD : VK_OEM_PLUS;
            break;
        case Qt::Key_Minus:
            vk = keypad ? VK_SUBTRACT : VK_OEM_MINUS;
            break;
        case Qt::Key_Period:
            vk = keypad ? VK_DECIMAL : VK_OEM_PERIOD;
            break;
        // The divide key is the one keypad operator with the extended flag.
        case Qt::Key_Slash:
            vk = keypad ? VK_DIVIDE : VK_OEM_2;
            ext = keypad;
            break;
        case Qt::Key_Comma:
            vk = VK_OEM_COMMA;
            break;
        // From here on the shifted and unshifted characters of a key lead to the same code, as a
        // virtual key names the key and not what it types.
        case Qt::Key_Semicolon:
        case Qt::Key_Colon:
            vk = VK_OEM_1;
            break;
        case Qt::Key_Equal:
            vk = VK_OEM_PLUS;
            break;
        case Qt::Key_Underscore:
            vk = VK_OEM_MINUS;
            break;
        case Qt::Key_Greater:
            vk = VK_OEM_PERIOD;
            break;
        case Qt::Key_Less:
            vk = VK_OEM_COMMA;
            break;
        case Qt::Key_Question:
            vk = VK_OEM_2;
            break;
        case Qt::Key_QuoteLeft:
        case Qt::Key_AsciiTilde:
            vk = VK_OEM_3;
            break;
        case Qt::Key_BracketLeft:
        case Qt::Key_BraceLeft:
            vk = VK_OEM_4;
            break;
        case Qt::Key_Backslash:
        case Qt::Key_Bar:
            vk = VK_OEM_5;
            break;
        case Qt::Key_BracketRight:
        case Qt::Key_BraceRight:
            vk = VK_OEM_6;
            break;
        case Qt::Key_Apostrophe:
        case Qt::Key_QuoteDbl:
            vk = VK_OEM_7;
            break;
        // The shifted digits of a US keyboard.
        case Qt::Key_Exclam:
            vk = '1';
            break;
        case Qt::Key_At:
            vk = '2';
            break;
        case Qt::Key_NumberSign:
            vk = '3';
            break;
        case Qt::Key_Dollar:
            vk = '4';
            break;
        case Qt::Key_Percent:
            vk = '5';
            break;
        case Qt::Key_AsciiCircum:
            vk = '6';
            break;
        case Qt::Key_Ampersand:
            vk = '7';
            break;
        // The 8 is missing from this run because its shifted character, the asterisk, is handled
        // above together with the keypad's multiply key.
        case Qt::Key_ParenLeft:
            vk = '9';
            break;
        case Qt::Key_ParenRight:
            vk = '0';
            break;
        // Leaves the code at 0: the caller then sends no key message, though any text the event
        // carries is still delivered.
        default:
            break;
        }
    }
    if (extended)
        *extended = ext;
    return vk;
}
} // namespace korvo::ui

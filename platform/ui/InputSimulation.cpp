// Input for tests: toolkit mouse and key events made and delivered as the toolkit delivers a
// user's input, so that they reach the window's messages and then its widgets.
#include "platform/ui/InputSimulation.h"

#include "platform/ui/VirtualKeys.h"
#include "platform/ui/qt/ControlHost.h"
#include "platform/ui/qt/NonClient.h"
#include "platform/ui/qt/WindowRecord.h"
#include "platform/ui/qt/WindowWidget.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>

namespace
{
// Builds Qt mouse and key events from Windows-style messages, virtual keys and MK_ flags and sends
// them to the widget under the point or the one that takes the window's keys. Each call looks up
// the window record first and returns FALSE if it has no widget. Client points are shifted by the
// client offset into the host widget, then mapped into the receiving child. Events are sent, not
// posted, so handlers have run by the time a function returns, and they may have destroyed the
// widget.
Qt::KeyboardModifiers ModifiersOf(UINT keys)
{
    Qt::KeyboardModifiers modifiers;
    if (keys & MK_SHIFT)
        modifiers |= Qt::ShiftModifier;
    if (keys & MK_CONTROL)
        modifiers |= Qt::ControlModifier;
    if (keys & MK_SIMULATED_ALT)
        modifiers |= Qt::AltModifier;
    return modifiers;
}

// Letters, digits and function keys are mapped by distance, as both sides number them in a row:
// 'C' is Key_A + 2. Zero means the key has no counterpart, and the callers then send nothing.
int ToolkitKeyOf(UINT vk)
{
    if (vk >= 'A' && vk <= 'Z')
        return Qt::Key_A + static_cast<int>(vk - 'A');
    if (vk >= '0' && vk <= '9')
        return Qt::Key_0 + static_cast<int>(vk - '0');
    if (vk >= VK_F1 && vk <= VK_F24)
        return Qt::Key_F1 + static_cast<int>(vk - VK_F1);
    switch (vk)
    {
    case VK_BACK:
        return Qt::Key_Backspace;
    case VK_TAB:
        return Qt::Key_Tab;
    case VK_RETURN:
        return Qt::Key_Return;
    case VK_SHIFT:
        return Qt::Key_Shift;
    case VK_CONTROL:
        return Qt::Key_Control;
    case VK_MENU:
        return Qt::Key_Alt;
    case VK_ESCAPE:
        return Qt::Key_Escape;
    case VK_SPACE:
        return Qt::Key_Space;
    case VK_PRIOR:
        return Qt::Key_PageUp;
    case VK_NEXT:
        return Qt::Key_PageDown;
    case VK_END:
        return Qt::Key_End;
    case VK_HOME:
        return Qt::Key_Home;
    case VK_LEFT:
        return Qt::Key_Left;
    case VK_UP:
        return Qt::Key_Up;
    case VK_RIGHT:
        return Qt::Key_Right;
    case VK_DOWN:
        return Qt::Key_Down;
    case VK_INSERT:
        return Qt::Key_Insert;
    case VK_DELETE:
        return Qt::Key_Delete;
    case VK_OEM_4:
        return Qt::Key_BracketLeft;
    case VK_OEM_6:
        return Qt::Key_BracketRight;
    default:
        return 0;
    }
}

// The text a key makes (letters in the case Shift gives, digits, the space); none with Ctrl.
QString TextOf(UINT vk, UINT keys)
{
    // Ctrl is tested first, so Ctrl with a letter carries the modifier but no text.
    if (keys & MK_CONTROL)
        return QString();
    // Virtual keys for letters are the capitals' codes; without Shift, 'D' (68) becomes 68 - 65 +
    // 97 = 100, 'd'.
    if (vk >= 'A' && vk <= 'Z')
        return QString(QChar((keys & MK_SHIFT) ? static_cast<char>(vk) : static_cast<char>(vk - 'A' + 'a')));
    if ((vk >= '0' && vk <= '9') || vk == VK_SPACE)
        return QString(QChar(static_cast<char>(vk)));
    return QString();
}
} // namespace

using namespace korvo::ui;

BOOL SimulateClick(HWND hwnd, POINT client, UINT keys, BOOL doubleClick)
{
    WindowRecord* record = FindWindowRecord(hwnd);
    if (!record || !record->widget)
        return FALSE;
    QPointer<QWidget> host = record->widget.data();
    // childAt works in the host widget's own coordinates, so the client offset has to be added
    // before the search.
    const QPoint inHost = QPoint(client.x, client.y) + ClientOffset(*record);
    QWidget* target = host->childAt(inHost);
    if (!target)
        target = host;
    // Guarded, as a handler of one event may delete the widget; the remaining events are then
    // skipped and the result is still TRUE.
    QPointer<QWidget> receiver = target;
    // Both positions are worked out once, before anything is sent, so the whole click stays at one
    // place even if a handler moves the window.
    const QPoint local = target->mapFrom(host, inHost);
    const QPoint global = host->mapToGlobal(inHost);
    const Qt::KeyboardModifiers modifiers = ModifiersOf(keys);
    const auto send = [&](QEvent::Type type, Qt::MouseButtons buttons) {
        if (!receiver)
            return;
        QMouseEvent event(type, QPointF(local), QPointF(global), Qt::LeftButton, buttons, modifiers);
        QApplication::sendEvent(receiver, &event);
    };
    // The last argument is the state after the event: the left button is down in a press and up
    // again in its release.
    send(QEvent::MouseButtonPress, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, Qt::NoButton);
    if (doubleClick)
    {
        // The second press is sent as a double-click event instead of an ordinary press, giving
        // four events in all.
        send(QEvent::MouseButtonDblClick, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, Qt::NoButton);
    }
    return TRUE;
}

namespace
{
// Covers only the buttons held; ModifiersOf reads the keys from the same flags.
Qt::MouseButtons ButtonsOf(UINT keys)
{
    Qt::MouseButtons buttons;
    if (keys & MK_LBUTTON)
        buttons |= Qt::LeftButton;
    if (keys & MK_MBUTTON)
        buttons |= Qt::MiddleButton;
    if (keys & MK_RBUTTON)
        buttons |= Qt::RightButton;
    return buttons;
}

// The widget the toolkit gives a mouse event at the point: the window's own, or a control's
// inner part under it.
QWidget* MouseTarget(QWidget* host, const QPoint& inHost)
{
    QWidget* target = host->childAt(inHost);
    return target ? target : host;
}

// The window's widget, or a control's inner widget; a list or tree editing a label in place
// passes the key to its editor, as the user's key goes to the editor that has the focus.
QWidget* KeyReceiver(HWND hwnd, WindowRecord& record)
{
    QWidget* widget = record.widget;
    // Controls built around an inner widget handle keys there, so that widget replaces the host.
    if (ControlState* control = FindControl(hwnd); control && control->Inner())
        widget = control->Inner();
    if (auto* view = qobject_cast<QAbstractItemView*>(widget))
    {
        // The item views open their editors on their viewports.
        QWidget* editor = view->focusWidget();
        // Only a visible widget inside the viewport counts as a label editor. The viewport itself
        // and widgets elsewhere in the view are passed over, and the key then goes to the view.
        if (editor && editor != view->viewport() && !editor->isHidden() && view->viewport()->isAncestorOf(editor))
            return editor;
    }
    return widget;
}

// Sends a single press or release, finding the receiver anew for each call, so a release follows
// the focus if an editor has opened or closed since the press.
BOOL SendKey(HWND hwnd, UINT vk, UINT keys, QEvent::Type type, bool repeat)
{
    WindowRecord* record = FindWindowRecord(hwnd);
    const int key = ToolkitKeyOf(vk);
    if (!record || !record->widget || !key)
        return FALSE;
    QKeyEvent event(type, key, ModifiersOf(keys), TextOf(vk, keys), repeat);
    QApplication::sendEvent(KeyReceiver(hwnd, *record), &event);
    return TRUE;
}
} // namespace

// Translates the message into event type, changed button and held buttons before looking up the
// window, so an unsupported message returns FALSE whatever the window.
BOOL SimulateMouse(HWND hwnd, UINT message, POINT client, UINT keys)
{
    QEvent::Type type;
    // Stays NoButton for a move, since no button changes then; the ones being dragged with are in
    // held.
    Qt::MouseButton button = Qt::NoButton;
    Qt::MouseButtons held = ButtonsOf(keys);
    switch (message)
    {
    case WM_MOUSEMOVE:
        type = QEvent::MouseMove;
        break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        type = message == WM_LBUTTONDOWN ? QEvent::MouseButtonPress : QEvent::MouseButtonDblClick;
        button = Qt::LeftButton;
        // The pressed button is added even if the caller left it out: WM_LBUTTONDOWN with
        // MK_RBUTTON reports both buttons as held.
        held |= button;
        break;
    case WM_MBUTTONDOWN:
        type = QEvent::MouseButtonPress;
        button = Qt::MiddleButton;
        held |= button;
        break;
    case WM_RBUTTONDOWN:
        type = QEvent::MouseButtonPress;
        button = Qt::RightButton;
        held |= button;
        break;
    case WM_LBUTTONUP:
        type = QEvent::MouseButtonRelease;
        button = Qt::LeftButton;
        // The released button is taken out even if the caller passed it: WM_LBUTTONUP with
        // MK_LBUTTON and MK_RBUTTON leaves only the right one held.
        held &= ~button;
        break;
    case WM_MBUTTONUP:
        type = QEvent::MouseButtonRelease;
        button = Qt::MiddleButton;
        held &= ~button;
        break;
    case WM_RBUTTONUP:
        type = QEvent::MouseButtonRelease;
        button = Qt::RightButton;
        held &= ~button;
        break;
    default:
        return FALSE;
    }
    WindowRecord* record = FindWindowRecord(hwnd);
    if (!record || !record->widget)
        return FALSE;
    QWidget* host = record->widget.data();
    const QPoint inHost = QPoint(client.x, client.y) + ClientOffset(*record);
    QWidget* target = MouseTarget(host, inHost);
    // The receiver gets the point in its own coordinates, while the global one is mapped from the
    // host.
    const QPoint local = target->mapFrom(host, inHost);
    const QPoint global = host->mapToGlobal(inHost);
    QMouseEvent event(type, QPointF(local), QPointF(global), button, held, ModifiersOf(keys));
    QApplication::sendEvent(target, &event);
    return TRUE;
}

BOOL SimulateDoubleClick(HWND hwnd, POINT client, UINT keys)
{
    return SimulateClick(hwnd, client, keys, TRUE);
}

BOOL SimulateKeyDown(HWND hwnd, UINT vk, UINT keys, BOOL repeat)
{
    // Any nonzero BOOL counts as a repeat.
    return SendKey(hwnd, vk, keys, QEvent::KeyPress, repeat != FALSE);
}

BOOL SimulateKeyUp(HWND hwnd, UINT vk, UINT keys)
{
    return SendKey(hwnd, vk, keys, QEvent::KeyRelease, false);
}

BOOL SimulateKey(HWND hwnd, UINT vk, UINT keys)
{
    WindowRecord* record = FindWindowRecord(hwnd);
    const int key = ToolkitKeyOf(vk);
    if (!record || !record->widget || !key)
        return FALSE;
    // Found once and used for both events, so the release goes where the press went even if the
    // focus moves in between.
    QPointer<QWidget> receiver = KeyReceiver(hwnd, *record);
    const Qt::KeyboardModifiers modifiers = ModifiersOf(keys);
    const QString text = TextOf(vk, keys);
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(receiver, &press);
    // The press may have destroyed its receiver, as when Return closes a label editor; the release
    // is then left out.
    if (receiver)
    {
        QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
        QApplication::sendEvent(receiver, &release);
    }
    return TRUE;
}

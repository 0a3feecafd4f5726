// Inside the window layer: the widget that shows a window. It turns the toolkit's input and
// window events into the window's WM_* messages (mouse and wheel with client coordinates and
// MK_* flags, keys with virtual-key codes and WM_CHAR, focus, activation, size and move,
// closing) and shows the window's backing image. Only the user-interface layer includes
// this header.
#pragma once

#include <string>

#include "platform/ui/WinUser.h"

#include <QWidget>

class QKeyEvent;
class QMouseEvent;
class QWheelEvent;

namespace korvo::ui
{
class WindowWidget final : public QWidget
{
public:
    WindowWidget(HWND hwnd, QWidget* parent, Qt::WindowFlags flags);
    ~WindowWidget() override;

    HWND Hwnd() const { return m_hwnd; }
    // The window is gone: the widget sends nothing more.
    void Detach() { m_hwnd = nullptr; }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void Mouse(QMouseEvent* event);
    void Wheel(QWheelEvent* event);
    void Key(QKeyEvent* event);

    HWND m_hwnd;
    // A mouse drag that began in the non-client bands (sizing an MDI child by its border).
    bool m_nonClientDrag = false;
};

// The virtual-key code of a key event (0 for keys without one) and whether the key is one
// of the extended ones (lParam bit 24).
UINT VirtualKeyOfEvent(const QKeyEvent& event, bool* extended);

// A key event as the window layer sees it: the key message (0 when the key has no virtual-key
// code), its wParam and lParam, and whether Alt or Ctrl were held.
struct KeyMessage
{
    bool down = false;
    bool system = false; // Alt without Ctrl (and F10, and Alt itself): menus take these
    bool alt = false;
    bool ctrl = false;
    UINT message = 0;
    UINT vk = 0;
    LPARAM lParam = 0;
};
KeyMessage KeyMessageOfEvent(const QKeyEvent& event);
// The toolkit's modifier and button states as the key-state table keeps them.
unsigned ModifierBits(Qt::KeyboardModifiers modifiers);
unsigned ButtonBits(Qt::MouseButtons buttons);
// The MK_* flags of a mouse message's wParam (every button, Shift and Ctrl), for windows and
// controls alike.
WPARAM MouseKeyFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers);
// Under a mouse capture every mouse message of the thread goes to the capturing window, in
// its client coordinates, wherever the pointer is (the toolkit's own grab does not exist on
// every platform, the offscreen one included). True when the message went there; false when
// no other window holds the capture.
bool DeliverMouseToCapture(HWND hwnd, UINT message, WPARAM flags, POINT screen);
// The characters a key down makes, as the keyboard gives them: Ctrl with a letter gives its
// control code; Backspace, Tab, Enter and Escape give theirs when the toolkit gives no text.
std::u32string CharactersOfKey(const QKeyEvent& event, const KeyMessage& key);

// What the widget tells the window layer (Window.cpp).
void WidgetFocusIn(HWND hwnd);
void WidgetFocusOut(HWND hwnd);
void WidgetGeometryChanged(HWND hwnd);
void WidgetActivated(HWND hwnd, bool active, bool byMouse);
} // namespace korvo::ui

// The key state table: kept from the input that the window layer translates, with the
// modifier keys and mouse buttons as the toolkit reports them with each event.
#include "platform/ui/KeyState.h"

#include "platform/ui/qt/UiLoop.h"

#include <QGuiApplication>

#include <array>
#include <cstring>

namespace korvo::ui
{
namespace
{
// Keeps one byte for each virtual-key code, bit 7 for down and bit 0 for toggled, and beside it a
// flag for presses not yet reported. Input enters through UpdateKeyStateFromInput, which passes
// modifiers, buttons and the message's own key to SetDown. GetKeyState and GetKeyboardState answer
// from this table alone. GetAsyncKeyState first asks the toolkit for modifiers and buttons when it
// runs on the user-interface thread, and falls back on the table for the rest.
std::array<BYTE, 256> g_keys{};
std::array<bool, 256> g_pressedSinceAsked{};

// Only a change from up to down toggles and flags the key, so auto-repeat has no effect. From 0x00
// a press gives 0x81, the release 0x01, the next press 0x80 and its release 0x00.
void SetDown(UINT vk, bool down)
{
    BYTE& state = g_keys[vk & 0xFF];
    if (down && !(state & 0x80))
    {
        state ^= 0x01; // toggles with every press
        g_pressedSinceAsked[vk & 0xFF] = true;
    }
    state = static_cast<BYTE>(down ? (state | 0x80) : (state & ~0x80));
}

void SetModifiers(Qt::KeyboardModifiers modifiers)
{
    const bool shift = modifiers & Qt::ShiftModifier;
    const bool control = modifiers & Qt::ControlModifier;
    const bool alt = modifiers & Qt::AltModifier;
    SetDown(VK_SHIFT, shift);
    SetDown(VK_CONTROL, control);
    SetDown(VK_MENU, alt);
    // The side is not known: the left keys stand for both.
    SetDown(VK_LSHIFT, shift);
    SetDown(VK_LCONTROL, control);
    SetDown(VK_LMENU, alt);
}

// Every call writes all five buttons, so one missing from the mask is released even if no message
// told of it.
void SetButtons(Qt::MouseButtons buttons)
{
    SetDown(VK_LBUTTON, buttons & Qt::LeftButton);
    SetDown(VK_RBUTTON, buttons & Qt::RightButton);
    SetDown(VK_MBUTTON, buttons & Qt::MiddleButton);
    SetDown(VK_XBUTTON1, buttons & Qt::XButton1);
    SetDown(VK_XBUTTON2, buttons & Qt::XButton2);
}
} // namespace

void UpdateKeyStateFromInput(UINT message, WPARAM wParam, unsigned modifiers, unsigned buttons)
{
    // The masks go first so that the message's own key has the last word: a WM_KEYDOWN of VK_SHIFT
    // whose mask lacks Shift still ends with the key down.
    SetModifiers(Qt::KeyboardModifiers::fromInt(static_cast<int>(modifiers)));
    SetButtons(Qt::MouseButtons::fromInt(static_cast<int>(buttons)));
    switch (message)
    {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        SetDown(static_cast<UINT>(wParam), true);
        break;
    case WM_KEYUP:
    case WM_SYSKEYUP:
        SetDown(static_cast<UINT>(wParam), false);
        break;
    default:
        break;
    }
}
} // namespace korvo::ui

using namespace korvo::ui;

SHORT GetKeyState(int virtualKey)
{
    const BYTE state = g_keys[static_cast<unsigned>(virtualKey) & 0xFF];
    // A state of 0x81 becomes 0x8001, negative as a SHORT; 0x01 becomes 1.
    return static_cast<SHORT>(((state & 0x80) ? 0x8000 : 0) | (state & 0x01));
}

SHORT GetAsyncKeyState(int virtualKey)
{
    const unsigned vk = static_cast<unsigned>(virtualKey) & 0xFF;
    bool down = (g_keys[vk] & 0x80) != 0;
    if (IsUiThread())
    {
        // This asks the window system directly, so a modifier that changed since the last event
        // counts.
        const Qt::KeyboardModifiers modifiers = QGuiApplication::queryKeyboardModifiers();
        const Qt::MouseButtons buttons = QGuiApplication::mouseButtons();
        switch (vk)
        {
        case VK_SHIFT:
        case VK_LSHIFT:
            down = modifiers & Qt::ShiftModifier;
            break;
        case VK_CONTROL:
        case VK_LCONTROL:
            down = modifiers & Qt::ControlModifier;
            break;
        case VK_MENU:
        case VK_LMENU:
            down = modifiers & Qt::AltModifier;
            break;
        case VK_LBUTTON:
            down = buttons & Qt::LeftButton;
            break;
        case VK_RBUTTON:
            down = buttons & Qt::RightButton;
            break;
        case VK_MBUTTON:
            down = buttons & Qt::MiddleButton;
            break;
        default:
            break;
        }
    }
    const bool pressed = g_pressedSinceAsked[vk];
    // Reading clears the flag, so a second call reports bit 0 only after another press.
    g_pressedSinceAsked[vk] = false;
    return static_cast<SHORT>((down ? 0x8000 : 0) | (pressed ? 1 : 0));
}

BOOL GetKeyboardState(BYTE* keyState)
{
    if (!keyState)
        return FALSE;
    std::memcpy(keyState, g_keys.data(), g_keys.size());
    return TRUE;
}

BOOL SetKeyboardState(const BYTE* keyState)
{
    if (!keyState)
        return FALSE;
    // The pressed flags stay as they were, so a key set down here does not count as pressed in
    // GetAsyncKeyState.
    std::memcpy(g_keys.data(), keyState, g_keys.size());
    return TRUE;
}

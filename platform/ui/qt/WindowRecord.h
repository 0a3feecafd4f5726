// Inside the window layer: what a window handle stands for (its widget, procedure, class,
// styles, text, update region and backing image), the table of live windows and the
// registered window classes. Only the user-interface layer includes this header.
#pragma once

#include "platform/base/String.h"
#include "platform/ui/WinUser.h"

#include <QMargins>
#include <QPointer>
#include <QRect>
#include <QRegion>

#include <cstdint>
#include <memory>
#include <vector>

class CWnd;
class CBitmap;

namespace korvo::ui
{
class WindowWidget;
class WindowSurface;
class NonClientPart;

struct WindowClassRecord
{
    CString name;
    CString menuName;
    WNDCLASS wc{}; // lpszClassName and lpszMenuName point into the strings above
    ATOM atom = 0;
};

struct WindowRecord
{
    WindowRecord();
    ~WindowRecord();
    WindowRecord(const WindowRecord&) = delete;
    WindowRecord& operator=(const WindowRecord&) = delete;

    HWND hwnd = nullptr;
    std::uint64_t serial = 0;            // creation order: parents before their children
    HICON icons[2] = {nullptr, nullptr}; // ICON_SMALL, ICON_BIG (WM_SETICON)
    QPointer<WindowWidget> widget;
    CWnd* permanent = nullptr;
    std::unique_ptr<CWnd> temporary;
    WNDPROC proc = nullptr;
    // The class's procedure of a window that a CWnd took over; CWnd::DefWindowProc calls it.
    WNDPROC superProc = nullptr;
    std::shared_ptr<WindowClassRecord> windowClass;
    DWORD style = 0;
    DWORD exStyle = 0;
    UINT_PTR id = 0; // child id, or the menu handle of a top-level window
    HWND parent = nullptr;
    HWND owner = nullptr;
    HINSTANCE instance = nullptr;
    CString text;
    LONG_PTR userData = 0;

    // Painting: the region waiting for WM_PAINT (client coordinates) and whether the
    // background is to be erased first.
    QRegion update;
    bool erase = false;
    bool inPaint = false;
    // Counts validations (BeginPaint, ValidateRect): a WM_PAINT handler that validated
    // nothing has its region taken as painted, or it would be asked forever.
    std::uint64_t validations = 0;
    std::unique_ptr<WindowSurface> surface;

    // Where a minimised or maximised child (an MDI child) goes back to, in its parent's client
    // coordinates; empty while it is neither.
    QRect restoreRect;

    // The bands of the widget outside the client area (NonClient.h) and what fills them.
    QMargins nonClient;
    std::vector<std::unique_ptr<NonClientPart>> nonClientParts;

    // WM_CREATE has succeeded: the window hears about size changes from then on.
    bool created = false;
    bool destroying = false;
    // The geometry last told to the window (WM_WINDOWPOSCHANGED): the window rectangle in
    // its parent's client coordinates (the screen for a top-level window) and the show state.
    bool reported = false;
    QRect reportedRect;
    QSize reportedClient;
    QPoint reportedOrigin;
    // The frame the desktop gives a top-level window, as last seen.
    QMargins frame;
    UINT reportedSizeType = SIZE_RESTORED;
    // Tracking limits from WM_GETMINMAXINFO (top-level windows).
    POINT minTrack{0, 0};
    POINT maxTrack{0, 0};
};

// The record of a live window, or null. User-interface thread only.
WindowRecord* FindWindowRecord(HWND hwnd);
// Thread-safe: whether the handle names a live window.
bool WindowHandleIsLive(HWND hwnd);
WindowRecord& AddWindowRecord();
// Forgets the window: its handle is dead from now on.
void RemoveWindowRecord(HWND hwnd);
// Every live window, parents before their children.
std::vector<HWND> LiveWindowsInCreationOrder();
// The live windows with a part to paint, in creation order. User-interface thread only.
std::vector<HWND> WindowsToPaintInCreationOrder();
// The handle that stands for the screen (GetDesktopWindow); it has no record.
HWND DesktopWindowHandle();

// The window whose widget is this one or the nearest of its ancestors that is one of ours.
HWND WindowOfWidget(const QObject* object);

// Window classes, by name without regard to case or by atom.
std::shared_ptr<WindowClassRecord> FindWindowClass(LPCSTR nameOrAtom);

// With the window objects (Wnd.cpp): a CWnd whose Create is under way takes the new window
// at once; a window's object lets go of it when it is gone.
void AttachCreatingWindowObject(WindowRecord& record);
void ReleaseWindowObject(WindowRecord& record);
// With the windows (Window.cpp): whether the focus is in this window or its descendants.
bool IsFocusWithin(HWND hwnd);
} // namespace korvo::ui

// Painting: the update region of a window (what WM_PAINT must draw again), the paint
// protocol (BeginPaint/EndPaint), device contexts on a window's backing image (CPaintDC,
// CClientDC, CWindowDC, GetDC/ReleaseDC), and writing a window to a PNG file.
//
// Every window that draws keeps a backing image: drawing through these contexts changes the
// image, and the widget shows it, so drawing outside WM_PAINT shows at once, XOR drawing can
// be taken back, and the image can be saved. WM_PAINT comes when the queue has nothing else
// to give, for visible windows with a non-empty update region.
#pragma once

#include "platform/ui/DC.h"
#include "platform/ui/WinUser.h"

class CWnd;

// rect in client coordinates; null is the whole client area.
BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);
BOOL InvalidateRgn(HWND hwnd, HRGN region, BOOL erase);
BOOL ValidateRect(HWND hwnd, const RECT* rect);
BOOL ValidateRgn(HWND hwnd, HRGN region);
// The bounding box of the update region (empty when there is none); with erase the
// background is erased now. FALSE when the region is empty.
BOOL GetUpdateRect(HWND hwnd, LPRECT rect, BOOL erase);
// Copies the update region into region; returns its kind (NULLREGION, SIMPLEREGION,
// COMPLEXREGION) or ERROR.
int GetUpdateRgn(HWND hwnd, HRGN region, BOOL erase);
// Sends WM_PAINT now when the update region is not empty.
BOOL UpdateWindow(HWND hwnd);
// RDW_INVALIDATE, RDW_VALIDATE, RDW_ERASE, RDW_NOERASE, RDW_ALLCHILDREN, RDW_NOCHILDREN,
// RDW_UPDATENOW, RDW_ERASENOW, RDW_INTERNALPAINT; a region wins over a rectangle.
BOOL RedrawWindow(HWND hwnd, const RECT* rect, HRGN region, UINT flags);

// Starts painting: the context is clipped to the update region, which becomes empty; the
// background is erased first (WM_ERASEBKGND) when that was asked for, and fErase tells
// whether the window still has to erase it itself.
HDC BeginPaint(HWND hwnd, LPPAINTSTRUCT paint);
BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* paint);
// A context on the client area (GetDC) or the whole window (GetWindowDC; the same here, as
// windows have no non-client area of their own); ReleaseDC ends it. GetDC of null gives a
// memory context compatible with the screen, for measuring text and making bitmaps.
HDC GetDC(HWND hwnd);
HDC GetWindowDC(HWND hwnd);
int ReleaseDC(HWND hwnd, HDC dc);

// The class library's paint and window contexts.
class CPaintDC : public CDC
{
    DECLARE_DYNAMIC(CPaintDC)
public:
    explicit CPaintDC(CWnd* wnd);
    ~CPaintDC() override;
    PAINTSTRUCT m_ps{};

protected:
    HWND m_hWnd = nullptr;
};

class CClientDC : public CDC
{
    DECLARE_DYNAMIC(CClientDC)
public:
    explicit CClientDC(CWnd* wnd);
    ~CClientDC() override;

protected:
    HWND m_hWnd = nullptr;
};

class CWindowDC : public CDC
{
    DECLARE_DYNAMIC(CWindowDC)
public:
    explicit CWindowDC(CWnd* wnd);
    ~CWindowDC() override;

protected:
    HWND m_hWnd = nullptr;
};

// Writes what the window shows, its visible children included, to a PNG file (the system's
// path form); pending painting is done first. Works for hidden windows too.
BOOL SaveWindowToPng(HWND hwnd, LPCSTR path);

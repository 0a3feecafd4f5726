// Update regions and WM_PAINT, the paint protocol, and device contexts on the backing
// images of windows.
#include "platform/ui/Paint.h"

#include "platform/base/Clock.h"
#include "platform/base/LastError.h"
#include "platform/ui/GdiObject.h"
#include "platform/ui/ImageFile.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"
#include "platform/ui/Wnd.h"
#include "platform/ui/qt/GdiData.h"
#include "platform/ui/qt/NonClient.h"
#include "platform/ui/qt/UiLoop.h"
#include "platform/ui/qt/WindowRecord.h"
#include "platform/ui/qt/WindowSurface.h"
#include "platform/ui/qt/WindowWidget.h"

#include <QPixmap>

// Keeps an update region for each window and turns it into WM_PAINT. Invalidating adds to the
// region in the window's record and validating takes away from it; SendOnePaint serves the message
// loop one window at a time, while UpdateWindow sends at once. BeginPaint empties the region,
// hands out a context clipped to it and marks the window as painting until EndPaint. Sending a
// message can destroy the window, so records are looked up again afterwards where they are still
// needed. The context classes wrap these calls, and SaveWindowToPng paints what is pending before
// it takes its picture.
IMPLEMENT_DYNAMIC(CPaintDC, CDC)
IMPLEMENT_DYNAMIC(CClientDC, CDC)
IMPLEMENT_DYNAMIC(CWindowDC, CDC)

namespace korvo::ui
{
namespace
{
// The common entry check of the public functions: it sets the last error when it returns null, for
// a wrong thread or an unknown window.
WindowRecord* PaintRecord(HWND hwnd)
{
    if (!IsUiThread())
    {
        ::SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    WindowRecord* record = FindWindowRecord(hwnd);
    if (!record)
        ::SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return record;
}

QRect ClientArea(const WindowRecord& record)
{
    return record.widget ? QRect(QPoint(0, 0), ClientSize(record)) : QRect();
}

// Accepts corners in either order: {30, 10, 10, 20} becomes left 10, top 10, width 20, height 10.
QRect ToQRect(const RECT& rect)
{
    const int left = std::min(rect.left, rect.right);
    const int top = std::min(rect.top, rect.bottom);
    return QRect(left, top, std::abs(rect.right - rect.left), std::abs(rect.bottom - rect.top));
}

// A region takes precedence over a rectangle, and with neither the whole client area is meant. A
// handle that is no region gives an empty area, so nothing is touched. The result is cut to the
// client area.
QRegion AreaOf(const WindowRecord& record, const RECT* rect, HRGN region)
{
    if (region)
    {
        auto data = FindGdiObjectAs<RegionData>(region);
        return data ? data->region & ClientArea(record) : QRegion();
    }
    return rect ? QRegion(ToQRect(*rect)) & ClientArea(record) : QRegion(ClientArea(record));
}

void Invalidate(HWND hwnd, const QRegion& area, bool erase)
{
    WindowRecord* record = FindWindowRecord(hwnd);
    if (!record || area.isEmpty())
        return;
    // Areas add up, so several calls before the next paint lead to one WM_PAINT. The erase flag
    // sticks: a later call without erase does not take it back.
    record->update += area;
    if (erase)
        record->erase = true;
    RequestService();
}

void Validate(WindowRecord& record, const QRegion& area, bool all)
{
    // What lies outside the client area (left there when the window shrank) is nobody's to paint.
    record.update -= area;
    record.update &= ClientArea(record);
    if (all || record.update.isEmpty())
        record.erase = false;
    // Counted even if the region was already empty, because SendPaint reads a change here as the
    // handler having validated for itself.
    ++record.validations;
}

// Sends WM_PAINT to a window and takes its region as painted when the handler did not
// validate it.
void SendPaint(HWND hwnd, bool throughQueue)
{
    WindowRecord* record = FindWindowRecord(hwnd);
    if (!record)
        return;
    // Comparing the counter, not the region, matters when a handler paints and then invalidates
    // again: the region is not empty, yet it is new work and has to stay. A handler that validated
    // nothing has its whole client area validated, or it would be sent WM_PAINT without end.
    const std::uint64_t before = record->validations;
    if (throughQueue)
    {
        MSG msg{hwnd, WM_PAINT, 0, 0, ::GetTickCount(), LastNotedMessage().pt};
        HandleQueuedMessage(msg);
    }
    else
    {
        ::SendMessage(hwnd, WM_PAINT, 0, 0);
    }
    record = FindWindowRecord(hwnd);
    if (record && record->validations == before)
        Validate(*record, QRegion(ClientArea(*record)), true);
}

void EraseNow(HWND hwnd)
{
    WindowRecord* record = FindWindowRecord(hwnd);
    if (!record || !record->erase || record->update.isEmpty())
        return;
    // Cleared before the message, so that the next BeginPaint does not erase a second time. The
    // update region itself stays, as the window still has to be painted.
    record->erase = false;
    CRgn visible;
    visible.CreateRectRgn(0, 0, 0, 0);
    if (auto data = FindGdiObjectAs<RegionData>(visible.m_hObject))
        data->region = record->update;
    CDC dc;
    if (dc.CreateSurfaceDC(&SurfaceOf(*record), nullptr, &visible))
        ::SendMessage(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc.m_hDC), 0);
}

void PaintTreeNow(HWND hwnd)
{
    if (WindowRecord* record = FindWindowRecord(hwnd); record && !record->update.isEmpty())
        SendPaint(hwnd, false);
    for (HWND child = ::GetWindow(hwnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
        PaintTreeNow(child);
}
} // namespace

bool SendOnePaint()
{
    for (HWND hwnd : WindowsToPaintInCreationOrder())
    {
        WindowRecord* record = FindWindowRecord(hwnd);
        if (!record || record->update.isEmpty() || record->inPaint || record->destroying || !record->created)
            continue;
        // A hidden window keeps its region and is painted once it is visible.
        if (!::IsWindowVisible(hwnd))
            continue;
        // What a window that shrank no longer has needs no painting (and no painting could
        // ever validate it).
        record->update &= ClientArea(*record);
        if (record->update.isEmpty())
        {
            record->erase = false;
            continue;
        }
        SendPaint(hwnd, true);
        // One window a call, so the caller can look at other messages between two paints.
        return true;
    }
    return false;
}
} // namespace korvo::ui

using namespace korvo::ui;

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase)
{
    WindowRecord* record = PaintRecord(hwnd);
    if (!record)
        return FALSE;
    Invalidate(hwnd, AreaOf(*record, rect, nullptr), erase != FALSE);
    return TRUE;
}

BOOL InvalidateRgn(HWND hwnd, HRGN region, BOOL erase)
{
    WindowRecord* record = PaintRecord(hwnd);
    if (!record)
        return FALSE;
    Invalidate(hwnd, AreaOf(*record, nullptr, region), erase != FALSE);
    return TRUE;
}

BOOL ValidateRect(HWND hwnd, const RECT* rect)
{
    WindowRecord* record = PaintRecord(hwnd);
    if (!record)
        return FALSE;
    Validate(*record, AreaOf(*record, rect, nullptr), rect == nullptr);
    return TRUE;
}

BOOL ValidateRgn(HWND hwnd, HRGN region)
{
    WindowRecord* record = PaintRecord(hwnd);
    if (!record)
        return FALSE;
    Validate(*record, region ? AreaOf(*record, nullptr, region) : QRegion(ClientArea(*record)),
             region == nullptr);
    return TRUE;
}

BOOL GetUpdateRect(HWND hwnd, LPRECT rect, BOOL erase)
{
    WindowRecord* record = PaintRecord(hwnd);
    if (!record)
        return FALSE;
    const QRect box = record->update.boundingRect();
    const bool empty = record->update.isEmpty();
    // The right and bottom edges of a RECT lie just outside it, while QRect::right() is the last
    // column inside; hence left plus width. Left 10 and width 5 give 15, where right() would give
    // 14.
    if (rect)
        *rect = empty ? RECT{0, 0, 0, 0}
                      : RECT{box.left(), box.top(), box.left() + box.width(), box.top() + box.height()};
    if (erase && !empty)
        EraseNow(hwnd);
    return empty ? FALSE : TRUE;
}

int GetUpdateRgn(HWND hwnd, HRGN region, BOOL erase)
{
    WindowRecord* record = PaintRecord(hwnd);
    auto data = FindGdiObjectAs<RegionData>(region);
    if (!record || !data)
        return ERROR;
    data->region = record->update;
    const int kind = record->update.isEmpty()          ? NULLREGION
                     : record->update.rectCount() == 1 ? SIMPLEREGION
                                                       : COMPLEXREGION;
    if (erase && kind != NULLREGION)
        EraseNow(hwnd);
    return kind;
}

BOOL UpdateWindow(HWND hwnd)
{
    WindowRecord* record = PaintRecord(hwnd);
    if (!record)
        return FALSE;
    // Does nothing during the window's own painting, which keeps a paint handler that calls this
    // from being entered again.
    if (!record->update.isEmpty() && !record->inPaint && record->created)
        SendPaint(hwnd, false);
    return TRUE;
}

BOOL RedrawWindow(HWND hwnd, const RECT* rect, HRGN region, UINT flags)
{
    WindowRecord* record = PaintRecord(hwnd);
    if (!record)
        return FALSE;
    const QRegion area = AreaOf(*record, region ? nullptr : rect, region);
    if (flags & RDW_INVALIDATE)
        Invalidate(hwnd, area, (flags & RDW_ERASE) && !(flags & RDW_NOERASE));
    if (flags & RDW_VALIDATE)
    {
        // Not a full validation: the erase flag survives if some of the region is left, unless
        // RDW_NOERASE clears it below.
        Validate(*record, area, false);
        if (flags & RDW_NOERASE)
            record->erase = false;
    }
    if ((flags & RDW_ALLCHILDREN) && (flags & (RDW_INVALIDATE | RDW_VALIDATE)))
    {
        for (HWND child = ::GetWindow(hwnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
        {
            // The area in the child's own client coordinates.
            const WindowRecord* c = FindWindowRecord(child);
            if (!c || !c->widget)
                continue;
            // With an area starting at (50, 30) and reaching past a 30 by 30 child at (40, 20),
            // the shift moves the start to (10, 10) and the cut leaves 20 by 20, so the child gets
            // {10, 10, 30, 30}. The NOW flags are withheld from this call, since the children are
            // updated further down, after their parent.
            const QRegion childArea =
                area.translated(-ClientOriginInParent(*c)) & QRect(QPoint(0, 0), ClientSize(*c));
            if (childArea.isEmpty())
                continue;
            const QRect box = childArea.boundingRect();
            const RECT childRect{box.left(), box.top(), box.left() + box.width(), box.top() + box.height()};
            ::RedrawWindow(child, &childRect, nullptr, flags & ~(RDW_UPDATENOW | RDW_ERASENOW));
        }
    }
    if (flags & (RDW_ERASENOW | RDW_UPDATENOW))
        EraseNow(hwnd);
    if (flags & RDW_UPDATENOW)
    {
        ::UpdateWindow(hwnd);
        if (flags & RDW_ALLCHILDREN)
        {
            for (HWND child = ::GetWindow(hwnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
                ::RedrawWindow(child, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
        }
    }
    return TRUE;
}

HDC BeginPaint(HWND hwnd, LPPAINTSTRUCT paint)
{
    WindowRecord* record = PaintRecord(hwnd);
    if (!record || !paint)
        return nullptr;
    *paint = PAINTSTRUCT{};
    const QRegion region = record->update & ClientArea(*record);
    const bool erase = record->erase;
    // Validated before any drawing, so what the window invalidates while painting, in
    // WM_ERASEBKGND too, collects for the next WM_PAINT. Region and erase flag are read first
    // because this clears both.
    Validate(*record, QRegion(ClientArea(*record)), true);
    record->inPaint = true;
    const QRect box = region.boundingRect();
    if (!region.isEmpty())
        paint->rcPaint = RECT{box.left(), box.top(), box.left() + box.width(), box.top() + box.height()};

    // The context draws on the backing image, only inside what is painted now.
    CRgn visible;
    visible.CreateRectRgn(0, 0, 0, 0);
    if (auto data = FindGdiObjectAs<RegionData>(visible.m_hObject))
        data->region = region;
    CDC dc;
    if (!dc.CreateSurfaceDC(&SurfaceOf(*record), nullptr, &visible))
    {
        record->inPaint = false;
        return nullptr;
    }
    // The handle now belongs to the paint structure, and EndPaint deletes it.
    paint->hdc = dc.Detach();
    paint->fErase = FALSE;
    // fErase tells the painter that WM_ERASEBKGND was answered with zero and the background is
    // still to be drawn.
    if (erase && !region.isEmpty())
        paint->fErase =
            ::SendMessage(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(paint->hdc), 0) ? FALSE : TRUE;
    return paint->hdc;
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* paint)
{
    if (paint && paint->hdc)
        ::DeleteDC(paint->hdc);
    if (WindowRecord* record = FindWindowRecord(hwnd))
        record->inPaint = false;
    return TRUE;
}

HDC GetDC(HWND hwnd)
{
    CDC dc;
    if (!hwnd)
    {
        // The screen: what text measuring and compatible contexts need.
        if (!dc.CreateCompatibleDC(nullptr))
            return nullptr;
        return dc.Detach();
    }
    WindowRecord* record = PaintRecord(hwnd);
    if (!record || !dc.CreateSurfaceDC(&SurfaceOf(*record)))
        return nullptr;
    return dc.Detach();
}

HDC GetWindowDC(HWND hwnd)
{
    return ::GetDC(hwnd);
}

int ReleaseDC(HWND, HDC dc)
{
    // GetDC makes a new context on each call, so releasing one means deleting it; the window plays
    // no part.
    return dc && ::DeleteDC(dc) ? 1 : 0;
}

CPaintDC::CPaintDC(CWnd* wnd) : m_hWnd(AfxGetSafeHwnd(wnd))
{
    Attach(::BeginPaint(m_hWnd, &m_ps));
}

CPaintDC::~CPaintDC()
{
    // Detached first, because EndPaint deletes the same handle through m_ps and the base class
    // must not hold it any longer.
    Detach();
    ::EndPaint(m_hWnd, &m_ps);
}

CClientDC::CClientDC(CWnd* wnd) : m_hWnd(AfxGetSafeHwnd(wnd))
{
    Attach(::GetDC(m_hWnd));
}

CClientDC::~CClientDC()
{
    ::ReleaseDC(m_hWnd, Detach());
}

CWindowDC::CWindowDC(CWnd* wnd) : m_hWnd(AfxGetSafeHwnd(wnd))
{
    Attach(::GetWindowDC(m_hWnd));
}

CWindowDC::~CWindowDC()
{
    ::ReleaseDC(m_hWnd, Detach());
}

BOOL SaveWindowToPng(HWND hwnd, LPCSTR path)
{
    WindowRecord* record = PaintRecord(hwnd);
    if (!record || !record->widget || !path)
        return FALSE;
    PaintTreeNow(hwnd);
    // The paint handlers may have closed the window.
    record = FindWindowRecord(hwnd);
    if (!record || !record->widget)
        return FALSE;
    const QImage shown = record->widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
    if (shown.isNull())
        return FALSE;
    CBitmap bitmap;
    if (!bitmap.CreateBitmap(shown.width(), shown.height(), 1, 32, nullptr))
        return FALSE;
    auto data = FindGdiObjectAs<BitmapData>(bitmap.m_hObject);
    if (!data)
        return FALSE;
    // The bitmap was created in the picture's size just to have an object to hold it; its own
    // pixels are replaced here.
    data->image = shown;
    return SaveBitmapToPng(bitmap, path);
}

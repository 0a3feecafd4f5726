// Cursors over the toolkit's cursors: the system shapes by fixed handles, cursors of module
// resources and cursor files, cursors made from pixels, the current cursor shown over the
// window that has the mouse, and the counted wait cursor.
#include "platform/ui/Cursor.h"

#include "platform/base/File.h"
#include "platform/base/LastError.h"
#include "platform/ui/res/ResourceImage.h"

#include "platform/ui/Window.h"
#include "platform/ui/qt/UiLoop.h"
#include "platform/ui/qt/WindowRecord.h"
#include "platform/ui/qt/WindowWidget.h"

#include <QCursor>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace korvo::ui
{
namespace
{
// Turns cursor handles into Qt cursors and puts the current one on the window under the mouse.
// Handles come in two kinds: fixed ones computed from a system id, and counted ones that key
// g_madeCursors, which resources, files and raw pixels all reach through CreateCursorFromPixels.
// SetCursor and ShowCursor change the shared current handle and show count, then call ApplyCursor,
// which acts on the UI thread only. g_mutex guards the two cursor maps and the handle counter. The
// wait cursor goes its own way, through Qt's application-wide override cursor.
struct SystemCursor
{
    unsigned id;
    Qt::CursorShape shape;
};

const SystemCursor kSystemCursors[] = {
    {32512, Qt::ArrowCursor},     {32513, Qt::IBeamCursor},        {32514, Qt::WaitCursor},
    {32515, Qt::CrossCursor},     {32516, Qt::UpArrowCursor},      {32640, Qt::SizeAllCursor},
    {32641, Qt::ArrowCursor},     {32642, Qt::SizeFDiagCursor},    {32643, Qt::SizeBDiagCursor},
    {32644, Qt::SizeHorCursor},   {32645, Qt::SizeVerCursor},      {32646, Qt::SizeAllCursor},
    {32648, Qt::ForbiddenCursor}, {32649, Qt::PointingHandCursor}, {32650, Qt::BusyCursor},
    {32651, Qt::WhatsThisCursor},
};

// System cursors have handles of their own, below the made ones.
constexpr std::uintptr_t kSystemCursorBase = 0x30000;
// Moves on by 2 for each made cursor (0x40000, 0x40002, ...) and is not wound back, so a stale
// handle does not come to name a newer cursor. Read and changed under g_mutex.
std::uintptr_t g_nextCursor = 0x40000;

std::mutex g_mutex;
std::map<HCURSOR, QCursor> g_madeCursors;
// Cursors of module resources, by module and name ("#12" for a number): made once, shared.
std::map<std::pair<HINSTANCE, std::string>, HCURSOR> g_moduleCursors;

HCURSOR MakeCursor(const ResourceImage& image)
{
    return CreateCursorFromPixels(image.width, image.height, image.hotSpot.x, image.hotSpot.y,
                                  image.pixels.data());
}

// The caller must hold g_mutex: this walks g_moduleCursors without locking, and DestroyCursor
// already has the lock when it asks.
bool IsShared(HCURSOR cursor)
{
    for (const auto& [key, shared] : g_moduleCursors)
    {
        if (shared == cursor)
            return true;
    }
    return false;
}

HCURSOR g_current = nullptr;
// Starts at 0, which counts as shown. One ShowCursor(FALSE) gives -1 and hides the cursor; a
// second gives -2 and then needs two shows to undo.
int g_showCount = 0;
int g_waitCount = 0;
HWND g_cursorWindow = nullptr;

bool CursorOf(HCURSOR handle, QCursor& cursor)
{
    const auto value = reinterpret_cast<std::uintptr_t>(handle);
    for (const SystemCursor& system : kSystemCursors)
    {
        if (value == kSystemCursorBase + system.id)
        {
            cursor = QCursor(system.shape);
            return true;
        }
    }
    std::lock_guard lock(g_mutex);
    auto it = g_madeCursors.find(handle);
    if (it == g_madeCursors.end())
        return false;
    cursor = it->second;
    return true;
}

// The window with the capture wins over g_cursorWindow, so a drag keeps its cursor when the mouse
// leaves the window. Without a window record and widget nothing is shown, but g_current and
// g_showCount keep their values for the next call.
void ApplyCursor()
{
    if (!IsUiThread())
        return;
    HWND target = ::GetCapture();
    if (!target)
        target = g_cursorWindow;
    WindowRecord* record = FindWindowRecord(target);
    if (!record || !record->widget)
        return;
    QCursor cursor(Qt::BlankCursor);
    // A handle that is neither a system cursor nor in g_madeCursors, such as a destroyed one,
    // leaves the widget's cursor as it was instead of blanking it.
    if (g_showCount >= 0 && g_current && !CursorOf(g_current, cursor))
        return;
    if (g_showCount < 0 || !g_current)
        cursor = QCursor(Qt::BlankCursor);
    record->widget->setCursor(cursor);
}
} // namespace

void SetCursorWindow(HWND hwnd)
{
    // Only remembers the window; its widget gets the cursor at the next SetCursor or ShowCursor.
    g_cursorWindow = hwnd;
}
} // namespace korvo::ui

using namespace korvo::ui;

HCURSOR LoadCursor(HINSTANCE instance, LPCSTR name)
{
    if (!instance && IS_INTRESOURCE(name))
    {
        const auto id = static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(name));
        for (const SystemCursor& system : kSystemCursors)
        {
            // The handle is computed, not stored: id 32512 (0x7F00) gives 0x37F00, which CursorOf
            // matches by the same sum. An id outside the table gives null.
            if (system.id == id)
                return reinterpret_cast<HCURSOR>(kSystemCursorBase + id);
        }
        return nullptr;
    }
    if (!instance || !name)
    {
        ::SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    // Resource names compare without regard to ASCII case.
    std::string key = IS_INTRESOURCE(name) ? "#" + std::to_string(reinterpret_cast<std::uintptr_t>(name))
                                           : std::string(name);
    // Folds only a to z, so "Hand" and "HAND" share one entry while "#12" and bytes beyond ASCII
    // stay as they are.
    for (char& c : key)
    {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    {
        std::lock_guard lock(g_mutex);
        auto it = g_moduleCursors.find({instance, key});
        if (it != g_moduleCursors.end())
            return it->second;
    }
    // Loading and making run without g_mutex, because CreateCursorFromPixels takes it itself and a
    // std::mutex must not be locked twice by one thread.
    ResourceImage image;
    if (!LoadCursorImage(instance, name, image))
        return nullptr;
    const HCURSOR cursor = MakeCursor(image);
    if (!cursor)
        return nullptr;
    std::lock_guard lock(g_mutex);
    // Another thread may have made it meanwhile: the first one stays.
    auto [it, inserted] = g_moduleCursors.emplace(std::make_pair(instance, key), cursor);
    // The spare cursor's handle has not been returned to anyone, so it can be dropped; the caller
    // gets the handle that was stored first.
    if (!inserted)
        g_madeCursors.erase(cursor);
    return it->second;
}

HCURSOR LoadCursorFromFile(LPCSTR path)
{
    std::vector<BYTE> data;
    try
    {
        CFile file(path, CFile::modeRead | CFile::typeBinary);
        const ULONGLONG length = file.GetLength();
        // A cursor file is small; a huge one is not one.
        if (length > 16 * 1024 * 1024)
        {
            ::SetLastError(ERROR_INVALID_DATA);
            return nullptr;
        }
        data.resize(static_cast<std::size_t>(length));
        // The size limit above keeps the cast to UINT from losing bits. A short read counts as a
        // damaged file.
        if (file.Read(data.data(), static_cast<UINT>(data.size())) != data.size())
        {
            ::SetLastError(ERROR_INVALID_DATA);
            return nullptr;
        }
    }
    catch (const CFileException& error)
    {
        ::SetLastError(error.m_cause == CFileException::fileNotFound ? ERROR_FILE_NOT_FOUND
                                                                     : ERROR_ACCESS_DENIED);
        return nullptr;
    }
    CString error;
    ResourceImage image;
    if (CheckIconFile(data.data(), data.size(), error) != ICON_FILE_CURSOR ||
        !DecodeIconFile(data.data(), data.size(), 32, image))
    {
        ::SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    return MakeCursor(image);
}

HCURSOR CreateCursorFromPixels(int width, int height, int xHotSpot, int yHotSpot, const DWORD* pixels)
{
    if (!pixels || width <= 0 || height <= 0 || width > 256 || height > 256)
        return nullptr;
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y)
    {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        // Pixels are packed without gaps between rows: with width 32, the pixel at x 3, y 2 is
        // number 2 * 32 + 3 = 67.
        for (int x = 0; x < width; ++x)
            row[x] = pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                            static_cast<std::size_t>(x)];
    }
    std::lock_guard lock(g_mutex);
    const auto handle = reinterpret_cast<HCURSOR>(g_nextCursor);
    g_nextCursor += 2;
    g_madeCursors.emplace(handle, QCursor(QPixmap::fromImage(image), xHotSpot, yHotSpot));
    return handle;
}

BOOL DestroyCursor(HCURSOR cursor)
{
    const auto value = reinterpret_cast<std::uintptr_t>(cursor);
    // System handles own no map entry, so there is nothing to free, and the call still reports
    // success.
    if (value >= kSystemCursorBase && value < kSystemCursorBase + 0x10000)
        return TRUE;
    std::lock_guard lock(g_mutex);
    // A module's cursor is shared: it stays.
    if (IsShared(cursor))
        return TRUE;
    // Null, an unknown handle or a second destroy of the same cursor finds nothing to erase and
    // gives FALSE.
    return g_madeCursors.erase(cursor) ? TRUE : FALSE;
}

HCURSOR SetCursor(HCURSOR cursor)
{
    const HCURSOR previous = g_current;
    g_current = cursor;
    ApplyCursor();
    return previous;
}

HCURSOR GetCursor()
{
    return g_current;
}

int ShowCursor(BOOL show)
{
    g_showCount += show ? 1 : -1;
    ApplyCursor();
    return g_showCount;
}

void AfxBeginWaitCursor()
{
    if (!IsUiThread())
        return;
    // Only the outermost begin pushes an override cursor. Two begins and one end leave the count
    // at 1 and the wait cursor up.
    if (g_waitCount++ == 0)
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

void AfxEndWaitCursor()
{
    // An end without a begin is ignored, so the count stays at 0 or above and no override cursor
    // of other code is popped.
    if (!IsUiThread() || g_waitCount == 0)
        return;
    if (--g_waitCount == 0)
        QGuiApplication::restoreOverrideCursor();
}

void AfxRestoreWaitCursor()
{
    if (!IsUiThread() || g_waitCount == 0)
        return;
    // Changing the top override in place keeps Qt's stack at the same depth, so the one restore in
    // AfxEndWaitCursor still matches.
    if (QGuiApplication::overrideCursor())
        QGuiApplication::changeOverrideCursor(QCursor(Qt::WaitCursor));
    else
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

BOOL GetCursorPos(LPPOINT point)
{
    if (!point)
        return FALSE;
    // Off the UI thread the answer is the position stored with the last noted message, not a live
    // query of the pointer.
    if (!IsUiThread())
    {
        const MSG& msg = LastNotedMessage();
        *point = msg.pt;
        return TRUE;
    }
    const QPoint p = QCursor::pos();
    *point = POINT{p.x(), p.y()};
    return TRUE;
}

BOOL SetCursorPos(int x, int y)
{
    if (!IsUiThread())
        return FALSE;
    QCursor::setPos(x, y);
    return TRUE;
}

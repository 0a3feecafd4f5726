// The table of live windows and the registered window classes. Handles are numbers that are
// never used twice, so a dead handle never reaches another window.
#include "platform/ui/qt/WindowRecord.h"

#include "platform/ui/Wnd.h"
#include "platform/ui/qt/NonClient.h"
#include "platform/ui/qt/UiLoop.h"
#include "platform/ui/qt/WindowSurface.h"
#include "platform/ui/qt/WindowWidget.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <strings.h>
#include <unordered_map>
#include <utility>

namespace korvo::ui
{
namespace
{
std::mutex g_tableMutex;
std::unordered_map<HWND, std::unique_ptr<WindowRecord>> g_windows;
std::uintptr_t g_nextHandle = 0x20000;
std::uint64_t g_nextSerial = 1;
// Counts the windows removed: the interface thread's recent finds stay good while it stands still.
std::atomic<std::uint64_t> g_removals{0};

// A message passes through several layers that each look its window up (dozens of finds per
// message), nearly always of the same few windows. The user interface's thread keeps them.
struct RecentFinds
{
    static constexpr int kSize = 4;
    HWND hwnd[kSize] = {};
    WindowRecord* record[kSize] = {};
    std::uint64_t removals = 0;
    int next = 0;
};
RecentFinds g_recent;
} // namespace

WindowRecord::WindowRecord() = default;
WindowRecord::~WindowRecord() = default;

WindowRecord* FindWindowRecord(HWND hwnd)
{
    if (!hwnd)
        return nullptr;
    const bool uiThread = IsUiThread();
    RecentFinds& recent = g_recent;
    if (uiThread && recent.removals == g_removals.load(std::memory_order_acquire))
    {
        for (int i = 0; i < RecentFinds::kSize; ++i)
            if (recent.hwnd[i] == hwnd)
                return recent.record[i];
    }
    std::lock_guard lock(g_tableMutex);
    auto it = g_windows.find(hwnd);
    if (it == g_windows.end())
        return nullptr;
    if (!uiThread)
        return it->second.get();
    // Removals count under the table's lock, so the count read here belongs to this find.
    const std::uint64_t removals = g_removals.load(std::memory_order_relaxed);
    if (recent.removals != removals)
    {
        recent = RecentFinds{};
        recent.removals = removals;
    }
    recent.hwnd[recent.next] = hwnd;
    recent.record[recent.next] = it->second.get();
    recent.next = (recent.next + 1) % RecentFinds::kSize;
    return it->second.get();
}

bool WindowHandleIsLive(HWND hwnd)
{
    return FindWindowRecord(hwnd) != nullptr;
}

WindowRecord& AddWindowRecord()
{
    auto record = std::make_unique<WindowRecord>();
    std::lock_guard lock(g_tableMutex);
    record->hwnd = reinterpret_cast<HWND>(g_nextHandle);
    g_nextHandle += 2;
    record->serial = g_nextSerial++;
    WindowRecord& result = *record;
    g_windows.emplace(result.hwnd, std::move(record));
    return result;
}

void RemoveWindowRecord(HWND hwnd)
{
    std::unique_ptr<WindowRecord> record;
    {
        std::lock_guard lock(g_tableMutex);
        auto it = g_windows.find(hwnd);
        if (it == g_windows.end())
            return;
        record = std::move(it->second);
        g_windows.erase(it);
        g_removals.fetch_add(1, std::memory_order_release);
    }
    // Destroyed outside the lock: the temporary window object and the surface may call back.
    if (record->temporary)
        record->temporary->m_hWnd = nullptr;
}

std::vector<HWND> LiveWindowsInCreationOrder()
{
    std::map<std::uint64_t, HWND> ordered;
    {
        std::lock_guard lock(g_tableMutex);
        for (const auto& [hwnd, record] : g_windows)
            ordered.emplace(record->serial, hwnd);
    }
    std::vector<HWND> result;
    result.reserve(ordered.size());
    for (const auto& [serial, hwnd] : ordered)
        result.push_back(hwnd);
    return result;
}

std::vector<HWND> WindowsToPaintInCreationOrder()
{
    // Asked before every message taken from the queue: most windows have nothing to paint, so
    // only those that have are ordered.
    std::vector<std::pair<std::uint64_t, HWND>> waiting;
    {
        std::lock_guard lock(g_tableMutex);
        for (const auto& [hwnd, record] : g_windows)
            if (!record->update.isEmpty())
                waiting.emplace_back(record->serial, hwnd);
    }
    std::sort(waiting.begin(), waiting.end());
    std::vector<HWND> result;
    result.reserve(waiting.size());
    for (const auto& [serial, hwnd] : waiting)
        result.push_back(hwnd);
    return result;
}

HWND DesktopWindowHandle()
{
    return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x10010));
}

HWND WindowOfWidget(const QObject* object)
{
    for (; object; object = object->parent())
    {
        if (const auto* widget = dynamic_cast<const WindowWidget*>(object))
        {
            if (widget->Hwnd())
                return widget->Hwnd();
        }
    }
    return nullptr;
}
} // namespace korvo::ui

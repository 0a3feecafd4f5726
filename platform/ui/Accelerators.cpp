// Accelerator tables by handle and the translation of keys into commands.
#include "platform/ui/Accelerators.h"

#include "platform/base/LastError.h"
#include "platform/ui/KeyState.h"
#include "platform/ui/res/Resource.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace
{
// Tables live in a process-wide map from handle to entries, with one mutex guarding the map and
// the handle counter. Loading from a resource and building from an array both end in AddTable,
// which gives out the handle that the copy, destroy and translate calls look up. Translation works
// on its own copy of the entries, so the command it sends runs with the mutex released.
std::mutex g_mutex;
std::unordered_map<HACCEL, std::vector<ACCEL>> g_tables;
std::uintptr_t g_next = 0x50000;

// Handles count up by 4 (0x50000, 0x50004 and so on) and the counter does not go back, so the
// handle of a destroyed table is not soon given to another.
HACCEL AddTable(std::vector<ACCEL> entries)
{
    std::lock_guard lock(g_mutex);
    const auto handle = reinterpret_cast<HACCEL>(g_next);
    g_next += 4;
    g_tables.emplace(handle, std::move(entries));
    return handle;
}

// The top bit of the 16-bit state means the key is held; the lowest bit is the toggle state and is
// masked away.
bool IsDown(int key)
{
    return (::GetKeyState(key) & 0x8000) != 0;
}
} // namespace

HACCEL LoadAccelerators(HINSTANCE instance, LPCSTR name)
{
    if (!instance)
        instance = AfxFindResourceHandle(name, RT_ACCELERATOR);
    std::vector<ACCEL> entries;
    if (!LoadAcceleratorTable(instance, name, entries))
        return nullptr;
    return AddTable(std::move(entries));
}

HACCEL CreateAcceleratorTable(const ACCEL* entries, int count)
{
    if (!entries || count <= 0)
    {
        ::SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // The entries are copied, so the caller's array may go once the call returns.
    return AddTable(std::vector<ACCEL>(entries, entries + count));
}

BOOL DestroyAcceleratorTable(HACCEL table)
{
    std::lock_guard lock(g_mutex);
    return g_tables.erase(table) ? TRUE : FALSE;
}

int CopyAcceleratorTable(HACCEL table, ACCEL* entries, int count)
{
    std::lock_guard lock(g_mutex);
    auto it = g_tables.find(table);
    if (it == g_tables.end())
    {
        ::SetLastError(ERROR_INVALID_ACCEL_HANDLE);
        return 0;
    }
    const int size = static_cast<int>(it->second.size());
    if (!entries)
        return size;
    // A count above the table's size or below zero is brought into range: with 3 entries, 5 copies
    // 3 and -1 copies none.
    const int copied = std::clamp(count, 0, size);
    std::copy_n(it->second.begin(), copied, entries);
    return copied;
}

int TranslateAccelerator(HWND hwnd, HACCEL table, MSG* msg)
{
    if (!msg || !::IsWindow(hwnd))
        return 0;
    const UINT message = msg->message;
    const bool keyDown = message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
    const bool character = message == WM_CHAR || message == WM_SYSCHAR;
    if (!keyDown && !character)
        return 0;
    std::vector<ACCEL> entries;
    {
        std::lock_guard lock(g_mutex);
        auto it = g_tables.find(table);
        if (it == g_tables.end())
        {
            ::SetLastError(ERROR_INVALID_ACCEL_HANDLE);
            return 0;
        }
        // Copied under the lock because the WM_COMMAND handler may itself create or destroy
        // tables; the mutex is not recursive, and a reference into the map could dangle.
        entries = it->second;
    }
    const bool shift = IsDown(VK_SHIFT);
    const bool control = IsDown(VK_CONTROL);
    const bool alt = IsDown(VK_MENU) || (msg->lParam & KF_ALTDOWN_BIT) != 0;
    for (const ACCEL& entry : entries)
    {
        bool match = false;
        if (entry.fVirt & FVIRTKEY)
        {
            // Modifiers must agree exactly, both ways: an entry for Ctrl+S does not match
            // Ctrl+Shift+S.
            match = keyDown && entry.key == static_cast<WORD>(msg->wParam) &&
                    ((entry.fVirt & FSHIFT) != 0) == shift && ((entry.fVirt & FCONTROL) != 0) == control &&
                    ((entry.fVirt & FALT) != 0) == alt;
        }
        else
        {
            // A character entry matches the character typed; Alt must agree.
            match = character && entry.key == static_cast<WORD>(msg->wParam) &&
                    ((entry.fVirt & FALT) != 0) == alt;
        }
        if (match)
        {
            ::SendMessage(hwnd, WM_COMMAND, MAKEWPARAM(entry.cmd, 1), 0);
            // The first matching entry wins, and the key counts as translated whatever the handler
            // returned.
            return 1;
        }
    }
    return 0;
}

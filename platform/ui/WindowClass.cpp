// The registered window classes of the process.
#include "platform/ui/WindowClass.h"

#include "platform/base/LastError.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/WindowMessage.h"
#include "platform/ui/qt/WindowRecord.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <strings.h>
#include <vector>

namespace korvo::ui
{
namespace
{
// Keeps the process's window classes in one list behind one mutex. The helpers whose names end in
// Locked expect the caller to hold that mutex, and the functions outside the unnamed namespace
// take it themselves. Registering or looking up a class first makes sure the default class exists,
// so its name is already taken for callers. Records are shared pointers, so a holder keeps its
// class record alive after the class leaves the list.
std::mutex g_classMutex;
std::vector<std::shared_ptr<WindowClassRecord>> g_classes;
// Counts up with each registration. The default class goes in first and gets 0xC100, the next
// class 0xC101; unregistering gives no number back.
ATOM g_nextAtom = 0xC100;

std::shared_ptr<WindowClassRecord> FindLocked(LPCSTR nameOrAtom)
{
    if (!nameOrAtom)
        return nullptr;
    // Must come before the text comparison: an atom is a small number in a pointer's place, and
    // reading it as a string would crash.
    if (IS_INTRESOURCE(nameOrAtom))
    {
        const auto atom = static_cast<ATOM>(reinterpret_cast<std::uintptr_t>(nameOrAtom));
        for (const auto& record : g_classes)
        {
            if (record->atom == atom)
                return record;
        }
        return nullptr;
    }
    for (const auto& record : g_classes)
    {
        if (::strcasecmp(record->name.GetString(), nameOrAtom) == 0)
            return record;
    }
    return nullptr;
}

// Does not look for duplicates; callers search under the same lock first.
ATOM RegisterLocked(const WNDCLASS& windowClass)
{
    auto record = std::make_shared<WindowClassRecord>();
    record->name = windowClass.lpszClassName;
    if (windowClass.lpszMenuName && !IS_INTRESOURCE(windowClass.lpszMenuName))
        record->menuName = windowClass.lpszMenuName;
    record->wc = windowClass;
    // The structure was copied with the caller's pointers, which may die after the call, so the
    // names are pointed at the record's own copies. A menu given as a resource number stays as
    // copied.
    record->wc.lpszClassName = record->name.GetString();
    if (windowClass.lpszMenuName && !IS_INTRESOURCE(windowClass.lpszMenuName))
        record->wc.lpszMenuName = record->menuName.GetString();
    record->atom = g_nextAtom++;
    g_classes.push_back(record);
    return record->atom;
}

void RegisterDefaultClassLocked()
{
    // Checked on each call rather than once, so a default class that was unregistered comes back,
    // with a new atom.
    if (FindLocked(kDefaultWindowClassName))
        return;
    WNDCLASS wc{};
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = ::DefWindowProc;
    wc.hCursor = ::LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = kDefaultWindowClassName;
    RegisterLocked(wc);
}
} // namespace

std::shared_ptr<WindowClassRecord> FindWindowClass(LPCSTR nameOrAtom)
{
    std::lock_guard lock(g_classMutex);
    RegisterDefaultClassLocked();
    return FindLocked(nameOrAtom);
}
} // namespace korvo::ui

using namespace korvo::ui;

ATOM RegisterClass(const WNDCLASS* windowClass)
{
    // The order matters: the name is read only after null and atom values are ruled out.
    if (!windowClass || !windowClass->lpfnWndProc || !windowClass->lpszClassName ||
        IS_INTRESOURCE(windowClass->lpszClassName) || !*windowClass->lpszClassName)
    {
        ::SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::lock_guard lock(g_classMutex);
    RegisterDefaultClassLocked();
    if (FindLocked(windowClass->lpszClassName))
    {
        ::SetLastError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
    }
    return RegisterLocked(*windowClass);
}

BOOL UnregisterClass(LPCSTR className, HINSTANCE)
{
    std::shared_ptr<WindowClassRecord> record;
    {
        std::lock_guard lock(g_classMutex);
        record = FindLocked(className);
    }
    if (!record)
    {
        ::SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    // Compares records, not names, so the class may be given by name or by atom. The class lock is
    // not held during this scan.
    for (HWND hwnd : LiveWindowsInCreationOrder())
    {
        const WindowRecord* window = FindWindowRecord(hwnd);
        if (window && window->windowClass == record)
        {
            ::SetLastError(ERROR_CLASS_HAS_WINDOWS);
            return FALSE;
        }
    }
    std::lock_guard lock(g_classMutex);
    std::erase(g_classes, record);
    return TRUE;
}

BOOL GetClassInfo(HINSTANCE, LPCSTR className, LPWNDCLASS windowClass)
{
    auto record = FindWindowClass(className);
    if (!record)
    {
        ::SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    // A null structure makes the call a plain test of existence. The name pointers copied out
    // belong to the record.
    if (windowClass)
        *windowClass = record->wc;
    return TRUE;
}

int GetClassName(HWND hwnd, LPSTR buffer, int maxCount)
{
    if (!buffer || maxCount <= 0)
        return 0;
    // Emptied before the handle is checked, so a failed call leaves an empty string.
    buffer[0] = '\0';
    const WindowRecord* record = FindWindowRecord(hwnd);
    if (!record || !record->windowClass)
    {
        ::SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    const CString& name = record->windowClass->name;
    // One byte is kept for the terminator: "KorvoWnd" with maxCount 5 gives "Korv" and returns 4.
    const int length = std::min(name.GetLength(), maxCount - 1);
    std::memcpy(buffer, name.GetString(), static_cast<std::size_t>(length));
    buffer[length] = '\0';
    return length;
}

LPCSTR AfxRegisterWndClass(UINT classStyle, HCURSOR cursor, HBRUSH background, HICON icon)
{
    char name[96];
    // Style 8 with three null handles gives "Korvo:8:0:0:0". The longest name, with 8 and three
    // times 16 digits, takes 66 bytes with its terminator, so 96 are enough.
    std::snprintf(name, sizeof name, "Korvo:%x:%llx:%llx:%llx", classStyle,
                  static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(cursor)),
                  static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(background)),
                  static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(icon)));
    std::lock_guard lock(g_classMutex);
    RegisterDefaultClassLocked();
    // Search and registration share one lock, so two threads asking for the same attributes get
    // one class.
    if (auto existing = FindLocked(name))
        return existing->name.GetString();
    WNDCLASS wc{};
    wc.style = classStyle;
    wc.lpfnWndProc = ::DefWindowProc;
    wc.hCursor = cursor;
    wc.hbrBackground = background;
    wc.hIcon = icon;
    wc.lpszClassName = name;
    RegisterLocked(wc);
    // The local buffer ends with this call, so the record's own copy of the name is returned.
    return FindLocked(name)->name.GetString();
}

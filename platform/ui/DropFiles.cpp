// File drops: the drop handle and the window's acceptance.
#include "platform/ui/DropFiles.h"

#include "platform/base/GlobalMemory.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowStyles.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace
{
// Reads and builds drop handles, each a memory block of zero-ended paths closed by one more zero.
// MakeDropHandle lays the block out, PathsOf walks it again on each query without copying the
// text, and DragFinish frees it. The views PathsOf returns point into the block, so they must not
// be used after DragFinish.
std::vector<std::string_view> PathsOf(HDROP drop)
{
    std::vector<std::string_view> paths;
    const auto* bytes = static_cast<const char*>(::GlobalLock(drop));
    if (!bytes)
        return paths;
    const std::size_t size = ::GlobalSize(drop);
    std::size_t at = 0;
    while (at < size && bytes[at])
    {
        // The search stops at the block's end, so a last path without its zero is still bounded.
        const std::size_t length = strnlen(bytes + at, size - at);
        paths.emplace_back(bytes + at, length);
        at += length + 1;
    }
    ::GlobalUnlock(drop);
    return paths;
}
} // namespace

void DragAcceptFiles(HWND hwnd, BOOL accept)
{
    if (!::IsWindow(hwnd))
        return;
    const LONG style = ::GetWindowLong(hwnd, GWL_EXSTYLE);
    ::SetWindowLong(hwnd, GWL_EXSTYLE, accept ? (style | WS_EX_ACCEPTFILES) : (style & ~WS_EX_ACCEPTFILES));
}

UINT DragQueryFile(HDROP drop, UINT index, LPSTR buffer, UINT size)
{
    // The block stays where it is while it exists, so the views into it stay valid.
    const std::vector<std::string_view> paths = PathsOf(drop);
    if (index == 0xFFFFFFFFu)
        return static_cast<UINT>(paths.size());
    if (index >= paths.size())
        return 0;
    const std::string_view path = paths[index];
    if (buffer && size > 0)
    {
        // One byte is kept for the zero. With the 5 bytes of "C:\é" in UTF-8 and size 5, count
        // starts at 4, lands inside the é and drops to 3.
        std::size_t count = std::min<std::size_t>(path.size(), size - 1);
        // Never half a character.
        while (count > 0 && count < path.size() && (static_cast<unsigned char>(path[count]) & 0xC0) == 0x80)
            --count;
        std::memcpy(buffer, path.data(), count);
        buffer[count] = '\0';
        return static_cast<UINT>(count);
    }
    return static_cast<UINT>(path.size());
}

void DragFinish(HDROP drop)
{
    if (drop)
        ::GlobalFree(drop);
}

HDROP MakeDropHandle(const std::vector<CString>& paths)
{
    // Starts at 1 for the closing zero: paths of 4 and 5 bytes need 1 + 5 + 6 = 12.
    std::size_t size = 1;
    for (const CString& path : paths)
        size += static_cast<std::size_t>(path.GetLength()) + 1;
    HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
    auto* bytes = static_cast<char*>(::GlobalLock(block));
    if (!bytes)
        return nullptr;
    std::size_t at = 0;
    for (const CString& path : paths)
    {
        // Only the text is copied; the zeros between and after come from GMEM_ZEROINIT.
        std::memcpy(bytes + at, path.GetString(), static_cast<std::size_t>(path.GetLength()));
        at += static_cast<std::size_t>(path.GetLength()) + 1;
    }
    ::GlobalUnlock(block);
    return block;
}

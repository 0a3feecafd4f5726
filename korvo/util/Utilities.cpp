// The utility layer's start and stop, the operating-system record and the per-thread time
// cache.
#include "korvo/util/Utilities.h"

#include "korvo/util/LocaleFormats.h"
#include "korvo/util/LocaleTime.h"
#include "korvo/util/PenBrushCache.h"

#include "platform/base/LastError.h"
#include "platform/base/Sync.h"
#include "platform/base/SystemInfo.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <new>

namespace
{
std::mutex g_systemInfoMutex;
SystemInfoRecord g_systemInfo;

// The time cache's slot: none until the first request on any thread, released at the end.
struct TimeCacheSlot
{
    std::mutex mutex;
    std::atomic<DWORD> index{TLS_OUT_OF_INDEXES};
    ~TimeCacheSlot()
    {
        const DWORD slot = index.exchange(TLS_OUT_OF_INDEXES);
        if (slot != TLS_OUT_OF_INDEXES)
            TlsFree(slot);
    }
};
TimeCacheSlot g_timeCacheSlot;

DWORD TimeCacheSlotIndex(bool create)
{
    DWORD slot = g_timeCacheSlot.index.load(std::memory_order_acquire);
    if (slot != TLS_OUT_OF_INDEXES || !create)
        return slot;
    std::lock_guard lock(g_timeCacheSlot.mutex);
    slot = g_timeCacheSlot.index.load();
    if (slot == TLS_OUT_OF_INDEXES)
    {
        slot = TlsAlloc();
        g_timeCacheSlot.index.store(slot, std::memory_order_release);
    }
    return slot;
}

// The calling thread's block, made on first use; null when no slot or block can be had, and
// the time is then converted without a cache. The thread's last error is left as it was:
// formatting a time must not change what a caller reads from GetLastError.
ThreadTimeCache* SlotThreadTimeCache()
{
    const DWORD previousError = GetLastError();
    ThreadTimeCache* block = nullptr;
    const DWORD slot = TimeCacheSlotIndex(true);
    if (slot != TLS_OUT_OF_INDEXES)
    {
        block = static_cast<ThreadTimeCache*>(TlsGetValue(slot));
        if (!block)
        {
            block = new (std::nothrow) ThreadTimeCache;
            if (block && !TlsSetValue(slot, block))
            {
                delete block;
                block = nullptr;
            }
        }
    }
    SetLastError(previousError);
    return block;
}
} // namespace

const SystemInfoRecord& GetSystemInfo()
{
    return g_systemInfo;
}

void LoadSystemInfo()
{
    std::lock_guard lock(g_systemInfoMutex);
    if (g_systemInfo.filled)
        return;
    OSVERSIONINFOA version{};
    version.dwOSVersionInfoSize = sizeof version;
    if (GetVersionExA(&version))
    {
        g_systemInfo.version = version.dwMajorVersion * 100 + version.dwMinorVersion;
        g_systemInfo.build = version.dwBuildNumber;
        g_systemInfo.platform = version.dwPlatformId;
        std::strncpy(g_systemInfo.servicePack, version.szCSDVersion, sizeof g_systemInfo.servicePack - 1);
        g_systemInfo.servicePack[sizeof g_systemInfo.servicePack - 1] = '\0';
    }
    // The query is the platform's own here; no system library has to be loaded for it.
    g_systemInfo.userInterfaceLanguage = &GetUserDefaultUILanguage;
    g_systemInfo.filled = 1;
}

BOOL IsWindowsNT()
{
    LoadSystemInfo();
    return g_systemInfo.platform == VER_PLATFORM_WIN32_NT ? TRUE : FALSE;
}

void UtilitiesStart()
{
    FillSharedCacheKeys();
    LoadSystemInfo();
    BuildLocaleFormats();
    SetThreadTimeCacheSource(&SlotThreadTimeCache);
}

void UtilitiesStop()
{
    DestroySharedObjects();
}

BOOL AllocThreadTimeCache()
{
    return SlotThreadTimeCache() ? TRUE : FALSE;
}

void FreeThreadTimeCache()
{
    const DWORD slot = TimeCacheSlotIndex(false);
    if (slot == TLS_OUT_OF_INDEXES)
        return;
    const DWORD previousError = GetLastError();
    delete static_cast<ThreadTimeCache*>(TlsGetValue(slot));
    TlsSetValue(slot, nullptr);
    SetLastError(previousError);
}

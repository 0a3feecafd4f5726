// Start and stop of the utility layer (the shared pens and brushes, the operating-system
// record, the regional formats), the operating-system record itself, and the per-thread time
// cache that time formatting works through.
#pragma once

#include "platform/base/Types.h"
#include "platform/ui/LocaleInfo.h"

// The operating system, filled once per process.
struct SystemInfoRecord
{
    int filled = 0;
    DWORD version = 0; // major × 100 + minor
    DWORD build = 0;
    DWORD platform = 0; // 2: the NT family
    char servicePack[128] = {};
    // The user's user-interface language; null where the system has no such query.
    LANGID (*userInterfaceLanguage)() = nullptr;
};

const SystemInfoRecord& GetSystemInfo();
// Fills the record when it is not filled yet.
void LoadSystemInfo();
BOOL IsWindowsNT();

// Called once before the first window is made: the cache keys, the operating-system record,
// the regional formats, and the per-thread time cache as the source of every thread's cache.
void UtilitiesStart();
// Called once after the last window is gone: deletes every cached pen and brush. No shared
// pen or brush may be asked for afterwards.
void UtilitiesStop();

// The calling thread's time cache (ThreadTimeCache of korvo/util/LocaleTime.h) in one
// thread-local storage slot of the process, made on the thread's first use. Every worker
// thread that formats times frees its block just before it ends; the application frees the
// main thread's when it is destroyed.
BOOL AllocThreadTimeCache();
void FreeThreadTimeCache();

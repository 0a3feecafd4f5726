// The process-wide file version numbers. They are set by the thread that reads a file and read
// by the records it reads, so plain relaxed atomics are enough.
#include "korvo/util/FileVersions.h"

#include <atomic>

namespace
{
std::atomic<int> g_projectVersion{kProjectFileVersion};
std::atomic<int> g_systemVersion{kSystemFileVersion};
std::atomic<int> g_layoutVersion{kLayoutFileVersion};
} // namespace

int GetProjectFileVersion()
{
    return g_projectVersion.load(std::memory_order_relaxed);
}

void SetProjectFileVersion(int version)
{
    g_projectVersion.store(version, std::memory_order_relaxed);
}

int GetSystemFileVersion()
{
    return g_systemVersion.load(std::memory_order_relaxed);
}

void SetSystemFileVersion(int version)
{
    g_systemVersion.store(version, std::memory_order_relaxed);
}

int GetLayoutFileVersion()
{
    return g_layoutVersion.load(std::memory_order_relaxed);
}

void SetLayoutFileVersion(int version)
{
    g_layoutVersion.store(version, std::memory_order_relaxed);
}

// A reset made while a version scope is alive lasts only until that scope ends, as its destructor
// stores the number it saved.
void ResetFileVersions()
{
    SetProjectFileVersion(kProjectFileVersion);
    SetSystemFileVersion(kSystemFileVersion);
    SetLayoutFileVersion(kLayoutFileVersion);
}

// The old number is taken in the initialiser, before the body overwrites it. Nested scopes
// therefore unwind correctly when they end in reverse order.
CSystemFileVersionScope::CSystemFileVersionScope(int version) : m_previous(GetSystemFileVersion())
{
    SetSystemFileVersion(version);
}

CSystemFileVersionScope::~CSystemFileVersionScope()
{
    SetSystemFileVersion(m_previous);
}

// The three characters need no terminating zero, since each step checks the index before it reads.
// " 42" gives 42, "-12" gives -12, "33x" gives 33 and "+ 1" gives 0.
int ParseFileVersionDigits(const char digits[3])
{
    int i = 0;
    while (i < 3 && (digits[i] == ' ' || (digits[i] >= '\t' && digits[i] <= '\r')))
        ++i;
    bool negative = false;
    // Either sign is stepped over, but only '-' sets the flag.
    if (i < 3 && (digits[i] == '+' || digits[i] == '-'))
        negative = digits[i++] == '-';
    int value = 0;
    // "338" builds up as 3, 33, 338; with three digits at most the value stays within 999 and
    // cannot overflow.
    for (; i < 3 && digits[i] >= '0' && digits[i] <= '9'; ++i)
        value = value * 10 + (digits[i] - '0');
    return negative ? -value : value;
}

CProjectFileVersionScope::CProjectFileVersionScope(int version) : m_previous(GetProjectFileVersion())
{
    SetProjectFileVersion(version);
}

CProjectFileVersionScope::~CProjectFileVersionScope()
{
    SetProjectFileVersion(m_previous);
}

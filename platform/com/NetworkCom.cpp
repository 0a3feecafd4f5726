// The settings, the key file and the log of network calls.
#include "platform/com/NetworkCom.h"

#include "platform/base/Path.h"
#include "platform/base/Registry.h"

#include <cstdio>
#include <mutex>

namespace
{
// Reads the network call settings from the registry, names the key file's path and passes log
// lines to a replaceable sink guarded by a mutex.
constexpr const char* kSettingsKey = "SOFTWARE\\HALM\\Korvo";

std::mutex g_sinkMutex;
std::function<void(const char*)> g_sink;
} // namespace

NetworkComSettings ReadNetworkComSettings()
{
    // Starts from the defaults, and each value replaces its own only when it reads well and is
    // acceptable. NetworkCom 2 leaves calls disabled; port 65536 keeps 7478.
    NetworkComSettings settings;
    HKEY key = nullptr;
    if (::RegOpenKeyEx(HKEY_LOCAL_MACHINE, kSettingsKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return settings;
    DWORD value = 0;
    if (::RegQueryDword(key, "NetworkCom", value) == ERROR_SUCCESS)
        settings.enabled = value == 1;
    CString address;
    if (::RegQueryString(key, "NetworkComAddress", address) == ERROR_SUCCESS && !address.IsEmpty())
        settings.address = address.GetString();
    if (::RegQueryDword(key, "NetworkComPort", value) == ERROR_SUCCESS && value > 0 && value < 65536)
        settings.port = static_cast<WORD>(value);
    ::RegCloseKey(key);
    return settings;
}

std::string ComNetworkKeyPath()
{
    return HostPath(GetInstallationFolder().GetString()) + "/com-network.key";
}

void CoSetNetworkLogSink(std::function<void(const char* line)> sink)
{
    std::lock_guard lock(g_sinkMutex);
    g_sink = std::move(sink);
}

void ComNetworkLog(const std::string& line)
{
    std::function<void(const char*)> sink;
    {
        std::lock_guard lock(g_sinkMutex);
        // Copied under the lock but called outside it, so a sink may itself call
        // CoSetNetworkLogSink without deadlock. A replaced sink may still be running on another
        // thread.
        sink = g_sink;
    }
    if (sink)
        sink(line.c_str());
    else
        std::fprintf(stderr, "%s\n", line.c_str());
}

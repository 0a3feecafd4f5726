// Registered clipboard format numbers, shared by the programs of an installation through a
// file under lock.
#include "platform/base/ClipboardFormats.h"

#include "platform/base/LastError.h"
#include "platform/base/LockedFile.h"
#include "platform/base/Path.h"
#include "platform/base/String.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <sstream>
#include <strings.h>
#include <vector>

namespace
{
constexpr UINT kFirstRegistered = 0xC000;
constexpr UINT kLastRegistered = 0xFFFF;
const char kFormatsFile[] = "ClipboardFormats";

struct CaseLess
{
    bool operator()(const std::string& a, const std::string& b) const
    {
        return ::strcasecmp(a.c_str(), b.c_str()) < 0;
    }
};

std::mutex g_formatMutex;
std::map<std::string, UINT, CaseLess> g_numbers;
std::map<UINT, std::string> g_names;
// The installation the numbers above belong to: a program that moves to another one (a test
// per installation) must not answer with the numbers of the one before.
std::string g_folder;
bool g_warnedLocal = false;

// "0xC000 name" per line.
void ParseFormats(const std::string& text, std::vector<std::pair<UINT, std::string>>& formats)
{
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line))
    {
        const auto space = line.find(' ');
        if (space == std::string::npos || space + 1 >= line.size())
            continue;
        char* end = nullptr;
        const unsigned long number = std::strtoul(line.substr(0, space).c_str(), &end, 16);
        if (number < kFirstRegistered || number > kLastRegistered)
            continue;
        formats.emplace_back(static_cast<UINT>(number), line.substr(space + 1));
    }
}

// Forgets the numbers of another installation; with the mutex held.
void FollowInstallation()
{
    std::string folder = GetInstallationFolder().GetString();
    if (folder == g_folder)
        return;
    g_folder = std::move(folder);
    g_numbers.clear();
    g_names.clear();
}

// The installation's number for the name, made when new; 0 when the file cannot be used.
UINT SharedNumber(const std::string& name)
{
    std::string path;
    try
    {
        path = HostPath(g_folder + "\\" + kFormatsFile);
    }
    catch (...)
    {
        return 0;
    }
    LockedFile file(path, 0644, true);
    if (file.LockError())
        return 0;
    std::string text;
    LockedFileStamp stamp;
    if (file.Read(text, stamp))
        return 0;
    std::vector<std::pair<UINT, std::string>> formats;
    ParseFormats(text, formats);
    UINT highest = kFirstRegistered - 1;
    for (const auto& [number, known] : formats)
    {
        // Every program learns every name it reads.
        g_numbers.emplace(known, number);
        g_names.emplace(number, known);
        highest = std::max(highest, number);
        if (::strcasecmp(known.c_str(), name.c_str()) == 0)
            return number;
    }
    if (highest >= kLastRegistered)
        return 0;
    const UINT number = highest + 1;
    char line[32];
    std::snprintf(line, sizeof line, "0x%04X ", number);
    if (!text.empty() && text.back() != '\n')
        text += '\n';
    text += line + name + "\n";
    if (file.Save(text, nullptr))
        return 0;
    return number;
}
} // namespace

UINT RegisterClipboardFormat(LPCSTR name)
{
    if (!name || !*name)
    {
        ::SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::lock_guard lock(g_formatMutex);
    FollowInstallation();
    if (auto it = g_numbers.find(name); it != g_numbers.end())
        return it->second;
    UINT number = SharedNumber(name);
    if (!number)
    {
        // Without the installation's table the numbers hold within this program only.
        if (!g_warnedLocal)
        {
            std::fprintf(stderr, "The clipboard format table of the installation cannot be used; "
                                 "format numbers hold within this program only.\n");
            g_warnedLocal = true;
        }
        UINT highest = kFirstRegistered - 1;
        for (const auto& [known, value] : g_names)
            highest = std::max(highest, known);
        if (highest >= kLastRegistered)
        {
            ::SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return 0;
        }
        number = highest + 1;
    }
    g_numbers[name] = number;
    g_names[number] = name;
    return number;
}

std::string RegisteredClipboardFormatName(UINT format)
{
    std::lock_guard lock(g_formatMutex);
    FollowInstallation();
    auto it = g_names.find(format);
    return it == g_names.end() ? std::string() : it->second;
}

int GetClipboardFormatName(UINT format, LPSTR name, int maxCount)
{
    if (!name || maxCount <= 0)
        return 0;
    name[0] = '\0';
    const std::string known = RegisteredClipboardFormatName(format);
    if (known.empty())
        return 0;
    const int length = Utf8PrefixLength(known, maxCount - 1);
    std::memcpy(name, known.data(), static_cast<std::size_t>(length));
    name[length] = '\0';
    return length;
}

// INI profiles: the input is a profile file in the installation folder, read through the
// profile calls (section list, key lists, values, numbers). After one setting is written,
// every other setting must read as before.
#include "fuzz/FuzzSupport.h"

#include "platform/base/Profile.h"

#include <cstring>
#include <map>
#include <string>
#include <strings.h>
#include <utility>
#include <vector>

namespace
{
constexpr const char* kFile = "fuzz.ini";
constexpr const char* kMarkerSection = "fuzz marker section";
std::string g_path;

// A null section asks for the section names, any other value for that section's keys; ReadAll uses
// both forms.
std::vector<std::string> List(const char* section)
{
    std::vector<char> buffer(1 << 16);
    const DWORD length = GetPrivateProfileString(section, nullptr, "", buffer.data(),
                                                 static_cast<DWORD>(buffer.size()), kFile);
    if (length >= buffer.size())
        korvo::fuzz::Broken("a list is longer than its buffer");
    std::vector<std::string> names;
    // The names lie end to end, each closed by a zero, and an empty name ends the list: "a", "bc"
    // sit at offsets 0 and 2, and the step to offset 5 finds the final zero.
    for (const char* p = buffer.data(); *p && p < buffer.data() + length; p += std::strlen(p) + 1)
        names.emplace_back(p);
    return names;
}

using Settings = std::map<std::pair<std::string, std::string>, std::string>;

Settings ReadAll()
{
    Settings settings;
    std::vector<char> value(4096);
    for (const std::string& section : List(nullptr))
    {
        for (const std::string& key : List(section.c_str()))
        {
            // The default "\x01" is what comes back for a listed key the lookup can't find, so
            // that case stays distinct from an empty value.
            const DWORD length = GetPrivateProfileString(section.c_str(), key.c_str(), "\x01", value.data(),
                                                         static_cast<DWORD>(value.size()), kFile);
            if (length >= value.size())
                korvo::fuzz::Broken("a value is longer than its buffer");
            (void)GetPrivateProfileInt(section.c_str(), key.c_str(), -7, kFile);
            // emplace keeps the first entry for a section and key, so a pair listed twice counts
            // once.
            settings.emplace(std::make_pair(section, key), std::string(value.data(), length));
        }
    }
    // A small buffer cuts a value without splitting a character.
    char small[5];
    (void)GetPrivateProfileString(nullptr, nullptr, "", small, sizeof small, kFile);
    return settings;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    korvo::fuzz::PrepareProcess();
    // The profile calls get only the bare kFile name, so this path has to be the place where they
    // look it up; otherwise the input would never be read.
    g_path = korvo::fuzz::PrivateFolder() + "/registry/" + kFile;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    korvo::fuzz::ReplaceFile(g_path, data, size);
    const Settings before = ReadAll();
    if (!WritePrivateProfileString(kMarkerSection, "marker", "1", kFile))
        return 0; // not UTF-8 text: left untouched
    const Settings after = ReadAll();
    for (const auto& [where, value] : before)
    {
        // The input may already hold the marker section, in any letter case, and its "marker"
        // value may rightly change.
        if (strcasecmp(where.first.c_str(), kMarkerSection) == 0)
            continue;
        // The check runs one way: each old setting must still be there under the same spelling,
        // while added ones pass.
        auto it = after.find(where);
        if (it == after.end() || it->second != value)
            korvo::fuzz::Broken("a setting changed when another was written");
    }
    // The default 0 differs from the stored 1, so a missing marker fails too.
    if (GetPrivateProfileInt(kMarkerSection, "marker", 0, kFile) != 1)
        korvo::fuzz::Broken("a written setting does not read back");
    return 0;
}

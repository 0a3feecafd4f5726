// The registry's hive files: the input is the user hive's text, read as any registry call
// reads it. A hive that reads is walked whole (keys, values, their data), changed once, and
// the file the registry then writes must read back to the same tree.
#include "fuzz/FuzzSupport.h"

#include "platform/base/Registry.h"

#include <fstream>
#include <iterator>
#include <string>

namespace
{
std::string g_hivePath;

// Every key and value below `key` as text, in enumeration order; nesting is bounded.
void Walk(HKEY key, int depth, std::string& out)
{
    DWORD subKeys = 0;
    DWORD values = 0;
    DWORD longestName = 0;
    DWORD longestValueName = 0;
    DWORD longestData = 0;
    if (RegQueryInfoKey(key, nullptr, nullptr, nullptr, &subKeys, &longestName, nullptr, &values,
                        &longestValueName, &longestData, nullptr, nullptr) != ERROR_SUCCESS)
        korvo::fuzz::Broken("an open key has no information");
    std::vector<char> name(longestValueName + 1);
    std::vector<BYTE> data(longestData + 1);
    for (DWORD i = 0; i < values; ++i)
    {
        DWORD nameSize = static_cast<DWORD>(name.size());
        DWORD dataSize = static_cast<DWORD>(data.size());
        DWORD type = 0;
        if (RegEnumValue(key, i, name.data(), &nameSize, nullptr, &type, data.data(), &dataSize) != ERROR_SUCCESS)
            korvo::fuzz::Broken("a counted value does not enumerate");
        out.append("v ").append(name.data(), nameSize).append(" ").append(std::to_string(type)).append(" ");
        out.append(reinterpret_cast<const char*>(data.data()), dataSize).append("\n");
        DWORD querySize = 0;
        if (RegQueryValueEx(key, name.data(), nullptr, nullptr, nullptr, &querySize) != ERROR_SUCCESS ||
            querySize != dataSize)
            korvo::fuzz::Broken("an enumerated value does not query to the same size");
    }
    std::vector<char> subName(longestName + 1);
    for (DWORD i = 0; i < subKeys && depth < 16; ++i)
    {
        DWORD size = static_cast<DWORD>(subName.size());
        if (RegEnumKeyEx(key, i, subName.data(), &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            korvo::fuzz::Broken("a counted key does not enumerate");
        out.append("k ").append(subName.data(), size).append("\n");
        HKEY sub = nullptr;
        if (RegOpenKeyEx(key, subName.data(), 0, KEY_READ, &sub) != ERROR_SUCCESS)
            korvo::fuzz::Broken("an enumerated key does not open");
        Walk(sub, depth + 1, out);
        RegCloseKey(sub);
        out.append("end\n");
    }
}

std::string ReadHive()
{
    std::ifstream in(g_hivePath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    korvo::fuzz::PrepareProcess();
    g_hivePath = korvo::fuzz::PrivateFolder() + "/registry/HKEY_CURRENT_USER.reg";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    korvo::fuzz::ReplaceFile(g_hivePath, data, size);
    std::string before;
    {
        HKEY root = nullptr;
        if (RegOpenKeyEx(HKEY_CURRENT_USER, "", 0, KEY_READ, &root) != ERROR_SUCCESS)
            return 0; // a damaged hive is refused whole
        Walk(root, 0, before);
        RegCloseKey(root);
    }
    const DWORD marker = 0x12345678;
    if (RegSetValueEx(HKEY_CURRENT_USER, "fuzz marker", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&marker),
                      sizeof marker) != ERROR_SUCCESS)
        return 0; // e.g. a name the hive already holds with other rights; nothing to compare
    std::string expected;
    {
        HKEY root = nullptr;
        if (RegOpenKeyEx(HKEY_CURRENT_USER, "", 0, KEY_READ, &root) != ERROR_SUCCESS)
            korvo::fuzz::Broken("the hive cannot be opened after a change");
        Walk(root, 0, expected);
        RegCloseKey(root);
    }
    // The written file, put back as a new file, makes the registry read it again.
    const std::string written = ReadHive();
    korvo::fuzz::ReplaceFile(g_hivePath, reinterpret_cast<const std::uint8_t*>(written.data()), written.size());
    std::string after;
    HKEY root = nullptr;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, "", 0, KEY_READ, &root) != ERROR_SUCCESS)
        korvo::fuzz::Broken("a hive the registry wrote does not read back");
    Walk(root, 0, after);
    RegCloseKey(root);
    if (after != expected)
        korvo::fuzz::Broken("a hive the registry wrote reads back different");
    return 0;
}

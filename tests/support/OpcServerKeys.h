// OPC servers written straight into the test's class registry the three ways a server makes
// itself known: a subkey named OPC under its ProgID, and its class's Data Access 1.0 and 2.0
// categories (which no server of ours writes).
#pragma once

#include "platform/base/Registry.h"

#include <gtest/gtest.h>

#include <string>

namespace korvo::test
{
inline constexpr char kDa10CategoryKey[] = "{63D5F430-CFE4-11D1-B2C8-0060083BA1FB}";
inline constexpr char kDa20CategoryKey[] = "{63D5F432-CFE4-11D1-B2C8-0060083BA1FB}";

// The default value of HKCR\path, made with the keys above it.
inline void SetClassText(const std::string& path, const std::string& text)
{
    ASSERT_EQ(
        RegSetValue(HKEY_CLASSES_ROOT, path.c_str(), REG_SZ, text.c_str(), static_cast<DWORD>(text.size())),
        ERROR_SUCCESS)
        << path;
}

struct OpcServerKeys
{
    std::string progId;
    std::string clsid; // with braces
    std::string description;
    bool opcKey = false;
    std::string da10; // the category key's name as written ("" for none)
    std::string da20;
};

inline void WriteOpcServerKeys(const OpcServerKeys& server)
{
    SetClassText(server.progId, server.description);
    SetClassText(server.progId + "\\CLSID", server.clsid);
    if (server.opcKey)
        SetClassText(server.progId + "\\OPC", "");
    const std::string categories = "CLSID\\" + server.clsid + "\\Implemented Categories\\";
    if (!server.da10.empty())
        SetClassText(categories + server.da10, "");
    if (!server.da20.empty())
        SetClassText(categories + server.da20, "");
    if (server.da10.empty() && server.da20.empty())
        SetClassText("CLSID\\" + server.clsid, server.description);
}
} // namespace korvo::test

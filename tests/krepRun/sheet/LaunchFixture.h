// What the launcher's tests share: its own resource module as the current one, a registry
// without settings, report documents and day files written in a test folder.
#pragma once

#include "krepRun/sheet/LaunchSheet.h"

#include "platform/base/Archive.h"
#include "platform/base/Array.h"
#include "platform/base/DynamicLibrary.h"
#include "platform/base/File.h"
#include "platform/base/Path.h"
#include "platform/base/Registry.h"
#include "platform/ui/res/Resource.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace korvo::test
{
// A report document of that version with its report names and words; the fixed part and the
// title are filled with bytes that are no list.
inline void WriteReportDocument(const std::string& hostPath, int version, const std::vector<CString>& names,
                                const std::vector<WORD>& words)
{
    CFile file;
    ASSERT_TRUE(file.Open(SystemPath(hostPath), CFile::modeCreate | CFile::modeWrite));
    CArchive ar(&file, CArchive::store);
    char header[7] = {};
    std::snprintf(header, sizeof header, "KRP%03d", version);
    ar.Write(header, sizeof header);
    const std::vector<BYTE> fixed(version < 250 ? 274 : 548, 0xA5);
    ar.Write(fixed.data(), static_cast<UINT>(fixed.size()));
    if (version >= 232)
        ar << CString("title of the document");
    CStringArray nameArray;
    for (const CString& name : names)
        nameArray.Add(name);
    CWordArray wordArray;
    for (WORD word : words)
        wordArray.Add(word);
    ar.WriteObject(&nameArray);
    ar.WriteObject(&wordArray);
    ar.Close();
    file.Close();
}

// A day archive file's header: "KAF", the version, start and end in calendar seconds.
inline void WriteDayFileHeader(const std::string& hostPath, DWORD start, DWORD end)
{
    std::vector<unsigned char> bytes = {'K', 'A', 'F', '1', '0', '0', 0};
    for (DWORD value : {start, end})
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<unsigned char>(value >> (8 * i)));
    bytes.resize(64, 0);
    WriteBytes(hostPath, bytes);
}

class LaunchTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const std::string folder = std::getenv("KORVO_REGISTRY");
        std::remove((folder + "/HKEY_LOCAL_MACHINE.reg").c_str());
        // The program's resource file, taken as a resource library of a test folder.
        const std::string modules = NewTestFolder();
        WriteBytes(modules + "/KRepRun.res", ReadBytes(std::string(KORVO_BIN_DIR) + "/kreprun.res"));
        RegisterResourceLibrary("KRepRun.DLL");
        m_module = LoadLibrary(SystemPath(modules + "/KRepRun.DLL"));
        ASSERT_NE(m_module, nullptr);
        m_previous = AfxGetResourceHandle();
        AfxSetResourceHandle(m_module);
    }
    void TearDown() override
    {
        AfxSetResourceHandle(m_previous);
        if (m_module)
            FreeLibrary(m_module);
    }
    static std::string Hive()
    {
        return ReadText(std::string(std::getenv("KORVO_REGISTRY")) + "/HKEY_LOCAL_MACHINE.reg");
    }
    // The launcher's part of the hive, from its key's line to the end.
    static std::string LauncherHive()
    {
        const std::string hive = Hive();
        const auto at = hive.find("[HKEY_LOCAL_MACHINE\\SOFTWARE\\HALM\\Korvo\\RepLaunch]");
        return at == std::string::npos ? std::string() : hive.substr(at);
    }

    HMODULE m_module = nullptr;
    HINSTANCE m_previous = nullptr;
};
} // namespace korvo::test

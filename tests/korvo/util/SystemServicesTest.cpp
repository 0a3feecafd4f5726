// Operating-system services: error texts by kind of code, system errors in the program log,
// file version texts through the version-resource reader, and registry tree deletion.
#include "korvo/util/SystemServices.h"

#include "korvo/util/ProgramLog.h"

#include "platform/base/Path.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace
{
CString Errno(int e)
{
    // The expected wording is taken from the C library, so the test does not depend on how a
    // platform phrases it; the service's texts end in a period.
    return CString(std::strerror(e)) + ".";
}

BOOL NoTextString(UINT id, CString& out)
{
    // Only this one string can be loaded. "(no text)" in a result therefore marks the general
    // fallback, and a lookup of any other id fails.
    if (id != 30517)
        return FALSE;
    out = "(no text)";
    return TRUE;
}

CString TextOf(DWORD code)
{
    CString text;
    AppendSystemErrorText(code, text);
    return text;
}

class FakeVersions : public VersionResourceReader
{
public:
    std::vector<DWORD> translations;
    CString askedFor;
    bool GetTranslations(const char* file, std::vector<DWORD>& out) override
    {
        // The list is filled even for an unknown file, and QueryString ignores the file name. For
        // "\\other" only the false result returned here can therefore keep the version from being
        // found.
        out = translations;
        return std::strcmp(file, "\\opt\\korvo\\korvo") == 0;
    }
    bool QueryString(const char* file, const char* queryPath, CString& value) override
    {
        // Noted before the comparison, so a refused path is recorded too.
        askedFor = queryPath;
        if (std::strcmp(queryPath, "\\StringFileInfo\\040904B0\\FileVersion") != 0)
            return false;
        value = "3.38.1";
        return true;
    }
};

DWORD CountSubkeys(HKEY key)
{
    DWORD subkeys = 0;
    DWORD values = 0;
    RegQueryInfoKey(key, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values, nullptr, nullptr,
                    nullptr, nullptr);
    // Values are counted along with subkeys, so 0 means that the key is empty of both.
    return subkeys + values;
}

void SetValue(HKEY key, const char* name)
{
    const DWORD one = 1;
    ASSERT_EQ(RegSetValueEx(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4), ERROR_SUCCESS);
}

HKEY Create(const char* path)
{
    // Missing parent keys are created along the path. The caller owns the returned handle and must
    // close it; it stays null if creation fails.
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    return key;
}
} // namespace

TEST(SystemServicesTest, ErrorTextsByKindOfCode)
{
    CScopedStringLoader strings(&NoTextString);
    // Returning false tells the service that the table does not know the code, and the search for
    // a text goes on elsewhere.
    SetProgramMessageTable([](DWORD code, CString& text) {
        if (code != 0xC0040004u)
            return false;
        text = "The item is not known to the server.";
        return true;
    });
    // An HRESULT of facility 7 carries a system code in its low word: 0x80070005 holds 5 and must
    // give the same text as plain 5. Codes with no text anywhere, such as 12345, end at the loaded
    // fallback string.
    const struct
    {
        DWORD code;
        CString expected;
    } cases[] = {
        {2, Errno(ENOENT)},
        {5, Errno(EACCES)},
        {112, Errno(ENOSPC)},
        {1009, "The registry file is damaged."},
        {32, "The file is in use by another program."},
        {2250, "This network connection does not exist."},
        {2999, "(no text)"},          // a network code without a text of ours
        {0x80070005u, Errno(EACCES)}, // a platform code as an HRESULT
        {0x8007007Eu, "The module cannot be found."},
        {0x80004001u, "Not implemented."},
        {0xC0040004u, "The item is not known to the server."}, // the program's own table
        {0x80040154u, "The class is not registered."},         // facility 4, shared text
        {0x80040999u, "(no text)"},
        {12345, "(no text)"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(TextOf(c.code), c.expected);
    }
    // The function appends, so a caller can put its own words in front.
    CString text = "Cannot open: ";
    AppendSystemErrorText(2, text);
    EXPECT_EQ(text, "Cannot open: " + Errno(ENOENT));

    // Without the table the same code falls through to the general string, which shows that its
    // text came from there.
    SetProgramMessageTable(nullptr);
    EXPECT_EQ(TextOf(0xC0040004u), "(no text)");
    // Without the language library's strings.
    SetStringLoader(nullptr);
    EXPECT_EQ(TextOf(12345), "No text is known for this error.");
}

TEST(SystemServicesTest, SystemErrorsGoToTheProgramLogWhenAsked)
{
    LogSystemError("nobody listens", 5, TRUE); // no program log yet: nothing happens
    CProgramLog log;
    log.SetLogFile(SystemPath(korvo::test::NewTestFolder()), 150000, 100000);
    // The service keeps a pointer into the local log. It has to be cleared before `log` goes out
    // of scope, or later errors would be written to a destroyed object.
    SetProgramLog(&log.m_logError);
    LogSystemError("Registry", 5, FALSE);
    EXPECT_EQ(log.m_logError.GetSize(), 0);
    LogSystemError("Registry", 5, TRUE);
    LogSystemError("OPC", 0x80004005u, TRUE);
    SetProgramLog(nullptr);
    ASSERT_EQ(log.m_logError.GetSize(), 2);
    const std::string first = log.m_logError.GetAt(0).Str();
    // Only the part after the first tab is compared, which leaves out what the log puts in front
    // of the message. The code is written as eight hex digits, so 5 becomes 0x00000005.
    EXPECT_EQ(first.substr(first.find('\t') + 1),
              std::string("Registry: 0x00000005: ") + Errno(EACCES).GetString());
    const std::string second = log.m_logError.GetAt(1).Str();
    EXPECT_EQ(second.substr(second.find('\t') + 1), "OPC: 0x80004005: Unspecified error.");
}

TEST(SystemServicesTest, FileVersionTextOfTheFirstTranslation)
{
    EXPECT_EQ(GetFileVersionText("\\opt\\korvo\\korvo"), ""); // no such file
    auto reader = std::make_shared<FakeVersions>();
    SetVersionResourceReader(reader);
    // The low word is the language and the high word the code page, but the query path names the
    // language first: 0x04B00409 becomes 040904B0. The second entry must not be used.
    reader->translations = {0x04B00409, 0x04E20405};
    EXPECT_EQ(GetFileVersionText("\\opt\\korvo\\korvo"), "3.38.1");
    EXPECT_EQ(reader->askedFor, "\\StringFileInfo\\040904B0\\FileVersion");
    // This now asks for 040504E2, which the fake refuses; a translation without a version string
    // gives an empty text, as does an empty list.
    reader->translations = {0x04E20405};
    EXPECT_EQ(GetFileVersionText("\\opt\\korvo\\korvo"), "");
    reader->translations = {};
    EXPECT_EQ(GetFileVersionText("\\opt\\korvo\\korvo"), "");
    reader->translations = {0x04B00409};
    EXPECT_EQ(GetFileVersionText("\\other"), "");
    SetVersionResourceReader(nullptr);
}

TEST(SystemServicesTest, FileVersionTextFromThePlatformsVersionResources)
{
    // Without a reader of its own the service reads what the build put into the modules.
    const CString english = JoinPath(GetExecutableFolder(), "KorvoENG.DLL");
    EXPECT_EQ(GetFileVersionText(english), "1, 0, 0, 0");
    EXPECT_EQ(GetFileVersionText(JoinPath(GetExecutableFolder(), "KorvoNONE.DLL")), "");
    auto reader = std::make_shared<FakeVersions>();
    SetVersionResourceReader(reader);
    // The fake does not know this file, and the result is empty although the module has a version:
    // an installed reader replaces the platform's and is not backed up by it. Setting null brings
    // the platform's back.
    EXPECT_EQ(GetFileVersionText(english), "");
    SetVersionResourceReader(nullptr);
    EXPECT_EQ(GetFileVersionText(english), "1, 0, 0, 0");
}

TEST(SystemServicesTest, RegistryTreesAndContents)
{
    HKEY root = Create("SOFTWARE\\HALM\\Korvo\\Servers");
    // A and A\B arise only as parents of the deeper keys. The nesting matters because RegDeleteKey
    // does not remove a key that still has subkeys, so the deletion has to work from the leaves
    // up.
    for (const char* path : {"SOFTWARE\\HALM\\Korvo\\Servers\\A\\B\\C",
                             "SOFTWARE\\HALM\\Korvo\\Servers\\A\\B2", "SOFTWARE\\HALM\\Korvo\\Servers\\D"})
    {
        HKEY key = Create(path);
        SetValue(key, "Type");
        RegCloseKey(key);
    }
    SetValue(root, "One");
    SetValue(root, "Two");

    EXPECT_EQ(DeleteRegKeyContents(HKEY_LOCAL_MACHINE, "SOFTWARE\\HALM\\Korvo\\Servers"), ERROR_SUCCESS);
    // Counting through the handle opened earlier works because only the contents were deleted;
    // opening the key by name below confirms that it still exists.
    EXPECT_EQ(CountSubkeys(root), 0u);
    RegCloseKey(root);
    HKEY again = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\HALM\\Korvo\\Servers", 0, KEY_READ, &again),
              ERROR_SUCCESS);
    RegCloseKey(again);

    HKEY key = Create("SOFTWARE\\HALM\\Korvo\\Servers\\X\\Y");
    RegCloseKey(key);
    HKEY korvo = Create("SOFTWARE\\HALM\\Korvo");
    // An empty or null name could be taken to mean the parent key itself, so both are refused. The
    // count of 1 afterwards is the untouched Servers key.
    EXPECT_EQ(DeleteRegKeyTree(korvo, ""), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(DeleteRegKeyTree(korvo, nullptr), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(CountSubkeys(korvo), 1u);
    EXPECT_EQ(DeleteRegKeyTree(korvo, "Servers"), ERROR_SUCCESS);
    EXPECT_EQ(CountSubkeys(korvo), 0u);
    // Deleting what is already gone is reported to the caller as not found, not passed over as
    // success, and both functions do the same.
    EXPECT_EQ(DeleteRegKeyTree(korvo, "Servers"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(DeleteRegKeyContents(korvo, "Servers"), ERROR_FILE_NOT_FOUND);
    RegCloseKey(korvo);
}

// Version information: GetFileVersionInfo over a module's resource file, VerQueryValue of the
// fixed part, the translations and the texts, and the checks of the stored tree.
#include "platform/ui/res/VersionInfo.h"

#include "platform/base/LastError.h"
#include "platform/ui/res/Resource.h"
#include "tests/platform/ui/ResourceFixtures.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace korvo::test;

namespace
{
// PRODUCTVERSION gives only two of its four parts, so the rest must become 0. FileVersion ends in
// an explicit \0 that must not lengthen the text, and Comments is present but empty. The second
// translation, 0x405 with 1250, has no text block of its own.
const char* const kScript = R"(
1 VERSIONINFO
 FILEVERSION 3,0,0,3
 PRODUCTVERSION 3,1
 FILEFLAGSMASK 0x3fL
 FILEFLAGS 0x0L
 FILEOS 0x40004L
 FILETYPE 0x2L
 FILESUBTYPE 0x0L
BEGIN
    BLOCK "StringFileInfo"
    BEGIN
        BLOCK "040904B0"
        BEGIN
            VALUE "CompanyName", "Halm"
            VALUE "FileVersion", "3, 0, 0, 3\0"
            VALUE "Comments", ""
        END
    END
    BLOCK "VarFileInfo"
    BEGIN
        VALUE "Translation", 0x409, 1200, 0x405, 1250
    END
END
)";

// Returns an empty vector if the file has no version information. The handle starts at 7 to show
// that the size call sets it to 0.
std::vector<BYTE> ReadInfo(const CString& file)
{
    DWORD handle = 7;
    const DWORD size = GetFileVersionInfoSize(file, &handle);
    EXPECT_EQ(handle, 0u);
    std::vector<BYTE> data(size);
    if (size > 0)
    {
        EXPECT_TRUE(GetFileVersionInfo(file, handle, size, data.data()));
    }
    return data;
}
} // namespace

TEST(VersionInfoTest, FixedPartTranslationsAndTextsOfAModuleFile)
{
    const std::string folder = NewTestFolder();
    CompileModule(folder, "KorvoTST", kScript);
    const std::vector<BYTE> data = ReadInfo(SystemForm(folder) + "\\KorvoTST.DLL");
    ASSERT_FALSE(data.empty());

    void* value = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValue(data.data(), "\\", &value, &length));
    ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
    const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
    EXPECT_EQ(fixed->dwSignature, VS_FFI_SIGNATURE);
    EXPECT_EQ(fixed->dwStrucVersion, VS_FFI_STRUCVERSION);
    // Each pair of version parts is packed into 32 bits, the first part in the upper half: 3,0,0,3
    // gives 0x00030000 and 0x00000003, and 3,1 gives 0x00030001 and 0.
    EXPECT_EQ(fixed->dwFileVersionMS, 0x00030000u);
    EXPECT_EQ(fixed->dwFileVersionLS, 0x00000003u);
    EXPECT_EQ(fixed->dwProductVersionMS, 0x00030001u);
    EXPECT_EQ(fixed->dwProductVersionLS, 0u);
    EXPECT_EQ(fixed->dwFileFlagsMask, 0x3Fu);
    EXPECT_EQ(fixed->dwFileOS, 0x40004u);
    EXPECT_EQ(fixed->dwFileType, 2u);

    ASSERT_TRUE(VerQueryValue(data.data(), "\\VarFileInfo\\Translation", &value, &length));
    // The length is in bytes here: two translations of two 16-bit numbers each make 8.
    ASSERT_EQ(length, 8u);
    const auto* pairs = static_cast<const WORD*>(value);
    EXPECT_EQ(pairs[0], 0x0409);
    EXPECT_EQ(pairs[1], 1200);
    EXPECT_EQ(pairs[2], 0x0405);
    EXPECT_EQ(pairs[3], 1250);

    // Paths ignore letter case and may omit the leading backslash. An empty text is found, unlike
    // a missing one. 040504E2 names the Czech translation (0x4E2 is 1250), which is listed but has
    // no block, and a path cannot go on below a text.
    const struct
    {
        const char* path;
        const char* text; // null: not found
    } cases[] = {
        {"\\StringFileInfo\\040904B0\\FileVersion", "3, 0, 0, 3"},
        {"\\StringFileInfo\\040904b0\\fileversion", "3, 0, 0, 3"},
        {"StringFileInfo\\040904B0\\CompanyName", "Halm"},
        {"\\StringFileInfo\\040904B0\\Comments", ""},
        {"\\StringFileInfo\\040904B0\\ProductName", nullptr},
        {"\\StringFileInfo\\040504E2\\FileVersion", nullptr},
        {"\\StringFileInfo\\040904B0\\FileVersion\\More", nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.path);
        const BOOL found = VerQueryValue(data.data(), c.path, &value, &length);
        if (!c.text)
        {
            EXPECT_FALSE(found);
            // A failed query clears the pointer, so the value of the previous case cannot be
            // mistaken for a result.
            EXPECT_EQ(value, nullptr);
            continue;
        }
        ASSERT_TRUE(found);
        EXPECT_STREQ(static_cast<const char*>(value), c.text);
        // For texts the length counts characters with the terminating zero: 5 for "Halm", 11 for
        // "3, 0, 0, 3" and 1 for the empty text.
        EXPECT_EQ(length, std::strlen(c.text) + 1);
    }
}

TEST(VersionInfoTest, MissingInformationAndSmallBuffersFail)
{
    const std::string folder = NewTestFolder();
    CompileModule(folder, "KorvoTST", kScript);
    CompileModule(folder, "KorvoNON", "STRINGTABLE BEGIN 1 \"x\" END\n");
    DWORD handle = 0;
    EXPECT_EQ(GetFileVersionInfoSize(SystemForm(folder) + "\\KorvoNON.DLL", &handle), 0u);
    // A resource file without version information reports the missing type; a module without any
    // resource file reports missing data.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_TYPE_NOT_FOUND));
    EXPECT_EQ(GetFileVersionInfoSize(SystemForm(folder) + "\\Missing.DLL", &handle), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_DATA_NOT_FOUND));

    const CString file = SystemForm(folder) + "\\KorvoTST.DLL";
    const DWORD size = GetFileVersionInfoSize(file, &handle);
    ASSERT_GT(size, 0u);
    // The 0xAA filling shows that a buffer one byte too small is refused before its first byte is
    // written, not filled in part.
    std::vector<BYTE> data(size, 0xAA);
    EXPECT_FALSE(GetFileVersionInfo(file, 0, size - 1, data.data()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(data[0], 0xAA);
}

TEST(VersionInfoTest, TreeIsCheckedBeforeItIsTrusted)
{
    VersionNode root;
    root.key = "VS_VERSION_INFO";
    root.value = EncodeFixedFileInfo(VS_FIXEDFILEINFO{VS_FFI_SIGNATURE});
    VersionNode text;
    text.key = "Name";
    text.isText = true;
    text.value = {'a', 'b'};
    root.children.push_back(text);
    std::vector<BYTE> bytes;
    ASSERT_TRUE(EncodeVersionInfo(root, bytes));
    EXPECT_TRUE(IsValidVersionInfo(bytes.data(), bytes.size()));
    // Every shorter length must be refused, from 0 up to one byte less than the whole, so a cut at
    // any point is noticed.
    for (std::size_t size = 0; size < bytes.size(); ++size)
        EXPECT_FALSE(IsValidVersionInfo(bytes.data(), size)) << size;
    // Three 16-bit fields (length, value length, type) and the 16 bytes of the key with its zero
    // make 22, padded to 24; the fixed part adds 52, so the child starts at 76.
    const std::size_t child = 24 + 52; // header and key padded to 4, fixed part
    // The damage follows the order of the child's fields: length at +0, value length at +2, type
    // at +4. A length of 2 is less than the 6 bytes of those fields alone. The last byte is the
    // zero after "ab".
    const struct
    {
        const char* what;
        std::size_t offset;
        BYTE value;
    } cases[] = {
        {"child longer than its parent", child, 0xF0},    {"child shorter than its header", child, 2},
        {"value past the child", child + 2, 40},          {"unknown value type", child + 4, 7},
        {"text without its zero", bytes.size() - 1, 'x'},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<BYTE> damaged = bytes;
        damaged[c.offset] = c.value;
        EXPECT_FALSE(IsValidVersionInfo(damaged.data(), damaged.size()));
    }

    VersionNode huge;
    huge.key = "VS_VERSION_INFO";
    // Lengths are stored in 16 bits, at most 65535, so 70000 bytes must be refused rather than
    // written with a wrapped length.
    huge.value.resize(70000);
    EXPECT_FALSE(EncodeVersionInfo(huge, bytes));
}

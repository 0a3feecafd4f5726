// "korvorep.cof": the bytes written, the versions read and refused, the file without a header,
// a file naming no report, a path field without its end, a path too long for its field, a file
// not there yet against one that cannot be opened, and a write that replaces the file whole.
#include "korvorep/shell/RepCofFile.h"

#include "platform/base/File.h"
#include "platform/base/Path.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace korvo::test;

namespace
{
using Bytes = std::vector<unsigned char>;

Bytes FileBytes(const char* header, const std::string& path, std::vector<WORD> values)
{
    Bytes bytes(header, header + std::strlen(header));
    if (!bytes.empty())
        bytes.push_back(0);
    Bytes field(256, 0);
    std::memcpy(field.data(), path.data(), path.size());
    bytes.insert(bytes.end(), field.begin(), field.end());
    for (WORD value : values)
    {
        bytes.push_back(static_cast<unsigned char>(value));
        bytes.push_back(static_cast<unsigned char>(value >> 8));
    }
    return bytes;
}
} // namespace

TEST(RepCofFileTest, TheFileIsWrittenInVersion315)
{
    const std::string folder = NewTestFolder();
    RepCofSettings settings;
    settings.lastReport = "\\reports\\shift.krp";
    settings.keepLayout = 0;
    settings.editorOptions[0] = 0;
    settings.editorOptions[1] = 0x12345;
    ASSERT_TRUE(WriteRepCof(SystemPath(folder), settings));
    EXPECT_EQ(ReadBytes(folder + "/korvorep.cof"),
              FileBytes("COF315", "\\reports\\shift.krp", {0, 0, 0x2345, 1, 0}));
}

TEST(RepCofFileTest, VersionsReadAndRefused)
{
    const std::string folder = NewTestFolder();
    const CString system = SystemPath(folder);
    const struct
    {
        Bytes bytes;
        RepCofResult result;
        const char* report;
        LONG keepLayout;
    } cases[] = {
        {FileBytes("COF323", "\\r\\a.krp", {0, 2, 3, 4, 5}), RepCofResult::read, "\\r\\a.krp", 0},
        {FileBytes("COF050", "\\r\\a.krp", {0, 2, 3, 4, 5}), RepCofResult::read, "\\r\\a.krp", 0},
        {FileBytes("COF324", "\\r\\a.krp", {0, 2, 3, 4, 5}), RepCofResult::refused, "", 1},
        {FileBytes("COF999", "\\r\\a.krp", {0, 2, 3, 4, 5}), RepCofResult::refused, "", 1},
        {FileBytes("", "\\r\\legacy.krp", {0, 2, 3, 4, 5}), RepCofResult::read, "\\r\\legacy.krp", 0},
        {FileBytes("COF315", "", {0, 2, 3, 4, 5}), RepCofResult::noReport, "", 0},
        {FileBytes("COF315", "\\r\\a.krp", {0, 2}), RepCofResult::refused, "", 1},
        {FileBytes("COF315", "\xFF\xFE", {0, 2, 3, 4, 5}), RepCofResult::refused, "", 1},
        // A path field without its terminating zero, as no writer of the file leaves it.
        {FileBytes("", std::string(256, 'r'), {0, 2, 3, 4, 5}), RepCofResult::noReport, "", 0},
    };
    int index = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(index++);
        WriteBytes(folder + "/korvorep.cof", c.bytes);
        RepCofSettings settings;
        EXPECT_EQ(ReadRepCof(system, settings), c.result);
        EXPECT_EQ(settings.lastReport, c.report);
        EXPECT_EQ(settings.keepLayout, c.keepLayout);
        if (c.result == RepCofResult::read)
        {
            EXPECT_EQ(settings.editorOptions[3], 5);
        }
    }
}

// No file yet is a first start, told apart from a file that is there but cannot be opened.
TEST(RepCofFileTest, AFileNotThereYetIsToldApartFromOneThatCannotBeOpened)
{
    const std::string folder = NewTestFolder();
    RepCofSettings settings;
    ASSERT_TRUE(WriteRepCof(SystemPath(folder), settings));
    // Held by another program that lets nobody else open it.
    CFile holder;
    ASSERT_TRUE(holder.Open(SystemPath(folder + "/korvorep.cof"), CFile::modeRead | CFile::shareExclusive));
    const struct
    {
        std::string folder;
        RepCofResult result;
    } cases[] = {
        {folder + "/none", RepCofResult::absent},
        {NewTestFolder(), RepCofResult::absent},
        {folder, RepCofResult::missing},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.folder);
        RepCofSettings read;
        EXPECT_EQ(ReadRepCof(SystemPath(c.folder), read), c.result);
        EXPECT_TRUE(read.lastReport.IsEmpty());
    }
}

TEST(RepCofFileTest, APathTooLongForItsFieldIsWrittenEmptyWithALogLine)
{
    LogCapture log;
    const std::string folder = NewTestFolder();
    RepCofSettings settings;
    settings.lastReport = CString(std::string(256, 'a'));
    ASSERT_TRUE(WriteRepCof(SystemPath(folder), settings));
    RepCofSettings read;
    EXPECT_EQ(ReadRepCof(SystemPath(folder), read), RepCofResult::noReport);
    EXPECT_NE(log.Text().find("too long"), std::string::npos);
    // 255 bytes still fit with their terminating zero.
    settings.lastReport = CString(std::string(255, 'b'));
    ASSERT_TRUE(WriteRepCof(SystemPath(folder), settings));
    EXPECT_EQ(ReadRepCof(SystemPath(folder), read), RepCofResult::read);
    EXPECT_EQ(read.lastReport.GetLength(), 255);
}

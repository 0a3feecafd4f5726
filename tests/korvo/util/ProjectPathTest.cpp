// Project-relative paths and free space.
#include "korvo/util/ProjectPath.h"

#include "platform/base/FileSystem.h"
#include "platform/base/Path.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

// Each case goes through MakeRelativePath, and the result goes back into MakeAbsolutePath, which
// must restore the original path. A path that cannot be shortened therefore has to pass through
// both calls unchanged.
TEST(ProjectPathTest, RelativeAndAbsolutePaths)
{
    const struct
    {
        const char* folder;
        const char* path;
        // Equal to path wherever the path is not strictly below the folder. The folder itself also
        // stays as it is.
        const char* relative;
    } cases[] = {
        {"\\proj\\", "\\proj\\pages\\a.bmp", "pages\\a.bmp"},
        {"\\proj", "\\proj\\pages\\a.bmp", "pages\\a.bmp"}, // a folder without its "\"
        {"\\proj", "\\project\\a.bmp", "\\project\\a.bmp"}, // not inside the folder
        {"\\Proj\\", "\\proj\\a.bmp", "\\proj\\a.bmp"},     // host file names keep their case
        {"\\proj\\", "\\proj\\", "\\proj\\"},
        {"\\proj\\", "\\other\\a.bmp", "\\other\\a.bmp"},
        {"", "\\a.bmp", "\\a.bmp"},
        {"\\proj\\", "", ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.folder << " " << c.path);
        const CString relative = MakeRelativePath(c.folder, c.path);
        EXPECT_EQ(relative, c.relative);
        EXPECT_EQ(MakeAbsolutePath(c.folder, relative), c.path);
    }

    // MakeAbsolutePath alone: a drive prefix or a leading "\" marks a path as absolute already,
    // and an empty path does not turn into the folder.
    const struct
    {
        const char* path;
        const char* absolute;
    } absolute[] = {
        {"pages\\a.bmp", "\\proj\\pages\\a.bmp"},
        {"D:x.bmp", "D:x.bmp"},
        {"\\x.bmp", "\\x.bmp"},
        {"", ""},
    };
    for (const auto& c : absolute)
    {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(MakeAbsolutePath("\\proj\\", c.path), c.absolute);
        EXPECT_EQ(MakeAbsolutePath("\\proj", c.path), c.absolute);
    }
}

TEST(ProjectPathTest, FoldersAndPrefixes)
{
    EXPECT_EQ(GetFolderOfPath("a.bmp"), "");
    EXPECT_EQ(GetFolderOfPath("\\a\\b.kpr"), "\\a\\");
    EXPECT_EQ(GetFolderOfPath("\\a\\"), "\\a\\");
    EXPECT_TRUE(StartsWithNoCase("C:\\Proj\\", "c:\\proj\\pages\\a.bmp"));
    // Case is also ignored for two-byte UTF-8 letters. The literals are split because a hex escape
    // takes in every hex digit that follows, so the "E" after \x8C would become part of it.
    EXPECT_TRUE(StartsWithNoCase("\xC4\x8C"
                                 "ESK\xC3\x9D",
                                 "\xC4\x8D"
                                 "esk\xC3\xBD"
                                 " text"));
    EXPECT_TRUE(StartsWithNoCase("", "x"));
    // A prefix longer than the text never matches, even if the text agrees up to its end.
    EXPECT_FALSE(StartsWithNoCase("abcd", "abc"));
    EXPECT_FALSE(StartsWithNoCase("abd", "abcd"));
}

TEST(ProjectPathTest, FreeSpaceIsMeasuredOnThePathItself)
{
    const CString folder = SystemPath(korvo::test::NewTestFolder());
    EXPECT_GT(GetFreeDiskSpaceMB(folder), 0);
    EXPECT_EQ(GetFreeDiskSpaceMB(folder), GetFreeSpaceOfPathMB(folder));
    // Folders that do not exist yet are still measured, while a drive path gives 0.
    EXPECT_GT(GetFreeDiskSpaceMB(folder + "\\not\\yet\\there"), 0);
    EXPECT_EQ(GetFreeDiskSpaceMB("c:\\"), 0);
}

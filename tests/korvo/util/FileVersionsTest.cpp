// The process-wide file version numbers: newest layouts at start and after a reset, the
// scopes that set a version for a read, and the version digits of a file header.
#include "korvo/util/FileVersions.h"

#include <gtest/gtest.h>

// Exercises the three process-wide version numbers through their setters, getters and two scope
// types, then the parser of header digits. The numbers are shared by the whole process, so each
// test that changes them ends with ResetFileVersions, and this one relies on finding them
// untouched at its start. A scope sets its version when built and puts back the one it found when
// destroyed.
TEST(FileVersionsTest, StartAtTheNewestLayoutsAndResetToThem)
{
    EXPECT_EQ(GetProjectFileVersion(), kProjectFileVersion);
    EXPECT_EQ(GetSystemFileVersion(), kSystemFileVersion);
    EXPECT_EQ(GetLayoutFileVersion(), kLayoutFileVersion);
    SetProjectFileVersion(250);
    SetSystemFileVersion(210);
    SetLayoutFileVersion(300);
    EXPECT_EQ(GetProjectFileVersion(), 250);
    EXPECT_EQ(GetSystemFileVersion(), 210);
    EXPECT_EQ(GetLayoutFileVersion(), 300);
    ResetFileVersions();
    // Written as plain numbers on purpose: comparing with the constants again would still pass
    // after a constant had changed.
    EXPECT_EQ(GetProjectFileVersion(), 338);
    EXPECT_EQ(GetSystemFileVersion(), 337);
    EXPECT_EQ(GetLayoutFileVersion(), 317);
}

TEST(FileVersionsTest, ScopeRestoresThePreviousSystemVersion)
{
    // A start value other than the newest layout tells restoring the previous version apart from a
    // reset.
    SetSystemFileVersion(300);
    {
        CSystemFileVersionScope outer(320);
        EXPECT_EQ(GetSystemFileVersion(), 320);
        {
            CSystemFileVersionScope inner(206);
            EXPECT_EQ(GetSystemFileVersion(), 206);
        }
        EXPECT_EQ(GetSystemFileVersion(), 320);
    }
    EXPECT_EQ(GetSystemFileVersion(), 300);
    EXPECT_EQ(GetProjectFileVersion(), kProjectFileVersion);
    ResetFileVersions();
}

TEST(FileVersionsTest, ProjectScopeRestoresThePreviousProjectVersion)
{
    SetProjectFileVersion(300);
    {
        CProjectFileVersionScope outer(0);
        // Zero has to be restored like any other version, not taken for "none set".
        EXPECT_EQ(GetProjectFileVersion(), 0);
        {
            CProjectFileVersionScope inner(250);
            EXPECT_EQ(GetProjectFileVersion(), 250);
        }
        EXPECT_EQ(GetProjectFileVersion(), 0);
    }
    EXPECT_EQ(GetProjectFileVersion(), 300);
    EXPECT_EQ(GetSystemFileVersion(), kSystemFileVersion);
    ResetFileVersions();
}

TEST(FileVersionsTest, HeaderDigitsReadAsTheCLibraryReadsANumber)
{
    struct Case
    {
        const char digits[4];
        int version;
    };
    const Case cases[] = {
        {"318", 318},
        {"099", 99},
        {"007", 7},
        {"31x", 31},
        {"x18", 0},
        {" 42", 42},
        {"-12", -12},
        {"+5a", 5},
        {"\0\0\0", 0},
        {"9\0"
         "9",
         9},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.digits);
        // Reading stops at the first character that cannot continue the number: "31x" gives 31,
        // "x18" gives 0, and the zero byte after the 9 hides the second 9.
        EXPECT_EQ(ParseFileVersionDigits(c.digits), c.version);
    }
}

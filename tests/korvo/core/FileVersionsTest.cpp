// The process-wide file version numbers: newest layouts at start and after a reset, and the
// scope that sets the system description version for a read.
#include "korvo/core/FileVersions.h"

#include <gtest/gtest.h>

TEST(FileVersions, StartAtTheNewestLayoutsAndResetToThem)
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
    EXPECT_EQ(GetProjectFileVersion(), 338);
    EXPECT_EQ(GetSystemFileVersion(), 337);
    EXPECT_EQ(GetLayoutFileVersion(), 317);
}

TEST(FileVersions, ScopeRestoresThePreviousSystemVersion)
{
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

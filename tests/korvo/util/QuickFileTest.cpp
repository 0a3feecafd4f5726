// Direct files: failures of open reported with the name as given, full paths, sharing, and a
// refused close that still names the file.
#include "korvo/util/QuickFile.h"

#include "platform/base/FileSystem.h"
#include "platform/base/Path.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace
{
CString Folder()
{
    return SystemPath(korvo::test::NewTestFolder());
}
} // namespace

TEST(QuickFileTest, MissingFileWithoutCreateReportsTheNameAsPassed)
{
    const CString folder = Folder();
    const CString name = folder + "\\missing.dat";
    CQuickFile file;
    CFileException error;
    EXPECT_FALSE(file.Open(name, CFile::modeRead, &error));
    EXPECT_EQ(error.m_cause, CFileException::fileNotFound);
    EXPECT_EQ(error.m_lOsError, ENOENT);
    EXPECT_EQ(error.m_strFileName, name);
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(file.GetFilePath(), "");
    EXPECT_FALSE(file.Open(name, CFile::modeRead)); // no error object: still no exception

    // A relative name is reported as given, not as its full path.
    ASSERT_TRUE(SetCurrentDirectory(folder));
    EXPECT_FALSE(file.Open("nothing.dat", CFile::modeReadWrite, &error));
    EXPECT_EQ(error.m_strFileName, "nothing.dat");
}

TEST(QuickFileTest, OpenKeepsTheFullPathAndTheCreationRules)
{
    const CString folder = Folder();
    ASSERT_TRUE(SetCurrentDirectory(folder));
    {
        CQuickFile file;
        ASSERT_TRUE(file.Open("day.dat", CFile::modeCreate | CFile::modeWrite | CFile::shareDenyWrite));
        EXPECT_EQ(file.GetFilePath(), folder + "\\day.dat");
        file.Write("12345", 5);
        file.Close();
        EXPECT_EQ(file.GetFilePath(), "");
    }
    {
        CQuickFile file;
        ASSERT_TRUE(file.Open("day.dat", CFile::modeCreate | CFile::modeNoTruncate | CFile::modeReadWrite));
        EXPECT_EQ(file.GetLength(), 5u);
        file.Close();
        ASSERT_TRUE(file.Open("day.dat", CFile::modeCreate | CFile::modeReadWrite));
        EXPECT_EQ(file.GetLength(), 0u);
    }
}

TEST(QuickFileTest, SharingIsEnforced)
{
    const CString name = Folder() + "\\store.dat";
    CQuickFile first;
    ASSERT_TRUE(first.Open(name, CFile::modeCreate | CFile::modeReadWrite | CFile::shareExclusive));
    CQuickFile second;
    CFileException error;
    EXPECT_FALSE(second.Open(name, CFile::modeRead | CFile::shareDenyNone, &error));
    EXPECT_EQ(error.m_cause, CFileException::sharingViolation);
    EXPECT_EQ(error.m_strFileName, name);
    first.Close();
    EXPECT_TRUE(second.Open(name, CFile::modeRead | CFile::shareDenyNone));
}

TEST(QuickFileTest, RefusedCloseThrowsWithTheFullPath)
{
    const CString name = Folder() + "\\archive.dat";
    CQuickFile file;
    ASSERT_TRUE(file.Open(name, CFile::modeCreate | CFile::modeReadWrite));
    CFile owner; // takes the real descriptor, so that it is closed in the end
    owner.m_hFile = file.m_hFile;
    owner.m_bCloseOnDelete = TRUE;
    file.m_hFile = 1 << 20; // a descriptor the system does not know: close is refused
    try
    {
        file.Close();
        ADD_FAILURE() << "no exception";
    }
    catch (const CFileException& e)
    {
        EXPECT_EQ(e.m_lOsError, EBADF);
        EXPECT_EQ(e.m_strFileName, name);
    }
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(file.GetFilePath(), "");
    file.Close(); // closed already: nothing to do
}

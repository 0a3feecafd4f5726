// CFile::GetStatus: times, size, attributes and full name of files and folders, by path and
// of an open file, and the failures that leave the caller's status untouched.
#include "platform/base/File.h"
#include "platform/base/Path.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/time.h>

namespace
{
// The tests create files by host path through POSIX calls and pass CFile this form of the same
// path.
CString SystemName(const std::string& hostPath)
{
    return SystemPath(hostPath);
}

// Sets a file's access and modification times (seconds since 1970).
void SetTimes(const std::string& hostPath, LONGLONG access, LONGLONG modification)
{
    // utimes takes the access time first and the modification time second. The zero microseconds
    // let the tests compare whole seconds exactly.
    struct timeval times[2] = {{static_cast<time_t>(access), 0}, {static_cast<time_t>(modification), 0}};
    // A fatal assertion in a helper leaves only the helper, so the calling test runs on after a
    // failure here.
    ASSERT_EQ(::utimes(hostPath.c_str(), times), 0);
}
} // namespace

TEST(FileStatusTest, FileByPath)
{
    const std::string folder = korvo::test::NewTestFolder();
    const std::string path = folder + "/data.bin";
    korvo::test::WriteBytes(path, std::vector<unsigned char>(1234, 7));
    // The two times differ on purpose: if the status mixed them up, m_mtime would show 1000000000
    // instead of 962452800.
    SetTimes(path, 1000000000, 962452800);

    CFileStatus status;
    ASSERT_TRUE(CFile::GetStatus(SystemName(path), status));
    EXPECT_EQ(status.m_size, 1234u);
    EXPECT_EQ(status.m_attribute, CFile::normal);
    EXPECT_EQ(status.m_mtime.GetTime(), 962452800);
    EXPECT_EQ(status.m_atime.GetTime(), 1000000000);
    // Creation is the birth time where kept (now), else the modification.
    EXPECT_GE(status.m_ctime.GetTime(), 962452800);
    EXPECT_EQ(status.m_szFullName, SystemName(path));
}

TEST(FileStatusTest, AttributesOfReadOnlyFilesAndFolders)
{
    const std::string folder = korvo::test::NewTestFolder();
    const std::string path = folder + "/locked.txt";
    korvo::test::WriteText(path, "x");
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    const std::string sub = folder + "/sub";
    ASSERT_EQ(::mkdir(sub.c_str(), 0755), 0);

    // The file holds the one byte "x", so its size is 1. A folder must report 0, whatever size the
    // host's stat gives it.
    const struct
    {
        std::string path;
        BYTE attribute;
        ULONGLONG size;
    } cases[] = {
        {path, CFile::readOnly, 1},
        {sub, CFile::directory, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.path);
        CFileStatus status;
        ASSERT_TRUE(CFile::GetStatus(SystemName(c.path), status));
        EXPECT_EQ(status.m_attribute, c.attribute);
        EXPECT_EQ(status.m_size, c.size);
    }
    // Mode 0555 takes the write bits from the folder made with 0755, so both attribute bits must
    // come back together. The write permission is given back at the end.
    ASSERT_EQ(::chmod(sub.c_str(), 0555), 0);
    CFileStatus status;
    ASSERT_TRUE(CFile::GetStatus(SystemName(sub), status));
    EXPECT_EQ(status.m_attribute, CFile::directory | CFile::readOnly);
    ::chmod(sub.c_str(), 0755);
}

TEST(FileStatusTest, OpenFile)
{
    const std::string folder = korvo::test::NewTestFolder();
    const CString name = SystemName(folder + "/open.bin");
    CFile file(name, CFile::modeCreate | CFile::modeReadWrite);
    file.Write("abcdef", 6);
    CFileStatus status;
    // The file is still open, so the size must already count the six bytes just written.
    ASSERT_TRUE(file.GetStatus(status));
    EXPECT_EQ(status.m_size, 6u);
    EXPECT_EQ(status.m_szFullName, name);
    EXPECT_EQ(status.m_attribute, CFile::normal);
    file.Close();
    // A marker value: the failing call on the closed file must not overwrite it.
    status.m_size = 99;
    EXPECT_FALSE(file.GetStatus(status)); // closed
    EXPECT_EQ(status.m_size, 99u);
}

TEST(FileStatusTest, FailuresLeaveTheStatusAlone)
{
    const std::string folder = korvo::test::NewTestFolder();
    // An empty name, a path on a drive letter and one on a network share have no file behind them
    // here.
    const char* names[] = {"", "c:\\windows\\win.ini", "\\\\server\\share\\x"};
    for (const char* name : names)
    {
        SCOPED_TRACE(name);
        CFileStatus status;
        status.m_size = 42;
        EXPECT_FALSE(CFile::GetStatus(name, status));
        EXPECT_EQ(status.m_size, 42u);
    }
    CFileStatus status;
    // The same status goes through both failing calls, so the single check at the end covers the
    // two of them.
    status.m_size = 42;
    EXPECT_FALSE(CFile::GetStatus(SystemName(folder + "/missing"), status));
    EXPECT_FALSE(CFile::GetStatus(nullptr, status));
    EXPECT_EQ(status.m_size, 42u);
}

// Safe saving: the target changes only when Close completes, in one step, keeping its mode;
// Abort, a crash before Close and every failure leave the old target as it was.
#include "korvo/util/MirrorFile.h"

#include "korvo/util/ProjectPath.h"

#include "platform/base/Archive.h"
#include "platform/base/FileSystem.h"
#include "platform/base/Path.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Creating without modeNoTruncate is what sends the writes to a temporary file. Other flag sets
// open the target itself.
constexpr UINT kSaveFlags = CFile::modeCreate | CFile::modeWrite | CFile::shareDenyWrite;

// The same file in two notations: the host form for the standard library and system calls, the
// other for the class under test.
struct Target
{
    std::string host;
    CString path;
};

// A null pointer leaves the target missing, for tests of new files. The file counts in the tests
// rely on the folder holding nothing but the target.
Target MakeTarget(const char* contents)
{
    Target t;
    t.host = korvo::test::NewTestFolder() + "/project.kpr";
    t.path = SystemPath(t.host);
    if (contents)
        korvo::test::WriteText(t.host, contents);
    return t;
}

// Counts entries of any kind without going into subfolders. A result above 1 after a save means a
// temporary file was left behind.
int FilesIn(const std::string& folder)
{
    int count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder))
        ++count;
    return count;
}

// The mask drops the file type bits and keeps the permissions. A file that cannot be examined
// gives 0, which matches none of the expected modes.
unsigned ModeOf(const std::string& host)
{
    struct stat st;
    return ::stat(host.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

std::string FolderOf(const std::string& host)
{
    return host.substr(0, host.rfind('/'));
}
} // namespace

TEST(MirrorFileTest, TheTargetChangesOnlyWhenCloseCompletes)
{
    const Target t = MakeTarget("old contents");
    ::chmod(t.host.c_str(), 0640);
    CMyMirrorFile file;
    ASSERT_TRUE(file.Open(t.path, kSaveFlags));
    // The object goes by the target's path even while its bytes go elsewhere, so messages built
    // from it name the user's file.
    EXPECT_EQ(file.GetFilePath(), t.path);
    ASSERT_FALSE(file.m_strMirrorName.IsEmpty());
    // A rename replaces a file in one step only within one file system, hence the same folder.
    EXPECT_EQ(GetFolderOfPath(file.m_strMirrorName), GetFolderOfPath(t.path));
    {
        // The archive buffers its output, so it has to be closed before the file. Closing the
        // archive does not complete the save, as the next check shows.
        CArchive ar(&file, CArchive::store);
        ar << CString("new contents");
        ar.Close();
    }
    EXPECT_EQ(korvo::test::ReadText(t.host), "old contents");
    // Copied now because Close empties the name.
    const CString temp = file.m_strMirrorName;
    file.Close();
    // The archive puts the string's length in front of it: "new contents" has 12 characters, hence
    // the byte 0x0C.
    EXPECT_EQ(korvo::test::ReadText(t.host), std::string("\x0C") + "new contents");
    EXPECT_FALSE(PathFileExists(temp));
    EXPECT_TRUE(file.m_strMirrorName.IsEmpty());
    // The temporary file became the target, so the old mode must have been carried over to it.
    EXPECT_EQ(ModeOf(t.host), 0640u);
    EXPECT_EQ(FilesIn(FolderOf(t.host)), 1);
}

TEST(MirrorFileTest, NewTargetsTakeTheModeFilesAreCreatedWith)
{
    // The expected modes are 0644, 0600 and 0660: 0666 without the bits of the mask.
    for (mode_t mask : {022, 077, 007})
    {
        SCOPED_TRACE(mask);
        // The mask belongs to the whole process, so it is put back right after the save and before
        // the checks.
        const mode_t old = ::umask(mask);
        const Target t = MakeTarget(nullptr);
        CMyMirrorFile file;
        ASSERT_TRUE(file.Open(t.path, kSaveFlags));
        file.Write("x", 1);
        file.Close();
        ::umask(old);
        EXPECT_EQ(ModeOf(t.host), 0666u & ~mask);
        EXPECT_EQ(korvo::test::ReadText(t.host), "x");
    }
}

TEST(MirrorFileTest, APrivateNewFileModeAppliesToNewTargetsOnly)
{
    for (mode_t mask : {022, 077})
    {
        SCOPED_TRACE(mask);
        const mode_t old = ::umask(mask);
        const Target fresh = MakeTarget(nullptr);
        CMyMirrorFile file;
        // Set before Open, since the temporary file is created there.
        file.SetNewFileMode(0600);
        ASSERT_TRUE(file.Open(fresh.path, kSaveFlags));
        file.Write("x", 1);
        file.Close();
        ::umask(old);
        // Without the private mode the mask 022 would give 0644, so this case shows that the
        // request is honoured. The mask 077 gives 0600 either way.
        EXPECT_EQ(ModeOf(fresh.host), 0600u);
    }
    // An existing target keeps its mode (a shared installation makes it group-readable).
    const Target shared = MakeTarget("old");
    ASSERT_EQ(::chmod(shared.host.c_str(), 0640), 0);
    CMyMirrorFile file;
    // The same request as above, but now the target's own 0640 has to win.
    file.SetNewFileMode(0600);
    ASSERT_TRUE(file.Open(shared.path, kSaveFlags));
    file.Write("new", 3);
    file.Close();
    EXPECT_EQ(ModeOf(shared.host), 0640u);
    EXPECT_EQ(korvo::test::ReadText(shared.host), "new");
}

TEST(MirrorFileTest, OpensThatDoNotRecreateWriteTheTargetDirectly)
{
    const Target t = MakeTarget("abc");
    // One set does not create at all, the other creates but keeps existing contents. In both the
    // old bytes must survive, so there is nothing to swap in.
    for (UINT flags :
         {UINT(CFile::modeReadWrite), UINT(CFile::modeCreate | CFile::modeNoTruncate | CFile::modeWrite)})
    {
        CMyMirrorFile file;
        ASSERT_TRUE(file.Open(t.path, flags));
        EXPECT_TRUE(file.m_strMirrorName.IsEmpty());
        // The position after opening is the start, and writing there would overwrite the "a". Each
        // pass appends one letter: abc, abcd, abcdd.
        file.SeekToEnd();
        file.Write("d", 1);
        file.Close();
    }
    EXPECT_EQ(korvo::test::ReadText(t.host), "abcdd");
    EXPECT_EQ(FilesIn(FolderOf(t.host)), 1);
}

TEST(MirrorFileTest, AbortLeavesTheTargetAndRemovesTheTemporaryFile)
{
    const Target t = MakeTarget("old");
    CMyMirrorFile file;
    ASSERT_TRUE(file.Open(t.path, kSaveFlags));
    file.Write("half", 4);
    // Abort drops the four bytes and frees the object for another Open, which the next step uses.
    file.Abort();
    EXPECT_EQ(korvo::test::ReadText(t.host), "old");
    EXPECT_EQ(FilesIn(FolderOf(t.host)), 1);

    // A temporary file that is gone already: Abort still does not throw.
    ASSERT_TRUE(file.Open(t.path, kSaveFlags));
    ASSERT_TRUE(DeleteFile(file.m_strMirrorName));
    EXPECT_NO_THROW(file.Abort());

    // Destroyed without Close: the same as Abort.
    {
        // The inner block runs the destructor before the checks below.
        CMyMirrorFile forgotten;
        ASSERT_TRUE(forgotten.Open(t.path, kSaveFlags));
        forgotten.Write("lost", 4);
    }
    EXPECT_EQ(korvo::test::ReadText(t.host), "old");
    EXPECT_EQ(FilesIn(FolderOf(t.host)), 1);
}

TEST(MirrorFileTest, ACrashBeforeCloseLeavesTheOldTarget)
{
    const Target t = MakeTarget("old");
    // The block runs in a child process. _exit skips destructors, so the clean-up tested above
    // cannot help, and the parent then looks at the same file on disk.
    EXPECT_EXIT(
        {
            CMyMirrorFile file;
            if (file.Open(t.path, kSaveFlags))
            {
                file.Write("new", 3);
                // Pushes the new bytes out of the object first, so the old target survives even
                // when the written data has already left the buffer.
                file.Flush();
            }
            ::_exit(7);
        },
        ::testing::ExitedWithCode(7), "");
    EXPECT_EQ(korvo::test::ReadText(t.host), "old");
}

TEST(MirrorFileTest, ReadOnlyTargetFailsWithItsPathAndKeepsTheNewContents)
{
    const Target t = MakeTarget("old");
    ::chmod(t.host.c_str(), 0444);
    CMyMirrorFile file;
    // Opening succeeds although the target is read-only; the refusal comes at Close. A rename
    // needs write permission on the folder, not on the file it replaces, so the target's own mode
    // has to be looked at separately.
    ASSERT_TRUE(file.Open(t.path, kSaveFlags));
    file.Write("new", 3);
    const CString temp = file.m_strMirrorName;
    try
    {
        file.Close();
        ADD_FAILURE() << "no exception";
    }
    catch (const CFileException& e)
    {
        EXPECT_EQ(e.m_cause, CFileException::accessDenied);
        // The user knows the target, not the temporary name, so the error carries the target's
        // path.
        EXPECT_EQ(e.m_strFileName, t.path);
    }
    EXPECT_EQ(korvo::test::ReadText(t.host), "old");
    // A failed Close keeps the temporary file, so the user's work still exists until Abort removes
    // it.
    EXPECT_EQ(korvo::test::ReadText(HostPath(temp.View())), "new");
    file.Abort();
    EXPECT_FALSE(PathFileExists(temp));
    EXPECT_EQ(korvo::test::ReadText(t.host), "old");
}

TEST(MirrorFileTest, FailedReplacementNamesBothPaths)
{
    const std::string folder = korvo::test::NewTestFolder();
    const std::string host = folder + "/target";
    std::filesystem::create_directory(host); // a folder cannot be replaced by a file
    const CString target = SystemPath(host);
    CMyMirrorFile file;
    ASSERT_TRUE(file.Open(target, kSaveFlags));
    const CString temp = file.m_strMirrorName;
    try
    {
        file.Close();
        ADD_FAILURE() << "no exception";
    }
    catch (const CFileException& e)
    {
        // When the replacement itself fails, either file may be the cause, so the text holds both,
        // source first.
        EXPECT_EQ(e.m_strFileName, temp + " -> " + target);
        EXPECT_EQ(e.m_cause, CFileException::accessDenied);
    }
    file.Abort();
    EXPECT_FALSE(PathFileExists(temp));
}

TEST(MirrorFileTest, OpenFailuresReportTheTarget)
{
    CMyMirrorFile file;
    CFileException error;
    // The temporary file would have to be created in this missing folder, yet the error must name
    // the path the caller asked for.
    const CString missing = SystemPath(korvo::test::NewTestFolder()) + "\\no\\such\\folder\\a.kpr";
    EXPECT_FALSE(file.Open(missing, kSaveFlags, &error));
    EXPECT_EQ(error.m_strFileName, missing);
    EXPECT_FALSE(file.IsOpen());
    // The same object and error record serve again, so a failed Open must leave the object closed
    // and the record must be overwritten.
    EXPECT_FALSE(file.Open("c:\\x.kpr", kSaveFlags, &error));
    EXPECT_EQ(error.m_strFileName, "c:\\x.kpr");
}

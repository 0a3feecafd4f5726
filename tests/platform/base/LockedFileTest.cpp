// Shared files under a lock: the modes and owner a save gives, read-only targets, what a dead
// writer leaves behind, folders that do not exist yet, and the lock between processes.
#include "platform/base/LockedFile.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
using korvo::test::ReadText;
using korvo::test::WriteText;

// The tests save through LockedFile and then inspect the result with plain system calls: contents,
// mode, owner and the .lock and .tmp files beside the target. Save wraps one complete locked
// write, and ModeOf and UmaskGuard make the permission checks independent of the user's settings.
// A LockedFile holds its lock for as long as the object lives, so the tests use scopes to decide
// when the next one may take it.
unsigned ModeOf(const std::string& path)
{
    struct stat st;
    // The mask drops the file type bits, and the failure value has bits outside it, so it can
    // never match a real mode.
    return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0xFFFF;
}

int Save(const std::string& path, unsigned newMode, const std::string& text)
{
    // The last argument asks for writing. The object lives until the return, so the save happens
    // entirely under the lock.
    LockedFile file(path, newMode, true);
    if (file.LockError())
        return file.LockError();
    return file.Save(text, nullptr);
}

// The umask belongs to the whole process, so it must be put back for later tests.
class UmaskGuard
{
public:
    explicit UmaskGuard(mode_t mask) : m_old(::umask(mask)) {}
    ~UmaskGuard() { ::umask(m_old); }

private:
    mode_t m_old;
};
} // namespace

TEST(LockedFileTest, NewFilesTakeTheWritersModeAndSavesKeepTheTargets)
{
    // With 022 a file merely created as 0660 would end up 0640, so the "group" and "wide" rows
    // pass only if the save sets the old mode explicitly.
    UmaskGuard umask(022);
    const std::string folder = korvo::test::NewTestFolder();
    const struct
    {
        const char* name;
        unsigned newMode;
        unsigned existingMode; // 0: no file yet
        unsigned expected;
    } cases[] = {
        {"private", 0600, 0, 0600},          {"shared", 0644, 0, 0644},  {"group", 0644, 0660, 0660},
        {"narrow", 0644, 0400 | 0200, 0600}, {"wide", 0600, 0666, 0666},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string path = folder + "/" + c.name;
        if (c.existingMode)
        {
            WriteText(path, "old");
            // Set by chmod because the umask would trim a mode given at creation.
            ASSERT_EQ(::chmod(path.c_str(), c.existingMode), 0);
        }
        ASSERT_EQ(Save(path, c.newMode, "new"), 0);
        EXPECT_EQ(ReadText(path), "new");
        EXPECT_EQ(ModeOf(path), c.expected);
        // The lock file stays after a save, while the temporary file must be gone.
        EXPECT_TRUE(std::filesystem::exists(path + ".lock"));
        EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
    }
}

TEST(LockedFileTest, SaveKeepsTheTargetsOwner)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs the right to give files away";
    const std::string path = korvo::test::NewTestFolder() + "/owned";
    WriteText(path, "old");
    // The test runs as root here, so a replacement file would belong to root unless the save hands
    // it to the old owner.
    ASSERT_EQ(::chown(path.c_str(), 12345, 23456), 0);
    ASSERT_EQ(Save(path, 0644, "new"), 0);
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 12345u);
    EXPECT_EQ(st.st_gid, 23456u);
}

TEST(LockedFileTest, ReadOnlyTargetIsRefusedWhoeverAsks)
{
    const std::string path = korvo::test::NewTestFolder() + "/readonly";
    WriteText(path, "old");
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    // The kernel lets root write despite 0444, so for root this refusal can only come from looking
    // at the mode bits.
    EXPECT_EQ(CheckLockedFileWritable(path), EACCES);
    EXPECT_EQ(Save(path, 0644, "new"), EACCES);
    EXPECT_EQ(ReadText(path), "old");
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
}

TEST(LockedFileTest, StaleTemporaryFileOfADeadWriterIsReplaced)
{
    UmaskGuard umask(022);
    const std::string path = korvo::test::NewTestFolder() + "/hive";
    WriteText(path + ".tmp", "half a file from a writer that died");
    // The leftover is longer and more open than the new file, so reused contents or permissions
    // would show in the checks below.
    ASSERT_EQ(::chmod((path + ".tmp").c_str(), 0666), 0);
    ASSERT_EQ(Save(path, 0600, "whole"), 0);
    EXPECT_EQ(ReadText(path), "whole");
    EXPECT_EQ(ModeOf(path), 0600u);
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
}

TEST(LockedFileTest, MissingFolderIsCreatedOnlyToWrite)
{
    const std::string folder = korvo::test::NewTestFolder() + "/a/b";
    const std::string path = folder + "/file";
    {
        LockedFile reader(path, 0644, false);
        EXPECT_EQ(reader.LockError(), 0);
        std::string text = "x";
        LockedFileStamp stamp;
        // A missing file reads as success with empty text, so the "x" must be cleared and the
        // stamp must say that nothing exists.
        EXPECT_EQ(reader.Read(text, stamp), 0);
        EXPECT_EQ(text, "");
        EXPECT_FALSE(stamp.exists);
    }
    // The reader must not have created even a folder for its lock file.
    EXPECT_FALSE(std::filesystem::exists(folder));
    EXPECT_EQ(CheckLockedFileWritable(path), 0);
    ASSERT_EQ(Save(path, 0644, "text"), 0);
    EXPECT_EQ(ReadText(path), "text");
    // The new folder is private although the file itself was asked for with 0644.
    EXPECT_EQ(ModeOf(folder), 0700u);
}

TEST(LockedFileTest, EverySaveGivesANewStamp)
{
    const std::string path = korvo::test::NewTestFolder() + "/file";
    LockedFileStamp first, second, now;
    {
        LockedFile file(path, 0644, true);
        ASSERT_EQ(file.Save("same", &first), 0);
    }
    {
        LockedFile file(path, 0644, true);
        // The text is the same as before, so the stamp cannot depend on contents or size alone.
        ASSERT_EQ(file.Save("same", &second), 0);
        ASSERT_EQ(file.Stamp(now), 0);
    }
    EXPECT_TRUE(first.exists);
    EXPECT_FALSE(first == second);
    EXPECT_TRUE(second == now);
}

TEST(LockedFileTest, LockExcludesOtherProcesses)
{
    const std::string path = korvo::test::NewTestFolder() + "/file";
    int held[2], release[2];
    ASSERT_EQ(::pipe(held), 0);
    ASSERT_EQ(::pipe(release), 0);
    const pid_t pid = ::fork();
    if (pid == 0)
    {
        LockedFile file(path, 0644, true);
        char c = 'h';
        if (file.LockError() || ::write(held[1], &c, 1) != 1)
            ::_exit(1);
        // A signal may interrupt the wait, and leaving early would drop the lock before the parent
        // has tested it.
        while (::read(release[0], &c, 1) < 0 && errno == EINTR)
        {}
        ::_exit(0);
    }
    char c;
    ASSERT_EQ(::read(held[0], &c, 1), 1);
    // flock belongs to the open file description, so this separate open competes with the child's
    // lock.
    const int fd = ::open((path + ".lock").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    // Without LOCK_NB the parent would wait here for a child that is itself waiting for the
    // parent.
    EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), -1);
    EXPECT_EQ(errno, EWOULDBLOCK);
    ASSERT_EQ(::write(release[1], "r", 1), 1);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // The child left through _exit without running destructors, so the lock is freed by the system
    // when the process ends.
    EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    ::close(fd);
    for (int p : {held[0], held[1], release[0], release[1]})
        ::close(p);
}

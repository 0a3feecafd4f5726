// CFile share modes: every pair of open modes against the sharing rules of the system's own
// platform, with the first opener in this process and in another one, and the holder's
// file left untouched by an open that is refused.
#include "platform/base/File.h"
#include "platform/base/Path.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{
// The tests open one file twice and compare the outcome with a rule computed from the two sets of
// flags. AllModes supplies the combinations, WindowsAllows predicts whether a pair can coexist,
// and CheckSecondOpens tries each second mode against a first opener that its caller already
// holds. That first opener is either a CFile in the test or a HolderProcess child, and it must
// stay open for the whole inner loop. The remaining tests look at readers against a writer and at
// what a creating open does to existing contents.
constexpr UINT kAccess[] = {CFile::modeRead, CFile::modeWrite, CFile::modeReadWrite};
constexpr const char* kAccessNames[] = {"read", "write", "readWrite"};
constexpr UINT kShare[] = {CFile::shareCompat, CFile::shareExclusive, CFile::shareDenyWrite,
                           CFile::shareDenyRead, CFile::shareDenyNone};
constexpr const char* kShareNames[] = {"compat", "exclusive", "denyWrite", "denyRead", "denyNone"};

// Every access with every share mode.
std::vector<UINT> AllModes()
{
    // Three accesses times five share modes give 15 values, so a test that pairs them all makes
    // 225 second opens.
    std::vector<UINT> modes;
    for (UINT access : kAccess)
    {
        for (UINT share : kShare)
            modes.push_back(access | share);
    }
    return modes;
}

std::string ModeName(UINT flags)
{
    std::string name;
    for (int a = 0; a < 3; ++a)
    {
        // The access is a value in the low two bits, not a set of independent flags, so it is
        // masked and compared whole; the share mode is handled the same way under 0x70.
        if ((flags & 3) == kAccess[a])
            name = kAccessNames[a];
    }
    for (int s = 0; s < 5; ++s)
    {
        if ((flags & 0x70) == kShare[s])
            name += std::string("|") + kShareNames[s];
    }
    return name;
}

// The rule of the system's own platform: an open succeeds when every earlier opener shares
// what it asks for and it shares what every earlier opener does. The compatibility mode
// shares nothing.
bool WindowsAllows(UINT first, UINT second)
{
    // Reading means anything but write-only, so modeReadWrite counts as reading here and as
    // writing in the next lambda.
    auto reads = [](UINT f) { return (f & 3) != CFile::modeWrite; };
    auto writes = [](UINT f) { return (f & 3) != CFile::modeRead; };
    auto sharesRead = [](UINT f) {
        return (f & 0x70) == CFile::shareDenyWrite || (f & 0x70) == CFile::shareDenyNone;
    };
    auto sharesWrite = [](UINT f) {
        return (f & 0x70) == CFile::shareDenyRead || (f & 0x70) == CFile::shareDenyNone;
    };
    // The check runs both ways. With read|denyWrite first and write|denyNone second, the second
    // wants to write and the first does not share writing, so the pair is refused; two openers
    // with read|denyWrite pass all four terms.
    return (!reads(second) || sharesRead(first)) && (!writes(second) || sharesWrite(first)) &&
           (!reads(first) || sharesRead(second)) && (!writes(first) || sharesWrite(second));
}

// Another process that opens the file and holds it until it is released.
class HolderProcess
{
public:
    HolderProcess(const CString& path, UINT flags)
    {
        // The child reports the result of its open through ready; release keeps it waiting until
        // the parent closes its end.
        int ready[2];
        int release[2];
        if (::pipe(ready) != 0 || ::pipe(release) != 0)
            return;
        m_pid = ::fork();
        // The child has to drop its copy of the write end of release, or its read below would
        // never see end of file.
        if (m_pid == 0)
        {
            ::close(ready[0]);
            ::close(release[1]);
            // Opened after the fork, so the share belongs to the child alone.
            CFile file;
            const char opened = file.Open(path, flags) ? '1' : '0';
            (void)!::write(ready[1], &opened, 1);
            char c;
            (void)!::read(release[0], &c, 1);
            ::_exit(0); // the descriptor, and the share it holds, end with the process
        }
        ::close(ready[1]);
        ::close(release[0]);
        m_release = release[1];
        // The read blocks until the child has tried its open, so the file is already held when the
        // constructor returns. A child that dies without reporting leaves '0', which counts as not
        // opened.
        char opened = '0';
        if (::read(ready[0], &opened, 1) == 1)
            m_opened = opened == '1';
        ::close(ready[0]);
    }

    ~HolderProcess() { Finish(); }

    // Closing the pipe ends the child's read, and waiting for its exit guarantees that the share
    // is gone on return. The close must come before the wait, or both sides would wait for each
    // other. A second call does nothing, so the destructor may follow an explicit call.
    void Finish()
    {
        if (m_pid <= 0)
            return;
        ::close(m_release);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        m_pid = -1;
    }

    bool Opened() const { return m_opened; }

private:
    pid_t m_pid = -1;
    int m_release = -1;
    bool m_opened = false;
};

CString MakeFile(const std::string& folder, const char* text)
{
    korvo::test::WriteText(folder + "/shared.dat", text);
    return SystemPath(folder + "/shared.dat");
}

void CheckSecondOpens(const CString& path, UINT first)
{
    for (const UINT second : AllModes())
    {
        SCOPED_TRACE("first " + ModeName(first) + ", second " + ModeName(second));
        // Local to the loop body, so each attempt is closed before the next; otherwise an earlier
        // success would act as a third opener.
        CFile file;
        CFileException error;
        const bool opened = file.Open(path, second, &error);
        EXPECT_EQ(opened, WindowsAllows(first, second));
        if (!opened)
        {
            EXPECT_EQ(error.m_cause, CFileException::sharingViolation);
        }
    }
}
} // namespace

TEST(FileTest, ShareModesOfAnotherProcessFollowTheSharingRules)
{
    const CString path = MakeFile(korvo::test::NewTestFolder(), "data");
    for (const UINT first : AllModes())
    {
        // The destructor waits for the child at the end of each round, so two first openers never
        // overlap.
        HolderProcess holder(path, first);
        ASSERT_TRUE(holder.Opened()) << ModeName(first);
        CheckSecondOpens(path, first);
    }
}

TEST(FileTest, ShareModesWithinOneProcessFollowTheSameRules)
{
    const CString path = MakeFile(korvo::test::NewTestFolder(), "data");
    for (const UINT first : AllModes())
    {
        CFile holder;
        ASSERT_TRUE(holder.Open(path, first)) << ModeName(first);
        CheckSecondOpens(path, first);
    }
}

TEST(FileTest, ReadersThatDenyWritingShareUntilAWriterHoldsTheFile)
{
    const CString path = MakeFile(korvo::test::NewTestFolder(), "data");
    {
        // The inner scope ends this process before the writer starts, since its denyWrite would
        // refuse the writer.
        HolderProcess reader(path, CFile::modeRead | CFile::shareDenyWrite);
        ASSERT_TRUE(reader.Opened());
        CFile second;
        EXPECT_TRUE(second.Open(path, CFile::modeRead | CFile::shareDenyWrite));
    }
    HolderProcess writer(path, CFile::modeWrite | CFile::shareDenyNone);
    ASSERT_TRUE(writer.Opened());
    CFile reader;
    CFileException error;
    // The writer shares everything, so the refusal comes from the newcomer, which denies the
    // writing that is already going on. The same object then opens with denyNone.
    EXPECT_FALSE(reader.Open(path, CFile::modeRead | CFile::shareDenyWrite, &error));
    EXPECT_EQ(error.m_cause, CFileException::sharingViolation);
    EXPECT_TRUE(reader.Open(path, CFile::modeRead | CFile::shareDenyNone));
}

TEST(FileTest, RefusedTruncatingOpenLeavesTheHoldersFileIntactAndTheShareEndsWithTheHolder)
{
    const std::string folder = korvo::test::NewTestFolder();
    const CString path = MakeFile(folder, "precious");
    HolderProcess holder(path, CFile::modeReadWrite | CFile::shareExclusive);
    ASSERT_TRUE(holder.Opened());

    try
    {
        // modeCreate would empty the file, so the sharing check has to come before any truncation;
        // "precious" must still be there afterwards.
        CFile file(path, CFile::modeCreate | CFile::modeWrite | CFile::shareDenyNone);
        FAIL() << "opened a file held exclusively";
    }
    catch (const CFileException& e)
    {
        EXPECT_EQ(e.m_cause, CFileException::sharingViolation);
        EXPECT_EQ(e.m_strFileName, path);
    }
    EXPECT_EQ(korvo::test::ReadText(folder + "/shared.dat"), "precious");

    holder.Finish();
    CFile file;
    // The same creating open now succeeds and does truncate, which shows that the earlier contents
    // survived because of the refusal.
    EXPECT_TRUE(file.Open(path, CFile::modeCreate | CFile::modeWrite | CFile::shareExclusive));
    EXPECT_EQ(file.GetLength(), 0u);
}

TEST(FileTest, CreatingForReadingEmptiesAnExistingFile)
{
    const std::string folder = korvo::test::NewTestFolder();
    korvo::test::WriteText(folder + "/data.bin", "old contents");
    const CString path = SystemPath(folder + "/data.bin");
    CFile file;
    CFileException error;
    // POSIX leaves truncation through a read-only descriptor undefined, so creating for reading
    // needs its own check that the old contents go.
    ASSERT_TRUE(file.Open(path, CFile::modeCreate | CFile::modeRead, &error)) << error.m_cause;
    EXPECT_EQ(file.GetLength(), 0u);
    file.Close();
    EXPECT_EQ(korvo::test::ReadText(folder + "/data.bin"), "");
}

// File-system calls by system path: wildcard rules, enumeration, attributes, moving and
// copying, full paths, temporary files and the free space of a path.
#include "platform/base/FileSystem.h"
#include "platform/base/File.h"
#include "platform/base/Path.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <set>
#include <string>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

namespace
{
// A new test folder under two names: host for the POSIX calls that prepare and inspect files, win
// for the calls being tested. Host() and Win() name the same entry in the two forms, so a test can
// change a file one way and check it the other.
struct Folder
{
    Folder() : host(korvo::test::NewTestFolder()), win(SystemPath(host)) {}
    std::string Host(const char* name) const { return host + "/" + name; }
    CString Win(const char* name) const { return JoinPath(win, name); }
    // Must stay declared before win: members are initialised in the order of declaration, and win
    // is computed from host.
    std::string host;
    CString win;
};

// Permission bits of a file, following links. A failed stat gives 0, so a missing file looks like
// one with mode 0.
mode_t ModeOf(const std::string& host)
{
    struct stat st;
    return ::stat(host.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// Uses lstat, so a link counts as existing even when its target does not.
bool Exists(const std::string& host)
{
    struct stat st;
    return ::lstat(host.c_str(), &st) == 0;
}

// Runs a whole search and returns the names in the order the calls deliver them, so callers can
// check the sorting too. With data given, the full records are appended in the same order. A
// search that cannot start gives an empty list; its error code stays for the caller to read.
std::vector<std::string> FindAll(const CString& pattern, std::vector<WIN32_FIND_DATA>* data = nullptr)
{
    std::vector<std::string> names;
    WIN32_FIND_DATA fd;
    HANDLE h = FindFirstFile(pattern, &fd);
    if (h == INVALID_HANDLE_VALUE)
        return names;
    do
    {
        names.push_back(fd.cFileName);
        if (data)
            data->push_back(fd);
    } while (FindNextFile(h, &fd));
    // Checked before FindClose, because the last error is shared by later calls. Any other code
    // would mean that the enumeration stopped early.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
    EXPECT_TRUE(FindClose(h));
    return names;
}

// Changes the current folder for one test and goes back afterwards.
struct CurrentFolder
{
    explicit CurrentFolder(const std::string& host)
    {
        char buffer[PATH_MAX];
        // If the current folder cannot be read, the destructor goes back to the root instead.
        saved = ::getcwd(buffer, sizeof buffer) ? buffer : "/";
        EXPECT_EQ(::chdir(host.c_str()), 0);
    }
    // The negation uses the result of chdir, which a plain cast to void does not do for functions
    // whose result must not be ignored. A failure to go back is not reported.
    ~CurrentFolder() { (void)!::chdir(saved.c_str()); }
    std::string saved;
};
} // namespace

TEST(FileSystemTest, WildcardsMatchLikeTheSystemsOwnPlatform)
{
    // Case is ignored and a star may match nothing, so "*.dll" takes ".dll" but not "dll", which
    // lacks the dot. "*.*" also takes names without a dot, and "*." takes only those. A question
    // mark may match nothing at the end of a name or before a dot ("file?.txt" takes "file.txt"),
    // but inside a name it needs one character other than a dot, so "a?c" refuses "ac" and "a.c".
    // Brackets are ordinary characters, and "ä" counts as one character although it takes two
    // bytes in UTF-8.
    const struct
    {
        const char* pattern;
        const char* name;
        bool match;
    } cases[] = {
        {"*.dll", "numset.dll", true},
        {"*.dll", "NUMSET.DLL", true},
        {"*.DLL", "libnumset.so", false},
        {"*.dll", "a.dll.bak", false},
        {"*.dll", "a.b.dll", true},
        {"*.dll", "dll", false},
        {"*.dll", ".dll", true},
        {"*", ".hidden", true},
        {"*", "..", true},
        {"*.*", "README", true},
        {"*.*", "a.b.c", true},
        {"*.", "README", true},
        {"*.", "a.txt", false},
        {"abc.*", "abc", true},
        {"abc.*", "abc.def", true},
        {"abc.*", "abcd", false},
        {"abc.", "abc", true},
        {"a?c", "abc", true},
        {"a?c", "ac", false},
        {"a?c", "a.c", false},
        {"file?.txt", "file.txt", true},
        {"file?.txt", "file1.txt", true},
        {"file?.txt", "file12.txt", false},
        {"??", "a", true},
        {"??", "abc", false},
        {"a.???", "a", true},
        {"a.???", "a.bcde", false},
        {"cur*.tmp", "CUR1A2B.TMP", true},
        {"*a*b", "xaxb", true},
        {"*a*b", "xaxbx", false},
        {"*.tar.gz", "x.tar.gz", true},
        {"[a].txt", "[a].txt", true},
        {"[a].txt", "a.txt", false},
        {"ä*", "Äpfel", true},
        {"?pfel", "äpfel", true},
        {"numset.dll", "NumSet.Dll", true},
        {"numset.dll", "numset.dl", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.pattern) + " vs " + c.name);
        EXPECT_EQ(MatchesWildcard(c.pattern, c.name), c.match);
    }
}

TEST(FileSystemTest, FindListsMatchesSortedWithAttributesSizesAndTimes)
{
    Folder f;
    // Created before A.DLL and with three bytes, so that both the sorting and the reported size
    // can be checked.
    korvo::test::WriteText(f.Host("b.dll"), "abc");
    korvo::test::WriteText(f.Host("A.DLL"), "");
    korvo::test::WriteText(f.Host("c.txt"), "x");
    korvo::test::WriteText(f.Host(".hidden"), "");
    korvo::test::WriteText(f.Host("ro.dll"), "");
    ::chmod(f.Host("ro.dll").c_str(), 0444);
    ::mkdir(f.Host("sub").c_str(), 0755);
    ::mkdir(f.Host("sub.dll").c_str(), 0755);

    std::vector<WIN32_FIND_DATA> data;
    // The checks by index below depend on this order. The folder sub.dll matches like a file,
    // while sub has no extension and is left out.
    EXPECT_EQ(FindAll(f.Win("*.dll"), &data),
              (std::vector<std::string>{"A.DLL", "b.dll", "ro.dll", "sub.dll"}));
    ASSERT_EQ(data.size(), 4u);
    EXPECT_EQ(data[0].dwFileAttributes, FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(data[1].nFileSizeLow, 3u);
    EXPECT_EQ(data[1].nFileSizeHigh, 0u);
    EXPECT_EQ(data[2].dwFileAttributes, FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(data[3].dwFileAttributes, FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(data[1].cAlternateFileName[0], '\0');
    // Times are FILETIMEs: 100 ns since 1601.
    const unsigned long long written =
        (static_cast<unsigned long long>(data[1].ftLastWriteTime.dwHighDateTime) << 32) |
        data[1].ftLastWriteTime.dwLowDateTime;
    // Ten million ticks of 100 ns make a second, and 11644473600 seconds lie between 1601 and
    // 1970. So 116444736000000000 ticks become 11644473600 seconds and then 0, the start of 1970.
    const long long seconds = static_cast<long long>(written / 10000000ULL) - 11644473600LL;
    // Ten minutes of tolerance absorb a slow run, yet a wrong epoch or a local time shifted by an
    // hour still fails.
    EXPECT_LE(std::llabs(seconds - static_cast<long long>(std::time(nullptr))), 600);
    EXPECT_NE(data[1].ftCreationTime.dwHighDateTime, 0u);

    std::vector<WIN32_FIND_DATA> all;
    // The entries "." and ".." are listed as well, and they move the others: index 0 is "." and
    // index 2 is ".hidden".
    EXPECT_EQ(FindAll(f.Win("*.*"), &all), (std::vector<std::string>{".", "..", ".hidden", "A.DLL", "b.dll",
                                                                     "c.txt", "ro.dll", "sub", "sub.dll"}));
    EXPECT_EQ(all[0].dwFileAttributes, FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(all[2].dwFileAttributes, FILE_ATTRIBUTE_HIDDEN);
    // A name without wildcards finds that entry whatever its case.
    EXPECT_EQ(FindAll(f.Win("C.TXT")), (std::vector<std::string>{"c.txt"}));
}

TEST(FileSystemTest, FindWithoutMatchesOrFolderFailsWithTheRightCode)
{
    Folder f;
    korvo::test::WriteText(f.Host("a.txt"), "");
    // The code tells which part of the path failed. A folder without a match gives
    // ERROR_FILE_NOT_FOUND; a folder part that is missing or is a file, as in "a.txt\*", gives
    // ERROR_PATH_NOT_FOUND. Wildcards are accepted only in the last part, so "s*\x.dll" is an
    // invalid name.
    const struct
    {
        CString pattern;
        DWORD error;
    } cases[] = {
        {f.Win("*.dll"), ERROR_FILE_NOT_FOUND},           {f.Win("missing\\*.dll"), ERROR_PATH_NOT_FOUND},
        {f.Win("a.txt\\*"), ERROR_PATH_NOT_FOUND},        {f.win + "\\", ERROR_FILE_NOT_FOUND},
        {f.Win("s*\\x.dll"), ERROR_INVALID_NAME},         {"c:\\korvo\\*.dll", ERROR_INVALID_DRIVE},
        {"\\\\server\\share\\*.dll", ERROR_BAD_PATHNAME},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pattern.GetString());
        WIN32_FIND_DATA fd;
        // Cleared so that the code left by the previous row cannot satisfy the check.
        SetLastError(ERROR_SUCCESS);
        EXPECT_EQ(FindFirstFile(c.pattern, &fd), INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), c.error);
    }
    // The address of a local variable is not a handle that FindFirstFile gave out. Both calls must
    // notice this and fail instead of using the memory as search state.
    int notAHandle = 0;
    EXPECT_FALSE(FindClose(&notAHandle));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    WIN32_FIND_DATA fd;
    EXPECT_FALSE(FindNextFile(&notAHandle, &fd));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST(FileSystemTest, RelativePathsUseTheCurrentFolder)
{
    Folder f;
    korvo::test::WriteText(f.Host("x.dll"), "");
    ::mkdir(f.Host("sub").c_str(), 0755);
    // The current folder belongs to the whole process, so it has to be put back when the test
    // ends, also when an assertion leaves it early.
    CurrentFolder cwd(f.host);

    char buffer[PATH_MAX];
    // On success the result is the length without the terminator.
    const DWORD n = GetCurrentDirectory(sizeof buffer, buffer);
    ASSERT_EQ(n, static_cast<DWORD>(f.win.GetLength()));
    EXPECT_EQ(CString(buffer), f.win);
    EXPECT_EQ(GetCurrentDirectory(0, nullptr), n + 1);
    // A buffer of n bytes has no room for the terminator. For a path of 20 characters, size 20 is
    // one too small and the call returns 21, the size needed.
    EXPECT_EQ(GetCurrentDirectory(n, buffer), n + 1);

    EXPECT_EQ(FindAll("*.dll"), std::vector<std::string>{"x.dll"});
    EXPECT_EQ(GetFileAttributes("sub"), FILE_ATTRIBUTE_DIRECTORY);

    // The name is relative to the folder set above, and later relative names start from sub.
    EXPECT_TRUE(SetCurrentDirectory("sub"));
    EXPECT_EQ(GetCurrentDirectory(sizeof buffer, buffer), static_cast<DWORD>(f.Win("sub").GetLength()));
    EXPECT_EQ(CString(buffer), f.Win("sub"));
    EXPECT_FALSE(SetCurrentDirectory("missing"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    // The file exists but is not a folder, so the code differs from that of a missing name.
    EXPECT_FALSE(SetCurrentDirectory(f.Win("x.dll")));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIRECTORY));
    EXPECT_FALSE(SetCurrentDirectory("c:\\"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DRIVE));
}

TEST(FileSystemTest, FullPathNamesAreResolvedAndNormalised)
{
    Folder f;
    CurrentFolder cwd(f.host);
    // The last part of the folder's own path: "." resolves to the folder itself, so its name is
    // the file part expected there.
    const std::string folderName = f.host.substr(f.host.rfind('/') + 1);
    // A trailing backslash is kept and leaves no file part. Going up from the root stays at the
    // root, so "\..\..\etc" becomes "\etc". Slashes are turned into backslashes, and doubled ones
    // become one.
    const struct
    {
        const char* name;
        CString full;
        const char* filePart; // null: none
    } cases[] = {
        {"a\\b\\..\\c.txt", f.Win("a\\c.txt"), "c.txt"},
        {"a/b", f.Win("a\\b"), "b"},
        {".", f.win, folderName.c_str()},
        {"\\x\\.\\y\\\\z", "\\x\\y\\z", "z"},
        {"\\x\\y\\", "\\x\\y\\", nullptr},
        {"/x/y/../..", "\\", nullptr},
        {"\\..\\..\\etc", "\\etc", "etc"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        char buffer[PATH_MAX];
        // Starts as a pointer that is not null, so a null afterwards proves that the call set it.
        char* filePart = reinterpret_cast<char*>(1);
        const DWORD n = GetFullPathName(c.name, sizeof buffer, buffer, &filePart);
        ASSERT_EQ(n, static_cast<DWORD>(c.full.GetLength()));
        EXPECT_EQ(CString(buffer), c.full);
        if (c.filePart)
        {
            ASSERT_NE(filePart, nullptr);
            EXPECT_STREQ(filePart, c.filePart);
        }
        else
        {
            EXPECT_EQ(filePart, nullptr);
        }
    }
    char small[4] = "abc";
    // "\x\y" has four characters and needs five bytes with its terminator. The buffer has four, so
    // the call returns 5 and leaves "abc" in place.
    EXPECT_EQ(GetFullPathName("\\x\\y", sizeof small, small), 5u);
    EXPECT_STREQ(small, "abc");
    // Here 0 means failure, unlike the 5 above, which asks for a larger buffer.
    EXPECT_EQ(GetFullPathName("c:\\x", sizeof small, small), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DRIVE));
}

TEST(FileSystemTest, FoldersAreCreatedAndRemovedOnlyWhenEmpty)
{
    Folder f;
    EXPECT_TRUE(CreateDirectory(f.Win("new")));
    EXPECT_FALSE(CreateDirectory(f.Win("new")));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    // Only the last folder of a path is created; a parent that does not exist is an error.
    EXPECT_FALSE(CreateDirectory(f.Win("missing\\new")));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));

    korvo::test::WriteText(f.Host("new/file"), "");
    EXPECT_FALSE(RemoveDirectory(f.Win("new")));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIR_NOT_EMPTY));
    // The path names a file, so it is refused with a code of its own and the file stays for
    // DeleteFile below.
    EXPECT_FALSE(RemoveDirectory(f.Win("new\\file")));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIRECTORY));
    EXPECT_FALSE(RemoveDirectory(f.Win("gone")));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_TRUE(DeleteFile(f.Win("new\\file")));
    EXPECT_TRUE(RemoveDirectory(f.Win("new")));
    EXPECT_FALSE(PathFileExists(f.Win("new")));
}

TEST(FileSystemTest, AttributesFollowModeBitsAndReadOnlyFilesCannotBeDeleted)
{
    Folder f;
    korvo::test::WriteText(f.Host("plain.txt"), "x");
    korvo::test::WriteText(f.Host(".profile"), "x");
    ::mkdir(f.Host("dir").c_str(), 0755);
    // A leading dot makes a file hidden, and a trailing backslash after a folder is accepted.
    const struct
    {
        CString path;
        DWORD attributes;
    } cases[] = {
        {f.Win("plain.txt"), FILE_ATTRIBUTE_NORMAL}, {f.Win(".profile"), FILE_ATTRIBUTE_HIDDEN},
        {f.Win("dir"), FILE_ATTRIBUTE_DIRECTORY},    {f.Win("dir\\"), FILE_ATTRIBUTE_DIRECTORY},
        {f.Win("missing"), INVALID_FILE_ATTRIBUTES},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.path.GetString());
        EXPECT_EQ(GetFileAttributes(c.path), c.attributes);
        // The two calls must agree on whether a path exists, for folders as well as files.
        EXPECT_EQ(PathFileExists(c.path), c.attributes != INVALID_FILE_ATTRIBUTES);
    }
    // With the parent folder missing too, the code is ERROR_PATH_NOT_FOUND rather than
    // ERROR_FILE_NOT_FOUND.
    EXPECT_EQ(GetFileAttributes(f.Win("no\\such")), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));

    ::chmod(f.Host("plain.txt").c_str(), 0664);
    // Read-only takes the write bits of owner, group and others: 0664 becomes 0444.
    EXPECT_TRUE(SetFileAttributes(f.Win("plain.txt"), FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(ModeOf(f.Host("plain.txt")), 0444u);
    EXPECT_EQ(GetFileAttributes(f.Win("plain.txt")), FILE_ATTRIBUTE_READONLY);

    // Refused as on the system's own platform, also for the superuser.
    EXPECT_FALSE(DeleteFile(f.Win("plain.txt")));
    // The host alone would allow this: unlink looks at the permissions of the folder, not at the
    // mode of the file. The refusal therefore has to come from a check of the attribute.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_TRUE(Exists(f.Host("plain.txt")));

    // Normal gives the write bit back to the owner only. 0444 becomes 0644, not the 0664 the file
    // started with.
    EXPECT_TRUE(SetFileAttributes(f.Win("plain.txt"), FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(ModeOf(f.Host("plain.txt")), 0644u);
    EXPECT_TRUE(DeleteFile(f.Win("plain.txt")));
    EXPECT_FALSE(Exists(f.Host("plain.txt")));

    // The file plain.txt is gone by now, so the first row is a plain missing file. A folder is
    // refused as access denied, not reported as missing.
    const struct
    {
        CString path;
        DWORD error;
    } failures[] = {
        {f.Win("plain.txt"), ERROR_FILE_NOT_FOUND},
        {f.Win("gone\\plain.txt"), ERROR_PATH_NOT_FOUND},
        {f.Win("dir"), ERROR_ACCESS_DENIED},
        {"c:\\plain.txt", ERROR_INVALID_DRIVE},
        {"\\\\server\\share\\plain.txt", ERROR_BAD_PATHNAME},
    };
    for (const auto& c : failures)
    {
        SCOPED_TRACE(c.path.GetString());
        EXPECT_FALSE(DeleteFile(c.path));
        EXPECT_EQ(GetLastError(), c.error);
    }
}

TEST(FileSystemTest, MoveNeverReplacesUnlessAskedAndNeverReplacesFoldersOrReadOnlyFiles)
{
    Folder f;
    korvo::test::WriteText(f.Host("a"), "A");
    korvo::test::WriteText(f.Host("b"), "B");
    ::mkdir(f.Host("dir").c_str(), 0755);

    // Without the replace flag an existing target stops the move, and both files must keep their
    // contents.
    EXPECT_FALSE(MoveFile(f.Win("a"), f.Win("b")));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    EXPECT_EQ(korvo::test::ReadText(f.Host("a")), "A");
    EXPECT_EQ(korvo::test::ReadText(f.Host("b")), "B");

    EXPECT_TRUE(MoveFile(f.Win("a"), f.Win("c")));
    EXPECT_FALSE(Exists(f.Host("a")));
    EXPECT_EQ(korvo::test::ReadText(f.Host("c")), "A");

    // Now b holds the "A" that went from a to c, and c itself is gone.
    EXPECT_TRUE(MoveFileEx(f.Win("c"), f.Win("b"), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH));
    EXPECT_EQ(korvo::test::ReadText(f.Host("b")), "A");
    EXPECT_FALSE(Exists(f.Host("c")));

    EXPECT_FALSE(MoveFileEx(f.Win("b"), f.Win("dir"), MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    korvo::test::WriteText(f.Host("ro"), "R");
    ::chmod(f.Host("ro").c_str(), 0444);
    // A POSIX rename would replace a read-only target, because it needs only write permission on
    // the folder. The target's mode must be checked before the file is replaced.
    EXPECT_FALSE(MoveFileEx(f.Win("b"), f.Win("ro"), MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(korvo::test::ReadText(f.Host("ro")), "R");

    // A folder may be moved itself, as long as the new name is free.
    EXPECT_TRUE(MoveFile(f.Win("dir"), f.Win("dir2")));
    EXPECT_EQ(GetFileAttributes(f.Win("dir2")), FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_FALSE(MoveFile(f.Win("missing"), f.Win("x")));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    // The source exists here and the folder of the target does not, hence the path code instead of
    // the file code.
    EXPECT_FALSE(MoveFile(f.Win("b"), f.Win("nowhere\\x")));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    EXPECT_TRUE(Exists(f.Host("b")));
}

TEST(FileSystemTest, CopyKeepsContentsModeAndTimeAndNeverDestroysItsSource)
{
    Folder f;
    // The different ending makes a copy that loses its last part show up in the comparison.
    korvo::test::WriteText(f.Host("src"), std::string(200000, 'x') + "end");
    ::chmod(f.Host("src").c_str(), 0640);
    korvo::test::WriteText(f.Host("dst"), "old");

    // TRUE as the last argument means fail if the target exists, so "old" must survive.
    EXPECT_FALSE(CopyFile(f.Win("src"), f.Win("dst"), TRUE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));
    EXPECT_EQ(korvo::test::ReadText(f.Host("dst")), "old");

    EXPECT_TRUE(CopyFile(f.Win("src"), f.Win("dst"), FALSE));
    EXPECT_EQ(korvo::test::ReadText(f.Host("dst")), korvo::test::ReadText(f.Host("src")));
    // The existing target takes over the mode of the source, not just its contents.
    EXPECT_EQ(ModeOf(f.Host("dst")), 0640u);
    struct stat a, b;
    ::stat(f.Host("src").c_str(), &a);
    ::stat(f.Host("dst").c_str(), &b);
    // Only whole seconds are compared, so a difference in the fraction goes unnoticed.
    EXPECT_EQ(a.st_mtim.tv_sec, b.st_mtim.tv_sec);

    EXPECT_TRUE(CopyFile(f.Win("src"), f.Win("new"), TRUE));
    EXPECT_EQ(korvo::test::ReadText(f.Host("new")), korvo::test::ReadText(f.Host("src")));

    // Onto itself, also by another name of the same file: refused, the source intact.
    ::link(f.Host("src").c_str(), f.Host("alias").c_str());
    // Both names lead to the same file, so emptying the target before copying would destroy the
    // source. The 200000 letters and the three of "end" must still be there: 200003 bytes.
    EXPECT_FALSE(CopyFile(f.Win("src"), f.Win("alias"), FALSE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    EXPECT_EQ(korvo::test::ReadText(f.Host("src")).size(), 200003u);

    korvo::test::WriteText(f.Host("ro"), "R");
    ::chmod(f.Host("ro").c_str(), 0444);
    EXPECT_FALSE(CopyFile(f.Win("src"), f.Win("ro"), FALSE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(korvo::test::ReadText(f.Host("ro")), "R");

    EXPECT_FALSE(CopyFile(f.Win("missing"), f.Win("out"), FALSE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    // The failed copy must not leave an empty target behind.
    EXPECT_FALSE(Exists(f.Host("out")));

    // A source held exclusively by another opener is not read behind its back.
    CFile holder(f.Win("src"), CFile::modeRead | CFile::shareExclusive);
    // The holder stays open until the end of the test, so a further copy from src would have to go
    // above it.
    EXPECT_FALSE(CopyFile(f.Win("src"), f.Win("out"), FALSE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    EXPECT_FALSE(Exists(f.Host("out")));
}

// A copy onto a file that another opener holds denying writes (a day file while its shift is
// open) is refused like any other writer, and the file keeps its bytes; one that only reads
// it does not stand in the way.
TEST(FileSystemTest, CopyOntoAFileHeldDenyingWritesIsRefused)
{
    Folder f;
    korvo::test::WriteText(f.Host("src"), "new");
    korvo::test::WriteText(f.Host("held"), "old");
    {
        // The block ends the life of the holder and with it the hold on the file. Without that,
        // the copy in the second block would be refused too.
        CFile holder(f.Win("held"), CFile::modeReadWrite | CFile::shareDenyWrite);
        EXPECT_FALSE(CopyFile(f.Win("src"), f.Win("held"), FALSE));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
        EXPECT_EQ(korvo::test::ReadText(f.Host("held")), "old");
    }
    {
        // This opener reads and denies nothing to others, so the copy goes through while it is
        // open, and the new bytes are visible at once.
        CFile reader(f.Win("held"), CFile::modeRead | CFile::shareDenyNone);
        EXPECT_TRUE(CopyFile(f.Win("src"), f.Win("held"), FALSE));
        EXPECT_EQ(korvo::test::ReadText(f.Host("held")), "new");
    }
}

TEST(FileSystemTest, TempPathIsTheUsersRuntimeFolder)
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // The test needs this variable in its environment; without it there is nothing to compare
    // with, and the test stops here.
    ASSERT_NE(runtime, nullptr);
    // The path is returned with a trailing backslash, which counts in the length.
    const CString expected = SystemPath(runtime) + "\\";
    char buffer[PATH_MAX];
    EXPECT_EQ(GetTempPath(sizeof buffer, buffer), static_cast<DWORD>(expected.GetLength()));
    EXPECT_EQ(CString(buffer), expected);
    // Asked with no buffer, the call returns the size needed, one more than the length because of
    // the terminator.
    EXPECT_EQ(GetTempPath(0, nullptr), static_cast<DWORD>(expected.GetLength() + 1));
}

TEST(FileSystemTest, TempFileNamesAreNewPrivateFilesNeverReused)
{
    Folder f;
    std::set<UINT> numbers;
    std::set<CString> names;
    for (int i = 0; i < 300; ++i)
    {
        char name[MAX_PATH];
        // The number 0 asks the call to choose one and create the file. Only the first three
        // letters of the prefix are used, so "cursor" gives names beginning with "cur".
        const UINT number = GetTempFileName(f.win, "cursor", 0, name);
        ASSERT_NE(number, 0u);
        ASSERT_LE(number, 0xFFFFu);
        numbers.insert(number);
        names.insert(name);
        // The number is written as four hexadecimal digits: 0x1A2B gives cur1A2B.TMP.
        EXPECT_EQ(CString(name), f.Win(FormatString("cur%04X.TMP", number)));
        const std::string host = *WinToPosix(name);
        // Only the owner may read or write the new file.
        EXPECT_EQ(ModeOf(host), 0600u);
        EXPECT_TRUE(korvo::test::ReadBytes(host).empty());
    }
    // The files stay in the folder during the loop, so a repeated number would mean that an
    // existing file was handed out again.
    EXPECT_EQ(numbers.size(), 300u);
    EXPECT_EQ(names.size(), 300u);

    // With a number of its own nothing is created; only the low 16 bits count.
    char name[MAX_PATH];
    // The number comes back whole, but the name takes 0x1ABCD & 0xFFFF, which is 0xABCD. The
    // prefix has just two letters and is not padded, and the backslash after the folder is not
    // doubled.
    EXPECT_EQ(GetTempFileName(f.win + "\\", "FB", 0x1ABCD, name), 0x1ABCDu);
    EXPECT_EQ(CString(name), f.Win("FBABCD.TMP"));
    EXPECT_FALSE(Exists(*WinToPosix(name)));
}

TEST(FileSystemTest, TempFileNeverReusesOrFollowsAnExistingName)
{
    Folder f;
    korvo::test::WriteText(f.Host("victim"), "keep");
    // Every name but one is taken, many of them by links to a file of someone else's.
    const UINT free = 0x7A3C;
    // Starts at 1 because 0 is the failure result. That makes 65535 possible names, of which one
    // stays free.
    for (UINT n = 1; n <= 0xFFFF; ++n)
    {
        if (n == free)
            continue;
        const std::string host = f.Host(FormatString("xyz%04X.TMP", n));
        // Each sixteenth number becomes a link, 4095 in all. The free number ends in the digit C,
        // so it is not among them.
        if (n % 16 == 0)
        {
            ASSERT_EQ(::symlink(f.Host("victim").c_str(), host.c_str()), 0);
            continue;
        }
        const int fd = ::open(host.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, "taken", 5), 5);
        ::close(fd);
    }
    char name[MAX_PATH];
    // Wherever the search starts, it has to pass over the taken names and reach the only free one.
    EXPECT_EQ(GetTempFileName(f.win, "xyz", 0, name), free);
    EXPECT_EQ(CString(name), f.Win("xyz7A3C.TMP"));
    // The call above used up the last free name. The search must now end with an error instead of
    // going round for ever.
    EXPECT_EQ(GetTempFileName(f.win, "xyz", 0, name), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));
    // Opening one of the links for writing would have changed or emptied this file.
    EXPECT_EQ(korvo::test::ReadText(f.Host("victim")), "keep");
    EXPECT_EQ(korvo::test::ReadText(f.Host("xyz0001.TMP")), "taken");
}

TEST(FileSystemTest, TempFileNameFailures)
{
    Folder f;
    char name[MAX_PATH];
    // A separator in the prefix would lead into another folder, so it is an invalid name.
    EXPECT_EQ(GetTempFileName(f.win, "a\\b", 0, name), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_NAME));
    EXPECT_EQ(GetTempFileName(f.Win("missing"), "cur", 0, name), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    // The folder does not exist either, but its 250 letters make the name too long for the
    // MAX_PATH buffer, and the length is what gets reported.
    EXPECT_EQ(GetTempFileName(f.win + "\\" + CString('d', 250), "cur", 0, name), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BUFFER_OVERFLOW));
    EXPECT_EQ(GetTempFileName("c:\\temp", "cur", 0, name), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DRIVE));
}

TEST(FileSystemTest, FreeSpaceIsThatOfThePathItselfNotOfARoot)
{
    Folder f;
    struct statvfs own;
    ASSERT_EQ(::statvfs(f.host.c_str(), &own), 0);
    // statvfs counts its blocks in units of f_frsize, which can differ from f_bsize.
    const ULONGLONG unit = own.f_frsize;

    ULONGLONG available = 0, total = 0, free = 0;
    ASSERT_TRUE(GetDiskFreeSpaceEx(f.win, &available, &total, &free));
    // The total size does not change while files are written, so it is compared exactly.
    EXPECT_EQ(total, own.f_blocks * unit);
    // Other tests write meanwhile: the free space moves a little.
    const double tolerance = 256.0 * 1048576;
    // Available is what an ordinary user may still fill (f_bavail). Free also counts the blocks
    // reserved for the superuser (f_bfree), so the two must not be swapped.
    EXPECT_NEAR(static_cast<double>(available), static_cast<double>(own.f_bavail * unit), tolerance);
    EXPECT_NEAR(static_cast<double>(free), static_cast<double>(own.f_bfree * unit), tolerance);
    // The result is in units of 1048576 bytes, so the tolerance of 256 is the same amount as
    // above.
    EXPECT_NEAR(GetFreeSpaceOfPathMB(f.win), static_cast<double>(own.f_bavail * unit) / 1048576, 256);

    // A path that does not exist yet is measured where it would be created.
    ULONGLONG deeper = 0;
    // Null is accepted for the values the caller does not want.
    ASSERT_TRUE(GetDiskFreeSpaceEx(f.Win("not\\yet\\there"), nullptr, &deeper, nullptr));
    EXPECT_EQ(deeper, total);

    DWORD sectorsPerCluster = 0, bytesPerSector = 0, freeClusters = 0, clusters = 0;
    ASSERT_TRUE(GetDiskFreeSpace(f.win, &sectorsPerCluster, &bytesPerSector, &freeClusters, &clusters));
    // How the block size is split into sectors is left open; only the product has to match.
    EXPECT_EQ(static_cast<ULONGLONG>(sectorsPerCluster) * bytesPerSector, unit);
    // The count has 32 bits. A larger number of blocks is capped at 0xFFFFFFFF, because a plain
    // cast would turn 0x100000000 blocks into 0.
    EXPECT_EQ(clusters, static_cast<DWORD>(std::min<ULONGLONG>(own.f_blocks, 0xFFFFFFFFu)));

    // A file system mounted below the root is measured as itself.
    struct statvfs shm, root;
    // Skipped where /dev/shm is absent or belongs to the same file system as the root, since the
    // totals could not tell them apart.
    if (::statvfs("/dev/shm", &shm) == 0 && ::statvfs("/", &root) == 0 && shm.f_fsid != root.f_fsid)
    {
        ULONGLONG shmTotal = 0;
        // The path need not exist: the nearest existing folder above it decides which file system
        // is measured.
        ASSERT_TRUE(GetDiskFreeSpaceEx("\\dev\\shm\\korvo\\nothing", nullptr, &shmTotal, nullptr));
        EXPECT_EQ(shmTotal, shm.f_blocks * shm.f_frsize);
        // Ensures that the match above is not just two file systems of equal size.
        EXPECT_NE(shmTotal, root.f_blocks * root.f_frsize);
    }

    EXPECT_FALSE(GetDiskFreeSpaceEx("c:\\", &available, nullptr, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DRIVE));
    EXPECT_FALSE(GetDiskFreeSpaceEx("\\\\server\\share\\", &available, nullptr, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BAD_PATHNAME));
    // This call has no separate failure result: an invalid drive gives 0, just as a full disk
    // would.
    EXPECT_EQ(GetFreeSpaceOfPathMB("d:"), 0);
}

// Text files: lines read in pieces and whole, bytes written as given, reading and writing
// one stream in turn, share modes, and C streams opened by system path.
#include "platform/base/StdioFile.h"
#include "platform/base/LastError.h"
#include "platform/base/Path.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <vector>

namespace
{
// Runs CStdioFile and PathFopen against real files, with a new folder for each test. The folder is
// known by two names: the host path, through which the test support functions prepare and read
// back contents, and the system path, which goes to the code under test. Expected bytes are thus
// checked without relying on the stream being tested. Where a file is written and then read back,
// the stream is closed first, so that buffered text has reached the disk.
struct Folder
{
    Folder() : host(korvo::test::NewTestFolder()), win(SystemPath(host)) {}
    std::string Host(const char* name) const { return host + "/" + name; }
    CString Win(const char* name) const { return JoinPath(win, name); }
    // Must stay declared before win: members are initialized in declaration order, and win is
    // built from host.
    std::string host;
    CString win;
};
} // namespace

TEST(StdioFileTest, ReadStringIntoABufferSplitsLongLinesAndKeepsLineEnds)
{
    Folder f;
    korvo::test::WriteText(f.Host("t.txt"), "abcdef\n\nxyz");
    CStdioFile file(f.Win("t.txt"), CFile::modeRead | CFile::typeText);
    char buffer[4];
    std::vector<std::string> pieces;
    // Four bytes hold three characters and the terminator. "def" fills the buffer, so its line
    // feed comes alone as the next piece; the second "\n" is the empty line.
    while (file.ReadString(buffer, sizeof buffer))
        pieces.push_back(buffer);
    EXPECT_EQ(pieces, (std::vector<std::string>{"abc", "def", "\n", "\n", "xyz"}));
    EXPECT_EQ(file.ReadString(buffer, sizeof buffer), nullptr);
    EXPECT_STREQ(buffer, "");
}

TEST(StdioFileTest, ReadStringIntoACStringDropsOnlyTheLineFeed)
{
    Folder f;
    const std::string longLine(100000, 'L');
    korvo::test::WriteText(f.Host("t.txt"), "one\r\ntwo\n\n" + longLine + "\nlast");
    CStdioFile file(f.Win("t.txt"), CFile::modeRead | CFile::shareDenyWrite);
    std::vector<std::string> lines;
    CString line;
    // The last line has no line feed and still counts as a line. Only the call after it returns
    // false, and that call leaves the string empty.
    while (file.ReadString(line))
        lines.push_back(line.Str());
    EXPECT_EQ(lines, (std::vector<std::string>{"one\r", "two", "", longLine, "last"}));
    EXPECT_TRUE(line.IsEmpty());
    EXPECT_FALSE(file.ReadString(line));
}

TEST(StdioFileTest, TextModeWritesBytesAsGivenAndTheLengthCountsBufferedText)
{
    Folder f;
    CStdioFile file(f.Win("out.txt"), CFile::modeCreate | CFile::modeWrite | CFile::typeText);
    file.WriteString("a\nb\r\n");
    file.WriteString("");
    file.WriteString(nullptr);
    // Asked before Close, so the five bytes may still be in the buffer; the empty and the null
    // string added nothing.
    EXPECT_EQ(file.GetLength(), 5u);
    EXPECT_EQ(file.GetPosition(), 5u);
    file.Write("\0z", 2);
    file.Close();
    EXPECT_FALSE(file.IsOpen());
    // The explicit length 7 is needed because the text contains a zero byte, where a plain literal
    // would end.
    EXPECT_EQ(korvo::test::ReadText(f.Host("out.txt")), std::string("a\nb\r\n\0z", 7));
}

TEST(StdioFileTest, ReadingAndWritingOneStreamInTurnWritesWhereReadingStopped)
{
    Folder f;
    korvo::test::WriteText(f.Host("t.txt"), "111\n222\n333\n");
    {
        CStdioFile file(f.Win("t.txt"), CFile::modeReadWrite);
        CString line;
        ASSERT_TRUE(file.ReadString(line));
        EXPECT_EQ(line, "111");
        // Reading "111" and its line feed stops at offset 4, so XXX replaces 222. The next read
        // starts at offset 7, on the line feed left over, and gives an empty line.
        file.WriteString("XXX");
        ASSERT_TRUE(file.ReadString(line));
        EXPECT_EQ(line, "");
        ASSERT_TRUE(file.ReadString(line));
        EXPECT_EQ(line, "333");
        file.SeekToBegin();
        char buffer[3];
        EXPECT_EQ(file.Read(buffer, 2), 2u);
        file.Write("!", 1);
        // The "!" went to offset 2, after the two bytes read. Eight bytes keep "11!\nXXX\n" and
        // cut off the 333 line.
        file.SetLength(8);
    }
    EXPECT_EQ(korvo::test::ReadText(f.Host("t.txt")), "11!\nXXX\n");
}

TEST(StdioFileTest, OpensObeyShareModesAndFailuresAreReported)
{
    Folder f;
    korvo::test::WriteText(f.Host("log.txt"), "x");
    CStdioFile holder;
    ASSERT_TRUE(holder.Open(f.Win("log.txt"), CFile::modeReadWrite | CFile::shareExclusive));

    CStdioFile second;
    CFileException error;
    // The holder's exclusive mode decides, even though this open denies nothing itself.
    EXPECT_FALSE(second.Open(f.Win("log.txt"), CFile::modeRead | CFile::shareDenyNone, &error));
    EXPECT_EQ(error.m_cause, CFileException::sharingViolation);
    EXPECT_EQ(second.m_pStream, nullptr);

    errno = 0;
    EXPECT_EQ(PathFopen(f.Win("log.txt"), "r"), nullptr);
    EXPECT_EQ(errno, EACCES);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));

    EXPECT_FALSE(second.Open(f.Win("missing.txt"), CFile::modeRead, &error));
    EXPECT_EQ(error.m_cause, CFileException::fileNotFound);
    // The constructor has no error argument, so it throws where Open returns false.
    EXPECT_THROW(CStdioFile(f.Win("missing.txt"), CFile::modeRead), CFileException);

    EXPECT_THROW(holder.Duplicate(), CNotSupportedException);
    EXPECT_THROW(holder.LockRange(0, 1), CNotSupportedException);
}

TEST(StdioFileTest, PathFopenModes)
{
    Folder f;
    auto write = [&](const char* mode, const char* text) {
        FILE* stream = PathFopen(f.Win("f.txt"), mode);
        EXPECT_NE(stream, nullptr) << mode;
        if (!stream)
            return;
        // Puts the position at the start, so that the append modes must show they write at the end
        // regardless.
        std::fseek(stream, 0, SEEK_SET);
        std::fputs(text, stream);
        std::fclose(stream);
    };
    errno = 0;
    EXPECT_EQ(PathFopen(f.Win("f.txt"), "r"), nullptr);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(PathFopen(f.Win("f.txt"), "r+"), nullptr);

    const struct
    {
        const char* mode;
        const char* text;
        const char* after;
    } cases[] = {
        {"w", "first", "first"},       {"wb", "one", "one"},
        {"a", "+two", "one+two"}, // appends although the stream was put back to the start
        {"ab", "\r\n", "one+two\r\n"}, {"r+", "ONE", "ONE+two\r\n"},
        {"rb+", "O", "ONE+two\r\n"},   {"a+", "!", "ONE+two\r\n!"},
        {"w+t", "new", "new"},
    };
    // The order matters: a row starts from the text the row before it left. "r+", for example,
    // overwrites three bytes of "one+two\r\n" and keeps the rest.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mode);
        write(c.mode, c.text);
        EXPECT_EQ(korvo::test::ReadText(f.Host("f.txt")), c.after);
    }

    FILE* stream = PathFopen(f.Win("f.txt"), "rb");
    ASSERT_NE(stream, nullptr);
    EXPECT_TRUE(::fcntl(::fileno(stream), F_GETFD) & FD_CLOEXEC);
    char line[16] = {};
    EXPECT_NE(std::fgets(line, sizeof line, stream), nullptr);
    EXPECT_STREQ(line, "new");
    std::fclose(stream);

    for (const char* bad : {"", "x", "rw", "r+q", "wx"})
    {
        SCOPED_TRACE(bad);
        errno = 0;
        EXPECT_EQ(PathFopen(f.Win("f.txt"), bad), nullptr);
        EXPECT_EQ(errno, EINVAL);
    }
    EXPECT_EQ(PathFopen("c:\\autoexec.bat", "r"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DRIVE));
    EXPECT_EQ(PathFopen("\\\\server\\share\\f.txt", "w"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BAD_PATHNAME));
    // Still "new": the refused modes "wx" and "rw" did not truncate the file.
    EXPECT_EQ(korvo::test::ReadText(f.Host("f.txt")), "new");
}

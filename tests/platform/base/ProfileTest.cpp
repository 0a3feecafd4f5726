// INI profiles: reading with defaults, trimming and quotes; section and key lists and the
// truncation rules; numbers read like atoi; edits that keep the rest of the file; the
// emulated WIN.INI with the system's settings; where relative names lead; and two processes
// writing one file at once.
#include "platform/base/Profile.h"

#include "platform/base/Path.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
using korvo::test::ReadText;
using korvo::test::WriteText;

// Gives each test a fresh folder and points KORVO_REGISTRY at it. The profile calls look up bare
// names such as "korvo.ini" there, so PathOf names the same file for direct reading and writing. A
// test usually writes a file as raw text, goes through the profile functions, and compares either
// their result or the bytes on disk. The variable is not reset afterwards; the next SetUp
// overwrites it.
class ProfileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_folder = korvo::test::NewTestFolder();
        ::setenv("KORVO_REGISTRY", m_folder.c_str(), 1);
    }

    std::string PathOf(const char* name) const { return m_folder + "/" + name; }

    // Cuts the result at the returned count and not at the terminator. The buffer starts out full
    // of 'x', so a count that is too large shows up as extra characters in the comparison.
    static std::string Get(const char* section, const char* key, const char* def, const char* file,
                           DWORD size = 256)
    {
        std::string buffer(size, 'x');
        const DWORD n = GetPrivateProfileString(section, key, def, buffer.data(), size, file);
        return buffer.substr(0, n);
    }

    // The whole buffer of a list call, up to and including its two closing zeros.
    static std::string GetList(const char* section, const char* file, DWORD size = 256)
    {
        std::string buffer(size, 'x');
        // A null key asks for the keys of a section, and a null section for the section names. The
        // default "unused" must not turn up, not even for an empty list.
        const DWORD n = GetPrivateProfileString(section, nullptr, "unused", buffer.data(), size, file);
        // For "Korvo\0Other\0\0" the double zero starts at 11, so the call must return 12 and 13
        // bytes are handed back. An empty list has it at 0 and returns 0, which is why that case
        // is treated apart.
        const std::size_t end = buffer.find(std::string("\0\0", 2));
        EXPECT_EQ(n, end == 0 ? 0 : end + 1); // the last zero is not counted
        return buffer.substr(0, end + 2);
    }

    std::string m_folder;
};

// Holds the awkward cases side by side: blanks around names and values, matching and unmatched
// quotes, an empty value, a commented key, a repeated key, and a second section whose name differs
// only in case.
const char* const kSample = "; settings of the program\n"
                            "[Korvo]\n"
                            "Sleep = -1 \n"
                            "ExeFile=  \"c:\\korvo32\"  \n"
                            "Quoted='x'\n"
                            "Mixed=\"x'\n"
                            "Empty=\n"
                            "  Indented=yes\n"
                            ";Commented=no\n"
                            "Sleep=2\n"
                            "\n"
                            "[korvo]\n"
                            "Sleep=99\n"
                            "[Other]\n"
                            "Key=other value\n";
} // namespace

TEST_F(ProfileTest, ReadsValuesTrimmedAndUnquotedWithDefaults)
{
    WriteText(PathOf("korvo.ini"), kSample);
    // A matching pair of quotes is removed but the unequal pair in Mixed stays. A key that exists
    // with an empty value beats the default. The default itself loses its trailing blanks, and a
    // null default reads as empty.
    const struct
    {
        const char* section;
        const char* key;
        const char* def;
        const char* expected;
    } cases[] = {
        {"Korvo", "sleep", "d", "-1"}, // the first of repeated keys and sections counts
        {"KORVO", "ExeFile", "d", "c:\\korvo32"},
        {"Korvo", "Quoted", "d", "x"},
        {"Korvo", "Mixed", "d", "\"x'"},
        {"Korvo", "Empty", "d", ""},
        {"Korvo", "Indented", "d", "yes"},
        {"Korvo", "Commented", "d", "d"},
        {"Korvo", "Missing", "default  ", "default"},
        {"Korvo", "Missing", nullptr, ""},
        {"Missing", "Sleep", "d", "d"},
        {"other", "KEY", "d", "other value"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key);
        EXPECT_EQ(Get(c.section, c.key, c.def, "korvo.ini"), c.expected);
    }
    // A missing file gives the default too.
    EXPECT_EQ(Get("Korvo", "Sleep", "none", "nofile.ini"), "none");
}

TEST_F(ProfileTest, ListsAreDoubleZeroTerminated)
{
    WriteText(PathOf("korvo.ini"), kSample);
    using namespace std::string_literals;
    EXPECT_EQ(GetList(nullptr, "korvo.ini"), "Korvo\0Other\0\0"s);
    // The second Sleep, the commented key and the later [korvo] section do not appear: a list
    // names what a lookup would find. The s suffix keeps the zeros inside the literals.
    EXPECT_EQ(GetList("KORVO", "korvo.ini"), "Sleep\0ExeFile\0Quoted\0Mixed\0Empty\0Indented\0\0"s);
    EXPECT_EQ(GetList("Missing", "korvo.ini"), "\0\0"s);
    EXPECT_EQ(GetList(nullptr, "nofile.ini"), "\0\0"s);
}

TEST_F(ProfileTest, CutsFollowTheSizeRulesAndNeverSplitACharacter)
{
    using namespace std::string_literals;
    WriteText(PathOf("cut.ini"), "[alpha]\nk=abcdef\nu=a\xC3\x84z\n[beta]\n[\xC3\x84x]\n");
    // A cut value keeps size - 1 bytes and one zero, a cut list size - 2 bytes and two zeros, and
    // those counts are returned. The full list takes 16 bytes: 6 for alpha, 5 for beta, 4 for the
    // last name and a closing zero. At size 14 twelve bytes remain, the twelfth being half of a
    // two-byte character; it is replaced by a zero, but the result is still 12.
    const struct
    {
        const char* what;
        const char* section;
        const char* key;
        DWORD size;
        DWORD result;
        std::string buffer; // the whole buffer after the call
    } cases[] = {
        {"value fits", "alpha", "k", 7, 6, "abcdef\0"s},
        {"value cut", "alpha", "k", 4, 3, "abc\0"s},
        {"value of one byte", "alpha", "k", 1, 0, "\0"s},
        {"value cut before a character", "alpha", "u", 3, 2, "a\0\0"s},
        {"value cut after a character", "alpha", "u", 4, 3, "a\xC3\x84\0"s},
        {"list fits", nullptr, nullptr, 16, 15, "alpha\0beta\0\xC3\x84x\0\0"s},
        {"list cut in a name", nullptr, nullptr, 10, 8, "alpha\0be\0\0"s},
        {"list cut after a name", nullptr, nullptr, 8, 6, "alpha\0\0\0"s},
        {"list cut inside a character", nullptr, nullptr, 14, 12, "alpha\0beta\0\0\0\0"s},
        {"list of two bytes", nullptr, nullptr, 2, 0, "\0\0"s},
        {"list of one byte", nullptr, nullptr, 1, 0, "\0"s},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The string has exactly the size passed to the call, so comparing all of it also checks
        // the padding zeros and finds any filler 'x' that was left over.
        std::string buffer(c.size, 'x');
        EXPECT_EQ(GetPrivateProfileString(c.section, c.key, "", buffer.data(), c.size, "cut.ini"), c.result);
        EXPECT_EQ(buffer, c.buffer);
    }
}

TEST_F(ProfileTest, NumbersReadLikeAtoi)
{
    WriteText(PathOf("n.ini"), "[n]\nplain=42\nwords= 7 apples\nneg=-5\nplus=+3\ntext=abc\nempty=\n"
                               "max=4294967295\nhex=0x10\nquoted=\"12\"\n");
    // An empty value counts as missing and gives the default 77, while text without digits gives
    // 0. Reading stops at the first character that is not a digit, so 0x10 is 0, and quotes are
    // removed before the number is read.
    const struct
    {
        const char* key;
        UINT expected;
    } cases[] = {
        {"plain", 42}, {"words", 7},    {"neg", static_cast<UINT>(-5)}, {"plus", 3}, {"text", 0},
        {"empty", 77}, {"missing", 77}, {"max", 0xFFFFFFFFu},           {"hex", 0},  {"quoted", 12},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(GetPrivateProfileInt("N", c.key, 77, "n.ini"), c.expected);
    }
    // The default goes through an unsigned result, so a negative one has to be cast back to
    // compare as -1.
    EXPECT_EQ(static_cast<INT>(GetPrivateProfileInt("n", "missing", -1, "n.ini")), -1);
}

TEST_F(ProfileTest, EditsChangeOnlyTheLinesConcerned)
{
    WriteText(PathOf("korvo.ini"), "; settings\n"
                                   "[Korvo]\n"
                                   "Sleep=-1\n"
                                   "ExeFile=c:\\korvo32\n"
                                   "\n"
                                   "[KorTrace]\n"
                                   "x=1\n");
    // The calls build on each other and the file is compared once at the end. The key is found
    // regardless of case and keeps the spelling it has in the file.
    EXPECT_TRUE(WritePrivateProfileString("korvo", "SLEEP", "20", "korvo.ini"));
    // A new key goes behind the last setting of its section and before the blank line that
    // separates it from the next one.
    EXPECT_TRUE(WritePrivateProfileString("Korvo", "IdleTime", "50", "korvo.ini"));
    EXPECT_TRUE(WritePrivateProfileString("New", "A", "b c", "korvo.ini"));
    // A null key removes the whole section with its heading, while a null value, as in the next
    // call, removes one key.
    EXPECT_TRUE(WritePrivateProfileString("kortrace", nullptr, nullptr, "korvo.ini"));
    EXPECT_TRUE(WritePrivateProfileString("Korvo", "exefile", nullptr, "korvo.ini"));
    // Removing a key or a section that does not exist succeeds and changes nothing.
    EXPECT_TRUE(WritePrivateProfileString("Korvo", "Missing", nullptr, "korvo.ini"));
    EXPECT_TRUE(WritePrivateProfileString("Missing", nullptr, nullptr, "korvo.ini"));
    EXPECT_EQ(ReadText(PathOf("korvo.ini")), "; settings\n"
                                             "[Korvo]\n"
                                             "Sleep=20\n"
                                             "IdleTime=50\n"
                                             "\n"
                                             "[New]\n"
                                             "A=b c\n");

    // A file with Windows line ends keeps them; a new file is created with its section.
    WriteText(PathOf("crlf.ini"), "[a]\r\nk=1\r\n");
    EXPECT_TRUE(WritePrivateProfileString("a", "k", "2", "crlf.ini"));
    EXPECT_EQ(ReadText(PathOf("crlf.ini")), "[a]\r\nk=2\r\n");
    EXPECT_TRUE(WritePrivateProfileString("LogFile", "MaxLogFile", "5000", "new.ini"));
    EXPECT_EQ(ReadText(PathOf("new.ini")), "[LogFile]\nMaxLogFile=5000\n");
}

TEST_F(ProfileTest, ARewriteChangesNoOtherSetting)
{
    // Lines ending in more than one carriage return, in a file with Unix and one with Windows
    // line ends: what they say is the same before and after another setting is written.
    for (const char* text : {"; notes\n[Plant\r\r\nPath=\\a\r\r\n", "[Plant]\r\nPath=\\a\r\r\r\n"})
    {
        SCOPED_TRACE(testing::PrintToString(std::string(text)));
        WriteText(PathOf("cr.ini"), text);
        // The first text lacks the closing bracket and must still be listed as Plant, without its
        // carriage returns. The length 7 is given because the literal holds zeros: five letters
        // and two closing ones.
        EXPECT_EQ(GetList(nullptr, "cr.ini"), std::string("Plant\0\0", 7));
        EXPECT_EQ(Get("Plant", "Path", "", "cr.ini"), "\\a");
        // Adding a section rewrites the file, and a carriage return carried over wrongly could
        // then become part of a name or a value. The same two reads are repeated afterwards for
        // that reason.
        EXPECT_TRUE(WritePrivateProfileString("Other", "k", "1", "cr.ini"));
        EXPECT_EQ(GetList(nullptr, "cr.ini"), std::string("Plant\0Other\0\0", 13));
        EXPECT_EQ(Get("Plant", "Path", "", "cr.ini"), "\\a");
    }
}

TEST_F(ProfileTest, RefusedWritesLeaveTheFileAlone)
{
    WriteText(PathOf("korvo.ini"), kSample);
    // Each row would give a file that reads back differently from what was asked: a line break
    // starts a new line, an equals sign ends the key early, a bracket or semicolon changes the
    // kind of line. \xC3 alone is an incomplete UTF-8 character, and a null section names no place
    // for the key.
    const struct
    {
        const char* section;
        const char* key;
        const char* value;
    } cases[] = {
        {"Korvo", "Sleep", "1\n[Evil]"},
        {"Korvo", "Sle=ep", "1"},
        {"Korvo", "[Evil]", "1"},
        {"Korvo", ";Sleep", "1"},
        {"Ko]rvo", "Sleep", "1"},
        {"Ko\nrvo", "Sleep", "1"},
        {"Korvo", "", "1"},
        {"Korvo", "Sleep", "\xC3"},
        {nullptr, "Sleep", "1"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.key);
        EXPECT_FALSE(WritePrivateProfileString(c.section, c.key, c.value, "korvo.ini"));
    }
    EXPECT_EQ(ReadText(PathOf("korvo.ini")), kSample);
    // With all three null there is nothing to write; in the Windows API this form flushes a cache,
    // and here it has to succeed.
    EXPECT_TRUE(WritePrivateProfileString(nullptr, nullptr, nullptr, "korvo.ini"));
}

TEST_F(ProfileTest, FileThatIsNotTextIsLeftAlone)
{
    // The bytes FF and FE cannot occur in UTF-8. The key is there, yet reading gives the default
    // and writing is refused, so the bytes stay as they were.
    const std::string bytes = "[Korvo]\nSleep=\xFF\xFE\n";
    WriteText(PathOf("korvo.ini"), bytes);
    EXPECT_EQ(Get("Korvo", "Sleep", "default", "korvo.ini"), "default");
    EXPECT_FALSE(WritePrivateProfileString("Korvo", "Sleep", "1", "korvo.ini"));
    EXPECT_EQ(ReadText(PathOf("korvo.ini")), bytes);
}

TEST_F(ProfileTest, WinIniGivesTheSystemSettingsItDoesNotHold)
{
    char buffer[64];
    const struct
    {
        const char* section;
        const char* key;
        const char* expected;
    } system[] = {
        {"intl", "sDecimal", "."},
        {"intl", "sThousand", ","},
        {"INTL", "iTime", "0"},
        {"intl", "sTime", ":"},
        {"intl", "sDate", "/"},
        {"intl", "sShortDate", "M/d/yyyy"},
        {"intl", "STIMEFORMAT", "h:mm:ss tt"},
        {"Windows", "KeyboardDelay", "1"},
        {"windows", "KeyboardSpeed", "31"},
    };
    // The fresh folder has no win.ini, so every answer comes from the system's settings, which
    // must win over the caller's default.
    for (const auto& c : system)
    {
        SCOPED_TRACE(c.key);
        ASSERT_EQ(GetProfileString(c.section, c.key, "caller's", buffer, sizeof buffer),
                  std::strlen(c.expected));
        EXPECT_STREQ(buffer, c.expected);
    }
    EXPECT_EQ(GetProfileInt("Windows", "KeyboardSpeed", 0), 31u);
    GetProfileString("intl", "sUnknown", "caller's", buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "caller's");

    // The file's own settings come first, under either name of the file; removed, the
    // system's setting is back.
    EXPECT_TRUE(WriteProfileString("intl", "sDecimal", ","));
    EXPECT_TRUE(std::filesystem::exists(PathOf("win.ini")));
    // The name in capitals and, in the next line, a null name both lead to the win.ini just
    // written.
    EXPECT_EQ(Get("Intl", "sdecimal", "", "WIN.INI"), ",");
    EXPECT_EQ(Get("intl", "sDecimal", "", nullptr), ",");
    // The list holds the system's keys as well, hence the larger buffer. The key from the file
    // comes first and must not be repeated among the system's.
    std::string keys = GetList("intl", nullptr, 2048);
    EXPECT_EQ(keys.find("sDecimal"), 0u);
    EXPECT_EQ(keys.find("sDecimal", 1), std::string::npos);
    EXPECT_NE(keys.find(std::string("sShortDate") + '\0'), std::string::npos);
    using namespace std::string_literals;
    // The file holds only intl; windows is listed because the system has settings for it.
    EXPECT_EQ(GetList(nullptr, nullptr), "intl\0windows\0\0"s);
    EXPECT_TRUE(WriteProfileString("intl", "sDecimal", nullptr));
    GetProfileString("intl", "sDecimal", "caller's", buffer, sizeof buffer);
    EXPECT_STREQ(buffer, ".");
    // A profile that only shares the name in another folder is an ordinary file.
    std::filesystem::create_directories(PathOf("sub"));
    WriteText(PathOf("sub/win.ini"), "");
    EXPECT_EQ(Get("intl", "sDecimal", "none", "sub\\win.ini"), "none");
}

TEST_F(ProfileTest, RelativeNamesStayInTheInstallationFolder)
{
    // The mode of a new file depends on the umask, so it is fixed while the file is created and
    // the check for 0644 does not depend on the environment.
    const mode_t oldMask = ::umask(022);
    EXPECT_TRUE(WritePrivateProfileString("LogFile", "MaxLogFile", "5000", "KorTrace.ini"));
    ::umask(oldMask);
    EXPECT_EQ(ReadText(PathOf("KorTrace.ini")), "[LogFile]\nMaxLogFile=5000\n");
    EXPECT_EQ(GetPrivateProfileInt("logfile", "maxlogfile", 0, "KorTrace.ini"), 5000u);
    struct stat st;
    ASSERT_EQ(::stat(PathOf("KorTrace.ini").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);

    // The folder sub does not exist yet; writing creates it. The backslash separates folders as on
    // Windows.
    EXPECT_TRUE(WritePrivateProfileString("s", "k", "v", "sub\\deeper.ini"));
    EXPECT_EQ(ReadText(PathOf("sub/deeper.ini")), "[s]\nk=v\n");

    // Names that climb out with either kind of slash, name a drive or a share, or are empty are
    // refused for writing and read as the default 3. The check after the loop looks in the parent
    // folder, where the climbing names would have landed.
    for (const char* outside : {"..\\outside.ini", "sub\\..\\..\\outside.ini", "sub/../../outside.ini",
                                "c:\\windows\\win.ini", "\\\\server\\share\\a.ini", ""})
    {
        SCOPED_TRACE(outside);
        EXPECT_FALSE(WritePrivateProfileString("s", "k", "v", outside));
        EXPECT_EQ(GetPrivateProfileInt("s", "k", 3, outside), 3u);
    }
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(m_folder).parent_path() / "outside.ini"));

    // A full path is used as given.
    const std::string elsewhere = korvo::test::NewTestFolder() + "/full.ini";
    const CString full = SystemPath(elsewhere);
    EXPECT_TRUE(WritePrivateProfileString("s", "k", "v", full));
    EXPECT_EQ(ReadText(elsewhere), "[s]\nk=v\n");
}

TEST_F(ProfileTest, TwoProcessesWritingAtOnceLoseNothing)
{
    constexpr int kKeys = 100;
    // The pipe holds both children back until the parent closes its ends. read returns 0 once no
    // copy of the write end is open, so a child has to close its own copy before it waits.
    int gate[2];
    ASSERT_EQ(::pipe(gate), 0);
    pid_t children[2];
    const char* names[2] = {"A", "B"};
    for (int n = 0; n < 2; ++n)
    {
        // The child leaves through _exit on every path, so it does not go on to run the parent's
        // remaining tests.
        children[n] = ::fork();
        if (children[n] == 0)
        {
            ::close(gate[1]);
            char c;
            while (::read(gate[0], &c, 1) > 0)
            {}
            for (int i = 0; i < kKeys; ++i)
            {
                const std::string key = std::string(names[n]) + std::to_string(i);
                // Each round writes twice, to the section both share and to the child's own, so a
                // save based on an outdated copy would drop an entry of the other process.
                if (!WritePrivateProfileString("Korvo", key.c_str(), std::to_string(i).c_str(),
                                               "korvo.ini") ||
                    !WritePrivateProfileString(names[n], "Last", std::to_string(i).c_str(), "korvo.ini"))
                    ::_exit(1);
            }
            ::_exit(0);
        }
    }
    ::close(gate[0]);
    ::close(gate[1]);
    for (pid_t pid : children)
    {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    for (const char* name : names)
    {
        for (int i = 0; i < kKeys; ++i)
        {
            const std::string key = std::string(name) + std::to_string(i);
            // The default -1 becomes the largest UINT, which none of the stored numbers 0 to 99
            // equals, so a lost key cannot pass as a value.
            ASSERT_EQ(GetPrivateProfileInt("Korvo", key.c_str(), -1, "korvo.ini"), static_cast<UINT>(i))
                << key;
        }
        EXPECT_EQ(GetPrivateProfileInt(name, "Last", -1, "korvo.ini"), static_cast<UINT>(kKeys - 1));
    }
}

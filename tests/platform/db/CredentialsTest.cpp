// The credentials file: its stored form, its mode, refusal of files others can reach or that
// do not keep the format, and that a refused file is never rewritten.
#include "platform/db/Credentials.h"

#include "platform/base/Path.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace
{
// Each test gets a new folder, so no credentials file exists until the test makes one. `file` is
// built from hostPath and hostPath from folder, so the members must keep this order.
struct CredentialsTest : ::testing::Test
{
    std::string folder = korvo::test::NewTestFolder();
    std::string hostPath = folder + "/credentials";
    CCredentialsFile file{SystemPath(hostPath)};

    unsigned Mode() const
    {
        struct stat st;
        EXPECT_EQ(::stat(hostPath.c_str(), &st), 0);
        // The mask drops the file type and keeps the permission bits with the set-id and sticky
        // bits: a regular file's 0100600 becomes 0600.
        return st.st_mode & 07777;
    }
};
} // namespace

TEST_F(CredentialsTest, StoredFormIsOneEscapedLinePerEntryInAPrivateFile)
{
    EXPECT_EQ(file.Set("ARCH", "op", "s3cret"), CredentialsStatus::ok);
    // Holds every character the format needs for itself: tab between fields, line ends between
    // entries, and the percent sign of the escapes. The percent sign is escaped too, so "%41" is
    // stored as "%2541" and comes back as "%41" and not as "A".
    EXPECT_EQ(file.Set("odd\tdsn%", "us\ner", "p\r\n%41\t"), CredentialsStatus::ok);
    EXPECT_EQ(file.Set("ARCH", "op", "changed"), CredentialsStatus::ok); // replaced in place
    EXPECT_EQ(korvo::test::ReadText(hostPath), "KorvoCredentials 1\n"
                                               "ARCH\top\tchanged\n"
                                               "odd%09dsn%25\tus%0Aer\tp%0D%0A%2541%09\n");
    // Set made the file itself, so this is the mode it gives to a new one.
    EXPECT_EQ(Mode(), 0600u);

    CString password;
    EXPECT_EQ(file.Get("odd\tdsn%", "us\ner", password), CredentialsStatus::ok);
    EXPECT_EQ(password, "p\r\n%41\t");
    EXPECT_EQ(file.Get("ARCH", "op", password), CredentialsStatus::ok);
    EXPECT_EQ(password, "changed");
}

TEST_F(CredentialsTest, LookupIsExactPerDataSourceAndUser)
{
    // Starts with text in it, so the test sees that a failed Get empties the result and does not
    // leave an older password behind.
    CString password = "left over";
    EXPECT_EQ(file.Get("ARCH", "op", password), CredentialsStatus::notFound); // no file yet
    EXPECT_TRUE(password.IsEmpty());
    ASSERT_EQ(file.Set("ARCH", "op", "one"), CredentialsStatus::ok);
    // An empty user name is a key of its own and is kept apart from "op" under the same data
    // source.
    ASSERT_EQ(file.Set("ARCH", "", "two"), CredentialsStatus::ok);
    // `password` is reused from case to case, so each notFound row also checks that the password
    // found before it is cleared.
    struct Case
    {
        const char* dsn;
        const char* user;
        CredentialsStatus status;
        const char* password;
    } cases[] = {
        {"ARCH", "op", CredentialsStatus::ok, "one"},     {"ARCH", "", CredentialsStatus::ok, "two"},
        {"arch", "op", CredentialsStatus::notFound, ""},  {"ARCH", "OP", CredentialsStatus::notFound, ""},
        {"OTHER", "op", CredentialsStatus::notFound, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.dsn) + "/" + c.user);
        EXPECT_EQ(file.Get(c.dsn, c.user, password), c.status);
        EXPECT_EQ(password, c.password);
    }
    EXPECT_EQ(file.Remove("ARCH", "op"), CredentialsStatus::ok);
    // The second Remove finds nothing, which shows that the first one took the entry out. The
    // entry with the empty user stays.
    EXPECT_EQ(file.Remove("ARCH", "op"), CredentialsStatus::notFound);
    EXPECT_EQ(file.Get("ARCH", "", password), CredentialsStatus::ok);
    // An entry needs a data source name. Set answers `damaged` here, the same status that a stored
    // line without one gets.
    EXPECT_EQ(file.Set("", "op", "x"), CredentialsStatus::damaged);
}

TEST_F(CredentialsTest, FileThatOthersCanReachIsRefusedAndKept)
{
    ASSERT_EQ(file.Set("ARCH", "op", "one"), CredentialsStatus::ok);
    const std::string before = korvo::test::ReadText(hostPath);
    // The first four modes each add a single bit to 0600: group read, others read, group write,
    // others write. The last gives the group both. One bit is enough for a refusal.
    for (unsigned mode : {0640u, 0604u, 0620u, 0602u, 0660u})
    {
        SCOPED_TRACE(mode);
        ASSERT_EQ(::chmod(hostPath.c_str(), mode), 0);
        CString password;
        EXPECT_EQ(file.Get("ARCH", "op", password), CredentialsStatus::unsafeFile);
        EXPECT_TRUE(password.IsEmpty());
        EXPECT_EQ(file.Set("ARCH", "op", "two"), CredentialsStatus::unsafeFile);
        EXPECT_EQ(file.Remove("ARCH", "op"), CredentialsStatus::unsafeFile);
        // Neither the text nor the mode changes: a refused file is not rewritten and its mode is
        // not quietly set back to 0600.
        EXPECT_EQ(korvo::test::ReadText(hostPath), before);
        EXPECT_EQ(Mode(), mode);
    }
    EXPECT_NE(file.DescribeStatus(CredentialsStatus::unsafeFile).Find("0600"), -1);
}

TEST_F(CredentialsTest, LinkInPlaceOfTheFileIsRefused)
{
    // The target has the right format, the right mode and the entry asked for, so the link is the
    // one reason left for the refusal.
    const std::string target = folder + "/elsewhere";
    korvo::test::WriteText(target, "KorvoCredentials 1\nARCH\top\tx\n");
    ASSERT_EQ(::chmod(target.c_str(), 0600), 0);
    ASSERT_EQ(::symlink(target.c_str(), hostPath.c_str()), 0);
    CString password;
    EXPECT_EQ(file.Get("ARCH", "op", password), CredentialsStatus::unsafeFile);
}

TEST_F(CredentialsTest, DamagedFileIsRefusedAndNeverRewritten)
{
    // Each text breaks one rule of the format. The doubled entry is for A and u while the test
    // asks for ARCH and op, so one bad line makes the whole file unusable and not just its own
    // entry.
    const char* texts[] = {
        "",                                       // no header
        "KorvoCredentials 2\n",                   // another format
        "KorvoCredentials 1\nARCH\top\n",         // two fields
        "KorvoCredentials 1\nARCH\top\tx\ty\n",   // four fields
        "KorvoCredentials 1\nARCH\top\tx",        // last line cut
        "KorvoCredentials 1\nARCH\top\t%4\n",     // cut escape
        "KorvoCredentials 1\nARCH\top\t%41\n",    // an escape the writer never makes
        "KorvoCredentials 1\n\top\tx\n",          // no data source
        "KorvoCredentials 1\nA\tu\tx\nA\tu\ty\n", // the same entry twice
    };
    for (const char* text : texts)
    {
        SCOPED_TRACE(text);
        korvo::test::WriteText(hostPath, text);
        // With the mode at 0600 the file passes the access check; otherwise the answer could be
        // unsafeFile before the text mattered.
        ASSERT_EQ(::chmod(hostPath.c_str(), 0600), 0);
        CString password;
        EXPECT_EQ(file.Get("ARCH", "op", password), CredentialsStatus::damaged);
        EXPECT_EQ(file.Set("ARCH", "op", "new"), CredentialsStatus::damaged);
        // Set must not replace the file with a new one, since the entries in it would be lost.
        EXPECT_EQ(korvo::test::ReadText(hostPath), text);
    }
    // Empty lines and lines that start with "#" are allowed after the header.
    korvo::test::WriteText(hostPath, "KorvoCredentials 1\n\n# note\nARCH\top\tx\n");
    CString password;
    EXPECT_EQ(file.Get("ARCH", "op", password), CredentialsStatus::ok);
    EXPECT_EQ(password, "x");
}

TEST_F(CredentialsTest, InstallationFileLiesInTheInstallationFolder)
{
    // Built without a path, so it takes the default one. The test compares just the path and
    // neither reads nor writes an entry.
    CCredentialsFile installation;
    EXPECT_EQ(installation.GetPath(), JoinPath(GetInstallationFolder(), "credentials"));
}

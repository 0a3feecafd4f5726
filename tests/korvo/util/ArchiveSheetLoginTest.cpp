// The archive database settings sheets' shared log-in rules: the connect string of the
// connection test with and without a typed password, and where a typed password is kept.
#include "korvo/util/ArchiveSheetLogin.h"

#include "tests/support/TestSupport.h"

#include "platform/base/Path.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>

// Checks two rules for a password typed in a settings sheet: how BuildArchiveTestConnection uses
// it in the connect string, and when KeepTypedArchivePassword writes it to a credentials file.
// Both tests run a table of cases in which an empty data source name stands for the embedded
// database, which neither uses nor keeps a typed password.
TEST(ArchiveSheetLogin, TheConnectionTestTakesATypedPasswordInPlaceOfTheStoredOne)
{
    const std::string folder = korvo::test::NewTestFolder();
    const CString archiveFolder = SystemPath(folder);
    // The builder below is given no credentials object, so the stored password can reach it only
    // through the default file written here.
    CCredentialsFile installation;
    ASSERT_EQ(installation.Set("PLANT", "writer", "stored"), CredentialsStatus::ok);
    const CString typedEmpty;
    const CString typedPlain = "new";
    const CString typedQuoted = "a;b}";
    // The 60 passed to the builder appears here as 60000, and the string carries neither user nor
    // password.
    const std::string embedded = "ODBC;Driver=SQLite3;Database=" + folder + "/archive.db;Timeout=60000;";
    struct Case
    {
        const char* what;
        const char* dataSource;
        const char* user;
        // Null means nothing was typed, so a stored password is looked up; a pointer to an empty
        // string is a typed empty password and gives "PWD=;".
        const CString* typed;
        std::string connect;
    };
    // A value with a semicolon is wrapped in braces and a closing brace inside it is doubled, so
    // a;b} becomes {a;b}}}.
    const Case cases[] = {
        {"none typed: the credentials file's", "PLANT", "writer", nullptr,
         "ODBC;DSN=PLANT;UID=writer;PWD=stored;"},
        {"none typed, none stored: the data source's own", "PLANT", "reader", nullptr,
         "ODBC;DSN=PLANT;UID=reader;"},
        {"typed: in place of the stored one", "PLANT", "writer", &typedPlain,
         "ODBC;DSN=PLANT;UID=writer;PWD=new;"},
        {"typed empty: an empty password", "PLANT", "writer", &typedEmpty, "ODBC;DSN=PLANT;UID=writer;PWD=;"},
        {"typed, no user", "PLANT", "", &typedPlain, "ODBC;DSN=PLANT;PWD=new;"},
        {"typed, quoted so it adds no entry", "PLANT", "writer;x", &typedQuoted,
         "ODBC;DSN=PLANT;UID={writer;x};PWD={a;b}}};"},
        {"embedded, none typed", "", "writer", nullptr, embedded},
        {"embedded takes no typed password", "", "writer", &typedPlain, embedded},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const ArchiveConnection connection =
            BuildArchiveTestConnection(c.dataSource, c.user, c.typed, archiveFolder, 60);
        EXPECT_EQ(connection.connect.Str(), c.connect);
        EXPECT_EQ(connection.embedded, !*c.dataSource);
        EXPECT_TRUE(connection.problem.IsEmpty());
    }
}

TEST(ArchiveSheetLogin, ATypedPasswordIsKeptOnlyUnderANamedDataSource)
{
    const std::string folder = korvo::test::NewTestFolder();
    CCredentialsFile credentials(SystemPath(folder + "/credentials"));
    struct Case
    {
        const char* what;
        const char* dataSource;
        const char* user;
        const char* password;
        bool kept;
    };
    // The cases share one credentials file and run in order: the third overwrites s3 with s4 under
    // the same data source and user.
    const Case cases[] = {
        {"the embedded database takes none", "", "writer", "s3", false},
        {"a data source and user", "PLANT", "writer", "s3", true},
        {"the same again replaces it", "PLANT", "writer", "s4", true},
        {"a data source without a user", "PLANT", "", "x", true},
        {"an empty password is kept as typed", "OTHER", "writer", "", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::optional<CredentialsStatus> status =
            KeepTypedArchivePassword(credentials, c.dataSource, c.user, c.password);
        // No status at all means the password was not for keeping, unlike a failed write; the
        // assertion also guards the dereference below.
        ASSERT_EQ(status.has_value(), c.kept);
        if (!c.kept)
            continue;
        EXPECT_EQ(*status, CredentialsStatus::ok);
        CString stored;
        ASSERT_EQ(credentials.Get(c.dataSource, c.user, stored), CredentialsStatus::ok);
        EXPECT_EQ(stored.Str(), std::string(c.password));
    }
    CString none;
    // The first case must have left no entry under the empty name.
    EXPECT_EQ(credentials.Get("", "writer", none), CredentialsStatus::notFound);

    // A file that others may read is refused, and the caller is told so.
    ASSERT_EQ(::chmod((folder + "/credentials").c_str(), 0644), 0);
    EXPECT_EQ(KeepTypedArchivePassword(credentials, "PLANT", "writer", "s5"), CredentialsStatus::unsafeFile);
}

// Removing old day archive files: the limit day's files and later ones stay, as do folders,
// read-only files and names of another form.
#include "korvo/archive/detail/OldDayFiles.h"

#include "platform/base/Path.h"
#include "platform/base/TimeZone.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <set>
#include <string>

namespace
{
// Runs one removal over a fresh folder at a fixed time and compares both the returned count and
// the names left, so a wrong count and a wrong choice of file show separately. The second test
// feeds names straight to the name check, without a folder.
TEST(OldDayFilesTest, KeepTwoDaysOnTenthOfMarch)
{
    const std::string host = korvo::test::NewTestFolder();
    for (const char* name :
         {"20231231.4", "20240306.3", "20240307.1", "20240307.9", "20240308.1", "20240309.2", "20240310.1",
          "20240305.1", "notes.txt", "2024030.1", "20240306.x", "20240306."})
        korvo::test::WriteText(host + "/" + name, "x");
    ::chmod((host + "/20240305.1").c_str(), 0444);
    // The name has the right form and an old date, so being a folder is what keeps this entry.
    std::filesystem::create_directory(host + "/20240101.1");

    struct tm fields = {};
    fields.tm_year = 124;
    fields.tm_mon = 2;
    fields.tm_mday = 10;
    fields.tm_hour = 12;
    const LONGLONG now = *ConfiguredMakeTime(fields);
    // 10 March less 2 days makes 8 March the limit day: 20231231.4, 20240306.3, 20240307.1 and
    // 20240307.9 go, which gives 4.
    EXPECT_EQ(DeleteOldDayFiles(SystemPath(host), now, 2), 4);

    std::set<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(host))
        left.insert(entry.path().filename().string());
    EXPECT_EQ(left,
              (std::set<std::string>{"20240308.1", "20240309.2", "20240310.1", "20240305.1", "notes.txt",
                                     "2024030.1", "20240306.x", "20240306.", "20240101.1"}));
}

TEST(OldDayFilesTest, DayFileNames)
{
    EXPECT_TRUE(IsDayFileName("20240131.2"));
    EXPECT_TRUE(IsDayFileName("20240131.12"));
    EXPECT_FALSE(IsDayFileName("20240131."));
    EXPECT_FALSE(IsDayFileName("2024013.12"));
    EXPECT_FALSE(IsDayFileName("20240131.2a"));
}
} // namespace

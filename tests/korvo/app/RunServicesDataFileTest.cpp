// Run mode's own read of the data file at run start: a file that cannot be read is named with
// the reason, in the program log and in the message that run start shows.
#include "korvo/app/RunServices.h"
#include "korvo/project/KorvolibDoc.h"
#include "korvo/project/ProjectContent.h"

#include "lang/Resource.h"

#include "platform/base/Path.h"
#include "platform/ui/MessageBox.h"

#include "tests/support/EnglishLanguage.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
TEST(RunServicesDataFileTest, AFileThatCannotBeReadIsNamedWithItsReasonInTheMessageAndTheLog)
{
    korvo::test::LoadEnglishLanguageLibrary();
    std::vector<std::string> boxes;
    SetMessageBoxHook([&boxes](const MessageBoxRequest& request) {
        boxes.push_back(request.text.GetString());
        return IDOK;
    });
    const std::string folder = korvo::test::NewTestFolder();
    const std::string damaged = folder + "/Damaged.KDF";
    korvo::test::WriteText(damaged, "not a data file");
    const struct
    {
        const char* name;
        std::string path; // host form; empty: the project names none
        std::string reason;
    } cases[] = {
        {"missing", folder + "/Missing.KDF", "Could not find " + folder + "/Missing.KDF."},
        {"damaged", damaged, damaged},
        {"none", "", "The project names no data file."},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        boxes.clear();
        korvo::test::LogCapture log;
        CKorvolibDoc document;
        document.Content().m_dataFilePath = c.path.empty() ? CString() : SystemPath(c.path);
        RunServices services; // the defaults, not a test's fake
        EXPECT_FALSE(services.ReadDataFile(document));
        services.ShowMessage(IDP_DATA_FILE_NOT_LOADED);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].rfind("The data file could not be loaded.\n", 0), 0u) << boxes[0];
        EXPECT_NE(boxes[0].find(c.reason), std::string::npos) << boxes[0];
        EXPECT_NE(log.Text().find("the data file could not be loaded. "), std::string::npos) << log.Text();
        EXPECT_NE(log.Text().find(c.reason), std::string::npos) << log.Text();
    }
    SetMessageBoxHook({});
}
} // namespace

// A project loaded from the program's embedded project database, written as project files: the
// files read back.
#include "korvo/project/DocumentAssignProject.h"

#include "korvo/model/DbsConfObject.h"
#include "korvo/model/TypeObject.h"
#include "korvo/project/KorvolibDoc.h"
#include "korvo/project/ProjectDocumentLinks.h"
#include "korvo/project/ProjectFiles.h"
#include "korvo/repository/ConfAssignDlg.h"
#include "korvo/repository/ConfDatabase.h"
#include "korvo/screens/OnePage.h"

#include "platform/base/Path.h"
#include "platform/ui/MessageBox.h"

#include "tests/support/EmbeddedConfDatabase.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace
{
class Frame : public ProjectFrameLink
{
public:
    Frame()
    {
        for (int i = 1; i <= kEventGroupCount; ++i)
        {
            CString name;
            name.Format("%d", i);
            m_eventGroupNames.Add(name);
        }
    }
    int ShowMessage(const char* text, UINT) override
    {
        messages.push_back(text);
        return IDOK;
    }
    std::vector<std::string> messages;
};

struct KorvolibDocDatabaseComputersTest : ::testing::Test
{
    korvo::test::EmbeddedConfDatabase database;
    Frame frame;
    CSeam<ProjectFrameLink>::CScoped frameInstalled{&frame};
    CProjectFiles files;
    CSeam<ProjectCompanionFiles>::CScoped filesInstalled{&files};
    std::string folder = korvo::test::NewTestFolder();

    KorvolibDocDatabaseComputersTest()
    {
        SetMessageBoxHook(
            [](const MessageBoxRequest& request) { return MessageBoxDefaultResult(request.type); });
    }
    ~KorvolibDocDatabaseComputersTest() override { SetMessageBoxHook({}); }
};
} // namespace

TEST_F(KorvolibDocDatabaseComputersTest, AProjectLoadedFromTheDatabaseIsSavedAsFilesThatReadBack)
{
    {
        CKorvolibDoc creator;
        creator.OnNewDocument();
        ASSERT_TRUE(creator.OnNewDatabaseProject());
        ASSERT_TRUE(creator.CloseDatabaseWork());
    }
    CKorvolibDoc doc;
    doc.OnNewDocument();
    ASSERT_TRUE(doc.OnConnectDatabase());
    ASSERT_TRUE(doc.LoadFromDatabase());
    const CString path = SystemPath(folder + "/PLANT.KPR");
    ASSERT_TRUE(doc.OnSaveDocument(path)) << (frame.messages.empty() ? "" : frame.messages.back());
    CKorvolibDoc read;
    ASSERT_TRUE(read.OnOpenDocument(path)) << (frame.messages.empty() ? "" : frame.messages.back());
    ASSERT_EQ(read.Content().m_pages.GetSize(), 1);
    EXPECT_EQ(read.Content().GetPage(0)->m_strName, "PAGE");
    EXPECT_NE(read.Content().m_pDefaultLines, nullptr);
}

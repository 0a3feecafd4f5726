// A project loaded from the program's embedded project database: it lists every computer of
// the version (one without assigned objects too) for the assignment, a per-computer project
// written from it carries its computer's identifier as the archive's computer identifier, and
// the project files saved from it read back.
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
// Takes a project from the embedded database to project files and back. In each test one document
// creates the project and closes its work, a second connects and loads it, and a third opens the
// files written from the second. That order matters, as the later documents see only what the
// earlier ones stored. The frame collects messages so that a failed assertion can print the last
// one.
class Frame : public ProjectFrameLink
{
public:
    Frame()
    {
        // The names are the numbers from "1" up to and including kEventGroupCount, so the list has
        // exactly kEventGroupCount entries.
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
        // Each box is answered at once with the default result for its type, so a test does not
        // wait for a user.
        SetMessageBoxHook(
            [](const MessageBoxRequest& request) { return MessageBoxDefaultResult(request.type); });
    }
    ~KorvolibDocDatabaseComputersTest() override { SetMessageBoxHook({}); }
};
} // namespace

TEST_F(KorvolibDocDatabaseComputersTest, ALoadedProjectListsItsComputersAndWritesTheirIdentifiers)
{
    {
        // The computers as the assignment leaves them: PC2 has nothing assigned.
        CKorvolibDoc creator;
        creator.OnNewDocument();
        // These texts are the source of the computers: they come back below as computer names in
        // COMPUTER_LIST.
        for (const char* name : {"PC1", "PC2"})
            creator.Content().m_textList.Add(name);
        ASSERT_TRUE(creator.OnNewDatabaseProject());
        // The work is closed before another document loads the project, so the load does not meet
        // locks still held by its creator.
        ASSERT_TRUE(creator.CloseDatabaseWork());
    }
    // The identifiers are read straight from the table, which gives the checks below a value that
    // does not depend on the document's own loading.
    const std::string pc1 = database.One("SELECT id_computer FROM COMPUTER_LIST WHERE id_version=1 AND "
                                         "computer_name='PC1'");
    const std::string pc2 = database.One("SELECT id_computer FROM COMPUTER_LIST WHERE id_version=1 AND "
                                         "computer_name='PC2'");
    ASSERT_NE(pc2, "<none>");

    CKorvolibDoc doc;
    doc.OnNewDocument();
    ASSERT_TRUE(doc.OnConnectDatabase());
    ASSERT_TRUE(doc.LoadFromDatabase());
    CDocumentAssignProject project(doc);
    std::vector<std::string> names;
    for (INT_PTR i = 0; i < project.ComputerNames().GetSize(); ++i)
        names.push_back(project.ComputerNames()[i].Str());
    EXPECT_EQ(names, (std::vector<std::string>{"PC1", "PC2"}));
    // The map stores the identifier itself in the pointer value, not an address: identifier 2 is
    // held as pointer value 2. It must be cast back to an integer and never dereferenced.
    void* id = nullptr;
    ASSERT_TRUE(project.ComputerIds().Lookup("PC1", id));
    EXPECT_EQ(std::to_string(reinterpret_cast<INT_PTR>(id)), pc1);

    // PC2's project with the document's page (registered by the load, though no computer
    // used it).
    std::filesystem::create_directories(folder + "/out");
    CObject* page = nullptr;
    ASSERT_TRUE(project.Registry(CTypeObject::kScreen).Lookup("PAGE", page));
    CDbsConfObject entry;
    // The computer and application names become folders under the target, below the project's
    // name, which gives the path PLANT/PC2/Control/PLANT.KPR opened further down.
    entry.m_strComputer = "PC2";
    entry.m_strApplication = "Control";
    // Lookup hands back a plain CObject pointer and the cast is unchecked; it relies on the screen
    // registry holding CTypeObject entries.
    entry.m_objects.Add(static_cast<CTypeObject*>(page));
    {
        // The dialog is used here only for its generating step and is gone before the written
        // project is opened.
        CConfAssignDlg dialog(project, "", nullptr);
        ASSERT_TRUE(dialog.GenerateEntry(entry, SystemPath(folder + "/out")))
            << (frame.messages.empty() ? "" : frame.messages.back());
    }
    CKorvolibDoc written;
    ASSERT_TRUE(written.OnOpenDocument(SystemPath(folder + "/out/PLANT/PC2/Control/PLANT.KPR")))
        << (frame.messages.empty() ? "" : frame.messages.back());
    // This value comes from the generated file alone, so a match shows that PC2's identifier was
    // written there, not that of PC1.
    EXPECT_EQ(std::to_string(written.Content().m_archive.ComputerId), pc2);
}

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
    // The size is asserted first because the next check reads page 0, which an empty list would
    // not have.
    ASSERT_EQ(read.Content().m_pages.GetSize(), 1);
    EXPECT_EQ(read.Content().GetPage(0)->m_strName, "PAGE");
    EXPECT_NE(read.Content().m_pDefaultLines, nullptr);
}

// The assignment dialog's recycle bins on the real gateway (the embedded SQLite database, and
// through a data source on each database the repository supports): groups and maths deleted
// and renamed in the dialog are saved into the database as rows marked deleted, and a group
// made again under a deleted name takes its row back.
#include "korvo/project/DocumentAssignProject.h"

#include "korvo/model/ConfGroup.h"
#include "korvo/model/ConfMathObject.h"
#include "korvo/model/Dbs.h"
#include "korvo/model/PMakerConf.h"
#include "korvo/model/Station.h"
#include "korvo/model/SysDescription.h"
#include "korvo/model/TypeObject.h"
#include "korvo/project/KorvolibDoc.h"
#include "korvo/project/ProjectDocumentLinks.h"
#include "korvo/repository/ConfAssignDlg.h"
#include "korvo/repository/ConfDatabase.h"

#include "platform/ui/MessageBox.h"

#include "tests/korvo/repository/ConfDatabaseFixture.h"
#include "tests/support/DatabaseDialogAnswers.h"
#include "tests/support/EmbeddedConfDatabase.h"
#include "tests/support/EnglishLanguage.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace
{
using korvo::test::EmbeddedConfDatabase;

class Frame : public ProjectFrameLink
{
public:
    int ShowMessage(const char* text, UINT) override
    {
        messages.push_back(text);
        return IDOK;
    }
    std::vector<std::string> messages;
};

// The dialog with the names it asks for taken from a list.
class NamingDialog : public CConfAssignDlg
{
public:
    using CConfAssignDlg::CConfAssignDlg;
    BOOL AskName(CString& text, UINT, UINT) override
    {
        if (names.empty())
            return FALSE;
        text = names.front().c_str();
        names.pop_front();
        return TRUE;
    }
    std::deque<std::string> names;
};

// The scenario's side that does not depend on how the database is reached.
struct AssignBinsScenario
{
    Frame frame;
    CSeam<ProjectFrameLink>::CScoped frameInstalled{&frame};
    std::deque<int> answers;
    std::vector<std::string> boxes;

    AssignBinsScenario()
    {
        korvo::test::LoadEnglishLanguageLibrary();
        SetMessageBoxHook([this](const MessageBoxRequest& request) {
            boxes.push_back(request.text.GetString());
            if (answers.empty())
                return MessageBoxDefaultResult(request.type);
            const int answer = answers.front();
            answers.pop_front();
            return answer;
        });
    }
    virtual ~AssignBinsScenario() { SetMessageBoxHook(nullptr); }

    static void Select(CTreeCtrl& tree, CConfAssignDlg& dialog, const char* text)
    {
        HTREEITEM root = tree.GetRootItem();
        HTREEITEM found = nullptr;
        for (HTREEITEM item = tree.GetChildItem(root); item && !found; item = tree.GetNextSiblingItem(item))
        {
            if (tree.GetItemText(item) == text)
                found = item;
        }
        ASSERT_NE(found, nullptr) << text;
        tree.SelectItem(found);
        if (dialog.m_leftItem != found)
            dialog.OnLeftSelect(found);
    }
    static DWORD IdOf(CKorvolibDoc& doc, BYTE type, const char* name)
    {
        CObject* object = nullptr;
        return doc.GetRegistry(type)->Lookup(name, object) ? static_cast<CTypeObject*>(object)->m_nId : 0;
    }
    // The first row of a query on the database the project is saved into.
    virtual std::string Query(const std::string& sql) = 0;
    std::string Deleted(DWORD id)
    {
        return Query("SELECT object_delete FROM OBJECT_VERSION WHERE id_version=0 AND id_object=" +
                     std::to_string(id));
    }
    void SaveBinsThroughTheDialog();
};

struct DocumentAssignDatabaseTest : ::testing::Test, AssignBinsScenario
{
    EmbeddedConfDatabase database;
    std::string Query(const std::string& sql) override { return database.One(sql); }
};

// The same on a data source of the test's own, on each database (PostgreSQL skipped without
// its server): the project is made through the document's own new-project path.
struct DocumentAssignDriversTest : korvo::test::ConfDatabaseTest, AssignBinsScenario
{
    korvo::test::DatabaseDialogAnswers dialogs;
    CSeam<ProjectDatabaseDialogs>::CScoped dialogsInstalled{&dialogs};

    void SetUp() override
    {
        korvo::test::ConfDatabaseTest::SetUp();
        dialogs.newProject = [this](CConfDatabase& gateway) {
            // The document's new gateway forgot the cached connection, as the program's first does.
            ConfCachedConnect() = m_connect.c_str();
            gateway.newProjectName = "PLANT";
            gateway.projectComment = "made by a test";
            return IDOK;
        };
        dialogs.newVersion = [](CConfDatabase& gateway) {
            gateway.versionComment = "next";
            return IDOK;
        };
    }
    std::string Query(const std::string& sql) override { return One(sql); }
};

void AssignBinsScenario::SaveBinsThroughTheDialog()
{
    CKorvolibDoc doc;
    doc.OnNewDocument();
    CProjectContent& c = doc.Content();
    auto* station = new CStation;
    station->StationName = "ST1";
    auto* block = new CDbs;
    block->BufferName = "B1";
    station->AddDbs(block);
    auto* variable = new CPMakerConf(block);
    variable->SetText(kPMakerName, "LEVEL");
    variable->MakeConsistent();
    block->AddVariable(variable);
    c.m_stations.Add(station);
    c.RebuildVariableList();
    doc.SyncTypeObjects();
    for (const char* name : {"Keep", "Drop", "Again"})
    {
        auto* group = new CConfGroup;
        group->m_strName = name;
        c.m_registryG.SetAt(name, group);
    }
    for (const char* name : {"Calc", "Old"})
    {
        auto* math = new CConfMathObject;
        math->m_strName = name;
        math->m_strText = "x = 1;";
        c.m_registryM.SetAt(name, math);
    }
    ASSERT_TRUE(doc.OnNewDatabaseProject()) << (frame.messages.empty() ? "" : frame.messages.back());
    const DWORD drop = IdOf(doc, 'G', "Drop");
    const DWORD again = IdOf(doc, 'G', "Again");
    const DWORD calc = IdOf(doc, 'M', "Calc");
    const DWORD old = IdOf(doc, 'M', "Old");
    ASSERT_NE(drop, 0u);
    ASSERT_NE(again, 0u);
    ASSERT_NE(calc, 0u);
    ASSERT_NE(old, 0u);

    {
        CDocumentAssignProject project(doc);
        NamingDialog dialog(project, "", nullptr);
        ASSERT_TRUE(dialog.Create(CConfAssignDlg::kTemplateId));
        dialog.SetView(CConfAssignDlg::kGroupsView);
        // Drop and Again are deleted; Again is made anew and takes its id back silently.
        Select(dialog.m_left, dialog, "Drop");
        dialog.OnDelete();
        Select(dialog.m_left, dialog, "Again");
        dialog.OnDelete();
        dialog.m_left.SelectItem(dialog.m_left.GetRootItem());
        dialog.OnLeftSelect(dialog.m_left.GetRootItem());
        dialog.names = {"Again"};
        dialog.OnNew();
        dialog.SetView(CConfAssignDlg::kMathsView);
        // Old is deleted for good (Yes: a record); Calc is renamed (a record of the old name).
        Select(dialog.m_left, dialog, "Old");
        answers = {IDYES};
        dialog.OnDelete();
        HTREEITEM item = dialog.m_left.GetChildItem(dialog.m_left.GetRootItem());
        dialog.EndLabelEdit(FALSE, item, "Compute");
        boxes.clear();
        dialog.OnSave();
        dialog.DestroyWindow();
        EXPECT_TRUE(boxes.empty());
    }
    EXPECT_EQ(IdOf(doc, 'G', "Again"), again);
    EXPECT_EQ(IdOf(doc, 'M', "Compute"), 0u);
    ASSERT_EQ(c.m_namedList1.GetSize(), 1); // the record of Drop
    ASSERT_EQ(c.m_namedList2.GetSize(), 2); // the records of Old and Calc

    ASSERT_TRUE(doc.SaveToDatabase()) << (frame.messages.empty() ? "" : frame.messages.back());
    const struct
    {
        DWORD id;
        const char* deleted;
    } rows[] = {{drop, "Y"}, {old, "Y"}, {calc, "Y"}, {again, "N"}};
    for (const auto& row : rows)
        EXPECT_EQ(Deleted(row.id), row.deleted) << row.id;
    // The renamed math got a row of its own.
    EXPECT_NE(IdOf(doc, 'M', "Compute"), 0u);
    EXPECT_EQ(Query("SELECT COUNT(*) FROM MATH WHERE math_name='Compute'"), "1");
}

TEST_F(DocumentAssignDatabaseTest, BinnedGroupsAndMathsAreSavedAsDeletedRows)
{
    SaveBinsThroughTheDialog();
}

TEST_P(DocumentAssignDriversTest, BinnedGroupsAndMathsAreSavedAsDeletedRows)
{
    SaveBinsThroughTheDialog();
}

INSTANTIATE_TEST_SUITE_P(Drivers, DocumentAssignDriversTest,
                         ::testing::Values(korvo::test::ConfDriver::SQLite,
                                           korvo::test::ConfDriver::PostgreSQL),
                         korvo::test::ConfDriverName);
} // namespace

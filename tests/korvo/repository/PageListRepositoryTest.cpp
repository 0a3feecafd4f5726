// The page list's rules for a project of the configuration repository, against the real
// gateway: pages deleted with Yes leave marked pages whose objects the next save deletes,
// pages deleted with No keep their objects in the recycle bin, and a renamed page leaves a
// marked page of its old name while it becomes a new object itself.
#include "korvo/events/PageList.h"
#include "korvo/screens/OnePage.h"
#include "lang/Resource.h"

#include "platform/ui/ControlMessages.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/StandardIds.h"
#include "platform/ui/Window.h"

#include "tests/korvo/repository/ConfDatabaseFixture.h"
#include "tests/support/DialogSteps.h"
#include "tests/support/EnglishLanguage.h"

#include <deque>
#include <functional>

namespace korvo::test
{
namespace
{
struct OwnedPages : CObArray
{
    ~OwnedPages()
    {
        for (INT_PTR i = 0; i < GetSize(); ++i)
            delete GetAt(i);
    }
};

// The project's lists as the page list edits them.
class RepositoryPages : public PageListDocument
{
public:
    CObArray& GetPages() override { return pages; }
    CObArray& GetRemovedPages() override { return removed; }
    BOOL IsRepositoryProject() override { return TRUE; }
    BOOL AllowsChanges() override { return TRUE; }
    void RemapFontsAndBitmaps(const CObArray&) override {}
    UINT GetPageFormat() override { return 0; }
    OwnedPages pages;
    OwnedPages removed;
};

class RenamingPageList : public CPageList
{
public:
    using CPageList::CPageList;
    CString newName;

protected:
    INT_PTR RunSheet(CPagePro& sheet) override
    {
        sheet.m_strName = newName;
        return IDOK;
    }
};

class PageListRepositoryTest : public ConfDatabaseTest
{
protected:
    void SetUp() override
    {
        ConfDatabaseTest::SetUp();
        LoadEnglishLanguageLibrary();
        SetMessageBoxHook([this](const MessageBoxRequest&) {
            ++asked;
            return answer;
        });
    }
    void TearDown() override
    {
        SetMessageBoxHook({});
        ConfDatabaseTest::TearDown();
    }

    // Runs the page list with the step, then Close; the lists become the copies.
    static void Edit(RepositoryPages& document, CPageList& dialog, std::function<void(CPageList&)> step)
    {
        DialogSteps steps(&dialog);
        steps.Add([&] {
            step(dialog);
            ::SendMessage(dialog.m_hWnd, WM_COMMAND, MAKEWPARAM(IDCLOSE, BN_CLICKED), 0);
        });
        ASSERT_EQ(dialog.DoModal(), IDCLOSE);
        ASSERT_TRUE(dialog.m_bCopiesMade);
        for (CObArray* list :
             {static_cast<CObArray*>(&document.pages), static_cast<CObArray*>(&document.removed)})
        {
            for (INT_PTR i = 0; i < list->GetSize(); ++i)
                delete list->GetAt(i);
            list->RemoveAll();
        }
        dialog.TakeCopies(document.pages, document.removed);
    }

    static void Select(CPageList& dialog, std::initializer_list<const char*> names)
    {
        auto* list = static_cast<CListBox*>(dialog.GetDlgItem(IDC_PAGE_LIST));
        list->SetSel(-1, FALSE);
        for (const char* name : names)
            list->SetSel(list->FindStringExact(-1, name), TRUE);
    }

    UINT Save(CConfDatabase& gateway, RepositoryPages& document)
    {
        ConfProjectData data;
        data.pages = &document.pages;
        data.deletedPages = &document.removed;
        return gateway.SaveProject(data);
    }

    std::string Deleted(LONG id)
    {
        return One("SELECT object_delete FROM OBJECT_VERSION WHERE id_object=" + std::to_string(id));
    }

    int asked = 0;
    int answer = IDYES;
};

TEST_P(PageListRepositoryTest, DeletedAndRenamedPagesReachTheRepository)
{
    RepositoryPages document;
    for (const char* name : {"A", "B", "C", "D"})
    {
        auto* page = new COnePage;
        page->m_strName = name;
        document.pages.Add(page);
    }
    auto gateway = MakeGateway();
    gateway->createProject = TRUE;
    gateway->newProjectName = "Plant";
    ASSERT_EQ(Save(*gateway, document), 0u);
    LONG ids[4];
    for (int i = 0; i < 4; ++i)
    {
        ids[i] = static_cast<COnePage*>(document.pages[i])->m_nDbId;
        ASSERT_GT(ids[i], 0);
    }

    // A and B deleted with Yes: asked once, marked pages of their names and ids.
    answer = IDYES;
    {
        CPageList dialog(nullptr, &document, FALSE, 0, FALSE);
        Edit(document, dialog, [](CPageList& d) {
            Select(d, {"A", "B"});
            ::SendMessage(d.m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_PAGE_DELETE, BN_CLICKED), 0);
        });
    }
    EXPECT_EQ(asked, 1);
    // C deleted with No: the page itself goes to the recycle bin.
    answer = IDNO;
    {
        CPageList dialog(nullptr, &document, FALSE, 0, FALSE);
        Edit(document, dialog, [](CPageList& d) {
            Select(d, {"C"});
            ::SendMessage(d.m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_PAGE_DELETE, BN_CLICKED), 0);
        });
    }
    // D renamed E: a marked page "D" keeps D's object; E is a new object.
    {
        RenamingPageList dialog(nullptr, &document, FALSE, 0, FALSE);
        dialog.newName = "E";
        Edit(document, dialog, [](CPageList& d) {
            Select(d, {"D"});
            ::SendMessage(d.m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_PAGE_PROPERTIES, BN_CLICKED), 0);
        });
    }
    ASSERT_EQ(document.pages.GetSize(), 1);
    ASSERT_EQ(document.removed.GetSize(), 4);
    const BYTE marks[] = {CPageList::kDeletionMark, CPageList::kDeletionMark, 0, CPageList::kDeletionMark};
    const char* names[] = {"A", "B", "C", "D"};
    for (int i = 0; i < 4; ++i)
    {
        const auto* removed = static_cast<COnePage*>(document.removed[i]);
        EXPECT_EQ(removed->m_strName, names[i]);
        EXPECT_EQ(removed->m_nDbId, ids[i]);
        EXPECT_EQ(removed->m_nFlags, marks[i]);
    }
    EXPECT_EQ(static_cast<COnePage*>(document.pages[0])->m_nDbId, 0);

    ASSERT_EQ(Save(*gateway, document), 0u);
    for (LONG id : ids)
        EXPECT_EQ(Deleted(id), "Y") << id;
    const LONG renamedId = static_cast<COnePage*>(document.pages[0])->m_nDbId;
    EXPECT_GT(renamedId, ids[3]);
    EXPECT_EQ(Deleted(renamedId), "N");
    EXPECT_EQ(One("SELECT screen_name FROM SCREEN WHERE id_screen=" + std::to_string(renamedId)), "E");
}

INSTANTIATE_TEST_SUITE_P(Databases, PageListRepositoryTest,
                         ::testing::Values(ConfDriver::SQLite, ConfDriver::PostgreSQL), ConfDriverName);
} // namespace
} // namespace korvo::test

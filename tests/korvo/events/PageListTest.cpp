// The page list run offscreen from the English library over a small project of its own:
// choosing pages (view-only, the maximum, the preselection), new pages and their names, the
// rules of a project of the configuration repository for deleted, renamed and re-created
// pages, the change lists of template values, and whole pages through the clipboard, whose
// data is read like a file.
#include "korvo/events/PageList.h"

#include "korvo/events/PageClipboard.h"
#include "korvo/screens/OnePage.h"
#include "korvo/util/FileVersions.h"
#include "lang/Resource.h"

#include "platform/base/GlobalMemory.h"
#include "platform/base/MemFile.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/ControlMessages.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/StandardIds.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"

#include "tests/support/ArchiveBytes.h"
#include "tests/support/DialogSteps.h"
#include "tests/support/EnglishLanguage.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace
{
using korvo::test::ArchiveBytes;
using korvo::test::Bytes;
using korvo::test::Click;
using korvo::test::DialogSteps;

// A project of named pages, optionally from the configuration repository.
class TestDocument : public PageListDocument
{
public:
    // Registering the same name again gives the same id within a Windows session, so each
    // TestDocument and the code under test can share data through this format.
    TestDocument() { format = ::RegisterClipboardFormat("KORVO - Full Page"); }
    // The document owns the pages of both lists. CObArray holds bare pointers and RemoveAll frees
    // nothing, so each page is deleted first. A page must come from new and must not be in both
    // lists, or it would be deleted twice.
    ~TestDocument() override
    {
        for (CObArray* list : {&pages, &removed})
        {
            for (int i = 0; i < list->GetSize(); ++i)
                delete static_cast<COnePage*>(list->GetAt(i));
            list->RemoveAll();
        }
    }
    // Appends a page that the document owns and returns it for further setup. The number is taken
    // before the page goes in, so the first page gets 0 + 1 = 1. An id of 0 stands for a page that
    // is not in the repository.
    COnePage* Add(const char* name, LONG id = 0, BYTE flags = 0)
    {
        auto* page = new COnePage;
        page->m_strName = name;
        page->m_nDbId = id;
        page->m_nFlags = flags;
        page->m_nNumber = pages.GetSize() + 1;
        pages.Add(page);
        return page;
    }
    // Like Add, but for the removed list and without giving the page a number. A test that looks
    // at the number of a removed page has to set it itself.
    COnePage* AddRemoved(const char* name, LONG id, BYTE flags = 0)
    {
        auto* page = new COnePage;
        page->m_strName = name;
        page->m_nDbId = id;
        page->m_nFlags = flags;
        removed.Add(page);
        return page;
    }

    CObArray& GetPages() override { return pages; }
    CObArray& GetRemovedPages() override { return removed; }
    BOOL IsRepositoryProject() override { return repository; }
    BOOL AllowsChanges() override { return allowsChanges; }
    void RemapFontsAndBitmaps(const CObArray& items) override { remapped += items.GetSize(); }
    // Counts the calls, so that a test can tell one call for each deleted page from one for the
    // whole command.
    void ClearFindResults() override { ++findResultsCleared; }
    UINT GetPageFormat() override { return format; }

    CObArray pages;
    CObArray removed;
    BOOL repository = FALSE;
    BOOL allowsChanges = TRUE;
    UINT format = 0;
    int remapped = 0;
    int findResultsCleared = 0;
};

// The page list with its properties sheet and its name entry scripted.
class ScriptedPageList : public CPageList
{
public:
    using CPageList::CPageList;
    // Each step plays the user for one opening of the sheet: it checks and changes the fields,
    // then returns the id of the button. Steps are used from front to back, one per opening.
    std::deque<std::function<INT_PTR(CPagePro&)>> sheets;
    // As with sheets, one step answers one request for a name; FALSE stands for Cancel.
    std::deque<std::function<BOOL(CString&)>> names;
    std::vector<CString> sheetNames; // the name each sheet opened with
    std::vector<CString> askedNames; // the name each entry opened with

protected:
    // Notes the opening name before the step can change it, then lets the next step answer. With
    // no step left it cancels, so a dialog that keeps reopening the sheet comes to an end instead
    // of looping, and the extra opening still shows in sheetNames.
    INT_PTR RunSheet(CPagePro& sheet) override
    {
        sheetNames.push_back(sheet.m_strName);
        if (sheets.empty())
            return IDCANCEL;
        // The step is moved out before the pop, because pop_front destroys the element it would
        // otherwise run from.
        auto step = std::move(sheets.front());
        sheets.pop_front();
        return step(sheet);
    }
    // Works like RunSheet: the suggested name is noted first, then the next step answers. An empty
    // queue refuses, which ends a repeated request.
    BOOL AskPageName(CString& name) override
    {
        askedNames.push_back(name);
        if (names.empty())
            return FALSE;
        auto step = std::move(names.front());
        names.pop_front();
        return step(name);
    }
};

// The cast is unchecked, so the array must hold pages only and the index must be within it.
std::string Name(CObArray& pages, int index)
{
    return static_cast<COnePage*>(pages.GetAt(index))->m_strName.Str();
}

std::vector<std::string> Names(CObArray& pages)
{
    std::vector<std::string> names;
    for (int i = 0; i < pages.GetSize(); ++i)
        names.push_back(Name(pages, i));
    return names;
}

COnePage* PageOf(CObArray& pages, int index)
{
    return static_cast<COnePage*>(pages.GetAt(index));
}

class PageListTest : public testing::Test
{
protected:
    void SetUp() override
    {
        korvo::test::LoadEnglishLanguageLibrary();
        // Replaces real message boxes, which would block the run. Each request is kept for the
        // checks and answered with the next entry of answers, or with IDOK when none is left.
        SetMessageBoxHook([this](const MessageBoxRequest& request) {
            boxes.push_back(request);
            if (answers.empty())
                return IDOK;
            const int answer = answers.front();
            answers.pop_front();
            return answer;
        });
        // The next new page takes 100 + 1 = 101, which is the number the tests expect whatever ran
        // before them.
        SetPageNumberCounter(100);
    }
    void TearDown() override
    {
        // The hook holds a pointer to this fixture, so it has to go before the fixture is
        // destroyed.
        SetMessageBoxHook({});
        // Pages left on the clipboard would enable Paste in a later test that expects it disabled.
        if (::OpenClipboard(nullptr))
        {
            ::EmptyClipboard();
            ::CloseClipboard();
        }
    }

    // Runs the dialog with the steps, which end it themselves; its answer.
    static INT_PTR Run(CPageList& dialog, std::function<void()> steps)
    {
        // DoModal returns only once the dialog has closed, so the steps are queued before it
        // starts and run while it is open. Steps that never close the dialog would leave the call
        // waiting.
        DialogSteps run(&dialog);
        run.Add(std::move(steps));
        return dialog.DoModal();
    }
    static CListBox& List(CWnd& dialog) { return *static_cast<CListBox*>(dialog.GetDlgItem(IDC_PAGE_LIST)); }
    // Replaces the whole selection by the named pages; an empty list of names selects nothing. A
    // name that is not listed fails the test, but the ASSERT leaves only this helper and the
    // caller's steps go on.
    static void Select(CWnd& dialog, std::initializer_list<const char*> names)
    {
        CListBox& list = List(dialog);
        // Index -1 addresses every item of a multiple-selection list box, so this clears the
        // selection.
        list.SetSel(-1, FALSE);
        for (const char* name : names)
        {
            const int item = list.FindStringExact(-1, name);
            ASSERT_GE(item, 0) << name;
            list.SetSel(item, TRUE);
        }
        // A list box sends no notification when its selection is set by code. Without this command
        // the dialog would not update its buttons.
        korvo::test::SendControlCommand(dialog, IDC_PAGE_LIST, LBN_SELCHANGE);
    }
    // Returns the names in list order, not in the order they were selected.
    static std::vector<std::string> Selected(CWnd& dialog)
    {
        std::vector<std::string> names;
        CListBox& list = List(dialog);
        // GetSel gives -1 on an error, which would count as true, hence the comparison with 0.
        for (int i = 0; i < list.GetCount(); ++i)
            if (list.GetSel(i) > 0)
            {
                CString text;
                list.GetText(i, text);
                names.push_back(text.Str());
            }
        return names;
    }
    // A control that does not exist also reads as disabled, because its handle is null.
    static bool Enabled(CWnd& dialog, int id)
    {
        return ::IsWindowEnabled(::GetDlgItem(dialog.m_hWnd, id)) != FALSE;
    }

    // The message boxes shown, by their text id (formatted ones by their text).
    int Shown(UINT id) const
    {
        // Counts all boxes since the fixture was set up or boxes was last cleared, which is why
        // tests that loop over cases clear it in each round.
        int count = 0;
        for (const MessageBoxRequest& box : boxes)
            count += box.helpId == id;
        return count;
    }

    // Copies the whole block of the format. The result is empty when the clipboard cannot be
    // opened or does not hold the format. The handle stays with the clipboard, so it is unlocked
    // but not freed.
    static Bytes ClipboardBytes(UINT format)
    {
        Bytes bytes;
        if (!::OpenClipboard(nullptr))
            return bytes;
        if (HANDLE data = ::GetClipboardData(format))
        {
            const auto* p = static_cast<const BYTE*>(::GlobalLock(data));
            bytes.assign(p, p + ::GlobalSize(data));
            ::GlobalUnlock(data);
        }
        ::CloseClipboard();
        return bytes;
    }
    static void PutOnClipboard(UINT format, const Bytes& bytes)
    {
        ASSERT_TRUE(::OpenClipboard(nullptr));
        ::EmptyClipboard();
        // The clipboard needs a moveable block. For a size of 0 there is no memory to lock, so the
        // copy below is skipped. Once SetClipboardData succeeds the system owns the block, and it
        // must not be freed here.
        HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, bytes.size());
        if (!bytes.empty())
            std::memcpy(::GlobalLock(block), bytes.data(), bytes.size());
        ::GlobalUnlock(block);
        ASSERT_NE(::SetClipboardData(format, block), nullptr);
        ::CloseClipboard();
    }

    std::vector<MessageBoxRequest> boxes;
    // Answers for the coming message boxes, used up from the front. A test that loops assigns it
    // afresh, so that no answer carries over to the next round.
    std::deque<int> answers;
};

// ---- Choosing ----

TEST_F(PageListTest, ChoosingPagesToOpen)
{
    struct Case
    {
        const char* title;
        BOOL viewOnly;
        int maximum;
        std::vector<const char*> selected;
        // Indexes into the project's own page array, given in the sorted order of the list. With
        // D=0, B=1, A=2 and C=3, selecting D, B and C gives B, C, D and so 1, 3, 0. A maximum of 2
        // with all four selected keeps A and B, so 2, 1.
        std::vector<int> chosen; // page indexes
    };
    // Pages D, B, A, C: the list sorts them A, B, C, D.
    const Case cases[] = {
        {"every selected page in list order", FALSE, 0, {"D", "B", "C"}, {1, 3, 0}},
        {"a maximum of 2 of 4", FALSE, 2, {"A", "B", "C", "D"}, {2, 1}},
        {"view-only still chooses", TRUE, 0, {"C"}, {3}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.title);
        TestDocument document;
        for (const char* name : {"D", "B", "A", "C"})
            document.Add(name);
        ScriptedPageList dialog(nullptr, &document, c.viewOnly, c.maximum, FALSE);
        EXPECT_EQ(Run(dialog,
                      [&] {
                          // The selection is set without a change notification, so the dialog has
                          // to read the choice from the list when OK comes.
                          CListBox& list = List(dialog);
                          list.SetSel(-1, FALSE);
                          for (const char* name : c.selected)
                              list.SetSel(list.FindStringExact(-1, name), TRUE);
                          Click(dialog, IDOK);
                      }),
                  IDOK);
        EXPECT_EQ(dialog.m_chosen, c.chosen);
        // Choosing pages alone must not make working copies of the project's pages.
        EXPECT_FALSE(dialog.m_bCopiesMade);
    }
}

TEST_F(PageListTest, ViewOnlyLeavesOnlyOkAndCancel)
{
    TestDocument document;
    document.Add("A");
    document.Add("B");
    ScriptedPageList dialog(nullptr, &document, TRUE, 0, FALSE);
    Run(dialog, [&] {
        EXPECT_TRUE(Enabled(dialog, IDOK));
        EXPECT_TRUE(Enabled(dialog, IDCANCEL));
        // Close is among the disabled buttons here, so the steps have to leave through Cancel.
        for (int id :
             {IDC_PAGE_NEW, IDC_PAGE_DELETE, IDC_PAGE_COPY, IDC_PAGE_PASTE, IDC_PAGE_PROPERTIES, IDCLOSE})
            EXPECT_FALSE(Enabled(dialog, id)) << id;
        // A command that comes anyway does nothing.
        Click(dialog, IDC_PAGE_DELETE);
        EXPECT_EQ(List(dialog).GetCount(), 2);
        Click(dialog, IDCANCEL);
    });
    EXPECT_FALSE(dialog.m_bCopiesMade);
    EXPECT_EQ(document.pages.GetSize(), 2);
}

TEST_F(PageListTest, PreselectionHiddenTemplatesAndEnabling)
{
    TestDocument document;
    document.Add("A");
    document.Add("T", 0, COnePage::kTemplate);
    document.Add("C");
    // The last argument hides templates: of the three pages only A and C are listed. The tests
    // that pass FALSE see templates in the list as well.
    ScriptedPageList dialog(nullptr, &document, FALSE, 0, TRUE);
    // Must be set before the dialog runs, since the selection is already expected at the first
    // step.
    dialog.m_strPreselect = "C";
    Run(dialog, [&] {
        EXPECT_EQ(List(dialog).GetCount(), 2);
        EXPECT_EQ(Selected(dialog), (std::vector<std::string>{"C"}));
        EXPECT_TRUE(Enabled(dialog, IDC_PAGE_PROPERTIES));
        EXPECT_FALSE(Enabled(dialog, IDC_PAGE_PASTE));
        // Properties works on exactly one page, so a second selected page disables it, while
        // Delete accepts several.
        Select(dialog, {"A", "C"});
        EXPECT_FALSE(Enabled(dialog, IDC_PAGE_PROPERTIES));
        EXPECT_TRUE(Enabled(dialog, IDC_PAGE_DELETE));
        // With nothing selected, the commands that need a page are off, OK included; New needs
        // none and stays on.
        Select(dialog, {});
        EXPECT_FALSE(Enabled(dialog, IDOK));
        EXPECT_FALSE(Enabled(dialog, IDC_PAGE_COPY));
        EXPECT_TRUE(Enabled(dialog, IDC_PAGE_NEW));
        korvo::test::SaveScreenshot(dialog.m_hWnd, "page-list.png");
        Click(dialog, IDCLOSE);
    });
}

TEST_F(PageListTest, ALockedRepositoryVersionOffersNoEditing)
{
    TestDocument document;
    document.Add("A");
    document.repository = TRUE;
    // A repository project that allows no changes loses its editing buttons even though the dialog
    // is not view-only. OK stays enabled, so pages can still be chosen.
    document.allowsChanges = FALSE;
    ScriptedPageList dialog(nullptr, &document, FALSE, 0, FALSE);
    Run(dialog, [&] {
        for (int id : {IDC_PAGE_NEW, IDC_PAGE_DELETE, IDC_PAGE_PROPERTIES, IDC_PAGE_PASTE})
            EXPECT_FALSE(Enabled(dialog, id)) << id;
        EXPECT_TRUE(Enabled(dialog, IDOK));
        Click(dialog, IDCANCEL);
    });
}

// An item that cannot be copied.
class UnclonableItem : public COneItem
{
public:
    // The null result makes copying the page that holds this item fail.
    COneItem* Clone() const override { return nullptr; }
};

TEST_F(PageListTest, APageThatCannotBeClonedStopsTheCommand)
{
    TestDocument document;
    document.Add("A");
    // The item sits on B while the command deletes A. The command copies every page before its
    // first change, so a page that is not even selected can stop it.
    document.Add("B")->AddItem(new UnclonableItem);
    ScriptedPageList dialog(nullptr, &document, FALSE, 0, FALSE);
    Run(dialog, [&] {
        Select(dialog, {"A"});
        Click(dialog, IDC_PAGE_DELETE);
        EXPECT_EQ(List(dialog).GetCount(), 2);
        Click(dialog, IDCLOSE);
    });
    // The user gets the general failure message once, and neither the list, the flags nor the
    // project may show a half-done command. The copies made before the failure, such as that of A,
    // must be gone as well.
    EXPECT_EQ(Shown(AFX_IDP_COMMAND_FAILURE), 1);
    EXPECT_FALSE(dialog.m_bCopiesMade);
    EXPECT_FALSE(dialog.m_bDeleted);
    EXPECT_EQ(dialog.m_copies.GetSize(), 0);
    EXPECT_EQ(Names(document.pages), (std::vector<std::string>{"A", "B"}));
}

// ---- New pages and properties ----

TEST_F(PageListTest, ANewPageNamedLikeAnotherReopensTheSheetWithTheTypedValues)
{
    TestDocument document;
    document.Add("A");
    ScriptedPageList dialog(nullptr, &document, FALSE, 0, FALSE);
    // Three openings of one New command: the first gives a name that is taken, the second an empty
    // one, the third a good one. The width of 800 and the value from the first must survive to the
    // end.
    dialog.sheets.push_back([](CPagePro& sheet) {
        EXPECT_EQ(sheet.m_nNumber, 101);
        EXPECT_EQ(sheet.m_nWidth, 620);
        EXPECT_EQ(sheet.m_nHeight, 360);
        EXPECT_EQ(sheet.m_crBack, RGB(192, 192, 192));
        sheet.m_strName = "A";
        sheet.m_nWidth = 800;
        sheet.m_values.Add("v");
        return IDOK;
    });
    dialog.sheets.push_back([](CPagePro& sheet) {
        EXPECT_EQ(sheet.m_nWidth, 800);
        EXPECT_EQ(sheet.m_values.GetSize(), 1);
        sheet.m_strName = "";
        return IDOK;
    });
    dialog.sheets.push_back([](CPagePro& sheet) {
        sheet.m_strName = "NEW";
        sheet.m_nFlags = CPagePro::kTemplateBit;
        return IDOK;
    });
    Run(dialog, [&] {
        Click(dialog, IDC_PAGE_NEW);
        EXPECT_EQ(Selected(dialog), (std::vector<std::string>{"NEW"}));
        Click(dialog, IDCLOSE);
    });
    // The first opening suggests PAGE; each later one shows what was typed before it. The empty
    // name reopens the sheet too, but without the message about a taken name, so that box is
    // counted once.
    EXPECT_EQ(dialog.sheetNames, (std::vector<CString>{"PAGE", "A", ""}));
    EXPECT_EQ(Shown(IDP_RECIPE_NAME_TAKEN), 1);
    ASSERT_TRUE(dialog.m_bCopiesMade);
    EXPECT_TRUE(dialog.m_bAdded && dialog.m_bPageSetChanged);
    // The copies hold the full page list, not just the new page.
    ASSERT_EQ(Names(dialog.m_copies), (std::vector<std::string>{"A", "NEW"}));
    const COnePage* page = PageOf(dialog.m_copies, 1);
    EXPECT_EQ(page->m_rcPage.right, 800);
    // The number was drawn once for the command; the two reopenings used up no further ones.
    EXPECT_EQ(page->m_nNumber, 101);
    EXPECT_EQ(page->m_nParamCount, 1);
    EXPECT_EQ(page->m_nFlags, CPagePro::kTemplateBit);
    // A new page gets an entry among the change lists even though the sheet reported no value
    // changes.
    EXPECT_EQ(dialog.m_changeLists.count("NEW"), 1u);
    // The project's own list is untouched.
    EXPECT_EQ(document.pages.GetSize(), 1);
}

TEST_F(PageListTest, PropertiesAppendTheValueChangesUnderTheNewName)
{
    TestDocument document;
    COnePage* page = document.Add("T", 0, COnePage::kTemplate);
    // The rectangle starts at 10, not 0, so that width and right edge differ. The sheet shows 110
    // - 10 = 100, and the new width of 300 moves the right edge to 10 + 300 = 310, while left and
    // bottom stay.
    page->m_rcPage = RECT{10, 20, 110, 220};
    page->m_params.Add("a");
    page->m_nParamCount = 1;
    ScriptedPageList dialog(nullptr, &document, FALSE, 0, FALSE);
    // The first sheet keeps the name T, the second renames the page to U. Both report one value
    // change and one pair of old and new value name, so the lists must grow across sheets and move
    // to the new name.
    for (const char* name : {"T", "U"})
        dialog.sheets.push_back([name](CPagePro& sheet) {
            // The second time the page shows what the first one gave it.
            EXPECT_EQ(sheet.m_nWidth, name[0] == 'T' ? 100 : 300);
            sheet.m_strName = name;
            sheet.m_values.Add("b");
            sheet.m_valueChanges.push_back(-1);
            sheet.m_valueRenames.Add("a");
            sheet.m_valueRenames.Add("A");
            sheet.m_nWidth = 300;
            return IDOK;
        });
    Run(dialog, [&] {
        // No page is selected by the steps, so the dialog must open with its only page selected
        // and keep it selected through the rename; OK then chooses index 0.
        Click(dialog, IDC_PAGE_PROPERTIES);
        Click(dialog, IDC_PAGE_PROPERTIES);
        Click(dialog, IDOK);
    });
    ASSERT_EQ(Names(dialog.m_copies), (std::vector<std::string>{"U"}));
    const COnePage* copy = PageOf(dialog.m_copies, 0);
    EXPECT_EQ(copy->m_rcPage.left, 10);
    EXPECT_EQ(copy->m_rcPage.right, 310);
    EXPECT_EQ(copy->m_rcPage.bottom, 220);
    // One value at the start and one more from each of the two sheets.
    EXPECT_EQ(copy->m_nParamCount, 3);
    EXPECT_TRUE(dialog.m_bPropertiesChanged);
    // This has to come before the lookup of U, which would create an empty entry if there were
    // none; the checks after it would then fail on their sizes.
    ASSERT_EQ(dialog.m_changeLists.count("T"), 0u);
    const PageChangeLists& lists = dialog.m_changeLists["U"];
    // One change from each sheet, in order. The renames are stored flat, so two pairs make four
    // entries.
    EXPECT_EQ(lists.valueChanges, (std::vector<LONG>{-1, -1}));
    EXPECT_EQ(lists.valueRenames.size(), 4u);
    EXPECT_EQ(dialog.m_chosen, (std::vector<int>{0}));
}

// ---- Repository rules ----

TEST_F(PageListTest, DeletingRepositoryPagesAsksOnce)
{
    // Both answers delete the pages from the list. They differ in what becomes of the removed
    // copies: No leaves them unmarked, Yes marks them for deletion.
    for (const int answer : {IDNO, IDYES})
    {
        SCOPED_TRACE(answer == IDYES ? "Yes" : "No");
        boxes.clear();
        answers = {answer};
        TestDocument document;
        document.repository = TRUE;
        document.Add("A", 11);
        document.Add("B", 12);
        // C has no id, so the repository does not know it. It is deleted outright and must not
        // turn up among the removed pages.
        document.Add("C");
        ScriptedPageList dialog(nullptr, &document, FALSE, 0, FALSE);
        Run(dialog, [&] {
            Select(dialog, {"A", "B", "C"});
            Click(dialog, IDC_PAGE_DELETE);
            Click(dialog, IDCLOSE);
        });
        // One question covers both repository pages, not one for each.
        EXPECT_EQ(Shown(IDS_ASK_KEEP_REMOVED), 1);
        EXPECT_EQ(dialog.m_copies.GetSize(), 0);
        EXPECT_TRUE(dialog.m_bDeleted && dialog.m_bPageSetChanged);
        // Find results are cleared once per deleted page, C included.
        EXPECT_EQ(document.findResultsCleared, 3);
        ASSERT_EQ(Names(dialog.m_removedCopies), (std::vector<std::string>{"A", "B"}));
        for (int i = 0; i < 2; ++i)
        {
            const COnePage* removed = PageOf(dialog.m_removedCopies, i);
            // A and B keep their ids 11 and 12 and their order.
            EXPECT_EQ(removed->m_nDbId, 11 + i);
            EXPECT_EQ(removed->m_nFlags, answer == IDYES ? CPageList::kDeletionMark : 0);
        }
        // Kept pages keep their change lists; deleted ones lose them.
        EXPECT_EQ(dialog.m_changeLists.count("A"), answer == IDNO ? 1u : 0u);
        EXPECT_EQ(dialog.m_changeLists.count("C"), 0u);
    }
}

TEST_F(PageListTest, RenamingARepositoryPageLeavesAMarkedPageOfTheOldName)
{
    TestDocument document;
    document.repository = TRUE;
    document.Add("OLD", 21);
    ScriptedPageList dialog(nullptr, &document, FALSE, 0, FALSE);
    dialog.sheets.push_back([](CPagePro& sheet) {
        sheet.m_strName = "NEW";
        return IDOK;
    });
    Run(dialog, [&] {
        Click(dialog, IDC_PAGE_PROPERTIES);
        Click(dialog, IDCLOSE);
    });
    ASSERT_EQ(Names(dialog.m_copies), (std::vector<std::string>{"NEW"}));
    // The renamed page counts as new to the repository, so it gives up id 21. The removed copy
    // under the old name carries that id on, marked for deletion.
    EXPECT_EQ(PageOf(dialog.m_copies, 0)->m_nDbId, 0);
    ASSERT_EQ(Names(dialog.m_removedCopies), (std::vector<std::string>{"OLD"}));
    EXPECT_EQ(PageOf(dialog.m_removedCopies, 0)->m_nDbId, 21);
    EXPECT_EQ(PageOf(dialog.m_removedCopies, 0)->m_nFlags, CPageList::kDeletionMark);
}

TEST_F(PageListTest, RenamingToARemovedPagesNameTakesItsIdentityOnlyOnYes)
{
    for (const int answer : {IDYES, IDNO})
    {
        SCOPED_TRACE(answer == IDYES ? "Yes" : "No");
        boxes.clear();
        answers = {answer};
        TestDocument document;
        document.repository = TRUE;
        document.Add("OLD", 21);
        document.AddRemoved("GONE", 33);
        ScriptedPageList dialog(nullptr, &document, FALSE, 0, FALSE);
        dialog.sheets.push_back([](CPagePro& sheet) {
            sheet.m_strName = "GONE";
            // A second change beside the name, so that the No round can show that the whole sheet
            // is dropped and not just the new name.
            sheet.m_nNumber = 77;
            return IDOK;
        });
        Run(dialog, [&] {
            Click(dialog, IDC_PAGE_PROPERTIES);
            Click(dialog, IDCLOSE);
        });
        ASSERT_EQ(boxes.size(), 1u);
        // The question is formatted text, so it is recognised by the quoted page name instead of a
        // text id.
        EXPECT_NE(std::string(boxes[0].text.Str()).find("\"GONE\""), std::string::npos);
        const COnePage* page = PageOf(dialog.m_copies, 0);
        if (answer == IDYES)
        {
            EXPECT_EQ(page->m_strName, "GONE");
            EXPECT_EQ(page->m_nDbId, 33);
            // GONE has left the removed list, because its id 33 now belongs to the listed page.
            // OLD takes its place there.
            ASSERT_EQ(Names(dialog.m_removedCopies), (std::vector<std::string>{"OLD"}));
            EXPECT_EQ(PageOf(dialog.m_removedCopies, 0)->m_nFlags, CPageList::kDeletionMark);
        }
        else
        {
            // After No nothing has changed: the page keeps its name, its number 1 rather than 77
            // and its id 21, and GONE is still removed.
            EXPECT_EQ(page->m_strName, "OLD");
            EXPECT_EQ(page->m_nNumber, 1);
            EXPECT_EQ(page->m_nDbId, 21);
            EXPECT_EQ(Names(dialog.m_removedCopies), (std::vector<std::string>{"GONE"}));
        }
    }
}

TEST_F(PageListTest, ANewPageOfARemovedPagesName)
{
    struct Case
    {
        const char* title;
        BYTE removedFlags;
        std::deque<int> answers;
        int asked;
        LONG newId;    // the listed page's id
        bool cameBack; // the removed page itself is listed again
    };
    // In all three cases the listed page ends up with id 44, so the repository never sees two
    // pages of one name. Only after Yes is it the removed page itself; otherwise it is the new
    // page with the old id. A page already marked for deletion is taken over without a question.
    const Case cases[] = {
        {"Yes brings it back", 0, {IDYES}, 1, 44, true},
        {"No takes over its id", 0, {IDNO}, 1, 44, false},
        {"a marked page is not asked about", CPageList::kDeletionMark, {}, 0, 44, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.title);
        boxes.clear();
        answers = c.answers;
        // Each round may draw a new page number, so the counter is set back to make 101 right for
        // every case.
        SetPageNumberCounter(100);
        TestDocument document;
        document.repository = TRUE;
        COnePage* removed = document.AddRemoved("BACK", 44, c.removedFlags);
        // A number that the counter will not give here, so it tells the removed page (9) from a
        // new one (101).
        removed->m_nNumber = 9;
        ScriptedPageList dialog(nullptr, &document, FALSE, 0, FALSE);
        dialog.sheets.push_back([](CPagePro& sheet) {
            sheet.m_strName = "BACK";
            return IDOK;
        });
        Run(dialog, [&] {
            Click(dialog, IDC_PAGE_NEW);
            Click(dialog, IDCLOSE);
        });
        EXPECT_EQ(static_cast<int>(boxes.size()), c.asked);
        ASSERT_EQ(Names(dialog.m_copies), (std::vector<std::string>{"BACK"}));
        EXPECT_EQ(PageOf(dialog.m_copies, 0)->m_nDbId, c.newId);
        // The deletion mark of the removed page must not pass to the page that takes its id.
        EXPECT_EQ(PageOf(dialog.m_copies, 0)->m_nFlags, 0);
        EXPECT_EQ(PageOf(dialog.m_copies, 0)->m_nNumber, c.cameBack ? 9 : 101);
        // In every case the removed entry is used up; left in place, it would stand for the same
        // id as the listed page.
        EXPECT_EQ(dialog.m_removedCopies.GetSize(), 0);
    }
}

// ---- Clipboard ----

// Two pages as the clipboard holds them, built by hand: no fonts or bitmaps in use.
Bytes TwoPagesBytes(WORD version = kPageClipboardVersion, WORD marker = kPageClipboardMarker)
{
    ArchiveBytes bytes;
    bytes.U16(version).U16(marker).U16(0).U16(0);
    bytes.Object("CObArray").Count(2);
    const struct
    {
        const char* name;
        LONG number;
    } pages[] = {{"P1", 5}, {"P2", 6}};
    for (const auto& page : pages)
    {
        // A page is stored as its name, its rectangle as left, top, right and bottom, then its
        // array of items, which is empty here.
        bytes.Object("COnePage").Str(page.name).I32(0).I32(0).I32(640).I32(480);
        bytes.Object("CObArray").Count(0);
        // After the items come the flags, the value count, the template value, the page number,
        // the background colour, the id 7 and the array of values. CopiedPagesInTheirStoredForm
        // sets the same values on real pages, so a change here has to be made there as well.
        bytes.U8(1).I32(1).I32(3).I32(page.number).U32(0x00C0C0C0).I32(7).Count(1).Str("val");
    }
    return bytes.Get();
}

TEST_F(PageListTest, CopiedPagesInTheirStoredForm)
{
    TestDocument document;
    // The pages are added with P2 before P1, while the expected bytes hold P1 first: copying
    // follows the sorted list, not the project's order. X is not selected and must not be in the
    // data.
    for (const char* name : {"P2", "P1", "X"})
    {
        COnePage* page = document.Add(name, 7, 1);
        page->m_rcPage = RECT{0, 0, 640, 480};
        page->m_nParamCount = 1;
        page->m_nTemplateValue = 3;
        page->m_nNumber = name[1] == '1' ? 5 : 6;
        page->m_params.Add("val");
    }
    ScriptedPageList dialog(nullptr, &document, FALSE, 0, FALSE);
    Run(dialog, [&] {
        Select(dialog, {"P1", "P2"});
        Click(dialog, IDC_PAGE_COPY);
        // Copy enables Paste by itself, without waiting for the timer.
        EXPECT_TRUE(Enabled(dialog, IDC_PAGE_PASTE));
        Click(dialog, IDCANCEL);
    });
    // Compares every byte, so a change to the stored form, which other running copies of the
    // program may read, does not go unnoticed.
    EXPECT_EQ(ClipboardBytes(document.format), TwoPagesBytes());
    // Copying changes nothing.
    EXPECT_FALSE(dialog.m_bCopiesMade);
}

// An item that counts how often it is prepared for showing again.
class CountingItem : public COneItem
{
public:
    // Counts the call and still does the work of the base class, so the item behaves as usual.
    void AfterLoad() override
    {
        ++afterLoads;
        COneItem::AfterLoad();
    }
    int afterLoads = 0;
};

TEST_F(PageListTest, CopiedItemsArePreparedForShowingAgain)
{
    TestDocument document;
    COnePage* page = document.Add("A");
    // These pointers stay good after the dialog: copying to the clipboard replaces no pages, and
    // the document holds them until the test ends.
    const std::vector<CountingItem*> items{new CountingItem, new CountingItem};
    for (CountingItem* item : items)
        page->AddItem(item);
    document.Add("B")->AddItem(new CountingItem);
    ScriptedPageList dialog(nullptr, &document, FALSE, 0, FALSE);
    Run(dialog, [&] {
        Select(dialog, {"A"});
        Click(dialog, IDC_PAGE_COPY);
        Click(dialog, IDCANCEL);
    });
    // Exactly once for each item of the copied page, on the originals and not on clones. The item
    // of B, which was not copied, must stay at 0.
    for (CountingItem* item : items)
        EXPECT_EQ(item->afterLoads, 1);
    EXPECT_EQ(static_cast<CountingItem*>(PageOf(document.pages, 1)->GetItem(0))->afterLoads, 0);
    EXPECT_FALSE(ClipboardBytes(document.format).empty());
}

TEST_F(PageListTest, PastedPagesAreNamedOneByOne)
{
    TestDocument document;
    document.Add("P1");
    PutOnClipboard(document.format, TwoPagesBytes());
    ScriptedPageList dialog(nullptr, &document, FALSE, 0, FALSE);
    // P1: taken, then empty, then a new name; P2: dropped.
    dialog.names.push_back([](CString&) {
        // The clipboard is free again while names are asked.
        EXPECT_TRUE(::OpenClipboard(nullptr));
        ::CloseClipboard();
        return TRUE;
    });
    dialog.names.push_back([](CString& name) {
        name = "";
        return TRUE;
    });
    dialog.names.push_back([](CString& name) {
        name = "Q1";
        return TRUE;
    });
    // Refusing a name drops only the page being asked about; Q1, pasted before it, stays.
    dialog.names.push_back([](CString&) { return FALSE; });
    Run(dialog, [&] {
        Click(dialog, IDC_PAGE_PASTE);
        EXPECT_EQ(Selected(dialog), (std::vector<std::string>{"Q1"}));
        Click(dialog, IDCLOSE);
    });
    EXPECT_EQ(Shown(IDP_RECIPE_NAME_TAKEN), 1);
    // A refused name is offered again as it was typed: P1 after the taken name, then the empty
    // one. P2 is the first request for the second page.
    EXPECT_EQ(dialog.askedNames, (std::vector<CString>{"P1", "P1", "", "P2"}));
    ASSERT_EQ(Names(dialog.m_copies), (std::vector<std::string>{"P1", "Q1"}));
    const COnePage* pasted = PageOf(dialog.m_copies, 1);
    // A pasted page is a new page: it takes the next number instead of its stored 5 and loses the
    // stored id 7, but it keeps its template values.
    EXPECT_EQ(pasted->m_nNumber, 101);
    EXPECT_EQ(pasted->m_nDbId, 0);
    EXPECT_EQ(pasted->m_params.GetSize(), 1);
    EXPECT_TRUE(dialog.m_bPasted && dialog.m_bPageSetChanged);
}

TEST_F(PageListTest, ClipboardDataThatIsNotOursOrDamagedPastesNothing)
{
    const Bytes good = TwoPagesBytes();
    Bytes otherClass = good;
    // The first page's class name becomes another registered class.
    for (std::size_t i = 0; i + 8 <= otherClass.size(); ++i)
        if (std::memcmp(&otherClass[i], "COnePage", 8) == 0)
        {
            // Both names have 8 letters, so the stored name length still fits and the data loads
            // as a real object of the wrong class. The reader therefore has to check the class
            // before it treats the object as a page.
            std::memcpy(&otherClass[i], "CObArray", 8);
            break;
        }
    Bytes hugeCount = good;
    hugeCount[18] = 0xFE; // the page count
    struct Case
    {
        const char* title;
        Bytes bytes;
        UINT message; // 0: none
    };
    // Data with another marker is ignored without a message, a newer version has a message of its
    // own, and damaged data gives the general failure.
    const Case cases[] = {
        {"a newer version", TwoPagesBytes(339), IDS_PASTE_NEWER_VERSION},
        {"another marker", TwoPagesBytes(kPageClipboardVersion, 2), 0},
        {"cut short", Bytes(good.begin(), good.begin() + 40), AFX_IDP_COMMAND_FAILURE},
        {"an array instead of a page", otherClass, AFX_IDP_COMMAND_FAILURE},
        {"more pages than bytes", hugeCount, AFX_IDP_COMMAND_FAILURE},
        {"empty", Bytes{}, AFX_IDP_COMMAND_FAILURE},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.title);
        boxes.clear();
        TestDocument document;
        document.Add("A");
        PutOnClipboard(document.format, c.bytes);
        ScriptedPageList dialog(nullptr, &document, FALSE, 0, FALSE);
        Run(dialog, [&] {
            Click(dialog, IDC_PAGE_PASTE);
            Click(dialog, IDCLOSE);
        });
        EXPECT_TRUE(dialog.askedNames.empty());
        // The working copies exist even though the paste failed, but they hold only the project's
        // own page.
        EXPECT_EQ(Names(dialog.m_copies), (std::vector<std::string>{"A"}));
        EXPECT_FALSE(dialog.m_bPasted);
        ASSERT_EQ(boxes.size(), c.message ? 1u : 0u);
        if (c.message)
        {
            EXPECT_EQ(boxes[0].helpId, c.message);
        }
    }
}

TEST_F(PageListTest, EveryShortenedCopyReadsCleanly)
{
    const Bytes good = TwoPagesBytes();
    // Loading must leave the project file version as it was, whether it returns or throws;
    // otherwise project data read later would be taken for another version.
    const int version = GetProjectFileVersion();
    // Cuts the data at every length from 0 to one byte short of the whole, so each field is at
    // some point the one where the data ends.
    for (std::size_t length = 0; length < good.size(); ++length)
    {
        SCOPED_TRACE(length);
        // The file reads straight from the buffer without copying it. The archive only loads, so
        // the const_cast leads to no write.
        CMemFile file(const_cast<BYTE*>(good.data()), static_cast<UINT>(length));
        CArchive ar(&file, CArchive::load);
        CObArray pages;
        // Starts as damaged, so a load that throws passes the check below just like one that
        // reports the damage.
        PageClipboardRead result = PageClipboardRead::kDamaged;
        try
        {
            result = LoadPageClipboard(ar, pages);
        }
        catch (const CException&)
        {}
        EXPECT_NE(result, PageClipboardRead::kRead);
        // Pages read before the data ran out must not stay behind in the array.
        EXPECT_EQ(pages.GetSize(), 0);
        EXPECT_EQ(GetProjectFileVersion(), version);
    }
}

TEST_F(PageListTest, OlderDataWithoutSlotFlagsIsRead)
{
    // Before version 248 every slot is stored: no flag bytes.
    ArchiveBytes bytes;
    bytes.U16(240).U16(1);
    // One font: height -12 as 16 bits, then width, two angles and the weight 400, followed by
    // eight single bytes. A reader that expected a flag byte first would be one byte off in all
    // that follows.
    bytes.U16(1).U16(static_cast<unsigned>(-12)).U16(0).U16(0).U16(0).U16(400).U8(0).U8(0).U8(0).U8(0);
    bytes.U8(0).U8(0).U8(0).U8(0);
    // The face name always takes 32 bytes, filled up with zeros, and has no length in front.
    Bytes face(32, 0);
    std::memcpy(face.data(), "Arial", 5);
    bytes.Raw(face);
    // One bitmap, stored by its name, and then an empty page array.
    bytes.U16(1).Str("pic.bmp");
    bytes.Object("CObArray").Count(0);
    CMemFile file;
    const Bytes data = bytes.Get();
    file.Write(data.data(), static_cast<UINT>(data.size()));
    // Writing leaves the position at the end, where the archive would find nothing to read.
    file.SeekToBegin();
    CArchive ar(&file, CArchive::load);
    CObArray pages;
    // The page array comes last, so a good result means that the font and the bitmap took up
    // exactly their bytes. No pages is valid data, not damage.
    EXPECT_EQ(LoadPageClipboard(ar, pages), PageClipboardRead::kRead);
    EXPECT_EQ(pages.GetSize(), 0);
}

TEST_F(PageListTest, TheTimerEnablesPasteWhileTheClipboardHoldsPages)
{
    TestDocument document;
    document.Add("A");
    ScriptedPageList dialog(nullptr, &document, FALSE, 0, FALSE);
    Run(dialog, [&] {
        EXPECT_FALSE(Enabled(dialog, IDC_PAGE_PASTE));
        PutOnClipboard(document.format, TwoPagesBytes());
        // New clipboard data alone does not change the button; the dialog looks at the clipboard
        // again on its timer.
        EXPECT_FALSE(Enabled(dialog, IDC_PAGE_PASTE));
        ::SendMessage(dialog.m_hWnd, WM_TIMER, 1, 0);
        // SendMessage returns only after the timer message was handled, so the result can be
        // checked without waiting for a real tick.
        EXPECT_TRUE(Enabled(dialog, IDC_PAGE_PASTE));
        Click(dialog, IDCANCEL);
    });
}
} // namespace

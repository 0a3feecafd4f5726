// The main window's end of the page list (command 57648) through the real frame offscreen: the
// dialog's working copies take the project's place after OK or Close, the template switches
// follow the template values that were deleted, added and renamed, the chosen pages open
// within the maximum of page windows, and the real dialog is what the command opens.
#include "tests/korvo/app/MainFrameFixture.h"

#include "korvo/app/KorvolibApp.h"
#include "korvo/app/MainFrame.h"
#include "korvo/app/detail/PageListDialogs.h"
#include "korvo/objects/SetValue.h"
#include "korvo/objects/SwitchTemplate.h"
#include "korvo/project/KorvolibDoc.h"
#include "korvo/project/ProjectContent.h"
#include "korvo/screens/KorvolibView.h"
#include "korvo/screens/OnePage.h"
#include "korvo/util/EnterString.h"
#include "lang/Resource.h"

#include "platform/base/Path.h"

#include "platform/ui/ControlMessages.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/StandardIds.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"

#include "tests/platform/ui/BmpBytes.h"
#include "tests/support/DialogSteps.h"
#include "tests/support/TestSupport.h"

#include <functional>
#include <string>
#include <vector>

namespace
{
using korvo::test::MainFrameFixture;

// Gives back what the test prepared, as the dialog would have.
class ScriptedPageList : public PageListDialogs
{
public:
    // Stands in for the modal dialog: counts the call, lets the test's fill write its choices or
    // page copies into the request, then returns the prepared answer at once, so the frame goes on
    // as if a user had closed the dialog.
    int Run(CMainFrame&, CKorvolibDoc& document, PageListRequest& request) override
    {
        ++runs;
        if (fill)
            fill(document, request);
        return answer;
    }
    int runs = 0;
    int answer = IDOK;
    // Empty unless a test sets it, and calling an empty std::function throws, which is why Run
    // checks it first.
    std::function<void(CKorvolibDoc&, PageListRequest&)> fill;
};

// Working copies of every page of the project.
void CopyAll(CKorvolibDoc& document, PageListRequest& request)
{
    const CObArray& pages = document.Content().m_pages;
    for (int i = 0; i < pages.GetSize(); ++i)
    {
        // Copies go in at the same index as their pages, so once they are installed a test can
        // still find a page by its old position.
        const auto* page = static_cast<const COnePage*>(pages.GetAt(i));
        COnePage* copy = page->Clone();
        // The view pointer is carried over explicitly, so the copy that replaces a page refers to
        // the same window as the page did.
        copy->m_pView = page->m_pView;
        request.pages.Add(copy);
    }
    request.edited = TRUE;
}

// Builds a switch to the page named target. Slot 0 holds the enable name and value n sits in slot
// n + 1. The object comes from new, and the callers hand it to an item with AddObject.
CSwitchTemplate* TemplateSwitch(const char* target, std::initializer_list<const char*> slots)
{
    auto* button = new CSwitchTemplate;
    button->m_targetName = target;
    // The lists must be sized before the loop, because SetAt writes only to elements that already
    // exist.
    button->ResizeParameterLists(static_cast<int>(slots.size()));
    int i = 0;
    for (const char* slot : slots)
        button->m_varNames.SetAt(i++, slot);
    return button;
}

// Turns the slot names into plain strings so that a whole switch can be compared with one expected
// list.
std::vector<std::string> Slots(const CSwitchTemplate& button)
{
    std::vector<std::string> slots;
    for (int i = 0; i < button.m_varNames.GetSize(); ++i)
        slots.push_back(button.m_varNames[i].Str());
    return slots;
}

class PageListFrameTest : public MainFrameFixture
{
protected:
    // Page indexes of the open page windows, in the order of the document's view list. Views of
    // another class fail the cast and are skipped. GetNextView moves the position on, so the loop
    // ends after the last view.
    std::vector<int> OpenPages()
    {
        std::vector<int> open;
        POSITION position = project->GetFirstViewPosition();
        while (position)
            if (auto* view = dynamic_cast<CKorvolibView*>(project->GetNextView(position)))
                open.push_back(view->m_nPage);
        return open;
    }
};
} // namespace

TEST_F(PageListFrameTest, TheChosenPagesOpenAndTheOldestCloseBeyondTheMaximum)
{
    ScriptedPageList dialog;
    // Declared after the script it points to, so it is destroyed first when the test ends.
    CSeam<PageListDialogs>::CScoped installed(&dialog);
    frame->SendMessage(WM_COMMAND, CMainFrame::kCmdCloseAllPages, 0);
    AfxPumpWaitingMessages();
    AddPages(4);
    // With page 1 open, opening pages 2 and 3 would make three windows against a maximum of two,
    // so one has to close.
    frame->m_maxPageWindows = 2;
    OpenPage(1);

    dialog.fill = [](CKorvolibDoc&, PageListRequest& request) { request.chosen = {2, 3}; };
    frame->SendMessage(WM_COMMAND, ID_WINDOW_NEW, 0);
    AfxPumpWaitingMessages();
    EXPECT_EQ(OpenPages(), (std::vector<int>{2, 3})) << "page 1's window was the oldest";

    // Close and Cancel open nothing.
    for (const int answer : {PageListDialogs::kClosed, IDCANCEL})
    {
        dialog.answer = answer;
        // A page is still chosen here, so only the answer can keep page 0 from opening.
        dialog.fill = [](CKorvolibDoc&, PageListRequest& request) { request.chosen = {0}; };
        frame->SendMessage(WM_COMMAND, ID_WINDOW_NEW, 0);
        AfxPumpWaitingMessages();
        EXPECT_EQ(OpenPages(), (std::vector<int>{2, 3}));
    }
}

TEST_F(PageListFrameTest, TemplateSwitchesFollowTheValuesAndRemovedPagesAreInstalled)
{
    ScriptedPageList dialog;
    CSeam<PageListDialogs>::CScoped installed(&dialog);
    frame->SendMessage(WM_COMMAND, CMainFrame::kCmdCloseAllPages, 0);
    AfxPumpWaitingMessages();
    CObArray& pages = project->Content().m_pages;
    // The fixture's pages go, so the two added below have indexes 0 and 1. Their windows were
    // closed first, so no view is left showing a deleted page.
    CProjectContent::DeleteObjects(pages);
    auto* templatePage = new COnePage;
    templatePage->m_strName = "T";
    templatePage->m_nFlags = COnePage::kTemplate;
    auto* inner = new COneItem;
    // A switch inside the template itself. Its "@a" and "@b" refer to the template's own values,
    // while "x" is a plain name that a rename must leave alone.
    inner->AddObject(TemplateSwitch("other", {"", "@a", "@b", "x"}));
    templatePage->AddItem(inner);
    auto* user = new COnePage;
    user->m_strName = "U";
    // Both switches start with the same slots and differ only in target, so the second one shows
    // that changes to "T" do not spill over to other templates.
    for (const char* target : {"T", "other"})
    {
        auto* item = new COneItem;
        item->AddObject(TemplateSwitch(target, {"enable", "v0", "v1", "v2"}));
        user->AddItem(item);
    }
    pages.Add(templatePage);
    pages.Add(user);

    // Close still installs edited copies, although it opens no chosen page.
    dialog.answer = PageListDialogs::kClosed;
    dialog.fill = [](CKorvolibDoc& document, PageListRequest& request) {
        CopyAll(document, request);
        // Value 1 deleted, one added; value "a" renamed "z".
        request.changeLists["T"].valueChanges = {1, -1};
        // Renames are listed as pairs, the old name followed by the new one.
        request.changeLists["T"].valueRenames = {"a", "z"};
        // A removed page travels apart from the working copies. It must end up in m_dbObjects2 and
        // not among the project's pages.
        auto* removed = new COnePage;
        removed->m_strName = "GONE";
        removed->m_nDbId = 5;
        removed->m_nFlags = CPageList::kDeletionMark;
        request.removedPages.Add(removed);
    };
    frame->SendMessage(WM_COMMAND, ID_WINDOW_NEW, 0);

    ASSERT_EQ(pages.GetSize(), 2);
    // Read again from the array, because the copies have replaced the pages built above and the
    // earlier pointers must not be used.
    const auto* newUser = static_cast<COnePage*>(pages.GetAt(1));
    const auto* toT = static_cast<CSwitchTemplate*>(newUser->GetItem(0)->GetObject(0));
    const auto* toOther = static_cast<CSwitchTemplate*>(newUser->GetItem(1)->GetObject(0));
    // Deleting value 1 takes out slot 2, "v1", and "v2" moves down into it; the -1 then appends an
    // empty slot, so the switch has four slots again.
    EXPECT_EQ(Slots(*toT), (std::vector<std::string>{"enable", "v0", "v2", ""}));
    EXPECT_EQ(Slots(*toOther), (std::vector<std::string>{"enable", "v0", "v1", "v2"}));
    const auto* newTemplate = static_cast<COnePage*>(pages.GetAt(0));
    const auto* inside = static_cast<CSwitchTemplate*>(newTemplate->GetItem(0)->GetObject(0));
    EXPECT_EQ(Slots(*inside), (std::vector<std::string>{"", "@z", "@b", "x"}));
    const CObArray& removed = project->Content().m_dbObjects2;
    ASSERT_EQ(removed.GetSize(), 1);
    EXPECT_EQ(static_cast<COnePage*>(removed.GetAt(0))->m_strName, "GONE");
    EXPECT_TRUE(frame->m_configChanged[CMainFrame::kPagesChanged]);
}

TEST_F(PageListFrameTest, TheCommandOpensThePageListOverTheProject)
{
    frame->SendMessage(WM_COMMAND, CMainFrame::kCmdCloseAllPages, 0);
    AfxPumpWaitingMessages();
    AddPages(3); // "PAGE", "Page 0", "Page 1", "Page 2"
    korvo::test::DialogSteps steps;
    // The step is queued before the command is sent, because SendMessage does not return until the
    // modal dialog has closed.
    steps.Add([] {
        HWND dialog = ::GetActiveWindow();
        ASSERT_NE(::GetDlgItem(dialog, IDC_PAGE_LIST), nullptr);
        auto* list = static_cast<CListBox*>(CWnd::FromHandle(::GetDlgItem(dialog, IDC_PAGE_LIST)));
        EXPECT_EQ(list->GetCount(), 4);
        list->SetSel(-1, FALSE);
        // Selecting from code sends no LBN_SELCHANGE, so the notification is sent by hand to let
        // the dialog take note of the selection.
        list->SetSel(list->FindStringExact(-1, "Page 2"), TRUE);
        ::SendMessage(dialog, WM_COMMAND, MAKEWPARAM(IDC_PAGE_LIST, LBN_SELCHANGE), 0);
        ::SendMessage(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    frame->SendMessage(WM_COMMAND, ID_WINDOW_NEW, 0);
    AfxPumpWaitingMessages();
    EXPECT_TRUE(steps.Done());
    // "PAGE" has index 0, so "Page 2" is page 3.
    EXPECT_EQ(OpenPages(), (std::vector<int>{3}));
    EXPECT_EQ(project->Content().m_pages.GetSize(), 4) << "choosing changes no page";
}

TEST_F(PageListFrameTest, PagesPastedFromAnotherProjectBringTheirFontsAndBitmapsAndAreNamed)
{
    frame->SendMessage(WM_COMMAND, CMainFrame::kCmdCloseAllPages, 0);
    AfxPumpWaitingMessages();
    const std::string bitmapFile = korvo::test::NewTestFolder() + "/valve.bmp";
    korvo::test::WriteBytes(bitmapFile,
                            korvo::test::BmpFile(4, 4, 24, false, {}, [](int, int) { return 0x0000FFul; }));
    LOGFONT font{};
    font.lfHeight = -31;
    std::strcpy(font.lfFaceName, "DejaVu Serif");
    auto* button = new CSetValue;
    // The button stores only a number into the application's font table. The same number may mean
    // another font, or none, in another project, so a paste has to carry the font itself; the
    // bitmap below works the same way.
    button->m_nFont = static_cast<WORD>(app->AddFont(font));
    button->m_nBitmap = static_cast<WORD>(app->AddBitmap(SystemPath(bitmapFile)));
    auto* item = new COneItem;
    item->AddObject(button);
    auto* source = new COnePage;
    source->m_strName = "Valves";
    source->AddItem(item);
    project->Content().m_pages.Add(source);
    // Searches by face name, since a font's number need not stay the same, and passes over table
    // entries without a font.
    auto hasFace = [this] {
        for (int i = 0; i < app->GetFontCount(); ++i)
            if (const LOGFONT* log = app->GetFontLog(i);
                log && std::strcmp(log->lfFaceName, "DejaVu Serif") == 0)
                return true;
        return false;
    };
    // Shows that the font was there to begin with, so that its absence after the new project means
    // something.
    ASSERT_TRUE(hasFace());

    // Copied with the page list.
    {
        korvo::test::DialogSteps steps;
        steps.Add([] {
            HWND dialog = ::GetActiveWindow();
            auto* list = static_cast<CListBox*>(CWnd::FromHandle(::GetDlgItem(dialog, IDC_PAGE_LIST)));
            list->SetSel(-1, FALSE);
            list->SetSel(list->FindStringExact(-1, "Valves"), TRUE);
            ::SendMessage(dialog, WM_COMMAND, MAKEWPARAM(IDC_PAGE_LIST, LBN_SELCHANGE), 0);
            ::SendMessage(dialog, WM_COMMAND, MAKEWPARAM(IDC_PAGE_COPY, BN_CLICKED), 0);
            ::SendMessage(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        });
        frame->SendMessage(WM_COMMAND, ID_WINDOW_NEW, 0);
        EXPECT_TRUE(steps.Done());
    }

    // Another project: a new one takes the place of this one, and the font and bitmap leave
    // the tables with the pages that used them.
    project->SetModifiedFlag(FALSE);
    // With both change marks cleared, the new project can be started without a question about
    // unsaved changes.
    project->m_settingsChanged = FALSE;
    frame->SendMessage(WM_COMMAND, ID_FILE_NEW, 0);
    AfxPumpWaitingMessages();
    // Fetched again before use, since the fixture's pointer belongs to the project that was just
    // replaced.
    project = dynamic_cast<CKorvolibDoc*>(app->GetProjectDocument());
    ASSERT_NE(project, nullptr);
    CObArray& newPages = project->Content().m_pages;
    for (int i = 0; i < newPages.GetSize(); ++i)
        ASSERT_NE(static_cast<COnePage*>(newPages.GetAt(i))->m_strName, "Valves");
    ASSERT_FALSE(hasFace());
    const int pagesBefore = newPages.GetSize();

    // Pasted with the page list: the name is asked, starting with the copied page's.
    HWND pageList = nullptr;
    // Declared outside the steps, because one step fills it and the check after the dialog has
    // closed reads it.
    CString askedWith;
    {
        korvo::test::DialogSteps steps;
        steps.Add([&] {
            // The paste is posted, not sent: a sent message would hold this step until the name
            // dialog closed, while that dialog waits for the next step to answer it.
            pageList = ::GetActiveWindow();
            ::PostMessage(pageList, WM_COMMAND, MAKEWPARAM(IDC_PAGE_PASTE, BN_CLICKED), 0);
        });
        steps.Add([&] {
            HWND entry = ::GetActiveWindow();
            ASSERT_NE(entry, pageList);
            // The proposed name must be read before the next line overwrites it.
            CWnd::FromHandle(entry)->GetDlgItemText(CEnterString::kTextId, askedWith);
            CWnd::FromHandle(entry)->SetDlgItemText(CEnterString::kTextId, "Copied valves");
            ::SendMessage(entry, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        });
        steps.Add([&] { ::SendMessage(pageList, WM_COMMAND, MAKEWPARAM(IDCLOSE, BN_CLICKED), 0); });
        frame->SendMessage(WM_COMMAND, ID_WINDOW_NEW, 0);
        EXPECT_TRUE(steps.Done());
    }
    EXPECT_EQ(askedWith, "Valves");
    ASSERT_EQ(newPages.GetSize(), pagesBefore + 1);
    // The pasted page is appended, so its index is the earlier page count.
    const auto* pasted = static_cast<COnePage*>(newPages.GetAt(pagesBefore));
    EXPECT_EQ(pasted->m_strName, "Copied valves");
    ASSERT_EQ(pasted->GetItemCount(), 1);
    const auto* pastedButton = dynamic_cast<CSetValue*>(pasted->GetItem(0)->GetObject(0));
    ASSERT_NE(pastedButton, nullptr);
    // Looked up through the number on the pasted button, so the check holds whichever table entry
    // the font received.
    const LOGFONT* pastedFont = app->GetFontLog(pastedButton->m_nFont);
    ASSERT_NE(pastedFont, nullptr);
    EXPECT_STREQ(pastedFont->lfFaceName, "DejaVu Serif");
    EXPECT_EQ(pastedFont->lfHeight, -31);
    EXPECT_EQ(app->GetBitmapName(pastedButton->m_nBitmap), SystemPath(bitmapFile));
    // The name alone could match without a picture, so the bitmap must be loaded as well.
    EXPECT_NE(app->GetBitmap(pastedButton->m_nBitmap), nullptr);
}

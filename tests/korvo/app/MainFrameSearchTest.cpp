// The object search and the project information: the name comparison, the hit lists of every
// kind, the walk through the hits on the real main window (page windows, the mark, the question
// at the ends), the search dialog, the instance channel's find under the search's rule, the
// active page, and the project information's counts that close only once they are shown.
#include "korvo/app/KorvolibApp.h"
#include "korvo/app/MainFrame.h"
#include "korvo/app/ObjectSearch.h"
#include "korvo/app/ProjectInfo.h"
#include "korvo/app/detail/FindDlg.h"
#include "korvo/events/AlarmServices.h"
#include "korvo/model/PMaker.h"
#include "korvo/objects/DynText.h"
#include "korvo/objects/Text.h"
#include "korvo/project/KorvolibDoc.h"
#include "korvo/project/ProjectContent.h"
#include "korvo/screens/KorvolibView.h"
#include "korvo/screens/OneItem.h"
#include "korvo/screens/OnePage.h"
#include "korvo/screens/PMakerInfoDlg.h"

#include "lang/Resource.h"

#include "platform/ui/ControlMessages.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/StandardIds.h"
#include "platform/ui/WinUser.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"

#include "tests/korvo/app/MainFrameFixture.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ModalSteps.h"
#include "tests/support/Screenshot.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace
{
// A dynamic text whose value slot (1) and enable slot (0) name the variables given.
CDynText* Value(const char* variable, const char* enable = nullptr, LONG left = 10)
{
    auto* object = new CDynText;
    object->SetRect(RECT{left, 10, left + 80, 30});
    if (variable)
        object->SetVarName(CDynText::kValueSlot, variable);
    if (enable)
        object->SetVarName(0, enable);
    return object;
}

COneItem* Item(const char* name, std::initializer_list<CKisRect*> objects, LONG top = 20)
{
    auto* item = new COneItem;
    item->m_strName = name;
    item->m_rect = RECT{20, top, 220, top + 60};
    item->m_rcDesign = DESIGNRECT{static_cast<SHORT>(top), 20, static_cast<SHORT>(top + 60), 220};
    for (CKisRect* object : objects)
        item->AddObject(object);
    return item;
}

COnePage* Page(const char* name, std::initializer_list<COneItem*> items, BYTE flags = 0)
{
    auto* page = new COnePage;
    page->m_strName = name;
    page->m_rcPage = RECT{0, 0, 800, 600};
    page->m_crBack = RGB(255, 255, 255);
    page->m_nFlags = flags;
    for (COneItem* item : items)
        page->AddItem(item);
    return page;
}

struct PageList
{
    ~PageList()
    {
        for (int i = 0; i < pages.GetSize(); ++i)
            delete pages.GetAt(i);
    }
    CObArray pages;
};

std::vector<std::pair<int, int>> Hits(const COnePage& page)
{
    std::vector<std::pair<int, int>> hits;
    for (int i = 0; i < page.m_hitItems.GetSize(); ++i)
        hits.emplace_back(static_cast<int>(page.m_hitItems[i]), static_cast<int>(page.m_hitObjects[i]));
    return hits;
}
} // namespace

TEST(MatchNameTest, ComparesByTheFlags)
{
    const std::string longName = std::string(250, 'x') + "Pump1";       // "Pump1" ends at byte 255
    const std::string longerName = std::string(252, 'x') + "Pump1";     // it crosses the cut
    const std::string accentAtCut = std::string(254, 'a') + "\xC3\xA9"; // "é" at bytes 254-255
    const struct
    {
        int flags;
        std::string candidate;
        const char* text;
        BOOL expected;
    } rows[] = {
        {0, "Boiler.TI1", "ti1", TRUE},
        {0, "boiler.ti10", "TI1", TRUE},
        {0, "Boiler.TE1", "TI1", FALSE},
        {0, "\xC3\x96lpumpe", "\xC3\xB6L", TRUE}, // "Ölpumpe" holds "öL" in any case
        {0, "anything", "", TRUE},
        {0, longName, "PUMP1", TRUE},
        {0, longerName, "PUMP1", FALSE},
        {0, accentAtCut, "\xC3\x89", FALSE}, // the cut never keeps half a character
        {1, "Boiler.TI1", "ti1", FALSE},
        {1, "Boiler.TI1", "TI1", TRUE},
        {1, longerName, "Pump1", TRUE},
        {2, "ti1", "TI1", TRUE},
        {2, "TI10", "TI1", FALSE},
        {2, "\xC3\xB6lpumpe", "\xC3\x96LPUMPE", TRUE}, // "ölpumpe" is "ÖLPUMPE" ignoring case
        {2, "Ti1", "tI1", TRUE},
        {3, "TI1", "ti1", FALSE},
        {3, "TI1", "TI1", TRUE},
        {3, "TI1 ", "TI1", FALSE},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(std::to_string(row.flags) + " " + row.candidate + " / " + row.text);
        EXPECT_EQ(MatchName(row.flags, row.candidate.c_str(), row.text), row.expected);
    }
}

TEST(ObjectSearchTest, EachKindFindsItsNamesWithOneHitPerObjectOrPerItem)
{
    PageList list;
    // Item 0: two objects on TI1, one only with an enable variable TI1; item 1 named TI1 with
    // a static text; item 2 on TE1.
    list.pages.Add(
        Page("Boiler", {Item("Valves", {Value("TI1"), Value("ti1", nullptr, 100), Value("X", "TI1", 190)}),
                        Item("TI1", {new CText}), Item("Other", {Value("TE1")})}));
    list.pages.Add(Page("Empty", {}));
    const struct
    {
        int kind;
        int flags;
        std::vector<std::pair<int, int>> hits;
    } rows[] = {
        {2, 0, {{0, 0}, {0, 1}}},
        {1, 0, {{0, -1}}},
        {4, 0, {{0, 0}, {0, 1}, {0, 2}}},
        {3, 0, {{0, -1}}},
        {5, 0, {{1, -1}}},
        {2, kMatchCase, {{0, 0}}},
        {2, kMatchWhole | kMatchCase, {{0, 0}}},
        {5, kMatchWhole, {{1, -1}}},
        {0, 0, {}}, // no such kind: nothing
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE("kind " + std::to_string(row.kind) + " flags " + std::to_string(row.flags));
        const int pages = SearchPages(list.pages, list.pages.GetSize(), FALSE, row.kind, row.flags, "TI1");
        EXPECT_EQ(pages, row.hits.empty() ? 0 : 1);
        EXPECT_EQ(Hits(*static_cast<COnePage*>(list.pages.GetAt(0))), row.hits);
        EXPECT_TRUE(Hits(*static_cast<COnePage*>(list.pages.GetAt(1))).empty());
    }
}

TEST(ObjectSearchTest, RunModeLeavesOutTemplatesAndThePagesOpenedDuringTheRun)
{
    PageList list;
    list.pages.Add(Page("Unit", {Item("a", {Value("LEVEL")})}, COnePage::kTemplate));
    list.pages.Add(Page("Plant", {Item("b", {Value("LEVEL")})}));
    list.pages.Add(Page("Opened in the run", {Item("c", {Value("LEVEL")})}));
    // Stale hits behind the searched pages stay as they are; those within are emptied.
    auto* opened = static_cast<COnePage*>(list.pages.GetAt(2));
    opened->m_hitItems.Add(7);
    opened->m_hitObjects.Add(static_cast<DWORD>(-1));

    EXPECT_EQ(SearchPages(list.pages, 2, TRUE, 2, 0, "level"), 1);
    EXPECT_TRUE(Hits(*static_cast<COnePage*>(list.pages.GetAt(0))).empty());
    EXPECT_EQ(Hits(*static_cast<COnePage*>(list.pages.GetAt(1))), (std::vector<std::pair<int, int>>{{0, 0}}));
    EXPECT_EQ(Hits(*opened), (std::vector<std::pair<int, int>>{{7, -1}}));
    // Outside run mode every page is searched, templates too.
    EXPECT_EQ(SearchPages(list.pages, 3, FALSE, 2, 0, "level"), 3);
}

namespace
{
class MainFrameSearchTest : public korvo::test::MainFrameFixture
{
protected:
    void SetUp() override
    {
        MainFrameFixture::SetUp();
        // The new project's own page goes with its window: the search's pages are these.
        frame->SendMessage(WM_COMMAND, CMainFrame::kCmdCloseAllPages, 0);
        AfxPumpWaitingMessages();
        CObArray& pages = project->Content().m_pages;
        for (int i = 0; i < pages.GetSize(); ++i)
            delete pages.GetAt(i);
        pages.RemoveAll();
        pages.Add(Page("Boiler", {Item("Valves", {Value("TI1"), Value("Boiler.TI1", nullptr, 100)})}));
        pages.Add(Page("Nothing", {Item("Other", {Value("TE1")})}));
        pages.Add(Page("Pumps", {Item("Pump", {Value("TI1")}, 20), Item("Tank", {Value("TI1")}, 200)}));
        SetMessageBoxHook([this](const MessageBoxRequest& request) {
            boxes.push_back(request.text.GetString());
            return answer;
        });
    }

    // (page, hit) shown now, with the mark's view.
    std::pair<int, int> Shown() const { return {frame->m_searchPage, frame->m_searchHit}; }

    int answer = IDNO;
};

CString Text(UINT id)
{
    CString text;
    text.LoadString(id);
    return text;
}
} // namespace

TEST_F(MainFrameSearchTest, TheWalkShowsEachHitPageByPageAndAsksAtTheEnds)
{
    EXPECT_FALSE(Update(CMainFrame::kCmdFindNextHit).enabled);
    frame->FindObjects(2, 0, "ti1");
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(Shown(), std::make_pair(0, 0));
    CKorvolibView* boiler = ViewOf(0);
    ASSERT_NE(boiler, nullptr);
    EXPECT_EQ(boiler->m_nMode, CKorvolibView::kModeSearchMark);
    EXPECT_EQ(frame->SearchMarkView(), boiler);
    EXPECT_EQ(frame->GetActivePage(), project->Content().m_pages.GetAt(0));
    EXPECT_TRUE(Update(CMainFrame::kCmdFindNextHit).enabled);
    EXPECT_TRUE(Update(CMainFrame::kCmdFindPreviousHit).enabled);

    // The page without hits is passed over; the mark moves to the new page's view.
    const std::pair<int, int> forward[] = {{0, 1}, {2, 0}, {2, 1}};
    for (const auto& expected : forward)
    {
        frame->SendMessage(WM_COMMAND, CMainFrame::kCmdFindNextHit, 0);
        EXPECT_EQ(Shown(), expected);
    }
    CKorvolibView* pumps = ViewOf(2);
    ASSERT_NE(pumps, nullptr);
    EXPECT_EQ(pumps->m_nMode, CKorvolibView::kModeSearchMark);
    EXPECT_NE(boiler->m_nMode, CKorvolibView::kModeSearchMark);
    korvo::test::SaveScreenshot(frame->m_hWnd, "search-mark.png");

    // At the last hit: Yes goes on from the first page.
    answer = IDYES;
    frame->SendMessage(WM_COMMAND, CMainFrame::kCmdFindNextHit, 0);
    EXPECT_EQ(boxes, std::vector<std::string>{Text(IDP_SEARCH_WRAP).GetString()});
    EXPECT_EQ(Shown(), std::make_pair(0, 0));
    // Backwards from the first hit: Yes goes on from the last page's last hit.
    frame->SendMessage(WM_COMMAND, CMainFrame::kCmdFindPreviousHit, 0);
    EXPECT_EQ(boxes.size(), 2u);
    EXPECT_EQ(Shown(), std::make_pair(2, 1));
    frame->SendMessage(WM_COMMAND, CMainFrame::kCmdFindPreviousHit, 0);
    EXPECT_EQ(Shown(), std::make_pair(2, 0));
    frame->SendMessage(WM_COMMAND, CMainFrame::kCmdFindPreviousHit, 0);
    EXPECT_EQ(Shown(), std::make_pair(0, 1));

    // No ends the walk: the mark goes and both commands are greyed.
    answer = IDNO;
    frame->FindNext();
    frame->FindNext();
    EXPECT_EQ(Shown(), std::make_pair(2, 1));
    frame->FindNext();
    EXPECT_EQ(boxes.size(), 3u);
    EXPECT_EQ(frame->m_searchPagesWithHits, 0);
    EXPECT_NE(ViewOf(2)->m_nMode, CKorvolibView::kModeSearchMark);
    EXPECT_FALSE(Update(CMainFrame::kCmdFindNextHit).enabled);
    EXPECT_FALSE(Update(CMainFrame::kCmdFindPreviousHit).enabled);
}

TEST_F(MainFrameSearchTest, KindOneGivesOneHitPerItemAndNothingFoundSaysSo)
{
    frame->FindObjects(1, kMatchWhole, "TI1");
    // Whole names ignoring case: "Boiler.TI1" is not one.
    EXPECT_EQ(Hits(*project->Content().GetPage(0)), (std::vector<std::pair<int, int>>{{0, -1}}));
    EXPECT_EQ(Hits(*project->Content().GetPage(2)), (std::vector<std::pair<int, int>>{{0, -1}, {1, -1}}));
    EXPECT_EQ(frame->m_searchPagesWithHits, 2);

    frame->FindObjects(2, 0, "nowhere");
    EXPECT_EQ(boxes, std::vector<std::string>{Text(IDP_NOTHING_FOUND).GetString()});
    EXPECT_EQ(frame->m_searchPagesWithHits, 0);
    EXPECT_FALSE(Update(CMainFrame::kCmdFindNextHit).enabled);
    // The mark of the earlier search ended with the new one.
    EXPECT_NE(ViewOf(0)->m_nMode, CKorvolibView::kModeSearchMark);
    for (int p = 0; p < 3; ++p)
        EXPECT_TRUE(Hits(*project->Content().GetPage(p)).empty());
}

TEST_F(MainFrameSearchTest, RunModeSearchesOnlyThePagesOfTheRunStart)
{
    // The hits lie on a template and behind the pages the run started with.
    project->Content().GetPage(0)->m_nFlags = COnePage::kTemplate;
    frame->m_runFlag = 1;
    frame->m_pagesAtStart = 2;
    frame->FindObjects(2, 0, "TI1");
    frame->m_runFlag = 0;
    EXPECT_EQ(boxes, std::vector<std::string>{Text(IDP_NOTHING_FOUND).GetString()});
    EXPECT_EQ(frame->m_searchPagesWithHits, 0);
}

TEST_F(MainFrameSearchTest, TheSearchDialogSearchesOnlyWithATextAndMapsItsChoices)
{
    EXPECT_EQ(CFindDlg::SearchKindOf(0), 2);
    EXPECT_EQ(CFindDlg::SearchKindOf(1), 1);
    EXPECT_EQ(CFindDlg::SearchKindOf(2), 4);
    EXPECT_EQ(CFindDlg::SearchKindOf(3), 3);
    EXPECT_EQ(CFindDlg::SearchKindOf(4), 5);

    korvo::test::ModalSteps steps;
    bool stayedOpen = false;
    steps.Add([&] {
        // An empty text does nothing; the dialog stays.
        HWND dialog = ::GetActiveWindow();
        ::SendMessage(dialog, WM_COMMAND, MAKEWPARAM(IDC_FIND_START, BN_CLICKED), 0);
        stayedOpen = ::IsWindow(dialog) && ::IsWindowVisible(dialog);
        ::SetWindowText(::GetDlgItem(dialog, IDC_FIND_TEXT), "Pump");
        ::SendMessage(::GetDlgItem(dialog, IDC_FIND_KIND), BM_SETCHECK, BST_UNCHECKED, 0);
        ::SendMessage(::GetDlgItem(dialog, IDC_FIND_KIND_NAMES), BM_SETCHECK, BST_CHECKED, 0);
        ::SendMessage(::GetDlgItem(dialog, IDC_FIND_WHOLE), BM_SETCHECK, BST_CHECKED, 0);
        korvo::test::SaveScreenshot(dialog, "find-objects.png");
        ::SendMessage(dialog, WM_COMMAND, MAKEWPARAM(IDC_FIND_START, BN_CLICKED), 0);
    });
    frame->SendMessage(WM_COMMAND, CMainFrame::kCmdFindObjects, 0);
    AfxPumpWaitingMessages();
    EXPECT_TRUE(stayedOpen);
    EXPECT_TRUE(steps.Done());
    // Item names, whole: the item "Pump" of page 2.
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(Shown(), std::make_pair(2, 0));
    EXPECT_EQ(Hits(*project->Content().GetPage(2)), (std::vector<std::pair<int, int>>{{0, -1}}));

    // Without the search right the command opens nothing.
    UseLevel(3, {});
    EXPECT_FALSE(Update(CMainFrame::kCmdFindObjects).enabled);
    frame->SendMessage(WM_COMMAND, CMainFrame::kCmdFindObjects, 0);
    EXPECT_EQ(::GetActiveWindow(), frame->m_hWnd);
}

TEST_F(MainFrameSearchTest, AFindFromAnotherProgramRunsOnlyUnderTheSearchRule)
{
    korvo::test::LogCapture log;
    frame->m_accessLevel = 19;
    EXPECT_TRUE(app->OnDDECommand("[FindObject(\"Pump\")]"));
    EXPECT_EQ(frame->m_searchPagesWithHits, 0);
    EXPECT_EQ(ViewOf(2), nullptr);
    EXPECT_NE(log.Text().find("Refused at access level 19: command 1222"), std::string::npos) << log.Text();

    frame->m_accessLevel = 0;
    EXPECT_TRUE(app->OnDDECommand("[FindObject(\"Pump\")]"));
    EXPECT_EQ(Shown(), std::make_pair(2, 0));
    EXPECT_NE(ViewOf(2), nullptr);
}

TEST_F(MainFrameSearchTest, TheActivePageIsThatOfTheActivePageWindow)
{
    EXPECT_EQ(frame->GetActivePage(), nullptr);
    OpenPage(2);
    EXPECT_EQ(frame->GetActivePage(), project->Content().GetPage(2));
    OpenPage(1);
    EXPECT_EQ(frame->GetActivePage(), project->Content().GetPage(1));
    // A page the list no longer holds is none.
    ViewOf(1)->m_nPage = 7;
    EXPECT_EQ(frame->GetActivePage(), nullptr);
    ViewOf(7)->m_nPage = 1;
}

namespace
{
// Holds the count until the test lets it go, so that the dialog's state before the counts is
// seen for sure.
class HeldProjectInfo : public CProjectInfo
{
public:
    using CProjectInfo::CProjectInfo;
    std::promise<void> release;

protected:
    void CountContents() override
    {
        release.get_future().wait();
        CProjectInfo::CountContents();
    }
};
} // namespace

TEST_F(MainFrameSearchTest, TheProjectInformationClosesOnlyOnceItsCountsAreShown)
{
    project->m_projectPath = "C:\\Plant\\Plant.kpr";
    project->m_folder = "C:\\Plant\\";
    project->Content().m_systemPath = "c:\\plant\\Plant.KSF";
    project->Content().m_dataFilePath = "D:\\Data\\Plant.KDF";
    project->m_layoutPath = "C:\\Plant\\Plant.KWL";
    project->Content().m_relativePaths = TRUE;

    HeldProjectInfo dialog(frame, *project, "");
    korvo::test::ModalSteps steps;
    std::vector<std::string> seen;
    steps.Add([&] {
        HWND window = ::GetActiveWindow();
        seen.push_back(::IsWindowEnabled(::GetDlgItem(window, IDOK)) ? "ok enabled" : "ok disabled");
        ::SendMessage(window, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        ::SendMessage(window, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        seen.push_back(::IsWindow(window) && !dialog.m_bReady ? "still open" : "closed");
        dialog.release.set_value();
    });
    steps.Add([&] {
        HWND window = ::GetActiveWindow();
        // The worker's command may still be on its way; what it posts is delivered here.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!dialog.m_bReady && std::chrono::steady_clock::now() < limit)
        {
            MSG msg;
            if (::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
                ::DispatchMessage(&msg);
            else
                std::this_thread::yield();
        }
        char text[64] = {};
        ::GetWindowText(::GetDlgItem(window, IDC_INFO_PAGES), text, sizeof(text));
        seen.push_back(std::string("pages ") + text);
        korvo::test::SaveScreenshot(window, "project-info.png");
        ::SendMessage(window, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(seen, (std::vector<std::string>{"ok disabled", "still open", "pages 3"}));
    EXPECT_EQ(dialog.m_strProjectFile, "[C:\\Plant\\]Plant.kpr");
    EXPECT_EQ(dialog.m_strDescFile, "[C:\\Plant\\]Plant.KSF");
    EXPECT_EQ(dialog.m_strDataFile, "D:\\Data\\Plant.KDF");
    EXPECT_EQ(dialog.m_strLayoutFile, "[C:\\Plant\\]Plant.KWL");
    EXPECT_EQ(dialog.m_nPages, 3);
    EXPECT_EQ(dialog.m_nItems, 4);
    EXPECT_EQ(dialog.m_nObjects, 5);
}

TEST(ProjectInfoTest, PathsAreShownByThePathModeAndTheWorkListFolder)
{
    ProjectInfoSnapshot snapshot;
    snapshot.baseFolder = "C:\\Plant\\";
    snapshot.files[0] = "C:\\PLANT\\Plant.kpr";
    snapshot.files[1] = "C:\\Plantation\\x.KSF"; // begins with the folder's text only in part
    snapshot.files[2] = "C:\\Plan";
    snapshot.files[3] = "C:\\Plant\\Plant.KWL";
    const struct
    {
        BOOL pathMode;
        BOOL separateLayoutFolder;
        const char* shown[4];
    } rows[] = {
        {FALSE, FALSE, {"C:\\PLANT\\Plant.kpr", "C:\\Plantation\\x.KSF", "C:\\Plan", "C:\\Plant\\Plant.KWL"}},
        {TRUE,
         FALSE,
         {"[C:\\Plant\\]Plant.kpr", "C:\\Plantation\\x.KSF", "C:\\Plan", "[C:\\Plant\\]Plant.KWL"}},
        {TRUE, TRUE, {"[C:\\Plant\\]Plant.kpr", "C:\\Plantation\\x.KSF", "C:\\Plan", "C:\\Plant\\Plant.KWL"}},
    };
    for (const auto& row : rows)
    {
        snapshot.pathMode = row.pathMode;
        snapshot.separateLayoutFolder = row.separateLayoutFolder;
        for (int file = 0; file < 4; ++file)
        {
            SCOPED_TRACE(std::to_string(row.pathMode) + std::to_string(row.separateLayoutFolder) + " " +
                         std::to_string(file));
            EXPECT_EQ(CProjectInfo::ShowPath(snapshot, file), row.shown[file]);
        }
    }
}

TEST_F(MainFrameSearchTest, TheErrorsAndAlarmWindowsOpenAFoundObjectAndAVariablesInformation)
{
    AlarmServices& services = *CSeam<AlarmServices>::Get();
    frame->FindObjects(2, 0, "TI1");
    ASSERT_GT(frame->m_searchPagesWithHits, 0);
    // A line naming item 1 of page 2: the page opens with that item selected, and the search's
    // walk ends.
    services.ShowFoundObject(2, 1);
    CKorvolibView* view = ViewOf(2);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(frame->GetActivePage(), project->Content().GetPage(2));
    ASSERT_EQ(view->m_selItems.GetSize(), 1);
    EXPECT_EQ(view->m_selItems[0], 1);
    EXPECT_EQ(frame->m_searchPagesWithHits, 0);
    // A page the project does not have opens nothing.
    services.ShowFoundObject(9, 0);
    EXPECT_EQ(frame->GetActivePage(), project->Content().GetPage(2));

    CPMaker variable;
    std::vector<std::string> opened;
    korvo::test::ModalSteps steps;
    steps.Add([&] {
        HWND dialog = ::GetActiveWindow();
        opened.push_back(dynamic_cast<CPMakerInfoDlg*>(CWnd::FromHandlePermanent(dialog)) ? "information"
                                                                                          : "other");
        ::SendMessage(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    });
    services.ShowVariableInfo(frame, &variable);
    EXPECT_EQ(opened, std::vector<std::string>{"information"});
}

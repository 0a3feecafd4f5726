// The object search and the project information on the demo project in the whole program.
#include "demo/DemoPlant.h"
#include "korvo/app/KorvolibApp.h"
#include "korvo/app/MainFrame.h"
#include "korvo/project/KorvolibDoc.h"
#include "korvo/project/ProjectContent.h"
#include "korvo/screens/KorvolibView.h"
#include "korvo/screens/OneItem.h"
#include "korvo/screens/OnePage.h"

#include "lang/Resource.h"

#include "platform/ui/ControlMessages.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"

#include "tests/korvo/app/DemoProjectFixture.h"
#include "tests/support/ModalSteps.h"
#include "tests/support/Screenshot.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

namespace
{
using DemoSearchTest = korvo::test::DemoProjectTest;

// The buffer starts zeroed and its size is passed along, so the text is always terminated; a
// caption longer than 127 characters comes back cut to that length.
std::string ItemText(HWND dialog, int id)
{
    char text[128] = {};
    ::GetWindowText(::GetDlgItem(dialog, id), text, sizeof(text));
    return text;
}
} // namespace

TEST_F(DemoSearchTest, SearchingLevelOpensTheOverviewWithTheMark)
{
    // The fixture is used here without a SetUp of its own, so m_frame and m_document stay null
    // until this call; it has to come first.
    OpenDemo(1100, 760);
    // With every page closed beforehand, the page found active further down must have been opened
    // by the search.
    m_frame->SendMessage(WM_COMMAND, CMainFrame::kCmdCloseAllPages, 0);
    AfxPumpWaitingMessages();
    m_boxes.clear();
    // Queued before the command is sent, because the dialog's own loop has to run the step while
    // SendMessage has not yet returned.
    korvo::test::ModalSteps steps;
    steps.Add([] {
        HWND dialog = ::GetActiveWindow();
        ::SetWindowText(::GetDlgItem(dialog, IDC_FIND_TEXT), demo::kLevel);
        ::SendMessage(dialog, WM_COMMAND, MAKEWPARAM(IDC_FIND_START, BN_CLICKED), 0);
    });
    m_frame->SendMessage(WM_COMMAND, CMainFrame::kCmdFindObjects, 0);
    AfxPumpWaitingMessages();
    EXPECT_TRUE(m_boxes.empty());
    COnePage* shown = m_frame->GetActivePage();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->m_strName, "Overview");
    EXPECT_EQ(shown->m_nNumber, demo::kOverviewPage);
    CKorvolibView* view = m_frame->SearchMarkView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->m_nMode, CKorvolibView::kModeSearchMark);
    // The mark blinks white, then black, as its timer gives it.
    view->SendMessage(WM_TIMER, CKorvolibView::kSearchMarkTimer, 0);
    // Sent by hand rather than awaited, so the picture is taken after exactly two ticks, in the
    // black phase.
    view->SendMessage(WM_TIMER, CKorvolibView::kSearchMarkTimer, 0);
    korvo::test::SaveScreenshot(m_frame->m_hWnd, "demo-search-level.png");
    EXPECT_GT(m_frame->m_searchPagesWithHits, 0);
}

TEST_F(DemoSearchTest, TheProjectInformationCountsTheDemo)
{
    OpenDemo(1100, 760);
    const CProjectContent& content = m_document->Content();
    int items = 0;
    int objects = 0;
    for (int p = 0; p < content.m_pages.GetSize(); ++p)
    {
        const COnePage* page = content.GetPage(p);
        items += page->GetItemCount();
        // Items and objects differ because one item can hold several: two items with 1 and 3
        // objects add 2 to items and 4 to objects.
        for (int i = 0; i < page->GetItemCount(); ++i)
            objects += page->GetItem(i)->GetObjectCount();
    }
    // The order must follow the control ids from IDC_INFO_STATIONS to IDC_INFO_OBJECTS, since the
    // texts are read in id order and compared place by place.
    const std::string expected[] = {
        std::to_string(content.m_stations.GetSize()),
        std::to_string(content.m_allVariables.GetSize()),
        std::to_string(content.m_events.GetSize()),
        std::to_string(content.m_pages.GetSize()),
        std::to_string(items),
        std::to_string(objects),
    };
    std::vector<std::string> shown;
    std::string projectFile;
    korvo::test::ModalSteps steps;
    steps.Add([&] {
        HWND dialog = ::GetActiveWindow();
        // The counts come from the worker's command.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // An enabled OK button is taken as the end of the count. Messages are dispatched meanwhile
        // so that the worker's command can arrive; after 30 seconds the loop gives up and the
        // comparison below decides, instead of the test hanging.
        while (!::IsWindowEnabled(::GetDlgItem(dialog, IDOK)) && std::chrono::steady_clock::now() < limit)
        {
            MSG msg;
            if (::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
                ::DispatchMessage(&msg);
            else
                std::this_thread::yield();
        }
        for (int id = IDC_INFO_STATIONS; id <= IDC_INFO_OBJECTS; ++id)
            shown.push_back(ItemText(dialog, id));
        // Read before OK is pressed, while the dialog's controls still exist.
        projectFile = ItemText(dialog, IDC_INFO_PROJECT_FILE);
        korvo::test::SaveScreenshot(dialog, "demo-project-info.png");
        ::SendMessage(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    m_frame->SendMessage(WM_COMMAND, CMainFrame::kCmdProjectInformation, 0);
    AfxPumpWaitingMessages();
    EXPECT_TRUE(steps.Done());
    EXPECT_EQ(shown, std::vector<std::string>(std::begin(expected), std::end(expected)));
    // Equal counts alone would also hold for an empty project, 0 against 0.
    EXPECT_GT(items, 0);
    EXPECT_NE(projectFile.find("Demo.KPR"), std::string::npos) << projectFile;
}

// A graphic library made by the library manager, end to end: the library manager runs as a
// second program in an installation of its own (its build of the object classes never meets
// the main program's in one process) and builds and saves "Tanks" with the item "Tank" (a
// level bar and a value text); the main program loads that file with its load command, inserts
// the tank on a copy of the demo's Overview with the insert command, shows it in run mode, and
// the saved project reads back with the tank and both of its objects.
#include "demo/DemoPlant.h"
#include "korvo/app/detail/KorvoDocTemplate.h"
#include "korvo/engineering/JoinParamDlg.h"
#include "korvo/objects/BarIndicator.h"
#include "korvo/objects/DynText.h"
#include "korvo/screens/KorvolibView.h"
#include "korvo/screens/OneItem.h"
#include "korvo/screens/OnePage.h"
#include "lang/Resource.h"
#include "lang/ids/Screens.h"

#include "platform/base/Path.h"
#include "platform/ui/DocTemplate.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/InputSimulation.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/StandardIds.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"

#include "tests/e2e/ChildProgram.h"
#include "tests/korvo/app/DemoProjectFixture.h"
#include "tests/support/ModalSteps.h"
#include "tests/support/Screenshot.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace
{
class LibraryManagerRoundTripTest : public korvo::test::DemoProjectTest
{
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(OpenDemo(1100, 800)); }

    COnePage* Overview() { return Page(0); }
    CKorvolibView* OpenOverview() { return OpenPage(0); }

    // The library manager builds the library in a scratch installation; its host path.
    static std::string BuildLibrary()
    {
        using namespace std::chrono_literals;
        const std::filesystem::path scratch = korvo::test::NewTestFolder() + "/library-manager";
        for (const char* folder : {"registry", "data", "runtime"})
            std::filesystem::create_directories(scratch / folder);
        std::filesystem::permissions(scratch / "runtime", std::filesystem::perms::owner_all);
        const std::string library = (scratch / "Tanks.klb").string();
        const std::filesystem::path output = scratch / "output.txt";
        korvo::test::Program builder(KORVOLIB_LIBRARY_BUILDER, {},
                                     korvo::test::InstallationEnvironment(
                                         scratch, {"KORVOLIB_BUILD_OUTPUT=" + library,
                                                   // Its one test is never sharded out as this one's shard.
                                                   "GTEST_TOTAL_SHARDS=1", "GTEST_SHARD_INDEX=0"}),
                                     output);
        EXPECT_TRUE(builder.Started());
        // A bound for a hung program, not a measure of its speed.
        EXPECT_TRUE(builder.Wait(300s)) << korvo::test::ReadText(output);
        EXPECT_TRUE(builder.EndedWithZero()) << builder.How() << "\n" << korvo::test::ReadText(output);
        EXPECT_TRUE(std::filesystem::exists(library)) << korvo::test::ReadText(output);
        return library;
    }

    // In the open variable join dialog: the variable's name typed and confirmed.
    static void Join(const char* variable)
    {
        CWnd* dialog = CWnd::FromHandle(::GetActiveWindow());
        ASSERT_NE(dialog->GetDlgItem(IDC_VARIABLE_SEARCH), nullptr) << "no variable join dialog";
        dialog->GetDlgItem(IDC_VARIABLE_SEARCH)->SetWindowText(variable);
        dialog->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    }

    static CListBox& List(HWND dialog, int id)
    {
        return *static_cast<CListBox*>(CWnd::FromHandle(dialog)->GetDlgItem(id));
    }
    // In the open item dialog: the entry of that text chosen in one of its lists.
    static void Select(HWND dialog, int id, const char* text)
    {
        CListBox& list = List(dialog, id);
        const int at = list.FindStringExact(-1, text);
        ASSERT_GE(at, 0) << text;
        list.SetCurSel(at);
        ::SendMessage(dialog, WM_COMMAND, MAKEWPARAM(id, LBN_SELCHANGE),
                      reinterpret_cast<LPARAM>(list.m_hWnd));
    }
};
} // namespace

TEST_F(LibraryManagerRoundTripTest, TheLibraryManagersTankIsInsertedShownRunningAndSavedWithItsObjects)
{
    const std::string library = BuildLibrary();
    ASSERT_FALSE(HasFailure());
    CKorvolibView* view = OpenOverview();
    ASSERT_NE(view, nullptr);
    const int before = Overview()->GetItemCount();

    // The load command: the file chosen; the item dialog that follows is left with Cancel, and
    // the library stays loaded.
    SetFileDialogHook([&](FileDialogRequest& request) {
        request.chosen = {library};
        return TRUE;
    });
    korvo::test::ModalSteps steps;
    steps.Add([] { ::SendMessage(::GetActiveWindow(), WM_COMMAND, IDCANCEL, 0); });
    m_frame->SendMessage(WM_COMMAND, CMainFrame::kCmdLoadLibrary, 0);
    SetFileDialogHook({});
    EXPECT_TRUE(steps.Done());
    ASSERT_EQ(m_frame->m_libraryList.GetSize(), 1) << Why();
    EXPECT_EQ(static_cast<COneLib*>(m_frame->m_libraryList[0])->m_strName, "Tanks");
    EXPECT_EQ(Overview()->GetItemCount(), before);

    // The insert command puts the chosen tank on the Overview.
    steps.Add([] {
        HWND dialog = ::GetActiveWindow();
        Select(dialog, IDC_ITEM_LIBRARIES, "Tanks");
        Select(dialog, IDC_ITEM_ITEMS, "Tank");
        korvo::test::SaveScreenshot(dialog, "library_manager_item_dialog.png");
        ::SendMessage(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    m_frame->SendMessage(WM_COMMAND, CMainFrame::kCmdInsertLibraryItem, 0);
    EXPECT_TRUE(steps.Done());
    ASSERT_EQ(Overview()->GetItemCount(), before + 1);
    COneItem* tank = Overview()->GetItem(before);
    EXPECT_EQ(tank->m_strName, "Tank");
    ASSERT_EQ(tank->GetObjectCount(), 2);
    EXPECT_NE(dynamic_cast<CBarIndicator*>(tank->GetObject(0)), nullptr);
    EXPECT_NE(dynamic_cast<CDynText*>(tank->GetObject(1)), nullptr);
    // The library manager's size, placed at half of it below the plant drawing.
    EXPECT_EQ(tank->GetRect()->right - tank->GetRect()->left, 140);
    EXPECT_EQ(tank->GetRect()->bottom - tank->GetRect()->top, 304);
    const CRect placed(40, 530, 40 + 70, 530 + 152);
    tank->SetRect(placed);
    view->Invalidate();
    AfxPumpWaitingMessages();

    // Run mode wants every dynamic object joined: in the item join dialog (the tank at (10, 10))
    // the bar, then the value text below it, joined to the level.
    steps.Add([] { ::PostMessage(::GetActiveWindow(), WM_LBUTTONDBLCLK, 0, MAKELPARAM(10 + 35, 10 + 50)); });
    steps.Add([] { Join(demo::kLevel); });
    steps.Add([] { ::PostMessage(::GetActiveWindow(), WM_LBUTTONDBLCLK, 0, MAKELPARAM(10 + 35, 10 + 145)); });
    steps.Add([] { Join(demo::kLevel); });
    steps.Add([] { ::SendMessage(::GetActiveWindow(), WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0); });
    const POINT centre = view->PageToClient(placed.CenterPoint());
    SimulateMouse(view->m_hWnd, WM_LBUTTONDOWN, centre, 0);
    SimulateMouse(view->m_hWnd, WM_LBUTTONUP, centre, 0);
    SimulateMouse(view->m_hWnd, WM_LBUTTONDBLCLK, centre, 0);
    SimulateMouse(view->m_hWnd, WM_LBUTTONUP, centre, 0);
    AfxPumpWaitingMessages();
    EXPECT_TRUE(steps.Done());
    tank = Overview()->GetItem(before);
    EXPECT_STREQ(tank->GetObject(0)->GetVarName(CBarIndicator::kMainSlot), demo::kLevel);
    EXPECT_STREQ(tank->GetObject(1)->GetVarName(CDynText::kValueSlot), demo::kLevel);
    const std::string project = m_folder + "/demo/Demo.KPR";
    ASSERT_TRUE(m_document->OnSaveDocument(SystemPath(project))) << Why();

    m_frame->SendMessage(WM_COMMAND, ID_RUN_START_STOP, 0);
    ASSERT_EQ(m_frame->m_runFlag, 1) << Why();
    m_frame->OnRunCycle();
    for (int i = 0; i < 3; ++i)
        Cycle();
    AfxPumpWaitingMessages();
    m_frame->UpdateWindow();
    AfxPumpWaitingMessages();
    korvo::test::SaveScreenshot(m_frame->m_hWnd, "library_manager_tank_running.png");
    EXPECT_EQ(Overview()->GetItem(before)->m_strName, "Tank");
    m_frame->SendMessage(WM_COMMAND, ID_RUN_START_STOP, 0);
    ASSERT_EQ(m_frame->m_runFlag, 0);

    // The saved project holds the tank with both objects.
    CKorvolibDoc saved;
    ASSERT_TRUE(saved.OnOpenDocument(SystemPath(project))) << Why();
    auto* overview = static_cast<COnePage*>(saved.Content().m_pages.GetAt(0));
    ASSERT_EQ(overview->GetItemCount(), before + 1);
    COneItem* read = overview->GetItem(before);
    EXPECT_EQ(read->m_strName, "Tank");
    ASSERT_EQ(read->GetObjectCount(), 2);
    EXPECT_NE(dynamic_cast<CBarIndicator*>(read->GetObject(0)), nullptr);
    EXPECT_NE(dynamic_cast<CDynText*>(read->GetObject(1)), nullptr);
    EXPECT_EQ(read->GetRect()->right - read->GetRect()->left, placed.Width());
    EXPECT_STREQ(read->GetObject(1)->GetVarName(CDynText::kValueSlot), demo::kLevel);
}

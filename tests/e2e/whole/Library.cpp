// The graphic library: the library manager, a program of its own, builds the library "Tanks"
// with the item "Tank" (a level bar over a value text) and saves it beside the plant's project;
// the main program loads that file, the engineer inserts the tank on the plant's first page,
// joins its bar to the DDE level and its text to the OPC level, saves the project, and a fresh
// start of the program that opens it finds the tank with both objects and their variables.
#include "tests/e2e/whole/Driving.h"
#include "tests/e2e/whole/WholeSystem.h"

#include "korvo/engineering/JoinDlg.h"
#include "korvo/objects/BarIndicator.h"
#include "korvo/objects/DynText.h"
#include "korvo/screens/ItemList.h"
#include "korvo/screens/KorvolibView.h"
#include "korvo/screens/OneItem.h"
#include "korvo/screens/OnePage.h"

#include "lang/Resource.h"
#include "lang/ids/Screens.h"

#include "platform/base/MessageQueue.h"
#include "platform/base/Path.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/InputSimulation.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/MDIChildWnd.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/StandardIds.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"

#include "tests/e2e/ChildProgram.h"
#include "tests/support/DialogSteps.h"
#include "tests/support/PngPicture.h"
#include "tests/support/TestSupport.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>

namespace korvo::e2e
{
namespace
{
using test::DialogSteps;

constexpr const char* kLibraryFile = "Tanks.klb";
constexpr const char* kLibrary = "Tanks";
constexpr const char* kItem = "Tank";
// The tank as the library manager sizes it, and its objects in the tank's own coordinates.
constexpr int kItemWidth = 140;
constexpr int kItemHeight = 304;
constexpr POINT kBarMiddle{70, 135};
constexpr POINT kTextMiddle{70, 291};
// The variables of the first step the tank shows: the level the peer serves over each server.
constexpr const char* kBarVariable = "DDE_LEVEL";
constexpr const char* kTextVariable = "OPC_LEVEL";

// The library manager's windows, in the order its run pictures them (its file, the sequence's
// name, what it shows).
struct ManagerPicture
{
    const char* file;
    const char* name;
    const char* shows;
};
const ManagerPicture kManagerPictures[] = {
    {"lib-e2e-item-properties.png", "library-manager-item-properties",
     "the library manager's item properties: the new item named Tank, 140 by 304, placed at its own size"},
    {"lib-e2e-organizer.png", "library-manager-organizer",
     "the library manager's organiser: the group Tanks with its item Tank"},
    {"lib-e2e-item-window.png", "library-manager-item-editor",
     "the library manager's item window of Tank: a level bar over a value text"},
    {"lib-e2e-tank.png", "library-manager-main-window",
     "the library manager's main window with the item window of Tank, the layout stored"},
    {"lib-e2e-kinds-window.png", "library-manager-kinds",
     "the library manager's item window of Shapes, the last of the items that hold one object of every kind"},
};

template <class Dialog> Dialog* Active()
{
    return dynamic_cast<Dialog*>(ActiveWindow());
}

// A click on the entry of that text in a list of a dialog.
void ClickEntry(CWnd* dialog, int id, const char* text)
{
    auto* list = static_cast<CListBox*>(dialog->GetDlgItem(id));
    ASSERT_NE(list, nullptr) << id;
    const int at = list->FindStringExact(-1, text);
    ASSERT_GE(at, 0) << text;
    CRect rect;
    ASSERT_NE(list->GetItemRect(at, &rect), LB_ERR) << text;
    ASSERT_TRUE(SimulateClick(list->m_hWnd, Middle(rect))) << text;
    AfxPumpWaitingMessages();
    EXPECT_EQ(list->GetCurSel(), at) << text;
}

std::string SelectedEntry(CWnd* dialog, int id)
{
    auto* list = static_cast<CListBox*>(dialog->GetDlgItem(id));
    CString text;
    if (list && list->GetCurSel() >= 0)
        list->GetText(list->GetCurSel(), text);
    return text.GetString();
}

// A double click at a point of a window's client area, as the mouse gives it.
void DoubleClick(HWND window, POINT point)
{
    SimulateMouse(window, WM_LBUTTONDOWN, point, MK_LBUTTON);
    SimulateMouse(window, WM_LBUTTONUP, point, 0);
    SimulateMouse(window, WM_LBUTTONDBLCLK, point, MK_LBUTTON);
    SimulateMouse(window, WM_LBUTTONUP, point, 0);
}

// A double click that opens a modal dialog, given once the step has ended, so that the dialog's
// own loop runs the steps that answer it.
void DoubleClickLater(HWND window, POINT point)
{
    ::PostThreadCall(::GetCurrentThreadId(), [window, point] { DoubleClick(window, point); });
}

CKorvolibView* PageView(WholeSystem& system)
{
    CMDIChildWnd* child = system.Frame()->MDIGetActive();
    return child ? dynamic_cast<CKorvolibView*>(child->GetActiveView()) : nullptr;
}

// ---- The library manager ----

// The library manager, started in an installation of its own, builds and saves the library
// (host path); its pictures join the sequence.
std::string BuildTheLibraryInTheManager(WholeSystem& system)
{
    using namespace std::chrono_literals;
    const std::filesystem::path installation = test::NewTestFolder() + "/library-manager";
    for (const char* folder : {"registry", "data", "runtime", "pictures"})
        std::filesystem::create_directories(installation / folder);
    std::filesystem::permissions(installation / "runtime", std::filesystem::perms::owner_all);
    const std::string library = system.Scratch() + "/" + kLibraryFile;
    const std::filesystem::path output = installation / "output.txt";
    test::Program manager(KORVOLIB_LIBRARY_BUILDER, {},
                          test::InstallationEnvironment(
                              installation, {"KORVOLIB_BUILD_OUTPUT=" + library,
                                             "KORVO_SCREENSHOT_DIR=" + (installation / "pictures").string(),
                                             // The items of every kind too, their bitmaps the
                                             // demo's.
                                             std::string("KORVOLIB_BUILD_KINDS=") + KORVO_BUILD_DIR + "/demo",
                                             // Its one test is never sharded out as this one's shard.
                                             "GTEST_TOTAL_SHARDS=1", "GTEST_SHARD_INDEX=0"}),
                          output);
    EXPECT_TRUE(manager.Started());
    // A bound for a hung program, not a measure of its speed.
    EXPECT_TRUE(manager.Wait(300s)) << test::ReadText(output);
    EXPECT_TRUE(manager.EndedWithZero()) << manager.How() << "\n" << test::ReadText(output);
    for (const ManagerPicture& picture : kManagerPictures)
    {
        const std::filesystem::path taken = installation / "pictures" / picture.file;
        if (std::filesystem::exists(taken))
            system.AdoptPicture(taken.string(), picture.name, picture.shows);
        else
            ADD_FAILURE() << "the library manager did not picture " << picture.file;
    }
    EXPECT_TRUE(std::filesystem::exists(library)) << test::ReadText(output);
    std::printf("[files] the library manager saved %s\n", library.c_str());
    return library;
}

// ---- The main program ----

void LoadTheLibrary(WholeSystem& system, const std::string& library)
{
    int asked = 0;
    SetFileDialogHook([&](FileDialogRequest& request) {
        ++asked;
        request.chosen = {library};
        return TRUE;
    });
    // A loaded library offers its items at once; the engineer looks and leaves it for now.
    DialogSteps steps;
    AddUntil(steps, [] { return Active<CItemList>() != nullptr; });
    Add(steps, [&] {
        CItemList* dialog = Active<CItemList>();
        EXPECT_EQ(SelectedEntry(dialog, IDC_ITEM_LIBRARIES), kLibrary);
        EXPECT_EQ(SelectedEntry(dialog, IDC_ITEM_ITEMS), kItem);
        system.Picture(dialog->m_hWnd, "library-loaded",
                       std::string("the main program's library items after the load command read ") +
                           kLibraryFile + ": the library Tanks with its item Tank");
        Click(dialog, IDCANCEL);
    });
    system.Command(CMainFrame::kCmdLoadLibrary);
    SetFileDialogHook({});
    EXPECT_EQ(asked, 1);
    ASSERT_TRUE(steps.Done()) << "the library's items were not offered";
    ASSERT_EQ(system.Frame()->m_libraryList.GetSize(), 1);
    EXPECT_EQ(static_cast<COneLib*>(system.Frame()->m_libraryList[0])->m_strName, kLibrary);
    EXPECT_TRUE(system.TakeBoxes().empty());
}

void CheckTheTank(COnePage& page, int at, bool joined)
{
    ASSERT_LT(at, page.GetItemCount());
    COneItem* tank = page.GetItem(at);
    EXPECT_EQ(tank->m_strName, kItem);
    EXPECT_EQ(tank->GetRect()->right - tank->GetRect()->left, kItemWidth);
    EXPECT_EQ(tank->GetRect()->bottom - tank->GetRect()->top, kItemHeight);
    ASSERT_EQ(tank->GetObjectCount(), 2);
    EXPECT_NE(dynamic_cast<CBarIndicator*>(tank->GetObject(0)), nullptr);
    EXPECT_NE(dynamic_cast<CDynText*>(tank->GetObject(1)), nullptr);
    if (joined)
    {
        EXPECT_STREQ(tank->GetObject(0)->GetVarName(CBarIndicator::kMainSlot), kBarVariable);
        EXPECT_STREQ(tank->GetObject(1)->GetVarName(CDynText::kValueSlot), kTextVariable);
    }
}

// The insert command puts the tank at the top left of what the page window shows.
void InsertTheTank(WholeSystem& system, COnePage& page)
{
    const int before = page.GetItemCount();
    DialogSteps steps;
    AddUntil(steps, [] { return Active<CItemList>() != nullptr; });
    Add(steps, [&] {
        CItemList* dialog = Active<CItemList>();
        ClickEntry(dialog, IDC_ITEM_LIBRARIES, kLibrary);
        ClickEntry(dialog, IDC_ITEM_ITEMS, kItem);
        system.Picture(dialog->m_hWnd, "library-insert-item",
                       "the insert command's library items with Tanks and its item Tank chosen");
        Click(dialog, IDOK);
    });
    system.Command(CMainFrame::kCmdInsertLibraryItem);
    ASSERT_TRUE(steps.Done()) << "the insert command did not offer the library's items";
    ASSERT_EQ(page.GetItemCount(), before + 1);
    ASSERT_NO_FATAL_FAILURE(CheckTheTank(page, before, false));
    system.Picture(
        system.Frame()->m_hWnd, "page-with-tank",
        "the plant's first page in the page editor with the inserted tank selected at its top left");
}

// In the variable join dialog of one object: the variable's name typed and confirmed.
void JoinTo(DialogSteps& steps, WholeSystem& system, const char* variable, std::string picture)
{
    AddUntil(steps, [] {
        CWnd* dialog = ActiveWindow();
        return dialog && dialog->GetDlgItem(IDC_VARIABLE_SEARCH);
    });
    Add(steps, [&system, variable, picture] {
        CWnd* dialog = ActiveWindow();
        CWnd* search = dialog->GetDlgItem(IDC_VARIABLE_SEARCH);
        search->SetFocus();
        search->SetWindowText(variable);
        AfxPumpWaitingMessages();
        if (!picture.empty())
            system.Picture(dialog->m_hWnd, picture,
                           std::string("the variable join dialog of the tank's bar with ") + variable +
                               " typed");
        Click(dialog, IDOK);
    });
}

// A double click on the tank opens its join dialog, where a double click on each object joins it.
void JoinTheTank(WholeSystem& system, COnePage& page, int at)
{
    CKorvolibView* view = PageView(system);
    ASSERT_NE(view, nullptr);
    DialogSteps steps;
    const auto inDialog = [](POINT inItem) {
        return POINT{CJoinDlg::kOrigin + inItem.x, CJoinDlg::kOrigin + inItem.y};
    };
    AddUntil(steps, [] { return Active<CJoinDlg>() != nullptr; });
    Add(steps, [&] { DoubleClickLater(Active<CJoinDlg>()->m_hWnd, inDialog(kBarMiddle)); });
    JoinTo(steps, system, kBarVariable, "variable-join-bar");
    AddUntil(steps, [] { return Active<CJoinDlg>() != nullptr; });
    Add(steps, [&] { DoubleClickLater(Active<CJoinDlg>()->m_hWnd, inDialog(kTextMiddle)); });
    JoinTo(steps, system, kTextVariable, "");
    AddUntil(steps, [] { return Active<CJoinDlg>() != nullptr; });
    Add(steps, [&] {
        CJoinDlg* dialog = Active<CJoinDlg>();
        system.Picture(dialog->m_hWnd, "item-join-tank",
                       std::string("the tank's join dialog: its bar joined to ") + kBarVariable +
                           ", its value text to " + kTextVariable);
        Click(dialog, IDOK);
    });
    const RECT placed = *page.GetItem(at)->GetRect();
    const POINT centre = view->PageToClient(Middle(placed));
    DoubleClick(view->m_hWnd, centre);
    system.Settle();
    ASSERT_TRUE(steps.Done()) << "the tank's join dialog did not take its steps";
    ASSERT_NO_FATAL_FAILURE(CheckTheTank(page, at, true));
}

// The page window draws the tank: its bar and its value text's box stand out from the page and
// from each other.
void CheckTheTankIsDrawn(CKorvolibView& view, COneItem& tank)
{
    const std::string file = test::NewTestFolder() + "/page-window.png";
    ASSERT_TRUE(SaveWindowToPng(view.m_hWnd, SystemPath(file)));
    const test::PngPicture picture(file);
    ASSERT_FALSE(picture.IsEmpty());
    const RECT placed = *tank.GetRect();
    const auto at = [&](int x, int y) {
        const POINT point = view.PageToClient(POINT{placed.left + x, placed.top + y});
        return picture.Pixel(point.x, point.y);
    };
    const std::uint32_t page = at(kItemWidth + 100, kItemHeight / 2);
    const std::uint32_t bar = at(kBarMiddle.x, kBarMiddle.y);
    // Beside the value's digits, inside the text's box.
    const std::uint32_t text = at(10, kTextMiddle.y);
    EXPECT_NE(bar, page) << std::hex << bar;
    EXPECT_NE(text, page) << std::hex << text;
    EXPECT_NE(text, bar) << std::hex << text;
}

void SaveTheProject(WholeSystem& system)
{
    int asked = 0;
    SetFileDialogHook([&](FileDialogRequest&) {
        ++asked;
        return FALSE;
    });
    system.Command(ID_FILE_SAVE);
    SetFileDialogHook({});
    // The project has its name already.
    EXPECT_EQ(asked, 0);
    EXPECT_FALSE(system.Project()->IsModified());
    EXPECT_EQ(system.Project()->GetPathName(), SystemPath(system.ProjectPath()));
}

COnePage* FirstPage(WholeSystem& system)
{
    CKorvolibDoc* project = system.Project();
    if (!project || project->Content().m_pages.GetSize() == 0)
        return nullptr;
    return static_cast<COnePage*>(project->Content().m_pages.GetAt(0));
}
} // namespace

void BuildLibrary(WholeSystem& system)
{
    Step step("the library manager makes a graphic library and the engineer puts its tank on a page");
    const std::string library = BuildTheLibraryInTheManager(system);
    ASSERT_FALSE(testing::Test::HasFailure());
    ASSERT_TRUE(system.IsRunning());
    // The boxes of the steps before are theirs.
    system.TakeBoxes();

    CKorvolibView* view = PageView(system);
    ASSERT_NE(view, nullptr) << "no page window is open";
    COnePage* page = FirstPage(system);
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(view->m_pPage, page);
    const int at = page->GetItemCount();
    ASSERT_NO_FATAL_FAILURE(LoadTheLibrary(system, library));
    ASSERT_NO_FATAL_FAILURE(InsertTheTank(system, *page));
    ASSERT_NO_FATAL_FAILURE(JoinTheTank(system, *page, at));
    ASSERT_NO_FATAL_FAILURE(SaveTheProject(system));
    system.CloseProgram();

    ASSERT_NO_FATAL_FAILURE(system.StartProgram(false));
    // The settings file keeps the library the engineer loaded, and a start loads it again.
    ASSERT_EQ(system.Frame()->m_libraryList.GetSize(), 1);
    EXPECT_EQ(static_cast<COneLib*>(system.Frame()->m_libraryList[0])->m_strName, kLibrary);
    ASSERT_NO_FATAL_FAILURE(system.LogIn(0, plant::kEngineerPassword));
    ASSERT_NO_FATAL_FAILURE(OpenTheSavedProject(system));
    page = FirstPage(system);
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->GetItemCount(), at + 1);
    ASSERT_NO_FATAL_FAILURE(CheckTheTank(*page, at, true));
    view = PageView(system);
    ASSERT_NE(view, nullptr) << "the reopened project shows no page window";
    ASSERT_EQ(view->m_pPage, page);
    ASSERT_NO_FATAL_FAILURE(CheckTheTankIsDrawn(*view, *page->GetItem(at)));
    system.Picture(system.Frame()->m_hWnd, "reopened-page-with-tank",
                   "a fresh start with the saved project opened: the first page holds the tank, its bar and "
                   "value text");
}
} // namespace korvo::e2e

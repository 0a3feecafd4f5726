// The main window's graphic library: command 1109 chooses and loads a library file and lets
// the user insert an item, command 1105 inserts another from the last choice, the program start
// loads the settings file's library silently, and a file that cannot be read is logged (and
// shown only when the user asked for it) and leaves no library.
#include "korvo/app/KorvolibApp.h"
#include "korvo/app/MainFrame.h"
#include "korvo/app/RunServices.h"
#include "korvo/objects/SetValue.h"
#include "korvo/project/GraphicLibraryFile.h"
#include "korvo/screens/OneItem.h"
#include "korvo/screens/OnePage.h"

#include "lang/ids/Screens.h"

#include "platform/base/MemFile.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/ListBox.h"

#include "tests/korvo/app/MainFrameFixture.h"
#include "tests/support/DialogSteps.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ModalSteps.h"
#include "tests/support/Screenshot.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace
{
// Takes the main window's library commands from a file on disk to the page that receives an item.
// The fixture builds groups in memory, writes them through WriteGraphicLibrary into the test's
// folder, and the tests hand that path to the frame through a file dialog hook or
// m_graphicLibraryPath. Steps are queued in ModalSteps before a command is sent, because the send
// does not return while a modal dialog it opened is still waiting. Results are read from the
// frame's list and last choice, the page's items, the settings file and the log.
class MainFrameLibraryTest : public korvo::test::MainFrameFixture
{
protected:
    // A library of "Tanks" (Tank, Small tank) and "Pumps" (Pump), each item a start button in a
    // font of its own, written where the test's folder is; its host path.
    std::string WriteLibrary(const char* name = "plant.klb")
    {
        CObArray libraries;
        const auto group = [&](const char* groupName, std::vector<const char*> items) {
            auto* library = new COneLib;
            library->m_strName = groupName;
            for (const char* itemName : items)
            {
                auto* item = new COneItem;
                item->m_strName = itemName;
                item->m_rcDesign = DESIGNRECT{0, 0, 60, 30};
                item->m_rect = RECT{0, 0, 60, 30};
                auto* button = new CSetValue;
                button->SetRect(RECT{0, 0, 60, 30});
                button->m_caption = itemName;
                LOGFONT font{};
                font.lfHeight = -12;
                std::snprintf(font.lfFaceName, LF_FACESIZE, "Face %s", itemName);
                // The button holds an index into the application's font table, not the font
                // itself. The face name comes from the item, "Face Pump" for Pump, so a test can
                // tell whose font an index leads to.
                button->m_nFont = static_cast<WORD>(app->AddFont(font));
                item->AddObject(button);
                library->AddItem(item);
            }
            libraries.Add(library);
        };
        group("Tanks", {"Tank", "Small tank"});
        group("Pumps", {"Pump"});
        CMemFile file;
        {
            CArchive ar(&file, CArchive::store);
            WriteGraphicLibrary(ar, libraries, *app);
            // The archive buffers its output, so it is closed before the memory file's bytes are
            // read. The file is declared outside this block to outlive the archive.
            ar.Close();
        }
        // CObArray does not own the objects it points to, so the groups are deleted by hand, and
        // only after they have been written.
        for (int i = 0; i < libraries.GetSize(); ++i)
            delete libraries[i];
        const std::string path = folder + "/" + name;
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete when the path is returned.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(file.GetData()),
                   static_cast<std::streamsize>(file.GetLength()));
        return path;
    }

    std::vector<std::string> PageItemNames(int index) const
    {
        std::vector<std::string> names;
        const auto* page = static_cast<COnePage*>(project->Content().m_pages.GetAt(index));
        for (int i = 0; i < page->GetItemCount(); ++i)
            names.emplace_back(page->GetItem(i)->m_strName);
        return names;
    }

    static CListBox& List(HWND dialog, int id)
    {
        // The control is dereferenced without a check: the dialog must be open and must contain a
        // list box with this id.
        return *static_cast<CListBox*>(CWnd::FromHandle(dialog)->GetDlgItem(id));
    }
    // Chooses library and item in the open item dialog and confirms it.
    static void Choose(int library, int item, const char* picture = nullptr)
    {
        // The dialog is found as the active window, so this has to run from a modal step while the
        // item dialog is in front.
        HWND dialog = ::GetActiveWindow();
        // SetCurSel sends no notification, so LBN_SELCHANGE is sent by hand. It comes before the
        // item is selected, because the item index counts within the chosen library.
        List(dialog, IDC_ITEM_LIBRARIES).SetCurSel(library);
        ::SendMessage(dialog, WM_COMMAND, MAKEWPARAM(IDC_ITEM_LIBRARIES, LBN_SELCHANGE),
                      reinterpret_cast<LPARAM>(List(dialog, IDC_ITEM_LIBRARIES).m_hWnd));
        List(dialog, IDC_ITEM_ITEMS).SetCurSel(item);
        // The picture is taken with both selections made and before OK closes the dialog.
        if (picture)
            korvo::test::SaveScreenshot(dialog, picture);
        ::SendMessage(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    }

    // gtest constructs a new fixture for each test, so NewTestFolder is called again for each one.
    std::string folder = korvo::test::NewTestFolder();
};
} // namespace

TEST_F(MainFrameLibraryTest, LoadingAskedForChoosesTheFileAndInsertsAnItemAndTheNextInsertStartsFromIt)
{
    const std::string path = WriteLibrary();
    AddPages(1);
    ASSERT_NE(OpenPage(0), nullptr);

    FileDialogRequest asked;
    // The hook answers in place of the file dialog. It copies the request so that title, filters
    // and flags can be checked after the command has returned.
    SetFileDialogHook([&](FileDialogRequest& request) {
        asked = request;
        request.chosen = {path};
        return TRUE;
    });
    korvo::test::ModalSteps steps;
    steps.Add([] { Choose(1, 0, "library_item_dialog.png"); });
    frame->SendMessage(WM_COMMAND, CMainFrame::kCmdLoadLibrary, 0);
    // The hook refers to this test's locals, so it is removed as soon as the command is done.
    SetFileDialogHook({});
    EXPECT_TRUE(steps.Done());
    EXPECT_TRUE(asked.open);
    EXPECT_EQ(asked.title, "Load Graphic Library");
    EXPECT_EQ(asked.defaultExtension, "klb");
    // An assertion rather than an expectation, because the next line reads the first filter.
    ASSERT_FALSE(asked.filters.empty());
    EXPECT_EQ(asked.filters[0].second, "*.klb");
    EXPECT_TRUE(asked.flags & OFN_FILEMUSTEXIST);
    EXPECT_TRUE(asked.flags & OFN_HIDEREADONLY);

    EXPECT_EQ(frame->m_graphicLibraryPath, SystemPath(path));
    ASSERT_EQ(frame->m_libraryList.GetSize(), 2);
    EXPECT_EQ(frame->m_lastLibrary, 1);
    EXPECT_EQ(frame->m_lastLibraryItem, 0);
    // Choose(1, 0) took group 1, "Pumps", and its item 0, which is "Pump".
    EXPECT_EQ(PageItemNames(0), std::vector<std::string>{"Pump"});
    EXPECT_TRUE(Update(CMainFrame::kCmdInsertLibraryItem).enabled);

    // The next insertion opens on the last choice.
    steps.Add([] {
        HWND dialog = ::GetActiveWindow();
        EXPECT_EQ(List(dialog, IDC_ITEM_LIBRARIES).GetCurSel(), 1);
        EXPECT_EQ(List(dialog, IDC_ITEM_ITEMS).GetCurSel(), 0);
        Choose(0, 1);
    });
    frame->SendMessage(WM_COMMAND, CMainFrame::kCmdInsertLibraryItem, 0);
    EXPECT_TRUE(steps.Done());
    // Choose(0, 1) took "Small tank" from "Tanks", and it is added after the first item. The extra
    // parentheses keep the macro from splitting the braced list at its comma.
    EXPECT_EQ(PageItemNames(0), (std::vector<std::string>{"Pump", "Small tank"}));
    EXPECT_EQ(frame->m_lastLibrary, 0);
    EXPECT_EQ(frame->m_lastLibraryItem, 1);

    // A cancelled file dialog changes nothing.
    SetFileDialogHook([](FileDialogRequest&) { return FALSE; });
    frame->SendMessage(WM_COMMAND, CMainFrame::kCmdLoadLibrary, 0);
    SetFileDialogHook({});
    EXPECT_EQ(frame->m_libraryList.GetSize(), 2);
    EXPECT_EQ(frame->m_lastLibrary, 0);

    // The settings file names the library for the next start.
    frame->m_graphicLibraryPath.Empty();
    // The path in memory was emptied first, so it can only come back from the file. The test never
    // saves the settings itself: the load command must have done it.
    frame->LoadCofFile();
    EXPECT_EQ(frame->m_graphicLibraryPath, SystemPath(path));
}

// A valid library file without groups, chosen after another was in use: nothing to insert, but
// the settings file names it, so the next start does not load the old library again.
TEST_F(MainFrameLibraryTest, AChosenLibraryWithoutGroupsIsTheOneTheNextStartLoads)
{
    const std::string previous = WriteLibrary();
    frame->m_graphicLibraryPath = SystemPath(previous);
    // Puts the earlier library into the settings file, so that a command that fails to save would
    // be noticed below.
    frame->SaveCofFile(FALSE);
    CObArray none;
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        WriteGraphicLibrary(ar, none, *app);
        ar.Close();
    }
    const std::string empty = folder + "/empty.klb";
    std::ofstream(empty, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.GetData()), static_cast<std::streamsize>(file.GetLength()));
    SetFileDialogHook([&](FileDialogRequest& request) {
        request.chosen = {empty};
        return TRUE;
    });
    frame->SendMessage(WM_COMMAND, CMainFrame::kCmdLoadLibrary, 0);
    SetFileDialogHook({});
    EXPECT_EQ(frame->m_libraryList.GetSize(), 0);
    frame->m_graphicLibraryPath.Empty();
    frame->LoadCofFile();
    // If choosing the empty library had not been saved, the file would still name the previous one
    // here.
    EXPECT_EQ(frame->m_graphicLibraryPath, SystemPath(empty));
}

TEST_F(MainFrameLibraryTest, AFileThatCannotBeReadIsLoggedAndShownOnlyWhenAskedAndLeavesNoLibrary)
{
    const std::string good = WriteLibrary();
    const auto writeBytes = [&](const char* name, const std::string& header) {
        std::string bytes = header;
        // Both files are padded with zeros to 4000 bytes, so they differ only in their first
        // seven.
        bytes.resize(4000, '\0');
        std::ofstream(folder + "/" + name, std::ios::binary) << bytes;
        return folder + "/" + name;
    };
    // The count of 7 keeps the zero byte after the six characters; without it the string would end
    // before that byte.
    const std::string foreign = writeBytes("foreign.klb", std::string("KPR338\0", 7));
    const std::string newer = writeBytes("newer.klb", std::string("KLB339\0", 7));
    const struct
    {
        const char* name;
        std::string path;
        BOOL ask;
        const char* logged; // null: nothing logged
    } rows[] = {
        {"missing, at start", folder + "/none.klb", FALSE, "none.klb"},
        {"foreign magic, asked", foreign, TRUE, ""},
        {"newer version, at start", newer, FALSE, "KLB339"},
        {"newer version, asked", newer, TRUE, "KLB339"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        korvo::test::LogCapture log;
        // Each row starts from a loaded library of two groups, so an empty list afterwards shows
        // that the failed load cleared it.
        frame->m_graphicLibraryPath = SystemPath(good);
        frame->LoadLibraryFile(FALSE);
        ASSERT_EQ(frame->m_libraryList.GetSize(), 2);

        SetFileDialogHook([&](FileDialogRequest& request) {
            request.chosen = {row.path};
            return TRUE;
        });
        // A silent row gives its path through the member, as the start does. An asked row gets it
        // from the hook and keeps the good path until then.
        if (!row.ask)
            frame->m_graphicLibraryPath = SystemPath(row.path);
        std::string shown;
        korvo::test::ModalSteps steps;
        // The text is read before the button is pressed, since the message window is gone
        // afterwards. In the silent rows this step should stay unused, so steps.Done() is not
        // checked; a message there would show up as a filled text.
        steps.Add([&] {
            shown =
                korvo::test::ItemText(*CWnd::FromHandle(::GetActiveWindow()), IDC_MESSAGE_TEXT).GetString();
            ::SendMessage(::GetActiveWindow(), WM_COMMAND, MAKEWPARAM(IDC_MESSAGE_BUTTON1, BN_CLICKED), 0);
        });
        if (row.ask)
            frame->SendMessage(WM_COMMAND, CMainFrame::kCmdLoadLibrary, 0);
        else
            frame->LoadLibraryFile(FALSE);
        SetFileDialogHook({});
        EXPECT_EQ(frame->m_libraryList.GetSize(), 0);
        EXPECT_EQ(frame->m_lastLibrary, -1);
        EXPECT_NE(log.Text().find(row.logged), std::string::npos) << log.Text();
        EXPECT_LE(shown.size(), 256u);
        if (row.ask)
        {
            // Needed before the search below, because an empty text would be found in any log.
            EXPECT_FALSE(shown.empty());
            EXPECT_NE(log.Text().find(shown), std::string::npos) << shown;
        }
        else
        {
            EXPECT_TRUE(shown.empty()) << shown;
        }
        EXPECT_FALSE(Update(CMainFrame::kCmdInsertLibraryItem).enabled);
    }
}

TEST_F(MainFrameLibraryTest,
       ABoundProjectWithoutTheScreensLockKeepsItsLibraryAndTheStartLoadsTheSettingsFilesOne)
{
    const std::string path = WriteLibrary();
    frame->m_graphicLibraryPath = SystemPath(path);
    // The start's load goes through the running program's services to the frame.
    RunServices plain;
    // Called on the object directly, so the result does not depend on which services are installed
    // for the test.
    plain.LoadGraphicLibrary(*frame, FALSE);
    ASSERT_EQ(frame->m_libraryList.GetSize(), 2);
    // The library's fonts stay in the application's tables through a purge of the project.
    const auto* button =
        static_cast<CSetValue*>(static_cast<COneLib*>(frame->m_libraryList[1])->GetItem(0)->GetObject(0));
    project->PurgeFontsAndBitmaps(true, true, false, false);
    // The next line dereferences the entry, so a purged font has to end the test here. Comparing
    // the face name as well shows that the index still leads to the same font.
    ASSERT_NE(app->GetFontLog(button->m_nFont), nullptr);
    EXPECT_STREQ(app->GetFontLog(button->m_nFont)->lfFaceName, "Face Pump");

    frame->m_lastLibrary = 1;
    project->m_loadedFromDatabase = TRUE;
    // The path leads to no library of this test. A load that went ahead would empty the list and
    // set the last choice to -1, as for the unreadable files above, so two groups and choice 1
    // show that it was held back.
    frame->m_graphicLibraryPath = "C:\\elsewhere.klb";
    frame->LoadLibraryFile(FALSE);
    // No step is queued to answer an item dialog, so the call has to return without opening one.
    frame->InsertLibraryItem();
    EXPECT_EQ(frame->m_libraryList.GetSize(), 2);
    EXPECT_EQ(frame->m_lastLibrary, 1);
    // Taken back before the fixture's teardown, which would otherwise meet a project marked as
    // bound.
    project->m_loadedFromDatabase = FALSE;
}

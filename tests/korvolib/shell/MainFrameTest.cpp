// The library manager's main window: its bars and panes, the commands' enabling, the object
// chooser (its kinds, its place and size, the insertion into the active item window), the
// editor options and layout option dialogs, closing every item window, the offer to save an
// older file, and the window layout stored into the library and restored from it, also across
// a closing and the next start.
#include "tests/korvolib/shell/LibraryShellFixture.h"

#include "korvolib/shell/LibCofFile.h"
#include "korvolib/shell/ObjectChooserWnd.h"

#include "korvo/objects/KisRect.h"
#include "korvo/objects/ReceiptText.h"

#include "tests/support/DialogSteps.h"

#include "platform/ui/Button.h"
#include "platform/ui/CmdUI.h"
#include "platform/ui/ControlMessages.h"
#include "platform/ui/DialogBox.h"
#include "platform/ui/StatusBar.h"
#include "platform/ui/ToolBar.h"

#include <algorithm>
#include <set>

using namespace korvo::test;
using namespace korvolib_shell_test;

namespace
{
// Takes the place of a menu entry or button while a command's state is asked for, and keeps the
// answer for the test.
class RecordedCmdUI : public CCmdUI
{
public:
    // The base is not called, as there is no menu or control behind this object. The flag marks
    // that a handler has decided about enabling.
    void Enable(BOOL on = TRUE) override
    {
        enabled = on;
        m_bEnableChanged = TRUE;
    }
    void SetCheck(int check = 1) override { checked = check; }
    // -1 is neither TRUE nor FALSE, so an exact comparison with either fails when no handler has
    // answered.
    BOOL enabled = -1;
    int checked = -1;
};

// Each test starts the application afresh, drives the main window by its commands and reads its
// members, the document or the files written.
class MainFrameTest : public LibraryShellTest
{
protected:
    void SetUp() override
    {
        // The base empties the program folder, so the settings file can be copied there only
        // afterwards.
        LibraryShellTest::SetUp();
        UseKorvoCof("level0");
    }

    void StartOn(const std::string& library)
    {
        // The start opens the library named in these settings, so they are written before Start is
        // called.
        LibCofSettings settings;
        settings.lastLibrary = SystemPath(library);
        ASSERT_TRUE(WriteLibCof(GetDefaultProgramFolder(), settings));
        ASSERT_TRUE(Start());
        // A fixed size gives the item windows the same room in each test, whatever size the start
        // chose.
        Frame()->SetWindowPos(nullptr, 0, 0, 1000, 700, SWP_NOZORDER);
        Run();
    }

    // Asks through the command routing, as the framework does before it shows a menu entry. A
    // command that no handler answers comes back with both values at -1.
    RecordedCmdUI Update(UINT id)
    {
        RecordedCmdUI ui;
        ui.m_nID = id;
        Frame()->OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &ui, nullptr);
        return ui;
    }

    // The window titles from the topmost down. They are left unsorted because the order of the
    // windows is what the layout tests compare.
    std::vector<std::string> Captions()
    {
        std::vector<std::string> captions;
        for (CMDIChildWnd* child : Frame()->ItemWindowsTopmostFirst())
        {
            CString caption;
            child->GetWindowText(caption);
            captions.push_back(caption.Str());
        }
        return captions;
    }

    // A library of two groups: "Tanks" with Tank, Silo and Pipe (each larger than a window, so
    // that it scrolls), "Pumps" with Pump.
    std::string ThreeItemLibrary()
    {
        return WriteLibrary([](CKorvolibDoc& document) {
            document.GetGroup(0)->m_strName = "Tanks";
            COneItem* first = document.GetGroup(0)->GetItem(0);
            first->m_strName = "Tank";
            // 880 by 680 pixels, while the windows placed in the layout test are at most 300 wide
            // and 300 high, so there is room to scroll both ways.
            first->m_rect = {20, 20, 900, 700};
            AddItem(document, 0, "Silo", {20, 20, 900, 700});
            AddItem(document, 0, "Pipe", {20, 20, 900, 700});
            // This call creates the second group, which must exist before it is given its name.
            AddItem(document, 1, "Pump");
            document.GetGroup(1)->m_strName = "Pumps";
        });
    }
};
} // namespace

TEST_F(MainFrameTest, TheBarsCarryTheirEntriesAndPanes)
{
    ASSERT_TRUE(Start());
    CMainFrame* frame = Frame();
    frame->SetWindowPos(nullptr, 0, 0, 1000, 640, SWP_NOZORDER);
    Run();
    // Compared as plain numbers, so a changed constant in the program is noticed here.
    EXPECT_EQ(frame->m_wndToolBar.GetDlgCtrlID(), 59392);
    EXPECT_EQ(frame->m_wndObjectBar.GetDlgCtrlID(), 1130);
    EXPECT_EQ(frame->m_wndStatusBar.GetDlgCtrlID(), 59393);
    // Samples along both bars. An entry added or removed in front of one of them shifts its index
    // and fails the comparison.
    const struct
    {
        CToolBar* bar;
        int index;
        UINT id;
    } entries[] = {{&frame->m_wndToolBar, 0, ID_FILE_OPEN},
                   {&frame->m_wndToolBar, 9, ID_LIB_CHOOSE_DYNAMIC_MENU},
                   {&frame->m_wndToolBar, 17, ID_WINDOW_NEW},
                   {&frame->m_wndToolBar, 22, ID_CONTEXT_HELP},
                   {&frame->m_wndObjectBar, 0, ID_EDIT_UNDO},
                   {&frame->m_wndObjectBar, 9, ID_LIB_ALIGN_HORZ_CENTRES},
                   {&frame->m_wndObjectBar, 12, ID_LIB_CENTRE_VERT},
                   {&frame->m_wndObjectBar, 20, ID_LIB_SAME_SIZE}};
    for (const auto& entry : entries)
        EXPECT_EQ(entry.bar->GetItemID(entry.index), entry.id) << entry.index;
    CString caption;
    frame->m_wndToolBar.GetWindowText(caption);
    EXPECT_EQ(caption, Text(IDS_LIB_TOOLBAR_CAPTION));
    frame->m_wndObjectBar.GetWindowText(caption);
    EXPECT_EQ(caption, Text(IDS_LIB_OBJECT_BAR_CAPTION));
    const UINT panes[] = {ID_LIB_INDICATOR_POSITION, ID_LIB_INDICATOR_SIZE};
    const int widths[] = {70, 150};
    // Pane 0 lies in front of the two indicators, hence i + 1: the position is pane 1 with a width
    // of 70, the size pane 2 with 150.
    for (int i = 0; i < 2; ++i)
    {
        UINT id = 0;
        UINT style = 0;
        int width = 0;
        frame->m_wndStatusBar.GetPaneInfo(i + 1, id, style, width);
        EXPECT_EQ(id, panes[i]);
        EXPECT_EQ(width, widths[i]);
    }
    // The item windows write the panes through the link.
    CSeam<CLibraryFrameLink>::Get()->SetPaneText(ID_LIB_INDICATOR_SIZE, "Tank");
    // Addressed by id through the link and read back by index: the size indicator is pane 2.
    EXPECT_EQ(frame->m_wndStatusBar.GetPaneText(2), "Tank");

    // Each bar toggles, its command checked while it shows.
    const UINT toggles[] = {ID_VIEW_TOOLBAR, ID_LIB_OBJECT_BAR, ID_VIEW_STATUS_BAR};
    // The commands stand in the order of m_barShown, so one index serves both. Each is sent twice,
    // off and on again, which leaves the bars as the start showed them.
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(toggles[i]);
        EXPECT_EQ(Update(toggles[i]).checked, 1);
        frame->SendMessage(WM_COMMAND, toggles[i], 0);
        EXPECT_EQ(frame->m_barShown[i], 0);
        EXPECT_EQ(Update(toggles[i]).checked, 0);
        frame->SendMessage(WM_COMMAND, toggles[i], 0);
        EXPECT_EQ(frame->m_barShown[i], 1);
    }
}

TEST_F(MainFrameTest, TheCommandsAreEnabledByTheirRules)
{
    ASSERT_TRUE(Start());
    Run();
    // The state right after a start without a library: saving is off because nothing has changed,
    // restoring because no layout is stored, and the choosers are on because an item window is
    // open.
    const struct
    {
        UINT id;
        BOOL enabled;
    } newLibrary[] = {
        {ID_WINDOW_NEW, TRUE},
        {ID_LIB_CHOOSE_DYNAMIC, TRUE},
        {ID_LIB_CHOOSE_STATIC, TRUE},
        {ID_LIB_CHOOSE_DYNAMIC_MENU, TRUE},
        {ID_LIB_EDITOR_OPTIONS, TRUE},
        {ID_LIB_LAYOUT_OPTION, TRUE},
        {ID_LIB_RESTORE_LAYOUT, FALSE},
        {ID_LIB_CLOSE_WINDOWS, TRUE},
        {ID_FILE_SAVE, FALSE},
        {ID_FILE_SAVE_AS, TRUE},
        {ID_LIB_INDICATOR_POSITION, TRUE},
        {ID_APP_ABOUT, TRUE},
    };
    for (const auto& c : newLibrary)
        EXPECT_EQ(Update(c.id).enabled, c.enabled) << c.id;

    // A changed library may be saved; an item window in a drawing mode takes no chooser.
    Document()->m_bContentChanged = 1;
    EXPECT_TRUE(Update(ID_FILE_SAVE).enabled);
    CKorvolibView* view = CMainFrame::ViewOf(Frame()->MDIGetActive());
    ASSERT_NE(view, nullptr);
    // The mode is set directly, as if the user had begun to draw. It blocks the command that opens
    // the chooser, while the toolbar's menu entry stays enabled.
    view->m_nMode = CKorvolibView::kModeElbowTool;
    EXPECT_FALSE(Update(ID_LIB_CHOOSE_DYNAMIC).enabled);
    EXPECT_TRUE(Update(ID_LIB_CHOOSE_DYNAMIC_MENU).enabled);
    // Mode and change flag are put back, so what follows depends on the missing windows alone.
    view->m_nMode = CKorvolibView::kModeNone;
    Document()->m_bContentChanged = 0;

    // Without item windows the library stays; the choosers and panes wait for a window.
    Frame()->SendMessage(WM_COMMAND, ID_LIB_CLOSE_WINDOWS, 0);
    Run();
    ASSERT_NE(Document(), nullptr);
    EXPECT_TRUE(Frame()->ItemWindowsTopmostFirst().empty());
    EXPECT_FALSE(Update(ID_LIB_CHOOSE_DYNAMIC).enabled);
    EXPECT_FALSE(Update(ID_LIB_INDICATOR_SIZE).enabled);
    EXPECT_TRUE(Update(ID_WINDOW_NEW).enabled);
    // The command opens the organiser (cancelled here), never the class library's new window.
    bool organizer = false;
    {
        // The step has to be queued before the command is sent, because SendMessage returns only
        // after the dialog has closed. It notes the title of the window in front for the check
        // below.
        DialogSteps steps;
        steps.Add([&] {
            char caption[64] = {};
            ::GetWindowText(::GetActiveWindow(), caption, sizeof caption);
            organizer = std::string(caption) == "Library Organiser";
        });
        Frame()->SendMessage(WM_COMMAND, ID_WINDOW_NEW, 0);
    }
    Run();
    EXPECT_TRUE(organizer);
    // The command must not have opened an item window either.
    EXPECT_TRUE(Frame()->ItemWindowsTopmostFirst().empty());
}

TEST_F(MainFrameTest, TheChooserListsOneKindAndInsertsIntoTheActiveWindow)
{
    ASSERT_TRUE(Start());
    Frame()->SetWindowPos(nullptr, 0, 0, 1000, 700, SWP_NOZORDER);
    Run();
    CKorvolibDoc* document = Document();
    std::set<std::string> dynamicNames;
    std::set<std::string> staticNames;
    std::string lineName;
    for (int i = 0; i < document->m_pPrototypes->GetSize(); ++i)
    {
        CKisRect* prototype = document->GetPrototype(i);
        // The prototype list can have empty places.
        if (!prototype)
            continue;
        // Sorts the prototypes as the chooser should: dynamic ones first, then lines, and the rest
        // as static. Lines go into neither set, so a line that turns up in a list fails the
        // comparison.
        if (prototype->IsDynamic())
            dynamicNames.insert(prototype->GetTypeName().Str());
        else if (prototype->IsLine())
            lineName = prototype->GetTypeName().Str();
        else
            staticNames.insert(prototype->GetTypeName().Str());
    }
    // With empty sets the comparisons below would prove nothing, and without a line nothing would
    // show that the chooser leaves lines out.
    ASSERT_FALSE(dynamicNames.empty());
    ASSERT_FALSE(staticNames.empty());
    ASSERT_FALSE(lineName.empty());

    // x and y count from the top left corner of the main window's client area. The two static
    // commands list the same names and differ in the place where the chooser opens.
    const struct
    {
        UINT command;
        int x;
        int y;
        const std::set<std::string>* names;
    } cases[] = {{ID_LIB_CHOOSE_DYNAMIC, 166, 25, &dynamicNames},
                 {ID_LIB_CHOOSE_STATIC, 190, 25, &staticNames},
                 {ID_LIB_CHOOSE_STATIC_MENU, 105, 1, &staticNames}};
    CRect client;
    Frame()->GetClientRect(&client);
    // GetWindowRect reports screen coordinates, so the client area is converted to them before the
    // two are compared.
    Frame()->ClientToScreen(&client);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.command);
        Frame()->SendMessage(WM_COMMAND, c.command, 0);
        CObjectChooserWnd* chooser = Frame()->GetObjectChooser();
        ASSERT_NE(chooser, nullptr);
        CRect rect;
        chooser->GetWindowRect(&rect);
        EXPECT_EQ(rect.left, client.left + c.x);
        EXPECT_EQ(rect.top, client.top + c.y);
        // The chooser ends 20 pixels above the bottom of the client area, whatever its top is.
        EXPECT_EQ(rect.bottom, client.bottom - 20);
        std::set<std::string> listed;
        std::vector<std::string> order;
        CListBox& list = chooser->GetList();
        for (int i = 0; i < list.GetCount(); ++i)
        {
            CString text;
            list.GetText(i, text);
            listed.insert(text.Str());
            order.push_back(text.Str());
            // The map gives each entry its own prototype.
            EXPECT_EQ(document->GetPrototype(chooser->GetIndexMap()[i])->GetTypeName(), text);
        }
        // The set compares the names without regard to their order; the order is checked
        // separately on the next line.
        EXPECT_EQ(listed, *c.names);
        EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
        EXPECT_EQ(list.GetCurSel(), 0);
        // Destroying the window must also clear the frame's pointer, or the next command would
        // meet a chooser that no longer exists.
        chooser->DestroyWindow();
        EXPECT_EQ(Frame()->GetObjectChooser(), nullptr);
    }

    // Choosing inserts the prototype into the active item window and closes the chooser.
    CKorvolibView* view = CMainFrame::ViewOf(Frame()->MDIGetActive());
    ASSERT_NE(view, nullptr);
    // A new object goes to the end, so the old count is also the index at which it is found
    // afterwards.
    const int before = view->m_pItem->GetObjectCount();
    Frame()->SendMessage(WM_COMMAND, ID_LIB_CHOOSE_DYNAMIC, 0);
    CObjectChooserWnd* chooser = Frame()->GetObjectChooser();
    ASSERT_NE(chooser, nullptr);
    // Read before the choice, because the chooser and its map are gone once an entry is picked.
    const int prototype = chooser->GetIndexMap()[2];
    chooser->GetList().SetCurSel(2);
    // Selecting by program sends no notification, so the message that a click would cause is sent
    // by hand.
    chooser->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_LIB_CHOOSER_LIST, LBN_SELCHANGE),
                         reinterpret_cast<LPARAM>(chooser->GetList().m_hWnd));
    Run();
    EXPECT_EQ(Frame()->GetObjectChooser(), nullptr);
    ASSERT_EQ(view->m_pItem->GetObjectCount(), before + 1);
    EXPECT_EQ(view->m_pItem->GetObject(before)->GetRuntimeClass(),
              document->GetPrototype(prototype)->GetRuntimeClass());

    // At the bottom of a short main window the chooser is 30 pixels high.
    Frame()->SetWindowPos(nullptr, 0, 0, 600, 90, SWP_NOZORDER);
    Run();
    Frame()->SendMessage(WM_COMMAND, ID_LIB_CHOOSE_STATIC, 0);
    chooser = Frame()->GetObjectChooser();
    ASSERT_NE(chooser, nullptr);
    CRect rect;
    chooser->GetWindowRect(&rect);
    EXPECT_EQ(rect.Height(), 30);
    chooser->DestroyWindow();
}

TEST_F(MainFrameTest, TheOptionDialogsTakeTheirValuesOnOk)
{
    ASSERT_TRUE(Start());
    Run();
    // Thick marks, groups not resizable: the scale box cannot be used then.
    BOOL scaleEnabled = TRUE;
    {
        DialogSteps steps;
        // The clicks are sent to the controls themselves, so the dialog reacts as it does to the
        // mouse, and the scale box can be checked right after.
        steps.Add([&] {
            HWND dialog = ::GetActiveWindow();
            SaveScreenshot(dialog, "lib-editor-options.png");
            ::SendMessage(::GetDlgItem(dialog, IDC_LIB_MARKS_THICK), BM_CLICK, 0, 0);
            ::SendMessage(::GetDlgItem(dialog, IDC_LIB_RESIZABLE_GROUPS), BM_CLICK, 0, 0);
            // Noted inside the step, since the control no longer exists once OK has closed the
            // dialog.
            scaleEnabled = ::IsWindowEnabled(::GetDlgItem(dialog, IDC_LIB_SCALE_MEMBERS));
            ::SendMessage(dialog, WM_COMMAND, IDOK, 0);
        });
        Frame()->OnEditorOptions();
    }
    EXPECT_FALSE(scaleEnabled);
    // The same four values are looked for in three places: the frame, the link that the item
    // windows ask, and the settings file.
    const LONG expected[4] = {0, 0, 1, 1};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Frame()->m_editorOptions[i], expected[i]) << i;
    LONG viewOptions[4] = {};
    CSeam<CLibraryFrameLink>::Get()->GetEditorOptions(viewOptions);
    EXPECT_TRUE(std::equal(viewOptions, viewOptions + 4, expected));
    // korvolib.cof holds them at once.
    LibCofSettings settings;
    ASSERT_EQ(ReadLibCof(GetDefaultProgramFolder(), settings), LibCofResult::read);
    EXPECT_TRUE(std::equal(settings.editorOptions, settings.editorOptions + 4, expected));

    // Cancel keeps the layout option; OK takes the box.
    for (const int answer : {IDCANCEL, IDOK})
    {
        // Cancel has to come first. It keeps the option at 1, so the box is found checked in both
        // rounds; after OK it would be found empty.
        DialogSteps steps;
        steps.Add([&] {
            HWND dialog = ::GetActiveWindow();
            if (answer == IDOK)
                SaveScreenshot(dialog, "lib-layout-option.png");
            EXPECT_EQ(::SendMessage(::GetDlgItem(dialog, IDC_LIB_STORE_LAYOUT), BM_GETCHECK, 0, 0),
                      BST_CHECKED);
            ::SendMessage(::GetDlgItem(dialog, IDC_LIB_STORE_LAYOUT), BM_CLICK, 0, 0);
            ::SendMessage(dialog, WM_COMMAND, static_cast<WPARAM>(answer), 0);
        });
        Frame()->OnLayoutOption();
        EXPECT_EQ(Frame()->m_nStoreLayout, answer == IDOK ? 0 : 1);
        EXPECT_EQ(CSeam<CLibraryFrameLink>::Get()->IsLayoutStored(), answer == IDOK ? FALSE : TRUE);
    }
}

// The group is renamed in memory and the change flag set, so the file on disk shows whether the
// offer led to a save.
TEST_F(MainFrameTest, AnOlderFileIsSavedOnlyWhenTheUserSaysYes)
{
    const std::string path = ThreeItemLibrary();
    StartOn(path);
    // Searches the raw bytes of the file. "Vessels" is not in the library as written, so a hit
    // proves a later save.
    const auto fileHolds = [&](const std::string& text) {
        const std::vector<unsigned char> bytes = ReadBytes(path);
        return std::search(bytes.begin(), bytes.end(), text.begin(), text.end()) != bytes.end();
    };
    Document()->GetGroup(0)->m_strName = "Vessels";
    Document()->m_bContentChanged = 1;
    // No comes first: after a Yes the name would already be in the file, and the No could not be
    // checked.
    for (const int answer : {IDNO, IDYES})
    {
        SCOPED_TRACE(answer);
        boxes.clear();
        boxAnswer = answer;
        Frame()->SendMessage(WM_COMMAND, ID_LIB_OFFER_RESAVE, 0);
        EXPECT_EQ(boxes, std::vector<std::string>{Text(IDP_LIB_OFFER_RESAVE).Str()});
        EXPECT_EQ(fileHolds("Vessels"), answer == IDYES);
    }
}

TEST_F(MainFrameTest, ThreeWindowsAreStoredAndRestoredWithTheFirstOnTop)
{
    const std::string path = ThreeItemLibrary();
    StartOn(path);
    CMainFrame* frame = Frame();
    // Drops the windows that the start opened, so exactly the three below are stored.
    frame->CloseItemWindows();
    // Opened Pipe, then Silo, then Tank: Tank lies on top.
    const struct
    {
        int item;
        RECT rect;
        POINT scroll;
    } windows[] = {{2, {300, 10, 560, 250}, {0, 0}},
                   {1, {150, 40, 450, 300}, {120, 0}},
                   {0, {10, 20, 310, 320}, {40, 60}}};
    for (const auto& w : windows)
    {
        CMDIChildWnd* child = frame->OpenItemWindow(0, w.item);
        ASSERT_NE(child, nullptr);
        child->MoveWindow(&w.rect);
        // The move is let through before scrolling, since how far a view can scroll depends on the
        // size of its window.
        Run();
        CMainFrame::ViewOf(child)->ScrollToPosition(w.scroll);
    }
    EXPECT_EQ(Captions(), (std::vector<std::string>{"Tank", "Silo", "Pipe"}));
    CKorvolibDoc* document = Document();
    frame->StoreLayout(*document);
    ASSERT_EQ(document->m_nStoredViews, 3);
    for (int entry = 0; entry < 3; ++entry)
    {
        SCOPED_TRACE(entry);
        // Entries run from the topmost window down, the table from the first opened: entry 0 is
        // windows[2], Tank, and entry 2 is windows[0], Pipe.
        const auto& w = windows[2 - entry];
        EXPECT_EQ(document->m_viewItems[entry], w.item);
        EXPECT_EQ(document->m_viewGroups[entry], 0);
        EXPECT_EQ(document->m_viewPlacements[entry].showCmd, static_cast<UINT>(SW_SHOWNORMAL));
        EXPECT_EQ(CRect(document->m_viewPlacements[entry].rcNormalPosition), CRect(w.rect));
        EXPECT_EQ(document->m_viewScroll[entry].x, w.scroll.x);
        EXPECT_EQ(document->m_viewScroll[entry].y, w.scroll.y);
    }

    // Restored: the same windows, entry 0 on top, each at its place and scroll position.
    frame->CloseItemWindows();
    // Zero says that a layout is stored, and with it the restore command becomes enabled.
    document->m_nNoStoredLayout = 0;
    EXPECT_TRUE(Update(ID_LIB_RESTORE_LAYOUT).enabled);
    frame->SendMessage(WM_COMMAND, ID_LIB_RESTORE_LAYOUT, 0);
    Run();
    EXPECT_EQ(Captions(), (std::vector<std::string>{"Tank", "Silo", "Pipe"}));
    const std::vector<CMDIChildWnd*> restored = frame->ItemWindowsTopmostFirst();
    for (int entry = 0; entry < 3; ++entry)
    {
        SCOPED_TRACE(entry);
        const auto& w = windows[2 - entry];
        // MoveWindow took coordinates of the MDI client area, but GetWindowRect gives screen
        // coordinates. Both corners are converted back, left and top read as one point, right and
        // bottom as the other.
        CRect rect;
        restored[entry]->GetWindowRect(&rect);
        ::ScreenToClient(frame->m_hWndMDIClient, reinterpret_cast<POINT*>(&rect.left));
        ::ScreenToClient(frame->m_hWndMDIClient, reinterpret_cast<POINT*>(&rect.right));
        EXPECT_EQ(rect, CRect(w.rect));
        const CPoint scroll = CMainFrame::ViewOf(restored[entry])->GetScrollPosition();
        EXPECT_EQ(scroll.x, w.scroll.x);
        EXPECT_EQ(scroll.y, w.scroll.y);
    }

    // A stored entry naming an item the library lacks is skipped; a count beyond eight too.
    document->m_viewItems[1] = 7;
    // Entry 1 was Silo and now names item 7 in a group of three. That Silo disappears also shows
    // that restoring replaces the open windows and does not add to them.
    frame->RestoreLayout();
    EXPECT_EQ(Captions(), (std::vector<std::string>{"Tank", "Pipe"}));
    document->m_nStoredViews = 40;
    frame->RestoreLayout();
    // Just the upper limit is checked, because the test does not set the entries after the third.
    EXPECT_LE(frame->ItemWindowsTopmostFirst().size(), 8u);
}

TEST_F(MainFrameTest, AMinimisedMainWindowIsStoredAsMaximised)
{
    ASSERT_TRUE(Start());
    Run();
    Frame()->ShowWindow(SW_SHOWMINIMIZED);
    // A minimised frame is written as maximised. The second call, after the frame is back to
    // normal, overwrites that with the normal state.
    Frame()->StoreLayout(*Document());
    EXPECT_EQ(Document()->m_framePlacement.showCmd, static_cast<UINT>(SW_SHOWMAXIMIZED));
    Frame()->ShowWindow(SW_SHOWNORMAL);
    Frame()->StoreLayout(*Document());
    EXPECT_EQ(Document()->m_framePlacement.showCmd, static_cast<UINT>(SW_SHOWNORMAL));
}

TEST_F(MainFrameTest, ClosingStoresTheLayoutThatTheNextStartRestores)
{
    const std::string path = ThreeItemLibrary();
    StartOn(path);
    CMainFrame* frame = Frame();
    frame->CloseItemWindows();
    // Pump is opened first and Silo second, so Silo lies on top and must come first after the next
    // start.
    frame->OpenItemWindow(1, 0);
    frame->OpenItemWindow(0, 1);
    Run();
    // Hides the object bar, number 1 in m_barShown, so the next start has a changed bar to bring
    // back.
    frame->SendMessage(WM_COMMAND, ID_LIB_OBJECT_BAR, 0);
    Close();
    // The layout is stored without a question to the user. The boxes are not cleared earlier, so
    // this covers the start as well.
    EXPECT_TRUE(boxes.empty());
    LibCofSettings settings;
    ASSERT_EQ(ReadLibCof(GetDefaultProgramFolder(), settings), LibCofResult::read);
    EXPECT_EQ(settings.lastLibrary, SystemPath(path));

    // Start is called directly: StartOn would write the settings anew, and the test depends on
    // those left by the closing.
    ASSERT_TRUE(Start());
    Run();
    EXPECT_EQ(Document()->GetPathName(), SystemPath(path));
    EXPECT_EQ(Captions(), (std::vector<std::string>{"Silo", "Pump"}));
    EXPECT_EQ(Frame()->m_barShown[1], 0);
    EXPECT_FALSE(Frame()->m_wndObjectBar.IsWindowVisible());
    SaveScreenshot(Frame()->m_hWnd, "lib-main-window.png");
}

TEST_F(MainFrameTest, TheDemoLibraryWithThreeWindowsBothBarsAndTheChooser)
{
    const std::string path = NewTestFolder() + "/Demo.klb";
    // Works on a copy, because closing the program stores the window layout into the library.
    std::filesystem::copy_file(std::string(KORVOLIB_DEMO_DIR) + "/Demo.klb", path);
    StartOn(path);
    CKorvolibDoc* document = Document();
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->GetPathName(), SystemPath(path));
    Frame()->CloseItemWindows();
    // Three windows of the library's first items, stored and restored.
    int opened = 0;
    // Both loops watch the count, so a first group with fewer than three items is followed by the
    // next.
    for (int g = 0; g < document->GetGroupCount() && opened < 3; ++g)
    {
        for (int i = 0; i < document->GetGroup(g)->GetItemCount() && opened < 3; ++i)
        {
            CMDIChildWnd* child = Frame()->OpenItemWindow(g, i);
            ASSERT_NE(child, nullptr);
            // Each window is 360 by 320 and lies 150 to the right of and 60 below the one before:
            // the lefts are 20, 170 and 320, the tops 10, 70 and 130.
            const RECT rect{20 + 150 * opened, 10 + 60 * opened, 380 + 150 * opened, 330 + 60 * opened};
            child->MoveWindow(&rect);
            ++opened;
        }
    }
    ASSERT_EQ(opened, 3);
    Frame()->StoreLayout(*document);
    // Restoring opens the windows anew, so the pointers from the loop are not used after this.
    Frame()->RestoreLayout();
    Run();
    EXPECT_EQ(Frame()->ItemWindowsTopmostFirst().size(), 3u);
    EXPECT_TRUE(Frame()->m_wndToolBar.IsWindowVisible());
    EXPECT_TRUE(Frame()->m_wndObjectBar.IsWindowVisible());
    Frame()->SendMessage(WM_COMMAND, ID_LIB_CHOOSE_DYNAMIC, 0);
    ASSERT_NE(Frame()->GetObjectChooser(), nullptr);
    Run();
    // The chooser is a window of its own, so it is named separately to be part of the picture.
    SaveScreenshotWithOwned(Frame()->m_hWnd, {Frame()->GetObjectChooser()->m_hWnd}, "lib-demo-library.png");
    Frame()->GetObjectChooser()->DestroyWindow();
}

TEST_F(MainFrameTest, ATrendGraphAndARecipeTextInAnItem)
{
    const std::string path = WriteLibrary([](CKorvolibDoc& document) {
        // 540 by 340 pixels, enough for the graph and the recipe text set out below.
        document.GetGroup(0)->GetItem(0)->m_rect = {20, 20, 560, 360};
    });
    StartOn(path);
    CMDIChildWnd* child = Frame()->OpenItemWindow(0, 0);
    CKorvolibView* view = CMainFrame::ViewOf(child);
    ASSERT_NE(view, nullptr);
    Frame()->MDIMaximize(child);
    CKorvolibDoc* document = Document();
    int graph = -1;
    int recipe = -1;
    for (int i = 0; i < document->m_pPrototypes->GetSize(); ++i)
    {
        CKisRect* prototype = document->GetPrototype(i);
        // Found by class name, so the test does not depend on where the prototype stands in the
        // list. The index stays -1 if the class is missing, which the assertions below catch.
        if (prototype && std::string(prototype->GetRuntimeClass()->m_lpszClassName) == "CFullGraph")
            graph = i;
        if (prototype && std::string(prototype->GetRuntimeClass()->m_lpszClassName) == "CReceiptText")
            recipe = i;
    }
    ASSERT_GE(graph, 0);
    ASSERT_GE(recipe, 0);
    view->InsertPrototype(document->GetPrototype(graph), 10, 10);
    view->InsertPrototype(document->GetPrototype(recipe), 10, 280);
    // Two objects in total show that the item was empty before, so the graph is object 0 and the
    // recipe text object 1.
    ASSERT_EQ(view->m_pItem->GetObjectCount(), 2);
    auto* text = dynamic_cast<CReceiptText*>(view->m_pItem->GetObject(1));
    ASSERT_NE(text, nullptr);
    // Sizes to see them by.
    view->m_pItem->GetObject(0)->SetRect(CRect(10, 10, 520, 260));
    view->m_pItem->GetObject(0)->RecalcMetrics();
    text->SetRect(CRect(10, 280, 200, 310));
    // Nothing stays selected, so the picture shows the objects without selection marks.
    view->Deselect();
    view->Invalidate(TRUE);
    Run();
    // The library shows the kind of name in place of a recipe's.
    EXPECT_EQ(text->m_strShown, text->m_nNameChoice ? "Receipt" : "Variant");
    SaveScreenshot(Frame()->m_hWnd, "lib-trend-and-recipe.png");
}

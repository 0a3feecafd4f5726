// The station sheet on the screen (offscreen): the panel with the tree, the pages of the node
// chosen, closing with OK and reopening on the same node and page, the remembered placement, the
// minimum size and the browse dialog that fills a name field.
#include "tests/korvo/engineering/StationSheetFixture.h"

#include "korvo/engineering/BrowseDialog.h"
#include "korvo/engineering/DialogFont.h"
#include "korvo/engineering/SystemSettings.h"
#include "korvo/engineering/SystemSettingsSettings.h"
#include "korvo/model/Root.h"
#include "korvo/util/Collation.h"
#include "korvo/util/FileVersions.h"

#include "lang/ids/Engineering.h"

#include "platform/base/Clock.h"
#include "platform/base/GlobalMemory.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/GdiObject.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/StandardIds.h"
#include "platform/ui/Static.h"
#include "platform/ui/SystemMetrics.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"

#include "tests/support/ExchangeDataSource.h"
#include "tests/support/ModalSteps.h"
#include "tests/support/Screenshot.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

using namespace korvo::test;

namespace
{
// Opens the station sheet as a real modal window and drives it from inside its own message loop. A
// test queues steps and then calls DoModal, which runs them while the sheet is open, so a step
// sees live windows and the last one must close the sheet for DoModal to return. Settings are read
// back through GetSystemSettingsSettings, which is how one opening of the sheet influences the
// next.
class StationSheetWindowTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Some tests compare texts literally, such as the titles of the exchange dialogs, so the
        // language must be fixed before a sheet is built.
        LoadEnglishLanguageLibrary();
        // The counts in the tests rest on this plant: Boiler with DB1 (Level, Pump, Temp) and the
        // empty DB2, and Memory with M1 (Setpoint). With the root that makes ten nodes.
        MakePlant(m_document);
    }

    // The address of the object is the key of its tree item, here as in FindItem and
    // GetCurrentObject, so the object must be a live node of this sheet.
    static void Select(ScriptedSheet& sheet, CComStaDbsPmk* object)
    {
        // As a click does: the item is selected on the page and becomes current.
        sheet.m_pPanel->GetTree().SelectObjectItem(reinterpret_cast<DWORD_PTR>(object), TRUE);
        sheet.m_pPanel->GetTree().SetCurrentItem(reinterpret_cast<DWORD_PTR>(object));
    }
    static void PressPanel(ScriptedSheet& sheet, int id)
    {
        // SendMessage returns after the command has been handled, so the caller can check its
        // effect on the next line.
        sheet.m_pPanel->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
    }
    // A press whose command opens a modal dialog: the step ends, and the next one drives it.
    static void PostPanel(ScriptedSheet& sheet, int id)
    {
        // PostMessage only queues the command. It runs once the step has returned to the message
        // loop, so the step is not left waiting inside the dialog's own loop.
        sheet.m_pPanel->PostMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
    }

    // Declared before the link, which takes its address: members are destroyed in reverse order,
    // so the link ends while the document still exists.
    FakeDocument m_document;
    LinkScope m_link{&m_document};
};
} // namespace

// Runs two sheets one after the other. The first leaves its node and page in the settings by
// closing with OK, and the second must come up on them without any selection being made.
TEST_F(StationSheetWindowTest, TheSheetReopensOnTheLastNodeAndPage)
{
    {
        // The inner scope destroys the first sheet before the second is built, so the settings and
        // the document are what remains of it.
        ScriptedSheet sheet;
        ModalSteps steps;
        steps.Add([&] {
            ASSERT_NE(sheet.m_pPanel, nullptr);
            CKorvoMultiTab& tree = sheet.m_pPanel->GetTree();
            EXPECT_EQ(tree.GetTreePage()->GetCount(), 10u); // root, 2 stations, 3 blocks, 4 variables
            EXPECT_EQ(sheet.m_pSelected, sheet.GetRoot());
            EXPECT_EQ(sheet.GetPageCount(), 1);
            // The panel carries the buttons the user sees. The sheet's own ones may be missing or
            // hidden, but must not show.
            for (int id : {IDOK, IDCANCEL, IDHELP})
            {
                if (CWnd* button = sheet.GetDlgItem(id))
                {
                    EXPECT_FALSE(button->IsWindowVisible());
                }
            }
            Select(sheet, sheet.Variable("Temp"));
            // The path to the node is open, and the objects know it.
            EXPECT_TRUE(sheet.Station("Boiler")->GetTreeFlags() & CComStaDbsPmk::kExpandedInSheet);
            // Selecting Temp opens its ancestors and no more: Memory is not on the path and stays
            // closed.
            EXPECT_EQ(sheet.Station("Memory")->GetTreeFlags() & CComStaDbsPmk::kExpandedInSheet, 0);
            EXPECT_EQ(sheet.GetPageCount(), 9);
            EXPECT_EQ(sheet.m_pCurStation, sheet.Station("Boiler"));
            EXPECT_TRUE(sheet.m_pPanel->GetDlgItem(IDC_CONFIG_FIND)->IsWindowEnabled());
            // Page indexes count from zero, so this is the fifth of the nine pages, the limits
            // page that the second sheet is checked for.
            sheet.SetActivePage(4);
            SaveScreenshot(sheet.m_hWnd, "station_sheet.png");
            // Find searches the first time, then moves on.
            PressPanel(sheet, IDC_CONFIG_FIND);
            PressPanel(sheet, IDC_CONFIG_FIND);
            // Two presses leave two entries: a full search for the selected variable, then a plain
            // step onwards.
            EXPECT_EQ(m_document.searches, (std::vector<std::string>{"2,2,Temp", "next"}));
            PressPanel(sheet, IDOK);
        });
        EXPECT_EQ(sheet.DoModal(), IDOK);
        // A check inside a step that never ran cannot fail, so the test also asks whether the
        // steps were all used up.
        EXPECT_TRUE(steps.Done());
        EXPECT_EQ(m_document.unmarks, 1);
    }
    CSystemSettingsSettings& settings = GetSystemSettingsSettings();
    // The path joins the names from the station down to the variable with backslashes. The root
    // contributes nothing, so a selected root gives an empty path.
    EXPECT_EQ(settings.m_strPath, "Boiler\\DB1\\Temp");
    EXPECT_EQ(settings.GetActivePage(), 4);

    // This sheet gets no selection from the test: what it shows at opening comes from the settings
    // alone.
    ScriptedSheet again;
    ModalSteps steps;
    steps.Add([&] {
        EXPECT_EQ(again.m_pSelected, again.Variable("Temp"));
        EXPECT_EQ(again.GetPageCount(), 9);
        EXPECT_EQ(again.GetActiveIndex(), 4);
        EXPECT_EQ(again.GetActivePage(), &again.m_pmLimPage);
        PressPanel(again, IDCANCEL);
    });
    EXPECT_EQ(again.DoModal(), IDCANCEL);
}

TEST_F(StationSheetWindowTest, PlacementAndMinimumSize)
{
    CSystemSettingsSettings& settings = GetSystemSettingsSettings();
    // The rectangle is 50 wide (90 - 40) and 30 high (60 - 30), so it cannot be used as it stands.
    settings.m_rcSheet = RECT{40, 30, 90, 60}; // smaller than the minimum: replaced
    ScriptedSheet sheet;
    ModalSteps steps;
    steps.Add([&] {
        // The expected size is asked of the panel and not written as numbers, so the test does not
        // depend on the dialog's measurements.
        const CSize minimum = sheet.m_pPanel->GetMinimumSize();
        CRect window;
        sheet.GetWindowRect(&window);
        // Centred (it has no owner here), not at the screen's corner where its frame would be off it.
        EXPECT_GT(window.left, 0);
        EXPECT_GT(window.top, 0);
        EXPECT_EQ(window.Width(), minimum.cx);
        EXPECT_EQ(window.Height(), minimum.cy);
        // Moved on the screen: kept; beyond its right edge: not.
        sheet.SetWindowPos(nullptr, 50, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        // The record follows the window while the sheet is still open, not just when it closes.
        EXPECT_EQ(settings.m_rcSheet.left, 50);
        EXPECT_EQ(settings.m_rcSheet.right - settings.m_rcSheet.left, minimum.cx);
        // The left edge lands 5 pixels beyond the right edge of the screen. Such a position must
        // not be remembered, so the kept left edge stays at 50.
        sheet.SetWindowPos(nullptr, ::GetSystemMetrics(SM_CXSCREEN) + 5, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        EXPECT_EQ(settings.m_rcSheet.left, 50);
        // Wider (as far as the screen lets it, at most 100): the buttons follow the right edge and
        // the pages move with it.
        const int wider = std::min(100, ::GetSystemMetrics(SM_CXSCREEN) - static_cast<int>(minimum.cx));
        // On a screen 1024 wide with a minimum of 960 the sheet can grow by 64. Below 20 the
        // differences measured next would say too little.
        ASSERT_GE(wider, 20);
        // Positions are taken before and after the resizing and only their differences are
        // compared, so it does not matter where the sheet stands.
        CRect okBefore;
        sheet.m_pPanel->GetDlgItem(IDOK)->GetWindowRect(&okBefore);
        CRect treeBefore;
        sheet.m_pPanel->GetTree().GetWindowRect(&treeBefore);
        // SWP_NOMOVE makes the two zeros count for nothing: the top left corner stays, and the
        // right and bottom edges move by the added width and the 40.
        sheet.SetWindowPos(nullptr, 0, 0, minimum.cx + wider, minimum.cy + 40, SWP_NOMOVE | SWP_NOZORDER);
        CRect okAfter;
        sheet.m_pPanel->GetDlgItem(IDOK)->GetWindowRect(&okAfter);
        EXPECT_EQ(okAfter.left - okBefore.left, wider);
        // The added height does not move the button, which follows the right edge alone.
        EXPECT_EQ(okAfter.top, okBefore.top);
        CRect treeAfter;
        sheet.m_pPanel->GetTree().GetWindowRect(&treeAfter);
        // The tree takes up the whole growth in both directions, while the controls to its right
        // are only shifted.
        EXPECT_EQ(treeAfter.Width() - treeBefore.Width(), wider);
        EXPECT_EQ(treeAfter.Height() - treeBefore.Height(), 40);
        CRect holder;
        // The placeholder in the panel marks where the pages go, so the tab control must line up
        // with it after the resizing as well.
        sheet.m_pPanel->GetDlgItem(IDC_PAGE_PLACEHOLDER)->GetWindowRect(&holder);
        CRect tabs;
        sheet.GetTabControl()->GetWindowRect(&tabs);
        EXPECT_EQ(tabs.left, holder.left);
        CRect find;
        sheet.m_pPanel->GetDlgItem(IDC_CONFIG_FIND)->GetWindowRect(&find);
        EXPECT_EQ(find.right, holder.right);
        // The test has not moved the sheet back onto the screen, yet its new width reaches the
        // record.
        EXPECT_EQ(settings.m_rcSheet.right - settings.m_rcSheet.left, minimum.cx + wider);
        // Never smaller than the minimum.
        MINMAXINFO info{};
        // Windows sends this message to ask for the size limits of a window. Sending it by hand
        // with a zeroed structure shows the limits without dragging a border.
        sheet.SendMessage(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
        EXPECT_EQ(info.ptMinTrackSize.x, minimum.cx);
        EXPECT_EQ(info.ptMinTrackSize.y, minimum.cy);
        SaveScreenshot(sheet.m_hWnd, "station_sheet_wide.png");
        PressPanel(sheet, IDCANCEL);
    });
    EXPECT_EQ(sheet.DoModal(), IDCANCEL);
}

// Opened with nothing kept, the sheet stands whole on the screen (centred: it has no owner here)
// and its page area holds every page of every node whole, with a variable's tabs in one row that
// does not scroll; made larger, the pages move with the right edge and keep their size.
TEST_F(StationSheetWindowTest, TheSheetHoldsEveryPageWholeWithItsTabsInOneRow)
{
    // An all-zero rectangle means that no placement is kept, so the sheet has to find its own size
    // and position.
    GetSystemSettingsSettings().m_rcSheet = RECT{0, 0, 0, 0};
    ScriptedSheet sheet;
    ModalSteps steps;
    steps.Add([&] {
        // Messages still queued from the opening are handled first, so that the measurements are
        // taken on a settled layout.
        AfxPumpWaitingMessages();
        CRect window;
        sheet.GetWindowRect(&window);
        CRect screen;
        ::GetWindowRect(::GetDesktopWindow(), &screen);
        EXPECT_GT(window.left, screen.left);
        EXPECT_GT(window.top, screen.top);
        EXPECT_LE(window.right, screen.right);
        EXPECT_LE(window.bottom, screen.bottom);
        // One pixel of tolerance covers the halving of odd sizes. A window 801 wide on a screen of
        // 1024 starts at 111 and ends at 912, which gives the centre 511 against 512.
        EXPECT_NEAR(window.CenterPoint().x, screen.CenterPoint().x, 1);
        EXPECT_NEAR(window.CenterPoint().y, screen.CenterPoint().y, 1);
        // Room to grow on this screen.
        const int grow = std::min(120, screen.Width() - window.Width());
        ASSERT_GE(grow, 20);
        EXPECT_EQ(window.Width(), sheet.m_pPanel->GetMinimumSize().cx);

        CTabCtrl* tabs = sheet.GetTabControl();
        ASSERT_NE(tabs, nullptr);
        // Every page of each node's set whole inside the tab control's page area.
        const auto checkPages = [&](const char* node) {
            // AdjustRect with FALSE cuts the tab row and borders off, leaving the area for pages.
            // It is then turned into screen coordinates because GetWindowRect gives the controls
            // in those.
            CRect area;
            tabs->GetClientRect(&area);
            tabs->AdjustRect(FALSE, &area);
            tabs->ClientToScreen(&area);
            CRect first;
            CRect last;
            // With the tabs in one row, the first and the last bound all the others, so these two
            // are enough to show that nothing is scrolled out of view.
            ASSERT_TRUE(tabs->GetItemRect(0, &first));
            ASSERT_TRUE(tabs->GetItemRect(sheet.GetPageCount() - 1, &last));
            // A second copy of the area stays in client coordinates, since GetItemRect gives the
            // tabs in those and not in screen coordinates.
            CRect row;
            tabs->GetClientRect(&row);
            tabs->AdjustRect(FALSE, &row);
            EXPECT_GE(first.left, row.left) << node << ": the tabs scroll";
            EXPECT_LE(last.right, row.right) << node << ": the tabs scroll";
            for (int i = 0; i < sheet.GetPageCount(); ++i)
            {
                // A property page normally gets its window when it is first shown, so each page is
                // activated before its controls are measured.
                sheet.SetActivePage(i);
                CPropertyPage* page = sheet.GetActivePage();
                ASSERT_NE(page, nullptr);
                // The walk covers the direct children of the page, starting at the first and
                // following the window order.
                for (CWnd* control = page->GetWindow(GW_CHILD); control;
                     control = control->GetNextWindow(GW_HWNDNEXT))
                {
                    // A hidden control may lie anywhere without the user noticing, so it is left
                    // out.
                    if (!control->IsWindowVisible())
                        continue;
                    CRect r;
                    control->GetWindowRect(&r);
                    // Touching the edge is allowed: the right and bottom of a rectangle are the
                    // first pixels outside it, so equal values still mean that the control lies
                    // inside.
                    EXPECT_TRUE(r.left >= area.left && r.top >= area.top && r.right <= area.right &&
                                r.bottom <= area.bottom)
                        << node << " page " << i << ": control " << control->GetDlgCtrlID() << " at ("
                        << r.left << "," << r.top << ")-(" << r.right << "," << r.bottom
                        << ") outside the page area (" << area.left << "," << area.top << ")-(" << area.right
                        << "," << area.bottom << ")";
                }
            }
        };
        // The helper checks the pages of whatever node is current. The name passed in only labels
        // the messages, so each selection has to come before its call.
        checkPages("root");
        Select(sheet, sheet.Station("Boiler"));
        checkPages("station");
        Select(sheet, sheet.Station("Boiler")->GetDbs(0));
        checkPages("data block");
        Select(sheet, sheet.Variable("Temp"));
        // The variable has the longest row of tabs, and the check for one row proves its point
        // only with the full set present.
        ASSERT_EQ(sheet.GetPageCount(), CStationSheet::kFullVariablePages);
        checkPages("variable");
        // The helper leaves the last page active. Going back to the first one also makes sure that
        // the positions before and after the resizing belong to the same page.
        sheet.SetActivePage(0);
        SaveScreenshot(sheet.m_hWnd, "station_sheet_fitted.png");

        // Larger: the tree takes the room, the page area and its page keep their size and move with
        // the right edge, the buttons follow it.
        CRect pageBefore;
        sheet.GetActivePage()->GetWindowRect(&pageBefore);
        CRect tabsBefore;
        tabs->GetWindowRect(&tabsBefore);
        sheet.SetWindowPos(nullptr, 0, 0, window.Width() + grow, window.Height() + 60,
                           SWP_NOMOVE | SWP_NOZORDER);
        CRect pageAfter;
        sheet.GetActivePage()->GetWindowRect(&pageAfter);
        CRect tabsAfter;
        tabs->GetWindowRect(&tabsAfter);
        // These are screen coordinates and the sheet's corner stays in place, so a shift by the
        // full growth means that the page kept its distance from the right edge.
        EXPECT_EQ(pageAfter.left - pageBefore.left, grow);
        EXPECT_EQ(pageAfter.top, pageBefore.top);
        EXPECT_EQ(pageAfter.Size(), pageBefore.Size());
        EXPECT_EQ(tabsAfter.left - tabsBefore.left, grow);
        EXPECT_EQ(tabsAfter.Size(), tabsBefore.Size());
        // Run again because the larger sheet has been laid out anew. Afterwards the last page is
        // active.
        checkPages("variable, larger");
        SaveScreenshot(sheet.m_hWnd, "station_sheet_fitted_larger.png");
        PressPanel(sheet, IDCANCEL);
    });
    EXPECT_EQ(sheet.DoModal(), IDCANCEL);
}

TEST_F(StationSheetWindowTest, WithoutTheTagLockTheSheetCanOnlyBeCancelled)
{
    // Set before the sheet is built, so that the panel comes up with OK already disabled.
    m_document.tagLockMissing = TRUE;
    ScriptedSheet sheet;
    ModalSteps steps;
    steps.Add([&] {
        EXPECT_FALSE(sheet.m_pPanel->GetDlgItem(IDOK)->IsWindowEnabled());
        EXPECT_TRUE(sheet.m_pPanel->GetDlgItem(IDCANCEL)->IsWindowEnabled());
        // Enter on the sheet does not get round the disabled OK; Escape cancels.
        if (CWnd* ok = sheet.GetDlgItem(IDOK))
            sheet.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(ok->m_hWnd));
        // The sheet might also close through a queued message, so the queue is emptied before the
        // window is looked for.
        AfxPumpWaitingMessages();
        EXPECT_TRUE(::IsWindow(sheet.m_hWnd));
        Select(sheet, sheet.Station("Memory"));
        // Sent to the sheet itself, the way Escape arrives, and not to the panel's button.
        sheet.SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    });
    EXPECT_EQ(sheet.DoModal(), IDCANCEL);
    // Cancelling keeps the chosen node too. For a station the path is just its name.
    EXPECT_EQ(GetSystemSettingsSettings().m_strPath, "Memory");
}

// Drives two windows from a single step: the browser does not block the sheet, so messages go to
// either in turn. It must be closed before the sheet is cancelled, as the sheet holds a pointer to
// it.
TEST_F(StationSheetWindowTest, TheBrowseDialogFillsTheFocusedNameField)
{
    ScriptedSheet sheet;
    ModalSteps steps;
    steps.Add([&] {
        Select(sheet, sheet.Variable("Setpoint"));
        sheet.SetActivePage(4); // the limits page with the limit name fields
        CStationSheetPage* page = sheet.GetCurrentPage();
        ASSERT_EQ(page, &sheet.m_pmLimPage);
        // The focus on a name field opens the browser.
        page->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_LO_NAME, EN_SETFOCUS), 0);
        // The focus message was sent and not posted, so the browser already exists when the
        // pointer is read.
        CBrowseDialog* browser = sheet.m_pBrowseDialog;
        ASSERT_NE(browser, nullptr);
        // Each node has separate flags for being open in the sheet's tree and in the browser's
        // tree, because both show the same objects.
        EXPECT_EQ(sheet.GetRoot()->GetTreeFlags() & CComStaDbsPmk::kExpandedInBrowser,
                  CComStaDbsPmk::kExpandedInBrowser);
        // Pump lies under Boiler and DB1, so selecting it must open both in the browser.
        browser->SelectVariable("Pump");
        CTreePage* browserTree = browser->GetTree().GetTreePage();
        const HTREEITEM db1 =
            browserTree->FindItem(reinterpret_cast<DWORD_PTR>(sheet.Station("Boiler")->GetDbs(0)));
        // This looks at the tree control itself, as the flag on the object alone would not prove
        // that the item is shown open.
        EXPECT_TRUE(browserTree->GetItemState(db1, TVIS_EXPANDED) & TVIS_EXPANDED);
        // The sheet's own tree keeps its flag apart.
        EXPECT_FALSE(sheet.Station("Boiler")->GetDbs(0)->GetTreeFlags() & CComStaDbsPmk::kExpandedInSheet);
        EXPECT_TRUE(sheet.Station("Boiler")->GetTreeFlags() & CComStaDbsPmk::kExpandedInBrowser);
        // Setpoint, the variable being edited, lies under Memory, but only the path to the
        // selected Pump is opened.
        EXPECT_FALSE(sheet.Station("Memory")->GetTreeFlags() & CComStaDbsPmk::kExpandedInBrowser);
        CRect rect;
        browser->GetWindowRect(&rect);
        EXPECT_GE(rect.Width(), 1);
        SaveScreenshot(browser->m_hWnd, "browse_dialog.png");
        // A double click on a block does nothing; on a variable it fills the field.
        const WORD doubleClick = CMultiTab::kDoubleClickCode;
        // For this notification the last parameter carries the object that was clicked and not a
        // window handle.
        browser->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_BROWSE_TREE, doubleClick),
                             reinterpret_cast<LPARAM>(sheet.Station("Boiler")->GetDbs(0)));
        EXPECT_STREQ(sheet.Variable("Setpoint")->GetText(kLoName), "");
        browser->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_BROWSE_TREE, doubleClick),
                             reinterpret_cast<LPARAM>(sheet.Variable("Pump")));
        // The name must arrive in two places: in the variable, checked here, and in the edit field
        // on the page, checked next.
        EXPECT_STREQ(sheet.Variable("Setpoint")->GetText(kLoName), "Pump");
        CString shown;
        page->GetDlgItemText(IDC_LO_NAME, shown);
        EXPECT_EQ(shown, "Pump");
        SaveScreenshot(sheet.m_hWnd, "station_sheet_limits.png");
        // Deleting is refused while it is open.
        sheet.DeletePMaker(sheet.Variable("Pump"));
        // Comparing the whole list shows that the refusal gave exactly one message and that
        // nothing before it gave any.
        EXPECT_EQ(sheet.messages, std::vector<UINT>{IDS_BROWSE_DIALOG_OPEN});
        browser->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_BROWSE_CLEAR, BN_CLICKED), 0);
        EXPECT_STREQ(sheet.Variable("Setpoint")->GetText(kLoName), "");
        // Its size is kept for the next time.
        const CRect kept(GetSystemSettingsSettings().m_rcBrowse);
        // The size is already in the settings while the browser is still open.
        EXPECT_GT(kept.Width(), 0);
        MINMAXINFO info{};
        browser->SendMessage(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
        EXPECT_EQ(info.ptMinTrackSize.x, 200);
        EXPECT_EQ(info.ptMinTrackSize.y, 350);
        // 260 by 420 lies above the minimum of 200 by 350, so the size is taken as given and can
        // be recognised at the next opening.
        browser->SetWindowPos(nullptr, 0, 0, 260, 420, SWP_NOMOVE | SWP_NOZORDER);
        browser->SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        // Closing clears the sheet's pointer. The local browser pointer must not be used from here
        // on.
        EXPECT_EQ(sheet.m_pBrowseDialog, nullptr);
        // Opened again: at the size it had.
        page->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_HI_NAME, EN_SETFOCUS), 0);
        // This time another name field opens it, so the size belongs to the browser and not to the
        // field.
        ASSERT_NE(sheet.m_pBrowseDialog, nullptr);
        CRect reopened;
        sheet.m_pBrowseDialog->GetWindowRect(&reopened);
        EXPECT_EQ(reopened.Width(), 260);
        EXPECT_EQ(reopened.Height(), 420);
        sheet.m_pBrowseDialog->SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        PressPanel(sheet, IDCANCEL);
    });
    EXPECT_EQ(sheet.DoModal(), IDCANCEL);
}

// Calls the sheet's editing commands directly and checks after each that the tree, the list and
// the settings follow without the sheet being reopened.
TEST_F(StationSheetWindowTest, TheTreeFollowsTheEditing)
{
    ScriptedSheet sheet;
    ModalSteps steps;
    steps.Add([&] {
        CKorvoMultiTab& tree = sheet.m_pPanel->GetTree();
        CTreePage* page = tree.GetTreePage();
        // The new variable takes its name from this list. The renaming further down is answered in
        // the same way.
        sheet.names = {std::string("Flow")};
        CPMakerConf* flow = sheet.InsertPMaker(sheet.Variable("Temp"), nullptr, FALSE);
        ASSERT_NE(flow, nullptr);
        EXPECT_NE(page->FindItem(reinterpret_cast<DWORD_PTR>(flow)), nullptr);
        EXPECT_EQ(tree.GetCurrentObject(), reinterpret_cast<DWORD_PTR>(flow));
        EXPECT_EQ(tree.GetObjectPath(flow), "Boiler\\DB1\\Flow");
        // Both pages keep their orders: the list by name over everything, the tree per level.
        CListPage* list = tree.GetListPage();
        // The ten nodes of the plant and Flow make eleven. The list holds nodes of every level,
        // the root included.
        ASSERT_EQ(list->GetItemCount(), 11);
        // Names are compared by the sort keys of the process collation and not byte by byte. Equal
        // keys may stand side by side, hence the less-or-equal.
        const auto collation = GetProcessCollation();
        for (int row = 1; row < list->GetItemCount(); ++row)
        {
            // The data of a list row is the address of its object, so the order is checked on the
            // objects and not on the displayed text.
            const auto* above = reinterpret_cast<const CComStaDbsPmk*>(list->GetItemData(row - 1));
            const auto* below = reinterpret_cast<const CComStaDbsPmk*>(list->GetItemData(row));
            EXPECT_LE(collation->SortKeyNoCase(above->GetNameText()),
                      collation->SortKeyNoCase(below->GetNameText()))
                << above->GetNameText() << " / " << below->GetNameText();
        }
        std::vector<std::string> db1;
        HTREEITEM block = page->FindItem(reinterpret_cast<DWORD_PTR>(sheet.Station("Boiler")->GetDbs(0)));
        for (HTREEITEM child = page->GetChildItem(block); child; child = page->GetNextSiblingItem(child))
            db1.emplace_back(page->GetItemText(child).GetString());
        // Flow was inserted from Temp but stands first: the place among the siblings comes from
        // the name.
        EXPECT_EQ(db1, (std::vector<std::string>{"Flow", "Level", "Pump", "Temp"}));
        EXPECT_EQ(tree.GetObjectPath(sheet.Station("Boiler")->GetDbs(0)), "Boiler\\DB1");
        EXPECT_EQ(tree.GetObjectPath(sheet.GetRoot()), "");
        // A removed node leaves the tree.
        sheet.DeletePMaker(flow);
        // Eleven items less Flow.
        EXPECT_EQ(page->GetCount(), 10u);
        // A renamed node shows its new name.
        sheet.names = {std::string("Kettle")};
        sheet.RenameStation(sheet.Station("Boiler"));
        // The station is now looked up as Kettle, but it is the same object, so its address still
        // finds the item.
        EXPECT_EQ(page->GetItemText(page->FindItem(reinterpret_cast<DWORD_PTR>(sheet.Station("Kettle")))),
                  "Kettle");
        // The sort switches reach the tree and the settings record.
        sheet.NotifyTree(CStationSheet::kSortVariablesSwitched, 1);
        EXPECT_TRUE(tree.m_bSortVariablesByAddress);
        EXPECT_TRUE(sheet.m_bSortVariablesByAddress);
        // The byte holds other switches and the page index as well, so the one flag is masked out
        // before comparing.
        EXPECT_EQ(GetSystemSettingsSettings().m_nSwitches & CSystemSettingsSettings::kSortVariablesByAddress,
                  CSystemSettingsSettings::kSortVariablesByAddress);
        PressPanel(sheet, IDCANCEL);
    });
    EXPECT_EQ(sheet.DoModal(), IDCANCEL);
}

// Opens the export and then the import dialog, cancels both, and checks that neither left a
// message, a changed station or a connect string behind.
TEST_F(StationSheetWindowTest, CancelledExchangeDialogsChangeNothing)
{
    // Nothing stored: the dialog opens without a data source, and Cancel ends the command.
    ScriptedSheet sheet;
    std::vector<std::string> titles;
    korvo::test::ModalSteps steps;
    steps.Add([&] { PostPanel(sheet, IDC_CONFIG_EXPORT); });
    for (int i = 0; i < 2; ++i)
    {
        // The counter is captured by value because the step runs after the loop has ended. A
        // reference to it would dangle by then.
        steps.Add([&, i] {
            CExpImpDlg* dialog = ActiveExchangeDialog();
            ASSERT_NE(dialog, nullptr);
            CString title;
            dialog->GetWindowText(title);
            titles.emplace_back(title.GetString());
            // Without a data source there is nothing to exchange with, so OK must be disabled.
            EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(dialog->m_hWnd, IDOK)));
            dialog->SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
            // The import press is queued from the step that cancels the export, so the two dialogs
            // come one after the other. The second pass posts nothing more.
            if (i == 0)
                PostPanel(sheet, IDC_CONFIG_IMPORT);
        });
    }
    steps.Add([&] { PressPanel(sheet, IDCANCEL); });
    EXPECT_EQ(sheet.DoModal(), IDCANCEL);
    EXPECT_TRUE(steps.Done());
    EXPECT_EQ(titles,
              (std::vector<std::string>{"Export of the configuration", "Import of the configuration"}));
    EXPECT_TRUE(sheet.messages.empty());
    EXPECT_EQ(sheet.StationNames(), (std::vector<std::string>{"Boiler", "Memory"}));
    EXPECT_TRUE(ReadConnectString(2).IsEmpty());
}

// Exports the plant, alters the table and imports it again. The steps alternate: one posts the
// button press, the next works in the dialog which that press opened.
TEST_F(StationSheetWindowTest, ImportRebuildsTheTreeAndSelectsTheRoot)
{
    // The process memory's description is the program's, not the table's.
    m_document.servers.AddInternalDescriptions();
    ExchangeDataSource source;
    std::vector<std::string> boxes;
    // The hook answers each message box with OK and collects its text, so no box stops the run
    // waiting for a user.
    SetMessageBoxHook([&](const MessageBoxRequest& request) {
        boxes.emplace_back(request.text.GetString());
        return IDOK;
    });
    ScriptedSheet sheet;
    korvo::test::ModalSteps steps;
    // Temp is selected on purpose: its row is deleted from the table, so the selection cannot
    // survive the import and has to fall back to the root.
    steps.Add([&] {
        Select(sheet, sheet.Variable("Temp"));
        PostPanel(sheet, IDC_CONFIG_EXPORT);
    });
    steps.Add([&] { ChooseExchangeTable("PLANT"); });
    steps.Add([&] {
        // The export wrote the objects of the tab shown, in its order; the table is changed
        // behind the program: another name for the boiler, and Temp gone.
        EXPECT_EQ(
            source.Rows("SELECT StationName, BufferName, PMakerName FROM PLANT"),
            (std::vector<std::string>{"Boiler|<null>|<null>", "Boiler|DB1|<null>", "Boiler|DB1|Level",
                                      "Boiler|DB1|Pump", "Boiler|DB1|Temp", "Boiler|DB2|<null>",
                                      "Memory|<null>|<null>", "Memory|M1|<null>", "Memory|M1|Setpoint"}));
        // Renames the station in its own row and in those of its blocks and variables, as each row
        // carries the station name.
        source.Execute("UPDATE PLANT SET StationName = 'North' WHERE StationName = 'Boiler'");
        source.Execute("DELETE FROM PLANT WHERE PMakerName = 'Temp'");
        PostPanel(sheet, IDC_CONFIG_IMPORT);
    });
    steps.Add([&] { ChooseExchangeTable("PLANT"); });
    steps.Add([&] {
        // North stands where Boiler stood and Boiler is gone: the import replaces the stations and
        // does not add to them.
        EXPECT_EQ(sheet.StationNames(), (std::vector<std::string>{"North", "Memory"}));
        // Ten nodes less the deleted Temp.
        EXPECT_EQ(sheet.m_pPanel->GetTree().GetTreePage()->GetCount(), 9u);
        EXPECT_EQ(sheet.m_pPanel->GetTree().GetCurrentObject(), reinterpret_cast<DWORD_PTR>(sheet.GetRoot()));
        EXPECT_EQ(sheet.GetActivePage(), &sheet.m_stEditPage);
        // The remembered path is reset along with the selection, as the old one named a variable
        // that no longer exists.
        EXPECT_EQ(GetSystemSettingsSettings().m_strPath, "");
        // The old names are free again, the imported ones taken.
        EXPECT_FALSE(sheet.IsPMakerNameUsed("Temp"));
        EXPECT_TRUE(sheet.IsPMakerNameUsed("Level"));
        PressPanel(sheet, IDCANCEL);
    });
    EXPECT_EQ(sheet.DoModal(), IDCANCEL);
    // The hook holds a reference to the local list of texts, so it has to be removed before the
    // test ends.
    SetMessageBoxHook({});
    EXPECT_TRUE(steps.Done());
    // One box for the export and one for the import.
    EXPECT_EQ(boxes, (std::vector<std::string>{"Ok", "Ok"}));
}

// An import that meets a bad row must leave nothing behind, not even what was right in the other
// rows. The table therefore holds a good change and a bad value together.
TEST_F(StationSheetWindowTest, FailedImportLeavesTheStationsAsTheyWere)
{
    m_document.servers.AddInternalDescriptions();
    ExchangeDataSource source;
    std::vector<std::string> boxes;
    SetMessageBoxHook([&](const MessageBoxRequest& request) {
        boxes.emplace_back(request.text.GetString());
        return IDOK;
    });
    ScriptedSheet sheet;
    const std::vector<std::string> before = sheet.StationNames();
    korvo::test::ModalSteps steps;
    steps.Add([&] { PostPanel(sheet, IDC_CONFIG_EXPORT); });
    steps.Add([&] { ChooseExchangeTable("PLANT"); });
    steps.Add([&] {
        // The block server's variant count is no count.
        source.Execute("UPDATE PLANT SET StationName = 'North' WHERE StationName = 'Boiler'");
        // A row without a block name describes a station, so only the station's own row gets the
        // bad value and its blocks and variables keep theirs.
        source.Execute("UPDATE PLANT SET VariantCount = -1 WHERE ServerName = 'PLC1' AND BufferName IS NULL");
        PostPanel(sheet, IDC_CONFIG_IMPORT);
    });
    steps.Add([&] { ChooseExchangeTable("PLANT"); });
    steps.Add([&] {
        // Had the import been applied in part, North would show up here.
        EXPECT_EQ(sheet.StationNames(), before);
        EXPECT_TRUE(sheet.IsPMakerNameUsed("Temp"));
        PressPanel(sheet, IDCANCEL);
    });
    EXPECT_EQ(sheet.DoModal(), IDCANCEL);
    SetMessageBoxHook({});
    EXPECT_TRUE(steps.Done());
    // The size is asserted first, because the following lines index into the list.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0], "Ok");
    EXPECT_NE(boxes[1].find("(row "), std::string::npos) << boxes[1];
}

// Puts formats on the clipboard by hand and lets the sheet's timer notice them. The clock is
// advanced by the test, so no real time has to pass.
TEST_F(StationSheetWindowTest, TheClipboardTimerEnablesThePasteButtons)
{
    ManualClock clock(0, 0);
    // The clock is set for the whole program and is a local object here, so it is taken out again
    // before the test ends.
    SetClock(&clock);
    ScriptedSheet sheet;
    korvo::test::ModalSteps steps;
    steps.Add([&] {
        // Advancing by one full period makes the timer due, and pumping the messages lets it run.
        auto tick = [&] {
            clock.Advance(CStationSheet::kClipboardPeriod);
            AfxPumpWaitingMessages();
        };
        auto put = [](UINT format) {
            ASSERT_TRUE(::OpenClipboard(nullptr));
            ::EmptyClipboard();
            // SetClipboardData needs movable global memory. Once it succeeds, the block belongs to
            // the system and is not freed here.
            HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE, 4);
            // The content is four zero bytes: the states checked below follow the format on the
            // clipboard and not the data in it.
            std::memset(::GlobalLock(block), 0, 4);
            ::GlobalUnlock(block);
            ::SetClipboardData(format, block);
            ::CloseClipboard();
        };
        Select(sheet, sheet.Station("Boiler")->GetDbs(0));
        ASSERT_EQ(sheet.GetActivePage(), &sheet.m_dbsPage);
        CWnd* paste = sheet.m_dbsPage.GetDlgItem(IDC_DBS_PASTE);
        ASSERT_NE(paste, nullptr);
        // Nothing copied yet: the timer leaves the state alone.
        put(CStationSheet::GetPMakerFormat());
        tick();
        // The right format is on the clipboard, but nothing has been copied in this sheet yet, so
        // the state does not change.
        EXPECT_EQ(sheet.m_nClipboardState, CStationSheet::kClipNothing);
        EXPECT_FALSE(paste->IsWindowEnabled());
        ASSERT_TRUE(sheet.CopyStationToClipboard(sheet.Station("Memory")));
        put(CStationSheet::GetPMakerFormat());
        tick();
        // A station was copied, but the variable format has replaced it on the clipboard since.
        // The state follows what is there now.
        EXPECT_EQ(sheet.m_nClipboardState, CStationSheet::kClipVariable);
        EXPECT_TRUE(paste->IsWindowEnabled());
        put(CStationSheet::GetDbsFormat());
        tick();
        EXPECT_EQ(sheet.m_nClipboardState, CStationSheet::kClipDbs);
        // A copied block's variables paste into a block too; a station does not.
        EXPECT_TRUE(paste->IsWindowEnabled());
        put(CStationSheet::GetStationFormat());
        tick();
        EXPECT_EQ(sheet.m_nClipboardState, CStationSheet::kClipStation);
        EXPECT_FALSE(paste->IsWindowEnabled());
        Select(sheet, sheet.Station("Boiler"));
        put(CStationSheet::GetStationFormat());
        tick();
        put(CStationSheet::GetDbsFormat());
        tick();
        // With a block on the clipboard the station page offers Paste, just as the block page does
        // for variables.
        EXPECT_TRUE(sheet.m_stationPage.GetDlgItem(IDC_STATION_PASTE)->IsWindowEnabled());
        PressPanel(sheet, IDCANCEL);
    });
    EXPECT_EQ(sheet.DoModal(), IDCANCEL);
    SetClock(nullptr);
}

// Works on a plain window with one label instead of the sheet. Each mode starts from the same
// small font and rectangle, so the three results do not build on each other.
TEST_F(StationSheetWindowTest, ControlsScaleWithTheFont)
{
    CWnd window;
    ASSERT_TRUE(
        window.CreateEx(0, nullptr, "font", WS_POPUP | WS_VISIBLE, 100, 100, 200, 100, nullptr, nullptr));
    CStatic label;
    ASSERT_TRUE(label.Create("Label", WS_CHILD | WS_VISIBLE, CRect(10, 20, 60, 40), &window, 1));
    CFont small;
    // Sizes are in tenths of a point: 80 is 8 points, and the large font is twice that.
    small.CreatePointFont(80, "MS Sans Serif");
    window.SetFont(&small, FALSE);
    CFont large;
    large.CreatePointFont(160, "MS Sans Serif");
    struct Case
    {
        int mode;
        bool keepsSize;
        bool keepsCorner;
        bool keepsCentre;
    };
    // Mode 0 grows the window about its centre, mode 1 grows it from its top left corner, and mode
    // 2 leaves the window as it is. The label is scaled in all three.
    const Case cases[] = {{0, false, false, true}, {1, false, true, false}, {2, true, true, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mode);
        // The font is reset as well as the rectangles. Otherwise the second case would go from the
        // large font to the large font and nothing would be scaled.
        window.SetFont(&small, FALSE);
        window.MoveWindow(100, 100, 200, 100, FALSE);
        label.MoveWindow(10, 20, 50, 20, FALSE);
        CRect before;
        window.GetWindowRect(&before);
        ChangeDialogFont(&window, &large, c.mode);
        CRect after;
        window.GetWindowRect(&after);
        // Comparing two truth values also tests the opposite: where the size is not to be kept, an
        // unchanged window fails.
        EXPECT_EQ(after.Width() == before.Width() && after.Height() == before.Height(), c.keepsSize);
        EXPECT_EQ(after.TopLeft() == before.TopLeft(), c.keepsCorner);
        // A growth by an odd number of pixels cannot be split evenly, so the centre may be off by
        // one.
        EXPECT_EQ(std::abs(after.CenterPoint().x - before.CenterPoint().x) <= 1 &&
                      std::abs(after.CenterPoint().y - before.CenterPoint().y) <= 1,
                  c.keepsCentre);
        CRect child;
        label.GetWindowRect(&child);
        // GetWindowRect gives screen coordinates, while the label was placed at 10 with a width of
        // 50 inside the window.
        window.ScreenToClient(&child);
        EXPECT_GT(child.left, 10);
        EXPECT_GT(child.Width(), 50);
        EXPECT_EQ(label.GetFont(), &large);
    }
    // The fonts are declared after the window and so are destroyed first. The window therefore
    // goes explicitly while they still exist.
    window.DestroyWindow();
}

TEST_F(StationSheetWindowTest, NodesShowTheImagesOfTheirSystemKind)
{
    ScriptedSheet sheet;
    // Neither the sheet nor this tree is shown: the images are asked for directly, without any
    // window being created by the test.
    CKorvoMultiTab tree(nullptr, &sheet);
    struct Case
    {
        CComStaDbsPmk* node;
        int image;
        int selected;
    };
    CStation* boiler = sheet.Station("Boiler"); // kind 0
    CStation* memory = sheet.Station("Memory"); // kind 2
    // A station and its blocks share a pair of images, the selected one being the next number: 14
    // and 15, or 8 and 9. A variable uses the first number plus 2 for both states: 16 and 10.
    const Case cases[] = {
        {sheet.GetRoot(), 0, 1},          {boiler, 14, 15}, {boiler->GetDbs(0), 14, 15},
        {sheet.Variable("Temp"), 16, 16}, {memory, 8, 9},   {sheet.Variable("Setpoint"), 10, 10}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.node->GetNameText());
        CString treeText;
        CString listText;
        // Starting from -1, an image that the call does not fill in shows up as a mismatch, even
        // where 0 is expected.
        int image = -1;
        int selected = -1;
        int listImage = -1;
        tree.GetItemViewData(reinterpret_cast<DWORD_PTR>(c.node), treeText, image, selected, listText,
                             listImage);
        EXPECT_EQ(treeText, c.node->GetNameText());
        EXPECT_EQ(listText, treeText);
        EXPECT_EQ(image, c.image);
        EXPECT_EQ(selected, c.selected);
        EXPECT_EQ(listImage, c.image);
    }
}

TEST_F(StationSheetWindowTest, WorkListFilesOfOlderVersionsOpenTheSheetAsTheyCan)
{
    struct Case
    {
        int version;
        bool keepsNode;
    };
    // The two versions stand on either side of a change: a file of version 313 does not bring the
    // node back, one of version 314 does.
    for (const Case c : {Case{313, false}, Case{314, true}})
    {
        SCOPED_TRACE(c.version);
        // Written by a newer program: the node, page 4 and both sort switches.
        CSystemSettingsSettings& settings = GetSystemSettingsSettings();
        settings.m_rcSheet = RECT{0, 0, 0, 0};
        settings.m_strPath = "Boiler\\DB1\\Temp";
        // The two low bits are the sort switches and the page index sits above them, so all three
        // values share one byte.
        settings.m_nSwitches = static_cast<BYTE>(0x03 | (4 << CSystemSettingsSettings::kPageShift));
        // The bytes are written at the current version. Only the reading below pretends that the
        // file is older.
        const Bytes stored = StoredBytes(settings);
        SetLayoutFileVersion(c.version);
        // The older file holds what its version held; the switch byte is not read.
        LoadBytes(settings, stored, false);
        // The version is set for the whole program, so it is put back before the sheet opens and
        // the next case writes its bytes.
        SetLayoutFileVersion(kLayoutFileVersion);
        ScriptedSheet sheet;
        korvo::test::ModalSteps steps;
        steps.Add([&] {
            if (c.keepsNode)
                EXPECT_EQ(sheet.m_pSelected, sheet.Variable("Temp"));
            else
                EXPECT_EQ(sheet.m_pSelected, sheet.GetRoot());
            // Page 4 and both switches were in the bytes but must not get through in either
            // version: the sheet opens on its first page with the default sorting.
            EXPECT_EQ(sheet.GetActiveIndex(), 0);
            EXPECT_FALSE(sheet.m_bSortStationsBySystem);
            EXPECT_FALSE(sheet.m_bSortVariablesByAddress);
            PressPanel(sheet, IDCANCEL);
        });
        EXPECT_EQ(sheet.DoModal(), IDCANCEL);
    }
}

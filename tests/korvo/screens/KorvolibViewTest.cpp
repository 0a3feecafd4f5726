// The page view: its creation and destruction with the page binding, the window-state record,
// coordinates, zoom and its commands, fitting and scrolling, the tool modes and their rules,
// stopping blinking objects, hit tests, status texts, context help, insertion of library items
// and the two timers.
#include "tests/korvo/screens/PageViewFixture.h"

#include "korvo/model/MainFrameState.h"
#include "korvo/screens/SetZoomDialog.h"
#include "lang/Resource.h"

#include "platform/ui/ScrollBar.h"
#include "platform/ui/WindowStyles.h"
#include "tests/support/EnglishLanguage.h"

#include <cmath>
#include <limits>
#include <memory>
#include <tuple>

namespace page_view_test
{
namespace
{
// Adds nothing to PageViewTest. It exists so that these cases run under their own suite name while
// sharing the fixture's document, main window and recording frame link.
class KorvolibViewTest : public PageViewTest
{};

// Counts the undo records a view frees.
class CountedRecord : public CObject
{
public:
    // Takes the counter by reference, so the caller's variable must outlive the record. The undo
    // list owns the records and frees them while the view is being destroyed, which is later than
    // the Push calls.
    explicit CountedRecord(int& deleted) : m_deleted(deleted) {}
    ~CountedRecord() override { ++m_deleted; }

private:
    int& m_deleted;
};

// The page under test sits at index 1, behind a first page, so a view that ignored the requested
// index and bound page 0 would fail on the name, the size and the item list.
TEST_F(KorvolibViewTest, AViewTakesItsPageFromTheDocumentAndStartsAsTheFieldsSay)
{
    doc.AddPage("First");
    COnePage* page = doc.AddPage("Boiler", RECT{0, 0, 640, 480});
    page->AddItem(MakeItem(RECT{10, 10, 50, 50}));
    CKorvolibView* view = Open(1);
    ASSERT_NE(view, nullptr);

    char className[32] = {};
    ::GetClassName(view->m_hWnd, className, sizeof className);
    EXPECT_STREQ(className, "MyView");
    EXPECT_EQ(view->m_nPage, 1);
    EXPECT_EQ(view->m_pPage, page);
    // The view shares the page's item list rather than copying it, so items added to or removed
    // from the page are seen by the view at once.
    EXPECT_EQ(view->m_pItems, page->m_pItems);
    EXPECT_EQ(view->m_strPageName, "Boiler");
    EXPECT_EQ(CRect(view->m_rcPage), CRect(0, 0, 640, 480));
    EXPECT_EQ(CSize(view->m_szPage), CSize(640, 480));
    EXPECT_EQ(view->m_nMode, CKorvolibView::kModeIdle);
    EXPECT_FALSE(view->m_bZoom);
    EXPECT_FALSE(view->m_bZoomFit);
    EXPECT_TRUE(view->m_bZoomOption);
    EXPECT_EQ(view->m_fZoom, 1.0f);
    EXPECT_FALSE(view->m_bKeepState);
    EXPECT_TRUE(view->m_bOwnsPage);
    EXPECT_FALSE(view->m_bChangeDlgOpen);
    EXPECT_FALSE(view->m_bInPlaceEdit);
    EXPECT_EQ(view->m_nOperState, 0);
    // No hover is -1, because 0 is a valid index for both an item and an object.
    EXPECT_EQ(view->m_nHoverItem, -1);
    EXPECT_EQ(view->m_nHoverObject, -1);
    EXPECT_EQ(view->m_selItems.GetSize(), 0);
    EXPECT_NE(view->m_pPen, nullptr);
    EXPECT_TRUE(view->m_bMdiWindow);
    // The binding runs both ways: the page points at its view and the frame points at it too. The
    // tests on destruction below check that the page's pointer is cleared again.
    EXPECT_EQ(page->m_pView, view);
    EXPECT_EQ(FrameOf(view)->m_pView, view);
    // Not zoomed, the page is scrolled in pixels one to one.
    EXPECT_EQ(view->GetTotalSize(), CSize(640, 480));
    EXPECT_EQ(view->m_nMapMode, MM_TEXT);
}

TEST_F(KorvolibViewTest, InRunModeAViewStartsInRunMode)
{
    doc.AddPage("Run");
    // The flag has to be set before Open, since the starting mode is chosen while the view is
    // being created. It is put back before the assertion, which could otherwise leave the test
    // with the flag still set.
    GetMainFrameState().m_runFlag = 1;
    CKorvolibView* view = Open(0);
    GetMainFrameState().m_runFlag = 0;
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->m_nMode, CKorvolibView::kModeRun);
}

TEST_F(KorvolibViewTest, APageIndexWithoutAPageMakesNoView)
{
    doc.AddPage("Only");
    // With one page in the document, index 3 has nothing behind it. Creation has to fail as a
    // whole, and the next check shows that the failed view did not bind itself to page 0 instead.
    EXPECT_EQ(Open(3), nullptr);
    EXPECT_EQ(doc.Page(0)->m_pView, nullptr);
}

// An MDI view leaves its page in the document when it goes: one detach, no removal, and the page's
// view pointer is null again. The floating view further down does the opposite.
TEST_F(KorvolibViewTest, AnMdiViewDetachesFromItsPageAndTellsWhetherItsWindowWasMaximised)
{
    doc.AddPage("A");
    CKorvolibView* view = Open(0);
    ASSERT_NE(view, nullptr);
    int deleted = 0;
    view->m_undo.Push(1, std::make_unique<CountedRecord>(deleted));
    view->m_undo.Push(2, std::make_unique<CountedRecord>(deleted));
    CKorvoMDIChildWnd* frame = FrameOf(view);
    // Maximised before it is destroyed, so that the TRUE recorded in lastMaximised must come from
    // the state the window had at its end.
    main->MDIMaximize(frame);
    AfxPumpWaitingMessages();
    // MFC frames and views delete themselves when their windows are destroyed, so from here on
    // neither view nor frame may be touched. The checks use just the document, the frame link and
    // the local counter.
    frame->DestroyWindow();
    AfxPumpWaitingMessages();
    EXPECT_EQ(doc.detaches, 1);
    EXPECT_EQ(doc.removes, 0);
    EXPECT_EQ(doc.pages.GetSize(), 1);
    EXPECT_EQ(doc.Page(0)->m_pView, nullptr);
    EXPECT_EQ(frameLink.lastMaximised, TRUE);
    // Both records were still in the undo list, so destroying the view has to free them; a lower
    // count would mean leaked records.
    EXPECT_EQ(deleted, 2);
}

// A view in a plain frame window owns its page for the time it is open. Closing it removes the
// page from the document instead of detaching it.
TEST_F(KorvolibViewTest, AFloatingViewGivesItsPageBackToTheDocument)
{
    doc.AddPage("Template");
    doc.AddPage("Instance");
    // The document carries the page index and the kind of window to the view, which reads them
    // during creation. Both must therefore be set before the frame is created.
    doc.m_nPageToOpen = 1;
    doc.m_bNextWindowMdi = FALSE;
    // Allocated with new because a CFrameWnd deletes itself once its window is destroyed; a frame
    // on the stack would be freed twice.
    auto* frame = new CFrameWnd;
    CCreateContext context;
    context.m_pNewViewClass = RUNTIME_CLASS(CKorvolibView);
    ASSERT_TRUE(frame->Create(nullptr, "Instance", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 300, 200),
                              nullptr, nullptr, 0, &context));
    AfxPumpWaitingMessages();
    // A frame that creates its view from a CCreateContext gives it the ID AFX_IDW_PANE_FIRST, so
    // the view can be found as that child window. The cast also proves that it is of the expected
    // class.
    auto* view = dynamic_cast<CKorvolibView*>(frame->GetDlgItem(AFX_IDW_PANE_FIRST));
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(view->m_bMdiWindow);
    EXPECT_EQ(doc.Page(1)->m_pView, view);
    frame->DestroyWindow();
    AfxPumpWaitingMessages();
    EXPECT_EQ(doc.removes, 1);
    EXPECT_EQ(doc.detaches, 0);
    ASSERT_EQ(doc.pages.GetSize(), 1);
    // Two pages were added and the second was opened. That the remaining one is the template shows
    // that the view's own page was removed, not simply the first or last handled.
    EXPECT_EQ(doc.Page(0)->m_strName, "Template");
}

// ---- Coordinates and zoom ----

TEST_F(KorvolibViewTest, CoordinatesConvertBetweenPageViewAndClientWithTruncation)
{
    doc.AddPage("P", RECT{0, 0, 2000, 2000});
    CKorvolibView* view = Open(0);
    ASSERT_NE(view, nullptr);
    view->m_bZoom = TRUE;
    view->m_fZoom = 1.5f;
    // Brings the scroll size in line with the new factor, 2000 x 1.5 = 3000 units each way.
    // Without it the scroll position set next would be judged against the old size.
    view->UpdateZoom(nullptr, 0.0f);
    view->ScrollToPosition(CPoint(30, 40));
    EXPECT_EQ(view->PageToView(7), 10);   // 10.5
    EXPECT_EQ(view->PageToView(-7), -10); // toward zero
    EXPECT_EQ(view->ViewToPage(10), 6);   // 6.67
    // The scroll position is added before the division: (0 + 30) / 1.5 = 20 and (5 + 40) / 1.5 =
    // 30. The next line goes back the other way, 20 x 1.5 - 30 = 0 and 30 x 1.5 - 40 = 5.
    EXPECT_EQ(view->ClientToPage(CPoint(0, 5)), CPoint(20, 30));
    EXPECT_EQ(view->PageToClient(CPoint(20, 30)), CPoint(0, 5));
    // Each edge is converted on its own and truncated: 1.5 becomes 1 and 4.5 becomes 4. The width
    // therefore comes out as 3, the same as 2 x 1.5, but in general it can be off by one.
    EXPECT_EQ(view->PageToView(CRect(1, 1, 3, 3)), CRect(1, 1, 4, 4));
    view->m_bZoom = FALSE;
    // With zoom off the factor is ignored although m_fZoom still holds 1.5. Just the scroll
    // position counts then, which gives (0 + 30, 5 + 40) below.
    EXPECT_EQ(view->PageToView(7), 7);
    EXPECT_EQ(view->ClientToPage(CPoint(0, 5)), CPoint(30, 45));
}

// A step goes to the next power of two in its direction, not to twice or half the current factor.
// So 1.5 steps up to 2 rather than 3, and 6 steps down to 4 rather than 3.
TEST_F(KorvolibViewTest, ZoomInAndOutStepThroughPowersOfTwoWithinTheLimits)
{
    doc.AddPage("P", RECT{0, 0, 300, 200});
    CKorvolibView* view = Open(0);
    ASSERT_NE(view, nullptr);
    view->m_bZoom = TRUE;
    const struct
    {
        UINT command;
        float from;
        float to;
    } steps[] = {
        {ID_ZOOM_IN, 1.0f, 2.0f},       {ID_ZOOM_IN, 1.5f, 2.0f},     {ID_ZOOM_IN, 4.0f, 8.0f},
        {ID_ZOOM_IN, 0.0625f, 0.125f},  {ID_ZOOM_OUT, 1.0f, 0.5f},    {ID_ZOOM_OUT, 6.0f, 4.0f},
        {ID_ZOOM_OUT, 0.125f, 0.0625f}, {ID_ZOOM_OUT, 0.1f, 0.0625f},
    };
    for (const auto& s : steps)
    {
        SCOPED_TRACE(testing::Message() << s.command << " from " << s.from);
        view->m_fZoom = s.from;
        EXPECT_EQ(Update(view, s.command).enabled, TRUE);
        Command(view, s.command);
        // An exact comparison is sound here, because the expected factors are powers of two and a
        // float holds those without rounding.
        EXPECT_EQ(view->m_fZoom, s.to);
        // The scroll size is the page size times the factor, cut to whole units. At 0.0625 the 300
        // x 200 page gives 18.75 and 12.5, hence 18 x 12.
        EXPECT_EQ(CSize(view->m_szScroll), CSize(static_cast<int>(300 * s.to), static_cast<int>(200 * s.to)));
    }
    // At the limits, and with the factor following the window, the steps are off.
    view->m_fZoom = 8.0f;
    EXPECT_EQ(Update(view, ID_ZOOM_IN).enabled, FALSE);
    // A limit blocks one direction only: at 8 the view can still zoom out.
    EXPECT_EQ(Update(view, ID_ZOOM_OUT).enabled, TRUE);
    view->m_fZoom = 0.0625f;
    EXPECT_EQ(Update(view, ID_ZOOM_OUT).enabled, FALSE);
    view->m_fZoom = 1.0f;
    view->m_bZoomFit = TRUE;
    for (UINT id : {ID_ZOOM_IN, ID_ZOOM_OUT, ID_ZOOM_TOOL, ID_ZOOM_FIT})
        EXPECT_EQ(Update(view, id).enabled, FALSE) << id;
    // With zoom off the four commands are disabled as well, even though the fit flag is cleared
    // again and the factor of 1 would leave room in both directions.
    view->m_bZoom = FALSE;
    view->m_bZoomFit = FALSE;
    for (UINT id : {ID_ZOOM_IN, ID_ZOOM_OUT, ID_ZOOM_TOOL, ID_ZOOM_FIT})
        EXPECT_EQ(Update(view, id).enabled, FALSE) << id;
}

// Either right is enough by itself, and without both the command is disabled. The rights are
// written into the record of level 5, so that one level can be taken through the three
// combinations.
TEST_F(KorvolibViewTest, TheZoomDialogIsOfferedToThoseWhoMayNavigateOrArrange)
{
    doc.AddPage("P");
    CKorvolibView* view = Open(0);
    ASSERT_NE(view, nullptr);
    CMainFrameState& state = GetMainFrameState();
    AccessLevelRecord* record = state.GetLevelRecord(5);
    ASSERT_NE(record, nullptr);
    state.m_accessLevel = 5;
    const struct
    {
        LONG navigate;
        LONG arrange;
        BOOL enabled;
    } cases[] = {{0, 0, FALSE}, {1, 0, TRUE}, {0, 1, TRUE}};
    for (const auto& c : cases)
    {
        record->rights[CMainFrameState::kRightNavigatePages] = c.navigate;
        record->rights[CMainFrameState::kRightArrangePageWindows] = c.arrange;
        EXPECT_EQ(Update(view, ID_ZOOM_DIALOG).enabled, c.enabled) << c.navigate << c.arrange;
    }
    // Level 1 gets the dialog although this test gives it no rights; the values set above belong
    // to the record of level 5.
    state.m_accessLevel = 1;
    EXPECT_EQ(Update(view, ID_ZOOM_DIALOG).enabled, TRUE);
}

TEST_F(KorvolibViewTest, ZoomingAboutAnAnchorOutsideTheClientCentresTheView)
{
    doc.AddPage("P", RECT{0, 0, 1000, 1000});
    CKorvolibView* view = Open(0, RECT{0, 0, 420, 420});
    ASSERT_NE(view, nullptr);
    CRect client;
    view->GetClientRect(&client);
    view->m_bZoom = TRUE;
    // Sets the scroll size for factor 1 first. UpdateZoom works out the new position from the
    // ratio of new to old scroll size, so it needs a valid old size to reach the ratio of 2 used
    // below.
    view->UpdateZoom(nullptr, 0.0f);
    view->ScrollToPosition(CPoint(100, 200));
    view->m_fZoom = 2.0f;
    // Outside in both directions, left of the client in x and below it in y. The anchor is then
    // dropped and the client's centre takes its place.
    POINT outside{-50, 5000};
    view->UpdateZoom(&outside, 0.0f);
    // The page point at the client's centre stays at the centre: (pos + half) x 2 - half.
    const CPoint half(client.Width() / 2, client.Height() / 2);
    // With a half width of 200, for instance, x becomes (100 + 200) x 2 - 200 = 400. The half is
    // read from the real client area, since borders and scroll bars make it differ from the window
    // size asked for.
    EXPECT_EQ(view->GetDeviceScrollPosition(),
              CPoint((100 + half.x) * 2 - half.x, (200 + half.y) * 2 - half.y));
    // An anchor inside zooms about itself.
    view->m_fZoom = 1.0f;
    view->UpdateZoom(nullptr, 0.0f);
    view->ScrollToPosition(CPoint(0, 0));
    view->m_fZoom = 2.0f;
    POINT corner{10, 20};
    view->UpdateZoom(&corner, 0.0f);
    // The expected value is the anchor's page point times 2 less half the client, held at 0 or
    // above. For x, 10 x 2 less half the width is negative in this window, so 0 is written
    // directly; y starts from 20 x 2 = 40.
    EXPECT_EQ(view->GetDeviceScrollPosition(), CPoint(0, std::max(0, 40 - static_cast<int>(half.y))));
}

// Two divisions have to be avoided: by the previous scroll size when the position is carried over,
// and by the page size when the factor is fitted to the window.
TEST_F(KorvolibViewTest, ZoomWithoutSizesToDivideByKeepsPositionAndFactor)
{
    COnePage* page = doc.AddPage("P", RECT{0, 0, 800, 800});
    CKorvolibView* view = Open(0, RECT{0, 0, 300, 300});
    ASSERT_NE(view, nullptr);
    view->m_bZoom = TRUE;
    view->UpdateZoom(nullptr, 0.0f);
    view->ScrollToPosition(CPoint(50, 60));
    // No previous scroll size: there is no ratio, the position stays.
    view->m_szScroll = CSize(0, 0);
    view->m_fZoom = 2.0f;
    POINT centre{100, 100};
    view->UpdateZoom(&centre, 0.0f);
    EXPECT_EQ(view->GetDeviceScrollPosition(), CPoint(50, 60));
    // Only the position is left alone. The scroll size is still brought up to date, 800 x 2 =
    // 1600, so the next change of zoom has a ratio to work with again.
    EXPECT_EQ(CSize(view->m_szScroll), CSize(1600, 1600));

    // Fitting a page of no size keeps the factor.
    page->m_rcPage = RECT{0, 0, 0, 0};
    // The view holds the page's rectangle and size in members of its own, so a change to the
    // page's rectangle has no effect on fitting until the page is bound again.
    view->RebindPage(FALSE);
    view->m_bZoomFit = TRUE;
    view->UpdateZoom(nullptr, 0.0f);
    EXPECT_EQ(view->m_fZoom, 2.0f);
    // Fitting a tiny window gives a tiny but real factor.
    page->m_rcPage = RECT{0, 0, 16000, 16000};
    view->RebindPage(FALSE);
    // With fit on, the resize itself makes the view work out its factor again, so no call to
    // UpdateZoom is needed here.
    FrameOf(view)->SetWindowPos(nullptr, 0, 0, 100, 100, SWP_NOMOVE | SWP_NOZORDER);
    AfxPumpWaitingMessages();
    EXPECT_TRUE(std::isfinite(view->m_fZoom));
    EXPECT_GT(view->m_fZoom, 0.0f);
    // A factor below 0.01 on a page of 16000 units means that the smaller client side is under 160
    // pixels. That is far below the lower limit of the zoom steps, so fitting is not bound by that
    // limit.
    EXPECT_LT(view->m_fZoom, 0.01f);
}

// With fit on, the factor follows each resize of the frame, and the page is shown whole at the
// smaller of the two side ratios.
TEST_F(KorvolibViewTest, FitFollowsTheWindowsSizeWithoutScrollBars)
{
    doc.AddPage("P", RECT{0, 0, 800, 400});
    CKorvolibView* view = Open(0, RECT{0, 0, 300, 300});
    ASSERT_NE(view, nullptr);
    // Establishes the starting point: the 800 x 400 page does not fit a window of 300 x 300, so
    // there are bars that fitting has to remove.
    EXPECT_TRUE(view->GetStyle() & (WS_HSCROLL | WS_VSCROLL));
    view->m_bZoom = TRUE;
    view->m_bZoomFit = TRUE;
    const struct
    {
        int width;
        int height;
    } sizes[] = {{400, 300}, {600, 700}, {250, 500}};
    for (const auto& s : sizes)
    {
        FrameOf(view)->SetWindowPos(nullptr, 0, 0, s.width, s.height, SWP_NOMOVE | SWP_NOZORDER);
        AfxPumpWaitingMessages();
        CRect client;
        view->GetClientRect(&client);
        SCOPED_TRACE(testing::Message() << client.Width() << " x " << client.Height());
        // The smaller ratio wins, so that the page fits both ways. A client of 400 x 300 would
        // give 0.5 from the width and 0.75 from the height, and the factor would be 0.5.
        EXPECT_FLOAT_EQ(view->m_fZoom, std::min(client.Width() / 800.0f, client.Height() / 400.0f));
        // The scroll size is the client size itself and not the zoomed page, which for that client
        // would be just 400 x 200. As it equals the client there is nothing to scroll, and the
        // bars go away.
        EXPECT_EQ(CSize(view->m_szScroll), client.Size());
        EXPECT_FALSE(view->GetStyle() & (WS_HSCROLL | WS_VSCROLL));
    }
    // Every size change restarts the run cycle's redraw of the page.
    EXPECT_GE(frameLink.resets, 3);
}

TEST_F(KorvolibViewTest, FitOnceAndTheZoomToolLeaveFitOff)
{
    doc.AddPage("P", RECT{0, 0, 800, 400});
    CKorvolibView* view = Open(0, RECT{0, 0, 420, 320});
    ASSERT_NE(view, nullptr);
    view->m_bZoom = TRUE;
    view->UpdateZoom(nullptr, 0.0f);
    CRect client;
    // Measured before the command, because the factor is worked out from the client as it is at
    // that moment. The fit can take scroll bars away and so change the client afterwards.
    view->GetClientRect(&client);
    Command(view, ID_ZOOM_FIT);
    // The command sets a fitting factor once and leaves the flag off, so a later resize does not
    // change the factor and the zoom steps stay available.
    EXPECT_FALSE(view->m_bZoomFit);
    EXPECT_FLOAT_EQ(view->m_fZoom, std::min(client.Width() / 800.0f, client.Height() / 400.0f));

    // A mode other than idle is used on purpose: leaving the tool must bring back the mode it was
    // entered from, and with idle a plain reset would look the same.
    view->m_nMode = CKorvolibView::kModeItemsSelected;
    EXPECT_EQ(Update(view, ID_ZOOM_TOOL).checked, 0);
    Command(view, ID_ZOOM_TOOL);
    EXPECT_EQ(view->m_nMode, CKorvolibView::kModeZoomTool);
    EXPECT_EQ(Update(view, ID_ZOOM_TOOL).checked, 1);
    Command(view, ID_ZOOM_TOOL);
    EXPECT_EQ(view->m_nMode, CKorvolibView::kModeItemsSelected);
}

// A zoom dialog that ends with OK after its field values are set as a user sets them.
TEST_F(KorvolibViewTest, TheZoomDialogsValuesBecomeTheViewsZoom)
{
    korvo::test::LoadEnglishLanguageLibrary();
    doc.AddPage("P", RECT{0, 0, 500, 500});
    CKorvolibView* view = Open(0);
    ASSERT_NE(view, nullptr);
    GetMainFrameState().m_accessLevel = 1;
    // The view starts inside the zoom tool with idle as the saved mode. Opening the dialog has to
    // leave the tool first, which the check for idle after the dialog confirms.
    view->m_nSavedMode = CKorvolibView::kModeIdle;
    view->m_nMode = CKorvolibView::kModeZoomTool;
    bool shown = false;
    // The dialog is modal, so Command does not return until it closes. The input therefore has to
    // come from inside its message loop, through a hook that runs when that loop is about to wait.
    SetMessageLoopBlockHook([&] {
        CWnd* dialog = CWnd::GetActiveWindow();
        // The hook can run many times and also before a window is active. The flag makes it act
        // once, and setting it before the messages are sent keeps a nested call from starting
        // over.
        if (shown || !dialog)
            return;
        shown = true;
        dialog->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_ZOOM_ON, BN_CLICKED), 0);
        dialog->SetDlgItemText(IDC_ZOOM_FACTOR, "3");
        dialog->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    Command(view, ID_ZOOM_DIALOG);
    // The hook refers to the local variable shown, so it must be removed before the test ends.
    SetMessageLoopBlockHook({});
    EXPECT_TRUE(shown);
    EXPECT_EQ(view->m_nMode, CKorvolibView::kModeIdle);
    EXPECT_TRUE(view->m_bZoom);
    EXPECT_EQ(view->m_fZoom, 3.0f);
    EXPECT_EQ(CSize(view->m_szScroll), CSize(1500, 1500));
}

// Recording is switched by m_bKeepState. While it is off the page's record keeps its values; once
// it is on, zoom commands and scroll messages write the new factor and position straight into the
// record.
TEST_F(KorvolibViewTest, WhileTheViewKeepsItsStateZoomAndScrollingGoIntoThePagesRecord)
{
    doc.AddPage("P", RECT{0, 0, 2000, 2000});
    CKorvolibView* view = Open(0);
    ASSERT_NE(view, nullptr);
    CComplexWindowPos* record = doc.GetPageWindowState(0);
    // Set so that the later comparison can show that recording a zoom adds its own bit and leaves
    // those already in the record alone.
    record->m_flags = CComplexWindowPos::kRectValid;
    view->m_bZoom = TRUE;
    view->m_fZoom = 2.0f;
    view->UpdateZoom(nullptr, 0.0f);
    EXPECT_EQ(record->m_zoom, 1.0f) << "nothing recorded before the opener asks for it";

    view->m_bKeepState = TRUE;
    const int changes = frameLink.layoutChanges;
    // With the option off, its bit must be missing from the recorded flags, which is why
    // kStateZoom alone is expected beside the valid rectangle.
    view->m_bZoomOption = FALSE;
    Command(view, ID_ZOOM_IN);
    // The factor was 2 before the command, and one step in gives 4.
    EXPECT_EQ(record->m_zoom, 4.0f);
    EXPECT_EQ(record->m_flags, CComplexWindowPos::kRectValid | CKorvolibView::kStateZoom);
    EXPECT_GT(frameLink.layoutChanges, changes);
    view->SendMessage(WM_VSCROLL, MAKEWPARAM(SB_LINEDOWN, 0), 0);
    view->SendMessage(WM_HSCROLL, MAKEWPARAM(SB_PAGEDOWN, 0), 0);
    // One message moved each direction, so a record that followed just one scroll bar would differ
    // here. The two checks after it make sure that the view really moved.
    EXPECT_EQ(CPoint(record->m_scroll), view->GetDeviceScrollPosition());
    EXPECT_GT(record->m_scroll.x, 0);
    EXPECT_GT(record->m_scroll.y, 0);
    EXPECT_GE(frameLink.resets, 2);
}

// A stored factor can hold anything a float can hold. A value that is not a number, infinite,
// zero, negative or above the limit is refused, which leaves the factor at 1 and zoom off, while
// the lower limit of 0.0625 is still accepted.
TEST_F(KorvolibViewTest, ARecordsZoomIsTakenOnlyWhenItIsARealFactorWithinTheLimits)
{
    doc.AddPage("P", RECT{0, 0, 1000, 1000});
    const struct
    {
        float zoom;
        float taken;
        BOOL zoomOn;
    } cases[] = {{2.5f, 2.5f, TRUE},
                 {0.0625f, 0.0625f, TRUE},
                 {std::numeric_limits<float>::quiet_NaN(), 1.0f, FALSE},
                 {std::numeric_limits<float>::infinity(), 1.0f, FALSE},
                 {0.0f, 1.0f, FALSE},
                 {-2.0f, 1.0f, FALSE},
                 {100.0f, 1.0f, FALSE}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.zoom);
        CKorvolibView* view = Open(0);
        ASSERT_NE(view, nullptr);
        CComplexWindowPos record;
        record.m_zoom = c.zoom;
        record.m_flags = CKorvolibView::kStateZoom | CKorvolibView::kStateZoomOption;
        record.m_scroll = POINT{30, 40};
        view->RestoreWindowState(record, FALSE);
        EXPECT_EQ(view->m_fZoom, c.taken);
        EXPECT_EQ(view->m_bZoom, c.zoomOn);
        // A refused factor does not refuse the whole record: from then on the view keeps its state
        // in each of the cases.
        EXPECT_TRUE(view->m_bKeepState);
        EXPECT_EQ(view->GetDeviceScrollPosition(), CPoint(30, 40));
        // Each case opens the same page again, so the window of the last one has to be gone and
        // the page free of its view before the next round.
        FrameOf(view)->DestroyWindow();
        AfxPumpWaitingMessages();
    }
}

// ---- Tool modes ----

TEST_F(KorvolibViewTest, ToolCommandsToggleTheirModesAndFollowTheRightsAndTheChangeLock)
{
    doc.AddPage("P");
    CKorvolibView* view = Open(0);
    ASSERT_NE(view, nullptr);
    CMainFrameState& state = GetMainFrameState();
    state.m_accessLevel = 0;
    const struct
    {
        UINT command;
        int mode;
    } tools[] = {{ID_TOOL_STACKING_ORDER, CKorvolibView::kModeSwapTool},
                 {ID_TOOL_LINE, CKorvolibView::kModeLineTool},
                 {ID_TOOL_ELBOW_LINE, CKorvolibView::kModeElbowTool}};
    for (const auto& t : tools)
    {
        SCOPED_TRACE(t.command);
        view->m_nMode = CKorvolibView::kModeIdle;
        const int searchEnds = frameLink.searchEnds;
        Command(view, t.command);
        EXPECT_EQ(view->m_nMode, t.mode);
        // Choosing a tool also ends a running search mark, once for each command, even when no
        // mark is being shown.
        EXPECT_EQ(frameLink.searchEnds, searchEnds + 1);
        RecordingCmdUI ui = Update(view, t.command);
        EXPECT_EQ(ui.enabled, TRUE);
        EXPECT_EQ(ui.checked, 1);
        Command(view, t.command);
        EXPECT_EQ(view->m_nMode, CKorvolibView::kModeIdle);
        EXPECT_EQ(Update(view, t.command).checked, 0);
    }
    // Another tool's mode is left for the chosen one; a selection ends first.
    view->m_nMode = CKorvolibView::kModeLineTool + 1;
    // The view goes straight from one tool's mode to the chosen one; the toggle back to idle
    // applies only to the tool that is already active.
    Command(view, ID_TOOL_ELBOW_LINE);
    EXPECT_EQ(view->m_nMode, CKorvolibView::kModeElbowTool);

    // Disabled: run mode, run start, no right to edit, the project locked.
    view->m_nMode = CKorvolibView::kModeRun;
    EXPECT_EQ(Update(view, ID_TOOL_LINE).enabled, FALSE);
    view->m_nMode = CKorvolibView::kModeIdle;
    state.m_runStarting = 1;
    EXPECT_EQ(Update(view, ID_TOOL_LINE).enabled, FALSE);
    state.m_runStarting = 0;
    state.m_accessLevel = 5;
    EXPECT_EQ(Update(view, ID_TOOL_LINE).enabled, FALSE);
    state.m_accessLevel = 1;
    EXPECT_EQ(Update(view, ID_TOOL_LINE).enabled, TRUE);
    doc.changeAllowed = FALSE;
    // In this mode the check would be 1 if the command were enabled, as in the loop above. The -1
    // below therefore shows that the locked case returns without touching the check mark.
    view->m_nMode = CKorvolibView::kModeLineTool;
    RecordingCmdUI locked = Update(view, ID_TOOL_LINE);
    EXPECT_EQ(locked.enabled, FALSE);
    EXPECT_EQ(locked.checked, -1) << "the check mark stays as it is";
    // The select tool is never offered.
    doc.changeAllowed = TRUE;
    EXPECT_EQ(Update(view, ID_TOOL_SELECT).enabled, FALSE);
}

TEST_F(KorvolibViewTest, StopBlinkingClearsEveryObjectsBlinkAndThePagesFlag)
{
    COnePage* page = doc.AddPage("P");
    page->AddItem(MakeItem(RECT{0, 0, 20, 20}));
    page->AddItem(MakeItem(RECT{30, 0, 50, 20}));
    CKorvolibView* view = Open(0);
    ASSERT_NE(view, nullptr);
    for (int i = 0; i < 2; ++i)
    {
        ShapeOf(page->GetItem(i))->m_bBlink = 1;
        // An object can be caught in the hidden half of its blinking. Clearing the blink alone
        // would leave it invisible for good, so the hidden flag has to be cleared with it.
        ShapeOf(page->GetItem(i))->m_bHidden = 1;
    }
    // The page has a blink flag of its own, which is what makes the command available. It is set
    // by hand here because the objects were changed directly.
    page->m_nMode |= 0x08;
    CMainFrameState& state = GetMainFrameState();
    EXPECT_EQ(Update(view, ID_STOP_BLINKING).enabled, FALSE) << "not in run mode";
    state.m_runFlag = 1;
    EXPECT_EQ(Update(view, ID_STOP_BLINKING).enabled, TRUE);
    state.m_runStarting = 1;
    EXPECT_EQ(Update(view, ID_STOP_BLINKING).enabled, FALSE);
    state.m_runStarting = 0;
    Command(view, ID_STOP_BLINKING);
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_EQ(ShapeOf(page->GetItem(i))->m_bBlink, 0);
        EXPECT_EQ(ShapeOf(page->GetItem(i))->m_bHidden, 0);
    }
    EXPECT_EQ(page->m_nMode & 0x08, 0);
    // Run mode is still on, so it is the page's cleared flag that turns the command off: there is
    // nothing left to stop.
    EXPECT_EQ(Update(view, ID_STOP_BLINKING).enabled, FALSE);
    state.m_runFlag = 0;
}

// Both calls empty the selection but end in different modes. CancelOperation goes to run mode,
// even though the run flag is not set here, and ResetSelection goes to idle.
TEST_F(KorvolibViewTest, CancelAndResetTakeTheViewToRunAndEditingMode)
{
    COnePage* page = doc.AddPage("P");
    page->AddItem(MakeItem(RECT{20, 20, 60, 60}));
    CKorvolibView* view = Open(0);
    ASSERT_NE(view, nullptr);
    view->m_selItems.Add(0);
    view->m_rcSel = RECT{20, 20, 60, 60};
    view->m_nMode = CKorvolibView::kModeItemSelected;
    view->CancelOperation();
    EXPECT_EQ(view->m_nMode, CKorvolibView::kModeRun);
    EXPECT_EQ(view->m_selItems.GetSize(), 0);
    // Drawing the zoom rectangle counts as tracking, so the reset has to end that state too and
    // not just clear the selection.
    view->m_nMode = CKorvolibView::kModeZoomRectangle;
    EXPECT_TRUE(view->IsTrackingRect());
    view->m_selItems.Add(0);
    view->ResetSelection();
    EXPECT_EQ(view->m_nMode, CKorvolibView::kModeIdle);
    EXPECT_EQ(view->m_selItems.GetSize(), 0);
    EXPECT_FALSE(view->IsTrackingRect());
}

// ---- Hit tests and status texts ----

TEST_F(KorvolibViewTest, HitTestsPickTheSmallestItemAndTheLowerIndexOnATie)
{
    COnePage* page = doc.AddPage("P");
    page->AddItem(MakeItem(RECT{0, 0, 100, 100}, RGB(1, 1, 1), "Large"));
    page->AddItem(MakeItem(RECT{10, 10, 40, 40}, RGB(1, 1, 1), "Small"));
    page->AddItem(MakeItem(RECT{20, 20, 50, 50}, RGB(1, 1, 1), "Same"));
    page->AddItem(MakeLine(CPoint(0, 70), CPoint(90, 70), 3));
    CKorvolibView* view = Open(0);
    ASSERT_NE(view, nullptr);
    const struct
    {
        int x;
        int y;
        int item;
    } cases[] = {
        {5, 5, 0},   // only the large one
        {15, 15, 1}, // small inside large
        {30, 30, 1}, // two of equal area: the lower index
        {45, 45, 2}, // the one of them that is there
        {45, 70, 3}, // a line scores length times width, here below the large item's area
        {200, 200, -1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        // A value no hit can produce. If it is still there after a miss, the test knows that the
        // member was left alone, so callers have to look at the return value first.
        view->m_nHitItem = -7;
        EXPECT_EQ(view->HitTestItem(c.x, c.y, -1, FALSE), c.item >= 0);
        EXPECT_EQ(view->m_nHitItem, c.item >= 0 ? c.item : -7);
        EXPECT_EQ(view->HitTestItem(c.x, c.y, -1, TRUE), c.item >= 0);
        // Unlike m_nHitItem, the selection is changed by a miss: it is emptied, so the item of an
        // earlier hit does not linger.
        ASSERT_EQ(view->m_selItems.GetSize(), c.item >= 0 ? 1 : 0);
        if (c.item >= 0)
        {
            EXPECT_EQ(view->m_selItems[0], c.item);
        }
    }
    // An excluded item is passed over.
    EXPECT_TRUE(view->HitTestItem(15, 15, 1, FALSE));
    // With the small item passed over, the large one beneath it at index 0 is the next match.
    EXPECT_EQ(view->m_nHitItem, 0);

    // An item has to lie wholly inside the band. Items 1 and 2 do, while the large item and the
    // line reach beyond it and are left out although they cross it.
    const RECT band{5, 5, 60, 60};
    view->SelectItemsInRect(&band);
    ASSERT_EQ(view->m_selItems.GetSize(), 2);
    EXPECT_EQ(view->m_selItems[0], 1);
    EXPECT_EQ(view->m_selItems[1], 2);
    // The same rectangle as item 1. Item 2 extends to 50 and drops out, and the count of 1 also
    // shows that the new selection replaces the one before it.
    const RECT exact{10, 10, 40, 40};
    view->SelectItemsInRect(&exact);
    ASSERT_EQ(view->m_selItems.GetSize(), 1) << "edges may touch";
}

TEST_F(KorvolibViewTest, TheSelectionStateGathersTheSelectedItems)
{
    COnePage* page = doc.AddPage("P");
    page->AddItem(MakeItem(RECT{10, 20, 50, 60}));
    page->AddItem(MakeItem(RECT{100, 5, 140, 40}));
    page->AddItem(MakeItem(RECT{0, 0, 5, 5}));
    page->GetItem(0)->SetResizable(TRUE);
    page->GetItem(1)->SetResizable(TRUE);
    CKorvolibView* view = Open(0);
    ASSERT_NE(view, nullptr);
    view->m_selItems.Add(0);
    view->m_selItems.Add(1);
    // Set wrongly on purpose, so that the check below proves that the update works the flag out
    // again instead of leaving it.
    view->m_bSelIsLine = TRUE;
    view->UpdateSelectionState(TRUE);
    // The frame is the union of the two items: left and top are the smallest values, 10 and 5, and
    // right and bottom the largest, 140 and 60.
    EXPECT_EQ(CRect(view->m_rcSel), CRect(10, 5, 140, 60));
    EXPECT_FALSE(view->m_bSelFixed);
    EXPECT_TRUE(view->m_bSelAllResizable);
    EXPECT_TRUE(view->m_bSelResizable) << "the option to resize several items together";
    EXPECT_FALSE(view->m_bSelIsLine);
    // A fixed item, one that may not be resized, the option off; the frame kept as it was.
    page->GetItem(1)->SetFixed(TRUE);
    // This item was never made resizable, which is enough to clear the flag for the whole
    // selection.
    view->m_selItems.Add(2);
    frameLink.together = FALSE;
    view->UpdateSelectionState(FALSE);
    // With FALSE the frame is not gathered again. Otherwise the added item at the origin would
    // have pulled it out to (0, 0, 140, 60).
    EXPECT_EQ(CRect(view->m_rcSel), CRect(10, 5, 140, 60));
    EXPECT_TRUE(view->m_bSelFixed);
    EXPECT_FALSE(view->m_bSelAllResizable);
    EXPECT_FALSE(view->m_bSelResizable);
}

// Handles count down the columns from left to right: 1 to 3 on the left, 4 to 6 in the middle, 7
// to 9 on the right, with 5 for the inside and 0 for a miss.
TEST_F(KorvolibViewTest, FrameHandlesAreFoundByColumnAndRow)
{
    doc.AddPage("P");
    CKorvolibView* view = Open(0);
    ASSERT_NE(view, nullptr);
    view->m_rcSel = RECT{100, 100, 200, 150};
    view->m_bSelResizable = TRUE;
    const struct
    {
        int x;
        int y;
        int handle;
    } cases[] = {{95, 95, 1},   {97, 120, 2}, {96, 152, 3},  {150, 96, 4},  {150, 120, 5},
                 {150, 155, 6}, {201, 95, 7}, {205, 125, 8}, {203, 151, 9}, {94, 120, 0},
                 {206, 120, 0}, {150, 94, 0}, {150, 156, 0}, {100, 100, 5}, {200, 150, 5}};
    // The handles lie in a band of five units outside the frame, and the edges themselves belong
    // to the inside. So x = 95 is still the left column and 94 is a miss, while the corner (100,
    // 100) is already 5.
    for (const auto& c : cases)
    {
        const POINT p{c.x, c.y};
        EXPECT_EQ(view->HitTestFrameHandle(&p), c.handle) << c.x << "," << c.y;
    }
    // A selection that may not be resized only knows inside (edges included) and outside.
    view->m_bSelResizable = FALSE;
    for (const auto& c : cases)
    {
        const POINT p{c.x, c.y};
        const bool inside = c.x >= 100 && c.x <= 200 && c.y >= 100 && c.y <= 150;
        EXPECT_EQ(view->HitTestFrameHandle(&p), inside ? 5 : 0) << c.x << "," << c.y;
    }
}

TEST_F(KorvolibViewTest, LineHandlesAndPointsOnTheLine)
{
    COnePage* page = doc.AddPage("P");
    page->AddItem(MakeLine(CPoint(10, 50), CPoint(110, 50)));
    page->AddItem(MakeLine(CPoint(0, 0), CPoint(100, 40)));
    CKorvolibView* view = Open(0);
    ASSERT_NE(view, nullptr);
    view->m_selItems.Add(0);
    // The handle test works on these two points, so they are set by hand instead of being taken
    // over from the selected item.
    view->m_ptLineStart = POINT{10, 50};
    view->m_ptLineEnd = POINT{110, 50};
    const struct
    {
        int x;
        int y;
        int handle;
    } horizontal[] = {{10, 50, 1}, {12, 52, 1}, {13, 50, 5}, {108, 48, 8}, {60, 49, 5}, {60, 51, 5},
                      {60, 52, 0}, {60, 48, 0}, {9, 50, 1},  {8, 50, 1},   {7, 50, 0},  {6, 50, 0}};
    // The start answers 1 and the end 8, each up to two units away: (8, 50) and (12, 52) are the
    // start, (7, 50) is a miss and (13, 50) is the line itself. Between the ends, one unit to
    // either side still gives 5.
    for (const auto& c : horizontal)
    {
        const POINT p{c.x, c.y};
        EXPECT_EQ(view->HitTestLineHandle(&p), c.handle) << c.x << "," << c.y;
    }
    // A slanted line: within one unit of its integer course.
    view->m_ptLineStart = POINT{0, 0};
    view->m_ptLineEnd = POINT{100, 40};
    // The line rises 40 over 100, so its course is at 20 for x = 50 and at 10 for x = 25. A point
    // one unit off counts, two units do not, and the same margin applies past the end at x = 101.
    for (const auto& [x, y, on] : {std::tuple{50, 20, true},
                                   {50, 21, true},
                                   {50, 22, false},
                                   {25, 10, true},
                                   {25, 8, false},
                                   {101, 40, true},
                                   {102, 40, false}})
    {
        const POINT p{x, y};
        EXPECT_EQ(view->IsPointOnLine(&p), on) << x << "," << y;
    }
}

TEST_F(KorvolibViewTest, StatusTextsShowPointsFramesAndLineEnds)
{
    COnePage* page = doc.AddPage("P");
    page->AddItem(MakeItem(RECT{10, 10, 40, 40}, RGB(0, 0, 0), "Pump"));
    CKorvolibView* view = Open(0);
    ASSERT_NE(view, nullptr);
    const POINT over{12, 13};
    // Showing a point also runs a hit test that selects: the item under the point becomes the
    // selection and its name fills the size pane. Away from items both are emptied.
    view->ShowPointStatus(&over);
    EXPECT_EQ(frameLink.panes[ID_INDICATOR_POSITION], "  12,  13");
    EXPECT_EQ(frameLink.panes[ID_INDICATOR_SIZE], "Pump");
    ASSERT_EQ(view->m_selItems.GetSize(), 1);
    const POINT away{300, 4};
    view->ShowPointStatus(&away);
    EXPECT_EQ(frameLink.panes[ID_INDICATOR_POSITION], " 300,   4");
    EXPECT_EQ(frameLink.panes[ID_INDICATOR_SIZE], "");
    EXPECT_EQ(view->m_selItems.GetSize(), 0);

    view->m_rcSel = RECT{5, 6, 105, 56};
    view->ShowFrameStatus();
    EXPECT_EQ(frameLink.panes[ID_INDICATOR_POSITION], "   5,   6");
    // Both edges count, so the size is one more than the difference: 105 - 5 + 1 = 101 and 56 - 6
    // + 1 = 51.
    EXPECT_EQ(frameLink.panes[ID_INDICATOR_SIZE], " 101,  51");
    view->m_ptLineStart = POINT{1, 2};
    view->m_ptLineEnd = POINT{30, 40};
    view->ShowLineStatus();
    EXPECT_EQ(frameLink.panes[ID_INDICATOR_POSITION], "   1,   2");
    // For a line the second pane holds its end point and not a size; the trailing comma tells the
    // two apart.
    EXPECT_EQ(frameLink.panes[ID_INDICATOR_SIZE], "  30,  40,");
}

TEST_F(KorvolibViewTest, RunModeFindsOperableAndHoverObjectsAndDescribesTheirVariables)
{
    COnePage* page = doc.AddPage("P");
    CPMaker flow;
    flow.SetText(kPMakerName, "FLOW");
    flow.SetText(kTextComment, "Flow into the tank");
    CPMaker level;
    level.SetText(kPMakerName, "LEVEL");
    COneItem* item = MakeItem(RECT{100, 100, 200, 200});
    // Object rectangles are relative to the item's corner, so the point (130, 130) used below is
    // (30, 30) inside the item and lies on all three objects. The two added here follow the item's
    // first object as indexes 1 and 2.
    item->AddObject(new CShapeObject(RECT{10, 10, 60, 60}));
    item->AddObject(new CShapeObject(RECT{20, 20, 40, 40}));
    ShapeOf(item, 0)->dynamic = TRUE;
    ShapeOf(item, 0)->variable = &level;
    ShapeOf(item, 1)->operable = TRUE;
    ShapeOf(item, 1)->variable = &flow;
    ShapeOf(item, 2)->dynamic = TRUE;
    ShapeOf(item, 2)->variable = &level;
    page->AddItem(item);
    CKorvolibView* view = Open(0);
    ASSERT_NE(view, nullptr);

    EXPECT_TRUE(view->HitTestOperableObject(130, 130, -1));
    ASSERT_EQ(view->m_selItems.GetSize(), 1);
    EXPECT_EQ(view->m_selItems[0], 0);
    // Object 2 is smaller and also under the point, but it is not operable, so the search for
    // something to operate passes it over. The same call finds the hover object by a separate
    // rule.
    EXPECT_EQ(view->m_selObjects[0], 1);
    EXPECT_EQ(view->m_pOperVar, &flow);
    EXPECT_EQ(view->m_nHoverItem, 0);
    EXPECT_EQ(view->m_nHoverObject, 2) << "the smallest dynamic object";
    const POINT point{130, 130};
    view->ShowRunStatus(&point);
    EXPECT_EQ(frameLink.panes[ID_INDICATOR_POSITION], " 130, 130");
    EXPECT_EQ(frameLink.panes[ID_INDICATOR_SIZE], "LEVEL") << "no comment: the name";
    frameLink.describeClicked = TRUE;
    // The text now comes from the variable of the operable object instead of the hover object. As
    // that variable has a comment, the comment is shown rather than its name.
    view->ShowRunStatus(&point);
    EXPECT_EQ(frameLink.panes[ID_INDICATOR_SIZE], "Flow into the tank");

    // Beside the operable object only the hover object is found.
    EXPECT_FALSE(view->HitTestOperableObject(105, 105, -1));
    EXPECT_EQ(view->m_selItems.GetSize(), 0);
    EXPECT_EQ(view->m_nHoverObject, 0);
    // The point passed in still lies on the operable object, yet the text is empty. ShowRunStatus
    // describes what the last hit test found and does not search again, so the hit test has to run
    // first.
    view->ShowRunStatus(&point);
    EXPECT_EQ(frameLink.panes[ID_INDICATOR_SIZE], "") << "nothing clicked";
    frameLink.describeClicked = FALSE;
    EXPECT_FALSE(view->HitTestOperableObject(300, 300, -1));
    EXPECT_EQ(view->m_nHoverItem, -1);
}

TEST_F(KorvolibViewTest, ContextHelpTellsItemsFromTheBackground)
{
    COnePage* page = doc.AddPage("P", RECT{0, 0, 1000, 1000});
    page->AddItem(MakeItem(RECT{100, 100, 140, 140}));
    CKorvolibView* view = Open(0);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->SendMessage(WM_HELPHITTEST, 0, MAKELPARAM(110, 110)), 131973);
    EXPECT_EQ(view->SendMessage(WM_HELPHITTEST, 0, MAKELPARAM(10, 10)), 131972);
    // After scrolling, the client point (10, 10) is the page point (110, 110), which is on the
    // item. The same client point was background one line earlier.
    view->ScrollToPosition(CPoint(100, 100));
    EXPECT_EQ(view->SendMessage(WM_HELPHITTEST, 0, MAKELPARAM(10, 10)), 131973);
    // Zoomed, the point is taken back to page units.
    view->m_bZoom = TRUE;
    view->m_fZoom = 2.0f;
    view->UpdateZoom(nullptr, 0.0f);
    view->ScrollToPosition(CPoint(0, 0));
    EXPECT_EQ(view->SendMessage(WM_HELPHITTEST, 0, MAKELPARAM(220, 220)), 131973);
    // At factor 2 the client point (110, 110) is the page point (55, 55), so the position that hit
    // the item unzoomed is background now.
    EXPECT_EQ(view->SendMessage(WM_HELPHITTEST, 0, MAKELPARAM(110, 110)), 131972);
}

// ---- Visibility and invalidation ----

TEST_F(KorvolibViewTest, EnsureVisibleScrollsTheLeastAndInvalidationGrowsBySix)
{
    doc.AddPage("P", RECT{0, 0, 2000, 2000});
    CKorvolibView* view = Open(0, RECT{0, 0, 320, 260});
    ASSERT_NE(view, nullptr);
    CRect client;
    view->GetClientRect(&client);
    const struct
    {
        RECT rect;
        POINT from;
        POINT to;
    } cases[] = {
        {{50, 50, 80, 80}, {0, 0}, {0, 0}},
        {{500, 10, 540, 30}, {0, 0}, {540 - client.Width(), 0}},
        {{10, 10, 30, 30}, {100, 100}, {10, 10}},
        // Too large: the left and top edges win.
        {{400, 400, 400 + 2 * client.Width(), 400 + 2 * client.Height()}, {0, 0}, {400, 400}},
    };
    for (const auto& c : cases)
    {
        view->ScrollToPosition(c.from);
        // Read back from the view rather than taken from the table, because the position really
        // reached is what the call has to start from.
        const CPoint scroll = view->GetDeviceScrollPosition();
        view->EnsureRectVisible(&c.rect, &scroll);
        EXPECT_EQ(view->GetDeviceScrollPosition(), CPoint(c.to));
    }

    Paint(view);
    view->ScrollToPosition(CPoint(0, 0));
    // Painting empties the update region. Scrolling may have invalidated parts of the window, and
    // those would otherwise be joined to the rectangle measured below.
    Paint(view);
    const CPoint none(0, 0);
    const RECT object{20, 30, 40, 50};
    view->InvalidateObjectRect(&object, &none);
    CRect update;
    view->GetUpdateRect(&update, FALSE);
    EXPECT_EQ(update, CRect(14, 24, 46, 56));
    Paint(view);
    view->m_bZoom = TRUE;
    view->m_fZoom = 1.5f;
    view->InvalidateObjectRect(&object, &none);
    view->GetUpdateRect(&update, FALSE);
    // The margin of six is added in page units before zooming: 14 and 24 become 21 and 36. The far
    // edges 46 and 56 become 69 and 84, and one pixel more covers what truncation may have cut
    // off.
    EXPECT_EQ(update, CRect(21, 36, 70, 85));
}

// ---- Insertion ----

TEST_F(KorvolibViewTest, InsertionSelectsTheNewItemAndMarksTheProjectChanged)
{
    COnePage* page = doc.AddPage("P", RECT{0, 0, 1000, 1000});
    // An item that is already there makes the new one index 1, so the selection check cannot pass
    // by way of a leftover 0.
    page->AddItem(MakeItem(RECT{0, 0, 10, 10}));
    COneLib library;
    library.m_strName = "Symbols";
    library.AddItem(MakeItem(RECT{500, 500, 540, 530}, RGB(200, 0, 0), "Valve"));
    library.AddItem(MakeLine(CPoint(0, 0), CPoint(60, 0), 1));
    frameLink.libraries.push_back(&library);
    CKorvolibView* view = Open(0);
    ASSERT_NE(view, nullptr);
    view->ScrollToPosition(CPoint(100, 200));
    // The positions expected below are derived from this scroll position, so there is no point in
    // going on if the view did not reach it.
    ASSERT_EQ(view->GetDeviceScrollPosition(), CPoint(100, 200));
    // Insertion starts from a search mark that is still showing. It has to end the mark before it
    // sets its own mode, or the saved idle mode could replace the new selection's mode.
    view->m_nMode = CKorvolibView::kModeSearchMark;
    view->m_nMarkSavedMode = CKorvolibView::kModeIdle;

    view->InsertLibraryItem(0, 0);
    ASSERT_EQ(page->GetItemCount(), 2);
    COneItem* valve = page->GetItem(1);
    // The page gets a copy. The library keeps its own item, which can then be inserted again.
    EXPECT_NE(valve, library.GetItem(0));
    EXPECT_EQ(valve->m_strName, "Valve");
    EXPECT_EQ(CRect(*valve->GetRect()), CRect(100, 200, 140, 230)) << "at the visible corner, same size";
    EXPECT_EQ(view->m_nMode, CKorvolibView::kModeItemSelected);
    EXPECT_EQ(CRect(view->m_rcSel), CRect(100, 200, 140, 230));
    ASSERT_EQ(view->m_selItems.GetSize(), 1);
    EXPECT_EQ(view->m_selItems[0], 1);
    EXPECT_TRUE(doc.IsModified());
    EXPECT_TRUE(frameLink.pagesChanged);
    ASSERT_EQ(doc.marked.size(), 1u);
    EXPECT_EQ(doc.marked[0], valve);
    // The size pane counts both edges, so the 40 x 30 item reads 41 by 31.
    EXPECT_EQ(frameLink.panes[ID_INDICATOR_SIZE], "  41,  31");
    EXPECT_GE(frameLink.searchEnds, 1);
    // Drawn at once, without waiting for a paint.
    EXPECT_EQ(PixelAt(view, 20, 20), RGB(200, 0, 0));

    // A line is selected with its end points; the frame selection before it ends.
    view->InsertLibraryItem(0, 1);
    ASSERT_EQ(page->GetItemCount(), 3);
    // A line gets a mode of its own, because it is edited by its two end points and not by a frame
    // with nine handles.
    EXPECT_EQ(view->m_nMode, CKorvolibView::kModeLineSelected);
    CPoint first;
    CPoint second;
    static_cast<CCaraGl*>(page->GetItem(2))->GetEndPoints(first, second);
    EXPECT_EQ(CPoint(view->m_ptLineStart), first);
    EXPECT_EQ(CPoint(view->m_ptLineEnd), second);
    EXPECT_EQ(first.x, 100 + 1);
    EXPECT_EQ(frameLink.panes[ID_INDICATOR_SIZE].back(), ',');
    EXPECT_EQ(view->m_selItems[0], 2);

    // A group or item that is not there inserts nothing.
    view->InsertLibraryItem(0, 2);
    // One library is registered, so group 1 is just past the end, and -1 below is before the
    // start. The line above tried the item index just past the end of a valid group.
    view->InsertLibraryItem(1, 0);
    view->InsertLibraryItem(-1, 0);
    EXPECT_EQ(page->GetItemCount(), 3);
}

// ---- Timers ----

TEST_F(KorvolibViewTest, TheAutoRepeatTimerRepaintsTheOperatedItemThroughTheBuffer)
{
    COnePage* page = doc.AddPage("P");
    page->AddItem(MakeItem(RECT{0, 0, 20, 20}));
    page->AddItem(MakeItem(RECT{40, 40, 80, 70}, RGB(0, 0, 200)));
    CKorvolibView* view = Open(0);
    ASSERT_NE(view, nullptr);
    Paint(view);
    COneItem* operated = page->GetItem(1);
    // The colour is changed without invalidating anything, so the new colour can reach the window
    // only through the redraw that the timer makes.
    ShapeOf(operated)->m_colour = RGB(250, 120, 0);
    // The buffer has exactly the size of the operated item, 80 - 40 by 70 - 40.
    ASSERT_TRUE(frameLink.CreateOffscreenBuffer(nullptr, 40, 30));
    view->m_redrawItems.Add(1);
    view->m_nOperItem = 1;
    view->m_nOperObject = 0;
    view->m_nOperState = 1;
    // The first tick ends the longer delay before repeating begins. It has to clear this flag so
    // that later ticks count as ordinary repeats at the frame link's interval.
    view->m_bRepeatDelayPending = TRUE;
    frameLink.interval = 150;
    view->SetTimer(CKorvolibView::kAutoRepeatTimer, 500, nullptr);
    const int resets = frameLink.resets;

    // The message is sent directly, so the test neither waits for the 500 ms nor depends on the
    // real timer.
    view->SendMessage(WM_TIMER, CKorvolibView::kAutoRepeatTimer, 0);
    EXPECT_FALSE(view->m_bRepeatDelayPending);
    EXPECT_EQ(frameLink.resets, resets + 1);
    EXPECT_EQ(ShapeOf(operated)->repeats, 1);
    EXPECT_EQ(ShapeOf(operated)->refreshes, 1);
    EXPECT_EQ(PixelAt(view, 50, 50), RGB(250, 120, 0));
    // Item 0 keeps its colour, which shows that drawing through the buffer did not spill over onto
    // its neighbour.
    EXPECT_EQ(PixelAt(view, 10, 10), RGB(0, 128, 0));
    // The pointer off the object: the timer only ticks.
    view->m_nOperState = 2;
    view->SendMessage(WM_TIMER, CKorvolibView::kAutoRepeatTimer, 0);
    EXPECT_EQ(ShapeOf(operated)->repeats, 1);
    EXPECT_EQ(frameLink.resets, resets + 1);
    view->KillTimer(CKorvolibView::kAutoRepeatTimer);
}

TEST_F(KorvolibViewTest, TheSearchMarkBlinksWhiteAndBlackAndStaysVisibleWhenThin)
{
    doc.AddPage("P");
    CKorvolibView* view = Open(0);
    ASSERT_NE(view, nullptr);
    Paint(view);
    const struct
    {
        RECT mark;
        POINT onOutline;
    } marks[] = {{{20, 20, 60, 50}, {60, 35}}, {{100, 30, 100, 30}, {101, 31}}};
    for (const auto& m : marks)
    {
        view->m_rcMark = m.mark;
        // The phase selects the colour of the next tick and is then flipped: from 0 the outline is
        // drawn white and the phase becomes 1, and the following tick draws it black and returns
        // to 0.
        view->m_nMarkPhase = 0;
        view->SendMessage(WM_TIMER, CKorvolibView::kSearchMarkTimer, 0);
        EXPECT_EQ(view->m_nMarkPhase, 1);
        EXPECT_EQ(PixelAt(view, m.onOutline.x, m.onOutline.y), RGB(255, 255, 255));
        // The canvas is white: black shows the other phase.
        view->SendMessage(WM_TIMER, CKorvolibView::kSearchMarkTimer, 0);
        EXPECT_EQ(view->m_nMarkPhase, 0);
        EXPECT_EQ(PixelAt(view, m.onOutline.x, m.onOutline.y), RGB(0, 0, 0));
        EXPECT_EQ(PixelAt(view, m.mark.left, m.mark.top), RGB(0, 0, 0));
    }
}

TEST_F(KorvolibViewTest, EndingTheSearchMarkRestoresTheModeAndErasesTheMark)
{
    doc.AddPage("P");
    CKorvolibView* view = Open(0);
    ASSERT_NE(view, nullptr);
    Paint(view);
    view->m_rcMark = RECT{20, 20, 60, 50};
    // Two ticks are needed: the first draws white, which cannot be seen on the white canvas, and
    // the second leaves the black outline that has to be erased later.
    view->SendMessage(WM_TIMER, CKorvolibView::kSearchMarkTimer, 0);
    view->SendMessage(WM_TIMER, CKorvolibView::kSearchMarkTimer, 0);
    ASSERT_EQ(PixelAt(view, 60, 35), RGB(0, 0, 0));
    view->m_nMarkSavedMode = CKorvolibView::kModeIdle;
    view->m_nMode = CKorvolibView::kModeSearchMark;
    GetMainFrameState().m_accessLevel = 0;
    // The tool command ends the mark first, which brings back the saved idle mode, and then enters
    // its own mode. That is why the line tool is expected here and not idle.
    Command(view, ID_TOOL_LINE);
    EXPECT_EQ(view->m_nMode, CKorvolibView::kModeLineTool);
    Paint(view);
    // Ending the mark invalidates its area, and the paint then covers the outline. One pixel is
    // taken from the right edge and one from the bottom edge, as an area that is too small by one
    // would miss just those.
    EXPECT_EQ(PixelAt(view, 60, 35), RGB(255, 255, 255));
    EXPECT_EQ(PixelAt(view, 40, 50), RGB(255, 255, 255));
}
} // namespace
} // namespace page_view_test

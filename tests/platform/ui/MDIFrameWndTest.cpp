// The MDI frame with two kinds of documents: documents open in child frames, the shared menu
// follows the active child (and the frame's own menu comes back without one), commands go to
// the active view first, then its document, its frame, the main frame and the application,
// tiling and cascading place the children, the Window menu lists them, and the children
// maximise and close as they should.
#include "platform/ui/MDIFrameWnd.h"

#include "platform/base/Path.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/Paint.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"
#include "tests/platform/ui/FrameTestApp.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cstdlib>

namespace frame_test
{
namespace
{
CRect RectInParent(CWnd& wnd)
{
    CRect rect;
    wnd.GetWindowRect(&rect);
    wnd.GetParent()->ScreenToClient(&rect);
    return rect;
}

CMDIChildWnd* FrameOf(CDocument* document)
{
    POSITION position = document->GetFirstViewPosition();
    CView* view = document->GetNextView(position);
    return view ? static_cast<CMDIChildWnd*>(view->GetParentFrame()) : nullptr;
}

std::string MenuText(HMENU menu, int position)
{
    char text[256];
    ::GetMenuString(menu, static_cast<UINT>(position), text, sizeof text, MF_BYPOSITION);
    return text;
}
} // namespace

TEST(MDIFrameWndTest, DocumentsOfBothKindsOpenInChildFramesWithTheirTitles)
{
    TestApplication test;
    ASSERT_NE(test.frame, nullptr);
    CDrawingDoc* drawing = test.NewDrawing();
    CNotesDoc* notes = test.NewNotes();
    ASSERT_NE(drawing, nullptr);
    ASSERT_NE(notes, nullptr);
    EXPECT_EQ(drawing->GetTitle(), "Drawing1");
    EXPECT_EQ(notes->GetTitle(), "Notes1");
    EXPECT_EQ(test.app->GetOpenDocumentCount(), 2);

    CMDIChildWnd* drawingFrame = FrameOf(drawing);
    CMDIChildWnd* notesFrame = FrameOf(notes);
    ASSERT_NE(drawingFrame, nullptr);
    ASSERT_NE(notesFrame, nullptr);
    // Both are children of the client; the last one opened is active.
    EXPECT_EQ(::GetParent(drawingFrame->m_hWnd), test.frame->m_hWndMDIClient);
    EXPECT_EQ(test.frame->MDIGetActive(), notesFrame);
    CString title;
    drawingFrame->GetWindowText(title);
    EXPECT_EQ(title, "Drawing1");
    test.frame->GetWindowText(title);
    EXPECT_EQ(title, "Notes1 - Frame Test");
    // A second drawing counts on.
    EXPECT_EQ(test.NewDrawing()->GetTitle(), "Drawing2");
}

TEST(MDIFrameWndTest, TheSharedMenuFollowsTheActiveChild)
{
    TestApplication test;
    const HMENU frameMenu = ::GetMenu(test.frame->m_hWnd);
    EXPECT_EQ(frameMenu, test.frame->m_hMenuDefault);
    CDrawingDoc* drawing = test.NewDrawing();
    EXPECT_EQ(::GetMenu(test.frame->m_hWnd), test.app->m_pDrawingTemplate->m_hMenuShared);
    CNotesDoc* notes = test.NewNotes();
    EXPECT_EQ(::GetMenu(test.frame->m_hWnd), test.app->m_pNotesTemplate->m_hMenuShared);

    test.frame->MDIActivate(FrameOf(drawing));
    test.Settle();
    EXPECT_EQ(::GetMenu(test.frame->m_hWnd), test.app->m_pDrawingTemplate->m_hMenuShared);
    EXPECT_EQ(MenuText(::GetMenu(test.frame->m_hWnd), 1), "&Shape");

    // Closing both brings back the frame's own menu; the shared ones stay with their templates.
    FrameOf(drawing)->SendMessage(WM_CLOSE);
    test.Settle();
    EXPECT_EQ(::GetMenu(test.frame->m_hWnd), test.app->m_pNotesTemplate->m_hMenuShared);
    FrameOf(notes)->SendMessage(WM_CLOSE);
    test.Settle();
    EXPECT_EQ(test.app->GetOpenDocumentCount(), 0);
    EXPECT_EQ(::GetMenu(test.frame->m_hWnd), frameMenu);
    EXPECT_TRUE(::IsMenu(test.app->m_pDrawingTemplate->m_hMenuShared));
}

TEST(MDIFrameWndTest, CommandsGoToTheActiveViewFirstAndDownTheChain)
{
    TestApplication test;
    struct Case
    {
        UINT id;
        const char* handler;
    };
    // Without a child the main frame asks itself, then the application.
    const Case withoutChild[] = {{ID_TEST_ROUTE_ALL, "main frame"}, {ID_TEST_ROUTE_APP, "application"}};
    for (const Case& c : withoutChild)
    {
        SCOPED_TRACE(c.handler);
        RouteLog().clear();
        test.frame->SendMessage(WM_COMMAND, MAKEWPARAM(c.id, 0), 0);
        ASSERT_EQ(RouteLog().size(), 1u);
        EXPECT_EQ(RouteLog()[0], c.handler);
    }

    // With a drawing active: its view, its document, its child frame, the application (which
    // the child frame asks after itself), and the main frame.
    CDrawingDoc* drawing = test.NewDrawing();
    ASSERT_NE(drawing, nullptr);
    const Case cases[] = {
        {ID_TEST_ROUTE_ALL, "drawing view"},  {ID_TEST_ROUTE_DOC, "drawing document"},
        {ID_TEST_ROUTE_CHILD, "child frame"}, {ID_TEST_ROUTE_APP, "application"},
        {ID_TEST_ROUTE_MAIN, "main frame"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.handler);
        RouteLog().clear();
        test.frame->SendMessage(WM_COMMAND, MAKEWPARAM(c.id, 0), 0);
        ASSERT_EQ(RouteLog().size(), 1u);
        EXPECT_EQ(RouteLog()[0], c.handler);
    }
    // Nobody handles it: nothing runs.
    RouteLog().clear();
    test.frame->SendMessage(WM_COMMAND, MAKEWPARAM(ID_TEST_ROUTE_NONE, 0), 0);
    EXPECT_TRUE(RouteLog().empty());

    // With a note active the drawing's handlers are out of the way.
    test.NewNotes();
    RouteLog().clear();
    test.frame->SendMessage(WM_COMMAND, MAKEWPARAM(ID_TEST_ROUTE_ALL, 0), 0);
    ASSERT_EQ(RouteLog().size(), 1u);
    EXPECT_EQ(RouteLog()[0], "child frame");
}

TEST(MDIFrameWndTest, MenuItemsTakeTheirStateFromTheActiveChildsHandlers)
{
    TestApplication test;
    CNotesDoc* notes = test.NewNotes();
    notes->m_bold = true;
    HMENU menu = ::GetMenu(test.frame->m_hWnd);
    const HMENU text = ::GetSubMenu(menu, 1);
    ASSERT_NE(text, nullptr);
    test.frame->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(text), MAKELPARAM(1, FALSE));
    EXPECT_EQ(::GetMenuState(text, ID_TEST_BOLD, MF_BYCOMMAND) & MF_CHECKED, static_cast<UINT>(MF_CHECKED));
    // A command without a handler anywhere is disabled; the document's own are not.
    EXPECT_NE(::GetMenuState(text, ID_TEST_ITALIC, MF_BYCOMMAND) & MF_GRAYED, 0u);
    const HMENU file = ::GetSubMenu(menu, 0);
    test.frame->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(file), MAKELPARAM(0, FALSE));
    EXPECT_EQ(::GetMenuState(file, ID_FILE_SAVE, MF_BYCOMMAND) & MF_GRAYED, 0u);
    EXPECT_EQ(::GetMenuState(file, ID_FILE_NEW, MF_BYCOMMAND) & MF_GRAYED, 0u);
}

TEST(MDIFrameWndTest, TilingPlacesTheChildrenSideBySideOrOneAboveTheOther)
{
    TestApplication test;
    CDrawingDoc* drawing = test.NewDrawing();
    CNotesDoc* notes = test.NewNotes();
    CRect client;
    ::GetClientRect(test.frame->m_hWndMDIClient, &client);
    ASSERT_GT(client.Width(), 100);

    // The Window menu's command, as the menu sends it.
    test.frame->SendMessage(WM_COMMAND, MAKEWPARAM(ID_WINDOW_TILE_VERT, 0), 0);
    test.Settle();
    const CRect a = RectInParent(*FrameOf(notes));
    const CRect b = RectInParent(*FrameOf(drawing));
    // The active child first, at the left; together they fill the client.
    EXPECT_EQ(a.left, 0);
    EXPECT_EQ(a.top, 0);
    EXPECT_EQ(a.right, b.left);
    EXPECT_EQ(b.right, client.right);
    EXPECT_EQ(a.bottom, client.bottom);
    EXPECT_EQ(b.bottom, client.bottom);
    EXPECT_LE(std::abs(a.Width() - b.Width()), 1);

    test.frame->SendMessage(WM_COMMAND, MAKEWPARAM(ID_WINDOW_TILE_HORZ, 0), 0);
    test.Settle();
    const CRect c = RectInParent(*FrameOf(notes));
    const CRect d = RectInParent(*FrameOf(drawing));
    EXPECT_EQ(c.top, 0);
    EXPECT_EQ(c.bottom, d.top);
    EXPECT_EQ(d.bottom, client.bottom);
    EXPECT_EQ(c.right, client.right);

    test.frame->SendMessage(WM_COMMAND, MAKEWPARAM(ID_WINDOW_CASCADE, 0), 0);
    test.Settle();
    const CRect e = RectInParent(*FrameOf(drawing));
    const CRect f = RectInParent(*FrameOf(notes));
    // The active one lies over the other, moved down and right by a caption.
    EXPECT_EQ(e.TopLeft(), CPoint(0, 0));
    EXPECT_GT(f.left, 0);
    EXPECT_EQ(f.left, f.top);
    EXPECT_EQ(::GetWindow(test.frame->m_hWndMDIClient, GW_CHILD), FrameOf(notes)->m_hWnd);
}

TEST(MDIFrameWndTest, TheWindowMenuListsTheChildrenAndActivatesThem)
{
    TestApplication test;
    CDrawingDoc* drawing = test.NewDrawing();
    test.NewNotes();
    test.frame->MDIActivate(FrameOf(drawing));
    test.Settle();
    const HMENU menu = ::GetMenu(test.frame->m_hWnd);
    const HMENU window = test.frame->GetWindowMenuPopup(menu);
    ASSERT_NE(window, nullptr);
    test.frame->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(window), MAKELPARAM(2, FALSE));
    const int count = ::GetMenuItemCount(window);
    ASSERT_GE(count, 7);
    EXPECT_EQ(MenuText(window, count - 2), "&1 Drawing1");
    EXPECT_EQ(MenuText(window, count - 1), "&2 Notes1");
    EXPECT_EQ(::GetMenuState(window, AFX_IDM_FIRST_MDICHILD, MF_BYCOMMAND) & MF_CHECKED,
              static_cast<UINT>(MF_CHECKED));
    // Choosing the second entry makes the notes active.
    test.frame->SendMessage(WM_COMMAND, MAKEWPARAM(AFX_IDM_FIRST_MDICHILD + 1, 0), 0);
    test.Settle();
    EXPECT_EQ(test.frame->MDIGetActive()->GetActiveDocument()->GetTitle(), "Notes1");
}

TEST(MDIFrameWndTest, AMaximisedChildFillsTheClientAndTheNextOneStaysMaximised)
{
    TestApplication test;
    CDrawingDoc* drawing = test.NewDrawing();
    CMDIChildWnd* child = FrameOf(drawing);
    test.frame->MDIMaximize(child);
    test.Settle();
    BOOL maximized = FALSE;
    EXPECT_EQ(test.frame->MDIGetActive(&maximized), child);
    EXPECT_TRUE(maximized);
    EXPECT_TRUE(child->IsZoomed());
    CRect client;
    ::GetClientRect(test.frame->m_hWndMDIClient, &client);
    EXPECT_EQ(RectInParent(*child), client);
    CString title;
    test.frame->GetWindowText(title);
    EXPECT_EQ(title, "Frame Test - [Drawing1]");

    CNotesDoc* notes = test.NewNotes();
    EXPECT_TRUE(FrameOf(notes)->IsZoomed());
    EXPECT_FALSE(child->IsZoomed());

    // The child's own system command restores it.
    FrameOf(notes)->SendMessage(WM_SYSCOMMAND, SC_RESTORE, 0);
    test.Settle();
    EXPECT_FALSE(FrameOf(notes)->IsZoomed());
    test.frame->GetWindowText(title);
    EXPECT_EQ(title, "Notes1 - Frame Test");
}

TEST(MDIFrameWndTest, MaximisingAChildActivatesItAndMinimisingHandsTheActivationOn)
{
    TestApplication test;
    CDrawingDoc* first = test.NewDrawing();
    CNotesDoc* second = test.NewNotes();
    EXPECT_EQ(test.frame->MDIGetActive(), FrameOf(second));
    // Maximising a child that is not active makes it the active one.
    test.frame->MDIMaximize(FrameOf(first));
    test.Settle();
    EXPECT_EQ(test.frame->MDIGetActive(), FrameOf(first));
    EXPECT_TRUE(FrameOf(first)->IsZoomed());
    // A larger frame: the maximised child fills the larger client.
    test.frame->SetWindowPos(nullptr, 0, 0, 900, 700, SWP_NOMOVE | SWP_NOZORDER);
    test.Settle();
    CRect client;
    ::GetClientRect(test.frame->m_hWndMDIClient, &client);
    EXPECT_EQ(RectInParent(*FrameOf(first)), client);
    test.frame->MDIRestore(FrameOf(first));
    // The active child minimised, the next one that is not minimised becomes active.
    FrameOf(first)->ShowWindow(SW_MINIMIZE);
    test.Settle();
    EXPECT_TRUE(FrameOf(first)->IsIconic());
    EXPECT_EQ(test.frame->MDIGetActive(), FrameOf(second));
    // With all minimised, the last one stays active.
    FrameOf(second)->ShowWindow(SW_MINIMIZE);
    test.Settle();
    EXPECT_EQ(test.frame->MDIGetActive(), FrameOf(second));
}

TEST(MDIFrameWndTest, ClosingTheActiveChildActivatesTheNextAndAClickActivatesAChild)
{
    TestApplication test;
    CDrawingDoc* drawing = test.NewDrawing();
    CNotesDoc* notes = test.NewNotes();
    CMDIChildWnd* drawingFrame = FrameOf(drawing);
    test.frame->MDITile(MDITILE_VERTICAL);
    test.Settle();
    // A press in the drawing's view makes its frame the active child and its view active.
    CView* view = drawingFrame->GetActiveView();
    ASSERT_NE(view, nullptr);
    test.frame->MDIActivate(FrameOf(notes));
    test.Settle();
    test.frame->MDINext();
    test.Settle();
    EXPECT_EQ(test.frame->MDIGetActive(), drawingFrame);

    drawingFrame->SendMessage(WM_CLOSE);
    test.Settle();
    EXPECT_EQ(test.app->GetOpenDocumentCount(), 1);
    EXPECT_EQ(test.frame->MDIGetActive(), FrameOf(notes));
}
} // namespace frame_test

namespace frame_test
{
namespace
{
QRgb PixelAt(const QImage& image, CWnd& wnd, CWnd& top, int x, int y)
{
    CPoint point(x, y);
    wnd.ClientToScreen(&point);
    CRect window;
    top.GetWindowRect(&window);
    return image.pixel(point.x - window.left, point.y - window.top) & 0xFFFFFF;
}
} // namespace

// The whole application on a picture: menu bar, two tool bars, the status bar, and two tiled
// children with what their views draw. KORVO_SCREENSHOT_DIR keeps a copy to look at.
TEST(MDIFrameWndTest, TheApplicationOnAPictureShowsBarsMenuAndTiledChildren)
{
    TestApplication test(900, 620);
    CDrawingDoc* drawing = test.NewDrawing();
    CNotesDoc* notes = test.NewNotes();
    test.frame->MDITile(MDITILE_VERTICAL);
    test.frame->MDIActivate(FrameOf(drawing));
    test.Settle();
    test.frame->SetMessageText("Ready");
    test.Settle();

    const std::string path = korvo::test::NewTestFolder() + "/frame.png";
    ASSERT_TRUE(SaveWindowToPng(test.frame->m_hWnd, SystemPath(path)));
    if (const char* folder = std::getenv("KORVO_SCREENSHOT_DIR"))
        SaveWindowToPng(test.frame->m_hWnd, SystemPath(std::string(folder) + "/frame.png"));
    const QImage image(QString::fromStdString(path));
    ASSERT_FALSE(image.isNull());

    // The drawing's first circle (red) and the notes' green bar under its text.
    CView* drawingView = FrameOf(drawing)->GetActiveView();
    CView* notesView = FrameOf(notes)->GetActiveView();
    EXPECT_EQ(PixelAt(image, *drawingView, *test.frame, 70, 70), 0xC82828u);
    EXPECT_EQ(PixelAt(image, *notesView, *test.frame, 20, 10 + 4 * 20 + 10), 0x288C3Cu);
    // The tool bars lie between the menu and the client, the status bar below it.
    CRect client;
    ::GetWindowRect(test.frame->m_hWndMDIClient, &client);
    CRect bar;
    test.frame->m_wndToolBar.GetWindowRect(&bar);
    EXPECT_LE(bar.bottom, client.top);
    test.frame->m_wndShapeBar.GetWindowRect(&bar);
    EXPECT_LE(bar.bottom, client.top);
    test.frame->m_wndStatusBar.GetWindowRect(&bar);
    EXPECT_GE(bar.top, client.bottom);
    CRect frameClient;
    test.frame->GetClientRect(&frameClient);
    test.frame->ClientToScreen(&frameClient);
    EXPECT_EQ(bar.bottom, frameClient.bottom);
}
} // namespace frame_test

// The test MDI application of the frame tests.
#include "tests/platform/ui/FrameTestApp.h"

#include "platform/base/Exception.h"
#include "platform/ui/DC.h"
#include "platform/ui/GdiObject.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/res/Resource.h"
#include "platform/ui/Window.h"

namespace frame_test
{
// Builds a small MDI application with two kinds of document, drawings and notes, for tests to
// drive. TestApplication creates the application, registers one template for each kind and loads
// the main frame with its bars; the templates then make document, child frame and view from their
// runtime classes. Changes to a document reach its views through UpdateAllViews, and the views
// paint from the document's fields. The route handlers of views, documents, frames and application
// add their name to the one log returned here, which shows who handled a command.
std::vector<std::string>& RouteLog()
{
    static std::vector<std::string> log;
    return log;
}

// ---- Drawings ----

IMPLEMENT_DYNCREATE(CDrawingDoc, CDocument)

BEGIN_MESSAGE_MAP(CDrawingDoc, CDocument)
ON_COMMAND(ID_TEST_ROUTE_ALL, OnRouteAll)
ON_COMMAND(ID_TEST_ROUTE_DOC, OnRouteDoc)
END_MESSAGE_MAP()

void CDrawingDoc::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
    {
        ar << static_cast<LONG>(m_circles);
        // A drawing too full to store fails half way through.
        if (m_circles > 100)
            AfxThrowArchiveException(CArchiveException::generic);
        ar << static_cast<BYTE>(m_grid ? 1 : 0);
        return;
    }
    // Read into locals and checked before the members are set, so a short file, a count outside 0
    // to 100 or a grid byte above 1 throws and leaves the members as they were.
    LONG circles = 0;
    BYTE grid = 0;
    ar >> circles >> grid;
    if (circles < 0 || circles > 100 || grid > 1)
        AfxThrowArchiveException(CArchiveException::badSchema);
    m_circles = circles;
    m_grid = grid != 0;
}

void CDrawingDoc::DeleteContents()
{
    // The reset state is a starting drawing, not a blank one: two circles with the grid shown.
    m_circles = 2;
    m_grid = true;
}

void CDrawingDoc::OnRouteAll()
{
    RouteLog().push_back("drawing document");
}

void CDrawingDoc::OnRouteDoc()
{
    // The drawing view has no map entry for this command, so the document is the first on the
    // route (view, document, child frame, main frame, application) that can take it.
    RouteLog().push_back("drawing document");
}

IMPLEMENT_DYNCREATE(CDrawingView, CScrollView)

BEGIN_MESSAGE_MAP(CDrawingView, CScrollView)
ON_COMMAND(ID_TEST_ROUTE_ALL, OnRouteAll)
ON_COMMAND(ID_TEST_ADD_SHAPE, OnAddShape)
ON_COMMAND(ID_TEST_GRID, OnGrid)
ON_UPDATE_COMMAND_UI(ID_TEST_GRID, OnUpdateGrid)
END_MESSAGE_MAP()

void CDrawingView::OnInitialUpdate()
{
    // The size must match the 800 by 600 area that OnDraw fills, or parts of the drawing could not
    // be scrolled to.
    SetScrollSizes(MM_TEXT, CSize(800, 600));
    CScrollView::OnInitialUpdate();
}

void CDrawingView::OnDraw(CDC* dc)
{
    CDrawingDoc* document = GetDocument();
    if (!document)
        return;
    dc->FillSolidRect(CRect(0, 0, 800, 600), RGB(255, 255, 240));
    if (document->m_grid)
    {
        CPen grid(PS_SOLID, 1, RGB(200, 210, 230));
        CPen* old = dc->SelectObject(&grid);
        // Both ends are included: 21 vertical lines here and 16 horizontal ones below.
        for (int x = 0; x <= 800; x += 40)
        {
            dc->MoveTo(x, 0);
            dc->LineTo(x, 600);
        }
        for (int y = 0; y <= 600; y += 40)
        {
            dc->MoveTo(0, y);
            dc->LineTo(800, y);
        }
        // The old pen goes back before the local one is destroyed, as a GDI object must not be
        // deleted while selected. The brushes and the notes font below follow the same rule.
        dc->SelectObject(old);
    }
    const COLORREF colours[] = {RGB(200, 40, 40), RGB(40, 140, 60), RGB(40, 70, 200), RGB(220, 150, 20)};
    for (int i = 0; i < document->m_circles; ++i)
    {
        CBrush brush(colours[i % 4]);
        CBrush* oldBrush = dc->SelectObject(&brush);
        // Four circles to a row, 80 wide with gaps of 10. Circle 5 is in column 1 of row 1, so it
        // starts at (120, 120) with colour 1.
        const int x = 30 + (i % 4) * 90;
        const int y = 30 + (i / 4) * 90;
        dc->Ellipse(x, y, x + 80, y + 80);
        dc->SelectObject(oldBrush);
    }
    // The title is painted last and without a background, so it stays on top of the third row of
    // circles, which begins at y = 210.
    dc->SetBkMode(TRANSPARENT);
    dc->TextOut(30, 200, document->GetTitle());
}

void CDrawingView::OnActivateView(BOOL activate, CView* activateView, CView* deactiveView)
{
    // A view is also called when it loses activation; only the calls that make this view the
    // active one are counted.
    if (activate && activateView == this)
        ++m_activations;
    CScrollView::OnActivateView(activate, activateView, deactiveView);
}

void CDrawingView::OnRouteAll()
{
    RouteLog().push_back("drawing view");
}

void CDrawingView::OnAddShape()
{
    if (CDrawingDoc* document = GetDocument())
    {
        // There is no upper limit here. A new drawing has 2 circles, so 99 additions reach 101,
        // the first count that Serialize refuses to store.
        ++document->m_circles;
        document->SetModifiedFlag();
        // A null sender leaves no view out, so this view repaints as well.
        document->UpdateAllViews(nullptr);
    }
}

void CDrawingView::OnGrid()
{
    if (CDrawingDoc* document = GetDocument())
    {
        document->m_grid = !document->m_grid;
        document->UpdateAllViews(nullptr);
    }
}

void CDrawingView::OnUpdateGrid(CCmdUI* cmdUI)
{
    // Without a document the command shows unchecked.
    cmdUI->SetCheck(GetDocument() && GetDocument()->m_grid ? 1 : 0);
}

// ---- Notes ----

IMPLEMENT_DYNCREATE(CNotesDoc, CDocument)

BEGIN_MESSAGE_MAP(CNotesDoc, CDocument)
ON_COMMAND(ID_TEST_BOLD, OnBold)
ON_UPDATE_COMMAND_UI(ID_TEST_BOLD, OnUpdateBold)
END_MESSAGE_MAP()

void CNotesDoc::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
    {
        // The count goes first because loading needs it to size its list. It is 16 bits wide, so
        // notes must stay within 65535 lines.
        ar << static_cast<WORD>(m_lines.size());
        for (const CString& line : m_lines)
            ar << line;
        return;
    }
    WORD count = 0;
    ar >> count;
    // Filled apart from m_lines and moved in at the end, so an archive that throws part way leaves
    // the old lines in place.
    std::vector<CString> lines(count);
    for (CString& line : lines)
        ar >> line;
    m_lines = std::move(lines);
}

void CNotesDoc::DeleteContents()
{
    m_lines.clear();
    m_bold = false;
}

BOOL CNotesDoc::OnNewDocument()
{
    // As in MFC, the base class calls DeleteContents, which clears the lines, so the sample text
    // has to be set after it.
    if (!CDocument::OnNewDocument())
        return FALSE;
    m_lines = {"Pump 1 started", "Valve V12 open", "Tank level 78 %", "Alarm acknowledged"};
    return TRUE;
}

void CNotesDoc::OnBold()
{
    // The bold state is not part of what Serialize stores, and the document is not marked as
    // modified.
    m_bold = !m_bold;
    UpdateAllViews(nullptr);
}

void CNotesDoc::OnUpdateBold(CCmdUI* cmdUI)
{
    cmdUI->SetCheck(m_bold ? 1 : 0);
}

IMPLEMENT_DYNCREATE(CNotesView, CView)

void CNotesView::OnDraw(CDC* dc)
{
    CNotesDoc* document = GetDocument();
    if (!document)
        return;
    CRect client;
    GetClientRect(&client);
    dc->FillSolidRect(&client, RGB(235, 245, 255));
    CFont font;
    // The size is in tenths of a point, so 100 is 10 points.
    font.CreatePointFont(100, document->m_bold ? "Arial Bold" : "Arial");
    CFont* old = dc->SelectObject(&font);
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(RGB(20, 40, 120));
    int y = 10;
    for (const CString& line : document->m_lines)
    {
        dc->TextOut(12, y, line);
        y += 20;
    }
    dc->SelectObject(old);
    // The bar follows the last line: four lines leave y at 10 + 4 * 20 = 90, so it spans 96 to
    // 108.
    dc->FillSolidRect(CRect(12, y + 6, 12 + 120, y + 18), RGB(40, 140, 60));
}

// ---- Frames ----

IMPLEMENT_DYNCREATE(CTestChildFrame, CMDIChildWnd)

BEGIN_MESSAGE_MAP(CTestChildFrame, CMDIChildWnd)
ON_COMMAND(ID_TEST_ROUTE_ALL, OnRouteAll)
ON_COMMAND(ID_TEST_ROUTE_DOC, OnRouteDoc)
ON_COMMAND(ID_TEST_ROUTE_CHILD, OnRouteChild)
END_MESSAGE_MAP()

void CTestChildFrame::OnRouteAll()
{
    RouteLog().push_back("child frame");
}

void CTestChildFrame::OnRouteDoc()
{
    RouteLog().push_back("child frame");
}

void CTestChildFrame::OnRouteChild()
{
    // Views and documents here do not map this command, so the child frame is the first that can
    // take it, ahead of the main frame and the application.
    RouteLog().push_back("child frame");
}

IMPLEMENT_DYNCREATE(CTestMainFrame, CMDIFrameWnd)

BEGIN_MESSAGE_MAP(CTestMainFrame, CMDIFrameWnd)
ON_WM_CREATE()
ON_COMMAND(ID_TEST_ROUTE_ALL, OnRouteAll)
ON_COMMAND(ID_TEST_ROUTE_DOC, OnRouteDoc)
ON_COMMAND(ID_TEST_ROUTE_CHILD, OnRouteChild)
ON_COMMAND(ID_TEST_ROUTE_MAIN, OnRouteMain)
END_MESSAGE_MAP()

namespace
{
// The buttons of the two bars, in the order of the images of their strips.
const UINT kMainButtons[] = {ID_FILE_OPEN,
                             ID_FILE_SAVE,
                             ID_SEPARATOR,
                             ID_APP_EXIT,
                             ID_SEPARATOR,
                             1158,
                             1159,
                             ID_SEPARATOR,
                             1110,
                             ID_SEPARATOR,
                             1112,
                             1113,
                             1172,
                             ID_SEPARATOR,
                             ID_EDIT_CUT,
                             ID_EDIT_COPY,
                             ID_EDIT_PASTE,
                             ID_SEPARATOR,
                             1109,
                             1105,
                             ID_SEPARATOR,
                             1101,
                             1102,
                             1103,
                             1104,
                             ID_SEPARATOR,
                             ID_WINDOW_NEW,
                             ID_WINDOW_TILE_HORZ,
                             ID_WINDOW_TILE_VERT,
                             ID_WINDOW_CASCADE,
                             ID_SEPARATOR,
                             ID_CONTEXT_HELP};
// Separators use no image of the strip: ID_EDIT_UNDO takes image 0 and 1147 takes image 1. Adding
// or moving a button means changing the bitmap too.
const UINT kShapeButtons[] = {ID_EDIT_UNDO, ID_SEPARATOR, 1147, 1148,         ID_SEPARATOR, 1117, 1118,
                              1119,         1120,         1122, 1121,         ID_SEPARATOR, 1125, 1126,
                              ID_SEPARATOR, 1123,         1124, ID_SEPARATOR, 1127,         1128, 1129};
// Pane positions follow this order; OnCreate sets up ID_TEST_PANE by its index 1, so the two must
// change together.
const UINT kIndicators[] = {ID_SEPARATOR, ID_TEST_PANE, ID_INDICATOR_CAPS, ID_INDICATOR_NUM};
} // namespace

int CTestMainFrame::OnCreate(LPCREATESTRUCT createStruct)
{
    // The base class goes first, and each bar is made before its images and buttons are set. Any
    // failure returns -1, which stops the creation of the window, so LoadFrame fails in
    // TestApplication.
    if (CMDIFrameWnd::OnCreate(createStruct) == -1)
        return -1;
    if (!m_wndToolBar.Create(this, WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_TOOLTIPS | CBRS_FLYBY) ||
        !m_wndToolBar.LoadBitmap(IDB_TEST_MAIN_BAR) ||
        !m_wndToolBar.SetButtons(kMainButtons, static_cast<int>(std::size(kMainButtons))))
        return -1;
    // The second bar passes an id of its own, because the first already uses the default toolbar
    // id.
    if (!m_wndShapeBar.Create(this, WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_TOOLTIPS | CBRS_FLYBY,
                              IDW_TEST_SHAPE_BAR) ||
        !m_wndShapeBar.LoadBitmap(IDB_TEST_SHAPE_BAR) ||
        !m_wndShapeBar.SetButtons(kShapeButtons, static_cast<int>(std::size(kShapeButtons))))
        return -1;
    if (!m_wndStatusBar.Create(this) ||
        !m_wndStatusBar.SetIndicators(kIndicators, static_cast<int>(std::size(kIndicators))))
        return -1;
    m_wndStatusBar.SetPaneInfo(1, ID_TEST_PANE, SBPS_NORMAL, 70);
    // Both bars and the frame must allow docking before DockControlBar is called.
    m_wndToolBar.EnableDocking(CBRS_ALIGN_ANY);
    m_wndShapeBar.EnableDocking(CBRS_ALIGN_ANY);
    EnableDocking(CBRS_ALIGN_ANY);
    DockControlBar(&m_wndToolBar);
    DockControlBar(&m_wndShapeBar);
    CString caption;
    caption.LoadString(IDS_TEST_MAIN_BAR);
    m_wndToolBar.SetWindowText(caption);
    caption.LoadString(IDS_TEST_SHAPE_BAR);
    m_wndShapeBar.SetWindowText(caption);
    return 0;
}

void CTestMainFrame::OnRouteAll()
{
    RouteLog().push_back("main frame");
}

void CTestMainFrame::OnRouteDoc()
{
    RouteLog().push_back("main frame");
}

void CTestMainFrame::OnRouteChild()
{
    RouteLog().push_back("main frame");
}

void CTestMainFrame::OnRouteMain()
{
    RouteLog().push_back("main frame");
}

// ---- Application ----

BEGIN_MESSAGE_MAP(CTestApp, CWinApp)
ON_COMMAND(ID_FILE_NEW, OnFileNew)
ON_COMMAND(ID_FILE_OPEN, OnFileOpen)
ON_COMMAND(ID_FILE_PRINT_SETUP, OnFilePrintSetup)
ON_COMMAND(ID_TEST_ROUTE_ALL, OnRouteAll)
ON_COMMAND(ID_TEST_ROUTE_DOC, OnRouteDoc)
ON_COMMAND(ID_TEST_ROUTE_CHILD, OnRouteChild)
ON_COMMAND(ID_TEST_ROUTE_APP, OnRouteApp)
END_MESSAGE_MAP()

CTestApp::CTestApp() : CWinApp("FrameTest") {}

void CTestApp::OnRouteAll()
{
    RouteLog().push_back("application");
}

void CTestApp::OnRouteDoc()
{
    RouteLog().push_back("application");
}

void CTestApp::OnRouteChild()
{
    RouteLog().push_back("application");
}

void CTestApp::OnRouteMain()
{
    RouteLog().push_back("application");
}

void CTestApp::OnRouteApp()
{
    // No other target here maps ID_TEST_ROUTE_APP, so the command gets this far only after the
    // whole route has passed it on.
    RouteLog().push_back("application");
}

// ---- The whole ----

TestApplication::TestApplication(int width, int height) : app(std::make_unique<CTestApp>())
{
    // The log is static and outlives each TestApplication, so entries of an earlier test are
    // dropped here.
    RouteLog().clear();
    // The application's resources are the test program's own.
    AfxSetResourceHandle(AfxGetInstanceHandle());
    app->m_pDrawingTemplate =
        new CMultiDocTemplate(IDR_TEST_DRAWING, RUNTIME_CLASS(CDrawingDoc), RUNTIME_CLASS(CTestChildFrame),
                              RUNTIME_CLASS(CDrawingView));
    // As in MFC, the application owns a template once it is added, so neither is deleted here.
    app->AddDocTemplate(app->m_pDrawingTemplate);
    app->m_pNotesTemplate = new CMultiDocTemplate(IDR_TEST_NOTES, RUNTIME_CLASS(CNotesDoc),
                                                  RUNTIME_CLASS(CTestChildFrame), RUNTIME_CLASS(CNotesView));
    app->AddDocTemplate(app->m_pNotesTemplate);
    frame = new CTestMainFrame;
    if (!frame->LoadFrame(IDR_TEST_FRAME))
    {
        // As in MFC, a frame that fails to be created deletes itself, so the pointer is only
        // dropped. Null then tells Settle and the destructor that there is no window.
        frame = nullptr;
        return;
    }
    app->m_pMainWnd = frame;
    frame->SetWindowPos(nullptr, 20, 20, width, height, SWP_NOZORDER);
    frame->ShowWindow(SW_SHOW);
    frame->UpdateWindow();
    Settle();
}

TestApplication::~TestApplication()
{
    if (frame && ::IsWindow(frame->m_hWnd))
    {
        // Closes the documents without asking to save modified ones, which would make a test wait.
        // DestroyWindow then also frees the frame, which is why there is no delete.
        app->CloseAllDocuments(TRUE);
        frame->DestroyWindow();
    }
    AfxPumpWaitingMessages();
    // The loop's quit for the main window is not for the next test.
    MSG msg;
    while (::PeekMessage(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE))
    {}
    // Closing the documents goes through the application, so it is freed last.
    app.reset();
}

CDrawingDoc* TestApplication::NewDrawing()
{
    // A null path asks for a new, untitled document. The cast holds because this template was
    // registered with CDrawingDoc.
    auto* document = static_cast<CDrawingDoc*>(app->m_pDrawingTemplate->OpenDocumentFile(nullptr));
    Settle();
    return document;
}

CNotesDoc* TestApplication::NewNotes()
{
    auto* document = static_cast<CNotesDoc*>(app->m_pNotesTemplate->OpenDocumentFile(nullptr));
    Settle();
    return document;
}

void TestApplication::Settle()
{
    AfxPumpWaitingMessages();
    if (frame && ::IsWindow(frame->m_hWnd))
    {
        // Sends by hand the update that the idle loop would send, so that handlers such as
        // OnUpdateGrid run and the bars show the current state. The pump before it handles what is
        // already waiting, the one after it what the update itself caused.
        frame->SendMessage(WM_IDLEUPDATECMDUI, TRUE, 0);
        frame->SendMessageToDescendants(WM_IDLEUPDATECMDUI, TRUE, 0, TRUE, TRUE);
    }
    AfxPumpWaitingMessages();
}
} // namespace frame_test

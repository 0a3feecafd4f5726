// The page benchmarks' window and what it installs.
#include "bench/korvo_screens/BenchPageWindow.h"

#include "platform/ui/CreateContext.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/Paint.h"
#include "platform/ui/WinApp.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowClass.h"
#include "platform/ui/WindowMessage.h"

// Puts one benchmark page on screen in a real frame window. The constructor registers the "MyView"
// class if needed, installs the document link, lets `fill` add the items, and creates a frame
// whose context names the page view. The page reaches the document through `pages` and
// `m_nPageToOpen`, both set before the frame exists. The document owns its pages and deletes them
// here, after the window has gone.
BenchDocument::~BenchDocument()
{
    for (int i = 0; i < pages.GetSize(); ++i)
        delete pages.GetAt(i);
}

BOOL BenchFrameLink::CreateOffscreenBuffer(CDC* dc, int cx, int cy)
{
    DeleteOffscreenBuffer();
    CClientDC screen(nullptr);
    // The bitmap is made compatible with the caller's `dc`, because a fresh memory DC holds a
    // monochrome bitmap and would yield another.
    if (!m_buffer.CreateCompatibleDC(&screen) || !m_bitmap.CreateCompatibleBitmap(dc, cx, cy))
        return FALSE;
    // `m_previous` also marks the buffer as ready: GetOffscreenBuffer returns null while it is
    // null.
    m_previous = m_buffer.SelectObject(&m_bitmap);
    return m_previous != nullptr;
}

void BenchFrameLink::DeleteOffscreenBuffer()
{
    // The bitmap is deselected first, since GDI does not delete one still selected into a DC.
    if (m_previous)
        m_buffer.SelectObject(m_previous);
    m_previous = nullptr;
    if (m_buffer.GetSafeHdc())
        m_buffer.DeleteDC();
    if (m_bitmap.GetSafeHandle())
        m_bitmap.DeleteObject();
}

BenchPageWindow::BenchPageWindow(int pageWidth, int pageHeight, int windowWidth, int windowHeight,
                                 const std::function<void(COnePage&)>& fill,
                                 CObjectApplicationLink* application, int viewMode)
{
    WNDCLASS info{};
    // Window classes last for the whole process, so a second window finds this one already
    // registered.
    if (!::GetClassInfo(nullptr, "MyView", &info))
    {
        WNDCLASS windowClass{};
        windowClass.lpfnWndProc = ::DefWindowProc;
        windowClass.hbrBackground = static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH));
        windowClass.lpszClassName = "MyView";
        ::RegisterClass(&windowClass);
    }
    GraphicObjectLinks objectLinks = GetGraphicObjectLinks();
    objectLinks.document = &document;
    if (application)
        objectLinks.application = application;
    links = std::make_unique<CScopedGraphicObjectLinks>(objectLinks);
    page = new COnePage;
    page->m_rcPage = RECT{0, 0, pageWidth, pageHeight};
    page->m_crBack = RGB(255, 255, 255);
    fill(*page);
    document.pages.Add(page);
    document.m_nPageToOpen = 0;
    document.m_bNextWindowMdi = FALSE;
    frame = new CFrameWnd;
    CCreateContext context;
    context.m_pNewViewClass = RUNTIME_CLASS(CKorvolibView);
    frame->Create(nullptr, "Page", WS_POPUP | WS_VISIBLE, CRect(0, 0, windowWidth, windowHeight), nullptr,
                  nullptr, 0, &context);
    // Stays null if the pane is absent or of another class; the benchmarks test for that.
    view = dynamic_cast<CKorvolibView*>(frame->GetDlgItem(AFX_IDW_PANE_FIRST));
    if (view && viewMode >= 0)
        view->m_nMode = viewMode;
    AfxPumpWaitingMessages();
}

BenchPageWindow::~BenchPageWindow()
{
    // The window must close here, while the document and links still exist: members are destroyed
    // after this body.
    if (frame && ::IsWindow(frame->m_hWnd))
        frame->DestroyWindow();
    AfxPumpWaitingMessages();
}

// A second program for the page editor's clipboard tests: it shows a page of its own in a page
// view, copies a button item (a set-value button with its own font and bitmap, and a rectangle)
// to the clipboard with the view's copy command, and keeps the clipboard served until it is
// told to stop.
//   korvo_page_clipboard_peer <folder> <ready file> <stop file>
// The button's bitmap file is written into the folder. The program writes the ready file once
// the copy is on the clipboard and ends when the stop file exists (or after 60 seconds).
#include "korvo/model/MainFrameState.h"
#include "korvo/objects/FontBitmapTables.h"
#include "korvo/objects/Obdel.h"
#include "korvo/objects/ObjectLinks.h"
#include "korvo/objects/SetValue.h"
#include "korvo/screens/KorvolibView.h"
#include "korvo/screens/OneItem.h"
#include "korvo/screens/OnePage.h"
#include "korvo/screens/PageViewLinks.h"
#include "korvo/screens/ScreenClasses.h"
#include "korvo/util/ComplexWindowPos.h"
#include "korvo/util/DrawPrimitives.h"

#include "platform/base/ClipboardFormats.h"
#include "platform/base/Path.h"
#include "platform/ui/CreateContext.h"
#include "platform/ui/DC.h"
#include "platform/ui/Document.h"
#include "platform/ui/FrameWnd.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/StandardIds.h"
#include "platform/ui/WinApp.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowClass.h"
#include "platform/ui/WindowMessage.h"

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace
{
// Builds one page with one item in memory, shows it in a real page view and sends that view the
// copy command. The application, document and frame links are installed first, because the view
// and the objects reach their fonts, pages and clipboard format through them. After the copy the
// program keeps pumping messages so that another process can fetch the data, with the ready and
// stop files as the signals between the two. It exits with 0 after a copy, 1 if no view was
// created, 2 for a wrong argument count and 3 if the window system did not start.
class PeerApplication : public CObjectApplicationLink
{
public:
    PeerApplication() { tables.AddDefaultFontAndBitmap(); }
    ~PeerApplication() override { tables.DeleteAll(); }
    CFontBitmapTables* GetFontBitmapTables() override { return &tables; }
    CBrush* GetPatternBrush() override { return nullptr; }
    CDC* GetMemoryDC() override { return nullptr; }
    CRgn* GetPaintClipRegion() override { return nullptr; }
    CFontBitmapTables tables;
};

class PeerDocument : public CDocument, public CPageViewDocument, public CObjectDocumentLink
{
public:
    // The document is a local variable of main, so the framework must not delete it when its last
    // view goes.
    PeerDocument() { m_bAutoDelete = FALSE; }
    ~PeerDocument() override
    {
        // The document owns the pages. RemovePage just clears the view pointer and leaves the page
        // in the array, so each page is deleted once, here.
        for (int i = 0; i < pages.GetSize(); ++i)
            delete pages.GetAt(i);
    }
    CObArray* GetOpenPages() override { return &pages; }
    // One state serves for any page index, which is enough for a program with a single page.
    CComplexWindowPos* GetPageWindowState(int) override { return &state; }
    void AttachPageView(COnePage* page, CView* view) override { page->m_pView = view; }
    void DetachPageView(CView*, COnePage* page) override { page->m_pView = nullptr; }
    void RemovePage(COnePage* page) override { page->m_pView = nullptr; }
    void MarkPageFontsAndBitmaps(COneItem&) override {}
    BOOL IsProjectChangeAllowed() override { return TRUE; }
    int AddLoadedFont(const LOGFONT&) override { return 0; }
    int AddLoadedBitmap(const char*) override { return 0; }
    CObArray* GetDocumentPages() override { return &pages; }
    int FindTemplateParamCount(const char*) override { return -1; }
    CObArray pages;
    CComplexWindowPos state;
};

class PeerFrameLink : public PageViewFrameLink
{
public:
    UINT GetPartPageFormat() override { return format; }
    UINT format = 0;
};

// A 24-bit bitmap file of 8 x 4 pixels.
void WriteBitmap(const std::string& path)
{
    std::vector<unsigned char> bytes;
    // Writes the low byte first, as the bitmap format requires: put(150, 4) gives 96 00 00 00 in
    // hexadecimal.
    auto put = [&](unsigned value, int count) {
        for (int i = 0; i < count; ++i)
            bytes.push_back(static_cast<unsigned char>(value >> (8 * i)));
    };
    // 8 pixels of 3 bytes make 24, already a multiple of four, so the rows need no padding.
    const int row = 24;
    bytes.push_back('B');
    bytes.push_back('M');
    // The whole file size: 14 bytes of file header, 40 of info header and 4 rows of 24, which is
    // 150.
    put(54 + row * 4, 4);
    put(0, 4);
    put(54, 4);
    // The info header starts here with its own size, followed by width, height, planes and bits
    // per pixel.
    put(40, 4);
    put(8, 4);
    put(4, 4);
    put(1, 2);
    put(24, 2);
    put(0, 4);
    put(row * 4, 4);
    put(2835, 4);
    put(2835, 4);
    put(0, 4);
    put(0, 4);
    // The cast keeps the low byte, so the values wrap: i = 37 gives 259, stored as 3.
    for (int i = 0; i < row * 4; ++i)
        bytes.push_back(static_cast<unsigned char>(i * 7));
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // before main loads it.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 4)
        return 2;
    if (!AfxWinInit(argc, argv))
        return 3;
    RegisterScreenClasses();
    GetMainFrameState().m_runFlag = 0;
    GetMainFrameState().m_accessLevel = 0;
    int result = 1;
    {
        // Locals are destroyed in reverse order: the document and its pages go before the
        // application, whose tables the button's font and bitmap slots refer to.
        PeerApplication application;
        PeerDocument document;
        PeerFrameLink frameLink;
        // Programs that register the same name get the same format number, so this text has to
        // match the one the receiving side registers.
        frameLink.format = ::RegisterClipboardFormat("KORVO - Part Page");
        CSeam<PageViewFrameLink>::CScoped installed(&frameLink);
        GraphicObjectLinks links;
        links.application = &application;
        links.document = &document;
        CScopedGraphicObjectLinks scope(links);

        LOGFONT font{};
        SetDefaultLogFont(&font);
        std::strcpy(font.lfFaceName, "DejaVu Serif");
        // A negative height asks for a character height of 17, without the internal leading.
        font.lfHeight = -17;
        // A slot no longer in use comes before the button's font.
        LOGFONT unused = font;
        std::strcpy(unused.lfFaceName, "DejaVu Sans Mono");
        application.tables.SetFontUsed(application.tables.AddFont(unused), FALSE);
        const WORD fontSlot = static_cast<WORD>(application.tables.AddFont(font));
        const std::string bitmapPath = std::string(argv[1]) + "/peer.bmp";
        WriteBitmap(bitmapPath);
        const WORD bitmapSlot = static_cast<WORD>(application.tables.AddBitmap(SystemPath(bitmapPath)));

        auto* page = new COnePage;
        page->m_strName = "Peer";
        page->m_rcPage = RECT{0, 0, 400, 300};
        page->m_crBack = RGB(255, 255, 255);
        auto* item = new COneItem;
        item->m_strName = "Peer pump";
        // The design rectangle and the rectangle on the page are both 120 x 60, so the item is
        // placed at (30, 40) without scaling. The button fills the upper 40 rows and the shape the
        // lower 20.
        item->m_rcDesign = DESIGNRECT{0, 0, 120, 60};
        item->m_rect = RECT{30, 40, 150, 100};
        auto* button = new CSetValue;
        button->SetRect(RECT{0, 0, 120, 40});
        button->m_caption = "Peer start";
        button->m_nFont = fontSlot;
        button->m_nBitmap = bitmapSlot;
        item->AddObject(button);
        auto* shape = new CObdel;
        shape->SetRect(RECT{0, 40, 120, 60});
        item->AddObject(shape);
        page->AddItem(item);
        // From here the document's destructor deletes the page; main must not.
        document.pages.Add(page);
        // Set before the frame is created, because the view is made during frame->Create.
        document.m_nPageToOpen = 0;
        document.m_bNextWindowMdi = FALSE;

        WNDCLASS windowClass{};
        windowClass.lpfnWndProc = ::DefWindowProc;
        windowClass.hbrBackground = static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH));
        // The class has to be registered under this name before the view's window is created.
        windowClass.lpszClassName = "MyView";
        ::RegisterClass(&windowClass);
        auto* frame = new CFrameWnd;
        CCreateContext context;
        context.m_pNewViewClass = RUNTIME_CLASS(CKorvolibView);
        frame->Create(nullptr, "Peer", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 500, 400), nullptr,
                      nullptr, 0, &context);
        AfxPumpWaitingMessages();
        // The frame creates the view named in the context as its first pane. If that failed, the
        // cast gives null, no ready file is written and the result stays 1.
        auto* view = dynamic_cast<CKorvolibView*>(frame->GetDlgItem(AFX_IDW_PANE_FIRST));
        if (view)
        {
            // Sets up by hand the state of a selected item: the mode, index 0 for the page's
            // single item, and its rectangle.
            view->m_nMode = CKorvolibView::kModeItemSelected;
            view->m_selItems.RemoveAll();
            view->m_selItems.Add(0);
            view->m_rcSel = item->m_rect;
            view->SendMessage(WM_COMMAND, ID_EDIT_COPY, 0);
            AfxPumpWaitingMessages();
            // Written after SendMessage has returned and the queue is pumped, so whoever waits for
            // this file finds the copy on the clipboard.
            std::ofstream(argv[2]) << "ready\n";
            // The steady clock is not moved by changes to the system time. Running out of time
            // also ends with result 0, since the copy itself was made.
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (!std::filesystem::exists(argv[3]) && std::chrono::steady_clock::now() < end)
            {
                // Requests for the clipboard data may arrive as messages to this program, so the
                // wait must keep pumping. The short sleep keeps the loop from using a whole
                // processor.
                AfxPumpWaitingMessages();
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            result = 0;
        }
        if (::IsWindow(frame->m_hWnd))
            frame->DestroyWindow();
        AfxPumpWaitingMessages();
    }
    // Comes after the block, so that windows, pages and tables are gone before the window system
    // is shut down.
    AfxWinTerm();
    return result;
}

// What the page view tests share: a page object that fills its rectangle, a project document
// with its open pages and window-state records, the main window's side as a recording fake
// (with a real off-screen buffer), and an MDI main window in which page windows open the way
// the open-page command opens them.
#pragma once

#include "korvo/model/PMaker.h"
#include "korvo/objects/ObjectLinks.h"
#include "korvo/screens/KorvoMDIChildWnd.h"
#include "korvo/screens/KorvolibView.h"
#include "korvo/screens/OneItem.h"
#include "korvo/screens/OnePage.h"
#include "korvo/screens/PageViewLinks.h"
#include "korvo/util/ComplexWindowPos.h"

#include "platform/base/Path.h"
#include "platform/ui/CmdUI.h"
#include "platform/ui/CreateContext.h"
#include "platform/ui/DC.h"
#include "platform/ui/Document.h"
#include "platform/ui/MDIFrameWnd.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/Paint.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowClass.h"
#include "platform/ui/WindowMessage.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace page_view_test
{
// A page object: its rectangle (relative to its item) filled with its colour.
class CShapeObject : public CKisRect
{
public:
    // The rectangle is kept twice, as LONGs in m_rect and as shorts in m_rcDesign, so its
    // coordinates must fit in 16 bits for the two to agree.
    explicit CShapeObject(RECT rect = {0, 0, 20, 20}, COLORREF colour = RGB(0, 128, 0))
    {
        m_rect = rect;
        m_rcDesign = DESIGNRECT{static_cast<short>(rect.left), static_cast<short>(rect.top),
                                static_cast<short>(rect.right), static_cast<short>(rect.bottom)};
        m_colour = colour;
    }
    // Besides painting, keeps the arguments of the last call for a test to check. The scroll
    // position and the zoom are only recorded and do not change what is painted.
    void Draw(CDC* dc, const POINT* origin, const POINT* scroll, float zoom) override
    {
        ++draws;
        // A null scroll is stored as (-1, -1). As a caller could also pass that very point,
        // hadScroll tells the two cases apart.
        lastScroll = scroll ? *scroll : POINT{-1, -1};
        hadScroll = scroll != nullptr;
        lastZoom = zoom;
        // The shift is made on a local copy, so that m_rect stays relative to the item and
        // repeated draws do not wander. With m_rect {0, 0, 20, 20} and origin (30, 40) the filled
        // area is {30, 40, 50, 60}.
        CRect r(m_rect);
        if (origin)
            r.OffsetRect(*origin);
        dc->FillSolidRect(&r, m_colour);
    }
    // The copy takes the rectangle, the colour and the answers set by the test, while its counters
    // start from zero, so draws of the copy and of the source are counted apart. The variable is
    // shared, not copied: both shapes point to the same CPMaker, and neither deletes it.
    CKisRect* Clone() const override
    {
        auto* copy = new CShapeObject(m_rect, m_colour);
        copy->dynamic = dynamic;
        copy->operable = operable;
        copy->variable = variable;
        return copy;
    }
    BOOL IsDynamic() override { return dynamic; }
    BOOL IsOperable() override { return operable; }
    // Returns the same variable for any point, so a test need not hit a particular spot within the
    // shape.
    CArgLFBase* GetMainVar(POINT) override { return variable; }
    void OnAutoRepeat() override { ++repeats; }
    BOOL Refresh() override
    {
        ++refreshes;
        return FALSE;
    }

    COLORREF m_colour;
    BOOL dynamic = FALSE;
    BOOL operable = FALSE;
    CPMaker* variable = nullptr;
    int draws = 0;
    int repeats = 0;
    int refreshes = 0;
    bool hadScroll = false;
    POINT lastScroll{};
    // Stays -1 until the first Draw.
    float lastZoom = -1;
};

// An item at the page rectangle with one shape filling it.
inline COneItem* MakeItem(RECT rect, COLORREF colour = RGB(0, 128, 0), const char* name = "Item")
{
    auto* item = new COneItem;
    item->m_strName = name;
    // The item's m_rect is in page coordinates, while its design rectangle and its shape start at
    // (0, 0). For {50, 60, 150, 100} the width is 100 and the height 40, so the shape gets {0, 0,
    // 100, 40} and covers the item exactly.
    const LONG w = rect.right - rect.left;
    const LONG h = rect.bottom - rect.top;
    item->m_rcDesign = DESIGNRECT{0, 0, static_cast<short>(w), static_cast<short>(h)};
    item->m_rect = rect;
    item->AddObject(new CShapeObject(RECT{0, 0, w, h}, colour));
    return item;
}

// The cast is unchecked, so use it just for items whose object at that index is a CShapeObject,
// such as those from MakeItem.
inline CShapeObject* ShapeOf(COneItem* item, int index = 0)
{
    return static_cast<CShapeObject*>(item->GetObject(index));
}

// A line item from one point to another, `width` pixels wide.
inline CCaraGl* MakeLine(POINT from, POINT to, int width = 1, COLORREF colour = RGB(0, 0, 255))
{
    auto* line = new CCaraGl;
    // The width is stored in a BYTE, so it must lie between 0 and 255; 256 would become 0.
    line->m_nWidth = static_cast<BYTE>(width);
    line->m_crLine = colour;
    line->SetEndPoints(CPoint(from), CPoint(to));
    return line;
}

// One object plays the document for the framework, for the page views and for the graphic objects,
// so all three sides see the same list of pages. It owns the pages and the window-state records,
// and counts or lists the calls whose effect a test wants to check.
class TestDocument : public CDocument, public CPageViewDocument, public CObjectDocumentLink
{
public:
    // The document is a member of the fixture, not a heap object. As in MFC, a document with
    // m_bAutoDelete set would delete itself on closing, which must not happen to a member.
    TestDocument() { m_bAutoDelete = FALSE; }
    ~TestDocument() override
    {
        for (int i = 0; i < pages.GetSize(); ++i)
            delete pages.GetAt(i);
        for (int i = 0; i < states.GetSize(); ++i)
            delete states.GetAt(i);
    }

    // The document keeps ownership of the returned page, so a test must not delete it. One
    // window-state record is appended along with the page.
    COnePage* AddPage(const char* name, RECT rect = {0, 0, 400, 300})
    {
        auto* page = new COnePage;
        page->m_strName = name;
        page->m_rcPage = rect;
        page->m_crBack = RGB(255, 255, 255);
        pages.Add(page);
        states.Add(new CComplexWindowPos);
        return page;
    }
    COnePage* Page(int i) const { return static_cast<COnePage*>(pages.GetAt(i)); }

    CObArray* GetOpenPages() override { return &pages; }
    CComplexWindowPos* GetPageWindowState(int i) override
    {
        // An index outside the list gives null instead of reaching into the array.
        return i >= 0 && i < states.GetSize() ? static_cast<CComplexWindowPos*>(states.GetAt(i)) : nullptr;
    }
    void AttachPageView(COnePage* page, CView* view) override { page->m_pView = view; }
    void DetachPageView(CView*, COnePage* page) override
    {
        // Counted before the null test, so a detach without a page is counted too.
        ++detaches;
        if (page)
            page->m_pView = nullptr;
    }
    // Deletes the page as well as taking it off the list, so pointers to it are invalid
    // afterwards. The call is counted even if the page is not found, in which case nothing is
    // deleted.
    void RemovePage(COnePage* page) override
    {
        ++removes;
        for (int i = 0; i < pages.GetSize(); ++i)
        {
            if (pages.GetAt(i) == page)
            {
                pages.RemoveAt(i);
                delete page;
                // Leaves at once, because RemoveAt has moved the later pages down and the page
                // itself is gone.
                return;
            }
        }
    }
    void MarkPageFontsAndBitmaps(COneItem& item) override { marked.push_back(&item); }
    BOOL IsProjectChangeAllowed() override { return changeAllowed; }
    CCaraGl* GetDefaultLine() override { return &defaultLine; }
    void PurgeUnusedFontsAndBitmaps(BOOL fonts, BOOL bitmaps) override
    {
        // One entry for each call: "fonts", "bitmaps", "fontsbitmaps" when both are asked for, or
        // an empty text when neither is.
        purges.push_back(std::string(fonts ? "fonts" : "") + (bitmaps ? "bitmaps" : ""));
    }

    int AddLoadedFont(const LOGFONT&) override { return 0; }
    int AddLoadedBitmap(const char*) override { return 0; }
    // The load-time slots of a slot header and the renumbering of the items read after it.
    void ClearLoadedFontsAndBitmaps() override
    {
        fontSlots.clear();
        bitmapSlots.clear();
    }
    // The position in the vector is the number used by the loaded items, and the value is the slot
    // to use instead. The order of the calls therefore matters.
    void AddLoadedFontSlot(const LOGFONT*, WORD slot) override { fontSlots.push_back(slot); }
    void AddLoadedBitmapSlot(const char*, WORD slot) override { bitmapSlots.push_back(slot); }
    void RemapPageFontsAndBitmaps(const CObArray& items) override
    {
        // Looks a loaded number up in its slot list. With slots {4, 7}, number 1 becomes 7, while
        // number 2 lies past the end and becomes 0xFFFF.
        auto map = [](const std::vector<WORD>& slots, WORD number) {
            return number < slots.size() ? slots[number] : WORD{0xFFFF};
        };
        for (int i = 0; i < items.GetSize(); ++i)
        {
            // The cast is unchecked: the array must hold nothing but COneItem objects.
            auto* item = static_cast<COneItem*>(items[i]);
            for (int j = 0; j < item->GetObjectCount(); ++j)
            {
                CKisRect* object = item->GetObject(j);
                for (int f = 0; f < object->GetFontCount(); ++f)
                    object->SetFont(f, map(fontSlots, object->GetFont(f)));
                for (int b = 0; b < object->GetBitmapCount(); ++b)
                    object->SetBitmap(b, map(bitmapSlots, object->GetBitmap(b)));
            }
        }
        ++remaps;
        // Empties the lists once they are used, so that the slots of the next load are numbered
        // from 0 again and do not mix with these.
        ClearLoadedFontsAndBitmaps();
    }
    CObArray* GetDocumentPages() override { return &pages; }
    int FindTemplateParamCount(const char*) override { return -1; }

    CObArray pages;
    CObArray states;
    int detaches = 0;
    int removes = 0;
    std::vector<COneItem*> marked;
    BOOL changeAllowed = TRUE;
    CCaraGl defaultLine;
    std::vector<std::string> purges;
    std::vector<WORD> fontSlots;
    std::vector<WORD> bitmapSlots;
    int remaps = 0;
};

// The main window's side: records what the views tell it and keeps a real off-screen buffer.
class FakeFrameLink : public PageViewFrameLink
{
public:
    // Frees the buffer here, while buffer and bitmap both still exist, so the bitmap is out of the
    // device context before either member is destroyed.
    ~FakeFrameLink() override { DeleteOffscreenBuffer(); }

    CKorvolibView* GetRedrawView() override { return redrawView; }
    // Keeps just the testPass flag of each restart; the view is not recorded.
    void RestartPageRedraw(CKorvolibView*, BOOL testPass) override { restarts.push_back(testPass); }
    void EndPageRedraw() override { ++endRedraws; }
    void ResetPageRedraw() override { ++resets; }
    CRgn* GetPaintClipRegion() override { return paintClip; }
    void SetPaintClipRegion(CRgn* region) override
    {
        paintClip = region;
        // paintClip holds the latest region alone, so the history is what shows a region that was
        // set and then taken away again. The regions are not owned, and an entry may outlive its
        // region: compare the pointers, but do not use what they point to.
        clipHistory.push_back(region);
    }
    BOOL CreateOffscreenBuffer(CDC* dc, int cx, int cy) override
    {
        // Noted before anything can fail, so bufferSizes lists each request, including those that
        // return FALSE.
        bufferSizes.push_back(std::to_string(cx) + "x" + std::to_string(cy));
        // Creating a GDI object needs an empty wrapper, so the earlier buffer is released first. A
        // caller may therefore ask for a new size without deleting the old buffer.
        DeleteOffscreenBuffer();
        CClientDC screen(nullptr);
        // With a device context the bitmap takes its format; without one it is made with one plane
        // of 32 bits per pixel.
        const BOOL made =
            dc ? bitmap.CreateCompatibleBitmap(dc, cx, cy) : bitmap.CreateBitmap(cx, cy, 1, 32, nullptr);
        // On failure previous is still null, so GetOffscreenBuffer keeps returning null. A bitmap
        // that was already made is freed by the next DeleteOffscreenBuffer.
        if (!made || !buffer.CreateCompatibleDC(&screen))
            return FALSE;
        // The bitmap the device context had at first. It is needed for the release and doubles as
        // the sign that the buffer is ready.
        previous = buffer.SelectObject(&bitmap);
        return TRUE;
    }
    // The order matters: GDI does not delete a bitmap that is selected into a device context, so
    // the first bitmap is put back before the context and then the bitmap are deleted. Each step
    // tests its own handle, so the call does no harm on a missing or half-made buffer.
    void DeleteOffscreenBuffer() override
    {
        if (previous)
            buffer.SelectObject(previous);
        previous = nullptr;
        if (buffer.GetSafeHdc())
            buffer.DeleteDC();
        if (bitmap.GetSafeHandle())
            bitmap.DeleteObject();
    }
    CDC* GetOffscreenBuffer() override { return previous ? &buffer : nullptr; }
    void SetStatusPaneText(UINT pane, const char* text) override { panes[pane] = text; }
    void SetWindowLayoutChanged() override { ++layoutChanges; }
    void SetPagesChanged() override { pagesChanged = TRUE; }
    void ClearSearchContinuation() override { ++searchEnds; }
    void SetPageWindowMaximised(BOOL maximised) override { lastMaximised = maximised; }
    BOOL GetPageWindowMaxSize(SIZE& size) override
    {
        // The size is filled in either way; the return value tells whether the limit applies.
        size = maxSize;
        return limitSize;
    }
    BOOL DrawsDottedMarks() override { return dotted; }
    BOOL DrawsThickMarks() override { return thick; }
    BOOL ResizesItemsTogether() override { return together; }
    BOOL ScalesItemSizes() override { return scale; }
    void ClearFindResults() override { ++findResultClears; }
    void ResetSearchHits() override { ++searchHitResets; }
    BOOL DescribesClickedObject() override { return describeClicked; }
    UINT GetAutoRepeatInterval() override { return interval; }
    COneLib* GetLibrary(int index) override
    {
        return index >= 0 && index < static_cast<int>(libraries.size()) ? libraries[index] : nullptr;
    }
    void PostRunCycleSlice() override { ++runSlices; }
    UINT GetAutoRepeatDelay() override { return delay; }
    void RecordValueChange(CPMaker& variable, const char* comment) override
    {
        // For a variable named "Level" and the comment "manual" the entry is "Level: manual".
        recorded.push_back(std::string(variable.GetNameText()) + ": " + comment);
    }
    void UpdateDataFile() override { ++dataFileUpdates; }
    void LogOperatorChange(CPMaker& copy, const char* valueText, const char* comment) override
    {
        // For a copy named "Level", the value text "5" and the comment "manual" the entry is
        // "Level = 5 (manual)".
        logged.push_back(std::string(copy.GetNameText()) + " = " + valueText + " (" + comment + ")");
    }
    int GetRunStartPageCount() override { return runStartPages; }
    void UpdateAllFramesCmdUI() override { ++commandUpdates; }
    UINT GetPartPageFormat() override { return partPageFormat; }
    void SetSearchMarkView(CKorvolibView* view) override { searchMarkView = view; }
    void SetSearchPagesWithHits(int count) override { searchPagesWithHits = count; }

    CKorvolibView* redrawView = nullptr;
    CRgn* paintClip = nullptr;
    std::vector<CRgn*> clipHistory;
    std::vector<BOOL> restarts;
    int endRedraws = 0;
    int resets = 0;
    std::map<UINT, std::string> panes;
    int layoutChanges = 0;
    BOOL pagesChanged = FALSE;
    int searchEnds = 0;
    // Starts at -1, so that a test can tell "not reported yet" from a reported FALSE or TRUE.
    int lastMaximised = -1;
    BOOL limitSize = FALSE;
    SIZE maxSize{};
    BOOL dotted = TRUE;
    BOOL thick = FALSE;
    BOOL together = TRUE;
    BOOL scale = TRUE;
    int findResultClears = 0;
    int searchHitResets = 0;
    BOOL describeClicked = FALSE;
    UINT interval = 100;
    std::vector<COneLib*> libraries;
    int runSlices = 0;
    // The sizes of the off-screen buffers asked for, "cxxcy".
    std::vector<std::string> bufferSizes;
    UINT delay = 500;
    std::vector<std::string> recorded;
    int dataFileUpdates = 0;
    std::vector<std::string> logged;
    int runStartPages = -1;
    int commandUpdates = 0;
    UINT partPageFormat = 0;
    CKorvolibView* searchMarkView = nullptr;
    int searchPagesWithHits = -1;
    CDC buffer;
    CBitmap bitmap;
    CBitmap* previous = nullptr;
};

// Records what an update handler decides.
class RecordingCmdUI : public CCmdUI
{
public:
    explicit RecordingCmdUI(UINT id) { m_nID = id; }
    void Enable(BOOL on = TRUE) override
    {
        enabled = on;
        // As in MFC, this tells DoUpdate that the handler has decided. Without it DoUpdate would
        // call Enable itself and overwrite the decision.
        m_bEnableChanged = TRUE;
    }
    void SetCheck(int check = 1) override { checked = check; }
    // For both fields -1 means that the matching call was not made, as distinct from an explicit
    // 0.
    int enabled = -1;
    int checked = -1;
};

// An MDI main window with the recording frame link and a document of pages; page windows open
// as the open-page command opens them (the document names the page first).
class PageViewTest : public testing::Test
{
protected:
    void SetUp() override
    {
        WNDCLASS info{};
        // A window class stays registered for the life of the process, while SetUp runs before
        // each test. Registering the same name a second time would fail, so it is looked up first.
        if (!::GetClassInfo(nullptr, "MyView", &info))
        {
            WNDCLASS windowClass{};
            // CS_DBLCLKS makes windows of the class receive double-click messages; the two redraw
            // styles invalidate the whole client area when its width or height changes.
            windowClass.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
            windowClass.lpfnWndProc = ::DefWindowProc;
            windowClass.hbrBackground = static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH));
            windowClass.lpszClassName = "MyView";
            ASSERT_NE(::RegisterClass(&windowClass), 0);
        }
        // Starts from the links in force and replaces just the document, so the other links stay
        // as they were.
        GraphicObjectLinks links = GetGraphicObjectLinks();
        links.document = &doc;
        m_links = std::make_unique<CScopedGraphicObjectLinks>(links);
        // Must be on the heap: as in MFC, a frame window deletes itself when its window is
        // destroyed, which is why TearDown calls DestroyWindow and no delete.
        main = new CMDIFrameWnd;
        ASSERT_TRUE(main->Create(nullptr, "Pages", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 900, 700)));
        AfxPumpWaitingMessages();
    }

    // The windows go first, while the document, the frame link and the object links that their
    // views may call are still there. main is null if SetUp stopped before creating the window.
    void TearDown() override
    {
        if (main && ::IsWindow(main->m_hWnd))
            main->DestroyWindow();
        AfxPumpWaitingMessages();
        m_links.reset();
    }

    // A page window on page `page` at `rect` (client coordinates of the MDI client).
    CKorvolibView* Open(int page, RECT rect = {10, 10, 430, 330})
    {
        // The page and the window kind are set before Create, because the view is built from the
        // context during that call.
        doc.m_nPageToOpen = static_cast<WORD>(page);
        doc.m_bNextWindowMdi = TRUE;
        auto* child = new CKorvoMDIChildWnd;
        CCreateContext context;
        context.m_pNewViewClass = RUNTIME_CLASS(CKorvolibView);
        context.m_pCurrentDoc = &doc;
        // Gives null when the window cannot be created, so a test should check the result before
        // using the view.
        if (!child->Create(nullptr, "Page", WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                           rect, main, &context))
            return nullptr;
        child->InitialUpdateFrame(&doc, TRUE);
        AfxPumpWaitingMessages();
        return child->m_pView;
    }

    static CKorvoMDIChildWnd* FrameOf(CKorvolibView* view)
    {
        // The cast is unchecked; it holds for views made by Open, whose frame is a
        // CKorvoMDIChildWnd.
        return static_cast<CKorvoMDIChildWnd*>(view->GetParentFrame());
    }

    // Paints what is invalid now.
    static void Paint(CWnd* view)
    {
        // UpdateWindow sends WM_PAINT straight away, and only if part of the window is invalid. A
        // test that wants a fresh paint has to invalidate first.
        view->UpdateWindow();
        AfxPumpWaitingMessages();
    }

    static COLORREF PixelAt(CWnd* view, int x, int y)
    {
        CClientDC dc(view);
        // The mask keeps the three colour bytes, so the result can be compared directly with an
        // RGB value.
        return dc.GetPixel(x, y) & 0xFFFFFF;
    }

    // Sends a command as a menu does.
    static void Command(CWnd* view, UINT id) { view->SendMessage(WM_COMMAND, id, 0); }

    static RecordingCmdUI Update(CWnd* view, UINT id)
    {
        RecordingCmdUI ui(id);
        // TRUE asks for commands without a handler to be disabled, as in MFC, so for those enabled
        // ends at 0 and not at -1.
        ui.DoUpdate(view, TRUE);
        return ui;
    }

    // The picture of a window, kept when screenshots are asked for.
    static void KeepPicture(CWnd* window, const char* name)
    {
        // Does nothing unless the variable names a folder, so normal runs write no files.
        if (const char* folder = std::getenv("KORVO_SCREENSHOT_DIR"))
            SaveWindowToPng(window->m_hWnd, SystemPath(std::string(folder) + "/" + name));
    }

    TestDocument doc;
    FakeFrameLink frameLink;
    // Declared after frameLink because it holds its address. Members are destroyed in reverse
    // order, so the link is withdrawn before the fake itself goes.
    CSeam<PageViewFrameLink>::CScoped installed{&frameLink};
    CMDIFrameWnd* main = nullptr;

private:
    std::unique_ptr<CScopedGraphicObjectLinks> m_links;
};
} // namespace page_view_test

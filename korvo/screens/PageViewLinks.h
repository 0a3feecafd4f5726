// What a page view asks of the program above it: of the main window the run cycle's redraw of
// the open pages (the hand-shake between a paint and the page the cycle is redrawing), the
// off-screen buffer of partial redraws, the region the paint in progress clips to, the status
// bar, a few change flags and the options of the page editor; of the project document the
// open pages, their window-state records and the page-to-open hand-over. The main window
// installs its link while it lives; without one the defaults answer neutrally (nothing is
// being redrawn, no buffer, no status bar). The project document derives from
// CPageViewDocument, which a view finds as its document.
#pragma once

#include "platform/base/Seam.h"

#include "platform/base/Types.h"
#include "platform/ui/Gdi.h"

class CCaraGl;
class CComplexWindowPos;
class CDC;
class CKorvolibView;
class CObArray;
class COneItem;
class COneLib;
class COnePage;
class CPMaker;
class CRgn;
class CView;

class PageViewFrameLink
{
public:
    virtual ~PageViewFrameLink() = default;

    // ---- The run cycle's redraw of the open pages
    // The view of the page the cycle has collected changes for and not yet drawn; null when
    // none.
    virtual CKorvolibView* GetRedrawView() { return nullptr; }
    // The half-done redraw of the view's page is no longer valid: it starts again with the
    // test pass (testPass) or the draw pass.
    virtual void RestartPageRedraw(CKorvolibView* /*view*/, BOOL /*testPass*/) {}
    // A paint drew what the cycle had collected for the page.
    virtual void EndPageRedraw() {}
    // The current page's test pass starts again from its first item.
    virtual void ResetPageRedraw() {}
    // The region the paint in progress clips to (objects that clip themselves read it); a
    // partial redraw points it at its own region for as long as it draws.
    virtual CRgn* GetPaintClipRegion() { return nullptr; }
    virtual void SetPaintClipRegion(CRgn* /*region*/) {}

    // ---- The off-screen buffer of partial redraws (one per program, shared by all views)
    // A buffer for drawing of at most cx by cy pixels (never larger than the screen) in the
    // format of dc; FALSE when it cannot be made, and nothing is kept then.
    virtual BOOL CreateOffscreenBuffer(CDC* /*dc*/, int /*cx*/, int /*cy*/) { return FALSE; }
    virtual void DeleteOffscreenBuffer() {}
    // The buffer while it exists, else null.
    virtual CDC* GetOffscreenBuffer() { return nullptr; }

    // ---- Status bar, change flags and options
    // The text of the status bar pane with this id.
    virtual void SetStatusPaneText(UINT /*paneId*/, const char* /*text*/) {}
    virtual void SetWindowLayoutChanged() {}
    // The pages changed since run mode last checked them.
    virtual void SetPagesChanged() {}
    // A new operation ends a search that could be continued.
    virtual void ClearSearchContinuation() {}
    // The errors of the last configuration check are out of date (the editor changed items).
    virtual void ClearFindResults() {}
    // The object search has no hits left to walk.
    virtual void ResetSearchHits() {}
    // The view that shows the object search's mark now (null: none).
    virtual void SetSearchMarkView(CKorvolibView* /*view*/) {}
    // The number of pages with object search hits (an item selected from the item list
    // starts the walk afresh).
    virtual void SetSearchPagesWithHits(int /*count*/) {}
    // Whether the page window that closed last was maximised (the next one opens so).
    virtual void SetPageWindowMaximised(BOOL /*maximised*/) {}
    // The largest size of a maximised page window when the option limits it; FALSE without.
    virtual BOOL GetPageWindowMaxSize(SIZE& /*size*/) { return FALSE; }
    // The editor's options: selection marks dotted or solid, thick or thin; several items
    // resized together.
    virtual BOOL DrawsDottedMarks() { return TRUE; }
    virtual BOOL DrawsThickMarks() { return FALSE; }
    virtual BOOL ResizesItemsTogether() { return TRUE; }
    // When several items are resized together their sizes scale too (else only their places).
    virtual BOOL ScalesItemSizes() { return TRUE; }
    // The status bar describes the object last clicked in run mode instead of the one under
    // the pointer.
    virtual BOOL DescribesClickedObject() { return FALSE; }
    // Milliseconds between two repetitions of an operator control held down, and before the
    // first one.
    virtual UINT GetAutoRepeatInterval() { return 100; }
    virtual UINT GetAutoRepeatDelay() { return 500; }

    // ---- An operator's committed value change (the variable already holds the value and
    // has sent it)
    // The day archive file's record of the change with the operator's comment.
    virtual void RecordValueChange(CPMaker& /*variable*/, const char* /*comment*/) {}
    // The per-computer data file is written again (the variable keeps its value there).
    virtual void UpdateDataFile() {}
    // The event lines of the change, by the event output's options: the working copy carries
    // the variable's name, texts and flags; the value text is as the object shows it.
    virtual void LogOperatorChange(CPMaker& /*copy*/, const char* /*valueText*/, const char* /*comment*/) {}
    // The number of pages the document had when run mode started (the pages behind them are
    // template instances); -1 when unknown, when every page counts as one of them.
    virtual int GetRunStartPageCount() { return -1; }
    // The command states of every frame are brought up to date.
    virtual void UpdateAllFramesCmdUI() {}
    // A group of the loaded graphic library; null out of range.
    virtual COneLib* GetLibrary(int /*index*/) { return nullptr; }
    // One slice of the run cycle from inside a modal loop (posted to the main window).
    virtual void PostRunCycleSlice() {}
    // The registered clipboard format of page items ("KORVO - Part Page"); 0 while the
    // application has not registered it.
    virtual UINT GetPartPageFormat() { return 0; }
};

// The installed link, else the neutral one (never null).
template <> CSeam<PageViewFrameLink>::Slot CSeam<PageViewFrameLink>::s_slot;

// The document side. Whoever opens a page window first names the page and the kind of window;
// the view reads both when it is made.
class CPageViewDocument
{
public:
    virtual ~CPageViewDocument() = default;

    // The open pages (COnePage), in order.
    virtual CObArray* GetOpenPages() = 0;
    // The window-state record of a page index; null for an index without a page.
    virtual CComplexWindowPos* GetPageWindowState(int pageIndex) = 0;
    virtual void AttachPageView(COnePage* page, CView* view) = 0;
    virtual void DetachPageView(CView* view, COnePage* page) = 0;
    // Takes the page out of the open pages and deletes it.
    virtual void RemovePage(COnePage* page) = 0;
    // The fonts and bitmaps the item's objects use are in use.
    virtual void MarkPageFontsAndBitmaps(COneItem& item) = 0;
    // FALSE while the project may not change its pages.
    virtual BOOL IsProjectChangeAllowed() = 0;
    // The line whose settings new lines take; it takes those of the line last edited. Null
    // without one.
    virtual CCaraGl* GetDefaultLine() { return nullptr; }
    // Fonts and bitmaps no page uses any more are dropped from the application's tables.
    virtual void PurgeUnusedFontsAndBitmaps(BOOL /*fonts*/, BOOL /*bitmaps*/) {}
    // Pasted or restored items: their objects' fonts and bitmaps are renumbered from the
    // load-time numbers of the slot header read before them to the application's table slots.
    virtual void RemapPageFontsAndBitmaps(const CObArray& /*items*/) {}

    // The index of the page the next page window shows, and whether that window is an MDI
    // page window (else a floating one).
    WORD m_nPageToOpen = 0;
    BOOL m_bNextWindowMdi = TRUE;
};

// The open project document as a page view's document (the current document of the graphic
// objects), else null.
CPageViewDocument* GetCurrentPageViewDocument();

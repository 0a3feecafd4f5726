// CKorvolibView: the window in which one page of the project is shown, edited in development
// mode and operated in run mode. It keeps the page's binding, the zoom and scrolling with the
// three coordinate spaces (page units, zoomed view pixels, client pixels after scrolling), the
// edit mode that decides what the mouse does and what is drawn over the page, the selection
// with its hit tests, the status texts, insertion of library items, and the painting with the
// run cycle's redraw and the flicker-free partial redraws through the main window's
// off-screen buffer (KorvolibViewDraw.cpp). Hit tests, status texts and insertion are in
// KorvolibViewEdit.cpp.
#pragma once

#include "korvo/screens/OneItem.h"
#include "korvo/util/UndoStack.h"

#include "platform/base/Array.h"
#include "platform/base/Rect.h"
#include "platform/base/String.h"
#include "platform/ui/ScrollView.h"

class CAddUndo;
class CComplexWindowPos;
class CDC;
class CDeleteUndo;
class CFile;
class CFixUndo;
class CInnerEdit;
class CKisRect;
class CKorvolibView;
class CMoveUndo;
class COnePage;
class CPageViewDocument;
class CPMaker;
class CPMakerExtend;
class CSharePen;
class CSwitchUndo;
class CSwitchUndoGrp;
class CTemplateSwitchLists;

class CKorvolibView : public CScrollView
{
    DECLARE_DYNCREATE(CKorvolibView)
public:
    // ---- Edit modes (m_nMode)
    static constexpr int kModeRun = 0;
    static constexpr int kModeIdle = 1;
    static constexpr int kModeItemSelected = 2;
    static constexpr int kModeItemDragged = 3;
    static constexpr int kModeItemKeyMoved = 4;
    static constexpr int kModeLineSelected = 5;
    static constexpr int kModeLineDragged = 6;
    static constexpr int kModeLineKeyMoved = 7;
    static constexpr int kModeElbowTool = 10;
    static constexpr int kModeElbowDrawn = 11;
    static constexpr int kModeElbowToolLast = 14;
    static constexpr int kModeLineTool = 15;
    static constexpr int kModeLineDrawn = 16;
    static constexpr int kModeLineToolLast = 19;
    static constexpr int kModeSwapTool = 20;
    static constexpr int kModeRubberBand = 22;
    static constexpr int kModeItemsSelected = 23;
    static constexpr int kModeItemsDragged = 24;
    static constexpr int kModeItemsKeyMoved = 25;
    static constexpr int kModeVariablePick = 50;
    static constexpr int kModeVariableDrag = 51;
    static constexpr int kModeZoomTool = 52;
    static constexpr int kModeZoomRectangle = 53;
    static constexpr int kModeSearchMark = 54;

    // The limits of the zoom factor the commands and the zoom dialog keep to.
    static constexpr float kMinZoom = 0.0625f;
    static constexpr float kMaxZoom = 8.0f;
    // A rectangle whose left edge is this is missing.
    static constexpr LONG kNoRect = 2147483647;
    // Larger than any zoomed page (16000 units at 8 times), small enough for any arithmetic.
    static constexpr LONG kUnplacedExtent = 0x1000000;
    // The context help of a point over an item and of one over the background (the class
    // library's base of resource help ids plus 901 and 900).
    static constexpr DWORD kHelpOnItem = 131973;
    static constexpr DWORD kHelpOnPage = 131972;
    static constexpr UINT_PTR kAutoRepeatTimer = 1;
    static constexpr UINT_PTR kSearchMarkTimer = 2;
    // Window-state record flags beside its valid-rectangle bit.
    static constexpr BYTE kStateZoom = 0x02;
    static constexpr BYTE kStateFit = 0x04;
    static constexpr BYTE kStateZoomOption = 0x08;

    // Takes the current document and its choice of window kind for the next page window.
    CKorvolibView();
    ~CKorvolibView() override;

    // ---- Binding to the page
    // Reads the page binding again after the page object changed (with refetch the page at
    // m_nPage is taken from the document's open pages again).
    void RebindPage(BOOL refetch);
    // The document's pages were replaced as a whole (another project read into it): the view
    // takes the page at its index in the new list and attaches to it, or shows no page when the
    // list has none there. Until then it must not touch the page it had.
    void RebindToNewPages();
    // The page's window-state record from the opener: the zoom (a factor that is not a finite
    // number within the zoom limits is not taken), then the scroll position (maximised: each
    // coordinate only where the page is larger than the window), and from now on the view
    // keeps the record up to date.
    void RestoreWindowState(const CComplexWindowPos& record, BOOL maximised);

    // ---- Coordinates: page units, view pixels (page x zoom, truncated), client pixels
    // (view - scroll position)
    int PageToView(int value) const;
    int ViewToPage(int value) const;
    CPoint PageToView(POINT point) const;
    CPoint ViewToPage(POINT point) const;
    CRect PageToView(const RECT& rect) const;
    CPoint ClientToPage(POINT point) const;
    CPoint PageToClient(POINT point) const;

    // ---- Zoom, scrolling and visibility
    // Recomputes the scroll sizes and, with zoom on and fit off, the scroll position so that
    // the page point under the anchor (client coordinates; null: the mouse pointer; outside
    // the client area: its centre) comes to the centre; with oldZoom the mouse pointer
    // follows its page point.
    void UpdateZoom(POINT* anchor, float oldZoom);
    // Scrolls the least distance that brings the page rectangle into the client area (the
    // left and top edges win when it does not fit).
    void EnsureRectVisible(const RECT* pageRect, const POINT* scroll);
    // Invalidates the page rectangle grown by 6 units.
    void InvalidateObjectRect(const RECT* pageRect, const POINT* scroll);
    void GetCursorClientPos(POINT* point) const;
    void SetCursorClientPos(POINT point);

    // ---- Mode changes from outside
    // Ends a selection or a search mark; run mode.
    void CancelOperation();
    // Development mode without selection.
    void ResetSelection();
    BOOL IsTrackingRect() const { return m_nMode == kModeZoomRectangle; }
    // Erases the selection overlay and empties the selection (mode 1).
    void EndSelection();
    // Ends the search mark (mode 54): the mode before it comes back and the mark is erased.
    void UnmarkFoundObject(BOOL refreshCursor);

    // ---- Selection and hit tests (page coordinates)
    void UpdateSelectionState(BOOL recomputeFrame);
    // The item under the point with the smallest area (lines: length times width), the lower
    // index on a tie; with select it becomes the selection, else m_nHitItem.
    BOOL HitTestItem(int x, int y, int exclude, BOOL select);
    void SelectItemsInRect(const RECT* rect);
    // Run mode: the operable object under the point with the smallest area becomes the
    // selection (and m_pOperVar its variable); the smallest dynamic one the hover object.
    BOOL HitTestOperableObject(int x, int y, int exclude);
    // 0 none, 1 to 9 the handles of the selection frame by column and row (5 inside).
    int HitTestFrameHandle(const POINT* point);
    // 1 the start handle, 8 the end handle, 5 on the line, 0 elsewhere.
    int HitTestLineHandle(const POINT* point);
    BOOL IsPointOnLine(const POINT* point);

    // ---- Status bar texts
    void ShowPointStatus(const POINT* point);
    void ShowFrameStatus();
    void ShowLineStatus();
    void ShowRunStatus(const POINT* point);

    // ---- Insertion
    // A copy of the prototype with its top-left corner at the page point, selected.
    void InsertItemAt(COneItem* prototype, POINT pos);
    // Item `item` of group `library` of the loaded graphic library, at the top-left corner of
    // the visible part of the page.
    void InsertLibraryItem(int library, int item);

    // ---- Drawing (KorvolibViewDraw.cpp)
    void OnDraw(CDC* dc) override;
    // Zoom on: the isotropic mapping of page units to view pixels.
    void SetZoomMapping(CDC* dc) const;
    void DrawHandle(CDC* dc, int x, int y);
    void DrawSelectionFrame(CDC* dc);
    void DrawLineSelection(CDC* dc);
    void DrawSelectionMarks(CDC* dc);
    // Repaints the page rectangle through the off-screen buffer with the items of
    // m_redrawItems and copies it to dc (a client context with the viewport at minus the
    // scroll position) in one piece.
    void RedrawItemsOffscreen(CDC* dc, const POINT* scroll, const RECT* pageRect);
    // Repaints one object's rectangles (relative to its item at itemOrigin) through the
    // off-screen buffer: the first with the extra one, then, when asked, the second. A
    // rectangle whose left is kNoRect is missing; areaToClear is in page coordinates.
    void RedrawMovedOffscreen(CDC* dc, const POINT* scroll, const POINT* itemOrigin, const RECT* areaToClear,
                              const RECT* first, const RECT* second, const RECT* extra, BOOL secondPass);
    // Which part of every page window is not covered by the page windows above it.
    void OnRecalcVisibleParts();

    // ---- Operator input in run mode (KorvolibViewOperate.cpp, KorvolibViewInPlace.cpp)
    // The commands of the in-place edit field.
    static constexpr UINT kInPlaceApply = 20;
    static constexpr UINT kInPlaceNext = 21;
    static constexpr UINT kInPlacePrevious = 22;
    static constexpr UINT kInPlaceCancel = 23;
    void OnLButtonDown(UINT flags, CPoint point);
    void OnLButtonUp(UINT flags, CPoint point);
    void OnLButtonDblClk(UINT flags, CPoint point);
    void OnMouseMove(UINT flags, CPoint point);
    // Whether the operable object may be pressed now: the input-enable switch, the rights,
    // the variable's write access, the object's enable, the marked item and the template
    // instance limits.
    BOOL IsPressAllowed(int item, int object);
    // Why a press that IsPressAllowed refuses does nothing, for the status bar; empty where
    // the object itself shows it (disabled, an invalid value, the instance limits).
    CString RefusalText(int item, int object);
    // Ends the in-place entry; with apply its value is committed (after the confirmation the
    // variable asks for), else discarded.
    void EndInPlaceEdit(BOOL apply);
    // A press that cannot finish (the view goes, run mode ends) ends without writing: the
    // working copy, the capture, the timer and the off-screen buffer are released.
    void AbandonOperatorInput();
    // The action of a released page switch (release point in client coordinates): the main
    // window is asked to open its target page; a template switch opens or closes its instance.
    // Public because it is the action alone, apart from the press's tracking and drawing, which
    // the benchmarks measure on its own.
    void SwitchPage(CKisRect& object, POINT releasePoint);

    // ---- Page editing in development mode (KorvolibViewMouse.cpp, KorvolibViewKeys.cpp)
    // The middle button ends the segment a line tool draws and starts the next one.
    void OnMButtonDown(UINT flags, CPoint point);
    // Ends a search mark.
    void OnRButtonDown(UINT flags, CPoint point);
    void OnKeyDown(UINT key, UINT repeat, UINT flags);
    void OnKeyUp(UINT key, UINT repeat, UINT flags);
    // A drag, rubber band, line, zoom rectangle or keyboard move that cannot finish (a tool
    // command, Escape, run start, the view going) ends without changing the page: the mode
    // before it comes back, the capture is released and the overlay drawn again from the
    // items.
    void AbandonEditDrag();

    // ---- The editor's undo records and the drawing order (KorvolibViewUndo.cpp)
    // At most this many records are kept; the oldest goes first.
    static constexpr int kMaxUndoRecords = 20;
    // A move or size record of the selection before it changes.
    virtual void RecordMove();
    // A deletion record of the selection before it is deleted (none when the items cannot be
    // archived; the deletion goes on).
    virtual void RecordDelete();
    // An addition record of the selection, which holds the items just added.
    virtual void RecordAdd();
    // A record of two items that change places in the drawing order.
    virtual void RecordSwap(int first, int second);
    // A record of the selection's fixed flags before they change.
    virtual void RecordFix();
    // A record of drawing-order moves: each move's new and old index, in the order made.
    virtual void RecordOrder(const CWordArray& newIndexes, const CWordArray& oldIndexes);
    // The selection one step (or, with allTheWay, to the end) forward or backward in the
    // drawing order.
    virtual void ChangeOrder(BOOL forward, BOOL allTheWay);
    // Moves the item at index `from` to index `to`; the items between shift by one place
    // toward `from`.
    void MoveItemIndex(int to, int from);
    void OnEditUndo();
    void OnUpdateEditUndo(CCmdUI* cmdUI);

    // ---- Clipboard (KorvolibViewClipboard.cpp)
    void OnEditCopy();
    void OnEditCut();
    void OnEditPaste();
    void OnUpdateEditCopyCut(CCmdUI* cmdUI);
    void OnUpdateEditPaste(CCmdUI* cmdUI);

    // ---- Arrangement (KorvolibViewArrange.cpp)
    void OnSelectAll();
    void OnEndSelection();
    void OnFixItems();
    void OnUnfixItems();
    // 0 left edges, 1 right edges, 2 top edges, 3 bottom edges, 4 centres on one vertical
    // line, 5 centres on one horizontal line.
    void OnAlign(UINT code);
    // 0 horizontally, 1 vertically.
    void OnDistribute(UINT code);
    // 0 horizontally, 1 vertically.
    void OnCentreInPage(UINT code);
    // Bit 0 width, bit 1 height.
    void OnSameSize(UINT code);
    void OnUpdateSelectAll(CCmdUI* cmdUI);
    void OnUpdateEndSelection(CCmdUI* cmdUI);
    void OnUpdateFixItems(CCmdUI* cmdUI);
    void OnUpdateUnfixItems(CCmdUI* cmdUI);
    void OnUpdateAlign(CCmdUI* cmdUI);
    void OnUpdateDistribute(CCmdUI* cmdUI);
    void OnUpdateCentreInPage(CCmdUI* cmdUI);
    void OnUpdateSameSize(CCmdUI* cmdUI);
    // Marks search hit `hit` of the view's page (ending the mark of previousMarkView first).
    void MarkFoundObject(CKorvolibView* previousMarkView, int hit);
    // Item `index` becomes the selection, scrolled into view.
    void SelectItem(int index);

    // ---- Fields
    int m_nPage = 0;
    int m_nGrabHandle = 0;
    RECT m_rcTrack{};
    POINT m_ptLineStart{};
    POINT m_ptLineEnd{};
    RECT m_rcPage{};
    RECT m_rcSel{};
    RECT m_rcDragBounds{};
    RECT m_rcSelStart{};
    CString m_strPageName;
    int m_nMode = kModeIdle;
    int m_nSavedMode = kModeIdle;
    int m_nMarkSavedMode = kModeIdle;
    CObArray* m_pItems = nullptr;
    COnePage* m_pPage = nullptr;
    BOOL m_bSelResizable = FALSE;
    BOOL m_bSelFixed = FALSE;
    BOOL m_bSelIsLine = FALSE;
    BOOL m_bSelAllResizable = FALSE;
    CSharePen* m_pPen = nullptr;
    BOOL m_bElbowHorzFirst = FALSE;
    BOOL m_bButtonDown = FALSE;
    BOOL m_bKeyMoving = FALSE;
    POINT m_ptDrawStart{};
    POINT m_ptDrawEnd{};
    SIZE m_szElbowLast{};
    CWordArray m_selItems;
    CWordArray m_selObjects;
    int m_nHoverItem = -1;
    int m_nHoverObject = -1;
    CPMaker* m_pEditVar = nullptr;
    CPMakerExtend* m_pEditTemp = nullptr;
    CWordArray m_redrawItems;
    int m_nOperState = 0;
    int m_nOperItem = 0;
    int m_nOperObject = 0;
    int m_nHitItem = -1;
    BOOL m_bRepeatDelayPending = FALSE;
    CInnerEdit* m_pInnerEdit = nullptr;
    BOOL m_bInPlaceEdit = FALSE;
    RECT m_rcInPlaceEdit{};
    CString m_strDragVarName;
    BOOL m_bMoved = FALSE;
    CUndoStack m_undo{kMaxUndoRecords};
    // Until the first visibility computation of the view's frame, the view counts as wholly
    // visible, so that a page window draws before anyone has placed windows over it.
    BOOL m_bVisible = TRUE;
    RECT m_rcVisible{0, 0, kUnplacedExtent, kUnplacedExtent};
    int m_nOperVarIndex = 0;
    CPMaker* m_pOperVar = nullptr;
    CPageViewDocument* m_pDoc = nullptr;
    BOOL m_bMdiWindow = TRUE;
    RECT m_rcUpdate{};
    BOOL m_bZoom = FALSE;
    BOOL m_bZoomFit = FALSE;
    BOOL m_bZoomOption = TRUE;
    float m_fZoom = 1.0f;
    SIZE m_szScroll{};
    SIZE m_szPage{};
    BOOL m_bKeepState = FALSE;
    RECT m_rcMark{};
    POINT m_ptMarkCentre{};
    int m_nMarkPhase = 0;
    BOOL m_bOwnsPage = TRUE;
    // Set while the value change dialog is open over the view: its page window is not closed
    // to make room for another page.
    BOOL m_bChangeDlgOpen = FALSE;

protected:
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    BOOL OnScrollBy(CSize size, BOOL doScroll = TRUE) override;

    int OnCreate(LPCREATESTRUCT createStruct);
    void OnDestroy();
    void OnSize(UINT type, int cx, int cy);
    void OnHScroll(UINT sbCode, UINT position, CScrollBar* scrollBar);
    void OnVScroll(UINT sbCode, UINT position, CScrollBar* scrollBar);
    void OnPaint();
    void OnTimer(UINT_PTR id);
    void OnSetFocus(CWnd* oldWnd);
    void OnKillFocus(CWnd* newWnd);
    LRESULT OnHelpHitTest(WPARAM wParam, LPARAM lParam);

    void OnToolSwap();
    void OnToolLine();
    void OnToolElbow();
    void OnUpdateToolSwap(CCmdUI* cmdUI);
    void OnUpdateToolLine(CCmdUI* cmdUI);
    void OnUpdateToolElbow(CCmdUI* cmdUI);
    void OnToolSelect();
    void OnUpdateToolSelect(CCmdUI* cmdUI);
    void OnStopBlinking();
    void OnUpdateStopBlinking(CCmdUI* cmdUI);
    void OnZoomDialog();
    void OnUpdateZoomDialog(CCmdUI* cmdUI);
    void OnZoomIn();
    void OnUpdateZoomIn(CCmdUI* cmdUI);
    void OnZoomOut();
    void OnUpdateZoomOut(CCmdUI* cmdUI);
    void OnZoomTool();
    void OnUpdateZoomTool(CCmdUI* cmdUI);
    void OnZoomFit();
    void OnUpdateZoomFit(CCmdUI* cmdUI);

    DECLARE_MESSAGE_MAP()

private:
    // Writes scroll position and zoom into the page's window-state record while the view
    // keeps it.
    void UpdateWindowState(POINT scroll);
    // The clear steps of the tool commands and of insertion: the search cannot be continued,
    // and a selection or a search mark ends.
    void EndOperationForTool();
    void SetToolMode(int first, int last);
    void UpdateToolCommand(CCmdUI* cmdUI, int first, int last);
    // After a zoom command: fonts at the new zoom, and the whole page again.
    void AfterZoomChange(BOOL recreateFonts);
    // A client context with the viewport at minus the scroll position, the zoom mapping when
    // zoom is on, and the view's pen; with invert the drawing mode is R2_NOT.
    void PrepareClientDC(CDC& dc, BOOL zoomMapping) const;
    // Erases (or draws) the overlay of the selection in the inverting mode.
    void DrawSelectionOverlay();
    // The page's item at the index, or null when there is none.
    COneItem* ItemAt(int index) const;
    int ItemCount() const;
    // Appends a record to the undo list, dropping the oldest beyond the limit.
    void AppendUndo(BYTE kind, std::unique_ptr<CObject> record);
    // Takes back one record; FALSE when its indexes no longer fit the page.
    BOOL UndoMove(CMoveUndo& record);
    BOOL UndoDelete(CDeleteUndo& record);
    BOOL UndoAdd(CAddUndo& record);
    BOOL UndoSwitch(CSwitchUndo& record);
    BOOL UndoFix(CFixUndo& record);
    BOOL UndoOrder(CSwitchUndoGrp& record);
    // Copies the selection to the clipboard; FALSE when it did not get there (the clipboard
    // could not be opened, or the items could not be archived).
    BOOL CopySelection();
    // Reads page items in the clipboard's form and appends them at the pointer, selected.
    void PasteFrom(CFile& file);
    // The state of a selection that holds exactly the items now selected (one item or line,
    // or several), as a paste, select all and SelectItem leave it; with draw the overlay is
    // drawn too.
    void ShowNewSelection(BOOL draw);
    // Refreshes the frame after an arrangement command changed the selection's items.
    void RefreshSelectionFrame();
    // The common enable rule of the arrangement commands: a mode with a selection, the right
    // to edit pages, not busy, and (with writable) a project that may be changed.
    BOOL CanArrange(BOOL writable) const;
    BOOL OnEraseBkgnd(CDC* dc);
    // The commands' ids to the operations' codes.
    void OnAlignCommand(UINT id);
    void OnDistributeCommand(UINT id);
    void OnCentreCommand(UINT id);
    void OnSameSizeCommand(UINT id);
    void DrawRubberBand(CDC* dc);
    void OnAutoRepeatTimer();
    void OnSearchMarkTimer();
    float DrawZoom() const { return m_bZoom ? m_fZoom : 1.0f; }

    // ---- Page editing (KorvolibViewMouse.cpp, KorvolibViewKeys.cpp)
    // Modes 1 to 49 and 52 to 54.
    BOOL IsEditMode() const;
    // The visible part of the client area in page units.
    CRect VisiblePageArea() const;
    // A client context for the editor's inverting overlays (no zoom mapping for the zoom
    // rectangle, which is kept in view pixels).
    void PrepareEditDC(CDC& dc) const;
    void PressEdit(UINT flags, CPoint point);
    void TrackEdit(UINT flags, CPoint point);
    void ReleaseEdit(UINT flags, CPoint point);
    void EditDoubleClick(UINT flags, CPoint point);
    // A press on the page with nothing selected: select what is hit and start dragging it, or
    // start a rubber band.
    void PressNothingSelected(CPoint point);
    // The item becomes the single selection, shown with its frame (or line and end handles)
    // and its status; mode 2 (or 5). A line's settings become the document's default line's.
    void ShowSingleSelection(int index);
    // The item joins the selection: mode 23 with marks, frame and status.
    void AddToSelection(int index);
    void NarrowDragBounds(POINT press, int handle);
    void ReleaseItemDrag(CPoint point);
    void ReleaseGroupDrag();
    void ReleaseBand();
    void ReleaseZoomRectangle();
    void SwapItemsAt(CPoint point);
    void DrawElbow(CDC& dc) const;
    void SetEditCursor(CPoint point);
    // The status of a page point; the selection stays what it was.
    void ShowPointStatusKeeping(CPoint point);
    void MarkProjectChanged();
    // A change of item indexes ends the object search: its hits name items by index.
    void EndSearchWalk();
    void EmptyUndoList();
    void DeleteSelection();
    // A step key in a selection mode; FALSE when the key goes to the default processing.
    BOOL StepSelection(UINT key);
    // A step key moves the mouse pointer; FALSE when the key goes to the default processing.
    BOOL StepPointer(UINT key);
    void ApplyKeyboardMove();
    void SelectNextItem(BOOL backward);

    void PressOperable(UINT flags, CPoint point);
    void TrackOperable(UINT flags, CPoint point);
    void ReleaseOperable(UINT flags, CPoint point);
    // The variable pick of the trend graph settings sheet: the cursor over dynamic objects, the
    // pick of the main variable's name and its drop on the sheet.
    void TrackVariablePick(CPoint point);
    void PickVariable(CPoint point);
    void DropPickedVariable(CPoint point);
    // The working copy of the pressed object's variable in slot m_nOperVarIndex, bound to the
    // item's objects when the object allows it.
    void CreateWorkingCopy(COneItem& item, CKisRect& object);
    void DeleteWorkingCopy();
    // The change test and the confirmation: TRUE when the value is to be committed, with the
    // operator's comment.
    BOOL ConfirmChange(CKisRect& object, CString& comment);
    // The real variable takes the copy's value and sends it with good quality; the day file,
    // the data file and the event lines follow.
    void CommitChange(CKisRect& object, const CString& comment);
    // A new instance of the template page in a floating window at the release point (client
    // coordinates): the switch's variables bound to the template's "@" parameters, its texts
    // to the text objects. A parameter the switch lacks opens nothing.
    void OpenTemplateInstance(COnePage& templatePage, CKisRect& switchObject, CTemplateSwitchLists& lists,
                              POINT releasePoint);
    // A template instance that closes after use closes its window.
    void ClosePageAfterUse();
    void RedrawGraph(CDC& dc, const POINT& scroll, COneItem& item, CKisRect& graph, BOOL secondPass);
    void OpenInPlaceControl(COneItem& item, CKisRect& object);
    BOOL OpenInPlaceEntryOn(int item, int object);
    BOOL IsInPlaceCandidate(COneItem& item, CKisRect& object);
    void MoveInPlaceEntry(BOOL forward);
    void OnInPlaceApply();
    void OnInPlaceNext();
    void OnInPlacePrevious();
    void OnInPlaceCancel();
};

// CKorvolibView: the layout view of one report of the report document: the report's page as a
// column of sheets with their header and footer lines, every item drawn in its place at the
// zoom (1:1 to 1:5), the status bar panes (position in the unit of the document, item under the
// pointer, sheet, zoom), and printing: the layout, each sheet one printed page scaled to the
// printer, or, when the program runs from the command line, the output pages of the evaluation
// (KorvolibViewPrint.cpp), with the class library's print preview. The editing of the layout:
// selecting, moving and sizing with mouse and keys (KorvolibViewEdit.cpp), the arrangement
// commands (KorvolibViewArrange.cpp), the line and stacking order tools (KorvolibViewTools.cpp),
// new items and the undo of deletions and insertions (KorvolibViewInsert.cpp) and the clipboard
// (KorvolibViewClipboard.cpp).
#pragma once

#include "korvorep/core/ReportViewLink.h"

#include "korvo/util/UndoStack.h"

#include "platform/base/Rect.h"
#include "platform/base/String.h"
#include "platform/ui/ScrollView.h"

#include <climits>
#include <memory>
#include <vector>

class CKisRect;
class CKorvolibDoc;
class COneReport;
class CPen;
class CReportOutput;

class CKorvolibView : public CScrollView, public ReportViewLink
{
    DECLARE_DYNCREATE(CKorvolibView)
public:
    CKorvolibView();
    ~CKorvolibView() override;

    CKorvolibDoc* GetReportDocument() const;

    // ---- the class library's virtuals
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    void OnDraw(CDC* dc) override;
    void OnInitialUpdate() override;
    BOOL OnPreparePrinting(CPrintInfo* info) override;
    void OnBeginPrinting(CDC* dc, CPrintInfo* info) override;
    void OnPrint(CDC* dc, CPrintInfo* info) override;
    void OnEndPrinting(CDC* dc, CPrintInfo* info) override;

    // ---- the document's link
    int GetReportNumber() const override { return m_nReport; }
    void SetReportNumber(int report) override;
    LONG GetZoom() const override { return m_nZoom; }
    void SetZoom(LONG divisor) override;
    POINT GetScrollPosition() const override;
    void SetScrollPosition(POINT position) override;
    void SetUnit(LONG unit) override { m_nUnit = unit; }
    int GetMouseOperation() const override { return m_nMode; }
    void SyncWithReport() override;
    void InsertNewItem(int prototype) override;
    void ReplaceOutputPages() override;

    // ---- status bar
    // The position in its sheet (in the unit) and the sheet, or "Out"; the item under it.
    void ShowCursorPosition(POINT point);
    void ShowSelectionRect();
    void ShowLineEnds();
    // A coordinate pair in the document's unit: "%6.1f, %6.1f" (inches "%6.2f, %6.2f").
    CString FormatPosition(LONG x, LONG y) const;

    // ---- hit testing
    // Of the items under the point (page units) but the excluded one, the one of the smallest
    // area (lines: their length by their width); with select it becomes the selection, else
    // the hit item. FALSE when none is there.
    BOOL HitTestItem(int x, int y, int excluded, BOOL select);
    // The handle of the selection rectangle under the point: 1-3 left column top to bottom, 4-6
    // the middle one, 7-9 the right one (5 inside); 0 outside. Without resizable handles only 5.
    int HitTestHandles(POINT point) const;
    // 1 the first end, 8 the second, 5 the line's body, 0 elsewhere.
    int HitTestLineHandles(POINT point) const;
    BOOL IsPointOnLine(POINT point) const;
    // The items wholly inside the rectangle become the selection, in array order; returns the
    // report's item count.
    int SelectItemsInRect(const RECT& rect);
    // The group's flags from its items; with recompute the selection rectangle becomes their union.
    void UpdateSelectionState(BOOL recompute);
    // The item becomes the only selection (mode 2, or 5 for a line) with its feedback drawn.
    void SelectSingleItem(int index);
    // Erases the feedback and empties the selection (mode 1).
    void DeselectAll();
    // Scrolls the view so that the rectangle (page units) is visible, its top-left corner first.
    void EnsureRectVisible(const RECT& rect);
    // A point of the client area in page units.
    POINT ClientToPage(POINT client) const;

    // ---- commands
    void OnZoomIn();
    void OnZoomOut();
    void OnUpdateZoomIn(CCmdUI* cmdUI);
    void OnUpdateZoomOut(CCmdUI* cmdUI);
    void OnFilePrint();
    void OnFilePrintPreview();
    void OnNoEffect();
    void OnUpdateAlways(CCmdUI* cmdUI);
    void OnEditUndo();
    // ---- tools: horizontal/vertical lines, free lines, stacking order
    void OnToolElbow();
    void OnToolLine();
    void OnToolOrder();
    void OnUpdateToolElbow(CCmdUI* cmdUI);
    void OnUpdateToolLine(CCmdUI* cmdUI);
    void OnUpdateToolOrder(CCmdUI* cmdUI);
    // Ends the tool's current segment (a line when it is long enough) and starts the next one,
    // towards the page point.
    void CommitLineSegment(POINT page);
    void OnEditCopy();
    void OnEditCut();
    void OnEditPaste();
    void OnUpdateEditCopy(CCmdUI* cmdUI);
    void OnUpdateEditPaste(CCmdUI* cmdUI);
    // ---- selection and arrangement
    void OnSelectAll();
    void OnDeselectAll();
    void OnFixItems();
    void OnUnfixItems();
    void AlignItems(UINT id);
    void CenterOnPage(UINT id);
    void MakeSameSize(UINT id);
    void SpaceEvenly(UINT id);
    void OnUpdateSelectAll(CCmdUI* cmdUI);
    void OnUpdateDeselectAll(CCmdUI* cmdUI);
    void OnUpdateFixItems(CCmdUI* cmdUI);
    void OnUpdateUnfixItems(CCmdUI* cmdUI);
    void OnUpdateAlign(CCmdUI* cmdUI);
    void OnUpdateCenter(CCmdUI* cmdUI);
    void OnUpdateSameSize(CCmdUI* cmdUI);
    void OnUpdateSpace(CCmdUI* cmdUI);
    void OnUpdateEditUndo(CCmdUI* cmdUI);

    // ---- undo (kinds: 1 geometry)
    void SaveGeometryUndo();
    void SaveFixedUndo();
    void SaveDeleteUndo();
    void SaveInsertUndo();
    void SaveSwapUndo(int first, int second);
    // A copy of the prototype with its size at (x, y), page units, as the single selection.
    void InsertItemAt(int prototype, LONG x, LONG y);
    // Before a record is added the oldest of a full list goes.
    void PushUndo(BYTE kind, std::unique_ptr<CObject> record);
    void ClearUndo();
    static constexpr int kUndoDepth = 5;

    // ---- fields
    int m_nReport = 0;
    int m_nHitCode = 0;
    POINT m_lastDrag{0, 0};
    POINT m_downPoint{0, 0};
    LONG m_lineEnds[4] = {0, 0, 0, 0};
    RECT m_rectPage{0, 0, 0, 0};
    RECT m_rectSelection{0, 0, 0, 0};
    RECT m_rectDragLimit{0, 0, 0, 0};
    RECT m_rectGroupStart{0, 0, 0, 0};
    CString m_strReportName;
    int m_nMode = 0;
    BOOL m_bHandlesResizable = FALSE;
    BOOL m_bContainsFixed = FALSE;
    BOOL m_bLineSelected = FALSE;
    BOOL m_bAllResizable = FALSE;
    CPen* m_pFeedbackPen = nullptr;
    BOOL m_bToolHorz = FALSE;
    BOOL m_bButtonDown = FALSE;
    BOOL m_bKeyMoving = FALSE;
    LONG m_nZoom = 1;
    POINT m_toolStart{0, 0};
    POINT m_toolEnd{0, 0};
    POINT m_toolPreviousDelta{0, 0};
    // Item indexes in the order selected (32-bit: see the undo records).
    std::vector<int> m_selection;
    COneReport* m_pReport = nullptr;
    COneReport* m_pPrintCopy = nullptr;
    std::vector<CKisRect*>* m_pItems = nullptr;
    LONG m_nSheets = 1;
    LONG m_nSheetHeight = 0;
    LONG m_nPageWidth = 0;
    LONG m_nUnit = 0;
    SIZE m_screenPpi{96, 96};
    LONG m_nHeaderHeight = 0;
    LONG m_nFooterHeight = 0;
    CReportOutput* m_pRunOutput = nullptr;
    LONG m_nFrame = 0;
    BOOL m_bAskPageRange = TRUE;
    BOOL m_bMoved = FALSE;
    HGLOBAL m_hDevMode = nullptr;
    HGLOBAL m_hDevNames = nullptr;
    int m_nHitItem = -1;
    RECT m_rectChanged{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
    CUndoStack m_undo{kUndoDepth};

    static constexpr UINT_PTR kEndTimer = 1;
    static constexpr LRESULT kHelpNoItem = 0x20384;
    static constexpr LRESULT kHelpItem = 0x20385;

protected:
    int OnCreate(LPCREATESTRUCT createStruct);
    void OnDestroy();
    void OnSetFocus(CWnd* oldWnd);
    void OnKillFocus(CWnd* newWnd);
    void OnMouseMove(UINT flags, CPoint point);
    void OnLButtonDown(UINT flags, CPoint point);
    void OnLButtonUp(UINT flags, CPoint point);
    void OnLButtonDblClk(UINT flags, CPoint point);
    void OnMButtonDown(UINT flags, CPoint point);
    void OnKeyDown(UINT key, UINT repeat, UINT flags);
    void OnKeyUp(UINT key, UINT repeat, UINT flags);
    void OnCaptureChanged(CWnd* wnd);
    void OnTimer(UINT_PTR id);
    LRESULT OnHelpHitTest(WPARAM wParam, LPARAM lParam);

    // The report's settings taken again; the scroll sizes for the zoom.
    void TakeReport();
    void UpdateScrollSizes();
    void ShowZoom();
    void ApplyZoom(LONG divisor, BOOL rebuildFonts);
    // Draws the selection's feedback of the mode with the inverting pen.
    void DrawFeedback(CDC* dc);
    // The pieces of the feedback, each inverting what is below it (so a second call erases).
    void DrawHandle(CDC* dc, LONG x, LONG y);
    void DrawSelectionFrame(CDC* dc);
    void DrawLineSelection(CDC* dc);
    void DrawGroupFrames(CDC* dc);
    void DrawRubberBand(CDC* dc);
    // The feedback of the mode inverted now through a client context (draws or erases it).
    void InvertFeedback();
    void InvertSelectionFrame();
    void InvertLineSelection();
    void InvertRubberBand();
    // A click where nothing is selected: the item there selected and dragged, else a band.
    void ClickWithoutSelection(POINT page);
    void AddToSelection(int index);
    void StartDrag(int hitCode, POINT page);
    void MoveDraggedRect(POINT page);
    void EndSingleDrag(POINT page);
    void EndGroupDrag();
    void EndRubberBand(POINT page);
    // A drag, band or key move that loses the mouse or the focus ends where it is.
    void AbandonDrag();
    void DeleteSelection();
    void MoveSelectionByKey(UINT key);
    void EndKeyMove();
    void StepSelection(BOOL backwards);
    void MovePointerByKey(UINT key);
    void SetDragCursor(int hitCode) const;
    // The rectangle in page units repainted: divided by the zoom, widened by 6, in client
    // coordinates.
    void InvalidatePageRect(const RECT& rect);
    // A command's changed areas (page units) gathered into one rectangle, repainted at its end:
    // one region for the whole command, not one piece per item.
    void NoteChanged(const RECT& rect);
    void InvalidateChanged();
    RECT VisiblePageRect() const;
    BOOL IsEditingAllowed() const;
    LONG EditorOption(int index) const;
    // The arrangement's common end: the group's rectangle and status anew, old and new areas
    // repainted.
    void FinishArrangement();
    void FixSelection(BOOL fixed);
    // The selection onto the clipboard; FALSE (with the message shown) when it could not be put
    // there.
    BOOL CopySelection();
    // Undo of a deletion and of an insertion; FALSE when the record no longer fits the report.
    BOOL UndoDeletion(CObject* record);
    BOOL UndoInsertion(CObject* record);
    BOOL UndoSwap(CObject* record);
    void SwitchTool(int waitingMode, int lastMode);
    void ChooseToolAxis();
    POINT ToolCorner() const;
    void SwapStackingOrder(POINT page);
    // The run ends (or goes on with the next interval for a report of type 4).
    void EndRun();
    BOOL IsRunMode() const;

    DECLARE_MESSAGE_MAP()
};

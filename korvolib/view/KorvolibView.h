// CKorvolibView: the library manager's item window. It shows one item of the library document
// at its screen rectangle and edits the item's objects: selecting (click, Ctrl and Shift, the
// rubber band), moving and sizing with mouse and keys, the line tools and the order exchange,
// the arrangement commands, insertion of prototypes, the undo of the last five steps and the
// clipboard. Object coordinates are relative to the item's origin (the top-left corner of its
// screen rectangle); a view point is an item point plus that origin, a client point a view point
// minus the scroll position. Every mark is drawn inverting, so drawing it again erases it.
// Mouse and keys are in KorvolibViewMouse.cpp, the commands in KorvolibViewCommands.cpp.
#pragma once

#include "korvolib/core/EditUndo.h"

#include "platform/base/Rect.h"
#include "platform/base/String.h"
#include "platform/ui/ScrollView.h"

#include <vector>

class CCara;
class CCmdUI;
class CKisRect;
class CKorvolibDoc;
class COneItem;
class CPen;

class CKorvolibView : public CScrollView
{
    DECLARE_DYNCREATE(CKorvolibView)
public:
    // ---- Editing modes
    static constexpr int kModeNone = 1;
    static constexpr int kModeSelected = 2;
    static constexpr int kModeDragged = 3;
    static constexpr int kModeKeyMoved = 4;
    static constexpr int kModeLineSelected = 5;
    static constexpr int kModeLineDragged = 6;
    static constexpr int kModeLineKeyMoved = 7;
    static constexpr int kModeElbowTool = 10;
    static constexpr int kModeElbowDrawn = 11;
    static constexpr int kModeLineTool = 15;
    static constexpr int kModeLineDrawn = 16;
    static constexpr int kModeOrderTool = 20;
    static constexpr int kModeBand = 22;
    static constexpr int kModeGroup = 23;
    static constexpr int kModeGroupDragged = 24;
    static constexpr int kModeGroupKeyMoved = 25;

    // The status bar panes: a position, and a size, an end point or an object's name.
    static constexpr UINT kPanePosition = 500;
    static constexpr UINT kPaneSize = 501;
    // Context help over empty space; one more over an object.
    static constexpr LRESULT kHelpNoObject = 131972;
    static constexpr LRESULT kHelpObject = 131973;
    // The editor options as the main window keeps them.
    static constexpr int kOptionDotted = 0;
    static constexpr int kOptionResizableGroups = 1;
    static constexpr int kOptionScaleMembers = 2;
    static constexpr int kOptionThick = 3;

    CKorvolibView();
    ~CKorvolibView() override;

    CKorvolibDoc* GetLibraryDocument() const;

    // Takes the item of the group and item index (a pair that the library does not hold shows
    // nothing), its name and screen rectangle; the scroll sizes become the item's size plus 40.
    // A selection, a drag and the undo steps of the item shown before end.
    void BindItem(int group, int item);
    // A copy of the prototype with its top-left corner at the item point, the single selection.
    void InsertPrototype(CKisRect* prototype, int x, int y);
    // The document's prototype of that index at the scroll position taken as item point.
    void InsertPrototypeAtScroll(int prototype);

    // ---- Hit tests (item coordinates)
    // Of the objects whose HitTest holds the point, except `skip`, the lightest (a line its
    // length times its pen width, others their area; the first on a tie): with select the
    // selection becomes it alone, else it is kept as the hit index.
    BOOL PickObject(POINT point, int skip, BOOL select);
    // Every object whose rectangle lies inside the band, edges included, in index order.
    void SelectInRect(const RECT& band);
    int FrameZone(POINT point, const RECT& rect) const;
    int LineZone(POINT point) const;
    BOOL IsOnLine(POINT point) const;
    // Fixed, all resizable and resizable (the option) of the selection; with unite the
    // selection rectangle becomes the union.
    void ComputeGroupRect(BOOL unite);

    // ---- Selection
    // The object becomes the single selection: marks drawn, panes, mode 2 or 5.
    void SelectOne(int index);
    // Erases the marks and empties the selection; mode 1.
    void Deselect();

    // ---- Commands (KorvolibViewCommands.cpp)
    void OnToolNone();
    void OnToolOrder();
    void OnToolLine();
    void OnToolElbow();
    void OnUpdateToolNone(CCmdUI* cmdUI);
    void OnUpdateToolOrder(CCmdUI* cmdUI);
    void OnUpdateToolLine(CCmdUI* cmdUI);
    void OnUpdateToolElbow(CCmdUI* cmdUI);
    void OnAlign(UINT id);
    void OnCentre(UINT id);
    void OnSameSize(UINT id);
    void OnDistribute(UINT id);
    void OnUpdateAlign(CCmdUI* cmdUI);
    void OnUpdateCentre(CCmdUI* cmdUI);
    void OnUpdateSameSize(CCmdUI* cmdUI);
    void OnUpdateDistribute(CCmdUI* cmdUI);
    void OnSelectAll();
    void OnFix();
    void OnUnfix();
    void OnDeselect();
    void OnUpdateSelectAll(CCmdUI* cmdUI);
    void OnUpdateFix(CCmdUI* cmdUI);
    void OnUpdateUnfix(CCmdUI* cmdUI);
    void OnUpdateDeselect(CCmdUI* cmdUI);
    void OnEditUndo();
    void OnEditCopy();
    void OnEditCut();
    void OnEditPaste();
    void OnUpdateEditUndo(CCmdUI* cmdUI);
    void OnUpdateEditCopy(CCmdUI* cmdUI);
    void OnUpdateEditPaste(CCmdUI* cmdUI);
    // The clipboard format of parts of item pages (registered on first use).
    static UINT PartPageFormat();

    void OnDraw(CDC* dc) override;
    void OnUpdate(CView* sender, LPARAM hint, CObject* hintObject) override;

    // ---- State
    CKorvolibDoc* m_pDoc = nullptr;
    int m_nGroup = 0;
    int m_nItem = 0;
    COneItem* m_pItem = nullptr;
    CString m_strItemName;
    RECT m_rcItem{0, 0, 0, 0};
    int m_nMode = kModeNone;
    int m_nZone = 0;
    POINT m_ptLast{0, 0};
    POINT m_ptPress{0, 0};
    POINT m_ptLineStart{0, 0};
    POINT m_ptLineEnd{0, 0};
    RECT m_rcSel{0, 0, 0, 0};
    RECT m_rcDragBounds{0, 0, 0, 0};
    RECT m_rcPrevUnion{0, 0, 0, 0};
    BOOL m_bResizable = FALSE;
    BOOL m_bFixed = FALSE;
    BOOL m_bLine = FALSE;
    BOOL m_bAllResizable = FALSE;
    CPen* m_pMarkPen = nullptr;
    BOOL m_bHorzFirst = TRUE;
    BOOL m_bButtonDown = FALSE;
    BOOL m_bMoveKeyDown = FALSE;
    POINT m_ptToolStart{0, 0};
    POINT m_ptToolEnd{0, 0};
    LONG m_nPrevDx = 0;
    LONG m_nPrevDy = 0;
    // Object indexes in the order selected.
    std::vector<int> m_selection;
    BOOL m_bMoved = FALSE;
    int m_nHitIndex = -1;
    CEditUndoStack m_undo;

protected:
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    int OnCreate(LPCREATESTRUCT createStruct);
    void OnDestroy();
    void OnSetFocus(CWnd* oldWnd);
    void OnKillFocus(CWnd* newWnd);
    void OnMouseMove(UINT flags, CPoint point);
    void OnLButtonDown(UINT flags, CPoint point);
    void OnLButtonUp(UINT flags, CPoint point);
    void OnLButtonDblClk(UINT flags, CPoint point);
    void OnRButtonDown(UINT flags, CPoint point);
    void OnMButtonDown(UINT flags, CPoint point);
    void OnKeyDown(UINT key, UINT repeat, UINT flags);
    void OnKeyUp(UINT key, UINT repeat, UINT flags);
    LRESULT OnHelpHitTest(WPARAM wParam, LPARAM lParam);

    DECLARE_MESSAGE_MAP()

private:
    friend class CKorvolibViewAccess;

    int ObjectCount() const;
    CKisRect* ObjectAt(int index) const;
    CCara* LineAt(int index) const;
    CObArray* Objects() const;
    LONG EditorOption(int option) const;
    void MarkChanged();
    POINT ItemOrigin() const { return POINT{m_rcItem.left, m_rcItem.top}; }
    // Client point to item point, and the visible client area in view coordinates.
    POINT ClientToItem(POINT client) const;
    RECT VisibleView() const;
    // An item rectangle repainted, grown by 6.
    void InvalidateItemRect(const RECT& rect);
    // The line prototype takes the line's settings.
    void TakeLineStyle(CCara* line);

    // ---- Marks: drawn inverting through a client context (a second call erases).
    void DrawHandle(CDC* dc, LONG x, LONG y);
    void DrawFrameMarks(CDC* dc);
    void DrawLineMarks(CDC* dc);
    void DrawGroupMarks(CDC* dc);
    void DrawElbow(CDC* dc);
    void DrawToolLine(CDC* dc);
    void DrawBand(CDC* dc);
    // The marks of the mode (the overlay OnDraw paints).
    void DrawModeMarks(CDC* dc);
    enum class Mark
    {
        mode,
        frame,
        line,
        group,
        elbow,
        toolLine,
        band
    };
    void Invert(Mark mark);
    // The current selection's marks (frame, line, or group and frame).
    void InvertSelectionMarks();

    // ---- Panes
    void ShowPointer(POINT item);
    void ShowFrame();
    void ShowLine();

    // ---- Mouse and keys (KorvolibViewMouse.cpp)
    void PressNothingSelected(POINT point);
    void StartDrag(int zone, POINT point, const RECT& shrunk);
    void AddToGroup(int index);
    void DragFrame(POINT point);
    void ReleaseSingleDrag(POINT point);
    void ReleaseGroupDrag();
    void ReleaseBand(POINT point);
    void CommitDrawnLine(POINT point);
    void AppendLine(POINT start, POINT end);
    void ChooseElbowOrientation();
    void SwapAt(POINT point);
    void SetZoneCursor(int zone) const;
    void DeleteSelection();
    void StepSelection(UINT key);
    void EndKeyMove();
    void MovePointerByKey(UINT key);
    void SelectNext(BOOL backward);
    void EnsureVisible(const RECT& itemRect);
    void EditSelected();

    // ---- Commands (KorvolibViewCommands.cpp)
    BOOL IsSelectionMode() const;
    // The common end of the arrangement commands.
    void FinishArrangement();
    void SetToolMode(int armed, int last);
    void FixSelection(BYTE fixed);
    BOOL CopySelection();
    // The newly placed objects at the end of the list become the selection as one or a group.
    void ShowNewSelection(BOOL lineStyle);
    void PushUndo(CEditUndoStack::Type type, std::unique_ptr<CObject> record);
};

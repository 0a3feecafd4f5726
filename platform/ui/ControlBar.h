// CControlBar: the base of the bars a frame lays out along its edges (tool bars, status bars,
// the dock bars that hold docked tool bars): their styles, where they may dock, their size
// for a layout, the idle-time update of their items' command state, and dragging them by
// their gripper to another edge or off the frame to float. CDockBar: the bar along one edge
// of a frame (or inside a floating bar's frame) that holds docked bars in rows.
#pragma once

#include "platform/ui/FrameWnd.h"

#include <vector>

class CControlBar : public CWnd
{
    DECLARE_DYNAMIC(CControlBar)
public:
    CControlBar();
    ~CControlBar() override;

    // ---- Styles and docking ----
    DWORD GetBarStyle() const { return m_dwStyle; }
    void SetBarStyle(DWORD style);
    // The sides it may dock on (CBRS_ALIGN_*); 0 keeps it where it is.
    void EnableDocking(DWORD dockStyle);
    DWORD m_dwDockStyle = 0;
    BOOL IsFloating() const;
    BOOL IsHorz() const;
    BOOL IsVisible() const;
    // The frame the bar belongs to (for a floating bar, the frame it docks into).
    CFrameWnd* GetDockingFrame() const;
    CDockBar* m_pDockBar = nullptr;
    CFrameWnd* m_pDockSite = nullptr;
    // Where it last floated (screen) and the dock bar it was last docked in.
    CPoint m_ptMRUFloatPos{-1, -1};
    UINT m_uMRUDockID = 0;

    // ---- Layout ----
    // The size the bar wants: its full length along the edge when stretch, else its own.
    virtual CSize CalcFixedLayout(BOOL stretch, BOOL horz);
    virtual CSize CalcDynamicLayout(int length, DWORD mode);
    // Borders around the items inside the bar.
    void SetBorders(int left = 0, int top = 0, int right = 0, int bottom = 0);
    CRect GetBorders() const { return m_rectBorders; }
    // The width of the gripper drawn at the start of a docked bar with CBRS_GRIPPER.
    static constexpr int kGripperSize = 8;

    // ---- Command state ----
    // Updates the items from the target's update handlers (the frame routes them on).
    virtual void OnUpdateCmdUI(CFrameWnd* target, BOOL disableIfNoHandler) = 0;
    // The number of items.
    int GetCount() const { return static_cast<int>(m_items.size()); }

    // ---- Overrides ----
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    void PostNcDestroy() override;

    // ---- Message handlers ----
    int OnCreate(LPCREATESTRUCT createStruct);
    void OnDestroy();
    BOOL OnEraseBkgnd(CDC* dc);
    void OnLButtonDown(UINT flags, CPoint point);
    void OnLButtonDblClk(UINT flags, CPoint point);
    void OnMouseMove(UINT flags, CPoint point);
    void OnLButtonUp(UINT flags, CPoint point);
    void OnCaptureChanged(CWnd* wnd);
    LRESULT OnSizeParent(WPARAM wParam, LPARAM lParam);
    LRESULT OnIdleUpdateCmdUI(WPARAM wParam, LPARAM lParam);

    // The bar deletes itself when its window goes (a frame's own bars are members: no).
    BOOL m_bAutoDelete = FALSE;
    DWORD m_dwStyle = 0;

protected:
    friend class CFrameWnd;
    friend class CDockBar;

    // Items of tool and status bars: id, style and text; the bars give them meaning.
    struct Item
    {
        UINT id = 0;
        UINT style = 0;
        int image = -1;
        int width = 0;
        CString text;
    };
    std::vector<Item> m_items;

    // Draws the bar's background, border edges and gripper into the client area.
    void DrawBarBackground(CDC* dc);
    // The part of the client area inside the borders and the gripper.
    CRect InsideRect() const;
    bool OnGripper(CPoint point) const;
    // Where the bar would go if dropped at a screen point: a dock bar id or 0 to float.
    UINT DropTarget(CPoint screen, DWORD& style) const;
    void EndDrag(CPoint screen, bool cancel);
    // The owner's CCmdUI target: the frame that owns the bar (a floating bar's docking frame).
    CFrameWnd* CommandTarget() const;

    CRect m_rectBorders{0, 0, 0, 0};
    bool m_dragging = false;
    CPoint m_dragStart;

    DECLARE_MESSAGE_MAP()
};

class CDockBar : public CControlBar
{
    DECLARE_DYNAMIC(CDockBar)
public:
    CDockBar() = default;
    ~CDockBar() override;

    // A dock bar of the frame (id AFX_IDW_DOCKBAR_*, style CBRS_ALIGN_* of its side).
    BOOL Create(CWnd* parent, DWORD style, UINT id);

    // Takes the bar: at the end in a new row, or where `rect` (screen) falls.
    void DockControlBar(CControlBar* bar, LPCRECT rect = nullptr);
    // Takes the bar into a row and column (-1: a new row at the end).
    void DockControlBarAt(CControlBar* bar, int row, int column);
    // Lets go of the bar (it is reparented by whoever takes it).
    BOOL RemoveControlBar(CControlBar* bar);
    // The bars in rows.
    const std::vector<std::vector<CControlBar*>>& Rows() const { return m_rows; }
    int GetDockedCount() const;
    // The row and column of a bar; false when it is not here.
    bool FindBar(const CControlBar* bar, int& row, int& column) const;
    BOOL m_bFloating = FALSE;

    CSize CalcFixedLayout(BOOL stretch, BOOL horz) override;
    void OnUpdateCmdUI(CFrameWnd* target, BOOL disableIfNoHandler) override;
    // Places the docked bars in rows.
    void LayoutBars();

    void OnPaint();
    void OnSize(UINT type, int cx, int cy);
    LRESULT OnSizeParent(WPARAM wParam, LPARAM lParam);

protected:
    std::vector<std::vector<CControlBar*>> m_rows;

    DECLARE_MESSAGE_MAP()
};

// Places the control bars that are children of `parent` inside `rect` (client coordinates),
// each taking its side, in z-order; the child with id `leftOver` gets what remains. Returns
// what remains.
CRect RepositionControlBars(CWnd* parent, const CRect& rect, UINT leftOver);

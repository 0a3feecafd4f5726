// The sortable list control under every tabular list: a report-view list whose rows carry row
// objects and whose texts, styles and editors come from column objects; owner drawing with
// three highlight modes; sorting by a header click; selection and focus that work alike in the
// normal mode and in own-row mode, where the control holds only the rows of one page and the
// list keeps its own scroll bar over the whole sequence; in-place editing, printing and text
// export. The list owns neither its rows nor its columns.
#pragma once

#include "korvo/util/HeaderCtrlSorted.h"
#include "korvo/util/ListCtrlColumn.h"
#include "platform/base/Array.h"
#include "platform/ui/GdiObject.h"
#include "platform/ui/ListCtrl.h"
#include "platform/ui/ScrollBar.h"

#include <string>
#include <unordered_map>

class CDC;
class CPrintInfo;
class CInPlaceEdit;
class CInPlaceCombo;

constexpr UINT LCS_OWNERDRAW = 0x01;
constexpr UINT LCS_EDITCELLS = 0x02;
constexpr UINT LCS_RESERVED4 = 0x04;
constexpr UINT LCS_RESERVED8 = 0x08;
constexpr UINT LCS_OWNROWS = 0x10;
constexpr UINT LCS_SINGLESEL = 0x20;

constexpr int HIGHLIGHT_LABEL = 0;
constexpr int HIGHLIGHT_ALLCOLUMNS = 1;
constexpr int HIGHLIGHT_ROW = 2;

// Posted to the list: first parameter 1 recomputes the page, 0 only repaints.
constexpr UINT WM_LIST_RECALCROWS = WM_USER + 0x75;
// A WM_VSCROLL code of the list's own: the top row travels in the upper 32 bits of the first
// parameter, so that lists of any length scroll (16 bits would end at 65,535 rows).
constexpr UINT SB_OWNROWPOS = 22;

// Posted to the list by the end of an in-place edit: the next editor opens once the focus has
// settled on the list (wParam: item, lParam: column and end keys).
constexpr UINT WM_LIST_EDITENDED = WM_USER + 0x76;

// Control ids of the list's own children.
constexpr UINT kListRowScrollBarId = 100;
constexpr UINT kInPlaceEditId = 100;
constexpr UINT kInPlaceComboId = 101;

// Holds the window's redraw off while it lives; nested locks redraw once, at the outermost end.
class CRedrawLock
{
public:
    CRedrawLock(CWnd* wnd, int* depth);
    ~CRedrawLock();
    CRedrawLock(const CRedrawLock&) = delete;
    CRedrawLock& operator=(const CRedrawLock&) = delete;

private:
    CWnd* m_pWnd;
    int* m_pDepth;
};

// Margins, orientation and printer settings of the print dialog that prints a list.
class CListPrintSource
{
public:
    virtual ~CListPrintSource() = default;
    // Millimetres.
    virtual void GetMargins(int& left, int& right, int& top, int& bottom) const = 0;
    virtual BOOL IsLandscape() const = 0;
    // The printer's device mode block (null when there is none) and its size.
    virtual BYTE* GetDevModeBytes(int& size) = 0;
};

class CListCtrlSorted : public CListCtrl
{
    DECLARE_DYNAMIC(CListCtrlSorted)
public:
    explicit CListCtrlSorted(UINT options = 0);
    ~CListCtrlSorted() override;

    // ---- Overridable operations ----
    virtual void SortByColumn(int column);
    virtual int GetFocusedItem();
    virtual int GetColumnAtX(int x);
    virtual int HitTestItem(POINT pt);
    virtual int HitTestCell(POINT pt, int* column);
    virtual int GetItemCount();
    virtual void NotifyParent();
    virtual void NotifyParentItem(UINT flags, POINT pt);
    virtual DWORD_PTR GetItemObject(int item);
    virtual CInPlaceEdit* CreateCellEdit(int item, int column);
    virtual CInPlaceCombo* CreateCellCombo(int item, int column);
    virtual BOOL EditFirstEditableCell(int item);
    virtual void OnBeginCellEdit(int item, int column, BOOL combo);
    virtual void OnCellChanged(int item, int column, BOOL accepted, int extra);
    virtual BOOL SetCellText(int item, int column, const char* text, int extra);
    virtual void OnItemActivate();
    virtual void SetItemSelectedInMap(int item, BOOL select);
    virtual void SetItemsSelected(int first, int last, BOOL select);
    virtual void RefreshRow(int item);
    virtual int InsertRow(int item, int at);
    virtual void InsertRows(int first, int last, int at);
    virtual int CompareItemData(DWORD_PTR a, DWORD_PTR b, int columnId);
    virtual void OnInsertKey();
    virtual void OnDeleteKey();
    virtual void OnSpaceKey();
    virtual void PrintList(CDC* dc, CPrintInfo* info);
    virtual void PrintListPage(CDC* dc, CPrintInfo* info);

    // ---- Columns ----
    void SetColumns(const CListCtrlColumnArray& columns);
    int GetColumnCount() const;
    static void ResetColumnPositions(CListCtrlColumnArray& columns);
    // The column at a control column index, null outside the columns.
    CListCtrlColumn* ColumnAt(int column) const;
    void SetFullRowSelect(BOOL on);

    // ---- Selection and focus ----
    void SetItemSelected(int item, BOOL select);
    BOOL IsItemSelected(int item);
    void DeselectAll();
    int GetSelectedItems(CDWordArray& items);
    int GetSingleSelectedItem();
    int SelectSingleItem(int item);
    void SetFocusedItem(int item, BOOL scroll);
    void GetVisibleRange(int* first, int* last);
    // The control row that shows the item, -1 when none does.
    int ItemToRow(int item) const;

    // ---- Rows ----
    BOOL GetColumnExtent(int column, RECT* rect);
    BOOL GetRowExtent(int item, RECT* rect);
    int DeleteItem(int row);
    void DeleteItems(int first, int last);
    int DeleteAllItems();
    void GetRowTexts(int item, CStringArray& texts);
    // Scope 0 all items, 1 the selected ones, 2 the visible ones.
    void GetText(CString& text, int scope, const char* rowEnd, char separator);
    // Appends the row's cells, the separator between them; cell is scratch space for the texts.
    virtual void AppendRowText(DWORD_PTR object, char separator, std::string& out, CString& cell);
    void Repaint();
    void RepaintSelection();
    static void SortIndexArray(CDWordArray& items);

    // ---- Own rows ----
    void SetTopRow(int first, int reserved = 1);
    void CreateRowScrollBar();
    void LayoutRowScrollBar();
    int TopRowForBottom(int item) const;
    void PostScrollTo(int top);
    BOOL MoveFocusLine(int direction, BOOL shift, BOOL ctrl);
    BOOL MoveFocusPage(int direction, BOOL shift, BOOL ctrl);

    // ---- In-place editing ----
    BOOL EditCell(int item, CListCtrlColumn* column);
    void EditCellAt(POINT point);
    void QuickEditCellAt(POINT point);
    BOOL EditNextEditableColumn(DWORD_PTR rowObject, int item, int start, int direction);

    // ---- Printing ----
    void PrintPageFooter(CDC* dc, CPrintInfo* info);
    void PrintHeaderRow(CDC* dc, CHeaderCtrl* header);
    void PrintRow(CDC* dc, int item);

    void DrawItem(LPDRAWITEMSTRUCT drawItem) override;
    BOOL PreTranslateMessage(MSG* msg) override;

    int m_nSortColumnId = 0;
    int m_nSortDirection = 0;
    BOOL m_bOwnerDraw;
    BOOL m_bEditCells;
    BOOL m_bReserved4;
    BOOL m_bReserved8;
    BOOL m_bOwnRows;
    BOOL m_bSingleSel;
    int m_nRedrawLock = 0;
    CHeaderCtrlSorted m_header;
    CDWordArray m_arrPrintRows;
    std::unordered_map<int, int> m_mapSortDirection;
    CListCtrlColumnArray m_arrColumns;
    std::unordered_map<int, CListCtrlColumn*> m_mapColumns;
    int m_nHighlight = HIGHLIGHT_ROW;
    int m_nTopRow = 0;
    int m_nLastRow = -1;
    int m_nFocusItem = 0;
    int m_nRowsPerPage = 0;
    int m_nAnchorItem = -1;
    BOOL m_bDeleting = FALSE;
    std::unordered_map<int, int> m_mapSelection;
    CScrollBar m_scrollBar;

    // Print state.
    int m_nPrintCharWidth = 0;
    int m_nPrintRowHeight = 0;
    int m_nPrintRowsPerPage = 0;
    CSize m_sizePrintWindow;
    CSize m_sizePrintViewport;
    CRect m_rectPrintable;
    CRect m_rectPrintBounds;
    CRect m_rectPrintLabel;
    CRect m_rectPrintIcon;
    CRect m_rectPrintMargins;
    int m_nMarginLeft = 1;
    int m_nMarginRight = 1;
    int m_nMarginTop = 1;
    int m_nMarginBottom = 1;
    BOOL m_bLandscape = FALSE;
    int m_nPrintScope = 0;

protected:
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    void PreSubclassWindow() override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;

    int OnCreate(LPCREATESTRUCT cs);
    void OnColumnClick(NMHDR* header, LRESULT* result);
    void OnClick(NMHDR* header, LRESULT* result);
    void OnDblClk(NMHDR* header, LRESULT* result);
    void OnKeyDownNotify(NMHDR* header, LRESULT* result);
    void OnItemChanged(NMHDR* header, LRESULT* result);
    void OnBeginLabelEdit(NMHDR* header, LRESULT* result);
    void OnEndLabelEdit(NMHDR* header, LRESULT* result);
    void OnKeyDown(UINT key, UINT repeat, UINT flags);
    void OnLButtonDown(UINT flags, CPoint point);
    void OnLButtonDblClk(UINT flags, CPoint point);
    void OnRButtonDblClk(UINT flags, CPoint point);
    void OnSetFocus(CWnd* oldWnd);
    void OnKillFocus(CWnd* newWnd);
    void OnPaint();
    LRESULT OnHScrollMessage(WPARAM wParam, LPARAM lParam);
    LRESULT OnVScrollMessage(WPARAM wParam, LPARAM lParam);
    LRESULT OnRecalcRows(WPARAM wParam, LPARAM lParam);
    LRESULT OnEditEnded(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    void AttachHeader();
    // The item comes into view (posted scroll) when it lies outside the page.
    void BringIntoView(int item);
    // Gives the item's row the focus mark when it is visible.
    void MarkFocus(int item);
    // Offers the editor the column gives for the item: edit box, else combo box; FALSE when
    // the column offers none.
    BOOL OpenEditor(DWORD_PTR rowObject, int item, CListCtrlColumn* column);
    BOOL ToggleAt(DWORD_PTR rowObject, int item, CListCtrlColumn* column);
    void OwnRowScroll(UINT code, WPARAM wParam, LPARAM lParam);
    int ControlColumnCount() const;
    static int CompareRows(LPARAM a, LPARAM b, LPARAM self);

    // The cells' text margin (two spaces) in the font it was measured in: a refresh draws rows
    // many times a second, all in one font. Font handles are never reused.
    HFONT m_hMarginFont = nullptr;
    int m_nCellMargin = 0;
    // The rows' two background brushes, kept while their system colours stay: made and
    // deleted for every row they cost more than the row's fill.
    CBrush m_windowBrush;
    CBrush m_highlightBrush;
    COLORREF m_windowBrushColour = 0;
    COLORREF m_highlightBrushColour = 0;
};

// The schedule lists: the list of the working copy's items, one row per item (the row object
// is the item), edited cell by cell; and the one-row edit list under it that holds the item
// being prepared, draws its row itself and stays aligned with the item list when columns are
// resized or the item list scrolls sideways.
#pragma once

#include "korvo/model/PMCalDate.h"
#include "korvo/util/ListCtrlSorted.h"

class CPMCalendarItemSetArray;
class CPMCalendarListCtrlEdit;

// Asks for the edit row's alignment later, when the scheduling dialog defers it.
constexpr UINT WM_PMCAL_ALIGN_EDIT_ROW = 1660;
// Tells the owning dialog that an edit changed its working copy (wParam: the list's id).
constexpr UINT WM_PMCAL_WORKING_COPY_CHANGED = WM_USER + 0x1C0;
// The commands of the lists' pop-up menu.
constexpr UINT ID_PMCAL_REFRESH_LIST = 333;
constexpr UINT ID_PMCAL_FULL_DAY_NAMES = 222;

class CPMCalendarListCtrl : public CListCtrlSorted, public PMCalendarRowSink
{
    DECLARE_DYNAMIC(CPMCalendarListCtrl)
public:
    CPMCalendarListCtrl();

    virtual BOOL IsEditRow() const { return FALSE; }

    // A row for the item: at the position, or at the end for -1.
    void InsertItemRow(CPMCalendarItem* item, int position = -1) override;
    // Every row again from the working copy: all of it, or with a filter only the nodes of
    // that variable's entry (none when the variable has no entry).
    void Refill(CPMCalendarItemSetArray& working, const char* filterVariable);
    void SetSource(CPMCalendarItemSetArray* working, const CString* filterVariable)
    {
        m_pWorking = working;
        m_pFilter = filterVariable;
    }

    BOOL SetCellText(int item, int column, const char* text, int extra) override;

    // The edit row that follows this list's columns and scrolling.
    void SetEditRow(CPMCalendarListCtrlEdit* editRow) { m_pEditRow = editRow; }
    // The edit row's shift for column widths S, window width W and the item list's scroll
    // bar: 0 when everything fits, else (S - W) times how far the bar is along.
    static int EditRowOffset(int columnsWidth, int windowWidth, int position, int minimum, int limit);

    int m_nOffset = 0; // the edit row's horizontal shift, in pixels
    int m_nReserved = 0;
    CWnd* m_pDialog = nullptr;

    // While set, the edit row is aligned by message 1660 to the dialog instead of at once.
    static BOOL s_bDeferAlignment;
    // Raised while an edited cell is being taken over.
    static BOOL s_bEditInProgress;

protected:
    void ShowMenu(CPoint point);
    void AskAlignment();

    void OnRButtonDown(UINT flags, CPoint point);
    void OnRefreshList();
    void OnFullDayNames();
    LRESULT OnHScrollAlign(WPARAM wParam, LPARAM lParam);
    LRESULT OnAlignEditRow(WPARAM wParam, LPARAM lParam);
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    DECLARE_MESSAGE_MAP()

    CPMCalendarListCtrlEdit* m_pEditRow = nullptr;
    CPMCalendarItemSetArray* m_pWorking = nullptr;
    const CString* m_pFilter = nullptr;
};

class CPMCalendarListCtrlEdit : public CPMCalendarListCtrl
{
    DECLARE_DYNAMIC(CPMCalendarListCtrlEdit)
public:
    BOOL IsEditRow() const override { return TRUE; }

    // Shifts the cells by the item list's scroll position (see EditRowOffset).
    void Align();
    void SetItemList(CPMCalendarListCtrl* itemList) { m_pItemList = itemList; }
    // A column of the item list changed its width: the same column here follows.
    void MirrorWidth(int column, int width);

    int GetColumnAtX(int x) override;
    void DrawItem(LPDRAWITEMSTRUCT drawItem) override;
    // The editors open over the cell where the shifted row shows it; a cell outside the row's
    // window is shifted into view first.
    CInPlaceEdit* CreateCellEdit(int item, int column) override;
    CInPlaceCombo* CreateCellCombo(int item, int column) override;

protected:
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    void PreSubclassWindow() override;
    void OnLButtonDown(UINT flags, CPoint point);
    DECLARE_MESSAGE_MAP()

    CPMCalendarListCtrl* m_pItemList = nullptr;

private:
    // The column's left edge in the shifted row, after shifting the row so that it shows.
    int ShowColumn(int column);
    // Moves an editor the base placed to the column's place in the shifted row; `inset` and
    // `narrower` as the base's editor of that kind.
    void PlaceEditor(CWnd* editor, int column, int inset, int narrower);
};

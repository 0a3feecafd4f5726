// The value list pane of a trend graph window and its list control with the legend column.
#include "korvo/tools/GraphValList.h"

#include "korvo/model/PMaker.h"
#include "korvo/tools/GraphSplitter.h"
#include "korvo/tools/ResString.h"

#include "platform/ui/DC.h"
#include "platform/ui/GdiObject.h"
#include "platform/ui/Paint.h"

#include <algorithm>
#include <cstring>

// Shows a trend graph's curves as a table, one row each. OnCreate makes the list control inside
// the pane, OnSize keeps it as large as the client area, and Init stores the settings and builds
// columns and rows. Init therefore belongs after the window's creation: without a list window it
// keeps just the pointers and the row count. When a row is painted, the control asks its owner for
// the settings Init stored, and paints nothing while there are none.
BEGIN_MESSAGE_MAP(CGraphValList, CWnd)
ON_WM_CREATE()
ON_WM_SIZE()
END_MESSAGE_MAP()

void CGraphValListCtrl::DrawItem(LPDRAWITEMSTRUCT drawItem)
{
    CDC* dc = CDC::FromHandle(drawItem->hDC);
    const TrendGraphSettings* settings = m_pOwner ? m_pOwner->GetSettings() : nullptr;
    if (!dc || !settings)
        return;
    const int row = static_cast<int>(drawItem->itemID);
    const int saved = dc->SaveDC();
    RECT bounds{};
    GetItemRect(row, &bounds, LVIR_BOUNDS);
    dc->FillSolidRect(&bounds, ::GetSysColor(COLOR_WINDOW));
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(::GetSysColor(COLOR_WINDOWTEXT));
    int left = bounds.left;
    for (int column = 0; column < 5; ++column)
    {
        const int width = GetColumnWidth(column);
        const RECT cell{left, bounds.top, left + width, bounds.bottom};
        left += width;
        if (column == 0)
        {
            // The legend: the curve's colour over the plot background.
            dc->FillSolidRect(&cell, settings->m_crPlot & 0xFFFFFF);
            // The sum row under four curves has index 4 and shares colour 3 with the row above it;
            // the mask keeps the red, green and blue bytes.
            CPen pen(PS_SOLID, 1, settings->m_curveColours[std::min(row, 3)] & 0xFFFFFF);
            CPen* old = dc->SelectObject(&pen);
            const int y = (cell.top + cell.bottom) / 2;
            dc->MoveTo(cell.left + 2, y);
            dc->LineTo(cell.right - 2, y);
            // The old pen goes back before the local one is destroyed at the end of the block, as
            // a selected pen must not be deleted.
            dc->SelectObject(old);
            continue;
        }
        RECT text{cell.left + 3, cell.top, cell.right - 3, cell.bottom};
        const UINT align = column == 3 ? DT_RIGHT : DT_LEFT;
        dc->DrawText(GetItemText(row, column), &text,
                     align | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    }
    dc->RestoreDC(saved);
}

int CGraphValList::OnCreate(LPCREATESTRUCT create)
{
    if (CWnd::OnCreate(create) == -1)
        return -1;
    RECT client{};
    GetClientRect(&client);
    // The owner-draw style is what makes the control call DrawItem for its rows.
    if (!m_list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_NOSORTHEADER | LVS_OWNERDRAWFIXED, client,
                       this, 1))
        return -1;
    m_list.SetExtendedStyle(LVS_EX_FULLROWSELECT);
    return 0;
}

void CGraphValList::OnSize(UINT type, int cx, int cy)
{
    CWnd::OnSize(type, cx, cy);
    if (m_list.m_hWnd)
        m_list.MoveWindow(0, 0, cx, cy);
}

void CGraphValList::PostNcDestroy()
{
    // The frame hears of the end while the object still exists; it is null if Init never ran.
    // Since the pane deletes itself, it must be allocated with new.
    if (m_pFrame)
        m_pFrame->PaneGone(this);
    delete this;
}

void CGraphValList::Init(CGraphSplitter* frame, const TrendGraphSettings* settings,
                         const TrendLimitSettings* limits, CPMaker* const curves[4], int curveCount,
                         BOOL sumCurve)
{
    m_pFrame = frame;
    m_pSettings = settings;
    m_pLimits = limits;
    curveCount = std::clamp(curveCount, 0, 4);
    m_nRows = curveCount + (sumCurve ? 1 : 0);
    auto textOf = [&](int k, int index) -> CString {
        CPMaker* variable = curves ? curves[k] : nullptr;
        return variable ? CString(variable->GetText(index)) : CString();
    };
    // Column widths in characters.
    int name = sumCurve ? 3 : 0;
    int comment = 0;
    int unit = 0;
    for (int k = 0; k < curveCount; ++k)
    {
        name = std::max(name, textOf(k, kPMakerName).GetLength());
        comment = std::max(comment, textOf(k, kTextComment).GetLength());
        unit = std::max(unit, textOf(k, kPhysicalUnit).GetLength());
    }
    constexpr int value = 15;
    const int total = name + comment + value + unit;
    // The four text columns share 360 pixels by their character counts: 8, 12, 15 and 5 make 40
    // and give 72, 108, 135 and 45.
    auto share = [total](int part) { return total > 0 ? 360 * part / total : 0; };
    if (!m_list.m_hWnd)
        return;
    m_list.DeleteAllItems();
    while (m_list.DeleteColumn(0))
    {}
    m_list.InsertColumn(0, "", LVCFMT_LEFT, 20);
    m_list.InsertColumn(1, CResString(kColumnName), LVCFMT_LEFT, share(name));
    m_list.InsertColumn(2, CResString(kColumnComment), LVCFMT_LEFT, share(comment));
    m_list.InsertColumn(3, CResString(kColumnValue), LVCFMT_RIGHT, share(value));
    m_list.InsertColumn(4, CResString(kColumnUnit), LVCFMT_LEFT, share(unit));
    for (int row = 0; row < m_nRows; ++row)
    {
        // The sum row has no variable, so textOf is not asked for it: with four curves its index
        // would lie past the end of the array.
        const BOOL sumRow = row >= curveCount;
        m_list.InsertItem(row, "");
        m_list.SetItemText(row, 1, sumRow ? CString("Sum") : textOf(row, kPMakerName));
        m_list.SetItemText(row, 2, sumRow ? CString() : textOf(row, kTextComment));
        m_list.SetItemText(row, 3, "- - -");
        m_list.SetItemText(row, 4, sumRow ? CString() : textOf(row, kPhysicalUnit));
    }
}

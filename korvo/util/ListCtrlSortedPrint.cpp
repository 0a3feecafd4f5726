// CListCtrlSorted: printing. The rows are scaled so that the list's full row width fills the
// printable width between the margins, the paper's proportions kept; every page repeats the
// caption row, the application's title and a footer with the page number, date and time. The
// texts come from the columns, so rows that are not in the control (own rows) print too.
#include "korvo/util/ListCtrlSorted.h"

#include "korvo/util/DrawPrimitives.h"
#include "korvo/util/LocaleTime.h"
#include "platform/ui/DC.h"
#include "platform/ui/GdiObject.h"
#include "platform/ui/ImageList.h"
#include "platform/ui/Paint.h"
#include "platform/ui/PrintDialog.h"
#include "platform/ui/PrintInfo.h"
#include "platform/ui/PrinterSettings.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace
{
// The application's title string.
constexpr UINT kTitleStringId = 0xE000;

// Cuts toward zero, so 884.2 becomes 884.
int Truncate(double value)
{
    return static_cast<int>(value);
}
} // namespace

// Prepares the job: it collects the item indices and works out the scale, the margins and the page
// range that PrintListPage later reads from the members. With nothing to print it returns before
// it sets the page range.
void CListCtrlSorted::PrintList(CDC* dc, CPrintInfo* info)
{
    if (!dc || !info)
        return;
    // 1: the rows.
    m_arrPrintRows.RemoveAll();
    const int count = GetItemCount();
    if (m_nPrintScope == 0)
    {
        // The array gets its full size at once, so the loop can set entries by index.
        m_arrPrintRows.SetSize(std::max(count, 0), 200);
        for (int i = 0; i < count; ++i)
            m_arrPrintRows.SetAt(i, static_cast<DWORD>(i));
    }
    else if (m_nPrintScope == 1)
        GetSelectedItems(m_arrPrintRows);
    else if (m_nPrintScope == 2)
    {
        // This empty range makes the loop run zero times unless GetVisibleRange fills in another.
        int first = 0;
        int last = -1;
        GetVisibleRange(&first, &last);
        for (int i = first; i <= last; ++i)
            m_arrPrintRows.Add(static_cast<DWORD>(i));
    }
    if (m_arrPrintRows.GetSize() == 0)
        return;

    // 2: margins and orientation from the print dialog.
    if (auto* source = dynamic_cast<CListPrintSource*>(info->m_pPD))
    {
        source->GetMargins(m_nMarginLeft, m_nMarginRight, m_nMarginTop, m_nMarginBottom);
        m_bLandscape = source->IsLandscape();
        int size = 0;
        if (BYTE* block = source->GetDevModeBytes(size); block && size > 0)
        {
            // The block may be shorter or longer than this structure. No more than the smaller
            // size is copied in and back, so whatever follows in the block stays untouched.
            DEVMODE mode{};
            std::memcpy(&mode, block, std::min<std::size_t>(static_cast<std::size_t>(size), sizeof mode));
            mode.dmOrientation = m_bLandscape ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
            // The orientation member counts only when its bit is set in dmFields.
            mode.dmFields |= DM_ORIENTATION;
            std::memcpy(block, &mode, std::min<std::size_t>(static_cast<std::size_t>(size), sizeof mode));
        }
    }
    // At least 1 on each side: the sums left + right and top + bottom are divisors in step 5.
    m_nMarginLeft = std::max(m_nMarginLeft, 1);
    m_nMarginRight = std::max(m_nMarginRight, 1);
    m_nMarginTop = std::max(m_nMarginTop, 1);
    m_nMarginBottom = std::max(m_nMarginBottom, 1);

    // 3: the screen's measures.
    CClientDC screen(this);
    TEXTMETRIC metrics{};
    screen.GetTextMetrics(&metrics);
    m_nPrintCharWidth = metrics.tmAveCharWidth;
    const int screenMode = screen.GetMapMode();
    dc->SetMapMode(MM_ANISOTROPIC);

    // 4: a row as the screen shows it; without a row the font gives its height.
    CRect bounds;
    int width = 0;
    if (CListCtrl::GetItemCount() > 0 && GetItemRect(0, &bounds, LVIR_BOUNDS))
    {
        m_nPrintRowHeight = bounds.Height();
        width = bounds.Width();
    }
    else
    {
        // This is the case of a list with no rows in the control; the width is then the sum of the
        // column widths.
        m_nPrintRowHeight = metrics.tmHeight + metrics.tmExternalLeading;
        for (int i = 0; i < ControlColumnCount(); ++i)
            width += GetColumnWidth(i);
    }
    m_nPrintRowHeight = std::max(m_nPrintRowHeight, 1);
    width = std::max(width, 1);

    // 5: the geometry, each quotient and product in floating point, truncated.
    const double paperWidth = dc->GetDeviceCaps(HORZSIZE);
    const double paperHeight = dc->GetDeviceCaps(VERTSIZE);
    const double left = m_nMarginLeft;
    const double right = m_nMarginRight;
    const double top = m_nMarginTop;
    const double bottom = m_nMarginBottom;
    const double printableWidth = paperWidth - left - right;
    const double printableHeight = paperHeight - top - bottom;
    const int pixels = dc->GetDeviceCaps(HORZRES);
    // Margins that leave no paper, or a printer without a resolution: no pages.
    if (printableWidth <= 0 || printableHeight <= 0 || paperWidth <= 0 || paperHeight <= 0 || pixels == 0)
    {
        dc->SetMapMode(screenMode);
        return;
    }
    // Widens the row width so that it fills the paper less its margins. A list of 800 units on
    // paper of 210 mm with 10 mm margins gives 800 * 210 / 190 = 884.
    const int a = Truncate(width * paperWidth / printableWidth);
    // Millimetres per screen pixel. The paper height is found by way of millimetres and turned
    // back into units: with 508 mm over 1920 pixels, 884 units are 233 mm wide, 329 mm high on 210
    // x 297 paper, and d becomes 1243.
    const double s = static_cast<double>(screen.GetDeviceCaps(HORZSIZE)) / screen.GetDeviceCaps(HORZRES);
    const int bw = Truncate(a * s);
    const int bh = Truncate(bw * paperHeight / paperWidth);
    const int d = Truncate(bh / s);
    const int e = Truncate(d * printableHeight / paperHeight);
    // The extra width a - width is divided in the ratio of the margins; 84 extra units with equal
    // margins give 42 on both sides, which leaves exactly 800 for the list. The height is divided
    // likewise.
    m_rectPrintMargins.left = Truncate(left * (a - width) / (left + right));
    m_rectPrintMargins.right = Truncate(right * (a - width) / (left + right));
    m_rectPrintMargins.top = Truncate(top * (d - e) / (top + bottom));
    m_rectPrintMargins.bottom = Truncate(bottom * (d - e) / (top + bottom));
    // Window and viewport extents together make the scale: a by d units cover the printer's full
    // pixel area. PrintListPage sets the same pair again for its page.
    m_sizePrintWindow = CSize(a, d);
    m_sizePrintViewport = CSize(pixels, dc->GetDeviceCaps(VERTRES));
    m_rectPrintable = CRect(m_rectPrintMargins.left, m_rectPrintMargins.top, a - m_rectPrintMargins.right,
                            d - m_rectPrintMargins.bottom);

    // 7.
    dc->SetWindowExt(m_sizePrintWindow);
    dc->SetViewportExt(m_sizePrintViewport);

    // 8, 9: one row of the printable height is the caption row; a page takes at least one row.
    m_nPrintRowsPerPage = std::max(m_rectPrintable.Height() / m_nPrintRowHeight - 1, 1);
    const int rows = m_arrPrintRows.GetSize();
    info->SetMinPage(1);
    // Rounds up, so a partly filled last page counts: 135 rows at 67 per page give 3 pages.
    info->SetMaxPage(static_cast<UINT>((rows + m_nPrintRowsPerPage - 1) / m_nPrintRowsPerPage));
    info->m_nCurPage = 1;

    // 10.
    dc->SetMapMode(screenMode);
}

// Draws the page named by m_nCurPage with the values PrintList left in the members, so PrintList
// must have run first. Title and footer are placed from the page rectangle, then the origin is
// moved for the captions and the rows.
void CListCtrlSorted::PrintListPage(CDC* dc, CPrintInfo* info)
{
    if (!dc || !info || m_nPrintRowsPerPage < 1)
        return;
    const int oldMode = dc->SetMapMode(MM_ANISOTROPIC);
    dc->SetWindowExt(m_sizePrintWindow);
    dc->SetViewportExt(m_sizePrintViewport);

    // Pages count from 1. With 67 rows per page, page 2 takes entries 67 to 133; the last page
    // ends with the array.
    const int first = (static_cast<int>(info->m_nCurPage) - 1) * m_nPrintRowsPerPage;
    const int last = std::min(first + m_nPrintRowsPerPage - 1, m_arrPrintRows.GetSize() - 1);

    LOGFONT logFont{};
    CFont* listFont = GetFont();
    if (listFont)
        listFont->GetLogFont(&logFont);
    else
        CFont::FromHandle(static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT)))->GetLogFont(&logFont);
    // A negative height means the character height, a positive one the height of the whole cell.
    // With the sign removed, the cell including its internal leading gets that height.
    logFont.lfHeight = std::abs(logFont.lfHeight);
    CFont normal;
    normal.CreateFontIndirect(&logFont);
    LOGFONT boldFont = logFont;
    boldFont.lfWeight = FW_BOLD;
    auto bold = std::make_unique<CFont>();
    bold->CreateFontIndirect(&boldFont);
    CFont* oldFont = dc->SelectObject(bold.get());
    const int oldBackground = dc->SetBkMode(TRANSPARENT);

    // The page's drawing rectangle comes in printer pixels; title and footer are placed in the
    // scaled units, so both stay on the page at any scale.
    CRect draw = info->m_rectDraw;
    // Needs the extents set above and an origin not yet moved, or the rectangle would come out
    // shifted.
    dc->DPtoLP(&draw);
    CRect title = draw;
    title.left += 6 * m_nPrintCharWidth;
    title.right -= 6 * m_nPrintCharWidth;
    title.bottom = title.top + m_nPrintRowHeight;
    CString titleText;
    titleText.LoadString(kTitleStringId);
    dc->DrawText(titleText, &title, DT_RIGHT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    const CRect savedDraw = info->m_rectDraw;
    // PrintPageFooter takes its rectangle from here, so the converted one is lent to it and the
    // caller's is put back afterwards.
    info->m_rectDraw = draw;
    PrintPageFooter(dc, info);
    info->m_rectDraw = savedDraw;

    // The bold font must be out of the DC before it is destroyed in the next step.
    dc->SelectObject(&normal);
    bold.reset();

    // A negative origin moves the drawing right and down, so point (0, 0) now lies at the corner
    // inside the margins.
    dc->OffsetWindowOrg(-m_rectPrintMargins.left, -m_rectPrintMargins.top);
    PrintHeaderRow(dc, m_header.m_hWnd ? &m_header : nullptr);

    // The first row directly under the caption row; a horizontal scroll of the list on the
    // screen does not shift the printout.
    if (CListCtrl::GetItemCount() == 0 || !GetItemRect(0, &m_rectPrintBounds, LVIR_BOUNDS))
    {
        // No row can be measured, so the rectangles are made from the column widths, one row
        // height down. The icon rectangle gets no width.
        int width = 0;
        for (int i = 0; i < ControlColumnCount(); ++i)
            width += GetColumnWidth(i);
        m_rectPrintBounds = CRect(0, m_nPrintRowHeight, width, 2 * m_nPrintRowHeight);
        m_rectPrintLabel = m_rectPrintBounds;
        m_rectPrintLabel.right = m_rectPrintLabel.left + GetColumnWidth(0);
        m_rectPrintIcon = CRect(m_rectPrintBounds.left, m_rectPrintBounds.top, m_rectPrintBounds.left,
                                m_rectPrintBounds.bottom);
    }
    else
    {
        GetItemRect(0, &m_rectPrintLabel, LVIR_LABEL);
        GetItemRect(0, &m_rectPrintIcon, LVIR_ICON);
    }
    CRect headerClient;
    if (m_header.m_hWnd)
        m_header.GetClientRect(&headerClient);
    // Moves the origin so that the first row lands one header height below the top of the
    // captions. With a header of 24, a row at 24 needs no shift, and a made-up one at 17 is
    // shifted by -7 to the same place. A left edge of -120 from horizontal scrolling is cancelled
    // too.
    CRect shifted = m_rectPrintBounds;
    shifted.OffsetRect(0, -headerClient.Height());
    dc->OffsetWindowOrg(shifted.left, shifted.top);

    const int height = m_rectPrintBounds.Height();
    for (int row = first; row <= last; ++row)
    {
        PrintRow(dc, static_cast<int>(m_arrPrintRows.GetAt(row)));
        // PrintRow reads its position from these three members, so they move down together after
        // each row.
        m_rectPrintBounds.OffsetRect(0, height);
        m_rectPrintLabel.OffsetRect(0, height);
        m_rectPrintIcon.OffsetRect(0, height);
    }

    dc->SetBkMode(oldBackground);
    // The old font goes back before `normal` is destroyed at the end of the method.
    dc->SelectObject(oldFont);
    // Undoes both shifts of the origin.
    dc->SetWindowOrg(0, 0);
    dc->SetMapMode(oldMode);
}

// Expects m_rectDraw in scaled units, as PrintListPage sets it for this call. With bottom 1200 and
// rows of 17, the line is drawn at 1149 and the text between 1157 and 1174.
void CListCtrlSorted::PrintPageFooter(CDC* dc, CPrintInfo* info)
{
    CRect rect = info->m_rectDraw;
    rect.left += 6 * m_nPrintCharWidth;
    rect.right -= 6 * m_nPrintCharWidth;
    const int bottom = rect.bottom;
    rect.top = bottom - 3 * m_nPrintRowHeight;
    rect.bottom = bottom - 2 * m_nPrintRowHeight;
    dc->MoveTo(rect.left, rect.top);
    dc->LineTo(rect.right, rect.top);
    rect.OffsetRect(0, m_nPrintRowHeight / 2);
    CString page;
    page.Format("Page %u", info->m_nCurPage);
    const UINT format = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_NOCLIP;
    dc->DrawText(page, &rect, format | DT_LEFT);
    const CLocaleTime now = CLocaleTime::GetCurrentTime();
    const CString stamp = now.FormatShortDate() + " " + now.FormatLocaleTime();
    dc->DrawText(stamp, &rect, format | DT_RIGHT);
}

// Captions follow one another by column index from x = 0, with widths and alignment from the
// list's columns. Without a header, or with an empty one, nothing is drawn.
void CListCtrlSorted::PrintHeaderRow(CDC* dc, CHeaderCtrl* header)
{
    if (!header || header->GetItemCount() == 0)
        return;
    UINT format = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX;
    if (!dc->IsPrinting())
        format |= DT_NOCLIP | DT_END_ELLIPSIS;
    const COLORREF oldBack = dc->SetBkColor(RGB(255, 255, 255));
    const int sp = dc->GetTextExtent(CString(" ")).cx;
    const int count = header->GetItemCount();
    int start = 0;
    for (int i = 0; i < count; ++i)
    {
        // Cleared for each column, so a failed read leaves an empty caption; longer captions are
        // cut to fit the buffer.
        char text[256] = {};
        HDITEM item{};
        item.mask = HDI_TEXT;
        item.pszText = text;
        item.cchTextMax = 255;
        header->GetItem(i, &item);
        LVCOLUMN column{};
        column.mask = LVCF_WIDTH | LVCF_FMT;
        GetColumn(i, &column);
        const int end = start + column.cx;
        if (i == 0)
        {
            // The first column is drawn left-aligned whatever its format says, and PrintRow does
            // the same for its cells.
            CRect rect(sp / 2, 0, column.cx - sp, m_nPrintRowHeight);
            dc->DrawText(text, -1, &rect, format | DT_LEFT);
        }
        else if (text[0])
        {
            CRect rect(start + sp, 0, end - sp, m_nPrintRowHeight);
            dc->DrawText(text, -1, &rect, format | ColumnFormatAlignment(column.fmt));
        }
        start = end;
    }
    dc->MoveTo(0, m_nPrintRowHeight);
    dc->LineTo(start, m_nPrintRowHeight);
    dc->SetBkColor(oldBack);
}

// Takes an item index, not a row number. Text comes from the column objects, while image and state
// can be had only from a row in the control.
void CListCtrlSorted::PrintRow(CDC* dc, int item)
{
    const int saved = dc->SaveDC();
    UINT format = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX;
    if (!dc->IsPrinting())
        format |= DT_NOCLIP | DT_END_ELLIPSIS;
    // Image and state of the row that shows the item (none when it is off the page).
    LVITEM lv{};
    const int row = ItemToRow(item);
    if (row >= 0 && row < CListCtrl::GetItemCount())
    {
        // The mask stays 0 for an item without a row, and the drawing of images below is skipped
        // by that test.
        lv.mask = LVIF_IMAGE | LVIF_STATE;
        lv.iItem = row;
        lv.stateMask = 0xFFFF;
        GetItem(&lv);
    }
    const bool highlighted =
        (lv.state & LVIS_DROPHILITED) ||
        ((lv.state & LVIS_SELECTED) && (::GetFocus() == m_hWnd || (GetStyle() & LVS_SHOWSELALWAYS)));
    dc->SetBkColor(RGB(255, 255, 255));
    const int sp = dc->GetTextExtent(CString(" ")).cx;
    CRect bounds = m_rectPrintBounds;
    bounds.right = bounds.left + GetColumnWidth(0);
    if (lv.mask)
    {
        // The state image number is held in bits 12 to 15 and counts from 1: state 0x2000 gives 2,
        // which is image 1 of the list.
        if ((lv.state & LVIS_STATEIMAGEMASK) != 0)
            if (HIMAGELIST states = GetImageList(LVSIL_STATE))
                ImageList_Draw(states, static_cast<int>(((lv.state & LVIS_STATEIMAGEMASK) >> 12) - 1),
                               dc->GetSafeHdc(), bounds.left, bounds.top, ILD_TRANSPARENT);
        if (HIMAGELIST images = GetImageList(LVSIL_SMALL))
            ImageList_Draw(images, lv.iImage, dc->GetSafeHdc(), m_rectPrintIcon.left, m_rectPrintIcon.top,
                           ILD_TRANSPARENT | (lv.state & LVIS_OVERLAYMASK) | (highlighted ? ILD_BLEND50 : 0));
    }
    const DWORD_PTR object = GetItemObject(item);
    CString text;
    if (CListCtrlColumn* column = ColumnAt(0))
        column->GetCellText(object, text);
    CRect label = m_rectPrintLabel;
    label.left += sp / 2;
    label.right -= sp;
    label.bottom = label.top + m_nPrintRowHeight;
    dc->DrawText(text, &label, format | DT_LEFT);
    int start = bounds.right;
    // There is no column count to keep to: the loop ends at the first index for which GetColumn
    // fails.
    for (int i = 1;; ++i)
    {
        LVCOLUMN column{};
        column.mask = LVCF_WIDTH | LVCF_FMT;
        if (!GetColumn(i, &column))
            break;
        const int end = start + column.cx;
        CString cell;
        if (CListCtrlColumn* col = ColumnAt(i))
            col->GetCellText(object, cell);
        if (!cell.IsEmpty())
        {
            CRect rect(start + sp, m_rectPrintBounds.top, end - sp,
                       m_rectPrintBounds.top + m_nPrintRowHeight);
            dc->DrawText(cell, &rect, format | ColumnFormatAlignment(column.fmt));
        }
        start = end;
    }
    // Puts back the background colour and whatever else changed in the DC since SaveDC.
    dc->RestoreDC(saved);
}

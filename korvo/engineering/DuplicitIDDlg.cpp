/*
 * Lets the user retype identifiers in a two-column list and hands them over only on confirmation.
 * The constructor copies each listed tag, and the list rows, the copies and the caller's tags are
 * matched by position throughout. A double click opens the in-place edit, whose end goes through
 * EndIdentifierEdit to check the number and store it in the copy. OnOK then writes the copies'
 * numbers into the caller's tags; closing the dialog in another way leaves them as they were. The
 * caller's vector and map are held by reference and must outlive the dialog.
 */
#include "korvo/engineering/DuplicitIDDlg.h"

#include "korvo/util/DrawPrimitives.h"
#include "lang/Resource.h"
#include "platform/ui/DC.h"
#include "platform/ui/DataExchange.h"
#include "platform/ui/HeaderCtrl.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <cctype>

void CDuplListCtrl::DrawItem(LPDRAWITEMSTRUCT drawItem)
{
    CDC* dc = CDC::FromHandle(drawItem->hDC);
    if (!dc)
        return;
    const int row = static_cast<int>(drawItem->itemID);
    const UINT state = GetItemState(row, LVIS_SELECTED);
    // A selected row is highlighted without the focus only if the list has LVS_SHOWSELALWAYS.
    const bool highlighted =
        (state & LVIS_SELECTED) && (::GetFocus() == m_hWnd || (GetStyle() & LVS_SHOWSELALWAYS));
    // Saves the colours and the background mode, which RestoreDC puts back, so that the changes do
    // not leak into later drawing.
    const int saved = dc->SaveDC();
    CRect bounds;
    GetItemRect(row, &bounds, LVIR_BOUNDS);
    dc->FillSolidRect(&bounds, ::GetSysColor(highlighted ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    dc->SetTextColor(::GetSysColor(highlighted ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    dc->SetBkMode(TRANSPARENT);
    const int blank = dc->GetTextExtent(CString(" ")).cx;
    CHeaderCtrl* header = GetHeaderCtrl();
    const int columns = header ? header->GetItemCount() : 2;
    for (int column = 0; column < columns; ++column)
    {
        const UINT align = ColumnTextAlignment(*this, column);
        CRect cell;
        // Column 0 is the item itself, so its label rectangle comes from GetItemRect; the other
        // columns are subitems.
        if (column == 0)
            GetItemRect(row, &cell, LVIR_LABEL);
        else
            GetSubItemRect(row, column, LVIR_LABEL, cell);
        // The cell is inset by the width of one blank on the left and two on the right, so that
        // texts of neighbouring columns do not touch.
        cell.left += blank;
        cell.right -= 2 * blank;
        constexpr UINT kFormat = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS;
        dc->DrawText(GetItemText(row, column), &cell, kFormat | align);
    }
    dc->RestoreDC(saved);
    (void)m_pDialog;
}

IMPLEMENT_DYNAMIC(CDuplicitIDDlg, CResizingDialog)

BEGIN_MESSAGE_MAP(CDuplicitIDDlg, CResizingDialog)
ON_NOTIFY(NM_DBLCLK, IDC_DUPLICATE_LIST, OnDblClk)
ON_NOTIFY(LVN_ENDLABELEDIT, IDC_DUPLICATE_LIST, OnEndLabelEdit)
END_MESSAGE_MAP()

CDuplicitIDDlg::CDuplicitIDDlg(std::vector<CIDTag*>& listed, const std::map<int, CIDTag*>& inUse,
                               CWnd* parent)
    : CResizingDialog(kTemplateId, parent), m_listed(listed), m_inUse(inUse), m_list(this)
{
    for (const CIDTag* tag : m_listed)
    {
        m_copies.push_back(std::make_unique<CIDTag>(tag->GetName(), tag->GetId(), tag->GetKind(),
                                                    tag->GetParent(), tag->GetObject()));
        // The tree item handle is not among the constructor's arguments and has to be copied
        // separately.
        m_copies.back()->m_hItem = tag->m_hItem;
    }
    SetCtrlAnchor(1, kGrowWidth | kGrowHeight);
    SetCtrlAnchorRange(2, 3, kMoveRight | kMoveDown);
}

CDuplicitIDDlg::~CDuplicitIDDlg() = default;

void CDuplicitIDDlg::DoDataExchange(CDataExchange* exchange)
{
    CResizingDialog::DoDataExchange(exchange);
    DDX_Control(exchange, IDC_DUPLICATE_LIST, m_list);
}

BOOL CDuplicitIDDlg::OnInitDialog()
{
    CResizingDialog::OnInitDialog();
    CString nameColumn;
    nameColumn.LoadString(IDS_DUPLICATE_NAME_COLUMN);
    m_list.SetExtendedStyle(m_list.GetExtendedStyle() | LVS_EX_FULLROWSELECT);
    m_list.InsertColumn(0, "ID", LVCFMT_LEFT, 50);
    m_list.InsertColumn(1, nameColumn, LVCFMT_LEFT, 500);
    // Row i shows copy i. CopyId and EndIdentifierEdit use the row as an index into m_copies, so
    // the list must not be sorted or have rows removed.
    for (size_t i = 0; i < m_copies.size(); ++i)
    {
        CString id;
        id.Format("%d", m_copies[i]->GetId());
        const int row = m_list.InsertItem(static_cast<int>(i), id);
        m_list.SetItemText(row, 1, m_copies[i]->GetPathName());
        m_list.SetItemData(row, reinterpret_cast<DWORD_PTR>(m_copies[i].get()));
    }
    return TRUE;
}

// Returns -1 for a row outside the list.
int CDuplicitIDDlg::CopyId(int row) const
{
    return row >= 0 && row < static_cast<int>(m_copies.size()) ? m_copies[static_cast<size_t>(row)]->GetId()
                                                               : -1;
}

BOOL CDuplicitIDDlg::EndIdentifierEdit(int row, const char* text)
{
    if (row < 0 || row >= static_cast<int>(m_copies.size()) || text == nullptr || *text == '\0')
        return FALSE;
    // The leading digits; a number past INT_MAX is cut there.
    long long number = 0;
    // The limit is applied after every digit, so even a very long input cannot overflow:
    // "99999999999" ends as 2147483647, and "12ab" as 12. The cast is needed because isdigit is
    // undefined for negative char values.
    for (const char* p = text; std::isdigit(static_cast<unsigned char>(*p)) != 0; ++p)
        number = std::min<long long>(number * 10 + (*p - '0'), 0x7FFFFFFF);
    const int id = static_cast<int>(number);
    // A refused number leaves both the copy and the row's text unchanged.
    if (m_inUse.count(id) != 0)
    {
        AfxMessageBox(IDS_DUPLICATE_ID_IN_USE, MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    CIDTag& copy = *m_copies[static_cast<size_t>(row)];
    copy.SetId(id);
    // The copy takes the number even when the list has no window yet; only the display is skipped.
    if (m_list.m_hWnd != nullptr)
    {
        CString shown;
        shown.Format("%d", copy.GetId());
        m_list.SetItemText(row, 0, shown);
    }
    return TRUE;
}

void CDuplicitIDDlg::OnDblClk(NMHDR*, LRESULT* result)
{
    *result = 0;
    // The result is -1 when no row is selected, and then no edit is started.
    const int row = m_list.GetNextItem(-1, LVNI_SELECTED);
    if (row >= 0)
        m_list.EditLabel(row);
}

void CDuplicitIDDlg::OnEndLabelEdit(NMHDR* header, LRESULT* result)
{
    const auto* info = reinterpret_cast<NMLVDISPINFO*>(header);
    // The list keeps the text it shows itself; the row's text is set by the edit's end.
    *result = FALSE;
    // The text is null when the edit was cancelled. Otherwise the row shows the number as parsed,
    // so typing "12ab" displays 12.
    if (info->item.pszText != nullptr)
        EndIdentifierEdit(info->item.iItem, info->item.pszText);
}

void CDuplicitIDDlg::OnOK()
{
    // The second bound is there because m_listed belongs to the caller and its size is not fixed
    // by the dialog.
    for (size_t i = 0; i < m_copies.size() && i < m_listed.size(); ++i)
        m_listed[i]->SetId(m_copies[i]->GetId());
    CResizingDialog::OnOK();
}

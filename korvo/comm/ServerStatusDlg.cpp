/*
 * Fills a list control with one row for each station whose description has a link for its kind.
 * OnInitDialog creates the columns and calls Refresh, and the refresh button runs the same
 * Refresh, which empties the list and reads the stations and descriptions again. Column titles and
 * kind names share one resource string, split at '|'. StatusText gives the last column.
 */
#include "korvo/comm/ServerStatusDlg.h"

#include "korvo/model/CommLinks.h"
#include "korvo/model/Station.h"
#include "korvo/model/SysDescription.h"
#include "korvo/util/NumberText.h"

#include "lang/Resource.h"

#include "platform/ui/ListCtrl.h"

namespace
{
// The shares add up to 100, so the rounded-down widths never exceed the client width.
constexpr int kColumnPercent[CServerStatusDlg::kColumnCount] = {18, 18, 18, 11, 15, 20};
// The kind names follow the column titles in the same string.
constexpr int kFirstKindField = 6;
} // namespace

CServerStatusDlg::CServerStatusDlg(CWnd* parent, const CObArray& stations)
    : CDialog(IDD_SERVER_STATUS, parent), m_stations(stations)
{}

std::array<int, CServerStatusDlg::kColumnCount> CServerStatusDlg::ColumnWidths(int clientWidth)
{
    std::array<int, kColumnCount> widths{};
    int used = 0;
    for (int i = 0; i < kColumnCount; ++i)
    {
        widths[i] = clientWidth * kColumnPercent[i] / 100;
        used += widths[i];
    }
    // Rounding down loses a few pixels: a width of 333 gives 59, 59, 59, 36, 49 and 66, in all
    // 328, and the missing 5 make the first column 64.
    widths[0] += clientWidth - used;
    return widths;
}

CString CServerStatusDlg::StatusText(const SysDescription& description)
{
    switch (description.GetKind())
    {
    case SysDescription::kBlockServer:
    case SysDescription::kDdeServer: {
        const DdeServerLink* link = description.GetDdeLink();
        // Without a link the answer is "!!!" as well, the same as for a link that has received
        // nothing yet.
        return link && link->HasDataArrived() ? "OK" : "!!!";
    }
    default:
        return description.GetStatusText();
    }
}

CListCtrl* CServerStatusDlg::List() const
{
    return static_cast<CListCtrl*>(GetDlgItem(IDC_SERVER_STATUS_LIST));
}

BOOL CServerStatusDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    CListCtrl* list = List();
    RECT client{};
    list->GetClientRect(&client);
    const std::array<int, kColumnCount> widths = ColumnWidths(client.right - client.left);
    for (int i = 0; i < kColumnCount; ++i)
        list->InsertColumn(i, LoadStringField(IDS_SERVER_STATUS_FIELDS, i, '|'), LVCFMT_LEFT, widths[i]);
    // Comes after the columns, which the texts set by Refresh need.
    Refresh();
    return TRUE;
}

BOOL CServerStatusDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) == IDC_SERVER_STATUS_REFRESH && HIWORD(wParam) == BN_CLICKED)
    {
        Refresh();
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}

void CServerStatusDlg::Refresh()
{
    CListCtrl* list = List();
    list->DeleteAllItems();
    for (int i = 0; i < m_stations.GetSize(); ++i)
    {
        const auto* station = static_cast<const CStation*>(m_stations.GetAt(i));
        SysDescription* description = station ? station->GetDescription() : nullptr;
        // Only descriptions whose stations carry process variables get a client at run start.
        if (!description || !description->HasLinkForKind())
            continue;
        const int row = list->InsertItem(list->GetItemCount(), station->GetNameText());
        list->SetItemData(row, reinterpret_cast<DWORD_PTR>(description));
        const int variant = description->GetCurrentVariant();
        list->SetItemText(row, 1, description->GetName());
        list->SetItemText(row, 2, description->GetVariantText(SysDescription::kVariantName, variant));
        // The kind's number picks the field: a kind of value 1 would read field 7. The names in
        // the string must therefore follow the order of the kind values.
        list->SetItemText(
            row, 3, LoadStringField(IDS_SERVER_STATUS_FIELDS, kFirstKindField + description->GetKind(), '|'));
        list->SetItemText(row, 4,
                          description->GetVariantNet(variant)
                              ? description->GetVariantText(SysDescription::kVariantComputer, variant)
                              : CString());
        list->SetItemText(row, 5, StatusText(*description));
    }
}

// The report check's list of faults.
#include "korvorep/shell/ReportCheckDlg.h"

#include "lang/KorvoRepResource.h"

#include "platform/ui/ListBox.h"
#include "platform/ui/StandardIds.h"
#include "platform/ui/WindowMessage.h"

#include <cstdlib>

// Shows the fault lines in a modeless window that owns itself. The constructor keeps its own copy
// of the lines, OnInitDialog fills the list from it, and each size change runs Layout again. OK
// and Cancel both destroy the window, which leads to PostNcDestroy, where the callback runs and
// the object deletes itself, so it must be created with new.
BEGIN_MESSAGE_MAP(CReportCheckDlg, CDialog)
ON_WM_SIZE()
ON_WM_GETMINMAXINFO()
END_MESSAGE_MAP()

namespace
{
constexpr int kMargin = 4;
constexpr int kMinWidth = 200;
constexpr int kMinHeight = 60;
} // namespace

CReportCheckDlg::CReportCheckDlg(const std::vector<CString>& lines, std::function<void()> closed)
    : CDialog(IDD_REP_CHECK, nullptr), m_lines(lines), m_closed(std::move(closed))
{}

BOOL CReportCheckDlg::Create(CWnd* parent)
{
    return CDialog::Create(IDD_REP_CHECK, parent);
}

int CReportCheckDlg::TabStopFromText(const CString& text)
{
    const char* begin = text.GetString();
    char* end = nullptr;
    const long value = std::strtol(begin, &end, 10);
    // strtol leaves end at the start when it reads no digits, which gives 0; "80 units" gives 80.
    return end == begin ? 0 : static_cast<int>(value);
}

BOOL CReportCheckDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    if (auto* list = dynamic_cast<CListBox*>(GetDlgItem(IDC_REP_CHECK_LIST)))
    {
        CString stop;
        stop.LoadString(IDS_REP_CHECK_TAB_STOP);
        int tab = TabStopFromText(stop);
        list->SetTabStops(1, &tab);
        for (const CString& line : m_lines)
            list->AddString(line);
    }
    CRect client;
    GetClientRect(&client);
    Layout(client.Width(), client.Height());
    return TRUE;
}

void CReportCheckDlg::Layout(int cx, int cy)
{
    CWnd* list = GetDlgItem(IDC_REP_CHECK_LIST);
    CWnd* button = GetDlgItem(IDOK);
    if (!list || !button)
        return;
    CRect buttonRect;
    button->GetWindowRect(&buttonRect);
    const int buttonWidth = buttonRect.Width();
    const int buttonHeight = buttonRect.Height();
    // With a 300 by 200 client area and a 75 by 23 button, the list is 292 by 165 at (4, 4) and
    // the button stands at (112, 173), 4 pixels below it.
    list->MoveWindow(kMargin, kMargin, std::max(cx - 2 * kMargin, 1),
                     std::max(cy - buttonHeight - 3 * kMargin, 1));
    button->MoveWindow((cx - buttonWidth) / 2, cy - buttonHeight - kMargin, buttonWidth, buttonHeight);
}

void CReportCheckDlg::OnSize(UINT type, int cx, int cy)
{
    CDialog::OnSize(type, cx, cy);
    Layout(cx, cy);
}

void CReportCheckDlg::OnGetMinMaxInfo(MINMAXINFO* minMaxInfo)
{
    CDialog::OnGetMinMaxInfo(minMaxInfo);
    minMaxInfo->ptMinTrackSize.x = kMinWidth;
    minMaxInfo->ptMinTrackSize.y = kMinHeight;
}

void CReportCheckDlg::OnOK()
{
    // A modeless dialog ends through DestroyWindow; the base class's EndDialog would only hide it.
    DestroyWindow();
}

void CReportCheckDlg::OnCancel()
{
    DestroyWindow();
}

void CReportCheckDlg::PostNcDestroy()
{
    if (m_closed)
        m_closed();
    delete this;
}

/*
 * Runs one sort on a worker thread behind a modal dialog, which closes itself when the sort ends;
 * the destructor joins the thread.
 */
#include "korvo/tools/detail/InputOverviewDlgSort.h"

#include "korvo/tools/detail/PMSort.h"

#include "lang/ids/Tools.h"

#include "platform/ui/WindowMessage.h"

CInputOverviewDlgSort::CInputOverviewDlgSort(CPMSort& sort, CPSortObArray& variables, CWnd* parent)
    : CDialog(IDD_INPUT_OVERVIEW_SORT, parent), m_sort(sort), m_variables(variables)
{}

CInputOverviewDlgSort::~CInputOverviewDlgSort()
{
    if (m_worker.joinable())
        m_worker.join();
}

BOOL CInputOverviewDlgSort::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetDlgItemText(IDC_INPSORT_TEXT, m_sort.m_strName);
    const HWND window = m_hWnd;
    m_worker = std::thread([this, window] {
        m_sort.Sort(m_variables);
        // Set before the post, so that the OnCancel it causes finds the flag set; a cancel before
        // that is ignored.
        m_done = true;
        ::PostMessage(window, WM_COMMAND, IDCANCEL, 0);
    });
    return TRUE;
}

void CInputOverviewDlgSort::OnCancel()
{
    if (m_done)
        CDialog::OnCancel();
}

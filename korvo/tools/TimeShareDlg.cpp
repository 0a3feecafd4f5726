/*
 * Moves three millisecond values between edit fields and members, and caps them on OK before the
 * caller reads them.
 */
#include "korvo/tools/TimeShareDlg.h"

#include "lang/Resource.h"

#include "platform/ui/DataExchange.h"

#include <algorithm>

CTimeShareDlg::CTimeShareDlg(CWnd* parent) : CDialog(IDD_TIME_SHARE, parent) {}

void CTimeShareDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_TIME_SHARE_IDLE, m_idleTime);
    DDX_Text(pDX, IDC_TIME_SHARE_SLEEP, m_sleep);
    DDX_Text(pDX, IDC_TIME_SHARE_REPORT, m_idleTimeRep);
}

void CTimeShareDlg::OnOK()
{
    if (!UpdateData(TRUE))
        return;
    for (UINT* value : {&m_idleTime, &m_sleep, &m_idleTimeRep})
        *value = std::min(*value, kMaxValue);
    // CDialog::OnOK would read the fields again and undo the cap: 12000 typed must leave as 10000.
    EndDialog(IDOK);
}

// CTimeShareDlg: the run cycle's time slice, end-of-cycle pause and the report slice, in
// milliseconds, as a copy the caller takes back after OK (each at most 10000).
#pragma once

#include "platform/ui/Dialog.h"

class CTimeShareDlg : public CDialog
{
public:
    static constexpr UINT kMaxValue = 10000;
    explicit CTimeShareDlg(CWnd* parent = nullptr);

    UINT m_idleTime = 50;
    UINT m_sleep = 20;
    UINT m_idleTimeRep = 100;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;
};

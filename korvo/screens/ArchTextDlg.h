// CArchTextDlg: the operator types a text that goes into the archive.
#pragma once

#include "platform/base/String.h"
#include "platform/ui/Dialog.h"

class CArchTextDlg : public CDialog
{
public:
    explicit CArchTextDlg(CWnd* frame);

    CWnd* m_pFrame = nullptr;
    // Empty until OK, then the text typed (at most 63 characters).
    CString m_strResult;

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
};

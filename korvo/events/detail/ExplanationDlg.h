// CExplanationDlg: the modal dialog that shows the whole explanation of an event.
#pragma once

#include "platform/base/String.h"
#include "platform/ui/Dialog.h"

class CExplanationDlg : public CDialog
{
public:
    static constexpr UINT kTemplateId = 2227;
    static constexpr int kTextId = 2228;

    CExplanationDlg(CWnd* parent, const char* text);

    CString m_text;

protected:
    BOOL OnInitDialog() override;
};

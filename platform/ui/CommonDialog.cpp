// CCommonDialog.
#include "platform/ui/CommonDialog.h"

#include "platform/ui/qt/ToolkitDialog.h"

IMPLEMENT_DYNAMIC(CCommonDialog, CDialog)

CCommonDialog::CCommonDialog(CWnd* parent)
{
    m_pParentWnd = parent;
}

HWND CCommonDialog::OwnerWindow() const
{
    return korvo::ui::ModalOwner(AfxGetSafeHwnd(m_pParentWnd));
}

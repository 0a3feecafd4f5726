// CPropertyPage.
#include "platform/ui/PropertyPage.h"

#include "platform/ui/DialogBox.h"
#include "platform/ui/KeyState.h"
#include "platform/ui/PropertySheet.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"

// Carries a page through its life in a sheet. The constructors record the template and an optional
// tab title, the sheet reads title and size from them before any window exists, and CreatePage
// builds the child window when the sheet first shows the page. From then on UpdateData moves the
// data: into the controls in OnSetActive, out of them in OnKillActive. m_bModified feeds the
// sheet's Apply button.
IMPLEMENT_DYNAMIC(CPropertyPage, CDialog)

namespace
{
// Asks the pages of a sheet (QuerySiblings).
constexpr UINT PSM_QUERYSIBLINGS = WM_USER + 108;
} // namespace

CPropertyPage::CPropertyPage()
{
    m_psp.dwSize = sizeof m_psp;
}

CPropertyPage::CPropertyPage(UINT templateId, UINT captionId) : CPropertyPage()
{
    Construct(templateId, captionId);
}

CPropertyPage::CPropertyPage(LPCSTR templateName, UINT captionId) : CPropertyPage()
{
    Construct(templateName, captionId);
}

void CPropertyPage::Construct(UINT templateId, UINT captionId)
{
    SetPageTemplate(MAKEINTRESOURCE(templateId), captionId);
    m_nIDHelp = templateId;
}

void CPropertyPage::Construct(LPCSTR templateName, UINT captionId)
{
    SetPageTemplate(templateName, captionId);
}

void CPropertyPage::SetPageTemplate(LPCSTR templateName, UINT captionId)
{
    // A template name is copied, so the pointers kept here outlive the caller's buffer. A
    // MAKEINTRESOURCE value is a number in pointer form and must not be read as text, so it is
    // stored as it is.
    if (templateName && !IS_INTRESOURCE(templateName))
    {
        m_templateName = templateName;
        m_lpszTemplateName = m_templateName.GetString();
    }
    else
        m_lpszTemplateName = templateName;
    m_psp.pszTemplate = m_lpszTemplateName;
    // With no caption id, or a string that fails to load, PSP_USETITLE is not set here and
    // TabTitle falls back to the template's caption.
    if (captionId != 0 && m_strCaption.LoadString(captionId))
    {
        m_psp.dwFlags |= PSP_USETITLE;
        m_psp.pszTitle = m_strCaption.GetString();
    }
}

CString CPropertyPage::TabTitle() const
{
    if ((m_psp.dwFlags & PSP_USETITLE) && m_psp.pszTitle)
        return m_psp.pszTitle;
    DialogTemplate dialogTemplate;
    return LoadDialogTemplateOf(dialogTemplate) ? dialogTemplate.caption : CString();
}

SIZE CPropertyPage::TemplateSize() const
{
    DialogTemplate dialogTemplate;
    if (!LoadDialogTemplateOf(dialogTemplate))
        return SIZE{0, 0};
    return DialogTemplatePixelSize(dialogTemplate);
}

BOOL CPropertyPage::CreatePage(CPropertySheet* sheet)
{
    DialogTemplate dialogTemplate;
    if (m_hWnd || !sheet || !LoadDialogTemplateOf(dialogTemplate))
        return FALSE;
    // A page is a child dialog of the sheet whatever its template says.
    dialogTemplate.style &= ~static_cast<DWORD>(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME |
                                                DS_MODALFRAME | WS_VISIBLE | WS_DISABLED);
    dialogTemplate.style |= WS_CHILD | DS_CONTROL | DS_3DLOOK;
    dialogTemplate.x = 0;
    dialogTemplate.y = 0;
    // Set before the window is created, because handlers that run during creation may already call
    // GetSheet or SetModified.
    m_pSheet = sheet;
    m_bFirstSetActive = TRUE;
    return CreateIndirect(dialogTemplate, sheet);
}

void CPropertyPage::SetModified(BOOL changed)
{
    m_bModified = changed;
    if (m_pSheet)
        m_pSheet->PageChanged(this);
}

void CPropertyPage::CancelToClose()
{
    if (!m_pSheet || !m_pSheet->m_hWnd)
        return;
    // The changes are made: OK becomes "Close" and Cancel can no longer undo them.
    ::SetWindowText(::GetDlgItem(m_pSheet->m_hWnd, IDOK), "Close");
    ::EnableWindow(::GetDlgItem(m_pSheet->m_hWnd, IDCANCEL), FALSE);
}

LRESULT CPropertyPage::QuerySiblings(WPARAM wParam, LPARAM lParam)
{
    if (!m_pSheet)
        return 0;
    for (int i = 0; i < m_pSheet->GetPageCount(); ++i)
    {
        CPropertyPage* page = m_pSheet->GetPage(i);
        // Pages whose tab was never chosen have no window to receive the message.
        if (page == this || !page->m_hWnd)
            continue;
        if (const LRESULT answer = page->SendMessage(PSM_QUERYSIBLINGS, wParam, lParam))
            return answer;
    }
    return 0;
}

BOOL CPropertyPage::PreTranslateMessage(MSG* msg)
{
    if (m_pSheet && msg && msg->message == WM_KEYDOWN && ::GetKeyState(VK_CONTROL) < 0 &&
        (msg->wParam == VK_TAB || msg->wParam == VK_PRIOR || msg->wParam == VK_NEXT))
        return m_pSheet->PreTranslateMessage(msg);
    return CDialog::PreTranslateMessage(msg);
}

BOOL CPropertyPage::OnSetActive()
{
    // The first activation follows the dialog's initialization, which has already filled the
    // controls from the members. Later ones refresh them, since another page may have changed
    // shared data.
    if (m_bFirstSetActive)
        m_bFirstSetActive = FALSE;
    else
        UpdateData(FALSE);
    return TRUE;
}

BOOL CPropertyPage::OnKillActive()
{
    return UpdateData(TRUE);
}

BOOL CPropertyPage::OnApply()
{
    OnOK();
    return TRUE;
}

void CPropertyPage::OnOK()
{
    // CDialog::OnOK is not called: it would end the dialog, and closing is the sheet's task. The
    // empty OnCancel below holds back the base class for the same reason.
    m_bModified = FALSE;
}

void CPropertyPage::OnReset()
{
    OnCancel();
}

void CPropertyPage::OnCancel() {}

BOOL CPropertyPage::OnQueryCancel()
{
    return TRUE;
}

// The cancel dialog and the message yield of long operations.
#include "korvo/util/Yield.h"

#include "platform/base/MessageQueue.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"

// Keeps the program responsive during a long operation by showing a modeless cancel dialog over a
// disabled parent and pumping the thread's message queue between steps. CYield creates and owns
// the CCancelDlg object, which points back to it and clears m_open once IDCANCEL arrives, whoever
// sent it. That flag is the state the two share: SetText, EnableCancel and the pump test it
// together with IsWindow before they touch the dialog.
template <> CSeam<const YieldWindowRules>::Slot CSeam<const YieldWindowRules>::s_slot{};

BEGIN_MESSAGE_MAP(CCancelDlg, CDialog)
ON_WM_SYSCOMMAND()
END_MESSAGE_MAP()

CCancelDlg::CCancelDlg(BOOL show, CWnd* parent, CYield* owner, BOOL cancelEnabled)
    : m_show(show), m_pParent(parent), m_pOwner(owner), m_cancelEnabled(cancelEnabled)
{}

BOOL CCancelDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    CenterWindow();
    if (CWnd* cancel = GetDlgItem(IDCANCEL))
        cancel->EnableWindow(m_cancelEnabled);
    if (m_show)
        ShowWindow(SW_SHOW);
    return TRUE;
}

BOOL CCancelDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) != IDCANCEL)
        return CDialog::OnCommand(wParam, lParam);
    // The parent is enabled before the dialog window goes, because Windows cannot activate a
    // disabled window and would bring another one to the front.
    if (m_pParent && ::IsWindow(m_pParent->m_hWnd))
        m_pParent->EnableWindow(TRUE);
    if (m_pOwner)
        m_pOwner->m_open = FALSE;
    DestroyWindow();
    return TRUE;
}

void CCancelDlg::OnSysCommand(UINT id, LPARAM lParam)
{
    // Windows uses the low four bits of a system command itself: 0xF012, a move by the mouse, must
    // become 0xF010 to equal SC_MOVE.
    const UINT command = id & 0xFFF0;
    const YieldWindowRules* rules = CSeam<const YieldWindowRules>::Get();
    if (command == SC_CLOSE)
    {
        if (rules && !rules->MayCloseProgram())
            return;
    }
    else if (rules && !rules->MayArrangeMainWindow() && command != SC_VSCROLL && command != SC_HSCROLL &&
             command != SC_MOUSEMENU && command != SC_KEYMENU)
    {
        return;
    }
    CDialog::OnSysCommand(id, lParam);
}

CYield::CYield(CWnd* parent, BOOL show, BOOL cancelEnabled)
    : m_pParent(parent), m_pDialog(new CCancelDlg(show, parent, this, cancelEnabled))
{
    // WM_INITDIALOG is handled inside Create, so OnInitDialog runs while m_open is still FALSE. If
    // Create fails, the parent stays enabled.
    m_open = m_pDialog->Create(CCancelDlg::kTemplateId, parent);
    if (!m_open)
        return;
    EnableCancel(cancelEnabled);
    if (m_pParent && ::IsWindow(m_pParent->m_hWnd))
        m_pParent->EnableWindow(FALSE);
    m_pDialog->EnableWindow(TRUE);
}

CYield::~CYield()
{
    // Takes the same path as a click on Cancel. SendMessage returns only after OnCommand has run,
    // so the dialog object is deleted after its window.
    if (m_open && ::IsWindow(m_pDialog->m_hWnd))
        m_pDialog->SendMessage(WM_COMMAND, IDCANCEL, 0);
    delete m_pDialog;
}

void CYield::PumpMessages()
{
    MSG msg;
    while (::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
    {
        // PM_REMOVE has already taken WM_QUIT off the queue, so it is posted again with its exit
        // code. Without the return this loop would fetch it again and again.
        if (msg.message == WM_QUIT)
        {
            // The program's loop ends on it, not this pump.
            ::PostQuitMessage(static_cast<int>(msg.wParam));
            return;
        }
        // Tested for each message, since dispatching an earlier one may have cancelled the dialog.
        if (m_open && ::IsWindow(m_pDialog->m_hWnd) && m_pDialog->IsDialogMessage(&msg))
            continue;
        ::TranslateMessage(&msg);
        ::DispatchMessage(&msg);
    }
}

void CYield::SetText(const char* text)
{
    if (m_open && ::IsWindow(m_pDialog->m_hWnd))
        m_pDialog->SetDlgItemText(CCancelDlg::kTextId, text ? text : "");
}

void CYield::EnableCancel(BOOL enable)
{
    if (!m_open || !::IsWindow(m_pDialog->m_hWnd))
        return;
    if (CWnd* cancel = m_pDialog->GetDlgItem(IDCANCEL))
        cancel->EnableWindow(enable);
}

// CDialog: modal and modeless dialogs over the dialog manager.
#include "platform/ui/Dialog.h"

#include "platform/ui/DialogBox.h"
#include "platform/ui/GdiObject.h"
#include "platform/ui/KeyState.h"
#include "platform/ui/VirtualKeys.h"
#include "platform/ui/res/Resource.h"
#include "platform/ui/WinApp.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"

IMPLEMENT_DYNAMIC(CDialog, CWnd)

namespace
{
// A dialog window taken by handle is a CDialog.
const bool g_temporaryClass =
    (AfxRegisterTemporaryClass(WC_DIALOG, [] { return static_cast<CWnd*>(new CDialog); }), true);
} // namespace

// WM_INITDIALOG and WM_SETFONT go through small handlers that call the virtual OnInitDialog and
// OnSetFont, so a derived class overrides those without map entries of its own.
BEGIN_MESSAGE_MAP(CDialog, CWnd)
ON_COMMAND(IDOK, OnOK)
ON_COMMAND(IDCANCEL, OnCancel)
ON_MESSAGE(WM_INITDIALOG, HandleInitDialog)
ON_MESSAGE(WM_SETFONT, HandleSetFont)
ON_MESSAGE(WM_COMMANDHELP, OnCommandHelp)
ON_MESSAGE(WM_HELPHITTEST, OnHelpHitTest)
END_MESSAGE_MAP()

CDialog::CDialog() = default;

// The template's number also becomes the help id, which OnHelpHitTest and OnCommandHelp use.
CDialog::CDialog(UINT templateId, CWnd* parent) : m_pParentWnd(parent)
{
    SetTemplateName(MAKEINTRESOURCE(templateId));
    m_nIDHelp = templateId;
}

CDialog::CDialog(LPCSTR templateName, CWnd* parent) : m_pParentWnd(parent)
{
    SetTemplateName(templateName);
    if (templateName && IS_INTRESOURCE(templateName))
        m_nIDHelp = static_cast<UINT>(reinterpret_cast<std::uintptr_t>(templateName));
}

// Only the object permanently attached to the window destroys it. A temporary CDialog wrapped
// around a handle must leave the window alone when it goes.
CDialog::~CDialog()
{
    // A modeless dialog that still has its window destroys it (CWnd's destructor would, but
    // then without the dialog's own handlers).
    if (m_hWnd && FromHandlePermanent(m_hWnd) == this)
        DestroyWindow();
}

// A textual name is copied, so the caller's string may go away. A numeric id is packed into the
// pointer itself and must not be read as text.
void CDialog::SetTemplateName(LPCSTR templateName)
{
    if (templateName && !IS_INTRESOURCE(templateName))
    {
        m_templateText = templateName;
        m_lpszTemplateName = m_templateText.GetString();
    }
    else
        m_lpszTemplateName = templateName;
}

BOOL CDialog::LoadDialogTemplateOf(DialogTemplate& dialogTemplate) const
{
    // A template given to InitModalIndirect wins over a template name. Without either the function
    // fails, and DoModal returns -1.
    if (m_indirect)
    {
        dialogTemplate = *m_indirect;
        return TRUE;
    }
    if (!m_lpszTemplateName)
        return FALSE;
    HINSTANCE module =
        m_templateModule ? m_templateModule : AfxFindResourceHandle(m_lpszTemplateName, RT_DIALOG);
    return LoadDialogTemplate(module, m_lpszTemplateName, dialogTemplate);
}

BOOL CDialog::CreateFromTemplate(const DialogTemplate& dialogTemplate, HWND parent)
{
    HINSTANCE module = m_templateModule ? m_templateModule : AfxGetResourceHandle();
    // The hook must be in place before the window is created, so that this object already receives
    // the messages sent during creation, WM_INITDIALOG among them. It is removed right after, so
    // that it cannot catch another window.
    AfxHookWindowCreate(this);
    const HWND hwnd = ::CreateDialogIndirectParam(module, dialogTemplate, parent, nullptr, 0);
    AfxUnhookWindowCreate();
    // A handle alone is not enough: the hook must also have attached that window to this object.
    return hwnd && m_hWnd == hwnd ? TRUE : FALSE;
}

// ---- Modeless ----

BOOL CDialog::Create(LPCSTR templateName, CWnd* parent)
{
    SetTemplateName(templateName);
    // A help id set earlier is kept; the template's number is only the fallback.
    if (templateName && IS_INTRESOURCE(templateName) && m_nIDHelp == 0)
        m_nIDHelp = static_cast<UINT>(reinterpret_cast<std::uintptr_t>(templateName));
    DialogTemplate dialogTemplate;
    if (!LoadDialogTemplateOf(dialogTemplate))
        return FALSE;
    return CreateIndirect(dialogTemplate, parent);
}

BOOL CDialog::Create(UINT templateId, CWnd* parent)
{
    return Create(MAKEINTRESOURCE(templateId), parent);
}

BOOL CDialog::CreateIndirect(const DialogTemplate& dialogTemplate, CWnd* parent)
{
    // One object holds one window, so a second creation is refused while the first still exists.
    if (m_hWnd)
        return FALSE;
    if (!parent)
        parent = m_pParentWnd ? m_pParentWnd : AfxGetMainWnd();
    m_pParentWnd = parent;
    return CreateFromTemplate(dialogTemplate, AfxGetSafeHwnd(parent));
}

// ---- Modal ----

BOOL CDialog::InitModalIndirect(const DialogTemplate& dialogTemplate, CWnd* parent)
{
    m_indirect = std::make_unique<DialogTemplate>(dialogTemplate);
    if (parent)
        m_pParentWnd = parent;
    return TRUE;
}

// Gives null if there is no parent or its window is gone; the dialog is then created without an
// owner.
HWND CDialog::ModalOwnerWindow() const
{
    CWnd* parent = m_pParentWnd ? m_pParentWnd : AfxGetMainWnd();
    if (!parent || !::IsWindow(parent->m_hWnd))
        return nullptr;
    // The parent's own pop-up: a dialog opened from a dialog is owned by that dialog.
    HWND top = ::GetAncestor(parent->m_hWnd, GA_ROOT);
    return top ? top : parent->m_hWnd;
}

// Runs in a fixed order: disable the owner, create the dialog hidden, run the loop, hide it,
// enable and activate the owner, and only then destroy the dialog. Destroying it while the owner
// is still disabled could pass the activation to another application's window.
INT_PTR CDialog::DoModal()
{
    DialogTemplate dialogTemplate;
    if (m_hWnd || !LoadDialogTemplateOf(dialogTemplate))
        return -1;
    const HWND owner = ModalOwnerWindow();
    // Remembers whether the owner was enabled, so that one disabled by somebody else is not
    // enabled at the end.
    const bool enableOwner = owner && ::IsWindowEnabled(owner);
    if (enableOwner)
        ::EnableWindow(owner, FALSE);
    m_nModalResult = -1;
    // Set before creation, so that an EndDialog called from OnInitDialog already takes the modal
    // path.
    m_nFlags |= WF_CONTINUEMODAL;
    bool wasActive = false;
    // Shown by the loop once it is idle, centred on its owner unless it places itself.
    const DWORD style = dialogTemplate.style;
    dialogTemplate.style &= ~static_cast<DWORD>(WS_VISIBLE);
    if (CreateFromTemplate(dialogTemplate, owner))
    {
        if (!(style & (DS_CENTER | DS_ABSALIGN | DS_CENTERMOUSE)))
            CenterWindow();
        // The loop is entered only if the flag is still set after creation.
        if (m_nFlags & WF_CONTINUEMODAL)
        {
            DWORD flags = MLF_SHOWONIDLE;
            if (style & DS_NOIDLEMSG)
                flags |= MLF_NOIDLEMSG;
            RunModalLoop(flags);
        }
        // Hiding the active dialog leaves no window active: whether it was is asked first.
        wasActive = m_hWnd && ::GetActiveWindow() == m_hWnd;
        if (m_hWnd)
            SetWindowPos(nullptr, 0, 0, 0, 0,
                         SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOZORDER);
    }
    m_nFlags &= ~WF_CONTINUEMODAL;
    // Handlers that ran during the loop may have destroyed the owner, so its handle is tested
    // again.
    if (enableOwner && ::IsWindow(owner))
        ::EnableWindow(owner, TRUE);
    if (owner && ::IsWindow(owner) && wasActive)
        ::SetActiveWindow(owner);
    if (m_hWnd)
        DestroyWindow();
    return m_nModalResult;
}

// While a modal run is being set up or is going on, the result goes through EndModalLoop;
// otherwise it is just stored. The window is tested afterwards, as there may be none.
void CDialog::EndDialog(int result)
{
    if (m_nFlags & (WF_MODALLOOP | WF_CONTINUEMODAL))
        EndModalLoop(result);
    else
        m_nModalResult = result;
    if (m_hWnd)
        ::EndDialog(m_hWnd, result);
}

// ---- Overridables ----

LRESULT CDialog::HandleInitDialog(WPARAM, LPARAM)
{
    // The result goes back to the dialog manager: TRUE lets it set the initial focus, FALSE keeps
    // the focus that the handler has set.
    return OnInitDialog();
}

LRESULT CDialog::HandleSetFont(WPARAM wParam, LPARAM)
{
    OnSetFont(CFont::FromHandle(reinterpret_cast<HFONT>(wParam)));
    return Default();
}

BOOL CDialog::OnInitDialog()
{
    // Fills the controls from the members. If that fails the dialog ends with -1, the same result
    // as a dialog that could not be created.
    if (!UpdateData(FALSE))
    {
        EndDialog(-1);
        return FALSE;
    }
    return TRUE;
}

void CDialog::OnSetFont(CFont*) {}

void CDialog::OnOK()
{
    // If reading or validating a control fails, the dialog stays open for the user to correct the
    // entry.
    if (!UpdateData(TRUE))
        return;
    EndDialog(IDOK);
}

// Ends without UpdateData, so the members keep their values and invalid entries do not prevent
// leaving.
void CDialog::OnCancel()
{
    EndDialog(IDCANCEL);
}

// ---- Focus, default button, units ----

void CDialog::NextDlgCtrl() const
{
    ::SendMessage(m_hWnd, WM_NEXTDLGCTL, 0, 0);
}

void CDialog::PrevDlgCtrl() const
{
    ::SendMessage(m_hWnd, WM_NEXTDLGCTL, 1, 0);
}

// The 1 in lParam makes wParam a window handle; with 0, as in NextDlgCtrl and PrevDlgCtrl, wParam
// gives the direction.
void CDialog::GotoDlgCtrl(CWnd* control)
{
    if (control)
        ::SendMessage(m_hWnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(control->m_hWnd), 1);
}

void CDialog::SetDefID(UINT id)
{
    ::SendMessage(m_hWnd, DM_SETDEFID, id, 0);
}

DWORD CDialog::GetDefID() const
{
    // The raw result is passed on: the id is in the low word, and the high word holds DC_HASDEFID
    // if there is a default button.
    return static_cast<DWORD>(::SendMessage(m_hWnd, DM_GETDEFID, 0, 0));
}

void CDialog::MapDialogRect(LPRECT rect) const
{
    ::MapDialogRect(m_hWnd, rect);
}

BOOL CDialog::PreTranslateMessage(MSG* msg)
{
    if (!msg || msg->message < WM_KEYFIRST || msg->message > WM_KEYLAST)
        return FALSE;
    // GetKeyState is negative while a key is down, so this is F1 without Shift or Ctrl. It is
    // taken before IsDialogMessage sees it.
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_F1 && ::GetKeyState(VK_SHIFT) >= 0 &&
        ::GetKeyState(VK_CONTROL) >= 0)
    {
        ::SendMessage(m_hWnd, WM_COMMANDHELP, 0, 0);
        return TRUE;
    }
    return ::IsDialogMessage(m_hWnd, msg);
}

LRESULT CDialog::OnHelpHitTest(WPARAM, LPARAM)
{
    return m_nIDHelp != 0 ? static_cast<LRESULT>(m_nIDHelp + HID_BASE_DIALOG) : 0;
}

LRESULT CDialog::OnCommandHelp(WPARAM, LPARAM lParam)
{
    DWORD_PTR topic = static_cast<DWORD_PTR>(lParam);
    // F1 sends 0, which stands for the dialog itself. If it has no help id either, FALSE tells the
    // sender that no help was shown.
    if (topic == 0 && m_nIDHelp != 0)
        topic = m_nIDHelp + HID_BASE_DIALOG;
    if (topic == 0)
        return FALSE;
    if (CWinApp* app = AfxGetApp())
        app->WinHelp(topic, HELP_CONTEXT);
    return TRUE;
}

BOOL CDialog::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* handlerInfo)
{
    if (CWnd::OnCmdMsg(nID, nCode, pExtra, handlerInfo))
        return TRUE;
    // Only ids from 0x8000 to 0xEFFF go on to the application. A smaller one, such as a button
    // with id 101, concerns this dialog alone and ends here if unhandled.
    if ((nCode != CN_COMMAND && nCode != CN_UPDATE_COMMAND_UI) || nID < 0x8000 || nID >= 0xF000)
        return FALSE;
    CWinApp* app = AfxGetApp();
    return app ? app->OnCmdMsg(nID, nCode, pExtra, handlerInfo) : FALSE;
}

// The dialog bar: a child dialog window of its template that lays itself out as a bar.
#include "platform/ui/DialogBar.h"

#include "platform/ui/DialogBox.h"
#include "platform/ui/FrameWnd.h"
#include "platform/ui/WinApp.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowStyles.h"
#include "platform/ui/res/DialogTemplate.h"
#include "platform/ui/res/Resource.h"

IMPLEMENT_DYNAMIC(CDialogBar, CControlBar)

BEGIN_MESSAGE_MAP(CDialogBar, CControlBar)
END_MESSAGE_MAP()

CDialogBar::CDialogBar() = default;

CDialogBar::~CDialogBar() = default;

BOOL CDialogBar::Create(CWnd* parent, UINT templateId, UINT style, UINT id)
{
    if (m_hWnd || !parent || !parent->m_hWnd)
        return FALSE;
    const LPCSTR name = MAKEINTRESOURCE(templateId);
    DialogTemplate dialogTemplate;
    if (!LoadDialogTemplate(AfxFindResourceHandle(name, RT_DIALOG), name, dialogTemplate))
        return FALSE;
    // A child of the frame, whatever the template says; it shows once it is laid out.
    dialogTemplate.style &= ~static_cast<DWORD>(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME |
                                                WS_BORDER | WS_DLGFRAME | WS_VISIBLE | DS_MODALFRAME);
    dialogTemplate.style |= WS_CHILD | WS_CLIPSIBLINGS;
    m_dwStyle = style & CBRS_ALL;
    AfxHookWindowCreate(this);
    const HWND hwnd = ::CreateDialogIndirectParam(AfxFindResourceHandle(name, RT_DIALOG), dialogTemplate,
                                                  parent->m_hWnd, nullptr, 0);
    AfxUnhookWindowCreate();
    if (!hwnd || hwnd != m_hWnd)
    {
        if (hwnd)
            ::DestroyWindow(hwnd);
        return FALSE;
    }
    SetDlgCtrlID(static_cast<int>(id));
    CRect rect;
    GetWindowRect(&rect);
    m_sizeDefault = rect.Size();
    ShowWindow(SW_SHOWNA);
    return TRUE;
}

CSize CDialogBar::CalcFixedLayout(BOOL stretch, BOOL horz)
{
    // Stretched along its edge, the template's size across it.
    if (stretch)
        return horz ? CSize(32767, m_sizeDefault.cy) : CSize(m_sizeDefault.cx, 32767);
    return m_sizeDefault;
}

void CDialogBar::OnUpdateCmdUI(CFrameWnd* target, BOOL disableIfNoHandler)
{
    UpdateDialogControls(target, disableIfNoHandler);
}

BOOL CDialogBar::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // A control's command is the frame's to route.
    CWnd* owner = m_pDockSite ? static_cast<CWnd*>(m_pDockSite) : GetParent();
    if (owner && owner->m_hWnd)
        owner->SendMessage(WM_COMMAND, wParam, lParam);
    return TRUE;
}

// CDialog: a dialog window object over a dialog template. Modal (DoModal: the owner is
// disabled while the dialog runs its own loop, which sends the owner WM_ENTERIDLE whenever
// the queue runs empty, so idle work keeps turning; the dialog shows itself the first time it
// is idle) or modeless (Create, DestroyWindow). The template comes from the module that holds
// it (the current resource module, else the program), or from the module the dialog names.
// OnInitDialog fills the controls from the members (UpdateData(FALSE)); OK validates and reads
// them back (UpdateData(TRUE)) and ends the dialog; Cancel ends it. Enter presses the default
// button, Escape Cancel, Tab moves along the controls (DialogBox.h).
#pragma once

#include "platform/base/String.h"
#include "platform/ui/ControlMessages.h"
#include "platform/ui/res/DialogTemplate.h"
#include "platform/ui/Wnd.h"

#include <memory>

class CDialog : public CWnd
{
    DECLARE_DYNAMIC(CDialog)
public:
    // For Create: the template is named there.
    CDialog();
    explicit CDialog(UINT templateId, CWnd* parent = nullptr);
    explicit CDialog(LPCSTR templateName, CWnd* parent = nullptr);
    ~CDialog() override;

    // ---- Modeless ----
    // Makes the dialog (shown when the template has WS_VISIBLE); a null parent is the main
    // window. FALSE when the template is missing or a control could not be made.
    virtual BOOL Create(LPCSTR templateName, CWnd* parent = nullptr);
    virtual BOOL Create(UINT templateId, CWnd* parent = nullptr);
    BOOL CreateIndirect(const DialogTemplate& dialogTemplate, CWnd* parent = nullptr);

    // ---- Modal ----
    // Runs the dialog; the result of EndDialog (IDOK, IDCANCEL, ...), -1 when it could not be
    // made.
    virtual INT_PTR DoModal();
    // DoModal with a template in memory.
    BOOL InitModalIndirect(const DialogTemplate& dialogTemplate, CWnd* parent = nullptr);
    // Ends the dialog's loop with `result` (a modeless dialog is hidden).
    void EndDialog(int result);

    // The module the template is read from; null (the default) finds the module that holds it.
    void SetTemplateModule(HINSTANCE module) { m_templateModule = module; }

    // ---- Overridables ----
    // Fills the controls (UpdateData(FALSE)); TRUE puts the focus on the first control.
    virtual BOOL OnInitDialog();
    virtual void OnSetFont(CFont* font);
    // UpdateData(TRUE), and EndDialog(IDOK) when it succeeded.
    virtual void OnOK();
    virtual void OnCancel();

    // ---- Focus, default button, units ----
    void NextDlgCtrl() const;
    void PrevDlgCtrl() const;
    void GotoDlgCtrl(CWnd* control);
    void SetDefID(UINT id);
    // MAKELONG(id, DC_HASDEFID), 0 when there is no default button.
    DWORD GetDefID() const;
    void MapDialogRect(LPRECT rect) const;

    // The dialog's keyboard interface for keys in it; F1 asks the dialog for help
    // (WM_COMMANDHELP).
    BOOL PreTranslateMessage(MSG* msg) override;
    // After the dialog's own maps, commands (ids from 0x8000) go on to the application.
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* handlerInfo) override;

    UINT m_nIDHelp = 0;
    LPCSTR m_lpszTemplateName = nullptr;
    CWnd* m_pParentWnd = nullptr;

protected:
    LRESULT HandleInitDialog(WPARAM wParam, LPARAM lParam);
    LRESULT HandleSetFont(WPARAM wParam, LPARAM lParam);
    // Help: the topic is lParam, or m_nIDHelp + HID_BASE_DIALOG when lParam is 0; a help id
    // of 0 gives none. WM_COMMANDHELP shows it through the application's WinHelp (TRUE when
    // there was a topic); WM_HELPHITTEST answers it.
    LRESULT OnCommandHelp(WPARAM wParam, LPARAM lParam);
    LRESULT OnHelpHitTest(WPARAM wParam, LPARAM lParam);
    // The template to make the dialog from; FALSE when it cannot be had.
    BOOL LoadDialogTemplateOf(DialogTemplate& dialogTemplate) const;
    // The owner a modal dialog disables: the parent's top-level window, else the main window.
    HWND ModalOwnerWindow() const;
    DECLARE_MESSAGE_MAP()

private:
    void SetTemplateName(LPCSTR templateName);
    BOOL CreateFromTemplate(const DialogTemplate& dialogTemplate, HWND parent);

    CString m_templateText;
    HINSTANCE m_templateModule = nullptr;
    std::unique_ptr<DialogTemplate> m_indirect;
};

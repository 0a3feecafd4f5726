// CYield and CCancelDlg: a long operation on the user-interface thread keeps the program
// responsive. A small modeless progress dialog with a Cancel button is shown, the window that
// started the operation is disabled, the operation pumps the message queue between its steps
// and stops when the user has cancelled.
#pragma once

#include "platform/base/Seam.h"

#include "platform/base/Object.h"
#include "platform/ui/Dialog.h"

class CYield;

// What the cancel dialog asks of the main window before it carries out a system command: the
// current user's rights to close the program (refused while a run start is in progress) and to
// arrange the main window. The main window installs its answers (CSeam<const YieldWindowRules>)
// while it lives; with none installed every system command is carried out.
class YieldWindowRules
{
public:
    virtual ~YieldWindowRules() = default;
    virtual BOOL MayCloseProgram() const = 0;
    virtual BOOL MayArrangeMainWindow() const = 0;
};

template <> CSeam<const YieldWindowRules>::Slot CSeam<const YieldWindowRules>::s_slot;

class CCancelDlg : public CDialog
{
public:
    CCancelDlg(BOOL show, CWnd* parent, CYield* owner, BOOL cancelEnabled);

    BOOL OnInitDialog() override;

    BOOL m_show;
    CWnd* m_pParent;
    CYield* m_pOwner;
    BOOL m_cancelEnabled;

    static constexpr UINT kTemplateId = 137;
    static constexpr int kTextId = 2210;

protected:
    // Cancel (the button, Escape, or the owner going) enables the parent again, tells the
    // owner and destroys the dialog window.
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    // Moving, sizing and the like need the right to arrange the main window; closing needs
    // the right to close the program and no run start in progress.
    void OnSysCommand(UINT id, LPARAM lParam);
    DECLARE_MESSAGE_MAP()
};

class CYield : public CObject
{
public:
    // Makes the dialog on the parent, disables the parent.
    CYield(CWnd* parent, BOOL show, BOOL cancelEnabled);
    // Cancels the dialog when it is still open.
    ~CYield() override;
    CYield(const CYield&) = delete;
    CYield& operator=(const CYield&) = delete;

    // Delivers every waiting message (the dialog's own keys to the dialog) and returns when
    // the queue is empty.
    void PumpMessages();
    // While open: the progress text, and whether Cancel may be pressed.
    void SetText(const char* text);
    void EnableCancel(BOOL enable);

    CWnd* m_pParent;
    CCancelDlg* m_pDialog;
    // FALSE once the user has cancelled; the operation stops then.
    BOOL m_open = FALSE;
};

// PasswordDlg: the log-in dialog (template 617, help id 1116), the view of a CLoginModel. A
// typed password counts when the focus leaves its field (or when OK is pressed in it); the
// field is emptied at once and the check runs on a worker while the modal loop turns, the
// password fields taking no input meanwhile. A new password counts only after it was typed a
// second time in PassCheckDlg (template 640). After every action the controls follow the
// model. OK and Cancel wait for a running check to finish, without blocking the loop.
#pragma once

#include "korvo/events/LoginModel.h"
#include "korvo/events/TypedPassword.h"

#include "platform/ui/Dialog.h"

#include <memory>
#include <optional>

class CLoginThrottle;
class CPasswordWork;

// The new password typed a second time: OK only when both typings are the same; a different
// text or Cancel ends it with Cancel.
class PassCheckDlg : public CDialog
{
public:
    PassCheckDlg(const CTypedPassword& first, CWnd* parent);

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    const CTypedPassword& m_first;
};

class PasswordDlg : public CDialog
{
public:
    static constexpr UINT kHelpId = 1116;

    PasswordDlg(CWnd* mainWindow, const AccessLevelRecord (&records)[CMainFrameState::kLevelRecordCount],
                const PasswordSlot (&slots)[kPasswordSlotCount], WORD level,
                CLoginThrottle* throttle = nullptr);
    ~PasswordDlg() override;

    const CLoginModel& GetModel() const { return m_model; }
    // What OK gives the main window.
    CLoginResult GetResult() const { return m_model.GetResult(); }
    // Whether a check or a new credential is being worked on.
    bool IsWorking() const { return m_work != nullptr || m_pendingNew.has_value(); }

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnOK() override;
    void OnCancel() override;
    void OnTimer(UINT_PTR id);
    // The second typing's loop tells this dialog, its owner, that it waits: the run cycle
    // keeps turning then too.
    void OnEnterIdle(UINT reason, CWnd* who);
    LRESULT OnWorkDone(WPARAM, LPARAM);
    LRESULT OnConfirmNewPassword(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()

private:
    struct PendingNewPassword
    {
        CLoginModel::Field field;
        CTypedPassword text;
    };

    void PasswordEntered(CLoginModel::Field field);
    void NewPasswordEntered(CLoginModel::Field field);
    // A password typed into the field that has the focus counts as if the focus left it.
    void TakeFocusedField();
    // The controls as the model allows them, and the fields' input as the work and the lock
    // allow it.
    void UpdateControls();
    // Watches the lock of wrong passwords and shows the time it has left, once a second.
    void WatchLock();
    // Says that the password just checked was wrong (and what lock it brought).
    void SayWrongPassword();
    void EndWhenIdle();

    CLoginModel m_model;
    CLoginThrottle* m_pThrottle;
    std::unique_ptr<CPasswordWork> m_work;
    std::optional<CLoginModel::CheckPlan> m_plan; // the check being worked on
    CLoginModel::Field m_newField = CLoginModel::kFieldLevel0;
    int m_newSlot = -1; // the new credential being made goes here
    std::optional<PendingNewPassword> m_pendingNew;
    int m_endResult = 0;       // IDOK or IDCANCEL once the dialog is to end
    bool m_wrongShown = false; // the status line says that a password was wrong
};

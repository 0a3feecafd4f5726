// The log-in dialog and the second typing of a new password.
#include "korvo/events/PasswordDlg.h"

#include "korvo/events/LoginThrottle.h"
#include "korvo/events/PasswordWork.h"
#include "korvo/model/MainFrameState.h"
#include "korvo/util/ProgramLog.h"

#include "lang/Resource.h"

#include "platform/ui/ComboBox.h"
#include "platform/ui/Edit.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/WinApp.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"

#include <algorithm>
#include <string.h>

namespace
{
// Moves typed passwords out of the edit fields, gives them to one hash job at a time and brings
// the outcome into the log-in model and the controls. Leaving an entry field starts a check;
// leaving a new-password field posts a message that opens the second typing, which on a match
// starts the making of a slot. The job reports by kWorkDoneMessage, and a set m_plan tells
// OnWorkDone that it was a check. OK and Cancel record their wish in m_endResult, and EndWhenIdle
// closes the dialog once no work is left.
constexpr UINT kWorkDoneMessage = WM_APP + 617;
constexpr UINT kConfirmMessage = WM_APP + 618;
constexpr UINT_PTR kLockTimer = 1;
// The simple beep of the system.
constexpr UINT kSimpleBeep = 0xFFFFFFFF;

// Both tables must follow the order of CLoginModel::Field, because a position found in them is
// cast to that type.
constexpr int kEntryIds[CLoginModel::kFieldCount] = {IDC_PASSWORD_ENTER0, IDC_PASSWORD_ENTER1,
                                                     IDC_PASSWORD_ENTER_GROUP, IDC_PASSWORD_ENTER18};
constexpr int kNewIds[CLoginModel::kFieldCount] = {IDC_PASSWORD_NEW0, IDC_PASSWORD_NEW1,
                                                   IDC_PASSWORD_NEW_GROUP, IDC_PASSWORD_NEW18};

// The field's text as a typed password; the field is emptied and forgets its undo text.
CTypedPassword TakeFieldText(CWnd& dialog, int id)
{
    char buffer[512] = {};
    if (CWnd* field = dialog.GetDlgItem(id))
        ::GetWindowText(field->m_hWnd, buffer, sizeof buffer);
    CTypedPassword text(buffer);
    // A plain memset on a buffer that is not read again may be optimised away; explicit_bzero is
    // not.
    explicit_bzero(buffer, sizeof buffer);
    if (auto* edit = static_cast<CEdit*>(dialog.GetDlgItem(id)))
    {
        edit->SetWindowText("");
        edit->EmptyUndoBuffer();
    }
    return text;
}

void EmptyField(CWnd& dialog, int id)
{
    if (auto* edit = static_cast<CEdit*>(dialog.GetDlgItem(id)))
    {
        if (edit->GetWindowTextLength() > 0)
            edit->SetWindowText("");
        // The undo buffer is emptied even when the field is already blank, since it can still hold
        // text the user deleted.
        edit->EmptyUndoBuffer();
    }
}

int FieldOf(const int (&ids)[CLoginModel::kFieldCount], int id)
{
    for (int f = 0; f < CLoginModel::kFieldCount; ++f)
    {
        if (ids[f] == id)
            return f;
    }
    return -1;
}
} // namespace

// ---- The second typing ----

PassCheckDlg::PassCheckDlg(const CTypedPassword& first, CWnd* parent)
    : CDialog(IDD_PASS_CHECK, parent), m_first(first)
{}

BOOL PassCheckDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    if (auto* edit = static_cast<CEdit*>(GetDlgItem(IDC_PASS_CHECK_AGAIN)))
        edit->LimitText(CTypedPassword::kMaxCharacters);
    return TRUE;
}

void PassCheckDlg::OnOK()
{
    const CTypedPassword again = TakeFieldText(*this, IDC_PASS_CHECK_AGAIN);
    // A mismatch ends the dialog just as Cancel does, so OnConfirmNewPassword treats both alike.
    EndDialog(again.SameAs(m_first) ? IDOK : IDCANCEL);
}

// ---- The log-in dialog ----

BEGIN_MESSAGE_MAP(PasswordDlg, CDialog)
ON_WM_TIMER()
ON_WM_ENTERIDLE()
ON_MESSAGE(kWorkDoneMessage, OnWorkDone)
ON_MESSAGE(kConfirmMessage, OnConfirmNewPassword)
END_MESSAGE_MAP()

PasswordDlg::PasswordDlg(CWnd* mainWindow,
                         const AccessLevelRecord (&records)[CMainFrameState::kLevelRecordCount],
                         const PasswordSlot (&slots)[kPasswordSlotCount], WORD level,
                         CLoginThrottle* throttle)
    : CDialog(IDD_PASSWORD, mainWindow), m_model(records, slots, level, throttle), m_pThrottle(throttle)
{
    m_nIDHelp = kHelpId;
}

PasswordDlg::~PasswordDlg() = default;

BOOL PasswordDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    if (auto* groups = static_cast<CComboBox*>(GetDlgItem(IDC_PASSWORD_GROUPS)))
    {
        // Row g must be group g, because the row selected later goes to SelectGroup as it is; a
        // sorted list would break this.
        for (int g = 0; g < CLoginModel::kGroupCount; ++g)
            groups->AddString(m_model.GetRecordName(g));
    }
    CString name;
    name.LoadString(CMainFrameState::kLevelZeroNameId);
    SetDlgItemText(IDC_PASSWORD_LEVEL0, name);
    name.LoadString(CMainFrameState::kLevelOneNameId);
    SetDlgItemText(IDC_PASSWORD_LEVEL1, name);
    SetDlgItemText(IDC_PASSWORD_LEVEL18, m_model.GetRecordName(16));
    SetDlgItemText(IDC_PASSWORD_LEVEL19, m_model.GetRecordName(17));
    for (int f = 0; f < CLoginModel::kFieldCount; ++f)
    {
        for (int id : {kEntryIds[f], kNewIds[f]})
        {
            if (auto* edit = static_cast<CEdit*>(GetDlgItem(id)))
                edit->LimitText(CTypedPassword::kMaxCharacters);
        }
    }
    UpdateControls();
    // The throttle belongs to the caller and may already be locked when the dialog opens, so the
    // countdown has to start here too.
    WatchLock();
    return TRUE;
}

BOOL PasswordDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam);
    const WORD code = HIWORD(wParam);
    // OK and Cancel pass before the m_endResult test, so Cancel still gets through while an
    // earlier OK waits for a job.
    if (id == IDOK || id == IDCANCEL)
        return CDialog::OnCommand(wParam, lParam);
    // Once the dialog is to end, nothing else is taken.
    if (m_endResult != 0)
        return TRUE;
    if (const int field = FieldOf(kEntryIds, id); field >= 0)
    {
        if (code == EN_KILLFOCUS)
            PasswordEntered(static_cast<CLoginModel::Field>(field));
        return TRUE;
    }
    if (const int field = FieldOf(kNewIds, id); field >= 0)
    {
        if (code == EN_KILLFOCUS)
            NewPasswordEntered(static_cast<CLoginModel::Field>(field));
        return TRUE;
    }
    if (id >= IDC_PASSWORD_LEVEL0 && id <= IDC_PASSWORD_LEVEL19)
    {
        if (code == BN_CLICKED)
        {
            // The buttons' ids run in category order, so the distance from IDC_PASSWORD_LEVEL0 is
            // the category: the id one above it gives category 1.
            m_model.ChooseButton(static_cast<CLoginModel::Category>(id - IDC_PASSWORD_LEVEL0));
            UpdateControls();
        }
        return TRUE;
    }
    if (id == IDC_PASSWORD_GROUPS)
    {
        if (code == CBN_SELCHANGE)
        {
            if (auto* groups = static_cast<CComboBox*>(GetDlgItem(IDC_PASSWORD_GROUPS)))
                m_model.SelectGroup(groups->GetCurSel());
            UpdateControls();
        }
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}

void PasswordDlg::PasswordEntered(CLoginModel::Field field)
{
    // The field is emptied before any test, so the typed text does not stay on the screen even
    // when a running job means it is dropped.
    CTypedPassword text = TakeFieldText(*this, kEntryIds[field]);
    if (m_work || m_endResult != 0)
        return;
    // The model may plan nothing for this input; then no job starts and only the controls are
    // refreshed.
    m_plan = m_model.PlanCheck(field, text);
    if (m_plan)
        m_work =
            CPasswordWork::StartCheck(m_model.SlotsOf(*m_plan), std::move(text), m_hWnd, kWorkDoneMessage);
    UpdateControls();
}

void PasswordDlg::NewPasswordEntered(CLoginModel::Field field)
{
    CTypedPassword text = TakeFieldText(*this, kNewIds[field]);
    // Only one new password can wait for its second typing; a further one is dropped while it
    // waits or a job runs.
    if (text.IsEmpty() || m_work || m_pendingNew || m_endResult != 0)
        return;
    // The second typing opens once the focus has settled.
    m_pendingNew = PendingNewPassword{field, std::move(text)};
    PostMessage(kConfirmMessage);
}

LRESULT PasswordDlg::OnConfirmNewPassword(WPARAM, LPARAM)
{
    if (!m_pendingNew)
        return 0;
    // The pending password is taken out of the member before DoModal, whose message loop can
    // deliver further messages to this dialog.
    PendingNewPassword pending = std::move(*m_pendingNew);
    m_pendingNew.reset();
    // The slot is asked for now, not when the field was left, so it fits the model's present
    // state. Only Cancel prevents the second typing; after OK it still takes place.
    const int slot = m_endResult == IDCANCEL ? -1 : m_model.GetNewPasswordSlot(pending.field);
    if (slot >= 0)
    {
        PassCheckDlg check(pending.text, this);
        if (check.DoModal() == IDOK)
        {
            // The job knows neither field nor slot, so both are kept for OnWorkDone to store the
            // finished credential.
            m_newField = pending.field;
            m_newSlot = slot;
            m_work = CPasswordWork::StartMakeSlot(std::move(pending.text), m_hWnd, kWorkDoneMessage);
        }
        else
        {
            AfxMessageBox(IDP_PASSWORDS_DIFFER, MB_OK | MB_ICONEXCLAMATION);
        }
    }
    // Clears the typed text on the paths that did not hand it to a job.
    pending.text.Wipe();
    UpdateControls();
    // If OK was pressed and no job was started above, no message will follow to close the dialog,
    // so it must happen here.
    EndWhenIdle();
    return 0;
}

LRESULT PasswordDlg::OnWorkDone(WPARAM, LPARAM)
{
    // A message without a finished job behind it is ignored, so a late one does no harm.
    if (!m_work || !m_work->IsDone())
        return 0;
    m_work->Wait();
    // After Cancel the result is dropped and the model stays unchanged; only the clearing and
    // closing below still run.
    if (m_endResult != IDCANCEL)
    {
        if (m_plan)
        {
            if (m_model.FinishCheck(*m_plan, m_work->GetMatch()) == CLoginModel::CheckOutcome::kWrong)
            {
                MessageBeep(kSimpleBeep);
                // OK pressed with a wrong password does not close the dialog: the user sees
                // that the level did not change and may try again.
                if (m_endResult == IDOK)
                    m_endResult = 0;
                // The job is released before SayWrongPassword opens its message box, so the
                // controls are already refreshed for another try. That method calls EndWhenIdle
                // itself, hence the early return.
                m_work.reset();
                m_plan.reset();
                UpdateControls();
                WatchLock();
                SayWrongPassword();
                return 0;
            }
        }
        else
        {
            PasswordSlot credential;
            // Either the making of the slot or the model's acceptance can fail; both are logged
            // with the slot number only, not with the password.
            if (!m_work->GetMadeSlot(credential) ||
                !m_model.SetNewCredential(m_newField, m_newSlot, credential))
            {
                if (CLogErrorArray* log = GetProgramLog())
                    log->AddError(FormatString(
                        "Log-in: the new password of access level %d could not be taken.", m_newSlot));
                MessageBeep(kSimpleBeep);
            }
        }
    }
    m_work.reset();
    m_plan.reset();
    m_newSlot = -1;
    UpdateControls();
    WatchLock();
    EndWhenIdle();
    return 0;
}

void PasswordDlg::TakeFocusedField()
{
    const HWND focus = ::GetFocus();
    // Only direct children count: the focus may lie in another window or in a control nested
    // inside one of the dialog's own.
    if (!focus || ::GetParent(focus) != m_hWnd)
        return;
    const int id = ::GetDlgCtrlID(focus);
    if (const int field = FieldOf(kEntryIds, id); field >= 0)
        PasswordEntered(static_cast<CLoginModel::Field>(field));
    else if (const int field = FieldOf(kNewIds, id); field >= 0)
        NewPasswordEntered(static_cast<CLoginModel::Field>(field));
}

void PasswordDlg::OnOK()
{
    if (m_endResult != 0)
        return;
    // Enter presses OK without moving the focus, so no EN_KILLFOCUS has delivered the field being
    // typed in. This must come before m_endResult is set, because both entry methods refuse input
    // after that.
    TakeFocusedField();
    m_endResult = IDOK;
    UpdateControls();
    EndWhenIdle();
}

void PasswordDlg::OnCancel()
{
    // Cancel replaces an OK that is still waiting; only a second Cancel is ignored.
    if (m_endResult == IDCANCEL)
        return;
    m_endResult = IDCANCEL;
    if (m_pendingNew)
    {
        m_pendingNew->text.Wipe();
        m_pendingNew.reset();
    }
    for (int f = 0; f < CLoginModel::kFieldCount; ++f)
    {
        EmptyField(*this, kEntryIds[f]);
        EmptyField(*this, kNewIds[f]);
    }
    // While a job runs this does nothing, and OnWorkDone closes the dialog when the job reports.
    EndWhenIdle();
}

void PasswordDlg::EndWhenIdle()
{
    if (m_endResult != 0 && !IsWorking())
        EndDialog(m_endResult);
}

void PasswordDlg::WatchLock()
{
    KillTimer(kLockTimer);
    const DWORD remaining = m_pThrottle ? m_pThrottle->RemainingMs() : 0;
    CString status;
    if (remaining != 0)
    {
        // Ticks come at most a second apart and the last one when the lock runs out: 2500 ms left
        // gives waits of 1000, 1000 and 500.
        SetTimer(kLockTimer, std::min<DWORD>(remaining, 1000), nullptr);
        CString format;
        // Seconds are rounded up, so 2500 ms shows 3 and 1 ms shows 1; 0 is not shown while the
        // lock lasts.
        if (format.LoadString(IDS_LOGIN_LOCKED))
            status.Format(format.GetString(), static_cast<int>((remaining + 999) / 1000));
    }
    else if (m_wrongShown)
    {
        status.LoadString(IDS_LOGIN_WRONG_PASSWORD);
    }
    // With no lock and no wrong password so far the text is empty, which clears an older status.
    SetDlgItemText(IDC_PASSWORD_STATUS, status);
}

void PasswordDlg::SayWrongPassword()
{
    m_wrongShown = true;
    CString text;
    text.LoadString(IDS_LOGIN_WRONG_PASSWORD);
    if (m_pThrottle && m_pThrottle->IsLocked())
    {
        CString format;
        CString locked;
        if (format.LoadString(IDS_LOGIN_LOCKED))
            locked.Format(format.GetString(), static_cast<int>((m_pThrottle->RemainingMs() + 999) / 1000));
        text += "\n" + locked;
    }
    // The status line and countdown are set before the message box, which holds this method up
    // until it is dismissed.
    WatchLock();
    AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
    EndWhenIdle();
}

// Windows sends this to the owner of a modal dialog that has run out of messages, such as the
// second typing opened over this one. Posting ID_RUN_CYCLE keeps the main window's cycle going
// meanwhile; it is posted, not sent, so this handler returns first.
void PasswordDlg::OnEnterIdle(UINT reason, CWnd* who)
{
    CDialog::OnEnterIdle(reason, who);
    CWnd* mainWindow = AfxGetMainWnd();
    if (GetMainFrameState().IsRunning() && mainWindow && ::IsWindow(mainWindow->m_hWnd))
        mainWindow->PostMessage(WM_COMMAND, ID_RUN_CYCLE, 0);
}

void PasswordDlg::OnTimer(UINT_PTR id)
{
    if (id != kLockTimer)
        return;
    // The tick after the lock has ended is what enables the entry fields again; WatchLock then
    // sets a new timer only if time is left.
    UpdateControls();
    WatchLock();
}

void PasswordDlg::UpdateControls()
{
    if (!::IsWindow(m_hWnd))
        return;
    const CLoginModel::Controls c = m_model.GetControls();
    for (int b = 0; b < CLoginModel::kCategoryCount; ++b)
    {
        if (CWnd* button = GetDlgItem(IDC_PASSWORD_LEVEL0 + b))
            button->EnableWindow(c.buttonEnabled[b]);
    }
    CheckRadioButton(IDC_PASSWORD_LEVEL0, IDC_PASSWORD_LEVEL19, IDC_PASSWORD_LEVEL0 + c.checked);
    for (int f = 0; f < CLoginModel::kFieldCount; ++f)
    {
        if (CWnd* field = GetDlgItem(kNewIds[f]))
            field->EnableWindow(c.newPasswordEnabled[f]);
    }
    if (CWnd* groups = GetDlgItem(IDC_PASSWORD_GROUPS))
    {
        // The focus is looked up before the list is disabled and then moved to the checked button,
        // as a disabled control would leave the keyboard without effect. IsChild covers the window
        // inside the combo box.
        const HWND focus = ::GetFocus();
        const bool focused = focus && (focus == groups->m_hWnd || ::IsChild(groups->m_hWnd, focus));
        groups->EnableWindow(c.groupListEnabled);
        if (!c.groupListEnabled && focused)
            GotoDlgCtrl(GetDlgItem(IDC_PASSWORD_LEVEL0 + c.checked));
    }
    for (int f = 0; f < CLoginModel::kFieldCount; ++f)
    {
        if (c.fieldEmptied[f])
        {
            EmptyField(*this, kEntryIds[f]);
            EmptyField(*this, kNewIds[f]);
        }
    }
    // SetCurSel sends no CBN_SELCHANGE, so this does not come back through OnCommand.
    if (auto* groups = static_cast<CComboBox*>(GetDlgItem(IDC_PASSWORD_GROUPS)))
        groups->SetCurSel(m_model.GetGroup());
    // Input waits while a hash runs; the password fields also while wrong passwords lock them.
    const bool busy = IsWorking() || m_endResult != 0;
    const bool locked = m_pThrottle && m_pThrottle->IsLocked();
    for (int f = 0; f < CLoginModel::kFieldCount; ++f)
    {
        if (auto* entry = static_cast<CEdit*>(GetDlgItem(kEntryIds[f])))
        {
            // While a job runs the fields are read-only but not disabled, so the focus can stay
            // where it is.
            entry->SetReadOnly(busy || locked);
            // The lock is seen: the fields are greyed while it lasts.
            entry->EnableWindow(locked ? FALSE : TRUE);
        }
        // The lock does not count here: the new-password fields follow the model's enabling above
        // and wait only for a running job or the closing.
        if (auto* field = static_cast<CEdit*>(GetDlgItem(kNewIds[f])))
            field->SetReadOnly(busy);
    }
}

// The alarm window over its model.
#include "korvo/events/ErrorMessWnd.h"

#include "korvo/events/AlarmServices.h"
#include "korvo/events/EventComment.h"
#include "korvo/events/detail/ExplanationDlg.h"
#include "korvo/events/detail/GroupsDlg.h"
#include "korvo/model/ErrorMessage.h"
#include "korvo/model/MainFrameState.h"
#include "korvo/util/LocaleTime.h"

#include "lang/Resource.h"
#include "lang/ids/Events.h"

#include "platform/ui/ControlMessages.h"
#include "platform/ui/WinApp.h"
#include "platform/ui/Window.h"

#include <algorithm>

// Shows the model's events in a list and turns the operator's actions into calls on the model. The
// model answers through the view methods, which rebuild or repaint the list and end in one refresh
// of buttons, times and caption; a one-second timer runs the same refresh. Each list line carries
// a raw pointer to a record the model owns, so the list must be emptied before records are
// deleted. Dialogs opened here let the run cycle continue, so a record can vanish while one is
// open. Most view methods do nothing until the controls exist.
static_assert(CErrorMessWnd::kTemplateId == IDD_ALARMS);
static_assert(CErrorMessWnd::kListId == IDC_ALARM_LIST);
// The class buttons are addressed as the first id plus 0 to 2, so their ids must stay consecutive;
// the time and date fields below depend on the same rule.
static_assert(CErrorMessWnd::kClass1Id == IDC_ALARM_CLASS_1 && IDC_ALARM_CLASS_3 == IDC_ALARM_CLASS_1 + 2);
static_assert(CErrorMessWnd::kAcknowledgeId == IDC_ALARM_ACKNOWLEDGE);
static_assert(CErrorMessWnd::kRemoveFinishedId == IDC_ALARM_REMOVE_FINISHED);
static_assert(CErrorMessWnd::kSilenceId == IDC_ALARM_SILENCE);
static_assert(CErrorMessWnd::kSelectNewestId == IDC_ALARM_SELECT_NEWEST);
static_assert(CErrorMessWnd::kHideId == IDC_ALARM_HIDE);
static_assert(CErrorMessWnd::kRaiseTimeId == IDC_ALARM_RAISE_TIME &&
              IDC_ALARM_ACKNOWLEDGE_TIME == IDC_ALARM_RAISE_TIME + 2);
static_assert(CErrorMessWnd::kRaiseDateId == IDC_ALARM_RAISE_DATE &&
              IDC_ALARM_ACKNOWLEDGE_DATE == IDC_ALARM_RAISE_DATE + 2);
static_assert(CErrorMessWnd::kGroupsId == IDC_ALARM_GROUPS);
static_assert(CErrorMessWnd::kAcknowledgeAllId == IDC_ALARM_ACKNOWLEDGE_ALL);
static_assert(CErrorMessWnd::kExplainId == IDC_ALARM_EXPLAIN);
static_assert(CErrorMessWnd::kExplanationId == IDC_ALARM_EXPLANATION);

BEGIN_MESSAGE_MAP(CErrorMessWnd, CDialog)
ON_WM_TIMER()
ON_WM_SIZE()
ON_WM_GETMINMAXINFO()
ON_WM_ENTERIDLE()
ON_WM_RBUTTONDBLCLK()
ON_WM_DESTROY()
END_MESSAGE_MAP()

CErrorMessWnd::CErrorMessWnd(CWnd* mainWindow) : CErrorMessWnd(mainWindow, GetMainFrameState()) {}

// The view and the event window link are set before Create, because OnInitDialog runs inside
// Create and already uses the model for sounds, class and layout.
CErrorMessWnd::CErrorMessWnd(CWnd* mainWindow, CMainFrameState& state)
    : CDialog(kTemplateId, mainWindow), m_pMainWindow(mainWindow), m_model(state)
{
    m_model.SetView(this);
    CSeam<EventWindowLink>::Install(&m_model);
    CDialog::Create(kTemplateId, mainWindow);
}

// The window is destroyed here, while this object is still complete, so that OnDestroy runs and
// can empty the list before the members go. Clearing the view again also covers a window that was
// never made.
CErrorMessWnd::~CErrorMessWnd()
{
    if (::IsWindow(m_hWnd))
        DestroyWindow();
    m_model.SetView(nullptr);
}

// ---- opening, size and destruction

BOOL CErrorMessWnd::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_list.SubclassDlgItem(kListId, this);
    m_list.SetLineHeight();
    GetWindowText(m_caption);
    // The project's sounds as they are now; a later change of the project's sounds takes
    // effect when the window is made again.
    CStringArray sounds;
    CSeam<AlarmServices>::Get()->GetAlarmTexts(sounds);
    m_model.SetSoundTable(sounds);
    CheckClassButton();

    CRect client;
    GetClientRect(&client);
    CRect list;
    m_list.GetWindowRect(&list);
    ScreenToClient(&list);
    CRect pane;
    if (CWnd* explanation = GetDlgItem(kExplanationId))
    {
        explanation->GetWindowRect(&pane);
        ScreenToClient(&pane);
    }
    // The distances come from the template's layout before anything is moved. With a client 400
    // wide and a list ending at 390, the right margin is 10, so a client of 500 later gives a list
    // ending at 490.
    m_listMargins = CRect(list.left, list.top, client.right - list.right, 0);
    m_paneMargins = CRect(pane.left, 0, client.right - pane.right, client.bottom - pane.bottom);
    m_paneHeight = pane.Height();
    m_paneGap = pane.top - list.bottom;
    CRect window;
    GetWindowRect(&window);
    // The window may not get narrower than it opened, nor lower than half its opening height.
    m_minimumSize = CSize(window.Width(), window.Height() / 2);
    // Must be set before UpdateControls below, which returns at once without it, and after the
    // measuring above, on which OnSize and OnGetMinMaxInfo depend.
    m_created = TRUE;
    PlaceControls(client.Width(), client.Height());

    SetTimer(kReminderTimer, kReminderInterval, nullptr);
    UpdateControls();
    return TRUE;
}

// Lays out from the bottom up, and the list takes what remains. With a height of 300, a bottom
// margin of 10, a pane height of 60 and a gap of 5, the pane starts at 230 and the list ends at
// 225; without the pane the list reaches 290. Sizes are held at 0 or more for very small windows.
void CErrorMessWnd::PlaceControls(int cx, int cy)
{
    CWnd* pane = GetDlgItem(kExplanationId);
    const int left = m_listMargins.left;
    const int top = m_listMargins.top;
    const int right = cx - m_listMargins.right;
    int bottom = cy - m_paneMargins.bottom;
    if (pane && m_model.GetState().m_explanationPane)
    {
        const int paneTop = bottom - m_paneHeight;
        pane->MoveWindow(m_paneMargins.left, paneTop,
                         std::max(0, cx - m_paneMargins.left - m_paneMargins.right), m_paneHeight);
        pane->EnableWindow(TRUE);
        pane->ShowWindow(SW_SHOW);
        bottom = paneTop - m_paneGap;
    }
    else if (pane)
    {
        pane->ShowWindow(SW_HIDE);
        pane->EnableWindow(FALSE);
    }
    m_list.MoveWindow(left, top, std::max(0, right - left), std::max(0, bottom - top));
}

void CErrorMessWnd::OnSize(UINT type, int cx, int cy)
{
    CDialog::OnSize(type, cx, cy);
    // Size messages also arrive while the window is being created, before the list is attached and
    // the margins are measured.
    if (m_created && ::IsWindow(m_list.m_hWnd))
        PlaceControls(cx, cy);
}

void CErrorMessWnd::OnGetMinMaxInfo(MINMAXINFO* info)
{
    CDialog::OnGetMinMaxInfo(info);
    if (m_created)
        info->ptMinTrackSize = POINT{m_minimumSize.cx, m_minimumSize.cy};
}

void CErrorMessWnd::OnDestroy()
{
    KillTimer(kReminderTimer);
    // Every pointer to a record is dropped, here and in the list, before the model deletes the
    // records.
    m_keptSelection = nullptr;
    m_pending = nullptr;
    if (::IsWindow(m_list.m_hWnd))
        m_list.ResetContent();
    m_model.DeleteAllRecords();
    // Without its window the model is no longer the program's event window.
    CSeam<EventWindowLink>::Remove(&m_model);
    m_model.SetView(nullptr);
    m_created = FALSE;
    CDialog::OnDestroy();
}

void CErrorMessWnd::OnEnterIdle(UINT why, CWnd* who)
{
    CDialog::OnEnterIdle(why, who);
    // The run cycle keeps turning while the operator answers one of the window's dialogs.
    CWnd* main = m_pMainWindow ? m_pMainWindow : AfxGetMainWnd();
    // Posted, not sent, so that this handler returns at once and the open dialog's own message
    // loop delivers the command.
    if (main && ::IsWindow(main->m_hWnd) && m_model.GetState().IsRunning())
        main->PostMessage(WM_COMMAND, ID_RUN_CYCLE, 0);
}

// ---- what the window shows

CErrorMessOut* CErrorMessWnd::SelectedRecord() const
{
    if (!::IsWindow(m_list.m_hWnd))
        return nullptr;
    const int selected = m_list.GetCurSel();
    if (selected < 0)
        return nullptr;
    // The pointer is valid only as long as the model keeps the record; do not hold it across a
    // dialog without the m_pending guard.
    return reinterpret_cast<CErrorMessOut*>(m_list.GetItemData(selected));
}

CString CErrorMessWnd::FirstLineOf(const char* explanation)
{
    const CString text = explanation ? explanation : "";
    // Texts typed on this system may break lines with a line feed alone.
    const int end = text.FindOneOf("\r\n");
    if (end < 0)
        return text;
    return text.Left(end) + " ...";
}

void CErrorMessWnd::ShowTimes(const CErrorMessOut* record)
{
    const LONGLONG times[] = {record ? record->m_raiseTime : 0, record ? record->m_endTime : 0,
                              record ? record->m_acknowledgeTime : 0};
    // The index picks the time and both fields together: 2 is the acknowledgement, shown in 386
    // and 656. A time of 0 means it has not happened, and blanks overwrite what the previous
    // selection left there.
    for (int i = 0; i < 3; ++i)
    {
        if (times[i] == 0)
        {
            SetDlgItemText(kRaiseTimeId + i, kNoTime);
            SetDlgItemText(kRaiseDateId + i, kNoTime);
            continue;
        }
        const CLocaleTime time(times[i]);
        SetDlgItemText(kRaiseTimeId + i, time.FormatTime(TRUE, TRUE, FALSE, TRUE));
        SetDlgItemText(kRaiseDateId + i, time.FormatShortDate());
    }
}

void CErrorMessWnd::UpdateCaption()
{
    // Starts from the caption saved at opening, so the count is replaced and not appended again at
    // each refresh.
    CString caption = m_caption;
    if (const int removed = m_model.GetRemovedUnfinishedCount())
    {
        CString addition;
        if (addition.LoadString(IDS_ALARM_REMOVED_UNFINISHED))
        {
            CString text;
            text.Format(addition.GetString(), removed);
            caption += text;
        }
    }
    CString shown;
    GetWindowText(shown);
    // This runs every second; setting the caption only when it differs avoids needless repainting.
    if (shown != caption)
        SetWindowText(caption);
}

void CErrorMessWnd::UpdateControls()
{
    if (!m_created)
        return;
    const BOOL mayWork = m_model.GetState().CanWorkWithAlarms();
    // A filled list always gets a selection, so after a rebuild that selected nothing the first
    // line is taken.
    if (m_list.GetCurSel() < 0 && m_list.GetCount() > 0)
        m_list.SetCurSel(0);
    const CErrorMessOut* record = SelectedRecord();
    const CErrorMessage* definition = record ? record->m_pDefinition : nullptr;
    const char* explanation = definition ? definition->GetText(CErrorMessage::kTextFurther) : "";
    auto enable = [this](int id, BOOL on) {
        if (CWnd* control = GetDlgItem(id))
            control->EnableWindow(on ? TRUE : FALSE);
    };
    enable(kAcknowledgeId, record && mayWork && !record->m_acknowledged);
    enable(kExplainId, record && mayWork && *explanation);
    SetDlgItemText(kExplanationId, record ? FirstLineOf(explanation) : CString());
    // Stays available when no listed event waits but unfinished ones were removed, since that
    // count alone is enough.
    enable(kAcknowledgeAllId,
           mayWork && (m_model.GetUnacknowledgedCount() > 0 || m_model.GetRemovedUnfinishedCount() > 0));
    enable(kRemoveFinishedId, mayWork && m_model.GetFinishedCount() != 0);
    enable(kSilenceId, mayWork && m_model.IsAnyReminderArmed());
    for (int id : {kGroupsId, kSelectNewestId, kHideId, kClass1Id, kClass1Id + 1, kClass1Id + 2})
        enable(id, mayWork);
    ShowTimes(record);
    UpdateCaption();
}

void CErrorMessWnd::CheckClassButton()
{
    // Classes count from 1 and the buttons from kClass1Id: class 2 checks 179 + 2 - 1 = 180.
    CheckRadioButton(kClass1Id, kClass1Id + 2, kClass1Id + m_model.GetState().GetHighestClassShown() - 1);
}

void CErrorMessWnd::AddLine(CErrorMessOut& record)
{
    // The callers select a new line as the last one, so the list must append and not sort. A
    // negative result means the line was not added and there is nothing to attach the record to.
    const int line = m_list.AddString(record.m_text);
    if (line >= 0)
        m_list.SetItemData(line, reinterpret_cast<DWORD_PTR>(&record));
}

// The given record is only compared by address. When it is null or filtered out, nothing is
// selected here and UpdateControls falls back to the first line. Redrawing is off meanwhile, so
// the list does not flicker line by line.
void CErrorMessWnd::FillList(const CErrorMessOut* selected)
{
    m_list.SendMessage(WM_SETREDRAW, FALSE, 0);
    m_list.ResetContent();
    for (int i = 0; i < m_model.GetRecordCount(); ++i)
    {
        CErrorMessOut* record = m_model.GetRecord(i);
        if (!m_model.PassesFilters(*record))
            continue;
        AddLine(*record);
        if (record == selected)
            m_list.SetCurSel(m_list.GetCount() - 1);
    }
    m_list.SendMessage(WM_SETREDRAW, TRUE, 0);
    m_list.Invalidate();
}

// ---- the model's view

void CErrorMessWnd::RecordAdded(CErrorMessOut& record, bool listRebuilt)
{
    if (!m_created)
        return;
    if (m_model.PassesFilters(record))
    {
        // A rebuilt list already contains this record; adding it again would show the event twice.
        if (!listRebuilt)
            AddLine(record);
        if (IsDlgButtonChecked(kSelectNewestId))
            m_list.SetCurSel(m_list.GetCount() - 1);
        // Only the first event after hiding brings the window up; later ones just add their lines
        // and do not disturb the window order.
        if (!m_shown)
        {
            ShowForEvent();
            UpdateWindow();
            m_shown = TRUE;
        }
    }
    UpdateControls();
}

// Opens a removal: the selection is remembered here, RecordDeleting forgets it if that very record
// goes, and RecordsRemoved refills the list with what is left.
void CErrorMessWnd::RecordsRemoving()
{
    if (!m_created)
        return;
    m_keptSelection = SelectedRecord();
    // The list lets go of every record before any is deleted.
    m_list.ResetContent();
}

// Has no check for an existing window, because the kept pointers must be cleared in any case.
// Clearing m_pending is how OnAcknowledge learns that its record is gone.
void CErrorMessWnd::RecordDeleting(const CErrorMessOut& record)
{
    if (&record == m_keptSelection)
        m_keptSelection = nullptr;
    if (&record == m_pending)
        m_pending = nullptr;
}

void CErrorMessWnd::RecordsRemoved()
{
    if (!m_created)
        return;
    FillList(m_keptSelection);
    m_keptSelection = nullptr;
    UpdateControls();
}

void CErrorMessWnd::RecordsChanged()
{
    if (!m_created)
        return;
    // The lines and their records stay the same, so repainting is enough and the selection and
    // scroll position are kept.
    m_list.Invalidate();
    UpdateControls();
}

void CErrorMessWnd::FiltersChanged(bool selectNewest)
{
    if (!m_created)
        return;
    // The selection is read before FillList empties the list, as the argument is evaluated first.
    FillList(selectNewest ? nullptr : SelectedRecord());
    if (selectNewest && m_list.GetCount() > 0)
        m_list.SetCurSel(m_list.GetCount() - 1);
    CheckClassButton();
    UpdateControls();
}

void CErrorMessWnd::ShowForEvent()
{
    // While a modal dialog or box is open (it disables the main window) the window comes up
    // beneath it and leaves it active: the box still blocks the menus and must stay in sight.
    CWnd* main = m_pMainWindow ? m_pMainWindow : AfxGetMainWnd();
    if (!main || !::IsWindow(main->m_hWnd) || main->IsWindowEnabled())
    {
        ShowWindow(SW_SHOW);
        return;
    }
    // Just above the main window, which every open dialog is above.
    const HWND above = ::GetWindow(main->m_hWnd, GW_HWNDPREV);
    // A window cannot be placed behind itself. If this one already lies directly above the main
    // window, the next one up is used; if there is none, it goes to the top.
    const HWND insertAfter = above == m_hWnd ? ::GetWindow(m_hWnd, GW_HWNDPREV) : above;
    ::SetWindowPos(m_hWnd, insertAfter ? insertAfter : HWND_TOP, 0, 0, 0, 0,
                   SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
}

// ---- the show command of the main window

BOOL CErrorMessWnd::IsShowCommandEnabled() const
{
    return ::IsWindow(m_hWnd) && !IsWindowVisible() && CSeam<AlarmServices>::Get()->HasEventDefinitions() &&
           m_model.GetState().CanWorkWithAlarms();
}

void CErrorMessWnd::ShowAgain()
{
    if (!::IsWindow(m_hWnd))
        return;
    ShowWindow(SW_SHOW);
    // Marks the window as shown, so the next event does not run ShowForEvent again.
    m_shown = TRUE;
    UpdateControls();
}

// ---- the operator

BOOL CErrorMessWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam);
    const int code = HIWORD(wParam);
    // Menu and accelerator commands come with lParam 0, button clicks with the control's handle
    // and BN_CLICKED; both lead to the same actions.
    if (lParam == 0 || code == BN_CLICKED)
    {
        switch (id)
        {
        case kAcknowledgeId:
            OnAcknowledge();
            return TRUE;
        case kAcknowledgeAllId:
            OnAcknowledgeAll();
            return TRUE;
        case kRemoveFinishedId:
            m_model.RemoveFinished();
            return TRUE;
        case kSilenceId:
            m_model.Silence();
            return TRUE;
        case kGroupsId:
            OnGroups();
            return TRUE;
        case kExplainId:
            OnExplain();
            return TRUE;
        case kHideId:
            ShowWindow(SW_HIDE);
            // Lets the next event that passes the filters show the window again.
            m_shown = FALSE;
            return TRUE;
        case kClass1Id:
        case kClass1Id + 1:
        case kClass1Id + 2:
            // A refused change leaves the button of the class shown checked.
            if (!m_model.SetHighestClassShown(id - kClass1Id + 1))
                CheckClassButton();
            return TRUE;
        // Nothing to do at the click: RecordAdded reads the check box when an event arrives.
        case kSelectNewestId:
            return TRUE;
        default:
            break;
        }
    }
    if (id == kListId && code == LBN_SELCHANGE)
    {
        UpdateControls();
        return TRUE;
    }
    if (id == kListId && code == LBN_DBLCLK)
    {
        OnListDoubleClick();
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}

void CErrorMessWnd::OnAcknowledge()
{
    CErrorMessOut* record = SelectedRecord();
    if (!record || record->m_acknowledged)
        return;
    if (!m_model.PermitWork("acknowledge an event"))
        return;
    // While the comment is asked the run cycle turns: the record may go meanwhile.
    m_pending = record;
    CEventComment comment(this, record->m_text, TRUE);
    const INT_PTR answer = comment.DoModal();
    // Taken back from m_pending and not from the old local pointer, which would dangle if the
    // record was deleted during the dialog; null then skips the acknowledgement.
    record = m_pending;
    m_pending = nullptr;
    if (answer == IDOK && record)
        m_model.Acknowledge(record, comment.m_comment);
}

void CErrorMessWnd::OnAcknowledgeAll()
{
    if (!m_model.PermitWork("acknowledge all events"))
        return;
    // No record is held across this dialog, so nothing needs guarding; cancelling leaves all
    // events as they are.
    CEventComment comment(this, "", FALSE);
    if (comment.DoModal() == IDOK)
        m_model.AcknowledgeAll(comment.m_comment);
}

void CErrorMessWnd::OnGroups()
{
    if (!m_model.PermitWork("choose the event groups shown"))
        return;
    CStringArray names;
    CSeam<AlarmServices>::Get()->GetEventGroupNames(names);
    CGroupsDlg groups(this, m_model.GetState().GetGroupFilterMask(), names);
    // The mask reaches the model only after OK; the dialog works on the value it was given.
    if (groups.DoModal() == IDOK)
        m_model.SetGroupFilter(groups.m_mask);
}

void CErrorMessWnd::OnExplain()
{
    const CErrorMessOut* record = SelectedRecord();
    const CErrorMessage* definition = record ? record->m_pDefinition : nullptr;
    // Checked again although the button is disabled without a text, because a double click on the
    // list also leads here.
    if (!definition || !*definition->GetText(CErrorMessage::kTextFurther))
        return;
    CExplanationDlg explanation(this, definition->GetText(CErrorMessage::kTextFurther));
    explanation.DoModal();
}

void CErrorMessWnd::OnListDoubleClick()
{
    const CErrorMessOut* record = SelectedRecord();
    if (!record)
        return;
    if (!record->m_acknowledged)
        OnAcknowledge();
    else
        OnExplain();
}

// The click position is ignored: the selected line decides, and without a definition or variable
// nothing happens.
void CErrorMessWnd::OnRButtonDblClk(UINT, CPoint)
{
    const CErrorMessOut* record = SelectedRecord();
    const CErrorMessage* definition = record ? record->m_pDefinition : nullptr;
    if (CPMaker* variable = definition ? definition->GetVariable() : nullptr)
        CSeam<AlarmServices>::Get()->ShowVariableInfo(this, variable);
}

void CErrorMessWnd::OnTimer(UINT_PTR id)
{
    if (id != kReminderTimer)
    {
        CDialog::OnTimer(id);
        return;
    }
    // Rights and counts are read afresh each second, so the buttons follow changes that no view
    // method reports.
    UpdateControls();
    // The caption flashes (inverted once a second) while events wait for acknowledgement.
    if (m_model.Tick())
    {
        FlashWindow(TRUE);
        // Tracks whether the caption is inverted at the moment. After three flashes it is and must
        // be restored once; after four it is normal already.
        m_flashed = !m_flashed;
    }
    else if (m_flashed)
    {
        FlashWindow(FALSE);
        m_flashed = false;
    }
}

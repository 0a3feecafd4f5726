// CErrorMessWnd: the alarm window, a modeless dialog over the alarm model (CErrorMessModel),
// which it owns. The main window makes it at start, hidden; the first event the filters let
// through shows it, and after the operator hid it the next one does. It lists the events in
// their class colours (CColorListBox), shows the times and the first line of the explanation
// of the selected one, and lets the operator acknowledge, comment, silence, clear and filter.
// Every second it brings its buttons up to date, flashes its caption while events wait for
// acknowledgement and lets the model repeat the reminders.
#pragma once

#include "korvo/events/ErrorMessModel.h"
#include "korvo/events/detail/ColorListBox.h"

#include "platform/base/Rect.h"
#include "platform/ui/Dialog.h"

class CMainFrameState;

class CErrorMessWnd : public CDialog, public AlarmModelView
{
public:
    static constexpr UINT kTemplateId = 614;
    static constexpr int kListId = 178;
    static constexpr int kClass1Id = 179; // 180, 181: classes 1 and 2, 1 to 3
    static constexpr int kAcknowledgeId = 379;
    static constexpr int kRemoveFinishedId = 380;
    static constexpr int kSilenceId = 381;
    static constexpr int kSelectNewestId = 382;
    static constexpr int kHideId = 383;
    static constexpr int kRaiseTimeId = 384; // 385, 386: end and acknowledgement
    static constexpr int kGroupsId = 648;
    static constexpr int kAcknowledgeAllId = 651;
    static constexpr int kRaiseDateId = 654; // 655, 656: end and acknowledgement
    static constexpr int kExplainId = 2223;
    static constexpr int kExplanationId = 2228;
    static constexpr UINT_PTR kReminderTimer = 1;
    static constexpr UINT kReminderInterval = 1000;
    // A time field without a time.
    static constexpr const char* kNoTime = "     ";

    // Makes the window at once, hidden, over the main window, and makes its model the
    // program's event window. The state is the main window's (options, counters, rights).
    explicit CErrorMessWnd(CWnd* mainWindow);
    CErrorMessWnd(CWnd* mainWindow, CMainFrameState& state);
    ~CErrorMessWnd() override;

    CErrorMessModel& GetModel() { return m_model; }
    CColorListBox& GetList() { return m_list; }
    // TRUE after an event showed the window, until the operator hid it.
    BOOL IsShown() const { return m_shown; }

    // The main window's command that shows the window again: it may when the window exists
    // and is hidden, the project has event definitions and the user may work with alarms.
    BOOL IsShowCommandEnabled() const;
    void ShowAgain();

    // ---- the model's view
    void RecordAdded(CErrorMessOut& record, bool listRebuilt) override;
    void RecordsRemoving() override;
    void RecordDeleting(const CErrorMessOut& record) override;
    void RecordsRemoved() override;
    void RecordsChanged() override;
    void FiltersChanged(bool selectNewest) override;

    // The first line of an explanation: up to its first line break, " ..." when more follows.
    static CString FirstLineOf(const char* explanation);

protected:
    BOOL OnInitDialog() override;
    // Enter and Escape do nothing here.
    void OnOK() override {}
    void OnCancel() override {}
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnTimer(UINT_PTR id);
    void OnSize(UINT type, int cx, int cy);
    void OnGetMinMaxInfo(MINMAXINFO* info);
    void OnEnterIdle(UINT why, CWnd* who);
    void OnRButtonDblClk(UINT flags, CPoint point);
    void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    // Shows the window for an event that arrived.
    void ShowForEvent();
    CErrorMessOut* SelectedRecord() const;
    void UpdateControls();
    void UpdateCaption();
    void ShowTimes(const CErrorMessOut* record);
    void CheckClassButton();
    // Lists the records that pass the filters and selects `selected` when it is among them.
    void FillList(const CErrorMessOut* selected);
    void AddLine(CErrorMessOut& record);
    void PlaceControls(int cx, int cy);

    void OnAcknowledge();
    void OnAcknowledgeAll();
    void OnGroups();
    void OnExplain();
    void OnListDoubleClick();

    CWnd* m_pMainWindow;
    CErrorMessModel m_model;
    CColorListBox m_list;
    BOOL m_shown = FALSE;
    BOOL m_created = FALSE;
    bool m_flashed = false;
    CString m_caption;
    // Records the view holds on to across the model's changes: the selection to keep while the
    // list is rebuilt, and the record being acknowledged while its comment is asked.
    const CErrorMessOut* m_keptSelection = nullptr;
    CErrorMessOut* m_pending = nullptr;
    // Measured when the window opens.
    CSize m_minimumSize;
    CRect m_listMargins; // left, top, right to the client's edges; bottom unused
    CRect m_paneMargins; // left, right, bottom to the client's edges
    int m_paneHeight = 0;
    int m_paneGap = 0;
};

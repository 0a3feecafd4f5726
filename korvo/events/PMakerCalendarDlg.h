// CPMakerCalendarDlg: the one window in which schedules of process variables are made and
// changed. It edits a working copy of the program's schedules; edits reach the program's
// schedules (and the schedule file) when they are applied, at once while automatic apply is on,
// else by Apply. The main window makes it once (hidden) and afterwards only shows and hides
// it; it goes with the project.
#pragma once

#include "korvo/events/PMakerCalendarTestDlg.h"
#include "korvo/events/detail/PMCalendarColumn.h"
#include "korvo/events/detail/PMCalendarListCtrl.h"
#include "korvo/events/detail/PMCalendarTextFile.h"
#include "korvo/model/PMCalendarItemSetArray.h"
#include "korvo/tools/ButtonChg.h"
#include "korvo/tools/EditClock.h"
#include "korvo/tools/PMListAndEdit.h"
#include "korvo/util/ControlPos.h"

#include "platform/ui/Dialog.h"

#include <memory>
#include <vector>

class CPMaker;
class CPSortObArray;
class CStdioFile;

class CPMakerCalendarDlg : public CDialog
{
public:
    // What the dialog needs of the program above it: the schedule file stored from the
    // program's schedules, and the project's folder for the file dialogs.
    class Owner
    {
    public:
        virtual ~Owner() = default;
        virtual BOOL SaveScheduleFile() = 0;
        virtual CString GetProjectFolder() = 0;
    };

    // The choices of the change button: which attribute goes from the new-item row into the
    // selected items.
    enum ChangeChoice
    {
        kChangeBeginOffset,
        kChangeEnd,
        kChangeRepetition,
        kChangeType,
        kChangeHardness,
        kChangeStart,
        kChangeBegin,
        kChangeRepeatCount,
        kChangeValues,
        kChangeChoiceCount
    };

    // Makes the window at once, hidden and disabled; the dialog becomes the program's open
    // scheduling dialog until it is deleted.
    CPMakerCalendarDlg(CPSortObArray* byName, CPSortObArray* byComment, CWnd* parent, Owner* owner);
    ~CPMakerCalendarDlg() override;
    CPMakerCalendarDlg(const CPMakerCalendarDlg&) = delete;
    CPMakerCalendarDlg& operator=(const CPMakerCalendarDlg&) = delete;

    void ShowDialog();
    // Hides and disables the window (OK and Cancel never destroy it).
    void HideDialog();
    // New variable indexes (after the variables changed): the variable list keeps its order and
    // the remembered variable, the variable entries of the schedules are bound again by name to
    // the new variables, and the list is refilled when filtered.
    void SetVariableArrays(CPSortObArray* byName, CPSortObArray* byComment);
    // Remembers the selected variable by name (TRUE) or forgets it (FALSE), around the
    // stations sheet that rebuilds the variables.
    void KeepSelectedVariable(BOOL keep);
    // Import, move up and move down: off while run mode runs.
    void EnableRunLockedControls(BOOL enable);
    BOOL IsTestDialogOpen() const;

    // After every successful edit of the working copy.
    void NoteChange();
    // Apply (TRUE) or Discard (FALSE). FALSE when an apply was refused: then nothing changed.
    BOOL ApplyOrRevert(BOOL apply);
    // Every row again from the working copy (F5).
    void RefreshItemList();
    // The program's schedules stored while nothing is pending (or loaded): the working copy
    // takes them again.
    void TakeProgramSchedules();

    // Reads a text file into the working copy; writes the program's schedules as text.
    PMCalendarTextReadResult ReadTextFile(CStdioFile& file);
    BOOL WriteTextFile(CStdioFile& file);

    // Enter never closes the dialog (it passes only on control 3066); F3 edits values; F5
    // refills the list.
    BOOL PreTranslateMessage(MSG* msg) override;

    CPMaker* GetCurrentVariable() const { return m_pCurrent; }
    CPMCalendarItemSetArray& GetWorkingCopy() { return m_working; }
    CPMCalendarItem& GetEditRowItem() { return m_editItem; }

    BOOL m_bCreated = FALSE;
    BOOL m_bShown = FALSE;
    BOOL m_bInitialising = TRUE;
    BOOL m_bFilter = FALSE;
    Owner* m_pOwner;
    // The window that turns the run cycle (the program's main window by default).
    CWnd* m_pMainWindow = nullptr;

    CControlPosArray m_positions;
    CEditClock m_clock;
    CButtonChg m_change;
    CPMListAndEdit m_variables;
    CPMakerCalendarTestDlg m_testDialog;
    CPMCalendarListCtrl m_items;
    CPMCalendarListCtrlEdit m_editRow;

    static constexpr UINT_PTR kClockTimer = 101;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    void OnNewItem();
    void OnCopyToVariable();
    void OnTakeOver();
    void OnChangeSelected();
    void OnEnable();
    void OnDisable();
    void OnDelete();
    void OnMoveUp();
    void OnMoveDown();
    void OnEditValues();
    void OnApply();
    void OnDiscard();
    void OnImport();
    void OnExport();
    void OnTest();
    void OnFilterToggle();
    void OnVariableSelChanged();
    void OnNothing();
    void OnSize(UINT type, int cx, int cy);
    void OnEnterIdle(UINT why, CWnd* who);
    void OnDestroy();
    LRESULT OnWorkingCopyChanged(WPARAM wParam, LPARAM lParam);
    LRESULT OnAlignEditRow(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    void EnableSelected(BOOL enable);
    void MoveSelected(int places);
    // The rights rule for adding items to the current variable; FALSE after its message.
    BOOL CheckCurrentVariableRights();
    // The current variable's entry of the shared table, found or made, and bound to it.
    CPMName* CurrentEntry();
    // The selected rows in ascending order; empty after message 1502 when none is.
    std::vector<int> SelectedRowsOrTell();
    CPMCalendarItem* ItemAt(CPMCalendarListCtrl& list, int row);
    void SetApplyButtons(BOOL enable);
    // Copies the working copy into the program's schedules through the rights check and stores
    // the schedule file; FALSE (with the refused variables named, nothing stored) when refused.
    BOOL ApplyWorkingCopy();
    void ReloadWorkingCopy();
    void FitEditRowHeight();
    void StartClock();
    CString ProjectFolder() const;

    CPMCalendarItemSetArray m_working;
    CPMCalendarItem m_editItem;
    CPMaker* m_pCurrent = nullptr;
    CString m_strFilterName;
    CPSortObArray* m_pByName;
    CPSortObArray* m_pByComment;
    std::vector<std::unique_ptr<CPMCalendarColumn>> m_columns;
    CListCtrlColumnArray m_columnArray;
};

// The open scheduling dialog; null when none exists.
CPMakerCalendarDlg* GetPMCalendarDialog();
// New variable indexes before the old variables go: each bound entry of the table takes the
// variable of its name in the new index, or none; unbound entries stay unbound.
void RebindPMCalendarEntries(CPMNameArray& names, CPSortObArray* byName);
// Whether the working copy holds edits the program's schedules do not have yet.
BOOL IsPMCalendarPending();
// The program's schedules are about to be stored (FALSE) or were loaded (TRUE): the open
// dialog takes them again, on a store only while nothing is pending there, so a store never
// leaves the dialog's copy behind and pending edits stay in the dialog until applied.
void NotePMCalendarsStoredOrLoaded(BOOL afterLoad);

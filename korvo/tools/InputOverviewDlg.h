// CInputOverviewDlg: the modeless input overview of the main window. It lists every process
// variable of the project with its live value, quality and time; an operator with the right
// types values that are written at once or queued until applied or discarded. The list is
// sorted in eight orders, and its text goes to the clipboard or the printer.
#pragma once

#include "korvo/model/PSortObArray.h"
#include "korvo/tools/ButtonChg.h"
#include "korvo/tools/DialogPrn.h"
#include "korvo/tools/detail/EditEx.h"
#include "korvo/tools/detail/PMColumn.h"
#include "korvo/tools/detail/PMListCtrl.h"
#include "korvo/tools/detail/PMSort.h"

#include "platform/base/Array.h"

#include <memory>
#include <vector>

class CControlPos;
class CInpOverChange;
class CInputOverviewDlg;

class CEditInputOverviewRefreshPeriod : public CEditEx
{
public:
    explicit CEditInputOverviewRefreshPeriod(CInputOverviewDlg* overview) : m_pOverview(overview) {}
    void OnLeave() override;
    void OnEnterKey() override;

private:
    CInputOverviewDlg* m_pOverview;
};

class CInputOverviewDlg : public CDialogPrn
{
public:
    static constexpr LONG kNoRefresh = -1;
    static constexpr LONG kMaxPeriod = 86400000;
    static constexpr int kSortQuestionAbove = 500;
    // The output button's choices.
    static constexpr int kOutputClipboard = 0;
    static constexpr int kOutputFile = 1;
    static constexpr int kOutputPrinter = 2;
    // The run cycle's command, posted while a menu or box of the overview waits.
    static constexpr UINT kCmdRunCycle = 2220;

    // A hidden, disabled window over a copy of the variables (in the given order).
    CInputOverviewDlg(CPSortObArray* variables, CWnd* parent);
    ~CInputOverviewDlg() override;

    void ShowOverview();
    // Once per run cycle: refreshes when the period has passed.
    void RefreshIfDue();
    // Renews the live columns of the visible rows.
    void Refresh(BOOL redrawAll);

    // The period text: empty is no refresh; 0 to 86,400,000 ms; anything else keeps `period`.
    static void ParsePeriodText(CString text, LONG& period);
    // Takes the edit's text as the period and shows the period again.
    void TakePeriodText();

    // A value typed into a cell; TRUE when written or queued.
    BOOL TakeTypedText(int item, int column, const char* text);
    void OnCellChanged(BOOL changed);
    void ApplyChanges();
    void DiscardChanges();
    // Sorts by the order at that place of the order box.
    void SortBy(int order);
    // The list's text by the scope box: all, selected or visible rows.
    CString GetListText();
    void Output(int choice);
    // The folder the save dialog starts in (the project's).
    void SetProjectFolder(const CString& folder) { m_strProjectFolder = folder; }
    // New shown columns from the columns dialog; FALSE, rebuilding nothing, when they are the
    // shown columns in the same order.
    BOOL SetShownColumns(const CListCtrlColumnArray& columns);
    const CListCtrlColumnArray& GetAllColumns() const { return m_allColumns; }
    const CListCtrlColumnArray& GetShownColumns() const { return m_shownColumns; }
    // Shows or hides the controls below the list.
    void ToggleControls();

    BOOL IsShown() const { return m_bShown; }
    BOOL HasPendingChanges() const { return m_bChangesPending; }
    LONG GetRefreshPeriod() const { return m_nRefreshPeriod; }
    void SetRefreshPeriod(LONG period)
    {
        m_nRefreshPeriod = period;
        ShowPeriod();
    }
    int GetQueueLength() const { return static_cast<int>(m_queue.size()); }
    CPMColumn_Value& GetValueColumn() { return m_colValue; }
    CPSortObArray& GetVariables() { return m_variables; }
    CPMListCtrl& GetList() { return m_list; }

    BOOL m_bCreated = FALSE;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    BOOL PreTranslateMessage(MSG* msg) override;
    BOOL OnPreparePrinting(CPrintInfo* info) override;
    void OnBeginPrinting(CDC* dc, CPrintInfo* info) override;
    void OnPrint(CDC* dc, CPrintInfo* info) override;

    void OnSize(UINT type, int cx, int cy);
    void OnEnterIdle(UINT why, CWnd* who);
    LRESULT OnCaptionDoubleClick(WPARAM wParam, LPARAM lParam);
    void OnColumns();
    void OnAtOnce();
    void OnApply();
    void OnDiscard();
    void OnOutput();
    void OnSortChange();
    DECLARE_MESSAGE_MAP()

private:
    void ShowPeriod();
    void SaveListText();
    void SetChangesPending(BOOL pending);
    void ClearQueue();
    void Layout();
    BOOL IsShownColumn(const CPMColumn* column) const;

    BOOL m_bShown = FALSE;
    CPSortObArray m_variables;
    CPMListCtrl m_list;
    CButtonChg m_output;
    CEditInputOverviewRefreshPeriod m_period;
    LONG m_nRefreshPeriod = 1000;
    BOOL m_bInitialised = FALSE;
    BOOL m_bRefreshRunning = FALSE;
    BOOL m_bSettingColumns = FALSE;
    DWORD m_dwLastRefresh = 0;
    BOOL m_bWriteAtOnce = FALSE;
    BOOL m_bChangesPending = FALSE;
    std::vector<CInpOverChange*> m_queue;

    CPMColumn_Date m_colDate;
    CPMColumn_Time m_colTime;
    CPMColumn_Name m_colName;
    CPMColumn_Value m_colValue;
    CPMColumn_PhysicalUnit m_colUnit;
    CPMColumn_Quality m_colQuality;
    CPMColumn_Comment m_colComment;
    CPMColumn_Type m_colType;
    CPMColumn_Station m_colStation;
    CPMColumn_Buffer m_colBuffer;
    CPMColumn_Offset m_colOffset;
    CPMColumn_Bit m_colBit;
    CPMColumn_DDE_OPC_Item m_colItem;
    CListCtrlColumnArray m_allColumns;
    CListCtrlColumnArray m_shownColumns;

    std::vector<std::unique_ptr<CPMSort>> m_sorts;

    std::vector<std::unique_ptr<CControlPos>> m_layoutShown;
    std::vector<std::unique_ptr<CControlPos>> m_layoutHidden;
    BOOL m_bControlsShown = TRUE;
    BOOL m_bLayoutReady = FALSE;
    CString m_strProjectFolder;
};

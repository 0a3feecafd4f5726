// CSelectParamDlg: the modal dialog in which the user picks one process variable of the
// project from its name-sorted variable index, with a search field. Very large projects are
// shown a thousand variables at a time with the dialog's own scroll bar moving the window.
// The dialog keeps its place, size and column widths for the rest of the program's run.
#pragma once

#include "platform/ui/Dialog.h"

#include <functional>

class CListCtrl;
class CPMaker;
class CPSortObArray;

// What the dialog needs of the project document.
class SortedVariableSource
{
public:
    virtual ~SortedVariableSource() = default;
    // The document's index of every variable sorted by name, brought up to date first.
    virtual CPSortObArray& RebuildSortedByName() = 0;
};

class CSelectParamDlg : public CDialog
{
public:
    // More variables than this are shown in large-list mode.
    static constexpr int kLargeListThreshold = 100000;
    // Large-list mode: names shown at a time, and variables per scroll step.
    static constexpr int kWindowCount = 1000;
    static constexpr int kScrollStep = 10;
    // The value of a position that was never stored.
    static constexpr int kUnsetPosition = -10000;

    CSelectParamDlg(CWnd* parent, SortedVariableSource& source);

    // Put into the search field when the dialog opens.
    CString m_strInitialText;

    // The variable chosen with OK; null until then.
    CPMaker* GetChosen() const { return m_pChosen; }
    BOOL IsLargeList() const { return m_largeList; }
    // Large-list mode: the index of the first variable in the list.
    int GetFirstShown() const { return m_firstShown; }

    // What opens the information dialog of a variable (the main window installs it).
    using InfoHandler = std::function<void(CWnd* parent, CPMaker* variable)>;
    static void SetInfoHandler(InfoHandler handler);
    // Forgets the placement kept between openings and the info handler (a fresh start).
    static void ResetKeptState();
    // The kept place, size and column widths back to "never stored" (the state at program start).
    static void ForgetKeptPlacement();

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    void OnOK() override;
    void OnCancel() override;
    void OnVScroll(UINT code, UINT position, CScrollBar* scrollBar);
    void OnWindowPosChanged(WINDOWPOS* windowPos);
    void OnGetMinMaxInfo(MINMAXINFO* info);
    LRESULT OnRestorePlacement(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()

private:
    CListCtrl* List() const;
    // Empties the list and fills it from `first` on (everything outside large-list mode).
    void Fill(int first);
    // Selects the variable whose name shares the longest start with the search text.
    void Search();
    // The selected variable; null without a selection.
    CPMaker* SelectedVariable() const;
    void UpdateOk();
    void StoreColumnWidths();
    // Large-list mode: the window starts at `first` (limited to the index); refilled when moved.
    void MoveWindowStart(int first);

    CPSortObArray* m_pIndex;
    CPMaker* m_pChosen = nullptr;
    BOOL m_largeList = FALSE;
    int m_firstShown = 0;
    int m_scrollPosition = 0;
    // The width the list and the search field were last laid out for.
    int m_laidOutWidth = -1;
    // Set while the dialog itself changes the search field or the selection.
    bool m_quiet = false;
    // The kept place and size, applied once the dialog has been placed for showing.
    bool m_restorePending = false;
    RECT m_restore{};
};

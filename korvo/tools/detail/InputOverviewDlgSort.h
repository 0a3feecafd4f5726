// CInputOverviewDlgSort: the modal window shown while a worker thread sorts the input
// overview's variables; the worker ends it when the sort is done.
#pragma once

#include "platform/ui/Dialog.h"

#include <atomic>
#include <thread>

class CPMSort;
class CPSortObArray;

class CInputOverviewDlgSort : public CDialog
{
public:
    CInputOverviewDlgSort(CPMSort& sort, CPSortObArray& variables, CWnd* parent = nullptr);
    // Waits for the worker: the array must not go while it sorts.
    ~CInputOverviewDlgSort() override;

    BOOL IsDone() const { return m_done; }

protected:
    BOOL OnInitDialog() override;
    // Only the worker's own cancel ends the window: the array is not the list's before then.
    void OnCancel() override;
    void OnOK() override {}

private:
    CPMSort& m_sort;
    CPSortObArray& m_variables;
    std::thread m_worker;
    std::atomic<bool> m_done{false};
};

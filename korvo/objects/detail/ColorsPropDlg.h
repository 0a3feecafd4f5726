// CColorsPropDlg: the XY graph's colour table (dialog 145): its length (1 to 1000) and one
// colour at a time, chosen by its index.
#pragma once

#include "platform/base/Array.h"
#include "platform/ui/Dialog.h"

class CColorsPropDlg : public CDialog
{
    DECLARE_DYNAMIC(CColorsPropDlg)
public:
    static constexpr int kMaxColours = 1000;

    // Works on a copy of `colours`.
    CColorsPropDlg(CWnd* parent, const CDWordArray& colours);

    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    virtual void UpdateControls();

    // Growing appends black entries, shrinking drops entries from the end.
    void SetColourCount(int count);
    void SetCurrent(int index);

    CDWordArray m_colours;
    int m_nCurrent = 0;

private:
    BOOL m_updating = FALSE;
};

// CFindDlg: the object search's question: the text, what is searched (five choices) and the
// two match flags. Find ends the dialog with IDOK, after which the main window searches; with
// an empty text it does nothing.
#pragma once

#include "platform/base/String.h"
#include "platform/ui/Dialog.h"

class CFindDlg : public CDialog
{
public:
    explicit CFindDlg(CWnd* frame);

    BOOL m_bCase = FALSE;
    BOOL m_bWhole = FALSE;
    CString m_strText;
    int m_nKind = 0;

    // The search kind of a radio choice (0 to 4), and the flags of the two check boxes.
    static int SearchKindOf(int choice);
    int SearchFlags() const;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
};

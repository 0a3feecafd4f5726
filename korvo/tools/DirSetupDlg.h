// CDirSetupDlg: the program's four folders (program, archive, dearchive, data) as a copy the
// caller applies after OK. The edits show and take host paths; the members hold the system's
// form. A folder with a drive letter or network root, which this system cannot open, is
// refused with a message and the dialog stays open.
#pragma once

#include "platform/base/String.h"
#include "platform/ui/Dialog.h"

class CDirSetupDlg : public CDialog
{
public:
    static constexpr int kFolderCount = 4;
    explicit CDirSetupDlg(CWnd* parent = nullptr);

    // Program, archive, dearchive, data: the system's form.
    CString m_folders[kFolderCount];

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnOK() override;
    // The folder picker for the folder, titled by the edit's label.
    void Browse(int index);
};

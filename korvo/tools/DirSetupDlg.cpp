/*
 * Shows four folders in edits and writes them back on OK only when all four pass. kEditIds,
 * kBrowseIds and m_folders share one index, so the same number picks an edit, its browse button
 * and its folder. OnInitDialog puts the members into display form, Browse changes only the edit's
 * text, and OnOK converts the edits back with PosixToWin.
 */
#include "korvo/tools/DirSetupDlg.h"

#include "korvo/util/DirDialog.h"

#include "lang/Resource.h"

#include "platform/base/Path.h"
#include "platform/ui/ControlMessages.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Window.h"

#include <optional>

namespace
{
constexpr int kEditIds[CDirSetupDlg::kFolderCount] = {IDC_DIR_PROGRAM, IDC_DIR_ARCHIVE, IDC_DIR_DEARCHIVE,
                                                      IDC_DIR_DATA};
constexpr int kBrowseIds[CDirSetupDlg::kFolderCount] = {IDC_DIR_PROGRAM_BROWSE, IDC_DIR_ARCHIVE_BROWSE,
                                                        IDC_DIR_DEARCHIVE_BROWSE, IDC_DIR_DATA_BROWSE};
} // namespace

CDirSetupDlg::CDirSetupDlg(CWnd* parent) : CDialog(IDD_DIR_SETUP, parent) {}

BOOL CDirSetupDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    for (int i = 0; i < kFolderCount; ++i)
        SetDlgItemText(kEditIds[i], DisplayPath(m_folders[i].View()));
    return TRUE;
}

void CDirSetupDlg::Browse(int index)
{
    // The label is the window two places before the button: label, edit, button.
    CString title;
    if (CWnd* button = GetDlgItem(kBrowseIds[index]))
    {
        // The previous sibling follows the order of the controls in the dialog, so a control
        // inserted between label and button would change the title; when no such window exists the
        // title stays empty.
        HWND label = ::GetWindow(button->m_hWnd, GW_HWNDPREV);
        label = label ? ::GetWindow(label, GW_HWNDPREV) : nullptr;
        if (label)
        {
            char text[256] = {};
            ::GetWindowText(label, text, sizeof text);
            title = text;
            title.Remove('&');
        }
    }
    CString shown;
    GetDlgItemText(kEditIds[index], shown);
    shown.TrimLeft();
    // Text that does not convert makes the picker start with an empty path instead of keeping it
    // from opening.
    const std::optional<CString> start = PosixToWin(shown.GetString());
    CDirDialog dialog(title, start ? *start : CString(), CString(), this);
    if (dialog.DoModal())
        SetDlgItemText(kEditIds[index], DisplayPath(dialog.m_strPath.View()));
}

BOOL CDirSetupDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (HIWORD(wParam) == BN_CLICKED)
        for (int i = 0; i < kFolderCount; ++i)
            if (LOWORD(wParam) == kBrowseIds[i])
            {
                Browse(i);
                return TRUE;
            }
    return CDialog::OnCommand(wParam, lParam);
}

void CDirSetupDlg::OnOK()
{
    // Results wait here until all four are accepted: if the third is refused, the first two have
    // not yet reached m_folders.
    CString taken[kFolderCount];
    for (int i = 0; i < kFolderCount; ++i)
    {
        CString text;
        GetDlgItemText(kEditIds[i], text);
        // Blanks in front are typing slips; trailing ones may belong to the name.
        text.TrimLeft(' ');
        // An empty edit is accepted and stored as an empty folder, without going through
        // PosixToWin.
        const std::optional<CString> system =
            text.IsEmpty() ? std::optional<CString>(CString()) : PosixToWin(text.GetString());
        if (!system || HasDriveOrNetworkRoot(system->View()))
        {
            CString message;
            message.Format(IDS_DIR_SETUP_BAD_FOLDER, text.GetString());
            AfxMessageBox(message, MB_OK | MB_ICONSTOP);
            if (CWnd* edit = GetDlgItem(kEditIds[i]))
                edit->SetFocus();
            return;
        }
        taken[i] = *system;
    }
    for (int i = 0; i < kFolderCount; ++i)
        m_folders[i] = taken[i];
    EndDialog(IDOK);
}

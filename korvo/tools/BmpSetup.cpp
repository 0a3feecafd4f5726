/*
 * Lets the user move selected files of a path list to another folder while their file names stay.
 * Paths are held in m_paths in Windows form, shown through DisplayPath, and typed folders are
 * turned back with PosixToWin. OnInitDialog fills the list box in the order of m_paths, and the
 * other methods use a list index directly as an index into m_paths, so the list must stay unsorted
 * and both must change together. OnCommand leads the clicks and selection changes to the methods
 * that do the work.
 */
#include "korvo/tools/BmpSetup.h"

#include "korvo/util/DirDialog.h"

#include "lang/Resource.h"

#include "platform/base/File.h"
#include "platform/base/Path.h"
#include "platform/ui/ControlMessages.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace
{
CString LoadText(UINT id)
{
    CString text;
    text.LoadString(id);
    return text;
}
} // namespace

CBmpSetup::CBmpSetup(std::vector<CString> paths, CWnd* parent)
    : CDialog(IDD_BMP_SETUP, parent), m_paths(std::move(paths))
{}

CString CBmpSetup::FolderOf(const CString& path)
{
    // The later of the two separators wins: "C:\img\a.bmp" gives "C:\img\" and "C:a.bmp" gives
    // "C:". Without either, the folder is empty and the whole path is the file name.
    const int cut = std::max(path.ReverseFind('\\'), path.ReverseFind(':'));
    return cut >= 0 ? path.Left(cut + 1) : CString();
}

BOOL CBmpSetup::OnInitDialog()
{
    CDialog::OnInitDialog();
    auto* list = static_cast<CListBox*>(GetDlgItem(IDC_BMP_LIST));
    for (const CString& path : m_paths)
        list->AddString(DisplayPath(path.View()));
    // With no paths the folder fields stay as they are, and front() is not called on an empty
    // vector.
    if (!m_paths.empty())
    {
        const CString folder = DisplayPath(FolderOf(m_paths.front()).View());
        SetDlgItemText(IDC_BMP_FOLDER, folder);
        SetDlgItemText(IDC_BMP_ITEM_FOLDER, folder);
        list->SetSel(0, TRUE);
    }
    return TRUE;
}

void CBmpSetup::ShowCaretFolder()
{
    auto* list = static_cast<CListBox*>(GetDlgItem(IDC_BMP_LIST));
    const int caret = list->GetCaretIndex();
    // The caret's folder is shown for one selected entry or none; with two or more the field is
    // blank, as their folders may differ.
    if (list->GetSelCount() < 2 && caret >= 0 && caret < static_cast<int>(m_paths.size()))
        SetDlgItemText(IDC_BMP_ITEM_FOLDER,
                       DisplayPath(FolderOf(m_paths[static_cast<size_t>(caret)]).View()));
    else
        SetDlgItemText(IDC_BMP_ITEM_FOLDER, "");
}

void CBmpSetup::Browse()
{
    CString shown;
    GetDlgItemText(IDC_BMP_FOLDER, shown);
    // Trailing slashes go, but a lone "/" stays: "/data//" becomes "/data".
    while (shown.GetLength() > 1 && shown.Right(1) == "/")
        shown = shown.Left(shown.GetLength() - 1);
    const std::optional<CString> start = PosixToWin(shown.GetString());
    CDirDialog dialog(LoadText(IDS_BMP_BROWSE), start ? *start : CString(), CString(), this);
    // Picking a folder only fills the field; no path changes until Apply. Cancelling leaves the
    // field as it was.
    if (dialog.DoModal())
        SetDlgItemText(IDC_BMP_FOLDER, DisplayPath(dialog.m_strPath.View()) + "/");
}

void CBmpSetup::Apply()
{
    SetDlgItemText(IDC_BMP_MESSAGE, "");
    CString typed;
    GetDlgItemText(IDC_BMP_FOLDER, typed);
    if (typed.IsEmpty())
        return;
    // Exactly one separator at the end, whatever was typed.
    while (!typed.IsEmpty() && (typed.Right(1) == "/" || typed.Right(1) == "\\"))
        typed = typed.Left(typed.GetLength() - 1);
    // Text made only of separators is empty by now and means the root, which is why the folder
    // check below passes over it.
    std::optional<CString> folder =
        typed.IsEmpty() ? std::optional<CString>("\\") : PosixToWin(typed.GetString());
    CFileStatus status;
    // The folder must exist; the program's working folder is not changed to find out.
    if (!folder || (!typed.IsEmpty() &&
                    (!CFile::GetStatus(*folder, status) || (status.m_attribute & CFile::directory) == 0)))
    {
        SetDlgItemText(IDC_BMP_MESSAGE, LoadText(IDS_BMP_NO_FOLDER));
        if (CWnd* edit = GetDlgItem(IDC_BMP_FOLDER))
            edit->SetFocus();
        // Leaving here, before the loop, keeps all paths unchanged when the folder is refused.
        return;
    }
    // The file name is joined on directly, so the folder has to end in a separator.
    if (folder->Right(1) != "\\")
        *folder += "\\";
    CString shown = DisplayPath(folder->View());
    if (shown.Right(1) != "/")
        shown += "/";
    SetDlgItemText(IDC_BMP_FOLDER, shown);
    auto* list = static_cast<CListBox*>(GetDlgItem(IDC_BMP_LIST));
    for (int i = 0; i < static_cast<int>(m_paths.size()); ++i)
    {
        // GetSel gives a positive value for a selected entry, 0 for an unselected one and -1 on
        // error.
        if (list->GetSel(i) <= 0)
            continue;
        CString& path = m_paths[static_cast<size_t>(i)];
        // With the folder "D:\new\", "C:\old\a.bmp" loses its first 7 characters and becomes
        // "D:\new\a.bmp".
        path = *folder + path.Mid(FolderOf(path).GetLength());
        // A list box cannot change an entry's text in place. Deleting and inserting at the same
        // index keeps the list in step with m_paths, and the selection lost with the old entry is
        // set again.
        list->DeleteString(i);
        list->InsertString(i, DisplayPath(path.View()));
        list->SetSel(i, TRUE);
    }
    ShowCaretFolder();
}

BOOL CBmpSetup::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam);
    const WORD code = HIWORD(wParam);
    if (id == IDC_BMP_LIST && code == LBN_SELCHANGE)
        ShowCaretFolder();
    else if (id == IDC_BMP_BROWSE && code == BN_CLICKED)
        Browse();
    else if (id == IDC_BMP_APPLY && code == BN_CLICKED)
        Apply();
    else if (id == IDC_BMP_CLEAR && code == BN_CLICKED)
    {
        // Index -1 addresses all entries at once. A selection changed by code sends no
        // LBN_SELCHANGE, so the folder field is refreshed by hand.
        static_cast<CListBox*>(GetDlgItem(IDC_BMP_LIST))->SetSel(-1, FALSE);
        ShowCaretFolder();
    }
    else
        return CDialog::OnCommand(wParam, lParam);
    return TRUE;
}

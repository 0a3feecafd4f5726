// The properties dialog of a project entry or a recipe variant.
#include "korvo/events/SecGrPro.h"

#include "korvo/screens/MessageDialog.h"
#include "korvo/util/MirrorFile.h"
#include "korvo/util/ProgramLog.h"

#include "lang/Resource.h"
#include "lang/ids/Events.h"

#include "platform/base/Exception.h"
#include "platform/base/File.h"
#include "platform/base/Path.h"
#include "platform/ui/ControlMessages.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/StandardIds.h"
#include "platform/ui/Window.h"

#include <cctype>
#include <filesystem>
#include <system_error>
#include <vector>

// Edits the name and path of one entry and, for a new variant under automatic names, first claims
// a free numbered data file on disk. The claim is made while the dialog opens: a folder listing
// gives the lowest free number, and an empty file created under it keeps the number taken from
// then on. OK copies both fields into the public members for the caller to read. The dialog does
// not remove the reserved file itself, so after Cancel or a refused entry the caller has to pass
// m_strReserved to RemoveReservedDataFile.
static_assert(IDD_RECIPE_ENTRY == 624);

int FindFreeDataFileNumber(const char* folder)
{
    // One flag for each number, filled from a single listing; asking the disk number by number
    // could take 99999 lookups.
    std::vector<bool> taken(CSecGrPro::kLastAutomaticNumber + 1, false);
    const std::optional<std::string> host = WinToPosix(folder ? folder : "");
    if (host)
    {
        // With an error code the iterator does not throw: a folder that cannot be listed ends the
        // loop at once and gives 0, like an empty one. ReserveAutomaticName therefore looks at the
        // file itself before it creates it.
        std::error_code error;
        for (std::filesystem::directory_iterator it(host->empty() ? "." : *host, error), end;
             !error && it != end; it.increment(error))
        {
            // Only the names the generator makes: five digits and ".KDF".
            const std::string name = it->path().filename().string();
            if (name.size() != 9 || name.compare(5, 4, ".KDF") != 0)
                continue;
            int number = 0;
            bool digits = true;
            for (int i = 0; i < 5; ++i)
            {
                // Other characters make `number` meaningless, but `digits` then stays false and
                // the value is dropped. 00042.KDF gives 42; 99999.KDF has valid digits but lies
                // past the table and must not index it.
                digits &= std::isdigit(static_cast<unsigned char>(name[i])) != 0;
                number = number * 10 + (name[i] - '0');
            }
            if (digits && number <= CSecGrPro::kLastAutomaticNumber)
                taken[number] = true;
        }
    }
    // The lowest gap wins: with 00000, 00001 and 00003 present the result is 2.
    for (int number = 0; number <= CSecGrPro::kLastAutomaticNumber; ++number)
        if (!taken[number])
            return number;
    return -1;
}

void RemoveReservedDataFile(const char* path)
{
    CFileStatus status;
    if (!path || !*path || !CFile::GetStatus(path, status) || status.m_size != 0 ||
        (status.m_attribute & CFile::directory) != 0)
        return;
    try
    {
        CFile::Remove(path);
    }
    catch (const CFileException&)
    {
        // Left behind: an empty file harms nothing.
    }
}

CSecGrPro::CSecGrPro(CWnd* parent, const char* name, const char* path, int kind, BOOL automaticNames,
                     BOOL newEntry, const char* dataFolder)
    : CDialog(IDD_RECIPE_ENTRY, parent), m_strName(name ? name : ""), m_strPath(path ? path : ""),
      m_nKind(kind), m_bAutomaticNames(automaticNames), m_bNewEntry(newEntry),
      m_strDataFolder(dataFolder ? dataFolder : "")
{}

BOOL CSecGrPro::OnInitDialog()
{
    CDialog::OnInitDialog();
    CString title;
    title.LoadString(m_nKind == kProject ? IDS_RECIPE_PROJECT_TITLE : IDS_RECIPE_VARIANT_TITLE);
    SetWindowText(title);
    // Only variants take automatic names; for a project the flag has no effect and the path stays
    // editable.
    const bool automatic = m_nKind == kVariant && m_bAutomaticNames;
    bool pathEditable = !automatic;
    if (automatic && m_bNewEntry)
    {
        ReserveAutomaticName();
        // Without a free name the user names the file.
        pathEditable = m_strReserved.IsEmpty();
    }
    SetDlgItemText(IDC_RECIPE_ENTRY_NAME, m_strName);
    SetDlgItemText(IDC_RECIPE_ENTRY_PATH, m_strPath);
    if (CWnd* edit = GetDlgItem(IDC_RECIPE_ENTRY_PATH))
        edit->EnableWindow(pathEditable);
    return TRUE;
}

void CSecGrPro::ReserveAutomaticName()
{
    // The mirror file would replace a file made meanwhile under the same name: the name is
    // looked at once more just before it is taken.
    CString path;
    CFileStatus status;
    // The path is empty on the first pass, so one search always runs. Another follows only when a
    // file has turned up under the name since the listing, three searches at most.
    for (int attempt = 0; attempt < 3 && (path.IsEmpty() || CFile::GetStatus(path, status)); ++attempt)
    {
        const int number = FindFreeDataFileNumber(m_strDataFolder);
        if (number < 0)
        {
            ShowMessageDialogId(this, IDP_RECIPE_NO_FREE_NAME, MB_OK | MB_ICONEXCLAMATION);
            return;
        }
        CString name;
        name.Format("%05d.KDF", number);
        path = JoinPath(m_strDataFolder, name);
    }
    // Still taken after the last search: m_strReserved stays empty, and OnInitDialog then opens
    // the path field.
    if (CFile::GetStatus(path, status))
        return;
    // Set before the file is made, so after a failure the user still sees the proposed path and
    // can change it.
    m_strPath = path;
    CMyMirrorFile file;
    CFileException error;
    CString failure;
    if (!file.Open(path, CFile::modeCreate | CFile::modeWrite, &error))
    {
        failure = error.GetErrorText();
    }
    else
    {
        try
        {
            // Close can throw as well, so the name counts as reserved only after it has succeeded.
            file.Close();
            m_strReserved = path;
            return;
        }
        catch (const CException& thrown)
        {
            file.Abort();
            failure = thrown.GetErrorText();
        }
    }
    ShowMessageDialog(this, failure, MB_OK | MB_ICONEXCLAMATION);
    if (CLogErrorArray* log = GetProgramLog())
        log->AddError(failure);
}

void CSecGrPro::Browse()
{
    CString path;
    // Starts from the text in the field, since m_strPath does not follow what the user types until
    // OK.
    GetDlgItemText(IDC_RECIPE_ENTRY_PATH, path);
    CString filter;
    filter.LoadString(m_nKind == kProject ? IDS_PROJECT_FILE_FILTER : IDS_DATA_FILE_FILTER);
    CString title;
    title.LoadString(IDS_RECIPE_BROWSE_TITLE);
    CFileDialog dialog(TRUE, m_nKind == kProject ? "KPR" : "KDF", path,
                       OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY, filter, this);
    // The structure keeps only a pointer, so `title` has to live until DoModal returns.
    dialog.m_ofn.lpstrTitle = title;
    if (dialog.DoModal() == IDOK)
        SetDlgItemText(IDC_RECIPE_ENTRY_PATH, dialog.GetPathName());
}

BOOL CSecGrPro::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (HIWORD(wParam) == BN_CLICKED)
    {
        switch (LOWORD(wParam))
        {
        case IDC_RECIPE_ENTRY_BROWSE:
            Browse();
            return TRUE;
        case IDOK:
            // The controls are gone once DoModal has returned, so the texts are copied out here.
            // Neither is checked; a duplicate name is for the caller to refuse.
            GetDlgItemText(IDC_RECIPE_ENTRY_NAME, m_strName);
            GetDlgItemText(IDC_RECIPE_ENTRY_PATH, m_strPath);
            EndDialog(IDOK);
            return TRUE;
        default:
            break;
        }
    }
    return CDialog::OnCommand(wParam, lParam);
}

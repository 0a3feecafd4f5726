// The project information dialog and its worker.
#include "korvo/app/ProjectInfo.h"

#include "korvo/project/KorvolibDoc.h"
#include "korvo/project/ProjectContent.h"
#include "korvo/screens/OneItem.h"
#include "korvo/screens/OnePage.h"

#include "lang/Resource.h"

#include "platform/ui/StandardIds.h"
#include "platform/ui/WindowMessage.h"

#include <numeric>

// The snapshot is complete before the worker exists, which starts only in OnInitDialog. The worker
// therefore needs neither the document nor a lock on it.
CProjectInfo::CProjectInfo(CWnd* parent, const CKorvolibDoc& document, const CString& layoutFolder)
    : CDialog(IDD_PROJECT_INFO, parent), m_snapshot(TakeSnapshot(document, layoutFolder))
{}

// Destroying a std::thread that is still joinable ends the program, so the worker is joined first.
CProjectInfo::~CProjectInfo()
{
    JoinWorker();
}

ProjectInfoSnapshot CProjectInfo::TakeSnapshot(const CKorvolibDoc& document, const CString& layoutFolder)
{
    const CProjectContent& content = document.Content();
    ProjectInfoSnapshot snapshot;
    snapshot.files[0] = document.m_projectPath;
    snapshot.files[1] = content.m_systemPath;
    snapshot.files[2] = content.m_dataFilePath;
    snapshot.files[3] = document.m_layoutPath;
    snapshot.baseFolder = document.m_folder;
    snapshot.pathMode = content.m_relativePaths;
    snapshot.separateLayoutFolder = !layoutFolder.IsEmpty();
    snapshot.stations = content.m_stations.GetSize();
    snapshot.variables = content.m_allVariables.GetSize();
    snapshot.messages = content.m_events.GetSize();
    // Counts the list's entries, including null ones that the loop below skips.
    snapshot.pages = content.m_pages.GetSize();
    for (int p = 0; p < content.m_pages.GetSize(); ++p)
    {
        const auto* page = static_cast<const COnePage*>(content.m_pages.GetAt(p));
        if (!page)
            continue;
        for (int i = 0; i < page->GetItemCount(); ++i)
        {
            const COneItem* item = page->GetItem(i);
            // A null item still gets an entry, so it counts as an item with no objects. Items with
            // 3, none and 2 objects give {3, 0, 2}: three items, five objects.
            snapshot.objectsPerItem.push_back(item ? item->GetObjectCount() : 0);
        }
    }
    return snapshot;
}

CString CProjectInfo::ShowPath(const ProjectInfoSnapshot& snapshot, int file)
{
    const CString& path = snapshot.files[file];
    // Files 0 to 2 may always be shortened; file 3, the work list, only when it has no separate
    // folder.
    const BOOL inBase = file < 3 || !snapshot.separateLayoutFolder;
    const int baseLength = snapshot.baseFolder.GetLength();
    if (!snapshot.pathMode || !inBase || baseLength == 0 || path.GetLength() < baseLength ||
        path.Left(baseLength).CompareNoCase(snapshot.baseFolder) != 0)
        return path;
    CString shown;
    // With the base "C:\plant", the path "C:\PLANT\a.dat" is shown as "[C:\plant]\a.dat". The case
    // is ignored, and the brackets show the base as stored.
    shown.Format("[%s]%s", snapshot.baseFolder.GetString(), path.Mid(baseLength).GetString());
    return shown;
}

// Writes plain members without a lock. The window's thread may read them only after JoinWorker.
void CProjectInfo::CountContents()
{
    m_strProjectFile = ShowPath(m_snapshot, 0);
    m_strDescFile = ShowPath(m_snapshot, 1);
    m_strDataFile = ShowPath(m_snapshot, 2);
    m_strLayoutFile = ShowPath(m_snapshot, 3);
    m_nStations = m_snapshot.stations;
    m_nVariables = m_snapshot.variables;
    m_nMessages = m_snapshot.messages;
    m_nPages = m_snapshot.pages;
    m_nItems = static_cast<int>(m_snapshot.objectsPerItem.size());
    m_nObjects = std::accumulate(m_snapshot.objectsPerItem.begin(), m_snapshot.objectsPerItem.end(), 0);
}

BOOL CProjectInfo::OnInitDialog()
{
    m_bReady = FALSE;
    if (CWnd* ok = GetDlgItem(IDOK))
        ok->EnableWindow(FALSE);
    // The handle is copied on the window's thread, so the worker does not read m_hWnd itself.
    const HWND window = m_hWnd;
    // PostMessage does not wait for the window. A sent message would deadlock, because its handler
    // joins this thread.
    m_worker = std::thread([this, window] {
        CountContents();
        ::PostMessage(window, WM_COMMAND, kCountsReady, 0);
    });
    return CDialog::OnInitDialog();
}

BOOL CProjectInfo::OnCommand(WPARAM wParam, LPARAM lParam)
{
    switch (LOWORD(wParam))
    {
    case IDOK:
    case IDCANCEL:
        if (m_bReady)
            EndDialog(LOWORD(wParam));
        // Returning TRUE even when not ready keeps the base class from closing the dialog.
        return TRUE;
    case kCountsReady:
        // A repeated command changes nothing once the contents are shown.
        if (!m_bReady)
            ShowContents();
        return TRUE;
    default:
        return CDialog::OnCommand(wParam, lParam);
    }
}

void CProjectInfo::ShowContents()
{
    // The worker posted its command as its last step.
    JoinWorker();
    SetDlgItemText(IDC_INFO_PROJECT_FILE, m_strProjectFile);
    SetDlgItemText(IDC_INFO_DESCRIPTION_FILE, m_strDescFile);
    SetDlgItemText(IDC_INFO_DATA_FILE, m_strDataFile);
    SetDlgItemText(IDC_INFO_LAYOUT_FILE, m_strLayoutFile);
    const int counts[] = {m_nStations, m_nVariables, m_nMessages, m_nPages, m_nItems, m_nObjects};
    // The six controls need consecutive IDs from IDC_INFO_STATIONS on, in the order of the array.
    for (int i = 0; i < 6; ++i)
        SetDlgItemInt(IDC_INFO_STATIONS + i, static_cast<UINT>(counts[i]), TRUE);
    if (CWnd* ok = GetDlgItem(IDOK))
        ok->EnableWindow(TRUE);
    // From here on OK and Cancel close the dialog.
    m_bReady = TRUE;
}

void CProjectInfo::JoinWorker()
{
    // False before the start and after the first join, so ShowContents and the destructor can both
    // call this.
    if (m_worker.joinable())
        m_worker.join();
}

// CDirDialog: the root check, the browser's notifications and the chosen folder.
#include "korvo/core/DirDialog.h"

#include "platform/base/FileSystem.h"
#include "platform/ui/Wnd.h"

#include <mutex>

namespace korvo::core
{
namespace
{
// Lets the user choose a folder through a browser function installed with SetFolderBrowser.
// DoModal checks the root, passes the dialog itself to the browser for its notifications and keeps
// the chosen path. Without an installed browser it returns FALSE.
std::mutex g_mutex;
FolderBrowser g_browser;
} // namespace

void SetFolderBrowser(FolderBrowser browser)
{
    std::lock_guard lock(g_mutex);
    g_browser = std::move(browser);
}
} // namespace korvo::core

CDirDialog::CDirDialog(CString title, CString initialFolder, CString root, CWnd* parent)
    : m_pParent(parent), m_strTitle(title), m_strRoot(root), m_strInitialFolder(initialFolder)
{}

BOOL CDirDialog::DoModal()
{
    // A root must name a folder that is there; otherwise nothing is shown.
    if (!m_strRoot.IsEmpty())
    {
        const DWORD attributes = ::GetFileAttributes(m_strRoot);
        if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
            return FALSE;
    }
    korvo::core::FolderBrowser browser;
    {
        std::lock_guard lock(korvo::core::g_mutex);
        // Copied under the lock but called after it is released, so SetFolderBrowser is not
        // blocked while the browser is open.
        browser = korvo::core::g_browser;
    }
    if (!browser)
        return FALSE;
    FolderBrowserItem chosen;
    if (!browser(AfxGetSafeHwnd(m_pParent), m_strTitle, m_strRoot, *this, chosen))
        return FALSE;
    // The image is taken over even when the choice has no path; m_strPath changes only when
    // DoModal returns TRUE.
    m_nImage = chosen.image;
    if (chosen.path.IsEmpty())
        return FALSE;
    m_strPath = chosen.path;
    return TRUE;
}

void CDirDialog::OnInitialized(CFolderBrowserSite& site, const FolderBrowserItem& selection)
{
    if (!m_strInitialFolder.IsEmpty())
    {
        // The selection passed in is about to be replaced, so OK and the status text are not set
        // from it.
        site.SetSelection(m_strInitialFolder);
        return;
    }
    OnSelectionChanged(site, selection);
}

void CDirDialog::OnSelectionChanged(CFolderBrowserSite& site, const FolderBrowserItem& selection)
{
    // An item without a path cannot be chosen.
    if (selection.path.IsEmpty())
    {
        site.EnableOk(FALSE);
        site.SetStatusText("");
        return;
    }
    site.EnableOk(TRUE);
    site.SetStatusText(selection.path);
}

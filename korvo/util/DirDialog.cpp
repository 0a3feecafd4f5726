// CDirDialog: the root check, the browser's notifications and the chosen folder.
#include "korvo/util/DirDialog.h"

#include "platform/base/FileSystem.h"
#include "platform/base/Path.h"
#include "platform/ui/FolderDialog.h"
#include "platform/ui/Wnd.h"

#include <mutex>

namespace korvo::util
{
namespace
{
std::mutex g_mutex;
FolderBrowser g_browser;

// The root folder or one below it; every folder without a root.
bool InsideRoot(const CString& folder, CString root)
{
    if (root.IsEmpty())
        return true;
    if (folder.IsEmpty())
        return false;
    while (root.GetLength() > 1 && root[root.GetLength() - 1] == '\\')
        root = root.Left(root.GetLength() - 1);
    if (folder == root)
        return true;
    const CString below = root == "\\" ? root : root + "\\";
    return folder.GetLength() > below.GetLength() && folder.Left(below.GetLength()) == below;
}

// The dialog's requests to the platform's folder chooser.
class FolderDialogSite final : public CFolderBrowserSite
{
public:
    explicit FolderDialogSite(CFolderDialog& dialog) : m_dialog(dialog) {}
    void SetSelection(const CString& path) override { m_dialog.SetSelection(path); }
    void EnableOk(BOOL enable) override { m_dialog.EnableOK(enable); }
    void SetStatusText(const CString& text) override { m_dialog.SetStatusText(text); }

private:
    CFolderDialog& m_dialog;
};

// The platform's folder chooser as the browser. Its tree holds file-system folders only; with
// a root, a folder outside it is what an item without a path is to the shell's browser.
BOOL BrowseWithFolderDialog(HWND owner, const CString& title, const CString& root, CDirDialog& dirDialog,
                            FolderBrowserItem& chosen)
{
    CFolderDialog dialog(title, nullptr, CWnd::FromHandle(owner));
    dialog.SetCallback([&dirDialog, &root](CFolderDialog& running, UINT event, const CString& folder) {
        FolderDialogSite site(running);
        const FolderBrowserItem item{InsideRoot(folder, root) ? folder : CString(), 0};
        if (event == BFFM_INITIALIZED)
            dirDialog.OnInitialized(site, item);
        else
            dirDialog.OnSelectionChanged(site, item);
    });
    if (dialog.DoModal() != IDOK)
        return FALSE;
    const CString folder = dialog.GetFolderPath();
    chosen = FolderBrowserItem{InsideRoot(folder, root) ? folder : CString(), 0};
    return TRUE;
}
} // namespace

void SetFolderBrowser(FolderBrowser browser)
{
    std::lock_guard lock(g_mutex);
    g_browser = std::move(browser);
}
} // namespace korvo::util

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
    korvo::util::FolderBrowser browser;
    {
        std::lock_guard lock(korvo::util::g_mutex);
        browser = korvo::util::g_browser;
    }
    if (!browser)
        browser = korvo::util::BrowseWithFolderDialog;
    FolderBrowserItem chosen;
    if (!browser(AfxGetSafeHwnd(m_pParent), m_strTitle, m_strRoot, *this, chosen))
        return FALSE;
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
    // The status line shows the folder as the user knows it from the host.
    site.SetStatusText(DisplayPath(selection.path.GetString()));
}

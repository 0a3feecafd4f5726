// CDirDialog: choosing a folder in a folder browser, optionally rooted at a folder and opened
// at a preselected one. Only file-system folders can be chosen: while the selection is an item
// without a path the browser's OK is disabled and its status text is empty; otherwise the
// status text shows the path.
//
// The browser is the platform's folder chooser (CFolderDialog), whose tree holds file-system
// folders only; with a root, folders outside it count as items without a path (the chooser's
// tree itself starts at the top). SetFolderBrowser puts another browser in its place.
#pragma once

#include "platform/base/String.h"
#include "platform/ui/WinUser.h"

#include <functional>

class CWnd;

// What the browser tells the dialog about an item: its file-system path, or empty for an item
// without one (a printer, the network), and the image its list shows.
struct FolderBrowserItem
{
    CString path;
    int image = 0;
};

// What the dialog may do to the browser from its notifications.
class CFolderBrowserSite
{
public:
    virtual ~CFolderBrowserSite() = default;
    virtual void SetSelection(const CString& path) = 0;
    virtual void EnableOk(BOOL enable) = 0;
    virtual void SetStatusText(const CString& text) = 0;
};

class CDirDialog
{
public:
    CDirDialog(CString title, CString initialFolder, CString root, CWnd* parent);
    virtual ~CDirDialog() = default;

    // TRUE with m_strPath set when a file-system folder was chosen. A root that names no
    // existing folder returns FALSE at once, without a browser.
    BOOL DoModal();

    // The browser's notifications.
    virtual void OnInitialized(CFolderBrowserSite& site, const FolderBrowserItem& selection);
    virtual void OnSelectionChanged(CFolderBrowserSite& site, const FolderBrowserItem& selection);

    CWnd* m_pParent;
    CString m_strTitle;
    CString m_strRoot;
    CString m_strInitialFolder;
    CString m_strPath;
    int m_nImage = 0;
};

namespace korvo::util
{
// A folder browser: shows itself for the owner with the title, starting at the root (empty:
// the top), tells the dialog of its initialisation and of every selection, and gives the
// chosen item; FALSE when cancelled.
using FolderBrowser = std::function<BOOL(HWND owner, const CString& title, const CString& root,
                                         CDirDialog& dialog, FolderBrowserItem& chosen)>;
// An empty function brings the platform's folder chooser back.
void SetFolderBrowser(FolderBrowser browser);
} // namespace korvo::util

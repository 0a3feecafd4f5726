// CFolderDialog: choosing a folder, the platform's side of the shell's folder browser. A
// prompt above a tree of the file system's folders, a status line under it, OK and Cancel.
// The program's callback hears when the dialog is ready (BFFM_INITIALIZED, to set the
// selection or the status) and each time the selection changes (BFFM_SELCHANGED); from it
// the program may disable OK for a folder it cannot take. Folders go in and come out in the
// system's form ("\home\korvo\data").
#pragma once

#include "platform/base/String.h"
#include "platform/ui/CommonDialog.h"

#include <functional>

// Events of the callback.
constexpr UINT BFFM_INITIALIZED = 1;
constexpr UINT BFFM_SELCHANGED = 2;

class CFolderDialog;
using FolderDialogCallback = std::function<void(CFolderDialog& dialog, UINT event, const CString& folder)>;

// The dialog as a user works it, for the hook: folders are chosen (the program's callback
// runs as when the user chooses them), the OK button and the status line can be looked at.
class FolderDialogSession
{
public:
    virtual ~FolderDialogSession() = default;
    // A folder in the system's form; FALSE when there is no such folder (nothing changes).
    virtual BOOL Select(LPCSTR folder) = 0;
    virtual CString Selection() const = 0;
    virtual BOOL IsOKEnabled() const = 0;
    virtual CString StatusText() const = 0;
    virtual CString Prompt() const = 0;
};
// TRUE presses OK (refused, as a cancel, while OK is disabled); FALSE cancels.
using FolderDialogHook = std::function<BOOL(FolderDialogSession& session)>;
void SetFolderDialogHook(FolderDialogHook hook);

class CFolderDialog : public CCommonDialog
{
    DECLARE_DYNAMIC(CFolderDialog)
public:
    explicit CFolderDialog(LPCSTR prompt = nullptr, LPCSTR initialFolder = nullptr, CWnd* parent = nullptr,
                           LPCSTR title = nullptr);
    ~CFolderDialog() override;

    void SetCallback(FolderDialogCallback callback) { m_callback = std::move(callback); }
    // IDOK with the chosen folder, IDCANCEL.
    INT_PTR DoModal() override;
    CString GetFolderPath() const { return m_folder; }

    // While the dialog runs, from the callback.
    void SetSelection(LPCSTR folder);
    void EnableOK(BOOL enable = TRUE);
    void SetStatusText(LPCSTR text);

    class Run;

private:
    CString m_prompt;
    CString m_title;
    CString m_initial;
    CString m_folder;
    FolderDialogCallback m_callback;
    Run* m_run = nullptr;
};

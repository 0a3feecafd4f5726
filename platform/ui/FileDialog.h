// CFileDialog: choosing a file to open or a name to save under. The filter is the class
// library's "Name|*.ext;*.ex2|Name|*.*||"; the default extension is added to a name typed
// without one; OFN_FILEMUSTEXIST and OFN_PATHMUSTEXIST refuse names that do not exist and
// OFN_OVERWRITEPROMPT asks before an existing file is replaced (each with a message box, then
// the dialog again). Paths go in and come out in the system's form ("\home\korvo\a.kpr").
#pragma once

#include "platform/base/String.h"
#include "platform/ui/CommonDialog.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

constexpr DWORD OFN_READONLY = 0x00000001;
constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002;
constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
constexpr DWORD OFN_NOCHANGEDIR = 0x00000008;
constexpr DWORD OFN_SHOWHELP = 0x00000010;
constexpr DWORD OFN_ENABLEHOOK = 0x00000020;
constexpr DWORD OFN_NOVALIDATE = 0x00000100;
constexpr DWORD OFN_ALLOWMULTISELECT = 0x00000200;
constexpr DWORD OFN_EXTENSIONDIFFERENT = 0x00000400;
constexpr DWORD OFN_PATHMUSTEXIST = 0x00000800;
constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000;
constexpr DWORD OFN_CREATEPROMPT = 0x00002000;
constexpr DWORD OFN_NOREADONLYRETURN = 0x00008000;
constexpr DWORD OFN_NOTESTFILECREATE = 0x00010000;
constexpr DWORD OFN_EXPLORER = 0x00080000;
constexpr DWORD OFN_LONGNAMES = 0x00200000;

struct OPENFILENAME
{
    DWORD lStructSize;
    HWND hwndOwner;
    HINSTANCE hInstance;
    // Pairs of texts, each ended by '\0', the list by another.
    LPCSTR lpstrFilter;
    LPSTR lpstrCustomFilter;
    DWORD nMaxCustFilter;
    // 1 for the first filter.
    DWORD nFilterIndex;
    // In: the initial name; out: the chosen path (several, '\0'-separated after the folder,
    // with OFN_ALLOWMULTISELECT).
    LPSTR lpstrFile;
    DWORD nMaxFile;
    LPSTR lpstrFileTitle;
    DWORD nMaxFileTitle;
    LPCSTR lpstrInitialDir;
    LPCSTR lpstrTitle;
    DWORD Flags;
    WORD nFileOffset;
    WORD nFileExtension;
    LPCSTR lpstrDefExt;
    LPARAM lCustData;
};

// What the dialog would ask, and the answer a hook gives: host paths (as the toolkit's dialog
// gives them), the filter chosen (1-based).
struct FileDialogRequest
{
    BOOL open = TRUE;
    HWND owner = nullptr;
    CString title;
    std::vector<std::pair<CString, CString>> filters; // name, patterns ("*.kpr;*.kp2")
    DWORD filterIndex = 1;
    CString defaultExtension;
    std::string initialFolder; // host form, may be empty
    std::string initialName;   // the name only
    DWORD flags = 0;

    std::vector<std::string> chosen;
    DWORD chosenFilter = 1;
};
// FALSE cancels. Called again after a choice the dialog refused (a missing file, a replace
// answered No).
using FileDialogHook = std::function<BOOL(FileDialogRequest& request)>;
void SetFileDialogHook(FileDialogHook hook);

class CFileDialog : public CCommonDialog
{
    DECLARE_DYNAMIC(CFileDialog)
public:
    CFileDialog(BOOL openFileDialog, LPCSTR defaultExtension = nullptr, LPCSTR fileName = nullptr,
                DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCSTR filter = nullptr,
                CWnd* parent = nullptr);

    // IDOK with the choice, IDCANCEL when cancelled (also when the chosen path does not fit
    // a buffer the program gave in m_ofn.lpstrFile).
    INT_PTR DoModal() override;
    // The whole path, the name with and without extension, the extension.
    CString GetPathName() const;
    CString GetFileName() const;
    CString GetFileTitle() const;
    CString GetFileExt() const;
    BOOL GetReadOnlyPref() const;
    // With OFN_ALLOWMULTISELECT: every path chosen.
    POSITION GetStartPosition() const;
    CString GetNextPathName(POSITION& position) const;

    OPENFILENAME m_ofn{};

protected:
    BOOL m_bOpenFileDialog;
    CString m_strFilter;
    CString m_strDefExt;
    char m_szFileName[4096] = {};
    char m_szFileTitle[256] = {};
    std::vector<CString> m_chosen;
};

// CFindReplaceDialog: the modeless find and find/replace dialog. It tells its owner through
// the registered message FINDMSGSTRING (lParam: the FINDREPLACE record; GetNotifier finds the
// dialog from it) when the user asks to find the next hit, replace one or all, or closes it.
// The dialog deletes itself when its window goes.
#pragma once

#include "platform/ui/CommonDialog.h"
// FR_DOWN, FR_WHOLEWORD and FR_MATCHCASE, which the control's searches take as well.
#include "platform/ui/RichEdit.h"

#define FINDMSGSTRING "commdlg_FindReplace"

// Flags of a FINDREPLACE record.
constexpr DWORD FR_FINDNEXT = 0x00000008;
constexpr DWORD FR_REPLACE = 0x00000010;
constexpr DWORD FR_REPLACEALL = 0x00000020;
constexpr DWORD FR_DIALOGTERM = 0x00000040;
constexpr DWORD FR_HIDEUPDOWN = 0x00004000;
constexpr DWORD FR_HIDEMATCHCASE = 0x00008000;
constexpr DWORD FR_HIDEWHOLEWORD = 0x00010000;

// The dialog's controls.
constexpr UINT IDC_FIND_WHAT = 0x0480;
constexpr UINT IDC_REPLACE_WITH = 0x0481;
constexpr UINT IDC_FIND_WHOLE_WORD = 0x0410;
constexpr UINT IDC_FIND_MATCH_CASE = 0x0411;
constexpr UINT IDC_FIND_UP = 0x0420;
constexpr UINT IDC_FIND_DOWN = 0x0421;
constexpr UINT IDC_FIND_REPLACE = 0x0400;
constexpr UINT IDC_FIND_REPLACE_ALL = 0x0401;

struct FINDREPLACE
{
    DWORD lStructSize;
    HWND hwndOwner;
    HINSTANCE hInstance;
    DWORD Flags;
    LPSTR lpstrFindWhat;
    LPSTR lpstrReplaceWith;
    WORD wFindWhatLen;
    WORD wReplaceWithLen;
    LPARAM lCustData;
};

class CFindReplaceDialog : public CCommonDialog
{
    DECLARE_DYNAMIC(CFindReplaceDialog)
public:
    CFindReplaceDialog();
    ~CFindReplaceDialog() override;

    // Makes and shows the dialog; FALSE when it cannot be made.
    BOOL Create(BOOL findDialogOnly, LPCSTR findWhat, LPCSTR replaceWith = nullptr, DWORD flags = FR_DOWN,
                CWnd* parent = nullptr);
    // The dialog a FINDMSGSTRING message came from.
    static CFindReplaceDialog* GetNotifier(LPARAM lParam);
    // The number of FINDMSGSTRING.
    static UINT FindMessage();

    CString GetFindString() const;
    CString GetReplaceString() const;
    BOOL SearchDown() const;
    BOOL FindNext() const;
    BOOL MatchCase() const;
    BOOL MatchWholeWord() const;
    BOOL ReplaceCurrent() const;
    BOOL ReplaceAll() const;
    BOOL IsTerminating() const;

    FINDREPLACE m_fr{};

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnOK() override;
    void OnCancel() override;
    void PostNcDestroy() override;

private:
    // Reads the fields and flags, then tells the owner.
    void Tell(DWORD action);

    char m_findWhat[128] = {};
    char m_replaceWith[128] = {};
    HWND m_owner = nullptr;
};

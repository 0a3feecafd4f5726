// CErrorJoinDlg: one small modeless window for two lists of the main window: the errors that the
// configuration check found before a run start (mode 0; a double-click or F4 on an error that
// names an object of a page opens the page and selects the object), and the program log (mode
// 1; its last line selected, the time stamps aligned). A text with line feeds becomes several
// lines, the later ones led by a tab.
//
// The main window has at most one window of each mode: the errors window, which it forgets when
// the window goes (emptying its error list), and the log window, whose command is disabled while
// it is open. Both windows delete themselves when they are destroyed.
#pragma once

#include "platform/base/Array.h"
#include "platform/base/Rect.h"
#include "platform/ui/Dialog.h"

#include <vector>

class CErrArray;
class CLogErrorArray;

class CErrorJoinDlg : public CDialog
{
public:
    static constexpr UINT kTemplateId = 615;
    static constexpr int kListId = 178;
    static constexpr UINT kErrorsTitleId = 30379;
    static constexpr UINT kLogTitleId = 30380;
    // The log's continuation lines start here (dialog units).
    static constexpr int kLogTabStop = 72;
    // The button stands this far above the client's bottom; the list ends this far above it.
    static constexpr int kButtonGap = 2;
    static constexpr int kListGap = 4;
    static constexpr int kMinWidth = 200;
    static constexpr int kMinHeight = 60;

    // Mode 0: the errors of the configuration check (the main window's list). Made at once.
    CErrorJoinDlg(CWnd* mainWindow, CErrArray* errors, int mode = 0);
    // Mode 1: the program log. Made at once.
    CErrorJoinDlg(CWnd* mainWindow, CLogErrorArray* log, int mode = 1);

    // The main window's errors window over its list: made when none is open, else the open one
    // comes to the front. Null when it could not be made.
    static CErrorJoinDlg* OpenErrorWindow(CWnd* mainWindow, CErrArray& errors);
    // The log window (the main window's command 1183): made when none is open. Null while one
    // is, or when it could not be made.
    static CErrorJoinDlg* OpenLogWindow(CWnd* mainWindow, CLogErrorArray& log);
    // The command that opens the log window is enabled only while none is open.
    static BOOL IsLogCommandEnabled();
    // The open errors window, or null.
    static CErrorJoinDlg* GetErrorWindow();
    // Forgets the windows the main window has (a fresh start).
    static void ForgetWindows();

    int GetMode() const { return m_mode; }
    // The list entry (error or log line) that a line of the list shows; -1 for none.
    int EntryOfLine(int line) const;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    void PostNcDestroy() override;
    void OnSize(UINT type, int cx, int cy);
    void OnGetMinMaxInfo(MINMAXINFO* info);
    void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    void Fill();
    void GoToError();
    void PlaceControls(int cx, int cy);
    void Close();

    CWnd* m_pMainWindow;
    int m_mode;
    CErrArray* m_pErrors = nullptr;
    CLogErrorArray* m_pLog = nullptr;
    // The texts shown, and the entry of each line of the list.
    CStringArray m_texts;
    std::vector<int> m_lineEntries;
    BOOL m_created = FALSE;
    int m_listLeft = 0;
    int m_listTop = 0;
    int m_listRight = 0; // distance from the client's right edge
};

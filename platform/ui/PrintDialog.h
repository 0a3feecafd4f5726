// The print and print set-up dialog (PrintDlg, CPrintDialog) over the printer settings blocks
// (PrinterSettings.h): the default printer's settings (PD_RETURNDEFAULT), and the dialog that
// chooses a printer, paper size and orientation. The dialog is a dialog window of ours, so a
// class derived from CPrintDialog adds controls in OnInitDialog and checks them in OnOK as in
// any dialog. The printers are the system's (CUPS) and the
// "PDF" printer that writes a file, which is always there; without a system printer it is the
// default one. The dialog's errors are answered by CommDlgExtendedError.
#pragma once

#include "platform/base/String.h"
#include "platform/ui/CommonDialog.h"
#include "platform/ui/PrinterSettings.h"
#include "platform/ui/WinUser.h"

#include <functional>
#include <vector>

class CDC;
class CWnd;

// Flags.
constexpr DWORD PD_ALLPAGES = 0x00000000;
constexpr DWORD PD_SELECTION = 0x00000001;
constexpr DWORD PD_PAGENUMS = 0x00000002;
constexpr DWORD PD_NOSELECTION = 0x00000004;
constexpr DWORD PD_NOPAGENUMS = 0x00000008;
constexpr DWORD PD_COLLATE = 0x00000010;
constexpr DWORD PD_PRINTTOFILE = 0x00000020;
constexpr DWORD PD_PRINTSETUP = 0x00000040;
constexpr DWORD PD_NOWARNING = 0x00000080;
constexpr DWORD PD_RETURNDC = 0x00000100;
constexpr DWORD PD_RETURNIC = 0x00000200;
constexpr DWORD PD_RETURNDEFAULT = 0x00000400;
constexpr DWORD PD_SHOWHELP = 0x00000800;
constexpr DWORD PD_ENABLEPRINTHOOK = 0x00001000;
constexpr DWORD PD_ENABLESETUPHOOK = 0x00002000;
constexpr DWORD PD_USEDEVMODECOPIES = 0x00040000;
constexpr DWORD PD_USEDEVMODECOPIESANDCOLLATE = 0x00040000;
constexpr DWORD PD_DISABLEPRINTTOFILE = 0x00080000;
constexpr DWORD PD_HIDEPRINTTOFILE = 0x00100000;
constexpr DWORD PD_NONETWORKBUTTON = 0x00200000;

// Extended errors of the print dialog (CommDlgExtendedError).
constexpr DWORD CDERR_INITIALIZATION = 0x0002;
constexpr DWORD CDERR_MEMALLOCFAILURE = 0x0009;
constexpr DWORD PDERR_SETUPFAILURE = 0x1001;
constexpr DWORD PDERR_PARSEFAILURE = 0x1002;
constexpr DWORD PDERR_RETDEFFAILURE = 0x1003;
constexpr DWORD PDERR_LOADDRVFAILURE = 0x1004;
constexpr DWORD PDERR_GETDEVMODEFAIL = 0x1005;
constexpr DWORD PDERR_INITFAILURE = 0x1006;
constexpr DWORD PDERR_NODEVICES = 0x1007;
constexpr DWORD PDERR_NODEFAULTPRN = 0x1008;
constexpr DWORD PDERR_DNDMMISMATCH = 0x1009;
constexpr DWORD PDERR_CREATEICFAILURE = 0x100A;
constexpr DWORD PDERR_PRINTERNOTFOUND = 0x100B;
constexpr DWORD PDERR_DEFAULTDIFFERENT = 0x100C;

struct tagPD
{
    DWORD lStructSize;
    HWND hwndOwner;
    HGLOBAL hDevMode;
    HGLOBAL hDevNames;
    HDC hDC;
    DWORD Flags;
    WORD nFromPage;
    WORD nToPage;
    WORD nMinPage;
    WORD nMaxPage;
    WORD nCopies;
    HINSTANCE hInstance;
    LPARAM lCustData;
    void* lpfnPrintHook;
    void* lpfnSetupHook;
    LPCSTR lpPrintTemplateName;
    LPCSTR lpSetupTemplateName;
    HGLOBAL hPrintTemplate;
    HGLOBAL hSetupTemplate;
};
using PRINTDLG = tagPD;
using PRINTDLGA = tagPD;
using LPPRINTDLG = tagPD*;

// Runs the dialog (or, with PD_RETURNDEFAULT, fills the default printer's blocks, which must be
// null on entry). On OK the blocks hold the choice: handles passed in are rewritten, null ones
// are made; with PD_RETURNDC hDC is a printer context of the choice (the caller deletes it).
// FALSE on cancel (extended error 0) or failure (extended error set): a DEVNAMES that is not
// ours or names no printer there is gives PDERR_PRINTERNOTFOUND, a DEVMODE of another printer
// or layout PDERR_DNDMMISMATCH.
BOOL PrintDlg(LPPRINTDLG printDialog);
// The error of the last common dialog of this thread (0 when it succeeded or was cancelled).
DWORD CommDlgExtendedError();
// A printer context of the blocks' printer and settings; null when they name no printer we
// offer or hold settings of another layout.
HDC CreatePrinterContext(HGLOBAL devNames, HGLOBAL devMode);

// The printers the dialog offers (system printers, then "PDF") and the default one.
std::vector<CString> AvailablePrinterNames();
CString DefaultPrinterName();

namespace korvo::ui
{
// The settings a printer starts with: its own default paper where the system knows it, A4
// portrait otherwise.
PrinterSetup DefaultPrinterSetup(const CString& printer);

// What the print set-up dialog shows and what the user chose in it.
struct PrintSetupChoice
{
    PrinterSetup setup;
    std::vector<CString> printers;
    DWORD flags = 0;
};
// For tests: what the dialog does instead of showing itself; the function may change the
// choice and returns IDOK or IDCANCEL. An empty function removes it.
using PrintSetupDialogHook = std::function<int(PrintSetupChoice& choice)>;
void SetPrintSetupDialogHook(PrintSetupDialogHook hook);
void SetCommDlgExtendedError(DWORD error);
} // namespace korvo::ui

// The class library's print dialog over PRINTDLG; setup-only shows the set-up form.
class CPrintDialog : public CCommonDialog
{
    DECLARE_DYNAMIC(CPrintDialog)
public:
    explicit CPrintDialog(BOOL printSetupOnly,
                          DWORD flags = PD_ALLPAGES | PD_USEDEVMODECOPIES | PD_NOPAGENUMS |
                                        PD_HIDEPRINTTOFILE | PD_NOSELECTION,
                          CWnd* parent = nullptr);
    ~CPrintDialog() override;

    // IDOK or IDCANCEL (also on failure: CommDlgExtendedError tells).
    INT_PTR DoModal() override;
    // The default printer's blocks, without a dialog.
    BOOL GetDefaults();
    CString GetDeviceName() const;
    CString GetDriverName() const;
    CString GetPortName() const;
    // The DEVMODE, locked (ours or not), or null.
    LPDEVMODE GetDevMode() const;
    int GetCopies() const;
    BOOL PrintCollate() const;
    BOOL PrintSelection() const;
    BOOL PrintAll() const;
    BOOL PrintRange() const;
    int GetFromPage() const;
    int GetToPage() const;
    // A printer context (CDC::CreateDC) of the dialog's printer and settings, kept in m_pd.hDC
    // (replacing one made before) and deleted with the dialog; null when it cannot be made.
    HDC CreatePrinterDC();

    // The dialog window's controls.
    static constexpr int kPrinterList = 0x0470;
    static constexpr int kPaperList = 0x0471;
    static constexpr int kPortraitButton = 0x0420;
    static constexpr int kLandscapeButton = 0x0421;
    // PrintDlg's dialog step: the window over the choice, which OK writes back; IDOK or IDCANCEL.
    int RunWindow(korvo::ui::PrintSetupChoice& choice);

    PRINTDLG& m_pd;

protected:
    // Shows the choice in the controls.
    BOOL OnInitDialog() override;
    // Takes the controls into the choice and ends the dialog.
    void OnOK() override;

    PRINTDLG m_pdActual{};
    // The choice the window shows; null outside RunWindow.
    korvo::ui::PrintSetupChoice* m_choice = nullptr;
};

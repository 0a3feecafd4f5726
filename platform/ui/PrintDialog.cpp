// The print set-up dialog over the system's printers and the PDF printer, and the blocks it
// reads and writes.
#include "platform/ui/PrintDialog.h"

#include "platform/base/GlobalMemory.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/ControlMessages.h"
#include "platform/ui/DC.h"
#include "platform/ui/StandardIds.h"
#include "platform/ui/WinApp.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowStyles.h"
#include "platform/ui/Wnd.h"
#include "platform/ui/res/DialogTemplate.h"

#include <QPrinterInfo>

#include <algorithm>
#include <cstring>
#include <mutex>

// Gathers the printers, runs the print and print set-up dialog and turns the result into a DEVMODE
// and a DEVNAMES block. RunPrintDlg is the shared path: it reads the blocks passed in into a
// PrintSetupChoice, lets a hook or a window change that choice, then stores it back. PrintDlg
// supplies a temporary CPrintDialog as the window, while DoModal supplies the object itself, so
// overrides of a derived class take part. The blocks have to be stored before a printer context is
// made, because the context is built from them.
IMPLEMENT_DYNAMIC(CPrintDialog, CCommonDialog)

namespace korvo::ui
{
namespace
{
// Kept per thread, so a dialog on one thread does not overwrite the error another thread is about
// to read.
thread_local DWORD t_extendedError = 0;
// Guards g_hook, which is shared by all threads.
std::mutex g_hookMutex;
PrintSetupDialogHook g_hook;

struct PaperName
{
    short id;
    const char* name;
};
// The rows of the paper list, in this order. A4 comes first, which makes it the row OnInitDialog
// falls back to. An id added here also needs its size in the table behind PaperDimensions, or the
// old width and length stay in the setup.
const PaperName kPaperNames[] = {{DMPAPER_A4, "A4"},          {DMPAPER_LETTER, "Letter"},
                                 {DMPAPER_LEGAL, "Legal"},    {DMPAPER_A3, "A3"},
                                 {DMPAPER_A5, "A5"},          {DMPAPER_B4, "B4"},
                                 {DMPAPER_B5, "B5"},          {DMPAPER_EXECUTIVE, "Executive"},
                                 {DMPAPER_TABLOID, "Tabloid"}};

// The settings a printer starts with: its own default paper and orientation where the system
// knows them, A4 portrait otherwise.
PrinterSetup DefaultsFor(const CString& printer)
{
    return DefaultPrinterSetup(printer);
}
} // namespace

// Builds the setup from what Qt reports. A printer Qt does not know, such as the PDF printer when
// the system has none of that name, gives a null info and keeps the initial values of
// PrinterSetup.
PrinterSetup DefaultPrinterSetup(const CString& printer)
{
    PrinterSetup setup;
    setup.printer = printer;
    setup.isDefault = printer == DefaultPrinterName();
    const QPrinterInfo info = QPrinterInfo::printerInfo(QString::fromUtf8(printer.GetString()));
    if (!info.isNull())
    {
        const QPageSize size = info.defaultPageSize();
        const struct
        {
            QPageSize::PageSizeId qt;
            short dm;
        } map[] = {{QPageSize::A4, DMPAPER_A4},          {QPageSize::Letter, DMPAPER_LETTER},
                   {QPageSize::Legal, DMPAPER_LEGAL},    {QPageSize::A3, DMPAPER_A3},
                   {QPageSize::A5, DMPAPER_A5},          {QPageSize::B4, DMPAPER_B4},
                   {QPageSize::B5, DMPAPER_B5},          {QPageSize::Executive, DMPAPER_EXECUTIVE},
                   {QPageSize::Tabloid, DMPAPER_TABLOID}};
        for (const auto& entry : map)
        {
            // A page size outside the map matches no entry and leaves the initial paper size in
            // place.
            if (size.id() == entry.qt)
                setup.paperSize = entry.dm;
        }
        if (info.defaultColorMode() == QPrinter::GrayScale)
            setup.color = DMCOLOR_MONOCHROME;
    }
    // Derived last, so that width and length agree with the paper size picked above.
    PaperDimensions(setup.paperSize, setup.paperWidth, setup.paperLength);
    return setup;
}

namespace
{
// Asks the system again on each call, so a printer removed while the dialog was open is noticed
// when the choice is checked afterwards.
bool PrinterExists(const CString& printer)
{
    const std::vector<CString> printers = AvailablePrinterNames();
    return std::find(printers.begin(), printers.end(), printer) != printers.end();
}

// The dialog window's layout; its controls are filled and read by CPrintDialog.
DialogTemplate MakePrintTemplate(DWORD flags)
{
    DialogTemplate t;
    t.style = DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT;
    t.cx = 270;
    t.cy = 100;
    t.caption = (flags & PD_PRINTSETUP) ? "Print Setup" : "Print";
    t.pointSize = 8;
    t.faceName = "MS Sans Serif";
    // Appends one control. The order of the calls matters: each label stands directly before its
    // list, so that in Win32 dialogs the label's mnemonic leads to that list.
    const auto add = [&t](const char* cls, const char* text, DWORD id, DWORD style, SHORT x, SHORT y,
                          SHORT cx, SHORT cy) {
        DialogItemTemplate item;
        item.className = cls;
        item.text = ResourceKey::FromName(text);
        item.id = id;
        item.style = style | WS_CHILD | WS_VISIBLE;
        item.x = x;
        item.y = y;
        item.cx = cx;
        item.cy = cy;
        t.items.push_back(item);
    };
    // Labels and frames share the id 0xFFFF because the code does not look them up.
    add("Button", "Printer", 0xFFFF, BS_GROUPBOX, 4, 4, 262, 30);
    add("Static", "&Name:", 0xFFFF, SS_LEFT, 10, 17, 30, 8);
    // The height of 100 includes the dropped-down list, not just the closed box.
    add("ComboBox", "", CPrintDialog::kPrinterList, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 45, 15, 214,
        100);
    add("Button", "Paper", 0xFFFF, BS_GROUPBOX, 4, 38, 150, 36);
    add("Static", "Si&ze:", 0xFFFF, SS_LEFT, 10, 52, 30, 8);
    add("ComboBox", "", CPrintDialog::kPaperList, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 45, 50, 100,
        100);
    // The orientation is chosen when the printer is set up; printing takes the set-up one.
    if (flags & PD_PRINTSETUP)
    {
        add("Button", "Orientation", 0xFFFF, BS_GROUPBOX, 160, 38, 106, 36);
        // WS_GROUP opens the radio group here, and the one on the OK button closes it. Without the
        // second, the group would run on into the buttons.
        add("Button", "P&ortrait", CPrintDialog::kPortraitButton, BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP,
            168, 48, 90, 10);
        add("Button", "L&andscape", CPrintDialog::kLandscapeButton, BS_AUTORADIOBUTTON, 168, 60, 90, 10);
    }
    add("Button", "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 160, 80, 50, 14);
    add("Button", "Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 216, 80, 50, 14);
    return t;
}

// Rewrites a block that exists and creates one that does not. The handles are passed by reference,
// since resizing can replace them, and pd must end up with the current ones.
bool StoreBlocks(PRINTDLG& pd, const PrinterSetup& setup)
{
    if (pd.hDevMode ? !WriteDevModeBlock(pd.hDevMode, setup) : !(pd.hDevMode = CreateDevModeBlock(setup)))
        return false;
    if (pd.hDevNames ? !WriteDevNamesBlock(pd.hDevNames, setup)
                     : !(pd.hDevNames = CreateDevNamesBlock(setup)))
        return false;
    return true;
}
} // namespace

// Replaces the hook for the whole process. A dialog already past its copy of the hook goes on with
// the old one.
void SetPrintSetupDialogHook(PrintSetupDialogHook hook)
{
    std::lock_guard lock(g_hookMutex);
    g_hook = std::move(hook);
}

void SetCommDlgExtendedError(DWORD error)
{
    t_extendedError = error;
}
} // namespace korvo::ui

using namespace korvo::ui;

std::vector<CString> AvailablePrinterNames()
{
    std::vector<CString> names;
    for (const QString& name : QPrinterInfo::availablePrinterNames())
    {
        const QByteArray utf8 = name.toUtf8();
        // A name our blocks cannot hold is not offered.
        if (utf8.size() < CCHDEVICENAME && name != QLatin1String(kPdfPrinterName))
            names.emplace_back(utf8.constData(), static_cast<int>(utf8.size()));
    }
    names.emplace_back(kPdfPrinterName);
    return names;
}

CString DefaultPrinterName()
{
    const QString name = QPrinterInfo::defaultPrinterName();
    const QByteArray utf8 = name.toUtf8();
    // Falls back to the PDF printer when there is no system default or its name would not fit a
    // block, so the result can be stored.
    if (name.isEmpty() || utf8.size() >= CCHDEVICENAME)
        return CString(kPdfPrinterName);
    return CString(utf8.constData(), static_cast<int>(utf8.size()));
}

DWORD CommDlgExtendedError()
{
    return t_extendedError;
}

namespace
{
// PrintDlg with the dialog window that `runWindow` shows when no hook answers.
BOOL RunPrintDlg(LPPRINTDLG pd, const std::function<int(PrintSetupChoice&)>& runWindow)
{
    // Cleared first, so that a plain cancel later reports 0 and can be told from a failure.
    SetCommDlgExtendedError(0);
    // The null test has to come first, as the size is read through the pointer. It also covers the
    // window step in PrintDlg, which uses the same pointer without a test.
    if (!pd || pd->lStructSize != sizeof(PRINTDLG))
    {
        SetCommDlgExtendedError(CDERR_INITIALIZATION);
        return FALSE;
    }
    if (pd->Flags & PD_RETURNDEFAULT)
    {
        // The default printer's blocks; handles given in would be lost.
        if (pd->hDevMode || pd->hDevNames)
        {
            SetCommDlgExtendedError(PDERR_RETDEFFAILURE);
            return FALSE;
        }
        if (!StoreBlocks(*pd, DefaultsFor(DefaultPrinterName())))
        {
            SetCommDlgExtendedError(CDERR_MEMALLOCFAILURE);
            return FALSE;
        }
        return TRUE;
    }
    PrintSetupChoice choice;
    choice.printers = AvailablePrinterNames();
    choice.flags = pd->Flags;
    if (pd->hDevNames)
    {
        // The DEVNAMES block decides the printer when there is one. It must be readable and name a
        // printer that is still offered.
        PrinterSetup named;
        if (!ReadDevNamesBlock(pd->hDevNames, named) || !PrinterExists(named.printer))
        {
            SetCommDlgExtendedError(PDERR_PRINTERNOTFOUND);
            return FALSE;
        }
        // Begins with the printer's defaults, so that a DEVNAMES block without a DEVMODE still
        // gives complete settings. The output is the one part kept from the block.
        choice.setup = DefaultsFor(named.printer);
        choice.setup.output = named.output;
        if (pd->hDevMode)
        {
            // Starts as a copy because ReadDevModeBlock keeps the output and the default mark of
            // the setup it is given.
            PrinterSetup mode = choice.setup;
            // Both blocks have to name the same printer. If DEVNAMES says "A" and DEVMODE says
            // "B", the call fails before a window is shown.
            if (!ReadDevModeBlock(pd->hDevMode, mode) || mode.printer != named.printer)
            {
                SetCommDlgExtendedError(PDERR_DNDMMISMATCH);
                return FALSE;
            }
            choice.setup = mode;
        }
    }
    else
    {
        choice.setup = DefaultsFor(DefaultPrinterName());
        // A DEVMODE alone says which printer when it is ours.
        if (pd->hDevMode)
        {
            PrinterSetup mode = choice.setup;
            // Unlike the case with a DEVNAMES block, a DEVMODE that cannot be read or names an
            // unknown printer is no error here: the default printer's settings stay.
            if (ReadDevModeBlock(pd->hDevMode, mode) && PrinterExists(mode.printer))
                choice.setup = mode;
        }
    }
    // Reports the copies from the settings, with at least 1: a stored 3 gives 3, a 0 gives 1.
    if (pd->Flags & PD_USEDEVMODECOPIES)
        pd->nCopies = static_cast<WORD>(std::max<short>(choice.setup.copies, 1));
    PrintSetupDialogHook hook;
    {
        // The hook is copied under the lock and called after it is released. A hook that itself
        // calls SetPrintSetupDialogHook would otherwise wait for a lock its own thread holds.
        std::lock_guard lock(g_hookMutex);
        hook = g_hook;
    }
    const int result = hook ? hook(choice) : runWindow(choice);
    if (result != IDOK)
        return FALSE;
    // Checked again because the hook may have put in another name, and the printers may have
    // changed in the meantime.
    if (!PrinterExists(choice.setup.printer))
    {
        SetCommDlgExtendedError(PDERR_PRINTERNOTFOUND);
        return FALSE;
    }
    if (!StoreBlocks(*pd, choice.setup))
    {
        SetCommDlgExtendedError(CDERR_MEMALLOCFAILURE);
        return FALSE;
    }
    if (pd->Flags & PD_RETURNDC)
    {
        // The context passed in is released before its handle is overwritten. The caller must not
        // go on using a copy of the old handle.
        if (pd->hDC)
            ::DeleteDC(pd->hDC);
        pd->hDC = CreatePrinterContext(pd->hDevNames, pd->hDevMode);
        // By now the blocks already hold the new choice, even though the call returns FALSE.
        if (!pd->hDC)
        {
            SetCommDlgExtendedError(PDERR_CREATEICFAILURE);
            return FALSE;
        }
    }
    return TRUE;
}

} // namespace

BOOL PrintDlg(LPPRINTDLG pd)
{
    // The temporary dialog serves only as the window. The blocks and the context stay in the
    // caller's structure, so its destruction releases nothing the caller receives.
    return RunPrintDlg(pd, [pd](PrintSetupChoice& choice) {
        CPrintDialog window(choice.flags & PD_PRINTSETUP ? TRUE : FALSE, choice.flags,
                            CWnd::FromHandlePermanent(pd->hwndOwner));
        return window.RunWindow(choice);
    });
}

// ---- CPrintDialog ----

CPrintDialog::CPrintDialog(BOOL printSetupOnly, DWORD flags, CWnd* parent)
    : CCommonDialog(parent), m_pd(m_pdActual)
{
    // m_pd refers to m_pdActual, which starts zeroed, so both block handles and the context begin
    // as null.
    m_pd.lStructSize = sizeof(PRINTDLG);
    m_pd.Flags = flags;
    // Only the full print dialog asks for a printer context; setting up a printer changes settings
    // alone.
    if (printSetupOnly)
        m_pd.Flags |= PD_PRINTSETUP;
    else
        m_pd.Flags |= PD_RETURNDC;
    m_pd.nFromPage = m_pd.nToPage = 0xFFFF;
    m_pd.nMinPage = 1;
    m_pd.nMaxPage = 0xFFFF;
    m_pd.nCopies = 1;
}

CPrintDialog::~CPrintDialog()
{
    // Only the context belongs to the dialog. The two blocks are not freed here, and a copy of hDC
    // is no longer valid after this.
    if (m_pd.hDC)
        ::DeleteDC(m_pd.hDC);
}

INT_PTR CPrintDialog::DoModal()
{
    m_pd.hwndOwner = OwnerWindow();
    // Cancel and failure both become IDCANCEL; CommDlgExtendedError tells them apart.
    return RunPrintDlg(&m_pd, [this](PrintSetupChoice& choice) { return RunWindow(choice); }) ? IDOK
                                                                                              : IDCANCEL;
}

int CPrintDialog::RunWindow(PrintSetupChoice& choice)
{
    // The choice belongs to the caller and is borrowed for the modal run alone. OnInitDialog and
    // OnOK reach it through m_choice.
    m_choice = &choice;
    InitModalIndirect(MakePrintTemplate(choice.flags));
    // Named with its class on purpose: a plain DoModal would call the override above, which comes
    // back here without end.
    const INT_PTR result = CDialog::DoModal();
    m_choice = nullptr;
    // Results other than IDOK, including a window that could not be created, count as cancel.
    return result == IDOK ? IDOK : IDCANCEL;
}

BOOL CPrintDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    if (!m_choice)
        return TRUE;
    auto* printers = static_cast<CComboBox*>(GetDlgItem(kPrinterList));
    auto* paper = static_cast<CComboBox*>(GetDlgItem(kPaperList));
    if (printers)
    {
        for (const CString& name : m_choice->printers)
            printers->AddString(name);
        // The search starts before the first row and gives a negative index when the name is
        // missing. That becomes 0, so the first printer is selected instead of none.
        printers->SetCurSel(std::max(printers->FindStringExact(-1, m_choice->setup.printer), 0));
    }
    if (paper)
    {
        for (const PaperName& entry : kPaperNames)
        {
            const int index = paper->AddString(entry.name);
            // Going through WORD avoids sign extension. An id of -1 would be kept as 65535, and
            // OnOK turns it back into -1.
            paper->SetItemData(index, static_cast<DWORD_PTR>(static_cast<WORD>(entry.id)));
            if (entry.id == m_choice->setup.paperSize)
                paper->SetCurSel(index);
        }
        // Paper that is not in the table, such as a custom size, matches no row, so the first one
        // is shown.
        if (paper->GetCurSel() < 0)
            paper->SetCurSel(0);
    }
    // The radio buttons exist only in the set-up form, so their presence is tested instead of the
    // flags.
    if (GetDlgItem(kLandscapeButton))
        CheckRadioButton(kPortraitButton, kLandscapeButton,
                         m_choice->setup.orientation == DMORIENT_LANDSCAPE ? kLandscapeButton
                                                                           : kPortraitButton);
    return TRUE;
}

// Writes the controls into the choice. A derived class should check its own controls first and
// call this only when they are valid, since it ends the dialog.
void CPrintDialog::OnOK()
{
    if (m_choice)
    {
        PrintSetupChoice& choice = *m_choice;
        auto* printers = static_cast<CComboBox*>(GetDlgItem(kPrinterList));
        auto* paper = static_cast<CComboBox*>(GetDlgItem(kPaperList));
        CString printer = choice.setup.printer;
        // Without a selection the printer of the choice stays as it was.
        if (printers && printers->GetCurSel() >= 0)
            printers->GetLBText(printers->GetCurSel(), printer);
        if (printer != choice.setup.printer)
        {
            // Another printer starts from its own settings; the orientation and paper stay chosen.
            const PrinterSetup fresh = DefaultsFor(printer);
            // Only these three parts are taken over. Copies, scale and duplex, for example, keep
            // the values they had.
            choice.setup.printer = fresh.printer;
            choice.setup.isDefault = fresh.isDefault;
            choice.setup.color = fresh.color;
        }
        if (paper && paper->GetCurSel() >= 0)
            choice.setup.paperSize =
                static_cast<short>(static_cast<WORD>(paper->GetItemData(paper->GetCurSel())));
        // The paper may have changed above, so its measurements have to follow.
        PaperDimensions(choice.setup.paperSize, choice.setup.paperWidth, choice.setup.paperLength);
        if (GetDlgItem(kLandscapeButton))
            choice.setup.orientation =
                IsDlgButtonChecked(kLandscapeButton) == BST_CHECKED ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
    }
    EndDialog(IDOK);
}

// Adds the flag for one call and then restores the flags, so a later DoModal shows its window
// again. Both block handles must be null, so a second call after a success returns FALSE.
BOOL CPrintDialog::GetDefaults()
{
    const DWORD flags = m_pd.Flags;
    m_pd.Flags |= PD_RETURNDEFAULT;
    const BOOL result = ::PrintDlg(&m_pd);
    m_pd.Flags = flags;
    return result;
}

CString CPrintDialog::GetDeviceName() const
{
    PrinterSetup setup;
    return m_pd.hDevNames && ReadDevNamesBlock(m_pd.hDevNames, setup) ? setup.printer : CString();
}

// The driver name is not taken from the block. A block is accepted only when it holds exactly this
// driver name, so a successful read is proof enough.
CString CPrintDialog::GetDriverName() const
{
    PrinterSetup setup;
    return m_pd.hDevNames && ReadDevNamesBlock(m_pd.hDevNames, setup) ? CString(kDevNamesDriver) : CString();
}

CString CPrintDialog::GetPortName() const
{
    PrinterSetup setup;
    return m_pd.hDevNames && ReadDevNamesBlock(m_pd.hDevNames, setup) ? setup.output : CString();
}

LPDEVMODE CPrintDialog::GetDevMode() const
{
    // The lock is left in place for the caller, who has to release it with GlobalUnlock. The
    // layout is not checked.
    return m_pd.hDevMode ? static_cast<LPDEVMODE>(::GlobalLock(m_pd.hDevMode)) : nullptr;
}

int CPrintDialog::GetCopies() const
{
    if (m_pd.Flags & PD_USEDEVMODECOPIES)
    {
        PrinterSetup setup;
        // A block that cannot be read falls through to the count in the structure.
        if (m_pd.hDevMode && ReadDevModeBlock(m_pd.hDevMode, setup))
            return setup.copies;
    }
    return m_pd.nCopies;
}

BOOL CPrintDialog::PrintCollate() const
{
    return (m_pd.Flags & PD_COLLATE) ? TRUE : FALSE;
}

BOOL CPrintDialog::PrintSelection() const
{
    return (m_pd.Flags & PD_SELECTION) ? TRUE : FALSE;
}

BOOL CPrintDialog::PrintAll() const
{
    // PD_ALLPAGES is 0 and cannot be tested as a bit, so "all" means that neither other choice is
    // set.
    return !PrintRange() && !PrintSelection();
}

BOOL CPrintDialog::PrintRange() const
{
    return (m_pd.Flags & PD_PAGENUMS) ? TRUE : FALSE;
}

int CPrintDialog::GetFromPage() const
{
    // -1 says that no page range was chosen, whatever the field holds.
    return PrintRange() ? m_pd.nFromPage : -1;
}

int CPrintDialog::GetToPage() const
{
    return PrintRange() ? m_pd.nToPage : -1;
}

// A handle returned by an earlier call is no longer valid after this one, even when the new
// context cannot be made.
HDC CPrintDialog::CreatePrinterDC()
{
    if (m_pd.hDC)
        ::DeleteDC(m_pd.hDC);
    m_pd.hDC = CreatePrinterContext(m_pd.hDevNames, m_pd.hDevMode);
    return m_pd.hDC;
}

HDC CreatePrinterContext(HGLOBAL devNames, HGLOBAL devMode)
{
    PrinterSetup named;
    if (!devNames || !ReadDevNamesBlock(devNames, named))
        return nullptr;
    std::vector<BYTE> mode;
    if (devMode)
    {
        // A block of another layout or size is not ours to read as a DEVMODE.
        if (::GlobalSize(devMode) < sizeof(DEVMODE))
            return nullptr;
        mode.resize(sizeof(DEVMODE));
        // Copied so that the block can be unlocked before CreateDC runs.
        std::memcpy(mode.data(), ::GlobalLock(devMode), mode.size());
        ::GlobalUnlock(devMode);
    }
    // Without a DEVMODE block, CreateDC gets null for the settings.
    return ::CreateDC(kDevNamesDriver, named.printer, named.output, mode.empty() ? nullptr : mode.data());
}

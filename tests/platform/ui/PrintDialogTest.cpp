// The print set-up dialog: the default printer's blocks without a dialog (the PDF printer on a
// machine without printers), the dialog starting from given blocks and writing the choice back,
// cancel, the errors for blocks it cannot use and the application's retry, and the dialog
// itself driven as a user would.
#include "platform/ui/PrintDialog.h"

#include "platform/base/GlobalMemory.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/WinApp.h"

#include <gtest/gtest.h>

#include "platform/ui/ComboBox.h"
#include "platform/ui/ControlMessages.h"
#include "platform/ui/StandardIds.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"

#include <cstring>
#include <vector>

namespace
{
using korvo::ui::PrintSetupChoice;
using korvo::ui::ReadDevModeBlock;
using korvo::ui::ReadDevNamesBlock;

// Each test runs PrintDlg on a PRINTDLG whose hDevMode and hDevNames handles carry the printer
// settings in and out. Two process-wide hooks stand in for the user: one receives the set-up
// choice and returns the button pressed, the other acts on the real dialog while its message loop
// waits. Afterwards a test reads the blocks back into a PrinterSetup and frees them, since they
// belong to the caller whether PrintDlg succeeds or refuses.
class PrintDialogTest : public testing::Test
{
protected:
    // The hooks capture locals of the test by reference, so they must go before the next test
    // runs. This happens here because a failed ASSERT leaves the test body early.
    void TearDown() override
    {
        korvo::ui::SetPrintSetupDialogHook(nullptr);
        SetMessageLoopBlockHook(nullptr);
    }
};

// Value-initialisation leaves both handles null, which means no starting blocks; a test adds its
// own afterwards.
PRINTDLG SetupOnly()
{
    PRINTDLG pd{};
    pd.lStructSize = sizeof pd;
    pd.Flags = PD_PRINTSETUP | PD_NOSELECTION | PD_NOPAGENUMS | PD_USEDEVMODECOPIES | PD_HIDEPRINTTOFILE;
    return pd;
}

TEST_F(PrintDialogTest, TheDefaultPrinterIsThereWithoutAnySystemPrinter)
{
    const std::vector<CString> printers = AvailablePrinterNames();
    // This has to stop the test, because back() on an empty vector is undefined.
    ASSERT_FALSE(printers.empty());
    EXPECT_EQ(printers.back(), "PDF");
    PRINTDLG pd = SetupOnly();
    pd.Flags |= PD_RETURNDEFAULT;
    ASSERT_TRUE(PrintDlg(&pd));
    PrinterSetup setup;
    ASSERT_TRUE(ReadDevNamesBlock(pd.hDevNames, setup));
    ASSERT_TRUE(ReadDevModeBlock(pd.hDevMode, setup));
    EXPECT_EQ(setup.printer, DefaultPrinterName());
    EXPECT_TRUE(setup.isDefault);
    EXPECT_EQ(setup.orientation, DMORIENT_PORTRAIT);
    // Handles given in would be lost: refused.
    EXPECT_FALSE(PrintDlg(&pd));
    // The error belongs to the latest dialog call, so it is read before any other.
    EXPECT_EQ(CommDlgExtendedError(), PDERR_RETDEFFAILURE);
    GlobalFree(pd.hDevMode);
    GlobalFree(pd.hDevNames);
}

TEST_F(PrintDialogTest, TheDialogStartsFromTheBlocksAndWritesTheChoiceBack)
{
    PrinterSetup start;
    start.printer = "PDF";
    start.orientation = DMORIENT_LANDSCAPE;
    start.paperSize = DMPAPER_A3;
    start.copies = 3;
    PRINTDLG pd = SetupOnly();
    // Both blocks come from the same setup because their printer names must agree; different names
    // give PDERR_DNDMMISMATCH.
    pd.hDevMode = korvo::ui::CreateDevModeBlock(start);
    pd.hDevNames = korvo::ui::CreateDevNamesBlock(start);
    PrinterSetup shown;
    korvo::ui::SetPrintSetupDialogHook([&](PrintSetupChoice& choice) {
        // The copy is taken before the edits below, so it holds what the blocks said and not what
        // the hook chose.
        shown = choice.setup;
        choice.setup.orientation = DMORIENT_PORTRAIT;
        choice.setup.paperSize = DMPAPER_A5;
        return IDOK;
    });
    ASSERT_TRUE(PrintDlg(&pd));
    EXPECT_EQ(shown.orientation, DMORIENT_LANDSCAPE);
    EXPECT_EQ(shown.paperSize, DMPAPER_A3);
    // The hook leaves the copies alone, so the 3 of the starting block must come out both here and
    // in the returned device mode.
    EXPECT_EQ(pd.nCopies, 3);
    PrinterSetup chosen;
    ASSERT_TRUE(ReadDevModeBlock(pd.hDevMode, chosen));
    EXPECT_EQ(chosen.orientation, DMORIENT_PORTRAIT);
    EXPECT_EQ(chosen.paperSize, DMPAPER_A5);
    // The hook sets only the paper size, so the width has to follow from it: A5 is 148 mm wide,
    // stored in tenths of a millimetre as 1480.
    EXPECT_EQ(chosen.paperWidth, 1480);
    EXPECT_EQ(chosen.copies, 3);

    // Cancel: no error, and the blocks stay as they were.
    korvo::ui::SetPrintSetupDialogHook([](PrintSetupChoice& choice) {
        // The edit is made before cancelling so that the portrait check below can tell a dropped
        // choice from one never made.
        choice.setup.orientation = DMORIENT_LANDSCAPE;
        return IDCANCEL;
    });
    EXPECT_FALSE(PrintDlg(&pd));
    // PrintDlg returns FALSE for cancel and for failure alike; only a zero error tells them apart.
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    ASSERT_TRUE(ReadDevModeBlock(pd.hDevMode, chosen));
    EXPECT_EQ(chosen.orientation, DMORIENT_PORTRAIT);
    GlobalFree(pd.hDevMode);
    GlobalFree(pd.hDevNames);
}

TEST_F(PrintDialogTest, BlocksItCannotUseAreErrorsThatTheApplicationRetriesWithDefaults)
{
    // Counts the dialogs that reach the hook: none while blocks are refused, one after the retry.
    int shown = 0;
    korvo::ui::SetPrintSetupDialogHook([&](PrintSetupChoice&) {
        ++shown;
        return IDOK;
    });
    struct Case
    {
        const char* name;
        const char* namesPrinter;
        const char* modePrinter;
        DWORD error;
    };
    // In the first case both blocks agree, so only the unknown printer can be at fault; in the
    // second the named printer exists and only the device mode disagrees.
    const Case cases[] = {{"printer not there", "Gone", "Gone", PDERR_PRINTERNOTFOUND},
                          {"settings of another printer", "PDF", "Other", PDERR_DNDMMISMATCH}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        PrinterSetup names;
        names.printer = c.namesPrinter;
        PrinterSetup mode;
        mode.printer = c.modePrinter;
        PRINTDLG pd = SetupOnly();
        pd.hDevNames = korvo::ui::CreateDevNamesBlock(names);
        pd.hDevMode = korvo::ui::CreateDevModeBlock(mode);
        EXPECT_FALSE(PrintDlg(&pd));
        EXPECT_EQ(CommDlgExtendedError(), c.error);
        EXPECT_EQ(shown, 0);
        GlobalFree(pd.hDevNames);
        GlobalFree(pd.hDevMode);
    }
    // A block of another layout names no printer this system knows.
    std::vector<BYTE> foreign = {0x08, 0x00, 0x11, 0x00, 0x1F, 0x00, 0x01, 0x00};
    // The extra byte copies each terminator, which the offsets count on: 8 + 9 = 17 (0x11) and 17
    // + 14 = 31 (0x1F).
    for (const char* text : {"winspool", "HP LaserJet 4", "LPT1:"})
        foreign.insert(foreign.end(), text, text + std::strlen(text) + 1);
    HGLOBAL foreignNames = GlobalAlloc(GMEM_MOVEABLE, foreign.size());
    std::memcpy(GlobalLock(foreignNames), foreign.data(), foreign.size());
    GlobalUnlock(foreignNames);

    // The application frees what the dialog refuses and asks again with the defaults.
    CWinApp app("PrintTest");
    // The application takes over the handle here, so the test does not free it.
    app.SelectPrinter(foreignNames, nullptr, FALSE);
    CPrintDialog dialog(TRUE);
    EXPECT_EQ(app.DoPrintDialog(&dialog), IDOK);
    // The first attempt fails before the hook is called, so the single call is the retry.
    EXPECT_EQ(shown, 1);
    PrinterSetup now;
    ASSERT_TRUE(ReadDevNamesBlock(app.m_hDevNames, now));
    EXPECT_EQ(now.printer, DefaultPrinterName());
    EXPECT_EQ(dialog.GetDeviceName(), DefaultPrinterName());
    EXPECT_EQ(dialog.GetDriverName(), "KorvoQt");
}

TEST_F(PrintDialogTest, TheDialogIsUsedAsAUserWould)
{
    PRINTDLG pd = SetupOnly();
    bool seen = false;
    SetMessageLoopBlockHook([&] {
        auto* dialog = dynamic_cast<CPrintDialog*>(CWnd::FromHandlePermanent(::GetActiveWindow()));
        // The loop can wait more than once, and before the dialog is active; the steps must run
        // once, on the dialog itself.
        if (!dialog || seen)
            return;
        // Set before any message is sent, so a nested wait during their handling would not repeat
        // the steps.
        seen = true;
        auto* paper = static_cast<CComboBox*>(dialog->GetDlgItem(CPrintDialog::kPaperList));
        auto* printers = static_cast<CComboBox*>(dialog->GetDlgItem(CPrintDialog::kPrinterList));
        CString printer;
        printers->GetLBText(printers->GetCurSel(), printer);
        EXPECT_EQ(printer, DefaultPrinterName());
        // A start of -1 searches the list from its first entry.
        paper->SetCurSel(paper->FindStringExact(-1, "Letter"));
        ::SendMessage(::GetDlgItem(dialog->m_hWnd, CPrintDialog::kLandscapeButton), BM_CLICK, 0, 0);
        ::SendMessage(dialog->m_hWnd, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    ASSERT_TRUE(PrintDlg(&pd));
    EXPECT_TRUE(seen);
    PrinterSetup chosen;
    ASSERT_TRUE(ReadDevModeBlock(pd.hDevMode, chosen));
    // Both reads fill the same setup: paper and orientation come from the device mode, the printer
    // from the names block.
    ASSERT_TRUE(ReadDevNamesBlock(pd.hDevNames, chosen));
    EXPECT_EQ(chosen.paperSize, DMPAPER_LETTER);
    EXPECT_EQ(chosen.orientation, DMORIENT_LANDSCAPE);
    EXPECT_EQ(chosen.printer, DefaultPrinterName());
    GlobalFree(pd.hDevMode);
    GlobalFree(pd.hDevNames);
}
} // namespace

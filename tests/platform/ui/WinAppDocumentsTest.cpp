// The application's file commands: recent files opened by their commands (one that no longer
// opens leaves the list), the recent files in the File menu, and the printer set-up command
// keeping the chosen printer as the application's.
#include "platform/ui/WinApp.h"

#include "platform/base/GlobalMemory.h"
#include "platform/base/Path.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/PrintDialog.h"
#include "platform/ui/RecentFileList.h"
#include "tests/platform/ui/FrameTestApp.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace frame_test
{
namespace
{
TEST(WinAppDocumentsTest, RecentFilesOpenByTheirCommandsAndMissingOnesLeaveTheList)
{
    TestApplication test;
    test.app->LoadStdProfileSettings(4);
    const std::string folder = korvo::test::NewTestFolder();
    CDrawingDoc* drawing = test.NewDrawing();
    drawing->m_circles = 7;
    ASSERT_TRUE(drawing->DoSave(SystemPath(folder + "/a.tdr")));
    drawing->OnCloseDocument();
    test.app->AddToRecentFileList(SystemPath(folder + "/gone.tdr"));
    CRecentFileList& list = *test.app->m_pRecentFileList;
    ASSERT_EQ(list.GetSize(), 2);
    SetMessageBoxHook([](const MessageBoxRequest&) { return IDOK; });
    // The first entry is the missing file: it goes, and nothing opens.
    test.frame->SendMessage(WM_COMMAND, MAKEWPARAM(ID_FILE_MRU_FILE1, 0), 0);
    SetMessageBoxHook(nullptr);
    ASSERT_EQ(list.GetSize(), 1);
    EXPECT_EQ(test.app->GetOpenDocumentCount(), 0);
    test.frame->SendMessage(WM_COMMAND, MAKEWPARAM(ID_FILE_MRU_FILE1, 0), 0);
    test.Settle();
    ASSERT_EQ(test.app->GetOpenDocumentCount(), 1);
    EXPECT_EQ(static_cast<CDrawingDoc*>(test.frame->MDIGetActive()->GetActiveDocument())->m_circles, 7);

    // The File menu lists the file in place of its recent-file item.
    const HMENU file = ::GetSubMenu(::GetMenu(test.frame->m_hWnd), 0);
    test.frame->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(file), 0);
    char text[256];
    const int position = 5;
    ::GetMenuString(file, static_cast<UINT>(position), text, sizeof text, MF_BYPOSITION);
    EXPECT_EQ(std::string(text).substr(0, 3), "&1 ");
    EXPECT_NE(std::string(text).find("a.tdr"), std::string::npos);
    EXPECT_EQ(::GetMenuState(file, ID_FILE_MRU_FILE1, MF_BYCOMMAND) & MF_GRAYED, 0u);
}

TEST(WinAppDocumentsTest, ThePrinterSetUpKeepsTheChosenPrinterAsTheApplications)
{
    TestApplication test;
    EXPECT_EQ(test.app->m_hDevMode, nullptr);
    korvo::ui::SetPrintSetupDialogHook([](korvo::ui::PrintSetupChoice& choice) {
        choice.setup.orientation = DMORIENT_LANDSCAPE;
        return IDOK;
    });
    test.frame->SendMessage(WM_COMMAND, MAKEWPARAM(ID_FILE_PRINT_SETUP, 0), 0);
    korvo::ui::SetPrintSetupDialogHook(nullptr);
    PrinterSetup setup;
    ASSERT_TRUE(korvo::ui::ReadDevModeBlock(test.app->m_hDevMode, setup));
    EXPECT_EQ(setup.orientation, DMORIENT_LANDSCAPE);
    ASSERT_TRUE(korvo::ui::ReadDevNamesBlock(test.app->m_hDevNames, setup));
    EXPECT_EQ(setup.printer, DefaultPrinterName());

    // The defaults of the printer, on request.
    PRINTDLG pd{};
    pd.lStructSize = sizeof pd;
    ASSERT_TRUE(test.app->GetPrinterDeviceDefaults(&pd));
    EXPECT_EQ(pd.hDevMode, test.app->m_hDevMode);
    test.app->UpdatePrinterSelection(TRUE);
    ASSERT_TRUE(korvo::ui::ReadDevModeBlock(test.app->m_hDevMode, setup));
    EXPECT_EQ(setup.orientation, DMORIENT_PORTRAIT);
}
} // namespace
} // namespace frame_test

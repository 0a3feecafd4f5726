// The report print sheet as the main window opens it: print or preview by the command, the
// project's report document found from the project's folder.
#include "korvo/app/MainFrame.h"
#include "korvo/project/ProjectContent.h"
#include "korvo/tools/ProtokolSheet.h"

#include "platform/base/Path.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"

#include "tests/korvo/app/MainFrameFixture.h"
#include "tests/support/ArchiveBytes.h"
#include "tests/support/ModalSteps.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{
using korvo::test::ArchiveBytes;
using korvo::test::Bytes;

class MainFrameReportSheetTest : public korvo::test::MainFrameFixture
{};
} // namespace

TEST_F(MainFrameReportSheetTest, TheCommandsOpenTheSheetInTheirModeOnTheProjectsReports)
{
    const std::string folder = korvo::test::NewTestFolder();
    ArchiveBytes out;
    const std::string header = "KRP250";
    out.Raw(Bytes(header.begin(), header.end())).U8(0).Raw(Bytes(548, 0)).Str("");
    out.Object("CStringArray").Count(2).Str("Shift report").Str("Alarms");
    out.Object("CWordArray").Count(2).U16(1).U16(0);
    korvo::test::WriteBytes(folder + "/reports.KRP", out.Get());
    project->SetPathName(SystemPath(folder + "/plant.KPR"), FALSE);
    project->Content().m_reportPath = "reports.KRP"; // as the project stores it: relative

    for (UINT command : {CMainFrame::kCmdReportPrint, CMainFrame::kCmdReportPreview})
    {
        SCOPED_TRACE(command);
        korvo::test::ModalSteps steps;
        BYTE mode = 9;
        int reports = -1;
        steps.Add([&] {
            auto* sheet = dynamic_cast<CProtokolSheet*>(CWnd::FromHandlePermanent(::GetActiveWindow()));
            ASSERT_NE(sheet, nullptr);
            mode = sheet->m_bPrint;
            reports =
                static_cast<CListBox*>(sheet->m_reportPage.GetDlgItem(IDC_PROTOKOL_REPORTS))->GetCount();
            ::SendMessage(sheet->m_hWnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        });
        frame->SendMessage(WM_COMMAND, command, 0);
        EXPECT_TRUE(steps.Done());
        EXPECT_EQ(mode, command == CMainFrame::kCmdReportPrint ? 1 : 0);
        EXPECT_EQ(reports, 2);
    }
}

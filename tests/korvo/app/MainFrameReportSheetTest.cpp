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
#include "tests/support/DayFileBytes.h"
#include "tests/support/ModalSteps.h"
#include "tests/support/PdfPages.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <thread>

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

// End to end: the sheet over the demo's report document and a day file of the demo plant in the
// dearchive folder, the shift of that file chosen, OK in print mode: the real report generator
// starts in its own process and prints the report into "Demo.pdf" in the folder it runs in.
TEST_F(MainFrameReportSheetTest, OkOnAShiftStartsTheReportGeneratorWhichPrintsItsPdf)
{
    const std::string folder = korvo::test::NewTestFolder();
    for (const char* name : {"Demo.KRP", "Demo.KSF"})
        std::filesystem::copy_file(std::string(KORVO_DEMO_DIR) + "/" + name, folder + "/" + name);
    // 14 December 2026 from 06:00, a value a minute for two and a half hours.
    const uint32_t shift = static_cast<uint32_t>(CTime(2026, 12, 14, 6, 0, 0).GetTime());
    korvo::test::DayFileBytes day(107, shift, shift + 8 * 3600, {"Operator"});
    day.DayMarker(0).FileOpened(0, 107);
    day.ShiftStart(0, "Demo.KPR", {{"LEVEL", "Tank T1 level"}, {"FLOW", "Outflow through V1"}});
    day.Plain(korvo::test::DayFileBytes::kRunStart, 0);
    for (uint32_t minute = 0; minute <= 150; ++minute)
    {
        const double level = 5.0 + 3.0 * std::sin(minute / 20.0);
        day.ChangeBlock(minute * 60, {{0, level}, {1, 12.0 * std::sqrt(level)}});
    }
    day.Plain(korvo::test::DayFileBytes::kRunStop, 151 * 60);
    day.Write(folder + "/20261214.1");

    project->SetPathName(SystemPath(folder + "/Demo.KPR"), FALSE);
    project->Content().m_reportPath = "Demo.KRP";
    frame->m_dearchiveFile = SystemPath(folder);
    frame->m_spareOption = 1; // the sheet opens on the dates below
    g_protokolSettings.SetDefaults();
    g_protokolSettings.m_timeFrom = g_protokolSettings.m_timeTo = CTime(2026, 12, 14, 10, 0, 0);
    g_protokolSettings.m_strSource = g_protokolSettings.m_arrSources.GetAt(1);
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(folder);

    korvo::test::ModalSteps steps;
    steps.Add([&] {
        auto* sheet = dynamic_cast<CProtokolSheet*>(CWnd::FromHandlePermanent(::GetActiveWindow()));
        ASSERT_NE(sheet, nullptr);
        auto* reports = static_cast<CListBox*>(sheet->m_reportPage.GetDlgItem(IDC_PROTOKOL_REPORTS));
        reports->SetCurSel(0);
        ::SendMessage(sheet->m_reportPage.m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_PROTOKOL_REPORTS, LBN_SELCHANGE),
                      reinterpret_cast<LPARAM>(reports->m_hWnd));
        EXPECT_EQ(g_protokolSettings.m_nShift, 0) << "the shift of the day file";
        ::SendMessage(sheet->m_hWnd, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    frame->SendMessage(WM_COMMAND, CMainFrame::kCmdReportPrint, 0);
    EXPECT_TRUE(steps.Done());

    // The report generator runs on its own; its PDF is complete when it reads as a document.
    const std::string pdf = folder + "/Demo.pdf";
    korvo::test::PdfInfo info;
    for (int attempt = 0; attempt < 600 && info.pages < 1; ++attempt)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (std::filesystem::exists(pdf))
            info = korvo::test::ReadPdfInfo(pdf);
    }
    std::filesystem::current_path(previous);
    ASSERT_GE(info.pages, 1) << "no report printed into " << pdf;
    const std::string png = folder + "/report-sheet-page1.png";
    EXPECT_TRUE(korvo::test::RenderPdfPage(pdf, 1, 60, png));
    korvo::test::KeepForLooking(png, "report-sheet-demo-page1.png");
}

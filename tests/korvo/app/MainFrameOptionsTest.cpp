// The program option sheet as the main window opens it: OK hands the edited copy back into the
// run's values and the settings file, lowering the page window maximum closes every page
// window, leaving free file choice says so, and Cancel leaves everything as it was.
#include "korvo/app/MainFrame.h"
#include "korvo/tools/MainOptionSheet.h"

#include "platform/ui/ControlMessages.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"

#include "tests/korvo/app/MainFrameFixture.h"
#include "tests/support/ModalSteps.h"

#include <gtest/gtest.h>

namespace
{
class MainFrameOptionsTest : public korvo::test::MainFrameFixture
{
protected:
    static CMainOptionSheet* Sheet()
    {
        return dynamic_cast<CMainOptionSheet*>(CWnd::FromHandlePermanent(::GetActiveWindow()));
    }
    static void Type(CPropertySheet& sheet, CPropertyPage& page, int id, const char* text)
    {
        sheet.SetActivePage(&page);
        page.SetDlgItemText(id, text);
        ::SendMessage(page.m_hWnd, WM_COMMAND, MAKEWPARAM(id, EN_KILLFOCUS),
                      reinterpret_cast<LPARAM>(page.GetDlgItem(id)->m_hWnd));
    }
    static void Click(CPropertySheet& sheet, CPropertyPage& page, int id)
    {
        sheet.SetActivePage(&page);
        ::SendMessage(page.m_hWnd, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                      reinterpret_cast<LPARAM>(page.GetDlgItem(id)->m_hWnd));
    }
    static void Press(CWnd& sheet, int id) { ::SendMessage(sheet.m_hWnd, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }

    int OpenPageWindows() const
    {
        int count = 0;
        POSITION position = project->GetFirstViewPosition();
        while (position)
            if (project->GetNextView(position))
                ++count;
        return count;
    }
};
} // namespace

TEST_F(MainFrameOptionsTest, OkGivesTheRunItsValuesAndTheSettingsFileKeepsThem)
{
    AddPages(3);
    OpenPage(0);
    OpenPage(1);
    ASSERT_EQ(OpenPageWindows(), 2);
    ASSERT_EQ(frame->m_maxPageWindows, 8u);
    korvo::test::ModalSteps steps;
    steps.Add([&] {
        CMainOptionSheet* sheet = Sheet();
        ASSERT_NE(sheet, nullptr);
        Type(*sheet, sheet->m_warningPage, IDC_OPT_DISK_SECOND, "7");
        Type(*sheet, sheet->m_warningPage, IDC_OPT_DISK_THIRD, "3");
        Type(*sheet, sheet->m_warningPage, IDC_OPT_DISK_FIFTH, "9");
        Type(*sheet, sheet->m_autoPage, IDC_OPT_DATA_FILE_PERIOD, "15");
        Type(*sheet, sheet->m_windowPage, IDC_OPT_MAX_PAGES, "4");
        Click(*sheet, sheet->m_archivePage, IDC_OPT_ARCHIVE_SECOND);
        Click(*sheet, sheet->m_diskPage, IDC_OPT_CATALOGUE);
        Click(*sheet, sheet->m_eventsPage, IDC_OPT_SOUNDS);
        Press(*sheet, IDOK);
    });
    frame->SendMessage(WM_COMMAND, CMainFrame::kCmdProgramOptions, 0);
    EXPECT_TRUE(steps.Done());

    const DWORD expected[5] = {7, 7, 3, 1, 9};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(frame->m_diskThreshold[i], expected[i]) << i;
    EXPECT_EQ(frame->m_dataFilePeriod, 900u);
    EXPECT_EQ(frame->m_maxPageWindows, 4u);
    EXPECT_TRUE(frame->m_fileArchiveOption);
    EXPECT_EQ(frame->m_projectSource, 0);
    EXPECT_EQ(frame->GetEventSoundsWord(), 0);
    // Lowering the maximum closed every page window, and they are not the work list's.
    EXPECT_EQ(OpenPageWindows(), 0);
    EXPECT_TRUE(project->m_layoutFileBlocked);
    // Leaving free file choice is told.
    ASSERT_EQ(boxes.size(), 1u);
    CString told;
    told.LoadString(IDS_MAIN_OPTIONS_CATALOGUE);
    EXPECT_EQ(boxes[0], told.GetString());

    // The settings file holds them: spoilt in memory, read back.
    frame->m_diskThreshold[0] = frame->m_diskThreshold[4] = 50;
    frame->m_dataFilePeriod = 0;
    frame->m_maxPageWindows = 8;
    frame->m_fileArchiveOption = FALSE;
    frame->LoadCofFile(); // (no project path yet: answers FALSE)
    EXPECT_TRUE(boxes.size() == 1u) << "read without a message";
    EXPECT_EQ(frame->m_diskThreshold[0], 7u);
    EXPECT_EQ(frame->m_diskThreshold[4], 9u);
    EXPECT_EQ(frame->m_dataFilePeriod, 900u);
    EXPECT_EQ(frame->m_maxPageWindows, 4u);
    EXPECT_TRUE(frame->m_fileArchiveOption);
}

TEST_F(MainFrameOptionsTest, CancelLeavesEveryOptionAndTheGroupNames)
{
    AddPages(2);
    OpenPage(0);
    const CMainOptions before = frame->GetMainOptions();
    korvo::test::ModalSteps steps;
    steps.Add([&] {
        CMainOptionSheet* sheet = Sheet();
        ASSERT_NE(sheet, nullptr);
        Type(*sheet, sheet->m_warningPage, IDC_OPT_DISK_FIRST, "300");
        Type(*sheet, sheet->m_windowPage, IDC_OPT_MAX_PAGES, "2");
        sheet->m_options.groupNames[0] = "Boilers";
        sheet->m_options.groupNamesChanged = TRUE;
        Press(*sheet, IDCANCEL);
    });
    frame->SendMessage(WM_COMMAND, CMainFrame::kCmdProgramOptions, 0);
    EXPECT_TRUE(steps.Done());
    const CMainOptions after = frame->GetMainOptions();
    EXPECT_EQ(after.diskThresholds, before.diskThresholds);
    EXPECT_EQ(after.maxPageWindows, 8);
    EXPECT_EQ(after.groupNames[0], before.groupNames[0]);
    EXPECT_FALSE(project->IsModified());
    EXPECT_EQ(OpenPageWindows(), 1);
    EXPECT_TRUE(boxes.empty());
}

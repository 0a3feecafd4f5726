// The folders and time-slice dialogs as the main window opens them: OK gives the values to the
// main window and the registry, Cancel leaves them.
#include "korvo/app/MainFrame.h"
#include "korvo/tools/DirSetupDlg.h"
#include "korvo/tools/TimeShareDlg.h"

#include "platform/base/Path.h"
#include "platform/base/Registry.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"

#include "tests/korvo/app/MainFrameFixture.h"
#include "tests/support/ModalSteps.h"
#include "tests/support/Screenshot.h"

#include <gtest/gtest.h>

namespace
{
class MainFrameSettingsDialogsTest : public korvo::test::MainFrameFixture
{
protected:
    static CWnd* Active() { return CWnd::FromHandlePermanent(::GetActiveWindow()); }
    static void Press(CWnd* dialog, int id)
    {
        ::SendMessage(dialog->m_hWnd, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
    }
    static CString RegistryText(const char* name)
    {
        HKEY key = nullptr;
        char text[512] = {};
        DWORD size = sizeof text;
        if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, CRegistrySettings::kKey, 0, KEY_READ, &key) == ERROR_SUCCESS)
        {
            RegQueryValueEx(key, name, nullptr, nullptr, reinterpret_cast<LPBYTE>(text), &size);
            RegCloseKey(key);
        }
        return text;
    }
};
} // namespace

TEST_F(MainFrameSettingsDialogsTest, TimeSlicesAboveTheLimitAreStoredAtIt)
{
    struct Case
    {
        const char* idle;
        const char* sleep;
        const char* report;
        UINT idleTime;
        LONG sleepTime;
        UINT reportTime;
    };
    const Case cases[] = {{"20000", "0", "10000", 10000, 0, 10000}, {"75", "30", "150", 75, 30, 150}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.idle);
        korvo::test::ModalSteps steps;
        steps.Add([&] {
            auto* dialog = dynamic_cast<CTimeShareDlg*>(Active());
            ASSERT_NE(dialog, nullptr);
            dialog->SetDlgItemText(IDC_TIME_SHARE_IDLE, c.idle);
            dialog->SetDlgItemText(IDC_TIME_SHARE_SLEEP, c.sleep);
            dialog->SetDlgItemText(IDC_TIME_SHARE_REPORT, c.report);
            korvo::test::SaveScreenshot(dialog->m_hWnd, "time-share.png");
            Press(dialog, IDOK);
        });
        frame->SendMessage(WM_COMMAND, CMainFrame::kCmdTimeSlices, 0);
        EXPECT_TRUE(steps.Done());
        EXPECT_EQ(frame->m_idleTime, c.idleTime);
        EXPECT_EQ(frame->m_sleep, c.sleepTime);
        EXPECT_EQ(frame->m_idleTimeRep, c.reportTime);
    }
}

TEST_F(MainFrameSettingsDialogsTest, FoldersLoseLeadingBlanksReachTheRegistryAndRetryTheDayFile)
{
    const std::string root = korvo::test::NewTestFolder();
    frame->m_dayFileFailed = 1;
    korvo::test::ModalSteps steps;
    steps.Add([&] {
        auto* dialog = dynamic_cast<CDirSetupDlg*>(Active());
        ASSERT_NE(dialog, nullptr);
        CString shown;
        dialog->GetDlgItemText(IDC_DIR_PROGRAM, shown);
        EXPECT_EQ(shown, DisplayPath(frame->m_exeFile.View())) << "shown in the host's form";
        // A Windows folder has no place here: refused, the dialog stays.
        dialog->SetDlgItemText(IDC_DIR_ARCHIVE, "c:\\archive");
        Press(dialog, IDOK);
        EXPECT_TRUE(::IsWindow(dialog->m_hWnd));
        EXPECT_EQ(boxes.size(), 1u);
        dialog->SetDlgItemText(IDC_DIR_ARCHIVE, ("   " + root + "/archive ").c_str());
        dialog->SetDlgItemText(IDC_DIR_DATA, (root + "/data").c_str());
        korvo::test::SaveScreenshot(dialog->m_hWnd, "dir-setup.png");
        Press(dialog, IDOK);
    });
    frame->SendMessage(WM_COMMAND, CMainFrame::kCmdFolders, 0);
    EXPECT_TRUE(steps.Done());
    EXPECT_EQ(frame->m_archiveFile, SystemPath(root + "/archive "));
    EXPECT_EQ(frame->m_dataFile, SystemPath(root + "/data"));
    EXPECT_EQ(RegistryText("ArchiveFile"), CString((root + "/archive ").c_str()));
    EXPECT_EQ(frame->m_dayFileFailed, 0);

    // Cancel leaves everything.
    frame->m_dayFileFailed = 1;
    korvo::test::ModalSteps cancel;
    cancel.Add([&] {
        auto* dialog = Active();
        dialog->SetDlgItemText(IDC_DIR_DATA, "/elsewhere");
        Press(dialog, IDCANCEL);
    });
    frame->SendMessage(WM_COMMAND, CMainFrame::kCmdFolders, 0);
    EXPECT_EQ(frame->m_dataFile, SystemPath(root + "/data"));
    EXPECT_EQ(frame->m_dayFileFailed, 1);
}

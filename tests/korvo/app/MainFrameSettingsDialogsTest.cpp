// The folders and time-slice dialogs as the main window opens them: OK gives the values to the
// main window and the registry, Cancel leaves them.
#include "korvo/app/MainFrame.h"
#include "korvo/project/ProjectContent.h"
#include "korvo/tools/BmpSetup.h"
#include "korvo/tools/DefaultSoundDlg.h"
#include "korvo/tools/DirSetupDlg.h"
#include "korvo/tools/MathOption.h"
#include "korvo/tools/TimeShareDlg.h"

#include "platform/base/Path.h"
#include "platform/base/Registry.h"
#include "platform/ui/ControlMessages.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"

#include "tests/korvo/app/MainFrameFixture.h"
#include "tests/support/ModalSteps.h"
#include "tests/support/Screenshot.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace
{
// Shared helpers for dialogs that run modally. A test queues its step first and then sends the
// menu command, because that SendMessage comes back after the dialog has closed. The step runs in
// between, fills in the fields and ends with OK or Cancel.
class MainFrameSettingsDialogsTest : public korvo::test::MainFrameFixture
{
protected:
    // FromHandlePermanent gives back a window object already attached to the handle, or null, and
    // makes no temporary wrapper. That is why the dynamic_cast in the steps can tell which dialog
    // is open.
    static CWnd* Active() { return CWnd::FromHandlePermanent(::GetActiveWindow()); }
    // The message is sent, not posted, so the dialog's handler has finished when this returns and
    // the next line can check its effect.
    static void Press(CWnd* dialog, int id)
    {
        ::SendMessage(dialog->m_hWnd, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
    }
    // Reads the value straight from the registry, so a check sees what was stored and not what the
    // frame holds in memory. A missing key or value gives an empty string, because the buffer
    // starts zeroed.
    static CString RegistryText(const char* name)
    {
        HKEY key = nullptr;
        char text[512] = {};
        // In and out value: the call reads it as the room in the buffer, in bytes, and overwrites
        // it with the length of the data.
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
    // In the first row an idle time of 20000 comes out as 10000, while a report time of exactly
    // 10000 stays. The second row lies below the limit and must pass unchanged. It differs from
    // the first in all three values, so values left over from the first pass would fail.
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
        // Shows that the step really ran; without it the checks below could be judging a frame
        // that no dialog touched.
        EXPECT_TRUE(steps.Done());
        EXPECT_EQ(frame->m_idleTime, c.idleTime);
        EXPECT_EQ(frame->m_sleep, c.sleepTime);
        EXPECT_EQ(frame->m_idleTimeRep, c.reportTime);
    }
}

TEST_F(MainFrameSettingsDialogsTest, FoldersLoseLeadingBlanksReachTheRegistryAndRetryTheDayFile)
{
    const std::string root = korvo::test::NewTestFolder();
    // Set by hand so that the change to 0 after OK can be seen.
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
        // The refused OK has to leave the window alive and show exactly one message box. The same
        // open dialog is then corrected and accepted by the second OK.
        Press(dialog, IDOK);
        EXPECT_TRUE(::IsWindow(dialog->m_hWnd));
        EXPECT_EQ(boxes.size(), 1u);
        // Three blanks in front and one behind: the leading ones are dropped and the trailing one
        // is kept, since a folder name may end in a blank. The checks after OK therefore expect
        // "/archive " with its last blank.
        dialog->SetDlgItemText(IDC_DIR_ARCHIVE, ("   " + root + "/archive ").c_str());
        dialog->SetDlgItemText(IDC_DIR_DATA, (root + "/data").c_str());
        korvo::test::SaveScreenshot(dialog->m_hWnd, "dir-setup.png");
        Press(dialog, IDOK);
    });
    frame->SendMessage(WM_COMMAND, CMainFrame::kCmdFolders, 0);
    EXPECT_TRUE(steps.Done());
    EXPECT_EQ(frame->m_archiveFile, SystemPath(root + "/archive "));
    EXPECT_EQ(frame->m_dataFile, SystemPath(root + "/data"));
    // The registry keeps the path in the form it was typed in, less the leading blanks, whereas
    // the frame's member holds the SystemPath form.
    EXPECT_EQ(RegistryText("ArchiveFile"), CString((root + "/archive ").c_str()));
    EXPECT_EQ(frame->m_dayFileFailed, 0);

    // Cancel leaves everything.
    frame->m_dayFileFailed = 1;
    // A second queue for the second opening of the dialog. The typed folder gives Cancel something
    // to discard.
    korvo::test::ModalSteps cancel;
    cancel.Add([&] {
        auto* dialog = Active();
        dialog->SetDlgItemText(IDC_DIR_DATA, "/elsewhere");
        Press(dialog, IDCANCEL);
    });
    frame->SendMessage(WM_COMMAND, CMainFrame::kCmdFolders, 0);
    EXPECT_EQ(frame->m_dataFile, SystemPath(root + "/data"));
    // Still 1, so the reset belongs to OK and does not come from merely opening the dialog.
    EXPECT_EQ(frame->m_dayFileFailed, 1);
}

TEST_F(MainFrameSettingsDialogsTest, ReadBackOptionsAreClampedAndOkGivesThemToTheProject)
{
    struct Case
    {
        int id;
        const char* text;
        int option;
        LONG value;
    };
    // Text on the left, stored number on the right. "1-02:03:04" is days-hours:minutes:seconds:
    // 86400 + 7200 + 180 + 4 = 93784. Numbers below the range rise to its lower end, as 0 to 1 or
    // -5 to 0, and 90000 drops to 86400, one day in seconds. "nonsense" ends as 3600, a value from
    // the defaults below, and 99999999999, too large for 32 bits, ends as 10 and not as a wrapped
    // number.
    const Case cases[] = {
        {IDC_MATH_REACH, "0", CMathOption::kReach, 1},
        {IDC_MATH_REACH, "1-02:03:04", CMathOption::kReach, 93784},
        {IDC_MATH_REACH, "nonsense", CMathOption::kReach, 3600},
        {IDC_MATH_RASTER, "-5", CMathOption::kRaster, 0},
        {IDC_MATH_RASTER, "90000", CMathOption::kRaster, 86400},
        {IDC_MATH_SECONDS, "0", CMathOption::kReadBackSeconds, 1},
        {IDC_MATH_SECONDS, "99999999999", CMathOption::kReadBackSeconds, 10},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        // Clears the whole array before the six defaults are copied in, so nothing from the
        // previous row survives, not even in entries past the sixth.
        std::fill(std::begin(project->Content().m_scriptOptions),
                  std::end(project->Content().m_scriptOptions), 0);
        const DWORD defaults[6] = {1, 1, 3600, 10, 2, 0};
        std::copy(std::begin(defaults), std::end(defaults), project->Content().m_scriptOptions);
        // Cleared after the direct writes above, so that a set flag at the end can be credited to
        // the dialog's OK.
        project->SetModifiedFlag(FALSE);
        korvo::test::ModalSteps steps;
        steps.Add([&] {
            auto* dialog = dynamic_cast<CMathOption*>(Active());
            ASSERT_NE(dialog, nullptr);
            // Setting the text does not move the focus, so the step sends the focus-loss
            // notification itself before pressing OK.
            dialog->SetDlgItemText(c.id, c.text);
            ::SendMessage(dialog->m_hWnd, WM_COMMAND, MAKEWPARAM(c.id, EN_KILLFOCUS),
                          reinterpret_cast<LPARAM>(dialog->GetDlgItem(c.id)->m_hWnd));
            korvo::test::SaveScreenshot(dialog->m_hWnd, "math-option.png");
            Press(dialog, IDOK);
        });
        frame->SendMessage(WM_COMMAND, CMainFrame::kCmdScriptOptions, 0);
        EXPECT_TRUE(steps.Done());
        EXPECT_EQ(static_cast<LONG>(project->Content().m_scriptOptions[c.option]), c.value);
        EXPECT_TRUE(project->IsModified());
    }
    // Cancel leaves the project's values.
    korvo::test::ModalSteps steps;
    // Sends a click on the read-back box before Cancel, so that there is a change to throw away.
    steps.Add([&] {
        auto* dialog = Active();
        ::SendMessage(dialog->m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_MATH_READ_BACK, BN_CLICKED),
                      reinterpret_cast<LPARAM>(dialog->GetDlgItem(IDC_MATH_READ_BACK)->m_hWnd));
        Press(dialog, IDCANCEL);
    });
    // The last pass of the loop left the project marked as modified; without this reset the final
    // check would fail whatever Cancel does.
    project->SetModifiedFlag(FALSE);
    frame->SendMessage(WM_COMMAND, CMainFrame::kCmdScriptOptions, 0);
    // 1 is the value the defaults put there in the last pass, whose own edit went to a different
    // option.
    EXPECT_EQ(project->Content().m_scriptOptions[CMathOption::kReadBack], 1u);
    EXPECT_FALSE(project->IsModified());
}

TEST_F(MainFrameSettingsDialogsTest, BitmapsTakeTheAppliedFolderAndKeepTheirFileNames)
{
    const std::string root = korvo::test::NewTestFolder();
    // Only the "new" folder is created. The bitmap files exist nowhere, so the dialog has to
    // rewrite paths without needing the files themselves.
    std::filesystem::create_directories(root + "/new");
    // Bitmap numbers count from 1, while the list and m_paths count from 0, hence the "- 1"
    // further down. The four bitmaps are expected to get consecutive numbers.
    const int first = app->AddBitmap(SystemPath(root + "/old/tank.bmp"));
    app->AddBitmap(SystemPath(root + "/old/pump.bmp"));
    app->AddBitmap(SystemPath(root + "/other/valve.bmp"));
    const int kept = app->AddBitmap(SystemPath(root + "/old/logo.bmp"));
    korvo::test::ModalSteps steps;
    steps.Add([&] {
        auto* dialog = dynamic_cast<CBmpSetup*>(Active());
        ASSERT_NE(dialog, nullptr);
        auto* list = static_cast<CListBox*>(dialog->GetDlgItem(IDC_BMP_LIST));
        // Index -1 addresses all items of a multiple-selection list, so this clears the selection
        // before the three wanted items are chosen. With first = 1 the loop selects items 0, 1 and
        // 2, and the logo stays out.
        list->SetSel(-1, FALSE);
        for (int i = first - 1; i < first + 2; ++i)
            list->SetSel(i, TRUE);
        // A folder that does not exist changes nothing and says so.
        dialog->SetDlgItemText(IDC_BMP_FOLDER, (root + "/missing/").c_str());
        Press(dialog, IDC_BMP_APPLY);
        CString message;
        dialog->GetDlgItemText(IDC_BMP_MESSAGE, message);
        EXPECT_FALSE(message.IsEmpty());
        EXPECT_EQ(dialog->m_paths[static_cast<size_t>(first - 1)], SystemPath(root + "/old/tank.bmp"));
        // Several trailing separators end in one.
        dialog->SetDlgItemText(IDC_BMP_FOLDER, (root + "/new///").c_str());
        Press(dialog, IDC_BMP_APPLY);
        CString folder;
        dialog->GetDlgItemText(IDC_BMP_FOLDER, folder);
        EXPECT_EQ(folder, CString((root + "/new/").c_str()));
        EXPECT_GT(list->GetSel(first - 1), 0) << "applied items stay selected";
        korvo::test::SaveScreenshot(dialog->m_hWnd, "bmp-setup.png");
        const auto at = [&](int entry) { return dialog->m_paths[static_cast<size_t>(entry - 1)]; };
        EXPECT_EQ(at(first), SystemPath(root + "/new/tank.bmp"));
        EXPECT_EQ(at(first + 1), SystemPath(root + "/new/pump.bmp"));
        // This one came from "/other" and not "/old": the whole folder part is replaced, whatever
        // it was before.
        EXPECT_EQ(at(first + 2), SystemPath(root + "/new/valve.bmp"));
        // Not selected, so its folder stays.
        EXPECT_EQ(at(kept), SystemPath(root + "/old/logo.bmp"));
        Press(dialog, IDOK);
    });
    project->m_settingsChanged = FALSE;
    frame->SendMessage(WM_COMMAND, CMainFrame::kCmdBackgroundBitmaps, 0);
    EXPECT_TRUE(steps.Done());
    // The frame took the table back (entries no page uses are let go) and marked the project.
    EXPECT_TRUE(app->GetBitmapName(0).IsEmpty());
    EXPECT_TRUE(project->m_settingsChanged);
}

// The default sounds dialog shows one class: its eleven sounds and its own reminder, beside the
// general reminder that every class shares. OK replaces the project's list, Cancel leaves it.
TEST_F(MainFrameSettingsDialogsTest, DefaultSoundsShowTheChosenClassAndOkReplacesTheProjectList)
{
    CStringArray& sounds = project->Content().m_alarmTexts;
    // Each name carries its own index, so the text in a field tells which entry it came from.
    // Indexing does not grow the array, so it must already hold kSoundCount entries.
    const auto fill = [&] {
        for (int i = 0; i < CDefaultSoundDlg::kSoundCount; ++i)
        {
            CString name;
            name.Format("s%d.wav", i);
            sounds[i] = name;
        }
    };
    fill();
    const std::string folder = korvo::test::NewTestFolder();
    // The temporary stream closes at the end of this statement, so the file is complete before any
    // dialog opens.
    std::ofstream(folder + "/bell.wav") << "RIFF";
    FileDialogRequest asked;
    // Stands in for the file dialog. The request is copied before the answer is filled in, so
    // "asked" holds what the dialog asked for.
    SetFileDialogHook([&](FileDialogRequest& request) {
        asked = request;
        request.chosen = {folder + "/bell.wav"};
        return TRUE;
    });
    const auto shown = [](CWnd* dialog, int id) {
        CString text;
        dialog->GetDlgItemText(id, text);
        return text;
    };
    struct Shown
    {
        int eventClass;
        const char* first;
        const char* last;
        const char* reminder;
    };
    // Class n starts at entry 11 * (n - 1) and covers eleven entries; its reminder is entry 33 +
    // n, and 33 itself is the general one. For class 3 that gives 22 to 32 and 36. The order
    // matters: 3 is expected to be selected on opening, and 2 comes last because the edits after
    // the loop work on class 2.
    const Shown classes[] = {{3, "s22.wav", "s32.wav", "s36.wav"},
                             {1, "s0.wav", "s10.wav", "s34.wav"},
                             {2, "s11.wav", "s21.wav", "s35.wav"}};
    project->SetModifiedFlag(FALSE);
    korvo::test::ModalSteps steps;
    steps.Add([&] {
        auto* dialog = dynamic_cast<CDefaultSoundDlg*>(Active());
        ASSERT_NE(dialog, nullptr);
        for (const Shown& c : classes)
        {
            SCOPED_TRACE(c.eventClass);
            if (c.eventClass != 3)
                Press(dialog, IDC_SOUND_CLASS_FIRST + c.eventClass - 1);
            EXPECT_EQ(dialog->IsDlgButtonChecked(IDC_SOUND_CLASS_FIRST + c.eventClass - 1), BST_CHECKED);
            EXPECT_EQ(shown(dialog, IDC_SOUND_FIRST), c.first);
            EXPECT_EQ(shown(dialog, IDC_SOUND_FIRST + 10), c.last);
            EXPECT_EQ(shown(dialog, IDC_SOUND_CLASS_EXTRA), c.reminder);
            EXPECT_EQ(shown(dialog, IDC_SOUND_GENERAL), "s33.wav");
        }
        // Class 2 now: a typed sound is taken when its edit loses the focus, a chosen one at once.
        dialog->SetDlgItemText(IDC_SOUND_FIRST + 2, "typed.wav");
        ::SendMessage(dialog->m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_SOUND_FIRST + 2, EN_KILLFOCUS),
                      reinterpret_cast<LPARAM>(dialog->GetDlgItem(IDC_SOUND_FIRST + 2)->m_hWnd));
        Press(dialog, IDC_SOUND_CLASS_EXTRA_BROWSE);
        // Checked before the second browse, which overwrites "asked". The request starts from the
        // name the field held.
        EXPECT_EQ(asked.initialName, "s35.wav");
        EXPECT_EQ(asked.defaultExtension, "wav");
        EXPECT_FALSE(asked.title.IsEmpty());
        EXPECT_EQ(shown(dialog, IDC_SOUND_CLASS_EXTRA), SystemPath(folder + "/bell.wav"));
        Press(dialog, IDC_SOUND_GENERAL_BROWSE);
        korvo::test::SaveScreenshot(dialog->m_hWnd, "default-sound.png");
        Press(dialog, IDOK);
    });
    frame->SendMessage(WM_COMMAND, CMainFrame::kCmdDefaultSounds, 0);
    EXPECT_TRUE(steps.Done());
    // Fatal on purpose: the checks below index the array and need its full size.
    ASSERT_EQ(sounds.GetSize(), CDefaultSoundDlg::kSoundCount);
    // Third field of class 2: 11 + 2 = 13. Entry 2, the same field in class 1, has to keep its old
    // name.
    EXPECT_EQ(sounds[13], "typed.wav");
    EXPECT_EQ(sounds[35], SystemPath(folder + "/bell.wav"));
    EXPECT_EQ(sounds[33], SystemPath(folder + "/bell.wav"));
    EXPECT_EQ(sounds[34], "s34.wav");
    EXPECT_EQ(sounds[2], "s2.wav");
    EXPECT_TRUE(project->IsModified());

    // Cancel leaves the list as it was.
    fill();
    project->SetModifiedFlag(FALSE);
    korvo::test::ModalSteps cancelled;
    // The focus loss hands the typed name to the dialog before Cancel, so the test covers an edit
    // already taken and not just text left in a field.
    cancelled.Add([&] {
        CWnd* dialog = Active();
        dialog->SetDlgItemText(IDC_SOUND_GENERAL, "gone.wav");
        ::SendMessage(dialog->m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_SOUND_GENERAL, EN_KILLFOCUS),
                      reinterpret_cast<LPARAM>(dialog->GetDlgItem(IDC_SOUND_GENERAL)->m_hWnd));
        Press(dialog, IDCANCEL);
    });
    frame->SendMessage(WM_COMMAND, CMainFrame::kCmdDefaultSounds, 0);
    // The hook refers to local variables of this test, so it is taken out before they go out of
    // scope.
    SetFileDialogHook({});
    EXPECT_EQ(sounds[33], "s33.wav");
    EXPECT_FALSE(project->IsModified());
}

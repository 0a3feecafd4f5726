// The main window installs the day archive file as the run cycle's recorder while it lives; a
// recorder installed before it (a test's) stays.
#include "korvo/app/MainFrame.h"

#include "korvo/archive/ArchiveDayFileRecorder.h"
#include "korvo/archive/DayFileRecorder.h"

#include "platform/base/Path.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/WinApp.h"

#include "tests/support/EnglishLanguage.h"
#include "tests/support/FreshInstallation.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <typeinfo>

namespace
{
TEST(MainFrameDayFileTest, TheFrameInstallsTheDayFileWhileItLives)
{
    korvo::test::StartFromFreshInstallation();
    std::filesystem::create_directories(HostPath(GetDefaultProgramFolder().GetString()));
    SetMessageBoxHook([](const MessageBoxRequest&) { return IDOK; });
    korvo::test::LoadEnglishLanguageLibrary();
    CWinApp app("DayFileTest");
    {
        auto frame = std::make_unique<CMainFrame>();
        EXPECT_EQ(typeid(GetDayFileRecorder()), typeid(CArchiveDayFileRecorder));
    }
    EXPECT_EQ(typeid(GetDayFileRecorder()), typeid(DayFileRecorder));

    struct Fake : DayFileRecorder
    {
    } fake;
    SetDayFileRecorder(&fake);
    {
        auto frame = std::make_unique<CMainFrame>();
        EXPECT_EQ(&GetDayFileRecorder(), &fake);
    }
    EXPECT_EQ(&GetDayFileRecorder(), &fake);
    SetDayFileRecorder(nullptr);
    SetMessageBoxHook({});
}
} // namespace

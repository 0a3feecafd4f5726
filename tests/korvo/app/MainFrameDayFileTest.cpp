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

#include "korvo/app/ShellSeams.h"
#include "korvo/events/AlarmServices.h"
#include "korvo/model/ErrorMessage.h"
#include "korvo/model/MainFrameState.h"
#include "korvo/model/RunCycleState.h"

#include "tests/support/TestSupport.h"

namespace
{
// A log-in and an acknowledgement reach the day archive file being written.
TEST(MainFrameDayFileTest, LogInAndAcknowledgementAreRecorded)
{
    korvo::test::StartFromFreshInstallation();
    std::filesystem::create_directories(HostPath(GetDefaultProgramFolder().GetString()));
    SetMessageBoxHook([](const MessageBoxRequest&) { return IDOK; });
    korvo::test::LoadEnglishLanguageLibrary();
    CWinApp app("DayFileTest");
    auto frame = std::make_unique<CMainFrame>();
    auto* recorder = dynamic_cast<CArchiveDayFileRecorder*>(&GetDayFileRecorder());
    ASSERT_NE(recorder, nullptr);
    CDayFile& dayFile = recorder->GetDayFile();

    CErrorMessage definition;
    definition.m_flags &= static_cast<BYTE>(~CErrorMessage::kFlagTextFromVariable);
    const std::string host = korvo::test::NewTestFolder();
    const LONGLONG base = 1706709600;
    SetCurrentCycleTime(static_cast<LONG>(base + 10));
    DayFileRunOptions options;
    options.dayFile = TRUE;
    dayFile.StartRun(options, ArchiveRecordOptions(), nullptr, nullptr);
    dayFile.BuildArchiveLists({}, {&definition}, 0);
    dayFile.SetShift(SystemPath(host + "/20240131.2"), base, base + 3600, base + 3600);
    ASSERT_TRUE(dayFile.StartDayFile(TRUE));
    const std::size_t before = std::filesystem::file_size(host + "/20240131.2");

    frame->m_accessLevel = 4;
    CSeam<ShellServices>::Get()->RecordLogin(*frame, 4);
    CSeam<AlarmServices>::Get()->RecordEventComment(definition, base, 0, "");
    dayFile.FlushDayFile();
    const auto bytes = korvo::test::ReadBytes(host + "/20240131.2");
    const std::vector<unsigned char> tail(bytes.begin() + static_cast<long>(before), bytes.end());
    EXPECT_EQ(tail, (std::vector<unsigned char>{10, 0, 0xA0, 4, 10, 0, 0x28, 0}));
    dayFile.StopRun();
    frame.reset();
    SetMessageBoxHook({});
}
} // namespace

#include "korvo/project/KorvolibDoc.h"
#include "korvo/project/ProjectContent.h"

#include <algorithm>

namespace
{
// The shift start's data-file event names the run document's data file.
TEST(MainFrameDayFileTest, TheShiftStartNamesTheDocumentsDataFile)
{
    korvo::test::StartFromFreshInstallation();
    std::filesystem::create_directories(HostPath(GetDefaultProgramFolder().GetString()));
    SetMessageBoxHook([](const MessageBoxRequest&) { return IDOK; });
    korvo::test::LoadEnglishLanguageLibrary();
    CWinApp app("DayFileTest");
    CKorvolibDoc document;
    document.SetDefaults();
    document.Content().m_dataFilePath = "\\plant\\Line 2.KDF";
    auto frame = std::make_unique<CMainFrame>();
    auto* recorder = dynamic_cast<CArchiveDayFileRecorder*>(&GetDayFileRecorder());
    ASSERT_NE(recorder, nullptr);

    const std::string host = korvo::test::NewTestFolder();
    const LONGLONG base = 1706709600;
    SetCurrentCycleTime(static_cast<LONG>(base + 10));
    DayFileRunContext context;
    context.dayFile = TRUE;
    recorder->BuildArchiveLists(context);
    recorder->GetDayFile().SetShift(SystemPath(host + "/20240131.2"), base, base + 3600, base + 3600);
    ASSERT_TRUE(recorder->GetDayFile().StartDayFile(TRUE));
    const auto bytes = korvo::test::ReadBytes(host + "/20240131.2");
    // The 0xD0 record: argument 0, the length with the zero, the path and its zero.
    const std::string path = "\\plant\\Line 2.KDF";
    std::vector<unsigned char> record = {0, 0, static_cast<unsigned char>(path.size() + 1), 0};
    record.insert(record.end(), path.begin(), path.end());
    record.push_back(0);
    EXPECT_NE(std::search(bytes.begin(), bytes.end(), record.begin(), record.end()), bytes.end());
    recorder->CloseDayFile(0);
    frame.reset();
    SetMessageBoxHook({});
}
} // namespace

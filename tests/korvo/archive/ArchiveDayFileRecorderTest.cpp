// The run cycle's recorder over the day archive file: a run start finds the shift in the
// program folder's calendar, writes the file in the archive folder, records a pass and an
// event, a restarted run continues the file, run stop closes it; old files go and the
// automatic print keeps its pending flag when it cannot print.
#include "korvo/archive/ArchiveDayFileRecorder.h"

#include "korvo/archive/DayFileRecorder.h"
#include "korvo/model/ErrorMessage.h"
#include "korvo/model/PMArchSimple.h"
#include "korvo/model/PMaker.h"
#include "korvo/model/RunCycleState.h"

#include "platform/base/Path.h"
#include "platform/base/TimeZone.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{
class NoDocument : public DayFileDocument
{
public:
    CString GetProjectPath() const override { return "\\p\\P.KPR"; }
    BOOL GetPageListOption() const override { return FALSE; }
    void WritePageList(CArchive&) const override {}
    CString GetDataFilePath() const override { return ""; }
    BOOL GetCurrentRecipe(CString&, CString&) const override { return FALSE; }
};

LONGLONG At(int year, int month, int day, int hour, int minute)
{
    struct tm fields = {};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_isdst = -1;
    return *ConfiguredMakeTime(fields);
}

TEST(ArchiveDayFileRecorderTest, ARunStartsContinuesAndClosesItsShiftsFile)
{
    const std::string host = korvo::test::NewTestFolder();
    std::filesystem::create_directories(host + "/archive");
    const CString program = SystemPath(host);
    const CString archive = SystemPath(host + "/archive");
    ASSERT_TRUE(WriteShiftCalendarFile(GetShiftCalendarPath(program),
                                       MakeShiftCalendar(2024, GetDefaultShiftWeek())));
    korvo::test::WriteText(host + "/archive/20240301.1", "old");

    auto variable = std::make_unique<CPMaker>();
    variable->SetText(kPMakerName, "A");
    variable->PMakerType = 0x81;
    variable->Flags.Store = 1;
    variable->SetArchive(new CPMArchSimple);
    variable->SetLong(5);
    CErrorMessage definition;
    definition.m_flags &= static_cast<BYTE>(~CErrorMessage::kFlagTextFromVariable);
    definition.SetText(CErrorMessage::kTextMessage, "Alarm");
    NoDocument document;
    BOOL pending = TRUE;

    DayFileEnvironment environment;
    environment.variables = [&] { return std::vector<CPMaker*>{variable.get()}; };
    environment.definitions = [&] { return std::vector<CErrorMessage*>{&definition}; };
    environment.groupCount = [] { return 0; };
    environment.programFolder = [&] { return program; };
    environment.archiveFolder = [&] { return archive; };
    environment.deleteOldFiles = [] { return TRUE; };
    environment.keepDays = [] { return 2; };
    environment.printRequest = [&] {
        AutoPrintRequest request;
        request.archiveFolder = archive;
        request.reportDocument = "missing.KRP";
        return request;
    };
    environment.printPending = [&]() -> BOOL& { return pending; };
    environment.document = &document;
    CArchiveDayFileRecorder recorder(environment);
    SetDayFileRecorder(&recorder);
    DayFileRecorder& installed = GetDayFileRecorder();

    SetCurrentCycleTime(static_cast<LONG>(At(2024, 3, 6, 15, 30)));
    DayFileRunContext context;
    context.dayFile = TRUE;
    installed.BuildArchiveLists(context);
    ASSERT_EQ(installed.GetArchivedVariables().GetSize(), 1);
    installed.DeleteOldDayFiles();
    EXPECT_FALSE(std::filesystem::exists(host + "/archive/20240301.1"));
    int year = 0, month = 0, day = 0, number = 0;
    DWORD dayEnd = 0, shiftEnd = 0;
    ASSERT_TRUE(installed.FindDayFile(GetCurrentCycleTime(), year, month, day, number, dayEnd, shiftEnd));
    EXPECT_EQ(number, 2);
    const CString path = archive + "\\20240306.2";
    ASSERT_TRUE(installed.OpenDayFile(path, TRUE));
    EXPECT_TRUE(installed.IsActive());

    SetCurrentCycleTime(static_cast<LONG>(At(2024, 3, 6, 15, 31)));
    installed.UpdateTimeBase(0);
    installed.BeginChangeBlock();
    installed.RecordValue(*variable, 0, FALSE, -1, FALSE, FALSE);
    installed.EndChangeBlock(0, 0);
    installed.RecordEvent(definition, TRUE);
    installed.FlushArchiveBuffers();
    installed.CloseDayFile(0);
    const std::uintmax_t first = std::filesystem::file_size(host + "/archive/20240306.2");
    EXPECT_GT(first, CDayFile::kHeaderSize + 40);

    // A restarted run continues the same file.
    installed.BuildArchiveLists(context);
    ASSERT_TRUE(installed.ContinueDayFile(path));
    installed.CloseDayFile(0);
    EXPECT_GT(std::filesystem::file_size(host + "/archive/20240306.2"), first);
    EXPECT_EQ(recorder.GetDayFile().GetDayBase(), At(2024, 3, 6, 14, 0));

    installed.PrintReportsAuto(2024, 2, 6, 2);
    EXPECT_TRUE(pending);
    installed.ClearArchiveLists();
    EXPECT_EQ(installed.GetArchivedVariables().GetSize(), 0);
}
} // namespace

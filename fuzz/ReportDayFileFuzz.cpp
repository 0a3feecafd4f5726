// Day archive files as the report generator evaluates them: the input is the day file a printed
// report starts from, read by the evaluation engine for a report of time value fields of the
// variables the program archives (a counter, a level, a device word). What the file holds
// decides only what the fields show and how the run ends.
#include "fuzz/FuzzSupport.h"
#include "fuzz/UiSupport.h"

#include "korvorep/core/KorvolibDoc.h"
#include "korvorep/core/OneReport.h"
#include "korvorep/core/ReportOutput.h"
#include "korvorep/engine/EvaluationHost.h"
#include "korvorep/engine/ReportEngine.h"
#include "korvorep/items/ItemClasses.h"
#include "korvorep/items/TimeValue.h"

#include "korvo/util/LocaleFormats.h"
#include "korvo/util/ProgramState.h"

#include "platform/base/Path.h"
#include "platform/ui/WinApp.h"

namespace
{
std::string g_path;

// Stands in for the program around the engine: it hands out the document, command and output, and
// each way of ending or stopping a run just clears the active flag.
class QuietHost : public EvaluationHost
{
public:
    CKorvolibDoc* GetEvaluationDocument() override { return document; }
    const ReportCommand& GetEvaluationCommand() const override { return command; }
    void EndEvaluationRun(UINT) override { active = FALSE; }
    void EndEvaluationRunWithText(const char*) override { active = FALSE; }
    void StopEvaluationRun(UINT) override { active = FALSE; }
    void SetEvaluationRunActive(BOOL value) override { active = value; }
    BOOL StartEvaluationProgress() override { return TRUE; }
    void StopEvaluationProgress() override {}
    BOOL PumpEvaluation(DWORD&, const char*, BOOL, DWORD) override { return TRUE; }
    DWORD GetEvaluationTimeSlice() const override { return 100000; }
    // Index 0 is the report the test fills through GetReport(0); the output stays a member of the
    // host, so the pointer is good only while the host lives.
    CReportOutput* GetActiveOutput(int& report) override
    {
        report = 0;
        return &output;
    }
    void HandOverOutput(BOOL) override {}

    // Borrowed, and null until the test sets it, which must happen before the engine is used.
    CKorvolibDoc* document = nullptr;
    ReportCommand command;
    BOOL active = FALSE;
    CReportOutput output;
};

// The new field's pointer goes into the report's m_items and is not deleted here. Each field is 20
// high, so tops of 200, 230 and 260 leave gaps of 10.
void AddField(COneReport& report, const char* variable, WORD kind, DWORD setting, LONG top)
{
    auto* field = new CTimeValue;
    const RECT rect{10, top, 200, top + 20};
    field->SetRect(&rect);
    field->m_strVarName = variable;
    field->m_showValue = 1;
    field->m_timeKind = kind;
    field->m_timeSetting = setting;
    field->m_valueType = CTimeValue::kFloat;
    field->m_decimals = 2;
    report.m_items.push_back(field);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    korvo::fuzz::PrepareProcess();
    korvo::fuzz::StartWindowing("fuzz_report_day_file");
    g_path = korvo::fuzz::Subfolder("archive") + "/20240131.3";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Repeated for each input ahead of the document, since each full run ends in
    // ResetProgramState.
    RegisterReportItemClasses();
    BuildLocaleFormats();
    korvo::fuzz::ReplaceFile(g_path, data, size);
    {
        // Declaration order matters: the engine refers to the host and the host points to the
        // document, so they are destroyed in the reverse order, all before the state is reset.
        CKorvolibDoc document;
        QuietHost host;
        host.document = &document;
        COneReport& report = *document.GetReport(0);
        // Starts from an empty report, so only the three fields below are evaluated. On a page
        // 1000 high with 100 each for header and footer, their span of 200 to 280 falls in the
        // body.
        report.DeleteItems();
        report.m_rectPage = RECT{0, 0, 700, 1000};
        report.m_nPageCount = 1;
        report.m_nHeaderHeight = 100;
        report.m_nFooterHeight = 100;
        AddField(report, "Counter", CTimeValue::kAfterStart, 120, 200);
        AddField(report, "Level", CTimeValue::kAfterStart, 200, 230);
        AddField(report, "Speed", CTimeValue::kPeriodStep, 60, 260);
        // These work on the fields just added, so they follow the last AddField and come before
        // the output takes the report.
        document.AssignBands();
        document.SortItems();
        document.BuildGroups();
        host.output.TakeReport(report);
        const CString path = SystemPath(g_path);
        host.command.startFile = path;
        host.command.action = ReportAction::Print;
        host.command.type = 0;
        CReportEngine engine{host};
        // A day file may be turned down here, which is a normal end; the active flag is raised
        // only for a run that really starts.
        if (engine.PrepareEvaluation())
        {
            host.active = TRUE;
            engine.RunEvaluation();
        }
    }
    ResetProgramState();
    return 0;
}

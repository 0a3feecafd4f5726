// korvodemo: builds the demo project with the program's own classes and saves it into the
// folder given on the command line: Demo.KPR with its system description, data, workstation
// layout and schedule files. Two stations of process memory (a tank farm and the utilities),
// their data blocks, internal variables with limits and limit messages, a script (which counts
// the run cycles) and one
// empty page.
#include "korvo/model/Dbs.h"
#include "korvo/model/ErrorMessage.h"
#include "korvo/model/PMaker.h"
#include "korvo/model/RawDataType.h"
#include "korvo/model/ShiftCalendarFile.h"
#include "korvo/model/Station.h"
#include "korvo/project/KorvolibDoc.h"
#include "korvo/project/ProjectContent.h"
#include "korvo/project/ProjectDocumentLinks.h"
#include "korvo/project/ProjectFiles.h"

#include "platform/base/Clock.h"
#include "platform/base/Path.h"
#include "platform/base/TimeZone.h"

#include <cstdio>
#include <filesystem>
#include <string>

namespace
{
struct VariableSpec
{
    const char* name;
    const char* comment;
    const char* unit;
    int valueType;
    float value;
    float loLo, lo, hi, hiHi; // all 0: no limits
};

// The process values of the tank farm: four tanks with level, temperature and inflow.
void AddTankVariables(CDbs& block)
{
    for (int tank = 1; tank <= 4; ++tank)
    {
        const VariableSpec specs[] = {
            {"LEVEL", "level", "m", kValueFloat, 2.0f + tank * 0.5f, 0.5f, 1.0f, 8.0f, 9.5f},
            {"TEMP", "temperature", "degC", kValueFloat, 20.0f + tank, 5.0f, 10.0f, 60.0f, 80.0f},
            {"INFLOW", "inflow", "m3/h", kValueFloat, 12.5f, 0, 0, 40.0f, 50.0f},
            {"VALVE", "inlet valve open", "", kValueLong, 1, 0, 0, 0, 0},
        };
        for (const VariableSpec& spec : specs)
        {
            auto* variable = new CPMaker;
            variable->PMakerType = kTypeInternal;
            variable->Flags.ConstType = static_cast<BYTE>(spec.valueType);
            variable->SetText(kPMakerName, FormatString("TANK%d_%s", tank, spec.name));
            variable->SetText(kTextComment, FormatString("Tank %d %s", tank, spec.comment));
            variable->SetText(kPhysicalUnit, spec.unit);
            const bool limits = spec.hi != 0.0f;
            if (spec.valueType == kValueFloat)
            {
                variable->LoLo = LongOrFloat::FromFloat(spec.loLo);
                variable->Lo = LongOrFloat::FromFloat(spec.lo);
                variable->Hi = LongOrFloat::FromFloat(spec.hi);
                variable->HiHi = LongOrFloat::FromFloat(spec.hiHi);
                variable->MinShow = LongOrFloat::FromFloat(0.0f);
                variable->MaxShow = LongOrFloat::FromFloat(spec.hiHi > 0 ? spec.hiHi * 1.2f : 100.0f);
            }
            if (limits)
            {
                variable->Flags.WarnMessHi = 1;
                variable->Flags.CritMessHi = 1;
                variable->Flags.WarnMessLo = spec.lo != 0.0f;
                variable->Flags.CritMessLo = spec.loLo != 0.0f;
            }
            block.AddVariable(variable);
            if (spec.valueType == kValueFloat)
                variable->SetFloat(spec.value);
            else
                variable->SetLong(static_cast<LONG>(spec.value));
        }
    }
}

// The utilities: pump run states and hours, set points sent to the control system.
void AddUtilityVariables(CDbs& pumps, CDbs& setpoints)
{
    for (int pump = 1; pump <= 6; ++pump)
    {
        auto* running = new CPMaker;
        running->PMakerType = kTypeInternal;
        running->SetText(kPMakerName, FormatString("PUMP%d_RUN", pump));
        running->SetText(kTextComment, FormatString("Pump %d running", pump));
        pumps.AddVariable(running);
        running->SetLong(pump % 2);

        auto* hours = new CPMaker;
        hours->PMakerType = kTypeInternal;
        hours->SetText(kPMakerName, FormatString("PUMP%d_HOURS", pump));
        hours->SetText(kTextComment, FormatString("Pump %d operating hours", pump));
        hours->SetText(kPhysicalUnit, "h");
        hours->Hi = LongOrFloat::FromLong(20000);
        hours->HiHi = LongOrFloat::FromLong(25000);
        hours->Flags.WarnMessHi = 1;
        hours->Flags.CritMessHi = 1;
        pumps.AddVariable(hours);
        hours->SetLong(1200 * pump);
    }
    // Counted by the script once per run cycle.
    auto* cycles = new CPMaker;
    cycles->PMakerType = kTypeInternal;
    cycles->SetText(kPMakerName, "RUN_CYCLES");
    cycles->SetText(kTextComment, "Run cycles counted by the script");
    // Its initial value: 0, good, from the start of every run.
    cycles->Flags.Const = 1;
    cycles->Lconst = LongOrFloat::FromLong(0);
    pumps.AddVariable(cycles);
    cycles->SetLong(0);
    const char* names[] = {"SP_LEVEL", "SP_TEMP", "SP_FLOW", "SP_PRESSURE"};
    const float values[] = {5.0f, 45.0f, 25.0f, 3.2f};
    for (int i = 0; i < 4; ++i)
    {
        auto* setpoint = new CPMaker;
        setpoint->PMakerType = kTypeInternal;
        setpoint->Flags.ConstType = kValueFloat;
        setpoint->Flags.SendToSys = 1;
        setpoint->SetText(kPMakerName, names[i]);
        setpoint->SetText(kTextComment, FormatString("Set point %d", i + 1));
        setpoints.AddVariable(setpoint);
        setpoint->SetFloat(values[i]);
    }
}

CDbs* AddBlock(CStation& station, const char* name)
{
    auto* block = new CDbs;
    block->BufferName = name;
    station.AddDbs(block);
    return block;
}

const char kScript[] = "TANK1_INFLOW = SP_FLOW;\n"
                       "TANK2_INFLOW = SP_FLOW * 0.8;\n"
                       "PUMP1_RUN = TANK1_LEVEL < SP_LEVEL;\n"
                       "PUMP2_RUN = TANK2_LEVEL < SP_LEVEL;\n"
                       "RUN_CYCLES = RUN_CYCLES + 1;\n";
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: korvodemo <output folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error)
    {
        std::fprintf(stderr, "korvodemo: cannot create %s: %s\n", folder.c_str(), error.message().c_str());
        return 1;
    }
    GetProjectDocumentLinks().files = &GetProjectFiles();

    CKorvolibDoc doc;
    CProjectContent& content = doc.Content();

    auto* tanks = new CStation;
    tanks->StationName = "TANKFARM";
    AddTankVariables(*AddBlock(*tanks, "TANKS"));
    content.m_stations.Add(tanks);

    auto* utilities = new CStation;
    utilities->StationName = "UTILITIES";
    CDbs* pumps = AddBlock(*utilities, "PUMPS");
    CDbs* setpoints = AddBlock(*utilities, "SETPOINTS");
    AddUtilityVariables(*pumps, *setpoints);
    content.m_stations.Add(utilities);
    doc.RebuildPMakerList();

    // The limit messages of every variable that enables them.
    for (int i = 0; i < content.m_allVariables.GetSize(); ++i)
        CErrorMessage::AppendLimitMessages(*content.m_allVariables.GetVariable(i), content.m_events);
    content.m_scriptText = kScript;
    // Paths in the files relative to the project's folder: the demo can be copied elsewhere.
    content.m_relativePaths = TRUE;

    const std::string project = folder + "/Demo.KPR";
    std::filesystem::remove(project, error);
    if (!doc.OnSaveDocument(SystemPath(project)))
    {
        std::fprintf(stderr, "korvodemo: the demo project could not be written to %s\n", project.c_str());
        return 1;
    }

    // A shift calendar of this year from the default week, for the program folder of a scratch
    // installation: day archive files need a shift. In a later year the calendar rolls forward
    // at the first lookup.
    struct tm local = {};
    ConfiguredLocalTime(GetCalendarTime(), local);
    const std::string calendar = folder + "/shiftcal.dat";
    if (!WriteShiftCalendarFile(SystemPath(calendar),
                                MakeShiftCalendar(local.tm_year + 1900, GetDefaultShiftWeek())))
    {
        std::fprintf(stderr, "korvodemo: the shift calendar could not be written to %s\n", calendar.c_str());
        return 1;
    }
    return 0;
}

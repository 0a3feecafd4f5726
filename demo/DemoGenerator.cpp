// korvodemo: builds the demo project with the program's own classes and saves it into the
// folder given on the command line: Demo.KPR with its system description, data, workstation
// layout and schedule files, and the shift calendar of the year.
//
// The plant (station PLANT, internal variables): a tank whose LEVEL (m) the script raises with
// the pump's INFLOW (PUMP on, set point SP_INFLOW m3/h) and lowers with the outflow FLOW
// through the valve (VALVE open), once per run cycle. LEVEL has low and high limits with limit
// messages (alarms), a schedule changes SP_INFLOW every quarter of an hour, and LEVEL, FLOW,
// INFLOW, PUMP, VALVE and SP_INFLOW are archived (day file and archive database). LEVEL, FLOW,
// INFLOW and SP_INFLOW keep a history: a run start gives them their archived values back and
// replays the hour so far through the script, which totals FLOW per hour into FLOW_HOUR, so
// the total survives a restart. Six pages:
// "Overview" (number 1), "Flows" (2), "Instruments" (3), "Profile" (4), "Motion" (5) and
// "Plant state" (6), opened through PAGE_SELECT (station SYSTEM, the page-switch kind), and
// the template page "Unit" (7), whose instances the overview's pump and valve switches open;
// INPUT_ENABLE (station SYSTEM, a constant 1) switches operator input on, so the pages' buttons
// and value fields act.
// The overview is a drawing of the plant (tank, pipes, the pump's picture, fixed labels and the
// current recipe) beneath its live objects.
// The plant's starting values are kept in the data file: the script, the operator and the peer
// write them, and a constant is read-only.
//
// Two Korvo installations run this same project and read each other's tank, so it is
// symmetric: each serves its own variables (DDE service "Korvo", topic "Parameter", and its OPC
// server) and reads the peer's through two stations:
// - PEER_DDE: network DDE, service "\\KORVOPEER\NDDE$", share (topic) "KorvoParameter";
//   PEER_LEVEL_DDE and PEER_FLOW_DDE read the peer's LEVEL and FLOW; the script writes its
//   RUN_CYCLES through PEER_ACK_DDE into the peer's REMOTE_ACK.
// - PEER_OPC: the OPC server "HALM.OPC_Korvo.1" on computer "KORVOPEER"; PEER_LEVEL_OPC and
//   PEER_FLOW_OPC read the peer's LEVEL and FLOW.
// Settings each installation needs (HKLM "SOFTWARE\HALM\Korvo"), A and B on one machine:
// - "NetworkDde"=1, "NetworkDdePort"=7477 (both), "NetworkDdeAddress"="127.0.0.1" (A) or
//   "127.0.0.2" (B): each listens on a loopback address of its own;
// - subkey "DdeShares\KorvoParameter": "Service"="Korvo", "Topic"="Parameter";
// - subkey "Computers\KORVOPEER": "Address"="127.0.0.2" (A) or "127.0.0.1" (B), the peer's
//   listening address (an optional "DdePort" when the ports differ instead);
// - the same dde-network.key (mode 0600) in both installation folders;
// - network COM likewise ("NetworkCom"=1, "NetworkComAddress" its own loopback address, the
//   same com-network.key), reaching the computer KORVOPEER at the address its settings give.
// Without a peer the two stations stay unconnected and the plant runs on its own.
//
// With "--archive-source <data source>" the project archives into that unixODBC data source
// (the tables of scripts/archive-pg.sh) and keeps backup files through an outage; the build's
// demo archives into the embedded database.
//
// "korvodemo --recipes <demo folder> <program folder>" writes an installation's receipt.dat
// instead: the recipe "Tank fill" whose variant "Standard" (running index 1) is the data file
// of the demo in <demo folder>, beside a variant "Gentle" of a file of its own, and the demo as
// the one recipe project. The overview's recipe texts show the current one.
#include "demo/DemoPlant.h"

#include "korvo/model/ArchiveSettings.h"
#include "korvo/model/ConfGroup.h"
#include "korvo/model/Dbs.h"
#include "korvo/model/DbsAppConfProp.h"
#include "korvo/model/DbsConfObject.h"
#include "korvo/model/PMArchSimple.h"
#include "korvo/model/PMCalendarItemSetArray.h"
#include "korvo/model/PMaker.h"
#include "korvo/model/RawDataType.h"
#include "korvo/model/ShiftCalendarFile.h"
#include "korvo/model/Station.h"
#include "korvo/model/SysDescription.h"
#include "korvo/model/TypeObject.h"
#include "korvo/objects/FontBitmapTables.h"
#include "korvo/project/KorvolibDoc.h"
#include "korvo/project/ProjectContent.h"
#include "korvo/project/ProjectDocumentLinks.h"
#include "korvo/project/ProjectFiles.h"
#include "korvo/screens/RecipeRecords.h"
#include "korvo/util/ComplexWindowPos.h"
#include "korvo/util/StoredFileHeader.h"

#include "platform/base/Archive.h"
#include "platform/base/File.h"

#include "platform/base/Clock.h"
#include "platform/base/Path.h"
#include "platform/base/TimeZone.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>

namespace
{
// The peer installation as both stations name it, resolved by each installation's settings.
constexpr const char* kPeerComputer = "KORVOPEER";
constexpr const char* kPeerShare = "KorvoParameter";
constexpr const char* kPeerOpcServer = "HALM.OPC_Korvo.1";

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
    // Its initial value 0 from the data file, made valid by the script's first cycle (the
    // script writes it: no constant).
    cycles->Flags.SendToSys = 1;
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

CPMaker* NewVariable(CDbs& block, BYTE type, const char* name, const char* comment, const char* unit,
                     int valueType)
{
    auto* variable = new CPMaker;
    variable->PMakerType = type;
    variable->Flags.ConstType = static_cast<BYTE>(valueType);
    variable->SetText(kPMakerName, name);
    variable->SetText(kTextComment, comment);
    if (unit)
        variable->SetText(kPhysicalUnit, unit);
    block.AddVariable(variable);
    return variable;
}

// The value the project starts from, kept in its data file (the script makes it valid in the
// first cycle): the script, the operator and the peer write these, so they are no constants (a
// constant is read-only).
void Initial(CPMaker& variable, float value)
{
    variable.Flags.SendToSys = 1;
    if (variable.IsFloatType())
    {
        variable.Lconst = LongOrFloat::FromFloat(value);
        variable.SetFloat(value);
    }
    else
    {
        variable.Lconst = LongOrFloat::FromLong(static_cast<LONG>(value));
        variable.SetLong(static_cast<LONG>(value));
    }
}

void ShowRange(CPMaker& variable, float low, float high)
{
    variable.MinShow = LongOrFloat::FromFloat(low);
    variable.MaxShow = LongOrFloat::FromFloat(high);
    variable.MinInput = LongOrFloat::FromFloat(low);
    variable.MaxInput = LongOrFloat::FromFloat(high);
}

// Archived into the day file and the archive database, a record every 10 seconds at most
// while the value changes.
void Archive(CPMaker& variable)
{
    variable.Flags.Store = 1;
    variable.Flags.StoreOdbc = 1;
    auto* archive = new CPMArchSimple;
    archive->Interval = 10;
    variable.SetArchive(archive);
}

// The tank plant: its values are internal variables that the script moves.
void AddPlant(CStation& plant)
{
    CDbs& block = *AddBlock(plant, "TANK_T1");
    CPMaker* level = NewVariable(block, kTypeInternal, demo::kLevel, "Tank T1 level", "m", kValueFloat);
    ShowRange(*level, 0.0f, 10.0f);
    // The tank's height: the physical range its pages show.
    level->MinEngineer = LongOrFloat::FromFloat(0.0f);
    level->MaxEngineer = LongOrFloat::FromFloat(10.0f);
    level->LoLo = LongOrFloat::FromFloat(0.5f);
    level->Lo = LongOrFloat::FromFloat(1.0f);
    level->Hi = LongOrFloat::FromFloat(8.0f);
    level->HiHi = LongOrFloat::FromFloat(9.5f);
    level->Flags.WarnMessLo = 1;
    level->Flags.CritMessLo = 1;
    level->Flags.WarnMessHi = 1;
    level->Flags.CritMessHi = 1;
    // The alarms are archived and wait for the operator's acknowledgement.
    level->Flags.ArchiveMess = 1;
    level->Flags.ConfirmWarn = 1;
    level->Flags.ConfirmCrit = 1;
    Archive(*level);
    level->Flags.Dearch = 1;
    Initial(*level, 6.0f);

    CPMaker* flow = NewVariable(block, kTypeInternal, demo::kFlow, "Outflow through V1", "m3/h", kValueFloat);
    ShowRange(*flow, 0.0f, 50.0f);
    Archive(*flow);
    flow->Flags.Dearch = 1;
    Initial(*flow, 0.0f);
    CPMaker* inflow = NewVariable(block, kTypeInternal, demo::kInflow, "Inflow from P1", "m3/h", kValueFloat);
    ShowRange(*inflow, 0.0f, 50.0f);
    Archive(*inflow);
    inflow->Flags.Dearch = 1;
    Initial(*inflow, 0.0f);

    CPMaker* pump = NewVariable(block, kTypeInternal, demo::kPump, "Feed pump P1", nullptr, kValueLong);
    Archive(*pump);
    Initial(*pump, 1);
    CPMaker* valve = NewVariable(block, kTypeInternal, demo::kValve, "Outlet valve V1", nullptr, kValueLong);
    // Its schedule item is one the operator may change.
    valve->Flags.SoftSchedulAllowed = 1;
    Archive(*valve);
    Initial(*valve, 1);

    CPMaker* setPoint =
        NewVariable(block, kTypeInternal, demo::kSetPoint, "Set point of P1", "m3/h", kValueFloat);
    ShowRange(*setPoint, 0.0f, 50.0f);
    setPoint->Flags.SoftSchedulAllowed = 1;
    Archive(*setPoint);
    setPoint->Flags.Dearch = 1;
    Initial(*setPoint, 36.0f);
    // Stepped by the operator's step button and picked on the motion page; nothing else reads it.
    CPMaker* mode = NewVariable(block, kTypeInternal, demo::kMode, "Mode of P1", nullptr, kValueLong);
    Initial(*mode, 0);

    // The pages' titles.
    for (const auto& [name, title] : {std::pair{demo::kTitleOverview, "Tank plant T1 - overview"},
                                      std::pair{demo::kTitleFlows, "Tank plant T1 - flows"},
                                      std::pair{demo::kTitleInstruments, "Tank plant T1 - instruments"},
                                      std::pair{demo::kTitlePlantState, "Tank plant T1 - plant state"}})
    {
        CPMaker* text = NewVariable(block, kTypeInternal, name, "Page title", nullptr, kValueText);
        text->Flags.Const = 1;
        text->Sconst = title;
        text->SetValueText(title);
    }

    // What the peer installation writes here (through its PEER_ACK_DDE).
    CPMaker* ack =
        NewVariable(block, kTypeInternal, demo::kRemoteAck, "Written by the peer", nullptr, kValueLong);
    Archive(*ack);
    Initial(*ack, 0);

    CPMaker* tankState =
        NewVariable(block, kTypeInternal, demo::kTankState, "Tank T1 state", nullptr, kValueLong);
    Initial(*tankState, 1);

    // The hour's outflow: the script's own, not kept in the data file; a run start replays
    // the hour through the script to make it again.
    CPMaker* total =
        NewVariable(block, kTypeInternal, demo::kFlowTotal, "Outflow of the hour so far", "m3", kValueFloat);
    ShowRange(*total, 0.0f, 50.0f);
    NewVariable(block, kTypeInternal, demo::kTotalTime, "Time the hour's outflow was totalled to", nullptr,
                kValueLong);
}

// The page-switch variable: writing a page number opens that page.
void AddSystemValues(CStation& system)
{
    system.SetDescription(new SysDescription(SysDescription::kSystemValues));
    CDbs& block = *AddBlock(system, "PAGES");
    CPMaker* page = NewVariable(block, 214, demo::kPageSelect, "Page on screen (writing opens a page)",
                                nullptr, kValueLong);
    page->Flags.PropBit = 1;
    page->Offset = 2;
    // The switch of operator input: on from the start of every run, so the pages' controls act.
    CPMaker* input = NewVariable(block, 218, demo::kInputEnable, "Operator input switched on (1) or off (0)",
                                 nullptr, kValueLong);
    input->Flags.Const = 1;
    input->Lconst = LongOrFloat::FromLong(1);
    // The run cycle's time: the replay at run start sets it to each replayed second.
    NewVariable(block, 254, demo::kClockTime, "Time of the run cycle (seconds since 1970)", "s", kValueLong);
}

// The peer installation's DDE server over network DDE.
void AddPeerDde(CStation& station)
{
    auto* server = new SysDescription;
    server->SetName("KORVO_PEER_DDE");
    server->SetKind(SysDescription::kDdeServer);
    server->SetVariantText(SysDescription::kVariantName, 0, "Peer installation");
    server->SetVariantText(SysDescription::kVariantServer, 0, "Korvo");
    server->SetVariantText(SysDescription::kVariantTopic, 0, "Parameter");
    server->SetNetworkOption(0, TRUE);
    server->SetVariantNet(0, TRUE);
    server->SetVariantText(SysDescription::kVariantComputer, 0, kPeerComputer);
    server->SetVariantText(SysDescription::kVariantShare, 0, kPeerShare);
    station.SetDescription(server);
    CDbs& block = *AddBlock(station, "PEER_TANK");
    struct Item
    {
        const char* name;
        const char* comment;
        const char* item;
        const char* unit;
        int type;
    };
    const Item items[] = {
        {demo::kPeerLevelDde, "Peer level (DDE)", demo::kLevel, "m", kValueFloat},
        {demo::kPeerFlowDde, "Peer outflow (DDE)", demo::kFlow, "m3/h", kValueFloat},
        {demo::kPeerAckDde, "Written into the peer's REMOTE_ACK", demo::kRemoteAck, nullptr, kValueLong}};
    for (const Item& item : items)
    {
        CPMaker* variable = NewVariable(block, kTypeDdeItem, item.name, item.comment, item.unit, item.type);
        variable->SetText(kDDEItemName, item.item);
        if (item.type == kValueFloat)
        {
            ShowRange(*variable, 0.0f, std::strcmp(item.unit, "m") == 0 ? 10.0f : 50.0f);
            // What arrived from the peer is archived as well.
            Archive(*variable);
        }
    }
}

// The peer installation's OPC server.
void AddPeerOpc(CStation& station)
{
    auto* server = new SysDescription;
    server->SetName("KORVO_PEER_OPC");
    server->SetKind(SysDescription::kOpcServer);
    server->SetVariantText(SysDescription::kVariantName, 0, "Peer installation");
    server->SetVariantText(SysDescription::kVariantServer, 0, kPeerOpcServer);
    server->SetNetworkOption(0, TRUE);
    server->SetVariantNet(0, TRUE);
    server->SetVariantText(SysDescription::kVariantComputer, 0, kPeerComputer);
    station.SetDescription(server);
    CDbs& block = *AddBlock(station, "PEER_TANK");
    // The group's update rate in milliseconds.
    block.Period = 1000;
    CPMaker* level =
        NewVariable(block, kTypeOpcItem, demo::kPeerLevelOpc, "Peer level (OPC)", "m", kValueFloat);
    level->SetText(kDDEItemName, demo::kLevel);
    ShowRange(*level, 0.0f, 10.0f);
    Archive(*level);
    CPMaker* flow =
        NewVariable(block, kTypeOpcItem, demo::kPeerFlowOpc, "Peer outflow (OPC)", "m3/h", kValueFloat);
    flow->SetText(kDDEItemName, demo::kFlow);
    ShowRange(*flow, 0.0f, 50.0f);
    Archive(*flow);
}

// The set point of the pump changes at fixed times: 36 m3/h from the full hour and the half
// hour, 20 m3/h from the quarter past and the quarter to.
void AddSchedule()
{
    CPMCalendarItemSetArray& schedules = GetPMCalendars();
    auto* item = new CPMCalendarItem;
    item->m_pName = schedules.Names().AddName(demo::kSetPoint);
    item->m_nType = CPMCalendarItem::kPeriodic;
    item->m_nHardness = CPMCalendarItem::kHardnessValues;
    item->SetBeginFlagsFromType();
    CString period = "0:15:00";
    item->Parse(period);
    item->SetValuesFromText("36/20");
    item->m_bEnable = 1;
    item->m_bStart = 0;
    schedules.AddItem(item);

    // Two items the operator can switch on in the scheduling dialog, both off: 25 m3/h once at
    // seven past (in the set point's window, so the two make a set; never on a quarter hour,
    // where it would stand for the set), and the valve opened every hour, which the operator
    // may change whole.
    auto* once = new CPMCalendarItem;
    once->m_pName = item->m_pName;
    once->m_nType = CPMCalendarItem::kOnce;
    once->m_nHardness = CPMCalendarItem::kHardnessValues;
    once->SetBeginFlagsFromType();
    CString moment = "0:07:00";
    once->Parse(moment);
    once->SetValuesFromText("25");
    schedules.AddItem(once);
    auto* valve = new CPMCalendarItem;
    valve->m_pName = schedules.Names().AddName(demo::kValve);
    valve->m_nType = CPMCalendarItem::kPeriodic;
    valve->m_nHardness = CPMCalendarItem::kHardnessAll;
    valve->SetBeginFlagsFromType();
    CString hour = "1:00:00";
    valve->Parse(hour);
    valve->SetValuesFromText("1");
    schedules.AddItem(valve);
}

// Each cycle: the pump delivers its set point while it runs, the valve lets out what the
// level's pressure pushes through it, and the level follows the difference (a tank of
// 100 m2, a cycle counted as 36 seconds so that the demo moves). The cycle count goes to the
// peer. Scripts evaluate from left to right: the parentheses give the order. The plant's values
// start from the data file's values, which are no valid values of a run yet: the first cycle
// makes each one valid (they are no constants, which would be read-only to the script, the
// operator and the peer). The hour's outflow FLOW_HOUR totals FLOW over the time since the last
// run; it starts again in a new hour, and when the clock went back (the replay at run start
// begins at the hour's start).
const char kScript[] = "if (!isvalid(LEVEL)) LEVEL = 6.0;\n"
                       "if (!isvalid(PUMP)) PUMP = 1;\n"
                       "if (!isvalid(VALVE)) VALVE = 1;\n"
                       "if (!isvalid(SP_INFLOW)) SP_INFLOW = 36.0;\n"
                       "if (!isvalid(MODE)) MODE = 0;\n"
                       "if (!isvalid(REMOTE_ACK)) REMOTE_ACK = 0;\n"
                       "if (!isvalid(RUN_CYCLES)) RUN_CYCLES = 0;\n"
                       "TANK1_INFLOW = SP_FLOW;\n"
                       "TANK2_INFLOW = SP_FLOW * 0.8;\n"
                       "PUMP1_RUN = TANK1_LEVEL < SP_LEVEL;\n"
                       "PUMP2_RUN = TANK2_LEVEL < SP_LEVEL;\n"
                       "INFLOW = SP_INFLOW * float(PUMP);\n"
                       "FLOW = float(VALVE) * 12.0 * sqrt(LEVEL max 0.0);\n"
                       "LEVEL = ((LEVEL + ((INFLOW - FLOW) * 0.01)) max 0.0) min 10.0;\n"
                       "TANK_STATE = (LEVEL >= 1.0) + (LEVEL > 8.0);\n"
                       "RUN_CYCLES = RUN_CYCLES + 1;\n"
                       "PEER_ACK_DDE = RUN_CYCLES;\n"
                       "if (!isvalid(FLOW_HOUR_TIME)) FLOW_HOUR_TIME = CLOCK_TIME + 1;\n"
                       "if (!isvalid(FLOW_HOUR)) FLOW_HOUR_TIME = CLOCK_TIME + 1;\n"
                       "if ((FLOW_HOUR_TIME > CLOCK_TIME) ||"
                       " ((FLOW_HOUR_TIME / 3600) != (CLOCK_TIME / 3600)))"
                       " FLOW_HOUR = 0.0;\n"
                       "if ((FLOW_HOUR_TIME > CLOCK_TIME) ||"
                       " ((FLOW_HOUR_TIME / 3600) != (CLOCK_TIME / 3600)))"
                       " FLOW_HOUR_TIME = CLOCK_TIME;\n"
                       "if (isvalid(FLOW))"
                       " FLOW_HOUR = FLOW_HOUR + (FLOW * (float(CLOCK_TIME - FLOW_HOUR_TIME) / 3600.0));\n"
                       "FLOW_HOUR_TIME = CLOCK_TIME;\n";

// receipt.dat of an installation whose copy of the demo lies in demoFolder.
bool WriteRecipes(const std::string& demoFolder, const std::string& programFolder)
{
    CObArray projects;
    CObArray recipes;
    projects.Add(new COneProject("Demo", SystemPath(demoFolder + "/Demo.KPR")));
    auto* recipe = new COneMainGr;
    recipe->m_strName = "Tank fill";
    recipe->AddVariant(new COneSecGr("Gentle", SystemPath(demoFolder + "/Gentle.KDF")));
    recipe->AddVariant(new COneSecGr("Standard", SystemPath(demoFolder + "/Demo.KDF")));
    recipes.Add(recipe);
    bool written = false;
    CFile file;
    if (file.Open(SystemPath(programFolder + "/receipt.dat"), CFile::modeCreate | CFile::modeWrite))
    {
        try
        {
            CArchive ar(&file, CArchive::store);
            WriteFileHeader(ar, "KVR", 313);
            ar << &projects;
            ar << &recipes;
            ar.Close();
            file.Close();
            written = true;
        }
        catch (const CException&)
        {
            file.Abort();
        }
    }
    DeleteOwnedRecords(projects);
    DeleteOwnedRecords(recipes);
    return written;
}
} // namespace

// The plant's computers: KORVOMAIN, the home of the plant's own stations, runs the whole
// application "Plant"; KORVOPEER runs "Plant" with the tank farm's group and the plant's LEVEL,
// which it reads from KORVOMAIN.
void AddAssignment(CKorvolibDoc& doc)
{
    CProjectContent& content = doc.Content();
    for (int i = 0; i < content.m_stations.GetSize(); ++i)
    {
        auto* station = static_cast<CStation*>(content.m_stations[i]);
        if (station->StationName == "TANKFARM" || station->StationName == "UTILITIES" ||
            station->StationName == "PLANT")
            station->CompHome.Add("KORVOMAIN");
    }
    doc.SyncTypeObjects();
    auto find = [&](BYTE type, const char* name) {
        CObject* object = nullptr;
        doc.GetRegistry(type)->Lookup(name, object);
        return static_cast<CTypeObject*>(object);
    };
    auto* tanks = new CConfGroup;
    tanks->m_strName = "Tanks";
    CStation* farm = static_cast<CStation*>(content.m_stations[0]);
    for (int v = 0; v < farm->GetDbs(0)->GetVariableCount(); ++v)
    {
        if (CTypeObject* tag = find(CTypeObject::kTag, farm->GetDbs(0)->GetVariable(v)->GetNameText()))
            tanks->m_members.Add(tag);
    }
    content.m_registryG.SetAt(tanks->m_strName, tanks);
    auto* screens = new CConfGroup;
    screens->m_strName = "Screens";
    POSITION position = content.m_registryS.GetStartPosition();
    while (position)
    {
        CString name;
        CObject* object = nullptr;
        content.m_registryS.GetNextAssoc(position, name, object);
        screens->m_members.Add(static_cast<CTypeObject*>(object));
    }
    content.m_registryG.SetAt(screens->m_strName, screens);

    auto* application = new CDbsAppConfProp;
    application->m_strName = "Plant";
    application->m_strComment = "Tank plant T1";
    content.m_appAssignments.Add(application);
    auto* main = new CDbsConfObject;
    main->m_strComputer = "KORVOMAIN";
    main->m_strApplication = "Plant";
    main->m_objects.Add(screens);
    main->m_objects.Add(tanks);
    content.m_objectAssignments.Add(main);
    auto* peer = new CDbsConfObject;
    peer->m_strComputer = "KORVOPEER";
    peer->m_strApplication = "Plant";
    peer->m_objects.Add(tanks);
    if (CTypeObject* level = find(CTypeObject::kTag, demo::kLevel))
        peer->m_objects.Add(level);
    content.m_objectAssignments.Add(peer);
    content.m_textList.Add("KORVOMAIN");
    content.m_textList.Add("KORVOPEER");
}

int main(int argc, char** argv)
{
    // "--archive-source <data source>" writes the variant that archives into that unixODBC data
    // source, with backup files through an outage, instead of the embedded database.
    if (argc == 4 && std::string(argv[1]) == "--recipes")
    {
        if (WriteRecipes(argv[2], argv[3]))
            return 0;
        std::fprintf(stderr, "korvodemo: receipt.dat could not be written to %s\n", argv[3]);
        return 1;
    }
    const bool variant = argc == 4 && std::string(argv[2]) == "--archive-source" && argv[3][0] != '\0';
    if (argc != 2 && !variant)
    {
        std::fprintf(stderr, "usage: korvodemo <output folder> [--archive-source <data source>]\n"
                             "       korvodemo --recipes <demo folder> <program folder>\n");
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
    const CSeam<ProjectCompanionFiles>::CScoped filesInstalled(&GetProjectFiles());
    // The fonts of the pages, numbered as the program numbers them.
    CFontBitmapTables tables;
    tables.AddDefaultFontAndBitmap();
    const CSeam<CFontBitmapTables>::CScoped tablesInstalled(&tables);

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

    auto* plant = new CStation;
    plant->StationName = "PLANT";
    AddPlant(*plant);
    content.m_stations.Add(plant);
    auto* system = new CStation;
    system->StationName = "SYSTEM";
    AddSystemValues(*system);
    content.m_stations.Add(system);
    auto* peerDde = new CStation;
    peerDde->StationName = "PEER_DDE";
    AddPeerDde(*peerDde);
    content.m_stations.Add(peerDde);
    auto* peerOpc = new CStation;
    peerOpc->StationName = "PEER_OPC";
    AddPeerOpc(*peerOpc);
    content.m_stations.Add(peerOpc);
    doc.RebuildPMakerList();

    // The limit messages are not stored: run start makes them from the variables' limits,
    // behind the project's own definitions.
    content.m_scriptText = kScript;
    // The run start replays the hour so far through the script (every tenth second and at each
    // archived change), so that FLOW_HOUR is whole again after a restart.
    content.m_scriptOptions[0] = 1;  // restore by the scripts
    content.m_scriptOptions[2] = 1;  // the period: back to ...
    content.m_scriptOptions[3] = 10; // the scripts every tenth replayed second
    content.m_scriptOptions[4] = 2;  // ... the start of the hour
    demo::AddPages(content, tables);
    demo::AddMotionPage(content, tables, folder.c_str());
    if (!demo::AddOverviewDrawing(content, tables, folder))
    {
        std::fprintf(stderr, "korvodemo: the overview's pump picture could not be written to %s\n",
                     folder.c_str());
        return 1;
    }
    if (!demo::AddPlantStatePage(content, tables, folder))
    {
        std::fprintf(stderr, "korvodemo: the plant state pictures could not be written to %s\n",
                     folder.c_str());
        return 1;
    }
    demo::AddUnitPage(content, tables);
    demo::AddTrendsPage(content, tables);
    AddSchedule();
    AddAssignment(doc);
    // The workstation layout: a record for every page, and the overview (the first page) the one
    // page window, maximised as a new record is, so that the demo opens on it.
    while (content.m_pagePositions.GetSize() < content.m_pages.GetSize())
        content.m_pagePositions.Add(new CComplexWindowPos);
    content.m_layoutList1.RemoveAll();
    content.m_layoutValue = content.m_pagePositions.GetSize();
    content.m_openWindowCount = 1;
    content.m_openWindowPages[0] = 0;
    // Paths in the files relative to the project's folder: the demo can be copied elsewhere.
    content.m_relativePaths = TRUE;
    // The report document beside the project (korvodemoreport writes it), so that the print and
    // preview sheets offer its reports.
    content.m_reportPath = "Demo.KRP";
    if (variant)
    {
        ArchiveSettings& archive = content.m_archive;
        archive.DataSourceName = argv[3];
        archive.BackupValues = TRUE;
        archive.BackupAsyncValues = TRUE;
        archive.BackupEvents = TRUE;
        // Short transactions and the shortest retry: an outage is met within one archive pass
        // and over within a minute.
        archive.ValuesPerTransaction = 7;
        archive.RetryInterval = ArchiveSettings::kMinRetryInterval;
    }

    const std::string project = folder + "/Demo.KPR";
    std::filesystem::remove(project, error);
    if (!doc.OnSaveDocument(SystemPath(project)))
    {
        std::fprintf(stderr, "korvodemo: the demo project could not be written to %s\n", project.c_str());
        return 1;
    }

    // The graphic library Demo.klb is written by korvodemolib with the library manager's classes.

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

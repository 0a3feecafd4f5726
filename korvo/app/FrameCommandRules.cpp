/*
 * Answers, for a command id, whether the command is enabled, whether its submenu opens and whether
 * it carries a check mark. A constant table maps ids and id ranges to small predicates, which
 * decide from the context passed in, so no state is kept here between calls. Evaluation takes the
 * first matching entry and runs its predicates independently of each other. An id without an entry
 * comes out enabled, so restricting a command takes a table entry.
 */
#include "korvo/app/detail/FrameCommandRules.h"

#include "korvo/model/MainFrameState.h"

namespace
{
using Context = FrameCommandContext;
using Rule = bool (*)(const Context&);

// The five low bits. Command 1239 needs all of them set, while 1238 and 1242 accept any nonzero
// lockBits.
constexpr BYTE kAllLocks = 0x1F;
constexpr BYTE kScreensLock = 0x08;

// An aggregate: trailing members left out of a table row become null. A row with a check mark but
// no submenu must therefore write nullptr in the submenu place.
struct RuleEntry
{
    // Both ends are inclusive; a single command repeats its id.
    UINT first;
    UINT last;
    Rule item;
    Rule submenu; // null: the command opens no submenu
    Rule check;   // null: no check mark
};

// Keeps a command disabled, which leaving out its row would not do. Row 1169 pairs it with a real
// submenu rule, so the submenu can still open.
bool Never(const Context&)
{
    return false;
}
// Enables just as a missing row would, but HasFrameCommandRule then reports the id as ruled.
bool Always(const Context&)
{
    return true;
}
bool NotStarting(const Context& c)
{
    return !c.starting;
}
// Does not ask for an open project; rows that need one add that test themselves.
bool FullStopped(const Context& c)
{
    return !c.starting && c.FullRights() && !c.runMode;
}
// Compares the level number itself instead of asking for a right, so level 1 fails whatever rights
// it holds.
bool TopLevelStopped(const Context& c)
{
    return !c.starting && c.level == 0 && !c.runMode;
}
bool ProjectRight2Stopped(const Context& c)
{
    return !c.starting && c.projectOpen && !c.runMode && c.Right(2);
}
// Works without an open project and in run mode; rows 57648 and 1132 add the project test.
bool ArrangePages(const Context& c)
{
    return !c.starting && c.Right(18);
}
// Shared by 1160, 1162 and 1164: one of their three rights opens the submenu. The project is
// tested by the items alone, so without one the submenu can open with these three disabled.
bool DataFileSubmenu(const Context& c)
{
    return !c.starting && (c.Right(3) || c.Right(4) || c.Right(5));
}
// gatewayMenuOff counts only when a gateway exists; without one the flag is ignored.
bool DatabaseSubmenu(const Context& c)
{
    return !c.starting && c.FullRights() && !c.runMode && !(c.gatewayExists && c.gatewayMenuOff);
}
// Has no start-up test; that sits in DatabaseSubmenu, so the two results can differ during
// start-up.
bool DatabaseItem(const Context& c)
{
    return c.FullRights() && !c.runMode;
}
bool ShiftDialogs(const Context& c)
{
    return !c.starting && c.projectOpen && c.Right(9);
}
// A project not bound to the database passes whatever its locks. A bound one needs the 0x08 bit:
// lockBits 0x17 fails, 0x08 passes.
bool PagesChangeable(const Context& c)
{
    return c.projectOpen && (!c.boundToDatabase || (c.lockBits & kScreensLock) != 0);
}
bool ShowBars(const Context& c)
{
    return !c.starting && c.Right(CMainFrameState::kRightShowBars);
}

// The table, by command id (ranges for the MDI arrangement and the window list).
constexpr RuleEntry kRules[] = {
    // ---- the project, its files and the configuration database
    {57600, 57600, [](const Context& c) -> bool { return !c.starting && c.FullRights() && !c.runMode; }},
    {57601, 57601, [](const Context& c) -> bool { return !c.starting && !c.runMode && c.Right(0); }},
    {57603, 57603,
     [](const Context& c) -> bool {
         // An unchanged project leaves this command disabled even for a level holding right 1.
         return !c.starting && c.projectOpen && !c.runMode && c.Right(1) && c.projectChanged;
     }},
    {57604, 57604,
     [](const Context& c) -> bool { return !c.starting && c.projectOpen && !c.runMode && c.Right(2); }},
    {57665, 57665,
     [](const Context& c) -> bool {
         return !c.starting && c.Right(CMainFrameState::kRightCloseProgram) && c.scheduleTestClosed;
     }},
    {1140, 1140, TopLevelStopped, TopLevelStopped},
    {1161, 1161, TopLevelStopped, TopLevelStopped},
    {1160, 1160, [](const Context& c) -> bool { return !c.starting && c.projectOpen && c.Right(3); },
     DataFileSubmenu},
    {1162, 1162, [](const Context& c) -> bool { return !c.starting && c.projectOpen && c.Right(5); },
     DataFileSubmenu},
    {1164, 1164, [](const Context& c) -> bool { return !c.starting && c.projectOpen && c.Right(4); },
     DataFileSubmenu},
    {1163, 1163, [](const Context& c) -> bool { return !c.starting && !c.runMode && c.Right(6); }},
    {1197, 1198, FullStopped, FullStopped},
    {1246, 1247, ProjectRight2Stopped, ProjectRight2Stopped},
    {1237, 1237, DatabaseItem, DatabaseSubmenu},
    {1238, 1238,
     [](const Context& c) -> bool { return DatabaseItem(c) && c.gatewayExists && c.lockBits != 0; },
     DatabaseSubmenu},
    {1239, 1239,
     [](const Context& c) -> bool {
         // Comparing the masked value with the mask demands all five bits: 0x0F fails, 0x1F
         // passes, and higher bits do not matter.
         return DatabaseItem(c) && c.gatewayExists && (c.lockBits & kAllLocks) == kAllLocks;
     },
     DatabaseSubmenu},
    {1240, 1240, DatabaseItem, DatabaseSubmenu},
    {1242, 1242, [](const Context& c) -> bool { return c.gatewayExists && c.lockBits != 0; }},
    {1243, 1243, DatabaseItem, DatabaseSubmenu,
     [](const Context& c) -> bool { return c.storedConnectString; }},
    {1244, 1244, FullStopped},
    {1248, 1248, NotStarting},

    // ---- pages, windows and bars
    {1132, 1132,
     [](const Context& c) -> bool {
         return !c.starting && c.projectOpen && !c.layoutRestoreBlocked && c.Right(18);
     }},
    {57648, 57648, [](const Context& c) -> bool { return !c.starting && c.projectOpen && c.Right(18); }},
    {1131, 1131, ArrangePages},
    {57649, 57652, ArrangePages},
    {65280, 65287, ArrangePages},
    {1191, 1191,
     [](const Context& c) -> bool { return c.mainWindowMaximised && (c.Right(18) || c.Right(19)); }, nullptr,
     [](const Context& c) -> bool { return c.fullScreen; }},
    {59392, 59392, ShowBars, nullptr, [](const Context& c) -> bool { return c.mainBarVisible; }},
    {1130, 1130, [](const Context& c) -> bool { return ShowBars(c) && !c.runMode; }, nullptr,
     [](const Context& c) -> bool { return c.bar1130Visible; }},
    {59393, 59393, ShowBars, nullptr, [](const Context& c) -> bool { return c.statusBarVisible; }},
    {500, 501, [](const Context& c) -> bool { return c.pageViewExists && !c.starting; }},
    {1142, 1142,
     [](const Context& c) -> bool {
         return !c.starting && c.alarmWindowShowable && c.runMode &&
                c.Right(CMainFrameState::kRightWorkWithAlarms);
     }},
    {1183, 1183, [](const Context& c) -> bool { return !c.logWindowOpen; }},
    {1184, 1184,
     [](const Context& c) -> bool {
         return c.Right(CMainFrameState::kRightPreviewReports) && c.reportWindowFound;
     }},
    {1169, 1169, Never, ProjectRight2Stopped},
    {1170, 1170, ProjectRight2Stopped, ProjectRight2Stopped},
    {1175, 1175, Never},
    {1177, 1177, Never},
    {1156, 1156, Always},
    {1105, 1105,
     [](const Context& c) -> bool {
         return PagesChangeable(c) && c.activeViewEditable && c.librariesLoaded && FullStopped(c);
     }},
    {1109, 1109, [](const Context& c) -> bool { return PagesChangeable(c) && FullStopped(c); }},
    {1222, 1222, [](const Context& c) -> bool { return c.projectOpen && c.Right(18); }},
    {1223, 1223, [](const Context& c) -> bool { return c.pagesWithHits; }},
    {1225, 1225, [](const Context& c) -> bool { return c.pagesWithHits; }},

    // ---- run mode and operation
    {1110, 1110,
     [](const Context& c) -> bool {
         // Run mode is left out of this test and drives only the check mark, so the command can be
         // enabled both when stopped and when running.
         return !c.starting && c.projectOpen && c.checkErrorsEmpty && !c.inPlaceEntryActive &&
                c.Right(CMainFrameState::kRightStartStopRun) && !c.graphSheetOpen && !c.importedDescription;
     },
     nullptr, [](const Context& c) -> bool { return c.runMode; }},
    {1181, 1181, NotStarting},
    {1152, 1152,
     [](const Context& c) -> bool {
         return !c.starting && c.checkErrorsEmpty && c.FullRights() && !c.runMode;
     }},
    {1155, 1155,
     [](const Context& c) -> bool {
         return !c.starting && c.stationDisconnected && c.runMode &&
                c.Right(CMainFrameState::kRightStartStopRun);
     }},
    {1144, 1144,
     [](const Context& c) -> bool {
         // With four graph windows open a fifth is still allowed; at five the command is disabled.
         return !c.starting && c.projectOpen && !c.graphSheetOpen && c.runMode &&
                c.Right(CMainFrameState::kRightUseTrendGraphs) && c.graphWindowCount < 5;
     }},
    {1168, 1168,
     [](const Context& c) -> bool {
         return !c.starting && c.runMode && c.dayFileActive && c.Right(CMainFrameState::kRightOperatorText);
     }},
    {1157, 1157, ShiftDialogs},
    {1134, 1134, ShiftDialogs},
    {1158, 1158,
     [](const Context& c) -> bool { return !c.starting && c.Right(CMainFrameState::kRightPrintReports); }},
    {1159, 1159,
     [](const Context& c) -> bool { return !c.starting && c.Right(CMainFrameState::kRightPreviewReports); }},
    {2428, 2428, Always},
    {2429, 2429, [](const Context& c) -> bool { return c.Right(CMainFrameState::kRightScheduleVariables); }},
    {1180, 1180, [](const Context& c) -> bool { return !c.starting && c.runMode; }},

    // ---- settings, users and engineering dialogs
    {1116, 1116, NotStarting},
    {1165, 1165,
     [](const Context& c) -> bool {
         return !c.starting && c.Right(CMainFrameState::kRightAccessRightsDialog);
     }},
    {1115, 1115,
     [](const Context& c) -> bool {
         // Rights 14 and 15 count only while stopped; each of the others is enough in run mode
         // too. A level with right 14 alone loses the command when the run starts.
         return !c.starting && (c.Right(13) || (!c.runMode && (c.Right(14) || c.Right(15))) || c.Right(16) ||
                                c.Right(17) || c.Right(28) || c.Right(29));
     }},
    {1154, 1154, FullStopped},
    {1167, 1167, FullStopped},
    {1173, 1173, FullStopped},
    {1179, 1179, FullStopped},
    {1200, 1200, FullStopped},
    {1241, 1241, FullStopped},
    {1172, 1172, FullStopped},
    {1113, 1113, [](const Context& c) -> bool { return c.projectOpen && FullStopped(c); }},
    {1112, 1112, [](const Context& c) -> bool { return c.projectOpen && TopLevelStopped(c); }},
    {1153, 1153, TopLevelStopped},
    {1150, 1150, TopLevelStopped},
    {1151, 1151, TopLevelStopped},
    // The project list and the recipe list: either right that saves the project under a new
    // name or saves recipes.
    {1196, 1196,
     [](const Context& c) -> bool { return !c.starting && !c.runMode && (c.Right(2) || c.Right(5)); }},
    {1141, 1141,
     [](const Context& c) -> bool { return !c.starting && !c.runMode && (c.Right(2) || c.Right(5)); }},
};

// Scans in table order because the rows are grouped by subject, not sorted by id. The first match
// wins, so a new range covering an existing id would hide that row if placed before it. Id 57650,
// for example, matches the row 57649 to 57652.
const RuleEntry* FindRule(UINT id)
{
    for (const RuleEntry& entry : kRules)
        if (id >= entry.first && id <= entry.last)
            return &entry;
    return nullptr;
}
} // namespace

// Lets a caller tell a command enabled by its rule from one enabled for want of a rule, which
// EvaluateFrameCommand does not distinguish.
BOOL HasFrameCommandRule(UINT id)
{
    return FindRule(id) != nullptr;
}

FrameCommandState EvaluateFrameCommand(UINT id, const FrameCommandContext& context)
{
    FrameCommandState state;
    const RuleEntry* rule = FindRule(id);
    if (!rule)
    {
        // hasSubmenu, submenuEnabled and check stay as constructed here.
        state.enabled = TRUE;
        return state;
    }
    // Called without a null test, so every row must supply an item predicate.
    state.enabled = rule->item(context) ? TRUE : FALSE;
    // Evaluated even when the item is disabled, so a submenu can be open to the user while its own
    // command is not.
    if (rule->submenu)
    {
        state.hasSubmenu = TRUE;
        state.submenuEnabled = rule->submenu(context) ? TRUE : FALSE;
    }
    // Without a check predicate the field is left untouched; with one it becomes 0 or 1, whether
    // or not the command is enabled.
    if (rule->check)
        state.check = rule->check(context) ? 1 : 0;
    return state;
}

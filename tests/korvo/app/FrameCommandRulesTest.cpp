// The main window's command rules as one table: each case names a command, the situation and
// whether the item (and its submenu entry, its check mark) is offered.
#include "korvo/app/detail/FrameCommandRules.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace
{
using Context = FrameCommandContext;

// A level of 2 or more whose record grants exactly the given flags.
Context Level(int level, std::initializer_list<int> flags = {})
{
    // Whatever a case does not mention keeps the default of FrameCommandContext, so a change to
    // those defaults changes the meaning of the rows below.
    Context context;
    context.level = level;
    // The numbers are bit positions, not masks: {2, 5} gives 4 + 32 = 36. The 1 is widened to 64
    // bits before the shift because flag 32 is used below, and shifting a 32-bit value that far is
    // undefined.
    for (int flag : flags)
        context.rightFlags |= std::uint64_t{1} << flag;
    // An open project is the normal situation here; cases without one clear the field again
    // through noProject.
    context.projectOpen = TRUE;
    return context;
}

// Works on a copy and returns it, so a shared context stays as it was and calls can be nested.
// With(With(Level(0), locks(0x1F)), running) sets the locks first and run mode second.
Context With(Context context, const std::function<void(Context&)>& change)
{
    change(context);
    return context;
}

// One row of a table. Only the `enabled` part of the answer is compared with the row; submenu
// entries and check marks are tested separately after the tables.
struct Case
{
    const char* name;
    UINT id;
    Context context;
    BOOL enabled;
};

// EXPECT lets the remaining rows run after a failure. All rows fail at this one line, so the
// message has to carry the case name and the command number.
void Expect(const Case& c)
{
    EXPECT_EQ(EvaluateFrameCommand(c.id, c.context).enabled, c.enabled)
        << c.name << " (command " << c.id << ")";
}

// Ready-made changes for With. Each sets a single field, so they combine in any order.
const auto starting = [](Context& c) { c.starting = TRUE; };
const auto running = [](Context& c) { c.runMode = TRUE; };
const auto noProject = [](Context& c) { c.projectOpen = FALSE; };
} // namespace

// Rows for one command differ in as little as possible, so that a failure points to one condition.
// 1184 and 1158 mirror each other: at level 2 the first passes with flag 30 and is refused with
// flag 10, the second the other way round, while levels 0 and 1 pass without flags.
TEST(FrameCommandRulesTest, RightsFollowTheExactFlagOfTheLevel)
{
    // Flags do not help everywhere: 1154 passes at level 1 and is refused at level 2 with thirteen
    // flags set. The needed flag can depend on the mode: 1115 passes with flag 14 when stopped but
    // not in run mode, where flag 29 passes. For 1196 either flag 2 or flag 5 is enough, while 3
    // and 4 together are not. 1184 also needs the report window, even at level 0.
    const Case cases[] = {
        {"1184 level 0 with the window", 1184, With(Level(0), [](Context& c) { c.reportWindowFound = TRUE; }),
         TRUE},
        {"1184 level 1 with the window", 1184, With(Level(1), [](Context& c) { c.reportWindowFound = TRUE; }),
         TRUE},
        {"1184 level 2 flag 30", 1184, With(Level(2, {30}), [](Context& c) { c.reportWindowFound = TRUE; }),
         TRUE},
        {"1184 level 2 flag 10 only", 1184,
         With(Level(2, {10}), [](Context& c) { c.reportWindowFound = TRUE; }), FALSE},
        {"1184 no window", 1184, Level(0), FALSE},
        {"1158 level 2 flag 10", 1158, Level(2, {10}), TRUE},
        {"1158 level 2 flag 30 only", 1158, Level(2, {30}), FALSE},
        {"1158 level 1", 1158, Level(1), TRUE},
        {"1159 level 2 flag 30", 1159, Level(2, {30}), TRUE},
        {"1159 level 2 flag 10 only", 1159, Level(2, {10}), FALSE},
        {"1158 starting", 1158, With(Level(0), starting), FALSE},
        {"1112 level 0", 1112, Level(0), TRUE},
        {"1112 level 1", 1112, Level(1), FALSE},
        {"1112 level 0 run mode", 1112, With(Level(0), running), FALSE},
        {"1112 no project", 1112, With(Level(0), noProject), FALSE},
        {"1154 level 1", 1154, Level(1), TRUE},
        {"1154 level 2 with every flag", 1154, Level(2, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 20, 30}), FALSE},
        {"1165 level 2 flag 24", 1165, Level(2, {24}), TRUE},
        {"1165 level 2 without", 1165, Level(2), FALSE},
        {"1116 level 19", 1116, Level(19), TRUE},
        {"1116 starting", 1116, With(Level(0), starting), FALSE},
        {"2429 flag 32 in run mode", 2429, With(Level(3, {32}), running), TRUE},
        {"2429 without flag 32", 2429, Level(3), FALSE},
        {"1156 starting", 1156, With(Level(19), starting), TRUE},
        {"1175 level 0", 1175, Level(0), FALSE},
        {"1169 item never", 1169, Level(0), FALSE},
        {"1115 level 2 flag 14 stopped", 1115, Level(2, {14}), TRUE},
        {"1115 level 2 flag 14 run mode", 1115, With(Level(2, {14}), running), FALSE},
        {"1115 level 2 flag 29 run mode", 1115, With(Level(2, {29}), running), TRUE},
        {"1115 level 2 none", 1115, Level(2), FALSE},
        {"1196 level 2 flag 2", 1196, Level(2, {2}), TRUE},
        {"1196 level 2 flag 5", 1196, Level(2, {5}), TRUE},
        {"1196 level 2 flags 3 and 4", 1196, Level(2, {3, 4}), FALSE},
        {"1196 level 1 run mode", 1196, With(Level(1), running), FALSE},
        {"1196 starting", 1196, With(Level(0), starting), FALSE},
        {"1141 level 2 flag 5", 1141, Level(2, {5}), TRUE},
        {"1141 level 2 flag 5 run mode", 1141, With(Level(2, {5}), running), FALSE},
        {"1141 no project", 1141, With(Level(0), noProject), TRUE},
    };
    for (const Case& c : cases)
        Expect(c);
}

TEST(FrameCommandRulesTest, DatabaseLocksAndTheMenuOffFlag)
{
    // Makes a change for With that sets the gateway, the binding to the database and the lock bits
    // together. The five locks are the bits 0x01, 0x02, 0x04, 0x08 and 0x10, so 0x1F stands for
    // all of them.
    auto locks = [](BYTE bits) {
        // `bits` is captured by value because the inner lambda is called after the outer one has
        // returned.
        return [bits](Context& c) {
            c.gatewayExists = TRUE;
            c.boundToDatabase = TRUE;
            c.lockBits = bits;
        };
    };
    // 1239 needs all five locks, and 0x0F fails for lack of 0x10. For 1238 and 1242 a single lock
    // is enough. 1105 asks for one particular bit: 0x17 is 0x10 + 0x04 + 0x02 + 0x01, every lock
    // except 0x08, and is refused, while 0x08 alone passes. 1109 needs no lock as long as the
    // project is not bound.
    const Case cases[] = {
        {"1239 all five locks", 1239, With(Level(0), locks(0x1F)), TRUE},
        {"1239 four locks", 1239, With(Level(0), locks(0x0F)), FALSE},
        {"1239 without gateway", 1239, Level(0), FALSE},
        {"1238 one lock", 1238, With(Level(1), locks(0x10)), TRUE},
        {"1238 no lock", 1238, With(Level(1), locks(0)), FALSE},
        {"1238 run mode", 1238, With(With(Level(0), locks(0x1F)), running), FALSE},
        {"1242 one lock, level 19, run mode", 1242, With(With(Level(19), locks(0x02)), running), TRUE},
        {"1242 one lock while starting", 1242, With(With(Level(5), locks(0x01)), starting), TRUE},
        {"1242 no lock", 1242, With(Level(0), locks(0)), FALSE},
        {"1105 bound without screens lock", 1105,
         With(With(Level(0), locks(0x17)),
              [](Context& c) {
                  // The editable view and the loaded libraries are both supplied, so that the
                  // missing lock is the only ground for refusal.
                  c.activeViewEditable = TRUE;
                  c.librariesLoaded = TRUE;
              }),
         FALSE},
        {"1105 bound with screens lock", 1105,
         With(With(Level(0), locks(0x08)),
              [](Context& c) {
                  // Same view and libraries as in the row before; only the lock bits differ.
                  c.activeViewEditable = TRUE;
                  c.librariesLoaded = TRUE;
              }),
         TRUE},
        {"1105 no libraries", 1105, With(Level(0), [](Context& c) { c.activeViewEditable = TRUE; }), FALSE},
        {"1109 not bound", 1109, Level(1), TRUE},
        {"1109 bound without screens lock", 1109, With(Level(1), locks(0x01)), FALSE},
    };
    for (const Case& c : cases)
        Expect(c);

    // The submenu entry of the database commands: greyed while the gateway's menu-off flag is
    // set, while starting, and in run mode; the item of 1237 does not ask "starting".
    const Context menuOff = With(Level(0), [](Context& c) {
        c.gatewayExists = TRUE;
        c.gatewayMenuOff = TRUE;
    });
    for (UINT id : {1237U, 1238U, 1239U, 1240U, 1243U})
    {
        // The entry stays in place and is only disabled, so hasSubmenu has to remain true while
        // submenuEnabled is false.
        EXPECT_TRUE(EvaluateFrameCommand(id, menuOff).hasSubmenu) << id;
        EXPECT_FALSE(EvaluateFrameCommand(id, menuOff).submenuEnabled) << id;
        // The counterpart to the refusals around it: level 0 with nothing else set has the entry
        // enabled, so each refusal comes from the one thing that its line changes.
        EXPECT_TRUE(EvaluateFrameCommand(id, Level(0)).submenuEnabled) << id;
        EXPECT_FALSE(EvaluateFrameCommand(id, With(Level(0), starting)).submenuEnabled) << id;
        EXPECT_FALSE(EvaluateFrameCommand(id, With(Level(0), running)).submenuEnabled) << id;
        // At level 2 the flags 0, 1 and 2 do not open the database submenu.
        EXPECT_FALSE(EvaluateFrameCommand(id, Level(2, {0, 1, 2})).submenuEnabled) << id;
    }
    // The item and its submenu entry are judged separately: while starting, the loop above finds
    // the entry of 1237 disabled, yet the item itself is enabled.
    EXPECT_TRUE(EvaluateFrameCommand(1237, With(Level(0), starting)).enabled);
    // The mark of 1243 follows storedConnectString alone here: 1 when it is set, 0 in the same
    // context without it.
    EXPECT_EQ(
        EvaluateFrameCommand(1243, With(Level(0), [](Context& c) { c.storedConnectString = TRUE; })).check,
        1);
    EXPECT_EQ(EvaluateFrameCommand(1243, Level(0)).check, 0);
}

// Starts from contexts in which a command is offered and then breaks one condition at a time. 1110
// is the fullest example: from edit mode it is refused by pending check errors, an in-place entry,
// an open graph sheet, an imported description, a missing project or a missing flag 12, each in a
// row of its own. In run mode the same command is offered at level 2 with flag 12.
TEST(FrameCommandRulesTest, ModesProjectStateAndOpenWindows)
{
    // Sets the same field as `running`. It is used where run mode is part of what a command needs,
    // as for 1144, which is refused in edit mode.
    const auto ready = [](Context& c) { c.runMode = TRUE; };
    // scheduleTestClosed and checkErrorsEmpty are true by default, so the rows about an open test
    // or pending errors set them to FALSE. For 1144 the limit lies between a graphWindowCount of
    // 4, which passes, and 5, which does not. 57603 needs both a changed project and edit mode.
    const Case cases[] = {
        {"57603 unchanged", 57603, Level(0), FALSE},
        {"57603 changed", 57603, With(Level(0), [](Context& c) { c.projectChanged = TRUE; }), TRUE},
        {"57603 changed, level 2 flag 1", 57603,
         With(Level(2, {1}), [](Context& c) { c.projectChanged = TRUE; }), TRUE},
        {"57603 changed, run mode", 57603,
         With(With(Level(0), running), [](Context& c) { c.projectChanged = TRUE; }), FALSE},
        {"57600 level 2 all flags", 57600, Level(2, {0, 1, 2}), FALSE},
        {"57601 no project, flag 0", 57601, With(Level(2, {0}), noProject), TRUE},
        {"57665 schedule test open", 57665, With(Level(0), [](Context& c) { c.scheduleTestClosed = FALSE; }),
         FALSE},
        {"57665 level 2 flag 11", 57665, Level(2, {11}), TRUE},
        {"57665 level 2 without 11", 57665, Level(2, {25}), FALSE},
        {"1144 four windows", 1144, With(With(Level(0), ready), [](Context& c) { c.graphWindowCount = 4; }),
         TRUE},
        {"1144 five windows", 1144, With(With(Level(0), ready), [](Context& c) { c.graphWindowCount = 5; }),
         FALSE},
        {"1144 sheet open", 1144, With(With(Level(0), ready), [](Context& c) { c.graphSheetOpen = TRUE; }),
         FALSE},
        {"1144 edit mode", 1144, Level(0), FALSE},
        {"1110 ready", 1110, Level(0), TRUE},
        {"1110 starting", 1110, With(Level(0), starting), FALSE},
        {"1110 in run mode stops", 1110, With(Level(2, {12}), running), TRUE},
        {"1110 check errors pending", 1110, With(Level(0), [](Context& c) { c.checkErrorsEmpty = FALSE; }),
         FALSE},
        {"1110 in-place entry", 1110, With(Level(0), [](Context& c) { c.inPlaceEntryActive = TRUE; }), FALSE},
        {"1110 graph sheet open", 1110, With(Level(0), [](Context& c) { c.graphSheetOpen = TRUE; }), FALSE},
        {"1110 imported description", 1110, With(Level(0), [](Context& c) { c.importedDescription = TRUE; }),
         FALSE},
        {"1110 no project", 1110, With(Level(0), noProject), FALSE},
        {"1110 level 2 without 12", 1110, Level(2, {11}), FALSE},
        {"1181 starting", 1181, With(Level(19), starting), FALSE},
        {"1181 level 19", 1181, Level(19), TRUE},
        {"1152 ready", 1152, Level(1), TRUE},
        {"1152 errors pending", 1152, With(Level(1), [](Context& c) { c.checkErrorsEmpty = FALSE; }), FALSE},
        {"1152 run mode", 1152, With(Level(0), running), FALSE},
        {"1155 disconnected", 1155,
         With(With(Level(2, {12}), ready), [](Context& c) { c.stationDisconnected = TRUE; }), TRUE},
        {"1155 all connected", 1155, With(Level(0), ready), FALSE},
        {"1168 day file", 1168, With(With(Level(2, {27}), ready), [](Context& c) { c.dayFileActive = TRUE; }),
         TRUE},
        {"1168 no day file", 1168, With(Level(0), ready), FALSE},
        {"1142 shown flag clear", 1142,
         With(With(Level(2, {20}), ready), [](Context& c) { c.alarmWindowShowable = TRUE; }), TRUE},
        {"1142 edit mode", 1142, With(Level(0), [](Context& c) { c.alarmWindowShowable = TRUE; }), FALSE},
        {"1183 closed", 1183, With(Level(19), starting), TRUE},
        {"1183 open", 1183, With(Level(0), [](Context& c) { c.logWindowOpen = TRUE; }), FALSE},
        {"1131 flag 18", 1131, Level(2, {18}), TRUE},
        {"57650 without 18", 57650, Level(2, {19}), FALSE},
        {"65287 flag 18", 65287, Level(2, {18}), TRUE},
        {"65280 starting", 65280, With(Level(0), starting), FALSE},
        {"1132 layout blocked", 1132, With(Level(0), [](Context& c) { c.layoutRestoreBlocked = TRUE; }),
         FALSE},
        {"1191 maximised, flag 19", 1191,
         With(Level(2, {19}), [](Context& c) { c.mainWindowMaximised = TRUE; }), TRUE},
        {"1191 not maximised", 1191, Level(0), FALSE},
        {"59392 flag 23", 59392, With(Level(2, {23}), running), TRUE},
        {"1130 run mode", 1130, With(Level(0), running), FALSE},
        {"59393 without 23", 59393, Level(2, {18}), FALSE},
        {"500 no page view", 500, Level(0), FALSE},
        {"501 page view", 501, With(Level(19), [](Context& c) { c.pageViewExists = TRUE; }), TRUE},
        {"1223 hits", 1223, With(Level(19), [](Context& c) { c.pagesWithHits = TRUE; }), TRUE},
        {"1225 no hits", 1225, Level(0), FALSE},
        {"1160 no project", 1160, With(Level(0), noProject), FALSE},
        {"1164 flag 4", 1164, Level(2, {4}), TRUE},
        {"1162 flag 4 only", 1162, Level(2, {4}), FALSE},
        {"1180 run mode level 19", 1180, With(Level(19), ready), TRUE},
    };
    for (const Case& c : cases)
        Expect(c);

    // The data-file submenu opens with any of the three data-file rights.
    for (UINT id : {1160U, 1162U, 1164U})
    {
        // Flag 4 opens the entry for all three commands, although the table above refuses the item
        // 1162 with flag 4 alone. The entry asks for any one of the rights, the item for its own.
        EXPECT_TRUE(EvaluateFrameCommand(id, Level(2, {4})).submenuEnabled) << id;
        // Flag 6 is not one of those rights, so the entry stays closed.
        EXPECT_FALSE(EvaluateFrameCommand(id, Level(2, {6})).submenuEnabled) << id;
    }
    // Check marks: run mode for 1110, the bars' visibility, full-screen mode.
    EXPECT_EQ(EvaluateFrameCommand(1110, With(Level(0), running)).check, 1);
    EXPECT_EQ(EvaluateFrameCommand(1110, Level(0)).check, 0);
    EXPECT_EQ(EvaluateFrameCommand(59392, With(Level(0), [](Context& c) { c.mainBarVisible = TRUE; })).check,
              1);
    EXPECT_EQ(EvaluateFrameCommand(1130, Level(0)).check, 0);
    // -1 is the answer for a command that has no check mark, which keeps it apart from the 0 of a
    // mark that is off.
    EXPECT_EQ(EvaluateFrameCommand(1152, Level(0)).check, -1);
}

// A command without a rule is reported as enabled whatever the context. Level 19 while starting is
// used because the same context refuses 1181, which has a rule.
TEST(FrameCommandRulesTest, InternalCommandsHaveNoRule)
{
    for (UINT id : {282U, 2219U, 2220U, 2221U, 2223U, 1199U})
    {
        // Asked separately, because `enabled` alone does not tell an allowed command from one that
        // has no rule.
        EXPECT_FALSE(HasFrameCommandRule(id)) << id;
        EXPECT_TRUE(EvaluateFrameCommand(id, With(Level(19), starting)).enabled) << id;
    }
    // One number on each side of the edge of the window commands near 65280: 65283 has a rule,
    // 65288 has none.
    EXPECT_TRUE(HasFrameCommandRule(65283));
    EXPECT_FALSE(HasFrameCommandRule(65288));
}

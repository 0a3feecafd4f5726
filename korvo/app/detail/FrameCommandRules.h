// The main window's command rules in one table: which command is offered to which user in
// which mode. The update handlers enable items by it, and every command handler asks it again
// before it acts, so that a command that arrives without its menu (a posted message, a dialog
// button sending the command, the instance channel) never passes a rule the menu would have
// greyed.
#pragma once

#include "platform/base/Types.h"

#include <cstdint>

// What the rules read of the main window, its document and its windows at one moment.
struct FrameCommandContext
{
    // The current access level; levels 0 and 1 hold every right.
    int level = 0;
    // Rights flags 0 to 39 of the current level's record (bit N = flag N).
    std::uint64_t rightFlags = 0;
    BOOL starting = FALSE; // the start of run mode is in progress
    BOOL runMode = FALSE;
    BOOL projectOpen = FALSE;
    BOOL projectChanged = FALSE;
    // The configuration database: a gateway exists, the locks it holds (T 0x01, E 0x02,
    // M 0x04, S 0x08, G 0x10), its menu-off flag; the stored connect string switch.
    BOOL gatewayExists = FALSE;
    BYTE lockBits = 0;
    BOOL gatewayMenuOff = FALSE;
    BOOL storedConnectString = FALSE;
    BOOL boundToDatabase = FALSE;
    BOOL layoutRestoreBlocked = FALSE;
    BOOL scheduleTestClosed = TRUE;
    BOOL checkErrorsEmpty = TRUE;
    BOOL inPlaceEntryActive = FALSE;
    BOOL graphSheetOpen = FALSE;
    BOOL importedDescription = FALSE;
    int graphWindowCount = 0;
    BOOL pageViewExists = FALSE;
    // The active page view is in one of its first eight modes.
    BOOL activeViewEditable = FALSE;
    BOOL librariesLoaded = FALSE;
    // The alarm window exists, lists an event and is not shown.
    BOOL alarmWindowShowable = FALSE;
    BOOL logWindowOpen = FALSE;
    BOOL reportWindowFound = FALSE;
    BOOL mainWindowMaximised = FALSE;
    BOOL fullScreen = FALSE;
    // The bar that command 59392 concerns (the run bar in run mode), bar 1130, the status bar.
    BOOL mainBarVisible = FALSE;
    BOOL bar1130Visible = FALSE;
    BOOL statusBarVisible = FALSE;
    BOOL stationDisconnected = FALSE;
    BOOL dayFileActive = FALSE;
    BOOL pagesWithHits = FALSE;

    BOOL Right(int flag) const
    {
        return level <= 1 || (flag >= 0 && flag < 64 && (rightFlags >> flag & 1U) != 0);
    }
    BOOL FullRights() const { return level <= 1; }
};

// A command's state by the rules.
struct FrameCommandState
{
    BOOL enabled = FALSE;
    // -1: the command shows no check mark; else 0 or 1.
    int check = -1;
    // The command is the first item of a submenu whose own entry follows submenuEnabled.
    BOOL hasSubmenu = FALSE;
    BOOL submenuEnabled = FALSE;
};

// Whether the table holds a rule for the command (the internal commands have none).
BOOL HasFrameCommandRule(UINT id);
// The command's state; a command without a rule is enabled (the internal ones are the
// program's own).
FrameCommandState EvaluateFrameCommand(UINT id, const FrameCommandContext& context);

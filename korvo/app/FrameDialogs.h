// The modal dialogs of the main window's settings and engineering commands, and the tool
// windows and actions whose own subsystems are not in the program yet, as the frame opens
// them. Until each one's subsystem installs it, the default shows nothing and answers
// IDCANCEL, and the main window greys those commands (a command that opens nothing must not
// look as if it worked); tests install recording fakes. What an OK does to the program is the frame's own
// (MainFrameDialogCommands.cpp).
#pragma once

#include "korvo/util/Seam.h"

#include "platform/base/Types.h"

#include <vector>

class CMainFrame;
class CString;

class FrameDialogs
{
public:
    virtual ~FrameDialogs() = default;
    // Runs the dialog of the command over the frame; IDOK or IDCANCEL.
    virtual int Run(CMainFrame& frame, UINT command);
    // The background bitmaps dialog over the paths of the bitmap table's entries 1 to n - 1,
    // which it edits in place; IDOK or IDCANCEL. The default is the real dialog.
    virtual int RunBackgroundBitmaps(CMainFrame& frame, std::vector<CString>& paths);
    // Whether something answers the command; installed dialogs answer every one they are
    // given, the defaults none.
    virtual BOOL Offers(UINT command) const;
};

// The commands the main window hands to FrameDialogs.
BOOL IsFrameDialogCommand(UINT command);

// The installed dialogs, else the defaults (never null).
template <> CSeam<FrameDialogs>::Slot CSeam<FrameDialogs>::s_slot;

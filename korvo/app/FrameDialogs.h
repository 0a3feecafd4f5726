// The modal dialogs of the main window's settings and engineering commands, as the frame
// opens them. Until each dialog's own subsystem installs its dialog, the default shows nothing
// and answers IDCANCEL; tests install recording fakes. What an OK does to the program is the
// frame's own (MainFrameDialogCommands.cpp).
#pragma once

#include "platform/base/Types.h"

class CMainFrame;

class FrameDialogs
{
public:
    virtual ~FrameDialogs() = default;
    // Runs the dialog of the command over the frame; IDOK or IDCANCEL.
    virtual int Run(CMainFrame& frame, UINT command);
};

// The installed dialogs (the defaults until something is installed).
FrameDialogs& GetFrameDialogs();
// Installs dialogs (not owned); null puts the defaults back.
void SetFrameDialogs(FrameDialogs* dialogs);

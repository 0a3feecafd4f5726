// The report launcher's application: its one window is the modal launcher sheet, and the
// program ends with it.
#pragma once

#include "platform/ui/WinApp.h"

class CLaunchApp : public CWinApp
{
public:
    CLaunchApp();
    // Runs the sheet modally as the main window; FALSE: no message loop follows.
    BOOL InitInstance() override;
};

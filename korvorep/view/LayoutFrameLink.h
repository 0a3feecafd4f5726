// What the layout view asks of the report generator's main window: whether it runs from the
// command line and which report it shows then, its printing (time slice, user abort, the
// second tool bar), the status bar panes, the editor options, the end of a run, the program
// folder, and the main program it can bring to the front. The main frame implements it and
// installs it while it lives; without one the view works as in an interactive run.
#pragma once

#include "platform/base/String.h"
#include "platform/base/Types.h"

#include "platform/base/Seam.h"

class CFrameWnd;
class CView;

class LayoutFrameLink
{
public:
    virtual ~LayoutFrameLink() = default;
    // The run flag: the program evaluates a report from the command line and the view shows its
    // output.
    virtual BOOL IsRunMode() const = 0;
    // The report the run shows in the view being made.
    virtual int GetRunReport() const = 0;
    // A start that nobody may answer (PRINT_AUTO): no page range is asked.
    virtual BOOL IsUnattendedRun() const = 0;
    // Dialogs of a command-line run take system commands other than scrolling and menus.
    virtual BOOL IsSystemCommandAllowed() const = 0;
    // Milliseconds between message checks while printing.
    virtual DWORD GetTimeSlice() const = 0;
    // The program closes itself (set before the view posts WM_CLOSE to end a run).
    virtual void SetClosingByProgram() = 0;
    virtual void ShowSecondToolBar(BOOL show) = 0;
    // A status bar pane by its id (500, 501, 503, 504).
    virtual void SetPaneText(UINT pane, const char* text) = 0;
    // Dotted frames, resizable groups, scaled group members, thick frames.
    virtual void GetEditorOptions(LONG options[4]) const = 0;
    // The frame of a report window keeps its view.
    virtual void RegisterView(CFrameWnd* frame, CView* view) = 0;
    // Printing: the user-abort flag cleared and the next message check set; the abort procedure
    // (FALSE once cancelled); the status dialog's Cancel.
    virtual void StartPrintAbort() = 0;
    virtual BOOL PrintAbortProc() = 0;
    virtual void SetUserAbort() = 0;
    // How many pages the preview shows at first (1 or 2).
    virtual UINT GetPreviewPages() const = 0;
    // The program folder, where a PDF without an output file goes.
    virtual CString GetProgramFolder() const = 0;
    virtual BOOL IsMainProgramRunning() const = 0;
    virtual BOOL ActivateMainProgram() = 0;
};

// The installed link (not owned), or none.
template <> CSeam<LayoutFrameLink>::Slot CSeam<LayoutFrameLink>::s_slot;

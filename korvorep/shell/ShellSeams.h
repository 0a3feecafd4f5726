// What the report generator's shell calls for the evaluation (commands 200, 202 and 220), the
// reading of the main program's system description (command 910) and the variable validity
// dialog (command 1153). The main frame has its own of each (its evaluation engine, the system
// description reader, the validity dialog); one installed here takes its place.
#pragma once

#include "platform/base/String.h"
#include "platform/base/Types.h"

#include "platform/base/Seam.h"

class CMainFrame;

class ReportEngine
{
public:
    virtual ~ReportEngine() = default;
    // Command 200: the data is prepared; FALSE when the run cannot start (the engine has
    // ended it through CMainFrame::EndRun).
    virtual BOOL Prepare(CMainFrame& frame) = 0;
    // One step while the run is active (idle time, command 202). When the evaluation is
    // complete the engine posts the print or print preview command and clears run active.
    virtual void Step(CMainFrame& frame) = 0;
    // Command 220: the interval markers start again.
    virtual void Restart(CMainFrame& frame) = 0;
};

class SystemDescriptionReader
{
public:
    virtual ~SystemDescriptionReader() = default;
    // Reads the file and rebuilds the main window's configured variables.
    virtual void Read(CMainFrame& frame, const CString& path) = 0;
};

class VariableValidityDialog
{
public:
    virtual ~VariableValidityDialog() = default;
    // IDOK when the validity periods were changed.
    virtual int Run(CMainFrame& frame) = 0;
};

// The installed ones (not owned), or none: the main frame's own then.
template <> CSeam<ReportEngine>::Slot CSeam<ReportEngine>::s_slot;
template <> CSeam<SystemDescriptionReader>::Slot CSeam<SystemDescriptionReader>::s_slot;
template <> CSeam<VariableValidityDialog>::Slot CSeam<VariableValidityDialog>::s_slot;

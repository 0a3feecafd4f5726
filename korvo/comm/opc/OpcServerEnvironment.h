// What the OPC server's handler of process variables reads of the program: whether a project
// is loaded and run mode is on, the project's variables by name and in the order of its sorted
// index, and the main window's variable-list mutex that every thread other than the main one
// holds around looking variables up or listing them. The application installs its own when the
// main window starts the server; until then a seam answers from the published project document
// and main window state (and lists nothing).
#pragma once

#include "platform/base/Seam.h"
#include "platform/base/String.h"
#include "platform/base/Sync.h"
#include "platform/base/Types.h"

#include <vector>

class CPMaker;

class OpcServerEnvironment
{
public:
    virtual ~OpcServerEnvironment() = default;

    virtual BOOL IsProjectLoaded();
    virtual BOOL IsRunning();
    // The variable of exactly that name, or none.
    virtual CPMaker* FindVariable(const char* name);
    // The names of every variable in the order of the project's index sorted by name; FALSE
    // without a project.
    virtual BOOL ListVariableNames(std::vector<CString>& names);
    virtual CMutex& GetVariableListMutex();
};

// The installed environment, else the seam's (never null).
template <> CSeam<OpcServerEnvironment>::Slot CSeam<OpcServerEnvironment>::s_slot;

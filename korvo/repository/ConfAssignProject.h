// ConfAssignProject: what the assignment dialog needs of the open project, which lives in a
// layer above it. The project document implements it: the configuration registry's containers
// (the five name maps, the two recycle bins, the computers, the applications and the
// assignment entries), the stations, pages, event definitions and script text that a
// per-computer project is collected from, the database link and its gateway, and the one
// operation that writes a selection of the project as a project of its own.
#pragma once

#include "platform/base/Array.h"
#include "platform/base/Map.h"
#include "platform/base/String.h"
#include "platform/base/Types.h"

class CConfDatabase;

// One per-computer project: what replaces the document's content while it is written. The
// arrays hold objects the caller owns (the pages and event definitions are the document's own,
// the stations new ones); the writer never deletes them.
struct ConfAssignSelection
{
    CObArray pages;    // COnePage
    CObArray events;   // CErrorMessage
    CObArray stations; // CStation
    CString scriptText;
    LONG computerId = 0;
};

class ConfAssignProject
{
public:
    virtual ~ConfAssignProject() = default;

    // ---- The registry (owned by the project) ----
    // The name map of a type letter ('G', 'T', 'E', 'M', 'S'); the project owns its objects.
    virtual CMapStringToOb& Registry(BYTE type) = 0;
    virtual CObArray& GroupBin() = 0; // CConfGroup
    virtual CObArray& MathBin() = 0;  // CConfMathObject
    virtual CStringArray& ComputerNames() = 0;
    virtual CMapStringToPtr& ComputerIds() = 0; // computer name -> id
    virtual CObArray& Applications() = 0;       // CDbsAppConfProp
    virtual CObArray& Entries() = 0;            // CDbsConfObject
    // Deletes the objects of the five maps and of both bins and empties them.
    virtual void ClearTypeObjects() = 0;

    // ---- The project ----
    virtual CObArray& Stations() = 0;     // CStation
    virtual const CObArray& Pages() = 0;  // COnePage
    virtual const CObArray& Events() = 0; // CErrorMessage
    virtual CString ScriptText() = 0;
    // The project was opened from (or saved into) the configuration database.
    virtual BOOL IsFromDatabase() = 0;
    // The configuration database's gateway; null while the project has none.
    virtual CConfDatabase* Gateway() = 0;
    // The project file's path (empty for a project never saved).
    virtual CString PathName() = 0;

    // Writes the selection as a project file at `path` (with its companion files beside it),
    // and puts the project back as it was, whatever the write did. FALSE when the write failed
    // (the project has told the user).
    virtual BOOL WriteSelection(ConfAssignSelection& selection, const CString& path) = 0;
};

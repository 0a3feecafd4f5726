// What the station sheet asks of the layers above it: the project document's stations and
// removed-variable list (which the sheet copies), whether the project is bound to the
// configuration database and its open work holds the lock on tags, the main window's search
// of the pages for a variable's graphic objects. The project's main window installs one; until
// then every answer is "none" (no stations, no database, no search).
#pragma once

#include "platform/base/Seam.h"

#include "platform/base/String.h"
#include "platform/base/Types.h"

class CObArray;
class CStringArray;
class CServerList;

class StationSheetLink
{
public:
    virtual ~StationSheetLink() = default;

    // The document's stations and removed variables (CPMakerConf without a block); null: none.
    virtual const CObArray* GetDocumentStations() { return nullptr; }
    virtual const CObArray* GetDocumentRemovedVariables() { return nullptr; }
    // The computers of the project; null: none.
    virtual const CStringArray* GetDocumentComputers() { return nullptr; }
    // The communication-system descriptions known to the program; null: none.
    virtual const CServerList* GetKnownDescriptions() { return nullptr; }
    // The project's archive table names in their order, and whether archive database settings
    // are there to choose a table by; null and FALSE: none.
    virtual const CStringArray* GetArchiveTableNames() { return nullptr; }
    virtual BOOL HasArchiveDatabaseSettings() { return FALSE; }
    // The project is bound to the configuration database.
    virtual BOOL IsDatabaseLinked() { return FALSE; }
    // The document has a configuration-database gateway whose open work does not hold the lock
    // on tags: the sheet may then only be cancelled.
    virtual BOOL IsTagLockMissing() { return FALSE; }

    // The main window's search of the pages (kind 2, mode 2: the objects that show the named
    // variable), its find-next command, and the end of a page view's found-object mark.
    virtual void FindObjects(int /*kind*/, int /*mode*/, const CString& /*name*/) {}
    virtual void FindNextObject() {}
    virtual void UnmarkFoundObjects() {}
};

// The installed link, else the neutral one (never null).
template <> CSeam<StationSheetLink>::Slot CSeam<StationSheetLink>::s_slot;

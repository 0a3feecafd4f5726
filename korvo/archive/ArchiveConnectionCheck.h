// The connection test of the archive database settings sheet: connects with the sheet's
// copies as the archive writer would and says so in the program log. A password the engineer
// typed is tried; without one the test connects as the store does (the credentials file's
// entry, else the data source's own). No password reaches the log.
#pragma once

#include "platform/base/String.h"
#include "platform/base/Types.h"

struct ArchiveSettings;

struct ArchiveConnectionCheck
{
    BOOL connected = FALSE;
    // The driver's text of a failure (for the message box), else empty.
    CString error;
};

// `typedPassword` null: none typed.
ArchiveConnectionCheck CheckArchiveConnection(const ArchiveSettings& settings, const CString& archiveFolder,
                                              const CString* typedPassword);

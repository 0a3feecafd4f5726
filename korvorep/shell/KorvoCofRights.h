// The user level and the rights of the access levels as the report generator reads them
// from the main program's settings file "korvo.cof": every layout from files without a header
// to the current one. Right 6 lets a user work with the report generator interactively, right
// 25 lets a user move and size its window during a command-line run.
#pragma once

#include "platform/base/String.h"
#include "platform/base/Types.h"

struct KorvoCofRights
{
    static constexpr int kRecords = 18; // levels 2 to 19
    static constexpr int kRights = 40;
    static constexpr int kInteractiveRight = 6;
    static constexpr int kWindowRight = 25;

    // The file could be opened and read to the end of the records.
    bool read = false;
    WORD level = 0xFFFF;
    DWORD rights[kRecords][kRights] = {};

    // Levels 0 and 1 have every right; a level without a record (above 19) has none.
    bool HasRight(int right) const;
};

// Reads "korvo.cof" (system form), opened for reading without sharing.
KorvoCofRights ReadKorvoCofRights(const CString& path);

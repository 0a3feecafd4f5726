// The head of a station record in a system description as every layout stores it: the name;
// from version 206 to 319 the name of its server; the four attributes, followed below version
// 206 by a fifth 16-bit word that no later layout keeps. The main program and the report
// generator read it through this one reader, so that both stay in step with the stored form.
#pragma once

#include "platform/base/String.h"
#include "platform/base/Types.h"

class CArchive;

struct StoredStationHead
{
    CString name;
    CString serverName; // empty where the layout has none
    WORD attributes[4] = {};
};

// Reads the head of a station record of the given format version; the texts must be stored
// text (RequireStoredText).
void ReadStoredStationHead(CArchive& ar, int version, StoredStationHead& head);

// What the process model reads of the project document: the running number that message
// definitions read from older project files take into their keys, and the project's stations
// (system variables look their stations and data blocks up by name). The project document
// owns both; until it exists this is one process-wide object, which tests reset.
#pragma once

#include "platform/base/Types.h"

class CStation;

class CProjectDocumentState
{
public:
    // The stations of the project, in their order; the document owns them.
    class StationList
    {
    public:
        virtual ~StationList() = default;
        virtual int GetStationCount() const = 0;
        virtual CStation* GetStation(int index) const = 0;
    };

    // The number for the next generated message key; the counter grows by one.
    LONG TakeMessageNumber() { return m_messageCounter++; }

    LONG m_messageCounter = 0;
    // None until the document installs its list.
    const StationList* m_pStations = nullptr;
};

CProjectDocumentState& GetProjectDocumentState();
void ResetProjectDocumentState();

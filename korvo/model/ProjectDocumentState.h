// What the process model reads of the project document: the running number that message
// definitions read from older project files take into their keys, the project's stations
// (system variables look their stations and data blocks up by name) and its index of
// variables by name (schedules bind their variables through it). The project document owns
// them; until it exists this is one process-wide object, which tests reset.
#pragma once

#include "platform/base/Types.h"

class CPMaker;
class CPSortObArray;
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

    // The project's variables by name.
    class VariableIndex
    {
    public:
        virtual ~VariableIndex() = default;
        // The variable of exactly that name; null when none.
        virtual CPMaker* FindPMakerByName(const char* name) = 0;
        // The document's two sorted indexes (by name; by comment, then name) for the variable
        // lists, and bringing both up to date after the variables changed.
        virtual CPSortObArray* GetPMakerIndexByName() { return nullptr; }
        virtual CPSortObArray* GetPMakerIndexByComment() { return nullptr; }
        virtual void UpdatePMakerIndexes() {}
    };

    // The number for the next generated message key; the counter grows by one.
    LONG TakeMessageNumber() { return m_messageCounter++; }

    LONG m_messageCounter = 0;
    // None until the document installs its list.
    const StationList* m_pStations = nullptr;
    VariableIndex* m_pVariables = nullptr;
};

CProjectDocumentState& GetProjectDocumentState();
void ResetProjectDocumentState();

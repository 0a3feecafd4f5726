// The engineering dialogs' process-wide state that is not the settings record: what the layers
// above installed, and the browse dialog of the open station sheet.
#pragma once

class StationSheetLink;

struct EngineeringState
{
    StationSheetLink* stationSheetLink = nullptr; // not owned
};

EngineeringState& GetEngineeringState();

// The station sheet's link to the layers above it.
#include "korvo/engineering/StationSheetLink.h"

#include "korvo/engineering/EngineeringState.h"

namespace
{
StationSheetLink g_neutralLink;
} // namespace

StationSheetLink& GetStationSheetLink()
{
    StationSheetLink* link = GetEngineeringState().stationSheetLink;
    return link ? *link : g_neutralLink;
}

void SetStationSheetLink(StationSheetLink* link)
{
    GetEngineeringState().stationSheetLink = link;
}

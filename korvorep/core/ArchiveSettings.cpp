// The archive settings a new document starts with.
#include "korvorep/core/ArchiveSettings.h"

// Builds the settings value by value instead of relying on the struct's own initialisers: those
// leave every switch 0 and every name empty, while here tableSetting2, identifiersAreNames and
// timeIsTimestamp are 1. The column index is the meaning: time, identifier, value, validity,
// station.
ArchiveSettings ArchiveSettings::DocumentDefaults()
{
    ArchiveSettings settings;
    settings.tableSetting1 = 0;
    settings.singleQueryMode = 0;
    settings.tableSetting2 = 1;
    settings.tableSetting3 = 0;
    settings.stationTable = "ARCHSYN";
    settings.valueTable = "ARCHIVE";
    settings.secondValueTable = "ARCHIV_S";
    settings.singleQueryTable = "ARCHASYN";
    settings.stationTableUsed = 0;
    settings.readToEnd = 0;
    settings.identifiersAreNames = 1;
    settings.timeIsTimestamp = 1;
    settings.timeInMilliseconds = 0;
    settings.binaryColumns = 0;
    settings.columns[0] = "TIME";
    settings.columns[1] = "ID_PARAM";
    settings.columns[2] = "VALUE";
    settings.columns[3] = "VALIDITY";
    settings.columns[4] = "ID_STATION";
    return settings;
}

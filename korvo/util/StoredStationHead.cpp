// The head of a station record as every system description layout stores it.
#include "korvo/util/StoredStationHead.h"

#include "korvo/util/StoredObjects.h"
#include "korvo/util/SystemDescriptionVersions.h"

#include "platform/base/Archive.h"

// Reads the fields strictly in stored order, with the version deciding which are present; a wrong
// version would shift every later read.
void ReadStoredStationHead(CArchive& ar, int version, StoredStationHead& head)
{
    head = StoredStationHead();
    ar >> head.name;
    RequireStoredText(ar, head.name);
    if (version >= SystemDescriptionVersion::kStationServerName &&
        version < SystemDescriptionVersion::kServerDescription)
    {
        ar >> head.serverName;
        RequireStoredText(ar, head.serverName);
    }
    for (WORD& attribute : head.attributes)
        ar >> attribute;
    if (version < SystemDescriptionVersion::kStationServerName)
    {
        WORD dropped = 0;
        // The word is read only to move the archive past it, so that whatever follows the head
        // starts at the right byte.
        ar >> dropped;
    }
}

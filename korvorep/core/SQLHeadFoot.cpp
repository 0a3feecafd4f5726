// The stored form of a report's SQL statement.
#include "korvorep/core/SQLHeadFoot.h"

#include "korvo/util/StoredObjects.h"

#include "platform/base/Archive.h"

// Stores and loads one statement of a report as four values in fixed order. Both directions must
// keep that order, and loading checks the texts after the numbers.
IMPLEMENT_SERIAL(CSQLHeadFoot, CObject, 0)

void CSQLHeadFoot::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
    {
        ar << m_strName << m_strStatement << m_nHeadOrder << m_nFootOrder;
        return;
    }
    ar >> m_strName >> m_strStatement >> m_nHeadOrder >> m_nFootOrder;
    RequireStoredText(ar, m_strName);
    RequireStoredText(ar, m_strStatement);
}

// The assignment entry's stored form.
#include "korvo/model/DbsConfObject.h"

#include "korvo/model/ConfGroup.h"
#include "korvo/util/StoredObjects.h"

#include "platform/base/Archive.h"

// Stores and loads a computer and an application, each name followed by its id. Both directions
// then end in SerializeTypeObjectReferences, which handles the list of registry objects that the
// entry refers to.
IMPLEMENT_SERIAL(CDbsConfObject, CObject, 0)

void CDbsConfObject::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
    {
        ar << m_strComputer << m_nComputerId << m_strApplication << m_nApplicationId;
    }
    else
    {
        ar >> m_strComputer;
        RequireStoredText(ar, m_strComputer);
        ar >> m_nComputerId >> m_strApplication;
        RequireStoredText(ar, m_strApplication);
        ar >> m_nApplicationId;
    }
    SerializeTypeObjectReferences(ar, m_objects);
}

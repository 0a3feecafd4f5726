// The application record's stored form.
#include "korvo/model/DbsAppConfProp.h"

#include "korvo/util/StoredObjects.h"

#include "platform/base/Archive.h"

// Stores and loads an application's name, comment and id in one fixed order, passing each loaded
// text to RequireStoredText before reading on.
IMPLEMENT_SERIAL(CDbsAppConfProp, CObject, 0)

void CDbsAppConfProp::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
    {
        ar << m_strName << m_strComment << m_nId;
        return;
    }
    ar >> m_strName;
    RequireStoredText(ar, m_strName);
    ar >> m_strComment;
    RequireStoredText(ar, m_strComment);
    ar >> m_nId;
}

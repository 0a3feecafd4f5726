// The script module's stored form and copy.
#include "korvo/model/ConfMathObject.h"

#include "korvo/util/StoredObjects.h"

#include "platform/base/Archive.h"

// Stores a script module as the base's fields followed by its text, and copies it.
IMPLEMENT_SERIAL(CConfMathObject, CTypeObject, 0)

void CConfMathObject::Serialize(CArchive& ar)
{
    CTypeObject::Serialize(ar);
    if (ar.IsStoring())
    {
        ar << m_strText;
        return;
    }
    ar >> m_strText;
    RequireStoredText(ar, m_strText);
}

CTypeObject* CConfMathObject::Clone() const
{
    auto* copy = new CConfMathObject;
    CopyIdentityTo(*copy);
    // CopyIdentityTo covers name, type letter and id, so the text is copied separately.
    copy->m_strText = m_strText;
    return copy;
}

// The registry object's stored form and its copy.
#include "korvo/model/TypeObject.h"

#include "korvo/util/StoredObjects.h"

#include "platform/base/Archive.h"

// Moves name, type letter and id through the archive in one fixed order and clones through
// CopyIdentityTo, which the Clone of a derived class can call as well.
IMPLEMENT_SERIAL(CTypeObject, CObject, 0)

void CTypeObject::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
    {
        ar << m_strName << m_nType << m_nId;
        return;
    }
    ar >> m_strName;
    RequireStoredText(ar, m_strName);
    ar >> m_nType >> m_nId;
    // The record holds no flags, so reading clears this one bit and leaves the others as they
    // were.
    m_nFlags &= static_cast<BYTE>(~kDataMissing);
}

CTypeObject* CTypeObject::Clone() const
{
    auto* copy = new CTypeObject;
    CopyIdentityTo(*copy);
    return copy;
}

void CTypeObject::SetDataMissing(BOOL missing)
{
    if (missing)
        m_nFlags |= kDataMissing;
    else
        m_nFlags &= static_cast<BYTE>(~kDataMissing);
}

void CTypeObject::CopyIdentityTo(CTypeObject& copy) const
{
    copy.m_strName = m_strName;
    copy.m_nType = m_nType;
    copy.m_nId = m_nId;
    copy.m_nFlags = 0;
}

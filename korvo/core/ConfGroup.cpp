// The group's stored form and copy.
#include "korvo/core/ConfGroup.h"

#include "platform/base/Archive.h"

IMPLEMENT_SERIAL(CConfGroup, CTypeObject, 0)

void SerializeTypeObjectReferences(CArchive& ar, CTypedPtrArray<CObArray, CTypeObject*>& references)
{
    references.Serialize(ar);
    if (ar.IsStoring())
        return;
    for (int i = 0; i < references.GetSize(); ++i)
    {
        if (!references.GetAt(i))
            AfxThrowArchiveException(CArchiveException::badIndex, ar.m_strFileName);
    }
}

void CConfGroup::Serialize(CArchive& ar)
{
    CTypeObject::Serialize(ar);
    SerializeTypeObjectReferences(ar, m_members);
}

CTypeObject* CConfGroup::Clone() const
{
    auto* copy = new CConfGroup;
    CopyIdentityTo(*copy);
    return copy;
}

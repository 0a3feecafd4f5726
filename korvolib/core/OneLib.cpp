// The library manager's groups: stored form and copies.
#include "korvolib/core/OneLib.h"

#include "korvo/objects/ItemRecord.h"
#include "korvo/util/StoredObjects.h"

#include <memory>

// Stores, loads and deep-copies a named group; the items do the same for their own objects, so
// both calls descend from group to item to object.
IMPLEMENT_SERIAL_EXPLICIT(COneLib, CObject, 0)

COneLib::COneLib() : m_pItems(new CObArray) {}

COneLib::~COneLib()
{
    DeleteOwnedArray(m_pItems);
}

void COneLib::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
    {
        ar << m_strName;
        ar.WriteObject(m_pItems);
        return;
    }
    ar >> m_strName;
    RequireStoredText(ar, m_strName);
    CObArray* items = LoadOwnedArrayOrNull(ar, RUNTIME_CLASS(COneItem), TRUE);
    // The old array goes only once the new one is read, so m_pItems never dangles if loading
    // throws.
    DeleteOwnedArray(m_pItems);
    m_pItems = items ? items : new CObArray;
}

COneLib* COneLib::Clone() const
{
    auto copy = std::make_unique<COneLib>();
    copy->m_strName = m_strName;
    for (int i = 0; i < GetItemCount(); ++i)
    {
        COneItem* item = GetItem(i)->Clone();
        // One failed item abandons the whole group; the unique_ptr frees the items already copied.
        if (!item)
            return nullptr;
        copy->AddItem(item);
    }
    return copy.release();
}

// The library manager's items: stored form and copies.
#include "korvolib/core/OneItem.h"

#include "korvo/objects/ItemRecord.h"

#include <memory>

// Stores, loads and deep-copies a library item. Saving and loading pass the record through the
// same function, then handle the object array, whose elements the item owns.
IMPLEMENT_SERIAL_EXPLICIT(COneItem, CObject, 0)

COneItem::COneItem() : m_pObjects(new CObArray) {}

COneItem::~COneItem()
{
    DeleteOwnedArray(m_pObjects);
}

void COneItem::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
    {
        SerializeItemRecord(ar, m_strName, m_rcDesign, m_rect, m_nFlags);
        ar.WriteObject(m_pObjects);
        return;
    }
    SerializeItemRecord(ar, m_strName, m_rcDesign, m_rect, m_nFlags);
    // Loaded before the old array is deleted, so an exception here leaves m_pObjects valid for the
    // destructor.
    CObArray* objects = LoadOwnedArrayOrNull(ar, RUNTIME_CLASS(CKisRect), TRUE);
    DeleteOwnedArray(m_pObjects);
    m_pObjects = objects ? objects : new CObArray;
}

COneItem* COneItem::Clone() const
{
    auto copy = std::make_unique<COneItem>();
    copy->m_strName = m_strName;
    copy->m_rcDesign = m_rcDesign;
    copy->m_rect = m_rect;
    copy->m_nFlags = m_nFlags;
    for (int i = 0; i < GetObjectCount(); ++i)
    {
        CKisRect* object = GetObject(i)->Clone();
        // Returning here destroys the partial copy, which already owns the objects added so far.
        if (!object)
            return nullptr;
        copy->AddObject(object);
    }
    return copy.release();
}

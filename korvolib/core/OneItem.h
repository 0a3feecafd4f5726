// COneItem in the library manager: one library item, a named set of graphic objects that the
// main program places on its pages as a whole. Its stored form is the main program's, field for
// field (the record fields go through the same function), since the main program reads the
// libraries this program writes.
#pragma once

#include "korvo/objects/KisRect.h"

#include "platform/base/Array.h"
#include "platform/base/Object.h"
#include "platform/base/String.h"

class COneItem : public CObject
{
    DECLARE_SERIAL(COneItem)
public:
    // Flag byte: the main program may resize the placed item; it may not move it.
    static constexpr BYTE kResizable = 0x01;
    static constexpr BYTE kFixed = 0x02;

    // An empty object array, resizable, both rectangles empty.
    COneItem();
    // Deletes every object, then the array.
    ~COneItem() override;
    COneItem(const COneItem&) = delete;
    COneItem& operator=(const COneItem&) = delete;

    // The record fields (name, design rectangle, screen rectangle, flag byte; older files by
    // the project file version), then the object array as an archived object. Every object
    // read must be a new graphic object; a stored null array reads as an empty one.
    void Serialize(CArchive& ar) override;

    // A new item with the name, both rectangles, the flag byte and a copy of every object in
    // order; null when any object gives no copy (nothing of the partial copy is left).
    COneItem* Clone() const;

    int GetObjectCount() const { return m_pObjects->GetSize(); }
    CKisRect* GetObject(int index) const { return static_cast<CKisRect*>(m_pObjects->GetAt(index)); }
    // Takes ownership.
    void AddObject(CKisRect* object) { m_pObjects->Add(object); }

    CString m_strName;
    DESIGNRECT m_rcDesign = {0, 0, 0, 0};
    RECT m_rect = {0, 0, 0, 0};
    BYTE m_nFlags = kResizable;
    CObArray* m_pObjects; // owned, never null, with its CKisRect elements
};

// COneLib in the library manager: a named group of library items, the unit the main program
// imports and the chooser lists. Stored as the main program stores its groups.
#pragma once

#include "korvolib/core/OneItem.h"

#include "platform/base/Array.h"
#include "platform/base/Object.h"
#include "platform/base/String.h"

class COneLib : public CObject
{
    DECLARE_SERIAL(COneLib)
public:
    // An empty item array.
    COneLib();
    // Deletes every item, then the array.
    ~COneLib() override;
    COneLib(const COneLib&) = delete;
    COneLib& operator=(const COneLib&) = delete;

    // The name, then the item array as an archived object (a stored null reads as empty).
    void Serialize(CArchive& ar) override;

    // A new group with the name and a copy of every item; null when any item gives no copy
    // (nothing of the partial copy is left).
    COneLib* Clone() const;

    int GetItemCount() const { return m_pItems->GetSize(); }
    COneItem* GetItem(int index) const { return static_cast<COneItem*>(m_pItems->GetAt(index)); }
    // Takes ownership.
    void AddItem(COneItem* item) { m_pItems->Add(item); }

    CString m_strName;
    CObArray* m_pItems; // owned, never null, with its COneItem elements
};

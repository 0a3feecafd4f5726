// CConfGroup: a named group of the configuration registry, an ordered list of references to
// other registry objects (groups included). The group does not own its members: they belong
// to the registry, and an archive that holds both restores them as the very same objects.
#pragma once

#include "korvo/model/TypeObject.h"

#include "platform/base/Array.h"

class CConfGroup : public CTypeObject
{
    DECLARE_SERIAL(CConfGroup)
public:
    CConfGroup() { m_nType = kGroup; }

    // The registry object's fields, then the members (count, then each member as an object
    // reference). A member that is missing (a null reference) or not a registry object, and a
    // group that would contain itself (directly or through other groups), make the read fail;
    // members read before the failure stay in the array for the caller.
    void Serialize(CArchive& ar) override;
    // Name, type letter and id only: the copy has no members; whoever copies a registry
    // rebuilds them among its own copies.
    CTypeObject* Clone() const override;
    BOOL FitsTypeLetter(BYTE type) const override { return type == kGroup; }

    CTypedPtrArray<CObArray, CTypeObject*> m_members; // not owned
};

// Reads a registry reference array in its stored form (count, then object references) and
// refuses null references (CArchiveException badIndex); writing is the array's own form.
void SerializeTypeObjectReferences(CArchive& ar, CTypedPtrArray<CObArray, CTypeObject*>& references);

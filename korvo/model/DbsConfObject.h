// CDbsConfObject: an assignment entry, the registry objects that one application uses on one
// computer. The entry refers to registry objects without owning them. An entry without an
// application name stands for a computer that has no application yet.
#pragma once

#include "korvo/model/TypeObject.h"

#include "platform/base/Array.h"

class CDbsConfObject : public CObject
{
    DECLARE_SERIAL(CDbsConfObject)
public:
    CDbsConfObject() = default;

    // Computer name (string), computer id (2 bytes), application name (string), application
    // id (2 bytes), then the objects (count, then object references; a null reference or an
    // object that is not a registry object makes the read fail).
    void Serialize(CArchive& ar) override;

    CTypedPtrArray<CObArray, CTypeObject*> m_objects; // not owned
    CString m_strComputer;                            // kept in upper case
    WORD m_nComputerId = 0;
    CString m_strApplication;
    WORD m_nApplicationId = 0;
};

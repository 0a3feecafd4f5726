// CConfMathObject: a script module of the configuration registry, a registry object with its
// source text.
#pragma once

#include "korvo/model/TypeObject.h"

class CConfMathObject : public CTypeObject
{
    DECLARE_SERIAL(CConfMathObject)
public:
    CConfMathObject() { m_nType = kMath; }

    // The registry object's fields, then the script text.
    void Serialize(CArchive& ar) override;
    // Also copies the script text.
    CTypeObject* Clone() const override;
    BOOL FitsTypeLetter(BYTE type) const override { return type == kMath; }

    CString m_strText; // the module's source text
};

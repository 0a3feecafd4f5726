// CDbsAppConfProp: one application of the project (name, comment and its id in the
// configuration database).
#pragma once

#include "platform/base/Object.h"
#include "platform/base/String.h"

class CDbsAppConfProp : public CObject
{
    DECLARE_SERIAL(CDbsAppConfProp)
public:
    CDbsAppConfProp() = default;

    // Name (string), comment (string), id (2 bytes).
    void Serialize(CArchive& ar) override;

    CString m_strName;
    CString m_strComment;
    WORD m_nId = 0; // 0 while the application has no database row
};

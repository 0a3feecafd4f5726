// CSQLHeadFoot: one SQL statement of a report that runs before or after the report: its
// name, its text, and its places among the report's head and foot statements (-1: none).
#pragma once

#include "platform/base/Object.h"
#include "platform/base/String.h"
#include "platform/base/Types.h"

class CSQLHeadFoot : public CObject
{
    DECLARE_SERIAL(CSQLHeadFoot)
public:
    CSQLHeadFoot() = default;
    CSQLHeadFoot(const CSQLHeadFoot&) = default;
    CSQLHeadFoot& operator=(const CSQLHeadFoot&) = default;
    ~CSQLHeadFoot() override = default;

    // Two texts and two 32-bit numbers; texts read must be UTF-8.
    void Serialize(CArchive& ar) override;

    CString m_strName;
    CString m_strStatement;
    LONG m_nHeadOrder = -1;
    LONG m_nFootOrder = -1;
};

// CPMakerConf: a process variable as the report generator knows it: its name and second
// text, its archive identifier and validity period, and how its archived raw value is decoded
// (data type code, value kind, scaling). The configured variables of the system description
// and the run-time variables (CPMaker) share this record.
#pragma once

#include "platform/base/Object.h"
#include "platform/base/String.h"
#include "platform/base/Types.h"

class CPMakerConf : public CObject
{
    DECLARE_SERIAL(CPMakerConf)
public:
    CPMakerConf() = default;
    CPMakerConf(const CPMakerConf&) = default;
    CPMakerConf& operator=(const CPMakerConf&) = default;
    ~CPMakerConf() override = default;

    // The variable record of the main program's system description (load only, by the
    // process-wide file version): name and second text, data type, multiplier, offset, the
    // extra flag, the value kind and the archive identifier; the rest is read and dropped.
    void Serialize(CArchive& ar) override;

    CString m_strName;
    LONG m_textValid = 0;
    LONG m_longValid = 0;
    LONG m_floatValid = 0;
    LONG m_cachedLong = 0;
    float m_cachedFloat = 0.0f;
    BYTE m_raw[4] = {};
    CString m_strDescription;
    LONG m_noValue = 1;
    BYTE m_extraFlag = 0;
    BYTE m_dataType = kDefaultDataType;
    // 1 integer, 2 floating point, 3 floating point with scaling.
    BYTE m_valueKind = 2;
    BYTE m_scalingOn = 0;
    float m_multiplier = 1.0f;
    float m_offset = 0.0f;
    LONG m_archiveId = 0;
    // Seconds a last archived value still counts as current.
    LONG m_validityPeriod = kDefaultValidityPeriod;

    // A run-time variable's type until a day file says otherwise: 4 bytes, by the value kind.
    static constexpr BYTE kDefaultDataType = 129;
    static constexpr LONG kDefaultValidityPeriod = 120;
};

// The run-time variable: its record in a report document and its raw value.
#include "korvorep/core/PMaker.h"

#include "korvorep/core/ReportState.h"

#include "korvo/util/StoredObjects.h"

#include "platform/base/Archive.h"

#include <climits>
#include <cmath>
#include <cstring>

IMPLEMENT_DYNAMIC(CPMaker, CPMakerConf)

namespace
{
constexpr int kValueKindVersion = 315;
constexpr int kDescriptionVersion = 318;

LONG ReadLittle32(const BYTE raw[4])
{
    DWORD value = 0;
    for (int i = 3; i >= 0; --i)
        value = value << 8 | raw[i];
    return static_cast<LONG>(value);
}

void WriteLittle32(BYTE raw[4], DWORD value)
{
    for (int i = 0; i < 4; ++i)
        raw[i] = static_cast<BYTE>(value >> (8 * i));
}
} // namespace

CPMaker::CPMaker(const CPMakerConf& configured)
{
    m_strName = configured.m_strName;
    m_strDescription = configured.m_strDescription;
    m_archiveId = configured.m_archiveId;
    m_validityPeriod = configured.m_validityPeriod;
    m_valueKind = configured.m_valueKind;
}

void CPMaker::SerializeRecord(CArchive& ar)
{
    if (ar.IsStoring())
    {
        ar << m_archiveId << m_validityPeriod << m_strName << m_valueKind << m_strDescription;
        return;
    }
    const int version = GetReportFileVersion();
    ar >> m_archiveId >> m_validityPeriod >> m_strName;
    RequireStoredText(ar, m_strName);
    m_valueKind = 2;
    if (version >= kValueKindVersion)
    {
        ar >> m_valueKind;
        if (m_valueKind < 1 || m_valueKind > 3)
            throw CArchiveException(CArchiveException::generic, ar.m_strFileName);
    }
    m_strDescription.Empty();
    if (version >= kDescriptionVersion)
    {
        ar >> m_strDescription;
        RequireStoredText(ar, m_strDescription);
    }
}

void CPMaker::ClearCaches()
{
    m_textValid = 0;
    m_longValid = 0;
    m_floatValid = 0;
}

void CPMaker::SetRawFromFloat(float value)
{
    if (m_valueKind == 1)
    {
        const double truncated = std::trunc(static_cast<double>(value));
        LONG whole = 0;
        if (std::isnan(truncated))
            whole = 0;
        else if (truncated <= -2147483648.0)
            whole = INT_MIN;
        else if (truncated >= 2147483647.0)
            whole = INT_MAX;
        else
            whole = static_cast<LONG>(truncated);
        WriteLittle32(m_raw, static_cast<DWORD>(whole));
    }
    else
    {
        DWORD bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        WriteLittle32(m_raw, bits);
    }
    m_noValue = 0;
    ClearCaches();
}

void CPMaker::SetRawFromLong(LONG value)
{
    if (m_valueKind == 1)
        WriteLittle32(m_raw, static_cast<DWORD>(value));
    else
    {
        const float number = static_cast<float>(value);
        DWORD bits = 0;
        std::memcpy(&bits, &number, sizeof bits);
        WriteLittle32(m_raw, bits);
    }
    m_noValue = 0;
    ClearCaches();
}

LONG CPMaker::FloatToLong(double value)
{
    if (std::isnan(value))
        return 0;
    if (value <= -2147483648.0)
        return INT_MIN;
    if (value >= 2147483648.0)
        return INT_MAX;
    const double rounded = value > 0 ? std::trunc(value + 0.49) : std::trunc(value - 0.49);
    if (rounded >= 2147483647.0)
        return INT_MAX;
    if (rounded <= -2147483648.0)
        return INT_MIN;
    return static_cast<LONG>(rounded);
}

bool CPMaker::RawNumber(double& number, bool& integral) const
{
    switch (m_dataType)
    {
    case 127:
    case 128:
    case 129:
    case 214:
        if (m_valueKind == 1)
        {
            number = ReadLittle32(m_raw);
            integral = true;
        }
        else
        {
            const DWORD bits = static_cast<DWORD>(ReadLittle32(m_raw));
            float value = 0;
            std::memcpy(&value, &bits, sizeof value);
            number = value;
            integral = false;
        }
        return true;
    default:
        return false;
    }
}

LONG CPMaker::GetScaledLong()
{
    if (m_noValue)
        return 0;
    if (m_longValid)
        return m_cachedLong;
    double number = 0;
    bool integral = false;
    LONG result = 0;
    if (RawNumber(number, integral))
    {
        if (m_scalingOn)
            result = FloatToLong(static_cast<float>(number * m_multiplier + m_offset));
        else
            result = integral ? static_cast<LONG>(number) : FloatToLong(number);
    }
    m_cachedLong = result;
    m_longValid = 1;
    return result;
}

float CPMaker::GetScaledFloat()
{
    if (m_noValue)
        return 0.0f;
    if (m_floatValid)
        return m_cachedFloat;
    float result = 0.0f;
    if (m_valueKind == 1)
        result = static_cast<float>(GetScaledLong());
    else
    {
        double number = 0;
        bool integral = false;
        if (RawNumber(number, integral))
            result = static_cast<float>(m_scalingOn ? number * m_multiplier + m_offset : number);
    }
    m_cachedFloat = result;
    m_floatValid = 1;
    return result;
}

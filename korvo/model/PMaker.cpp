// The run-time variable: construction, encoding of written values and sending them to their
// destination.
#include "korvo/model/PMaker.h"

#include "korvo/model/CommLinks.h"
#include "korvo/model/Dbs.h"
#include "korvo/model/RawDataType.h"
#include "korvo/model/RunCycleState.h"
#include "korvo/model/ValueTexts.h"

#include <bit>
#include <cstdlib>

// A value change takes two separate steps. Setting encodes the physical value into the raw value,
// or the text, and drops the cached forms; SendValue then stamps quality and time and picks a
// destination by the code in PMakerType, so a value has to be set before it is sent. Values
// received by a communication item come the other way, through TakeItemValue, and are not sent on.
// These paths share the cache bits, which tell later reads what to decode or fetch again.
IMPLEMENT_SERIAL(CPMaker, CPMakerConf, 0)
IMPLEMENT_SERIAL(CPMakerExtend, CPMaker, 0)

namespace
{
// Looks only at the top two bits of the low byte, so flags above it do not matter: 0x2C0 passes,
// while 0x54 leaves 0x40 and fails.
bool IsGood(WORD quality)
{
    return (quality & 0xC0) == 0xC0;
}
} // namespace

CPMaker::CPMaker() = default;

CPMaker::CPMaker(CDbs* owner) : CPMakerConf(owner) {}

CPMaker::CPMaker(const CPMaker& other, CDbs* owner) : CPMakerConf(other, owner)
{
    CopyValue(other);
}

CPMaker::CPMaker(const CPMakerConf& configuration, CDbs* owner) : CPMakerConf(configuration, owner) {}

void CPMaker::CopyValue(const CPMaker& other)
{
    // The cached forms travel with the bits that declare them valid. Limit evaluation, links and
    // archive state are left out and keep their fresh defaults.
    m_cacheBits = other.m_cacheBits;
    m_rawValue = other.m_rawValue;
    m_longValue = other.m_longValue;
    m_floatValue = other.m_floatValue;
    m_valueText = other.m_valueText;
    m_lastChange = other.m_lastChange;
    m_storedQuality = other.m_storedQuality;
    m_lastQuality = other.m_lastQuality;
    m_writtenQuality = other.m_writtenQuality;
}

void CPMaker::SetWrittenValue(double value, bool fromLong, const char* text)
{
    if (text && IsTextType())
        SetValueText(text);
    else
        EncodeValue(value, fromLong);
}

int CPMaker::GetObjectKind() const
{
    return kKindPMaker;
}

int CPMaker::Exists()
{
    return 1;
}

int CPMaker::IsLng()
{
    return IsLongType() ? 1 : 0;
}

void CPMaker::RawValueChanged()
{
    m_limitEvaluated = 0;
    // The refresh bit is left as it is, so a refresh already asked for still takes place.
    m_cacheBits &= static_cast<BYTE>(~kCacheValues);
}

void CPMaker::EncodeValue(double value, bool fromLong)
{
    // The inverse of the scaling: with Compk 0.5 and Compq 10, a written 30 becomes (30 - 10) /
    // 0.5 = 40 in the raw value.
    if (Flags.Compute)
        value = (value - static_cast<double>(Compq)) / static_cast<double>(Compk);
    if (IsTextType() && IsItemEncoded(PMakerType, Flags.PropBit, Offset))
    {
        // A text variable keeps a written number as its text.
        m_valueText = fromLong ? FormatString("%d", static_cast<int>(FloatToLong(value)))
                               : FormatString("%g", static_cast<double>(SaturateToFloat(value)));
    }
    else
    {
        m_rawValue = EncodeRaw(value, m_rawValue, PMakerType, Flags.PropBit, Offset, GetValueType());
    }
    RawValueChanged();
}

void CPMaker::SetLong(LONG value)
{
    EncodeValue(static_cast<double>(value), true);
}

void CPMaker::SetFloat(float value)
{
    EncodeValue(static_cast<double>(value), false);
}

void CPMaker::SetValueText(const char* text)
{
    m_valueText = text ? text : "";
    RawValueChanged();
}

void CPMaker::SendValue(WORD quality)
{
    // While the source has failed, its stored quality stays, so a write cannot hide the failure;
    // the written quality below is still noted.
    if (!(GetBaseQuality() & kQualityFailedSource))
    {
        m_storedQuality = quality;
        m_stateBits |= kStateStale;
    }
    m_writtenQuality = quality;
    m_lastChange = GetCurrentCycleTime();
    CDbs* block = GetOwner();
    if (block)
        block->RaiseNewestChangeTime(m_lastChange);
    // Nothing goes out for an internal variable or during a restore. The refresh mark is skipped
    // too, so the value just set is not fetched again from a source.
    if (IsRestorePhase() || PMakerType == kTypeInternal)
        return;

    if (PMakerType < kTypeOpcItem)
    {
        if (IsGood(m_writtenQuality) && block && IsDeviceType(PMakerType))
        {
            const DWORD mask = GetRawMask(PMakerType, Flags.PropBit);
            const bool bitField = PMakerType == 0 || PMakerType == 7 || PMakerType == 8;
            // For these three codes the value goes back to its place in the byte: 1 with PropBit 3
            // becomes 0x08, and bits pushed past the byte are cut off.
            const DWORD raw = bitField ? (m_rawValue << Flags.PropBit) & 0xFFu : m_rawValue;
            block->TakeWrittenValue(Offset, raw, mask);
        }
    }
    else if (PMakerType == kTypeOpcItem)
    {
        if (IsGood(m_writtenQuality) && m_pItemLink)
            m_pItemLink->RequestWrite(*this);
    }
    else if (PMakerType == kTypeDdeItem)
    {
        // Unlike an OPC item, a DDE item is sent whatever the quality, but its link must accept
        // writes.
        if (m_pItemLink && m_pItemLink->IsWritable())
            m_pItemLink->RequestWrite(*this);
    }
    else if (PMakerType > kTypeInternal)
    {
        SendSystemValue();
    }
    MarkForRefresh();
}

void CPMaker::TakeItemValue(DWORD raw, const char* text, WORD quality, LONG time)
{
    if (IsTextType())
        m_valueText = text ? text : "";
    else
        m_rawValue = raw;
    RawValueChanged();
    TakeItemQuality(quality, time, TRUE);
}

void CPMaker::TakeItemQuality(WORD quality, LONG time, BOOL raiseBlockTime)
{
    m_storedQuality = quality;
    m_stateBits &= static_cast<BYTE>(~kStateStale);
    MarkForRefresh();
    m_lastChange = time;
    CDbs* block = GetOwner();
    if (block && raiseBlockTime)
        block->RaiseNewestChangeTime(time);
}

const CString& CPMaker::GetTypeName() const
{
    return GetTypeNameText(PMakerType);
}

CString CPMaker::FormatQuality(WORD quality)
{
    // The scope operator picks the free function; without it this method would call itself without
    // end.
    return ::FormatQuality(quality);
}

CString CPMaker::GetQualityText()
{
    return ::FormatQuality(GetQuality());
}

void CPMaker::KeepValueAcrossTypeChange(int oldType, int newType)
{
    if (IsItemEncoded(PMakerType, Flags.PropBit, Offset))
    {
        // A double holds every 32-bit long and float exactly, so the detour loses nothing; text
        // that does not start with a number gives 0.
        double value = 0.0;
        if (oldType == kValueText)
            value = std::strtod(m_valueText, nullptr);
        else if (oldType == kValueFloat)
            value = std::bit_cast<float>(m_rawValue);
        else
            value = static_cast<LONG>(m_rawValue);
        if (newType == kValueText)
            m_valueText = oldType == kValueFloat ? FormatString("%g", value)
                                                 : FormatString("%d", static_cast<int>(FloatToLong(value)));
        else
            m_rawValue = EncodeRaw(value, m_rawValue, PMakerType, Flags.PropBit, Offset, newType);
    }
    RawValueChanged();
}

void CPMakerExtend::PrepareAsWorkingCopy(WORD quality)
{
    Flags.SmoothType = 1;
    Flags.CheckArchTraffic = 0;
    SetStoredQuality(quality);
}

void CPMaker::ClearValueCaches()
{
    RawValueChanged();
    // With the refresh bit still set, the next read would fetch the source's value over the one in
    // the working copy.
    m_cacheBits &= static_cast<BYTE>(~kCacheRefresh);
}

void CPMaker::TakeValueOf(const CPMaker& copy)
{
    if (IsTextType())
        m_valueText = copy.m_valueText;
    m_rawValue = copy.m_rawValue;
    RawValueChanged();
}

int CPMakerExtend::GetObjectKind() const
{
    return kKindPMakerExtend;
}

int CPMakerExtend::GetValueState()
{
    return IsGood(m_storedQuality) ? kStateValid : kStateBad;
}

int CPMakerExtend::GetBaseValueState()
{
    return GetValueState();
}

int CPMakerExtend::GetValidityState()
{
    return GetValueState();
}

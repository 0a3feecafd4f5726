// The value of a process variable as the running system reads and writes it: refreshing the
// raw value from its source, decoding and scaling it, the value dead band, smoothing and
// filtering, the value text, the quality with the value state, writes from outside, access
// checks and the run-start reset of the value's state.
//
// The physical value and the text are caches of the raw value: every raw change clears cache
// bits 1 to 3, and a reader computes only what is not cached. Every comparison with a band or
// range is strict.
#include "korvo/model/PMaker.h"

#include "korvo/model/CommLinks.h"
#include "korvo/model/Dbs.h"
#include "korvo/model/MainFrameState.h"
#include "korvo/model/PMArchSimple.h"
#include "korvo/model/PMSmooth.h"
#include "korvo/model/RawDataType.h"
#include "korvo/model/RunCycleState.h"

#include "platform/base/Clock.h"

#include <bit>
#include <cmath>
#include <cstdint>

namespace
{
// Tests the two major bits of an OPC quality word together, so the sub-status and limit bits do
// not matter: 0xC4 is good, while 0x40 (uncertain) and 0x00 (bad) are not.
bool IsGood(WORD quality)
{
    return (quality & 0xC0) == 0xC0;
}

// Rounds towards minus infinity where the language's division cuts towards zero: -1 by 1000 gives
// -1, not 0. The divisor must be positive. RunSmoothingStep relies on this to place a window's end
// after the current time even for negative times.
LONGLONG FloorDivide(LONGLONG value, LONGLONG divisor)
{
    const LONGLONG quotient = value / divisor;
    return (value % divisor != 0 && value < 0) ? quotient - 1 : quotient;
}

// The traffic increment that widens the value's own dead band: only while the traffic check
// is on and does not act on the archive band alone.
const CPMArchComplex* TrafficSettings(const CPMakerConf& variable)
{
    // Only the kind of archive is tested here; LongBand and FloatBand test the two traffic flags
    // before they ask. Null means that there is no increment to add.
    const CPMArchSimple* archive = variable.GetArchive();
    if (!archive || archive->IsSimple())
        return nullptr;
    return static_cast<const CPMArchComplex*>(archive);
}
} // namespace

// ---- Refresh and decoding ----

void CPMaker::ReadFromBlock()
{
    // The caller must have checked that there is an owner, as UpdateRawValue does.
    const std::vector<BYTE>& image = GetOwner()->CurrentImage();
    const BYTE code = PMakerType;
    const std::size_t width = static_cast<std::size_t>(GetRawWidth(code));
    const std::size_t at = Offset;
    // A variable whose field lies outside the block's image has no data: its raw value stays.
    if (at + width > image.size())
        return;
    // The image holds the low byte first, whatever the host's byte order: the bytes 0x34 0x12 give
    // 0x1234.
    DWORD raw = image[at];
    if (width >= 2)
        raw |= static_cast<DWORD>(image[at + 1]) << 8;
    if (width == 4)
        raw |= static_cast<DWORD>(image[at + 2]) << 16 | static_cast<DWORD>(image[at + 3]) << 24;
    // These types take only some bits of what was read. With PropBit 3 and a size of one bit, 0x28
    // becomes 5 after the shift and 1 after the mask.
    if (code == 0 || code == 7 || code == 8)
        raw = (raw >> Flags.PropBit) & ((1u << GetRawBitSize(code)) - 1u);
    // An unchanged raw value must not reach RawValueChanged, or each refresh would throw away the
    // cached value and text.
    if (raw != m_rawValue)
    {
        m_rawValue = raw;
        RawValueChanged();
    }
}

// Serves the refresh bit that the getters test. Types that are neither device nor system have
// nothing to fetch, so for them only the bit is cleared.
void CPMaker::UpdateRawValue()
{
    const BYTE code = PMakerType;
    if (IsDeviceType(code))
    {
        // Without a block the refresh bit stays set, so the next reader tries again.
        if (!GetOwner())
            return;
        ReadFromBlock();
    }
    else if (IsSystemType(code))
    {
        UpdateSystemValue();
    }
    m_cacheBits &= static_cast<BYTE>(~kCacheRefresh);
}

// The linear scaling runs in double, so a float result is rounded only once, by the caller. A
// decoded 100 with Compk 0.5 and Compq 10 gives 60.
double CPMaker::DecodeRawValue() const
{
    double value = DecodeRaw(m_rawValue, PMakerType, GetValueType());
    if (Flags.Compute)
        value = value * static_cast<double>(Compk) + static_cast<double>(Compq);
    return value;
}

// ---- Physical value ----

bool CPMaker::UsesSmoothing() const
{
    // With Dearch set, the restore phase bypasses the smoothing; ComputeLong and ComputeFloat drop
    // the dead band under the same condition.
    return Flags.SmoothType != 1 && GetSmooth() && !(Flags.Dearch && IsRestorePhase());
}

// The sum is 64 bits wide because the band and the increment together may exceed a LONG. Each part
// is converted on its own: a float band of 2.5 with an increment of 1.5 is cut to 2 + 1 = 3, not
// 4.
LONGLONG CPMaker::LongBand(bool roundFloatBand) const
{
    // A float band becomes a long by the rounding rule where a value is read, and is cut where
    // a written value is compared.
    auto toLong = [roundFloatBand](float band) {
        return roundFloatBand ? FloatToLong(band) : TruncateToLong(band);
    };
    LONGLONG band = IsFloatType() ? toLong(DeadBand.Float()) : DeadBand.Long();
    if (Flags.CheckArchTraffic && !Flags.ChangeOnlyArchDead)
    {
        if (const CPMArchComplex* traffic = TrafficSettings(*this))
            band += IsFloatType() ? toLong(traffic->m_trafficIncrement.Float())
                                  : traffic->m_trafficIncrement.Long();
    }
    return band;
}

// A long variable's band is taken from its long settings. A float band is added up in double and
// limited only at the end, so the sum cannot overflow on the way.
float CPMaker::FloatBand() const
{
    if (!IsFloatType())
        return static_cast<float>(LongBand(false));
    double band = DeadBand.Float();
    if (Flags.CheckArchTraffic && !Flags.ChangeOnlyArchDead)
    {
        if (const CPMArchComplex* traffic = TrafficSettings(*this))
            band += traffic->m_trafficIncrement.Float();
    }
    return SaturateToFloat(band);
}

// The difference needs 64 bits, since two LONGs can lie 4294967295 apart. With a band of 5 around
// 100, 105 is still inside and 106 is outside.
bool CPMaker::OutsideLongBand(LONG value, LONG current, LONGLONG band) const
{
    LONGLONG difference = static_cast<LONGLONG>(value) - current;
    if (difference < 0)
        difference = -difference;
    return difference > band;
}

// Makes the long value from the raw or smoothed reading and stores it both as the cache and as the
// reference for the next dead band test. A float variable has a second reference of its own in
// m_floatValue, so its long is not simply its cached float converted.
LONG CPMaker::ComputeLong()
{
    // The new value: a float variable's value is limited to its engineering range in float,
    // before it becomes a long.
    double reading = 0.0;
    if (UsesSmoothing())
    {
        RunSmoothingStep();
        reading = GetSmooth()->m_output;
    }
    else
    {
        reading = Flags.Compute ? DecodeRawValue() : DecodeRaw(m_rawValue, PMakerType, GetValueType());
    }
    const bool floating = IsFloatType();
    if (floating)
        reading = LimitToEngineeringRange(static_cast<float>(reading));
    LONG value = FloatToLong(reading);
    // The dead band judges the new value against the last one; only then does a long variable
    // meet its engineering range, so that a value far beyond the range still moves the value
    // to the range's edge.
    const bool bandApplies = !DeadBand.IsZero(GetValueType()) && !(Flags.Dearch && IsRestorePhase());
    // The reference is the last accepted value, so a slow drift adds up: with a band of 5 and a
    // last value of 100, 104 leaves 100 in place and a following 106 is taken. A zero DeadBand
    // switches the test off altogether, traffic increment included.
    if (bandApplies && value != m_longValue && !OutsideLongBand(value, m_longValue, LongBand(true)))
        value = m_longValue;
    // With a maximum of 100, a band of 10 and a last value of 95, a reading of 150 passes the band
    // and ends at 100. Limited first, it would differ by only 5 and the value would stick at 95.
    if (!floating)
    {
        if (Flags.FitValueHi && value > MaxEngineer.Long())
            value = MaxEngineer.Long();
        if (Flags.FitValueLo && value < MinEngineer.Long())
            value = MinEngineer.Long();
    }
    m_longValue = value;
    m_cacheBits |= kCacheLong;
    return value;
}

float CPMaker::LimitToEngineeringRange(float value) const
{
    if (Flags.FitValueHi && value > MaxEngineer.Float())
        value = MaxEngineer.Float();
    if (Flags.FitValueLo && value < MinEngineer.Float())
        value = MinEngineer.Float();
    return value;
}

// The float counterpart of ComputeLong, with m_floatValue as cache and dead band reference.
// Smoothing, dead band and range must keep this order.
float CPMaker::ComputeFloat()
{
    float value = 0.0f;
    if (UsesSmoothing())
    {
        RunSmoothingStep();
        value = GetSmooth()->m_output;
    }
    else
    {
        value = SaturateToFloat(DecodeRawValue());
    }
    // The dead band first, then the engineering range (as for a long variable).
    const bool bandApplies = !DeadBand.IsZero(kValueFloat) && !(Flags.Dearch && IsRestorePhase());
    // The difference is taken in double to avoid float overflow. A NaN on either side fails the
    // comparison, so the new value is taken and a stored NaN cannot hold the variable fast.
    if (bandApplies && value != m_floatValue &&
        std::fabs(static_cast<double>(value) - static_cast<double>(m_floatValue)) <= FloatBand())
        value = m_floatValue;
    value = LimitToEngineeringRange(value);
    m_floatValue = value;
    m_cacheBits |= kCacheFloat;
    return value;
}

LONG CPMaker::GetLong()
{
    // The refresh must come before the cache test, because a changed raw value clears the very
    // bits that are tested next.
    if (m_cacheBits & kCacheRefresh)
        UpdateRawValue();
    if (IsTextType())
        return 0;
    if (m_cacheBits & kCacheLong)
        return m_longValue;
    return ComputeLong();
}

float CPMaker::GetFloat()
{
    if (m_cacheBits & kCacheRefresh)
        UpdateRawValue();
    if (IsTextType())
        return 0.0f;
    // A long variable has just one dead band reference, so its float is derived from GetLong.
    // Beyond 2^24 this loses low digits: 16777217 becomes 16777216.
    if (!IsFloatType())
        return static_cast<float>(GetLong());
    if (m_cacheBits & kCacheFloat)
        return m_floatValue;
    return ComputeFloat();
}

double CPMaker::GetDouble()
{
    return IsFloatType() ? static_cast<double>(GetFloat()) : static_cast<double>(GetLong());
}

const CString& CPMaker::GetValueText()
{
    if (m_cacheBits & kCacheRefresh)
        UpdateRawValue();
    // For a text type m_valueText is the value itself and not a cache, so it is returned whatever
    // the cache bit says.
    if (IsTextType() || (m_cacheBits & kCacheText))
        return m_valueText;
    // The format keeps six significant digits, so 1234567 reads as 1.23457e+06. WriteText compares
    // against this shortened form.
    if (IsFloatType())
        m_valueText = FormatString("%g", static_cast<double>(GetFloat()));
    else
        m_valueText = FormatString("%d", static_cast<int>(GetLong()));
    m_cacheBits |= kCacheText;
    return m_valueText;
}

// The text counts only for a text type, where null means empty; a numeric variable is set to 0
// whatever is passed. The caches are dropped in both cases.
void CPMaker::ClearValue(const char* text)
{
    if (IsTextType())
        m_valueText = text ? text : "";
    else
        SetLong(0);
    RawValueChanged();
}

// ---- Smoothing ----

void CPMaker::MarkSmoothingDue()
{
    // Marks one smoothing step as due and drops the cached values, so that the next reader takes
    // the step. The other smoothing types have no step to take.
    if (Flags.SmoothType != 2 && Flags.SmoothType != 3)
        return;
    m_stateBits |= kStateSmoothDue;
    m_cacheBits &= static_cast<BYTE>(~kCacheValues);
    m_limitEvaluated = 0;
}

// Takes at most one sample for each MarkSmoothingDue, however many readers follow, and leaves the
// result in m_output. Type 2 averages over time windows; type 3 is an exponential filter.
void CPMaker::RunSmoothingStep()
{
    if (!(m_stateBits & kStateSmoothDue))
        return;
    // The due bit is cleared first, so GetLong, GetFloat and ComputeQuality may all call this in
    // one cycle without counting the sample twice.
    m_stateBits &= static_cast<BYTE>(~kStateSmoothDue);
    CPMSmooth* smooth = GetSmooth();
    const int type = Flags.SmoothType;
    if (!smooth || (type != 2 && type != 3))
        return;
    if (m_cacheBits & kCacheRefresh)
        UpdateRawValue();
    // The state of the source is asked, not GetQuality: with averaging, GetQuality depends on the
    // empty-window bit that this step is about to set.
    const int validity = GetValidityState();
    // The negated comparison also treats a NaN filter time as not set. Without a setting, the
    // reading passes through unsmoothed.
    const bool noSetting = type == 2 ? smooth->GetAverragePer() <= 0 : !(smooth->GetTimeFiltr() > 0.0f);
    if (noSetting)
    {
        if (validity != kStateByProgram)
            smooth->m_output = SaturateToFloat(DecodeRawValue());
        if (validity != kStateValid)
            m_stateBits |= kStateWindowEmpty;
        else
            m_stateBits &= static_cast<BYTE>(~kStateWindowEmpty);
        return;
    }
    const bool valid = validity == kStateValid;
    const double input = valid ? static_cast<double>(SaturateToFloat(DecodeRawValue())) : 0.0;
    if (type == 2)
    {
        const LONGLONG now = GetCycleMilliseconds();
        const LONGLONG period = static_cast<LONGLONG>(smooth->GetAverragePer()) * 1000;
        // The old window is closed before the new sample is added, so the output changes only
        // here. At run start m_windowEnd is 0, so the first step normally closes an empty window
        // and opens the first real one.
        if (now >= smooth->m_windowEnd)
        {
            // Windows lie on multiples of the period, not on the start of the run. With a period
            // of 10000, a time of 23400 gives the end 30000, and 30000 itself gives 40000; windows
            // missed in a pause are skipped.
            smooth->m_windowEnd = (FloorDivide(now, period) + 1) * period;
            if (smooth->m_weight == 0)
            {
                m_stateBits |= kStateWindowEmpty;
            }
            else
            {
                // The mean is weighted by time: 10 for 3000 ms and 20 for 1000 ms give 50000 /
                // 4000 = 12.5.
                smooth->m_output = SaturateToFloat(smooth->m_weightedSum / smooth->m_weight);
                m_stateBits &= static_cast<BYTE>(~kStateWindowEmpty);
            }
            smooth->m_weightedSum = 0.0;
            smooth->m_weight = 0;
        }
        if (valid)
        {
            // A sample never weighs more than a whole window, so that the weight of a window
            // stays within its 32 bits after a pause of the cycle or a clock step.
            LONGLONG interval = now - smooth->m_lastTime;
            if (interval < 0)
                interval = 0;
            else if (interval > period)
                interval = period;
            smooth->m_weightedSum += static_cast<double>(interval) * input;
            smooth->m_weight += static_cast<DWORD>(interval);
        }
        // The time moves on for invalid samples too, so the next valid one is not given the weight
        // of the bad stretch.
        smooth->m_lastTime = now;
        return;
    }
    const DWORD tick = GetClock().TickCount();
    if (valid)
    {
        // The first valid sample is taken whole; filtered, it would have to climb from the 0 set
        // at run start.
        if (m_stateBits & kStateFirstSample)
        {
            smooth->m_output = static_cast<float>(input);
            m_stateBits &= static_cast<BYTE>(~kStateFirstSample);
        }
        else
        {
            // Unsigned 32-bit subtraction stays right when the tick counter wraps: 0x00000010
            // after 0xFFFFFFF0 gives 32.
            const DWORD elapsed = tick - static_cast<DWORD>(smooth->m_lastTime);
            // The old output's share fades with the time passed, so uneven cycles do no harm. When
            // the time passed equals the filter time, k is about 0.368, and a step from 0 to 100
            // reaches about 63.2.
            const double k = std::exp(-static_cast<double>(elapsed) / smooth->GetTimeFiltr());
            smooth->m_output = SaturateToFloat(smooth->m_output * k + (1.0 - k) * input);
        }
    }
    smooth->m_lastTime = tick;
}

// ---- Quality ----

WORD CPMaker::SourceQuality() const
{
    // Gives the quality before smoothing, valid range and validity variable have a say. A stale
    // variable no longer follows its block's failure flag but its stored quality.
    if (IsRestorePhase())
        return m_storedQuality;
    const BYTE code = PMakerType;
    const bool stale = (m_stateBits & kStateStale) != 0;
    const CDbs* block = GetOwner();
    if (code < kTypeOpcItem && !stale && block && (block->GetRunFlags() & CDbs::kRunFailureSeen))
        return kQualityBlockFailureSeen;
    if ((code >= kTypeOpcItem || stale) && !IsGood(m_storedQuality))
        return m_storedQuality;
    // An item keeps its stored word, so that a good sub-status is not lost; other types get the
    // plain good quality.
    return IsItemType(code) ? m_storedQuality : kQualityGood;
}

// The base form stops before the valid range and the validity variable. It may still run a
// smoothing step, and so change state.
WORD CPMaker::ComputeQuality(bool base)
{
    if (IsRestorePhase())
        return m_storedQuality;
    const BYTE code = PMakerType;
    // With averaging, the last closed window decides in place of the block failure and stored
    // quality checks: a short failure does not show as long as the window held a valid sample with
    // weight.
    if (Flags.SmoothType == 2 && GetSmooth())
    {
        RunSmoothingStep();
        if (m_stateBits & kStateWindowEmpty)
            return kQualityBad;
    }
    else
    {
        const bool stale = (m_stateBits & kStateStale) != 0;
        const CDbs* block = GetOwner();
        if (code < kTypeOpcItem && !stale && block && (block->GetRunFlags() & CDbs::kRunFailureSeen))
            return base ? kQualityBlockFailure : kQualityBlockFailureSeen;
        if ((code >= kTypeOpcItem || stale) && !IsGood(m_storedQuality))
            return m_storedQuality;
    }
    if (!base && Flags.CheckValid && !IsTextType())
    {
        if (IsFloatType())
        {
            // The range judges the value as readers see it, after smoothing, dead band and
            // engineering range, not the raw reading.
            const float value = GetFloat();
            const float lo = ValidMin.Float();
            const float hi = ValidMax.Float();
            // Limits given in reverse order describe a forbidden band. With ValidMin 80 and
            // ValidMax 20, 50 is rejected, while 20, 80 and 90 pass.
            if (lo <= hi)
            {
                if (value < lo)
                    return kQualityBelowValid;
                if (value > hi)
                    return kQualityAboveValid;
            }
            else if (value < lo && value > hi)
            {
                return kQualityOutsideBand;
            }
        }
        else
        {
            const LONG value = GetLong();
            const LONG lo = ValidMin.Long();
            const LONG hi = ValidMax.Long();
            if (lo <= hi)
            {
                if (value < lo)
                    return kQualityBelowValid;
                if (value > hi)
                    return kQualityAboveValid;
            }
            else if (value < lo && value > hi)
            {
                return kQualityOutsideBand;
            }
        }
    }
    WORD quality = IsItemType(code) ? m_storedQuality : kQualityGood;
    if (!base && m_pValidPM)
    {
        CPMaker& validity = *m_pValidPM;
        // The variable is valid only while the validity variable is itself valid and not 0. This
        // call can lead back here, which is why GetQuality guards against re-entry.
        if (!validity.IsValid() ||
            (validity.IsFloatType() ? validity.GetFloat() == 0.0f : validity.GetLong() == 0))
            quality = kQualityBad;
        // m_lastQuality still holds the previous answer, since GetQuality stores the new one only
        // after this returns. A change sets the time of the value and marks it stale.
        if (quality != m_lastQuality)
        {
            m_lastChange = GetCurrentCycleTime();
            if (CDbs* block = GetOwner())
                block->RaiseNewestChangeTime(m_lastChange);
            m_stateBits |= kStateStale;
            if (Flags.UseDdeExtValid)
                SendValue(m_storedQuality);
        }
    }
    return quality;
}

WORD CPMaker::GetQuality()
{
    // A validity variable that leads back here (directly or through others) sees the quality
    // computed last instead of asking again without end.
    if (m_inQuality)
        return m_lastQuality;
    m_inQuality = true;
    const WORD quality = ComputeQuality(false);
    m_inQuality = false;
    m_lastQuality = quality;
    return quality;
}

WORD CPMaker::GetBaseQuality()
{
    // The last quality belongs to GetQuality alone: a base quality remembered there would
    // make the next GetQuality see a change that did not happen.
    return ComputeQuality(true);
}

// Compares with the base quality, so a value outside its valid range does not cause a send when
// good is set on a source that is already good.
void CPMaker::SetQuality(WORD quality)
{
    if (quality != GetBaseQuality())
        SendValue(quality);
}

// Reduces a quality word to one of three states. The by-program bit outranks the OPC bits.
int CPMaker::ValueStateOf(WORD quality) const
{
    if (quality & kQualityByProgram)
        return kStateByProgram;
    switch (quality & 0xC0)
    {
    case 0xC0:
        return kStateValid;
    case 0x40: {
        // Sub-statuses 0, 1, 4, 5 and 6 may each be accepted by one bit of the mask.
        static constexpr BYTE kMaskBit[16] = {0x01, 0x02, 0, 0, 0x04, 0x08, 0x10, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        // The sub-status sits in bits 2 to 5: 0x54 gives 5 and so mask bit 0x08. An entry of 0 can
        // never match, so those sub-statuses are bad whatever the mask.
        const BYTE bit = kMaskBit[(quality >> 2) & 0x0F];
        return (OPC_Unc_Mask & bit) ? kStateValid : kStateBad;
    }
    default:
        return kStateBad;
    }
}

int CPMaker::GetValueState()
{
    return ValueStateOf(GetQuality());
}

int CPMaker::GetBaseValueState()
{
    return ValueStateOf(GetBaseQuality());
}

// Stricter than ValueStateOf: an uncertain quality counts as bad whatever OPC_Unc_Mask says, so
// smoothing takes in good samples only.
int CPMaker::GetValidityState()
{
    const WORD quality = SourceQuality();
    if (quality & kQualityByProgram)
        return kStateByProgram;
    return IsGood(quality) ? kStateValid : kStateBad;
}

int CPMaker::IsValid()
{
    return GetValueState() == kStateValid ? 1 : 0;
}

void CPMaker::SetInvalid()
{
    if (GetBaseQuality() != kQualityBad)
        SendValue(kQualityBad);
}

// The time variable comes first, then the block's merge time for a block variable that is not
// stale. A result of -1 means that no time is known.
LONG CPMaker::GetValueTime()
{
    LONG time = m_lastChange;
    if (m_pTimePM)
    {
        if (!m_pTimePM->IsValid())
            return -1;
        time = m_pTimePM->GetLong();
    }
    else if (PMakerType < kTypeOpcItem && !(m_stateBits & kStateStale) && GetOwner())
    {
        time = GetOwner()->GetLastMergeTime();
    }
    else if (PMakerType > kTypeInternal)
    {
        time = GetCurrentCycleTime();
    }
    return time < 0 ? -1 : time;
}

// ---- Writes from outside ----

void CPMaker::NoteUnsentWrite()
{
    // A write that changes nothing still counts as activity of the block.
    if (CDbs* block = GetOwner())
        block->RaiseNewestChangeTime(GetCurrentCycleTime());
}

void CPMaker::WriteLong(LONG value)
{
    if ((Flags.Dearch && IsRestorePhase()) || IsReadOnly())
        return;
    // An invalid variable takes even an equal value without comparison, because the write also
    // makes its quality good.
    if (!IsValid())
    {
        SetWrittenValue(value, true, nullptr);
        SendValue(kQualityGood);
        return;
    }
    const LONG current = GetLong();
    // For a float variable the band is cut here: with 2.9 it counts as 2, so 13 over 10 is sent
    // and 12 is not.
    if (value != current &&
        (DeadBand.IsZero(GetValueType()) || OutsideLongBand(value, current, LongBand(false))))
    {
        SetWrittenValue(value, true, nullptr);
        SendValue(kQualityGood);
        return;
    }
    NoteUnsentWrite();
}

void CPMaker::WriteFloat(float value)
{
    if ((Flags.Dearch && IsRestorePhase()) || IsReadOnly())
        return;
    if (!IsValid())
    {
        SetWrittenValue(value, false, nullptr);
        SendValue(kQualityGood);
        return;
    }
    const float current = GetFloat();
    // A NaN is unequal to everything but beyond no band, so it is sent only when there is no dead
    // band.
    if (value != current &&
        (DeadBand.IsZero(GetValueType()) ||
         std::fabs(static_cast<double>(value) - static_cast<double>(current)) > FloatBand()))
    {
        SetWrittenValue(value, false, nullptr);
        SendValue(kQualityGood);
        return;
    }
    NoteUnsentWrite();
}

void CPMaker::WriteText(const char* text)
{
    if (!text)
        text = "";
    if ((Flags.Dearch && IsRestorePhase()) || IsReadOnly())
        return;
    if (!IsValid())
    {
        SetWrittenValue(0.0, true, text);
        SendValue(kQualityGood);
        return;
    }
    if (GetValueText() == text)
    {
        NoteUnsentWrite();
        return;
    }
    // A numeric variable written with a text takes the value 0.
    bool send = IsTextType() || DeadBand.IsZero(GetValueType());
    // The write amounts to 0, so the current value's distance from 0 is what the band judges: with
    // a band of 5, a value of 3 stays and nothing is sent.
    if (!send)
        send = IsFloatType() ? std::fabs(static_cast<double>(GetFloat())) > FloatBand()
                             : OutsideLongBand(0, GetLong(), LongBand(false));
    if (send)
    {
        SetWrittenValue(0.0, true, text);
        SendValue(kQualityGood);
        return;
    }
    NoteUnsentWrite();
}

// True for an internal numeric variable on which no scaling, range, smoothing, validity check or
// dead band acts, so that a write needs no comparison with the current value.
bool CPMaker::HoldsWrites()
{
    return PMakerType == kTypeInternal && (IsLongType() || IsFloatType()) && !IsReadOnly() &&
           !Flags.Compute && !Flags.FitValueHi && !Flags.FitValueLo && !Flags.CheckValid && !GetSmooth() &&
           !m_pValidPM && DeadBand.IsZero(GetValueType()) && !IsRestorePhase() &&
           !(GetBaseQuality() & kQualityFailedSource);
}

// Tests neither read-only nor the restore phase; HoldsWrites covers both and must have been asked
// before.
void CPMaker::WriteHeld(double value, bool fromLong)
{
    SetWrittenValue(value, fromLong, nullptr);
    SendValue(kQualityGood);
}

void CPMaker::InvalidateHeld()
{
    // Unlike SetInvalid, this sends without asking whether the quality is already bad.
    SendValue(kQualityBad);
}

// ---- Access ----

BOOL CPMaker::IsReadOnly() const
{
    if (Flags.Readonly)
        return TRUE;
    // An item without a link counts as writable, for OPC and DDE alike.
    if (PMakerType == kTypeOpcItem)
        return m_pItemLink && m_pItemLink->ServerForbidsWrite();
    if (PMakerType == kTypeDdeItem)
        return m_pItemLink && !m_pItemLink->IsWritable();
    return FALSE;
}

BOOL CPMaker::CanUserWrite() const
{
    if (!GetMainFrameState().MayWriteWithGroupMask(PassLevel))
        return FALSE;
    // This flag stops the user only; WriteLong, WriteFloat and WriteText do not test it.
    if (Flags.NotAccesible)
        return FALSE;
    return !IsReadOnly();
}

// ---- Run start ----

void CPMaker::PrepareForRun(BOOL fullStart, const VariableFinder& find)
{
    // Resets the state of the value on every start; the constant mask and the links to other
    // variables are renewed only on a full start.
    const BYTE code = PMakerType;
    m_limitViolation = 0;
    m_limitEvaluated = 0;
    // An internal variable keeps its value and its quality through the start.
    if (IsSystemType(code))
        m_storedQuality = kQualityGood;
    else if (code != kTypeInternal)
        m_storedQuality = kQualityBad;
    // Starting from 0 makes the first nonzero quality count as a change for a variable with a
    // validity variable.
    m_lastQuality = 0;
    m_lastChange = code == kTypeInternal ? GetCurrentCycleTime() : -1;
    m_archivedState = 0;
    m_archiveForce = 0;
    // Only the refresh bit remains, so the first reader fetches the raw value and computes
    // everything anew.
    m_cacheBits = kCacheRefresh;
    // The assignment also drops the stale and smoothing-due bits. An averaged variable stays bad
    // until a window has closed with a weighted sample.
    m_stateBits = kStateFirstSample | kStateWindowEmpty;
    m_pSystemObject = nullptr;
    m_systemObjectLookedUp = false;
    if (CPMSmooth* smooth = GetSmooth())
    {
        // The clock must be the one RunSmoothingStep subtracts from: ticks for type 3, cycle
        // milliseconds otherwise.
        smooth->m_lastTime =
            Flags.SmoothType == 3 ? static_cast<LONGLONG>(GetClock().TickCount()) : GetCycleMilliseconds();
        smooth->m_windowEnd = 0;
        smooth->m_weight = 0;
        smooth->m_weightedSum = 0.0;
        smooth->m_output = 0.0f;
    }
    CPMArchSimple* archive = GetArchive();
    CPMArchComplex* complex =
        archive && !archive->IsSimple() ? static_cast<CPMArchComplex*>(archive) : nullptr;
    if (archive)
    {
        archive->m_referenceValue = 0;
        archive->m_lastValue = LongOrFloat();
        archive->m_nextPeriodicTime = 0;
    }
    if (complex)
    {
        complex->m_activationTime = 0;
        complex->m_nextActivationTime = 0;
        if (Flags.CheckArchTraffic)
        {
            complex->m_trafficWindowStart = GetCurrentCycleTime();
            complex->m_trafficCount = 0;
            complex->m_trafficIncrement = LongOrFloat();
        }
    }
    if (!fullStart)
        return;
    // The mask must be built before the loop that reads it.
    BuildConstantMask();
    auto resolve = [&find](const char* name) -> CPMaker* { return (*name && find) ? find(name) : nullptr; };
    // A parameter whose mask bit is set is a constant and gets no variable. The name indexes must
    // follow each other from kLoloName in the order of the mask bits.
    for (int n = 0; n < kParamCount; ++n)
        m_paramVariables[n] = (m_constantMask & (1u << n)) ? nullptr : resolve(GetText(kLoloName + n));
    m_pValidPM = resolve(GetText(kValidPMakerName));
    m_pTimePM = resolve(GetText(kTimePmakerName));
    if (complex)
        complex->m_pMaster = resolve(complex->MasterPmName);
}

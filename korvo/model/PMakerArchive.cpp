// Archiving of a process variable: whether a new archive record is due (periodic gate, dead
// band, changes of validity and of the value's time stamp, a master variable's condition and
// the traffic check that widens the band of a variable that archives too often), the value in
// the records in its byte-aligned and bit-packed forms, and the short descriptions that
// archive files, the project file and the per-computer data file keep.
#include "korvo/model/PMaker.h"

#include "korvo/model/ArchiveRecord.h"
#include "korvo/util/FileVersions.h"
#include "korvo/model/MainFrameState.h"
#include "korvo/model/PMArchSimple.h"
#include "korvo/util/ProgramLog.h"
#include "korvo/model/RawDataType.h"
#include "korvo/util/StoredObjects.h"

#include "platform/base/Archive.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>

namespace
{
// String numbers for the log line of CheckArchiveTraffic: the first when ChangeOnlyArchDead limits
// the widening to the archive band, the second otherwise.
constexpr UINT kTrafficArchiveBandId = 30547;
constexpr UINT kTrafficValueBandId = 30404;

// The next multiple of a period after t; t itself for a period of 0.
LONG NextMultiple(LONG t, LONG period)
{
    if (period <= 0)
        return t;
    // The 64-bit type keeps (quotient + 1) * period from overflowing near the end of the LONG
    // range; the result is capped below. With a period of 60, 125 gives 180, and 120 gives 180 as
    // well, since the result lies strictly after t.
    LONGLONG quotient = static_cast<LONGLONG>(t) / period;
    // Division cuts toward zero, so a negative t needs rounding down: -5 with a period of 10 would
    // otherwise give 10 instead of 0.
    if (t < 0 && static_cast<LONGLONG>(t) % period != 0)
        --quotient;
    const LONGLONG next = (quotient + 1) * period;
    return next > INT32_MAX ? INT32_MAX : static_cast<LONG>(next);
}

// The cast relies on IsSimple telling the two classes apart. Null stands for both no archive
// settings and simple ones, so callers need one check.
CPMArchComplex* ComplexSettings(CPMArchSimple* archive)
{
    return archive && !archive->IsSimple() ? static_cast<CPMArchComplex*>(archive) : nullptr;
}

bool EqualValues(LongOrFloat a, LongOrFloat b, bool isFloat)
{
    // Floats are compared as numbers: 0 and -0 are equal although their bits differ, and a NaN
    // differs even from itself.
    return isFloat ? a.Float() == b.Float() : a.bits == b.bits;
}

// Texts read from a file go into a text list; one that does not fit the list's 16-bit block
// is damaged data.
void PutStoredText(CArchive& ar, CPMakerConf& variable, int index, const CString& text)
{
    RequireStoredText(ar, text);
    try
    {
        variable.SetText(index, text);
    }
    catch (const CNotSupportedException&)
    {
        AfxThrowArchiveException(CArchiveException::generic, ar.m_strFileName);
    }
}

BYTE ReadValueType(CArchive& ar)
{
    BYTE type = 0;
    ar >> type;
    // A byte out of range means damaged data, so loading stops here before it can reach the type
    // flags.
    if (type > kValueText)
        AfxThrowArchiveException(CArchiveException::generic, ar.m_strFileName);
    return type;
}
} // namespace

// ---- Decisions ----

LongOrFloat CPMaker::CurrentValueBits()
{
    return IsFloatType() ? LongOrFloat::FromFloat(GetFloat()) : LongOrFloat::FromLong(GetLong());
}

LongOrFloat CPMaker::MasterValue() const
{
    const CPMArchComplex* complex = ComplexSettings(GetArchive());
    CPMaker* master = complex ? complex->m_pMaster : nullptr;
    if (!master)
        return LongOrFloat();
    // The bits follow the master's own value type, not this variable's. TestArchiveCondition reads
    // the stored reference back by the same rule, so both must change together.
    return master->IsFloatType() ? LongOrFloat::FromFloat(master->GetFloat())
                                 : LongOrFloat::FromLong(master->GetLong());
}

// Needs archive settings; the callers have checked for them. An interval of 0 lets each call
// through, a positive one lets calls through once the due time is reached, and a forced record
// passes in every case.
bool CPMaker::PeriodicGate(LONG now, bool forced)
{
    CPMArchSimple& archive = *GetArchive();
    // All bits set (or any other negative interval): no periodic records at all.
    if (archive.Interval < 0)
        return forced;
    if (archive.Interval != 0)
    {
        // A forced record ahead of time leaves the schedule alone. With an interval of 60 and the
        // next time at 180, a forced record at 150 still leaves 180 due.
        if (now < archive.m_nextPeriodicTime)
            return forced;
        // The time moves on even if the value check then refuses the record, so the next look at
        // the value comes a full period later.
        archive.m_nextPeriodicTime = NextMultiple(now, archive.Interval);
    }
    return true;
}

// For decisions that go around PeriodicGate. Without it, the old due time would still be pending
// and the gate would open again soon after the record.
void CPMaker::AdvanceDuePeriodicTime(LONG now)
{
    CPMArchSimple& archive = *GetArchive();
    if (archive.Interval > 0 && now >= archive.m_nextPeriodicTime)
        archive.m_nextPeriodicTime = NextMultiple(now, archive.Interval);
}

bool CPMaker::ValueCheck(bool forced)
{
    // The shortcut below compares raw bits, so the raw value has to be current first.
    if (m_cacheBits & kCacheRefresh)
        UpdateRawValue();
    CPMArchSimple& archive = *GetArchive();
    const int type = GetValueType();
    // With no band and no smoothing, equal raw bits mean an unchanged value, and decoding is
    // spared. m_lastValue then holds raw bits instead of a physical value, which the record
    // writers have to match.
    if (archive.DeadBandArch.IsZero(type) && DeadBand.IsZero(type) && Flags.SmoothType == 1)
    {
        if (m_rawValue == archive.m_lastValue.bits && !forced)
            return false;
        archive.m_lastValue.bits = m_rawValue;
        return true;
    }
    // The traffic increment is added here only when the archive band alone is to be widened.
    const CPMArchComplex* traffic =
        Flags.CheckArchTraffic && Flags.ChangeOnlyArchDead ? ComplexSettings(&archive) : nullptr;
    const bool isFloat = IsFloatType();
    const LongOrFloat value = CurrentValueBits();
    const LongOrFloat last = archive.m_lastValue;
    double band = archive.DeadBandArch.AsDouble(type);
    if (traffic)
        band += traffic->m_trafficIncrement.AsDouble(type);
    if (band == 0.0 || forced)
    {
        if (!forced && EqualValues(value, last, isFloat))
            return false;
    }
    else
    {
        // The difference is taken in double, so two longs far apart cannot overflow. It must
        // exceed the band: with a band of 5 and a last value of 100, 105 is refused and 106
        // recorded. The negated test also refuses a NaN.
        const double difference = std::fabs(value.AsDouble(type) - last.AsDouble(type));
        if (!(difference > band))
            return false;
    }
    // Only an accepted value becomes the new reference, so a slow drift adds up until it passes
    // the band.
    archive.m_lastValue = value;
    return true;
}

// Runs once for each accepted record of a valid value and counts them in a window of ArchCheckTime
// seconds. Too many records in one window widen the band.
void CPMaker::CheckArchiveTraffic(LONG now)
{
    CPMArchComplex* complex = ComplexSettings(GetArchive());
    if (!Flags.CheckArchTraffic || !complex)
        return;
    // The record that finds the window expired opens the next one and is its first count.
    if (static_cast<LONGLONG>(now) - complex->m_trafficWindowStart > complex->ArchCheckTime)
    {
        complex->m_trafficWindowStart = now;
        complex->m_trafficCount = 1;
        return;
    }
    // The count stops at its highest value instead of wrapping to 0, which would hide an overrun.
    if (complex->m_trafficCount < 0xFFFF)
        ++complex->m_trafficCount;
    // With ArchCheckQuant at 10, the eleventh record inside the window is the one that widens the
    // band.
    if (complex->m_trafficCount <= complex->ArchCheckQuant)
        return;

    const bool archiveBandOnly = Flags.ChangeOnlyArchDead != 0;
    const LongOrFloat base = archiveBandOnly ? complex->DeadBandArch : DeadBand;
    LongOrFloat& increment = complex->m_trafficIncrement;
    CString line;
    line.LoadString(archiveBandOnly ? kTrafficArchiveBandId : kTrafficValueBandId);
    line += GetNameText();
    // The increment doubles at every overrun; it stops at the largest value of its type
    // instead of overflowing.
    if (IsFloatType())
    {
        // The first overrun takes the base band itself as increment, later ones double it: a base
        // of 2 gives increments of 2, 4 and 8, and the logged bands 4, 6 and 10.
        const double start = increment.Float() == 0.0f ? base.Float() : 2.0 * increment.Float();
        increment.SetFloat(SaturateToFloat(start));
        line += FormatString(" : %g", static_cast<double>(increment.Float()) + base.Float());
    }
    else
    {
        LONGLONG next = increment.Long() == 0 ? base.Long() : 2LL * increment.Long();
        next = next > INT32_MAX ? INT32_MAX : next < INT32_MIN ? INT32_MIN : next;
        increment.SetLong(static_cast<LONG>(next));
        LONGLONG band = next + base.Long();
        band = band > INT32_MAX ? INT32_MAX : band < INT32_MIN ? INT32_MIN : band;
        line += FormatString(" : %d", static_cast<int>(band));
    }
    if (CLogErrorArray* log = GetProgramLog())
        log->AddError(line);
    // A fresh window starts here, so the next doubling needs another complete overrun.
    complex->m_trafficWindowStart = now;
    complex->m_trafficCount = 1;
    GetMainFrameState().m_archiveTrafficRaised = 1;
}

// The common last step of both decisions. A valid value has to pass the value check; an invalid
// one is recorded only when a record is forced.
bool CPMaker::FinishDecision(LONG now, int valueState)
{
    const bool forced = (m_archiveForce & kForceRecord) != 0;
    if (valueState == kStateValid)
    {
        if (!ValueCheck(forced))
            return false;
    }
    else if (!forced)
    {
        return false;
    }
    // The request is dropped only once a record is certain. A forced valid value cannot fail
    // ValueCheck, so no request is lost on the way.
    m_archiveForce &= static_cast<BYTE>(~kForceBits);
    if (valueState == kStateValid)
        CheckArchiveTraffic(now);
    return true;
}

// The order of steps matters: a change of validity may force a record past the periodic gate,
// while a new time stamp counts only after it.
BOOL CPMaker::IsArchiveDue(LONG now)
{
    CPMArchSimple* archive = GetArchive();
    if (!archive)
        return FALSE;
    // A value without a time cannot be recorded, and a pending force request stays for a later
    // call.
    const LONG time = GetValueTime();
    if (time == -1)
        return FALSE;
    const int state = GetValueState();
    // The archived state follows only when a record is forced, so with RegardlessOfValid set a
    // change of validity alone neither forces a record nor updates it.
    if (!Flags.RegardlessOfValid && state != m_archivedState)
        m_archiveForce |= kForceRecord;
    if (m_archiveForce & kForceRecord)
        m_archivedState = static_cast<BYTE>(state);
    if (!PeriodicGate(now, (m_archiveForce & kForceRecord) != 0))
        return FALSE;
    // A new time stamp skips the dead band but not the interval. If it changes at 130 and the gate
    // opens at 180, the record comes at 180, even for an unchanged value.
    if (time != archive->m_referenceValue)
        m_archiveForce |= kForceRecord;
    if (m_archiveForce & kForceRecord)
        archive->m_referenceValue = time;
    // In this decision m_referenceValue holds the value's time stamp; the decisions with a master
    // keep the master's bits there.
    return FinishDecision(now, state) ? TRUE : FALSE;
}

BOOL CPMaker::TestArchiveCondition()
{
    const CPMArchComplex* complex = ComplexSettings(GetArchive());
    CPMaker* master = complex ? complex->m_pMaster : nullptr;
    if (!master)
        return FALSE;
    // The reference is stored in a LONG but is a bit pattern. It has to be read by the master's
    // type, or a float would be compared as a huge integer.
    const LongOrFloat reference = LongOrFloat{static_cast<DWORD>(complex->m_referenceValue)};
    const bool masterFloat = master->IsFloatType() != 0;
    switch (Flags.ActivatedBy)
    {
    case 0:
        // The range is of this variable's value type; the master's value is read in it.
        if (IsFloatType())
        {
            const float m = master->GetFloat();
            const float lo = complex->MinRange.Float();
            const float hi = complex->MaxRange.Float();
            // Limits in order make the condition true outside them, limits in reverse make it true
            // between them. With 10 and 20, 9 and 21 count but 10 and 20 do not; with 20 and 10,
            // 11 to 19 count.
            return (lo <= hi ? (m < lo || m > hi) : (hi < m && m < lo)) ? TRUE : FALSE;
        }
        else
        {
            const LONG m = master->GetLong();
            const LONG lo = complex->MinRange.Long();
            const LONG hi = complex->MaxRange.Long();
            return (lo <= hi ? (m < lo || m > hi) : (hi < m && m < lo)) ? TRUE : FALSE;
        }
    case 1:
        return (masterFloat ? master->GetFloat() != reference.Float() : master->GetLong() != reference.Long())
                   ? TRUE
                   : FALSE;
    case 2:
        return (masterFloat ? master->GetFloat() > reference.Float() : master->GetLong() > reference.Long())
                   ? TRUE
                   : FALSE;
    case 3:
        return (masterFloat ? master->GetFloat() < reference.Float() : master->GetLong() < reference.Long())
                   ? TRUE
                   : FALSE;
    default:
        return FALSE;
    }
}

// Chooses one of three routes to FinishDecision from the master's condition, StoringSel and two
// state bits: periodic mode, and whether the condition held before. Without Dependent or a master,
// the periodic gate alone leads there. Unlike IsArchiveDue, it does not look at the time stamp or
// at a change of validity.
BOOL CPMaker::IsDependentArchiveDue(LONG now)
{
    CPMArchSimple* archive = GetArchive();
    if (!archive)
        return FALSE;
    CPMArchComplex* complex = ComplexSettings(archive);
    CPMaker* master = complex ? complex->m_pMaster : nullptr;
    const int state = GetValueState();

    enum class Next
    {
        Gate,        // the periodic gate, then the value check
        StoreMaster, // the reference takes the master's value, then the value check
        Check        // the value check
    };
    Next next = Next::Gate;
    auto setBits = [this](BYTE bits, bool on) {
        if (on)
            m_stateBits |= bits;
        else
            m_stateBits &= static_cast<BYTE>(~bits);
    };
    auto storeMaster = [&]() { complex->m_referenceValue = static_cast<LONG>(MasterValue().bits); };
    // The subtraction is done in 64 bits so that distant times cannot overflow.
    auto activationPassed = [&]() {
        return static_cast<LONGLONG>(now) - complex->m_activationTime >= complex->ArchPeriod;
    };
    // An activation lasts ArchPeriod seconds, with records at multiples of ActivInterval. With 60
    // and 10, one starting at 103 looks again at 110 and 120 and has passed at 163. An
    // ActivInterval of 0 makes each call due.
    auto startActivation = [&]() {
        complex->m_activationTime = now;
        complex->m_nextActivationTime = NextMultiple(now, complex->ActivInterval);
    };

    if (Flags.Dependent && master)
    {
        const bool periodic = (m_stateBits & kStateArchive0) != 0;
        const bool wasTrue = (m_stateBits & kStateArchive1) != 0;
        // An invalid master's condition is not evaluated. An activation under way runs out its
        // ArchPeriod, or ends at once for StoringSel 2, and then the periodic gate takes over.
        if (!master->IsValid())
        {
            if (!periodic && (Flags.StoringSel == 2 || activationPassed()))
                setBits(kStateArchive0, true);
            next = (m_stateBits & kStateArchive0) ? Next::Gate : Next::Check;
        }
        else if (!periodic)
        {
            switch (Flags.StoringSel)
            {
            case 1: {
                const bool condition = TestArchiveCondition() != 0;
                // Only a change from false to true starts an activation, and it restarts one
                // already running.
                if (condition && !wasTrue)
                {
                    startActivation();
                    // The activation's own record replaces a periodic one that is due now.
                    AdvanceDuePeriodicTime(now);
                    setBits(kStateArchive1, true);
                    next = Next::StoreMaster;
                }
                else
                {
                    setBits(kStateArchive1, condition);
                    if (activationPassed())
                    {
                        setBits(kStateArchive0, true);
                        next = Next::Gate;
                    }
                    else if (now >= complex->m_nextActivationTime)
                    {
                        complex->m_nextActivationTime = NextMultiple(now, complex->ActivInterval);
                        next = Next::StoreMaster;
                    }
                    else
                    {
                        // The reference follows the master even when nothing is recorded, because
                        // the change conditions compare with the previous call.
                        storeMaster();
                        if (!(m_archiveForce & kForceRecord))
                            return FALSE;
                        next = Next::StoreMaster;
                    }
                }
                break;
            }
            case 2: {
                // StoringSel 2 has no fixed length: the activation lasts as long as the condition
                // holds.
                if (!TestArchiveCondition())
                {
                    setBits(kStateArchive0, true);
                    storeMaster();
                    // A variable that is its own master has its value checked at once as the
                    // condition ends, bypassing the gate; with another master the gate decides.
                    if (master == this)
                    {
                        AdvanceDuePeriodicTime(now);
                        next = Next::StoreMaster;
                    }
                    else
                    {
                        next = Next::Gate;
                    }
                }
                else if (now < complex->m_nextActivationTime)
                {
                    storeMaster();
                    if (!(m_archiveForce & kForceRecord))
                        return FALSE;
                    next = Next::StoreMaster;
                }
                else
                {
                    complex->m_nextActivationTime = NextMultiple(now, complex->ActivInterval);
                    next = Next::StoreMaster;
                }
                break;
            }
            default:
                next = Next::StoreMaster;
                break;
            }
        }
        else if (!TestArchiveCondition())
        {
            setBits(kStateArchive1, false);
            storeMaster();
            next = Next::Gate;
        }
        else if (Flags.StoringSel == 2)
        {
            AdvanceDuePeriodicTime(now);
            setBits(kStateArchive0, false);
            setBits(kStateArchive1, true);
            next = Next::StoreMaster;
        }
        else if (wasTrue && Flags.ActivatedBy == 0)
        {
            storeMaster();
            next = Next::Gate;
        }
        else if (Flags.StoringSel == 1)
        {
            startActivation();
            AdvanceDuePeriodicTime(now);
            setBits(kStateArchive0, false);
            setBits(kStateArchive1, true);
            next = Next::StoreMaster;
        }
        else
        {
            AdvanceDuePeriodicTime(now);
            // StoringSel 3 stays in periodic mode and records the event even when the value lies
            // within its dead band.
            if (Flags.StoringSel == 3)
                m_archiveForce |= kForceRecord;
            setBits(kStateArchive1, true);
            next = Next::StoreMaster;
        }
    }

    if (next == Next::Gate)
    {
        if (!PeriodicGate(now, (m_archiveForce & kForceRecord) != 0))
            return FALSE;
    }
    else if (next == Next::StoreMaster)
    {
        // The reference is taken before the value check, so it moves on even if that check refuses
        // the record.
        storeMaster();
    }
    return FinishDecision(now, state) ? TRUE : FALSE;
}

// Only asks whether the master's event has happened; due times and force requests stay untouched.
// It shares the reference and the condition bit with IsDependentArchiveDue, so whichever runs
// second compares the master with the value the first one just stored.
BOOL CPMaker::IsArchiveTriggered()
{
    CPMArchComplex* complex = ComplexSettings(GetArchive());
    CPMaker* master = complex ? complex->m_pMaster : nullptr;
    if (Flags.StoringSel != 3 || !master || !master->IsValid())
        return FALSE;
    // The condition compares with the reference of the previous evaluation.
    const bool condition = TestArchiveCondition() != 0;
    complex->m_referenceValue = static_cast<LONG>(MasterValue().bits);
    if (!condition)
    {
        m_stateBits &= static_cast<BYTE>(~kStateArchive1);
        return FALSE;
    }
    // A range condition triggers once on becoming true; the other conditions trigger at each true
    // result.
    const bool triggered = !(m_stateBits & kStateArchive1) || Flags.ActivatedBy != 0;
    m_stateBits |= kStateArchive1;
    return triggered ? TRUE : FALSE;
}

// ---- Values in records ----

void CPMaker::WriteArchiveValue(CArchiveRecordWriter& writer)
{
    if (m_cacheBits & kCacheRefresh)
        UpdateRawValue();
    writer.WriteItemNumber();
    // Without smoothing, the raw value is stored in the width of its type. A smoothed value exists
    // only in physical form and takes four bytes.
    const bool plain = Flags.SmoothType == 1;
    const LongOrFloat value = plain ? LongOrFloat{m_rawValue} : CurrentValueBits();
    writer.WriteBytes(value.bits, plain ? GetRawWidth(PMakerType) : 4);
    if (CPMArchSimple* archive = GetArchive())
    {
        const int type = GetValueType();
        // The last value must be in the form ValueCheck compares. With Compk 0.1, Compq 0 and a
        // band set, raw 500 has to be kept as 50, or the next difference would be about 450.
        const bool rawCompare = plain && DeadBand.IsZero(type) && archive->DeadBandArch.IsZero(type);
        archive->m_lastValue = rawCompare || !plain ? value : CurrentValueBits();
    }
}

void CPMaker::WritePackedArchiveValue(CArchiveRecordWriter& writer)
{
    if (m_cacheBits & kCacheRefresh)
        UpdateRawValue();
    writer.WritePackedItemNumber();
    const bool plain = Flags.SmoothType == 1;
    const LongOrFloat value = plain ? LongOrFloat{m_rawValue} : CurrentValueBits();
    const int bits = plain ? GetRawBitSize(PMakerType) : 32;
    // A full word goes out as two halves, low half first: 0x12345678 as 0x5678, then 0x1234.
    if (bits == 32)
    {
        writer.WriteBits(value.bits & 0xFFFFu, 16);
        writer.WriteBits(value.bits >> 16, 16);
    }
    else
    {
        writer.WriteBits(value.bits, bits);
    }
    if (CPMArchSimple* archive = GetArchive())
    {
        const int type = GetValueType();
        const bool rawCompare = plain && DeadBand.IsZero(type) && archive->DeadBandArch.IsZero(type);
        archive->m_lastValue = rawCompare || !plain ? value : CurrentValueBits();
    }
}

void CPMaker::ReadRawValue(CArchiveRecordReader& reader)
{
    // The width depends on SmoothType as in WriteArchiveValue, so the flag must be as it was when
    // the record was written, or the following items are read from the wrong place.
    const int width = Flags.SmoothType == 1 ? GetRawWidth(PMakerType) : 4;
    m_rawValue = reader.ReadBytes(width);
    m_limitEvaluated = 0;
    // With the refresh bit cleared, the next read decodes the archived value instead of fetching a
    // current one from the source.
    m_cacheBits &= static_cast<BYTE>(~(kCacheRefresh | kCacheValues));
}

void CPMaker::ReadPackedRawValue(CArchiveRecordReader& reader)
{
    const int bits = Flags.SmoothType == 1 ? GetRawBitSize(PMakerType) : 32;
    if (bits == 32)
    {
        // The low half is read in its own statement because the operands of one expression may be
        // evaluated in either order.
        const DWORD low = reader.ReadBits(16);
        m_rawValue = low | reader.ReadBits(16) << 16;
    }
    else
    {
        m_rawValue = reader.ReadBits(bits);
    }
    m_limitEvaluated = 0;
    m_cacheBits &= static_cast<BYTE>(~(kCacheRefresh | kCacheValues));
}

// ---- Short descriptions ----

void CPMaker::SerializeForArchive(CArchive& ar, int archiveVersion)
{
    if (ar.IsStoring())
    {
        // The description has to match the records: a smoothed value is stored physically, so it
        // is described as an internal variable without scaling, and a reader does not scale it
        // twice.
        const bool plain = Flags.SmoothType == 1;
        ar << CString(GetNameText()) << CString(GetText(kTextComment));
        ar << static_cast<BYTE>(plain ? PMakerType : kTypeInternal);
        ar << static_cast<BYTE>(plain ? Flags.Compute : 0);
        ar << Compk << Compq << static_cast<BYTE>(Flags.ConstType);
        return;
    }
    CString text;
    ar >> text;
    PutStoredText(ar, *this, kPMakerName, text);
    if (archiveVersion >= 107)
    {
        ar >> text;
        PutStoredText(ar, *this, kTextComment, text);
    }
    BYTE type = 0;
    BYTE scaling = 0;
    ar >> type >> scaling >> Compk >> Compq;
    PMakerType = type;
    Flags.Compute = scaling ? 1 : 0;
    // For older files the type flag keeps the value it had before the call.
    if (archiveVersion >= 106)
        Flags.ConstType = ReadValueType(ar);
}

void CPMaker::SerializeScaling(CArchive& ar)
{
    if (ar.IsStoring())
    {
        ar << CString(GetNameText()) << Compk << Compq;
        return;
    }
    CString name;
    ar >> name;
    PutStoredText(ar, *this, kPMakerName, name);
    ar >> Compk >> Compq;
}

void CPMakerConf::SerializeCurrentValue(CArchive& ar, BOOL configuredValue)
{
    // Storing writes either the configured constants or the running value. Reading puts both kinds
    // into Lconst and Sconst and leaves the running value alone.
    if (ar.IsStoring())
    {
        LongOrFloat value;
        CString text;
        if (configuredValue)
        {
            value = Lconst;
            // The object kind guards the cast below. A bare configuration has no running value,
            // and a CPMakerExtend reports another kind, so for these the default value and an
            // empty text are stored.
            text = Sconst;
        }
        else if (GetObjectKind() == kKindPMaker)
        {
            auto& variable = static_cast<CPMaker&>(*this);
            if (IsFloatType())
                value = LongOrFloat::FromFloat(variable.GetFloat());
            else
                value = LongOrFloat::FromLong(variable.GetLong());
            if (IsTextType())
                text = variable.GetValueText();
        }
        ar << CString(GetNameText()) << value.bits << static_cast<BYTE>(Flags.ConstType) << text;
        return;
    }
    const int version = GetSystemFileVersion();
    CString text;
    ar >> text;
    PutStoredText(ar, *this, kPMakerName, text);
    // Early files hold the value in 16 bits. It is widened without its sign here; the short type
    // below restores it.
    if (version < 234)
    {
        WORD shortValue = 0;
        ar >> shortValue;
        Lconst.bits = shortValue;
    }
    else
    {
        ar >> Lconst.bits;
    }
    BYTE type = ReadValueType(ar);
    if (version > 313)
    {
        ar >> text;
        RequireStoredText(ar, text);
        Sconst = text;
    }
    if (type == kValueShort)
    {
        // Sign extension from 16 bits: 0xFFFE becomes -2 instead of 65534. The type then changes
        // to long, so short does not get past loading.
        Lconst.SetLong(static_cast<int16_t>(static_cast<WORD>(Lconst.bits & 0xFFFFu)));
        type = kValueLong;
    }
    Flags.ConstType = type;
}

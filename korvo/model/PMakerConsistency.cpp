// Keeping a variable's configuration coherent: the conversion of every type-dependent number
// when the value type changes, and the rules that tie the settings together, applied in a
// fixed order (later rules rely on what the earlier ones settled).
#include "korvo/model/PMakerConf.h"

#include "korvo/model/PMArchSimple.h"
#include "korvo/model/PMSmooth.h"
#include "korvo/model/PMaker.h"
#include "korvo/model/RawDataType.h"

#include <cmath>

// Every conversion passes through a double, which holds any 32-bit integer and any float exactly,
// so precision is lost only in the last step. The long 16777217 becomes the float 16777216,
// because a float has 24 significant bits.
LongOrFloat CPMakerConf::ConvertNumber(LongOrFloat value, int fromType, int toType)
{
    if (fromType == toType || fromType == kValueText || toType == kValueText)
        return value;
    double number = 0.0;
    switch (fromType)
    {
    case kValueShort:
        // Only the low 16 bits count, and the cast through int16_t restores the sign: 0xFFFF gives
        // -1, not 65535.
        number = static_cast<int16_t>(static_cast<WORD>(value.bits & 0xFFFF));
        break;
    case kValueFloat:
        number = value.Float();
        break;
    default:
        number = value.Long();
        break;
    }
    switch (toType)
    {
    case kValueFloat:
        return LongOrFloat::FromFloat(static_cast<float>(number));
    case kValueShort: {
        // Cutting comes before clamping, so the float 70000.5 becomes 70000 and then 32767.
        LONG n = TruncateToLong(number);
        n = n < -32768 ? -32768 : n > 32767 ? 32767 : n;
        return LongOrFloat::FromLong(n);
    }
    default:
        return LongOrFloat::FromLong(TruncateToLong(number));
    }
}

// Converts all numbers while Flags.ConstType still holds the old type, then switches the flag and
// lets MakeConsistent clear what the new type can't have. With text on either side the ranges and
// limits are not converted. An unchanged type returns at once, without running the rules.
void CPMakerConf::ChangeValueType(int newType)
{
    const int oldType = Flags.ConstType;
    if (newType == oldType)
        return;
    if (oldType != kValueText && newType != kValueText)
    {
        auto convert = [&](LongOrFloat& value) { value = ConvertNumber(value, oldType, newType); };
        if (m_pArch)
        {
            convert(m_pArch->DeadBandArch);
            // MinRange and MaxRange belong to CPMArchComplex alone, so the cast is valid only
            // after IsSimple has answered no.
            if (!m_pArch->IsSimple())
            {
                auto* complex = static_cast<CPMArchComplex*>(m_pArch);
                convert(complex->MinRange);
                convert(complex->MaxRange);
            }
        }
        for (LongOrFloat* value :
             {&MaxEngineer, &MinEngineer, &MinShow, &MaxShow, &DeadBand, &ValidMin, &ValidMax})
            convert(*value);
        struct Parameter
        {
            LongOrFloat* field;
            int name;
        };
        for (const Parameter& p : {Parameter{&MinInput, kMinInputName}, Parameter{&MaxInput, kMaxInputName},
                                   Parameter{&LoLo, kLoloName}, Parameter{&Lo, kLoName},
                                   Parameter{&Hi, kHiName}, Parameter{&HiHi, kHihiName}})
        {
            // A parameter with a variable name has no constant of its own to convert;
            // RuleSuppliedParameters resets its field at the end of the type change.
            if (*GetText(p.name) == '\0')
                convert(*p.field);
        }
    }

    switch (newType)
    {
    case kValueLong:
        Lconst = oldType == kValueFloat  ? LongOrFloat::FromLong(TruncateToLong(Lconst.Float()))
                 : oldType == kValueText ? LongOrFloat()
                                         : Lconst;
        break;
    case kValueFloat:
        Lconst = oldType == kValueText    ? LongOrFloat()
                 : oldType == kValueFloat ? Lconst
                                          : LongOrFloat::FromFloat(static_cast<float>(Lconst.Long()));
        break;
    case kValueText:
        // The text is built from Lconst here because RuleTextSettings resets Lconst later in this
        // call. %g keeps six significant digits, so 1234567 becomes "1.23457e+06". The text lasts
        // only for a constant variable, as RuleConstantsAndAutosave empties Sconst for others.
        Sconst = oldType == kValueFloat ? FormatString("%g", static_cast<double>(Lconst.Float()))
                                        : FormatString("%d", static_cast<int>(Lconst.Long()));
        break;
    default:
        break;
    }

    // The cast relies on each object kind above kKindPMakerConf being a CPMaker. The run-time
    // value is carried over before the flag changes and before the rules run, so both types are
    // passed in.
    if (GetObjectKind() > kKindPMakerConf)
        static_cast<CPMaker*>(this)->KeepValueAcrossTypeChange(oldType, newType);
    // The mask fits the type into its two-bit field. The flag must be set before MakeConsistent,
    // whose rules read numbers by the current type.
    Flags.ConstType = newType & 3;
    MakeConsistent();
}

// The order matters because switches are settled before the settings that hang on them. For a text
// variable, rule 1 clears the three storing flags, so rule 8 deletes the archiving settings; for a
// constant, rule 3 clears SendToSys, so rule 13 finds automatic saving already ruled out.
void CPMakerConf::MakeConsistent()
{
    RuleTextSettings();
    RuleTypeSettings();
    RuleAccess();
    RuleLinearConversion();
    RulePhysicalRange();
    RuleAddressByType();
    RuleArchiveSwitches();
    RuleArchiveSettingsObject();
    RuleTrafficCheckAndDependent();
    RuleArchiveTableAndInterval();
    RuleSuppliedParameters();
    RuleSmoothingObject();
    RuleConstantsAndAutosave();
    RuleExtendedValidity();
    RuleDeadBands();
    RuleMessageOptions();
}

// 1. A text variable has no conversion, units, ranges, limits, messages or validity.
void CPMakerConf::RuleTextSettings()
{
    PMakerFlags& f = Flags;
    const bool isText = IsTextType();
    if (isText)
    {
        f.Compute = 0;
        f.Store = 0;
        // The name of the validity variable is not in this list, so it survives and rule 14 can
        // still find it.
        for (int index : {kPhysicalUnit, kMeasureUnit, kCompUnit, kLoloName, kLoName, kHiName, kHihiName,
                          kMinInputName, kMaxInputName})
            SetText(index, "");
        // Type 1 makes rule 12 delete the smoothing settings.
        f.SmoothType = 1;
        f.StoreWithTime = 0;
        // Equal range ends also make rule 5 switch off fitting and percent settings.
        for (LongOrFloat* value : {&MinEngineer, &MaxEngineer, &MinInput, &MaxInput, &MinShow, &MaxShow,
                                   &LoLo, &Lo, &Hi, &HiHi, &DeadBand, &Lconst})
            *value = LongOrFloat();
        f.ValuesInPercent = 0;
        f.BoundsInPercent = 0;
        f.WarnMessHi = f.CritMessHi = f.WarnMessLo = f.CritMessLo = 0;
        f.CheckValid = 0;
        f.Dearch = 0;
        f.StoreOdbc = 0;
    }
}

// 2. Extended DDE validity only for DDE items, OPC sub-states only for item variables.
void CPMakerConf::RuleTypeSettings()
{
    PMakerFlags& f = Flags;
    if (PMakerType != 0x80)
        f.UseDdeExtValid = 0;
    if (PMakerType == 0x81)
        f.Compute = 0;
    if (PMakerType != 0x80 && PMakerType != 0x7F)
        OPC_Unc_Mask = 0;
    // A validity range excludes bit 3 of the mask, and only bits 0 to 4 are ever kept: 0xFF with
    // CheckValid set ends as 0x17.
    if (f.CheckValid)
        OPC_Unc_Mask &= static_cast<BYTE>(~0x08);
    OPC_Unc_Mask &= 0x1F;
}

// 3. Access.
void CPMakerConf::RuleAccess()
{
    PMakerFlags& f = Flags;
    // The three steps form a chain: a constant becomes read-only, read-only becomes not
    // accessible, and that clears access level and confirmation. It works in one pass only in this
    // order. Clearing Const later does not take the other flags back.
    if (f.Const)
        f.Readonly = 1;
    if (f.Readonly)
    {
        f.DdeReadonly = 1;
        f.NotAccesible = 1;
        f.SendToSys = 0;
    }
    if (f.NotAccesible)
    {
        PassLevel = 0;
        f.Confirm = 0;
        f.SoftSchedulAllowed = 0;
    }
}

// 4. Linear conversion.
void CPMakerConf::RuleLinearConversion()
{
    PMakerFlags& f = Flags;
    // A zero gain would give every raw value the same result and could not be inverted, since the
    // raw value getters divide by Compk. It therefore counts as no conversion, and gain and offset
    // return to 1 and 0.
    if (!f.Compute || Compk == 0.0f)
    {
        f.Compute = 0;
        f.AditionalCompute = 0;
        f.ComputeByRanges = 0;
        Compq = 0.0f;
        Compk = 1.0f;
    }
}

// 5. Settings that need a physical range.
void CPMakerConf::RulePhysicalRange()
{
    PMakerFlags& f = Flags;
    // Fitting, conversion by ranges and percent values need a range that is not empty. The tests
    // below pass each loss on: without ValuesInPercent there is no BoundsInPercent, and without
    // ComputeByRanges no extra factor.
    if (MaxEngineer == MinEngineer)
    {
        f.FitValueHi = 0;
        f.FitValueLo = 0;
        f.ComputeByRanges = 0;
        f.ValuesInPercent = 0;
    }
    if (!f.ValuesInPercent)
        f.BoundsInPercent = 0;
    if (!f.ComputeByRanges)
        f.AditionalCompute = 0;
    // The factor returns to the neutral 1 whenever it is unused, and a zero factor switches its
    // flag off, as it could not be divided out again.
    if (!f.AditionalCompute || CompAditional == 0.0f)
    {
        CompAditional = 1.0f;
        f.AditionalCompute = 0;
    }
}

// 6. Address inside the data block by data type.
void CPMakerConf::RuleAddressByType()
{
    PMakerFlags& f = Flags;
    // The empty branch is deliberate: these codes keep both Offset and PropBit. The next group
    // keeps Offset only, and every other code, such as 0x81, loses both.
    if (PMakerType == 0 || PMakerType == 7 || PMakerType == 8 || PMakerType == 0xD6)
    {}
    else if ((PMakerType >= 1 && PMakerType <= 6) || (PMakerType >= 9 && PMakerType <= 18))
    {
        f.PropBit = 0;
    }
    else
    {
        Offset = 0;
        f.PropBit = 0;
    }
}

// 7. Archiving switches.
void CPMakerConf::RuleArchiveSwitches()
{
    PMakerFlags& f = Flags;
    // The three storing flags exclude each other only as a full set: all three together are
    // cleared, while any two may stand.
    if (f.StoreWithTime && f.Store && f.StoreOdbc)
        f.StoreWithTime = f.Store = f.StoreOdbc = 0;
    // StoreWithTime alone does not count here, so such a variable loses Dependent and
    // CheckArchTraffic. Its UseTimeInArchive is cleared too, but rule 8 sets it again.
    const bool stored = f.Store || f.StoreOdbc;
    if (!stored)
        f.Dependent = 0;
    if (!f.Dependent)
        f.StoringSel = 0;
    if (!stored || (m_pArch && m_pArch->DeadBandArch.IsZero(Flags.ConstType)))
        f.CheckArchTraffic = 0;
    if (!stored)
        f.UseTimeInArchive = 0;
}

// 8. The archiving settings object of the right class.
void CPMakerConf::RuleArchiveSettingsObject()
{
    PMakerFlags& f = Flags;
    if (f.StoreWithTime)
        f.UseTimeInArchive = 1;
    if (!f.StoreWithTime && !f.Store && !f.StoreOdbc)
    {
        SetArchive(nullptr);
    }
    else
    {
        // Dependent archiving and the traffic check need fields that only CPMArchComplex has, so
        // rule 7 must have settled both flags before the class is chosen.
        const bool wantSimple = !f.Dependent && !f.CheckArchTraffic;
        if (!m_pArch)
        {
            SetArchive(wantSimple ? new CPMArchSimple : new CPMArchComplex);
        }
        else if (m_pArch->IsSimple() != (wantSimple ? TRUE : FALSE))
        {
            // The copy holds just the CPMArchSimple part, which is what both classes share.
            // MinRange, MaxRange, MasterPmName and the traffic check numbers are lost when a
            // complex object becomes simple.
            CPMArchSimple settings(*m_pArch);
            SetArchive(wantSimple ? new CPMArchSimple(settings) : new CPMArchComplex(settings));
        }
    }
}

// 9. Traffic check and dependent archiving.
void CPMakerConf::RuleTrafficCheckAndDependent()
{
    PMakerFlags& f = Flags;
    CPMArchComplex* complex =
        m_pArch && !m_pArch->IsSimple() ? static_cast<CPMArchComplex*>(m_pArch) : nullptr;
    if (!f.CheckArchTraffic)
    {
        f.ChangeOnlyArchDead = 0;
        if (complex)
        {
            complex->ArchCheckTime = 0;
            complex->ArchCheckQuant = 0;
        }
    }
    // An interval of 0 forces selection 0 first. Otherwise the last test lowers 2 to 1 when
    // ActivatedBy is set: interval 5 with selection 2 gives 1, interval 0 gives 0.
    if (f.Dependent && m_pArch && m_pArch->Interval == 0 && (f.StoringSel == 1 || f.StoringSel == 2))
        f.StoringSel = 0;
    if (!f.Dependent && complex)
        complex->MasterPmName.Empty();
    if (f.Dependent && f.ActivatedBy != 0 && f.StoringSel == 2)
        f.StoringSel = 1;
}

// 10. Archive table and interval.
void CPMakerConf::RuleArchiveTableAndInterval()
{
    PMakerFlags& f = Flags;
    if (m_pArch)
    {
        if (!f.StoreOdbc)
            m_pArch->ArchTableNum = 0;
        // The lower bound is -1, not 0, so an interval of -5 becomes -1 and stays distinct from 0,
        // which rule 9 treats specially.
        if (m_pArch->Interval < -1)
            m_pArch->Interval = -1;
        else if (m_pArch->Interval > CPMArchSimple::kMaxInterval)
            m_pArch->Interval = CPMArchSimple::kMaxInterval;
    }
}

// 11. A parameter supplied by another variable has no constant.
void CPMakerConf::RuleSuppliedParameters()
{
    struct Parameter
    {
        LongOrFloat* field;
        int name;
    };
    for (const Parameter& p : {Parameter{&HiHi, kHihiName}, Parameter{&Hi, kHiName}, Parameter{&Lo, kLoName},
                               Parameter{&LoLo, kLoloName}, Parameter{&MaxInput, kMaxInputName},
                               Parameter{&MinInput, kMinInputName}})
    {
        if (*GetText(p.name) != '\0')
            *p.field = LongOrFloat();
    }
}

// 12. The smoothing settings object.
void CPMakerConf::RuleSmoothingObject()
{
    // Types 2 and 3 share one class, so switching between them keeps the object and checks just
    // the number the chosen type uses. A newly created object keeps its defaults.
    PMakerFlags& f = Flags;
    switch (f.SmoothType)
    {
    case 1:
        SetSmooth(nullptr);
        break;
    case 2:
        if (!m_pSmooth)
        {
            SetSmooth(new CPMSmooth);
        }
        else
        {
            const LONG period = m_pSmooth->GetAverragePer();
            m_pSmooth->SetAverragePer(period < 0                            ? 0
                                      : period > CPMSmooth::kMaxAverragePer ? CPMSmooth::kMaxAverragePer
                                                                            : period);
        }
        break;
    case 3:
        if (!m_pSmooth)
        {
            SetSmooth(new CPMSmooth);
        }
        else
        {
            const float time = m_pSmooth->GetTimeFiltr();
            // Written as a negated comparison so that a NaN, for which every comparison is false,
            // also becomes 0.
            m_pSmooth->SetTimeFiltr(!(time > 0.0f)                    ? 0.0f
                                    : time > CPMSmooth::kMaxTimeFiltr ? CPMSmooth::kMaxTimeFiltr
                                                                      : time);
        }
        break;
    default:
        break;
    }
}

// 13. Constants and automatic saving.
void CPMakerConf::RuleConstantsAndAutosave()
{
    PMakerFlags& f = Flags;
    if (!f.Const)
        Sconst.Empty();
    else
        f.Autosave = 0;
    if (!f.SendToSys)
        f.Autosave = 0;
}

// 14. Extended validity needs a validity variable or a validity range.
void CPMakerConf::RuleExtendedValidity()
{
    PMakerFlags& f = Flags;
    // Text variables have already lost CheckValid in rule 1, so for them only a named validity
    // variable keeps these flags.
    if (*GetText(kValidPMakerName) == '\0' && !f.CheckValid)
    {
        f.UseDdeExtValid = 0;
        f.UseDerDdeExtValid = 0;
    }
}

// 15. Dead bands.
void CPMakerConf::RuleDeadBands()
{
    const bool isText = IsTextType();
    if (!isText)
    {
        const bool isFloat = IsFloatType();
        // The sign has to be read in the value type, since the same 32 bits mean different numbers
        // as long and as float.
        if (isFloat ? DeadBand.Float() < 0.0f : DeadBand.Long() < 0)
            DeadBand = LongOrFloat();
        if (m_pArch)
        {
            LongOrFloat& band = m_pArch->DeadBandArch;
            // The archive band is never narrower than the variable's own: with DeadBand 5, an
            // archive band of 2 becomes 5. DeadBand must be corrected first, so that a negative
            // archive band is lifted to at least 0 as well.
            if (isFloat ? band.Float() < DeadBand.Float() : band.Long() < DeadBand.Long())
                band = DeadBand;
        }
    }
}

// 16. Message options without messages.
void CPMakerConf::RuleMessageOptions()
{
    PMakerFlags& f = Flags;
    const bool warning = f.WarnMessHi || f.WarnMessLo;
    const bool critical = f.CritMessHi || f.CritMessLo;
    if (!warning)
    {
        f.EffectOnWarn = 0;
        f.ConfirmWarn = 0;
    }
    if (!critical)
    {
        f.EffectOnCrit = 0;
        f.ConfirmCrit = 0;
        // Group, end and archiving options serve both kinds of message, so they go only when
        // neither warnings nor critical messages remain.
        if (!warning)
        {
            PMakerGroup = 0;
            f.EndEessIfInvalid = 0;
            f.ArchiveMess = 0;
        }
    }
}

// The property numbers of variables and event definitions. Each number is written from its
// own field alone; a field that is 0, clear or empty has no row. Stored rows are checked as
// file data are: a number the table does not know, a text where a number belongs (or the
// other way round) or a number that no 32-bit field can hold fails the object.
#include "korvo/repository/detail/PropertyNumbers.h"

#include "korvo/model/ErrorMessage.h"
#include "korvo/model/PMArchSimple.h"
#include "korvo/model/PMSmooth.h"
#include "korvo/model/PMakerConf.h"

#include <cmath>
#include <optional>

namespace
{
// ---- Writing ----

class TagWriter
{
public:
    // Settles once, before any row is written, how typed values are read and which archive rows
    // apply. The variable is held by reference and must outlive the writer.
    explicit TagWriter(const CPMakerConf& v) : m_v(v), m_type(v.GetValueType())
    {
        // Null when the variable has no archive settings or has only the simple kind.
        m_complex = dynamic_cast<const CPMArchComplex*>(v.GetArchive());
        // Guards rows 10, 12, 13, 15, 16, 38, 39 and 78, which live in the complex archive
        // settings. The pointer is part of the condition, so code under m_groupA may dereference
        // m_complex without a test of its own.
        m_groupA = (v.Flags.Dependent || v.Flags.CheckArchTraffic) && m_complex;
    }

    // Builds the rows in ascending order of their numbers and hands the vector over by moving it,
    // so a writer is good for one call. Numbers 50, 59 and 60 are not assigned, and
    // TagReader::Apply rejects them. A number given to a field here must reach the same field in
    // Apply.
    std::vector<ConfPropRow> Rows()
    {
        const CPMakerConf& v = m_v;
        const PMakerFlags& f = v.Flags;
        const CPMArchSimple* arch = v.GetArchive();
        const CPMSmooth* smooth = v.GetSmooth();
        Text(1, kDDEItemName);
        Whole(2, v.Offset);
        Whole(3, f.PropBit);
        // The conversion has to be the counterpart of the one in Apply: spans for the two dead
        // bands, plain values for the input, show and valid ranges, and values from the base for
        // the four limits Lo, LoLo, Hi and HiHi.
        Percent(4, v.DeadBand, &CPMakerConf::SpanToPercent);
        // Rows 5, 57, 58 and 64 are written even when the field is 0, unlike the other numbers.
        Always(5, v.PMakerType);
        Whole(6, f.ConstType);
        Flag(7, f.Store);
        if (arch)
            Whole(8, arch->Interval);
        Flag(9, f.Dependent);
        if (m_groupA)
            TextValue(10, m_complex->MasterPmName);
        Whole(11, f.ActivatedBy);
        if (m_groupA)
        {
            Typed(12, m_complex->MinRange);
            Typed(13, m_complex->MaxRange);
        }
        Whole(14, f.StoringSel);
        if (m_groupA)
        {
            Whole(15, m_complex->ArchPeriod);
            Whole(16, m_complex->ActivInterval);
        }
        Percent(17, v.MinInput, &CPMakerConf::ValueToPercent);
        Percent(18, v.MaxInput, &CPMakerConf::ValueToPercent);
        Percent(19, v.Lo, &CPMakerConf::ValueToPercentFromBase);
        Percent(20, v.LoLo, &CPMakerConf::ValueToPercentFromBase);
        Percent(21, v.Hi, &CPMakerConf::ValueToPercentFromBase);
        Percent(22, v.HiHi, &CPMakerConf::ValueToPercentFromBase);
        Text(23, kMinInputName);
        Text(24, kMaxInputName);
        Text(25, kLoName);
        Text(26, kLoloName);
        Text(27, kHiName);
        Text(28, kHihiName);
        Flag(29, f.CheckValid);
        Percent(30, v.ValidMin, &CPMakerConf::ValueToPercent);
        Percent(31, v.ValidMax, &CPMakerConf::ValueToPercent);
        Text(32, kValidPMakerName);
        Percent(33, v.MinShow, &CPMakerConf::ValueToPercent);
        Percent(34, v.MaxShow, &CPMakerConf::ValueToPercent);
        Flag(35, f.Dearch);
        // The smoothing parameter depends on the type: type 3 stores the time filter here, type 2
        // stores row 62, and other types store neither.
        if (smooth && f.SmoothType == 3)
            Float(36, smooth->GetTimeFiltr());
        Flag(37, f.Shownew);
        if (m_groupA)
        {
            Whole(38, m_complex->ArchCheckTime);
            Whole(39, m_complex->ArchCheckQuant);
        }
        Flag(40, f.ChangeOnlyArchDead);
        Flag(41, f.SendToSys);
        Flag(42, f.StoreWithTime);
        Text(43, kTimePmakerName);
        Flag(44, f.Compute);
        // Factors are stored only when the variable computes without ranges. With ranges, rows 99
        // and 100 carry the raw limits instead and TagReader::Scale passes them to SetScaling.
        if (f.Compute && !f.ComputeByRanges)
        {
            Float(45, v.Compk);
            Float(46, v.Compq);
        }
        Flag(47, f.Autosave);
        Flag(48, f.StoreOdbc);
        Whole(49, v.PassLevel);
        Text(51, kTextComment);
        Flag(52, f.Const);
        Flag(53, f.Confirm);
        Flag(54, f.Readonly);
        Flag(55, f.DdeReadonly);
        Flag(56, f.UseDdeExtValid);
        Always(57, f.UseDerDdeExtValid);
        Always(58, f.SmoothType);
        // The counterpart of m_groupA: the table number is stored for a variable that is neither
        // dependent nor checks the archive traffic.
        if (arch && !f.Dependent && !f.CheckArchTraffic)
            Whole(61, arch->ArchTableNum);
        if (smooth && f.SmoothType == 2)
            Whole(62, smooth->GetAverragePer());
        if (f.AditionalCompute)
            Float(63, v.CompAditional);
        Always(64, f.MasterArchVar);
        Flag(65, f.CheckArchTraffic);
        Text(66, kArchStation);
        Flag(67, f.FitValue);
        Flag(68, f.WarnMessHi);
        Flag(69, f.CritMessHi);
        Flag(70, f.MultigroupMessage);
        // Stored only together with the additional computation, the one case in which Scale passes
        // this flag on.
        Flag(71, f.AdditionalMuldiv && f.AditionalCompute);
        Flag(72, f.EffectOnWarn);
        Flag(73, f.EffectOnCrit);
        Flag(74, f.ConfirmWarn);
        Flag(75, f.ConfirmCrit);
        Whole(76, f.WarningLevel);
        Whole(77, f.CriticalLevel);
        if (m_groupA)
            Percent(78, m_complex->DeadBandArch, &CPMakerConf::SpanToPercent);
        // Rows 79 to 81 hold the values themselves even when ValuesInPercent is set; the percent
        // conversion is not applied to them.
        Typed(79, v.MaxEngineer);
        Typed(80, v.MinEngineer);
        Typed(81, v.Lconst);
        Flag(82, f.WarnMessLo);
        Flag(83, f.CritMessLo);
        Flag(84, f.EndEessIfInvalid);
        Flag(85, f.ArchiveMess);
        Flag(86, f.NotAccesible);
        Text(87, kPhysicalUnit);
        Text(88, kMeasureUnit);
        Text(89, kCompUnit);
        Flag(90, f.UseTimeInArchive);
        Flag(91, f.RegardlessOfValid);
        Flag(92, f.SoftSchedulAllowed);
        Flag(93, f.FitValueHi);
        Flag(94, f.FitValueLo);
        Flag(95, f.BoundsInPercent);
        Flag(96, f.ValuesInPercent);
        Flag(97, f.ComputeByRanges);
        Flag(98, f.AditionalCompute);
        if (f.Compute && f.ComputeByRanges)
        {
            // One variable serves both limits; each getter fills it just before its row is
            // written.
            LongOrFloat raw;
            v.GetRawMax(raw);
            Typed(99, raw);
            v.GetRawMin(raw);
            Typed(100, raw);
        }
        Whole(101, v.OPC_Unc_Mask);
        TextValue(102, v.Sconst);
        Whole(103, v.PMakerGroup);
        return std::move(m_rows);
    }

private:
    // A double holds each whole number up to 2 to the power 53 exactly, so no 32-bit field loses
    // digits on its way through a row.
    void Whole(WORD number, long long value)
    {
        if (value != 0)
            m_rows.push_back(ConfPropRow::Real(number, static_cast<double>(value)));
    }
    void Always(WORD number, long long value)
    {
        m_rows.push_back(ConfPropRow::Real(number, static_cast<double>(value)));
    }
    void Flag(WORD number, bool set)
    {
        if (set)
            m_rows.push_back(ConfPropRow::Real(number, 1));
    }
    void Float(WORD number, float value)
    {
        if (value != 0.0f)
            m_rows.push_back(ConfPropRow::Real(number, static_cast<double>(value)));
    }
    // Stores the number itself, chosen by the variable's value type, not the bit pattern: a long 5
    // and a float 5 both give the row value 5. The reader needs the value type to know which of
    // the two to restore.
    void Typed(WORD number, LongOrFloat value)
    {
        if (value.IsZero(m_type))
            return;
        m_rows.push_back(ConfPropRow::Real(number, m_type == kValueLong
                                                       ? static_cast<double>(value.Long())
                                                       : static_cast<double>(value.Float())));
    }
    // A typed number that the variable may keep as a percentage: then the percentage is stored,
    // and it is the percentage that is left out when it is 0.
    void Percent(WORD number, LongOrFloat value, double (CPMakerConf::*toPercent)(LongOrFloat) const)
    {
        if (!m_v.Flags.ValuesInPercent)
        {
            Typed(number, value);
            return;
        }
        // The test is made on the percentage, not on the field. A field of 0 that converts to 50
        // percent still gets a row, while a non-zero field at 0 percent gets none and is restored
        // by PresetZeroPercent.
        const double percent = (m_v.*toPercent)(value);
        if (percent != 0.0)
            m_rows.push_back(ConfPropRow::Real(number, percent));
    }
    void Text(WORD number, int index) { TextValue(number, m_v.GetText(index)); }
    void TextValue(WORD number, const CString& text)
    {
        if (!text.IsEmpty())
            m_rows.push_back(ConfPropRow::Text(number, text));
    }

    const CPMakerConf& m_v;
    int m_type;
    const CPMArchComplex* m_complex = nullptr;
    bool m_groupA = false;
    std::vector<ConfPropRow> m_rows;
};

// ---- Reading ----

// A stored real as a 32-bit whole number, cut toward zero; nothing for a value no 32-bit field
// can hold.
std::optional<long long> WholeOf(double value)
{
    // Must come first: NaN fails both comparisons below and would reach the cast, whose result is
    // then undefined.
    if (!std::isfinite(value))
        return std::nullopt;
    const double cut = std::trunc(value);
    // The limits span the signed and the unsigned 32-bit range together, so negative LONG values
    // and large DWORD values both pass. The fraction is cut beforehand: 4294967295.9 is accepted
    // as 4294967295, 4294967296 is not.
    if (cut < -2147483648.0 || cut > 4294967295.0)
        return std::nullopt;
    return static_cast<long long>(cut);
}

class TagReader
{
public:
    // The format version governs how Typed and Percent read a number and whether rows 99 to 103
    // are used.
    TagReader(CPMakerConf& v, int formatVersion) : m_v(v), m_format(formatVersion) {}

    // Names the rows that must be in place before the rest is read. Row 96, for example, sets
    // ValuesInPercent, which PresetZeroPercent and each percent row consult. Within the pass the
    // rows are applied in the order given. Row 102 belongs here only in formats newer than
    // kPropFormatTextConstant.
    static bool IsFirstPass(WORD number, int format)
    {
        switch (number)
        {
        case 6:
        case 79:
        case 80:
        case 81:
        case 95:
        case 96:
            return true;
        case 102:
            return format > kPropFormatTextConstant;
        default:
            return false;
        }
    }

    // FALSE: the row does not fit the table.
    bool Apply(const ConfPropRow& row)
    {
        CPMakerConf& v = m_v;
        PMakerFlags& f = v.Flags;
        const WORD n = row.number;
        // Numbers outside 1 to 103 and the three unassigned ones are refused before any field is
        // touched.
        if (n < 1 || n > 103 || n == 50 || n == 59 || n == 60)
            return false;
        const bool textNumber = IsTextNumber(n);
        if (row.isText != textNumber)
            return false;
        if (textNumber)
            return ApplyText(row);
        // Runs for each number row, float fields included, so Typed may dereference a second
        // WholeOf of the same value without testing it.
        const std::optional<long long> whole = WholeOf(row.real);
        if (!whole)
            return false;
        const long long w = *whole;
        // ApplyTagProperties installs both objects beforehand. The tests for null below let a row
        // pass without effect where the setting does not exist, so such a row is no error.
        auto* complex = dynamic_cast<CPMArchComplex*>(v.GetArchive());
        CPMSmooth* smooth = v.GetSmooth();
        switch (n)
        {
        case 2:
            // The cast keeps the low 16 bits: a stored 65537 becomes 1.
            v.Offset = static_cast<WORD>(w);
            break;
        case 3:
            // Keeps the three lowest bits, so 9 becomes 1.
            f.PropBit = static_cast<BYTE>(w & 7);
            break;
        case 4:
            Percent(row.real, v.DeadBand, &CPMakerConf::PercentToSpan);
            break;
        case 5:
            v.PMakerType = static_cast<BYTE>(w);
            break;
        case 6:
            // The two lowest bits choose the type and 0 is replaced by float: a stored 4 has both
            // bits clear and gives kValueFloat.
            f.ConstType = (w & 3) == 0 ? static_cast<BYTE>(kValueFloat) : static_cast<BYTE>(w & 3);
            break;
        case 7:
            // A flag takes the lowest bit alone: 1 and 3 set it, 0 and 2 clear it.
            f.Store = w & 1;
            break;
        case 8:
            if (complex)
                complex->Interval = static_cast<LONG>(w);
            break;
        case 9:
            f.Dependent = w & 1;
            break;
        case 11:
            // Four bits are looked at and only 0 to 3 are accepted: 2 stays 2, 5 becomes 0, and
            // 18, whose low four bits are 2, becomes 2.
            f.ActivatedBy = (w & 15) > 3 ? 0 : static_cast<BYTE>(w & 15);
            break;
        case 12:
            if (complex)
                Typed(row.real, complex->MinRange);
            break;
        case 13:
            if (complex)
                Typed(row.real, complex->MaxRange);
            break;
        case 14:
            f.StoringSel = w & 3;
            break;
        case 15:
            if (complex)
                complex->ArchPeriod = static_cast<WORD>(w);
            break;
        case 16:
            if (complex)
                complex->ActivInterval = static_cast<WORD>(w);
            break;
        case 17:
            Percent(row.real, v.MinInput, &CPMakerConf::PercentToValue);
            break;
        case 18:
            Percent(row.real, v.MaxInput, &CPMakerConf::PercentToValue);
            break;
        case 19:
            Percent(row.real, v.Lo, &CPMakerConf::PercentToValueFromBase);
            break;
        case 20:
            Percent(row.real, v.LoLo, &CPMakerConf::PercentToValueFromBase);
            break;
        case 21:
            Percent(row.real, v.Hi, &CPMakerConf::PercentToValueFromBase);
            break;
        case 22:
            Percent(row.real, v.HiHi, &CPMakerConf::PercentToValueFromBase);
            break;
        case 29:
            f.CheckValid = w & 1;
            break;
        case 30:
            Percent(row.real, v.ValidMin, &CPMakerConf::PercentToValue);
            break;
        case 31:
            Percent(row.real, v.ValidMax, &CPMakerConf::PercentToValue);
            break;
        case 33:
            Percent(row.real, v.MinShow, &CPMakerConf::PercentToValue);
            break;
        case 34:
            Percent(row.real, v.MaxShow, &CPMakerConf::PercentToValue);
            break;
        case 35:
            f.Dearch = w & 1;
            break;
        case 36:
            if (smooth)
                smooth->SetTimeFiltr(static_cast<float>(row.real));
            break;
        case 37:
            f.Shownew = w & 1;
            break;
        case 38:
            if (complex)
                complex->ArchCheckTime = static_cast<LONG>(w);
            break;
        case 39:
            if (complex)
                complex->ArchCheckQuant = static_cast<WORD>(w);
            break;
        case 40:
            f.ChangeOnlyArchDead = w & 1;
            break;
        case 41:
            f.SendToSys = w & 1;
            break;
        case 42:
            f.StoreWithTime = w & 1;
            break;
        case 44:
            f.Compute = w & 1;
            break;
        case 45:
            v.Compk = static_cast<float>(row.real);
            break;
        case 46:
            v.Compq = static_cast<float>(row.real);
            break;
        case 47:
            f.Autosave = w & 1;
            break;
        case 48:
            f.StoreOdbc = w & 1;
            break;
        case 49:
            v.PassLevel = static_cast<WORD>(w);
            break;
        case 52:
            f.Const = w & 1;
            break;
        case 53:
            f.Confirm = w & 1;
            break;
        case 54:
            f.Readonly = w & 1;
            break;
        case 55:
            f.DdeReadonly = w & 1;
            break;
        case 56:
            f.UseDdeExtValid = w & 1;
            break;
        case 57:
            f.UseDerDdeExtValid = w & 1;
            break;
        case 58:
            // Zero is replaced by 1, so the field ends up between 1 and 3. The writer stores row
            // 58 even for 0, which therefore comes back as 1.
            f.SmoothType = (w & 3) == 0 ? 1 : static_cast<BYTE>(w & 3);
            break;
        case 61:
            if (v.GetArchive())
                v.GetArchive()->ArchTableNum = static_cast<BYTE>(w);
            break;
        case 62:
            if (smooth)
                smooth->SetAverragePer(static_cast<LONG>(w));
            break;
        case 63:
            v.CompAditional = static_cast<float>(row.real);
            break;
        case 64:
            f.MasterArchVar = w & 1;
            break;
        case 65:
            f.CheckArchTraffic = w & 1;
            break;
        case 67:
            f.FitValue = w & 1;
            break;
        case 68:
            f.WarnMessHi = w & 1;
            break;
        case 69:
            f.CritMessHi = w & 1;
            break;
        case 70:
            f.MultigroupMessage = w & 1;
            break;
        case 71:
            f.AdditionalMuldiv = w & 1;
            break;
        case 72:
            f.EffectOnWarn = w & 1;
            break;
        case 73:
            f.EffectOnCrit = w & 1;
            break;
        case 74:
            f.ConfirmWarn = w & 1;
            break;
        case 75:
            f.ConfirmCrit = w & 1;
            break;
        case 76:
            // Both message levels run from 1 to 3; a row whose two lowest bits are clear gives 1.
            // The writer leaves out a level of 0, and then the variable keeps the level it had
            // before reading.
            f.WarningLevel = (w & 3) == 0 ? 1 : static_cast<BYTE>(w & 3);
            break;
        case 77:
            f.CriticalLevel = (w & 3) == 0 ? 1 : static_cast<BYTE>(w & 3);
            break;
        case 78:
            if (complex)
                Percent(row.real, complex->DeadBandArch, &CPMakerConf::PercentToSpan);
            break;
        case 79:
            Typed(row.real, v.MaxEngineer);
            break;
        case 80:
            Typed(row.real, v.MinEngineer);
            break;
        case 81:
            Typed(row.real, v.Lconst);
            break;
        case 82:
            f.WarnMessLo = w & 1;
            break;
        case 83:
            f.CritMessLo = w & 1;
            break;
        case 84:
            f.EndEessIfInvalid = w & 1;
            break;
        case 85:
            f.ArchiveMess = w & 1;
            break;
        case 86:
            f.NotAccesible = w & 1;
            break;
        case 90:
            f.UseTimeInArchive = w & 1;
            break;
        case 91:
            f.RegardlessOfValid = w & 1;
            break;
        case 92:
            f.SoftSchedulAllowed = w & 1;
            break;
        case 93:
            f.FitValueHi = w & 1;
            break;
        case 94:
            f.FitValueLo = w & 1;
            break;
        case 95:
            f.BoundsInPercent = w & 1;
            break;
        case 96:
            f.ValuesInPercent = w & 1;
            break;
        case 97:
            f.ComputeByRanges = w & 1;
            break;
        case 98:
            f.AditionalCompute = w & 1;
            break;
        case 99:
            // Held back instead of applied, because the scaling needs both limits and settings
            // from other rows. Older formats accept the row but do not use it.
            if (m_format > kPropFormatTypedNumbers)
                m_rawMax = static_cast<LONG>(w);
            break;
        case 100:
            if (m_format > kPropFormatTypedNumbers)
                m_rawMin = static_cast<LONG>(w);
            break;
        case 101:
            if (m_format > kPropFormatTypedNumbers)
                v.OPC_Unc_Mask = static_cast<BYTE>(w);
            break;
        case 103:
            if (m_format > kPropFormatTextConstant)
                v.PMakerGroup = static_cast<DWORD>(w);
            break;
        // The checks above let no other number through at present; this catches one that is added
        // to the range but gets no case.
        default:
            return false;
        }
        return true;
    }

    // The writer leaves out a percentage of 0, so every percent field starts at the value that
    // 0 percent stands for.
    void PresetZeroPercent()
    {
        CPMakerConf& v = m_v;
        // Depends on the first pass, which sets ValuesInPercent. Older formats, and variables
        // stored as plain values, need no preset.
        if (m_format <= kPropFormatTypedNumbers || !v.Flags.ValuesInPercent)
            return;
        if (auto* complex = dynamic_cast<CPMArchComplex*>(v.GetArchive()))
            v.PercentToSpan(0, complex->DeadBandArch);
        v.PercentToSpan(0, v.DeadBand);
        // Together with the two dead bands above and the limits below, these are all the fields
        // the writer passes through Percent. A new percent row needs its field here as well, or a
        // stored 0 percent would leave the field at its default.
        for (LongOrFloat* field :
             {&v.MinInput, &v.MaxInput, &v.MinShow, &v.MaxShow, &v.ValidMin, &v.ValidMax})
            v.PercentToValue(0, *field);
        for (LongOrFloat* field : {&v.LoLo, &v.Lo, &v.Hi, &v.HiHi})
            v.PercentToValueFromBase(0, *field);
    }

    // Must run after the last row, because it combines the raw limits with flags and the
    // additional factor, which come from separate rows. It does nothing when data are missing,
    // when the variable does not compute by ranges or when the format is too old to hold the
    // limits.
    void Scale(BOOL dataMissing)
    {
        CPMakerConf& v = m_v;
        const PMakerFlags& f = v.Flags;
        if (dataMissing || !f.Compute || !f.ComputeByRanges || m_format <= kPropFormatTypedNumbers)
            return;
        // Without the additional computation a neutral factor of 1 is passed, whatever
        // CompAditional contains.
        v.SetScaling(LongOrFloat::FromLong(m_rawMax), LongOrFloat::FromLong(m_rawMin),
                     f.AditionalCompute ? v.CompAditional : 1.0f,
                     f.AditionalCompute ? f.AdditionalMuldiv : FALSE);
    }

private:
    // Must name the same numbers as the cases of ApplyText. A number listed here alone would make
    // its rows fail there; one with a case there alone would be refused as a text in Apply.
    static bool IsTextNumber(WORD n)
    {
        switch (n)
        {
        case 1:
        case 10:
        case 23:
        case 24:
        case 25:
        case 26:
        case 27:
        case 28:
        case 32:
        case 43:
        case 51:
        case 66:
        case 87:
        case 88:
        case 89:
        case 102:
            return true;
        default:
            return false;
        }
    }

    bool ApplyText(const ConfPropRow& row)
    {
        CPMakerConf& v = m_v;
        const char* text = row.text.GetString();
        switch (row.number)
        {
        case 1:
            v.SetText(kDDEItemName, text);
            break;
        case 10:
            // Without complex archive settings the text is dropped and the row still counts as
            // read.
            if (auto* complex = dynamic_cast<CPMArchComplex*>(v.GetArchive()))
                complex->MasterPmName = row.text;
            break;
        case 23:
            v.SetText(kMinInputName, text);
            break;
        case 24:
            v.SetText(kMaxInputName, text);
            break;
        case 25:
            v.SetText(kLoName, text);
            break;
        case 26:
            v.SetText(kLoloName, text);
            break;
        case 27:
            v.SetText(kHiName, text);
            break;
        case 28:
            v.SetText(kHihiName, text);
            break;
        case 32:
            v.SetText(kValidPMakerName, text);
            break;
        case 43:
            v.SetText(kTimePmakerName, text);
            break;
        case 51:
            v.SetText(kTextComment, text);
            break;
        case 66:
            v.SetText(kArchStation, text);
            break;
        case 87:
            v.SetText(kPhysicalUnit, text);
            break;
        case 88:
            v.SetText(kMeasureUnit, text);
            break;
        case 89:
            v.SetText(kCompUnit, text);
            break;
        case 102:
            if (m_format > kPropFormatTextConstant)
                v.Sconst = row.text;
            break;
        default:
            return false;
        }
        return true;
    }

    void Typed(double stored, LongOrFloat& field) const
    {
        const int type = m_v.GetValueType();
        // Formats before kPropFormatTypedNumbers store whole numbers for both value types. The
        // comparison here is "less than" while the other tests use "greater than": a format
        // exactly equal to the constant reads typed floats, but not yet percentages or rows 99 to
        // 101. A value type that is neither long nor float leaves the field unchanged.
        if (m_format < kPropFormatTypedNumbers || type == kValueLong)
            field.SetLong(static_cast<LONG>(*WholeOf(stored)));
        else if (type == kValueFloat)
            field.SetFloat(static_cast<float>(stored));
    }

    void Percent(double stored, LongOrFloat& field,
                 void (CPMakerConf::*fromPercent)(float, LongOrFloat&) const) const
    {
        // Both conditions are needed: the flag alone says nothing in older formats, whose rows
        // hold the value itself. The percentage is narrowed to float before it is converted.
        if (m_format > kPropFormatTypedNumbers && m_v.Flags.ValuesInPercent)
            (m_v.*fromPercent)(static_cast<float>(stored), field);
        else
            Typed(stored, field);
    }

    CPMakerConf& m_v;
    int m_format;
    // Starts at 0 because the writer leaves out a limit of 0, so a missing row 99 or 100 means
    // just that.
    LONG m_rawMax = 0;
    LONG m_rawMin = 0;
};
} // namespace

std::vector<ConfPropRow> TagPropertiesToStore(const CPMakerConf& variable)
{
    return TagWriter(variable).Rows();
}

// Reads in stages so that the result does not hinge on where the basic settings stand among the
// rows: first-pass rows, presets for 0 percent, the other rows, then the scaling. FALSE means that
// a row did not fit; the rows applied before it are not undone. Of two rows with the same number
// the later one wins.
BOOL ApplyTagProperties(CPMakerConf& variable, const std::vector<ConfPropRow>& rows, int formatVersion,
                        BOOL dataMissing)
{
    // Every setting the rows may reach exists, at its default, before they are read.
    variable.SetArchive(new CPMArchComplex);
    variable.SetSmooth(new CPMSmooth);
    TagReader reader(variable, formatVersion);
    bool ok = true;
    // A failure here does not end the loop, but it keeps the later stages from running.
    for (const ConfPropRow& row : rows)
        if (TagReader::IsFirstPass(row.number, formatVersion) && !reader.Apply(row))
            ok = false;
    if (ok)
    {
        reader.PresetZeroPercent();
        for (const ConfPropRow& row : rows)
        {
            // Row 102 is skipped by number too: in older formats IsFirstPass denies it, and
            // without this test it would reach Apply in the second pass. There it is ignored
            // altogether, not even checked for being a text.
            if (row.number == 102 || TagReader::IsFirstPass(row.number, formatVersion))
                continue;
            if (!reader.Apply(row))
            {
                ok = false;
                break;
            }
        }
    }
    if (ok)
        reader.Scale(dataMissing);
    // Runs after a failure as well, so a partly read variable is also brought into a consistent
    // state.
    variable.MakeConsistent();
    return ok ? TRUE : FALSE;
}

// ---- Events ----

std::vector<ConfPropRow> EventPropertiesToStore(const CErrorMessage& e)
{
    // Event rows use the numbers 500 to 521 without 520. Unlike the flags of a variable, single
    // event flags are written when clear as well, so reading them back can also clear a bit.
    std::vector<ConfPropRow> rows;
    // With always set, a value of 0 gets a row too; otherwise a missing row stands for 0.
    auto whole = [&](WORD n, long long value, bool always) {
        if (always || value != 0)
            rows.push_back(ConfPropRow::Real(n, static_cast<double>(value)));
    };
    auto text = [&](WORD n, int index) {
        const CString value = e.GetText(index);
        if (!value.IsEmpty())
            rows.push_back(ConfPropRow::Text(n, value));
    };
    whole(500, e.m_flags & CErrorMessage::kFlagValueType, false);
    // The class is stored as a plain number, not at its place in m_flags; ApplyEventProperties
    // shifts it back by two bits.
    whole(501, e.GetEventClass(), true);
    whole(502, (e.m_flags & CErrorMessage::kFlagArchive) != 0, true);
    whole(503, (e.m_flags & CErrorMessage::kFlagAcknowledge) != 0, true);
    whole(504, (e.m_flags & CErrorMessage::kFlagTextFromVariable) != 0, true);
    whole(505, (e.m_flags & CErrorMessage::kFlagEndIfInvalid) != 0, true);
    text(506, CErrorMessage::kTextMessage);
    text(507, CErrorMessage::kTextName);
    whole(508, e.m_kind, false);
    whole(509, e.m_groupMask, false);
    // The bounds by their 32 bits, a float bound by its bit pattern.
    whole(510, e.m_rangeLow.Long(), false);
    // As 32 bits, a float bound of 1.0 is the whole number 1065353216, and a bound of 0.0 has all
    // bits clear and gets no row.
    whole(511, e.m_rangeHigh.Long(), false);
    text(512, CErrorMessage::kTextFurther);
    text(513, CErrorMessage::kTextStartSound);
    text(514, CErrorMessage::kTextEndSound);
    whole(515, (e.m_extra & CErrorMessage::kExtraRunProgram) != 0, true);
    whole(516, (e.m_extra & CErrorMessage::kExtraMinimised) != 0, true);
    whole(517, (e.m_extra & CErrorMessage::kExtraMaximised) != 0, true);
    whole(518, (e.m_extra & CErrorMessage::kExtraAlsoShow) != 0, true);
    text(519, CErrorMessage::kTextProgram);
    whole(521, (e.m_options & CErrorMessage::kOptionCounted) != 0, true);
    return rows;
}

// Expects an event at its defaults, because 0 and empty fields have no rows and keep what the
// event already holds. The first row that does not fit ends the reading with FALSE; changes made
// by earlier rows remain.
BOOL ApplyEventProperties(CErrorMessage& e, const std::vector<ConfPropRow>& rows)
{
    // Sets or clears the mask by the lowest bit of the value, so 1 sets it and 2 clears it. The
    // other bits of the byte are kept.
    auto setBit = [](BYTE& byte, BYTE mask, long long value) {
        byte = static_cast<BYTE>((value & 1) ? (byte | mask) : (byte & ~mask));
    };
    for (const ConfPropRow& row : rows)
    {
        const WORD n = row.number;
        const bool textNumber = n == 506 || n == 507 || n == 512 || n == 513 || n == 514 || n == 519;
        // Rejects a foreign number as well as a text where a number belongs or the reverse, before
        // the event is changed by this row.
        if (n < 500 || n > 521 || n == 520 || row.isText != textNumber)
            return FALSE;
        if (textNumber)
        {
            const int index = n == 506   ? CErrorMessage::kTextMessage
                              : n == 507 ? CErrorMessage::kTextName
                              : n == 512 ? CErrorMessage::kTextFurther
                              : n == 513 ? CErrorMessage::kTextStartSound
                              : n == 514 ? CErrorMessage::kTextEndSound
                                         : CErrorMessage::kTextProgram;
            e.SetText(index, row.text.GetString());
            continue;
        }
        const std::optional<long long> whole = WholeOf(row.real);
        if (!whole)
            return FALSE;
        const long long w = *whole;
        switch (n)
        {
        case 500:
            e.m_flags = static_cast<BYTE>((e.m_flags & ~CErrorMessage::kFlagValueType) | (w & 3));
            break;
        case 501:
            // The class sits in the two bits above the value type. Class 3 gives 3 shifted by two,
            // that is 12, after the old class bits have been cleared; without the clearing, old
            // and new class would be mixed.
            e.m_flags = static_cast<BYTE>((e.m_flags & ~CErrorMessage::kFlagClass) | ((w & 3) << 2));
            break;
        case 502:
            setBit(e.m_flags, CErrorMessage::kFlagArchive, w);
            break;
        case 503:
            setBit(e.m_flags, CErrorMessage::kFlagAcknowledge, w);
            break;
        case 504:
            setBit(e.m_flags, CErrorMessage::kFlagTextFromVariable, w);
            break;
        case 505:
            setBit(e.m_flags, CErrorMessage::kFlagEndIfInvalid, w);
            break;
        case 508:
            e.m_kind = static_cast<BYTE>(w);
            break;
        case 509:
            e.m_groupMask = static_cast<WORD>(w);
            break;
        case 510:
            // Restores the 32 bits unchanged. A bound written as -1 through Long converts back to
            // the DWORD 4294967295, which is the same pattern; going through a float value instead
            // would destroy stored float bounds.
            e.m_rangeLow.bits = static_cast<DWORD>(w);
            break;
        case 511:
            e.m_rangeHigh.bits = static_cast<DWORD>(w);
            break;
        case 515:
            setBit(e.m_extra, CErrorMessage::kExtraRunProgram, w);
            break;
        case 516:
            setBit(e.m_extra, CErrorMessage::kExtraMinimised, w);
            break;
        case 517:
            setBit(e.m_extra, CErrorMessage::kExtraMaximised, w);
            break;
        case 518:
            setBit(e.m_extra, CErrorMessage::kExtraAlsoShow, w);
            break;
        case 521:
            setBit(e.m_options, CErrorMessage::kOptionCounted, w);
            break;
        default:
            return FALSE;
        }
    }
    return TRUE;
}

// Splits rows into calls of at most pairsPerCall, numbers before texts, so that no call mixes the
// two; within each kind the order is kept. With two pairs per call, number A, text B, number C,
// number D become (A, C), (D) and (B). The size is compared for equality after each addition, so a
// pairsPerCall below 1 puts all rows of a kind into one call.
std::vector<std::vector<ConfPropRow>> GroupPropertyCalls(const std::vector<ConfPropRow>& rows,
                                                         int pairsPerCall)
{
    std::vector<std::vector<ConfPropRow>> calls;
    for (const bool texts : {false, true})
    {
        std::vector<ConfPropRow> call;
        for (const ConfPropRow& row : rows)
        {
            if (row.isText != texts)
                continue;
            call.push_back(row);
            if (static_cast<int>(call.size()) == pairsPerCall)
            {
                calls.push_back(std::move(call));
                // A vector that was moved from has an unspecified content, so it is cleared
                // explicitly before it is filled again.
                call.clear();
            }
        }
        // Hands over the incomplete last call. The test prevents an empty one when the rows divide
        // evenly or a kind has no rows, so empty input gives no calls.
        if (!call.empty())
            calls.push_back(std::move(call));
    }
    return calls;
}

// Writes a ";" after each name, the last one too. SplitTableNames restores the list exactly as
// long as no name contains ";".
CString JoinTableNames(const std::vector<CString>& names)
{
    CString text;
    for (const CString& name : names)
        text += name + ";";
    return text;
}

// Unlike SplitHomeComputers, this keeps the case and the empty names: "A;;b;" gives "A", an empty
// name and "b". Position matters for such a list, so an empty entry holds its place.
std::vector<CString> SplitTableNames(const CString& text)
{
    std::vector<CString> names;
    std::string rest = text.Str();
    while (!rest.empty())
    {
        const std::size_t end = rest.find(';');
        // A last name without its ";" is accepted too, so "A;B" reads like "A;B;". After a closing
        // ";" the rest is empty and the loop ends without adding a further name.
        if (end == std::string::npos)
        {
            names.emplace_back(rest.c_str());
            break;
        }
        names.emplace_back(rest.substr(0, end).c_str());
        rest.erase(0, end + 1);
    }
    return names;
}

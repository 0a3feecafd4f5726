// CPMakerConf: the stored configuration of one process variable: its texts, where its value
// comes from (data type code, offset and bit in the data block, DDE or OPC item), how raw
// values become physical values, value type, access rights, validity, display and input
// ranges, limits and their messages, archiving and smoothing settings and a constant value.
// The run-time variable CPMaker derives from it. The scaling operations and the consistency
// rules have source files of their own (PMakerScaling.cpp, PMakerConsistency.cpp).
#pragma once

#include "korvo/model/ComStaDbsPmk.h"
#include "korvo/model/LongOrFloat.h"
#include "korvo/util/PigStringArray.h"

class CDbs;
class CPMArchSimple;
class CPMSmooth;

// The variable's texts by index; an absent entry reads as empty.
enum PMakerText : int
{
    kPMakerName = 0,
    kTextComment = 1,
    kDDEItemName = 2,
    kPhysicalUnit = 3,
    kValidPMakerName = 4,
    kTimePmakerName = 5,
    kMeasureUnit = 6,
    kCompUnit = 7,
    kLoloName = 8,
    kLoName = 9,
    kHiName = 10,
    kHihiName = 11,
    kMinInputName = 12,
    kMaxInputName = 13,
    kArchStation = 14,
    kPMakerTextCount = 15
};

// The eight flag bytes, bit 0 the least significant of each. The stored bytes are packed and
// unpacked by GetByte and SetByte, never by the layout of this struct.
struct PMakerFlags
{
    // byte 1
    BYTE PropBit : 3 = 0; // bit number inside the byte at Offset
    BYTE Compute : 1 = 0; // linear conversion on
    BYTE SendToSys : 1 = 0;
    BYTE Store : 1 = 0;
    BYTE Const : 1 = 0; // constant variable
    BYTE Dependent : 1 = 0;
    // byte 2
    BYTE ActivatedBy : 4 = 0;
    BYTE StoringSel : 2 = 0;
    BYTE ConstType : 2 = kValueLong; // the value type
    // byte 3
    BYTE Byte3Low : 2 = 0; // kept as read
    BYTE Confirm : 1 = 0;
    BYTE Shownew : 1 = 0;
    BYTE CheckValid : 1 = 0;
    BYTE Autosave : 1 = 0;
    BYTE Dearch : 1 = 0;
    BYTE StoreOdbc : 1 = 0;
    // byte 4
    BYTE StoreWithTime : 1 = 0;
    BYTE Readonly : 1 = 0;
    BYTE DdeReadonly : 1 = 0;
    BYTE UseDdeExtValid : 1 = 0;
    BYTE UseDerDdeExtValid : 1 = 1;
    BYTE SmoothType : 2 = 1; // 1 none, 2 averaging, 3 time filter (0 only in old files)
    BYTE MasterArchVar : 1 = 1;
    // byte 5
    BYTE CheckArchTraffic : 1 = 0;
    BYTE ChangeOnlyArchDead : 1 = 0;
    BYTE ArchSettingsStored : 1 = 0; // set on storing when archiving settings exist
    BYTE FitValue : 1 = 0;
    BYTE WarnMessHi : 1 = 0;
    BYTE CritMessHi : 1 = 0;
    BYTE WarnMessLo : 1 = 0;
    BYTE CritMessLo : 1 = 0;
    // byte 6
    BYTE EffectOnWarn : 1 = 0;
    BYTE EffectOnCrit : 1 = 0;
    BYTE ConfirmWarn : 1 = 0;
    BYTE ConfirmCrit : 1 = 0;
    BYTE WarningLevel : 2 = 3;
    BYTE CriticalLevel : 2 = 3;
    // byte 7
    BYTE AditionalCompute : 1 = 0;
    BYTE AdditionalMuldiv : 1 = 0;
    BYTE ComputeByRanges : 1 = 0;
    BYTE ValuesInPercent : 1 = 0;
    BYTE BoundsInPercent : 1 = 0;
    BYTE Unused7 : 1 = 0; // kept as read
    BYTE MultigroupMessage : 1 = 0;
    BYTE EndEessIfInvalid : 1 = 0;
    // byte 8
    BYTE ArchiveMess : 1 = 0;
    BYTE NotAccesible : 1 = 0;
    BYTE FitValueHi : 1 = 0;
    BYTE FitValueLo : 1 = 0;
    BYTE UseTimeInArchive : 1 = 0;
    BYTE RegardlessOfValid : 1 = 0;
    BYTE SoftSchedulAllowed : 1 = 0;
    BYTE Unused8 : 1 = 0; // kept as read

    // Flag byte n (1 to 8) as stored.
    BYTE GetByte(int n) const;
    void SetByte(int n, BYTE value);
};

class CPMakerConf : public CComStaDbsPmk
{
    DECLARE_SERIAL(CPMakerConf)
public:
    CPMakerConf();
    explicit CPMakerConf(CDbs* owner);
    // Copies every field, the texts, the archiving settings (of the same class) and the
    // smoothing settings with their filter state; the owner is the given block.
    CPMakerConf(const CPMakerConf& other, CDbs* owner);
    CPMakerConf(const CPMakerConf&) = delete;
    CPMakerConf& operator=(const CPMakerConf&) = delete;
    ~CPMakerConf() override;

    // Copies as the copy constructor does; the owner stays.
    void CopyFrom(const CPMakerConf& other);

    int GetObjectKind() const override;
    // Text 0 in a buffer that every variable shares on this thread: valid until the next call
    // of any variable's GetNameString on the same thread. Other threads get their own buffer.
    const CString& GetNameString() const override;
    const char* GetNameText() const override;
    WORD GetOffset() const override;
    BYTE GetBit() const override;

    // Text entry `index` (0 to 14), "" when absent.
    const char* GetText(int index) const;
    // Sets text entry `index`; an empty text beyond the end adds nothing.
    void SetText(int index, const char* text);
    const CPigStringArray& GetTexts() const { return m_texts; }

    int GetValueType() const { return Flags.ConstType; }
    BOOL IsLongType() const { return Flags.ConstType == kValueLong; }
    BOOL IsFloatType() const { return Flags.ConstType == kValueFloat; }
    BOOL IsTextType() const { return Flags.ConstType == kValueText; }

    CDbs* GetOwner() const { return m_pOwner; }
    void SetOwner(CDbs* owner) { m_pOwner = owner; }
    // The archiving settings (none when the variable is not archived) and the smoothing
    // settings (present exactly for SmoothType 2 and 3). Setting one deletes the old one and
    // takes ownership of the new one.
    CPMArchSimple* GetArchive() const { return m_pArch; }
    void SetArchive(CPMArchSimple* archive);
    CPMSmooth* GetSmooth() const { return m_pSmooth; }
    void SetSmooth(CPMSmooth* smooth);

    // Scaling (PMakerScaling.cpp).
    // Width of the raw value in bits for PMakerType; 0 for codes without a raw form.
    int GetBitSize() const;
    // Derives Compk and Compq from the raw values that belong to MaxEngineer and MinEngineer;
    // equal raw values switch the conversion off.
    void SetScaling(LongOrFloat rawAtMax, LongOrFloat rawAtMin, float factor, BOOL multiply);
    // The raw values of MaxEngineer and MinEngineer with the full gain.
    void GetEffectiveRawMax(LongOrFloat& out) const;
    void GetEffectiveRawMin(LongOrFloat& out) const;
    // The same with the extra factor taken out again: the raw values as the user entered them.
    void GetRawMax(LongOrFloat& out) const;
    void GetRawMin(LongOrFloat& out) const;
    // Percent of the physical range; 0 when the range is empty.
    double ValueToPercent(LongOrFloat value) const;
    double ValueToPercentFromBase(LongOrFloat value) const;
    double SpanToPercent(LongOrFloat span) const;
    // From percent to the value type; the output is left alone when the range is empty.
    void PercentToValue(float percent, LongOrFloat& out) const;
    void PercentToValueFromBase(float percent, LongOrFloat& out) const;
    void PercentToSpan(float percent, LongOrFloat& out) const;

    // Consistency (PMakerConsistency.cpp).
    // Converts every number that depends on the value type and sets the new type (1 long,
    // 2 float, 3 text), then makes the configuration consistent.
    void ChangeValueType(int newType);
    // Enforces the rules that tie the settings together (the Rule… members, in their order).
    void MakeConsistent();
    // A 32-bit number of one value type converted to another (0 a 16-bit integer, 1 long,
    // 2 float): long to float the nearest float, float to long cut toward zero and clamped,
    // into type 0 clamped to -32768..32767. Conversions from or to text keep the bits.
    static LongOrFloat ConvertNumber(LongOrFloat value, int fromType, int toType);

    // The record of the newest layout; loading reads every layout back to the oldest files by
    // the system description version (FileVersions.h).
    void Serialize(CArchive& ar) override;
    // One variable's record in the per-computer data file: name, a 32-bit value, the value
    // type and a text. With configuredValue the configured constant (Lconst, Sconst) is
    // stored; otherwise a run-time variable's current value and any other object 0 and an
    // empty text. Loading puts the value into Lconst and Sconst by the data file's version.
    void SerializeCurrentValue(CArchive& ar, BOOL configuredValue);

    // The stored fields, by the names of their export keys (the type and the flags are the
    // last fields, below).
    WORD Offset = 0;
    float Compk = 1.0f;
    float Compq = 0.0f;
    float CompAditional = 1.0f;
    DWORD PMakerID = 0;
    BYTE OPC_Unc_Mask = 0;
    LongOrFloat ValidMin;
    LongOrFloat ValidMax;
    WORD PassLevel = 0;
    LongOrFloat Lconst;
    CString Sconst;
    LongOrFloat MinEngineer;
    LongOrFloat MaxEngineer;
    LongOrFloat MinInput;
    LongOrFloat MaxInput;
    LongOrFloat MinShow;
    LongOrFloat MaxShow;
    LongOrFloat LoLo;
    LongOrFloat Lo;
    LongOrFloat Hi;
    LongOrFloat HiHi;
    LongOrFloat DeadBand;
    DWORD PMakerGroup = 0;
    // Entries of the removed-variable list that the engineering sheet keeps while the project
    // is bound to the configuration database: a deletion stub carries only a name and the
    // identifier of a deleted variable; a variable that continues a removed entry of the same
    // name is known to the database. Neither is stored in project files.
    BOOL m_deleted = FALSE;
    BOOL m_knownToDatabase = FALSE;

private:
    void SetDefaults();
    void CopyConfiguration(const CPMakerConf& other);
    void Store(CArchive& ar);
    // A load by the layout's era: the layouts up to 320 (names of supplying variables, archive
    // and smoothing settings among the fields) and those from 321 (texts in one list, archive and
    // smoothing settings as objects), then the conversions of older layouts.
    struct LegacyFields;
    void Load(CArchive& ar);
    void LoadBefore321(CArchive& ar, int v, LegacyFields& legacy);
    void LoadFrom321(CArchive& ar, int v);
    // The flag bytes, the offset and the access level, as each layout stores them.
    void LoadFlagsAndLevel(CArchive& ar, int v);
    void ConvertAfterLoad(int v, LegacyFields& legacy);
    // The consistency rules, one each, in the order MakeConsistent applies them (later rules rely
    // on what the earlier ones settled).
    void RuleTextSettings();
    void RuleTypeSettings();
    void RuleAccess();
    void RuleLinearConversion();
    void RulePhysicalRange();
    void RuleAddressByType();
    void RuleArchiveSwitches();
    void RuleArchiveSettingsObject();
    void RuleTrafficCheckAndDependent();
    void RuleArchiveTableAndInterval();
    void RuleSuppliedParameters();
    void RuleSmoothingObject();
    void RuleConstantsAndAutosave();
    void RuleExtendedValidity();
    void RuleDeadBands();
    void RuleMessageOptions();

    CPigStringArray m_texts;
    CDbs* m_pOwner = nullptr;
    CPMArchSimple* m_pArch = nullptr;
    CPMSmooth* m_pSmooth = nullptr;

public:
    // Last, so that the run-time value a variable adds to them (CPMaker) lies beside them: an
    // archive pass over many variables reads these and the value of each, from one stretch of
    // memory instead of two or three.
    BYTE PMakerType = 0x81;
    PMakerFlags Flags;
};

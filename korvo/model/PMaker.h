// CPMaker: the process variable as the running system sees it: the configuration plus the
// current raw value with its cached physical forms, the quality words and the time of the
// last change. CPMakerExtend is the variant that trend graphs create for copies of variables.
// Both store nothing beyond the configuration's record.
//
// The sources: PMaker.cpp (construction, encoding written values, sending them to their
// destination), PMakerValue.cpp (refresh, decoding, dead band, smoothing, quality, writes
// from outside, access), PMakerLimits.cpp (parameters and limits), SystemVariables.cpp
// (codes 213 to 254), PMakerArchive.cpp (archive decisions, value records, short
// descriptions).
#pragma once

#include "korvo/model/PMakerConf.h"

#include <functional>

class PMakerItemLink;
class CArchiveRecordWriter;
class CArchiveRecordReader;

class CPMaker : public CPMakerConf
{
    DECLARE_SERIAL(CPMaker)
public:
    // Cache bits.
    static constexpr BYTE kCacheRefresh = 0x01; // the raw value must be refreshed from its source
    static constexpr BYTE kCacheLong = 0x02;
    static constexpr BYTE kCacheFloat = 0x04;
    static constexpr BYTE kCacheText = 0x08;
    static constexpr BYTE kCacheValues = kCacheLong | kCacheFloat | kCacheText;
    // State bits.
    static constexpr BYTE kStateArchive0 = 0x01; // periodic mode of the master decision
    static constexpr BYTE kStateArchive1 = 0x02; // the master condition was true
    static constexpr BYTE kStateStale = 0x04;    // quality stored by a write since the block last delivered
    static constexpr BYTE kStateSmoothDue = 0x08;
    static constexpr BYTE kStateFirstSample = 0x10;
    static constexpr BYTE kStateWindowEmpty = 0x20;
    // Archive force bits.
    static constexpr BYTE kForceRecord = 0x01;
    static constexpr BYTE kForceBits = 0x03;
    // Quality words.
    static constexpr WORD kQualityBad = 0x00;
    static constexpr WORD kQualityGood = 0xC0;
    static constexpr WORD kQualityFailedSource = 0x100;
    static constexpr WORD kQualityByProgram = 0x200;
    static constexpr WORD kQualityBlockFailure = 0x300;
    static constexpr WORD kQualityBlockFailureSeen = 0x318;
    static constexpr WORD kQualityOutsideBand = 0x54;
    static constexpr WORD kQualityBelowValid = 0x55;
    static constexpr WORD kQualityAboveValid = 0x56;
    // Value states.
    static constexpr int kStateValid = 0;
    static constexpr int kStateByProgram = 1;
    static constexpr int kStateBad = 2;
    // Parameter numbers: the four limits and the input range.
    static constexpr int kParamLoLo = 0;
    static constexpr int kParamLo = 1;
    static constexpr int kParamHi = 2;
    static constexpr int kParamHiHi = 3;
    static constexpr int kParamMinInput = 4;
    static constexpr int kParamMaxInput = 5;
    static constexpr int kParamCount = 6;

    CPMaker();
    explicit CPMaker(CDbs* owner);
    // The configuration and the current value.
    CPMaker(const CPMaker& other, CDbs* owner);
    // A bare configuration with a fresh run-time state.
    CPMaker(const CPMakerConf& configuration, CDbs* owner);

    // The long/float value interface.
    int GetObjectKind() const override;
    int Exists() override;
    // Value state 0.
    int IsValid() override;
    // SendValue with quality 0 unless the base quality already is 0.
    void SetInvalid() override;
    int IsLng() override;
    // The physical value; a text variable gives 0.
    LONG GetLong() override;
    float GetFloat() override;
    // Encode a value into the raw value (scaled back first while Compute is set); a text
    // variable of an item code keeps it as text. Nothing is sent anywhere.
    void SetLong(LONG value) override;
    void SetFloat(float value) override;

    // The time of the value in calendar seconds; -1 when it has none.
    virtual LONG GetValueTime();
    // 0 valid, 1 quality determined by the program, 2 bad.
    virtual int GetValueState();
    virtual int GetBaseValueState();
    // The state of the source's quality without validity checks; uncertain counts as bad.
    virtual int GetValidityState();
    virtual BOOL IsFloat() { return IsFloatType(); }
    virtual BOOL IsText() { return IsTextType(); }
    // GetLong or GetFloat as a double.
    virtual double GetDouble();

    // The value as text: the text of a text variable, a number formatted with "%d" or "%g"
    // (kept until the raw value changes).
    const CString& GetValueText();
    // The value text of a text variable (ApplyConstants, values received as text).
    void SetValueText(const char* text);
    // A numeric variable gets 0, a text variable the text.
    void ClearValue(const char* text);
    // A value written from outside (operator, script, DDE or OPC server): ignored for
    // read-only variables and while archived values are restored; sent when it differs from
    // the current value by more than the dead band.
    void WriteLong(LONG value);
    void WriteFloat(float value);
    void WriteText(const char* text);
    // Whether a script run may hold the value for its length (CArgLongFloat::HoldsWrites): an
    // internal long or float variable that reads back exactly what it is written (no scaling,
    // dead band, engineering limits, smoothing, validity range or validity variable),
    // writable, outside a restore of archived values.
    bool HoldsWrites();
    // The end of such a run, after writes of which at least one changed the value or its
    // validity: the last value (or the invalid state) is taken as a write that changes it.
    void WriteHeld(double value, bool fromLong);
    void InvalidateHeld();

    // After a value was set: stores the quality and the time and passes the value to its
    // destination (for device variables into the data block's current image, marked in its
    // hold mask 2, so that the next merge keeps it; for system variables what writing them
    // does).
    void SendValue(WORD quality);
    // An operator's value taken from a working copy: the value word and, for a text variable,
    // the text; the cached forms and the limit evaluation are stale. Nothing is sent.
    void TakeValueOf(const CPMaker& copy);
    // The value is read afresh from the raw value (an operator's working copy): the cached
    // forms, the refresh bit and the limit evaluation are cleared.
    void ClearValueCaches();
    // Whether the raw value must be read from its source before it is used.
    BOOL NeedsRawValueUpdate() const { return (m_cacheBits & kCacheRefresh) != 0; }
    // Refreshes the raw value from its source and clears the refresh bit.
    void UpdateRawValue();
    // The raw value decoded and, while Compute is set, scaled.
    double DecodeRawValue() const;

    // The quality of the value; GetBaseQuality without the validity checks of the
    // configuration and the validity variable.
    WORD GetQuality();
    WORD GetBaseQuality();
    // SendValue with the quality when it differs from the base quality.
    void SetQuality(WORD quality);
    // The value state of a quality word for this variable's mask of valid uncertain qualities.
    int ValueStateOf(WORD quality) const;

    // Access.
    BOOL IsReadOnly() const;
    // Whether the logged-in user may write the variable.
    BOOL CanUserWrite() const;

    // Parameters (PMakerLimits.cpp): the limits and the input range, each a constant of the
    // variable's value type or a reference to another variable.
    // Bit n of the constant mask is set when text entry 8 + n is missing or empty.
    void BuildConstantMask();
    BYTE GetConstantMask() const { return m_constantMask; }
    // The referenced variable of a parameter that is not constant (resolved at run start).
    void SetParameterVariable(int parameter, CPMaker* variable);
    CPMaker* GetParameterVariable(int parameter) const;
    LONG GetParamLong(int parameter);
    float GetParamFloat(int parameter);
    // FALSE, leaving the output alone, when the referenced variable is not valid.
    BOOL GetParamLongIfValid(int parameter, LONG& out);
    BOOL GetParamFloatIfValid(int parameter, float& out);
    // A constant of the variable's value type: float to long adds 0.49 whatever the sign.
    LONG ConstToLong(LongOrFloat field) const;
    float ConstToFloat(LongOrFloat field) const;
    // Updates violation bit n of limit n (0 LoLo, 1 Lo, 2 Hi, 3 HiHi); other numbers do nothing.
    void CheckLimit(int limit);
    BYTE GetLimitViolationBits() const { return m_limitViolation; }

    // Archive decisions (PMakerArchive.cpp); `now` is calendar seconds.
    BOOL IsArchiveDue(LONG now);
    BOOL IsDependentArchiveDue(LONG now);
    BOOL TestArchiveCondition();
    BOOL IsArchiveTriggered();
    // The value into a record and back: byte-aligned and bit-packed.
    void WriteArchiveValue(CArchiveRecordWriter& writer);
    void WritePackedArchiveValue(CArchiveRecordWriter& writer);
    void ReadRawValue(CArchiveRecordReader& reader);
    void ReadPackedRawValue(CArchiveRecordReader& reader);
    // The description of the variable in archive files (archive versions 106 and 107 added
    // the value type and the comment) and in the project file.
    void SerializeForArchive(CArchive& ar, int archiveVersion);
    void SerializeScaling(CArchive& ar);
    // Forces the next archive decision to write a record.
    void ForceArchiveRecord() { m_archiveForce |= kForceRecord; }

    // Run start: clears the value's run-time state (caches, limits, archive and smoothing
    // state) and resets the stored quality; a full start also rebuilds the constant mask and
    // resolves the parameter, validity, time and master variables through `find`.
    using VariableFinder = std::function<CPMaker*(const char* name)>;
    void PrepareForRun(BOOL fullStart, const VariableFinder& find);
    void SetValidityVariable(CPMaker* variable) { m_pValidPM = variable; }
    void SetTimeVariable(CPMaker* variable) { m_pTimePM = variable; }
    // Once per cycle after the input scan, for smoothed variables: the smoothing step is due
    // and the cached values and limit evaluations are stale.
    void MarkSmoothingDue();

    // The display name of the data type; the quality as a phrase.
    const CString& GetTypeName() const;
    CString GetQualityText();
    static CString FormatQuality(WORD quality);

    // What the data block's cycle does to its variables.
    void MarkForRefresh() { m_cacheBits |= kCacheRefresh; }
    void SetStoredQuality(WORD quality) { m_storedQuality = quality; }
    void ClearStaleMark() { m_stateBits &= static_cast<BYTE>(~kStateStale); }

    // What a communication item received for the variable: the raw value (a long, or the bits
    // of a float, by the value type) or the text of a text variable, with its quality and its
    // time. The cached values and the limit evaluation are stale afterwards; the data block's
    // newest-change time is raised to the time.
    void TakeItemValue(DWORD raw, const char* text, WORD quality, LONG time);
    // Only a quality and its time; the value stays. The data block's newest-change time is
    // raised to the time only when asked.
    void TakeItemQuality(WORD quality, LONG time, BOOL raiseBlockTime = FALSE);
    // The time of the value, as a value poked with its own time brings it.
    void SetValueTime(LONG time) { m_lastChange = time; }

    DWORD GetRawValue() const { return m_rawValue; }
    // Asks the processor for the memory an archive pass reads of the variable (its type, its
    // flags and its value, side by side from the type to the float value: one cache line or
    // two), so that a pass over many variables can ask for the next ones while it encodes
    // this one.
    void PrefetchForArchive() const
    {
        __builtin_prefetch(&PMakerType);
        __builtin_prefetch(&m_floatValue);
    }
    const CString& GetStoredValueText() const { return m_valueText; }
    WORD GetStoredQuality() const { return m_storedQuality; }
    WORD GetWrittenQuality() const { return m_writtenQuality; }
    WORD GetLastQuality() const { return m_lastQuality; }
    LONG GetLastChange() const { return m_lastChange; }
    BYTE GetCacheBits() const { return m_cacheBits; }
    BYTE GetStateBits() const { return m_stateBits; }
    BYTE GetLimitEvaluatedBits() const { return m_limitEvaluated; }
    BYTE GetArchivedState() const { return m_archivedState; }
    BYTE GetArchiveForceBits() const { return m_archiveForce; }

    void SetItemLink(PMakerItemLink* link) { m_pItemLink = link; }
    PMakerItemLink* GetItemLink() const { return m_pItemLink; }

    // The value keeps its meaning when the value type changes: item values are converted, the
    // cached forms dropped (called by ChangeValueType before the type is set).
    void KeepValueAcrossTypeChange(int oldType, int newType);

protected:
    // Raw value written; the cached forms and the limit evaluation are stale.
    void RawValueChanged();
    void EncodeValue(double value, bool fromLong);
    // A number, or for a text variable the text, as the value; the caches are stale.
    void SetWrittenValue(double value, bool fromLong, const char* text);

private:
    void CopyValue(const CPMaker& other);
    // Quality without the smoothing step's averaging check for the base quality.
    WORD ComputeQuality(bool base);
    // The source's quality (steps without smoothing, validity checks and validity variable).
    WORD SourceQuality() const;
    void RunSmoothingStep();
    bool UsesSmoothing() const;
    LONG ComputeLong();
    float ComputeFloat();
    // The dead band of the value (with the archive traffic increment where it applies); as a
    // long, a float band is rounded (roundFloatBand) or cut.
    LONGLONG LongBand(bool roundFloatBand) const;
    float FloatBand() const;
    // FitValueHi/FitValueLo against the engineering range, in float.
    float LimitToEngineeringRange(float value) const;
    // The value passes the dead band against the current one.
    bool OutsideLongBand(LONG value, LONG current, LONGLONG band) const;
    // Step 6 of a write that sent nothing.
    void NoteUnsentWrite();
    void ReadFromBlock();

    // System variables (SystemVariables.cpp).
    void UpdateSystemValue();
    void UpdateStationValue(LONG& number, CString& text, bool& known);
    void SendSystemValue();
    CObject* LinkedSystemObject();

    // Archive decisions (PMakerArchive.cpp).
    bool PeriodicGate(LONG now, bool forced);
    void AdvanceDuePeriodicTime(LONG now);
    bool ValueCheck(bool forced);
    bool FinishDecision(LONG now, int valueState);
    void CheckArchiveTraffic(LONG now);
    LongOrFloat MasterValue() const;
    LongOrFloat CurrentValueBits();

protected:
    // Run-time fields; the value first, beside the type and the flags (CPMakerConf's last).
    BYTE m_cacheBits = 0;
    DWORD m_rawValue = 0;
    LONG m_longValue = 0;
    float m_floatValue = 0.0f;
    CPMaker* m_pValidPM = nullptr;      // the variable of text 4, resolved at run start
    CPMaker* m_pTimePM = nullptr;       // the variable of text 5
    CObject* m_pSystemObject = nullptr; // the station's description or block linked to a system variable
    bool m_systemObjectLookedUp = false;
    bool m_inQuality = false; // guards against validity variables that refer back
    BYTE m_limitViolation = 0;
    BYTE m_limitEvaluated = 0;
    BYTE m_constantMask = 0xFF; // bit n: parameter n is a constant
    BYTE m_stateBits = 0;
    BYTE m_archivedState = 0;
    BYTE m_archiveForce = 0;
    CString m_valueText;
    LONG m_lastChange = -1;
    WORD m_storedQuality = 0;
    WORD m_lastQuality = 0;
    WORD m_writtenQuality = 0;
    PMakerItemLink* m_pItemLink = nullptr;
    CPMaker* m_paramVariables[kParamCount] = {};
};

class CPMakerExtend : public CPMaker
{
    DECLARE_SERIAL(CPMakerExtend)
public:
    CPMakerExtend() = default;
    explicit CPMakerExtend(CDbs* owner) : CPMaker(owner) {}
    CPMakerExtend(const CPMaker& other, CDbs* owner) : CPMaker(other, owner) {}

    // The operator's working copy: no smoothing, no archive traffic check, the quality given.
    void PrepareAsWorkingCopy(WORD quality);

    int GetObjectKind() const override;
    // A copy knows only its stored quality: Good is valid, anything else bad.
    int GetValueState() override;
    int GetBaseValueState() override;
    int GetValidityState() override;
};

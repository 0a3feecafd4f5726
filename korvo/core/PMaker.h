// CPMaker: the process variable as the running system sees it: the configuration plus the
// current raw value with its cached physical forms, the quality words and the time of the
// last change. CPMakerExtend is the variant that trend graphs create for copies of variables.
// Both store nothing beyond the configuration's record.
//
// Here are the value's fields, the encoding of written values into the raw value, the sending
// of a value into its data block and what the data block's cycle does to its variables.
#pragma once

#include "korvo/core/PMakerConf.h"

class PMakerItemLink;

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
    static constexpr BYTE kStateArchive0 = 0x01;
    static constexpr BYTE kStateArchive1 = 0x02;
    static constexpr BYTE kStateStale = 0x04; // quality stored by a write since the block last delivered
    static constexpr BYTE kStateSmoothDue = 0x08;
    static constexpr BYTE kStateFirstSample = 0x10;
    static constexpr BYTE kStateWindowEmpty = 0x20;
    // Quality words.
    static constexpr WORD kQualityGood = 0xC0;
    static constexpr WORD kQualityFailedSource = 0x100;
    static constexpr WORD kQualityByProgram = 0x200;
    static constexpr WORD kQualityBlockFailure = 0x300;

    CPMaker();
    explicit CPMaker(CDbs* owner);
    // The configuration and the current value.
    CPMaker(const CPMaker& other, CDbs* owner);
    // A bare configuration with a fresh run-time state.
    CPMaker(const CPMakerConf& configuration, CDbs* owner);

    int GetObjectKind() const override;
    int Exists() override;
    int IsLng() override;
    // Encode a value into the raw value (scaled back first while Compute is set); a text
    // variable of an item code keeps it as text. Nothing is sent anywhere.
    void SetLong(LONG value) override;
    void SetFloat(float value) override;
    // The value text of a text variable (ApplyConstants, values received as text).
    void SetValueText(const char* text);

    // After a value was set: stores the quality and the time and passes the value to its
    // destination (for device variables into the data block's current image, marked in its
    // hold mask 2, so that the next merge keeps it).
    void SendValue(WORD quality);
    // The quality of the value without the validity checks of the configuration.
    WORD GetBaseQuality();

    // The display name of the data type.
    const CString& GetTypeName() const;
    static CString FormatQuality(WORD quality);

    // What the data block's cycle does to its variables.
    void MarkForRefresh() { m_cacheBits |= kCacheRefresh; }
    void SetStoredQuality(WORD quality) { m_storedQuality = quality; }
    void ClearStaleMark() { m_stateBits &= static_cast<BYTE>(~kStateStale); }

    DWORD GetRawValue() const { return m_rawValue; }
    const CString& GetStoredValueText() const { return m_valueText; }
    WORD GetStoredQuality() const { return m_storedQuality; }
    WORD GetWrittenQuality() const { return m_writtenQuality; }
    LONG GetLastChange() const { return m_lastChange; }
    BYTE GetCacheBits() const { return m_cacheBits; }
    BYTE GetStateBits() const { return m_stateBits; }
    BYTE GetLimitEvaluatedBits() const { return m_limitEvaluated; }

    void SetItemLink(PMakerItemLink* link) { m_pItemLink = link; }
    PMakerItemLink* GetItemLink() const { return m_pItemLink; }

    // The value keeps its meaning when the value type changes: item values are converted, the
    // cached forms dropped (called by ChangeValueType before the type is set).
    void KeepValueAcrossTypeChange(int oldType, int newType);

protected:
    // Raw value written; the cached forms and the limit evaluation are stale.
    void RawValueChanged();
    void EncodeValue(double value, bool fromLong);

    // Run-time fields.
    CPMaker* m_pValidPM = nullptr;      // the variable of text 4, resolved at run start
    CPMaker* m_pTimePM = nullptr;       // the variable of text 5
    CObject* m_pSystemObject = nullptr; // the station or block linked to a system variable
    bool m_systemObjectLookedUp = false;
    BYTE m_limitViolation = 0;
    BYTE m_limitEvaluated = 0;
    BYTE m_constantMask = 0xFF; // bit n: parameter n is a constant
    BYTE m_stateBits = 0;
    BYTE m_archivedState = 0;
    BYTE m_archiveForce = 0;
    BYTE m_cacheBits = 0;
    DWORD m_rawValue = 0;
    LONG m_longValue = 0;
    float m_floatValue = 0.0f;
    CString m_valueText;
    LONG m_lastChange = -1;
    WORD m_storedQuality = 0;
    WORD m_lastQuality = 0;
    WORD m_writtenQuality = 0;
    PMakerItemLink* m_pItemLink = nullptr;

private:
    void CopyValue(const CPMaker& other);
};

class CPMakerExtend : public CPMaker
{
    DECLARE_SERIAL(CPMakerExtend)
public:
    CPMakerExtend() = default;
    explicit CPMakerExtend(CDbs* owner) : CPMaker(owner) {}
    CPMakerExtend(const CPMaker& other, CDbs* owner) : CPMaker(other, owner) {}

    int GetObjectKind() const override;
};

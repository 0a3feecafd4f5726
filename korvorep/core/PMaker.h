// CPMaker: a run-time variable of the report generator: a variable record that holds the
// archived raw value during an evaluation and decodes it; the variable record a report
// document stores (SerializeRecord); and the maps through which report items are bound to
// run-time variables.
#pragma once

#include "korvorep/core/PMakerConf.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class CArchive;

// A position in the bytes of a day-file record: the byte, and the bit inside it for the
// bit-packed records. Nothing at or beyond `size` is ever read; missing bytes read as 0.
struct RawReader
{
    const BYTE* data = nullptr;
    DWORD size = 0;
    DWORD position = 0;
    int bit = 0;
};

class CPMaker : public CPMakerConf
{
    DECLARE_SERIAL(CPMaker)
public:
    CPMaker() = default;
    // From a configured variable: its name, second text, archive identifier, validity period
    // and value kind; the default data type, no scaling, no value.
    explicit CPMaker(const CPMakerConf& configured);

    // The variable record of a report document: archive identifier, validity period, name,
    // value kind (from version 315; older files give 2) and second text (from version 318).
    // Reading checks the texts as UTF-8 and the value kind as 1 to 3.
    void SerializeRecord(CArchive& ar);

    // The raw value from a number: value kind 1 takes the integer (a float truncated toward
    // zero, clamped to 32 bits), other kinds the bits of the single-precision float. The
    // value is then there and the caches are cleared.
    void SetRawFromFloat(float value);
    void SetRawFromLong(LONG value);

    // The value as an integer and as a float; 0 while there is none. The four-byte codes of
    // the run-time default type decode by the value kind (1: signed 32-bit, otherwise a
    // single-precision float), with the multiplier and offset when scaling is on.
    // The cached value is answered here, in the items' own code: the items ask every bound
    // variable at every record, and most records leave most values as they were.
    LONG GetScaledLong()
    {
        if (m_noValue)
            return 0;
        return m_longValid ? m_cachedLong : DecodeScaledLong();
    }
    float GetScaledFloat()
    {
        if (m_noValue)
            return 0.0f;
        return m_floatValid ? m_cachedFloat : DecodeScaledFloat();
    }

    // The number of raw bytes of a data type code (1, 2 or 4; 0 for codes outside the table).
    static int GetTypeWidth(BYTE dataType);
    // The raw bytes at the reader's position by the width of the data type (a variable that
    // carries its physical value takes 4); the value is then there and the caches cleared.
    void ReadRawValue(RawReader& reader);
    // The same from a bit-packed record, at the reader's bit position.
    void ReadPackedRawValue(RawReader& reader);
    // The variable's descriptor in a day archive file of the process-wide file version.
    void ReadDescriptor(CArchive& ar);

    // The integer of a float: at or below -2^31 the smallest, from 2^31 the largest,
    // otherwise rounded by 0.49 away from zero and truncated.
    static LONG FloatToLong(double value);

    // Set by the engine before it hands a record to the items: the variable has a maximum
    // age and its last archived value is older than that. Not stored.
    LONG m_outOfDate = 0;
    // The day file carries the variable's physical value as a single-precision float (its
    // descriptor's raw byte is 0), whatever its data type code. Not stored.
    BOOL m_physicalFloat = FALSE;
    // The items' name for the mark of a variable that holds no valid value (no value loaded,
    // or made invalid by the archive).
    BOOL IsInvalid() const { return m_noValue != 0; }

private:
    // The value decoded from the raw bytes and cached; only while there is a value.
    LONG DecodeScaledLong();
    float DecodeScaledFloat();
    void ClearCaches();
    // The raw value as a number by the data type; false for a code of no known width.
    bool RawNumber(double& number, bool& integral) const;
};

// Run-time variables by name and by archive identifier; the maps own what they hold, the
// items bound to them only point at them.
using CPMakerNameMap = std::unordered_map<std::string, std::unique_ptr<CPMaker>>;
using CPMakerIdMap = std::unordered_map<DWORD, std::unique_ptr<CPMaker>>;
// Configured variables by name (not owned).
using CPMakerConfMap = std::unordered_map<std::string, const CPMakerConf*>;
// The run-time variables whose records the day-file reader decodes (not owned).
using CPMakerReadList = std::vector<CPMaker*>;

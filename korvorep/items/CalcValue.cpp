// The calculated value field: its two variables, its samples over the records, its texts, its
// stored form and its drawing.
#include "korvorep/items/CalcValue.h"

#include "korvorep/core/EvalState.h"
#include "korvorep/core/ItemServices.h"
#include "korvorep/core/PMaker.h"
#include "korvorep/core/ReportState.h"
#include "korvorep/items/CalcValueDlg.h"
#include "korvorep/items/ItemText.h"
#include "korvorep/items/NumberFormat.h"
#include "korvorep/items/SecondVariable.h"
#include "korvorep/items/TextFieldControls.h"
#include "korvorep/items/TextFieldLook.h"
#include "korvorep/items/TextFieldRecord.h"

#include "korvo/util/DrawPrimitives.h"

#include "platform/base/Archive.h"

#include <algorithm>
#include <utility>

// Samples are taken on an edge, not on each record. ClearResults starts an interval, ProcessRecord
// tests the condition for each record and calls TakeSample when it goes from not met to met, and
// EndInterval then turns the sum into the average. FormatValue prints one of the five results,
// read through ResultItem, which is either this field or an equal one set by ShareResultsWith.
// Nothing is sampled until one of the binding methods has supplied the condition variable.
IMPLEMENT_SERIAL_EXPLICIT(CCalcValue, CKisRect, 0)

namespace
{
constexpr DWORD kTransparentBit = 0x04000000u;
constexpr DWORD kAltFormatBit = 0x08000000u;
} // namespace

CCalcValue::CCalcValue()
{
    SetDefaultLogFont(&m_logFont);
    m_pResultSource = this;
}

// The source is set to this field after CopyFrom, so a copy never prints the results of another
// item. The results and m_pCondition start at their defaults, so a copy must be bound before it
// can sample.
CCalcValue::CCalcValue(const CCalcValue& other) : CKisRect(other)
{
    CopyFrom(&other);
    m_pResultSource = this;
}

CCalcValue::~CCalcValue() = default;

void CCalcValue::Serialize(CArchive& ar)
{
    CKisRect::Serialize(ar);
    if (ar.IsStoring())
    {
        // Bits 0-23 hold the colour, 24-25 the value type, 26 and 27 the two flags, 28-29 the
        // horizontal and 30-31 the vertical alignment. With both alignments at 2 the top byte
        // gains 0xA0. Each mask must match the one used for reading below.
        const DWORD first = (m_textColour & 0xFFFFFF) | (static_cast<DWORD>(m_cond.valueType & 3) << 24) |
                            (m_transparent ? kTransparentBit : 0) | (m_altFormat ? kAltFormatBit : 0) |
                            (static_cast<DWORD>(m_hAlign & 3) << 28) |
                            (static_cast<DWORD>(m_vAlign & 3) << 30);
        // The result kind takes three bits from bit 26, so kMaximum (4) is stored as 0x10000000.
        const DWORD second = (m_bkColour & 0xFFFFFF) | (static_cast<DWORD>(m_cond.condition & 3) << 24) |
                             (static_cast<DWORD>(m_resultKind & 7) << 26);
        ar << first << second << static_cast<SHORT>(m_decimals) << m_strVarName2;
        ar << static_cast<SHORT>(m_fontIndex) << static_cast<SHORT>(m_fontHeight)
           << static_cast<SHORT>(m_fontWidth) << static_cast<SHORT>(m_digits);
        ar << m_cond.limitB << m_cond.limitA;
        WriteFontAndMask(ar, m_fontIndex, m_logFont, m_useMask, m_strMask);
        return;
    }
    const int version = GetReportFileVersion();
    DWORD first = 0;
    DWORD second = 0;
    // The stored numbers are 16 bits wide while the members are LONG. Reading through SHORT keeps
    // the sign, so a font index of -1, stored as 0xFFFF, comes back as -1 and not 65535.
    SHORT decimals = 0;
    SHORT height = 0;
    SHORT width = 0;
    SHORT digits = 0;
    SHORT font = 0;
    ar >> first >> second >> decimals >> m_strVarName2 >> font >> height >> width >> digits;
    ar >> m_cond.limitB >> m_cond.limitA;
    m_textColour = first & 0xFFFFFF;
    m_cond.valueType = static_cast<LONG>((first >> 24) & 3);
    m_transparent = (first & kTransparentBit) ? 1 : 0;
    m_altFormat = (first & kAltFormatBit) ? 1 : 0;
    m_hAlign = static_cast<WORD>((first >> 28) & 3);
    m_vAlign = static_cast<WORD>((first >> 30) & 3);
    m_bkColour = second & 0xFFFFFF;
    m_cond.condition = static_cast<WORD>((second >> 24) & 3);
    // Three bits can also yield 5 to 7, which are no result kind; FormatValue prints an empty text
    // for them.
    m_resultKind = static_cast<LONG>((second >> 26) & 7);
    // Runs after the value type and both limits are in m_cond; the other value types keep the
    // limits as read.
    if (m_cond.valueType == 0)
        m_cond.ReadOldLimits();
    m_decimals = decimals;
    m_fontHeight = height;
    m_fontWidth = width;
    m_digits = digits;
    m_fontIndex = font;
    ReadFontAndMask(ar, version, m_fontIndex, m_logFont, m_useMask, m_strMask);
}

// Takes over settings but no results: the count, sum, average and extremes stay as they were. An
// item of another class, or the field itself, changes nothing.
void CCalcValue::CopyFrom(const CKisRect* item)
{
    const auto* other = dynamic_cast<const CCalcValue*>(item);
    if (!other || other == this)
        return;
    CopyTextFieldLook(*this, *other);
    m_altFormat = other->m_altFormat;
    m_digits = other->m_digits;
    m_resultKind = other->m_resultKind;
    m_cond.condition = other->m_cond.condition;
    m_cond.valueType = other->m_cond.valueType;
    m_cond.limitA = other->m_cond.limitA;
    m_cond.limitB = other->m_cond.limitB;
    m_cond.firstRecord = other->m_cond.firstRecord;
    m_decimals = other->m_decimals;
    m_useMask = other->m_useMask;
    m_strMask = other->m_strMask;
    CopyBaseFrom(other);
    // A field that prints its own results passes that on as "print your own", not as a pointer to
    // itself.
    if (other->m_pResultSource == other)
        m_pResultSource = this;
}

CKisRect* CCalcValue::Clone() const
{
    return new CCalcValue(*this);
}

void CCalcValue::SetLogFont(int, const LOGFONT* logFont)
{
    if (logFont)
        m_logFont = *logFont;
}

BOOL CCalcValue::BindVariables(const CPMakerNameMap& variables)
{
    // Both pointers are cleared first, so a failed lookup can't leave one from an earlier binding.
    // When only the second name is missing, the value variable stays set although the result is
    // FALSE. The pointers are plain ones, so the variables must outlive their use here.
    m_pVariable = nullptr;
    m_pCondition = nullptr;
    const auto value = variables.find(m_strVarName.Str());
    if (value == variables.end())
        return FALSE;
    m_pVariable = value->second.get();
    const auto condition = variables.find(m_strVarName2.Str());
    if (condition == variables.end())
        return FALSE;
    m_pCondition = condition->second.get();
    return TRUE;
}

BOOL CCalcValue::AttachVariablesById(CPMakerIdMap& variables, const CPMakerConfMap& configured)
{
    AttachBothVariablesById(*this, m_pCondition, variables, configured);
    return TRUE;
}

BOOL CCalcValue::AttachVariables(CPMakerNameMap& variables, const CPMakerConfMap& configured)
{
    // The base's form hands on to the queued one, which binds both here.
    CPMakerReadList unused;
    return AttachVariablesQueued(variables, configured, unused);
}

BOOL CCalcValue::AttachVariablesQueued(CPMakerNameMap& variables, const CPMakerConfMap& configured,
                                       CPMakerReadList& readList)
{
    AttachBothVariablesQueued(*this, m_pCondition, variables, configured, readList);
    return TRUE;
}

// A missing or invalid condition variable counts as not met.
BOOL CCalcValue::TestCondition()
{
    if (!m_pCondition || m_pCondition->IsInvalid())
        return FALSE;
    return m_cond.Test(*m_pCondition);
}

// With m_active at 0, a condition that already holds at the first record of the new interval gives
// a sample there.
void CCalcValue::ClearResults()
{
    m_count = 0;
    m_sum = 0.0;
    m_average = 0.0;
    m_minimum = kNoMinimum;
    m_maximum = -kNoMinimum;
    m_active = 0;
    m_cond.firstRecord = 1;
}

void CCalcValue::TakeSample()
{
    // Set before the value is checked: if the value variable is invalid at this moment, no sample
    // is taken until the condition has ended and begun again.
    m_active = 1;
    if (!m_pVariable || m_pVariable->IsInvalid())
        return;
    ++m_count;
    const double x = IsFloat() ? static_cast<double>(m_pVariable->GetScaledFloat())
                               : static_cast<double>(m_pVariable->GetScaledLong());
    m_sum += x;
    // The first sample is both extremes: a start value would stay the result when every sample
    // lies beyond it.
    if (m_count == 1 || x <= m_minimum)
        m_minimum = x;
    if (m_count == 1 || x >= m_maximum)
        m_maximum = x;
}

// If the condition is off, on, on, off, on while the value is 1, 5, 6, 7, 9, the samples are 5 and
// 9: count 2, sum 14, minimum 5, maximum 9, and average 7 after EndInterval.
void CCalcValue::ProcessRecord(DWORD, DWORD, int, int)
{
    if (!m_pCondition)
        return;
    if (m_pCondition->IsInvalid() || IsSnapshotStale())
    {
        // A gap in the data ends the current run, so a condition that still holds after the gap is
        // sampled again.
        m_active = 0;
        m_cond.firstRecord = 1;
        return;
    }
    const BOOL met = TestCondition();
    if (m_active && !met)
        m_active = 0;
    else if (!m_active && met)
        TakeSample();
}

void CCalcValue::EndInterval(DWORD)
{
    // The average is worked out only here, so it is not current while records are still coming in.
    // Without samples it keeps the 0 from ClearResults and no division by zero occurs.
    if (m_count != 0)
        m_average = m_sum / m_count;
}

void CCalcValue::ShareResultsWith(CKisRect* item)
{
    const auto* other = dynamic_cast<const CCalcValue*>(item);
    if (!other || other == this || !HasSameSettings(other))
        return;
    // A plain pointer is kept, so the other item must live as long as this one prints from it.
    m_pResultSource = item;
    m_flags = static_cast<BYTE>(m_flags | kHasResultSource);
}

BOOL CCalcValue::HasSameSettings(const CKisRect* item) const
{
    const auto* other = dynamic_cast<const CCalcValue*>(item);
    // The result kind is not compared, because TakeSample and EndInterval maintain all five
    // results. A field printing the maximum can therefore read from one printing the sum.
    return other && other->m_strVarName == m_strVarName && other->m_strVarName2 == m_strVarName2 &&
           other->m_cond.condition == m_cond.condition && m_cond.SameBand(other->m_cond);
}

const CCalcValue* CCalcValue::ResultItem() const
{
    const auto* source = dynamic_cast<const CCalcValue*>(m_pResultSource);
    return source ? source : this;
}

void CCalcValue::GetValueText(CString& text, int row)
{
    FormatValue(text, row);
}

void CCalcValue::FormatValue(CString& text, int)
{
    text.Empty();
    const CCalcValue* source = ResultItem();
    // Without samples the text stays empty, except for the count, which prints 0.
    if (!m_pVariable || (m_resultKind != kCount && source->m_count == 0))
        return;
    double r = 0.0;
    switch (m_resultKind)
    {
    case kSum:
        r = source->m_sum;
        break;
    case kAverage:
        r = source->m_average;
        break;
    case kCount:
        r = source->m_count;
        break;
    case kMinimum:
        r = source->m_minimum;
        break;
    case kMaximum:
        r = source->m_maximum;
        break;
    default:
        return;
    }
    const BOOL byMask = m_useMask && m_resultKind != kCount;
    // A value that isn't float prints as a whole number even for the average: samples 5 and 10
    // average 7.5 and print as 7.
    if (!IsFloat())
    {
        // A sum beyond the whole-number range prints at its end, not wrapped.
        const LONG value = FloatToLongTruncated(r);
        if (byMask)
            FormatLongToString(text, value, m_strMask);
        else
            text = FormatLongNumber(value, NumberFormat{m_digits, 0, m_altFormat, 0, CString()}, TRUE);
        return;
    }
    if (byMask)
    {
        FormatDoubleToString(text, r, m_strMask);
        return;
    }
    CString format;
    // The format is built in two steps: 2 decimals give "%.2f", which prints 3.14159 as 3.14,
    // while the alternative "%.2g" prints 3.1. The clamp keeps a negative or huge stored number
    // out of the format string.
    format.Format(m_altFormat ? "%%.%dg" : "%%.%df", static_cast<int>(std::clamp<LONG>(m_decimals, 0, 20)));
    text.Format(format, r);
}

void CCalcValue::Draw(CDC* dc, CView*, int divisor)
{
    DrawFieldCaption(*this, dc, divisor);
}

BOOL CCalcValue::EditProperties(CWnd* parent, int)
{
    return EditTextField<CCalcValueDlg>(*this, parent);
}

// The scan value field: its trigger condition, the scans it opens and closes, its texts, its
// stored form and its drawing.
#include "korvorep/items/ScanValue.h"

#include "korvorep/core/EvalState.h"
#include "korvorep/core/PMaker.h"
#include "korvorep/core/ReportState.h"
#include "korvorep/items/ItemText.h"
#include "korvorep/items/MomentText.h"
#include "korvorep/items/NumberFormat.h"
#include "korvorep/items/ScanValueDlg.h"
#include "korvorep/items/SecondVariable.h"
#include "korvorep/items/TextFieldControls.h"
#include "korvorep/items/TextFieldLook.h"
#include "korvorep/items/TextFieldRecord.h"
#include "korvorep/items/ValueForScan.h"

#include "korvo/util/StoredObjects.h"

#include "korvo/util/DrawPrimitives.h"

#include "platform/base/Archive.h"

#include <bit>
#include <utility>

// Follows a trigger variable record by record, opens a scan when its condition starts to hold and
// takes its own variable's value for it. ProcessRecord carries this state from call to call, with
// TestCondition judging the trigger and the driven items getting the same record. Without
// value-for-scan fields a scan completes on the record that opens it; with them it can stay open
// over many records. The text is made later from the item that ResultItem gives, either this one
// or a field whose results it shares. The trigger has to be bound first, since records are ignored
// without it.
IMPLEMENT_SERIAL_EXPLICIT(CScanValue, CKisRect, 0)

namespace
{
constexpr DWORD kTransparentBit = 1u << 26;
constexpr DWORD kAltFormatBit = 1u << 27;

LONG WidenLow16(DWORD pattern)
{
    // The upper half is dropped and bit 15 becomes the sign: 0x0000FFF6 gives -10.
    return static_cast<LONG>(static_cast<SHORT>(pattern & 0xFFFF));
}

// Every value-for-scan field of the report told of the scan's start or end.
void TellValueForScanFields(DWORD time, BOOL start)
{
    for (CKisRect* item : GetValueForScanItems())
    {
        if (auto* field = dynamic_cast<CValueForScan*>(item))
            field->SetScanTime(time, start);
    }
}
} // namespace

CScanValue::CScanValue()
{
    SetDefaultLogFont(&m_logFont);
    m_pResultSource = this;
}

CScanValue::CScanValue(const CScanValue& other) : CKisRect(other)
{
    CopyFrom(&other);
    // Set after the copying, so that a clone starts as its own source even if the original was
    // showing another field's results.
    m_pResultSource = this;
}

CScanValue::~CScanValue() = default;

void CScanValue::Serialize(CArchive& ar)
{
    CKisRect::Serialize(ar);
    if (ar.IsStoring())
    {
        const DWORD first = (m_textColour & 0xFFFFFF) | (static_cast<DWORD>(m_valueType & 3) << 24) |
                            (m_transparent ? kTransparentBit : 0) | (m_altFormat ? kAltFormatBit : 0);
        // Four two-bit settings share the high byte, from horizontal alignment at bit 24 up to the
        // condition at bit 30. Alignments 2 and 2, output mode 0 and condition 1 give 0x4A.
        const DWORD second = (m_bkColour & 0xFFFFFF) | (static_cast<DWORD>(m_hAlign & 3) << 24) |
                             (static_cast<DWORD>(m_vAlign & 3) << 26) |
                             (static_cast<DWORD>(m_outputMode & 3) << 28) |
                             (static_cast<DWORD>(m_condition & 3) << 30);
        // The reading branch takes the values in this same order and these same widths, so a
        // change here needs the same change there.
        ar << first << second << static_cast<SHORT>(m_decimals) << m_strVarName2
           << static_cast<SHORT>(m_fontIndex) << static_cast<SHORT>(m_fontHeight)
           << static_cast<SHORT>(m_fontWidth) << static_cast<SHORT>(m_digits) << m_lowLimit << m_highLimit;
        WriteFontAndMask(ar, m_fontIndex, m_logFont, m_useMask, m_strMask);
        return;
    }
    const int version = GetReportFileVersion();
    DWORD first = 0;
    DWORD second = 0;
    SHORT decimals = 0;
    CString trigger;
    SHORT font = 0;
    SHORT height = 0;
    SHORT width = 0;
    SHORT digits = 0;
    DWORD low = 0;
    DWORD high = 0;
    ar >> first >> second >> decimals >> trigger;
    RequireStoredText(ar, trigger);
    ar >> font >> height >> width >> digits >> low >> high;
    LOGFONT logFont = m_logFont;
    LONG useMask = 0;
    CString mask;
    ReadFontAndMask(ar, version, font, logFont, useMask, mask);
    m_textColour = first & 0xFFFFFF;
    m_valueType = static_cast<LONG>((first >> 24) & 3);
    m_transparent = (first & kTransparentBit) ? 1 : 0;
    m_altFormat = (first & kAltFormatBit) ? 1 : 0;
    m_bkColour = second & 0xFFFFFF;
    m_hAlign = static_cast<WORD>((second >> 24) & 3);
    m_vAlign = static_cast<WORD>((second >> 26) & 3);
    m_outputMode = static_cast<WORD>((second >> 28) & 3);
    m_condition = static_cast<WORD>((second >> 30) & 3);
    m_decimals = decimals;
    m_strVarName2 = trigger;
    m_fontIndex = font;
    m_fontHeight = height;
    m_fontWidth = width;
    m_digits = digits;
    m_lowLimit = low;
    m_highLimit = high;
    // Type 0 ends here: TestCondition knows only types 1 and 2, and the next storing writes type 1
    // with full 32-bit limits.
    if (m_valueType == 0)
    {
        // Files from before float values: 16-bit limits.
        m_lowLimit = static_cast<DWORD>(WidenLow16(low));
        m_highLimit = static_cast<DWORD>(WidenLow16(high));
        m_valueType = 1;
    }
    m_logFont = logFont;
    m_useMask = useMask;
    m_strMask = mask;
    // An open scan is not part of the stored form, so a loaded field waits for a trigger edge.
    m_scanOpen = 0;
}

void CScanValue::CopyFrom(const CKisRect* item)
{
    const auto* other = dynamic_cast<const CScanValue*>(item);
    if (!other || other == this)
        return;
    CopyTextFieldLook(*this, *other);
    m_altFormat = other->m_altFormat;
    m_digits = other->m_digits;
    m_scanOpen = other->m_scanOpen;
    m_ready = other->m_ready;
    m_firstTest = other->m_firstTest;
    m_triggerWasTrue = other->m_triggerWasTrue;
    // Only the pointers are copied, so both fields then drive the same items and neither owns
    // them.
    m_drivenItems = other->m_drivenItems;
    m_outputMode = other->m_outputMode;
    m_condition = other->m_condition;
    m_scanCounter = other->m_scanCounter;
    m_valueType = other->m_valueType;
    m_highLimit = other->m_highLimit;
    m_lowLimit = other->m_lowLimit;
    m_decimals = other->m_decimals;
    m_longValue = other->m_longValue;
    m_floatValue = other->m_floatValue;
    m_useMask = other->m_useMask;
    m_strMask = other->m_strMask;
    m_pTrigger = other->m_pTrigger;
    CopyBaseFrom(other);
    // An original that is its own source must not become the source of the copy, or the copy would
    // print the original's results.
    if (other->m_pResultSource == other)
        m_pResultSource = this;
}

CKisRect* CScanValue::Clone() const
{
    return new CScanValue(*this);
}

void CScanValue::SetLogFont(int, const LOGFONT* logFont)
{
    if (logFont)
        m_logFont = *logFont;
}

BOOL CScanValue::BindVariables(const CPMakerNameMap& variables)
{
    // Both pointers are cleared first and set only when both names are found, so a failed binding
    // leaves neither the old variables nor half a pair. The map keeps the ownership.
    m_pVariable = nullptr;
    m_pTrigger = nullptr;
    const auto own = variables.find(m_strVarName.Str());
    const auto trigger = variables.find(m_strVarName2.Str());
    if (own == variables.end() || trigger == variables.end())
        return FALSE;
    m_pVariable = own->second.get();
    m_pTrigger = trigger->second.get();
    return TRUE;
}

BOOL CScanValue::AttachVariablesById(CPMakerIdMap& variables, const CPMakerConfMap& configured)
{
    AttachBothVariablesById(*this, m_pTrigger, variables, configured);
    return TRUE;
}

BOOL CScanValue::AttachVariables(CPMakerNameMap& variables, const CPMakerConfMap& configured)
{
    // The queued form does the work; its read list is dropped here because this caller has no use
    // for it.
    CPMakerReadList unused;
    return AttachVariablesQueued(variables, configured, unused);
}

BOOL CScanValue::AttachVariablesQueued(CPMakerNameMap& variables, const CPMakerConfMap& configured,
                                       CPMakerReadList& readList)
{
    AttachBothVariablesQueued(*this, m_pTrigger, variables, configured, readList);
    return TRUE;
}

// This is more than a query: for the changed, above and below conditions the first valid test only
// stores a reference and answers FALSE. Later tests compare with that same reference, not with the
// previous record. With kAbove, the values 50, 60, 55, 50 give FALSE, TRUE, TRUE, FALSE. The
// outside condition needs no reference, and its limits count as inside: with 0 and 100, the value
// 100 does not hold but 101 does.
BOOL CScanValue::TestCondition()
{
    // Leaving before the first-test mark is touched keeps an invalid value from becoming the
    // reference.
    if (!m_pTrigger || m_pTrigger->IsInvalid())
        return FALSE;
    const bool known = m_valueType == 1 || m_valueType == 2;
    if (m_condition == kOutside)
    {
        if (m_valueType == 1)
        {
            const LONG v = m_pTrigger->GetScaledLong();
            return v < LongLow() || v > LongHigh();
        }
        if (m_valueType == 2)
        {
            const float v = m_pTrigger->GetScaledFloat();
            return v < std::bit_cast<float>(m_lowLimit) || v > std::bit_cast<float>(m_highLimit);
        }
        return FALSE;
    }
    if (m_condition > kBelow)
        return FALSE;
    if (m_firstTest)
    {
        m_firstTest = 0;
        if (m_valueType == 1)
            m_longReference = m_pTrigger->GetScaledLong();
        else if (m_valueType == 2)
            m_floatReference = m_pTrigger->GetScaledFloat();
        return FALSE;
    }
    if (!known)
        return FALSE;
    if (m_valueType == 1)
    {
        const LONG v = m_pTrigger->GetScaledLong();
        return m_condition == kChanged ? v != m_longReference
               : m_condition == kAbove ? v > m_longReference
                                       : v < m_longReference;
    }
    const float v = m_pTrigger->GetScaledFloat();
    return m_condition == kChanged ? v != m_floatReference
           : m_condition == kAbove ? v > m_floatReference
                                   : v < m_floatReference;
}

// Runs the scan's state machine for one record. With limits 0 and 100 and no value-for-scan
// fields, the trigger values 50, 120, 130, 80, 110 raise the scan counter at 120 and at 110: 130
// continues the condition already seen, and 80 clears that memory.
void CScanValue::ProcessRecord(DWORD time, DWORD nextTime, int kind, int nextKind)
{
    // Records before the evaluation start leave before any test, so they neither set the reference
    // nor count as an edge.
    if (!m_pTrigger || time < GetEvalStart() || IsSnapshotStale())
        return;
    const bool withFields = !GetValueForScanItems().empty();
    for (;;)
    {
        if (!m_scanOpen)
        {
            if (!TestCondition())
            {
                m_triggerWasTrue = 0;
                return;
            }
            // A scan begins only at a rising edge: a condition that goes on holding after a
            // scan completed at once is the same scan, not one per record.
            const bool edge = !m_triggerWasTrue;
            m_triggerWasTrue = 1;
            if (!edge)
                return;
            // Counted before the comparison, so scan numbers start at 1. In report type 6 an
            // argument of 3 lets two edges pass and opens a scan at the third.
            ++m_scanCounter;
            if (GetReportType() == 6 && m_scanCounter != GetReportTypeArg())
                return;
            StartEvalInterval(time);
            m_scanOpen = 1;
            if (withFields)
                TellValueForScanFields(time, TRUE);
            else
                SetEvalPlannedEnd(time);
        }
        // Once the last value-for-scan field has ended the scan's interval the scan only waits
        // for the next rising edge: values taken now would belong to no scan.
        if (!HasTakenValues() && GetEvalState().intervalOpen)
        {
            if (m_pVariable)
            {
                // The scan stays open and the values-taken mark stays off, so the next record
                // tries again. The driven items have not been called yet, which keeps their values
                // at the same moment as this one.
                if (m_pVariable->IsInvalid())
                    return;
                if (m_valueType == 2)
                    m_floatValue = m_pVariable->GetScaledFloat();
                else
                    m_longValue = m_pVariable->GetScaledLong();
            }
            m_scanStart = time;
            // Marks the values as taken, so that later records of the open scan do not overwrite
            // them.
            m_flags = static_cast<BYTE>(m_flags | kValuesTaken);
            for (CKisRect* item : m_drivenItems)
                item->ProcessRecord(time, nextTime, kind, nextKind);
            if (!withFields)
            {
                m_ready = 1;
                m_scanOpen = 0;
                EndEvalInterval(static_cast<LONG>(time));
                return;
            }
        }
        // An open scan ends only after the condition has failed once and holds again. With limits
        // 0 and 100, the values 120, 80, 130 leave it open at 80 and end it at 130.
        if (!TestCondition())
            m_triggerWasTrue = 0;
        if (!TestCondition() || m_triggerWasTrue)
            return;
        // A new rising edge ends the open scan.
        m_scanOpen = 0;
        TellValueForScanFields(time, FALSE);
        if (GetReportType() == 4 && m_ready)
        {
            // In report type 4 the record that ends one scan also opens the next. Clearing both
            // marks makes the second pass see a fresh edge and take new values; that pass sets the
            // trigger mark again, so the loop does not go round a third time.
            m_triggerWasTrue = 0;
            m_flags = static_cast<BYTE>(m_flags & ~kValuesTaken);
            continue;
        }
        // The trigger mark is still 0 here, so the next record on which the condition holds opens
        // a new scan.
        EndEvalInterval(static_cast<LONG>(time));
        return;
    }
}

void CScanValue::AddDrivenItem(CKisRect* item)
{
    m_drivenItems.push_back(item);
}

// The driven items are cleared along with this one. The old number stays in its member, but with
// the mark off GetRowText prints no value and ProcessRecord may take a new one.
void CScanValue::ClearResults()
{
    for (CKisRect* item : m_drivenItems)
        item->ClearResults();
    m_ready = 1;
    m_flags = static_cast<BYTE>(m_flags & ~kValuesTaken);
}

void CScanValue::ShareResultsWith(CKisRect* item)
{
    const auto* other = dynamic_cast<const CScanValue*>(item);
    // Only the variable's name has to match; the trigger, condition and limits are left to
    // HasSameSettings. Null, another type or the item itself changes nothing.
    if (!other || other == this || other->m_strVarName != m_strVarName)
        return;
    m_pResultSource = item;
    m_flags = static_cast<BYTE>(m_flags | kHasResultSource);
}

BOOL CScanValue::HasSameSettings(const CKisRect* item) const
{
    const auto* other = dynamic_cast<const CScanValue*>(item);
    if (!other || other->m_strVarName != m_strVarName || other->m_strVarName2 != m_strVarName2 ||
        other->m_condition != m_condition)
        return FALSE;
    if (m_valueType == 1)
        return LongLow() == other->LongLow() && LongHigh() == other->LongHigh();
    // The patterns are compared as numbers, so 0.0 and -0.0 count as equal although their bits
    // differ.
    if (m_valueType == 2)
        return std::bit_cast<float>(m_lowLimit) == std::bit_cast<float>(other->m_lowLimit) &&
               std::bit_cast<float>(m_highLimit) == std::bit_cast<float>(other->m_highLimit);
    return FALSE;
}

const CScanValue* CScanValue::ResultItem() const
{
    // A source that is null or of another type falls back to this item, so callers get a usable
    // pointer.
    const auto* source = dynamic_cast<const CScanValue*>(m_pResultSource);
    return source ? source : this;
}

void CScanValue::GetValueText(CString& text, int row)
{
    GetRowText(text, row);
}

// The moment and the number come from the result source, while the output mode, mask and number
// format are this item's own, so two fields can print one scan differently. A value prints as
// empty text until the source has taken one. An output mode outside the three leaves the text
// passed in untouched.
void CScanValue::GetRowText(CString& text, int)
{
    const CScanValue* source = ResultItem();
    switch (m_outputMode)
    {
    case kOutDate:
    case kOutTime:
        text.Empty();
        FormatMomentText(text, source->m_scanStart, m_outputMode, m_useMask, m_strMask);
        break;
    case kOutValue: {
        text.Empty();
        if (!m_pVariable || !source->HasTakenValues())
            break;
        NumberFormat format{m_digits, m_decimals, m_altFormat, m_useMask, m_strMask};
        text = m_valueType == 2 ? FormatFloatNumber(source->m_floatValue, format)
                                : FormatLongNumber(source->m_longValue, format, TRUE);
        break;
    }
    default:
        break;
    }
}

void CScanValue::Draw(CDC* dc, CView*, int divisor)
{
    DrawFieldCaption(*this, dc, divisor);
}

BOOL CScanValue::EditProperties(CWnd* parent, int)
{
    return EditTextField<CScanValueDlg>(*this, parent);
}

// The value-for-scan field: its due moment, the taking of its value, the end of the scan's
// interval, its texts, its stored form and its drawing.
#include "korvorep/items/ValueForScan.h"

#include "korvorep/core/EvalState.h"
#include "korvorep/core/PMaker.h"
#include "korvorep/core/ReportState.h"
#include "korvorep/items/ItemText.h"
#include "korvorep/items/MomentText.h"
#include "korvorep/items/NumberFormat.h"
#include "korvorep/items/TextFieldControls.h"
#include "korvorep/items/TextFieldLook.h"
#include "korvorep/items/TextFieldRecord.h"
#include "korvorep/items/ValueForScanDlg.h"

#include "korvo/util/DrawPrimitives.h"

#include "platform/base/Archive.h"

// Catches one variable value per scan and gives it, or the moment it was due, as text. SetScanTime
// has to come first: it sets the due moment and drops the taken mark, and ProcessRecord then waits
// for a record at or after that moment. The kValuesTaken bit in m_flags links the steps, since
// ProcessRecord sets it, ClearResults and a new scan remove it, and GetRowText prints nothing
// without it. Texts are read through ResultItem, so a field can print what an equal field has
// taken.
IMPLEMENT_SERIAL_EXPLICIT(CValueForScan, CKisRect, 0)

namespace
{
constexpr DWORD kTransparentBit = 1u << 26;
constexpr DWORD kAltFormatBit = 1u << 27;
} // namespace

CValueForScan::CValueForScan()
{
    SetDefaultLogFont(&m_logFont);
    m_pResultSource = this;
}

// A field built as a copy is its own result source even when the original reads from another
// field; CopyFrom alone resets the source only if the original was its own.
CValueForScan::CValueForScan(const CValueForScan& other) : CKisRect(other)
{
    CopyFrom(&other);
    m_pResultSource = this;
}

CValueForScan::~CValueForScan() = default;

// Reading must follow the order of writing exactly. The field's own members are read into locals
// and assigned after the last read, while the base part has by then already been loaded straight
// into the object.
void CValueForScan::Serialize(CArchive& ar)
{
    CKisRect::Serialize(ar);
    if (ar.IsStoring())
    {
        const DWORD first = (m_textColour & 0xFFFFFF) | (static_cast<DWORD>(m_valueType & 3) << 24) |
                            (m_transparent ? kTransparentBit : 0) | (m_altFormat ? kAltFormatBit : 0);
        // The top byte packs three two-bit numbers above the colour. With both alignments 2,
        // output mode 2 and background 0xFFFFFF the word is 0x2AFFFFFF: 2 at bit 24, 2 at bit 26
        // and 2 at bit 28.
        const DWORD second = (m_bkColour & 0xFFFFFF) | (static_cast<DWORD>(m_hAlign & 3) << 24) |
                             (static_cast<DWORD>(m_vAlign & 3) << 26) |
                             (static_cast<DWORD>(m_outputMode & 3) << 28);
        ar << first << second << static_cast<SHORT>(m_decimals) << static_cast<SHORT>(m_fontIndex)
           << static_cast<SHORT>(m_fontHeight) << static_cast<SHORT>(m_fontWidth)
           << static_cast<SHORT>(m_digits) << m_offset;
        WriteFontAndMask(ar, m_fontIndex, m_logFont, m_useMask, m_strMask);
        return;
    }
    const int version = GetReportFileVersion();
    DWORD first = 0;
    DWORD second = 0;
    SHORT decimals = 0;
    SHORT font = 0;
    SHORT height = 0;
    SHORT width = 0;
    SHORT digits = 0;
    WORD offset = 0;
    ar >> first >> second >> decimals >> font >> height >> width >> digits >> offset;
    LOGFONT logFont = m_logFont;
    LONG useMask = 0;
    CString mask;
    ReadFontAndMask(ar, version, font, logFont, useMask, mask);
    m_textColour = first & 0xFFFFFF;
    m_valueType = static_cast<LONG>((first >> 24) & 3);
    // A stored type of 0 is taken as 1, so the number is handled as a whole number.
    if (m_valueType == 0)
        m_valueType = 1;
    m_transparent = (first & kTransparentBit) ? 1 : 0;
    m_altFormat = (first & kAltFormatBit) ? 1 : 0;
    m_bkColour = second & 0xFFFFFF;
    m_hAlign = static_cast<WORD>((second >> 24) & 3);
    m_vAlign = static_cast<WORD>((second >> 26) & 3);
    m_outputMode = static_cast<WORD>((second >> 28) & 3);
    m_decimals = decimals;
    m_fontIndex = font;
    m_fontHeight = height;
    m_fontWidth = width;
    m_digits = digits;
    m_offset = offset;
    m_logFont = logFont;
    m_useMask = useMask;
    m_strMask = mask;
    m_lastField = 0;
}

// Null, an item of another class or the field itself changes nothing, because the cast gives null
// for the first two. The driven items are copied as pointers, so both fields then drive the same
// items.
void CValueForScan::CopyFrom(const CKisRect* item)
{
    const auto* other = dynamic_cast<const CValueForScan*>(item);
    if (!other || other == this)
        return;
    CopyTextFieldLook(*this, *other);
    m_altFormat = other->m_altFormat;
    m_digits = other->m_digits;
    m_drivenItems = other->m_drivenItems;
    m_outputMode = other->m_outputMode;
    m_offset = other->m_offset;
    m_valueType = other->m_valueType;
    m_decimals = other->m_decimals;
    m_longValue = other->m_longValue;
    m_floatValue = other->m_floatValue;
    m_useMask = other->m_useMask;
    m_strMask = other->m_strMask;
    CopyBaseFrom(other);
    // An original that reads its own results must not become the source of the copy, or the copy
    // would print the original's values instead of its own.
    if (other->m_pResultSource == other)
        m_pResultSource = this;
}

CKisRect* CValueForScan::Clone() const
{
    return new CValueForScan(*this);
}

void CValueForScan::SetLogFont(int, const LOGFONT* logFont)
{
    if (logFont)
        m_logFont = *logFont;
}

// With time 1000 and an offset of 30 the due moment is 1030, and the last field plans the end of
// the scan there. With start FALSE the due moment and the taken mark stay, and the last field only
// plans the same end again.
void CValueForScan::SetScanTime(DWORD time, BOOL start)
{
    if (start)
    {
        m_dueMoment = time + m_offset;
        // A new scan takes a new value, whether or not the run cleared the field's results
        // after printing the last one.
        m_flags = static_cast<BYTE>(m_flags & ~kValuesTaken);
    }
    if (m_lastField)
        SetEvalPlannedEnd(m_dueMoment);
}

void CValueForScan::ProcessRecord(DWORD time, DWORD, int, int)
{
    // A due moment of 1030 skips a record at 1029 and accepts one at 1030. Once a value is taken,
    // later records of the scan change nothing, so the first valid one counts.
    if (time < m_dueMoment || HasTakenValue())
        return;
    if (m_pVariable)
    {
        // Returning before the mark is set lets the next record try again. For the last field it
        // also keeps the interval open until a valid value comes.
        if (m_pVariable->IsInvalid())
            return;
        if (m_valueType == 2)
            m_floatValue = m_pVariable->GetScaledFloat();
        else
            m_longValue = m_pVariable->GetScaledLong();
        m_flags = static_cast<BYTE>(m_flags | kValuesTaken);
    }
    if (!m_lastField)
        return;
    for (CKisRect* item : GetValueForScanItems())
    {
        const auto* field = dynamic_cast<const CValueForScan*>(item);
        if (field && field->m_lastField)
            SetEvalPlannedEnd(field->m_dueMoment);
    }
    // The interval ends at the time of the record that gave the value, which can be later than the
    // due moment set as planned end just before.
    EndEvalInterval(static_cast<LONG>(time));
}

void CValueForScan::AddDrivenItem(CKisRect* item)
{
    m_drivenItems.push_back(item);
}

// Dropping the mark is enough: the old numbers stay in their members, but GetRowText doesn't read
// them until a new value is taken.
void CValueForScan::ClearResults()
{
    for (CKisRect* item : m_drivenItems)
        item->ClearResults();
    m_flags = static_cast<BYTE>(m_flags & ~kValuesTaken);
}

// Only a field with the same variable name and the same offset qualifies, since the same scan
// start then gives both the same due moment. Otherwise the present source stays.
void CValueForScan::ShareResultsWith(CKisRect* item)
{
    const auto* other = dynamic_cast<const CValueForScan*>(item);
    if (!other || other == this || other->m_strVarName != m_strVarName || other->m_offset != m_offset)
        return;
    m_pResultSource = item;
    m_flags = static_cast<BYTE>(m_flags | kHasResultSource);
}

// A source that is null or of another class falls back to the field itself, so callers get a
// usable pointer in each case.
const CValueForScan* CValueForScan::ResultItem() const
{
    const auto* source = dynamic_cast<const CValueForScan*>(m_pResultSource);
    return source ? source : this;
}

void CValueForScan::GetValueText(CString& text, int row)
{
    GetRowText(text, row);
}

void CValueForScan::GetRowText(CString& text, int)
{
    const CValueForScan* source = ResultItem();
    // The mark is tested for the date and time modes too, so a due moment isn't printed before a
    // value has been taken at it.
    if (!source->HasTakenValue())
    {
        text.Empty();
        return;
    }
    switch (m_outputMode)
    {
    case 0:
    case 1:
        text.Empty();
        FormatMomentText(text, source->m_dueMoment, m_outputMode, m_useMask, m_strMask);
        break;
    case 2: {
        text.Empty();
        if (!m_pVariable)
            break;
        // Digits, decimals and mask are this field's own even when the number comes from another
        // field, so two fields can show one result in different forms.
        NumberFormat format{m_digits, m_decimals, m_altFormat, m_useMask, m_strMask};
        text = m_valueType == 2 ? FormatFloatNumber(source->m_floatValue, format)
                                : FormatLongNumber(source->m_longValue, format, TRUE);
        break;
    }
    default:
        break;
    }
}

void CValueForScan::Draw(CDC* dc, CView*, int divisor)
{
    DrawFieldCaption(*this, dc, divisor);
}

BOOL CValueForScan::EditProperties(CWnd* parent, int)
{
    return EditTextField<CValueForScanDlg>(*this, parent);
}

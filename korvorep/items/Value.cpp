// The value field: its stored form in every version, its rows, their texts, its drawing in the
// layout and its property dialog.
#include "korvorep/items/Value.h"

#include "korvorep/core/EvalState.h"
#include "korvorep/core/ItemServices.h"
#include "korvorep/core/ReportState.h"
#include "korvorep/items/ItemText.h"
#include "korvorep/items/NumberFormat.h"
#include "korvorep/items/TextFieldControls.h"
#include "korvorep/items/TextFieldLook.h"
#include "korvorep/items/TextFieldRecord.h"
#include "korvorep/items/ValuePropDlg.h"

#include "korvo/util/DrawPrimitives.h"

#include "platform/base/Archive.h"
#include "platform/ui/DC.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>

// Collects a variable's values as rows and hands them out as text by row number. A ProcessRecord
// call adds a validity word and a number to the vector of the current value type; GetValueText
// looks both up under the same index, and ClearResults drops them together. The value type should
// therefore stay the same while rows are held. Both limits are raw 32-bit patterns whose meaning
// depends on that type, which is why SetValueType converts them. Draw uses the sample, not the
// rows.
IMPLEMENT_SERIAL_EXPLICIT(CValue, CKisRect, 0)

namespace
{
// Takes bit 15 as the sign: 0xFFFF gives -1 and 0x00010005 gives 5.
LONG SignExtendLow16(DWORD value)
{
    return static_cast<SHORT>(static_cast<WORD>(value & 0xFFFF));
}

// A float toward zero, held to the long range (NaN gives 0).
LONG TruncateToLong(float value)
{
    // Worked out in double, which holds both ends of the long range exactly. The tests come before
    // the cast because casting NaN or a number out of range is undefined; -2.7 gives -2.
    const double truncated = std::trunc(static_cast<double>(value));
    if (std::isnan(truncated))
        return 0;
    if (truncated <= static_cast<double>(INT_MIN))
        return INT_MIN;
    if (truncated >= static_cast<double>(INT_MAX))
        return INT_MAX;
    return static_cast<LONG>(truncated);
}
} // namespace

CValue::CValue()
{
    SetDefaultLogFont(&m_logFont);
    // The engine never evaluates a value field by itself: a row item of its group drives it.
    m_flags |= kHasResultSource;
}

CValue::CValue(const CValue& other) : CKisRect(other)
{
    CopyFrom(&other);
}

CValue::~CValue() = default;

void CValue::Serialize(CArchive& ar)
{
    CKisRect::Serialize(ar);
    if (ar.IsStoring())
    {
        // Unlike in CTimeValue, the value type sits in the first word: a transparent float field
        // without the alternative format gets the top byte 0x02 + 0x04 = 0x06.
        const DWORD first = (m_textColour & 0xFFFFFF) | (static_cast<DWORD>(m_valueType & 3) << 24) |
                            (m_transparent ? 0x04000000u : 0) | (m_altFormat ? 0x08000000u : 0);
        const DWORD second = (m_bkColour & 0xFFFFFF) | (static_cast<DWORD>(m_hAlign & 3) << 24) |
                             (static_cast<DWORD>(m_vAlign & 3) << 26);
        ar << first << second;
        ar << static_cast<SHORT>(m_decimals) << static_cast<SHORT>(m_fontHeight)
           << static_cast<SHORT>(m_fontWidth) << static_cast<SHORT>(m_digits);
        ar << m_lowerLimit << m_upperLimit;
        ar << static_cast<SHORT>(m_fontIndex);
        WriteFontAndMask(ar, m_fontIndex, m_logFont, m_useMask, m_strMask);
        return;
    }
    const int version = GetReportFileVersion();
    DWORD first = 0;
    DWORD second = 0;
    SHORT decimals = 0;
    SHORT height = 0;
    SHORT width = 0;
    SHORT digits = 0;
    SHORT font = 0;
    // Must follow the order of the storing branch. The limits go straight into the members as
    // bits, and the value type from the first word tells how to read them.
    ar >> first >> second >> decimals >> height >> width >> digits >> m_lowerLimit >> m_upperLimit >> font;
    m_textColour = first & 0xFFFFFF;
    m_valueType = static_cast<LONG>((first >> 24) & 3);
    m_transparent = (first & 0x04000000u) ? 1 : 0;
    m_altFormat = (first & 0x08000000u) ? 1 : 0;
    m_bkColour = second & 0xFFFFFF;
    m_hAlign = static_cast<WORD>((second >> 24) & 3);
    m_vAlign = static_cast<WORD>((second >> 26) & 3);
    m_decimals = decimals;
    m_fontHeight = height;
    m_fontWidth = width;
    m_digits = digits;
    m_fontIndex = font;
    ReadFontAndMask(ar, version, m_fontIndex, m_logFont, m_useMask, m_strMask);
    // Values of the time of 16-bit numbers: whole numbers of their low 16 bits.
    if (m_valueType == 0)
    {
        // A stored 0x0000FFFF becomes 0xFFFFFFFF, which is -1 as a long. Since the type is then
        // set to long, a field saved again is not converted a second time.
        m_lowerLimit = static_cast<DWORD>(SignExtendLow16(m_lowerLimit));
        m_upperLimit = static_cast<DWORD>(SignExtendLow16(m_upperLimit));
        m_valueType = kLong;
    }
}

void CValue::CopyFrom(const CKisRect* item)
{
    const auto* other = dynamic_cast<const CValue*>(item);
    if (!other || other == this)
        return;
    CopyBaseFrom(other);
    CopyTextFieldLook(*this, *other);
    m_altFormat = other->m_altFormat;
    m_digits = other->m_digits;
    m_valueType = other->m_valueType;
    m_upperLimit = other->m_upperLimit;
    m_lowerLimit = other->m_lowerLimit;
    m_validity = other->m_validity;
    m_longValues = other->m_longValues;
    m_floatValues = other->m_floatValues;
    m_sampleLong = other->m_sampleLong;
    m_sampleFloat = other->m_sampleFloat;
    m_decimals = other->m_decimals;
    m_useMask = other->m_useMask;
    m_strMask = other->m_strMask;
}

CKisRect* CValue::Clone() const
{
    return new CValue(*this);
}

BOOL CValue::IsTransparent(int) const
{
    return m_transparent != 0;
}

LOGFONT* CValue::GetLogFont(int)
{
    return &m_logFont;
}

void CValue::SetLogFont(int, const LOGFONT* logFont)
{
    if (logFont)
        m_logFont = *logFont;
}

void CValue::SetFont(int, int number)
{
    m_fontIndex = number;
}

void CValue::ProcessRecord(DWORD, DWORD, int kind, int)
{
    const BYTE stateKind = static_cast<BYTE>(kind & 0xFF);
    if (m_pVariable)
    {
        // After a start record every variable is invalid, whatever its own mark says.
        m_validity.push_back(stateKind != 0 ? static_cast<WORD>(m_pVariable->m_noValue & 0xFFFF) : 1);
        // The number is stored even for an invalid row, which keeps its index equal to that of the
        // validity word.
        if (m_valueType == kFloat)
            m_floatValues.push_back(m_pVariable->GetScaledFloat());
        else
            m_longValues.push_back(m_pVariable->GetScaledLong());
        return;
    }
    // Without a variable the call still adds a row, marked invalid, so the row count matches the
    // number of calls.
    m_validity.push_back(1);
    if (m_valueType == kFloat)
        m_floatValues.push_back(0.0f);
    else
        m_longValues.push_back(0);
}

CString CValue::FormatLong(LONG value, BOOL sample) const
{
    return FormatLongNumber(value, NumberFormatOf(), sample);
}

CString CValue::FormatFloat(float value) const
{
    return FormatFloatNumber(value, NumberFormatOf());
}

NumberFormat CValue::NumberFormatOf() const
{
    return NumberFormat{m_digits, m_decimals, m_altFormat, m_useMask, m_strMask};
}

void CValue::GetValueText(CString& text, int row)
{
    text.Empty();
    // Row -1 asks for the first row. Rows outside the list and rows with nonzero validity give
    // empty text.
    if (row == -1)
        row = 0;
    if (row < 0 || row >= static_cast<int>(m_validity.size()) ||
        m_validity[static_cast<std::size_t>(row)] != 0)
        return;
    const auto index = static_cast<std::size_t>(row);
    if (m_valueType == kFloat)
    {
        // The vector can be shorter than the validity list if the type changed after rows were
        // taken; the text then stays empty.
        if (index < m_floatValues.size())
            text = FormatFloat(m_floatValues[index]);
    }
    else if (index < m_longValues.size())
        text = FormatLong(m_longValues[index], FALSE);
}

void CValue::ClearResults()
{
    // Swapping with an empty temporary gives the memory back, where clear would keep the capacity.
    std::vector<WORD>().swap(m_validity);
    std::vector<LONG>().swap(m_longValues);
    std::vector<float>().swap(m_floatValues);
}

void CValue::SetValueType(LONG type)
{
    if (type == kLong && m_valueType == kFloat)
    {
        // The bits are read as a float first: a limit of 100.7 becomes 100.
        m_lowerLimit = static_cast<DWORD>(TruncateToLong(std::bit_cast<float>(m_lowerLimit)));
        m_upperLimit = static_cast<DWORD>(TruncateToLong(std::bit_cast<float>(m_upperLimit)));
    }
    else if (type == kFloat && m_valueType != kFloat)
    {
        // Read as signed before the conversion, so 0xFFFFFFFF becomes -1.0 and not about 4.29
        // billion. Longs beyond 2^24 may be rounded.
        m_lowerLimit = std::bit_cast<DWORD>(static_cast<float>(static_cast<LONG>(m_lowerLimit)));
        m_upperLimit = std::bit_cast<DWORD>(static_cast<float>(static_cast<LONG>(m_upperLimit)));
    }
    // Assigned last, because the branches above need the old type. A type other than these two is
    // ignored.
    if (type == kLong || type == kFloat)
        m_valueType = type;
}

void CValue::Draw(CDC* dc, CView*, int divisor)
{
    const RECT rect = DivideRect(m_rect, divisor);
    // TRUE marks the long as a sample, whereas GetValueText passes FALSE for a row.
    const CString sample =
        m_valueType == kFloat ? FormatFloat(m_sampleFloat) : FormatLong(m_sampleLong, TRUE);
    DrawItemText(dc, rect, sample, m_fontIndex,
                 DT_SINGLELINE | DT_WORDBREAK | DT_NOPREFIX | HorzAlignFormat(m_hAlign) |
                     VertAlignFormat(m_vAlign),
                 m_textColour, m_bkColour, m_transparent);
}

BOOL CValue::EditProperties(CWnd* parent, int)
{
    return EditTextField<CValuePropDlg>(*this, parent);
}

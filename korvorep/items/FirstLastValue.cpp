// The first/last value field: the records it takes, its texts, its stored form in every version
// and its drawing.
#include "korvorep/items/FirstLastValue.h"

#include "korvorep/core/EvalState.h"
#include "korvorep/core/ItemServices.h"
#include "korvorep/core/PMaker.h"
#include "korvorep/core/ReportState.h"
#include "korvorep/items/FirstLastValueDlg.h"
#include "korvorep/items/ItemCondition.h"
#include "korvorep/items/ItemText.h"
#include "korvorep/items/TextFieldControls.h"
#include "korvorep/items/TextFieldLook.h"
#include "korvorep/items/TextFieldRecord.h"

#include "korvo/util/DrawPrimitives.h"
#include "korvo/util/LocaleTime.h"
#include "korvo/util/LocaleTimeSpan.h"

#include "platform/base/Archive.h"

#include <bit>

// Keeps the first and the latest reading of one variable during an evaluation and turns them into
// the text that a report field prints. ProcessRecord collects the readings, and m_firstTime == 0
// is the sign that none has been taken, which is why ClearResults resets that member alone.
// FormatValue then combines m_selector, which picks first, last or difference, with m_outputMode,
// which picks the form. The value type decides whether the long or the float members are filled
// and read. Serialize stores the settings without the results, in a layout that depends on the
// file version.
IMPLEMENT_SERIAL_EXPLICIT(CFirstLastValue, CKisRect, 0)

namespace
{
// The first stored word holds the text colour in bits 0 to 23, the value type in bits 24 and 25,
// and these three flags above them.
constexpr DWORD kTransparentBit = 0x04000000u;
constexpr DWORD kAltFormatBit = 0x08000000u;
constexpr DWORD kFallingBit = 0x10000000u;
// Files up to it hold neither the falling-counter flag nor the overflow values.
constexpr int kLastWithoutOverflow = 205;
// Files from the one after it up to this one hold a word before the overflow values.
constexpr int kLastWithExtraWord = 249;
// Files after it hold the table.
constexpr int kLastWithoutTable = 310;
// A record that catches although the values are not current.
constexpr int kKindCatchAlways = 0x10;
} // namespace

CFirstLastValue::CFirstLastValue()
{
    SetDefaultLogFont(&m_logFont);
    // One text and no threshold is the smallest valid table: there is one threshold fewer than
    // texts throughout.
    m_texts.Add(CString());
    m_pResultSource = this;
}

CFirstLastValue::CFirstLastValue(const CFirstLastValue& other) : CKisRect(other)
{
    CopyFrom(&other);
    m_pResultSource = this;
}

CFirstLastValue::~CFirstLastValue() = default;

void CFirstLastValue::Serialize(CArchive& ar)
{
    CKisRect::Serialize(ar);
    if (ar.IsStoring())
    {
        // A transparent float field with text colour 0x0000FF and the other flags off gives
        // 0x060000FF: type 2 in bit 25 and the transparent flag in bit 26.
        const DWORD first = (m_textColour & 0xFFFFFF) | (static_cast<DWORD>(m_valueType & 3) << 24) |
                            (m_transparent ? kTransparentBit : 0) | (m_altFormat ? kAltFormatBit : 0) |
                            (m_fallingCounter ? kFallingBit : 0);
        // Four two-bit numbers sit above the colour. The defaults, white with both alignments 2
        // and mode and selector 0, give 0x0AFFFFFF.
        const DWORD second = (m_bkColour & 0xFFFFFF) | (static_cast<DWORD>(m_hAlign & 3) << 24) |
                             (static_cast<DWORD>(m_vAlign & 3) << 26) |
                             (static_cast<DWORD>(m_outputMode & 3) << 28) |
                             (static_cast<DWORD>(m_selector & 3) << 30);
        ar << first << second << m_overflowLong << m_overflowFloat;
        // These are stored in 16 bits, so a value outside -32768 to 32767 would not come back
        // unchanged.
        ar << static_cast<SHORT>(m_decimals) << static_cast<SHORT>(m_fontHeight)
           << static_cast<SHORT>(m_fontWidth) << static_cast<SHORT>(m_digits)
           << static_cast<SHORT>(m_fontIndex);
        m_thresholds.Serialize(ar);
        m_texts.Serialize(ar);
        WriteFontAndMask(ar, m_fontIndex, m_logFont, m_useMask, m_strMask);
        return;
    }
    // Everything is read before the field takes any of it: a bad table leaves it as it was.
    const int version = GetReportFileVersion();
    DWORD first = 0;
    DWORD second = 0;
    LONG overflowLong = 0;
    float overflowFloat = 0.0f;
    ar >> first >> second;
    if (version > kLastWithoutOverflow)
    {
        // Versions 206 to 249 have this word in the stream; without reading it the overflow values
        // would start two bytes too early. Older files skip the whole block and keep both overflow
        // values at zero.
        if (version <= kLastWithExtraWord)
        {
            WORD skipped = 0;
            ar >> skipped;
        }
        ar >> overflowLong >> overflowFloat;
    }
    SHORT decimals = 0;
    SHORT height = 0;
    SHORT width = 0;
    SHORT digits = 0;
    SHORT font = 0;
    ar >> decimals >> height >> width >> digits >> font;
    CFloatArray thresholds;
    CStringArray texts;
    if (version > kLastWithoutTable)
    {
        thresholds.Serialize(ar);
        texts.Serialize(ar);
        // Threshold i separates text i from text i + 1, so three texts need exactly two
        // thresholds. The test stands before the first assignment to a member of this class.
        if (texts.GetSize() < 1 || thresholds.GetSize() != texts.GetSize() - 1)
            throw CArchiveException(CArchiveException::generic, ar.m_strFileName);
    }
    else
        texts.Add(CString());
    // Starts from the present font, so whatever ReadFontAndMask does not set stays as it was.
    LOGFONT logFont = m_logFont;
    LONG useMask = 0;
    CString mask;
    ReadFontAndMask(ar, version, font, logFont, useMask, mask);

    m_textColour = first & 0xFFFFFF;
    m_valueType = static_cast<LONG>((first >> 24) & 3);
    // A stored type of 0 is taken as whole numbers.
    if (m_valueType == 0)
        m_valueType = kLong;
    m_transparent = (first & kTransparentBit) ? 1 : 0;
    m_altFormat = (first & kAltFormatBit) ? 1 : 0;
    // Files up to version 205 have no such flag, so their counters count as falling whatever the
    // bit says.
    m_fallingCounter = version > kLastWithoutOverflow ? ((first & kFallingBit) ? 1 : 0) : 1;
    m_bkColour = second & 0xFFFFFF;
    m_hAlign = static_cast<WORD>((second >> 24) & 3);
    m_vAlign = static_cast<WORD>((second >> 26) & 3);
    m_outputMode = static_cast<WORD>((second >> 28) & 3);
    m_selector = static_cast<WORD>((second >> 30) & 3);
    m_overflowLong = overflowLong;
    m_overflowFloat = overflowFloat;
    m_decimals = decimals;
    m_fontHeight = height;
    m_fontWidth = width;
    m_digits = digits;
    m_fontIndex = font;
    m_thresholds.Copy(thresholds);
    m_texts.Copy(texts);
    m_logFont = logFont;
    m_useMask = useMask;
    m_strMask = mask;
}

void CFirstLastValue::CopyFrom(const CKisRect* item)
{
    // A null item or one of another type ends here without a change, as does copying a field onto
    // itself.
    const auto* other = dynamic_cast<const CFirstLastValue*>(item);
    if (!other || other == this)
        return;
    CopyTextFieldLook(*this, *other);
    m_altFormat = other->m_altFormat;
    m_fallingCounter = other->m_fallingCounter;
    m_digits = other->m_digits;
    m_selector = other->m_selector;
    m_outputMode = other->m_outputMode;
    m_firstTime = other->m_firstTime;
    m_lastTime = other->m_lastTime;
    m_thresholds.Copy(other->m_thresholds);
    m_texts.Copy(other->m_texts);
    m_firstLong = other->m_firstLong;
    m_overflowLong = other->m_overflowLong;
    m_firstFloat = other->m_firstFloat;
    m_overflowFloat = other->m_overflowFloat;
    m_valueType = other->m_valueType;
    m_decimals = other->m_decimals;
    m_useMask = other->m_useMask;
    m_strMask = other->m_strMask;
    CopyBaseFrom(other);
    // Set after CopyBaseFrom, so the field refers to itself whatever the base copy did.
    m_pResultSource = this;
}

CKisRect* CFirstLastValue::Clone() const
{
    return new CFirstLastValue(*this);
}

void CFirstLastValue::SetLogFont(int, const LOGFONT* logFont)
{
    if (logFont)
        m_logFont = *logFont;
}

// Thresholds are 32-bit patterns that mean a LONG or a float depending on m_valueType, so a switch
// has to rewrite them: a whole 5 becomes the pattern 0x40A00000 of 5.0f. Going to whole numbers
// loses fractions, and going to float rounds large numbers, such as 16777217 to 16777216. Setting
// the present type again converts nothing.
void CFirstLastValue::SetValueType(LONG type)
{
    if (type == kLong && m_valueType == kFloat)
    {
        for (int i = 0; i < m_thresholds.GetSize(); ++i)
            m_thresholds.SetAt(i, static_cast<DWORD>(FloatToLongTruncated(m_thresholds.GetFloat(i))));
        m_overflowLong = FloatToLongTruncated(m_overflowFloat);
    }
    else if (type == kFloat && m_valueType == kLong)
    {
        for (int i = 0; i < m_thresholds.GetSize(); ++i)
            m_thresholds.SetAt(
                i, std::bit_cast<DWORD>(static_cast<float>(static_cast<LONG>(m_thresholds.GetAt(i)))));
        m_overflowFloat = static_cast<float>(m_overflowLong);
    }
    m_valueType = type;
}

void CFirstLastValue::ProcessRecord(DWORD time, DWORD, int kind, int)
{
    if (!m_pVariable || m_pVariable->IsInvalid())
        return;
    // Only the low byte of the kind counts here, so 0x0110 passes as 0x10 does.
    if (IsSnapshotStale() && (kind & 0xFF) != kKindCatchAlways)
        return;
    // Has to be taken before m_firstTime is set below. The first reading fills both ends, so a
    // single record gives a difference of 0. Later calls move the last end alone, which makes the
    // order of the calls decide what is last, not a comparison of times.
    const BOOL fresh = m_firstTime == 0;
    if (IsFloat())
    {
        m_lastFloat = m_pVariable->GetScaledFloat();
        if (fresh)
            m_firstFloat = m_lastFloat;
    }
    else
    {
        m_lastLong = m_pVariable->GetScaledLong();
        if (fresh)
            m_firstLong = m_lastLong;
    }
    if (fresh)
        m_firstTime = time;
    m_lastTime = time;
}

NumberFormat CFirstLastValue::NumberFormatOf() const
{
    return NumberFormat{m_digits, m_decimals, m_altFormat, m_useMask, m_strMask};
}

void CFirstLastValue::GetValueText(CString& text, int)
{
    text.Empty();
    if (!m_pVariable)
        return;
    FormatValue(text);
}

void CFirstLastValue::FormatValue(CString& text) const
{
    text.Empty();
    if (m_firstTime == 0)
        return;
    // The difference of whole numbers wraps as the counter it stands for does.
    LONG longValue = m_selector == kFirst ? m_firstLong : m_lastLong;
    float floatValue = m_selector == kFirst ? m_firstFloat : m_lastFloat;
    if (m_selector == kDifference)
    {
        // Unsigned subtraction is defined on overflow: from 2147483647 to -2147483648 the result
        // is 1.
        longValue = static_cast<LONG>(static_cast<DWORD>(m_lastLong) - static_cast<DWORD>(m_firstLong));
        floatValue = m_lastFloat - m_firstFloat;
        // A difference against the counting direction means that the counter ran over, and the
        // overflow value is added once. Rising from 950 to 20 with 1000 gives -930 + 1000 = 70;
        // falling from 20 to 950 with -1000 gives 930 - 1000 = -70.
        if (m_fallingCounter ? longValue > 0 : longValue < 0)
            longValue = static_cast<LONG>(static_cast<DWORD>(longValue) + static_cast<DWORD>(m_overflowLong));
        if (m_fallingCounter ? floatValue > 0.0f : floatValue < 0.0f)
            floatValue += m_overflowFloat;
    }
    switch (m_outputMode)
    {
    case kModeDate:
    case kModeTime:
        if (m_selector == kDifference)
        {
            // Both times are widened first, so a last time before the first gives a negative span
            // and not a huge one.
            const CLocaleTimeSpan span(static_cast<LONGLONG>(m_lastTime) -
                                       static_cast<LONGLONG>(m_firstTime));
            text = m_outputMode == kModeDate ? span.FormatDays() : span.FormatTime(TRUE, TRUE, FALSE);
        }
        else
        {
            const DWORD moment = m_selector == kFirst ? m_firstTime : m_lastTime;
            // The mask alone decides the form here, so the date and time modes print the same text
            // when it is on.
            if (m_useMask)
                FormatLongToString(text, static_cast<LONG>(moment), m_strMask);
            else if (m_outputMode == kModeDate)
                text = CLocaleTime(static_cast<LONGLONG>(moment)).FormatDate();
            else
                text = CLocaleTime(static_cast<LONGLONG>(moment)).FormatTime(TRUE, TRUE, FALSE, FALSE);
        }
        break;
    case kModeValue:
        text = IsFloat() ? FormatFloatNumber(floatValue, NumberFormatOf())
                         : FormatLongNumber(longValue, NumberFormatOf(), TRUE);
        break;
    case kModeTable: {
        int index = -1;
        // Searching from the top finds the highest threshold strictly below the value, which needs
        // ascending thresholds. With 10 and 20, a value of 15 picks text 1 and 25 picks text 2,
        // while 10 itself still belongs to text 0. With no match index stays -1 and text 0 is
        // printed.
        for (int i = static_cast<int>(m_thresholds.GetSize()) - 1; i >= 0; --i)
        {
            const BOOL below = IsFloat() ? m_thresholds.GetFloat(i) < floatValue
                                         : static_cast<LONG>(m_thresholds.GetAt(i)) < longValue;
            if (below)
            {
                index = i;
                break;
            }
        }
        if (index + 1 < m_texts.GetSize())
            text = m_texts.GetAt(index + 1);
        break;
    }
    default:
        break;
    }
}

void CFirstLastValue::Draw(CDC* dc, CView*, int divisor)
{
    DrawFieldCaption(*this, dc, divisor);
}

BOOL CFirstLastValue::EditProperties(CWnd* parent, int)
{
    return EditTextField<CFirstLastValueDlg>(*this, parent);
}

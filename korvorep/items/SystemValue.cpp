// The system value field: its stored form, the texts of its facts and its drawing.
#include "korvorep/items/SystemValue.h"

#include "korvorep/core/ItemServices.h"
#include "korvorep/core/ReportState.h"
#include "korvorep/items/ItemText.h"
#include "korvorep/items/SystemValuePropDlg.h"
#include "korvorep/items/TextFieldControls.h"
#include "korvorep/items/TextFieldLook.h"
#include "korvorep/items/TextFieldRecord.h"

#include "korvo/util/DrawPrimitives.h"
#include "korvo/util/LocaleTime.h"
#include "korvo/util/LocaleTimeSpan.h"

#include "platform/base/Archive.h"

// Prints one of twelve facts about an evaluation, chosen by m_shownFact. The facts are plain
// members that are copied between fields but not written to the archive. A field starts as its own
// result source, and ShareResultsWith can point it at another system value field. GetValueText
// then takes the facts from that source but the choice of fact and the mask from this field. Draw
// shows only the type name in the field's look.
IMPLEMENT_SERIAL_EXPLICIT(CSystemValue, CKisRect, 0)

namespace
{
// These flags lie just above the 24 bits of the text colour, so colour and flags share one DWORD.
constexpr DWORD kTransparentBit = 0x01000000u;
constexpr DWORD kSpareBit = 0x02000000u;
} // namespace

CSystemValue::CSystemValue()
{
    SetDefaultLogFont(&m_logFont);
    m_pResultSource = this;
}

CSystemValue::CSystemValue(const CSystemValue& other) : CKisRect(other)
{
    CopyFrom(&other);
    // Set again after CopyFrom, so a clone reads its own facts even when the copied field was
    // sharing another's.
    m_pResultSource = this;
}

CSystemValue::~CSystemValue() = default;

// Two DWORDs carry the colours, flags, alignments and fact, then come four SHORTs, then the font
// and mask. Both branches must keep this order and these widths.
void CSystemValue::Serialize(CArchive& ar)
{
    CKisRect::Serialize(ar);
    if (ar.IsStoring())
    {
        const DWORD first =
            (m_textColour & 0xFFFFFF) | (m_transparent ? kTransparentBit : 0) | (m_spareFlag ? kSpareBit : 0);
        // Bits 24-25 hold the horizontal alignment, 26-27 the vertical one and 28-31 the fact.
        // White with both alignments 2 and fact 6 gives 0x6AFFFFFF.
        const DWORD second = (m_bkColour & 0xFFFFFF) | (static_cast<DWORD>(m_hAlign & 3) << 24) |
                             (static_cast<DWORD>(m_vAlign & 3) << 26) |
                             (static_cast<DWORD>(m_shownFact & 15) << 28);
        ar << first << second;
        ar << static_cast<SHORT>(m_fontIndex) << static_cast<SHORT>(m_fontHeight)
           << static_cast<SHORT>(m_fontWidth) << static_cast<SHORT>(m_spareNumber);
        WriteFontAndMask(ar, m_fontIndex, m_logFont, m_useMask, m_strMask);
        return;
    }
    const int version = GetReportFileVersion();
    DWORD first = 0;
    DWORD second = 0;
    SHORT font = 0;
    SHORT height = 0;
    SHORT width = 0;
    SHORT spare = 0;
    ar >> first >> second >> font >> height >> width >> spare;
    m_textColour = first & 0xFFFFFF;
    m_transparent = (first & kTransparentBit) ? 1 : 0;
    m_spareFlag = (first & kSpareBit) ? 1 : 0;
    m_bkColour = second & 0xFFFFFF;
    m_hAlign = static_cast<WORD>((second >> 24) & 3);
    m_vAlign = static_cast<WORD>((second >> 26) & 3);
    // Four bits can hold 0 to 15 but facts end at 11; FormatFact gives an empty text for 12 to 15.
    m_shownFact = static_cast<WORD>((second >> 28) & 15);
    // The index must be set before ReadFontAndMask, which is handed it.
    m_fontIndex = font;
    m_fontHeight = height;
    m_fontWidth = width;
    m_spareNumber = spare;
    ReadFontAndMask(ar, version, m_fontIndex, m_logFont, m_useMask, m_strMask);
}

void CSystemValue::CopyFrom(const CKisRect* item)
{
    const auto* other = dynamic_cast<const CSystemValue*>(item);
    if (!other || other == this)
        return;
    CopyTextFieldLook(*this, *other);
    m_spareFlag = other->m_spareFlag;
    m_spareNumber = other->m_spareNumber;
    m_shownFact = other->m_shownFact;
    m_fileNumber = other->m_fileNumber;
    m_intervalStart = other->m_intervalStart;
    m_intervalEnd = other->m_intervalEnd;
    m_archiveBegin = other->m_archiveBegin;
    m_archiveEnd = other->m_archiveEnd;
    for (int i = 0; i < 4; ++i)
        m_texts[i] = other->m_texts[i];
    m_useMask = other->m_useMask;
    m_strMask = other->m_strMask;
    CopyBaseFrom(other);
    // A field that is its own result item stays so: never a pointer to the copied field.
    if (other->m_pResultSource == other)
        m_pResultSource = this;
}

CKisRect* CSystemValue::Clone() const
{
    return new CSystemValue(*this);
}

void CSystemValue::SetLogFont(int, const LOGFONT* logFont)
{
    if (logFont)
        m_logFont = *logFont;
}

// A null item, another type of item or the field itself is ignored, so the present source stays.
// The item's facts are not copied: GetValueText reads them through the pointer, so the item must
// outlive its use here.
void CSystemValue::ShareResultsWith(CKisRect* item)
{
    // Only a system value field has facts to share.
    if (!dynamic_cast<CSystemValue*>(item) || item == this)
        return;
    m_pResultSource = item;
    m_flags = static_cast<BYTE>(m_flags | kHasResultSource);
}

CString CSystemValue::FormatFact(int fact, const CSystemValue& facts) const
{
    CString text;
    auto timeOfDay = [&](DWORD time) {
        if (m_useMask)
            FormatLongToString(text, static_cast<LONG>(time), m_strMask);
        else
            text = CLocaleTime(static_cast<LONGLONG>(time)).FormatTime(TRUE, TRUE, FALSE, FALSE);
    };
    // Durations in whole hours: a day and more is not folded into the hours of one day.
    auto duration = [&](DWORD from, DWORD to) {
        // Both ends are widened before the subtraction, so an end before the start gives a
        // negative span: 100 to 40 is -60 and does not wrap round as a DWORD would.
        text = CLocaleTimeSpan(static_cast<LONGLONG>(to) - static_cast<LONGLONG>(from))
                   .FormatTime(TRUE, TRUE, TRUE);
    };
    switch (fact)
    {
    case 0:
        timeOfDay(facts.m_archiveBegin);
        break;
    case 1:
        timeOfDay(facts.m_archiveEnd);
        break;
    case 2:
        duration(facts.m_archiveBegin, facts.m_archiveEnd);
        break;
    case 3:
        timeOfDay(facts.m_intervalStart);
        break;
    case 4:
        timeOfDay(facts.m_intervalEnd);
        break;
    case 5:
        duration(facts.m_intervalStart, facts.m_intervalEnd);
        break;
    case 6:
        // The mask gets the same raw time value as for the moments; only the unmasked form
        // differs, giving the date in place of the time of day.
        if (m_useMask)
            FormatLongToString(text, static_cast<LONG>(facts.m_intervalStart), m_strMask);
        else
            text = CLocaleTime(static_cast<LONGLONG>(facts.m_intervalStart)).FormatShortDate();
        break;
    case 7:
        // A number of 0 means none and leaves the text empty. Any other is printed as a character,
        // so 65 gives "A".
        if (facts.m_fileNumber != 0)
            text.Format("%c", facts.m_fileNumber);
        break;
    case 8:
    case 9:
    case 10:
    case 11:
        // Facts 8 to 11 map to m_texts[0] to m_texts[3]; fact 10 reads m_texts[2].
        text = facts.m_texts[fact - 8];
        break;
    default:
        // A fact that a damaged document names and no field has prints nothing.
        break;
    }
    return text;
}

void CSystemValue::GetValueText(CString& text, int)
{
    // A null source, or one of another type, falls back to this field's own facts.
    const auto* source = dynamic_cast<const CSystemValue*>(m_pResultSource);
    text = FormatFact(m_shownFact, source ? *source : *this);
}

void CSystemValue::Draw(CDC* dc, CView*, int divisor)
{
    DrawItemText(dc, DivideRect(m_rect, divisor), GetTypeName(), m_fontIndex,
                 DT_SINGLELINE | DT_WORDBREAK | DT_NOPREFIX | HorzAlignFormat(m_hAlign) |
                     VertAlignFormat(m_vAlign),
                 m_textColour, m_bkColour, m_transparent);
}

BOOL CSystemValue::EditProperties(CWnd* parent, int)
{
    return EditTextField<CSystemValuePropDlg>(*this, parent);
}

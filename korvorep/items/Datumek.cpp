// The date field: its stored form, the text of its moment and its drawing.
#include "korvorep/items/Datumek.h"

#include "korvorep/core/ItemServices.h"
#include "korvorep/core/ReportState.h"
#include "korvorep/items/DatumekPropDlg.h"
#include "korvorep/items/ItemText.h"
#include "korvorep/items/TextFieldControls.h"
#include "korvorep/items/TextFieldLook.h"
#include "korvorep/items/TextFieldRecord.h"

#include "korvo/util/DrawPrimitives.h"
#include "korvo/util/LocaleTime.h"

#include "platform/base/Archive.h"

// Turns a moment held as a 32-bit number into text. Output and layout take separate paths to it:
// GetValueText reads the clock once and keeps the moment, while Draw reads the clock anew and
// leaves the kept one alone. Both end in FormatMoment, so mask and settings apply to them alike.
// Serialize packs the colours and switches into two DWORDs and hands the font and mask to shared
// helpers, and its reading half must follow the order of its writing half.
IMPLEMENT_SERIAL_EXPLICIT(CDatumek, CKisRect, 0)

namespace
{
constexpr DWORD kKindBit = 0x01000000u;
constexpr DWORD kTransparentBit = 0x02000000u;
constexpr DWORD kLongDateBit = 0x04000000u;
constexpr DWORD kSecondsBit = 0x08000000u;

DWORD CurrentMoment()
{
    return static_cast<DWORD>(CLocaleTime::GetCurrentTime().GetTime());
}
} // namespace

CDatumek::CDatumek()
{
    SetDefaultLogFont(&m_logFont);
}

CDatumek::CDatumek(const CDatumek& other) : CKisRect(other)
{
    CopyFrom(&other);
}

CDatumek::~CDatumek() = default;

void CDatumek::Serialize(CArchive& ar)
{
    CKisRect::Serialize(ar);
    if (ar.IsStoring())
    {
        // A colour needs only the low 24 bits, so the top byte is free for the switches. Red text
        // (0x0000FF) for a time of day with seconds is stored as 0x01000000 + 0x08000000 + 0xFF =
        // 0x090000FF.
        const DWORD first = (m_textColour & 0xFFFFFF) | ((m_kind & 1) ? kKindBit : 0) |
                            (m_transparent ? kTransparentBit : 0) | (m_longDate ? kLongDateBit : 0) |
                            (m_withSeconds ? kSecondsBit : 0);
        // Each alignment takes two bits above the colour: white with both alignments at 2 gives
        // 0x0AFFFFFF.
        const DWORD second = (m_bkColour & 0xFFFFFF) | (static_cast<DWORD>(m_hAlign & 3) << 24) |
                             (static_cast<DWORD>(m_vAlign & 3) << 26);
        ar << first << second;
        // These are kept as signed 16-bit values, so a font index of -1 comes back as -1 when the
        // SHORT is widened again.
        ar << static_cast<SHORT>(m_fontHeight) << static_cast<SHORT>(m_fontWidth)
           << static_cast<SHORT>(m_fontIndex);
        WriteFontAndMask(ar, m_fontIndex, m_logFont, m_useMask, m_strMask);
        return;
    }
    const int version = GetReportFileVersion();
    DWORD first = 0;
    DWORD second = 0;
    SHORT height = 0;
    SHORT width = 0;
    SHORT font = 0;
    ar >> first >> second >> height >> width >> font;
    m_textColour = first & 0xFFFFFF;
    m_kind = (first & kKindBit) ? kTimeOfDay : kDate;
    m_transparent = (first & kTransparentBit) ? 1 : 0;
    m_longDate = (first & kLongDateBit) ? 1 : 0;
    m_withSeconds = (first & kSecondsBit) ? 1 : 0;
    m_bkColour = second & 0xFFFFFF;
    m_hAlign = static_cast<WORD>((second >> 24) & 3);
    m_vAlign = static_cast<WORD>((second >> 26) & 3);
    m_fontHeight = height;
    m_fontWidth = width;
    m_fontIndex = font;
    // The index must be set before this call, because the helper is given it just as the writing
    // side was.
    ReadFontAndMask(ar, version, m_fontIndex, m_logFont, m_useMask, m_strMask);
}

void CDatumek::CopyFrom(const CKisRect* item)
{
    // An item of another type, a null pointer or the field itself leaves everything as it was.
    const auto* other = dynamic_cast<const CDatumek*>(item);
    if (!other || other == this)
        return;
    CopyTextFieldLook(*this, *other);
    m_longDate = other->m_longDate;
    m_withSeconds = other->m_withSeconds;
    m_kind = other->m_kind;
    m_momentTaken = other->m_momentTaken;
    m_useMask = other->m_useMask;
    m_strMask = other->m_strMask;
    CopyBaseFrom(other);
}

CKisRect* CDatumek::Clone() const
{
    return new CDatumek(*this);
}

void CDatumek::SetLogFont(int, const LOGFONT* logFont)
{
    if (logFont)
        m_logFont = *logFont;
}

// The mask comes first: while it is on, the kind and the date and seconds settings are not looked
// at. Without it, a kind other than the two known ones gives an empty text.
CString CDatumek::FormatMoment(DWORD moment) const
{
    CString text;
    if (m_useMask)
    {
        FormatLongToString(text, static_cast<LONG>(moment), m_strMask);
        return text;
    }
    const CLocaleTime time(static_cast<LONGLONG>(moment));
    if (m_kind == kDate)
        text = m_longDate ? time.FormatLongDate() : time.FormatShortDate();
    else if (m_kind == kTimeOfDay)
        text = time.FormatTime(TRUE, m_withSeconds != 0, FALSE, FALSE);
    return text;
}

void CDatumek::GetValueText(CString& text, int)
{
    // Fixed on the first call: every page of the run shows the same moment.
    if (!m_momentTaken)
    {
        m_shownMoment = CurrentMoment();
        m_momentTaken = 1;
    }
    text = FormatMoment(m_shownMoment);
}

void CDatumek::Draw(CDC* dc, CView*, int divisor)
{
    const RECT rect = DivideRect(m_rect, divisor);
    // Stays empty while the field has no document font (index -1).
    CString text;
    // The current time on every repaint; the run's moment, once taken, is left as it is, so a
    // repaint during a print never changes the pages still to come.
    if (m_fontIndex != -1)
        text = FormatMoment(CurrentMoment());
    DrawItemText(dc, rect, text, m_fontIndex,
                 DT_SINGLELINE | DT_WORDBREAK | DT_NOPREFIX | HorzAlignFormat(m_hAlign) |
                     VertAlignFormat(m_vAlign),
                 m_textColour, m_bkColour, m_transparent);
}

BOOL CDatumek::EditProperties(CWnd* parent, int)
{
    return EditTextField<CDatumekPropDlg>(*this, parent);
}

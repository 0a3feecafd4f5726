// The static text: its stored form, its copy and its drawing as the text cell draws.
#include "korvorep/items/Text.h"

#include "korvorep/core/ReportState.h"
#include "korvorep/core/StoredLogFont.h"
#include "korvorep/items/ItemText.h"
#include "korvorep/items/TextFieldControls.h"
#include "korvorep/items/TextFieldLook.h"
#include "korvorep/items/TextPropDlg.h"

#include "korvo/util/DrawPrimitives.h"
#include "korvo/util/StoredObjects.h"

#include "platform/base/Archive.h"

// Carries a fixed text through storing, copying, drawing and editing. Serialize packs the look
// into one number and reads the record back in the order it was written. Clone goes through the
// copy constructor into CopyFrom, and EditProperties edits such a clone and takes it back by
// CopyFrom, so a field left out there is lost in copies and edits alike.
IMPLEMENT_SERIAL_EXPLICIT(CText, CKisRect, 0)

namespace
{
constexpr DWORD kTransparentBit = 0x10000000u;
constexpr DWORD kSingleLineBit = 0x20000000u;
} // namespace

CText::CText()
{
    SetDefaultLogFont(&m_logFont);
}

CText::CText(const CText& other) : CKisRect(other)
{
    // Inside a constructor this call reaches CText's own CopyFrom, which copies the base part once
    // more together with the fields.
    CopyFrom(&other);
}

CText::~CText() = default;

void CText::Serialize(CArchive& ar)
{
    CKisRect::Serialize(ar);
    if (ar.IsStoring())
    {
        // Black text with both alignments 2, opaque and single-line gives 0x02000000 + 0x08000000
        // + 0x20000000 = 0x2A000000. The masks keep each value within its own bits.
        const DWORD first = (m_textColour & 0xFFFFFF) | (static_cast<DWORD>(m_hAlign & 3) << 24) |
                            (static_cast<DWORD>(m_vAlign & 3) << 26) | (m_transparent ? kTransparentBit : 0) |
                            (m_singleLine ? kSingleLineBit : 0);
        ar << first << static_cast<DWORD>(m_bkColour);
        ar << static_cast<SHORT>(m_fontHeight) << static_cast<SHORT>(m_fontWidth);
        ar << m_strText;
        ar << static_cast<SHORT>(m_fontIndex) << m_groupMode;
        // The reader tests the index it has just read in the same way, so the two conditions must
        // stay alike.
        if (m_fontIndex == -1)
            WriteStoredLogFont(ar, m_logFont);
        return;
    }
    const int version = GetReportFileVersion();
    DWORD first = 0;
    DWORD second = 0;
    SHORT height = 0;
    SHORT width = 0;
    // Signed, so that a stored 0xFFFF comes back as -1, the mark of an own font, and not as 65535.
    SHORT font = 0;
    ar >> first >> second >> height >> width >> m_strText;
    RequireStoredText(ar, m_strText);
    ar >> font >> m_groupMode;
    m_textColour = first & 0xFFFFFF;
    m_hAlign = static_cast<WORD>((first >> 24) & 3);
    m_vAlign = static_cast<WORD>((first >> 26) & 3);
    m_transparent = (first & kTransparentBit) ? 1 : 0;
    m_singleLine = (first & kSingleLineBit) ? 1 : 0;
    m_bkColour = second;
    m_fontHeight = height;
    m_fontWidth = width;
    m_fontIndex = font;
    if (m_fontIndex == -1)
        m_logFont = ReadStoredLogFont(ar, version >= kWideLogFontVersion);
}

void CText::CopyFrom(const CKisRect* item)
{
    // A null, an item of another type or the text itself leaves everything unchanged.
    const auto* other = dynamic_cast<const CText*>(item);
    if (!other || other == this)
        return;
    CopyBaseFrom(other);
    m_strText = other->m_strText;
    CopyTextFieldLook(*this, *other);
    m_singleLine = other->m_singleLine;
    m_groupMode = other->m_groupMode;
}

CKisRect* CText::Clone() const
{
    return new CText(*this);
}

void CText::SetLogFont(int, const LOGFONT* logFont)
{
    if (logFont)
        m_logFont = *logFont;
}

void CText::GetValueText(CString& text, int)
{
    text = m_strText;
}

void CText::Draw(CDC* dc, CView*, int divisor)
{
    // Exactly as the text cell that the engine prints it as.
    DrawItemText(dc, DivideRect(m_rect, divisor), m_strText, m_fontIndex,
                 TextCellFormat(m_hAlign, m_vAlign, m_singleLine), m_textColour, m_bkColour, m_transparent);
}

BOOL CText::EditProperties(CWnd* parent, int)
{
    return EditTextField<CTextPropDlg>(*this, parent);
}

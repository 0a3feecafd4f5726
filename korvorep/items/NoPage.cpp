// The page number item: its stored form, its copy and its drawing.
#include "korvorep/items/NoPage.h"

#include "korvorep/core/ReportState.h"
#include "korvorep/core/StoredLogFont.h"
#include "korvorep/items/ItemText.h"
#include "korvorep/items/NoPagePropDlg.h"
#include "korvorep/items/TextFieldControls.h"
#include "korvorep/items/TextFieldLook.h"

#include "korvo/util/DrawPrimitives.h"

#include "platform/base/Archive.h"

IMPLEMENT_SERIAL_EXPLICIT(CNoPage, CKisRect, 0)

namespace
{
constexpr DWORD kTransparentBit = 0x10000000u;
} // namespace

CNoPage::CNoPage()
{
    SetDefaultLogFont(&m_logFont);
}

CNoPage::CNoPage(const CNoPage& other) : CKisRect(other)
{
    CopyFrom(&other);
}

CNoPage::~CNoPage() = default;

void CNoPage::Serialize(CArchive& ar)
{
    CKisRect::Serialize(ar);
    if (ar.IsStoring())
    {
        const DWORD first = (m_textColour & 0xFFFFFF) | (static_cast<DWORD>(m_hAlign & 3) << 24) |
                            (static_cast<DWORD>(m_vAlign & 3) << 26) | (m_transparent ? kTransparentBit : 0);
        ar << first << static_cast<DWORD>(m_bkColour);
        ar << static_cast<SHORT>(m_fontHeight) << static_cast<SHORT>(m_fontWidth)
           << static_cast<SHORT>(m_fontIndex);
        if (m_fontIndex == -1)
            WriteStoredLogFont(ar, m_logFont);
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
    m_hAlign = static_cast<WORD>((first >> 24) & 3);
    m_vAlign = static_cast<WORD>((first >> 26) & 3);
    m_transparent = (first & kTransparentBit) ? 1 : 0;
    m_bkColour = second;
    m_fontHeight = height;
    m_fontWidth = width;
    m_fontIndex = font;
    if (m_fontIndex == -1)
        m_logFont = ReadStoredLogFont(ar, version >= kWideLogFontVersion);
}

void CNoPage::CopyFrom(const CKisRect* item)
{
    const auto* other = dynamic_cast<const CNoPage*>(item);
    if (!other || other == this)
        return;
    m_shownNumber = other->m_shownNumber;
    CopyTextFieldLook(*this, *other);
    CopyBaseFrom(other);
}

CKisRect* CNoPage::Clone() const
{
    return new CNoPage(*this);
}

void CNoPage::SetLogFont(int, const LOGFONT* logFont)
{
    if (logFont)
        m_logFont = *logFont;
}

void CNoPage::Draw(CDC* dc, CView*, int divisor)
{
    CString text;
    text.Format("%u", static_cast<unsigned>(m_shownNumber));
    DrawItemText(dc, DivideRect(m_rect, divisor), text, m_fontIndex,
                 DT_SINGLELINE | DT_WORDBREAK | DT_NOPREFIX | HorzAlignFormat(m_hAlign) |
                     VertAlignFormat(m_vAlign),
                 m_textColour, m_bkColour, m_transparent);
}

BOOL CNoPage::EditProperties(CWnd* parent, int)
{
    return EditTextField<CNoPagePropDlg>(*this, parent);
}

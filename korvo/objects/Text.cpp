// The text object: its stored form, drawing and font layout.
#include "korvo/objects/Text.h"

#include "korvo/objects/ObjectArchive.h"
#include "korvo/objects/ObjectLinks.h"
#include "korvo/objects/detail/EditWithDialog.h"
#include "korvo/objects/detail/TextPropDlg.h"
#include "korvo/util/DrawPrimitives.h"
#include "korvo/util/FileVersions.h"
#include "korvo/util/PenBrushCache.h"
#include "korvo/util/StoredObjects.h"

#include "platform/base/Archive.h"
#include "platform/base/Rect.h"
#include "platform/ui/DC.h"
#include "platform/ui/GdiObject.h"

#include <cstdlib>
#include <cstring>

// Holds a text with its colours, font number and flag byte, stores and loads it, and draws it.
// Loading fills locals and assigns the members at the end; drawing takes rotation and height from
// the font's LOGFONT, not from the members. SerializeText and DrawString receive what may differ
// (the index part, the string) as parameters, so another text class can share them. The flag byte
// steers both drawing and layout.
IMPLEMENT_SERIAL_EXPLICIT(CText, CKisRect, 0)

namespace
{
constexpr DWORD kColorBits = 0x00FFFFFF;
constexpr int kByteShift = 24;
constexpr WORD kInlineNumber = 0xFFFF;
// The first file version with the minimum height and the text index.
constexpr int kFirstIndexVersion = 308;
constexpr LONG kFullTurn = 3600;
constexpr LONG kStepAngle = 450;
} // namespace

CText::CText() = default;

CText::~CText() = default;

int CText::RotationStep(LONG escapement)
{
    // -900 turns as 2700: no step outside 0 to 7.
    escapement %= kFullTurn;
    // The remainder keeps the sign of the escapement, so a negative angle needs one full turn
    // added.
    if (escapement < 0)
        escapement += kFullTurn;
    // The division drops the rest: 2700 gives step 6, 449 gives step 0, and the largest remainder,
    // 3599, gives step 7.
    return static_cast<int>(escapement / kStepAngle);
}

void CText::SerializeText(CArchive& ar, BOOL withTextIndex)
{
    CKisRect::Serialize(ar);
    if (ar.IsStoring())
    {
        // The colour is masked to 24 bits so that it can't spill into the flags above it. Black
        // with the default flags is stored as 0xEA000000; loading splits the word the same way.
        ar << static_cast<DWORD>((m_crText & kColorBits) | (static_cast<DWORD>(m_nFlags) << kByteShift));
        ar << static_cast<DWORD>(m_crBackground & kColorBits);
        ar << m_nFontHeight << m_nFontWidth;
        ar << m_strText;
        ar << StoredSlotNumber(m_nFont);
        if (withTextIndex)
            ar << m_nMinHeight << m_nTextIndex;
        return;
    }
    // Into locals first: a damaged record leaves the text as it was.
    const int version = GetProjectFileVersion();
    DWORD textWord = 0;
    DWORD background = 0;
    SHORT height = 0;
    SHORT width = 0;
    CString text;
    WORD font = 0;
    // These two starting values stand when the record has no such fields: 0 switches off the
    // height limit in DrawString, and kNoTextIndex means a text of its own.
    BYTE minHeight = 0;
    SHORT textIndex = kNoTextIndex;
    ar >> textWord >> background >> height >> width >> text >> font;
    if (withTextIndex && version >= kFirstIndexVersion)
        ar >> minHeight >> textIndex;
    LOGFONT inlineFont{};
    if (font == kInlineNumber)
        inlineFont = ReadInlineFontRecord(ar, version);
    RequireStoredText(ar, text);
    // The font joins the document only after the text has passed its check, so a record refused
    // there leaves no extra font behind.
    if (font == kInlineNumber)
        font = static_cast<WORD>(AddDocFont(inlineFont));
    m_crText = textWord & kColorBits;
    m_nFlags = static_cast<BYTE>(textWord >> kByteShift);
    m_crBackground = background & kColorBits;
    m_nFontHeight = height;
    m_nFontWidth = width;
    m_strText = text;
    m_nFont = font;
    m_nMinHeight = minHeight;
    m_nTextIndex = textIndex;
}

void CText::Serialize(CArchive& ar)
{
    SerializeText(ar, TRUE);
}

void CText::CopyTextFields(const CText& other)
{
    m_strText = other.m_strText;
    m_crText = other.m_crText;
    m_crBackground = other.m_crBackground;
    m_nFontHeight = other.m_nFontHeight;
    m_nFontWidth = other.m_nFontWidth;
    m_nFont = other.m_nFont;
    m_nMinHeight = other.m_nMinHeight;
    m_nTextIndex = other.m_nTextIndex;
    m_nFlags = other.m_nFlags;
}

void CText::CopyFrom(const CKisRect* other)
{
    // The text fields need another CText as source; the base fields are taken from any object that
    // isn't null.
    if (const auto* text = dynamic_cast<const CText*>(other); text && text != this)
        CopyTextFields(*text);
    if (other)
        CopyBaseFrom(*other);
}

void CText::DrawString(CDC* dc, const POINT* origin, float zoom, const char* text) const
{
    if (!dc)
        return;
    // A local copy, so that the offset for this drawing doesn't move the object itself.
    RECT r = m_rect;
    if (origin)
        ::OffsetRect(&r, origin->x, origin->y);
    CFont* font = GetAppFont(m_nFont);
    const LOGFONT* logFont = font ? GetAppLogFont(m_nFont) : nullptr;
    bool singleLine = (m_nFlags & kSingleLine) != 0;
    int step = 0;
    LONG fontHeight = 0;
    if (logFont)
    {
        step = RotationStep(logFont->lfEscapement);
        // Rotated text is drawn as one line whatever kSingleLine says. This must be settled before
        // the background, which is painted differently for one line and for wrapped text.
        if (step != 0)
            singleLine = true;
        fontHeight = std::labs(logFont->lfHeight);
    }
    const bool transparent = (m_nFlags & kTransparent) != 0;
    // CLR_INVALID marks that the background colour was not changed, so the end of the method knows
    // whether to restore it.
    COLORREF previousBackground = CLR_INVALID;
    if (!transparent)
    {
        if (singleLine)
        {
            // The text output paints it over the whole rectangle.
            previousBackground = dc->SetBkColor(m_crBackground & kColorBits);
        }
        else
        {
            CShareBrush brush(m_crBackground & kColorBits);
            dc->FillRect(&r, &brush);
        }
    }
    // The zoomed height is cut to a whole number and compared with the limit, equality included:
    // height 20 at zoom 0.25 gives 5, hidden with a limit of 5 and drawn with 4. A limit or zoom
    // of 0 hides nothing.
    const bool suppressed = m_nMinHeight != 0 && zoom != 0.0f &&
                            static_cast<LONGLONG>(static_cast<double>(fontHeight) * zoom) <= m_nMinHeight;
    if (font && !suppressed)
    {
        const COLORREF previousText = dc->SetTextColor(m_crText & kColorBits);
        CFont* previousFont = dc->SelectObject(font);
        // Wrapped text is drawn transparent because its background has been filled already. The
        // alignments come out as 0 to 3: the default 0xEA gives 2 and 2, centred and middle.
        DrawTextInRect(dc, &r, singleLine ? TRUE : FALSE, m_nFlags & kHAlignMask,
                       (m_nFlags & kVAlignMask) >> kVAlignShift, transparent || !singleLine ? TRUE : FALSE,
                       step, text, static_cast<int>(std::strlen(text)));
        dc->SelectObject(previousFont);
        dc->SetTextColor(previousText);
    }
    if (previousBackground != CLR_INVALID)
        dc->SetBkColor(previousBackground);
}

void CText::Draw(CDC* dc, const POINT* origin, const POINT*, float zoom)
{
    DrawString(dc, origin, zoom, m_strText);
}

CKisRect* CText::Clone() const
{
    return new CText(*this);
}

BOOL CText::IsDynamic()
{
    return FALSE;
}

int CText::GetFontCount() const
{
    return 1;
}

void CText::SetFont(int, WORD number)
{
    // There is one font, so the index is ignored here and in GetFont.
    m_nFont = number;
}

WORD CText::GetFont(int) const
{
    return m_nFont;
}

int CText::EditProperties(CWnd* parent, int mode)
{
    return EditWithDialog<CTextPropDlg>(*this, parent, mode);
}

int CText::GetTypeId() const
{
    return kTypeId;
}

void CText::RecalcMetrics() {}

BOOL CText::NeedsRecalcMetrics() const
{
    return TRUE;
}

void CText::Layout(const DESIGNRECT& containerDesign, const RECT& containerRect)
{
    LayoutWithFont(containerDesign, containerRect, m_nFont, m_nFontHeight, m_nFontWidth,
                   (m_nFlags & kFontFollowsLayout) ? TRUE : FALSE, (m_nFlags & kByHeight) ? TRUE : FALSE);
}

int CText::GetTextIndex()
{
    return m_nTextIndex;
}

void CText::SetText(const char* text)
{
    // A null pointer empties the text.
    m_strText = text ? text : "";
}

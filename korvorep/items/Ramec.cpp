// The frame: its stored form (width and transparency in the colour's high byte, the style in
// the background's), its drawing and its property dialog.
#include "korvorep/items/Ramec.h"

#include "korvorep/items/RamecDlg.h"

#include "platform/base/Archive.h"
#include "platform/ui/DC.h"
#include "platform/ui/GdiObject.h"
#include "platform/ui/StandardIds.h"

#include <memory>

// Keeps a rectangular outline as plain settings that are packed for an archive, copied into a
// clone or turned into a pen. Drawing first asks DrawnWidth for the pen width and centre line at
// the given divisor, then strokes the four sides. Editing runs on a clone whose settings are
// copied back only when the dialog ends with IDOK, so a cancelled dialog leaves the item as it
// was.
IMPLEMENT_SERIAL_EXPLICIT(CRamec, CKisRect, 0)

namespace
{
constexpr DWORD kTransparentBit = 0x80000000u;
} // namespace

CRamec::CRamec() = default;

CRamec::CRamec(const CRamec& other) : CKisRect(other)
{
    CopyFrom(&other);
}

CRamec::~CRamec() = default;

void CRamec::Serialize(CArchive& ar)
{
    CKisRect::Serialize(ar);
    if (ar.IsStoring())
    {
        // The width gets seven bits, 0 to 127, because bit 31 holds the transparent flag. Colour
        // 0x0000FF, width 5 and the flag set give 0x850000FF.
        const DWORD first = (m_lineColour & 0xFFFFFF) | (static_cast<DWORD>(m_width & 0x7F) << 24) |
                            (m_transparent ? kTransparentBit : 0);
        const DWORD second = (m_bkColour & 0xFFFFFF) | (static_cast<DWORD>(m_style & 0xFF) << 24);
        ar << first << second << m_groupMode;
        return;
    }
    // The values go into locals first, so these members change only after all three reads are
    // done.
    DWORD first = 0;
    DWORD second = 0;
    WORD groupMode = 0;
    ar >> first >> second >> groupMode;
    m_lineColour = first & 0xFFFFFF;
    m_width = static_cast<WORD>((first >> 24) & 0x7F);
    m_transparent = (first & kTransparentBit) ? 1 : 0;
    m_bkColour = second & 0xFFFFFF;
    m_style = static_cast<WORD>(second >> 24);
    m_groupMode = groupMode;
}

void CRamec::CopyFrom(const CKisRect* item)
{
    const auto* other = dynamic_cast<const CRamec*>(item);
    if (!other || other == this)
        return;
    m_lineColour = other->m_lineColour;
    m_bkColour = other->m_bkColour;
    m_transparent = other->m_transparent;
    m_width = other->m_width;
    m_style = other->m_style;
    m_groupMode = other->m_groupMode;
    CopyBaseFrom(other);
}

CKisRect* CRamec::Clone() const
{
    return new CRamec(*this);
}

// Everything is scaled by integer division, then each edge moves in by half the pen, because a
// wide pen is centred on its path. At divisor 1 a 100 by 40 frame at the origin with width 30 gets
// a pen of 20, half its height, and the outline 10, 10, 90, 30.
int CRamec::DrawnWidth(int divisor, RECT& outline) const
{
    if (divisor < 1)
        divisor = 1;
    outline =
        RECT{m_rect.left / divisor, m_rect.top / divisor, m_rect.right / divisor, m_rect.bottom / divisor};
    const long long width = static_cast<long long>(outline.right) - outline.left;
    const long long height = static_cast<long long>(outline.bottom) - outline.top;
    long long w = m_width / divisor;
    // A narrow or low frame gets a pen of half its side, so that the pen stays inside.
    if (width < 2 * w)
        w = width / 2;
    if (height < 2 * w)
        w = height / 2;
    // Division or a tiny rectangle can bring the width to 0; it becomes 1, with no inset, so that
    // there is still a line to draw.
    if (w <= 0)
        w = 1;
    const auto inset = static_cast<LONG>(w / 2);
    outline.left += inset;
    outline.top += inset;
    outline.right -= inset;
    outline.bottom -= inset;
    return static_cast<int>(w);
}

void CRamec::Draw(CDC* dc, CView*, int divisor)
{
    if (!dc)
        return;
    RECT r{};
    const int width = DrawnWidth(divisor, r);
    CPen pen;
    // A stored style that no pen has draws nothing.
    if (!pen.CreatePen(m_style, width, m_lineColour))
        return;
    if (m_transparent)
        dc->SetBkMode(TRANSPARENT);
    else
    {
        dc->SetBkMode(OPAQUE);
        dc->SetBkColor(m_bkColour);
    }
    CPen* old = dc->SelectObject(&pen);
    dc->MoveTo(r.left, r.top);
    dc->LineTo(r.right - 1, r.top);
    dc->LineTo(r.right - 1, r.bottom - 1);
    dc->LineTo(r.left, r.bottom - 1);
    dc->LineTo(r.left, r.top);
    // The old pen goes back before the local one is destroyed, as a pen must not be deleted while
    // a device context holds it.
    if (old)
        dc->SelectObject(old);
}

BOOL CRamec::EditProperties(CWnd* parent, int)
{
    std::unique_ptr<CRamec> working(static_cast<CRamec*>(Clone()));
    CRamecDlg dialog(working.get(), parent);
    if (dialog.DoModal() != IDOK)
        return FALSE;
    CopyFrom(working.get());
    return TRUE;
}

// The rectangle: its stored form (flags in the colour's high byte, the hatch in the
// background's), its drawing and its property dialog.
#include "korvorep/items/Obdel.h"

#include "korvorep/items/ObdelDlg.h"

#include "platform/base/Archive.h"
#include "platform/ui/DC.h"
#include "platform/ui/GdiObject.h"
#include "platform/ui/StandardIds.h"

#include <memory>

IMPLEMENT_SERIAL_EXPLICIT(CObdel, CKisRect, 0)

namespace
{
constexpr DWORD kTransparentBit = 0x01000000u;
constexpr DWORD kOutlineBit = 0x02000000u;
constexpr DWORD kRoundedBit = 0x04000000u;
constexpr WORD kLastHatch = HS_DIAGCROSS;
} // namespace

CObdel::CObdel() = default;

CObdel::CObdel(const CObdel& other) : CKisRect(other)
{
    CopyFrom(&other);
}

CObdel::~CObdel() = default;

void CObdel::Serialize(CArchive& ar)
{
    CKisRect::Serialize(ar);
    if (ar.IsStoring())
    {
        const DWORD first = (m_colour & 0xFFFFFF) | (m_transparent ? kTransparentBit : 0) |
                            (m_outline ? kOutlineBit : 0) | (m_rounded ? kRoundedBit : 0);
        const DWORD hatch = m_hatch == 0xFFFF ? kSolid : (m_hatch & 0xFF);
        const DWORD second = (m_bkColour & 0xFFFFFF) | (hatch << 24);
        ar << first << second << m_groupMode;
        return;
    }
    DWORD first = 0;
    DWORD second = 0;
    WORD groupMode = 0;
    ar >> first >> second >> groupMode;
    m_colour = first & 0xFFFFFF;
    m_transparent = (first & kTransparentBit) ? 1 : 0;
    m_outline = (first & kOutlineBit) ? 1 : 0;
    m_rounded = (first & kRoundedBit) ? 1 : 0;
    m_bkColour = second & 0xFFFFFF;
    m_hatch = static_cast<WORD>(second >> 24);
    m_groupMode = groupMode;
}

void CObdel::CopyFrom(const CKisRect* item)
{
    const auto* other = dynamic_cast<const CObdel*>(item);
    if (!other || other == this)
        return;
    m_colour = other->m_colour;
    m_bkColour = other->m_bkColour;
    m_transparent = other->m_transparent;
    m_outline = other->m_outline;
    m_rounded = other->m_rounded;
    m_hatch = other->m_hatch;
    m_groupMode = other->m_groupMode;
    CopyBaseFrom(other);
}

CKisRect* CObdel::Clone() const
{
    return new CObdel(*this);
}

void CObdel::Draw(CDC* dc, CView*, int divisor)
{
    if (!dc)
        return;
    if (divisor < 1)
        divisor = 1;
    const RECT r{m_rect.left / divisor, m_rect.top / divisor, m_rect.right / divisor,
                 m_rect.bottom / divisor};
    const bool solid = m_hatch > kLastHatch;
    CPen pen;
    if (m_outline)
        pen.CreatePen(PS_SOLID, 1, m_colour);
    else
        pen.CreateStockObject(NULL_PEN);
    CBrush brush;
    if (solid)
        brush.CreateSolidBrush(m_colour);
    else
        brush.CreateHatchBrush(m_hatch, m_colour);
    if (m_transparent && solid)
        dc->SetROP2(R2_MASKPEN);
    else if (m_transparent)
        dc->SetBkMode(TRANSPARENT);
    else
    {
        dc->SetBkMode(OPAQUE);
        dc->SetBkColor(m_bkColour);
    }
    CPen* oldPen = dc->SelectObject(&pen);
    CBrush* oldBrush = dc->SelectObject(&brush);
    if (m_rounded)
        dc->RoundRect(r.left, r.top, r.right, r.bottom, (r.right - r.left) / 5, (r.bottom - r.top) / 5);
    else
        dc->Rectangle(r.left, r.top, r.right, r.bottom);
    if (oldBrush)
        dc->SelectObject(oldBrush);
    if (oldPen)
        dc->SelectObject(oldPen);
    dc->SetROP2(R2_COPYPEN);
}

BOOL CObdel::EditProperties(CWnd* parent, int)
{
    std::unique_ptr<CObdel> working(static_cast<CObdel*>(Clone()));
    CObdelDlg dialog(working.get(), parent);
    if (dialog.DoModal() != IDOK)
        return FALSE;
    CopyFrom(working.get());
    return TRUE;
}

// The arrow: its stored form and drawing.
#include "korvo/objects/Sipka.h"

#include "korvo/objects/detail/EditWithDialog.h"
#include "korvo/objects/detail/SipkaPropDlg.h"
#include "korvo/util/PenBrushCache.h"

#include "platform/base/Archive.h"
#include "platform/ui/DC.h"

// Keeps an arrow as a colour, a size, a stroke width and a direction, and draws it as two lines
// that meet at the tip. Serialize packs the direction into the unused top byte of the colour, so
// both travel in one DWORD. Draw works the geometry out afresh on each call from the rectangle and
// those fields, so no derived points have to be kept in step.
IMPLEMENT_SERIAL_EXPLICIT(CSipka, CKisRect, 0)

namespace
{
constexpr DWORD kColorBits = 0x00FFFFFF;
constexpr int kDirectionShift = 24;

// A line from the tip to an end point, the end point left out as every line leaves it.
void Stroke(CDC* dc, POINT tip, POINT end)
{
    dc->MoveTo(tip.x, tip.y);
    dc->LineTo(end.x, end.y);
}
} // namespace

CSipka::CSipka()
{
    SetRect(RECT{0, 0, 6, 6});
}

CSipka::~CSipka() = default;

void CSipka::Serialize(CArchive& ar)
{
    CKisRect::Serialize(ar);
    if (ar.IsStoring())
    {
        // Direction 3 with colour 0x0000FF is stored as 0x030000FF. Masking the colour first keeps
        // stray high bits out of the direction byte.
        ar << static_cast<DWORD>((m_crColor & kColorBits) |
                                 (static_cast<DWORD>(m_nDirection & 0xFF) << kDirectionShift));
        ar << m_nSize << m_nLineWidth;
        return;
    }
    DWORD colour = 0;
    WORD size = 0;
    WORD width = 0;
    ar >> colour >> size >> width;
    m_crColor = colour & kColorBits;
    m_nDirection = static_cast<WORD>(colour >> kDirectionShift);
    m_nSize = size;
    m_nLineWidth = width;
}

void CSipka::CopyFrom(const CKisRect* other)
{
    if (const auto* arrow = dynamic_cast<const CSipka*>(other); arrow && arrow != this)
    {
        m_crColor = arrow->m_crColor;
        m_nSize = arrow->m_nSize;
        m_nLineWidth = arrow->m_nLineWidth;
        m_nDirection = arrow->m_nDirection;
    }
    // The base part is copied from any kind of object, so an arrow can take over the common fields
    // of something that is not an arrow.
    if (other)
        CopyBaseFrom(*other);
}

void CSipka::Draw(CDC* dc, const POINT* origin, const POINT*, float)
{
    // A stored direction beyond the four has no drawing; it is kept as it came.
    if (!dc || m_nDirection > kRight)
        return;
    RECT r = m_rect;
    if (origin)
        ::OffsetRect(&r, origin->x, origin->y);
    // Strokes no wider than half the square, and at least one pixel.
    int w = m_nLineWidth;
    if (r.right - r.left < 2 * w)
        w = (r.right - r.left) / 2;
    if (r.bottom - r.top < 2 * w)
        w = (r.bottom - r.top) / 2;
    if (w <= 0)
        w = 1;
    // Half the pen width plus one keeps thick strokes inside the square. With size 6 and width 1,
    // m is 1, q runs from 1 to 5 and half is 2, which puts an upward tip at (3, 1).
    const int m = w / 2 + 1;
    const RECT q{r.left + m, r.top + m, r.right - m, r.bottom - m};
    const int half = (static_cast<int>(m_nSize) - 2 * m) / 2;
    POINT tip{};
    POINT first{};
    POINT second{};
    switch (m_nDirection)
    {
    case kUp:
        tip = {q.left + half, q.top};
        // The ends lie one pixel beyond q because LineTo does not paint its last point.
        first = {q.right, q.bottom + 1};
        second = {q.left, q.bottom + 1};
        break;
    case kDown:
        tip = {q.left + half, q.bottom};
        first = {q.right, q.top - 1};
        second = {q.left, q.top - 1};
        break;
    case kLeft:
        tip = {q.left, q.top + half};
        first = {q.right + 1, q.top};
        second = {q.right + 1, q.bottom};
        break;
    default:
        tip = {q.right, q.top + half};
        first = {q.left - 1, q.top};
        second = {q.left - 1, q.bottom};
        break;
    }
    CSharePen pen(PS_SOLID, w, m_crColor & kColorBits);
    CPen* previous = dc->SelectObject(&pen);
    Stroke(dc, tip, first);
    Stroke(dc, tip, second);
    // The pen has to be out of the DC before the local CSharePen is destroyed.
    dc->SelectObject(previous);
}

CKisRect* CSipka::Clone() const
{
    return new CSipka(*this);
}

BOOL CSipka::IsResizable()
{
    return FALSE;
}

int CSipka::EditProperties(CWnd* parent, int mode)
{
    return EditWithDialog<CSipkaPropDlg>(*this, parent, mode);
}

BOOL CSipka::IsDynamic()
{
    return FALSE;
}

int CSipka::GetTypeId() const
{
    return kTypeId;
}

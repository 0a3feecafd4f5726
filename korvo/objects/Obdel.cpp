// The rectangle: its stored form and drawing.
#include "korvo/objects/Obdel.h"

#include "korvo/objects/detail/EditWithDialog.h"
#include "korvo/objects/detail/ObdelPropDlg.h"

#include "korvo/util/DrawPrimitives.h"
#include "korvo/util/FileVersions.h"
#include "korvo/util/PenBrushCache.h"

#include "platform/base/Archive.h"
#include "platform/base/Rect.h"
#include "platform/ui/DC.h"

// Draws a rectangle, rounded rectangle or ellipse, either flat with an outline and a solid or
// hatched fill, or with a raised or sunken border. Line colour, fill colour, flags and pattern
// make up its whole state beyond the base fields, and they are stored as two words with the flags
// and the pattern in the top bytes. Draw picks pen, brush and mixing mode first, then paints the
// body, then the border, and finally puts the device context back.
IMPLEMENT_SERIAL_EXPLICIT(CObdel, CKisRect, 0)

namespace
{
constexpr DWORD kColorBits = 0x00FFFFFF;
constexpr int kByteShift = 24;
// The first file version in which a solid fill has a colour of its own.
constexpr int kFirstOwnFillColour = 305;
constexpr COLORREF kBorderFill = 0xC0C0C0;
constexpr COLORREF kShadow = 0x808080;
constexpr COLORREF kLight = 0xFFFFFF;
} // namespace

CObdel::CObdel() = default;

CObdel::~CObdel() = default;

void CObdel::Serialize(CArchive& ar)
{
    CKisRect::Serialize(ar);
    if (ar.IsStoring())
    {
        // The stored pattern has only one byte, so the 16-bit value 0xFFFF is written as kSolid
        // and any other is cut to its low byte.
        const DWORD pattern = m_nPattern == 0xFFFF ? kSolid : (m_nPattern & 0xFF);
        ar << static_cast<DWORD>((m_crLine & kColorBits) | (static_cast<DWORD>(m_nFlags) << kByteShift));
        ar << static_cast<DWORD>((m_crFill & kColorBits) | (pattern << kByteShift));
        return;
    }
    DWORD line = 0;
    DWORD fill = 0;
    ar >> line >> fill;
    m_crLine = line & kColorBits;
    m_nFlags = static_cast<BYTE>(line >> kByteShift);
    m_crFill = fill & kColorBits;
    m_nPattern = static_cast<WORD>(fill >> kByteShift);
    // In older files a solid shape takes a fixed grey if it has a border and its line colour
    // otherwise. This has to follow the assignments above, since it uses the pattern and line
    // colour just read.
    if (GetProjectFileVersion() < kFirstOwnFillColour && m_nPattern == kSolid)
        m_crFill = GetBorder() != 0 ? kBorderFill : m_crLine;
}

void CObdel::CopyFrom(const CKisRect* other)
{
    if (const auto* shape = dynamic_cast<const CObdel*>(other); shape && shape != this)
    {
        m_crLine = shape->m_crLine;
        m_crFill = shape->m_crFill;
        m_nFlags = shape->m_nFlags;
        m_nPattern = shape->m_nPattern;
    }
    if (other)
        CopyBaseFrom(*other);
}

void CObdel::Draw(CDC* dc, const POINT* origin, const POINT*, float)
{
    if (!dc)
        return;
    // The offset is applied to a copy, so drawing does not move the object.
    RECT r = m_rect;
    if (origin)
        ::OffsetRect(&r, origin->x, origin->y);
    const COLORREF line = m_crLine & kColorBits;
    const COLORREF fill = m_crFill & kColorBits;
    const bool threeD = IsThreeDimensional();
    // A pattern from a file that no hatch has (6 to 254) fills solid.
    const bool solid = IsSolid();

    // A shape with a border gets no outline from the pen; its edge is drawn separately below.
    CSharePen pen((m_nFlags & kOutline) && !threeD ? PS_SOLID : PS_NULL, 1, line);
    const int previousBkMode = dc->GetBkMode();
    const COLORREF previousBkColor = dc->GetBkColor();
    // Without the see-through flag, the gaps of a hatch are filled with the fill colour. With it,
    // a hatch leaves the page visible in its gaps, while a flat solid fill is combined with the
    // page bit by bit.
    if (!(m_nFlags & kSeeThrough))
    {
        dc->SetBkMode(OPAQUE);
        dc->SetBkColor(fill);
    }
    else if (solid && !threeD)
    {
        // White leaves the page as it is; a colour tints it.
        dc->SetROP2(R2_MASKPEN);
    }
    else
    {
        dc->SetBkMode(TRANSPARENT);
    }
    CShareBrush solidBrush;
    CBrush hatchBrush;
    CBrush* brush = &solidBrush;
    if (threeD || solid)
        solidBrush.CreateSolidBrush(fill);
    else
    {
        // The hatch lines take the line colour; the fill colour appears only as the background
        // between them.
        hatchBrush.CreateHatchBrush(m_nPattern, line);
        brush = &hatchBrush;
    }
    CPen* previousPen = dc->SelectObject(&pen);
    CBrush* previousBrush = dc->SelectObject(brush);
    const bool ellipse = (m_nFlags & kEllipse) != 0;
    if (ellipse)
    {
        // An ellipse with a border is left entirely to the ellipse functions below, which receive
        // both colours.
        if (!threeD)
            dc->Ellipse(&r);
    }
    else if (m_nFlags & kRounded)
    {
        // The corner ellipse is a fifth of each side: a shape of 100 by 50 gets corners of 20 by
        // 10.
        dc->RoundRect(&r, POINT{(r.right - r.left) / 5, (r.bottom - r.top) / 5});
    }
    else
    {
        dc->Rectangle(&r);
    }
    if (threeD)
    {
        // Every border other than the sunken one is drawn raised.
        if (GetBorder() == kBorderSunken)
        {
            if (ellipse)
                DrawSunkenEllipse(dc, &r, line, fill);
            else
                Draw3dFrame(dc, &r, kShadow, kLight);
        }
        else if (ellipse)
        {
            DrawRaisedEllipse(dc, &r, line, fill);
        }
        else
        {
            DrawRaisedButtonFrame(dc, &r);
        }
    }
    // Pen and brush must be out of the device context before the local objects are destroyed at
    // the end of the method. The mixing mode is not saved but set to R2_COPYPEN, so a caller that
    // uses another one has to set it again.
    dc->SelectObject(previousPen);
    dc->SelectObject(previousBrush);
    dc->SetROP2(R2_COPYPEN);
    dc->SetBkColor(previousBkColor);
    dc->SetBkMode(previousBkMode);
}

CKisRect* CObdel::Clone() const
{
    return new CObdel(*this);
}

BOOL CObdel::IsDynamic()
{
    return FALSE;
}

int CObdel::EditProperties(CWnd* parent, int mode)
{
    return EditWithDialog<CObdelPropDlg>(*this, parent, mode);
}

int CObdel::GetTypeId() const
{
    return kTypeId;
}

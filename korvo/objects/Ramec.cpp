// The frame: its stored form and drawing in its looks.
#include "korvo/objects/Ramec.h"

#include "korvo/objects/detail/EditWithDialog.h"
#include "korvo/objects/detail/RamecPropDlg.h"
#include "korvo/util/DrawPrimitives.h"
#include "korvo/util/PenBrushCache.h"

#include "platform/base/Archive.h"
#include "platform/ui/DC.h"

// Stores and draws an outline whose settings are packed into two bytes: line width with the
// transparent bit, and pen style with look and round bit. Serialize puts each byte above a 24-bit
// colour. Draw limits the width to the rectangle, insets the outline and then chooses the drawing
// helper by look and shape. It changes the context's background mode and colour and puts both back
// at the end.
IMPLEMENT_SERIAL_EXPLICIT(CRamec, CKisRect, 0)

namespace
{
constexpr DWORD kColorBits = 0x00FFFFFF;
constexpr int kByteShift = 24;
constexpr COLORREF kShadow = 0x808080;
constexpr COLORREF kLight = 0xFFFFFF;
} // namespace

CRamec::CRamec() = default;

CRamec::~CRamec() = default;

void CRamec::Serialize(CArchive& ar)
{
    CKisRect::Serialize(ar);
    if (ar.IsStoring())
    {
        // The whole width byte goes in, transparent bit included: the default black frame has 0x81
        // there and is stored as 0x81000000.
        ar << static_cast<DWORD>((m_crLine & kColorBits) | (static_cast<DWORD>(m_nWidth) << kByteShift));
        ar << static_cast<DWORD>((m_crBackground & kColorBits) |
                                 (static_cast<DWORD>(m_nStyle) << kByteShift));
        return;
    }
    DWORD line = 0;
    DWORD background = 0;
    ar >> line >> background;
    m_crLine = line & kColorBits;
    m_nWidth = static_cast<BYTE>(line >> kByteShift);
    m_crBackground = background & kColorBits;
    m_nStyle = static_cast<BYTE>(background >> kByteShift);
}

void CRamec::CopyFrom(const CKisRect* other)
{
    // Another kind of object has no frame settings to give, so only its base fields are copied.
    if (const auto* frame = dynamic_cast<const CRamec*>(other); frame && frame != this)
    {
        m_crLine = frame->m_crLine;
        m_crBackground = frame->m_crBackground;
        m_nWidth = frame->m_nWidth;
        m_nStyle = frame->m_nStyle;
    }
    if (other)
        CopyBaseFrom(*other);
}

void CRamec::Draw(CDC* dc, const POINT* origin, const POINT*, float)
{
    if (!dc)
        return;
    RECT r = m_rect;
    if (origin)
        ::OffsetRect(&r, origin->x, origin->y);
    // A width from a file may be anything up to 127: no wider than half the rectangle, and
    // at least one pixel.
    int w = GetLineWidth();
    // The height check below works on the width already reduced here. Width 30 in a 10 by 4
    // rectangle becomes 5 and then 2.
    if (r.right - r.left < 2 * w)
        w = (r.right - r.left) / 2;
    if (r.bottom - r.top < 2 * w)
        w = (r.bottom - r.top) / 2;
    // A rectangle one pixel across has just given 1 / 2 = 0.
    if (w <= 0)
        w = 1;
    // A pen draws centred on its path, so the path moves in by half the width to keep the stroke
    // inside the rectangle. Width 5 gives an inset of 2, width 1 none.
    const int inset = w / 2;
    const RECT q{r.left + inset, r.top + inset, r.right - inset, r.bottom - inset};
    const COLORREF line = m_crLine & kColorBits;
    const COLORREF background = m_crBackground & kColorBits;
    // A style from a file that no pen has would make painting fail: such a frame is solid.
    const int style =
        GetPenStyle() > static_cast<int>(PS_INSIDEFRAME) ? static_cast<int>(PS_SOLID) : GetPenStyle();
    CSharePen pen(style, w, line);
    // The background colour fills the gaps of a dashed line only in OPAQUE mode.
    const int previousMode = dc->SetBkMode((m_nWidth & kTransparent) ? TRANSPARENT : OPAQUE);
    const COLORREF previousBackground = dc->SetBkColor(background);
    const bool round = (m_nStyle & kRound) != 0;
    switch (GetLook())
    {
    case kLookPlain: {
        CPen* previous = dc->SelectObject(&pen);
        if (round)
        {
            const POINT start{q.left, (q.top + q.bottom) / 2};
            // Equal start and end points make Arc draw the complete ellipse.
            dc->Arc(&q, start, start);
        }
        else
        {
            DrawRectFrame(dc, &q);
        }
        // The old pen goes back before `pen` is destroyed, so that the context does not keep a pen
        // that is gone.
        dc->SelectObject(previous);
        break;
    }
    case kLookSunken:
        // The ellipse uses the frame's own colours and width; the rectangle uses the fixed grey
        // and white.
        if (round)
            Draw3dEllipse(dc, &q, line, background, w);
        else
            Draw3dFrame(dc, &q, kShadow, kLight);
        break;
    case kLookRaised:
        if (round)
            Draw3dEllipseInverted(dc, &q, line, background, w);
        else
            DrawRaisedButtonFrame(dc, &q);
        break;
    // GetLook gives 0 to 3, so only kLookTwoColour arrives here.
    default:
        if (round)
            Draw3dEllipseInverted(dc, &q, line, background, w);
        else
            Draw3dFrame(dc, &q, background, line);
        break;
    }
    dc->SetBkColor(previousBackground);
    dc->SetBkMode(previousMode);
}

CKisRect* CRamec::Clone() const
{
    return new CRamec(*this);
}

int CRamec::EditProperties(CWnd* parent, int mode)
{
    return EditWithDialog<CRamecPropDlg>(*this, parent, mode);
}

BOOL CRamec::IsDynamic()
{
    return FALSE;
}

int CRamec::GetTypeId() const
{
    return kTypeId;
}

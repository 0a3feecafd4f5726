// The scales: their marks from the counts and the rectangle, drawing and the stored form.
#include "korvo/objects/MarkScale.h"

#include "korvo/objects/detail/EditWithDialog.h"
#include "korvo/objects/detail/MarkScaleDlg.h"
#include "korvo/objects/detail/RoundCoordinate.h"
#include "korvo/util/DrawPrimitives.h"
#include "korvo/util/PenBrushCache.h"

#include "platform/base/Archive.h"
#include "platform/ui/DC.h"

IMPLEMENT_DYNAMIC(CMarkScale, CKisRect)
IMPLEMENT_SERIAL_EXPLICIT(CMarkScaleH, CMarkScale, 0)
IMPLEMENT_SERIAL_EXPLICIT(CMarkScaleV, CMarkScale, 0)

namespace
{
// A stored DWORD holds a colour in its low 24 bits and a count in its top byte.
constexpr DWORD kColorBits = 0x00FFFFFF;
constexpr int kCountShift = 24;
// Compared with the number of steps, which is one less than the number of marks, so at most 65535
// marks are made.
constexpr LONGLONG kMaxMarks = 0xFFFF;

// Offsets from the first edge in tenths of the breadth: the major marks cross it whole.
struct MarkSpan
{
    int from;
    int to;
};

// Minor marks cover six tenths of the breadth. Alignment values 0 and 3 both come out centred, and
// 3 is what kDefaultFlags holds.
MarkSpan MinorSpan(BYTE alignment)
{
    switch (alignment)
    {
    case CMarkScale::kAlignFirst:
        return {0, 6};
    case CMarkScale::kAlignSecond:
        return {4, 10};
    default:
        return {2, 8};
    }
}

// Keeps the low 16 bits, so -5 is stored as 65531. GetMarkStart and GetMarkEnd cast back to SHORT
// to get -5 again; a coordinate outside -32768 to 32767 does not survive this.
WORD Coordinate(double value)
{
    return static_cast<WORD>(RoundCoordinate(value));
}
} // namespace

CMarkScale::CMarkScale(const CMarkScale& other) : CKisRect(other)
{
    CopySettings(other);
}

CMarkScale::~CMarkScale() = default;

// Takes the computed units and marks as well as the settings, so a copy can be drawn before its
// own RecalcMetrics runs.
void CMarkScale::CopySettings(const CMarkScale& other)
{
    m_nFlags = other.m_nFlags;
    m_crLine = other.m_crLine;
    m_crBackground = other.m_crBackground;
    m_nMajor = other.m_nMajor;
    m_nMinor = other.m_nMinor;
    m_fUnitAlong = other.m_fUnitAlong;
    m_fUnitAcross = other.m_fUnitAcross;
    m_markStartX.Copy(other.m_markStartX);
    m_markStartY.Copy(other.m_markStartY);
    m_markEndX.Copy(other.m_markEndX);
    m_markEndY.Copy(other.m_markEndY);
}

// A scale of either orientation gives its settings and marks, so after a copy across orientations
// the marks run the source's way until RecalcMetrics. Another kind of object gives its base fields
// only, and null changes nothing. The test against this keeps the lists from being emptied before
// they are read.
void CMarkScale::CopyFrom(const CKisRect* other)
{
    if (const auto* scale = dynamic_cast<const CMarkScale*>(other); scale && scale != this)
    {
        m_markStartX.RemoveAll();
        m_markStartY.RemoveAll();
        m_markEndX.RemoveAll();
        m_markEndY.RemoveAll();
        CopySettings(*scale);
    }
    if (other)
        CopyBaseFrom(*other);
}

// The index must lie between 0 and GetMarkCount() - 1; it is not checked here.
POINT CMarkScale::GetMarkStart(int i) const
{
    return {static_cast<SHORT>(m_markStartX.GetAt(i)), static_cast<SHORT>(m_markStartY.GetAt(i))};
}

POINT CMarkScale::GetMarkEnd(int i) const
{
    return {static_cast<SHORT>(m_markEndX.GetAt(i)), static_cast<SHORT>(m_markEndY.GetAt(i))};
}

// ---- Stored form ----

void CMarkScale::Serialize(CArchive& ar)
{
    CKisRect::Serialize(ar);
    if (ar.IsStoring())
    {
        // The dialog keeps each count within a byte; a count set otherwise keeps its low byte.
        ar << static_cast<DWORD>((m_crLine & kColorBits) |
                                 (static_cast<DWORD>(m_nMajor & 0xFF) << kCountShift));
        ar << static_cast<DWORD>((m_crBackground & kColorBits) |
                                 (static_cast<DWORD>(m_nMinor & 0xFF) << kCountShift));
        ar << m_nFlags;
        return;
    }
    // Read in the order written, and into locals, so the scale's own fields change only once all
    // three reads are done. Units and marks are not stored and have to be rebuilt by
    // RecalcMetrics.
    DWORD line = 0;
    DWORD background = 0;
    BYTE flags = 0;
    ar >> line >> background >> flags;
    m_crLine = line & kColorBits;
    // The shift is unsigned, so a count comes back as 0 to 255: 0x05112233 gives 5 major intervals
    // and the colour 0x112233.
    m_nMajor = static_cast<LONG>(line >> kCountShift);
    m_crBackground = background & kColorBits;
    m_nMinor = static_cast<LONG>(background >> kCountShift);
    m_nFlags = flags;
}

// ---- Marks ----

BOOL CMarkScale::IsDynamic()
{
    return FALSE;
}

BOOL CMarkScale::NeedsRecalcMetrics() const
{
    return TRUE;
}

// Divides the length into major * (minor + 1) equal steps and puts a mark at both ends of each.
// The defaults, 5 and 4, give 25 steps and 26 marks, with a major mark at every fifth from 0 to
// 25.
void CMarkScale::BuildMarks(bool vertical)
{
    m_markStartX.RemoveAll();
    m_markStartY.RemoveAll();
    m_markEndX.RemoveAll();
    m_markEndY.RemoveAll();
    m_markStartX.FreeExtra();
    m_markStartY.FreeExtra();
    m_markEndX.FreeExtra();
    m_markEndY.FreeExtra();
    const LONG width = m_rect.right - m_rect.left;
    const LONG height = m_rect.bottom - m_rect.top;
    // Both units are set before the counts are tested, so they match the rectangle even when no
    // marks are made.
    m_fUnitAcross = static_cast<float>((vertical ? width : height) * 0.1);
    m_fUnitAlong = static_cast<float>((vertical ? height : width) * 0.01);
    // A count set in code may be anything: no marks for a negative count, nor for more marks
    // than a 16-bit list can hold.
    if (m_nMajor <= 0 || m_nMinor < 0 ||
        static_cast<LONGLONG>(m_nMajor) * (static_cast<LONGLONG>(m_nMinor) + 1) >= kMaxMarks)
        return;
    // The 64-bit test above has bounded the product, so neither this sum nor the next line can
    // overflow a LONG.
    const LONG perMajor = m_nMinor + 1;
    const LONG n = m_nMajor * perMajor;
    // In hundredths of the length: 25 steps give 4, which is 4 pixels in a scale 100 long.
    const double step = 100.0 / n;
    const MarkSpan minor = MinorSpan(m_nFlags & kAlignMask);
    // Size 0 with a growth step of n + 1 lets the first Add reserve room for all the marks.
    m_markStartX.SetSize(0, n + 1);
    m_markStartY.SetSize(0, n + 1);
    m_markEndX.SetSize(0, n + 1);
    m_markEndY.SetSize(0, n + 1);
    for (LONG i = 0; i <= n; ++i)
    {
        // The first and the last mark are both major, as n is a multiple of perMajor. With no
        // minor steps all marks are.
        const MarkSpan span = (i % perMajor == 0) ? MarkSpan{0, 10} : minor;
        if (vertical)
        {
            // Screen y grows downward, so counting from 100 puts mark 0 at the bottom. Each
            // position comes from i itself, so rounding does not add up along the scale.
            const WORD y = Coordinate(m_rect.top + (100.0 - i * step) * m_fUnitAlong);
            m_markStartX.Add(Coordinate(m_rect.left + span.from * static_cast<double>(m_fUnitAcross)));
            m_markEndX.Add(Coordinate(m_rect.left + span.to * static_cast<double>(m_fUnitAcross)));
            m_markStartY.Add(y);
            m_markEndY.Add(y);
        }
        else
        {
            const WORD x = Coordinate(m_rect.left + i * step * m_fUnitAlong);
            m_markStartX.Add(x);
            m_markEndX.Add(x);
            m_markStartY.Add(Coordinate(m_rect.top + span.from * static_cast<double>(m_fUnitAcross)));
            m_markEndY.Add(Coordinate(m_rect.top + span.to * static_cast<double>(m_fUnitAcross)));
        }
    }
}

// Draws the marks as BuildMarks left them, moved by the origin; a changed count, alignment or
// rectangle shows in them only after RecalcMetrics. Scroll and zoom are not used.
void CMarkScale::Draw(CDC* dc, const POINT* origin, const POINT*, float)
{
    if (!dc)
        return;
    const POINT at = origin ? *origin : POINT{0, 0};
    RECT r = m_rect;
    ::OffsetRect(&r, at.x, at.y);
    if (!(m_nFlags & kTransparent))
    {
        CShareBrush brush(m_crBackground & kColorBits);
        dc->FillRect(&r, &brush);
    }
    CSharePen pen(PS_SOLID, 1, m_crLine & kColorBits);
    CPen* previous = dc->SelectObject(&pen);
    const int count = GetMarkCount();
    for (int i = 0; i < count; ++i)
    {
        const POINT start = GetMarkStart(i);
        const POINT end = GetMarkEnd(i);
        dc->MoveTo(start.x + at.x, start.y + at.y);
        dc->LineTo(end.x + at.x, end.y + at.y);
    }
    if (m_nFlags & kFrame)
        DrawRectFrame(dc, &r);
    // The pen is a local object, so the previous one has to be selected again before it goes out
    // of scope.
    dc->SelectObject(previous);
}

// ---- The two classes ----

CMarkScaleH::CMarkScaleH()
{
    SetRect(RECT{0, 0, 100, 10});
}

// The caller owns the new scale, which carries the same settings and marks.
CKisRect* CMarkScaleH::Clone() const
{
    return new CMarkScaleH(*this);
}

int CMarkScaleH::EditProperties(CWnd* parent, int mode)
{
    return EditWithDialog<CMarkScaleHDlg>(*this, parent, mode);
}

int CMarkScaleH::GetTypeId() const
{
    return kTypeId;
}

void CMarkScaleH::RecalcMetrics()
{
    BuildMarks(false);
}

CMarkScaleV::CMarkScaleV()
{
    SetRect(RECT{0, 0, 10, 100});
}

CKisRect* CMarkScaleV::Clone() const
{
    return new CMarkScaleV(*this);
}

int CMarkScaleV::EditProperties(CWnd* parent, int mode)
{
    return EditWithDialog<CMarkScaleVDlg>(*this, parent, mode);
}

int CMarkScaleV::GetTypeId() const
{
    return kTypeId;
}

void CMarkScaleV::RecalcMetrics()
{
    BuildMarks(true);
}

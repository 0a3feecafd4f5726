// The meters: marks from the counts and the rectangle, the needle for the shown value,
// drawing, refresh and the stored form.
#include "korvo/objects/Meas.h"

#include "korvo/objects/detail/EditWithDialog.h"
#include "korvo/objects/detail/MeasProperDlg.h"
#include "korvo/objects/detail/RoundCoordinate.h"
#include "korvo/objects/detail/VariableStates.h"
#include "korvo/util/DrawPrimitives.h"
#include "korvo/util/FileVersions.h"
#include "korvo/util/PenBrushCache.h"
#include "korvo/util/StoredObjects.h"

#include "engine/evalcore/ArgLFBase.h"
#include "platform/base/Archive.h"
#include "platform/ui/DC.h"

#include <bit>
#include <cmath>
#include <numbers>

IMPLEMENT_DYNAMIC(CMeter, CKisRect)
IMPLEMENT_SERIAL_EXPLICIT(CMeas, CMeter, 0)
IMPLEMENT_SERIAL_EXPLICIT(CMeas4, CMeter, 0)

namespace
{
constexpr DWORD kColorBits = 0x00FFFFFF;
constexpr int kHighShift = 24;
constexpr int kFirstNameVersion = 251;
constexpr double kPi = std::numbers::pi;
// How often the marks' sine and cosine are taken afresh rather than turned on.
constexpr int kExactEvery = 16;
// A sine or cosine this near 0 or 1 is an axis that the arithmetic missed.
constexpr double kOnAxis = 1e-9;

// Snaps results that rounding left just off an axis: the cosine of 90 degrees comes out near 6e-17
// and becomes 0, and -0.9999999999 becomes -1. Other values pass unchanged.
double OnAxis(double value)
{
    if (std::fabs(value) < kOnAxis)
        return 0;
    if (std::fabs(std::fabs(value) - 1) < kOnAxis)
        return value < 0 ? -1 : 1;
    return value;
}

// Quarter-circle: 135 to 45 degrees over the bottom centre, 80 units high.
const CMeter::Form kQuarter{3 * kPi / 4, kPi / 2, 0.63661975, 0.0125, true, 70, 68, 64, 68};
// Round: 225 degrees over the top to -45 degrees around the centre.
const CMeter::Form kRound{5 * kPi / 4, 3 * kPi / 2, 0.21220659, 0.01, false, 48, 46, 43, 46};

// Within 30 degrees of vertical the shadow moves 3 pixels to the right, else 4.
constexpr double kSteepFrom = kPi / 3;
constexpr double kSteepTo = 2 * kPi / 3;
} // namespace

// The meter keeps a pointer to the form and does not own it, so the form has to outlive the meter;
// kQuarter and kRound last as long as the program.
CMeter::CMeter(const Form& form) : m_form(&form) {}

// The form is taken here because CopySettings leaves it out. The variable is not taken, so a copy
// starts unbound.
CMeter::CMeter(const CMeter& other) : CKisRect(other), m_form(other.m_form)
{
    CopySettings(other);
}

CMeter::~CMeter() = default;

// Leaves out m_pVar and m_form: the meter copied into keeps its own binding and its own shape.
void CMeter::CopySettings(const CMeter& other)
{
    m_nFlags = other.m_nFlags;
    m_crScale = other.m_crScale;
    m_crBackground = other.m_crBackground;
    m_crNeedle = other.m_crNeedle;
    m_nMajor = other.m_nMajor;
    m_nMinor = other.m_nMinor;
    m_fMax = other.m_fMax;
    m_fMin = other.m_fMin;
    m_fValue = other.m_fValue;
    m_fValuePerRadian = other.m_fValuePerRadian;
    m_fCentreX = other.m_fCentreX;
    m_fCentreY = other.m_fCentreY;
    m_fUnitX = other.m_fUnitX;
    m_fUnitY = other.m_fUnitY;
    m_markOuterX.Copy(other.m_markOuterX);
    m_markOuterY.Copy(other.m_markOuterY);
    m_markInnerX.Copy(other.m_markInnerX);
    m_markInnerY.Copy(other.m_markInnerY);
    m_strVarName = other.m_strVarName;
}

// Either form of meter is accepted as source. The marks copied are those of the source's shape, so
// a round meter filled from a quarter-circle one needs RecalcMetrics before its marks fit again.
// The test against this keeps ClearMarks from wiping the source.
void CMeter::CopyFrom(const CKisRect* other)
{
    if (const auto* meter = dynamic_cast<const CMeter*>(other); meter && meter != this)
    {
        ClearMarks();
        CopySettings(*meter);
    }
    if (other)
        CopyBaseFrom(*other);
}

// ---- Variable ----

const char* CMeter::GetVarName(int)
{
    // Points into m_strVarName, so it must not be kept across a change of the name.
    return m_strVarName.GetString();
}

CArgLFBase* CMeter::GetVar(int)
{
    return m_pVar;
}

// Only the pointer is kept and the meter does not delete it, so the variable must stay alive until
// another one or null is set here.
void CMeter::SetVar(int, CArgLFBase* variable)
{
    m_pVar = variable;
}

void CMeter::SetVarName(int, const char* name)
{
    // Null is stored as an empty name. The bound variable is not touched.
    m_strVarName = name ? name : "";
}

int CMeter::GetVarCount()
{
    return 1;
}

void CMeter::SetMainVarName(const char* name)
{
    m_strVarName = name ? name : "";
}

CArgLFBase* CMeter::GetMainVar(POINT)
{
    return m_pVar;
}

BOOL CMeter::BlinksOnChange()
{
    return BlinksOnChangeOf(m_pVar);
}

int CMeter::GetValueState()
{
    return ValueStateOf(m_pVar);
}

BOOL CMeter::Refresh()
{
    if (!m_pVar)
        return FALSE;
    const float value = m_pVar->GetFloat();
    // By bit pattern: a value that is no number must not repaint at every cycle.
    if (std::bit_cast<DWORD>(value) == std::bit_cast<DWORD>(m_fValue))
        return FALSE;
    // Storing the value is enough, because Draw works out the needle from it each time; the marks
    // need no rebuilding. As bits are compared, a change from 0.0 to -0.0 does count as a change.
    m_fValue = value;
    return TRUE;
}

// ---- Stored form ----

void CMeter::Serialize(CArchive& ar)
{
    CKisRect::Serialize(ar);
    if (ar.IsStoring())
    {
        ar << m_strVarName;
        // The flags are widened to an unsigned DWORD before the shift, as a plain byte would be
        // promoted to a signed int. Flags 0x02 with colour 0x112233 give 0x02112233.
        ar << static_cast<DWORD>((m_crScale & kColorBits) | (static_cast<DWORD>(m_nFlags) << kHighShift));
        ar << static_cast<DWORD>((m_crBackground & kColorBits) |
                                 (static_cast<DWORD>(m_nMajor) << kHighShift));
        ar << static_cast<DWORD>((m_crNeedle & kColorBits) | (static_cast<DWORD>(m_nMinor) << kHighShift));
        ar << m_fMax << m_fMin;
        return;
    }
    // Read whole first, so that a damaged record leaves the meter as it was.
    CString name = m_strVarName;
    // Older records go straight from the base fields to the colours, so no name may be read from
    // them; the current one is kept.
    if (GetProjectFileVersion() >= kFirstNameVersion)
    {
        ar >> name;
        RequireStoredText(ar, name);
    }
    DWORD scale = 0;
    DWORD background = 0;
    DWORD needle = 0;
    float max = 0;
    float min = 0;
    ar >> scale >> background >> needle >> max >> min;
    // The meter's own fields change only from here on, after the last read. The shown value, the
    // units and the marks are not stored.
    m_strVarName = name;
    m_crScale = scale & kColorBits;
    m_nFlags = static_cast<BYTE>(scale >> kHighShift);
    m_crBackground = background & kColorBits;
    m_nMajor = static_cast<BYTE>(background >> kHighShift);
    m_crNeedle = needle & kColorBits;
    m_nMinor = static_cast<BYTE>(needle >> kHighShift);
    m_fMax = max;
    m_fMin = min;
}

// ---- Geometry ----

BOOL CMeter::NeedsRecalcMetrics() const
{
    return TRUE;
}

// The four lists run in parallel and must stay equally long, as GetMarkCount looks at the outer x
// list alone.
void CMeter::ClearMarks()
{
    m_markOuterX.RemoveAll();
    m_markOuterY.RemoveAll();
    m_markInnerX.RemoveAll();
    m_markInnerY.RemoveAll();
    m_markOuterX.FreeExtra();
    m_markOuterY.FreeExtra();
    m_markInnerX.FreeExtra();
    m_markInnerY.FreeExtra();
}

// Turns a radius in form units and an angle into a screen point. The sine is subtracted because
// screen y grows downward, and the separate x and y units stretch the circle to the rectangle.
POINT CMeter::PointAt(double radius, double angle) const
{
    return {RoundCoordinate(m_fCentreX + radius * (OnAxis(std::cos(angle)) * m_fUnitX)),
            RoundCoordinate(m_fCentreY - radius * (OnAxis(std::sin(angle)) * m_fUnitY))};
}

// Works out units, centre and value scale from the rectangle, form and range, then walks clockwise
// from the minimum, adding one outer and one inner point per mark. It must run again after a
// change to the rectangle, the range or the counts, since the needle uses these values too.
void CMeter::BuildMarks()
{
    ClearMarks();
    const LONG width = m_rect.right - m_rect.left;
    const LONG height = m_rect.bottom - m_rect.top;
    // A quarter-circle meter 80 high gets 80 * 0.0125 = 1 pixel per unit, and 100 wide gives 1
    // across as well.
    m_fUnitY = static_cast<float>(height * m_form->unitYPerPixel);
    m_fUnitX = static_cast<float>(width * 0.01);
    m_fCentreX = static_cast<float>((static_cast<double>(m_rect.left) + m_rect.right) * 0.5);
    m_fCentreY = m_form->pivotAtBottom
                     ? static_cast<float>(m_rect.bottom)
                     : static_cast<float>((static_cast<double>(m_rect.top) + m_rect.bottom) * 0.5);
    // The factor is about 1 / sweep, so this is the range spread over the arc: -10 to 10 on the
    // quarter circle gives about 12.73 per radian. It is set before the return below, so the
    // needle works without marks.
    m_fValuePerRadian =
        static_cast<float>((static_cast<double>(m_fMax) - m_fMin) * m_form->valuePerRadianFactor);
    // A stored major count of 0 makes no marks (the angle step would divide by it).
    const int perMajor = m_nMinor + 1;
    // Both counts are bytes, so n is at most 256 * 255 = 65280.
    const int n = perMajor * m_nMajor;
    if (n == 0)
        return;
    // With 5 major and 4 minor the quarter circle has 25 steps of 3.6 degrees and 26 marks.
    const double step = m_form->sweep / n;
    m_markOuterX.SetSize(0, n + 1);
    m_markOuterY.SetSize(0, n + 1);
    m_markInnerX.SetSize(0, n + 1);
    m_markInnerY.SetSize(0, n + 1);
    // The marks turn by one step each: the sine and cosine follow by rotation, taken afresh
    // every few marks so that no error builds up. A mark on an axis gets exactly 0 and 1, so
    // that a point on a half pixel rounds the same way whichever way the arithmetic erred.
    const double cosStep = std::cos(step);
    const double sinStep = std::sin(step);
    double cosine = 0;
    double sine = 0;
    int minorLeft = 0;
    for (int i = 0; i <= n; ++i)
    {
        // Mark 0 always comes this way, so the zeros set above are never turned.
        if (i % kExactEvery == 0)
        {
            const double angle = m_form->startAngle - i * step;
            cosine = std::cos(angle);
            sine = std::sin(angle);
        }
        else
        {
            // Turns clockwise by one step using the angle difference formulas. The new cosine
            // waits in a temporary because the sine on the next line still needs the old one.
            const double turnedCosine = cosine * cosStep + sine * sinStep;
            sine = sine * cosStep - cosine * sinStep;
            cosine = turnedCosine;
        }
        cosine = OnAxis(cosine);
        sine = OnAxis(sine);
        const double cx = cosine * m_fUnitX;
        const double sy = sine * m_fUnitY;
        // Counts down the minor marks up to the next major one. With 4 minor marks the counter is
        // 0 at mark 0, then 4, 3, 2, 1, and 0 again at mark 5. With none, it stays 0 and all marks
        // are major.
        const bool major = minorLeft == 0;
        minorLeft = major ? m_nMinor : minorLeft - 1;
        // Major and minor marks start at the same inner radius and differ only in how far out they
        // reach.
        const double outerRadius = major ? m_form->majorRadius : m_form->minorRadius;
        const POINT outer{RoundCoordinate(m_fCentreX + outerRadius * cx),
                          RoundCoordinate(m_fCentreY - outerRadius * sy)};
        const POINT inner{RoundCoordinate(m_fCentreX + m_form->innerRadius * cx),
                          RoundCoordinate(m_fCentreY - m_form->innerRadius * sy)};
        // Kept as the low 16 bits; the getters cast to SHORT to bring back negative coordinates.
        m_markOuterX.Add(static_cast<WORD>(outer.x));
        m_markOuterY.Add(static_cast<WORD>(outer.y));
        m_markInnerX.Add(static_cast<WORD>(inner.x));
        m_markInnerY.Add(static_cast<WORD>(inner.y));
    }
}

// The index is not checked here and must be below GetMarkCount().
POINT CMeter::GetMarkOuter(int i) const
{
    return {static_cast<SHORT>(m_markOuterX.GetAt(i)), static_cast<SHORT>(m_markOuterY.GetAt(i))};
}

POINT CMeter::GetMarkInner(int i) const
{
    return {static_cast<SHORT>(m_markInnerX.GetAt(i)), static_cast<SHORT>(m_markInnerY.GetAt(i))};
}

double CMeter::GetNeedleAngle() const
{
    double value = m_fValue;
    if (value > m_fMax)
        value = m_fMax;
    // Tested after the maximum, so if the maximum lies below the minimum each value ends at the
    // minimum. A value that is not a number fails both tests and is caught below.
    if (value < m_fMin)
        value = m_fMin;
    // A range of no width divides 0 by 0 here, and the test that follows sends the needle to the
    // start angle.
    const double turned = (value - m_fMin) / m_fValuePerRadian;
    if (!std::isfinite(turned))
        return m_form->startAngle;
    return m_form->startAngle - turned;
}

// The bottom coordinate lies just past the last row of the rectangle, so a pivot there is raised
// by one pixel: (50, 79) in a meter 100 by 80.
POINT CMeter::GetNeedlePivot() const
{
    return {RoundCoordinate(m_fCentreX), RoundCoordinate(m_fCentreY) - (m_form->pivotAtBottom ? 1 : 0)};
}

POINT CMeter::GetNeedleTip() const
{
    // Measured from the centre without the pivot's one-pixel lift: at 90 degrees in a
    // quarter-circle meter 100 by 80 the tip is (50, 80 - 68) = (50, 12).
    return PointAt(m_form->needleRadius, GetNeedleAngle());
}

// ---- Drawing ----

void CMeter::Draw(CDC* dc, const POINT* origin, const POINT*, float)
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
    CSharePen scalePen(PS_SOLID, 1, m_crScale & kColorBits);
    // The pen to restore at the end is kept from this first selection; the later ones would hand
    // back this method's own pens.
    CPen* previous = dc->SelectObject(&scalePen);
    const int count = GetMarkCount();
    for (int i = 0; i < count; ++i)
    {
        const POINT inner = GetMarkInner(i);
        const POINT outer = GetMarkOuter(i);
        dc->MoveTo(inner.x + at.x, inner.y + at.y);
        dc->LineTo(outer.x + at.x, outer.y + at.y);
    }
    if (m_nFlags & kFrame)
        DrawRectFrame(dc, &r);
    // The needle comes after marks and frame so that it lies on top of them.
    const POINT pivot = GetNeedlePivot();
    const POINT tip = GetNeedleTip();
    CSharePen needlePen(PS_SOLID, 1, m_crNeedle & kColorBits);
    dc->SelectObject(&needlePen);
    dc->MoveTo(pivot.x + at.x, pivot.y + at.y);
    dc->LineTo(tip.x + at.x, tip.y + at.y);
    if (m_nFlags & kShadow)
    {
        const double angle = GetNeedleAngle();
        // A needle at 90 degrees gets a shadow 3 pixels to the right, one at 135 degrees 4.
        const int shift = angle >= kSteepFrom && angle <= kSteepTo ? 3 : 4;
        CSharePen shadowPen(PS_SOLID, 1, kShadowColor);
        dc->SelectObject(&shadowPen);
        // Combines the pen with the pixels beneath by a bitwise and, so the shadow darkens what it
        // crosses: white turns to 0x7F7F7F and black stays black. The copy mode has to be set
        // again afterwards, or later drawing would be mixed in the same way.
        dc->SetROP2(R2_MASKPEN);
        dc->MoveTo(pivot.x + at.x + shift, pivot.y + at.y);
        dc->LineTo(tip.x + at.x + shift, tip.y + at.y);
        dc->SetROP2(R2_COPYPEN);
        // The shadow pen ends with this block, so it must not stay selected.
        dc->SelectObject(&needlePen);
    }
    dc->SelectObject(previous);
    // Drawn last, over the whole meter, when the VALID_NOW bit is not set.
    if (!(m_nValidity & VALID_NOW))
        DrawInvalidOverlay(dc, &r);
}

// ---- The two classes ----

CMeas::CMeas() : CMeter(kQuarter)
{
    SetRect(RECT{0, 0, 100, 80});
}

// The caller owns the copy. It keeps the name and the shown value but has no variable, so its
// Refresh returns FALSE until SetVar binds one.
CKisRect* CMeas::Clone() const
{
    auto* copy = new CMeas(*this);
    copy->m_pVar = nullptr;
    return copy;
}

int CMeas::EditProperties(CWnd* parent, int mode)
{
    return EditWithDialog<CMeasProperDlg>(*this, parent, mode);
}

int CMeas::GetTypeId() const
{
    return kTypeId;
}

void CMeas::RecalcMetrics()
{
    // The quarter and the round meter share this calculation; only the form given to the
    // constructor differs.
    BuildMarks();
}

CMeas4::CMeas4() : CMeter(kRound)
{
    // With the round form's 0.01 per pixel, this size makes one unit one pixel in both directions.
    SetRect(RECT{0, 0, 100, 100});
}

CKisRect* CMeas4::Clone() const
{
    auto* copy = new CMeas4(*this);
    // As in CMeas, the copy starts unbound.
    copy->m_pVar = nullptr;
    return copy;
}

int CMeas4::EditProperties(CWnd* parent, int mode)
{
    return EditWithDialog<CMeas4ProperDlg>(*this, parent, mode);
}

int CMeas4::GetTypeId() const
{
    return kTypeId;
}

void CMeas4::RecalcMetrics()
{
    BuildMarks();
}

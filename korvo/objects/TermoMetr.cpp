// The thermometer: its drawing points from the rectangle, the column by the colour table,
// refresh and the stored form with its older layouts.
#include "korvo/objects/TermoMetr.h"

#include "korvo/objects/ObjectArchive.h"
#include "korvo/objects/detail/EditWithDialog.h"
#include "korvo/objects/detail/RoundCoordinate.h"
#include "korvo/objects/detail/TermoMetrDlg.h"
#include "korvo/objects/detail/VariableStates.h"
#include "korvo/util/DrawPrimitives.h"
#include "korvo/util/FileVersions.h"
#include "korvo/util/NumberText.h"
#include "korvo/util/PenBrushCache.h"
#include "korvo/util/StoredObjects.h"

#include "engine/evalcore/ArgLFBase.h"
#include "platform/base/Archive.h"
#include "platform/ui/DC.h"

#include <bit>
#include <cmath>

// Shows one variable as a column in a tube above a bulb, on a design grid 16 units wide and 160
// high that is stretched to the object's rectangle. RecalcMetrics turns the grid into pixel points
// and the value range into a value per unit; Draw and ColumnTop rely on both, so it must run again
// after the rectangle or the range changes. Refresh fetches the variable's value into m_fValue,
// and Draw paints from that stored value without asking the variable. The points are derived data
// and are not part of the stored form.
IMPLEMENT_SERIAL_EXPLICIT(CTermoMetr, CKisRect, 0)

namespace
{
constexpr DWORD kColorBits = 0x00FFFFFF;
constexpr int kFlagsShift = 24;
constexpr int kFirstEmbeddedTableVersion = 246;
constexpr int kFirstNameVersion = 251;
// Where the neck meets the bulb's circle: 8 -/+ 4 times the root of 3 units.
constexpr double kNeckBottomLeft = 1.0717969;
constexpr double kNeckBottomRight = 14.928204;
// The tube from the cap's middle to its bottom is 136 units.
constexpr double kPerUnitOfRange = 0.007352941;
} // namespace

CTermoMetr::CTermoMetr()
{
    SetRect(RECT{0, 0, 16, 160});
    // The value is read with GetFloat and the table is asked for colours by float, so both bounds
    // of its range are turned from long to float.
    ConvertValueType(valueLong, valueFloat, &m_table.m_rangeHigh);
    ConvertValueType(valueLong, valueFloat, &m_table.m_rangeLow);
}

CTermoMetr::CTermoMetr(const CTermoMetr& other) : CKisRect(other)
{
    CopySettings(other);
}

CTermoMetr::~CTermoMetr() = default;

// The variable's name is copied but m_pVar is not, so the receiving thermometer does not take over
// the other's binding.
void CTermoMetr::CopySettings(const CTermoMetr& other)
{
    m_nFlags = other.m_nFlags;
    m_crBackground = other.m_crBackground;
    m_fValue = other.m_fValue;
    m_fValuePerUnit = other.m_fValuePerUnit;
    m_fUnitX = other.m_fUnitX;
    m_fUnitY = other.m_fUnitY;
    m_points = other.m_points;
    m_table.CopyFrom(other.m_table);
    m_strVarName = other.m_strVarName;
}

void CTermoMetr::CopyFrom(const CKisRect* other)
{
    if (const auto* thermometer = dynamic_cast<const CTermoMetr*>(other); thermometer && thermometer != this)
        CopySettings(*thermometer);
    if (other)
        CopyBaseFrom(*other);
}

CKisRect* CTermoMetr::Clone() const
{
    return new CTermoMetr(*this);
}

int CTermoMetr::EditProperties(CWnd* parent, int mode)
{
    return EditWithDialog<CTermoMetrDlg>(*this, parent, mode);
}

int CTermoMetr::GetTypeId() const
{
    return kTypeId;
}

// ---- Variable ----

const char* CTermoMetr::GetVarName(int)
{
    return m_strVarName.GetString();
}

CArgLFBase* CTermoMetr::GetVar(int)
{
    return m_pVar;
}

void CTermoMetr::SetVar(int, CArgLFBase* variable)
{
    m_pVar = variable;
}

void CTermoMetr::SetVarName(int, const char* name)
{
    m_strVarName = name ? name : "";
}

int CTermoMetr::GetVarCount()
{
    return 1;
}

void CTermoMetr::SetMainVarName(const char* name)
{
    m_strVarName = name ? name : "";
}

CArgLFBase* CTermoMetr::GetMainVar(POINT)
{
    return m_pVar;
}

BOOL CTermoMetr::BlinksOnChange()
{
    return BlinksOnChangeOf(m_pVar);
}

int CTermoMetr::GetValueState()
{
    return ValueStateOf(m_pVar);
}

BOOL CTermoMetr::Refresh()
{
    // Without a variable the last value stays, and no repaint is asked for.
    if (!m_pVar)
        return FALSE;
    const float value = m_pVar->GetFloat();
    // By bit pattern: a value that is no number must not repaint at every cycle.
    if (std::bit_cast<DWORD>(value) == std::bit_cast<DWORD>(m_fValue))
        return FALSE;
    m_fValue = value;
    return TRUE;
}

// ---- Stored form ----

void CTermoMetr::Serialize(CArchive& ar)
{
    CKisRect::Serialize(ar);
    if (ar.IsStoring())
    {
        ar << m_strVarName;
        // One word carries both: the colour in the low 24 bits and the flags in the top 8.
        // Background 0x00C0C0C0 with flags 0x02 is stored as 0x02C0C0C0.
        ar << static_cast<DWORD>((m_crBackground & kColorBits) |
                                 (static_cast<DWORD>(m_nFlags) << kFlagsShift));
        m_table.Serialize(ar);
        return;
    }
    const int version = GetProjectFileVersion();
    // Everything is read into locals and assigned at the end, so an exception on the way leaves
    // the name, colour, flags and table as they were. Files before version 251 hold no name, and
    // the present one is kept.
    CString name = m_strVarName;
    if (version >= kFirstNameVersion)
    {
        ar >> name;
        RequireStoredText(ar, name);
    }
    DWORD word = 0;
    ar >> word;
    CMezek table;
    if (version >= kFirstEmbeddedTableVersion)
    {
        table.Serialize(ar);
    }
    else
    {
        // Before version 246 the table was stored as an object of its own; the class passed to the
        // reader is what the cast below relies on.
        const ArchivedTemporary stored = ReadArchivedTemporary(ar, RUNTIME_CLASS(CMezek));
        table.CopyFrom(*static_cast<const CMezek*>(stored.get()));
    }
    m_strVarName = name;
    m_crBackground = word & kColorBits;
    m_nFlags = static_cast<BYTE>(word >> kFlagsShift);
    m_table.CopyFrom(table);
}

// ---- Geometry ----

BOOL CTermoMetr::NeedsRecalcMetrics() const
{
    return TRUE;
}

void CTermoMetr::RecalcMetrics()
{
    const RECT& r = m_rect;
    const double u = (r.right - r.left) / 16.0;
    const double v = (r.bottom - r.top) / 160.0;
    m_fUnitX = static_cast<float>(u);
    m_fUnitY = static_cast<float>(v);
    auto x = [&](double units) { return RoundCoordinate(r.left + units * u); };
    auto fromTop = [&](double units) { return RoundCoordinate(r.top + units * v); };
    auto fromBottom = [&](double units) { return RoundCoordinate(r.bottom - units * v); };
    Points& p = m_points;
    p.tubeLeft = x(4);
    p.tubeRight = x(12);
    p.capTop = fromTop(0);
    p.capBottom = fromTop(8);
    p.capMiddle = fromTop(4);
    // The same height as neckTop, 160 - 20 = 140 units from the top: here the tube ends, the neck
    // begins and the column has its zero.
    p.tubeBottom = fromTop(140);
    p.bulbLeft = x(0);
    p.bulbRight = x(16);
    p.bulbTop = fromBottom(16);
    p.bulbBottom = fromBottom(0);
    p.neckTop = fromBottom(20);
    p.neckBottom = fromBottom(12);
    // The bulb's circle has its centre and radius at 8 units, and neckBottom lies 4 units above
    // the centre. Half the chord there is the root of 64 - 16, about 6.93, which gives 8 - 6.93 =
    // 1.07 on the left and 14.93 on the right.
    p.neckBottomLeft = x(kNeckBottomLeft);
    p.neckBottomRight = x(kNeckBottomRight);
    m_fValuePerUnit = static_cast<float>((static_cast<double>(GetMax()) - GetMin()) * kPerUnitOfRange);
    // With equal bounds the division in ColumnTop would be by zero. With 1 instead, a value
    // clamped to the range gives height 0 and an empty column.
    if (m_fValuePerUnit == 0)
        m_fValuePerUnit = 1.0f;
}

LONG CTermoMetr::ColumnTop(double value) const
{
    // For a range of 0 to 100 one unit is worth about 0.735, so 50 is 68 units high. At one pixel
    // per unit the top is 140 - 68 = 72, and 100 reaches 4, the cap's middle.
    const double height = (value - GetMin()) / m_fValuePerUnit * m_fUnitY;
    // A value that is no number passes the clamping in Draw unchanged, as its comparisons are
    // false; it ends here as an empty column.
    if (!std::isfinite(height))
        return m_points.tubeBottom;
    return RoundCoordinate(m_points.tubeBottom - height);
}

// ---- Drawing ----

void CTermoMetr::DrawBulbAndNeck(CDC* dc, const POINT& at, COLORREF colour, CPen* black)
{
    const Points& p = m_points;
    CShareBrush brush(colour);
    CBrush* previousBrush = dc->SelectObject(&brush);
    dc->SelectObject(black);
    // GDI leaves out the right and bottom edge of the bounding box, hence the added 1.
    dc->Ellipse(p.bulbLeft + at.x, p.bulbTop + at.y, p.bulbRight + 1 + at.x, p.bulbBottom + 1 + at.y);
    // A pen in the fill colour keeps the polygon free of a black border and lets it cover the arc
    // of the bulb inside the neck. The two slanted sides are then drawn in black on top.
    CSharePen pen(PS_SOLID, 1, colour);
    dc->SelectObject(&pen);
    const int fill = dc->SetPolyFillMode(WINDING);
    const POINT neck[] = {{p.tubeLeft + at.x, p.neckTop + at.y},
                          {p.neckBottomLeft + at.x, p.neckBottom + at.y},
                          {p.neckBottomRight + at.x, p.neckBottom + at.y},
                          {p.tubeRight + at.x, p.tubeBottom + at.y}};
    dc->Polygon(neck, 4);
    dc->SetPolyFillMode(fill);
    dc->SelectObject(black);
    dc->MoveTo(p.neckBottomLeft + at.x, p.neckBottom + at.y);
    dc->LineTo(p.tubeLeft + at.x, p.neckTop + at.y);
    dc->MoveTo(p.neckBottomRight + at.x, p.neckBottom + at.y);
    dc->LineTo(p.tubeRight + at.x, p.tubeBottom + at.y);
    // The old brush goes back before the local one leaves scope. The black pen stays selected for
    // the caller.
    dc->SelectObject(previousBrush);
}

void CTermoMetr::Draw(CDC* dc, const POINT* origin, const POINT*, float)
{
    if (!dc)
        return;
    const POINT at = origin ? *origin : POINT{0, 0};
    const Points& p = m_points;
    RECT r = m_rect;
    ::OffsetRect(&r, at.x, at.y);
    CSharePen black(PS_SOLID, 1, RGB(0, 0, 0));
    CSharePen dotted(PS_DOT, 1, RGB(0, 0, 0));
    CSharePen white(PS_SOLID, 1, RGB(255, 255, 255));
    if (!(m_nFlags & kTransparent))
    {
        CShareBrush brush(m_crBackground & kColorBits);
        dc->FillRect(&r, &brush);
    }
    CPen* previous = dc->SelectObject(&black);
    if (m_nFlags & kFrame)
        DrawRectFrame(dc, &r);

    double value = m_fValue;
    const double max = GetMax();
    const double min = GetMin();
    if (value > max)
        value = max;
    if (value < min)
        value = min;
    auto fill = [&](LONG top, LONG bottom, COLORREF colour) {
        // An empty or reversed band is skipped. FillRect leaves out the bottom row, so bands
        // sharing an edge do not overlap.
        if (bottom <= top)
            return;
        const RECT band{p.tubeLeft + at.x, top + at.y, p.tubeRight + at.x, bottom + at.y};
        CShareBrush brush(colour);
        dc->FillRect(&band, &brush);
    };
    const int colours = m_table.m_colors.GetSize();
    auto colourAt = [&](int index) {
        // An empty table gives black, and an index past the end takes the last colour, as when
        // there are as many colours as limits and the value is above the last limit.
        if (colours == 0)
            return COLORREF{0};
        return m_table.m_colors.GetAt(index < colours ? index : colours - 1) & kColorBits;
    };
    switch (m_table.m_nMode)
    {
    case CMezek::kModeBands: {
        LONG from = p.tubeBottom;
        int band = 0;
        const int limits = m_table.m_limits.GetSize();
        // Each limit below the value closes a band. With limits 30 and 60 and a value of 50,
        // colour 0 fills up to 30, the loop stops at 60, and colour 1 fills from 30 to 50. A value
        // equal to a limit stays in the lower band. The bulb is drawn once in colour 0, after the
        // loop if no limit was passed.
        for (; band < limits; ++band)
        {
            const double limit = m_table.m_limits.GetFloat(band);
            if (!(limit < value))
                break;
            if (band == 0)
                DrawBulbAndNeck(dc, at, colourAt(0), &black);
            const LONG to = ColumnTop(limit);
            fill(to, from, colourAt(band));
            from = to;
        }
        if (band == 0)
            DrawBulbAndNeck(dc, at, colourAt(0), &black);
        fill(ColumnTop(value), from, colourAt(band));
        break;
    }
    case CMezek::kModeStep:
    case CMezek::kModeGradient: {
        // In these modes the bulb and the whole column share the one colour that belongs to the
        // current value.
        const COLORREF colour = m_table.GetColor(kValueFloat, static_cast<float>(value)) & kColorBits;
        DrawBulbAndNeck(dc, at, colour, &black);
        fill(ColumnTop(value), p.tubeBottom, colour);
        break;
    }
    default:
        break;
    }

    dc->SelectObject(&black);
    // The arc runs counterclockwise from the right end to the left, GDI's default direction, which
    // gives the upper half of the cap.
    dc->Arc(p.tubeLeft + at.x, p.capTop + at.y, p.tubeRight + 1 + at.x, p.capBottom + 1 + at.y,
            p.tubeRight + at.x, p.capMiddle + at.y, p.tubeLeft + at.x, p.capMiddle + at.y);
    dc->MoveTo(p.tubeLeft + at.x, p.capMiddle + at.y);
    dc->LineTo(p.tubeLeft + at.x, p.neckTop + 1 + at.y);
    dc->MoveTo(p.tubeRight + at.x, p.capMiddle + at.y);
    dc->LineTo(p.tubeRight + at.x, p.tubeBottom + 1 + at.y);

    dc->SelectObject(&dotted);
    // Otherwise the gaps of the dotted pen would be filled with the background colour over the
    // column.
    const int background = dc->SetBkMode(TRANSPARENT);
    dc->MoveTo(p.tubeLeft + at.x, p.capMiddle + at.y);
    dc->LineTo(p.tubeRight - 1 + at.x, p.capMiddle + at.y);
    dc->MoveTo(p.tubeLeft + at.x, p.neckTop + at.y);
    dc->LineTo(p.tubeRight + 1 + at.x, p.tubeBottom + at.y);
    dc->SetBkMode(background);

    dc->SelectObject(&white);
    dc->MoveTo(p.tubeLeft + 2 + at.x, p.capMiddle + at.y);
    dc->LineTo(p.tubeLeft + 2 + at.x, p.neckTop + 1 + at.y);

    // The caller's pen is selected again before the three local pens leave scope.
    dc->SelectObject(previous);
    if (!(m_nValidity & VALID_NOW))
        DrawInvalidOverlay(dc, &r);
}

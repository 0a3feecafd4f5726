// The spin control: the step into the range, the press that pauses off the button, the arrow,
// copies and the stored form.
#include "korvo/objects/Spin.h"
#include "korvo/objects/detail/SpinDlg.h"

#include "korvo/model/PMaker.h"
#include "korvo/objects/detail/EditWithDialog.h"
#include "korvo/objects/detail/VariableStates.h"
#include "korvo/util/DrawPrimitives.h"
#include "korvo/util/FileVersions.h"
#include "korvo/util/NumberText.h"
#include "korvo/util/PenBrushCache.h"
#include "korvo/util/StoredObjects.h"
#include "lang/ids/Objects.h"

#include "engine/evalcore/ArgLFBase.h"
#include "platform/base/Archive.h"
#include "platform/ui/DC.h"

#include <algorithm>

// Steps a target variable through a range while the button is held. OnClick adds m_step to
// m_current, limits the sum and writes it to the target; OnAutoRepeat does the same again. Refresh
// goes the other way and brings the target's value into m_current. The numbers are LongOrFloat
// bits without a type of their own, so the type in m_nFlags decides how they are read and must
// change together with them. RecalcMetrics has to run after a change of rectangle or direction,
// because Draw uses the stored m_arrow points.
IMPLEMENT_SERIAL_EXPLICIT(CSpin, CKisRect, 0)

namespace
{
// From this version on the record holds the variable names; before it the base part gave the
// target's name.
constexpr int kNamesVersion = 251;
constexpr int kHitMargin = 5;
constexpr COLORREF kFaceColor = RGB(192, 192, 192);

// The low word 0xFFF6 becomes -10, whatever the high word holds.
LONG LowWordSigned(DWORD bits)
{
    return static_cast<LONG>(static_cast<SHORT>(bits & 0xFFFF));
}
} // namespace

CSpin::CSpin()
{
    // One name entry for each slot. Serialize writes this list as it stands and rejects a stored
    // list of any other length.
    m_slots.names.SetSize(2);
    SetRect(RECT{0, 0, 20, 20});
}

CSpin::CSpin(const CSpin& other) : CKisRect(other)
{
    CopySettings(other);
    // A copy starts unbound: until SetVar gives it a target, its presses change m_current but
    // write to no variable.
    for (CArgLFBase*& variable : m_slots.vars)
        variable = nullptr;
}

void CSpin::CopySettings(const CSpin& other)
{
    if (&other == this)
        return;
    m_nFlags = other.m_nFlags;
    m_max = other.m_max;
    m_min = other.m_min;
    m_step = other.m_step;
    m_current = other.m_current;
    m_nPressed = other.m_nPressed;
    std::copy(std::begin(other.m_arrow), std::end(other.m_arrow), std::begin(m_arrow));
    m_slots.names.Copy(other.m_slots.names);
    // Whatever length the source list had, two entries remain, one for each slot.
    if (m_slots.names.GetSize() != 2)
        m_slots.names.SetSize(2);
}

// ---- Stored form ----

void CSpin::Serialize(CArchive& ar)
{
    CKisRect::Serialize(ar);
    if (ar.IsStoring())
    {
        m_slots.names.Serialize(ar);
        ar << m_nFlags << m_max.bits << m_min.bits << m_step.bits;
        return;
    }
    // Read into locals first, so that a damaged record leaves the spin as it was (the base
    // part gave an old file's target name already).
    CStringArray names;
    // Starting from the current names lets the older form, which has no list, pass through the
    // same assignment at the end.
    names.Copy(m_slots.names);
    if (GetProjectFileVersion() >= kNamesVersion)
    {
        names.Serialize(ar);
        if (names.GetSize() != 2)
            AfxThrowArchiveException(CArchiveException::generic, ar.m_strFileName);
        RequireStoredTexts(ar, names);
    }
    BYTE flags = 0;
    LongOrFloat max;
    LongOrFloat min;
    LongOrFloat step;
    ar >> flags >> max.bits >> min.bits >> step.bits;
    if ((flags & kTypeMask) == 0)
    {
        // Written before value types: 16-bit numbers.
        max.SetLong(LowWordSigned(max.bits));
        min.SetLong(LowWordSigned(min.bits));
        step.SetLong(LowWordSigned(step.bits));
        // The direction bits survive: flags 0x10, a down arrow without a type, become 0x11.
        flags = static_cast<BYTE>((flags & ~0x0E) | kTypeLong);
    }
    // Nothing above this point has touched the spin's own fields, and the reads that can throw are
    // over. The current value is not part of the record.
    m_slots.names.Copy(names);
    m_nFlags = flags;
    m_max = max;
    m_min = min;
    m_step = step;
}

// ---- Variables ----

const char* CSpin::GetVarName(int index)
{
    return m_slots.Name(index);
}

CArgLFBase* CSpin::GetVar(int index)
{
    return m_slots.Var(index);
}

void CSpin::SetVar(int index, CArgLFBase* variable)
{
    m_slots.SetVar(index, variable);
}

void CSpin::SetVarName(int index, const char* name)
{
    m_slots.SetName(index, name);
}

int CSpin::GetVarCount()
{
    return 2;
}

void CSpin::SetMainVarName(const char* name)
{
    SetVarName(kTargetSlot, name);
}

int CSpin::GetMainVarIndex(POINT)
{
    return kTargetSlot;
}

CArgLFBase* CSpin::GetMainVar(POINT)
{
    return m_slots.vars[kTargetSlot];
}

BOOL CSpin::BlinksOnChange()
{
    return BlinksOnChangeOf(m_slots.vars[kTargetSlot]);
}

int CSpin::GetValueState()
{
    return ValueStateOf(m_slots.vars[kTargetSlot]);
}

CString CSpin::GetSlotName(int slot)
{
    return EnableOrValueSlotName(slot, IDS_SLOT_VALUE);
}

int CSpin::HasEnableVar()
{
    return 1;
}

BOOL CSpin::IsEnabled()
{
    return IsEnabledBy(m_slots.vars[kEnableSlot]);
}

void CSpin::GetValueText(CArgLFBase* variable, CString& text)
{
    text.Empty();
    // The text stays empty for a variable that is not in the valid state, so its value is not read
    // at all.
    if (ValueStateOf(variable) != CPMaker::kStateValid)
        return;
    if (IsLong())
        text = FormatString("%ld", static_cast<long>(variable->GetLong()));
    else
        text = FormatString("%g", static_cast<double>(variable->GetFloat()));
}

BOOL CSpin::Refresh()
{
    CArgLFBase* target = m_slots.vars[kTargetSlot];
    if (!target)
        return FALSE;
    LongOrFloat now;
    if (IsLong())
        now.SetLong(target->GetLong());
    else
        now.SetFloat(target->GetFloat());
    if (now == m_current)
        return FALSE;
    // OnClick steps from m_current and does not read the target, so this is where a value written
    // to the variable by something else becomes the base of the next step.
    m_current = now;
    return TRUE;
}

// ---- Settings ----

void CSpin::SetDirection(int direction)
{
    // Masking with 3 keeps an odd argument out of the neighbouring bits. Direction 2 on flags 0x01
    // gives 0x21.
    m_nFlags = static_cast<BYTE>((m_nFlags & ~kDirectionMask) | ((direction & 3) << kDirectionShift));
}

void CSpin::ChangeValueType(int type)
{
    // The old type must be taken before m_nFlags changes, since IsLong reads it from there. The
    // parked value is converted as well because MouseHit may put it back into m_current.
    const int from = IsLong() ? valueLong : valueFloat;
    const int to = type == kTypeLong ? valueLong : valueFloat;
    for (LongOrFloat* value : {&m_max, &m_min, &m_step, &m_current, &m_parked})
        ConvertValueType(from, to, &value->bits);
    m_nFlags = static_cast<BYTE>((m_nFlags & ~kTypeMask) | (type == kTypeLong ? kTypeLong : kTypeFloat));
}

// ---- Copies ----

void CSpin::CopyFrom(const CKisRect* other)
{
    if (const auto* spin = dynamic_cast<const CSpin*>(other))
        CopySettings(*spin);
    // The common fields come from any object, the spin's settings from another spin alone.
    if (other)
        CopyBaseFrom(*other);
}

CKisRect* CSpin::Clone() const
{
    return new CSpin(*this);
}

// ---- Operator input ----

BOOL CSpin::IsOperable()
{
    return TRUE;
}

BOOL CSpin::HasAutoRepeat()
{
    return TRUE;
}

void CSpin::OnAutoRepeat()
{
    // A repeat is a full press, with the same limits and the same write to the target; OnClick
    // ignores the coordinates.
    OnClick(0, 0);
}

void CSpin::OnClick(int, int)
{
    m_nPressed = 1;
    CArgLFBase* target = m_slots.vars[kTargetSlot];
    if (IsLong())
    {
        const LONG old = m_current.Long();
        const LONG step = m_step.Long();
        LONG sum = 0;
        // Signed overflow is undefined in C++, so the sum is tested as it is formed. From
        // 2147483000 a step of 1000 does not fit, and the value becomes m_max.
        if (__builtin_add_overflow(old, step, &sum))
        {
            // Past the end of the long range: the end the step runs towards.
            m_current = step > 0 ? m_max : m_min;
        }
        else
        {
            m_current.SetLong(sum);
            if (sum > m_max.Long())
                m_current = m_max;
            // The minimum is tested last and against the limited value, so it wins should the two
            // limits ever be crossed. With 0 to 100 and a step of 30, a press at 90 gives 100.
            if (m_current.Long() < m_min.Long())
                m_current = m_min;
        }
        // The target is written even when the value is already at its limit and has not moved.
        if (target)
            target->SetLong(m_current.Long());
        return;
    }
    // No overflow test is needed here: a sum of plus infinity fails the test against a finite
    // maximum, and minus infinity falls below a finite minimum.
    const float sum = m_current.Float() + m_step.Float();
    m_current.SetFloat(sum);
    // Not comparable (not a number): the maximum.
    if (!(sum <= m_max.Float()))
        m_current = m_max;
    if (m_current.Float() < m_min.Float())
        m_current = m_min;
    if (target)
        target->SetFloat(m_current.Float());
}

void CSpin::OnRelease(int, int)
{
    m_nPressed = 0;
}

BOOL CSpin::MouseHit(int x, int y)
{
    // The 64-bit type keeps the margin from overflowing at extreme coordinates. A rectangle from 0
    // to 20 accepts -5 to 25, both ends included.
    const LONGLONG px = x;
    const LONGLONG py = y;
    const bool inside = px >= static_cast<LONGLONG>(m_rect.left) - kHitMargin &&
                        px <= static_cast<LONGLONG>(m_rect.right) + kHitMargin &&
                        py >= static_cast<LONGLONG>(m_rect.top) - kHitMargin &&
                        py <= static_cast<LONGLONG>(m_rect.bottom) + kHitMargin;
    if (inside)
    {
        // Back on the button: the press goes on from where it paused.
        if (!m_nPressed && m_parkedSet)
            m_current = m_parked;
        m_nPressed = 1;
        return TRUE;
    }
    if (m_nPressed)
    {
        // Parked just once on leaving: m_nPressed is cleared below, so further moves outside do
        // not overwrite the value.
        m_parked = m_current;
        m_parkedSet = TRUE;
    }
    m_nPressed = 0;
    return FALSE;
}

// ---- Drawing ----

void CSpin::RecalcMetrics()
{
    const LONGLONG cx = (static_cast<LONGLONG>(m_rect.left) + m_rect.right) / 2;
    const LONGLONG cy = (static_cast<LONGLONG>(m_rect.top) + m_rect.bottom) / 2;
    const LONGLONG width = static_cast<LONGLONG>(m_rect.right) - m_rect.left;
    const LONGLONG height = static_cast<LONGLONG>(m_rect.bottom) - m_rect.top;
    const int direction = GetDirection();
    const bool vertical = direction == kUp || direction == kDown;
    // The arrow is about twice as wide as it is high, seen along its base, so the shorter extent
    // counts double when the limiting size is chosen.
    const LONGLONG size = vertical ? std::min(width, 2 * height - 1) : std::min(height, 2 * width - 1);
    // A control too small for an arrow gets a point, never an arrow turned the other way.
    const LONGLONG a = std::max<LONGLONG>(0, 2 * ((size - 9) / 4));
    const LONGLONG b = a / 2;
    auto at = [](LONGLONG x, LONGLONG y) { return POINT{static_cast<LONG>(x), static_cast<LONG>(y)}; };
    switch (direction)
    {
    case kUp:
        m_arrow[0] = at(cx - a, cy + b), m_arrow[1] = at(cx + a, cy + b), m_arrow[2] = at(cx, cy - b);
        break;
    case kDown:
        m_arrow[0] = at(cx - a, cy - b), m_arrow[1] = at(cx + a, cy - b), m_arrow[2] = at(cx, cy + b);
        break;
    case kLeft:
        m_arrow[0] = at(cx + b, cy - a), m_arrow[1] = at(cx + b, cy + a), m_arrow[2] = at(cx - b, cy);
        break;
    default:
        m_arrow[0] = at(cx - b, cy - a), m_arrow[1] = at(cx - b, cy + a), m_arrow[2] = at(cx + b, cy);
        break;
    }
    // The fourth point closes the outline that Draw hands to Polygon.
    m_arrow[3] = m_arrow[0];
}

BOOL CSpin::NeedsRecalcMetrics() const
{
    return TRUE;
}

void CSpin::Draw(CDC* dc, const POINT* origin, const POINT*, float)
{
    if (!dc)
        return;
    RECT r = m_rect;
    POINT shift = origin ? *origin : POINT{0, 0};
    ::OffsetRect(&r, shift.x, shift.y);
    // The face rectangle was moved before this, so a press shifts the arrow by one pixel while the
    // button itself stays put.
    if (m_nPressed)
        shift.x += 1, shift.y += 1;
    POINT arrow[4];
    for (int i = 0; i < 4; ++i)
        arrow[i] = POINT{m_arrow[i].x + shift.x, m_arrow[i].y + shift.y};
    CShareBrush face(kFaceColor);
    dc->FillRect(&r, &face);
    CSharePen pen(PS_SOLID, 1, RGB(0, 0, 0));
    CShareBrush black(RGB(0, 0, 0));
    CPen* previousPen = dc->SelectObject(&pen);
    CBrush* previousBrush = dc->SelectObject(&black);
    const int previousFill = dc->SetPolyFillMode(WINDING);
    dc->Polygon(arrow, 4);
    dc->SetPolyFillMode(previousFill);
    // The earlier brush and pen go back before the local ones are destroyed at the end of the
    // function.
    dc->SelectObject(previousBrush);
    dc->SelectObject(previousPen);
    if (m_nPressed)
        DrawPressedButtonFrame(dc, &r);
    else
        DrawRaisedButtonFrame(dc, &r);
    // Drawn last so that it lies over the face, arrow and frame.
    if (!(m_nValidity & VALID_NOW))
        DrawInvalidOverlay(dc, &r);
}

// ---- Properties ----

int CSpin::EditProperties(CWnd* parent, int mode)
{
    return EditWithDialog<CSpinDlg>(*this, parent, mode);
}

int CSpin::GetTypeId() const
{
    return kTypeId;
}

// The older bar indicators: drawing by their colour table, operator setting, refresh and the
// stored form with its older layouts.
#include "korvo/objects/detail/OldBar.h"

#include "korvo/objects/ObjectArchive.h"
#include "korvo/objects/detail/EditWithDialog.h"
#include "korvo/objects/detail/OldBarDlg.h"
#include "korvo/util/FileVersions.h"
#include "korvo/util/NumberText.h"

#include "engine/evalcore/ArgLFBase.h"
#include "platform/base/Archive.h"
#include "platform/ui/DC.h"

// Shows a variable's value as a bar, coloured from a table that also holds the range. Refresh
// takes the value in from the variable, MouseHit turns a position into a value and writes it out,
// and Draw paints the stored value. The type bits in m_nFlags decide whether the value and both
// range ends are read as long or float, so these must change together. The two concrete classes
// add only their direction, dialog, clone and type id.
IMPLEMENT_DYNAMIC(COldBar, CBarIndicator)
IMPLEMENT_SERIAL_EXPLICIT(CHorizontalBar, COldBar, 0)
IMPLEMENT_SERIAL_EXPLICIT(CVerticalBar, COldBar, 0)

namespace
{
constexpr int kFirstEmbeddedTableVersion = 235; // the table in the bar's own data
constexpr int kFirstNamesVersion = 251;
constexpr DWORD kColorBits = 0x00FFFFFF;
constexpr int kFlagsShift = 24;

DWORD WidenShort(DWORD word)
{
    // Keeps the low 16 bits and extends their sign: 0x0000FFF6 becomes 0xFFFFFFF6, which is -10 as
    // a LONG.
    return static_cast<DWORD>(static_cast<LONG>(static_cast<SHORT>(LOWORD(word))));
}
} // namespace

COldBar::COldBar(bool vertical) : CBarIndicator(vertical) {}

COldBar::COldBar(const COldBar& other) : CBarIndicator(other)
{
    CopyOldBarFields(other);
}

// Shared by the copy constructor and CopyFrom, so a new field of this class needs copying only
// here.
void COldBar::CopyOldBarFields(const COldBar& other)
{
    m_nFlags = other.m_nFlags;
    m_crBackground = other.m_crBackground;
    m_value = other.m_value;
    m_table.CopyFrom(other.m_table);
}

void COldBar::CopyFrom(const CKisRect* other)
{
    // Another class, or the bar itself, skips the bar fields and has only its base fields copied;
    // null copies nothing.
    if (const auto* bar = dynamic_cast<const COldBar*>(other); bar && bar != this)
    {
        CopyOldBarFields(*bar);
        CopyIndicatorFrom(*bar);
    }
    if (other)
        CopyBaseFrom(*other);
}

// ---- Stored form ----

void COldBar::Serialize(CArchive& ar)
{
    CKisRect::Serialize(ar);
    if (ar.IsStoring())
    {
        m_slots.names.Serialize(ar);
        // The flags travel above the 24 colour bits: flags 0x12 with colour 0xC0C0C0 are stored as
        // 0x12C0C0C0.
        ar << static_cast<DWORD>((m_crBackground & kColorBits) |
                                 (static_cast<DWORD>(m_nFlags) << kFlagsShift));
        m_table.Serialize(ar);
        return;
    }
    // The bar's own data goes into locals and reaches the members only at the end, so an archive
    // exception on the way leaves those members as they were. The base fields have been read by
    // then.
    const int version = GetProjectFileVersion();
    CStringArray names;
    // Older files have no names at this place; copying the present ones makes the final assignment
    // keep them.
    if (version >= kFirstNamesVersion)
        LoadVarNames(ar, names);
    else
        names.Copy(m_slots.names);
    DWORD word = 0;
    ar >> word;
    CMezek table;
    if (version >= kFirstEmbeddedTableVersion)
    {
        table.Serialize(ar);
    }
    else
    {
        // The reader accepts only CMezek or a class derived from it, which makes the cast valid.
        // The contents are copied before the temporary is deleted at the end of the block.
        const ArchivedTemporary stored = ReadArchivedTemporary(ar, RUNTIME_CLASS(CMezek));
        table.CopyFrom(*static_cast<const CMezek*>(stored.get()));
    }
    BYTE flags = static_cast<BYTE>(word >> kFlagsShift);
    // Empty type bits mean a range kept in 16 bits. It is marked as long and both ends are
    // widened, or a negative end would read as a large positive number.
    if ((flags & kValueTypeMask) == 0)
    {
        flags |= kValueLong;
        table.m_rangeHigh = WidenShort(table.m_rangeHigh);
        table.m_rangeLow = WidenShort(table.m_rangeLow);
    }
    m_slots.names.Copy(names);
    m_crBackground = word & kColorBits;
    m_nFlags = flags;
    m_table.CopyFrom(table);
}

// ---- Run time ----

int COldBar::GetBarValueType() const
{
    return (m_nFlags & kValueTypeMask) == kValueFloat ? kValueFloat : kValueLong;
}

double COldBar::GetMin() const
{
    return m_table.GetLow(GetBarValueType());
}

double COldBar::GetMax() const
{
    return m_table.GetHigh(GetBarValueType());
}

BOOL COldBar::IsOperable()
{
    return (m_nFlags & kOperable) != 0;
}

void COldBar::RecalcMetrics()
{
    // The long range is subtracted in 64 bits: from -2000000000 to 2000000000 is 4000000000, too
    // much for a LONG.
    if (GetBarValueType() == kValueFloat)
        SetPixelsPerUnit(GetMax() - GetMin());
    else
        SetPixelsPerUnit(static_cast<double>(static_cast<LONGLONG>(static_cast<LONG>(m_table.m_rangeHigh)) -
                                             static_cast<LONG>(m_table.m_rangeLow)));
}

void COldBar::ChangeValueType(int valueType)
{
    // The old type must be taken before the flags change, because it tells how to read the bits
    // converted in place. RecalcMetrics comes last, as it reads the new type and range.
    const int from = m_nFlags & kValueTypeMask;
    ConvertValueType(from, valueType, &m_table.m_rangeLow);
    ConvertValueType(from, valueType, &m_table.m_rangeHigh);
    ConvertValueType(from, valueType, &m_value.bits);
    m_nFlags = static_cast<BYTE>((m_nFlags & ~kValueTypeMask) | (valueType & kValueTypeMask));
    RecalcMetrics();
}

BOOL COldBar::Refresh()
{
    // Values are compared by their bits, so a float NaN that stays the same is not reported as a
    // change each time. A failed read keeps the old value.
    LongOrFloat value;
    if (!ReadMainValue(value) || value.bits == m_value.bits)
        return FALSE;
    m_value = value;
    return TRUE;
}

BOOL COldBar::MouseHit(int x, int y)
{
    CArgLFBase* main = m_slots.vars[kMainSlot];
    if (!main || !WithinReach(x, y))
        return FALSE;
    const int type = GetBarValueType();
    const double min = GetMin();
    const double offset = OffsetAt(x, y, (m_nFlags & kReversed) != 0);
    // The position is converted to the bar's type, then limited to the range: with 10 to 50, an
    // offset of 45 gives 55 and ends as 50.
    const LongOrFloat value =
        ToBarValue(Limit(AsDouble(ToBarValue(min + offset, type), type), min, GetMax()), type);
    // Storing the value first shows it at once, and a Refresh that reads the same bits back
    // reports no change.
    m_value = value;
    WriteValue(*main, value, type);
    return TRUE;
}

// ---- Drawing ----

void COldBar::DrawBands(CDC* dc, const RECT& r, double value, BOOL transparent)
{
    const BOOL reversed = (m_nFlags & kReversed) != 0;
    const double min = GetMin();
    const int limits = m_table.m_limits.GetSize();
    const int colours = m_table.m_colors.GetSize();
    // A band without a colour entry is painted black.
    auto colourOf = [&](int band) { return band < colours ? m_table.m_colors.GetAt(band) & kColorBits : 0; };
    LONG from = StartOf(r, reversed);
    // Starts at the band above the last limit, used when the loop passes every limit; two limits
    // therefore need three colours.
    int band = limits;
    for (int i = 0; i < limits; ++i)
    {
        const double bound = m_table.m_limits.GetFloat(i);
        // A value equal to a limit stays in the lower band. With limits 20 and 50, value 50 fills
        // band 0 up to 20 and ends in band 1, while 60 ends in band 2.
        if (!(bound < value))
        {
            band = i;
            break;
        }
        const LONG to = PositionOf(r, reversed, bound - min);
        FillBand(dc, SpanRect(r, from, to), colourOf(i), transparent);
        from = to;
    }
    FillBand(dc, SpanRect(r, from, PositionOf(r, reversed, value - min)), colourOf(band), transparent);
}

void COldBar::Draw(CDC* dc, const POINT* origin, const POINT*, float)
{
    const BOOL transparent = (m_nFlags & kTransparent) != 0;
    DrawAround(dc, origin, m_crBackground, (m_nFlags & kNoBackground) != 0, transparent,
               (m_nFlags & kFrame) != 0, [&](const RECT& r) {
                   const int type = GetBarValueType();
                   const BOOL reversed = (m_nFlags & kReversed) != 0;
                   const double min = GetMin();
                   // Limiting keeps the bar within its rectangle; m_value itself keeps the number
                   // as read.
                   const double value = Limit(AsDouble(m_value, type), min, GetMax());
                   if (m_table.m_nMode == CMezek::kModeBands)
                   {
                       DrawBands(dc, r, value, transparent);
                   }
                   else
                   {
                       // Outside band mode the whole bar takes the one colour the table gives for
                       // the limited value.
                       const COLORREF colour = m_table.GetColor(type, static_cast<float>(value)) & kColorBits;
                       FillBand(dc, SpanRect(r, StartOf(r, reversed), PositionOf(r, reversed, value - min)),
                                colour, transparent);
                   }
               });
}

// ---- The two classes ----

CHorizontalBar::CHorizontalBar() : COldBar(false) {}

// The caller owns the new object, here and in the vertical class.
CKisRect* CHorizontalBar::Clone() const
{
    return new CHorizontalBar(*this);
}

int CHorizontalBar::EditProperties(CWnd* parent, int mode)
{
    return EditWithDialog<CHorizontalBarDlg>(*this, parent, mode);
}

int CHorizontalBar::GetTypeId() const
{
    return kTypeId;
}

CVerticalBar::CVerticalBar() : COldBar(true) {}

CKisRect* CVerticalBar::Clone() const
{
    return new CVerticalBar(*this);
}

int CVerticalBar::EditProperties(CWnd* parent, int mode)
{
    // Only the dialog class differs from the horizontal bar; the mode is passed on unchanged.
    return EditWithDialog<CVerticalBarDlg>(*this, parent, mode);
}

int CVerticalBar::GetTypeId() const
{
    return kTypeId;
}

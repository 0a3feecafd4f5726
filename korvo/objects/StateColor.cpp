// The state colour: the colour of the value, the shape drawn in it, and the stored form with
// its older layouts.
#include "korvo/objects/StateColor.h"

#include "korvo/objects/ObjectArchive.h"
#include "korvo/objects/detail/EditWithDialog.h"
#include "korvo/objects/detail/StateColorPropDlg.h"
#include "korvo/util/FileVersions.h"
#include "korvo/util/NumberText.h"
#include "korvo/util/PenBrushCache.h"

#include "platform/base/Archive.h"
#include "platform/ui/DC.h"
#include "platform/ui/GdiObject.h"

#include <bit>

// Draws a plain area, rectangle or ellipse in the colour that a table gives for the variable's
// value. The value is first clamped to the table's range, whose ends are raw words read by the
// type bits in m_nFlags, as is the value itself; ChangeValueType therefore converts all three
// together. Serialize reads the table in one of three forms chosen by file version, settles the
// range once the flags are known, and assigns the name, flags and table at the end.
IMPLEMENT_SERIAL_EXPLICIT(CStateColor, CSingleVarObject, 0)

namespace
{
constexpr int kFirstArchivedTableVersion = 231; // the table as an archived object
constexpr int kFirstOwnTableVersion = 246;      // the table in its own stored form

// Sign-extends the low half: 0x0000FFF6 becomes 0xFFFFFFF6, which is -10, while 0x00007FFF stays
// 32767.
DWORD WidenShort(DWORD word)
{
    return static_cast<DWORD>(static_cast<LONG>(static_cast<SHORT>(LOWORD(word))));
}

// Reads the oldest layout's range and arrays into a step table, the range by the stored
// value type of the flags that follow.
void LoadOldTable(CArchive& ar, CMezek& table, DWORD& low, DWORD& high)
{
    WORD unused = 0;
    ar >> low >> high >> unused;
    // Colours come before limits. Both are CDWordArray objects, so a swapped order would not show
    // as a class error.
    const ArchivedTemporary colours = ReadArchivedTemporary(ar, RUNTIME_CLASS(CDWordArray));
    const ArchivedTemporary limits = ReadArchivedTemporary(ar, RUNTIME_CLASS(CDWordArray));
    table.m_colors.Copy(*static_cast<const CDWordArray*>(colours.get()));
    table.m_limits.Copy(*static_cast<const CDWordArray*>(limits.get()));
    // One limit per colour was stored, but n bands need only the n - 1 limits between them: three
    // colours with limits 10, 20, 30 keep 10 and 20.
    if (table.m_limits.GetSize() > 0)
        table.m_limits.SetSize(table.m_limits.GetSize() - 1);
    table.m_nMode = CMezek::kModeStep;
    const int colourCount = table.m_colors.GetSize();
    // Checked after the last limit is dropped. At least one colour is required, and the count may
    // not exceed kMaxBands.
    if (colourCount < 1 || colourCount > CMezek::kMaxBands || table.m_limits.GetSize() != colourCount - 1)
        AfxThrowArchiveException(CArchiveException::generic, ar.m_strFileName);
}
} // namespace

CStateColor::CStateColor(const CStateColor& other) : CSingleVarObject(other)
{
    CopyColorFields(other);
}

void CStateColor::CopyColorFields(const CStateColor& other)
{
    m_nFlags = other.m_nFlags;
    m_table.CopyFrom(other.m_table);
    CopyValueFrom(other);
}

// Another class gives only its base fields; null and the object itself are accepted.
void CStateColor::CopyFrom(const CKisRect* other)
{
    if (const auto* state = dynamic_cast<const CStateColor*>(other); state && state != this)
        CopyColorFields(*state);
    if (other)
        CopyBaseFrom(*other);
}

CKisRect* CStateColor::Clone() const
{
    return new CStateColor(*this);
}

int CStateColor::EditProperties(CWnd* parent, int mode)
{
    return EditWithDialog<CStateColorPropDlg>(*this, parent, mode);
}

int CStateColor::GetTypeId() const
{
    return kTypeId;
}

int CStateColor::GetValueType() const
{
    return ValueTypeOfFlags(m_nFlags);
}

void CStateColor::ChangeValueType(int valueType)
{
    const int from = GetValueType();
    const int to = ValueTypeOfFlags(static_cast<BYTE>(valueType));
    if (from == to)
        return;
    // Converted before the flags change, while the words still have the old type. Changing the
    // flags first would make GetValueType describe bits not yet converted.
    ConvertValueType(from, to, &m_table.m_rangeLow);
    ConvertValueType(from, to, &m_table.m_rangeHigh);
    ConvertValueType(from, to, &m_value.bits);
    m_nFlags = static_cast<BYTE>((m_nFlags & ~kValueTypeMask) | to);
    RecalcMetrics();
}

COLORREF CStateColor::GetCurrentColor() const
{
    const int type = GetValueType();
    // The limits in double, so that a long range end compares exactly.
    double value = m_value.AsDouble(type);
    const double high = type == kValueLong ? static_cast<double>(static_cast<LONG>(m_table.m_rangeHigh))
                                           : static_cast<double>(std::bit_cast<float>(m_table.m_rangeHigh));
    const double low = type == kValueLong ? static_cast<double>(static_cast<LONG>(m_table.m_rangeLow))
                                          : static_cast<double>(std::bit_cast<float>(m_table.m_rangeLow));
    // With a range of 0 to 100, 150 takes the colour of 100 and -5 that of 0. The low end is
    // tested last, so it wins if the ends are reversed.
    if (value > high)
        value = high;
    if (value < low)
        value = low;
    // The high byte is cleared so that the result is a plain RGB value for the brush and pen.
    return m_table.GetColor(type, static_cast<float>(value)) & 0x00FFFFFF;
}

// ---- Drawing ----

void CStateColor::Draw(CDC* dc, const POINT* origin, const POINT*, float)
{
    RECT r = m_rect;
    if (origin)
        ::OffsetRect(&r, origin->x, origin->y);
    const COLORREF colour = GetCurrentColor();
    CShareBrush brush(colour);
    // With no shape bit set the whole rectangle is filled without an outline, and the mask and
    // outline flags have no effect.
    if (!(m_nFlags & kShapeMask))
    {
        dc->FillRect(&r, &brush);
    }
    else
    {
        // Combines the colour with what lies beneath by a bitwise AND, for outline and interior
        // alike: over white the colour shows unchanged, over black the area stays black.
        if (m_nFlags & kMaskPen)
            dc->SetROP2(R2_MASKPEN);
        // Without the black outline the pen has the fill colour, so no edge is seen.
        CSharePen pen(PS_SOLID, 1, (m_nFlags & kBlackOutline) ? RGB(0, 0, 0) : colour);
        CPen* previousPen = dc->SelectObject(&pen);
        CBrush* previousBrush = dc->SelectObject(&brush);
        if (m_nFlags & kEllipse)
            dc->Ellipse(&r);
        else
            dc->Rectangle(&r);
        // The old objects go back before the pen and brush wrappers end, so the DC is not left
        // holding either of them.
        dc->SelectObject(previousBrush);
        dc->SelectObject(previousPen);
        // Sets the usual drawing mode whether or not it was changed, so that objects drawn later
        // are not masked.
        dc->SetROP2(R2_COPYPEN);
    }
    if (!(m_nValidity & VALID_NOW))
        DrawInvalidOverlay(dc, &r);
}

// ---- Stored form ----

void CStateColor::Serialize(CArchive& ar)
{
    CKisRect::Serialize(ar);
    if (ar.IsStoring())
    {
        ar << m_varName;
        m_table.Serialize(ar);
        ar << m_nFlags;
        return;
    }
    const int version = GetProjectFileVersion();
    CString name;
    LoadVarName(ar, version, name);
    // Local until everything is read: if the archive throws, the name, flags and table of this
    // object keep their values.
    CMezek table;
    DWORD oldLow = 0;
    DWORD oldHigh = 0;
    if (version >= kFirstOwnTableVersion)
    {
        table.Serialize(ar);
    }
    else if (version >= kFirstArchivedTableVersion)
    {
        // In these versions the table is a separate archived object, so its content is copied out
        // before the temporary ends.
        const ArchivedTemporary stored = ReadArchivedTemporary(ar, RUNTIME_CLASS(CMezek));
        table.CopyFrom(*static_cast<const CMezek*>(stored.get()));
    }
    else
    {
        LoadOldTable(ar, table, oldLow, oldHigh);
    }
    BYTE flags = 0;
    ar >> flags;
    if (version < kFirstArchivedTableVersion)
    {
        // The range words follow the stored type: 16-bit values in the low halves, longs,
        // or longs that the float type takes as floats.
        const int stored = flags & kValueTypeMask;
        // Type bits of zero mean 16-bit values, and the high halves are discarded. The sign is
        // restored further down: 0xABCDFFF6 becomes 0x0000FFF6 here and -10 there.
        if (stored == 0)
        {
            table.m_rangeLow = LOWORD(oldLow);
            table.m_rangeHigh = LOWORD(oldHigh);
        }
        else
        {
            table.m_rangeLow = oldLow;
            table.m_rangeHigh = oldHigh;
            // The stored words are whole numbers even for the float type, so 100 has to become
            // 100.0; taking the bits directly as a float would give a tiny number.
            if (stored != kValueLong)
            {
                ConvertValueType(kValueLong, kValueFloat, &table.m_rangeLow);
                ConvertValueType(kValueLong, kValueFloat, &table.m_rangeHigh);
            }
        }
    }
    // Applies to newer versions as well, whenever the type bits are zero. Once the range is
    // widened the object is marked as long, so the 16-bit form does not survive loading.
    if ((flags & kValueTypeMask) == 0)
    {
        table.m_rangeLow = WidenShort(table.m_rangeLow);
        table.m_rangeHigh = WidenShort(table.m_rangeHigh);
        flags |= kValueLong;
    }
    m_varName = name;
    m_nFlags = flags;
    m_table.CopyFrom(table);
}

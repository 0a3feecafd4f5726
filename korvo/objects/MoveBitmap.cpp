// The moving bitmap: its places, drawing, the operator's pick and the stored form with its
// older layouts.
#include "korvo/objects/MoveBitmap.h"

#include "korvo/objects/ObjectArchive.h"
#include "korvo/objects/ObjectLinks.h"
#include "korvo/objects/detail/ClippedBitmap.h"
#include "korvo/objects/detail/EditWithDialog.h"
#include "korvo/objects/detail/MoveBitmapPropDlg.h"
#include "korvo/util/DrawPrimitives.h"
#include "korvo/util/FileVersions.h"
#include "korvo/util/StoredObjects.h"

#include "engine/evalcore/ArgLFBase.h"
#include "platform/base/Archive.h"
#include "platform/ui/DC.h"

#include <algorithm>

// Shows one bitmap at one of several places inside a rectangle, chosen by an index variable.
// Refresh copies the variable into m_nIndex and Draw uses that index, held to the existing places;
// MouseHit goes the other way and writes the place nearest the click to the variable. A place is
// one word, with the x offset from the rectangle's corner in the high half and the y offset in the
// low half. Serialize also reads three older layouts of the variable names, archived places and
// bitmaps given by name.
IMPLEMENT_SERIAL_EXPLICIT(CMoveBitmap, CEnableVarObject, 0)

namespace
{
constexpr int kFirstPlainPlacesVersion = 235; // the places in the array form, not archived
constexpr int kFirstOneNameVersion = 251;     // the index variable's name in the object
constexpr int kFirstBothNamesVersion = 303;   // both names
constexpr WORD kInlineNumber = 0xFFFF;
constexpr DWORD kColorBits = 0x00FFFFFF;
constexpr int kFlagsShift = 24;
// Offsets beyond this are cut, so that the sum of two squares fits in 63 bits.
constexpr LONGLONG kMaxOffset = 0x7FFFFFFF;
} // namespace

CMoveBitmap::CMoveBitmap() : CEnableVarObject(2)
{
    // There is at least one place from the start; SetPlaceCount and Serialize keep it so.
    m_places.Add(0);
}

CMoveBitmap::CMoveBitmap(const CMoveBitmap& other) : CEnableVarObject(other)
{
    CopyMoveFields(other);
}

void CMoveBitmap::CopyMoveFields(const CMoveBitmap& other)
{
    m_places.Copy(other.m_places);
    m_nBitmap = other.m_nBitmap;
    m_nFlags = other.m_nFlags;
    m_nIndex = other.m_nIndex;
    m_crTransparent = other.m_crTransparent;
    m_varNames.Copy(other.m_varNames);
}

void CMoveBitmap::CopyFrom(const CKisRect* other)
{
    // An object of another type passes on just its base fields, and null changes nothing.
    if (const auto* move = dynamic_cast<const CMoveBitmap*>(other); move && move != this)
        CopyMoveFields(*move);
    if (other)
        CopyBaseFrom(*other);
}

CKisRect* CMoveBitmap::Clone() const
{
    return new CMoveBitmap(*this);
}

// ---- Places ----

void CMoveBitmap::SetPlaceCount(int count)
{
    count = std::max(count, 1);
    const int had = m_places.GetSize();
    m_places.SetSize(count);
    for (int i = had; i < count; ++i)
        m_places.SetAt(i, 0);
}

int CMoveBitmap::GetShownIndex() const
{
    // m_nIndex holds the variable's raw value, so it is limited here. With three places, 7 gives 2
    // and -1 gives 0; the inner max keeps the bounds valid for an empty array.
    return static_cast<int>(std::clamp<LONG>(m_nIndex, 0, std::max(m_places.GetSize(), 1) - 1));
}

// ---- Queries ----

BOOL CMoveBitmap::IsOperable()
{
    return (m_nFlags & kOperable) != 0;
}

int CMoveBitmap::GetCursorId(POINT)
{
    return kCursorId;
}

int CMoveBitmap::GetBitmapCount() const
{
    return 1;
}

void CMoveBitmap::SetBitmap(int, WORD number)
{
    m_nBitmap = number;
}

WORD CMoveBitmap::GetBitmap(int) const
{
    return m_nBitmap;
}

int CMoveBitmap::EditProperties(CWnd* parent, int mode)
{
    return EditWithDialog<CMoveBitmapPropDlg>(*this, parent, mode);
}

int CMoveBitmap::GetTypeId() const
{
    return kTypeId;
}

int CMoveBitmap::GetValueType() const
{
    return kValueLong;
}

BOOL CMoveBitmap::Refresh()
{
    CArgLFBase* index = m_vars[kMainSlot];
    if (!index)
        return FALSE;
    const LONG value = index->GetLong();
    // The raw values are compared, so a change from 7 to 8 reports TRUE even if both show the last
    // place.
    if (value == m_nIndex)
        return FALSE;
    m_nIndex = value;
    return TRUE;
}

// ---- Operator input ----

BOOL CMoveBitmap::MouseHit(int x, int y)
{
    // 64-bit arithmetic keeps the edges widened by kReach from overflowing near the ends of the
    // 32-bit range.
    const LONGLONG px = x;
    const LONGLONG py = y;
    if (px < static_cast<LONGLONG>(m_rect.left) - kReach ||
        px > static_cast<LONGLONG>(m_rect.right) + kReach ||
        py < static_cast<LONGLONG>(m_rect.top) - kReach || py > static_cast<LONGLONG>(m_rect.bottom) + kReach)
        return FALSE;
    CArgLFBase* index = m_vars[kMainSlot];
    if (!index)
        return FALSE;
    const int count = m_places.GetSize();
    if (count < 1)
    {
        index->SetLong(0);
        return TRUE;
    }
    const LONGLONG rx = px - m_rect.left;
    const LONGLONG ry = py - m_rect.top;
    int best = 0;
    ULONGLONG bestDistance = 0;
    for (int i = 0; i < count; ++i)
    {
        const DWORD place = m_places.GetAt(i);
        const LONGLONG dx = std::clamp<LONGLONG>(rx - HIWORD(place), -kMaxOffset, kMaxOffset);
        const LONGLONG dy = std::clamp<LONGLONG>(ry - LOWORD(place), -kMaxOffset, kMaxOffset);
        const ULONGLONG distance = static_cast<ULONGLONG>(dx * dx) + static_cast<ULONGLONG>(dy * dy);
        // The strict comparison gives a tie to the lower index. With places at x 0 and 100 on one
        // line, a click at 50 picks the first; at 51 the squares are 2601 and 2401, and the second
        // wins.
        if (i == 0 || distance < bestDistance)
        {
            best = i;
            bestDistance = distance;
        }
    }
    // Only the variable is set; m_nIndex follows when Refresh next reads it.
    index->SetLong(best);
    return TRUE;
}

// ---- Drawing ----

void CMoveBitmap::Draw(CDC* dc, const POINT* origin, const POINT*, float)
{
    RECT r = m_rect;
    if (origin)
        ::OffsetRect(&r, origin->x, origin->y);
    if (m_places.GetSize() > 0)
    {
        // A place of 0x0014000A puts the bitmap 20 to the right and 10 down from the corner.
        const DWORD place = m_places.GetAt(GetShownIndex());
        const LONGLONG x = static_cast<LONGLONG>(r.left) + HIWORD(place);
        const LONGLONG y = static_cast<LONGLONG>(r.top) + LOWORD(place);
        // A place beyond the 32-bit range lies beyond the rectangle.
        if (x <= r.right && y <= r.bottom)
            DrawClippedBitmap(dc, m_nBitmap, r, static_cast<LONG>(x), static_cast<LONG>(y),
                              (m_nFlags & kTransparent) != 0, m_crTransparent);
    }
    // The frame and then the invalid overlay come after the bitmap, so that it cannot cover them.
    if (m_nFlags & kFrame)
        DrawRectFrame(dc, &r);
    if (!(m_nValidity & VALID_NOW))
        DrawInvalidOverlay(dc, &r);
}

// ---- Stored form ----

void CMoveBitmap::Serialize(CArchive& ar)
{
    CKisRect::Serialize(ar);
    if (ar.IsStoring())
    {
        m_varNames.Serialize(ar);
        // The colour takes the low 24 bits and the flags the top 8: colour 0x123456 with flags
        // 0x05 is stored as 0x05123456.
        ar << static_cast<DWORD>((m_crTransparent & kColorBits) |
                                 (static_cast<DWORD>(m_nFlags) << kFlagsShift));
        ar << StoredSlotNumber(m_nBitmap);
        m_places.Serialize(ar);
        return;
    }
    const int version = GetProjectFileVersion();
    CStringArray names;
    if (version >= kFirstBothNamesVersion)
    {
        LoadVarNames(ar, names);
    }
    else if (version >= kFirstOneNameVersion)
    {
        CString name;
        ar >> name;
        RequireStoredText(ar, name);
        // The single stored name belongs to the main slot; the other slot stays empty.
        names.SetSize(2);
        names.SetAt(kMainSlot, name);
    }
    else
    {
        // Still older files have no names at this point, so the object's present ones are kept.
        names.Copy(m_varNames);
    }
    DWORD word = 0;
    WORD bitmap = 0;
    ar >> word >> bitmap;
    CDWordArray places;
    if (version >= kFirstPlainPlacesVersion)
    {
        places.Serialize(ar);
    }
    else
    {
        const ArchivedTemporary stored = ReadArchivedTemporary(ar, RUNTIME_CLASS(CDWordArray));
        places.Copy(*static_cast<const CDWordArray*>(stored.get()));
    }
    // This number marks a bitmap stored by name. The name follows the places, so it can be read
    // only after them; the number then comes from AddDocBitmap.
    if (bitmap == kInlineNumber)
    {
        CString name;
        ar >> name;
        RequireStoredText(ar, name);
        bitmap = static_cast<WORD>(AddDocBitmap(name));
    }
    if (places.GetSize() == 0)
        places.Add(0);
    // The object's own fields are set after the last read, so a failed read leaves them as they
    // were, though the base part has been read by then.
    m_varNames.Copy(names);
    m_crTransparent = word & kColorBits;
    m_nFlags = static_cast<BYTE>(word >> kFlagsShift);
    m_nBitmap = bitmap;
    m_places.Copy(places);
    // The index is not stored; the first place is shown until Refresh reads the variable.
    m_nIndex = 0;
}

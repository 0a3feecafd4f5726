// The dynamic bitmap: state selection, drawing, its size from its bitmaps, copies and the
// stored form with its older layouts.
#include "korvo/objects/DynBit.h"

#include "korvo/objects/ObjectArchive.h"
#include "korvo/objects/ObjectLinks.h"
#include "korvo/objects/detail/DynBitPropDlg.h"
#include "korvo/objects/detail/EditWithDialog.h"
#include "korvo/util/DrawPrimitives.h"
#include "korvo/util/FileVersions.h"
#include "korvo/util/StoredObjects.h"

#include "platform/base/Archive.h"
#include "platform/ui/DC.h"
#include "platform/ui/GdiObject.h"

#include <algorithm>

// Shows one bitmap out of a list, picked by the variable's value. m_states and m_bitmaps run in
// parallel with the same length of at least 1; the constructor, SetStateCount and Serialize keep
// it so, and one state number indexes both. Draw takes that number from GetCurrentState.
// RecalcMetrics derives the rectangle from the bitmaps, so it has to run after a bitmap changes.
// Loading fills a temporary object and copies it over at the end.
IMPLEMENT_SERIAL_EXPLICIT(CDynBit, CSingleVarObject, 0)

namespace
{
// Versions whose layouts changed.
constexpr int kFirstArrayFieldsVersion = 235; // arrays in their own forms, not archived objects
constexpr int kFirstBitmapIdsVersion = 248;   // bitmaps by number only, no file name list

// In files before version 248 this number marks a bitmap kept by file name; Serialize replaces it
// on loading.
constexpr WORD kInlineNumber = 0xFFFF;
} // namespace

CDynBit::CDynBit()
{
    m_states.Add(kDefaultState);
    m_bitmaps.Add(0);
    m_nLayout &= static_cast<BYTE>(~LAYOUT_SCALE);
}

CDynBit::CDynBit(const CDynBit& other) : CSingleVarObject(other)
{
    CopyFieldsFrom(other);
}

CDynBit::~CDynBit() = default;

void CDynBit::CopyFieldsFrom(const CDynBit& other)
{
    m_states.Copy(other.m_states);
    m_bitmaps.Copy(other.m_bitmaps);
    CopyValueFrom(other);
}

// ---- Stored form ----

void CDynBit::Serialize(CArchive& ar)
{
    CKisRect::Serialize(ar);
    if (ar.IsStoring())
    {
        ar << m_varName;
        m_bitmaps.Serialize(ar);
        m_states.Serialize(ar);
        return;
    }
    // Everything is read into a new object first, so that a damaged record leaves this one
    // as the base part made it.
    const int version = GetProjectFileVersion();
    CDynBit read;
    CStringArray names;
    LoadVarName(ar, version, read.m_varName);
    if (version >= kFirstArrayFieldsVersion)
    {
        read.m_bitmaps.Serialize(ar);
        if (version < kFirstBitmapIdsVersion)
        {
            // These versions keep the name list between the bitmaps and the states, so it must be
            // read here even when no entry needs a name.
            const ArchivedTemporary list = ReadArchivedTemporary(ar, RUNTIME_CLASS(CStringArray));
            names.Copy(*static_cast<const CStringArray*>(list.get()));
        }
        read.m_states.Serialize(ar);
    }
    else
    {
        WORD unused = 0;
        ar >> unused;
        const ArchivedTemporary bitmaps = ReadArchivedTemporary(ar, RUNTIME_CLASS(CWordArray));
        const ArchivedTemporary list = ReadArchivedTemporary(ar, RUNTIME_CLASS(CStringArray));
        const ArchivedTemporary states = ReadArchivedTemporary(ar, RUNTIME_CLASS(CDWordArray));
        read.m_bitmaps.Copy(*static_cast<const CWordArray*>(bitmaps.get()));
        names.Copy(*static_cast<const CStringArray*>(list.get()));
        read.m_states.Copy(*static_cast<const CDWordArray*>(states.get()));
    }
    const int states = read.m_states.GetSize();
    // Checked before anything is copied: with unequal arrays a state number could run past the
    // shorter one, and SetStateCount reads entry 0 without a check.
    if (states < 1 || read.m_bitmaps.GetSize() != states)
        AfxThrowArchiveException(CArchiveException::generic, ar.m_strFileName);
    RequireStoredTexts(ar, names);
    if (version < kFirstBitmapIdsVersion)
    {
        // Each bitmap kept by its file name takes the next name of the list.
        const int named = static_cast<int>(
            std::count(read.m_bitmaps.GetData(), read.m_bitmaps.GetData() + states, kInlineNumber));
        // Compared before the loop, so a list that is too short throws before AddDocBitmap is
        // called at all.
        if (named > names.GetSize())
            AfxThrowArchiveException(CArchiveException::generic, ar.m_strFileName);
        int next = 0;
        for (int i = 0; i < states; ++i)
        {
            // Entries with a real number stay. Numbers 5, 0xFFFF, 0xFFFF with names A and B keep 5
            // for state 0, then take A for state 1 and B for state 2.
            if (read.m_bitmaps.GetAt(i) == kInlineNumber)
                read.m_bitmaps.SetAt(i, static_cast<WORD>(AddDocBitmap(names.GetAt(next++))));
        }
    }
    CopyFieldsFrom(read);
}

// ---- Variable ----

int CDynBit::GetValueType() const
{
    return kValueLong;
}

void CDynBit::AfterLoad() {}

// ---- Copies ----

void CDynBit::CopyFrom(const CKisRect* other)
{
    // Another kind of object gives only its base fields, and a null pointer changes nothing.
    if (const auto* bitmap = dynamic_cast<const CDynBit*>(other); bitmap && bitmap != this)
        CopyFieldsFrom(*bitmap);
    if (other)
        CopyBaseFrom(*other);
}

CKisRect* CDynBit::Clone() const
{
    return new CDynBit(*this);
}

// ---- States ----

int CDynBit::GetCurrentState() const
{
    // m_value itself is not changed: with three states a value of 7 shows state 2 and -1 shows
    // state 0. The inner max keeps clamp's upper bound from falling below its lower one.
    return static_cast<int>(std::clamp<LONG>(m_value.Long(), 0, std::max(GetStateCount() - 1, 0)));
}

void CDynBit::SetStateCount(int count)
{
    count = std::max(count, 1);
    const int current = GetStateCount();
    const DWORD firstState = m_states.GetAt(0);
    const WORD firstBitmap = m_bitmaps.GetAt(0);
    m_states.SetSize(count);
    m_bitmaps.SetSize(count);
    // Runs only when the count grows: from 2 to 4, states 2 and 3 become copies of state 0.
    for (int i = current; i < count; ++i)
    {
        m_states.SetAt(i, firstState);
        m_bitmaps.SetAt(i, firstBitmap);
    }
}

// ---- Drawing and size ----

void CDynBit::Draw(CDC* dc, const POINT* origin, const POINT*, float)
{
    if (!dc || GetStateCount() == 0)
        return;
    RECT r = m_rect;
    if (origin)
        ::OffsetRect(&r, origin->x, origin->y);
    const int state = GetCurrentState();
    if (HBITMAP handle = GetAppBitmap(m_bitmaps.GetAt(state)))
    {
        CBitmap* bitmap = CBitmap::FromHandle(handle);
        CDC ownMemory;
        CDC* memory = GetMemoryDC();
        if (!memory && ownMemory.CreateCompatibleDC(dc))
            memory = &ownMemory;
        if (memory)
        {
            CBitmap* previous = memory->SelectObject(bitmap);
            const SIZE size = bitmap->GetBitmapDimension();
            // Copied pixel for pixel from the bitmap's top-left, not stretched: a 40 x 30 bitmap
            // in a 32 x 50 rectangle is drawn as 32 x 30.
            const int width = std::min<LONG>(size.cx, r.right - r.left);
            const int height = std::min<LONG>(size.cy, r.bottom - r.top);
            if (width > 0 && height > 0)
            {
                // The word carries flag and colour together: 0x01C0C0C0 draws with 0xC0C0C0 as the
                // transparent colour, 0x00C0C0C0 draws the bitmap opaque.
                const DWORD word = m_states.GetAt(state);
                if (word & kTransparent)
                    DrawTransparentBitmap(dc, r.left, r.top, width, height, memory, 0, 0, word & kColorMask);
                else
                    dc->BitBlt(r.left, r.top, width, height, memory, 0, 0, SRCCOPY);
            }
            // The context may not be this function's own, so it gets its former bitmap back.
            memory->SelectObject(previous);
        }
    }
    if (!(m_nValidity & VALID_NOW))
        DrawInvalidOverlay(dc, &r);
}

void CDynBit::RecalcMetrics()
{
    LONG width = 0;
    LONG height = 0;
    bool any = false;
    for (int i = 0; i < GetStateCount(); ++i)
    {
        HBITMAP handle = GetAppBitmap(m_bitmaps.GetAt(i));
        if (!handle)
            continue;
        const SIZE size = CBitmap::FromHandle(handle)->GetBitmapDimension();
        // Width and height are taken separately: 16 x 40 and 32 x 20 give 32 x 40, the size of
        // neither.
        width = std::max(width, size.cx);
        height = std::max(height, size.cy);
        any = true;
    }
    if (!any)
        width = height = kEmptySize;
    SetRect(RECT{m_rect.left, m_rect.top, m_rect.left + width, m_rect.top + height});
}

// ---- Bitmaps ----

int CDynBit::GetBitmapCount() const
{
    return m_bitmaps.GetSize();
}

// An index out of range is ignored. The rectangle is not adjusted here; that takes a call to
// RecalcMetrics.
void CDynBit::SetBitmap(int index, WORD number)
{
    if (index >= 0 && index < m_bitmaps.GetSize())
        m_bitmaps.SetAt(index, number);
}

WORD CDynBit::GetBitmap(int index) const
{
    return index >= 0 && index < m_bitmaps.GetSize() ? m_bitmaps.GetAt(index) : 0;
}

BOOL CDynBit::IsResizable()
{
    return FALSE;
}

// ---- Properties ----

int CDynBit::EditProperties(CWnd* parent, int mode)
{
    return EditWithDialog<CDynBitPropDlg>(*this, parent, mode);
}

int CDynBit::GetTypeId() const
{
    return kTypeId;
}

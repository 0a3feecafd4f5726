// The state bitmap: states by thresholds, drawing, sizing, the state list the dialog edits,
// and the stored form with its older layouts.
#include "korvo/objects/StateBitmap.h"

#include "korvo/objects/ObjectArchive.h"
#include "korvo/objects/ObjectLinks.h"
#include "korvo/objects/detail/EditWithDialog.h"
#include "korvo/objects/detail/StateBitmapPropDlg.h"
#include "korvo/util/DrawPrimitives.h"
#include "korvo/util/FileVersions.h"
#include "korvo/util/NumberText.h"
#include "korvo/util/StoredObjects.h"

#include "platform/base/Archive.h"
#include "platform/ui/DC.h"
#include "platform/ui/GdiObject.h"

#include <algorithm>
#include <cfloat>

// Picks a state by comparing the variable's value with ascending thresholds, then draws that
// state's bitmap, opaque or with a transparent colour. Three parallel arrays hold the states: n
// bitmaps, n colour words and n - 1 thresholds, with n at least 1, and the methods index them on
// that understanding. Thresholds and value are raw 32-bit words whose meaning depends on the type
// bits in m_nFlags, so a type change must convert them together. Reading fills a temporary object
// through one of two layout loaders, checks the counts, and only then copies the state fields
// over.
IMPLEMENT_SERIAL_EXPLICIT(CStateBitmap, CSingleVarObject, 0)

namespace
{
// Versions whose layouts changed.
constexpr int kFirstArrayFieldsVersion = 235; // arrays in their own forms, not archived objects
constexpr int kFirstBitmapIdsVersion = 248;   // bitmaps by number only, no file name list
constexpr int kFirstStateLimitsVersion = 310; // n - 1 thresholds, no unused words
constexpr WORD kInlineNumber = 0xFFFF;

// Strictly above: a value equal to the threshold stays in the lower state. Longs compare as
// signed, so 0 lies above the word 0xFFFFFFFF, which is -1.
bool Above(LongOrFloat value, DWORD threshold, int valueType)
{
    if (valueType == kValueLong)
        return value.Long() > static_cast<LONG>(threshold);
    return value.Float() > LongOrFloat{threshold}.Float();
}
} // namespace

// One colour word, one bitmap and no threshold make the smallest valid object. SetStateCount reads
// element 0 of both arrays and relies on it being there.
CStateBitmap::CStateBitmap()
{
    m_colors.Add(kDefaultColorWord);
    m_bitmaps.Add(0);
    m_nLayout = static_cast<BYTE>(m_nLayout & ~LAYOUT_SCALE);
}

CStateBitmap::CStateBitmap(const CStateBitmap& other) : CSingleVarObject(other)
{
    CopyStateFields(other);
}

void CStateBitmap::CopyStateFields(const CStateBitmap& other)
{
    m_thresholds.Copy(other.m_thresholds);
    m_colors.Copy(other.m_colors);
    m_bitmaps.Copy(other.m_bitmaps);
    m_nFlags = other.m_nFlags;
    CopyValueFrom(other);
}

// An object of another class passes on its base fields only. Copying from itself skips the state
// fields, and null changes nothing.
void CStateBitmap::CopyFrom(const CKisRect* other)
{
    if (const auto* state = dynamic_cast<const CStateBitmap*>(other); state && state != this)
        CopyStateFields(*state);
    if (other)
        CopyBaseFrom(*other);
}

CKisRect* CStateBitmap::Clone() const
{
    return new CStateBitmap(*this);
}

// ---- States ----

int CStateBitmap::GetValueType() const
{
    return ValueTypeOfFlags(m_nFlags);
}

int CStateBitmap::GetStateOf(LongOrFloat value) const
{
    const int type = GetValueType();
    // Searching from the top finds the highest threshold passed. With thresholds 10 and 20, 21
    // gives state 2, 20 gives state 1 because it is not above 20, and 10 gives state 0.
    for (int i = m_thresholds.GetSize() - 1; i >= 0; --i)
    {
        if (Above(value, m_thresholds.GetAt(i), type))
            return i + 1;
    }
    return 0;
}

void CStateBitmap::ChangeValueType(int valueType)
{
    const int from = GetValueType();
    const int to = ValueTypeOfFlags(static_cast<BYTE>(valueType));
    if (from == to)
        return;
    // The value and the thresholds must be converted while the old type is still known; the flags
    // change only afterwards. Changing the flags alone would make the same bits read as quite
    // different numbers.
    ConvertValueType(from, to, &m_value.bits);
    for (int i = 0; i < m_thresholds.GetSize(); ++i)
    {
        DWORD word = m_thresholds.GetAt(i);
        ConvertValueType(from, to, &word);
        m_thresholds.SetAt(i, word);
    }
    m_nFlags = static_cast<BYTE>((m_nFlags & ~kValueTypeMask) | to);
    RecalcMetrics();
}

void CStateBitmap::SetStateCount(int count)
{
    count = std::max(count, 1);
    const int had = GetStateCount();
    if (count == had)
        return;
    // Read before the resize, because afterwards the last index no longer names the old last
    // threshold. The fallback 0 is zero both as a long and as a float.
    const DWORD lastThreshold =
        m_thresholds.GetSize() > 0 ? m_thresholds.GetAt(m_thresholds.GetSize() - 1) : 0;
    const DWORD firstColor = m_colors.GetAt(0);
    const WORD firstBitmap = m_bitmaps.GetAt(0);
    m_thresholds.SetSize(count - 1);
    m_colors.SetSize(count);
    m_bitmaps.SetSize(count);
    // Runs only when states are added. Going from 2 states with threshold 10 to 4 gives thresholds
    // 10, 10, 10: a value of 11 then shows state 3 and 10 shows state 0, so states 1 and 2 appear
    // only once the thresholds are spread out. Since had is at least 1, i - 1 is a valid index.
    for (int i = had; i < count; ++i)
    {
        m_thresholds.SetAt(i - 1, lastThreshold);
        m_colors.SetAt(i, firstColor);
        m_bitmaps.SetAt(i, firstBitmap);
    }
}

// Keeps the thresholds ascending by moving the neighbours instead of refusing the value. With 10,
// 20, 30, setting index 1 to 35 gives 10, 35, 35, and setting it to 5 gives 5, 5, 30. The value
// must already have the object's type, as its bits are stored unconverted.
void CStateBitmap::SetThreshold(int index, LongOrFloat value)
{
    if (index < 0 || index >= m_thresholds.GetSize())
        return;
    const int type = GetValueType();
    m_thresholds.SetAt(index, value.bits);
    for (int i = 0; i < index; ++i)
    {
        if (Above(LongOrFloat{m_thresholds.GetAt(i)}, value.bits, type))
            m_thresholds.SetAt(i, value.bits);
    }
    for (int i = index + 1; i < m_thresholds.GetSize(); ++i)
    {
        if (Above(value, m_thresholds.GetAt(i), type))
            m_thresholds.SetAt(i, value.bits);
    }
}

LongOrFloat CStateBitmap::PreviewValueOf(int state) const
{
    // The upper limit itself belongs to the state because the comparison is strict. With
    // thresholds 10 and 20, state 1 gives 20; the last state has no upper limit and takes the
    // largest value.
    if (state >= 0 && state < m_thresholds.GetSize())
        return LongOrFloat{m_thresholds.GetAt(state)};
    return GetValueType() == kValueLong ? LongOrFloat::FromLong(0x7FFFFFFF) : LongOrFloat::FromFloat(FLT_MAX);
}

// ---- Bitmaps ----

int CStateBitmap::GetBitmapCount() const
{
    return m_bitmaps.GetSize();
}

// An index out of range is ignored, and GetBitmap answers 0 for one. The rectangle is not adjusted
// here; that takes a call to RecalcMetrics.
void CStateBitmap::SetBitmap(int index, WORD number)
{
    if (index >= 0 && index < m_bitmaps.GetSize())
        m_bitmaps.SetAt(index, number);
}

WORD CStateBitmap::GetBitmap(int index) const
{
    return index >= 0 && index < m_bitmaps.GetSize() ? m_bitmaps.GetAt(index) : 0;
}

// The size comes from the bitmaps, and RecalcMetrics would overwrite any other.
BOOL CStateBitmap::IsResizable()
{
    return FALSE;
}

int CStateBitmap::EditProperties(CWnd* parent, int mode)
{
    return EditWithDialog<CStateBitmapPropDlg>(*this, parent, mode);
}

int CStateBitmap::GetTypeId() const
{
    return kTypeId;
}

void CStateBitmap::RecalcMetrics()
{
    LONG width = 0;
    LONG height = 0;
    bool any = false;
    // Width and height are maximised separately, so bitmaps of 16 x 40 and 32 x 20 give 32 x 40.
    // The object then keeps one size in every state. Numbers without a bitmap are skipped.
    for (int i = 0; i < m_bitmaps.GetSize(); ++i)
    {
        if (HBITMAP handle = GetAppBitmap(m_bitmaps.GetAt(i)))
        {
            const SIZE size = CBitmap::FromHandle(handle)->GetBitmapDimension();
            width = std::max(width, size.cx);
            height = std::max(height, size.cy);
            any = true;
        }
    }
    if (!any)
        width = height = kDefaultSize;
    SetRect(RECT{m_rect.left, m_rect.top, m_rect.left + width, m_rect.top + height});
}

// ---- Drawing ----

void CStateBitmap::Draw(CDC* dc, const POINT* origin, const POINT*, float)
{
    RECT r = m_rect;
    if (origin)
        ::OffsetRect(&r, origin->x, origin->y);
    // The state is worked out anew at each draw, so no cached state has to be kept in step with
    // the value or the thresholds.
    const int state = GetState();
    // The state lists agree after every edit and read; a state beyond them draws no bitmap.
    const bool known = state < m_bitmaps.GetSize() && state < m_colors.GetSize();
    if (HBITMAP handle = known ? GetAppBitmap(m_bitmaps.GetAt(state)) : nullptr)
    {
        CBitmap* bitmap = CBitmap::FromHandle(handle);
        // A memory DC is created only when GetMemoryDC gives none; being local, it is released at
        // the end of the block. If neither is available the bitmap is left out, but the frame and
        // the overlay are still drawn.
        CDC ownMemory;
        CDC* memory = GetMemoryDC();
        if (!memory && ownMemory.CreateCompatibleDC(dc))
            memory = &ownMemory;
        if (memory)
        {
            CBitmap* previous = memory->SelectObject(bitmap);
            const SIZE size = bitmap->GetBitmapDimension();
            // A bitmap larger than the rectangle is cut off at the right and bottom, and a smaller
            // one leaves the rest unpainted; nothing is stretched.
            const int width = std::min<LONG>(size.cx, r.right - r.left);
            const int height = std::min<LONG>(size.cy, r.bottom - r.top);
            if (width > 0 && height > 0)
            {
                const DWORD word = m_colors.GetAt(state);
                if (word & kTransparentMask)
                    DrawTransparentBitmap(dc, r.left, r.top, width, height, memory, 0, 0, word & kColorMask);
                else
                    dc->BitBlt(r.left, r.top, width, height, memory, 0, 0, SRCCOPY);
            }
            // The memory DC may be shared, and a bitmap can be selected into only one DC at a
            // time, so the previous one goes back before leaving.
            memory->SelectObject(previous);
        }
    }
    if (m_nFlags & kFrame)
        DrawRectFrame(dc, &r);
    // Drawn last so that it lies over both the bitmap and the frame.
    if (!(m_nValidity & VALID_NOW))
        DrawInvalidOverlay(dc, &r);
}

// ---- Stored form ----

void CStateBitmap::Serialize(CArchive& ar)
{
    CKisRect::Serialize(ar);
    if (ar.IsStoring())
    {
        ar << m_varName;
        m_bitmaps.Serialize(ar);
        m_colors.Serialize(ar);
        m_thresholds.Serialize(ar);
        ar << m_nFlags;
        return;
    }
    // Read into a new object first, so that a damaged record leaves this one alone.
    const int version = GetProjectFileVersion();
    CStateBitmap read;
    LoadVarName(ar, version, read.m_varName);
    CStringArray bitmapNames;
    if (version >= kFirstArrayFieldsVersion)
        read.LoadLayout235(ar, version, bitmapNames);
    else
        read.LoadLayout234(ar, bitmapNames);
    RequireStoredTexts(ar, bitmapNames);

    // Type bits of zero are read as long. This has to come before the threshold conversion below,
    // which asks for the value type.
    if ((read.m_nFlags & kValueTypeMask) == 0)
        read.m_nFlags |= kValueLong;
    if (version < kFirstStateLimitsVersion && read.m_thresholds.GetSize() > 0)
    {
        // One threshold per state was stored, as floats whatever the type.
        read.m_thresholds.SetSize(read.m_thresholds.GetSize() - 1);
        if (read.GetValueType() == kValueLong)
        {
            for (int i = 0; i < read.m_thresholds.GetSize(); ++i)
            {
                DWORD word = read.m_thresholds.GetAt(i);
                ConvertValueType(kValueFloat, kValueLong, &word);
                read.m_thresholds.SetAt(i, word);
            }
        }
    }
    // Checked after the surplus threshold is gone, so one rule serves both old and new records.
    const int states = read.m_bitmaps.GetSize();
    if (states < 1 || read.m_colors.GetSize() != states || read.m_thresholds.GetSize() != states - 1)
        AfxThrowArchiveException(CArchiveException::generic, ar.m_strFileName);
    if (version < kFirstBitmapIdsVersion)
    {
        // Each bitmap kept by its file name takes the next name of the list.
        const int named = static_cast<int>(
            std::count(read.m_bitmaps.GetData(), read.m_bitmaps.GetData() + states, kInlineNumber));
        if (named > bitmapNames.GetSize())
            AfxThrowArchiveException(CArchiveException::generic, ar.m_strFileName);
        int next = 0;
        for (int i = 0; i < states; ++i)
        {
            // Numbers 5, 0xFFFF, 7, 0xFFFF take names 0 and 1 for states 1 and 3; states 0 and 2
            // keep their numbers.
            if (read.m_bitmaps.GetAt(i) == kInlineNumber)
                read.m_bitmaps.SetAt(i, static_cast<WORD>(AddDocBitmap(bitmapNames.GetAt(next++))));
        }
    }
    // The record holds no current value. CopyStateFields also runs CopyValueFrom, so the temporary
    // first takes this object's value, which would otherwise give way to the temporary's own.
    read.m_value = m_value;
    CopyStateFields(read);
}

void CStateBitmap::LoadLayout235(CArchive& ar, int version, CStringArray& bitmapNames)
{
    m_bitmaps.Serialize(ar);
    m_colors.Serialize(ar);
    m_thresholds.Serialize(ar);
    if (version < kFirstStateLimitsVersion)
    {
        // The two words are read only to bring the archive to the flags that follow.
        DWORD unused = 0;
        ar >> unused >> unused;
    }
    ar >> m_nFlags;
    if (version < kFirstBitmapIdsVersion)
    {
        const ArchivedTemporary names = ReadArchivedTemporary(ar, RUNTIME_CLASS(CStringArray));
        bitmapNames.Copy(*static_cast<const CStringArray*>(names.get()));
    }
}

// Fields come in another order here, with the flags between the arrays. Thresholds and colours are
// both CDWordArray objects, so swapping the two reads would raise no class error, only mix up the
// data.
void CStateBitmap::LoadLayout234(CArchive& ar, CStringArray& bitmapNames)
{
    WORD unusedWord = 0;
    DWORD unused = 0;
    ar >> unusedWord;
    const ArchivedTemporary bitmaps = ReadArchivedTemporary(ar, RUNTIME_CLASS(CWordArray));
    ar >> unusedWord >> unused >> unused;
    ar >> m_nFlags;
    const ArchivedTemporary thresholds = ReadArchivedTemporary(ar, RUNTIME_CLASS(CDWordArray));
    const ArchivedTemporary names = ReadArchivedTemporary(ar, RUNTIME_CLASS(CStringArray));
    const ArchivedTemporary colours = ReadArchivedTemporary(ar, RUNTIME_CLASS(CDWordArray));
    // Copied because the temporaries last only until the function returns.
    m_bitmaps.Copy(*static_cast<const CWordArray*>(bitmaps.get()));
    m_thresholds.Copy(*static_cast<const CDWordArray*>(thresholds.get()));
    bitmapNames.Copy(*static_cast<const CStringArray*>(names.get()));
    m_colors.Copy(*static_cast<const CDWordArray*>(colours.get()));
}

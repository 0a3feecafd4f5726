// The static bitmap: its stored form, drawing and size.
#include "korvo/objects/StaBit.h"
#include "korvo/objects/ObjectArchive.h"

#include "korvo/objects/ObjectLinks.h"
#include "korvo/objects/detail/EditWithDialog.h"
#include "korvo/objects/detail/StaBitPropDlg.h"
#include "korvo/util/DrawPrimitives.h"
#include "korvo/util/StoredObjects.h"

#include "platform/base/Archive.h"
#include "platform/base/Rect.h"
#include "platform/ui/DC.h"
#include "platform/ui/GdiObject.h"

#include <algorithm>

// Shows one bitmap, referred to by number, at its own size. The number is looked up through
// GetAppBitmap whenever the object is measured or drawn, so no handle is kept here. RecalcMetrics
// fits the rectangle to the bitmap, and Draw copies it unscaled, with or without a transparent key
// colour. A new number set by SetBitmap leaves the rectangle as it was until RecalcMetrics runs.
IMPLEMENT_SERIAL_EXPLICIT(CStaBit, CKisRect, 0)

namespace
{
constexpr DWORD kColorBits = 0x00FFFFFF;
constexpr int kByteShift = 24;
constexpr WORD kInlineNumber = 0xFFFF;
} // namespace

CStaBit::CStaBit()
{
    // Moved with a rescaled page, never resized.
    m_nLayout &= static_cast<BYTE>(~LAYOUT_SCALE);
}

CStaBit::~CStaBit() = default;

void CStaBit::Serialize(CArchive& ar)
{
    CKisRect::Serialize(ar);
    if (ar.IsStoring())
    {
        // The transparency flag shares the DWORD with the key colour: flag 1 and key 0xFF00FF are
        // stored as 0x01FF00FF.
        ar << static_cast<DWORD>((m_crKey & kColorBits) | ((m_bTransparent & 0xFF) << kByteShift));
        ar << StoredSlotNumber(m_nBitmap);
        return;
    }
    DWORD word = 0;
    WORD bitmap = 0;
    ar >> word >> bitmap;
    // 0xFFFF is a marker, not a number: the bitmap's name follows in the record, and AddDocBitmap
    // turns it into the number to keep.
    if (bitmap == kInlineNumber)
    {
        CString name;
        ar >> name;
        RequireStoredText(ar, name);
        bitmap = static_cast<WORD>(AddDocBitmap(name));
    }
    // Fields are set after the last read, so a record that breaks off leaves them as they were.
    m_crKey = word & kColorBits;
    m_bTransparent = word >> kByteShift;
    m_nBitmap = bitmap;
}

void CStaBit::CopyFrom(const CKisRect* other)
{
    if (const auto* bitmap = dynamic_cast<const CStaBit*>(other); bitmap && bitmap != this)
    {
        m_bTransparent = bitmap->m_bTransparent;
        m_crKey = bitmap->m_crKey;
        m_nBitmap = bitmap->m_nBitmap;
    }
    if (other)
        CopyBaseFrom(*other);
}

void CStaBit::Draw(CDC* dc, const POINT* origin, const POINT*, float)
{
    if (!dc)
        return;
    RECT r = m_rect;
    if (origin)
        ::OffsetRect(&r, origin->x, origin->y);
    HBITMAP handle = GetAppBitmap(m_nBitmap);
    if (!handle)
        return;
    CBitmap* bitmap = CBitmap::FromHandle(handle);
    CDC ownMemory;
    CDC* memory = GetMemoryDC();
    // A private memory DC is created when there is no shared one to use; it lives until the
    // function returns.
    if (!memory && ownMemory.CreateCompatibleDC(dc))
        memory = &ownMemory;
    if (!memory)
        return;
    CBitmap* previous = memory->SelectObject(bitmap);
    const SIZE size = bitmap->GetBitmapDimension();
    // The smaller extent wins, so a bitmap is cut off and not stretched: 32 pixels in a rectangle
    // 20 wide show the left 20.
    const int width = static_cast<int>(std::min<LONG>(size.cx, r.right - r.left));
    const int height = static_cast<int>(std::min<LONG>(size.cy, r.bottom - r.top));
    if (width > 0 && height > 0)
    {
        if (m_bTransparent)
            DrawTransparentBitmap(dc, r.left, r.top, width, height, memory, 0, 0, m_crKey & kColorBits);
        else
            dc->BitBlt(r.left, r.top, width, height, memory, 0, 0, SRCCOPY);
    }
    // A bitmap can be selected into just one DC at a time, so leaving it in the shared one would
    // block its next use elsewhere.
    memory->SelectObject(previous);
}

CKisRect* CStaBit::Clone() const
{
    return new CStaBit(*this);
}

BOOL CStaBit::IsDynamic()
{
    return FALSE;
}

int CStaBit::GetBitmapCount() const
{
    return 1;
}

void CStaBit::SetBitmap(int, WORD number)
{
    m_nBitmap = number;
}

WORD CStaBit::GetBitmap(int) const
{
    return m_nBitmap;
}

BOOL CStaBit::IsResizable()
{
    return FALSE;
}

int CStaBit::EditProperties(CWnd* parent, int mode)
{
    return EditWithDialog<CStaBitPropDlg>(*this, parent, mode);
}

int CStaBit::GetTypeId() const
{
    return kTypeId;
}

void CStaBit::RecalcMetrics()
{
    // Without a bitmap the object still gets a square of kNoBitmapSize. The top left corner stays
    // fixed: at (10, 20) a 32 x 16 bitmap gives the rectangle (10, 20, 42, 36).
    SIZE size{kNoBitmapSize, kNoBitmapSize};
    if (HBITMAP handle = GetAppBitmap(m_nBitmap))
        size = CBitmap::FromHandle(handle)->GetBitmapDimension();
    SetRect(RECT{m_rect.left, m_rect.top, m_rect.left + size.cx, m_rect.top + size.cy});
}

BOOL CStaBit::NeedsRecalcMetrics() const
{
    return TRUE;
}

// The graphic object base's stored form and its neutral slots.
#include "korvo/objects/KisRect.h"

#include "korvo/util/FileVersions.h"
#include "korvo/util/StoredObjects.h"

#include "platform/base/Archive.h"

#include <algorithm>
#include <climits>

IMPLEMENT_SERIAL(CKisRect, CObject, 0)

namespace
{
// Versions whose layouts changed.
constexpr int kFirstWideRectVersion = 250;     // 32-bit rectangles
constexpr int kFirstNoVarNameVersion = 251;    // no main variable name in the base fields
constexpr int kFirstDesignRect16Version = 306; // the design rectangle in its own order again

constexpr int kTypeId = 2000;

SHORT Read16(CArchive& ar)
{
    SHORT value;
    ar >> value;
    return value;
}

LONG Read32(CArchive& ar)
{
    LONG value;
    ar >> value;
    return value;
}
} // namespace

LONG NearestLong(double value)
{
    const double shifted = value + 0.5;
    if (!(shifted > INT_MIN))
        return INT_MIN;
    if (!(shifted < INT_MAX))
        return INT_MAX;
    return static_cast<LONG>(shifted);
}

DESIGNRECT MakeDesignRect(const RECT& rect)
{
    return DESIGNRECT{static_cast<SHORT>(rect.top), static_cast<SHORT>(rect.left),
                      static_cast<SHORT>(rect.bottom), static_cast<SHORT>(rect.right)};
}

void ReadDesignRect(CArchive& ar, int version, DESIGNRECT& design)
{
    if (version < kFirstWideRectVersion)
    {
        design.left = Read16(ar);
        design.top = Read16(ar);
        design.right = Read16(ar);
        design.bottom = Read16(ar);
    }
    else if (version < kFirstDesignRect16Version)
    {
        RECT wide;
        wide.left = Read32(ar);
        wide.top = Read32(ar);
        wide.right = Read32(ar);
        wide.bottom = Read32(ar);
        design = MakeDesignRect(wide);
    }
    else
    {
        design.top = Read16(ar);
        design.left = Read16(ar);
        design.bottom = Read16(ar);
        design.right = Read16(ar);
    }
}

void ReadScreenRect(CArchive& ar, int version, RECT& rect)
{
    if (version < kFirstWideRectVersion)
    {
        rect.left = Read16(ar);
        rect.top = Read16(ar);
        rect.right = Read16(ar);
        rect.bottom = Read16(ar);
        return;
    }
    rect.left = Read32(ar);
    rect.top = Read32(ar);
    rect.right = Read32(ar);
    rect.bottom = Read32(ar);
}

void WriteDesignRect(CArchive& ar, const DESIGNRECT& design)
{
    ar << design.top << design.left << design.bottom << design.right;
}

void WriteScreenRect(CArchive& ar, const RECT& rect)
{
    ar << rect.left << rect.top << rect.right << rect.bottom;
}

void CKisRect::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
    {
        WriteDesignRect(ar, m_rcDesign);
        WriteScreenRect(ar, m_rect);
        ar << m_nLayout;
        return;
    }
    const int version = GetProjectFileVersion();
    ReadDesignRect(ar, version, m_rcDesign);
    if (version < kFirstNoVarNameVersion)
    {
        CString name;
        ar >> name;
        RequireStoredText(ar, name);
        SetMainVarName(name);
    }
    ReadScreenRect(ar, version, m_rect);
    ar >> m_nLayout;
    m_bBlink = 0;
    m_bHidden = 0;
    m_nValidity = 0x81;
}

void CKisRect::SetMainVarName(const char*) {}

CKisRect* CKisRect::Clone() const
{
    return nullptr;
}

int CKisRect::GetTypeId() const
{
    return kTypeId;
}

int CKisRect::GetBitmapCount() const
{
    return 0;
}

int CKisRect::GetFontCount() const
{
    return 0;
}

void CKisRect::SetFont(int, WORD) {}

void CKisRect::SetBitmap(int, WORD) {}

WORD CKisRect::GetFont(int) const
{
    return 0;
}

WORD CKisRect::GetBitmap(int) const
{
    return 0;
}

void CKisRect::RecalcMetrics() {}

BOOL CKisRect::NeedsRecalcMetrics() const
{
    return FALSE;
}

void CKisRect::AfterLoad() {}

void CKisRect::Layout(const DESIGNRECT& containerDesign, const RECT& containerRect)
{
    LayoutRect(containerDesign, containerRect);
}

void CKisRect::LayoutRect(const DESIGNRECT& containerDesign, const RECT& containerRect)
{
    // 64-bit throughout: a stored screen rectangle may span more than 32 bits allow.
    const LONGLONG width = static_cast<LONGLONG>(containerRect.right) - containerRect.left;
    const LONGLONG height = static_cast<LONGLONG>(containerRect.bottom) - containerRect.top;
    const LONGLONG designWidth = containerDesign.right - containerDesign.left;
    const LONGLONG designHeight = containerDesign.bottom - containerDesign.top;
    const double sx = designWidth != 0 ? static_cast<double>(width) / static_cast<double>(designWidth) : 1.0;
    const double sy =
        designHeight != 0 ? static_cast<double>(height) / static_cast<double>(designHeight) : 1.0;
    const DESIGNRECT& d = m_rcDesign;
    const LONGLONG designRight = d.right;
    const LONGLONG designBottom = d.bottom;
    LONGLONG left;
    LONGLONG top;
    LONGLONG right;
    LONGLONG bottom;
    const bool scale = (m_nLayout & LAYOUT_SCALE) != 0;
    if (m_nLayout & LAYOUT_UNIFORM)
    {
        if (scale)
        {
            left = NearestLong(d.left * sx);
            right = NearestLong(d.right * sx);
            top = NearestLong(d.top * sy);
            bottom = NearestLong(d.bottom * sy);
        }
        else
        {
            const LONGLONG halfWidth = (designRight - d.left) / 2;
            const LONGLONG halfHeight = (designBottom - d.top) / 2;
            right = NearestLong(static_cast<double>(designRight - halfWidth) * sx) + halfWidth;
            left = right - (designRight - d.left);
            bottom = NearestLong(static_cast<double>(designBottom - halfHeight) * sy) + halfHeight;
            top = bottom - (designBottom - d.top);
        }
    }
    else if (scale)
    {
        left = (m_nLayout & LAYOUT_KEEP_LEFT) ? d.left : NearestLong(d.left * sx);
        top = (m_nLayout & LAYOUT_KEEP_TOP) ? d.top : NearestLong(d.top * sy);
        right =
            (m_nLayout & LAYOUT_KEEP_RIGHT) ? designRight + (width - designWidth) : NearestLong(d.right * sx);
        bottom = (m_nLayout & LAYOUT_KEEP_BOTTOM) ? designBottom + (height - designHeight)
                                                  : NearestLong(d.bottom * sy);
    }
    else
    {
        if (m_nLayout & LAYOUT_KEEP_RIGHT)
        {
            right = designRight + (width - designWidth);
            left = right - (designRight - d.left);
        }
        else
        {
            left = d.left;
            right = designRight;
        }
        if (m_nLayout & LAYOUT_KEEP_BOTTOM)
        {
            bottom = designBottom + (height - designHeight);
            top = bottom - (designBottom - d.top);
        }
        else
        {
            top = d.top;
            bottom = designBottom;
        }
    }
    const LONGLONG maxX = std::clamp<LONGLONG>(width, 0, INT_MAX);
    const LONGLONG maxY = std::clamp<LONGLONG>(height, 0, INT_MAX);
    m_rect.left = static_cast<LONG>(std::clamp<LONGLONG>(left, 0, maxX));
    m_rect.right = static_cast<LONG>(std::clamp<LONGLONG>(right, 0, maxX));
    m_rect.top = static_cast<LONG>(std::clamp<LONGLONG>(top, 0, maxY));
    m_rect.bottom = static_cast<LONG>(std::clamp<LONGLONG>(bottom, 0, maxY));
}

void CKisRect::SetRect(const RECT& rect)
{
    m_rect = rect;
    m_rcDesign = MakeDesignRect(rect);
}

void CKisRect::SetDesignRect(const RECT& rect)
{
    m_rcDesign = MakeDesignRect(rect);
}

// Library items and line items: stored forms, copies and the line's geometry.
#include "korvo/screens/OneItem.h"

#include "korvo/util/FileVersions.h"
#include "korvo/util/StoredObjects.h"

#include "platform/base/Archive.h"

#include <algorithm>
#include <climits>
#include <memory>

IMPLEMENT_SERIAL(COneItem, CObject, 0)
IMPLEMENT_SERIAL(CCaraGl, COneItem, 0)

namespace
{
// The smallest stored object: a two-byte class reference.
constexpr ULONGLONG kMinObjectBytes = 2;
// Lines of this version and older store no direction.
constexpr int kLastLineWithoutDirection = 221;
constexpr DWORD kColourMask = 0x00FFFFFF;

struct OwnedArrayDeleter
{
    void operator()(CObArray* array) const { DeleteOwnedArray(array); }
};
} // namespace

void DeleteOwnedArray(CObArray* array)
{
    if (!array)
        return;
    for (int i = 0; i < array->GetSize(); ++i)
        delete array->GetAt(i);
    delete array;
}

CObArray* LoadOwnedArrayOrNull(CArchive& ar, const CRuntimeClass* elementClass, BOOL allowNull)
{
    UINT schema = 0;
    DWORD objectTag = 0;
    CRuntimeClass* classRef = ar.ReadClass(nullptr, &schema, &objectTag);
    if (!classRef)
    {
        if (objectTag == 0 && allowNull)
            return nullptr;
        AfxThrowArchiveException(CArchiveException::badIndex, ar.m_strFileName);
    }
    if (classRef != RUNTIME_CLASS(CObArray))
        AfxThrowArchiveException(CArchiveException::badClass, ar.m_strFileName);
    std::unique_ptr<CObArray, OwnedArrayDeleter> array(new CObArray);
    ar.MapObject(array.get());
    try
    {
        const DWORD count = ar.ReadCount();
        ar.RequireAvailable(static_cast<ULONGLONG>(count) * kMinObjectBytes);
        for (DWORD i = 0; i < count; ++i)
            array->Add(ReadOwnedObject(ar, elementClass, FALSE));
    }
    catch (...)
    {
        ar.ForgetObject(array.get());
        throw;
    }
    return array.release();
}

COneItem::~COneItem()
{
    DeleteObjects();
}

void COneItem::DeleteObjects()
{
    DeleteOwnedArray(m_pObjects);
    m_pObjects = nullptr;
}

void COneItem::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
    {
        ar << m_strName;
        WriteDesignRect(ar, m_rcDesign);
        WriteScreenRect(ar, m_rect);
        ar << m_nItemFlags;
        ar.WriteObject(m_pObjects);
        return;
    }
    const int version = GetProjectFileVersion();
    DeleteObjects();
    ar >> m_strName;
    RequireStoredText(ar, m_strName);
    ReadDesignRect(ar, version, m_rcDesign);
    ReadScreenRect(ar, version, m_rect);
    ar >> m_nItemFlags;
    m_nRunFlags = 0;
    m_pObjects = LoadOwnedArrayOrNull(ar, RUNTIME_CLASS(CKisRect), TRUE);
}

void COneItem::CopyItemFieldsTo(COneItem& copy) const
{
    copy.m_strName = m_strName;
    copy.m_rcDesign = m_rcDesign;
    copy.m_rect = m_rect;
    copy.m_nItemFlags = static_cast<BYTE>(m_nItemFlags & (kResizable | kFixed));
    copy.m_nRunFlags = static_cast<BYTE>(m_nRunFlags & 0x07);
}

COneItem* COneItem::Clone() const
{
    auto* copy = new COneItem;
    copy->m_pObjects = new CObArray;
    for (int i = 0; i < GetObjectCount(); ++i)
    {
        CKisRect* object = GetObject(i)->Clone();
        if (!object)
            break;
        copy->m_pObjects->Add(object);
    }
    CopyItemFieldsTo(*copy);
    return copy;
}

BOOL COneItem::IsLine() const
{
    return FALSE;
}

void COneItem::AddObject(CKisRect* object)
{
    if (!m_pObjects)
        m_pObjects = new CObArray;
    m_pObjects->Add(object);
}

BOOL COneItem::HasFonts() const
{
    for (int i = 0; i < GetObjectCount(); ++i)
    {
        if (GetObject(i)->GetFontCount() != 0)
            return TRUE;
    }
    return FALSE;
}

BOOL COneItem::HasBitmaps() const
{
    for (int i = 0; i < GetObjectCount(); ++i)
    {
        if (GetObject(i)->GetBitmapCount() != 0)
            return TRUE;
    }
    return FALSE;
}

void COneItem::RecalcMetrics()
{
    for (int i = 0; i < GetObjectCount(); ++i)
    {
        if (GetObject(i)->NeedsRecalcMetrics())
            GetObject(i)->RecalcMetrics();
    }
}

void COneItem::AfterLoad()
{
    for (int i = 0; i < GetObjectCount(); ++i)
        GetObject(i)->AfterLoad();
}

void COneItem::SetRect(const RECT& rect)
{
    m_rect = rect;
    for (int i = 0; i < GetObjectCount(); ++i)
        GetObject(i)->Layout(m_rcDesign, m_rect);
}

void COneItem::SetRectPlain(const RECT& rect)
{
    m_rect = rect;
    for (int i = 0; i < GetObjectCount(); ++i)
        GetObject(i)->LayoutRect(m_rcDesign, m_rect);
}

void COneItem::SetDesignRect(const RECT& rect)
{
    // A design rectangle without width or height gives the scale 1 along that axis.
    const LONGLONG designWidth = m_rcDesign.right - m_rcDesign.left;
    const LONGLONG designHeight = m_rcDesign.bottom - m_rcDesign.top;
    const double sx = designWidth != 0
                          ? static_cast<double>(static_cast<LONGLONG>(m_rect.right) - m_rect.left) /
                                static_cast<double>(designWidth)
                          : 1.0;
    const double sy = designHeight != 0
                          ? static_cast<double>(static_cast<LONGLONG>(m_rect.bottom) - m_rect.top) /
                                static_cast<double>(designHeight)
                          : 1.0;
    m_rcDesign = MakeDesignRect(rect);
    const LONGLONG right =
        m_rect.left + static_cast<LONGLONG>(NearestLong((m_rcDesign.right - m_rcDesign.left) * sx));
    const LONGLONG bottom =
        m_rect.top + static_cast<LONGLONG>(NearestLong((m_rcDesign.bottom - m_rcDesign.top) * sy));
    m_rect.right = static_cast<LONG>(std::clamp<LONGLONG>(right, INT_MIN, INT_MAX));
    m_rect.bottom = static_cast<LONG>(std::clamp<LONGLONG>(bottom, INT_MIN, INT_MAX));
}

CCaraGl::CCaraGl()
{
    m_strName = "Line";
}

void CCaraGl::Serialize(CArchive& ar)
{
    COneItem::Serialize(ar);
    if (ar.IsStoring())
    {
        ar << static_cast<DWORD>((m_crLine & kColourMask) | (static_cast<DWORD>(m_nWidth) << 24));
        ar << static_cast<DWORD>((m_crGap & kColourMask) | (static_cast<DWORD>(m_nStyle) << 24));
        return;
    }
    DWORD line;
    DWORD gap;
    ar >> line >> gap;
    m_crLine = line & kColourMask;
    m_nWidth = static_cast<BYTE>(line >> 24);
    m_crGap = gap & kColourMask;
    m_nStyle = static_cast<BYTE>(gap >> 24);
    if (GetProjectFileVersion() <= kLastLineWithoutDirection)
    {
        // The stored rectangle runs from the first point to the second.
        const CPoint first(m_rect.left, m_rect.top);
        const CPoint second(m_rect.right, m_rect.bottom);
        SetEndPoints(first, second);
    }
}

COneItem* CCaraGl::Clone() const
{
    auto* copy = new CCaraGl;
    CopyItemFieldsTo(*copy);
    copy->m_crLine = m_crLine;
    copy->m_crGap = m_crGap;
    copy->m_nWidth = m_nWidth;
    copy->m_nStyle = m_nStyle;
    return copy;
}

BOOL CCaraGl::IsLine() const
{
    return TRUE;
}

BOOL CCaraGl::IsResizable() const
{
    return TRUE;
}

void CCaraGl::RecalcMetrics() {}

void CCaraGl::GetEndPoints(CPoint& first, CPoint& second) const
{
    const int m = GetMargin();
    const LONG l = m_rect.left + m;
    const LONG t = m_rect.top + m;
    const LONG r = m_rect.right - m;
    const LONG b = m_rect.bottom - m;
    switch (GetDirection())
    {
    case 0:
        first = CPoint(l, t);
        second = CPoint(r, b);
        break;
    case 1:
        first = CPoint(l, b);
        second = CPoint(r, t);
        break;
    case 2:
        first = CPoint(r, b);
        second = CPoint(l, t);
        break;
    default:
        first = CPoint(r, t);
        second = CPoint(l, b);
        break;
    }
}

void CCaraGl::SetEndPoints(const CPoint& first, const CPoint& second)
{
    int direction;
    if (first.x <= second.x)
        direction = first.y <= second.y ? 0 : 1;
    else
        direction = first.y > second.y ? 2 : 3;
    m_nStyle = static_cast<BYTE>((m_nStyle & kStyleMask) | (direction << kDirectionShift));
    const int m = GetMargin();
    m_rect.left = std::min(first.x, second.x) - m;
    m_rect.top = std::min(first.y, second.y) - m;
    m_rect.right = std::max(first.x, second.x) + m;
    m_rect.bottom = std::max(first.y, second.y) + m;
    m_rcDesign = MakeDesignRect(m_rect);
}

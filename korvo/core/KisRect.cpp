// The graphic object base's stored form and its neutral slots.
#include "korvo/core/KisRect.h"

#include "korvo/core/FileVersions.h"
#include "korvo/core/StoredObjects.h"

#include "platform/base/Archive.h"

// Stores and loads the rectangles and layout value that graphic objects share, and gives neutral
// answers for the remaining slots. Storing writes only the newest layout, while loading picks the
// layout from the project file version. The archive carries no field names, so reads must match
// the stored order and widths exactly.
IMPLEMENT_SERIAL(CKisRect, CObject, 0)

namespace
{
// Versions whose layouts changed.
constexpr int kFirstWideRectVersion = 250;    // 32-bit rectangles
constexpr int kFirstNoVarNameVersion = 251;   // no main variable name in the base fields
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

// The members go in by position, top before left, unlike RECT: left 10, top 20, right 110, bottom
// 70 becomes {20, 10, 70, 110}. Coordinates have to fit into 16 bits.
DESIGNRECT MakeDesignRect(const RECT& rect)
{
    return DESIGNRECT{static_cast<SHORT>(rect.top), static_cast<SHORT>(rect.left), static_cast<SHORT>(rect.bottom),
                      static_cast<SHORT>(rect.right)};
}

void ReadDesignRect(CArchive& ar, int version, DESIGNRECT& design)
{
    // Versions below 250 hold four 16-bit values, left first; 250 to 305 hold 32-bit values, left
    // first; from 306 on they are 16-bit again, top first. Version 300 thus takes 16 bytes and
    // version 306 takes 8, and a wrong branch would shift everything read afterwards.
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

// Unlike the design rectangle, this one stays 32 bits wide from version 250 on and has left first
// in every version.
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
    // The version is not read from this archive position, so it must already be set when an object
    // is loaded.
    const int version = GetProjectFileVersion();
    ReadDesignRect(ar, version, m_rcDesign);
    // The name lies between the two rectangles, so it must be consumed even where SetMainVarName
    // ignores it.
    if (version < kFirstNoVarNameVersion)
    {
        CString name;
        ar >> name;
        RequireStoredText(ar, name);
        SetMainVarName(name);
    }
    ReadScreenRect(ar, version, m_rect);
    ar >> m_nLayout;
    // These three are not stored, so loading resets them.
    m_bBlink = 0;
    m_bHidden = 0;
    m_nValidity = 0x81;
}

void CKisRect::SetMainVarName(const char*) {}

// The base makes no copy, so callers must be ready for null.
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

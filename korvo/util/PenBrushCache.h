// The shared pens and brushes: two process-wide caches of drawing objects keyed by colour,
// whose keys are the 48 standard colours (47 distinct), and CShareBrush and CSharePen, which
// behave like CBrush and CPen but borrow the cached object's handle for a standard colour.
#pragma once

#include "platform/base/Map.h"
#include "platform/ui/GdiObject.h"

using SharedBrushCache = CMap<DWORD, DWORD, CBrush*, CBrush*>;
using SharedPenCache = CMap<DWORD, DWORD, CPen*, CPen*>;

// The caches own the objects they hold. Only the user-interface thread asks for shared pens
// and brushes, so the caches take no lock.
SharedBrushCache& GetSharedBrushCache();
SharedPenCache& GetSharedPenCache();

// The standard colours in their table order (64,0,64 appears twice).
constexpr int kStandardColourCount = 48;
COLORREF GetStandardColour(int index);

// Makes every standard colour a key of both caches, with no object yet; a start after a
// start keeps the objects made since (live objects may borrow their handles).
void FillSharedCacheKeys();
// Deletes every cached pen and brush; the keys stay, without objects.
void DestroySharedObjects();

class CShareBrush : public CBrush
{
    DECLARE_DYNAMIC(CShareBrush)
public:
    CShareBrush() = default;
    // A brush of the colour; throws CResourceException when none can be had.
    explicit CShareBrush(COLORREF colour);
    ~CShareBrush() override;

    // A standard colour takes the cached brush (made on first use, CResourceException when it
    // cannot be), any other colour a private brush; FALSE when a private brush cannot be made,
    // when the cached brush has no handle, or when this object holds a handle already.
    BOOL CreateSolidBrush(COLORREF colour);
    // On a shared object these only take or give up the borrowed handle; on a private one
    // they are CGdiObject's. DeleteObject never deletes a cached brush.
    BOOL Attach(HGDIOBJ handle);
    HGDIOBJ Detach();
    BOOL DeleteObject();

    BOOL IsShared() const { return m_bShared; }

private:
    bool m_bShared = false;
};

class CSharePen : public CPen
{
    DECLARE_DYNAMIC(CSharePen)
public:
    CSharePen() = default;
    // Throws CResourceException when the pen cannot be made.
    CSharePen(int style, int width, COLORREF colour);
    ~CSharePen() override;

    // A solid pen one pixel wide of a standard colour takes the cached pen; any other pen is
    // private. Failures as for CShareBrush::CreateSolidBrush.
    BOOL CreatePen(int style, int width, COLORREF colour);
    BOOL Attach(HGDIOBJ handle);
    HGDIOBJ Detach();
    BOOL DeleteObject();

    BOOL IsShared() const { return m_bShared; }

private:
    bool m_bShared = false;
};

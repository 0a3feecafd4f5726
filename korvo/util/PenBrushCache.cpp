// Shared pens and brushes by colour.
#include "korvo/util/PenBrushCache.h"

#include "platform/base/Exception.h"

// Hands out solid brushes and one-pixel solid pens of a fixed palette from two process-wide
// caches, so that many objects use one handle. A colour is shared only if its key is in the cache,
// so FillSharedCacheKeys has to run before the first brush or pen is made; other colours get a
// handle of their own. The cached object owns its handle, and CShareBrush and CSharePen borrow it,
// with m_bShared choosing between borrowing and the base class's handling. DestroySharedObjects
// ends the borrowed handles too, so it belongs after their last use.
IMPLEMENT_DYNAMIC(CShareBrush, CBrush)
IMPLEMENT_DYNAMIC(CSharePen, CPen)

namespace
{
// RGB(64, 0, 64) stands at index 38 and again at 46, so the 48 entries give 47 cache keys.
constexpr COLORREF kStandardColours[kStandardColourCount] = {
    RGB(255, 128, 128), RGB(255, 255, 128), RGB(128, 255, 128), RGB(0, 255, 128),   RGB(128, 255, 255),
    RGB(0, 128, 255),   RGB(255, 128, 192), RGB(255, 128, 255), RGB(255, 0, 0),     RGB(255, 255, 0),
    RGB(128, 255, 0),   RGB(0, 255, 64),    RGB(0, 255, 255),   RGB(0, 128, 192),   RGB(128, 128, 192),
    RGB(255, 0, 255),   RGB(128, 64, 64),   RGB(255, 128, 64),  RGB(0, 255, 0),     RGB(0, 128, 128),
    RGB(0, 64, 128),    RGB(128, 128, 255), RGB(128, 0, 64),    RGB(255, 0, 128),   RGB(128, 0, 0),
    RGB(255, 128, 0),   RGB(0, 128, 0),     RGB(0, 128, 64),    RGB(0, 0, 255),     RGB(0, 0, 160),
    RGB(128, 0, 128),   RGB(128, 0, 255),   RGB(64, 0, 0),      RGB(128, 64, 0),    RGB(0, 64, 0),
    RGB(0, 64, 64),     RGB(0, 0, 128),     RGB(0, 0, 64),      RGB(64, 0, 64),     RGB(64, 0, 128),
    RGB(0, 0, 0),       RGB(128, 128, 0),   RGB(128, 128, 64),  RGB(128, 128, 128), RGB(64, 128, 128),
    RGB(192, 192, 192), RGB(64, 0, 64),     RGB(255, 255, 255),
};

// The cached object of a standard colour, made on first use; null for any other colour.
// A cached object that cannot be made throws CResourceException and is not stored, so a
// later request tries again.
template <class Object, class Cache, class Make> Object* Cached(Cache& cache, COLORREF colour, Make make)
{
    Object* cached = nullptr;
    // The two empty results differ: no key means a colour that is not shared, while a key with a
    // null object means a shared colour not made yet.
    if (!cache.Lookup(colour, cached))
        return nullptr;
    if (!cached)
    {
        cached = make();
        cache.SetAt(colour, cached);
    }
    return cached;
}

// Attach, Detach and DeleteObject of a shared object: only the borrowed handle moves.
BOOL AttachBorrowed(CGdiObject& object, HGDIOBJ handle)
{
    // A null handle is refused and the object keeps what it held.
    if (!handle)
        return FALSE;
    object.m_hObject = handle;
    return TRUE;
}

HGDIOBJ DetachBorrowed(CGdiObject& object)
{
    HGDIOBJ handle = object.m_hObject;
    object.m_hObject = nullptr;
    return handle;
}

// Answers as a real deletion would, FALSE when there is no handle, but the handle itself lives on
// because the cached object owns it.
BOOL ForgetBorrowed(CGdiObject& object)
{
    if (!object.m_hObject)
        return FALSE;
    object.m_hObject = nullptr;
    return TRUE;
}

// Deletes the objects but keeps their keys with null, so the colours stay shared and a later
// request makes a new object. SetAt only changes the value of an existing key, so the walk can go
// on; colours never requested hold null, which delete accepts.
template <class Cache> void DestroyAll(Cache& cache)
{
    POSITION position = cache.GetStartPosition();
    while (position)
    {
        DWORD colour = 0;
        typename Cache::BASE_VALUE object = nullptr;
        cache.GetNextAssoc(position, colour, object);
        delete object;
        cache.SetAt(colour, nullptr);
    }
}
} // namespace

SharedBrushCache& GetSharedBrushCache()
{
    static SharedBrushCache cache;
    return cache;
}

SharedPenCache& GetSharedPenCache()
{
    static SharedPenCache cache;
    return cache;
}

COLORREF GetStandardColour(int index)
{
    return index >= 0 && index < kStandardColourCount ? kStandardColours[index] : CLR_INVALID;
}

// Indexing adds an absent key with a null object, which marks the colour as shared without
// creating any brush or pen yet.
void FillSharedCacheKeys()
{
    // A key that holds an object already keeps it: handles of it may be borrowed.
    for (COLORREF colour : kStandardColours)
        GetSharedBrushCache()[colour];
    for (COLORREF colour : kStandardColours)
        GetSharedPenCache()[colour];
}

void DestroySharedObjects()
{
    DestroyAll(GetSharedBrushCache());
    DestroyAll(GetSharedPenCache());
}

// ---------------------------------------------------------------------------------------
// CShareBrush

CShareBrush::CShareBrush(COLORREF colour)
{
    if (!CreateSolidBrush(colour))
        AfxThrowResourceException();
}

CShareBrush::~CShareBrush()
{
    // Lets go of the handle before the base class's destructor runs; a borrowed handle still held
    // there would be destroyed for all its other users.
    DeleteObject();
}

BOOL CShareBrush::CreateSolidBrush(COLORREF colour)
{
    // An object that holds a handle must be emptied with DeleteObject or Detach before it can be
    // created again.
    if (m_hObject)
        return FALSE;
    CBrush* cached = Cached<CBrush>(GetSharedBrushCache(), colour, [colour] { return new CBrush(colour); });
    if (!cached)
    {
        // Reset explicitly, because the same object may have held a shared brush before.
        m_bShared = false;
        return CBrush::CreateSolidBrush(colour);
    }
    m_bShared = true;
    return AttachBorrowed(*this, cached->m_hObject);
}

BOOL CShareBrush::Attach(HGDIOBJ handle)
{
    // m_bShared still comes from the last CreateSolidBrush: after a shared one, a handle attached
    // here counts as borrowed and is not destroyed by this object.
    return m_bShared ? AttachBorrowed(*this, handle) : CBrush::Attach(handle);
}

HGDIOBJ CShareBrush::Detach()
{
    return m_bShared ? DetachBorrowed(*this) : CBrush::Detach();
}

BOOL CShareBrush::DeleteObject()
{
    return m_bShared ? ForgetBorrowed(*this) : CBrush::DeleteObject();
}

// ---------------------------------------------------------------------------------------
// CSharePen

CSharePen::CSharePen(int style, int width, COLORREF colour)
{
    if (!CreatePen(style, width, colour))
        AfxThrowResourceException();
}

CSharePen::~CSharePen()
{
    DeleteObject();
}

BOOL CSharePen::CreatePen(int style, int width, COLORREF colour)
{
    if (m_hObject)
        return FALSE;
    CPen* cached = nullptr;
    // The cache is keyed by colour alone, so it can hold just one kind of pen. A dotted or
    // two-pixel pen of a standard colour gets its own handle.
    if (style == static_cast<int>(PS_SOLID) && width == 1)
    {
        cached = Cached<CPen>(GetSharedPenCache(), colour,
                              [colour] { return new CPen(static_cast<int>(PS_SOLID), 1, colour); });
    }
    // Null either because the pen is of another kind or because its colour has no key.
    if (!cached)
    {
        m_bShared = false;
        return CPen::CreatePen(style, width, colour);
    }
    m_bShared = true;
    return AttachBorrowed(*this, cached->m_hObject);
}

BOOL CSharePen::Attach(HGDIOBJ handle)
{
    return m_bShared ? AttachBorrowed(*this, handle) : CPen::Attach(handle);
}

HGDIOBJ CSharePen::Detach()
{
    return m_bShared ? DetachBorrowed(*this) : CPen::Detach();
}

BOOL CSharePen::DeleteObject()
{
    // As with the brush, a shared pen only forgets its handle, and a pen of its own is really
    // deleted.
    return m_bShared ? ForgetBorrowed(*this) : CPen::DeleteObject();
}

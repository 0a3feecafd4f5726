// CDC: lifetime, selected objects, colours and modes, mapping, clipping and capabilities.
#include "platform/ui/DC.h"

#include "platform/ui/qt/DeviceContext.h"
#include "platform/ui/qt/GdiData.h"

#include <algorithm>
#include <cstdlib>

using namespace korvo::ui;

// Implements CDC as a thin wrapper over a shared DeviceContext, found by handle in a table, whose
// state holds the selected objects, colours, modes, mapping and clip. A CDC must first be given a
// context, by Attach, CreateCompatibleDC or CreateSurfaceDC; until then its setters change nothing
// and return a failure value. Setters return the previous value so that callers can put it back,
// and SaveDC and RestoreDC do the same for the whole state. Clips are kept in device coordinates,
// while most calls take logical ones and convert through the mapping. The handle functions at the
// end find the wrapper and forward to it.
IMPLEMENT_DYNAMIC(CDC, CObject)

namespace
{
// Gives the result code that the clipping calls return: empty, one rectangle, or more than one.
int RegionType(const QRegion& region)
{
    if (region.isEmpty())
        return NULLREGION;
    return region.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

// The object that owns a handle if it is of class T, else the temporary one.
template <class T> T* Wrap(const std::shared_ptr<GdiObjectData>& data)
{
    if (!data)
        return nullptr;
    // The owner may be absent or of another class, say a plain CGdiObject around a pen's handle.
    // The cast then gives null and the temporary wrapper is used.
    if (auto* typed = dynamic_cast<T*>(data->permanent))
        return typed;
    return static_cast<T*>(TemporaryWrapperOf(data));
}

// Stands for "no clip set" when a clip has to be combined with something. It starts at 0,0 because
// stored clips are relative to the context's own area, not to the surface.
QRegion WholeDevice(DeviceContext& dc)
{
    return QRegion(QRect(QPoint(0, 0), dc.Area().size()));
}
} // namespace

// ---------------------------------------------------------------------------------------
// Surfaces

CDrawSurface::~CDrawSurface()
{
    // Contexts made by CreateSurfaceDC are given a bare pointer to the surface and can outlive it,
    // so they have to be cut loose before it goes.
    DetachSurfaceContexts(this);
}

// The base destructor runs only after a derived surface's own part is gone. Calling this earlier
// detaches the contexts while the whole object still exists.
void CDrawSurface::DetachDeviceContexts()
{
    DetachSurfaceContexts(this);
}

// ---------------------------------------------------------------------------------------
// Lifetime

CDC::CDC() = default;

// A CDC that still holds a handle deletes the context, even one that came in through Attach. Call
// Detach first to let the context live on.
CDC::~CDC()
{
    if (m_hDC)
        DeleteDC();
}

// A permanent CDC is preferred; otherwise one temporary wrapper is made per context and reused, so
// repeated calls give the same pointer. The context owns that wrapper, so callers must not delete
// it or keep it beyond the context.
CDC* CDC::FromHandle(HDC handle)
{
    auto dc = FindDeviceContext(handle);
    if (!dc)
        return nullptr;
    if (dc->permanent)
        return dc->permanent;
    if (!dc->temporary)
    {
        dc->temporary = std::make_unique<CDC>();
        dc->temporary->m_hDC = dc->temporary->m_hAttribDC = handle;
        // Only the bare pointer is set, not m_keep: the context owns this wrapper, and a shared
        // pointer back to it would keep both alive for good.
        dc->temporary->m_device = dc.get();
        dc->temporary->m_bPrinting = dc->IsPrinting() ? TRUE : FALSE;
    }
    return dc->temporary.get();
}

// m_keep holds the context alive while this CDC is attached, and m_device is the plain pointer
// used for access. The first CDC attached becomes the permanent one; a later one works on the same
// context without replacing it.
BOOL CDC::AttachContext(const std::shared_ptr<DeviceContext>& device)
{
    m_device = device.get();
    m_keep = device;
    m_hDC = m_hAttribDC = device->handle;
    m_bPrinting = device->IsPrinting() ? TRUE : FALSE;
    if (!device->permanent)
        device->permanent = this;
    return TRUE;
}

BOOL CDC::Attach(HDC handle)
{
    if (m_hDC || !handle)
        return FALSE;
    auto device = FindDeviceContext(handle);
    if (!device)
        return FALSE;
    return AttachContext(device);
}

HDC CDC::Detach()
{
    HDC handle = m_hDC;
    // Only the permanent CDC clears the link; detaching another CDC of the same context must not
    // take it away from its owner.
    if (m_device && m_device->permanent == this)
        m_device->permanent = nullptr;
    m_device = nullptr;
    m_keep.reset();
    m_hDC = m_hAttribDC = nullptr;
    return handle;
}

BOOL CDC::DeleteDC()
{
    if (!m_hDC)
        return FALSE;
    // Detaching first clears the members, so the destructor does not try to delete the context
    // again.
    HDC handle = Detach();
    // When this is the context's temporary object, it goes with the context: nothing of
    // this is touched after the call.
    return UnregisterDeviceContext(handle) ? TRUE : FALSE;
}

// The argument is not used: each memory context starts with the default bitmap, whatever context
// it is meant to match. A CDC that already has a context is refused, so the old one is not lost.
BOOL CDC::CreateCompatibleDC(CDC*)
{
    if (m_hDC)
        return FALSE;
    auto device = std::make_shared<DeviceContext>();
    device->SelectBitmap(DefaultBitmap());
    RegisterDeviceContext(device);
    return AttachContext(device);
}

BOOL CDC::CreateSurfaceDC(CDrawSurface* surface, LPCRECT area, const CRgn* visible)
{
    if (m_hDC || !surface)
        return FALSE;
    std::optional<QRect> areaRect;
    if (area)
    {
        // Accepts corners in either order: left 30 and right 10 give x 10 and width 20.
        areaRect = QRect(QPoint(std::min(area->left, area->right), std::min(area->top, area->bottom)),
                         QSize(std::abs(area->right - area->left), std::abs(area->bottom - area->top)));
    }
    std::optional<QRegion> visibleRegion;
    if (visible)
    {
        auto data = FindGdiObjectAs<RegionData>(visible->m_hObject);
        if (!data)
            return FALSE;
        // The region is copied, so the caller may change or delete its CRgn afterwards.
        visibleRegion = data->region;
    }
    auto device = std::make_shared<SurfaceContext>(surface, areaRect, visibleRegion);
    RegisterDeviceContext(device);
    return AttachContext(device);
}

// Returns the new depth of the stack, which is also the level to pass to RestoreDC: the first save
// gives 1. 0 is left to mean failure.
int CDC::SaveDC()
{
    if (!m_device)
        return 0;
    m_device->saved.push_back(m_device->state);
    return static_cast<int>(m_device->saved.size());
}

BOOL CDC::RestoreDC(int savedLevel)
{
    if (!m_device)
        return FALSE;
    auto& saved = m_device->saved;
    const int count = static_cast<int>(saved.size());
    // Negative levels count back from the newest save. With 3 saves, -1 gives 3 + 1 - 1 = 3 and -3
    // gives 1; 0 and -4 fall outside 1 to 3 and are refused.
    const int level = savedLevel < 0 ? count + 1 + savedLevel : savedLevel;
    if (level < 1 || level > count)
        return FALSE;
    DCState state = saved[static_cast<std::size_t>(level - 1)];
    // Drops the restored level and those above it. Restoring level 2 of 3 leaves one save, so a
    // level can be restored only once.
    saved.resize(static_cast<std::size_t>(level - 1));
    auto bitmap = state.bitmap;
    auto current = m_device->state.bitmap;
    m_device->state = std::move(state);
    // The current bitmap stays in the restored state for the moment, so that the change of bitmap
    // goes through SelectBitmap below and not through a plain copy of the state.
    m_device->state.bitmap = current;
    if (bitmap && bitmap != current)
    {
        if (bitmap->selectedInto && bitmap->selectedInto != m_device)
            bitmap->selectedInto = nullptr; // taken back from wherever it went since
        m_device->SelectBitmap(bitmap);
    }
    return TRUE;
}

// ---------------------------------------------------------------------------------------
// Objects

CPen* CDC::SelectObject(CPen* pen)
{
    auto data = pen ? FindGdiObjectAs<PenData>(pen->m_hObject) : nullptr;
    if (!m_device || !data)
        return nullptr;
    // After the swap, data holds the pen that was selected before, which is what gets wrapped and
    // returned. The brush, font and palette versions work the same way.
    std::swap(m_device->state.pen, data);
    return Wrap<CPen>(data);
}

CBrush* CDC::SelectObject(CBrush* brush)
{
    auto data = brush ? FindGdiObjectAs<BrushData>(brush->m_hObject) : nullptr;
    if (!m_device || !data)
        return nullptr;
    std::swap(m_device->state.brush, data);
    return Wrap<CBrush>(data);
}

CFont* CDC::SelectObject(CFont* font)
{
    auto data = font ? FindGdiObjectAs<FontData>(font->m_hObject) : nullptr;
    if (!m_device || !data)
        return nullptr;
    std::swap(m_device->state.font, data);
    return Wrap<CFont>(data);
}

CBitmap* CDC::SelectObject(CBitmap* bitmap)
{
    auto data = bitmap ? FindGdiObjectAs<BitmapData>(bitmap->m_hObject) : nullptr;
    // Bitmaps can be selected only into memory contexts; for others the call gives null and
    // changes nothing.
    if (!m_device || !data || !m_device->IsMemory())
        return nullptr;
    // Taken before the call, since SelectBitmap replaces state.bitmap.
    auto old = m_device->state.bitmap;
    if (!m_device->SelectBitmap(data))
        return nullptr;
    return Wrap<CBitmap>(old);
}

int CDC::SelectObject(CRgn* region)
{
    return SelectClipRgn(region);
}

// The static type does not tell what the object is, so this goes by handle and lets the HGDIOBJ
// version look up the kind.
CGdiObject* CDC::SelectObject(CGdiObject* object)
{
    if (!object)
        return nullptr;
    HGDIOBJ old = SelectObject(object->m_hObject);
    return old ? CGdiObject::FromHandle(old) : nullptr;
}

// Picks the typed version by the object's stored type. The temporary wrapper serves only to carry
// the handle to it.
HGDIOBJ CDC::SelectObject(HGDIOBJ object)
{
    auto data = FindGdiObject(object);
    if (!m_device || !data)
        return nullptr;
    CGdiObject* previous = nullptr;
    switch (data->type)
    {
    case OBJ_PEN:
        previous = SelectObject(static_cast<CPen*>(TemporaryWrapperOf(data)));
        break;
    case OBJ_BRUSH:
        previous = SelectObject(static_cast<CBrush*>(TemporaryWrapperOf(data)));
        break;
    case OBJ_FONT:
        previous = SelectObject(static_cast<CFont*>(TemporaryWrapperOf(data)));
        break;
    case OBJ_BITMAP:
        previous = SelectObject(static_cast<CBitmap*>(TemporaryWrapperOf(data)));
        break;
    case OBJ_REGION:
        // The region's type stands in for a handle, as GDI's does.
        return reinterpret_cast<HGDIOBJ>(
            static_cast<std::intptr_t>(SelectClipRgn(static_cast<CRgn*>(TemporaryWrapperOf(data)))));
    // A palette ends up here too and is not selected; that takes SelectPalette.
    default:
        return nullptr;
    }
    return previous ? previous->m_hObject : nullptr;
}

CGdiObject* CDC::SelectStockObject(int index)
{
    HGDIOBJ stock = ::GetStockObject(index);
    if (!stock)
        return nullptr;
    HGDIOBJ old = SelectObject(stock);
    return old ? CGdiObject::FromHandle(old) : nullptr;
}

CPen* CDC::GetCurrentPen() const
{
    return m_device ? Wrap<CPen>(m_device->state.pen) : nullptr;
}

CBrush* CDC::GetCurrentBrush() const
{
    return m_device ? Wrap<CBrush>(m_device->state.brush) : nullptr;
}

CFont* CDC::GetCurrentFont() const
{
    return m_device ? Wrap<CFont>(m_device->state.font) : nullptr;
}

CBitmap* CDC::GetCurrentBitmap() const
{
    return m_device ? Wrap<CBitmap>(m_device->state.bitmap) : nullptr;
}

CPalette* CDC::GetCurrentPalette() const
{
    return m_device ? Wrap<CPalette>(m_device->state.palette) : nullptr;
}

CPalette* CDC::SelectPalette(CPalette* palette, BOOL)
{
    auto data = palette ? FindGdiObjectAs<PaletteData>(palette->m_hObject) : nullptr;
    if (!m_device || !data)
        return nullptr;
    std::swap(m_device->state.palette, data);
    return Wrap<CPalette>(data);
}

// No palette entries are ever remapped, so the count is 0, in line with the SIZEPALETTE of 0 that
// GetDeviceCaps gives by default.
UINT CDC::RealizePalette()
{
    return 0;
}

// ---------------------------------------------------------------------------------------
// Colours and modes

#define KORVO_DC_SET(member, value, invalid)                                                                 \
    if (!m_device)                                                                                           \
        return invalid;                                                                                      \
    const auto previous = m_device->state.member;                                                            \
    m_device->state.member = value;                                                                          \
    return previous

// KORVO_DC_SET contains the return statements, so it has to be the last thing in a setter; checks
// of the new value go before it.
COLORREF CDC::SetTextColor(COLORREF colour)
{
    KORVO_DC_SET(textColour, colour, CLR_INVALID);
}

COLORREF CDC::GetTextColor() const
{
    return m_device ? m_device->state.textColour : CLR_INVALID;
}

COLORREF CDC::SetBkColor(COLORREF colour)
{
    KORVO_DC_SET(bkColour, colour, CLR_INVALID);
}

COLORREF CDC::GetBkColor() const
{
    return m_device ? m_device->state.bkColour : CLR_INVALID;
}

int CDC::SetBkMode(int mode)
{
    // A mode outside the accepted ones returns 0 and keeps the old mode. SetROP2, SetPolyFillMode
    // and SetStretchBltMode check their ranges the same way.
    if (mode != TRANSPARENT && mode != OPAQUE)
        return 0;
    KORVO_DC_SET(bkMode, mode, 0);
}

int CDC::GetBkMode() const
{
    return m_device ? m_device->state.bkMode : 0;
}

int CDC::SetROP2(int mode)
{
    if (mode < R2_BLACK || mode > R2_WHITE)
        return 0;
    KORVO_DC_SET(rop2, mode, 0);
}

int CDC::GetROP2() const
{
    return m_device ? m_device->state.rop2 : 0;
}

int CDC::SetPolyFillMode(int mode)
{
    if (mode != ALTERNATE && mode != WINDING)
        return 0;
    KORVO_DC_SET(polyFillMode, mode, 0);
}

int CDC::GetPolyFillMode() const
{
    return m_device ? m_device->state.polyFillMode : 0;
}

int CDC::SetStretchBltMode(int mode)
{
    if (mode < BLACKONWHITE || mode > HALFTONE)
        return 0;
    KORVO_DC_SET(stretchMode, mode, 0);
}

int CDC::GetStretchBltMode() const
{
    return m_device ? m_device->state.stretchMode : 0;
}

UINT CDC::SetTextAlign(UINT flags)
{
    // Bits outside TA_MASK are dropped without an error, so GetTextAlign may return less than was
    // passed in.
    KORVO_DC_SET(textAlign, flags & TA_MASK, GDI_ERROR);
}

UINT CDC::GetTextAlign() const
{
    return m_device ? m_device->state.textAlign : GDI_ERROR;
}

POINT CDC::SetBrushOrg(int x, int y)
{
    // The parentheses around the POINT values are needed: without them the preprocessor would
    // split the macro's arguments at the comma inside the braces.
    KORVO_DC_SET(brushOrg, (POINT{x, y}), (POINT{0, 0}));
}

POINT CDC::GetBrushOrg() const
{
    return m_device ? m_device->state.brushOrg : POINT{0, 0};
}

COLORREF CDC::GetNearestColor(COLORREF colour) const
{
    if (!m_device)
        return CLR_INVALID;
    // Converts the colour to a pixel of this device and back, so the result is the colour as the
    // device would hold it.
    return ToColorRef(m_device->DevicePixel(colour));
}

// ---------------------------------------------------------------------------------------
// Mapping

int CDC::SetMapMode(int mode)
{
    if (!m_device || mode < MM_TEXT || mode > MM_ANISOTROPIC)
        return 0;
    const int previous = m_device->state.mapMode;
    // Goes through the context's own SetMapMode instead of writing the state directly as the other
    // mode setters do.
    m_device->SetMapMode(mode);
    return previous;
}

int CDC::GetMapMode() const
{
    return m_device ? m_device->state.mapMode : 0;
}

POINT CDC::SetWindowOrg(int x, int y)
{
    KORVO_DC_SET(windowOrg, (POINT{x, y}), (POINT{0, 0}));
}

POINT CDC::GetWindowOrg() const
{
    return m_device ? m_device->state.windowOrg : POINT{0, 0};
}

POINT CDC::OffsetWindowOrg(int dx, int dy)
{
    const POINT o = GetWindowOrg();
    return SetWindowOrg(o.x + dx, o.y + dy);
}

namespace
{
bool ExtentsFree(const DeviceContext& dc)
{
    return dc.state.mapMode == MM_ISOTROPIC || dc.state.mapMode == MM_ANISOTROPIC;
}
} // namespace

// Returns the previous extent whether the new one was taken or refused, so the result does not
// tell a caller which happened. Zero has to be kept out because the size conversions divide by the
// extents.
SIZE CDC::SetWindowExt(int cx, int cy)
{
    if (!m_device)
        return {0, 0};
    const SIZE previous = m_device->state.windowExt;
    // Only the free modes take extents; a zero extent is refused.
    if (!ExtentsFree(*m_device) || cx == 0 || cy == 0)
        return previous;
    m_device->state.windowExt = {cx, cy};
    // Must follow the store, since it works on the extents now in the state. SetViewportExt does
    // the same.
    m_device->AdjustIsotropic();
    return previous;
}

SIZE CDC::GetWindowExt() const
{
    return m_device ? m_device->state.windowExt : SIZE{0, 0};
}

SIZE CDC::ScaleWindowExt(int xNum, int xDenom, int yNum, int yDenom)
{
    const SIZE e = GetWindowExt();
    if (!xDenom || !yDenom)
        return e;
    // An extent of 100 with 3 over 2 becomes 150. If either result comes out as 0, SetWindowExt
    // refuses both and the extent stays.
    return SetWindowExt(ScaleRound(e.cx, xNum, xDenom), ScaleRound(e.cy, yNum, yDenom));
}

POINT CDC::SetViewportOrg(int x, int y)
{
    KORVO_DC_SET(viewportOrg, (POINT{x, y}), (POINT{0, 0}));
}

POINT CDC::GetViewportOrg() const
{
    return m_device ? m_device->state.viewportOrg : POINT{0, 0};
}

POINT CDC::OffsetViewportOrg(int dx, int dy)
{
    const POINT o = GetViewportOrg();
    return SetViewportOrg(o.x + dx, o.y + dy);
}

SIZE CDC::SetViewportExt(int cx, int cy)
{
    if (!m_device)
        return {0, 0};
    const SIZE previous = m_device->state.viewportExt;
    if (!ExtentsFree(*m_device) || cx == 0 || cy == 0)
        return previous;
    m_device->state.viewportExt = {cx, cy};
    m_device->AdjustIsotropic();
    return previous;
}

SIZE CDC::GetViewportExt() const
{
    return m_device ? m_device->state.viewportExt : SIZE{0, 0};
}

SIZE CDC::ScaleViewportExt(int xNum, int xDenom, int yNum, int yDenom)
{
    const SIZE e = GetViewportExt();
    if (!xDenom || !yDenom)
        return e;
    return SetViewportExt(ScaleRound(e.cx, xNum, xDenom), ScaleRound(e.cy, yNum, yDenom));
}

void CDC::LPtoDP(LPPOINT points, int count) const
{
    if (!m_device || !points)
        return;
    for (int i = 0; i < count; ++i)
    {
        const QPoint d = m_device->ToDevice(points[i]);
        points[i] = {d.x(), d.y()};
    }
}

// Maps the two corners and does not sort them, so when an axis is flipped the result can have top
// greater than bottom.
void CDC::LPtoDP(LPRECT rect) const
{
    if (!rect)
        return;
    POINT corners[2] = {{rect->left, rect->top}, {rect->right, rect->bottom}};
    LPtoDP(corners, 2);
    *rect = {corners[0].x, corners[0].y, corners[1].x, corners[1].y};
}

// A size has no position, so the origins play no part, and the absolute values keep a flipped axis
// from changing its sign. With a window extent of -100 and a viewport extent of 200, a width of 10
// becomes 20.
void CDC::LPtoDP(LPSIZE size) const
{
    if (!m_device || !size)
        return;
    const auto& s = m_device->state;
    size->cx = ScaleRound(size->cx, std::abs(s.viewportExt.cx), std::abs(s.windowExt.cx));
    size->cy = ScaleRound(size->cy, std::abs(s.viewportExt.cy), std::abs(s.windowExt.cy));
}

void CDC::DPtoLP(LPPOINT points, int count) const
{
    if (!m_device || !points)
        return;
    for (int i = 0; i < count; ++i)
        points[i] = m_device->ToLogical(points[i].x, points[i].y);
}

void CDC::DPtoLP(LPRECT rect) const
{
    if (!rect)
        return;
    POINT corners[2] = {{rect->left, rect->top}, {rect->right, rect->bottom}};
    DPtoLP(corners, 2);
    *rect = {corners[0].x, corners[0].y, corners[1].x, corners[1].y};
}

void CDC::DPtoLP(LPSIZE size) const
{
    if (!m_device || !size)
        return;
    const auto& s = m_device->state;
    // The inverse of LPtoDP for sizes: the window extent now multiplies and the viewport extent
    // divides.
    size->cx = ScaleRound(size->cx, std::abs(s.windowExt.cx), std::abs(s.viewportExt.cx));
    size->cy = ScaleRound(size->cy, std::abs(s.windowExt.cy), std::abs(s.viewportExt.cy));
}

// ---------------------------------------------------------------------------------------
// Clipping

int CDC::SelectClipRgn(CRgn* region)
{
    return SelectClipRgn(region, RGN_COPY);
}

// The region is taken in device coordinates as it stands, unlike the rectangle calls below, which
// map theirs first. The result describes the effective clip, not just the region passed in.
int CDC::SelectClipRgn(CRgn* region, int mode)
{
    if (!m_device)
        return ERROR;
    auto& clip = m_device->state.clip;
    auto data = region ? FindGdiObjectAs<RegionData>(region->m_hObject) : nullptr;
    // Null with RGN_COPY removes the clip altogether. With any other mode, null is an error and
    // the clip stays.
    if (mode == RGN_COPY && !region)
        clip.reset();
    else
    {
        if (!data)
            return ERROR;
        const QRegion current = clip ? *clip : WholeDevice(*m_device);
        switch (mode)
        {
        case RGN_COPY:
            clip = data->region;
            break;
        case RGN_AND:
            clip = current.intersected(data->region);
            break;
        case RGN_OR:
            clip = current.united(data->region);
            break;
        case RGN_XOR:
            clip = current.xored(data->region);
            break;
        case RGN_DIFF:
            clip = current.subtracted(data->region);
            break;
        default:
            return ERROR;
        }
    }
    return RegionType(m_device->EffectiveClip());
}

int CDC::IntersectClipRect(int left, int top, int right, int bottom)
{
    if (!m_device)
        return ERROR;
    auto& clip = m_device->state.clip;
    const QRegion current = clip ? *clip : WholeDevice(*m_device);
    // ToDeviceRect brings the logical rectangle into the clip's coordinates. The stored clip is
    // then fixed in device terms and does not follow later mapping changes.
    clip = current.intersected(m_device->ToDeviceRect(left, top, right, bottom));
    return RegionType(m_device->EffectiveClip());
}

int CDC::IntersectClipRect(LPCRECT rect)
{
    return rect ? IntersectClipRect(rect->left, rect->top, rect->right, rect->bottom) : ERROR;
}

int CDC::ExcludeClipRect(int left, int top, int right, int bottom)
{
    if (!m_device)
        return ERROR;
    auto& clip = m_device->state.clip;
    const QRegion current = clip ? *clip : WholeDevice(*m_device);
    clip = current.subtracted(m_device->ToDeviceRect(left, top, right, bottom));
    return RegionType(m_device->EffectiveClip());
}

int CDC::ExcludeClipRect(LPCRECT rect)
{
    return rect ? ExcludeClipRect(rect->left, rect->top, rect->right, rect->bottom) : ERROR;
}

int CDC::OffsetClipRgn(int dx, int dy)
{
    if (!m_device)
        return ERROR;
    auto& clip = m_device->state.clip;
    // Subtracting the mapped 0,0 cancels the origins and leaves just the scaled offset. If dx 10
    // maps to 70 and 0 maps to 50, the clip moves by 20. Without a clip there is nothing to move.
    if (clip)
        clip->translate(m_device->ToDevice(dx, dy) - m_device->ToDevice(0, 0));
    return RegionType(m_device->EffectiveClip());
}

int CDC::GetClipBox(LPRECT rect) const
{
    if (!m_device || !rect)
        return ERROR;
    const QRegion clip = m_device->EffectiveClip();
    if (clip.isEmpty())
    {
        *rect = {0, 0, 0, 0};
        return NULLREGION;
    }
    // The effective clip is in surface coordinates, so the context's origin is taken off before
    // the conversion to logical ones.
    const QRect box = clip.boundingRect().translated(-m_device->Origin());
    // QRect's right and bottom are the last pixels inside, while a RECT's lie one past them: a box
    // 100 wide from 0 has right() 99 and gives 100.
    POINT corners[2] = {{box.left(), box.top()}, {box.right() + 1, box.bottom() + 1}};
    DPtoLP(corners, 2);
    *rect = {std::min(corners[0].x, corners[1].x), std::min(corners[0].y, corners[1].y),
             std::max(corners[0].x, corners[1].x), std::max(corners[0].y, corners[1].y)};
    return RegionType(clip);
}

BOOL CDC::PtVisible(int x, int y) const
{
    if (!m_device)
        return FALSE;
    // ToDevice gives a point relative to the context's area; adding Origin brings it into the
    // surface coordinates of the effective clip. RectVisible shifts its rectangle likewise.
    return m_device->EffectiveClip().contains(m_device->ToDevice(x, y) + m_device->Origin());
}

BOOL CDC::RectVisible(LPCRECT rect) const
{
    if (!m_device || !rect)
        return FALSE;
    const QRect r = m_device->ToDeviceRect(rect->left, rect->top, rect->right, rect->bottom);
    return !r.isEmpty() && m_device->EffectiveClip().intersects(r.translated(m_device->Origin()));
}

// ---------------------------------------------------------------------------------------
// Capabilities

int CDC::GetDeviceCaps(int index) const
{
    int own = 0;
    // The context's own answer comes first. The values below describe a screen and are also what a
    // CDC without a context reports.
    if (m_device && m_device->DeviceCaps(index, own))
        return own;
    const QSize screen = ScreenSize();
    switch (index)
    {
    case DRIVERVERSION:
        return 0x4000;
    case TECHNOLOGY:
        return DT_RASDISPLAY;
    case HORZSIZE:
        // Millimetres at 96 dots per inch, from 25.4 / 96 written in whole numbers: 1920 pixels
        // give 1920 * 254 / 960 = 508.
        return ScaleRound(screen.width(), 254, 960);
    case VERTSIZE:
        return ScaleRound(screen.height(), 254, 960);
    case HORZRES:
        return screen.width();
    case VERTRES:
        return screen.height();
    case LOGPIXELSX:
    case LOGPIXELSY:
        return 96;
    case BITSPIXEL:
        return 32;
    case PLANES:
        return 1;
    case NUMCOLORS:
    case NUMBRUSHES:
    case NUMPENS:
    case NUMFONTS:
        return -1;
    case NUMMARKERS:
        return 0;
    case ASPECTX:
    case ASPECTY:
        return 36;
    case ASPECTXY:
        // The diagonal of a 36 by 36 pixel, about 50.9, rounded.
        return 51;
    case RASTERCAPS:
        return RC_BITBLT | RC_BITMAP64 | RC_GDI20_OUTPUT | RC_DI_BITMAP | RC_DIBTODEV | RC_STRETCHBLT |
               RC_FLOODFILL | RC_STRETCHDIB;
    case CLIPCAPS:
        return CP_RECTANGLE;
    case CURVECAPS:
        return 0x1FF;
    case LINECAPS:
        return 0xFE;
    case POLYGONALCAPS:
        return 0xFF;
    case SIZEPALETTE:
        return 0;
    case NUMRESERVED:
        return 20;
    case COLORRES:
        return 24;
    default:
        return 0;
    }
}

// ---------------------------------------------------------------------------------------
// Handle functions

HDC CreateCompatibleDC(HDC dc)
{
    CDC memory;
    if (!memory.CreateCompatibleDC(CDC::FromHandle(dc)))
        return nullptr;
    return memory.Detach(); // the context lives on in the table until DeleteDC
}

BOOL DeleteDC(HDC dc)
{
    auto device = FindDeviceContext(dc);
    if (!device)
        return FALSE;
    // Goes through the permanent CDC so that its handle and pointer are cleared too; unregistering
    // directly would leave it attached to a context no longer in the table.
    if (device->permanent)
        return device->permanent->DeleteDC();
    return UnregisterDeviceContext(dc) ? TRUE : FALSE;
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object)
{
    // For a handle without a permanent CDC, FromHandle supplies the temporary wrapper, so handle
    // callers and CDC callers work on the same state.
    CDC* wrapper = CDC::FromHandle(dc);
    return wrapper ? wrapper->SelectObject(object) : nullptr;
}

BOOL DrawFrameControl(HDC dc, LPRECT rect, UINT type, UINT state)
{
    CDC* wrapper = CDC::FromHandle(dc);
    return wrapper ? wrapper->DrawFrameControl(rect, type, state) : FALSE;
}

int GetDeviceCaps(HDC dc, int index)
{
    CDC* wrapper = CDC::FromHandle(dc);
    return wrapper ? wrapper->GetDeviceCaps(index) : 0;
}

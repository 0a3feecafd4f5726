// Inside the window layer: the backing image of a window, which the window's device
// contexts (CPaintDC, CClientDC, CWindowDC) draw into and the widget shows. It is made the
// first time something draws, has the size of the client area, keeps its pixels when the
// window is resized, and tells the widget what to show again when pixels change. Only the
// user-interface layer includes this header.
#pragma once

#include "platform/ui/DC.h"
#include "platform/ui/WinUser.h"

#include <QColor>
#include <QImage>
#include <QRect>
#include <QSize>

#include <memory>
#include <vector>

namespace korvo::ui
{
struct BitmapData;
struct WindowRecord;

class WindowSurface final : public CDrawSurface
{
public:
    // The record owns its surface and drops it before the window is forgotten, so the surface
    // keeps a reference to it rather than looking it up at every drawing call.
    explicit WindowSurface(WindowRecord& record);
    ~WindowSurface() override;
    WindowSurface(const WindowSurface&) = delete;
    WindowSurface& operator=(const WindowSurface&) = delete;

    // Sized to the client area (null while it is empty).
    CBitmap* GetSurfaceBitmap() override;
    void InvalidateSurface(const RECT& rect) override;

    // The image as it is (null before anything drew).
    const QImage* Image() const;
    // Follows a new client size: the pixels stay where they are, new ones take the colour.
    void Resize(QSize size, QColor fill);
    // Tells the widget what changed since it was last told.
    void FlushInvalidated();

private:
    QImage* MutableImage() const;

    // What changed and the widget was not told yet, a few rectangles that cover it: a paint
    // draws thousands of lines and shapes, and the toolkit's update of each one merged it into
    // the widget's region of rectangles, at a cost growing with that region.
    std::vector<QRect> m_invalidated;

    WindowRecord& m_record;
    std::unique_ptr<CBitmap> m_bitmap;
    // The bitmap's pixels, kept at hand: every drawing call asks for them.
    std::shared_ptr<BitmapData> m_data;
};

// The colour of the window class's background brush (a solid brush or a system colour
// index plus one); false when the class has no brush.
bool WindowBackgroundColour(const WindowRecord& record, QColor& colour);
// The class's background brush as a handle (a system colour index plus one becomes the
// system colour's brush); null without one.
HBRUSH WindowBackgroundBrush(const WindowRecord& record);
// The window's surface, made on first use.
WindowSurface& SurfaceOf(WindowRecord& record);
// Tells every window what its surface changed so far; the loop calls it before it looks for
// events, where the toolkit shows what it was told.
void FlushWindowSurfaces();
} // namespace korvo::ui

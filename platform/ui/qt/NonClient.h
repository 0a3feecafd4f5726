// Inside the window layer: the non-client area of a window, the bands of its widget around the
// client area that the layer's own toolkit widgets fill (a frame's menu bar, a window's scroll
// bars, an MDI child's caption and border). The client area is the widget less these bands;
// client coordinates, the backing image and child windows all start at its corner. Only the
// user-interface layer includes this header.
#pragma once

#include "platform/ui/WinUser.h"

#include <QMargins>
#include <QRect>

#include <memory>

class QMouseEvent;
class QPainter;

namespace korvo::ui
{
struct WindowRecord;

// One band of the non-client area. Parts are stacked from the outside in by their order (the
// lowest outermost): each takes its margins from what the parts outside it left.
class NonClientPart
{
public:
    explicit NonClientPart(int order) : m_order(order) {}
    virtual ~NonClientPart() = default;
    NonClientPart(const NonClientPart&) = delete;
    NonClientPart& operator=(const NonClientPart&) = delete;

    int Order() const { return m_order; }
    // What this part takes of `outer` (widget coordinates) on each side.
    virtual QMargins Margins(const QRect& outer) const = 0;
    // Places the part's widgets in the band between outer and inner.
    virtual void Place(const QRect& outer, const QRect& inner) = 0;
    // Draws what the part's widgets do not cover (borders).
    virtual void Paint(QPainter&, const QRect& outer, const QRect& inner) {}
    // A mouse event outside the client area that no widget took, or any event of a drag that
    // began there (widget coordinates); true when the part handled it.
    virtual bool Mouse(QMouseEvent*, const QRect& outer, const QRect& inner) { return false; }

    // Outermost parts first.
    static constexpr int kBorderOrder = 0;
    static constexpr int kCaptionOrder = 1;
    static constexpr int kMenuBarOrder = 2;
    static constexpr int kScrollBarOrder = 3;

private:
    int m_order;
};

// The corner of the client area in widget coordinates, and its size.
QPoint ClientOffset(const WindowRecord& record);
QSize ClientSize(const WindowRecord& record);
// Where the client area's corner lies: in the parent's client coordinates for a child, on the
// screen for a top-level window (what WM_MOVE tells).
QPoint ClientOriginInParent(const WindowRecord& record);
// The client corner of the parent of a child window in the parent's widget (0 otherwise).
QPoint ParentClientOffset(const WindowRecord& record);

// Adds a part (the window owns it from now on) or removes one; either lays the window out again.
NonClientPart* AddNonClientPart(HWND hwnd, std::unique_ptr<NonClientPart> part);
void RemoveNonClientPart(HWND hwnd, NonClientPart* part);
template <class Part> Part* FindNonClientPart(HWND hwnd);
// The parts changed what they take: the margins are measured again; child windows keep their
// client coordinates, and the window hears of a new client size (WM_SIZE).
void UpdateNonClient(HWND hwnd);
// Places the parts' widgets for the widget's current size (after every resize).
void LayoutNonClient(WindowRecord& record);
// Draws the bands and offers a mouse event outside the client area to the parts.
void PaintNonClient(WindowRecord& record, QPainter& painter);
bool NonClientMouse(WindowRecord& record, QMouseEvent* event);

// ---- implementation of the template ----
NonClientPart* FindNonClientPartIf(HWND hwnd, bool (*test)(NonClientPart*));
template <class Part> Part* FindNonClientPart(HWND hwnd)
{
    return static_cast<Part*>(
        FindNonClientPartIf(hwnd, [](NonClientPart* part) { return dynamic_cast<Part*>(part) != nullptr; }));
}
} // namespace korvo::ui

// The non-client bands of windows: their margins, the client area inside them, and the
// parts that fill them.
#include "platform/ui/qt/NonClient.h"

#include "platform/ui/Gdi.h"
#include "platform/ui/qt/GdiData.h"
#include "platform/ui/qt/WindowRecord.h"
#include "platform/ui/qt/WindowWidget.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace korvo::ui
{
namespace
{
bool IsChild(const WindowRecord& record)
{
    return (record.style & WS_CHILD) != 0;
}

// Every part with the rectangle it starts from (outer) and what it leaves (inner).
template <class Visit> QMargins WalkParts(WindowRecord& record, Visit visit)
{
    // The walk is in widget coordinates, and each part starts from what the parts before it left
    // over. In a 400 by 300 widget, a part taking 4 on every side leaves 392 by 292; a next one
    // taking 20 at the top leaves 392 by 272 at (4, 24). The total is then 4 left, 24 top, 4 right
    // and 4 bottom.
    QRect remaining = record.widget ? record.widget->rect() : QRect();
    QMargins total;
    for (const auto& part : record.nonClientParts)
    {
        const QMargins m = part->Margins(remaining);
        const QRect inner = remaining.marginsRemoved(m);
        visit(*part, remaining, inner);
        remaining = inner;
        total += m;
    }
    return total;
}

QMargins MeasureMargins(WindowRecord& record)
{
    return WalkParts(record, [](NonClientPart&, const QRect&, const QRect&) {});
}
} // namespace

// Uses the margins stored by the last UpdateNonClient; nothing is measured here.
QPoint ClientOffset(const WindowRecord& record)
{
    return QPoint(record.nonClient.left(), record.nonClient.top());
}

QSize ClientSize(const WindowRecord& record)
{
    if (!record.widget)
        return QSize();
    const QSize size = record.widget->size();
    // A window smaller than its bands has an empty client area, not a negative one: height 30 with
    // margins of 24 and 10 gives 0.
    return QSize(std::max(0, size.width() - record.nonClient.left() - record.nonClient.right()),
                 std::max(0, size.height() - record.nonClient.top() - record.nonClient.bottom()));
}

QPoint ParentClientOffset(const WindowRecord& record)
{
    if (!IsChild(record))
        return QPoint();
    const WindowRecord* parent = FindWindowRecord(record.parent);
    return parent ? ClientOffset(*parent) : QPoint();
}

QPoint ClientOriginInParent(const WindowRecord& record)
{
    if (!record.widget)
        return QPoint();
    // A child widget's position counts from the corner of the parent's widget, bands included. At
    // (14, 64), with a parent offset of (4, 24) and its own offset of (1, 1), the client origin is
    // (11, 41) in the parent's client area.
    if (IsChild(record))
        return record.widget->pos() - ParentClientOffset(record) + ClientOffset(record);
    // geometry() leaves out the frame drawn by the window system, which pos() would include.
    return record.widget->geometry().topLeft() + ClientOffset(record);
}

NonClientPart* AddNonClientPart(HWND hwnd, std::unique_ptr<NonClientPart> part)
{
    WindowRecord* record = FindWindowRecord(hwnd);
    if (!record || !part)
        return nullptr;
    NonClientPart* added = part.get();
    auto& parts = record->nonClientParts;
    // The list stays sorted by order, lowest outermost. A part with an order already present goes
    // behind its equals, so it lies further in.
    const auto at = std::upper_bound(parts.begin(), parts.end(), added->Order(),
                                     [](int order, const auto& p) { return order < p->Order(); });
    parts.insert(at, std::move(part));
    UpdateNonClient(hwnd);
    return added;
}

// The pointer is only compared, so a part that is not in the list changes nothing.
void RemoveNonClientPart(HWND hwnd, NonClientPart* part)
{
    WindowRecord* record = FindWindowRecord(hwnd);
    if (!record)
        return;
    auto& parts = record->nonClientParts;
    const auto it =
        std::find_if(parts.begin(), parts.end(), [part](const auto& p) { return p.get() == part; });
    if (it == parts.end())
        return;
    // The part may own widgets that are handling the event that removes it.
    std::unique_ptr<NonClientPart> removed = std::move(*it);
    // Out of the list before the update, so the new margins no longer count it; it is destroyed
    // last, after the layout has settled.
    parts.erase(it);
    UpdateNonClient(hwnd);
    removed.reset();
}

NonClientPart* FindNonClientPartIf(HWND hwnd, bool (*test)(NonClientPart*))
{
    WindowRecord* record = FindWindowRecord(hwnd);
    if (!record)
        return nullptr;
    for (const auto& part : record->nonClientParts)
    {
        if (test(part.get()))
            return part.get();
    }
    return nullptr;
}

void UpdateNonClient(HWND hwnd)
{
    WindowRecord* record = FindWindowRecord(hwnd);
    if (!record || !record->widget)
        return;
    const QMargins margins = MeasureMargins(*record);
    if (margins != record->nonClient)
    {
        // When a menu bar 22 high appears, the delta is (0, 22) and a child widget at (10, 10)
        // moves to (10, 32), which keeps its client position at (10, 10). A change at the right or
        // bottom alone moves no child.
        const QPoint delta(margins.left() - record->nonClient.left(),
                           margins.top() - record->nonClient.top());
        // Stored before the children move, so that handlers run by those moves already compute
        // with the new offset.
        record->nonClient = margins;
        // Child windows keep their client coordinates: their widgets move with the corner.
        if (!delta.isNull())
        {
            for (QObject* object : record->widget->children())
            {
                // Widgets of the parts, such as the menu bar, are children too; they are skipped
                // here and placed by their part.
                auto* child = dynamic_cast<WindowWidget*>(object);
                const WindowRecord* childRecord = child ? FindWindowRecord(child->Hwnd()) : nullptr;
                if (childRecord && IsChild(*childRecord) && childRecord->parent == hwnd)
                    child->move(child->pos() + delta);
            }
        }
    }
    // Moving children can run window code that destroys this window, so the record is looked up
    // again before use.
    if (!(record = FindWindowRecord(hwnd)))
        return;
    LayoutNonClient(*record);
    record->widget->update();
    // A window still being created is laid out without a geometry report.
    if (record->created)
        WidgetGeometryChanged(hwnd);
}

void LayoutNonClient(WindowRecord& record)
{
    if (!record.widget)
        return;
    // After a resize the stored margins may be out of date. UpdateNonClient then stores the new
    // ones and calls back here, where they match and the parts are placed, so the outer call has
    // nothing left to do.
    if (MeasureMargins(record) != record.nonClient)
    {
        // A part takes another size at this width (a menu bar that wraps): measure again.
        UpdateNonClient(record.hwnd);
        return;
    }
    WalkParts(record,
              [](NonClientPart& part, const QRect& outer, const QRect& inner) { part.Place(outer, inner); });
}

void PaintNonClient(WindowRecord& record, QPainter& painter)
{
    if (record.nonClient.isNull() || !record.widget)
        return;
    QRegion band(record.widget->rect());
    // What remains is the widget without its client area; it is filled with the face colour first,
    // and the parts paint over it.
    band -= QRect(ClientOffset(record), ClientSize(record));
    const QColor face = QColor::fromRgb(ToPixel(::GetSysColor(COLOR_BTNFACE)));
    for (const QRect& rect : band)
        painter.fillRect(rect, face);
    WalkParts(record, [&painter](NonClientPart& part, const QRect& outer, const QRect& inner) {
        part.Paint(painter, outer, inner);
    });
}

bool NonClientMouse(WindowRecord& record, QMouseEvent* event)
{
    // Every part is asked in turn (a part that is dragging takes events from anywhere).
    bool handled = false;
    WalkParts(record, [&](NonClientPart& part, const QRect& outer, const QRect& inner) {
        // The walk cannot stop early, so the flag makes it pass over the remaining parts once one
        // has taken the event. The outermost part therefore has the first say.
        if (!handled)
            handled = part.Mouse(event, outer, inner);
    });
    return handled;
}
} // namespace korvo::ui

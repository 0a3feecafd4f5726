// Inside the list and tree controls: the toolkit's tree widget, except that gaining the focus
// makes no item current (the toolkit's item views do; the controls keep their caret as the
// program or the user left it). A list whose owner draws the rows sets ownerDrawRow, which
// paints a whole row in place of the toolkit, and may ask what the paint covers: the owner then
// draws only that. Only the user-interface layer includes this header.
#pragma once

#include <QPaintEvent>
#include <QTreeWidget>

#include <cstdint>
#include <functional>

namespace korvo::ui
{
class ItemViewWidget final : public QTreeWidget
{
public:
    using QTreeWidget::QTreeWidget;

    // Paints the row and answers true, or false to leave it to the toolkit.
    std::function<bool(QPainter*, const QStyleOptionViewItem&, const QModelIndex&)> ownerDrawRow;

    // What the paint under way covers (viewport coordinates); none outside a paint.
    const QRegion* PaintRegion() const { return m_paintRegion; }
    // The number of the paint under way or last made (from 1).
    std::uint64_t PaintNumber() const { return m_paintNumber; }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        m_paintRegion = &event->region();
        ++m_paintNumber;
        QTreeWidget::paintEvent(event);
        m_paintRegion = nullptr;
    }

    void drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                 const QModelIndex& index) const override
    {
        if (ownerDrawRow && ownerDrawRow(painter, option, index))
            return;
        QTreeWidget::drawRow(painter, option, index);
    }

    void focusInEvent(QFocusEvent* event) override
    {
        m_focusing = true;
        QTreeWidget::focusInEvent(event);
        m_focusing = false;
    }
    // The item the focus would make current: none.
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override
    {
        return m_focusing ? QModelIndex() : QTreeWidget::moveCursor(action, modifiers);
    }

private:
    bool m_focusing = false;
    const QRegion* m_paintRegion = nullptr;
    std::uint64_t m_paintNumber = 0;
};
} // namespace korvo::ui

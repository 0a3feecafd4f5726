// Inside the list and tree controls: the toolkit's tree widget, except that gaining the focus
// makes no item current (the toolkit's item views do; the controls keep their caret as the
// program or the user left it). Only the user-interface layer includes this header.
#pragma once

#include <QTreeWidget>

namespace korvo::ui
{
class ItemViewWidget final : public QTreeWidget
{
public:
    using QTreeWidget::QTreeWidget;

protected:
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
};
} // namespace korvo::ui

// Inside the list and tree controls: editing an item's label in place. The control is asked
// before the editor opens (its parent may refuse, LVN_BEGINLABELEDIT/TVN_BEGINLABELEDIT) and
// when it closes with the new text or without one (cancelled); the text is taken only when
// the parent accepts it (LVN_ENDLABELEDIT/TVN_ENDLABELEDIT). Only the user-interface layer
// includes this header.
#pragma once

#include <QAbstractItemView>
#include <QLineEdit>
#include <QPersistentModelIndex>
#include <QStyledItemDelegate>

#include <functional>

namespace korvo::ui
{
class LabelEditDelegate final : public QStyledItemDelegate
{
public:
    // False refuses the edit.
    std::function<bool(const QModelIndex& index)> begin;
    // The new text, or null when the edit was cancelled; true takes the text.
    std::function<bool(const QModelIndex& index, const QString* text)> end;

    explicit LabelEditDelegate(QObject* parent) : QStyledItemDelegate(parent)
    {
        connect(this, &QAbstractItemDelegate::closeEditor, this, [this] {
            if (!m_committed && m_editing.isValid() && end)
                end(m_editing, nullptr);
            m_committed = false;
            m_editing = QPersistentModelIndex();
        });
    }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override
    {
        if (index.column() != 0 || (begin && !begin(index)))
            return nullptr;
        m_editing = index;
        m_committed = false;
        return QStyledItemDelegate::createEditor(parent, option, index);
    }

    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        m_committed = true;
        auto* line = qobject_cast<QLineEdit*>(editor);
        const QString text = line ? line->text() : QString();
        if (!end || end(index, &text))
            QStyledItemDelegate::setModelData(editor, model, index);
    }

private:
    mutable QPersistentModelIndex m_editing;
    mutable bool m_committed = false;
};
} // namespace korvo::ui

// The Qt side of the list benchmarks.
#include "bench/korvo_controls/ListQtPeer.h"

#include "platform/ui/WinApp.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QTreeWidget>

#include <cstdlib>

namespace list_bench
{
// Starts the Qt application, paints and handles events on request, and keeps a QTreeWidget with
// the same numbers and texts as the measured list. EnsureApplication has to run before a widget is
// made; calling it again does nothing, so each fixture can call it. The peer is then filled once
// in its constructor and only sorted and repainted afterwards.
void EnsureApplication()
{
    if (QApplication::instance())
        return;
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Static because QApplication needs argc and argv to stay valid for as long as it exists.
    static char name[] = "bench_korvo_controls";
    static char* argv[] = {name, nullptr};
    static int argc = 1;
    AfxWinInit(argc, argv);
}

void PaintItemViewsNow()
{
    for (QWidget* widget : QApplication::allWidgets())
        if (auto* view = qobject_cast<QAbstractItemView*>(widget); view && view->isVisible())
            view->viewport()->repaint();
}

void ProcessEvents()
{
    QApplication::processEvents();
}

namespace
{
// Numbers compare as numbers in column 0.
class NumberItem final : public QTreeWidgetItem
{
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    bool operator<(const QTreeWidgetItem& other) const override
    {
        // An item outside a tree has no sort column and falls back to 0.
        const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
        // Compared as text, "10" would come before "9".
        if (column == 0)
            return data(0, Qt::UserRole).toInt() < other.data(0, Qt::UserRole).toInt();
        return text(column) < other.text(column);
    }
};
} // namespace

struct QtListPeer::Impl
{
    QTreeWidget tree;
};

QtListPeer::QtListPeer(const std::vector<int>& numbers, const std::vector<std::string>& texts)
    : m_impl(new Impl)
{
    QTreeWidget& tree = m_impl->tree;
    tree.setColumnCount(4);
    tree.setUniformRowHeights(true);
    tree.setRootIsDecorated(false);
    tree.resize(600, 500);
    QList<QTreeWidgetItem*> items;
    items.reserve(static_cast<qsizetype>(numbers.size()));
    for (std::size_t i = 0; i < numbers.size(); ++i)
    {
        auto* item = new NumberItem;
        item->setText(0, QString::number(numbers[i]));
        item->setData(0, Qt::UserRole, numbers[i]);
        item->setText(1, QString::fromStdString(texts[i]));
        item->setText(2, QStringLiteral("unit"));
        item->setText(3, QStringLiteral("comment"));
        items.push_back(item);
    }
    // Added in one call; the tree takes ownership of the items.
    tree.addTopLevelItems(items);
    tree.show();
}

QtListPeer::~QtListPeer()
{
    delete m_impl;
}

void QtListPeer::SortAndPaint(int column, bool ascending)
{
    m_impl->tree.sortItems(column, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
    m_impl->tree.viewport()->repaint();
}
} // namespace list_bench

// What the list benchmarks ask of Qt itself: the application (made once, offscreen, as the
// program makes it), painting the item views now, and the peer: a QTreeWidget with the same
// rows sorted by QTreeWidget::sortItems.
#pragma once

#include <string>
#include <vector>

namespace list_bench
{
// Makes the program's application once (AfxWinInit) unless one exists.
void EnsureApplication();
// Paints every item view at once (the rows a list shows are drawn then).
void PaintItemViewsNow();
// Handles what is waiting in the queue.
void ProcessEvents();

// A tree widget of `rows` rows with a number and three texts each, shown offscreen.
class QtListPeer
{
public:
    QtListPeer(const std::vector<int>& numbers, const std::vector<std::string>& texts);
    ~QtListPeer();
    QtListPeer(const QtListPeer&) = delete;
    QtListPeer& operator=(const QtListPeer&) = delete;
    // Sorts by column 0 (numbers, compared as numbers) or 1 (texts) and paints.
    void SortAndPaint(int column, bool ascending);

private:
    struct Impl;
    Impl* m_impl;
};
} // namespace list_bench

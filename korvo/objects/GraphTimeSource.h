// What a trend graph follows: the time of the page that shows it (the run cycle's time, or the
// page's own time base), the page's run-state flag, the time a replay writes before each
// sample, and the window over which the graph opens its run-time dialog. Pages implement it;
// a graph that shows a past window follows an own-time source of its own. Objects cannot see
// the pages, so a page reaches the graph through the resolver that the pages' library sets.
#pragma once

#include "platform/base/Types.h"

class COnePage;
class CWnd;

class GraphTimeSource
{
public:
    virtual ~GraphTimeSource() = default;
    // Calendar seconds.
    virtual LONG GetGraphTime() const = 0;
    virtual LONG GetGraphRunState() const = 0;
    // Where a replay writes each sample's time (null: nowhere).
    virtual LONG* GetGraphTimeVariable() = 0;
    // The window a dialog of the graph belongs to (null: the main window).
    virtual CWnd* GetGraphWindow() = 0;
};

// A time of its own with run-state flag 0: the past window a graph shows.
class CGraphOwnTime : public GraphTimeSource
{
public:
    explicit CGraphOwnTime(LONG time) : m_time(time) {}
    LONG GetGraphTime() const override { return m_time; }
    LONG GetGraphRunState() const override { return 0; }
    LONG* GetGraphTimeVariable() override { return &m_time; }
    CWnd* GetGraphWindow() override { return nullptr; }

    LONG m_time;
};

// The page as a time source; null for no page or while no resolver is set.
using PageTimeSourceResolver = GraphTimeSource* (*)(COnePage* page);
void SetPageTimeSourceResolver(PageTimeSourceResolver resolver);
GraphTimeSource* PageTimeSourceOf(COnePage* page);

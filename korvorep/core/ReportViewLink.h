// What the report document asks of a window that shows one of its reports (the layout view):
// which report it shows, its zoom and scroll position, the unit it shows positions in, and
// that it takes its report's settings again. A view class implements it beside CView.
#pragma once

#include "platform/base/Rect.h"
#include "platform/base/Types.h"

class ReportViewLink
{
public:
    virtual ~ReportViewLink() = default;
    virtual int GetReportNumber() const = 0;
    virtual void SetReportNumber(int report) = 0;
    virtual LONG GetZoom() const = 0;
    virtual void SetZoom(LONG divisor) = 0;
    virtual POINT GetScrollPosition() const = 0;
    virtual void SetScrollPosition(POINT position) = 0;
    virtual void SetUnit(LONG unit) = 0;
    // Mouse operation state of the layout editor (the item chooser works below 8).
    virtual int GetMouseOperation() const = 0;
    // Takes the report's settings again (name, items, page, zoom, scroll sizes).
    virtual void SyncWithReport() = 0;
    // Inserts a new item made from the document's item prototype at the scroll position.
    virtual void InsertNewItem(int prototype) = 0;
    // A repeated evaluation: the output's pages are replaced by as many empty ones.
    virtual void ReplaceOutputPages() {}
};

// Qt's own calendar widget showing one month, the peer of the date picker's month sheet.
#pragma once

#include <memory>

class CalendarQtPeer
{
public:
    CalendarQtPeer(int width, int height, int year, int month);
    ~CalendarQtPeer();
    CalendarQtPeer(const CalendarQtPeer&) = delete;
    CalendarQtPeer& operator=(const CalendarQtPeer&) = delete;

    // Paints the whole widget into an image of its size.
    void Paint();
    // Moves the selection to another day of the shown month and paints again.
    void Select(int day);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

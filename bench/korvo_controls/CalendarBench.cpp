// The date picker on its hot paths, offscreen: a whole painting of the month sheet and one
// move of its mark, beside Qt's calendar widget painting the same month (the whole widget, and
// again after the selection moved); reading a typed date; building the month roll's 815
// captions.
#include "bench/korvo_controls/CalendarQtPeer.h"

#include "korvo/util/CalSheet.h"
#include "korvo/util/Calendar.h"
#include "korvo/util/RollWnd.h"

#include "platform/ui/MessageLoop.h"
#include "platform/ui/Paint.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowStyles.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
// A window with a picker whose sheet is open on March 2005.
struct PickerStage
{
    // Members are destroyed in reverse order, so the child picker would go before its parent even
    // without the explicit resets.
    std::unique_ptr<CWnd> parent;
    std::unique_ptr<CCalendar> calendar;

    // The text is set before the sheet is opened, and reads as 15 March under the day-first
    // settings written in main. Pumping the messages at the end handles what the creation left
    // waiting, so that it does not fall into a timed loop.
    PickerStage()
    {
        parent = std::make_unique<CWnd>();
        parent->CreateEx(0, nullptr, "bench", WS_POPUP | WS_VISIBLE, 100, 100, 300, 200, nullptr, nullptr);
        calendar = std::make_unique<CCalendar>();
        calendar->CreateEx(0, "Edit", "", WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(10, 10, 150, 32),
                           parent.get(), 101);
        calendar->SetWindowText("15.3.2005");
        calendar->OpenSheet();
        AfxPumpWaitingMessages();
    }
    // Gives up the mouse capture first, then destroys the child before the parent it was created
    // in.
    ~PickerStage()
    {
        ::ReleaseCapture();
        calendar.reset();
        parent.reset();
    }
    // Usable only while the sheet is open, since the pointer is not checked.
    CCalSheet& Sheet() { return *calendar->m_pSheet; }
};

void SheetFullPaint(benchmark::State& state)
{
    PickerStage stage;
    CCalSheet& sheet = stage.Sheet();
    for (auto _ : state)
    {
        // Set again on each pass, so the painting does not depend on how the previous one left the
        // flag.
        sheet.m_bFullRepaint = TRUE;
        sheet.Invalidate(TRUE);
        sheet.UpdateWindow();
    }
}
BENCHMARK(SheetFullPaint)->Unit(benchmark::kMicrosecond);

void SheetMarkMove(benchmark::State& state)
{
    PickerStage stage;
    CCalSheet& sheet = stage.Sheet();
    const int first = LeadingCells(2005, 3, stage.calendar->m_bSundayFirst);
    int day = 0;
    for (auto _ : state)
    {
        sheet.MoveMark(first + day);
        // Runs from 0 to 27 and back to 0, so two passes in a row never ask for the same cell.
        day = (day + 1) % 28;
    }
}
BENCHMARK(SheetMarkMove)->Unit(benchmark::kMicrosecond);

void QtCalendarFullPaint(benchmark::State& state)
{
    // Opened only for the sheet's client size, so that both calendars paint the same area.
    PickerStage stage;
    CRect client;
    stage.Sheet().GetClientRect(&client);
    CalendarQtPeer peer(client.Width(), client.Height(), 2005, 3);
    for (auto _ : state)
        peer.Paint();
}
BENCHMARK(QtCalendarFullPaint)->Unit(benchmark::kMicrosecond);

void QtCalendarSelect(benchmark::State& state)
{
    PickerStage stage;
    CRect client;
    stage.Sheet().GetClientRect(&client);
    CalendarQtPeer peer(client.Width(), client.Height(), 2005, 3);
    int day = 0;
    for (auto _ : state)
    {
        // The counter is zero-based and days start at 1; the selection runs over 1 to 28,
        // beginning away from the 15th that the peer starts on.
        peer.Select(day + 1);
        day = (day + 1) % 28;
    }
}
BENCHMARK(QtCalendarSelect)->Unit(benchmark::kMicrosecond);

void CalendarParseText(benchmark::State& state)
{
    PickerStage stage;
    stage.calendar->SetWindowText("31.12.2004");
    int year = 0, month = 0, day = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(stage.calendar->ParseText(year, month, day));
}
BENCHMARK(CalendarParseText);

void RollCaptions(benchmark::State& state)
{
    PickerStage stage;
    // The roll is made once, outside the loop; the passes only rebuild its list.
    stage.Sheet().CreateRoll();
    CRollWnd& roll = *stage.Sheet().m_pRollWnd;
    for (auto _ : state)
    {
        roll.BuildMonthList();
        benchmark::DoNotOptimize(roll.m_pMonthList);
    }
}
BENCHMARK(RollCaptions)->Unit(benchmark::kMicrosecond);
} // namespace

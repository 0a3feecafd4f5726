// The clock field: its text changes once a second, when the second changes, on the injectable
// clock; with the date flag the short date comes first.
#include "korvo/tools/EditClock.h"

#include "korvo/util/LocaleFormats.h"
#include "korvo/util/LocaleTime.h"

#include "platform/base/Clock.h"
#include "platform/ui/WindowStyles.h"

#include <gtest/gtest.h>

namespace edit_clock_test
{
TEST(EditClockTest, TheTextChangesOnlyWhenTheSecondChanges)
{
    BuildLocaleFormats();
    constexpr LONGLONG kStart = 1700000000; // calendar seconds
    ManualClock clock(kStart * 1000 + 100, 1000);
    SetClock(&clock);
    CWnd owner;
    ASSERT_TRUE(
        owner.CreateEx(0, nullptr, "owner", WS_POPUP | WS_VISIBLE, 100, 80, 300, 200, nullptr, nullptr));
    CEditClock field;
    ASSERT_TRUE(field.Create(WS_CHILD | WS_VISIBLE | ES_READONLY, CRect(10, 10, 200, 30), &owner, 1001));
    const CString timeOfDay = CLocaleTime(kStart).FormatTime(TRUE, TRUE, FALSE, TRUE);
    ASSERT_FALSE(timeOfDay.IsEmpty());

    // Ticks every 100 ms: (ms advanced before the tick, text changed by it)
    struct Step
    {
        ULONGLONG advance;
        bool changes;
    } steps[] = {{0, true}, {100, false}, {700, false}, {100, true}, {100, false}, {900, true}, {2500, true}};
    CString previous;
    LONGLONG shownBefore = 0;
    int i = 0;
    for (const Step& step : steps)
    {
        SCOPED_TRACE(i++);
        clock.Advance(step.advance);
        field.SendMessage(WM_TIMER, 7, 0);
        CString text;
        field.GetWindowText(text);
        EXPECT_EQ(field.GetLastShown() != shownBefore, step.changes);
        EXPECT_EQ(field.GetLastShown(), clock.CalendarMilliseconds() / 1000);
        if (i == 1)
        {
            EXPECT_EQ(text, timeOfDay);
        }
        if (!step.changes)
        {
            EXPECT_EQ(text, previous);
        }
        previous = text;
        shownBefore = field.GetLastShown();
    }

    // A clock put back shows nothing new until it passes the second shown.
    clock.Set((kStart + 1) * 1000, 5000);
    field.SendMessage(WM_TIMER, 7, 0);
    CString text;
    field.GetWindowText(text);
    EXPECT_EQ(text, previous);

    field.SetShowDate(TRUE);
    clock.Set((kStart + 10) * 1000, 6000);
    field.SendMessage(WM_TIMER, 7, 0);
    field.GetWindowText(text);
    const CLocaleTime later(kStart + 10);
    EXPECT_EQ(text, later.FormatShortDate() + " " + later.FormatTime(TRUE, TRUE, FALSE, TRUE));
    owner.DestroyWindow();
    SetClock(nullptr);
}
} // namespace edit_clock_test

// System metrics: the screen as the toolkit has it, a menu bar as high as the toolkit draws
// one, and the classic sizes the system's layouts were made for.
#include "platform/ui/SystemMetrics.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QMenuBar>
#include <QScreen>

namespace system_metrics_test
{
TEST(SystemMetricsTest, ScreenMenuBarAndClassicSizes)
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), screen.width());
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), screen.height());
    QMenuBar bar;
    bar.addMenu(QStringLiteral("File"));
    EXPECT_EQ(GetSystemMetrics(SM_CYMENU), bar.sizeHint().height());
    EXPECT_GT(GetSystemMetrics(SM_CYCAPTION), 0);
    struct Case
    {
        int index;
        int value;
    };
    const Case cases[] = {{SM_CXBORDER, 1},     {SM_CXFRAME, 4},       {SM_CXEDGE, 2},
                          {SM_CXICON, 32},      {SM_CXSMICON, 16},     {SM_CXCURSOR, 32},
                          {SM_MOUSEPRESENT, 1}, {SM_CMOUSEBUTTONS, 3}, {12345, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(GetSystemMetrics(c.index), c.value);
    }
}
} // namespace system_metrics_test

// Cursors: the system shapes by their ids, named cursors through the resource loader, cursors
// made from pixels, the current cursor over the window that has the mouse, and the counted
// wait cursor.
#include "platform/ui/Cursor.h"

#include "platform/ui/MessageLoop.h"
#include "platform/ui/Window.h"
#include "platform/ui/Wnd.h"
#include "platform/ui/qt/UiLoop.h"
#include "platform/ui/qt/WindowRecord.h"
#include "platform/ui/qt/WindowWidget.h"

#include <gtest/gtest.h>

#include <QCursor>
#include <QGuiApplication>

#include <algorithm>
#include <cstring>
#include <vector>

namespace cursor_test
{
TEST(CursorTest, SystemCursorsByTheirIds)
{
    LPCSTR ids[] = {IDC_ARROW, IDC_IBEAM, IDC_WAIT, IDC_CROSS, IDC_SIZENWSE, IDC_SIZENESW, IDC_SIZENS, IDC_SIZEWE};
    std::vector<HCURSOR> seen;
    for (LPCSTR id : ids)
    {
        const HCURSOR cursor = ::LoadCursor(nullptr, id);
        ASSERT_NE(cursor, nullptr);
        EXPECT_EQ(::LoadCursor(nullptr, id), cursor);
        EXPECT_EQ(std::count(seen.begin(), seen.end(), cursor), 0);
        seen.push_back(cursor);
    }
    EXPECT_EQ(::LoadCursor(nullptr, MAKEINTRESOURCE(1)), nullptr);
}

TEST(CursorTest, NamedCursorsComeFromTheLoaderAndPixels)
{
    // Without a loader, named cursors are missing.
    EXPECT_EQ(::LoadCursor(reinterpret_cast<HINSTANCE>(0x10), "KrizCursor"), nullptr);
    std::vector<DWORD> pixels(16 * 16, 0xFF000000u);
    SetCursorResourceLoader([&](HINSTANCE, LPCSTR name) -> HCURSOR {
        if (IS_INTRESOURCE(name) || std::strcmp(name, "KrizCursor") != 0)
            return nullptr;
        return CreateCursorFromPixels(16, 16, 8, 8, pixels.data());
    });
    const HCURSOR cursor = ::LoadCursor(reinterpret_cast<HINSTANCE>(0x10), "KrizCursor");
    ASSERT_NE(cursor, nullptr);
    EXPECT_EQ(::LoadCursor(reinterpret_cast<HINSTANCE>(0x10), "Other"), nullptr);
    SetCursorResourceLoader(nullptr);
    EXPECT_EQ(CreateCursorFromPixels(0, 16, 0, 0, pixels.data()), nullptr);

    // Shown over the window that has the mouse.
    CWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(0, nullptr, "cursor", WS_POPUP | WS_VISIBLE, 0, 0, 20, 20, nullptr, nullptr));
    korvo::ui::SetCursorWindow(wnd.m_hWnd);
    ::SetCursor(::LoadCursor(nullptr, IDC_CROSS));
    QWidget* widget = korvo::ui::FindWindowRecord(wnd.m_hWnd)->widget;
    EXPECT_EQ(widget->cursor().shape(), Qt::CrossCursor);
    EXPECT_EQ(::SetCursor(cursor), ::LoadCursor(nullptr, IDC_CROSS));
    EXPECT_EQ(widget->cursor().shape(), Qt::BitmapCursor);
    EXPECT_EQ(widget->cursor().hotSpot(), QPoint(8, 8));
    EXPECT_TRUE(DestroyCursor(cursor));
    EXPECT_FALSE(DestroyCursor(cursor));
    EXPECT_EQ(::ShowCursor(FALSE), -1);
    EXPECT_EQ(widget->cursor().shape(), Qt::BlankCursor);
    EXPECT_EQ(::ShowCursor(TRUE), 0);
}

TEST(CursorTest, TheWaitCursorIsCounted)
{
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    AfxBeginWaitCursor();
    AfxBeginWaitCursor();
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    AfxEndWaitCursor();
    EXPECT_NE(QGuiApplication::overrideCursor(), nullptr);
    // Something put up another cursor meanwhile: the wait cursor comes back.
    QGuiApplication::changeOverrideCursor(QCursor(Qt::ArrowCursor));
    AfxRestoreWaitCursor();
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    AfxEndWaitCursor();
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    AfxEndWaitCursor(); // one end too many does nothing
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(CursorTest, ThePointersPosition)
{
    ASSERT_TRUE(::SetCursorPos(33, 44));
    POINT point{};
    ASSERT_TRUE(::GetCursorPos(&point));
    EXPECT_EQ(point.x, 33);
    EXPECT_EQ(point.y, 44);
}
} // namespace cursor_test

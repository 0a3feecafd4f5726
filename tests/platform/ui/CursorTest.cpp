// Cursors: the system shapes by their ids, a module's cursor resources (shared), cursor
// files, cursors made from pixels, the current cursor over the window that has the mouse,
// and the counted wait cursor.
#include "platform/ui/Cursor.h"

#include "platform/base/DynamicLibrary.h"
#include "platform/base/LastError.h"
#include "platform/ui/res/Resource.h"
#include "tests/platform/ui/ResourceFixtures.h"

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
// Checks cursor handles from where they are loaded or made to what Qt shows on a widget. System
// and module cursors are shared, so loading one again gives the same handle, while a cursor from a
// file or from pixels belongs to the caller, who destroys it. The current cursor, the show count
// and the wait cursor's count outlive a single call, so the tests put them back before they end.
TEST(CursorTest, SystemCursorsByTheirIds)
{
    LPCSTR ids[] = {IDC_ARROW,    IDC_IBEAM,    IDC_WAIT,   IDC_CROSS,
                    IDC_SIZENWSE, IDC_SIZENESW, IDC_SIZENS, IDC_SIZEWE};
    std::vector<HCURSOR> seen;
    for (LPCSTR id : ids)
    {
        const HCURSOR cursor = ::LoadCursor(nullptr, id);
        ASSERT_NE(cursor, nullptr);
        EXPECT_EQ(::LoadCursor(nullptr, id), cursor);
        // Each id must give a handle of its own, not one common fallback shape.
        EXPECT_EQ(std::count(seen.begin(), seen.end(), cursor), 0);
        seen.push_back(cursor);
    }
    EXPECT_EQ(::LoadCursor(nullptr, MAKEINTRESOURCE(1)), nullptr);
}

TEST(CursorTest, CursorsOfModulesFilesAndPixels)
{
    using namespace korvo::test;
    const std::string folder = NewTestFolder();
    // The cursor file has an opaque black column at x 15 and its hot spot at 15, 15, which is
    // checked on the widget further down.
    WriteBytes(folder + "/cross.cur",
               MakeIconFile(
                   2, {32}, [](int x, int) { return x == 15 ? 0xFF000000u : 0u; }, 15, 15));
    WriteBytes(folder + "/app.ico", MakeIconFile(1, {32}, [](int, int) { return 0xFF123456u; }));
    WriteBytes(folder + "/anim.ani", Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'A', 'C', 'O', 'N'});
    // Two resources, one with a name and one with the number 7, both take their picture from the
    // cross.cur written above.
    CompileModule(folder, "KorvoCUR", "KrizCursor CURSOR \"cross.cur\"\n7 CURSOR \"cross.cur\"\n");
    RegisterResourceLibrary("KorvoCUR");
    HMODULE module = LoadLibrary(SystemForm(folder) + "\\KorvoCUR.DLL");
    ASSERT_NE(module, nullptr);

    // A module's cursor is made once and shared.
    const HCURSOR named = ::LoadCursor(module, "krizcursor");
    // The name was asked for in lower case; the next line gets the same handle with the script's
    // spelling, so case does not matter.
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(::LoadCursor(module, "KrizCursor"), named);
    EXPECT_NE(::LoadCursor(module, MAKEINTRESOURCE(7)), nullptr);
    // Destroying a shared cursor reports success but leaves it alive: the next load returns the
    // same handle, and it is still set on the window later.
    EXPECT_TRUE(DestroyCursor(named));
    EXPECT_EQ(::LoadCursor(module, "KrizCursor"), named);
    EXPECT_EQ(::LoadCursor(module, "PlnyKostyr"), nullptr);
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
    // Without a module only the system's shapes.
    EXPECT_EQ(::LoadCursor(nullptr, "KrizCursor"), nullptr);

    // Cursor files: a cursor is one, an icon, an animated cursor or a missing file are not.
    const HCURSOR fromFile = LoadCursorFromFile(SystemForm(folder + "/cross.cur"));
    ASSERT_NE(fromFile, nullptr);
    // The same picture read from a file is a separate cursor, not the module's shared one.
    EXPECT_NE(fromFile, named);
    EXPECT_EQ(LoadCursorFromFile(SystemForm(folder + "/app.ico")), nullptr);
    EXPECT_EQ(LoadCursorFromFile(SystemForm(folder + "/anim.ani")), nullptr);
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA));
    EXPECT_EQ(LoadCursorFromFile(SystemForm(folder + "/none.cur")), nullptr);
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_TRUE(DestroyCursor(fromFile));
    // A cursor from a file really goes with the first call, so a second one fails on the dead
    // handle.
    EXPECT_FALSE(DestroyCursor(fromFile));

    std::vector<DWORD> pixels(16 * 16, 0xFF000000u);
    const HCURSOR cursor = CreateCursorFromPixels(16, 16, 8, 8, pixels.data());
    ASSERT_NE(cursor, nullptr);
    // A width of zero is refused.
    EXPECT_EQ(CreateCursorFromPixels(0, 16, 0, 0, pixels.data()), nullptr);

    // Shown over the window that has the mouse.
    CWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(0, nullptr, "cursor", WS_POPUP | WS_VISIBLE, 0, 0, 20, 20, nullptr, nullptr));
    // Names the window that has the mouse directly, so the test does not depend on where the real
    // pointer is.
    korvo::ui::SetCursorWindow(wnd.m_hWnd);
    ::SetCursor(::LoadCursor(nullptr, IDC_CROSS));
    QWidget* widget = korvo::ui::FindWindowRecord(wnd.m_hWnd)->widget;
    EXPECT_EQ(widget->cursor().shape(), Qt::CrossCursor);
    // SetCursor returns the cursor it replaces; the comparison works because loading the cross
    // again gives the same shared handle.
    EXPECT_EQ(::SetCursor(cursor), ::LoadCursor(nullptr, IDC_CROSS));
    EXPECT_EQ(widget->cursor().shape(), Qt::BitmapCursor);
    EXPECT_EQ(widget->cursor().hotSpot(), QPoint(8, 8));
    // The show count starts at 0 and the cursor is hidden while it is below that. The matching
    // ShowCursor(TRUE) brings it back to 0; without it the cursor would stay blank for the checks
    // that follow.
    EXPECT_EQ(::ShowCursor(FALSE), -1);
    EXPECT_EQ(widget->cursor().shape(), Qt::BlankCursor);
    EXPECT_EQ(::ShowCursor(TRUE), 0);
    ::SetCursor(named);
    // The hot spot from the file shows that the module's cursor still works after the
    // DestroyCursor call above.
    EXPECT_EQ(widget->cursor().hotSpot(), QPoint(15, 15));
    ::SetCursor(nullptr);
    // The current cursor was set to none first, so nothing in use is destroyed here.
    EXPECT_TRUE(DestroyCursor(cursor));
    FreeLibrary(module);
}

TEST(CursorTest, TheWaitCursorIsCounted)
{
    // The counts below hold only if no override cursor is left over at the start.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    AfxBeginWaitCursor();
    AfxBeginWaitCursor();
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    AfxEndWaitCursor();
    // Two begins and one end leave a count of one, so the wait cursor stays up.
    EXPECT_NE(QGuiApplication::overrideCursor(), nullptr);
    // Something put up another cursor meanwhile: the wait cursor comes back.
    QGuiApplication::changeOverrideCursor(QCursor(Qt::ArrowCursor));
    // Restoring puts the shape back without adding to the count, so the single end that follows is
    // enough to remove it.
    AfxRestoreWaitCursor();
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    AfxEndWaitCursor();
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    AfxEndWaitCursor(); // one end too many does nothing
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(CursorTest, ThePointersPosition)
{
    // Two different values, so that swapped coordinates would fail the checks.
    ASSERT_TRUE(::SetCursorPos(33, 44));
    POINT point{};
    ASSERT_TRUE(::GetCursorPos(&point));
    EXPECT_EQ(point.x, 33);
    EXPECT_EQ(point.y, 44);
}
} // namespace cursor_test

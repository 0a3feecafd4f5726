// Icons of a module's resources and a top-level window's icons: one handle per icon, a missing
// icon refused, WM_SETICON giving back the previous icon and WM_GETICON telling each.
#include "platform/ui/Icon.h"

#include "platform/base/DynamicLibrary.h"
#include "platform/base/LastError.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"
#include "platform/ui/WindowStyles.h"
#include "platform/ui/Wnd.h"
#include "platform/ui/res/Resource.h"
#include "tests/platform/ui/ResourceFixtures.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

using namespace korvo::test;

TEST(IconTest, AModulesIconIsLoadedOnceAndShownByItsWindow)
{
    const std::string folder = NewTestFolder();
    WriteBytes(folder + "/app.ico", MakeIconFile(1, {16, 32}, [](int, int) { return 0xFF123456u; }));
    // One file serves two resources, number 7 and the name AppIcon, so handles that differ below
    // come from the resource and not from the picture.
    CompileModule(folder, "KorvoICO", "7 ICON \"app.ico\"\nAppIcon ICON \"app.ico\"\n");
    RegisterResourceLibrary("KorvoICO");
    HMODULE module = LoadLibrary(SystemForm(folder) + "\\KorvoICO.DLL");
    ASSERT_NE(module, nullptr);

    const HICON seven = LoadIcon(module, MAKEINTRESOURCE(7));
    ASSERT_NE(seven, nullptr);
    EXPECT_EQ(LoadIcon(module, MAKEINTRESOURCE(7)), seven);
    // The name is found whatever its case: "appicon" and "AppIcon" must give the same handle.
    const HICON named = LoadIcon(module, "appicon");
    ASSERT_NE(named, nullptr);
    EXPECT_NE(named, seven);
    EXPECT_EQ(LoadIcon(module, "AppIcon"), named);
    for (const LPCSTR missing : {static_cast<LPCSTR>(MAKEINTRESOURCE(8)), static_cast<LPCSTR>("Other")})
        EXPECT_EQ(LoadIcon(module, missing), nullptr);
    // Icon 7 exists in the loaded module only, so asking without a module must not find it.
    EXPECT_EQ(LoadIcon(nullptr, MAKEINTRESOURCE(7)), nullptr);

    CWnd frame;
    ASSERT_TRUE(frame.CreateEx(0, nullptr, "icons", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr));
    const HWND window = frame.m_hWnd;
    EXPECT_EQ(::SendMessage(window, WM_GETICON, ICON_BIG, 0), 0);
    EXPECT_EQ(::SendMessage(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(seven)), 0);
    // Big and small icons are kept apart: this returns 0 although the big icon is already set, and
    // the next call gives back seven, the previous big one.
    EXPECT_EQ(::SendMessage(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(named)), 0);
    EXPECT_EQ(::SendMessage(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(named)),
              reinterpret_cast<LRESULT>(seven));
    EXPECT_EQ(::SendMessage(window, WM_GETICON, ICON_BIG, 0), reinterpret_cast<LRESULT>(named));
    EXPECT_EQ(::SendMessage(window, WM_GETICON, ICON_SMALL, 0), reinterpret_cast<LRESULT>(named));
    // The window goes before its module is freed, so no window still holds icons from a library
    // that has been let go.
    frame.DestroyWindow();
    FreeLibrary(module);
}

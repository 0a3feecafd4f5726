// Window classes: names without regard to case, refusals with their errors, a class that
// windows still use, the generated classes of AfxRegisterWndClass, and the class a window
// starts with.
#include "platform/ui/WindowClass.h"

#include "platform/base/LastError.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"

#include <gtest/gtest.h>

#include <cstring>

namespace window_class_test
{
TEST(WindowClassTest, RegisteringAndFindingByNameAndAtom)
{
    WNDCLASS wc{};
    wc.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
    wc.lpfnWndProc = ::DefWindowProc;
    wc.hCursor = ::LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = "MyView";
    const ATOM atom = ::RegisterClass(&wc);
    ASSERT_NE(atom, 0);
    // The name is taken whatever its case.
    wc.lpszClassName = "MYVIEW";
    EXPECT_EQ(::RegisterClass(&wc), 0);
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_CLASS_ALREADY_EXISTS));
    WNDCLASS bad{};
    bad.lpszClassName = "NoProcedure";
    EXPECT_EQ(::RegisterClass(&bad), 0);
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

    WNDCLASS info{};
    ASSERT_TRUE(::GetClassInfo(nullptr, "myview", &info));
    EXPECT_EQ(info.style, CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS);
    EXPECT_STREQ(info.lpszClassName, "MyView");
    ASSERT_TRUE(::GetClassInfo(nullptr, MAKEINTRESOURCE(atom), &info));

    const HWND hwnd = ::CreateWindowEx(0, MAKEINTRESOURCE(atom), "view", WS_POPUP, 0, 0, 5, 5, nullptr,
                                       nullptr, nullptr, nullptr);
    ASSERT_NE(hwnd, nullptr);
    char name[8];
    EXPECT_EQ(::GetClassName(hwnd, name, sizeof name), 6);
    EXPECT_STREQ(name, "MyView");
    EXPECT_EQ(::GetClassName(hwnd, name, 3), 2); // cut to fit, terminated
    EXPECT_STREQ(name, "My");
    // In use: it stays.
    EXPECT_FALSE(::UnregisterClass("MyView", nullptr));
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_CLASS_HAS_WINDOWS));
    ::DestroyWindow(hwnd);
    EXPECT_TRUE(::UnregisterClass("MyView", nullptr));
    EXPECT_FALSE(::GetClassInfo(nullptr, "MyView", &info));
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_CLASS_DOES_NOT_EXIST));
}

TEST(WindowClassTest, GeneratedClassesAreSharedByTheirAttributes)
{
    const HCURSOR cross = ::LoadCursor(nullptr, IDC_CROSS);
    LPCSTR first = AfxRegisterWndClass(CS_DBLCLKS, cross);
    LPCSTR again = AfxRegisterWndClass(CS_DBLCLKS, cross);
    LPCSTR other = AfxRegisterWndClass(CS_DBLCLKS);
    EXPECT_STREQ(first, again);
    EXPECT_STRNE(first, other);
    WNDCLASS info{};
    ASSERT_TRUE(::GetClassInfo(nullptr, first, &info));
    EXPECT_EQ(info.hCursor, cross);
    EXPECT_EQ(info.lpfnWndProc, &::DefWindowProc);
    // The default class of window objects exists without registering.
    ASSERT_TRUE(::GetClassInfo(nullptr, kDefaultWindowClassName, &info));
    EXPECT_EQ(info.style, CS_DBLCLKS);
}
} // namespace window_class_test

// Statics: the text with its mnemonic, an icon of a module taking the icon's size, a bitmap
// set by the program, and the notifications of one with SS_NOTIFY.
#include "platform/ui/Static.h"

#include "platform/ui/GdiObject.h"
#include "tests/platform/ui/DialogFixtures.h"

#include "lang/Resource.h"

#include <gtest/gtest.h>

#include <QLabel>

using namespace korvo::test;

namespace static_test
{
TEST(StaticTest, TextShowsItsMnemonicUnderlinedUnlessTheStaticSaysNot)
{
    CNotifyLog parent;
    ASSERT_TRUE(parent.Make());
    struct Case
    {
        DWORD style;
        const char* text;
        const char* shown;
    };
    // A doubled "&&" stands for one literal ampersand, and the result is then escaped because the
    // QLabel gets rich text: "R&&D <1>" becomes "R&amp;D &lt;1&gt;". With SS_NOPREFIX no mnemonic
    // is looked for, so the single "&" stays and is escaped too.
    const Case cases[] = {
        {SS_LEFT, "&Search:", "<u>S</u>earch:"},
        {SS_LEFT, "R&&D <1>", "R&amp;D &lt;1&gt;"},
        {SS_LEFT | SS_NOPREFIX, "&Search:", "&amp;Search:"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        CStatic label;
        ASSERT_TRUE(label.Create(c.text, c.style | WS_VISIBLE, CRect(5, 5, 150, 25), &parent));
        // The window text stays exactly as given, markers included; only the inner label's text is
        // converted.
        EXPECT_EQ(WindowText(label.m_hWnd), c.text);
        EXPECT_EQ(static_cast<QLabel*>(InnerOf(label.m_hWnd))->text(), QString::fromUtf8(c.shown));
        EXPECT_EQ(::SendMessage(label.m_hWnd, WM_GETDLGCODE, 0, 0), DLGC_STATIC);
        label.DestroyWindow();
    }
}

TEST(StaticTest, IconOfTheDialogsModuleAndBitmapsOfTheProgram)
{
    EnglishResources english;
    DialogTemplate t = MakeDialogTemplate(100, 60, "icon", WS_POPUP | WS_VISIBLE);
    DialogItemTemplate icon;
    icon.className = WC_STATIC;
    icon.text = ResourceKey::FromId(IDR_MAINFRAME);
    icon.id = 5;
    icon.style = SS_ICON | WS_CHILD | WS_VISIBLE;
    // Only the position is set, no width or height, so the 32 by 32 measured below has to come
    // from the icon.
    icon.x = 10;
    icon.y = 10;
    t.items.push_back(icon);
    const HWND dialog = ::CreateDialogIndirectParam(english.Module(), t, nullptr, nullptr, 0);
    ASSERT_NE(dialog, nullptr);
    RECT r{};
    ::GetWindowRect(::GetDlgItem(dialog, 5), &r);
    EXPECT_EQ(r.right - r.left, 32);
    EXPECT_EQ(r.bottom - r.top, 32);
    auto* label = static_cast<QLabel*>(InnerOf(::GetDlgItem(dialog, 5)));
    EXPECT_FALSE(label->pixmap().isNull());

    CStatic picture;
    ASSERT_TRUE(
        picture.Create("", SS_BITMAP | WS_VISIBLE, CRect(50, 5, 90, 45), CWnd::FromHandle(dialog), 6));
    CBitmap bitmap;
    ASSERT_TRUE(bitmap.CreateBitmap(8, 4, 1, 32, nullptr));
    // SetBitmap returns the bitmap shown before, which is null on this first call.
    EXPECT_EQ(picture.SetBitmap(bitmap), nullptr);
    EXPECT_EQ(picture.GetBitmap(), static_cast<HBITMAP>(bitmap));
    // The pixmap keeps the bitmap's own 8 by 4 and is not stretched to the control's 40 by 40.
    EXPECT_EQ(static_cast<QLabel*>(InnerOf(picture.m_hWnd))->pixmap().size(), QSize(8, 4));
    ::DestroyWindow(dialog);
}

TEST(StaticTest, NotifyingStaticTellsClicksOthersLetThemThrough)
{
    CNotifyLog parent;
    ASSERT_TRUE(parent.Make());
    CStatic notifying;
    ASSERT_TRUE(notifying.Create("link", SS_LEFT | SS_NOTIFY | WS_VISIBLE, CRect(5, 5, 100, 25), &parent, 7));
    ClickControl(notifying.m_hWnd);
    DoubleClick(InnerOf(notifying.m_hWnd), InnerOf(notifying.m_hWnd)->rect().center());
    // ClickControl gives the first STN_CLICKED; the double click gives another for its first press
    // and then STN_DBLCLK.
    EXPECT_EQ(parent.Codes(WM_COMMAND, 7), (std::vector<UINT>{STN_CLICKED, STN_CLICKED, STN_DBLCLK}));
    CStatic plain;
    ASSERT_TRUE(plain.Create("label", SS_LEFT | WS_VISIBLE, CRect(5, 30, 100, 50), &parent, 8));
    // Without SS_NOTIFY the inner widget is transparent to the mouse, so Qt hands clicks to
    // whatever lies beneath it.
    EXPECT_TRUE(InnerOf(plain.m_hWnd)->testAttribute(Qt::WA_TransparentForMouseEvents));
}
} // namespace static_test

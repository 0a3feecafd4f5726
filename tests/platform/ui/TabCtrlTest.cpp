// The tab control: tabs with text, images and item data, the current tab by program (silent)
// and by the user (asked, refusable, told), the display area, pages below it that show through
// and take their own clicks, and pages inside it (its own children) at the bottom.
#include "platform/ui/TabCtrl.h"

#include "platform/ui/Button.h"
#include "platform/ui/GdiObject.h"
#include "platform/ui/ImageList.h"
#include "tests/platform/ui/DialogFixtures.h"

#include <gtest/gtest.h>

#include <QTabBar>

using namespace korvo::test;

namespace tab_ctrl_test
{
struct TabFixture
{
    CNotifyLog parent;
    CTabCtrl tabs;

    TabFixture()
    {
        EXPECT_TRUE(parent.Make());
        EXPECT_TRUE(tabs.Create(WS_VISIBLE | WS_TABSTOP, CRect(10, 10, 390, 290), &parent, 95));
        for (const char* text : {"General", "Archive", "Alarms"})
            tabs.InsertItem(TCIF_TEXT | TCIF_PARAM, tabs.GetItemCount(), text, 0, tabs.GetItemCount() + 100);
        parent.entries.clear();
    }

    QTabBar* Bar() const { return InnerOf(tabs.m_hWnd)->findChild<QTabBar*>(); }
    void ClickTab(int index)
    {
        QTabBar* bar = Bar();
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(index).center());
    }
};

TEST(TabCtrlTest, TabsByProgramAndByUser)
{
    TabFixture f;
    EXPECT_EQ(f.tabs.GetItemCount(), 3);
    EXPECT_EQ(f.tabs.GetCurSel(), 0);
    TCITEM item{};
    char text[16] = {};
    item.mask = TCIF_TEXT | TCIF_PARAM;
    item.pszText = text;
    item.cchTextMax = sizeof text;
    ASSERT_TRUE(f.tabs.GetItem(1, &item));
    EXPECT_STREQ(text, "Archive");
    EXPECT_EQ(item.lParam, 101);
    EXPECT_EQ(f.tabs.SetCurSel(2), 0);
    EXPECT_EQ(f.tabs.GetCurSel(), 2);
    EXPECT_TRUE(f.parent.entries.empty());

    // The user's click: asked with the old tab current, then told.
    int currentWhenAsked = -1;
    f.parent.answer = [&](NMHDR* header) -> LRESULT {
        if (header->code == TCN_SELCHANGING)
            currentWhenAsked = f.tabs.GetCurSel();
        return 0;
    };
    f.ClickTab(1);
    EXPECT_EQ(currentWhenAsked, 2);
    EXPECT_EQ(f.tabs.GetCurSel(), 1);
    EXPECT_EQ(f.parent.Count(WM_NOTIFY, TCN_SELCHANGING), 1);
    EXPECT_EQ(f.parent.Count(WM_NOTIFY, TCN_SELCHANGE), 1);
    // Refused: the tab stays, nothing more is told.
    f.parent.answer = [](NMHDR* header) -> LRESULT { return header->code == TCN_SELCHANGING ? 1 : 0; };
    f.ClickTab(0);
    EXPECT_EQ(f.tabs.GetCurSel(), 1);
    EXPECT_EQ(f.Bar()->currentIndex(), 1);
    EXPECT_EQ(f.parent.Count(WM_NOTIFY, TCN_SELCHANGE), 1);
    // Deleting tabs before the current one keeps the same tab current.
    f.parent.answer = nullptr;
    EXPECT_TRUE(f.tabs.DeleteItem(0));
    EXPECT_EQ(f.tabs.GetCurSel(), 0);
    EXPECT_TRUE(f.tabs.DeleteAllItems());
    EXPECT_EQ(f.tabs.GetCurSel(), -1);
}

TEST(TabCtrlTest, PagesInTheDisplayAreaShowThroughAndTakeTheirClicks)
{
    TabFixture f;
    CRect area;
    f.tabs.GetClientRect(&area);
    f.tabs.AdjustRect(FALSE, &area);
    EXPECT_GT(area.top, 15);
    EXPECT_EQ(area.left, 2);
    CRect back = area;
    f.tabs.AdjustRect(TRUE, &back);
    EXPECT_EQ(back, CRect(0, 0, 380, 280));
    RECT tab{};
    ASSERT_TRUE(f.tabs.GetItemRect(1, &tab));
    TCHITTESTINFO hit{};
    hit.pt = POINT{(tab.left + tab.right) / 2, (tab.top + tab.bottom) / 2};
    EXPECT_EQ(f.tabs.HitTest(&hit), 1);
    // A page made after the tab control lies below it, yet shows and takes its clicks.
    f.tabs.MapWindowPoints(&f.parent, &area);
    CButton check;
    ASSERT_TRUE(check.Create("on page", BS_AUTOCHECKBOX | WS_VISIBLE,
                             CRect(area.left + 10, area.top + 10, area.left + 150, area.top + 30), &f.parent,
                             96));
    QWidget* parentWidget = korvo::ui::FindWindowRecord(f.parent.m_hWnd)->widget;
    QWidget* under = parentWidget->childAt(QPoint(area.left + 20, area.top + 20));
    ASSERT_NE(under, nullptr);
    QTest::mouseClick(under, Qt::LeftButton);
    EXPECT_EQ(check.GetCheck(), BST_CHECKED);
}
TEST(TabCtrlTest, TabsShowImagesAndPagesInsideTakeTheirClicks)
{
    CNotifyLog parent;
    ASSERT_TRUE(parent.Make());
    CTabCtrl tabs;
    ASSERT_TRUE(tabs.Create(WS_VISIBLE | TCS_BOTTOM, CRect(10, 10, 390, 290), &parent, 97));
    CImageList images;
    ASSERT_TRUE(images.Create(18, 16, ILC_COLOR24, 2, 2));
    CBitmap strip;
    ASSERT_TRUE(strip.CreateBitmap(36, 16, 1, 32, nullptr));
    ASSERT_EQ(images.Add(&strip, CLR_NONE), 0);
    tabs.SendMessage(TCM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(images.GetSafeHandle()));
    tabs.InsertItem(TCIF_IMAGE, 0, nullptr, 1, 0);
    tabs.InsertItem(TCIF_IMAGE, 1, nullptr, 0, 0);
    QTabBar* bar = InnerOf(tabs.m_hWnd)->findChild<QTabBar*>();
    ASSERT_NE(bar, nullptr);
    EXPECT_FALSE(bar->tabIcon(0).isNull());
    EXPECT_EQ(bar->iconSize(), QSize(18, 16));
    EXPECT_EQ(bar->shape(), QTabBar::RoundedSouth);
    // The tabs are at the bottom.
    RECT tab{};
    ASSERT_TRUE(tabs.GetItemRect(0, &tab));
    EXPECT_GT(tab.top, 200);

    // A page made inside the control shows above its background and takes its clicks.
    CButton check;
    ASSERT_TRUE(check.Create("inside", BS_AUTOCHECKBOX | WS_VISIBLE, CRect(10, 10, 150, 30), &tabs, 98));
    QWidget* parentWidget = korvo::ui::FindWindowRecord(parent.m_hWnd)->widget;
    QWidget* under = parentWidget->childAt(QPoint(10 + 20, 10 + 20));
    ASSERT_NE(under, nullptr);
    QTest::mouseClick(under, Qt::LeftButton);
    EXPECT_EQ(check.GetCheck(), BST_CHECKED);
    tabs.DestroyWindow();
}
} // namespace tab_ctrl_test

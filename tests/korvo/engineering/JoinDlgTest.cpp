// The item join dialog: which of the objects under a point a double click takes, the dialog
// sized around its item, and the choice among stacked objects by the names of their kinds.
#include "korvo/engineering/JoinDlg.h"

#include "korvo/engineering/SelItem.h"
#include "korvo/objects/Cara.h"
#include "korvo/objects/Obdel.h"
#include "korvo/objects/Text.h"
#include "korvo/screens/ItemDialogs.h"
#include "korvo/screens/OneItem.h"
#include "lang/Resource.h"

#include "platform/ui/ListBox.h"
#include "platform/ui/StandardIds.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"

#include "tests/korvo/objects/ObjectFixtures.h"
#include "tests/support/ModalSteps.h"
#include "tests/support/Screenshot.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Tests the join dialog on items built in memory. The hit tests call the dialog's methods without
// ever opening it; the others queue steps that run while DoModal holds the test, read the open
// windows and close them. Objects keep coordinates relative to their item, and the dialog draws
// the item at a fixed origin, so a client point shifts by 10 in both directions before it is
// compared. For the same reason an item made here gets a design rectangle of its own size that
// starts at 0, 0.
COneItem* NewItem(const char* name, RECT rect)
{
    auto* item = new COneItem;
    item->m_strName = name;
    item->m_rect = rect;
    item->m_rcDesign = MakeDesignRect(RECT{0, 0, rect.right - rect.left, rect.bottom - rect.top});
    return item;
}

// Returns the pointer it was given, so an object can be created, placed and added in one
// expression.
CKisRect* Placed(CKisRect* object, RECT rect)
{
    object->SetRect(rect);
    return object;
}

CCara* Line(RECT rect, int width)
{
    auto* line = new CCara;
    // Replaces only the width bits and keeps the others of the byte. The width must fit into the
    // mask, as it is not cut down to it.
    line->m_nWidth = static_cast<BYTE>((line->m_nWidth & ~CCara::kWidthMask) | width);
    line->SetRect(rect);
    return line;
}
} // namespace

TEST(JoinDlgTest, ADoubleClickTakesTheObjectOfTheSmallestMeasure)
{
    korvo::test::ObjectApplication application;
    const struct
    {
        const char* name;
        std::vector<CKisRect*> objects;
        POINT client; // dialog client coordinates: the item is drawn at (10, 10)
        // Indexes of the objects in the order they were added. In the second row (60, 50) becomes
        // (50, 40): below the line's own rectangle, which ends at 32, but within its stroke of 30,
        // so both objects are hit.
        std::vector<int> hits;
        // Is -1 when nothing was hit. In the first row the line measures (100 + 2) x 1 = 102
        // against 100 x 60 = 6000 and wins; in the last, (5, 5) becomes (-5, -5), which is outside
        // the item.
        int chosen;
    } rows[] = {
        {"a thin line over a rectangle",
         {Placed(new CObdel, {0, 0, 100, 60}), Line({0, 30, 100, 32}, 1)},
         {60, 41},
         {0, 1},
         1},
        // (100 + 2) x 30 = 3060 against 20 x 20 = 400.
        {"a wide line over a small rectangle",
         {Line({0, 30, 100, 32}, 30), Placed(new CObdel, {40, 20, 60, 40})},
         {60, 50},
         {0, 1},
         1},
        {"equal measures: the first",
         {Placed(new CObdel, {0, 0, 20, 20}), Placed(new CObdel, {0, 0, 20, 20})},
         {15, 15},
         {0, 1},
         0},
        {"nothing under the point", {Placed(new CObdel, {0, 0, 20, 20})}, {5, 5}, {}, -1},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        std::unique_ptr<COneItem> item(NewItem("Item", {0, 0, 100, 60}));
        for (CKisRect* object : row.objects)
            item->AddObject(object);
        CJoinDlg dialog(nullptr, nullptr, item.get());
        // Fills m_hits and has to come before SmallestHit, which takes no point of its own.
        dialog.CollectHits(row.client);
        std::vector<int> hits;
        for (int i = 0; i < dialog.m_hits.GetSize(); ++i)
            hits.push_back(dialog.m_hits[i]);
        EXPECT_EQ(hits, row.hits);
        EXPECT_EQ(dialog.SmallestHit(), row.chosen);
    }
}

TEST(JoinDlgTest, TheDialogGrowsAroundItsItemAndARightClickOffersTheStackedObjects)
{
    korvo::test::ObjectApplication application;
    // The item is 360 wide and 340 high, the numbers that return in the size checks below.
    std::unique_ptr<COneItem> item(NewItem("Tank", {500, 300, 860, 640}));
    item->AddObject(Placed(new CObdel, {0, 0, 360, 340}));
    item->AddObject(Line({0, 0, 360, 340}, 3));
    auto* text = new CText;
    item->AddObject(Placed(text, {100, 100, 200, 130}));

    CJoinDlg dialog(nullptr, nullptr, item.get());
    std::vector<std::string> offered;
    korvo::test::ModalSteps steps;
    // The steps run in the order they were added, once DoModal further down has started its
    // message loop.
    steps.Add([&] {
        CRect client;
        dialog.GetClientRect(&client);
        EXPECT_GE(client.Width(), CJoinDlg::kOrigin + 360 + CJoinDlg::kGap);
        CRect ok;
        dialog.GetDlgItem(IDOK)->GetWindowRect(&ok);
        // GetWindowRect gives screen coordinates, while the item's extent is known in client
        // coordinates.
        dialog.ScreenToClient(&ok);
        EXPECT_GE(ok.top, CJoinDlg::kOrigin + 340 + CJoinDlg::kGap);
        CRect cancel;
        dialog.GetDlgItem(IDCANCEL)->GetWindowRect(&cancel);
        dialog.ScreenToClient(&cancel);
        EXPECT_EQ(cancel.top, ok.top);
        CString title;
        dialog.GetWindowText(title);
        EXPECT_EQ(title, "Tank");
        korvo::test::SaveScreenshot(dialog.m_hWnd, "join_item_dialog.png");
        // Posted, not sent: the click opens a second modal dialog, and a send would not return
        // before that one closed, although the next step has to run inside it. The point is (110,
        // 104) in the item, inside the rectangle and the text and on the diagonal line, which at x
        // 110 has a y of about 104.
        dialog.PostMessage(WM_RBUTTONDOWN, 0, MAKELPARAM(120, 114));
    });
    steps.Add([&] {
        // The join dialog creates the choice itself, so the test has no object for it and takes
        // the active window.
        HWND choice = ::GetActiveWindow();
        auto* list = static_cast<CListBox*>(CWnd::FromHandle(choice)->GetDlgItem(IDC_SELECT_OBJECT_LIST));
        ASSERT_NE(list, nullptr);
        for (int i = 0; i < list->GetCount(); ++i)
        {
            CString name;
            list->GetText(i, name);
            offered.emplace_back(name);
        }
        EXPECT_EQ(list->GetCurSel(), 0);
        korvo::test::SaveScreenshot(choice, "select_object_dialog.png");
        ::SendMessage(choice, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    });
    // The join dialog is still open after the choice was cancelled; this ends it and lets DoModal
    // return.
    steps.Add([&] { dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0); });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    ASSERT_EQ(offered.size(), 3u);
    // The names follow the order of the objects in the item, not their measure: the line with (360
    // + 340) x 3 = 2100 would otherwise come first, before the text with 100 x 30 = 3000.
    EXPECT_EQ(offered[0], std::string(item->GetObject(0)->GetTypeName()));
    EXPECT_EQ(offered[1], std::string(item->GetObject(1)->GetTypeName()));
    EXPECT_EQ(offered[2], std::string(item->GetObject(2)->GetTypeName()));
    EXPECT_FALSE(offered[0].empty());
    EXPECT_NE(offered[0], offered[2]);
    // Cancelling both dialogs must leave neither kind of change marked.
    EXPECT_FALSE(dialog.m_bPropsChanged);
    EXPECT_FALSE(dialog.m_bLinksChanged);
}

TEST(JoinDlgTest, AnItemsPropertyCommandRunsTheJoinDialogOnceInstalled)
{
    korvo::test::ObjectApplication application;
    std::unique_ptr<COneItem> item(NewItem("Pump", {0, 0, 40, 40}));
    item->AddObject(Placed(new CObdel, {0, 0, 40, 40}));
    // Has to stand before the install: it empties the seam and puts the earlier content back at
    // the end, so other tests do not meet the dialogs installed here.
    CSeam<ItemDialogs>::CScoped restoredAtEnd(nullptr);
    InstallJoinDialogs();
    std::string title;
    korvo::test::ModalSteps steps;
    steps.Add([&] {
        char text[64] = {};
        ::GetWindowText(::GetActiveWindow(), text, sizeof text);
        // Copied out now, because the window is gone once OK has been handled.
        title = text;
        ::SendMessage(::GetActiveWindow(), WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    // OK without a change: taken over, nothing changed.
    EXPECT_EQ(item->EditProperties(nullptr, nullptr), 0);
    EXPECT_EQ(title, "Pump");
}

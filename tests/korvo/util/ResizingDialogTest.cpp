// The resizing dialog: anchors and their chains, the placement of the controls against the
// opening size (shares, remainders, sizing back), the size limits and fixed directions, the
// size grip and the hit test, the deferred first show, controls made before and after the
// layout is recorded, and the placement kept in the real profile file.
#include "korvo/util/ResizingDialog.h"

#include "platform/base/Path.h"
#include "platform/ui/Button.h"
#include "platform/ui/Edit.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/Paint.h"
#include "platform/ui/SystemMetrics.h"
#include "platform/ui/WinApp.h"
#include "platform/ui/Window.h"
#include "platform/ui/res/DialogTemplate.h"

#include "tests/platform/ui/Canvas.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace resizing_dialog_test
{
using Anchor = CResizingDialog::AnchorRecord;

// Rectangles and sizes compared as text, so that a failure shows them.
std::string R(const CRect& rect)
{
    return "(" + std::to_string(rect.left) + "," + std::to_string(rect.top) + ")-(" +
           std::to_string(rect.right) + "," + std::to_string(rect.bottom) + ")";
}
std::string S(const CSize& size)
{
    return std::to_string(size.cx) + "x" + std::to_string(size.cy);
}

// The profile section name is derived from this id: the placement test expects it to end in "1a2",
// the id in lower-case hexadecimal, so the two change together.
constexpr UINT kTemplateId = 0x1A2;

// A dialog of five controls: an edit across the top, a list below it, OK and Cancel at the
// bottom, and a label beside the buttons.
DialogTemplate MakeTemplate(DWORD style = DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU)
{
    DialogTemplate t;
    // DS_SETFONT is what makes a dialog template's point size and face name count. Sizes here are
    // in dialog units, which depend on that font, so the tests measure the controls in pixels
    // instead of working from these numbers.
    t.style = style | DS_SETFONT;
    t.cx = 200;
    t.cy = 120;
    t.caption = "Resizing";
    t.pointSize = 8;
    t.faceName = "MS Sans Serif";
    const auto add = [&t](const char* cls, const char* text, DWORD id, DWORD itemStyle, SHORT x, SHORT y,
                          SHORT cx, SHORT cy) {
        DialogItemTemplate item;
        item.className = cls;
        item.text = ResourceKey::FromName(text);
        item.id = id;
        item.style = itemStyle | WS_CHILD | WS_VISIBLE;
        item.x = x;
        item.y = y;
        item.cx = cx;
        item.cy = cy;
        t.items.push_back(item);
    };
    // The order of these calls matters. Anchors and recorded rectangles are keyed by a control's
    // position counted from 1, not by its id: the edit is 1, the list 2, OK 3, Cancel 4 and the
    // label 5. An item inserted in between would shift the anchors of those after it.
    add("Edit", "search", 101, WS_BORDER | ES_AUTOHSCROLL, 7, 7, 186, 12);
    add("ListBox", "", 102, WS_BORDER | WS_VSCROLL, 7, 24, 186, 66);
    add("Button", "OK", IDOK, BS_DEFPUSHBUTTON, 7, 98, 50, 14);
    add("Button", "Cancel", IDCANCEL, BS_PUSHBUTTON, 143, 98, 50, 14);
    add("Static", "Ready", 103, SS_LEFT, 64, 101, 70, 8);
    return t;
}

// Makes the dialog's state reachable through using declarations and adds pixel measurements and
// relative sizing. The members keep their meaning across several openings of one object, which the
// layout test relies on.
class CTestResizingDlg : public CResizingDialog
{
public:
    // The default 0xC0 lets both width and height change, and redraw mode 2 repaints the whole
    // client area, the same values the one-argument constructor of the base sets.
    explicit CTestResizingDlg(BYTE resizeFlags = 0xC0, BYTE redrawMode = 2)
        : CResizingDialog(kTemplateId, 0, redrawMode, resizeFlags, nullptr)
    {}
    using CResizingDialog::m_bRememberPlacement;
    using CResizingDialog::m_bShown;
    using CResizingDialog::m_bSizeGrip;
    using CResizingDialog::m_mapAnchors;
    using CResizingDialog::m_mapLayout;
    using CResizingDialog::m_nDeferredShowCmd;
    using CResizingDialog::m_nRedrawMode;
    using CResizingDialog::m_sizeInitialClient;
    using CResizingDialog::m_sizeMaxTrack;
    using CResizingDialog::m_sizeMinTrack;

    // A control of the dialog's own, made before the layout is recorded.
    std::function<void(CTestResizingDlg&)> prepare;
    // Runs while the dialog is being opened, before the control rectangles are recorded, so a
    // control created here takes part in the layout. The check is needed because calling an empty
    // std::function throws.
    void PrepareControls() override
    {
        if (prepare)
            prepare(*this);
    }

    // GetWindowRect answers in screen coordinates; converting them to client coordinates makes the
    // result independent of where the dialog stands and comparable with m_mapLayout. The id must
    // belong to an existing control, since the pointer is used unchecked.
    CRect ChildRect(int id) const
    {
        CRect rect;
        GetDlgItem(id)->GetWindowRect(&rect);
        ScreenToClient(&rect);
        return rect;
    }
    CSize WindowSize() const
    {
        CRect rect;
        GetWindowRect(&rect);
        return rect.Size();
    }
    // The change is relative to the present outer size, so SizeBy(80, 60) followed by SizeBy(-80,
    // -60) ends where it began, unless a size limit cuts one of the steps short. SWP_NOMOVE makes
    // the two zeros for the position meaningless.
    void SizeBy(int dx, int dy)
    {
        const CSize size = WindowSize();
        SetWindowPos(nullptr, 0, 0, size.cx + dx, size.cy + dy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // The style has no WS_VISIBLE, so the window exists but stays hidden until ShowWindow. That
    // gap is where tests read the opening state or change the deferred show command.
    BOOL Open(DWORD style = DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU)
    {
        return CreateIndirect(MakeTemplate(style));
    }
};

// Does nothing unless the environment variable names a folder; getenv returns null when it is not
// set. Tests that need a picture for their own checks save it to a test folder separately.
void KeepPicture(HWND hwnd, const std::string& name)
{
    if (const char* keep = std::getenv("KORVO_SCREENSHOT_DIR"))
        SaveWindowToPng(hwnd, SystemPath(std::string(keep) + "/" + name));
}

// The first constructor's dialog: sizable both ways, with a grip, redrawn whole.
class CPlainResizingDlg : public CResizingDialog
{
public:
    CPlainResizingDlg() : CResizingDialog(kTemplateId) {}
    using CResizingDialog::m_bRememberPlacement;
    using CResizingDialog::m_bShown;
    using CResizingDialog::m_bSizeGrip;
    using CResizingDialog::m_nDefaultAnchor;
    using CResizingDialog::m_nDeferredShowCmd;
    using CResizingDialog::m_nRedrawMode;
    using CResizingDialog::m_nResizeFlags;
};

TEST(ResizingDialogTest, TheConstructorsDefaults)
{
    CPlainResizingDlg plain;
    EXPECT_TRUE(plain.m_bSizeGrip);
    EXPECT_EQ(plain.m_nResizeFlags, 0xC0);
    EXPECT_EQ(plain.m_nRedrawMode, 2);
    EXPECT_FALSE(plain.m_bShown);
    EXPECT_FALSE(plain.m_bRememberPlacement);
    EXPECT_EQ(plain.m_nDefaultAnchor, 0x01);
    EXPECT_EQ(plain.m_nDeferredShowCmd, SW_SHOWNORMAL);
    // The template asks for DS_MODALFRAME and no sizing border, so a WS_THICKFRAME found
    // afterwards was put there by the dialog class itself.
    ASSERT_TRUE(plain.CreateIndirect(MakeTemplate()));
    EXPECT_TRUE(plain.GetStyle() & WS_THICKFRAME);
    plain.DestroyWindow();
    // The second: the caller's values; a grip only when it may be sized.
    CTestResizingDlg widthOnly(CResizingDialog::kWidthMayChange, 1);
    EXPECT_TRUE(widthOnly.m_bSizeGrip);
    EXPECT_EQ(widthOnly.m_nRedrawMode, 1);
    CTestResizingDlg fixed(0, 0);
    EXPECT_FALSE(fixed.m_bSizeGrip);
    ASSERT_TRUE(fixed.Open());
    EXPECT_FALSE(fixed.GetStyle() & WS_THICKFRAME);
    fixed.DestroyWindow();
}

TEST(ResizingDialogTest, PlacementAgainstTheOpeningSize)
{
    // The sample control is 50 wide and 20 high. PlaceControl is called without a dialog or
    // window, so the cases test pure arithmetic on this rectangle.
    const CRect layout(10, 20, 60, 40);
    struct Case
    {
        const char* what;
        Anchor anchor;
        // The change is counted from the opening size, with layout as the rectangle recorded then;
        // it is not the step since the previous sizing.
        int dx;
        int dy;
        CRect expected;
    };
    // A chain with count 2 has three sharers, so a change is divided by count + 1. For +10 the
    // share is 10 / 3 = 3: index 0 grows its right edge by 3 to 63, index 1 moves by 3 and ends at
    // 66, and index 2 moves by 6 but ends at 70, taking the remainder so that the chain fills the
    // full 10. The follower, with index 3 beyond the count, moves by all 10 and keeps its width.
    const Case cases[] = {
        {"default: right by the whole change, never down", {0x01}, 25, 15, CRect(35, 20, 85, 40)},
        {"flags 0 would keep it (the dialog skips it)", {0x00}, 25, 15, CRect(10, 20, 60, 40)},
        {"down only", {0x02}, 25, 15, CRect(10, 35, 60, 55)},
        {"grow in width and move down", {0x42}, 25, 15, CRect(10, 35, 85, 55)},
        {"grow in both directions", {0xC0}, -7, 9, CRect(10, 20, 53, 49)},
        {"right and down", {0x03}, -5, -5, CRect(5, 15, 55, 35)},
        // Three sharers of one chain (count 2) at indexes 0, 1, 2, and a follower (index 3).
        {"first sharer +10", {0x40, 0, 0, 0, 0, 2, 0}, 10, 0, CRect(10, 20, 63, 40)},
        {"second sharer +10", {0x44, 1, 0, 1, 0, 2, 0}, 10, 0, CRect(13, 20, 66, 40)},
        {"third sharer +10", {0x44, 2, 0, 2, 0, 2, 0}, 10, 0, CRect(16, 20, 70, 40)},
        {"follower +10", {0x04, 3, 0, 3, 0, 2, 0}, 10, 0, CRect(20, 20, 70, 40)},
        {"first sharer -10", {0x40, 0, 0, 0, 0, 2, 0}, -10, 0, CRect(10, 20, 57, 40)},
        {"second sharer -10", {0x44, 1, 0, 1, 0, 2, 0}, -10, 0, CRect(7, 20, 54, 40)},
        {"third sharer -10", {0x44, 2, 0, 2, 0, 2, 0}, -10, 0, CRect(4, 20, 50, 40)},
        {"follower -10", {0x08, 3, 0, 3, 0, 2, 0}, -10, 0, CRect(0, 20, 50, 40)},
        {"vertical sharer +11 of two", {0x90, 0, 1, 0, 1, 0, 1}, 0, 11, CRect(10, 25, 60, 51)},
    };
    // Shrinking rounds toward zero in the same way: -10 gives shares of -3, -3 and -4, so the
    // right edges land on 57, 54 and 50. In the vertical case 11 / 2 = 5, so the second sharer
    // starts 5 lower at 25 and its bottom moves by the full 11 to 51.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(R(CResizingDialog::PlaceControl(c.anchor, layout, c.dx, c.dy)), R(c.expected));
    }
}

TEST(ResizingDialogTest, AnchorsAndTheirChains)
{
    korvo::test::LogCapture log;
    CTestResizingDlg dialog;
    // Three width sharers in a chain and a control to their right.
    dialog.SetAnchors(1, 0x40, 2, 0x44, 1, 3, 0x44, 2, 4, 0x04, 3, CResizingDialog::kEndOfList);
    // This is a reference into the dialog, so the checks below see the effect of each later anchor
    // call without fetching the map again.
    const auto& anchors = dialog.m_mapAnchors;
    ASSERT_EQ(anchors.size(), 4u);
    // The follower's index is one more than the count, which is how it is told apart from a
    // sharer. The count is the number of sharers after the first and is the same in all four
    // records, although control 1 was listed before the others joined its chain.
    const int indexes[] = {0, 1, 2, 3};
    for (int position = 1; position <= 4; ++position)
    {
        SCOPED_TRACE(position);
        EXPECT_EQ(anchors.at(position).horizontalIndex, indexes[position - 1]);
        EXPECT_EQ(anchors.at(position).horizontalCount, 2);
    }
    EXPECT_EQ(anchors.at(3).horizontalPartner, 2);
    // The default flags store nothing and leave an earlier record as it was.
    dialog.SetCtrlAnchor(4, CResizingDialog::kMoveRight);
    EXPECT_EQ(anchors.at(4).flags, 0x04);
    dialog.SetCtrlAnchor(9, CResizingDialog::kMoveRight);
    EXPECT_EQ(anchors.count(9), 0u);
    // Neither range call stores anything: the first carries the default flags, and the second runs
    // from 8 down to 5 and is therefore empty. The range 5 to 7 below includes both ends and adds
    // three records to the four.
    dialog.SetCtrlAnchorRange(5, 8, CResizingDialog::kMoveRight);
    dialog.SetCtrlAnchorRange(8, 5, CResizingDialog::kMoveDown);
    EXPECT_EQ(anchors.size(), 4u);
    dialog.SetCtrlAnchorRange(5, 7, CResizingDialog::kMoveDown);
    EXPECT_EQ(anchors.size(), 7u);
    // Positions beyond 255 are their own.
    dialog.SetCtrlAnchor(300, 0x80);
    // A key cut to eight bits would have put this record at 300 - 256 = 44, which the next check
    // rules out.
    EXPECT_EQ(anchors.at(300).flags, 0x80);
    EXPECT_EQ(anchors.count(300 % 256), 0u);
    // A vertical chain: a height sharer below a height sharer.
    dialog.SetAnchors(20, 0x80, 21, 0x90, 20, CResizingDialog::kEndOfList);
    // Two height sharers give indexes 0 and 1 and a count of 1, by the same counting as in the
    // horizontal chain.
    EXPECT_EQ(anchors.at(21).verticalIndex, 1);
    EXPECT_EQ(anchors.at(20).verticalCount, 1);
    EXPECT_EQ(anchors.at(21).verticalCount, 1);
    // ...and one that does not count as a sharer of what is above it.
    dialog.SetAnchors(22, 0xA0, 21, CResizingDialog::kEndOfList);
    EXPECT_EQ(anchors.at(21).verticalCount, 1);
    // Control 22 still gets the next index, 2, which lies beyond the count of 1, so it is placed
    // after the sharers without making their shares smaller.
    EXPECT_EQ(anchors.at(22).verticalIndex, 2);

    // A chain that leads back to the control itself is refused and logged.
    EXPECT_EQ(log.Count(), 0);
    // Control 3 hangs on 2 and 2 on 1, so hanging 1 on 3 would close the ring 1, 3, 2, 1 and leave
    // no first control to count from. The refused call leaves the earlier record with flags 0x40
    // untouched.
    dialog.SetAnchors(1, 0x44, 3, CResizingDialog::kEndOfList);
    EXPECT_EQ(anchors.at(1).flags, 0x40);
    EXPECT_EQ(log.Count(), 1);
    EXPECT_NE(log.Text().find("control 1 leads back"), std::string::npos);
}

TEST(ResizingDialogTest, ControlsFollowTheSizeAndSizingBackRestoresThem)
{
    CTestResizingDlg dialog;
    dialog.SetCtrlAnchor(1, 0x40);
    dialog.SetCtrlAnchor(2, 0xC0);
    dialog.SetCtrlAnchor(3, 0x02);
    dialog.SetCtrlAnchor(4, 0x03);
    dialog.SetCtrlAnchor(5, 0x02);
    ASSERT_TRUE(dialog.Open());
    // The template's modal frame has been exchanged for a sizing frame, because the default resize
    // flags allow both directions.
    ASSERT_TRUE(dialog.GetStyle() & WS_THICKFRAME);
    EXPECT_FALSE(dialog.GetStyle() & DS_MODALFRAME);
    EXPECT_EQ(dialog.m_mapLayout.size(), 5u);
    dialog.ShowWindow(SW_SHOW);
    AfxPumpWaitingMessages();
    // The ids stand in template order, so before[i] belongs to anchor position i + 1: before[3] is
    // Cancel, which has the flags 0x03 for right and down.
    const int ids[] = {101, 102, IDOK, IDCANCEL, 103};
    std::vector<CRect> before;
    for (int id : ids)
        before.push_back(dialog.ChildRect(id));
    const std::string folder = korvo::test::NewTestFolder();
    ASSERT_TRUE(SaveWindowToPng(dialog.m_hWnd, SystemPath(folder + "/before.png")));
    KeepPicture(dialog.m_hWnd, "resizing_before.png");

    dialog.SizeBy(80, 60);
    AfxPumpWaitingMessages();
    EXPECT_EQ(R(dialog.ChildRect(101)),
              R(CRect(before[0].left, before[0].top, before[0].right + 80, before[0].bottom)));
    EXPECT_EQ(R(dialog.ChildRect(102)),
              R(CRect(before[1].left, before[1].top, before[1].right + 80, before[1].bottom + 60)));
    // Adding a point shifts a rectangle without resizing it, so these checks also prove that the
    // buttons and the label keep their size while the edit and the list grow.
    EXPECT_EQ(R(dialog.ChildRect(IDOK)), R(CRect(before[2]) + CPoint(0, 60)));
    EXPECT_EQ(R(dialog.ChildRect(IDCANCEL)), R(CRect(before[3]) + CPoint(80, 60)));
    EXPECT_EQ(R(dialog.ChildRect(103)), R(CRect(before[4]) + CPoint(0, 60)));
    ASSERT_TRUE(SaveWindowToPng(dialog.m_hWnd, SystemPath(folder + "/after.png")));
    KeepPicture(dialog.m_hWnd, "resizing_after.png");

    // The grip in the lower right corner: a light ridge next to the corner.
    CRect client;
    dialog.GetClientRect(&client);
    korvo::test::Canvas erased(client.Width(), client.Height());
    // WM_ERASEBKGND carries the device context in its first parameter, so the background can be
    // drawn into a canvas and its pixels read without the child controls or the screen being
    // involved.
    dialog.SendMessage(WM_ERASEBKGND, reinterpret_cast<WPARAM>(erased.dc.GetSafeHdc()));
    EXPECT_EQ(erased.At(client.right - 2, client.bottom - 1), GetSysColor(COLOR_3DHILIGHT));
    EXPECT_EQ(erased.At(client.right - 3, client.bottom - 1), GetSysColor(COLOR_3DSHADOW));
    // Thirty pixels from the right edge lies outside the grip, which shows that the ridge is
    // confined to the corner.
    EXPECT_EQ(erased.At(client.right - 30, client.bottom - 1), GetSysColor(COLOR_3DFACE));

    // Back to the opening size: every control exactly where it was.
    dialog.SizeBy(-80, -60);
    for (std::size_t i = 0; i < std::size(ids); ++i)
    {
        SCOPED_TRACE(ids[i]);
        EXPECT_EQ(R(dialog.ChildRect(ids[i])), R(before[i]));
    }
    dialog.DestroyWindow();
}

TEST(ResizingDialogTest, LimitsFixedDirectionsAndTheHitTest)
{
    // Width only: the height stays, the dialog never gets smaller than it opened.
    CTestResizingDlg dialog(CResizingDialog::kWidthMayChange);
    ASSERT_TRUE(dialog.Open());
    const CSize opened = dialog.WindowSize();
    // The opening size becomes the minimum by itself; the test sets no limit up to here.
    EXPECT_EQ(S(dialog.m_sizeMinTrack), S(opened));
    dialog.SizeBy(50, 40);
    EXPECT_EQ(S(dialog.WindowSize()), S(CSize(opened.cx + 50, opened.cy)));
    // The width stands at the opening width plus 50, so this asks for 150 less than the dialog
    // opened with and is stopped at the opening width.
    dialog.SizeBy(-200, -100);
    EXPECT_EQ(S(dialog.WindowSize()), S(opened));
    MINMAXINFO info{};
    // The system fills in its own proposal before it sends WM_GETMINMAXINFO. The free width keeps
    // the proposed 5000, while the fixed height is brought down from 4000 to the opening height.
    info.ptMaxTrackSize = POINT{5000, 4000};
    dialog.SendMessage(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(info.ptMinTrackSize.x, opened.cx);
    EXPECT_EQ(info.ptMaxTrackSize.x, 5000);
    EXPECT_EQ(info.ptMaxTrackSize.y, opened.cy);
    dialog.m_sizeMaxTrack = CSize(opened.cx + 30, 0);
    // From the opening width this asks for 100 more, and the limit set just before stops it at 30.
    dialog.SizeBy(100, 0);
    EXPECT_EQ(dialog.WindowSize().cx, opened.cx + 30);
    // The grip of a width-only dialog sizes to the right only.
    CRect window;
    dialog.GetWindowRect(&window);
    // WM_NCHITTEST takes screen coordinates, so the point is built from the window rectangle and
    // not from the client area.
    const CPoint grip(window.right - 2, window.bottom - 2);
    EXPECT_EQ(dialog.SendMessage(WM_NCHITTEST, 0, MAKELPARAM(grip.x, grip.y)), HTRIGHT);
    EXPECT_EQ(dialog.SendMessage(WM_NCHITTEST, 0, MAKELPARAM(window.left + 5, window.top + 5)), HTCLIENT);
    dialog.DestroyWindow();
    // Destroying the window clears the minimum, so an object opened again is not held to the size
    // of its previous window.
    EXPECT_EQ(S(dialog.m_sizeMinTrack), "0x0");

    struct Case
    {
        LRESULT hit;
        BOOL width;
        BOOL height;
        BOOL grip;
        LRESULT expected;
    };
    // A border of a fixed direction becomes HTCLIENT, so dragging it does nothing. A corner falls
    // back to the border that may still move: HTTOPLEFT gives HTTOP when just the height is free
    // and HTLEFT when just the width is. HTCLIENT turns into a sizing code only with the grip
    // flag, and HTSIZE with just the width free gives HTCLIENT, unlike HTBOTTOMRIGHT, which gives
    // HTRIGHT.
    const Case cases[] = {
        {HTCLIENT, TRUE, TRUE, TRUE, HTBOTTOMRIGHT},
        {HTCLIENT, TRUE, FALSE, TRUE, HTRIGHT},
        {HTCLIENT, FALSE, TRUE, TRUE, HTBOTTOM},
        {HTCLIENT, TRUE, TRUE, FALSE, HTCLIENT},
        {HTSIZE, TRUE, TRUE, FALSE, HTSIZE},
        {HTSIZE, TRUE, FALSE, FALSE, HTCLIENT},
        {HTSIZE, FALSE, TRUE, FALSE, HTBOTTOM},
        {HTSIZE, FALSE, FALSE, FALSE, HTCLIENT},
        {HTBOTTOMRIGHT, TRUE, FALSE, FALSE, HTRIGHT},
        {HTBOTTOMRIGHT, FALSE, TRUE, FALSE, HTBOTTOM},
        {HTBOTTOMRIGHT, FALSE, FALSE, FALSE, HTCLIENT},
        {HTLEFT, FALSE, TRUE, FALSE, HTCLIENT},
        {HTRIGHT, TRUE, FALSE, FALSE, HTRIGHT},
        {HTTOP, TRUE, FALSE, FALSE, HTCLIENT},
        {HTBOTTOM, FALSE, TRUE, FALSE, HTBOTTOM},
        {HTTOPLEFT, FALSE, TRUE, FALSE, HTTOP},
        {HTTOPLEFT, TRUE, FALSE, FALSE, HTLEFT},
        {HTTOPLEFT, FALSE, FALSE, FALSE, HTCLIENT},
        {HTTOPRIGHT, FALSE, TRUE, FALSE, HTTOP},
        {HTTOPRIGHT, TRUE, FALSE, FALSE, HTRIGHT},
        {HTTOPRIGHT, FALSE, FALSE, FALSE, HTCLIENT},
        {HTBOTTOMLEFT, FALSE, TRUE, FALSE, HTBOTTOM},
        {HTBOTTOMLEFT, TRUE, FALSE, FALSE, HTLEFT},
        {HTBOTTOMLEFT, FALSE, FALSE, FALSE, HTCLIENT},
        {HTBOTTOMLEFT, TRUE, TRUE, FALSE, HTBOTTOMLEFT},
        {HTCAPTION, FALSE, FALSE, TRUE, HTCAPTION},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.hit << " " << c.width << c.height << c.grip);
        EXPECT_EQ(CResizingDialog::MapHitTest(c.hit, c.width, c.height, c.grip), c.expected);
    }
}

TEST(ResizingDialogTest, WithoutResizeFlagsTheFrameStaysFixed)
{
    CTestResizingDlg dialog(0);
    ASSERT_TRUE(dialog.Open());
    EXPECT_TRUE(dialog.GetStyle() & DS_MODALFRAME);
    EXPECT_FALSE(dialog.GetStyle() & WS_THICKFRAME);
    CMenu* menu = dialog.GetSystemMenu(FALSE);
    ASSERT_NE(menu, nullptr);
    // GetMenuState returns 0xFFFFFFFF for a command that is not in the menu, so Size and Maximize
    // are gone, not merely greyed, while Move is still there.
    EXPECT_EQ(menu->GetMenuState(SC_SIZE, MF_BYCOMMAND), 0xFFFFFFFFu);
    EXPECT_EQ(menu->GetMenuState(SC_MAXIMIZE, MF_BYCOMMAND), 0xFFFFFFFFu);
    EXPECT_NE(menu->GetMenuState(SC_MOVE, MF_BYCOMMAND), 0xFFFFFFFFu);
    // No grip: the corner is the plain face colour.
    CRect client;
    dialog.GetClientRect(&client);
    korvo::test::Canvas erased(client.Width(), client.Height());
    dialog.SendMessage(WM_ERASEBKGND, reinterpret_cast<WPARAM>(erased.dc.GetSafeHdc()));
    EXPECT_EQ(erased.At(client.right - 2, client.bottom - 1), GetSysColor(COLOR_3DFACE));
    dialog.DestroyWindow();
}

TEST(ResizingDialogTest, TheLayoutIsRecordedAtEachOpeningWithPreparedControlsOnly)
{
    CTestResizingDlg dialog;
    CButton prepared;
    CButton late;
    // An ASSERT inside the lambda leaves just the lambda, not the test; a failed creation would
    // then also show in the layout count of 6 below. The button is captured by reference, so it
    // must outlive the openings that use this hook.
    dialog.prepare = [&prepared](CTestResizingDlg& self) {
        ASSERT_TRUE(
            prepared.Create("prepared", BS_PUSHBUTTON | WS_VISIBLE, CRect(10, 150, 80, 170), &self, 200));
    };
    // The prepared button comes after the five template controls and so has position 6. Without
    // this record it would take the default and move right instead of down.
    dialog.SetCtrlAnchor(6, CResizingDialog::kMoveDown);
    ASSERT_TRUE(dialog.Open());
    EXPECT_EQ(dialog.m_mapLayout.size(), 6u);
    ASSERT_TRUE(late.Create("late", BS_PUSHBUTTON | WS_VISIBLE, CRect(100, 150, 170, 170), &dialog, 201));
    dialog.SizeBy(30, 20);
    // The dialog grew by 30 and 20: the prepared button moved from 150 to 170 and did not move
    // sideways. The late button has no recorded rectangle and stays where it was created.
    EXPECT_EQ(R(dialog.ChildRect(200)), R(CRect(10, 170, 80, 190)));
    EXPECT_EQ(R(dialog.ChildRect(201)), R(CRect(100, 150, 170, 170)));
    dialog.DestroyWindow();

    // The same object opens again: the layout is the new window's.
    dialog.prepare = nullptr;
    ASSERT_TRUE(dialog.Open());
    EXPECT_EQ(dialog.m_mapLayout.size(), 5u);
    const CRect ok = dialog.ChildRect(IDOK);
    EXPECT_EQ(R(dialog.m_mapLayout.at(3)), R(ok));
    dialog.DestroyWindow();
}

TEST(ResizingDialogTest, TheFirstShowingUsesTheDeferredCommand)
{
    CTestResizingDlg dialog;
    ASSERT_TRUE(dialog.Open());
    EXPECT_FALSE(dialog.m_bShown);
    dialog.m_nDeferredShowCmd = SW_SHOWMAXIMIZED;
    // The caller asks for a normal window, yet the first call uses the stored command and the
    // dialog comes up maximized. m_bShown records that this has happened, so the later calls take
    // the caller's command.
    dialog.ShowWindow(SW_SHOWNORMAL);
    EXPECT_TRUE(dialog.m_bShown);
    EXPECT_TRUE(dialog.IsWindowVisible());
    EXPECT_TRUE(dialog.IsZoomed());
    // Later showings are the caller's.
    dialog.ShowWindow(SW_HIDE);
    dialog.ShowWindow(SW_SHOWNORMAL);
    EXPECT_FALSE(dialog.IsZoomed());
    dialog.DestroyWindow();
}

TEST(ResizingDialogTest, RedrawModesAfterASizeChange)
{
    for (BYTE mode : {0, 1, 2})
    {
        SCOPED_TRACE(static_cast<int>(mode));
        CTestResizingDlg dialog(0xC0, mode);
        ASSERT_TRUE(dialog.Open());
        dialog.ShowWindow(SW_SHOW);
        // Growing by 40 first leaves room to shrink by 20: the opening size is the minimum, so
        // shrinking straight away would change nothing. Pumping the messages then empties the
        // update region before the measured step.
        dialog.SizeBy(40, 40);
        AfxPumpWaitingMessages();
        // Shrinking uncovers nothing: what waits for painting is what the dialog invalidated.
        dialog.SizeBy(-20, -20);
        CRect update;
        // This must be read before messages are pumped again, since painting would validate the
        // area. FALSE asks for the rectangle without erasing the background.
        dialog.GetUpdateRect(&update, FALSE);
        CRect client;
        dialog.GetClientRect(&client);
        if (mode == 2)
            EXPECT_EQ(update, client);
        else
            EXPECT_LT(update.Width(), client.Width());
        dialog.DestroyWindow();
    }
}

TEST(ResizingDialogTest, ThePlacementIsKeptInTheProfile)
{
    // The application object has to exist before the dialogs here are used, because their
    // placement is read and written through its profile.
    CWinApp app("ResizingDialogTest");
    app.m_pszProfileName = "ResizingDialogTest.ini";
    CString section;
    CTestResizingDlg probe;
    probe.GetProfileSection(section);
    EXPECT_EQ(section, "ResizingDialogsPositions\\1a2");

    CTestResizingDlg first;
    first.m_bRememberPlacement = TRUE;
    ASSERT_TRUE(first.Open());
    first.ShowWindow(SW_SHOW);
    // Without SWP_NOMOVE this also moves the window to 40, 30. Both position and size now differ
    // from a fresh opening, so the later comparison cannot succeed by chance.
    first.SetWindowPos(nullptr, 40, 30, first.WindowSize().cx + 50, first.WindowSize().cy + 20,
                       SWP_NOZORDER | SWP_NOACTIVATE);
    CRect saved;
    first.GetWindowRect(&saved);
    // Destroying the window is what writes the placement, so the rectangle to compare with is
    // taken beforehand.
    first.DestroyWindow();
    EXPECT_EQ(app.GetProfileInt(section, "ShowFlags", 0), static_cast<UINT>(SW_SHOWNORMAL));
    EXPECT_EQ(app.GetProfileString(section, "NormalPosition"),
              FormatString("%d,%d,%d,%d", static_cast<int>(saved.left), static_cast<int>(saved.top),
                           static_cast<int>(saved.right), static_cast<int>(saved.bottom)));

    // The next opening comes back there, hidden until it is shown.
    CTestResizingDlg second;
    second.m_bRememberPlacement = TRUE;
    ASSERT_TRUE(second.Open());
    CRect restored;
    second.GetWindowRect(&restored);
    EXPECT_EQ(R(restored), R(saved));
    EXPECT_FALSE(second.IsWindowVisible());
    EXPECT_EQ(second.m_nDeferredShowCmd, SW_SHOWNORMAL);
    second.DestroyWindow();

    // Show commands outside 1..11 restore normally; an empty rectangle restores nothing.
    for (int show : {0, 12})
    {
        SCOPED_TRACE(show);
        app.WriteProfileInt(section, "ShowFlags", show);
        CTestResizingDlg dialog;
        ASSERT_TRUE(dialog.Open());
        // Presetting a different command proves that LoadPlacement itself replaced it with
        // SW_SHOWNORMAL, and that 0 and 12, just outside the accepted range, do not make loading
        // fail.
        dialog.m_nDeferredShowCmd = SW_SHOWMAXIMIZED;
        EXPECT_TRUE(dialog.LoadPlacement());
        EXPECT_EQ(dialog.m_nDeferredShowCmd, SW_SHOWNORMAL);
        dialog.DestroyWindow();
    }
    app.WriteProfileString(section, "NormalPosition", "0,0,0,0");
    CTestResizingDlg nothing;
    nothing.m_bRememberPlacement = FALSE;
    ASSERT_TRUE(nothing.Open());
    CRect opened;
    nothing.GetWindowRect(&opened);
    // Set to a value that a successful load would replace, so that the check below shows a failed
    // load leaves the command as well as the window rectangle alone.
    nothing.m_nDeferredShowCmd = SW_SHOWMAXIMIZED;
    EXPECT_FALSE(nothing.LoadPlacement());
    CRect after;
    nothing.GetWindowRect(&after);
    EXPECT_EQ(R(after), R(opened));
    EXPECT_EQ(nothing.m_nDeferredShowCmd, SW_SHOWMAXIMIZED);
    for (const char* bad : {"", "12", "x,y"})
    {
        SCOPED_TRACE(bad);
        // A usable normal rectangle is written again on each pass, so the refusal can come only
        // from the minimized position: "12" gives one number where two are needed, and "x,y" gives
        // none.
        app.WriteProfileString(section, "NormalPosition", "10,10,300,200");
        app.WriteProfileString(section, "MinPosition", bad);
        EXPECT_FALSE(nothing.LoadPlacement());
    }
    app.WriteProfileString(section, "MinPosition", "-1,-1");
    // Negative coordinates are accepted here. With the same normal rectangle as in the refused
    // passes, the load now succeeds.
    EXPECT_TRUE(nothing.LoadPlacement());
    nothing.DestroyWindow();
}
} // namespace resizing_dialog_test

// The tool bar's customising: a double click on a button of a bar the user may change opens
// the customise dialog, which asks the bar for the buttons it offers and whether a button may
// go in or out; a Shift-drag moves a button or, dropped off the bar, takes it away.
#include "platform/ui/ToolBar.h"
#include "platform/ui/ToolBarCustomizeDlg.h"

#include "platform/ui/FrameWnd.h"
#include "platform/ui/InputSimulation.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"
#include "tests/support/ModalSteps.h"
#include "tests/support/Screenshot.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace toolbar_customize_test
{
namespace
{
// The four ids must stay consecutive and in the order of kTexts: OnChildNotify computes a button's
// command as kCut + i, so item 3 gives 0x8104, which is kPrint.
constexpr UINT kCut = 0x8101;
constexpr UINT kCopy = 0x8102;
constexpr UINT kPaste = 0x8103;
constexpr UINT kPrint = 0x8104;

// A bar that offers four buttons and notes every notification.
class CAnsweringBar : public CToolBar
{
public:
    // The bar answers its own notifications here instead of leaving them to a parent. The return
    // value says that the message was handled, while *result carries the answer, 0 unless a case
    // sets it. Each WM_NOTIFY is logged before it is answered, so refused requests are counted
    // too.
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override
    {
        if (message != WM_NOTIFY)
            return CToolBar::OnChildNotify(message, wParam, lParam, result);
        // The cast comes before the code is known, so nothing but hdr may be read until the switch
        // has picked a case whose notification really carries an NMTOOLBAR.
        auto* notify = reinterpret_cast<NMTOOLBAR*>(lParam);
        log.push_back(notify->hdr.code);
        *result = 0;
        switch (notify->hdr.code)
        {
        case TBN_GETBUTTONINFO: {
            static const char* const kTexts[] = {"Cut", "Copy", "Paste", "Print"};
            // Items 0 to 3 are answered with 1; item 4 leaves the result at 0, which ends the
            // dialog's questions. With endless set there is no such end.
            if (endless || notify->iItem < 4)
            {
                // The remainder matters only when endless is set: item 5 then gives 1, which is
                // Copy again.
                const int i = notify->iItem % 4;
                notify->tbButton =
                    TBBUTTON{i, static_cast<int>(kCut) + i, TBSTATE_ENABLED, TBSTYLE_BUTTON, {}, 0, 0};
                std::strncpy(notify->pszText, kTexts[i], static_cast<std::size_t>(notify->cchText) - 1);
                *result = 1;
            }
            return TRUE;
        }
        case TBN_QUERYINSERT:
            *result = 1;
            return TRUE;
        case TBN_QUERYDELETE:
            *result = allowDelete;
            return TRUE;
        default:
            return TRUE;
        }
    }
    std::vector<UINT> log;
    BOOL allowDelete = TRUE;
    bool endless = false;

    int Count(UINT code) const { return static_cast<int>(std::count(log.begin(), log.end(), code)); }
};

class ToolBarCustomizeTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The frame is made with new and has no matching delete here: TearDown ends it through
        // DestroyWindow.
        frame = new CFrameWnd;
        ASSERT_TRUE(frame->Create(nullptr, "Bars", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 500, 300)));
        // CCS_ADJUSTABLE is the style that lets the user customise the bar.
        ASSERT_TRUE(bar.CreateEx(frame, TBSTYLE_FLAT | CCS_ADJUSTABLE, WS_CHILD | WS_VISIBLE | CBRS_TOP));
        const UINT ids[] = {kCut, ID_SEPARATOR, kCopy};
        ASSERT_TRUE(bar.SetButtons(ids, 3));
        // The layout has to run before a test asks for item rectangles, since the simulated mouse
        // positions come from them.
        frame->RecalcLayout();
        AfxPumpWaitingMessages();
    }
    void TearDown() override
    {
        // The bar is a member and outlives this call, so its window is taken down explicitly,
        // before the frame that is its parent.
        bar.DestroyWindow();
        frame->DestroyWindow();
        AfxPumpWaitingMessages();
    }

    std::vector<UINT> Ids() const
    {
        std::vector<UINT> ids;
        for (int i = 0; i < bar.GetCount(); ++i)
            ids.push_back(bar.GetItemID(i));
        return ids;
    }
    // Copies the texts out of the list box, because the dialog and its lists are gone by the time
    // the test compares them.
    static std::vector<std::string> Rows(HWND dialog, int id)
    {
        std::vector<std::string> rows;
        auto* list = static_cast<CListBox*>(CWnd::FromHandle(::GetDlgItem(dialog, id)));
        for (int i = 0; i < list->GetCount(); ++i)
        {
            CString text;
            list->GetText(i, text);
            rows.emplace_back(text.GetString());
        }
        return rows;
    }
    static void Select(HWND dialog, int id, int row)
    {
        static_cast<CListBox*>(CWnd::FromHandle(::GetDlgItem(dialog, id)))->SetCurSel(row);
    }
    // SendMessage returns only after the dialog has handled the command, so the next step in a
    // test already sees the changed lists.
    static void Press(HWND dialog, int id)
    {
        ::SendMessage(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
    }
    POINT CentreOf(int index) const
    {
        RECT r;
        bar.GetItemRect(index, &r);
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }

    CFrameWnd* frame = nullptr;
    CAnsweringBar bar;
};

TEST_F(ToolBarCustomizeTest, TheDialogOffersTheBarsButtonsAndAsksBeforeEachChange)
{
    korvo::test::ModalSteps steps;
    std::vector<std::string> available;
    std::vector<std::string> current;
    // The step is added before the double click because the modal dialog keeps control until it is
    // closed; the step works the dialog from inside and must end by closing it.
    steps.Add([&] {
        const HWND dialog = ::GetActiveWindow();
        available = Rows(dialog, CToolBarCustomizeDlg::kAvailableList);
        current = Rows(dialog, CToolBarCustomizeDlg::kCurrentList);
        korvo::test::SaveScreenshot(dialog, "toolbar_customize.png");
        // Paste goes in before the separator, then Cut goes out.
        Select(dialog, CToolBarCustomizeDlg::kAvailableList, 1);
        // Row 1 of the bar's list is the separator, so adding Paste gives Cut, Paste, Separator,
        // Copy. Removing row 0 then leaves Paste, Separator, Copy.
        Select(dialog, CToolBarCustomizeDlg::kCurrentList, 1);
        Press(dialog, CToolBarCustomizeDlg::kAddButton);
        Select(dialog, CToolBarCustomizeDlg::kCurrentList, 0);
        Press(dialog, CToolBarCustomizeDlg::kRemoveButton);
        Press(dialog, CToolBarCustomizeDlg::kHelpButton);
        // Cancel only closes the dialog: the changes reached the bar as they were made, and the
        // ids checked below still show them.
        Press(dialog, IDCANCEL);
    });
    ASSERT_TRUE(SimulateDoubleClick(bar.m_hWnd, CentreOf(0)));
    EXPECT_TRUE(steps.Done());
    // The separator always; of the buttons only those the bar does not show.
    EXPECT_EQ(available, (std::vector<std::string>{"Separator", "Paste", "Print"}));
    EXPECT_EQ(current, (std::vector<std::string>{"Cut", "Separator", "Copy"}));
    EXPECT_EQ(Ids(), (std::vector<UINT>{kPaste, ID_SEPARATOR, kCopy}));
    ASSERT_FALSE(bar.log.empty());
    EXPECT_EQ(bar.log.front(), TBN_BEGINADJUST);
    EXPECT_EQ(bar.log.back(), TBN_ENDADJUST);
    EXPECT_EQ(bar.Count(TBN_GETBUTTONINFO), 5); // four answers and the 0 that ends them
    EXPECT_EQ(bar.Count(TBN_QUERYINSERT), 1);
    EXPECT_EQ(bar.Count(TBN_QUERYDELETE), 1);
    // One change for the insertion of Paste and one for the removal of Cut.
    EXPECT_EQ(bar.Count(TBN_TOOLBARCHANGE), 2);
    EXPECT_EQ(bar.Count(TBN_CUSTHELP), 1);
}

TEST_F(ToolBarCustomizeTest, ARefusedRemovalKeepsTheButtonAndResetBringsTheStartBack)
{
    // TBN_QUERYDELETE is now answered with 0, which refuses the removal of Cut below.
    bar.allowDelete = FALSE;
    korvo::test::ModalSteps steps;
    steps.Add([&] {
        const HWND dialog = ::GetActiveWindow();
        Select(dialog, CToolBarCustomizeDlg::kCurrentList, 0);
        Press(dialog, CToolBarCustomizeDlg::kRemoveButton);
        // The available rows are Separator, Paste and Print, so row 2 is Print.
        Select(dialog, CToolBarCustomizeDlg::kAvailableList, 2);
        Select(dialog, CToolBarCustomizeDlg::kCurrentList, 3);
        Press(dialog, CToolBarCustomizeDlg::kAddButton);
        Press(dialog, CToolBarCustomizeDlg::kResetButton);
        Press(dialog, IDCANCEL);
    });
    bar.Customize();
    EXPECT_TRUE(steps.Done());
    // Reset comes after the attempted changes, so the bar must be back at the order that SetUp
    // gave it.
    EXPECT_EQ(Ids(), (std::vector<UINT>{kCut, ID_SEPARATOR, kCopy}));
    EXPECT_EQ(bar.Count(TBN_RESET), 1);
}

TEST_F(ToolBarCustomizeTest, ABarThatNeverStopsOfferingIsAskedOnlySoOften)
{
    // Each TBN_GETBUTTONINFO now gets a 1, so only the dialog's own limit, kMaxOffered, can end
    // the asking; without it Customize would not return.
    bar.endless = true;
    korvo::test::ModalSteps steps;
    steps.Add([&] { Press(::GetActiveWindow(), IDCANCEL); });
    bar.Customize();
    EXPECT_EQ(bar.Count(TBN_GETBUTTONINFO), CToolBarCustomizeDlg::kMaxOffered);
}

TEST_F(ToolBarCustomizeTest, AShiftDragMovesAButtonAndADropOffTheBarRemovesIt)
{
    const HWND h = bar.m_hWnd;
    // Both points are taken before the first drag and stay fixed, whichever buttons stand there
    // later.
    const POINT copy = CentreOf(2);
    const POINT cut = CentreOf(0);
    ASSERT_TRUE(SimulateMouse(h, WM_LBUTTONDOWN, copy, MK_SHIFT));
    ASSERT_TRUE(SimulateMouse(h, WM_LBUTTONUP, cut, MK_SHIFT));
    // Dropped on Cut at index 0, Copy goes in before it, and the other two move one place to the
    // right.
    EXPECT_EQ(Ids(), (std::vector<UINT>{kCopy, kCut, ID_SEPARATOR}));
    EXPECT_EQ(bar.Count(TBN_BEGINDRAG), 1);
    EXPECT_EQ(bar.Count(TBN_ENDDRAG), 1);

    // The centre is worked out afresh: index 0 is Copy after the first drag, so Copy is the button
    // that goes.
    ASSERT_TRUE(SimulateMouse(h, WM_LBUTTONDOWN, CentreOf(0), MK_SHIFT));
    // Only the height takes the drop off the bar: y = 200 is far below a single row of buttons at
    // the frame's top.
    ASSERT_TRUE(SimulateMouse(h, WM_LBUTTONUP, POINT{copy.x, 200}, MK_SHIFT));
    EXPECT_EQ(Ids(), (std::vector<UINT>{kCut, ID_SEPARATOR}));
    // The drag must give up the mouse capture even when it ends outside the bar, or later mouse
    // input would still go to the bar.
    EXPECT_EQ(::GetCapture(), nullptr);

    // Without Shift a press is a click, not a move.
    ASSERT_TRUE(SimulateMouse(h, WM_LBUTTONDOWN, CentreOf(0)));
    ASSERT_TRUE(SimulateMouse(h, WM_LBUTTONUP, CentreOf(0)));
    EXPECT_EQ(Ids(), (std::vector<UINT>{kCut, ID_SEPARATOR}));
}
} // namespace
} // namespace toolbar_customize_test

// The main window's tool bars: their answers to the customising notifications, the button
// texts from the commands' strings, the layout report, and a floating bar without a close box.
#include "korvo/screens/WBaseToolBar.h"

#include "korvo/screens/PageViewLinks.h"
#include "lang/Resource.h"

#include "platform/ui/FrameWnd.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/MiniFrameWnd.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"
#include "platform/ui/WindowStyles.h"
#include "tests/support/EnglishLanguage.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Checks a tool bar on a real frame window by calling it directly and looking at its answers. The
// fixture gives the bar its visible buttons and, separately, the table of buttons offered for
// customising; Send hands a notification to the bar and returns both the handled flag and the
// answer. The layout test installs a counting link in place of the main window's, and the last
// test follows the bar from docked to floating.
class LayoutLink : public PageViewFrameLink
{
public:
    void SetWindowLayoutChanged() override { ++changes; }
    int changes = 0;
};

class WBaseToolBarTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Loaded before any test runs, because the button texts are compared with strings from
        // this library.
        korvo::test::LoadEnglishLanguageLibrary();
        frame = new CFrameWnd;
        ASSERT_TRUE(frame->Create(nullptr, "Bars", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 500, 300)));
        ASSERT_TRUE(bar.CreateEx(frame, TBSTYLE_FLAT | CCS_ADJUSTABLE, WS_CHILD | WS_VISIBLE | CBRS_TOP));
        // The separator takes a place of its own here, so the elbow line button is third on the
        // bar but has index 1 in the table below.
        const UINT ids[] = {ID_TOOL_LINE, ID_SEPARATOR, ID_TOOL_ELBOW_LINE};
        ASSERT_TRUE(bar.SetButtons(ids, 3));
        bar.m_pButtons = new TBBUTTON[2]{{0, ID_TOOL_LINE, TBSTATE_ENABLED, TBSTYLE_BUTTON, {}, 0, 0},
                                         {1, ID_TOOL_ELBOW_LINE, TBSTATE_ENABLED, TBSTYLE_BUTTON, {}, 0, 0}};
        // Must equal the length of the table, since it bounds the item numbers: with 2 entries,
        // item 2 is already refused.
        bar.m_nButtons = 2;
    }
    void TearDown() override
    {
        bar.DestroyWindow();
        frame->DestroyWindow();
        AfxPumpWaitingMessages();
    }

    // The notification as the bar's control sends it: handled, and the answer.
    std::pair<BOOL, LRESULT> Send(UINT code, NMTOOLBAR& notify)
    {
        // Starts as FALSE, so a TRUE can only have been set by the bar.
        BOOL handled = FALSE;
        const LRESULT answer = bar.SendCustomizeNotify(code, notify, &handled);
        return {handled, answer};
    }

    CFrameWnd* frame = nullptr;
    CWBaseToolBar bar;
};

TEST_F(WBaseToolBarTest, EveryButtonMayGoInOrOutAndTheTextsAreTheCommandsFirstLines)
{
    struct Case
    {
        UINT code;
        BOOL handled;
        LRESULT answer;
    };
    // Queries and the reset are answered with 1 and the plain notices with 0. TBN_BEGINDRAG is the
    // one code here that the bar leaves unhandled.
    const Case cases[] = {
        {TBN_QUERYINSERT, TRUE, 1},   {TBN_QUERYDELETE, TRUE, 1}, {TBN_RESET, TRUE, 1},
        {TBN_ENDDRAG, TRUE, 0},       {TBN_BEGINADJUST, TRUE, 0}, {TBN_ENDADJUST, TRUE, 0},
        {TBN_TOOLBARCHANGE, TRUE, 0}, {TBN_CUSTHELP, TRUE, 0},    {TBN_BEGINDRAG, FALSE, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.code);
        NMTOOLBAR notify{};
        const auto [handled, answer] = Send(c.code, notify);
        EXPECT_EQ(handled, c.handled);
        EXPECT_EQ(answer, c.answer);
    }

    char text[64] = {};
    NMTOOLBAR ask{};
    ask.iItem = 1;
    ask.pszText = text;
    ask.cchText = sizeof text;
    EXPECT_EQ(Send(TBN_GETBUTTONINFO, ask), (std::pair<BOOL, LRESULT>{TRUE, 1}));
    EXPECT_EQ(ask.tbButton.idCommand, ID_TOOL_ELBOW_LINE);
    EXPECT_EQ(ask.tbButton.iBitmap, 1);
    CString full;
    full.LoadString(ID_TOOL_ELBOW_LINE);
    // Makes sure there is a line break with text before it; otherwise the comparison below would
    // not test the cut at the first line.
    ASSERT_GE(full.Find('\n'), 1);
    EXPECT_EQ(std::string(text), std::string(full.Left(full.Find('\n')).GetString()));

    // A buffer too small gets what fits, ended.
    char small[5] = {'x', 'x', 'x', 'x', 'x'};
    ask.iItem = 0;
    ask.pszText = small;
    ask.cchText = sizeof small;
    EXPECT_EQ(Send(TBN_GETBUTTONINFO, ask).second, 1);
    EXPECT_EQ(std::string(small), "Draw");

    // Past the offered buttons: 0, and the text is left alone.
    ask.iItem = 2;
    EXPECT_EQ(Send(TBN_GETBUTTONINFO, ask), (std::pair<BOOL, LRESULT>{TRUE, 0}));
    ask.iItem = -1;
    EXPECT_EQ(Send(TBN_GETBUTTONINFO, ask).second, 0);
}

TEST_F(WBaseToolBarTest, ALayoutChangeIsReportedOnlyWhenTheBarReportsThem)
{
    LayoutLink link;
    // The link stays installed until the end of the test, and is declared after the object it
    // points to so that it is removed first.
    CSeam<PageViewFrameLink>::CScoped installed(&link);
    bar.CalcDynamicLayout(-1, 0x2);
    EXPECT_EQ(link.changes, 0);
    bar.m_bReportLayout = TRUE;
    // Even with reporting on, a call with a length of 100 counts nothing; the same call with -1
    // does.
    bar.CalcDynamicLayout(100, 0x2);
    EXPECT_EQ(link.changes, 0);
    bar.CalcDynamicLayout(-1, 0x2);
    EXPECT_EQ(link.changes, 1);
}

TEST_F(WBaseToolBarTest, AFloatingBarHasNoCloseBox)
{
    // Both the bar and the frame have to allow docking before the bar can be docked, and it is
    // then floated from there.
    bar.EnableDocking(CBRS_ALIGN_ANY);
    frame->EnableDocking(CBRS_ALIGN_ANY);
    frame->DockControlBar(&bar);
    frame->FloatControlBar(&bar, CPoint(100, 100));
    AfxPumpWaitingMessages();
    ASSERT_TRUE(bar.IsFloating());
    // A floating bar sits in a dock bar, which sits in the mini frame, hence two steps up. A
    // missing parent gives null and fails the check below.
    CWnd* floating = bar.GetParent() ? bar.GetParent()->GetParent() : nullptr;
    ASSERT_NE(dynamic_cast<CMiniDockFrameWnd*>(floating), nullptr);
    // The close box of a caption comes with WS_SYSMENU, so the style is tested instead of the
    // picture.
    EXPECT_EQ(floating->GetStyle() & WS_SYSMENU, 0u);
}
} // namespace

// The cancel dialog of long operations: the parent is disabled while it is open, Cancel and
// the owner's end enable it again, the Cancel button follows its switch, and system commands
// follow the rules the main window installs.
#include "korvo/util/Yield.h"


#include "platform/ui/MessageLoop.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"

#include "tests/support/EnglishLanguage.h"

#include <gtest/gtest.h>


namespace
{
class YieldTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        korvo::test::LoadEnglishLanguageLibrary();
        ASSERT_TRUE(parent.CreateEx(0, nullptr, "Operation", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                    CRect(10, 10, 400, 300), nullptr, 0));
    }
    void TearDown() override
    {
        if (::IsWindow(parent.m_hWnd))
            parent.DestroyWindow();
        AfxPumpWaitingMessages();
    }

    CString DialogText(CYield& yield)
    {
        CString text;
        yield.m_pDialog->GetDlgItemText(CCancelDlg::kTextId, text);
        return text;
    }

    CWnd parent;
};

TEST_F(YieldTest, CancelClearsTheOpenFlagAndEnablesTheParent)
{
    CYield yield(&parent, TRUE, TRUE);
    ASSERT_TRUE(yield.m_open);
    EXPECT_FALSE(parent.IsWindowEnabled());
    EXPECT_TRUE(yield.m_pDialog->IsWindowVisible());
    yield.SetText("Connecting station 3");
    EXPECT_EQ(DialogText(yield), CString("Connecting station 3"));

    // The user presses Cancel; the operation sees it after its next pump.
    yield.m_pDialog->PostMessage(WM_COMMAND, IDCANCEL, 0);
    EXPECT_TRUE(yield.m_open);
    yield.PumpMessages();
    EXPECT_FALSE(yield.m_open);
    EXPECT_TRUE(parent.IsWindowEnabled());
    EXPECT_FALSE(::IsWindow(yield.m_pDialog->m_hWnd));
    // Afterwards nothing touches the dialog any more.
    yield.SetText("late");
    yield.EnableCancel(TRUE);
    yield.PumpMessages();
}

TEST_F(YieldTest, EndingWhileOpenCancelsTheDialogAndEnablesTheParent)
{
    {
        CYield yield(&parent, FALSE, TRUE);
        EXPECT_FALSE(parent.IsWindowEnabled());
        EXPECT_FALSE(yield.m_pDialog->IsWindowVisible());
    }
    EXPECT_TRUE(parent.IsWindowEnabled());
}

TEST_F(YieldTest, TheCancelButtonFollowsItsSwitch)
{
    CYield yield(&parent, TRUE, FALSE);
    CWnd* cancel = yield.m_pDialog->GetDlgItem(IDCANCEL);
    ASSERT_NE(cancel, nullptr);
    EXPECT_FALSE(cancel->IsWindowEnabled());
    yield.EnableCancel(TRUE);
    EXPECT_TRUE(cancel->IsWindowEnabled());
    yield.EnableCancel(FALSE);
    EXPECT_FALSE(cancel->IsWindowEnabled());
}

// System commands of the dialog go by the rules the main window installs: closing by the
// right to close, everything else but scrolling and the menu keys by the right to arrange.
class FakeWindowRules : public YieldWindowRules
{
public:
    BOOL MayCloseProgram() const override { return mayClose; }
    BOOL MayArrangeMainWindow() const override { return mayArrange; }
    BOOL mayClose = TRUE;
    BOOL mayArrange = TRUE;
};

TEST_F(YieldTest, SystemCommandsFollowTheInstalledRules)
{
    FakeWindowRules rules;
    CSeam<const YieldWindowRules>::CScoped installed(&rules);
    const struct
    {
        BOOL mayClose;
        BOOL mayArrange;
        UINT command;
        bool carriedOut;
    } cases[] = {
        {FALSE, TRUE, SC_CLOSE, false},    {TRUE, FALSE, SC_CLOSE, true},      {TRUE, FALSE, SC_MINIMIZE, false},
        {FALSE, TRUE, SC_MINIMIZE, true},  {FALSE, FALSE, SC_KEYMENU, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.command << " close " << c.mayClose << " arrange " << c.mayArrange);
        rules.mayClose = c.mayClose;
        rules.mayArrange = c.mayArrange;
        CYield yield(&parent, TRUE, TRUE);
        if (c.command == SC_KEYMENU)
        {
            // The menu keys always reach the dialog: it stays open and usable.
            yield.m_pDialog->SendMessage(WM_SYSCOMMAND, c.command, 0);
            AfxPumpWaitingMessages();
            EXPECT_TRUE(yield.m_open);
            continue;
        }
        yield.m_pDialog->SendMessage(WM_SYSCOMMAND, c.command, 0);
        AfxPumpWaitingMessages();
        const bool closed = !::IsWindow(yield.m_pDialog->m_hWnd) || !yield.m_open;
        const bool minimised = ::IsWindow(yield.m_pDialog->m_hWnd) && yield.m_pDialog->IsIconic();
        EXPECT_EQ(c.command == SC_CLOSE ? closed : minimised, c.carriedOut);
    }
}

TEST(YieldWindowRulesTest, AScopedInstallRestoresWhatWasThere)
{
    FakeWindowRules outer;
    FakeWindowRules inner;
    const YieldWindowRules* before = CSeam<const YieldWindowRules>::Install(&outer);
    {
        CSeam<const YieldWindowRules>::CScoped scoped(&inner);
        EXPECT_EQ(CSeam<const YieldWindowRules>::Install(&inner), &inner);
    }
    EXPECT_EQ(CSeam<const YieldWindowRules>::Install(before), &outer);
}
} // namespace

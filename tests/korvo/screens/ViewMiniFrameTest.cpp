// The floating window of a template instance: its size from the page, its view, the marks it
// keeps on its opener, the modal hold on the main window, and that every way it ends clears
// them.
#include "tests/korvo/screens/PageViewFixture.h"

#include "korvo/model/MainFrameState.h"
#include "korvo/objects/SwitchTemplate.h"
#include "korvo/screens/ViewMiniFrame.h"

#include "platform/ui/KeyState.h"
#include "platform/ui/SystemMetrics.h"
#include "platform/ui/VirtualKeys.h"
#include "tests/support/Screenshot.h"

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace page_view_test
{
namespace
{
// Opens real floating windows, sends them the messages a user or the run stop would cause, and
// checks what is left on the opener, the template page, the document and the owner window. SetUp
// turns the run state on and adds a template page and an instance page to the base fixture's
// document. OpenInstance creates the frame and reads it back through the opener, so a frame that
// failed to register there shows up as null. After each message that may end a window the queue is
// pumped before the marks are read. A test ends its own window, because the frame holds pointers
// into the fixture.
class ViewMiniFrameTest : public PageViewTest
{
protected:
    void SetUp() override
    {
        // The base part goes first, because the pages below are added to its document.
        PageViewTest::SetUp();
        GetMainFrameState().m_runFlag = 1;
        GetMainFrameState().m_accessLevel = 0;
        templatePage = doc.AddPage("Valve", RECT{0, 0, 300, 200});
        templatePage->m_nFlags = COnePage::kTemplate | COnePage::kSingleInstance;
        instance = doc.AddPage("Valve 1", RECT{0, 0, 300, 200});
        // The item covers 280 x 180 of the 300 x 200 page, which gives the screenshot a blue area
        // with a margin of 10 on each side.
        instance->AddItem(MakeItem(RECT{10, 10, 290, 190}, RGB(0, 0, 200)));
    }
    void TearDown() override
    {
        PageViewTest::TearDown();
        // The main frame state is global and outlives the fixture, so both values changed in SetUp
        // are set again for whatever test runs next.
        GetMainFrameState().m_runFlag = 0;
        GetMainFrameState().m_accessLevel = CMainFrameState::kLevelAfterStart;
    }
    // The default rectangle is 300 x 200 (400 - 100 by 300 - 100), the same size as the instance
    // page.
    CViewMiniFrame* OpenInstance(BOOL modal, BOOL fixed, RECT rect = {100, 100, 400, 300})
    {
        // The result of new is dropped on purpose: the tests get the window from the opener, and
        // end it with WM_CLOSE or DestroyWindow instead of delete.
        new CViewMiniFrame(main, main, 1, "Valve 1", rect.left, rect.top, rect.right, rect.bottom, modal,
                           fixed, templatePage, &opener);
        AfxPumpWaitingMessages();
        // The cast keeps a null pointer null, so callers check the result with ASSERT_NE before
        // they use it.
        return static_cast<CViewMiniFrame*>(opener.GetInstanceWindow());
    }

    COnePage* templatePage = nullptr;
    COnePage* instance = nullptr;
    // A member and not a local of OpenInstance, because the frame is given its address and has to
    // clear its marks when it ends.
    CSwitchTemplate opener;
};
} // namespace

TEST_F(ViewMiniFrameTest, TheWindowShowsTheInstanceAndMarksItsOpener)
{
    CViewMiniFrame* frame = OpenInstance(FALSE, FALSE);
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(opener.HasOpenInstance());
    EXPECT_EQ(templatePage->m_bOpen, 1);
    ASSERT_NE(frame->m_pView, nullptr);
    EXPECT_EQ(frame->m_pView->GetDlgCtrlID(), static_cast<int>(CViewMiniFrame::kViewId));
    EXPECT_EQ(frame->m_pView->m_pPage, instance);
    // The client area asked for is the page + 2, but the window never grows past the page's
    // size (its largest tracking size).
    CRect window;
    frame->GetWindowRect(&window);
    EXPECT_EQ(window.Size(), CSize(300, 200));
    // Zeroed first, so the 300 and 200 expected below can only come from the window's own answer.
    MINMAXINFO info{};
    frame->SendMessage(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(info.ptMaxTrackSize.x, 300);
    EXPECT_EQ(info.ptMaxTrackSize.y, 200);
    // A window that is not fixed may be made smaller than its page; the modal test below, with the
    // fixed flag set, expects the minimum to equal the maximum.
    EXPECT_NE(info.ptMinTrackSize.x, 300);
    Paint(frame->m_pView);
    korvo::test::SaveScreenshot(frame->m_hWnd, "template_instance_window.png");
    EXPECT_TRUE(::IsWindowEnabled(main->m_hWnd));

    frame->SendMessage(WM_CLOSE);
    AfxPumpWaitingMessages();
    EXPECT_FALSE(opener.HasOpenInstance());
    EXPECT_EQ(opener.GetInstanceWindow(), nullptr);
    EXPECT_EQ(templatePage->m_bOpen, 0);
    // The instance page left the document with its window.
    EXPECT_EQ(doc.removes, 1);
}

TEST_F(ViewMiniFrameTest, AModalInstanceHoldsTheMainWindowUntilItEndsHoweverItEnds)
{
    // WM_CLOSE passes through the close handling, while DestroyWindow sends no WM_CLOSE. The
    // second pass therefore fails if the marks or the hold on the main window are released in the
    // close handling alone.
    for (bool byClose : {true, false})
    {
        SCOPED_TRACE(byClose ? "closed" : "destroyed by run stop");
        // The instance page leaves the document with its window, so the second pass has to add it
        // again before it can open another.
        if (doc.pages.GetSize() < 2)
            instance = doc.AddPage("Valve 1", RECT{0, 0, 300, 200});
        CViewMiniFrame* frame = OpenInstance(TRUE, TRUE);
        ASSERT_NE(frame, nullptr);
        EXPECT_FALSE(::IsWindowEnabled(main->m_hWnd));
        MINMAXINFO info{};
        frame->SendMessage(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
        EXPECT_EQ(info.ptMinTrackSize.x, 300);
        EXPECT_EQ(info.ptMinTrackSize.y, 200);
        // Without the sizing border the user has no edge to drag, which agrees with the equal
        // minimum and maximum sizes.
        EXPECT_FALSE(frame->GetStyle() & WS_THICKFRAME);
        if (byClose)
            frame->SendMessage(WM_CLOSE);
        else
            frame->DestroyWindow();
        AfxPumpWaitingMessages();
        EXPECT_TRUE(::IsWindowEnabled(main->m_hWnd));
        EXPECT_EQ(opener.GetInstanceWindow(), nullptr);
        EXPECT_FALSE(opener.HasOpenInstance());
        EXPECT_EQ(templatePage->m_bOpen, 0);
    }
}

TEST_F(ViewMiniFrameTest, AWindowLargerThanTheScreenIsCutToIt)
{
    const int screenWidth = ::GetSystemMetrics(SM_CXSCREEN);
    const int screenHeight = ::GetSystemMetrics(SM_CYSCREEN);
    // On a screen of 1920 x 1080 this asks for a right edge at 4040 and a bottom edge at 2360, so
    // both the size and the position have to be corrected.
    CViewMiniFrame* frame =
        OpenInstance(FALSE, FALSE, RECT{200, 200, 200 + 2 * screenWidth, 200 + 2 * screenHeight});
    ASSERT_NE(frame, nullptr);
    CRect window;
    frame->GetWindowRect(&window);
    EXPECT_LE(window.Width(), screenWidth);
    EXPECT_LE(window.Height(), screenHeight);
    EXPECT_GE(window.left, 0);
    EXPECT_LE(window.right, screenWidth);
    frame->DestroyWindow();
    AfxPumpWaitingMessages();
}

TEST_F(ViewMiniFrameTest, TheSystemMenuClosesOnlyWithTheRightToNavigatePages)
{
    CViewMiniFrame* frame = OpenInstance(FALSE, FALSE);
    ASSERT_NE(frame, nullptr);
    // The handle is kept because the frame object may be gone after a close, whereas IsWindow can
    // still be asked about the handle.
    const HWND window = frame->m_hWnd;
    CMainFrameState& state = GetMainFrameState();
    state.m_accessLevel = 2;
    // Both rights start at 0 and just the navigation right is raised before the second try, so
    // that right alone accounts for the different outcome.
    state.GetLevelRecord(2)->rights[CMainFrameState::kRightArrangePageWindows] = 0;
    state.GetLevelRecord(2)->rights[CMainFrameState::kRightNavigatePages] = 0;
    frame->SendMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
    AfxPumpWaitingMessages();
    EXPECT_TRUE(::IsWindow(window));
    state.GetLevelRecord(2)->rights[CMainFrameState::kRightNavigatePages] = 1;
    frame->SendMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
    AfxPumpWaitingMessages();
    EXPECT_FALSE(::IsWindow(window));
    EXPECT_EQ(opener.GetInstanceWindow(), nullptr);
    // The level record belongs to the global state, and TearDown resets the level but not the
    // rights.
    state.GetLevelRecord(2)->rights[CMainFrameState::kRightNavigatePages] = 0;
}
namespace
{
// The window an instance floats over, recording the system commands it is given.
class RecordingOwner : public CFrameWnd
{
public:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_SYSCOMMAND)
        {
            // Windows uses the low four bits of wParam internally, so they are masked off before
            // the command is compared. SC_CLOSE with lParam 0 is recorded as "61536/0".
            commands.push_back(std::to_string(wParam & 0xFFF0) + "/" + std::to_string(lParam));
            // The command stops here, because default handling could close the owner or start a
            // menu loop in the middle of the cases.
            return 0;
        }
        return CFrameWnd::WindowProc(message, wParam, lParam);
    }
    std::vector<std::string> commands;
};

// Keys held down for the scope, as the keyboard state of the message being handled.
class HeldKeys
{
public:
    // The high bit of a key's entry marks it as down for GetKeyState. The change is made on a
    // copy, so m_before still holds the state that the destructor restores.
    explicit HeldKeys(std::initializer_list<int> keys)
    {
        ::GetKeyboardState(m_before);
        BYTE state[256];
        std::memcpy(state, m_before, sizeof(state));
        for (int key : keys)
            state[key] |= 0x80;
        ::SetKeyboardState(state);
    }
    ~HeldKeys() { ::SetKeyboardState(m_before); }
    HeldKeys(const HeldKeys&) = delete;
    HeldKeys& operator=(const HeldKeys&) = delete;

private:
    BYTE m_before[256]{};
};
} // namespace

TEST_F(ViewMiniFrameTest, AltF4AndTheMenuKeysGoToTheWindowItFloatsOver)
{
    auto* owner = new RecordingOwner;
    ASSERT_TRUE(owner->Create(nullptr, "Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 500, 400)));
    // SC_CLOSE goes to the owner when Alt and F4 are both down, and otherwise closes the frame
    // itself. SC_KEYMENU is passed on when lParam carries a character ('f' is 102) and dropped
    // when it is 0.
    const struct
    {
        const char* name;
        std::initializer_list<int> keys;
        UINT command;
        LPARAM lParam;
        const char* ownerGets; // empty: nothing
        bool frameCloses;
    } cases[] = {
        {"Alt+F4", {VK_MENU, VK_F4}, SC_CLOSE, 0, "61536/0", false},
        {"the system menu's Close", {}, SC_CLOSE, 0, "", true},
        {"Close with F4 alone", {VK_F4}, SC_CLOSE, 0, "", true},
        {"the menu key with a key", {VK_MENU}, SC_KEYMENU, 'f', "61696/102", false},
        {"the menu key from Alt+Tab", {}, SC_KEYMENU, 0, "", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (doc.pages.GetSize() < 2)
            instance = doc.AddPage("Valve 1", RECT{0, 0, 300, 200});
        owner->commands.clear();
        new CViewMiniFrame(owner, owner, 1, "Valve 1", 100, 100, 400, 300, FALSE, FALSE, templatePage,
                           &opener);
        AfxPumpWaitingMessages();
        auto* frame = static_cast<CViewMiniFrame*>(opener.GetInstanceWindow());
        ASSERT_NE(frame, nullptr);
        const HWND window = frame->m_hWnd;
        {
            // SendMessage returns after the command is handled, so the inner scope releases the
            // keys before the queue is pumped and later messages see the real keyboard.
            HeldKeys held(c.keys);
            frame->SendMessage(WM_SYSCOMMAND, c.command, c.lParam);
        }
        AfxPumpWaitingMessages();
        EXPECT_EQ(owner->commands,
                  *c.ownerGets ? std::vector<std::string>{c.ownerGets} : std::vector<std::string>{});
        EXPECT_EQ(::IsWindow(window) == FALSE, c.frameCloses);
        // Three of the five cases leave the window open; it is ended here so that the next case
        // starts with a free opener.
        if (::IsWindow(window))
            frame->DestroyWindow();
        AfxPumpWaitingMessages();
    }
    // F6 gives the keyboard to the window it floats over.
    if (doc.pages.GetSize() < 2)
        instance = doc.AddPage("Valve 1", RECT{0, 0, 300, 200});
    new CViewMiniFrame(owner, owner, 1, "Valve 1", 100, 100, 400, 300, FALSE, FALSE, templatePage, &opener);
    AfxPumpWaitingMessages();
    auto* frame = static_cast<CViewMiniFrame*>(opener.GetInstanceWindow());
    ASSERT_NE(frame, nullptr);
    // The focus starts inside the floating window, so finding it on the owner afterwards proves
    // that the command moved it.
    frame->m_pView->SetFocus();
    frame->SendMessage(WM_SYSCOMMAND, SC_NEXTWINDOW, VK_F6);
    EXPECT_EQ(::GetFocus(), owner->m_hWnd);
    // The frame goes before the owner, whose pointer it was given.
    frame->DestroyWindow();
    owner->DestroyWindow();
    AfxPumpWaitingMessages();
}

TEST_F(ViewMiniFrameTest, AModalLoopOfTheWindowKeepsTheRunCycleTurning)
{
    CViewMiniFrame* frame = OpenInstance(FALSE, FALSE);
    ASSERT_NE(frame, nullptr);
    frame->SendMessage(WM_ENTERIDLE, MSGF_MENU, 0);
    EXPECT_EQ(frameLink.runSlices, 1);
    // With the run flag off the same idle message must add no slice, so the count stays at 1.
    GetMainFrameState().m_runFlag = 0;
    frame->SendMessage(WM_ENTERIDLE, MSGF_MENU, 0);
    EXPECT_EQ(frameLink.runSlices, 1);
    frame->DestroyWindow();
    AfxPumpWaitingMessages();
}
} // namespace page_view_test

// Window objects: own and temporary objects of a handle, attaching and subclassing (the
// map first, then the window's former procedure), PreCreateWindow and PostNcDestroy for
// objects that delete themselves, the destructor, exceptions that a handler lets out,
// messages to descendants and centring.
#include "platform/ui/Wnd.h"

#include "platform/base/Exception.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/WinApp.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowClass.h"
#include "platform/ui/WindowMessage.h"
#include "platform/ui/WindowStyles.h"
#include "tests/platform/ui/MessageLog.h"

#include <gtest/gtest.h>

namespace wnd_test
{
using korvo::test::CLoggingWnd;
using korvo::test::LoggedMessage;

// The default window procedure gives this message no meaning and returns 0 for it, so any other
// reply must come from code in this test.
constexpr UINT kAsk = WM_APP + 3;

int g_rawProcCalls = 0;

// The reply carries the question back, offset by 100: 4 gives 104. That tells an answer from here
// apart from the 1 that CAnswering gives, and the counter shows whether the message got this far.
LRESULT RawProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == kAsk)
    {
        ++g_rawProcCalls;
        return 100 + static_cast<LRESULT>(wParam);
    }
    return ::DefWindowProc(hwnd, message, wParam, lParam);
}

class CAnswering : public CWnd
{
protected:
    LRESULT OnAsk(WPARAM wParam, LPARAM)
    {
        // Odd questions are answered here, even ones by the window's own procedure.
        if (wParam % 2)
            return 1;
        // Takes no arguments because it passes on the message now being handled, parameters
        // included, to the procedure the window had before. With wParam 4 the result is RawProc's
        // 104.
        return Default();
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CAnswering, CWnd)
ON_MESSAGE(kAsk, OnAsk)
END_MESSAGE_MAP()

TEST(WndTest, TemporaryAndOwnObjectsOfAHandle)
{
    const HWND hwnd = ::CreateWindowEx(0, kDefaultWindowClassName, "raw", WS_POPUP, 0, 0, 10, 10, nullptr,
                                       nullptr, nullptr, nullptr);
    ASSERT_NE(hwnd, nullptr);
    CWnd* temporary = CWnd::FromHandle(hwnd);
    ASSERT_NE(temporary, nullptr);
    EXPECT_EQ(CWnd::FromHandle(hwnd), temporary); // the same one while the window lives
    EXPECT_EQ(CWnd::FromHandlePermanent(hwnd), nullptr);
    EXPECT_EQ(temporary->m_hWnd, hwnd);

    CWnd own;
    // A temporary object for the handle does not stop this. A permanent one does: while own holds
    // the window, the same call on second fails.
    ASSERT_TRUE(own.Attach(hwnd));
    EXPECT_EQ(CWnd::FromHandle(hwnd), &own);
    EXPECT_EQ(CWnd::FromHandlePermanent(hwnd), &own);
    CWnd second;
    EXPECT_FALSE(second.Attach(hwnd));
    // Giving the handle back leaves own with no window, so its destructor will not destroy one.
    EXPECT_EQ(own.Detach(), hwnd);
    EXPECT_EQ(CWnd::FromHandlePermanent(hwnd), nullptr);

    EXPECT_EQ(CWnd::FromHandle(nullptr), nullptr);
    // A value that is no window's handle yields null instead of a new temporary object.
    EXPECT_EQ(CWnd::FromHandle(reinterpret_cast<HWND>(0x999)), nullptr);
    ::DestroyWindow(hwnd);
    EXPECT_EQ(CWnd::FromHandle(hwnd), nullptr);
}

TEST(WndTest, SubclassingPutsTheMapBeforeTheWindowsProcedure)
{
    WNDCLASS wc{};
    wc.lpfnWndProc = RawProc;
    wc.lpszClassName = "RawAnswers";
    ::RegisterClass(&wc);
    const HWND hwnd =
        ::CreateWindowEx(0, "RawAnswers", "raw", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(hwnd, nullptr);
    // The counter is global, so it starts from zero here whatever ran earlier in the process.
    g_rawProcCalls = 0;
    CAnswering object;
    ASSERT_TRUE(object.SubclassWindow(hwnd));
    // 3 is odd, so the map's handler answers and RawProc never sees it. The 4 that follows is even
    // and goes through, which is why the count ends at exactly 1.
    EXPECT_EQ(::SendMessage(hwnd, kAsk, 3, 0), 1);
    EXPECT_EQ(::SendMessage(hwnd, kAsk, 4, 0), 104);
    EXPECT_EQ(g_rawProcCalls, 1);
    // Puts the former procedure back as well as letting go of the handle: the same question, 3,
    // now gets 103 where it got 1 before.
    EXPECT_EQ(object.UnsubclassWindow(), hwnd);
    EXPECT_EQ(::SendMessage(hwnd, kAsk, 3, 0), 103);

    // A window made by a CWnd of that class works the same way.
    CAnswering made;
    ASSERT_TRUE(made.CreateEx(0, "RawAnswers", "made", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    EXPECT_EQ(made.SendMessage(kAsk, 5), 1);
    EXPECT_EQ(made.SendMessage(kAsk, 6), 106);
    ::DestroyWindow(hwnd);
}

// Deletes itself after its last message, as frames and views do.
class CSelfDeleting : public CWnd
{
public:
    // The flag belongs to the caller and must outlive the object, since the destructor writes
    // through this pointer.
    explicit CSelfDeleting(bool* deleted) : m_deleted(deleted) {}
    ~CSelfDeleting() override { *m_deleted = true; }
    // Edits to cs take effect on the window that is then made, so the caller's "name" becomes
    // "renamed". Returning FALSE stops the creation.
    BOOL PreCreateWindow(CREATESTRUCT& cs) override
    {
        cs.style |= WS_BORDER;
        cs.lpszName = "renamed";
        return refuse ? FALSE : CWnd::PreCreateWindow(cs);
    }
    // Requires an object made with new, and nothing may touch the object once this returns.
    void PostNcDestroy() override { delete this; }
    bool refuse = false;

private:
    bool* m_deleted;
};

TEST(WndTest, PreCreateWindowAndObjectsThatDeleteThemselves)
{
    bool deleted = false;
    auto* wnd = new CSelfDeleting(&deleted);
    ASSERT_TRUE(wnd->CreateEx(0, nullptr, "name", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    // Copied now because wnd dangles as soon as the window is destroyed.
    const HWND hwnd = wnd->m_hWnd;
    EXPECT_TRUE(wnd->GetStyle() & WS_BORDER);
    char text[16];
    wnd->GetWindowText(text, sizeof text);
    EXPECT_STREQ(text, "renamed");
    ::DestroyWindow(hwnd);
    EXPECT_TRUE(deleted);

    // Refused before the window exists: the object is let go the same way.
    deleted = false;
    wnd = new CSelfDeleting(&deleted);
    wnd->refuse = true;
    // The object is already deleted when this returns, so only the flag may be looked at, not wnd.
    EXPECT_FALSE(wnd->CreateEx(0, nullptr, "name", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    EXPECT_TRUE(deleted);
}

TEST(WndTest, TheDestructorDestroysTheWindowItStillHas)
{
    HWND hwnd;
    {
        CWnd wnd;
        ASSERT_TRUE(wnd.CreateEx(0, nullptr, "scoped", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
        hwnd = wnd.m_hWnd;
        EXPECT_TRUE(::IsWindow(hwnd));
    }
    EXPECT_FALSE(::IsWindow(hwnd));
}

// A control object that its owner deletes while the control is being destroyed.
class CGoingEarly : public CWnd
{
public:
    explicit CGoingEarly(int* destroys) : m_destroys(destroys) {}

protected:
    // After the delete no member may be used and Default() may not be called, so the count is
    // raised first, through a pointer to the test's own variable.
    void OnDestroy()
    {
        ++*m_destroys;
        delete this;
    }
    DECLARE_MESSAGE_MAP()

private:
    int* m_destroys;
};

BEGIN_MESSAGE_MAP(CGoingEarly, CWnd)
ON_WM_DESTROY()
END_MESSAGE_MAP()

TEST(WndTest, AnObjectDeletedDuringItsWindowsDestructionLetsGoOfTheWindow)
{
    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, "parent", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr));
    int destroys = 0;
    auto* early = new CGoingEarly(&destroys);
    ASSERT_TRUE(early->Create(WC_BUTTON, "button", WS_CHILD | WS_VISIBLE, CRect(0, 0, 50, 20), &parent, 5));
    const HWND hwnd = early->m_hWnd;
    ::DestroyWindow(hwnd);
    // The button's own procedure finished the destruction; the object was never asked again.
    EXPECT_EQ(destroys, 1);
    EXPECT_FALSE(::IsWindow(hwnd));
    EXPECT_EQ(CWnd::FromHandlePermanent(hwnd), nullptr);
}

TEST(WndTest, ALibraryExceptionFromAHandlerIsReportedAndEndsTheMessage)
{
    class CReportingApp : public CWinApp
    {
    public:
        CReportingApp() : CWinApp("Reporting") {}
        std::vector<UINT> reported;
        // WM_CREATE needs -1, which makes the creation fail; 0 would let the window come into
        // being. For other messages the 0 becomes the sender's result.
        LRESULT ProcessWndProcException(const CException& exception, const MSG* msg) override
        {
            reported.push_back(msg->message);
            return msg->message == WM_CREATE ? -1 : 0;
        }
    } app;
    CLoggingWnd wnd;
    wnd.answer = [](UINT message, WPARAM, LPARAM, LRESULT&) -> bool {
        if (message == WM_CREATE || message == kAsk)
            throw CNotSupportedException();
        return false;
    };
    EXPECT_FALSE(wnd.CreateEx(0, nullptr, "throws", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    CLoggingWnd other;
    other.answer = [](UINT message, WPARAM, LPARAM, LRESULT&) -> bool {
        if (message == kAsk)
            throw CNotSupportedException();
        return false;
    };
    ASSERT_TRUE(other.CreateEx(0, nullptr, "throws later", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    EXPECT_EQ(other.SendMessage(kAsk), 0);
    // One entry from each window, in order. The first never gets as far as kAsk because its
    // creation failed.
    EXPECT_EQ(app.reported, (std::vector<UINT>{WM_CREATE, kAsk}));
    other.DestroyWindow();
}

TEST(WndTest, MessagesToDescendantsAndCentring)
{
    // Declared before the windows that keep its address, so it is destroyed after them.
    std::vector<LoggedMessage> log;
    CLoggingWnd top(&log, "top");
    ASSERT_TRUE(top.CreateEx(0, nullptr, "top", WS_POPUP | WS_VISIBLE, 100, 100, 300, 200, nullptr, nullptr));
    CLoggingWnd a(&log, "a"), b(&log, "b");
    ASSERT_TRUE(a.Create(nullptr, "a", WS_VISIBLE, CRect(0, 0, 100, 100), &top, 1));
    ASSERT_TRUE(b.Create(nullptr, "b", WS_VISIBLE, CRect(0, 0, 50, 50), &a, 2));
    const HWND bare = ::CreateWindowEx(0, kDefaultWindowClassName, "bare", WS_CHILD, 0, 0, 5, 5, top.m_hWnd,
                                       nullptr, nullptr, nullptr);
    (void)bare;
    log.clear();
    // The fourth argument asks for all levels, so b is reached although it is a child of a, not of
    // top.
    top.SendMessageToDescendants(kAsk, 1, 0, TRUE, FALSE);
    EXPECT_EQ(CLoggingWnd::Messages(log, "a", {kAsk}).size(), 1u);
    EXPECT_EQ(CLoggingWnd::Messages(log, "b", {kAsk}).size(), 1u);
    // Without this the earlier kAsk entries would be counted again: a would show two and b one.
    log.clear();
    // Direct children only, and only those with a permanent object: a qualifies, while b is one
    // level too deep.
    top.SendMessageToDescendants(kAsk, 1, 0, FALSE, TRUE);
    EXPECT_EQ(CLoggingWnd::Messages(log, "a", {kAsk}).size(), 1u);
    EXPECT_TRUE(CLoggingWnd::Messages(log, "b", {kAsk}).empty());

    // A child centres on its parent.
    b.CenterWindow();
    CRect rect;
    b.GetWindowRect(&rect);
    // GetWindowRect gives screen coordinates; the expected values are relative to a's client area.
    // There, (100 - 50) / 2 = 25 on both axes.
    a.ScreenToClient(&rect);
    EXPECT_EQ(rect, CRect(25, 25, 75, 75));
    // A pop-up on its owner.
    CLoggingWnd popup(&log, "popup");
    ASSERT_TRUE(popup.CreateEx(0, nullptr, "popup", WS_POPUP, 0, 0, 100, 50, top.m_hWnd, nullptr));
    popup.CenterWindow();
    popup.GetWindowRect(&rect);
    // The owner covers 100 to 400 across and 100 to 300 down, so its centre is (250, 200). Half of
    // 100 by 50 to each side gives 200 to 300 and 175 to 225.
    EXPECT_EQ(rect, CRect(200, 175, 300, 225));
}
} // namespace wnd_test

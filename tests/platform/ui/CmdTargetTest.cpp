// Message maps and command routing: handlers found in the most derived map first and then in
// the base classes' maps, ranges and extended handlers that pass a command on, routing from
// a window to the application, control notifications, update handlers and the pass that
// enables what has a handler, commands an update handler has disabled, and registered
// message numbers.
#include "platform/ui/CmdTarget.h"

#include "platform/ui/MessageLoop.h"
#include "platform/ui/WinApp.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"
#include "platform/ui/Wnd.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace cmdtarget_test
{
constexpr UINT ID_FRAME_ONLY = 1000;
constexpr UINT ID_BOTH = 1001;
constexpr UINT ID_APP_ONLY = 1002;
constexpr UINT ID_NOBODY = 1003;
constexpr UINT ID_DISABLED = 1004;
constexpr UINT ID_RANGE_FIRST = 1100;
constexpr UINT ID_RANGE_LAST = 1115;
constexpr UINT ID_CONTROL = 50;
constexpr UINT NOTIFY_CHANGED = 0x300;

std::vector<std::string>* g_log = nullptr;

void Log(const std::string& text)
{
    g_log->push_back(text);
}

// What an update handler did to an item.
class CRecordingCmdUI : public CCmdUI
{
public:
    int enabled = -1;
    int checked = -1;
    std::string text;
    void Enable(BOOL on) override
    {
        enabled = on ? 1 : 0;
        m_bEnableChanged = TRUE;
    }
    void SetCheck(int check) override { checked = check; }
    void SetText(LPCSTR value) override { text = value; }
};

class CTestApp : public CWinApp
{
public:
    CTestApp() : CWinApp("RoutingApp") {}

protected:
    void OnAppOnly() { Log("app only"); }
    void OnBoth() { Log("app both"); }
    BOOL OnRecent(UINT id)
    {
        Log("app recent " + std::to_string(id));
        return TRUE;
    }
    void OnUpdateBoth(CCmdUI* ui) { ui->SetText("from app"); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CTestApp, CWinApp)
ON_COMMAND(ID_APP_ONLY, OnAppOnly)
ON_COMMAND(ID_BOTH, OnBoth)
ON_COMMAND_EX_RANGE(ID_RANGE_FIRST, ID_RANGE_LAST, OnRecent)
ON_UPDATE_COMMAND_UI(ID_BOTH, OnUpdateBoth)
END_MESSAGE_MAP()

// A window that routes what it does not handle to the application, as frames do.
class CBaseFrame : public CWnd
{
public:
    BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* info) override
    {
        if (CWnd::OnCmdMsg(id, code, extra, info))
            return TRUE;
        return AfxGetApp()->OnCmdMsg(id, code, extra, info);
    }

protected:
    void OnBaseRange(UINT id) { Log("base range " + std::to_string(id)); }
    void OnSize(UINT type, int cx, int cy) { Log("base size " + std::to_string(cx)); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CBaseFrame, CWnd)
ON_COMMAND_RANGE(ID_RANGE_FIRST, ID_RANGE_LAST, OnBaseRange)
ON_WM_SIZE()
END_MESSAGE_MAP()

UINT g_registered = ::RegisterWindowMessage("Korvo test message");

class CFrame : public CBaseFrame
{
public:
    bool disabled = true;

protected:
    void OnFrameOnly() { Log("frame only"); }
    void OnBoth() { Log("frame both"); }
    BOOL OnRecentFirst(UINT id)
    {
        Log("frame recent " + std::to_string(id));
        // Declines every other id: the next handler gets it.
        return (id % 2) == 0;
    }
    void OnDisabled() { Log("disabled ran"); }
    void OnUpdateFrameOnly(CCmdUI* ui) { ui->SetCheck(1); }
    void OnUpdateBoth(CCmdUI* ui)
    {
        ui->SetCheck(2);
        ui->ContinueRouting();
    }
    void OnUpdateDisabled(CCmdUI* ui) { ui->Enable(!disabled); }
    void OnControlChanged() { Log("control changed"); }
    LRESULT OnRegistered(WPARAM wParam, LPARAM lParam)
    {
        Log("registered " + std::to_string(wParam));
        return lParam + 1;
    }
    void OnSize(UINT type, int cx, int cy)
    {
        Log("frame size " + std::to_string(cx));
        CBaseFrame::OnSize(type, cx, cy);
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CFrame, CBaseFrame)
ON_COMMAND(ID_FRAME_ONLY, OnFrameOnly)
ON_COMMAND(ID_BOTH, OnBoth)
ON_COMMAND(ID_DISABLED, OnDisabled)
ON_COMMAND_EX_RANGE(ID_RANGE_FIRST, ID_RANGE_FIRST + 3, OnRecentFirst)
ON_UPDATE_COMMAND_UI(ID_FRAME_ONLY, OnUpdateFrameOnly)
ON_UPDATE_COMMAND_UI(ID_BOTH, OnUpdateBoth)
ON_UPDATE_COMMAND_UI(ID_DISABLED, OnUpdateDisabled)
ON_CONTROL(NOTIFY_CHANGED, ID_CONTROL, OnControlChanged)
ON_REGISTERED_MESSAGE(g_registered, OnRegistered)
ON_WM_SIZE()
END_MESSAGE_MAP()

// A registered message's variable that is filled only after the window got the number once.
UINT g_registeredLate = 0;

class CLateFrame : public CWnd
{
protected:
    LRESULT OnLate(WPARAM wParam, LPARAM) { return static_cast<LRESULT>(wParam) * 2; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CLateFrame, CWnd)
ON_REGISTERED_MESSAGE(g_registeredLate, OnLate)
END_MESSAGE_MAP()

class CmdTargetTest : public testing::Test
{
protected:
    void SetUp() override
    {
        g_log = &log;
        ASSERT_TRUE(frame.CreateEx(0, nullptr, "frame", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr));
        AfxPumpWaitingMessages();
        log.clear();
    }
    void TearDown() override
    {
        frame.DestroyWindow();
        g_log = nullptr;
    }
    LRESULT Command(UINT id, UINT code = 0, HWND control = nullptr)
    {
        return frame.SendMessage(WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(control));
    }

    std::vector<std::string> log;
    CTestApp app;
    CFrame frame;
};

TEST_F(CmdTargetTest, CommandsGoToTheFirstTargetWithAHandler)
{
    struct Case
    {
        UINT id;
        const char* expected; // nullptr: nobody
    };
    const Case cases[] = {
        {ID_FRAME_ONLY, "frame only"},
        {ID_BOTH, "frame both"},
        {ID_APP_ONLY, "app only"},
        {ID_NOBODY, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.id);
        log.clear();
        Command(c.id);
        if (c.expected)
        {
            EXPECT_EQ(log, (std::vector<std::string>{c.expected}));
        }
        else
        {
            EXPECT_TRUE(log.empty());
        }
    }
}

TEST_F(CmdTargetTest, RangesAndExtendedHandlersPassDeclinedCommandsOn)
{
    // Even ids: the frame's extended handler takes them. Odd ones in its range: declined,
    // so the base class's range handler gets them. Beyond its range: the base class at once.
    Command(ID_RANGE_FIRST);
    Command(ID_RANGE_FIRST + 1);
    Command(ID_RANGE_FIRST + 7);
    const std::vector<std::string> expected{"frame recent 1100", "frame recent 1101", "base range 1101",
                                            "base range 1107"};
    EXPECT_EQ(log, expected);

    // Directly on the application: its extended range.
    log.clear();
    EXPECT_TRUE(app.OnCmdMsg(ID_RANGE_LAST, CN_COMMAND, nullptr, nullptr));
    EXPECT_EQ(log, (std::vector<std::string>{"app recent 1115"}));
    EXPECT_FALSE(app.OnCmdMsg(ID_RANGE_LAST + 1, CN_COMMAND, nullptr, nullptr));
}

TEST_F(CmdTargetTest, UpdateHandlersSetTheStateAndHandlersEnableTheRest)
{
    struct Case
    {
        UINT id;
        int enabled;
        int checked;
        const char* text;
    };
    const Case cases[] = {
        {ID_FRAME_ONLY, 1, 1, ""},       // its update handler checks it; its handler enables it
        {ID_DISABLED, 0, -1, ""},        // its update handler disables it
        {ID_BOTH, 1, 2, "from app"},     // the frame's continues to the application's
        {ID_APP_ONLY, 1, -1, ""},        // no update handler, a command handler: enabled
        {ID_NOBODY, 0, -1, ""},          // nothing at all: disabled
        {ID_RANGE_FIRST + 5, 1, -1, ""}, // a range handler counts
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.id);
        CRecordingCmdUI ui;
        ui.m_nID = c.id;
        ui.DoUpdate(&frame, TRUE);
        EXPECT_EQ(ui.enabled, c.enabled);
        EXPECT_EQ(ui.checked, c.checked);
        EXPECT_EQ(ui.text, c.text);
    }
    // Without disabling, an item nobody handles is left as it is.
    CRecordingCmdUI ui;
    ui.m_nID = ID_NOBODY;
    EXPECT_FALSE(ui.DoUpdate(&frame, FALSE));
    EXPECT_EQ(ui.enabled, -1);
    // Nothing was executed by the update pass.
    EXPECT_TRUE(log.empty());
}

TEST_F(CmdTargetTest, AMenuCommandThatItsUpdateHandlerDisabledIsNotRun)
{
    Command(ID_DISABLED);
    EXPECT_TRUE(log.empty());
    frame.disabled = false;
    Command(ID_DISABLED, 1); // an accelerator
    EXPECT_EQ(log, (std::vector<std::string>{"disabled ran"}));
}

TEST_F(CmdTargetTest, ControlNotificationsAndUpdatesOfChildControls)
{
    CWnd control;
    ASSERT_TRUE(control.Create(nullptr, "edit", WS_VISIBLE, CRect(0, 0, 50, 20), &frame, ID_CONTROL));
    CWnd other;
    ASSERT_TRUE(other.Create(nullptr, "other", WS_VISIBLE, CRect(0, 30, 50, 50), &frame, ID_APP_ONLY));
    CWnd unhandled;
    ASSERT_TRUE(unhandled.Create(nullptr, "none", WS_VISIBLE, CRect(0, 60, 50, 80), &frame, ID_NOBODY));
    // The notification code of the control's message picks the entry.
    Command(ID_CONTROL, NOTIFY_CHANGED, control.m_hWnd);
    Command(ID_CONTROL, NOTIFY_CHANGED + 1, control.m_hWnd);
    EXPECT_EQ(log, (std::vector<std::string>{"control changed"}));

    // Controls take the state their commands' handlers give them.
    frame.UpdateDialogControls(&frame, TRUE);
    EXPECT_TRUE(other.IsWindowEnabled());
    EXPECT_FALSE(unhandled.IsWindowEnabled());
    char text[32];
    control.GetWindowText(text, sizeof text);
    EXPECT_STREQ(text, "edit");
}

TEST_F(CmdTargetTest, WindowMessagesFindTheMostDerivedEntryAndDefaultGoesOn)
{
    frame.MoveWindow(0, 0, 250, 200);
    // The derived handler runs and calls its base's, which calls the default processing.
    EXPECT_EQ(log, (std::vector<std::string>{"frame size 250", "base size 250"}));
}

TEST_F(CmdTargetTest, RegisteredMessagesAreFoundByTheirNumber)
{
    EXPECT_GE(g_registered, MAXINTATOM);
    EXPECT_EQ(::RegisterWindowMessage("KORVO TEST MESSAGE"), g_registered);
    EXPECT_NE(::RegisterWindowMessage("another"), g_registered);
    EXPECT_EQ(::RegisterWindowMessage(""), 0u);
    EXPECT_EQ(frame.SendMessage(g_registered, 3, 41), 42);
    EXPECT_EQ(log, (std::vector<std::string>{"registered 3"}));
}

TEST_F(CmdTargetTest, AnswersStayRightWhenAMessageComesAgainOrItsNumberIsRegisteredLater)
{
    // The same message twice: the derived entry both times.
    frame.MoveWindow(0, 0, 250, 200);
    frame.MoveWindow(0, 0, 260, 200);
    EXPECT_EQ(log, (std::vector<std::string>{"frame size 250", "base size 250", "frame size 260",
                                             "base size 260"}));
    CLateFrame late;
    ASSERT_TRUE(late.CreateEx(0, nullptr, "late", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr));
    const UINT number = ::RegisterWindowMessage("Korvo late test message");
    ASSERT_GE(number, MAXINTATOM);
    EXPECT_EQ(late.SendMessage(number, 5, 0), 0); // the variable holds no number yet
    g_registeredLate = number;
    EXPECT_EQ(late.SendMessage(number, 5, 0), 10);
    g_registeredLate = 0;
    late.DestroyWindow();
}

TEST_F(CmdTargetTest, PostedCommandsAreRoutedWhenTheLoopTakesThem)
{
    frame.PostMessage(WM_COMMAND, ID_APP_ONLY);
    frame.PostMessage(WM_COMMAND, ID_FRAME_ONLY);
    EXPECT_TRUE(log.empty());
    AfxPumpWaitingMessages();
    EXPECT_EQ(log, (std::vector<std::string>{"app only", "frame only"}));
}
} // namespace cmdtarget_test

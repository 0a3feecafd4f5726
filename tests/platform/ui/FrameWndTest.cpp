// A single-document frame from its resource id: title, menu, icon and accelerators; the view
// fills what the bars leave; command prompts in the status bar while a menu item is under the
// mouse; keys that are accelerators become commands; bars shown and hidden by their commands;
// and the idle-time update of the bars' command state.
#include "platform/ui/FrameWnd.h"

#include "platform/ui/Accelerators.h"
#include "platform/ui/DC.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/res/Resource.h"
#include "platform/ui/StatusBar.h"
#include "platform/ui/SystemMetrics.h"
#include "platform/ui/ToolBar.h"
#include "platform/ui/View.h"
#include "platform/ui/WinApp.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"
#include "platform/ui/qt/WindowRecord.h"
#include "platform/ui/qt/WindowWidget.h"
#include "tests/platform/ui/FrameTestIds.h"

#include <gtest/gtest.h>

#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include <memory>
#include <vector>

namespace frame_wnd_test
{
class CPlainView : public CView
{
    DECLARE_DYNCREATE(CPlainView)
public:
    void OnDraw(CDC* dc) override
    {
        CRect client;
        GetClientRect(&client);
        dc->FillSolidRect(&client, RGB(10, 20, 30));
    }
};
IMPLEMENT_DYNCREATE(CPlainView, CView)

class CSdiFrame : public CFrameWnd
{
public:
    CToolBar m_toolBar;
    CStatusBar m_statusBar;
    std::vector<UINT> commands;
    bool openEnabled = true;

protected:
    int OnCreate(LPCREATESTRUCT cs)
    {
        if (CFrameWnd::OnCreate(cs) == -1)
            return -1;
        static const UINT buttons[] = {ID_FILE_OPEN, ID_FILE_SAVE, ID_SEPARATOR, ID_APP_EXIT};
        static const UINT indicators[] = {ID_SEPARATOR, ID_INDICATOR_CAPS};
        if (!m_toolBar.Create(this, WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_TOOLTIPS | CBRS_FLYBY) ||
            !m_toolBar.LoadBitmap(IDB_TEST_MAIN_BAR) || !m_toolBar.SetButtons(buttons, 4))
            return -1;
        if (!m_statusBar.Create(this) || !m_statusBar.SetIndicators(indicators, 2))
            return -1;
        return 0;
    }
    void OnNew() { commands.push_back(ID_FILE_NEW); }
    void OnOpen() { commands.push_back(ID_FILE_OPEN); }
    void OnUpdateOpen(CCmdUI* cmdUI) { cmdUI->Enable(openEnabled); }
    void OnSave() { commands.push_back(ID_FILE_SAVE); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CSdiFrame, CFrameWnd)
ON_WM_CREATE()
ON_COMMAND(ID_FILE_NEW, OnNew)
ON_COMMAND(ID_FILE_OPEN, OnOpen)
ON_UPDATE_COMMAND_UI(ID_FILE_OPEN, OnUpdateOpen)
ON_COMMAND(ID_FILE_SAVE, OnSave)
END_MESSAGE_MAP()

class FrameWndTest : public testing::Test
{
protected:
    void SetUp() override
    {
        AfxSetResourceHandle(AfxGetInstanceHandle());
        m_frame = new CSdiFrame;
        CCreateContext context;
        context.m_pNewViewClass = RUNTIME_CLASS(CPlainView);
        ASSERT_TRUE(m_frame->LoadFrame(IDR_TEST_FRAME, WS_OVERLAPPEDWINDOW, nullptr, &context));
        m_frame->InitialUpdateFrame(nullptr, TRUE);
        m_frame->SetWindowPos(nullptr, 0, 0, 600, 400, SWP_NOZORDER);
        AfxPumpWaitingMessages();
    }
    void TearDown() override
    {
        if (::IsWindow(m_frame->m_hWnd))
            m_frame->DestroyWindow();
        AfxPumpWaitingMessages();
    }
    void Idle()
    {
        m_frame->SendMessageToDescendants(WM_IDLEUPDATECMDUI, TRUE, 0, TRUE, TRUE);
        AfxPumpWaitingMessages();
    }
    CString StatusText() { return m_frame->m_statusBar.GetPaneText(0); }
    QWidget* WidgetOf(CWnd& wnd) { return korvo::ui::FindWindowRecord(wnd.m_hWnd)->widget; }

    CWinApp m_app{"FrameWndTest"};
    CSdiFrame* m_frame = nullptr;
};

TEST_F(FrameWndTest, TheResourceIdGivesTitleMenuAndAccelerators)
{
    CString title;
    m_frame->GetWindowText(title);
    EXPECT_EQ(title, "Frame Test");
    EXPECT_EQ(m_frame->GetTitle(), "Frame Test");
    ASSERT_NE(::GetMenu(m_frame->m_hWnd), nullptr);
    EXPECT_EQ(::GetMenu(m_frame->m_hWnd), m_frame->m_hMenuDefault);
    EXPECT_EQ(::GetMenuItemCount(::GetMenu(m_frame->m_hWnd)), 3);
    ASSERT_NE(m_frame->m_hAccelTable, nullptr);
    EXPECT_EQ(CopyAcceleratorTable(m_frame->m_hAccelTable, nullptr, 0), 2);
    EXPECT_FALSE(korvo::ui::FindWindowRecord(m_frame->m_hWnd)->widget->windowIcon().isNull());
    // A frame whose resource has no menu is not made.
    auto* broken = new CFrameWnd;
    EXPECT_FALSE(broken->LoadFrame(4711));
    delete broken;
}

TEST_F(FrameWndTest, TheViewFillsWhatTheBarsLeave)
{
    CView* view = m_frame->GetActiveView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetDlgCtrlID(), AFX_IDW_PANE_FIRST);
    CRect client;
    m_frame->GetClientRect(&client);
    CRect bar;
    m_frame->m_toolBar.GetWindowRect(&bar);
    m_frame->ScreenToClient(&bar);
    CRect status;
    m_frame->m_statusBar.GetWindowRect(&status);
    m_frame->ScreenToClient(&status);
    CRect pane;
    view->GetWindowRect(&pane);
    m_frame->ScreenToClient(&pane);
    EXPECT_EQ(bar.TopLeft(), CPoint(0, 0));
    EXPECT_EQ(bar.Width(), client.Width());
    EXPECT_EQ(pane.top, bar.bottom);
    EXPECT_EQ(pane.bottom, status.top);
    EXPECT_EQ(status.bottom, client.bottom);
    EXPECT_EQ(pane.Width(), client.Width());

    // The status bar's command hides it; the view takes its place.
    m_frame->SendMessage(WM_COMMAND, MAKEWPARAM(ID_VIEW_STATUS_BAR, 0), 0);
    EXPECT_FALSE(m_frame->m_statusBar.IsVisible());
    view->GetWindowRect(&pane);
    m_frame->ScreenToClient(&pane);
    EXPECT_EQ(pane.bottom, client.bottom);
    // Its menu item shows it unchecked now.
    CMenu* viewMenu = CMenu::FromHandle(::GetSubMenu(::GetMenu(m_frame->m_hWnd), 1));
    m_frame->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(viewMenu->m_hMenu), 1);
    EXPECT_EQ(viewMenu->GetMenuState(ID_VIEW_STATUS_BAR, MF_BYCOMMAND) & MF_CHECKED, 0u);
    EXPECT_NE(viewMenu->GetMenuState(ID_VIEW_TOOLBAR, MF_BYCOMMAND) & MF_CHECKED, 0u);
    m_frame->ShowControlBar(&m_frame->m_statusBar, TRUE, FALSE);
    view->GetWindowRect(&pane);
    m_frame->ScreenToClient(&pane);
    EXPECT_EQ(pane.bottom, status.top);
}

// A pop-up frame one menu bar high, without caption, that shows the main frame's menu and
// passes its menu commands and command routing on to it (the menu frame of full-screen run mode).
class CMenuOnlyFrame : public CFrameWnd
{
public:
    CFrameWnd* main = nullptr;

    // Its command state is the main frame's.
    BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo) override
    {
        return main->OnCmdMsg(id, code, extra, handlerInfo);
    }

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
    {
        if (HIWORD(wParam) != 0)
            return FALSE;
        return static_cast<BOOL>(main->SendMessage(WM_COMMAND, wParam, lParam));
    }
};

TEST_F(FrameWndTest, APopUpFrameAsHighAsAMenuBarShowsTheMainMenuAndPassesItsCommandsOn)
{
    auto* menuFrame = new CMenuOnlyFrame;
    menuFrame->main = m_frame;
    const int height = ::GetSystemMetrics(SM_CYMENU);
    EXPECT_GT(height, 10);
    ASSERT_TRUE(menuFrame->Create(nullptr, "", WS_POPUP, CRect(0, 0, 1024, height), m_frame));
    EXPECT_EQ(menuFrame->GetOwner(), m_frame);
    ::SetMenu(menuFrame->m_hWnd, ::GetMenu(m_frame->m_hWnd));
    menuFrame->DrawMenuBar();
    menuFrame->ShowWindow(SW_SHOWNA);
    AfxPumpWaitingMessages();
    // The menu is the main frame's; the bar takes the whole window.
    EXPECT_EQ(::GetMenu(menuFrame->m_hWnd), ::GetMenu(m_frame->m_hWnd));
    CRect window;
    menuFrame->GetWindowRect(&window);
    EXPECT_EQ(window.Width(), 1024);
    EXPECT_EQ(window.Height(), height);
    CRect client;
    menuFrame->GetClientRect(&client);
    EXPECT_EQ(client.Height(), 0);
    QMenuBar* bar = WidgetOf(*menuFrame)->findChild<QMenuBar*>();
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->actions().size(), 3);
    // The main frame's own menu bar is still there.
    EXPECT_NE(WidgetOf(*m_frame)->findChild<QMenuBar*>(), nullptr);

    // A menu item chosen in the menu frame is the main frame's command.
    QMenu* file = bar->actions().front()->menu();
    ASSERT_NE(file, nullptr);
    emit file->aboutToShow();
    QAction* newItem = nullptr;
    for (QAction* action : file->actions())
    {
        if (action->text().startsWith("&New"))
            newItem = action;
    }
    ASSERT_NE(newItem, nullptr);
    newItem->trigger();
    emit file->aboutToHide();
    AfxPumpWaitingMessages();
    EXPECT_EQ(m_frame->commands, std::vector<UINT>{ID_FILE_NEW});
    menuFrame->ShowWindow(SW_HIDE);
    menuFrame->DestroyWindow();
}

TEST_F(FrameWndTest, MenuItemsUnderTheMouseShowTheirPromptsInTheStatusBar)
{
    AfxPumpWaitingMessages();
    EXPECT_EQ(StatusText(), "Ready");
    const HMENU file = ::GetSubMenu(::GetMenu(m_frame->m_hWnd), 0);
    m_frame->SendMessage(WM_MENUSELECT, MAKEWPARAM(ID_FILE_NEW, MF_HILITE), reinterpret_cast<LPARAM>(file));
    EXPECT_EQ(StatusText(), "Creates a new document");
    m_frame->SendMessage(WM_MENUSELECT, MAKEWPARAM(0, MF_HILITE | MF_POPUP), reinterpret_cast<LPARAM>(file));
    EXPECT_EQ(StatusText(), "");
    m_frame->SendMessage(WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
    EXPECT_EQ(StatusText(), "Ready");
    m_frame->SetMessageText("Working");
    EXPECT_EQ(StatusText(), "Working");
    m_frame->SetMessageText(ID_FILE_OPEN);
    EXPECT_EQ(StatusText(), "Opens a document");
}

TEST_F(FrameWndTest, KeysOfTheAcceleratorTableBecomeCommands)
{
    QWidget* view = WidgetOf(*m_frame->GetActiveView());
    QTest::keyClick(view, Qt::Key_N, Qt::ControlModifier);
    AfxPumpWaitingMessages();
    EXPECT_EQ(m_frame->commands, std::vector<UINT>{ID_FILE_NEW});
    // A disabled command is not carried out; a plain key is no accelerator.
    m_frame->openEnabled = false;
    QTest::keyClick(view, Qt::Key_O, Qt::ControlModifier);
    QTest::keyClick(view, Qt::Key_N);
    AfxPumpWaitingMessages();
    EXPECT_EQ(m_frame->commands, std::vector<UINT>{ID_FILE_NEW});
}

TEST_F(FrameWndTest, ToolBarButtonsFollowTheUpdateHandlersAndSendTheirCommands)
{
    CToolBar& bar = m_frame->m_toolBar;
    Idle();
    EXPECT_EQ(bar.GetButtonStyle(bar.CommandToIndex(ID_FILE_OPEN)) & TBBS_DISABLED, 0u);
    EXPECT_EQ(bar.GetButtonStyle(bar.CommandToIndex(ID_FILE_SAVE)) & TBBS_DISABLED, 0u);
    // Nobody handles the exit command here.
    EXPECT_NE(bar.GetButtonStyle(bar.CommandToIndex(ID_APP_EXIT)) & TBBS_DISABLED, 0u);
    m_frame->openEnabled = false;
    Idle();
    EXPECT_NE(bar.GetButtonStyle(bar.CommandToIndex(ID_FILE_OPEN)) & TBBS_DISABLED, 0u);

    // A click on an enabled button sends its command; a disabled one does nothing.
    RECT save;
    bar.GetItemRect(bar.CommandToIndex(ID_FILE_SAVE), &save);
    QTest::mouseClick(WidgetOf(bar), Qt::LeftButton, Qt::NoModifier,
                      QPoint((save.left + save.right) / 2, (save.top + save.bottom) / 2));
    RECT open;
    bar.GetItemRect(bar.CommandToIndex(ID_FILE_OPEN), &open);
    QTest::mouseClick(WidgetOf(bar), Qt::LeftButton, Qt::NoModifier,
                      QPoint((open.left + open.right) / 2, (open.top + open.bottom) / 2));
    AfxPumpWaitingMessages();
    EXPECT_EQ(m_frame->commands, std::vector<UINT>{ID_FILE_SAVE});

    // The mouse over a button shows its prompt; leaving the bar brings "Ready" back. The pointer
    // comes onto the button from the bar's corner: the toolkit drops a move to where it last saw
    // the pointer move, which an earlier test in this process may have left on the same spot.
    QTest::mouseMove(WidgetOf(bar), QPoint(1, 1));
    QTest::mouseMove(WidgetOf(bar), QPoint((save.left + save.right) / 2, (save.top + save.bottom) / 2));
    AfxPumpWaitingMessages();
    EXPECT_EQ(StatusText(), "Saves the document");
    bar.LeaveBar();
    EXPECT_EQ(StatusText(), "Ready");
}
} // namespace frame_wnd_test

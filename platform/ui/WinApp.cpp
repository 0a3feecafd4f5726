// The application object, its message loop with idle processing, and the program entry
// around the toolkit's application.
#include "platform/ui/WinApp.h"

#include "platform/base/DynamicLibrary.h"
#include "platform/base/Exception.h"
#include "platform/base/Sync.h"
#include "platform/ui/FrameWnd.h"
#include "platform/ui/Paint.h"
#include "platform/ui/Window.h"
#include "platform/ui/Wnd.h"
#include "platform/ui/qt/UiApplication.h"
#include "platform/ui/qt/UiLoop.h"

#include <cerrno>
#include <malloc.h>
#include <string>
#include <unistd.h>
#include <vector>

IMPLEMENT_DYNAMIC(CWinApp, CWinThread)

BEGIN_MESSAGE_MAP(CWinApp, CCmdTarget)
ON_COMMAND_EX_RANGE(ID_FILE_MRU_FILE1, ID_FILE_MRU_FILE16, OnOpenRecentFile)
ON_UPDATE_COMMAND_UI(ID_FILE_MRU_FILE1, OnUpdateRecentFileMenu)
END_MESSAGE_MAP()

namespace
{
CWinApp* g_app = nullptr;

// The program file's name without folder and extension; the name the program was started
// under when its file cannot be named.
CString ProgramName()
{
    char path[4096];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    std::string name = length > 0 ? std::string(path, static_cast<std::size_t>(length))
                                  : std::string(program_invocation_short_name);
    if (const auto slash = name.rfind('/'); slash != std::string::npos)
        name.erase(0, slash + 1);
    if (const auto dot = name.rfind('.'); dot != std::string::npos && dot > 0)
        name.erase(dot);
    return CString(name);
}
} // namespace

CWinApp::CWinApp(LPCSTR appName) : m_appName(appName ? CString(appName) : ProgramName())
{
    m_pszAppName = m_appName.GetString();
    m_pszExeName = m_pszAppName;
    m_previousApp = g_app;
    g_app = this;
    m_bAutoDelete = FALSE;
    if (korvo::ui::UiIsReady())
    {
        m_nThreadID = korvo::ui::UiThreadId();
        m_hInstance = ::GetModuleHandle(nullptr);
    }
}

CWinApp::~CWinApp()
{
    ReleaseDocumentParts();
    if (g_app == this)
        g_app = m_previousApp;
}

BOOL CWinApp::InitInstance()
{
    return TRUE;
}

int CWinApp::Run()
{
    using namespace korvo::ui;
    if (!IsUiThread())
        return ExitInstance();
    LoopFrame frame;
    BOOL idle = TRUE;
    LONG count = 0;
    for (;;)
    {
        // Idle work runs only while nothing waits; anything that arrives goes first.
        while (idle)
        {
            const PassResult pass = Pass(true);
            if (pass.quit)
                return ExitInstance();
            if (frame.TakeRestartIdle())
                count = 0;
            if (pass.handled)
                continue;
            if (!OnIdle(count++))
                idle = FALSE;
        }
        // Nothing more to do until input arrives.
        if (!PumpMessage())
            return ExitInstance();
        if (frame.TakeRestartIdle())
        {
            idle = TRUE;
            count = 0;
        }
    }
}

BOOL CWinApp::PumpMessage()
{
    using namespace korvo::ui;
    if (!IsUiThread())
        return FALSE;
    for (;;)
    {
        const PassResult pass = Pass(true);
        if (pass.quit)
            return FALSE;
        if (pass.handled)
            return TRUE;
        Block();
    }
}

BOOL CWinApp::OnIdle(LONG count)
{
    if (count > 0)
        return FALSE;
    // Bars and other command-state users of the main window refresh themselves here.
    CWnd* main = m_pMainWnd;
    if (main && main->m_hWnd && main->IsWindowVisible())
    {
        main->SendMessage(WM_IDLEUPDATECMDUI, TRUE, 0);
        if (m_pMainWnd == main && main->m_hWnd)
            main->SendMessageToDescendants(WM_IDLEUPDATECMDUI, TRUE, 0, TRUE, TRUE);
    }
    // Frames of their own beside the main window (an editor's, say) keep their bars' states and
    // key indicators too; they are no descendants of the main window.
    std::vector<HWND> frames;
    ::EnumWindows(
        [](HWND hwnd, LPARAM found) -> BOOL {
            if (dynamic_cast<CFrameWnd*>(CWnd::FromHandlePermanent(hwnd)))
                reinterpret_cast<std::vector<HWND>*>(found)->push_back(hwnd);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&frames));
    for (HWND hwnd : frames)
    {
        // An update may close a frame.
        CWnd* frame = ::IsWindow(hwnd) ? CWnd::FromHandlePermanent(hwnd) : nullptr;
        if (!frame || frame == m_pMainWnd || !frame->IsWindowVisible())
            continue;
        frame->SendMessage(WM_IDLEUPDATECMDUI, TRUE, 0);
        if (::IsWindow(hwnd))
            frame->SendMessageToDescendants(WM_IDLEUPDATECMDUI, TRUE, 0, TRUE, TRUE);
    }
    return TRUE;
}

BOOL CWinApp::IsIdleMessage(MSG* msg)
{
    if (!msg)
        return FALSE;
    if (msg->message == WM_MOUSEMOVE || msg->message == WM_NCMOUSEMOVE)
    {
        // Only a move that moves counts (the toolkit repeats moves at the same place).
        if (msg->message == m_lastMouseMessage && msg->pt.x == m_lastMousePoint.x &&
            msg->pt.y == m_lastMousePoint.y)
            return FALSE;
        m_lastMousePoint = msg->pt;
        m_lastMouseMessage = msg->message;
        return TRUE;
    }
    return msg->message != WM_PAINT && msg->message != WM_SYSTIMER;
}

int CWinApp::ExitInstance()
{
    // The recent-file list goes back to the profile it came from.
    if (m_pRecentFileList)
        SaveStdProfileSettings();
    return static_cast<int>(static_cast<INT_PTR>(m_msgCur.wParam));
}

BOOL CWinApp::PreTranslateMessage(MSG* msg)
{
    return CWnd::WalkPreTranslateTree(nullptr, msg);
}

LRESULT CWinApp::ProcessWndProcException(const CException& exception, const MSG* msg)
{
    exception.ReportError();
    if (msg && msg->message == WM_PAINT)
        ::ValidateRect(msg->hwnd, nullptr);
    return msg && msg->message == WM_CREATE ? -1 : 0;
}

BOOL CWinApp::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* handlerInfo)
{
    return CCmdTarget::OnCmdMsg(nID, nCode, pExtra, handlerInfo);
}

CWnd* CWinApp::GetMainWnd()
{
    return m_pMainWnd;
}

void CWinApp::WinHelp(DWORD_PTR, UINT) {}

CWinApp* AfxGetApp()
{
    return g_app;
}

CWnd* AfxGetMainWnd()
{
    return g_app ? g_app->GetMainWnd() : nullptr;
}

LPCSTR AfxGetAppName()
{
    return g_app ? g_app->m_pszAppName : nullptr;
}

namespace
{
// A program with windows allocates and frees large blocks all the time it runs (page images,
// printed pages, windows with their widgets). The C library gives the top of its heap back to
// the system as soon as 128 KB lie free there, and the next large block is then paid for with
// a fault on every page, more or less often by how the process freed before. Free memory is
// kept up to 256 MB, and the heap grows 64 MB at a time.
void KeepFreedMemory()
{
    ::mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
    ::mallopt(M_TOP_PAD, 64 * 1024 * 1024);
}
} // namespace

BOOL AfxWinInit(int& argc, char** argv)
{
    KeepFreedMemory();
    if (!korvo::ui::CreateUiApplication(argc, argv))
        return FALSE;
    if (g_app)
    {
        g_app->m_nThreadID = ::GetCurrentThreadId();
        g_app->m_hInstance = AfxGetInstanceHandle();
    }
    return TRUE;
}

void AfxWinTerm()
{
    korvo::ui::DestroyUiApplication();
}

int AfxWinMain(int argc, char** argv)
{
    static int s_argc = 0;
    s_argc = argc;
    if (!AfxWinInit(s_argc, argv))
        return -1;
    int code = -1;
    if (CWinApp* app = AfxGetApp())
    {
        if (!app->InitInstance())
        {
            if (app->m_pMainWnd && app->m_pMainWnd->m_hWnd)
                app->m_pMainWnd->DestroyWindow();
            code = app->ExitInstance();
        }
        else
        {
            code = app->Run();
        }
    }
    AfxWinTerm();
    return code;
}

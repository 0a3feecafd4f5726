// A program for the entry's tests: a static application object run through AfxWinMain, as
// every program of the system runs. It writes what it saw at each step, one line each, into
// the file named by its first argument; "fail" as the second makes InitInstance fail.
#include "platform/base/Locale.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/WinApp.h"
#include "platform/ui/Wnd.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace
{
class CProbeApp : public CWinApp
{
public:
    CProbeApp() : CWinApp("EntryProbe") {}

    std::string output;
    bool failInit = false;
    std::vector<std::string> lines;
    CWnd mainWindow;

    BOOL InitInstance() override
    {
        lines.push_back("init");
        const char* noGlib = std::getenv("QT_NO_GLIB");
        lines.push_back(std::string("QT_NO_GLIB=") + (noGlib ? noGlib : "(unset)"));
        QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
        const std::string name = dispatcher ? dispatcher->metaObject()->className() : "(none)";
        lines.push_back(name.find("Glib") == std::string::npos ? "dispatcher plain" : "dispatcher glib");
        lines.push_back(IsNumericLocaleC() ? "numeric C" : "numeric other");
        if (!mainWindow.CreateEx(0, nullptr, "main", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr))
            return FALSE;
        m_pMainWnd = &mainWindow;
        if (failInit)
            return FALSE;
        // Closing the main window ends the loop.
        mainWindow.PostMessage(WM_CLOSE);
        return TRUE;
    }
    int Run() override
    {
        lines.push_back("run");
        return CWinApp::Run();
    }
    int ExitInstance() override
    {
        lines.push_back(std::string("exit, main window ") + (mainWindow.m_hWnd ? "alive" : "gone"));
        std::ofstream out(output, std::ios::trunc);
        for (const std::string& line : lines)
            out << line << "\n";
        return failInit ? 3 : 21;
    }
};

CProbeApp theApp;
} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    theApp.output = argv[1];
    theApp.failInit = argc > 2 && std::string(argv[2]) == "fail";
    return AfxWinMain(argc, argv);
}

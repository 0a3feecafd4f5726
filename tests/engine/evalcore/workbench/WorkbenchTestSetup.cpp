// The workbench tests run under the program's own application entry (offscreen, as the
// shared test main sets it): the toolkit's application is made before the tests and torn
// down after them.
#include "platform/ui/WinApp.h"
#include "tests/support/TestSupport.h"

#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>

namespace
{
QtMessageHandler g_previousHandler = nullptr;

// The offscreen platform says so whenever a window is raised or sized as a top-level one.
void FilterQtMessages(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtWarningMsg && message.startsWith(QLatin1String("This plugin does not support")))
        return;
    g_previousHandler(type, context, message);
}

const bool g_registered = [] {
    korvo::test::AddBeforeTests([](int& argc, char** argv) {
        g_previousHandler = qInstallMessageHandler(FilterQtMessages);
        if (!AfxWinInit(argc, argv))
        {
            std::fputs("AfxWinInit failed\n", stderr);
            std::exit(2);
        }
    });
    korvo::test::AddAfterTests([] { AfxWinTerm(); });
    return true;
}();
} // namespace

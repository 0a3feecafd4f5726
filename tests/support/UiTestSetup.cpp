// Test programs that need windows run under the program's own application entry (offscreen,
// as the shared test main sets it): the toolkit's application is made as every program makes
// it (QT_NO_GLIB, the numeric locale back to "C", the main thread's queue in the loop),
// before the tests, and torn down after them. Linked into each such test program.
#include "platform/ui/KeyState.h"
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
    // A test that ended the session leaves the next one a session that goes on.
    korvo::test::AddAfterEachTest([] { korvo::ui::ForgetSessionEnd(); });
    // Keys a test's simulated input left held (a release still carrying Ctrl) are let go, so a
    // message the next test sends straight to a window reads no modifier it did not press.
    korvo::test::AddAfterEachTest([] {
        static const BYTE kNoKeys[256] = {};
        ::SetKeyboardState(kNoKeys);
    });
    return true;
}();
} // namespace

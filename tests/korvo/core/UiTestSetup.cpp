// The core's drawing and resource tests run under the program's own application entry
// (offscreen, as the shared test main sets it): the toolkit's application is made as every
// program makes it, before the tests, and torn down after them.
#include "platform/ui/WinApp.h"
#include "tests/support/TestSupport.h"

#include <cstdio>
#include <cstdlib>

namespace
{
const bool g_registered = [] {
    korvo::test::AddBeforeTests([](int& argc, char** argv) {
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

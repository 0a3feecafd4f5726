// The user interface for the tests that need windows: the toolkit's application is made by the
// program entry's first half on first use and torn down after the tests, so that the other
// tests of the program run without it.
#pragma once

#include "platform/ui/WinApp.h"
#include "tests/support/TestSupport.h"

#include <cstdlib>

namespace korvo::test
{
inline void EnsureUi()
{
    static const bool ready = [] {
        static int argc = 1;
        static char name[] = "test_korvo_core";
        static char* argv[] = {name, nullptr};
        if (!AfxWinInit(argc, argv))
            std::abort();
        AddAfterTests([] { AfxWinTerm(); });
        return true;
    }();
    (void)ready;
}
} // namespace korvo::test

// Linked into the test programs of the main program's layers: after every test the program's
// process-wide state goes back to what a fresh start finds, so no test depends on what ran
// before it.
#include "korvo/util/ProgramState.h"
#include "tests/support/TestSupport.h"

namespace
{
const bool g_registered = [] {
    korvo::test::AddAfterEachTest([] { ResetProgramState(); });
    return true;
}();
} // namespace

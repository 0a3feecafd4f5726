// Linked into the test programs of the screens and the layers above them: the stored classes of
// pages, items, recipes and graphic objects are registered by name before the tests, as the
// program's start-up registers them.
#include "korvo/screens/ScreenClasses.h"
#include "tests/support/TestSupport.h"

namespace
{
const bool g_registered = [] {
    korvo::test::AddBeforeTests([](int&, char**) { RegisterScreenClasses(); });
    return true;
}();
} // namespace

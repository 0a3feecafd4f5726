// The library manager's stored classes are registered by name before the tests, as the
// program's start-up registers them.
#include "korvolib/core/LibraryClasses.h"
#include "tests/support/TestSupport.h"

namespace
{
const bool g_registered = [] {
    korvo::test::AddBeforeTests([](int&, char**) { RegisterLibraryClasses(); });
    return true;
}();
} // namespace

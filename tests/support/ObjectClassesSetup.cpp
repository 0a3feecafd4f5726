// Linked into the test program of the graphic objects: their classes are registered by name
// before the tests, as the program's start-up registers them.
#include "korvo/objects/ObjectClasses.h"
#include "tests/support/TestSupport.h"

namespace
{
const bool g_registered = [] {
    korvo::test::AddBeforeTests([](int&, char**) { RegisterObjectClasses(); });
    return true;
}();
} // namespace

// The Qt application that the user-interface tests draw under (offscreen, as the shared test
// main sets it), created before the tests; the numeric locale goes back to "C" right after,
// as every program of the system keeps it.
#include "tests/support/TestSupport.h"

#include <QApplication>

#include <clocale>

namespace
{
QApplication* g_application = nullptr;

const bool g_registered = [] {
    korvo::test::AddBeforeTests([](int& argc, char** argv) {
        g_application = new QApplication(argc, argv);
        std::setlocale(LC_NUMERIC, "C");
    });
    korvo::test::AddAfterTests([] {
        delete g_application;
        g_application = nullptr;
    });
    return true;
}();
} // namespace

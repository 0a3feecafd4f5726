// The report launcher: picks a report document, a report, the data and the period, and starts
// the report generator with them.
#include "krepRun/sheet/LaunchApp.h"

int main(int argc, char** argv)
{
    CLaunchApp app;
    return AfxWinMain(argc, argv);
}

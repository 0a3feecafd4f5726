// The report generator: the application object and the program entry. Every token of the
// command line is one argument.
#include "korvorep/shell/ReportApp.h"

#include "korvo/util/ProgramLog.h"

#include "platform/db/Diagnostics.h"

#include <cstdio>

int main(int argc, char** argv)
{
    CReportApp app;
    for (int i = 1; i < argc; ++i)
        app.m_arguments.push_back(argv[i]);
    // ODBC diagnostics go to the program log once there is one.
    SetOdbcLogSink([](const CString& line) {
        if (CLogErrorArray* log = GetProgramLog())
            log->AddError(line);
        else
            std::fprintf(stderr, "%s\n", line.GetString());
    });
    return AfxWinMain(argc, argv);
}

// The main program: the application object, the process-wide sinks it installs before
// anything runs, and the program entry.
#include "korvo/app/KorvolibApp.h"
#include "korvo/util/FatalEnd.h"
#include "korvo/util/ProgramLog.h"

#include "platform/db/Diagnostics.h"
#include "platform/ui/Sound.h"

#include <cstdio>

int main(int argc, char** argv)
{
    CKorvolibApp app;
    for (int i = 1; i < argc; ++i)
        app.m_arguments.push_back(argv[i]);
    // ODBC diagnostics go to the program log once there is one.
    SetOdbcLogSink([](const CString& line) {
        if (!AddLayerLine(line.GetString()))
            std::fprintf(stderr, "%s\n", line.GetString());
    });
    // So does the sound output's note that nothing can sound.
    korvo::ui::SetSoundLogSink([](const CString& line) {
        if (!AddLayerLine(line.GetString()))
            std::fprintf(stderr, "%s\n", line.GetString());
    });
    // Whatever ends the program before its own end says so in the program log.
    InstallFatalEndHandlers();
    const int result = AfxWinMain(argc, argv);
    MarkProgramEnd();
    return result;
}

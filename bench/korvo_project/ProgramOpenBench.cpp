// The large project (LargeProject.h) opened in the program itself: the main program starts
// offscreen in a private installation, in the "C" locale and once more in Czech, as a user
// starts it, and File > Open reads the project chosen in the file dialog. Measured from the
// open command to the project shown: the command carried out, the messages it left
// processed and the program idle again. Each open replaces a new project (made outside the
// measurement), as the first open after a start does.
#include "bench/korvo_project/LargeProject.h"

#include "korvo/app/KorvolibApp.h"
#include "korvo/app/MainFrame.h"
#include "korvo/project/KorvolibDoc.h"
#include "korvo/project/ProjectContent.h"
#include "korvo/project/ProjectDocumentLinks.h"
#include "korvo/project/ProjectFiles.h"
#include "korvo/screens/ScreenClasses.h"
#include "korvo/util/Collation.h"
#include "platform/base/Path.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/StandardIds.h"
#include "platform/ui/WinApp.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"

#include <benchmark/benchmark.h>

#include <sys/stat.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace
{
using namespace korvo::bench;

std::string MakeFolder(const std::string& path)
{
    std::filesystem::create_directories(path);
    ::chmod(path.c_str(), 0700);
    return path;
}

// The registry, settings, data and runtime folders of a private installation.
void UseInstallationFolders(const std::string& root)
{
    ::setenv("XDG_RUNTIME_DIR", MakeFolder(root + "/runtime").c_str(), 1);
    ::setenv("KORVO_REGISTRY", MakeFolder(root + "/registry").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", MakeFolder(root + "/config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", MakeFolder(root + "/data").c_str(), 1);
}

// The project file set, saved by the project document as the program saves it.
std::string SavedProject()
{
    const std::string stem = BenchFolder() + "/projects/Large";
    if (std::filesystem::exists(stem + ".KPR"))
        return stem;
    MakeFolder(BenchFolder() + "/projects");
    RegisterScreenClasses();
    static CProjectFiles files;
    bool saved = false;
    {
        const CSeam<ProjectCompanionFiles>::CScoped filesInstalled(&files);
        CKorvolibDoc doc;
        FillLargeProject(doc);
        saved = doc.OnSaveDocument(SystemPath(stem + ".KPR")) != FALSE;
    }
    return saved ? stem : std::string();
}

void PumpUntilIdle(CKorvolibApp& app)
{
    AfxPumpWaitingMessages();
    for (LONG count = 0; app.OnIdle(count); ++count)
    {}
    AfxPumpWaitingMessages();
}

// The program as a user starts it in the locale.
class RunningProgram
{
public:
    explicit RunningProgram(const char* locale)
    {
        ::setenv("LC_ALL", locale, 1);
        std::setlocale(LC_ALL, locale);
        std::setlocale(LC_NUMERIC, "C");
        m_app = std::make_unique<CKorvolibApp>();
        m_started = m_app->InitInstance() != FALSE;
        if (m_started)
            PumpUntilIdle(*m_app);
    }
    ~RunningProgram()
    {
        if (m_started)
        {
            if (CMainFrame* frame = m_app->GetMainFrame(); frame && ::IsWindow(frame->m_hWnd))
                frame->SendMessage(WM_CLOSE, 0, 0);
            AfxPumpWaitingMessages();
            MSG msg;
            while (::PeekMessage(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE))
            {}
        }
        m_app->ExitInstance();
        m_app.reset();
    }
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    bool IsStarted() const { return m_started; }
    CKorvolibApp& App() { return *m_app; }
    CKorvolibDoc* Project() const { return dynamic_cast<CKorvolibDoc*>(m_app->GetProjectDocument()); }

private:
    std::unique_ptr<CKorvolibApp> m_app;
    bool m_started = false;
};

// File > Open of the project, each time in place of a new project.
void OpenRepeatedly(benchmark::State& state, RunningProgram& program, const CString& path,
                    std::string& message, int& variables)
{
    CMainFrame* frame = program.App().GetMainFrame();
    // Projects are chosen in the file dialog, not from the project list.
    frame->m_projectSource = 1;
    // A user who may make and open projects: a new installation starts at the level without
    // rights, and the main window refuses both commands there until someone logs in.
    frame->m_accessLevel = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        frame->SendMessage(WM_COMMAND, ID_FILE_NEW, 0);
        PumpUntilIdle(program.App());
        message.clear();
        state.ResumeTiming();

        frame->SendMessage(WM_COMMAND, ID_FILE_OPEN, 0);
        PumpUntilIdle(program.App());

        CKorvolibDoc* project = program.Project();
        variables = project ? project->Content().m_variablesByName.GetSize() : 0;
        if (!project || project->GetPathName() != path || variables != kVariables || !message.empty())
        {
            state.SkipWithError(("the project was not opened whole: " + message).c_str());
            return;
        }
    }
}

void BM_OpenLargeProjectInTheProgram(benchmark::State& state, const char* locale)
{
    if (!HasLocale(locale))
    {
        state.SkipWithError((std::string("the system has no locale ") + locale).c_str());
        return;
    }
    const std::string stem = SavedProject();
    if (stem.empty())
    {
        state.SkipWithError("the project could not be saved");
        return;
    }
    const std::string file = stem + ".KPR";
    const CString path = SystemPath(file);
    // A message during the open means it did not go as the user expects.
    std::string message;
    SetMessageBoxHook([&message](const MessageBoxRequest& request) {
        message = request.text.GetString();
        return IDOK;
    });
    SetFileDialogHook([&file](FileDialogRequest& request) {
        request.chosen = {file};
        return TRUE;
    });
    int variables = 0;
    std::string collation;
    {
        RunningProgram program(locale);
        if (program.IsStarted())
        {
            // The English language library's locale where the system has it, else the user's.
            collation = GetProcessCollation()->GetLocaleName();
            OpenRepeatedly(state, program, path, message, variables);
        }
        else
        {
            state.SkipWithError("the program did not start");
        }
    }
    SetFileDialogHook({});
    SetMessageBoxHook({});
    state.SetLabel("collation " + (collation.empty() ? "of " + std::string(locale) : collation));
    state.counters["variables"] = variables;
    state.counters["peakRSS_MB"] = PeakResidentMB();
}
} // namespace

BENCHMARK_CAPTURE(BM_OpenLargeProjectInTheProgram, C, "C")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_OpenLargeProjectInTheProgram, cs_CZ, "cs_CZ.UTF-8")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

int main(int argc, char** argv)
{
    // A private installation, removed with the benchmark's folder; windows offscreen.
    UseInstallationFolders(BenchFolder() + "/installation");
    ::setenv("QT_QPA_PLATFORM", std::getenv("QT_QPA_PLATFORM") ? std::getenv("QT_QPA_PLATFORM") : "offscreen",
             1);
    ::setenv("QT_NO_GLIB", "1", 1);
    MakeFolder(HostPath(GetDefaultProgramFolder().GetString()));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (!AfxWinInit(argc, argv))
    {
        std::fputs("the toolkit could not start\n", stderr);
        return 2;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    AfxWinTerm();
    return 0;
}

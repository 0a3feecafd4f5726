// What the tests of the report generator's shell share: an installation with the main
// program's settings file of a user level, the application started with an argument vector and
// closed as a user closes it, message boxes answered and recorded, a fake evaluation engine
// that records the run sequence, and report documents written for the tests.
#pragma once

#include "korvorep/core/KorvolibDoc.h"
#include "korvorep/core/OneReport.h"
#include "korvorep/shell/MainFrame.h"
#include "korvorep/shell/ReportApp.h"
#include "korvorep/shell/ShellSeams.h"
#include "tests/support/FreshInstallation.h"
#include "tests/support/ProgramSession.h"
#include "tests/support/ReportItems.h"
#include "tests/support/TestSupport.h"

#include "platform/base/MessageQueue.h"
#include "platform/base/Path.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/StandardIds.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvo::test
{
// Records what the run asks of the engine; after `steps` steps the evaluation is complete and
// the run ends as it does after printing a report of a type other than 4.
class FakeEngine : public ReportEngine
{
public:
    BOOL Prepare(CMainFrame& frame) override
    {
        calls.push_back("prepare");
        windows = static_cast<int>(frame.ReportWindowsTopmostFirst().size());
        return prepareResult;
    }
    void Step(CMainFrame& frame) override
    {
        calls.push_back("step");
        if (++stepsDone >= steps)
        {
            frame.m_bRunActive = FALSE;
            frame.EndRun();
        }
    }
    void Restart(CMainFrame&) override { calls.push_back("restart"); }

    std::vector<std::string> calls;
    BOOL prepareResult = TRUE;
    int steps = 3;
    int stepsDone = 0;
    int windows = 0;
};

class ShellTest : public testing::Test
{
protected:
    void SetUp() override
    {
        StartFromFreshInstallation();
        std::filesystem::create_directories(ProgramFolder());
        SetMessageBoxHook([this](const MessageBoxRequest& request) {
            boxes.push_back(request.text.Str());
            return boxAnswer;
        });
        installedEngine.emplace(&engine);
    }

    void TearDown() override
    {
        Close();
        installedEngine.reset();
        SetMessageBoxHook({});
    }

    std::string ProgramFolder() const { return HostPath(GetDefaultProgramFolder().GetString()); }

    // The main program's settings file of a user level, as the main program writes it.
    void UseKorvoCof(const char* fixture)
    {
        std::filesystem::copy_file(std::string(KORVO_MAIN_FILES_DIR) + "/" + fixture + "/korvo.cof",
                                   ProgramFolder() + "/korvo.cof",
                                   std::filesystem::copy_options::overwrite_existing);
    }

    BOOL Start(std::vector<CString> arguments = {})
    {
        app = std::make_unique<CReportApp>();
        app->m_arguments = std::move(arguments);
        return app->InitInstance();
    }

    CMainFrame* Frame() const { return app ? app->GetMainFrame() : nullptr; }
    CKorvolibDoc* Document() const { return app ? app->GetReportDocument() : nullptr; }

    // Delivers what waits, with idle time in between, until nothing more happens (or the
    // program ended).
    void Run(int rounds = 50) { korvo::test::RunWaiting(app, rounds, 1000); }

    // Closes the main window as the user does, then ends the application.
    void Close() { korvo::test::CloseProgram(app, Frame()); }

    // A report document written by the program into the test's folder (host path).
    std::string WriteReport(const std::function<void(CKorvolibDoc&)>& fill, const char* name = "shift.krp")
    {
        const std::string path = NewTestFolder() + "/" + name;
        CKorvolibDoc document;
        fill(document);
        EXPECT_TRUE(document.OnSaveDocument(SystemPath(path)));
        return path;
    }

    FakeEngine engine;
    std::optional<CSeam<ReportEngine>::CScoped> installedEngine;
    std::vector<std::string> boxes;
    int boxAnswer = IDOK;
    std::unique_ptr<CReportApp> app;
};
} // namespace korvo::test

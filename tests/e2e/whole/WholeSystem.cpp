// What the steps of the whole-system test share: the program in this process, its pictures and the
// step guard.
#include "tests/e2e/whole/WholeSystem.h"

#include "korvo/app/ShellSeams.h"

#include "engine/evalcore/MathDLLs.h"

#include "lang/Resource.h"
#include "lang/ids/Events.h"

#include "platform/base/Path.h"
#include "platform/ui/ControlMessages.h"
#include "platform/ui/DialogBox.h"
#include "platform/ui/InputSimulation.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/Paint.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"

#include "tests/support/DialogSteps.h"
#include "tests/support/FreshInstallation.h"
#include "tests/support/ProgramSession.h"
#include "tests/support/TestSupport.h"

#include <cstdio>
#include <filesystem>
#include <stdio.h>

namespace korvo::e2e
{
namespace
{
// The program's own start, with the two script packages of the program folder only: the test
// build's folder also holds test packages that the program would otherwise load as its own.
class ScriptPackagesOfTheProgram : public ShellServices
{
public:
    void StartScriptEngine() override
    {
        for (const char* name : {"/libnumset.so", "/libtransp.so"})
            CKorvolibApp::GetMathDLLs().ReadMathDLL(SystemPath(std::string(KORVO_BIN_DIR) + name));
    }
    void StopScriptEngine() override { CKorvolibApp::GetMathDLLs().ExitMathInstance(); }
};

// The installation's set-up tool, as the installer runs it: the password of level 0 on its
// input, every other level locked until the engineer gives it one.
void SeedInitialPasswords()
{
    const std::string command = std::string(KORVO_BIN_DIR) + "/korvosetpw >/dev/null";
    FILE* tool = ::popen(command.c_str(), "w");
    ASSERT_NE(tool, nullptr);
    std::fprintf(tool, "%s\n", plant::kEngineerPassword);
    ASSERT_EQ(::pclose(tool), 0) << "korvosetpw failed";
}

std::string PictureFolderOfTheBuild()
{
    return std::string(KORVO_BUILD_DIR) + "/e2e-pictures";
}
} // namespace

struct WholeSystem::Installed
{
    explicit Installed(ShellServices* shell) : shell(shell) {}
    CSeam<ShellServices>::CScoped shell;
};

WholeSystem::WholeSystem()
    : m_scratch(test::NewTestFolder() + "/plant"), m_pictures(PictureFolderOfTheBuild())
{
    std::filesystem::create_directories(m_scratch);
    // The pictures of an earlier run would pass for this run's.
    std::filesystem::remove_all(m_pictures);
    std::filesystem::create_directories(m_pictures);
    m_shell = std::make_unique<ScriptPackagesOfTheProgram>();
    SetMessageBoxHook([this](const MessageBoxRequest& request) {
        m_boxes.emplace_back(request.text.GetString());
        std::printf("[box] %s\n", request.text.GetString());
        switch (request.type & MB_TYPEMASK)
        {
        case MB_YESNO:
        case MB_YESNOCANCEL:
            return IDYES;
        default:
            return IDOK;
        }
    });
}

WholeSystem::~WholeSystem()
{
    CloseProgram();
    SetMessageBoxHook({});
}

void WholeSystem::StartProgram(bool fresh)
{
    ASSERT_FALSE(m_app) << "the program runs already";
    if (fresh)
    {
        test::StartFromFreshInstallation();
        ASSERT_NO_FATAL_FAILURE(SeedInitialPasswords());
    }
    std::filesystem::create_directories(HostPath(GetDefaultProgramFolder().GetString()));
    m_installed = std::make_unique<Installed>(m_shell.get());
    m_app = std::make_unique<CKorvolibApp>();
    ASSERT_TRUE(m_app->InitInstance()) << "the program did not start";
    Settle();
    ASSERT_NE(Frame(), nullptr);
}

void WholeSystem::CloseProgram()
{
    if (!m_app)
        return;
    test::CloseProgram(m_app, m_app->GetMainFrame());
    m_installed.reset();
}

void WholeSystem::LogIn(int level, const char* password)
{
    const int entry = level == 0 ? IDC_PASSWORD_ENTER0 : IDC_PASSWORD_ENTER1;
    auto dialog = [this]() -> HWND {
        const HWND active = ::GetActiveWindow();
        return active && active != Frame()->m_hWnd ? active : nullptr;
    };
    test::DialogSteps steps;
    steps.AddUntil([&] { return dialog() && ::GetDlgItem(dialog(), entry); });
    steps.Add([&] {
        const HWND window = dialog();
        ::SetFocus(::GetDlgItem(window, entry));
        ::SetWindowText(::GetDlgItem(window, entry), password);
        // Leaving the field checks the password (the entry is read-only while it is checked).
        ::SetFocus(::GetDlgItem(window, IDC_PASSWORD_LEVEL19));
    });
    steps.AddUntil([&] {
        const HWND window = dialog();
        return window && (::GetWindowLong(::GetDlgItem(window, entry), GWL_STYLE) & ES_READONLY) == 0;
    });
    steps.Add([&] {
        const HWND window = dialog();
        // An accepted password chooses its level and leaves the field empty again.
        EXPECT_EQ(::IsDlgButtonChecked(window, IDC_PASSWORD_LEVEL0 + level), BST_CHECKED)
            << "the password of level " << level << " was not accepted";
        Picture(window, "log-in-level-" + std::to_string(level),
                "the log-in dialog after the password of level " + std::to_string(level) +
                    " was typed and accepted: its level chosen, the field emptied again");
        RECT rect{};
        ::GetClientRect(::GetDlgItem(window, IDOK), &rect);
        SimulateClick(::GetDlgItem(window, IDOK), POINT{rect.right / 2, rect.bottom / 2});
    });
    Command(ID_LOG_IN);
    EXPECT_TRUE(steps.Done()) << "the log-in dialog did not take its steps";
    EXPECT_EQ(Frame()->m_accessLevel, level) << "the log-in at level " << level << " failed";
}

CMainFrame* WholeSystem::Frame() const
{
    return m_app ? m_app->GetMainFrame() : nullptr;
}

CKorvolibDoc* WholeSystem::Project() const
{
    return m_app ? dynamic_cast<CKorvolibDoc*>(m_app->GetProjectDocument()) : nullptr;
}

std::string WholeSystem::MainWindowTitle() const
{
    CString title;
    if (CMainFrame* frame = Frame())
        frame->GetWindowText(title);
    return title.GetString();
}

void WholeSystem::Command(UINT id) const
{
    Frame()->SendMessage(WM_COMMAND, id, 0);
    Settle();
}

void WholeSystem::Settle() const
{
    test::RunWaiting(m_app, 2, 50);
}

std::string WholeSystem::NextPicture(const std::string& name, const std::string& shows)
{
    char number[8];
    std::snprintf(number, sizeof number, "%02d-", m_nextPicture++);
    const std::string file = number + name + ".png";
    m_pictureNames.push_back(file);
    std::printf("[picture] %s: %s\n", file.c_str(), shows.c_str());
    std::fflush(stdout);
    return file;
}

void WholeSystem::Picture(HWND window, const std::string& name, const std::string& shows)
{
    // Whatever waits to be painted is painted first.
    ::UpdateWindow(window);
    AfxPumpWaitingMessages();
    const std::string file = NextPicture(name, shows);
    EXPECT_TRUE(SaveWindowToPng(window, SystemPath(m_pictures + "/" + file))) << file;
}

void WholeSystem::AdoptPicture(const std::string& taken, const std::string& name, const std::string& shows)
{
    const std::string file = NextPicture(name, shows);
    // Copied, not renamed: the other program's folder may be on another file system.
    std::error_code error;
    std::filesystem::copy_file(taken, m_pictures + "/" + file, error);
    EXPECT_FALSE(error) << taken << ": " << error.message();
}

std::vector<std::string> WholeSystem::TakeBoxes()
{
    std::vector<std::string> boxes;
    boxes.swap(m_boxes);
    return boxes;
}

Step::Step(const char* name) : m_trace(__FILE__, __LINE__, std::string("step: ") + name)
{
    std::printf("[step] %s\n", name);
    std::fflush(stdout);
}
} // namespace korvo::e2e

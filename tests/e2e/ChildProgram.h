// A program of the build run as a child of an end-to-end test: started with its own environment
// and output file, told to end with SIGTERM, killed when the test leaves it running.
#pragma once

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <regex>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace korvo::test
{
using namespace std::chrono_literals;

class Program
{
public:
    // `folder`, when given, is the folder the program runs in.
    Program(const std::string& path, const std::vector<std::string>& arguments,
            const std::vector<std::string>& environment, const std::filesystem::path& output,
            const std::filesystem::path& folder = {})
    {
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(path.c_str()));
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (const std::string& entry : environment)
            envp.push_back(const_cast<char*>(entry.c_str()));
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
        if (!folder.empty())
            posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
        if (posix_spawn(&m_pid, path.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Program()
    {
        if (Running())
        {
            ::kill(m_pid, SIGKILL);
            Wait(5s);
        }
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    bool Started() const { return m_pid > 0; }
    pid_t Pid() const { return m_pid; }
    bool Running()
    {
        if (m_pid <= 0 || m_ended)
            return false;
        int status = 0;
        if (::waitpid(m_pid, &status, WNOHANG) == m_pid)
        {
            m_ended = true;
            m_status = status;
            return false;
        }
        return true;
    }
    // True when it ended within the time.
    bool Wait(std::chrono::milliseconds limit)
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (Running())
        {
            if (std::chrono::steady_clock::now() >= end)
                return false;
            std::this_thread::sleep_for(50ms);
        }
        return m_ended;
    }
    void Terminate()
    {
        if (Running())
            ::kill(m_pid, SIGTERM);
    }
    bool EndedWithZero() const { return m_ended && WIFEXITED(m_status) && WEXITSTATUS(m_status) == 0; }
    std::string How() const
    {
        if (!m_ended)
            return "still running";
        if (WIFSIGNALED(m_status))
            return "killed by signal " + std::to_string(WTERMSIG(m_status));
        return "exit code " + std::to_string(WEXITSTATUS(m_status));
    }

private:
    pid_t m_pid = -1;
    bool m_ended = false;
    int m_status = 0;
};
inline std::string ReadText(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The test's own environment with the `own` entries ("NAME=value"), each in place of what the
// test inherited.
inline std::vector<std::string> EnvironmentWith(const std::vector<std::string>& own)
{
    std::vector<std::string> entries;
    for (char** entry = environ; *entry; ++entry)
    {
        const std::string text = *entry;
        const bool replaced = std::any_of(own.begin(), own.end(), [&](const std::string& mine) {
            return text.compare(0, mine.find('=') + 1, mine, 0, mine.find('=') + 1) == 0;
        });
        if (!replaced)
            entries.push_back(text);
    }
    entries.insert(entries.end(), own.begin(), own.end());
    return entries;
}

// The test's own environment for a program of the scratch installation in `installation`: its
// registry, data and runtime folders, the offscreen windowing, and the `extra` entries
// ("NAME=value"), each in place of what the test inherited.
inline std::vector<std::string> InstallationEnvironment(const std::filesystem::path& installation,
                                                        const std::vector<std::string>& extra = {})
{
    std::vector<std::string> own = {"KORVO_REGISTRY=" + (installation / "registry").string(),
                                    "XDG_DATA_HOME=" + (installation / "data").string(),
                                    "XDG_RUNTIME_DIR=" + (installation / "runtime").string(),
                                    "QT_QPA_PLATFORM=offscreen"};
    own.insert(own.end(), extra.begin(), extra.end());
    return EnvironmentWith(own);
}

// The day archive files ("YYYYMMDD.N") of an archive folder, oldest first.
inline std::vector<std::filesystem::path> DayFilesIn(const std::filesystem::path& archive)
{
    std::vector<std::filesystem::path> files;
    const std::regex name("[0-9]{8}\\.[0-9]");
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(archive, error))
    {
        if (entry.is_regular_file() && std::regex_match(entry.path().filename().string(), name))
            files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

} // namespace korvo::test

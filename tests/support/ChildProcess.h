// A second program that a test starts from the programs' folder and that ends with the test: it
// is killed when it still runs.
#pragma once

#include "platform/base/Path.h"
#include "platform/base/Process.h"
#include "platform/base/Sync.h"

#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace korvo::test
{
class ChildProcess
{
public:
    // `program` is a file of the programs' folder; `registry`, when given, is the installation
    // folder the program uses instead of the test's own.
    ChildProcess(const char* program, const std::vector<CString>& arguments,
                 const std::string& registry = std::string())
    {
        std::vector<CString> environment;
        for (char** entry = environ; *entry; ++entry)
        {
            if (!registry.empty() && std::strncmp(*entry, "KORVO_REGISTRY=", 15) == 0)
                continue;
            environment.emplace_back(*entry);
        }
        if (!registry.empty())
            environment.emplace_back(("KORVO_REGISTRY=" + registry).c_str());
        const CString path = SystemPath(std::string(KORVO_BIN_DIR) + "/" + program);
        m_started = CreateProcessWithArgs(path, arguments, nullptr, &environment, &m_info) != FALSE;
    }
    ~ChildProcess()
    {
        if (!m_started)
            return;
        DWORD code = 0;
        if (GetExitCodeProcess(m_info.hProcess, &code) && code == STILL_ACTIVE)
            TerminateProcess(m_info.hProcess, 1);
        WaitForSingleObject(m_info.hProcess, 20000);
        CloseHandle(m_info.hProcess);
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool Started() const { return m_started; }
    bool Ended(DWORD milliseconds)
    {
        return WaitForSingleObject(m_info.hProcess, milliseconds) == WAIT_OBJECT_0;
    }
    void Kill() { TerminateProcess(m_info.hProcess, 9); }

private:
    PROCESS_INFORMATION m_info{};
    bool m_started = false;
};
} // namespace korvo::test

// The program's last line: each way the program can be ended before its own end (a fault, an
// abort, a signal from the terminal, an exception nobody caught, exit() from below) writes
// its cause into the log file, and the end then takes its usual course.
#include "korvo/util/FatalEnd.h"

#include "korvo/util/ProgramLog.h"
#include "platform/base/Path.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The log in a folder of its own: the test's private folder goes with the child's exit().
struct Fixture
{
    Fixture()
    {
        char name[] = "/tmp/korvo-fatal-end-XXXXXX";
        if (::mkdtemp(name))
            dir = name;
        log = dir + "/korvo.log";
    }
    ~Fixture()
    {
        std::remove(log.c_str());
        ::rmdir(dir.c_str());
    }
    Fixture(const Fixture&) = delete;
    Fixture& operator=(const Fixture&) = delete;
    std::string dir;
    std::string log;
};

void Arm(const std::string& log)
{
    InstallFatalEndHandlers();
    SetFatalEndLogFile(log.c_str());
}

[[noreturn]] void ThrowUncaught()
{
    throw std::runtime_error("the table is gone");
}

// Nothing between the throw and the end may catch it (the death test would).
void EndByException() noexcept
{
    ThrowUncaught();
}

// An end through exit(), whatever its status (the leak check of a sanitizer build may turn a
// forked child's 0 into 1).
bool EndedByExit(int status)
{
    return WIFEXITED(status);
}

// The end the signal gives: killed by it, or ended with a failure by the handler that was
// there before (the sanitizer's report of a fault ends the program so).
struct EndedBySignal
{
    int signal;
    bool operator()(int status) const
    {
        if (WIFSIGNALED(status))
            return WTERMSIG(status) == signal;
        return signal == SIGSEGV && WIFEXITED(status) && WEXITSTATUS(status) != 0 &&
               WEXITSTATUS(status) != 99;
    }
};
} // namespace

TEST(FatalEndTest, EachEndWritesItsCauseIntoTheLogAndThenEndsAsBefore)
{
    // The child is a fork of this process: the log path is the one made here.
    GTEST_FLAG_SET(death_test_style, "fast");
    const struct
    {
        const char* name;
        std::function<void()> end;
        int signal;
        const char* line;
    } cases[] = {
        {"fault", [] { ::raise(SIGSEGV); }, SIGSEGV,
         "The program was ended by signal 11 (SIGSEGV, a memory fault)."},
        {"abort", [] { std::abort(); }, SIGABRT, "The program was ended by signal 6 (SIGABRT, an abort)."},
        {"hang-up", [] { ::raise(SIGHUP); }, SIGHUP,
         "The program was ended by signal 1 (SIGHUP, the terminal hung up)."},
        {"interrupt", [] { ::raise(SIGINT); }, SIGINT,
         "The program was ended by signal 2 (SIGINT, an interrupt from the terminal)."},
        {"exception", [] { EndByException(); }, SIGABRT,
         "The program was ended by an exception that nobody caught: the table is gone."},
        {"exit", [] { std::exit(1); }, 0, "The program was ended by a call of exit() before its own end"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Fixture f;
        const std::string log = f.log;
        const auto run = [&] {
            Arm(log);
            c.end();
            std::_Exit(99);
        };
        if (c.signal != 0)
            EXPECT_EXIT(run(), EndedBySignal{c.signal}, "");
        else
            EXPECT_EXIT(run(), ::testing::ExitedWithCode(1), "");
        const std::string text = ReadFile(log);
        EXPECT_NE(text.find(std::string(" \t") + c.line), std::string::npos) << text;
        EXPECT_EQ(text.substr(text.size() >= 2 ? text.size() - 2 : 0), "\r\n") << text;
    }
}

TEST(FatalEndTest, TheOwnEndABrokenPipeAndAnUnsetLogWriteNothing)
{
    // The child is a fork of this process: the log path is the one made here.
    GTEST_FLAG_SET(death_test_style, "fast");
    Fixture f;
    const std::string log = f.log;
    // exit() after the program's own end is its normal way out.
    EXPECT_EXIT(
        {
            Arm(log);
            MarkProgramEnd();
            std::exit(0);
        },
        EndedByExit, "");
    EXPECT_EQ(ReadFile(log), "");
    // A broken pipe is the failing write's to handle: the program goes on.
    EXPECT_EXIT(
        {
            Arm(log);
            ::raise(SIGPIPE);
            std::_Exit(5);
        },
        ::testing::ExitedWithCode(5), "");
    EXPECT_EQ(ReadFile(log), "");
    // Without a log file there is nowhere to write, and the signal still ends the program.
    EXPECT_EXIT(
        {
            Arm(log);
            SetFatalEndLogFile(nullptr);
            ::raise(SIGSEGV);
        },
        EndedBySignal{SIGSEGV}, "");
    EXPECT_EQ(ReadFile(log), "");
}

TEST(FatalEndTest, TheLineHasTheLogsDateAndTimeForm)
{
    const struct
    {
        std::time_t when;
        long offset;
        const char* line;
    } cases[] = {
        {0, 0, " 01/01/1970 00:00:00 \tx\r\n"},
        {951782400, 0, " 02/29/2000 00:00:00 \tx\r\n"},
        {1798761599, 0, " 12/31/2026 23:59:59 \tx\r\n"},
        // A zone east of UTC passes midnight into the next year, one west of it back a day.
        {1798761599, 3600, " 01/01/2027 00:59:59 \tx\r\n"},
        {951782400, -18000, " 02/28/2000 19:00:00 \tx\r\n"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.when);
        EXPECT_EQ(FatalEndLine(c.when, c.offset, "x"), c.line);
    }
    EXPECT_EQ(FatalSignalText(SIGBUS), "The program was ended by signal 7 (SIGBUS, a bus error).");
    EXPECT_EQ(FatalSignalText(64), "The program was ended by signal 64.");
}

TEST(FatalEndTest, AFatalEndWritesIntoTheProgramLogsOwnFile)
{
    // The program names its folder in the system's form, as every other writer of the log does.
    GTEST_FLAG_SET(death_test_style, "fast");
    Fixture f;
    const CString folder = SystemPath(f.dir);
    ASSERT_NE(folder.Str(), f.dir);
    EXPECT_EXIT(
        {
            InstallFatalEndHandlers();
            CProgramLog log;
            log.SetLogFile(folder.GetString(), 1000, 500);
            ::raise(SIGSEGV);
            std::_Exit(99);
        },
        EndedBySignal{SIGSEGV}, "");
    EXPECT_NE(ReadFile(f.log).find("signal 11 (SIGSEGV"), std::string::npos);
}

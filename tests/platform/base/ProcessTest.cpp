// Child processes: arguments arrive literally (no shell), exit codes come back through the
// process handle, working folder and environment, no inherited descriptors, termination,
// and clean start errors. The children are this test program itself in a helper mode.
#include "platform/base/Process.h"
#include "platform/base/Path.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Starts the running test binary again as a child process and checks what the child reports
// against what the parent asked for. A Child object picks an output path and launches the program
// with a flag, a mode, that path and an exit code. The hook registered before the tests diverts
// such a launch into RunChild, which writes its findings to the path and exits. A test checks
// started, then calls Finish, then Written, because the output is complete once the child has
// ended. The wait mode differs: it writes its file first and then sleeps until it is killed.
extern char** environ;

namespace
{
constexpr DWORD kLong = 20000; // a wait that must end long before this
constexpr const char* kChildFlag = "--process-test-child";

// Ends every item with a zero instead of putting zeros between them, so that Written can recover
// empty items: {"a", ""} becomes "a\0\0" and reads back as two items, while an empty list gives an
// empty file.
std::string Joined(const std::vector<std::string>& items)
{
    std::string out;
    for (const std::string& item : items)
    {
        out += item;
        out.push_back('\0');
    }
    return out;
}

// The helper mode: `<program> --process-test-child <mode> <output file> <exit code> [args]`
// writes what the mode asks for into the output file, NUL-separated, and exits.
[[noreturn]] void RunChild(int argc, char** argv)
{
    // A child killed by a test must not leave its private folder behind.
    std::error_code ignored;
    // Done before the mode is looked at, because the wait mode does not come back. The error_code
    // overload does not throw, so a failed removal does not stop the child from reporting.
    std::filesystem::remove_all(korvo::test::ProcessFolder(), ignored);
    const std::string mode = argv[2];
    std::vector<std::string> out;
    if (mode == "args")
    {
        // Index 5 is the first free argument, after the program, the flag, the mode, the output
        // path and the exit code. With argc 5 nothing is added and the file is written empty.
        for (int i = 5; i < argc; ++i)
            out.emplace_back(argv[i]);
    }
    else if (mode == "cwd")
    {
        // With a null buffer and size 0 the C library allocates the result, so it has to be freed
        // here; free accepts the null of a failed call.
        char* cwd = ::getcwd(nullptr, 0);
        out.emplace_back(cwd ? cwd : "");
        std::free(cwd);
    }
    else if (mode == "env")
    {
        for (char** e = environ; *e; ++e)
            out.emplace_back(*e);
    }
    else if (mode == "fds")
    {
        DIR* dir = ::opendir("/proc/self/fd");
        for (dirent* entry; dir && (entry = ::readdir(dir));)
        {
            // Listing the folder opens a descriptor of its own, which shows up in the list and
            // would look like an inherited one, so it is left out together with "." and "..".
            if (entry->d_name[0] != '.' && std::atoi(entry->d_name) != ::dirfd(dir))
                out.emplace_back(entry->d_name);
        }
        if (dir)
            ::closedir(dir);
    }
    else if (mode == "wait")
    {
        // Tells the test that the folder is gone and the child may be killed now.
        korvo::test::WriteText(argv[3], "");
        // pause returns after a signal handler has run, hence the loop. This mode does not reach
        // the write and the exit below, so the exit code on its command line has no effect.
        for (;;)
            ::pause();
    }
    korvo::test::WriteText(argv[3], Joined(out));
    ::_exit(std::atoi(argv[4]));
}

// The constant exists for its initializer, which runs during static initialization and so has the
// hook in place before the tests start.
const bool g_childModeRegistered = [] {
    korvo::test::AddBeforeTests([](int& argc, char** argv) {
        // The count is checked first because RunChild reads argv[2] to argv[4] without looking. A
        // launch without the flag goes on to run the tests.
        if (argc >= 5 && std::strcmp(argv[1], kChildFlag) == 0)
            RunChild(argc, argv);
    });
    return true;
}();

CString OwnProgram()
{
    char buffer[4096];
    // readlink does not terminate its result, so the string is built from the returned length. A
    // failure returns -1 and gives an empty string instead of a huge size.
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    return SystemPath(std::string(buffer, n > 0 ? static_cast<std::size_t>(n) : 0));
}

struct Child
{
    std::string output;
    PROCESS_INFORMATION info{};
    BOOL started = FALSE;
    DWORD error = 0;

    // Starts this program in helper mode; the arguments follow the fixed ones.
    Child(const char* mode, int exitCode, const std::vector<CString>& extra = {}, LPCSTR folder = nullptr,
          const std::vector<CString>* environment = nullptr)
    {
        output = korvo::test::NewTestFolder() + "/out";
        // The order must match the indices RunChild reads: element 0 here arrives as argv[1], the
        // output path as argv[3], and the extra arguments start at argv[5].
        std::vector<CString> arguments = {kChildFlag, mode, output.c_str(), std::to_string(exitCode).c_str()};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        started = ::CreateProcessWithArgs(OwnProgram(), arguments, folder, environment, &info);
        // Read directly after the start, before a later call can replace the code; the tests print
        // it when started is false.
        error = ::GetLastError();
    }
    ~Child()
    {
        if (started)
            ::CloseHandle(info.hProcess);
    }
    // A wait that times out is recorded but does not stop the function: the code read next is then
    // STILL_ACTIVE, so the caller's comparison fails as well.
    DWORD Finish()
    {
        EXPECT_EQ(::WaitForSingleObject(info.hProcess, kLong), WAIT_OBJECT_0);
        DWORD code = 0;
        EXPECT_TRUE(::GetExitCodeProcess(info.hProcess, &code));
        return code;
    }
    // Undoes Joined. For "a\0\0" the first zero is at 1 and gives "a", the next at 2 gives an
    // empty item, and the search from 3 ends the loop. Text after the last zero would be dropped.
    std::vector<std::string> Written() const
    {
        std::vector<std::string> items;
        const std::string text = korvo::test::ReadText(output);
        std::size_t start = 0;
        for (std::size_t end; (end = text.find('\0', start)) != std::string::npos; start = end + 1)
            items.push_back(text.substr(start, end - start));
        return items;
    }
};

TEST(ProcessTest, ArgumentsArriveLiterally)
{
    // Each token is something a shell or a command-line splitter could change: quotes, expansions,
    // wildcards, redirections, padding, and an empty argument that is easily lost.
    const std::vector<std::string> tokens = {
        "plain",
        "with space",
        "  padded  ",
        "\"double quoted\"",
        "'single quoted'",
        "back\\slash \\\"",
        "$HOME",
        "${PATH}",
        "`id`",
        "$(id)",
        "a;b|c&d",
        "> redirected.txt",
        "< in",
        "*",
        "?",
        "~",
        "",
        "new\nline",
        "tab\there",
        "#comment",
        "%PATH%",
        "^caret",
        "ünïcödé",
    };
    std::vector<CString> arguments(tokens.begin(), tokens.end());
    const std::string folder = korvo::test::NewTestFolder();
    // The child works in an empty folder while its report goes elsewhere, so a shell that acted on
    // "> redirected.txt" would leave a file to be found below.
    Child child("args", 42, arguments, SystemPath(folder));
    ASSERT_TRUE(child.started) << child.error;
    EXPECT_NE(child.info.dwProcessId, 0u);
    EXPECT_EQ(child.Finish(), 42u);
    EXPECT_EQ(child.Written(), tokens);
    // Nothing was redirected by a shell.
    EXPECT_TRUE(std::filesystem::is_empty(folder));
}

TEST(ProcessTest, ExitCodesComeBack)
{
    // 255 is the largest exit code a Unix process can hand to its parent, since only eight bits
    // survive.
    for (int code : {0, 1, 255})
    {
        SCOPED_TRACE(code);
        Child child("args", code);
        ASSERT_TRUE(child.started) << child.error;
        DWORD running = 0;
        EXPECT_EQ(child.Finish(), static_cast<DWORD>(code));
        // The result stays.
        EXPECT_TRUE(::GetExitCodeProcess(child.info.hProcess, &running));
        EXPECT_EQ(running, static_cast<DWORD>(code));
    }
}

TEST(ProcessTest, WorkingFolderAndEnvironmentAreTheGivenOnes)
{
    const std::string folder = korvo::test::NewTestFolder();
    Child inFolder("cwd", 0, {}, SystemPath(folder));
    ASSERT_TRUE(inFolder.started) << inFolder.error;
    EXPECT_EQ(inFolder.Finish(), 0u);
    // getcwd reports the path with symbolic links resolved, so the expected path is resolved too;
    // otherwise a temporary folder reached through a link would fail the test.
    EXPECT_EQ(inFolder.Written(), std::vector<std::string>{std::filesystem::canonical(folder).string()});

    ::setenv("KORVO_PARENT_ONLY", "1", 1);
    // KORVO_PARENT_ONLY was set in this process just before. Its absence in the child shows that a
    // given list replaces the environment instead of adding to it; a null list, used further down,
    // inherits it.
    const std::vector<CString> environment = {"KORVO_CHILD=one two", "EMPTY="};
    Child own("env", 0, {}, nullptr, &environment);
    ASSERT_TRUE(own.started) << own.error;
    EXPECT_EQ(own.Finish(), 0u);
    const auto ownEnv = own.Written();
    auto has = [](const std::vector<std::string>& env, const std::string& entry) {
        return std::find(env.begin(), env.end(), entry) != env.end();
    };
    EXPECT_TRUE(has(ownEnv, "KORVO_CHILD=one two"));
    EXPECT_TRUE(has(ownEnv, "EMPTY="));
    EXPECT_FALSE(has(ownEnv, "KORVO_PARENT_ONLY=1"));

    Child inherited("env", 0);
    ASSERT_TRUE(inherited.started) << inherited.error;
    EXPECT_EQ(inherited.Finish(), 0u);
    EXPECT_TRUE(has(inherited.Written(), "KORVO_PARENT_ONLY=1"));
    ::unsetenv("KORVO_PARENT_ONLY");
}

TEST(ProcessTest, ChildGetsOnlyTheStandardDescriptors)
{
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0); // deliberately without close-on-exec
    const std::string file = korvo::test::NewTestFolder() + "/open";
    // Opened without O_CLOEXEC, like the pipe, so a plain fork and exec would hand all three
    // descriptors to the child.
    const int fd = ::open(file.c_str(), O_CREAT | O_RDWR, 0600);
    ASSERT_GE(fd, 0);
    Child child("fds", 0);
    ASSERT_TRUE(child.started) << child.error;
    EXPECT_EQ(child.Finish(), 0u);
    for (const std::string& name : child.Written())
        EXPECT_LE(std::atoi(name.c_str()), 2) << "descriptor " << name << " reached the child";
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    ::close(fd);
}

TEST(ProcessTest, TerminateEndsTheProcessWithTheGivenCode)
{
    Child child("wait", 0);
    ASSERT_TRUE(child.started) << child.error;
    // Polls a state (the child's mark), it does not time anything; the limit only ends a fault.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!std::filesystem::exists(child.output) && std::chrono::steady_clock::now() < limit)
        std::this_thread::yield();
    ASSERT_TRUE(std::filesystem::exists(child.output));
    EXPECT_EQ(::WaitForSingleObject(child.info.hProcess, 0), WAIT_TIMEOUT);
    DWORD code = 0;
    ASSERT_TRUE(::GetExitCodeProcess(child.info.hProcess, &code));
    EXPECT_EQ(code, STILL_ACTIVE);

    // The process handle takes part in waits on several objects.
    HANDLE never = ::CreateEvent(nullptr, TRUE, FALSE, nullptr);
    // The event is not set at any point, so the wait for either object can end only through the
    // process. Its index 1 in this array is what WAIT_OBJECT_0 + 1 reports after the termination.
    const HANDLE handles[] = {never, child.info.hProcess};
    EXPECT_EQ(::WaitForMultipleObjects(2, handles, FALSE, 10), WAIT_TIMEOUT);
    ASSERT_TRUE(::TerminateProcess(child.info.hProcess, 9));
    EXPECT_EQ(::WaitForMultipleObjects(2, handles, FALSE, kLong), WAIT_OBJECT_0 + 1);
    ASSERT_TRUE(::GetExitCodeProcess(child.info.hProcess, &code));
    EXPECT_EQ(code, 9u);
    // A process that has already ended cannot be terminated again; the call is refused instead of
    // reporting success.
    EXPECT_FALSE(::TerminateProcess(child.info.hProcess, 1));
    EXPECT_EQ(::GetLastError(), ERROR_ACCESS_DENIED);

    // Other kinds of handle are not processes.
    EXPECT_FALSE(::GetExitCodeProcess(never, &code));
    EXPECT_EQ(::GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(::TerminateProcess(never, 1));
    EXPECT_EQ(::GetLastError(), ERROR_INVALID_HANDLE);
    ::CloseHandle(never);
}

TEST(ProcessTest, StartErrorsAreClean)
{
    const std::string folder = korvo::test::NewTestFolder();
    korvo::test::WriteText(folder + "/plain.txt", "not a program\n");
    // Made executable below, so that the start gets past the permission check and fails on the
    // format. plain.txt stays without that right and gives the access error instead.
    korvo::test::WriteText(folder + "/garbage", "\x01\x02\x03\x04 not an executable format\n");
    ::chmod((folder + "/garbage").c_str(), 0755);
    const CString winFolder = SystemPath(folder);
    const CString program = OwnProgram();
    const std::vector<CString> none;
    // The length is passed because a plain C string would stop at the zero and give the valid
    // argument "a".
    const std::vector<CString> withNul = {CString(std::string("a\0b", 3))};
    const std::vector<CString> badEnvironment = {"NO_EQUALS_SIGN"};
    struct Case
    {
        const char* name;
        CString program;
        const std::vector<CString>* arguments;
        CString folder;
        const std::vector<CString>* environment;
        DWORD error;
    };
    // Each row has one fault and is valid otherwise, so the error code can be traced to it.
    // "plain.txt\\x" uses an ordinary file as a folder, which must differ from a file that is
    // merely missing.
    const Case cases[] = {
        {"missing program", JoinPath(winFolder, "missing"), &none, "", nullptr, ERROR_FILE_NOT_FOUND},
        {"missing folder on the way", JoinPath(winFolder, "plain.txt\\x"), &none, "", nullptr,
         ERROR_PATH_NOT_FOUND},
        {"a folder", winFolder, &none, "", nullptr, ERROR_ACCESS_DENIED},
        {"not executable", JoinPath(winFolder, "plain.txt"), &none, "", nullptr, ERROR_ACCESS_DENIED},
        {"unknown format", JoinPath(winFolder, "garbage"), &none, "", nullptr, ERROR_BAD_EXE_FORMAT},
        {"drive letter", "c:\\korvo\\korvorep.exe", &none, "", nullptr, ERROR_BAD_PATHNAME},
        {"empty program", "", &none, "", nullptr, ERROR_INVALID_PARAMETER},
        {"missing working folder", program, &none, JoinPath(winFolder, "missing"), nullptr, ERROR_DIRECTORY},
        {"argument with NUL", program, &withNul, "", nullptr, ERROR_INVALID_PARAMETER},
        {"environment entry without =", program, &none, "", &badEnvironment, ERROR_INVALID_PARAMETER},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        PROCESS_INFORMATION info{};
        EXPECT_FALSE(::CreateProcessWithArgs(c.program, *c.arguments, c.folder, c.environment, &info));
        EXPECT_EQ(::GetLastError(), c.error);
        // A failed start must leave no handle behind, since a caller would have nothing telling it
        // to close one.
        EXPECT_EQ(info.hProcess, nullptr);
    }
}
} // namespace

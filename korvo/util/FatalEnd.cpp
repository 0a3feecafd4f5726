// The program's last line. The handler runs in whatever state the program was left in: it
// allocates nothing and takes no lock, formats into a buffer of its own (the time from the
// zone offset kept beforehand, as the zone data may not be read there) and writes with open,
// write and close.
#include "korvo/util/FatalEnd.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace
{
constexpr std::size_t kPathSize = 4096;
char g_path[kPathSize] = {};
std::atomic<bool> g_hasPath{false};
std::atomic<long> g_utcOffset{0};
std::atomic<bool> g_programEnd{false};
std::atomic<bool> g_installed{false};

struct SignalName
{
    int number;
    const char* name;
    const char* meaning;
};
constexpr SignalName kSignals[] = {
    {SIGSEGV, "SIGSEGV", "a memory fault"},
    {SIGBUS, "SIGBUS", "a bus error"},
    {SIGFPE, "SIGFPE", "an arithmetic fault"},
    {SIGILL, "SIGILL", "an illegal instruction"},
    {SIGABRT, "SIGABRT", "an abort"},
    {SIGHUP, "SIGHUP", "the terminal hung up"},
    {SIGINT, "SIGINT", "an interrupt from the terminal"},
    {SIGQUIT, "SIGQUIT", "a quit from the terminal"},
};
struct sigaction g_previous[sizeof kSignals / sizeof kSignals[0]];

class Buffer
{
public:
    void Add(const char* text)
    {
        while (text && *text && m_size + 1 < sizeof m_data)
            m_data[m_size++] = *text++;
        m_data[m_size] = '\0';
    }
    void AddNumber(long long value, int width)
    {
        char digits[24];
        int count = 0;
        const bool negative = value < 0;
        unsigned long long rest = negative ? 0ULL - static_cast<unsigned long long>(value) : value;
        do
        {
            digits[count++] = static_cast<char>('0' + rest % 10);
            rest /= 10;
        } while (rest != 0 && count < 20);
        while (count < width && count < 20)
            digits[count++] = '0';
        if (negative)
            digits[count++] = '-';
        char text[24];
        for (int i = 0; i < count; ++i)
            text[i] = digits[count - 1 - i];
        text[count] = '\0';
        Add(text);
    }
    const char* Data() const { return m_data; }
    std::size_t Size() const { return m_size; }

private:
    char m_data[600] = {};
    std::size_t m_size = 0;
};

// The civil date of a day counted from 1970-01-01 (proleptic Gregorian calendar).
void CivilFromDays(long long days, long long& year, int& month, int& day)
{
    days += 719468;
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const long long dayOfEra = days - era * 146097;
    const long long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const long long monthIndex = (5 * dayOfYear + 2) / 153;
    day = static_cast<int>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
    month = static_cast<int>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
    year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
}

void FormatLine(Buffer& out, std::time_t when, long utcOffset, const char* text)
{
    const long long local = static_cast<long long>(when) + utcOffset;
    long long days = local / 86400;
    long long seconds = local % 86400;
    if (seconds < 0)
    {
        seconds += 86400;
        --days;
    }
    long long year = 0;
    int month = 0;
    int day = 0;
    CivilFromDays(days, year, month, day);
    out.Add(" ");
    out.AddNumber(month, 2);
    out.Add("/");
    out.AddNumber(day, 2);
    out.Add("/");
    out.AddNumber(year, 4);
    out.Add(" ");
    out.AddNumber(seconds / 3600, 2);
    out.Add(":");
    out.AddNumber(seconds / 60 % 60, 2);
    out.Add(":");
    out.AddNumber(seconds % 60, 2);
    out.Add(" \t");
    out.Add(text);
    out.Add("\r\n");
}

void FormatSignal(Buffer& out, int signal)
{
    out.Add("The program was ended by signal ");
    out.AddNumber(signal, 1);
    for (const SignalName& name : kSignals)
    {
        if (name.number == signal)
        {
            out.Add(" (");
            out.Add(name.name);
            out.Add(", ");
            out.Add(name.meaning);
            out.Add(")");
        }
    }
    out.Add(".");
}

void WriteLine(const char* text)
{
    if (!g_hasPath.load())
        return;
    Buffer line;
    FormatLine(line, std::time(nullptr), g_utcOffset.load(), text);
    const int fd = ::open(g_path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    std::size_t written = 0;
    while (written < line.Size())
    {
        const ssize_t n = ::write(fd, line.Data() + written, line.Size() - written);
        if (n <= 0)
            break;
        written += static_cast<std::size_t>(n);
    }
    ::close(fd);
}

long LocalUtcOffset()
{
    const std::time_t now = std::time(nullptr);
    struct tm local
    {};
    if (!::localtime_r(&now, &local))
        return 0;
    return local.tm_gmtoff;
}

extern "C" void OnFatalSignal(int signal, siginfo_t* info, void*)
{
    const int saved = errno;
    Buffer text;
    FormatSignal(text, signal);
    WriteLine(text.Data());
    // The signal takes the course it had before: the handler that was there, else the default.
    for (std::size_t i = 0; i < sizeof kSignals / sizeof kSignals[0]; ++i)
    {
        if (kSignals[i].number == signal)
            ::sigaction(signal, &g_previous[i], nullptr);
    }
    errno = saved;
    // A fault the processor raised comes again when the instruction runs again, now to the
    // previous handler with its true address; a signal that was sent is sent again.
    const bool fault = (signal == SIGSEGV || signal == SIGBUS || signal == SIGFPE || signal == SIGILL) &&
                       info && info->si_code > 0;
    if (!fault)
        ::raise(signal);
}

extern "C" void OnBrokenPipe(int) {}

std::terminate_handler g_previousTerminate = nullptr;

void OnTerminate()
{
    std::string text = "The program was ended by an exception that nobody caught";
    if (std::exception_ptr current = std::current_exception())
    {
        try
        {
            std::rethrow_exception(current);
        }
        catch (const std::exception& e)
        {
            text += std::string(": ") + e.what();
        }
        catch (...)
        {}
    }
    text += ".";
    WriteLine(text.c_str());
    if (g_previousTerminate)
        g_previousTerminate();
    std::abort();
}

void OnExit()
{
    if (!g_programEnd.load())
        WriteLine("The program was ended by a call of exit() before its own end (the toolkit does so when "
                  "the connection to the display breaks).");
}
} // namespace

void InstallFatalEndHandlers()
{
    if (g_installed.exchange(true))
        return;
    for (std::size_t i = 0; i < sizeof kSignals / sizeof kSignals[0]; ++i)
    {
        struct sigaction action
        {};
        action.sa_sigaction = OnFatalSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        ::sigaction(kSignals[i].number, &action, &g_previous[i]);
    }
    // A write to a pipe or socket whose reader has gone fails with EPIPE where it is made,
    // instead of ending the program without a word. A handler, unlike ignoring the signal, is
    // not passed on to the programs this one starts.
    struct sigaction brokenPipe
    {};
    brokenPipe.sa_handler = OnBrokenPipe;
    sigemptyset(&brokenPipe.sa_mask);
    brokenPipe.sa_flags = SA_RESTART;
    ::sigaction(SIGPIPE, &brokenPipe, nullptr);
    g_previousTerminate = std::set_terminate(OnTerminate);
    std::atexit(OnExit);
}

void SetFatalEndLogFile(const char* path)
{
    g_hasPath.store(false);
    const std::size_t length = path ? std::strlen(path) : 0;
    if (length == 0 || length >= kPathSize)
        return;
    std::memcpy(g_path, path, length + 1);
    g_utcOffset.store(LocalUtcOffset());
    g_hasPath.store(true);
}

void MarkProgramEnd()
{
    g_programEnd.store(true);
}

std::string FatalEndLine(std::time_t when, long utcOffset, const char* text)
{
    Buffer line;
    FormatLine(line, when, utcOffset, text);
    return line.Data();
}

std::string FatalSignalText(int signal)
{
    Buffer text;
    FormatSignal(text, signal);
    return text.Data();
}

// Writing, reading and starting the report generator's command line.
#include "korvo/util/ReportCommandLine.h"

#include "korvo/util/ProgramLog.h"
#include "korvo/util/ProjectPath.h"

#include "platform/base/Exception.h"
#include "platform/base/File.h"
#include "platform/base/FileSystem.h"
#include "platform/base/LastError.h"
#include "platform/base/Path.h"
#include "platform/base/Process.h"
#include "platform/base/Sync.h"
#include "platform/base/Time.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <optional>
#include <utility>

namespace
{
constexpr const char* kProgramName = "korvorep";
constexpr const char* kDatabaseSource = "d";
constexpr const char* kPrint = "PRINT";
constexpr const char* kPreview = "PREVIEW";
constexpr const char* kPrintAuto = "PRINT_AUTO";
constexpr int kRangeType = 3;
constexpr int kSheetRangeType = 2;
constexpr int kShiftFiles = 4;
constexpr int kBackwardCandidates = 15;
// The forward search looks at the files of a year of days at most: a period of any length
// from the line would otherwise try a file name for every shift up to its end (millions of
// names for the longest), and an archive with no file for a year holds nothing to start from.
constexpr int kForwardDays = 366;

void Log(const CString& text)
{
    if (CLogErrorArray* log = GetProgramLog())
        log->AddError(text);
}

bool Fits32(LONGLONG value)
{
    return value >= INT_MIN && value <= INT_MAX;
}

// The token of a path: its host form.
bool PathToken(const CString& path, CString& token)
{
    std::optional<std::string> host = WinToPosix(path.View());
    if (!host)
        return false;
    token = CString(std::move(*host));
    return true;
}

CString Number(LONGLONG value)
{
    return FormatString("%lld", static_cast<long long>(value));
}

// Begins the vector: the report generator, the data source and the report document.
bool StartVector(const CString& source, const CString& document, std::vector<CString>& argv)
{
    CString program;
    CString documentToken;
    if (!PathToken(GetReportGeneratorPath(), program) || !PathToken(document, documentToken))
        return false;
    argv.clear();
    argv.push_back(program);
    argv.push_back(source);
    argv.push_back(documentToken);
    return true;
}

// "%d" as the runtime reads it: blanks, a sign and digits, whatever follows. A number outside
// 32 bits does not read.
bool ScanLong(const CString& token, LONG& value)
{
    const char* p = token.GetString();
    while (*p && std::isspace(static_cast<unsigned char>(*p)))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    if (!std::isdigit(static_cast<unsigned char>(*p)))
        return false;
    long long n = 0;
    for (; std::isdigit(static_cast<unsigned char>(*p)); ++p)
    {
        n = n * 10 + (*p - '0');
        if (n > static_cast<long long>(INT_MAX) + 1)
            return false;
    }
    n = negative ? -n : n;
    if (!Fits32(n))
        return false;
    value = static_cast<LONG>(n);
    return true;
}

// A day archive file named "<folder>\YYYYMMDD.N" with N a shift file 1 to 4.
struct DayFileName
{
    CString folder;
    int year = 0;
    int month = 0;
    int day = 0;
    int number = 0;

    CString Path() const
    {
        return FormatString("%s\\%d%02d%02d.%d", folder.GetString(), year, month, day, number);
    }
    LONGLONG Midnight() const { return CTime(year, month, day, 0, 0, 0).GetTime(); }
    // Noon stays within the day whatever daylight saving does to its length.
    void MoveDays(int days)
    {
        const CTime moved(CTime(year, month, day, 12, 0, 0).GetTime() + 86400LL * days);
        year = moved.GetYear();
        month = moved.GetMonth();
        day = moved.GetDay();
    }
    bool AfterDay(int y, int m, int d) const
    {
        return year != y ? year > y : month != m ? month > m : day > d;
    }
};

std::optional<DayFileName> ParseDayFileName(const CString& path)
{
    const int slash = path.ReverseFind('\\');
    const std::string_view name = path.View().substr(static_cast<std::size_t>(slash + 1));
    if (slash < 0 || name.size() != 10 || name[8] != '.')
        return std::nullopt;
    for (std::size_t i = 0; i < name.size(); ++i)
    {
        if (i != 8 && !std::isdigit(static_cast<unsigned char>(name[i])))
            return std::nullopt;
    }
    auto digits = [&](std::size_t at, std::size_t count) {
        int n = 0;
        for (std::size_t i = at; i < at + count; ++i)
            n = n * 10 + (name[i] - '0');
        return n;
    };
    DayFileName file;
    file.folder = path.Left(slash);
    file.year = digits(0, 4);
    file.month = digits(4, 2);
    file.day = digits(6, 2);
    file.number = digits(9, 1);
    if (file.month < 1 || file.month > 12 || file.day < 1 || file.day > 31 || file.number < 1 ||
        file.number > kShiftFiles)
        return std::nullopt;
    // A date that does not exist (31 April) would carry into the next month.
    const CTime noon(file.year, file.month, file.day, 12, 0, 0);
    if (noon.GetTime() == -1 || noon.GetDay() != file.day)
        return std::nullopt;
    return file;
}

// The recorded start and end of a day archive file: the two 32-bit values after its 7-byte
// "KAF" header.
std::optional<std::pair<LONGLONG, LONGLONG>> DayFileSpan(const CString& path)
{
    CFile file;
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyNone))
        return std::nullopt;
    unsigned char header[15] = {};
    UINT read = 0;
    try
    {
        read = file.Read(header, sizeof header);
    }
    catch (const CFileException&)
    {
        return std::nullopt;
    }
    if (read < sizeof header || header[0] != 'K' || header[1] != 'A' || header[2] != 'F')
        return std::nullopt;
    auto dword = [&](int at) {
        return static_cast<DWORD>(header[at]) | static_cast<DWORD>(header[at + 1]) << 8 |
               static_cast<DWORD>(header[at + 2]) << 16 | static_cast<DWORD>(header[at + 3]) << 24;
    };
    return std::pair<LONGLONG, LONGLONG>(dword(7), dword(11));
}

std::optional<LONGLONG> DayFileStart(const CString& path)
{
    const auto span = DayFileSpan(path);
    return span ? std::optional<LONGLONG>(span->first) : std::nullopt;
}

void SearchStartFile(ReportCommand& command)
{
    const std::optional<DayFileName> named = ParseDayFileName(command.startFile);
    if (!named)
        return;
    const DWORD folder = ::GetFileAttributes(named->folder);
    if (folder == INVALID_FILE_ATTRIBUTES || !(folder & FILE_ATTRIBUTE_DIRECTORY))
        return;
    const LONGLONG midnight = named->Midnight();
    if (midnight == -1)
        return;
    const LONGLONG wantedStart = midnight + 60LL * command.start;
    const LONGLONG wantedEnd = wantedStart + 60LL * command.length;

    DayFileName candidate = *named;
    for (int tried = 0; tried < kBackwardCandidates; ++tried)
    {
        const std::optional<LONGLONG> fileStart = DayFileStart(candidate.Path());
        if (fileStart && *fileStart <= wantedStart)
        {
            const LONGLONG minutes = (wantedStart - *fileStart) / 60;
            if (!Fits32(minutes))
                return;
            command.startFile = candidate.Path();
            command.start = static_cast<LONG>(minutes);
            return;
        }
        if (candidate.number > 1)
            --candidate.number;
        else
        {
            candidate.MoveDays(-1);
            candidate.number = kShiftFiles;
        }
    }

    // Forwards: the named file itself comes first, since a period that begins before the
    // first file of its day is best read from that file's beginning.
    const CTime endDay(wantedEnd);
    if (endDay.GetYear() == 0)
        return;
    candidate = *named;
    for (int days = 0;
         days < kForwardDays && !candidate.AfterDay(endDay.GetYear(), endDay.GetMonth(), endDay.GetDay());)
    {
        if (const auto span = DayFileSpan(candidate.Path()))
        {
            // A later shift's file that began before the wanted start (the named day's first
            // shifts were not archived) is read from the wanted start: from its beginning the
            // report would cover hours that were not asked for.
            if (span->first <= wantedStart)
            {
                const LONGLONG minutes = (wantedStart - span->first) / 60;
                if (!Fits32(minutes))
                    return;
                command.startFile = candidate.Path();
                command.start = static_cast<LONG>(minutes);
                return;
            }
            // The file named is the one its run wrote under the day its shift began: a shift
            // that runs past the named day's end keeps its data in that file, so the period
            // covers at least the whole named file.
            const bool isNamed = candidate.number == named->number && candidate.day == named->day &&
                                 candidate.month == named->month && candidate.year == named->year;
            const LONGLONG end = isNamed ? std::max(wantedEnd, span->second) : wantedEnd;
            const LONGLONG minutes = std::max<LONGLONG>(0, (end - span->first) / 60);
            if (!Fits32(minutes))
                return;
            command.startFile = candidate.Path();
            command.start = 0;
            command.length = static_cast<LONG>(minutes);
            return;
        }
        if (candidate.number < kShiftFiles)
            ++candidate.number;
        else
        {
            candidate.MoveDays(1);
            candidate.number = 1;
            ++days;
        }
    }
}

// The system form of a path token; empty when it has none (it then opens nothing).
CString SystemToken(const CString& token)
{
    std::optional<CString> path = PosixToWin(token.View());
    return path ? *path : CString();
}
} // namespace

CString GetReportGeneratorPath()
{
    return JoinPath(GetExecutableFolder(), kProgramName);
}

BOOL BuildReportSheetCommand(const ReportSheetChoice& choice, std::vector<CString>& argv)
{
    if (choice.type < 0 || choice.type > 6)
        return FALSE;
    const CString action = choice.print ? kPrint : kPreview;
    const LONGLONG lengthMinutes = (choice.to - choice.from) / 60;
    if (choice.database)
    {
        if (!Fits32(choice.from) || !Fits32(lengthMinutes) ||
            !StartVector(kDatabaseSource, choice.document, argv))
            return FALSE;
        for (const CString& token : {action, Number(kRangeType), Number(choice.catchCount),
                                     Number(choice.from), Number(lengthMinutes), Number(choice.reportIndex)})
            argv.push_back(token);
        return TRUE;
    }
    const CTime from(choice.from);
    const CString date = from.Format("%Y%m%d");
    if (date.IsEmpty())
        return FALSE;
    const bool range = choice.type == kSheetRangeType || choice.type == kRangeType;
    // The range always names shift file 1 of its start date: the reader looks for the file
    // that holds the start.
    const int fileNumber = range ? 1 : choice.shift + 1;
    if (fileNumber < 1 || fileNumber > kShiftFiles)
        return FALSE;
    CString source;
    if (!PathToken(FormatString("%s\\%s.%d", choice.dataFolder.GetString(), date.GetString(), fileNumber),
                   source) ||
        !StartVector(source, choice.document, argv))
        return FALSE;
    argv.push_back(action);
    if (range)
    {
        const LONGLONG midnight = CTime(from.GetYear(), from.GetMonth(), from.GetDay(), 0, 0, 0).GetTime();
        const LONGLONG startMinutes = (choice.from - midnight) / 60;
        if (midnight == -1 || !Fits32(startMinutes) || !Fits32(lengthMinutes))
            return FALSE;
        for (const CString& token :
             {Number(kRangeType), Number(choice.catchCount), Number(startMinutes), Number(lengthMinutes)})
            argv.push_back(token);
    }
    else
    {
        argv.push_back(Number(choice.type));
        switch (choice.type)
        {
        case 0:
        case 1:
        case 4:
            argv.push_back(Number(choice.catchCount));
            break;
        case 5:
            argv.push_back(Number(choice.offsetMinutes));
            break;
        case 6:
            argv.push_back(Number(choice.triggerNumber));
            break;
        default:
            break;
        }
    }
    argv.push_back(Number(choice.reportIndex));
    return TRUE;
}

BOOL BuildAutomaticReportCommand(const char* archiveFolder, int year, int month, int day, int fileNumber,
                                 const char* projectFolder, const char* storedDocument, int reportIndex,
                                 std::vector<CString>& argv)
{
    CString source;
    const CString dayFile = FormatString("%s\\%4d%02d%02d.%d", archiveFolder, year, month, day, fileNumber);
    if (!PathToken(dayFile, source) ||
        !StartVector(source, MakeAbsolutePath(projectFolder ? projectFolder : "", storedDocument), argv))
        return FALSE;
    for (const CString& token : {CString(kPrintAuto), Number(0), Number(1), Number(reportIndex)})
        argv.push_back(token);
    return TRUE;
}

CString FormatCommandForLog(const std::vector<CString>& argv)
{
    CString line;
    for (std::size_t i = 0; i < argv.size(); ++i)
    {
        if (i > 0)
            line += ' ';
        const CString& token = argv[i];
        if (token.IsEmpty() || token.FindOneOf(" \t") >= 0)
            line += "\"" + token + "\"";
        else
            line += token;
    }
    return line;
}

BOOL StartReportGenerator(const std::vector<CString>& argv, BOOL logLine)
{
    if (argv.empty())
        return FALSE;
    const CString line = FormatCommandForLog(argv);
    if (logLine)
        Log(line);
    const std::optional<CString> program = PosixToWin(argv[0].View());
    PROCESS_INFORMATION info{};
    const std::vector<CString> arguments(argv.begin() + 1, argv.end());
    if (!program || !CreateProcessWithArgs(*program, arguments, nullptr, nullptr, &info))
    {
        const DWORD error = program ? ::GetLastError() : ERROR_BAD_PATHNAME;
        Log(FormatString("The report generator cannot be started (error %lu): %s",
                         static_cast<unsigned long>(error), line.GetString()));
        return FALSE;
    }
    // Nobody waits for it; its end is reaped by the process layer.
    ::CloseHandle(info.hProcess);
    return TRUE;
}

ReportCommandResult ReadReportCommand(const std::vector<CString>& arguments, ReportCommand& command)
{
    command = ReportCommand();
    std::size_t next = 0;
    auto token = [&]() -> CString { return next < arguments.size() ? arguments[next++] : CString(); };
    auto scan = [&](LONG& value) { ScanLong(token(), value); };

    const CString source = token();
    command.database = source == "d" || source == "D";
    if (!command.database)
        command.startFile = SystemToken(source);
    command.document = SystemToken(token());
    const CString action = token();
    if (action == kPreview)
        command.action = ReportAction::Preview;
    else if (action == kPrint || action == kPrintAuto)
    {
        command.action = ReportAction::Print;
        command.unattended = action == kPrintAuto;
    }
    else
        return ReportCommandResult::Ok; // interactive: nothing more is read

    scan(command.type);
    if (command.database && command.type != kRangeType)
        return ReportCommandResult::InternalTypeError;
    if (command.type >= 0 && command.type <= 4)
        scan(command.catchCount);
    switch (command.type)
    {
    case 2:
    case 6:
        scan(command.typeArgument);
        break;
    case 3:
        scan(command.start);
        scan(command.length);
        break;
    case 5:
        scan(command.start);
        break;
    default:
        break;
    }
    while (next < arguments.size())
    {
        LONG report = 0;
        if (!ScanLong(arguments[next++], report))
            break;
        command.reports.push_back(report);
    }
    if (command.type == kRangeType && !command.database)
        SearchStartFile(command);
    return ReportCommandResult::Ok;
}

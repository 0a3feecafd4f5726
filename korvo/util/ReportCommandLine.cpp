// Reading the report generator's command line, and the search for the day file of a period.
#include "korvo/util/ReportCommandLine.h"

#include "platform/base/File.h"
#include "platform/base/FileSystem.h"
#include "platform/base/Path.h"
#include "platform/base/Time.h"

#include <cctype>
#include <climits>
#include <cstring>

namespace
{
const CString& Token(const std::vector<CString>& arguments, std::size_t index)
{
    static const CString empty;
    return index < arguments.size() ? arguments[index] : empty;
}

// A host path into the system's form; a path the system cannot hold stays out.
CString TakePath(const CString& hostPath, bool& bad)
{
    bad = false;
    if (hostPath.IsEmpty())
        return CString();
    if (const auto converted = PosixToWin(hostPath.View()))
        return *converted;
    bad = true;
    return CString();
}

struct DayFileName
{
    int year = 0;
    int month = 0;
    int day = 0;
    int sequence = 0;
};

bool ReadDayFileName(const CString& name, DayFileName& parsed)
{
    const std::string& text = name.Str();
    if (text.size() != 10 || text[8] != '.')
        return false;
    for (int i : {0, 1, 2, 3, 4, 5, 6, 7, 9})
    {
        if (!std::isdigit(static_cast<unsigned char>(text[i])))
            return false;
    }
    parsed.year = std::stoi(text.substr(0, 4));
    parsed.month = std::stoi(text.substr(4, 2));
    parsed.day = std::stoi(text.substr(6, 2));
    parsed.sequence = text[9] - '0';
    return parsed.month >= 1 && parsed.month <= 12 && parsed.day >= 1 && parsed.day <= 31;
}

// The local date a number of days away (noon keeps clear of daylight-saving changes).
void MoveDays(DayFileName& date, int days)
{
    const CTime moved(date.year, date.month, date.day + days, 12, 0, 0);
    date.year = moved.GetYear();
    date.month = moved.GetMonth();
    date.day = moved.GetDay();
}

LONGLONG DateKey(const DayFileName& date)
{
    return date.year * 10000LL + date.month * 100 + date.day;
}

CString CandidatePath(const CString& folder, const DayFileName& date)
{
    CString name;
    name.Format("%d%02d%02d.%d", date.year, date.month, date.day, date.sequence);
    return folder.IsEmpty() ? name : folder + "\\" + name;
}

enum class Candidate
{
    missing,    // cannot be opened
    notDayFile, // opens, but no "KAF" header with its start time
    dayFile
};

Candidate ProbeDayFile(const CString& path, DWORD& startTime)
{
    CFile file;
    // The main program may be writing today's file while it is looked at.
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyNone))
        return Candidate::missing;
    BYTE header[11] = {};
    const UINT got = file.Read(header, sizeof header);
    file.Close();
    if (got < 3 || std::memcmp(header, "KAF", 3) != 0)
        return Candidate::notDayFile;
    if (got < sizeof header)
        return Candidate::notDayFile;
    startTime = static_cast<DWORD>(header[7]) | static_cast<DWORD>(header[8]) << 8 |
                static_cast<DWORD>(header[9]) << 16 | static_cast<DWORD>(header[10]) << 24;
    return Candidate::dayFile;
}

bool FolderExists(const CString& folder)
{
    if (folder.IsEmpty())
        return true;
    const DWORD attributes = ::GetFileAttributes(folder);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

LONG ClampMinutes(LONGLONG minutes)
{
    if (minutes > INT_MAX)
        return INT_MAX;
    if (minutes < INT_MIN)
        return INT_MIN;
    return static_cast<LONG>(minutes);
}

LONGLONG FloorDiv(LONGLONG value, LONGLONG divisor)
{
    LONGLONG quotient = value / divisor;
    if ((value % divisor != 0) && ((value < 0) != (divisor < 0)))
        --quotient;
    return quotient;
}
} // namespace

bool ReadCommandLineNumber(const char* text, LONG& value)
{
    if (!text)
        return false;
    while (*text && std::isspace(static_cast<unsigned char>(*text)))
        ++text;
    bool negative = false;
    if (*text == '+' || *text == '-')
        negative = *text++ == '-';
    if (!std::isdigit(static_cast<unsigned char>(*text)))
        return false;
    long long number = 0;
    for (; std::isdigit(static_cast<unsigned char>(*text)); ++text)
    {
        number = number * 10 + (*text - '0');
        if (number > 0x80000000LL)
            return false;
    }
    if (negative)
        number = -number;
    if (number > INT_MAX || number < INT_MIN)
        return false;
    value = static_cast<LONG>(number);
    return true;
}

ReportCommandLine ReadReportCommandLine(const std::vector<CString>& arguments)
{
    ReportCommandLine line;
    const CString& source = Token(arguments, 0);
    line.databaseSource = source == "d" || source == "D";
    bool badPath = false;
    if (!line.databaseSource)
        line.startFile = TakePath(source, badPath);
    line.documentPath = TakePath(Token(arguments, 1), line.badDocumentPath);

    const CString& action = Token(arguments, 2);
    line.commandLineRun = action == "PREVIEW" || action == "PRINT" || action == "PRINT_AUTO";
    line.preview = action == "PREVIEW";
    line.printAuto = action == "PRINT_AUTO";
    if (!line.commandLineRun)
        return line;

    std::size_t next = 3;
    auto number = [&](LONG& value) { ReadCommandLineNumber(Token(arguments, next++).GetString(), value); };
    number(line.reportType);
    if (line.reportType >= 0 && line.reportType <= 4)
        number(line.recordStep);
    switch (line.reportType)
    {
    case 2:
    case 6:
        number(line.typeArgument);
        break;
    case 3:
        number(line.start);
        number(line.length);
        break;
    case 5:
        number(line.start);
        break;
    default:
        break;
    }
    for (; next < arguments.size(); ++next)
    {
        LONG report = 0;
        if (!ReadCommandLineNumber(arguments[next].GetString(), report))
            break;
        if (report < 0 || report > 0xFFFF)
        {
            line.reportNumberOutOfRange = true;
            break;
        }
        line.reports.push_back(static_cast<WORD>(report));
    }
    return line;
}

bool SearchDayFileForPeriod(ReportCommandLine& line)
{
    if (line.databaseSource || line.reportType != 3 || line.startFile.IsEmpty())
        return false;
    const int slash = line.startFile.ReverseFind('\\');
    const CString folder = slash >= 0 ? line.startFile.Left(slash) : CString();
    DayFileName named;
    if (!ReadDayFileName(line.startFile.Mid(slash + 1), named))
        return false;
    const LONGLONG midnight = CTime(named.year, named.month, named.day, 0, 0, 0).GetTime();
    if (midnight < 0)
        return false;
    const LONGLONG wantedStart = midnight + static_cast<LONGLONG>(line.start) * 60;
    const LONGLONG wantedEnd = wantedStart + static_cast<LONGLONG>(line.length) * 60;
    // File start times are 32-bit calendar seconds, compared without sign.
    const DWORD wantedStart32 = static_cast<DWORD>(wantedStart);

    DayFileName candidate = named;
    for (int tried = 0; tried < 15; ++tried)
    {
        const CString path = CandidatePath(folder, candidate);
        DWORD fileStart = 0;
        const Candidate found = ProbeDayFile(path, fileStart);
        if (found == Candidate::missing && !FolderExists(folder))
            return false;
        if (found == Candidate::dayFile && fileStart <= wantedStart32)
        {
            line.startFile = path;
            line.start = static_cast<LONG>((wantedStart32 - fileStart) / 60);
            return true;
        }
        if (candidate.sequence > 1)
            candidate.sequence = candidate.sequence > 4 ? 4 : candidate.sequence - 1;
        else
        {
            candidate.sequence = 4;
            MoveDays(candidate, -1);
        }
    }

    // No file began early enough: the first file of the period starts it. The named file
    // is the first one looked at, as it is going backwards.
    const CTime end(wantedEnd);
    if (end.GetYear() == 0)
        return false;
    DayFileName last;
    last.year = end.GetYear();
    last.month = end.GetMonth();
    last.day = end.GetDay();
    candidate = named;
    while (DateKey(candidate) <= DateKey(last))
    {
        const CString path = CandidatePath(folder, candidate);
        DWORD fileStart = 0;
        if (ProbeDayFile(path, fileStart) == Candidate::dayFile)
        {
            line.startFile = path;
            line.start = 0;
            line.length = ClampMinutes(FloorDiv(wantedEnd - static_cast<LONGLONG>(fileStart), 60));
            return true;
        }
        if (candidate.sequence < 4)
            ++candidate.sequence;
        else
        {
            candidate.sequence = 1;
            const LONGLONG before = DateKey(candidate);
            MoveDays(candidate, 1);
            if (DateKey(candidate) <= before)
                return false;
        }
    }
    return false;
}

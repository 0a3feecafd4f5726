// The report generator's command line, for every program that starts it and for the report
// generator that reads it. The program starts as an argument vector, never through a shell:
// each token is one argument, so a blank or a token-like word in a folder name cannot shift the
// tokens after it or change the action.
//
// Tokens after the program: the data source ("d" for the archive database, else a day archive
// file "<folder>\YYYYMMDD.N"), the report document, the action ("PREVIEW", "PRINT", or
// "PRINT_AUTO" from the automatic printing), the report type and its numbers, and the indexes of
// the reports to process:
//   type 0, 1, 4   catch count
//   type 2         catch count, type argument
//   type 3         catch count, start, length in minutes
//   type 5         offset in minutes
//   type 6         trigger number
// Paths are in the host's form on the command line and in the system's form on both sides.
#pragma once

#include "platform/base/String.h"
#include "platform/base/Types.h"

#include <vector>

// ---- writers

// The report generator is the program "korvorep" beside the running program, never one from an
// editable setting.
CString GetReportGeneratorPath();

// The choices of the report print sheet that its command line carries.
struct ReportSheetChoice
{
    BOOL database = TRUE; // the archive database; otherwise the day files of dataFolder
    CString dataFolder;   // system form
    CString document;     // the report document, system form
    BOOL print = TRUE;    // PRINT, else PREVIEW
    int type = 0;         // the sheet's report type 0 to 6
    int catchCount = 1;
    int offsetMinutes = 0; // type 5
    int triggerNumber = 1; // type 6
    LONGLONG from = 0;     // calendar seconds; its date names the day files
    LONGLONG to = 0;
    int shift = -1; // the chosen shift file 0 to 3 of that date; -1 none
    int reportIndex = 0;
};

// The sheet's command line in one of its three forms: the database (type 3: catch count, start
// in calendar seconds, length in minutes), day files for the sheet's range type 2 (type 3 on
// shift file 1 of the start date: catch count, minutes from that midnight to the start, length),
// or day files for the other types (the chosen shift's file, the type and its number). The
// sheet's type 3 is the range as well. argv[0] is the report generator. FALSE for what the line
// cannot carry: a type outside 0 to 6, no shift file for a shift type, a time outside 32 bits
// where a number holds it, a path without a host form.
BOOL BuildReportSheetCommand(const ReportSheetChoice& choice, std::vector<CString>& argv);

// The automatic printing after a shift: day file "<archive folder>\YYYYMMDD.N" (month 1 to 12),
// the report document (relative to the project folder when the project stores it so), action
// PRINT_AUTO, type 0, catch count 1, the report's index.
BOOL BuildAutomaticReportCommand(const char* archiveFolder, int year, int month, int day, int fileNumber,
                                 const char* projectFolder, const char* storedDocument, int reportIndex,
                                 std::vector<CString>& argv);

// The tokens as one line for the program log: joined by blanks, a token that is empty or holds
// a blank or a tab in double quotes.
CString FormatCommandForLog(const std::vector<CString>& argv);

// Starts the report generator with the vector (argv[0] the program, host form) and does not
// wait for it. With logLine the program log gets the command line. FALSE when it cannot start,
// with a program-log line saying why.
BOOL StartReportGenerator(const std::vector<CString>& argv, BOOL logLine);

// ---- reader

enum class ReportAction
{
    Interactive, // any other action: the report generator starts as the editor
    Preview,
    Print
};

struct ReportCommand
{
    BOOL database = FALSE;
    CString startFile; // file mode: the day file where reading starts (system form)
    CString document;  // system form
    ReportAction action = ReportAction::Interactive;
    // PRINT_AUTO: printed like PRINT, but nobody is asked anything (all pages, no dialog).
    BOOL unattended = FALSE;
    LONG type = 0;
    LONG catchCount = 0;
    LONG typeArgument = 0; // types 2 and 6
    LONG start = 0;        // type 3: start (see the search below); type 5: offset in minutes
    LONG length = 0;       // type 3: minutes
    std::vector<LONG> reports;
};

enum class ReportCommandResult
{
    Ok,
    // Database mode with a type other than 3: the report generator shows
    // kInternalTypeReportError and ends.
    InternalTypeError
};
constexpr const char* kInternalTypeReportError = "Internal Type Report Error.";

// Reads the tokens after the program. Numbers read as "%d" does; one that does not parse (or
// lies outside 32 bits) keeps its default, and the first token that is not a number ends the
// report list. For type 3 from a day file the start file is searched: backwards from the named
// file, shift file by shift file (at most 15), the first "KAF" file whose recorded start is not
// later than the wanted start (the start then counts from it); failing that forwards, from the
// named file up to the day of the wanted end (a year of days at most), the first "KAF" file,
// whose beginning becomes the start with the end kept. A folder that does not exist, or no file found, keeps the line's
// values.
ReportCommandResult ReadReportCommand(const std::vector<CString>& arguments, ReportCommand& command);

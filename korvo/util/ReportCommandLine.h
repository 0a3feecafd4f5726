// The report generator's command line as the programs of the system pass it: the data source
// (a day archive file, or "d" for the archive tables), the report document, the action
// ("PREVIEW", "PRINT" or "PRINT_AUTO"), the report type with its numbers, and the numbers of
// the reports to run. Every token is one argument of its own, so a path may hold blanks; paths
// arrive in the host's form and are taken into the system's form here. With a day archive
// file, a period of type 3 is then looked for among the day files of its folder.
#pragma once

#include "platform/base/String.h"
#include "platform/base/Types.h"

#include <vector>

struct ReportCommandLine
{
    // The action says to evaluate and print or preview; otherwise the start is interactive
    // and nothing after the action is read.
    bool commandLineRun = false;
    bool preview = false;
    // "PRINT_AUTO": the main program's automatic printing, nobody there to answer questions.
    bool printAuto = false;
    // The values come from the archive tables ("d" or "D").
    bool databaseSource = false;
    // The day archive file (system form); empty with the archive tables or when the path
    // cannot be taken in.
    CString startFile;
    // The report document (system form); empty when missing or when the path cannot be
    // taken in (badDocumentPath tells).
    CString documentPath;
    bool badDocumentPath = false;

    LONG reportType = 0;
    LONG recordStep = 0;
    LONG start = 0;  // type 3: the start; type 5: the number after the type
    LONG length = 0; // type 3: minutes
    LONG typeArgument = 0;
    std::vector<WORD> reports;
    // A report number that no report can have (negative or beyond 16 bits): the run must
    // not go ahead with some other report in its place.
    bool reportNumberOutOfRange = false;

    // The archive tables serve only the period of type 3.
    bool IsTypeAllowed() const { return !databaseSource || reportType == 3; }
};

// Reads the arguments after the program name.
ReportCommandLine ReadReportCommandLine(const std::vector<CString>& arguments);

// A number as "%d" reads it at the start of the text (blanks, a sign, digits; the rest of the
// text does not matter); false when it holds no number or one beyond 32 bits.
bool ReadCommandLineNumber(const char* text, LONG& value);

// Type 3 with a day archive file whose name has the form YYYYMMDD.N: the start (minutes
// after local midnight of the file's date) and length (minutes) become a start file of the
// same folder and the minutes from its start. Backwards from the named file through at most
// 15 files (sequence numbers 4 to 1 per day) for the first "KAF" file that starts no later
// than the wanted start; failing that, forwards from the named file up to the day of the
// wanted end for the first "KAF" file, which then starts the period at its own start. A
// folder that does not exist ends the search at once. False when nothing was found (the
// command line's values stay).
bool SearchDayFileForPeriod(ReportCommandLine& commandLine);

// The schedules' text form as a file: a header line "TXT-KTD" with the version in three
// digits, a comment line with the column captions, and one line per item. The scheduling
// dialog exports the program's schedules with it and imports a file into its working copy.
#pragma once

#include "korvo/model/PMCalendarItemSetArray.h"

#include "platform/base/String.h"

#include <vector>

class CStdioFile;

// The version this program writes.
constexpr int kPMCalendarTextVersion = 2;
// The longest piece of a line read at once; a longer line is read as several lines.
constexpr int kPMCalendarTextLineLength = 999;

// Writes the header, the caption line and every item of the program's schedules. FALSE when
// the file could not be written (the reason goes to the program log).
BOOL WritePMCalendarTextFile(CStdioFile& file);

struct PMCalendarTextReadResult
{
    int added = 0;
    // Every line that could not be read, with its number, as the one message shows them.
    CString errors;
    // Items the current user may not add: then none of the file's items is added.
    std::vector<ScheduleChangeRefusal> refused;
};

// Reads a text file into a working copy of the schedules: the header (on the first line only,
// its word in any case) gives the version of the lines; blank lines and lines starting with
// "*" are skipped. Lines that cannot be read are shown together in one message box; the items
// that were read are filed when the current user may add every one of them (the dialog that
// reads notes the change).
PMCalendarTextReadResult ReadPMCalendarTextFile(CStdioFile& file, CPMCalendarItemSetArray& working);

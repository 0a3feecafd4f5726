// "korvorep.cof", the report generator's settings file in the program folder: the report
// document that was open when the program last closed, the keep-layout switch and the four
// editor options (their low 16 bits). Written in version 315; versions 100 to 323 and files
// without a header are read, newer ones refused. A path field without its terminating zero
// names no report.
#pragma once

#include "platform/base/String.h"
#include "platform/base/Types.h"

struct RepCofSettings
{
    CString lastReport; // system form
    LONG keepLayout = 1;
    LONG editorOptions[4] = {1, 1, 1, 0};
};

enum class RepCofResult
{
    read,     // a report path was read
    noReport, // the file was read and names no report
    absent,   // there is no file yet (a first start)
    missing,  // the file is there but cannot be opened
    refused   // a newer version, a file cut short or a path that is not text
};

// Reads "<folder>\korvorep.cof" into settings; what was not read keeps its value (the last
// report becomes empty unless read).
RepCofResult ReadRepCof(const CString& programFolder, RepCofSettings& settings);
// Writes the file whole (through a temporary file renamed over it). A report path longer
// than its 255 bytes is written empty, with a log line. FALSE when it cannot be written.
BOOL WriteRepCof(const CString& programFolder, const RepCofSettings& settings);

constexpr const char* kRepCofFileName = "korvorep.cof";
constexpr int kRepCofVersion = 315;
constexpr int kRepCofNewestRead = 323;
constexpr int kRepCofSize = 273;

// The automatic printing of a finished shift's reports: the report document's list of report
// groups and enabled flags is read, and the report generator is started once for every
// enabled report of the automatic group, with the shift's day archive file.
#pragma once

#include "korvo/util/ReportGroups.h"

#include "platform/base/String.h"
#include "platform/base/Types.h"

#include <functional>
#include <vector>

// What a print needs: the shift (month 0-11) whose file is printed and where things are.
struct AutoPrintRequest
{
    CString archiveFolder;  // the day archive files' folder
    CString projectFolder;  // a relative report document is found from here
    CString reportDocument; // the project's report document as stored
    CString group;          // the report group printed automatically
    int year = 0;
    int month = 0;
    int day = 0;
    int shift = 0;
};

// Starts the report generator for every enabled report of the group. `pending` is cleared
// (and `saveSettings` called) once a start succeeded; it stays set when the document cannot
// be read or is no regular file, or when a start failed, so that the print is tried again.
// Returns the number of reports started.
int PrintReportsAuto(const AutoPrintRequest& request, BOOL& pending,
                     const std::function<void()>& saveSettings);

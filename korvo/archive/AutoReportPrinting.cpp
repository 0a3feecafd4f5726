// Automatic report printing after a shift.
#include "korvo/archive/detail/AutoReportPrinting.h"

#include "korvo/util/ProgramLog.h"
#include "korvo/util/ProjectPath.h"
#include "korvo/util/ReportCommandLine.h"

#include "platform/base/Archive.h"
#include "platform/base/Array.h"
#include "platform/base/File.h"

#include <cstdlib>
#include <cstring>
#include <memory>

namespace
{
void Log(const CString& line)
{
    if (CLogErrorArray* log = GetProgramLog())
        log->AddError(line);
}
} // namespace

// Starts a report generator for each enabled group in the report document that carries the
// requested group name, and returns how many were started. The request counts months from 0, so 1
// is added for the command and the log line: month 0 appears as 01.
int PrintReportsAuto(const AutoPrintRequest& request, BOOL& pending,
                     const std::function<void()>& saveSettings)
{
    if (request.reportDocument.IsEmpty())
        return 0;
    const CString document = MakeAbsolutePath(request.projectFolder, request.reportDocument);
    CFileStatus status;
    if (!CFile::GetStatus(document, status) || (status.m_attribute & CFile::directory))
        return 0;
    std::vector<CString> groups;
    std::vector<WORD> enabled;
    if (!ReadReportGroups(document, groups, enabled))
        return 0;
    int started = 0;
    bool failed = false;
    for (std::size_t i = 0; i < groups.size(); ++i)
    {
        // There may be fewer flags than groups; a group without a flag counts as disabled, and the
        // bound must be tested before enabled[i] is read. The command receives i, the position in
        // the full list, so skipped groups still count.
        if (groups[i] != request.group || i >= enabled.size() || enabled[i] == 0)
            continue;
        std::vector<CString> argv;
        if (!BuildAutomaticReportCommand(request.archiveFolder, request.year, request.month + 1, request.day,
                                         request.shift, request.projectFolder, request.reportDocument,
                                         static_cast<int>(i), argv) ||
            !StartReportGenerator(argv, FALSE))
        {
            failed = true;
            continue;
        }
        ++started;
    }
    if (failed)
    {
        Log(FormatString(
            "The reports of the day archive file %d%02d%02d.%d were not all printed; the print is "
            "tried again at the next minute.",
            request.year, request.month + 1, request.day, request.shift));
        return started;
    }
    // When no group matched, pending keeps its value and nothing is saved, as after a failure.
    // saveSettings may be an empty function.
    if (started > 0)
    {
        pending = FALSE;
        if (saveSettings)
            saveSettings();
    }
    return started;
}

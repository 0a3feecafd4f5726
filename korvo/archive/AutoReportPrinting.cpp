// Automatic report printing after a shift.
#include "korvo/archive/AutoReportPrinting.h"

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

BOOL ReadReportGroups(const char* path, std::vector<CString>& groups, std::vector<WORD>& enabled)
{
    groups.clear();
    enabled.clear();
    CFile file;
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyNone))
        return FALSE;
    try
    {
        CArchive ar(&file, CArchive::load);
        char header[7] = {};
        if (ar.Read(header, sizeof header) != sizeof header || std::memcmp(header, "KRP", 3) != 0)
            return FALSE;
        for (int i = 3; i < 6; ++i)
            if (header[i] < '0' || header[i] > '9')
                return FALSE;
        int version = (header[3] - '0') * 100 + (header[4] - '0') * 10 + (header[5] - '0');
        if (version < 100)
            return FALSE;
        if (version >= 200)
        {
            const UINT skip = version < 250 ? 274 : 548;
            std::vector<BYTE> skipped(skip);
            if (ar.Read(skipped.data(), skip) != skip)
                return FALSE;
        }
        if (version >= 232)
        {
            CString ignored;
            ar >> ignored;
        }
        std::unique_ptr<CObject> names(ar.ReadObject(RUNTIME_CLASS(CStringArray)));
        std::unique_ptr<CObject> flags(ar.ReadObject(RUNTIME_CLASS(CWordArray)));
        const auto* nameArray = dynamic_cast<const CStringArray*>(names.get());
        const auto* flagArray = dynamic_cast<const CWordArray*>(flags.get());
        if (!nameArray || !flagArray)
            return FALSE;
        for (INT_PTR i = 0; i < nameArray->GetSize(); ++i)
            groups.push_back(nameArray->GetAt(i));
        for (INT_PTR i = 0; i < flagArray->GetSize(); ++i)
            enabled.push_back(flagArray->GetAt(i));
        return TRUE;
    }
    catch (const CArchiveException&)
    {}
    catch (const CFileException&)
    {}
    groups.clear();
    enabled.clear();
    return FALSE;
}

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
    if (started > 0)
    {
        pending = FALSE;
        if (saveSettings)
            saveSettings();
    }
    return started;
}

// Report documents (.KRP): the input is the file, opened by the report generator's document as
// it opens a report (every layout from 100 to 323). A refused file leaves the document and the
// program-wide file version as they were; a file that opens is saved, and the saved file opens
// to as many reports and items.
#include "fuzz/FuzzSupport.h"
#include "fuzz/UiSupport.h"

#include "korvorep/core/KorvolibDoc.h"
#include "korvorep/core/OneReport.h"
#include "korvorep/core/ReportState.h"
#include "korvorep/items/ItemClasses.h"

#include "korvo/util/ProgramState.h"

#include "platform/base/Path.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/WinApp.h"

namespace
{
std::string g_path;
std::string g_copy;

std::size_t CountItems(const CKorvolibDoc& doc)
{
    std::size_t items = 0;
    for (const COneReport* report : doc.m_reports)
        items += report->m_items.size();
    return items;
}

// Opens the file as the program does; the document then holds what was read.
bool Open(CKorvolibDoc& doc, const std::string& path)
{
    const int before = doc.GetReportCount();
    const std::size_t itemsBefore = CountItems(doc);
    if (doc.OnOpenDocument(SystemPath(path)))
        return true;
    if (doc.GetReportCount() != before || CountItems(doc) != itemsBefore)
        korvo::fuzz::Broken("a refused report file changed the document");
    return false;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    korvo::fuzz::PrepareProcess();
    korvo::fuzz::StartWindowing("fuzz_report_file");
    // The messages of a refused file are answered, not shown.
    SetMessageBoxHook([](const MessageBoxRequest&) { return IDOK; });
    g_path = korvo::fuzz::Subfolder("reports") + "/REPORT.KRP";
    g_copy = korvo::fuzz::Subfolder("reports") + "/AGAIN.KRP";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    RegisterReportItemClasses();
    korvo::fuzz::ReplaceFile(g_path, data, size);
    {
        CKorvolibDoc doc;
        const bool opened = Open(doc, g_path);
        if (GetReportFileVersion() != kReportFileVersion)
            korvo::fuzz::Broken("a read left the file version changed");
        if (opened)
        {
            if (!doc.OnSaveDocument(SystemPath(g_copy)))
                korvo::fuzz::Broken("a report file that opened cannot be saved");
            CKorvolibDoc again;
            if (!Open(again, g_copy))
                korvo::fuzz::Broken("a saved report file does not open");
            if (again.GetReportCount() != doc.GetReportCount() || CountItems(again) != CountItems(doc))
                korvo::fuzz::Broken("a saved report file opens to other reports");
        }
    }
    ResetProgramState();
    return 0;
}

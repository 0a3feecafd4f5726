// Whole reports on the clipboard ("KORVOREP - Full Page"): the input is the block, read as the
// report list pastes it. A refused block leaves no reports and the program-wide file version as
// it was; the reports read are stored again in the report file's form and read back to as many
// reports and items.
#include "fuzz/FuzzSupport.h"
#include "fuzz/UiSupport.h"

#include "korvorep/core/OneReport.h"
#include "korvorep/core/ReportState.h"
#include "korvorep/items/ItemClasses.h"
#include "korvorep/shell/FullPageBlock.h"

#include "korvo/util/ProgramState.h"
#include "korvo/util/StoredObjects.h"

#include "platform/base/Array.h"
#include "platform/ui/WinApp.h"

#include <vector>

namespace
{
std::size_t CountItems(const CObArray& reports)
{
    std::size_t items = 0;
    for (int i = 0; i < reports.GetSize(); ++i)
        items += static_cast<const COneReport*>(reports[i])->m_items.size();
    return items;
}

void CheckStoredAgain(const std::vector<COneReport*>& reports)
{
    CObArray array;
    for (COneReport* report : reports)
        array.Add(report);
    const std::size_t items = CountItems(array);
    const std::vector<BYTE> bytes = korvo::fuzz::StoreBytes([&](CArchive& ar) { ar.WriteObject(&array); });
    array.RemoveAll();
    korvo::fuzz::ArchiveInput input(bytes.data(), bytes.size());
    CObArray again;
    try
    {
        LoadOwnedArray(input.Archive(), again, RUNTIME_CLASS(COneReport));
    }
    catch (const CException&)
    {
        korvo::fuzz::Broken("pasted reports stored again do not read back");
    }
    const bool same = again.GetSize() == static_cast<int>(reports.size()) && CountItems(again) == items;
    for (int i = 0; i < again.GetSize(); ++i)
        delete again.GetAt(i);
    if (!same)
        korvo::fuzz::Broken("pasted reports stored again read back to other reports");
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    korvo::fuzz::PrepareProcess();
    korvo::fuzz::StartWindowing("fuzz_report_pages");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    RegisterReportItemClasses();
    std::vector<COneReport*> reports;
    const FullPageRead result = ReadFullPageBlock(data, size, reports);
    if (GetReportFileVersion() != kReportFileVersion)
        korvo::fuzz::Broken("a clipboard read left the file version changed");
    if (result != FullPageRead::ok && !reports.empty())
        korvo::fuzz::Broken("a refused report block left reports behind");
    if (result == FullPageRead::ok)
        CheckStoredAgain(reports);
    for (COneReport* report : reports)
        delete report;
    ResetProgramState();
    return 0;
}

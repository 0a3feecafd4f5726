// The report layout editor's item block on the clipboard ("KORVOREP - Part Page"): the input is
// the block, read as a report window pastes it. A refused block leaves no items and the
// program-wide file version as it was; the items read are stored again as the report file
// stores them, and read back to as many items.
#include "fuzz/FuzzSupport.h"
#include "fuzz/UiSupport.h"

#include "korvorep/core/KisRect.h"
#include "korvorep/core/ReportState.h"
#include "korvorep/items/ItemClasses.h"
#include "korvorep/view/ItemBlock.h"

#include "korvo/util/ProgramState.h"
#include "korvo/util/StoredObjects.h"

#include "platform/base/Array.h"
#include "platform/ui/WinApp.h"

#include <vector>

namespace
{
void DeleteAll(std::vector<CKisRect*>& items)
{
    for (CKisRect* item : items)
        delete item;
    items.clear();
}

// The items stored in the report file's form read back to as many items.
void CheckStoredAgain(const std::vector<CKisRect*>& items)
{
    CObArray array;
    for (CKisRect* item : items)
        array.Add(item);
    const std::vector<BYTE> bytes = korvo::fuzz::StoreBytes([&](CArchive& ar) { ar.WriteObject(&array); });
    array.RemoveAll();
    korvo::fuzz::ArchiveInput input(bytes.data(), bytes.size());
    CObArray again;
    try
    {
        LoadOwnedArray(input.Archive(), again, RUNTIME_CLASS(CKisRect));
    }
    catch (const CException&)
    {
        korvo::fuzz::Broken("pasted items stored again do not read back");
    }
    const bool same = again.GetSize() == static_cast<int>(items.size());
    for (int i = 0; i < again.GetSize(); ++i)
        delete again.GetAt(i);
    if (!same)
        korvo::fuzz::Broken("pasted items stored again read back to other items");
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    korvo::fuzz::PrepareProcess();
    korvo::fuzz::StartWindowing("fuzz_report_items");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    RegisterReportItemClasses();
    std::vector<CKisRect*> items;
    const ItemBlockRead result = ReadItemBlock(data, size, items);
    if (GetReportFileVersion() != kReportFileVersion)
        korvo::fuzz::Broken("a clipboard read left the file version changed");
    if (result != ItemBlockRead::ok && !items.empty())
        korvo::fuzz::Broken("a refused item block left items behind");
    if (result == ItemBlockRead::ok)
        CheckStoredAgain(items);
    DeleteAll(items);
    ResetProgramState();
    return 0;
}

// Whole pages on the clipboard ("KORVO - Full Page"): the input is the clipboard block, read
// as the page list pastes it. A refused block leaves no pages and the program-wide file
// version as it was; what was read is written again and must read back to as many pages and
// items.
#include "fuzz/FuzzSupport.h"
#include "fuzz/UiSupport.h"

#include "korvo/events/PageClipboard.h"
#include "korvo/screens/OnePage.h"
#include "korvo/screens/ScreenClasses.h"
#include "korvo/util/FileVersions.h"

#include "platform/base/MemFile.h"
#include "platform/ui/WinApp.h"

#include <vector>

namespace
{
int CountItems(const CObArray& pages)
{
    int items = 0;
    for (int i = 0; i < pages.GetSize(); ++i)
        items += static_cast<const COnePage*>(pages[i])->GetItemCount();
    return items;
}

void DeleteAll(CObArray& pages)
{
    for (int i = 0; i < pages.GetSize(); ++i)
        delete pages[i];
    pages.RemoveAll();
}

// Reads the bytes; false when the reader refused them (it then leaves no pages).
bool Read(const BYTE* data, std::size_t size, CObArray& pages)
{
    const int version = GetProjectFileVersion();
    CMemFile file(const_cast<BYTE*>(data), static_cast<UINT>(size));
    CArchive ar(&file, CArchive::load);
    const PageClipboardRead result = LoadPageClipboard(ar, pages);
    if (GetProjectFileVersion() != version)
        korvo::fuzz::Broken("a clipboard read left the file version changed");
    if (result != PageClipboardRead::kRead && pages.GetSize() != 0)
        korvo::fuzz::Broken("a refused clipboard block left pages behind");
    return result == PageClipboardRead::kRead;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    korvo::fuzz::PrepareProcess();
    RegisterScreenClasses();
    korvo::fuzz::StartWindowing("fuzz_page_clipboard");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CObArray pages;
    if (Read(data, size, pages))
    {
        const std::vector<BYTE> bytes =
            korvo::fuzz::StoreBytes([&](CArchive& ar) { StorePageClipboard(ar, pages); });
        CObArray again;
        if (!Read(bytes.data(), bytes.size(), again))
            korvo::fuzz::Broken("pages written again do not read back");
        if (again.GetSize() != pages.GetSize() || CountItems(again) != CountItems(pages))
            korvo::fuzz::Broken("pages written again read back to other pages");
        DeleteAll(again);
    }
    DeleteAll(pages);
    ResetFileVersions();
    return 0;
}

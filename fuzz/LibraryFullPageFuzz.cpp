// Whole library items on the clipboard ("KORVOLIB - Full Page"): the input is the block, read
// as the library organiser pastes it. A refused block leaves no items; the items read are
// written again as the organiser copies them and read back to as many items and objects.
#include "fuzz/LibrarySupport.h"

#include "korvolib/core/KorvolibDoc.h"
#include "korvolib/core/OneItem.h"
#include "korvolib/shell/FullPage.h"

#include "korvo/util/ProgramState.h"

#include <vector>

namespace
{
int CountObjects(const CObArray& items)
{
    int objects = 0;
    for (int i = 0; i < items.GetSize(); ++i)
        objects += static_cast<const COneItem*>(items[i])->GetObjectCount();
    return objects;
}

void DeleteAll(CObArray& items)
{
    for (int i = 0; i < items.GetSize(); ++i)
        delete items[i];
    items.RemoveAll();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    korvo::fuzz::PrepareLibraryProcess("fuzz_lib_full_page");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    {
        korvo::fuzz::LibraryApplication application;
        CKorvolibDoc doc;
        CObArray items;
        const FullPageRead read = ReadFullPage(data, size, doc, items);
        if (read != FullPageRead::ok && items.GetSize() != 0)
            korvo::fuzz::Broken("a refused full page left items behind");
        if (read == FullPageRead::ok)
        {
            const std::vector<BYTE> written = WriteFullPage(items);
            CObArray again;
            if (ReadFullPage(written.data(), written.size(), doc, again) != FullPageRead::ok)
                korvo::fuzz::Broken("a full page written again does not read back");
            const bool same =
                again.GetSize() == items.GetSize() && CountObjects(again) == CountObjects(items);
            DeleteAll(again);
            if (!same)
                korvo::fuzz::Broken("a full page written again reads back to other items");
        }
        DeleteAll(items);
    }
    ResetProgramState();
    return 0;
}

// The library manager's item editor's clipboard ("KORVOLIB - Part Page"): the input is the
// block, read as an item window pastes it into the document's tables. A refused block leaves no
// objects; the objects read are written again as the editor copies them and read back to as
// many objects.
#include "fuzz/LibrarySupport.h"

#include "korvolib/core/KorvolibDoc.h"
#include "korvolib/core/PartPage.h"

#include "korvo/util/ProgramState.h"

#include <numeric>
#include <vector>

namespace
{
void DeleteAll(CObArray& objects)
{
    for (int i = 0; i < objects.GetSize(); ++i)
        delete objects[i];
    objects.RemoveAll();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    korvo::fuzz::PrepareLibraryProcess("fuzz_lib_part_page");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    {
        korvo::fuzz::LibraryApplication application;
        CKorvolibDoc doc;
        const std::vector<BYTE> block(data, data + size);
        CObArray pasted;
        const BOOL read = ReadPartPage(block, doc, pasted);
        if (!read && pasted.GetSize() != 0)
            korvo::fuzz::Broken("a refused part page left objects behind");
        if (read)
        {
            std::vector<int> selection(static_cast<std::size_t>(pasted.GetSize()));
            std::iota(selection.begin(), selection.end(), 0);
            const std::vector<BYTE> written = WritePartPage(pasted, selection);
            CObArray again;
            if (!ReadPartPage(written, doc, again))
                korvo::fuzz::Broken("a part page written again does not read back");
            const bool same = again.GetSize() == pasted.GetSize();
            DeleteAll(again);
            if (!same)
                korvo::fuzz::Broken("a part page written again reads back to other objects");
        }
        DeleteAll(pasted);
    }
    ResetProgramState();
    return 0;
}

// The compact string lists as stored inside records: plain or scrambled, as an object or as
// a member. A list that was accepted must give every string, take changes, and store and
// read back to the same block.
#include "fuzz/FuzzSupport.h"

#include "korvo/util/PigStringArray.h"

#include <cstring>
#include <memory>

namespace
{
void Reload(const CPigStringArray& list, BOOL scrambled)
{
    const std::vector<BYTE> bytes = korvo::fuzz::StoreBytes([&](CArchive& ar) { list.StoreTo(ar, scrambled); });
    korvo::fuzz::ArchiveInput again(bytes.data(), bytes.size());
    CPigStringArray copy;
    copy.LoadFrom(again.Archive(), scrambled);
    if (copy.GetBlock() != list.GetBlock())
        korvo::fuzz::Broken("a stored list reads back different");
}

void Exercise(CPigStringArray& list)
{
    const int n = list.GetSize();
    for (int i = 0; i < n; ++i)
    {
        if (std::strcmp(list.GetAt(i), list.GetString(i).GetString()) != 0)
            korvo::fuzz::Broken("GetAt and GetString disagree");
    }
    Reload(list, FALSE);
    Reload(list, TRUE);
    try
    {
        list.SetAtGrow(n, "added");
        list.SetAtGrow(0, "");
        if (n > 1)
            list.SetAtGrow(n / 2, "middle text");
        list.SetAtGrow(list.GetSize() - 1, "");
    }
    catch (const CNotSupportedException&)
    {
        // The change would pass the block's limits; the list stays as it was.
    }
    Reload(list, FALSE);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    korvo::fuzz::PrepareProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    korvo::fuzz::ArchiveInput input(data + 1, size - 1);
    CArchive& ar = input.Archive();
    try
    {
        switch (data[0] % 3)
        {
        case 0: {
            std::unique_ptr<CObject> object(ar.ReadObject(RUNTIME_CLASS(CPigStringArray)));
            if (object)
                Exercise(*static_cast<CPigStringArray*>(object.get()));
            break;
        }
        case 1: {
            CPigStringArray list;
            list.Serialize(ar);
            Exercise(list);
            break;
        }
        case 2: {
            CEncriptPigStringArray list;
            list.Serialize(ar);
            Exercise(list);
            break;
        }
        }
    }
    catch (const CArchiveException&)
    {
    }
    return 0;
}

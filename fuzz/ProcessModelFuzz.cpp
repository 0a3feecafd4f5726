// The process model's records as the system description file holds them: the input is three
// version digits (the file header's) and an archive with an object array of stations, data
// blocks, variables, server descriptions, archiving or smoothing settings. What was read is
// stored in the newest layout; that reads back and stores to the same bytes.
#include "fuzz/FuzzSupport.h"

#include "korvo/model/Dbs.h"
#include "korvo/util/FileVersions.h"
#include "korvo/model/PMArchSimple.h"
#include "korvo/model/PMSmooth.h"
#include "korvo/model/PMaker.h"
#include "korvo/screens/RecipeRecords.h"
#include "korvo/model/Station.h"
#include "korvo/util/StoredObjects.h"
#include "korvo/model/SysDescription.h"

namespace
{
const CRuntimeClass* ElementClass(BYTE selector)
{
    static const CRuntimeClass* const classes[] = {
        RUNTIME_CLASS(CStation),       RUNTIME_CLASS(CDbs),     RUNTIME_CLASS(CPMakerConf),
        RUNTIME_CLASS(SysDescription), RUNTIME_CLASS(CPMArchSimple), RUNTIME_CLASS(CPMSmooth),
    };
    return classes[selector % (sizeof classes / sizeof classes[0])];
}

struct OwnedArray
{
    CObArray array;
    ~OwnedArray() { DeleteOwnedRecords(array); }
};

bool Load(const BYTE* data, std::size_t size, const CRuntimeClass* elementClass, OwnedArray& owned)
{
    korvo::fuzz::ArchiveInput input(data, size);
    try
    {
        LoadOwnedArray(input.Archive(), owned.array, elementClass);
        return true;
    }
    catch (const CArchiveException&)
    {
        return false;
    }
}

std::vector<BYTE> Store(CObArray& array)
{
    return korvo::fuzz::StoreBytes([&](CArchive& ar) { ar.WriteObject(&array); });
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    korvo::fuzz::PrepareProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 4)
        return 0;
    char digits[3] = {static_cast<char>(data[0]), static_cast<char>(data[1]), static_cast<char>(data[2])};
    const int version = ParseFileVersionDigits(digits);
    // The file readers refuse what is newer than they know.
    if (version < 100 || version > kSystemFileVersion)
        return 0;
    const CRuntimeClass* elementClass = ElementClass(data[3]);
    std::vector<BYTE> stored;
    {
        CSystemFileVersionScope scope(version);
        OwnedArray owned;
        if (!Load(data + 4, size - 4, elementClass, owned))
            return 0;
        stored = Store(owned.array);
    }
    OwnedArray again;
    if (!Load(stored.data(), stored.size(), elementClass, again))
        korvo::fuzz::Broken("records stored in the newest layout do not read back");
    if (Store(again.array) != stored)
        korvo::fuzz::Broken("records read back store differently");
    return 0;
}

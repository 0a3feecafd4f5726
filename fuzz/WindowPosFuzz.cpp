// The window placement record as a project stores it for each page, read as an object.
// A record that was read stores to the bytes it was read from.
#include "fuzz/FuzzSupport.h"

#include "korvo/util/ComplexWindowPos.h"

#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    korvo::fuzz::PrepareProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    korvo::fuzz::ArchiveInput input(data, size);
    std::unique_ptr<CObject> object;
    try
    {
        object.reset(input.Archive().ReadObject(RUNTIME_CLASS(CComplexWindowPos)));
    }
    catch (const CArchiveException&)
    {
        return 0;
    }
    if (!object)
        return 0;
    const std::vector<BYTE> stored =
        korvo::fuzz::StoreBytes([&](CArchive& ar) { ar.WriteObject(object.get()); });
    if (stored.size() > size || std::memcmp(stored.data(), data, stored.size()) != 0)
        korvo::fuzz::Broken("a placement record stores differently from what was read");
    return 0;
}

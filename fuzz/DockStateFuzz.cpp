// The bar layout as a frame's archive holds it, read as a member or as an object. A layout
// that was read stores to bytes that read back to the same layout.
#include "fuzz/FuzzSupport.h"

#include "platform/ui/DockState.h"

#include <memory>

namespace
{
std::vector<BYTE> Store(CDockState& state)
{
    return korvo::fuzz::StoreBytes([&](CArchive& ar) { state.Serialize(ar); });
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
    std::unique_ptr<CDockState> state;
    try
    {
        if (data[0] & 1)
        {
            state.reset(static_cast<CDockState*>(input.Archive().ReadObject(RUNTIME_CLASS(CDockState))));
        }
        else
        {
            state = std::make_unique<CDockState>();
            state->Serialize(input.Archive());
        }
    }
    catch (const CArchiveException&)
    {
        return 0;
    }
    if (!state)
        return 0;
    const std::vector<BYTE> stored = Store(*state);
    korvo::fuzz::ArchiveInput again(stored.data(), stored.size());
    CDockState copy;
    try
    {
        copy.Serialize(again.Archive());
    }
    catch (const CArchiveException&)
    {
        korvo::fuzz::Broken("a stored layout does not read back");
    }
    if (Store(copy) != stored)
        korvo::fuzz::Broken("a layout read back stores differently");
    return 0;
}

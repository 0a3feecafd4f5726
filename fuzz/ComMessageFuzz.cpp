// The component layer's message reader, as the stubs meet it: the first byte picks one of the
// interfaces the layer carries, the second a method, the rest is the call's arguments, read the
// way a stub reads a call from another process (with nothing to call, so only the reading and
// freeing run). The same bytes are also read as a reference table. A malformed message must
// end in WireError, never read outside the input, and leave nothing allocated.
#include "fuzz/FuzzSupport.h"

#include "platform/com/InterfaceMarshaller.h"
#include "platform/com/WireFormat.h"

#include <new>
#include <vector>

namespace
{
using namespace korvo::com;

// References of the fuzzed message are never objects: taking one fails as an unreachable
// owner does.
class NoObjects final : public ReferenceMarshaller
{
public:
    HRESULT Export(IUnknown*, REFIID, WireReference&) override { return E_NOINTERFACE; }
    HRESULT Import(const WireReference&, REFIID, IUnknown** object) override
    {
        *object = nullptr;
        return CO_E_OBJNOTCONNECTED;
    }
    void Discard(const WireReference&, bool) override {}
};
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    korvo::fuzz::PrepareProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    std::size_t count = 0;
    const InterfaceMarshaller* const* marshallers = BuiltInInterfaceMarshallers(count);
    const InterfaceMarshaller& marshaller = *marshallers[data[0] % count];
    const unsigned method = data[1] % marshaller.methods;
    NoObjects references;
    // A table of two references the arguments may name.
    std::vector<WireReference> table(2);
    table[0].endpoint = "p1-0000000000000001";
    table[1].endpoint = "p1-0000000000000001";
    try
    {
        WireReader in(data + 2, size - 2, &table, &references);
        WireWriter out(&references);
        marshaller.invoke(nullptr, method, in, out);
        in.End();
    }
    catch (const WireError&)
    {}
    catch (const std::bad_alloc&)
    {}
    try
    {
        WireReader in(data + 2, size - 2);
        ReadReferences(in);
    }
    catch (const WireError&)
    {}
    return 0;
}

// The table of interface marshallers and the pieces they share.
#include "platform/com/InterfaceMarshaller.h"

#include "platform/com/TaskMemory.h"

#include <cstring>
#include <mutex>
#include <vector>

namespace korvo::com
{
// Defined with the marshallers themselves.
const InterfaceMarshaller* const* StandardMarshallers(std::size_t& count);
const InterfaceMarshaller* const* OpcMarshallers(std::size_t& count);

namespace
{
// Guards Extra alone; the built-in list is not changed after its thread-safe first construction
// and is read without a lock.
std::mutex g_mutex;
std::vector<const InterfaceMarshaller*>& Extra()
{
    // Never deleted, so the vector still exists while static objects are destroyed at exit.
    static auto* extra = new std::vector<const InterfaceMarshaller*>;
    return *extra;
}

std::vector<const InterfaceMarshaller*>& BuiltIn()
{
    static auto* all = [] {
        auto* list = new std::vector<const InterfaceMarshaller*>;
        std::size_t count = 0;
        const InterfaceMarshaller* const* standard = StandardMarshallers(count);
        list->insert(list->end(), standard, standard + count);
        const InterfaceMarshaller* const* opc = OpcMarshallers(count);
        list->insert(list->end(), opc, opc + count);
        return list;
    }();
    return *all;
}
} // namespace

const InterfaceMarshaller* const* BuiltInInterfaceMarshallers(std::size_t& count)
{
    count = BuiltIn().size();
    return BuiltIn().data();
}

// Registered marshallers are searched first, so one registered for a built-in identifier takes its
// place.
const InterfaceMarshaller* FindInterfaceMarshaller(REFIID iid)
{
    {
        std::lock_guard lock(g_mutex);
        for (const InterfaceMarshaller* marshaller : Extra())
        {
            if (marshaller->iid == iid)
                return marshaller;
        }
    }
    for (const InterfaceMarshaller* marshaller : BuiltIn())
    {
        if (marshaller->iid == iid)
            return marshaller;
    }
    return nullptr;
}

// Keeps the pointer, not a copy, so the marshaller must stay alive. A second registration for the
// same iid replaces the first.
void RegisterInterfaceMarshaller(const InterfaceMarshaller* marshaller)
{
    if (!marshaller)
        return;
    std::lock_guard lock(g_mutex);
    for (auto& known : Extra())
    {
        if (known->iid == marshaller->iid)
        {
            known = marshaller;
            return;
        }
    }
    Extra().push_back(marshaller);
}

void* TaskAllocateZeroed(std::size_t count, std::size_t size)
{
    // Refuses a product that would wrap around and give a block too small for `count` elements; a
    // zero size skips the division.
    if (size && count > SIZE_MAX / size)
        return nullptr;
    void* block = CoTaskMemAlloc(count * size);
    if (block)
        std::memset(block, 0, count * size);
    return block;
}

void TaskFree(void* block)
{
    CoTaskMemFree(block);
}

std::uint32_t CheckedCount(WireReader& in, std::uint32_t count, std::size_t minBytes)
{
    // Rejects counts far beyond what the remaining bytes can back. With 40 bytes left and minBytes
    // 8 the limit is 40 / 8 + 1 = 6, so 7 throws; a zero minBytes leaves just the fixed cap.
    if (count > kMaxElementsPerCall || (minBytes && count > in.Left() / minBytes + 1))
        throw WireError();
    return count;
}

void WriteResultAndInterface(WireWriter& out, HRESULT hr, IUnknown* object, REFIID iid)
{
    const std::size_t start = out.Bytes().size();
    out.I32(hr);
    const HRESULT sent = out.Interface(SUCCEEDED(hr) ? object : nullptr, iid);
    // The partial output is cut off and replaced by the failure and a null interface, so the
    // reader still finds a result followed by an interface.
    if (FAILED(sent))
    {
        out.Bytes().resize(start);
        out.I32(sent);
        out.Interface(nullptr, iid);
    }
    // Consumes the caller's reference, on failure too.
    if (object)
        object->Release();
}

void ReadInterfaceOut(WireReader& in, REFIID iid, void** target, HRESULT& result)
{
    IUnknown* object = nullptr;
    const HRESULT hr = in.Interface(iid, &object);
    // An earlier failure in `result` is kept.
    if (FAILED(hr) && SUCCEEDED(result))
        result = hr;
    if (target)
        *target = object;
    else if (object)
        object->Release();
}

HRESULT WriteVariants(WireWriter& out, const VARIANT* values, std::uint32_t count)
{
    if (!out.Present(values))
        return S_OK;
    for (std::uint32_t i = 0; i < count; ++i)
    {
        const HRESULT hr = out.Variant(values[i]);
        // Variants already written stay in `out`; nothing is rolled back here.
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
}

} // namespace korvo::com

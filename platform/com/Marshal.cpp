// Interfaces carried between threads in streams. The stream holds one reference record (see
// WireFormat.h) behind a tag; taking it out overwrites the tag, so that the stream's release
// knows whether the reference still has to be given back.
#include "platform/com/Marshal.h"

#include "platform/base/GlobalMemory.h"
#include "platform/com/ComRuntime.h"

#include <cstring>

namespace
{
using namespace korvo::com;

constexpr std::uint8_t kTag[4] = {'K', 'M', 'S', 'H'};
constexpr std::uint8_t kTaken[4] = {'K', 'M', 'S', 'X'};

// The record of a block still carrying its tag.
bool ReadRecord(HGLOBAL block, WireReference& reference)
{
    const std::size_t size = GlobalSize(block);
    const auto* data = static_cast<const std::uint8_t*>(GlobalLock(block));
    bool ok = false;
    if (data && size > sizeof kTag && std::memcmp(data, kTag, sizeof kTag) == 0)
    {
        try
        {
            WireReader in(data + sizeof kTag, size - sizeof kTag);
            std::vector<WireReference> references = ReadReferences(in);
            if (references.size() == 1)
            {
                reference = references.front();
                ok = true;
            }
        }
        catch (const WireError&)
        {}
    }
    GlobalUnlock(block);
    return ok;
}

void MarkTaken(HGLOBAL block)
{
    if (auto* data = static_cast<std::uint8_t*>(GlobalLock(block)))
    {
        std::memcpy(data, kTaken, sizeof kTaken);
        GlobalUnlock(block);
    }
}

// A stream dropped with its reference still in it gives the reference back.
void GiveBack(HGLOBAL block)
{
    WireReference reference;
    if (!ReadRecord(block, reference))
        return;
    if (auto runtime = Runtime::Current())
        runtime->Local()->Discard(reference, true);
}
} // namespace

HRESULT CoMarshalInterThreadInterfaceInStream(REFIID iid, IUnknown* object, IStream** stream)
{
    if (!stream)
        return E_INVALIDARG;
    *stream = nullptr;
    if (!object)
        return E_INVALIDARG;
    auto runtime = Runtime::Current();
    if (!runtime || !CurrentThreadInitialized())
        return CO_E_NOTINITIALIZED;
    WireReference reference;
    reference.iid = iid;
    HRESULT hr = S_OK;
    ProxyManager* proxy = nullptr;
    if (SUCCEEDED(object->QueryInterface(IID_IKorvoProxyManager, reinterpret_cast<void**>(&proxy))) && proxy)
    {
        reference.endpoint = proxy->Owner();
        reference.oid = proxy->Oid();
        hr = proxy->GetChannel().PinForTransfer(proxy->Oid(), runtime->Endpoint(), reference.token);
        proxy->Release();
    }
    else
    {
        // The object is held for whichever thread takes it.
        reference.endpoint = runtime->Endpoint();
        hr = runtime->ExportObject(object, iid, runtime->Endpoint(), reference.oid);
        if (SUCCEEDED(hr))
        {
            hr = runtime->Pin(reference.oid, runtime->Endpoint(), reference.token);
            runtime->ReleaseReferences(reference.oid, runtime->Endpoint(), 1);
        }
    }
    if (FAILED(hr))
        return hr;
    IStream* made = nullptr;
    hr = CreateOwnedStream(&GiveBack, &made);
    if (FAILED(hr))
    {
        runtime->Local()->Discard(reference, true);
        return hr;
    }
    WireWriter record;
    record.Raw(kTag, sizeof kTag);
    WriteReferences(record, {reference});
    ULONG written = 0;
    hr = made->Write(record.Bytes().data(), static_cast<ULONG>(record.Bytes().size()), &written);
    if (FAILED(hr))
    {
        made->Release(); // gives the reference back if the tag got in
        return hr;
    }
    const LARGE_INTEGER start{0};
    made->Seek(start, STREAM_SEEK_SET, nullptr);
    *stream = made;
    return S_OK;
}

HRESULT CoGetInterfaceAndReleaseStream(IStream* stream, REFIID iid, void** object)
{
    if (!object)
    {
        if (stream)
            stream->Release();
        return E_INVALIDARG;
    }
    *object = nullptr;
    if (!stream)
        return E_INVALIDARG;
    HGLOBAL block = nullptr;
    WireReference reference;
    if (FAILED(GetHGlobalFromStream(stream, &block)) || !ReadRecord(block, reference))
    {
        stream->Release();
        return E_INVALIDARG;
    }
    auto runtime = Runtime::Current();
    if (!runtime || !CurrentThreadInitialized())
    {
        stream->Release(); // the reference goes back
        return CO_E_NOTINITIALIZED;
    }
    MarkTaken(block);
    stream->Release();
    HRESULT hr = E_FAIL;
    try
    {
        hr = runtime->Local()->Import(reference, iid, reinterpret_cast<IUnknown**>(object));
    }
    catch (const WireError&)
    {
        hr = RPC_E_INVALID_DATA;
    }
    return hr;
}

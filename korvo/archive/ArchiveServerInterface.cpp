// The external archive server's proxy and stub. A transaction crosses as its type, its length
// and its bytes; the first operation's block crosses as its 26 bytes and its text, and is
// made again in the receiver's task memory.
#include "korvo/archive/detail/ArchiveServerInterface.h"

#include "platform/com/InterfaceMarshaller.h"
#include "platform/com/TaskMemory.h"

#include <cstring>
#include <new>

using namespace korvo::com;

namespace
{
// The caller's side: each method writes its arguments in the order in which InvokeArchiveServer
// reads them, and the method numbers 0 and 1 must agree with its cases.
class ArchiveServerProxy final : public IArchiveServer, public InterfaceProxy
{
public:
    using InterfaceProxy::InterfaceProxy;
    KORVO_PROXY_UNKNOWN

    HRESULT GetServerInfo(BYTE** info) override
    {
        // Cleared first, so the caller finds null whenever the call fails or the server returns no
        // block.
        if (info)
            *info = nullptr;
        WireWriter out(References());
        out.Present(info);
        return Invoke(IID_IArchiveServer, 0, out, [&](WireReader& in, HRESULT& result) {
            if (!in.Present())
                return;
            BYTE head[kArchiveServerTextAt];
            in.Raw(head, sizeof head);
            LPWSTR text = in.TaskWideString();
            // Allocated as task memory because the caller takes over both the block and the text
            // it points to.
            auto* block = static_cast<BYTE*>(CoTaskMemAlloc(kArchiveServerInfoSize));
            if (!block)
            {
                // The text was already made by the reader and has no owner yet, so it is freed
                // here.
                CoTaskMemFree(text);
                result = E_OUTOFMEMORY;
                return;
            }
            std::memcpy(block, head, sizeof head);
            // Copied bytewise, because offset 26 is not aligned for a pointer.
            std::memcpy(block + kArchiveServerTextAt, &text, sizeof text);
            if (info)
                *info = block;
            else
            {
                CoTaskMemFree(text);
                CoTaskMemFree(block);
            }
        });
    }

    HRESULT PutTransaction(WORD type, DWORD length, BYTE* data) override
    {
        // Null data is accepted only with length 0.
        if (length > 0 && !data)
            return E_POINTER;
        WireWriter out(References());
        out.U16(type);
        out.U32(length);
        out.Blob(data, length);
        return Invoke(IID_IArchiveServer, 1, out);
    }
};

// Frees the transaction's bytes on every way out, also when a WireError is thrown.
struct TaskBytes
{
    BYTE* data = nullptr;
    ~TaskBytes() { CoTaskMemFree(data); }
};

void InvokeArchiveServer(IUnknown* object, unsigned method, WireReader& in, WireWriter& out)
{
    auto* server = static_cast<IArchiveServer*>(object);
    switch (method)
    {
    case 0: {
        const bool wanted = in.Present();
        BYTE* block = nullptr;
        // The server sees a null pointer if the caller passed one, so it can answer as it would in
        // a direct call.
        const HRESULT result = server ? server->GetServerInfo(wanted ? &block : nullptr) : E_NOTIMPL;
        out.I32(result);
        // The block is the server's own, in this process; what it hands out is freed here once
        // it is written.
        LPWSTR text = nullptr;
        if (block)
            std::memcpy(&text, block + kArchiveServerTextAt, sizeof text);
        // On failure the block is reported as absent, but it is still freed below together with
        // its text.
        if (out.Present(SUCCEEDED(result) ? block : nullptr))
        {
            out.Raw(block, kArchiveServerTextAt);
            out.WideString(text);
        }
        CoTaskMemFree(text);
        CoTaskMemFree(block);
        return;
    }
    case 1: {
        const WORD type = in.U16();
        const DWORD length = in.U32();
        std::uint32_t size = 0;
        TaskBytes bytes;
        bytes.data = in.TaskBlob(size);
        // The length crosses twice, as a number and with the blob. A mismatch ends the call before
        // the server sees it.
        if (size != length)
            throw WireError();
        out.I32(server ? server->PutTransaction(type, length, bytes.data) : E_NOTIMPL);
        return;
    }
    default:
        throw WireError();
    }
}

InterfaceProxy* MakeArchiveServerProxy(ProxyManager& manager)
{
    return new ArchiveServerProxy(manager);
}

// The 2 is the number of methods and must grow with the cases in InvokeArchiveServer.
constexpr InterfaceMarshaller kArchiveServerMarshaller{IID_IArchiveServer, "IArchiveServer", 2,
                                                       &MakeArchiveServerProxy, &InvokeArchiveServer};
} // namespace

void RegisterArchiveServerInterface()
{
    RegisterInterfaceMarshaller(&kArchiveServerMarshaller);
}

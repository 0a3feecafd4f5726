// Proxies and stubs: for each interface that travels between apartments and processes, the
// proxy that turns a call into a message and the answer back into results, and the stub that
// reads the message, calls the object and writes the answer. The layer carries the standard
// interfaces and the OPC Data Access interfaces; another library adds its own with
// RegisterInterfaceMarshaller.
//
// Memory follows the platform's rules: [in] data stays the caller's, [out] blocks and strings
// come from the receiver's task allocator, interface pointers carry one reference for their
// receiver. A stub frees what the object handed out once the answer is written.
#pragma once

#include "platform/com/ComTypes.h"
#include "platform/com/WireFormat.h"

#include <functional>

namespace korvo::com
{
class ProxyManager;
class InterfaceProxy;

struct InterfaceMarshaller
{
    IID iid;
    const char* name;
    // Methods after IUnknown's three.
    unsigned methods;
    InterfaceProxy* (*createProxy)(ProxyManager& manager);
    // Reads the arguments of `method`, calls `object` (an interface pointer of `iid`) and
    // writes the method's result and its [out] values. With a null object the arguments are
    // only read and freed and the result is E_NOTIMPL. Malformed arguments throw WireError.
    void (*invoke)(IUnknown* object, unsigned method, WireReader& in, WireWriter& out);
};

const InterfaceMarshaller* FindInterfaceMarshaller(REFIID iid);
// Adds (or replaces) the marshaller of an interface; the record must outlive its use.
void RegisterInterfaceMarshaller(const InterfaceMarshaller* marshaller);
// Every marshaller the layer carries itself (for tests and fuzzing).
const InterfaceMarshaller* const* BuiltInInterfaceMarshallers(std::size_t& count);

// The proxy of one interface; its IUnknown is the object's (the manager's).
class InterfaceProxy
{
public:
    explicit InterfaceProxy(ProxyManager& manager) : m_manager(manager) {}
    virtual ~InterfaceProxy() = default;
    InterfaceProxy(const InterfaceProxy&) = delete;
    InterfaceProxy& operator=(const InterfaceProxy&) = delete;
    // The interface pointer this proxy stands for.
    virtual IUnknown* Interface() = 0;

protected:
    HRESULT ObjectQueryInterface(REFIID iid, void** object);
    ULONG ObjectAddRef();
    ULONG ObjectRelease();
    ReferenceMarshaller* References();
    // Sends the call and reads the answer: `read` gets the reader after the method's result
    // (which it may change) and takes the [out] values; it must leave nothing behind when it
    // throws. Returns a transport error or the method's result.
    HRESULT Invoke(REFIID iid, unsigned method, WireWriter& arguments,
                   const std::function<void(WireReader&, HRESULT&)>& read);
    HRESULT Invoke(REFIID iid, unsigned method, WireWriter& arguments);

    ProxyManager& m_manager;
};

#define KORVO_PROXY_UNKNOWN                                                                                  \
    HRESULT QueryInterface(REFIID iid, void** object) override                                               \
    {                                                                                                        \
        return ObjectQueryInterface(iid, object);                                                            \
    }                                                                                                        \
    ULONG AddRef() override                                                                                  \
    {                                                                                                        \
        return ObjectAddRef();                                                                               \
    }                                                                                                        \
    ULONG Release() override                                                                                 \
    {                                                                                                        \
        return ObjectRelease();                                                                              \
    }                                                                                                        \
    IUnknown* Interface() override                                                                           \
    {                                                                                                        \
        return this;                                                                                         \
    }

// A block of the task allocator freed unless it was handed on.
template <typename T> class TaskBlock
{
public:
    TaskBlock() = default;
    explicit TaskBlock(std::size_t count);
    ~TaskBlock();
    TaskBlock(const TaskBlock&) = delete;
    TaskBlock& operator=(const TaskBlock&) = delete;
    T* Get() const { return m_data; }
    T& operator[](std::size_t i) const { return m_data[i]; }
    T* Release()
    {
        T* data = m_data;
        m_data = nullptr;
        return data;
    }
    // Called for every element before the block is freed.
    std::function<void(T&)> clear;
    std::size_t count = 0;

private:
    T* m_data = nullptr;
};

void* TaskAllocateZeroed(std::size_t count, std::size_t size);

template <typename T> TaskBlock<T>::TaskBlock(std::size_t n) : count(n)
{
    m_data = static_cast<T*>(TaskAllocateZeroed(n, sizeof(T)));
}

void TaskFree(void* block);

template <typename T> TaskBlock<T>::~TaskBlock()
{
    if (!m_data)
        return;
    if (clear)
    {
        for (std::size_t i = 0; i < count; ++i)
            clear(m_data[i]);
    }
    TaskFree(m_data);
}

// ---- Pieces shared by the marshallers ----
// Arrays of fixed-size elements with a known count: present flag, then the elements.
template <typename T> void WriteArray(WireWriter& out, const T* data, std::uint32_t count)
{
    if (out.Present(data))
        out.Raw(data, static_cast<std::size_t>(count) * sizeof(T));
}
// Into a task block of `count` elements (null when not sent). The count was checked by the
// caller against what it sent or against the message.
template <typename T> T* ReadTaskArray(WireReader& in, std::uint32_t count)
{
    if (!in.Present())
        return nullptr;
    if (count && static_cast<std::size_t>(count) > in.Left() / sizeof(T))
        throw WireError();
    TaskBlock<T> block(count ? count : 1);
    if (!block.Get())
        throw std::bad_alloc();
    in.Raw(block.Get(), static_cast<std::size_t>(count) * sizeof(T));
    return block.Release();
}
// The count of an [in] array the stub is about to read: no larger than the message can hold.
std::uint32_t CheckedCount(WireReader& in, std::uint32_t count, std::size_t minBytes);
// A count in a request that no call should ask for: a million elements at once.
constexpr std::uint32_t kMaxElementsPerCall = 1u << 20;

// A method's result followed by an interface it hands out (written as null after a failure);
// the stub's reference on `object` is given up. When the interface cannot be sent, the
// result becomes that error.
void WriteResultAndInterface(WireWriter& out, HRESULT hr, IUnknown* object, REFIID iid);
// The proxy's side: the interface into *target (when a target was given); an interface that
// cannot be taken turns a successful result into its error.
void ReadInterfaceOut(WireReader& in, REFIID iid, void** target, HRESULT& result);

// VARIANT arrays with their count.
HRESULT WriteVariants(WireWriter& out, const VARIANT* values, std::uint32_t count);
} // namespace korvo::com

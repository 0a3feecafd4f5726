// Proxies and stubs of the standard interfaces: class objects, enumerators, connection points,
// data objects and advise sinks (global-memory media travel by value), persistence to files.
#include "platform/base/ClipboardFormats.h"
#include "platform/base/GlobalMemory.h"
#include "platform/com/ClassFactory.h"
#include "platform/com/ConnectionPoints.h"
#include "platform/com/DataObject.h"
#include "platform/com/Enumerators.h"
#include "platform/com/InterfaceMarshaller.h"
#include "platform/com/Persist.h"
#include "platform/com/TaskMemory.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <vector>

namespace korvo::com
{
namespace
{
// A printer description is short; anything larger in a message is not one.
constexpr std::uint32_t kMaxTargetDevice = 64 * 1024;

// ---- Formats and media ----

// Registered formats travel with their names: another installation (a network peer)
// numbers them in its own order.
constexpr UINT kFirstRegisteredFormat = 0xC000;
// Applies on both ends: WriteFormat sends a longer name as empty, and ReadFormat refuses a longer
// one as a broken message. If the writer's limit were raised alone, valid requests would fail on
// the reading side.
constexpr std::uint16_t kMaxFormatName = 255;

// Writes the number, then for registered formats a length and the name, then the target device
// behind a presence mark, then aspect, index and tymed. ReadFormat takes the fields in exactly
// this order, so a change here needs the same change there. A registered format named "Foo" goes
// out as two bytes of number, two bytes holding 3, and three bytes of name.
void WriteFormat(WireWriter& out, const FORMATETC& format)
{
    out.U16(format.cfFormat);
    if (format.cfFormat >= kFirstRegisteredFormat)
    {
        std::string name = RegisteredClipboardFormatName(format.cfFormat);
        // An overlong name does not fail the call. It travels as an empty one, and the reader then
        // keeps the sender's number.
        if (name.size() > kMaxFormatName)
            name.clear();
        // The length is written even when the name is empty, because the reader decides from the
        // number alone whether a length follows.
        out.U16(static_cast<std::uint16_t>(name.size()));
        out.Raw(name.data(), name.size());
    }
    // A device description shorter than its fixed header or larger than the limit is sent as
    // absent, so the format still travels, but without its device. ReadFormat tests the same two
    // bounds and throws, so anything this let through beyond them would be rejected there.
    const bool device = format.ptd && format.ptd->tdSize >= offsetof(DVTARGETDEVICE, tdData) &&
                        format.ptd->tdSize <= kMaxTargetDevice;
    if (out.Present(device ? format.ptd : nullptr))
    {
        const std::uint32_t size = format.ptd->tdSize;
        out.U32(size);
        out.Raw(format.ptd, size);
    }
    out.U32(format.dwAspect);
    out.I32(format.lindex);
    out.U32(format.tymed);
}

// Frees the one thing a FORMATETC owns here, its target device. The pointer is cleared, so a
// second call or a call on an empty format does nothing; the argument holders and the error paths
// below rely on that.
void FreeFormat(FORMATETC& format)
{
    CoTaskMemFree(format.ptd);
    format.ptd = nullptr;
}

// Overwrites the format without freeing what it held, so callers pass an empty or uninitialised
// one. On success the caller owns the device description and ends it with FreeFormat; when this
// throws, no device is left behind and the caller has nothing to free.
void ReadFormat(WireReader& in, FORMATETC& format)
{
    format = FORMATETC{};
    format.cfFormat = in.U16();
    if (format.cfFormat >= kFirstRegisteredFormat)
    {
        const std::uint16_t size = in.U16();
        // The length is checked before the string is made, so the sender's number cannot size it
        // beyond 255 characters.
        if (size > kMaxFormatName)
            throw WireError();
        std::string name(size, '\0');
        in.Raw(name.data(), size);
        // A name this installation does not know yet gets its number here; a number without a
        // name is taken as it is.
        if (!name.empty() && name.find('\0') == std::string::npos)
        {
            // A registration that yields 0 leaves the sender's number in place. A name with a zero
            // character inside does not get this far, since c_str() would register only the part
            // before it.
            if (const UINT local = RegisterClipboardFormat(name.c_str()))
                format.cfFormat = static_cast<CLIPFORMAT>(local);
        }
    }
    if (in.Present())
    {
        const std::uint32_t size = in.U32();
        // The lower bound makes sure the fixed header fields are present in the copied block, the
        // size field among them.
        if (size < offsetof(DVTARGETDEVICE, tdData) || size > kMaxTargetDevice)
            throw WireError();
        // The bytes are taken before the block is allocated: if Take throws on a short message,
        // there is no memory to give back.
        const std::uint8_t* bytes = in.Take(size);
        auto* device = static_cast<DVTARGETDEVICE*>(CoTaskMemAlloc(size));
        if (!device)
            throw std::bad_alloc();
        std::memcpy(device, bytes, size);
        // The copied bytes bring a size field of their own, which may differ from the length that
        // was sent. Setting it to the allocated length keeps a later WriteFormat, which copies
        // tdSize bytes, within this block.
        device->tdSize = size;
        format.ptd = device;
    }
    // From here the format owns the device, so a throw while reading the last three fields has to
    // free it before it goes on.
    try
    {
        format.dwAspect = in.U32();
        format.lindex = in.I32();
        format.tymed = in.U32();
    }
    catch (...)
    {
        FreeFormat(format);
        throw;
    }
}

// A medium by value: a global block's bytes, a file name, or nothing.
HRESULT WriteMedium(WireWriter& out, const STGMEDIUM& medium)
{
    // pUnkForRelease is not written, so who frees the sender's medium stays a matter of the
    // sender's side. A failure may leave a half-written medium in the message: the callers either
    // drop the whole message or cut it back, as WriteMediumAnswer does.
    switch (medium.tymed)
    {
    case TYMED_NULL:
        out.U32(TYMED_NULL);
        return S_OK;
    case TYMED_HGLOBAL: {
        out.U32(TYMED_HGLOBAL);
        // A null handle is marked absent and arrives as a TYMED_HGLOBAL medium with a null block,
        // which differs from TYMED_NULL.
        if (out.Present(medium.hGlobal))
        {
            const std::size_t size = GlobalSize(medium.hGlobal);
            // Tested before the cast to 32 bits, so the length on the wire cannot be a truncated
            // one. The type and the presence mark are already written at this point.
            if (size > kMaxMessageBytes)
                return E_OUTOFMEMORY;
            out.U32(static_cast<std::uint32_t>(size));
            const void* data = GlobalLock(medium.hGlobal);
            out.Raw(data, size);
            GlobalUnlock(medium.hGlobal);
        }
        return S_OK;
    }
    case TYMED_FILE:
        out.U32(TYMED_FILE);
        out.WideString(medium.lpszFileName);
        return S_OK;
    // Other media, such as streams, storages and bitmaps, are refused with nothing of the medium
    // written.
    default:
        return DV_E_TYMED;
    }
}

// The medium belongs to the reader afterwards (ReleaseStgMedium frees it).
void ReadMedium(WireReader& in, STGMEDIUM& medium)
{
    // Clearing the whole structure also sets pUnkForRelease to null, and it is this that makes
    // ReleaseStgMedium free the block or the file name itself.
    medium = STGMEDIUM{};
    const std::uint32_t tymed = in.U32();
    switch (tymed)
    {
    case TYMED_NULL:
        return;
    case TYMED_HGLOBAL: {
        medium.tymed = TYMED_HGLOBAL;
        if (!in.Present())
            return;
        const std::uint32_t size = in.U32();
        // The bytes are taken before the block is allocated, so that a length the message does not
        // hold fails without a block to free.
        const std::uint8_t* bytes = in.Take(size);
        HGLOBAL block = GlobalAlloc(GMEM_FIXED, size);
        if (!block)
            throw std::bad_alloc();
        std::memcpy(GlobalLock(block), bytes, size);
        GlobalUnlock(block);
        medium.hGlobal = block;
        return;
    }
    case TYMED_FILE:
        medium.tymed = TYMED_FILE;
        medium.lpszFileName = in.TaskWideString();
        return;
    // The length of an unknown medium cannot be told, so nothing after it could be read; the
    // message as a whole is given up.
    default:
        throw WireError();
    }
}

// ---- Element kinds of the enumerators ----

template <typename T> struct Element;

// Each element type states how it is written, read and freed, and the fewest bytes it takes on the
// wire. The primary template has no body, so an enumerator over a type without a specialisation
// does not compile. A Read that throws must leave nothing for its caller to free, because the
// proxy frees only the elements read completely.
template <> struct Element<IUnknown*>
{
    // A lower bound, used by the proxy to test a received count against the bytes left. Set too
    // high, it would reject valid answers; set too low, it would let a larger array be made than
    // the message can fill.
    static constexpr std::size_t kMinBytes = 4;
    static HRESULT Write(WireWriter& out, IUnknown* value) { return out.Interface(value, IID_IUnknown); }
    static void Read(WireReader& in, IUnknown*& value)
    {
        // A pointer that cannot be unmarshalled becomes a null element, and the rest of the batch
        // still arrives.
        if (FAILED(in.Interface(IID_IUnknown, &value)))
            value = nullptr;
    }
    static void Free(IUnknown*& value)
    {
        if (value)
            value->Release();
        value = nullptr;
    }
};

template <> struct Element<IConnectionPoint*>
{
    static constexpr std::size_t kMinBytes = 4;
    static HRESULT Write(WireWriter& out, IConnectionPoint* value)
    {
        return out.Interface(value, IID_IConnectionPoint);
    }
    static void Read(WireReader& in, IConnectionPoint*& value)
    {
        IUnknown* object = nullptr;
        // The reader hands the pointer out as IUnknown although it was asked for as
        // IConnectionPoint, so a plain cast gives the right type without another query.
        value = SUCCEEDED(in.Interface(IID_IConnectionPoint, &object))
                    ? static_cast<IConnectionPoint*>(object)
                    : nullptr;
    }
    static void Free(IConnectionPoint*& value)
    {
        if (value)
            value->Release();
        value = nullptr;
    }
};

template <> struct Element<LPOLESTR>
{
    static constexpr std::size_t kMinBytes = 4;
    static HRESULT Write(WireWriter& out, LPOLESTR value)
    {
        out.WideString(value);
        return S_OK;
    }
    // The string is task memory, as the caller of IEnumString::Next expects to free it with
    // CoTaskMemFree.
    static void Read(WireReader& in, LPOLESTR& value) { value = in.TaskWideString(); }
    static void Free(LPOLESTR& value)
    {
        CoTaskMemFree(value);
        value = nullptr;
    }
};

template <> struct Element<GUID>
{
    static constexpr std::size_t kMinBytes = sizeof(GUID);
    static HRESULT Write(WireWriter& out, const GUID& value)
    {
        out.Guid(value);
        return S_OK;
    }
    static void Read(WireReader& in, GUID& value) { value = in.Guid(); }
    static void Free(GUID&) {}
};

template <> struct Element<FORMATETC>
{
    // The shortest format is an unregistered one without a device: 2 bytes of number, 1 of
    // presence mark and three fields of 4, together 15. A name or a device only adds to it.
    static constexpr std::size_t kMinBytes = 15;
    static HRESULT Write(WireWriter& out, const FORMATETC& value)
    {
        WriteFormat(out, value);
        return S_OK;
    }
    static void Read(WireReader& in, FORMATETC& value) { ReadFormat(in, value); }
    static void Free(FORMATETC& value) { FreeFormat(value); }
};

template <> struct Element<STATDATA>
{
    // The 15 bytes of the shortest format, 4 each for the flags and the connection, and 4 for the
    // shortest interface pointer, together 27.
    static constexpr std::size_t kMinBytes = 27;
    static HRESULT Write(WireWriter& out, const STATDATA& value)
    {
        WriteFormat(out, value.formatetc);
        out.U32(value.advf);
        out.U32(value.dwConnection);
        // The sink goes last and its result is the result of the element. On failure the format
        // and both numbers are already in the message, so the stub has to discard the answer.
        return out.Interface(value.pAdvSink, IID_IAdviseSink);
    }
    static void Read(WireReader& in, STATDATA& value)
    {
        value = STATDATA{};
        ReadFormat(in, value.formatetc);
        try
        {
            value.advf = in.U32();
            value.dwConnection = in.U32();
            IUnknown* sink = nullptr;
            if (SUCCEEDED(in.Interface(IID_IAdviseSink, &sink)))
                value.pAdvSink = static_cast<IAdviseSink*>(sink);
        }
        catch (...)
        {
            // Only the format needs freeing: the sink is stored by the last statement of the
            // block, after which nothing can throw.
            FreeFormat(value.formatetc);
            throw;
        }
    }
    static void Free(STATDATA& value)
    {
        FreeFormat(value.formatetc);
        if (value.pAdvSink)
            value.pAdvSink->Release();
        value.pAdvSink = nullptr;
    }
};

template <> struct Element<CONNECTDATA>
{
    // 4 bytes of cookie and 4 for the shortest interface pointer.
    static constexpr std::size_t kMinBytes = 8;
    static HRESULT Write(WireWriter& out, const CONNECTDATA& value)
    {
        out.U32(value.dwCookie);
        return out.Interface(value.pUnk, IID_IUnknown);
    }
    static void Read(WireReader& in, CONNECTDATA& value)
    {
        value = CONNECTDATA{};
        value.dwCookie = in.U32();
        if (FAILED(in.Interface(IID_IUnknown, &value.pUnk)))
            value.pUnk = nullptr;
    }
    static void Free(CONNECTDATA& value)
    {
        if (value.pUnk)
            value.pUnk->Release();
        value.pUnk = nullptr;
    }
};

// ---- Enumerators: Next, Skip, Reset, Clone ----

template <typename Enum, typename T, const IID& Iid> struct EnumMarshaller
{
    using Traits = Element<T>;

    // The calling side. A method writes its arguments, names the method by number and reads the
    // answer in a callback. The numbers 0 to 3 are those the switch in Invoke below uses, and the
    // callback reads what that case writes after its result.
    class Proxy final : public Enum, public InterfaceProxy
    {
    public:
        using InterfaceProxy::InterfaceProxy;
        KORVO_PROXY_UNKNOWN

        HRESULT Next(ULONG count, T* elements, ULONG* fetched) override
        {
            WireWriter out(References());
            out.U32(count);
            // Output pointers travel as marks telling whether they are null, so that the stub can
            // call the real object with the same pointers missing and the object gives its own
            // answer.
            out.Present(elements);
            out.Present(fetched);
            return Invoke(Iid, 0, out, [&](WireReader& in, HRESULT&) {
                const std::uint32_t got = in.U32();
                // Three ways for the count to be wrong: more than the caller's array holds,
                // elements where the caller gave no array, or more than the remaining bytes could
                // encode. With 100 bytes left and elements of at least 27, a count of 4 is
                // refused, since 100 / 27 is 3. The test comes before the vector is sized from the
                // count.
                if (got > count || (got && !elements) || got > in.Left() / Traits::kMinBytes)
                    throw WireError();
                // The elements are read into a local array first, so a message that breaks off
                // midway leaves the caller's array untouched.
                std::vector<T> taken(got);
                std::uint32_t read = 0;
                try
                {
                    for (; read < got; ++read)
                        Traits::Read(in, taken[read]);
                }
                catch (...)
                {
                    // Frees the elements that were read in full; the one that failed has cleaned
                    // up after itself.
                    for (std::uint32_t i = 0; i < read; ++i)
                        Traits::Free(taken[i]);
                    throw;
                }
                // A plain copy hands the strings, devices and references over to the caller. The
                // vector's end does not free them, because the element types have no destructors
                // that do.
                for (std::uint32_t i = 0; i < got; ++i)
                    elements[i] = taken[i];
                if (fetched)
                    *fetched = got;
            });
        }
        HRESULT Skip(ULONG count) override
        {
            WireWriter out(References());
            out.U32(count);
            return Invoke(Iid, 1, out);
        }
        HRESULT Reset() override
        {
            WireWriter out(References());
            return Invoke(Iid, 2, out);
        }
        HRESULT Clone(Enum** enumerator) override
        {
            WireWriter out(References());
            out.Present(enumerator);
            // The result is passed on by reference along with the pointer, so a clone that arrives
            // but cannot be turned into a proxy can still change what the caller gets.
            return Invoke(Iid, 3, out, [&](WireReader& in, HRESULT& hr) {
                ReadInterfaceOut(in, Iid, reinterpret_cast<void**>(enumerator), hr);
            });
        }
    };

    static InterfaceProxy* Create(ProxyManager& manager) { return new Proxy(manager); }

    // The called side. The object is cast without a query, so it must already be the pointer for
    // this interface. A null object is answered with E_NOTIMPL in the same layout as any other
    // answer, and an unknown method number counts as a broken message.
    static void Invoke(IUnknown* object, unsigned method, WireReader& in, WireWriter& out)
    {
        auto* target = static_cast<Enum*>(object);
        switch (method)
        {
        case 0: {
            const std::uint32_t count = in.U32();
            const bool wantElements = in.Present();
            const bool wantFetched = in.Present();
            in.End();
            // Refused before the enumerator is touched. The zero count is still written, because
            // the proxy's callback reads one after the result.
            if (count > kMaxElementsPerCall)
            {
                out.I32(E_INVALIDARG);
                out.U32(0);
                return;
            }
            std::vector<T> elements;
            ULONG fetched = 0;
            HRESULT hr = E_NOTIMPL;
            // Without an array the object is still called, so that its own error or success comes
            // back. Whatever count it reports is dropped, as there are no elements to send.
            if (target && !wantElements)
            {
                hr = target->Next(count, nullptr, wantFetched ? &fetched : nullptr);
                fetched = 0;
            }
            else if (target && !wantFetched && count > 1)
            {
                // Several elements without their count break the enumerator's rule; answered
                // here, as the enumerators answer it, so that no array of that size is made.
                hr = E_POINTER;
            }
            else if (target)
            {
                hr = NextInSteps(*target, count, wantFetched, elements, fetched);
            }
            out.I32(hr);
            out.U32(fetched);
            HRESULT sent = S_OK;
            for (ULONG i = 0; i < fetched && SUCCEEDED(sent); ++i)
                sent = Traits::Write(out, elements[i]);
            // Every fetched element is freed, including those not written after a failure: the
            // message carries its own copies of strings and devices, and the stub owns what Next
            // handed out.
            for (ULONG i = 0; i < fetched; ++i)
                Traits::Free(elements[i]);
            // Elements written before the failure may not stay in the answer, where the proxy
            // would read them against the wrong count. The answer is started again as an error
            // with no elements.
            if (FAILED(sent))
            {
                out.Reset();
                out.I32(sent);
                out.U32(0);
            }
            return;
        }
        case 1: {
            const std::uint32_t count = in.U32();
            out.I32(target ? target->Skip(count) : E_NOTIMPL);
            return;
        }
        case 2:
            out.I32(target ? target->Reset() : E_NOTIMPL);
            return;
        case 3: {
            const bool wanted = in.Present();
            // Stays null when the caller gave no pointer or the call fails, so the answer is
            // written from a defined value.
            Enum* clone = nullptr;
            const HRESULT hr = target ? target->Clone(wanted ? &clone : nullptr) : E_NOTIMPL;
            WriteResultAndInterface(out, hr, clone, Iid);
            return;
        }
        default:
            throw WireError();
        }
    }

    // The 4 is the number of methods, Next to Clone, numbered 0 to 3 on both sides.
    static constexpr InterfaceMarshaller kMarshaller{Iid, "enumerator", 4, &Create, &Invoke};

private:
    // The elements a caller asks for are fetched in steps into an array that grows with what the
    // enumerator hands out: the caller's count alone (up to a million) never sizes an array, so
    // a message of a few bytes cannot make the stub allocate and clear megabytes. A conforming
    // enumerator gives the same elements in steps as at once. An error after some steps keeps
    // what was fetched, answered as fewer than asked.
    static HRESULT NextInSteps(Enum& target, ULONG count, bool wantFetched, std::vector<T>& elements,
                               ULONG& fetched)
    {
        // A request for 600 is asked for as 256, 256 and 88. If the enumerator holds 300, the
        // second step brings 44 with S_FALSE, the loop ends, and the answer is 300 elements with
        // S_FALSE. A request for 0 still makes one call, with a size of 0.
        constexpr ULONG kStep = 256;
        fetched = 0;
        HRESULT hr = S_OK;
        do
        {
            const ULONG asked = std::min(count - fetched, kStep);
            // Growing may move the array, which is why the address for the call is worked out
            // afresh in each step. New elements start as zeros, so slots the enumerator leaves
            // alone hold null pointers.
            elements.resize(fetched + asked);
            ULONG got = 0;
            // Without the caller's count at most one element is asked for (checked by Invoke).
            hr = target.Next(asked, elements.data() + fetched, wantFetched ? &got : nullptr);
            if (FAILED(hr))
                break;
            // With no count reported, the result has to tell: S_OK means the one element asked for
            // came, anything else that none did.
            if (!wantFetched)
                got = hr == S_OK ? asked : 0;
            // The reported count is capped at what was asked, so an enumerator that overstates it
            // cannot make fetched run past the array.
            fetched += std::min(got, asked);
            if (hr != S_OK || got < asked)
                break;
        } while (fetched < count);
        // Cuts off the slots of the last step that were not filled, so the array's length and the
        // count agree.
        elements.resize(fetched);
        // An error is reported only when nothing was fetched. If the first 256 came and the second
        // step failed, the caller gets 256 elements and S_FALSE, and the error code itself is
        // lost.
        if (FAILED(hr))
            return fetched ? S_FALSE : hr;
        return fetched == count ? S_OK : S_FALSE;
    }
};

// ---- IClassFactory ----

class ClassFactoryProxy final : public IClassFactory, public InterfaceProxy
{
public:
    using InterfaceProxy::InterfaceProxy;
    KORVO_PROXY_UNKNOWN

    HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) override
    {
        // Both checks are answered on this side without a call. The caller's pointer is cleared
        // before the aggregation check, so it is null after that refusal too.
        if (!object)
            return E_POINTER;
        *object = nullptr;
        if (outer)
            return CLASS_E_NOAGGREGATION;
        WireWriter out(References());
        out.Guid(iid);
        // The same interface id is used to ask for the object and to read the pointer that comes
        // back.
        return Invoke(IID_IClassFactory, 0, out,
                      [&](WireReader& in, HRESULT& hr) { ReadInterfaceOut(in, iid, object, hr); });
    }
    HRESULT LockServer(BOOL lock) override
    {
        WireWriter out(References());
        // BOOL is a signed 32-bit integer, so it travels unchanged instead of being reduced to 0
        // or 1.
        out.I32(lock);
        return Invoke(IID_IClassFactory, 1, out);
    }
};

InterfaceProxy* CreateClassFactoryProxy(ProxyManager& manager)
{
    return new ClassFactoryProxy(manager);
}

void InvokeClassFactory(IUnknown* object, unsigned method, WireReader& in, WireWriter& out)
{
    auto* target = static_cast<IClassFactory*>(object);
    switch (method)
    {
    case 0: {
        const IID iid = in.Guid();
        in.End();
        // The new object is held as IUnknown whatever interface was asked for, which works because
        // every COM interface begins with IUnknown's methods. The id sent along tells which
        // interface the pointer really is.
        IUnknown* made = nullptr;
        const HRESULT hr =
            target ? target->CreateInstance(nullptr, iid, reinterpret_cast<void**>(&made)) : E_NOTIMPL;
        WriteResultAndInterface(out, hr, made, iid);
        return;
    }
    case 1: {
        const BOOL lock = in.I32();
        out.I32(target ? target->LockServer(lock) : E_NOTIMPL);
        return;
    }
    default:
        throw WireError();
    }
}

// ---- IConnectionPointContainer, IConnectionPoint ----

class ContainerProxy final : public IConnectionPointContainer, public InterfaceProxy
{
public:
    using InterfaceProxy::InterfaceProxy;
    KORVO_PROXY_UNKNOWN

    HRESULT EnumConnectionPoints(IEnumConnectionPoints** points) override
    {
        WireWriter out(References());
        out.Present(points);
        return Invoke(IID_IConnectionPointContainer, 0, out, [&](WireReader& in, HRESULT& hr) {
            ReadInterfaceOut(in, IID_IEnumConnectionPoints, reinterpret_cast<void**>(points), hr);
        });
    }
    HRESULT FindConnectionPoint(REFIID iid, IConnectionPoint** point) override
    {
        WireWriter out(References());
        out.Guid(iid);
        out.Present(point);
        // The id in the request names the outgoing interface being looked for; what comes back is
        // the connection point for it, hence the different id when reading.
        return Invoke(IID_IConnectionPointContainer, 1, out, [&](WireReader& in, HRESULT& hr) {
            ReadInterfaceOut(in, IID_IConnectionPoint, reinterpret_cast<void**>(point), hr);
        });
    }
};

// Calls the real container in the order of ContainerProxy's method numbers. A missing output
// pointer is passed on as null, so that the container itself decides how to answer it.
void InvokeContainer(IUnknown* object, unsigned method, WireReader& in, WireWriter& out)
{
    auto* target = static_cast<IConnectionPointContainer*>(object);
    switch (method)
    {
    case 0: {
        const bool wanted = in.Present();
        IEnumConnectionPoints* points = nullptr;
        const HRESULT hr = target ? target->EnumConnectionPoints(wanted ? &points : nullptr) : E_NOTIMPL;
        WriteResultAndInterface(out, hr, points, IID_IEnumConnectionPoints);
        return;
    }
    case 1: {
        const IID iid = in.Guid();
        const bool wanted = in.Present();
        IConnectionPoint* point = nullptr;
        const HRESULT hr = target ? target->FindConnectionPoint(iid, wanted ? &point : nullptr) : E_NOTIMPL;
        WriteResultAndInterface(out, hr, point, IID_IConnectionPoint);
        return;
    }
    default:
        throw WireError();
    }
}

// The calling side of a connection point. The sink passed to Advise travels as an interface
// pointer, so the events it later receives run in the opposite direction to the calls made here.
class ConnectionPointProxy final : public IConnectionPoint, public InterfaceProxy
{
public:
    using InterfaceProxy::InterfaceProxy;
    KORVO_PROXY_UNKNOWN

    HRESULT GetConnectionInterface(IID* iid) override
    {
        WireWriter out(References());
        out.Present(iid);
        return Invoke(IID_IConnectionPoint, 0, out, [&](WireReader& in, HRESULT&) {
            // The id is in the answer whatever the caller passed, so it is read first and then
            // stored only if there is somewhere to put it. Advise treats its cookie the same way.
            const IID got = in.Guid();
            if (iid)
                *iid = got;
        });
    }
    HRESULT GetConnectionPointContainer(IConnectionPointContainer** container) override
    {
        WireWriter out(References());
        out.Present(container);
        return Invoke(IID_IConnectionPoint, 1, out, [&](WireReader& in, HRESULT& hr) {
            ReadInterfaceOut(in, IID_IConnectionPointContainer, reinterpret_cast<void**>(container), hr);
        });
    }
    HRESULT Advise(IUnknown* sink, DWORD* cookie) override
    {
        WireWriter out(References());
        const HRESULT sent = out.Interface(sink, IID_IUnknown);
        // A sink that cannot be marshalled ends the call here: its error is returned, and the
        // unfinished request is not sent.
        if (FAILED(sent))
            return sent;
        out.Present(cookie);
        return Invoke(IID_IConnectionPoint, 2, out, [&](WireReader& in, HRESULT&) {
            const DWORD got = in.U32();
            if (cookie)
                *cookie = got;
        });
    }
    HRESULT Unadvise(DWORD cookie) override
    {
        WireWriter out(References());
        out.U32(cookie);
        return Invoke(IID_IConnectionPoint, 3, out);
    }
    HRESULT EnumConnections(IEnumConnections** connections) override
    {
        WireWriter out(References());
        out.Present(connections);
        return Invoke(IID_IConnectionPoint, 4, out, [&](WireReader& in, HRESULT& hr) {
            ReadInterfaceOut(in, IID_IEnumConnections, reinterpret_cast<void**>(connections), hr);
        });
    }
};

void InvokeConnectionPoint(IUnknown* object, unsigned method, WireReader& in, WireWriter& out)
{
    auto* target = static_cast<IConnectionPoint*>(object);
    switch (method)
    {
    case 0: {
        const bool wanted = in.Present();
        // Cleared because it is written to the answer even when the object fails or is missing.
        IID iid{};
        out.I32(target ? target->GetConnectionInterface(wanted ? &iid : nullptr) : E_NOTIMPL);
        out.Guid(iid);
        return;
    }
    case 1: {
        const bool wanted = in.Present();
        IConnectionPointContainer* container = nullptr;
        const HRESULT hr =
            target ? target->GetConnectionPointContainer(wanted ? &container : nullptr) : E_NOTIMPL;
        WriteResultAndInterface(out, hr, container, IID_IConnectionPointContainer);
        return;
    }
    case 2: {
        IUnknown* sink = nullptr;
        const HRESULT got = in.Interface(IID_IUnknown, &sink);
        const bool wanted = in.Present();
        in.End();
        DWORD cookie = 0;
        // A sink that did not arrive makes its own error the answer, and the object is not called.
        // The cookie is still written, as 0, to keep the layout the proxy reads.
        HRESULT hr = got;
        if (SUCCEEDED(got))
            hr = target ? target->Advise(sink, wanted ? &cookie : nullptr) : E_NOTIMPL;
        // Gives back the reference that reading the sink produced. An object that accepts the
        // advise holds its own reference, by COM's rules, so the connection outlives this call.
        if (sink)
            sink->Release();
        out.I32(hr);
        out.U32(cookie);
        return;
    }
    case 3: {
        const DWORD cookie = in.U32();
        out.I32(target ? target->Unadvise(cookie) : E_NOTIMPL);
        return;
    }
    case 4: {
        const bool wanted = in.Present();
        IEnumConnections* connections = nullptr;
        const HRESULT hr = target ? target->EnumConnections(wanted ? &connections : nullptr) : E_NOTIMPL;
        WriteResultAndInterface(out, hr, connections, IID_IEnumConnections);
        return;
    }
    default:
        throw WireError();
    }
}

// ---- IDataObject ----

class DataObjectProxy final : public IDataObject, public InterfaceProxy
{
public:
    using InterfaceProxy::InterfaceProxy;
    KORVO_PROXY_UNKNOWN

    HRESULT GetData(FORMATETC* format, STGMEDIUM* medium) override
    {
        WireWriter out(References());
        if (out.Present(format))
            WriteFormat(out, *format);
        out.Present(medium);
        return Invoke(IID_IDataObject, 0, out, [&](WireReader& in, HRESULT& hr) {
            // A medium follows only when the caller wanted one and the call succeeded; otherwise
            // the mark ends the answer.
            if (!in.Present())
                return;
            STGMEDIUM got;
            ReadMedium(in, got);
            // Ownership goes to the caller together with the structure. In any other case the
            // received medium has no owner and is released here.
            if (medium && SUCCEEDED(hr))
                *medium = got;
            else
                ReleaseStgMedium(&got);
        });
    }
    HRESULT GetDataHere(FORMATETC* format, STGMEDIUM* medium) override
    {
        WireWriter out(References());
        if (out.Present(format))
            WriteFormat(out, *format);
        if (out.Present(medium))
        {
            // The caller's medium travels to the object with its contents, because GetDataHere
            // fills a medium the caller has already set up. If it cannot be written, its error is
            // returned without a call.
            const HRESULT sent = WriteMedium(out, *medium);
            if (FAILED(sent))
                return sent;
        }
        return Invoke(IID_IDataObject, 1, out, [&](WireReader& in, HRESULT& hr) {
            if (!in.Present())
                return;
            STGMEDIUM got;
            ReadMedium(in, got);
            // Back into the caller's own block, as far as it holds.
            if (medium && SUCCEEDED(hr) && got.tymed == TYMED_HGLOBAL && medium->tymed == TYMED_HGLOBAL &&
                got.hGlobal && medium->hGlobal)
            {
                // The smaller of the two sizes is copied: an answer of 4096 bytes for a block of
                // 100 fills the 100 and drops the rest. The caller's block is not grown, since the
                // caller keeps its handle and its size.
                const std::size_t size = std::min(GlobalSize(got.hGlobal), GlobalSize(medium->hGlobal));
                std::memcpy(GlobalLock(medium->hGlobal), GlobalLock(got.hGlobal), size);
                GlobalUnlock(medium->hGlobal);
                GlobalUnlock(got.hGlobal);
            }
            // The received medium was only a carrier, so it is released whether or not anything
            // was copied from it.
            ReleaseStgMedium(&got);
        });
    }
    HRESULT QueryGetData(FORMATETC* format) override
    {
        WireWriter out(References());
        if (out.Present(format))
            WriteFormat(out, *format);
        return Invoke(IID_IDataObject, 2, out);
    }
    HRESULT GetCanonicalFormatEtc(FORMATETC* formatIn, FORMATETC* formatOut) override
    {
        WireWriter out(References());
        if (out.Present(formatIn))
            WriteFormat(out, *formatIn);
        out.Present(formatOut);
        return Invoke(IID_IDataObject, 3, out, [&](WireReader& in, HRESULT&) {
            if (!in.Present())
                return;
            FORMATETC got;
            ReadFormat(in, got);
            // The caller takes over the format with its device description; without a place for
            // it, the device would be lost and is freed instead.
            if (formatOut)
                *formatOut = got;
            else
                FreeFormat(got);
        });
    }
    HRESULT SetData(FORMATETC* format, STGMEDIUM* medium, BOOL release) override
    {
        WireWriter out(References());
        if (out.Present(format))
            WriteFormat(out, *format);
        // The release flag is not sent. The object receives a copy that it may keep in any case,
        // so the flag concerns only the caller's original, which is dealt with after the call.
        if (out.Present(medium))
        {
            const HRESULT sent = WriteMedium(out, *medium);
            if (FAILED(sent))
                return sent;
        }
        const HRESULT hr = Invoke(IID_IDataObject, 4, out);
        // The object took the data: the caller's medium goes as it would have gone there.
        if (SUCCEEDED(hr) && release && medium)
            ReleaseStgMedium(medium);
        return hr;
    }
    HRESULT EnumFormatEtc(DWORD direction, IEnumFORMATETC** formats) override
    {
        WireWriter out(References());
        out.U32(direction);
        out.Present(formats);
        return Invoke(IID_IDataObject, 5, out, [&](WireReader& in, HRESULT& hr) {
            ReadInterfaceOut(in, IID_IEnumFORMATETC, reinterpret_cast<void**>(formats), hr);
        });
    }
    HRESULT DAdvise(FORMATETC* format, DWORD advf, IAdviseSink* sink, DWORD* connection) override
    {
        WireWriter out(References());
        if (out.Present(format))
            WriteFormat(out, *format);
        out.U32(advf);
        // The sink sits between the flags and the presence mark for the connection, and the stub
        // reads the request in that order. If the sink cannot be marshalled, the request is
        // dropped.
        const HRESULT sent = out.Interface(sink, IID_IAdviseSink);
        if (FAILED(sent))
            return sent;
        out.Present(connection);
        return Invoke(IID_IDataObject, 6, out, [&](WireReader& in, HRESULT&) {
            const DWORD got = in.U32();
            if (connection)
                *connection = got;
        });
    }
    HRESULT DUnadvise(DWORD connection) override
    {
        WireWriter out(References());
        out.U32(connection);
        return Invoke(IID_IDataObject, 7, out);
    }
    HRESULT EnumDAdvise(IEnumSTATDATA** advises) override
    {
        WireWriter out(References());
        out.Present(advises);
        return Invoke(IID_IDataObject, 8, out, [&](WireReader& in, HRESULT& hr) {
            ReadInterfaceOut(in, IID_IEnumSTATDATA, reinterpret_cast<void**>(advises), hr);
        });
    }
};

// A format read from a request, freed with the stub.
struct ReadFormatArgument
{
    // Starts empty, so the destructor has nothing to free when no format was sent or when reading
    // it threw.
    FORMATETC format{};
    bool present = false;
    void Read(WireReader& in)
    {
        present = in.Present();
        if (present)
            ReadFormat(in, format);
    }
    // Null when the caller passed null, so the object sees the same arguments as in a direct call.
    FORMATETC* Get() { return present ? &format : nullptr; }
    ~ReadFormatArgument() { FreeFormat(format); }
};

// The same for a medium read from a request: the stub owns it until the function ends, by return
// or by exception. A case that hands the medium to the object must clear it first, as SetData
// does.
struct ReadMediumArgument
{
    STGMEDIUM medium{};
    bool present = false;
    void Read(WireReader& in)
    {
        present = in.Present();
        if (present)
            ReadMedium(in, medium);
    }
    STGMEDIUM* Get() { return present ? &medium : nullptr; }
    ~ReadMediumArgument() { ReleaseStgMedium(&medium); }
};

// Writes the result, a presence mark and, on success with a medium wanted, the medium. The result
// has to come before the medium although writing the medium can still fail, so the start of the
// answer is remembered. The medium stays the caller's to release.
void WriteMediumAnswer(WireWriter& out, HRESULT hr, STGMEDIUM& medium, bool wanted)
{
    const std::size_t start = out.Bytes().size();
    out.I32(hr);
    if (out.Present(wanted && SUCCEEDED(hr) ? &medium : nullptr))
    {
        const HRESULT sent = WriteMedium(out, medium);
        if (FAILED(sent))
        {
            // Takes back the success and any part of the medium already written. For an object
            // that returned a stream, the answer becomes DV_E_TYMED with no medium, instead of a
            // success followed by nothing.
            out.Bytes().resize(start);
            out.I32(sent);
            out.Present(nullptr);
        }
    }
}

// Reads each request in the order the proxy wrote it, with the arguments in holders that free them
// on every way out. The requests that carry formats, media or sinks are read completely before the
// object is called, so a broken one throws without having had an effect on it.
void InvokeDataObject(IUnknown* object, unsigned method, WireReader& in, WireWriter& out)
{
    auto* target = static_cast<IDataObject*>(object);
    switch (method)
    {
    case 0: {
        ReadFormatArgument format;
        format.Read(in);
        const bool wanted = in.Present();
        in.End();
        STGMEDIUM medium{};
        const HRESULT hr = target ? target->GetData(format.Get(), wanted ? &medium : nullptr) : E_NOTIMPL;
        WriteMediumAnswer(out, hr, medium, wanted);
        // Decided by the object's own result and not by what was sent: if the medium could not be
        // written, the proxy gets an error, but the object did hand over a medium that must be
        // released.
        if (SUCCEEDED(hr))
            ReleaseStgMedium(&medium);
        return;
    }
    case 1: {
        ReadFormatArgument format;
        format.Read(in);
        ReadMediumArgument medium;
        medium.Read(in);
        in.End();
        const HRESULT hr = target ? target->GetDataHere(format.Get(), medium.Get()) : E_NOTIMPL;
        // The object wrote into the medium read from the request, and that same medium goes back.
        // It remains the holder's, so there is no release here as there is for GetData.
        WriteMediumAnswer(out, hr, medium.medium, medium.present);
        return;
    }
    case 2: {
        ReadFormatArgument format;
        format.Read(in);
        in.End();
        out.I32(target ? target->QueryGetData(format.Get()) : E_NOTIMPL);
        return;
    }
    case 3: {
        ReadFormatArgument format;
        format.Read(in);
        const bool wanted = in.Present();
        in.End();
        FORMATETC result{};
        const HRESULT hr =
            target ? target->GetCanonicalFormatEtc(format.Get(), wanted ? &result : nullptr) : E_NOTIMPL;
        out.I32(hr);
        // Sent whenever the caller asked for it, even if the object failed; the result is then
        // whatever the object left in the cleared structure. The proxy goes by the mark alone.
        if (out.Present(wanted ? &result : nullptr))
            WriteFormat(out, result);
        FreeFormat(result);
        return;
    }
    case 4: {
        ReadFormatArgument format;
        format.Read(in);
        ReadMediumArgument medium;
        medium.Read(in);
        in.End();
        // The object gets a medium of its own, which it keeps when it succeeds.
        const HRESULT hr = target ? target->SetData(format.Get(), medium.Get(), TRUE) : E_NOTIMPL;
        // The object now owns the block or file name, and clearing the structure keeps the
        // holder's destructor from freeing it a second time. After a failure it stays as it is,
        // and the destructor frees it.
        if (SUCCEEDED(hr))
            medium.medium = STGMEDIUM{};
        out.I32(hr);
        return;
    }
    case 5: {
        const DWORD direction = in.U32();
        const bool wanted = in.Present();
        IEnumFORMATETC* formats = nullptr;
        const HRESULT hr = target ? target->EnumFormatEtc(direction, wanted ? &formats : nullptr) : E_NOTIMPL;
        WriteResultAndInterface(out, hr, formats, IID_IEnumFORMATETC);
        return;
    }
    case 6: {
        ReadFormatArgument format;
        format.Read(in);
        const DWORD advf = in.U32();
        IUnknown* sink = nullptr;
        const HRESULT got = in.Interface(IID_IAdviseSink, &sink);
        const bool wanted = in.Present();
        in.End();
        DWORD connection = 0;
        // As with a connection point's Advise, a sink that could not be read answers with its own
        // error and a connection of 0, without a call to the object.
        HRESULT hr = got;
        if (SUCCEEDED(got))
            hr = target ? target->DAdvise(format.Get(), advf, static_cast<IAdviseSink*>(sink),
                                          wanted ? &connection : nullptr)
                        : E_NOTIMPL;
        if (sink)
            sink->Release();
        out.I32(hr);
        out.U32(connection);
        return;
    }
    case 7: {
        const DWORD connection = in.U32();
        out.I32(target ? target->DUnadvise(connection) : E_NOTIMPL);
        return;
    }
    case 8: {
        const bool wanted = in.Present();
        IEnumSTATDATA* advises = nullptr;
        const HRESULT hr = target ? target->EnumDAdvise(wanted ? &advises : nullptr) : E_NOTIMPL;
        WriteResultAndInterface(out, hr, advises, IID_IEnumSTATDATA);
        return;
    }
    default:
        throw WireError();
    }
}

// ---- IAdviseSink ----

// The notifications have no result; a call that cannot be made is dropped.
class AdviseSinkProxy final : public IAdviseSink, public InterfaceProxy
{
public:
    using InterfaceProxy::InterfaceProxy;
    KORVO_PROXY_UNKNOWN

    void OnDataChange(FORMATETC* format, STGMEDIUM* medium) override
    {
        WireWriter out(References());
        if (out.Present(format))
            WriteFormat(out, *format);
        // A medium that cannot travel drops the whole notification, not just the data: the sink
        // does not hear of this change.
        if (out.Present(medium) && FAILED(WriteMedium(out, *medium)))
            return;
        Invoke(IID_IAdviseSink, 0, out);
    }
    void OnViewChange(DWORD aspect, LONG index) override
    {
        WireWriter out(References());
        out.U32(aspect);
        out.I32(index);
        Invoke(IID_IAdviseSink, 1, out);
    }
    // A moniker does not travel: the sink hears of the rename without it.
    void OnRename(IMoniker*) override
    {
        WireWriter out(References());
        Invoke(IID_IAdviseSink, 2, out);
    }
    void OnSave() override
    {
        WireWriter out(References());
        Invoke(IID_IAdviseSink, 3, out);
    }
    void OnClose() override
    {
        WireWriter out(References());
        Invoke(IID_IAdviseSink, 4, out);
    }
};

// The methods return nothing, but the answer still carries a result: S_OK once the sink has been
// called, E_NOTIMPL without a sink. The cases therefore leave the switch with break and share the
// last line, while an unknown method throws before reaching it.
void InvokeAdviseSink(IUnknown* object, unsigned method, WireReader& in, WireWriter& out)
{
    auto* target = static_cast<IAdviseSink*>(object);
    switch (method)
    {
    case 0: {
        ReadFormatArgument format;
        format.Read(in);
        ReadMediumArgument medium;
        medium.Read(in);
        in.End();
        // The format and the medium remain the stub's and are freed when this case ends, so a sink
        // that needs the data later has to copy it during the call.
        if (target)
            target->OnDataChange(format.Get(), medium.Get());
        break;
    }
    case 1: {
        const DWORD aspect = in.U32();
        const LONG index = in.I32();
        if (target)
            target->OnViewChange(aspect, index);
        break;
    }
    case 2:
        if (target)
            target->OnRename(nullptr);
        break;
    case 3:
        if (target)
            target->OnSave();
        break;
    case 4:
        if (target)
            target->OnClose();
        break;
    default:
        throw WireError();
    }
    out.I32(target ? S_OK : E_NOTIMPL);
}

// ---- IPersist, IPersistFile ----

class PersistProxy final : public IPersist, public InterfaceProxy
{
public:
    using InterfaceProxy::InterfaceProxy;
    KORVO_PROXY_UNKNOWN

    HRESULT GetClassID(CLSID* clsid) override
    {
        WireWriter out(References());
        out.Present(clsid);
        return Invoke(IID_IPersist, 0, out, [&](WireReader& in, HRESULT&) {
            const CLSID got = in.Guid();
            if (clsid)
                *clsid = got;
        });
    }
};

// With a single method there is no switch. The class id is written even after a failure, as zeros,
// because the proxy reads one in every answer it gets.
void InvokePersist(IUnknown* object, unsigned method, WireReader& in, WireWriter& out)
{
    auto* target = static_cast<IPersist*>(object);
    if (method != 0)
        throw WireError();
    const bool wanted = in.Present();
    CLSID clsid{};
    out.I32(target ? target->GetClassID(wanted ? &clsid : nullptr) : E_NOTIMPL);
    out.Guid(clsid);
}

// IPersistFile derives from IPersist, so its numbering starts with the inherited GetClassID as 0
// and its own methods follow from 1. GetClassID is therefore sent under IPersistFile's id here,
// separately from PersistProxy.
class PersistFileProxy final : public IPersistFile, public InterfaceProxy
{
public:
    using InterfaceProxy::InterfaceProxy;
    KORVO_PROXY_UNKNOWN

    HRESULT GetClassID(CLSID* clsid) override
    {
        WireWriter out(References());
        out.Present(clsid);
        return Invoke(IID_IPersistFile, 0, out, [&](WireReader& in, HRESULT&) {
            const CLSID got = in.Guid();
            if (clsid)
                *clsid = got;
        });
    }
    HRESULT IsDirty() override
    {
        WireWriter out(References());
        // The answer is the result code itself, S_OK for changed and S_FALSE for unchanged, so
        // there is nothing more to read.
        return Invoke(IID_IPersistFile, 1, out);
    }
    HRESULT Load(LPCOLESTR fileName, DWORD mode) override
    {
        WireWriter out(References());
        out.WideString(fileName);
        out.U32(mode);
        return Invoke(IID_IPersistFile, 2, out);
    }
    HRESULT Save(LPCOLESTR fileName, BOOL remember) override
    {
        WireWriter out(References());
        out.WideString(fileName);
        out.I32(remember);
        return Invoke(IID_IPersistFile, 3, out);
    }
    HRESULT SaveCompleted(LPCOLESTR fileName) override
    {
        WireWriter out(References());
        out.WideString(fileName);
        return Invoke(IID_IPersistFile, 4, out);
    }
    HRESULT GetCurFile(LPOLESTR* fileName) override
    {
        WireWriter out(References());
        out.Present(fileName);
        return Invoke(IID_IPersistFile, 5, out, [&](WireReader& in, HRESULT&) {
            LPOLESTR got = in.TaskWideString();
            // The name arrives as task memory that the caller is to free; if the caller gave no
            // place for it, it is freed here.
            if (fileName)
                *fileName = got;
            else
                CoTaskMemFree(got);
        });
    }
};

// Holds a file name in task memory for the length of a stub call, so that it is freed even when
// reading the next argument throws.
struct TaskString
{
    LPOLESTR text = nullptr;
    ~TaskString() { CoTaskMemFree(text); }
};

// Names read from the request belong to the stub and are freed after the call, so an object that
// wants to remember its file must keep a copy.
void InvokePersistFile(IUnknown* object, unsigned method, WireReader& in, WireWriter& out)
{
    auto* target = static_cast<IPersistFile*>(object);
    switch (method)
    {
    case 0: {
        const bool wanted = in.Present();
        CLSID clsid{};
        out.I32(target ? target->GetClassID(wanted ? &clsid : nullptr) : E_NOTIMPL);
        out.Guid(clsid);
        return;
    }
    case 1:
        out.I32(target ? target->IsDirty() : E_NOTIMPL);
        return;
    case 2: {
        TaskString name;
        name.text = in.TaskWideString();
        const DWORD mode = in.U32();
        out.I32(target ? target->Load(name.text, mode) : E_NOTIMPL);
        return;
    }
    case 3: {
        TaskString name;
        name.text = in.TaskWideString();
        const BOOL remember = in.I32();
        out.I32(target ? target->Save(name.text, remember) : E_NOTIMPL);
        return;
    }
    case 4: {
        TaskString name;
        name.text = in.TaskWideString();
        out.I32(target ? target->SaveCompleted(name.text) : E_NOTIMPL);
        return;
    }
    case 5: {
        const bool wanted = in.Present();
        TaskString name;
        out.I32(target ? target->GetCurFile(wanted ? &name.text : nullptr) : E_NOTIMPL);
        // Written on every path, because the proxy reads a string in each answer. The pointer is
        // null if the object set none, and the holder frees whatever it did set.
        out.WideString(name.text);
        return;
    }
    default:
        throw WireError();
    }
}

// Gives every proxy class a creation function of the one signature that the marshaller entries
// store as a pointer.
template <typename P> InterfaceProxy* Make(ProxyManager& manager)
{
    return new P(manager);
}

// An entry joins the interface id, its name, the number of methods, the function that makes the
// proxy and the stub. Adding a method means a new case in the stub, the same number in the proxy
// and a higher count here: the 9 of IDataObject covers methods 0 to 8.
constexpr InterfaceMarshaller kClassFactory{IID_IClassFactory, "IClassFactory", 2, &CreateClassFactoryProxy,
                                            &InvokeClassFactory};
constexpr InterfaceMarshaller kContainer{IID_IConnectionPointContainer, "IConnectionPointContainer", 2,
                                         &Make<ContainerProxy>, &InvokeContainer};
constexpr InterfaceMarshaller kConnectionPoint{IID_IConnectionPoint, "IConnectionPoint", 5,
                                               &Make<ConnectionPointProxy>, &InvokeConnectionPoint};
constexpr InterfaceMarshaller kDataObject{IID_IDataObject, "IDataObject", 9, &Make<DataObjectProxy>,
                                          &InvokeDataObject};
constexpr InterfaceMarshaller kAdviseSink{IID_IAdviseSink, "IAdviseSink", 5, &Make<AdviseSinkProxy>,
                                          &InvokeAdviseSink};
constexpr InterfaceMarshaller kPersist{IID_IPersist, "IPersist", 1, &Make<PersistProxy>, &InvokePersist};
constexpr InterfaceMarshaller kPersistFile{IID_IPersistFile, "IPersistFile", 6, &Make<PersistFileProxy>,
                                           &InvokePersistFile};

// Naming an EnumMarshaller here is what instantiates it, so a new enumerator needs an Element for
// its type and a line in this list. The entries are pointers to constants with static lifetime.
const InterfaceMarshaller* const kStandard[] = {
    &kClassFactory,
    &kContainer,
    &kConnectionPoint,
    &kDataObject,
    &kAdviseSink,
    &kPersist,
    &kPersistFile,
    &EnumMarshaller<IEnumUnknown, IUnknown*, IID_IEnumUnknown>::kMarshaller,
    &EnumMarshaller<IEnumString, LPOLESTR, IID_IEnumString>::kMarshaller,
    &EnumMarshaller<IEnumGUID, GUID, IID_IEnumGUID>::kMarshaller,
    &EnumMarshaller<IEnumFORMATETC, FORMATETC, IID_IEnumFORMATETC>::kMarshaller,
    &EnumMarshaller<IEnumSTATDATA, STATDATA, IID_IEnumSTATDATA>::kMarshaller,
    &EnumMarshaller<IEnumConnections, CONNECTDATA, IID_IEnumConnections>::kMarshaller,
    &EnumMarshaller<IEnumConnectionPoints, IConnectionPoint*, IID_IEnumConnectionPoints>::kMarshaller,
};
} // namespace

// Hands out the list itself, not a copy: it lives as long as the program and the caller must not
// free it. The count comes from the array, at present 14, so it follows when entries are added.
const InterfaceMarshaller* const* StandardMarshallers(std::size_t& count)
{
    count = std::size(kStandard);
    return kStandard;
}
} // namespace korvo::com

// The byte form of calls between apartments and processes. Every call and answer is one
// message: a fixed header, the arguments in order (little-endian, each counted string and
// array with its count first), and a table of the interface references the arguments carry.
// The reader checks every count and length against what is left of the message before it
// allocates or copies, and throws WireError at the first thing that does not fit, so that a
// damaged or hostile message ends the call with RPC_E_INVALID_DATA and reads nothing outside
// the message.
#pragma once

#include "platform/com/ComTypes.h"
#include "platform/com/Variant.h"

#include <cstdint>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

namespace korvo::com
{
// Messages larger than this are refused by both sides.
constexpr std::size_t kMaxMessageBytes = 256u << 20;

struct WireError : std::exception
{
    const char* what() const noexcept override { return "malformed message"; }
};

// One interface reference in a message: the object's owner process (its endpoint), the
// object's number there and the interface. A transfer token (not 0) names a reference the
// owner holds for the receiver until it claims it; without one the sender is the owner and
// has already counted the reference for the receiver.
struct WireReference
{
    std::string endpoint;
    std::uint64_t oid = 0;
    IID iid{};
    std::uint64_t token = 0;
};

class WireWriter;
class WireReader;

// Turns interface pointers into references of a message and back, for one channel.
class ReferenceMarshaller
{
public:
    virtual ~ReferenceMarshaller() = default;
    // Makes the reference (counting it for the receiver); an error leaves nothing counted.
    virtual HRESULT Export(IUnknown* object, REFIID iid, WireReference& reference) = 0;
    // Takes a reference of a received message: an interface pointer of `iid` with one
    // reference for the caller, or the error.
    virtual HRESULT Import(const WireReference& reference, REFIID iid, IUnknown** object) = 0;
    // Gives up a reference that was made and never sent, or received and never taken.
    virtual void Discard(const WireReference& reference, bool received) = 0;
};

class WireWriter
{
public:
    explicit WireWriter(ReferenceMarshaller* references = nullptr) : m_references(references) {}
    ~WireWriter();
    WireWriter(const WireWriter&) = delete;
    WireWriter& operator=(const WireWriter&) = delete;

    void U8(std::uint8_t v) { Raw(&v, 1); }
    void U16(std::uint16_t v) { Raw(&v, 2); }
    void U32(std::uint32_t v) { Raw(&v, 4); }
    void U64(std::uint64_t v) { Raw(&v, 8); }
    void I32(std::int32_t v) { Raw(&v, 4); }
    void F32(float v) { Raw(&v, 4); }
    void Guid(const GUID& g) { Raw(&g, sizeof g); }
    void Raw(const void* data, std::size_t size)
    {
        const std::size_t at = m_bytes.size();
        m_bytes.resize(at + size);
        if (size)
            std::memcpy(m_bytes.data() + at, data, size);
    }
    // A pointer that may be null: one byte saying whether the value follows.
    bool Present(const void* pointer)
    {
        U8(pointer ? 1 : 0);
        return pointer != nullptr;
    }
    // Zero-terminated wide text or null.
    void WideString(const WCHAR* text);
    // Length-carrying string or null.
    void Bstr(BSTR text);
    // Bytes with their count (blobs).
    void Blob(const BYTE* data, std::uint32_t size);
    // Any value this layer knows; DISP_E_BADVARTYPE (thrown as a result) for others.
    HRESULT Variant(const VARIANT& value);
    // An interface pointer (null allowed) by reference; the error of the reference's export.
    HRESULT Interface(IUnknown* object, REFIID iid);

    std::vector<std::uint8_t>& Bytes() { return m_bytes; }
    std::vector<WireReference>& References() { return m_refs; }
    // Starts over: what was written goes, with its references.
    void Reset();
    // The references now belong to the message that carries them (it was handed on).
    void Sent() { m_refs.clear(); }

private:
    std::vector<std::uint8_t> m_bytes;
    std::vector<WireReference> m_refs;
    ReferenceMarshaller* m_references;
};

class WireReader
{
public:
    WireReader(const std::uint8_t* data, std::size_t size, std::vector<WireReference>* references = nullptr,
               ReferenceMarshaller* marshaller = nullptr);
    ~WireReader();
    WireReader(const WireReader&) = delete;
    WireReader& operator=(const WireReader&) = delete;

    std::uint8_t U8() { return Fixed<std::uint8_t>(); }
    std::uint16_t U16() { return Fixed<std::uint16_t>(); }
    std::uint32_t U32() { return Fixed<std::uint32_t>(); }
    std::uint64_t U64() { return Fixed<std::uint64_t>(); }
    std::int32_t I32() { return Fixed<std::int32_t>(); }
    float F32() { return Fixed<float>(); }
    GUID Guid() { return Fixed<GUID>(); }
    void Raw(void* data, std::size_t size)
    {
        Need(size);
        if (size)
            std::memcpy(data, m_data + m_at, size);
        m_at += size;
    }
    bool Present();
    // `size` bytes of the message, passed over.
    const std::uint8_t* Take(std::size_t size)
    {
        Need(size);
        const std::uint8_t* at = m_data + m_at;
        m_at += size;
        return at;
    }
    // A count of elements each at least `minBytes` long in the message (so the count can
    // never promise more than the message holds).
    std::uint32_t Count(std::size_t minBytes);
    // Task-allocator copies (the receiver's memory); null when null was sent.
    LPWSTR TaskWideString();
    BSTR Bstr();
    BYTE* TaskBlob(std::uint32_t& size);
    // Fills `value` (which must be empty); on a throw it is left empty.
    void Variant(VARIANT& value);
    // An interface of the message's reference table; null for a null reference. Taking a
    // reference that is not in the table, or twice, is malformed.
    HRESULT Interface(REFIID iid, IUnknown** object);

    std::size_t Left() const { return m_size - m_at; }
    // All of the message was read.
    void End()
    {
        if (m_at != m_size)
            throw WireError();
    }

    template <typename T> T Fixed()
    {
        T v;
        Raw(&v, sizeof v);
        return v;
    }

private:
    void Need(std::size_t size) const
    {
        if (size > m_size - m_at)
            throw WireError();
    }
    void ReadVariantInto(VARIANT& value, int depth);

    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_at = 0;
    std::vector<WireReference>* m_refs;
    std::vector<bool> m_taken;
    ReferenceMarshaller* m_marshaller;
};

// The reference table at the end of a message.
void WriteReferences(WireWriter& out, const std::vector<WireReference>& references);
std::vector<WireReference> ReadReferences(WireReader& in);
} // namespace korvo::com

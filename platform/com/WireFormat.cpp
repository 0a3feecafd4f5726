// Writing and checked reading of call messages.
#include "platform/com/WireFormat.h"

#include "platform/com/SafeArray.h"
#include "platform/com/TaskMemory.h"
#include "platform/com/WideText.h"

// Builds call messages as a flat run of bytes and reads them back with bounds checks. The reader's
// methods mirror the writer's and must be called in the same order, since apart from variants,
// which start with their type, the bytes do not say what they hold. Interface pointers do not go
// into the bytes: the writer exports them into a reference list and writes an index, and the
// reader imports the entry at that index. Both sides give back, through the marshaller, the
// references they still hold when they are destroyed.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "messages are written in the host's order");

namespace korvo::com
{
namespace
{
// Stands in the place of a length or a table index to mean null, which keeps a null string apart
// from an empty one (length 0).
constexpr std::uint32_t kNull = 0xFFFFFFFFu;
// Limits the reader's recursion through arrays of variants, so that a deeply nested message cannot
// exhaust the stack.
constexpr int kMaxVariantDepth = 8;
constexpr std::size_t kMaxEndpointBytes = 128;

// Bytes of a type that is copied as it is; 0 means the type needs its own handling. Writer and
// reader both depend on this table, so a change here changes the message format.
std::size_t ScalarSize(VARTYPE vt)
{
    switch (vt)
    {
    case VT_I1:
    case VT_UI1:
        return 1;
    case VT_I2:
    case VT_UI2:
    case VT_BOOL:
        return 2;
    case VT_I4:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
    case VT_R4:
    case VT_ERROR:
        return 4;
    case VT_I8:
    case VT_UI8:
    case VT_R8:
    case VT_CY:
    case VT_DATE:
        return 8;
    default:
        return 0;
    }
}

// The least a value of the type takes in a message, for counts of them.
std::size_t MinimumSize(VARTYPE vt)
{
    if (const std::size_t size = ScalarSize(vt))
        return size;
    return 4; // strings, interfaces and values start with at least four bytes
}
} // namespace

// ---- Writer ----

WireWriter::~WireWriter()
{
    // After Sent() the list is empty and nothing is given up; references of a message that was
    // never handed on are discarded here.
    if (m_references)
    {
        for (const WireReference& reference : m_refs)
            m_references->Discard(reference, false);
    }
}

void WireWriter::Reset()
{
    if (m_references)
    {
        // The references must be given up before the list is cleared, or the counts made by Export
        // would stay for a receiver that never gets them.
        for (const WireReference& reference : m_refs)
            m_references->Discard(reference, false);
    }
    m_refs.clear();
    m_bytes.clear();
}

void WireWriter::WideString(const WCHAR* text)
{
    if (!text)
    {
        U32(kNull);
        return;
    }
    // The count is in UTF-16 units without the terminating zero; TaskWideString adds that again.
    // "abc" takes 4 + 6 bytes.
    const std::size_t length = WideLength(text);
    U32(static_cast<std::uint32_t>(length));
    Raw(text, length * sizeof(WCHAR));
}

void WireWriter::Bstr(BSTR text)
{
    if (!text)
    {
        U32(kNull);
        return;
    }
    // Counted in bytes, not characters, so embedded zeros and odd byte lengths survive.
    const UINT bytes = SysStringByteLen(text);
    U32(bytes);
    Raw(text, bytes);
}

void WireWriter::Blob(const BYTE* data, std::uint32_t size)
{
    // A null blob is written as size 0, so the receiver cannot tell it from an empty one.
    if (!data)
        size = 0;
    U32(size);
    Raw(data, size);
}

HRESULT WireWriter::Interface(IUnknown* object, REFIID iid)
{
    if (!object)
    {
        U32(kNull);
        return S_OK;
    }
    if (!m_references)
        return E_NOINTERFACE;
    WireReference reference;
    const HRESULT hr = m_references->Export(object, iid, reference);
    if (FAILED(hr))
        return hr;
    // The index is the entry's position in the list, taken before it is appended. An object
    // written twice gets two entries, because the reader lets each entry be taken only once.
    U32(static_cast<std::uint32_t>(m_refs.size()));
    m_refs.push_back(std::move(reference));
    return S_OK;
}

HRESULT WireWriter::Variant(const VARIANT& value)
{
    const VARTYPE vt = value.vt;
    // A by-reference value holds an address that means nothing to the receiver.
    if (vt & VT_BYREF)
        return DISP_E_BADVARTYPE;
    if (vt & VT_ARRAY)
    {
        const VARTYPE element = vt & VT_TYPEMASK;
        SAFEARRAY* array = value.parray;
        VARTYPE stored = VT_EMPTY;
        // The elements below are read according to the type in `vt`, so an array that really holds
        // another type must be refused before its data is touched.
        if (array && (FAILED(SafeArrayGetVartype(array, &stored)) || stored != element))
            return DISP_E_BADVARTYPE;
        if (!ScalarSize(element) && element != VT_BSTR && element != VT_VARIANT && element != VT_UNKNOWN)
            return DISP_E_BADVARTYPE;
        U16(vt);
        // A null array is sent as its type and one zero byte.
        if (!Present(array))
            return S_OK;
        U16(array->cDims);
        for (USHORT d = 0; d < array->cDims; ++d)
        {
            U32(array->rgsabound[d].cElements);
            I32(array->rgsabound[d].lLbound);
        }
        const ULONG count = SafeArrayElementCount(array);
        if (const std::size_t size = ScalarSize(element))
        {
            Raw(array->pvData, count * size);
            return S_OK;
        }
        for (ULONG i = 0; i < count; ++i)
        {
            HRESULT hr = S_OK;
            if (element == VT_BSTR)
                Bstr(static_cast<BSTR*>(array->pvData)[i]);
            else if (element == VT_VARIANT)
                hr = Variant(static_cast<VARIANT*>(array->pvData)[i]);
            else
                hr = Interface(static_cast<IUnknown**>(array->pvData)[i], IID_IUnknown);
            // The part written so far stays in the buffer, so after an error the message is
            // incomplete and must not be sent; Reset() clears it.
            if (FAILED(hr))
                return hr;
        }
        return S_OK;
    }
    switch (vt)
    {
    case VT_EMPTY:
    case VT_NULL:
        U16(vt);
        return S_OK;
    case VT_BSTR:
        U16(vt);
        Bstr(value.bstrVal);
        return S_OK;
    case VT_UNKNOWN:
        U16(vt);
        return Interface(value.punkVal, IID_IUnknown);
    default:
        if (const std::size_t size = ScalarSize(vt))
        {
            U16(vt);
            // The scalar members share the union's start, so on a little-endian host the first
            // `size` bytes are the value, whichever member was set.
            Raw(&value.llVal, size);
            return S_OK;
        }
        return DISP_E_BADVARTYPE;
    }
}

void WriteReferences(WireWriter& out, const std::vector<WireReference>& references)
{
    out.U32(static_cast<std::uint32_t>(references.size()));
    for (const WireReference& reference : references)
    {
        // The field order here has to match ReadReferences.
        out.U16(static_cast<std::uint16_t>(reference.endpoint.size()));
        out.Raw(reference.endpoint.data(), reference.endpoint.size());
        out.U64(reference.oid);
        out.Guid(reference.iid);
        out.U64(reference.token);
    }
}

// ---- Reader ----

WireReader::WireReader(const std::uint8_t* data, std::size_t size, std::vector<WireReference>* references,
                       ReferenceMarshaller* marshaller)
    : m_data(data), m_size(size), m_refs(references), m_marshaller(marshaller)
{
    // One mark for each reference. The list is kept by pointer, so it must outlive the reader and
    // keep its size.
    if (m_refs)
        m_taken.assign(m_refs->size(), false);
}

WireReader::~WireReader()
{
    if (m_refs && m_marshaller)
    {
        for (std::size_t i = 0; i < m_refs->size(); ++i)
        {
            // References the arguments never claimed, for example after a WireError part way
            // through, are given up as received ones.
            if (!m_taken[i])
                m_marshaller->Discard((*m_refs)[i], true);
        }
    }
}

bool WireReader::Present()
{
    const std::uint8_t flag = U8();
    if (flag > 1)
        throw WireError();
    return flag != 0;
}

std::uint32_t WireReader::Count(std::size_t minBytes)
{
    const std::uint32_t count = U32();
    // Dividing what is left avoids a product that could overflow: with 100 bytes left and a
    // minimum of 34, at most 2 elements pass.
    if (minBytes && count > Left() / minBytes)
        throw WireError();
    return count;
}

LPWSTR WireReader::TaskWideString()
{
    const std::uint32_t length = U32();
    if (length == kNull)
        return nullptr;
    const std::size_t bytes = static_cast<std::size_t>(length) * sizeof(WCHAR);
    // Checked before the allocation, so a false length cannot cause a huge request.
    Need(bytes);
    auto* text = static_cast<LPWSTR>(CoTaskMemAlloc(bytes + sizeof(WCHAR)));
    if (!text)
        throw std::bad_alloc();
    std::memcpy(text, m_data + m_at, bytes);
    text[length] = 0;
    m_at += bytes;
    return text;
}

BSTR WireReader::Bstr()
{
    const std::uint32_t bytes = U32();
    if (bytes == kNull)
        return nullptr;
    Need(bytes);
    // Length 0 gives an empty string here; only the null mark above gives a null pointer.
    BSTR text = SysAllocStringByteLen(reinterpret_cast<const char*>(m_data + m_at), bytes);
    if (!text)
        throw std::bad_alloc();
    m_at += bytes;
    return text;
}

BYTE* WireReader::TaskBlob(std::uint32_t& size)
{
    size = U32();
    Need(size);
    // No allocation for an empty blob: the caller gets null with `size` 0.
    if (size == 0)
        return nullptr;
    auto* blob = static_cast<BYTE*>(CoTaskMemAlloc(size));
    if (!blob)
        throw std::bad_alloc();
    std::memcpy(blob, m_data + m_at, size);
    m_at += size;
    return blob;
}

HRESULT WireReader::Interface(REFIID iid, IUnknown** object)
{
    *object = nullptr;
    const std::uint32_t index = U32();
    if (index == kNull)
        return S_OK;
    if (!m_refs || !m_marshaller || index >= m_refs->size() || m_taken[index])
        throw WireError();
    // Marked before the import, so the destructor does not discard a reference already passed to
    // Import, even if that fails.
    m_taken[index] = true;
    return m_marshaller->Import((*m_refs)[index], iid, object);
}

void WireReader::Variant(VARIANT& value)
{
    try
    {
        ReadVariantInto(value, 0);
    }
    catch (...)
    {
        // Frees what a partly read value already owns, including array elements stored so far,
        // before the error goes on to the caller.
        VariantClear(&value);
        VariantInit(&value);
        throw;
    }
}

void WireReader::ReadVariantInto(VARIANT& value, int depth)
{
    // The outermost value has depth 0, so depth 8 is still read and depth 9 is malformed.
    if (depth > kMaxVariantDepth)
        throw WireError();
    VariantInit(&value);
    const VARTYPE vt = U16();
    if (vt & VT_ARRAY)
    {
        const VARTYPE element = vt & VT_TYPEMASK;
        // Refuses other flag bits next to VT_ARRAY, such as VT_BYREF, and element types the writer
        // does not send.
        if ((vt & ~(VT_ARRAY | VT_TYPEMASK)) != 0 ||
            (!ScalarSize(element) && element != VT_BSTR && element != VT_VARIANT && element != VT_UNKNOWN))
            throw WireError();
        value.vt = vt;
        if (!Present())
            return;
        const std::uint16_t dims = U16();
        // Bounds the allocation that follows, which is made before the bounds themselves are read.
        if (dims == 0 || dims > 64)
            throw WireError();
        std::vector<SAFEARRAYBOUND> bounds(dims);
        // Kept in 64 bits and checked after each dimension: the previous product is at most the
        // bytes left, so for messages up to kMaxMessageBytes the next product cannot overflow.
        std::uint64_t count = 1;
        for (auto& bound : bounds)
        {
            bound.cElements = U32();
            bound.lLbound = I32();
            count *= bound.cElements;
            // No element takes less than one byte of the message.
            if (count > Left())
                throw WireError();
        }
        if (count * MinimumSize(element) > Left())
            throw WireError();
        value.parray = SafeArrayCreate(element, dims, bounds.data());
        if (!value.parray)
            throw WireError();
        const std::size_t size = ScalarSize(element);
        if (size)
        {
            Raw(value.parray->pvData, static_cast<std::size_t>(count) * size);
            return;
        }
        for (std::uint64_t i = 0; i < count; ++i)
        {
            if (element == VT_BSTR)
            {
                // Stored straight into the array, so that clearing the outer value also frees it
                // if a later element throws.
                static_cast<BSTR*>(value.parray->pvData)[i] = Bstr();
            }
            else if (element == VT_VARIANT)
            {
                ReadVariantInto(static_cast<VARIANT*>(value.parray->pvData)[i], depth + 1);
            }
            else
            {
                IUnknown* object = nullptr;
                const HRESULT hr = Interface(IID_IUnknown, &object);
                // A failed import leaves a null element and reading goes on; a bad index throws
                // instead.
                static_cast<IUnknown**>(value.parray->pvData)[i] = SUCCEEDED(hr) ? object : nullptr;
            }
        }
        return;
    }
    switch (vt)
    {
    case VT_EMPTY:
    case VT_NULL:
        value.vt = vt;
        return;
    case VT_BSTR:
        value.vt = VT_BSTR;
        value.bstrVal = Bstr();
        return;
    case VT_UNKNOWN: {
        // An object that cannot be reached arrives as a null object.
        IUnknown* object = nullptr;
        const HRESULT hr = Interface(IID_IUnknown, &object);
        value.vt = VT_UNKNOWN;
        value.punkVal = SUCCEEDED(hr) ? object : nullptr;
        return;
    }
    default:
        if (const std::size_t size = ScalarSize(vt))
        {
            // The type is set only after the bytes have arrived; if Raw throws, the value is still
            // empty.
            Raw(&value.llVal, size);
            value.vt = vt;
            return;
        }
        throw WireError();
    }
}

std::vector<WireReference> ReadReferences(WireReader& in)
{
    // The fixed fields of an entry take 2 + 8 + 16 + 8 = 34 bytes, which limits the vector before
    // it is allocated.
    const std::uint32_t count = in.Count(2 + 8 + sizeof(GUID) + 8);
    std::vector<WireReference> references(count);
    for (WireReference& reference : references)
    {
        const std::uint16_t length = in.U16();
        // Every reference must name an endpoint, and the limit applies before the string is
        // resized.
        if (length == 0 || length > kMaxEndpointBytes)
            throw WireError();
        reference.endpoint.resize(length);
        in.Raw(reference.endpoint.data(), length);
        reference.oid = in.U64();
        reference.iid = in.Guid();
        reference.token = in.U64();
    }
    return references;
}
} // namespace korvo::com

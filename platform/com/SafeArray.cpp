// Arrays of automation values. The element type is kept in front of the descriptor, where
// SafeArrayGetVartype finds it.
#include "platform/com/SafeArray.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

namespace
{
// Sits directly in front of the SAFEARRAY in the same allocation. The alignment pads it to 16
// bytes, so the descriptor behind it starts at a multiple of 16 from the start of the block.
struct alignas(16) ArrayHeader
{
    VARTYPE vt;
};

// Steps back from the descriptor to its header. This holds only for arrays made by
// SafeArrayCreate; a descriptor built elsewhere has no header in front of it.
ArrayHeader* HeaderOf(SAFEARRAY* array)
{
    return reinterpret_cast<ArrayHeader*>(array) - 1;
}

// Gives the bytes per element, or 0 for a type that arrays here do not support. SafeArrayCreate
// refuses such types, so a new element type has to be added here first, and in ClearElements and
// SafeArrayCopy if its elements own something.
ULONG ElementSize(VARTYPE vt)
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
    case VT_BSTR:
    case VT_UNKNOWN:
    case VT_DISPATCH:
        return sizeof(void*);
    case VT_VARIANT:
        return sizeof(VARIANT);
    default:
        return 0;
    }
}

// The flags that tell what the elements own; FADF_HAVEVARTYPE is set for each type because the
// header always records one.
USHORT Features(VARTYPE vt)
{
    switch (vt)
    {
    case VT_BSTR:
        return FADF_HAVEVARTYPE | FADF_BSTR;
    case VT_UNKNOWN:
        return FADF_HAVEVARTYPE | FADF_UNKNOWN;
    case VT_DISPATCH:
        return FADF_HAVEVARTYPE | FADF_DISPATCH;
    case VT_VARIANT:
        return FADF_HAVEVARTYPE | FADF_VARIANT;
    default:
        return FADF_HAVEVARTYPE;
    }
}

// Frees what the elements own.
void ClearElements(SAFEARRAY* array, VARTYPE vt)
{
    const ULONG count = SafeArrayElementCount(array);
    if (!array->pvData)
        return;
    // Strings are freed, objects released and variants cleared; the remaining types are plain
    // numbers. The data block itself stays allocated, and its elements must not be used
    // afterwards.
    if (vt == VT_BSTR)
    {
        auto* strings = static_cast<BSTR*>(array->pvData);
        for (ULONG i = 0; i < count; ++i)
            SysFreeString(strings[i]);
    }
    else if (vt == VT_UNKNOWN || vt == VT_DISPATCH)
    {
        auto* objects = static_cast<IUnknown**>(array->pvData);
        for (ULONG i = 0; i < count; ++i)
        {
            if (objects[i])
                objects[i]->Release();
        }
    }
    else if (vt == VT_VARIANT)
    {
        auto* values = static_cast<VARIANT*>(array->pvData);
        for (ULONG i = 0; i < count; ++i)
            VariantClear(&values[i]);
    }
}
} // namespace

ULONG SafeArrayElementCount(const SAFEARRAY* array)
{
    if (!array)
        return 0;
    // The extents are multiplied, so one empty dimension makes the count 0. The limit in
    // SafeArrayCreate keeps the product within 32 bits for arrays made there.
    std::uint64_t count = 1;
    for (USHORT d = 0; d < array->cDims; ++d)
        count *= array->rgsabound[d].cElements;
    return static_cast<ULONG>(count);
}

// Makes two allocations: one block for header and descriptor, one for the elements. Null is
// returned for an unsupported type, for no dimensions or more than 64, for missing bounds, for too
// large a size and when memory runs out.
SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT dims, const SAFEARRAYBOUND* bounds)
{
    const ULONG elementSize = ElementSize(vt);
    if (!elementSize || dims == 0 || dims > 64 || !bounds)
        return nullptr;
    std::uint64_t count = 1;
    for (UINT d = 0; d < dims; ++d)
    {
        count *= bounds[d].cElements;
        // Keeps the data below 2 GB. Checking after each factor also keeps the 64-bit product from
        // wrapping. For VT_I4 the limit is 536870911 elements, so bounds of 3 and 4 pass with
        // counts 3 and 12.
        if (count > 0x7FFFFFFFu / elementSize)
            return nullptr;
    }
    // SAFEARRAY already has room for one bound, so three dimensions need two more behind it.
    const std::size_t descriptor = sizeof(SAFEARRAY) + (dims - 1) * sizeof(SAFEARRAYBOUND);
    void* raw = std::calloc(1, sizeof(ArrayHeader) + descriptor);
    if (!raw)
        return nullptr;
    auto* header = new (raw) ArrayHeader{vt};
    auto* array = reinterpret_cast<SAFEARRAY*>(header + 1);
    array->cDims = static_cast<USHORT>(dims);
    array->fFeatures = Features(vt);
    array->cbElements = elementSize;
    // The platform keeps the dimensions in reverse order; callers here ask by number only.
    for (UINT d = 0; d < dims; ++d)
        array->rgsabound[d] = bounds[d];
    // An empty array still gets one element's space, so a null `pvData` can only mean failure. The
    // zero fill gives null pointers and empty variants, which lets the array be destroyed before
    // its elements are set.
    array->pvData = std::calloc(count ? count : 1, elementSize);
    if (!array->pvData)
    {
        std::free(raw);
        return nullptr;
    }
    return array;
}

SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lowerBound, ULONG elements)
{
    const SAFEARRAYBOUND bound{elements, lowerBound};
    return SafeArrayCreate(vt, 1, &bound);
}

HRESULT SafeArrayDestroy(SAFEARRAY* array)
{
    if (!array)
        return S_OK;
    // While a caller still holds the data pointer nothing is freed, and the array stays usable.
    if (array->cLocks)
        return DISP_E_ARRAYISLOCKED;
    // The elements go first, because clearing them needs both the data and the bounds. The
    // header's address is where the first allocation began, so that is what is freed last.
    ClearElements(array, HeaderOf(array)->vt);
    std::free(array->pvData);
    std::free(HeaderOf(array));
    return S_OK;
}

// Makes an independent array: strings and variants are duplicated, objects are shared with a
// reference of their own. A null source gives a null copy and S_OK. The copy starts without locks,
// whatever the source has.
HRESULT SafeArrayCopy(SAFEARRAY* source, SAFEARRAY** copy)
{
    if (!copy)
        return E_INVALIDARG;
    *copy = nullptr;
    if (!source)
        return S_OK;
    const VARTYPE vt = HeaderOf(source)->vt;
    SAFEARRAY* result = SafeArrayCreate(vt, source->cDims, source->rgsabound);
    if (!result)
        return E_OUTOFMEMORY;
    const ULONG count = SafeArrayElementCount(source);
    if (vt == VT_BSTR)
    {
        auto* from = static_cast<BSTR*>(source->pvData);
        auto* to = static_cast<BSTR*>(result->pvData);
        for (ULONG i = 0; i < count; ++i)
        {
            // Copying by byte length keeps embedded zeros and odd lengths. A null string stays
            // null and is not taken for a failed allocation.
            if (from[i] && !(to[i] = SysAllocStringByteLen(reinterpret_cast<const char*>(from[i]),
                                                           SysStringByteLen(from[i]))))
            {
                // Elements not reached yet are still zero, so the half-filled copy can be
                // destroyed as a whole.
                SafeArrayDestroy(result);
                return E_OUTOFMEMORY;
            }
        }
    }
    else if (vt == VT_VARIANT)
    {
        auto* from = static_cast<VARIANT*>(source->pvData);
        auto* to = static_cast<VARIANT*>(result->pvData);
        for (ULONG i = 0; i < count; ++i)
        {
            const HRESULT hr = VariantCopy(&to[i], &from[i]);
            if (FAILED(hr))
            {
                SafeArrayDestroy(result);
                return hr;
            }
        }
    }
    else
    {
        std::memcpy(result->pvData, source->pvData, static_cast<std::size_t>(count) * source->cbElements);
        // The copied pointers are second holders of the same objects. Without the AddRef,
        // destroying both arrays would release each object once too often.
        if (vt == VT_UNKNOWN || vt == VT_DISPATCH)
        {
            auto* objects = static_cast<IUnknown**>(result->pvData);
            for (ULONG i = 0; i < count; ++i)
            {
                if (objects[i])
                    objects[i]->AddRef();
            }
        }
    }
    *copy = result;
    return S_OK;
}

UINT SafeArrayGetDim(SAFEARRAY* array)
{
    return array ? array->cDims : 0;
}

UINT SafeArrayGetElemsize(SAFEARRAY* array)
{
    return array ? array->cbElements : 0;
}

HRESULT SafeArrayGetVartype(SAFEARRAY* array, VARTYPE* vt)
{
    if (!array || !vt)
        return E_INVALIDARG;
    *vt = HeaderOf(array)->vt;
    return S_OK;
}

HRESULT SafeArrayGetLBound(SAFEARRAY* array, UINT dim, LONG* bound)
{
    if (!array || !bound)
        return E_INVALIDARG;
    // Dimensions are numbered from 1, so dimension 1 is `rgsabound[0]`.
    if (dim == 0 || dim > array->cDims)
        return DISP_E_BADINDEX;
    *bound = array->rgsabound[dim - 1].lLbound;
    return S_OK;
}

HRESULT SafeArrayGetUBound(SAFEARRAY* array, UINT dim, LONG* bound)
{
    if (!array || !bound)
        return E_INVALIDARG;
    if (dim == 0 || dim > array->cDims)
        return DISP_E_BADINDEX;
    // The sum is made in 64 bits so that it does not overflow on the way. Lower bound 1 with 3
    // elements gives 3; an empty dimension gives one less than its lower bound, such as -1 for 0.
    const SAFEARRAYBOUND& b = array->rgsabound[dim - 1];
    *bound = static_cast<LONG>(static_cast<LONGLONG>(b.lLbound) + b.cElements - 1);
    return S_OK;
}

HRESULT SafeArrayAccessData(SAFEARRAY* array, void** data)
{
    if (!array || !data)
        return E_INVALIDARG;
    // Each successful access needs its own SafeArrayUnaccessData, since SafeArrayDestroy refuses
    // the array while the count is above zero.
    ++array->cLocks;
    *data = array->pvData;
    return S_OK;
}

HRESULT SafeArrayUnaccessData(SAFEARRAY* array)
{
    if (!array)
        return E_INVALIDARG;
    // A call without a matching access is refused; otherwise the count would wrap round and leave
    // the array locked.
    if (array->cLocks == 0)
        return E_UNEXPECTED;
    --array->cLocks;
    return S_OK;
}

// Holding, clearing and copying automation values.
#include "platform/com/Variant.h"

#include "platform/com/SafeArray.h"

#include <cstring>

namespace
{
// Applies the ownership rules of a VARIANT: its type word alone decides whether the eight value
// bytes own a string, an array or a counted reference. Anything marked VT_BYREF is borrowed, so it
// is neither freed nor duplicated. Clearing and copying both test that word with
// IsKnownVariantType first, so a destination must already be initialised.
bool IsScalarType(VARTYPE vt)
{
    switch (vt)
    {
    case VT_I2:
    case VT_I4:
    case VT_R4:
    case VT_R8:
    case VT_CY:
    case VT_DATE:
    case VT_BSTR:
    case VT_DISPATCH:
    case VT_ERROR:
    case VT_BOOL:
    case VT_UNKNOWN:
    case VT_I1:
    case VT_UI1:
    case VT_UI2:
    case VT_UI4:
    case VT_I8:
    case VT_UI8:
    case VT_INT:
    case VT_UINT:
        return true;
    default:
        return false;
    }
}
} // namespace

bool IsKnownVariantType(VARTYPE vt)
{
    if (vt == VT_EMPTY || vt == VT_NULL)
        return true;
    const VARTYPE base = vt & VT_TYPEMASK;
    const VARTYPE modifiers = vt & ~VT_TYPEMASK;
    if (modifiers == 0)
        return IsScalarType(base);
    // Exact comparison refuses VT_VECTOR and VT_RESERVED. VT_VARIANT counts only here: 0x200C, an
    // array of variants, passes, while a plain 0x000C does not.
    if (modifiers == VT_ARRAY || modifiers == VT_BYREF || modifiers == (VT_ARRAY | VT_BYREF))
        return IsScalarType(base) || base == VT_VARIANT;
    return false;
}

void VariantInit(VARIANT* value)
{
    if (!value)
        return;
    std::memset(value, 0, sizeof *value);
    value->vt = VT_EMPTY;
}

HRESULT VariantClear(VARIANT* value)
{
    if (!value)
        return E_INVALIDARG;
    if (!IsKnownVariantType(value->vt))
        return DISP_E_BADVARTYPE;
    if (!(value->vt & VT_BYREF))
    {
        if (value->vt & VT_ARRAY)
        {
            const HRESULT hr = SafeArrayDestroy(value->parray);
            if (FAILED(hr))
                return hr;
        }
        else if (value->vt == VT_BSTR)
        {
            SysFreeString(value->bstrVal);
        }
        else if ((value->vt == VT_UNKNOWN || value->vt == VT_DISPATCH) && value->punkVal)
        {
            value->punkVal->Release();
        }
    }
    // Zeroing the pointer too makes a second clear harmless.
    VariantInit(value);
    return S_OK;
}

HRESULT VariantCopy(VARIANT* destination, const VARIANT* source)
{
    if (!destination || !source)
        return E_INVALIDARG;
    if (destination == source)
        return S_OK;
    if (!IsKnownVariantType(source->vt))
        return DISP_E_BADVARTYPE;
    // The duplicate is finished before the destination is touched, so a failed allocation leaves
    // the old value in place.
    VARIANT copy = *source;
    if (!(source->vt & VT_BYREF))
    {
        if (source->vt & VT_ARRAY)
        {
            const HRESULT hr = SafeArrayCopy(source->parray, &copy.parray);
            if (FAILED(hr))
                return hr;
        }
        else if (source->vt == VT_BSTR && source->bstrVal)
        {
            // Counting bytes rather than characters keeps embedded nulls and an odd last byte.
            copy.bstrVal = SysAllocStringByteLen(reinterpret_cast<const char*>(source->bstrVal),
                                                 SysStringByteLen(source->bstrVal));
            if (!copy.bstrVal)
                return E_OUTOFMEMORY;
        }
        else if ((source->vt == VT_UNKNOWN || source->vt == VT_DISPATCH) && source->punkVal)
        {
            source->punkVal->AddRef();
        }
    }
    const HRESULT cleared = VariantClear(destination);
    if (FAILED(cleared))
    {
        // Nothing else owns the duplicate, so it is released when the destination cannot be
        // cleared.
        VariantClear(&copy);
        return cleared;
    }
    *destination = copy;
    return S_OK;
}

// What the collection classes share: the element helpers of the templates (archiving and
// comparing one element, the smallest stored size of one), the checked misuse error, and
// the typed views of pointer slots that the typed-pointer collections hand out.
#pragma once

#include "platform/base/Archive.h"
#include "platform/base/Exception.h"

#include <cstddef>
#include <new>
#include <type_traits>

namespace korvo::detail
{
// An index, position or count outside the collection is a programming error. It is reported
// as CNotSupportedException, in every build, instead of reading or writing outside the data.
[[noreturn]] inline void ThrowCollectionMisuse()
{
    AfxThrowNotSupportedException();
}

// Elements are value-initialised: zero for numbers and pointers, the default for classes.
template <class TYPE> TYPE* AllocateElements(std::size_t count)
{
    try
    {
        return new TYPE[count]();
    }
    catch (const std::bad_alloc&)
    {
        AfxThrowMemoryException();
    }
}

template <class TYPE>
concept ArchivableElement = requires(CArchive& ar, TYPE& element)
{
    ar << element;
    ar >> element;
};

// The fewest bytes one stored element can take; loaders check a count against the data
// that is left with it before they allocate anything.
template <class TYPE> constexpr UINT MinStoredSize()
{
    if constexpr (std::is_arithmetic_v<TYPE> || std::is_enum_v<TYPE>)
        return static_cast<UINT>(sizeof(TYPE));
    else if constexpr (std::is_pointer_v<TYPE>)
        return 2; // an object reference is at least one tag word
    else
        return 1;
}

// A slot of a pointer collection seen as the typed pointer stored in it, as the typed
// collections hand it out for assignment. This only works where converting the typed
// pointer to the slot's type does not move it (single inheritance from CObject); a stored
// object for which it would is refused rather than handed out wrongly.
template <class TYPE, class SLOT> TYPE& TypedSlot(SLOT& slot)
{
    static_assert(std::is_pointer_v<TYPE> && std::is_pointer_v<SLOT> && sizeof(TYPE) == sizeof(SLOT));
    if (slot && static_cast<const void*>(static_cast<TYPE>(slot)) != static_cast<const void*>(slot))
        ThrowCollectionMisuse();
    return reinterpret_cast<TYPE&>(slot);
}

// Whether a loaded object may stand in a collection of TYPE (a pointer type).
template <class TYPE> bool HoldsType(CObject* object)
{
    return object == nullptr || dynamic_cast<TYPE>(object) != nullptr;
}
} // namespace korvo::detail

// Archives count elements one by one through the archive's own operators, which is the
// stored form of the class library for numbers (little-endian, their own width), strings
// and objects. Other element types have no stored form here: give this template a
// specialisation for them, or their collections refuse to be archived.
template <class TYPE> void SerializeElements(CArchive& ar, TYPE* elements, int count)
{
    if constexpr (korvo::detail::ArchivableElement<TYPE>)
    {
        for (int i = 0; i < count; ++i)
        {
            if (ar.IsStoring())
                ar << elements[i];
            else
                ar >> elements[i];
        }
    }
    else
    {
        AfxThrowNotSupportedException();
    }
}

// Equality of a stored element and a searched-for value, used by Find and by map lookups.
template <class TYPE, class ARG_TYPE> BOOL CompareElements(const TYPE* element1, const ARG_TYPE* element2)
{
    return *element1 == *element2;
}

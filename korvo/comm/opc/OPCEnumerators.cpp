// The enumerators of groups, strings and item attributes.
#include "korvo/comm/opc/OPCEnumerators.h"

#include "korvo/comm/opc/OpcText.h"

#include "platform/com/TaskMemory.h"

#include <algorithm>
#include <new>

namespace
{
// Hands out copies of stored elements through three COM enumerators that share one set of cursor
// rules. A Next call runs BeginNext to check arguments and detect the end, fills the output from
// the current cursor, and finishes with TakeNext and EndNext, which move the cursor and report the
// number delivered. Strings and attribute records are allocated with CoTaskMemAlloc and become the
// caller's to free; interface pointers are handed out with a reference added. Clone makes an
// independent enumerator with the same owner, elements and cursor.
LPOLESTR TaskCopy(const std::u16string& text)
{
    auto* copy = static_cast<LPOLESTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(OLECHAR)));
    if (!copy)
        return nullptr;
    std::copy(text.begin(), text.end(), copy);
    copy[text.size()] = 0;
    return copy;
}
} // namespace

// ---- Cursor rules ----

COPCEnumBase::COPCEnumBase(IUnknown* owner) : m_pOwner(owner)
{
    if (m_pOwner)
        m_pOwner->AddRef();
}

COPCEnumBase::~COPCEnumBase()
{
    // Runs after the derived destructor and its members, so the elements are gone before the
    // owner's reference is given back.
    if (m_pOwner)
        m_pOwner->Release();
}

ULONG COPCEnumBase::ReleaseReference()
{
    // The result is kept in a local because the members no longer exist after the delete. Deleting
    // through the base works because its destructor is virtual.
    const ULONG left = --m_refs;
    if (left == 0)
        delete this;
    return left;
}

HRESULT COPCEnumBase::BeginNext(ULONG count, bool haveElements, ULONG* fetched) const
{
    // Without `fetched` a caller could not learn how many of several elements arrived, so it may
    // be null only when at most one is asked for.
    if (!haveElements || (!fetched && count > 1))
        return E_POINTER;
    if (fetched)
        *fetched = 0;
    // At the end the answer is S_FALSE with zero fetched. TakeNext relies on this check: its
    // subtraction needs a cursor not beyond the element count.
    if (ElementCount() == 0 || m_cursor >= ElementCount())
        return S_FALSE;
    return S_OK;
}

ULONG COPCEnumBase::TakeNext(ULONG count)
{
    // With 5 elements, the cursor at 3 and a count of 4, 2 are left: 2 are taken, the cursor
    // becomes 5 and EndNext answers S_FALSE because 2 < 4.
    const std::size_t left = ElementCount() - m_cursor;
    const ULONG taken = static_cast<ULONG>(std::min<std::size_t>(count, left));
    m_cursor += taken;
    return taken;
}

HRESULT COPCEnumBase::EndNext(ULONG count, ULONG taken, ULONG* fetched) const
{
    if (fetched)
        *fetched = taken;
    return taken < count ? S_FALSE : S_OK;
}

HRESULT COPCEnumBase::SkipElements(ULONG count)
{
    // Added in 64 bits so that a very large count cannot wrap a 32-bit cursor back into range.
    const unsigned long long target = static_cast<unsigned long long>(m_cursor) + count;
    if (target >= ElementCount())
        return S_FALSE;
    m_cursor = static_cast<std::size_t>(target);
    return S_OK;
}

// ---- Groups ----

COPCEnumUnknown::COPCEnumUnknown(IUnknown* owner, const std::vector<IUnknown*>& elements)
    : COPCEnumBase(owner), m_elements(elements)
{
    // The elements must not be null; these references keep them alive until the destructor
    // releases them.
    for (IUnknown* element : m_elements)
        element->AddRef();
}

COPCEnumUnknown::~COPCEnumUnknown()
{
    for (IUnknown* element : m_elements)
        element->Release();
}

HRESULT COPCEnumUnknown::QueryInterface(REFIID iid, void** object)
{
    if (!object)
        return E_INVALIDARG;
    *object = nullptr;
    if (iid != IID_IUnknown && iid != IID_IEnumUnknown)
        return E_NOINTERFACE;
    AddRef();
    *object = static_cast<IEnumUnknown*>(this);
    return S_OK;
}

HRESULT COPCEnumUnknown::Next(ULONG count, IUnknown** elements, ULONG* fetched)
{
    if (elements && count > 0)
        elements[0] = nullptr;
    const HRESULT begun = BeginNext(count, elements != nullptr, fetched);
    if (begun != S_OK)
        return begun;
    // Remembered before TakeNext moves the cursor, since the copying loop indexes from the old
    // position.
    const std::size_t first = m_cursor;
    const ULONG taken = TakeNext(count);
    for (ULONG i = 0; i < taken; ++i)
    {
        elements[i] = m_elements[first + i];
        // Each pointer handed out carries its own reference, which the caller must release.
        elements[i]->AddRef();
    }
    return EndNext(count, taken, fetched);
}

HRESULT COPCEnumUnknown::Reset()
{
    m_cursor = 0;
    return S_OK;
}

HRESULT COPCEnumUnknown::Clone(IEnumUnknown** enumerator)
{
    if (!enumerator)
        return E_POINTER;
    // The constructor takes fresh references on the owner and the elements, and the copy's count
    // starts at 1, so no AddRef is needed for the caller.
    auto* copy = new (std::nothrow) COPCEnumUnknown(m_pOwner, m_elements);
    *enumerator = copy;
    if (!copy)
        return E_OUTOFMEMORY;
    copy->m_cursor = m_cursor;
    return S_OK;
}

// ---- Strings ----

COPCEnumString::COPCEnumString(IUnknown* owner, std::vector<std::u16string> elements)
    : COPCEnumBase(owner), m_elements(std::move(elements))
{}

HRESULT COPCEnumString::QueryInterface(REFIID iid, void** object)
{
    if (!object)
        return E_INVALIDARG;
    *object = nullptr;
    if (iid != IID_IUnknown && iid != IID_IEnumString)
        return E_NOINTERFACE;
    AddRef();
    *object = static_cast<IEnumString*>(this);
    return S_OK;
}

HRESULT COPCEnumString::Next(ULONG count, LPOLESTR* elements, ULONG* fetched)
{
    if (elements && count > 0)
        elements[0] = nullptr;
    const HRESULT begun = BeginNext(count, elements != nullptr, fetched);
    if (begun != S_OK)
        return begun;
    const std::size_t first = m_cursor;
    const std::size_t left = ElementCount() - first;
    const ULONG wanted = static_cast<ULONG>(std::min<std::size_t>(count, left));
    // All strings are copied before the cursor moves; when memory runs out, the call can be
    // repeated from the same position without losing elements.
    for (ULONG i = 0; i < wanted; ++i)
    {
        elements[i] = TaskCopy(m_elements[first + i]);
        if (!elements[i])
        {
            // Frees the copies made so far and clears their slots, so the caller gets no partial
            // result to free.
            for (ULONG j = 0; j < i; ++j)
            {
                CoTaskMemFree(elements[j]);
                elements[j] = nullptr;
            }
            return E_OUTOFMEMORY;
        }
    }
    const ULONG taken = TakeNext(count);
    return EndNext(count, taken, fetched);
}

HRESULT COPCEnumString::Reset()
{
    m_cursor = 0;
    return S_OK;
}

HRESULT COPCEnumString::Clone(IEnumString** enumerator)
{
    if (!enumerator)
        return E_POINTER;
    // The vector is passed by value, so the clone has its own strings and does not depend on this
    // enumerator's lifetime.
    auto* copy = new (std::nothrow) COPCEnumString(m_pOwner, m_elements);
    *enumerator = copy;
    if (!copy)
        return E_OUTOFMEMORY;
    copy->m_cursor = m_cursor;
    return S_OK;
}

// ---- Item attributes ----

COPCEnumItemAttributes::COPCEnumItemAttributes(IUnknown* owner, std::vector<OPCItemAttributeCopy> elements)
    : COPCEnumBase(owner), m_elements(std::move(elements))
{}

HRESULT COPCEnumItemAttributes::QueryInterface(REFIID iid, void** object)
{
    if (!object)
        return E_INVALIDARG;
    *object = nullptr;
    if (iid != IID_IUnknown && iid != IID_IEnumOPCItemAttributes)
        return E_NOINTERFACE;
    AddRef();
    *object = static_cast<IEnumOPCItemAttributes*>(this);
    return S_OK;
}

HRESULT COPCEnumItemAttributes::Next(ULONG count, OPCITEMATTRIBUTES** items, ULONG* fetched)
{
    if (items)
        *items = nullptr;
    const HRESULT begun = BeginNext(count, items != nullptr, fetched);
    if (begun != S_OK)
        return begun;
    const std::size_t first = m_cursor;
    // Limited to what is left, so the block has no unfilled records at its end.
    const ULONG wanted = static_cast<ULONG>(std::min<std::size_t>(count, ElementCount() - first));
    // One block of records, as many as there are to hand out.
    auto* block = static_cast<OPCITEMATTRIBUTES*>(CoTaskMemAlloc(wanted * sizeof(OPCITEMATTRIBUTES)));
    if (!block)
        return E_OUTOFMEMORY;
    for (ULONG i = 0; i < wanted; ++i)
    {
        const OPCItemAttributeCopy& source = m_elements[first + i];
        OPCITEMATTRIBUTES& record = block[i];
        // CoTaskMemAlloc does not initialize memory, so the record is zeroed before its fields are
        // set.
        record = OPCITEMATTRIBUTES{};
        record.szAccessPath = TaskCopy(source.accessPath);
        record.szItemID = TaskCopy(source.itemId);
        record.bActive = source.active;
        record.hClient = source.clientHandle;
        record.hServer = source.serverHandle;
        record.dwAccessRights = source.accessRights;
        record.vtRequestedDataType = source.requestedType;
        record.vtCanonicalDataType = source.canonicalType;
        record.dwEUType = OPC_NOENUM;
        VariantInit(&record.vEUInfo);
        if (!record.szAccessPath || !record.szItemID)
        {
            // Includes record i itself, where one of the two strings may have been allocated;
            // CoTaskMemFree accepts the null of the other. `*items` is still null at this point.
            for (ULONG j = 0; j <= i; ++j)
            {
                CoTaskMemFree(block[j].szAccessPath);
                CoTaskMemFree(block[j].szItemID);
            }
            CoTaskMemFree(block);
            return E_OUTOFMEMORY;
        }
    }
    *items = block;
    // Moved only once the block is complete, so a failed call leaves the position unchanged.
    const ULONG taken = TakeNext(count);
    return EndNext(count, taken, fetched);
}

HRESULT COPCEnumItemAttributes::Reset()
{
    m_cursor = 0;
    return S_OK;
}

HRESULT COPCEnumItemAttributes::Clone(IEnumOPCItemAttributes** enumerator)
{
    if (!enumerator)
        return E_POINTER;
    auto* copy = new (std::nothrow) COPCEnumItemAttributes(m_pOwner, m_elements);
    *enumerator = copy;
    if (!copy)
        return E_OUTOFMEMORY;
    // The constructor starts at 0; the clone must continue where this enumerator stands.
    copy->m_cursor = m_cursor;
    return S_OK;
}

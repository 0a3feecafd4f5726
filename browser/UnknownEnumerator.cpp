/*
 * Hands out a fixed list of COM objects through IEnumUnknown. Create copies the pointers into a
 * shared list that holds a reference to each object; clones share that list and keep only a
 * position of their own. The list does not change after Create, and its references go when the
 * last enumerator using it is destroyed.
 */
#include "browser/UnknownEnumerator.h"

#include "browser/ModuleLock.h"
#include "platform/com/ComErrors.h"

#include <new>

namespace korvo::browser
{
CUnknownEnumerator::Objects::~Objects()
{
    for (IUnknown* object : list)
        object->Release();
}

CUnknownEnumerator* CUnknownEnumerator::Create(IUnknown* const* objects, ULONG count)
{
    auto shared = std::make_shared<Objects>();
    // With the room reserved, push_back has no need to allocate, so it cannot throw after AddRef
    // and leak the reference.
    shared->list.reserve(count);
    for (ULONG i = 0; i < count; ++i)
    {
        if (!objects[i])
            continue;
        objects[i]->AddRef();
        shared->list.push_back(objects[i]);
    }
    return new (std::nothrow) CUnknownEnumerator(std::move(shared));
}

CUnknownEnumerator::CUnknownEnumerator(std::shared_ptr<Objects> objects) : m_objects(std::move(objects))
{
    LockModule();
}

CUnknownEnumerator::~CUnknownEnumerator()
{
    // Releasing the last references may run code of this module, so it happens before the module
    // lock goes; the member's own destructor would run after it.
    m_objects.reset();
    UnlockModule();
}

HRESULT CUnknownEnumerator::QueryInterface(REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IEnumUnknown)
    {
        *object = static_cast<IEnumUnknown*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG CUnknownEnumerator::AddRef()
{
    return ++m_refs;
}

ULONG CUnknownEnumerator::Release()
{
    const ULONG left = --m_refs;
    if (left == 0)
        delete this;
    return left;
}

HRESULT CUnknownEnumerator::Next(ULONG count, IUnknown** elements, ULONG* fetched)
{
    if (!elements || (count > 1 && !fetched))
        return E_POINTER;
    const auto& list = m_objects->list;
    ULONG given = 0;
    size_t position = m_position.load();
    // With 5 objects and position 3, a request for 4 gives 2 and S_FALSE.
    while (given < count && position < list.size())
    {
        elements[given] = list[position++];
        elements[given]->AddRef();
        ++given;
    }
    m_position = position;
    if (fetched)
        *fetched = given;
    return given == count ? S_OK : S_FALSE;
}

HRESULT CUnknownEnumerator::Skip(ULONG count)
{
    const size_t size = m_objects->list.size();
    const size_t position = m_position.load();
    // The position never passes size, so this subtraction cannot wrap, while position + count
    // might.
    if (size - position < count)
    {
        m_position = size;
        return S_FALSE;
    }
    m_position = position + count;
    return S_OK;
}

HRESULT CUnknownEnumerator::Reset()
{
    m_position = 0;
    return S_OK;
}

HRESULT CUnknownEnumerator::Clone(IEnumUnknown** enumerator)
{
    if (!enumerator)
        return E_POINTER;
    auto* copy = new (std::nothrow) CUnknownEnumerator(m_objects);
    if (!copy)
    {
        *enumerator = nullptr;
        return E_OUTOFMEMORY;
    }
    copy->m_position = m_position.load();
    copy->AddRef();
    *enumerator = copy;
    return S_OK;
}
} // namespace korvo::browser

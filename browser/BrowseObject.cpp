/*
 * Gives every browser node its shared behaviour: reference counting, the links up and down the
 * tree, and the interface methods, which check their arguments and then call steps such as
 * GetName, EnumChildren and GetProperty that have plain defaults here. A parent owns counted
 * references to its children, while a child reaches its parent through a shared link record that
 * the parent clears when it dies. Children are made on the first EnumObjects call and kept until a
 * refresh, a failed expansion or destruction. One recursive lock per node guards the child array,
 * the parent links and the property cursor.
 */
#include "browser/BrowseObject.h"

#include "browser/ModuleLock.h"
#include "browser/NetworkObject.h"
#include "browser/ServerCategory.h"
#include "browser/ServerObject.h"
#include "browser/UnknownEnumerator.h"
#include "platform/com/Bstr.h"
#include "platform/com/ComErrors.h"
#include "platform/com/Guid.h"
#include "platform/com/TaskMemory.h"
#include "platform/com/WideText.h"

#include <cstring>
#include <string>

namespace korvo::browser
{
CBrowseObject::CBrowseObject(BROWSEOBJECTTYPE type, BROWSEOBJECTSUBTYPE subtype, DWORD flags)
    : m_flags(flags), m_type(type), m_subtype(subtype)
{
    // The link record is shared with the children and can outlive this node, so they test its node
    // pointer instead of keeping a raw pointer to the parent.
    m_self->node = this;
    LockModule();
}

CBrowseObject::~CBrowseObject()
{
    {
        // Children kept by clients (of this or of earlier refreshes) lose their way up.
        std::lock_guard<std::mutex> guard(m_self->lock);
        m_self->node = nullptr;
    }
    ReleaseChildren();
    if (m_heldParent)
        m_heldParent->Release();
    UnlockModule();
}

// Sets the upward link without a reference. The parent already owns the child, so a counted link
// back would form a cycle and neither count could reach 0.
void CBrowseObject::LinkParent(CBrowseObject* parent)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_parent = parent ? parent->m_self : nullptr;
}

// Links upward with a counted reference, for a node that no parent's child array owns. The new
// parent is referenced before the old one is released, so passing the same parent again cannot
// destroy it in between.
void CBrowseObject::HoldParent(CBrowseObject* parent)
{
    if (parent)
        parent->AddRef();
    CBrowseObject* before = nullptr;
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        m_parent = parent ? parent->m_self : nullptr;
        before = m_heldParent;
        m_heldParent = parent;
    }
    // Released after the lock is dropped, because this may be the last reference and run the
    // parent's whole destructor.
    if (before)
        before->Release();
}

HRESULT CBrowseObject::QueryInterface(REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IBaseBrowserObject)
    {
        *object = static_cast<IBaseBrowserObject*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG CBrowseObject::AddRef()
{
    return static_cast<ULONG>(++m_refs);
}

ULONG CBrowseObject::Release()
{
    // The count is kept in a local because the object may no longer exist when the method returns.
    const LONG left = --m_refs;
    if (left == 0)
        delete this;
    return static_cast<ULONG>(left);
}

// Takes a reference only while the count is above 0. A failed exchange reloads count, so the loop
// tests again: 1 becomes 2, but a count that has fallen to 0 is never revived.
bool CBrowseObject::TryAddRef()
{
    LONG count = m_refs.load();
    while (count > 0)
    {
        if (m_refs.compare_exchange_weak(count, count + 1))
            return true;
    }
    return false;
}

CBrowseObject* CBrowseObject::LockParent() const
{
    std::shared_ptr<ParentLink> link;
    {
        // Only the copy of the link is made under this node's lock, so the two locks are never
        // held together here. The link's lock then holds up the parent's destructor while its
        // count is tested.
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        link = m_parent;
    }
    if (!link)
        return nullptr;
    std::lock_guard<std::mutex> guard(link->lock);
    // A parent whose last reference is going has a count of 0 and counts as gone.
    if (link->node && link->node->TryAddRef())
        return link->node;
    return nullptr;
}

// Takes over one reference from the caller, on success and on failure alike, so the caller must
// not release the child afterwards. A null child is reported as lack of memory, which lets a
// creation result be passed in unchecked.
HRESULT CBrowseObject::AddChild(CBrowseObject* child, bool linkParent)
{
    if (!child)
        return E_OUTOFMEMORY;
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (m_childCount >= kMaxChildren)
    {
        child->Release();
        return E_OUTOFMEMORY;
    }
    if (m_childCount == m_childCapacity)
    {
        // Capacity runs 16, 32, 64 and so on: the 17th child grows the array to 32 and clears the
        // 16 new slots. If the call fails, the old array is still valid and stays in m_children.
        const ULONG capacity = m_childCapacity ? m_childCapacity * 2 : 16;
        auto* grown = static_cast<IUnknown**>(CoTaskMemRealloc(m_children, capacity * sizeof(IUnknown*)));
        if (!grown)
        {
            child->Release();
            return E_OUTOFMEMORY;
        }
        std::memset(grown + m_childCapacity, 0, (capacity - m_childCapacity) * sizeof(IUnknown*));
        m_children = grown;
        m_childCapacity = capacity;
    }
    if (linkParent)
        child->LinkParent(this);
    m_children[m_childCount++] = static_cast<IBaseBrowserObject*>(child);
    return S_OK;
}

void CBrowseObject::ReleaseChildren()
{
    IUnknown** children = nullptr;
    ULONG count = 0;
    {
        // The array is detached first, so code run by a child's Release finds this node already
        // empty.
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        children = m_children;
        count = m_childCount;
        m_children = nullptr;
        m_childCount = 0;
        m_childCapacity = 0;
    }
    for (ULONG i = 0; i < count; ++i)
    {
        if (children[i])
            children[i]->Release();
    }
    CoTaskMemFree(children);
}

HRESULT CBrowseObject::GetObjectName(LPWSTR* ppszObjectName)
{
    if (!ppszObjectName)
        return E_INVALIDARG;
    return GetName(ppszObjectName);
}

HRESULT CBrowseObject::EnumObjects(DWORD* pdwCount, IEnumUnknown** ppIEnumUnknown, LONG bRefresh)
{
    if (!pdwCount || !ppIEnumUnknown)
        return E_INVALIDARG;
    *pdwCount = 0;
    *ppIEnumUnknown = nullptr;
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (bRefresh)
        ReleaseChildren();
    // A null array means not expanded. A node whose expansion added no children also stays null,
    // so it is expanded again on each call.
    if (!m_children)
    {
        const HRESULT hr = EnumChildren();
        if (FAILED(hr))
        {
            // A failed expansion keeps nothing half made; the next call tries again.
            ReleaseChildren();
            return hr;
        }
    }
    CUnknownEnumerator* enumerator = CUnknownEnumerator::Create(m_children, m_childCount);
    if (!enumerator)
        return E_OUTOFMEMORY;
    enumerator->AddRef();
    const HRESULT hr = enumerator->QueryInterface(IID_IEnumUnknown, reinterpret_cast<void**>(ppIEnumUnknown));
    enumerator->Release();
    if (FAILED(hr) || !*ppIEnumUnknown)
        return FAILED(hr) ? hr : E_NOINTERFACE;
    *pdwCount = m_childCount;
    return hr;
}

HRESULT CBrowseObject::GetFullObjectName(unsigned short** ppszFullObjectName)
{
    if (!ppszFullObjectName)
        return E_INVALIDARG;
    return GetFullName(reinterpret_cast<BSTR*>(ppszFullObjectName));
}

HRESULT CBrowseObject::GetBrowseObjectType(BROWSEOBJECTTYPE* pdwType, BROWSEOBJECTSUBTYPE* pdwSubType,
                                           DWORD* pdwFlags)
{
    if (!pdwType)
        return E_INVALIDARG;
    *pdwType = m_type;
    if (pdwSubType)
        *pdwSubType = m_subtype;
    if (pdwFlags)
        *pdwFlags = m_flags;
    return S_OK;
}

HRESULT CBrowseObject::GetParent(IUnknown** ppUnkObject)
{
    if (!ppUnkObject)
        return E_INVALIDARG;
    // The reference taken by LockParent passes to the caller. A root and a node whose parent is
    // gone both give null with S_FALSE.
    CBrowseObject* parent = LockParent();
    *ppUnkObject = parent ? static_cast<IBaseBrowserObject*>(parent) : nullptr;
    return parent ? S_OK : S_FALSE;
}

HRESULT CBrowseObject::ResetProperty()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_propertyCursor = 0;
    return S_OK;
}

HRESULT CBrowseObject::NextProperty(DWORD* pdwPropID, LPWSTR* ppName, LPWSTR* ppDescription, VARIANT* pvValue)
{
    if (!pdwPropID || !ppName)
        return E_INVALIDARG;
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    // The value 1 means the properties are still to be prepared. The result replaces it, so a
    // failure is kept and returned by later calls, even after ResetProperty.
    if (m_propertyState == 1)
        m_propertyState = PrepareProperties();
    if (FAILED(m_propertyState))
        return m_propertyState;
    *pdwPropID = static_cast<DWORD>(m_propertyCursor);
    const HRESULT hr = GetProperty(m_propertyCursor, ppName, ppDescription, pvValue);
    // The cursor moves only on success, so a failed property is asked for again by the next call.
    if (SUCCEEDED(hr))
        ++m_propertyCursor;
    return hr;
}

HRESULT CBrowseObject::GetBrowserObject(LPCSTR szComputerName, BSTR wzCLSID, BSTR wzProgID,
                                        IUnknown** ppBrowserObjet)
{
    if (!ppBrowserObjet)
        return E_INVALIDARG;
    *ppBrowserObjet = nullptr;
    NetResource resource;
    // The network's own code, positive: the caller shows its text.
    const LONG code = GetNetworkResourceInformation(szComputerName, resource);
    // A positive code passes FAILED as a success, so callers must compare the result with S_OK or
    // check the pointer.
    if (code != ERROR_SUCCESS)
        return static_cast<HRESULT>(code);
    CLSID clsid{};
    if (!wzCLSID)
        return E_INVALIDARG;
    const HRESULT parsed = CLSIDFromString(wzCLSID, &clsid);
    if (FAILED(parsed))
        return parsed;
    CComputerObject* computer = Referenced(CComputerObject::Create(resource, nullptr));
    CServerCategory* category = Referenced(CServerCategory::CreateBare());
    CServerObject* server = Referenced(CServerObject::Create(BOST_DA));
    HRESULT hr = E_POINTER;
    if (computer && category && server)
    {
        // No tree owns these: each keeps the one above it alive.
        category->HoldParent(computer);
        server->Init(wzProgID ? wzProgID : u"", clsid, category);
        server->HoldCategory(category);
        hr = server->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(ppBrowserObjet));
    }
    // These drop the local references; the server handed out then keeps the category, and through
    // it the computer, alive.
    if (server)
        server->Release();
    if (category)
        category->Release();
    if (computer)
        computer->Release();
    return hr;
}

HRESULT CBrowseObject::HasChildren(LONG*)
{
    return E_NOTIMPL;
}

HRESULT CBrowseObject::GetFlags(DWORD* flags)
{
    if (!flags)
        return E_INVALIDARG;
    *flags = m_flags;
    return S_OK;
}

CBrowseObject* CBrowseObject::GetServer()
{
    return this;
}

HRESULT CBrowseObject::GetName(BSTR* name)
{
    *name = SysAllocString(u"");
    return *name ? S_FALSE : E_OUTOFMEMORY;
}

HRESULT CBrowseObject::GetFullName(BSTR* name)
{
    return GetName(name);
}

HRESULT CBrowseObject::EnumChildren()
{
    return S_FALSE;
}

HRESULT CBrowseObject::GetProperty(LONG, BSTR*, BSTR*, VARIANT*)
{
    return E_NOTIMPL;
}

HRESULT CBrowseObject::PrepareProperties()
{
    return S_OK;
}

HRESULT AnsiToBstr(const char* text, BSTR* result)
{
    *result = nullptr;
    // Zero length is handled apart because MultiByteToWideChar rejects it. Otherwise the first
    // call measures and the second converts: "PC1" gives 3 characters, and SysAllocStringLen adds
    // the terminator itself.
    const int length = static_cast<int>(std::strlen(text));
    if (length == 0)
    {
        *result = SysAllocString(u"");
        return *result ? S_OK : E_OUTOFMEMORY;
    }
    const int wide = MultiByteToWideChar(CP_ACP, 0, text, length, nullptr, 0);
    if (wide <= 0)
        return E_INVALIDARG;
    *result = SysAllocStringLen(nullptr, static_cast<UINT>(wide));
    if (!*result)
        return E_OUTOFMEMORY;
    MultiByteToWideChar(CP_ACP, 0, text, length, *result, wide);
    return S_OK;
}
} // namespace korvo::browser

/*
 * Builds the network levels of the tree: containers expand into containers and computers, and a
 * computer expands into its server categories. Create links a node to its parent without owning it
 * and returns it with a count of 0; EnumChildren then takes the first reference and passes it to
 * AddChild. The local flag set when a computer is made later decides how its categories look up
 * servers.
 */
#include "browser/NetworkObject.h"

#include "browser/ServerCategory.h"
#include "platform/com/Bstr.h"
#include "platform/com/ComErrors.h"

#include <new>

namespace korvo::browser
{
CNetworkObject* CNetworkObject::Create(const NetResource& resource, CBrowseObject* parent)
{
    auto* node = new (std::nothrow) CNetworkObject(BOT_NETWORK, resource);
    if (node)
        node->LinkParent(parent);
    return node;
}

CNetworkObject::CNetworkObject(BROWSEOBJECTTYPE type, const NetResource& resource)
    : CBrowseObject(type, BOST_NOTYPE), m_resource(resource)
{}

HRESULT CNetworkObject::GetName(BSTR* name)
{
    // A resource without a remote name gives S_FALSE and leaves the output untouched, so callers
    // must compare with S_OK.
    if (!m_resource.remoteName)
        return S_FALSE;
    return AnsiToBstr(LastNamePart(*m_resource.remoteName).c_str(), name);
}

HRESULT CNetworkObject::EnumChildren()
{
    std::vector<NetResource> resources;
    if (EnumerateNetwork(&m_resource, resources) != ERROR_SUCCESS)
        return E_FAIL;
    for (const NetResource& resource : resources)
    {
        CBrowseObject* child = resource.displayType == RESOURCEDISPLAYTYPE_SERVER
                                   ? static_cast<CBrowseObject*>(CComputerObject::Create(resource, this))
                                   : CNetworkObject::Create(resource, this);
        const HRESULT hr = AddChild(Referenced(child));
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
}

CComputerObject* CComputerObject::Create(const NetResource& resource, CBrowseObject* parent)
{
    auto* node = new (std::nothrow) CComputerObject(resource);
    if (node)
        node->LinkParent(parent);
    return node;
}

CComputerObject::CComputerObject(const NetResource& resource) : CNetworkObject(BOT_COMPUTER, resource)
{
    m_flags = 0;
    // Without a remote name the computer counts as remote.
    if (m_resource.remoteName && LastNamePart(*m_resource.remoteName) == LocalComputerName())
        m_flags |= BROWSEFLAG_LOCAL_COMPUTER;
}

HRESULT CComputerObject::EnumChildren()
{
    for (const CategoryRecord* record : CategoryRecords())
    {
        CServerCategory* category = CServerCategory::Create(*record, this);
        // A category that cannot be made is left out.
        if (category)
            AddChild(Referenced(category));
    }
    return S_OK;
}

HRESULT CComputerObject::GetProperty(LONG index, BSTR* name, BSTR* description, VARIANT* value)
{
    // The name is the one property, so index 1 already ends the listing.
    if (index != 0)
        return S_FALSE;
    if (value)
        VariantInit(value);
    *name = SysAllocString(u"Name");
    if (description)
        *description = SysAllocString(u"Computer Name");
    if (!value)
        return S_OK;
    BSTR text = nullptr;
    const HRESULT hr = GetName(&text);
    // S_FALSE from GetName is a success code without a text, so it is turned into E_FAIL for the
    // variant.
    if (hr != S_OK)
    {
        SysFreeString(text);
        value->vt = VT_ERROR;
        value->scode = FAILED(hr) ? hr : E_FAIL;
        return S_FALSE;
    }
    // The string now belongs to the caller's variant and is not freed here.
    value->vt = VT_BSTR;
    value->bstrVal = text;
    return S_OK;
}
} // namespace korvo::browser

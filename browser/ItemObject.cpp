/*
 * Gives branches and items their names, finds their way up the tree, reads an item's properties
 * and expands a branch. Nodes hold no direct pointer to their server: FindServer climbs the parent
 * links, and the server then supplies the property interface or the space browser.
 * PrepareProperties stores the data type and rights that GetProperty reports, so it has to run
 * first for values read from the server. Every node reached on a climb comes with a reference that
 * must be released.
 */
#include "browser/ItemObject.h"

#include "browser/ServerObject.h"
#include "browser/SpaceBrowser.h"
#include "platform/com/Bstr.h"
#include "platform/com/ComErrors.h"
#include "platform/com/TaskMemory.h"
#include "platform/com/VariantConversion.h"

namespace korvo::browser
{
CItemObject::CItemObject(BROWSEOBJECTTYPE type, BROWSEOBJECTSUBTYPE subtype, std::u16string name,
                         std::u16string fullName)
    : CBrowseObject(type, subtype), m_name(std::move(name)), m_fullName(std::move(fullName))
{}

HRESULT CItemObject::GetName(BSTR* name)
{
    *name = SysAllocStringLen(m_name.data(), static_cast<UINT>(m_name.size()));
    return *name ? S_OK : E_OUTOFMEMORY;
}

HRESULT CItemObject::GetFullName(BSTR* name)
{
    *name = SysAllocStringLen(m_fullName.data(), static_cast<UINT>(m_fullName.size()));
    return *name ? S_OK : E_OUTOFMEMORY;
}

void CItemObject::GetPathComponents(std::vector<std::u16string>& names) const
{
    // Names are appended, so the caller's vector is not emptied. An item T1 in branch Unit under
    // top-level branch Area gives T1, Unit, Area.
    names.push_back(m_name);
    CBrowseObject* parent = LockParent();
    while (parent)
    {
        BROWSEOBJECTTYPE type{};
        parent->GetBrowseObjectType(&type, nullptr, nullptr);
        // The type test comes before the cast: only a branch is taken as a CItemObject, and the
        // server ends the path.
        if (type != BOT_BRANCH)
            break;
        auto* branch = static_cast<CItemObject*>(parent);
        names.push_back(branch->m_name);
        CBrowseObject* above = branch->LockParent();
        parent->Release();
        parent = above;
    }
    if (parent)
        parent->Release();
}

CServerObject* CItemObject::FindServer() const
{
    CBrowseObject* node = LockParent();
    while (node)
    {
        BROWSEOBJECTTYPE type{};
        node->GetBrowseObjectType(&type, nullptr, nullptr);
        // The reference from LockParent passes to the caller here.
        if (type == BOT_SERVER)
            return static_cast<CServerObject*>(node);
        // The next parent is fetched before this node is released, because the release may destroy
        // the node whose link is read.
        CBrowseObject* above = node->LockParent();
        node->Release();
        node = above;
    }
    return nullptr;
}

HRESULT CDAItem::HasChildren(LONG* bResult)
{
    if (!bResult)
        return E_INVALIDARG;
    *bResult = FALSE;
    return S_OK;
}

HRESULT CDAItem::PrepareProperties()
{
    CServerObject* server = FindServer();
    if (!server)
        return E_FAIL;
    IOPCItemProperties* properties = server->ItemProperties();
    server->Release();
    // A server without the property interface is no failure: a new item keeps type 0 and rights 1.
    if (!properties)
        return S_OK;
    DWORD ids[2] = {1, 5};
    VARIANT* values = nullptr;
    HRESULT* errors = nullptr;
    std::u16string itemId = m_fullName;
    if (SUCCEEDED(properties->GetItemProperties(itemId.data(), 2, ids, &values, &errors)) && values)
    {
        // Values without their errors are not taken, but what they hold is freed all the same.
        for (int i = 0; i < 2; ++i)
        {
            // Each value is converted in place, the first to VT_I2 for the data type and the
            // second to VT_I4 for the rights. One that fails leaves its field unchanged while the
            // other is still taken.
            if (errors && SUCCEEDED(errors[i]) &&
                SUCCEEDED(VariantChangeType(&values[i], &values[i], 0, i == 0 ? VT_I2 : VT_I4)))
            {
                if (i == 0)
                    m_dataType = static_cast<VARTYPE>(values[i].iVal);
                else
                    m_rights = static_cast<DWORD>(values[i].lVal);
            }
            VariantClear(&values[i]);
        }
    }
    CoTaskMemFree(values);
    CoTaskMemFree(errors);
    properties->Release();
    // Properties that cannot be read leave the defaults.
    return S_OK;
}

HRESULT CDAItem::GetProperty(LONG index, BSTR* name, BSTR* description, VARIANT* value)
{
    struct Row
    {
        const char16_t* name;
        const char16_t* description;
    };
    static const Row rows[] = {{u"ItemID", u"Full Item ID"},
                               {u"Datatype", u"Item Canonical DataType"},
                               {u"Rights", u"Item Access Rights"},
                               {u"HiEU", u"Item High EU"},
                               {u"LoEU", u"Item Low EU"}};
    if (index < 0 || index >= static_cast<LONG>(std::size(rows)))
        return S_FALSE;
    if (value)
        VariantInit(value);
    *name = SysAllocString(rows[index].name);
    if (description)
        *description = SysAllocString(rows[index].description);
    if (!value)
        return S_OK;
    switch (index)
    {
    case 0:
        value->bstrVal = SysAllocStringLen(m_fullName.data(), static_cast<UINT>(m_fullName.size()));
        // The type is set to VT_BSTR only once the string exists; on failure the variant carries
        // the error code instead.
        if (!value->bstrVal)
        {
            value->vt = VT_ERROR;
            value->scode = E_OUTOFMEMORY;
            return S_FALSE;
        }
        value->vt = VT_BSTR;
        break;
    case 1:
        value->vt = VT_I2;
        value->iVal = static_cast<SHORT>(m_dataType);
        break;
    case 2:
        value->vt = VT_I4;
        value->lVal = static_cast<LONG>(m_rights);
        break;
    default:
        // The engineering-unit limits are listed without a value.
        break;
    }
    return S_OK;
}

// A branch answers yes without asking the server, so an expansion may still find it empty.
HRESULT CDABranch::HasChildren(LONG* bResult)
{
    if (!bResult)
        return E_INVALIDARG;
    *bResult = TRUE;
    return S_OK;
}

HRESULT CHDAItem::HasChildren(LONG* bResult)
{
    if (!bResult)
        return E_INVALIDARG;
    *bResult = FALSE;
    return S_OK;
}

HRESULT CDABranch::EnumChildren()
{
    CServerObject* server = FindServer();
    if (!server)
        return E_FAIL;
    CSpaceBrowser* space = server->SpaceBrowser();
    server->Release();
    if (!space)
        return E_FAIL;
    std::vector<CBrowseObject*> children;
    HRESULT hr = space->Browse(this, children);
    space->Release();
    // The loop goes on after a failure because AddChild must take over the reference of every
    // child, even one it cannot keep. The first failure is returned, and a failure of Browse
    // itself comes before it.
    for (CBrowseObject* child : children)
    {
        const HRESULT added = AddChild(child);
        if (FAILED(added) && SUCCEEDED(hr))
            hr = added;
    }
    return hr;
}
} // namespace korvo::browser

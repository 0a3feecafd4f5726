/*
 * Creates servers by class identifier, on this computer or a remote one, and lists the address
 * space of those that have one. Init must follow Create, since Connect needs the class identifier
 * and the category link. The first EnumChildren connects under m_serverLock and keeps the server's
 * interface; the Data Access and historian servers then go through ListAddressSpace, which makes
 * one space browser and adds the nodes it finds as children. Later expansions reuse both.
 */
#include "browser/ServerObject.h"

#include "browser/SpaceBrowser.h"
#include "platform/com/Activation.h"
#include "platform/com/Bstr.h"
#include "platform/com/ComErrors.h"
#include "platform/com/Guid.h"
#include "platform/com/opc/OpcAe.h"
#include "platform/com/opc/OpcIds.h"

#include <new>

namespace korvo::browser
{
CServerObject* CServerObject::Create(BROWSEOBJECTSUBTYPE subtype)
{
    switch (subtype)
    {
    case BOST_DA:
        return new (std::nothrow) CDAServer;
    case BOST_HDA:
        return new (std::nothrow) CHDAServer;
    case BOST_AE:
        return new (std::nothrow) CAEServer;
    default:
        return new (std::nothrow) CServerObject(subtype);
    }
}

CServerObject::CServerObject(BROWSEOBJECTSUBTYPE subtype) : CBrowseObject(BOT_SERVER, subtype) {}

CServerObject::~CServerObject()
{
    // The children go first: they may still ask the server on their way out.
    ReleaseChildren();
    if (m_spaceBrowser)
        m_spaceBrowser->Release();
    if (m_itemProperties)
        m_itemProperties->Release();
    if (m_serverInterface)
        m_serverInterface->Release();
}

// The way to the computer runs through two parents: the category, whose flags tell a local
// computer from a remote one, and, for a remote one, the category's own parent. The object is
// created as IUnknown first, so a failed creation and a missing iid stay apart.
HRESULT CServerObject::Connect(REFIID iid, IUnknown** object)
{
    *object = nullptr;
    CBrowseObject* category = LockParent();
    if (!category)
        return E_FAIL;
    DWORD flags = 0;
    HRESULT hr = category->GetFlags(&flags);
    if (FAILED(hr))
    {
        category->Release();
        return E_FAIL;
    }
    IUnknown* unknown = nullptr;
    if (flags == BROWSEFLAG_LOCAL_COMPUTER)
    {
        hr = CoCreateInstance(m_clsid, nullptr, CLSCTX_SERVER, IID_IUnknown,
                              reinterpret_cast<void**>(&unknown));
    }
    else
    {
        CBrowseObject* computer = category->LockParent();
        LPWSTR name = nullptr;
        if (computer)
        {
            computer->GetObjectName(&name);
            computer->Release();
        }
        COSERVERINFO info{0, name ? name : u"", nullptr, 0};
        MULTI_QI request{&IID_IUnknown, nullptr, S_OK};
        hr = CoCreateInstanceEx(m_clsid, nullptr, CLSCTX_REMOTE_SERVER, &info, 1, &request);
        SysFreeString(name);
        unknown = request.pItf;
        if (hr == S_OK && FAILED(request.hr))
            hr = request.hr;
    }
    category->Release();
    if (hr != S_OK || !unknown)
    {
        if (unknown)
            unknown->Release();
        return hr != S_OK ? hr : E_NOINTERFACE;
    }
    hr = unknown->QueryInterface(iid, reinterpret_cast<void**>(object));
    unknown->Release();
    // Set even when the server lacks iid, so the next EnumChildren does not create it again.
    // Failures above return before this and leave the next expansion free to retry.
    m_connected = true;
    return hr;
}

CSpaceBrowser* CServerObject::SpaceBrowser()
{
    std::lock_guard<std::recursive_mutex> guard(m_serverLock);
    if (m_spaceBrowser)
        m_spaceBrowser->AddRef();
    return m_spaceBrowser;
}

IOPCItemProperties* CServerObject::ItemProperties()
{
    std::lock_guard<std::recursive_mutex> guard(m_serverLock);
    if (m_itemProperties)
        m_itemProperties->AddRef();
    return m_itemProperties;
}

HRESULT CDAServer::EnumChildren()
{
    // Held through the whole expansion, so a second thread waits and finds the connection made.
    // The mutex is recursive, so the same thread may call SpaceBrowser() or ItemProperties()
    // meanwhile.
    std::lock_guard<std::recursive_mutex> guard(m_serverLock);
    HRESULT hr = S_OK;
    if (!m_connected)
    {
        hr = Connect(IID_IOPCServer, &m_serverInterface);
        if (FAILED(hr))
            return hr;
        // Optional: without this interface the pointer stays null, the listing goes on and
        // ItemProperties() gives null.
        if (m_serverInterface)
            m_serverInterface->QueryInterface(IID_IOPCItemProperties,
                                              reinterpret_cast<void**>(&m_itemProperties));
    }
    return ListAddressSpace(hr,
                            [] { return static_cast<CSpaceBrowser*>(new (std::nothrow) CDASpaceBrowser); });
}

HRESULT CServerObject::ListAddressSpace(HRESULT connected, CSpaceBrowser* (*make)())
{
    // A connection that gave no usable interface ends here, with no children.
    if (!m_serverInterface)
        return connected;
    if (!m_spaceBrowser)
    {
        m_spaceBrowser = make();
        if (!m_spaceBrowser)
            return E_OUTOFMEMORY;
        // A new space browser starts with a count of 0; this reference is the server's own, given
        // back in the destructor.
        m_spaceBrowser->AddRef();
    }
    // Runs on each expansion: it returns at once when the interface is there, and tries again when
    // an earlier attempt failed.
    HRESULT hr = m_spaceBrowser->Init(m_serverInterface);
    if (FAILED(hr))
        return hr;
    std::vector<CBrowseObject*> children;
    hr = m_spaceBrowser->Browse(nullptr, children);
    // One child that cannot be added does not stop the rest; the first failure is what the caller
    // gets.
    for (CBrowseObject* child : children)
    {
        const HRESULT added = AddChild(child);
        if (FAILED(added) && SUCCEEDED(hr))
            hr = added;
    }
    return hr;
}

HRESULT CHDAServer::EnumChildren()
{
    std::lock_guard<std::recursive_mutex> guard(m_serverLock);
    HRESULT hr = S_OK;
    if (!m_connected)
    {
        hr = Connect(IID_IOPCHDA_Server, &m_serverInterface);
        if (FAILED(hr))
            return hr;
    }
    return ListAddressSpace(hr,
                            [] { return static_cast<CSpaceBrowser*>(new (std::nothrow) CHDASpaceBrowser); });
}

HRESULT CAEServer::EnumChildren()
{
    std::lock_guard<std::recursive_mutex> guard(m_serverLock);
    if (!m_connected)
    {
        const HRESULT hr = Connect(IID_IOPCEventServer, &m_serverInterface);
        if (FAILED(hr))
            return hr;
    }
    // An event server is connected and shows nothing below it.
    return S_OK;
}

HRESULT CServerObject::Init(LPCOLESTR progId, REFCLSID clsid, CBrowseObject* category)
{
    m_name = progId ? progId : u"";
    m_clsid = clsid;
    m_connected = false;
    LinkParent(category);
    return S_OK;
}

HRESULT CServerObject::GetName(BSTR* name)
{
    *name = SysAllocStringLen(m_name.data(), static_cast<UINT>(m_name.size()));
    return *name ? S_OK : E_OUTOFMEMORY;
}

// Index 0 is the ProgID and 1 the class identifier; 2 is past the end and gives S_FALSE. name must
// not be null, while description and value may be.
HRESULT CServerObject::GetProperty(LONG index, BSTR* name, BSTR* description, VARIANT* value)
{
    if (index < 0 || index > 1)
        return S_FALSE;
    if (value)
        VariantInit(value);
    *name = SysAllocString(index == 0 ? u"ProgID" : u"CLSID");
    if (description)
        *description = SysAllocString(u"");
    if (!value)
        return S_OK;
    BSTR text = nullptr;
    if (index == 0)
    {
        GetName(&text);
    }
    else
    {
        OLECHAR buffer[40] = {};
        // The braced form takes 38 characters and a terminating null, 39 in all, which fits the
        // 40.
        StringFromGUID2(m_clsid, buffer, 40);
        text = SysAllocString(buffer);
    }
    if (!text)
    {
        value->vt = VT_ERROR;
        value->scode = E_OUTOFMEMORY;
        return S_FALSE;
    }
    value->vt = VT_BSTR;
    value->bstrVal = text;
    return S_OK;
}
} // namespace korvo::browser

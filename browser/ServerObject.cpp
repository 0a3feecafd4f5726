#include "browser/ServerObject.h"

#include "platform/com/Bstr.h"
#include "platform/com/ComErrors.h"
#include "platform/com/Guid.h"

#include <new>

namespace korvo::browser
{
CServerObject* CServerObject::Create(BROWSEOBJECTSUBTYPE subtype)
{
    return new (std::nothrow) CServerObject(subtype);
}

CServerObject::CServerObject(BROWSEOBJECTSUBTYPE subtype) : CBrowseObject(BOT_SERVER, subtype) {}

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

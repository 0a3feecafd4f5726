// A server of a category: named by its ProgID, with its class identifier.
#pragma once

#include "browser/BrowseObject.h"

namespace korvo::browser
{
class CServerObject : public CBrowseObject
{
public:
    // A server of subtype with a count of 0, or null.
    static CServerObject* Create(BROWSEOBJECTSUBTYPE subtype);
    HRESULT Init(LPCOLESTR progId, REFCLSID clsid, CBrowseObject* category);

    HRESULT GetName(BSTR* name) override;
    HRESULT GetProperty(LONG index, BSTR* name, BSTR* description, VARIANT* value) override;
    const CLSID& ClassId() const { return m_clsid; }
    // For a server no tree owns (GetBrowserObject): the server keeps its category alive.
    void HoldCategory(CBrowseObject* category) { HoldParent(category); }

protected:
    explicit CServerObject(BROWSEOBJECTSUBTYPE subtype);

    std::u16string m_name;
    CLSID m_clsid{};
    bool m_connected = false;
};
} // namespace korvo::browser

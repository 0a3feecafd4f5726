// A server of a category: named by its ProgID, with its class identifier; a Data Access
// server connects on its first expansion and lists its address space.
#pragma once

#include "browser/BrowseObject.h"
#include "platform/com/opc/OpcDa.h"

#include <mutex>
#include <string>

namespace korvo::browser
{
class CDASpaceBrowser;

class CServerObject : public CBrowseObject
{
public:
    // A server of subtype with a count of 0, or null.
    static CServerObject* Create(BROWSEOBJECTSUBTYPE subtype);
    HRESULT Init(LPCOLESTR progId, REFCLSID clsid, CBrowseObject* category);

    ~CServerObject() override;
    HRESULT GetName(BSTR* name) override;
    HRESULT GetProperty(LONG index, BSTR* name, BSTR* description, VARIANT* value) override;
    const CLSID& ClassId() const { return m_clsid; }
    // For a server no tree owns (GetBrowserObject): the server keeps its category alive.
    void HoldCategory(CBrowseObject* category) { HoldParent(category); }

    // Creates the server on its computer (here, or there through network COM) and asks it
    // for iid.
    HRESULT Connect(REFIID iid, IUnknown** object);
    // With a reference for the caller, or null.
    CDASpaceBrowser* SpaceBrowser();
    IOPCItemProperties* ItemProperties();

protected:
    explicit CServerObject(BROWSEOBJECTSUBTYPE subtype);

    std::u16string m_name;
    CLSID m_clsid{};
    bool m_connected = false;
    CDASpaceBrowser* m_spaceBrowser = nullptr;
    IUnknown* m_serverInterface = nullptr;
    IOPCItemProperties* m_itemProperties = nullptr;
    std::recursive_mutex m_serverLock;
};

class CDAServer final : public CServerObject
{
public:
    CDAServer() : CServerObject(BOST_DA) {}
    HRESULT EnumChildren() override;
};
} // namespace korvo::browser

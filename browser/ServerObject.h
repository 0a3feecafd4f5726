// A server of a category: named by its ProgID, with its class identifier. A server connects
// on its first expansion; a Data Access server then lists its address space, a historian its
// items, and an event server has no children.
#pragma once

#include "browser/BrowseObject.h"
#include "platform/com/opc/OpcDa.h"

#include <mutex>
#include <string>

namespace korvo::browser
{
class CSpaceBrowser;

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
    CSpaceBrowser* SpaceBrowser();
    IOPCItemProperties* ItemProperties();

protected:
    explicit CServerObject(BROWSEOBJECTSUBTYPE subtype);
    // After the connection (whose result is connected): the space browser make() gives, kept
    // for the branches, and the children of the server's root.
    HRESULT ListAddressSpace(HRESULT connected, CSpaceBrowser* (*make)());

    std::u16string m_name;
    CLSID m_clsid{};
    bool m_connected = false;
    CSpaceBrowser* m_spaceBrowser = nullptr;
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

class CHDAServer final : public CServerObject
{
public:
    CHDAServer() : CServerObject(BOST_HDA) {}
    HRESULT EnumChildren() override;
};

class CAEServer final : public CServerObject
{
public:
    CAEServer() : CServerObject(BOST_AE) {}
    HRESULT EnumChildren() override;
};
} // namespace korvo::browser

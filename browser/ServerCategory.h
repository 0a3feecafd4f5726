// The four server categories every computer shows, and the servers each finds: through the
// component category manager on this computer, through the computer's registry on another
// one, and, for Data Access 1.0, by the "OPC" marker keys of the servers' ProgIDs.
#pragma once

#include "browser/BrowseObject.h"

#include <array>

namespace korvo::browser
{
struct CategoryRecord
{
    CATID id;
    const char16_t* description;
    BROWSEOBJECTSUBTYPE subtype;
};

// Data Access 1.0, Data Access 2.0, Alarms and Events 1.0, Historical Data Access 1.0.
const std::array<const CategoryRecord*, 4>& CategoryRecords();

class CServerCategory : public CBrowseObject
{
public:
    // The category of record's kind under the computer parent.
    static CServerCategory* Create(const CategoryRecord& record, CBrowseObject* parent);
    // The category without a record that GetBrowserObject puts between its computer and server.
    static CServerCategory* CreateBare();

    HRESULT GetName(BSTR* name) override;
    HRESULT GetFlags(DWORD* flags) override;
    HRESULT EnumChildren() override;
    // The server node of the category's kind, named progId, with a count of 0.
    virtual HRESULT CreateServer(LPCOLESTR progId, REFCLSID clsid, CBrowseObject** server);

protected:
    CServerCategory(const CategoryRecord* record, BROWSEOBJECTSUBTYPE subtype);
    // The computer's name (the parent's object name), "" when there is none.
    std::string ComputerName() const;
    // Keeps a found server; false when the enumeration must end.
    bool KeepServer(LPCOLESTR progId, REFCLSID clsid);
    // The servers of the record's category in a class root (this computer's or another's).
    HRESULT ScanClassRoot(HKEY classRoot);
    HRESULT EnumByCategoryManager();

    const CategoryRecord* m_record;
};

class CDA10Category final : public CServerCategory
{
public:
    explicit CDA10Category(const CategoryRecord& record) : CServerCategory(&record, BOST_DA) {}
    HRESULT EnumChildren() override;
    HRESULT CreateServer(LPCOLESTR progId, REFCLSID clsid, CBrowseObject** server) override;
};

class CDA20Category final : public CServerCategory
{
public:
    explicit CDA20Category(const CategoryRecord& record) : CServerCategory(&record, BOST_DA) {}
    HRESULT CreateServer(LPCOLESTR progId, REFCLSID clsid, CBrowseObject** server) override;
};

class CAECategory final : public CServerCategory
{
public:
    explicit CAECategory(const CategoryRecord& record) : CServerCategory(&record, BOST_AE) {}
    HRESULT CreateServer(LPCOLESTR progId, REFCLSID clsid, CBrowseObject** server) override;
};

class CHDACategory final : public CServerCategory
{
public:
    explicit CHDACategory(const CategoryRecord& record) : CServerCategory(&record, BOST_HDA) {}
    HRESULT CreateServer(LPCOLESTR progId, REFCLSID clsid, CBrowseObject** server) override;
};
} // namespace korvo::browser

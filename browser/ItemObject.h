// Branches and items of a server's address space: a Data Access server's branches and items,
// a historian's items.
#pragma once

#include "browser/BrowseObject.h"

#include <string>
#include <vector>

namespace korvo::browser
{
class CServerObject;

class CItemObject : public CBrowseObject
{
public:
    HRESULT GetName(BSTR* name) override;
    HRESULT GetFullName(BSTR* name) override;
    // The names from this node up to its top-level branch: this node's own first.
    void GetPathComponents(std::vector<std::u16string>& names) const;
    const std::u16string& BrowseName() const { return m_name; }
    const std::u16string& ItemId() const { return m_fullName; }

protected:
    CItemObject(BROWSEOBJECTTYPE type, BROWSEOBJECTSUBTYPE subtype, std::u16string name,
                std::u16string fullName);
    // The server above this node with a reference, or null when the tree above is gone.
    CServerObject* FindServer() const;

    std::u16string m_name;
    std::u16string m_fullName;
};

class CDAItem final : public CItemObject
{
public:
    CDAItem(std::u16string name, std::u16string fullName)
        : CItemObject(BOT_ITEM, BOST_DA, std::move(name), std::move(fullName))
    {}
    HRESULT HasChildren(LONG* bResult) override;
    HRESULT PrepareProperties() override;
    HRESULT GetProperty(LONG index, BSTR* name, BSTR* description, VARIANT* value) override;

private:
    VARTYPE m_dataType = 0;
    DWORD m_rights = 1;
};

class CDABranch final : public CItemObject
{
public:
    CDABranch(std::u16string name, std::u16string fullName)
        : CItemObject(BOT_BRANCH, BOST_NOTYPE, std::move(name), std::move(fullName))
    {}
    HRESULT HasChildren(LONG* bResult) override;
    HRESULT EnumChildren() override;
};

// An item of a historian: a leaf without properties.
class CHDAItem final : public CItemObject
{
public:
    CHDAItem(std::u16string name, std::u16string fullName)
        : CItemObject(BOT_ITEM, BOST_HDA, std::move(name), std::move(fullName))
    {}
    HRESULT HasChildren(LONG* bResult) override;
};
} // namespace korvo::browser

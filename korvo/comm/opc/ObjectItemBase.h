// CObjectItemBase: one node of the OPC server's address space, a named tree. A node with
// children is a branch, one without a leaf; the item ID of a node is the path of names from the
// first level below the root down to the node, joined by "." (the root's own name is never
// part of it). The handler of the server is the tree's root.
#pragma once

#include "platform/base/Object.h"
#include "platform/base/String.h"
#include "platform/com/ComTypes.h"
#include "platform/com/TaskMemory.h"

#include <mutex>
#include <string>
#include <vector>

class CObjectItemBase : public CObject
{
    DECLARE_DYNAMIC(CObjectItemBase)
public:
    explicit CObjectItemBase(const char* name = "");
    // Deletes every child.
    ~CObjectItemBase() override;
    CObjectItemBase(const CObjectItemBase&) = delete;
    CObjectItemBase& operator=(const CObjectItemBase&) = delete;

    virtual CObjectItemBase* GetParent() const;
    virtual void SetParent(CObjectItemBase* parent);
    virtual int GetChildCount() const;
    // The wide names of the children that have children (branches) or have none (leaves), in
    // child order: S_FALSE and no names when none qualifies, E_INVALIDARG without an output.
    virtual HRESULT ListBranchNames(std::vector<std::u16string>* names) const;
    virtual HRESULT ListLeafNames(std::vector<std::u16string>* names) const;
    // The first child of exactly this name, or none.
    virtual CObjectItemBase* FindChild(LPCWSTR name) const;
    // None for an index out of range.
    virtual CObjectItemBase* GetChild(int index) const;
    // Takes the child (owned), makes this node its parent; its index.
    virtual int AddChild(CObjectItemBase* child);
    virtual const CString& GetName() const;
    // The item ID as narrow text.
    virtual CString GetFullName() const;
    virtual void SetName(const char* name);
    // The item ID and the name as wide strings from the allocator (none: delete[]).
    virtual LPWSTR GetFullNameW(IMalloc* allocator) const;
    virtual LPWSTR GetNameW(IMalloc* allocator) const;

protected:
    HRESULT ListNames(bool branches, std::vector<std::u16string>* names) const;

    CObjectItemBase* m_pParent = nullptr;
    std::vector<CObjectItemBase*> m_children;
    CString m_name;
    // Guards what a derived node shares between threads (the handler: its queue of writes).
    mutable std::mutex m_lock;
};

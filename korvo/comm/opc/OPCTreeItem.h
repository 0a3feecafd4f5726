// CTreeItem: one node of an OPC server's address space as the item browse dialog shows it: the
// browser component's node with its name, item ID and proposed variable name asked once and
// kept, and the children loaded so far.
#pragma once

#include "platform/base/Array.h"
#include "platform/base/Object.h"
#include "platform/base/String.h"

class IBaseBrowserObject;
class IUnknown;

class CTreeItem : public CObject
{
public:
    // Appends itself to the parent's children; holds one reference of the node's browser
    // interface (none when the node has no such interface).
    CTreeItem(CTreeItem* parent, IUnknown* node, BOOL daNode);
    // A leaf's copy: parent, flag and its own reference; empty caches; not a child of the
    // parent.
    CTreeItem(const CTreeItem& other);
    CTreeItem& operator=(const CTreeItem&) = delete;
    // Deletes the children and releases the interface.
    ~CTreeItem() override;

    const CString& GetObjectName();
    // The OPC item ID.
    const CString& GetFullObjectName();
    // The object names from the top-level node down to this one, joined by the separator.
    CString GetPathName(const char* separator);
    // The path joined by '_', every character but A-Z, a-z, 0-9 and '_' made '_'.
    const CString& GetVariableName();
    void SetVariableName(const char* name) { m_variableName = name; }
    // Whether the node's enumeration yields at least one object.
    BOOL HasObjectChildren();
    // A Data Access node without loaded children whose enumeration yields none: an item that
    // can be picked.
    BOOL IsPickable();

    IBaseBrowserObject* GetNode() const { return m_pNode; }

    CTreeItem* m_pParent;
    CObArray m_children;
    CString m_objectName;
    CString m_variableName;
    CString m_fullName;
    BYTE m_bDaNode;

private:
    IBaseBrowserObject* m_pNode = nullptr;
};

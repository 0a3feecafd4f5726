// CNetTreeItem: one node of the browse tree of computers, network containers and OPC servers.
// The tree is built lazily: a node looks its children up when it is first expanded, either
// making them itself (this computer and its OPC categories) or asking the network or a
// computer's registry, and keeps them until it is refreshed, so a caller may keep a tree
// between dialogs and nothing is looked up twice.
#pragma once

#include "platform/base/NetworkResources.h"
#include "platform/base/Object.h"
#include "platform/base/String.h"

#include <memory>
#include <optional>
#include <vector>

class CObArray;
class CYield;

class CNetTreeItem : public CObject
{
public:
    // The node types; also the image index and the index of the type names.
    enum NodeType
    {
        kRoot = 0,
        kMyComputer = 1,
        kNetRoot = 2,
        kNetwork = 3,
        kGroup = 4,
        kDomain = 5,
        kComputer = 6,
        kShare = 7,
        kFolder = 8,
        kFile = 9,
        kOpcByOpcKey = 10,
        kOpcDa10 = 11,
        kOpcDa20 = 12,
        kOpcServer = 13,
        kTypeCount = 14,
    };
    // Flags.
    static constexpr DWORD kFilled = 0x01;
    static constexpr DWORD kInserted = 0x02;
    static constexpr DWORD kNetworkNode = 0x04;
    static constexpr DWORD kFixedNode = 0x08;

    // A network node (network) or a fixed one. canHaveChildren makes the empty children array;
    // fillNow marks the node filled and expands it at once with the targets, the list of servers
    // (for a category; its entries are deleted) and the progress object.
    CNetTreeItem(BOOL network, const CString& name, const CString& description, const CString& remoteName,
                 const CString& provider, CNetTreeItem* parent, int type, BOOL canHaveChildren, BOOL fillNow,
                 int fixedTarget, int networkTarget, int targetType, const NETRESOURCE* resource = nullptr,
                 CObArray* servers = nullptr, CYield* progress = nullptr);
    ~CNetTreeItem() override;
    CNetTreeItem(const CNetTreeItem&) = delete;
    CNetTreeItem& operator=(const CNetTreeItem&) = delete;

    // The English type name ("Root" ... "OPC Server"); "" outside the table.
    static const char* TypeName(int type);

    // Looks the children up: made by the program (fixed) or enumerated, by the node's type and
    // the targets (both -1: the node's own target type for each, not explicit).
    void Expand(int fixedTarget, int networkTarget, CObArray* servers, CYield* progress);
    // Deletes every child; the flags filled and inserted go.
    void DeleteChildren();
    // Sets or clears the inserted flag of this node and every node below it.
    void SetInserted(BOOL inserted);

    // For an OPC server its description, ": " and its CLSID; for a node whose look-up could
    // not reach what it lists, why; else the description.
    CString GetDescription() const;
    // Why the last look-up of this node's children, or of a child looked up with it, found
    // nothing (another computer's registry not reached); empty when it reached its source.
    CString GetLookupProblem() const;

    BOOL HasChildrenArray() const { return m_children.has_value(); }
    int GetChildCount() const { return m_children ? static_cast<int>(m_children->size()) : 0; }
    CNetTreeItem* GetChild(int index) const { return (*m_children)[static_cast<size_t>(index)].get(); }
    BOOL IsFilled() const { return (m_flags & kFilled) != 0; }
    BOOL IsInserted() const { return (m_flags & kInserted) != 0; }
    const NETRESOURCE& GetResource() const { return m_resource; }

    CNetTreeItem* m_parent;
    CString m_name;
    // The network's remote name ("\\NAME" for a computer); the CLSID for an OPC server.
    CString m_remoteName;
    CString m_provider;
    // The network's comment; the ProgID's description for an OPC server.
    CString m_description;
    int m_type;
    DWORD m_flags = 0;
    int m_targetType;
    // Why the last look-up of the children could not reach their source; empty when it did.
    CString m_lookupProblem;

private:
    // The fixed children, of this computer (computer empty) or of another (as network nodes).
    void MakeFixedChildren(int fixedTarget, int networkTarget, BOOL explicitTargets, const CString& computer,
                           BOOL network, CObArray* servers, CYield* progress);
    void Enumerate(int fixedTarget, int networkTarget, BOOL explicitTargets, CYield* progress);
    void AddChild(std::unique_ptr<CNetTreeItem> child);

    std::optional<std::vector<std::unique_ptr<CNetTreeItem>>> m_children;
    // The record as the enumeration gave it, without its texts (they pointed into the
    // enumeration's buffer; the node's own fields hold them): only whether the remote name and
    // the provider were there is kept.
    NETRESOURCE m_resource{};
    bool m_hasResource = false;
    bool m_hadRemoteName = false;
    bool m_hadProvider = false;
};

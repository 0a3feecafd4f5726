/*
 * Builds the browse tree by having nodes create their own children. Expand decides from the node's
 * type, its fixed or network flag and the two targets whether children are made by
 * MakeFixedChildren, read from the network by Enumerate, or not looked up at all. A child built
 * with fillNow calls Expand in its own constructor, so explicit targets can build a whole branch
 * in one call, while default targets read the network one level at a time. Parents own their
 * children; the list of found servers is handed down and emptied by the category that uses it.
 */
#include "korvo/comm/NetTreeItem.h"

#include "korvo/comm/opc/OpcNames.h"

#include "platform/base/Array.h"
#include "platform/ui/Cursor.h"

#include <cstring>

namespace
{
// Indexed by NodeType, so the order must follow the enumeration.
constexpr const char* kTypeNames[CNetTreeItem::kTypeCount] = {
    "Root",  "My Computer", "NetRoot", "Network",          "Group",           "Domain",  "Computer",
    "Share", "Folder",      "File",    "OPC 1.0a by 1.0a", "OPC 1.0a by 2.0", "OPC 2.0", "OPC Server"};
// The enumeration's buffer: one record and its texts; a larger entry ends the enumeration.
constexpr DWORD kEnumBuffer = 1024;

// The category nodes list OPC servers only, and their parent is the computer the servers belong
// to.
bool IsCategory(int type)
{
    return type == CNetTreeItem::kOpcByOpcKey || type == CNetTreeItem::kOpcDa10 ||
           type == CNetTreeItem::kOpcDa20;
}

// The targets that lie below a computer on the network.
bool IsBelowComputer(int target)
{
    return target == CNetTreeItem::kOpcServer || target == CNetTreeItem::kShare ||
           target == CNetTreeItem::kFolder || target == CNetTreeItem::kFile;
}

// Display types without a case of their own, servers among them, count as computers.
int TypeOfDisplayType(DWORD displayType)
{
    switch (displayType)
    {
    case RESOURCEDISPLAYTYPE_DOMAIN:
        return CNetTreeItem::kDomain;
    case RESOURCEDISPLAYTYPE_SHARE:
        return CNetTreeItem::kShare;
    case RESOURCEDISPLAYTYPE_GROUP:
        return CNetTreeItem::kGroup;
    case RESOURCEDISPLAYTYPE_NETWORK:
        return CNetTreeItem::kNetwork;
    case RESOURCEDISPLAYTYPE_ROOT:
        return CNetTreeItem::kNetRoot;
    default:
        return CNetTreeItem::kComputer;
    }
}

CString TextOf(const char* text)
{
    return text ? CString(text) : CString();
}

// Ends the wait cursor on whichever way Expand is left; a child filled in its constructor nests
// another one inside.
struct WaitCursor
{
    WaitCursor() { AfxBeginWaitCursor(); }
    ~WaitCursor() { AfxEndWaitCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};
} // namespace

CNetTreeItem::CNetTreeItem(BOOL network, const CString& name, const CString& description,
                           const CString& remoteName, const CString& provider, CNetTreeItem* parent, int type,
                           BOOL canHaveChildren, BOOL fillNow, int fixedTarget, int networkTarget,
                           int targetType, const NETRESOURCE* resource, CObArray* servers, CYield* progress)
    : m_parent(parent), m_name(name), m_remoteName(remoteName), m_provider(provider),
      m_description(description), m_type(type), m_flags(network ? kNetworkNode : kFixedNode),
      m_targetType(targetType)
{
    // An empty array means that children are possible, no array that the node is a leaf. The
    // dialog takes its expand button and its refresh button from this difference.
    if (canHaveChildren)
        m_children.emplace();
    if (resource)
    {
        // The copied record would point into the enumeration's buffer, which the next entry
        // overwrites, so the text pointers are dropped. Whether the two names were null is kept
        // apart, since an empty CString cannot tell null from "".
        m_resource = *resource;
        m_resource.lpLocalName = nullptr;
        m_resource.lpRemoteName = nullptr;
        m_resource.lpComment = nullptr;
        m_resource.lpProvider = nullptr;
        m_hasResource = true;
        m_hadRemoteName = resource->lpRemoteName != nullptr;
        m_hadProvider = resource->lpProvider != nullptr;
    }
    if (fillNow)
    {
        // The node counts as filled even if the look-up finds nothing or fails; only
        // DeleteChildren makes it look again.
        m_flags |= kFilled;
        Expand(fixedTarget, networkTarget, servers, progress);
    }
}

CNetTreeItem::~CNetTreeItem() = default;

const char* CNetTreeItem::TypeName(int type)
{
    return type >= 0 && type < kTypeCount ? kTypeNames[type] : "";
}

CString CNetTreeItem::GetDescription() const
{
    if (m_type == kOpcServer)
        return m_description + ": " + m_remoteName;
    if (!m_lookupProblem.IsEmpty())
        return m_lookupProblem;
    return m_description;
}

// The node's own problem comes first, then the first one found below it, depth first. This lets a
// computer report what its categories ran into when they were filled with it.
CString CNetTreeItem::GetLookupProblem() const
{
    if (!m_lookupProblem.IsEmpty())
        return m_lookupProblem;
    for (int i = 0; i < GetChildCount(); ++i)
        if (const CString problem = GetChild(i)->GetLookupProblem(); !problem.IsEmpty())
            return problem;
    return CString();
}

void CNetTreeItem::DeleteChildren()
{
    // Clears the array but keeps it, so the node can still have children. Expand only appends, so
    // a filled node has to pass through here before it is expanded again, or its children would
    // appear twice.
    if (m_children)
        m_children->clear();
    m_lookupProblem.Empty();
    m_flags &= ~(kFilled | kInserted);
}

void CNetTreeItem::SetInserted(BOOL inserted)
{
    if (inserted)
        m_flags |= kInserted;
    else
        m_flags &= ~kInserted;
    if (m_children)
        for (const auto& child : *m_children)
            child->SetInserted(inserted);
}

void CNetTreeItem::AddChild(std::unique_ptr<CNetTreeItem> child)
{
    if (!m_children)
        m_children.emplace();
    m_children->push_back(std::move(child));
}

void CNetTreeItem::Expand(int fixedTarget, int networkTarget, CObArray* servers, CYield* progress)
{
    WaitCursor wait;
    // The targets as received are kept for the This-computer node below, which must see -1 and -1
    // itself to apply the same default.
    const int receivedFixed = fixedTarget;
    const int receivedNetwork = networkTarget;
    BOOL explicitTargets = TRUE;
    // Only both at -1 means the default. A single -1 switches its side off: at the root, targets
    // 13 and -1 make this computer's branch and leave the network out.
    if (fixedTarget == -1 && networkTarget == -1)
    {
        fixedTarget = networkTarget = m_targetType;
        explicitTargets = FALSE;
    }
    bool fixed = false;
    bool enumerate = false;
    switch (m_type)
    {
    case kRoot:
        fixed = fixedTarget != -1;
        // The root is the one node that takes both ways: its fixed child is this computer, its
        // enumerated children are the network.
        m_flags |= kNetworkNode | kFixedNode;
        enumerate = networkTarget != -1;
        break;
    case kMyComputer:
        fixed = fixedTarget == kOpcServer || fixedTarget == kShare || fixedTarget == kFolder ||
                fixedTarget == kFile;
        break;
    case kNetRoot:
    case kNetwork:
    case kDomain:
        // A container of the wanted type is not opened further: with kDomain as target, a domain
        // lists nothing.
        enumerate = networkTarget != -1 && networkTarget != m_type;
        break;
    case kComputer:
        enumerate = IsBelowComputer(networkTarget);
        break;
    case kShare:
        fixed = fixedTarget == kFile;
        enumerate = IsBelowComputer(networkTarget);
        break;
    case kOpcByOpcKey:
    case kOpcDa10:
    case kOpcDa20:
        fixed = fixedTarget == kOpcServer;
        enumerate = networkTarget == kOpcServer;
        break;
    default:
        break;
    }
    // The flag settles which way is taken where both tests hold. A category looking for kOpcServer
    // has fixed and enumerate both true, but it reads this computer if it is a fixed node and
    // another one if it is a network node.
    if (fixed && (m_flags & kFixedNode))
    {
        if (m_type == kRoot)
        {
            // This computer takes the targets exactly as they came here.
            AddChild(std::make_unique<CNetTreeItem>(
                FALSE, TypeName(kMyComputer), CString(), CString(), CString(), this, kMyComputer, TRUE, TRUE,
                receivedFixed, receivedNetwork, m_targetType, nullptr, nullptr, progress));
        }
        else
            MakeFixedChildren(fixedTarget, networkTarget, explicitTargets, CString(), FALSE, servers,
                              progress);
    }
    if (enumerate && (m_flags & kNetworkNode))
    {
        if ((m_type == kComputer && networkTarget == kOpcServer) || IsCategory(m_type))
        {
            // The OPC servers of another computer, from its own registry.
            const CNetTreeItem* computer = m_type == kComputer ? this : m_parent;
            MakeFixedChildren(networkTarget, networkTarget, explicitTargets,
                              computer ? computer->m_remoteName : CString(), TRUE, servers, progress);
        }
        else
            Enumerate(fixedTarget, networkTarget, explicitTargets, progress);
    }
}

void CNetTreeItem::MakeFixedChildren(int fixedTarget, int networkTarget, BOOL explicitTargets,
                                     const CString& computer, BOOL network, CObArray* servers,
                                     CYield* progress)
{
    if ((m_type == kMyComputer || m_type == kComputer) && fixedTarget == kOpcServer)
    {
        if (network)
        {
            // Each category scans the computer for itself, when it is filled.
            for (int type : {kOpcByOpcKey, kOpcDa10, kOpcDa20})
                AddChild(std::make_unique<CNetTreeItem>(
                    TRUE, TypeName(type), CString(), CString(), CString(), this, type, TRUE, explicitTargets,
                    fixedTarget, networkTarget, m_targetType, nullptr, nullptr, progress));
            return;
        }
        // One scan serves all three categories. Each child takes its list in its constructor,
        // deletes the entries and empties the list, which matters because CObArray does not delete
        // what its pointers refer to.
        CObArray lists[3];
        FindOpcServers(computer, &lists[0], &lists[1], &lists[2], progress);
        const int types[3] = {kOpcByOpcKey, kOpcDa10, kOpcDa20};
        for (int i = 0; i < 3; ++i)
            AddChild(std::make_unique<CNetTreeItem>(
                FALSE, TypeName(types[i]), CString(), CString(), CString(), this, types[i], TRUE, TRUE,
                fixedTarget, networkTarget, m_targetType, nullptr, &lists[i], progress));
        return;
    }
    if (!IsCategory(m_type))
        return;
    CObArray scanned;
    CObArray* list = servers;
    if (!list)
    {
        list = &scanned;
        // Only the list of this node's own type is asked for. A reason for failure lands in
        // m_lookupProblem, from where the dialog can show it.
        FindOpcServers(computer, m_type == kOpcByOpcKey ? list : nullptr, m_type == kOpcDa10 ? list : nullptr,
                       m_type == kOpcDa20 ? list : nullptr, progress, &m_lookupProblem);
    }
    for (int i = 0; i < list->GetSize(); ++i)
    {
        auto* names = static_cast<COpcNames*>(list->GetAt(i));
        // The CLSID goes into the remote name field, where GetDescription reads it. A server is a
        // leaf and is not expanded.
        AddChild(std::make_unique<CNetTreeItem>(network, names->m_progId, names->m_description,
                                                names->m_clsid, CString(), this, kOpcServer, FALSE, FALSE,
                                                fixedTarget, networkTarget, m_targetType));
        delete names;
    }
    // The entries are deleted by now, so the caller's list must not keep their pointers.
    list->RemoveAll();
}

void CNetTreeItem::Enumerate(int fixedTarget, int networkTarget, BOOL explicitTargets, CYield* progress)
{
    // The node's record with its texts behind it, as the enumeration expects a container.
    alignas(NETRESOURCE) char container[kEnumBuffer] = {};
    // Stays null for the root, which makes WNetOpenEnum start at the top of the network.
    const NETRESOURCE* resource = nullptr;
    if (m_type != kRoot && m_hasResource)
    {
        auto* record = reinterpret_cast<NETRESOURCE*>(container);
        *record = m_resource;
        char* next = container + sizeof(NETRESOURCE);
        const char* end = container + sizeof container;
        // Copies a text with its terminating zero behind the record and moves on. A text that does
        // not fit in the rest of the 1024 bytes gives null, and the field then stays without a
        // name.
        auto place = [&next, end](const CString& text) -> LPSTR {
            const size_t bytes = static_cast<size_t>(text.GetLength()) + 1;
            if (next + bytes > end)
                return nullptr;
            std::memcpy(next, text.GetString(), bytes);
            LPSTR placed = next;
            next += bytes;
            return placed;
        };
        if (m_hadRemoteName)
            record->lpRemoteName = place(m_remoteName);
        if (m_hadProvider)
            record->lpProvider = place(m_provider);
        resource = record;
    }
    else if (m_type != kRoot)
    {
        // A node that came from no enumeration is no container the network knows.
        return;
    }
    HANDLE handle = nullptr;
    // A failure leaves the node without children and records no lookup problem.
    if (WNetOpenEnum(RESOURCE_GLOBALNET, RESOURCETYPE_ANY, 0, resource, &handle) != ERROR_SUCCESS)
        return;
    alignas(NETRESOURCE) char buffer[kEnumBuffer];
    for (;;)
    {
        // Both values are input and output of the call, so they are set anew for each entry.
        DWORD count = 1;
        DWORD size = sizeof buffer;
        if (WNetEnumResource(handle, &count, buffer, &size) != ERROR_SUCCESS || count != 1)
            break;
        const auto& entry = *reinterpret_cast<const NETRESOURCE*>(buffer);
        const int type = TypeOfDisplayType(entry.dwDisplayType);
        // Only the last part of the name is shown: "\\SERVER\Share" becomes "Share", "\\SERVER"
        // becomes "SERVER", and a name without a backslash stays whole. An entry without a name
        // takes its type's name.
        const CString fullName = entry.lpRemoteName ? CString(entry.lpRemoteName) : CString(TypeName(type));
        const int slash = fullName.ReverseFind('\\');
        const CString name = slash < 0 ? fullName : fullName.Mid(slash + 1);
        BOOL canHaveChildren = (entry.dwUsage & RESOURCEUSAGE_CONTAINER) != 0;
        // A node of the wanted type is the end of the search, so it becomes a leaf even if the
        // network calls it a container; a share gets no expand button when shares are wanted.
        if (type != kNetRoot && type == m_targetType)
            canHaveChildren = FALSE;
        // Explicit targets fill downwards until the network target's type is reached. With default
        // targets a child waits for its own expansion.
        const BOOL fillNow = explicitTargets && type != networkTarget;
        // The entry's texts lie in the buffer, so the child must copy them before the next round.
        // A child filled here enumerates with buffers and a handle of its own while this handle is
        // still open.
        AddChild(std::make_unique<CNetTreeItem>(
            TRUE, name, TextOf(entry.lpComment), TextOf(entry.lpRemoteName), TextOf(entry.lpProvider), this,
            type, canHaveChildren, fillNow && canHaveChildren, fixedTarget, networkTarget, m_targetType,
            &entry, nullptr, progress));
    }
    WNetCloseEnum(handle);
}

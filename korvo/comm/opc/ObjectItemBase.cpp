// The nodes of the address space.
#include "korvo/comm/opc/ObjectItemBase.h"

#include "korvo/comm/opc/OpcText.h"

#include "platform/com/WideText.h"

// Holds a tree of named nodes in which each node owns its children through raw pointers and knows
// its parent only by a plain back pointer. AddChild sets both directions of the link, and the path
// methods later climb the parent pointers to build an item ID. Whether a node is a branch or a
// leaf is not stored but read from its child count at each listing.
IMPLEMENT_DYNAMIC(CObjectItemBase, CObject)

CObjectItemBase::CObjectItemBase(const char* name) : m_name(name ? name : "") {}

CObjectItemBase::~CObjectItemBase()
{
    // Deleting recurses through the children's own destructors, so deleting the root frees the
    // whole tree. A node does not take itself out of its parent's list.
    for (CObjectItemBase* child : m_children)
        delete child;
    m_children.clear();
}

CObjectItemBase* CObjectItemBase::GetParent() const
{
    return m_pParent;
}

void CObjectItemBase::SetParent(CObjectItemBase* parent)
{
    m_pParent = parent;
}

int CObjectItemBase::GetChildCount() const
{
    return static_cast<int>(m_children.size());
}

HRESULT CObjectItemBase::ListNames(bool branches, std::vector<std::u16string>* names) const
{
    if (!names)
        return E_INVALIDARG;
    names->clear();
    for (const CObjectItemBase* child : m_children)
    {
        // A child counts as a leaf until it gets its first child, so the same node can move from
        // one listing to the other.
        if ((child->GetChildCount() > 0) == branches)
            names->push_back(Utf8ToUtf16(child->GetName().GetString()));
    }
    return names->empty() ? S_FALSE : S_OK;
}

HRESULT CObjectItemBase::ListBranchNames(std::vector<std::u16string>* names) const
{
    return ListNames(true, names);
}

HRESULT CObjectItemBase::ListLeafNames(std::vector<std::u16string>* names) const
{
    return ListNames(false, names);
}

CObjectItemBase* CObjectItemBase::FindChild(LPCWSTR name) const
{
    if (!name)
        return nullptr;
    const CString narrow = Utf16ToUtf8(name);
    for (CObjectItemBase* child : m_children)
    {
        if (child->GetName() == narrow)
            return child;
    }
    return nullptr;
}

CObjectItemBase* CObjectItemBase::GetChild(int index) const
{
    if (index < 0 || index >= GetChildCount())
        return nullptr;
    return m_children[static_cast<std::size_t>(index)];
}

int CObjectItemBase::AddChild(CObjectItemBase* child)
{
    // The pointer is used unchecked, so the child must not be null.
    child->SetParent(this);
    m_children.push_back(child);
    return GetChildCount() - 1;
}

const CString& CObjectItemBase::GetName() const
{
    return m_name;
}

CString CObjectItemBase::GetFullName() const
{
    // With a root "R" above "Line1" above "Temp", the text starts as "Temp", becomes "Line1.Temp",
    // and the loop ends at "R". Called on the root itself, it returns the root's name.
    CString full = GetName();
    // The root has no parent: its name never enters an item ID.
    for (const CObjectItemBase* ancestor = GetParent(); ancestor && ancestor->GetParent();
         ancestor = ancestor->GetParent())
        full = ancestor->GetName() + "." + full;
    return full;
}

void CObjectItemBase::SetName(const char* name)
{
    m_name = name ? name : "";
}

LPWSTR CObjectItemBase::GetFullNameW(IMalloc* allocator) const
{
    CString full = GetName();
    for (const CObjectItemBase* ancestor = GetParent(); ancestor && ancestor->GetParent();
         ancestor = ancestor->GetParent())
    {
        // An ancestor with an empty name adds neither text nor a dot: "A", "" and "B" give "A.B"
        // here, while GetFullName gives "A..B".
        if (!ancestor->GetName().IsEmpty())
            full = ancestor->GetName() + "." + full;
    }
    return AnsiToWideWith(full, allocator);
}

LPWSTR CObjectItemBase::GetNameW(IMalloc* allocator) const
{
    return AnsiToWideWith(GetName(), allocator);
}

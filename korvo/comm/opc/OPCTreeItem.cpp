// CTreeItem.
#include "korvo/comm/opc/OPCTreeItem.h"

#include "browser/BaseBrowserObject.h"
#include "korvo/comm/opc/OpcText.h"

#include "platform/com/Bstr.h"

#include <memory>

namespace
{
// A name the browser handed over (a string of the component's allocation) as narrow text; the
// string is freed. Empty when the call failed.
CString TakeName(HRESULT result, LPWSTR name)
{
    CString text;
    if (SUCCEEDED(result) && name)
    {
        std::unique_ptr<char[]> narrow(WideToAnsi(name));
        if (narrow)
            text = narrow.get();
    }
    // Freed outside the success branch, so a string that comes with a failed result is released
    // too.
    if (name)
        SysFreeString(name);
    return text;
}
} // namespace

CTreeItem::CTreeItem(CTreeItem* parent, IUnknown* node, BOOL daNode)
    : m_pParent(parent), m_bDaNode(daNode ? 1 : 0)
{
    if (node)
    {
        // A successful query hands over a reference, which the destructor releases.
        void* browser = nullptr;
        if (SUCCEEDED(node->QueryInterface(IID_IBaseBrowserObject, &browser)))
            m_pNode = static_cast<IBaseBrowserObject*>(browser);
    }
    // From here the parent owns this node and deletes it in its destructor.
    if (m_pParent)
        m_pParent->m_children.Add(this);
}

CTreeItem::CTreeItem(const CTreeItem& other)
    : CObject(), m_pParent(other.m_pParent), m_bDaNode(other.m_bDaNode)
{
    // Only leaves are copied: their children arrays are empty.
    m_children.Append(other.m_children);
    m_pNode = other.m_pNode;
    // Both the original and the copy release the interface in their destructors, so the copy needs
    // its own reference.
    if (m_pNode)
        m_pNode->AddRef();
}

CTreeItem::~CTreeItem()
{
    // Deletion runs down the whole subtree. A child does not take itself out of its parent's
    // array, so deleting one alone leaves a stale pointer there.
    for (int i = 0; i < m_children.GetSize(); ++i)
        delete m_children[i];
    m_children.RemoveAll();
    if (m_pNode)
        m_pNode->Release();
}

const CString& CTreeItem::GetObjectName()
{
    // Empty means not yet known, so a failed or empty answer is asked for again on the next call.
    if (m_objectName.IsEmpty() && m_pNode)
    {
        LPWSTR name = nullptr;
        const HRESULT result = m_pNode->GetObjectName(&name);
        m_objectName = TakeName(result, name);
    }
    return m_objectName;
}

const CString& CTreeItem::GetFullObjectName()
{
    if (m_fullName.IsEmpty() && m_pNode)
    {
        unsigned short* name = nullptr;
        const HRESULT result = m_pNode->GetFullObjectName(&name);
        m_fullName = TakeName(result, reinterpret_cast<LPWSTR>(name));
    }
    return m_fullName;
}

CString CTreeItem::GetPathName(const char* separator)
{
    CString path = GetObjectName();
    // Walks upwards and prepends: Temp below Line1 below Plant with "." becomes "Line1.Temp", then
    // "Plant.Line1.Temp".
    for (CTreeItem* above = m_pParent; above; above = above->m_pParent)
        path = above->GetObjectName() + separator + path;
    return path;
}

const CString& CTreeItem::GetVariableName()
{
    // A non-empty name given through SetVariableName is returned unchanged, without this
    // filtering.
    if (m_variableName.IsEmpty())
    {
        const CString path = GetPathName("_");
        CString name;
        for (int i = 0; i < path.GetLength(); ++i)
        {
            const auto c = static_cast<unsigned char>(path[i]);
            // A character beyond ASCII is one '_', however many bytes it takes here.
            if (c >= 0x80 && c < 0xC0)
                continue;
            const bool kept =
                (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
            name += kept ? static_cast<char>(c) : '_';
        }
        m_variableName = name;
    }
    return m_variableName;
}

BOOL CTreeItem::HasObjectChildren()
{
    if (!m_pNode)
        return FALSE;
    DWORD count = 0;
    IEnumUnknown* objects = nullptr;
    if (FAILED(m_pNode->EnumObjects(&count, &objects, FALSE)) || !objects)
        return FALSE;
    objects->Reset();
    IUnknown* first = nullptr;
    ULONG fetched = 0;
    // The reported count is not used; a node has children only if an object is really fetched.
    const BOOL found = objects->Next(1, &first, &fetched) == S_OK && fetched == 1 && first;
    if (first)
        first->Release();
    objects->Release();
    return found;
}

BOOL CTreeItem::IsPickable()
{
    // The enumeration calls into the browser component, so it comes last and runs only when the
    // two local tests hold.
    return m_bDaNode && m_children.GetSize() == 0 && !HasObjectChildren();
}

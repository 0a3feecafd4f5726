// The base of every node of the browse tree: the node interface implemented once, the cached
// children, the property cursor, and the operations each kind of node overrides.
//
// A node reaches its parent through a link the parent clears when it goes, so a child a
// client kept after releasing its tree answers GetParent with S_FALSE instead of handing out
// a freed object. Each node's children, cursor and property state are under a lock of its
// own, since the component is registered for both threading models.
#pragma once

#include "browser/BaseBrowserObject.h"

#include <atomic>
#include <memory>
#include <mutex>

namespace korvo::browser
{
class CBrowseObject : public IBaseBrowserObject
{
public:
    // An expansion stops here: more children than this is a server gone wrong.
    static constexpr ULONG kMaxChildren = 1000000;

    HRESULT QueryInterface(REFIID iid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;

    HRESULT GetObjectName(LPWSTR* ppszObjectName) override;
    HRESULT EnumObjects(DWORD* pdwCount, IEnumUnknown** ppIEnumUnknown, LONG bRefresh) override;
    HRESULT GetFullObjectName(unsigned short** ppszFullObjectName) override;
    HRESULT GetBrowseObjectType(BROWSEOBJECTTYPE* pdwType, BROWSEOBJECTSUBTYPE* pdwSubType,
                                DWORD* pdwFlags) override;
    HRESULT GetParent(IUnknown** ppUnkObject) override;
    HRESULT ResetProperty() override;
    HRESULT NextProperty(DWORD* pdwPropID, LPWSTR* ppName, LPWSTR* ppDescription, VARIANT* pvValue) override;
    HRESULT GetBrowserObject(LPCSTR szComputerName, BSTR wzCLSID, BSTR wzProgID,
                             IUnknown** ppBrowserObjet) override;
    HRESULT HasChildren(LONG* bResult) override;

    virtual ~CBrowseObject();
    virtual HRESULT GetFlags(DWORD* flags);
    // The server node whose address space this node belongs to (the node itself unless a
    // kind says otherwise); no reference is added.
    virtual CBrowseObject* GetServer();
    virtual HRESULT GetName(BSTR* name);
    virtual HRESULT GetFullName(BSTR* name);
    virtual HRESULT EnumChildren();
    virtual HRESULT GetProperty(LONG index, BSTR* name, BSTR* description, VARIANT* value);
    virtual HRESULT PrepareProperties();

    // The parent with a reference for the caller, or null when there is none or it is gone.
    CBrowseObject* LockParent() const;

protected:
    CBrowseObject(BROWSEOBJECTTYPE type, BROWSEOBJECTSUBTYPE subtype, DWORD flags = 0);

    // For EnumChildren: takes over the caller's reference on the child (released on failure)
    // and makes this node its parent. E_OUTOFMEMORY past the limit of children.
    // A top-level node of the root is made without a way up (linkParent false).
    HRESULT AddChild(CBrowseObject* child, bool linkParent = true);
    void ReleaseChildren();
    // Makes parent this node's way up without a reference (the parent owns this node).
    void LinkParent(CBrowseObject* parent);
    // As LinkParent, and this node keeps the parent alive: for nodes that no tree owns.
    void HoldParent(CBrowseObject* parent);
    ULONG ChildCount() const { return m_childCount; }

    // A new node of a kind has a count of 0; the creator takes the first reference.
    template <typename Node> static Node* Referenced(Node* node)
    {
        if (node)
            node->AddRef();
        return node;
    }

    DWORD m_flags = 0;

private:
    struct ParentLink
    {
        std::mutex lock;
        CBrowseObject* node = nullptr;
    };
    bool TryAddRef();

    std::atomic<LONG> m_refs{0};
    IUnknown** m_children = nullptr;
    ULONG m_childCount = 0;
    ULONG m_childCapacity = 0;
    std::shared_ptr<ParentLink> m_parent;
    CBrowseObject* m_heldParent = nullptr;
    std::shared_ptr<ParentLink> m_self = std::make_shared<ParentLink>();
    BROWSEOBJECTTYPE m_type;
    BROWSEOBJECTSUBTYPE m_subtype;
    LONG m_propertyCursor = -1;
    HRESULT m_propertyState = 1;
    mutable std::recursive_mutex m_lock;
};

// A new string of the component's hand-out form from text in the system's ANSI code page.
HRESULT AnsiToBstr(const char* text, BSTR* result);
} // namespace korvo::browser

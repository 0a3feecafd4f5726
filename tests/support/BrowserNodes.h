// An OPC address space of browser nodes made in the process, as the browser component would
// hand them over: each node has a name, an item ID, a kind and children; an enumeration hands
// out the children one reference each. Tests and benchmarks of the item browse dialog use it.
#pragma once

#include "browser/BaseBrowserObject.h"

#include "platform/com/Bstr.h"

#include <atomic>
#include <string>
#include <vector>

namespace korvo::test
{
// UTF-8 of one and two bytes, as the names here hold, in wide text.
inline std::u16string WideName(const std::string& text)
{
    // Each one-byte character is widened as it stands, and a lead byte of 0xC0 or above takes its
    // low five bits together with the low six bits of the byte after it: C3 A9 gives (3 << 6) |
    // 0x29 = 0xE9.
    std::u16string wide;
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        // Plain char may be signed, so without the cast a lead byte could compare as negative and
        // never reach 0xC0.
        const auto c = static_cast<unsigned char>(text[i]);
        // The bounds test keeps a lead byte at the very end of the text from reading past it; such
        // a byte is widened alone.
        if (c >= 0xC0 && i + 1 < text.size())
            wide += static_cast<char16_t>(((c & 0x1F) << 6) | (static_cast<unsigned char>(text[++i]) & 0x3F));
        else
            wide += static_cast<char16_t>(c);
    }
    return wide;
}

// Walks a fixed list of objects and holds a reference on each from construction to destruction, so
// the objects outlive the node that listed them. It starts with one reference, the creator's, and
// the private destructor leaves Release as the way to end it.
class BrowserNodeEnumerator final : public IEnumUnknown
{
public:
    explicit BrowserNodeEnumerator(std::vector<IUnknown*> objects) : m_objects(std::move(objects))
    {
        for (IUnknown* object : m_objects)
            object->AddRef();
    }
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        *object = iid == IID_IUnknown || iid == IID_IEnumUnknown ? static_cast<IEnumUnknown*>(this) : nullptr;
        if (!*object)
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override
    {
        // The count is kept in a local because m_refs is gone once the object has deleted itself.
        const ULONG left = --m_refs;
        if (!left)
            delete this;
        return left;
    }
    // Hands out up to `count` objects from the current position. With three objects, Next(2) gives
    // two and S_OK; a second Next(2) gives one and S_FALSE.
    HRESULT Next(ULONG count, IUnknown** elements, ULONG* fetched) override
    {
        ULONG given = 0;
        while (given < count && m_position < m_objects.size())
        {
            elements[given] = m_objects[m_position++];
            // This reference belongs to the caller, who must release it; the enumerator keeps its
            // own.
            elements[given++]->AddRef();
        }
        if (fetched)
            *fetched = given;
        return given == count ? S_OK : S_FALSE;
    }
    HRESULT Skip(ULONG count) override
    {
        // The position may pass the end; Next then gives nothing until Reset.
        m_position += count;
        return S_OK;
    }
    HRESULT Reset() override
    {
        m_position = 0;
        return S_OK;
    }
    HRESULT Clone(IEnumUnknown**) override { return E_NOTIMPL; }

private:
    ~BrowserNodeEnumerator()
    {
        for (IUnknown* object : m_objects)
            object->Release();
    }
    std::vector<IUnknown*> m_objects;
    std::size_t m_position = 0;
    std::atomic<ULONG> m_refs{1};
};

// A node; counts the nodes alive. Made with one reference, which its parent takes over.
class BrowserNode final : public IBaseBrowserObject
{
public:
    static inline int alive = 0;

    BrowserNode(std::string name, std::string itemId, BROWSEOBJECTTYPE type = BOT_ITEM,
                BROWSEOBJECTSUBTYPE subType = BOST_DA)
        : m_name(std::move(name)), m_itemId(std::move(itemId)), m_type(type), m_subType(subType)
    {
        ++alive;
    }
    // Adds no reference, since the destructor's Release uses up the one the child was made with. A
    // child therefore goes to one parent, once. Returning the child lets a test go on building
    // below it.
    BrowserNode* Add(BrowserNode* child)
    {
        m_children.push_back(child);
        return child;
    }
    BrowserNode* Branch(const std::string& name)
    {
        // Item IDs are dotted paths: "A" under a node with an empty ID gets "A", and "B" under
        // that gets "A.B".
        return Add(new BrowserNode(name, m_itemId.empty() ? name : m_itemId + "." + name, BOT_BRANCH));
    }
    BrowserNode* Leaf(const std::string& name) { return Add(new BrowserNode(name, m_itemId + "." + name)); }
    // When set, EnumObjects is refused before any output is written, while HasChildren still
    // answers from the children.
    bool failEnumeration = false;

    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        *object = iid == IID_IUnknown || iid == IID_IBaseBrowserObject
                      ? static_cast<IBaseBrowserObject*>(this)
                      : nullptr;
        if (!*object)
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override
    {
        const ULONG left = --m_refs;
        if (!left)
            delete this;
        return left;
    }
    // Allocates a new string on each call, which the caller must free with SysFreeString.
    HRESULT GetObjectName(LPWSTR* name) override
    {
        *name = SysAllocString(WideName(m_name).c_str());
        return S_OK;
    }
    HRESULT EnumObjects(DWORD* count, IEnumUnknown** objects, LONG) override
    {
        if (failEnumeration)
            return E_ACCESSDENIED;
        // The enumerator gets its own copy of the list, so children added later don't appear in an
        // enumeration already handed out.
        std::vector<IUnknown*> children(m_children.begin(), m_children.end());
        if (count)
            *count = static_cast<DWORD>(children.size());
        *objects = new BrowserNodeEnumerator(children);
        return S_OK;
    }
    HRESULT GetFullObjectName(unsigned short** name) override
    {
        *name = reinterpret_cast<unsigned short*>(SysAllocString(WideName(m_itemId).c_str()));
        return S_OK;
    }
    HRESULT GetBrowseObjectType(BROWSEOBJECTTYPE* type, BROWSEOBJECTSUBTYPE* subType, DWORD* flags) override
    {
        *type = m_type;
        *subType = m_subType;
        *flags = 0;
        return S_OK;
    }
    HRESULT GetParent(IUnknown**) override { return E_NOTIMPL; }
    HRESULT ResetProperty() override { return E_NOTIMPL; }
    HRESULT NextProperty(DWORD*, LPWSTR*, LPWSTR*, VARIANT*) override { return E_NOTIMPL; }
    HRESULT GetBrowserObject(LPCSTR, BSTR, BSTR, IUnknown**) override { return E_NOTIMPL; }
    HRESULT HasChildren(LONG* result) override
    {
        *result = m_children.empty() ? FALSE : TRUE;
        return S_OK;
    }

private:
    // Releasing the children takes down the whole subtree, except nodes somebody else still holds
    // a reference on; those stay counted in `alive`.
    ~BrowserNode()
    {
        for (BrowserNode* child : m_children)
            child->Release();
        --alive;
    }
    std::string m_name;
    std::string m_itemId;
    BROWSEOBJECTTYPE m_type;
    BROWSEOBJECTSUBTYPE m_subType;
    std::vector<BrowserNode*> m_children;
    std::atomic<ULONG> m_refs{1};
};
} // namespace korvo::test

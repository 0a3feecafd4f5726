/*
 * Turns a server's address space into browse nodes. Init must succeed before Browse, since it
 * takes the interface that the browsing goes through. For Data Access, Browse moves the server's
 * position to the node, then MakeNodes reads the names there and has ResolveItemID turn each into
 * an item ID; a flat namespace needs no move. The historian reader passes one flat enumeration to
 * MakeNodes. Init and Browse take m_lock; ResolveItemID does not, because it runs inside Browse
 * and the mutex is not recursive.
 */
#include "browser/SpaceBrowser.h"

#include "browser/ItemObject.h"
#include "platform/com/Bstr.h"
#include "platform/com/ComErrors.h"
#include "platform/com/TaskMemory.h"
#include "platform/com/opc/OpcIds.h"

#include <new>
#include <type_traits>

namespace korvo::browser
{
namespace
{
// Strings are fetched in batches: fewer calls to a server in another process.
constexpr ULONG kBatch = 100;
// The climb to the root stops after this many levels: a server that answers every move up
// with success would otherwise keep the browser climbing for ever.
constexpr int kMaxLevels = 1000;

HRESULT ReleaseWith(IUnknown* object, HRESULT result)
{
    if (object)
        object->Release();
    return result;
}
} // namespace

// The count starts at 0, so the first holder must call AddRef: a Release before it would wrap the
// count round and delete nothing.
ULONG CSpaceBrowser::Release()
{
    const ULONG left = --m_refs;
    if (left == 0)
        delete this;
    return left;
}

CDASpaceBrowser::~CDASpaceBrowser()
{
    if (m_space)
        m_space->Release();
}

HRESULT CDASpaceBrowser::Init(IUnknown* server)
{
    if (!server)
        return E_INVALIDARG;
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_space)
        return S_OK;
    HRESULT hr = server->QueryInterface(IID_IOPCBrowseServerAddressSpace, reinterpret_cast<void**>(&m_space));
    if (FAILED(hr) || !m_space)
    {
        m_space = nullptr;
        m_usable = false;
        return FAILED(hr) ? hr : E_NOINTERFACE;
    }
    hr = m_space->QueryOrganization(&m_namespaceType);
    // Without the organization Browse could not choose between a flat and a hierarchical listing,
    // so the interface is dropped and a later Init starts afresh. The version probe below does not
    // change this result.
    if (FAILED(hr))
    {
        m_space->Release();
        m_space = nullptr;
        m_usable = false;
    }
    else
    {
        m_usable = true;
    }

    // The version: a 2.0 server's groups answer the 2.0 asynchronous interface. A client that
    // dies between adding and removing the probe group leaves it behind in the server.
    m_version = 1;
    IOPCServer* opcServer = nullptr;
    if (SUCCEEDED(server->QueryInterface(IID_IOPCServer, reinterpret_cast<void**>(&opcServer))) && opcServer)
    {
        FLOAT deadband = 0.0f;
        OPCHANDLE serverGroup = 0;
        DWORD revisedRate = 0;
        IUnknown* group = nullptr;
        if (SUCCEEDED(opcServer->AddGroup(u"DUMMY", TRUE, 0, 1, nullptr, &deadband, 0x800, &serverGroup,
                                          &revisedRate, IID_IOPCGroupStateMgt, &group)) &&
            group)
        {
            IUnknown* async2 = nullptr;
            if (SUCCEEDED(group->QueryInterface(IID_IOPCAsyncIO2, reinterpret_cast<void**>(&async2))) &&
                async2)
            {
                m_version = 2;
                async2->Release();
            }
            // The probe's own references go first: RemoveGroup without force does not finish off a
            // group that is still referenced.
            group->Release();
            opcServer->RemoveGroup(serverGroup, FALSE);
        }
        opcServer->Release();
    }
    return hr;
}

HRESULT CDASpaceBrowser::ResolveItemID(LPCOLESTR browseName, LPWSTR* itemId)
{
    if (!browseName || !itemId)
        return E_INVALIDARG;
    if (!m_space)
        return E_FAIL;
    // GetItemID takes a writable string, hence the copy. The server resolves the name at its
    // current browse position, which must still be the one the name was read from.
    std::u16string name(browseName);
    return m_space->GetItemID(name.data(), itemId);
}

HRESULT CDASpaceBrowser::MoveToRoot()
{
    if (SUCCEEDED(m_space->ChangeBrowsePosition(OPC_BROWSE_TO, u"")))
        return S_OK;
    // For servers that refuse the direct jump. The first answer other than S_OK is taken as the
    // root.
    for (int level = 0; level < kMaxLevels && m_space->ChangeBrowsePosition(OPC_BROWSE_UP, u"") == S_OK;
         ++level)
    {}
    return S_OK;
}

// Tries the item ID after a jump to the root, then again after a climb to the root, and last
// descends by names. The previous browse may have left the position anywhere, hence the root each
// time.
HRESULT CDASpaceBrowser::MoveTo(CItemObject* node)
{
    const std::u16string& itemId = node->ItemId();
    if (SUCCEEDED(m_space->ChangeBrowsePosition(OPC_BROWSE_TO, u"")) &&
        SUCCEEDED(m_space->ChangeBrowsePosition(OPC_BROWSE_TO, itemId.c_str())))
        return S_OK;
    // Up to the root: the last answer is the one that marks the root for the server's version.
    HRESULT hr = S_OK;
    // From three levels down, three moves answer S_OK and the fourth does not; that answer must be
    // E_FAIL when m_version is 2 and E_INVALIDARG otherwise. A different one is passed on, and
    // S_OK after the last allowed move means no root was found.
    for (int level = 0; level < kMaxLevels && hr == S_OK; ++level)
        hr = m_space->ChangeBrowsePosition(OPC_BROWSE_UP, u"");
    if (hr == S_OK)
        return E_FAIL;
    if (hr != (m_version == 2 ? E_FAIL : E_INVALIDARG))
        return hr;
    if (SUCCEEDED(m_space->ChangeBrowsePosition(OPC_BROWSE_TO, itemId.c_str())))
        return S_OK;
    // Then down by names, from the top-level branch to the node.
    std::vector<std::u16string> path;
    node->GetPathComponents(path);
    // The components run from the node upwards, so they are read backwards: for C, B, A the moves
    // are A, B, C.
    for (auto name = path.rbegin(); name != path.rend(); ++name)
    {
        hr = m_space->ChangeBrowsePosition(OPC_BROWSE_DOWN, name->c_str());
        if (FAILED(hr))
            return hr;
    }
    return hr;
}

// Reads until a batch is empty or answers something other than S_OK: 250 names come as 100, 100
// and 50 with S_FALSE, which ends the loop. The node limit counts what children already holds, so
// the leaves and branches of one Data Access browse share it.
template <typename Node>
HRESULT CSpaceBrowser::MakeNodes(IEnumString* strings, std::vector<CBrowseObject*>& children)
{
    if (!strings)
        return E_INVALIDARG;
    HRESULT hr = strings->Reset();
    if (FAILED(hr))
        return hr;
    LPOLESTR batch[kBatch];
    for (;;)
    {
        ULONG fetched = 0;
        hr = strings->Next(kBatch, batch, &fetched);
        if (FAILED(hr))
            fetched = 0;
        for (ULONG i = 0; i < fetched; ++i)
        {
            LPOLESTR name = batch[i];
            // Null strings are skipped; past the limit the strings are only freed.
            if (name && children.size() < CBrowseObject::kMaxChildren)
            {
                LPWSTR itemId = nullptr;
                const bool resolved = SUCCEEDED(ResolveItemID(name, &itemId)) && itemId;
                // A name the server cannot resolve serves as its own item ID, so the node is still
                // shown.
                auto* node =
                    new (std::nothrow) Node(name, resolved ? std::u16string(itemId) : std::u16string(name));
                CoTaskMemFree(itemId);
                if (node)
                {
                    node->AddRef();
                    children.push_back(node);
                }
            }
            else if (name)
            {
                hr = E_OUTOFMEMORY;
            }
            CoTaskMemFree(name);
        }
        if (hr != S_OK || fetched == 0)
            break;
    }
    // Only E_OUTOFMEMORY, from the limit or the server, is reported, and both Browse methods then
    // drop all nodes. Other errors from Next end the list early and keep what was read.
    return hr == E_OUTOFMEMORY ? hr : S_OK;
}

HRESULT CDASpaceBrowser::Browse(CItemObject* node, std::vector<CBrowseObject*>& children)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_space)
        return E_FAIL;
    HRESULT hr = S_OK;
    auto browse = [&](OPCBROWSETYPE type, auto kind) {
        using Node = typename decltype(kind)::type;
        IEnumString* strings = nullptr;
        HRESULT result = m_space->BrowseOPCItemIDs(type, u"", VT_EMPTY, 0, &strings);
        if (FAILED(result))
            return result;
        // A server may answer S_FALSE with no enumerator when there is nothing.
        if (strings)
            result = MakeNodes<Node>(strings, children);
        return ReleaseWith(strings, FAILED(result) ? result : S_OK);
    };
    if (m_namespaceType == OPC_NS_FLAT)
        hr = browse(OPC_FLAT, std::type_identity<CDAItem>{});
    else
    {
        hr = node ? MoveTo(node) : MoveToRoot();
        if (SUCCEEDED(hr))
            hr = browse(OPC_LEAF, std::type_identity<CDAItem>{});
        if (SUCCEEDED(hr))
            hr = browse(OPC_BRANCH, std::type_identity<CDABranch>{});
    }
    // Undoes a partial result, such as leaves found before the branches failed. Everything in
    // children is released, so the caller must pass it empty.
    if (FAILED(hr))
    {
        for (CBrowseObject* child : children)
            child->Release();
        children.clear();
    }
    return hr;
}

CHDASpaceBrowser::~CHDASpaceBrowser()
{
    if (m_browser)
        m_browser->Release();
}

HRESULT CHDASpaceBrowser::Init(IUnknown* server)
{
    if (!server)
        return E_INVALIDARG;
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_browser)
        return S_OK;
    IOPCHDA_Server* historian = nullptr;
    HRESULT hr = server->QueryInterface(IID_IOPCHDA_Server, reinterpret_cast<void**>(&historian));
    if (FAILED(hr) || !historian)
    {
        m_usable = false;
        return FAILED(hr) ? hr : E_NOINTERFACE;
    }
    // No attribute filters: the browser sees every item.
    VARIANT noFilter;
    VariantInit(&noFilter);
    HRESULT* errors = nullptr;
    hr = historian->CreateBrowse(0, nullptr, nullptr, &noFilter, &m_browser, &errors);
    CoTaskMemFree(errors);
    historian->Release();
    if (FAILED(hr) && m_browser)
    {
        m_browser->Release();
        m_browser = nullptr;
    }
    m_usable = m_browser != nullptr;
    // Success without a browser becomes a failure, so a caller does not go on to Browse with
    // nothing to ask.
    if (SUCCEEDED(hr) && !m_browser)
        hr = E_FAIL;
    return hr;
}

HRESULT CHDASpaceBrowser::ResolveItemID(LPCOLESTR browseName, LPWSTR* itemId)
{
    if (!browseName || !itemId)
        return E_INVALIDARG;
    if (!m_browser)
        return E_FAIL;
    return m_browser->GetItemID(browseName, itemId);
}

HRESULT CHDASpaceBrowser::Browse(CItemObject*, std::vector<CBrowseObject*>& children)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_browser)
        return E_FAIL;
    IEnumString* strings = nullptr;
    HRESULT hr = m_browser->GetEnum(OPCHDA_FLAT, &strings);
    if (SUCCEEDED(hr) && strings)
        hr = MakeNodes<CHDAItem>(strings, children);
    if (strings)
        strings->Release();
    if (FAILED(hr))
    {
        for (CBrowseObject* child : children)
            child->Release();
        children.clear();
        return hr;
    }
    return S_OK;
}
} // namespace korvo::browser

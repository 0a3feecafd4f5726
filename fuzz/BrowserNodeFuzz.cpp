// The OPC browser's node data: what a server answers while its address space is browsed. The
// input scripts a server of this process, call by call (each answer's result and then its data:
// the namespace's form, the version probe's group, the browse position's moves, the names of
// items and branches in batches of any size with null names among them, their item IDs, and the
// item properties as values of any type with their own errors); a Data Access server (first
// byte even) or a historian (odd). The browser's tree is then walked as a client walks it: every
// node's children, names, type and properties, a few levels deep. Every answer keeps to the
// interfaces' rules of memory; what it says is the input's. An exhausted input answers E_FAIL.
#include "fuzz/FuzzSupport.h"

#include "browser/BaseBrowserObject.h"
#include "browser/NetworkObject.h"
#include "browser/OPCBrowser.h"
#include "browser/ServerCategory.h"
#include "browser/ServerObject.h"

#include "platform/base/NetworkResources.h"
#include "platform/base/SystemInfo.h"
#include "platform/com/Bstr.h"
#include "platform/com/ClassFactory.h"
#include "platform/com/ClassObjects.h"
#include "platform/com/ComErrors.h"
#include "platform/com/ComLibrary.h"
#include "platform/com/Guid.h"
#include "platform/com/TaskMemory.h"
#include "platform/com/Variant.h"
#include "platform/com/opc/OpcDa.h"
#include "platform/com/opc/OpcHda.h"
#include "platform/com/opc/OpcIds.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <atomic>
#include <string>
#include <vector>

namespace
{
// The two class ids keep the two kinds of server apart: each is registered with its own factory at
// start, and a run reaches its server only by putting one of these ids into the browser's node.
constexpr CLSID kServer{0x5A0E1D11, 0x2222, 0x4333, {0x84, 0x44, 0x55, 0x55, 0x66, 0x66, 0x77, 0x21}};
constexpr CLSID kHistorian{0x5A0E1D12, 0x2222, 0x4333, {0x84, 0x44, 0x55, 0x55, 0x66, 0x66, 0x77, 0x22}};

// The walk's bounds: enough nodes and levels for every kind of node and move.
constexpr int kMaxNodes = 60;
// The start node is depth 0, and a node at depth 4 is still asked for its names and properties but
// not for its children, so a walk sees at most five levels.
constexpr int kMaxDepth = 4;

// Points at the provider on the stack of the current run and is null between runs. The scripted
// objects draw from it at the moment they are called, so the order of the browser's calls decides
// which bytes become which answer.
FuzzedDataProvider* g_script = nullptr;

HRESULT Result()
{
    // E_FAIL must stay at index 0: a provider with nothing left returns the lower bound of the
    // range, so this entry is what an exhausted input answers. That failure is also what ends a
    // caller that loops for as long as it gets success.
    static const HRESULT results[] = {E_FAIL,  S_OK,         S_OK,      S_OK,
                                      S_FALSE, E_INVALIDARG, E_NOTIMPL, E_OUTOFMEMORY};
    return results[g_script->ConsumeIntegralInRange<std::size_t>(0, std::size(results) - 1)];
}

std::u16string Text()
{
    // The loop also stops when the input runs out, so a drawn length of 24 may give a shorter text
    // rather than one padded with the letter of index 0.
    const std::size_t length = g_script->ConsumeIntegralInRange<std::size_t>(0, 24);
    std::u16string text;
    for (std::size_t i = 0; i < length && g_script->remaining_bytes() > 0; ++i)
    {
        // Mostly plain letters, dots and digits, some of any value (surrogates, a zero).
        const std::uint8_t kind = g_script->ConsumeIntegral<std::uint8_t>();
        // A kind of 29 gives 29 % 24 = 5, the letter Z. Kinds from 200 on draw a whole 16-bit unit
        // instead, which may be half a surrogate pair or a zero in the middle of the text.
        if (kind < 200)
            text.push_back(static_cast<char16_t>(u"ABCXYZabc0123456789._-/ "[kind % 24]));
        else
            text.push_back(g_script->ConsumeIntegral<char16_t>());
    }
    return text;
}

// Text that crosses a COM interface belongs to the receiver, which frees it with CoTaskMemFree,
// hence the task allocator here. The copy includes the terminator: three characters take 8 bytes.
// Null comes back when the allocation fails.
LPWSTR TaskText()
{
    const std::u16string text = Text();
    auto* copy = static_cast<LPWSTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(char16_t)));
    if (copy)
        std::char_traits<char16_t>::copy(copy, text.c_str(), text.size() + 1);
    return copy;
}

// One reference count for all the interfaces of an object. It starts at 1, which is the creator's
// reference, so a new object can be handed to a caller without a further AddRef.
template <typename... Interfaces> class Counted : public Interfaces...
{
public:
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override
    {
        // The new count is kept in a local because the member is gone once the object has deleted
        // itself.
        const ULONG left = --m_refs;
        if (!left)
            delete this;
        return left;
    }

protected:
    // Virtual, so that the delete in Release runs the derived class's destructor, and protected,
    // so that outside code can end an object only through Release.
    virtual ~Counted() = default;
    std::atomic<ULONG> m_refs{1};
};

class ScriptedStrings final : public Counted<IEnumString>
{
public:
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        *object = iid == IID_IUnknown || iid == IID_IEnumString ? static_cast<IEnumString*>(this) : nullptr;
        if (!*object)
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    HRESULT Next(ULONG count, LPOLESTR* elements, ULONG* fetched) override
    {
        if (fetched)
            *fetched = 0;
        // Drawn before the batch, and at least one byte of input goes on it in each call while
        // there is any. A caller that keeps asking after empty but successful batches therefore
        // reaches E_FAIL in the end.
        const HRESULT result = Result();
        if (FAILED(result))
            return result;
        // Never more than the caller's array holds. For a request of 10 the script may give 4: the
        // first four elements are set, fetched says 4, and the drawn S_OK or S_FALSE is returned.
        // A full batch is S_OK whatever was drawn.
        const ULONG given = g_script->ConsumeIntegralInRange<ULONG>(0, std::min<ULONG>(count, 12));
        // About one name in eight is null though it counts as given, so fetched alone does not
        // tell the caller that an element can be read.
        for (ULONG i = 0; i < given; ++i)
            elements[i] = g_script->ConsumeIntegralInRange(0, 7) == 0 ? nullptr : TaskText();
        if (fetched)
            *fetched = given;
        // Most servers say S_FALSE for a short batch; some say S_OK.
        return given == count ? S_OK : result;
    }
    HRESULT Skip(ULONG) override { return E_NOTIMPL; }
    HRESULT Reset() override { return Result(); }
    HRESULT Clone(IEnumString**) override { return E_NOTIMPL; }
};

HRESULT Strings(LPENUMSTRING* enumerator)
{
    *enumerator = nullptr;
    const HRESULT result = Result();
    if (FAILED(result))
        return result;
    // A server may answer success with no enumerator when there is nothing.
    if (g_script->ConsumeIntegralInRange(0, 5) != 0)
        *enumerator = new ScriptedStrings;
    // A new enumerator goes out with its first reference, which the caller must release.
    return result;
}

HRESULT ItemId(LPWSTR* itemId)
{
    *itemId = nullptr;
    const HRESULT result = Result();
    // In about one case in eight the call succeeds and the item ID stays null, so the caller has
    // to look at the pointer as well as the result.
    if (SUCCEEDED(result) && g_script->ConsumeIntegralInRange(0, 7) != 0)
        *itemId = TaskText();
    return result;
}

void Value(VARIANT& value)
{
    // VT_BSTR is the one type here that owns memory. A type with a pointer or an interface behind
    // it would need its own branch below, since the others are filled with a raw number that
    // VariantClear must not follow.
    static const VARTYPE types[] = {VT_EMPTY, VT_NULL,  VT_I2,   VT_I4,   VT_R4,  VT_R8,  VT_CY,  VT_DATE,
                                    VT_BSTR,  VT_ERROR, VT_BOOL, VT_I1,   VT_UI1, VT_UI2, VT_UI4, VT_I8,
                                    VT_UI8,   VT_INT,   VT_UINT, VT_BSTR, VT_I2,  VT_I4};
    VariantInit(&value);
    value.vt = types[g_script->ConsumeIntegralInRange<std::size_t>(0, std::size(types) - 1)];
    if (value.vt == VT_BSTR)
    {
        const std::u16string text = Text();
        // Made with an explicit length, so zeros inside the text are kept and the string's length
        // can be greater than a search for the terminator would find.
        value.bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
        if (!value.bstrVal)
            value.vt = VT_EMPTY;
        return;
    }
    // Fills all eight bytes of the union at once. A narrower type then reads its part of them, so
    // a VT_BOOL may hold a number other than the usual 0 and -1.
    value.llVal = g_script->ConsumeIntegral<LONGLONG>();
}

class ScriptedGroup final : public Counted<IUnknown>
{
public:
    explicit ScriptedGroup(bool version2) : m_version2(version2) {}
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        *object = nullptr;
        // The pointer is a plain IUnknown whichever interface was asked for: it tells a prober
        // whether the interface is there and can be released, but has no group methods behind it.
        if (iid == IID_IUnknown || iid == IID_IOPCGroupStateMgt || (m_version2 && iid == IID_IOPCAsyncIO2))
            *object = static_cast<IUnknown*>(this);
        if (!*object)
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }

private:
    bool m_version2;
};

class ScriptedServer final : public Counted<IOPCServer, IOPCBrowseServerAddressSpace, IOPCItemProperties>
{
public:
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        *object = nullptr;
        // IUnknown is given through IOPCServer each time, because COM compares objects by that
        // pointer and it must be the same at every query.
        if (iid == IID_IUnknown || iid == IID_IOPCServer)
            *object = static_cast<IOPCServer*>(this);
        else if (iid == IID_IOPCBrowseServerAddressSpace && m_space)
            *object = static_cast<IOPCBrowseServerAddressSpace*>(this);
        else if (iid == IID_IOPCItemProperties && m_properties)
            *object = static_cast<IOPCItemProperties*>(this);
        if (!*object)
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return Counted::AddRef(); }
    ULONG Release() override { return Counted::Release(); }

    HRESULT AddGroup(LPCWSTR, BOOL, DWORD, OPCHANDLE, LONG*, FLOAT*, DWORD, OPCHANDLE* serverGroup,
                     DWORD* revised, REFIID, LPUNKNOWN* group) override
    {
        *group = nullptr;
        const HRESULT result = Result();
        if (FAILED(result))
            return result;
        *serverGroup = g_script->ConsumeIntegral<OPCHANDLE>();
        *revised = g_script->ConsumeIntegral<DWORD>();
        // The group is handed over with its first reference and the requested interface is not
        // looked at. The drawn flag decides whether the group will admit to IOPCAsyncIO2.
        if (g_script->ConsumeIntegralInRange(0, 7) != 0)
            *group = new ScriptedGroup(g_script->ConsumeBool());
        return result;
    }
    HRESULT GetErrorString(HRESULT, LCID, LPWSTR*) override { return E_NOTIMPL; }
    HRESULT GetGroupByName(LPCWSTR, REFIID, LPUNKNOWN*) override { return E_NOTIMPL; }
    HRESULT GetStatus(OPCSERVERSTATUS**) override { return E_NOTIMPL; }
    HRESULT RemoveGroup(OPCHANDLE, BOOL) override { return Result(); }
    HRESULT CreateGroupEnumerator(OPCENUMSCOPE, REFIID, LPUNKNOWN*) override { return E_NOTIMPL; }

    HRESULT QueryOrganization(OPCNAMESPACETYPE* type) override
    {
        // The form is written even when the drawn result is a failure, and both are drawn each
        // time, so the input is used up alike in either case.
        const HRESULT result = Result();
        // Any number, not only the two forms there are.
        *type = static_cast<OPCNAMESPACETYPE>(g_script->ConsumeIntegralInRange(0, 3));
        return result;
    }
    // No position is kept: a move only succeeds or fails, and the next browse draws fresh names
    // wherever the client believes it is. The scripted tree thus has no bottom of its own, and the
    // walk's bounds or the end of the input must stop it.
    HRESULT ChangeBrowsePosition(OPCBROWSEDIRECTION, LPCWSTR) override { return Result(); }
    HRESULT BrowseOPCItemIDs(OPCBROWSETYPE, LPCWSTR, VARTYPE, DWORD, LPENUMSTRING* enumerator) override
    {
        return Strings(enumerator);
    }
    HRESULT GetItemID(LPWSTR, LPWSTR* itemId) override { return ItemId(itemId); }
    HRESULT BrowseAccessPaths(LPCWSTR, LPENUMSTRING*) override { return E_NOTIMPL; }

    HRESULT QueryAvailableProperties(LPWSTR, DWORD*, DWORD**, LPWSTR**, VARTYPE**) override
    {
        return E_NOTIMPL;
    }
    HRESULT GetItemProperties(LPWSTR, DWORD count, DWORD*, VARIANT** data, HRESULT** errors) override
    {
        *data = nullptr;
        *errors = nullptr;
        // On failure both arrays stay null, so the caller has nothing to free.
        const HRESULT result = Result();
        if (FAILED(result))
            return result;
        // The arrays are the count's, or missing.
        if (g_script->ConsumeIntegralInRange(0, 7) != 0)
        {
            *data = static_cast<VARIANT*>(CoTaskMemAlloc(count * sizeof(VARIANT)));
            for (DWORD i = 0; *data && i < count; ++i)
                Value((*data)[i]);
        }
        if (g_script->ConsumeIntegralInRange(0, 7) != 0)
        {
            *errors = static_cast<HRESULT*>(CoTaskMemAlloc(count * sizeof(HRESULT)));
            // The errors are drawn apart from the values, so a property marked as failed may still
            // carry a string that the receiver has to clear.
            for (DWORD i = 0; *errors && i < count; ++i)
                (*errors)[i] = Result();
        }
        return result;
    }
    HRESULT LookupItemIDs(LPWSTR, DWORD, DWORD*, LPWSTR**, HRESULT**) override { return E_NOTIMPL; }

private:
    // Drawn once when the server is made, so QueryInterface gives the same answer for the object's
    // whole life, as COM requires. Members are initialised in the order they are declared;
    // swapping these two changes what existing inputs mean.
    bool m_space = g_script->ConsumeIntegralInRange(0, 7) != 0;
    bool m_properties = g_script->ConsumeBool();
};

class ScriptedHistorian final : public Counted<IOPCHDA_Server, IOPCHDA_Browser>
{
public:
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        *object = nullptr;
        if (iid == IID_IUnknown || iid == IID_IOPCHDA_Server)
            *object = static_cast<IOPCHDA_Server*>(this);
        if (!*object)
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return Counted::AddRef(); }
    ULONG Release() override { return Counted::Release(); }

    HRESULT GetItemAttributes(DWORD*, DWORD**, LPWSTR**, LPWSTR**, VARTYPE**) override { return E_NOTIMPL; }
    HRESULT GetAggregates(DWORD*, DWORD**, LPWSTR**, LPWSTR**) override { return E_NOTIMPL; }
    HRESULT GetHistorianStatus(OPCHDA_SERVERSTATUS*, FILETIME**, FILETIME**, WORD*, WORD*, WORD*, DWORD*,
                               LPWSTR*, LPWSTR*) override
    {
        return E_NOTIMPL;
    }
    HRESULT GetItemHandles(DWORD, LPWSTR*, OPCHANDLE*, OPCHANDLE**, HRESULT**) override { return E_NOTIMPL; }
    HRESULT ReleaseItemHandles(DWORD, OPCHANDLE*, HRESULT**) override { return E_NOTIMPL; }
    HRESULT ValidateItemIDs(DWORD, LPWSTR*, HRESULT**) override { return E_NOTIMPL; }
    HRESULT CreateBrowse(DWORD count, DWORD*, OPCHDA_OPERATORCODES*, VARIANT*, IOPCHDA_Browser** browser,
                         HRESULT** errors) override
    {
        *browser = nullptr;
        *errors = g_script->ConsumeBool()
                      ? static_cast<HRESULT*>(CoTaskMemAlloc(std::max<DWORD>(count, 1) * sizeof(HRESULT)))
                      : nullptr;
        const HRESULT result = Result();
        if (FAILED(result))
            return result;
        // The browser is this same object with one more reference, so it outlives the client's
        // release of the server until the browser is released too. QueryInterface does not offer
        // it.
        if (g_script->ConsumeIntegralInRange(0, 7) != 0)
        {
            *browser = static_cast<IOPCHDA_Browser*>(this);
            AddRef();
        }
        return result;
    }

    HRESULT GetEnum(OPCHDA_BROWSETYPE, LPENUMSTRING* enumerator) override { return Strings(enumerator); }
    HRESULT ChangeBrowsePosition(OPCHDA_BROWSEDIRECTION, LPCWSTR) override { return Result(); }
    HRESULT GetItemID(LPCWSTR, LPWSTR* itemId) override { return ItemId(itemId); }
    HRESULT GetBranchPosition(LPWSTR*) override { return E_NOTIMPL; }
};

template <class Server> class ScriptedFactory final : public Counted<IClassFactory>
{
public:
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        *object =
            iid == IID_IUnknown || iid == IID_IClassFactory ? static_cast<IClassFactory*>(this) : nullptr;
        if (!*object)
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) override
    {
        *object = nullptr;
        if (outer)
            return CLASS_E_NOAGGREGATION;
        const HRESULT result = Result();
        if (FAILED(result))
            return result;
        auto* server = new Server;
        const HRESULT hr = server->QueryInterface(iid, object);
        // Drops the creator's reference. After a successful query the count goes from 2 to 1, the
        // caller's; after a refused one it goes from 1 to 0 and the server is destroyed here.
        server->Release();
        return hr;
    }
    HRESULT LockServer(BOOL) override { return S_OK; }
};

// Reinterprets the pointer without a query or any adjustment, so it must be the IUnknown that is
// the base of the node's IBaseBrowserObject. No reference is added.
IBaseBrowserObject* AsNode(IUnknown* unknown)
{
    return static_cast<IBaseBrowserObject*>(static_cast<void*>(unknown));
}

// Everything a client asks of a node, then its children, depth first.
void Walk(IBaseBrowserObject* node, int depth, int& nodes)
{
    // The counter is shared by the whole walk, not by one branch. The 61st node and those after it
    // are left unasked, but their callers still release them.
    if (++nodes > kMaxNodes)
        return;
    LPWSTR name = nullptr;
    if (SUCCEEDED(node->GetObjectName(&name)))
        SysFreeString(name);
    unsigned short* full = nullptr;
    if (SUCCEEDED(node->GetFullObjectName(&full)))
        SysFreeString(reinterpret_cast<BSTR>(full));
    BROWSEOBJECTTYPE type{};
    BROWSEOBJECTSUBTYPE subtype{};
    DWORD flags = 0;
    node->GetBrowseObjectType(&type, &subtype, &flags);
    LONG has = 0;
    node->HasChildren(&has);
    node->ResetProperty();
    // At most eight properties are read from each node. The strings and the value are freed only
    // after S_OK; any other result ends the list.
    for (int i = 0; i < 8; ++i)
    {
        DWORD id = 0;
        LPWSTR propertyName = nullptr;
        LPWSTR description = nullptr;
        VARIANT value;
        VariantInit(&value);
        const HRESULT hr = node->NextProperty(&id, &propertyName, &description, &value);
        if (hr == S_OK)
        {
            SysFreeString(propertyName);
            SysFreeString(description);
            VariantClear(&value);
        }
        if (hr != S_OK)
            break;
    }
    IUnknown* parent = nullptr;
    if (node->GetParent(&parent) == S_OK && parent)
        parent->Release();
    if (depth >= kMaxDepth)
        return;
    // The first pass uses the children as they come, the second asks for them afresh. With three
    // children that is three descents and then one. An exhausted script gives false at the end of
    // the first pass, so there is no second.
    for (const LONG refresh : {FALSE, TRUE})
    {
        DWORD count = 0;
        IEnumUnknown* enumerator = nullptr;
        if (FAILED(node->EnumObjects(&count, &enumerator, refresh)) || !enumerator)
            return;
        std::vector<IUnknown*> children;
        IUnknown* child = nullptr;
        ULONG fetched = 0;
        // Each child arrives with a reference that the vector then stands for. All are collected
        // before any is walked, so the enumerator is finished with and the count compared before
        // the tree is touched again.
        while (enumerator->Next(1, &child, &fetched) == S_OK && fetched == 1)
            children.push_back(child);
        enumerator->Release();
        if (children.size() != count)
            korvo::fuzz::Broken("a node's enumerator gives another number of children than it said");
        // The refresh walks only the first child again: the tree made anew.
        for (std::size_t i = 0; i < children.size(); ++i)
        {
            if (!refresh || i == 0)
                Walk(AsNode(children[i]), depth + 1, nodes);
            // Released whether or not the child was walked, including those the refresh passes
            // over.
            children[i]->Release();
        }
        if (!g_script->ConsumeBool())
            return;
    }
}

std::string LocalComputer()
{
    char name[64] = {};
    DWORD size = sizeof name;
    GetComputerName(name, &size);
    return std::string("\\\\") + name;
}

// A historian on this computer as its category lists it.
IUnknown* HistorianNode(korvo::browser::CBrowseObject*& computer)
{
    using namespace korvo::browser;
    NetResource resource;
    if (GetNetworkResourceInformation(LocalComputer().c_str(), resource) != ERROR_SUCCESS)
        korvo::fuzz::Broken("this computer has no network resource");
    computer = CComputerObject::Create(resource, nullptr);
    computer->AddRef();
    CServerCategory* category = CServerCategory::Create(*CategoryRecords()[3], computer);
    category->AddRef();
    CServerObject* server = CServerObject::Create(BOST_HDA);
    server->AddRef();
    server->Init(u"Fuzz.Historian.1", kHistorian, category);
    server->HoldCategory(category);
    // Gives up this function's own reference only after the server has been handed the category.
    // The computer's reference is not dropped here: it goes to the caller, who releases it after
    // the server.
    category->Release();
    // The cast goes by way of IBaseBrowserObject to pick the IUnknown that AsNode can turn back
    // into a node.
    return static_cast<IUnknown*>(static_cast<IBaseBrowserObject*>(server));
}

void Serve(REFCLSID clsid, IClassFactory* factory)
{
    DWORD cookie = 0;
    if (CoRegisterClassObject(clsid, factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie) != S_OK)
        korvo::fuzz::Broken("the scripted server could not be registered");
    // The registration holds its own reference, so the creator's can go. The cookie is not kept,
    // as the class stays registered for all the runs of the process.
    factory->Release();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    korvo::fuzz::PrepareProcess();
    // Only S_OK will do: S_FALSE would mean that COM had already been started on this thread.
    if (CoInitializeEx(nullptr, COINIT_MULTITHREADED) != S_OK)
        korvo::fuzz::Broken("the component library could not be started");
    Serve(kServer, new ScriptedFactory<ScriptedServer>);
    Serve(kHistorian, new ScriptedFactory<ScriptedHistorian>);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider script(data, size);
    g_script = &script;
    // The provider takes its integers from the end of the data, so this is the last byte of the
    // input as stored. An empty input gives 0 and so the Data Access server.
    const bool historian = script.ConsumeIntegral<std::uint8_t>() % 2 == 1;
    int nodes = 0;
    if (historian)
    {
        korvo::browser::CBrowseObject* computer = nullptr;
        IUnknown* server = HistorianNode(computer);
        Walk(AsNode(server), 0, nodes);
        server->Release();
        computer->Release();
    }
    else
    {
        korvo::browser::COPCBrowser* root = korvo::browser::COPCBrowser::Create();
        root->AddRef();
        const std::string text = GuidToText(kServer).GetString();
        // Widening character by character is enough, since a class id's text is plain ASCII.
        const std::u16string wide(text.begin(), text.end());
        BSTR classText = SysAllocString(wide.c_str());
        BSTR progId = SysAllocString(u"Fuzz.Server.1");
        IUnknown* server = nullptr;
        if (root->GetBrowserObject(LocalComputer().c_str(), classText, progId, &server) != S_OK || !server)
            korvo::fuzz::Broken("the server's node could not be made");
        SysFreeString(classText);
        SysFreeString(progId);
        Walk(AsNode(server), 0, nodes);
        server->Release();
        root->Release();
    }
    // Cleared only after the nodes are released, because a release may still call the scripted
    // server, which would then draw from the script.
    g_script = nullptr;
    return 0;
}

// Servers' address spaces over fake servers made in this process: a flat 1.0 Data Access
// server, a hierarchical 1.0 server that refuses direct positioning, and a 2.0 server with
// item properties (the version probe's group, the order of items and branches, unresolved IDs
// and the property defaults); a historian's flat items and an event server's empty level.
#include "browser/BaseBrowserObject.h"

#include "browser/OPCBrowser.h"
#include "platform/base/SystemInfo.h"
#include "platform/com/Bstr.h"
#include "platform/com/ClassFactory.h"
#include "platform/com/ClassObjects.h"
#include "platform/com/ComErrors.h"
#include "platform/com/ComLibrary.h"
#include "platform/com/Guid.h"
#include "platform/com/Registration.h"
#include "platform/com/TaskMemory.h"
#include "platform/com/opc/OpcAe.h"
#include "platform/com/opc/OpcDa.h"
#include "platform/com/opc/OpcHda.h"
#include "platform/com/opc/OpcIds.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace
{
constexpr CLSID kFlatServer{0x5A0E1D01, 0x1111, 0x4222, {0x83, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x11}};
constexpr CLSID kTreeServer10{0x5A0E1D02, 0x1111, 0x4222, {0x83, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x12}};
constexpr CLSID kTreeServer20{0x5A0E1D03, 0x1111, 0x4222, {0x83, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x13}};

// Reference counting shared by the fakes. An object starts with one reference, owned by whoever
// called new, and deletes itself when the last one goes; the protected destructor keeps it off the
// stack and away from a plain delete.
template <typename... Interfaces> class Counted : public Interfaces...
{
public:
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override
    {
        // The count is kept in a local because the member no longer exists after `delete this`.
        const ULONG left = --m_refs;
        if (!left)
            delete this;
        return left;
    }

protected:
    virtual ~Counted() = default;
    std::atomic<ULONG> m_refs{1};
};

// Strings returned through COM are freed by the receiver with CoTaskMemFree, so they must come
// from CoTaskMemAlloc. The extra character is the closing zero.
LPWSTR TaskCopy(const std::u16string& text)
{
    auto* copy = static_cast<LPWSTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(char16_t)));
    std::char_traits<char16_t>::copy(copy, text.c_str(), text.size() + 1);
    return copy;
}

// Holds its own copy of the strings, so a test may change its definition while an enumerator is
// still in use.
class StringEnumerator final : public Counted<IEnumString>
{
public:
    explicit StringEnumerator(std::vector<std::u16string> strings) : m_strings(std::move(strings)) {}
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        *object = iid == IID_IUnknown || iid == IID_IEnumString ? static_cast<IEnumString*>(this) : nullptr;
        if (!*object)
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    // S_FALSE means fewer strings than asked for, not none. With three strings and a count of two,
    // the first call gives two and S_OK, the second gives one and S_FALSE.
    HRESULT Next(ULONG count, LPOLESTR* elements, ULONG* fetched) override
    {
        ULONG given = 0;
        while (given < count && m_position < m_strings.size())
            elements[given++] = TaskCopy(m_strings[m_position++]);
        if (fetched)
            *fetched = given;
        return given == count ? S_OK : S_FALSE;
    }
    HRESULT Skip(ULONG) override { return E_NOTIMPL; }
    HRESULT Reset() override
    {
        m_position = 0;
        return S_OK;
    }
    HRESULT Clone(IEnumString**) override { return E_NOTIMPL; }

private:
    std::vector<std::u16string> m_strings;
    size_t m_position = 0;
};

// What a fake server is and what was done to it.
struct SpaceDefinition
{
    bool flat = false;
    // Only 2 counts as a 2.0 server. The value decides whether the probe group answers the
    // asynchronous interface and which error a move up from the root gives.
    int version = 2;
    // Makes OPC_BROWSE_TO fail for every name, so a position can be reached only by moving up and
    // down.
    bool refuseDirect = false;
    bool itemProperties = false;
    // Every move up succeeds, the root never reached (counted in upMoves; after a million the
    // server gives up, so that a browser that keeps climbing ends).
    bool endlessUp = false;
    int upMoves = 0;
    // Set: the item properties come as this object in both values, without their errors.
    IUnknown* valuesWithoutErrors = nullptr;
    // Names for which GetItemID fails, whatever position they are in.
    std::set<std::u16string> unresolvable;
    // Position ("" the root, "A.B" below) to its leaves and branches.
    std::map<std::u16string, std::pair<std::vector<std::u16string>, std::vector<std::u16string>>> nodes;

    // What the servers record for the tests: the name of each group added, the groups added but
    // not yet removed, and whether all AddGroup calls had the expected arguments.
    std::vector<std::u16string> groupsAdded;
    int groupsLive = 0;
    bool probeAsExpected = true;
};

// A group that answers the 2.0 asynchronous interface only for a 2.0 server.
class FakeGroup final : public Counted<IUnknown>
{
public:
    explicit FakeGroup(bool version2) : m_version2(version2) {}
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        *object = nullptr;
        // The same plain IUnknown is returned for all accepted interfaces. That is enough for a
        // caller that only asks whether an interface is there; calling group methods on it is not
        // possible.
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

// One object plays the server, its address space browser and its item properties. It reads the
// definition by reference, so the definition must live as long as calls are made, and changes a
// test makes to it show up at the next call.
class FakeServer final : public Counted<IOPCServer, IOPCBrowseServerAddressSpace, IOPCItemProperties>
{
public:
    explicit FakeServer(SpaceDefinition& space) : m_space(space) {}
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        *object = nullptr;
        // Each base interface has its own part of the object, so each answer needs its own cast.
        // IUnknown is answered through IOPCServer every time, which keeps the object's identity
        // the same. The item properties are refused unless the definition turns them on.
        if (iid == IID_IUnknown || iid == IID_IOPCServer)
            *object = static_cast<IOPCServer*>(this);
        else if (iid == IID_IOPCBrowseServerAddressSpace)
            *object = static_cast<IOPCBrowseServerAddressSpace*>(this);
        else if (iid == IID_IOPCItemProperties && m_space.itemProperties)
            *object = static_cast<IOPCItemProperties*>(this);
        if (!*object)
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return Counted::AddRef(); }
    ULONG Release() override { return Counted::Release(); }

    HRESULT AddGroup(LPCWSTR name, BOOL active, DWORD rate, OPCHANDLE client, LONG*, FLOAT* deadband,
                     DWORD locale, OPCHANDLE* serverGroup, DWORD* revised, REFIID iid,
                     LPUNKNOWN* group) override
    {
        m_space.groupsAdded.push_back(name);
        // The flag is combined with its former value, so one call with unexpected arguments leaves
        // it false for good, even if later calls are right.
        m_space.probeAsExpected = m_space.probeAsExpected && active && rate == 0 && client == 1 && deadband &&
                                  *deadband == 0.0f && locale == 0x800 && iid == IID_IOPCGroupStateMgt;
        // Raised here and lowered in RemoveGroup, so a count of 0 at the end of a test shows that
        // the probe cleaned up after itself. The new group's first reference goes to the caller.
        ++m_space.groupsLive;
        *serverGroup = 42;
        *revised = 100;
        *group = new FakeGroup(m_space.version == 2);
        return S_OK;
    }
    HRESULT GetErrorString(HRESULT, LCID, LPWSTR*) override { return E_NOTIMPL; }
    HRESULT GetGroupByName(LPCWSTR, REFIID, LPUNKNOWN*) override { return E_NOTIMPL; }
    HRESULT GetStatus(OPCSERVERSTATUS**) override { return E_NOTIMPL; }
    // Accepts only the handle that AddGroup gave out, and only without force. A browser that
    // passes anything else leaves groupsLive above 0, and the test sees it.
    HRESULT RemoveGroup(OPCHANDLE serverGroup, BOOL force) override
    {
        if (serverGroup != 42 || force)
            return E_INVALIDARG;
        --m_space.groupsLive;
        return S_OK;
    }
    HRESULT CreateGroupEnumerator(OPCENUMSCOPE, REFIID, LPUNKNOWN*) override { return E_NOTIMPL; }

    HRESULT QueryOrganization(OPCNAMESPACETYPE* type) override
    {
        *type = m_space.flat ? OPC_NS_FLAT : OPC_NS_HIERARCHIAL;
        return S_OK;
    }
    // Moves the position of this server object, which BrowseOPCItemIDs and GetItemID then work
    // from. A move that fails leaves the position where it was.
    HRESULT ChangeBrowsePosition(OPCBROWSEDIRECTION direction, LPCWSTR name) override
    {
        const std::u16string text = name ? name : u"";
        // The two versions report a move up from the root with different errors, so a browser
        // climbing to the root has to take either one as the sign that it has arrived.
        const HRESULT atRoot = m_space.version == 2 ? E_FAIL : E_INVALIDARG;
        switch (direction)
        {
        case OPC_BROWSE_UP:
            // The position stays untouched here, so a listing made after any number of such moves
            // still shows the place the server stood at.
            if (m_space.endlessUp)
                return ++m_space.upMoves < 1000000 ? S_OK : E_FAIL;
            if (m_position.empty())
                return atRoot;
            // Cuts the last part off: "Plant.Pump" becomes "Plant", and "Plant", which has no dot,
            // becomes the empty root position.
            m_position = m_position.find(u'.') == std::u16string::npos
                             ? std::u16string()
                             : m_position.substr(0, m_position.rfind(u'.'));
            return S_OK;
        case OPC_BROWSE_DOWN: {
            // From "Plant", going down to "Pump" gives "Plant.Pump"; from the root the name stands
            // alone without a dot. Only positions with an entry in the definition exist, so going
            // down to an item fails.
            const std::u16string below = m_position.empty() ? text : m_position + u"." + text;
            if (!m_space.nodes.count(below))
                return E_INVALIDARG;
            m_position = below;
            return S_OK;
        }
        // Here the name is a full position such as "Plant.Pump", not one relative to the current
        // place. An empty name leads to the root, as long as the definition has an entry for it.
        case OPC_BROWSE_TO:
            if (m_space.refuseDirect || !m_space.nodes.count(text))
                return E_INVALIDARG;
            m_position = text;
            return S_OK;
        }
        return E_INVALIDARG;
    }
    HRESULT BrowseOPCItemIDs(OPCBROWSETYPE type, LPCWSTR filter, VARTYPE dataType, DWORD rights,
                             LPENUMSTRING* enumerator) override
    {
        // Accepts only an unrestricted listing: an empty filter that is not null, no data type and
        // no access rights. Any other request fails, and the browser's listing with it.
        if (!filter || *filter || dataType != VT_EMPTY || rights != 0)
            return E_INVALIDARG;
        // A flat server lists the root entry wherever it stands. Branches are handed out when
        // asked for even then, which lets a test show that the browser leaves them out.
        const auto& here = m_space.nodes[m_space.flat ? u"" : m_position];
        *enumerator = new StringEnumerator(type == OPC_BRANCH ? here.second : here.first);
        return S_OK;
    }
    // The ID depends on the current position: "Flow" gives "Plant.Flow" while the server stands at
    // "Plant", but plain "Flow" at the root. The browser must therefore stand in the right branch
    // before it asks.
    HRESULT GetItemID(LPWSTR name, LPWSTR* itemId) override
    {
        if (m_space.unresolvable.count(name))
            return E_INVALIDARG;
        *itemId =
            TaskCopy(m_position.empty() || m_space.flat ? std::u16string(name) : m_position + u"." + name);
        return S_OK;
    }
    HRESULT BrowseAccessPaths(LPCWSTR, LPENUMSTRING*) override { return E_NOTIMPL; }

    HRESULT QueryAvailableProperties(LPWSTR, DWORD*, DWORD**, LPWSTR**, VARTYPE**) override
    {
        return E_NOTIMPL;
    }
    HRESULT GetItemProperties(LPWSTR itemId, DWORD count, DWORD* ids, VARIANT** data,
                              HRESULT** errors) override
    {
        // Exactly two properties in this order are served, data type (1) and access rights (5).
        // The values and errors below are laid out in the same order.
        if (count != 2 || ids[0] != 1 || ids[1] != 5)
            return E_INVALIDARG;
        if (m_space.valuesWithoutErrors)
        {
            *data = static_cast<VARIANT*>(CoTaskMemAlloc(2 * sizeof(VARIANT)));
            *errors = nullptr;
            for (int i = 0; i < 2; ++i)
            {
                VariantInit(&(*data)[i]);
                (*data)[i].vt = VT_UNKNOWN;
                (*data)[i].punkVal = m_space.valuesWithoutErrors;
                // Each value carries its own reference, which the receiver gives back by clearing
                // the variant. A receiver that drops the array without clearing leaves the
                // object's count too high.
                m_space.valuesWithoutErrors->AddRef();
            }
            return S_OK;
        }
        *data = static_cast<VARIANT*>(CoTaskMemAlloc(2 * sizeof(VARIANT)));
        *errors = static_cast<HRESULT*>(CoTaskMemAlloc(2 * sizeof(HRESULT)));
        VariantInit(&(*data)[0]);
        VariantInit(&(*data)[1]);
        // The data type comes as a 4-byte number and the rights as a 2-byte one: both are
        // converted. An item named "Bad" answers with per-property errors.
        (*data)[0].vt = VT_I4;
        (*data)[0].lVal = std::u16string(itemId).find(u"Bad") != std::u16string::npos ? 0 : VT_R8;
        (*data)[1].vt = VT_I2;
        (*data)[1].iVal = 3;
        // A bad item still has rights 3 in its value beside the error. The test expects 1 for it,
        // which shows that a value with a failed error code is not used.
        const bool bad = std::u16string(itemId).find(u"Bad") != std::u16string::npos;
        (*errors)[0] = bad ? E_FAIL : S_OK;
        (*errors)[1] = bad ? E_FAIL : S_OK;
        return S_OK;
    }
    HRESULT LookupItemIDs(LPWSTR, DWORD, DWORD*, LPWSTR**, HRESULT**) override { return E_NOTIMPL; }

private:
    // The definition is shared by all servers of a class, while the position belongs to one server
    // object; a new connection therefore starts at the root.
    SpaceDefinition& m_space;
    std::u16string m_position;
};

// Makes a new server for every CreateInstance, all of them on the same definition, which must
// outlive the calls made to them.
class FakeFactory final : public Counted<IClassFactory>
{
public:
    explicit FakeFactory(SpaceDefinition& space) : m_space(space) {}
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
        // The server is born with one reference held here, and QueryInterface adds one for the
        // caller. Releasing the first leaves the caller as sole owner, or deletes the server when
        // the interface was refused.
        auto* server = new FakeServer(m_space);
        const HRESULT hr = server->QueryInterface(iid, object);
        server->Release();
        return hr;
    }
    HRESULT LockServer(BOOL) override { return S_OK; }

private:
    SpaceDefinition& m_space;
};

// Takes the address as it stands, with no QueryInterface and no added reference. Only pointers
// that the browser hands out as its nodes may be passed in, and the caller's reference must keep
// them alive.
IBaseBrowserObject* AsNode(IUnknown* unknown)
{
    return static_cast<IBaseBrowserObject*>(static_cast<void*>(unknown));
}

// Keeps the low byte of each character, which is enough for the ASCII names used here. Null gives
// an empty string.
std::string Narrow(const char16_t* text)
{
    std::string result;
    for (; text && *text; ++text)
        result += static_cast<char>(*text);
    return result;
}

// Starts COM and the browser's root for each test and keeps what the helpers collect. A test body
// can use the node pointers from ServerNode and Children without releasing them, since m_kept
// holds a reference for each.
class AddressSpaceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
        m_root = korvo::browser::COPCBrowser::Create();
        // This is the reference that TearDown gives back.
        m_root->AddRef();
    }
    // Nodes go before the root and the class objects, and COM closes last because the steps before
    // it still need it. The definitions are locals of the test body and are gone by now, so a
    // fake's destructor must not read its definition.
    void TearDown() override
    {
        for (IUnknown* node : m_kept)
            node->Release();
        m_root->Release();
        for (DWORD cookie : m_cookies)
            CoRevokeClassObject(cookie);
        CoUninitialize();
    }
    // Makes a class available inside this process, so that creating it reaches the fake. The
    // definition is held by reference and has to outlive its use by the browser.
    void Serve(REFCLSID clsid, SpaceDefinition& space)
    {
        auto* factory = new FakeFactory(space);
        DWORD cookie = 0;
        ASSERT_EQ(CoRegisterClassObject(clsid, static_cast<IClassFactory*>(factory), CLSCTX_INPROC_SERVER,
                                        REGCLS_MULTIPLEUSE, &cookie),
                  S_OK);
        // The registration holds a reference of its own, so the local one is given up; the factory
        // lives until TearDown revokes the cookie.
        factory->Release();
        m_cookies.push_back(cookie);
    }
    // A server node on this computer, as GetBrowserObject makes it.
    IBaseBrowserObject* ServerNode(REFCLSID clsid)
    {
        // The text of a GUID is plain ASCII, so it can be widened character by character. The
        // ProgID below is the same for every class, as the tests tell the servers apart by class
        // ID.
        const std::string text = GuidToText(clsid).GetString();
        const std::u16string wide(text.begin(), text.end());
        BSTR classText = SysAllocString(wide.c_str());
        BSTR progId = SysAllocString(u"Fake.Server.1");
        IUnknown* made = nullptr;
        const std::string here = "\\\\" + LocalName();
        EXPECT_EQ(m_root->GetBrowserObject(here.c_str(), classText, progId, &made), S_OK);
        SysFreeString(classText);
        SysFreeString(progId);
        // The reference received from GetBrowserObject moves into m_kept. If the call failed, the
        // expectation above has reported it and null is returned.
        if (made)
            m_kept.push_back(made);
        return AsNode(made);
    }
    // Expands a node without asking for a refresh and returns its children in the order listed.
    // The pointers stay valid until m_kept is released, so they can be used after further
    // expansions.
    std::vector<IBaseBrowserObject*> Children(IBaseBrowserObject* node, HRESULT expected = S_OK)
    {
        DWORD count = 0;
        IEnumUnknown* enumerator = nullptr;
        EXPECT_EQ(node->EnumObjects(&count, &enumerator, FALSE), expected);
        std::vector<IBaseBrowserObject*> children;
        // An expansion that fails as expected gives no enumerator, and the result is then an empty
        // list.
        if (!enumerator)
            return children;
        IUnknown* child = nullptr;
        ULONG fetched = 0;
        // Asks for one child at a time, so the S_FALSE at the end never comes with a child that
        // would be lost. Each child's reference moves into m_kept.
        while (enumerator->Next(1, &child, &fetched) == S_OK)
        {
            m_kept.push_back(child);
            children.push_back(AsNode(child));
        }
        enumerator->Release();
        return children;
    }
    // "name=itemID" per child, branches marked with a slash.
    std::string Listing(IBaseBrowserObject* node, HRESULT expected = S_OK)
    {
        std::string text;
        for (IBaseBrowserObject* child : Children(node, expected))
        {
            // Both names come back as BSTRs owned by the caller, so they are freed below. The full
            // name has another pointer type and needs casts to be read and freed.
            LPWSTR name = nullptr;
            unsigned short* full = nullptr;
            child->GetObjectName(&name);
            child->GetFullObjectName(&full);
            BROWSEOBJECTTYPE type{};
            child->GetBrowseObjectType(&type, nullptr, nullptr);
            // Item Flow and branch Pump under Plant give "Flow=Plant.Flow Pump/=Plant.Pump". The
            // children's order is kept, so comparing the text checks the order as well.
            text += (text.empty() ? "" : " ") + Narrow(name) + (type == BOT_BRANCH ? "/" : "") + "=" +
                    Narrow(reinterpret_cast<char16_t*>(full));
            SysFreeString(name);
            SysFreeString(reinterpret_cast<BSTR>(full));
        }
        return text;
    }
    // "name|description|value" per property of the node, "-" for none.
    static std::string Properties(IBaseBrowserObject* item)
    {
        // The node remembers how far its properties were read, so reading starts over from the
        // first one here.
        EXPECT_EQ(item->ResetProperty(), S_OK);
        std::string text;
        for (;;)
        {
            DWORD id = 0;
            LPWSTR name = nullptr;
            LPWSTR description = nullptr;
            VARIANT value;
            VariantInit(&value);
            const HRESULT hr = item->NextProperty(&id, &name, &description, &value);
            // S_FALSE is the regular end. Any other code also ends the loop, so that it cannot run
            // on, but fails the test.
            if (hr != S_OK)
            {
                EXPECT_EQ(hr, S_FALSE);
                break;
            }
            std::string shown = "-";
            // Only these types and an empty value are expected; another type still appears as "-"
            // but fails the test. The text does not tell a 2-byte number from a 4-byte one.
            if (value.vt == VT_BSTR)
                shown = Narrow(value.bstrVal);
            else if (value.vt == VT_I2)
                shown = std::to_string(value.iVal);
            else if (value.vt == VT_I4)
                shown = std::to_string(value.lVal);
            else
                EXPECT_EQ(value.vt, VT_EMPTY);
            text += (text.empty() ? "" : " ") + Narrow(name) + "|" + Narrow(description) + "|" + shown;
            SysFreeString(name);
            SysFreeString(description);
            VariantClear(&value);
        }
        return text;
    }
    static std::string LocalName()
    {
        char name[32] = {};
        DWORD size = sizeof name;
        GetComputerName(name, &size);
        return name;
    }

    korvo::browser::COPCBrowser* m_root = nullptr;
    // Each entry stands for one reference. The same node may appear several times after repeated
    // expansions, and is then released as many times.
    std::vector<IUnknown*> m_kept;
    std::vector<DWORD> m_cookies;
};

// The root holds item Top and branches Plant and Lab; Plant holds Flow, Level and branch Pump;
// Pump holds Speed and Ghost. Keys are full positions with dots, and each pair lists the items
// first, then the branches.
SpaceDefinition Tree(int version, bool refuseDirect)
{
    SpaceDefinition space;
    space.version = version;
    space.refuseDirect = refuseDirect;
    space.nodes[u""] = {{u"Top"}, {u"Plant", u"Lab"}};
    space.nodes[u"Plant"] = {{u"Flow", u"Level"}, {u"Pump"}};
    space.nodes[u"Plant.Pump"] = {{u"Speed", u"Ghost"}, {}};
    // The empty branch needs its entry too: without it the server would refuse to move to "Lab"
    // and the expansion would fail instead of listing nothing.
    space.nodes[u"Lab"] = {{}, {}};
    space.unresolvable = {u"Ghost"};
    return space;
}
} // namespace

TEST_F(AddressSpaceTest, ServersListItemsBeforeBranchesAndWalkTheirTrees)
{
    SpaceDefinition flat;
    flat.flat = true;
    flat.version = 1;
    // The branch is there to be left out; if the browser asked a flat server for branches, it
    // would show up in the listing.
    flat.nodes[u""] = {{u"A.X", u"A.Y", u"B"}, {u"ignored"}};
    SpaceDefinition tree10 = Tree(1, true);
    SpaceDefinition tree20 = Tree(2, false);
    Serve(kFlatServer, flat);
    Serve(kTreeServer10, tree10);
    Serve(kTreeServer20, tree20);

    EXPECT_EQ(Listing(ServerNode(kFlatServer)), "A.X=A.X A.Y=A.Y B=B") << "a flat server has items only";

    struct Case
    {
        const char* what;
        CLSID clsid;
        SpaceDefinition* space;
    };
    // Both servers have the same tree, so the same listings must come out however the browser
    // reaches a position. The second refuses direct positioning and reports the root with the
    // other error.
    const Case cases[] = {{"2.0, positioned directly", kTreeServer20, &tree20},
                          {"1.0, up to the root and down by names", kTreeServer10, &tree10}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        IBaseBrowserObject* server = ServerNode(c.clsid);
        EXPECT_EQ(Listing(server), "Top=Top Plant/=Plant Lab/=Lab");
        // Items come before branches, so index 0 is Top, 1 is Plant and 2 is Lab. In Plant's list
        // below, Pump follows Flow and Level at index 2.
        const auto top = Children(server);
        EXPECT_EQ(Listing(top[1]), "Flow=Plant.Flow Level=Plant.Level Pump/=Plant.Pump");
        EXPECT_EQ(Listing(top[2]), "") << "an empty branch";
        // Expanding Lab moved the server's position; a deeper branch still finds its place.
        const auto plant = Children(top[1]);
        EXPECT_EQ(Listing(plant[2]), "Speed=Plant.Pump.Speed Ghost=Ghost") << "an unresolved ID is its name";
        // A refreshed server lists its root again.
        DWORD count = 0;
        IEnumUnknown* enumerator = nullptr;
        ASSERT_EQ(server->EnumObjects(&count, &enumerator, TRUE), S_OK);
        EXPECT_EQ(count, 3u);
        enumerator->Release();

        // The server was expanded several times and refreshed once by now, yet it must have been
        // probed a single time.
        EXPECT_EQ(c.space->groupsAdded, std::vector<std::u16string>{u"DUMMY"}) << "one probe per server";
        EXPECT_TRUE(c.space->probeAsExpected);
        EXPECT_EQ(c.space->groupsLive, 0) << "the probe group is removed";

        // 7 is neither TRUE nor FALSE, so a call that returns S_OK without writing its answer is
        // noticed.
        LONG has = 7;
        EXPECT_EQ(top[1]->HasChildren(&has), S_OK);
        EXPECT_EQ(has, TRUE);
        EXPECT_EQ(top[0]->HasChildren(&has), S_OK);
        EXPECT_EQ(has, FALSE);
        EXPECT_EQ(top[0]->HasChildren(nullptr), E_INVALIDARG);
        EXPECT_EQ(server->HasChildren(&has), E_NOTIMPL);
        EXPECT_TRUE(Children(top[0]).empty()) << "an item's enumerator is empty";
    }
}

TEST_F(AddressSpaceTest, ItemProperties)
{
    SpaceDefinition withProperties = Tree(2, false);
    withProperties.itemProperties = true;
    // Added behind Top among the root's items, which gives it index 1 in the listing; the second
    // case below relies on that.
    withProperties.nodes[u""].first.push_back(u"Bad");
    SpaceDefinition without = Tree(1, false);
    Serve(kTreeServer20, withProperties);
    Serve(kTreeServer10, without);

    struct Case
    {
        const char* what;
        CLSID clsid;
        size_t item;
        std::string expected;
    };
    // Type 5 is VT_R8 as the fake returns it and 3 is its access rights. The defaults are 0 and 1,
    // both different from the served values, so a text shows which of the two was used.
    const Case cases[] = {
        {"read and converted", kTreeServer20, 0,
         "ItemID|Full Item ID|Top Datatype|Item Canonical DataType|5 "
         "Rights|Item Access Rights|3 HiEU|Item High EU|- LoEU|Item Low EU|-"},
        {"failed reads keep the defaults", kTreeServer20, 1,
         "ItemID|Full Item ID|Bad Datatype|Item Canonical DataType|0 "
         "Rights|Item Access Rights|1 HiEU|Item High EU|- LoEU|Item Low EU|-"},
        {"no property interface: the defaults", kTreeServer10, 0,
         "ItemID|Full Item ID|Top Datatype|Item Canonical DataType|0 Rights|Item Access Rights|1 HiEU|Item "
         "High "
         "EU|- LoEU|Item Low EU|-"},
    };
    // Each round makes a new server node, so nothing read for one case carries over to the next.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        IBaseBrowserObject* item = Children(ServerNode(c.clsid))[c.item];
        EXPECT_EQ(Properties(item), c.expected);
    }
}

// A server that answers the item properties with values but without their errors (as a server
// on the network may): the values are not taken, and the browser keeps nothing they hold.
TEST_F(AddressSpaceTest, PropertyValuesWithoutTheirErrorsAreFreedNotTaken)
{
    class HandedOut final : public Counted<IUnknown>
    {
    public:
        HRESULT QueryInterface(REFIID iid, void** object) override
        {
            *object = iid == IID_IUnknown ? static_cast<IUnknown*>(this) : nullptr;
            if (!*object)
                return E_NOINTERFACE;
            AddRef();
            return S_OK;
        }
        // Lets the test read the reference count directly instead of deriving it from Release.
        ULONG Count() const { return m_refs; }
    };
    auto* handed = new HandedOut;
    SpaceDefinition space = Tree(2, false);
    space.itemProperties = true;
    space.valuesWithoutErrors = handed;
    Serve(kTreeServer20, space);
    IBaseBrowserObject* item = Children(ServerNode(kTreeServer20))[0];
    EXPECT_EQ(Properties(item), "ItemID|Full Item ID|Top Datatype|Item Canonical DataType|0 "
                                "Rights|Item Access Rights|1 HiEU|Item High EU|- LoEU|Item Low EU|-");
    // The count starts at 1 for the test itself, and the server adds one for each of the two
    // values. Only if both were cleared is it back at 1; a value left uncleared would leave it
    // higher.
    EXPECT_EQ(handed->Count(), 1u) << "the server's values were not let go";
    handed->Release();
}

// A server that answers every move up with success (as a broken or hostile one may) is climbed
// a bounded number of levels: its root is listed from where it stands, and a branch that needs
// the root to be found is refused instead of the browser climbing for ever.
TEST_F(AddressSpaceTest, AServerWithoutARootIsNotClimbedForEver)
{
    // Direct positioning is refused as well, which leaves climbing as the browser's way to the
    // root.
    SpaceDefinition space = Tree(1, true);
    space.endlessUp = true;
    Serve(kTreeServer10, space);
    IBaseBrowserObject* server = ServerNode(kTreeServer10);
    EXPECT_EQ(Listing(server), "Top=Top Plant/=Plant Lab/=Lab");
    // The counter runs on through the whole test, so the moves for the root listing are noted here
    // and subtracted when the branch is checked.
    const int rootMoves = space.upMoves;
    // Well below the million moves after which the fake gives up, so the limit that is met must be
    // the browser's own.
    EXPECT_LE(rootMoves, 1000);
    IBaseBrowserObject* plant = Children(server)[1];
    // The root listing could be made from where the server stands, but Plant has to be found from
    // a known root, so its expansion reports an error.
    EXPECT_TRUE(Children(plant, E_FAIL).empty());
    EXPECT_LE(space.upMoves - rootMoves, 1000);
}

TEST_F(AddressSpaceTest, FailuresOfServersAndOfTreesGoneAway)
{
    // A class nobody serves: the failure comes back and the next expansion tries again.
    IBaseBrowserObject* missing = ServerNode(kFlatServer);
    // Nothing is registered for the class yet. The same node is used again below once the class is
    // served, which shows that the failure was not remembered.
    Children(missing, REGDB_E_CLASSNOTREG);
    SpaceDefinition flat;
    flat.flat = true;
    flat.nodes[u""] = {{u"A"}, {}};
    Serve(kFlatServer, flat);
    EXPECT_EQ(Listing(missing), "A=A");

    // A branch kept after its server is gone cannot be expanded, and has no way up.
    SpaceDefinition tree = Tree(2, false);
    Serve(kTreeServer20, tree);
    IBaseBrowserObject* server = ServerNode(kTreeServer20);
    IBaseBrowserObject* plant = Children(server)[1];
    // An extra reference for the test, because the loop below gives up the one in m_kept along
    // with those of the server and its other children.
    plant->AddRef();
    for (IUnknown* node : m_kept)
        node->Release();
    // The references are gone, so the list must be emptied or TearDown would release the same
    // nodes again.
    m_kept.clear();
    DWORD count = 0;
    IEnumUnknown* enumerator = nullptr;
    EXPECT_EQ(plant->EnumObjects(&count, &enumerator, FALSE), E_FAIL);
    // Starts as a pointer that is not null, so the check below proves that GetParent cleared it
    // rather than left it alone.
    IUnknown* parent = reinterpret_cast<IUnknown*>(0x1);
    EXPECT_EQ(plant->GetParent(&parent), S_FALSE);
    EXPECT_EQ(parent, nullptr);
    plant->Release();
}

namespace
{
constexpr CLSID kHistorian{0x5A0E1D04, 0x1111, 0x4222, {0x83, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x14}};
constexpr CLSID kEventServer{0x5A0E1D05, 0x1111, 0x4222, {0x83, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x15}};

// What a fake historian holds and what was asked of it.
struct HistoryDefinition
{
    std::vector<std::u16string> items;
    std::set<std::u16string> unresolvable;
    // A failing code here makes CreateBrowse return it without a browser.
    HRESULT createBrowse = S_OK;

    // Raised by each historian constructed and not lowered again, so it counts the connections
    // ever made, not the open ones.
    int connections = 0;
    bool browseAsExpected = true;
};

// Plays the historian and its browser in one object. The browser part is not reachable by
// QueryInterface, only through CreateBrowse, so a test that lists items has gone through that
// call.
class FakeHistorian final : public Counted<IOPCHDA_Server, IOPCHDA_Browser>
{
public:
    explicit FakeHistorian(HistoryDefinition& history) : m_history(history) { ++m_history.connections; }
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
    HRESULT CreateBrowse(DWORD count, DWORD*, OPCHDA_OPERATORCODES*, VARIANT* filter,
                         IOPCHDA_Browser** browser, HRESULT** errors) override
    {
        *browser = nullptr;
        // Expects no attribute filters, but still a filter pointer to an empty variant. As with
        // the probe group, one unexpected call leaves the flag false.
        m_history.browseAsExpected =
            m_history.browseAsExpected && count == 0 && filter && filter->vt == VT_EMPTY;
        // The error array comes even without filters: the caller frees it.
        *errors = static_cast<HRESULT*>(CoTaskMemAlloc(sizeof(HRESULT)));
        if (FAILED(m_history.createBrowse))
            return m_history.createBrowse;
        *browser = static_cast<IOPCHDA_Browser*>(this);
        // The browser is this same object, so the caller gets one more reference to it and
        // releases it apart from the server.
        AddRef();
        return S_OK;
    }

    HRESULT GetEnum(OPCHDA_BROWSETYPE type, LPENUMSTRING* enumerator) override
    {
        // Only the flat listing of items is served; a request for branches or for the items of one
        // level fails.
        if (type != OPCHDA_FLAT)
            return E_INVALIDARG;
        *enumerator = new StringEnumerator(m_history.items);
        return S_OK;
    }
    HRESULT ChangeBrowsePosition(OPCHDA_BROWSEDIRECTION, LPCWSTR) override { return E_NOTIMPL; }
    // The prefix makes the ID differ from the name: "Flow" gives "Historian.Flow". A listing thus
    // shows whether the ID was asked for or the name was used in its place.
    HRESULT GetItemID(LPCWSTR node, LPWSTR* itemId) override
    {
        if (m_history.unresolvable.count(node))
            return E_INVALIDARG;
        *itemId = TaskCopy(u"Historian." + std::u16string(node));
        return S_OK;
    }
    HRESULT GetBranchPosition(LPWSTR*) override { return E_NOTIMPL; }

private:
    HistoryDefinition& m_history;
};

// An event server answers only its own interface; nothing of it is called.
class FakeEventServer final : public Counted<IOPCEventServer>
{
public:
    // Only counts the connection. The reference is not kept, so the counter is not touched after
    // construction.
    explicit FakeEventServer(int& connections) { ++connections; }
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        *object =
            iid == IID_IUnknown || iid == IID_IOPCEventServer ? static_cast<IOPCEventServer*>(this) : nullptr;
        if (!*object)
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    HRESULT GetStatus(OPCEVENTSERVERSTATUS**) override { return E_NOTIMPL; }
    HRESULT CreateEventSubscription(BOOL, DWORD, DWORD, DWORD, REFIID, LPUNKNOWN*, DWORD*, DWORD*) override
    {
        return E_NOTIMPL;
    }
    HRESULT QueryAvailableFilters(DWORD*) override { return E_NOTIMPL; }
    HRESULT QueryEventCategories(DWORD, DWORD*, DWORD**, LPWSTR**) override { return E_NOTIMPL; }
    HRESULT QueryConditionNames(DWORD, DWORD*, LPWSTR**) override { return E_NOTIMPL; }
    HRESULT QuerySubConditionNames(LPWSTR, DWORD*, LPWSTR**) override { return E_NOTIMPL; }
    HRESULT QuerySourceConditions(LPWSTR, DWORD*, LPWSTR**) override { return E_NOTIMPL; }
    HRESULT QueryEventAttributes(DWORD, DWORD*, DWORD**, LPWSTR**, VARTYPE**) override { return E_NOTIMPL; }
    HRESULT TranslateToItemIDs(LPWSTR, DWORD, LPWSTR, LPWSTR, DWORD, DWORD*, LPWSTR**, LPWSTR**,
                               CLSID**) override
    {
        return E_NOTIMPL;
    }
    HRESULT GetConditionState(LPWSTR, LPWSTR, DWORD, DWORD*, OPCCONDITIONSTATE**) override
    {
        return E_NOTIMPL;
    }
    HRESULT EnableConditionByArea(DWORD, LPWSTR*) override { return E_NOTIMPL; }
    HRESULT EnableConditionBySource(DWORD, LPWSTR*) override { return E_NOTIMPL; }
    HRESULT DisableConditionByArea(DWORD, LPWSTR*) override { return E_NOTIMPL; }
    HRESULT DisableConditionBySource(DWORD, LPWSTR*) override { return E_NOTIMPL; }
    HRESULT AckCondition(DWORD, LPWSTR, LPWSTR, LPWSTR*, LPWSTR*, FILETIME*, DWORD*, HRESULT**) override
    {
        return E_NOTIMPL;
    }
    HRESULT CreateAreaBrowser(REFIID, LPUNKNOWN*) override { return E_NOTIMPL; }
};

// A class object that makes its servers with a function.
class MakingFactory final : public Counted<IClassFactory>
{
public:
    // The function must return an object that carries one reference, which CreateInstance takes
    // over.
    explicit MakingFactory(std::function<IUnknown*()> make) : m_make(std::move(make)) {}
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
        // Works as in FakeFactory: the caller's reference comes from QueryInterface and the one
        // from the function is dropped, which deletes the server if the interface is refused.
        IUnknown* server = m_make();
        const HRESULT hr = server->QueryInterface(iid, object);
        server->Release();
        return hr;
    }
    HRESULT LockServer(BOOL) override { return S_OK; }

private:
    std::function<IUnknown*()> m_make;
};

// Historians and event servers are found in their categories on this computer.
class HistoryEventTest : public AddressSpaceTest
{
protected:
    // Registers the two classes after the base fixture has started COM. This makes them findable
    // by category; it does not make them run, which is left to ServeWith.
    void SetUp() override
    {
        AddressSpaceTest::SetUp();
        const struct
        {
            CLSID clsid;
            const char* progId;
            CATID category;
        } classes[] = {{kHistorian, "Fake.Historian.1", CATID_OPCHDAServer10},
                       {kEventServer, "Fake.Events.1", CATID_OPCAEServer10}};
        for (const auto& entry : classes)
        {
            ClassRegistration registration;
            registration.clsid = entry.clsid;
            registration.description = entry.progId;
            registration.progId = entry.progId;
            // No class object is registered at first, so creating a server goes to this program.
            // The event server test relies on it failing to start.
            registration.localServer = "/opt/fake/server";
            registration.categories = {entry.category};
            ASSERT_EQ(RegisterClassEntries(registration), S_OK);
        }
    }
    // The entries are removed while COM is still open, as the base fixture closes it at the end of
    // its own TearDown.
    void TearDown() override
    {
        UnregisterClassEntries(kHistorian);
        UnregisterClassEntries(kEventServer);
        AddressSpaceTest::TearDown();
    }
    // Like Serve, but the servers come from a function. What the function captures by reference
    // has to outlive its calls.
    void ServeWith(REFCLSID clsid, std::function<IUnknown*()> make)
    {
        auto* factory = new MakingFactory(std::move(make));
        DWORD cookie = 0;
        ASSERT_EQ(CoRegisterClassObject(clsid, static_cast<IClassFactory*>(factory), CLSCTX_INPROC_SERVER,
                                        REGCLS_MULTIPLEUSE, &cookie),
                  S_OK);
        factory->Release();
        m_cookies.push_back(cookie);
    }
    // The one server of this computer's category (2 events, 3 historians).
    IBaseBrowserObject* CategoryServer(size_t category)
    {
        // Relies on the order of the browser's own lists: the root's second child is this
        // computer, and `category` is an index into the computer's children.
        IBaseBrowserObject* computer = Children(m_root)[1];
        const auto servers = Children(Children(computer)[category]);
        // Exactly one server is expected, so another class registered in the same category on the
        // computer running the test would make it fail.
        EXPECT_EQ(servers.size(), 1u);
        return servers.empty() ? nullptr : servers[0];
    }
};
} // namespace

TEST_F(HistoryEventTest, HistorianListsItsItemsFlatUnderItself)
{
    HistoryDefinition history;
    history.items = {u"Flow", u"Level", u"Lost"};
    history.unresolvable = {u"Lost"};
    // A historian has two IUnknown bases, one for each interface. The cast to IOPCHDA_Server picks
    // one, without which the conversion to IUnknown would be ambiguous.
    ServeWith(kHistorian, [&history] { return static_cast<IOPCHDA_Server*>(new FakeHistorian(history)); });

    IBaseBrowserObject* server = CategoryServer(3);
    ASSERT_NE(server, nullptr);
    BROWSEOBJECTTYPE type{};
    BROWSEOBJECTSUBTYPE subtype{};
    server->GetBrowseObjectType(&type, &subtype, nullptr);
    EXPECT_EQ(type, BOT_SERVER);
    EXPECT_EQ(subtype, BOST_HDA);
    EXPECT_EQ(Listing(server), "Flow=Historian.Flow Level=Historian.Level Lost=Lost")
        << "items only, an unresolved ID is the name";
    EXPECT_TRUE(history.browseAsExpected) << "a browser without attribute filters";

    const auto items = Children(server);
    ASSERT_EQ(items.size(), 3u);
    items[0]->GetBrowseObjectType(&type, &subtype, nullptr);
    EXPECT_EQ(type, BOT_ITEM);
    EXPECT_EQ(subtype, BOST_HDA);
    LONG has = 7;
    EXPECT_EQ(items[0]->HasChildren(&has), S_OK);
    EXPECT_EQ(has, FALSE);
    EXPECT_TRUE(Children(items[0]).empty());
    IUnknown* parent = nullptr;
    ASSERT_EQ(items[1]->GetParent(&parent), S_OK) << "an item's parent is its server";
    // Compares addresses, so the parent must be the very node that was expanded, not another one
    // for the same server. GetParent adds a reference, which is released next.
    EXPECT_EQ(parent, static_cast<IUnknown*>(server));
    parent->Release();

    // A refresh lists again over the same connection.
    DWORD count = 0;
    IEnumUnknown* enumerator = nullptr;
    // TRUE asks for a new listing instead of the children already held; the connection count below
    // shows that no second server was made for it.
    ASSERT_EQ(server->EnumObjects(&count, &enumerator, TRUE), S_OK);
    EXPECT_EQ(count, 3u);
    enumerator->Release();
    EXPECT_EQ(history.connections, 1);
}

TEST_F(HistoryEventTest, HistorianWithoutBrowserAndEventServers)
{
    HistoryDefinition refusing;
    refusing.items = {u"Flow"};
    // Any failing code would do; a distinctive one shows below that the expansion passes on the
    // historian's own error instead of a general one.
    refusing.createBrowse = E_OUTOFMEMORY;
    ServeWith(kHistorian, [&refusing] { return static_cast<IOPCHDA_Server*>(new FakeHistorian(refusing)); });
    IBaseBrowserObject* historian = CategoryServer(3);
    ASSERT_NE(historian, nullptr);
    EXPECT_EQ(Listing(historian, E_OUTOFMEMORY), "")
        << "a historian that gives no browser fails its expansion";

    // An event server whose program cannot start: the failure comes back and the next
    // expansion tries again.
    IBaseBrowserObject* events = CategoryServer(2);
    ASSERT_NE(events, nullptr);
    BROWSEOBJECTTYPE type{};
    BROWSEOBJECTSUBTYPE subtype{};
    events->GetBrowseObjectType(&type, &subtype, nullptr);
    EXPECT_EQ(subtype, BOST_AE);
    // Without a class object in this process the registered program would have to be started, and
    // that fails. Once ServeWith has run, the same node connects to the fake.
    EXPECT_EQ(Listing(events, CO_E_SERVER_EXEC_FAILURE), "");
    int connections = 0;
    ServeWith(kEventServer,
              [&connections] { return static_cast<IOPCEventServer*>(new FakeEventServer(connections)); });
    EXPECT_EQ(Listing(events), "") << "connected, with no children";
    // A value other than 0, so the check below shows that the refresh wrote the count itself.
    DWORD count = 7;
    IEnumUnknown* enumerator = nullptr;
    ASSERT_EQ(events->EnumObjects(&count, &enumerator, TRUE), S_OK);
    EXPECT_EQ(count, 0u);
    enumerator->Release();
    EXPECT_EQ(connections, 1) << "connected once";
}

TEST_F(AddressSpaceTest, ExpansionStopsPastAMillionChildren)
{
    // A server gone wrong answers without end; a million children is the most a node takes.
    SpaceDefinition flat;
    flat.flat = true;
    flat.version = 1;
    // The servers read the definition by reference, so names added or removed through this
    // reference later in the test show up in the next listing.
    auto& names = flat.nodes[u""].first;
    // Makes room for the million names and the extra one added further down, so the vector does
    // not have to move them.
    names.reserve(1000001);
    for (int i = 0; i < 1000000; ++i)
    {
        const std::string digits = std::to_string(i);
        names.emplace_back(digits.begin(), digits.end());
    }
    Serve(kFlatServer, flat);
    IBaseBrowserObject* server = ServerNode(kFlatServer);
    DWORD count = 0;
    IEnumUnknown* enumerator = nullptr;
    ASSERT_EQ(server->EnumObjects(&count, &enumerator, FALSE), S_OK);
    EXPECT_EQ(count, 1000000u) << "a million is still listed";
    enumerator->Release();

    names.emplace_back(u"one more");
    // Neither null nor usable, so the check below proves that the failing call cleared it. The
    // count still holds a million from the first listing and is tested for 0 in the same way.
    enumerator = reinterpret_cast<IEnumUnknown*>(0x1);
    // The node already holds a million children, so only a refresh makes it list again and meet
    // the extra name.
    EXPECT_EQ(server->EnumObjects(&count, &enumerator, TRUE), E_OUTOFMEMORY);
    EXPECT_EQ(count, 0u) << "the children made are released";
    EXPECT_EQ(enumerator, nullptr);
    // Leaves "0" and "1". The next call does not ask for a refresh and still has to list both,
    // which shows that the failed expansion was not kept as a result.
    names.resize(2);
    ASSERT_EQ(server->EnumObjects(&count, &enumerator, FALSE), S_OK) << "the next expansion tries again";
    EXPECT_EQ(count, 2u);
    enumerator->Release();
}

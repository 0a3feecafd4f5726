// The OPC server's objects as a client in another apartment of the process sees them: the
// server object's interfaces and status, groups (names, duplicates, removal with and without
// force, clones), items (adding, validating, states, handles, types), the enumerators and the
// browser of flat item IDs.
#include "tests/korvo/comm/opc/OpcTestServer.h"

#include "platform/com/Enumerators.h"
#include "platform/com/Persist.h"

using namespace korvo::test;

namespace
{
// Reads the name through GetState, which fills all eight values at once; a null name pointer is
// refused with E_INVALIDARG, as SetStateRevisesRatesAndKeepsTheRest checks. The reference taken
// here is given back, so the caller's hold on the group is unchanged.
std::u16string GroupName(IUnknown* group)
{
    IOPCGroupStateMgt* state = nullptr;
    EXPECT_EQ(group->QueryInterface(IID_IOPCGroupStateMgt, reinterpret_cast<void**>(&state)), S_OK);
    DWORD rate = 0;
    BOOL active = FALSE;
    LPWSTR name = nullptr;
    LONG bias = 0;
    FLOAT deadband = 0;
    DWORD locale = 0;
    OPCHANDLE client = 0, server = 0;
    EXPECT_EQ(state->GetState(&rate, &active, &name, &bias, &deadband, &locale, &client, &server), S_OK);
    // The text is copied before it is freed, because the server hands it over as task memory that
    // the caller owns.
    std::u16string result = name ? name : u"";
    CoTaskMemFree(name);
    state->Release();
    return result;
}

// Drains the enumerator one text at a time until Next stops answering S_OK, freeing each text
// after copying it. The enumerator is left at its end and still belongs to the caller, so a second
// pass needs a Reset first.
std::vector<std::u16string> Strings(IEnumString* strings)
{
    std::vector<std::u16string> result;
    LPOLESTR text = nullptr;
    ULONG fetched = 0;
    while (strings->Next(1, &text, &fetched) == S_OK)
    {
        result.emplace_back(text);
        CoTaskMemFree(text);
    }
    return result;
}
} // namespace

// Adds nothing to the fixture but a name for the tests. Each test starts from a fresh handler and
// a project that is loaded, not in run mode, and holds Level, Flow and Name.
class OpcServerObjectTest : public OpcServerTest
{};

TEST_F(OpcServerObjectTest, TheServerObjectOffersTheInterfacesOfItsVersion)
{
    IOPCServer* server = Hold(Connect());
    ASSERT_NE(server, nullptr);
    EXPECT_EQ(m_handler->GetLiveServerObjectCount(), 1);
    // A client chooses its way of working by which interfaces it can query, so offering one of
    // these by mistake would lead it to calls this server object does not serve.
    for (const IID* iid : {&IID_IOPCServerPublicGroups, &IID_IOPCCommon, &IID_IOPCItemProperties,
                           &IID_IConnectionPointContainer, &IID_IOPCAsyncIO2, &IID_IOPCDataCallback})
    {
        IUnknown* none = nullptr;
        EXPECT_EQ(server->QueryInterface(*iid, reinterpret_cast<void**>(&none)), E_NOINTERFACE);
    }
    // Persistence does nothing.
    As<IOPCBrowseServerAddressSpace>(server, IID_IOPCBrowseServerAddressSpace);
    // As puts the queried reference into m_held, so TearDown releases it and the test must not.
    auto* persist = As<IPersistFile>(server, IID_IPersistFile);
    EXPECT_EQ(persist->IsDirty(), S_OK);
    EXPECT_EQ(persist->Load(u"/x", 0), S_OK);
    auto* groups = As<IEnumUnknown>(server, IID_IEnumUnknown);
    IUnknown* element = nullptr;
    // Starting at 9 shows that Next itself writes the 0 when there is no group to return.
    ULONG fetched = 9;
    EXPECT_EQ(groups->Next(1, &element, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 0u);

    // The status: the handler's start time and state, the vendor text, every 32 bits of band.
    OPCSERVERSTATUS* status = nullptr;
    ASSERT_EQ(server->GetStatus(&status), S_OK);
    // The project is loaded but m_running is still false, which is reported as suspended and not
    // as missing configuration.
    EXPECT_EQ(status->dwServerState, OPC_STATUS_SUSPENDED);
    EXPECT_EQ(status->dwGroupCount, 0u);
    EXPECT_EQ(status->dwBandWidth, 0xFFFFFFFFu);
    EXPECT_EQ(status->ftStartTime.dwLowDateTime, m_handler->GetStartTime().dwLowDateTime);
    EXPECT_EQ(status->wMajorVersion, m_handler->GetMajorVersion());
    EXPECT_EQ(std::u16string(status->szVendorInfo), u"OPC Server by Halm, Ltd.");
    // The vendor text is an allocation of its own, reached through the structure, so it has to be
    // freed before the structure is.
    CoTaskMemFree(status->szVendorInfo);
    CoTaskMemFree(status);
    m_project.m_running = true;
    ASSERT_EQ(server->GetStatus(&status), S_OK);
    EXPECT_EQ(status->dwServerState, OPC_STATUS_RUNNING);
    CoTaskMemFree(status->szVendorInfo);
    CoTaskMemFree(status);
    // m_running stays true here, so the NOCONFIG below proves that a missing project outranks run
    // mode when the state is chosen.
    m_project.m_loaded = false;
    ASSERT_EQ(server->GetStatus(&status), S_OK);
    EXPECT_EQ(status->dwServerState, OPC_STATUS_NOCONFIG);
    CoTaskMemFree(status->szVendorInfo);
    CoTaskMemFree(status);

    // An error text from the system's messages.
    LPWSTR text = nullptr;
    EXPECT_EQ(server->GetErrorString(E_OUTOFMEMORY, 0, &text), S_OK);
    ASSERT_NE(text, nullptr);
    // The wording depends on the system's language, so the test asks no more than that there is
    // some text.
    EXPECT_FALSE(std::u16string(text).empty());
    CoTaskMemFree(text);
}

TEST_F(OpcServerObjectTest, GroupNamesAndDuplicates)
{
    IOPCServer* server = Hold(Connect());
    OPCHANDLE h1 = 0, h2 = 0, h3 = 0;
    // A null name and an empty one both ask the server to make up a name. The helper keeps the two
    // apart: it passes a null pointer for nullptr and an empty text for "".
    IOPCItemMgt* g1 = AddGroup(server, nullptr, TRUE, 50, &h1);
    IOPCItemMgt* g2 = AddGroup(server, "", TRUE, 50, &h2);
    EXPECT_EQ(GroupName(g1), u"Group1");
    EXPECT_EQ(GroupName(g2), u"Group2");
    EXPECT_NE(h1, h2);

    // A taken name is refused.
    OPCHANDLE handle = 0;
    DWORD revised = 0;
    IUnknown* none = nullptr;
    EXPECT_EQ(server->AddGroup(u"Group2", TRUE, 50, 1, nullptr, nullptr, 0, &handle, &revised,
                               IID_IOPCItemMgt, &none),
              OPC_E_DUPLICATENAME);
    EXPECT_EQ(none, nullptr);

    // Removed without force and still held: invisible, its name free again.
    EXPECT_EQ(server->RemoveGroup(h1, FALSE), S_OK);
    // The handle is dead after the first removal, although m_held still keeps the group object g1
    // alive.
    EXPECT_EQ(server->RemoveGroup(h1, FALSE), E_FAIL);
    IUnknown* found = nullptr;
    EXPECT_EQ(server->GetGroupByName(u"Group1", IID_IUnknown, &found), E_FAIL);
    // The new group gets Group1 and not Group3: a number given up by a removed group is used
    // again, even while a client still holds the old group.
    IOPCItemMgt* again = AddGroup(server, nullptr, TRUE, 50, &h3);
    EXPECT_EQ(GroupName(again), u"Group1");
    OPCSERVERSTATUS* status = nullptr;
    ASSERT_EQ(server->GetStatus(&status), S_OK);
    // Counts Group2 and the new Group1. The removed group that the client still holds is not
    // counted.
    EXPECT_EQ(status->dwGroupCount, 2u);
    CoTaskMemFree(status->szVendorInfo);
    CoTaskMemFree(status);

    EXPECT_EQ(server->GetGroupByName(u"Group2", IID_IOPCGroupStateMgt, &found), S_OK);
    found->Release();
    IUnknown* enumerator = nullptr;
    ASSERT_EQ(server->CreateGroupEnumerator(OPC_ENUM_ALL, IID_IEnumString, &enumerator), S_OK);
    // The cast goes through void because the pointer already is the requested interface, merely
    // typed as IUnknown. The reused name comes last, so the list is not sorted by name.
    EXPECT_EQ(Strings(static_cast<IEnumString*>(static_cast<void*>(enumerator))),
              (std::vector<std::u16string>{u"Group2", u"Group1"}));
    enumerator->Release();
    // Public scopes list nothing; only the two enumerator interfaces are made.
    for (OPCENUMSCOPE scope : {OPC_ENUM_PUBLIC, OPC_ENUM_PUBLIC_CONNECTIONS, static_cast<OPCENUMSCOPE>(99)})
    {
        // S_FALSE still comes with an enumerator, an empty one, which the caller has to release.
        // An unknown scope such as 99 is treated like the public ones and is not an error.
        EXPECT_EQ(server->CreateGroupEnumerator(scope, IID_IEnumUnknown, &enumerator), S_FALSE);
        enumerator->Release();
    }
    // These scopes do cover the groups of this server object, so they answer S_OK while it has
    // any.
    for (OPCENUMSCOPE scope : {OPC_ENUM_PRIVATE_CONNECTIONS, OPC_ENUM_ALL_CONNECTIONS, OPC_ENUM_PRIVATE})
    {
        EXPECT_EQ(server->CreateGroupEnumerator(scope, IID_IEnumUnknown, &enumerator), S_OK);
        enumerator->Release();
    }
    EXPECT_EQ(server->CreateGroupEnumerator(OPC_ENUM_ALL, IID_IOPCServer, &enumerator), E_INVALIDARG);

    // The clone takes the first free number counting from the size of the map.
    auto* state = As<IOPCGroupStateMgt>(g2, IID_IOPCGroupStateMgt);
    IUnknown* clone = nullptr;
    // Without a name the clone is named by the server: Group1 and Group2 are taken, which leaves
    // Group3.
    ASSERT_EQ(state->CloneGroup(nullptr, IID_IOPCGroupStateMgt, &clone), S_OK);
    Hold(clone);
    EXPECT_EQ(GroupName(clone), u"Group3");
    // A clone with a given name and a rename obey the same rule as AddGroup: a name in use is
    // refused, and the group keeps the one it has.
    EXPECT_EQ(state->CloneGroup(u"Group1", IID_IUnknown, &found), OPC_E_DUPLICATENAME);
    EXPECT_EQ(state->SetName(u"Group1"), OPC_E_DUPLICATENAME);
    EXPECT_EQ(state->SetName(nullptr), E_INVALIDARG);
    EXPECT_EQ(state->SetName(u"Boiler"), S_OK);
    EXPECT_EQ(GroupName(g2), u"Boiler");
    // Forced removal: the client's group refuses its calls until it is released.
    EXPECT_EQ(server->RemoveGroup(h2, TRUE), S_OK);
    // The handle h2 still found the group after its renaming to Boiler, so handles do not depend
    // on names. The reference in m_held keeps the pointer usable, but the group behind it now
    // answers E_FAIL.
    EXPECT_EQ(state->SetName(u"Other"), E_FAIL);
}

TEST_F(OpcServerObjectTest, SetStateRevisesRatesAndKeepsTheRest)
{
    IOPCServer* server = Hold(Connect());
    IOPCItemMgt* group = AddGroup(server, "G", FALSE, 1000);
    auto* state = As<IOPCGroupStateMgt>(group, IID_IOPCGroupStateMgt);
    // Rates are rounded up to a step the server supports: 0 and 50 give 50, 51 gives 100, and 1000
    // stays. The step is far coarser at the top, where 86400001 becomes 172800000, twice 86400000,
    // and not 86400050. A changed rate is reported by a success code, so the call has still taken
    // effect.
    const struct
    {
        DWORD requested;
        DWORD revised;
        HRESULT result;
    } cases[] = {{0, 50, OPC_S_UNSUPPORTEDRATE},
                 {50, 50, S_OK},
                 {51, 100, OPC_S_UNSUPPORTEDRATE},
                 {1000, 1000, S_OK},
                 {86400001, 172800000, OPC_S_UNSUPPORTEDRATE}};
    for (const auto& c : cases)
    {
        DWORD requested = c.requested;
        DWORD revised = 0;
        EXPECT_EQ(state->SetState(&requested, &revised, nullptr, nullptr, nullptr, nullptr, nullptr),
                  c.result)
            << c.requested;
        EXPECT_EQ(revised, c.revised);
    }
    BOOL active = TRUE;
    LONG bias = -60;
    FLOAT deadband = 10.0f;
    DWORD locale = 0x409;
    OPCHANDLE client = 42;
    // Null pointers for the rate mean that it is left alone. The value read back below is
    // therefore the one from the last row of the table, so the order of the rows matters.
    EXPECT_EQ(state->SetState(nullptr, nullptr, &active, &bias, &deadband, &locale, &client), S_OK);
    DWORD rate = 0;
    LPWSTR name = nullptr;
    OPCHANDLE serverHandle = 0;
    // Cleared so that the TRUE expected below can come from GetState alone.
    active = FALSE;
    ASSERT_EQ(state->GetState(&rate, &active, &name, &bias, &deadband, &locale, &client, &serverHandle),
              S_OK);
    EXPECT_EQ(rate, 172800000u);
    EXPECT_TRUE(active);
    EXPECT_EQ(std::u16string(name), u"G");
    EXPECT_EQ(bias, -60);
    EXPECT_FLOAT_EQ(deadband, 10.0f);
    EXPECT_EQ(locale, 0x409u);
    EXPECT_EQ(client, 42u);
    CoTaskMemFree(name);
    EXPECT_EQ(state->GetState(&rate, &active, nullptr, &bias, &deadband, &locale, &client, &serverHandle),
              E_INVALIDARG);
}

TEST_F(OpcServerObjectTest, AddItemsReportsEachItem)
{
    IOPCServer* server = Hold(Connect());
    IOPCItemMgt* group = AddGroup(server, "G");
    std::vector<OPCHANDLE> handles;
    std::vector<HRESULT> errors;
    std::vector<OPCITEMRESULT> results;
    // Unknown, known, without ID, read-only text, float; requested types by trial conversion.
    EXPECT_EQ(
        AddItems(group, {"Nothing", "Level", nullptr, "Name", "Flow"}, handles, &errors, VT_EMPTY, &results),
        S_FALSE);
    // One row for each name passed above, in the same order. A missing ID and an unknown one have
    // different errors, and neither stops the items after it from being added; the call as a whole
    // then answers S_FALSE. The types follow the variables: long gives VT_I4, text VT_BSTR, float
    // VT_R4. Name is read-only and so lacks the write right.
    const struct
    {
        HRESULT error;
        VARTYPE type;
        DWORD rights;
    } expected[] = {{OPC_E_UNKNOWNITEMID, VT_EMPTY, 0},
                    {S_OK, VT_I4, OPC_READABLE | OPC_WRITEABLE},
                    {OPC_E_INVALIDITEMID, VT_EMPTY, 0},
                    {S_OK, VT_BSTR, OPC_READABLE},
                    {S_OK, VT_R4, OPC_READABLE | OPC_WRITEABLE}};
    for (std::size_t i = 0; i < 5; ++i)
    {
        EXPECT_EQ(errors[i], expected[i].error) << i;
        EXPECT_EQ(results[i].vtCanonicalDataType, expected[i].type) << i;
        EXPECT_EQ(results[i].dwAccessRights, expected[i].rights) << i;
        // A handle of 0 marks an item that was not added, so a valid server handle is never 0
        // here.
        EXPECT_EQ(results[i].hServer != 0, SUCCEEDED(expected[i].error)) << i;
    }
    // Level, Name and Flow; the two refused entries must not take up handler items.
    EXPECT_EQ(m_handler->GetExposedItemCount(), 3);
    std::vector<OPCHANDLE> ok;
    // The same variable may be in a group twice. The second item has its own handle, which has to
    // be removed separately at the end.
    EXPECT_EQ(AddItems(group, {"Level"}, ok), S_OK);

    // A requested type that the canonical value does not convert to is the item's error.
    std::vector<HRESULT> typeErrors;
    std::vector<OPCHANDLE> refused;
    EXPECT_EQ(AddItems(group, {"Level", "Name"}, refused, &typeErrors, VT_UNKNOWN), S_FALSE);
    // The exact code is left open here; RequestedTypesAreTakenByTrialConversion pins it down.
    EXPECT_NE(typeErrors[0], S_OK);
    EXPECT_EQ(refused[0], 0u);

    // Validation adds nothing and keeps no reference.
    std::u16string known = u"Flow";
    OPCITEMDEF definition{};
    definition.szItemID = known.data();
    OPCITEMRESULT* validated = nullptr;
    HRESULT* validatedErrors = nullptr;
    EXPECT_EQ(group->ValidateItems(1, &definition, FALSE, &validated, &validatedErrors), S_OK);
    // The result is filled as for an added item, with the type VT_R4 of Flow, but the handle stays
    // 0 because no item was made.
    EXPECT_EQ(validated[0].hServer, 0u);
    EXPECT_EQ(validated[0].vtCanonicalDataType, VT_R4);
    CoTaskMemFree(validated);
    CoTaskMemFree(validatedErrors);

    // Item states, handles and types; an unknown handle; counts of 0.
    OPCHANDLE two[2] = {handles[1], 999999};
    HRESULT* itemErrors = nullptr;
    // One good and one unknown handle: the good one is still changed, and the error array is
    // allocated although the call answers S_FALSE. The attributes read further down show that the
    // three changes to Level arrived.
    EXPECT_EQ(group->SetActiveState(2, two, FALSE, &itemErrors), S_FALSE);
    EXPECT_EQ(itemErrors[0], S_OK);
    EXPECT_EQ(itemErrors[1], OPC_E_INVALIDHANDLE);
    CoTaskMemFree(itemErrors);
    OPCHANDLE clients[2] = {55, 56};
    EXPECT_EQ(group->SetClientHandles(2, two, clients, &itemErrors), S_FALSE);
    CoTaskMemFree(itemErrors);
    VARTYPE types[2] = {VT_BSTR, VT_BSTR};
    EXPECT_EQ(group->SetDatatypes(2, two, types, &itemErrors), S_FALSE);
    EXPECT_EQ(itemErrors[0], S_OK);
    CoTaskMemFree(itemErrors);
    EXPECT_EQ(group->SetActiveState(0, two, TRUE, &itemErrors), E_INVALIDARG);
    EXPECT_EQ(group->SetClientHandles(0, two, clients, &itemErrors), E_INVALIDARG);
    EXPECT_EQ(group->SetDatatypes(0, two, types, &itemErrors), E_INVALIDARG);
    // Unlike the three setters above, removing nothing is a success.
    EXPECT_EQ(group->RemoveItems(0, two, &itemErrors), S_OK);
    CoTaskMemFree(itemErrors);

    // The attributes of the items, in a block per call.
    IUnknown* unknown = nullptr;
    ASSERT_EQ(group->CreateEnumerator(IID_IEnumOPCItemAttributes, &unknown), S_OK);
    auto* attributes = static_cast<IEnumOPCItemAttributes*>(static_cast<void*>(unknown));
    OPCITEMATTRIBUTES* block = nullptr;
    ULONG fetched = 0;
    // Next allocates one block for the attributes of the call, and each element's texts
    // separately. The texts must be freed before the block that holds their pointers.
    EXPECT_EQ(attributes->Next(1, &block, &fetched), S_OK);
    ASSERT_EQ(fetched, 1u);
    // Level is the first item that was really added, since the entry before it was refused.
    EXPECT_EQ(std::u16string(block[0].szItemID), u"Level");
    EXPECT_EQ(block[0].hClient, 55u);
    EXPECT_EQ(block[0].vtRequestedDataType, VT_BSTR);
    EXPECT_FALSE(block[0].bActive);
    EXPECT_EQ(block[0].dwEUType, OPC_NOENUM);
    CoTaskMemFree(block[0].szItemID);
    CoTaskMemFree(block[0].szAccessPath);
    CoTaskMemFree(block);
    attributes->Release();
    EXPECT_EQ(group->CreateEnumerator(IID_IEnumString, &unknown), E_INVALIDARG);

    // Removing gives the handler items back.
    const std::vector<OPCHANDLE> all = {handles[1], handles[3], handles[4], ok[0]};
    // Indexes 0 and 2 are left out because those entries were refused and have the handle 0. The
    // const_cast is needed because the interface takes a pointer to non-const handles.
    EXPECT_EQ(
        group->RemoveItems(static_cast<DWORD>(all.size()), const_cast<OPCHANDLE*>(all.data()), &itemErrors),
        S_OK);
    CoTaskMemFree(itemErrors);
    // Cleared first, so that the conditional release below cannot act on a pointer left from an
    // earlier call.
    unknown = nullptr;
    EXPECT_EQ(group->CreateEnumerator(IID_IEnumOPCItemAttributes, &unknown), S_FALSE);
    if (unknown)
        unknown->Release();
}

// Pins the position rules of the enumerator on three names, A, B and C: what Next, Skip, Reset and
// Clone do to it, above all at the end of the list.
TEST_F(OpcServerObjectTest, EnumeratorsSkipOnlyWithinTheirElements)
{
    IOPCServer* server = Hold(Connect());
    AddGroup(server, "A");
    AddGroup(server, "B");
    AddGroup(server, "C");
    IUnknown* unknown = nullptr;
    ASSERT_EQ(server->CreateGroupEnumerator(OPC_ENUM_ALL, IID_IEnumString, &unknown), S_OK);
    auto* names = static_cast<IEnumString*>(static_cast<void*>(unknown));
    LPOLESTR text[3] = {};
    ULONG fetched = 0;
    // By the COM rule the count may be left out only when a single element is asked for, so two
    // elements without it are refused.
    EXPECT_EQ(names->Next(2, text, nullptr), E_POINTER);
    // A skip is done whole or not at all, and it has to leave an element to read. From A, skipping
    // 1 leads to B. The row with 2 starts at B, where B and C remain, so the skip is refused and B
    // comes next. Skipping 3 from A is refused as well and leaves A.
    const struct
    {
        ULONG skip;
        HRESULT result;
        const char16_t* next;
    } cases[] = {{0, S_OK, u"A"}, {1, S_OK, u"B"}, {2, S_FALSE, u"B"}, {3, S_FALSE, u"A"}};
    for (const auto& c : cases)
    {
        names->Reset();
        if (c.skip == 2)
        {
            // Past the first: two remain, and skipping both does not move.
            ASSERT_EQ(names->Skip(1), S_OK);
        }
        EXPECT_EQ(names->Skip(c.skip), c.result) << c.skip;
        ASSERT_EQ(names->Next(1, text, &fetched), S_OK);
        EXPECT_EQ(std::u16string(text[0]), c.next) << c.skip;
        CoTaskMemFree(text[0]);
    }
    names->Reset();
    // Asking for exactly what is left is a full success; S_FALSE comes with the following call,
    // which finds nothing.
    EXPECT_EQ(names->Next(3, text, &fetched), S_OK);
    EXPECT_EQ(fetched, 3u);
    for (LPOLESTR t : text)
        CoTaskMemFree(t);
    EXPECT_EQ(names->Next(1, text, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 0u);
    names->Reset();
    names->Skip(1);
    IEnumString* clone = nullptr;
    // The clone takes over the position and not just the list. It starts at B, so a request for
    // three returns B and C with S_FALSE.
    ASSERT_EQ(names->Clone(&clone), S_OK);
    ASSERT_EQ(clone->Next(3, text, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 2u);
    EXPECT_EQ(std::u16string(text[0]), u"B");
    // Two texts were fetched, so two are freed; text[2] still has the pointer that was freed after
    // the full read above.
    CoTaskMemFree(text[0]);
    CoTaskMemFree(text[1]);
    clone->Release();
    names->Release();
}

TEST_F(OpcServerObjectTest, TheBrowserListsTheVariablesFlat)
{
    IOPCServer* server = Hold(Connect());
    auto* browser = As<IOPCBrowseServerAddressSpace>(server, IID_IOPCBrowseServerAddressSpace);
    // Set to the other value beforehand, so the hierarchical answer must have been written by the
    // call. The server reports a hierarchy although there are no branches to move into.
    OPCNAMESPACETYPE organization = OPC_NS_FLAT;
    EXPECT_EQ(browser->QueryOrganization(&organization), S_OK);
    EXPECT_EQ(organization, OPC_NS_HIERARCHIAL);
    EXPECT_EQ(browser->ChangeBrowsePosition(OPC_BROWSE_UP, u""), E_INVALIDARG);
    EXPECT_EQ(browser->ChangeBrowsePosition(OPC_BROWSE_DOWN, u"Level"), E_INVALIDARG);
    IEnumString* strings = nullptr;
    // Filters change nothing.
    ASSERT_EQ(browser->BrowseOPCItemIDs(OPC_FLAT, u"X*", VT_BSTR, OPC_WRITEABLE, &strings), S_OK);
    // None of the three names begins with X, yet all are listed. They come sorted by name, not in
    // the order Level, Flow, Name in which the fixture adds them.
    EXPECT_EQ(Strings(strings), (std::vector<std::u16string>{u"Flow", u"Level", u"Name"}));
    strings->Release();
    ASSERT_EQ(browser->BrowseOPCItemIDs(OPC_LEAF, nullptr, VT_EMPTY, 0, &strings), S_OK);
    strings->Release();
    // Branches are a valid question with an empty answer: S_FALSE and an enumerator that still has
    // to be released. An unknown browse type, tried below, is an error instead.
    ASSERT_EQ(browser->BrowseOPCItemIDs(OPC_BRANCH, nullptr, VT_EMPTY, 0, &strings), S_FALSE);
    EXPECT_TRUE(Strings(strings).empty());
    strings->Release();
    EXPECT_EQ(browser->BrowseOPCItemIDs(static_cast<OPCBROWSETYPE>(7), nullptr, VT_EMPTY, 0, &strings),
              E_INVALIDARG);
    LPWSTR id = nullptr;
    std::u16string name = u"Anything";
    // The project has no variable named Anything. The name is returned unchanged as the item ID,
    // without a check that it exists.
    EXPECT_EQ(browser->GetItemID(name.data(), &id), S_OK);
    EXPECT_EQ(std::u16string(id), u"Anything");
    CoTaskMemFree(id);
    EXPECT_EQ(browser->BrowseAccessPaths(u"Level", &strings), E_NOTIMPL);
    // Without a project nothing is listed.
    m_project.m_loaded = false;
    // The environment returns FALSE and an empty list when no project is loaded, which the browser
    // turns into an empty enumerator and not into a failure.
    ASSERT_EQ(browser->BrowseOPCItemIDs(OPC_FLAT, nullptr, VT_EMPTY, 0, &strings), S_FALSE);
    strings->Release();
}

TEST_F(OpcServerObjectTest, TheLastReleaseEndsTheServerObject)
{
    // Not passed to Hold, because this test has to decide itself when the last reference goes.
    IOPCServer* server = Connect();
    IOPCItemMgt* group = AddGroup(server, "G");
    std::vector<OPCHANDLE> handles;
    AddItems(group, {"Level"}, handles);
    EXPECT_EQ(m_handler->GetExposedItemCount(), 1);
    // AddGroup has put the group into m_held. Forgetting it there without a release leaves that
    // reference to the test, and TearDown does not release it a second time.
    m_held.clear();
    group->Release();
    server->Release();
    // The server object lives on its own worker and ends there, so the count is waited for and not
    // read at once.
    EXPECT_TRUE(korvo::com::test::WaitUntil([&] { return m_handler->GetLiveServerObjectCount() == 0; }));
    EXPECT_EQ(m_handler->GetExposedItemCount(), 0);
}

TEST_F(OpcServerObjectTest, TheStopEndsLiveServerObjectsByForce)
{
    IOPCServer* server = Connect();
    IOPCItemMgt* group = AddGroup(server, "G");
    std::vector<OPCHANDLE> handles;
    AddItems(group, {"Level", "Flow"}, handles);
    // As in the test before, the references now belong to the test, which keeps them across the
    // stop.
    m_held.clear();
    m_handler->StopServer();
    // Checked without waiting: StopServer must have ended the server object by the time it
    // returns, even though the client has released nothing. TearDown calls StopServer again, so a
    // second stop has to be harmless.
    EXPECT_EQ(m_handler->GetLiveServerObjectCount(), 0);
    EXPECT_EQ(m_handler->GetExposedItemCount(), 0);
    // What the client still holds answers that the object is gone.
    OPCSERVERSTATUS* status = nullptr;
    // Any answer but S_OK will do, as the code for a vanished object is not fixed here.
    EXPECT_NE(server->GetStatus(&status), S_OK);
    // The client's own references outlive the object and still have to be released after the stop.
    group->Release();
    server->Release();
}

TEST_F(OpcServerObjectTest, RequestedTypesAreTakenByTrialConversion)
{
    IOPCServer* server = Hold(Connect());
    IOPCItemMgt* group = AddGroup(server, "G");
    std::vector<OPCHANDLE> handles;
    ASSERT_EQ(AddItems(group, {"Level", "Name", "Flow"}, handles), S_OK);
    // The cached value of a new item is 0 of its canonical type (an empty text for Name).
    const struct
    {
        // Index into the handles above: 0 is Level, 1 is Name, 2 is Flow. Level's 0 converts to a
        // text, a double, a boolean and a byte, so all of these are accepted. No number converts
        // to an interface pointer, so VT_UNKNOWN and VT_DISPATCH fail with a type mismatch.
        int item;
        VARTYPE requested;
        HRESULT result;
    } cases[] = {
        {0, VT_BSTR, S_OK}, {0, VT_R8, S_OK}, {0, VT_BOOL, S_OK},
        {0, VT_UI1, S_OK},  {0, VT_I4, S_OK}, {0, VT_UNKNOWN, DISP_E_TYPEMISMATCH},
        {1, VT_BSTR, S_OK}, {2, VT_I2, S_OK}, {2, VT_DISPATCH, DISP_E_TYPEMISMATCH},
    };
    for (const auto& c : cases)
    {
        // A copy, because the call takes a pointer to a non-const type and the table is const.
        VARTYPE type = c.requested;
        HRESULT* errors = nullptr;
        // The call itself says just S_FALSE when an item fails; the reason stands in that item's
        // entry of the error array, which is allocated in both cases.
        EXPECT_EQ(group->SetDatatypes(1, &handles[c.item], &type, &errors), c.result == S_OK ? S_OK : S_FALSE)
            << c.item << " " << c.requested;
        EXPECT_EQ(errors[0], c.result) << c.item << " " << c.requested;
        CoTaskMemFree(errors);
    }
}

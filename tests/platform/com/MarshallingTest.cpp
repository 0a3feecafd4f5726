// Proxies and stubs of every interface that crosses apartments, called from the test's
// single-threaded apartment on objects living in another: each argument arrives as sent and
// each [out] value comes back in the caller's memory (the leak check sees what is not freed).
#include "platform/com/InterfaceMarshaller.h"

#include "tests/platform/com/ComTestSupport.h"
#include "tests/platform/com/OpcFakes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace korvo::com;
using namespace korvo::com::test;

namespace
{
// Members are built in the order declared and destroyed in reverse, so the test's apartment is
// entered before the host thread starts and left after that thread has been joined. The fakes note
// the calls they receive in the journal; the tests read its last entry once a call has returned.
struct OpcFixture : ::testing::Test
{
    ApartmentScope apartment;
    ApartmentThread host;
    Journal journal;
    IOPCServer* server = nullptr;

    // The server object is created on the host's thread and Make drops the maker's reference
    // there, so the test holds nothing but the proxy. If the assertion fails, the test body is
    // skipped but TearDown still runs.
    void SetUp() override
    {
        server =
            host.Make<IOPCServer>([this] { return (new FakeServer(journal))->Unknown(); }, IID_IOPCServer);
        ASSERT_NE(server, nullptr);
    }
    // Runs before the fixture's members are destroyed, so the proxy is released while both
    // apartments still exist. The pointer is null when SetUp could not get a server.
    void TearDown() override
    {
        if (server)
            server->Release();
    }

    // Adds a group with fixed arguments and returns the requested interface with a reference the
    // caller must release. The cast hides the type from the compiler, so iid has to be the
    // identifier of T. A function that returns a value cannot use ASSERT, so callers have to check
    // for null themselves.
    template <typename T> T* AddGroup(REFIID iid)
    {
        OPCHANDLE handle = 0;
        DWORD revised = 0;
        T* group = nullptr;
        EXPECT_EQ(server->AddGroup(u"G1", TRUE, 1000, 7, nullptr, nullptr, 0x800, &handle, &revised, iid,
                                   reinterpret_cast<LPUNKNOWN*>(&group)),
                  S_OK);
        return group;
    }
};

// Copies and frees a string that came back through a proxy. Null reads as "(null)" here, so a
// missing string cannot pass for an empty one.
std::u16string Taken(LPWSTR text)
{
    std::u16string copy = text ? text : u"(null)";
    CoTaskMemFree(text);
    return copy;
}
} // namespace

TEST_F(OpcFixture, ServerAndGroupStateBothWays)
{
    LONG bias = -60;
    FLOAT deadband = 2.5f;
    OPCHANDLE handle = 0;
    DWORD revised = 0;
    IOPCGroupStateMgt* group = nullptr;
    // The values are picked to show damage on the way: a name outside ASCII, a negative bias and a
    // fractional deadband. The requested rate of 10 reaches the object as sent, while the revised
    // rate of 50 can only come from its answer.
    ASSERT_EQ(server->AddGroup(u"Kessel \u00C4", TRUE, 10, 7, &bias, &deadband, 0x800, &handle, &revised,
                               IID_IOPCGroupStateMgt, reinterpret_cast<LPUNKNOWN*>(&group)),
              S_OK);
    // The journal holds UTF-8, so U+00C4 appears as the bytes C3 84, and the locale 0x800 is
    // written in decimal as 2048.
    EXPECT_EQ(journal.Last(),
              "AddGroup Kessel \xC3\x84 active=1 rate=10 client=7 bias=-60 deadband=2.500000 locale=2048");
    EXPECT_EQ(handle, 42u);
    EXPECT_EQ(revised, 50u);
    ASSERT_NE(group, nullptr);

    DWORD rate = 0, locale = 0;
    BOOL active = FALSE;
    LPWSTR name = nullptr;
    OPCHANDLE client = 0, serverHandle = 0;
    // The rate comes back as 1000 although 10 was requested, so it is the object's own answer and
    // not an echo of the arguments. The name arrives in memory that the caller has to free.
    ASSERT_EQ(group->GetState(&rate, &active, &name, &bias, &deadband, &locale, &client, &serverHandle),
              S_OK);
    EXPECT_EQ(Taken(name), u"Kessel \u00C4");
    EXPECT_EQ(rate, 1000u);
    EXPECT_EQ(bias, -60);
    EXPECT_EQ(deadband, 2.5f);
    EXPECT_EQ(client, 7u);
    EXPECT_EQ(serverHandle, 42u);

    // Every pointer of SetState is optional, the [out] one too.
    DWORD requested = 0;
    // A pointer to zero must stay distinct from a null pointer: the journal shows rate=0 for the
    // first and a dash for the second. The result is a success code other than S_OK and has to
    // cross unchanged.
    EXPECT_EQ(group->SetState(&requested, &revised, nullptr, nullptr, &deadband, nullptr, nullptr),
              OPC_S_UNSUPPORTEDRATE);
    EXPECT_EQ(journal.Last(),
              "SetState rate=0 active=- bias=- deadband=2.500000 locale=- client=- revised?yes");
    EXPECT_EQ(revised, 50u);
    // Sends on the values GetState returned, so active=1 and locale=2048 in the journal also
    // confirm two results that were not compared above.
    EXPECT_EQ(group->SetState(nullptr, nullptr, &active, &bias, nullptr, &locale, &client),
              OPC_S_UNSUPPORTEDRATE);
    EXPECT_EQ(journal.Last(), "SetState rate=- active=1 bias=-60 deadband=- locale=2048 client=7 revised?no");
    EXPECT_EQ(group->SetName(u"G2"), S_OK);
    EXPECT_EQ(journal.Last(), "SetName G2");

    // A group handed out by a group: its proxy works like the first.
    IOPCItemMgt* clone = nullptr;
    ASSERT_EQ(group->CloneGroup(u"G3", IID_IOPCItemMgt, reinterpret_cast<LPUNKNOWN*>(&clone)), S_OK);
    ASSERT_NE(clone, nullptr);
    IOPCGroupStateMgt* cloneState = nullptr;
    // The clone was handed out as IOPCItemMgt; its proxy must still be able to fetch another
    // interface of the same object.
    ASSERT_EQ(clone->QueryInterface(IID_IOPCGroupStateMgt, reinterpret_cast<void**>(&cloneState)), S_OK);
    ASSERT_EQ(cloneState->GetState(&rate, &active, &name, &bias, &deadband, &locale, &client, &serverHandle),
              S_OK);
    EXPECT_EQ(Taken(name), u"G3");
    cloneState->Release();
    clone->Release();
    group->Release();

    OPCSERVERSTATUS* status = nullptr;
    ASSERT_EQ(server->GetStatus(&status), S_OK);
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->dwServerState, OPC_STATUS_RUNNING);
    EXPECT_EQ(status->dwBandWidth, 0xFFFFFFFFu);
    EXPECT_EQ(status->ftCurrentTime.dwHighDateTime, 4u);
    EXPECT_EQ(status->wMinorVersion, 38);
    // The vendor text is an allocation of its own inside the status block, so it has to be freed
    // before the block that holds its pointer.
    EXPECT_EQ(Taken(status->szVendorInfo), u"OPC Server by Halm, Ltd.");
    CoTaskMemFree(status);
    LPWSTR text = nullptr;
    ASSERT_EQ(server->GetErrorString(OPC_E_UNKNOWNITEMID, 0x409, &text), S_OK);
    EXPECT_EQ(Taken(text), u"unknown item");
    EXPECT_EQ(server->RemoveGroup(42, TRUE), S_OK);
    EXPECT_EQ(journal.Last(), "RemoveGroup 42 force=1");
    // Starts as a non-null dummy value, so the null check below proves that a failing call clears
    // its [out] pointer.
    IUnknown* none = reinterpret_cast<IUnknown*>(1);
    EXPECT_EQ(server->GetGroupByName(u"none", IID_IUnknown, &none), E_FAIL);
    EXPECT_EQ(none, nullptr);

    // Enumerators cross as objects of their own.
    IEnumString* names = nullptr;
    ASSERT_EQ(
        server->CreateGroupEnumerator(OPC_ENUM_ALL, IID_IEnumString, reinterpret_cast<LPUNKNOWN*>(&names)),
        S_OK);
    LPOLESTR got[4] = {};
    ULONG fetched = 0;
    ASSERT_EQ(names->Next(2, got, &fetched), S_OK);
    ASSERT_EQ(fetched, 2u);
    EXPECT_EQ(Taken(got[0]), u"Group1");
    EXPECT_EQ(Taken(got[1]), u"Group2");
    IEnumString* copy = nullptr;
    // Cloned after two of the three names were read, so both enumerators stand at Group3. Reading
    // the original to its end must not move the copy, which still returns Group3 below.
    ASSERT_EQ(names->Clone(&copy), S_OK);
    ASSERT_EQ(names->Next(4, got, &fetched), S_FALSE);
    ASSERT_EQ(fetched, 1u);
    EXPECT_EQ(Taken(got[0]), u"Group3");
    ASSERT_EQ(copy->Next(1, got, nullptr), S_OK); // one element without a count
    EXPECT_EQ(Taken(got[0]), u"Group3");
    EXPECT_EQ(names->Reset(), S_OK);
    // After Reset all three names lie ahead again; five cannot be skipped, hence S_FALSE.
    EXPECT_EQ(names->Skip(5), S_FALSE);
    copy->Release();
    names->Release();
    IUnknown* wrong = nullptr;
    // The identifier asked for is not that of an enumerator, so the request is refused.
    EXPECT_EQ(server->CreateGroupEnumerator(OPC_ENUM_ALL, IID_IOPCServer, &wrong), E_INVALIDARG);
}

TEST_F(OpcFixture, BrowsingTheAddressSpace)
{
    IOPCBrowseServerAddressSpace* browser = nullptr;
    ASSERT_EQ(server->QueryInterface(IID_IOPCBrowseServerAddressSpace, reinterpret_cast<void**>(&browser)),
              S_OK);
    OPCNAMESPACETYPE type{};
    ASSERT_EQ(browser->QueryOrganization(&type), S_OK);
    EXPECT_EQ(type, OPC_NS_FLAT);
    // The journal entry checked next shows that the call reached the object, so the error is the
    // object's own answer carried back through the proxy.
    EXPECT_EQ(browser->ChangeBrowsePosition(OPC_BROWSE_UP, u""), E_INVALIDARG);
    EXPECT_EQ(journal.Last(), "ChangeBrowsePosition 1 ");
    IEnumString* items = nullptr;
    ASSERT_EQ(browser->BrowseOPCItemIDs(OPC_FLAT, u"", VT_EMPTY, 0, &items), S_OK);
    EXPECT_EQ(journal.Last(), "Browse 3 '' 0 0");
    LPOLESTR got[2] = {};
    ULONG fetched = 0;
    ASSERT_EQ(items->Next(2, got, &fetched), S_OK);
    EXPECT_EQ(Taken(got[0]), u"Boiler.Temp");
    EXPECT_EQ(Taken(got[1]), u"Boiler.Level");
    items->Release();
    LPWSTR id = nullptr;
    ASSERT_EQ(browser->GetItemID(const_cast<LPWSTR>(u"Temp"), &id), S_OK);
    EXPECT_EQ(Taken(id), u"Plant.Temp");
    // At this point items still holds the address of the enumerator released above. The failing
    // call has to overwrite it with null, or the caller would be left with a dangling pointer.
    EXPECT_EQ(browser->BrowseAccessPaths(u"Temp", &items), E_NOTIMPL);
    EXPECT_EQ(items, nullptr);
    browser->Release();
}

TEST_F(OpcFixture, ItemsWithBlobsAndPerItemErrors)
{
    IOPCItemMgt* items = AddGroup<IOPCItemMgt>(IID_IOPCItemMgt);
    ASSERT_NE(items, nullptr);
    BYTE blob[] = {1, 2, 3};
    // Zeroed, so the second definition keeps a null access path and no blob, while the first has
    // an empty access path and three blob bytes. The journal must show them differently: nothing
    // before the first bar for the empty path, "(null)" for the missing one.
    OPCITEMDEF defs[2] = {};
    defs[0].szAccessPath = const_cast<LPWSTR>(u"");
    defs[0].szItemID = const_cast<LPWSTR>(u"Boiler.Temp");
    defs[0].bActive = TRUE;
    defs[0].hClient = 11;
    defs[0].dwBlobSize = 3;
    defs[0].pBlob = blob;
    defs[0].vtRequestedDataType = VT_R4;
    defs[1].szItemID = const_cast<LPWSTR>(u"Nowhere");
    defs[1].hClient = 12;
    OPCITEMRESULT* results = nullptr;
    HRESULT* errors = nullptr;
    // S_FALSE means that the call worked but some item failed. Both arrays still come back, and
    // errors tells which item it was: here the second.
    ASSERT_EQ(items->AddItems(2, defs, &results, &errors), S_FALSE);
    EXPECT_EQ(journal.Last(), "AddItems [|Boiler.Temp|1|11|4|blob 1 2 3] [(null)|Nowhere|0|12|0|blob]");
    ASSERT_NE(results, nullptr);
    ASSERT_NE(errors, nullptr);
    EXPECT_EQ(errors[0], S_OK);
    EXPECT_EQ(errors[1], OPC_E_UNKNOWNITEMID);
    EXPECT_EQ(results[0].hServer, 500u);
    EXPECT_EQ(results[0].vtCanonicalDataType, VT_R8);
    ASSERT_EQ(results[0].dwBlobSize, 3u);
    EXPECT_EQ(results[0].pBlob[2], 0);
    EXPECT_EQ(results[1].pBlob, nullptr);
    // The blob is allocated apart from the results array that points to it, so it is freed first.
    // The second item has no blob to free.
    CoTaskMemFree(results[0].pBlob);
    CoTaskMemFree(results);
    CoTaskMemFree(errors);
    // A count of 1 takes only the first definition, the good one, so the result is S_OK this time.
    ASSERT_EQ(items->ValidateItems(1, defs, TRUE, &results, &errors), S_OK);
    EXPECT_EQ(journal.Last(), "ValidateItems blob [|Boiler.Temp|1|11|4|blob 1 2 3]");
    CoTaskMemFree(results[0].pBlob);
    CoTaskMemFree(results);
    CoTaskMemFree(errors);

    OPCHANDLE handles[2] = {500, 0};
    OPCHANDLE clients[2] = {21, 22};
    VARTYPE types[2] = {VT_BSTR, VT_I2};
    // These four methods share one pattern: handle 500 is accepted and handle 0 is refused, so
    // each returns S_FALSE with one error per handle. Only the journal line differs; in the last
    // one 500:8 and 0:2 are the handles with VT_BSTR and VT_I2.
    const struct
    {
        const char* name;
        std::function<HRESULT(HRESULT**)> call;
        const char* line;
    } calls[] = {
        {"remove", [&](HRESULT** e) { return items->RemoveItems(2, handles, e); }, "RemoveItems 500 0"},
        {"activate", [&](HRESULT** e) { return items->SetActiveState(2, handles, TRUE, e); },
         "SetActiveState on 500 0"},
        {"clients", [&](HRESULT** e) { return items->SetClientHandles(2, handles, clients, e); },
         "SetClientHandles 500>21 0>22"},
        {"types", [&](HRESULT** e) { return items->SetDatatypes(2, handles, types, e); },
         "SetDatatypes 500:8 0:2"},
    };
    for (const auto& c : calls)
    {
        SCOPED_TRACE(c.name);
        // The array of the previous round has been freed, so its address must not be mistaken for
        // a new result.
        errors = nullptr;
        ASSERT_EQ(c.call(&errors), S_FALSE);
        EXPECT_EQ(journal.Last(), c.line);
        ASSERT_NE(errors, nullptr);
        EXPECT_EQ(errors[0], S_OK);
        EXPECT_EQ(errors[1], OPC_E_INVALIDHANDLE);
        CoTaskMemFree(errors);
    }
    // A count of 0 and what the object answers to it.
    errors = reinterpret_cast<HRESULT*>(1);
    EXPECT_EQ(items->RemoveItems(0, handles, &errors), E_INVALIDARG);
    EXPECT_EQ(errors, nullptr);

    IEnumOPCItemAttributes* attributes = nullptr;
    ASSERT_EQ(items->CreateEnumerator(IID_IEnumOPCItemAttributes, reinterpret_cast<LPUNKNOWN*>(&attributes)),
              S_OK);
    OPCITEMATTRIBUTES* got = nullptr;
    ULONG fetched = 0;
    // Five are asked for and two exist, hence S_FALSE with a count of 2. The array is allocated
    // for the caller, who frees its contents as well as the array.
    ASSERT_EQ(attributes->Next(5, &got, &fetched), S_FALSE);
    ASSERT_EQ(fetched, 2u);
    EXPECT_EQ(Taken(got[1].szItemID), u"Boiler.Level");
    EXPECT_EQ(got[1].hServer, 201u);
    EXPECT_EQ(got[1].dwEUType, OPC_ANALOG);
    EXPECT_EQ(got[1].pBlob[1], 1);
    EXPECT_EQ(Describe(got[0].vEUInfo), "vt8:0..100");
    // Each element owns its strings, its blob and its variant, and these must go before the array
    // does. The item ID of the second element was already freed by Taken above, so the loop frees
    // only the first one; freeing both would free the second twice.
    for (ULONG i = 0; i < fetched; ++i)
    {
        CoTaskMemFree(got[i].szAccessPath);
        if (i == 0)
            CoTaskMemFree(got[i].szItemID);
        CoTaskMemFree(got[i].pBlob);
        VariantClear(&got[i].vEUInfo);
    }
    CoTaskMemFree(got);
    attributes->Release();
    items->Release();
}

TEST_F(OpcFixture, ValuesThroughSynchronousAndAsynchronousIo)
{
    IOPCSyncIO* sync = AddGroup<IOPCSyncIO>(IID_IOPCSyncIO);
    ASSERT_NE(sync, nullptr);
    VARIANT values[4];
    for (auto& v : values)
        VariantInit(&v);
    values[0].vt = VT_I4;
    values[0].lVal = -5;
    values[1].vt = VT_R8;
    values[1].dblVal = 21.25;
    values[2].vt = VT_BSTR;
    // The length is given because the text has a zero inside; SysAllocString would stop there and
    // keep only the first character.
    values[2].bstrVal = SysAllocStringLen(u"a\0b", 3);
    values[3].vt = VT_BOOL;
    values[3].boolVal = VARIANT_TRUE;
    OPCHANDLE handles[4] = {1, 2, 3, 4};
    HRESULT* errors = nullptr;
    ASSERT_EQ(sync->Write(4, handles, values, &errors), S_OK);
    CoTaskMemFree(errors);
    // The expected line contains a zero too, so its length is passed: 31 characters up to "3=", 6
    // for "3=vt8:" and 3 for the value make 40. Without it the string would end after the "a".
    EXPECT_EQ(journal.Last(), std::string("SyncWrite 1=vt3:-5 2=vt5:21.25 3=vt8:a\0b", 40) + " 4=vt11:True");
    OPCITEMSTATE* states = nullptr;
    ASSERT_EQ(sync->Read(OPC_DS_DEVICE, 4, handles, &states, &errors), S_OK);
    EXPECT_EQ(journal.Last(), "SyncRead source=2 count=4");
    EXPECT_EQ(states[0].hClient, 1001u);
    EXPECT_EQ(states[0].wQuality, OPC_QUALITY_GOOD);
    EXPECT_EQ(states[0].ftTimeStamp.dwLowDateTime, 0x11223344u);
    EXPECT_EQ(states[1].vDataValue.dblVal, 21.25);
    // Three UTF-16 characters of two bytes each.
    EXPECT_EQ(SysStringByteLen(states[2].vDataValue.bstrVal), 6u); // the zero inside came through
    EXPECT_EQ(states[3].vDataValue.boolVal, VARIANT_TRUE);
    // Clears each variant before freeing the array, because the third one owns a string.
    for (int i = 0; i < 4; ++i)
        VariantClear(&states[i].vDataValue);
    CoTaskMemFree(states);
    CoTaskMemFree(errors);
    // A value type that cannot travel fails the call before it is made.
    VARIANT reference;
    VariantInit(&reference);
    reference.vt = VT_BYREF | VT_I4;
    LONG target = 1;
    reference.plVal = &target;
    EXPECT_EQ(sync->Write(1, handles, &reference, &errors), DISP_E_BADVARTYPE);

    IOPCAsyncIO* async = nullptr;
    ASSERT_EQ(sync->QueryInterface(IID_IOPCAsyncIO, reinterpret_cast<void**>(&async)), S_OK);
    DWORD transaction = 0;
    // A count of 2 sends only the first two of the four values. The connection 0xC001 is 49153 in
    // the journal. Write, Read and Refresh answer with the different numbers 78, 77 and 79, so a
    // reply taken from the wrong method would show.
    ASSERT_EQ(async->Write(0xC001, 2, handles, values, &transaction, &errors), S_OK);
    EXPECT_EQ(journal.Last(), "AsyncWrite connection=49153 1=vt3:-5 2=vt5:21.25");
    EXPECT_EQ(transaction, 78u);
    CoTaskMemFree(errors);
    ASSERT_EQ(async->Read(0xC001, OPC_DS_CACHE, 2, handles, &transaction, &errors), S_OK);
    EXPECT_EQ(transaction, 77u);
    CoTaskMemFree(errors);
    ASSERT_EQ(async->Refresh(0xC001, OPC_DS_CACHE, &transaction), S_OK);
    EXPECT_EQ(transaction, 79u);
    EXPECT_EQ(async->Cancel(79), E_FAIL);
    EXPECT_EQ(journal.Last(), "Cancel 79");
    async->Release();

    IOPCAsyncIO2* async2 = nullptr;
    ASSERT_EQ(sync->QueryInterface(IID_IOPCAsyncIO2, reinterpret_cast<void**>(&async2)), S_OK);
    DWORD cancel = 0;
    // Passing the arrays from their third element sends handle 3 with the string value, so the
    // marshalling has to start at the pointer it is given.
    ASSERT_EQ(async2->Write(1, handles + 2, values + 2, 9, &cancel, &errors), S_OK);
    EXPECT_EQ(cancel, 82u);
    CoTaskMemFree(errors);
    ASSERT_EQ(async2->Read(1, handles, 10, &cancel, &errors), S_OK);
    EXPECT_EQ(journal.Last(), "Read2 transaction=10");
    CoTaskMemFree(errors);
    EXPECT_EQ(async2->Cancel2(81), S_OK);
    EXPECT_EQ(async2->SetEnable(FALSE), S_OK);
    EXPECT_EQ(journal.Last(), "SetEnable 0");
    BOOL enabled = FALSE;
    // The fake answers TRUE although FALSE was just set. As enabled starts as FALSE, the check
    // proves that the [out] value crossed.
    ASSERT_EQ(async2->GetEnable(&enabled), S_OK);
    EXPECT_TRUE(enabled);
    async2->Release();
    // The writes only read the values, so the string in the third one still belongs to the test
    // and is freed here.
    for (auto& v : values)
        VariantClear(&v);
    sync->Release();
}

TEST_F(OpcFixture, TheDataCallbackRunsInTheClientsApartmentWhileItWaits)
{
    IConnectionPointContainer* container = AddGroup<IConnectionPointContainer>(IID_IConnectionPointContainer);
    ASSERT_NE(container, nullptr);
    IConnectionPoint* point = nullptr;
    ASSERT_EQ(container->FindConnectionPoint(IID_IOPCDataCallback, &point), S_OK);
    IID iid{};
    ASSERT_EQ(point->GetConnectionInterface(&iid), S_OK);
    EXPECT_EQ(iid, IID_IOPCDataCallback);
    // Made on the test's own thread, so the object belongs to the test's apartment and the group
    // on the host thread has to call it from outside.
    auto* callback = new FakeCallback;
    DWORD cookie = 0;
    ASSERT_EQ(point->Advise(callback->Unknown(), &cookie), S_OK);
    EXPECT_EQ(cookie, 5u);
    IOPCAsyncIO2* async2 = nullptr;
    ASSERT_EQ(container->QueryInterface(IID_IOPCAsyncIO2, reinterpret_cast<void**>(&async2)), S_OK);
    DWORD cancel = 0;
    // This thread is blocked in the call while the group calls OnDataChange, so the callback has
    // to be served during the wait. The checks below follow without any further waiting, which
    // means that it must have run before Refresh2 returned.
    ASSERT_EQ(async2->Refresh2(OPC_DS_CACHE, 1, &cancel), S_OK);
    EXPECT_EQ(callback->line, "OnDataChange 1 group=5 1=vt5:21.5/192/1/0 2=vt8:open/64/3/0");
    EXPECT_EQ(callback->thread, GetCurrentThreadId());
    EXPECT_EQ(point->Unadvise(5), S_OK);
    // The connection is gone after the first Unadvise, so the same cookie must now be refused, and
    // that error has to reach the caller.
    EXPECT_EQ(point->Unadvise(5), CONNECT_E_NOCONNECTION);
    async2->Release();
    point->Release();
    container->Release();
    callback->Release();
}

TEST_F(OpcFixture, InterfacesTheObjectLacksAreRefusedThroughTheProxy)
{
    IOPCItemMgt* items = AddGroup<IOPCItemMgt>(IID_IOPCItemMgt);
    ASSERT_NE(items, nullptr);
    // Non-null at first, so that the check after the first refusal shows the pointer was cleared.
    void* missing = reinterpret_cast<void*>(1);
    // One the layer carries and the object has not, one the layer does not carry at all.
    EXPECT_EQ(items->QueryInterface(IID_IOPCPublicGroupStateMgt, &missing), E_NOINTERFACE);
    EXPECT_EQ(missing, nullptr);
    EXPECT_EQ(items->QueryInterface(IID_IOPCCommon, &missing), E_NOINTERFACE);
    EXPECT_EQ(items->QueryInterface(IID_IOPCPublicGroupStateMgt, &missing), E_NOINTERFACE); // remembered
    // One identity for all interfaces of the object.
    IUnknown* first = nullptr;
    IUnknown* second = nullptr;
    IOPCSyncIO* sync = nullptr;
    ASSERT_EQ(items->QueryInterface(IID_IOPCSyncIO, reinterpret_cast<void**>(&sync)), S_OK);
    ASSERT_EQ(items->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&first)), S_OK);
    ASSERT_EQ(sync->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&second)), S_OK);
    // COM compares objects by their IUnknown pointer. Both proxies must therefore give the same
    // one, although they stand for different interfaces.
    EXPECT_EQ(first, second);
    first->Release();
    second->Release();
    sync->Release();
    items->Release();
}

TEST_F(OpcFixture, AProxyPassedOnReachesItsOriginalObject)
{
    // The callback lives in a third apartment; the group gets the test's proxy of it.
    ApartmentThread third;
    IOPCDataCallback* callback = nullptr;
    FakeCallback* original = nullptr;
    callback = third.Make<IOPCDataCallback>(
        [&] {
            original = new FakeCallback;
            // Make releases the reference that the function returns, so a second one is taken for
            // the test. It keeps original valid for the checks and is given back at the end, on
            // the third thread.
            original->AddRef();
            return original->Unknown();
        },
        IID_IOPCDataCallback);
    IConnectionPointContainer* container = AddGroup<IConnectionPointContainer>(IID_IConnectionPointContainer);
    IConnectionPoint* point = nullptr;
    ASSERT_EQ(container->FindConnectionPoint(IID_IOPCDataCallback, &point), S_OK);
    DWORD cookie = 0;
    // The argument is already a proxy. The host must get one that leads straight to the callback
    // in the third apartment, not one that passes through the test's thread.
    ASSERT_EQ(point->Advise(callback, &cookie), S_OK);
    IOPCAsyncIO2* async2 = nullptr;
    ASSERT_EQ(container->QueryInterface(IID_IOPCAsyncIO2, reinterpret_cast<void**>(&async2)), S_OK);
    DWORD cancel = 0;
    ASSERT_EQ(async2->Refresh2(OPC_DS_CACHE, 3, &cancel), S_OK);
    EXPECT_EQ(original->thread, third.Id()); // the object itself, in its own apartment
    // Has to come before the next Advise, which overwrites cookie with that of another connection.
    EXPECT_EQ(point->Unadvise(cookie), S_OK);

    // Passed back to the apartment it lives in, an object is itself again.
    FakeGroup* inThird = nullptr;
    IConnectionPoint* thirdPoint = third.Make<IConnectionPoint>(
        [&] {
            inThird = new FakeGroup(journal, u"home");
            inThird->AddRef();
            return inThird->Unknown();
        },
        IID_IConnectionPoint);
    ASSERT_EQ(thirdPoint->Advise(callback, &cookie), S_OK);
    // The group and the callback live in the same apartment, so Advise must have received the
    // plain object pointer and not a proxy. The comparison runs on the thread that owns both.
    third.Run([&] { EXPECT_EQ(inThird->adviseArgument, original->Unknown()); });
    thirdPoint->Release();
    // Gives back the extra references in the apartment the objects live in, while its thread is
    // still running; it ends when third goes out of scope.
    third.Run([&] {
        inThird->Release();
        original->Release();
    });
    async2->Release();
    point->Release();
    container->Release();
    callback->Release();
}

namespace
{
// Identifiers 0 .. size-1 (in Data1); notes the largest count it was asked for at once.
class NumberedGuids final : public TestObject<IEnumGUID>
{
public:
    explicit NumberedGuids(ULONG size) : m_size(size) {}
    // The cursor is kept between calls, so the numbering continues when a large request arrives in
    // several steps. With 600 elements, a single call asking for 1000 fills 600 and returns
    // S_FALSE.
    HRESULT Next(ULONG count, GUID* elements, ULONG* fetched) override
    {
        // Noted before the arguments are checked, so a refused call counts as well.
        largestAsked = std::max(largestAsked, count);
        // The rule for COM enumerators: the fetched count may be left out only when one element is
        // asked for, as the caller could not tell otherwise how many arrived.
        if (!elements || (count > 1 && !fetched))
            return E_POINTER;
        ULONG got = 0;
        for (; got < count && m_cursor < m_size; ++got)
            elements[got] = GUID{m_cursor++, 0, 0, {}};
        if (fetched)
            *fetched = got;
        return got == count ? S_OK : S_FALSE;
    }
    HRESULT Skip(ULONG) override { return E_NOTIMPL; }
    HRESULT Reset() override { return E_NOTIMPL; }
    HRESULT Clone(IEnumGUID**) override { return E_NOTIMPL; }

    ULONG largestAsked = 0;

private:
    ULONG m_size;
    ULONG m_cursor = 0;
};
} // namespace

// A caller's count reaches the object's enumerator in steps, so that a request of a few bytes
// asking for a million elements does not make the stub allocate and clear an array of a million
// before the enumerator has handed out one; the answer is the same as one call would give.
TEST(EnumeratorStub, ElementsAreFetchedInStepsWithTheAnswerOfOneCall)
{
    // Looks the marshaller up by its interface in the built-in table, so the stub can be called
    // directly, with no proxy or second apartment in between.
    std::size_t marshallerCount = 0;
    const InterfaceMarshaller* const* marshallers = BuiltInInterfaceMarshallers(marshallerCount);
    const InterfaceMarshaller* const* found =
        std::find_if(marshallers, marshallers + marshallerCount,
                     [](const InterfaceMarshaller* m) { return m->iid == IID_IEnumGUID; });
    ASSERT_NE(found, marshallers + marshallerCount);
    // Each row gives the enumerator's size, the count asked for, whether the fetched count is
    // wanted, and the expected result and number of elements. Rows that ask for more than there is
    // must end in S_FALSE, just as a direct call would.
    const struct
    {
        ULONG size;
        std::uint32_t count;
        bool wantFetched;
        HRESULT hr;
        ULONG fetched;
    } cases[] = {
        {3, kMaxElementsPerCall, true, S_FALSE, 3},
        {600, 600, true, S_OK, 600},
        {600, 1000, true, S_FALSE, 600},
        {0, 4, true, S_FALSE, 0},
        {5, 1, false, S_OK, 1},
        {5, 2, false, E_POINTER, 0}, // several without their count
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.size << " elements, " << c.count << " asked");
        auto* enumerator = new NumberedGuids(c.size);
        // Builds the request by hand in the order the stub reads it. The readers work on the
        // writers' bytes, so each writer has to outlive its reader.
        WireWriter request;
        request.U32(c.count);
        request.U8(1);
        request.U8(c.wantFetched ? 1 : 0);
        WireReader in(request.Bytes().data(), request.Bytes().size());
        WireWriter out;
        (*found)->invoke(enumerator->Unknown(), 0, in, out);
        // No single call to the enumerator may ask for more than 4096 elements, however large the
        // count in the request.
        EXPECT_LE(enumerator->largestAsked, 4096u);
        WireReader answer(out.Bytes().data(), out.Bytes().size());
        EXPECT_EQ(answer.I32(), c.hr);
        const std::uint32_t fetched = answer.U32();
        // Stops the test on a mismatch, so the loop below does not read elements that the answer
        // may not contain.
        ASSERT_EQ(fetched, c.fetched);
        // The identifiers must run 0, 1, 2 and so on without a gap or a repeat, which shows that
        // the steps were joined in order.
        for (std::uint32_t i = 0; i < fetched; ++i)
            ASSERT_EQ(answer.Guid().Data1, i);
        EXPECT_NO_THROW(answer.End());
        enumerator->Release();
    }
}

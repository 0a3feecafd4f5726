// The OPC server between processes: a client of the test creates the server by its ProgID,
// which starts the second program through the registry entries; its groups, items and streams
// (golden bytes), writes that reach the variables and a write that fails; and a client program
// killed while it holds a server object of the test's own server.
#include "korvo/comm/opc/OPCServerObject.h"
#include "korvo/util/TimeZoneConverter.h"
#include "tests/korvo/comm/opc/OpcTestServer.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestSupport.h"

#include "platform/base/Path.h"
#include "platform/com/Guid.h"

#include <fstream>

using namespace korvo::test;

namespace
{
const std::string kPeer = std::string(KORVO_BIN_DIR) + "/korvo_opc_server_peer";

void PutU16(std::vector<BYTE>& out, WORD value)
{
    out.push_back(static_cast<BYTE>(value));
    out.push_back(static_cast<BYTE>(value >> 8));
}

void PutU32(std::vector<BYTE>& out, DWORD value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<BYTE>(value >> (8 * i)));
}
} // namespace

TEST(OpcProcessTest, CreationByProgIdStartsTheServerThatStreamsAndTakesWrites)
{
    korvo::test::LoadEnglishLanguageLibrary();
    {
        COpcSHandler registration;
        ASSERT_EQ(registration.RegisterServer(SystemPath(kPeer)), S_OK);
    }
    korvo::com::test::ApartmentScope apartment;
    CLSID clsid{};
    ASSERT_EQ(CLSIDFromProgID(u"HALM.OPC_Korvo.1", &clsid), S_OK);
    EXPECT_EQ(clsid, COpcSHandler::kClassId);
    IOPCServer* server = nullptr;
    ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER, IID_IOPCServer,
                               reinterpret_cast<void**>(&server)),
              S_OK);
    OPCSERVERSTATUS* status = nullptr;
    ASSERT_EQ(server->GetStatus(&status), S_OK);
    EXPECT_EQ(status->dwServerState, OPC_STATUS_RUNNING);
    EXPECT_EQ(std::u16string(status->szVendorInfo), u"OPC Server by Halm, Ltd.");
    CoTaskMemFree(status->szVendorInfo);
    CoTaskMemFree(status);

    OPCHANDLE groupHandle = 0;
    DWORD revised = 0;
    IUnknown* unknown = nullptr;
    ASSERT_EQ(server->AddGroup(u"Plant", TRUE, 100, 0x5151, nullptr, nullptr, 0, &groupHandle, &revised,
                               IID_IOPCItemMgt, &unknown),
              S_OK);
    auto* items = static_cast<IOPCItemMgt*>(static_cast<void*>(unknown));
    std::u16string ids[3] = {u"Level", u"Flow", u"Name"};
    OPCITEMDEF definitions[3] = {};
    for (int i = 0; i < 3; ++i)
    {
        definitions[i].szItemID = ids[i].data();
        definitions[i].bActive = TRUE;
        definitions[i].hClient = static_cast<OPCHANDLE>(0x100 + i);
    }
    OPCITEMRESULT* results = nullptr;
    HRESULT* errors = nullptr;
    ASSERT_EQ(items->AddItems(3, definitions, &results, &errors), S_OK);
    OPCHANDLE handles[3] = {results[0].hServer, results[1].hServer, results[2].hServer};
    EXPECT_EQ(results[2].dwAccessRights, static_cast<DWORD>(OPC_READABLE));
    CoTaskMemFree(results);
    CoTaskMemFree(errors);

    IDataObject* data = nullptr;
    ASSERT_EQ(items->QueryInterface(IID_IDataObject, reinterpret_cast<void**>(&data)), S_OK);
    auto* sink = new OpcRecordingSink;
    FORMATETC format{static_cast<CLIPFORMAT>(::RegisterClipboardFormat(OPC_STREAM_FORMAT_DATATIME)), nullptr,
                     DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    DWORD connection = 0;
    ASSERT_EQ(data->DAdvise(&format, 0, sink, &connection), S_OK);
    ASSERT_TRUE(korvo::com::test::WaitUntil([&] { return sink->Count() > 0; }));

    // The first stream carries all three items as the peer's run cycle sampled them.
    const OpcStream first = sink->Take()[0];
    const FILETIME stamp = CTimeZoneConverter().TimeToFileTime(1700000000);
    std::vector<BYTE> golden;
    PutU32(golden, 20 + 3 * 20 + 16 + 16 + 16 + 4 + 8 + 2);
    PutU32(golden, 3);
    PutU32(golden, 0x5151);
    PutU32(golden, 0);
    PutU32(golden, 0);
    const DWORD offsets[3] = {80, 96, 112};
    for (int i = 0; i < 3; ++i)
    {
        PutU32(golden, 0x100 + i);
        PutU32(golden, offsets[i]);
        PutU16(golden, 0xC0);
        PutU16(golden, 0);
        PutU32(golden, stamp.dwLowDateTime);
        PutU32(golden, stamp.dwHighDateTime);
    }
    PutU32(golden, VT_I4);
    PutU16(golden, 0);
    PutU16(golden, 0);
    PutU32(golden, 42);
    PutU32(golden, 0);
    PutU32(golden, VT_R4);
    PutU16(golden, 0);
    PutU16(golden, 0);
    PutU32(golden, 0x40200000); // 2.5f
    PutU32(golden, 0);
    PutU32(golden, VT_BSTR);
    PutU16(golden, 0);
    PutU16(golden, 0);
    PutU32(golden, 0);
    PutU32(golden, 0);
    PutU32(golden, 8);
    for (char16_t c : std::u16string(u"Tank"))
        PutU16(golden, c);
    PutU16(golden, 0);
    EXPECT_EQ(first.bytes, golden);

    // A write reaches the variable in the server's run cycle; reading the device shows it.
    IOPCSyncIO* sync = nullptr;
    ASSERT_EQ(items->QueryInterface(IID_IOPCSyncIO, reinterpret_cast<void**>(&sync)), S_OK);
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_I4;
    value.lVal = 64;
    ASSERT_EQ(sync->Write(1, handles, &value, &errors), S_OK);
    EXPECT_EQ(errors[0], S_OK);
    CoTaskMemFree(errors);
    OPCITEMSTATE* states = nullptr;
    ASSERT_EQ(sync->Read(OPC_DS_DEVICE, 1, handles, &states, &errors), S_OK);
    EXPECT_EQ(states[0].vDataValue.lVal, 64);
    EXPECT_EQ(states[0].wQuality, 0xC0);
    CoTaskMemFree(states);
    CoTaskMemFree(errors);

    // A write the server refuses is reported as a failure, never as success.
    VARIANT text;
    VariantInit(&text);
    text.vt = VT_BSTR;
    text.bstrVal = SysAllocString(u"Silo");
    ASSERT_EQ(sync->Write(1, &handles[2], &text, &errors), S_FALSE);
    EXPECT_EQ(errors[0], OPC_E_BADRIGHTS);
    CoTaskMemFree(errors);
    VariantClear(&text);
    ASSERT_EQ(sync->Read(OPC_DS_DEVICE, 1, &handles[2], &states, &errors), S_OK);
    EXPECT_EQ(std::u16string(states[0].vDataValue.bstrVal), u"Tank");
    VariantClear(&states[0].vDataValue);
    CoTaskMemFree(states);
    CoTaskMemFree(errors);

    EXPECT_EQ(data->DUnadvise(connection), S_OK);
    data->Release();
    sync->Release();
    items->Release();
    server->Release();
    sink->Release();
    // The server ends when its last client has gone: a new creation starts it again.
    ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER, IID_IOPCServer,
                               reinterpret_cast<void**>(&server)),
              S_OK);
    server->Release();
}

class OpcProcessServerTest : public OpcServerTest
{};

TEST_F(OpcProcessServerTest, AKilledClientsServerObjectEnds)
{
    // The client finds the server by its ProgID; the class is served by this process.
    ASSERT_EQ(m_handler->RegisterServer(SystemPath(kPeer)), S_OK);
    const std::string ready = korvo::test::NewTestFolder() + "/ready";
    ChildProcess client("korvo_opc_server_peer", {CString("--client"), CString(ready.c_str())});
    ASSERT_TRUE(client.Started());
    ASSERT_TRUE(korvo::com::test::WaitUntil([&] { return std::ifstream(ready).good(); }, 20000));
    EXPECT_EQ(m_handler->GetLiveServerObjectCount(), 1);
    EXPECT_EQ(m_handler->GetExposedItemCount(), 1);
    client.Kill();
    ASSERT_TRUE(client.Ended(10000));
    EXPECT_TRUE(korvo::com::test::WaitUntil(
        [&] { return m_handler->GetLiveServerObjectCount() == 0 && m_handler->GetExposedItemCount() == 0; },
        20000));
}

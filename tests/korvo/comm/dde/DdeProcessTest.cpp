// Conversations between this program and second programs: another program serving its
// variables through the program's own server, read and written both ways in the three formats
// by a plain client and by a DDE station's client; and a data server program that a data
// server's client runs through its hand-shake, block images and a write.
#include "korvo/comm/dde/DdeDbsClient.h"
#include "korvo/comm/dde/DdeDbsClientTag.h"
#include "korvo/comm/dde/DdePartner.h"
#include "korvo/comm/dde/DdePmClient.h"
#include "korvo/comm/dde/DdePmClientTag.h"
#include "korvo/model/SysDescription.h"
#include "tests/korvo/comm/CommTestProject.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/DdeSupport.h"
#include "tests/support/LogCapture.h"

#include "platform/ui/Clipboard.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

using namespace korvo::test;

namespace
{
using Bytes = std::vector<BYTE>;

Bytes Text(const char* text)
{
    return Bytes(text, text + std::strlen(text) + 1);
}
} // namespace

TEST(DdeProcessTest, AnotherProgramsVariablesReadAndWrittenBothWaysInEveryFormat)
{
    CommTestProject project;
    LogCapture log;
    const UINT full = ::RegisterClipboardFormat("KORVO - OpcParameterFull");
    const UINT shortRecord = ::RegisterClipboardFormat("KORVO - OpcParameter");
    ChildProcess other("korvo_dde_pmserver", {});
    ASSERT_TRUE(other.Started());

    // A station of this program bound to the other program's variables (its conversation
    // partner also makes the registered formats travel by name for the plain client below).
    SysDescription description;
    description.SetKind(SysDescription::kDdeServer);
    description.SetVariantText(SysDescription::kVariantServer, 0, "Korvo");
    description.SetVariantText(SysDescription::kVariantTopic, 0, "Parameter");
    CPMaker* temp = project.Add("RemoteTemp", kValueLong, 128);
    temp->SetText(kDDEItemName, "Temp");
    CPMaker* flow = project.Add("RemoteFlow", kValueFloat, 128);
    flow->SetText(kDDEItemName, "Flow");
    CDdePmClient client(&description);
    client.AddVariable(temp);
    client.AddVariable(flow);
    // The other program needs a moment to serve; attempts come every 30000 ms of the clock.
    ASSERT_TRUE(PumpUntil([&] {
        project.Advance(30001);
        client.Process();
        return client.m_hConv != nullptr;
    }));
    // A plain client with a link per format on Temp.
    std::map<UINT, std::vector<Bytes>> advised;
    TestDdeInstance plain(
        0,
        [&](UINT type, UINT format, HCONV, HSZ, HSZ, HDDEDATA data, ULONG_PTR, ULONG_PTR) {
            if (type == XTYP_ADVDATA)
            {
                DWORD size = 0;
                const BYTE* bytes = DdeAccessData(data, &size);
                advised[format].emplace_back(bytes, bytes + size);
                DdeUnaccessData(data);
            }
            return DdeAck();
        },
        APPCMD_CLIENTONLY);
    HCONV conversation = nullptr;
    ASSERT_TRUE(PumpUntil([&] {
        conversation = DdeConnect(plain.Id(), plain.Str("Korvo"), plain.Str("Parameter"), nullptr);
        return conversation != nullptr;
    }));
    const auto request = [&](const char* item, UINT format) {
        HDDEDATA data = DdeClientTransaction(nullptr, 0, conversation, plain.Str(item), format, XTYP_REQUEST,
                                             10000, nullptr);
        Bytes bytes(DdeGetData(data, nullptr, 0, 0));
        DdeGetData(data, bytes.data(), static_cast<DWORD>(bytes.size()), 0);
        DdeFreeDataHandle(data);
        return bytes;
    };
    EXPECT_EQ(request("Temp", CF_TEXT), Text("25"));
    EXPECT_EQ(request("Temp", shortRecord), (Bytes{0xC0, 0x00, 1, 25, 0, 0, 0}));
    EXPECT_EQ(request("Flow", full), (Bytes{0xC0, 0x00, 2, 0x00, 0xF1, 0x53, 0x65, 0x00, 0x00, 0x48, 0x41}));
    EXPECT_EQ(request("State", full), (Bytes{0xC0, 0x00, 3, 0x00, 0xF1, 0x53, 0x65, 'a', 'u', 'f', 0}));
    for (UINT format : {static_cast<UINT>(CF_TEXT), shortRecord, full})
    {
        ASSERT_NE(DdeClientTransaction(nullptr, 0, conversation, plain.Str("Temp"), format,
                                       XTYP_ADVSTART | XTYPF_ACKREQ, 10000, nullptr),
                  nullptr);
    }
    // Each new link gets the value.
    const auto last = [&](UINT format) { return advised[format].empty() ? Bytes() : advised[format].back(); };
    ASSERT_TRUE(PumpUntil([&] {
        return last(CF_TEXT) == Text("25") && last(shortRecord).size() == 7 && last(full).size() == 11;
    }));

    const auto linked = [&] {
        for (auto& [handle, item] : client.m_items)
        {
            if (item->m_state != CDdeClientTag::kLinked || item->m_transactionPending)
                return false;
        }
        return true;
    };
    for (int i = 0; i < 100 && !linked(); ++i)
    {
        client.Process();
        PumpUntil([&] { return false; }, 20);
    }
    ASSERT_TRUE(linked());
    client.Process();
    EXPECT_EQ(temp->GetLong(), 25);
    EXPECT_FLOAT_EQ(flow->GetFloat(), 12.5f);
    EXPECT_EQ(temp->GetValueTime(), 1700000000);

    // A poke of the plain client reaches the other program's variable in its next cycle and is
    // advised on every link, this program's station included.
    ASSERT_NE(DdeClientTransaction(reinterpret_cast<const BYTE*>("30"), 3, conversation, plain.Str("Temp"),
                                   CF_TEXT, XTYP_POKE, 10000, nullptr),
              nullptr);
    ASSERT_TRUE(PumpUntil([&] {
        client.Process();
        return last(CF_TEXT) == Text("30") && temp->GetLong() == 30;
    }));
    ASSERT_TRUE(PumpUntil([&] { return last(shortRecord) == Bytes{0xC0, 0x00, 1, 30, 0, 0, 0}; }));
    ASSERT_TRUE(
        PumpUntil([&] { return last(full) == Bytes{0xC0, 0x00, 1, 0x00, 0xF1, 0x53, 0x65, 30, 0, 0, 0}; }));

    // This program writes the other's Flow: the other one takes it in its cycle and the plain
    // client reads it there.
    flow->WriteFloat(7.5f);
    ASSERT_TRUE(PumpUntil([&] {
        client.Process();
        return request("Flow", CF_TEXT) == Text("7.5");
    }));
}

TEST(DdeProcessTest, ADataServerProgramRunsTheHandShakeSendsImagesAndTakesWrites)
{
    CommTestProject project;
    LogCapture log;
    const std::string file = NewTestFolder() + "/exchanges";
    ChildProcess server("korvo_dde_dataserver", {CString("DataSrvP"), CString(file.c_str())});
    ASSERT_TRUE(server.Started());
    CDbs* block = project.m_block;
    block->BufferSize = 4;
    block->Period = 500;
    block->AllocateBuffers();
    CPMaker* valve = project.Add("Valve", kValueLong, 1);
    valve->Offset = 1;
    SysDescription description;
    description.SetKind(SysDescription::kBlockServer);
    description.SetVariantText(SysDescription::kVariantServer, 0, "DataSrvP");
    std::unique_ptr<CDdeDbsClient> client;
    // The server program needs a moment to serve; attempts come every 30000 ms of the clock.
    ASSERT_TRUE(PumpUntil([&] {
        if (!client)
            client = std::make_unique<CDdeDbsClient>(&description);
        project.Advance(30001);
        client->Process();
        return client->m_hConv != nullptr;
    }));
    client->AddBlock(block);
    ASSERT_TRUE(PumpUntil([&] {
        client->Process();
        return client->m_protocolState == CDdeDbsClient::kRunning &&
               (block->GetRunFlags() & CDbs::kRunNewData);
    }));
    EXPECT_EQ(block->IncomingImage(), (Bytes{1, 2, 3, 4}));
    block->ProcessCycle(GetCurrentCycleTime());
    EXPECT_EQ(valve->GetLong(), 2);

    valve->WriteLong(0x77);
    block->SetRunFlags(static_cast<BYTE>(block->GetRunFlags() & ~CDbs::kRunNewData));
    ASSERT_TRUE(PumpUntil([&] {
        client->Process();
        return (block->GetRunFlags() & CDbs::kRunNewData) && block->IncomingImage()[1] == 0x77;
    }));
    EXPECT_EQ(ReadText(file), "name PLANT7 *\n"
                              "init Plant - Main 0000000000000000000000000400f4010000\n"
                              "advise Plant - Main\n"
                              "start 5354415254\n"
                              "write Plant - Main 0177030400ff0000bbbbbbbbbbbbbbbbbbbb\n");
}

// The server of process variables with clients of the test's own on the same thread: requests
// in the three formats, advise links posted on a change of value or state and on a new link,
// pokes applied in the next run cycle and recorded with their peers, and the pokes the server
// refuses.
#include "korvo/comm/dde/DdePmServer.h"
#include "korvo/comm/dde/DdePartner.h"
#include "korvo/comm/dde/DdeServerTag.h"
#include "tests/korvo/comm/CommTestProject.h"
#include "tests/korvo/comm/RecordedWrites.h"
#include "tests/support/DdeSupport.h"
#include "tests/support/LogCapture.h"

#include "platform/base/Registry.h"
#include "platform/ui/Clipboard.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <tuple>
#include <unistd.h>

using namespace korvo::test;

namespace
{
struct Advised
{
    std::string item;
    UINT format;
    std::vector<BYTE> bytes;
};

// A client program of the server, on the test's thread.
class Peer
{
public:
    explicit Peer(int slot)
        : m_instance(
              slot,
              [this](UINT type, UINT format, HCONV, HSZ, HSZ item, HDDEDATA data, ULONG_PTR, ULONG_PTR) {
                  if (type == XTYP_ADVDATA)
                  {
                      char name[64] = {};
                      DdeQueryStringA(m_instance.Id(), item, name, sizeof(name), CP_WINANSI);
                      DWORD size = 0;
                      const BYTE* bytes = DdeAccessData(data, &size);
                      advised.push_back(Advised{name, format, std::vector<BYTE>(bytes, bytes + size)});
                      DdeUnaccessData(data);
                  }
                  return DdeAck();
              },
              APPCMD_CLIENTONLY)
    {
        conversation =
            DdeConnect(m_instance.Id(), m_instance.Str("Korvo"), m_instance.Str("Parameter"), nullptr);
    }

    // The answer's bytes, or "refused".
    std::vector<BYTE> Request(const char* item, UINT format)
    {
        HDDEDATA data = DdeClientTransaction(nullptr, 0, conversation, m_instance.Str(item), format,
                                             XTYP_REQUEST, 10000, nullptr);
        if (!data)
            return {'r', 'e', 'f', 'u', 's', 'e', 'd'};
        DWORD size = 0;
        const BYTE* bytes = DdeAccessData(data, &size);
        std::vector<BYTE> copy(bytes, bytes + size);
        DdeUnaccessData(data);
        DdeFreeDataHandle(data);
        return copy;
    }
    std::string RequestText(const char* item)
    {
        const std::vector<BYTE> bytes = Request(item, CF_TEXT);
        return std::string(bytes.begin(), bytes.end()).c_str();
    }
    bool Advise(const char* item, UINT format, UINT flags = XTYPF_ACKREQ)
    {
        return DdeClientTransaction(nullptr, 0, conversation, m_instance.Str(item), format,
                                    XTYP_ADVSTART | flags, 10000, nullptr) != nullptr;
    }
    bool Unadvise(const char* item, UINT format)
    {
        return DdeClientTransaction(nullptr, 0, conversation, m_instance.Str(item), format, XTYP_ADVSTOP,
                                    10000, nullptr) != nullptr;
    }
    bool Poke(const char* item, UINT format, const std::vector<BYTE>& bytes)
    {
        return DdeClientTransaction(bytes.data(), static_cast<DWORD>(bytes.size()), conversation,
                                    m_instance.Str(item), format, XTYP_POKE, 10000, nullptr) != nullptr;
    }
    bool PokeText(const char* item, const std::string& text)
    {
        return Poke(item, CF_TEXT, std::vector<BYTE>(text.c_str(), text.c_str() + text.size() + 1));
    }
    // Whatever the server sent before now has arrived and was handled.
    void Settle()
    {
        Request("Temp", CF_TEXT);
        PumpUntil([] { return true; });
    }
    // Waits until `count` advises have arrived (a later one may wait for the acknowledgement
    // of the one before), then settles.
    void SettleAt(std::size_t count)
    {
        PumpUntil([this, count] { return advised.size() >= count; });
        Settle();
    }

    HCONV conversation = nullptr;
    std::vector<Advised> advised;

private:
    TestDdeInstance m_instance;
};

std::vector<BYTE> Text(const char* text)
{
    return std::vector<BYTE>(text, text + std::strlen(text) + 1);
}

class DdePmServerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        temp = project.Add("Temp", kValueLong);
        flow = project.Add("Flow", kValueFloat);
        state = project.Add("State", kValueText);
        temp->WriteLong(25);
        flow->WriteFloat(12.5f);
        state->WriteText("auf");
        server = std::make_unique<CDdePmServer>(CDdePmServer::kServiceName, CDdePmServer::kTopicName);
        SetDdeServer(server.get());
        full = ::RegisterClipboardFormat("KORVO - OpcParameterFull");
        shortRecord = ::RegisterClipboardFormat("KORVO - OpcParameter");
    }
    void TearDown() override
    {
        peers.clear();
        server.reset();
    }

    Peer& NewPeer()
    {
        peers.push_back(std::make_unique<Peer>(static_cast<int>(peers.size())));
        EXPECT_NE(peers.back()->conversation, nullptr);
        return *peers.back();
    }
    void Cycle() { server->UpdateItems(); }

    CommTestProject project;
    LogCapture log;
    CPMaker* temp = nullptr;
    CPMaker* flow = nullptr;
    CPMaker* state = nullptr;
    std::unique_ptr<CDdePmServer> server;
    std::vector<std::unique_ptr<Peer>> peers;
    UINT full = 0;
    UINT shortRecord = 0;
};
} // namespace

TEST_F(DdePmServerTest, RequestsInEveryFormat)
{
    Peer& peer = NewPeer();
    EXPECT_EQ(peer.RequestText("Temp"), "25");
    EXPECT_EQ(peer.RequestText("flow"), "12.5");
    EXPECT_EQ(peer.RequestText("State"), "auf");
    EXPECT_EQ(peer.Request("Temp", shortRecord), (std::vector<BYTE>{0xC0, 0x00, 1, 25, 0, 0, 0}));
    // The value's time is the cycle's time of the write: 1700000000 = 0x6553F100.
    EXPECT_EQ(peer.Request("Temp", full),
              (std::vector<BYTE>{0xC0, 0x00, 1, 0x00, 0xF1, 0x53, 0x65, 25, 0, 0, 0}));
    EXPECT_EQ(peer.Request("Flow", shortRecord), (std::vector<BYTE>{0xC0, 0x00, 2, 0x00, 0x00, 0x48, 0x41}));
    EXPECT_EQ(peer.Request("State", full),
              (std::vector<BYTE>{0xC0, 0x00, 3, 0x00, 0xF1, 0x53, 0x65, 'a', 'u', 'f', 0}));

    // A bad text is empty, a bad number "X 0" or zero.
    state->SetQuality(0x00);
    temp->SetQuality(0x18);
    EXPECT_EQ(peer.RequestText("State"), "");
    EXPECT_EQ(peer.Request("State", shortRecord), (std::vector<BYTE>{0x00, 0x00, 3, 0}));
    EXPECT_EQ(peer.RequestText("Temp"), "X 0");
    EXPECT_EQ(peer.Request("Temp", shortRecord), (std::vector<BYTE>{0x18, 0x00, 1, 0, 0, 0, 0}));

    // No such variable, a format the server does not render, a variable without a value type.
    project.Add("Untyped", kValueShort);
    const std::vector<BYTE> refused = {'r', 'e', 'f', 'u', 's', 'e', 'd'};
    for (const auto& [item, format] : std::vector<std::pair<const char*, UINT>>{
             {"Nope", CF_TEXT}, {"Temp", CF_UNICODETEXT}, {"Untyped", CF_TEXT}, {"Untyped", full}})
    {
        SCOPED_TRACE(item);
        EXPECT_EQ(peer.Request(item, format), refused);
    }
    EXPECT_FALSE(peer.Advise("Nope", CF_TEXT));
    EXPECT_FALSE(peer.Advise("Temp", CF_UNICODETEXT));
    EXPECT_EQ(server->GetAdviseItemCount(), 0);
}

TEST_F(DdePmServerTest, TheQualityRenderedFollowsTheVariablesDerivedValiditySetting)
{
    // Above its valid range: the full quality is 0x56, the base quality good.
    temp->Flags.CheckValid = 1;
    temp->ValidMin = LongOrFloat::FromLong(0);
    temp->ValidMax = LongOrFloat::FromLong(10);
    Peer& peer = NewPeer();
    for (const auto& [derived, text, record] : std::vector<std::tuple<BYTE, std::string, std::vector<BYTE>>>{
             {1, "X 0", {0x56, 0x00, 1, 0, 0, 0, 0}}, {0, "25", {0xC0, 0x00, 1, 25, 0, 0, 0}}})
    {
        SCOPED_TRACE(derived);
        temp->Flags.UseDerDdeExtValid = derived;
        EXPECT_EQ(peer.RequestText("Temp"), text);
        EXPECT_EQ(peer.Request("Temp", shortRecord), record);
    }
}

TEST_F(DdePmServerTest, LinksArePostedOnAChangeOfValueOrStateAndOnANewLink)
{
    Peer& first = NewPeer();
    Peer& second = NewPeer();
    ASSERT_TRUE(first.Advise("Temp", CF_TEXT));
    ASSERT_TRUE(second.Advise("TEMP", full));
    ASSERT_EQ(server->GetAdviseItemCount(), 1);
    EXPECT_EQ(
        server->FindAdviseItem(DdeCreateStringHandleA(GetDdeInstance(), "Temp", CP_WINANSI))->m_adviseCount,
        2);

    Cycle();
    first.SettleAt(1);
    second.SettleAt(1);
    ASSERT_EQ(first.advised.size(), 1u);
    EXPECT_EQ(first.advised[0].bytes, Text("25"));
    ASSERT_EQ(second.advised.size(), 1u);
    EXPECT_EQ(second.advised[0].bytes.size(), 11u);

    // Nothing changed: nothing is posted.
    Cycle();
    first.SettleAt(1);
    EXPECT_EQ(first.advised.size(), 1u);

    temp->WriteLong(26);
    Cycle();
    first.SettleAt(2);
    second.SettleAt(2);
    ASSERT_EQ(first.advised.size(), 2u);
    EXPECT_EQ(first.advised[1].bytes, Text("26"));
    EXPECT_EQ(second.advised.size(), 2u);

    // One link stops; the item and the other link stay.
    ASSERT_TRUE(second.Unadvise("Temp", full));
    EXPECT_EQ(server->GetAdviseItemCount(), 1);
    temp->WriteLong(27);
    Cycle();
    first.SettleAt(3);
    second.SettleAt(2);
    EXPECT_EQ(first.advised.size(), 3u);
    EXPECT_EQ(second.advised.size(), 2u);

    // A new link gets the value at the next cycle, unchanged as it is.
    ASSERT_TRUE(second.Advise("Temp", shortRecord));
    Cycle();
    first.Settle();
    second.SettleAt(3);
    ASSERT_EQ(second.advised.size(), 3u);
    EXPECT_EQ(second.advised[2].bytes, (std::vector<BYTE>{0xC0, 0x00, 1, 27, 0, 0, 0}));

    // From good to bad: posted once, not again while it stays bad.
    temp->SetQuality(0x18);
    Cycle();
    Cycle();
    first.SettleAt(5);
    ASSERT_EQ(first.advised.size(), 5u);
    EXPECT_EQ(first.advised[4].bytes, Text("X 0"));

    // The last link's stop takes the item away; a peer that goes stops its links too.
    ASSERT_TRUE(first.Unadvise("Temp", CF_TEXT));
    EXPECT_EQ(server->GetAdviseItemCount(), 1);
    peers.pop_back();
    ASSERT_TRUE(PumpUntil([&] { return server->GetAdviseItemCount() == 0; }));
}

TEST_F(DdePmServerTest, PokesReachTheVariableInTheNextCycleAndAreAdvisedToEveryLink)
{
    Peer& poker = NewPeer();
    Peer& watcher = NewPeer();
    ASSERT_TRUE(poker.Advise("Temp", CF_TEXT));
    ASSERT_TRUE(watcher.Advise("Temp", full));
    Cycle();
    ASSERT_TRUE(poker.PokeText("Temp", "30,4"));
    EXPECT_EQ(temp->GetLong(), 25);
    Cycle();
    EXPECT_EQ(temp->GetLong(), 30);
    poker.SettleAt(2);
    watcher.SettleAt(2);
    ASSERT_EQ(poker.advised.size(), 2u);
    EXPECT_EQ(poker.advised[1].bytes, Text("30"));
    EXPECT_EQ(watcher.advised.size(), 2u);

    // Two pokes of a variable without links in one cycle: the later one wins, and the item
    // lives until the cycle.
    CPMaker* level = project.Add("Level", kValueFloat);
    ASSERT_TRUE(poker.PokeText("Level", "5"));
    ASSERT_TRUE(poker.PokeText("Level", "6.5"));
    EXPECT_EQ(server->GetPokeItemCount(), 1);
    Cycle();
    EXPECT_FLOAT_EQ(level->GetFloat(), 6.5f);
    EXPECT_EQ(server->GetPokeItemCount(), 0);

    // A text that is no number makes the value invalid.
    ASSERT_TRUE(poker.PokeText("Level", "X 5"));
    Cycle();
    EXPECT_EQ(level->GetValueState(), CPMaker::kStateBad);

    // A full record's time becomes the value's time, here where the value does not change.
    const std::vector<BYTE> record = {0xC0, 0x00, 1, 0x10, 0x00, 0x00, 0x00, 30, 0, 0, 0};
    ASSERT_TRUE(poker.Poke("Temp", full, record));
    Cycle();
    EXPECT_EQ(temp->GetLong(), 30);
    EXPECT_EQ(temp->GetValueTime(), 16);

    // A short record converts between kinds; a record of another kind is taken and ignored; a
    // record too short for its kind is refused.
    ASSERT_TRUE(poker.Poke("State", shortRecord, {0xC0, 0x00, 1, 7, 0, 0, 0}));
    ASSERT_TRUE(poker.Poke("Level", shortRecord, {0xC0, 0x00, 9}));
    EXPECT_FALSE(poker.Poke("Level", shortRecord, {0xC0, 0x00, 2, 0}));
    Cycle();
    EXPECT_STREQ(state->GetValueText(), "7");

    // A variable without a value type takes the poke and keeps nothing.
    CPMaker* untyped = project.Add("Untyped", kValueShort);
    EXPECT_TRUE(poker.PokeText("Untyped", "1"));
    Cycle();
    EXPECT_EQ(untyped->GetRawValue(), 0u);
}

TEST_F(DdePmServerTest, RefusedPokesAreLoggedOncePerPeerAndVariable)
{
    CPMaker* noDde = project.Add("NoDde", kValueLong);
    noDde->Flags.DdeReadonly = 1;
    CPMaker* readOnly = project.Add("ReadOnly", kValueLong);
    readOnly->Flags.Readonly = 1;
    CPMaker* system = project.Add("Clock", kValueLong, 254);
    // A constant as a project file holds it, without the read-only flag the dialogs would set.
    CPMaker* constant = korvo::test::AddLoadedVariable(*project.m_block, "Constant", kValueLong,
                                                       [](CPMakerConf& c) { c.Flags.Const = 1; });
    Peer& peer = NewPeer();
    for (CPMaker* variable : {noDde, readOnly, system, constant})
    {
        SCOPED_TRACE(variable->GetNameText());
        EXPECT_FALSE(peer.PokeText(variable->GetNameText(), "1"));
        EXPECT_FALSE(peer.PokeText(variable->GetNameText(), "2"));
    }
    Cycle();
    EXPECT_EQ(noDde->GetLong(), 0);
    EXPECT_EQ(constant->GetLong(), 0);
    const std::string text = log.Text();
    for (const char* name : {"NoDde", "ReadOnly", "Clock", "Constant"})
    {
        const std::string line = std::string("refused a poke of ") + name + " by process ";
        const std::size_t at = text.find(line);
        ASSERT_NE(at, std::string::npos) << text;
        EXPECT_EQ(text.find(line, at + 1), std::string::npos) << text;
    }
    EXPECT_NE(text.find("(ExternalWrites)"), std::string::npos);

    // The installation lets no peer write at all.
    HKEY key;
    RegCreateKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\HALM\\Korvo", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                   nullptr);
    const DWORD none = 0;
    RegSetValueEx(key, "ExternalWrites", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&none), sizeof(none));
    RegCloseKey(key);
    peers.clear();
    server.reset();
    server = std::make_unique<CDdePmServer>(CDdePmServer::kServiceName, CDdePmServer::kTopicName);
    SetDdeServer(server.get());
    Peer& again = NewPeer();
    EXPECT_FALSE(again.PokeText("Temp", "99"));
    Cycle();
    EXPECT_EQ(temp->GetLong(), 25);
}

// Access levels do not guard pokes: every poke the run cycle applies is recorded with its peer,
// the value before and the value written (an invalid one by its quality); a poke that a later
// one of the cycle replaced was never written, and a refused one is not recorded either.
TEST_F(DdePmServerTest, AppliedPokesAreRecordedWithTheirPeerAndBothValues)
{
    RecordedWrites writes;
    CPMaker* fixed = project.Add("Fixed", kValueLong);
    fixed->Flags.Readonly = 1;
    Peer& peer = NewPeer();
    ASSERT_TRUE(peer.PokeText("Temp", "29"));
    ASSERT_TRUE(peer.PokeText("Temp", "30"));
    ASSERT_TRUE(peer.Poke("State", shortRecord, {0xC0, 0x00, 1, 7, 0, 0, 0}));
    ASSERT_TRUE(peer.Poke("Flow", shortRecord, {0x18, 0x00, 2, 0, 0, 0, 0}));
    EXPECT_FALSE(peer.PokeText("Fixed", "1"));
    // Nothing is written before the run cycle.
    EXPECT_TRUE(writes.lines.empty());
    Cycle();
    const std::string by = "|DDE|process " + std::to_string(::getpid()) + " (";
    const std::vector<std::string> lines = writes.Sorted();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].rfind("Flow" + by, 0), 0u) << lines[0];
    EXPECT_EQ(lines[0].substr(lines[0].find(")|") + 2),
              std::string("12.5|") + CPMaker::FormatQuality(0x18).GetString());
    EXPECT_EQ(lines[1].rfind("State" + by, 0), 0u) << lines[1];
    EXPECT_EQ(lines[1].substr(lines[1].find(")|") + 2), "auf|7");
    EXPECT_EQ(lines[2].rfind("Temp" + by, 0), 0u) << lines[2];
    EXPECT_EQ(lines[2].substr(lines[2].find(")|") + 2), "25|30");
    // A cycle without pokes records nothing.
    Cycle();
    EXPECT_EQ(writes.lines.size(), 3u);
}

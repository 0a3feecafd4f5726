// What the partners of the program's conversations share: one instance of the layer for all of
// them, the trace switches that gate their log lines, callbacks that arrive while a modal loop
// runs, and the format names of peers, looked up and never registered.
#include "korvo/comm/dde/DdePartner.h"
#include "korvo/comm/dde/DdePmServer.h"
#include "tests/korvo/comm/CommTestProject.h"
#include "tests/support/DdeSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TestSupport.h"

#include "platform/base/Path.h"
#include "platform/dde/DdeWire.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/WinUser.h"
#include "platform/ui/Wnd.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace korvo::test;
using namespace korvo::dde;

namespace
{
// A peer that speaks the conversation protocol itself at the local socket of the program's
// server, as a program of another maker would.
class RawPeer
{
public:
    RawPeer()
    {
        for (const auto& folder : std::filesystem::directory_iterator(std::getenv("XDG_RUNTIME_DIR")))
        {
            if (folder.path().filename().string().rfind("kdde-", 0) != 0)
                continue;
            for (const auto& file : std::filesystem::directory_iterator(folder.path()))
            {
                if (file.path().filename().string().rfind("s.", 0) == 0)
                    m_path = file.path().string();
            }
        }
        m_fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof(address.sun_path), "%s", m_path.c_str());
        if (connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0)
            return;
        FrameWriter frame(Kind::Connect);
        frame.Byte(kProtocolVersion);
        frame.Name(CDdePmServer::kServiceName);
        frame.Name(CDdePmServer::kTopicName);
        std::vector<BYTE> answer;
        m_connected = Exchange(frame.Finish(), Kind::ConnectAck, answer) && answer == std::vector<BYTE>{1};
    }
    ~RawPeer() { close(m_fd); }

    bool Connected() const { return m_connected; }

    // A request of the item in the format; the answer's status and data.
    bool Request(const WireFormat& format, const char* item, WORD& status, std::vector<BYTE>& data)
    {
        FrameWriter frame(Kind::Request);
        frame.Dword(++m_xid);
        frame.Format(format);
        frame.Name(item);
        std::vector<BYTE> body;
        if (!Exchange(frame.Finish(), Kind::Reply, body))
            return false;
        FrameReader reader(body.data(), body.size());
        DWORD xid = 0;
        BYTE hasData = 0;
        WireFormat answered;
        const BYTE* bytes = nullptr;
        std::size_t size = 0;
        if (!reader.Dword(xid) || xid != m_xid || !reader.Word(status) || !reader.Byte(hasData))
            return false;
        data.clear();
        if (hasData && (!reader.Format(answered) || !reader.Data(bytes, size)))
            return false;
        data.assign(bytes, bytes + size);
        return reader.Done();
    }

private:
    // Sends the frame and runs the program's callbacks until the answer of that kind arrived.
    bool Exchange(const std::vector<BYTE>& frame, Kind expected, std::vector<BYTE>& body)
    {
        if (write(m_fd, frame.data(), frame.size()) != static_cast<ssize_t>(frame.size()))
            return false;
        bool found = false;
        PumpUntil([&] {
            BYTE buffer[4096];
            ssize_t got;
            while ((got = recv(m_fd, buffer, sizeof buffer, MSG_DONTWAIT)) > 0)
                m_splitter.Feed(buffer, static_cast<std::size_t>(got));
            Kind kind;
            while (!found && m_splitter.Next(kind, body))
                found = kind == expected;
            return found;
        });
        return found;
    }

    std::string m_path;
    int m_fd = -1;
    bool m_connected = false;
    DWORD m_xid = 0;
    FrameSplitter m_splitter;
};
} // namespace

// A peer's format names are looked up among the program's own formats and never registered:
// thousands of made-up names are refused and leave the installation's format table as it was,
// while the program's own format, named in another case, is served.
TEST(DdePartnerTest, APeersFormatNamesAreLookedUpNeverRegistered)
{
    CommTestProject project;
    project.Add("Temp", kValueLong)->WriteLong(25);
    CDdePmServer server(CDdePmServer::kServiceName, CDdePmServer::kTopicName);
    SetDdeServer(&server);
    RawPeer peer;
    ASSERT_TRUE(peer.Connected());
    WORD status = 0;
    std::vector<BYTE> data;
    for (int i = 0; i < 300; ++i)
    {
        SCOPED_TRACE(i);
        ASSERT_TRUE(peer.Request(WireFormat{0, "Peer format " + std::to_string(i)}, "Temp", status, data));
        EXPECT_EQ(status & DDE_FACK, 0);
        EXPECT_TRUE(data.empty());
    }
    ASSERT_TRUE(peer.Request(WireFormat{0, "korvo - opcparameter"}, "Temp", status, data));
    EXPECT_EQ(status & DDE_FACK, DDE_FACK);
    EXPECT_EQ(data, (std::vector<BYTE>{0xC0, 0x00, 1, 25, 0, 0, 0}));
    const std::string table = ReadText(HostPath((GetInstallationFolder() + "\\ClipboardFormats").View()));
    EXPECT_NE(table.find("KORVO - OpcParameter"), std::string::npos) << table;
    EXPECT_EQ(table.find("Peer format"), std::string::npos) << table;
}

TEST(DdePartnerTest, PartnersShareOneInstanceThatEndsWithTheLast)
{
    CommTestProject project;
    auto first = std::make_unique<CDdePartner>("One", "Topic");
    const DWORD instance = GetDdeInstance();
    ASSERT_NE(instance, 0u);
    auto second = std::make_unique<CDdePartner>("Two", "Topic");
    EXPECT_EQ(GetDdeInstance(), instance);
    EXPECT_EQ(GetDdePartnerCount(), 2);
    EXPECT_EQ(first->m_hszTopic, second->m_hszTopic);
    first.reset();
    EXPECT_EQ(GetDdeInstance(), instance);
    second.reset();
    EXPECT_EQ(GetDdeInstance(), 0u);
    EXPECT_EQ(GetDdePartnerCount(), 0);
    // The ended instance is gone for good.
    EXPECT_EQ(DdeGetLastError(instance), DMLERR_DLL_NOT_INITIALIZED);
}

TEST(DdePartnerTest, TraceSwitchesGateTheLogLines)
{
    CommTestProject project;
    LogCapture log;
    project.m_trace = FALSE;
    {
        CDdePartner quiet("Quiet", "Topic");
        DdeErrorTrace("Can't connect to: x");
    }
    EXPECT_EQ(log.Text(), "");
    project.m_trace = TRUE;
    {
        CDdePartner loud("Loud", "Topic");
        DdeErrorTrace("Can't connect to: x");
    }
    const std::string text = log.Text();
    EXPECT_NE(text.find("Created Service = "), std::string::npos);
    EXPECT_NE(text.find(" = Loud\n"), std::string::npos);
    EXPECT_NE(text.find("Freed Topic = "), std::string::npos);
    EXPECT_NE(text.find("Can't connect to: x"), std::string::npos);
}

TEST(DdePartnerTest, AnswersArriveWhileAModalLoopRuns)
{
    CommTestProject project;
    project.Add("Temp", kValueLong)->WriteLong(5);
    CDdePmServer server(CDdePmServer::kServiceName, CDdePmServer::kTopicName);
    SetDdeServer(&server);
    int completed = 0;
    TestDdeInstance client(
        0,
        [&](UINT type, UINT, HCONV, HSZ, HSZ, HDDEDATA data, ULONG_PTR, ULONG_PTR) {
            if (type == XTYP_XACT_COMPLETE && DataText(data) == std::string("5", 2))
                ++completed;
            return nullptr;
        },
        APPCMD_CLIENTONLY);
    const HCONV conversation = DdeConnect(client.Id(), client.Str("Korvo"), client.Str("Parameter"), nullptr);
    ASSERT_NE(conversation, nullptr);
    DWORD id = 0;
    ASSERT_NE(DdeClientTransaction(nullptr, 0, conversation, client.Str("Temp"), CF_TEXT, XTYP_REQUEST,
                                   TIMEOUT_ASYNC, &id),
              nullptr);
    // A dialog's loop: the server's and the client's callbacks run inside it.
    EXPECT_TRUE(RunModalMessageLoop(nullptr, nullptr, MSGF_DIALOGBOX, MLF_NOKICKIDLE,
                                    [&] { return completed == 0 ? TRUE : FALSE; }));
    EXPECT_EQ(completed, 1);
}

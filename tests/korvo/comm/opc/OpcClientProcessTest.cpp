// The OPC client with servers in another process: the program's own server, started through
// its registry entries (values, qualities and times follow it, writes reach its variables, a
// killed server is seen at the next status check and started again by the next attempt), and
// the scripted 2.0 server, whose data callback and write completions cross the processes, and
// the program's own server of another installation, reached through its network port; the
// program's own server picked in the data server list's browse and followed by the status
// dialog.
#include "tests/korvo/comm/opc/OpcClientFixture.h"
#include "tests/korvo/comm/opc/OpcFakeServerClass.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/EnglishLanguage.h"
#include "tests/support/ModalSteps.h"
#include "tests/support/TestSupport.h"

#include "korvo/comm/AllBrowseDlg.h"
#include "korvo/comm/opc/OpcSHandler.h"
#include "korvo/comm/ServerSetupDlg.h"
#include "korvo/comm/ServerStatusDlg.h"
#include "korvo/model/ServerList.h"

#include "platform/base/ClipboardFormats.h"
#include "platform/base/Path.h"
#include "platform/base/Registry.h"
#include "platform/com/Activation.h"
#include "platform/com/Guid.h"
#include "platform/com/NetworkCom.h"
#include "platform/com/Registration.h"
#include "platform/ui/ControlMessages.h"
#include "platform/ui/WindowMessage.h"

#include "lang/Resource.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace korvo::test;

namespace
{
const std::string kPeer = std::string(KORVO_BIN_DIR) + "/korvo_opc_client_peer";

void SetSetting(const char* name, DWORD value)
{
    HKEY handle;
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\HALM\\Korvo", 0, nullptr, 0, KEY_ALL_ACCESS,
                             nullptr, &handle, nullptr),
              ERROR_SUCCESS);
    RegSetValueEx(handle, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
    RegCloseKey(handle);
}

void SetSetting(const char* name, const char* text)
{
    HKEY handle;
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\HALM\\Korvo", 0, nullptr, 0, KEY_ALL_ACCESS,
                             nullptr, &handle, nullptr),
              ERROR_SUCCESS);
    RegSetValueEx(handle, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                  static_cast<DWORD>(std::strlen(text) + 1));
    RegCloseKey(handle);
}

// A port nobody listens on now.
DWORD FreePort()
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    socklen_t size = sizeof(address);
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    close(fd);
    return ntohs(address.sin_port);
}

class OpcClientProcessTest : public OpcClientFixture
{
protected:
    void SetUp() override
    {
        OpcClientFixture::SetUp();
        LoadEnglishLanguageLibrary();
        ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
        std::remove(PeerPidFile().c_str());
    }
    void TearDown() override
    {
        StopClient();
        CoUninitialize();
        OpcClientFixture::TearDown();
    }
    // The process id the peer wrote, or 0 (the peer of the installation `registry`, ours when
    // empty).
    static std::string PeerPidFile(const std::string& registry = std::string())
    {
        const char* folder = std::getenv("KORVO_REGISTRY");
        return (registry.empty() ? std::string(folder ? folder : "") : registry) + "/opc-client-peer.pid";
    }
    int PeerPid(const std::string& registry = std::string())
    {
        std::ifstream file(PeerPidFile(registry));
        int pid = 0;
        file >> pid;
        return pid;
    }
    // Runs cycles (and the worker) until the condition holds.
    bool CycleUntil(const std::function<bool()>& condition)
    {
        return korvo::com::test::WaitUntil(
            [&] {
                Cycle();
                return condition();
            },
            30000);
    }
    // Level as the server's variable holds it, read from the device through a connection of
    // the test's own (to the server of `computer` when one is named).
    LONG ServerLevel(const char16_t* computer = nullptr)
    {
        COSERVERINFO where{0, computer, nullptr, 0};
        MULTI_QI query{&IID_IOPCServer, nullptr, S_OK};
        EXPECT_EQ(CoCreateInstanceEx(COpcSHandler::kClassId, nullptr,
                                     computer ? CLSCTX_REMOTE_SERVER : CLSCTX_LOCAL_SERVER,
                                     computer ? &where : nullptr, 1, &query),
                  S_OK);
        auto* server = static_cast<IOPCServer*>(static_cast<void*>(query.pItf));
        if (!server)
            return -1;
        OPCHANDLE groupHandle = 0;
        DWORD revised = 0;
        IUnknown* unknown = nullptr;
        EXPECT_EQ(server->AddGroup(u"Check", TRUE, 1000, 1, nullptr, nullptr, 0, &groupHandle, &revised,
                                   IID_IOPCItemMgt, &unknown),
                  S_OK);
        auto* items = static_cast<IOPCItemMgt*>(static_cast<void*>(unknown));
        std::u16string id = u"Level";
        OPCITEMDEF definition{};
        definition.szItemID = id.data();
        definition.bActive = TRUE;
        OPCITEMRESULT* results = nullptr;
        HRESULT* errors = nullptr;
        EXPECT_EQ(items->AddItems(1, &definition, &results, &errors), S_OK);
        OPCHANDLE handle = results[0].hServer;
        CoTaskMemFree(results);
        CoTaskMemFree(errors);
        IOPCSyncIO* sync = nullptr;
        EXPECT_EQ(items->QueryInterface(IID_IOPCSyncIO, reinterpret_cast<void**>(&sync)), S_OK);
        // The server binds a new item in its next run cycle.
        LONG level = -1;
        korvo::com::test::WaitUntil([&] {
            OPCITEMSTATE* states = nullptr;
            HRESULT* readErrors = nullptr;
            bool good = false;
            if (sync->Read(OPC_DS_DEVICE, 1, &handle, &states, &readErrors) == S_OK &&
                states[0].wQuality == 0xC0)
            {
                level = states[0].vDataValue.lVal;
                good = true;
            }
            CoTaskMemFree(states);
            CoTaskMemFree(readErrors);
            return good;
        });
        sync->Release();
        items->Release();
        server->Release();
        return level;
    }
};
} // namespace

TEST_F(OpcClientProcessTest, TheProgramsOwnServerInAnotherProcess)
{
    {
        COpcSHandler registration;
        ASSERT_EQ(registration.RegisterServer(SystemPath(kPeer)), S_OK);
    }
    // Found by its ProgID alone.
    m_description.SetName("Korvo");
    m_description.SetVariantText(SysDescription::kVariantServer, 0, "HALM.OPC_Korvo.1");
    MakeClient();
    Pass();
    ASSERT_TRUE(m_client->IsConnected());
    EXPECT_EQ(m_client->GetDisplayName(), "HALM.OPC_Korvo.1 (Korvo)");
    // The server has no 2.0 interfaces: the group works through the 1.0 streams.
    EXPECT_EQ(m_group->m_flags & COpcGroup::kVersion2, 0);
    EXPECT_NE(m_group->m_flags & COpcGroup::kDataAdvised, 0);
    EXPECT_NE(m_group->m_flags & COpcGroup::kWriteAdvised, 0);

    ASSERT_TRUE(CycleUntil(
        [&] { return m_level->GetStoredQuality() == 0xC0 && m_name->GetStoredQuality() == 0xC0; }));
    EXPECT_EQ(m_level->GetLong(), 42);
    EXPECT_FLOAT_EQ(m_flow->GetFloat(), 2.5f);
    EXPECT_STREQ(m_name->GetValueText(), "Tank");
    EXPECT_EQ(m_level->GetLastChange(), 1700000000);
    EXPECT_TRUE(m_name->IsReadOnly());

    // A write reaches the server's variable and comes back as its value.
    m_level->WriteLong(64);
    ASSERT_TRUE(CycleUntil([&] {
        m_group->Lock();
        const bool done =
            !(m_group->GetItem(0)->m_flags & (COpcItem::kWritePending | COpcItem::kWriteRequested)) &&
            !m_group->m_writeBatch;
        m_group->Unlock();
        return done;
    }));
    EXPECT_EQ(ServerLevel(), 64);
    Cycle();
    EXPECT_EQ(m_level->GetLong(), 64);
    EXPECT_EQ(m_level->GetStoredQuality(), 0xC0);

    // A killed server is seen at the next status check ...
    const int pid = PeerPid();
    ASSERT_GT(pid, 0);
    ASSERT_EQ(kill(pid, SIGKILL), 0);
    Pass(COpcClient::kStatusPeriod + 1);
    EXPECT_FALSE(m_client->IsConnected());
    Cycle();
    EXPECT_EQ(m_level->GetStoredQuality(), 0x318);
    EXPECT_EQ(m_flow->GetStoredQuality(), 0x318);
    // ... and started again by the attempt a minute later.
    Pass(COpcClient::kAttemptPeriod - 1000);
    EXPECT_FALSE(m_client->IsConnected());
    Pass(1001);
    ASSERT_TRUE(m_client->IsConnected());
    EXPECT_NE(PeerPid(), pid);
    ASSERT_TRUE(CycleUntil([&] { return m_level->GetStoredQuality() == 0xC0; }));
    EXPECT_EQ(m_level->GetLong(), 42);
}

TEST_F(OpcClientProcessTest, TheDataCallbackAndWriteCompletionsCrossTheProcesses)
{
    ChildProcess peer("korvo_opc_client_peer", {CString("--fake")});
    ASSERT_TRUE(peer.Started());
    m_description.SetVariantCount(2);
    for (int variant : {0, 1})
    {
        m_description.SetVariantText(SysDescription::kVariantServer, variant,
                                     variant ? "Korvo.Fake.2" : "Korvo.Fake.1");
        m_description.SetVariantText(SysDescription::kVariantCLSID, variant, kFakeOpcServerClsid);
    }
    MakeClient();
    // The peer announces its class when it is ready.
    ASSERT_TRUE(korvo::com::test::WaitUntil([&] { return PeerPid() > 0; }, 20000));
    Pass();
    // On a loaded machine the first attempt may come before the peer answers for its class;
    // the next attempt comes a minute later.
    for (int attempt = 0; attempt < 3 && !m_client->IsConnected(); ++attempt)
        Pass(COpcClient::kAttemptPeriod);
    ASSERT_TRUE(m_client->IsConnected());
    EXPECT_NE(m_group->m_flags & COpcGroup::kVersion2, 0);
    ASSERT_TRUE(CycleUntil([&] { return m_level->GetStoredQuality() == 0xC0 && m_level->GetLong() > 1; }));

    m_level->WriteLong(1234);
    ASSERT_TRUE(CycleUntil([&] {
        m_group->Lock();
        const bool done =
            !(m_group->GetItem(0)->m_flags & (COpcItem::kWritePending | COpcItem::kWriteRequested)) &&
            !m_group->m_writeBatch;
        m_group->Unlock();
        return done;
    }));
    // The completion confirmed it; the server's own data follow the written value.
    EXPECT_EQ(m_level->GetLong(), 1234);
    ASSERT_TRUE(CycleUntil([&] {
        m_group->Lock();
        const bool fresh = (m_group->GetItem(0)->m_flags & COpcItem::kCalendarTime) == 0;
        m_group->Unlock();
        return fresh;
    }));
    EXPECT_EQ(m_level->GetLong(), 1234);

    // Another variant of the description: disconnected and connected again within one pass.
    m_description.SelectVariant(1);
    Pass();
    ASSERT_TRUE(m_client->IsConnected());
    EXPECT_EQ(m_client->GetDisplayName(), "Korvo.Fake.2 (Fake)");
    EXPECT_NE(m_log.Text().find("Disonnected from OPC server: Korvo.Fake.1 (Fake)"), std::string::npos);
    ASSERT_TRUE(CycleUntil([&] {
        m_group->Lock();
        const bool fresh = (m_group->GetItem(0)->m_flags & COpcItem::kHasValue) != 0;
        m_group->Unlock();
        return fresh && m_level->GetStoredQuality() == 0xC0;
    }));
    StopClient();
}

TEST_F(OpcClientProcessTest, TheProgramsOwnServerOfAnotherInstallationThroughItsNetworkPort)
{
    // The serving installation: network calls on at a port of the test's.
    const std::string ours = std::getenv("KORVO_REGISTRY");
    const std::string theirs = NewTestFolder();
    chmod(theirs.c_str(), 0700);
    const DWORD port = FreePort();
    setenv("KORVO_REGISTRY", theirs.c_str(), 1);
    SetSetting("NetworkCom", 1);
    SetSetting("NetworkComPort", port);
    setenv("KORVO_REGISTRY", ours.c_str(), 1);
    ChildProcess peer("korvo_opc_client_peer", {}, theirs);
    ASSERT_TRUE(peer.Started());
    // It makes the key when it begins to serve; this installation gets a copy of it, and its
    // own listener (were it to serve) keeps off the serving one's address.
    const std::string theirKey = theirs + "/com-network.key";
    ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(theirKey); }));
    SetSetting("NetworkCom", 1);
    SetSetting("NetworkComPort", port);
    SetSetting("NetworkComAddress", "127.0.0.2");

    // This installation numbers the stream formats differently from the serving one.
    RegisterClipboardFormatA("Korvo other format");
    // The station names the computer; this installation knows the server's class only by its
    // number.
    m_description.SetName("Korvo");
    m_description.SetVariantNet(0, TRUE);
    m_description.SetVariantText(SysDescription::kVariantComputer, 0, "localhost");
    m_description.SetVariantText(SysDescription::kVariantServer, 0, "HALM.OPC_Korvo.1");
    m_description.SetVariantText(SysDescription::kVariantCLSID, 0, GuidToText(COpcSHandler::kClassId));
    MakeClient();
    // Without the key the attempt fails and the program log says why.
    Pass();
    EXPECT_FALSE(m_client->IsConnected());
    EXPECT_NE(m_log.Text().find("COM: no network key"), std::string::npos) << m_log.Text();
    std::filesystem::copy_file(theirKey, ComNetworkKeyPath(),
                               std::filesystem::copy_options::overwrite_existing);
    chmod(ComNetworkKeyPath().c_str(), 0600);
    Pass(COpcClient::kAttemptPeriod);
    // The key may be there a moment before the port is.
    for (int attempt = 0; attempt < 3 && !m_client->IsConnected(); ++attempt)
        Pass(COpcClient::kAttemptPeriod);
    ASSERT_TRUE(m_client->IsConnected()) << m_log.Text();
    EXPECT_EQ(m_client->GetDisplayName(), "\\\\localhost\\HALM.OPC_Korvo.1 (Korvo)");
    EXPECT_GT(PeerPid(theirs), 0);
    EXPECT_NE(PeerPid(theirs), static_cast<int>(getpid()));

    ASSERT_TRUE(CycleUntil(
        [&] { return m_level->GetStoredQuality() == 0xC0 && m_name->GetStoredQuality() == 0xC0; }));
    EXPECT_EQ(m_level->GetLong(), 42);
    EXPECT_FLOAT_EQ(m_flow->GetFloat(), 2.5f);
    EXPECT_STREQ(m_name->GetValueText(), "Tank");

    // A write reaches the other installation's variable and comes back as its value.
    m_level->WriteLong(64);
    ASSERT_TRUE(CycleUntil([&] {
        m_group->Lock();
        const bool done =
            !(m_group->GetItem(0)->m_flags & (COpcItem::kWritePending | COpcItem::kWriteRequested)) &&
            !m_group->m_writeBatch;
        m_group->Unlock();
        return done;
    }));
    EXPECT_EQ(ServerLevel(u"localhost"), 64);
    ASSERT_TRUE(CycleUntil([&] { return m_level->GetLong() == 64; }));
    EXPECT_EQ(m_level->GetStoredQuality(), 0xC0);
    StopClient();
}

// The data server list's browse finds the program's own server as registered for another
// process (under "OPC 1.0a by 1.0a" alone, since it writes no category) and OK stores it; a
// station description read back from the registry connects, and the server status dialog's
// status follows the peer: "???" before the first attempt, the server's state while connected,
// "!!!" once the peer is killed and cannot be started again.
TEST_F(OpcClientProcessTest, TheBrowsedServerConnectsAndTheStatusFollowsThePeer)
{
    {
        COpcSHandler registration;
        ASSERT_EQ(registration.RegisterServer(SystemPath(kPeer)), S_OK);
    }
    // The engineer adds the server "Korvo" of the OPC kind and picks it in the browse.
    class NamedSetupDlg : public CServerSetupDlg
    {
    public:
        using CServerSetupDlg::CServerSetupDlg;
        BOOL AskName(CString& name) override
        {
            name = "Korvo";
            return TRUE;
        }
    };
    CServerList programList;
    NamedSetupDlg setup(nullptr, programList);
    ModalSteps steps;
    steps.Add([&] {
        setup.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_SERVER_ADD, BN_CLICKED), 0);
        setup.CheckRadioButton(IDC_SERVER_KIND_BLOCK, IDC_SERVER_KIND_OPC, IDC_SERVER_KIND_OPC);
        setup.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_SERVER_KIND_OPC, BN_CLICKED), 0);
        ::PostMessage(::GetDlgItem(setup.m_hWnd, IDC_SERVER_BROWSE), BM_CLICK, 0, 0);
    });
    std::vector<std::string> categories;
    steps.Add([&] {
        auto* browse = dynamic_cast<CAllBrowseDlg*>(CWnd::FromHandlePermanent(::GetActiveWindow()));
        ASSERT_NE(browse, nullptr);
        CTreeCtrl& tree = browse->m_tree;
        HTREEITEM picked = nullptr;
        for (HTREEITEM category = tree.GetChildItem(tree.GetChildItem(TVI_ROOT)); category;
             category = tree.GetNextSiblingItem(category))
        {
            for (HTREEITEM item = tree.GetChildItem(category); item; item = tree.GetNextSiblingItem(item))
            {
                if (tree.GetItemText(item) != "HALM.OPC_Korvo.1")
                    continue;
                categories.push_back(std::string(tree.GetItemText(category)));
                picked = item;
            }
        }
        ASSERT_NE(picked, nullptr);
        tree.SelectItem(picked);
        browse->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    steps.Add([&] { setup.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0); });
    ASSERT_EQ(setup.DoModal(), IDOK);
    EXPECT_EQ(categories, std::vector<std::string>{"OPC 1.0a by 1.0a"});

    m_description.SetName("Korvo");
    ASSERT_TRUE(m_description.LoadFromRegistry());
    EXPECT_EQ(m_description.GetVariantText(SysDescription::kVariantServer, 0), "HALM.OPC_Korvo.1");
    EXPECT_EQ(m_description.GetVariantText(SysDescription::kVariantCLSID, 0),
              GuidToText(COpcSHandler::kClassId));
    MakeClient();
    EXPECT_EQ(CServerStatusDlg::StatusText(m_description), "???");
    Pass();
    ASSERT_TRUE(m_client->IsConnected());
    EXPECT_EQ(CServerStatusDlg::StatusText(m_description), "Running");

    const int pid = PeerPid();
    ASSERT_GT(pid, 0);
    ASSERT_EQ(kill(pid, SIGKILL), 0);
    ASSERT_EQ(UnregisterClassEntries(COpcSHandler::kClassId), S_OK);
    Pass(COpcClient::kStatusPeriod + 1);
    EXPECT_FALSE(m_client->IsConnected());
    Pass(COpcClient::kAttemptPeriod);
    EXPECT_FALSE(m_client->IsConnected());
    EXPECT_EQ(CServerStatusDlg::StatusText(m_description), "!!!");
}

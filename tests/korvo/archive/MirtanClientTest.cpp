// The external archive server's client against a real server: the tests' component library,
// registered in the test's registry with its library and the archive server mark, created
// through the program's COM entries in the apartment of the thread that writes. What the
// server receives of each transaction type, byte for byte; the computer names; a server
// whose first or second operation fails; a remote computer and a system without the COM
// entries; and the writer's own thread as the server's apartment.
#include "korvo/archive/detail/MirtanClient.h"

#include "korvo/archive/ArchiveStores.h"
#include "korvo/archive/ArchiveTransaction.h"
#include "korvo/archive/ArchiveWriter.h"
#include "korvo/model/ArchiveSettings.h"
#include "korvo/model/MainFrameState.h"
#include "korvo/util/Ole32Entries.h"

#include "platform/base/DynamicLibrary.h"
#include "platform/base/Path.h"
#include "platform/base/Registry.h"
#include "platform/base/Sync.h"
#include "platform/base/SystemInfo.h"
#include "platform/com/ClassObjects.h"
#include "platform/com/ComLibrary.h"
#include "platform/com/ComRuntime.h"
#include "platform/com/Ole32Module.h"
#include "platform/com/Registration.h"

#include "tests/korvo/archive/server/ArchiveTestServer.h"
#include "tests/platform/com/ComTestSupport.h"
#include "tests/support/ArchiveBackupBytes.h"
#include "tests/support/EnglishLanguage.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace
{
using korvo::test::BackupBytes;
using korvo::test::LogCapture;

// The size goes in as the buffer's capacity, which has room for the closing zero. The buffer
// starts zeroed, so a call that writes nothing leaves an empty name, which the first test refuses
// with its ASSERT.
std::string ThisComputer()
{
    char name[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD size = sizeof name;
    GetComputerName(name, &size);
    return name;
}

BackupBytes Concat(const std::vector<BackupBytes>& parts)
{
    BackupBytes all;
    for (const BackupBytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The program's COM entries, as the program installs them at start, for the test's scope.
class ScopedOle32Entries
{
public:
    // The module is installed first and any entries loaded earlier are dropped, so that the load
    // takes its functions from this module and not from a previous one.
    ScopedOle32Entries()
    {
        InstallOle32Module();
        FreeOle32Entries();
        LoadOle32Entries();
    }
    // Undone in reverse: the entries go before the module that supplied them, so no loaded entry
    // outlasts its module.
    ~ScopedOle32Entries()
    {
        FreeOle32Entries();
        RemoveOle32Module();
    }
    // A copy would free the entries and remove the module a second time when it is destroyed.
    ScopedOle32Entries(const ScopedOle32Entries&) = delete;
    ScopedOle32Entries& operator=(const ScopedOle32Entries&) = delete;
};

// An "OLE32.DLL" that tells how the client asked for its server: it joins the apartment for
// real and refuses every creation after noting its context and server information.
struct CreationCall
{
    DWORD context = 0;
    // Kept apart from the name, since server information may be passed without a name and would
    // then look the same as none.
    bool withServer = false;
    std::string server;
};
// The entries are plain functions without an object to hold their notes, so the calls are
// collected here. The test clears the list before it starts.
std::vector<CreationCall> g_creations;

HRESULT NotingCoInitializeEx(void* reserved, DWORD concurrency)
{
    // Passed on to the platform, so the thread really joins an apartment and the test can check
    // that the client leaves it again.
    return CoInitializeEx(reserved, concurrency);
}

HRESULT NotingCoCreateInstanceEx(REFCLSID, IUnknown*, DWORD context, COSERVERINFO* server, DWORD, MULTI_QI*)
{
    CreationCall call;
    call.context = context;
    call.withServer = server != nullptr;
    if (server && server->pwszName)
        call.server = Utf16ToUtf8(server->pwszName).Str();
    g_creations.push_back(call);
    // The refusal has a code of its own that Connect is expected to hand back, which shows that
    // the attempt got as far as this function.
    return REGDB_E_CLASSNOTREG;
}

class NotingOle32 : public ModuleProvider
{
public:
    // The handle needs only to be non-null and is never used as a real library; the address of a
    // member serves for that.
    HMODULE Load(const char*, DWORD) override { return reinterpret_cast<HMODULE>(&m_token); }
    FARPROC GetProcAddress(HMODULE, const char* name) override
    {
        if (std::strcmp(name, "CoInitializeEx") == 0)
            return reinterpret_cast<FARPROC>(&NotingCoInitializeEx);
        if (std::strcmp(name, "CoCreateInstanceEx") == 0)
            return reinterpret_cast<FARPROC>(&NotingCoCreateInstanceEx);
        return nullptr;
    }

private:
    int m_token = 0;
};

class MirtanClientTest : public ::testing::Test
{
protected:
    // Sets up a registered, working server for each test: library loaded, its state reset, class
    // and mark in the registry, then the settings. Tests that want a failure change this state
    // afterwards.
    MirtanClientTest()
    {
        korvo::test::LoadEnglishLanguageLibrary();
        // The test holds the library itself: its state outlives every object COM frees.
        library = LoadLibrary(SystemPath(KORVO_ARCHIVE_TEST_SERVER));
        EXPECT_NE(library, nullptr);
        auto state =
            reinterpret_cast<ArchiveTestServerStateFn>(GetProcAddress(library, "GetArchiveTestServerState"));
        EXPECT_NE(state, nullptr);
        // gtest's ASSERT macros cannot be used in a constructor, so the checks above do not stop
        // it. The pointers are guarded by hand to keep a missing library from crashing the setup.
        server = state ? state() : nullptr;
        if (server)
            server->Reset();

        ClassRegistration registration;
        registration.clsid = CLSID_ArchiveTestServer;
        registration.description = "Korvo archive test server";
        registration.progId = kArchiveTestServerProgId;
        registration.inprocServer = KORVO_ARCHIVE_TEST_SERVER;
        // An apartment-threaded class made from a single-threaded apartment lives on the creating
        // thread itself. That is why the tests can compare the server's thread with the writing
        // one.
        registration.threadingModel = "Apartment";
        EXPECT_EQ(RegisterClassEntries(registration), S_OK);
        HKEY mark = nullptr;
        EXPECT_EQ(RegCreateKeyEx(HKEY_CLASSES_ROOT,
                                 (std::string(kArchiveTestServerProgId) + "\\MIRTAN").c_str(), 0, nullptr, 0,
                                 KEY_ALL_ACCESS, nullptr, &mark, nullptr),
                  ERROR_SUCCESS);
        RegCloseKey(mark);

        frame.m_archiveFolder = SystemPath(folder);
        frame.m_archiveRunOptions =
            kArchiveValuesToDatabase | kArchiveAsyncToDatabase | kArchiveEventsToDatabase;
        frame.m_archivedValueCount = 4;
        frame.m_archivedAsyncCount = 4;
        settings.ArchiveStore = ArchiveSettings::kServerStore;
        settings.ArchiveAsyncValues = TRUE;
        settings.ArchiveEvents = TRUE;
        settings.ArchiveTimeMarks = TRUE;
        // The two batch sizes differ, so that mixing them up on the way to the client would show.
        settings.ValuesPerTransaction = 25;
        settings.AsyncValuesPerTransaction = 7;
        links.settings = &settings;
        links.frame = &frame;
    }
    // The body runs before the members are destroyed, so the library is let go while the COM
    // entries are still installed. The server pointer leads into the library and must not be used
    // after this.
    ~MirtanClientTest() override
    {
        UnregisterClassEntries(CLSID_ArchiveTestServer);
        if (library)
            FreeLibrary(library);
    }

    // An empty computer name stands for this computer. The tests call this before they install the
    // stores and make the writer. The ASSERT leaves only this method, so the calling test goes on
    // after a failure.
    void SetInstallationServer(const std::string& progId, const std::string& computer)
    {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\HALM\\Korvo\\ArchiveServer", 0, nullptr, 0,
                                 KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        // The size of a REG_SZ value includes its closing zero, hence the added 1.
        RegSetValueEx(key, "ServerProgId", 0, REG_SZ, reinterpret_cast<const BYTE*>(progId.c_str()),
                      static_cast<DWORD>(progId.size() + 1));
        RegSetValueEx(key, "ServerComputer", 0, REG_SZ, reinterpret_cast<const BYTE*>(computer.c_str()),
                      static_cast<DWORD>(computer.size() + 1));
        RegCloseKey(key);
    }

    // Returns a copy made under the lock, because the server may be receiving on another thread.
    // The caller can then examine the copy without holding the lock.
    std::vector<ArchiveTestServerState::Received> Received()
    {
        std::lock_guard guard(server->lock);
        return server->received;
    }
    int LiveServers()
    {
        std::lock_guard guard(server->lock);
        return server->liveServers;
    }

    LogCapture log;
    ScopedOle32Entries entries;
    HMODULE library = nullptr;
    ArchiveTestServerState* server = nullptr;
    std::string folder = korvo::test::NewTestFolder();
    CMainFrameState& frame = GetMainFrameState();
    ArchiveSettings settings;
    ArchiveStoreLinks links;
};
} // namespace

TEST_F(MirtanClientTest, TheComputerIsKeptOnlyWhenItIsAnother)
{
    std::string own = ThisComputer();
    ASSERT_FALSE(own.empty());
    std::string lower = own;
    // The cast to unsigned char is needed because tolower and toupper are undefined for negative
    // values, which a plain char can have.
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::string upper = own;
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // This computer's name, in whatever case, is kept as an empty string and counts as local.
    // Another name is kept with two leading backslashes and counts as remote.
    const struct
    {
        std::string computer;
        const char* kept;
        BOOL remote;
    } cases[] = {
        {"", "", FALSE},
        {lower, "", FALSE},
        {upper, "", FALSE},
        {"PLANT-SERVER-7", "\\\\PLANT-SERVER-7", TRUE},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.computer);
        HRESULT result = E_FAIL;
        CMirtanClient client(links, &result, kArchiveTestServerProgId, c.computer.c_str());
        EXPECT_EQ(result, S_OK);
        EXPECT_EQ(client.GetProgId(), kArchiveTestServerProgId);
        EXPECT_EQ(client.GetComputer(), c.kept);
        EXPECT_EQ(client.IsRemote(), c.remote);
        EXPECT_FALSE(client.IsConnected());
        EXPECT_FALSE(client.HasInitialisedCom()); // the constructor touches no COM
    }
}

TEST_F(MirtanClientTest, EveryTransactionTypeReachesTheServerByteForByte)
{
    SetInstallationServer(kArchiveTestServerProgId, ThisComputer());
    InstallArchiveStores();
    HRESULT result = E_FAIL;
    auto writer = std::make_unique<CArchiveWriter>(settings, &result, CArchiveWriter::Rounds::caller);
    ASSERT_EQ(result, S_OK);
    // The writer owns the store, so this pointer is valid only until writer.reset() below.
    auto* client = dynamic_cast<CMirtanClient*>(writer->GetStore());
    ASSERT_NE(client, nullptr);
    EXPECT_FALSE(client->IsRemote());
    const int logged = log.Count();
    ASSERT_EQ(writer->ConnectStore(), S_OK);
    EXPECT_TRUE(client->IsConnected());
    EXPECT_TRUE(client->HasInitialisedCom());
    // Connecting already performs the server's first operation once, before any transaction is
    // queued.
    EXPECT_EQ(server->infoCalls, 1);
    EXPECT_EQ(server->createdOnThread, GetCurrentThreadId());
    EXPECT_EQ(client->m_valueBatchSize, 25u);
    EXPECT_EQ(client->m_asyncBatchSize, 7u);

    const BackupBytes set = Concat({korvo::test::ValueRecord(1, ArchiveRecord::kTimeMarkSet),
                                    korvo::test::ValueRecord(2, ArchiveRecord::kTimeMarkSet)});
    const BackupBytes mark = korvo::test::ValueRecord(0, ArchiveRecord::kTimeMark);
    const BackupBytes block = Concat({korvo::test::ValueRecord(3), korvo::test::ValueRecord(4)});
    const BYTE blockList[] = {0};
    const BackupBytes async = korvo::test::ValueRecord(5, ArchiveRecord::kAsyncValues);
    const BackupBytes events =
        Concat({korvo::test::EventEntry(6, "E6", "first"), korvo::test::EventEntry(7)});
    // Queued in the order of the server's type numbers: values 1, time mark 2, value block 3,
    // asynchronous values 4, events 5. The loop below relies on this order and expects type i + 1
    // at index i.
    writer->QueueValues(set.data(), 2, ArchiveRecord::kValueTables, FALSE);
    writer->QueueTimeMark(mark.data(), 1, ArchiveRecord::kTimeMarkTable, FALSE);
    writer->QueueValueBlock(block.data(), 2, ArchiveRecord::kValueTables, blockList, 1, FALSE);
    writer->QueueAsyncValues(async.data(), 1, ArchiveRecord::kAsyncValueTable, FALSE);
    writer->QueueEvents(events.data(), static_cast<DWORD>(events.size()), FALSE);
    writer->ProcessQueue();

    const std::vector<ArchiveTestServerState::Received> received = Received();
    ASSERT_EQ(received.size(), 5u);
    const BackupBytes* expected[] = {&set, &mark, &block, &async, &events};
    for (std::size_t i = 0; i < received.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(received[i].type, i + 1);
        EXPECT_EQ(received[i].length, expected[i]->size());
        // The server gets the records exactly as they were queued, without the stamp that the file
        // store and the backup put on them. The block list is not part of these bytes either.
        EXPECT_EQ(received[i].bytes, *expected[i]);
        EXPECT_EQ(received[i].thread, GetCurrentThreadId());
    }
    for (ArchiveKind kind : {kArchiveValues, kArchiveAsyncValues, kArchiveEvents})
        EXPECT_FALSE(writer->IsOffline(kind));
    // The client itself logs nothing.
    EXPECT_EQ(log.Count(), logged) << log.Text();

    // The connection and the apartment are given up on the thread that wrote.
    writer.reset();
    EXPECT_EQ(LiveServers(), 0);
    EXPECT_EQ(korvo::com::Runtime::Current(), nullptr);
}

// Connect returns S_OK even though the server refused its first operation, so the result alone
// does not tell whether there is a connection; IsConnected does. The client has also given back
// the server and the apartment.
TEST_F(MirtanClientTest, AFailingFirstOperationLeavesTheClientUnconnected)
{
    server->infoResult = E_ACCESSDENIED;
    HRESULT result = E_FAIL;
    CMirtanClient client(links, &result, kArchiveTestServerProgId, "");
    EXPECT_EQ(client.Connect(), S_OK);
    EXPECT_EQ(server->infoCalls, 1);
    EXPECT_FALSE(client.IsConnected());
    EXPECT_FALSE(client.HasInitialisedCom());
    EXPECT_EQ(LiveServers(), 0);
    EXPECT_EQ(korvo::com::Runtime::Current(), nullptr);

    // The next attempt finds the server answering.
    server->infoResult = S_OK;
    // The same client object is used again: a failed attempt leaves nothing behind that would
    // hinder the next one.
    EXPECT_EQ(client.Connect(), S_OK);
    EXPECT_TRUE(client.IsConnected());
    EXPECT_EQ(LiveServers(), 1);
    // Gives up the server and the apartment, and must be called on the thread that connected,
    // since an apartment belongs to its thread.
    client.ReleaseWriterThread();
    EXPECT_FALSE(client.IsConnected());
    EXPECT_EQ(LiveServers(), 0);
    EXPECT_EQ(korvo::com::Runtime::Current(), nullptr);
}

TEST_F(MirtanClientTest, AFailingSecondOperationSendsTheKindIntoItsBackup)
{
    SetInstallationServer(kArchiveTestServerProgId, "");
    InstallArchiveStores();
    settings.BackupValues = TRUE;
    HRESULT result = E_FAIL;
    auto writer = std::make_unique<CArchiveWriter>(settings, &result, CArchiveWriter::Rounds::caller);
    ASSERT_EQ(writer->ConnectStore(), S_OK);
    // Set after connecting, so the connection stands and the failure hits the transaction itself.
    server->putResult = E_FAIL;
    const BackupBytes block = korvo::test::ValueRecord(3);
    writer->QueueValueBlock(block.data(), 1, ArchiveRecord::kValueTables, nullptr, 0, FALSE);
    writer->ProcessQueue();
    // The server notes a transaction before it refuses it, so one is received although it counts
    // as failed.
    EXPECT_EQ(Received().size(), 1u);
    EXPECT_TRUE(writer->IsOffline(kArchiveValues));
    EXPECT_TRUE(writer->IsBackupActive(kArchiveValues));
    const BackupBytes kept = korvo::test::ReadBytes(folder + "/archback.aab");
    // One record behind the backup's header: 10 + 104 = 114 bytes. In the backup the record is
    // stamped, unlike the bytes sent to the server.
    ASSERT_EQ(kept.size(), 114u);
    EXPECT_EQ(BackupBytes(kept.begin() + 10, kept.end()), korvo::test::Stamped(block));
    // The other kinds still write.
    EXPECT_FALSE(writer->IsOffline(kArchiveEvents));
}

TEST_F(MirtanClientTest, ServersThatCannotBeMadeLeaveTheClientUnconnected)
{
    {
        // Another computer: only a remote server there would do, and none answers.
        HRESULT result = E_FAIL;
        CMirtanClient client(links, &result, kArchiveTestServerProgId, "PLANT-SERVER-7");
        EXPECT_EQ(client.Connect(), HRESULT_FROM_WIN32(RPC_S_SERVER_UNAVAILABLE));
        EXPECT_FALSE(client.IsConnected());
        // The same ProgID is registered on this computer, yet its server is not asked: the client
        // does not fall back to a local server when the remote one is unavailable.
        EXPECT_EQ(server->infoCalls, 0);
        client.ReleaseWriterThread();
        EXPECT_EQ(korvo::com::Runtime::Current(), nullptr);
    }
    {
        // A ProgID nobody registered.
        HRESULT result = E_FAIL;
        CMirtanClient client(links, &result, "Korvo.NoSuchServer.1", "");
        EXPECT_FALSE(SUCCEEDED(client.Connect()));
        EXPECT_FALSE(client.IsConnected());
        EXPECT_FALSE(client.HasInitialisedCom());
    }
    {
        // A system without the COM entries never connects.
        FreeOle32Entries();
        HRESULT result = E_FAIL;
        CMirtanClient client(links, &result, kArchiveTestServerProgId, "");
        EXPECT_EQ(client.Connect(), E_NOTIMPL);
        EXPECT_FALSE(client.IsConnected());
        EXPECT_EQ(LiveServers(), 0);
        // Loaded again because the fixture's constructor had done so and whatever runs after this
        // block expects the entries to be there.
        LoadOle32Entries();
    }
    EXPECT_EQ(korvo::com::Runtime::Current(), nullptr);
}

TEST_F(MirtanClientTest, TheWritersThreadIsTheServersApartment)
{
    SetInstallationServer(kArchiveTestServerProgId, "");
    InstallArchiveStores();
    HRESULT result = E_FAIL;
    // Without the Rounds argument the writer works on a thread of its own, so the test neither
    // connects the store nor calls ProcessQueue.
    auto writer = std::make_unique<CArchiveWriter>(settings, &result);
    ASSERT_EQ(result, S_OK);
    const BackupBytes events = korvo::test::EventEntry(9);
    writer->QueueEvents(events.data(), static_cast<DWORD>(events.size()), FALSE);
    // The writing happens on the other thread, so the test polls for up to 20 seconds. If nothing
    // arrives, the loop ends and the size check below reports it instead of the test hanging.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (Received().empty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const std::vector<ArchiveTestServerState::Received> received = Received();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].type, 5);
    EXPECT_EQ(received[0].bytes, events);
    EXPECT_NE(received[0].thread, GetCurrentThreadId());
    // Creation and call share one thread, which an apartment-threaded server needs if it is to be
    // called directly.
    EXPECT_EQ(received[0].thread, server->createdOnThread);
    // The thread gives the server up before it ends.
    writer.reset();
    EXPECT_EQ(LiveServers(), 0);
}

TEST_F(MirtanClientTest, ThisComputerInAnyCaseIsAskedLocallyAndAnotherRemotely)
{
    RegisterModuleProvider("OLE32.DLL", std::make_shared<NotingOle32>());
    // The entries loaded by the fixture still lead to the program's module. They must be dropped
    // and loaded again before the noting functions are used.
    FreeOle32Entries();
    LoadOle32Entries();
    g_creations.clear();
    std::string lower = ThisComputer();
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const std::string& computer : {std::string(), lower, std::string("PLANT-SERVER-7")})
    {
        HRESULT result = E_FAIL;
        CMirtanClient client(links, &result, kArchiveTestServerProgId, computer.c_str());
        EXPECT_EQ(client.Connect(), REGDB_E_CLASSNOTREG);
        EXPECT_FALSE(client.IsConnected());
        // A refused creation leaves the thread in the apartment. The client has to be released
        // explicitly, or the check for no current runtime at the end would fail.
        EXPECT_TRUE(client.HasInitialisedCom());
        client.ReleaseWriterThread();
    }
    ASSERT_EQ(g_creations.size(), 3u);
    for (int i = 0; i < 2; ++i)
    {
        // 0x15 is 0x1 + 0x4 + 0x10: in-process, local and remote server, so whichever kind is
        // registered will do. No server information is passed for this computer.
        EXPECT_EQ(g_creations[i].context, 0x15u);
        EXPECT_FALSE(g_creations[i].withServer);
    }
    // For another computer the in-process and local kinds are left out, since they would create
    // the server here.
    EXPECT_EQ(g_creations[2].context, static_cast<DWORD>(CLSCTX_REMOTE_SERVER));
    EXPECT_TRUE(g_creations[2].withServer);
    EXPECT_EQ(g_creations[2].server, "\\\\PLANT-SERVER-7");
    EXPECT_EQ(korvo::com::Runtime::Current(), nullptr);
    // The program's own entries again for the fixture's end.
    InstallOle32Module();
    FreeOle32Entries();
    LoadOle32Entries();
}

TEST_F(MirtanClientTest, AServerInAnotherApartmentIsReachedThroughItsProxy)
{
    // The server's class object lives in an apartment of its own and is found before the
    // library: the client holds a proxy, and every call crosses as its bytes.
    korvo::com::test::ApartmentThread home;
    auto getClassObject =
        reinterpret_cast<HRESULT (*)(REFCLSID, REFIID, void**)>(GetProcAddress(library, "DllGetClassObject"));
    ASSERT_NE(getClassObject, nullptr);
    DWORD cookie = 0;
    // The class object is fetched and registered on the home thread, which ties it to that
    // apartment. Objects it creates live there, whichever thread asks for them.
    home.Run([&] {
        IUnknown* factory = nullptr;
        ASSERT_EQ(getClassObject(CLSID_ArchiveTestServer, IID_IUnknown, reinterpret_cast<void**>(&factory)),
                  S_OK);
        EXPECT_EQ(CoRegisterClassObject(CLSID_ArchiveTestServer, factory, CLSCTX_LOCAL_SERVER,
                                        REGCLS_MULTIPLEUSE, &cookie),
                  S_OK);
        // The registration holds its own reference until it is revoked, so the one obtained here
        // can be given back.
        factory->Release();
    });
    SetInstallationServer(kArchiveTestServerProgId, "");
    InstallArchiveStores();
    {
        HRESULT result = E_FAIL;
        auto writer = std::make_unique<CArchiveWriter>(settings, &result, CArchiveWriter::Rounds::caller);
        ASSERT_EQ(writer->ConnectStore(), S_OK);
        ASSERT_TRUE(writer->GetStore()->IsConnected());
        EXPECT_EQ(server->infoCalls, 1);
        // The writer runs on the test's thread, but the server was made on the home thread. This
        // shows that the registered class object was used and not the library's entry in the
        // registry.
        EXPECT_EQ(server->createdOnThread, home.Id());
        const BackupBytes block = Concat({korvo::test::ValueRecord(3), korvo::test::ValueRecord(4)});
        const BackupBytes events =
            Concat({korvo::test::EventEntry(6, "E6", "first"), korvo::test::EventEntry(7)});
        writer->QueueValueBlock(block.data(), 2, ArchiveRecord::kValueTables, nullptr, 0, FALSE);
        writer->QueueEvents(events.data(), static_cast<DWORD>(events.size()), FALSE);
        writer->ProcessQueue();
        const std::vector<ArchiveTestServerState::Received> received = Received();
        ASSERT_EQ(received.size(), 2u);
        EXPECT_EQ(received[0].type, 3);
        EXPECT_EQ(received[0].bytes, block);
        EXPECT_EQ(received[1].type, 5);
        EXPECT_EQ(received[1].length, events.size());
        EXPECT_EQ(received[1].bytes, events);
        EXPECT_EQ(received[0].thread, home.Id());
        // A refusal crosses back too.
        server->putResult = E_FAIL;
        writer->QueueValueBlock(block.data(), 2, ArchiveRecord::kValueTables, nullptr, 0, FALSE);
        writer->ProcessQueue();
        EXPECT_TRUE(writer->IsOffline(kArchiveValues));
    }
    // Revoked in the apartment that registered it, and after the block above has destroyed the
    // writer and with it the client's proxy.
    home.Run([&] { EXPECT_EQ(CoRevokeClassObject(cookie), S_OK); });
    // The last release may reach the server's apartment with a delay, so the count is waited for
    // instead of being read once.
    EXPECT_TRUE(korvo::com::test::WaitUntil([&] { return LiveServers() == 0; }));
}

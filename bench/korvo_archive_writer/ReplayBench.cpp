// The archive writer's backup files:
//   BM_ReplayDrain: a value backup of 20000 records replayed into the embedded SQLite
//   database, one batch per call, from the file's first record to its removal;
//   BM_DirectWrite (its peer, same run, same records, same batch size, same database kind):
//   the store's own WriteValues of the same records in transactions of the batch size.
//   Goal: the drain at least half the direct write's rate.
//   BM_QueueWhileSpilling: a producer queues one-record value blocks while the writer's
//   thread moves everything into the backup (the store refuses values); the cost of each
//   queue call. Goal: p99 under 1 µs.
// The files lie in /dev/shm unless KORVO_BENCH_DIR names another folder.
//
// Counters: items_per_second is records per second; producer_p50_ns, producer_p99_ns and
// producer_p999_ns the cost of one queue call.
#include "korvo/archive/ArchiveStoreFactory.h"
#include "korvo/archive/ArchiveStores.h"
#include "korvo/archive/ArchiveTransaction.h"
#include "korvo/archive/ArchiveWriter.h"
#include "korvo/archive/KorDatabase.h"
#include "korvo/archive/KorvoDatabase.h"
#include "korvo/model/ArchiveSettings.h"
#include "korvo/model/ArchiveValueRecord.h"
#include "korvo/model/MainFrameState.h"

#include "platform/base/Path.h"
#include "platform/base/String.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr int kRecords = 20000;
constexpr DWORD kBatch = 100;

// The run's own folder, removed with everything in it when the program ends.
std::string RunFolder()
{
    const char* base = std::getenv("KORVO_BENCH_DIR");
    return std::string(base && *base ? base : "/dev/shm") + "/korvo-replay-bench-" +
           std::to_string(::getpid());
}

struct RunFolderRemoval
{
    ~RunFolderRemoval()
    {
        std::error_code ignored;
        fs::remove_all(RunFolder(), ignored);
    }
} g_runFolderRemoval;

std::string Folder(const char* name)
{
    const std::string root = RunFolder() + "/" + name;
    fs::remove_all(root);
    fs::create_directories(root);
    return root;
}

std::vector<BYTE> Records(int count)
{
    std::vector<BYTE> records(ArchiveRecord::kSize * static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
    {
        ArchiveValueFields fields;
        fields.type = ArchiveRecord::kValueBlock;
        fields.seconds = 1710074096 + i / 100;
        fields.ordinal = 1;
        fields.name = FormatString("V%d", i % 100);
        fields.number = i % 100;
        fields.value = 21.5 + i;
        fields.valid = TRUE;
        BuildArchiveValueRecord(records.data() + ArchiveRecord::kSize * i, fields, {});
    }
    return records;
}

// "archback.aab" holding the records, stamped as the writer stamps them.
void WriteBackup(const std::string& folder, std::vector<BYTE> records)
{
    StampArchiveRecords(records.data(), static_cast<int>(records.size() / ArchiveRecord::kSize),
                        ArchiveRecord::kStoredStatus);
    BYTE head[10] = {'A', 'A', 'B', '1', '0', '0'};
    WriteLittleDword(head + 6, static_cast<DWORD>(10 + records.size()));
    std::ofstream file(folder + "/archback.aab", std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(head), sizeof head);
    file.write(reinterpret_cast<const char*>(records.data()), static_cast<std::streamsize>(records.size()));
}

// Values only, into the embedded database of the folder.
ArchiveSettings ValueSettings()
{
    ArchiveSettings settings;
    settings.ArchiveStore = ArchiveSettings::kOdbcStore;
    settings.DataSourceName = "";
    settings.ArchiveAsyncValues = FALSE;
    settings.ArchiveEvents = FALSE;
    settings.ArchiveTimeMarks = FALSE;
    settings.ValuesPerTransaction = kBatch;
    return settings;
}

void PrepareFrame(const std::string& folder)
{
    CMainFrameState& frame = GetMainFrameState();
    frame.m_archiveFolder = SystemPath(folder);
    frame.m_archiveRunOptions = kArchiveValuesToDatabase;
    frame.m_archivedValueCount = 100;
}

void BM_ReplayDrain(benchmark::State& state)
{
    const std::string folder = Folder("drain");
    PrepareFrame(folder);
    InstallArchiveStores();
    const std::vector<BYTE> records = Records(kRecords);
    const ArchiveSettings settings = ValueSettings();
    for (auto _ : state)
    {
        state.PauseTiming();
        WriteBackup(folder, records);
        HRESULT result = E_FAIL;
        auto writer = std::make_unique<CArchiveWriter>(settings, &result, CArchiveWriter::Rounds::caller);
        if (result != S_OK || writer->ConnectStore() != S_OK || !writer->IsReplayPending(kArchiveValues))
        {
            state.SkipWithError("the writer found no backup to replay");
            return;
        }
        state.ResumeTiming();
        while (writer->IsReplayPending(kArchiveValues))
        {
            if (!writer->ReplayValueBackup())
            {
                state.SkipWithError("a batch was refused");
                return;
            }
        }
        state.PauseTiming();
        writer.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
    CSeam<ArchiveStoreFactory>::Install(nullptr);
    fs::remove_all(folder);
}
BENCHMARK(BM_ReplayDrain)->UseRealTime()->Unit(benchmark::kMillisecond);

// The peer: the same store writing the same records itself, batch by batch.
void BM_DirectWrite(benchmark::State& state)
{
    const std::string folder = Folder("direct");
    PrepareFrame(folder);
    const std::vector<BYTE> records = Records(kRecords);
    ArchiveSettings settings = ValueSettings();
    ArchiveStoreLinks links;
    links.settings = &settings;
    links.frame = &GetMainFrameState();
    auto store = std::make_unique<CKorvoDatabase>(links);
    if (store->Connect() != S_OK)
    {
        state.SkipWithError("the embedded database did not open");
        return;
    }
    for (auto _ : state)
    {
        for (int first = 0; first < kRecords; first += static_cast<int>(kBatch))
        {
            const DWORD count = std::min<DWORD>(kBatch, static_cast<DWORD>(kRecords - first));
            CArchiveTransaction transaction(records.data() + ArchiveRecord::kSize * first, count,
                                            ArchiveRecord::kValueBlock, ArchiveRecord::kValueTables, nullptr,
                                            0, TRUE);
            if (!store->WriteValues(&transaction))
            {
                state.SkipWithError("the store refused a batch");
                return;
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
    store.reset();
    fs::remove_all(folder);
}
BENCHMARK(BM_DirectWrite)->UseRealTime()->Unit(benchmark::kMillisecond);

// A store that refuses values: every value transaction goes into the backup.
class CRefusingStore : public CKorDatabase
{
public:
    explicit CRefusingStore(const ArchiveStoreLinks& links) { Attach(links); }
    BOOL WriteValues(CArchiveTransaction* transaction) override
    {
        CompleteWrite(transaction, FALSE);
        return FALSE;
    }
};

// Makes the refusing store for the database kind.
class RefusingStores : public ArchiveStoreFactory
{
public:
    std::unique_ptr<CKorDatabase> MakeStore(DWORD kind, const ArchiveStoreLinks& links) override
    {
        if (kind != ArchiveSettings::kOdbcStore)
            return nullptr;
        return std::make_unique<CRefusingStore>(links);
    }
};

void BM_QueueWhileSpilling(benchmark::State& state)
{
    const std::string folder = Folder("spill");
    PrepareFrame(folder);
    RefusingStores stores;
    const CSeam<ArchiveStoreFactory>::CScoped installed(&stores);
    ArchiveSettings settings = ValueSettings();
    settings.BackupValues = TRUE;
    HRESULT result = E_FAIL;
    auto writer = std::make_unique<CArchiveWriter>(settings, &result);
    if (result != S_OK)
    {
        state.SkipWithError("the writer did not start");
        return;
    }
    const std::vector<BYTE> record = Records(1);
    std::vector<std::int64_t> costs;
    constexpr int kCalls = 20000;
    costs.reserve(static_cast<std::size_t>(kCalls) * 16);
    for (auto _ : state)
    {
        for (int i = 0; i < kCalls; ++i)
        {
            const auto start = Clock::now();
            writer->QueueValueBlock(record.data(), 1, ArchiveRecord::kValueTables, nullptr, 0, FALSE);
            costs.push_back(
                std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count());
        }
        // The writer's thread catches up before the next batch.
        while (writer->GetQueueLength() > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const bool spilled = writer->IsBackupActive(kArchiveValues);
    writer.reset();
    fs::remove_all(folder);
    if (!spilled)
    {
        state.SkipWithError("the values never went into their backup");
        return;
    }
    state.SetItemsProcessed(state.iterations() * kCalls);
    std::sort(costs.begin(), costs.end());
    state.counters["producer_p50_ns"] = static_cast<double>(costs[costs.size() / 2]);
    state.counters["producer_p99_ns"] = static_cast<double>(costs[costs.size() * 99 / 100]);
    state.counters["producer_p999_ns"] = static_cast<double>(costs[costs.size() * 999 / 1000]);
}
BENCHMARK(BM_QueueWhileSpilling)->UseRealTime()->Unit(benchmark::kMillisecond);
} // namespace

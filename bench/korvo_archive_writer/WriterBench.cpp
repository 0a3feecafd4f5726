// The archive writer's hand-off from the run cycle to its thread: a producer thread queues
// value transactions into a writer over the base store (which stores nothing and hands every
// transaction back at once), and the time runs from the first queue call until the store has
// completed the last transaction. Beside it, the peer: a bare hand-off of the same copies
// through a mutex and a deque to a consumer thread that frees them.
//
// Counters: items_per_second (transactions, or records for the 60-record blocks, from queue
// call to completion), producer_p50_ns, producer_p99_ns and producer_p999_ns (the cost of
// one queue call).
#include "korvo/archive/ArchiveStoreFactory.h"
#include "korvo/archive/ArchiveTransaction.h"
#include "korvo/archive/ArchiveWriter.h"
#include "korvo/archive/KorDatabase.h"
#include "korvo/model/ArchiveSettings.h"
#include "korvo/model/ArchiveValueRecord.h"
#include "korvo/model/MainFrameState.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

// Transactions per measured batch: enough to reach a steady state, few enough to keep the
// queue's memory small.
constexpr int kBatch = 200000;

std::atomic<long> g_completed{0};

// The base store, counting what it hands back.
class CCountingStore : public CKorDatabase
{
public:
    explicit CCountingStore(const ArchiveStoreLinks& links) { Attach(links); }
    BOOL WriteValues(CArchiveTransaction* transaction) override
    {
        const BOOL written = CKorDatabase::WriteValues(transaction);
        g_completed.fetch_add(1, std::memory_order_release);
        return written;
    }
};

std::vector<BYTE> Records(int count)
{
    std::vector<BYTE> records(ArchiveRecord::kSize * static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
    {
        ArchiveValueFields fields;
        fields.seconds = 1710074096;
        fields.ordinal = 1;
        fields.name = "Boiler.Temperature";
        fields.number = i;
        fields.value = 21.5;
        fields.valid = TRUE;
        BuildArchiveValueRecord(records.data() + ArchiveRecord::kSize * i, fields, {});
    }
    return records;
}

void Percentiles(benchmark::State& state, std::vector<std::int64_t>& costs)
{
    if (costs.empty())
        return;
    std::sort(costs.begin(), costs.end());
    state.counters["producer_p50_ns"] = static_cast<double>(costs[costs.size() / 2]);
    state.counters["producer_p99_ns"] = static_cast<double>(costs[costs.size() * 99 / 100]);
    state.counters["producer_p999_ns"] = static_cast<double>(costs[costs.size() * 999 / 1000]);
}

// Producer on its own thread: queues `count` transactions and notes each call's cost.
template <class Queue> void Produce(Queue queue, int count, std::vector<std::int64_t>& costs)
{
    for (int i = 0; i < count; ++i)
    {
        const auto start = Clock::now();
        queue();
        costs.push_back(std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count());
    }
}

// Makes the counting store for the database kind.
class CountingStores : public ArchiveStoreFactory
{
public:
    std::unique_ptr<CKorDatabase> MakeStore(DWORD kind, const ArchiveStoreLinks& links) override
    {
        if (kind != ArchiveSettings::kOdbcStore)
            return nullptr;
        return std::make_unique<CCountingStore>(links);
    }
};

void BM_WriterHandOff(benchmark::State& state)
{
    const int recordsPerTransaction = static_cast<int>(state.range(0));
    CMainFrameState& frame = GetMainFrameState();
    frame.m_archiveRunOptions = kArchiveValuesToDatabase;
    frame.m_archivedValueCount = recordsPerTransaction;
    CountingStores stores;
    const CSeam<ArchiveStoreFactory>::CScoped installed(&stores);
    ArchiveSettings settings;
    HRESULT result = E_FAIL;
    auto writer = std::make_unique<CArchiveWriter>(settings, &result);
    if (result != S_OK)
    {
        state.SkipWithError("the writer did not start");
        return;
    }
    const std::vector<BYTE> records = Records(recordsPerTransaction);
    std::vector<std::int64_t> costs;
    costs.reserve(static_cast<std::size_t>(kBatch) * 8);
    for (auto _ : state)
    {
        const long target = g_completed.load() + kBatch;
        std::thread producer(
            Produce<std::function<void()>>,
            [&] { writer->QueueValueBlock(records.data(), recordsPerTransaction, 1, nullptr, 0, FALSE); },
            kBatch, std::ref(costs));
        producer.join();
        while (g_completed.load(std::memory_order_acquire) < target)
            std::this_thread::yield();
    }
    writer.reset();
    state.SetItemsProcessed(state.iterations() * kBatch * recordsPerTransaction);
    Percentiles(state, costs);
}
BENCHMARK(BM_WriterHandOff)
    ->ArgName("records")
    ->Arg(1)
    ->Arg(60)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// The peer: copies handed through a mutex and a deque to a thread that frees them.
void BM_MutexDequeHandOff(benchmark::State& state)
{
    const int recordsPerTransaction = static_cast<int>(state.range(0));
    const std::size_t bytes = ArchiveRecord::kSize * static_cast<std::size_t>(recordsPerTransaction);
    const std::vector<BYTE> records = Records(recordsPerTransaction);
    std::mutex lock;
    std::condition_variable ready;
    std::deque<BYTE*> queue;
    std::atomic<long> consumed{0};
    bool stop = false;
    std::thread consumer([&] {
        std::deque<BYTE*> taken;
        for (;;)
        {
            {
                std::unique_lock guard(lock);
                ready.wait(guard, [&] { return stop || !queue.empty(); });
                if (queue.empty() && stop)
                    return;
                taken.swap(queue);
            }
            for (BYTE* copy : taken)
            {
                delete[] copy;
                consumed.fetch_add(1, std::memory_order_release);
            }
            taken.clear();
        }
    });
    std::vector<std::int64_t> costs;
    costs.reserve(static_cast<std::size_t>(kBatch) * 8);
    for (auto _ : state)
    {
        const long target = consumed.load() + kBatch;
        std::thread producer(
            Produce<std::function<void()>>,
            [&] {
                BYTE* copy = new BYTE[bytes];
                std::memcpy(copy, records.data(), bytes);
                {
                    std::lock_guard guard(lock);
                    queue.push_back(copy);
                }
                ready.notify_one();
            },
            kBatch, std::ref(costs));
        producer.join();
        while (consumed.load(std::memory_order_acquire) < target)
            std::this_thread::yield();
    }
    {
        std::lock_guard guard(lock);
        stop = true;
    }
    ready.notify_one();
    consumer.join();
    state.SetItemsProcessed(state.iterations() * kBatch * recordsPerTransaction);
    Percentiles(state, costs);
}
BENCHMARK(BM_MutexDequeHandOff)
    ->ArgName("records")
    ->Arg(1)
    ->Arg(60)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();

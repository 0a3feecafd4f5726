// The replay of day archive files: an hour of 500 variables, all changed every second, written
// by the program's own writer, replayed into live variables as a graph's history would be.
// Beside it, the peer: a plain read of the same file in the same 4000-byte chunks.
//
// Counters: items_per_second (values replayed; for the plain read, the values the bytes hold).
#include "korvo/archive/DayFile.h"
#include "korvo/archive/DayFileRetrieval.h"

#include "korvo/model/PMArchSimple.h"
#include "korvo/model/PMaker.h"
#include "korvo/model/PSortObArray.h"
#include "korvo/model/RunCycleState.h"

#include "platform/base/File.h"
#include "platform/base/Path.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr int kVariables = 500;
constexpr int kSeconds = 3600;
constexpr LONGLONG kDayBase = 1706709600; // 2024-01-31 14:00:00 UTC, the start of part 3

// Stands in for a project while the archive is written: a fixed project path, but no page list,
// data file path or recipe.
class NullDocument : public DayFileDocument
{
public:
    CString GetProjectPath() const override { return "\\bench\\Bench.KPR"; }
    BOOL GetPageListOption() const override { return FALSE; }
    void WritePageList(CArchive&) const override {}
    CString GetDataFilePath() const override { return ""; }
    BOOL GetCurrentRecipe(CString&, CString&) const override { return FALSE; }
};

class QuietHost : public ArchiveReplayHost
{
public:
    BOOL Yield(LONGLONG) override { return TRUE; }
    BOOL YieldText(const CString&) override { return TRUE; }
    // Nine hours after the recorded hour ends and four after the six-hour shift given to SetShift,
    // so the whole hour lies in the past during the replay.
    LONGLONG GetNow() override { return kDayBase + 10 * 3600; }
    // Each report overwrites the one before. The benchmark reads this field after its loop to see
    // how far the replay came.
    void AdvanceGraphsBefore(LONGLONG t) override { last = t; }
    void AdvanceGraphsToEnd(LONGLONG t) override { last = t; }
    void ReplayWithScripts(LONGLONG, LONGLONG) override {}
    LONGLONG last = 0;
};

// The writer and the replay both build their variables here, so an index gives the same name and
// type on both sides: 12 is V12 in each.
std::unique_ptr<CPMaker> MakeVariable(int index)
{
    auto v = std::make_unique<CPMaker>();
    v->SetText(kPMakerName, ("V" + std::to_string(index)).c_str());
    v->PMakerType = 0x81; // 32-bit raw values
    v->Flags.Store = 1;
    v->SetArchive(new CPMArchSimple);
    v->PrepareForRun(FALSE, {});
    v->SetStoredQuality(CPMaker::kQualityGood);
    return v;
}

// The hour's day file, written once for every benchmark.
class Archive
{
public:
    Archive()
    {
        // mkdtemp replaces the X's in place, so this must be a writable array and not a pointer to
        // a literal.
        char pattern[] = "/tmp/korvo-retrieval-bench-XXXXXX";
        m_host = mkdtemp(pattern);
        std::vector<std::unique_ptr<CPMaker>> written;
        // Plain pointers in the order of the owning vector. They stay valid while that vector
        // grows, because only the unique_ptrs move, not the variables.
        std::vector<CPMaker*> list;
        for (int i = 0; i < kVariables; ++i)
        {
            written.push_back(MakeVariable(i));
            list.push_back(written.back().get());
        }
        NullDocument document;
        CDayFile file;
        DayFileRunOptions options;
        options.dayFile = TRUE;
        SetCurrentCycleTime(static_cast<LONG>(kDayBase + 1));
        file.StartRun(options, ArchiveRecordOptions{}, &document, nullptr);
        file.BuildArchiveLists(list, {}, 0);
        file.SetShift(SystemPath(m_host + "/20240131.3"), kDayBase, kDayBase + 6 * 3600, kDayBase + 6 * 3600);
        file.StartDayFile(TRUE);
        for (int second = 1; second <= kSeconds; ++second)
        {
            SetCurrentCycleTime(static_cast<LONG>(kDayBase + second));
            file.UpdateDayFileTimeBase();
            file.BeginChangeBlock();
            for (int i = 0; i < kVariables; ++i)
            {
                // Rises by one each second, so no value equals its predecessor: variable 2 gets
                // 15, 16, 17 and so on.
                written[static_cast<std::size_t>(i)]->SetLong(i * 7 + second);
                file.RecordValue(*list[static_cast<std::size_t>(i)], FALSE, FALSE, 0, FALSE, TRUE);
            }
            file.EndChangeBlock();
        }
        // Moves the clock to one second past the last recorded block before the run is stopped.
        SetCurrentCycleTime(static_cast<LONG>(kDayBase + kSeconds + 1));
        file.UpdateDayFileTimeBase();
        file.StopRun();
    }
    ~Archive() { std::filesystem::remove_all(m_host); }
    const std::string& Host() const { return m_host; }

private:
    std::string m_host;
};

Archive& TheArchive()
{
    // Built on the first call, which both benchmarks make before their timed loops, so writing the
    // hour is not measured. The folder is removed when the program exits.
    static Archive archive;
    return archive;
}

void BM_ReplayAnHourOfDayFiles(benchmark::State& state)
{
    Archive& archive = TheArchive();
    std::vector<std::unique_ptr<CPMaker>> live;
    CPSortObArray requested;
    for (int i = 0; i < kVariables; ++i)
    {
        live.push_back(MakeVariable(i));
        requested.Add(live.back().get());
    }
    requested.Sort();
    DayFileRetrievalRequest request;
    request.folder = SystemPath(archive.Host());
    request.start = kDayBase;
    request.end = kDayBase + kSeconds;
    // These date fields must agree with kDayBase; change them together.
    request.startYear = request.endYear = 2024;
    request.startMonth = request.endMonth = 1;
    request.startDay = request.endDay = 31;
    request.requested = &requested;
    request.mode = 2;
    QuietHost host;
    for (auto _ : state)
    {
        // A new retrieval for each iteration, so its construction is timed too, while the
        // variables and the host are reused.
        CDayFileRetrieval retrieval(request, host);
        retrieval.Run();
        benchmark::DoNotOptimize(host.last);
    }
    // Accepts a last report of 3599 seconds after the start or later. If nothing was reported,
    // last is still 0 and the run is marked as failed.
    if (host.last < kDayBase + kSeconds - 1)
        state.SkipWithError("the replay did not reach the end of the hour");
    state.SetItemsProcessed(state.iterations() * kVariables * kSeconds);
}
BENCHMARK(BM_ReplayAnHourOfDayFiles)->Unit(benchmark::kMillisecond);

void BM_PlainReadOfTheSameFile(benchmark::State& state)
{
    const std::string path = TheArchive().Host() + "/20240131.3";
    std::vector<char> buffer(4000);
    long long total = 0;
    for (auto _ : state)
    {
        // Opening and closing are timed along with the reads.
        const int fd = ::open(path.c_str(), O_RDONLY);
        if (fd < 0)
        {
            state.SkipWithError("the day file cannot be read");
            // A range-for over the state does not stop by itself after SkipWithError, so the loop
            // must be left here.
            break;
        }
        ssize_t got = 0;
        while ((got = ::read(fd, buffer.data(), buffer.size())) > 0)
            total += got;
        ::close(fd);
    }
    benchmark::DoNotOptimize(total);
    // The same 1,800,000 items per iteration as the replay (500 times 3600), so the two rates
    // compare directly.
    state.SetItemsProcessed(state.iterations() * kVariables * kSeconds);
}
BENCHMARK(BM_PlainReadOfTheSameFile)->Unit(benchmark::kMillisecond);
} // namespace
BENCHMARK_MAIN();

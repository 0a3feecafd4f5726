// Benchmarks of the process model's stored form and raw values: storing and loading 100,000
// variables in 1,000 data blocks (10 stations of 100 blocks) through the object archive, and
// decoding and encoding raw values of every data type.
#include "korvo/model/Dbs.h"
#include "korvo/util/FileVersions.h"
#include "korvo/model/PMArchSimple.h"
#include "korvo/model/PMaker.h"
#include "korvo/model/RawDataType.h"
#include "korvo/model/Station.h"

#include "platform/base/Archive.h"
#include "platform/base/MemFile.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{
constexpr int kStations = 10;
constexpr int kBlocksPerStation = 100;
constexpr int kVariablesPerBlock = 100;
constexpr int kVariables = kStations * kBlocksPerStation * kVariablesPerBlock;

// A project's stations as the document holds them.
struct Project
{
    CTypedPtrArray<CObArray, CStation*> stations;
    ~Project() { Clear(); }
    // The array holds bare pointers, so the stations are deleted before it is emptied. Calling
    // this again is harmless, as the array is then empty.
    void Clear()
    {
        for (int i = 0; i < stations.GetSize(); ++i)
            delete stations.GetAt(i);
        stations.RemoveAll();
    }
};

void BuildProject(Project& project)
{
    for (int s = 0; s < kStations; ++s)
    {
        auto* station = new CStation;
        station->StationName = FormatString("STATION_%02d", s);
        for (int b = 0; b < kBlocksPerStation; ++b)
        {
            auto* block = new CDbs;
            block->BufferName = FormatString("DB%03d", b);
            block->BufferSize = 200;
            block->Period = 500;
            for (int v = 0; v < kVariablesPerBlock; ++v)
            {
                auto* variable = new CPMaker;
                variable->SetText(kPMakerName, FormatString("S%02d_DB%03d_VAR%03d", s, b, v));
                variable->SetText(kTextComment, FormatString("Measured value %d of block %d", v, b));
                variable->SetText(kPhysicalUnit, "kPa");
                // The types go round through 0 to 18. In a block of 100 variables, types 0 to 4
                // occur six times and the others five times.
                variable->PMakerType = static_cast<BYTE>(v % 19);
                // Offsets run from 0 to 198 in steps of two, so each one starts within the block's
                // 200 bytes.
                variable->Offset = static_cast<WORD>(2 * v);
                // Numbers the variables through the whole project without repeats: variable 7 of
                // block 5 in station 2 gets (2 * 100 + 5) * 100 + 7 = 20507, and the last one gets
                // 99999.
                variable->PMakerID = static_cast<DWORD>((s * kBlocksPerStation + b) * kVariablesPerBlock + v);
                variable->MaxEngineer.SetLong(1000);
                variable->HiHi.SetLong(900);
                variable->LoLo.SetLong(100);
                // Every fourth variable is archived, which makes 25 in a block and 25,000 in the
                // project. The flag and the archive object are set together.
                if (v % 4 == 0)
                {
                    variable->Flags.Store = 1;
                    auto* archive = new CPMArchSimple;
                    archive->Interval = 60;
                    variable->SetArchive(archive);
                }
                block->AddVariable(variable);
            }
            station->AddDbs(block);
        }
        project.stations.Add(station);
    }
}

std::vector<BYTE> Store(const Project& project)
{
    CMemFile file(32 << 20); // grows once: the archive is measured, not the reallocation
    {
        CArchive ar(&file, CArchive::store);
        ar.WriteObject(&project.stations);
        // Close flushes the archive's buffer, so that the length and data read below cover the
        // whole stored form.
        ar.Close();
    }
    // The bytes are copied out because the file's buffer goes away with the file. This copy is
    // part of the time that BM_StoreVariables measures.
    return std::vector<BYTE>(file.GetData(), file.GetData() + file.GetLength());
}

void BM_StoreVariables(benchmark::State& state)
{
    Project project;
    BuildProject(project);
    std::size_t bytes = 0;
    for (auto _ : state)
    {
        bytes = Store(project).size();
        benchmark::DoNotOptimize(bytes);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
    // The counter is multiplied by the iterations, divided by the time and then inverted, which
    // gives time per variable. The factor 1e-6 turns seconds into microseconds: 50 ms for one pass
    // over 100,000 variables is shown as 0.5.
    state.counters["us_per_variable"] = benchmark::Counter(
        kVariables * 1e-6, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["file_MB"] = static_cast<double>(bytes) / 1e6;
}
BENCHMARK(BM_StoreVariables)->Unit(benchmark::kMillisecond);

void BM_LoadVariables(benchmark::State& state)
{
    ResetFileVersions();
    std::vector<BYTE> stored;
    {
        // The project lives in this block alone, so its objects are freed before the timed loading
        // begins.
        Project project;
        BuildProject(project);
        stored = Store(project);
    }
    for (auto _ : state)
    {
        // The file reads directly from the stored bytes, so the vector must stay alive and
        // unchanged through all iterations.
        CMemFile file(stored.data(), static_cast<UINT>(stored.size()));
        CArchive ar(&file, CArchive::load);
        std::unique_ptr<CObject> array(ar.ReadObject(RUNTIME_CLASS(CObArray)));
        state.PauseTiming();
        auto* stations = static_cast<CObArray*>(array.get());
        if (stations->GetSize() != kStations)
            state.SkipWithError("wrong station count");
        // Destroying a CObArray does not delete what it points to, so the stations are deleted one
        // by one before the array. All of this happens with the timing paused.
        for (int i = 0; i < stations->GetSize(); ++i)
            delete stations->GetAt(i);
        array.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * stored.size()));
    state.counters["us_per_variable"] = benchmark::Counter(
        kVariables * 1e-6, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_LoadVariables)->Unit(benchmark::kMillisecond);

// Raw values of one code, varied so that no branch is always taken the same way.
std::vector<DWORD> RawValues(BYTE code)
{
    std::vector<DWORD> values(4096);
    // The fixed start value gives the same 4096 values in each run. The multiplication below wraps
    // around at 32 bits, which is well defined for an unsigned type.
    DWORD x = 0x12345678u;
    for (DWORD& value : values)
    {
        x = x * 1664525u + 1013904223u;
        value = x;
        // For these two codes the word is made by EncodeRaw from a number between about -2,147,484
        // and 2,147,484, so that decoding gets an encoded number and not arbitrary bits.
        if (code == 11 || code == 15)
            value =
                EncodeRaw(static_cast<double>(static_cast<int32_t>(x)) / 1000.0, 0, code, 0, 0, kValueFloat);
    }
    return values;
}

const std::vector<int>& AllCodes()
{
    // Codes 0 to 18 and nine higher ones make 28. The list is built on the first call, so it is
    // ready whenever the benchmark registrations below ask for it, even before main.
    static const std::vector<int> codes = [] {
        std::vector<int> list;
        for (int code = 0; code <= 18; ++code)
            list.push_back(code);
        for (int code : {127, 128, 129, 213, 214, 225, 246, 252, 254})
            list.push_back(code);
        return list;
    }();
    return codes;
}

void BM_DecodeRaw(benchmark::State& state)
{
    const auto code = static_cast<BYTE>(state.range(0));
    // These five codes are handled as floating point and all others as whole numbers. BM_EncodeRaw
    // makes the same choice, so a change here belongs there too.
    const int type =
        (code == 5 || code == 11 || code == 14 || code == 15 || code == 18) ? kValueFloat : kValueLong;
    const std::vector<DWORD> values = RawValues(code);
    for (auto _ : state)
    {
        double sum = 0.0;
        for (DWORD raw : values)
            sum += DecodeRaw(raw, code, type);
        // The sum is handed to the library so that the compiler cannot drop the decoding as unused
        // work.
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * values.size()));
    state.counters["ns_per_value"] =
        benchmark::Counter(static_cast<double>(values.size()) * 1e-9,
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
// Registers one run per code, so that the cost of each data type shows up on its own line.
BENCHMARK(BM_DecodeRaw)->ArgName("code")->Apply([](benchmark::internal::Benchmark* b) {
    for (int code : AllCodes())
        b->Arg(code);
});

void BM_EncodeRaw(benchmark::State& state)
{
    const auto code = static_cast<BYTE>(state.range(0));
    const int type =
        (code == 5 || code == 11 || code == 14 || code == 15 || code == 18) ? kValueFloat : kValueLong;
    std::vector<double> values(4096);
    // Spreads the input evenly from -14950.4 to 14943.1 in steps of 7.3, so negative values, zero
    // and fractions all occur.
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = (static_cast<double>(i) - 2048.0) * 7.3;
    for (auto _ : state)
    {
        DWORD mix = 0;
        // The running mix goes into the next call, so each call depends on the result before it
        // and the calls cannot be reordered or left out.
        for (double value : values)
            mix ^= EncodeRaw(value, mix, code, 2, 1, type);
        benchmark::DoNotOptimize(mix);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * values.size()));
    state.counters["ns_per_value"] =
        benchmark::Counter(static_cast<double>(values.size()) * 1e-9,
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_EncodeRaw)->ArgName("code")->Apply([](benchmark::internal::Benchmark* b) {
    for (int code : AllCodes())
        b->Arg(code);
});
} // namespace

BENCHMARK_MAIN();

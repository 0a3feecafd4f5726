// The day archive file's archive pass: 60,000 variables, all changed, encoded into change
// blocks and flushed into a real day file whenever the buffer holds more than 2000 bytes
// (the file held open for the shift, others denied writing; each flush one positioned write).
// Beside it, the peer: a plain sequential write of the same bytes in the same 2000-byte chunks
// to one file kept open. The last pair measures what a flush cost when it opened and closed
// the file each time against the bare write.
//
// Counters: items_per_second (values of the pass, or bytes for the plain writes).
#include "korvo/archive/DayFile.h"

#include "korvo/model/PMArchSimple.h"
#include "korvo/model/PMaker.h"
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
constexpr int kVariables = 60000;
constexpr LONGLONG kDayBase = 1706709600;
constexpr std::size_t kChunk = 2004; // a flush: just over 2000 bytes

class NullDocument : public DayFileDocument
{
public:
    CString GetProjectPath() const override { return "\\bench\\Bench.KPR"; }
    BOOL GetPageListOption() const override { return FALSE; }
    void WritePageList(CArchive&) const override {}
    CString GetDataFilePath() const override { return ""; }
    BOOL GetCurrentRecipe(CString&, CString&) const override { return FALSE; }
};

// A folder of the benchmark's own, removed at the end.
class Folder
{
public:
    Folder()
    {
        char pattern[] = "/tmp/korvo-dayfile-bench-XXXXXX";
        m_host = mkdtemp(pattern);
    }
    ~Folder() { std::filesystem::remove_all(m_host); }
    const std::string& Host() const { return m_host; }

private:
    std::string m_host;
};

struct Plant
{
    std::vector<std::unique_ptr<CPMaker>> variables;
    std::vector<CPMaker*> list;

    Plant()
    {
        for (int i = 0; i < kVariables; ++i)
        {
            auto v = std::make_unique<CPMaker>();
            v->SetText(kPMakerName, ("V" + std::to_string(i)).c_str());
            v->PMakerType = 0x81; // 32-bit raw values
            v->Flags.Store = 1;
            v->SetArchive(new CPMArchSimple);
            list.push_back(v.get());
            variables.push_back(std::move(v));
        }
    }
    void Change(int pass)
    {
        for (int i = 0; i < kVariables; ++i)
            variables[static_cast<std::size_t>(i)]->SetLong(i * 7 + pass);
    }
};

void StartFile(CDayFile& file, Plant& plant, const NullDocument& document, const CString& path)
{
    DayFileRunOptions options;
    options.dayFile = TRUE;
    file.StartRun(options, ArchiveRecordOptions(), &document, nullptr);
    file.BuildArchiveLists(plant.list, {}, 0);
    file.SetShift(path, kDayBase, kDayBase + 8 * 3600, kDayBase + 8 * 3600);
    file.OpenDayFile();
    file.BeginDayFile();
    file.WriteShiftStart(FALSE);
}

void Pass(CDayFile& file, Plant& plant)
{
    file.UpdateDayFileTimeBase();
    file.BeginChangeBlock();
    for (CPMaker* v : plant.list)
        file.RecordValue(*v, FALSE, FALSE, 0, FALSE, TRUE);
    file.EndChangeBlock();
}

void BM_ArchivePassIntoDayFile(benchmark::State& state)
{
    Folder folder;
    Plant plant;
    NullDocument document;
    const CString path = SystemPath(folder.Host() + "/20240131.2");
    SetCurrentCycleTime(static_cast<LONG>(kDayBase + 10));
    CDayFile file;
    StartFile(file, plant, document, path);
    int pass = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        plant.Change(++pass);
        if (pass % 50 == 0)
        {
            // Keep the file small: a new file every 50 passes.
            CFile::Remove(path);
            StartFile(file, plant, document, path);
        }
        state.ResumeTiming();
        Pass(file, plant);
    }
    state.SetItemsProcessed(state.iterations() * kVariables);
}
BENCHMARK(BM_ArchivePassIntoDayFile)->Unit(benchmark::kMillisecond);

// The bytes of one pass, as the day file wrote them.
std::vector<char> OnePassBytes()
{
    Folder folder;
    Plant plant;
    plant.Change(1);
    NullDocument document;
    const CString path = SystemPath(folder.Host() + "/20240131.2");
    SetCurrentCycleTime(static_cast<LONG>(kDayBase + 10));
    CDayFile file;
    StartFile(file, plant, document, path);
    const std::uintmax_t before = std::filesystem::file_size(folder.Host() + "/20240131.2");
    Pass(file, plant);
    file.FlushDayFile();
    const std::uintmax_t after = std::filesystem::file_size(folder.Host() + "/20240131.2");
    return std::vector<char>(after - before, 'x');
}

void BM_PlainWriteOfTheSameBytes(benchmark::State& state)
{
    Folder folder;
    const std::vector<char> bytes = OnePassBytes();
    const std::string host = folder.Host() + "/plain";
    int fd = ::open(host.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int pass = 0;
    for (auto _ : state)
    {
        if (++pass % 50 == 0)
        {
            state.PauseTiming();
            if (::ftruncate(fd, 0) != 0 || ::lseek(fd, 0, SEEK_SET) != 0)
                state.SkipWithError("truncate");
            state.ResumeTiming();
        }
        for (std::size_t at = 0; at < bytes.size(); at += kChunk)
        {
            const std::size_t n = std::min(kChunk, bytes.size() - at);
            if (::write(fd, bytes.data() + at, n) != static_cast<ssize_t>(n))
                state.SkipWithError("write");
        }
    }
    ::close(fd);
    state.SetItemsProcessed(state.iterations() * kVariables);
    state.counters["bytes_per_pass"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_PlainWriteOfTheSameBytes)->Unit(benchmark::kMillisecond);

// One flush as the day file made it before it held its file: open with others denied
// writing, seek to the end, write, close.
void BM_FlushWithOpenAndClose(benchmark::State& state)
{
    Folder folder;
    const std::string host = folder.Host() + "/flush";
    const CString path = SystemPath(host);
    {
        CFile create(path, CFile::modeCreate | CFile::modeWrite);
    }
    const std::vector<char> chunk(kChunk, 'x');
    int n = 0;
    for (auto _ : state)
    {
        if (++n % 10000 == 0)
        {
            state.PauseTiming();
            CFile truncate(path, CFile::modeCreate | CFile::modeWrite);
            state.ResumeTiming();
        }
        CFile file;
        file.Open(path, CFile::modeReadWrite | CFile::shareDenyWrite);
        file.SeekToEnd();
        file.Write(chunk.data(), static_cast<UINT>(chunk.size()));
        file.Close();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FlushWithOpenAndClose);

void BM_FlushToAnOpenFile(benchmark::State& state)
{
    Folder folder;
    const std::string host = folder.Host() + "/open";
    int fd = ::open(host.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const std::vector<char> chunk(kChunk, 'x');
    int n = 0;
    for (auto _ : state)
    {
        if (++n % 10000 == 0)
        {
            state.PauseTiming();
            if (::ftruncate(fd, 0) != 0 || ::lseek(fd, 0, SEEK_SET) != 0)
                state.SkipWithError("truncate");
            state.ResumeTiming();
        }
        if (::write(fd, chunk.data(), chunk.size()) != static_cast<ssize_t>(chunk.size()))
            state.SkipWithError("write");
    }
    ::close(fd);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FlushToAnOpenFile);
} // namespace

BENCHMARK_MAIN();

// Day archive files ("YYYYMMDD.N") as the main program reads them back: the input is the file
// of one shift part, whose header a continuing run reads for the shift's start and end, and
// which the retrieval replays over that part into three live variables (a counter, a smoothed
// float level and a scaled device word). The live variables keep their own scaling and type
// after the replay whatever the file held.
#include "fuzz/FuzzSupport.h"

#include "korvo/archive/DayFile.h"
#include "korvo/archive/DayFileRetrieval.h"
#include "korvo/model/PMArchSimple.h"
#include "korvo/model/PMaker.h"
#include "korvo/model/PSortObArray.h"
#include "korvo/model/RunCycleState.h"
#include "korvo/util/FileVersions.h"

#include "platform/base/Path.h"

#include <map>
#include <memory>
#include <vector>

namespace
{
// The part the file stands for: 2024-01-31, part 3 (14:00 to 20:00 UTC).
constexpr LONGLONG kPartStart = 1706709600;
constexpr LONGLONG kPartLength = 6 * 3600;

std::string g_folder;
std::string g_path;

class QuietHost : public ArchiveReplayHost
{
public:
    BOOL Yield(LONGLONG) override { return TRUE; }
    BOOL YieldText(const CString&) override { return TRUE; }
    LONGLONG GetNow() override { return kPartStart + 2 * kPartLength; }
    void AdvanceGraphsBefore(LONGLONG) override {}
    void AdvanceGraphsToEnd(LONGLONG) override {}
    void ReplayWithScripts(LONGLONG, LONGLONG) override {}
};

struct Live
{
    const char* name;
    BYTE type;
    BYTE valueType;
    float gain;
};

const Live kLive[] = {
    {"Counter", 0x81, kValueLong, 1.0f},
    {"Level", 2, kValueFloat, 7.0f},
    {"Speed", 4, kValueLong, 3.0f},
};

std::unique_ptr<CPMaker> MakeLive(const Live& live)
{
    auto variable = std::make_unique<CPMaker>();
    variable->SetText(kPMakerName, live.name);
    variable->PMakerType = live.type;
    variable->Flags.ConstType = live.valueType;
    variable->Flags.Compute = live.type == 4;
    variable->Compk = live.gain;
    variable->Compq = 1.0f;
    variable->Flags.Store = 1;
    variable->SetArchive(new CPMArchSimple);
    variable->PrepareForRun(FALSE, {});
    variable->SetStoredQuality(CPMaker::kQualityBad);
    return variable;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    korvo::fuzz::PrepareProcess();
    g_folder = korvo::fuzz::Subfolder("archive");
    g_path = g_folder + "/20240131.3";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    korvo::fuzz::ReplaceFile(g_path, data, size);
    LONGLONG shiftStart = 0;
    LONGLONG shiftEnd = 0;
    CDayFile::ReadDayFileShift(SystemPath(g_path), shiftStart, shiftEnd);

    SetCurrentCycleTime(static_cast<LONG>(kPartStart + kPartLength));
    std::vector<std::unique_ptr<CPMaker>> live;
    CPSortObArray requested;
    for (const Live& each : kLive)
    {
        live.push_back(MakeLive(each));
        requested.Add(live.back().get());
    }
    requested.Sort();
    std::map<CPMaker*, LONGLONG> restoredTimes;
    DayFileRetrievalRequest request;
    request.folder = SystemPath(g_folder);
    request.start = kPartStart + 60;
    request.end = kPartStart + kPartLength;
    request.startYear = request.endYear = 2024;
    request.startMonth = request.endMonth = 1;
    request.startDay = request.endDay = 31;
    request.startPart = 3;
    request.requested = &requested;
    request.mode = size > 0 ? data[size - 1] % 3 : 2;
    request.restoredTimes = &restoredTimes;
    QuietHost host;
    {
        CDayFileRetrieval retrieval(request, host);
        retrieval.Run();
    }
    for (std::size_t i = 0; i < live.size(); ++i)
    {
        const CPMaker& variable = *live[i];
        if (variable.PMakerType != kLive[i].type || variable.Compk != kLive[i].gain ||
            variable.Compq != 1.0f || variable.Flags.ConstType != kLive[i].valueType)
            korvo::fuzz::Broken("a replay left a live variable with the file's scaling");
    }
    requested.RemoveAll();
    ResetFileVersions();
    return 0;
}

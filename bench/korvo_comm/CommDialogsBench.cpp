// The communication dialogs' slow steps against the registry work under them:
// - the scan of this computer's class registry for OPC servers (10,000 ProgIDs, 1,000 of them
//   servers, as the browse dialog runs it when it opens) beside a bare walk of the same keys;
// - the data server list's OK writing 200 servers of four variants beside one save of that hive.
// Goals: the scan at most 1.3 times the walk and under 300 ms; the OK at most twice one save.
#include "bench/support/BenchMain.h"

#include "korvo/comm/opc/OpcNames.h"
#include "korvo/comm/ServerSetupDlg.h"
#include "korvo/model/SysDescription.h"

#include "platform/base/Array.h"
#include "platform/base/Registry.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

namespace
{
constexpr int kProgIds = 10000;
constexpr int kServerEvery = 10;
constexpr int kServers = 200;
constexpr int kVariants = 4;

// Written once, in one batch: ProgIDs with a CLSID each, every tenth an OPC server (its OPC
// key, and every other one also in the Data Access 2.0 category).
void WriteClasses()
{
    RegKeyContents classes;
    for (int i = 0; i < kProgIds; ++i)
    {
        char progId[64];
        std::snprintf(progId, sizeof progId, "Bench.Class%05d.1", i);
        char clsid[64];
        std::snprintf(clsid, sizeof clsid, "{B0000000-0000-0000-0000-%012d}", i);
        RegKeyContents& key = classes.Subkey(progId);
        key.SetString("", "A class of the benchmark");
        key.Subkey("CLSID").SetString("", clsid);
        if (i % kServerEvery != 0)
            continue;
        key.Subkey("OPC");
        if (i % (2 * kServerEvery) == 0)
            classes.Subkey("CLSID")
                .Subkey(clsid)
                .Subkey("Implemented Categories")
                .Subkey("{63D5F432-CFE4-11D1-B2C8-0060083BA1FB}");
    }
    RegReplaceKeyContents(HKEY_CLASSES_ROOT, nullptr, classes);
}

void BM_FindOpcServers(benchmark::State& state)
{
    int found = 0;
    for (auto _ : state)
    {
        CObArray byKey, da10, da20;
        found = FindOpcServers("", &byKey, &da10, &da20, nullptr);
        for (CObArray* list : {&byKey, &da10, &da20})
        {
            for (int i = 0; i < list->GetSize(); ++i)
                delete list->GetAt(i);
        }
    }
    state.counters["servers"] = found;
}

// The keys the scan walks, each named once: the least any scan does.
void BM_WalkProgIds(benchmark::State& state)
{
    int seen = 0;
    for (auto _ : state)
    {
        seen = 0;
        for (DWORD index = 0;; ++index)
        {
            char name[256];
            DWORD size = sizeof name;
            if (RegEnumKeyEx(HKEY_CLASSES_ROOT, index, name, &size, nullptr, nullptr, nullptr, nullptr) !=
                ERROR_SUCCESS)
                break;
            ++seen;
        }
        benchmark::DoNotOptimize(seen);
    }
    state.counters["keys"] = seen;
}

std::vector<SysDescription*> Descriptions()
{
    std::vector<SysDescription*> descriptions;
    for (int i = 0; i < kServers; ++i)
    {
        auto* description = new SysDescription();
        description->SetName(("Server" + std::to_string(i)).c_str());
        description->SetKind(i % 2 ? SysDescription::kDdeServer : SysDescription::kOpcServer);
        description->SetVariantCount(kVariants);
        for (int v = 0; v < kVariants; ++v)
        {
            description->SetVariantText(SysDescription::kVariantName, v,
                                        ("Variant" + std::to_string(v)).c_str());
            description->SetVariantText(SysDescription::kVariantServer, v, "Bench.Server.1");
        }
        descriptions.push_back(description);
    }
    return descriptions;
}

void BM_ServerListOk(benchmark::State& state)
{
    const std::vector<SysDescription*> descriptions = Descriptions();
    for (auto _ : state)
        benchmark::DoNotOptimize(CServerSetupDlg::WriteServerList(descriptions));
    for (SysDescription* description : descriptions)
        delete description;
}

// One save of the same hive: a value changed beside the written list.
void BM_OneSaveOfTheHive(benchmark::State& state)
{
    const std::vector<SysDescription*> descriptions = Descriptions();
    CServerSetupDlg::WriteServerList(descriptions);
    DWORD value = 0;
    for (auto _ : state)
    {
        ++value;
        RegSetValueEx(HKEY_LOCAL_MACHINE, "BenchCounter", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                      sizeof value);
    }
    for (SysDescription* description : descriptions)
        delete description;
}

BENCHMARK(BM_FindOpcServers)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WalkProgIds)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ServerListOk)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneSaveOfTheHive)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    BenchProgram program;
    program.windows = false;
    program.start = [] {
        WriteClasses();
        return true;
    };
    return RunBenchProgram(argc, argv, program);
}

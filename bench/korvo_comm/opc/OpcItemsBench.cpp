// The OPC item browse dialog opened on a server of 10,000 items (BM_OpenOnItems: the top level
// enumerated, a node made for each item and put into the tree and the list, the pages sorted),
// beside the browser calls alone (BM_BrowserCalls: the enumeration, each item's type and name).
// Goal: the dialog within 1.5 times the calls. BM_PagesSortAlone is the least the pages' sort
// must do whatever holds the rows: each page orders the 10,000 names by the program's
// collation without regard to case, so each name is folded into a collation key once and the
// keys are sorted, twice.
#include "bench/support/BenchMain.h"

#include "browser/BaseBrowserObject.h"
#include "korvo/comm/opc/OPCItemBrowseDlg.h"
#include "korvo/util/Collation.h"
#include "korvo/util/LanguageLibrary.h"
#include "lang/Resource.h"
#include "tests/support/BrowserNodes.h"

#include "platform/com/Bstr.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
constexpr int kItems = 10000;

using Node = korvo::test::BrowserNode;

Node* Server()
{
    static Node* server = [] {
        auto* node = new Node("Server", "", BOT_SERVER);
        for (int i = 0; i < kItems; ++i)
            node->Leaf("Item" + std::to_string(i));
        return node;
    }();
    return server;
}

void BM_OpenOnItems(benchmark::State& state)
{
    Node* server = Server();
    for (auto _ : state)
    {
        COPCItemBrowseDlg dialog(server, nullptr, nullptr);
        dialog.Create(IDD_OPC_ITEM_BROWSE);
        benchmark::DoNotOptimize(dialog.m_topLevel.GetSize());
        dialog.DestroyWindow();
    }
}
BENCHMARK(BM_OpenOnItems)->Unit(benchmark::kMillisecond);

void BM_BrowserCalls(benchmark::State& state)
{
    Node* server = Server();
    for (auto _ : state)
    {
        IEnumUnknown* objects = nullptr;
        DWORD count = 0;
        server->EnumObjects(&count, &objects, FALSE);
        objects->Reset();
        std::size_t names = 0;
        for (;;)
        {
            IUnknown* child = nullptr;
            ULONG fetched = 0;
            if (objects->Next(1, &child, &fetched) != S_OK)
                break;
            void* browser = nullptr;
            child->QueryInterface(IID_IBaseBrowserObject, &browser);
            auto* node = static_cast<IBaseBrowserObject*>(browser);
            BROWSEOBJECTTYPE type;
            BROWSEOBJECTSUBTYPE subType;
            DWORD flags;
            node->GetBrowseObjectType(&type, &subType, &flags);
            LPWSTR name = nullptr;
            node->GetObjectName(&name);
            names += name ? 1 : 0;
            SysFreeString(name);
            node->Release();
            child->Release();
        }
        objects->Release();
        benchmark::DoNotOptimize(names);
    }
}
BENCHMARK(BM_BrowserCalls)->Unit(benchmark::kMillisecond);

void BM_PagesSortAlone(benchmark::State& state)
{
    std::vector<std::string> names;
    names.reserve(kItems);
    for (int i = 0; i < kItems; ++i)
        names.push_back("Item" + std::to_string(i));
    const auto collation = GetProcessCollation();
    for (auto _ : state)
    {
        for (int page = 0; page < 2; ++page)
        {
            std::vector<std::string> keys;
            keys.reserve(names.size());
            for (const std::string& name : names)
                keys.push_back(collation->SortKeyNoCase(name.c_str()));
            std::sort(keys.begin(), keys.end());
            benchmark::DoNotOptimize(keys.data());
        }
    }
}
BENCHMARK(BM_PagesSortAlone)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    CLanguageLibrary language;
    BenchProgram program;
    program.start = [&] {
        int index = 0;
        if (language.LoadLanguageLibrary("ENGLISH", &index) != 1)
        {
            std::fprintf(stderr, "The English language library could not be loaded.\n");
            return false;
        }
        // The dialog must really open: one that cannot makes the figure meaningless.
        COPCItemBrowseDlg probe(Server(), nullptr, nullptr);
        const bool opened = probe.Create(IDD_OPC_ITEM_BROWSE) && probe.m_topLevel.GetSize() == kItems;
        probe.DestroyWindow();
        if (!opened)
            std::fprintf(stderr, "The dialog did not open on the items.\n");
        return opened;
    };
    return RunBenchProgram(argc, argv, program);
}

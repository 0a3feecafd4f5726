// The recipe catalogue: receipt.dat of 1,000 recipes with 100 variants each read and written,
// the split of the last running index, and the automatic data file name in a folder of 10,000
// .KDF files. Peers in the same run: the object archive reading a string array of the same
// texts, and a bare listing of the folder. Goals: reading within 2x the peer, the automatic
// name within 1.5x the listing.
#include "korvo/app/RecipeCatalogue.h"
#include "korvo/events/SecGrPro.h"
#include "korvo/screens/RecipeRecords.h"
#include "korvo/screens/ScreenClasses.h"

#include "platform/base/Archive.h"
#include "platform/base/File.h"
#include "platform/base/Path.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace
{
constexpr int kRecipes = 1000;
constexpr int kVariants = 100;
constexpr int kDataFiles = 10000;

std::string g_folder;

std::string CatalogueFolder()
{
    return g_folder + "/program";
}
std::string DataFolder()
{
    return g_folder + "/DataFile";
}
std::string PeerPath()
{
    return g_folder + "/strings.bin";
}

CString VariantFile(int recipe, int variant)
{
    char name[64];
    std::snprintf(name, sizeof name, "\\srv\\korvo\\DataFile\\%05d.KDF",
                  (recipe * kVariants + variant) % 100000);
    return name;
}

// The catalogue written once; the texts of the same in a string array beside it.
bool Prepare()
{
    std::filesystem::create_directories(CatalogueFolder());
    std::filesystem::create_directories(DataFolder());
    CRecipeCatalogue catalogue;
    catalogue.LoadReceiptFile(SystemPath(CatalogueFolder())); // none yet: names the folder
    CStringArray texts;
    for (int r = 0; r < kRecipes; ++r)
    {
        auto* recipe = new COneMainGr;
        recipe->m_strName.Format("Recipe %d", r);
        texts.Add(recipe->m_strName);
        for (int v = 0; v < kVariants; ++v)
        {
            CString name;
            name.Format("Variant %d", v);
            recipe->AddVariant(new COneSecGr(name, VariantFile(r, v)));
            texts.Add(name);
            texts.Add(VariantFile(r, v));
        }
        catalogue.m_recipes.Add(recipe);
    }
    if (!catalogue.SaveReceiptFile())
        return false;
    CFile file;
    if (!file.Open(SystemPath(PeerPath()), CFile::modeCreate | CFile::modeWrite))
        return false;
    CArchive ar(&file, CArchive::store);
    texts.Serialize(ar);
    ar.Close();
    file.Close();
    for (int n = 0; n < kDataFiles; ++n)
    {
        char name[32];
        std::snprintf(name, sizeof name, "/%05d.KDF", n);
        std::ofstream(DataFolder() + name);
    }
    return true;
}

void ReadReceipt(benchmark::State& state)
{
    CRecipeCatalogue catalogue;
    const CString folder = SystemPath(CatalogueFolder());
    for (auto _ : state)
        if (!catalogue.LoadReceiptFile(folder))
            state.SkipWithError("receipt.dat could not be read");
    state.SetItemsProcessed(state.iterations() * kRecipes * kVariants);
}
BENCHMARK(ReadReceipt)->Unit(benchmark::kMillisecond);

void WriteReceipt(benchmark::State& state)
{
    CRecipeCatalogue catalogue;
    catalogue.LoadReceiptFile(SystemPath(CatalogueFolder()));
    for (auto _ : state)
        if (!catalogue.SaveReceiptFile())
            state.SkipWithError("receipt.dat could not be written");
    state.SetItemsProcessed(state.iterations() * kRecipes * kVariants);
}
BENCHMARK(WriteReceipt)->Unit(benchmark::kMillisecond);

// The peer of the read: the same texts as one string array through the object archive.
void PeerReadStrings(benchmark::State& state)
{
    const CString path = SystemPath(PeerPath());
    for (auto _ : state)
    {
        CStringArray texts;
        CFile file;
        if (!file.Open(path, CFile::modeRead | CFile::shareExclusive))
        {
            state.SkipWithError("strings.bin could not be opened");
            break;
        }
        CArchive ar(&file, CArchive::load);
        texts.Serialize(ar);
        benchmark::DoNotOptimize(texts.GetSize());
    }
}
BENCHMARK(PeerReadStrings)->Unit(benchmark::kMillisecond);

void FindLastVariant(benchmark::State& state)
{
    CRecipeCatalogue catalogue;
    catalogue.LoadReceiptFile(SystemPath(CatalogueFolder()));
    const int last = kRecipes * kVariants - 1;
    int recipe = 0;
    int variant = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(catalogue.FindVariant(last, recipe, variant));
        benchmark::DoNotOptimize(recipe);
    }
}
BENCHMARK(FindLastVariant);

void AutomaticName(benchmark::State& state)
{
    const CString folder = SystemPath(DataFolder());
    for (auto _ : state)
        benchmark::DoNotOptimize(FindFreeDataFileNumber(folder));
}
BENCHMARK(AutomaticName)->Unit(benchmark::kMillisecond);

// The peer of the name: one bare listing of the same folder.
void PeerListing(benchmark::State& state)
{
    for (auto _ : state)
    {
        int count = 0;
        for (const auto& entry : std::filesystem::directory_iterator(DataFolder()))
            count += entry.path().filename().string().size() == 9;
        benchmark::DoNotOptimize(count);
    }
}
BENCHMARK(PeerListing)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    char folderTemplate[] = "/tmp/korvo-bench-XXXXXX";
    if (!::mkdtemp(folderTemplate))
        return 2;
    g_folder = folderTemplate;
    ::setenv("KORVO_REGISTRY", g_folder.c_str(), 1);
    RegisterScreenClasses();
    int result = 2;
    if (Prepare())
    {
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        result = 0;
    }
    std::error_code ignored;
    std::filesystem::remove_all(g_folder, ignored);
    return result;
}

/*
 * Builds a large project document from index arithmetic and gives the benchmarks a temporary
 * folder, file sizes, peak memory and a locale test. Names, types, limits and archives follow from
 * the station, block and variable numbers, so each build gives the same content. FillLargeProject
 * creates the variables of a block in order, because the name of the first serves as archive
 * master for later ones. It rebuilds the document's variable list after all stations are in place.
 * The temporary folder is made on the first request and removed when the program's static objects
 * are destroyed.
 */
#include "bench/korvo_project/LargeProject.h"

#include "korvo/model/Dbs.h"
#include "korvo/model/PMArchSimple.h"
#include "korvo/model/PMSmooth.h"
#include "korvo/model/PMaker.h"
#include "korvo/model/RawDataType.h"
#include "korvo/model/Station.h"
#include "korvo/project/KorvolibDoc.h"
#include "korvo/project/ProjectContent.h"
#include "korvo/screens/OnePage.h"

#include <sys/resource.h>

#include <filesystem>
#include <iterator>
#include <locale.h>
#include <stdlib.h>

namespace korvo::bench
{
namespace
{
struct Area
{
    const char* name;
    const char* comment;
};

// Plant areas as engineers name them: mixed case, Czech letters, "ch" (its own letter in
// Czech order) and words that differ only in their accents.
const Area kAreas[] = {
    {"Kotel", "kotle"},       {"ČERPADLO", "čerpadla"}, {"chladič", "chladiče"},
    {"Tank", "nádrže"},       {"Věž", "chladicí věže"}, {"Pump", "pump"},
    {"Žlab", "žlabu"},        {"Sušárna", "sušárny"},   {"Compressor", "kompresoru"},
    {"HALA", "haly"},         {"Filtr", "filtru"},      {"ventilátor", "ventilátoru"},
    {"Cisterna", "cisterny"}, {"Hořák", "hořáku"},      {"Síto", "síta"},
    {"Sito", "sita"},
};

struct Measure
{
    const char* name;
    const char* comment;
    const char* unit;
    // Decides the value type, and with it whether a variable can get limits and smoothing.
    bool isFloat;
};

const Measure kMeasures[] = {
    {"TEPLOTA", "Teplota", "°C", true},   {"tlak", "Tlak", "kPa", true},
    {"Průtok", "Průtok", "m³/h", true},   {"HLADINA", "Hladina", "m", true},
    {"otáčky", "Otáčky", "ot/min", true}, {"Výkon", "Výkon", "kW", true},
    {"Stav", "Stav", "", false},          {"Level", "Level", "%", true},
    {"Temp", "Temperature", "°C", true},  {"flow", "Flow", "l/s", true},
    {"PORUCHA", "Porucha", "", false},    {"Chod", "Chod", "", false},
};

constexpr int kAreaCount = static_cast<int>(std::size(kAreas));
constexpr int kMeasureCount = static_cast<int>(std::size(kMeasures));

void SetLimits(CPMaker& variable, int seed)
{
    // The top of the range is one of seven values from 100 to 400. The limits are fractions of it
    // and so keep their order: seed 3 gives a top of 250 with limits 12.5, 25, 225 and 237.5.
    const float top = 100.0f + static_cast<float>(seed % 7) * 50.0f;
    variable.MinEngineer = LongOrFloat::FromFloat(0.0f);
    variable.MaxEngineer = LongOrFloat::FromFloat(top);
    variable.MinShow = LongOrFloat::FromFloat(0.0f);
    variable.MaxShow = LongOrFloat::FromFloat(top);
    variable.MinInput = LongOrFloat::FromFloat(0.0f);
    variable.MaxInput = LongOrFloat::FromFloat(top);
    variable.LoLo = LongOrFloat::FromFloat(top * 0.05f);
    variable.Lo = LongOrFloat::FromFloat(top * 0.1f);
    variable.Hi = LongOrFloat::FromFloat(top * 0.9f);
    variable.HiHi = LongOrFloat::FromFloat(top * 0.95f);
    variable.DeadBand = LongOrFloat::FromFloat(top * 0.005f);
    variable.Flags.WarnMessHi = 1;
    variable.Flags.CritMessHi = 1;
    // The messages for the low limits are off for every third seed, while those for the high
    // limits are always on.
    variable.Flags.WarnMessLo = seed % 3 != 0;
    variable.Flags.CritMessLo = seed % 3 != 0;
}

void SetArchiving(CPMaker& variable, int seed, const CString& masterName)
{
    variable.Flags.Store = 1;
    // Seeds divisible by ten depend on the block's master. The first variable of a block has no
    // master name yet and takes the simple archive, which leaves nine dependent variables in each
    // block.
    if (seed % 10 == 0 && !masterName.IsEmpty())
    {
        auto* archive = new CPMArchComplex;
        archive->Interval = 60;
        archive->MasterPmName = masterName;
        archive->MinRange = LongOrFloat::FromLong(1);
        archive->MaxRange = LongOrFloat::FromLong(1);
        variable.Flags.Dependent = 1;
        variable.SetArchive(archive);
    }
    else
    {
        auto* archive = new CPMArchSimple;
        // Gives intervals from 60 to 300 in steps of 60; seed 12 gives 180.
        archive->Interval = 60 * (1 + seed % 5);
        // The dead band must be of the same kind as the value, so the variable's type has to be
        // set before this function is called.
        archive->DeadBandArch =
            variable.IsFloatType() ? LongOrFloat::FromFloat(0.5f) : LongOrFloat::FromLong(1);
        variable.SetArchive(archive);
    }
}

CPMaker* MakeVariable(int s, int b, int v, const CString& masterName)
{
    // Neighbouring variables of a block lie far apart in name order, as in real plants.
    const int seed = v + b * kVariablesPerBlock + s * kBlocksPerStation * kVariablesPerBlock;
    // The measure changes with each variable and the area after each round of twelve. Station 2,
    // block 5, variable 30 gives area (35 + 6 + 2) % 16 = 11 and measure 30 % 12 = 6, and so the
    // name ventilátor2005_Stav_30.
    const Area& area = kAreas[(b * 7 + s * 3 + v / kMeasureCount) % kAreaCount];
    const Measure& measure = kMeasures[v % kMeasureCount];
    auto* variable = new CPMaker;
    variable->PMakerType = kTypeInternal;
    variable->Flags.ConstType = static_cast<BYTE>(measure.isFloat ? kValueFloat : kValueLong);
    // The station, block and variable numbers keep the names unique even though areas and measures
    // repeat.
    variable->SetText(kPMakerName, FormatString("%s%d%03d_%s_%d", area.name, s, b, measure.name, v));
    variable->SetText(kTextComment, FormatString("%s %s %d, blok %d/%d", measure.comment, area.comment,
                                                 v / kMeasureCount + 1, s, b));
    variable->SetText(kPhysicalUnit, measure.unit);
    if (measure.isFloat)
        SetLimits(*variable, seed);
    if (seed % 2 == 0)
        SetArchiving(*variable, seed, masterName);
    if (measure.isFloat && seed % 5 == 1)
    {
        variable->Flags.SmoothType = 2;
        auto* smooth = new CPMSmooth;
        smooth->SetAverragePer(10);
        variable->SetSmooth(smooth);
    }
    variable->PassLevel = static_cast<WORD>(seed % 4 == 0 ? 5 : 0);
    // Comes last, once the type, limits, archive and smoothing it may have to bring into line are
    // set.
    variable->MakeConsistent();
    return variable;
}

struct FolderRemover
{
    std::string folder;
    ~FolderRemover()
    {
        std::error_code error;
        // An empty name means that no folder was made, so there is nothing to remove.
        if (!folder.empty())
            std::filesystem::remove_all(folder, error);
    }
};
} // namespace

void FillLargeProject(CKorvolibDoc& doc)
{
    CProjectContent& content = doc.Content();
    for (int s = 0; s < kStations; ++s)
    {
        auto* station = new CStation;
        station->StationName = FormatString("Stanice%02d", s);
        for (int b = 0; b < kBlocksPerStation; ++b)
        {
            auto* block = new CDbs;
            block->BufferName = FormatString("BLOK%02d_%03d", s, b);
            station->AddDbs(block);
            // Starts empty for each block, so a dependent variable refers to a master in its own
            // block.
            CString masterName;
            for (int v = 0; v < kVariablesPerBlock; ++v)
            {
                CPMaker* variable = MakeVariable(s, b, v, masterName);
                block->AddVariable(variable);
                if (v == 0)
                    masterName = variable->GetNameText();
            }
        }
        content.m_stations.Add(station);
    }
    // Counts from the pages the document already has, so those are kept and the total comes to
    // 100.
    for (int p = content.m_pages.GetSize(); p < kPages; ++p)
    {
        auto* page = new COnePage;
        page->m_strName = FormatString("Page %d", p + 1);
        page->m_nNumber = p + 1;
        content.m_pages.Add(page);
    }
    doc.RebuildPMakerList();
}

const std::string& BenchFolder()
{
    // The remover keeps its own copy of the path, because the string declared after it is
    // destroyed first at exit.
    static FolderRemover remover;
    static const std::string folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "korvo-bench-XXXXXX").string();
        // mkdtemp replaces the six X characters in place, so it needs a writable buffer. If it
        // fails, the folder name stays empty.
        const char* made = ::mkdtemp(pattern.data());
        remover.folder = made ? made : "";
        return remover.folder;
    }();
    return folder;
}

double ProjectBytes(const std::string& stem)
{
    std::uintmax_t total = 0;
    std::error_code error;
    for (const char* extension : {".KPR", ".KSF", ".KDF", ".KWL", ".KTD"})
    {
        const auto size = std::filesystem::file_size(stem + extension, error);
        // A file that is missing or cannot be read adds nothing. The check is needed because
        // file_size returns the largest possible number on an error.
        if (!error)
            total += size;
    }
    return static_cast<double>(total);
}

double PeakResidentMB()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0; // kilobytes on Linux
}

bool HasLocale(const char* name)
{
    // Asks for a separate locale object, which leaves the program's current locale as it is. A
    // null result means the name is not available; otherwise the object is freed again.
    locale_t locale = ::newlocale(LC_ALL_MASK, name, static_cast<locale_t>(nullptr));
    if (!locale)
        return false;
    ::freelocale(locale);
    return true;
}
} // namespace korvo::bench

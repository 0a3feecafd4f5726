// The report launcher opening a report document of 1,000 reports whose choices are remembered
// among five documents' slots, with 1,000 other values in the launcher's key: the settings
// loaded, the report list read and sorted, the day's four shift files scanned; beside reading
// the document's bytes. And OK's save of the choices, beside the same registry writes made
// directly.
#include "bench/support/BenchMain.h"

#include "krepRun/sheet/LaunchSheet.h"

#include "platform/base/Archive.h"
#include "platform/base/Array.h"
#include "platform/base/DynamicLibrary.h"
#include "platform/base/File.h"
#include "platform/base/Path.h"
#include "platform/base/Registry.h"
#include "platform/ui/res/Resource.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
// Times opening a report document with its remembered choices and saving those choices, each
// beside a bare equivalent of the same work. Prepare builds the files and registry values once,
// and the globals carry their paths to the benchmarks. The timings rest on the state it leaves:
// SaveBare writes directly to slot 5, and OpenDocument checks for the shift that was saved. Loops
// that save put back the same values, so the rounds stay alike.
constexpr int kReports = 1000;
constexpr int kOtherValues = 1000;

std::string g_folder;
std::string g_document;
std::string g_days;
HMODULE g_resources = nullptr;

void WriteDocument(const std::string& hostPath)
{
    CFile file;
    if (!file.Open(SystemPath(hostPath), CFile::modeCreate | CFile::modeWrite))
        return;
    CArchive ar(&file, CArchive::store);
    // Seven bytes: the six characters and their terminating null.
    ar.Write("KRP323", 7);
    const std::vector<BYTE> fixed(548, 0);
    ar.Write(fixed.data(), static_cast<UINT>(fixed.size()));
    ar << CString("Plant reports");
    CStringArray names;
    CWordArray words;
    for (int i = 0; i < kReports; ++i)
    {
        // Names in no order, so that the list is sorted for real.
        char name[48];
        // 617 shares no factor with 1000, so the remainders 0, 617, 234, 851 and so on give each
        // number once. Names are therefore unique, and "Report 0500 of the plant", chosen later,
        // is among them.
        std::snprintf(name, sizeof name, "Report %04d of the plant", (i * 617) % kReports);
        names.Add(name);
        // Entry i belongs to name i. Every third word, from the first, is 0 and the others are 1.
        words.Add(static_cast<WORD>(i % 3 != 0));
    }
    ar.WriteObject(&names);
    ar.WriteObject(&words);
    // The archive buffers its output, so it has to be closed while the file is still open.
    ar.Close();
    file.Close();
}

void WriteDayFile(const std::string& hostPath, DWORD start, DWORD end)
{
    std::vector<unsigned char> bytes = {'K', 'A', 'F', '1', '0', '7', 0};
    // Both times go low byte first, straight after the seven header bytes: 947030400 (0x38728980)
    // becomes 80 89 72 38.
    for (DWORD value : {start, end})
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<unsigned char>(value >> (8 * i)));
    bytes.resize(4096, 0);
    std::ofstream(hostPath, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The day's files, the document remembered in the fifth slot used (four others saved before
// it) with the day files' folder as its source, and other values in the launcher's key.
bool Prepare()
{
    g_resources = nullptr;
    const std::string modules = g_folder + "/modules";
    std::filesystem::create_directories(modules);
    std::filesystem::copy_file(KREPRUN_RESOURCES, modules + "/KRepRun.res");
    RegisterResourceLibrary("KRepRun.DLL");
    g_resources = LoadLibrary(SystemPath(modules + "/KRepRun.DLL"));
    if (!g_resources)
        return false;
    // Set before the first CLaunchSheet is made below, so that resource lookups go to this module.
    AfxSetResourceHandle(g_resources);

    g_days = g_folder + "/day files";
    std::filesystem::create_directories(g_days);
    const DWORD day = 947030400; // 2000-01-05 00:00
    // Each shift lasts six hours and ends where the next begins: shift 1 runs from 947030400 to
    // 947052000, and shift 4 ends at 947116800, the next midnight. The name comes from noon
    // because Format uses local time; midnight UTC would give the previous date west of Greenwich.
    for (int shift = 1; shift <= 4; ++shift)
        WriteDayFile(g_days + "/" + CTime(day + 43200).Format("%Y%m%d").GetString() + "." +
                         std::to_string(shift),
                     day + (shift - 1) * 6 * 3600, day + shift * 6 * 3600);
    HKEY key = nullptr;
    if (RegCreateKeyEx(HKEY_LOCAL_MACHINE, CLaunchSheet::kLauncherKey, 0, nullptr, 0, KEY_WRITE, nullptr,
                       &key, nullptr) != ERROR_SUCCESS)
        return false;
    for (int i = 0; i < kOtherValues; ++i)
    {
        const std::string name = "Other value " + std::to_string(i);
        const std::string text = "/some/where/else/" + std::to_string(i);
        RegSetValueEx(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                      static_cast<DWORD>(text.size() + 1));
    }
    RegCloseKey(key);
    // Each seed needs a document path of its own to take up a further slot.
    for (int i = 1; i <= 4; ++i)
    {
        const std::string other = g_folder + "/other " + std::to_string(i) + ".krp";
        WriteDocument(other);
        CLaunchSheet seed;
        seed.OpenDocument(SystemPath(other));
        seed.SaveSettings(seed.m_documentPath);
    }
    g_document = g_folder + "/plant reports.krp";
    WriteDocument(g_document);
    CLaunchSheet seed;
    seed.OpenDocument(SystemPath(g_document));
    seed.m_sources.push_back(SystemPath(g_days));
    seed.m_sourceText = SystemPath(g_days);
    // These choices have to agree with the literals in SaveBare, or the two saves no longer write
    // the same data. The time, for example, is 947030400 + 43200 = 947073600.
    seed.m_reportName = "Report 0500 of the plant";
    seed.m_action = 1;
    seed.m_selectedShift = 1;
    seed.m_fromTime = seed.m_toTime = CTime(day + 43200);
    seed.SaveSettings(seed.m_documentPath);
    // SaveBare opens the key "5" by name, so any other slot makes the preparation fail.
    return seed.m_slot == 5;
}

void OpenDocument(benchmark::State& state)
{
    const CString path = SystemPath(g_document);
    for (auto _ : state)
    {
        // A fresh sheet each round makes the whole load count, including construction and
        // destruction.
        CLaunchSheet sheet;
        sheet.OpenDocument(path);
        benchmark::DoNotOptimize(sheet.m_reportPage.Entries().size());
        // The count shows that the list was read, and the shift that the remembered choices were.
        if (sheet.m_reportPage.Entries().size() != kReports || sheet.m_selectedShift != 1)
            state.SkipWithError("the document was not opened whole");
    }
}
BENCHMARK(OpenDocument)->Unit(benchmark::kMillisecond);

void ReadDocumentBytes(benchmark::State& state)
{
    for (auto _ : state)
    {
        std::ifstream in(g_document, std::ios::binary);
        const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        benchmark::DoNotOptimize(bytes.data());
    }
}
BENCHMARK(ReadDocumentBytes)->Unit(benchmark::kMillisecond);

void SaveSettings(benchmark::State& state)
{
    CLaunchSheet sheet;
    // Opened outside the loop, so only the save is timed.
    sheet.OpenDocument(SystemPath(g_document));
    for (auto _ : state)
        sheet.SaveSettings(sheet.m_documentPath);
}
BENCHMARK(SaveSettings)->Unit(benchmark::kMillisecond);

LONG SetNumber(HKEY key, const char* name, DWORD value)
{
    return RegSetValueEx(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
}

LONG SetText(HKEY key, const char* name, const std::string& text)
{
    // The size includes the terminating null, as REG_SZ data should.
    return RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                         static_cast<DWORD>(text.size() + 1));
}

// The calls the save makes, for the same document in the same slot, made directly.
void SaveBare(benchmark::State& state)
{
    // The folder list ends each entry with a semicolon, even a single one.
    const std::string days = g_days + ";";
    for (auto _ : state)
    {
        HKEY key = nullptr;
        RegOpenKeyEx(HKEY_LOCAL_MACHINE, CLaunchSheet::kLauncherKey, 0, KEY_ALL_ACCESS, &key);
        SetText(key, "LastOpenFile", g_document);
        HKEY slot = nullptr;
        RegOpenKeyEx(key, "5", 0, KEY_ALL_ACCESS, &slot);
        for (;;)
        {
            char name[1024] = {};
            DWORD size = sizeof name;
            // Index 0 is read each time because a deletion moves the remaining values down. A
            // failed deletion also ends the loop, which would otherwise meet the same value
            // forever.
            if (RegEnumValue(slot, 0, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS ||
                RegDeleteValue(slot, name) != ERROR_SUCCESS)
                break;
        }
        SetText(slot, "PathSelect", g_days);
        SetText(slot, "Protocol", "Report 0500 of the plant");
        SetNumber(slot, "Action", 1);
        SetNumber(slot, "NumberOfScan", 1);
        SetNumber(slot, "MinMaxCount", 1);
        SetNumber(slot, "Past", 0);
        SetNumber(slot, "DateFromTime", 947073600);
        SetNumber(slot, "DateToTime", 947073600);
        SetNumber(slot, "SelectedShift", 1);
        SetText(slot, "PathArray", days);
        SetNumber(slot, "SchPrint", 0);
        RegCloseKey(slot);
        // Looks for the name that holds slot number 5, whichever document it is. The buffer takes
        // four bytes, so longer strings give ERROR_MORE_DATA and are passed over. Stopping right
        // after the deletion means the shifted indexes don't matter.
        for (DWORD index = 0;; ++index)
        {
            char name[1024] = {};
            DWORD nameSize = sizeof name;
            DWORD type = REG_NONE;
            DWORD data = 0;
            DWORD dataSize = sizeof data;
            const LONG result = RegEnumValue(key, index, name, &nameSize, nullptr, &type,
                                             reinterpret_cast<BYTE*>(&data), &dataSize);
            if (result == ERROR_MORE_DATA)
                continue;
            if (result != ERROR_SUCCESS)
                break;
            if (type == REG_DWORD && dataSize == 4 && data == 5)
            {
                RegDeleteValue(key, name);
                break;
            }
        }
        // When the scan has already removed this document's value, the call finds nothing and its
        // result is ignored.
        RegDeleteValue(key, g_document.c_str());
        SetNumber(key, g_document.c_str(), 5);
        RegCloseKey(key);
    }
}
BENCHMARK(SaveBare)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    BenchProgram program;
    // Prepare derives its paths from g_folder, so the folder must be stored before start runs.
    program.beforeWindows = [](const std::string& folder) { g_folder = folder; };
    program.start = [] { return Prepare(); };
    program.end = [] {
        // Null when Prepare failed before or while loading the library.
        if (g_resources)
            FreeLibrary(g_resources);
    };
    return RunBenchProgram(argc, argv, program);
}

// The large project of the project benchmarks, as a plant's engineers build one: 100,000
// process variables in 1,000 data blocks of ten stations, named by area, unit and
// measurement in mixed case with Czech letters and in no sorted order, each with its comment,
// unit and item texts, most with a physical range, limits and limit messages, half of them
// archived (some dependently on a master variable), some smoothed; 100 pages; and a folder
// for the files that is removed when the benchmark program ends.
#pragma once

#include <string>

class CKorvolibDoc;

namespace korvo::bench
{
constexpr int kStations = 10;
constexpr int kBlocksPerStation = 100;
constexpr int kVariablesPerBlock = 100;
constexpr int kVariables = kStations * kBlocksPerStation * kVariablesPerBlock;
constexpr int kPages = 100;

// Fills a new project document with the large project.
void FillLargeProject(CKorvolibDoc& doc);

// A private folder of this benchmark process (made on first use, removed at exit).
const std::string& BenchFolder();

// The bytes of a project's file set (.KPR, .KSF, .KDF, .KWL, .KTD) by its path without
// extension.
double ProjectBytes(const std::string& stem);

// The peak resident memory of the process in MB.
double PeakResidentMB();

// Whether the system has the locale (a POSIX name; "C" always).
bool HasLocale(const char* name);
} // namespace korvo::bench

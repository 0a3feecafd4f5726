// CDayFileRetrieval: replays the day archive files of a period into the live process variables
// when a retrieval does not read the archive database. It searches back for the file whose
// part covers the start of the period, then reads the files forward part by part, giving the
// requested variables the archived values (with the scaling in force when they were written)
// and driving the replay clock and the graphs through its host.
//
// A file of another program or a damaged one never reads outside its bytes: every index,
// count, length and offset is checked, and a file that breaks one is left with a log line.
#pragma once

#include "korvo/archive/detail/ArchiveReplayHost.h"

#include "platform/base/String.h"
#include "platform/base/Types.h"

#include <array>
#include <cstddef>
#include <map>
#include <memory>
#include <vector>

class CFile;
class CPMaker;
class CPSortObArray;

struct DayFileRetrievalRequest
{
    CString folder; // the dearchive folder, without the trailing separator
    LONGLONG start = 0;
    LONGLONG end = 0;
    // The calendar dates of start and end (month 1 to 12, four-digit year).
    int startYear = 1970;
    int startMonth = 1;
    int startDay = 1;
    int endYear = 1970;
    int endMonth = 1;
    int endDay = 1;
    int startPart = 4;                  // the part of the start day the search begins with
    CPSortObArray* requested = nullptr; // sorted by name; not owned
    int mode = 0;                       // 0 run start, 1 graph window, 2 graph object or page view
    BOOL extendToNow = FALSE;
    BOOL runScripts = FALSE;
    // When given: the time of the record behind each requested variable's value.
    std::map<CPMaker*, LONGLONG>* restoredTimes = nullptr;
};

// The read buffer of a day file: parsed in place, refilled when fewer than kRefillBelow bytes
// are left unread.
struct DayFileReadBuffer
{
    static constexpr std::size_t kSize = 4000;
    static constexpr std::size_t kRefillBelow = 1600;

    std::array<BYTE, kSize> data{};
    std::size_t bytePos = 0;
    int bitPos = 0;
    std::size_t filled = 0;
    ULONGLONG fileOffset = 0; // where data[0] lies in the file
    ULONGLONG fileLength = 0;
    BOOL endOfFile = FALSE;
};

// Rounds the bit position up to a whole byte; when fewer than kRefillBelow bytes are left
// unread (and the file has more), moves them to the front and reads on. FALSE when nothing is
// left to read or the read fails.
BOOL RefillDayFileBuffer(DayFileReadBuffer& buffer, CFile& file);

class CDayFileRetrieval
{
public:
    static constexpr UINT kBadFolderId = 30429;
    static constexpr int kSearchParts = 16;
    static constexpr LONGLONG kGapSeconds = 120;

    CDayFileRetrieval(const DayFileRetrievalRequest& request, ArchiveReplayHost& host);
    ~CDayFileRetrieval();
    CDayFileRetrieval(const CDayFileRetrieval&) = delete;
    CDayFileRetrieval& operator=(const CDayFileRetrieval&) = delete;

    // The whole retrieval: the search, the reading and the finish.
    void Run();

    // The backward search alone: the date (month 1 to 12) and part the reading begins with.
    // FALSE when the retrieval finishes without reading (a bad folder, the user's cancel).
    BOOL FindFirstFile(int& year, int& month, int& day, int& part);

    // The file of a date (month 1 to 12) and part in the folder.
    static CString PartFilePath(const char* folder, int year, int month, int day, int part);
    static void StepBack(int& year, int& month, int& day, int& part);
    static void StepForward(int& year, int& month, int& day, int& part);

private:
    struct Definition;
    enum class FileEnd
    {
        next,   // go on with the next file
        finish, // the retrieval is over
    };

    FileEnd ReadFile(const CString& path);
    FileEnd ReadRecords(CFile& file, DayFileReadBuffer& buffer, LONGLONG partStart);
    // The definitions block at `offset` (after its tag); the offset where records continue.
    ULONGLONG ReadDefinitions(CFile& file, ULONGLONG offset, ULONGLONG fileLength);
    void DropDefinitions();
    void SetValue(std::size_t index, DWORD bits, LONGLONG time);
    void InvalidateDefined();
    BOOL CheckFolder();
    void LogBadFolder();

    DayFileRetrievalRequest m_request;
    ArchiveReplayHost& m_host;
    LONGLONG m_end = 0;
    int m_version = 0; // of the file being read
    std::vector<std::unique_ptr<Definition>> m_definitions;
    int m_indexBits = 1;
    std::size_t m_messageCount = 0;
    DWORD m_dayIndex = 0;
    LONGLONG m_previous = 0;
    BOOL m_gapOpen = FALSE;
    BOOL m_graphsActive = TRUE;
};

// CReportEngine: the evaluation of one report over the main program's day archive files:
// command 200 prepares it (the report, the period by the report type, the first day file with
// its header and message list), the evaluation step reads the records in time slices and hands
// them to the report items, ends the interval, pages the results onto the active view's output
// pages and hands them over to printing or the preview. Scan reports (types 4 to 6) let a scan
// item open and close the interval. The main frame owns the engine and forwards its commands.
#pragma once

#include "korvorep/core/ErrorMessage.h"
#include "korvorep/core/PMaker.h"
#include "korvorep/engine/EvaluationHost.h"

#include "platform/base/File.h"
#include "platform/base/String.h"
#include "platform/base/Types.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class CArchiveQuery;
class CKisRect;
class CItemGroup;
class COneReport;
class COutputPage;
class CReportOutput;

// A group of row items placed on an output page, while its rows are paged.
class CGrowthRecord : public CObject
{
public:
    LONG m_rows = 0;
    // The group's first output item in the page's list and in the carried list.
    int m_firstItem = 0;
    int m_firstCarried = 0;
    int m_itemCount = 0;
    LONG m_top = 0;
    LONG m_bottom = 0;
    LONG m_mode1Top = 0;
    LONG m_mode1Bottom = 0;
    BOOL m_carried = FALSE;
    // The group's output items on the page (owned by the page).
    std::vector<CKisRect*> m_members;
    // Moves the group's extent and its items.
    void MoveBy(LONG dy);
};

class CReportEngine
{
public:
    explicit CReportEngine(EvaluationHost& host);
    ~CReportEngine();
    CReportEngine(const CReportEngine&) = delete;
    CReportEngine& operator=(const CReportEngine&) = delete;

    // Command 200; FALSE when the run ends (the host was told).
    BOOL PrepareEvaluation();
    // The evaluation step (idle time, command 202); nothing unless run active.
    void RunEvaluation();
    // Command 220 between the scans of a type-4 report: the reading goes on.
    void RestartEvaluation();
    // Files the items of the evaluated report for the reading; TRUE.
    BOOL PrepareItems(COneReport& report);

    // ---- the archive tables (database mode)
    // Runs the report's head (TRUE) or foot (FALSE) statements in their places; FALSE after the
    // first that fails (its message was shown).
    BOOL RunReportStatements(COneReport& report, BOOL head);
    // The per-variable reader over [start, end]: the slices to the value items, the end of the
    // interval; every variable invalid afterwards.
    void ReadArchivePerVariable(const CPMakerReadList& readList, DWORD start, DWORD end);
    BOOL IsDatabaseRun() const { return m_db != nullptr; }

    // ---- the day file reader
    BOOL FillReadBuffer();
    BOOL OpenNextDayFile();
    // The index of the text in the message list from entry 15 on, or -1.
    int FindMessageText(const CString& text) const;
    // The index of the text, appended when it is not there yet.
    int AddMessageText(const CString& text);

    // ---- paging onto an output
    // Pages the report onto the output; FALSE when a page would hold too many items (the run
    // was stopped with its message).
    BOOL PageReport(COneReport& report, CReportOutput& output);
    BOOL PushPageContentDown();
    void RemoveCarriedItems(COutputPage& page);

    // ---- what the tests look at
    BOOL IsRunActive() const { return m_runActive; }
    const std::vector<CKisRect*>& GetValueItems() const { return m_valueItems; }
    const std::vector<CKisRect*>& GetErrorValueItems() const { return m_errorValueItems; }
    CKisRect* GetScanItem() const { return m_scanItem; }
    CKisRect* GetErrorCounter() const { return m_errorCounter; }
    const std::vector<std::unique_ptr<CPMaker>>& GetBlockVariables() const { return m_variables; }
    int GetIndexBits() const { return m_indexBits; }
    int GetCurrentMessage() const { return m_currentMessage; }
    int GetMessageBase() const { return m_messageBase; }
    DWORD GetLastTime() const { return m_lastTime; }
    int GetBlockCount() const { return m_blockCount; }
    const CString& GetDayFilePath() const { return m_dayFilePath; }
    BOOL IsReadingFinished() const { return m_readingFinished; }
    int GetHandOvers() const { return m_handOvers; }

    // The page limit of output items.
    static constexpr int kMaxPageItems = 0x7FFF;
    static constexpr DWORD kOpenEnd = 0xFFFFFFF0u;
    static constexpr int kBufferSize = 4000;
    static constexpr int kRefillBelow = 1600;

private:
    struct DatabaseRun;
    enum class ReadResult
    {
        Record,    // one record read; go on
        EndOfData, // the data ended: finish
        Finish,    // a record past the end or the end of a scan: finish
        Restart,   // a scan was ended: page and hand over, then wait for the repeat
        Closed     // the run was ended (an error); nothing more
    };

    // Preparation.
    BOOL OpenDayFile(const CString& path, BOOL first);
    BOOL ReadHeader(BOOL first);
    void BuildMessageList(const std::vector<CString>& levels);
    void SetIntervalByType();

    // Reading.
    ReadResult ReadRecord();
    ReadResult EndOfFile();
    ReadResult CutShort();
    // One handler per record kind of the day file (DayFileFormat::RecordKind); kinds of one
    // stored form share one.
    ReadResult RecordAction(int kind, DWORD time);
    ReadResult ReadRunMark(BOOL start);
    ReadResult ReadTextRecord();
    ReadResult ReadFileOpened();
    ReadResult ReadEventRecord(int kind, DWORD time);
    ReadResult ReadChangeBlock(DWORD time);
    ReadResult ReadMessageTextRecord();
    ReadResult ReadValueChange(DWORD time);
    ReadResult ReadVariableDescription();
    ReadResult ReadInvalidRun();
    ReadResult ReadAccessLevel();
    ReadResult ReadShiftRecipe();
    ReadResult ReadTimeOffset();
    ReadResult ReadCommentRecord(int kind, DWORD time);
    // A record that the file cannot hold: the run ends with the damaged-file message.
    ReadResult Damaged();
    // The width of a variable index in the records (by the block's index width).
    int VariableIndexSize() const { return m_indexBits < 9 ? 1 : 2; }
    ReadResult ReadConfigurationBlock(DWORD recordPosition);
    void ReadMessageSourceFile();
    void BindBlockVariables();
    void ResolveMessageText(CErrorMessage& definition);
    void MarkOutOfDate(DWORD time);
    void InvalidateVariables();
    void HandToValueItems(DWORD previousTime, DWORD time, int previousKind, int kind);
    void HandMessageToItems(DWORD time, int kind, CErrorMessage* definition);
    // Bytes still valid from the read position.
    DWORD Available() const { return m_valid - m_pos; }
    BOOL Need(DWORD bytes, ReadResult& result);
    void EmptyBuffer();
    DWORD ReadIndex(int bytesWhenWide);
    BOOL ReadTextInBuffer(CString& text, ReadResult& result);
    CString LoadText(UINT id) const;
    void CloseDayFile();

    // Database mode.
    BOOL PrepareDatabaseEvaluation(CKorvolibDoc& document);
    BOOL OpenArchiveDatabase(const CKorvolibDoc& document);
    BOOL ReadSingleQueryStart();
    void RunDatabaseEvaluation();
    void ReadSingleQueryRange();
    // The per-variable reader's steps: the start value of each variable (with its station's
    // record), FALSE when a row could not be read; then the value rows, merged in time order
    // with the station rows, handed to the value items in slices up to the end.
    struct PerVariableReading;
    BOOL ReadStartValues(PerVariableReading& reading, CArchiveQuery& values, CArchiveQuery* stationQuery,
                         DWORD start);
    void MergeArchiveRows(PerVariableReading& reading, CArchiveQuery& values, CArchiveQuery* stationQuery,
                          DWORD start, DWORD end);
    void FinishDatabaseInterval(DWORD start, DWORD last);
    // The connection closed; the run-time variables kept for the paging and printing.
    void CloseDatabaseConnection();
    // Everything of the database run gone (at the next run's preparation, as the day file's
    // variables go with its next configuration block).
    void EndDatabaseRun();
    // A slice to the value items, when past a time slice the messages pumped; FALSE on a
    // close request.
    BOOL DatabasePump(const char* text, BOOL withTime, DWORD time);

    // Finishing.
    void FinishInterval();
    // The facts of the run into the system value field, when the report has one.
    void FillSystemFacts();
    void PageAndHandOver();
    void CloseProgram();
    BOOL Pump(DWORD& deadline, BOOL withTime);
    // Between paging steps: past the time slice the messages are pumped; a close request
    // closes the program (FALSE).
    BOOL PagingSlice();

    // Paging.
    BOOL MakeOutputItem(CKisRect& item, int row, int page, COutputPage& target, BOOL body);
    BOOL PlaceBodyItems(COneReport& report);
    void SortGrowthRecords();
    void GrowPage(int pageIndex);
    // Pushes the content of the page at or below the split line down by the shift, carrying
    // what leaves the page to the top of the next one (made when needed); on and on while
    // something is carried.
    void PushFrom(int pageIndex, LONG splitLine, LONG shift);
    // Takes a record off its page: its items leave the page's list (not deleted).
    void DetachRecord(COutputPage& page, CGrowthRecord* record);
    BOOL PlaceHeaderAndFooter(COneReport& report);
    COutputPage& PageAt(int index);

    EvaluationHost& m_host;
    COneReport* m_pReport = nullptr;
    int m_reportNumber = 0;

    // The day file and its read-ahead.
    std::unique_ptr<CFile> m_file;
    CString m_dayFilePath;
    ULONGLONG m_fileLength = 0;
    std::vector<BYTE> m_buffer;
    DWORD m_valid = 0;
    DWORD m_pos = 0;
    int m_bit = 0;
    ULONGLONG m_bufferFilePosition = 0;
    BOOL m_eof = FALSE;
    int m_version = 0;
    DWORD m_baseTime = 0;
    DWORD m_dayNumber = 0;
    LONG m_timeOffset = 0;
    DWORD m_fileStart = 0;
    DWORD m_fileEnd = 0;
    DWORD m_fileModified = 0;
    char m_lastNameCharacter = 0;

    // The configuration block.
    std::vector<std::unique_ptr<CPMaker>> m_variables;
    std::vector<DWORD> m_lastValueTimes;
    int m_indexBits = 1;
    std::vector<std::unique_ptr<CErrorMessage>> m_messages;
    std::vector<CString> m_sourceNames;
    std::vector<int> m_sourceTexts;
    CString m_systemDescriptionPath;
    CString m_messageFilePath;
    CErrorMessage* m_lastDefinition = nullptr;

    // The message list (the evaluation state holds the texts) and its lookup.
    std::unordered_map<std::string, int> m_messageIndex;
    int m_currentMessage = 0;
    int m_messageBase = 13;

    // Record times and kinds.
    DWORD m_time = 0;
    DWORD m_previousTime = 0;
    DWORD m_lastTime = 0;
    int m_kind = 0;
    int m_previousKind = 0;
    DWORD m_lastOutOfDateTime = 0;

    // The items of the evaluated report.
    std::vector<CKisRect*> m_valueItems;
    std::vector<CKisRect*> m_errorValueItems;
    CKisRect* m_errorCounter = nullptr;
    CKisRect* m_scanItem = nullptr;
    CKisRect* m_systemItem = nullptr;
    // The two texts of the first day file's first shift recipe record, for the system
    // value field.
    CString m_firstFileTexts[2];
    BOOL m_inFirstFile = FALSE;
    CKisRect* m_item2020 = nullptr;

    // Flags.
    BOOL m_runActive = FALSE;
    BOOL m_scanMode = FALSE;
    BOOL m_restartPending = FALSE;
    BOOL m_readingFinished = FALSE;
    // The day file whose last record was cut off, and the time the data ends at; empty: none.
    CString m_cutShortFile;
    DWORD m_cutShortTime = 0;
    BOOL m_itemsDistributed = FALSE;
    BOOL m_inStep = FALSE;
    BOOL m_fileOpen = FALSE;
    int m_blockCount = 0;
    int m_handOvers = 0;

    // The archive tables' reading; null in file mode.
    std::unique_ptr<DatabaseRun> m_db;

    // The paging cursor.
    CReportOutput* m_pOutput = nullptr;
    LONG m_pageHeight = 0;
    LONG m_pageBottom = 0;
    LONG m_bodyTop = 0;
    int m_pushPage = 0;
    LONG m_splitLine = 0;
    LONG m_push = 0;
    LONG m_gap = 0;
    LONG m_carriedOffset = 0;
    std::vector<CKisRect*> m_carriedItems;
    std::vector<CGrowthRecord*> m_carriedRecords;
    int m_itemIndex = -1;
    DWORD m_deadline = 0;
};

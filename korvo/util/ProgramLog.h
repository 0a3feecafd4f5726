// The program log: a bounded list of recent time-stamped lines (CLogErrorArray) and the
// writer that appends each line at once to "korvo.log" in the program folder, trims that file
// to whole lines within its configured sizes, and keeps the lines it could not write for the
// next attempt. Both halves are guarded by one recursive critical section, for every thread.
#pragma once

#include "platform/base/Array.h"
#include "platform/base/String.h"
#include "platform/base/Sync.h"

#include <deque>

class CProgramLog;

class CLogErrorArray : public CStringArray
{
public:
    CLogErrorArray();
    ~CLogErrorArray() override;
    CLogErrorArray(const CLogErrorArray&) = delete;
    CLogErrorArray& operator=(const CLogErrorArray&) = delete;

    // Adds the line " <short date> <hh:mm:ss> \t<text>" for the time (0: now) and writes it
    // to the log file. In the list a line of more than 1000 bytes keeps its first 1000 (whole
    // characters) and "........"; the oldest lines go when the list would pass 30000
    // characters. Safe from any thread.
    void AddError(const char* text, LONGLONG time = 0);
    // Characters of all lines plus one per line.
    DWORD GetTotalSize() const;

    // Readers of the list (the log window) hold it while they read.
    CRITICAL_SECTION m_section;

    static constexpr DWORD kMaxTotalSize = 30000;
    static constexpr int kMaxListLine = 1000;

private:
    friend class CProgramLog;
    DWORD m_totalSize = 0;
    CProgramLog* m_writer = nullptr;
};

// The log file's writer, the part of the main frame that owns the log.
class CProgramLog
{
public:
    CProgramLog();
    ~CProgramLog();
    CProgramLog(const CProgramLog&) = delete;
    CProgramLog& operator=(const CProgramLog&) = delete;

    // Where and how large: the program folder (registry value ExeFile) and the registry sizes
    // MaxLogFile and NormLogFile. Without a program folder nothing can be written.
    void SetLogFile(const char* programFolder, DWORD maxLogFile, DWORD normLogFile);
    CString GetLogFilePath() const;

    // Writes the pending lines and then the line (when given) to the log file, trimming the
    // file first when it has grown past the maximum size. When the file cannot be opened or
    // written, a given line becomes pending (the newest 600 are kept) and the list gets a
    // line saying so (string 30427 and the path); without a line nothing is recorded. Called
    // by AddError, and without a line by the main frame's timer and destructor.
    void FlushLog(const char* line = nullptr);
    DWORD GetPendingCount() const;

    CLogErrorArray m_logError;
    // 0 while the writer reports its own failure, so that the report is not written again.
    BOOL m_logWritable = TRUE;
    // Timer ticks since the last periodic flush (counted by the main frame's timer).
    DWORD m_logTimerTicks = 0;

    static constexpr DWORD kMaxPending = 600;
    static constexpr UINT kCannotWriteLogId = 30427;

private:
    friend class CLogErrorArray;
    void Flush(const char* line, const CString* listLine);
    bool WriteToFile(const char* line);

    CString m_programFolder;
    DWORD m_maxLogFile = 150000;
    DWORD m_normLogFile = 100000;
    std::deque<CString> m_pending; // in the list's form, oldest first
};

// The log of the running program (the main frame's), null while there is none. The main
// frame sets it when it is created and clears it when it goes.
CLogErrorArray* GetProgramLog();
void SetProgramLog(CLogErrorArray* log);
// A line of a platform layer (ODBC, network COM, DDE, sound) into the program log; FALSE while
// there is none. The layers write from threads of their own as well, which end without the
// cleanup of the program's worker threads: a time cache the line's time made for a thread
// other than the one that published the log is freed at once.
BOOL AddLayerLine(const char* line);

// The program log. Lines that could not be written are kept in their own queue rather than
// counted back from the end of the list: the list also receives the writer's own failure
// reports and drops its oldest lines, so counting from its end would write the wrong lines.
#include "korvo/util/ProgramLog.h"

#include "korvo/util/FatalEnd.h"
#include "korvo/util/LocaleTime.h"
#include "korvo/util/Utilities.h"

#include "platform/base/File.h"
#include "platform/base/Path.h"

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace
{
std::atomic<CLogErrorArray*> g_programLog{nullptr};
// The thread that published the log, whose time cache lives as long as the program.
std::atomic<std::thread::id> g_programLogThread{};

class SectionLock
{
public:
    explicit SectionLock(CRITICAL_SECTION& section) : m_section(section) { EnterCriticalSection(&m_section); }
    ~SectionLock() { LeaveCriticalSection(&m_section); }
    SectionLock(const SectionLock&) = delete;
    SectionLock& operator=(const SectionLock&) = delete;

private:
    CRITICAL_SECTION& m_section;
};

CString ListForm(const CString& line)
{
    if (line.GetLength() <= CLogErrorArray::kMaxListLine)
        return line;
    return line.Left(Utf8PrefixLength(line.View(), CLogErrorArray::kMaxListLine)) + "........";
}

// Keeps the newest whole lines of a file that has grown past `maxSize`: its last `keep`
// bytes without the partial line they start in and the line ends after it.
void Trim(CFile& file, DWORD maxSize, DWORD keep)
{
    const ULONGLONG length = file.GetLength();
    if (length <= maxSize)
        return;
    keep = std::min(keep, maxSize);
    std::vector<char> tail(keep);
    file.Seek(static_cast<LONGLONG>(length - keep), CFile::begin);
    const UINT read = file.Read(tail.data(), keep);
    std::size_t start = 0;
    while (start < read && tail[start] != '\r' && tail[start] != '\n')
        ++start;
    while (start < read && (tail[start] == '\r' || tail[start] == '\n'))
        ++start;
    file.SeekToBegin();
    file.Write(tail.data() + start, static_cast<UINT>(read - start));
    file.SetLength(read - start);
}
} // namespace

CLogErrorArray::CLogErrorArray()
{
    InitializeCriticalSection(&m_section);
}

CLogErrorArray::~CLogErrorArray()
{
    DeleteCriticalSection(&m_section);
}

DWORD CLogErrorArray::GetTotalSize() const
{
    auto& section = const_cast<CRITICAL_SECTION&>(m_section);
    SectionLock lock(section);
    return m_totalSize;
}

void CLogErrorArray::AddError(const char* text, LONGLONG time)
{
    const CLocaleTime when(time != 0 ? time : CTime::GetCurrentTime().GetTime());
    const CString line = " " + when.FormatShortDate() + " " + when.FormatTime(TRUE, TRUE, FALSE, FALSE) +
                         " \t" + CString(text ? text : "");
    const CString listLine = ListForm(line);
    const DWORD size = static_cast<DWORD>(listLine.GetLength()) + 1;

    SectionLock lock(m_section);
    while (GetSize() > 0 && m_totalSize + size > kMaxTotalSize)
    {
        m_totalSize -= static_cast<DWORD>(GetAt(0).GetLength()) + 1;
        RemoveAt(0);
    }
    Add(listLine);
    m_totalSize += size;
    if (m_writer)
        m_writer->Flush(line, &listLine);
}

CProgramLog::CProgramLog()
{
    m_logError.m_writer = this;
}

CProgramLog::~CProgramLog()
{
    SectionLock lock(m_logError.m_section);
    m_logError.m_writer = nullptr;
}

void CProgramLog::SetLogFile(const char* programFolder, DWORD maxLogFile, DWORD normLogFile)
{
    SectionLock lock(m_logError.m_section);
    m_programFolder = programFolder ? programFolder : "";
    m_maxLogFile = maxLogFile;
    m_normLogFile = std::min(normLogFile, maxLogFile);
    // A fatal end writes its cause into the same file; it opens the file itself, so it takes
    // the host's form of the path that CFile converts for the other writers.
    SetFatalEndLogFile(m_programFolder.IsEmpty() ? nullptr : HostPath(GetLogFilePath().GetString()).c_str());
}

CString CProgramLog::GetLogFilePath() const
{
    return m_programFolder.IsEmpty() ? CString("korvo.log") : JoinPath(m_programFolder, "korvo.log");
}

DWORD CProgramLog::GetPendingCount() const
{
    auto& section = const_cast<CRITICAL_SECTION&>(m_logError.m_section);
    SectionLock lock(section);
    return static_cast<DWORD>(m_pending.size());
}

void CProgramLog::FlushLog(const char* line)
{
    if (!line)
    {
        Flush(nullptr, nullptr);
        return;
    }
    const CString listLine = ListForm(line);
    Flush(line, &listLine);
}

bool CProgramLog::WriteToFile(const char* line)
{
    if (m_programFolder.IsEmpty())
        return false;
    CFile file;
    // The log names paths, peers and users: the user's own.
    file.SetCreateMode(0600);
    if (!file.Open(GetLogFilePath(),
                   CFile::modeCreate | CFile::modeNoTruncate | CFile::modeReadWrite | CFile::shareExclusive))
        return false;
    try
    {
        Trim(file, m_maxLogFile, m_normLogFile);
        std::string out;
        for (const CString& pending : m_pending)
            out.append(pending.Str()).append("\r\n");
        if (line)
            out.append(line).append("\r\n");
        file.SeekToEnd();
        file.Write(out.data(), static_cast<UINT>(out.size()));
        file.Close();
        return true;
    }
    catch (const CFileException&)
    {
        file.Abort();
        return false;
    }
}

void CProgramLog::Flush(const char* line, const CString* listLine)
{
    SectionLock lock(m_logError.m_section);
    if ((!line && m_pending.empty()) || !m_logWritable)
        return;
    if (WriteToFile(line))
    {
        m_pending.clear();
        return;
    }
    if (!line)
        return; // the pending lines simply stay pending
    m_pending.push_back(*listLine);
    if (m_pending.size() > kMaxPending)
        m_pending.pop_front();
    CString report;
    if (!report.LoadString(kCannotWriteLogId))
        report = "The program log cannot be written: ";
    m_logWritable = FALSE;
    m_logError.AddError(report + GetLogFilePath());
    m_logWritable = TRUE;
}

CLogErrorArray* GetProgramLog()
{
    return g_programLog.load();
}

void SetProgramLog(CLogErrorArray* log)
{
    g_programLogThread.store(std::this_thread::get_id());
    g_programLog.store(log);
}

BOOL AddLayerLine(const char* line)
{
    CLogErrorArray* log = GetProgramLog();
    if (!log)
        return FALSE;
    log->AddError(line);
    if (std::this_thread::get_id() != g_programLogThread.load())
        FreeThreadTimeCache();
    return TRUE;
}

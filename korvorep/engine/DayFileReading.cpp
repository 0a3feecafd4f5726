// Reading the main program's day archive files: the header and the message list, the files of
// the following days, the 4000-byte read-ahead, the record headers and every record kind with
// the gating of the records into the evaluated interval. Every count, index and position read
// from a file is checked against what is there before it is used.
#include "korvorep/engine/ReportEngine.h"

#include "korvorep/core/EvalState.h"
#include "korvorep/core/KisRect.h"
#include "korvorep/core/KorvolibDoc.h"
#include "korvorep/core/OneReport.h"
#include "korvorep/core/ReportState.h"

#include "lang/KorvoRepResource.h"

#include "korvo/util/DayFileFormat.h"
#include "korvo/util/PigStringArray.h"
#include "korvo/util/StoredObjects.h"

#include "platform/base/Archive.h"
#include "platform/base/Exception.h"
#include "platform/base/FileSystem.h"
#include "platform/base/Time.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace Format = DayFileFormat;

namespace
{
constexpr DWORD kSecondsPerDay = 86400;
// Largest distance in seconds between two records that still counts as unbroken recording. The
// tests use time > m_previousTime + kGap, so after a record at 1000 one at 1119 still connects,
// while one at 1120 makes ReadRecord drop the current values and ReadChangeBlock invalidate the
// variables.
constexpr DWORD kGap = 119;

// Puts a number together from bytes stored least significant first, starting at the last one: 34
// 12 gives 0x1234. The result holds four bytes, so count must not exceed 4.
DWORD Little(const BYTE* bytes, int count)
{
    DWORD value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = value << 8 | bytes[i];
    return value;
}

// Bits of a variable index in the change blocks: the whole part of log2(count), plus one. 255
// variables give 8 bits, 256 give 9. The tiny extra in the constant keeps an exact power of two
// from dropping one bit when the quotient of the logarithms comes out just below a whole number.
// Without variables the earlier width stays, and 16 is the upper limit.
int IndexWidth(std::size_t count, int previous)
{
    if (count == 0)
        return previous;
    const int width = static_cast<int>(std::log(static_cast<double>(count)) / std::log(2.0) + 1.000000001);
    return std::min(width, 16);
}

// A string in the object archive's form, read straight from a file; FALSE at the file end.
BOOL ReadArchiveString(CFile& file, CString& text)
{
    BYTE shortLength = 0;
    if (file.Read(&shortLength, 1) != 1)
        return FALSE;
    DWORD length = shortLength;
    // The length grows in steps: one byte, after FF a word, after FFFF a double word. A text of
    // 300 characters therefore starts with FF 2C 01.
    if (shortLength == 0xFF)
    {
        BYTE word[2];
        if (file.Read(word, 2) != 2)
            return FALSE;
        length = Little(word, 2);
        if (length == 0xFFFF)
        {
            BYTE wide[4];
            if (file.Read(wide, 4) != 4)
                return FALSE;
            length = Little(wide, 4);
        }
    }
    // Tested before the string is allocated, so that a damaged length of up to 4 GB costs neither
    // memory nor a long read.
    if (length > file.GetLength() - file.GetPosition())
        return FALSE;
    std::string bytes(length, '\0');
    if (length && file.Read(bytes.data(), length) != length)
        return FALSE;
    // The text ends at the first zero byte, but the file position has moved on by the full stored
    // length, which the next read depends on.
    text = bytes.c_str();
    return TRUE;
}
} // namespace

// ---- opening

BOOL CReportEngine::OpenDayFile(const CString& path, BOOL first)
{
    // The new file is opened in a local object first: when that fails, the current file, its path
    // and its read-ahead stay as they were. Once it is open the old file is given up, and a bad
    // header then leaves no file open.
    auto file = std::make_unique<CFile>();
    if (!file->Open(path, CFile::modeRead | CFile::shareDenyNone))
    {
        if (first)
            m_host.EndEvaluationRun(IDP_REP_DAY_FILE_OPEN_FAILED);
        return FALSE;
    }
    CloseDayFile();
    m_file = std::move(file);
    m_fileOpen = TRUE;
    m_dayFilePath = path;
    m_inFirstFile = first;
    // The length is taken once, at opening. The read-ahead and the comment records are bounded by
    // it, so bytes a recorder appends later do not reach them.
    m_fileLength = m_file->GetLength();
    CFileStatus status;
    m_fileModified = m_file->GetStatus(status) ? static_cast<DWORD>(status.m_mtime.GetTime()) : 0;
    if (!ReadHeader(first))
    {
        CloseDayFile();
        // Only the first file ends the run with a message. For a following file the FALSE is
        // enough: OpenNextDayFile then tries the next candidate.
        if (first)
            m_host.EndEvaluationRun(IDP_REP_DAY_FILE_DAMAGED);
        return FALSE;
    }
    return TRUE;
}

// Checks the mark and the version, takes the shift times and level names, and leaves the file and
// an empty read-ahead at the first record. The first file also sets the shift times that the run
// keeps. A following file closes the interval and drops the current values, because nothing is
// known about the time between the two files.
BOOL CReportEngine::ReadHeader(BOOL first)
{
    BYTE header[Format::kHeaderHeadSize];
    if (m_file->Read(header, sizeof header) != sizeof header)
        return FALSE;
    constexpr std::size_t markSize = sizeof Format::kMark - 1;
    if (std::memcmp(header, Format::kMark, markSize) != 0)
        return FALSE;
    int version = 0;
    for (std::size_t i = markSize; i < markSize + 3; ++i)
    {
        if (header[i] < '0' || header[i] > '9')
            return FALSE;
        version = version * 10 + (header[i] - '0');
    }
    // The version is three decimal digits, "021" giving 21. Numbers below the oldest known version
    // are read as that version; numbers above the newest are refused, since their layout is
    // unknown here.
    version = std::max(version, Format::kOldestVersion);
    if (version > Format::kNewestVersion)
        return FALSE;
    m_version = version;
    const DWORD start = Little(header + Format::kShiftStartAt, 4);
    const DWORD end = Little(header + Format::kShiftEndAt, 4);
    std::vector<CString> levels;
    try
    {
        if (version < Format::kLevelListVersion)
        {
            const int count = version < Format::kEighteenLevelsVersion ? Format::kOldLevelNameCount
                                                                       : Format::kLevelNameCount;
            for (int i = 0; i < count; ++i)
            {
                // One byte longer than the stored field and filled with zeros, so a name that uses
                // the whole field still has its terminating zero.
                char name[Format::kLevelNameSize + 1] = {};
                if (m_file->Read(name, Format::kLevelNameSize) != Format::kLevelNameSize)
                    return FALSE;
                levels.emplace_back(name);
            }
        }
        else
        {
            CArchive ar(m_file.get(), CArchive::load);
            CPigStringArray list;
            list.Serialize(ar);
            for (int i = 0; i < list.GetSize(); ++i)
                levels.push_back(list.GetString(i));
            // The records follow the list at once; the archive read ahead of it.
            const ULONGLONG consumed = m_fileLength - ar.GetAvailable();
            ar.Close();
            m_file->Seek(static_cast<LONGLONG>(consumed), CFile::begin);
        }
    }
    catch (const CException&)
    {
        return FALSE;
    }
    if (first)
        m_fileStart = start;
    m_fileEnd = first ? end : m_fileEnd;
    // Record times count from the start of the file they stand in, so the base changes with each
    // file, while m_fileStart and m_fileEnd keep the first file's times.
    m_baseTime = start;
    BuildMessageList(levels);
    m_bufferFilePosition = m_file->GetPosition();
    m_valid = m_pos = 0;
    m_bit = 0;
    m_eof = FALSE;
    if (!first)
    {
        ReportEvalState& state = GetEvalState();
        state.intervalOpen = FALSE;
        state.noCurrentValues = TRUE;
        // ReadRecord ends the run on a late record only when at least one block was counted, so a
        // following file gets as far as its configuration block first.
        m_blockCount = 0;
    }
    m_timeOffset = 0;
    m_dayNumber = 0;
    return TRUE;
}

// Fills the list that m_currentMessage points into. The order is fixed, because other methods
// reach entries by number from m_messageBase. With 18 level names the levels take entries 2 to 19
// and the configuration text 20, so run start is 21 (13 + 8), run stop 22 (13 + 9) and the values
// text 30 (13 + 17). An entry inserted or removed here shifts all of these.
void CReportEngine::BuildMessageList(const std::vector<CString>& levels)
{
    std::vector<CString>& messages = GetEvalState().archiveMessages;
    m_messageBase = m_version < Format::kEighteenLevelsVersion ? 1 : 13;
    if (!messages.empty())
    {
        // A next file appends its level names as later texts.
        for (const CString& level : levels)
            AddMessageText(LoadText(IDS_REP_MSG_LEVEL) + level);
        return;
    }
    auto add = [&](const CString& text) { messages.push_back(text); };
    add(LoadText(IDS_REP_MSG_LIST_FIRST));
    add(LoadText(IDS_REP_MSG_LIST_SECOND));
    if (m_version < Format::kEighteenLevelsVersion)
        add(LoadText(IDS_REP_MSG_LIST_OLD_THIRD));
    for (const CString& level : levels)
        add(LoadText(IDS_REP_MSG_LEVEL) + level);
    if (m_version < Format::kEighteenLevelsVersion)
    {
        add(LoadText(IDS_REP_MSG_LIST_OLD_LEVEL_END));
        add(LoadText(IDS_REP_MSG_LIST_OLD_LEVEL_END2));
    }
    static constexpr UINT kFixed[] = {
        IDS_REP_MSG_CONFIGURATION, IDS_REP_MSG_RUN_START,  IDS_REP_MSG_RUN_STOP,
        IDS_REP_MSG_LIST_10134,    IDS_REP_MSG_LIST_10135, 0,
        IDS_REP_MSG_LIST_10136,    IDS_REP_MSG_LIST_10137, IDS_REP_MSG_LIST_10138,
        IDS_REP_MSG_LIST_10139,    IDS_REP_MSG_VALUES};
    // The zero in the table becomes an empty text that holds its place; without it the entries
    // after it would move up by one.
    for (UINT id : kFixed)
        add(id ? LoadText(id) : CString());
    m_messageIndex.clear();
    // The first 15 entries stay out of the search, so a text from a record that equals one of them
    // gets an entry of its own. emplace keeps an existing key, which leaves the lowest index for
    // equal texts.
    for (int i = 15; i < static_cast<int>(messages.size()); ++i)
        m_messageIndex.emplace(messages[i].Str(), i);
}

int CReportEngine::FindMessageText(const CString& text) const
{
    // The first equal text from entry 15 on, as a linear search would find it.
    const auto found = m_messageIndex.find(text.Str());
    return found == m_messageIndex.end() ? -1 : found->second;
}

// Returns the entry of an equal text or appends a new one. Repeated texts share one entry, and
// since entries are only added at the end, an index handed out earlier, such as a definition's
// m_textIndex, stays valid.
int CReportEngine::AddMessageText(const CString& text)
{
    const int found = FindMessageText(text);
    if (found >= 0)
        return found;
    std::vector<CString>& messages = GetEvalState().archiveMessages;
    messages.push_back(text);
    const int index = static_cast<int>(messages.size()) - 1;
    if (index >= 15)
        m_messageIndex.emplace(text.Str(), index);
    return index;
}

namespace
{
// The day files of one folder after a given one, up to a last day, in the order a recorder
// writes them. The folder is read once: a reading whose end lies years ahead would otherwise
// ask for four names of every day in between.
std::vector<std::pair<long long, std::string>> DayFilesAfter(const std::string& folder, long long after,
                                                             const CTime& lastDay)
{
    std::vector<std::pair<long long, std::string>> found;
    const std::string pattern = (folder.empty() ? std::string() : folder + "\\") + "????????.?";
    WIN32_FIND_DATA entry{};
    HANDLE search = FindFirstFile(pattern.c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE)
        return found;
    // Date and sequence digit form one number that sorts in time order: 20240131.2 becomes
    // 202401312. The 9 at the end lets in every sequence digit of the last day.
    const long long last =
        (static_cast<long long>(lastDay.GetYear()) * 10000 + lastDay.GetMonth() * 100 + lastDay.GetDay()) *
            10 +
        9;
    // The rest of the current day's files are read even when the range ended before it.
    const long long lastOfToday = after / 10 * 10 + 9;
    do
    {
        const char* name = entry.cFileName;
        // The search pattern also matches shorter names, because a question mark before the dot
        // may stand for no character, so length and dot are tested again. Only the sequence digits
        // 1 to 4 count.
        if (std::strlen(name) != 10 || name[8] != '.' || name[9] < '1' || name[9] > '4')
            continue;
        if (!std::all_of(name, name + 8, [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        const int year = std::atoi(std::string(name, 4).c_str());
        const int month = std::atoi(std::string(name + 4, 2).c_str());
        const int day = std::atoi(std::string(name + 6, 2).c_str());
        if (year < 1971 || year > 3000 || month < 1 || month > 12 || day < 1 || day > 31)
            continue;
        // Noon stays on the same date when a clock change moves the time by an hour, so a changed
        // day or month means that the date itself does not exist.
        const CTime noon(year, month, day, 12, 0, 0);
        if (noon.GetMonth() != month || noon.GetDay() != day)
            continue; // no such day (31 April)
        const long long key = std::atoll(std::string(name, 8).c_str()) * 10 + (name[9] - '0');
        if (key > after && (key <= last || key <= lastOfToday))
            found.emplace_back(key, name);
    } while (FindNextFile(search, &entry));
    FindClose(search);
    std::sort(found.begin(), found.end());
    return found;
}
} // namespace

// Looks for the next file after m_dayFilePath in the same folder, up to the day of evalEnd, and
// opens the first one whose header can be read; damaged files on the way are passed over. A
// successful opening sets m_dayFilePath, so the next call goes on from there. A current name
// without the YYYYMMDD.N form ends the chain.
BOOL CReportEngine::OpenNextDayFile()
{
    // The name: <folder>\YYYYMMDD.N
    const std::string path = m_dayFilePath.Str();
    const std::size_t slash = path.find_last_of('\\');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.size() != 10 || name[8] != '.')
        return FALSE;
    int year = 0, month = 0, day = 0, sequence = 0;
    if (std::sscanf(name.c_str(), "%4d%2d%2d.%1d", &year, &month, &day, &sequence) != 4)
        return FALSE;
    const DWORD end = GetEvalState().evalEnd;
    const CTime endTime(static_cast<LONGLONG>(end));
    const CTime endDay(endTime.GetYear(), endTime.GetMonth(), endTime.GetDay(), 0, 0, 0);
    const long long current = (static_cast<long long>(year) * 10000 + month * 100 + day) * 10 + sequence;
    for (const auto& [key, next] : DayFilesAfter(folder, current, endDay))
    {
        const CString candidate =
            folder.empty() ? CString(next.c_str()) : CString((folder + "\\" + next).c_str());
        if (OpenDayFile(candidate, FALSE))
            return TRUE;
    }
    return FALSE;
}

// May be called with no file open, and some paths do close twice. An exception from Close is
// swallowed so that m_file is released and m_fileOpen cleared in any case.
void CReportEngine::CloseDayFile()
{
    if (m_file)
    {
        try
        {
            m_file->Close();
        }
        catch (const CException&)
        {}
        m_file.reset();
    }
    m_fileOpen = FALSE;
}

// ---- the read-ahead

BOOL CReportEngine::FillReadBuffer()
{
    // Records start on a byte boundary, but a change block may end inside a byte. If it stopped at
    // bit 3 of byte 57, the next record starts at byte 58.
    if (m_bit != 0)
    {
        ++m_pos;
        m_bit = 0;
    }
    if (!m_file)
        return FALSE;
    if (m_pos > m_valid)
        m_pos = m_valid;
    // Tops the buffer up only when few unread bytes are left: they move to the front and the rest
    // is filled from the file. m_bufferFilePosition stays the file position of the first buffer
    // byte. With 8000 there, m_pos at 3900 and 4000 valid bytes, 100 bytes move, the position
    // becomes 11900 and reading goes on at 12000.
    if (!m_eof && m_valid - m_pos < static_cast<DWORD>(kRefillBelow))
    {
        const DWORD remaining = m_valid - m_pos;
        std::memmove(m_buffer.data(), m_buffer.data() + m_pos, remaining);
        m_bufferFilePosition += m_pos;
        const ULONGLONG filePosition = m_bufferFilePosition + remaining;
        const ULONGLONG inFile = m_fileLength > filePosition ? m_fileLength - filePosition : 0;
        const DWORD room = static_cast<DWORD>(kBufferSize) - remaining;
        DWORD wanted = static_cast<DWORD>(std::min<ULONGLONG>(room, inFile));
        // m_eof means that the buffer holds the last bytes of the file, not that they are used up;
        // the records still in it are read before the method returns FALSE.
        if (wanted < room)
            m_eof = TRUE;
        DWORD got = 0;
        if (wanted > 0)
        {
            // Several record kinds read straight from m_file and move its position, so the
            // read-ahead seeks each time and does not rely on where the file stands.
            m_file->Seek(static_cast<LONGLONG>(filePosition), CFile::begin);
            got = m_file->Read(m_buffer.data() + remaining, wanted);
            if (got < wanted)
                m_eof = TRUE;
        }
        m_valid = remaining + got;
        m_pos = 0;
        if (m_eof && m_valid == 0)
            return FALSE;
    }
    if (m_eof)
        return m_pos < m_valid;
    return TRUE;
}

// Drops the read-ahead after something was read directly from the file. The file must already
// stand at the next record, because that position becomes the new start of the buffer.
void CReportEngine::EmptyBuffer()
{
    m_bufferFilePosition = m_file ? m_file->GetPosition() : 0;
    m_valid = m_pos = 0;
    m_bit = 0;
    m_eof = FALSE;
}

// Tests that a record part lies in the buffer; it does not refill. Result is written only on
// failure, and callers return it as their own. Missing bytes at the file end go to CutShort, which
// may open the next file and then gives Record; missing bytes anywhere else end the run as
// damaged.
BOOL CReportEngine::Need(DWORD bytes, ReadResult& result)
{
    if (Available() >= bytes)
        return TRUE;
    // A record cut off at the end of a file still being written ends the data.
    result = m_eof ? CutShort() : ReadResult::Closed;
    if (!m_eof)
        m_host.EndEvaluationRun(IDP_REP_DAY_FILE_DAMAGED);
    return FALSE;
}

// Takes a number and moves past it without a test of its own; the caller must have asked Need for
// these bytes.
DWORD CReportEngine::ReadIndex(int bytes)
{
    const DWORD value = Little(m_buffer.data() + m_pos, bytes);
    m_pos += static_cast<DWORD>(bytes);
    return value;
}

// Takes a text up to its zero and steps over the zero, so "Pump" uses five bytes. If the zero is
// not in the buffer, the text is read from the file as long as more of it follows. On FALSE the
// caller must return result, which already says how reading goes on.
BOOL CReportEngine::ReadTextInBuffer(CString& text, ReadResult& result)
{
    const BYTE* begin = m_buffer.data() + m_pos;
    const void* zero = std::memchr(begin, 0, Available());
    if (!zero && !m_eof)
    {
        // A text longer than the read-ahead: read from the file up to its zero.
        const ULONGLONG position = m_bufferFilePosition + m_pos;
        m_file->Seek(static_cast<LONGLONG>(position), CFile::begin);
        std::string bytes;
        char c = 0;
        while (m_file->Read(&c, 1) == 1 && c != 0)
            bytes.push_back(c);
        // The last byte read tells how the loop ended: if it is not zero, the file ran out inside
        // the text.
        if (c != 0)
        {
            result = CutShort();
            return FALSE;
        }
        text = bytes.c_str();
        EmptyBuffer();
        return TRUE;
    }
    if (!zero)
    {
        // Cut off at the end of a file still being written.
        result = CutShort();
        return FALSE;
    }
    const auto length = static_cast<DWORD>(static_cast<const BYTE*>(zero) - begin);
    text = std::string(reinterpret_cast<const char*>(begin), length).c_str();
    m_pos += length + 1;
    return TRUE;
}

// ---- records

void CReportEngine::MarkOutOfDate(DWORD time)
{
    // The outcome depends only on the time and the last value times, so a second call for the same
    // time is skipped. Whoever changes m_lastValueTimes must therefore set m_lastOutOfDateTime to
    // 0, as the value records do.
    if (time == m_lastOutOfDateTime)
        return;
    m_lastOutOfDateTime = time;
    for (std::size_t i = 0; i < m_variables.size(); ++i)
    {
        CPMaker& variable = *m_variables[i];
        const DWORD period = static_cast<DWORD>(variable.m_validityPeriod);
        // A period of 0 switches the test off. With a period of 300 and a value from 1000, the
        // variable is still in date at 1300 and out of date at 1301. Comparing the times first
        // keeps the unsigned difference from wrapping when a record is older than the value.
        variable.m_outOfDate =
            period != 0 && time > m_lastValueTimes[i] && time - m_lastValueTimes[i] > period;
    }
}

void CReportEngine::InvalidateVariables()
{
    for (auto& variable : m_variables)
        variable->m_noValue = 1;
}

// Gives the value items the stretch between two records. The out-of-date marks are set first,
// because the items look at the variables while they process the stretch.
void CReportEngine::HandToValueItems(DWORD previousTime, DWORD time, int previousKind, int kind)
{
    MarkOutOfDate(time);
    for (CKisRect* item : m_valueItems)
        item->ProcessRecord(previousTime, time, previousKind, kind);
}

void CReportEngine::HandMessageToItems(DWORD time, int kind, CErrorMessage* definition)
{
    for (CKisRect* item : m_errorValueItems)
        item->ProcessMessageRecord(time, m_currentMessage, kind, definition);
    if (m_item2020)
        m_item2020->ProcessMessageRecord(time, m_currentMessage, kind, definition);
}

CReportEngine::ReadResult CReportEngine::CutShort()
{
    // The file's last record was cut off (a file still being written, or cut by a fault): the
    // data read so far is evaluated, and the report says that its data ends early.
    m_cutShortFile = m_dayFilePath;
    m_cutShortTime = m_lastTime;
    return EndOfFile();
}

// Goes on with the next day file where the command type allows it and returns Record although none
// was read, so the caller simply asks again. Without a next file the items get the last record's
// time once more, an open end becomes that time, and EndOfData is returned. A further call finds
// m_readingFinished set, closes the program and returns Closed.
CReportEngine::ReadResult CReportEngine::EndOfFile()
{
    const int type = m_host.GetEvaluationCommand().type;
    if ((type == 0 || type == 3 || type == 2) && OpenNextDayFile())
        return ReadResult::Record;
    if (m_readingFinished)
    {
        CloseProgram();
        return ReadResult::Closed;
    }
    ReportEvalState& state = GetEvalState();
    if (m_scanMode && !state.intervalOpen && m_scanItem)
    {
        MarkOutOfDate(m_lastTime);
        m_scanItem->ProcessRecord(m_lastTime, m_lastTime, m_previousKind, m_previousKind);
    }
    if (state.intervalOpen)
        HandToValueItems(m_lastTime, m_lastTime, m_previousKind, m_previousKind);
    if (state.evalEnd == kOpenEnd)
        state.evalEnd = m_lastTime;
    CloseDayFile();
    m_readingFinished = TRUE;
    return ReadResult::EndOfData;
}

// Takes one record: time word, gating into the interval, the stretch since the previous record for
// the value items, then the record's own action, and last its message. The stretch must go out
// before the action, because it belongs to the values that held until now and the action
// overwrites them.
CReportEngine::ReadResult CReportEngine::ReadRecord()
{
    if (!m_restartPending && !FillReadBuffer())
        return EndOfFile();
    ReadResult result = ReadResult::Record;
    const int headerBytes = Format::TimeWordSize(m_version);
    Format::TimeWord word;
    for (;;)
    {
        if (!Need(static_cast<DWORD>(headerBytes), result))
            return result;
        word = Format::DecodeTimeWord(ReadIndex(headerBytes), headerBytes);
        // A day marker carries only a day number, which holds for the records after it; the loop
        // goes on until a time word of another kind comes. The refill is repeated because each
        // marker uses up bytes of the read-ahead.
        if (word.kind != Format::kDayMarker)
            break;
        m_dayNumber = word.dayNumber;
        if (!FillReadBuffer())
            return EndOfFile();
    }
    const int kind = word.kind;
    // With a base of 1000000, day 2 and second 30 the time is 1000000 + 172800 + 30 = 1172830. A
    // negative offset is added as an unsigned number and wraps, which gives the same result as
    // subtracting.
    DWORD time = m_baseTime + word.second + m_dayNumber * kSecondsPerDay;
    if (m_version >= Format::kShortTimeWordVersion)
        time += static_cast<DWORD>(m_timeOffset);

    // Gating into the interval.
    ReportEvalState& state = GetEvalState();
    const int type = m_host.GetEvaluationCommand().type;
    if (m_scanMode && !state.intervalOpen && m_scanItem)
    {
        MarkOutOfDate(time);
        m_scanItem->ProcessRecord(m_previousTime, time, m_previousKind, kind);
    }
    if (!m_scanMode)
    {
        if (time > state.evalEnd && m_blockCount >= 1)
        {
            // The values of the last record inside the interval held up to its end: the items
            // take that stretch as they take the last one when the data ends, so that a report
            // gives the same results whether or not data came after its end.
            if (state.intervalOpen)
                HandToValueItems(m_lastTime, state.evalEnd, m_previousKind, m_previousKind);
            CloseDayFile();
            return ReadResult::Finish;
        }
        state.intervalOpen = state.evalStart <= time && time <= state.evalEnd;
    }
    if (state.intervalOpen)
    {
        if (time > m_previousTime + kGap)
            state.noCurrentValues = TRUE;
        HandToValueItems(m_previousTime, time, m_previousKind, kind);
        // In scan mode the end of the interval shows only afterwards, for instance through a run
        // mark or a new configuration block. m_lastTime still belongs to the record before this
        // one, so the interval ends there. The restart is only noted here.
        if (m_scanMode && state.intervalEnded)
        {
            state.intervalOpen = FALSE;
            state.evalEnd = m_lastTime;
            m_restartPending = TRUE;
        }
    }

    // Runs even when a restart is pending, because the action uses up the record's bytes and
    // leaves the buffer at the next record.
    result = RecordAction(kind, time);
    if (result != ReadResult::Record)
        return result;

    m_lastTime = m_previousTime = time;
    m_previousKind = m_kind = kind;
    if (m_restartPending)
    {
        if (type == 4)
            return ReadResult::Restart;
        CloseDayFile();
        return ReadResult::Finish;
    }
    if (state.intervalOpen && time <= state.evalEnd)
    {
        const bool message = kind == Format::kEventAcknowledged || kind == Format::kEventRaised ||
                             kind == Format::kEventCleared;
        HandMessageToItems(time, kind, message ? m_lastDefinition : nullptr);
    }
    return ReadResult::Record;
}

// Older versions store only a source number with a message. The name behind it is entered in the
// message list on first use, and its index is kept in m_sourceTexts, where -1 means not entered
// yet. A number outside the source list gets a text made of the variable's name and the number.
void CReportEngine::ResolveMessageText(CErrorMessage& definition)
{
    if (definition.m_textIndex >= 0 || m_version >= Format::kWholeMessagesVersion)
        return;
    const auto source = static_cast<std::size_t>(definition.m_first);
    if (source < m_sourceNames.size())
    {
        if (m_sourceTexts[source] < 0)
            m_sourceTexts[source] = AddMessageText(m_sourceNames[source]);
        definition.m_textIndex = m_sourceTexts[source];
        return;
    }
    CString text;
    text.Format(LoadText(IDS_REP_MSG_UNKNOWN_SOURCE).GetString(), definition.m_strVariable.GetString(),
                static_cast<int>(definition.m_first));
    definition.m_textIndex = AddMessageText(text);
}

CReportEngine::ReadResult CReportEngine::Damaged()
{
    m_host.EndEvaluationRun(IDP_REP_DAY_FILE_DAMAGED);
    CloseDayFile();
    m_runActive = FALSE;
    return ReadResult::Closed;
}

// Each branch must use up exactly the bytes that follow the time word of its kind, since the next
// record is read from where it stops. A record carries no general length, so after an unknown kind
// the next record cannot be found and the run ends as damaged.
CReportEngine::ReadResult CReportEngine::RecordAction(int kind, DWORD time)
{
    switch (kind)
    {
    case Format::kRunStart:
        return ReadRunMark(TRUE);
    case Format::kRunStop:
        return ReadRunMark(FALSE);
    case Format::kOperatorText:
    case Format::kEventComment:
    case Format::kOperatorComment:
        return ReadTextRecord();
    case Format::kFileOpened:
        return ReadFileOpened();
    case Format::kShiftStart:
        return ReadConfigurationBlock(static_cast<DWORD>(m_bufferFilePosition + m_pos));
    case Format::kEventAcknowledged:
    case Format::kEventRaised:
    case Format::kEventCleared:
        return ReadEventRecord(kind, time);
    case Format::kTimeMark:
        return ReadResult::Record;
    case Format::kChangeBlock:
        return ReadChangeBlock(time);
    case Format::kMessageText:
        return ReadMessageTextRecord();
    case Format::kValueChange:
        return ReadValueChange(time);
    case Format::kVariableDescription:
        return ReadVariableDescription();
    case Format::kInvalidRun:
        return ReadInvalidRun();
    case Format::kAccessLevel:
        return ReadAccessLevel();
    case Format::kShiftRecipe:
        return ReadShiftRecipe();
    case Format::kTimeOffset:
        return ReadTimeOffset();
    case Format::kDataFileEvent:
    case Format::kRecipeEvent:
        return ReadCommentRecord(kind, time);
    default:
        return Damaged();
    }
}

// Start and stop marks both end an open interval and drop the current values. Only a start
// invalidates the variables, so that values from before it do not count in the new run.
CReportEngine::ReadResult CReportEngine::ReadRunMark(BOOL start)
{
    ReportEvalState& state = GetEvalState();
    m_currentMessage = m_messageBase + (start ? 8 : 9);
    if (state.intervalOpen)
        state.intervalEnded = TRUE;
    if (start)
        InvalidateVariables();
    state.noCurrentValues = TRUE;
    return ReadResult::Record;
}

CReportEngine::ReadResult CReportEngine::ReadTextRecord()
{
    ReadResult result = ReadResult::Record;
    CString text;
    if (!ReadTextInBuffer(text, result))
        return result;
    m_currentMessage = AddMessageText(text);
    return ReadResult::Record;
}

CReportEngine::ReadResult CReportEngine::ReadFileOpened()
{
    ReadResult result = ReadResult::Record;
    if (!Need(2, result))
        return result;
    // The new version applies from the next record on and may change the size of the time word,
    // the index widths and the message handling.
    m_version = static_cast<int>(ReadIndex(2));
    return ReadResult::Record;
}

CReportEngine::ReadResult CReportEngine::ReadEventRecord(int kind, DWORD time)
{
    ReadResult result = ReadResult::Record;
    // Newer versions choose the index size by the number of messages: two bytes from 256 on. Older
    // ones go by the bit width of the variable indices, so there 256 variables, which need 9 bits,
    // lead to two bytes.
    int bytes = m_messages.size() > 255 ? 2 : 1;
    if (m_version < Format::kWholeMessagesVersion)
        bytes = m_indexBits > 8 ? 2 : 1;
    if (!Need(static_cast<DWORD>(bytes), result))
        return result;
    const DWORD index = ReadIndex(bytes);
    if (index >= m_messages.size())
        return Damaged();
    CErrorMessage& definition = *m_messages[index];
    ResolveMessageText(definition);
    // A definition may have no text yet, as newer versions can supply it in a separate record;
    // entry 20 is shown until then.
    m_currentMessage = definition.m_textIndex >= 0 ? definition.m_textIndex : 20;
    m_lastDefinition = &definition;
    // The counter gets each event, also outside the interval, while ReadRecord hands messages to
    // the other items only when the interval is open.
    if (m_errorCounter)
        m_errorCounter->ProcessMessageRecord(time, m_currentMessage, kind, &definition);
    return ReadResult::Record;
}

// Reads a count and that many pairs of variable index and value, packed bit by bit without
// alignment between them. The values go straight into the variables, and m_pos and m_bit are set
// only after the last pair.
CReportEngine::ReadResult CReportEngine::ReadChangeBlock(DWORD time)
{
    ReportEvalState& state = GetEvalState();
    ReadResult result = ReadResult::Record;
    if (!Need(1, result))
        return result;
    const DWORD count = ReadIndex(1);
    m_currentMessage = m_messageBase + 17;
    if (time > m_previousTime + kGap)
    {
        InvalidateVariables();
        if (state.intervalOpen)
        {
            // After a gap the items get one minute of invalid values just before the block: with
            // the previous record at 1000 and this one at 5000, the stretch runs from 4940 to
            // 5000.
            m_previousTime = time - 60;
            HandToValueItems(time - 60, time, 1, Format::kChangeBlock);
        }
    }
    RawReader reader{m_buffer.data(), m_valid, m_pos, 0};
    const DWORD mask = (1u << m_indexBits) - 1;
    for (DWORD i = 0; i < count; ++i)
    {
        if (reader.position >= m_valid)
            return m_eof ? CutShort() : Damaged();
        DWORD word = 0;
        // Four bytes are enough, since an index of at most 16 bits starting at bit 7 ends within
        // 23 bits. Bytes past the valid data count as zero, so nothing outside the buffer is read.
        for (int b = 3; b >= 0; --b)
        {
            const DWORD at = reader.position + static_cast<DWORD>(b);
            word = word << 8 | (at < m_valid ? m_buffer[at] : 0);
        }
        const DWORD index = (word >> reader.bit) & mask;
        // A 10-bit index that starts at bit 5 ends at 15: one byte on, bit 7.
        reader.bit += m_indexBits;
        reader.position += static_cast<DWORD>(reader.bit / 8);
        reader.bit %= 8;
        if (index >= m_variables.size())
            return Damaged();
        m_variables[index]->ReadPackedRawValue(reader);
        m_lastValueTimes[index] = time;
        // Ending exactly at m_valid with bit 0 is a complete block. Any bit beyond that means the
        // value needed data that is not there.
        if (reader.position > m_valid || (reader.position == m_valid && reader.bit != 0))
            return m_eof ? CutShort() : Damaged();
    }
    m_pos = reader.position;
    m_bit = reader.bit;
    m_lastOutOfDateTime = 0;
    state.noCurrentValues = FALSE;
    return ReadResult::Record;
}

CReportEngine::ReadResult CReportEngine::ReadMessageTextRecord()
{
    ReadResult result = ReadResult::Record;
    const int bytes = m_messages.size() < 256 ? 1 : 2;
    if (!Need(static_cast<DWORD>(bytes), result))
        return result;
    const DWORD index = ReadIndex(bytes);
    CString text;
    if (!ReadTextInBuffer(text, result))
        return result;
    if (index >= m_messages.size())
        return Damaged();
    // The first text given for a message stays; later records for the same message are read past
    // without effect.
    if (m_messages[index]->m_textIndex < 0)
        m_messages[index]->m_textIndex = AddMessageText(text);
    return ReadResult::Record;
}

CReportEngine::ReadResult CReportEngine::ReadValueChange(DWORD time)
{
    ReadResult result = ReadResult::Record;
    if (!Need(static_cast<DWORD>(VariableIndexSize()), result))
        return result;
    const DWORD index = ReadIndex(VariableIndexSize());
    if (index >= m_variables.size())
        return Damaged();
    CPMaker& variable = *m_variables[index];
    // The width is tested before the value is read, because this record holds the value in whole
    // bytes and the reader works directly on the buffer.
    const DWORD width =
        variable.m_physicalFloat ? 4 : static_cast<DWORD>(CPMaker::GetTypeWidth(variable.m_dataType));
    if (!Need(width, result))
        return result;
    RawReader reader{m_buffer.data(), m_valid, m_pos, 0};
    variable.ReadRawValue(reader);
    m_pos = reader.position;
    m_lastValueTimes[index] = time;
    m_lastOutOfDateTime = 0;
    CString text;
    const bool second = m_version >= Format::kWholeMessagesVersion && !variable.m_strDescription.IsEmpty();
    text.Format(LoadText(second ? IDS_REP_MSG_OPERATOR_VALUE_TEXT : IDS_REP_MSG_OPERATOR_VALUE).GetString(),
                (second ? variable.m_strDescription : variable.m_strName).GetString(),
                static_cast<double>(variable.GetScaledFloat()));
    m_currentMessage = AddMessageText(text);
    GetEvalState().noCurrentValues = FALSE;
    return ReadResult::Record;
}

CReportEngine::ReadResult CReportEngine::ReadVariableDescription()
{
    ReadResult result = ReadResult::Record;
    if (!Need(static_cast<DWORD>(VariableIndexSize()), result))
        return result;
    const DWORD index = ReadIndex(VariableIndexSize());
    CString text;
    if (!ReadTextInBuffer(text, result))
        return result;
    if (index >= m_variables.size())
        return Damaged();
    m_variables[index]->m_strDescription = text;
    return ReadResult::Record;
}

CReportEngine::ReadResult CReportEngine::ReadInvalidRun()
{
    ReadResult result = ReadResult::Record;
    if (!Need(static_cast<DWORD>(2 * VariableIndexSize()), result))
        return result;
    const DWORD first = ReadIndex(VariableIndexSize());
    const DWORD count = ReadIndex(VariableIndexSize());
    // The subtraction avoids a sum that could overflow. With 10 variables, first 8 and count 2 is
    // accepted and covers 8 and 9; count 3 is damaged; first 10 with count 0 does nothing.
    if (first > m_variables.size() || count > m_variables.size() - first)
        return Damaged();
    for (DWORD i = first; i < first + count; ++i)
        m_variables[i]->m_noValue = 1;
    GetEvalState().noCurrentValues = FALSE;
    return ReadResult::Record;
}

CReportEngine::ReadResult CReportEngine::ReadAccessLevel()
{
    ReadResult result = ReadResult::Record;
    if (!Need(1, result))
        return result;
    int index = static_cast<int>(ReadIndex(1));
    // The stored byte is itself the entry number in the message list. Older versions are held to
    // entry 7, so a 9 is shown as 7.
    if (m_version < Format::kEighteenLevelsVersion)
        index = std::min(index, 7);
    m_currentMessage = index;
    return ReadResult::Record;
}

CReportEngine::ReadResult CReportEngine::ReadShiftRecipe()
{
    // The strings may be longer than the read-ahead, so they are read from the file at the place
    // the buffer has reached. EmptyBuffer then takes up the position behind them.
    const ULONGLONG position = m_bufferFilePosition + m_pos;
    CString first;
    CString second;
    m_file->Seek(static_cast<LONGLONG>(position), CFile::begin);
    // Strings that run past the end: the last record of a file still being written.
    if (!ReadArchiveString(*m_file, first) || !ReadArchiveString(*m_file, second))
        return CutShort();
    if (m_inFirstFile && m_firstFileTexts[0].IsEmpty() && m_firstFileTexts[1].IsEmpty())
    {
        m_firstFileTexts[0] = first;
        m_firstFileTexts[1] = second;
    }
    m_currentMessage = AddMessageText(LoadText(IDS_REP_MSG_TWO_TEXTS_FIRST) + first);
    AddMessageText(LoadText(IDS_REP_MSG_TWO_TEXTS_SECOND) + second);
    EmptyBuffer();
    return ReadResult::Record;
}

CReportEngine::ReadResult CReportEngine::ReadTimeOffset()
{
    ReadResult result = ReadResult::Record;
    if (!Need(4, result))
        return result;
    // The value is signed and replaces the earlier offset. It takes effect with the next record,
    // because this record's time was worked out before.
    m_timeOffset = static_cast<LONG>(ReadIndex(4));
    return ReadResult::Record;
}

CReportEngine::ReadResult CReportEngine::ReadCommentRecord(int kind, DWORD time)
{
    // Read whole, bounded by its length and by the end of the file.
    const ULONGLONG position = m_bufferFilePosition + m_pos;
    if (position + 4 > m_fileLength)
        return CutShort();
    m_file->Seek(static_cast<LONGLONG>(position), CFile::begin);
    BYTE head[4];
    m_file->Read(head, 4);
    const DWORD flag = Little(head, 2);
    // A length that reaches past the file end is cut to what is left: 500 stored with 120 bytes
    // remaining reads 120.
    const DWORD length =
        std::min<DWORD>(Little(head + 2, 2), static_cast<DWORD>(m_fileLength - position - 4));
    std::string bytes(length, '\0');
    if (length)
        m_file->Read(bytes.data(), length);
    const CString lead = LoadText(flag == 0 ? IDS_REP_MSG_COMMENT : IDS_REP_MSG_COMMENT_OTHER);
    const std::string text = bytes.c_str();
    // A recipe event's text may carry a second line after a tab: two messages.
    const std::size_t tab = kind == Format::kRecipeEvent ? text.find('\t') : std::string::npos;
    if (tab == std::string::npos)
        m_currentMessage = AddMessageText(lead + CString(text.c_str()));
    else
    {
        m_currentMessage = AddMessageText(lead + CString(text.substr(0, tab).c_str()));
        const std::string rest = text.substr(tab + 1);
        if (!rest.empty())
        {
            // ReadRecord hands out one message for each record. For "A", tab, "B" the first text
            // therefore goes to the items here, and the second is left as the current message for
            // ReadRecord.
            HandMessageToItems(time, kind, nullptr);
            m_currentMessage = AddMessageText(lead + CString(rest.c_str()));
        }
    }
    EmptyBuffer();
    return ReadResult::Record;
}

// Moving the pointers changes the owner, not the address, so the items' pointers stay good after
// the return. During the loan the lent places in m_variables are empty. They must be filled again
// before the next record, since records address variables by their number there; a second variable
// of the same name stays in place and is not bound.
void CReportEngine::BindBlockVariables()
{
    // The map lends the block's variables to the items (the first of a name), then gives
    // them back.
    CPMakerNameMap map;
    std::vector<std::pair<std::size_t, std::string>> lent;
    for (std::size_t i = 0; i < m_variables.size(); ++i)
    {
        auto [slot, inserted] = map.try_emplace(m_variables[i]->m_strName.Str());
        if (inserted)
        {
            slot->second = std::move(m_variables[i]);
            lent.emplace_back(i, slot->first);
        }
    }
    if (CKorvolibDoc* document = m_host.GetEvaluationDocument())
    {
        for (COneReport* report : document->m_reports)
        {
            if (!report->m_bEnabled)
                continue;
            for (CKisRect* item : report->m_items)
            {
                if (!item->IsDynamic())
                    continue;
                // The old pointer leads to a variable of the previous block, which has already
                // been destroyed, so it is cleared even when the new block has no variable for the
                // item.
                item->m_pVariable = nullptr;
                item->BindVariables(map);
            }
        }
    }
    for (const auto& [index, name] : lent)
        m_variables[index] = std::move(map[name]);
}

// Loads the source names of older files. A file that cannot be opened empties the path and leaves
// the list empty; one that breaks off keeps the names read so far. m_sourceTexts must have one
// entry for each name, because both are used with the same number.
void CReportEngine::ReadMessageSourceFile()
{
    m_sourceNames.clear();
    m_sourceTexts.clear();
    if (m_messageFilePath.IsEmpty())
        return;
    CFile file;
    if (!file.Open(m_messageFilePath, CFile::modeRead | CFile::shareDenyNone))
    {
        m_messageFilePath.Empty();
        return;
    }
    try
    {
        CArchive ar(&file, CArchive::load);
        WORD count = 0;
        ar >> count;
        for (WORD i = 0; i < count; ++i)
        {
            CString name;
            ar >> name;
            RequireStoredText(ar, name);
            m_sourceNames.push_back(name);
        }
    }
    catch (const CException&)
    {}
    for (const CString& name : m_sourceNames)
        m_sourceTexts.push_back(FindMessageText(name));
}

// Replaces the variables and messages by those of the block and makes the file ready for the
// records after it. The variables come first, since older message definitions refer to them by
// number, and the items are bound again before the next record because their old variables are
// gone.
CReportEngine::ReadResult CReportEngine::ReadConfigurationBlock(DWORD recordPosition)
{
    m_variables.clear();
    m_lastValueTimes.clear();
    m_messages.clear();
    m_sourceNames.clear();
    m_sourceTexts.clear();
    // Points into m_messages, which has just been emptied.
    m_lastDefinition = nullptr;
    ++m_blockCount;
    ReportEvalState& state = GetEvalState();
    DWORD position = 0;
    try
    {
        CReportFileVersionScope scope(m_version);
        m_file->Seek(recordPosition, CFile::begin);
        CArchive ar(m_file.get(), CArchive::load);
        ar >> m_systemDescriptionPath;
        RequireStoredText(ar, m_systemDescriptionPath);
        m_messageFilePath.Empty();
        if (m_version < Format::kWholeMessagesVersion)
        {
            ar >> m_messageFilePath;
            RequireStoredText(ar, m_messageFilePath);
        }
        WORD count = 0;
        ar >> count;
        const std::vector<std::unique_ptr<CPMaker>>& stored = GetReportVariables().GetStored();
        for (WORD i = 0; i < count; ++i)
        {
            auto variable = std::make_unique<CPMaker>();
            variable->ReadDescriptor(ar);
            // The period of the document's record of the same name, else the default.
            variable->m_validityPeriod = CPMakerConf::kDefaultValidityPeriod;
            for (const auto& record : stored)
            {
                if (record && record->m_strName == variable->m_strName)
                {
                    variable->m_validityPeriod = record->m_validityPeriod;
                    break;
                }
            }
            m_variables.push_back(std::move(variable));
        }
        // Zero stands for no value yet, so a variable with a validity period counts as out of date
        // until its first value comes.
        m_lastValueTimes.assign(m_variables.size(), 0);
        WORD messages = 0;
        ar >> messages;
        for (WORD i = 0; i < messages; ++i)
        {
            auto definition = std::make_unique<CErrorMessage>();
            if (m_version < Format::kWholeMessagesVersion)
            {
                definition->ReadOldForm(ar);
                const auto variable = static_cast<std::size_t>(definition->m_second);
                if (variable < m_variables.size())
                    definition->m_strVariable = m_variables[variable]->m_strName;
            }
            else
                definition->ReadForm(ar);
            m_messages.push_back(std::move(definition));
        }
        WORD word = 0;
        // The block ends with the file position at which the records go on; the word before it is
        // read only to get past it.
        ar >> word >> position;
        ar.Close();
    }
    catch (const CException&)
    {
        // A failed read takes the same way out as a bad position: this number lies beyond the end
        // of the file and fails the test below. That test also refuses a position before the
        // block, which would lead back over records already read.
        position = 0xFFFFFFFFu;
    }
    if (position > m_fileLength || position < recordPosition)
    {
        m_host.EndEvaluationRun(IDP_REP_DAY_FILE_DAMAGED);
        CloseDayFile();
        m_runActive = FALSE;
        return ReadResult::Closed;
    }
    m_file->Seek(position, CFile::begin);
    EmptyBuffer();
    if (m_version < Format::kWholeMessagesVersion)
        ReadMessageSourceFile();
    BindBlockVariables();
    // The items are prepared once, at the first block, when the variables are bound. Scan mode
    // cannot find its interval without a scan item, so the run ends here if there is none.
    if (m_blockCount == 1 && !m_itemsDistributed)
    {
        PrepareItems(*m_pReport);
        state.noCurrentValues = TRUE;
        if (m_scanMode && !m_scanItem)
        {
            CloseDayFile();
            m_runActive = FALSE;
            m_host.EndEvaluationRun(IDP_REP_NO_SCAN_ITEM);
            return ReadResult::Closed;
        }
    }
    // Must follow the loading of the variables, because the change blocks after this one pack
    // their indices in the width that the new count gives.
    m_indexBits = IndexWidth(m_variables.size(), m_indexBits);
    m_lastOutOfDateTime = 0;
    if (CKorvolibDoc* document = m_host.GetEvaluationDocument())
    {
        for (COneReport* report : document->m_reports)
        {
            if (!report->m_bEnabled)
                continue;
            for (CKisRect* item : report->m_items)
            {
                if (item->IsDynamic())
                    item->BeginInterval(state.evalStart);
            }
        }
    }
    m_currentMessage = AddMessageText(LoadText(IDS_REP_MSG_COMMENT) + m_systemDescriptionPath);
    // A new configuration ends a running interval. In scan mode ReadRecord acts on this at the
    // next record, as its test comes before the record's action.
    if (state.intervalOpen)
        state.intervalEnded = TRUE;
    return ReadResult::Record;
}

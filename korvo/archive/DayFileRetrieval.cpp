/*
 * Replays recorded history from day archive files: it finds the part covering the requested start,
 * then reads part after part and puts the recorded values into the requested live variables. A
 * definitions block inside a file tells how to decode the values after it; while it is in force,
 * the live variables carry the file's scaling instead of their own. Before a record takes effect
 * the host is moved forward to its time, so graphs and scripts work with the values that held
 * until then. Definitions, previous record time and gap state carry over from file to file.
 */
#include "korvo/archive/DayFileRetrieval.h"

#include "korvo/model/ArchiveRecord.h"
#include "korvo/model/ErrorMessage.h"
#include "korvo/model/PMaker.h"
#include "korvo/model/PSortObArray.h"
#include "korvo/model/RawDataType.h"
#include "korvo/model/RunCycleState.h"
#include "korvo/util/DayFileFormat.h"
#include "korvo/util/LocaleTime.h"
#include "korvo/util/PigStringArray.h"
#include "korvo/util/ProgramLog.h"

#include "platform/base/Archive.h"
#include "platform/base/Exception.h"
#include "platform/base/File.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

namespace Format = DayFileFormat;

namespace
{
void Log(const CString& line)
{
    if (CLogErrorArray* log = GetProgramLog())
        log->AddError(line);
}

// A record that breaks the file's own counts and lengths.
struct Damaged
{
    // Thrown by the cursor and the record loop, caught in ReadRecords, which logs this text with
    // the byte position and goes on with the next file.
    const char* what;
};

// Reads a record's fields from the buffer, never past what it holds.
class Cursor
{
public:
    Cursor(const BYTE* data, std::size_t size, std::size_t pos) : m_data(data), m_size(size), m_pos(pos) {}

    DWORD U8() { return Take(1)[0]; }
    DWORD U16()
    {
        // Numbers are stored low byte first and put together byte by byte, so neither the
        // alignment in the buffer nor the byte order of the machine matters.
        const BYTE* p = Take(2);
        return static_cast<DWORD>(p[0]) | static_cast<DWORD>(p[1]) << 8;
    }
    DWORD U24()
    {
        const BYTE* p = Take(3);
        return static_cast<DWORD>(p[0]) | static_cast<DWORD>(p[1]) << 8 | static_cast<DWORD>(p[2]) << 16;
    }
    DWORD U32()
    {
        // The low half is read in its own statement: the operands of | have no fixed order of
        // evaluation, so two U16 calls in one expression could swap the halves.
        const DWORD low = U16();
        return low | U16() << 16;
    }
    void SkipText()
    {
        const void* nul = std::memchr(m_data + m_pos, 0, m_size - m_pos);
        if (!nul)
            throw Damaged{"a text without its end"};
        // One past the terminating zero. An empty text therefore still moves the position by one
        // byte.
        m_pos = static_cast<std::size_t>(static_cast<const BYTE*>(nul) - m_data) + 1;
    }
    // Bit-packed fields, least significant bit first.
    DWORD Bits(int count, int& bitPos)
    {
        // The caller keeps bitPos between calls, so fields follow each other without padding.
        // Three bits read from bitPos 6 are bits 6 and 7 of this byte and bit 0 of the next, which
        // leaves bitPos at 1. While bitPos is not 0, Position() still names the partly used byte.
        DWORD value = 0;
        for (int i = 0; i < count; ++i)
        {
            if (m_pos >= m_size)
                throw Damaged{"packed values past the data"};
            if ((m_data[m_pos] >> bitPos) & 1)
                value |= DWORD{1} << i;
            if (++bitPos == 8)
            {
                bitPos = 0;
                ++m_pos;
            }
        }
        return value;
    }
    std::size_t Position() const { return m_pos; }

private:
    const BYTE* Take(std::size_t count)
    {
        // Written as a subtraction, so a large count cannot overflow the sum; it relies on m_pos
        // never being beyond m_size.
        if (m_size - m_pos < count)
            throw Damaged{"a record past the data"};
        const BYTE* p = m_data + m_pos;
        m_pos += count;
        return p;
    }

    const BYTE* m_data;
    std::size_t m_size;
    std::size_t m_pos;
};

int BitLength(std::size_t count)
{
    // The width of the count itself, not of the highest index: 3 definitions need 2 bits, 4 need
    // 3, and 256 need 9 although the last index is 255. An empty list gives 1. The result must
    // match the width the packed indexes were written with, or the rest of a change block is
    // misread.
    int bits = 1;
    while (bits < 16 && (std::size_t{1} << bits) <= count)
        ++bits;
    return bits;
}

// Sends of replayed values stay inside the program while the retrieval runs.
class RestorePhaseScope
{
public:
    // Remembers the phase found here instead of assuming FALSE, so a retrieval inside an outer
    // restore phase leaves that phase on.
    RestorePhaseScope() : m_was(IsRestorePhase()) { SetRestorePhase(TRUE); }
    ~RestorePhaseScope() { SetRestorePhase(m_was); }
    RestorePhaseScope(const RestorePhaseScope&) = delete;
    RestorePhaseScope& operator=(const RestorePhaseScope&) = delete;

private:
    BOOL m_was;
};

// The conversion fields that the live variable and the file's description trade while the
// description is in force.
void ExchangeScaling(CPMaker& a, CPMaker& b)
{
    // The exchange is its own inverse: called a second time with the same pair, it gives both
    // sides their former fields back. DropDefinitions depends on this, so a field added here is
    // restored without further code.
    std::swap(a.PMakerType, b.PMakerType);
    std::swap(a.Compk, b.Compk);
    std::swap(a.Compq, b.Compq);
    const BYTE compute = a.Flags.Compute;
    a.Flags.Compute = b.Flags.Compute;
    b.Flags.Compute = compute;
    const BYTE smooth = a.Flags.SmoothType;
    a.Flags.SmoothType = b.Flags.SmoothType;
    b.Flags.SmoothType = smooth;
}
} // namespace

struct CDayFileRetrieval::Definition
{
    // The variable as the file describes it. Once a live variable is bound, this object holds that
    // variable's own scaling until the definitions are dropped.
    std::unique_ptr<CPMaker> temp;
    CPMaker* live = nullptr; // the requested variable of the same name, its scaling exchanged
    bool raw = true;         // raw bits of the device type; otherwise a 32-bit float
    int bits = 32;           // the packed width of a value
    int bytes = 4;           // the width of a value in a single-value record
    WORD saved = 0;          // the quality kept while a gap is open

    // Quality changes also reach descriptions without a live variable; they then land on the
    // temporary one.
    CPMaker& Target() { return live ? *live : *temp; }
};

BOOL RefillDayFileBuffer(DayFileReadBuffer& buffer, CFile& file)
{
    // A change block may end in the middle of a byte, but the next record starts on a whole one,
    // so the unused bits are passed over.
    if (buffer.bitPos != 0)
    {
        buffer.bitPos = 0;
        ++buffer.bytePos;
    }
    buffer.bytePos = std::min(buffer.bytePos, buffer.filled);
    const std::size_t unread = buffer.filled - buffer.bytePos;
    if (buffer.endOfFile)
        return unread > 0;
    // Enough is left for the next record. A record running beyond the filled part counts as
    // damaged, so this limit has to cover the longest one read in place: a change block of 255
    // values with 16-bit indexes and 32-bit values takes 1530 bytes, plus its count and time word.
    if (unread >= DayFileReadBuffer::kRefillBelow)
        return TRUE;
    // The unread tail moves to the front and fileOffset moves with it, so fileOffset remains the
    // file position of data[0]. The read below continues at the file's current position without a
    // seek; whoever moves the file pointer must therefore empty the buffer and set fileOffset
    // anew.
    std::memmove(buffer.data.data(), buffer.data.data() + buffer.bytePos, unread);
    buffer.fileOffset += buffer.bytePos;
    buffer.bytePos = 0;
    buffer.filled = unread;
    const ULONGLONG at = buffer.fileOffset + unread;
    const ULONGLONG left = buffer.fileLength > at ? buffer.fileLength - at : 0;
    const std::size_t wanted =
        static_cast<std::size_t>(std::min<ULONGLONG>(DayFileReadBuffer::kSize - unread, left));
    std::size_t done = 0;
    try
    {
        while (done < wanted)
        {
            const UINT read = file.Read(buffer.data.data() + unread + done, static_cast<UINT>(wanted - done));
            if (read == 0)
                break;
            done += read;
        }
    }
    catch (const CFileException&)
    {
        // endOfFile is still FALSE here, which is how ReadRecords tells a failed read from the
        // normal end of the file.
        return FALSE;
    }
    buffer.filled = unread + done;
    if (done < wanted || at + done >= buffer.fileLength)
        buffer.endOfFile = TRUE;
    return buffer.filled > 0;
}

CDayFileRetrieval::CDayFileRetrieval(const DayFileRetrievalRequest& request, ArchiveReplayHost& host)
    : m_request(request), m_host(host), m_end(request.end)
{
    // A future end is never replayed past the current time.
    if (m_request.extendToNow && (m_request.mode == 0 || m_request.mode == 2))
        m_end = std::min(m_end, m_host.GetNow());
}

CDayFileRetrieval::~CDayFileRetrieval()
{
    // Gives live variables their scaling back even when Run was left by an exception; after a
    // normal run the list is already empty.
    DropDefinitions();
}

CString CDayFileRetrieval::PartFilePath(const char* folder, int year, int month, int day, int part)
{
    // Part 2 of 5 March 2024 is folder\20240305.2. The folder must come without a trailing
    // backslash.
    return FormatString("%s\\%d%02d%02d.%d", folder, year, month, day, part);
}

void CDayFileRetrieval::StepBack(int& year, int& month, int& day, int& part)
{
    if (--part >= 1)
        return;
    part = 4;
    if (--day >= 1)
        return;
    if (--month < 1)
    {
        month = 12;
        --year;
    }
    // The month and year are already stepped back here, so the length is that of the new month;
    // DaysInMonth counts months from 0. Part 1 of 1 March 2024 leads to part 4 of 29 February
    // 2024.
    day = DaysInMonth(year, month - 1);
}

void CDayFileRetrieval::StepForward(int& year, int& month, int& day, int& part)
{
    // Parts run from 1 to 4, then the date moves on: part 4 of 31 December is followed by part 1
    // of 1 January of the next year.
    if (++part <= 4)
        return;
    part = 1;
    if (++day <= DaysInMonth(year, month - 1))
        return;
    day = 1;
    if (++month > 12)
    {
        month = 1;
        ++year;
    }
}

void CDayFileRetrieval::LogBadFolder()
{
    CString text;
    if (!text.LoadString(kBadFolderId))
        text = "The folder of the day archive files cannot be read; no history is retrieved from it:";
    Log(text + " " + m_request.folder);
}

BOOL CDayFileRetrieval::CheckFolder()
{
    // A folder that does not exist is as bad a path as a malformed one: no file of it opens.
    CFileStatus status;
    if (m_request.folder.IsEmpty() || !CFile::GetStatus(m_request.folder, status) ||
        !(status.m_attribute & CFile::directory))
    {
        LogBadFolder();
        return FALSE;
    }
    return TRUE;
}

namespace
{
// The header of a day file: its version, and the part start. FALSE when it is none this
// retrieval reads.
BOOL ReadHeader(CFile& file, int& version, LONGLONG& partStart)
{
    BYTE head[Format::kHeaderHeadSize] = {};
    UINT done = 0;
    // One Read may deliver less than asked for, so it is repeated; a file ending inside the header
    // is no day file.
    while (done < sizeof head)
    {
        const UINT read = file.Read(head + done, sizeof head - done);
        if (read == 0)
            return FALSE;
        done += read;
    }
    constexpr std::size_t markSize = sizeof Format::kMark - 1;
    if (std::memcmp(head, Format::kMark, markSize) != 0)
        return FALSE;
    // Five zeroed bytes for four digits keep the text terminated for sscanf. Digits that cannot be
    // read count as 0, which the clamp raises to the oldest version.
    char digits[5] = {};
    std::memcpy(digits, head + markSize, 4);
    int number = 0;
    if (std::sscanf(digits, "%d", &number) != 1)
        number = 0;
    version = std::clamp(number, Format::kOldestVersion, 999);
    if (version > Format::kNewestVersion)
        return FALSE;
    // The start time is put together as an unsigned 32-bit number before it is widened, so a time
    // with the top bit set stays positive.
    const BYTE* start = head + Format::kShiftStartAt;
    partStart =
        static_cast<LONGLONG>(static_cast<DWORD>(start[0]) | static_cast<DWORD>(start[1]) << 8 |
                              static_cast<DWORD>(start[2]) << 16 | static_cast<DWORD>(start[3]) << 24);
    return TRUE;
}

// Where the records of a file begin: after the header's access-level names, fixed fields before
// kLevelListVersion, one stored string list from it (read and dropped: the retrieval shows no
// level names).
ULONGLONG RecordsStart(CFile& file, int version, ULONGLONG fileLength)
{
    if (version < Format::kLevelListVersion)
    {
        // The number of fixed name fields depends on the version; a wrong count would put the
        // first record at the wrong byte.
        const std::size_t names =
            version < Format::kEighteenLevelsVersion ? Format::kOldLevelNameCount : Format::kLevelNameCount;
        return Format::kHeaderHeadSize + names * Format::kLevelNameSize;
    }
    // The list is read from the current file position, so this must follow ReadHeader, which
    // leaves the file right behind the fixed head.
    CArchive ar(&file, CArchive::load);
    CPigStringArray levels;
    levels.Serialize(ar);
    // The archive read ahead of the list: the records begin where the list ends.
    const ULONGLONG start = fileLength - ar.GetAvailable();
    ar.Close();
    return start;
}
} // namespace

BOOL CDayFileRetrieval::FindFirstFile(int& year, int& month, int& day, int& part)
{
    if (!CheckFolder())
        return FALSE;
    year = m_request.startYear;
    month = m_request.startMonth;
    day = m_request.startDay;
    part = std::clamp(m_request.startPart, 1, 4);
    // Goes back part by part until a header starts at or before the requested time. If none is
    // found, the result is still TRUE and the reading begins at the oldest part tried; FALSE means
    // that the host stopped the search or the folder is bad.
    for (int tried = 0; tried < kSearchParts; ++tried)
    {
        if (!m_host.Yield(m_request.start))
            return FALSE;
        const CString path = PartFilePath(m_request.folder, year, month, day, part);
        CFile file;
        CFileException error;
        // Sharing is left open, so a program that is still writing this part does not prevent
        // reading it.
        if (file.Open(path, CFile::modeRead | CFile::shareDenyNone, &error))
        {
            int version = 0;
            LONGLONG partStart = 0;
            BOOL found = FALSE;
            try
            {
                found = ReadHeader(file, version, partStart) && partStart <= m_request.start;
            }
            catch (const CFileException&)
            {
                found = FALSE;
            }
            // Abort closes the file without throwing, unlike Close.
            file.Abort();
            if (found)
            {
                // A file last written before its part began belongs to an earlier run of the
                // calendar: the reading begins after it.
                CFileStatus status;
                if (CFile::GetStatus(path, status) && status.m_mtime.GetTime() < partStart)
                    StepForward(year, month, day, part);
                return TRUE;
            }
        }
        else if (error.m_cause == CFileException::badPath)
        {
            LogBadFolder();
            return FALSE;
        }
        // No step after the last try, so the date and part remain those of the last file looked
        // for.
        if (tried + 1 < kSearchParts)
            StepBack(year, month, day, part);
    }
    return TRUE;
}

void CDayFileRetrieval::Run()
{
    RestorePhaseScope restoring;
    int year = 0;
    int month = 0;
    int day = 0;
    int part = 0;
    if (FindFirstFile(year, month, day, part))
    {
        // A date becomes one comparable number, 5 March 2024 being 20240305. The part is left out:
        // the parts of the end day are tried until a record reaches the end time.
        const auto key = [](int y, int m, int d) { return (y * 100 + m) * 100 + d; };
        const int last = key(m_request.endYear, m_request.endMonth, m_request.endDay);
        while (key(year, month, day) <= last)
        {
            if (ReadFile(PartFilePath(m_request.folder, year, month, day, part)) == FileEnd::finish)
                break;
            StepForward(year, month, day, part);
        }
    }
    // Done while the restore phase still holds, because dropping the definitions sets the quality
    // of live variables.
    DropDefinitions();
}

CDayFileRetrieval::FileEnd CDayFileRetrieval::ReadFile(const CString& path)
{
    CFile file;
    CFileException error;
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyNone, &error))
    {
        if (error.m_cause == CFileException::badPath)
        {
            LogBadFolder();
            return FileEnd::finish;
        }
        // A missing part is normal, for example when nothing ran during it; the next one is tried.
        return FileEnd::next;
    }
    try
    {
        LONGLONG partStart = 0;
        if (!ReadHeader(file, m_version, partStart))
            return FileEnd::next;
        DayFileReadBuffer buffer;
        buffer.fileLength = file.GetLength();
        buffer.fileOffset = RecordsStart(file, m_version, buffer.fileLength);
        if (buffer.fileOffset >= buffer.fileLength)
            return FileEnd::next;
        file.Seek(static_cast<LONGLONG>(buffer.fileOffset), CFile::begin);
        const FileEnd result = ReadRecords(file, buffer, partStart);
        file.Abort();
        return result;
    }
    catch (const CArchiveException&)
    {
        // A header whose list of level names breaks its own lengths.
        Log(FormatString("Day archive file %s is damaged (its header): it is not replayed.",
                         path.GetString()));
        file.Abort();
        return FileEnd::next;
    }
    catch (const CFileException&)
    {
        // A failed read or seek ends the whole retrieval, while a damaged header above costs only
        // this file.
        file.Abort();
        return FileEnd::finish;
    }
}

CDayFileRetrieval::FileEnd CDayFileRetrieval::ReadRecords(CFile& file, DayFileReadBuffer& buffer,
                                                          LONGLONG partStart)
{
    // Empties the buffer so that the next refill reads from the new place. It is needed after a
    // jump and after ReadDefinitions, which moves the file pointer through its own archive.
    const auto reposition = [&](ULONGLONG offset) {
        file.Seek(static_cast<LONGLONG>(offset), CFile::begin);
        buffer.fileOffset = offset;
        buffer.bytePos = 0;
        buffer.bitPos = 0;
        buffer.filled = 0;
        buffer.endOfFile = offset >= buffer.fileLength;
    };
    const auto catchUp = [&] {
        if (m_graphsActive && m_previous > 0)
            m_host.AdvanceGraphsToEnd(m_previous);
    };
    try
    {
        for (;;)
        {
            if (!RefillDayFileBuffer(buffer, file))
            {
                if (!buffer.endOfFile)
                    return FileEnd::finish; // the read failed
                catchUp();
                return FileEnd::next;
            }
            // The host is asked before each record, and its refusal ends the whole retrieval, not
            // just this file.
            if (!m_host.Yield(m_previous))
                return FileEnd::finish;
            Cursor in(buffer.data.data(), buffer.filled, buffer.bytePos);
            // The size is taken anew for each record, because a file-opened record can change
            // m_version in the middle of a file.
            const int wordSize = Format::TimeWordSize(m_version);
            const Format::TimeWord word =
                Format::DecodeTimeWord(wordSize == Format::kTimeWordSize ? in.U24() : in.U32(), wordSize);
            const DWORD seconds = word.second;
            const auto kind = static_cast<BYTE>(word.kind);
            if (kind == Format::kDayMarker)
            {
                m_dayIndex = word.dayNumber;
                buffer.bytePos = in.Position();
                continue;
            }
            // Seconds count from the part start plus whole days: with day index 1 and second 30
            // the record lies 86430 seconds after the start.
            LONGLONG t = partStart + static_cast<LONGLONG>(m_dayIndex) * 86400 + seconds;

            // A silence of more than two minutes: the archived variables were not valid in it.
            if (m_previous > 0 && t > m_previous + kGapSeconds && !m_gapOpen)
            {
                // Graphs are brought up to the last known time before the qualities turn bad. With
                // the previous record at 1000 and this one at 1200, the gap opens here; a next
                // record at 1210 is within 120 seconds of 1200 and puts the saved qualities back.
                if (m_graphsActive)
                    m_host.AdvanceGraphsToEnd(m_previous);
                for (auto& definition : m_definitions)
                {
                    definition->saved = definition->Target().GetBaseQuality();
                    definition->Target().SetQuality(CPMaker::kQualityBad);
                }
                m_gapOpen = TRUE;
            }
            else if (m_gapOpen && m_previous > 0 && t <= m_previous + kGapSeconds)
            {
                for (auto& definition : m_definitions)
                    definition->Target().SetQuality(definition->saved);
                m_gapOpen = FALSE;
            }

            if (t > m_end)
            {
                // The replay itself takes time, so the end moves on to the current time and
                // records written meanwhile are still taken. A record beyond the new end is cut to
                // it and finishes the retrieval below, without being applied.
                if (m_request.extendToNow && (m_request.mode == 0 || m_request.mode == 2))
                    m_end = m_host.GetNow();
                t = std::min(t, m_end);
            }
            if (m_request.mode == 0 && m_request.runScripts)
            {
                // The scripts replay the period only: what lies before its start sets the
                // values they begin with.
                const LONGLONG from = std::max(m_previous, m_request.start);
                // With a period starting at 1000, a previous record at 990 and this one at 1010,
                // the scripts run from 1000 to 1010; a record at 995 runs nothing.
                if (t > from)
                    m_host.ReplayWithScripts(from, t);
            }
            else if (m_graphsActive)
            {
                m_host.AdvanceGraphsBefore(t);
            }
            if (t >= m_end)
            {
                if (m_graphsActive)
                    m_host.AdvanceGraphsToEnd(t);
                return FileEnd::finish;
            }

            // Single records use whole-byte indexes: two bytes once the packed index needs more
            // than 8 bits, which is from 256 definitions on. Messages change over at the same
            // count.
            const int indexBytes = m_indexBits > 8 ? 2 : 1;
            const int messageBytes = m_messageCount > 255 ? 2 : 1;
            const auto index = [&](int width) { return width == 2 ? in.U16() : in.U8(); };
            const auto checked = [&](DWORD at) {
                if (at >= m_definitions.size())
                    throw Damaged{"an index beyond the definitions"};
                return static_cast<std::size_t>(at);
            };
            // Cases that break leave the cursor behind their record, and the lines after the
            // switch take over position and time. Cases that continue have already set both
            // themselves.
            switch (kind)
            {
            case Format::kRunStart:
            case Format::kRunStop:
                InvalidateDefined();
                m_graphsActive = kind == Format::kRunStart;
                break;
            case Format::kOperatorText:
            case Format::kEventComment:
            case Format::kOperatorComment:
                in.SkipText();
                break;
            case Format::kFileOpened:
                m_version = static_cast<int>(in.U16());
                if (m_version > Format::kNewestVersion)
                    return FileEnd::next;
                // The gap is closed without putting the saved qualities back, so variables it made
                // bad stay so until a later record changes them.
                m_gapOpen = FALSE;
                break;
            case Format::kShiftStart: {
                const ULONGLONG at = buffer.fileOffset + in.Position();
                const ULONGLONG next = ReadDefinitions(file, at, buffer.fileLength);
                if (next == 0)
                    return FileEnd::next;
                m_previous = t;
                reposition(next);
                continue;
            }
            case Format::kEventAcknowledged:
            case Format::kEventRaised:
            case Format::kEventCleared:
                // The number is read only to get past it. Its width follows the definitions in
                // older versions and the messages from kWholeMessagesVersion on.
                index(m_version < Format::kWholeMessagesVersion ? indexBytes : messageBytes);
                break;
            case Format::kTimeMark:
                break;
            case Format::kChangeBlock: {
                const DWORD count = in.U8();
                int bitPos = 0;
                for (DWORD i = 0; i < count; ++i)
                {
                    // The index is checked before use, since the width of the value that follows
                    // comes from the definition it names.
                    const std::size_t at = checked(in.Bits(m_indexBits, bitPos));
                    const Definition& definition = *m_definitions[at];
                    DWORD value = 0;
                    if (definition.bits == 32)
                    {
                        const DWORD low = in.Bits(16, bitPos);
                        value = low | in.Bits(16, bitPos) << 16;
                    }
                    else
                    {
                        value = in.Bits(definition.bits, bitPos);
                    }
                    // Called for variables nobody requested too; their bits had to be read anyway
                    // to reach the next value.
                    SetValue(at, value, t);
                }
                buffer.bytePos = in.Position();
                buffer.bitPos = bitPos;
                m_previous = t;
                continue;
            }
            case Format::kMessageText:
                index(messageBytes);
                in.SkipText();
                break;
            case Format::kValueChange: {
                const std::size_t at = checked(index(indexBytes));
                DWORD value = 0;
                // Low byte first, in as many bytes as the type needs: a 12-bit value takes 12 bits
                // in a change block but two bytes here.
                for (int i = 0; i < m_definitions[at]->bytes; ++i)
                    value |= in.U8() << (8 * i);
                SetValue(at, value, t);
                break;
            }
            case Format::kVariableDescription:
                index(indexBytes);
                in.SkipText();
                break;
            case Format::kInvalidRun: {
                const DWORD first = index(indexBytes);
                const DWORD count = index(indexBytes);
                // Both numbers have at most 16 bits, so the sum cannot overflow. The run covers
                // first up to first + count - 1; a count of 0 changes nothing.
                if (first + count > m_definitions.size())
                    throw Damaged{"an invalid run beyond the definitions"};
                for (DWORD i = first; i < first + count; ++i)
                    m_definitions[i]->Target().SetQuality(CPMaker::kQualityBad);
                break;
            }
            case Format::kAccessLevel:
                in.U8();
                break;
            case Format::kShiftRecipe:
            case Format::kDataFileEvent:
            case Format::kRecipeEvent: {
                // Two stored strings, or two bytes and a counted block: skipped, in the buffer
                // when they lie there, else by a seek.
                ULONGLONG skip = 0;
                if (kind == Format::kShiftRecipe)
                {
                    ULONGLONG at = in.Position();
                    for (int text = 0; text < 2; ++text)
                    {
                        Cursor length(buffer.data.data(), buffer.filled, static_cast<std::size_t>(at));
                        DWORD size = length.U8();
                        // Lengths below 255 take one byte, longer ones a marker and a wider
                        // number: 300 characters are stored as FF 2C 01 followed by the text.
                        if (size == 0xFF)
                        {
                            size = length.U16();
                            if (size == 0xFFFF)
                                size = length.U32();
                        }
                        at = length.Position() + static_cast<ULONGLONG>(size);
                        // Only the first text must end inside the buffer, because the second
                        // length is read right behind it. The second text may reach further; the
                        // seek below deals with that.
                        if (at > buffer.filled && text == 0)
                            throw Damaged{"a recipe name past the data"};
                    }
                    skip = at - in.Position();
                }
                else
                {
                    in.U16();
                    skip = in.U16();
                }
                const ULONGLONG target = buffer.fileOffset + in.Position() + skip;
                if (target > buffer.fileLength)
                    throw Damaged{"a block past the end of the file"};
                m_previous = t;
                if (in.Position() + skip <= buffer.filled)
                    buffer.bytePos = static_cast<std::size_t>(in.Position() + skip);
                else
                    reposition(target);
                continue;
            }
            case Format::kTimeOffset:
                in.U32();
                catchUp();
                return FileEnd::next;
            default:
                // The length of an unknown record cannot be told, so there is no way to find the
                // one after it.
                catchUp();
                return FileEnd::next;
            }
            buffer.bytePos = in.Position();
            m_previous = t;
        }
    }
    catch (const Damaged& damaged)
    {
        // bytePos moves only after a complete record, so the position logged is the start of the
        // broken one. Values of a change block read before the break stay set.
        Log(FormatString("Day archive file %s is damaged (%s at byte %llu): its rest is not replayed.",
                         file.GetFilePath().GetString(), damaged.what,
                         static_cast<unsigned long long>(buffer.fileOffset + buffer.bytePos)));
        catchUp();
        return FileEnd::next;
    }
}

ULONGLONG CDayFileRetrieval::ReadDefinitions(CFile& file, ULONGLONG offset, ULONGLONG fileLength)
{
    // Must come first: live variables still carry the previous block's scaling, and binding them
    // again now would lose their own.
    DropDefinitions();
    // Collected locally and moved to the member only after the whole block was read; a broken
    // block leaves no definitions in force.
    std::vector<std::unique_ptr<Definition>> definitions;
    ULONGLONG next = 0;
    try
    {
        file.Seek(static_cast<LONGLONG>(offset), CFile::begin);
        CArchive ar(&file, CArchive::load);
        CString text;
        ar >> text;
        if (m_version < Format::kWholeMessagesVersion)
            ar >> text;
        WORD count = 0;
        ar >> count;
        for (WORD i = 0; i < count; ++i)
        {
            auto definition = std::make_unique<Definition>();
            definition->temp = std::make_unique<CPMaker>();
            CPMaker& temp = *definition->temp;
            temp.SerializeForArchive(ar, m_version);
            // The file says whether a value is kept as the device's raw bits or as the
            // physical value in a float.
            definition->raw = temp.Flags.Compute != 0;
            if (definition->raw)
            {
                temp.Flags.Compute = 1;
                definition->bits = GetRawBitSize(temp.PMakerType);
                // Rounded up to 1, 2 or 4 bytes: 1 bit takes one byte, 12 bits two and 24 bits
                // four. A type without raw bits takes none.
                definition->bytes = definition->bits == 0    ? 0
                                    : definition->bits <= 8  ? 1
                                    : definition->bits <= 16 ? 2
                                                             : 4;
            }
            else
            {
                temp.PMakerType = kTypeInternal;
                temp.Flags.Compute = 0;
                definition->bits = 32;
                definition->bytes = 4;
            }
            temp.Flags.SmoothType = 1;
            temp.SetStoredQuality(CPMaker::kQualityBad);
            definitions.push_back(std::move(definition));
        }
        WORD messages = 0;
        ar >> messages;
        // The messages are decoded only to get past them; their count decides the width of message
        // indexes in later records.
        for (WORD i = 0; i < messages; ++i)
        {
            CErrorMessage message;
            message.SerializeForArchive(ar, m_version);
        }
        WORD further = 0;
        DWORD continuation = 0;
        ar >> further >> continuation;
        ar.Close();
        // The continuation must lie behind this block and inside the file. One pointing back could
        // make the reader go round the same records forever.
        if (continuation <= offset || continuation > fileLength)
            return 0;
        next = continuation;
        m_messageCount = messages;
    }
    catch (const CArchiveException&)
    {
        Log(FormatString("Day archive file %s: a definitions block cannot be read; its rest is not replayed.",
                         file.GetFilePath().GetString()));
        return 0;
    }
    m_definitions = std::move(definitions);
    m_indexBits = BitLength(m_definitions.size());
    // The new definitions hold no saved qualities yet, so an open gap must not be closed on them.
    m_gapOpen = FALSE;
    if (m_request.requested)
    {
        for (auto& definition : m_definitions)
        {
            CPMaker* live = m_request.requested->FindByName(definition->temp->GetNameText());
            if (!live)
                continue;
            // A name described twice keeps its first description.
            const bool taken = std::any_of(m_definitions.begin(), m_definitions.end(),
                                           [&](const auto& other) { return other->live == live; });
            // With two bindings of one variable, dropping them in list order would give it the
            // first description's scaling instead of its own: the second exchange would have taken
            // that scaling into the second description, and the last swap would bring it back.
            if (taken)
                continue;
            definition->live = live;
            ExchangeScaling(*live, *definition->temp);
        }
    }
    return next;
}

void CDayFileRetrieval::DropDefinitions()
{
    for (auto& definition : m_definitions)
        if (definition->live)
        {
            // The variable gets its own scaling back first and is then marked bad, so that the
            // last replayed value does not pass for a current one.
            ExchangeScaling(*definition->live, *definition->temp);
            definition->live->SetQuality(CPMaker::kQualityBad);
            definition->live = nullptr;
        }
    m_definitions.clear();
}

void CDayFileRetrieval::InvalidateDefined()
{
    // Called at a run start and a run stop: values from before it do not count as valid
    // afterwards, until new ones are recorded.
    for (auto& definition : m_definitions)
        definition->Target().SetQuality(CPMaker::kQualityBad);
}

void CDayFileRetrieval::SetValue(std::size_t index, DWORD bits, LONGLONG time)
{
    Definition& definition = *m_definitions[index];
    if (!definition.live)
        return; // a variable nobody asked for: lost with the description
    CPMaker& variable = *definition.live;
    DWORD raw = bits;
    int width = definition.bytes;
    if (!definition.raw)
    {
        const float value = std::bit_cast<float>(bits);
        // A float that is infinite or not a number makes the variable bad and removes its restored
        // time, so no earlier time stays listed for it.
        if (!std::isfinite(value))
        {
            variable.SetQuality(CPMaker::kQualityBad);
            if (m_request.restoredTimes)
                m_request.restoredTimes->erase(&variable);
            return;
        }
        // A physical value for a variable of whole numbers is converted; for a float variable the
        // bits are passed on unchanged.
        if (!variable.IsFloatType())
            raw = static_cast<DWORD>(FloatToLong(value));
        width = 4;
    }
    // Low byte first, so a narrower type finds its value in the leading bytes: -5 becomes FB FF FF
    // FF, and the first two bytes are still -5 in 16 bits.
    BYTE bytes[4] = {static_cast<BYTE>(raw), static_cast<BYTE>(raw >> 8), static_cast<BYTE>(raw >> 16),
                     static_cast<BYTE>(raw >> 24)};
    // Taken from the type in force now, which the exchange set from the file's description. The
    // array holds four bytes, so a wider type is left untouched.
    const int readWidth = GetRawWidth(variable.PMakerType);
    if (readWidth <= 0 || readWidth > 4 || width < 0)
        return;
    CArchiveRecordReader reader(bytes, static_cast<std::size_t>(readWidth));
    variable.ReadRawValue(reader);
    variable.SetQuality(CPMaker::kQualityGood);
    if (m_request.restoredTimes)
        (*m_request.restoredTimes)[&variable] = time;
}

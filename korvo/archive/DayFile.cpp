// The day archive file: the archive lists, the file's records, the buffer and its bit-packed
// change blocks, and the flushing rules.
#include "korvo/archive/DayFile.h"

#include "korvo/model/ArchiveValueRecord.h"
#include "korvo/model/ErrorMessage.h"
#include "korvo/model/MainFrameState.h"
#include "korvo/model/PMArchSimple.h"
#include "korvo/model/PMaker.h"
#include "korvo/model/RawDataType.h"
#include "korvo/model/RunCycleState.h"
#include "korvo/util/ProgramLog.h"

#include "platform/base/Archive.h"
#include "platform/base/File.h"
#include "platform/base/FileAt.h"
#include "platform/base/FileSystem.h"
#include "platform/base/MemFile.h"
#include "platform/base/Path.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

namespace
{
// How many variables ahead an archive pass asks for the memory it will read.
constexpr std::size_t kPrefetchDistance = 8;

void Log(const CString& line)
{
    // The log can be absent; the line is then dropped without a sign, so nothing may depend on it
    // having been kept.
    if (CLogErrorArray* log = GetProgramLog())
        log->AddError(line);
}

CString MessageText(UINT id)
{
    CString text;
    // A text that cannot be loaded gives way to one that names its number, so a failure still
    // leaves a line that can be traced.
    if (!text.LoadString(id))
        text = FormatString("Day archive file: message %u.", id);
    return text;
}

// Low byte first, and what lies above 16 bits is dropped: 0x12345 goes out as 45 23.
void PutWord(std::vector<BYTE>& out, DWORD value)
{
    out.push_back(static_cast<BYTE>(value));
    out.push_back(static_cast<BYTE>(value >> 8));
}

// The low word goes first, so 0x01020304 becomes 04 03 02 01, the order in which ReadDayFileShift
// puts its numbers together again.
void PutDword(std::vector<BYTE>& out, DWORD value)
{
    PutWord(out, value & 0xFFFF);
    PutWord(out, value >> 16);
}

// The closing zero is the sole end mark here, and strlen needs a real pointer: callers replace a
// null text before they come here.
void PutText(std::vector<BYTE>& out, const char* text)
{
    const std::size_t length = std::strlen(text);
    out.insert(out.end(), text, text + length);
    out.push_back(0);
}

// The object archive's string form: a length byte below 255, else 255 and a 16-bit length
// below 65535, else 255, 65535 and a 32-bit length; the characters without a zero.
void PutArchiveString(std::vector<BYTE>& out, const CString& text)
{
    const std::size_t length = static_cast<std::size_t>(text.GetLength());
    if (length < 255)
    {
        out.push_back(static_cast<BYTE>(length));
    }
    else
    {
        out.push_back(255);
        // A length of 300 goes out as FF 2C 01. Exactly 65535 already takes the 32-bit form,
        // because FFFF in the 16-bit place is the sign that a longer number follows.
        if (length < 0xFFFF)
        {
            PutWord(out, static_cast<DWORD>(length));
        }
        else
        {
            PutWord(out, 0xFFFF);
            PutDword(out, static_cast<DWORD>(length));
        }
    }
    out.insert(out.end(), text.GetString(), text.GetString() + length);
}

// The 32-bit form of a calendar second in the file's header.
DWORD FileSeconds(LONGLONG seconds)
{
    // A negative second becomes 0 and one past 4294967295 stays at that number; a plain cast would
    // wrap both to some unrelated time.
    return static_cast<DWORD>(std::clamp<LONGLONG>(seconds, 0, 0xFFFFFFFFLL));
}

// The raw values' widths by type code, asked of the type table once: a pass asks it for every
// value.
const std::array<BYTE, 256> g_rawBitSizes = [] {
    // The table has an entry for all 256 codes, so a one-byte type code can index it without a
    // range check. It is filled before the program's main part runs, so what GetRawBitSize reads
    // must be ready by then.
    std::array<BYTE, 256> sizes{};
    for (int code = 0; code < 256; ++code)
        sizes[static_cast<std::size_t>(code)] = static_cast<BYTE>(GetRawBitSize(static_cast<BYTE>(code)));
    return sizes;
}();

// The value writers and the variable table of WriteShiftStart ask this same test. If one of them
// decided otherwise, the flag in the table and the width of the entries would disagree and a
// reader would lose its place in the bits.
bool IsRaw(const CPMaker& variable)
{
    return variable.Flags.SmoothType == 1;
}

// The physical value as the file keeps it: a 32-bit float (a long converted).
DWORD PhysicalBits(CPMaker& variable)
{
    // A float holds 24 significant bits, so a large whole number loses its last digits: 16777217
    // is kept as 16777216.
    const float value = variable.IsFloatType() ? variable.GetFloat() : static_cast<float>(variable.GetLong());
    return std::bit_cast<DWORD>(value);
}

DWORD RawBits(CPMaker& variable)
{
    // The cached raw value may be out of date; it is brought up to date before it is read. The
    // short way in RecordValue tests the same bit so that it can leave this step out.
    if (variable.GetCacheBits() & CPMaker::kCacheRefresh)
        variable.UpdateRawValue();
    return variable.GetRawValue();
}

} // namespace

bool CDayFile::IsDatabaseArchived(const CPMaker& variable) const
{
    // The StoreOdbc flag stays set on a variable whose name is too long, so the flag alone is not
    // enough: code that queues for the database has to ask here.
    return variable.Flags.StoreOdbc != 0 && !m_nameTooLong.contains(&variable);
}

CDayFile::CDayFile() = default;
CDayFile::~CDayFile() = default;

// ---- the run

void CDayFile::StartRun(const DayFileRunOptions& options, const ArchiveRecordOptions& recordOptions,
                        const DayFileDocument* document, ArchiveQueue* writer)
{
    // The file of an earlier run is let go before the state is reset. After this the day file
    // stays inactive until SetShift names a path. The document is kept by pointer and asked again
    // at later shift starts and data-file events, so it must outlive them; null is allowed.
    ReleaseFile();
    m_options = options;
    m_document = document;
    m_records.Start(options.database, recordOptions, writer);
    m_active = FALSE;
    m_started = FALSE;
    m_failed = FALSE;
    m_fullRecord = FALSE;
    m_reRecordEvents = FALSE;
    // WriteBits ORs into the buffer, so it has to start as zeros; old bits would show through in
    // the first block.
    m_buffer.fill(0);
    m_bytePos = 0;
    m_bitPos = 0;
}

void CDayFile::StopRun()
{
    // The order matters: the held values go out before the stop mark, the record side is flushed
    // before it is stopped, and the file is released at the end, since ReleaseFile writes nothing
    // of what the buffer still holds.
    FlushArchiveBuffers();
    WriteRunMark(FALSE);
    m_records.FlushFileArchive();
    m_records.FlushEventRecords();
    m_records.Stop();
    m_active = FALSE;
    ReleaseFile();
}

// ---- lists

void CDayFile::BuildArchiveLists(const std::vector<CPMaker*>& variables,
                                 const std::vector<CErrorMessage*>& definitions, int groupCount)
{
    // A variable's position in m_archived is the number that stands for it in the file. A rebuild
    // can change these numbers and their width in bits, so what was encoded with the old list must
    // be flushed first, and a new shift start must put the new table in the file before more
    // values follow.
    const BOOL grouping = m_records.GetOptions().groupArchiving;
    m_archived.clear();
    m_archived.reserve(variables.size());
    m_archiveIndex.clear();
    m_groupIndex.clear();
    // Without group archiving the list of groups stays empty, and a negative count is taken as
    // none.
    m_groups.assign(grouping ? static_cast<std::size_t>(std::max(groupCount, 0)) : 0, {});
    m_firstDatabaseIndex = -1;
    m_nameTooLong.clear();
    for (CPMaker* variable : variables)
    {
        // Either flag earns a place in the list. A variable meant for the database alone therefore
        // also takes an index and a line in the file's table, though RecordAnyValue writes no
        // value entry for it.
        if (!variable->Flags.Store && !variable->Flags.StoreOdbc)
            continue;
        if (variable->Flags.StoreOdbc && std::strlen(variable->GetNameText()) > ArchiveRecord::kMaxName)
        {
            // A name is never cut: the variable stays out of database archiving.
            m_nameTooLong.insert(variable);
            Log(FormatString("The variable %s is left out of database archiving: its name is longer than %d "
                             "bytes.",
                             variable->GetNameText(), static_cast<int>(ArchiveRecord::kMaxName)));
        }
        const int index = static_cast<int>(m_archived.size());
        if (IsDatabaseArchived(*variable))
        {
            if (m_firstDatabaseIndex == -1)
                m_firstDatabaseIndex = index;
            const CPMArchSimple* archive = variable->GetArchive();
            const int group = archive ? archive->ArchTableNum : 0;
            if (grouping && group < static_cast<int>(m_groups.size()))
            {
                // Group and position share one number, the group in the top 8 bits and the
                // position in the low 24: position 5 of group 2 is 0x02000005. GetArchiveGroup
                // shifts the group out again.
                const LONG position = static_cast<LONG>(m_groups[group].size()) & 0xFFFFFF;
                m_groupIndex[variable->GetNameText()] =
                    static_cast<LONG>(static_cast<DWORD>(group) << 24) | position;
                m_groups[group].push_back(variable);
            }
        }
        m_archived.push_back(variable);
        // The index is kept in the variable's archive block where there is one, else in the map.
        // GetArchiveIndex looks in the same place by the same test, so the two must change
        // together.
        if (CPMArchSimple* archive = variable->GetArchive())
            archive->m_archiveIndex = index;
        else
            m_archiveIndex[variable] = index;
        // Written in the first pass.
        variable->ForceArchiveRecord();
    }
    const int count = static_cast<int>(m_archived.size());
    // Over the limit the lists are still built, since the database side works from them;
    // OpenDayFile and ResumeDayFile ask m_usable and leave the file alone.
    m_usable = count <= kMaxArchived;
    if (!m_usable)
        Log(FormatString(
            "Day archive file: %d variables are archived, more than the file can count (%d); no day "
            "archive file is written, database archiving goes on.",
            count, kMaxArchived));
    m_indexHint = 0;
    // The width is taken from the count, not from the highest index: 255 variables need 8 bits,
    // 256 need 9. The count itself thus fits too, which a run of invalid values over the whole
    // list needs for its length. An empty list still gets 1 bit.
    m_indexBits = count > 0 ? static_cast<int>(std::bit_width(static_cast<unsigned>(count))) : 1;

    // Message definitions keep their event times across a rebuild.
    std::unordered_map<const CErrorMessage*, MessageState> old = std::move(m_messages);
    // A map that was moved from is in no stated condition; clearing it makes it surely empty
    // before it is filled again.
    m_messages.clear();
    m_recorded.clear();
    for (CErrorMessage* definition : definitions)
    {
        if (!(definition->m_flags & CErrorMessage::kFlagArchive))
            continue;
        MessageState state;
        // The old map is searched by the definition's address, so times carry over for the same
        // object alone; the entries of definitions that are no longer listed go away with the old
        // map.
        if (auto it = old.find(definition); it != old.end())
        {
            state.eventTime = it->second.eventTime;
            state.counter = it->second.counter;
        }
        // The position in m_recorded is the message's number in the file, in step with the order
        // in which WriteShiftStart lists the definitions.
        state.index = static_cast<int>(m_recorded.size());
        m_messages[definition] = state;
        m_recorded.push_back(definition);
    }

    std::vector<int> sizes;
    for (const auto& group : m_groups)
        sizes.push_back(static_cast<int>(group.size()));
    m_records.SetGroupSizes(std::move(sizes));
}

void CDayFile::BuildFileArchiveList(const std::vector<CPMaker*>& variables)
{
    // This list is independent of m_archived: a variable may stand in both, and building one
    // leaves the other as it was.
    m_fileArchived.clear();
    for (CPMaker* variable : variables)
        if (variable->Flags.StoreWithTime)
            m_fileArchived.push_back(variable);
}

void CDayFile::ClearArchiveLists()
{
    // The archive blocks outlive the list, so their indexes are taken back first. This goes
    // through the pointers in m_archived, so the variables must still exist. The message states
    // are left in place, which lets the next BuildArchiveLists carry the event times over.
    for (CPMaker* variable : m_archived)
        if (CPMArchSimple* archive = variable->GetArchive())
            archive->m_archiveIndex = -1;
    m_archived.clear();
    m_archiveIndex.clear();
    m_groups.clear();
    m_groupIndex.clear();
    m_recorded.clear();
    m_nameTooLong.clear();
    m_firstDatabaseIndex = -1;
    m_indexHint = 0;
    m_records.SetGroupSizes({});
}

int CDayFile::GetArchiveGroup(const CPMaker& variable) const
{
    // A name in no group gives -1. The cast to unsigned comes before the shift so that the top
    // byte comes out as a plain number from 0 up.
    const LONG index = GetGroupIndex(variable.GetNameText());
    return index < 0 ? -1 : static_cast<int>(static_cast<DWORD>(index) >> 24);
}

LONG CDayFile::GetGroupIndex(const char* name) const
{
    auto it = m_groupIndex.find(name);
    return it == m_groupIndex.end() ? -1 : it->second;
}

inline std::size_t CDayFile::TakeHint()
{
    // A pass goes on in this order: the variable a few places on is asked for now.
    const std::size_t index = m_indexHint++;
    // Near the end there is nothing left to ask for: in a list of 20, index 11 asks for variable
    // 19 and index 12 for none. The caller must have checked that the hint lies inside the list.
    if (index + kPrefetchDistance < m_archived.size())
        m_archived[index + kPrefetchDistance]->PrefetchForArchive();
    return index;
}

inline int CDayFile::IndexOf(const CPMaker& variable)
{
    // The archive pass goes through the variables in archive-index order: the one after the
    // last is the likely one, found without touching the variable.
    if (m_indexHint < m_archived.size() && m_archived[m_indexHint] == &variable)
        return static_cast<int>(TakeHint());
    // A pass that skips variables misses the hint once. The lookup then sets the hint behind the
    // variable found, so the next one in order is met at once again. A variable outside the list
    // leaves the hint where it was.
    const int index = GetArchiveIndex(variable);
    if (index >= 0)
        m_indexHint = static_cast<std::size_t>(index) + 1;
    return index;
}

int CDayFile::GetArchiveIndex(const CPMaker& variable) const
{
    // The archive block keeps the index; a variable without one is looked up.
    if (const CPMArchSimple* archive = variable.GetArchive())
    {
        // The number in the block counts only if the list holds this very variable at that place.
        // One left over from another list fails the range or the pointer test and gives -1 instead
        // of a neighbour's index.
        const LONG index = archive->m_archiveIndex;
        return index >= 0 && static_cast<std::size_t>(index) < m_archived.size() &&
                       m_archived[static_cast<std::size_t>(index)] == &variable
                   ? index
                   : -1;
    }
    auto it = m_archiveIndex.find(&variable);
    return it == m_archiveIndex.end() ? -1 : it->second;
}

CDayFile::MessageState* CDayFile::FindMessage(const CErrorMessage& definition)
{
    // A definition without the archive flag has no state, and null is the answer for it. The
    // pointer leads into m_messages and must not be kept over a rebuild of the lists.
    auto it = m_messages.find(&definition);
    return it == m_messages.end() ? nullptr : &it->second;
}

// ---- the file of a shift

BOOL CDayFile::ReadDayFileShift(const char* path, LONGLONG& dayBase, LONGLONG& shiftEnd)
{
    // The 15 bytes are the seven of the mark (three letters, three version digits, a zero) and two
    // 32-bit times at 7 and 11, as OpenDayFile writes them. The sharing mode lets a file be read
    // that a running archive holds for writing. On failure neither result is touched.
    CFile file;
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyNone))
        return FALSE;
    BYTE header[15] = {};
    try
    {
        UINT done = 0;
        // One read may bring fewer bytes than asked for, so the rest is asked for again; a read of
        // nothing means the file is shorter than its header.
        while (done < sizeof header)
        {
            const UINT read = file.Read(header + done, sizeof header - done);
            if (read == 0)
                return FALSE;
            done += read;
        }
    }
    catch (const CFileException&)
    {
        return FALSE;
    }
    if (std::memcmp(header, "KAF", 3) != 0 || header[6] != 0)
        return FALSE;
    // The bytes are widened before they are shifted, so the top one cannot turn into a sign:
    // 0x80000000 comes back as 2147483648, not as a negative second.
    const auto dword = [&](int at) {
        return static_cast<DWORD>(header[at]) | static_cast<DWORD>(header[at + 1]) << 8 |
               static_cast<DWORD>(header[at + 2]) << 16 | static_cast<DWORD>(header[at + 3]) << 24;
    };
    dayBase = dword(7);
    shiftEnd = dword(11);
    return TRUE;
}

CString CDayFile::ComposeDayFilePath(const char* folder, int year, int month, int day, int shift)
{
    // The month counts from 0, day and shift are printed as given: month 0 becomes 01 and day 9
    // becomes 09, and the shift number is the file's extension.
    return FormatString("%s\\%d%02d%02d.%d", folder, year, month + 1, day, shift);
}

void CDayFile::SetShift(const CString& path, LONGLONG dayBase, LONGLONG shiftEnd, LONGLONG dayEnd)
{
    // The old file is let go while m_path still names it. Nothing is flushed here and BeginDayFile
    // empties the buffer, so the records of the old shift must have been flushed before this call.
    ReleaseFile();
    m_path = path;
    m_dayBase = dayBase;
    m_shiftEnd = shiftEnd;
    m_dayEnd = dayEnd;
    // A new shift gets a new chance: this ends the state that SetFailed left behind.
    m_failed = FALSE;
    m_active = TRUE;
    m_started = FALSE;
    m_clockBehind = false;
    m_stoppedByFailure = false;
    m_lastFailure.Empty();
}

void CDayFile::SetFailed()
{
    // Unlike Stop, this bars the way back: ResumeDayFile refuses while m_failed is set, until
    // SetShift or StartRun clears it.
    m_failed = TRUE;
    m_active = FALSE;
    ReleaseFile();
}

void CDayFile::Stop(UINT messageId, const CString& detail)
{
    // The detail, where there is one, takes the place of the path in the line.
    CString line = MessageText(messageId);
    if (!detail.IsEmpty())
        line += " " + detail;
    else if (!m_path.IsEmpty())
        line += " (" + DisplayPath(m_path.GetString()) + ")";
    // ResumeDayFile sets m_quiet during its attempts, so a file that stays out of reach is
    // reported once and not again at each new try.
    if (!m_quiet)
    {
        Log(line);
        m_lastFailure = line;
    }
    // Let go, so that the next attempt opens the file afresh (or finds it gone).
    ReleaseFile();
    m_active = FALSE;
    // This is what lets WriteTimeMark try again later. The buffer is not emptied here, so the
    // records in it can still follow once the file is back.
    m_stoppedByFailure = true;
}

BOOL CDayFile::ResumeDayFile()
{
    // Only a file that Stop has closed is taken up again, not one that SetFailed ended or that was
    // never started.
    if (m_failed || !m_options.dayFile || !m_usable || m_active || !m_stoppedByFailure)
        return FALSE;
    m_quiet = true;
    // Set ahead of the attempt, because the steps below report failure by clearing it through
    // Stop; what it holds at the end decides the outcome.
    m_active = TRUE;
    // The held records belong to the file as it was: they follow it when it is there again.
    // A file that is gone from a folder that is there cannot take them (its reader would
    // meet them before any shift start): they are dropped, and the file begins anew.
    if (m_bytePos > 0 || m_bitPos > 0)
    {
        // A byte begun but not full is counted in, since the append below takes whole bytes up to
        // m_bytePos.
        PadToByte();
        CFileStatus status;
        const std::string_view path = m_path.View();
        const std::size_t slash = path.rfind('\\');
        const CString folder =
            slash == std::string_view::npos ? CString() : m_path.Left(static_cast<int>(slash));
        // A path without a backslash has no folder to ask; it gets the value for a failed query,
        // and so the file does not count as gone.
        const DWORD folderAttributes =
            folder.IsEmpty() ? INVALID_FILE_ATTRIBUTES : ::GetFileAttributes(folder);
        // Both halves are needed. A missing file in a folder that cannot be found either may mean
        // that the drive or share is away for a while, and the records are then worth keeping.
        const bool fileGone = !CFile::GetStatus(m_path, status) &&
                              folderAttributes != INVALID_FILE_ATTRIBUTES &&
                              (folderAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        if (fileGone || AppendToFile(m_buffer.data(), m_bytePos))
        {
            if (fileGone)
                Log(FormatString("The day archive file %s is gone: %u bytes of its records are dropped.",
                                 DisplayPath(m_path.GetString()).GetString(),
                                 static_cast<unsigned>(m_bytePos)));
            m_buffer.fill(0);
            m_bytePos = 0;
            m_bitPos = 0;
        }
        else
        {
            // The buffer stays as it is for the next attempt.
            m_active = FALSE;
        }
    }
    // The shift start repeats the variable table, so a reader has the right one for the values
    // that follow. With FALSE no database start records are queued, for the shift itself is not
    // new.
    if (m_active && OpenDayFile())
    {
        BeginDayFile();
        WriteShiftStart(FALSE);
        WriteAccessLevel();
    }
    m_quiet = false;
    // Opening, the opening record or the shift start may each have stopped the file again, so
    // success is read from m_active and not from the calls.
    if (!m_active)
    {
        m_stoppedByFailure = true;
        return FALSE;
    }
    m_stoppedByFailure = false;
    Log(FormatString("The day archive file is written again (%s).",
                     DisplayPath(m_path.GetString()).GetString()));
    return TRUE;
}

BOOL CDayFile::StartDayFile(BOOL newFile)
{
    // The result of opening is not used here: the later steps ask for the file side themselves,
    // and WriteShiftStart has work for the database even without a file. The order is the one in
    // the file: opening record, shift start, run mark, access level.
    OpenDayFile();
    BeginDayFile();
    WriteShiftStart(newFile);
    WriteRunMark(TRUE);
    WriteAccessLevel();
    return FileSide() ? TRUE : FALSE;
}

BOOL CDayFile::OpenDayFile()
{
    if (m_failed || !m_options.dayFile || !m_usable)
        return FALSE;
    CFileStatus status;
    // A file that is there already is continued, not written anew, as after a restart within the
    // same shift.
    if (CFile::GetStatus(m_path, status))
    {
        // Held from now on; a file that cannot be held says so at its first record.
        HoldFile();
        m_started = TRUE;
        return TRUE;
    }
    // A file held but gone from its folder is let go: the new one takes its place.
    ReleaseFile();
    // The name fields go out at the size of the struct's own array; if that size changed, the
    // file's layout would change with it, so the build stops here instead.
    static_assert(AccessLevelRecord::kNameSize == DayFileFormat::kLevelNameSize);
    std::vector<BYTE> header;
    header.reserve(kHeaderSize);
    // The version is padded to three digits so that the numbers behind the mark keep their places,
    // on which ReadDayFileShift relies.
    const CString mark = FormatString("%s%03d", DayFileFormat::kMark, kFormatVersion);
    PutText(header, mark);
    PutDword(header, FileSeconds(m_dayBase));
    PutDword(header, FileSeconds(m_shiftEnd));
    const CMainFrameState& state = GetMainFrameState();
    for (int i = 0; i < kLevelNameCount; ++i)
    {
        const char* name = state.m_levelRecords[i].name;
        // At most one byte less than the field is taken, and the field starts as zeros: the stored
        // name ends with a zero even if the source has none, and no leftover memory gets into the
        // file.
        const std::size_t length = strnlen(name, AccessLevelRecord::kNameSize - 1);
        BYTE field[AccessLevelRecord::kNameSize] = {};
        std::memcpy(field, name, length);
        header.insert(header.end(), field, field + sizeof field);
    }
    auto file = std::make_unique<CFile>();
    CFileException error;
    // The archives are the user's own.
    file->SetCreateMode(0600);
    if (!file->Open(m_path, CFile::modeCreate | CFile::modeReadWrite | CFile::shareDenyWrite, &error))
    {
        char text[512] = {};
        error.GetErrorMessage(text, sizeof text);
        Stop(kCreateFailedId, text);
        return FALSE;
    }
    try
    {
        WriteFileAt(*file, 0, header.data(), static_cast<UINT>(header.size()));
        // The file becomes the held one only after its header is completely written, so m_file
        // cannot point at a half header.
        m_file = std::move(file);
        m_fileEnd = header.size();
    }
    catch (const CFileException& e)
    {
        // A file with half a header is removed: the next attempt would find it present, take it
        // for a started one and append records to it.
        file->Abort();
        CFile::Remove(m_path);
        char text[512] = {};
        e.GetErrorMessage(text, sizeof text);
        Stop(kCreateFailedId, text);
        return FALSE;
    }
    m_started = TRUE;
    return TRUE;
}

bool CDayFile::HoldFile()
{
    if (m_file)
    {
        // A file removed while held would swallow every record unseen: it counts as one that
        // cannot be written, as it did when each flush opened it by its name. Asked once a
        // cycle second: an archive pass flushes every 2000 bytes, and asking the system at
        // each flush cost as much as the writes.
        const LONG now = GetCurrentCycleTime();
        if (now == m_removalCheckedAt)
            return true;
        m_removalCheckedAt = now;
        if (!IsFileRemoved(*m_file))
            return true;
        // The held handle leads to a file no longer in its folder. The opening below does not
        // create, so a removed file gives false here and it is for OpenDayFile to make a new one.
        ReleaseFile();
    }
    auto file = std::make_unique<CFile>();
    if (!file->Open(m_path, CFile::modeReadWrite | CFile::shareDenyWrite))
        return false;
    try
    {
        // Records are written at a position of our own, and the length found now is where the next
        // one goes. Without it the file is not taken.
        m_fileEnd = file->GetLength();
    }
    catch (const CFileException&)
    {
        return false;
    }
    m_file = std::move(file);
    return true;
}

void CDayFile::ReleaseFile()
{
    // Abort closes without throwing, so this can run inside the handling of another failure. The
    // buffer is left alone.
    if (m_file)
        m_file->Abort();
    m_file.reset();
    m_fileEnd = 0;
    // No real second has this value, so a newly held file is asked about its removal at the next
    // call instead of waiting out the second.
    m_removalCheckedAt = -1;
}

bool CDayFile::AppendToFile(const BYTE* data, std::size_t size)
{
    if (!HoldFile())
        return false;
    try
    {
        // The end moves on only after the whole write has succeeded. After a failure it still
        // marks the last complete record, and that is where the file is cut. The release then
        // makes the next attempt read the length afresh.
        WriteFileAt(*m_file, m_fileEnd, data, static_cast<UINT>(size));
        m_fileEnd += size;
        return true;
    }
    catch (const CFileException&)
    {
        // A part written is cut off again: the file never ends inside a record.
        try
        {
            m_file->SetLength(m_fileEnd);
        }
        catch (const CFileException&)
        {}
        ReleaseFile();
        return false;
    }
}

std::vector<BYTE> CDayFile::TimeWord(BYTE type, DWORD value) const
{
    // The head of a record: its type and a value, mostly the second of the day, for the day marker
    // the day number.
    std::vector<BYTE> word(DayFileFormat::kTimeWordSize);
    DayFileFormat::PutTimeWord(word.data(), type, value);
    return word;
}

void CDayFile::PutTimeWord(std::size_t at, BYTE type, DWORD value)
{
    DayFileFormat::PutTimeWord(m_buffer.data() + at, type, value);
}

void CDayFile::PutIndex(std::vector<BYTE>& record, DWORD index) const
{
    // Up to 255 variables an index takes one byte, from 256 on it takes two. WriteRunFields
    // follows the same rule and must stay in step with it.
    if (m_indexBits < 9)
        record.push_back(static_cast<BYTE>(index));
    else
        PutWord(record, index);
}

void CDayFile::PutMessageIndex(std::vector<BYTE>& record, int index) const
{
    // The same border as for variables, but counted on the list of messages, so the two widths may
    // differ within one file.
    if (m_recorded.size() < 256)
        record.push_back(static_cast<BYTE>(index));
    else
        PutWord(record, static_cast<DWORD>(index));
}

DWORD CDayFile::RecordSecond() const
{
    // The second comes from the last UpdateDayFileTimeBase or BeginDayFile, not from the clock, so
    // records written between two updates carry the same time.
    return m_secondOfDay & DayFileFormat::kTimeValueMask;
}

void CDayFile::BeginDayFile()
{
    if (m_failed || !m_options.dayFile)
        return;
    // A clock before the start of the day counts as the start itself; the differences below would
    // otherwise be negative and wrap when made unsigned.
    const LONGLONG t = std::max<LONGLONG>(GetCurrentCycleTime(), m_dayBase);
    m_lastTimeMark = t;
    // The next full minute after now: 125 gives 180, and 120 gives 180 too, not itself.
    m_nextMinuteMark = (t / 60 + 1) * 60;
    // Whatever the buffer held is dropped here. A caller that still wants it must write it first,
    // as ResumeDayFile does.
    m_buffer.fill(0);
    m_bytePos = 0;
    m_bitPos = 0;
    m_runPending = FALSE;
    m_blockCount = 0;
    // 90000 seconds after the day base are day 1 and second 3600.
    m_dayNumber = static_cast<DWORD>((t - m_dayBase) / 86400);
    m_secondOfDay = static_cast<DWORD>((t - m_dayBase) % 86400);
    if (!FileSide())
        return;
    // The day marker goes first because the records after it carry just the second within a day.
    std::vector<BYTE> records = TimeWord(kDayMarker, m_dayNumber);
    const std::vector<BYTE> opened = TimeWord(kFileOpened, RecordSecond());
    records.insert(records.end(), opened.begin(), opened.end());
    PutWord(records, kFormatVersion);
    if (AppendToFile(records.data(), records.size()))
        return;
    // The file may have vanished since it was opened. Opening once more creates it again if need
    // be, and the same records get a second try.
    if (OpenDayFile() && AppendToFile(records.data(), records.size()))
        return;
    // OpenDayFile may have stopped the file already, with its own reason; a second line would only
    // hide that one.
    if (m_active)
        Stop(kFileOpenedFailedId);
}

void CDayFile::WriteShiftStart(BOOL newFile)
{
    if (m_failed)
        return;
    // Texts are written at a message's first event after a shift start, so the marks are taken
    // back here, also when there is no file side at the moment.
    for (auto& [definition, state] : m_messages)
        state.textWritten = FALSE;
    if (FileSide())
    {
        // Values still in the buffer were encoded with the indexes of the table before this one,
        // so they must stand ahead of the new table.
        FlushDayFile();
        // The flush may have stopped the file, and the block below is written through m_file
        // directly, so it must be held at this point.
        if (!FileSide() || !HoldFile())
        {
            if (m_active)
                Stop(kShiftStartFailedId);
        }
        else
        {
            // The block up to its end offset, and the page list after it, each written by an
            // object archive of its own (the strings before the page list take no index).
            std::vector<BYTE> block = TimeWord(kShiftStart, RecordSecond());
            PutArchiveString(block, m_document ? m_document->GetProjectPath() : CString());
            PutWord(block, static_cast<DWORD>(m_archived.size()));
            for (CPMaker* variable : m_archived)
            {
                PutArchiveString(block, variable->GetNameText());
                PutArchiveString(block, variable->GetText(kTextComment));
                block.push_back(variable->PMakerType);
                // 1 exactly when the values are written as raw bits, so that a reader
                // never loses step.
                block.push_back(IsRaw(*variable) ? 1 : 0);
                PutDword(block, std::bit_cast<DWORD>(variable->Compk));
                PutDword(block, std::bit_cast<DWORD>(variable->Compq));
                block.push_back(static_cast<BYTE>(variable->Flags.ConstType));
            }
            PutWord(block, static_cast<DWORD>(m_recorded.size()));
            for (CErrorMessage* definition : m_recorded)
            {
                PutWord(block, definition->m_groupMask);
                block.push_back(definition->m_kind);
                block.push_back(static_cast<BYTE>(definition->GetEventClass()));
            }
            const BOOL pageList = m_document ? m_document->GetPageListOption() : FALSE;
            PutWord(block, pageList ? 1 : 0);
            std::vector<BYTE> pages;
            if (pageList)
            {
                CMemFile memory;
                {
                    // The archive has a buffer of its own: it is closed, and its scope ended,
                    // before the memory behind it is read.
                    CArchive ar(&memory, CArchive::store);
                    m_document->WritePageList(ar);
                    ar.Close();
                }
                pages.assign(memory.GetData(), memory.GetData() + memory.GetLength());
            }
            const ULONGLONG start = m_fileEnd;
            try
            {
                // The offset of the first byte behind the page list, where the 4 stands for the
                // offset itself: a start of 1000, a block of 500 and pages of 200 give 1704. A
                // reader can jump over the page list with it.
                const ULONGLONG end = start + block.size() + 4 + pages.size();
                PutDword(block, FileSeconds(static_cast<LONGLONG>(end)));
                block.insert(block.end(), pages.begin(), pages.end());
                // The data-file event and the recipe in force follow the block.
                std::vector<BYTE> after = TimeWord(kDataFileEvent, RecordSecond());
                const CString dataFile = m_document ? m_document->GetDataFilePath() : CString();
                PutWord(after, 0);
                // The length includes the closing zero: a path of 10 characters is stored with 11,
                // and an empty one with 1.
                PutWord(after, static_cast<DWORD>(dataFile.GetLength() + 1));
                PutText(after, dataFile);
                CString recipe;
                CString variant;
                if (m_document && m_document->GetCurrentRecipe(recipe, variant))
                {
                    const std::vector<BYTE> word = TimeWord(kShiftRecipe, RecordSecond());
                    after.insert(after.end(), word.begin(), word.end());
                    PutArchiveString(after, recipe);
                    PutArchiveString(after, variant);
                }
                block.insert(block.end(), after.begin(), after.end());
                // Table, page list and the records behind them go out in one write, so that they
                // either all stand or are cut off together at the old end.
                WriteFileAt(*m_file, start, block.data(), static_cast<UINT>(block.size()));
                m_fileEnd = start + block.size();
            }
            catch (const CFileException&)
            {
                // A block written in part is cut off again.
                try
                {
                    if (start > 0)
                        m_file->SetLength(start);
                }
                catch (const CFileException&)
                {}
                Stop(kShiftStartFailedId);
            }
        }
    }
    // Without the full image a reader of the new file knows only the values that change.
    if (m_options.fullImageAfterHeader)
        m_fullRecord = TRUE;
    if (m_options.reRecordEvents)
        m_reRecordEvents = TRUE;
    // The database gets its start records whether or not the file could be written, and just for a
    // new shift file, not for one taken up again.
    if (newFile)
    {
        std::vector<CPMaker*> database;
        for (CPMaker* variable : m_archived)
            if (IsDatabaseArchived(*variable))
                database.push_back(variable);
        m_records.QueueStartRecords(database);
    }
}

void CDayFile::WriteRunMark(BOOL start)
{
    if (m_failed || !FileSide())
        return;
    // The mark goes straight to the file and not through the buffer, so the buffered records are
    // sent ahead of it to keep the order of time.
    FlushDayFile();
    const std::vector<BYTE> record = TimeWord(start ? kRunStart : kRunStop, RecordSecond());
    // The file side is asked a second time because the flush may have stopped the file.
    if (FileSide() && !AppendToFile(record.data(), record.size()))
        Stop(kRunMarkFailedId);
}

void CDayFile::WriteAccessLevel()
{
    if (m_failed || !FileSide())
        return;
    // Flushed first for the same reason as in WriteRunMark: this record does not pass through the
    // buffer.
    FlushDayFile();
    std::vector<BYTE> record = TimeWord(kAccessLevel, RecordSecond());
    record.push_back(static_cast<BYTE>(GetMainFrameState().m_accessLevel));
    if (FileSide() && !AppendToFile(record.data(), record.size()))
        Stop(kAccessLevelFailedId);
}

// ---- every cycle

void CDayFile::UpdateDayFileTimeBase()
{
    if (m_failed)
        return;
    // To be called before the records of a cycle, which take their second from here. It must not
    // run while a change block is open, since the day marker would land among the block's bits.
    LONGLONG t = GetCurrentCycleTime();
    if (t < m_dayBase)
    {
        // A clock set back before the shift's start: records keep the shift's start instead
        // of a time that would wrap.
        if (!m_clockBehind)
            Log(FormatString("Day archive file: the clock is %lld s before the start of the shift; records "
                             "keep the shift's start until it is reached.",
                             static_cast<long long>(m_dayBase - t)));
        m_clockBehind = true;
        t = m_dayBase;
    }
    else
    {
        m_clockBehind = false;
    }
    const DWORD days = static_cast<DWORD>((t - m_dayBase) / 86400);
    // Tested for a difference, not for a later day, so a clock set back over midnight writes a
    // marker as well.
    if (days != m_dayNumber)
    {
        m_dayNumber = days;
        if (FileSide())
            AppendRecord(TimeWord(kDayMarker, m_dayNumber));
    }
    // The remainder within the day, in step with the day number that the last marker gave.
    m_secondOfDay = static_cast<DWORD>(t - static_cast<LONGLONG>(m_dayNumber) * 86400 - m_dayBase);
}

// ---- the encoder

inline void CDayFile::WriteBits(std::uint64_t value, int count)
{
    // Bits are OR-ed into bytes that the last flush zeroed, least significant bit first: up
    // to 57 bits after up to 7 taken ones fit one little-endian 64-bit word.
    // The word is moved whole (one load and one store, not eight of each).
    BYTE* const at = m_buffer.data() + m_bytePos;
    std::uint64_t word = 0;
    // Eight bytes are read and written back from here on, however few bits are added, so the
    // buffer must reach that far past the current position.
    std::memcpy(&word, at, sizeof word);
    if constexpr (std::endian::native == std::endian::big)
        word = __builtin_bswap64(word);
    // Bits above the count are cut off; they would otherwise be OR-ed into the place of the next
    // value. The shift needs a count below 64.
    const std::uint64_t bits = value & ((std::uint64_t{1} << count) - 1);
    word |= bits << m_bitPos;
    if constexpr (std::endian::native == std::endian::big)
        word = __builtin_bswap64(word);
    std::memcpy(at, &word, sizeof word);
    // With 3 bits taken and 12 added the end is 15: one byte further, 7 bits taken.
    const unsigned end = static_cast<unsigned>(m_bitPos + count);
    m_bytePos += end / 8;
    m_bitPos = static_cast<int>(end % 8);
}

void CDayFile::PadToByte()
{
    // The unused bits of the byte stay zero. A position already on a byte border does not move.
    if (m_bitPos != 0)
    {
        m_bitPos = 0;
        ++m_bytePos;
    }
}

void CDayFile::FlushIfFull()
{
    // Called between blocks and records, where no block head waits to be filled in: a flush sets
    // the positions back to 0.
    if (m_bytePos > kFlushAbove)
        FlushDayFile();
}

void CDayFile::CloseBlock()
{
    // The head is filled in last because the number of values is known only now. The time word
    // takes three bytes and the count the fourth, in the space that ReserveBlockHead left.
    PutTimeWord(m_blockHeadPos, kChangeBlock, RecordSecond());
    m_buffer[m_blockHeadPos + 3] = static_cast<BYTE>(m_blockCount);
    PadToByte();
}

void CDayFile::ReserveBlockHead()
{
    // The place is remembered for CloseBlock. If no value follows, setting m_bytePos back to it
    // makes the head vanish.
    m_blockHeadPos = m_bytePos;
    m_bytePos += 4;
}

void CDayFile::AppendRecord(const std::vector<BYTE>& record)
{
    if (!FileSide())
        return;
    // The record starts on a whole byte at the current position. It must not be appended between
    // BeginChangeBlock and EndChangeBlock, where it would break into an open block.
    PadToByte();
    if (m_bytePos + record.size() > kBufferSize)
    {
        FlushDayFile();
        if (!FileSide())
            return;
        // A flush can fail without stopping the file, and then the buffer is as full as before.
        if (m_bytePos != 0)
        {
            // Nothing is written past the buffer: a buffer that cannot be written stops the file.
            Stop(kBufferStuckId);
            return;
        }
    }
    // Too long for even an empty buffer, so it goes out directly. The room test above has already
    // sent what was held, so the order is kept.
    if (record.size() > kBufferSize)
    {
        if (!AppendToFile(record.data(), record.size()))
            Stop(kBufferStuckId);
        return;
    }
    std::memcpy(m_buffer.data() + m_bytePos, record.data(), record.size());
    m_bytePos += record.size();
    FlushIfFull();
}

void CDayFile::FlushDayFile()
{
    // Whole bytes are written, up to m_bytePos. A byte still in progress must be padded before, as
    // CloseBlock and AppendRecord do, and no block may be open, because the place of its head is
    // reset.
    if (m_failed || !FileSide() || (m_bytePos == 0 && m_bitPos == 0))
        return;
    if (AppendToFile(m_buffer.data(), m_bytePos))
    {
        // Just the part that was used is cleared, with a margin for the word that WriteBits last
        // touched, instead of the whole buffer at each flush.
        std::fill_n(m_buffer.begin(), std::min(m_bytePos + 9, m_buffer.size()), BYTE(0));
        m_bytePos = 0;
        m_bitPos = 0;
        m_blockHeadPos = 0;
        return;
    }
    // After a failed write the records stay and more are added behind them, so a short failure
    // loses nothing. Past kStopAbove the file is stopped before the buffer can run over.
    PadToByte();
    if (m_bytePos > kStopAbove)
        Stop(kBufferStuckId);
}

void CDayFile::FlushArchiveBuffers()
{
    if (m_failed)
        return;
    // The file's buffer goes first, then the value records of the database side, which are flushed
    // even when no file is written.
    FlushDayFile();
    m_records.FlushValueRecords();
}

// ---- the archive pass

void CDayFile::BeginChangeBlock()
{
    // A pass runs from here over the record calls to EndChangeBlock. In between there is either an
    // open block head or a pending run of invalid values.
    if (m_failed || !FileSide())
        return;
    m_runLength = 0;
    m_runPending = FALSE;
    m_blockCount = 0;
    // The pass is expected to start with the first variable of the list, so the first lookup
    // already meets the hint.
    m_indexHint = 0;
    PadToByte();
    ReserveBlockHead();
}

inline void CDayFile::WriteValueEntry(std::size_t index, DWORD value, int bits)
{
    // The index and the value in one go: at most 16 + 32 bits.
    const std::uint64_t entry =
        static_cast<std::uint64_t>(index) | (bits > 0 ? static_cast<std::uint64_t>(value) << m_indexBits : 0);
    // The index takes the low bits and the value those above it: index 3 in 5 bits with the 8-bit
    // value 18 gives 3 + 18 * 32 = 579 in 13 bits. A type of width 0 leaves the index alone.
    WriteBits(entry, m_indexBits + bits);
    // The next head is reserved as soon as a block is full, so a value finds room without asking.
    // If none follows, EndChangeBlock takes the empty head back.
    if (++m_blockCount == kMaxBlockValues) [[unlikely]]
        StartNextBlock();
}

void CDayFile::RecordValue(CPMaker& variable, BOOL queueDatabase, BOOL grouped, int group, BOOL first,
                           BOOL last)
{
    // The way of nearly every value of a pass: a raw value, current, of the variable after the
    // last one, no run of invalid values to end and no database to queue for. It calls nothing
    // but the start of the next block, last, so that it saves and restores no registers.
    const std::size_t hint = m_indexHint;
    // Each condition rules out something that RecordAnyValue handles, so a new case there needs
    // its test here too. The range test comes first, as the hint may stand behind the last
    // variable.
    if (hint < m_archived.size() && m_archived[hint] == &variable && !grouped && !m_runPending &&
        !m_options.database.database && FileSide() && !variable.Flags.UseTimeInArchive &&
        variable.Flags.Store && IsRaw(variable) && !(variable.GetCacheBits() & CPMaker::kCacheRefresh))
        [[likely]]
    {
        // The test above has shown that the hint is this variable's index, so taking it gives the
        // index and moves the hint on in one step.
        WriteValueEntry(TakeHint(), variable.GetRawValue(), g_rawBitSizes[variable.PMakerType]);
        return;
    }
    RecordAnyValue(variable, queueDatabase, grouped, group, first, last);
}

void CDayFile::RecordAnyValue(CPMaker& variable, BOOL queueDatabase, BOOL grouped, int group, BOOL first,
                              BOOL last)
{
    if (m_failed)
        return;
    // The variable brings its own time and has none yet, so there is no value to record.
    if (variable.Flags.UseTimeInArchive && variable.GetValueTime() == -1)
        return;
    // A grouped call is for the database alone; the file gets nothing from it.
    if (FileSide() && variable.Flags.Store && !grouped)
    {
        const int index = IndexOf(variable);
        if (index >= 0)
        {
            // The run of invalid variables before this one ends here.
            if (m_runPending)
                EndInvalidRun();
            DWORD value = 0;
            int bits = 32;
            if (IsRaw(variable))
            {
                value = RawBits(variable);
                bits = g_rawBitSizes[variable.PMakerType];
            }
            else
            {
                value = PhysicalBits(variable);
            }
            WriteValueEntry(static_cast<std::size_t>(index), value, bits);
        }
    }
    // The database side does not depend on the file: a value is queued even if the file is
    // stopped.
    const ArchiveRecordRunOptions& run = m_options.database;
    if (run.database && IsDatabaseArchived(variable) && (queueDatabase || grouped) &&
        m_records.GetOptions().databaseArchiving)
        m_records.QueueValueRecord(variable, group, first, last, FALSE);
}

void CDayFile::StartNextBlock()
{
    // Close, flush, then reserve: the flush may move the position to 0, and a head reserved before
    // it would be lost.
    CloseBlock();
    FlushIfFull();
    m_blockCount = 0;
    ReserveBlockHead();
}

void CDayFile::RecordInvalid(CPMaker& variable)
{
    if (m_failed)
        return;
    // This variable is passed over, so the run has to end before it; a first index and a length
    // cannot express a gap.
    if (variable.Flags.UseTimeInArchive && variable.GetValueTime() == -1)
    {
        EndInvalidRun();
        return;
    }
    const int index = IndexOf(variable);
    if (FileSide() && index >= 0)
    {
        if (m_runPending)
        {
            // The run is kept as a first index and a length, so the variables counted into it must
            // follow one another in archive order.
            ++m_runLength;
        }
        else
        {
            m_runPending = TRUE;
            // A block with values is closed to keep them. An empty one gives its four reserved
            // bytes back, and the run's record takes their place.
            if (m_blockCount != 0)
            {
                CloseBlock();
                FlushIfFull();
            }
            else
            {
                m_bytePos = m_blockHeadPos;
            }
            m_blockCount = 0;
            m_runFirst = static_cast<DWORD>(index);
            m_runLength = 1;
            m_blockHeadPos = m_bytePos;
            // The time word is written at once, and the first index and length follow when the run
            // ends, as the length is not known before.
            PutTimeWord(m_bytePos, kInvalidRun, RecordSecond());
            m_bytePos += 3;
        }
    }
    const ArchiveRecordOptions& options = m_records.GetOptions();
    // With group archiving on, an invalid value is not queued from here.
    if (m_options.database.database && IsDatabaseArchived(variable) && !options.groupArchiving &&
        options.databaseArchiving)
        m_records.QueueValueRecord(variable, 0, FALSE, TRUE, FALSE);
}

void CDayFile::WriteRunFields()
{
    // Of 100 variables, numbers 10 to 14 invalid are stored as 0A 05. From 256 variables on both
    // numbers take two bytes, low byte first.
    const auto put = [this](DWORD value) {
        m_buffer[m_bytePos++] = static_cast<BYTE>(value);
        if (m_indexBits >= 9)
            m_buffer[m_bytePos++] = static_cast<BYTE>(value >> 8);
    };
    put(m_runFirst);
    put(m_runLength);
    m_runPending = FALSE;
}

void CDayFile::EndInvalidRun()
{
    // Without a pending run this does nothing, so callers need not ask before.
    if (m_failed || !FileSide() || !m_runPending)
        return;
    WriteRunFields();
    FlushIfFull();
    // The pass goes on with values, which expect a reserved head.
    ReserveBlockHead();
}

void CDayFile::EndChangeBlock()
{
    if (m_failed)
        return;
    if (FileSide())
    {
        // One of three things is open at the end of a pass: a block with values, a run, or an
        // empty head, which is taken back so that no block without values gets into the file.
        if (m_blockCount != 0)
            CloseBlock();
        else if (m_runPending)
            WriteRunFields();
        else
            m_bytePos = m_blockHeadPos;
        m_blockCount = 0;
        FlushIfFull();
    }
    const LONGLONG now = GetCurrentCycleTime();
    if (now >= m_nextMinuteMark)
    {
        // Counted from now and not from the old mark, so after a long pause there is one flush and
        // not one for each minute missed.
        m_nextMinuteMark = (now / 60 + 1) * 60;
        FlushDayFile();
        if (m_options.database.database)
            m_records.FlushValueRecords();
    }
}

// ---- other records

void CDayFile::WriteTimeMark()
{
    if (m_failed)
        return;
    // The time mark sets the pace of the attempts to take up a stopped file again; a mark that
    // follows a success is already written to it.
    if (!m_active && m_stoppedByFailure)
        ResumeDayFile();
    m_lastTimeMark = GetCurrentCycleTime();
    if (FileSide())
    {
        AppendRecord(TimeWord(kTimeMark, RecordSecond()));
        // Flushed at once, so the file on disk is complete up to this mark.
        FlushDayFile();
    }
    // The mark is queued with the first variable archived in the database, or with null if there
    // is none, and also when no file is written.
    CPMaker* first =
        m_firstDatabaseIndex >= 0 ? m_archived[static_cast<std::size_t>(m_firstDatabaseIndex)] : nullptr;
    m_records.QueueTimeMark(first);
}

void CDayFile::WriteMessageText(const CErrorMessage& definition, MessageState& state)
{
    if (state.textWritten)
        return;
    const CString text = definition.GetMessageText();
    // An empty text is not marked as written, so the next event of this message asks for it again.
    if (text.IsEmpty())
        return;
    std::vector<BYTE> record = TimeWord(kMessageText, RecordSecond());
    PutMessageIndex(record, state.index);
    PutText(record, text);
    AppendRecord(record);
    state.textWritten = TRUE;
}

void CDayFile::RecordEvent(CErrorMessage& definition, BOOL raised)
{
    // Whether the event counts as raised or cleared is read from the condition bit in the
    // definition's present state.
    RecordEvent(definition, (definition.GetState() & CErrorMessage::kStateCondition) != 0, raised);
}

void CDayFile::RecordEvent(CErrorMessage& definition, BOOL active, BOOL raised)
{
    if (m_failed)
        return;
    MessageState* state = FindMessage(definition);
    if (!state)
        return;
    if (FileSide())
    {
        // The text goes ahead of the event that refers to it by number, so a reader going forward
        // knows it by then.
        WriteMessageText(definition, *state);
        std::vector<BYTE> record = TimeWord(active ? kEventRaised : kEventCleared, RecordSecond());
        PutMessageIndex(record, state->index);
        AppendRecord(record);
    }
    // Only a raise sets the time. A clearing keeps it, so the database record of the clearing
    // carries the time and counter of the raise it belongs to.
    if (active)
    {
        state->eventTime = GetCurrentCycleTime();
        state->counter = m_records.GetCyclesInSecond();
    }
    // Here raised decides only whether the database hears of the event; the file has its record
    // either way.
    if (m_options.database.eventsRaised && raised)
        m_records.AppendRaisedEvent(definition, state->eventTime, state->counter, active,
                                    definition.GetMessageText());
}

void CDayFile::RecordEventComment(const CErrorMessage& definition, const char* comment, BOOL hasComment,
                                  LONGLONG time, WORD counter)
{
    if (m_failed)
        return;
    MessageState* state = FindMessage(definition);
    if (!state)
        return;
    // From here on a missing comment is an empty text; hasComment is passed on to keep the two
    // apart.
    const CString text = comment ? comment : "";
    if (FileSide())
    {
        WriteMessageText(definition, *state);
        std::vector<BYTE> record = TimeWord(kEventAcknowledged, RecordSecond());
        PutMessageIndex(record, state->index);
        AppendRecord(record);
        if (!text.IsEmpty())
        {
            // The comment carries no message number: its place directly behind the acknowledgement
            // ties the two together.
            std::vector<BYTE> note = TimeWord(kEventComment, RecordSecond());
            PutText(note, text);
            AppendRecord(note);
        }
    }
    if (m_options.database.eventsComments)
        m_records.AppendCommentEvent(definition, text, hasComment, time, counter);
}

void CDayFile::RecordValueChange(CPMaker& variable, const char* comment)
{
    if (m_failed)
        return;
    // Not asked through IndexOf, which would move the hint of the archive pass.
    const int index = GetArchiveIndex(variable);
    if (index < 0)
        return;
    if (FileSide())
    {
        std::vector<BYTE> record = TimeWord(kValueChange, RecordSecond());
        PutIndex(record, static_cast<DWORD>(index));
        if (IsRaw(variable))
        {
            const DWORD raw = RawBits(variable);
            const int bits = GetRawBitSize(variable.PMakerType);
            // Here the value is not packed into bits but rounded up to 1, 2 or 4 bytes: 1 bit
            // takes one byte, 12 bits take two and 17 take four. Width 0 writes none.
            const int bytes = bits == 0 ? 0 : bits <= 8 ? 1 : bits <= 16 ? 2 : 4;
            for (int i = 0; i < bytes; ++i)
                record.push_back(static_cast<BYTE>(raw >> (8 * i)));
        }
        else
        {
            PutDword(record, PhysicalBits(variable));
        }
        AppendRecord(record);
        if (comment && *comment)
        {
            std::vector<BYTE> note = TimeWord(kOperatorComment, RecordSecond());
            PutText(note, comment);
            AppendRecord(note);
        }
    }
    // Nothing is queued from here; the variable is marked, so that the change reaches the database
    // or the file archive with a later record.
    const ArchiveRecordRunOptions& run = m_options.database;
    if ((run.database && IsDatabaseArchived(variable)) || (run.fileArchive && variable.Flags.StoreWithTime))
        variable.ForceArchiveRecord();
}

void CDayFile::RecordDataFileEvent(BOOL read)
{
    if (m_failed || !FileSide())
        return;
    const CString path = m_document ? m_document->GetDataFilePath() : CString();
    std::vector<BYTE> record = TimeWord(kDataFileEvent, RecordSecond());
    // 1 stands for a read data file and 0 otherwise, as in the record that WriteShiftStart adds.
    PutWord(record, read ? 1 : 0);
    PutWord(record, static_cast<DWORD>(path.GetLength() + 1));
    PutText(record, path);
    AppendRecord(record);
    FlushDayFile();
    CString recipe;
    CString variant;
    if (m_document && m_document->GetCurrentRecipe(recipe, variant))
    {
        // Both names share one text with a tab between them, unlike the two separate strings at
        // the shift start: A and B1 make four characters, stored with the length 5.
        const CString names = recipe + "\t" + variant;
        std::vector<BYTE> event = TimeWord(kRecipeEvent, RecordSecond());
        PutWord(event, read ? 1 : 0);
        PutWord(event, static_cast<DWORD>(names.GetLength() + 1));
        PutText(event, names);
        AppendRecord(event);
        FlushDayFile();
    }
}

void CDayFile::WriteOperatorText(const char* text)
{
    if (m_failed || !FileSide())
        return;
    std::vector<BYTE> record = TimeWord(kOperatorText, RecordSecond());
    // A null text is written as an empty one, since PutText needs a real pointer. The record waits
    // in the buffer for the next flush.
    PutText(record, text ? text : "");
    AppendRecord(record);
}

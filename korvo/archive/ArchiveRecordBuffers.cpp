// The run's archive records: their times, stamps and options, and when each block is queued.
#include "korvo/archive/detail/ArchiveRecordBuffers.h"

#include "korvo/archive/ArchiveQueue.h"
#include "korvo/model/ArchiveEventEntry.h"
#include "korvo/model/ArchiveSettings.h"
#include "korvo/model/ErrorMessage.h"
#include "korvo/model/PMaker.h"
#include "korvo/model/RunCycleState.h"
#include "korvo/util/ProgramLog.h"

#include <algorithm>

namespace
{
// When GetProgramLog returns null the line is dropped, so callers need no check of their own.
void Log(const CString& line)
{
    if (CLogErrorArray* log = GetProgramLog())
        log->AddError(line);
}

// Cuts a UTF-8 text to at most `bytes` bytes without splitting a character.
CString CutText(const CString& text, int bytes)
{
    // The length counts bytes, not characters. Past this test the text is longer than `bytes`, so
    // reading data[end] below stays inside it.
    if (text.GetLength() <= bytes)
        return text;
    const char* data = text.GetString();
    int end = std::max(bytes, 0);
    // A UTF-8 byte of the form 10xxxxxx continues a character, so the cut moves back until it
    // stands before a lead byte. With the bytes 61 C3 A9 and a limit of 2, data[2] is A9, so end
    // drops to 1, where C3 is a lead byte, and only 61 is kept.
    while (end > 0 && (static_cast<unsigned char>(data[end]) & 0xC0) == 0x80)
        --end;
    return CString(data, end);
}
} // namespace

// Several options carry another name than their setting. In particular MillisecondTime becomes
// `stamp` and BinaryRecords becomes `byteOrder`, and Layout() turns these two back into the record
// layout.
ArchiveRecordOptions ArchiveRecordOptionsFromSettings(const ArchiveSettings& settings)
{
    ArchiveRecordOptions options;
    options.databaseArchiving = settings.ArchiveValues;
    options.groupArchiving = settings.WideValueTables;
    options.asyncArchive = settings.ArchiveAsyncValues;
    options.timeMarks = settings.ArchiveTimeMarks;
    options.heartbeat = settings.TimeMarkOption;
    options.stamp = settings.MillisecondTime;
    options.byteOrder = settings.BinaryRecords;
    options.settingsNumber = settings.ComputerId;
    options.valueBlockSize = std::max<int>(settings.ValuesPerTransaction, 1);
    options.fileArchiveBlockSize = std::max<int>(settings.AsyncValuesPerTransaction, 1);
    return options;
}

CArchiveRecordBuffers::CArchiveRecordBuffers() = default;
CArchiveRecordBuffers::~CArchiveRecordBuffers() = default;

// Begins with empty buffers: records still held from an earlier run are discarded, not queued. The
// writer is borrowed, and Stop merely forgets it. SetGroupSizes has to come after this call, since
// the group sizes are cleared and the block goes back to valueBlockSize here.
void CArchiveRecordBuffers::Start(const ArchiveRecordRunOptions& run, const ArchiveRecordOptions& options,
                                  ArchiveQueue* writer)
{
    m_run = run;
    m_options = options;
    // Clamped again because the options may not have come from ArchiveRecordOptionsFromSettings. A
    // size of 0 would leave the value block no room for even one record.
    m_options.valueBlockSize = std::max(m_options.valueBlockSize, 1);
    m_options.fileArchiveBlockSize = std::max(m_options.fileArchiveBlockSize, 1);
    m_writer = writer;
    m_valueBlock = std::make_unique<CArchiveValueBlock>(m_options.valueBlockSize);
    m_capacity = m_options.valueBlockSize;
    m_groupSizes.clear();
    m_fileRecords.clear();
    // The cast comes before the multiplication so that the product is formed in size_t and not in
    // int.
    m_fileRecords.reserve(static_cast<std::size_t>(m_options.fileArchiveBlockSize) * ArchiveRecord::kSize);
    m_fileCount = 0;
    m_events.clear();
    m_events.reserve(kEventBufferSize);
    // A variable refused in the last run is reported once more in this one.
    m_refused.clear();
    m_cyclesInSecond.reset();
}

WORD CArchiveRecordBuffers::GetCyclesInSecond() const
{
    // The installed source wins, then a number stored for the run, and last the millisecond part
    // of the current cycle.
    if (m_cyclesInSecondSource)
        return m_cyclesInSecondSource();
    return m_cyclesInSecond ? *m_cyclesInSecond : static_cast<WORD>(GetCycleMillisecondPart());
}

// Drops what is still buffered, so the three flush methods must be called first if those records
// are wanted. With the value block gone, QueueValueRecord and FlushValueRecords return at once
// until the next Start.
void CArchiveRecordBuffers::Stop()
{
    m_valueBlock.reset();
    m_fileRecords.clear();
    m_fileCount = 0;
    m_events.clear();
    m_writer = nullptr;
}

void CArchiveRecordBuffers::SetGroupSizes(std::vector<int> sizes)
{
    m_groupSizes = std::move(sizes);
    // A group must fit into one block, so the capacity is the larger of valueBlockSize and the
    // largest group. With a block size of 50 and groups of 20 and 80 it becomes 80. Without group
    // archiving the sizes are kept but the capacity stays 50.
    int capacity = m_options.valueBlockSize;
    if (m_options.groupArchiving)
        for (int size : m_groupSizes)
            capacity = std::max(capacity, size);
    if (m_valueBlock && capacity != m_capacity)
    {
        // Queued before the block is replaced, as the records in the old block would be lost with
        // it.
        FlushValueRecords();
        m_valueBlock = std::make_unique<CArchiveValueBlock>(capacity);
        m_capacity = capacity;
    }
}

ArchiveRecordLayout CArchiveRecordBuffers::Layout() const
{
    ArchiveRecordLayout layout;
    layout.binaryRecords = m_options.byteOrder;
    layout.millisecondTime = m_options.stamp;
    return layout;
}

// Returns FALSE so that a builder can hand the refusal straight to its caller. One set of names
// serves value, start and file records, so a variable reported for one kind is not reported again
// for another.
BOOL CArchiveRecordBuffers::Refuse(const CPMaker& variable, const ArchiveValueFields& fields)
{
    // The builder refuses a name too long for the record's field (never cut) and a time
    // outside 32 bits; each variable is said once.
    if (m_refused.insert(variable.GetNameText()).second)
        Log(FormatString("The variable %s was left out of database archiving: its record cannot hold "
                         "its name or its time (%lld).",
                         variable.GetNameText(), static_cast<long long>(fields.seconds)));
    return FALSE;
}

// ---- value records

BOOL CArchiveRecordBuffers::BuildValueRecord(CPMaker& variable, int, BOOL, BOOL noValue)
{
    if (!m_valueBlock)
        return FALSE;
    ArchiveValueFields fields;
    fields.type = ArchiveRecord::kValueBlock;
    fields.name = variable.GetNameText();
    fields.number = static_cast<LONG>(variable.PMakerID);
    // -1 stands for no time of its own. A record without a value does not ask the variable for its
    // time at all.
    const LONG valueTime = noValue ? -1 : variable.GetValueTime();
    if (noValue)
    {
        // A record without a value carries the time last set by QueueStartRecords or
        // QueueTimeMark, not the time of this call.
        fields.seconds = m_asyncArchiveTime;
        fields.ordinal = 0;
    }
    else if (variable.Flags.UseTimeInArchive && !m_options.groupArchiving && valueTime >= 0)
    {
        // The variable's own time counts only outside group archiving and when it is not negative.
        // In the other cases the record takes the current cycle's time and its number within the
        // second.
        fields.seconds = valueTime;
        fields.ordinal = 0;
    }
    else
    {
        fields.seconds = GetCurrentCycleTime();
        fields.ordinal = GetCyclesInSecond();
    }
    // An invalid variable still gets a record. It just keeps the default `valid` and `value` of
    // the fields.
    if (!noValue && variable.IsValid())
    {
        fields.valid = TRUE;
        fields.value = variable.IsFloatType() ? static_cast<double>(variable.GetFloat())
                                              : static_cast<double>(variable.GetLong());
    }
    BYTE record[ArchiveRecord::kSize];
    if (!BuildArchiveValueRecord(record, fields, Layout()))
        return Refuse(variable, fields);
    if (!m_valueBlock->AddRecord(record))
    {
        // Full outside a group: hand the block on and start the next with this record.
        FlushValueRecords();
        m_valueBlock->AddRecord(record);
    }
    return TRUE;
}

void CArchiveRecordBuffers::QueueValueRecord(CPMaker& variable, int group, BOOL first, BOOL last,
                                             BOOL noValue)
{
    if (!m_valueBlock)
        return;
    // `first` opens a group and `last` closes it, so a caller must pass a group's members one
    // after another. A group number outside the list counts as one member: with sizes 3 and 5,
    // group 1 announces 5 records and group 2 announces 1.
    if (m_options.groupArchiving && first)
    {
        const int members =
            group >= 0 && group < static_cast<int>(m_groupSizes.size()) ? m_groupSizes[group] : 1;
        // When the block cannot take the whole group, the records before it are queued and the
        // group opens in the emptied block, so that it is not split over two.
        if (!m_valueBlock->StartGroup(static_cast<BYTE>(group), members))
        {
            FlushValueRecords();
            m_valueBlock->StartGroup(static_cast<BYTE>(group), members);
        }
    }
    BuildValueRecord(variable, group, first, noValue);
    // Checked only at the end of a group, so a block may grow past valueBlockSize meanwhile. With
    // a block size of 50 and a group of 80, nothing is queued at the 50th record, and all 80 go
    // together after the last.
    if (last && m_valueBlock->GetCount() >= m_options.valueBlockSize)
        FlushValueRecords();
}

void CArchiveRecordBuffers::QueueAsyncRecord(CPMaker& variable)
{
    // The record goes in without a value and so bears m_asyncArchiveTime. Group 0 has no meaning
    // here, because group archiving is off.
    if (m_run.database && variable.Flags.StoreOdbc && !m_options.groupArchiving &&
        m_options.databaseArchiving)
        QueueValueRecord(variable, 0, FALSE, TRUE, TRUE);
}

void CArchiveRecordBuffers::FlushValueRecords()
{
    if (!m_valueBlock || m_valueBlock->IsEmpty())
        return;
    if (m_writer)
    {
        // The list and the records belong to the block and are emptied by Clear below, so the
        // pointers hold good only during the call. Without a writer the records are dropped, which
        // keeps the block from staying full.
        const std::vector<BYTE>& groups = m_valueBlock->GetBlockList();
        m_writer->QueueValueBlock(m_valueBlock->GetRecords(), m_valueBlock->GetCount(),
                                  ArchiveRecord::kValueTables, groups.empty() ? nullptr : groups.data(),
                                  static_cast<int>(groups.size()), FALSE);
    }
    m_valueBlock->Clear();
}

// ---- start records and time marks

void CArchiveRecordBuffers::QueueStartRecords(const std::vector<CPMaker*>& databaseVariables)
{
    if (!m_run.database || m_options.groupArchiving || !m_writer)
        return;
    const LONG now = GetCurrentCycleTime();
    // Set before any record without a value is built, since BuildValueRecord stamps those with
    // this time.
    if (m_options.asyncArchive)
        m_asyncArchiveTime = now;
    // These records go to the writer in one call of their own and bypass the value block. All
    // share the second in `now`.
    if (m_options.timeMarks)
    {
        std::vector<BYTE> records;
        records.reserve(databaseVariables.size() * ArchiveRecord::kSize);
        int count = 0;
        for (CPMaker* variable : databaseVariables)
        {
            ArchiveValueFields fields;
            fields.type = ArchiveRecord::kTimeMarkSet;
            fields.seconds = now;
            fields.ordinal = GetCyclesInSecond();
            fields.name = variable->GetNameText();
            fields.number = static_cast<LONG>(variable->PMakerID);
            fields.computerId = m_options.settingsNumber;
            BYTE record[ArchiveRecord::kSize];
            if (!BuildArchiveValueRecord(record, fields, Layout()))
            {
                Refuse(*variable, fields);
                // A refused variable is skipped before the count rises, so `count` always matches
                // the bytes in `records`.
                continue;
            }
            records.insert(records.end(), record, record + ArchiveRecord::kSize);
            ++count;
        }
        if (count > 0)
            m_writer->QueueValues(records.data(), count, ArchiveRecord::kTimeMarkTable, FALSE);
    }
    else if (m_options.heartbeat)
    {
        // A variable of its own, made for the record: no name, number 0, no value.
        CPMaker empty;
        // It takes the ordinary path, so it waits in the value block until that fills or is
        // flushed.
        QueueValueRecord(empty, 0, FALSE, TRUE, FALSE);
    }
}

void CArchiveRecordBuffers::QueueTimeMark(CPMaker* firstDatabaseVariable)
{
    if (!m_run.database || m_options.groupArchiving)
        return;
    const LONG now = GetCurrentCycleTime();
    if (m_options.asyncArchive)
    {
        // Moved on before the callback runs, so that the callback finds the new time. This happens
        // even without a writer, whose check comes only afterwards.
        m_asyncArchiveTime = now;
        if (m_saveSettings)
            m_saveSettings();
    }
    if (!m_writer)
        return;
    if (m_options.timeMarks)
    {
        // One mark stands for the whole database here, without name or number, unlike the start
        // records with one for each variable.
        ArchiveValueFields fields;
        fields.type = ArchiveRecord::kTimeMark;
        fields.seconds = now;
        fields.ordinal = GetCyclesInSecond();
        fields.computerId = m_options.settingsNumber;
        BYTE record[ArchiveRecord::kSize];
        if (BuildArchiveValueRecord(record, fields, Layout()))
            m_writer->QueueTimeMark(record, 1, ArchiveRecord::kTimeMarkTable, FALSE);
    }
    else if (m_options.heartbeat && firstDatabaseVariable)
    {
        // Without time marks, the first variable's current value is archived as an ordinary record
        // to show that the run was alive.
        QueueValueRecord(*firstDatabaseVariable, 0, FALSE, TRUE, FALSE);
    }
}

// ---- file-archive records

BOOL CArchiveRecordBuffers::BuildFileArchiveRecord(CPMaker& variable)
{
    ArchiveValueFields fields;
    fields.type = ArchiveRecord::kAsyncValues;
    const LONG valueTime = variable.GetValueTime();
    // Every negative time becomes -1, for example -5. The cycle clock is not used in its place,
    // unlike in BuildValueRecord.
    fields.seconds = valueTime < 0 ? -1 : valueTime;
    fields.name = variable.GetNameText();
    fields.number = static_cast<LONG>(variable.PMakerID);
    if (variable.IsValid())
    {
        fields.valid = TRUE;
        fields.value = variable.IsFloatType() ? static_cast<double>(variable.GetFloat())
                                              : static_cast<double>(variable.GetLong());
    }
    BYTE record[ArchiveRecord::kSize];
    if (!BuildArchiveValueRecord(record, fields, Layout()))
        return Refuse(variable, fields);
    // The bytes and the count change together and only after a successful build, so m_fileRecords
    // holds m_fileCount times kSize bytes.
    m_fileRecords.insert(m_fileRecords.end(), record, record + ArchiveRecord::kSize);
    ++m_fileCount;
    return TRUE;
}

void CArchiveRecordBuffers::RecordFileArchive(CPMaker& variable)
{
    if (!m_run.fileArchive || !variable.Flags.StoreWithTime)
        return;
    if (!BuildFileArchiveRecord(variable))
        return;
    if (m_fileCount >= m_options.fileArchiveBlockSize)
    {
        if (m_writer)
            m_writer->QueueAsyncValues(m_fileRecords.data(), m_fileCount, ArchiveRecord::kAsyncValueTable,
                                       FALSE);
        // Emptied even without a writer, or the buffer would grow for the whole run.
        m_fileRecords.clear();
        m_fileCount = 0;
    }
}

void CArchiveRecordBuffers::FlushFileArchive()
{
    // Without a writer the records stay where they are, unlike in RecordFileArchive when a block
    // is full.
    if (!m_run.fileArchive || !m_writer || m_fileCount <= 0)
        return;
    m_writer->QueueAsyncValues(m_fileRecords.data(), m_fileCount, ArchiveRecord::kAsyncValueTable, FALSE);
    m_fileRecords.clear();
    m_fileCount = 0;
}

// ---- event records

void CArchiveRecordBuffers::AppendEvent(const CErrorMessage& definition, LONGLONG eventTime, WORD counter,
                                        BYTE state, CString text)
{
    ArchiveEventFields fields;
    // An entry has two times: when it was logged, which is now, and when the event was raised, as
    // the caller gives it.
    fields.loggedSeconds = GetCurrentCycleTime();
    fields.loggedOrdinal = GetCyclesInSecond();
    fields.raisedSeconds = eventTime;
    fields.raisedOrdinal = counter;
    fields.identifier = definition.GetVariable() ? static_cast<LONG>(definition.GetVariable()->PMakerID) : 0;
    const int eventClass = definition.GetEventClass();
    // Only event class 1 stores a kind, counted from 3: an m_kind of 5 is stored as 2. Other
    // classes store 0.
    fields.kind = eventClass == 0 ? 0 : eventClass == 1 ? static_cast<BYTE>(definition.m_kind - 3) : 0;
    fields.state = state;
    fields.computerId = m_options.settingsNumber;
    fields.name = definition.GetText(CErrorMessage::kTextKey);

    // No entry is longer than the buffer is handed on at: a longer second text is cut at a
    // character boundary (and the name too, should it alone be that long).
    const std::size_t limit = kEventHandOver;
    if (GetArchiveEventLength(fields.name.GetLength(), text.GetLength()) > limit)
    {
        // `room` is what name and text may take together. The name is cut first, so what is left
        // for the text is never negative. If room were 1000, a name of 30 bytes would leave 970
        // for the text, and a name cut to the full 1000 would leave none.
        const int room = static_cast<int>(limit - ArchiveEvent::kFirstText) - 2 - 3;
        if (fields.name.GetLength() > room)
            fields.name = CutText(fields.name, room);
        text = CutText(text, room - fields.name.GetLength());
        Log(FormatString("The archive event record of %s was too long: its text was cut to %d bytes.",
                         fields.name.GetString(), text.GetLength()));
    }
    // Measured anew, as the cut may have shortened both texts. If the entry would take the buffer
    // past the limit, the older entries go out first, so entries keep their order and none is
    // split between two calls.
    const std::size_t length = GetArchiveEventLength(fields.name.GetLength(), text.GetLength());
    if (m_events.size() + length > kEventHandOver)
    {
        if (m_writer && !m_events.empty())
            m_writer->QueueEvents(m_events.data(), static_cast<DWORD>(m_events.size()), FALSE);
        m_events.clear();
    }
    fields.text = text;
    AppendArchiveEventEntry(m_events, fields);
}

void CArchiveRecordBuffers::AppendRaisedEvent(const CErrorMessage& definition, LONGLONG eventTime,
                                              WORD counter, BOOL raised, const CString& messageText)
{
    AppendEvent(definition, eventTime, counter,
                raised ? ArchiveEvent::kStateRaised : ArchiveEvent::kStateCleared, messageText);
}

void CArchiveRecordBuffers::AppendCommentEvent(const CErrorMessage& definition, const CString& comment,
                                               BOOL hasComment, LONGLONG eventTime, WORD counter)
{
    // The substitute is used only when there is no comment at all. A comment that is present but
    // empty is stored as it is.
    AppendEvent(definition, eventTime, counter, ArchiveEvent::kStateComment,
                hasComment ? comment : CString(kNoComment));
}

void CArchiveRecordBuffers::FlushEventRecords()
{
    // With no writer, or with both kinds of event switched off, the buffer is left untouched.
    if (!(m_run.eventsRaised || m_run.eventsComments) || !m_writer || m_events.empty())
        return;
    m_writer->QueueEvents(m_events.data(), static_cast<DWORD>(m_events.size()), FALSE);
    m_events.clear();
}

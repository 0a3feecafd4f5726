// The run cycle's recorder over the day archive file.
#include "korvo/archive/ArchiveDayFileRecorder.h"

#include "korvo/archive/ShiftLookup.h"
#include "korvo/archive/detail/OldDayFiles.h"
#include "korvo/model/MainFrameState.h"
#include "korvo/model/PMaker.h"
#include "korvo/model/RunCycleState.h"

#include <algorithm>

namespace
{
void Fill(CObArray& array, const std::vector<CPMaker*>& variables)
{
    array.RemoveAll();
    for (CPMaker* variable : variables)
        array.Add(variable);
}
} // namespace

CArchiveDayFileRecorder::CArchiveDayFileRecorder(DayFileEnvironment environment)
    : m_environment(std::move(environment))
{}

// Both list builders call this, and the first call fixes the run's options: a later context is
// ignored until CloseDayFile clears m_running.
void CArchiveDayFileRecorder::StartRunOnce(const DayFileRunContext& context)
{
    if (m_running)
        return;
    // The first list of a run starts it: the options of the run and the writer. A run with
    // the file archive alone starts here too, so that its records reach the writer.
    DayFileRunOptions options;
    options.dayFile = context.dayFile;
    options.reRecordEvents = context.reRecordEvents;
    options.fullImageAfterHeader = context.fullImageAfterHeader;
    options.database.database = context.database;
    options.database.fileArchive = context.fileArchive;
    options.database.eventsRaised = context.eventsRaised;
    options.database.eventsComments = context.eventsComments;
    // Without the hook the record options keep their defaults; either way the group setting comes
    // from the run's context.
    ArchiveRecordOptions recordOptions =
        m_environment.recordOptions ? m_environment.recordOptions() : ArchiveRecordOptions();
    recordOptions.groupArchiving = context.groupArchiving;
    m_dayFile.StartRun(options, recordOptions, m_environment.document, context.writer);
    m_running = true;
    // Makes the next OpenDayFile count as the run's first file, so that it gets the start records.
    m_fileOfRunStarted = false;
}

void CArchiveDayFileRecorder::BuildArchiveLists(const DayFileRunContext& context)
{
    StartRunOnce(context);
    m_dayFile.BuildArchiveLists(m_environment.variables ? m_environment.variables() : std::vector<CPMaker*>(),
                                m_environment.definitions ? m_environment.definitions()
                                                          : std::vector<CErrorMessage*>(),
                                m_environment.groupCount ? m_environment.groupCount() : 0);
    // GetArchivedVariables hands out this array, so it must be refilled after each rebuild of the
    // day file's own list.
    Fill(m_archived, m_dayFile.GetArchivedVariables());
}

void CArchiveDayFileRecorder::BuildFileArchiveList(const DayFileRunContext& context)
{
    StartRunOnce(context);
    m_dayFile.BuildFileArchiveList(m_environment.variables ? m_environment.variables()
                                                           : std::vector<CPMaker*>());
    Fill(m_fileArchived, m_dayFile.GetFileArchivedVariables());
    // Forgets the times of an earlier list; an old entry with an equal time would otherwise hold
    // back a variable's first record.
    m_fileWritten.clear();
}

void CArchiveDayFileRecorder::ClearArchiveLists()
{
    m_dayFile.ClearArchiveLists();
    m_archived.RemoveAll();
}

void CArchiveDayFileRecorder::ClearFileArchiveList()
{
    m_dayFile.ClearFileArchiveList();
    m_fileArchived.RemoveAll();
    m_fileWritten.clear();
}

int CArchiveDayFileRecorder::GetArchiveGroupCount() const
{
    return static_cast<int>(const_cast<CDayFile&>(m_dayFile).GetArchiveGroups().size());
}

int CArchiveDayFileRecorder::GetArchiveGroup(CPMaker& variable)
{
    return m_dayFile.GetArchiveGroup(variable);
}

// Looks up the shift in force and keeps it in m_shift, from which OpenDayFile later takes its
// bounds; so this has to succeed before a new file is opened. On failure the day file is marked
// failed, which makes several record and flush methods below do nothing, and the caller's
// variables stay unchanged.
BOOL CArchiveDayFileRecorder::FindDayFile(LONG now, int& year, int& month, int& day, int& number,
                                          DWORD& dayEnd, DWORD& shiftEnd)
{
    const CString folder = m_environment.programFolder ? m_environment.programFolder() : CString();
    if (!::FindDayFile(folder, now, m_shift))
    {
        m_dayFile.SetFailed();
        return FALSE;
    }
    year = m_shift.year;
    month = m_shift.month;
    day = m_shift.day;
    number = m_shift.shift;
    // Limits the 64-bit time to what a DWORD holds. A plain cast would wrap: 4294967296 would
    // become 0, a day end long past, where the clamp gives 4294967295; and -1 becomes 0, not the
    // largest value.
    dayEnd = static_cast<DWORD>(std::clamp<LONGLONG>(m_shift.dayEnd, 0, 0xFFFFFFFFLL));
    shiftEnd = static_cast<DWORD>(std::clamp<LONGLONG>(m_shift.shiftEnd, 0, 0xFFFFFFFFLL));
    return TRUE;
}

void CArchiveDayFileRecorder::DeleteOldDayFiles()
{
    // Nothing is removed unless the option hook exists and answers TRUE and an archive folder hook
    // is set; without a keepDays hook, 2 is passed.
    if (m_environment.deleteOldFiles && m_environment.deleteOldFiles() && m_environment.archiveFolder)
        ::DeleteOldDayFiles(m_environment.archiveFolder(), GetCurrentCycleTime(),
                            m_environment.keepDays ? m_environment.keepDays() : 2);
}

// Opens the file for the shift that FindDayFile found last. The flag parameter is ignored: whether
// start records are due follows from m_fileOfRunStarted alone.
BOOL CArchiveDayFileRecorder::OpenDayFile(const CString& path, BOOL)
{
    m_dayFile.SetShift(path, m_shift.dayBase, m_shift.shiftEnd, m_shift.dayEnd);
    // Start records go with the first file of a run; a day change's file has none.
    const BOOL newFile = m_fileOfRunStarted ? FALSE : TRUE;
    m_fileOfRunStarted = true;
    return m_dayFile.StartDayFile(newFile);
}

// Resumes an existing file with the shift bounds read from that file, leaving m_shift as it was.
// When they can't be read, it returns before anything in the recorder has changed.
BOOL CArchiveDayFileRecorder::ContinueDayFile(const CString& path)
{
    LONGLONG dayBase = 0;
    LONGLONG shiftEnd = 0;
    if (!CDayFile::ReadDayFileShift(path, dayBase, shiftEnd))
        return FALSE;
    // The file yields no separate day end, so its shift end serves as both.
    m_dayFile.SetShift(path, dayBase, shiftEnd, shiftEnd);
    // A file opened later in this run is then treated as a day change's file and gets no start
    // records.
    m_fileOfRunStarted = true;
    return m_dayFile.StartDayFile(TRUE);
}

// Ends the run, whatever the reason passed. A second call does nothing, and the next list build
// starts a new run with fresh options.
void CArchiveDayFileRecorder::CloseDayFile(int)
{
    if (m_running)
        m_dayFile.StopRun();
    m_running = false;
}

// Hands over the requests the day file raised when it started a file. They are only added to the
// caller's flags, so a TRUE already there survives, and they are cleared here so that each request
// is acted on once.
void CArchiveDayFileRecorder::TakeFileStartRequests(BOOL& fullRecord, BOOL& reRecordEvents)
{
    if (m_dayFile.m_fullRecord)
        fullRecord = TRUE;
    if (m_dayFile.m_reRecordEvents)
        reRecordEvents = TRUE;
    m_dayFile.m_fullRecord = FALSE;
    m_dayFile.m_reRecordEvents = FALSE;
}

void CArchiveDayFileRecorder::SetActive(BOOL active)
{
    m_dayFile.SetActive(active);
}

BOOL CArchiveDayFileRecorder::IsActive() const
{
    return m_dayFile.IsActive();
}

void CArchiveDayFileRecorder::UpdateTimeBase(LONGLONG)
{
    // The cycle's time is the run cycle's (RunCycleState), set before this call.
    m_dayFile.UpdateDayFileTimeBase();
}

void CArchiveDayFileRecorder::BeginChangeBlock()
{
    m_dayFile.BeginChangeBlock();
}

void CArchiveDayFileRecorder::RecordValue(CPMaker& variable, int, BOOL queueDatabase, int group,
                                          BOOL firstInGroup, BOOL lastInGroup)
{
    const BOOL grouped = group >= 0 ? TRUE : FALSE;
    // A negative group means an ungrouped value, which is recorded as a complete unit: group -1
    // goes on as group 0 with first FALSE and last TRUE, whatever the caller passed for those two.
    m_dayFile.RecordValue(variable, queueDatabase, grouped, grouped ? group : 0,
                          grouped ? firstInGroup : FALSE, grouped ? lastInGroup : TRUE);
}

void CArchiveDayFileRecorder::RecordInvalid(CPMaker& variable, int)
{
    m_dayFile.RecordInvalid(variable);
}

void CArchiveDayFileRecorder::EndInvalidRun()
{
    m_dayFile.EndInvalidRun();
}

void CArchiveDayFileRecorder::EndChangeBlock(DWORD, DWORD)
{
    m_dayFile.EndChangeBlock();
}

void CArchiveDayFileRecorder::WriteTimeMark(DWORD)
{
    m_dayFile.WriteTimeMark();
}

void CArchiveDayFileRecorder::RecordDataFileEvent(BOOL read)
{
    m_dayFile.RecordDataFileEvent(read);
}

void CArchiveDayFileRecorder::RecordValueChange(CPMaker& variable, const char* comment)
{
    m_dayFile.RecordValueChange(variable, comment);
}

void CArchiveDayFileRecorder::RecordEvent(CErrorMessage& definition, BOOL raised)
{
    m_dayFile.RecordEvent(definition, raised);
}

void CArchiveDayFileRecorder::FlushEventRecords()
{
    // Nothing while no shift was found.
    if (!m_dayFile.IsFailed())
        m_dayFile.Records().FlushEventRecords();
}

BOOL CArchiveDayFileRecorder::IsFileArchiveDue(CPMaker& variable, DWORD runSecond)
{
    // A value time of -1 is never due, whichever rule applies below.
    const LONG time = variable.GetValueTime();
    if (time == -1)
        return FALSE;
    // A variable archived by value too has had its archive decision in this cycle's archive
    // pass, which a second decision would spend: the file archive takes each new value of
    // it once, by its time. Any other follows its archive settings.
    BOOL due = FALSE;
    if (variable.Flags.Store || variable.Flags.StoreOdbc)
    {
        const auto it = m_fileWritten.find(&variable);
        // Any differing time counts as new, also an earlier one. With value times 100, 100, 160 in
        // three calls the answers are TRUE, FALSE, TRUE.
        due = it == m_fileWritten.end() || it->second != time;
    }
    else
    {
        due = variable.IsArchiveDue(static_cast<LONG>(runSecond));
    }
    // The value counts as written from this moment, so the caller must follow a TRUE with
    // RecordFileArchive; asking again about the same value of a stored variable gives FALSE and
    // the record would be lost.
    if (due)
        m_fileWritten[&variable] = time;
    return due;
}

void CArchiveDayFileRecorder::RecordFileArchive(CPMaker& variable)
{
    if (!m_dayFile.IsFailed())
        m_dayFile.Records().RecordFileArchive(variable);
}

void CArchiveDayFileRecorder::FlushFileArchive()
{
    // Nothing while no shift was found.
    if (!m_dayFile.IsFailed())
        m_dayFile.Records().FlushFileArchive();
}

void CArchiveDayFileRecorder::FlushArchiveBuffers()
{
    m_dayFile.FlushArchiveBuffers();
}

void CArchiveDayFileRecorder::QueueAsyncRecord(CPMaker& variable, LONG time)
{
    if (m_dayFile.IsFailed())
        return;
    // The time has to be set first, because QueueAsyncRecord is given only the variable.
    m_dayFile.Records().SetAsyncArchiveTime(time);
    m_dayFile.Records().QueueAsyncRecord(variable);
}

void CArchiveDayFileRecorder::PrintReportsAuto(int year, int month, int day, int number)
{
    // Both hooks are needed: one supplies the request, the other a reference to the owner's
    // pending flag, so that a change made while printing reaches the owner.
    if (!m_environment.printRequest || !m_environment.printPending)
        return;
    AutoPrintRequest request = m_environment.printRequest();
    // The shift to print comes from the caller and replaces whatever date the hook filled in.
    request.year = year;
    request.month = month;
    request.day = day;
    request.shift = number;
    ::PrintReportsAuto(request, m_environment.printPending(), m_environment.saveSettings);
}

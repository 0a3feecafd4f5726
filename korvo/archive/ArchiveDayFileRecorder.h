// The run cycle's recorder over the day archive file: what run start, the cycle and run stop
// call of the day file goes to a CDayFile, with the shift lookup, the removal of old day files
// and the automatic printing. What the recorder needs of the project, the folders and the
// settings file comes through DayFileEnvironment, which the main window fills in.
#pragma once

#include "korvo/archive/DayFile.h"
#include "korvo/archive/DayFileRecorder.h"
#include "korvo/archive/detail/AutoReportPrinting.h"
#include "korvo/model/ShiftCalendarFile.h"

#include <functional>
#include <unordered_map>
#include <vector>

struct DayFileEnvironment
{
    // The project's process variables in document order and its message definitions.
    std::function<std::vector<CPMaker*>()> variables;
    std::function<std::vector<CErrorMessage*>()> definitions;
    // The project's number of archive groups.
    std::function<int()> groupCount;
    // The project's database record options.
    std::function<ArchiveRecordOptions()> recordOptions;
    // The program folder (the shift calendar) and the archive folder (the day files).
    std::function<CString()> programFolder;
    std::function<CString()> archiveFolder;
    // The old-file options of the settings file: whether to remove, and the days kept.
    std::function<BOOL()> deleteOldFiles;
    std::function<int()> keepDays;
    // The automatic print of a shift: what it needs (the shift itself is filled in), its pending
    // flag, and the settings file's save after a print.
    std::function<AutoPrintRequest()> printRequest;
    std::function<BOOL&()> printPending;
    std::function<void()> saveSettings;
    // What the shift-start block reads of the project.
    const DayFileDocument* document = nullptr;
};

class CArchiveDayFileRecorder : public DayFileRecorder
{
public:
    explicit CArchiveDayFileRecorder(DayFileEnvironment environment);

    CDayFile& GetDayFile() { return m_dayFile; }

    void BuildArchiveLists(const DayFileRunContext& context) override;
    void BuildFileArchiveList(const DayFileRunContext& context) override;
    void ClearArchiveLists() override;
    void ClearFileArchiveList() override;
    const CObArray& GetArchivedVariables() override { return m_archived; }
    const CObArray& GetFileArchivedVariables() override { return m_fileArchived; }
    int GetArchiveGroupCount() const override;
    int GetArchiveGroup(CPMaker& variable) override;

    BOOL FindDayFile(LONG now, int& year, int& month, int& day, int& number, DWORD& dayEnd,
                     DWORD& shiftEnd) override;
    void DeleteOldDayFiles() override;
    BOOL OpenDayFile(const CString& path, BOOL shiftStart) override;
    BOOL ContinueDayFile(const CString& path) override;
    void CloseDayFile(int reason) override;
    void SetActive(BOOL active) override;
    BOOL IsActive() const override;
    BOOL ResumeDayFile() override { return m_dayFile.ResumeDayFile(); }
    CString GetFailureText() const override { return m_dayFile.GetLastFailure(); }
    void UpdateTimeBase(LONGLONG runMilliseconds) override;
    void TakeFileStartRequests(BOOL& fullRecord, BOOL& reRecordEvents) override;

    void BeginChangeBlock() override;
    void RecordValue(CPMaker& variable, int index, BOOL queueDatabase, int group, BOOL firstInGroup,
                     BOOL lastInGroup) override;
    void RecordInvalid(CPMaker& variable, int index) override;
    void EndInvalidRun() override;
    void EndChangeBlock(DWORD runSecond, DWORD nextMinuteMark) override;
    void WriteTimeMark(DWORD runSecond) override;
    void RecordDataFileEvent(BOOL read) override;
    void RecordValueChange(CPMaker& variable, const char* comment) override;
    void RecordOperatorText(const char* text) override { m_dayFile.WriteOperatorText(text); }

    void RecordEvent(CErrorMessage& definition, BOOL raised) override;
    void FlushEventRecords() override;
    BOOL IsFileArchiveDue(CPMaker& variable, DWORD runSecond) override;
    void RecordFileArchive(CPMaker& variable) override;
    void FlushFileArchive() override;
    void FlushArchiveBuffers() override;
    void QueueAsyncRecord(CPMaker& variable, LONG time) override;

    void PrintReportsAuto(int year, int month, int day, int number) override;

private:
    void StartRunOnce(const DayFileRunContext& context);

    DayFileEnvironment m_environment;
    CDayFile m_dayFile;
    CObArray m_archived;
    CObArray m_fileArchived;
    // The value time of each file-archived variable's last file-archive record.
    std::unordered_map<CPMaker*, LONG> m_fileWritten;
    ShiftInForce m_shift;
    bool m_running = false;
    bool m_fileOfRunStarted = false;
};

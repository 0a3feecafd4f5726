// CErrorMessModel: the alarm window's records and rules, without a window. The run cycle tells
// it of raised and ended events (it is the program's EventWindowLink); it starts the events'
// programs, plays their sounds, keeps one record per event with the counts of the main window,
// repeats the reminder sounds, trims the records to the option's limits, filters them by class
// and event group, and carries out the operator's acknowledgements and clearings, writing the
// event log's lines of each. The alarm window (CErrorMessWnd) is a view over it.
//
// Each definition's active records are indexed, so that an end finds the newest at once.
// The raise time and the cycle sequence of a record are the run cycle's (its time and its
// number within that second, as the day archive file's raise record has them, so that an
// acknowledgement or a comment names the same event); every other time is the clock's.
//
// A record outlives its definition (run stop deletes the run's limit messages, a closed project
// its definitions): when one goes, its records take a copy the model keeps while they need it,
// and those still active end then, since nothing could end them later.
//
// Above the hard limit the trimming removes even records that are still active or wait for
// acknowledgement: each such removal goes into the program log, and their number stays shown
// (in the window's caption) until the operator acknowledges all.
#pragma once

#include "korvo/events/ErrorMessOut.h"
#include "korvo/model/EventWindowLink.h"

#include "platform/base/Array.h"
#include "platform/base/String.h"
#include "platform/base/Types.h"

#include <deque>
#include <memory>
#include <unordered_map>
#include <vector>

class CMainFrameState;

// What the model tells its view. The model calls it at once, on the thread of the change.
class AlarmModelView
{
public:
    virtual ~AlarmModelView() = default;
    // A record was appended. When the trimming rebuilt the list on the way (listRebuilt), the
    // record is in it already if it passes the filters.
    virtual void RecordAdded(CErrorMessOut& record, bool listRebuilt) = 0;
    // Records are about to be deleted: the view lets go of every record it shows...
    virtual void RecordsRemoving() = 0;
    // ...is told of each one just before it goes (so that it forgets any it holds on to)...
    virtual void RecordDeleting(const CErrorMessOut& record) { (void)record; }
    // ...and afterwards shows the records that pass the filters, the selected one still selected
    // when it is still there.
    virtual void RecordsRemoved() = 0;
    // Records changed (ended, acknowledged, silenced).
    virtual void RecordsChanged() = 0;
    // A filter changed: the view shows the records that pass, with the newest line selected
    // (selectNewest) or the selected one kept.
    virtual void FiltersChanged(bool selectNewest) = 0;
};

class CErrorMessModel : public EventWindowLink
{
public:
    // The sound table: rows (class - 1) * 11 + kind raise an event of that class and kind,
    // (class - 1) * 11 + 10 end one; row 33 is the general reminder, 34 to 36 the reminders
    // of classes 1 to 3. A text beginning with "*" is the beep; an empty one no sound.
    static constexpr int kSoundCount = 37;
    static constexpr int kRowsPerClass = 11;
    static constexpr int kEndSoundColumn = 10;
    static constexpr int kGeneralReminderRow = 33;
    static constexpr int kFirstClassReminderRow = 34;
    // Bits of the sounds word: event sounds at all, then the repeated reminders.
    static constexpr WORD kSoundsOn = 0x01;
    static constexpr WORD kRepeatGeneral = 0x02;
    static constexpr WORD kRepeatClass1 = 0x04; // class 2: 0x08, class 3: 0x10
    // The beep of the sound texts that begin with "*" and of a program that cannot start.
    static constexpr UINT kSystemBeep = 0xFFFFFFFFu;

    explicit CErrorMessModel(CMainFrameState& state);
    ~CErrorMessModel() override;
    CErrorMessModel(const CErrorMessModel&) = delete;
    CErrorMessModel& operator=(const CErrorMessModel&) = delete;

    void SetView(AlarmModelView* view) { m_view = view; }
    // Copies the project's sound texts (the rows beyond the texts given are empty).
    void SetSoundTable(const CStringArray& texts);
    const CString& GetSound(int row) const;

    // ---- the run cycle
    void AddEvent(CErrorMessage& definition) override;
    BOOL EndEvent(CErrorMessage& definition) override;
    void DefinitionDeleted(const CErrorMessage& definition) override;

    // ---- the operator: each needs run mode and the right to work with alarms when it acts
    // (refused: nothing changes, FALSE, and the program log names the action).

    // Checks the right for an action about to be asked for (a dialog to open).
    BOOL PermitWork(const char* action) const;
    // Acknowledges one record that waits, with the comment (may be empty); FALSE for a record
    // that is acknowledged already or no longer held.
    BOOL Acknowledge(CErrorMessOut* record, const char* comment);
    // Acknowledges every record that waits; the comment goes with the first.
    BOOL AcknowledgeAll(const char* comment);
    // Clears every reminder.
    BOOL Silence();
    // Deletes the records that have ended and are acknowledged.
    BOOL RemoveFinished();
    // The highest event class shown (1 to 3) and the event groups shown; stored in the options
    // and the settings file.
    BOOL SetHighestClassShown(int eventClass);
    BOOL SetGroupFilter(WORD mask);

    // Deletes every record and forgets the reminders (the window goes).
    void DeleteAllRecords();

    // Once a second: the reminder sounds. TRUE while records wait for acknowledgement (the
    // window's caption flashes).
    BOOL Tick();

    // ---- what the view shows
    BOOL PassesFilters(const CErrorMessOut& record) const;
    int GetRecordCount() const { return static_cast<int>(m_records.size()); }
    CErrorMessOut* GetRecord(int index) const { return m_records[static_cast<std::size_t>(index)].get(); }
    BOOL Contains(const CErrorMessOut* record) const;
    int GetFinishedCount() const { return m_finished; }
    int GetUnacknowledgedCount() const { return m_unacknowledged; }
    int GetReminderCount() const { return m_reminders; }
    int GetReminderPhase() const { return m_reminderPhase; }
    BOOL IsClassReminderArmed(int eventClass) const;
    BOOL IsAnyReminderArmed() const;
    // Records removed above the hard limit while active or waiting, since the last
    // acknowledgement of all.
    int GetRemovedUnfinishedCount() const { return m_removedUnfinished; }
    CMainFrameState& GetState() const { return m_state; }

    // The event class of a definition, 0 when none of 1 to 3.
    static int ClassOf(const CErrorMessage* definition);

private:
    void PlaySound(const CString& text) const;
    void StartProgram(CErrorMessage& definition) const;
    // Trims to the limits; TRUE when records were removed (the view rebuilt its list).
    bool Trim();
    // Takes back what a record counts, before it is deleted.
    void UndoCounts(const CErrorMessOut& record);
    void LogHardLimitRemoval(const CErrorMessOut& record) const;
    void WriteEventLine(const CErrorMessage& definition, UINT typeId, int referencedLine) const;
    // Takes an active record out of its definition's index.
    void ForgetActive(const CErrorMessOut& record);
    // Deletes the copies of deleted definitions that no record refers to any longer.
    void DropUnusedCopies();

    CMainFrameState& m_state;
    AlarmModelView* m_view = nullptr;
    std::deque<std::unique_ptr<CErrorMessOut>> m_records; // oldest first
    // Each definition's active records, oldest first: an end finds the newest at once.
    std::unordered_map<const CErrorMessage*, std::vector<CErrorMessOut*>> m_activeRecords;
    // Copies of deleted definitions that records still refer to.
    std::vector<std::unique_ptr<CErrorMessage>> m_definitionCopies;
    CString m_sounds[kSoundCount];
    int m_finished = 0;
    int m_unacknowledged = 0;
    int m_reminders = 0;
    BOOL m_classReminders[3] = {};
    int m_reminderPhase = 0;
    int m_removedUnfinished = 0;

    // The multimedia library's player, looked up when the model is made.
    using SoundProc = BOOL (*)(LPCSTR sound, UINT flags);
    HMODULE m_soundLibrary = nullptr;
    SoundProc m_playSound = nullptr;
};

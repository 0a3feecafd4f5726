// The alarm window's model: raising and ending, counts, sounds and reminders, trimming,
// filters and the operator's actions.
#include "korvo/events/ErrorMessModel.h"

#include "korvo/events/AlarmServices.h"
#include "korvo/events/EventOutput.h"
#include "korvo/events/detail/EventProgram.h"
#include "korvo/model/ErrorMessage.h"
#include "korvo/model/MainFrameState.h"
#include "korvo/model/RunCycleState.h"
#include "korvo/util/LocaleTime.h"
#include "korvo/util/ProgramLog.h"

#include "lang/ids/Events.h"

#include "platform/base/DynamicLibrary.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Sound.h"

#include <algorithm>

namespace
{
// Clock time in whole seconds, used for ends, acknowledgements and event log lines; a record's
// raise time comes from the run cycle instead.
LONGLONG Now()
{
    return CLocaleTime::GetCurrentTime().GetTime();
}

void Log(const CString& text)
{
    if (CLogErrorArray* log = GetProgramLog())
        log->AddError(text);
}

// Events of these three kinds have no end to wait for: their log line is the momentary one, and
// the end paths leave the active counters alone for them.
bool IsMomentary(const CErrorMessage& definition)
{
    return definition.m_kind == CErrorMessage::kKindChange ||
           definition.m_kind == CErrorMessage::kKindIncrease ||
           definition.m_kind == CErrorMessage::kKindDecrease;
}

// Accepts null, because the callers that undo counts pass on whatever definition the record holds.
bool IsCounted(const CErrorMessage* definition)
{
    return definition && (definition->m_options & CErrorMessage::kOptionCounted);
}

// The main window's counters are 16 bits; a count never runs below 0.
void Raise(WORD& counter)
{
    // Stops at 65535 instead of wrapping to 0, which would make the main window show no events at
    // all.
    if (counter < 0xFFFF)
        ++counter;
}

void Lower(WORD& counter)
{
    if (counter > 0)
        --counter;
}

void Lower(int& count)
{
    if (count > 0)
        --count;
}
} // namespace

CErrorMessModel::CErrorMessModel(CMainFrameState& state) : m_state(state)
{
    // The multimedia library is the program's sound output, looked up at run time as the
    // program looks it up elsewhere; without it events make no sound.
    m_soundLibrary = ::LoadLibrary("WINMM.DLL");
    // m_playSound stays null when the library or the function is not found; PlaySound tests it
    // before each call.
    if (m_soundLibrary)
        m_playSound = reinterpret_cast<SoundProc>(::GetProcAddress(m_soundLibrary, "sndPlaySoundA"));
}

CErrorMessModel::~CErrorMessModel()
{
    // First of all the link goes, since deleting the definition copies below is itself reported
    // through it and must not reach a model that is half destroyed.
    CSeam<EventWindowLink>::Remove(this);
    // The order follows the pointers: the index points to records, and records point to definition
    // copies, so each container goes before the one it refers to.
    m_activeRecords.clear();
    m_records.clear();
    m_definitionCopies.clear();
    if (m_soundLibrary)
        ::FreeLibrary(m_soundLibrary);
}

void CErrorMessModel::SetSoundTable(const CStringArray& texts)
{
    for (int row = 0; row < kSoundCount; ++row)
        m_sounds[row] = row < texts.GetSize() ? texts.GetAt(row) : CString();
}

const CString& CErrorMessModel::GetSound(int row) const
{
    // Static, so that the reference returned for a row outside the table stays valid after the
    // call.
    static const CString none;
    return row >= 0 && row < kSoundCount ? m_sounds[row] : none;
}

// Callers use the result as an array index, so any value outside 1 to 3 becomes 0. Class 0 means
// no class counter, no table sound and no class reminder.
int CErrorMessModel::ClassOf(const CErrorMessage* definition)
{
    const int eventClass = definition ? definition->GetEventClass() : 0;
    return eventClass >= 1 && eventClass <= 3 ? eventClass : 0;
}

void CErrorMessModel::PlaySound(const CString& text) const
{
    if (text.IsEmpty())
        return;
    // Handled before the library's player, so the beep works without the multimedia library.
    if (text[0] == '*')
    {
        ::MessageBeep(kSystemBeep);
        return;
    }
    // SND_ASYNC returns at once, so the run cycle does not wait for the sound to finish;
    // SND_NODEFAULT keeps silence when the sound is not found instead of playing the system
    // default.
    if (m_playSound)
        m_playSound(text, SND_ASYNC | SND_NODEFAULT);
}

void CErrorMessModel::StartProgram(CErrorMessage& definition) const
{
    // The services must be registered before any event that runs a program is raised: the pointer
    // is used without a test.
    const AlarmServices& services = *CSeam<AlarmServices>::Get();
    const EventProgramCommand command =
        BuildEventProgramCommand(definition.GetText(CErrorMessage::kTextProgram), definition.GetVariable(),
                                 [&services](const char* name) { return services.FindVariable(name); });
    CString failure;
    if (StartEventProgram(command, failure))
        return;
    ::MessageBeep(kSystemBeep);
    Log(FormatString("The program of the event \"%s\" is not started: %s",
                     definition.GetText(CErrorMessage::kTextKey), failure.GetString()));
}

// The line bears the clock's time. referencedLine is the record's line number for an end or an
// acknowledgement, and -1 for a raise, which refers to no earlier line.
void CErrorMessModel::WriteEventLine(const CErrorMessage& definition, UINT typeId, int referencedLine) const
{
    if (CEventOutput* output = CSeam<CEventOutput>::Get())
        output->AddEventLogLine(definition, Now(), typeId, referencedLine);
}

// ---- the run cycle

void CErrorMessModel::AddEvent(CErrorMessage& definition)
{
    // An event that only runs its program ends here: no sound, no record, no counts and no event
    // log line.
    if (definition.m_extra & CErrorMessage::kExtraRunProgram)
    {
        StartProgram(definition);
        if (!(definition.m_extra & CErrorMessage::kExtraAlsoShow))
            return;
    }

    const int eventClass = ClassOf(&definition);
    bool generalCandidate = false;
    bool classCandidate = false;
    if (m_state.GetEventSoundsWord() != 0)
    {
        CString sound = definition.GetText(CErrorMessage::kTextStartSound);
        // The event's own sound wins over the table. A kind of 10 or more would reach the end
        // sound or the next class's rows, so it gets none. Example: class 2, kind 3 gives row (2 -
        // 1) * 11 + 3 = 14.
        if (sound.IsEmpty() && eventClass != 0 && definition.m_kind < kEndSoundColumn)
            sound = m_sounds[(eventClass - 1) * kRowsPerClass + definition.m_kind];
        PlaySound(sound);
        // Reminders repeat only what sounded when the event was raised.
        if (!sound.IsEmpty())
        {
            generalCandidate = !m_sounds[kGeneralReminderRow].IsEmpty();
            classCandidate = eventClass != 0 && !m_sounds[kFirstClassReminderRow + eventClass - 1].IsEmpty();
        }
    }

    // The raise time and the sequence in that second are the run cycle's; Acknowledge later hands
    // both to the services to name the same event.
    const LONGLONG raised = GetCurrentCycleTime();
    // The line counter is read here, before this event's own line is written at the end of the
    // method.
    const CEventOutput* output = CSeam<CEventOutput>::Get();
    auto record = std::make_unique<CErrorMessOut>(
        &definition, CErrorMessOut::MakeText(raised, definition.GetMessageText()), raised, GetCycleInSecond(),
        generalCandidate ? TRUE : FALSE, output ? output->m_lineCounter : 0);
    // With acknowledgement switched off the record starts as acknowledged. This must come before
    // the counting below, so that it adds neither to the waiting counts nor to the general
    // reminder.
    if (!m_state.GetAcknowledgementSwitch())
        record->m_acknowledged = TRUE;

    const bool counted = IsCounted(&definition);
    EventCounters& counters = m_state.m_eventCounters;
    // m_finished counts the records that are both ended and acknowledged. Each place that changes
    // one of the two flags must keep it right, because Trim skips its work within the hard limit
    // when it is 0.
    if (record->m_acknowledged && !record->m_active)
        ++m_finished;
    if (!record->m_acknowledged)
    {
        ++m_unacknowledged;
        if (counted)
        {
            Raise(counters.unacknowledged[0]);
            if (eventClass != 0)
                Raise(counters.unacknowledged[eventClass]);
        }
        if (generalCandidate)
        {
            ++m_reminders;
            // Starting the phase anew gives the operator a full period before the first reminder
            // after this event.
            m_reminderPhase = 0;
        }
    }
    // A class reminder is a flag and not a count, and it is armed even when the record needs no
    // acknowledgement. Acknowledging does not clear it; Silence and DeleteAllRecords do.
    if (classCandidate)
    {
        m_classReminders[eventClass - 1] = TRUE;
        m_reminderPhase = 0;
    }
    if (record->m_active && counted)
    {
        Raise(counters.active[0]);
        if (eventClass != 0)
            Raise(counters.active[eventClass]);
    }

    // The reference outlives the move below, since only the owning pointer moves and the record
    // stays where it is.
    CErrorMessOut& added = *record;
    // Indexed before trimming, so that the index is complete when Trim takes removed records out
    // of it.
    if (added.m_active)
        m_activeRecords[&definition].push_back(&added);
    m_records.push_back(std::move(record));
    // Trimming cannot delete the record just added: it looks only at indexes below half the size,
    // and the newest has index size - 1. With 2 records it may look at index 0 only, with 1 record
    // at none.
    const bool rebuilt = Trim();
    if (m_view)
        m_view->RecordAdded(added, rebuilt);
    WriteEventLine(definition, IsMomentary(definition) ? IDS_EVENT_LINE_MOMENTARY : IDS_EVENT_LINE_RAISED,
                   -1);
}

BOOL CErrorMessModel::EndEvent(CErrorMessage& definition)
{
    const int eventClass = ClassOf(&definition);
    if (m_state.GetEventSoundsWord() != 0)
    {
        CString sound = definition.GetText(CErrorMessage::kTextEndSound);
        // The end sounds are the last column of a class: class 2 has row 11 + 10 = 21. The sound
        // is played before the record is looked up, so it is heard even when FALSE is returned.
        if (sound.IsEmpty() && eventClass != 0)
            sound = m_sounds[(eventClass - 1) * kRowsPerClass + kEndSoundColumn];
        PlaySound(sound);
    }
    const auto active = m_activeRecords.find(&definition);
    if (active == m_activeRecords.end() || active->second.empty())
        return FALSE;
    // Several records of one definition may be active; the end closes the newest, and the older
    // ones stay active.
    CErrorMessOut& record = *active->second.back();
    active->second.pop_back();
    // No empty entry is kept, so the index has keys only for definitions with active records.
    if (active->second.empty())
        m_activeRecords.erase(active);
    record.m_active = FALSE;
    record.m_endTime = Now();
    // A record still waiting is not finished yet; Acknowledge counts it when its turn comes.
    if (record.m_acknowledged)
        ++m_finished;
    if (IsCounted(&definition) && !IsMomentary(definition))
    {
        Lower(m_state.m_eventCounters.active[0]);
        if (eventClass != 0)
            Lower(m_state.m_eventCounters.active[eventClass]);
    }
    if (m_view)
        m_view->RecordsChanged();
    WriteEventLine(definition, IDS_EVENT_LINE_ENDED, record.m_lineNumber);
    return TRUE;
}

// Must be called while the definition can still be read, since it is copied here. Unlike EndEvent,
// this ends the active records without a sound or an event log line.
void CErrorMessModel::DefinitionDeleted(const CErrorMessage& definition)
{
    // The copies themselves go only once no record refers to them, so they are never found here.
    const bool held = std::any_of(m_records.begin(), m_records.end(), [&definition](const auto& record) {
        return record->m_pDefinition == &definition;
    });
    if (!held)
        return;
    // One copy serves all records of the definition.
    auto copy = std::make_unique<CErrorMessage>(definition);
    // The variable may go with the definition (a closed project).
    copy->SetVariable(nullptr);
    const int eventClass = ClassOf(&definition);
    const bool countedActive = IsCounted(&definition) && !IsMomentary(definition);
    const LONGLONG now = Now();
    for (const auto& kept : m_records)
    {
        CErrorMessOut& record = *kept;
        if (record.m_pDefinition != &definition)
            continue;
        // Finished records are redirected too: their class and groups are still read for filtering
        // and trimming.
        record.m_pDefinition = copy.get();
        if (!record.m_active)
            continue;
        record.m_active = FALSE;
        record.m_endTime = now;
        if (record.m_acknowledged)
            ++m_finished;
        if (countedActive)
        {
            Lower(m_state.m_eventCounters.active[0]);
            if (eventClass != 0)
                Lower(m_state.m_eventCounters.active[eventClass]);
        }
    }
    // The key is the address of the definition that goes. Left in place, it could match a new
    // definition made at the same address.
    m_activeRecords.erase(&definition);
    // Moving the owner leaves the copy at its address, so the pointers just stored in the records
    // stay valid, also when the vector grows.
    m_definitionCopies.push_back(std::move(copy));
    if (m_view)
        m_view->RecordsChanged();
}

void CErrorMessModel::DropUnusedCopies()
{
    if (m_definitionCopies.empty())
        return;
    std::vector<std::unique_ptr<CErrorMessage>> unused;
    auto used = [this](const std::unique_ptr<CErrorMessage>& copy) {
        return std::any_of(m_records.begin(), m_records.end(),
                           [&copy](const auto& record) { return record->m_pDefinition == copy.get(); });
    };
    for (auto& copy : m_definitionCopies)
    {
        // Moving out leaves a null in the list; the nulls are removed together below.
        if (!used(copy))
            unused.push_back(std::move(copy));
    }
    m_definitionCopies.erase(std::remove(m_definitionCopies.begin(), m_definitionCopies.end(), nullptr),
                             m_definitionCopies.end());
    // Deleted once the list no longer holds them: a copy's deletion tells this model as well.
    unused.clear();
}

// ---- trimming

void CErrorMessModel::ForgetActive(const CErrorMessOut& record)
{
    // Only active records are in the index. For them this must run before the deletion, or
    // EndEvent would later use a dangling pointer.
    if (!record.m_active)
        return;
    const auto active = m_activeRecords.find(record.m_pDefinition);
    if (active == m_activeRecords.end())
        return;
    std::vector<CErrorMessOut*>& records = active->second;
    records.erase(std::remove(records.begin(), records.end(), &record), records.end());
    if (records.empty())
        m_activeRecords.erase(active);
}

// The mirror of the counting in AddEvent: it goes by the record's present flags, so it must run
// before they change or the record is deleted. Acknowledged records have already left the waiting
// and reminder counts.
void CErrorMessModel::UndoCounts(const CErrorMessOut& record)
{
    const CErrorMessage* definition = record.m_pDefinition;
    const int eventClass = ClassOf(definition);
    const bool counted = IsCounted(definition);
    EventCounters& counters = m_state.m_eventCounters;
    if (record.m_active && counted)
    {
        Lower(counters.active[0]);
        if (eventClass != 0)
            Lower(counters.active[eventClass]);
    }
    if (!record.m_acknowledged)
    {
        Lower(m_unacknowledged);
        if (counted)
        {
            Lower(counters.unacknowledged[0]);
            if (eventClass != 0)
                Lower(counters.unacknowledged[eventClass]);
        }
        // The reminder count is that of the waiting records whose reminder is armed.
        if (record.m_repeatReminder)
            Lower(m_reminders);
    }
    if (!record.m_active && record.m_acknowledged)
        Lower(m_finished);
}

void CErrorMessModel::LogHardLimitRemoval(const CErrorMessOut& record) const
{
    // Called only for records that are active or waiting, so the last case can only be an ended
    // record that waits.
    const char* state = record.m_active && !record.m_acknowledged ? "active and unacknowledged"
                        : record.m_active                         ? "active"
                                                                  : "unacknowledged";
    Log(FormatString("The alarm window holds more than %u records: an event was removed while %s: %s",
                     static_cast<unsigned>(m_state.GetHardRecordLimit()), state, record.m_text.GetString()));
}

// Pass 3 may remove finished records of class 3, pass 2 those of classes 2 and 3, pass 1 those of
// classes 1 to 3; finished records of class 0 go only above the hard limit. Each pass looks at the
// older half and stops at the normal limit.
bool CErrorMessModel::Trim()
{
    const std::size_t normal = m_state.GetNormalRecordLimit();
    const std::size_t hard = m_state.GetHardRecordLimit();
    // Within the hard limit a pass removes only records that have ended and are acknowledged;
    // without any, the passes are skipped.
    auto mayRemove = [&] { return m_records.size() > normal && (m_records.size() > hard || m_finished > 0); };
    if (!mayRemove())
        return false;
    bool removing = false;
    for (int pass = 3; pass >= 1 && mayRemove(); --pass)
    {
        std::size_t index = 0;
        while (index < m_records.size() / 2 && m_records.size() > normal)
        {
            const CErrorMessOut& record = *m_records[index];
            const bool aboveHardLimit = m_records.size() > hard;
            // Above the hard limit neither state nor class counts. With a hard limit of 200 and
            // 201 records, the oldest goes at once; at 200 the choice by state and class applies
            // again.
            if (!aboveHardLimit &&
                (record.m_active || !record.m_acknowledged || ClassOf(record.m_pDefinition) < pass))
            {
                ++index;
                continue;
            }
            // The view is told once, and only when a record really goes, so a pass that finds
            // nothing does not disturb its list.
            if (!removing)
            {
                if (m_view)
                    m_view->RecordsRemoving();
                removing = true;
            }
            if (record.m_active || !record.m_acknowledged)
            {
                ++m_removedUnfinished;
                LogHardLimitRemoval(record);
            }
            // Counts, index and view all read the record, so they come before the erase. The index
            // is not advanced afterwards, because the next record moves into its place.
            UndoCounts(record);
            ForgetActive(record);
            if (m_view)
                m_view->RecordDeleting(record);
            m_records.erase(m_records.begin() + static_cast<std::ptrdiff_t>(index));
        }
    }
    // Only now, with the records gone, can it be seen which copies are no longer needed.
    if (removing)
        DropUnusedCopies();
    if (removing && m_view)
        m_view->RecordsRemoved();
    return removing;
}

// ---- the operator

BOOL CErrorMessModel::PermitWork(const char* action) const
{
    return m_state.PermitChange(m_state.CanWorkWithAlarms(), action);
}

// Compares addresses without reading the record, so it can be asked about one that was trimmed
// away in the meantime, for example while a comment was being typed.
BOOL CErrorMessModel::Contains(const CErrorMessOut* record) const
{
    return std::any_of(m_records.begin(), m_records.end(),
                       [record](const auto& held) { return held.get() == record; });
}

BOOL CErrorMessModel::Acknowledge(CErrorMessOut* held, const char* comment)
{
    if (!PermitWork("acknowledge an event"))
        return FALSE;
    // Contains must come before the flag is read, since the record may have been deleted.
    if (!held || !Contains(held) || held->m_acknowledged)
        return FALSE;
    CErrorMessOut& record = *held;
    const CErrorMessage* definition = record.m_pDefinition;
    record.m_acknowledged = TRUE;
    record.m_acknowledgeTime = Now();
    if (!record.m_active)
        ++m_finished;
    Lower(m_unacknowledged);
    if (IsCounted(definition))
    {
        const int eventClass = ClassOf(definition);
        Lower(m_state.m_eventCounters.unacknowledged[0]);
        if (eventClass != 0)
            Lower(m_state.m_eventCounters.unacknowledged[eventClass]);
    }
    // Silence clears the record's flag together with the count, so a silenced record is not
    // subtracted a second time here.
    if (record.m_repeatReminder)
        Lower(m_reminders);
    if (m_view)
        m_view->RecordsChanged();
    const CString text = comment ? comment : "";
    if (definition)
    {
        CSeam<AlarmServices>::Get()->RecordEventComment(*definition, record.m_raiseTime,
                                                        record.m_cycleSequence, text);
        WriteEventLine(*definition, IDS_EVENT_LINE_ACKNOWLEDGED, record.m_lineNumber);
    }
    // A comment gets its own line, after the acknowledgement line; an empty one gets none.
    if (!text.IsEmpty())
    {
        if (CEventOutput* output = CSeam<CEventOutput>::Get())
            output->AddCommentLine(Now(), text);
    }
    return TRUE;
}

BOOL CErrorMessModel::AcknowledgeAll(const char* comment)
{
    if (!PermitWork("acknowledge all events"))
        return FALSE;
    const CString text = comment ? comment : "";
    bool first = true;
    for (const auto& held : m_records)
    {
        CErrorMessOut& record = *held;
        if (record.m_acknowledged)
            continue;
        record.m_acknowledged = TRUE;
        record.m_acknowledgeTime = Now();
        if (!record.m_active)
            ++m_finished;
        if (const CErrorMessage* definition = record.m_pDefinition)
        {
            WriteEventLine(*definition, IDS_EVENT_LINE_ACKNOWLEDGED, record.m_lineNumber);
            // Each record is reported, but the comment goes only with the first one that waited;
            // the others get an empty text.
            CSeam<AlarmServices>::Get()->RecordEventComment(
                *definition, record.m_raiseTime, record.m_cycleSequence, first ? text.GetString() : "");
        }
        first = false;
    }
    // No record waits any longer, so the counts are set to 0 outright instead of being lowered
    // record by record.
    m_unacknowledged = 0;
    m_reminders = 0;
    // Acknowledging a single event leaves this number as it is.
    m_removedUnfinished = 0;
    for (WORD& counter : m_state.m_eventCounters.unacknowledged)
        counter = 0;
    if (m_view)
        m_view->RecordsChanged();
    if (!text.IsEmpty())
    {
        if (CEventOutput* output = CSeam<CEventOutput>::Get())
            output->AddCommentLine(Now(), text);
    }
    return TRUE;
}

BOOL CErrorMessModel::Silence()
{
    if (!PermitWork("silence the alarm reminders"))
        return FALSE;
    // The flags must go with the count: otherwise a later acknowledgement or trimming would lower
    // m_reminders for reminders it no longer includes. The records keep waiting, and an event
    // raised later arms its reminders again.
    for (const auto& record : m_records)
        record->m_repeatReminder = FALSE;
    m_reminders = 0;
    std::fill(std::begin(m_classReminders), std::end(m_classReminders), FALSE);
    if (m_view)
        m_view->RecordsChanged();
    return TRUE;
}

BOOL CErrorMessModel::RemoveFinished()
{
    if (!PermitWork("remove the finished events"))
        return FALSE;
    const auto finished = [](const auto& record) { return !record->m_active && record->m_acknowledged; };
    // With nothing to remove, the call succeeds and the view's list is left alone.
    if (std::none_of(m_records.begin(), m_records.end(), finished))
        return TRUE;
    if (m_view)
    {
        m_view->RecordsRemoving();
        // The view hears of all of them before the first is deleted, since the erase below removes
        // them in one step.
        for (const auto& record : m_records)
        {
            if (finished(record))
                m_view->RecordDeleting(*record);
        }
    }
    const auto removed = std::count_if(m_records.begin(), m_records.end(), finished);
    // Finished records are neither in the active index nor in the active or waiting counts, so
    // only m_finished needs correcting.
    m_records.erase(std::remove_if(m_records.begin(), m_records.end(), finished), m_records.end());
    m_finished = std::max(0, m_finished - static_cast<int>(removed));
    DropUnusedCopies();
    if (m_view)
        m_view->RecordsRemoved();
    return TRUE;
}

BOOL CErrorMessModel::SetHighestClassShown(int eventClass)
{
    if (!PermitWork("choose the event classes shown"))
        return FALSE;
    if (eventClass < 1 || eventClass > 3)
        return FALSE;
    // Choosing the class already shown succeeds without writing the settings file or refreshing
    // the view.
    if (eventClass == m_state.GetHighestClassShown())
        return TRUE;
    m_state.SetHighestClassShown(eventClass);
    CSeam<AlarmServices>::Get()->SaveSettingsFile();
    if (m_view)
        m_view->FiltersChanged(false);
    return TRUE;
}

BOOL CErrorMessModel::SetGroupFilter(WORD mask)
{
    if (!PermitWork("choose the event groups shown"))
        return FALSE;
    m_state.SetGroupFilterMask(mask);
    CSeam<AlarmServices>::Get()->SaveSettingsFile();
    // Unlike a change of class, a change of groups moves the selection to the newest line.
    if (m_view)
        m_view->FiltersChanged(true);
    return TRUE;
}

void CErrorMessModel::DeleteAllRecords()
{
    m_activeRecords.clear();
    m_records.clear();
    // Last, so that the report of each copy's deletion finds no records and returns at once,
    // without touching this list while it is being cleared.
    m_definitionCopies.clear();
    m_finished = 0;
    m_unacknowledged = 0;
    m_reminders = 0;
    std::fill(std::begin(m_classReminders), std::end(m_classReminders), FALSE);
}

BOOL CErrorMessModel::Tick()
{
    // At least 1, so that the remainder below does not divide by zero. With a period of 5 the
    // phase runs 1, 2, 3, 4, 0, and a reminder sounds on the fifth tick.
    const int period = std::max<int>(1, m_state.GetReminderPeriod());
    m_reminderPhase = (m_reminderPhase + 1) % period;
    if (m_reminderPhase == 0)
    {
        const WORD sounds = m_state.GetEventSoundsWord();
        const struct
        {
            bool armed;
            int row;
        } reminders[] = {
            {m_reminders != 0 && (sounds & kRepeatGeneral), kGeneralReminderRow},
            {m_classReminders[0] && (sounds & kRepeatClass1), kFirstClassReminderRow},
            {m_classReminders[1] && (sounds & (kRepeatClass1 << 1)), kFirstClassReminderRow + 1},
            {m_classReminders[2] && (sounds & (kRepeatClass1 << 2)), kFirstClassReminderRow + 2},
        };
        // One reminder a period: the first that is due and has a sound.
        for (const auto& reminder : reminders)
        {
            // An armed reminder without a sound does not use up the turn; the next one in the list
            // is tried.
            if (reminder.armed && !m_sounds[reminder.row].IsEmpty())
            {
                PlaySound(m_sounds[reminder.row]);
                break;
            }
        }
    }
    // Depends on the waiting records alone, so the caption keeps flashing after Silence.
    return m_unacknowledged > 0 ? TRUE : FALSE;
}

// ---- what the view shows

BOOL CErrorMessModel::PassesFilters(const CErrorMessOut& record) const
{
    const CErrorMessage* definition = record.m_pDefinition;
    // Class 0 is below each limit that SetHighestClassShown accepts, so events without a class are
    // not hidden by it.
    if (ClassOf(definition) > m_state.GetHighestClassShown())
        return FALSE;
    const WORD groups = definition ? definition->m_groupMask : 0;
    // An event of no group passes each group filter; otherwise one common bit is enough. Groups
    // 0x0005 pass the mask 0x0004 but not 0x0002.
    return groups == 0 || (groups & m_state.GetGroupFilterMask()) != 0 ? TRUE : FALSE;
}

BOOL CErrorMessModel::IsClassReminderArmed(int eventClass) const
{
    return eventClass >= 1 && eventClass <= 3 ? m_classReminders[eventClass - 1] : FALSE;
}

// Armed does not mean audible: Tick also asks for the repeat bit in the sounds word and a text in
// the sound table.
BOOL CErrorMessModel::IsAnyReminderArmed() const
{
    return m_reminders != 0 || m_classReminders[0] || m_classReminders[1] || m_classReminders[2];
}

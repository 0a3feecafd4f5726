// The alarm window's model on the manual clock, without a window: raising and ending with the
// counts of the main window and the golden lines of events.log, hidden classes, acknowledgement
// switched off, the sound table and the reminders, trimming to the limits (and above the hard
// limit, with its log lines and the count kept until all are acknowledged), the operator's
// actions with their rights, and the event programs of definitions.
#include "korvo/events/ErrorMessModel.h"

#include "korvo/events/AlarmServices.h"
#include "korvo/events/EventOutput.h"
#include "korvo/model/ErrorMessage.h"
#include "korvo/model/MainFrameState.h"
#include "korvo/model/RunCycleState.h"
#include "korvo/util/LocaleFormats.h"
#include "korvo/util/RegistrySettings.h"
#include "lang/ids/Events.h"

#include "platform/base/Clock.h"
#include "platform/base/Path.h"
#include "platform/base/Profile.h"
#include "platform/base/Time.h"

#include "tests/support/EnglishLanguage.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SoundRecorder.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace error_mess_model_test
{
using Strings = std::vector<std::string>;

// Remembers what the model told it, and checks that it is never told of records it no longer
// may look at.
class FakeView : public AlarmModelView
{
public:
    explicit FakeView(CErrorMessModel& model) : m_model(model) {}
    void RecordAdded(CErrorMessOut& record, bool listRebuilt) override
    {
        calls.push_back(std::string("added ") + record.m_text.GetString() +
                        (listRebuilt ? " (rebuilt)" : ""));
    }
    void RecordsRemoving() override
    {
        EXPECT_FALSE(m_removing);
        m_removing = true;
        calls.push_back("removing");
    }
    void RecordDeleting(const CErrorMessOut& record) override
    {
        EXPECT_TRUE(m_removing);
        EXPECT_TRUE(m_model.Contains(&record));
        ++deleted;
    }
    void RecordsRemoved() override
    {
        EXPECT_TRUE(m_removing);
        m_removing = false;
        calls.push_back("removed");
    }
    void RecordsChanged() override { calls.push_back("changed"); }
    void FiltersChanged(bool selectNewest) override
    {
        calls.push_back(selectNewest ? "filters, newest" : "filters");
    }
    Strings Take()
    {
        Strings taken;
        taken.swap(calls);
        return taken;
    }
    Strings calls;
    int deleted = 0;

private:
    CErrorMessModel& m_model;
    bool m_removing = false;
};

// The event classes of the records, oldest first.
std::string ClassesOf(const CErrorMessModel& model)
{
    std::string classes;
    for (int i = 0; i < model.GetRecordCount(); ++i)
        classes +=
            (i ? " " : "") + std::to_string(CErrorMessModel::ClassOf(model.GetRecord(i)->m_pDefinition));
    return classes;
}

class FakeServices : public AlarmServices
{
public:
    void RecordEventComment(const CErrorMessage& definition, LONGLONG raiseTime, WORD cycleSequence,
                            const char* comment) override
    {
        std::ostringstream out;
        out << definition.GetText(CErrorMessage::kTextKey) << " " << raiseTime << "." << cycleSequence << " '"
            << comment << "'";
        archived.push_back(out.str());
    }
    void SaveSettingsFile() override { ++saves; }
    Strings archived;
    int saves = 0;
};

class ErrorMessModelTest : public testing::Test
{
protected:
    void SetUp() override
    {
        korvo::test::LoadEnglishLanguageLibrary();
        WriteProfileString("intl", "sShortDate", "d.M.yyyy");
        WriteProfileString("intl", "sTime", ":");
        WriteProfileString("intl", "iTime", "1");
        BuildLocaleFormats();
        SetClock(&clock);
        // The third cycle of its second, 5 ms into it: the stamp is the cycle's number.
        SetCycleTimeMilliseconds(now * 1000 + 5);
        SetCycleInSecond(3);
        folders.m_archiveFile = SystemPath(korvo::test::NewTestFolder());
        state.m_runFlag = 1;
        state.m_accessLevel = 0;
        state.SetEventLinesSwitch(TRUE);
        state.SetEventFileSwitch(TRUE);
        published.emplace(&output);
        model.SetView(&view);
        CStringArray sounds;
        for (int row = 0; row < CErrorMessModel::kSoundCount; ++row)
            sounds.Add(FormatString("row%d.wav", row));
        model.SetSoundTable(sounds);
    }
    void TearDown() override
    {
        published.reset();
        SetClock(nullptr);
    }

    // A definition of its own message text, acknowledged and counted unless told otherwise.
    CErrorMessage& Definition(const char* name, int eventClass, int kind = CErrorMessage::kKindRange,
                              bool acknowledge = true, bool counted = true)
    {
        auto definition = std::make_unique<CErrorMessage>();
        definition->SetText(CErrorMessage::kTextKey, name);
        definition->SetText(CErrorMessage::kTextMessage, (std::string(name) + " message").c_str());
        definition->m_kind = static_cast<BYTE>(kind);
        definition->m_flags =
            static_cast<BYTE>(1 | (eventClass << 2) | (acknowledge ? CErrorMessage::kFlagAcknowledge : 0));
        definition->m_options = counted ? CErrorMessage::kOptionCounted : 0;
        definitions.push_back(std::move(definition));
        return *definitions.back();
    }

    // The lines of events.log written so far, without their ends.
    Strings FileLines()
    {
        Strings lines;
        std::istringstream in(output.m_fileBuffer.Str());
        for (std::string line; std::getline(in, line);)
        {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            lines.push_back(line);
        }
        return lines;
    }

    // "active a b c, unacknowledged a b c" of the main window's counters (total first).
    std::string Counters() const
    {
        const EventCounters& c = state.m_eventCounters;
        return FormatString("active %u %u %u %u, unacknowledged %u %u %u %u", c.active[0], c.active[1],
                            c.active[2], c.active[3], c.unacknowledged[0], c.unacknowledged[1],
                            c.unacknowledged[2], c.unacknowledged[3])
            .Str();
    }

    void Advance(int seconds)
    {
        clock.Advance(static_cast<ULONGLONG>(seconds) * 1000);
        SetCycleTimeMilliseconds(clock.CalendarMilliseconds());
    }

    const LONGLONG now = CTime(2024, 3, 5, 14, 7, 9).GetTime();
    ManualClock clock{now * 1000};
    CRegistrySettings folders;
    CMainFrameState state;
    CEventOutput output{folders, state};
    std::optional<CSeam<CEventOutput>::CScoped> published;
    FakeServices services;
    CSeam<AlarmServices>::CScoped installed{&services};
    korvo::test::SoundRecorder sounds;
    korvo::test::LogCapture log;
    CErrorMessModel model{state};
    FakeView view{model};
    std::vector<std::unique_ptr<CErrorMessage>> definitions;
};

TEST_F(ErrorMessModelTest, TwoRaisesAndOneEndWithTheirCountsAndGoldenLines)
{
    CErrorMessage& level = Definition("LEVEL", 1);
    CErrorMessage& door = Definition("DOOR", 2, CErrorMessage::kKindChange);
    model.AddEvent(level);
    Advance(1);
    model.AddEvent(level);
    model.AddEvent(door);
    ASSERT_EQ(model.GetRecordCount(), 3);
    EXPECT_EQ(Counters(), "active 2 2 0 0, unacknowledged 3 2 1 0");
    EXPECT_EQ(model.GetUnacknowledgedCount(), 3);
    EXPECT_EQ(model.GetFinishedCount(), 0);
    // The run cycle's time and its number within the second, the line of the raise.
    const CErrorMessOut& first = *model.GetRecord(0);
    EXPECT_EQ(first.m_text, "14:07:09 - LEVEL message");
    EXPECT_EQ(first.m_raiseTime, now);
    EXPECT_EQ(first.m_cycleSequence, 3);
    EXPECT_EQ(first.m_lineNumber, 0);
    EXPECT_EQ(model.GetRecord(1)->m_lineNumber, 1);
    EXPECT_TRUE(model.GetRecord(1)->m_active);
    EXPECT_FALSE(model.GetRecord(2)->m_active); // a change is momentary

    // One end ends the newer of the two.
    Advance(2);
    EXPECT_TRUE(model.EndEvent(level));
    EXPECT_TRUE(model.GetRecord(0)->m_active);
    EXPECT_FALSE(model.GetRecord(1)->m_active);
    EXPECT_EQ(model.GetRecord(1)->m_endTime, now + 3);
    EXPECT_EQ(Counters(), "active 1 1 0 0, unacknowledged 3 2 1 0");
    EXPECT_EQ(view.Take(), (Strings{"added 14:07:09 - LEVEL message", "added 14:07:10 - LEVEL message",
                                    "added 14:07:10 - DOOR message", "changed"}));
    EXPECT_EQ(FileLines(), (Strings{
                               "   0 5.3.2024 14:07:09 -      RAISED 1 - LEVEL message",
                               "   1 5.3.2024 14:07:10 -      RAISED 1 - LEVEL message",
                               "   2 5.3.2024 14:07:10 -      EVENT 2 - DOOR message",
                               "   3 5.3.2024 14:07:12 -    1 ENDED 1 - LEVEL message",
                           }));

    // The end of a momentary event, or one with no active record: the end sound only.
    sounds.Take();
    EXPECT_FALSE(model.EndEvent(door));
    EXPECT_EQ(sounds.Take(), (Strings{"row21.wav"}));
    EXPECT_EQ(FileLines().size(), 4u);
    EXPECT_TRUE(view.Take().empty());

    // The lines as events.log holds them.
    std::string expected;
    for (const std::string& line : FileLines())
        expected += line + "\r\n";
    output.FlushEventOutput();
    EXPECT_EQ(korvo::test::ReadText(HostPath(output.GetEventLogPath().View())), expected);
}

TEST_F(ErrorMessModelTest, AHiddenClassIsStillCountedSoundedAndLogged)
{
    state.SetHighestClassShown(1);
    state.SetGroupFilterMask(0x0001);
    CErrorMessage& hidden = Definition("PUMP", 3);
    CErrorMessage& otherGroup = Definition("FAN", 1);
    otherGroup.m_groupMask = 0x0006;
    model.AddEvent(hidden);
    model.AddEvent(otherGroup);
    EXPECT_EQ(model.GetRecordCount(), 2);
    EXPECT_FALSE(model.PassesFilters(*model.GetRecord(0)));
    EXPECT_FALSE(model.PassesFilters(*model.GetRecord(1)));
    EXPECT_EQ(Counters(), "active 2 1 0 1, unacknowledged 2 1 0 1");
    EXPECT_EQ(sounds.Take(), (Strings{"row22.wav", "row0.wav"}));
    EXPECT_EQ(FileLines().size(), 2u);
    // A group filter that shares a bit, or a definition of every group, shows it.
    state.SetGroupFilterMask(0x0004);
    EXPECT_TRUE(model.PassesFilters(*model.GetRecord(1)));
    otherGroup.m_groupMask = 0;
    state.SetGroupFilterMask(0x0001);
    EXPECT_TRUE(model.PassesFilters(*model.GetRecord(1)));
}

TEST_F(ErrorMessModelTest, WithAcknowledgementOffRecordsAreBornAcknowledged)
{
    state.SetAcknowledgementSwitch(FALSE);
    model.AddEvent(Definition("DOOR", 1, CErrorMessage::kKindChange));
    CErrorMessage& level = Definition("LEVEL", 2);
    model.AddEvent(level);
    EXPECT_TRUE(model.GetRecord(0)->m_acknowledged);
    EXPECT_EQ(model.GetRecord(0)->m_acknowledgeTime, 0);
    EXPECT_EQ(model.GetUnacknowledgedCount(), 0);
    EXPECT_EQ(model.GetFinishedCount(), 1); // the momentary one
    EXPECT_EQ(model.GetReminderCount(), 0);
    EXPECT_EQ(Counters(), "active 1 0 1 0, unacknowledged 0 0 0 0");
    EXPECT_FALSE(model.Tick()); // nothing waits: no flashing
    EXPECT_TRUE(model.EndEvent(level));
    EXPECT_EQ(model.GetFinishedCount(), 2);
}

TEST_F(ErrorMessModelTest, TheSoundTableTheDefinitionsOwnSoundsAndTheBeep)
{
    const struct
    {
        int eventClass;
        int kind;
        const char* own;
        Strings raised;
        Strings ended;
    } cases[] = {
        {1, CErrorMessage::kKindRange, "", {"row0.wav"}, {"row10.wav"}},
        {2, CErrorMessage::kKindHi, "", {"row16.wav"}, {"row21.wav"}},
        {3, CErrorMessage::kKindLoLo, "", {"row29.wav"}, {"row32.wav"}},
        {2, CErrorMessage::kKindRange, "\\sounds\\own.wav", {"\\sounds\\own.wav"}, {"\\sounds\\end.wav"}},
        {1, CErrorMessage::kKindRange, "*", {"beep 4294967295"}, {"\\sounds\\end.wav"}},
        {0, CErrorMessage::kKindRange, "", {}, {}}, // class 0 has no sounds of its own
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(FormatString("class %d kind %d own '%s'", c.eventClass, c.kind, c.own).Str());
        CErrorMessage& definition = Definition("D", c.eventClass, c.kind);
        definition.SetText(CErrorMessage::kTextStartSound, c.own);
        definition.SetText(CErrorMessage::kTextEndSound, *c.own ? "\\sounds\\end.wav" : "");
        model.AddEvent(definition);
        EXPECT_EQ(sounds.Take(), c.raised);
        model.EndEvent(definition);
        EXPECT_EQ(sounds.Take(), c.ended);
    }
    // A sounds word of 0: no event sounds at all.
    state.SetEventSoundsWord(0);
    CErrorMessage& quiet = Definition("Q", 1);
    model.AddEvent(quiet);
    model.EndEvent(quiet);
    EXPECT_TRUE(sounds.Take().empty());
}

TEST_F(ErrorMessModelTest, RemindersRepeatEveryPeriodOneSoundATick)
{
    state.SetEventSoundsWord(CErrorMessModel::kSoundsOn | CErrorMessModel::kRepeatGeneral |
                             (CErrorMessModel::kRepeatClass1 << 1));
    state.SetReminderPeriod(5);
    model.AddEvent(Definition("LEVEL", 2));
    EXPECT_EQ(model.GetReminderCount(), 1);
    EXPECT_TRUE(model.IsClassReminderArmed(2));
    sounds.Take();
    std::string heard;
    for (int tick = 1; tick <= 12; ++tick)
    {
        EXPECT_TRUE(model.Tick()); // a record waits: the caption flashes
        const Strings now = sounds.Take();
        EXPECT_LE(now.size(), 1u);
        heard += now.empty() ? "." : now.front() == "row33.wav" ? "G" : "?";
    }
    EXPECT_EQ(heard, "....G....G..");

    // Acknowledged: the general reminder stops, the class's goes on.
    ASSERT_TRUE(model.Acknowledge(model.GetRecord(0), ""));
    EXPECT_EQ(model.GetReminderCount(), 0);
    heard.clear();
    for (int tick = 1; tick <= 5; ++tick)
    {
        EXPECT_FALSE(model.Tick());
        const Strings now = sounds.Take();
        heard += now.empty() ? "." : now.front() == "row35.wav" ? "2" : "?";
    }
    EXPECT_EQ(heard, "..2..");
    ASSERT_TRUE(model.Silence());
    EXPECT_FALSE(model.IsAnyReminderArmed());
    for (int tick = 1; tick <= 5; ++tick)
        model.Tick();
    EXPECT_TRUE(sounds.Take().empty());
}

TEST_F(ErrorMessModelTest, RemindersAreArmedOnlyWhenARaiseSoundSounded)
{
    state.SetEventSoundsWord(0x1F);
    CStringArray table;
    for (int row = 0; row < CErrorMessModel::kSoundCount; ++row)
        table.Add(row == 33 || row == 34 ? FormatString("row%d.wav", row) : CString());
    model.SetSoundTable(table);
    model.AddEvent(Definition("SILENT", 1)); // row 0 is empty
    EXPECT_EQ(model.GetReminderCount(), 0);
    EXPECT_FALSE(model.IsAnyReminderArmed());
    EXPECT_FALSE(model.GetRecord(0)->m_repeatReminder);
    CErrorMessage& loud = Definition("LOUD", 1);
    loud.SetText(CErrorMessage::kTextStartSound, "\\sounds\\own.wav");
    model.AddEvent(loud);
    EXPECT_EQ(model.GetReminderCount(), 1);
    EXPECT_TRUE(model.IsClassReminderArmed(1));
    EXPECT_TRUE(model.GetRecord(1)->m_repeatReminder);
}

TEST_F(ErrorMessModelTest, TrimmingWithinTheHardLimitRemovesFinishedRecordsOfHighClassesFirst)
{
    state.SetRecordLimits(4, 100);
    // Oldest first: finished records of classes 1, 3, 2, and one that waits.
    for (int eventClass : {1, 3, 2})
    {
        CErrorMessage& definition = Definition("M", eventClass, CErrorMessage::kKindChange, false);
        model.AddEvent(definition);
    }
    model.AddEvent(Definition("W", 3));
    view.Take();
    EXPECT_EQ(model.GetFinishedCount(), 3);
    // A fifth: pass 3 looks at the older half (2 records) and removes the class 3 one.
    model.AddEvent(Definition("N", 1, CErrorMessage::kKindChange, false));
    ASSERT_EQ(model.GetRecordCount(), 4);
    EXPECT_EQ(ClassesOf(model), "1 2 3 1");
    EXPECT_EQ(model.GetFinishedCount(), 3);
    EXPECT_EQ(view.Take(), (Strings{"removing", "removed", "added 14:07:09 - N message (rebuilt)"}));
    // Records that wait are never removed within the hard limit.
    for (int i = 0; i < 3; ++i)
        model.AddEvent(Definition("W", 3));
    EXPECT_EQ(model.GetRecordCount(), 4);
    EXPECT_EQ(model.GetFinishedCount(), 0);
    model.AddEvent(Definition("W", 3));
    EXPECT_EQ(model.GetRecordCount(), 5);
    EXPECT_EQ(log.Count(), 0);
}

TEST_F(ErrorMessModelTest, AboveTheHardLimitEvenWaitingRecordsGoAndTheirCountsAreUndone)
{
    state.SetRecordLimits(2, 3);
    state.SetEventSoundsWord(CErrorMessModel::kSoundsOn | CErrorMessModel::kRepeatGeneral);
    for (int i = 0; i < 3; ++i)
        model.AddEvent(Definition("L", 1 + i % 2));
    EXPECT_EQ(Counters(), "active 3 2 1 0, unacknowledged 3 2 1 0");
    EXPECT_EQ(model.GetReminderCount(), 3);
    view.Take();
    model.AddEvent(Definition("NEW", 3));
    // Four records are more than 3: the oldest goes; then within the hard limit the others
    // wait and stay.
    ASSERT_EQ(model.GetRecordCount(), 3);
    EXPECT_EQ(ClassesOf(model), "2 1 3");
    EXPECT_EQ(Counters(), "active 3 1 1 1, unacknowledged 3 1 1 1");
    EXPECT_EQ(model.GetUnacknowledgedCount(), 3);
    EXPECT_EQ(model.GetReminderCount(), 3);
    EXPECT_EQ(model.GetRemovedUnfinishedCount(), 1);
    EXPECT_EQ(view.Take(), (Strings{"removing", "removed", "added 14:07:09 - NEW message (rebuilt)"}));
    EXPECT_EQ(log.Text(), "The alarm window holds more than 3 records: an event was removed while active and "
                          "unacknowledged: 14:07:09 - L message\n");
    // The removed record cannot be ended any more; the others can.
    EXPECT_FALSE(model.EndEvent(*definitions[0]));
    EXPECT_TRUE(model.EndEvent(*definitions[1]));
    EXPECT_EQ(Counters(), "active 2 1 0 1, unacknowledged 3 1 1 1");
    // Acknowledging all clears the count.
    EXPECT_TRUE(model.AcknowledgeAll(""));
    EXPECT_EQ(model.GetRemovedUnfinishedCount(), 0);
}

TEST_F(ErrorMessModelTest, AcknowledgementsWithCommentsTheirLinesAndTheDayArchive)
{
    SetCycleTimeMilliseconds(now * 1000 + 250);
    SetCycleInSecond(7);
    CErrorMessage& level = Definition("LEVEL", 1);
    CErrorMessage& door = Definition("DOOR", 2, CErrorMessage::kKindChange);
    CErrorMessage& fan = Definition("FAN", 3, CErrorMessage::kKindRange, true, false);
    model.AddEvent(level);
    model.AddEvent(door);
    model.AddEvent(fan);
    view.Take();
    Advance(5);
    ASSERT_TRUE(model.Acknowledge(model.GetRecord(1), "Door closed again"));
    EXPECT_EQ(model.GetRecord(1)->m_acknowledgeTime, now + 5);
    EXPECT_FALSE(model.Acknowledge(model.GetRecord(1), "twice")); // already acknowledged
    CErrorMessOut stranger(&level, "not held", now, 0, FALSE, 0);
    EXPECT_FALSE(model.Acknowledge(&stranger, "not held"));
    EXPECT_EQ(model.GetFinishedCount(), 1);
    EXPECT_EQ(Counters(), "active 1 1 0 0, unacknowledged 1 1 0 0"); // FAN is not counted
    EXPECT_EQ(services.archived, (Strings{"DOOR " + std::to_string(now) + ".7 'Door closed again'"}));

    Advance(1);
    ASSERT_TRUE(model.AcknowledgeAll("Shift check"));
    EXPECT_EQ(model.GetUnacknowledgedCount(), 0);
    EXPECT_EQ(Counters(), "active 1 1 0 0, unacknowledged 0 0 0 0");
    EXPECT_EQ(services.archived, (Strings{"DOOR " + std::to_string(now) + ".7 'Door closed again'",
                                          "LEVEL " + std::to_string(now) + ".7 'Shift check'",
                                          "FAN " + std::to_string(now) + ".7 ''"}));
    EXPECT_EQ(view.Take(), (Strings{"changed", "changed"}));
    EXPECT_EQ(FileLines(), (Strings{
                               "   0 5.3.2024 14:07:09 -      RAISED 1 - LEVEL message",
                               "   1 5.3.2024 14:07:09 -      EVENT 2 - DOOR message",
                               "   2 5.3.2024 14:07:09 -      RAISED 3 - FAN message",
                               "   3 5.3.2024 14:07:14 -    1 ACKNOWLEDGED 2 - DOOR message",
                               "   4 5.3.2024 14:07:14 -      Door closed again",
                               "   5 5.3.2024 14:07:15 -    0 ACKNOWLEDGED 1 - LEVEL message",
                               "   6 5.3.2024 14:07:15 -    2 ACKNOWLEDGED 3 - FAN message",
                               "   7 5.3.2024 14:07:15 -      Shift check",
                           }));
    // Removing the finished records: the door (momentary) and nothing that still runs.
    ASSERT_TRUE(model.RemoveFinished());
    EXPECT_EQ(model.GetRecordCount(), 2);
    EXPECT_EQ(model.GetFinishedCount(), 0);
    EXPECT_EQ(view.Take(), (Strings{"removing", "removed"}));
    EXPECT_EQ(view.deleted, 1);
}

// Records outlive their definitions (run stop deletes the run's limit messages, a closed project
// its definitions): each state of record, then everything the window does with records
// afterwards, under the address sanitizer.
TEST_F(ErrorMessModelTest, RecordsOutliveTheirDeletedDefinitions)
{
    // The model lets go of the link when it goes.
    CSeam<EventWindowLink>::CScoped installedModel(&model);
    struct Case
    {
        const char* name;
        int kind;
        bool acknowledge; // asks for acknowledgement
        bool acknowledgeFirst;
        bool endFirst;
        bool activeAfter;
    };
    const Case cases[] = {
        {"active and waiting", CErrorMessage::kKindRange, true, false, false, false},
        {"active and acknowledged", CErrorMessage::kKindRange, true, true, false, false},
        {"ended and waiting", CErrorMessage::kKindRange, true, false, true, false},
        {"finished", CErrorMessage::kKindRange, true, true, true, false},
        {"momentary", CErrorMessage::kKindChange, true, false, false, false},
        {"born acknowledged", CErrorMessage::kKindHi, false, false, false, false},
    };
    CErrorMessage& kept = Definition("KEPT", 1);
    model.AddEvent(kept);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto owned = std::make_unique<CErrorMessage>();
        CErrorMessage& definition = *owned;
        definition.SetText(CErrorMessage::kTextKey, c.name);
        definition.SetText(CErrorMessage::kTextMessage, c.name);
        definition.SetText(CErrorMessage::kTextFurther, "Why it came");
        definition.m_kind = static_cast<BYTE>(c.kind);
        definition.m_flags =
            static_cast<BYTE>(1 | (2 << 2) | (c.acknowledge ? CErrorMessage::kFlagAcknowledge : 0));
        definition.m_groupMask = 0x0004;
        model.AddEvent(definition);
        CErrorMessOut* record = model.GetRecord(model.GetRecordCount() - 1);
        if (c.acknowledgeFirst)
        {
            ASSERT_TRUE(model.Acknowledge(record, ""));
        }
        if (c.endFirst)
        {
            ASSERT_TRUE(model.EndEvent(definition));
        }
        const BOOL acknowledged = record->m_acknowledged;
        const int finished = model.GetFinishedCount();
        const bool wasActive = record->m_active;
        view.Take();
        Advance(1);

        owned.reset();
        // The record keeps what the window shows of its definition, in a copy of its own.
        ASSERT_TRUE(model.Contains(record));
        ASSERT_NE(record->m_pDefinition, nullptr);
        EXPECT_STREQ(record->m_pDefinition->GetText(CErrorMessage::kTextFurther), "Why it came");
        EXPECT_EQ(CErrorMessModel::ClassOf(record->m_pDefinition), 2);
        EXPECT_EQ(record->m_pDefinition->m_groupMask, 0x0004);
        EXPECT_EQ(record->m_pDefinition->GetVariable(), nullptr);
        // Nothing could end it later: an active one ends now.
        EXPECT_FALSE(record->m_active);
        EXPECT_EQ(record->m_acknowledged, acknowledged);
        if (wasActive)
        {
            EXPECT_EQ(record->m_endTime, clock.CalendarMilliseconds() / 1000);
            EXPECT_EQ(model.GetFinishedCount(), finished + (acknowledged ? 1 : 0));
            EXPECT_EQ(view.Take(), (Strings{"changed"}));
        }
        else
        {
            EXPECT_EQ(model.GetFinishedCount(), finished);
        }
        model.Tick();
    }
    // Only the kept definition's event is still active and counted as such.
    EXPECT_EQ(Counters(), "active 1 1 0 0, unacknowledged 4 1 3 0");
    ASSERT_TRUE(model.EndEvent(kept));
    EXPECT_EQ(Counters(), "active 0 0 0 0, unacknowledged 4 1 3 0");

    // Acknowledging the records of deleted definitions writes their lines from the copies.
    const std::size_t lines = FileLines().size();
    ASSERT_TRUE(model.AcknowledgeAll("after the stop"));
    EXPECT_EQ(FileLines().size(), lines + 5); // four acknowledgements and the comment
    EXPECT_EQ(FileLines()[lines], "  12 5.3.2024 14:07:15 -    0 ACKNOWLEDGED 1 - KEPT message");
    // Removing the finished records deletes the copies with them (the leak check sees the rest).
    ASSERT_TRUE(model.RemoveFinished());
    EXPECT_EQ(model.GetRecordCount(), 0);
    // Definitions deleted with no record of theirs held change nothing.
    Definition("LATER", 1);
    definitions.clear();
    EXPECT_EQ(model.GetRecordCount(), 0);
}

TEST_F(ErrorMessModelTest, FiltersAreStoredInTheOptionsAndTheSettingsFile)
{
    EXPECT_TRUE(model.SetHighestClassShown(2));
    EXPECT_EQ(state.GetHighestClassShown(), 2);
    EXPECT_TRUE(model.SetHighestClassShown(2)); // no change: nothing saved, nothing rebuilt
    EXPECT_FALSE(model.SetHighestClassShown(4));
    EXPECT_TRUE(model.SetGroupFilter(0x0030));
    EXPECT_EQ(state.GetGroupFilterMask(), 0x0030);
    EXPECT_EQ(services.saves, 2);
    EXPECT_EQ(view.Take(), (Strings{"filters", "filters, newest"}));
}

// Every action of the operator asks for run mode and the right to work with alarms when it
// acts, not only through the enabling of its button.
TEST_F(ErrorMessModelTest, ActionsAreRefusedWithoutTheRightOrRunMode)
{
    model.AddEvent(Definition("LEVEL", 1));
    model.AddEvent(Definition("DOOR", 1, CErrorMessage::kKindChange));
    ASSERT_TRUE(model.Acknowledge(model.GetRecord(1), ""));
    view.Take();
    const int lines = static_cast<int>(FileLines().size());
    const struct
    {
        const char* situation;
        LONG run;
        WORD level;
        bool right;
    } refusals[] = {
        {"run mode off", 0, 0, true},
        {"level 5 without flag 20", 1, 5, false},
    };
    for (const auto& r : refusals)
    {
        SCOPED_TRACE(r.situation);
        state.m_runFlag = r.run;
        state.m_accessLevel = r.level;
        state.GetLevelRecord(5)->rights[CMainFrameState::kRightWorkWithAlarms] = r.right ? 1 : 0;
        const int logged = log.Count();
        EXPECT_FALSE(model.PermitWork("open the comment"));
        EXPECT_FALSE(model.Acknowledge(model.GetRecord(0), "no"));
        EXPECT_FALSE(model.AcknowledgeAll("no"));
        EXPECT_FALSE(model.Silence());
        EXPECT_FALSE(model.RemoveFinished());
        EXPECT_FALSE(model.SetHighestClassShown(1));
        EXPECT_FALSE(model.SetGroupFilter(0));
        EXPECT_EQ(log.Count() - logged, 7);
        EXPECT_NE(
            log.Text().find(FormatString("Refused at access level %u: acknowledge an event", r.level).Str()),
            std::string::npos);
    }
    EXPECT_FALSE(model.GetRecord(0)->m_acknowledged);
    EXPECT_EQ(model.GetRecordCount(), 2);
    EXPECT_EQ(model.GetReminderCount(), 1);
    EXPECT_EQ(state.GetHighestClassShown(), 3);
    EXPECT_EQ(services.saves, 0);
    EXPECT_TRUE(view.Take().empty());
    EXPECT_EQ(static_cast<int>(FileLines().size()), lines);

    // With the right at a group level in run mode they act.
    state.m_runFlag = 1;
    state.GetLevelRecord(5)->rights[CMainFrameState::kRightWorkWithAlarms] = 1;
    EXPECT_TRUE(model.Acknowledge(model.GetRecord(0), ""));
}

TEST_F(ErrorMessModelTest, AProgramThatCannotStartBeepsAndOnlyAlsoShownEventsAreRecorded)
{
    CErrorMessage& hidden = Definition("RUN", 1);
    hidden.SetText(CErrorMessage::kTextProgram, "|Tno_such_program_anywhere --now");
    hidden.m_extra = CErrorMessage::kExtraRunProgram;
    model.AddEvent(hidden);
    EXPECT_EQ(model.GetRecordCount(), 0);
    EXPECT_EQ(sounds.Take(), (Strings{"beep 4294967295"})); // no event sound either
    EXPECT_EQ(log.Text(),
              "The program of the event \"RUN\" is not started: no_such_program_anywhere is not found "
              "in the search path\n");
    EXPECT_TRUE(FileLines().empty());

    CErrorMessage& shown = Definition("SHOWN", 1);
    shown.SetText(CErrorMessage::kTextProgram, "|V<NONE>");
    shown.m_extra = CErrorMessage::kExtraRunProgram | CErrorMessage::kExtraAlsoShow;
    model.AddEvent(shown);
    EXPECT_EQ(model.GetRecordCount(), 1);
    EXPECT_EQ(sounds.Take(), (Strings{"beep 4294967295", "row0.wav"}));
    EXPECT_EQ(FileLines().size(), 1u);
}
} // namespace error_mess_model_test

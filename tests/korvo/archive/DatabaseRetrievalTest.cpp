// The replay of the archive database on hand rows, on SQLite and PostgreSQL: the start state,
// the merge of values and time marks in time order over the key and time forms, computers
// that stop marking, heartbeats, the two-minute rule without time marks, the end moved to
// now, names refused by the identifier rule and the error flag that stops later retrievals.
// Also the graph sampling shared with the day files.
#include "korvo/archive/detail/DatabaseRetrieval.h"
#include "korvo/archive/ArchiveRetriever.h"
#include "korvo/archive/ArchiveTransaction.h"
#include "korvo/archive/DayFile.h"
#include "korvo/archive/DayFileRetrieval.h"
#include "korvo/archive/KorvoDatabase.h"
#include "korvo/archive/RetrievalSampling.h"
#include "korvo/archive/detail/ArchiveConnection.h"

#include "korvo/model/PMArchSimple.h"
#include "korvo/model/PMaker.h"
#include "korvo/model/PSortObArray.h"
#include "korvo/model/RunCycleState.h"

#include "platform/base/Time.h"

#include "tests/support/ArchiveDatabase.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

using korvo::test::ArchiveDatabaseTest;
using korvo::test::ArchiveDriver;

namespace
{
constexpr LONGLONG kStart = 1706709600; // 2024-01-31 14:00:00 UTC

struct Seen
{
    LONGLONG t;
    LONG value;
    BOOL valid;
};

class RecordingHost : public ArchiveReplayHost
{
public:
    BOOL Yield(LONGLONG) override { return TRUE; }
    BOOL YieldText(const CString&) override { return TRUE; }
    LONGLONG GetNow() override { return m_now; }
    void AdvanceGraphsBefore(LONGLONG t) override
    {
        if (m_onAdvance)
            m_onAdvance();
        if (m_watched)
            m_seen.push_back({t, m_watched->GetLong(), m_watched->GetQuality() == CPMaker::kQualityGood});
    }
    void AdvanceGraphsToEnd(LONGLONG t) override { m_toEnd.push_back(t); }
    void ReplayWithScripts(LONGLONG, LONGLONG) override {}

    // The last sampling at or before t.
    const Seen* At(LONGLONG t) const
    {
        const Seen* found = nullptr;
        for (const Seen& seen : m_seen)
            if (seen.t <= t)
                found = &seen;
        return found;
    }

    CPMaker* m_watched = nullptr;
    std::function<void()> m_onAdvance;
    std::vector<Seen> m_seen;
    std::vector<LONGLONG> m_toEnd;
    LONGLONG m_now = kStart + 100000;
};

// The key and time forms of the tables.
struct Form
{
    const char* name;
    DWORD keyByName;
    DWORD timestampTime;
    BOOL millisecondTime;
    BOOL binary = FALSE;
};

class DatabaseRetrievalTest : public ArchiveDatabaseTest
{
protected:
    void Use(const Form& form)
    {
        m_settings.KeyByName = form.keyByName;
        m_settings.TimestampTime = form.timestampTime;
        m_settings.MillisecondTime = form.millisecondTime;
        m_settings.BinaryRecords = form.binary;
        m_settings.ValueTables.RemoveAll();
        m_settings.ValueTables.Add("ARCHIVE");
        if (form.binary)
        {
            const std::string bytes = IsPostgreSql() ? "bytea" : "blob";
            const std::string key = form.keyByName ? "varchar(38)" : bytes;
            Exec("CREATE TABLE ARCHIVE (TIME " + bytes + ", ID_PARAM " + key + ", VALUE " + bytes +
                 ", VALIDITY " + bytes + ")");
            Exec("CREATE TABLE ARCHSYN (TIME " + bytes + ", ID_PARAM " + key + ", ID_STATION " + bytes + ")");
            return;
        }
        const std::string key = form.keyByName ? "varchar(38)" : "integer";
        const std::string time = form.timestampTime     ? "timestamp"
                                 : form.millisecondTime ? "float"
                                                        : "integer";
        Exec("CREATE TABLE ARCHIVE (TIME " + time + ", ID_PARAM " + key +
             ", VALUE float, VALIDITY smallint)");
        Exec("CREATE TABLE ARCHSYN (TIME " + time + ", ID_PARAM " + key + ", ID_STATION integer)");
    }

    // Bytes as a literal of the driver's SQL.
    std::string Bytes(const std::vector<unsigned>& bytes) const
    {
        std::string hex;
        for (unsigned byte : bytes)
        {
            char two[3];
            std::snprintf(two, sizeof two, "%02X", byte & 0xFF);
            hex += two;
        }
        return IsPostgreSql() ? "'\\x" + hex + "'::bytea" : "X'" + hex + "'";
    }
    std::vector<unsigned> BigEndian(DWORD value) const
    {
        return {value >> 24, value >> 16, value >> 8, value};
    }

    std::string Time(LONGLONG t) const
    {
        if (m_settings.BinaryRecords)
        {
            std::vector<unsigned> bytes = BigEndian(static_cast<DWORD>(t));
            if (m_settings.MillisecondTime)
                bytes.insert(bytes.end(), {0, 250});
            return Bytes(bytes);
        }
        if (m_settings.TimestampTime)
        {
            const struct tm local = CTime(t).GetLocalTm();
            char text[40];
            std::snprintf(text, sizeof text, "'%04d-%02d-%02d %02d:%02d:%02d'", local.tm_year + 1900,
                          local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
            return text;
        }
        if (m_settings.MillisecondTime)
            return std::to_string(t * 1000 + 250);
        return std::to_string(t);
    }

    std::string Key(const CPMaker* variable) const
    {
        if (!variable)
            return m_settings.KeyByName ? "''" : m_settings.BinaryRecords ? Bytes(BigEndian(0)) : "0";
        if (m_settings.KeyByName)
            return std::string("'") + variable->GetNameText() + "'";
        if (m_settings.BinaryRecords)
            return Bytes(BigEndian(variable->PMakerID));
        return std::to_string(variable->PMakerID);
    }

    void Value(LONGLONG t, const CPMaker& variable, double value, int validity = 1)
    {
        const std::string number = m_settings.BinaryRecords
                                       ? Bytes(BigEndian(std::bit_cast<DWORD>(static_cast<float>(value))))
                                       : std::to_string(value);
        const std::string valid =
            m_settings.BinaryRecords ? Bytes({static_cast<unsigned>(validity)}) : std::to_string(validity);
        Exec("INSERT INTO ARCHIVE (TIME, ID_PARAM, VALUE, VALIDITY) VALUES (" + Time(t) + "," +
             Key(&variable) + "," + number + "," + valid + ")");
    }
    void Mark(LONGLONG t, const CPMaker* variable, int computer)
    {
        const std::string station = m_settings.BinaryRecords ? Bytes(BigEndian(static_cast<DWORD>(computer)))
                                                             : std::to_string(computer);
        Exec("INSERT INTO ARCHSYN (TIME, ID_PARAM, ID_STATION) VALUES (" + Time(t) + "," + Key(variable) +
             "," + station + ")");
    }

    CPMaker& Variable(const char* name, DWORD number)
    {
        auto variable = std::make_unique<CPMaker>();
        variable->SetText(kPMakerName, name);
        variable->PMakerType = 0x81;
        variable->PMakerID = number;
        variable->PrepareForRun(FALSE, {});
        variable->SetLong(-1);
        variable->SetStoredQuality(CPMaker::kQualityGood);
        m_variables.push_back(std::move(variable));
        m_requested.Add(m_variables.back().get());
        m_requested.Sort();
        return *m_variables.back();
    }

    // A driver's refusals, given a query's text.
    using Refusals = std::function<CString(const CString& sql)>;
    class ScriptedRefusals : public RetrievalQueryRefusals
    {
    public:
        explicit ScriptedRefusals(Refusals refusals) : m_refusals(std::move(refusals)) {}
        CString Refusal(const CString& sql) override { return m_refusals ? m_refusals(sql) : CString(); }

    private:
        Refusals m_refusals;
    };

    void Replay(LONGLONG start, LONGLONG end, CPMaker& watched, int mode = 2, BOOL extendToNow = FALSE,
                Refusals refusal = {})
    {
        m_host.m_seen.clear();
        m_host.m_toEnd.clear();
        m_host.m_watched = &watched;
        DatabaseRetrievalRequest request;
        request.start = start;
        request.end = end;
        request.requested = &m_requested;
        request.mode = mode;
        request.extendToNow = extendToNow;
        ScriptedRefusals refusals(std::move(refusal));
        const CSeam<RetrievalQueryRefusals>::CScoped installed(&refusals);
        CDatabaseRetrieval retrieval(m_admin, m_settings, request, m_host, m_errorFlag);
        retrieval.Run();
    }

    std::vector<std::unique_ptr<CPMaker>> m_variables;
    CPSortObArray m_requested;
    RecordingHost m_host;
    WORD m_errorFlag = 0;
};

const Form kForms[] = {
    {"numbers and seconds", 0, 0, FALSE},
    {"names and seconds", 1, 0, FALSE},
    {"names and timestamps", 1, 1, FALSE},
    {"numbers and milliseconds", 0, 0, TRUE},
    {"binary numbers and seconds", 0, 0, FALSE, TRUE},
    {"binary numbers and milliseconds", 0, 0, TRUE, TRUE},
};

// The start state is the latest row at or before the start; later rows apply as the clock
// reaches them, a row of validity 0 makes the variable invalid, and every requested
// variable is left with quality 0.
TEST_P(DatabaseRetrievalTest, ValuesReplayInTimeOrderInEveryKeyAndTimeForm)
{
    for (const Form& form : kForms)
    {
        SCOPED_TRACE(form.name);
        Exec("DROP TABLE IF EXISTS ARCHIVE");
        Exec("DROP TABLE IF EXISTS ARCHSYN");
        m_variables.clear();
        m_requested.RemoveAll();
        Use(form);
        CPMaker& a = Variable("A", 11);
        CPMaker& b = Variable("B", 12);
        Value(kStart - 400, a, 10);
        Value(kStart - 100, a, 20);
        Value(kStart - 50, b, 5);
        Value(kStart + 50, a, 30);
        Value(kStart + 200, a, 99, 0);
        Value(kStart + 300, a, 40);
        Value(kStart + 310, b, 6);
        Replay(kStart, kStart + 600, a);
        EXPECT_EQ(m_errorFlag, 0);
        struct Probe
        {
            LONGLONG at;
            LONG value;
            BOOL valid;
        };
        for (const Probe& probe : {Probe{kStart + 50, 20, TRUE}, Probe{kStart + 200, 30, TRUE},
                                   Probe{kStart + 300, 30, FALSE}, Probe{kStart + 310, 40, TRUE}})
        {
            SCOPED_TRACE(probe.at - kStart);
            const Seen* seen = m_host.At(probe.at);
            ASSERT_NE(seen, nullptr);
            EXPECT_EQ(seen->t, probe.at);
            EXPECT_EQ(seen->valid, probe.valid);
            if (probe.valid)
            {
                EXPECT_EQ(seen->value, probe.value);
            }
        }
        EXPECT_EQ(b.GetLong(), 6);
        ASSERT_FALSE(m_host.m_seen.empty());
        EXPECT_EQ(m_host.m_seen.back().t, kStart + 600) << "the clock runs on to the end";
        EXPECT_NE(a.GetQuality(), CPMaker::kQualityGood);
        EXPECT_FALSE(IsRestorePhase());
    }
}

// Time marks: no mark at or before the start gives no start value; a computer silent for two
// minutes makes its variables invalid at mark + 120; its heartbeat makes it live again.
TEST_P(DatabaseRetrievalTest, TimeMarksExpireComputersAndHeartbeatsReviveThem)
{
    Use(kForms[0]);
    m_settings.ArchiveTimeMarks = TRUE;
    CPMaker& a = Variable("A", 11);
    CPMaker& unmarked = Variable("U", 12);
    Mark(kStart - 60, &a, 7);
    Value(kStart - 60, a, 1);
    Value(kStart - 60, unmarked, 50);
    Value(kStart + 30, a, 2);
    // Computer 7 says nothing more until a heartbeat at +400.
    Mark(kStart + 400, nullptr, 7);
    Value(kStart + 410, a, 3);
    Value(kStart + 500, a, 4);
    Mark(kStart + 520, nullptr, 7);
    Replay(kStart, kStart + 550, a);
    EXPECT_EQ(m_errorFlag, 0);
    ASSERT_NE(m_host.At(kStart + 30), nullptr);
    EXPECT_EQ(m_host.At(kStart + 30)->value, 1);
    EXPECT_TRUE(m_host.At(kStart + 30)->valid);
    // The last mark was at -60 and the value at +30 kept it alive: expiry at -60 + 120 = +60.
    const Seen* expired = m_host.At(kStart + 60);
    ASSERT_NE(expired, nullptr);
    EXPECT_EQ(expired->t, kStart + 60);
    EXPECT_EQ(expired->value, 2);
    const Seen* later = m_host.At(kStart + 400);
    ASSERT_NE(later, nullptr);
    EXPECT_EQ(later->t, kStart + 400);
    EXPECT_FALSE(later->valid);
    // After the heartbeat the value rows apply again.
    const Seen* revived = m_host.At(kStart + 500);
    ASSERT_NE(revived, nullptr);
    EXPECT_EQ(revived->value, 3);
    EXPECT_TRUE(revived->valid);
    EXPECT_EQ(unmarked.GetLong(), -1) << "a variable without a mark takes no start value";
}

// Without time marks and with the time-mark option, a silence of more than two minutes
// makes every variable invalid at the row's time + 120; without the option they keep their
// values.
TEST_P(DatabaseRetrievalTest, TheTimeMarkOptionInvalidatesAfterTwoMinutesOfSilence)
{
    Use(kForms[0]);
    CPMaker& a = Variable("A", 11);
    Value(kStart + 10, a, 1);
    Value(kStart + 400, a, 2);
    for (const BOOL option : {TRUE, FALSE})
    {
        SCOPED_TRACE(option);
        m_settings.TimeMarkOption = option;
        Replay(kStart, kStart + 500, a);
        // The samples from +130 on are taken at the next row and see the gap.
        const Seen* gap = m_host.At(kStart + 400);
        ASSERT_NE(gap, nullptr);
        EXPECT_EQ(gap->t, kStart + 400);
        EXPECT_EQ(gap->valid, !option);
        ASSERT_NE(m_host.At(kStart + 500), nullptr);
        EXPECT_TRUE(m_host.At(kStart + 500)->valid);
        EXPECT_EQ(m_host.At(kStart + 500)->value, 2);
    }
}

// An end in the future is moved to now in graph mode, and the replay stops there.
TEST_P(DatabaseRetrievalTest, AnEndInTheFutureStopsAtNow)
{
    Use(kForms[0]);
    CPMaker& a = Variable("A", 11);
    Value(kStart + 10, a, 1);
    m_host.m_now = kStart + 600;
    Replay(kStart, kStart + 5000, a, 2, TRUE);
    ASSERT_FALSE(m_host.m_seen.empty());
    EXPECT_EQ(m_host.m_seen.back().t, kStart + 600);
    EXPECT_EQ(m_host.m_seen.back().value, 1);
}

// A table name that is no plain name reaches no SQL: the error flag is set, and while it is
// set no later retrieval queries.
TEST_P(DatabaseRetrievalTest, BadNamesSetTheErrorFlagThatStopsLaterRetrievals)
{
    Use(kForms[0]);
    CPMaker& a = Variable("A", 11);
    Value(kStart - 10, a, 1);
    korvo::test::LogCapture log;
    m_settings.ValueTables.SetAt(0, "ARCHIVE;DROP TABLE ARCHSYN");
    Replay(kStart, kStart + 100, a);
    EXPECT_EQ(m_errorFlag, 1);
    EXPECT_EQ(a.GetLong(), -1);
    EXPECT_EQ(Count("ARCHSYN"), 0);
    m_settings.ValueTables.SetAt(0, "ARCHIVE");
    Replay(kStart, kStart + 100, a);
    EXPECT_EQ(a.GetLong(), -1);
    EXPECT_TRUE(m_host.m_seen.empty());
    m_errorFlag = 0;
    Replay(kStart, kStart + 100, a);
    EXPECT_EQ(a.GetLong(), 1);
}

// A query the driver refuses with "S1C00" (or "HYC00") is tried once more, once per statement in
// a retrieval; any other refusal, or a second one, sets the error flag, which stops the later
// retrievals before their first query until it is cleared.
TEST_P(DatabaseRetrievalTest, AnOptionalFeatureRefusalIsTriedAgainOncePerStatement)
{
    Use(kForms[0]);
    CPMaker& a = Variable("A", 11);
    Value(kStart - 10, a, 1);
    Value(kStart + 50, a, 2);
    struct Case
    {
        const char* name;
        std::vector<const char*> answers; // the refusal of each query in turn, "" to run it
        int queries;                      // the queries asked
        int tries;                        // "Try again" lines
        WORD errorFlag;
        LONG value; // A's value afterwards
    } cases[] = {
        {"no refusal", {}, 2, 0, 0, 2},
        {"S1C00 once", {"S1C00"}, 3, 1, 0, 2},
        {"HYC00 once", {"HYC00"}, 3, 1, 0, 2},
        {"S1C00 twice", {"S1C00", "S1C00"}, 2, 1, 1, -1},
        {"once at the start state and once at the replay", {"S1C00", "", "S1C00"}, 3, 1, 1, 1},
        {"another state", {"42000"}, 1, 0, 1, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_errorFlag = 0;
        a.SetLong(-1);
        korvo::test::LogCapture log;
        int queries = 0;
        Replay(kStart, kStart + 100, a, 2, FALSE, [&](const CString&) {
            const std::size_t at = static_cast<std::size_t>(queries++);
            return CString(at < c.answers.size() ? c.answers[at] : "");
        });
        EXPECT_EQ(queries, c.queries);
        int tries = 0;
        for (std::size_t at = log.Text().find("Try again"); at != std::string::npos;
             at = log.Text().find("Try again", at + 1))
            ++tries;
        EXPECT_EQ(tries, c.tries) << log.Text();
        EXPECT_EQ(m_errorFlag, c.errorFlag);
        EXPECT_EQ(a.GetLong(), c.value);
        if (c.errorFlag)
        {
            // The next retrieval asks nothing while the flag is set.
            queries = 0;
            Replay(kStart, kStart + 100, a, 2, FALSE, [&](const CString&) {
                ++queries;
                return CString();
            });
            EXPECT_EQ(queries, 0);
        }
    }
}

// A retrieval connects as the store does and reads PostgreSQL's rows through a cursor, a
// thousand at a time as the replay goes on, rather than the whole period at once.
TEST_P(DatabaseRetrievalTest, TheRetrievalsConnectionFetchesThroughACursor)
{
    Use(kForms[0]);
    CPMaker& a = Variable("A", 11);
    for (int i = 0; i < 30; ++i)
        Value(kStart + 10 * i, a, i);
    const ArchiveConnection connection = BuildArchiveConnection(m_settings, m_archiveFolder, 30);
    ASSERT_TRUE(connection.problem.IsEmpty()) << connection.problem.Str();
    CDatabase database;
    ASSERT_TRUE(database.OpenEx(RetrievalConnectString(connection.connect), CDatabase::noOdbcDialog));
    std::vector<std::string> seenQueries;
    m_host.m_onAdvance = [&] {
        if (!IsPostgreSql() || !seenQueries.empty())
            return;
        CStatement statement(m_admin);
        ASSERT_TRUE(statement.Check(statement.ExecDirect("select query from pg_stat_activity where pid <> "
                                                         "pg_backend_pid() and datname = current_database()"),
                                    "Sessions"));
        while (statement.Fetch() == SQL_SUCCESS)
        {
            CString query;
            statement.GetText(1, query);
            seenQueries.push_back(query.Str());
        }
    };
    m_host.m_watched = &a;
    DatabaseRetrievalRequest request;
    request.start = kStart;
    request.end = kStart + 300;
    request.requested = &m_requested;
    CDatabaseRetrieval retrieval(database, m_settings, request, m_host, m_errorFlag);
    retrieval.Run();
    database.Close();
    EXPECT_EQ(m_errorFlag, 0);
    EXPECT_EQ(a.GetLong(), 29);
    if (IsPostgreSql())
    {
        bool cursor = false;
        for (const std::string& query : seenQueries)
            cursor = cursor || query.rfind("fetch", 0) == 0 || query.find("declare") != std::string::npos;
        EXPECT_TRUE(cursor) << testing::PrintToString(seenQueries);
    }
}

// The settings matrix: an hour the store writes, two variables a minute apart with a silence
// of five minutes in the middle, replays to the written values in every key and time form, with
// and without time marks and the time-mark option. In the silence the variables are invalid when
// time marks or the option say so, and keep their last values otherwise.
TEST_P(DatabaseRetrievalTest, AnHourTheStoreWroteReplaysInEverySettingsForm)
{
    struct Case
    {
        Form form;
        BOOL timeMarks;
        BOOL timeMarkOption;
    };
    const Case cases[] = {
        {kForms[0], FALSE, FALSE}, {kForms[1], FALSE, FALSE}, {kForms[2], FALSE, TRUE},
        {kForms[3], FALSE, FALSE}, {kForms[4], FALSE, TRUE},  {kForms[5], FALSE, FALSE},
        {kForms[0], TRUE, FALSE},  {kForms[1], TRUE, FALSE},  {kForms[4], TRUE, FALSE},
    };
    CPMaker& a = Variable("A", 11);
    CPMaker& b = Variable("B", 12);
    const auto silent = [](int minute) { return minute >= 30 && minute < 35; };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.form.name << (c.timeMarks ? ", time marks" : "")
                                        << (c.timeMarkOption ? ", time-mark option" : ""));
        Exec("DROP TABLE IF EXISTS ARCHIVE");
        Exec("DROP TABLE IF EXISTS ARCHSYN");
        m_settings.KeyByName = c.form.keyByName;
        m_settings.TimestampTime = c.form.timestampTime;
        m_settings.MillisecondTime = c.form.millisecondTime;
        m_settings.BinaryRecords = c.form.binary;
        m_settings.ArchiveTimeMarks = c.timeMarks;
        m_settings.TimeMarkOption = c.timeMarkOption;
        m_settings.ArchiveEvents = FALSE;
        m_settings.ArchiveAsyncValues = FALSE;
        m_settings.ValueTables.RemoveAll();
        m_settings.ValueTables.Add("ARCHIVE");

        // The tables as the store makes them, then the hour through the store.
        ArchiveStoreLinks links;
        links.settings = &m_settings;
        links.frame = &m_frame;
        links.log = GetProgramLog();
        CKorvoDatabase store(links);
        ASSERT_EQ(store.Connect(), S_OK) << m_log.Text();
        for (int kind = 0; kind < CKorvoDatabase::kTableKindCount; ++kind)
        {
            if (store.IsSetUp(kind) && !store.GetColumns(kind).empty())
            {
                ASSERT_TRUE(store.CreateTable(kind)) << kind << m_log.Text();
            }
        }
        store.Disconnect();
        ASSERT_EQ(store.Connect(), S_OK) << m_log.Text();
        const ArchiveRecordLayout layout{m_settings.BinaryRecords, m_settings.MillisecondTime};
        const auto write = [&](const std::vector<ArchiveValueFields>& fields, WORD type, WORD table) {
            std::vector<BYTE> records = korvo::test::BuildRecords(fields, layout);
            CArchiveTransaction transaction(records.data(), static_cast<DWORD>(fields.size()), type, table,
                                            nullptr, 0, FALSE);
            ASSERT_TRUE(store.WriteValues(&transaction)) << m_log.Text();
        };
        std::vector<ArchiveValueFields> marks;
        std::vector<ArchiveValueFields> values;
        for (int minute = -2; minute <= 60; ++minute)
        {
            if (silent(minute))
                continue;
            const LONGLONG t = kStart + 60 * minute;
            marks.push_back(
                korvo::test::ValueFields(ArchiveRecord::kTimeMarkSet, t, 0, "A", 11, 0.0, TRUE, 9));
            marks.push_back(
                korvo::test::ValueFields(ArchiveRecord::kTimeMarkSet, t, 0, "B", 12, 0.0, TRUE, 9));
            values.push_back(
                korvo::test::ValueFields(ArchiveRecord::kValueBlock, t, 0, "A", 11, minute, TRUE));
            values.push_back(
                korvo::test::ValueFields(ArchiveRecord::kValueBlock, t, 0, "B", 12, 100 + minute, TRUE));
        }
        if (c.timeMarks)
            write(marks, ArchiveRecord::kTimeMarkSet, ArchiveRecord::kTimeMarkTable);
        write(values, ArchiveRecord::kValueBlock, ArchiveRecord::kValueTables);
        store.Disconnect();

        a.SetLong(-1);
        b.SetLong(-1);
        Replay(kStart, kStart + 3600, a);
        EXPECT_EQ(m_errorFlag, 0) << m_log.Text();
        // What the graphs see of a minute: the first sample after it, before the next minute's
        // rows (of either variable, in whichever order the driver gives equal times) apply.
        const auto firstAfter = [&](LONGLONG t) -> const Seen* {
            for (const Seen& seen : m_host.m_seen)
                if (seen.t > t)
                    return &seen;
            return nullptr;
        };
        for (int minute : {0, 1, 17, 28, 36, 58})
        {
            SCOPED_TRACE(minute);
            const Seen* seen = firstAfter(kStart + 60 * minute + 30);
            ASSERT_NE(seen, nullptr);
            EXPECT_TRUE(seen->valid);
            EXPECT_EQ(seen->value, minute);
        }
        // Once two minutes of the silence have passed.
        const Seen* silence = firstAfter(kStart + 60 * 31);
        ASSERT_NE(silence, nullptr);
        const bool invalidInSilence = c.timeMarks || c.timeMarkOption;
        EXPECT_EQ(silence->valid, !invalidInSilence);
        if (!invalidInSilence)
        {
            EXPECT_EQ(silence->value, 29);
        }
        // The row at the end itself is not replayed.
        EXPECT_EQ(a.GetLong(), 59);
        EXPECT_EQ(b.GetLong(), 159);
    }
}

// What a graph sampling every ten seconds takes of a variable through a replay.
class SamplingHost : public ArchiveReplayHost, public ArchiveRetrievalTarget
{
public:
    struct Sample
    {
        LONG t;
        LONG value;
        BOOL valid;
        bool operator==(const Sample&) const = default;
    };
    SamplingHost(CPMaker& watched, LONG first) : m_watched(watched), m_last(first) {}

    BOOL Yield(LONGLONG) override { return TRUE; }
    BOOL YieldText(const CString&) override { return TRUE; }
    LONGLONG GetNow() override { return kStart + 100000; }
    void AdvanceGraphsBefore(LONGLONG t) override { ::AdvanceGraphsBefore({this}, t, 2, nullptr); }
    void AdvanceGraphsToEnd(LONGLONG t) override { ::AdvanceGraphsToEnd({this}, t, 2, nullptr); }
    void ReplayWithScripts(LONGLONG, LONGLONG) override {}

    LONG GetLastSampleTime() override { return m_last; }
    LONG GetSampleLag() override { return 0; }
    LONG GetSampleInterval() override { return 10; }
    void TakeSample() override
    {
        m_samples.push_back({m_last, m_watched.GetLong(), m_watched.GetQuality() == CPMaker::kQualityGood});
        m_last += 10;
    }

    CPMaker& m_watched;
    LONG m_last;
    std::vector<Sample> m_samples;
};

class HourDocument : public DayFileDocument
{
public:
    CString GetProjectPath() const override { return "\\plant\\Line.KPR"; }
    BOOL GetPageListOption() const override { return FALSE; }
    void WritePageList(CArchive&) const override {}
    CString GetDataFilePath() const override { return "\\plant\\Line.KDF"; }
    BOOL GetCurrentRecipe(CString&, CString&) const override { return FALSE; }
};

std::ostream& operator<<(std::ostream& out, const SamplingHost::Sample& sample)
{
    return out << (sample.t - kStart) << ": " << sample.value << (sample.valid ? "" : " invalid");
}

// The settings matrix's day-file rows: the same scripted hour written by the same run into the
// archive database (with time marks) and into its day file replays from either to the same
// samples of a graph, as many and with the same values. The day file keeps no time marks: a
// silence of more than two minutes invalidates from its first second, where the marks keep the
// values two minutes longer.
TEST_P(DatabaseRetrievalTest, TheSameRunsDayFileReplaysAsItsRows)
{
    CPMaker& a = Variable("A", 11);
    CPMaker& b = Variable("B", 12);
    const auto silent = [](int minute) { return minute >= 30 && minute < 35; };
    m_settings.KeyByName = 0;
    m_settings.TimestampTime = 0;
    m_settings.MillisecondTime = FALSE;
    m_settings.BinaryRecords = FALSE;
    m_settings.ArchiveTimeMarks = TRUE;
    m_settings.TimeMarkOption = FALSE;
    m_settings.ArchiveEvents = FALSE;
    m_settings.ArchiveAsyncValues = FALSE;
    m_settings.ValueTables.RemoveAll();
    m_settings.ValueTables.Add("ARCHIVE");

    ArchiveStoreLinks links;
    links.settings = &m_settings;
    links.frame = &m_frame;
    links.log = GetProgramLog();
    CKorvoDatabase store(links);
    ASSERT_EQ(store.Connect(), S_OK) << m_log.Text();
    for (int kind = 0; kind < CKorvoDatabase::kTableKindCount; ++kind)
    {
        if (store.IsSetUp(kind) && !store.GetColumns(kind).empty())
        {
            ASSERT_TRUE(store.CreateTable(kind)) << kind << m_log.Text();
        }
    }
    store.Disconnect();
    ASSERT_EQ(store.Connect(), S_OK) << m_log.Text();

    // The run's day file, written as the run archives: the same variables, a pass a minute.
    const std::string days = m_folder + "/days";
    std::filesystem::create_directories(days);
    std::vector<std::unique_ptr<CPMaker>> written;
    std::vector<CPMaker*> list;
    for (const char* name : {"A", "B"})
    {
        auto variable = std::make_unique<CPMaker>();
        variable->SetText(kPMakerName, name);
        variable->PMakerType = 0x81;
        variable->Flags.Store = 1;
        variable->SetArchive(new CPMArchSimple);
        variable->PrepareForRun(FALSE, {});
        variable->SetStoredQuality(CPMaker::kQualityGood);
        list.push_back(variable.get());
        written.push_back(std::move(variable));
    }
    HourDocument document;
    CDayFile dayFile;
    DayFileRunOptions options;
    options.dayFile = TRUE;
    SetCurrentCycleTime(static_cast<LONG>(kStart));
    dayFile.StartRun(options, ArchiveRecordOptions{}, &document, nullptr);
    dayFile.BuildArchiveLists(list, {}, 0);
    dayFile.SetShift(SystemPath(days + "/20240131.3"), kStart, kStart + 6 * 3600, kStart + 6 * 3600);
    ASSERT_TRUE(dayFile.StartDayFile(TRUE));

    std::vector<ArchiveValueFields> marks;
    std::vector<ArchiveValueFields> values;
    for (int minute = 1; minute <= 60; ++minute)
    {
        if (silent(minute))
            continue;
        const LONGLONG t = kStart + 60 * minute;
        marks.push_back(korvo::test::ValueFields(ArchiveRecord::kTimeMarkSet, t, 0, "A", 11, 0.0, TRUE, 9));
        marks.push_back(korvo::test::ValueFields(ArchiveRecord::kTimeMarkSet, t, 0, "B", 12, 0.0, TRUE, 9));
        values.push_back(korvo::test::ValueFields(ArchiveRecord::kValueBlock, t, 0, "A", 11, minute, TRUE));
        values.push_back(
            korvo::test::ValueFields(ArchiveRecord::kValueBlock, t, 0, "B", 12, 100 + minute, TRUE));
        SetCurrentCycleTime(static_cast<LONG>(t));
        dayFile.UpdateDayFileTimeBase();
        written[0]->SetLong(minute);
        written[1]->SetLong(100 + minute);
        dayFile.BeginChangeBlock();
        for (CPMaker* variable : list)
            dayFile.RecordValue(*variable, FALSE, FALSE, 0, FALSE, TRUE);
        dayFile.EndChangeBlock();
    }
    SetCurrentCycleTime(static_cast<LONG>(kStart + 3700));
    dayFile.UpdateDayFileTimeBase();
    dayFile.StopRun();
    const ArchiveRecordLayout layout{FALSE, FALSE};
    for (auto [fields, type, table] :
         {std::tuple(&marks, ArchiveRecord::kTimeMarkSet, ArchiveRecord::kTimeMarkTable),
          std::tuple(&values, ArchiveRecord::kValueBlock, ArchiveRecord::kValueTables)})
    {
        std::vector<BYTE> records = korvo::test::BuildRecords(*fields, layout);
        CArchiveTransaction transaction(records.data(), static_cast<DWORD>(fields->size()), type, table,
                                        nullptr, 0, FALSE);
        ASSERT_TRUE(store.WriteValues(&transaction)) << m_log.Text();
    }
    store.Disconnect();

    constexpr LONGLONG kFrom = kStart + 90;
    constexpr LONGLONG kTo = kStart + 3600;
    a.SetLong(-1);
    b.SetLong(-1);
    SamplingHost fromRows(a, static_cast<LONG>(kFrom));
    {
        DatabaseRetrievalRequest request;
        request.start = kFrom;
        request.end = kTo;
        request.requested = &m_requested;
        request.mode = 2;
        CDatabaseRetrieval retrieval(m_admin, m_settings, request, fromRows, m_errorFlag);
        retrieval.Run();
    }
    EXPECT_EQ(m_errorFlag, 0) << m_log.Text();
    const LONG rowsB = b.GetLong();

    a.SetLong(-1);
    b.SetLong(-1);
    SamplingHost fromDays(a, static_cast<LONG>(kFrom));
    {
        DayFileRetrievalRequest request;
        request.folder = SystemPath(days);
        request.start = kFrom;
        request.end = kTo;
        request.startYear = request.endYear = 2024;
        request.startMonth = request.endMonth = 1;
        request.startDay = request.endDay = 31;
        request.startPart = 4;
        request.requested = &m_requested;
        request.mode = 2;
        CDayFileRetrieval retrieval(request, fromDays);
        retrieval.Run();
    }
    EXPECT_EQ(b.GetLong(), rowsB);

    // A sample every ten seconds from the start through the end.
    ASSERT_EQ(fromRows.m_samples.size(), static_cast<std::size_t>((kTo - kFrom) / 10 + 1));
    ASSERT_EQ(fromDays.m_samples.size(), fromRows.m_samples.size());
    for (std::size_t i = 0; i < fromRows.m_samples.size(); ++i)
    {
        SamplingHost::Sample expected = fromRows.m_samples[i];
        const LONG second = expected.t - static_cast<LONG>(kStart);
        // The written value of the minute (the row at the end itself is not replayed); the
        // marks keep minute 29 valid until they expire two minutes into the silence.
        const LONG minute = std::min<LONG>(second / 60, 59);
        EXPECT_EQ(expected.value, minute < 30 || minute >= 35 ? minute : 29) << expected;
        EXPECT_EQ(expected.valid, second < 31 * 60 || second >= 35 * 60) << expected;
        if (second > 29 * 60 && second < 31 * 60)
            expected.valid = FALSE;
        EXPECT_EQ(fromDays.m_samples[i], expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Drivers, DatabaseRetrievalTest,
                         testing::Values(ArchiveDriver::SQLite, ArchiveDriver::PostgreSQL),
                         korvo::test::ArchiveDriverName);

class Graph : public ArchiveRetrievalTarget
{
public:
    Graph(LONG last, LONG lag, LONG interval) : m_last(last), m_lag(lag), m_interval(interval) {}
    LONG GetLastSampleTime() override { return m_last; }
    LONG GetSampleLag() override { return m_lag; }
    LONG GetSampleInterval() override { return m_interval; }
    void TakeSample() override
    {
        m_samples.push_back(m_last);
        m_last += m_interval;
    }
    LONG m_last;
    LONG m_lag;
    LONG m_interval;
    std::vector<LONG> m_samples;
};

// The three sampling operations, and the time variable written before each sample.
TEST(RetrievalSamplingTest, GraphsTakeTheSamplesThatFellDue)
{
    using Advance = void (*)(const std::vector<ArchiveRetrievalTarget*>&, LONGLONG, int, LONG*);
    struct Case
    {
        const char* what;
        Advance advance;
        LONG last, lag, interval;
        LONGLONG t;
        int mode;
        std::vector<LONG> samples;
    };
    const Case cases[] = {
        {"before, 1035", &AdvanceGraphsBefore, 1000, 0, 10, 1035, 2, {1000, 1010, 1020, 1030}},
        {"before, at a sample", &AdvanceGraphsBefore, 1000, 0, 10, 1030, 2, {1000, 1010, 1020}},
        {"before, lag", &AdvanceGraphsBefore, 1000, 5, 10, 1035, 0, {1000, 1010, 1020}},
        {"through, at a sample", &AdvanceGraphsThrough, 1000, 0, 10, 1030, 0, {1000, 1010, 1020, 1030}},
        {"through, lag", &AdvanceGraphsThrough, 1000, 5, 10, 1004, 0, {}},
        {"to the end ignores the lag", &AdvanceGraphsToEnd, 1000, 5, 10, 1010, 1, {1000, 1010}},
        {"nothing due", &AdvanceGraphsBefore, 1000, 0, 10, 1000, 2, {}},
        {"another mode", &AdvanceGraphsToEnd, 1000, 0, 10, 2000, 3, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Graph graph(c.last, c.lag, c.interval);
        LONG time = -1;
        c.advance({&graph}, c.t, c.mode, &time);
        EXPECT_EQ(graph.m_samples, c.samples);
        if (!c.samples.empty())
        {
            EXPECT_EQ(time, c.samples.back());
        }
    }
}
} // namespace

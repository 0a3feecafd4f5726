// Reading the archive tables: both readers over tables in every column form on both databases,
// the slices and values the items get, the start values, an unknown identifier skipped, a value
// of kind 3 truncated, 120 seconds without a row with and without reading to the end, empty
// selects, validity periods, the head and foot statements in their places, a report file that
// others may change, and statements that were not confirmed.
#include "korvorep/core/PMakerConf.h"
#include "korvorep/core/ReportState.h"
#include "korvorep/core/SQLHeadFoot.h"
#include "korvorep/engine/ReportDatabase.h"
#include "korvorep/items/Counter.h"

#include "lang/KorvoRepResource.h"

#include "platform/base/TimeZone.h"
#include "platform/db/Credentials.h"

#include "tests/korvorep/engine/ArchiveTables.h"
#include "tests/korvorep/engine/EngineTestSupport.h"
#include "tests/support/EnglishLanguage.h"

#include <gtest/gtest.h>

#include <bit>
#include <ctime>
#include <deque>
#include <sys/stat.h>

using namespace korvo::test;

namespace
{
enum class Form
{
    NamesTimestamp,
    NumbersSeconds,
    NumbersMilliseconds,
    Binary,
    BinaryMilliseconds,
};

const char* FormName(Form form)
{
    switch (form)
    {
    case Form::NamesTimestamp:
        return "NamesTimestamp";
    case Form::NumbersSeconds:
        return "NumbersSeconds";
    case Form::NumbersMilliseconds:
        return "NumbersMilliseconds";
    case Form::Binary:
        return "Binary";
    default:
        return "BinaryMilliseconds";
    }
}

constexpr DWORD kStart = 1781000000; // 2026-06-09
constexpr DWORD kA = 11;
constexpr DWORD kB = 12;
constexpr DWORD kUnknown = 99;

class MessageRecorder
{
public:
    MessageRecorder()
    {
        m_previous = SetOdbcMessageSink([this](const CString& text) { texts.push_back(text); });
    }
    ~MessageRecorder() { SetOdbcMessageSink(std::move(m_previous)); }
    std::vector<CString> texts;

private:
    OdbcMessageSink m_previous;
};

using Param = std::tuple<TableDriver, Form>;

std::string ParamName(const ::testing::TestParamInfo<Param>& info)
{
    return std::string(std::get<0>(info.param) == TableDriver::SQLite ? "SQLite" : "PostgreSQL") +
           FormName(std::get<1>(info.param));
}

// One case: the tables in the form, the configured variables, a report of two value items, the
// command of a type-3 run of five minutes from kStart.
class ReaderCase : public ArchiveTables, public EngineFixture
{
public:
    ReaderCase(TableDriver driver, Form form) : ArchiveTables(driver), m_form(form)
    {
        LoadReportEnglishLanguageLibrary();
    }

    ArchiveSettings Settings() const
    {
        ArchiveSettings settings = ArchiveSettings::DocumentDefaults();
        settings.binaryColumns = m_form == Form::Binary || m_form == Form::BinaryMilliseconds;
        settings.identifiersAreNames = m_form == Form::NamesTimestamp;
        settings.timeIsTimestamp = m_form == Form::NamesTimestamp;
        settings.timeInMilliseconds =
            m_form == Form::NumbersMilliseconds || m_form == Form::BinaryMilliseconds;
        return settings;
    }

    bool Binary() const { return m_form == Form::Binary || m_form == Form::BinaryMilliseconds; }
    bool Names() const { return m_form == Form::NamesTimestamp; }

    std::string TimeType() const
    {
        if (Binary())
            return BinaryType();
        if (m_form == Form::NamesTimestamp)
            return "TIMESTAMP";
        if (m_form == Form::NumbersMilliseconds)
            return FloatType();
        return "INTEGER";
    }

    void CreateTables()
    {
        const std::string id = Binary() ? BinaryType() : Names() ? "VARCHAR(38)" : "INTEGER";
        const std::string value = Binary() ? BinaryType() : FloatType();
        const std::string validity = Binary() ? BinaryType() : "SMALLINT";
        for (const char* table : {"ARCHIVE", "ARCHASYN"})
            Exec(std::string("CREATE TABLE ") + table + " (TIME " + TimeType() + ", ID_PARAM " + id +
                 ", VALUE " + value + ", VALIDITY " + validity + ")");
        Exec("CREATE TABLE ARCHSYN (TIME " + TimeType() + ", ID_PARAM " + id + ", ID_STATION " +
             (Binary() ? BinaryType() : "INTEGER") + ")");
    }

    static std::vector<BYTE> Big(DWORD value, std::size_t size = 4)
    {
        std::vector<BYTE> bytes(size, 0);
        bytes[0] = static_cast<BYTE>(value >> 24);
        bytes[1] = static_cast<BYTE>(value >> 16);
        bytes[2] = static_cast<BYTE>(value >> 8);
        bytes[3] = static_cast<BYTE>(value);
        return bytes;
    }

    void BindBytes(CStatement& statement, SQLUSMALLINT number, std::vector<BYTE> bytes)
    {
        m_bytes.push_back(std::move(bytes));
        m_lengths.push_back(static_cast<SQLLEN>(m_bytes.back().size()));
        statement.BindParameter(number, SQL_PARAM_INPUT, SQL_C_BINARY, SQL_VARBINARY, m_bytes.back().size(),
                                0, m_bytes.back().data(), m_lengths.back(), &m_lengths.back());
    }

    void BindTime(CStatement& statement, SQLUSMALLINT number, DWORD seconds)
    {
        if (Binary())
            BindBytes(statement, number, Big(seconds, m_form == Form::BinaryMilliseconds ? 6 : 4));
        else if (m_form == Form::NamesTimestamp)
        {
            const std::time_t t = seconds;
            std::tm fields{};
            ::gmtime_r(&t, &fields);
            SQL_TIMESTAMP_STRUCT stamp{};
            stamp.year = static_cast<SQLSMALLINT>(fields.tm_year + 1900);
            stamp.month = static_cast<SQLUSMALLINT>(fields.tm_mon + 1);
            stamp.day = static_cast<SQLUSMALLINT>(fields.tm_mday);
            stamp.hour = static_cast<SQLUSMALLINT>(fields.tm_hour);
            stamp.minute = static_cast<SQLUSMALLINT>(fields.tm_min);
            stamp.second = static_cast<SQLUSMALLINT>(fields.tm_sec);
            statement.SetTimestampParam(number, stamp);
        }
        else if (m_form == Form::NumbersMilliseconds)
            statement.SetDoubleParam(number, seconds * 1000.0 + 250);
        else
            statement.SetLongParam(number, static_cast<LONG>(seconds));
    }

    void BindKey(CStatement& statement, SQLUSMALLINT number, DWORD id)
    {
        if (Binary())
            BindBytes(statement, number, Big(id));
        else if (Names())
            statement.SetTextParam(number, id == kA ? "TANK.LEVEL" : id == kB ? "PUMP.COUNT" : "OTHER");
        else
            statement.SetLongParam(number, static_cast<LONG>(id));
    }

    void Insert(const char* table, DWORD seconds, DWORD id, float value, int validity)
    {
        CStatement statement(m_admin);
        ASSERT_TRUE(SQL_SUCCEEDED(statement.Prepare(
            (std::string("INSERT INTO ") + table + " (TIME, ID_PARAM, VALUE, VALIDITY) VALUES (?,?,?,?)")
                .c_str())));
        BindTime(statement, 1, seconds);
        BindKey(statement, 2, id);
        if (Binary())
        {
            DWORD bits = 0;
            std::memcpy(&bits, &value, sizeof bits);
            BindBytes(statement, 3, Big(bits));
            BindBytes(statement, 4, std::vector<BYTE>{static_cast<BYTE>(validity)});
        }
        else
        {
            statement.SetDoubleParam(3, value);
            statement.SetLongParam(4, validity);
        }
        EXPECT_TRUE(SQL_SUCCEEDED(statement.Execute())) << table;
        m_bytes.clear();
        m_lengths.clear();
    }

    // A row at a local date and time as the writer stores it.
    void InsertStamp(const char* table, const SQL_TIMESTAMP_STRUCT& stamp, DWORD id, float value)
    {
        CStatement statement(m_admin);
        ASSERT_TRUE(SQL_SUCCEEDED(statement.Prepare(
            (std::string("INSERT INTO ") + table + " (TIME, ID_PARAM, VALUE, VALIDITY) VALUES (?,?,?,1)")
                .c_str())));
        statement.SetTimestampParam(1, stamp);
        BindKey(statement, 2, id);
        statement.SetDoubleParam(3, value);
        EXPECT_TRUE(SQL_SUCCEEDED(statement.Execute()));
    }

    void InsertStation(DWORD seconds, DWORD id, LONG station)
    {
        CStatement statement(m_admin);
        ASSERT_TRUE(SQL_SUCCEEDED(
            statement.Prepare("INSERT INTO ARCHSYN (TIME, ID_PARAM, ID_STATION) VALUES (?,?,?)")));
        BindTime(statement, 1, seconds);
        BindKey(statement, 2, id);
        if (Binary())
            BindBytes(statement, 3, Big(static_cast<DWORD>(station)));
        else
            statement.SetLongParam(3, station);
        EXPECT_TRUE(SQL_SUCCEEDED(statement.Execute()));
        m_bytes.clear();
        m_lengths.clear();
    }

    // The rows of both value tables: the start values before kStart, changes within the five
    // minutes, an identifier that is not the report's, an invalid row, a row past the end.
    void FillValues(const char* table)
    {
        Insert(table, kStart - 100, kA, 1.5f, 1);
        Insert(table, kStart - 50, kB, 7.9f, 1);
        Insert(table, kStart + 10, kA, 2.5f, 1);
        Insert(table, kStart + 20, kB, 3.7f, 1);
        Insert(table, kStart + 25, kUnknown, 5.0f, 1);
        Insert(table, kStart + 30, kA, 0.0f, 0);
        Insert(table, kStart + 600, kA, 9.0f, 1);
    }

    void Configure(LONG periodA = 0)
    {
        std::vector<std::unique_ptr<CPMakerConf>> configured;
        auto a = std::make_unique<CPMakerConf>();
        a->m_strName = "TANK.LEVEL";
        a->m_archiveId = kA;
        a->m_valueKind = 2;
        a->m_validityPeriod = periodA;
        auto b = std::make_unique<CPMakerConf>();
        b->m_strName = "PUMP.COUNT";
        b->m_archiveId = kB;
        b->m_valueKind = 3;
        b->m_validityPeriod = 0;
        configured.push_back(std::move(a));
        configured.push_back(std::move(b));
        GetReportVariables().ReplaceConfigured(std::move(configured));
    }

    void Command(const ArchiveSettings& settings)
    {
        document.m_archive = settings;
        document.m_strDataSource = m_dsn.c_str();
        if (IsPostgreSQL())
        {
            document.m_strUser = m_user.c_str();
            CCredentialsFile credentials;
            ASSERT_EQ(credentials.Set(m_dsn.c_str(), m_user.c_str(), m_password.c_str()),
                      CredentialsStatus::ok);
        }
        host.command.database = TRUE;
        host.command.type = 3;
        host.command.start = static_cast<LONG>(kStart);
        host.command.length = 5;
        itemA = Add(2007, "TANK.LEVEL", 200);
        itemB = Add(2007, "PUMP.COUNT", 240);
    }

    BOOL Evaluate()
    {
        Layout();
        if (!engine.PrepareEvaluation())
            return FALSE;
        host.runActive = TRUE;
        engine.RunEvaluation();
        return TRUE;
    }

    Form m_form;
    CRecordingItem* itemA = nullptr;
    CRecordingItem* itemB = nullptr;
    std::deque<std::vector<BYTE>> m_bytes;
    std::deque<SQLLEN> m_lengths;
};

struct Expected
{
    DWORD to;
    BOOL invalid;
    float value;
};

void ExpectSpans(const CRecordingItem& item, const std::vector<Expected>& expected, const char* what)
{
    SCOPED_TRACE(what);
    ASSERT_EQ(item.m_spans.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(item.m_spans[i].to, expected[i].to);
        EXPECT_EQ(item.m_spans[i].fromKind, 64);
        EXPECT_EQ(item.m_spans[i].invalid, expected[i].invalid);
        if (!expected[i].invalid)
        {
            EXPECT_FLOAT_EQ(item.m_spans[i].value, expected[i].value);
        }
        if (i > 0)
        {
            EXPECT_EQ(item.m_spans[i].from, item.m_spans[i - 1].to);
        }
    }
}
} // namespace

class ArchiveReaders : public ::testing::TestWithParam<Param>
{
protected:
    ArchiveReaders() : c(std::get<0>(GetParam()), std::get<1>(GetParam())) {}
    void SetUp() override
    {
        if (c.skipped)
            GTEST_SKIP() << "no PostgreSQL server";
        c.CreateTables();
    }
    ReaderCase c;
};

// The per-variable reader: start values, then the rows in time order; the unknown identifier is
// skipped, kind 3 is truncated, an invalid row makes its variable invalid, and the row past the
// end closes the interval at the end.
TEST_P(ArchiveReaders, PerVariableReaderHandsTheSlicesWithTheValuesOfEachRow)
{
    c.FillValues("ARCHIVE");
    c.Configure();
    c.Command(c.Settings());
    ASSERT_TRUE(c.Evaluate()) << c.host.endedText;
    EXPECT_TRUE(c.host.ended.empty());
    ExpectSpans(*c.itemA,
                {{kStart + 10, FALSE, 1.5f},
                 {kStart + 20, FALSE, 2.5f},
                 {kStart + 30, FALSE, 2.5f},
                 {kStart + 150, TRUE, 0},
                 {kStart + 300, TRUE, 0}},
                "TANK.LEVEL");
    ExpectSpans(*c.itemB,
                {{kStart + 10, FALSE, 7},
                 {kStart + 20, FALSE, 7},
                 {kStart + 30, FALSE, 3},
                 {kStart + 150, FALSE, 3},
                 {kStart + 300, FALSE, 3}},
                "PUMP.COUNT");
    EXPECT_EQ(c.itemA->m_ends, std::vector<DWORD>{kStart + 300});
    EXPECT_EQ(c.host.handOvers.size(), 1U);
}

// Reading to the end: 120 seconds without a value row make every variable invalid.
TEST_P(ArchiveReaders, ReadingToTheEndInvalidatesEverythingAfterTwoMinutesWithoutARow)
{
    c.FillValues("ARCHIVE");
    c.Configure();
    ArchiveSettings settings = c.Settings();
    settings.readToEnd = 1;
    c.Command(settings);
    ASSERT_TRUE(c.Evaluate());
    ExpectSpans(*c.itemB,
                {{kStart + 10, FALSE, 7},
                 {kStart + 20, FALSE, 7},
                 {kStart + 30, FALSE, 3},
                 {kStart + 150, FALSE, 3},
                 {kStart + 300, TRUE, 0}},
                "PUMP.COUNT");
}

// The station table: a row older than its variable's station time is ignored, the first row of
// a new record invalidates its station's variables, and a record 120 seconds old expires.
TEST_P(ArchiveReaders, StationRecordsGovernWhichValuesCount)
{
    c.FillValues("ARCHIVE");
    c.InsertStation(kStart - 200, kA, 1);
    c.InsertStation(kStart - 60, kA, 1);
    c.InsertStation(kStart - 60, kB, 1);
    c.InsertStation(kStart + 40, kA, 1);
    c.InsertStation(kStart + 40, kB, 1);
    c.Configure();
    ArchiveSettings settings = c.Settings();
    settings.stationTableUsed = 1;
    settings.readToEnd = 1;
    c.Command(settings);
    ASSERT_TRUE(c.Evaluate());
    ExpectSpans(*c.itemA,
                {{kStart + 10, TRUE, 0},
                 {kStart + 20, FALSE, 2.5f},
                 {kStart + 30, FALSE, 2.5f},
                 {kStart + 40, TRUE, 0},
                 {kStart + 160, TRUE, 0},
                 {kStart + 300, TRUE, 0}},
                "TANK.LEVEL");
    ExpectSpans(*c.itemB,
                {{kStart + 10, FALSE, 7},
                 {kStart + 20, FALSE, 7},
                 {kStart + 30, FALSE, 3},
                 {kStart + 40, FALSE, 3},
                 {kStart + 160, TRUE, 0},
                 {kStart + 300, TRUE, 0}},
                "PUMP.COUNT");
}

// No value row, or no station row while the station table is used: no slices at all, and the
// interval ends at its start.
TEST_P(ArchiveReaders, EmptySelectsGiveNoSlices)
{
    for (const bool stations : {false, true})
    {
        SCOPED_TRACE(stations);
        ReaderCase run(std::get<0>(GetParam()), std::get<1>(GetParam()));
        run.CreateTables();
        if (stations)
            run.FillValues("ARCHIVE");
        run.Configure();
        ArchiveSettings settings = run.Settings();
        settings.stationTableUsed = stations;
        run.Command(settings);
        ASSERT_TRUE(run.Evaluate());
        EXPECT_TRUE(run.itemA->m_spans.empty());
        EXPECT_EQ(run.itemA->m_ends, std::vector<DWORD>{kStart});
    }
}

// The single-query reader: the start values within the validity period (0: any age), then the
// range to the end in order, and one closing call at the last row.
TEST_P(ArchiveReaders, SingleQueryReaderReadsTheRangeAndClosesAtTheLastRow)
{
    c.FillValues("ARCHASYN");
    c.Configure();
    ArchiveSettings settings = c.Settings();
    settings.singleQueryMode = 1;
    settings.tableSetting2 = 0;
    c.Command(settings);
    ASSERT_TRUE(c.Evaluate()) << c.host.endedText;
    ExpectSpans(*c.itemA,
                {{kStart + 10, FALSE, 1.5f},
                 {kStart + 20, FALSE, 2.5f},
                 {kStart + 30, FALSE, 2.5f},
                 {kStart + 30, TRUE, 0}},
                "TANK.LEVEL");
    ExpectSpans(
        *c.itemB,
        {{kStart + 10, FALSE, 7}, {kStart + 20, FALSE, 7}, {kStart + 30, FALSE, 3}, {kStart + 30, FALSE, 3}},
        "PUMP.COUNT");
    EXPECT_EQ(c.itemA->m_spans.front().from, kStart);
    EXPECT_EQ(c.itemA->m_ends, std::vector<DWORD>{kStart + 30});
}

// A start value older than its variable's validity period is not taken, and the variable counts
// as out of date once its last value is older than the period.
TEST_P(ArchiveReaders, SingleQueryValidityPeriodOfSixtySeconds)
{
    c.FillValues("ARCHASYN");
    c.Configure(60);
    ArchiveSettings settings = c.Settings();
    settings.singleQueryMode = 1;
    settings.tableSetting2 = 0;
    c.Command(settings);
    ASSERT_TRUE(c.Evaluate());
    ASSERT_EQ(c.itemA->m_spans.size(), 4U);
    EXPECT_TRUE(c.itemA->m_spans[0].invalid);
    EXPECT_FALSE(c.itemA->m_spans[1].invalid);
    EXPECT_FALSE(c.itemA->m_spans[1].outOfDate);
}

INSTANTIATE_TEST_SUITE_P(FormsAndDrivers, ArchiveReaders,
                         ::testing::Combine(::testing::Values(TableDriver::SQLite, TableDriver::PostgreSQL),
                                            ::testing::Values(Form::NamesTimestamp, Form::NumbersSeconds,
                                                              Form::NumbersMilliseconds, Form::Binary,
                                                              Form::BinaryMilliseconds)),
                         ParamName);

class ReportStatements : public ::testing::TestWithParam<TableDriver>
{
protected:
    ReportStatements() : c(GetParam(), Form::NamesTimestamp) {}
    void SetUp() override
    {
        if (c.skipped)
            GTEST_SKIP() << "no PostgreSQL server";
        c.CreateTables();
        c.Exec("CREATE TABLE RUNLOG (STEP VARCHAR(20))");
        c.Exec("INSERT INTO RUNLOG (STEP) VALUES ('')");
        c.FillValues("ARCHIVE");
        c.Configure();
        c.Command(c.Settings());
        m_path = c.folder + "/Plant.KRP";
        WriteText(m_path, "report");
        ::chmod(m_path.c_str(), 0600);
        std::string system = m_path;
        for (char& ch : system)
            ch = ch == '/' ? '\\' : ch;
        c.document.SetPathName(system.c_str(), FALSE);
    }
    void Add(const char* name, const char* sql, LONG head, LONG foot)
    {
        auto* entry = new CSQLHeadFoot;
        entry->m_strName = name;
        entry->m_strStatement = sql;
        entry->m_nHeadOrder = head;
        entry->m_nFootOrder = foot;
        c.report().m_sqlHeadFoot.push_back(entry);
    }
    std::string Log()
    {
        CStatement statement(c.m_admin);
        EXPECT_TRUE(SQL_SUCCEEDED(statement.ExecDirect("SELECT STEP FROM RUNLOG")));
        EXPECT_TRUE(SQL_SUCCEEDED(statement.Fetch()));
        CString text;
        statement.GetText(1, text);
        return text.Str();
    }
    ReaderCase c;
    std::string m_path;
};

TEST_P(ReportStatements, HeadAndFootStatementsRunInTheirPlaces)
{
    Add("second", "UPDATE RUNLOG SET STEP = STEP || 'b'", 1, -1);
    Add("foot", "UPDATE RUNLOG SET STEP = STEP || 'f'", -1, 0);
    Add("first", "UPDATE RUNLOG SET STEP = STEP || 'a'", 0, -1);
    MessageRecorder messages;
    ASSERT_TRUE(c.Evaluate());
    EXPECT_TRUE(messages.texts.empty());
    EXPECT_EQ(Log(), "abf");
    EXPECT_EQ(c.itemA->m_spans.size(), 5U);
    EXPECT_EQ(c.host.statementQuestions, 1);
}

// The document's statements run only once the host confirms them, asked once in the run for the
// head and the foot alike; unconfirmed, the report is made without them and without a message.
TEST_P(ReportStatements, UnconfirmedStatementsDoNotRunAndTheReportIsMadeWithoutThem)
{
    Add("head", "UPDATE RUNLOG SET STEP = STEP || 'h'", 0, -1);
    Add("foot", "UPDATE RUNLOG SET STEP = STEP || 'f'", -1, 0);
    c.host.confirmStatements = FALSE;
    MessageRecorder messages;
    ASSERT_TRUE(c.Evaluate());
    EXPECT_TRUE(messages.texts.empty());
    EXPECT_EQ(Log(), "");
    EXPECT_EQ(c.host.statementQuestions, 1);
    EXPECT_EQ(c.itemA->m_spans.size(), 5U);
}

TEST_P(ReportStatements, AFailingStatementStopsTheReadingWithItsName)
{
    Add("broken", "UPDATE NOSUCHTABLE SET X = 1", 0, -1);
    Add("after", "UPDATE RUNLOG SET STEP = STEP || 'x'", 1, -1);
    MessageRecorder messages;
    ASSERT_TRUE(c.Evaluate());
    ASSERT_FALSE(messages.texts.empty());
    EXPECT_EQ(messages.texts.back(), "The report's statement broken failed.");
    EXPECT_EQ(Log(), "");
    EXPECT_TRUE(c.itemA->m_spans.empty());
}

TEST_P(ReportStatements, AReportFileOthersMayChangeRunsNoStatement)
{
    Add("first", "UPDATE RUNLOG SET STEP = STEP || 'a'", 0, -1);
    ::chmod(m_path.c_str(), 0660);
    MessageRecorder messages;
    ASSERT_TRUE(c.Evaluate());
    ASSERT_EQ(messages.texts.size(), 1U);
    EXPECT_EQ(messages.texts[0], "The report's statement first failed.");
    EXPECT_EQ(Log(), "");
}

INSTANTIATE_TEST_SUITE_P(Drivers, ReportStatements,
                         ::testing::Values(TableDriver::SQLite, TableDriver::PostgreSQL), TableDriverName);

// A period of three hours is read in windows of an hour: rows on the windows' edges arrive once,
// in order, with both readers.
TEST_P(ArchiveReaders, RowsOnTheEdgesOfTheReadingWindowsArriveOnce)
{
    for (const bool single : {false, true})
    {
        SCOPED_TRACE(single);
        ReaderCase run(std::get<0>(GetParam()), std::get<1>(GetParam()));
        run.CreateTables();
        // The per-variable reader's windows begin five minutes before the start, the other's at it.
        std::vector<DWORD> times;
        for (DWORD t = 600; t < 3 * 3600; t += 600)
            times.push_back(kStart + t);
        for (DWORD edge : {kStart + 3300, kStart + 6900})
            times.push_back(edge);
        std::sort(times.begin(), times.end());
        float value = 1;
        for (DWORD t : times)
            run.Insert(single ? "ARCHASYN" : "ARCHIVE", t, kA, value++, 1);
        run.Configure();
        ArchiveSettings settings = run.Settings();
        settings.singleQueryMode = single;
        settings.tableSetting2 = !single;
        run.Command(settings);
        run.host.command.length = 180;
        ASSERT_TRUE(run.Evaluate());
        std::vector<DWORD> ends;
        for (const auto& span : run.itemA->m_spans)
            ends.push_back(span.to);
        // Both readers end as the data ends: one closing call at the last row.
        std::vector<DWORD> expected = times;
        expected.push_back(times.back());
        if (!single)
        {
            // The bound two minutes after each row stops a slice there too.
            std::vector<DWORD> withBounds;
            for (std::size_t i = 0; i < times.size(); ++i)
            {
                withBounds.push_back(times[i]);
                const DWORD bound = times[i] + 120;
                if (i + 1 < times.size() && bound < times[i + 1])
                    withBounds.push_back(bound);
            }
            withBounds.push_back(times.back());
            expected = withBounds;
        }
        EXPECT_EQ(ends, expected);
        ASSERT_FALSE(run.itemA->m_spans.empty());
        EXPECT_FLOAT_EQ(run.itemA->m_spans.back().value, static_cast<float>(times.size()));
    }
}

// A local time in the spring gap (02:30 that day does not exist) reads as the daylight time the
// dates give, before the row read ahead of it: no slice runs backwards, and every value counts.
TEST(ArchiveReadersInLocalTime, ATimestampInTheSpringGapHandsNoSliceBackwards)
{
    for (const TableDriver driver : {TableDriver::SQLite, TableDriver::PostgreSQL})
    {
        SCOPED_TRACE(driver == TableDriver::SQLite ? "SQLite" : "PostgreSQL");
        ReaderCase run(driver, Form::NamesTimestamp);
        if (run.skipped)
            continue;
        SetConfiguredZone(*ParsePosixZone("CET-1CEST,M3.5.0,M10.5.0/3"));
        run.CreateTables();
        const auto stamp = [](int hour, int minute) {
            SQL_TIMESTAMP_STRUCT t{};
            t.year = 2024;
            t.month = 3;
            t.day = 31;
            t.hour = static_cast<SQLUSMALLINT>(hour);
            t.minute = static_cast<SQLUSMALLINT>(minute);
            return t;
        };
        run.InsertStamp("ARCHASYN", stamp(1, 50), kA, 1);
        run.InsertStamp("ARCHASYN", stamp(2, 30), kA, 2);
        run.InsertStamp("ARCHASYN", stamp(3, 10), kA, 3);
        run.Configure();
        ArchiveSettings settings = run.Settings();
        settings.singleQueryMode = 1;
        settings.tableSetting2 = 0;
        run.Command(settings);
        const DWORD start = 1711843200; // 01:00 CET
        run.host.command.start = static_cast<LONG>(start);
        run.host.command.length = 120;
        ASSERT_TRUE(run.Evaluate());
        SetConfiguredZone(TimeZone{});
        const auto& spans = run.itemA->m_spans;
        ASSERT_EQ(spans.size(), 3u);
        for (std::size_t i = 1; i < spans.size(); ++i)
            EXPECT_EQ(spans[i].from, spans[i - 1].to) << i;
        EXPECT_EQ(spans[0].to, start + 50 * 60);
        EXPECT_TRUE(spans[0].invalid);
        // 02:30 is read as 02:30 daylight time, 01:30 standard time: before 01:50.
        EXPECT_EQ(spans[1].to, start + 70 * 60); // 03:10 daylight time
        EXPECT_FLOAT_EQ(spans[1].value, 2);
        EXPECT_FLOAT_EQ(spans[2].value, 3);
    }
}

// The run-time variables live on after the reading: a field still names its variable while
// its text is made for the pages (a counter printed nothing when they were gone).
TEST(ArchiveReadersResults, AFieldsTextIsMadeAfterTheReading)
{
    ReaderCase run(TableDriver::SQLite, Form::NamesTimestamp);
    run.CreateTables();
    run.FillValues("ARCHIVE");
    run.Configure();
    run.Command(run.Settings());
    auto* counter = new CCounter;
    const RECT rect{10, 300, 100, 320};
    counter->SetRect(&rect);
    counter->m_strVarName = "TANK.LEVEL";
    counter->m_cond.SetValueType(ItemCondition::kFloat);
    counter->m_cond.limitA = std::bit_cast<DWORD>(2.0f);
    counter->m_cond.limitB = std::bit_cast<DWORD>(-1.0f);
    run.report().m_items.push_back(counter);
    ASSERT_TRUE(run.Evaluate());
    CString text;
    counter->GetValueText(text, 0);
    EXPECT_EQ(text, "1");
}

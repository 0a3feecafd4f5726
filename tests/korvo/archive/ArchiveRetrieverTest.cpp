// The retrieval as the main window runs it: the embedded database replayed into a graph, the
// cancel button by mode and rights, wide value tables, a database that cannot be opened
// (day files at run start only), and a retrieval asked for while one runs.
#include "korvo/archive/ArchiveRetriever.h"

#include "korvo/model/ArchiveSettings.h"
#include "korvo/model/MainFrameState.h"
#include "korvo/model/PMaker.h"
#include "korvo/model/PSortObArray.h"

#include "platform/base/Path.h"
#include "platform/db/Database.h"

#include "tests/support/ArchiveDatabase.h"
#include "tests/support/EnglishLanguage.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr LONGLONG kStart = 1706709600;

class FakeHost : public ArchiveRetrievalHost
{
public:
    BOOL IsHistoryOn() override { return m_history; }
    BOOL IsDatabaseHistoryOn() override { return m_databaseHistory; }
    const ArchiveSettings& GetArchiveSettings() override { return m_settings; }
    CString GetArchiveFolder() override { return m_archiveFolder; }
    CString GetDearchiveFolder() override { return m_dearchiveFolder; }
    BOOL IsRunStarting() override { return m_runStarting; }
    LONGLONG GetNow() override { return m_now; }
    DWORD GetTickCount() override { return m_tick += 100; }
    DWORD GetRunSliceMs() override { return 50; }
    void BeginProgress(CWnd*, CYield*, BOOL cancelEnabled, const CString& text) override
    {
        m_cancelEnabled = cancelEnabled;
        m_texts.push_back(text.Str());
        ++m_opened;
    }
    BOOL PumpProgress() override { return TRUE; }
    void SetProgressText(const CString& text) override { m_texts.push_back(text.Str()); }
    void EndProgress() override { ++m_closed; }
    void RunCycleSlice() override
    {
        ++m_slices;
        if (m_onSlice)
            m_onSlice();
        if (m_nested && m_retriever)
        {
            ArchiveRetrievalRequest nested;
            m_retriever->DearchiveValues(nested);
        }
    }
    void ReplayWithScripts(ArchiveRetrievalRequest&, LONGLONG from, LONGLONG to,
                           const std::function<void(LONGLONG)>& yield) override
    {
        m_scripted.emplace_back(from, to);
        for (LONGLONG s = from; s < to; ++s)
            yield(s);
    }

    ArchiveSettings m_settings;
    CString m_archiveFolder;
    CString m_dearchiveFolder;
    BOOL m_history = FALSE;
    BOOL m_databaseHistory = TRUE;
    BOOL m_runStarting = FALSE;
    LONGLONG m_now = kStart + 3600;
    DWORD m_tick = 0;
    BOOL m_cancelEnabled = FALSE;
    std::vector<std::string> m_texts;
    std::vector<std::pair<LONGLONG, LONGLONG>> m_scripted;
    int m_opened = 0;
    int m_closed = 0;
    int m_slices = 0;
    bool m_nested = false;
    std::function<void()> m_onSlice;
    CArchiveRetriever* m_retriever = nullptr;
};

// A graph sampling one variable every 60 s.
class Graph : public ArchiveRetrievalTarget
{
public:
    Graph(CPMaker& variable, LONG last) : m_variable(variable), m_last(last) {}
    LONG GetLastSampleTime() override { return m_last; }
    LONG GetSampleLag() override { return 0; }
    LONG GetSampleInterval() override { return 60; }
    void TakeSample() override
    {
        m_samples.emplace_back(m_last, m_variable.GetQuality() == CPMaker::kQualityGood ? m_variable.GetLong()
                                                                                        : -999);
        m_last += 60;
    }
    CPMaker& m_variable;
    LONG m_last;
    std::vector<std::pair<LONG, LONG>> m_samples;
};

class ArchiveRetrieverTest : public testing::Test
{
protected:
    ArchiveRetrieverTest()
    {
        korvo::test::LoadEnglishLanguageLibrary();
        // The drivers stay loaded, so that a leak report at the end can name them.
        for (const char* library : {"libodbcinst.so.2", "/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so"})
            ::dlopen(library, RTLD_NOW | RTLD_NODELETE);
        m_folder = korvo::test::NewTestFolder();
        m_host.m_archiveFolder = SystemPath(m_folder);
        m_host.m_dearchiveFolder = SystemPath(m_folder + "/days");
        m_host.m_settings.KeyByName = 1;
        m_host.m_settings.TimestampTime = 0;
        m_variable.SetText(kPMakerName, "LEVEL");
        m_variable.PMakerType = 0x81;
        m_variable.PrepareForRun(FALSE, {});
        m_variable.SetStoredQuality(CPMaker::kQualityGood);
        m_requested.Add(&m_variable);
        m_requested.Sort();
    }

    void FillEmbeddedDatabase()
    {
        CDatabase db;
        db.OpenEx(("Driver=SQLite3;Database=" + m_folder + "/archive.db;").c_str(), CDatabase::noOdbcDialog);
        db.ExecuteSQL(
            "CREATE TABLE ARCHIVE (TIME integer, ID_PARAM varchar(38), VALUE float, VALIDITY smallint)");
        for (int i = 0; i < 10; ++i)
            db.ExecuteSQL(("INSERT INTO ARCHIVE VALUES (" + std::to_string(kStart + 30 + 60 * i) +
                           ",'LEVEL'," + std::to_string(100 + i) + ",1)")
                              .c_str());
        db.Close();
    }

    ArchiveRetrievalRequest Request(Graph* graph, BOOL database)
    {
        ArchiveRetrievalRequest request;
        request.requested = &m_requested;
        if (graph)
            request.graphs.push_back(graph);
        request.start = static_cast<LONG>(kStart);
        request.end = static_cast<LONG>(kStart + 600);
        request.startYear = request.endYear = 2024;
        request.startDay = request.endDay = 31;
        request.mode = ArchiveRetrievalRequest::kModeGraph;
        request.timeVariable = &m_time;
        request.useDatabase = database;
        return request;
    }

    std::string m_folder;
    FakeHost m_host;
    CPMaker m_variable;
    CPSortObArray m_requested;
    LONG m_time = 0;
};

// The embedded database replays into a graph: each sample sees the value archived before it.
TEST_F(ArchiveRetrieverTest, TheEmbeddedDatabaseFillsAGraph)
{
    FillEmbeddedDatabase();
    CArchiveRetriever retriever(m_host);
    Graph graph(m_variable, static_cast<LONG>(kStart + 60));
    ArchiveRetrievalRequest request = Request(&graph, TRUE);
    korvo::test::LogCapture log;
    retriever.DearchiveValues(request);
    EXPECT_EQ(retriever.GetErrorFlag(), 0) << log.Text();
    ASSERT_EQ(graph.m_samples.size(), 10u);
    for (std::size_t i = 0; i < graph.m_samples.size(); ++i)
    {
        EXPECT_EQ(graph.m_samples[i].first, kStart + 60 + 60 * static_cast<LONG>(i));
        EXPECT_EQ(graph.m_samples[i].second, 100 + static_cast<LONG>(i));
    }
    EXPECT_EQ(m_time, kStart + 600);
    // The start state shows the variable it selects, the replay its date and time.
    ASSERT_GE(m_host.m_texts.size(), 3u);
    EXPECT_EQ(m_host.m_texts[1], "Select: 0");
    EXPECT_EQ(m_host.m_texts[2].rfind(m_host.m_texts[0] + " ", 0), 0u) << m_host.m_texts[2];
    EXPECT_EQ(m_host.m_opened, 1);
    EXPECT_EQ(m_host.m_closed, 1);
    EXPECT_GT(m_host.m_slices, 0);
    EXPECT_NE(log.Text().find("retrieved from the archive database"), std::string::npos);
    EXPECT_FALSE(retriever.IsRetrieving());
}

// The run start's replay with scripts from the database: the stretches between the rows join
// up from the start to the last row, and the progress, yielded every replayed second, shows the
// replay's date at most once per ten minutes of it.
TEST_F(ArchiveRetrieverTest, TheRunStartsReplayWithScriptsCoversThePeriodInStretches)
{
    FillEmbeddedDatabase();
    CArchiveRetriever retriever(m_host);
    ArchiveRetrievalRequest request = Request(nullptr, TRUE);
    request.mode = ArchiveRetrievalRequest::kModeRunStart;
    request.runScripts = TRUE;
    retriever.DearchiveValues(request);
    EXPECT_EQ(retriever.GetErrorFlag(), 0);
    ASSERT_FALSE(m_host.m_scripted.empty());
    EXPECT_EQ(m_host.m_scripted.front().first, kStart);
    for (std::size_t i = 1; i < m_host.m_scripted.size(); ++i)
        EXPECT_EQ(m_host.m_scripted[i].first, m_host.m_scripted[i - 1].second);
    EXPECT_GE(m_host.m_scripted.back().second, kStart + 30 + 60 * 9);
    int dates = 0;
    for (const std::string& text : m_host.m_texts)
        dates += text.rfind(m_host.m_texts[0] + " ", 0) == 0 ? 1 : 0;
    EXPECT_GE(dates, 1);
    EXPECT_LE(dates, 2);
}

// The embedded database takes the writer's rows while a retrieval reads it: the run cycle's
// slices between the replayed rows write and commit at once, none waits for the reader.
TEST_F(ArchiveRetrieverTest, TheEmbeddedDatabaseTakesWritesWhileARetrievalReads)
{
    FillEmbeddedDatabase();
    CDatabase writer;
    // Short busy time-out: a write the reader blocked fails at once instead of waiting.
    ASSERT_TRUE(writer.OpenEx(("Driver=SQLite3;Database=" + m_folder + "/archive.db;Timeout=100;").c_str(),
                              CDatabase::noOdbcDialog));
    int written = 0;
    int failed = 0;
    m_host.m_onSlice = [&] {
        try
        {
            writer.ExecuteSQL(("INSERT INTO ARCHIVE VALUES (" +
                               std::to_string(kStart + 5000 + written + failed) + ",'OTHER',1,1)")
                                  .c_str());
            ++written;
        }
        catch (const CDBException&)
        {
            ++failed;
        }
    };
    CArchiveRetriever retriever(m_host);
    Graph graph(m_variable, static_cast<LONG>(kStart + 60));
    ArchiveRetrievalRequest request = Request(&graph, TRUE);
    retriever.DearchiveValues(request);
    writer.Close();
    EXPECT_EQ(retriever.GetErrorFlag(), 0);
    EXPECT_EQ(graph.m_samples.size(), 10u);
    EXPECT_GT(written, 0);
    EXPECT_EQ(failed, 0);
}

// Cancel is offered in the graph window, and elsewhere to levels below 2 and to levels with
// the right to change the archive options.
TEST_F(ArchiveRetrieverTest, TheCancelButtonByModeAndRights)
{
    struct Case
    {
        int mode;
        WORD level;
        bool right;
        BOOL enabled;
    };
    for (const Case c : {Case{1, 5, false, TRUE}, Case{2, 5, false, FALSE}, Case{0, 5, true, TRUE},
                         Case{2, 1, false, TRUE}, Case{0, 2, false, FALSE}})
    {
        SCOPED_TRACE(c.mode * 100 + c.level);
        CMainFrameState& state = GetMainFrameState();
        state.m_accessLevel = c.level;
        if (c.level >= 2)
            state.m_levelRecords[c.level - 2].rights[CMainFrameState::kRightArchiveOptions] = c.right ? 1 : 0;
        CArchiveRetriever retriever(m_host);
        ArchiveRetrievalRequest request = Request(nullptr, FALSE);
        request.mode = c.mode;
        retriever.DearchiveValues(request);
        EXPECT_EQ(m_host.m_cancelEnabled, c.enabled);
    }
}

// A trend window's replay ends at the next yield once run mode stopped or its window was closed:
// nothing is sampled after that. Another graph's replay, or a window's while run mode goes on,
// reads to its end.
TEST_F(ArchiveRetrieverTest, AWindowsReplayEndsWhenRunModeStopsOrTheWindowCloses)
{
    class ClosableGraph : public Graph
    {
    public:
        using Graph::Graph;
        BOOL IsGone() override { return m_gone; }
        BOOL m_gone = FALSE;
    };
    struct Case
    {
        const char* what;
        int mode;
        bool stopRun;
        bool closeWindow;
        bool ended;
    };
    const Case cases[] = {
        {"run mode stops", ArchiveRetrievalRequest::kModeGraphWindow, true, false, true},
        {"the window closes", ArchiveRetrievalRequest::kModeGraphWindow, false, true, true},
        {"run mode goes on", ArchiveRetrievalRequest::kModeGraphWindow, false, false, false},
        {"a page's graph while run mode stops", ArchiveRetrievalRequest::kModeGraph, true, false, false},
    };
    FillEmbeddedDatabase();
    CMainFrameState& state = GetMainFrameState();
    for (const Case& c : cases)
    {
        state.m_runFlag = 1;
        CArchiveRetriever retriever(m_host);
        ClosableGraph graph(m_variable, static_cast<LONG>(kStart + 60));
        ArchiveRetrievalRequest request = Request(&graph, TRUE);
        request.mode = c.mode;
        // Stopped or closed in the third slice, once some rows were replayed.
        int slices = 0;
        std::size_t samplesAtEnd = 0;
        m_host.m_onSlice = [&] {
            if (++slices != 3)
                return;
            samplesAtEnd = graph.m_samples.size();
            if (c.stopRun)
                state.m_runFlag = 0;
            if (c.closeWindow)
                graph.m_gone = TRUE;
        };
        retriever.DearchiveValues(request);
        m_host.m_onSlice = nullptr;
        ASSERT_GE(slices, 3) << c.what;
        if (c.ended)
            EXPECT_EQ(graph.m_samples.size(), samplesAtEnd) << c.what;
        else
            EXPECT_EQ(graph.m_samples.size(), 10u) << c.what;
        EXPECT_FALSE(retriever.IsRetrieving()) << c.what;
    }
    state.m_runFlag = 0;
}

// Wide value tables are not read; a database that cannot be opened sets the error flag and
// falls back to the day files during the run start only; a retrieval asked for while one runs
// is left out.
TEST_F(ArchiveRetrieverTest, FailuresAndNestedCalls)
{
    korvo::test::LogCapture log;
    {
        m_host.m_settings.WideValueTables = TRUE;
        CArchiveRetriever retriever(m_host);
        ArchiveRetrievalRequest request = Request(nullptr, TRUE);
        retriever.DearchiveValues(request);
        EXPECT_NE(log.Text().find("wide value tables"), std::string::npos);
        EXPECT_EQ(log.Text().find("retrieved from the archive database"), std::string::npos);
        m_host.m_settings.WideValueTables = FALSE;
    }
    m_host.m_settings.DataSourceName = "NoSuchDataSource";
    for (const BOOL starting : {FALSE, TRUE})
    {
        SCOPED_TRACE(starting);
        korvo::test::LogCapture lines;
        m_host.m_runStarting = starting;
        CArchiveRetriever retriever(m_host);
        ArchiveRetrievalRequest request = Request(nullptr, TRUE);
        retriever.DearchiveValues(request);
        EXPECT_EQ(retriever.GetErrorFlag(), 1);
        // The day files' folder does not exist: the fallback says so.
        EXPECT_EQ(lines.Text().find("day archive files cannot be read") != std::string::npos,
                  starting == TRUE)
            << lines.Text();
        retriever.ClearErrorFlag();
        EXPECT_EQ(retriever.GetErrorFlag(), 0);
    }
    m_host.m_settings.DataSourceName.Empty();
    m_host.m_runStarting = FALSE;
    FillEmbeddedDatabase();
    CArchiveRetriever retriever(m_host);
    m_host.m_retriever = &retriever;
    m_host.m_nested = true;
    Graph graph(m_variable, static_cast<LONG>(kStart + 60));
    ArchiveRetrievalRequest request = Request(&graph, TRUE);
    korvo::test::LogCapture nested;
    retriever.DearchiveValues(request);
    EXPECT_NE(nested.Text().find("while one runs"), std::string::npos);
    EXPECT_EQ(graph.m_samples.size(), 10u);
    EXPECT_EQ(m_host.m_opened, m_host.m_closed);
}
} // namespace

namespace
{
// Every way the database path ends before its replay leaves the requested variables invalid, as
// a replay does: a value from before the retrieval must not pass for a retrieved one.
TEST_F(ArchiveRetrieverTest, EveryEndOfTheDatabasePathLeavesTheVariablesInvalid)
{
    FillEmbeddedDatabase();
    korvo::test::LogCapture log;
    const struct
    {
        const char* name;
        std::function<void(ArchiveSettings&)> settings;
        bool errorFlagBefore;
    } cases[] = {
        {"a replay", [](ArchiveSettings&) {}, false},
        {"wide value tables", [](ArchiveSettings& s) { s.WideValueTables = TRUE; }, false},
        {"the error flag already set", [](ArchiveSettings&) {}, true},
        {"a table name that is no plain name",
         [](ArchiveSettings& s) { s.ValueTables.SetAt(0, "ARCHIVE;X"); }, false},
        {"a column name that is no plain name", [](ArchiveSettings& s) { s.ValueColumns[2] = "VALUE X"; },
         false},
        {"a data source that does not open",
         [](ArchiveSettings& s) { s.DataSourceName = "NoSuchDataSource"; }, false},
    };
    const ArchiveSettings plain = m_host.m_settings;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CArchiveRetriever retriever(m_host);
        if (c.errorFlagBefore)
        {
            m_host.m_settings.DataSourceName = "NoSuchDataSource";
            ArchiveRetrievalRequest failing = Request(nullptr, TRUE);
            retriever.DearchiveValues(failing);
            ASSERT_EQ(retriever.GetErrorFlag(), 1);
            m_host.m_settings = plain;
        }
        c.settings(m_host.m_settings);
        m_variable.SetLong(7);
        m_variable.SetStoredQuality(CPMaker::kQualityGood);
        ArchiveRetrievalRequest request = Request(nullptr, TRUE);
        retriever.DearchiveValues(request);
        EXPECT_EQ(m_variable.GetQuality(), CPMaker::kQualityBad);
        m_host.m_settings = plain;
    }
}
} // namespace

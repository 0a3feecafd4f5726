// The replay of day archive files written by the program's own writer: values and qualities
// as the graphs see them, the archived scaling in force while it replays and the live one
// back after, the two-minute gap, wide indexes, the search back for the first file, files of
// a newer version, damaged files and a folder that is not there.
#include "korvo/archive/DayFileRetrieval.h"

#include "korvo/archive/DayFile.h"
#include "korvo/model/MainFrameState.h"
#include "korvo/model/PMArchSimple.h"
#include "korvo/model/PMSmooth.h"
#include "korvo/model/PMaker.h"
#include "korvo/model/PSortObArray.h"
#include "korvo/model/RunCycleState.h"
#include "korvo/util/DayFileFormat.h"
#include "korvo/util/PigStringArray.h"

#include "platform/base/Archive.h"
#include "platform/base/File.h"
#include "platform/base/MemFile.h"
#include "platform/base/Path.h"

#include "tests/support/EnglishLanguage.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr LONGLONG kDayBase = 1706709600; // 2024-01-31 14:00:00 UTC, the start of part 3
constexpr LONGLONG kShiftEnd = kDayBase + 6 * 3600;

class NoDocument : public DayFileDocument
{
public:
    CString GetProjectPath() const override { return "\\plant\\Line.KPR"; }
    BOOL GetPageListOption() const override { return FALSE; }
    void WritePageList(CArchive&) const override {}
    CString GetDataFilePath() const override { return "\\plant\\Line.KDF"; }
    // A recipe in force puts its record after every shift start, which the replay skips.
    BOOL GetCurrentRecipe(CString& recipe, CString& variant) const override
    {
        recipe = "Bread";
        variant = CString('r', 300); // longer than one length byte holds
        return TRUE;
    }
};

// What a graph sampling through the replay sees of one variable.
struct Seen
{
    LONGLONG t;
    LONG value;
    float floatValue;
    BOOL valid;
};

class RecordingHost : public ArchiveReplayHost
{
public:
    BOOL Yield(LONGLONG) override { return ++m_yields <= m_cancelAfter ? TRUE : FALSE; }
    BOOL YieldText(const CString&) override { return TRUE; }
    LONGLONG GetNow() override { return m_now; }
    void AdvanceGraphsBefore(LONGLONG t) override { Record(t); }
    void AdvanceGraphsToEnd(LONGLONG t) override { m_toEnd.push_back(t); }
    void ReplayWithScripts(LONGLONG from, LONGLONG to) override { m_scripted.emplace_back(from, to); }

    void Record(LONGLONG t)
    {
        if (m_watched)
            m_seen.push_back({t, m_watched->GetLong(), m_watched->GetFloat(),
                              m_watched->GetQuality() == CPMaker::kQualityGood});
    }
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
    std::vector<Seen> m_seen;
    std::vector<LONGLONG> m_toEnd;
    std::vector<std::pair<LONGLONG, LONGLONG>> m_scripted;
    LONGLONG m_now = kDayBase + 10 * 3600;
    int m_yields = 0;
    int m_cancelAfter = 1 << 30;
};

class DayFileRetrievalTest : public testing::Test
{
protected:
    DayFileRetrievalTest()
    {
        korvo::test::LoadEnglishLanguageLibrary();
        m_folder = korvo::test::NewTestFolder();
        SetCurrentCycleTime(static_cast<LONG>(kDayBase + 100));
    }

    static std::unique_ptr<CPMaker> MakeVariable(const char* name, BYTE type)
    {
        auto variable = std::make_unique<CPMaker>();
        variable->SetText(kPMakerName, name);
        variable->PMakerType = type;
        variable->Flags.Store = 1;
        variable->SetArchive(new CPMArchSimple);
        variable->PrepareForRun(FALSE, {});
        variable->SetStoredQuality(CPMaker::kQualityGood);
        return variable;
    }

    // A variable the writer archives: an internal long (raw, 32 bits) by default.
    CPMaker& Written(const char* name, BYTE type = 0x81)
    {
        m_written.push_back(MakeVariable(name, type));
        return *m_written.back();
    }
    // The live variable the retrieval replays into.
    CPMaker& Live(const char* name, BYTE type = 0x81)
    {
        m_live.push_back(MakeVariable(name, type));
        m_requested.Add(m_live.back().get());
        m_requested.Sort();
        return *m_live.back();
    }

    void StartWriting(LONGLONG partStart = kDayBase, const char* name = "20240131.3")
    {
        DayFileRunOptions options;
        options.dayFile = TRUE;
        std::vector<CPMaker*> list;
        for (const auto& v : m_written)
            list.push_back(v.get());
        m_file.StartRun(options, ArchiveRecordOptions{}, &m_document, nullptr);
        m_file.BuildArchiveLists(list, {}, 0);
        m_file.SetShift(SystemPath(m_folder + "/" + name), partStart, partStart + 6 * 3600,
                        partStart + 6 * 3600);
        ASSERT_TRUE(m_file.StartDayFile(TRUE));
    }

    void Cycle(LONGLONG t)
    {
        SetCurrentCycleTime(static_cast<LONG>(t));
        m_file.UpdateDayFileTimeBase();
    }

    // One archive pass at t writing the given variables.
    void Pass(LONGLONG t, const std::vector<CPMaker*>& values, const std::vector<CPMaker*>& invalid = {})
    {
        Cycle(t);
        m_file.BeginChangeBlock();
        for (CPMaker* v : values)
            m_file.RecordValue(*v, FALSE, FALSE, 0, FALSE, TRUE);
        for (CPMaker* v : invalid)
            m_file.RecordInvalid(*v);
        m_file.EndChangeBlock();
    }

    DayFileRetrievalRequest Request(LONGLONG start, LONGLONG end)
    {
        DayFileRetrievalRequest request;
        request.folder = SystemPath(m_folder);
        request.start = start;
        request.end = end;
        request.startYear = request.endYear = 2024;
        request.startMonth = request.endMonth = 1;
        request.startDay = request.endDay = 31;
        request.startPart = 4;
        request.requested = &m_requested;
        request.mode = 2;
        return request;
    }

    void Replay(const DayFileRetrievalRequest& request)
    {
        CDayFileRetrieval retrieval(request, m_host);
        retrieval.Run();
    }

    std::string m_folder;
    std::vector<std::unique_ptr<CPMaker>> m_written;
    std::vector<std::unique_ptr<CPMaker>> m_live;
    CPSortObArray m_requested;
    NoDocument m_document;
    CDayFile m_file;
    RecordingHost m_host;
};

// Values written by the run replay in time order; a smoothed variable's physical value comes
// back as it was written; the archived scaling converts while the file's definitions are in
// force and the live scaling is back, with quality 0, when the retrieval returns.
TEST_F(DayFileRetrievalTest, ReplaysWrittenValuesWithTheArchivedScaling)
{
    CPMaker& counter = Written("Counter");
    CPMaker& level = Written("Level", 2);
    level.Flags.ConstType = kValueFloat;
    level.Flags.SmoothType = 3;
    level.SetSmooth(new CPMSmooth);
    level.Compk = 2.0f;
    CPMaker& bits = Written("Speed", 4); // a 16-bit device word, scaled by the archive's gain
    bits.Flags.Compute = 1;
    bits.Compk = 0.5f;
    StartWriting();
    counter.SetLong(10);
    level.GetSmooth()->m_output = 1.5f;
    bits.SetLong(150); // 300 raw at the gain 0.5
    Pass(kDayBase + 160, {&counter, &level, &bits});
    counter.SetLong(20);
    Pass(kDayBase + 200, {&counter});
    Cycle(kDayBase + 230);
    m_file.StopRun();

    CPMaker& liveCounter = Live("Counter");
    CPMaker& liveLevel = Live("Level", 2);
    liveLevel.Flags.ConstType = kValueFloat;
    liveLevel.Compk = 7.0f;
    CPMaker& liveSpeed = Live("Speed", 4);
    liveSpeed.Flags.Compute = 1;
    liveSpeed.Compk = 3.0f; // the live gain differs from the archived one
    liveSpeed.Compq = 1.0f;

    struct Probe
    {
        CPMaker* watched;
        LONGLONG at;
        double value;
        BOOL valid;
    };
    const Probe probes[] = {
        {&liveCounter, kDayBase + 160, 0, FALSE}, // before the first pass: nothing archived yet
        {&liveCounter, kDayBase + 200, 10, TRUE}, {&liveCounter, kDayBase + 220, 20, TRUE},
        {&liveLevel, kDayBase + 200, 1.5, TRUE},  {&liveLevel, kDayBase + 220, 1.5, TRUE},
        {&liveSpeed, kDayBase + 220, 150, TRUE}, // 300 raw at the archived gain 0.5
    };
    for (const Probe& probe : probes)
    {
        SCOPED_TRACE(std::string(probe.watched->GetNameText()) + " at " +
                     std::to_string(probe.at - kDayBase));
        m_host = RecordingHost{};
        m_host.m_watched = probe.watched;
        probe.watched->SetStoredQuality(CPMaker::kQualityBad);
        Replay(Request(kDayBase + 100, kDayBase + 220));
        const Seen* seen = m_host.At(probe.at);
        ASSERT_NE(seen, nullptr);
        EXPECT_EQ(seen->valid, probe.valid);
        if (probe.valid)
        {
            EXPECT_DOUBLE_EQ(seen->floatValue, probe.value);
        }
        ASSERT_FALSE(m_host.m_toEnd.empty());
        EXPECT_EQ(m_host.m_toEnd.back(), kDayBase + 220);
    }
    EXPECT_EQ(liveSpeed.Compk, 3.0f);
    EXPECT_EQ(liveSpeed.Compq, 1.0f);
    EXPECT_EQ(liveLevel.PMakerType, 2);
    EXPECT_EQ(liveLevel.Compk, 7.0f);
    EXPECT_EQ(liveLevel.Flags.SmoothType, 1);
    EXPECT_NE(liveCounter.GetQuality(), CPMaker::kQualityGood);
    EXPECT_FALSE(IsRestorePhase());
}

// Two records more than two minutes apart: the variables are invalid between them; at two
// minutes exactly they stay valid.
TEST_F(DayFileRetrievalTest, ASilenceOfMoreThanTwoMinutesInvalidatesBetweenRecords)
{
    struct Case
    {
        LONGLONG apart;
        BOOL validBetween;
    };
    for (const Case c : {Case{120, TRUE}, Case{121, FALSE}})
    {
        SCOPED_TRACE(c.apart);
        m_written.clear();
        m_live.clear();
        m_requested.RemoveAll();
        std::filesystem::remove_all(m_folder);
        std::filesystem::create_directories(m_folder);
        CPMaker& a = Written("A");
        CPMaker& b = Written("B");
        StartWriting();
        a.SetLong(1);
        b.SetLong(2);
        Pass(kDayBase + 160, {&a, &b});
        a.SetLong(3);
        Pass(kDayBase + 160 + c.apart, {&a});
        Cycle(kDayBase + 1000);
        m_file.WriteTimeMark();
        m_file.StopRun();

        Live("A");
        CPMaker& liveB = Live("B");
        m_host = RecordingHost{};
        m_host.m_watched = &liveB;
        Replay(Request(kDayBase + 100, kDayBase + 2000));
        const Seen* between = m_host.At(kDayBase + 160 + c.apart);
        ASSERT_NE(between, nullptr);
        EXPECT_EQ(between->t, kDayBase + 160 + c.apart);
        EXPECT_EQ(between->valid, c.validBetween);
        // The next record within two minutes gives B its quality back.
        const Seen* after = m_host.At(kDayBase + 1000);
        ASSERT_NE(after, nullptr);
        EXPECT_EQ(after->t, kDayBase + 1000);
        EXPECT_EQ(after->value, 2);
    }
}

// 256 archived variables take 9-bit packed indexes and two-byte indexes in single values.
TEST_F(DayFileRetrievalTest, WideIndexesOfTwoHundredFiftySixVariables)
{
    for (int i = 0; i < 256; ++i)
        Written(("V" + std::to_string(1000 + i)).c_str());
    StartWriting();
    EXPECT_EQ(m_file.GetIndexBits(), 9);
    CPMaker& last = *m_written.back();
    last.SetLong(77);
    Pass(kDayBase + 160, {&last});
    last.SetLong(88);
    Cycle(kDayBase + 170);
    m_file.RecordValueChange(last, "");
    Cycle(kDayBase + 200);
    m_file.WriteTimeMark();
    m_file.StopRun();

    CPMaker& live = Live("V1255");
    m_host.m_watched = &live;
    Replay(Request(kDayBase + 100, kDayBase + 300));
    ASSERT_NE(m_host.At(kDayBase + 170), nullptr);
    EXPECT_EQ(m_host.At(kDayBase + 170)->value, 77);
    EXPECT_EQ(m_host.At(kDayBase + 200)->value, 88);
}

// A file of version 108, whose header keeps the access-level names as one stored string list,
// replays as the same file of version 107 does: the records begin after the list.
TEST_F(DayFileRetrievalTest, ReplaysAFileOfVersion108)
{
    CPMaker& a = Written("A");
    StartWriting();
    a.SetLong(5);
    Pass(kDayBase + 160, {&a});
    a.SetLong(6);
    Cycle(kDayBase + 170);
    m_file.RecordValueChange(a, "");
    Cycle(kDayBase + 200);
    m_file.WriteTimeMark();
    m_file.StopRun();
    const std::string path = m_folder + "/20240131.3";
    std::vector<unsigned char> bytes = korvo::test::ReadBytes(path);
    namespace Format = DayFileFormat;
    ASSERT_EQ(std::string(bytes.begin(), bytes.begin() + 6), "KAF107");

    // The list takes the fixed names' room to the byte, so that the offsets the file keeps to
    // its own records stay true: its last name is padded until it does.
    constexpr std::size_t room = Format::kLevelNameCount * Format::kLevelNameSize;
    CPigStringArray levels;
    for (int i = 0; i < Format::kLevelNameCount; ++i)
        levels.SetAtGrow(i, ("Level " + std::to_string(i)).c_str());
    const std::size_t unpadded = sizeof(WORD) + levels.GetBlock().size();
    ASSERT_LT(unpadded, room);
    std::string last = "Level 17" + std::string(room - unpadded, '*');
    levels.SetAtGrow(Format::kLevelNameCount - 1, last.c_str());
    CMemFile stored;
    {
        CArchive ar(&stored, CArchive::store);
        levels.Serialize(ar);
    }
    ASSERT_EQ(stored.GetLength(), room);
    std::vector<unsigned char> list(room);
    stored.SeekToBegin();
    ASSERT_EQ(stored.Read(list.data(), static_cast<UINT>(room)), room);
    bytes[5] = '8'; // KAF108
    std::copy(list.begin(), list.end(), bytes.begin() + Format::kHeaderHeadSize);
    korvo::test::WriteBytes(path, bytes);

    CPMaker& live = Live("A");
    m_host.m_watched = &live;
    Replay(Request(kDayBase + 100, kDayBase + 300));
    ASSERT_NE(m_host.At(kDayBase + 170), nullptr);
    EXPECT_EQ(m_host.At(kDayBase + 170)->value, 5);
    EXPECT_TRUE(m_host.At(kDayBase + 170)->valid);
    ASSERT_NE(m_host.At(kDayBase + 200), nullptr);
    EXPECT_EQ(m_host.At(kDayBase + 200)->value, 6);
}

// A file of a newer version than this program reads is skipped whole; a folder that is not
// there is logged and nothing is read.
TEST_F(DayFileRetrievalTest, NewerVersionsAndMissingFoldersReadNothing)
{
    CPMaker& a = Written("A");
    StartWriting();
    a.SetLong(5);
    Pass(kDayBase + 160, {&a});
    m_file.StopRun();
    const std::string path = m_folder + "/20240131.3";
    std::vector<unsigned char> bytes = korvo::test::ReadBytes(path);
    bytes[5] = '9'; // KAF109, after the newest version this program reads
    korvo::test::WriteBytes(path, bytes);

    CPMaker& live = Live("A");
    m_host.m_watched = &live;
    Replay(Request(kDayBase + 100, kDayBase + 300));
    EXPECT_TRUE(m_host.m_seen.empty());

    korvo::test::LogCapture log;
    m_host.m_yields = 0;
    DayFileRetrievalRequest request = Request(kDayBase + 100, kDayBase + 300);
    request.folder = SystemPath(m_folder + "/gone");
    Replay(request);
    EXPECT_NE(log.Text().find("cannot be read"), std::string::npos) << log.Text();
    EXPECT_EQ(m_host.m_yields, 0);
}

// Every cut of a written file and every byte changed replays without reading outside the
// file; the live scaling is back whatever happened.
TEST_F(DayFileRetrievalTest, DamagedFilesNeverReadOutsideTheirBytes)
{
    CPMaker& a = Written("A");
    CPMaker& b = Written("B", 4);
    b.Flags.Compute = 1;
    b.Compk = 0.25f;
    StartWriting();
    for (int i = 0; i < 20; ++i)
    {
        a.SetLong(i);
        b.SetLong(i);
        if (i % 5 == 4)
            Pass(kDayBase + 160 + 10 * i, {&a}, {&b});
        else
            Pass(kDayBase + 160 + 10 * i, {&a, &b});
        if (i % 7 == 6)
            m_file.RecordValueChange(a, "by hand");
    }
    m_file.StopRun();
    const std::string path = m_folder + "/20240131.3";
    const std::vector<unsigned char> whole = korvo::test::ReadBytes(path);
    CPMaker& live = Live("B", 4);
    live.Flags.Compute = 1;
    live.Compk = 9.0f;
    korvo::test::LogCapture log;
    for (std::size_t cut = CDayFile::kHeaderSize; cut < whole.size(); cut += 3)
    {
        korvo::test::WriteBytes(path, std::vector<unsigned char>(whole.begin(), whole.begin() + cut));
        Replay(Request(kDayBase + 100, kDayBase + 600));
        ASSERT_EQ(live.Compk, 9.0f) << cut;
    }
    for (std::size_t at = CDayFile::kHeaderSize; at < whole.size(); ++at)
    {
        std::vector<unsigned char> changed = whole;
        changed[at] ^= static_cast<unsigned char>(0x5A + at);
        korvo::test::WriteBytes(path, changed);
        Replay(Request(kDayBase + 100, kDayBase + 600));
        ASSERT_EQ(live.Compk, 9.0f) << at;
    }
}
} // namespace

// The search back for the file that covers the start of the period.
class DayFileSearchTest : public testing::Test
{
protected:
    DayFileSearchTest() { m_folder = korvo::test::NewTestFolder(); }

    void Part(const char* name, LONGLONG partStart)
    {
        std::vector<unsigned char> header = {'K', 'A', 'F', '1', '0', '7', 0};
        for (int i = 0; i < 4; ++i)
            header.push_back(static_cast<unsigned char>(partStart >> (8 * i)));
        header.resize(CDayFile::kHeaderSize, 0);
        korvo::test::WriteBytes(m_folder + "/" + name, header);
    }

    std::string m_folder;
    RecordingHost m_host;
};

TEST_F(DayFileSearchTest, FindsThePartThatCoversTheStart)
{
    const LONGLONG midnight = 1706659200; // 2024-01-31 00:00:00 UTC
    struct Case
    {
        const char* what;
        std::vector<std::pair<const char*, LONGLONG>> files;
        int year, month, day, part; // where the search begins
        LONGLONG start;
        int foundYear, foundMonth, foundDay, foundPart;
    };
    const Case cases[] = {
        {"07:00 with four parts",
         {{"20240131.1", midnight},
          {"20240131.2", midnight + 6 * 3600},
          {"20240131.3", midnight + 12 * 3600},
          {"20240131.4", midnight + 18 * 3600}},
         2024,
         1,
         31,
         4,
         midnight + 7 * 3600,
         2024,
         1,
         31,
         2},
        {"January 1 goes back to December 31",
         {{"20231231.4", 1704002400}},
         2024,
         1,
         1,
         1,
         1704067200,
         2023,
         12,
         31,
         4},
        {"the end of February of a leap year",
         {{"20240229.3", 1709208000}},
         2024,
         3,
         1,
         2,
         1709280000,
         2024,
         2,
         29,
         3},
        {"none found: fifteen parts back", {}, 2024, 1, 31, 4, midnight, 2024, 1, 28, 1},
        {"a part starting after the start is passed over",
         {{"20240131.4", midnight + 18 * 3600}, {"20240131.3", midnight + 12 * 3600}},
         2024,
         1,
         31,
         4,
         midnight + 13 * 3600,
         2024,
         1,
         31,
         3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(m_folder);
        std::filesystem::create_directories(m_folder);
        for (const auto& [name, start] : c.files)
            Part(name, start);
        DayFileRetrievalRequest request;
        request.folder = SystemPath(m_folder);
        request.start = c.start;
        request.startYear = c.year;
        request.startMonth = c.month;
        request.startDay = c.day;
        request.startPart = c.part;
        CDayFileRetrieval retrieval(request, m_host);
        int year = 0, month = 0, day = 0, part = 0;
        ASSERT_TRUE(retrieval.FindFirstFile(year, month, day, part));
        EXPECT_EQ(year, c.foundYear);
        EXPECT_EQ(month, c.foundMonth);
        EXPECT_EQ(day, c.foundDay);
        EXPECT_EQ(part, c.foundPart);
    }
}

// The user's cancel ends the search.
TEST_F(DayFileSearchTest, CancelEndsTheSearch)
{
    DayFileRetrievalRequest request;
    request.folder = SystemPath(m_folder);
    request.startYear = 2024;
    m_host.m_cancelAfter = 3;
    CDayFileRetrieval retrieval(request, m_host);
    int year = 0, month = 0, day = 0, part = 0;
    EXPECT_FALSE(retrieval.FindFirstFile(year, month, day, part));
    EXPECT_EQ(m_host.m_yields, 4);
}

namespace
{
// The user's cancel in the middle of a file: the live gain is back and the variable invalid.
TEST_F(DayFileRetrievalTest, CancelGivesTheLiveScalingBack)
{
    CPMaker& speed = Written("Speed", 4);
    speed.Flags.Compute = 1;
    speed.Compk = 0.5f;
    StartWriting();
    for (int i = 0; i < 10; ++i)
    {
        speed.SetLong(10 * i);
        Pass(kDayBase + 160 + 10 * i, {&speed});
    }
    m_file.StopRun();
    CPMaker& live = Live("Speed", 4);
    live.Flags.Compute = 1;
    live.Compk = 3.0f;
    // A cancel in the search (the second yield) reads nothing; later ones cancel within the file.
    for (const int yields : {1, 6, 9})
    {
        live.SetStoredQuality(CPMaker::kQualityGood);
        SCOPED_TRACE(yields);
        m_host = RecordingHost{};
        m_host.m_watched = &live;
        m_host.m_cancelAfter = yields;
        Replay(Request(kDayBase + 100, kDayBase + 600));
        EXPECT_EQ(live.Compk, 3.0f);
        EXPECT_EQ(live.GetQuality() == CPMaker::kQualityGood, yields == 1);
        EXPECT_TRUE(m_host.m_toEnd.empty()) << "a cancelled replay takes no last samples";
    }
}
} // namespace

// The evaluation over day files: a day file with every kind of record the main program writes
// read back into the items as a table of values, validity and message texts per record; older
// files built by hand; the report type table with next-day files, gaps and a record past the
// end; scan reports with one output per scan; the filing of the items; the failures and the
// mended faults (indexes and counts outside the data, comments longer than a buffer, a record
// cut off at the end of a file being written, a step entered again from its own pump).
#include "tests/korvorep/engine/EngineTestSupport.h"

#include "korvorep/core/ReportState.h"
#include "korvorep/items/ValueForScan.h"
#include "tests/support/EnglishLanguage.h"

#include "lang/KorvoRepResource.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

using namespace korvo::test;

// Loads the English texts before each test, because the expected messages are compared as English
// literals.
class ReportEngineTest : public ::testing::Test
{
protected:
    void SetUp() override { LoadReportEnglishLanguageLibrary(); }
};

namespace
{
// 31 January 2024, 00:00 (the test zone is universal time).
constexpr uint32_t kBase = 1706659200;
constexpr uint32_t kDay = 86400;

// Finds the first span that ends at the given time, or null. Several spans can share an end, for
// example several records of one second or the closing call, and the later ones have to be
// searched for directly. The pointer leads into the item's own vector and holds only until that
// grows.
const CRecordingItem::Span* SpanTo(const CRecordingItem& item, DWORD to)
{
    for (const auto& span : item.m_spans)
    {
        if (span.to == to)
            return &span;
    }
    return nullptr;
}

// The position in this list is the index that the records use: 0 is Flow, 1 Level, 2 Pump, 3 Count
// and 4 Temp. Level is scaled by factor and offset, so a raw -3 reads as -3 * 0.5 + 10 = 8.5.
std::vector<DayFileVariable> PlantVariables()
{
    return {
        {"Flow", "Inflow", 0x81, 0, 1.0f, 0.0f, 2}, // the physical value as a float
        {"Level", "", 2, 1, 0.5f, 10.0f, 3},        // 16 raw bits, scaled
        {"Pump", "", 0, 1, 1.0f, 0.0f, 1},          // one bit
        {"Count", "", 0x81, 1, 1.0f, 0.0f, 1},      // 32 raw bits, an integer
        {"Temp", "", 5, 1, 1.0f, 0.0f, 2},          // an IEEE float in raw bits
    };
}

// The start of a file as the main program writes it: day marker, file opened, shift-start
// block, data-file event, run start, access level.
DayFileBytes WriterStart(unsigned version = 107, uint32_t start = kBase, uint32_t end = kBase + kDay,
                         std::vector<DayFileVariable> variables = PlantVariables())
{
    DayFileBytes file(version, start, end, {"Operator", "Shift lead"});
    file.DayMarker(0).FileOpened(0, version);
    // The block brings the variables and two message definitions, with the indexes 0 and 1.
    // Records that name a variable or a message have to follow it.
    file.ShiftStart(0, "C:\\plant\\Demo.KPR", std::move(variables), {{1, 2, 1}, {1, 3, 0}});
    file.Comment(DayFileBytes::kDataFileEvent, 0, 0, "C:\\plant\\Demo.KDF");
    file.Plain(DayFileBytes::kRunStart, 0).AccessLevel(0, 3);
    return file;
}

struct PlantItems
{
    CRecordingItem* flow;
    CRecordingItem* level;
    CRecordingItem* pump;
    CRecordingItem* count;
    CRecordingItem* temp;
    CRecordingItem* errors;
    CRecordingItem* counter;
};

// The braces fill the struct in member order and run the calls from left to right, so the calls
// must stay in step with the members. The last two items are the error value item and the error
// counter, which have no variable.
PlantItems AddPlantItems(EngineFixture& f)
{
    return {f.Add(2001, "Flow", 200),  f.Add(2002, "Level", 230), f.Add(2003, "Pump", 260),
            f.Add(2004, "Count", 290), f.Add(2005, "Temp", 320),  f.Add(2011, "", 350),
            f.Add(2012, "", 380)};
}
} // namespace

// Each record closes the span since the record before it and only then applies its own content. A
// value written at second 10 is therefore checked in the span that ends at 20.
TEST_F(ReportEngineTest, AWritersDayFileReadsBackRecordByRecord)
{
    EngineFixture f;
    const PlantItems items = AddPlantItems(f);
    DayFileBytes file = WriterStart();
    file.ChangeBlock(10, {{0, 1.5}, {1, -3}, {2, 1}, {3, 42}, {4, 2.5}});
    // Only Flow and Pump change here. Level, Count and Temp hold their values from second 10,
    // which is why Temp is still expected as 2.5 at 50.
    file.ChangeBlock(20, {{0, 2.5}, {2, 0}});
    // Index 3 is Count. The span that ends at 30 still has 42, and the operator's 7 shows first in
    // the span that ends at 40.
    file.OperatorValue(30, 3, 7).Text(DayFileBytes::kOperatorComment, 30, "more output");
    // A first index and a number of variables: from 1 on, two of them, so Level and Pump become
    // invalid while Count and Temp stay valid.
    file.InvalidRun(40, 1, 2);
    // The text is given to definition 0 before the first record that raises it; the cleared and
    // acknowledged records later carry only the index and show the same text.
    file.MessageText(50, 0, "Pump failed").MessageIndex(DayFileBytes::kRaised, 50, 0);
    file.Plain(DayFileBytes::kTimeMark, 60).MessageIndex(DayFileBytes::kCleared, 65, 0);
    file.MessageIndex(DayFileBytes::kAcknowledged, 66, 0).Text(DayFileBytes::kEventComment, 66, "checked");
    file.Text(DayFileBytes::kOperatorText, 67, "shift handed over");
    file.Plain(DayFileBytes::kRunStop, 70);
    ASSERT_TRUE(f.Run(f.Write(file, "20240131.1")));

    EXPECT_TRUE(f.host.ended.empty());
    ASSERT_EQ(f.host.handOvers.size(), 1u);
    EXPECT_FALSE(f.host.handOvers[0]) << "printed";
    EXPECT_EQ(f.engine.GetIndexBits(), 3);
    ASSERT_EQ(f.engine.GetBlockVariables().size(), 5u);
    EXPECT_STREQ(f.engine.GetBlockVariables()[0]->m_strDescription, "Inflow");

    // What each item saw over the span that ended at a record: the values of the span.
    const struct
    {
        // Each row picks one span by its end. The value is compared only where the span is valid,
        // so the 0 in the invalid rows is a filler.
        CRecordingItem* item;
        uint32_t to;
        bool invalid;
        float value;
    } table[] = {
        {items.flow, 20, false, 1.5f},   {items.flow, 30, false, 2.5f},  {items.level, 20, false, 8.5f},
        {items.level, 50, true, 0.0f},   {items.pump, 20, false, 1.0f},  {items.pump, 30, false, 0.0f},
        {items.count, 30, false, 42.0f}, {items.count, 40, false, 7.0f}, {items.temp, 20, false, 2.5f},
        {items.temp, 50, false, 2.5f},   {items.flow, 10, true, 0.0f},
    };
    for (const auto& row : table)
    {
        SCOPED_TRACE(::testing::Message() << row.item->m_strVarName.Str() << " to " << row.to);
        const auto* span = SpanTo(*row.item, kBase + row.to);
        ASSERT_NE(span, nullptr);
        EXPECT_EQ(span->invalid != 0, row.invalid);
        if (!row.invalid)
        {
            EXPECT_FLOAT_EQ(span->value, row.value);
        }
    }
    // Before the first values the items have no current values; after them they do.
    EXPECT_TRUE(SpanTo(*items.flow, kBase + 10)->stale);
    EXPECT_FALSE(SpanTo(*items.flow, kBase + 20)->stale);
    // The closing call at the end of the data, then the end of the interval.
    ASSERT_FALSE(items.flow->m_spans.empty());
    // The last record is at second 70, so the closing call covers a stretch of no length from 70
    // to 70. It hands the items the state that the last record left.
    EXPECT_EQ(items.flow->m_spans.back().from, kBase + 70);
    EXPECT_EQ(items.flow->m_spans.back().to, kBase + 70);
    EXPECT_EQ(items.flow->m_ends, std::vector<DWORD>{kBase + 70});
    EXPECT_EQ(items.flow->m_begins, std::vector<DWORD>{kBase});

    // The texts per record, as the error value item saw them.
    auto textAt = [&](uint32_t second, int kind) {
        for (const auto& [time, text, k, definition] : items.errors->m_messages)
        {
            if (time == kBase + second && k == kind)
                return text;
        }
        return std::string("<none>");
    };
    EXPECT_EQ(textAt(0, 0x00), "Run started");
    EXPECT_EQ(textAt(0, 0xA0), "Access level: Shift lead") << "level 3 has the second name";
    EXPECT_EQ(textAt(10, 0x40), "Values");
    EXPECT_EQ(textAt(30, 0x50), "Operator set Count to 7");
    EXPECT_EQ(textAt(30, 0xF0), "more output");
    EXPECT_EQ(textAt(50, 0x70), "Pump failed");
    EXPECT_EQ(textAt(65, 0x80), "Pump failed");
    EXPECT_EQ(textAt(66, 0x28), "Pump failed");
    EXPECT_EQ(textAt(66, 0x38), "checked");
    EXPECT_EQ(textAt(67, 0x08), "shift handed over");
    EXPECT_EQ(textAt(70, 0x10), "Run stopped");
    // The error counter gets the message records themselves, with their definition.
    ASSERT_EQ(items.counter->m_messages.size(), 3u) << "raised, cleared, acknowledged";
    EXPECT_TRUE(std::get<3>(items.counter->m_messages[0]));

    // The message list: 10147 at base + 7, the run texts at base + 8 and 9, values at 17.
    const std::vector<CString>& list = GetEvalState().archiveMessages;
    // The highest entry read below is 13 + 17 = 30, so the list must have more than that before it
    // is indexed.
    ASSERT_GT(list.size(), 31u);
    EXPECT_STREQ(list[13 + 7], "Configuration");
    EXPECT_STREQ(list[13 + 8], "Run started");
    EXPECT_STREQ(list[13 + 17], "Values");
    EXPECT_STREQ(list[2], "Access level: Operator");
    EXPECT_EQ(f.engine.FindMessageText("Pump failed"), f.engine.FindMessageText(CString("Pump failed")));
    EXPECT_EQ(f.engine.FindMessageText("Access level: Operator"), -1) << "looked up from entry 15 on";
}

// Runs the same small shift through four file versions and expects the same values from each. What
// differs is the place of the fixed texts: they begin at entry 1 before version 103 and at 13 from
// then on.
TEST_F(ReportEngineTest, HandBuiltOlderFilesReadTheirOwnLayouts)
{
    for (unsigned version : {101u, 104u, 106u, 108u})
    {
        SCOPED_TRACE(version);
        EngineFixture f;
        CRecordingItem* level = f.Add(2001, "Level", 200);
        CRecordingItem* flow = f.Add(2002, "Flow", 240);
        std::vector<std::string> levels(18, "L");
        levels[0] = "Operator";
        DayFileBytes file(version, kBase, kBase + kDay, levels);
        file.DayMarker(0);
        file.ShiftStart(0, "C:\\plant\\Demo.KPR", PlantVariables(), {{0, 0, 0, 0, 1}});
        file.Plain(DayFileBytes::kRunStart, 0);
        // The entries need not be in index order. Level's raw 4 becomes 4 * 0.5 + 10 = 12, and
        // Flow is stored as a float and comes back as 3.25.
        file.ChangeBlock(5, {{1, 4}, {0, 3.25}});
        file.Plain(DayFileBytes::kTimeMark, 9);
        ASSERT_TRUE(f.Run(f.Write(file, "20240131.1")));
        EXPECT_TRUE(f.host.ended.empty());
        const auto* span = SpanTo(*level, kBase + 9);
        ASSERT_NE(span, nullptr);
        EXPECT_FALSE(span->invalid);
        EXPECT_FLOAT_EQ(span->value, 12.0f);
        ASSERT_NE(SpanTo(*flow, kBase + 9), nullptr);
        EXPECT_FLOAT_EQ(SpanTo(*flow, kBase + 9)->value, 3.25f);
        // "Run started" is eight entries after the base: entry 9 in version 101 and entry 21 in
        // version 104.
        const int base = version < 103 ? 1 : 13;
        EXPECT_EQ(f.engine.GetMessageBase(), base);
        ASSERT_GT(GetEvalState().archiveMessages.size(), static_cast<std::size_t>(base + 8));
        EXPECT_STREQ(GetEvalState().archiveMessages[static_cast<std::size_t>(base + 8)], "Run started");
        EXPECT_STREQ(GetEvalState().archiveMessages[static_cast<std::size_t>(base + 7)], "Configuration");
    }
}

// Failures come in two ways. A start file that cannot be used makes Run return false at once,
// while a bad record found during the reading lets Run return true and ends the run through the
// host.
TEST_F(ReportEngineTest, AFileTooNewOrDamagedEndsTheRun)
{
    {
        EngineFixture f;
        f.Add(2001, "Flow");
        // Version 108 is still read in the test above, so 109 is the first number that has to be
        // refused.
        DayFileBytes file(109, kBase, kBase + kDay);
        EXPECT_FALSE(f.Run(f.Write(file, "20240131.1")));
        EXPECT_EQ(f.host.ended, std::vector<UINT>{IDP_REP_DAY_FILE_DAMAGED});
    }
    {
        EngineFixture f;
        f.Add(2001, "Flow");
        // No file was written under this name, so the opening itself fails and gives its own
        // message instead of the one for damage.
        EXPECT_FALSE(f.Run(f.folder + "/20240131.3"));
        EXPECT_EQ(f.host.ended, std::vector<UINT>{IDP_REP_DAY_FILE_OPEN_FAILED});
    }
    {
        EngineFixture f;
        EXPECT_FALSE(f.engine.PrepareEvaluation()) << "no report";
        f.report().m_bEnabled = 0;
        EXPECT_FALSE(f.engine.PrepareEvaluation());
        EXPECT_EQ(f.host.endedText, "Internal No Report Error 001.");
    }
    // Records that would read outside the data: an undefined kind, an index outside the block,
    // a run beyond the variables, a block position past the end.
    struct Case
    {
        const char* name;
        void (*add)(DayFileBytes&);
    };
    // The block has five variables and two message definitions. Its three index bits can hold
    // numbers up to 7, though only 0 to 4 exist, and a run of four from index 3 would reach index
    // 6.
    const Case cases[] = {
        {"undefined kind", [](DayFileBytes& f) { f.Plain(0x68, 5); }},
        {"value index", [](DayFileBytes& f) { f.Time(DayFileBytes::kChangeBlock, 5).U8(1).U8(0x07); }},
        {"operator index", [](DayFileBytes& f) { f.Time(DayFileBytes::kOperatorValue, 5).U8(9).U32(0); }},
        {"invalid run", [](DayFileBytes& f) { f.InvalidRun(5, 3, 4); }},
        {"message index", [](DayFileBytes& f) { f.MessageIndex(DayFileBytes::kRaised, 5, 7); }},
        {"block end",
         [](DayFileBytes& f) {
             // The block is built in a file of its own and the first 591 bytes of that file are
             // dropped, so that its last byte can be changed before the block is appended to the
             // file under test.
             DayFileBytes block(107, kBase, kBase + kDay);
             block.ShiftStart(5, "x", {{"A"}});
             std::vector<BYTE> bytes(block.Bytes().begin() + 591, block.Bytes().end());
             bytes[bytes.size() - 1] = 0x7F; // the end position far beyond the file
             f.Raw(bytes);
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EngineFixture f;
        f.Add(2001, "Flow");
        DayFileBytes file = WriterStart();
        file.ChangeBlock(3, {{0, 1}});
        c.add(file);
        // A whole record follows the bad one, so the bad one cannot pass for a record cut off at
        // the end of the data, which would end the run without an error.
        file.Plain(DayFileBytes::kTimeMark, 9);
        ASSERT_TRUE(f.Run(f.Write(file, "20240131.1")));
        EXPECT_EQ(f.host.ended, std::vector<UINT>{IDP_REP_DAY_FILE_DAMAGED});
        // The records before the damage were already evaluated, but no partial report may be
        // handed over.
        EXPECT_TRUE(f.host.handOvers.empty());
    }
}

// A file still being written can end in the middle of a record. That is the end of the data and
// not damage: the report is handed over and tells where the data stopped.
TEST_F(ReportEngineTest, ARecordCutOffAtTheEndOfAFileBeingWrittenEndsTheData)
{
    EngineFixture f;
    CRecordingItem* flow = f.Add(2001, "Flow");
    DayFileBytes file = WriterStart();
    file.ChangeBlock(10, {{0, 1.5}, {1, 4}, {3, 7}});
    file.ChangeBlock(20, {{0, 2.5}, {1, 5}, {3, 8}});
    // Cuts three bytes from the change block at 20, so the block at 10 is the last whole record
    // and none of the values of 20 may count.
    file.Bytes().resize(file.Size() - 3);
    ASSERT_TRUE(f.Run(f.Write(file, "20240131.1")));
    EXPECT_TRUE(f.host.ended.empty());
    EXPECT_EQ(f.host.handOvers.size(), 1u);
    EXPECT_EQ(flow->m_ends, std::vector<DWORD>{kBase + 10}) << "the data ended after the last whole record";
    // The report says so.
    ASSERT_EQ(f.host.endsEarly.size(), 1u);
    EXPECT_NE(f.host.endsEarly[0].first.find("20240131.1"), std::string::npos);
    EXPECT_EQ(f.host.endsEarly[0].second, kBase + 10);
}

TEST_F(ReportEngineTest, CommentsAreReadWholeAndTwoPartCommentsGiveTwoTexts)
{
    EngineFixture f;
    CRecordingItem* errors = f.Add(2011, "");
    DayFileBytes file = WriterStart();
    const std::string longPath(700, 'p');
    // The text is 700 characters long and is expected back complete behind its prefix, so its
    // length must come from the record and not from a fixed buffer.
    file.Comment(DayFileBytes::kDataFileEvent, 5, 1, longPath);
    // The tab divides the comment in two, and each part becomes a message of its own with the same
    // prefix.
    file.Comment(DayFileBytes::kRecipeEvent, 6, 0, "Recipe A\tVariant 2");
    file.Recipe(7, "Bread", "Rye");
    file.Plain(DayFileBytes::kTimeMark, 9);
    ASSERT_TRUE(f.Run(f.Write(file, "20240131.1")));
    EXPECT_TRUE(f.host.ended.empty());
    std::vector<std::string> texts;
    for (const auto& m : errors->m_messages)
        texts.push_back(std::get<1>(m));
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Recipe file: " + longPath), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Data file: Recipe A"), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Data file: Variant 2"), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Recipe: Bread"), texts.end());
    // The search begins at entry 15 and gives -1 for a text it does not find, so 15 or more means
    // found.
    EXPECT_GE(f.engine.FindMessageText("Variant: Rye"), 15);
}

// Start and length are in minutes and the extension is in seconds: type 3 with 60, 120 and 15
// begins at 3600 and ends at 3600 + 7200 + 15. The types with an open end keep kOpenEnd whatever
// the extension is.
TEST_F(ReportEngineTest, TheReportTypeTable)
{
    const struct
    {
        LONG type;
        LONG start;
        LONG length;
        WORD extension;
        DWORD evalStart;
        DWORD evalEnd;
        bool scan;
    } cases[] = {
        {0, 0, 0, 0, kBase, kBase + kDay, false},
        {0, 0, 0, 30, kBase, kBase + kDay + 30, false},
        {1, 0, 0, 30, kBase, CReportEngine::kOpenEnd, false},
        {2, 0, 0, 0, kBase, kBase + kDay, false},
        {3, 60, 120, 0, kBase + 3600, kBase + 3600 + 7200, false},
        {3, 60, 120, 15, kBase + 3600, kBase + 3600 + 7200 + 15, false},
        {4, 0, 0, 30, kBase, CReportEngine::kOpenEnd, true},
        {5, 10, 0, 0, kBase + 600, CReportEngine::kOpenEnd, true},
        {6, 0, 0, 0, kBase, CReportEngine::kOpenEnd, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "type " << c.type << " extension " << c.extension);
        EngineFixture f;
        f.Add(2001, "Flow");
        f.report().m_wEndExtension = c.extension;
        f.host.command.type = c.type;
        f.host.command.start = c.start;
        f.host.command.length = c.length;
        // No type may change the argument; it has to arrive in the state as it was given.
        f.host.command.typeArgument = 7;
        DayFileBytes file = WriterStart();
        f.Layout();
        f.host.command.startFile = f.Write(file, "20240131.1").c_str();
        // Only the preparation runs here, because the interval is settled before the first record
        // is evaluated.
        ASSERT_TRUE(f.engine.PrepareEvaluation());
        const ReportEvalState& state = GetEvalState();
        EXPECT_EQ(state.evalStart, c.evalStart);
        EXPECT_EQ(state.evalEnd, c.evalEnd);
        EXPECT_EQ(state.typeArgument, 7);
        if (c.type == 1)
        {
            EXPECT_GT(state.plannedEnd, 1700000000u) << "the file's last-modified time";
        }
        if (c.type == 3)
        {
            EXPECT_EQ(state.plannedEnd, c.evalEnd);
        }
    }
}

// Reads a range of 36 hours that needs a second day file, and checks on the way what a pause
// between records does to the values.
TEST_F(ReportEngineTest, GapsOf120SecondsInvalidateAndNextDayFilesContinue)
{
    EngineFixture f;
    CRecordingItem* flow = f.Add(2001, "Flow");
    // Shift 4 of 31 January, then shift 1 of 1 February (there is no shift 5); a file of a
    // version too new on the way is skipped.
    DayFileBytes first = WriterStart(107, kBase, kBase + 100000);
    first.ChangeBlock(1000, {{0, 1}});
    first.ChangeBlock(1119, {{0, 2}}); // 119 s: still current
    first.ChangeBlock(1239, {{0, 3}}); // 120 s: invalid before the new values
    const std::string firstPath = f.Write(first, "20240131.4");
    // As a start file this version would end the run. As a next file it is passed over, and the
    // search goes on to shift 2 of the same day.
    DayFileBytes skipped(109, kBase + kDay, kBase + kDay + 100);
    f.Write(skipped, "20240201.1");
    DayFileBytes next = WriterStart(107, kBase + kDay, kBase + 2 * kDay);
    next.ChangeBlock(50, {{0, 4}});
    next.Plain(DayFileBytes::kTimeMark, 60);
    f.Write(next, "20240201.2");
    f.host.command.type = 3;
    f.host.command.start = 0;
    // 36 hours in minutes. The range ends at noon on 1 February, so the first file cannot fill it.
    f.host.command.length = 36 * 60;
    ASSERT_TRUE(f.Run(firstPath));
    EXPECT_TRUE(f.host.ended.empty());
    ASSERT_EQ(f.host.handOvers.size(), 1u);
    EXPECT_NE(f.engine.GetDayFilePath().Find("20240201.2"), -1);

    const auto* at1119 = SpanTo(*flow, kBase + 1119);
    ASSERT_NE(at1119, nullptr);
    EXPECT_FALSE(at1119->stale);
    // The span that ends at 1119 has the value of second 1000; the 2 written at 1119 belongs to
    // the next span.
    EXPECT_FLOAT_EQ(at1119->value, 1.0f);
    // The 120-second gap: the span to the record is stale, then the last minute is handed
    // with every variable invalid.
    const auto* gap = SpanTo(*flow, kBase + 1239);
    ASSERT_NE(gap, nullptr);
    EXPECT_TRUE(gap->stale);
    // SpanTo would return the long span that also ends at 1239, so the minute from 1179 to 1239 is
    // looked for by both of its ends.
    bool lastMinute = false;
    for (const auto& span : flow->m_spans)
        lastMinute =
            lastMinute || (span.from == kBase + 1239 - 60 && span.to == kBase + 1239 && span.invalid);
    EXPECT_TRUE(lastMinute);
    const auto* nextDay = SpanTo(*flow, kBase + kDay + 60);
    ASSERT_NE(nextDay, nullptr);
    EXPECT_FLOAT_EQ(nextDay->value, 4.0f);
}

// The next file is chosen by its name: a real calendar day, a shift from 1 to 4, and a day inside
// the range. The days need not follow each other, so a day without a file is stepped over.
TEST_F(ReportEngineTest, TheNextDayFileIsTheFoldersNextDayFileNameInsideTheRange)
{
    EngineFixture f;
    CRecordingItem* flow = f.Add(2001, "Flow");
    DayFileBytes first = WriterStart(107, kBase, kBase + kDay);
    first.ChangeBlock(1000, {{0, 1}});
    const std::string firstPath = f.Write(first, "20240131.4");
    // Files a recorder never names (no such day, no such shift, not a date) are passed over,
    // as is one after the range's last day.
    DayFileBytes stray = WriterStart(107, kBase + kDay, kBase + 2 * kDay);
    // The value 9 appears in no other file, so a single span with it shows that a stray file was
    // read.
    stray.ChangeBlock(50, {{0, 9}});
    // February has no 31st day, the shifts 5 and 0 do not exist and 2024020a is not a number.
    // 20240210 is a proper name, but the range of four days ends on 4 February.
    for (const char* name : {"20240231.1", "20240201.5", "2024020a.1", "20240201.0", "20240210.1"})
        f.Write(stray, name);
    DayFileBytes next = WriterStart(107, kBase + 2 * kDay, kBase + 3 * kDay);
    next.ChangeBlock(50, {{0, 4}});
    next.Plain(DayFileBytes::kTimeMark, 60);
    f.Write(next, "20240202.3");
    f.host.command.type = 3;
    f.host.command.start = 0;
    f.host.command.length = 4 * 24 * 60;
    ASSERT_TRUE(f.Run(firstPath));
    EXPECT_NE(f.engine.GetDayFilePath().Find("20240202.3"), -1);
    for (const auto& span : flow->m_spans)
        EXPECT_NE(span.value, 9.0f) << "a stray file was read";
    const auto* nextDay = SpanTo(*flow, kBase + 2 * kDay + 60);
    ASSERT_NE(nextDay, nullptr);
    EXPECT_FLOAT_EQ(nextDay->value, 4.0f);
}

// Looking for the next file must come to an end when the folder has no more files, however far the
// end of the range lies ahead.
TEST_F(ReportEngineTest, ARangeEndingDecadesAheadEndsWithTheLastDayFile)
{
    EngineFixture f;
    f.Add(2001, "Flow");
    DayFileBytes first = WriterStart(107, kBase, kBase + kDay);
    first.ChangeBlock(1000, {{0, 1}});
    const std::string firstPath = f.Write(first, "20240131.1");
    f.host.command.type = 3;
    f.host.command.start = 0;
    // 30 years are 946,080,000 seconds. Added to the start they give 2,652,739,200, which is more
    // than a signed 32-bit number holds but fits an unsigned one.
    f.host.command.length = 30 * 365 * 24 * 60;
    ASSERT_TRUE(f.Run(firstPath));
    EXPECT_NE(f.engine.GetDayFilePath().Find("20240131.1"), -1);
}

// The interval is the minute from 60 to 120. The record exactly at 120 still counts, and the one
// at 180 stops the reading without being handed to an item.
TEST_F(ReportEngineTest, ARecordPastTheEndEndsTheReading)
{
    EngineFixture f;
    CRecordingItem* flow = f.Add(2001, "Flow");
    DayFileBytes file = WriterStart();
    file.ChangeBlock(60, {{0, 1}});
    file.ChangeBlock(120, {{0, 2}});
    file.ChangeBlock(180, {{0, 3}});
    f.host.command.type = 3;
    f.host.command.start = 1;
    f.host.command.length = 1;
    ASSERT_TRUE(f.Run(f.Write(file, "20240131.1")));
    ASSERT_EQ(f.host.handOvers.size(), 1u);
    EXPECT_EQ(SpanTo(*flow, kBase + 180), nullptr) << "past the end";
    EXPECT_NE(SpanTo(*flow, kBase + 120), nullptr);
    // The record at the end holds to the end: the closing stretch from it.
    ASSERT_FALSE(flow->m_spans.empty());
    // The record at 120 is applied before the closing call, so the closing stretch has its value 2
    // and not the 1 from before.
    EXPECT_EQ(flow->m_spans.back().from, kBase + 120);
    EXPECT_EQ(flow->m_spans.back().to, kBase + 120);
    EXPECT_FLOAT_EQ(flow->m_spans.back().value, 2.0f);
    EXPECT_EQ(GetEvalState().evalEnd, kBase + 120);
    EXPECT_EQ(f.engine.GetDayFilePath().Find("20240131.1") >= 0, true);
}

namespace
{
// Three results over the spans it is handed, each stretch cut to the evaluated interval: the
// last value held, the smallest value held, and how long the value stood at 2 or more.
class CIntervalResults : public CRecordingItem
{
public:
    CIntervalResults() : CRecordingItem(2001, "Flow") {}
    void ProcessRecord(DWORD from, DWORD to, int fromKind, int toKind) override
    {
        // The base class records the span first, so the spans stay complete even where the results
        // below skip one.
        CRecordingItem::ProcessRecord(from, to, fromKind, toKind);
        // Without a variable, or with an invalid one, a stretch changes none of the three results.
        if (!m_pVariable || m_pVariable->IsInvalid())
            return;
        const ReportEvalState& state = GetEvalState();
        const DWORD begin = std::max(from, state.evalStart);
        const DWORD end = std::min(to, state.evalEnd);
        // Only a stretch wholly outside is dropped. One cut to no length still counts for the last
        // and the smallest value and adds nothing to the duration, which is how a record exactly
        // at the end takes effect.
        if (end < begin)
            return;
        const float value = m_pVariable->GetScaledFloat();
        last = value;
        minimum = std::min(minimum, value);
        if (value >= 2.0f)
            duration += end - begin;
    }
    // Start values that none of the cases expects, so an item that was never handed a stretch
    // fails the comparison.
    float last = -1.0f;
    float minimum = 1e9f;
    DWORD duration = 0;
};
} // namespace

// The value 3 stands from 60 to 100 and gives 40 seconds, and the 1 from 100 to 150 gives none.
// What the 2 from 150 on adds depends on the ending: nothing if the data ends there, 30 seconds up
// to 180, or 60 up to the extended end at 210.
TEST_F(ReportEngineTest, TheLastStretchOfTheIntervalCountsHoweverTheDataEnds)
{
    // From minute 1 for 2 minutes (60 to 180, plus the end extension); the value 4 before the
    // start, 3 at the start, 1 at 100, 2 at 150, then one of the endings.
    const struct
    {
        const char* ending;
        WORD extension;
        std::vector<std::pair<uint32_t, double>> after;
        float last;
        float minimum;
        DWORD duration;
        DWORD end;
    } cases[] = {
        {"the data ends inside", 0, {}, 2.0f, 1.0f, 40, 180},
        {"a record past the end", 0, {{200, 0.5}}, 2.0f, 1.0f, 70, 180},
        {"a record at the end, then the data ends", 0, {{180, 0.5}}, 0.5f, 0.5f, 70, 180},
        {"a record at the end, then one past it", 0, {{180, 0.5}, {200, 7}}, 0.5f, 0.5f, 70, 180},
        {"a record inside the extension, then one past it", 30, {{200, 0.5}, {240, 7}}, 0.5f, 0.5f, 90, 210},
        {"a record past the extended end", 30, {{240, 0.5}}, 2.0f, 1.0f, 100, 210},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.ending);
        EngineFixture f;
        // Built by hand because the item is of the test's own class. It goes into the report's
        // item list and is not deleted here.
        auto* item = new CIntervalResults;
        RECT rect{10, 200, 100, 220};
        item->SetRect(&rect);
        f.report().m_items.push_back(item);
        f.report().m_wEndExtension = c.extension;
        DayFileBytes file = WriterStart();
        for (const auto& [time, value] :
             std::vector<std::pair<uint32_t, double>>{{30, 4}, {60, 3}, {100, 1}, {150, 2}})
            file.ChangeBlock(time, {{0, value}});
        // The records of the case come after the four common ones, so the times in the file keep
        // rising.
        for (const auto& [time, value] : c.after)
            file.ChangeBlock(time, {{0, value}});
        f.host.command.type = 3;
        f.host.command.start = 1;
        f.host.command.length = 2;
        ASSERT_TRUE(f.Run(f.Write(file, "20240131.1")));
        ASSERT_EQ(f.host.handOvers.size(), 1u);
        EXPECT_FLOAT_EQ(item->last, c.last);
        EXPECT_FLOAT_EQ(item->minimum, c.minimum);
        EXPECT_EQ(item->duration, c.duration);
        EXPECT_EQ(GetEvalState().evalEnd, kBase + c.end);
        // The duration runs from the start at 60 to the extended end: 120 seconds without the
        // extension and 150 with it.
        EXPECT_EQ(GetEvalDuration(), c.end - 60);
    }
}

// Each scan stops the evaluation with one output, and the next begins only when the evaluation is
// restarted and run again. The loop plays the part of the program that does this after every
// output.
TEST_F(ReportEngineTest, AScanReportHandsOverOneOutputPerScan)
{
    EngineFixture f;
    CRecordingItem* scan = f.Add(2017, "");
    // The first scan begins at 100 and the next ones 200 seconds apart; Flow's scan end of 200
    // moves by the same period. The third scan would last from 500 to 600, but the last record is
    // at 560.
    scan->m_scanStart = kBase + 100;
    scan->m_scanPeriod = 200;
    CRecordingItem* flow = f.Add(2001, "Flow", 240);
    flow->m_scanEnd = kBase + 200;
    flow->m_scanPeriod = 200;
    DayFileBytes file = WriterStart();
    for (uint32_t t = 50; t <= 560; t += 10)
        file.ChangeBlock(t, {{0, t}});
    f.host.command.type = 4;
    ASSERT_TRUE(f.Run(f.Write(file, "20240131.1")));
    int scans = 0;
    // Goes on only while the last step produced an output and the run has not ended. The limit of
    // ten keeps a run that never ends from hanging the test.
    while (!f.host.handOvers.empty() && f.host.ended.empty() && scans < 10)
    {
        ++scans;
        // Emptied before the next step, so that the loop condition sees only the output of the new
        // scan.
        f.host.handOvers.clear();
        f.host.output.ReplacePages(1);
        f.engine.RestartEvaluation();
        f.engine.RunEvaluation();
    }
    EXPECT_EQ(scans, 2) << "scans 100-200 and 300-400; the third has not ended when the data ends";
    EXPECT_EQ(f.host.ended, std::vector<UINT>{0u}) << "the program closes without a report";
    EXPECT_EQ(scan->m_spans.front().to, kBase) << "records before the interval go to the scan item";
}

// The preparation succeeds, since Run returns true; the missing item is reported through the host
// with its own message.
TEST_F(ReportEngineTest, AScanReportWithoutAScanItemEnds)
{
    EngineFixture f;
    f.Add(2001, "Flow");
    f.host.command.type = 5;
    ASSERT_TRUE(f.Run(f.Write(WriterStart(), "20240131.1")));
    EXPECT_EQ(f.host.ended, std::vector<UINT>{IDP_REP_NO_SCAN_ITEM});
}

// Sorts one item of each sort into the engine's lists and checks which items share results and
// which field is the last one. The order in which items are added matters, because of equal items
// the earlier one provides the results.
TEST_F(ReportEngineTest, TheItemsAreFiledByType)
{
    EngineFixture f;
    CRecordingItem* first = f.Add(2001, "Flow", 200);
    CRecordingItem* second = f.Add(2001, "Flow", 230);
    // Value-for-scan fields: the largest offset is the last field, of equal ones the first.
    const auto addValueForScan = [&](WORD offset, LONG top, const char* variable) {
        auto* field = new CValueForScan;
        const RECT rect{10, top, 100, top + 20};
        field->SetRect(&rect);
        field->m_strVarName = variable;
        field->m_offset = offset;
        f.report().m_items.push_back(field);
        return field;
    };
    // Two fields with the offset 300 and different variables tie for the last field, while the
    // third has the variable of the first but the offset 60.
    CValueForScan* scanA = addValueForScan(300, 260, "Flow");
    CValueForScan* scanB = addValueForScan(300, 290, "Level");
    CValueForScan* early = addValueForScan(60, 300, "Flow");
    CRecordingItem* errors = f.Add(2011, "", 320);
    CRecordingItem* counter = f.Add(2012, "", 350);
    CRecordingItem* scan = f.Add(2017, "", 380);
    CRecordingItem* system = f.Add(2019, "", 410);
    CRecordingItem* still = f.Add(2001, "", 440);
    // An item that is not dynamic must stay out of all the lists and get no source of results.
    still->m_dynamic = FALSE;
    f.Layout();
    EXPECT_TRUE(f.engine.PrepareItems(f.report()));
    // The values keep the order of adding. Value-for-scan fields and the system item are among
    // them, while the error items and the scan item are filed in places of their own.
    const std::vector<CKisRect*> values{first, second, scanA, scanB, early, system};
    EXPECT_EQ(f.engine.GetValueItems(), values);
    EXPECT_EQ(f.engine.GetErrorValueItems(), std::vector<CKisRect*>{errors});
    EXPECT_EQ(f.engine.GetErrorCounter(), counter);
    EXPECT_EQ(f.engine.GetScanItem(), scan);
    EXPECT_EQ(second->m_sharedWith, first) << "the later item of a type shares the earlier one's results";
    EXPECT_EQ(first->m_sharedWith, nullptr);
    EXPECT_EQ(first->m_pResultSource, first);
    EXPECT_TRUE(first->HasResultSource());
    EXPECT_EQ(scanA->m_lastField, 1) << "of equal offsets the first is the last field";
    EXPECT_EQ(scanB->m_lastField, 0);
    EXPECT_EQ(early->m_lastField, 0);
    EXPECT_EQ(scanA->m_bLeader, 0) << "the layout's leader byte is left to the layout";
    EXPECT_EQ(early->m_pResultSource, early) << "another offset: its own results";
    EXPECT_EQ(GetValueForScanItems().size(), 3u);
    EXPECT_FALSE(still->HasResultSource());
}

// The preparation itself fails here, and the host gets the reason as a text rather than as a
// message number.
TEST_F(ReportEngineTest, ADatabaseRunEndsWithItsMessage)
{
    EngineFixture f;
    f.Add(2001, "Flow");
    f.host.command.database = TRUE;
    f.host.command.type = 3;
    f.Layout();
    EXPECT_FALSE(f.engine.PrepareEvaluation());
    EXPECT_NE(f.host.endedText.find("could not be opened"), std::string::npos);
}

TEST_F(ReportEngineTest, ACloseRequestWhileReadingClosesTheProgram)
{
    EngineFixture f;
    f.Add(2001, "Flow");
    DayFileBytes file = WriterStart();
    for (uint32_t t = 10; t < 400; t += 10)
        file.ChangeBlock(t, {{0, 1.0 * t}});
    // A slice of zero makes the engine turn to the host's pump even in a file as short as this
    // one, and the pump is where the close request is seen.
    f.host.slice = 0;
    f.host.closeRequested = TRUE;
    ASSERT_TRUE(f.Run(f.Write(file, "20240131.1")));
    EXPECT_GE(f.host.pumps, 1);
    EXPECT_EQ(f.host.progressText.rfind("Evaluat", 0) == 0 || !f.host.progressText.empty(), true);
    // A 0 stands for closing without a message. What had been evaluated up to then is not handed
    // over.
    EXPECT_EQ(f.host.ended, std::vector<UINT>{0u});
    EXPECT_TRUE(f.host.handOvers.empty());
}

TEST_F(ReportEngineTest, AStepEnteredAgainFromItsOwnPumpReturnsAtOnce)
{
    EngineFixture f;
    CRecordingItem* flow = f.Add(2001, "Flow");
    DayFileBytes file = WriterStart();
    for (uint32_t t = 10; t < 100; t += 10)
        file.ChangeBlock(t, {{0, 1.0 * t}});

    // Plays a message loop that dispatches the evaluation command again while a step is still
    // running.
    class ReenteringHost : public FakeEvaluationHost
    {
    public:
        BOOL PumpEvaluation(DWORD& tick, const char* text, BOOL withTime, DWORD time) override
        {
            // The flag is set before the call, so a pump inside the inner step would not start a
            // third one. The engine pointer is null until the engine exists.
            if (engine && !entered)
            {
                entered = TRUE;
                engine->RunEvaluation(); // a command 202 dispatched by the pump
            }
            return FakeEvaluationHost::PumpEvaluation(tick, text, withTime, time);
        }
        CReportEngine* engine = nullptr;
        BOOL entered = FALSE;
    } host;
    host.document = &f.document;
    host.command.action = ReportAction::Preview;
    host.slice = 0;
    // The engine takes its host by reference when it is built, so the host comes first and learns
    // the engine's address afterwards. The fixture lends only its document and folder.
    CReportEngine engine(host);
    host.engine = &engine;
    f.Layout();
    host.command.startFile = f.Write(file, "20240131.1").c_str();
    ASSERT_TRUE(engine.PrepareEvaluation());
    engine.RunEvaluation();
    EXPECT_TRUE(host.entered);
    // One entry shows that the inner call did no work of its own; its value TRUE stands for the
    // preview, where a printed report gives FALSE.
    EXPECT_EQ(host.handOvers, std::vector<BOOL>{TRUE}) << "one preview";
    EXPECT_EQ(flow->m_ends.size(), 1u);
}

TEST_F(ReportEngineTest, TheIndexWidthFollowsTheVariableCount)
{
    const struct
    {
        unsigned count;
        int bits;
    } cases[] = {{1, 1}, {2, 2}, {3, 2}, {7, 3}, {8, 4}, {200, 8}, {256, 9}, {40000, 16}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.count);
        EngineFixture f;
        // The item watches the last variable, so its value arrives only if the highest index is
        // read with the right width.
        CRecordingItem* last = f.Add(2001, "V");
        std::vector<DayFileVariable> variables(c.count);
        for (unsigned i = 0; i < c.count; ++i)
            variables[i] = {"N" + std::to_string(i), "", 0x81, 0, 1.0f, 0.0f, 2};
        variables.back().name = "V";
        DayFileBytes file = WriterStart(107, kBase, kBase + kDay, variables);
        // The helper that writes the file and the engine that reads it work out the width
        // separately, and both must agree with the table.
        EXPECT_EQ(file.IndexBits(), static_cast<unsigned>(c.bits));
        file.ChangeBlock(10, {{c.count - 1, 6.5}});
        // With a single variable this makes the watched one invalid from 20 on, so its value is
        // checked in the span that ends at 20 and not in a later one.
        file.InvalidRun(20, 0, 1);
        file.Plain(DayFileBytes::kTimeMark, 30);
        ASSERT_TRUE(f.Run(f.Write(file, "20240131.1")));
        EXPECT_TRUE(f.host.ended.empty());
        EXPECT_EQ(f.engine.GetIndexBits(), c.bits);
        ASSERT_NE(SpanTo(*last, kBase + 20), nullptr);
        EXPECT_FLOAT_EQ(SpanTo(*last, kBase + 20)->value, 6.5f);
    }
}

// The interval begins at 60. The error counter also gets the message of second 30, while the error
// value items get nothing earlier than the start.
TEST_F(ReportEngineTest, MessagesOutsideTheIntervalStillReachTheErrorCounter)
{
    EngineFixture f;
    CRecordingItem* errors = f.Add(2011, "");
    CRecordingItem* counter = f.Add(2012, "", 240);
    DayFileBytes file = WriterStart();
    file.MessageText(30, 0, "Early").MessageIndex(DayFileBytes::kRaised, 30, 0);
    file.TimeOffset(40, 3600); // from here the times are an hour later
    // With the offset the time becomes 100 + 3600 = 3700. Definition 1 never got a text, so entry
    // 13 + 7 = 20 of the message list stands in for it.
    file.MessageIndex(DayFileBytes::kCleared, 100, 1);
    file.Plain(DayFileBytes::kTimeMark, 200);
    f.host.command.type = 3;
    f.host.command.start = 1;
    f.host.command.length = 120;
    ASSERT_TRUE(f.Run(f.Write(file, "20240131.1")));
    ASSERT_EQ(counter->m_messages.size(), 2u);
    EXPECT_EQ(std::get<0>(counter->m_messages[0]), kBase + 30) << "before the interval";
    EXPECT_EQ(std::get<0>(counter->m_messages[1]), kBase + 3700) << "with the time offset";
    EXPECT_EQ(std::get<1>(counter->m_messages[1]), "Configuration")
        << "a definition without a text: message 20";
    for (const auto& m : errors->m_messages)
        EXPECT_GE(std::get<0>(m), kBase + 60) << "the error value items only inside";
}

// In a version 104 file a message definition names its source by a number, which is looked up in a
// separate file of names.
TEST_F(ReportEngineTest, OldFilesNameTheirMessagesFromTheMessageSourceFile)
{
    EngineFixture f;
    CRecordingItem* counter = f.Add(2012, "");
    ArchiveBytes sources;
    // The count comes first, then the names, numbered from 0: 1 is Pump, and 7 is beyond the list.
    sources.U16(2).Str("Boiler").Str("Pump");
    const std::string sourcePath = f.folder + "/messages.dat";
    {
        // The block closes the stream, so the names are on disk before the run opens the file.
        std::ofstream out(sourcePath, std::ios::binary);
        out.write(reinterpret_cast<const char*>(sources.Get().data()),
                  static_cast<std::streamsize>(sources.Get().size()));
    }
    std::string systemSource = sourcePath;
    // The day file stores the path with backslashes, while the file itself was written under the
    // host's own path. The engine has to find it by the stored form.
    for (char& c : systemSource)
        if (c == '/')
            c = '\\';
    DayFileBytes file(104, kBase, kBase + kDay);
    file.DayMarker(0);
    file.ShiftStart(0, "C:\\plant\\Demo.KPR", PlantVariables(), {{0, 0, 0, 1, 2}, {0, 0, 0, 7, 0}},
                    systemSource);
    file.MessageIndex(DayFileBytes::kRaised, 10, 0).MessageIndex(DayFileBytes::kRaised, 20, 1);
    file.Plain(DayFileBytes::kTimeMark, 30);
    ASSERT_TRUE(f.Run(f.Write(file, "20240131.1")));
    EXPECT_TRUE(f.host.ended.empty());
    ASSERT_EQ(counter->m_messages.size(), 2u);
    EXPECT_EQ(std::get<1>(counter->m_messages[0]), "Pump");
    EXPECT_EQ(std::get<1>(counter->m_messages[1]), "Message of Flow, source 7")
        << "a source outside the list";
}

TEST_F(ReportEngineTest, AVariableIsOutOfDateOnceItsValidityPeriodPassed)
{
    EngineFixture f;
    CRecordingItem* flow = f.Add(2001, "Flow");
    CRecordingItem* level = f.Add(2002, "Level", 240);
    // The document's record of Flow: 30 seconds; Level has none (120).
    std::vector<std::unique_ptr<CPMaker>> stored;
    stored.push_back(std::make_unique<CPMaker>());
    stored.back()->m_strName = "Flow";
    stored.back()->m_validityPeriod = 30;
    GetReportVariables().TakeStored(std::move(stored));
    DayFileBytes file = WriterStart();
    file.ChangeBlock(10, {{0, 1}, {1, 4}});
    // At 40 exactly 30 seconds have passed since the value of second 10, which is still current.
    // At 41 it is 31 seconds, and Flow is out of date.
    file.Plain(DayFileBytes::kTimeMark, 40);
    file.Plain(DayFileBytes::kTimeMark, 41);
    // Three records fall in second 41. The mark and this block still close their spans with the
    // old value, and only the mark after it sees the new one, which gives TRUE, TRUE, FALSE.
    file.ChangeBlock(41, {{0, 2}});
    file.Plain(DayFileBytes::kTimeMark, 41);
    // The record also keeps the pause before 131 at 89 seconds. A pause of 120 would make every
    // variable invalid and hide what is checked here.
    file.Text(DayFileBytes::kOperatorText, 42, std::string(3000, 'x'));
    file.Plain(DayFileBytes::kTimeMark, 131);
    ASSERT_TRUE(f.Run(f.Write(file, "20240131.1")));
    EXPECT_TRUE(f.host.ended.empty());
    // Gathers the flags of all the spans that end at this time, in the order they were handed
    // over, where SpanTo would give only the first.
    auto outOfDate = [](const CRecordingItem& item, DWORD to) {
        std::vector<BOOL> flags;
        for (const auto& span : item.m_spans)
        {
            if (span.to == to)
                flags.push_back(span.outOfDate);
        }
        return flags;
    };
    EXPECT_EQ(outOfDate(*flow, kBase + 40), std::vector<BOOL>{FALSE}) << "30 seconds have not passed";
    EXPECT_EQ(outOfDate(*flow, kBase + 41), (std::vector<BOOL>{TRUE, TRUE, FALSE}))
        << "out of date until its new value of the same second";
    EXPECT_EQ(outOfDate(*level, kBase + 42), std::vector<BOOL>{FALSE}) << "the default period of 120 s";
    EXPECT_EQ(outOfDate(*level, kBase + 131), (std::vector<BOOL>{TRUE, TRUE}))
        << "121 s after its last value (the record and the closing call)";
    EXPECT_GE(f.engine.FindMessageText(CString(std::string(3000, 'x').c_str())), 15)
        << "a text longer than the read-ahead";
}

// Feeds the engine many broken copies of one file that has most kinds of record. No exact result
// is expected from them, only that every run comes to a proper end.
TEST_F(ReportEngineTest, CutAndDamagedFilesNeverReadOutsideTheirData)
{
    DayFileBytes file = WriterStart();
    file.ChangeBlock(10, {{0, 1.5}, {1, -3}, {2, 1}, {3, 42}, {4, 2.5}});
    file.OperatorValue(20, 3, 7).Text(DayFileBytes::kOperatorComment, 20, "why");
    file.InvalidRun(30, 1, 2).MessageText(40, 0, "Alarm").MessageIndex(DayFileBytes::kRaised, 40, 0);
    file.Comment(DayFileBytes::kRecipeEvent, 50, 0, "A\tB").Recipe(55, "R", "V");
    file.Plain(DayFileBytes::kRunStop, 60);
    const std::vector<BYTE> whole = file.Bytes();
    // The fixed seed gives the same damage on each run, so the number in the trace always leads to
    // the same file. The arithmetic is unsigned and may wrap.
    unsigned seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 16;
    };
    // Every cut from the header on, and files with a damaged byte.
    std::vector<std::vector<BYTE>> variants;
    // Lengths from 15 bytes up in steps of three, so that the cuts fall at many different places
    // inside the records.
    for (std::size_t length = 15; length < whole.size(); length += 3)
        variants.emplace_back(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length));
    for (int i = 0; i < 150; ++i)
    {
        std::vector<BYTE> damaged = whole;
        // The first 15 bytes are left alone. The value for the exclusive or lies between 1 and 255
        // and is never 0, so the chosen byte is changed in every copy.
        damaged[15 + next() % (damaged.size() - 15)] ^= static_cast<BYTE>(1 + next() % 255);
        variants.push_back(std::move(damaged));
    }
    for (std::size_t i = 0; i < variants.size(); ++i)
    {
        SCOPED_TRACE(i);
        EngineFixture f;
        AddPlantItems(f);
        DayFileBytes copy(107, kBase, kBase + kDay);
        // Replaces everything the helper wrote, its header included, so the copy is exactly the
        // variant.
        copy.Bytes() = variants[i];
        // A file refused during the preparation is a good answer too, and there is no run left to
        // check.
        if (!f.Run(f.Write(copy, "20240131.1")))
            continue;
        // The run ended one way or the other: handed over, or ended with its message.
        EXPECT_TRUE(f.host.handOvers.size() == 1 || !f.host.ended.empty());
        // Whichever way it ended, the engine must not be left with a run still going.
        EXPECT_FALSE(f.engine.IsRunActive());
    }
}

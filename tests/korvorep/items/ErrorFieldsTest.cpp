// The error value field and the error counter: which records they take (selection, message
// groups, class filter), the merging of text records, the two texts of a 0xB0 record, the
// counts and active times per message, their row texts, sharing, and their stored forms in
// their versions.
#include "korvorep/items/ErrorCounter.h"
#include "korvorep/items/ErrorValue.h"

#include "korvorep/core/ErrorMessage.h"
#include "korvorep/core/EvalState.h"
#include "tests/korvorep/items/ItemBytes.h"
#include "tests/support/EnglishLanguage.h"

#include "korvo/util/LocaleFormats.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace korvo::test;

namespace
{
// 31 January 2024, 00:00 universal time (the tests' zone).
constexpr DWORD kMidnight = 1706659200;

// Gives the wall time on the test day as seconds. At(10, 0) is kMidnight + 36000 = 1706695200, and
// it prints as 10:00:00 only while the tests' zone is universal time.
DWORD At(int hours, int minutes, int seconds = 0)
{
    return kMidnight + static_cast<DWORD>(hours * 3600 + minutes * 60 + seconds);
}

// Only the group word and the class are set. All other members stay as the constructor leaves
// them, so a test that needs one of those has to set it itself.
CErrorMessage Definition(LONG groupWord, LONG messageClass)
{
    CErrorMessage definition;
    definition.m_first = groupWord;
    definition.m_third = messageClass;
    return definition;
}

// One archive record in short form. The two defaulted members let text records and plain messages
// be written with three values. They reach a field only for the kinds to which Feed gives a
// definition.
struct Rec
{
    DWORD at;
    // Index into the archiveMessages list that SetUp fills.
    int text;
    int kind;
    LONG groupWord = 0;
    LONG messageClass = 1;
};

// Replays records in the order given, after emptying the field, so a field can be fed again
// without rows left over from the last run. Settings must be in place before the call, because
// records are selected as they come in.
template <class Field> void Feed(Field& field, const std::vector<Rec>& records)
{
    field.ClearResults();
    for (const Rec& r : records)
    {
        // The definition lives for one pass of the loop, so the pointer given to the field is good
        // only during that call.
        CErrorMessage definition = Definition(r.groupWord, r.messageClass);
        // Only these three kinds carry a message definition. The others get null, so group words
        // and classes play no part for them.
        const bool message = r.kind == 0x28 || r.kind == 0x70 || r.kind == 0x80;
        field.ProcessMessageRecord(r.at, r.text, r.kind, message ? &definition : nullptr);
    }
}

// Reads all rows in one output mode. Rows are kept independently of the mode, so a test can call
// this several times after a single Feed and compare the columns row by row. The mode stays set on
// the field afterwards.
template <class Field> std::vector<std::string> Column(Field& field, WORD mode)
{
    field.m_outputMode = mode;
    std::vector<std::string> texts;
    // One string serves all rows, so GetValueText has to replace its content and not append to it.
    CString text;
    for (int row = 0; row < field.GetRowCount(); ++row)
    {
        field.GetValueText(text, row);
        texts.emplace_back(text.GetString());
    }
    return texts;
}

using Texts = std::vector<std::string>;

// The fields read their texts from the global evaluation state, so each test starts from a freshly
// filled state and leaves an empty one behind.
class ErrorFieldsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        LoadReportEnglishLanguageLibrary();
        BuildLocaleFormats();
        ReportEvalState& state = GetEvalState();
        // The whole state is replaced first, so interval limits or texts set elsewhere can't reach
        // the test. The order of the list matters: records name texts by position, entries 3 and 4
        // share the part before the ">", entry 5 has another one there, and the pair for the 0xB0
        // record sits side by side at 7 and 8.
        state = ReportEvalState{};
        // Texts 0..: the list the engine collects from the archive.
        state.archiveMessages = {"LEVEL high",
                                 "LEVEL low",
                                 "PUMP fault",
                                 "Operator>started pump",
                                 "Operator>stopped pump",
                                 "Shift>Early",
                                 "Configuration loaded",
                                 "First text",
                                 "Second text"};
    }
    void TearDown() override { GetEvalState() = ReportEvalState{}; }
};
} // namespace

TEST_F(ErrorFieldsTest, TheErrorValueListsTheSelectedRecords)
{
    const struct
    {
        const char* name;
        // Chooses record kinds by bits. For the 0xB0 record with index 7, kSelE0 gives texts 7 and
        // 8 at the same moment, while kSelB0Second alone gives text 7 and not 8.
        WORD selection;
        // Group n is bit n - 1. With 0x0004, group word 4 passes and 2 does not, while group word
        // 0 passes as well. The error counter differs here: with groups set it refuses group word
        // 0.
        WORD groups;
        // Below 7 the value works as a mask in which class c needs bit c - 1: 5 is binary 101 and
        // takes classes 1 and 3. The value 7 is no mask of three classes but takes all, even 0 and
        // 200. Class 33 is tried because a shift count that wraps at 32 would take it for class 1.
        BYTE classFilter;
        // When two text records merge, the later one replaces both text and time. With 5 seconds,
        // the record at 10:00:02 takes over the row of 10:00:00, and the one at 10:00:09 comes 7
        // seconds after that and opens a new row.
        BYTE merge;
        std::vector<Rec> records;
        Texts texts;
        Texts times;
    } cases[] = {
        {"the default: messages of group word 0 only; other kinds are not selected",
         CErrorValue::kSelMessages,
         0,
         0,
         0,
         {{At(10, 0), 0, 0x70, 0}, {At(10, 1), 1, 0x70, 4}, {At(10, 2), 0, 0x80, 0}, {At(10, 3), 3, 0x50}},
         {"LEVEL high", "LEVEL high"},
         {"10:00:00", "10:02:00"}},
        {"group 3 set: its messages and those of group word 0",
         CErrorValue::kSelMessages,
         0x0004,
         0,
         0,
         {{At(10, 0), 0, 0x70, 0}, {At(10, 1), 1, 0x70, 4}, {At(10, 2), 2, 0x70, 2}},
         {"LEVEL high", "LEVEL low"},
         {"10:00:00", "10:01:00"}},
        {"class filter 7 takes every class",
         CErrorValue::kSelMessages,
         0,
         7,
         0,
         {{At(10, 0), 0, 0x70, 0, 0}, {At(10, 1), 1, 0x70, 0, 3}, {At(10, 2), 2, 0x70, 0, 200}},
         {"LEVEL high", "LEVEL low", "PUMP fault"},
         {"10:00:00", "10:01:00", "10:02:00"}},
        {"class filter 5 takes classes 1 and 3; classes 0, 2, 4 and 33 and above never",
         CErrorValue::kSelMessages,
         0,
         5,
         0,
         {{At(10, 0), 0, 0x70, 0, 1},
          {At(10, 1), 1, 0x70, 0, 2},
          {At(10, 2), 2, 0x70, 0, 3},
          {At(10, 3), 0, 0x70, 0, 0},
          {At(10, 4), 1, 0x70, 0, 4},
          {At(10, 5), 2, 0x70, 0, 33},
          {At(10, 6), 2, 0x70, 0, 255}},
         {"LEVEL high", "PUMP fault"},
         {"10:00:00", "10:02:00"}},
        {"text records of one source merge within the merge seconds",
         CErrorValue::kSelTexts,
         0,
         0,
         5,
         {{At(10, 0, 0), 3, 0x50}, {At(10, 0, 2), 4, 0x50}, {At(10, 0, 9), 3, 0x50}},
         {"Operator>stopped pump", "Operator>started pump"},
         {"10:00:02", "10:00:09"}},
        {"text records of other sources do not merge",
         CErrorValue::kSelTexts,
         0,
         0,
         5,
         {{At(10, 0, 0), 3, 0x50}, {At(10, 0, 2), 5, 0x50}},
         {"Operator>started pump", "Shift>Early"},
         {"10:00:00", "10:00:02"}},
        {"merge seconds 0 merges only records of the same second",
         CErrorValue::kSelTexts,
         0,
         0,
         0,
         {{At(10, 0, 0), 3, 0x50}, {At(10, 0, 0), 4, 0x50}, {At(10, 0, 1), 3, 0x50}},
         {"Operator>stopped pump", "Operator>started pump"},
         {"10:00:00", "10:00:01"}},
        {"a 0xB0 record with both texts gives two rows",
         CErrorValue::kSelE0,
         0,
         0,
         0,
         {{At(11, 0), 7, 0xB0}},
         {"First text", "Second text"},
         {"11:00:00", "11:00:00"}},
        {"its first text only",
         CErrorValue::kSelB0First,
         0,
         0,
         0,
         {{At(11, 0), 7, 0xB0}},
         {"First text"},
         {"11:00:00"}},
        {"its second text alone takes the record's own index",
         CErrorValue::kSelB0Second,
         0,
         0,
         0,
         {{At(11, 0), 7, 0xB0}},
         {"First text"},
         {"11:00:00"}},
        {"section, run marks and the other kinds by their bits",
         static_cast<WORD>(CErrorValue::kSelSection | CErrorValue::kSelRunMarks | CErrorValue::kSel38),
         0,
         0,
         0,
         {{At(9, 0), 6, 0x20},
          {At(9, 1), 6, 0x00},
          {At(9, 2), 6, 0x10},
          {At(9, 3), 6, 0x38},
          {At(9, 4), 6, 0xA0},
          {At(9, 5), 6, 0x60}},
         {"Configuration loaded", "Configuration loaded", "Configuration loaded", "Configuration loaded"},
         {"09:00:00", "09:01:00", "09:02:00", "09:03:00"}},
        {"the bit that stands for nothing lists nothing",
         static_cast<WORD>(CErrorValue::kSelUnused | CErrorValue::kSelShownOnly),
         0,
         0,
         0,
         {{At(9, 0), 6, 0x20}, {At(9, 1), 0, 0x70}},
         {},
         {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CErrorValue field;
        // The settings come before Feed because they act on incoming records. Rows already taken
        // are not filtered again when printed.
        field.m_selection = c.selection;
        field.m_messageGroups = c.groups;
        field.m_classFilter = c.classFilter;
        field.m_mergeSeconds = c.merge;
        Feed(field, c.records);
        EXPECT_EQ(Column(field, 3), c.texts);
        EXPECT_EQ(Column(field, 1), c.times);
    }
}

// Checks the kind names, the date and the masked moment, then which settings decide whether a
// second field may show the first one's rows.
TEST_F(ErrorFieldsTest, TheErrorValueRowTextsAndSharing)
{
    CErrorValue field;
    field.m_selection = CErrorValue::kSelMessages | CErrorValue::kSelSection;
    // Three of the records use the same text with different kinds, so the column of mode 2 tells
    // them apart where mode 3 prints "LEVEL high" three times.
    Feed(field, {{At(10, 0), 0, 0x70}, {At(10, 1), 0, 0x28}, {At(10, 2), 0, 0x80}, {At(10, 3), 6, 0x20}});
    EXPECT_EQ(Column(field, 2), (Texts{"Start", "Message", "End", "Configuration"}));
    const Texts dates = Column(field, 0);
    // Stops the test here if the count is wrong, since dates[0] would otherwise be read from an
    // empty list. Only the year is looked for, which leaves the layout of the date open.
    ASSERT_EQ(dates.size(), 4u);
    EXPECT_NE(dates[0].find("2024"), std::string::npos) << dates[0];
    // With the mask in use, mode 1 prints the raw seconds, 1706695200 for the first row, instead
    // of 10:00:00.
    field.m_useMask = 1;
    field.m_strMask = "0";
    EXPECT_EQ(Column(field, 1)[0], std::to_string(At(10, 0))) << "the moment as a number through the mask";
    CString text = "x";
    // Relies on the mode 1 and the mask left from the lines above. The "x" put in beforehand shows
    // that the text is replaced.
    field.GetValueText(text, -1);
    EXPECT_EQ(text, std::to_string(At(10, 0))) << "row -1 is row 0";

    // A later field of the same selection prints the rows in its own mode, whatever its filters.
    CErrorValue later;
    // An equal selection is enough for sharing. Class filter 2 would refuse these class 1 messages
    // if the later field took records itself, so their presence shows that the rows come from the
    // first field.
    later.m_selection = field.m_selection;
    later.m_classFilter = 2;
    later.ShareResultsWith(&field);
    EXPECT_TRUE(later.IsDriven());
    EXPECT_EQ(Column(later, 3), (Texts{"LEVEL high", "LEVEL high", "LEVEL high", "Configuration loaded"}));
    EXPECT_FALSE(later.HasSameSettings(&field)) << "the class filter differs";
    // Keeps the selection of its constructor, which has to differ from the one above for this
    // check to mean anything. A refused share leaves the field without rows, and asking for row 0
    // then gives an empty text.
    CErrorValue other;
    other.ShareResultsWith(&field);
    EXPECT_FALSE(other.IsDriven()) << "another selection";
    EXPECT_EQ(other.GetRowCount(), 0);
    text = "x";
    other.GetValueText(text, 0);
    EXPECT_EQ(text, "");

    field.ClearResults();
    EXPECT_EQ(field.GetRowCount(), 0);
    EXPECT_EQ(field.m_rowCount, 0u);
}

// Each message gets one row, placed where it was first met. The row adds up begins and active
// seconds, and the share is the active time in percent of the evaluated interval.
TEST_F(ErrorFieldsTest, TheErrorCounterCountsAndTimesEachMessage)
{
    const struct
    {
        const char* name;
        WORD groups;
        BYTE classFilter;
        // Messages still active are timed up to this moment. In the first case 30 s are closed by
        // the end record and 60 s run from 10:01:00 to 10:02:00, which makes 00:01:30.
        DWORD end;
        // Length of the evaluated interval in seconds, the divisor of the share: 90 s of 3600 s
        // give 2.5. It is independent of the records' span. With 0 the share prints as "0" and
        // there must be no division.
        DWORD duration;
        std::vector<Rec> records;
        Texts texts;
        Texts counts;
        // A begin while the message is already active counts again and restarts the timing. In the
        // second case "LEVEL high" begins at 10:10 and 10:40 and ends at 10:50, which gives 2
        // begins but only 00:10:00. The last case uses 65536 s, the first value that no longer
        // fits 16 bits: 18 h are 64800 s, and the remaining 736 s are 12 min 16 s.
        Texts times;
        Texts shares;
    } cases[] = {
        {"begin, end, begin, open at the end",
         0,
         0,
         At(10, 2),
         3600,
         {{At(10, 0, 0), 0, 0x70}, {At(10, 0, 30), 0, 0x80}, {At(10, 1, 0), 0, 0x70}},
         {"LEVEL high"},
         {"2"},
         {"00:01:30"},
         {"2.5"}},
        {"rows in the order first met; a second end adds nothing; two begins count two",
         0,
         0,
         At(11, 0),
         3600,
         {{At(10, 0), 1, 0x70},
          {At(10, 10), 0, 0x70},
          {At(10, 20), 1, 0x80},
          {At(10, 30), 1, 0x80},
          {At(10, 40), 0, 0x70},
          {At(10, 50), 0, 0x80}},
         {"LEVEL low", "LEVEL high"},
         {"1", "2"},
         {"00:20:00", "00:10:00"},
         {"33.3", "16.7"}},
        {"a message met only acknowledged has a row with empty texts",
         0,
         0,
         At(11, 0),
         3600,
         {{At(10, 0), 2, 0x28}, {At(10, 5), 0, 0x70}},
         {"", "LEVEL high"},
         {"", "1"},
         {"", "00:55:00"},
         {"", "91.7"}},
        {"message groups 1: only group word bit 0, never group word 0",
         0x0001,
         0,
         At(11, 0),
         3600,
         {{At(10, 0), 0, 0x70, 0}, {At(10, 1), 1, 0x70, 1}, {At(10, 2), 2, 0x70, 6}, {At(10, 3), 2, 0x70, 3}},
         {"LEVEL low", "PUMP fault"},
         {"1", "1"},
         {"00:59:00", "00:57:00"},
         {"98.3", "95"}},
        {"class filter 3: class 2 counted, class 4 not, class 3 not",
         0,
         3,
         At(11, 0),
         3600,
         {{At(10, 0), 0, 0x70, 0, 2}, {At(10, 1), 1, 0x70, 0, 4}, {At(10, 2), 2, 0x70, 0, 3}},
         {"LEVEL high"},
         {"1"},
         {"01:00:00"},
         {"100"}},
        {"an active time past 65,536 s prints all its hours",
         0,
         0,
         At(0, 0) + 65536,
         0,
         {{At(0, 0), 0, 0x70}},
         {"LEVEL high"},
         {"1"},
         {"18:12:16"},
         {"0"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The start is worked back from the end, so it may lie before the first record or, with
        // duration 0, fall on the end itself.
        GetEvalState().evalStart = c.end - c.duration;
        GetEvalState().evalEnd = c.end;
        CErrorCounter field;
        field.m_messageGroups = c.groups;
        field.m_classFilter = c.classFilter;
        Feed(field, c.records);
        // Has to follow Feed, which clears the field, and come before the columns are read, so
        // that messages still open get their last stretch of time.
        field.EndInterval(c.end);
        EXPECT_EQ(Column(field, CErrorCounter::kOutText), c.texts);
        EXPECT_EQ(Column(field, CErrorCounter::kOutCount), c.counts);
        EXPECT_EQ(Column(field, CErrorCounter::kOutTime), c.times);
        EXPECT_EQ(Column(field, CErrorCounter::kOutPercentage), c.shares);
    }
}

// Unlike the error value, the counter shares without looking at any setting. The second half
// checks the lookup from text index to row with many messages.
TEST_F(ErrorFieldsTest, ALaterErrorCounterShowsTheFirstOnesRows)
{
    CErrorCounter first;
    Feed(first, {{At(10, 0), 0, 0x70, 1}, {At(10, 1), 1, 0x70, 2}});
    CErrorCounter later;
    // With these settings the later counter would refuse both records, as they have class 1 and
    // filter 4 takes class 3 only. Two rows can therefore come only from the first counter.
    later.m_messageGroups = 0x0002;
    later.m_classFilter = 4;
    later.ShareResultsWith(&first);
    EXPECT_TRUE(later.IsDriven()) << "no settings compared";
    EXPECT_FALSE(later.HasSameSettings(&first));
    EXPECT_EQ(Column(later, CErrorCounter::kOutText), (Texts{"LEVEL high", "LEVEL low"}));
    EXPECT_EQ(Column(later, CErrorCounter::kOutCount), (Texts{"1", "1"}));

    // Many messages: each keeps its own row, found again by its text.
    CErrorCounter many;
    // 3 rounds of 2000 begins without any end: 6000 records must fall into 2000 rows, each counted
    // 3 times. Times rise by 10 s per round and never run backwards.
    std::vector<Rec> records;
    for (int round = 0; round < 3; ++round)
        for (int text = 0; text < 2000; ++text)
            records.push_back({At(1, 0) + static_cast<DWORD>(round * 10), text, 0x70});
    Feed(many, records);
    ASSERT_EQ(many.GetRowCount(), 2000);
    // The arrays are read directly because SetUp supplies only nine texts, too few to print these
    // rows. Row number and text index agree since the first round meets the texts in rising order.
    EXPECT_EQ(many.m_counts[1999], 3u);
    EXPECT_EQ(many.m_textIndexes[1234], 1234);

    many.ClearResults();
    EXPECT_EQ(many.GetRowCount(), 0);
    // Text 5 had row 5 before the clearing. If the lookup still knew it, no new row would be added
    // and the count would stay 0.
    Feed(many, {{At(2, 0), 5, 0x70}});
    EXPECT_EQ(many.GetRowCount(), 1) << "the lookup was emptied with the rows";
}

// The stored form is built by hand for a given version. It is compared with what the field writes,
// then read back at older versions, where settings the form lacks must come out as 0.
TEST_F(ErrorFieldsTest, TheErrorValueStoredFormInItsVersions)
{
    CErrorValue field;
    const RECT rect{3, 4, 83, 24};
    field.SetRect(&rect);
    field.m_textColour = RGB(1, 2, 3);
    field.m_bkColour = RGB(4, 5, 6);
    field.m_transparent = 1;
    field.m_outputMode = 3;
    field.m_hAlign = 1;
    field.m_vAlign = 0;
    field.m_fontHeight = 12;
    field.m_fontWidth = 5;
    field.m_selection = 0x0809;
    field.m_mergeSeconds = 7;
    field.m_classFilter = 5;
    field.m_messageGroups = 0x8001;
    field.m_useMask = 1;
    field.m_strMask = "HH:mm";
    field.m_logFont = TestFont("Arial", -13);
    const BaseRecord base{"", 0, 3, 4, 83, 24, 0};
    // Each version test adds a part that older forms lack: merge seconds from 223, class filter
    // and groups from 310, the mask from 314. The font's form changes at 250. Parts have no marks
    // of their own, so the order here is the format.
    const auto bytesAt = [&](int version, unsigned selection) {
        ArchiveBytes bytes;
        AppendBase(bytes, base, version);
        // The colour fills the lower 24 bits and small settings share the top byte, so the two
        // words are 0x13030201 and 0x01060504.
        bytes.U32(RGB(1, 2, 3) | (3u << 24) | (1u << 28)).U32(RGB(4, 5, 6) | (1u << 24));
        bytes.U16(12).U16(5).U16(selection).U16(0xFFFF);
        if (version >= 223)
            bytes.U8(7);
        if (version >= 310)
            bytes.U8(5).U16(0x8001);
        AppendLogFont(bytes, field.m_logFont, version >= 250);
        if (version >= 314)
            bytes.U8(1).Str("HH:mm");
        return bytes.Get();
    };
    // Writing gives the form of version 323.
    EXPECT_EQ(StoredBytes(field), bytesAt(323, 0x0809));
    const struct
    {
        int version;
        // Selection word as it stands in the archive. Up to 231 in these cases, bits 0x0080 and
        // 0x0100, alone or together, are read as 0x0800, so 0x0181 becomes 0x0801. At 249 the same
        // word is kept unchanged.
        unsigned stored;
        WORD selection;
        BYTE merge;
        BYTE classFilter;
        WORD groups;
        LONG useMask;
    } cases[] = {
        {222, 0x0081, 0x0801, 0, 0, 0, 0},      {231, 0x0101, 0x0801, 7, 0, 0, 0},
        {231, 0x0181, 0x0801, 7, 0, 0, 0},      {249, 0x0181, 0x0181, 7, 0, 0, 0},
        {309, 0x0809, 0x0809, 7, 0, 0, 0},      {313, 0x0809, 0x0809, 7, 5, 0x8001, 0},
        {323, 0x0809, 0x0809, 7, 5, 0x8001, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.version);
        CErrorValue read;
        // Bytes and version must belong together, as the version alone tells the reader which
        // parts to expect.
        LoadAtVersion(read, bytesAt(c.version, c.stored), c.version);
        EXPECT_EQ(read.m_selection, c.selection);
        EXPECT_EQ(read.m_mergeSeconds, c.merge);
        EXPECT_EQ(read.m_classFilter, c.classFilter);
        EXPECT_EQ(read.m_messageGroups, c.groups);
        EXPECT_EQ(read.m_useMask, c.useMask);
        EXPECT_EQ(read.m_outputMode, 3);
        EXPECT_EQ(read.m_transparent, 1);
        EXPECT_EQ(read.m_hAlign, 1);
        EXPECT_EQ(read.m_bkColour, RGB(4, 5, 6));
        // The font follows nearly all the version-dependent parts, so a correct face name also
        // shows that the reader did not lose its place before it.
        EXPECT_STREQ(read.m_logFont.lfFaceName, "Arial");
    }
}

// Same approach as for the error value, but the counter has no selection, merge seconds or mask,
// and it packs its top bytes differently.
TEST_F(ErrorFieldsTest, TheErrorCounterStoredFormInItsVersions)
{
    CErrorCounter field;
    const RECT rect{3, 4, 83, 24};
    field.SetRect(&rect);
    field.m_textColour = RGB(1, 2, 3);
    field.m_bkColour = RGB(4, 5, 6);
    field.m_transparent = 1;
    field.m_outputMode = CErrorCounter::kOutPercentage;
    field.m_vAlign = 1;
    field.m_fontHeight = -9;
    field.m_classFilter = 6;
    field.m_messageGroups = 0x0300;
    field.m_logFont = TestFont("Arial", -13);
    const BaseRecord base{"", 0, 3, 4, 83, 24, 0};
    const auto bytesAt = [&](int version, bool filters) {
        ArchiveBytes bytes;
        AppendBase(bytes, base, version);
        // The top bytes are 0x07 and 0x06 here: bit 26 is used in both words, where the error
        // value uses bit 28 in the first.
        bytes.U32(RGB(1, 2, 3) | (3u << 24) | (1u << 26)).U32(RGB(4, 5, 6) | (2u << 24) | (1u << 26));
        // 0xFFF7 is -9 in 16 bits. Read back without its sign it would become 65527.
        bytes.U16(0xFFF7).U16(0).U16(0xFFFF);
        if (filters)
            bytes.U8(6).U16(0x0300);
        AppendLogFont(bytes, field.m_logFont, version >= 250);
        return bytes.Get();
    };
    EXPECT_EQ(StoredBytes(field), bytesAt(323, true));
    // The versions lie on both sides of each change: 249 and 309 around the font's new form at
    // 250, 309 and 310 around the arrival of the filters.
    for (int version : {222, 249, 309, 310, 323})
    {
        SCOPED_TRACE(version);
        CErrorCounter read;
        LoadAtVersion(read, bytesAt(version, version >= 310), version);
        EXPECT_EQ(read.m_fontHeight, -9) << "widened with its sign";
        EXPECT_EQ(read.m_classFilter, version >= 310 ? 6 : 0);
        EXPECT_EQ(read.m_messageGroups, version >= 310 ? 0x0300 : 0);
        EXPECT_EQ(read.m_outputMode, CErrorCounter::kOutPercentage);
        EXPECT_EQ(read.m_transparent, 1);
        EXPECT_EQ(read.m_vAlign, 1);
        EXPECT_STREQ(read.m_logFont.lfFaceName, "Arial");
    }
}

// The report print sheet's settings: defaults and stored form (golden bytes), work-list files
// without the record, the built-in sources following the language, and damaged records.
#include "korvo/tools/ProtokolSheetSettings.h"

#include "korvo/util/FileVersions.h"

#include "platform/base/Clock.h"

#include "tests/support/ArchiveBytes.h"

#include <gtest/gtest.h>

using korvo::test::ArchiveBytes;
using korvo::test::Bytes;
using korvo::test::LoadBytes;
using korvo::test::StoredBytes;

namespace
{
// Checks the settings against bytes written out by hand, so a mistake made alike in storing and
// loading still shows. The fixture replaces two process-wide services, the string loader and the
// clock, which makes source names and default times predictable. This flag switches the loader
// between English and German; the fixture resets it before each test, and only the language test
// turns it on.
bool g_german = false;

// Knows the two built-in source names and returns FALSE for other ids, leaving the output as it
// was.
BOOL LoadSourceTexts(UINT id, CString& out)
{
    if (id == CProtokolSheetSettings::kDatabaseSourceText)
        out = g_german ? "Archivdatenbank" : "Archive database";
    else if (id == CProtokolSheetSettings::kDearchiveSourceText)
        out = g_german ? "Dearchivordner" : "Dearchive folder";
    else
        return FALSE;
    return TRUE;
}

// In whole seconds, as the record stores times; the manual clock is given the same moment in
// milliseconds.
constexpr LONGLONG kNow = 1700000000;

// The constructor saves the old loader before installing its own. The destructor's body runs
// before the members go, so the clock is unhooked while m_clock still exists.
class ProtokolSheetSettingsTest : public testing::Test
{
protected:
    ProtokolSheetSettingsTest() : m_previous(GetStringLoader()), m_clock(kNow * 1000)
    {
        g_german = false;
        SetStringLoader(&LoadSourceTexts);
        SetClock(&m_clock);
    }
    ~ProtokolSheetSettingsTest() override
    {
        SetClock(nullptr);
        SetStringLoader(m_previous);
    }

    StringLoader m_previous;
    ManualClock m_clock;
};

// Builds a record in stored order: source, report, type, trigger number, catch count, offset in
// minutes, start, end, shift, then the counted source list. Only the source and the list vary; the
// other values match those set in AFilledRecordReadsBack.
ArchiveBytes Record(const char* source, const std::vector<std::string>& sources)
{
    ArchiveBytes bytes;
    bytes.Str(source).Str("Daily").U8(5).I32(3).I32(2).I32(90).I32(1600000000).I32(1600086400).U8(1);
    bytes.Count(static_cast<unsigned>(sources.size()));
    for (const std::string& s : sources)
        bytes.Str(s);
    return bytes;
}
} // namespace

TEST_F(ProtokolSheetSettingsTest, DefaultsAndTheirStoredForm)
{
    CProtokolSheetSettings settings;
    // Set beforehand to show that SetDefaults leaves this field alone.
    settings.m_nReport = 4;
    settings.SetDefaults();
    ASSERT_EQ(settings.m_arrSources.GetSize(), 2);
    EXPECT_EQ(settings.m_arrSources.GetAt(1), "Dearchive folder");
    EXPECT_EQ(settings.m_strSource, "Archive database");
    EXPECT_EQ(settings.m_bDatabase, 1);
    EXPECT_EQ(settings.m_nReport, 4);
    EXPECT_EQ(settings.m_timeFrom.GetTime(), kNow);
    EXPECT_EQ(settings.m_timeTo.GetTime(), kNow);
    EXPECT_EQ(settings.m_nShift, 0xFF);
    // Neither m_bDatabase nor m_nReport has a place in the record.
    EXPECT_EQ(StoredBytes(settings), ArchiveBytes()
                                         .Str("Archive database")
                                         .Str("")
                                         .U8(0)
                                         .I32(1)
                                         .I32(1)
                                         .I32(0)
                                         .I32(kNow)
                                         .I32(kNow)
                                         .U8(0xFF)
                                         .Count(2)
                                         .Str("Archive database")
                                         .Str("Dearchive folder")
                                         .Get());
}

TEST_F(ProtokolSheetSettingsTest, AFilledRecordReadsBack)
{
    CProtokolSheetSettings settings;
    settings.SetDefaults();
    settings.m_arrSources.Add("\\\\server\\archive");
    settings.m_strSource = "\\\\server\\archive";
    settings.m_strReport = "Daily";
    settings.m_nType = 5;
    settings.m_nTriggerNumber = 3;
    settings.m_nCatchCount = 2;
    settings.m_nOffsetMinutes = 90;
    settings.m_timeFrom = CTime(1600000000);
    settings.m_timeTo = CTime(1600086400);
    settings.m_nShift = 1;
    const Bytes expected =
        Record("\\\\server\\archive", {"Archive database", "Dearchive folder", "\\\\server\\archive"}).Get();
    EXPECT_EQ(StoredBytes(settings), expected);

    CProtokolSheetSettings back;
    LoadBytes(back, expected);
    EXPECT_EQ(back.m_strSource, "\\\\server\\archive");
    // Not read from the record but worked out while loading: a network folder as source gives 0.
    EXPECT_EQ(back.m_bDatabase, 0);
    EXPECT_EQ(back.m_strReport, "Daily");
    EXPECT_EQ(back.m_nType, 5);
    EXPECT_EQ(back.m_nTriggerNumber, 3);
    EXPECT_EQ(back.m_nCatchCount, 2);
    EXPECT_EQ(back.m_nOffsetMinutes, 90);
    EXPECT_EQ(back.m_timeFrom.GetTime(), 1600000000);
    EXPECT_EQ(back.m_timeTo.GetTime(), 1600086400);
    EXPECT_EQ(back.m_nShift, 1);
    EXPECT_EQ(back.m_arrSources.GetSize(), 3);
}

TEST_F(ProtokolSheetSettingsTest, WorkListFilesUpTo315HoldNoRecord)
{
    // At this version nothing may be read, so empty input must load without an exception, and the
    // values set below must give way to the defaults.
    SetLayoutFileVersion(315);
    CProtokolSheetSettings settings;
    settings.m_strReport = "Old";
    settings.m_nShift = 2;
    LoadBytes(settings, Bytes{});
    EXPECT_TRUE(settings.m_strReport.IsEmpty());
    EXPECT_EQ(settings.m_nShift, 0xFF);
    EXPECT_EQ(settings.m_strSource, "Archive database");
}

TEST_F(ProtokolSheetSettingsTest, BuiltInSourcesFollowTheLanguageInUse)
{
    struct Case
    {
        const char* stored;
        const char* source;
        BYTE database;
    };
    // Columns: the source name in the record, the name expected after loading in German, and
    // whether it is the database.
    const Case cases[] = {
        {"Archive database", "Archivdatenbank", 1},
        {"Dearchive folder", "Dearchivordner", 0},
        {"\\\\server\\archive", "\\\\server\\archive", 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.stored);
        // Set before loading, so the loader gives only German names while the record holds English
        // ones. Comparing the stored name with the current texts would not find it.
        g_german = true;
        CProtokolSheetSettings settings;
        LoadBytes(settings,
                  Record(c.stored, {"Archive database", "Dearchive folder", "\\\\server\\archive"}).Get());
        EXPECT_EQ(settings.m_strSource, c.source);
        EXPECT_EQ(settings.m_bDatabase, c.database);
        ASSERT_EQ(settings.m_arrSources.GetSize(), 3);
        EXPECT_EQ(settings.m_arrSources.GetAt(0), "Archivdatenbank");
        EXPECT_EQ(settings.m_arrSources.GetAt(1), "Dearchivordner");
        EXPECT_EQ(settings.m_arrSources.GetAt(2), "\\\\server\\archive");
    }
}

TEST_F(ProtokolSheetSettingsTest, AListWithoutItsBuiltInEntriesGetsThemBack)
{
    CProtokolSheetSettings settings;
    // With no source and a list of zero entries, loading puts both built-in names in and chooses
    // the first, which also sets the database flag.
    LoadBytes(settings, Record("", {}).Get());
    ASSERT_EQ(settings.m_arrSources.GetSize(), 2);
    EXPECT_EQ(settings.m_arrSources.GetAt(0), "Archive database");
    EXPECT_EQ(settings.m_arrSources.GetAt(1), "Dearchive folder");
    EXPECT_EQ(settings.m_strSource, "Archive database");
    EXPECT_EQ(settings.m_bDatabase, 1);
}

TEST_F(ProtokolSheetSettingsTest, DamagedRecordsAreArchiveErrors)
{
    // Three kinds of damage: a source that is not valid UTF-8, an otherwise whole record whose
    // only list entry is the invalid byte 0xFF, and a list announcing 0x10000000 entries
    // (268435456) with no data behind them. The 0xFFFF in front says that a 32-bit count follows.
    ArchiveBytes badSource;
    badSource.Str("\xE0\x80").Str("Daily");
    ArchiveBytes badEntry = Record("A", {"\xFF"});
    ArchiveBytes hugeList;
    hugeList.Str("A").Str("R").U8(0).I32(1).I32(1).I32(0).I32(0).I32(0).U8(0).U16(0xFFFF).U32(0x10000000);
    for (const Bytes& bytes : {badSource.Get(), badEntry.Get(), hugeList.Get()})
    {
        CProtokolSheetSettings settings;
        EXPECT_THROW(LoadBytes(settings, bytes), CArchiveException);
    }
}

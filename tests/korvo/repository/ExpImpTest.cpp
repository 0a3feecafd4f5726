// The exchange tables: their type names, format marker and home computer lists, and the
// export and import of event definitions through real tables on SQLite and PostgreSQL.
#include "korvo/repository/ExpImp.h"
#include "korvo/repository/detail/ExpImpTables.h"

#include "korvo/model/ErrorMessage.h"

#include "lang/Resource.h"

#include "tests/korvo/repository/ConfDatabaseFixture.h"
#include "tests/support/EnglishLanguage.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace korvo::test
{
namespace
{
// Checks the exchange gateway from its text helpers up to full round trips through a database. The
// plain tests give the helpers fixed input: Found stands for a type the data source has, a default
// ExpImpTypeFound for one it lacks. The database fixtures export events or a station tree, often
// change the rows through m_admin, and import them again. The round trip tests export the imported
// data into a second table and compare the two, so a field lost on either way shows. Lists filled
// by an import hold plain pointers that the test frees, while the station fixture owns the tree it
// builds.
ExpImpTypeFound Found(const char* name, const char* params = "")
{
    ExpImpTypeFound f;
    f.found = TRUE;
    f.name = name;
    f.createParams = params;
    return f;
}

// The text type gets a length of 254 as soon as the source reports creation parameters, whatever
// their wording. A missing tinyint takes the smallint name; reals prefer double, then float, then
// integer. Without a text, integer or smallint type the choice fails, except for the spreadsheet
// server, where every number column becomes NUMBER.
TEST(ExpImpTablesTest, TypeNamesFollowWhatTheDataSourceHas)
{
    const ExpImpTypeFound none;
    struct Case
    {
        const char* what;
        const char* server;
        ExpImpTypeFound varchar, integer, smallInt, tinyInt, floating, doubleType;
        BOOL ok;
        const char* expected; // text|integer|smallint|tinyint|double
    } cases[] = {
        {"all types", "srv", Found("varchar", "max length"), Found("int4"), Found("int2"), Found("tinyint"),
         Found("float8"), Found("double precision"), TRUE, "varchar(254)|int4|int2|tinyint|double precision"},
        {"text without creation parameters", "srv", Found("text"), Found("integer"), Found("smallint"),
         Found("tinyint"), Found("float"), Found("double"), TRUE, "text|integer|smallint|tinyint|double"},
        {"no tinyint takes smallint", "srv", Found("varchar", "len"), Found("int4"), Found("int2"), none,
         Found("float8"), Found("float8"), TRUE, "varchar(254)|int4|int2|int2|float8"},
        {"no double takes float", "srv", Found("varchar", "len"), Found("int"), Found("small"), Found("tiny"),
         Found("flt"), none, TRUE, "varchar(254)|int|small|tiny|flt"},
        {"neither takes integer", "srv", Found("varchar", "len"), Found("int"), Found("small"), Found("tiny"),
         none, none, TRUE, "varchar(254)|int|small|tiny|int"},
        {"spreadsheet in any case", "My Excel Sheet", Found("VARCHAR", "max length"), none, none, none, none,
         none, TRUE, "VARCHAR(254)|NUMBER|NUMBER|NUMBER|NUMBER"},
        {"no integer refused", "srv", Found("varchar", "len"), none, Found("small"), none, none, none, FALSE,
         ""},
        {"no smallint refused", "srv", Found("varchar", "len"), Found("int"), none, none, none, none, FALSE,
         ""},
        {"no text refused", "srv", none, Found("int"), Found("small"), none, none, none, FALSE, ""},
    };
    for (const Case& c : cases)
    {
        ExpImpTypeNames names;
        EXPECT_EQ(ChooseExpImpTypeNames(c.server, c.varchar, c.integer, c.smallInt, c.tinyInt, c.floating,
                                        c.doubleType, names),
                  c.ok)
            << c.what;
        // After a refusal the names are not looked at, so nothing is promised about their content.
        if (!c.ok)
            continue;
        EXPECT_EQ(std::string((names.text + "|" + names.integer + "|" + names.smallInt + "|" + names.tinyInt +
                               "|" + names.real)
                                  .GetString()),
                  c.expected)
            << c.what;
    }
}

// Columns are searched from the first on for KSF with kind 'T' and KPR with kind 'E', in either
// case and at any place in the name. The version is read from the fourth character, not from
// behind the tag: "xKSF337" leaves "F337", which gives 0. Digits too many for a version give 0 as
// well, and the table still counts as marked.
TEST(ExpImpTablesTest, MarkerIsTheFirstColumnCarryingTheTag)
{
    struct Case
    {
        std::vector<const char*> columns;
        char kind;
        BOOL found;
        int version;
    } cases[] = {
        {{"StationName", "KSF337"}, 'T', TRUE, 337},
        {{"EventName", "kpr338"}, 'E', TRUE, 338},
        {{"KSF333", "KSF337"}, 'T', TRUE, 333},
        {{"xKSF337"}, 'T', TRUE, 0}, // the version is what follows the first three characters
        {{"KSFabc"}, 'T', TRUE, 0},
        {{"KSF"}, 'T', TRUE, 0},
        {{"KPR338"}, 'T', FALSE, 0},
        {{"StationName", "EventName"}, 'E', FALSE, 0},
        {{"KSF99999999999999"}, 'T', TRUE, 0},
    };
    for (const Case& c : cases)
    {
        CStringArray columns;
        for (const char* name : c.columns)
            columns.Add(name);
        // Starts at a value no case expects, so a version of 0 has to be written by the call and
        // cannot be left over.
        int version = -1;
        EXPECT_EQ(FindExpImpMarker(columns, c.kind, version), c.found) << c.columns.back();
        if (c.found)
        {
            EXPECT_EQ(version, c.version) << c.columns.back();
        }
    }
}

TEST(ExpImpTablesTest, HomeComputersSplitUpperCasedWithoutEmptyNames)
{
    // Joining puts a semicolon behind each name, the last one too, so "one" comes back as "ONE;".
    // Empty parts are dropped: "PC1;;pc2" makes two names, and ";;" makes none.
    const struct
    {
        const char* text;
        const char* joined;
    } cases[] = {{"PC1;PC2;", "PC1;PC2;"}, {"PC1;;pc2", "PC1;PC2;"}, {"", ""}, {";;", ""}, {"one", "ONE;"}};
    for (const auto& c : cases)
    {
        CStringArray names;
        SplitHomeComputers(c.text, names);
        EXPECT_EQ(std::string(JoinHomeComputers(names).GetString()), c.joined) << c.text;
    }
}

TEST(ExpImpTablesTest, TableLayoutsAndMendedWideColumns)
{
    // The layout leaves out the marker column, which the create text appends at the end; the 1
    // stands for it. For events that is 23 columns and KPR338, 24 in all.
    EXPECT_EQ(ExpImpColumns('T').size() + 1, 135u);
    EXPECT_EQ(ExpImpColumns('E').size() + 1, 24u);
    EXPECT_EQ(std::string(ExpImpMarkerName('T').GetString()), "KSF337");
    EXPECT_EQ(std::string(ExpImpMarkerName('E').GetString()), "KPR338");
    // Values above 32767 must fit: these are INTEGER, not SMALLINT.
    for (const char* name : {"PMakerID", "Interval"})
        EXPECT_EQ(ExpImpColumns('T')[static_cast<std::size_t>(ExpImpColumnIndex('T', name))].type,
                  ExpImpType::Integer)
            << name;
    ExpImpTypeNames names;
    names.text = "T";
    names.integer = "I";
    names.smallInt = "S";
    names.tinyInt = "B";
    names.real = "D";
    const std::string create = BuildExpImpCreateText('E', "ev", names).GetString();
    EXPECT_EQ(create, "CREATE TABLE ev (EventName T,ValueType B,EventLevel B,Archive B,Confirm B,Syntetize B,"
                      "EndIfInvalid B,MessageString T,PMakerName T,BoundType B,Gr I,MinValue D,MaxValue D,"
                      "Explanation T,SoundNameShow T,SoundNameHide T,ExeFile B,Minim B,Maxim B,ViewMess B,"
                      "ExeName T,EffectOnStatus B,EventID I,KPR338 B)");
}

TEST(ExpImpTablesTest, FloatsGoAsTheirSixDigitText)
{
    // Widening the float directly would give about 0.1000000015. Going through six-digit text
    // gives the double nearest to 0.1, at the price of further digits: 123456.7 becomes 123457.
    EXPECT_EQ(ExpImpFloatValue(0.1f), 0.1);
    EXPECT_EQ(ExpImpFloatValue(123456.7f), 123457.0);
    EXPECT_EQ(ExpImpFloatValue(1.0e-7f), 1.0e-7);
    EXPECT_EQ(ExpImpFloatValue(-2.5f), -2.5);
}

class ExpImpDatabaseTest : public ConfDatabaseTest
{
protected:
    void SetUp() override
    {
        ConfDatabaseTest::SetUp();
        LoadEnglishLanguageLibrary(); // the messages the gateway gives
    }

    // Makes a gateway that is not connected yet: Export and Import open the connection from
    // m_connect themselves and leave it open until Close. Direction 0 exports and 1 imports.
    std::unique_ptr<CExpImp> Gateway(char kind, int direction, const char* table)
    {
        auto gateway = std::make_unique<CExpImp>(kind, direction, 0);
        gateway->m_connect = m_connect.c_str();
        gateway->m_table = table;
        return gateway;
    }

    // Builds a definition whose bounds are stored in the form of its value type. With a type other
    // than whole or float the bounds are ignored and stay as constructed.
    static std::unique_ptr<CErrorMessage> Event(const char* name, int valueType, double low, double high)
    {
        auto e = std::make_unique<CErrorMessage>();
        e->SetText(CErrorMessage::kTextKey, name);
        // The old type is masked out first, because OR alone would mix its bits with the new ones.
        // The type sits in the lowest bits, so it goes in without a shift.
        e->m_flags = static_cast<BYTE>((e->m_flags & ~CErrorMessage::kFlagValueType) | valueType);
        if (valueType == kValueLong)
        {
            e->m_rangeLow.SetLong(static_cast<LONG>(low));
            e->m_rangeHigh.SetLong(static_cast<LONG>(high));
        }
        else if (valueType == kValueFloat)
        {
            e->m_rangeLow.SetFloat(static_cast<float>(low));
            e->m_rangeHigh.SetFloat(static_cast<float>(high));
        }
        return e;
    }

    // Every definition's fields as one text, for comparing lists.
    static std::string Describe(const CObArray& events)
    {
        std::string all;
        for (INT_PTR i = 0; i < events.GetSize(); ++i)
        {
            const auto* e = static_cast<const CErrorMessage*>(events[i]);
            // A text that is not set and an empty one look alike here, so a table that turns one
            // into the other does not count as a difference.
            for (int t = 0; t <= 6; ++t)
                all += std::string(e->GetText(t) ? e->GetText(t) : "") + "|";
            // The bounds are compared by their raw bits, so a float that came back even one step
            // off would show.
            all += std::to_string(e->m_flags) + "|" + std::to_string(e->m_kind) + "|" +
                   std::to_string(e->m_groupMask) + "|" + std::to_string(e->m_rangeLow.bits) + "|" +
                   std::to_string(e->m_rangeHigh.bits) + "|" + std::to_string(e->m_extra) + "|" +
                   std::to_string(e->m_options) + "|" + std::to_string(e->m_variableId) + "\n";
        }
        return all;
    }

    // CObArray holds plain pointers and does not delete them, so the definitions are deleted one
    // by one before the list is emptied.
    static void Free(CObArray& list)
    {
        for (INT_PTR i = 0; i < list.GetSize(); ++i)
            delete list[i];
        list.RemoveAll();
    }

    // Casts each column to text and spells NULL out, so a missing value and an empty text stay
    // apart and numbers compare the same on both databases. The marker column is not in the layout
    // and so not in the result.
    std::vector<std::string> Dump(const char* table)
    {
        std::string columns;
        for (const ExpImpColumn& c : ExpImpColumns('E'))
            columns += std::string(columns.empty() ? "" : ",") + "COALESCE(CAST(" + c.name +
                       " AS VARCHAR(300)),'NULL')";
        return Rows("SELECT " + columns + " FROM " + table);
    }
};

TEST_P(ExpImpDatabaseTest, EventsRoundTripAndExportAgainGivesTheSameTable)
{
    CObArray events;
    {
        // The apostrophe would end a quoted SQL text early, and the lower bound is negative while
        // the upper one is beyond a SMALLINT.
        auto a = Event("Boiler's pressure", kValueLong, -5, 4000000);
        // The accented letters take more than one byte each, so this also checks that the text
        // passes through both drivers with its encoding intact.
        a->SetText(CErrorMessage::kTextMessage, "Tlak v kotli příliš vysoký");
        a->SetText(CErrorMessage::kTextName, "PRESSURE");
        a->SetText(CErrorMessage::kTextFurther, "don't");
        a->SetText(CErrorMessage::kTextProgram, "/usr/bin/alarm");
        a->m_extra = CErrorMessage::kExtraRunProgram | CErrorMessage::kExtraMaximised;
        a->m_groupMask = 0xFFFF;
        a->m_kind = 5;
        a->m_variableId = 0x80000001u; // beyond 2^31: goes as a negative number
        events.Add(a.release());
        auto b = Event("TEMP", kValueFloat, 0.1, 123.456);
        // The event class lies two bits up in the flags. Its field is cleared before class 2 goes
        // in as 2 << 2, which is 8.
        b->m_flags = static_cast<BYTE>((b->m_flags & ~CErrorMessage::kFlagClass) | (2 << 2));
        b->m_options = 0;
        events.Add(b.release());
        events.Add(Event("", 0, 0, 0).release()); // an empty name is written too
    }
    auto out = Gateway('E', 0, "EVENTS_OUT");
    ASSERT_TRUE(out->Export(events)) << out->m_error.GetString();
    out->Close();
    const auto first = Dump("EVENTS_OUT");
    ASSERT_EQ(first.size(), 3u);
    // 0x80000001 is 2147483649; less 4294967296 it becomes -2147483647, the signed number with the
    // same 32 bits.
    EXPECT_NE(first[0].find("-2147483647"), std::string::npos) << first[0];
    EXPECT_NE(first[2].find("NULL"), std::string::npos); // value type 0: no bounds

    CObArray read;
    auto in = Gateway('E', 1, "EVENTS_OUT");
    ASSERT_TRUE(in->Import(read)) << in->m_error.GetString();
    EXPECT_EQ(in->m_version, 338);
    in->Close();
    EXPECT_EQ(Describe(read), Describe(events));

    // Exporting what was read checks the columns themselves, so a difference in a field that
    // Describe does not list would show too.
    auto again = Gateway('E', 0, "EVENTS_AGAIN");
    ASSERT_TRUE(again->Export(read));
    again->Close();
    EXPECT_EQ(Dump("EVENTS_AGAIN"), first);
    Free(events);
    Free(read);
}

TEST_P(ExpImpDatabaseTest, ImportedEventFieldsAreBroughtIntoRange)
{
    CObArray none;
    auto out = Gateway('E', 0, "EV");
    ASSERT_TRUE(out->Export(none)); // an empty list gives the table alone
    out->Close();
    EXPECT_TRUE(Rows("SELECT * FROM EV").empty());
    // level 0 → 3, bound type 9 → 1, min 10 > max 5 → both 5; a float pair; level 2 kept.
    m_admin.ExecuteSQL("INSERT INTO EV (EventName,ValueType,EventLevel,BoundType,MinValue,MaxValue,EventID) "
                       "VALUES ('A',1,0,9,10.7,5.9,7)");
    m_admin.ExecuteSQL("INSERT INTO EV (EventName,ValueType,EventLevel,BoundType,MinValue,MaxValue) "
                       "VALUES ('B',2,2,3,-1.5,2.25)");
    CObArray read;
    auto in = Gateway('E', 1, "EV");
    ASSERT_TRUE(in->Import(read)) << in->m_error.GetString();
    ASSERT_EQ(read.GetSize(), 2);
    const auto* a = static_cast<CErrorMessage*>(read[0]);
    EXPECT_EQ(a->GetEventClass(), 3);
    EXPECT_EQ(a->m_kind, 1);
    // The fraction is cut, not rounded: 5.9 gives 5, where rounding would give 6. The lower bound,
    // above the upper one, is then brought down to it.
    EXPECT_EQ(a->m_rangeLow.Long(), 5);
    EXPECT_EQ(a->m_rangeHigh.Long(), 5);
    EXPECT_EQ(a->m_variableId, 7u);
    EXPECT_EQ(a->m_flags & CErrorMessage::kFlagArchive, 0); // NULL flags read as 0
    const auto* b = static_cast<CErrorMessage*>(read[1]);
    EXPECT_EQ(b->GetEventClass(), 2);
    EXPECT_EQ(b->m_kind, 3);
    // Both values are exact binary fractions, so they can be compared for equality after passing
    // through the table.
    EXPECT_EQ(b->m_rangeLow.Float(), -1.5f);
    EXPECT_EQ(b->m_rangeHigh.Float(), 2.25f);
    Free(read);
}

TEST_P(ExpImpDatabaseTest, FailedImportsAppendNothingAndSayWhy)
{
    m_admin.ExecuteSQL("CREATE TABLE PLAIN (EventName VARCHAR(254))");
    m_admin.ExecuteSQL("INSERT INTO PLAIN VALUES ('A')");
    CObArray list;
    // One entry is there before any import, so the size checked at the end shows both that nothing
    // was added and that nothing was taken away.
    list.Add(new CErrorMessage()); // what the caller held stays as it was
    {
        auto in = Gateway('E', 1, "PLAIN");
        EXPECT_FALSE(in->Import(list));
        CString expected;
        expected.LoadString(IDS_EXCHANGE_NO_MARKER);
        EXPECT_EQ(std::string(in->m_error.GetString()), expected.GetString());
    }
    // A table of other hands whose texts are wider than the reader's limit.
    ExpImpTypeNames wide;
    // At 400 characters the column can hold a text of 255 on a database that enforces lengths too,
    // so the refusal has to come from the reader and not from the insert.
    wide.text = "VARCHAR(400)";
    wide.integer = wide.smallInt = wide.tinyInt = "INTEGER";
    wide.real = "FLOAT";
    m_admin.ExecuteSQL(BuildExpImpCreateText('E', "EV", wide).GetString());
    // A good row comes first, so the import fails after it has already read a definition; that one
    // must not reach the caller's list either.
    m_admin.ExecuteSQL("INSERT INTO EV (EventName,ValueType) VALUES ('good',1)");
    m_admin.ExecuteSQL(
        ("INSERT INTO EV (EventName,ValueType) VALUES ('" + std::string(255, 'x') + "',1)").c_str());
    {
        auto in = Gateway('E', 1, "EV");
        EXPECT_FALSE(in->Import(list)); // the second row's name is over the limit: refused, not cut
        EXPECT_NE(std::string(in->m_error.GetString()).find("row 2"), std::string::npos)
            << in->m_error.GetString();
    }
    // A second statement behind a semicolon, a leading digit and no name at all get the same
    // message. The count of PLAIN at the end shows that the DROP in the first name was not run.
    for (const char* bad : {"EV; DROP TABLE PLAIN", "1EV", ""})
    {
        auto in = Gateway('E', 1, bad);
        EXPECT_FALSE(in->Import(list)) << bad;
        CString expected;
        expected.LoadString(IDS_EXCHANGE_BAD_TABLE_NAME);
        EXPECT_EQ(std::string(in->m_error.GetString()), expected.GetString()) << bad;
    }
    EXPECT_EQ(list.GetSize(), 1);
    EXPECT_EQ(One("SELECT COUNT(*) FROM PLAIN"), "1");
    Free(list);
}

TEST_P(ExpImpDatabaseTest, FailedExportLeavesTheDataSourceAsItWas)
{
    CObArray events;
    events.Add(Event("A", kValueLong, 1, 2).release());
    auto first = Gateway('E', 0, "EV");
    ASSERT_TRUE(first->Export(events));
    first->Close();
    ConfLogCapture log;
    // Without leave to replace it, an existing table makes the create fail.
    auto second = Gateway('E', 0, "EV");
    EXPECT_FALSE(second->Export(events));
    second->Close();
    // A failure reported by the database goes to the log and leaves m_error empty, unlike the
    // refusals the gateway words itself.
    EXPECT_TRUE(second->m_error.IsEmpty());
    bool logged = false;
    for (const auto& line : log.Lines())
        logged = logged || line.rfind("Export - Exec2", 0) == 0;
    EXPECT_TRUE(logged);
    EXPECT_EQ(One("SELECT COUNT(*) FROM EV"), "1");
    // With leave to replace it, a failing row undoes the drop and the create.
    auto* broken = Event("B", kValueLong, 1, 2).release();
    // 300 characters against a declared length of 254. The good event stands before it in the
    // list, so the failure comes when the new table may already hold a row.
    broken->SetText(CErrorMessage::kTextKey, std::string(300, 'y').c_str());
    events.Add(broken);
    auto third = Gateway('E', 0, "EV");
    third->m_dropFirst = TRUE;
    // Either result is right, depending on the driver: PostgreSQL enforces the length of a varchar
    // and SQLite does not. So the outcome is kept and the row count is judged by it.
    const BOOL replaced = third->Export(events);
    third->Close();
    // A data source that holds texts to their declared length refuses the row and keeps the
    // old table whole; one that does not takes both rows.
    EXPECT_EQ(One("SELECT COUNT(*) FROM EV"), replaced ? "2" : "1");
    Free(events);
}

TEST_P(ExpImpDatabaseTest, ListsTheTablesOfTheDataSource)
{
    CObArray none;
    auto out = Gateway('E', 0, "LISTED_EVENTS");
    ASSERT_TRUE(out->Export(none));
    CStringArray tables;
    // Asked on the connection the export left open.
    ASSERT_TRUE(out->GetTable(tables));
    bool found = false;
    // PostgreSQL folds an unquoted name to lower case, so the table may be listed as
    // listed_events.
    for (INT_PTR i = 0; i < tables.GetSize(); ++i)
        found = found || tables[i].CompareNoCase("LISTED_EVENTS") == 0;
    EXPECT_TRUE(found);
}

INSTANTIATE_TEST_SUITE_P(Drivers, ExpImpDatabaseTest,
                         ::testing::Values(ConfDriver::SQLite, ConfDriver::PostgreSQL), ConfDriverName);
} // namespace
} // namespace korvo::test

namespace korvo::test
{
namespace
{
class ExpImpTypeTest : public ConfDatabaseTest
{};

// PostgreSQL has no TINYINT: its SMALLINT name stands in.
TEST_P(ExpImpTypeTest, EachDatabaseGivesItsOwnTypeNames)
{
    CExpImp gateway('E', 0, 0);
    gateway.m_connect = m_connect.c_str();
    // The type names are asked from the data source itself, so the gateway has to be connected
    // first; here no export does that on the way.
    ASSERT_TRUE(gateway.Connect(FALSE));
    ExpImpTypeNames names;
    ASSERT_TRUE(DiscoverExpImpTypeNames(gateway, names));
    const std::string all =
        (names.text + "|" + names.integer + "|" + names.smallInt + "|" + names.tinyInt + "|" + names.real)
            .GetString();
    EXPECT_EQ(all, GetParam() == ConfDriver::SQLite ? "varchar(254)|integer|smallint|tinyint|double"
                                                    : "varchar(254)|int4|int2|int2|float8");
}

INSTANTIATE_TEST_SUITE_P(Drivers, ExpImpTypeTest,
                         ::testing::Values(ConfDriver::SQLite, ConfDriver::PostgreSQL), ConfDriverName);
} // namespace
} // namespace korvo::test

#include "korvo/model/Dbs.h"
#include "korvo/model/PMakerConf.h"
#include "korvo/model/ServerList.h"
#include "korvo/model/Station.h"
#include "korvo/model/SysDescription.h"

#include "platform/ui/MessageBox.h"

namespace korvo::test
{
namespace
{
// Supplies a small station tree and the helpers that send it through tables. The tree belongs to
// m_station, and m_objects lists plain pointers into it in export order, so a test must not free
// them; lists filled by an import are the test's own and go to FreeStations.
class ExpImpStationTest : public ConfDatabaseTest
{
protected:
    void SetUp() override
    {
        ConfDatabaseTest::SetUp();
        LoadEnglishLanguageLibrary(); // the messages the gateway gives
    }

    // A station of two connection variants, a block of three variables and an empty block.
    void MakeTree()
    {
        // Replacing the station destroys an earlier tree, after which the old pointers in
        // m_objects dangle; they are removed below before the new ones go in.
        m_station = std::make_unique<CStation>();
        m_station->StationName = "ST1";
        m_station->CompHome.Add("PC1");
        m_station->CompHome.Add("PC2");
        // The largest 16-bit value, which a signed SMALLINT column could not hold.
        m_station->StAttr1 = 65535;
        auto* d = new SysDescription;
        d->SetKind(SysDescription::kDdeServer);
        d->SetName("Valdex");
        // Two variants make the station take two rows. Only variant 1 gets a name and the network
        // settings, so a mix-up between the rows would show.
        d->SetVariantCount(2);
        d->SetVariantText(SysDescription::kVariantName, 1, "backup");
        d->SetNetworkOption(1, TRUE);
        d->SetVariantNet(1, TRUE);
        m_station->SetDescription(d);
        for (const char* name : {"B1", "B2"})
        {
            auto* block = new CDbs;
            block->BufferName = name;
            // 0.1 is no exact binary fraction, so the round trip also checks that reals travel as
            // their short text.
            block->Hysterezis = 0.1f;
            m_station->AddDbs(block);
        }
        CDbs* block = m_station->GetDbs(0);
        for (const char* name : {"V1", "V2", "V3"})
        {
            auto* v = new CPMakerConf(block);
            v->SetText(0, name);
            v->MakeConsistent();
            block->AddVariable(v);
        }
        CPMakerConf* v1 = block->GetVariable(0);
        v1->PMakerID = 40000;          // beyond SMALLINT
        v1->PMakerGroup = 0x80000000u; // beyond 2^31: a negative number
        v1->Hi.SetLong(90);
        v1->Flags.CritMessHi = 1; // a group belongs to a variable with a message
        CPMakerConf* v2 = block->GetVariable(1);
        // Gives the tree a text constant, with an apostrophe in it, beside the whole-number
        // variable V1 and the typeless V3, so each kind fills different columns.
        v2->Flags.ConstType = kValueText;
        v2->Sconst = "it's";
        v2->Flags.Const = 1;
        CPMakerConf* v3 = block->GetVariable(2);
        v3->Flags.ConstType = 0;
        // The fields set since the first call depend on one another, so each variable is put in
        // order again before it is exported.
        for (int i = 0; i < 3; ++i)
            block->GetVariable(i)->MakeConsistent();
        m_objects.RemoveAll();
        m_objects.Add(m_station.get());
        m_objects.Add(block);
        for (int i = 0; i < 3; ++i)
            m_objects.Add(block->GetVariable(i));
        m_objects.Add(m_station->GetDbs(1));
        m_objects.Add(d); // an object of no exported kind is skipped
    }

    // Exports the objects into the first table, imports that into the list (after the
    // sheet's root object, never a station) and exports the list's tree into the second table.
    void ExportImportExport(const CObArray& objects, const char* first, const char* second, CObArray& list,
                            int& version);
    // Both tables hold the rows, every column alike.
    void ExpectSameTables(const char* first, const char* second, std::size_t rows);
    // The tree exported into TREE, in place of what it held.
    void ExportTreeAfresh()
    {
        // The table has to go first, because an export without m_dropFirst fails on an existing
        // one. A failed ASSERT below ends only this helper, which is why callers wrap it in
        // ASSERT_NO_FATAL_FAILURE.
        try
        {
            m_admin.ExecuteSQL("DROP TABLE TREE");
        }
        catch (const CDBException&)
        {} // none yet
        CExpImp again('T', 0, 0);
        again.m_connect = m_connect.c_str();
        again.m_table = "TREE";
        ASSERT_TRUE(again.Export(m_objects));
        again.Close();
    }
    // The tree of a block server's station (a DDE station's variables would take the DDE type
    // code on import, a block server's keep theirs), added to the objects.
    void MakeBlockServerTree(CObArray& objects)
    {
        MakeTree();
        m_station->GetDescription()->SetKind(SysDescription::kBlockServer);
        // Copies pointers only: the tree still belongs to m_station, so the caller must not delete
        // what the list holds.
        objects.Append(m_objects);
    }

    // Owns the whole tree: blocks, variables and the description.
    std::unique_ptr<CStation> m_station;
    // Pointers into the tree in export order: station, first block, its variables, second block
    // and last the description. Valid until MakeTree runs again.
    CObArray m_objects;
};

TEST_P(ExpImpStationTest, TreeWritesStationRowsPerVariantThenBlocksWithTheirVariables)
{
    MakeTree();
    CExpImp out('T', 0, 0);
    out.m_connect = m_connect.c_str();
    out.m_table = "TREE";
    ASSERT_TRUE(out.Export(m_objects)) << out.m_error.GetString();
    out.Close();
    // Casting to text lets columns of different types be joined into one line, and COALESCE keeps
    // a NULL from turning the whole joined text into NULL.
    auto cell = [](const char* column) {
        return std::string("COALESCE(CAST(") + column + " AS VARCHAR(40)),'NULL')";
    };
    std::string select = "SELECT " + cell("StationName");
    for (const char* column :
         {"CompHome", "StAttr1", "VariantNumber", "VariantName", "VariantNetRestr", "BufferName",
          "PMakerName", "PMakerID", "PMakerGroup", "Hi", "Sconst", "ConstType"})
        select += "||'|'||" + cell(column);
    // Two variant rows, two block rows and three variable rows. Block and variable rows repeat the
    // station's own columns but leave the variant columns NULL, while variant 0 has an empty name,
    // not NULL. The group 0x80000000 appears as -2147483648, and Hi is NULL where the variable is
    // not a whole number.
    const std::vector<std::string> expected = {
        "ST1|PC1;PC2;|65535|0||X|NULL|NULL|NULL|NULL|NULL|NULL|NULL",
        "ST1|PC1;PC2;|65535|1|backup|N|NULL|NULL|NULL|NULL|NULL|NULL|NULL",
        "ST1|PC1;PC2;|65535|NULL|NULL|NULL|B1|NULL|NULL|NULL|NULL|NULL|NULL",
        "ST1|PC1;PC2;|65535|NULL|NULL|NULL|B1|V1|40000|-2147483648|90|NULL|1",
        "ST1|PC1;PC2;|65535|NULL|NULL|NULL|B1|V2|0|0|NULL|it's|3",
        "ST1|PC1;PC2;|65535|NULL|NULL|NULL|B1|V3|0|0|NULL|NULL|0",
        "ST1|PC1;PC2;|65535|NULL|NULL|NULL|B2|NULL|NULL|NULL|NULL|NULL|NULL",
    };
    auto rows = Rows(select + " FROM TREE");
    for (auto& row : rows) // PostgreSQL's reals print as "90" or "90.0" by driver
        for (std::size_t at; (at = row.find(".0|")) != std::string::npos;)
            row.erase(at, 2);
    EXPECT_EQ(rows, expected);
}

TEST_P(ExpImpStationTest, ProgressCountsTheSourceAndStepsPerObjectWritten)
{
    // Keeps the calls in the order they come, so the test sees not only how many steps there were
    // but also that they lie between the begin and the end.
    struct Recorder : ExpImpProgress
    {
        void Begin(int count) override { calls.push_back("begin " + std::to_string(count)); }
        void Step() override { calls.push_back("step"); }
        void End() override { calls.push_back("end"); }
        std::vector<std::string> calls;
    } recorder;
    MakeTree();
    CExpImp out('T', 0, 0);
    out.m_connect = m_connect.c_str();
    out.m_table = "TREE";
    out.m_progress = &recorder;
    ASSERT_TRUE(out.Export(m_objects)) << out.m_error.GetString();
    // Seven items, the last of no exported kind: six steps.
    EXPECT_EQ(recorder.calls,
              (std::vector<std::string>{"begin 7", "step", "step", "step", "step", "step", "step", "end"}));
    // The table is there and may not be replaced: the export fails before any row, with no
    // progress shown.
    recorder.calls.clear();
    // The same gateway, still connected and without m_dropFirst, meets the table it has just made.
    EXPECT_FALSE(out.Export(m_objects));
    EXPECT_TRUE(recorder.calls.empty());
    out.Close();

    // The program's own dialog comes and goes.
    CExpImp again('T', 0, 0);
    again.m_connect = m_connect.c_str();
    again.m_table = "TREE2";
    ASSERT_TRUE(again.Export(m_objects)) << again.m_error.GetString();
    again.Close();
    // Seven rows against six steps: the station counts as one step but writes a row for each of
    // its two variants.
    EXPECT_EQ(One("SELECT COUNT(*) FROM TREE2"), "7");
}

// The objects of stations in tree order: each station, each of its blocks followed by the
// block's variables.
void TreeOrder(const CObArray& list, CObArray& objects)
{
    // Starts at 1 because entry 0 is the root object, a CDbs; casting that to a station would be
    // undefined behaviour.
    for (INT_PTR i = 1; i < list.GetSize(); ++i)
    {
        auto* station = static_cast<CStation*>(list[i]);
        objects.Add(station);
        for (int b = 0; b < station->GetDbsCount(); ++b)
        {
            objects.Add(station->GetDbs(b));
            for (int v = 0; v < station->GetDbs(b)->GetVariableCount(); ++v)
                objects.Add(station->GetDbs(b)->GetVariable(v));
        }
    }
}

// Every column of a station tree table as one text a row, NULL spelt out.
std::string EveryColumnAsText()
{
    std::string columns;
    // The names go through ExpImpColumnText, which quotes one that is a reserved word, such as
    // Offset; the bare name would break the query.
    for (const ExpImpColumn& c : ExpImpColumns('T'))
        columns += std::string(columns.empty() ? "" : "||'|'||") + "COALESCE(CAST(" +
                   std::string(ExpImpColumnText(c.name, "\"").GetString()) + " AS VARCHAR(300)),'NULL')";
    return columns;
}

void FreeStations(CObArray& list)
{
    // Also deletes the root object at entry 0: deletion goes through CObject's virtual destructor,
    // so the actual class does not matter.
    for (INT_PTR i = 0; i < list.GetSize(); ++i)
        delete list[i];
    list.RemoveAll();
}

void ExpImpStationTest::ExportImportExport(const CObArray& objects, const char* first, const char* second,
                                           CObArray& list, int& version)
{
    CExpImp out('T', 0, 0);
    out.m_connect = m_connect.c_str();
    out.m_table = first;
    ASSERT_TRUE(out.Export(objects)) << out.m_error.GetString();
    out.Close();
    // The import adds its stations behind this entry. The list and its objects are the caller's
    // from here on, also when an assertion below ends the helper early.
    list.Add(new CDbs);
    CExpImp in('T', 1, 0);
    in.m_connect = m_connect.c_str();
    in.m_table = first;
    ASSERT_TRUE(in.Import(list)) << in.m_error.GetString();
    // The cursor the import read through was the connection's, not the kept text's.
    EXPECT_EQ(in.m_connect.Find("UseDeclareFetch"), -1) << in.m_connect.GetString();
    in.Close();
    // The version found in the marker column stays readable after Close.
    version = in.m_version;
    CExpImp again('T', 0, 0);
    again.m_connect = m_connect.c_str();
    again.m_table = second;
    CObArray tree;
    // The export takes a flat list in which station, blocks and variables each have an entry, so
    // the imported tree is laid out in that form first.
    TreeOrder(list, tree);
    ASSERT_TRUE(again.Export(tree)) << again.m_error.GetString();
    again.Close();
}

void ExpImpStationTest::ExpectSameTables(const char* first, const char* second, std::size_t rows)
{
    const std::string columns = EveryColumnAsText();
    const auto firstRows = Rows("SELECT " + columns + " FROM " + first);
    // Two empty tables would also compare equal, so the number of rows is checked first.
    EXPECT_EQ(firstRows.size(), rows);
    EXPECT_EQ(Rows("SELECT " + columns + " FROM " + second), firstRows);
}

TEST_P(ExpImpStationTest, RoundTripGivesTheSameTable)
{
    CObArray objects;
    MakeBlockServerTree(objects);
    // More to carry: percent forms, a float variable with smoothing and dependent archiving.
    CDbs* second = m_station->GetDbs(1);
    auto* f = new CPMakerConf(second);
    f->SetText(0, "FLOW");
    f->SetText(1, "Průtok \"vody\" don't");
    // The type is changed before the limits are filled in, so that these are stored and read as
    // floats. The values used are exact in binary and need no more than six digits, so the text
    // form does not alter them.
    f->ChangeValueType(kValueFloat);
    f->MinEngineer.SetFloat(-10.5f);
    f->MaxEngineer.SetFloat(250.25f);
    f->Hi.SetFloat(200.0f);
    f->Flags.ValuesInPercent = 1;
    f->Flags.SmoothType = 3;
    f->Flags.Store = 1;
    f->Flags.Dependent = 1;
    f->MakeConsistent();
    second->AddVariable(f);
    // A variable needs its place in the block and its entry in the list as well, as the export
    // writes a row for each listed object.
    objects.Add(f);
    CObArray list;
    int version = 0;
    ASSERT_NO_FATAL_FAILURE(ExportImportExport(objects, "TREE1", "TREE2", list, version));
    EXPECT_EQ(version, 337);
    ASSERT_EQ(list.GetSize(), 2);
    // Seven rows from the basic tree and one for FLOW.
    ExpectSameTables("TREE1", "TREE2", 8);
    FreeStations(list);
}

// Rows go out in batches: a tree of several batches and a part of one, variables of every
// value type (texts, wholes and reals in the same columns of a batch), reads back the same.
TEST_P(ExpImpStationTest, TreeOfManyBatchesRoundTrips)
{
    CObArray objects;
    MakeBlockServerTree(objects);
    CDbs* second = m_station->GetDbs(1);
    // Batches of the export's parameter arrays, and more rows than two of the fetches through
    // which PostgreSQL's driver hands the import its rows.
    constexpr int kVariables = 2100;
    for (int i = 0; i < kVariables; ++i)
    {
        auto* v = new CPMakerConf(second);
        v->SetText(0, ("N" + std::to_string(i)).c_str());
        // Neighbouring rows differ in type, so a batch has values in one row where the next has
        // NULL. The remainder picks the type: 1 for float, 2 for text and 0 for whole numbers.
        if (i % 3 == 1)
        {
            v->ChangeValueType(kValueFloat);
            // 0.1 is no binary fraction: the table holds the double its six-digit text reads as.
            v->MaxEngineer.SetFloat(i == 7 ? 0.1f : 0.5f + static_cast<float>(i));
        }
        else if (i % 3 == 2)
        {
            v->Flags.ConstType = kValueText;
            // Lengths run from 0 to 39, so a shorter text follows a longer one in the same column
            // and an empty one occurs too, for instance at 80.
            v->Sconst = std::string(static_cast<std::size_t>(i % 40), 'x').c_str();
            v->Flags.Const = 1;
        }
        else
            v->Hi.SetLong(i);
        v->MakeConsistent();
        second->AddVariable(v);
        objects.Add(v);
    }
    CObArray list;
    int version = 0;
    ASSERT_NO_FATAL_FAILURE(ExportImportExport(objects, "MANY1", "MANY2", list, version));
    ASSERT_EQ(list.GetSize(), 2);
    EXPECT_EQ(static_cast<CStation*>(list[1])->GetDbs(1)->GetVariableCount(), kVariables);
    // Two variant rows, two blocks, three variables and the new ones.
    ExpectSameTables("MANY1", "MANY2", 7 + kVariables);
    EXPECT_EQ(One("SELECT COUNT(*) FROM MANY1 WHERE PMakerName = 'N699'"), "1");
    // The equality holds only for the double nearest to 0.1; a float widened as it is would be
    // stored as about 0.1000000015 and not be found.
    EXPECT_EQ(One("SELECT PMakerName FROM MANY1 WHERE MaxEngineer = 0.1"), "N7");
    // 1000 leaves remainder 1 when divided by 3, so N1000 is a float variable, and its limit is
    // 1000 + 0.5.
    EXPECT_EQ(One("SELECT COUNT(*) FROM MANY1 WHERE MaxEngineer = 1000.5"), "1");
    FreeStations(list);
}

TEST_P(ExpImpStationTest, FailedImportsChangeNothingAndNameTheRow)
{
    MakeTree();
    struct Case
    {
        const char* what;
        const char* change;
        UINT message; // 0: a message of its own
        BOOL strict;
    } cases[] = {
        {"variable name twice", "UPDATE TREE SET PMakerName = 'V1' WHERE PMakerName = 'V2'",
         IDS_PMAKER_NAME_TAKEN, FALSE},
        {"block of an unknown station",
         "UPDATE TREE SET StationName = 'NOPE' WHERE BufferName = 'B2' AND PMakerName IS NULL", 0, FALSE},
        {"block without station under strict placement",
         "UPDATE TREE SET StationName = NULL WHERE BufferName = 'B2' AND PMakerName IS NULL",
         IDS_EXCHANGE_NO_STATION, TRUE},
        {"variable without place under strict placement",
         "UPDATE TREE SET BufferName = 'B9' WHERE PMakerName = 'V3'", 0, TRUE},
        {"block twice", "UPDATE TREE SET BufferName = 'B1' WHERE BufferName = 'B2'", IDS_EXCHANGE_BLOCK_TAKEN,
         FALSE},
        {"variant count -1", "UPDATE TREE SET VariantCount = -1 WHERE VariantNumber = 0", 0, FALSE},
        {"variant count NULL", "UPDATE TREE SET VariantCount = NULL WHERE VariantNumber = 0", 0, FALSE},
        {"long name",
         "UPDATE TREE SET PMakerName = 'V123456789012345678901234567890123456789012345678901234567890XYZ' "
         "WHERE PMakerName = 'V3'",
         0, FALSE},
    };
    for (const Case& c : cases)
    {
        // A fresh table for each case, so the failure comes from this one change and not from what
        // an earlier case left.
        ASSERT_NO_FATAL_FAILURE(ExportTreeAfresh());
        m_admin.ExecuteSQL(c.change);
        CObArray list;
        list.Add(new CDbs);
        auto* kept = new CStation; // a station the caller held: left as it was
        kept->StationName = "KEPT";
        // The empty block is there to catch a variable of the failed import that was put into a
        // station the caller already had.
        kept->AddDbs(new CDbs);
        list.Add(kept);
        CExpImp in('T', 1, 0);
        in.m_connect = m_connect.c_str();
        in.m_table = "TREE";
        in.m_strictPlacement = c.strict;
        EXPECT_FALSE(in.Import(list)) << c.what;
        EXPECT_NE(std::string(in.m_error.GetString()).find("(row "), std::string::npos)
            << c.what << ": " << in.m_error.GetString();
        if (c.message)
        {
            CString expected;
            expected.LoadString(c.message);
            // A text that failed to load would count as a prefix of whatever the gateway said and
            // make the next check pass for nothing.
            EXPECT_FALSE(expected.IsEmpty()) << c.what;
            EXPECT_EQ(std::string(in.m_error.GetString()).rfind(expected.GetString(), 0), 0u)
                << c.what << ": " << in.m_error.GetString();
        }
        // The root object and the kept station: rows read before the faulty one leave no station
        // behind.
        EXPECT_EQ(list.GetSize(), 2) << c.what;
        EXPECT_EQ(kept->GetDbsCount(), 1) << c.what;
        EXPECT_EQ(kept->GetDbs(0)->GetVariableCount(), 0) << c.what;
        FreeStations(list);
    }
}

// A number that does not fit its field refuses its row, naming the column and the table: never
// its low bits, which would make an offset of 65541 offset 5, a pass level of 65536 the mask
// that lets every level write and a server's variant switching of 256 "off". The largest value
// of each field is taken as it is.
TEST_P(ExpImpStationTest, NumbersBeyondTheirFieldRefuseTheRowNamingTheColumn)
{
    MakeTree();
    // Offset is a reserved word that the exchange table quotes.
    const auto QuotedColumn = [](const char* column) {
        return std::string(ExpImpColumnText(column, "\"").GetString());
    };
    // Each condition picks rows by the names that are NULL: a station row has neither block nor
    // variable, a block row has no variable. With variant 0 or one name added, a single row is
    // changed.
    const char* const station = "WHERE BufferName IS NULL AND PMakerName IS NULL AND VariantNumber = 0";
    const char* const block = "WHERE PMakerName IS NULL AND BufferName = 'B1'";
    const char* const variable = "WHERE PMakerName = 'V1'";
    const struct
    {
        const char* column;
        const char* value;
        const char* where;
    } cases[] = {
        {"StAttr2", "65536", station},
        {"TypeComm", "256", station},
        {"SwitchAuto", "-1", station},
        {"VariantCount", "256", station},
        {"ServerSwitchAuto", "256", station},
        {"BufferSize", "65536", block},
        {"BuffAttr1", "-1", block},
        {"BuffAttr2", "70000", block},
        {"Offset", "65541", variable},
        {"PassLevel", "65536", variable},
        {"OPC_Unc_Mask", "256", variable},
        {"PMakerType", "300", variable},
        {"ArchPeriod", "65536", variable},
        {"ActivInterval", "-1", variable},
        {"ArchCheckQuant", "65536", variable},
        {"ArchTableNum", "256", variable},
    };
    // Every table starts with values in range, so the column named in the message has to be the
    // one changed here. Each value lies just outside an unsigned field of 8 or 16 bits, either
    // below 0 or above 255 or 65535.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.column);
        ASSERT_NO_FATAL_FAILURE(ExportTreeAfresh());
        m_admin.ExecuteSQL(
            (std::string("UPDATE TREE SET ") + QuotedColumn(c.column) + " = " + c.value + " " + c.where)
                .c_str());
        CObArray list;
        CExpImp in('T', 1, 0);
        in.m_connect = m_connect.c_str();
        in.m_table = "TREE";
        EXPECT_FALSE(in.Import(list));
        const std::string error = in.m_error.GetString();
        EXPECT_NE(error.find(std::string("column ") + c.column + " of table TREE"), std::string::npos)
            << error;
        EXPECT_NE(error.find("(row "), std::string::npos) << error;
        // The list was empty before, without a root object, and has to stay so although good rows
        // were in the table.
        EXPECT_EQ(list.GetSize(), 0);
        FreeStations(list);
    }

    ASSERT_NO_FATAL_FAILURE(ExportTreeAfresh());
    // The same fields at their upper limits in one row; the import has to succeed, which shows
    // that the check refuses only what lies beyond them.
    m_admin.ExecuteSQL(("UPDATE TREE SET " + QuotedColumn("Offset") +
                        " = 65535, PassLevel = 65535, "
                        "OPC_Unc_Mask = 255, ArchTableNum = 255 " +
                        variable)
                           .c_str());
    CObArray list;
    CExpImp in('T', 1, 0);
    in.m_connect = m_connect.c_str();
    in.m_table = "TREE";
    ASSERT_TRUE(in.Import(list)) << in.m_error.GetString();
    // The variable by its name: the rows come in no fixed order.
    const CPMakerConf* v1 = nullptr;
    for (int i = 0; i < list.GetSize(); ++i)
    {
        // This list was given no root object, so the search starts at 0; the cast yields null for
        // anything that is not a station, and the loop then skips it.
        auto* s = dynamic_cast<CStation*>(list[i]);
        for (int b = 0; s && b < s->GetDbsCount(); ++b)
            for (int k = 0; k < s->GetDbs(b)->GetVariableCount(); ++k)
                if (std::string(s->GetDbs(b)->GetVariable(k)->GetText(0)) == "V1")
                    v1 = s->GetDbs(b)->GetVariable(k);
    }
    ASSERT_NE(v1, nullptr);
    EXPECT_EQ(v1->PassLevel, 65535);
    FreeStations(list);
}

// Without strict placement a variable whose station and block are not found together lands in
// the current data block: the last block its named station has, or the previous row's.
TEST_P(ExpImpStationTest, UnplacedVariablesLandInTheCurrentBlock)
{
    MakeTree();
    // Moves V2 to B2 so that the previous row's block differs from the one V3 came from. V3 then
    // ends in B2 if it follows V2, and in B1 if its own old place were used.
    const char* const toB2 = "UPDATE TREE SET BufferName = 'B2' WHERE PMakerName = 'V2'";
    struct Case
    {
        const char* what;
        std::vector<const char*> changes;
        std::string blocks; // the block of V1, V2 and V3
    } cases[] = {
        {"as exported", {}, "B1 B1 B1"},
        {"a block its station lacks: the station's last",
         {"UPDATE TREE SET BufferName = 'B9' WHERE PMakerName = 'V2'"},
         "B1 B2 B1"},
        {"no names: the previous row's",
         {toB2, "UPDATE TREE SET StationName = NULL, BufferName = NULL WHERE PMakerName = 'V3'"},
         "B1 B2 B2"},
        {"an unknown station: the previous row's",
         {toB2, "UPDATE TREE SET StationName = 'NOPE' WHERE PMakerName = 'V3'"},
         "B1 B2 B2"},
    };
    for (const Case& c : cases)
    {
        ASSERT_NO_FATAL_FAILURE(ExportTreeAfresh());
        for (const char* change : c.changes)
            m_admin.ExecuteSQL(change);
        CObArray list;
        list.Add(new CDbs);
        // The strict flag is left as constructed, and the cases rely on that meaning lenient
        // placement.
        CExpImp in('T', 1, 0);
        in.m_connect = m_connect.c_str();
        in.m_table = "TREE";
        ASSERT_TRUE(in.Import(list)) << c.what << ": " << in.m_error.GetString();
        ASSERT_EQ(list.GetSize(), 2) << c.what;
        auto* station = static_cast<CStation*>(list[1]);
        // Collected by variable name, so the order of the variables within a block does not
        // matter.
        std::map<std::string, std::string> placed;
        for (int b = 0; b < station->GetDbsCount(); ++b)
            for (int v = 0; v < station->GetDbs(b)->GetVariableCount(); ++v)
                placed[station->GetDbs(b)->GetVariable(v)->GetText(0)] =
                    station->GetDbs(b)->BufferName.GetString();
        EXPECT_EQ(placed["V1"] + " " + placed["V2"] + " " + placed["V3"], c.blocks) << c.what;
        FreeStations(list);
    }
}

TEST_P(ExpImpStationTest, ImportTakesRowsAsTheFormatVersionAndFieldRulesSay)
{
    MakeTree();
    // This text and the block flag below are taken over only from a table of the newer format, so
    // they tell the two passes apart.
    m_station->GetDescription()->SetVariantText(SysDescription::kVariantCLSID, 0, "{CLSID}");
    m_station->GetDbs(0)->BlockFlags |= CDbs::kConvert_VT_BOOL;
    CExpImp out('T', 0, 0);
    out.m_connect = m_connect.c_str();
    out.m_table = "TREE";
    ASSERT_TRUE(out.Export(m_objects));
    out.Close();
    m_admin.ExecuteSQL("UPDATE TREE SET CompHome = 'PC1;;pc2'");
    // A value the field does not accept; the import has to turn it into 0 and keep the row.
    m_admin.ExecuteSQL("UPDATE TREE SET ActivatedBy = 7 WHERE PMakerName = 'V3'");
    // SQLite keeps a text longer than its column's declared size: it is read whole, then cut.
    const bool sqlite = GetParam() == ConfDriver::SQLite;
    std::string longText;
    // The cut is counted in characters: 255 of them are 1,020 bytes, and a cut at 255 bytes would
    // split the sixty-fourth character.
    for (int i = 0; i < 300; ++i)
        longText += "\xF0\x9F\x98\x80"; // four bytes a character, 1,200 bytes in all
    if (sqlite)
        m_admin.ExecuteSQL(
            ("UPDATE TREE SET TextComment = '" + longText + "' WHERE PMakerName = 'V2'").c_str());
    for (const int version : {337, 333})
    {
        // Only the marker's name changes and the rows stay as they are, so each difference in the
        // second pass comes from the version alone.
        if (version == 333)
            m_admin.ExecuteSQL("ALTER TABLE TREE RENAME COLUMN KSF337 TO KSF333");
        CObArray list;
        list.Add(new CDbs);
        CExpImp in('T', 1, 0);
        in.m_connect = m_connect.c_str();
        in.m_table = "TREE";
        ASSERT_TRUE(in.Import(list)) << in.m_error.GetString();
        EXPECT_EQ(in.m_version, version);
        ASSERT_EQ(list.GetSize(), 2);
        auto* station = static_cast<CStation*>(list[1]);
        // The homes were written as "PC1;;pc2": the empty name between the semicolons is dropped
        // and the rest put in capitals.
        ASSERT_EQ(station->CompHome.GetSize(), 2);
        EXPECT_EQ(std::string(station->CompHome[1].GetString()), "PC2");
        EXPECT_EQ(station->GetDescription()->GetKind(), SysDescription::kDdeServer);
        EXPECT_EQ(station->GetDescription()->GetCurrentVariant(), 0);
        EXPECT_TRUE(station->GetDescription()->GetNetworkOption(1));
        EXPECT_TRUE(station->GetDescription()->GetVariantNet(1));
        CDbs* block = station->GetDbs(0);
        ASSERT_EQ(block->GetVariableCount(), 3);
        EXPECT_EQ(block->GetVariable(0)->PMakerType, 128) << "a DDE station's variables take the DDE code";
        EXPECT_EQ(block->GetVariable(2)->Flags.ActivatedBy, 0);
        // Of the two versions tried, 337 lies above this limit and 333 below. Fields the older
        // format is not trusted to carry are left at their defaults even though the table has
        // columns for them.
        const bool recent = version >= 336;
        EXPECT_EQ((block->BlockFlags & CDbs::kConvert_VT_BOOL) != 0, recent) << version;
        EXPECT_EQ(
            std::string(
                station->GetDescription()->GetVariantText(SysDescription::kVariantCLSID, 0).GetString()),
            recent ? "{CLSID}" : "")
            << version;
        EXPECT_EQ(std::string(block->GetVariable(1)->Sconst.GetString()), recent ? "it's" : "") << version;
        EXPECT_EQ(block->GetVariable(0)->PMakerGroup, recent ? 0x80000000u : 0u) << version;
        if (sqlite)
        {
            const std::string comment = block->GetVariable(1)->GetText(1);
            EXPECT_TRUE(comment == longText.substr(0, 4 * 255))
                << version << ": " << comment.size() << " bytes";
        }
        FreeStations(list);
    }
}

// A server's kind is the first letter of ServerType, in either case, whatever follows it; a
// station whose server is neither in the table nor configured fails the import with a message
// of the language library; a text constant is cut at its field's 63 characters.
TEST_P(ExpImpStationTest, ServerKindsByTheirFirstLetterAndAStationWithoutServer)
{
    MakeTree();
    CServerList configured;
    configured.AddInternalDescriptions();
    const std::string longConstant(70, 'k');
    const struct
    {
        const char* what;
        const char* change;
        int kind; // -1: the import fails
        const char* server;
    } cases[] = {
        {"a hand-made \"Mem\"", "UPDATE TREE SET ServerType = 'Mem', ServerName = '_Memory'",
         SysDescription::kProcessMemory, "_Memory"},
        {"\"Dde\"", "UPDATE TREE SET ServerType = 'Dde'", SysDescription::kDdeServer, "Valdex"},
        {"\"opc\"", "UPDATE TREE SET ServerType = 'opc'", SysDescription::kOpcServer, "Valdex"},
        {"\"Block\"", "UPDATE TREE SET ServerType = 'Block'", SysDescription::kBlockServer, "Valdex"},
        {"a server nowhere", "UPDATE TREE SET ServerType = 'S', ServerName = 'Nowhere'", -1, ""},
    };
    std::vector<std::string> boxes;
    SetMessageBoxHook([&](const MessageBoxRequest& request) {
        boxes.push_back(request.text.GetString());
        return IDOK;
    });
    // Removes the hook however the test ends, an ASSERT included, as this fixture has no TearDown
    // that would. Being declared after the strings the hook writes to, it is destroyed before
    // them.
    struct HookRemoval
    {
        ~HookRemoval() { SetMessageBoxHook({}); }
    } hookRemoval;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(ExportTreeAfresh());
        // Only station rows have a variant number, so blocks and variables keep their rows
        // unchanged.
        m_admin.ExecuteSQL((std::string(c.change) + " WHERE VariantNumber IS NOT NULL").c_str());
        m_admin.ExecuteSQL(
            ("UPDATE TREE SET Sconst = '" + longConstant + "' WHERE PMakerName = 'V2'").c_str());
        boxes.clear();
        CObArray list;
        list.Add(new CDbs);
        CExpImp in('T', 1, 0);
        in.m_connect = m_connect.c_str();
        in.m_table = "TREE";
        // The second place a server is looked for; the failing case needs a name that is missing
        // here as well as in the table.
        in.m_configuredServers = &configured;
        if (c.kind < 0)
        {
            EXPECT_FALSE(in.Import(list));
            CString format;
            ASSERT_TRUE(format.LoadString(IDS_EXCHANGE_NO_SERVER));
            CString expected;
            expected.Format(format.GetString(), "ST1", "Nowhere");
            // Exactly one box, with the station and the server filled into the message.
            EXPECT_EQ(boxes, std::vector<std::string>{expected.GetString()});
            EXPECT_EQ(list.GetSize(), 1);
            FreeStations(list);
            continue;
        }
        ASSERT_TRUE(in.Import(list)) << in.m_error.GetString();
        EXPECT_TRUE(boxes.empty());
        ASSERT_EQ(list.GetSize(), 2);
        const auto* station = static_cast<CStation*>(list[1]);
        EXPECT_EQ(station->GetDescription()->GetKind(), c.kind);
        EXPECT_EQ(std::string(station->GetDescription()->GetName().GetString()), c.server);
        // The data source returns the rows in an order of its own after an update.
        const CDbs& block = *station->GetDbs(0);
        // Stays in place when V2 is not found, so the failure then says so and does not look like
        // a wrong constant.
        std::string constant = "(no V2)";
        for (int v = 0; v < block.GetVariableCount(); ++v)
            if (std::string(block.GetVariable(v)->GetText(0)) == "V2")
                constant = block.GetVariable(v)->Sconst.GetString();
        EXPECT_EQ(constant, longConstant.substr(0, 63));
        FreeStations(list);
    }
}

TEST_P(ExpImpStationTest, TableWithoutMarkerIsRefusedBeforeReading)
{
    m_admin.ExecuteSQL("CREATE TABLE NOMARK (StationName VARCHAR(40))");
    CObArray list;
    list.Add(new CDbs);
    CExpImp in('T', 1, 0);
    in.m_connect = m_connect.c_str();
    in.m_table = "NOMARK";
    EXPECT_FALSE(in.Import(list));
    CString expected;
    expected.LoadString(IDS_EXCHANGE_NO_MARKER);
    EXPECT_FALSE(expected.IsEmpty());
    // The whole text has to match: there is no row number behind it, unlike the failures met while
    // reading rows.
    EXPECT_EQ(std::string(in.m_error.GetString()), expected.GetString());
    FreeStations(list);
}

INSTANTIATE_TEST_SUITE_P(Drivers, ExpImpStationTest,
                         ::testing::Values(ConfDriver::SQLite, ConfDriver::PostgreSQL), ConfDriverName);
} // namespace
} // namespace korvo::test

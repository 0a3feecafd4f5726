// The station sheet's copies and editing: construction from the document, the naming rules,
// addresses of new variables, the removed-variable list of a database-bound project, deletes
// and their references, the sorts, and the page sets of the node kinds.
#include "tests/korvo/engineering/StationSheetFixture.h"

#include "korvo/model/PMArchSimple.h"
#include "korvo/model/Root.h"

#include "lang/ids/Engineering.h"

using namespace korvo::test;

namespace
{
// The document belongs to the fixture object, and googletest makes a new one per test, so what one
// test puts into m_document does not reach the next. The expectations below rest on the plant from
// MakePlant: station Boiler with block DB1 (Temp, Level and Pump) and the empty block DB2, then
// station Memory with one block holding Setpoint.
class StationSheetTest : public testing::Test
{
protected:
    // Runs after the members are constructed, so m_link already refers to m_document when the
    // plant is filled in. Sheets are built later, inside the tests, and so find the stations in
    // place.
    void SetUp() override
    {
        LoadEnglishLanguageLibrary();
        MakePlant(m_document);
    }

    // Must stay declared ahead of m_link, which takes its address: members are destroyed in
    // reverse order, so the link ends while the document still exists.
    FakeDocument m_document;
    LinkScope m_link{&m_document};
};
} // namespace

TEST_F(StationSheetTest, TheSheetEditsDeepCopiesBehindARoot)
{
    // The entry goes into the document's list before the sheet is built, because the sheet takes
    // its copies during construction: the checks on m_removedVariables below come with no editing
    // call in between. m_deleted is set so that the copy can be checked for carrying the mark.
    CPMakerConf* kept = new CPMakerConf;
    kept->SetText(kPMakerName, "Old");
    kept->PMakerID = 77;
    kept->m_deleted = TRUE;
    m_document.removed.Add(kept);
    ScriptedSheet sheet;
    // Three entries for two stations, since the root takes index 0 of the same array. Hence
    // GetStation(1) below is compared with the document's station 0.
    ASSERT_EQ(sheet.m_stations.GetSize(), 3);
    auto* root = sheet.GetRoot();
    EXPECT_STREQ(root->GetNameText(), "Configuration");
    EXPECT_EQ(root->GetTreeFlags() & CComStaDbsPmk::kExpandedInSheet, CComStaDbsPmk::kExpandedInSheet);
    EXPECT_NE(sheet.GetStation(1), m_document.stations.GetAt(0));
    EXPECT_EQ(sheet.GetStation(1)->StationName, "Boiler");
    // The copy has to reach down to the variables. If the stations alone were copied, both sides
    // would share Temp and an edit would reach the document even when the sheet is cancelled.
    EXPECT_NE(sheet.Variable("Temp"),
              static_cast<CStation*>(m_document.stations.GetAt(0))->GetDbs(0)->GetVariable(0));
    EXPECT_EQ(sheet.Variable("Temp")->PMakerID, 101u);
    EXPECT_EQ(sheet.GetStation(1)->GetTreeFlags() & CComStaDbsPmk::kExpandedInSheet, 0);
    ASSERT_EQ(sheet.m_removedVariables.GetSize(), 1);
    EXPECT_NE(sheet.m_removedVariables.GetAt(0), kept);
    EXPECT_TRUE(static_cast<CPMakerConf*>(sheet.m_removedVariables.GetAt(0))->m_deleted);
    EXPECT_EQ(sheet.GetPageCount(), 1);
    EXPECT_EQ(sheet.GetPage(0), &sheet.m_stEditPage);

    // A project without stations opens with the root alone, collapsed.
    FakeDocument empty;
    // A second link takes over from the fixture's for this scope, so the sheet built next reads
    // the empty document. The order document, link, sheet matters for construction and for the
    // reverse order of destruction.
    LinkScope emptyLink(&empty);
    ScriptedSheet bare;
    EXPECT_EQ(bare.m_stations.GetSize(), 1);
    EXPECT_EQ(bare.GetRoot()->GetTreeFlags() & CComStaDbsPmk::kExpandedInSheet, 0);
}

// Takes a byte image of the document, runs inserts, renames and deletes on one sheet, and compares
// the image again. The inner braces destroy the sheet before the second image is taken, so damage
// done by its destructor would show as well.
TEST_F(StationSheetTest, CancelAfterEveryKindOfEditLeavesTheDocumentAsItWas)
{
    // Without the link nothing is put on the removed list, and the check of m_removedVariables
    // further down would fail.
    m_document.linked = TRUE;
    const Bytes before = m_document.Snapshot();
    {
        ScriptedSheet sheet;
        // The scripted names are used up in order, one per name prompt: station, block, variable,
        // then the renames of Level and Boiler. Adding or moving an edit below shifts the names of
        // those after it.
        sheet.names = {std::string("Tank"), std::string("B1"), std::string("Flow"), std::string("Level2"),
                       std::string("Boiler2")};
        CStation* tank = sheet.InsertStation(nullptr, sheet.GetStation(1)->GetDescription());
        CDbs* b1 = sheet.InsertDbs(nullptr, tank, FALSE);
        sheet.InsertPMaker(nullptr, b1, FALSE);
        sheet.RenamePMaker(sheet.Variable("Level"));
        sheet.RenameStation(sheet.Station("Boiler"));
        sheet.answers[IDS_ASK_KEEP_REMOVED] = IDNO;
        sheet.DeletePMaker(sheet.Variable("Temp"));
        sheet.DeleteStation(sheet.Station("Memory"));
        // Shows that the edits did reach the sheet's own list; otherwise an unchanged document
        // would prove little.
        EXPECT_GT(sheet.m_removedVariables.GetSize(), 0);
        sheet.DeleteLists();
    }
    EXPECT_EQ(m_document.Snapshot(), before);
}

// Runs each row on a sheet of its own, so an accepted name cannot make a later row clash. A
// refused row is checked for its single message and its number of name prompts as well as for the
// outcome.
TEST_F(StationSheetTest, NamingTable)
{
    // SCOPED_TRACE prints the number, so a failure reading "2 Flow" is the insertion of a variable
    // and "4 db2" the rename of a block.
    enum Op
    {
        kInsertStation,
        kInsertDbs,
        kInsertVariable,
        kRenameStation,
        kRenameDbs,
        kRenameVariable
    };
    struct Case
    {
        Op op;
        const char* name;
        UINT refusal; // 0: accepted
    };
    // Inserting and renaming follow different rules. A new station is compared without regard to
    // case and checked for form: no comma, no space at either end or beside a hyphen, so "T -1"
    // fails while "T-1 x" passes. A station rename compares exactly and takes "B,1". A renamed
    // block reports a taken name with the station message. Variable names compare exactly in both
    // cases and must be identifiers.
    const Case cases[] = {
        {kInsertStation, "Tank", 0},
        {kInsertStation, "boiler", IDS_STATION_NAME_TAKEN},
        {kInsertStation, "BOILER", IDS_STATION_NAME_TAKEN},
        {kInsertStation, "T,1", IDS_BAD_STATION_NAME},
        {kInsertStation, "T -1", IDS_BAD_STATION_NAME},
        {kInsertStation, "T- 1", IDS_BAD_STATION_NAME},
        {kInsertStation, " Tank", IDS_BAD_STATION_NAME},
        {kInsertStation, "Tank ", IDS_BAD_STATION_NAME},
        {kInsertStation, "T-1 x", 0},
        {kInsertStation, "K\xC3\xB6tel", 0},
        {kInsertDbs, "db1", IDS_DBS_NAME_TAKEN},
        {kInsertDbs, "DB3", 0},
        {kInsertDbs, "D,3", IDS_BAD_STATION_NAME},
        {kInsertVariable, "Flow", 0},
        {kInsertVariable, "temp", 0}, // variables compare exactly
        {kInsertVariable, "Temp", IDS_PMAKER_NAME_TAKEN},
        {kInsertVariable, "Setpoint", IDS_PMAKER_NAME_TAKEN}, // unique among all stations
        {kInsertVariable, "1Flow", IDS_NOT_IDENTIFIER},
        {kInsertVariable, "Flow rate", IDS_NOT_IDENTIFIER},
        {kInsertVariable, "Pr\xC5\xAFtok", 0},
        {kRenameStation, "Memory", IDS_STATION_NAME_TAKEN},
        {kRenameStation, "Boiler", IDS_STATION_NAME_TAKEN}, // its own name too
        {kRenameStation, "BOILER", 0},                      // exact comparison
        {kRenameStation, "B,1", 0},                         // any text
        {kRenameDbs, "DB1", IDS_STATION_NAME_TAKEN},
        {kRenameDbs, "db2", 0},
        {kRenameVariable, "Temp", IDS_PMAKER_NAME_TAKEN},
        {kRenameVariable, "Level", IDS_PMAKER_NAME_TAKEN},
        {kRenameVariable, "9x", IDS_NOT_IDENTIFIER},
        {kRenameVariable, "LEVEL", 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.op) + " " + c.name);
        ScriptedSheet sheet;
        // The refused name, then a cancel.
        sheet.names = {std::string(c.name), std::nullopt};
        // Both pointers are fetched before the switch, because after an accepted rename the old
        // name may no longer find the object.
        CStation* boiler = sheet.Station("Boiler");
        CDbs* db1 = boiler->GetDbs(0);
        bool accepted = false;
        switch (c.op)
        {
        case kInsertStation:
            accepted = sheet.InsertStation(nullptr, nullptr) != nullptr && sheet.Station(c.name);
            break;
        case kInsertDbs:
            accepted = sheet.InsertDbs(nullptr, boiler, FALSE) != nullptr;
            break;
        case kInsertVariable:
            accepted = sheet.InsertPMaker(nullptr, db1, FALSE) != nullptr;
            break;
        case kRenameStation:
            sheet.RenameStation(boiler);
            // Comparing the name is not enough: renaming Boiler to Boiler is refused, yet the name
            // matches. The empty message list tells that row from an accepted one, and the same
            // holds for DB1 below.
            accepted = boiler->StationName == c.name && sheet.messages.empty();
            // Expected for refused rows too, so the notification follows a cancelled rename as
            // well as a completed one.
            EXPECT_EQ(sheet.notifications.back().first, CStationSheet::kStationRenamed);
            break;
        case kRenameDbs:
            sheet.RenameDbs(db1);
            accepted = db1->BufferName == c.name && sheet.messages.empty();
            EXPECT_EQ(sheet.notifications.back().first, CStationSheet::kDbsRenamed);
            break;
        case kRenameVariable:
            sheet.RenamePMaker(sheet.Variable("Level"));
            // The old name must be gone as well, since for the refused names Temp and Level a
            // variable of the wanted name exists in any case.
            accepted = sheet.Variable(c.name) != nullptr && sheet.Variable("Level") == nullptr;
            EXPECT_EQ(sheet.notifications.back().first, CStationSheet::kVariableRenamed);
            break;
        }
        EXPECT_EQ(accepted, c.refusal == 0);
        if (c.refusal)
        {
            // Fatal, because the next line reads messages[0].
            ASSERT_EQ(sheet.messages.size(), 1u);
            EXPECT_EQ(sheet.messages[0], c.refusal);
            // A rejected name is shown again, except a badly formed block name, which ends it.
            const bool endsAtOnce = c.op == kInsertDbs && c.refusal == IDS_BAD_STATION_NAME;
            // Two prompts are the first one and its repeat, which the queued std::nullopt cancels.
            // "D,3" stops after one prompt and leaves the cancel unused.
            EXPECT_EQ(sheet.shown.size(), endsAtOnce ? 1u : 2u);
            if (!endsAtOnce)
            {
                EXPECT_EQ(sheet.shown[1], c.name);
            }
        }
        else
        {
            EXPECT_TRUE(sheet.messages.empty());
        }
    }
}

TEST_F(StationSheetTest, APastedNameIsTakenWithoutAskingWhileFree)
{
    ScriptedSheet sheet;
    // The template stays the caller's object and the sheet takes copies: its name is changed to
    // "T,1" further down while Tank and Tank2 remain in the list.
    CStation templ;
    templ.StationName = "Tank";
    CStation* first = sheet.InsertStation(&templ, nullptr);
    EXPECT_TRUE(sheet.shown.empty());
    EXPECT_EQ(first->StationName, "Tank");
    // Taken: asked with the old name preset, no message.
    sheet.names = {std::string("Tank2")};
    sheet.InsertStation(&templ, nullptr);
    EXPECT_EQ(sheet.shown, std::vector<std::string>{"Tank"});
    EXPECT_TRUE(sheet.messages.empty());
    // A comma: said, then asked.
    templ.StationName = "T,1";
    sheet.names = {std::nullopt};
    // A cancelled insertion with a template returns the template itself and not null, so a caller
    // that passes one has to compare the result with it.
    EXPECT_EQ(sheet.InsertStation(&templ, nullptr), &templ);
    EXPECT_EQ(sheet.messages, std::vector<UINT>{IDS_BAD_STATION_NAME});
    EXPECT_EQ(sheet.StationNames(), (std::vector<std::string>{"Boiler", "Memory", "Tank", "Tank2"}));
}

TEST_F(StationSheetTest, AddressesAndTypesOfNewVariables)
{
    struct Case
    {
        const char* what;
        BYTE templateType; // 255: no template
        WORD templateOffset;
        BYTE templateBit;
        WORD expectedOffset;
        BYTE expectedBit;
        BYTE expectedType;
    };
    // The new address starts where the template ends. Whole-byte types add their size: 10 + 2 =
    // 12, 4 + 4 = 8. Bit types add their width to the bit number: 3 + 1 = 4, and 7 + 1 = 8 becomes
    // bit 0 of the next byte. When the sum is below 8 but the new variable would not fit behind
    // it, as with 5 + 2 = 7 for two bits, the offset moves on and bit number 7 is kept.
    const Case cases[] = {
        {"no template", 255, 0, 0, 0, 0, 1},
        {"16-bit at 10", 2, 10, 0, 12, 0, 2},
        {"32-bit at 4", 4, 4, 0, 8, 0, 4},
        {"byte at 3", 1, 3, 0, 4, 0, 1},
        {"1 bit at bit 3", 0, 6, 3, 6, 4, 0},
        {"1 bit at bit 7 goes to the next byte", 0, 6, 7, 7, 0, 0},
        {"2 bits at bit 2", 7, 6, 2, 6, 4, 7},
        {"2 bits at bit 6 go to the next byte", 7, 6, 6, 7, 0, 7},
        {"2 bits at bit 5 give bit 7 in the next byte", 7, 6, 5, 7, 7, 7},
        {"4 bits at bit 0", 8, 6, 0, 6, 4, 8},
        {"4 bits at bit 4 go to the next byte", 8, 6, 4, 7, 0, 8},
        {"4 bits at bit 1 give bit 5 in the next byte", 8, 6, 1, 7, 5, 8},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ScriptedSheet sheet;
        CDbs* db1 = sheet.Station("Boiler")->GetDbs(0);
        CPMakerConf* templ = nullptr;
        if (c.templateType != 255)
        {
            // Temp of this row's sheet serves as the template and is overwritten in place. Its
            // item name is filled in so that the empty one of the copy shows a real reset;
            // likewise its identifier 101 must come out as 0.
            templ = sheet.Variable("Temp");
            templ->PMakerType = c.templateType;
            templ->Offset = c.templateOffset;
            templ->Flags.PropBit = c.templateBit;
            templ->SetText(kDDEItemName, "item");
            sheet.names = {std::string("Copy")};
        }
        else
        {
            sheet.names = {std::string("New")};
        }
        CPMakerConf* inserted = sheet.InsertPMaker(templ, db1, FALSE);
        ASSERT_NE(inserted, nullptr);
        EXPECT_EQ(inserted->Offset, c.expectedOffset);
        EXPECT_EQ(inserted->Flags.PropBit, c.expectedBit);
        EXPECT_EQ(inserted->PMakerType, c.expectedType);
        EXPECT_STREQ(inserted->GetText(kDDEItemName), "");
        EXPECT_EQ(inserted->PMakerID, 0u);
        EXPECT_EQ(sheet.notifications.back().first,
                  templ ? CStationSheet::kVariableCopyInserted : CStationSheet::kVariableInserted);
        // The streamed messages[0] is evaluated on failure alone, when the list has an entry;
        // googletest skips the stream of a passing check. The rows stay inside the block, so no
        // growth is reported.
        EXPECT_TRUE(sheet.messages.empty()) << sheet.messages[0];
    }
}

TEST_F(StationSheetTest, AVariableBeyondTheBlockGrowsIt)
{
    ScriptedSheet sheet;
    CDbs* db1 = sheet.Station("Boiler")->GetDbs(0);
    CPMakerConf* temp = sheet.Variable("Temp");
    temp->Offset = 10; // a 32-bit variable at 10: the next one goes to 14 and needs 18 bytes
    sheet.names = {std::string("Next")};
    CPMakerConf* next = sheet.InsertPMaker(temp, db1, FALSE);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->Offset, 14);
    // The block grows to the end of the variable and no further: 14 + 4 = 18 here, and 0 + 1 = 1
    // for the empty block below.
    EXPECT_EQ(db1->BufferSize, 18);
    EXPECT_EQ(sheet.messages, std::vector<UINT>{IDS_BLOCK_SIZE_RAISED});

    // The first variable of an empty block starts at 0 as a byte.
    CDbs* db2 = sheet.Station("Boiler")->GetDbs(1);
    sheet.names = {std::string("First")};
    CPMakerConf* first = sheet.InsertPMaker(nullptr, db2, FALSE);
    EXPECT_EQ(first->PMakerType, 1);
    EXPECT_EQ(db2->BufferSize, 1);
}

// The type of an inserted variable comes from the station's kind and not from the template: V has
// type 2, and its copies get 128, 129, 127 or 254. The item name survives for the DDE and OPC
// servers and is cleared for the other two kinds.
TEST_F(StationSheetTest, DataTypesFollowTheStationsSystem)
{
    struct Case
    {
        int kind;
        BYTE type;
        bool keepsItem;
    };
    const Case cases[] = {{SysDescription::kDdeServer, 128, true},
                          {SysDescription::kProcessMemory, 129, false},
                          {SysDescription::kOpcServer, 127, true},
                          {SysDescription::kSystemValues, 254, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.kind);
        FakeDocument document;
        CStation* station = MakeStation("S", c.kind, "Server");
        CDbs* dbs = MakeDbs(station, "B", 0);
        MakeVariable(dbs, "V", 2, 0)->SetText(kDDEItemName, "item");
        document.stations.Add(station);
        LinkScope link(&document);
        ScriptedSheet sheet;
        sheet.names = {std::string("W")};
        // No block is passed; the template, which has an owner, is enough for the insertion to
        // succeed.
        CPMakerConf* copy = sheet.InsertPMaker(sheet.Variable("V"), nullptr, FALSE);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->PMakerType, c.type);
        EXPECT_STREQ(copy->GetText(kDDEItemName), c.keepsItem ? "item" : "");
    }
}

// Follows the two kinds of entry on the removed list. After No the variable object itself is moved
// there, detached from its block but otherwise whole, and is offered back later. After Yes a stub
// marked m_deleted remains, which hands its identifier to the next variable of that name without a
// question.
TEST_F(StationSheetTest, RemovedVariablesOfADatabaseProject)
{
    m_document.linked = TRUE;
    ScriptedSheet sheet;
    // No to the question: the whole variable is kept for later.
    sheet.answers[IDS_ASK_KEEP_REMOVED] = IDNO;
    CPMakerConf* level = sheet.Variable("Level");
    // An offset the plant did not give, so that reading 12 after the return proves the old
    // configuration came back.
    level->Offset = 12;
    sheet.DeletePMaker(level);
    ASSERT_EQ(sheet.m_removedVariables.GetSize(), 1);
    EXPECT_EQ(sheet.m_removedVariables.GetAt(0), level);
    EXPECT_FALSE(level->m_deleted);
    EXPECT_EQ(level->GetOwner(), nullptr);
    EXPECT_EQ(sheet.Variable("Level"), nullptr);

    // Inserting that name offers the kept configuration back with its identifier.
    sheet.messages.clear();
    sheet.names = {std::string("Level")};
    CDbs* db1 = sheet.Station("Boiler")->GetDbs(0);
    CPMakerConf* back = sheet.InsertPMaker(nullptr, db1, FALSE);
    // No answer is scripted for this question, and the variable still returns, so the scripted
    // sheet's default accepts.
    EXPECT_EQ(sheet.messages, std::vector<UINT>{IDS_ASK_TAKE_BACK_REMOVED});
    EXPECT_EQ(sheet.arguments.back(), "Level");
    EXPECT_EQ(back, level);
    EXPECT_EQ(back->PMakerID, 102u);
    EXPECT_EQ(back->Offset, 12);
    EXPECT_TRUE(back->m_knownToDatabase);
    EXPECT_EQ(back->GetOwner(), db1);
    EXPECT_EQ(sheet.m_removedVariables.GetSize(), 0);

    // Yes to the question: a stub with the name and identifier; a new variable of that name
    // takes the identifier and is known to the database.
    sheet.answers[IDS_ASK_KEEP_REMOVED] = IDYES;
    sheet.DeletePMaker(sheet.Variable("Temp"));
    ASSERT_EQ(sheet.m_removedVariables.GetSize(), 1);
    auto* stub = static_cast<CPMakerConf*>(sheet.m_removedVariables.GetAt(0));
    EXPECT_TRUE(stub->m_deleted);
    EXPECT_STREQ(stub->GetNameText(), "Temp");
    EXPECT_EQ(stub->PMakerID, 101u);
    sheet.messages.clear();
    sheet.names = {std::string("Temp")};
    CPMakerConf* temp = sheet.InsertPMaker(nullptr, db1, FALSE);
    EXPECT_TRUE(sheet.messages.empty()); // a stub is not offered
    // The stub had 101 and has left the list, so the identifier is not held twice.
    EXPECT_EQ(temp->PMakerID, 101u);
    EXPECT_TRUE(temp->m_knownToDatabase);
    EXPECT_EQ(sheet.m_removedVariables.GetSize(), 0);
}

TEST_F(StationSheetTest, RenamingOntoARemovedName)
{
    m_document.linked = TRUE;
    CPMakerConf* kept = new CPMakerConf;
    kept->SetText(kPMakerName, "Flow");
    kept->PMakerID = 500;
    m_document.removed.Add(kept);
    ScriptedSheet sheet;
    // No: the entry goes back to the end of the list, nothing renamed.
    sheet.answers[IDS_ASK_RENAME_TO_REMOVED] = IDNO;
    sheet.names = {std::string("Flow")};
    sheet.RenamePMaker(sheet.Variable("Level"));
    EXPECT_EQ(sheet.messages, std::vector<UINT>{IDS_ASK_RENAME_TO_REMOVED});
    EXPECT_NE(sheet.Variable("Level"), nullptr);
    ASSERT_EQ(sheet.m_removedVariables.GetSize(), 1);
    EXPECT_TRUE(static_cast<CPMakerConf*>(sheet.m_removedVariables.GetAt(0))->m_knownToDatabase);

    // Yes: the old name leaves a stub, the variable takes the entry's identifier.
    sheet.answers[IDS_ASK_RENAME_TO_REMOVED] = IDYES;
    sheet.names = {std::string("Flow")};
    CPMakerConf* level = sheet.Variable("Level");
    sheet.RenamePMaker(level);
    EXPECT_STREQ(level->GetNameText(), "Flow");
    EXPECT_EQ(level->PMakerID, 500u);
    EXPECT_TRUE(level->m_knownToDatabase);
    // Still one entry: Flow's left the list and Level's stub came in. The identifiers change hands
    // with the names, 500 to the variable and 102 to the stub.
    ASSERT_EQ(sheet.m_removedVariables.GetSize(), 1);
    auto* stub = static_cast<CPMakerConf*>(sheet.m_removedVariables.GetAt(0));
    EXPECT_STREQ(stub->GetNameText(), "Level");
    EXPECT_EQ(stub->PMakerID, 102u);
    EXPECT_TRUE(stub->m_deleted);

    // A rename to a fresh name leaves a stub and clears the identifier.
    sheet.names = {std::string("Flow2")};
    sheet.RenamePMaker(level);
    // The variable was called Flow and had 500 by now. Under a name the removed list does not know
    // it has no identifier to take over, and 0 stands for none.
    EXPECT_EQ(level->PMakerID, 0u);
    EXPECT_EQ(sheet.m_removedVariables.GetSize(), 2);
}

TEST_F(StationSheetTest, WithoutTheDatabaseNothingIsKept)
{
    ScriptedSheet sheet;
    sheet.DeletePMaker(sheet.Variable("Temp"));
    sheet.names = {std::string("X")};
    sheet.RenamePMaker(sheet.Variable("Level"));
    EXPECT_EQ(sheet.m_removedVariables.GetSize(), 0);
    EXPECT_TRUE(sheet.messages.empty());
    // In contrast to the linked project, the rename keeps identifier 102 on the variable, and no
    // stub is left to carry it.
    EXPECT_EQ(sheet.Variable("X")->PMakerID, 102u);
}

TEST_F(StationSheetTest, TheKeepQuestionIsAskedOncePerOperation)
{
    m_document.linked = TRUE;
    ScriptedSheet sheet;
    sheet.answers[IDS_ASK_KEEP_REMOVED] = IDNO;
    // A block: asked at its first variable with an identifier.
    sheet.DeleteDbs(sheet.Station("Boiler")->GetDbs(0));
    EXPECT_EQ(sheet.messages, (std::vector<UINT>{IDS_ASK_DELETE_DBS, IDS_ASK_KEEP_REMOVED}));
    EXPECT_EQ(sheet.m_removedVariables.GetSize(), 3);
    EXPECT_EQ(sheet.beeps, 1);
    // A station: asked once at the start, even when none of its variables has an identifier.
    sheet.messages.clear();
    sheet.DeleteStation(sheet.Station("Boiler"));
    // DB1 is already gone, so Boiler has just the empty DB2 left and the question comes with no
    // variable to apply it to. The beep count below runs over both deletions.
    EXPECT_EQ(sheet.messages, (std::vector<UINT>{IDS_ASK_DELETE_STATION, IDS_ASK_KEEP_REMOVED}));
    EXPECT_EQ(sheet.beeps, 2);
    EXPECT_EQ(sheet.Station("Boiler"), nullptr);
}

TEST_F(StationSheetTest, DeletingAVariableClearsReferencesToItButABlockDoesNot)
{
    ScriptedSheet sheet;
    CPMakerConf* setpoint = sheet.Variable("Setpoint");
    // Setpoint is made to name Level in three places: as archive master, as low limit and as
    // minimum input. "Levelx" merely begins with that name and has to survive, which shows that
    // whole names are compared.
    setpoint->Flags.Dependent = 1;
    auto* archive = new CPMArchComplex;
    archive->MasterPmName = "Level";
    setpoint->SetArchive(archive);
    setpoint->SetText(kLoName, "Level");
    setpoint->SetText(kMinInputName, "Level");
    setpoint->SetText(kTimePmakerName, "Levelx");
    sheet.DeletePMaker(sheet.Variable("Level"));
    EXPECT_STREQ(setpoint->GetText(kLoName), "");
    EXPECT_STREQ(setpoint->GetText(kMinInputName), "");
    EXPECT_STREQ(setpoint->GetText(kTimePmakerName), "Levelx");
    ASSERT_NE(setpoint->GetArchive(), nullptr);
    EXPECT_EQ(static_cast<CPMArchComplex*>(setpoint->GetArchive())->MasterPmName, "");
    // kVariableRemoving has to be the first notification, ahead of whatever else the deletion
    // reports.
    EXPECT_EQ(sheet.notifications.front().first, CStationSheet::kVariableRemoving);

    // The whole block with Temp in it: the references to Temp stay.
    sheet.DeleteDbs(sheet.Station("Boiler")->GetDbs(0));
    EXPECT_STREQ(setpoint->GetText(kHiName), "Temp");
    EXPECT_STREQ(setpoint->GetText(kValidPMakerName), "Temp");

    // A refusal while the browse dialog is open.
    sheet.messages.clear();
    sheet.m_pBrowseDialog = reinterpret_cast<CBrowseDialog*>(&sheet); // only its presence counts
    sheet.DeletePMaker(setpoint);
    sheet.DeleteStation(sheet.Station("Memory"));
    // This pointer does not refer to a dialog, so it must be cleared before the sheet does
    // anything else, its destruction included.
    sheet.m_pBrowseDialog = nullptr;
    EXPECT_EQ(sheet.messages, (std::vector<UINT>{IDS_BROWSE_DIALOG_OPEN, IDS_BROWSE_DIALOG_OPEN}));
    EXPECT_NE(sheet.Variable("Setpoint"), nullptr);
}

TEST_F(StationSheetTest, SortsAreStable)
{
    ScriptedSheet sheet;
    CDbs* db1 = sheet.Station("Boiler")->GetDbs(0);
    sheet.m_bSortVariablesByAddress = TRUE;
    sheet.names = {std::string("Alpha"), std::string("beta"), std::string("Beta_")};
    CPMakerConf* alpha = sheet.InsertPMaker(nullptr, db1, FALSE); // offset 0
    alpha->Flags.PropBit = 0;
    CStationSheet::SortPMakersByAddress(db1->GetVariableArray());
    // Alpha and Temp both begin at offset 0, so the address alone does not order them; the
    // expected list depends on how the sort treats a tie.
    EXPECT_EQ(ScriptedSheet::VariableNames(db1),
              (std::vector<std::string>{"Alpha", "Temp", "Level", "Pump"}));
    sheet.m_bSortVariablesByAddress = FALSE;
    CStationSheet::SortByName(db1->GetVariableArray());
    EXPECT_EQ(ScriptedSheet::VariableNames(db1),
              (std::vector<std::string>{"Alpha", "Level", "Pump", "Temp"}));

    // Stations by system kind, then by name without regard to case; the root stays first.
    sheet.names = {std::string("aux"), std::string("Zeta")};
    // The new stations share the existing kinds: aux takes Memory's, Zeta takes Boiler's. The kind
    // outranks the name, so Zeta precedes aux in the first sort. Within the process memory kind
    // aux precedes Memory, although a lower-case a follows M in a byte comparison.
    sheet.InsertStation(nullptr, sheet.Station("Memory")->GetDescription());
    sheet.InsertStation(nullptr, sheet.Station("Boiler")->GetDescription());
    CStationSheet::SortStationsBySystem(sheet.m_stations);
    EXPECT_EQ(sheet.StationNames(), (std::vector<std::string>{"Boiler", "Zeta", "aux", "Memory"}));
    // The root lies in the array being sorted, and its name Configuration would fall between
    // Boiler and Memory. Stations are counted from index 1, so the sorts have to leave it at 0.
    EXPECT_TRUE(sheet.m_stations.GetAt(0)->IsKindOf(RUNTIME_CLASS(CRoot)));
    CStationSheet::SortByName(sheet.m_stations);
    EXPECT_EQ(sheet.StationNames(), (std::vector<std::string>{"aux", "Boiler", "Memory", "Zeta"}));
}

TEST_F(StationSheetTest, ASystemOfAnotherKindResetsTypesAndSizes)
{
    ScriptedSheet sheet;
    CStation* boiler = sheet.Station("Boiler");
    boiler->GetDescription()->SetNetworkOption(0, TRUE);
    SysDescription opc(SysDescription::kOpcServer);
    opc.SetKind(SysDescription::kOpcServer);
    opc.SetName("PLC1");
    // Asked once: the kind changes.
    EXPECT_EQ(sheet.ApplySysDescription(&opc, boiler, FALSE), 1);
    EXPECT_EQ(sheet.messages, std::vector<UINT>{IDS_SERVER_KIND_CHANGES});
    EXPECT_EQ(boiler->GetDescription()->GetKind(), SysDescription::kOpcServer);
    // The byte size of the old block has no use on an OPC server, so it drops to 0, and Temp gets
    // the type that new variables of that kind receive.
    EXPECT_EQ(boiler->GetDbs(0)->BufferSize, 0);
    EXPECT_EQ(sheet.Variable("Temp")->PMakerType, 127);

    // A new station on a connection another station uses: asked, and no keeps it out.
    sheet.messages.clear();
    sheet.answers[IDS_SERVER_USED_BY_OTHER] = IDNO;
    sheet.names = {std::string("Second")};
    // Boiler has been on the connection PLC1 since the call above, which makes this insertion a
    // second user of it.
    CStation* none = sheet.InsertStation(nullptr, &opc);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(sheet.messages, std::vector<UINT>{IDS_SERVER_USED_BY_OTHER});
    EXPECT_EQ(sheet.Station("Second"), nullptr);
}

TEST_F(StationSheetTest, ObjectsCountsIdentifiersAndNames)
{
    ScriptedSheet sheet;
    // -1 stands for no particular kind. The root is not counted: m_stations has three entries, the
    // count is 2.
    const auto all = sheet.CountObjects(-1);
    EXPECT_EQ(all.stations, 2);
    EXPECT_EQ(all.blocks, 3);
    EXPECT_EQ(all.variables, 4);
    const auto memory = sheet.CountObjects(SysDescription::kProcessMemory);
    EXPECT_EQ(memory.stations, 1);
    EXPECT_EQ(memory.variables, 1);
    // 0 is not accepted as an identifier at all. The second argument is the variable left out of
    // the search, so 101 is taken by Temp but free for Temp itself.
    EXPECT_FALSE(sheet.IsPMakerIDFree(0, nullptr));
    EXPECT_FALSE(sheet.IsPMakerIDFree(101, nullptr));
    EXPECT_TRUE(sheet.IsPMakerIDFree(101, sheet.Variable("Temp")));
    EXPECT_TRUE(sheet.IsPMakerIDFree(999, nullptr));
    EXPECT_TRUE(sheet.IsPMakerNameUsed("Pump"));
    EXPECT_FALSE(sheet.IsPMakerNameUsed("pump"));
}

TEST_F(StationSheetTest, ABlockInsertedAsACopyGivesItsVariablesNamesOfTheirOwn)
{
    ScriptedSheet sheet;
    CDbs* db1 = sheet.Station("Boiler")->GetDbs(0);
    // The block's name, then one new name per variable (the old ones are all taken).
    sheet.names = {std::string("DB9"), std::string("Temp9"), std::string("Level9"), std::string("Pump9")};
    // No station is given, so the copy goes to the station of the source block. The name prompts
    // run in the source's order, Temp, Level, Pump, whereas the copy lists its variables by name.
    CDbs* copy = sheet.InsertDbs(db1, nullptr, TRUE);
    ASSERT_NE(copy, db1);
    EXPECT_EQ(copy->GetOwner(), sheet.Station("Boiler"));
    EXPECT_EQ(ScriptedSheet::VariableNames(copy), (std::vector<std::string>{"Level9", "Pump9", "Temp9"}));
    // Addresses and identifiers as in the source block.
    EXPECT_EQ(sheet.Variable("Pump9")->Offset, 6);
    EXPECT_EQ(sheet.Variable("Pump9")->Flags.PropBit, 3);
    EXPECT_EQ(sheet.Variable("Temp9")->PMakerID, 101u);
    EXPECT_EQ(ScriptedSheet::VariableNames(db1), (std::vector<std::string>{"Temp", "Level", "Pump"}));
}

TEST_F(StationSheetTest, PageSetsFollowTheNodeKind)
{
    ScriptedSheet sheet;
    CPMakerConf* temp = sheet.Variable("Temp");
    CPMakerConf* text = sheet.Variable("Level");
    text->ChangeValueType(kValueText);
    sheet.m_nCurKind = 0; // as the panel leaves it after filling the tree

    sheet.OnSelectObject(sheet.Station("Boiler"));
    EXPECT_EQ(sheet.GetPageCount(), 2);
    EXPECT_EQ(sheet.GetPage(0), &sheet.m_stationPage);
    EXPECT_EQ(sheet.m_pCurStation, sheet.Station("Boiler"));
    EXPECT_EQ(sheet.m_pCurDbs, nullptr);

    sheet.OnSelectObject(sheet.Station("Boiler")->GetDbs(0));
    EXPECT_EQ(sheet.GetPageCount(), 1);
    EXPECT_EQ(sheet.GetPage(0), &sheet.m_dbsPage);

    // A numeric variable on its access page, then a text variable: four pages, access third.
    sheet.m_nRememberedPage[3] = 5;
    sheet.OnSelectObject(temp);
    EXPECT_EQ(sheet.GetPageCount(), 9);
    EXPECT_EQ(sheet.GetActiveIndex(), 5);
    sheet.OnSelectObject(text);
    ASSERT_EQ(sheet.GetPageCount(), 4);
    EXPECT_EQ(sheet.GetPage(3), &sheet.m_pmAcsPage);
    EXPECT_EQ(sheet.GetActiveIndex(), 3);
    // The memory keeps the number from the full set while the reduced set shows position 3.
    // Storing 3 instead would open the physical limits page when a numeric variable is selected
    // next.
    EXPECT_EQ(sheet.m_nRememberedPage[3], 5);
    // Limits (4) have no page in the reduced set: the type page.
    sheet.m_nRememberedPage[3] = 4;
    sheet.OnSelectObject(temp);
    EXPECT_EQ(sheet.GetPageCount(), 9);
    EXPECT_EQ(sheet.GetActiveIndex(), 4);
    sheet.OnSelectObject(text);
    EXPECT_EQ(sheet.GetActiveIndex(), 0);
    EXPECT_EQ(sheet.m_pCurDbs, text->GetOwner());

    sheet.OnSelectObject(sheet.GetRoot());
    EXPECT_EQ(sheet.GetPageCount(), 1);
    EXPECT_EQ(sheet.GetPage(0), &sheet.m_stEditPage);
    // Together with the selections above the mapping is: 2 stays 2, 5 becomes 3, and 4 and 8 have
    // no counterpart and give 0.
    EXPECT_EQ(CStationSheet::MapToReducedSet(2), 2);
    EXPECT_EQ(CStationSheet::MapToReducedSet(8), 0);
}

// The station list, station and data block pages on the real sheet: typed text reaches the
// copies when the field loses the focus, clicks change them at once, and each page shows and
// enables its controls by the station's system kind.
#include "tests/korvo/engineering/StationSheetFixture.h"
#include "tests/korvo/engineering/StationSheetPageInput.h"

#include "korvo/comm/AllBrowseDlg.h"
#include "korvo/engineering/KorvoMultiTab.h"
#include "korvo/engineering/SystemSettings.h"
#include "korvo/model/MainFrameState.h"
#include "korvo/model/PMArchSimple.h"
#include "korvo/model/Root.h"

#include "lang/ids/Engineering.h"

#include "platform/base/Registry.h"

#include "platform/ui/ComboBox.h"
#include "platform/ui/InputSimulation.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/TreeCtrl.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"

#include "tests/support/ModalSteps.h"
#include "tests/support/Screenshot.h"

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

using namespace korvo::test;

namespace
{
// Returns a new description; the callers here add it straight to the document's server list. With
// the default of one variant, the station page offers neither a variant number nor automatic
// switching.
SysDescription* MakeDescription(const char* name, int kind, int variants = 1)
{
    auto* description = new SysDescription(kind);
    description->SetKind(kind);
    description->SetName(name);
    description->SetVariantCount(variants);
    return description;
}

// Most checks compare two things: the sheet's copy of an object and the text or state of the
// control that edits it. The objects in m_document are prepared before the sheet opens, and the
// steps then work on the copies found by name.
class StationSheetPagesTest : public testing::Test
{
protected:
    void SetUp() override
    {
        LoadEnglishLanguageLibrary();
        // The plant's first station is Boiler; several tests take it by index 0 to prepare it
        // before the sheet opens.
        MakePlant(m_document);
        // The order of these three is the order in the pages' combo boxes: index 0 is PLC1, 1 is
        // OPC1 and 2 is DDE1. Tests choose by these indexes.
        m_document.servers.Add(MakeDescription("PLC1", SysDescription::kBlockServer));
        m_document.servers.Add(MakeDescription("OPC1", SysDescription::kOpcServer));
        m_document.servers.Add(MakeDescription("DDE1", SysDescription::kDdeServer));
    }

    // Runs the steps on the open sheet, then cancels it.
    void WithSheet(const std::function<void(ScriptedSheet&)>& body)
    {
        ScriptedSheet sheet;
        ModalSteps steps;
        // The body runs inside the sheet's modal loop. A fatal assertion in it returns from the
        // body only, so the cancel below is still sent and DoModal returns.
        steps.Add([&] {
            ASSERT_NE(sheet.m_pPanel, nullptr);
            body(sheet);
            sheet.m_pPanel->SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        });
        EXPECT_EQ(sheet.DoModal(), IDCANCEL);
        // Catches a step that never ran, whose expectations would otherwise be skipped in silence.
        EXPECT_TRUE(steps.Done());
    }

    // Takes an object of the open sheet, since its address is the key of the tree item; an
    // original from m_document would be a different address. Selecting also brings up the page for
    // that kind of object.
    static void Select(ScriptedSheet& sheet, CComStaDbsPmk* object)
    {
        sheet.m_pPanel->GetTree().SelectObjectItem(reinterpret_cast<DWORD_PTR>(object), TRUE);
        sheet.m_pPanel->GetTree().SetCurrentItem(reinterpret_cast<DWORD_PTR>(object));
    }
    // Types into an edit and leaves it, as the user does.
    static void Type(CWnd* page, int id, const char* text) { korvo::test::TypeIntoPage(page, id, text); }
    // The helper insists on an enabled button. When that fails, only the helper ends; the test
    // goes on with its next line.
    static void Click(CWnd* page, int id) { korvo::test::ClickOnPage(page, id); }
    static std::string Text(CWnd* page, int id) { return korvo::test::PageText(page, id); }
    // IsWindowVisible also needs every parent window to be visible, so this is true only while the
    // page itself is the one shown.
    static bool Shown(CWnd* page, int id) { return page->GetDlgItem(id)->IsWindowVisible(); }
    static bool Enabled(CWnd* page, int id) { return page->GetDlgItem(id)->IsWindowEnabled(); }
    static void Picture(ScriptedSheet& sheet, const char* name)
    {
        SaveScreenshot(sheet.m_hWnd, name);
        // A second copy of the picture is written only when this environment variable names a
        // folder.
        if (const char* folder = std::getenv("KORVO_PAGES_PNG_DIR"))
            SaveWindowToPng(sheet.m_hWnd, SystemPath(std::string(folder) + "/" + name));
    }

    FakeDocument m_document;
    // Comes after m_document so that it is destroyed first, while the document it points to still
    // exists.
    LinkScope m_link{&m_document};
};
} // namespace

// Goes through the station list page: the counts under each filter, a new station with the chosen
// description, and the two sort orders. The inserted station also changes a count checked earlier,
// which ties the parts together.
TEST_F(StationSheetPagesTest, StationListCountsInsertsAndSorts)
{
    WithSheet([&](ScriptedSheet& sheet) {
        CStEditPage& page = sheet.m_stEditPage;
        ASSERT_EQ(sheet.GetActivePage(), &page);
        Picture(sheet, "page_667_stations.png");
        EXPECT_FALSE(Enabled(&page, IDC_STATION_PASTE_ROOT)); // nothing copied
        // Filter → stations, blocks, variables of the plant (Boiler: block server, two blocks,
        // three variables; Memory: process memory, one block, one variable).
        struct Row
        {
            int radio;
            const char* stations;
            const char* blocks;
            const char* variables;
        };
        // The last row is the sum of the two stations: 1 + 1 stations, 2 + 1 blocks and 3 + 1
        // variables. The third filter finds nothing as yet and counts one station once Mixer, an
        // OPC server, is inserted.
        const Row rows[] = {{2619, "1", "2", "3"},
                            {2621, "1", "1", "1"},
                            {IDC_STAT_KIND4, "0", "0", "0"},
                            {IDC_STAT_ALL, "2", "3", "4"}};
        for (const Row& row : rows)
        {
            Click(&page, row.radio);
            EXPECT_EQ(Text(&page, IDC_STAT_STATIONS), row.stations) << row.radio;
            EXPECT_EQ(Text(&page, IDC_STAT_BLOCKS), row.blocks) << row.radio;
            EXPECT_EQ(Text(&page, IDC_STAT_VARIABLES), row.variables) << row.radio;
        }

        // A new station with the description chosen in the combo.
        auto* combo = static_cast<CComboBox*>(page.GetDlgItem(IDC_STATION_SYSTEMS));
        ASSERT_EQ(combo->GetCount(), 3);
        // SetCurSel does not send CBN_SELCHANGE, so the page would not learn of the choice; the
        // message is sent by hand.
        combo->SetCurSel(1);
        page.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_STATION_SYSTEMS, CBN_SELCHANGE),
                         reinterpret_cast<LPARAM>(combo->m_hWnd));
        // Queued before the click, because the insert asks for the name while the click is still
        // being handled.
        sheet.names.push_back(std::string("Mixer"));
        Click(&page, IDC_STATION_INSERT);
        ASSERT_NE(sheet.Station("Mixer"), nullptr);
        EXPECT_EQ(sheet.Station("Mixer")->GetDescription()->GetKind(), SysDescription::kOpcServer);
        // Selecting the root returns to the station list, so the next checks see its controls
        // again.
        Select(sheet, sheet.GetRoot());
        EXPECT_EQ(combo->GetCurSel(), 1); // the sheet remembers the choice
        Click(&page, IDC_STAT_KIND4);
        EXPECT_EQ(Text(&page, IDC_STAT_STATIONS), "1");

        // Cleared so that the comparison below sees just the two sort clicks. The parameter is the
        // new state, 1 for sorting by system and 0 for sorting by name.
        sheet.notifications.clear();
        Click(&page, IDC_SORT_STATIONS_BY_SYSTEM);
        EXPECT_TRUE(sheet.m_bSortStationsBySystem);
        Click(&page, IDC_SORT_STATIONS_BY_NAME);
        EXPECT_FALSE(sheet.m_bSortStationsBySystem);
        EXPECT_EQ(sheet.notifications,
                  (std::vector<std::pair<int, LPARAM>>{{CStationSheet::kSortStationsSwitched, 1},
                                                       {CStationSheet::kSortStationsSwitched, 0}}));
    });
}

// Typing a size goes through the page and back: the number is limited to 16 bits, then raised to
// the end of the block's last variable if it is too small. The field has to show the size that was
// kept, and a message appears only when the size was raised.
TEST_F(StationSheetPagesTest, DataBlockSizeKeepsRoomForItsVariables)
{
    // One block per row, holding one variable; the size typed, the size kept, message 10229.
    struct Row
    {
        BYTE type;
        WORD offset;
        BYTE bit;
        const char* typed;
        WORD size;
        bool message;
    };
    // The smallest size is the byte offset plus the bytes the value touches. Two bits from bit 7
    // need 7 + 2 = 9 bits, so two bytes, and 2 + 2 = 4. Four bits from bit 4 need 8 bits, so one
    // byte, and 2 + 1 = 3. Text that is no number leaves the 40 the block was made with, and 70000
    // is cut to 65535 without a message.
    const Row rows[] = {
        {4, 8, 0, "10", 12, true},   // a 32-bit value at 8 ends at 12
        {4, 8, 0, "12", 12, false},  // exactly its end
        {0, 3, 7, "3", 4, true},     // a bit counts its own byte
        {7, 2, 7, "3", 4, true},     // two bits from bit 7 reach into the next byte
        {8, 2, 4, "3", 3, false},    // four bits from bit 4 stay in their byte
        {1, 5, 0, "abc", 40, false}, // not a number: refused
        {1, 5, 0, "70000", 65535, false},
    };
    // The blocks go into the document before the sheet opens, so that its copies contain them.
    CStation* station = static_cast<CStation*>(m_document.stations.GetAt(0));
    for (size_t i = 0; i < std::size(rows); ++i)
    {
        CDbs* dbs = MakeDbs(station, ("R" + std::to_string(i)).c_str(), 40);
        MakeVariable(dbs, ("V" + std::to_string(i)).c_str(), rows[i].type, rows[i].offset, rows[i].bit);
    }
    WithSheet([&](ScriptedSheet& sheet) {
        CStation* boiler = sheet.Station("Boiler");
        for (size_t i = 0; i < std::size(rows); ++i)
        {
            // Looked up by name and not by index, because Boiler already has blocks of its own
            // ahead of these.
            CDbs* dbs = nullptr;
            for (int b = 0; b < boiler->GetDbsCount(); ++b)
                if (boiler->GetDbs(b)->BufferName == ("R" + std::to_string(i)).c_str())
                    dbs = boiler->GetDbs(b);
            ASSERT_NE(dbs, nullptr);
            Select(sheet, dbs);
            ASSERT_EQ(sheet.GetActivePage(), &sheet.m_dbsPage);
            // Messages pile up over the whole run, so each row starts with an empty list.
            sheet.messages.clear();
            Type(&sheet.m_dbsPage, IDC_DBS_SIZE, rows[i].typed);
            EXPECT_EQ(dbs->BufferSize, rows[i].size) << i;
            // Compared with the stored size and not the typed text, as the page has to write a
            // corrected size back into the field.
            EXPECT_EQ(Text(&sheet.m_dbsPage, IDC_DBS_SIZE), std::to_string(rows[i].size)) << i;
            EXPECT_EQ(sheet.messages,
                      rows[i].message ? std::vector<UINT>{IDS_BLOCK_SIZE_RAISED} : std::vector<UINT>{})
                << i;
        }
    });
}

// Visits one block of each of the four station kinds on the same page. The same controls change
// their meaning or are hidden, disabled or emptied, so the order of the selections also checks
// that nothing stays behind from the block before.
TEST_F(StationSheetPagesTest, DataBlockFieldsByStationKind)
{
    CStation* opc = MakeStation("Line", SysDescription::kOpcServer, "OPC1");
    CDbs* group = MakeDbs(opc, "G1", 0);
    // 0.25 is exact in binary, as is the 1.5 typed later, so the texts compared below carry no
    // rounding.
    group->Hysterezis = 0.25f;
    m_document.stations.Add(opc);
    CStation* dde = MakeStation("Peer", SysDescription::kDdeServer, "DDE1");
    MakeDbs(dde, "T1", 0);
    m_document.stations.Add(dde);
    WithSheet([&](ScriptedSheet& sheet) {
        CDbsPage& page = sheet.m_dbsPage;
        // Block server: size, attributes, period, expiry and the sort.
        CDbs* db1 = sheet.Station("Boiler")->GetDbs(0);
        // Set on the copy before the selection, since the page fills its controls when the block
        // is selected.
        db1->ExpireTime = CDbs::kExpireNever;
        Select(sheet, db1);
        Picture(sheet, "page_659_block_server.png");
        EXPECT_TRUE(Shown(&page, IDC_DBS_ATTR1));
        EXPECT_FALSE(Shown(&page, IDC_DBS_CONVERT_BOOL));
        EXPECT_FALSE(Enabled(&page, IDC_DBS_EXPIRE_VALUE));
        // The attributes are 16-bit without a sign: 70000 is cut to 65535 and -3 is raised to 0.
        Type(&page, IDC_DBS_ATTR2, "70000");
        EXPECT_EQ(db1->BuffAttr2, 65535);
        Type(&page, IDC_DBS_ATTR1, "-3");
        EXPECT_EQ(db1->BuffAttr1, 0);
        EXPECT_EQ(Text(&page, IDC_DBS_ATTR1), "0");
        Type(&page, IDC_DBS_PERIOD, "250");
        EXPECT_EQ(db1->Period, 250u);
        EXPECT_TRUE(Enabled(&page, IDC_DBS_PERIOD));
        // Expiry: "time" on a block that never expires starts at 1.
        Click(&page, IDC_DBS_EXPIRE_TIME);
        EXPECT_EQ(db1->ExpireTime, 1);
        EXPECT_TRUE(Enabled(&page, IDC_DBS_EXPIRE_VALUE));
        Type(&page, IDC_DBS_EXPIRE_VALUE, "500");
        EXPECT_EQ(db1->ExpireTime, 500);
        // Only a block that never expires starts at 1. Pressing the button again on a timed block
        // must leave the 500 alone.
        Click(&page, IDC_DBS_EXPIRE_TIME);
        EXPECT_EQ(db1->ExpireTime, 500);
        // Expiring at once is stored as the time 0, which is why the value field is disabled
        // again.
        Click(&page, IDC_DBS_EXPIRE_NOW);
        EXPECT_EQ(db1->ExpireTime, 0);
        EXPECT_FALSE(Enabled(&page, IDC_DBS_EXPIRE_VALUE));
        Click(&page, IDC_DBS_EXPIRE_NEVER);
        EXPECT_EQ(db1->ExpireTime, CDbs::kExpireNever);
        Click(&page, IDC_SORT_VARIABLES_BY_ADDRESS);
        EXPECT_TRUE(sheet.m_bSortVariablesByAddress);
        // The list was not cleared in this test, so only the latest entry is compared.
        EXPECT_EQ(sheet.notifications.back(),
                  (std::pair<int, LPARAM>{CStationSheet::kSortVariablesSwitched, 1}));

        // OPC server: the dead band as "%g", the boolean conversion, no attributes.
        CDbs* g1 = sheet.Station("Line")->GetDbs(0);
        Select(sheet, g1);
        Picture(sheet, "page_659_opc.png");
        EXPECT_EQ(Text(&page, IDC_DBS_SIZE), "0.25");
        EXPECT_FALSE(Shown(&page, IDC_DBS_ATTR1));
        EXPECT_FALSE(Shown(&page, IDC_DBS_ATTR_LABEL2));
        EXPECT_TRUE(Shown(&page, IDC_DBS_CONVERT_BOOL));
        EXPECT_FALSE(Enabled(&page, IDC_SORT_VARIABLES_BY_NAME));
        // On an OPC block the size field edits the dead band Hysterezis, and so takes a fraction.
        Type(&page, IDC_DBS_SIZE, "1.5");
        EXPECT_FLOAT_EQ(g1->Hysterezis, 1.5f);
        // A text that is no number is refused: the stored value stays, and the field goes back to
        // showing it.
        Type(&page, IDC_DBS_SIZE, "x");
        EXPECT_FLOAT_EQ(g1->Hysterezis, 1.5f);
        EXPECT_EQ(Text(&page, IDC_DBS_SIZE), "1.5");
        // Two clicks set and clear the flag, so both directions are checked and the block ends as
        // it began.
        Click(&page, IDC_DBS_CONVERT_BOOL);
        EXPECT_TRUE(g1->BlockFlags & CDbs::kConvert_VT_BOOL);
        Click(&page, IDC_DBS_CONVERT_BOOL);
        EXPECT_FALSE(g1->BlockFlags & CDbs::kConvert_VT_BOOL);
        // The group's update rate.
        Type(&page, IDC_DBS_PERIOD, "1000");
        EXPECT_EQ(g1->Period, 1000u);

        // DDE server: items are advised, not read at a period; the values still expire.
        Select(sheet, sheet.Station("Peer")->GetDbs(0));
        EXPECT_FALSE(Enabled(&page, IDC_DBS_PERIOD));
        // The disabled field shows 0 and not the 250 or 1000 typed for the blocks before.
        EXPECT_EQ(Text(&page, IDC_DBS_PERIOD), "0");
        EXPECT_TRUE(Enabled(&page, IDC_DBS_EXPIRE_TIME));

        // Process memory: no size, no expiry, nothing checked.
        Select(sheet, sheet.Station("Memory")->GetDbs(0));
        for (int id : {IDC_DBS_SIZE, IDC_DBS_ATTR1, IDC_DBS_PERIOD, IDC_DBS_EXPIRE_NEVER, IDC_DBS_EXPIRE_NOW,
                       IDC_DBS_EXPIRE_TIME, IDC_DBS_EXPIRE_VALUE})
            EXPECT_FALSE(Enabled(&page, id)) << id;
        // None of the three expiry buttons may be checked. One left over from the block shown
        // before would look like a setting of this block.
        for (int id : {IDC_DBS_EXPIRE_NEVER, IDC_DBS_EXPIRE_NOW, IDC_DBS_EXPIRE_TIME})
            EXPECT_EQ(page.IsDlgButtonChecked(id), 0u) << id;
        EXPECT_EQ(Text(&page, IDC_DBS_EXPIRE_VALUE), "");
    });
}

// Runs the block commands one after another on the same station, each building on the last: the
// block gains a variable, is copied with it, and the copy is renamed and deleted.
TEST_F(StationSheetPagesTest, DataBlockCommandsEditTheCopies)
{
    WithSheet([&](ScriptedSheet& sheet) {
        CDbsPage& page = sheet.m_dbsPage;
        CStation* boiler = sheet.Station("Boiler");
        CDbs* db1 = boiler->GetDbs(0);
        Select(sheet, db1);
        sheet.names.push_back(std::string("Flow"));
        Click(&page, IDC_DBS_NEW_VARIABLE);
        EXPECT_NE(sheet.Variable("Flow"), nullptr);
        // The block had all three of Boiler's variables, so Flow is the fourth.
        EXPECT_EQ(db1->GetVariableCount(), 4);
        // A copy of the block with its variables (their names asked again) becomes selected.
        sheet.names = {std::string("DB9"), std::string("Temp9"), std::string("Level9"), std::string("Pump9"),
                       std::string("Flow9")};
        // Five questions are answered from the list in order: the block's name first, then one for
        // each of its four variables.
        Click(&page, IDC_DBS_COPY_INSERT);
        ASSERT_EQ(boiler->GetDbsCount(), 3);
        EXPECT_EQ(sheet.m_pSelected->GetNameString(), "DB9");
        EXPECT_EQ(static_cast<CDbs*>(sheet.m_pSelected)->GetVariableCount(), 4);
        // Rename and Delete work on the selected object, which is now the copy, so the original
        // block is not touched.
        sheet.names.push_back(std::string("DB8"));
        Click(&page, IDC_DBS_RENAME);
        EXPECT_EQ(sheet.m_pSelected->GetNameString(), "DB8");
        Click(&page, IDC_DBS_DELETE);
        // From two blocks to three with the copy, and back to two without it.
        EXPECT_EQ(boiler->GetDbsCount(), 2);
        // Once the selected block is gone the sheet has to select something else.
        EXPECT_NE(sheet.m_pSelected, nullptr);
    });
}

// Walks a block server, the process memory and a DDE station with three variants through the
// station page. The controls follow first the station's kind, then the variant shown and whether
// it is networked.
TEST_F(StationSheetPagesTest, StationAttributesAndVariants)
{
    CStation* dde = MakeStation("Press", SysDescription::kDdeServer, "DDE1");
    SysDescription* description = dde->GetDescription();
    // Raised before the lines below write to variants 1 and 2, which a description with a single
    // variant does not have.
    description->SetVariantCount(3);
    description->SetVariantText(SysDescription::kVariantTopic, 0, "line");
    description->SetVariantText(SysDescription::kVariantComputer, 1, "far");
    // Variant 1 is networked and variant 0 is not, so changing the number must swap the topic for
    // the computer.
    description->SetVariantNet(1, TRUE);
    description->SetNetworkOption(2, TRUE); // the network choice of variant 2 is fixed
    m_document.stations.Add(dde);
    WithSheet([&](ScriptedSheet& sheet) {
        CStationPage& page = sheet.m_stationPage;
        CStation* boiler = sheet.Station("Boiler");
        Select(sheet, boiler);
        ASSERT_EQ(sheet.GetActivePage(), &page);
        Picture(sheet, "page_658_block_server.png");
        // The names come from the station's description, the two counts from its blocks: three
        // variables in two blocks.
        EXPECT_EQ(Text(&page, IDC_STATION_SYSTEM_NAME), "PLC1");
        EXPECT_EQ(Text(&page, IDC_STATION_SYSTEM_KIND), "Block server");
        EXPECT_EQ(Text(&page, IDC_STATION_BLOCK_COUNT), "2");
        EXPECT_EQ(Text(&page, IDC_STATION_VARIABLE_COUNT), "3");
        // One variant: no number, no automatic switching.
        EXPECT_FALSE(Enabled(&page, IDC_STATION_VARIANT));
        EXPECT_FALSE(Shown(&page, IDC_STATION_SWITCH_AUTO));
        // 16-bit attributes: cut at 65535, a non-number refused.
        struct Row
        {
            int id;
            const char* typed;
            WORD expected;
        };
        // The order matters: the last row empties the first attribute again, and the refused text
        // must leave the 12 from the first row. The fourth attribute was never set, so the refused
        // x leaves 0.
        const Row rows[] = {{IDC_STATION_ATTR1, "12", 12},
                            {2514, "70000", 65535},
                            {2515, "7", 7},
                            {2516, "x", 0},
                            {IDC_STATION_ATTR1, "", 12}};
        for (const Row& row : rows)
            Type(&page, row.id, row.typed);
        EXPECT_EQ((std::vector<WORD>{boiler->StAttr1, boiler->StAttr2, boiler->StAttr3, boiler->StAttr4}),
                  (std::vector<WORD>{12, 65535, 7, 0}));
        // The emptied field shows the kept value again.
        EXPECT_EQ(Text(&page, IDC_STATION_ATTR1), "12");

        // Process memory: no attributes, no network.
        Select(sheet, sheet.Station("Memory"));
        EXPECT_FALSE(Enabled(&page, IDC_STATION_ATTR1));
        EXPECT_FALSE(Shown(&page, IDC_STATION_VARIANT_NET));

        // Three DDE variants: the number is kept inside them, the details follow the variant.
        CStation* press = sheet.Station("Press");
        // The description of the sheet's station, not the one prepared above; the page changes
        // this one.
        SysDescription* copy = press->GetDescription();
        Select(sheet, press);
        Picture(sheet, "page_658_dde.png");
        EXPECT_TRUE(Enabled(&page, IDC_STATION_VARIANT));
        EXPECT_TRUE(Shown(&page, IDC_STATION_SWITCH_AUTO));
        EXPECT_TRUE(Shown(&page, IDC_STATION_TOPIC));
        EXPECT_EQ(Text(&page, IDC_STATION_TOPIC), "line");
        EXPECT_FALSE(Shown(&page, IDC_STATION_COMPUTER));
        // With three variants the numbers run from 0 to 2, so 9 is cut to 2.
        Type(&page, IDC_STATION_VARIANT, "9");
        EXPECT_EQ(copy->GetCurrentVariant(), 2);
        EXPECT_EQ(Text(&page, IDC_STATION_VARIANT), "2");
        EXPECT_FALSE(Enabled(&page, IDC_STATION_VARIANT_NET)); // fixed choice
        Type(&page, IDC_STATION_VARIANT, "1");
        EXPECT_EQ(copy->GetCurrentVariant(), 1);
        // A networked variant is described by its computer, so topic and program are hidden and
        // the computer appears.
        EXPECT_FALSE(Shown(&page, IDC_STATION_TOPIC));
        EXPECT_FALSE(Shown(&page, IDC_STATION_EXE));
        EXPECT_TRUE(Shown(&page, IDC_STATION_COMPUTER));
        EXPECT_EQ(Text(&page, IDC_STATION_COMPUTER), "far");
        Type(&page, IDC_STATION_COMPUTER, "near");
        EXPECT_EQ(copy->GetVariantText(SysDescription::kVariantComputer, 1), "near");
        // Takes the network mark off variant 1, and the topic field returns at once without
        // selecting the station again.
        Click(&page, IDC_STATION_VARIANT_NET);
        EXPECT_FALSE(copy->GetVariantNet(1));
        EXPECT_TRUE(Shown(&page, IDC_STATION_TOPIC));
        // The starting value is remembered because the test does not set it; only the change is
        // checked.
        const BYTE switching = copy->ServerSwitchAuto;
        Click(&page, IDC_STATION_SWITCH_AUTO);
        EXPECT_NE(copy->ServerSwitchAuto, switching);
    });
}

// Changing a station's description to one of another kind asks first, because it alters the blocks
// and variables beneath. Both answers are tried, then the station is copied, given a block and
// deleted.
TEST_F(StationSheetPagesTest, StationTakesAnotherDescription)
{
    WithSheet([&](ScriptedSheet& sheet) {
        CStationPage& page = sheet.m_stationPage;
        CStation* boiler = sheet.Station("Boiler");
        Select(sheet, boiler);
        auto* combo = static_cast<CComboBox*>(page.GetDlgItem(IDC_STATION_SYSTEM));
        ASSERT_EQ(combo->GetCurSel(), 0);
        // Selects an entry and sends the notification a user's choice would send. SendMessage
        // returns only after the page has dealt with it, the question included, so the result can
        // be checked on the next line.
        auto choose = [&](int index) {
            combo->SetCurSel(index);
            page.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_STATION_SYSTEM, CBN_SELCHANGE),
                             reinterpret_cast<LPARAM>(combo->m_hWnd));
        };
        // Refused: the station and the combo stay as they were.
        sheet.answers[IDS_SERVER_KIND_CHANGES] = IDNO;
        choose(1);
        EXPECT_EQ(boiler->GetDescription()->GetName(), "PLC1");
        // The entry was already changed to 1 when the question came, so the page has to put it
        // back.
        EXPECT_EQ(combo->GetCurSel(), 0);
        // Accepted: the variables take the new kind's type, the blocks size 0.
        sheet.answers[IDS_SERVER_KIND_CHANGES] = IDYES;
        // Leaves out whatever the refused attempt may have announced.
        sheet.notifications.clear();
        choose(1);
        EXPECT_EQ(boiler->GetDescription()->GetName(), "OPC1");
        EXPECT_EQ(combo->GetCurSel(), 1);
        EXPECT_EQ(sheet.Variable("Temp")->PMakerType, 127);
        EXPECT_EQ(boiler->GetDbs(0)->BufferSize, 0);
        EXPECT_EQ(Text(&page, IDC_STATION_SYSTEM_KIND), "OPC server");
        EXPECT_EQ(sheet.notifications.back(), (std::pair<int, LPARAM>{CStationSheet::kStationSystemChanged,
                                                                      reinterpret_cast<LPARAM>(boiler)}));
        Picture(sheet, "page_658_opc.png");
        // A copy of the station without its blocks becomes the selected station.
        sheet.names.push_back(std::string("Boiler2"));
        // Needs one name only, since the copy is made without blocks and so without variables to
        // be named.
        Click(&page, IDC_STATION_COPY_INSERT);
        ASSERT_NE(sheet.Station("Boiler2"), nullptr);
        EXPECT_EQ(sheet.m_pSelected, sheet.Station("Boiler2"));
        EXPECT_EQ(sheet.Station("Boiler2")->GetDbsCount(), 0);
        sheet.names.push_back(std::string("DB5"));
        Click(&page, IDC_STATION_NEW_DBS);
        // The new block lands in the copy because that is the selected station.
        EXPECT_EQ(sheet.Station("Boiler2")->GetDbsCount(), 1);
        EXPECT_EQ(Text(&page, IDC_STATION_BLOCK_COUNT), "1");
        Click(&page, IDC_STATION_DELETE);
        // Looked up by name again, as a pointer to the deleted station could no longer be used.
        EXPECT_EQ(sheet.Station("Boiler2"), nullptr);
    });
}

// Moves computer names between the project's list and the station's, and reorders the latter. The
// order in CompHome is compared after each step, because the two move buttons change nothing else.
TEST_F(StationSheetPagesTest, StationComputersMoveBetweenTheLists)
{
    for (const char* name : {"ALPHA", "beta", "Gamma"})
        m_document.computers.Add(name);
    // Written in capitals while the project has it in small letters, so the comparison that hides
    // it must ignore case.
    static_cast<CStation*>(m_document.stations.GetAt(0))->CompHome.Add("BETA");
    WithSheet([&](ScriptedSheet& sheet) {
        CStationDbPage& page = sheet.m_stationDbPage;
        CStation* boiler = sheet.Station("Boiler");
        Select(sheet, boiler);
        sheet.SetActivePage(1);
        ASSERT_EQ(sheet.GetActivePage(), &page);
        auto* project = static_cast<CListBox*>(page.GetDlgItem(IDC_PROJECT_COMPUTERS));
        auto* home = static_cast<CListBox*>(page.GetDlgItem(IDC_STATION_COMPUTERS));
        auto items = [](CListBox* list) {
            std::vector<std::string> out;
            for (int i = 0; i < list->GetCount(); ++i)
            {
                CString text;
                list->GetText(i, text);
                out.emplace_back(text.GetString());
            }
            return out;
        };
        // Reads the station itself and not the list box, so a list that looks right over wrong
        // data would still fail.
        auto stationList = [&] {
            std::vector<std::string> out;
            for (int i = 0; i < boiler->CompHome.GetSize(); ++i)
                out.emplace_back(boiler->CompHome.GetAt(i).GetString());
            return out;
        };
        // Setting the selection by program sends no LBN_SELCHANGE. The page needs it to enable the
        // buttons for the chosen row.
        auto selectHome = [&](int index) {
            home->SetCurSel(index);
            page.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_STATION_COMPUTERS, LBN_SELCHANGE),
                             reinterpret_cast<LPARAM>(home->m_hWnd));
        };
        // The station's computers are left out of the project's, whatever their case.
        EXPECT_EQ(items(project), (std::vector<std::string>{"ALPHA", "Gamma"}));
        EXPECT_EQ(items(home), (std::vector<std::string>{"BETA"}));
        // Nothing is selected in the project's list yet, so there is nothing to add.
        EXPECT_FALSE(Enabled(&page, IDC_COMPUTER_ADD));
        EXPECT_FALSE(Enabled(&page, IDC_STATION_SWITCH_COMPUTERS)); // one computer
        // The point lies in the first row, so ALPHA is taken and appended to the end of the
        // station's list.
        ASSERT_TRUE(SimulateDoubleClick(project->m_hWnd, CPoint(5, 5)));
        AfxPumpWaitingMessages();
        EXPECT_EQ(stationList(), (std::vector<std::string>{"BETA", "ALPHA"}));
        // The row that moved up is selected, so the next press of Add takes Gamma without another
        // choice.
        EXPECT_EQ(project->GetCurSel(), 0);
        Click(&page, IDC_COMPUTER_ADD);
        // The station stores the name in capitals. When it is removed again, the project's list
        // shows its own spelling, Gamma.
        EXPECT_EQ(stationList(), (std::vector<std::string>{"BETA", "ALPHA", "GAMMA"}));
        EXPECT_TRUE(items(project).empty());
        EXPECT_TRUE(Enabled(&page, IDC_STATION_SWITCH_COMPUTERS));
        Picture(sheet, "page_679_computers.png");

        // GAMMA is the last of three, so it cannot go further down.
        selectHome(2);
        EXPECT_FALSE(Enabled(&page, IDC_COMPUTER_DOWN));
        // Two presses carry the same entry from index 2 to 0. This works only if the selection
        // moves with the entry; otherwise the second press would move another one.
        Click(&page, IDC_COMPUTER_UP);
        Click(&page, IDC_COMPUTER_UP);
        EXPECT_EQ(stationList(), (std::vector<std::string>{"GAMMA", "BETA", "ALPHA"}));
        EXPECT_FALSE(Enabled(&page, IDC_COMPUTER_UP));
        Click(&page, IDC_COMPUTER_DOWN);
        EXPECT_EQ(stationList(), (std::vector<std::string>{"BETA", "GAMMA", "ALPHA"}));
        Click(&page, IDC_COMPUTER_REMOVE);
        EXPECT_EQ(stationList(), (std::vector<std::string>{"BETA", "ALPHA"}));
        EXPECT_EQ(items(project), (std::vector<std::string>{"Gamma"}));
        // After the removal the entry above it is selected, so the buttons keep a row to work on.
        EXPECT_EQ(home->GetCurSel(), 0);

        const BYTE switching = boiler->SwitchAuto;
        Click(&page, IDC_STATION_SWITCH_COMPUTERS);
        EXPECT_NE(boiler->SwitchAuto, switching);
        auto* types = static_cast<CComboBox*>(page.GetDlgItem(IDC_STATION_COMM_TYPE));
        ASSERT_EQ(types->GetCount(), 2);
        types->SetCurSel(1);
        page.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_STATION_COMM_TYPE, CBN_SELCHANGE),
                         reinterpret_cast<LPARAM>(types->m_hWnd));
        // The stored type is the index chosen in the combo box.
        EXPECT_EQ(boiler->TypeComm, 1);
    });
}

// Picks a computer in the browse dialog and then shows that, once the document is linked, typing
// can no longer change it. The steps are queued here and not through WithSheet, because the dialog
// runs a second modal loop inside the sheet's.
TEST_F(StationSheetPagesTest, TheVariantsComputerIsPickedFromTheNetwork)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\HALM\\Korvo\\Computers\\PLANTPC", 0, nullptr, 0,
                             KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // The name of the key is the computer's name, so the key only has to exist and can be closed
    // at once.
    RegCloseKey(key);
    CStation* dde = MakeStation("Press", SysDescription::kDdeServer, "DDE1");
    // The browse button is shown only for a networked variant.
    dde->GetDescription()->SetVariantNet(0, TRUE);
    m_document.stations.Add(dde);
    ScriptedSheet sheet;
    ModalSteps steps;
    steps.Add([&] {
        Select(sheet, sheet.Station("Press"));
        ASSERT_TRUE(Shown(&sheet.m_stationPage, IDC_STATION_COMPUTER_BROWSE));
        // Posted: the browse dialog's own loop runs the next step.
        ::PostMessage(::GetDlgItem(sheet.m_stationPage.m_hWnd, IDC_STATION_COMPUTER_BROWSE), BM_CLICK, 0, 0);
    });
    steps.Add([&] {
        // The step runs in the dialog's own loop, so the active window must be the dialog; another
        // window ends in a null pointer and fails below.
        auto* browse = dynamic_cast<CAllBrowseDlg*>(CWnd::FromHandlePermanent(::GetActiveWindow()));
        ASSERT_NE(browse, nullptr);
        CTreeCtrl& tree = browse->m_tree;
        // The tree has the network at its top and the computers as its children, so two steps down
        // lead to the registered one.
        const HTREEITEM network = tree.GetChildItem(TVI_ROOT);
        ASSERT_NE(network, nullptr);
        const HTREEITEM computer = tree.GetChildItem(network);
        ASSERT_NE(computer, nullptr);
        tree.SelectItem(computer);
        browse->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    steps.Add([&] {
        EXPECT_EQ(
            sheet.Station("Press")->GetDescription()->GetVariantText(SysDescription::kVariantComputer, 0),
            "PLANTPC");
        EXPECT_EQ(Text(&sheet.m_stationPage, IDC_STATION_COMPUTER), "PLANTPC");
        // Bound to the configuration database the computer is not typed here.
        m_document.linked = TRUE;
        // Changing the document does not tell the page anything, so it is asked to read the state
        // again.
        sheet.m_stationPage.Refresh();
        EXPECT_TRUE(sheet.m_stationPage.GetDlgItem(IDC_STATION_COMPUTER)->GetStyle() & ES_READONLY);
        // A read-only edit stops the user's keys but still takes SetWindowText, so the page itself
        // has to refuse to store the new text.
        Type(&sheet.m_stationPage, IDC_STATION_COMPUTER, "OTHER");
        EXPECT_EQ(
            sheet.Station("Press")->GetDescription()->GetVariantText(SysDescription::kVariantComputer, 0),
            "PLANTPC");
        sheet.m_pPanel->SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    });
    EXPECT_EQ(sheet.DoModal(), IDCANCEL);
    EXPECT_TRUE(steps.Done());
}

// The first part checks the level list against the bits of PassLevel, the second the rules that
// tie the access flags together, the last that the shared list follows the selected variable.
TEST_F(StationSheetPagesTest, AccessLevelsAndSwitches)
{
    // The sheet gets only a pointer to this array, so it has to live until DoModal has returned.
    AccessLevelRecord levels[16];
    for (int i = 0; i < 16; ++i)
        std::snprintf(levels[i].name, sizeof levels[i].name, "Level %d", i);
    CDbs* db1 = static_cast<CStation*>(m_document.stations.GetAt(0))->GetDbs(0);
    // One bit for each level: 0x8005 has the bits 0, 2 and 15 set, which are the rows expected to
    // be selected.
    db1->GetVariable(0)->PassLevel = 0x8005;
    ScriptedSheet sheet;
    sheet.m_pAccessLevels = levels;
    ModalSteps steps;
    steps.Add([&] {
        CPMakerConf* temp = sheet.Variable("Temp");
        Select(sheet, temp);
        sheet.SetActivePage(5);
        CPmAcsPage& page = sheet.m_pmAcsPage;
        ASSERT_EQ(sheet.GetActivePage(), &page);
        auto* list = static_cast<CListBox*>(page.GetDlgItem(IDC_ACCESS_LEVELS));
        ASSERT_EQ(list->GetCount(), 16);
        CString name;
        list->GetText(15, name);
        EXPECT_EQ(name, "Level 15");
        std::vector<int> selected;
        // GetSel gives a positive number for a selected row, 0 for one that is not and -1 on an
        // error, hence the comparison with 0.
        for (int i = 0; i < 16; ++i)
            if (list->GetSel(i) > 0)
                selected.push_back(i);
        EXPECT_EQ(selected, (std::vector<int>{0, 2, 15}));
        EXPECT_EQ(temp->PassLevel, 0x8005); // showing the levels changed nothing
        // Selects one more row, whose bit 1 adds 2 to the value: 0x8005 becomes 0x8007.
        list->SetSel(1, TRUE);
        page.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_ACCESS_LEVELS, LBN_SELCHANGE),
                         reinterpret_cast<LPARAM>(list->m_hWnd));
        EXPECT_EQ(temp->PassLevel, 0x8007);
        Picture(sheet, "page_661_access.png");

        // Click → the flags as the consistency rules leave them, and what stays usable: read-only
        // makes the variable inaccessible, which clears the levels and the confirmation, and
        // stays when read-only goes.
        struct Row
        {
            int click;
            bool readonly, notAccessible, confirm;
            bool ddeEnabled, levelsEnabled;
        };
        // Each row begins where the one before ended, so the order cannot be changed. Switching
        // read-only off in the third row leaves the variable inaccessible; only the fourth click
        // makes the levels usable again.
        const Row rows[] = {
            {IDC_ACCESS_CONFIRM, false, false, true, true, true},
            {IDC_ACCESS_READONLY, true, true, false, false, false},
            {IDC_ACCESS_READONLY, false, true, false, true, false},
            {IDC_ACCESS_NOT_ACCESSIBLE, false, false, false, true, true},
        };
        for (const Row& row : rows)
        {
            Click(&page, row.click);
            EXPECT_EQ(bool(temp->Flags.Readonly), row.readonly) << row.click;
            EXPECT_EQ(bool(temp->Flags.NotAccesible), row.notAccessible) << row.click;
            EXPECT_EQ(bool(temp->Flags.Confirm), row.confirm) << row.click;
            EXPECT_EQ(Enabled(&page, IDC_ACCESS_DDE_READONLY), row.ddeEnabled) << row.click;
            EXPECT_EQ(Enabled(&page, IDC_ACCESS_NOT_ACCESSIBLE), row.ddeEnabled) << row.click;
            EXPECT_EQ(Enabled(&page, IDC_ACCESS_LEVELS), row.levelsEnabled) << row.click;
            EXPECT_EQ(Enabled(&page, IDC_ACCESS_SCHEDULE), row.levelsEnabled) << row.click;
        }
        // The levels were cleared when the variable became read-only and do not return when it is
        // made accessible again.
        EXPECT_EQ(temp->PassLevel, 0);
        EXPECT_EQ(list->GetSelCount(), 0);
        Click(&page, IDC_ACCESS_SCHEDULE);
        EXPECT_TRUE(temp->Flags.SoftSchedulAllowed);
        EXPECT_TRUE(temp->Flags.DdeReadonly); // set with read-only
        Click(&page, IDC_ACCESS_DDE_READONLY);
        EXPECT_FALSE(temp->Flags.DdeReadonly);
        // Another variable shows its own levels.
        Select(sheet, sheet.Variable("Level"));
        EXPECT_EQ(list->GetSelCount(), 0);
        EXPECT_EQ(sheet.Variable("Level")->PassLevel, 0);
        sheet.m_pPanel->SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    });
    EXPECT_EQ(sheet.DoModal(), IDCANCEL);
    EXPECT_TRUE(steps.Done());
}

// Follows a limit from the field to the variable in both ways of showing it, as a value and as a
// percentage, and then uses the same page for an OPC item with its list of qualities.
TEST_F(StationSheetPagesTest, ValidityRangeInValuesAndPercent)
{
    CDbs* db1 = static_cast<CStation*>(m_document.stations.GetAt(0))->GetDbs(0);
    CPMakerConf* temp = db1->GetVariable(0);
    // The range 0 to 200 makes percentages differ from values: one percent stands for 2.
    temp->MinEngineer.SetLong(0);
    temp->MaxEngineer.SetLong(200);
    CStation* opc = MakeStation("Line", SysDescription::kOpcServer, "OPC1");
    MakeVariable(MakeDbs(opc, "G1", 0), "Speed", 127, 0);
    m_document.stations.Add(opc);
    WithSheet([&](ScriptedSheet& sheet) {
        CPmValidityPage& page = sheet.m_pmValidityPage;
        CPMakerConf* copy = sheet.Variable("Temp");
        Select(sheet, copy);
        sheet.SetActivePage(2);
        ASSERT_EQ(sheet.GetActivePage(), &page);
        EXPECT_FALSE(Enabled(&page, IDC_VALID_MIN));
        // Disabled until the check is switched on, as are the limits themselves.
        EXPECT_FALSE(Enabled(&page, IDC_VALID_DERIVED_DDE)); // no validity variable, no check
        Click(&page, IDC_VALID_CHECK);
        EXPECT_TRUE(copy->Flags.CheckValid);
        EXPECT_TRUE(Enabled(&page, IDC_VALID_MIN));
        EXPECT_TRUE(Enabled(&page, IDC_VALID_DERIVED_DDE));
        EXPECT_FALSE(Enabled(&page, IDC_VALID_DDE));           // DDE stations only
        EXPECT_FALSE(Enabled(&page, IDC_VALID_OPC_UNCERTAIN)); // a block variable
        Type(&page, IDC_VALID_MIN, "20");
        EXPECT_EQ(copy->ValidMin.Long(), 20);
        // Refused like other text that is no number: both the variable and the field stay at 20.
        Type(&page, IDC_VALID_MIN, "twenty");
        EXPECT_EQ(copy->ValidMin.Long(), 20);
        EXPECT_EQ(Text(&page, IDC_VALID_MIN), "20");
        // In percent of 0..200: shown and typed as percent, stored as values.
        Click(&page, IDC_VALUES_IN_PERCENT);
        // 20 is a tenth of the span of 200. In the other direction the typed 75 is stored as 0.75
        // * 200 = 150.
        EXPECT_EQ(Text(&page, IDC_VALID_MIN), "10");
        Type(&page, IDC_VALID_MAX, "75");
        EXPECT_EQ(copy->ValidMax.Long(), 150);
        EXPECT_EQ(Text(&page, IDC_VALID_MAX), "75");
        Picture(sheet, "page_678_validity.png");

        // An OPC item: the uncertain qualities taken as good, one bit each.
        CPMakerConf* speed = sheet.Variable("Speed");
        Select(sheet, speed);
        auto* list = static_cast<CListBox*>(page.GetDlgItem(IDC_VALID_OPC_UNCERTAIN));
        ASSERT_EQ(list->GetCount(), 5);
        EXPECT_TRUE(list->IsWindowEnabled());
        // Row i stands for bit i, so the rows 1 and 3 give 2 + 8 = 0x0A.
        for (int i : {1, 3})
        {
            list->SetSel(i, TRUE);
            page.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_VALID_OPC_UNCERTAIN, LBN_SELCHANGE),
                             reinterpret_cast<LPARAM>(list->m_hWnd));
        }
        EXPECT_EQ(speed->OPC_Unc_Mask, 0x0A);
        Select(sheet, copy);
        // Both variables share one list. It has to be emptied for the one without a mask and
        // filled again from 0x0A on the way back.
        EXPECT_EQ(list->GetSelCount(), 0);
        Select(sheet, speed);
        EXPECT_EQ(list->GetSelCount(), 2);
    });
}

// Messages for a warning and a critical limit have options of their own but share the groups and
// the archive mark. The test switches both on and then off one at a time to see what goes with
// each.
TEST_F(StationSheetPagesTest, MessagesAtTheLimitsAndTheirGroups)
{
    WithSheet([&](ScriptedSheet& sheet) {
        CPmMessPage& page = sheet.m_pmMessPage;
        CPMakerConf* temp = sheet.Variable("Temp");
        Select(sheet, temp);
        sheet.SetActivePage(8);
        ASSERT_EQ(sheet.GetActivePage(), &page);
        auto* groups = static_cast<CListBox*>(page.GetDlgItem(IDC_MESS_GROUPS));
        ASSERT_EQ(groups->GetCount(), 16);
        // Without any message nothing of the messages is usable.
        for (int id : {IDC_MESS_WARN_CONFIRM, IDC_MESS_WARN_LEVEL1, IDC_MESS_CRIT_EFFECT, IDC_MESS_GROUPS,
                       IDC_MESS_ARCHIVE})
            EXPECT_FALSE(Enabled(&page, id)) << id;
        // A warning switched on brings its effect with it.
        Click(&page, IDC_MESS_WARN_LO);
        EXPECT_TRUE(temp->Flags.WarnMessLo);
        EXPECT_TRUE(temp->Flags.EffectOnWarn);
        EXPECT_TRUE(Enabled(&page, IDC_MESS_WARN_CONFIRM));
        // The warning does not open the options of the critical messages.
        EXPECT_FALSE(Enabled(&page, IDC_MESS_CRIT_CONFIRM));
        Click(&page, IDC_MESS_WARN_CONFIRM);
        Click(&page, IDC_MESS_WARN_LEVEL1);
        EXPECT_EQ(temp->Flags.WarningLevel, 1);
        // The rows 0 and 15 are the lowest and the highest of the 16 bits, together 0x8001.
        for (int i : {0, 15})
        {
            groups->SetSel(i, TRUE);
            page.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_MESS_GROUPS, LBN_SELCHANGE),
                             reinterpret_cast<LPARAM>(groups->m_hWnd));
        }
        EXPECT_EQ(temp->PMakerGroup, 0x8001u);
        Click(&page, IDC_MESS_CRIT_HI);
        EXPECT_TRUE(temp->Flags.EffectOnCrit);
        // The buttons for the levels have consecutive IDs, so the one after the first sets level
        // 2.
        Click(&page, IDC_MESS_CRIT_LEVEL1 + 1);
        EXPECT_EQ(temp->Flags.CriticalLevel, 2);
        Click(&page, IDC_MESS_ARCHIVE);
        EXPECT_TRUE(temp->Flags.ArchiveMess);
        Picture(sheet, "page_677_messages.png");
        // The last message off: its options and the groups go with it.
        Click(&page, IDC_MESS_WARN_LO);
        // The confirmation belongs to the warning alone, so it goes with the warning although the
        // critical message stays on.
        EXPECT_FALSE(temp->Flags.ConfirmWarn);
        EXPECT_EQ(temp->PMakerGroup, 0x8001u); // the critical message still holds them
        Click(&page, IDC_MESS_CRIT_HI);
        // No message is left to use the groups or the archive mark, so both are cleared along with
        // the list.
        EXPECT_EQ(temp->PMakerGroup, 0u);
        EXPECT_FALSE(temp->Flags.ArchiveMess);
        EXPECT_EQ(groups->GetSelCount(), 0);
    });
}

// The dead band is the condition for the traffic check, and the traffic check needs a larger
// archive record. The test builds this up step by step and then takes the dead band away, which
// must undo the rest.
TEST_F(StationSheetPagesTest, ArchiveDeadBandAndTrafficCheck)
{
    CPMakerConf* stored = static_cast<CStation*>(m_document.stations.GetAt(0))->GetDbs(0)->GetVariable(0);
    stored->MinEngineer.SetLong(0);
    stored->MaxEngineer.SetLong(200);
    stored->Flags.Store = 1;
    // Called after Store is set, so that the rest of the variable agrees with it before the sheet
    // copies it.
    stored->MakeConsistent();
    WithSheet([&](ScriptedSheet& sheet) {
        CPmArcLimPage& page = sheet.m_pmArcLimPage;
        CPMakerConf* temp = sheet.Variable("Temp");
        Select(sheet, temp);
        sheet.SetActivePage(7);
        ASSERT_EQ(sheet.GetActivePage(), &page);
        ASSERT_NE(temp->GetArchive(), nullptr);
        EXPECT_FALSE(Enabled(&page, IDC_ARCH_CHECK_TRAFFIC)); // no dead band yet
        Type(&page, IDC_ARCH_DEAD_BAND, "5");
        EXPECT_EQ(temp->GetArchive()->DeadBandArch.Long(), 5);
        Click(&page, IDC_ARCH_CHECK_TRAFFIC);
        ASSERT_TRUE(temp->Flags.CheckArchTraffic);
        // This must hold before the archive is cast to CPMArchComplex below, as the cast itself
        // checks nothing.
        ASSERT_FALSE(temp->GetArchive()->IsSimple());
        Type(&page, IDC_ARCH_CHECK_TIME, "60");
        Type(&page, IDC_ARCH_CHECK_QUANT, "70000");
        Click(&page, IDC_ARCH_CHANGE_ONLY_DEAD);
        // Fetched only now, after the traffic check has been switched on and the record is no
        // longer the simple one.
        auto* complex = static_cast<CPMArchComplex*>(temp->GetArchive());
        EXPECT_EQ(complex->ArchCheckTime, 60);
        EXPECT_EQ(complex->ArchCheckQuant, 65535);
        EXPECT_TRUE(temp->Flags.ChangeOnlyArchDead);
        // In percent of the span 0..200.
        Click(&page, IDC_VALUES_IN_PERCENT);
        // 5 of the span of 200 is 2.5 percent; the 10 percent typed next are stored as 20.
        EXPECT_EQ(Text(&page, IDC_ARCH_DEAD_BAND), "2.5");
        Type(&page, IDC_ARCH_DEAD_BAND, "10");
        EXPECT_EQ(temp->GetArchive()->DeadBandArch.Long(), 20);
        Picture(sheet, "page_675_archive_limits.png");
        // No dead band, no traffic check: its values go back to 0.
        Type(&page, IDC_ARCH_DEAD_BAND, "0");
        // Setting the dead band to 0 clears both flags without a click on either of them.
        EXPECT_FALSE(temp->Flags.CheckArchTraffic);
        EXPECT_FALSE(temp->Flags.ChangeOnlyArchDead);
        EXPECT_EQ(Text(&page, IDC_ARCH_CHECK_QUANT), "0");
        EXPECT_FALSE(Enabled(&page, IDC_ARCH_CHECK_TIME));
        // A variable that is not archived has no dead band to edit.
        Select(sheet, sheet.Variable("Level"));
        EXPECT_EQ(Text(&page, IDC_ARCH_DEAD_BAND), "");
        EXPECT_FALSE(Enabled(&page, IDC_ARCH_DEAD_BAND));
    });
}

// Opens the pages of one variable in turn and checks that each name field exists on its page and
// shows its own text, and that two of the fields are not found on a page they do not belong to.
TEST_F(StationSheetPagesTest, NameFieldsSitOnTheirOwnPages)
{
    WithSheet([&](ScriptedSheet& sheet) {
        CPMakerConf* temp = sheet.Variable("Temp");
        // Set on the sheet's copy before it is selected, so that the pages find the names when
        // they are filled.
        temp->SetText(kTimePmakerName, "Level");
        temp->SetText(kMinInputName, "Pump");
        Select(sheet, temp);
        // Page position → the name field, the text it shows; and a field that is not there.
        struct Row
        {
            int position;
            CStationSheetPage* page;
            int field;
            const char* text;
        };
        // The two fields on the limits page are told apart by content: only the minimum has a
        // name, and the maximum must stay empty.
        const Row rows[] = {{0, &sheet.m_pmTypePage, IDC_TIME_PMAKER_NAME, "Level"},
                            {2, &sheet.m_pmValidityPage, IDC_VALID_PMAKER_NAME, ""},
                            {4, &sheet.m_pmLimPage, IDC_MIN_INPUT_NAME, "Pump"},
                            {4, &sheet.m_pmLimPage, IDC_MAX_INPUT_NAME, ""}};
        for (const Row& row : rows)
        {
            sheet.SetActivePage(row.position);
            ASSERT_EQ(sheet.GetActivePage(), row.page) << row.field;
            ASSERT_NE(row.page->GetDlgItem(row.field), nullptr) << row.field;
            EXPECT_EQ(Text(row.page, row.field), row.text) << row.field;
        }
        // The page is opened before it is searched, because a page's controls exist only once its
        // window has been created.
        sheet.SetActivePage(1);
        EXPECT_EQ(sheet.m_pmValPage.GetDlgItem(IDC_MIN_INPUT_NAME), nullptr);
        sheet.SetActivePage(2);
        EXPECT_EQ(sheet.m_pmValidityPage.GetDlgItem(IDC_TIME_PMAKER_NAME), nullptr);
    });
}

// The first step: from an empty project the engineer describes the second installation's DDE and
// OPC servers in the data server list, builds a station on each in the station sheet with a data
// block and variables of every value kind, sets their ranges, limits, messages, archiving and
// access on the variable pages, saves the project under a name, and a fresh start of the program
// that opens the saved project reads it all back.
#include "tests/e2e/whole/Driving.h"
#include "tests/e2e/whole/WholeSystem.h"

#include "korvo/comm/ServerSetupDlg.h"
#include "korvo/engineering/StationSheet.h"
#include "korvo/engineering/SystemSettings.h"
#include "korvo/model/Dbs.h"
#include "korvo/model/PMArchSimple.h"
#include "korvo/model/PMaker.h"
#include "korvo/model/RawDataType.h"
#include "korvo/model/Root.h"
#include "korvo/model/ServerList.h"
#include "korvo/model/Station.h"
#include "korvo/model/SysDescription.h"
#include "korvo/project/ProjectContent.h"
#include "korvo/util/EnterString.h"

#include "lang/Resource.h"
#include "lang/ids/Comm.h"
#include "lang/ids/Engineering.h"

#include "platform/base/MessageQueue.h"
#include "platform/base/Path.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/ControlMessages.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/InputSimulation.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/StandardIds.h"
#include "platform/ui/TabCtrl.h"
#include "platform/ui/TreeCtrl.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"

#include "tests/korvo/engineering/StationSheetPageInput.h"
#include "tests/support/DialogSteps.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace korvo::e2e
{
namespace
{
using test::DialogSteps;

// The variable pages by their place in the full set of nine; a text variable has four of them
// (type, value, validity, access).
enum PagePosition : int
{
    // Zero-based tab positions, handed to ClickTab as they stand. They hold for long and float
    // variables; a text variable matches them only for the first three pages, because its fourth
    // tab is already the access page.
    kTypePage = 0,
    kValuePage = 1,
    kValidityPage = 2,
    kPhysicalPage = 3,
    kLimitsPage = 4,
    kAccessPage = 5,
    kArchivePage = 6,
    kArchiveLimitsPage = 7,
    kMessagesPage = 8,
};
// In the shorter set of a text variable the tabs are type 0, value 1, validity 2 and access 3, so
// position 3 means access there and the physical range on a numeric variable.
constexpr int kTextAccessPage = 3;
// Kept as text because it is typed into the period field; CheckStation turns it into the number
// 1000 to compare it with the stored period.
constexpr const char* kOpcGroupPeriod = "1000";

// One variable as the engineer enters it; an empty text leaves the field as the program sets it.
struct VariableEntry
{
    // Decides under which station the variable is made: AddVariables and CheckStation pick the
    // entries whose text equals the station's name.
    const char* station;
    // Typed into the name dialog and later the key by which the sheet's tree and the reopened
    // project are searched, so it has to be unique across both stations.
    const char* name;
    // Also the index into the four flags in AddVariables, so a further value type has to stay
    // below 4 or that array has to grow.
    int valueType; // kValueLong, kValueFloat, kValueText
    const char* item;
    const char* comment;
    // Typed whenever the entry has a unit or a maximum. The read-back compares it for numeric
    // variables even when it is empty, so an entry without a unit expects the program to store
    // none.
    const char* unit = "";
    const char* maximum = "";
    // The four limits are typed together as soon as one of them is given, and the read-back skips
    // those left empty. Like the maximum they have to be text that std::stof can read.
    const char* hihi = "";
    const char* hi = "";
    const char* lo = "";
    const char* lolo = "";
    // The four message flags are compared in both directions after reopening: false does not mean
    // "left alone" but expects the program to store the message as off.
    bool warnHi = false;
    bool warnLo = false;
    bool critHi = false;
    bool critLo = false;
    // Clicked only on the messages page, which is visited when at least one of the four message
    // flags is set. An entry with a level but no message would never have its level entered, yet
    // the read-back would still look for it.
    int warningLevel = 0; // 1..3, 0: left alone
    // Whole seconds as text. A value here also switches on storing in the day file and in the
    // database; an empty text expects both to be off after reopening.
    const char* archiveInterval = "";
    bool confirm = false;
    bool readOnly = false;
    // Position in the list of access levels, stored by the program as a bit: level 2 is read back
    // as 1 << 2 = 4. Since 0 is a real level, "left alone" has to be -1.
    int accessLevel = -1; // the one level allowed to change the value, -1: left alone
    // Set through the value page, and compared after reopening for text variables as well as
    // numeric ones.
    bool sentBySet = false; // a set value of the plant: the recipes' data files carry it
};

// The plant: the second installation's tank read over DDE and over OPC by the names its own
// project gives the values (the demo plant's), which a later step's pages show and write.
const VariableEntry kVariables[] = {
    {.station = plant::kDdeStation,
     .name = "DDE_LEVEL",
     .valueType = kValueFloat,
     .item = "LEVEL",
     .comment = "Peer tank level (DDE)",
     .unit = "m",
     .maximum = "10",
     .hihi = "9.5",
     .hi = "8",
     .lo = "1",
     .lolo = "0.5",
     .warnHi = true,
     .warnLo = true,
     .critHi = true,
     .critLo = true,
     .warningLevel = 2,
     .archiveInterval = "10"},
    {.station = plant::kDdeStation,
     .name = "DDE_FLOW",
     .valueType = kValueFloat,
     .item = "FLOW",
     .comment = "Peer outflow (DDE)",
     .unit = "m3/h",
     .maximum = "50",
     .hi = "45",
     .lo = "5",
     .warnHi = true,
     .warnLo = true,
     .warningLevel = 1,
     .archiveInterval = "60"},
    {.station = plant::kDdeStation,
     .name = "DDE_INFLOW",
     .valueType = kValueFloat,
     .item = "INFLOW",
     .comment = "Peer inflow (DDE)",
     .unit = "m3/h",
     .maximum = "50",
     .archiveInterval = "30"},
    {.station = plant::kDdeStation,
     .name = "DDE_SETPOINT",
     .valueType = kValueFloat,
     .item = "SP_INFLOW",
     .comment = "Peer inflow set point (DDE)",
     .unit = "m3/h",
     .maximum = "40",
     .confirm = true,
     .accessLevel = 0,
     .sentBySet = true},
    {.station = plant::kDdeStation,
     .name = "DDE_PUMP",
     .valueType = kValueLong,
     .item = "PUMP",
     .comment = "Peer pump on (1) or off (0) (DDE)",
     .maximum = "1",
     .archiveInterval = "10",
     .confirm = true,
     .accessLevel = 1},
    {.station = plant::kDdeStation,
     .name = "DDE_VALVE",
     .valueType = kValueLong,
     .item = "VALVE",
     .comment = "Peer valve open (1) or shut (0) (DDE)",
     .maximum = "1"},
    {.station = plant::kDdeStation,
     .name = "DDE_ACK",
     .valueType = kValueLong,
     .item = "REMOTE_ACK",
     .comment = "Written into the peer's REMOTE_ACK",
     .accessLevel = 2},
    {.station = plant::kDdeStation,
     .name = "DDE_CYCLES",
     .valueType = kValueLong,
     .item = "RUN_CYCLES",
     .comment = "Run cycles of the peer (DDE)",
     .maximum = "1000000",
     .readOnly = true},
    {.station = plant::kDdeStation,
     .name = "DDE_TITLE",
     .valueType = kValueText,
     .item = "TITLE_OVERVIEW",
     .comment = "Title of the peer's overview (DDE)",
     .readOnly = true},
    {.station = plant::kDdeStation,
     .name = "DDE_FLOWS_TITLE",
     .valueType = kValueText,
     .item = "TITLE_FLOWS",
     .comment = "Title of the peer's flows page (DDE)",
     .confirm = true,
     .accessLevel = 1},
    {.station = plant::kOpcStation,
     .name = "OPC_LEVEL",
     .valueType = kValueFloat,
     .item = "LEVEL",
     .comment = "Peer tank level (OPC)",
     .unit = "m",
     .maximum = "10",
     .hihi = "9.5",
     .hi = "8",
     .lo = "1",
     .lolo = "0.5",
     .warnHi = true,
     .warnLo = true,
     .critHi = true,
     .critLo = true,
     .warningLevel = 3,
     .archiveInterval = "10"},
    {.station = plant::kOpcStation,
     .name = "OPC_FLOW",
     .valueType = kValueFloat,
     .item = "FLOW",
     .comment = "Peer outflow (OPC)",
     .unit = "m3/h",
     .maximum = "50",
     .hi = "45",
     .lo = "5",
     .warnHi = true,
     .warnLo = true,
     .warningLevel = 1,
     .archiveInterval = "60"},
    {.station = plant::kOpcStation,
     .name = "OPC_INFLOW",
     .valueType = kValueFloat,
     .item = "INFLOW",
     .comment = "Peer inflow (OPC)",
     .unit = "m3/h",
     .maximum = "50",
     .hihi = "48",
     .critHi = true,
     .archiveInterval = "30"},
    {.station = plant::kOpcStation,
     .name = "OPC_SETPOINT",
     .valueType = kValueFloat,
     .item = "SP_INFLOW",
     .comment = "Peer inflow set point (OPC)",
     .unit = "m3/h",
     .maximum = "40",
     .confirm = true,
     .accessLevel = 0},
    {.station = plant::kOpcStation,
     .name = "OPC_PUMP",
     .valueType = kValueLong,
     .item = "PUMP",
     .comment = "Peer pump on (1) or off (0) (OPC)",
     .maximum = "1",
     .archiveInterval = "10"},
    {.station = plant::kOpcStation,
     .name = "OPC_VALVE",
     .valueType = kValueLong,
     .item = "VALVE",
     .comment = "Peer valve open (1) or shut (0) (OPC)",
     .maximum = "1",
     .archiveInterval = "10",
     .confirm = true,
     .accessLevel = 1},
    {.station = plant::kOpcStation,
     .name = "OPC_CYCLES",
     .valueType = kValueLong,
     .item = "RUN_CYCLES",
     .comment = "Run cycles of the peer (OPC)",
     .maximum = "1000000",
     .hi = "900000",
     .warnHi = true,
     .warningLevel = 1,
     .readOnly = true},
    {.station = plant::kOpcStation,
     .name = "OPC_MODE",
     .valueType = kValueLong,
     .item = "MODE",
     .comment = "Peer pump mode: 0 off, 1 manual, 2 auto (OPC)",
     .maximum = "2",
     .archiveInterval = "3600"},
    {.station = plant::kOpcStation,
     .name = "OPC_TITLE",
     .valueType = kValueText,
     .item = "TITLE_INSTRUMENTS",
     .comment = "Title of the peer's instruments page (OPC)",
     .readOnly = true},
    {.station = plant::kOpcStation,
     .name = "OPC_STATE_TITLE",
     .valueType = kValueText,
     .item = "TITLE_PLANT_STATE",
     .comment = "Title of the peer's plant state page (OPC)",
     .confirm = true,
     .accessLevel = 2},
};

// ---- The data server list ----

void DescribeThePeerServers(WholeSystem& system)
{
    // Filled by the first step and used by the later ones through their reference captures. It
    // points at a live dialog only while the steps run, so nothing after the command below may use
    // it.
    CServerSetupDlg* dialog = nullptr;
    // The steps are queued first and run while the command further down has the dialog open; the
    // queue and the captured locals therefore have to live until that command returns.
    DialogSteps steps;
    // Waits until the active window is the server list. The cast gives null for another window, so
    // the pointer is set exactly when the wait ends.
    AddUntil(steps, [&] { return (dialog = dynamic_cast<CServerSetupDlg*>(ActiveWindow())) != nullptr; });
    // The click is put off because the button asks for the new server's name in a dialog of its
    // own, which the next queued step has to answer.
    Add(steps, [&] { ClickLater(dialog, IDC_SERVER_ADD); });
    AnswerName(steps, system, plant::kDdeServerName);
    // The entry just named is the one being edited, so its kind, variant name and share are filled
    // in before the next server is added.
    Add(steps, [&] {
        Click(dialog, IDC_SERVER_KIND_DDE);
        Type(dialog, IDC_SERVER_VARIANT_NAME, "Peer installation", IDC_SERVER_SETUP_LIST);
        Type(dialog, IDC_SERVER_SHARE, plant::kDdeShare, IDC_SERVER_SETUP_LIST);
        // Over the network only: the peer's share, not a local server program.
        Click(dialog, IDC_SERVER_NETWORK_ONLY);
        system.Picture(dialog->m_hWnd, "data-servers-dde",
                       "the data server list with the peer's DDE server: network only, share KorvoParameter");
        // Adds the second server from within this step, after the picture, so that the picture
        // still shows the DDE entry; the name asked for is answered by the step queued next.
        ClickLater(dialog, IDC_SERVER_ADD);
    });
    AnswerName(steps, system, plant::kOpcServerName);
    Add(steps, [&] {
        Click(dialog, IDC_SERVER_KIND_OPC);
        Type(dialog, IDC_SERVER_VARIANT_NAME, "Peer installation", IDC_SERVER_SETUP_LIST);
        Type(dialog, IDC_SERVER_SERVER, plant::kOpcProgId, IDC_SERVER_SETUP_LIST);
        // Its class as well: the OPC server browser builds the server's node from it.
        Type(dialog, IDC_SERVER_PROGRAM, plant::kOpcClassId, IDC_SERVER_SETUP_LIST);
        Click(dialog, IDC_SERVER_NETWORK_ONLY);
        system.Picture(dialog->m_hWnd, "data-servers-opc",
                       std::string("the data server list with the peer's OPC server ") + plant::kOpcProgId +
                           " of class " + plant::kOpcClassId + ", network only");
        // Closes the dialog with its changes taken, which lets the command that opened it return.
        Click(dialog, IDOK);
    });
    // Opens the dialog; the queued steps drive it from here, and the checks below see the result
    // after it has closed.
    system.Command(CMainFrame::kCmdDataServers);
    // Fatal, because with steps left over the list would be incomplete and the lookups below would
    // only report the consequence.
    ASSERT_TRUE(steps.Done()) << "the data server list did not take its steps";
    // Read from the main frame and not from the dialog, which shows that OK carried the entries
    // over into the program's own list.
    const CServerList& known = system.Frame()->m_serverList;
    const SysDescription* dde = known.Find(plant::kDdeServerName);
    const SysDescription* opc = known.Find(plant::kOpcServerName);
    ASSERT_NE(dde, nullptr);
    ASSERT_NE(opc, nullptr);
    // The remaining checks look at variant 0, the one variant that was filled in for each server.
    EXPECT_EQ(dde->GetKind(), SysDescription::kDdeServer);
    EXPECT_EQ(dde->GetVariantText(SysDescription::kVariantShare, 0), plant::kDdeShare);
    EXPECT_TRUE(dde->GetVariantNet(0));
    EXPECT_EQ(opc->GetKind(), SysDescription::kOpcServer);
    EXPECT_EQ(opc->GetVariantText(SysDescription::kVariantServer, 0), plant::kOpcProgId);
    EXPECT_EQ(opc->GetVariantText(SysDescription::kVariantCLSID, 0), plant::kOpcClassId);
    EXPECT_TRUE(opc->GetVariantNet(0));
}

// ---- The station sheet ----

// The pages of one variable, filled as the entry says; the first variable of each kind is
// pictured on the pages it fills.
void FillVariablePages(WholeSystem& system, CStationSheet& sheet, const VariableEntry& entry, bool pictured)
{
    // Looked up by name because the variable was made by an earlier step; the name dialog's answer
    // is the only link to it.
    CPMakerConf* variable = VariableNamed(sheet, entry.name);
    ASSERT_NE(variable, nullptr) << entry.name;
    // A fatal assertion inside a helper returns from that helper only. The wrapper makes it end
    // this function too, so the pages are not typed into with the wrong variable selected.
    ASSERT_NO_FATAL_FAILURE(ClickInTree(sheet, variable));
    CWnd* page = ClickTab(sheet, kTypePage);
    ASSERT_NE(page, nullptr);
    // Text and float are tested by name and anything else falls to the long button, so a further
    // value type would be entered as long unless it gets a case here.
    const int valueButton = entry.valueType == kValueText    ? IDC_PM_VALUE_TEXT
                            : entry.valueType == kValueFloat ? IDC_PM_VALUE_FLOAT
                                                             : IDC_PM_VALUE_LONG;
    // A new variable may already have the wanted type; the click is then left out.
    if (page->IsDlgButtonChecked(valueButton) != BST_CHECKED)
    {
        ASSERT_NO_FATAL_FAILURE(Click(page, valueButton));
    }
    // Choosing text changes the set of pages; the type page is shown again.
    page = sheet.GetCurrentPage();
    // The item is the name the server knows the value by, entered in the same field for DDE and
    // OPC variables.
    TypeOnPage(page, IDC_PM_ITEM_NAME, entry.item);
    TypeOnPage(page, IDC_PM_COMMENT, entry.comment);
    const std::string kind = entry.valueType == kValueText    ? "text"
                             : entry.valueType == kValueFloat ? "float"
                                                              : "long";
    if (pictured)
        system.Picture(sheet.m_hWnd, std::string("sheet-variable-") + entry.name + "-type",
                       std::string("the station sheet's type page of ") + entry.name + " (" + kind +
                           " value, item " + entry.item + ")");
    // The value page has position 1 in both page sets, so this needs no test for text. The picture
    // is taken whatever the pictured argument says, since few entries are set values.
    if (entry.sentBySet)
    {
        page = ClickTab(sheet, kValuePage);
        // Asked first because a click toggles the box: on one already set it would clear the flag.
        if (page->IsDlgButtonChecked(IDC_PM_SEND_TO_SYS) != BST_CHECKED)
        {
            ASSERT_NO_FATAL_FAILURE(Click(page, IDC_PM_SEND_TO_SYS));
        }
        system.Picture(sheet.m_hWnd, std::string("sheet-variable-") + entry.name + "-value",
                       std::string("the value page of ") + entry.name +
                           ": a set value of the plant, carried by the recipes' data files");
    }
    // A text variable has none of the pages in this block. Their positions would hit the wrong tab
    // on it: 3 is the physical range here but the access page there.
    if (entry.valueType != kValueText)
    {
        // Either text is enough to visit the page: DDE_PUMP has the maximum 1 and no unit.
        if (*entry.unit || *entry.maximum)
        {
            page = ClickTab(sheet, kPhysicalPage);
            TypeOnPage(page, IDC_PM_MAX_ENGINEER, entry.maximum);
            TypeOnPage(page, IDC_PM_PHYSICAL_UNIT, entry.unit);
            // The blank before the unit is added only when there is one: DDE_LEVEL gives "0 to 10
            // m", DDE_PUMP gives "0 to 1".
            if (pictured)
                system.Picture(sheet.m_hWnd, std::string("sheet-variable-") + entry.name + "-range",
                               std::string("the physical range page of ") + entry.name + ": 0 to " +
                                   entry.maximum + (*entry.unit ? " " : "") + entry.unit);
        }
        // One given limit brings up the page. DDE_FLOW has Hi 45 and Lo 5 and passes empty texts
        // for HiHi and LoLo.
        if (*entry.hihi || *entry.hi || *entry.lo || *entry.lolo)
        {
            page = ClickTab(sheet, kLimitsPage);
            TypeOnPage(page, IDC_HIHI, entry.hihi);
            TypeOnPage(page, IDC_HI, entry.hi);
            TypeOnPage(page, IDC_LO, entry.lo);
            TypeOnPage(page, IDC_LOLO, entry.lolo);
            if (pictured)
                system.Picture(sheet.m_hWnd, std::string("sheet-variable-") + entry.name + "-limits",
                               std::string("the limits page of ") + entry.name + " with its limits typed");
        }
        // Independent of the limits typed above: DDE_FLOW asks for its two warnings, OPC_INFLOW
        // for the critical high message alone.
        if (entry.warnHi || entry.warnLo || entry.critHi || entry.critLo)
        {
            page = ClickTab(sheet, kMessagesPage);
            if (entry.warnHi)
            {
                ASSERT_NO_FATAL_FAILURE(Click(page, IDC_MESS_WARN_HI));
            }
            if (entry.warnLo)
            {
                ASSERT_NO_FATAL_FAILURE(Click(page, IDC_MESS_WARN_LO));
            }
            if (entry.critHi)
            {
                ASSERT_NO_FATAL_FAILURE(Click(page, IDC_MESS_CRIT_HI));
            }
            if (entry.critLo)
            {
                ASSERT_NO_FATAL_FAILURE(Click(page, IDC_MESS_CRIT_LO));
            }
            if (entry.warningLevel > 0)
            {
                // The three level buttons need consecutive ids in rising order: level 2 of
                // DDE_LEVEL clicks the id one above the first, level 3 of OPC_LEVEL the id two
                // above it.
                ASSERT_NO_FATAL_FAILURE(Click(page, IDC_MESS_WARN_LEVEL1 + entry.warningLevel - 1));
            }
            if (pictured)
                system.Picture(sheet.m_hWnd, std::string("sheet-variable-") + entry.name + "-messages",
                               std::string("the messages page of ") + entry.name +
                                   " with its warning and critical messages checked");
        }
        if (*entry.archiveInterval)
        {
            page = ClickTab(sheet, kArchivePage);
            // Into the day file and the archive database.
            for (const int id : {IDC_ARC_STORE, IDC_ARC_STORE_ODBC})
                if (page->IsDlgButtonChecked(id) != BST_CHECKED)
                {
                    // Reached only for a box that is still clear, so that neither of the two
                    // stores is switched off by the click.
                    ASSERT_NO_FATAL_FAILURE(Click(page, id));
                }
            // Typed after the two boxes are set; the read-back expects the same number of seconds
            // in the variable's archive settings.
            TypeOnPage(page, IDC_ARC_INTERVAL, entry.archiveInterval);
            if (pictured)
                system.Picture(sheet.m_hWnd, std::string("sheet-variable-") + entry.name + "-archive",
                               std::string("the archive page of ") + entry.name + ": archived every " +
                                   entry.archiveInterval + " s into the day file and the archive database");
        }
    }
    // The level is compared with 0 and not tested for truth, because level 0 is a valid choice, as
    // in DDE_SETPOINT.
    if (entry.confirm || entry.readOnly || entry.accessLevel >= 0)
    {
        // The one page in this function whose position depends on the value type: 3 for text, 5
        // for long and float.
        page = ClickTab(sheet, entry.valueType == kValueText ? kTextAccessPage : kAccessPage);
        if (entry.readOnly)
        {
            // Clicked without asking for the state first, as is the confirm box below; this relies
            // on a new variable starting with both boxes clear.
            ASSERT_NO_FATAL_FAILURE(Click(page, IDC_ACCESS_READONLY));
        }
        if (entry.confirm)
        {
            ASSERT_NO_FATAL_FAILURE(Click(page, IDC_ACCESS_CONFIRM));
        }
        if (entry.accessLevel >= 0)
        {
            ASSERT_NO_FATAL_FAILURE(ClickListEntry(page, IDC_ACCESS_LEVELS, entry.accessLevel));
        }
        if (pictured)
        {
            // Gathers only what this entry sets, so that the picture's caption names no setting
            // the page does not show.
            std::vector<std::string> settings;
            if (entry.readOnly)
                settings.emplace_back("read only");
            if (entry.confirm)
                settings.emplace_back("changes confirmed");
            if (entry.accessLevel >= 0)
            {
                CString level;
                // The level's name is taken from the list itself, so the caption follows the
                // program's own wording.
                static_cast<CListBox*>(page->GetDlgItem(IDC_ACCESS_LEVELS))
                    ->GetText(entry.accessLevel, level);
                settings.push_back(std::string("only \"") + level.GetString() + "\" may change it");
            }
            // Joins the parts with a blank before the first and commas between the rest: DDE_TITLE
            // becomes "the access page of DDE_TITLE: read only", while DDE_PUMP lists the
            // confirmation and then its level.
            std::string shows = std::string("the access page of ") + entry.name + ":";
            for (size_t i = 0; i < settings.size(); ++i)
                shows += (i ? ", " : " ") + settings[i];
            system.Picture(sheet.m_hWnd, std::string("sheet-variable-") + entry.name + "-access", shows);
        }
    }
}

// A station of the known description, with its computer and one data block.
void AddStation(DialogSteps& steps, WholeSystem& system, const char* description, const char* station,
                const char* block, bool pictured)
{
    // The step runs after this function has returned, so the texts and the flag are captured by
    // value; only the system, which outlives the queue, is captured by reference.
    Add(steps, [&system, description, pictured] {
        // Fetched anew in each step: no sheet is open yet when the steps are queued, so a pointer
        // taken then would be null.
        CStationSheet* sheet = Sheet();
        ASSERT_NE(sheet, nullptr);
        ASSERT_NO_FATAL_FAILURE(ClickInTree(*sheet, sheet->GetRoot()));
        CWnd* page = sheet->GetCurrentPage();
        // Selecting the root has to bring up the station list page; on another page the control
        // ids below would not be found.
        ASSERT_EQ(page, &sheet->m_stEditPage);
        // The server is chosen before the insert because the new station is made for the
        // description selected at that moment.
        ASSERT_NO_FATAL_FAILURE(ChooseInCombo(page, IDC_STATION_SYSTEMS, description));
        if (pictured)
            system.Picture(sheet->m_hWnd, "sheet-station-list",
                           std::string("the station sheet's station list with the new station's server ") +
                               description + " chosen");
        ClickLater(page, IDC_STATION_INSERT);
    });
    AnswerName(steps, system, station, pictured ? "name-dialog-station" : "",
               std::string("the name dialog with the new station's name ") + station);
    // A step of its own, since the station exists only after the name dialog has been answered.
    Add(steps, [&system, station] {
        CStationSheet* sheet = Sheet();
        ASSERT_NE(sheet, nullptr);
        CStation* made = StationNamed(*sheet, station);
        ASSERT_NE(made, nullptr) << station;
        ASSERT_NO_FATAL_FAILURE(ClickInTree(*sheet, made));
        CWnd* page = ClickTab(*sheet, 0);
        ASSERT_EQ(page, &sheet->m_stationPage);
        // The computer belongs to the station and not to the server list entry, where only the
        // share or the program id was given. CheckStation reads it back from the station's own
        // description.
        TypeOnPage(page, IDC_STATION_COMPUTER, plant::kPeerComputer);
        system.Picture(sheet->m_hWnd, std::string("sheet-station-") + station,
                       std::string("the station page of ") + station + " on the peer computer " +
                           plant::kPeerComputer);
        ClickLater(page, IDC_STATION_NEW_DBS);
    });
    AnswerName(steps, system, block);
    Add(steps, [&system, station, block] {
        CStationSheet* sheet = Sheet();
        ASSERT_NE(sheet, nullptr);
        CStation* made = StationNamed(*sheet, station);
        ASSERT_NE(made, nullptr);
        // With exactly one block, index 0 is certain to be the block just named.
        ASSERT_EQ(made->GetDbsCount(), 1);
        ASSERT_NO_FATAL_FAILURE(ClickInTree(*sheet, made->GetDbs(0)));
        CWnd* page = sheet->GetCurrentPage();
        ASSERT_EQ(page, &sheet->m_dbsPage);
        // The OPC group is updated once a second; DDE items come when they change.
        const bool opc = made->GetDescription()->GetKind() == SysDescription::kOpcServer;
        // DDE has no polling period: its field has to be disabled, and the read-back expects a
        // period of 0. For OPC it is 1000.
        if (opc)
            TypeOnPage(page, IDC_DBS_PERIOD, kOpcGroupPeriod);
        else
            EXPECT_FALSE(page->GetDlgItem(IDC_DBS_PERIOD)->IsWindowEnabled());
        system.Picture(sheet->m_hWnd, std::string("sheet-block-") + block,
                       std::string("the data block page of ") + block + " in " + station +
                           (opc ? ", updated every 1000 ms" : ", no period (DDE items are advised)"));
    });
}

// Queues three things for each variable of the station: the click on "new variable", the answer to
// its name dialog, and the filling of its pages. They go in after the steps of AddStation for the
// same station, because the block has to exist by then.
void AddVariables(DialogSteps& steps, WholeSystem& system, const char* station)
{
    // Used while queueing and not while the steps run. The decision is therefore made here and
    // handed to the step by value.
    bool pictured[4] = {false, false, false, false}; // by value type
    for (const VariableEntry& entry : kVariables)
    {
        if (std::string(entry.station) != station)
            continue;
        // Pictures the first variable of each value type on the DDE station only: DDE_LEVEL for
        // float, DDE_PUMP for long and DDE_TITLE for text.
        const bool picture = !pictured[entry.valueType] && std::string(station) == plant::kDdeStation;
        pictured[entry.valueType] = true;
        Add(steps, [station] {
            CStationSheet* sheet = Sheet();
            ASSERT_NE(sheet, nullptr);
            CStation* made = StationNamed(*sheet, station);
            ASSERT_NE(made, nullptr);
            // The block is selected again for each variable, because filling the previous one left
            // that variable selected and another page showing.
            ASSERT_NO_FATAL_FAILURE(ClickInTree(*sheet, made->GetDbs(0)));
            ClickLater(sheet->GetCurrentPage(), IDC_DBS_NEW_VARIABLE);
        });
        AnswerName(steps, system, entry.name);
        // The entry may be captured by reference although the loop has ended when the step runs:
        // it refers to an element of the constant table, not to a copy in the loop.
        Add(steps, [&system, &entry, picture] {
            CStationSheet* sheet = Sheet();
            ASSERT_NE(sheet, nullptr);
            FillVariablePages(system, *sheet, entry, picture);
        });
    }
}

// Queues the whole session in the sheet and then opens it. The order of the queue is the order of
// dependence: station, block, variables, first for DDE and then for OPC, and OK last.
void BuildTheStationsInTheSheet(WholeSystem& system)
{
    DialogSteps steps;
    // The command at the end opens the sheet, so the first step has to wait until it is there.
    AddUntil(steps, [] { return Sheet() != nullptr; });
    Add(steps, [&] {
        CStationSheet* sheet = Sheet();
        EXPECT_EQ(sheet->GetStationCount(), 0);
        system.Picture(sheet->m_hWnd, "sheet-empty", "the station sheet of the new project: no station yet");
    });
    // The server names passed here have to be those entered in the data server list before, as the
    // station page offers them in its combo box. The last argument limits the list and name dialog
    // pictures to the first station.
    AddStation(steps, system, plant::kDdeServerName, plant::kDdeStation, plant::kDdeBlock, true);
    AddVariables(steps, system, plant::kDdeStation);
    AddStation(steps, system, plant::kOpcServerName, plant::kOpcStation, plant::kOpcBlock, false);
    AddVariables(steps, system, plant::kOpcStation);
    Add(steps, [&] {
        CStationSheet* sheet = Sheet();
        ASSERT_NE(sheet, nullptr);
        ASSERT_NO_FATAL_FAILURE(ClickInTree(*sheet, sheet->GetRoot()));
        system.Picture(sheet->m_hWnd, "sheet-done",
                       "the station sheet with both stations, their blocks and variables");
        // OK and Cancel sit on the sheet's panel, so the click goes there and not to the sheet
        // itself.
        Click(sheet->m_pPanel, IDOK);
    });
    system.Command(ID_CONFIG_STATIONS);
    ASSERT_TRUE(steps.Done()) << "the station sheet did not take all its steps";
    // Done steps alone do not prove that OK was accepted; a sheet still open would mean the
    // stations were not taken over.
    ASSERT_EQ(Sheet(), nullptr) << "the station sheet is still open";
}

// ---- Saving and the read-back ----

void SaveTheProjectAs(WholeSystem& system)
{
    // Counts the file dialogs and keeps what they proposed; the count tells the hook which dialog
    // it is answering.
    std::vector<std::string> asked;
    // The hook answers the file dialogs in the user's place, so saving runs without a window. It
    // holds references to the locals here.
    SetFileDialogHook([&](FileDialogRequest& request) {
        asked.push_back(request.initialFolder.empty() ? request.initialName
                                                      : request.initialFolder + "/" + request.initialName);
        // The project under its name in the scratch folder; its companion files beside it.
        if (asked.size() == 1)
            request.chosen = {system.ProjectPath()};
        else
            request.chosen = {system.Scratch() + "/" + request.initialName};
        // Stands for a dialog confirmed by the user; the chosen path is then used for the save.
        return TRUE;
    });
    system.Command(ID_FILE_SAVE_AS);
    // Taken off before the function returns, since the hook refers to a local list that ends with
    // it.
    SetFileDialogHook({});
    // The project's name, then the names of its system description and data files.
    EXPECT_EQ(asked.size(), 3u);
    for (const std::string& name : asked)
        std::printf("[dialog] Save As proposed %s\n", name.c_str());
    // The path is converted to the form the program keeps before the two are compared.
    EXPECT_EQ(system.Project()->GetPathName(), SystemPath(system.ProjectPath()));
    EXPECT_FALSE(system.Project()->IsModified());
    // Fatal, because the fresh start later opens this very file.
    ASSERT_TRUE(std::filesystem::exists(system.ProjectPath())) << system.ProjectPath();
    // The listing is printed for the log and not compared, as a directory is walked in no fixed
    // order.
    std::string files;
    for (const auto& file : std::filesystem::directory_iterator(system.Scratch()))
        files += " " + file.path().filename().string();
    std::printf("[files] saved:%s\n", files.c_str());
}

// Returns the first station of that name, or null when there is none; callers have to check. The
// cast is needed because the content's array is not typed to stations.
const CStation* ReadStation(const CProjectContent& content, const char* name)
{
    for (int i = 0; i < content.m_stations.GetSize(); ++i)
    {
        const auto* station = static_cast<const CStation*>(content.m_stations.GetAt(i));
        if (station->StationName == name)
            return station;
    }
    return nullptr;
}

// The stored value is either a long or a float and does not say which; the variable's type decides
// which one to read. Reading the other would give a meaningless number.
float ValueOf(const CPMakerConf& variable, const LongOrFloat& value)
{
    return variable.IsFloatType() ? value.Float() : static_cast<float>(value.Long());
}

// An empty text passes without a check, since such a limit was left to the program. Otherwise the
// typed text and the stored value are compared as numbers: "9.5" against a float, or "1" against
// the long 1 turned into 1.0, within 0.0001 for rounding.
void CheckLimit(const CPMakerConf& variable, const char* typed, const LongOrFloat& stored, const char* what)
{
    if (*typed)
    {
        EXPECT_NEAR(ValueOf(variable, stored), std::stof(typed), 1e-4)
            << variable.GetNameText() << " " << what;
    }
}

// Checks a station from its server down to the names of its variables; their settings are left to
// CheckVariable. The kind also decides the expected period.
void CheckStation(const CProjectContent& content, const char* name, const char* server, int kind,
                  const char* block)
{
    // Adds the station's name to each failure below, as the same checks run for both stations.
    SCOPED_TRACE(name);
    const CStation* station = ReadStation(content, name);
    ASSERT_NE(station, nullptr);
    const SysDescription* description = station->GetDescription();
    ASSERT_NE(description, nullptr);
    EXPECT_EQ(description->GetName(), server);
    EXPECT_EQ(description->GetKind(), kind);
    EXPECT_TRUE(description->GetVariantNet(0));
    EXPECT_EQ(description->GetVariantText(SysDescription::kVariantComputer, 0), plant::kPeerComputer);
    ASSERT_EQ(station->GetDbsCount(), 1);
    const CDbs* dbs = station->GetDbs(0);
    EXPECT_EQ(dbs->BufferName, block);
    // 1000 for the OPC block, as typed; 0 for the DDE block, whose field could not be edited.
    EXPECT_EQ(dbs->Period, kind == SysDescription::kOpcServer ? std::stoul(kOpcGroupPeriod) : 0u);
    std::vector<std::string> names;
    for (int v = 0; v < dbs->GetVariableCount(); ++v)
        names.emplace_back(dbs->GetVariable(v)->GetNameText());
    std::vector<std::string> expected;
    for (const VariableEntry& entry : kVariables)
        if (std::string(entry.station) == name)
            expected.emplace_back(entry.name);
    // Both lists are sorted because the order in the block does not matter here. Comparing them
    // whole still finds a missing, an extra or a doubled variable.
    std::sort(names.begin(), names.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected);
}

// Compares one reopened variable with its table entry. Names are looked up across the whole
// project, so the owner check below is what proves that the variable is in the right station.
void CheckVariable(CKorvolibDoc& project, const VariableEntry& entry)
{
    SCOPED_TRACE(entry.name);
    const CPMaker* variable = project.FindPMakerByName(entry.name);
    ASSERT_NE(variable, nullptr);
    // The first owner is the data block, the second the station.
    EXPECT_EQ(variable->GetOwner()->GetOwner()->StationName, entry.station);
    EXPECT_EQ(variable->GetValueType(), entry.valueType);
    // The type follows from the station's server and was never entered on a page.
    EXPECT_EQ(variable->PMakerType,
              std::string(entry.station) == plant::kDdeStation ? kTypeDdeItem : kTypeOpcItem);
    EXPECT_STREQ(variable->GetText(kDDEItemName), entry.item);
    EXPECT_STREQ(variable->GetText(kTextComment), entry.comment);
    if (entry.valueType != kValueText)
    {
        EXPECT_STREQ(variable->GetText(kPhysicalUnit), entry.unit);
        CheckLimit(*variable, entry.maximum, variable->MaxEngineer, "maximum");
        CheckLimit(*variable, entry.hihi, variable->HiHi, "HiHi");
        CheckLimit(*variable, entry.hi, variable->Hi, "Hi");
        CheckLimit(*variable, entry.lo, variable->Lo, "Lo");
        CheckLimit(*variable, entry.lolo, variable->LoLo, "LoLo");
        EXPECT_EQ(variable->Flags.WarnMessHi != 0, entry.warnHi);
        EXPECT_EQ(variable->Flags.WarnMessLo != 0, entry.warnLo);
        EXPECT_EQ(variable->Flags.CritMessHi != 0, entry.critHi);
        EXPECT_EQ(variable->Flags.CritMessLo != 0, entry.critLo);
        // Level 0 means the entry left the program's default alone, so there is nothing to
        // compare.
        if (entry.warningLevel > 0)
        {
            EXPECT_EQ(variable->Flags.WarningLevel, entry.warningLevel);
        }
        // Both stores hang on the interval: DDE_LEVEL with "10" expects them on, DDE_SETPOINT
        // without one expects them off.
        EXPECT_EQ(variable->Flags.Store != 0, *entry.archiveInterval != '\0');
        EXPECT_EQ(variable->Flags.StoreOdbc != 0, *entry.archiveInterval != '\0');
        if (*entry.archiveInterval)
        {
            // Fatal, because the next line reads through the pointer.
            ASSERT_NE(variable->GetArchive(), nullptr);
            EXPECT_EQ(variable->GetArchive()->Interval, std::stol(entry.archiveInterval));
        }
    }
    // From here on the settings apply to text variables too.
    EXPECT_EQ(variable->Flags.SendToSys != 0, entry.sentBySet) << entry.name;
    EXPECT_EQ(variable->Flags.Confirm != 0, entry.confirm);
    EXPECT_EQ(variable->Flags.Readonly != 0, entry.readOnly);
    if (entry.accessLevel >= 0)
    {
        // The position in the list is stored as a single bit: level 0 gives 1, level 1 gives 2.
        // Equality also shows that no second level was allowed. The test for -1 above is needed
        // because a negative shift is undefined.
        EXPECT_EQ(variable->PassLevel, 1u << entry.accessLevel);
    }
}

// Compares the project loaded from disk with the constants and the table it was typed from, going
// from the stations to their servers and then to the single variables.
void ReadTheStationsBack(WholeSystem& system)
{
    CKorvolibDoc* project = system.Project();
    ASSERT_NE(project, nullptr);
    const CProjectContent& content = project->Content();
    EXPECT_EQ(content.m_stations.GetSize(), 2);
    CheckStation(content, plant::kDdeStation, plant::kDdeServerName, SysDescription::kDdeServer,
                 plant::kDdeBlock);
    CheckStation(content, plant::kOpcStation, plant::kOpcServerName, SysDescription::kOpcServer,
                 plant::kOpcBlock);
    // Looked up and checked again, because a fatal failure in CheckStation leaves only that
    // function and would not stop the use of a missing station here.
    const CStation* dde = ReadStation(content, plant::kDdeStation);
    ASSERT_NE(dde, nullptr);
    // The share is particular to DDE and the program id below to OPC, so both are checked here and
    // not in CheckStation, which serves both kinds.
    EXPECT_EQ(dde->GetDescription()->GetVariantText(SysDescription::kVariantShare, 0), plant::kDdeShare);
    const CStation* opc = ReadStation(content, plant::kOpcStation);
    ASSERT_NE(opc, nullptr);
    EXPECT_EQ(opc->GetDescription()->GetVariantText(SysDescription::kVariantServer, 0), plant::kOpcProgId);
    for (const VariableEntry& entry : kVariables)
        CheckVariable(*project, entry);
}

// The reopened project in the station sheet once more, pictured and cancelled.
void PictureTheReopenedSheet(WholeSystem& system)
{
    DialogSteps steps;
    AddUntil(steps, [] { return Sheet() != nullptr; });
    Add(steps, [&] {
        CStationSheet* sheet = Sheet();
        // The root, two stations, their blocks and every variable.
        EXPECT_EQ(sheet->m_pPanel->GetTree().GetTreePage()->GetCount(), 5u + std::size(kVariables));
        // DDE_LEVEL, the first entry, has all four limits, so no field below is compared with an
        // empty text.
        const VariableEntry& entry = kVariables[0];
        CPMakerConf* level = VariableNamed(*sheet, entry.name);
        ASSERT_NE(level, nullptr);
        ASSERT_NO_FATAL_FAILURE(ClickInTree(*sheet, level));
        CWnd* page = ClickTab(*sheet, kLimitsPage);
        ASSERT_NE(page, nullptr);
        // Compares the text shown in the fields, where CheckLimit compares numbers: 8 has to
        // appear as "8" and not in some longer form.
        for (const auto& [id, typed] : {std::pair{IDC_HIHI, entry.hihi}, std::pair{IDC_HI, entry.hi},
                                        std::pair{IDC_LO, entry.lo}, std::pair{IDC_LOLO, entry.lolo}})
            EXPECT_EQ(test::PageText(page, id), typed) << id;
        system.Picture(sheet->m_hWnd, "reopened-sheet-limits",
                       std::string("the reopened project's station sheet: the limits of ") + entry.name +
                           " as they were typed");
        // Cancel, so that looking at the reopened project changes nothing in it.
        Click(sheet->m_pPanel, IDCANCEL);
    });
    system.Command(ID_CONFIG_STATIONS);
    EXPECT_TRUE(steps.Done());
}
} // namespace

// Runs in two halves with the program closed between them: the first builds and saves the project,
// the second opens it in a fresh start and compares. Each stage needs the one before, so a fatal
// failure ends the whole step.
void BuildStations(WholeSystem& system)
{
    Step step("an engineer builds the plant's stations from an empty project");
    ASSERT_NO_FATAL_FAILURE(system.StartProgram(true));
    ASSERT_NO_FATAL_FAILURE(system.LogIn(0, plant::kEngineerPassword));
    system.Command(ID_FILE_NEW);
    ASSERT_NE(system.Project(), nullptr);
    EXPECT_EQ(system.Project()->Content().m_stations.GetSize(), 0);
    // A new project has no path yet; SaveTheProjectAs gives it one.
    EXPECT_TRUE(system.Project()->GetPathName().IsEmpty());
    system.Picture(system.Frame()->m_hWnd, "main-window-new-project",
                   "the main window after New (\"" + system.MainWindowTitle() +
                       "\"): an empty project with its first page");

    // The servers come first because a station is made by choosing one of them in the sheet's
    // combo box.
    ASSERT_NO_FATAL_FAILURE(DescribeThePeerServers(system));
    ASSERT_NO_FATAL_FAILURE(BuildTheStationsInTheSheet(system));
    ASSERT_NO_FATAL_FAILURE(SaveTheProjectAs(system));
    // Ends the program so that nothing kept in memory can stand in for the saved files when the
    // project is read back.
    system.CloseProgram();

    // The second start needs its own login before the project is opened.
    ASSERT_NO_FATAL_FAILURE(system.StartProgram(false));
    ASSERT_NO_FATAL_FAILURE(system.LogIn(0, plant::kEngineerPassword));
    ASSERT_NO_FATAL_FAILURE(OpenTheSavedProject(system));
    // The title names the project without its extension.
    EXPECT_EQ(system.MainWindowTitle().rfind("Plant - ", 0), 0u) << system.MainWindowTitle();
    system.Picture(system.Frame()->m_hWnd, "main-window-reopened",
                   "the main window of a fresh start with the saved project opened (\"" +
                       system.MainWindowTitle() + "\"), its page window maximised");
    ASSERT_NO_FATAL_FAILURE(ReadTheStationsBack(system));
    // Comes last, after the data has been compared directly: it shows the same limits once more
    // through the sheet's own fields.
    ASSERT_NO_FATAL_FAILURE(PictureTheReopenedSheet(system));
}
} // namespace korvo::e2e

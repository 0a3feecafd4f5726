// The variable pages type, value, physical limits, limits and archive on the real sheet: text
// typed into a field reaches the sheet's copy of the variable when the field loses the focus,
// clicks change it at once, and each page enables its controls by the station's kind, the
// value type and the data type.
#include "tests/korvo/engineering/StationSheetFixture.h"
#include "tests/korvo/engineering/StationSheetPageInput.h"

#include "korvo/engineering/BrowseDialog.h"
#include "korvo/engineering/SystemSettings.h"
#include "korvo/model/PMArchSimple.h"
#include "korvo/model/PMSmooth.h"

#include "lang/Resource.h"
#include "lang/ids/Engineering.h"

#include "platform/ui/ComboBox.h"
#include "platform/ui/InputSimulation.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/TreeCtrl.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"

#include "tests/support/ModalSteps.h"
#include "tests/support/Screenshot.h"

#include <cstdlib>
#include <functional>
#include <string>

using namespace korvo::test;

namespace
{
// Page positions in the full set of a numeric variable.
constexpr int kTypePage = 0;
// These positions hold for the full set of nine pages. A text variable has a reduced set of four,
// where position 3 is the access page and not the physical limits, so the higher numbers must not
// be used for it. The value page is opened at 1 for a text below as well.
constexpr int kValuePage = 1;
constexpr int kPhysicalLimitsPage = 3;
constexpr int kLimitsPage = 4;
constexpr int kArchivePage = 6;

// Adds the three kinds of station that MakePlant leaves out and drives the sheet through window
// messages while DoModal runs. The helpers take the page as an argument, and a page object belongs
// to the sheet and is shared by its variables: it shows whichever variable was selected last.
class StationSheetVariablePagesTest : public testing::Test
{
protected:
    void SetUp() override
    {
        LoadEnglishLanguageLibrary();
        MakePlant(m_document);
        // A station of every other kind, each with one variable.
        CStation* dde = MakeStation("Press", SysDescription::kDdeServer, "DDE1");
        MakeVariable(MakeDbs(dde, "T1", 0), "Valve", 128, 0)->SetText(kDDEItemName, "r1c1");
        CStation* system = MakeStation("Sys", SysDescription::kSystemValues, nullptr);
        // For the system value type 214 the last two numbers are not an address: 1 goes to Offset
        // and selects the value, 2 goes to Flags.PropBit and selects the category.
        MakeVariable(MakeDbs(system, "S1", 0), "Status", 214, 1, 2);
        CStation* opc = MakeStation("Line", SysDescription::kOpcServer, "OPC1");
        MakeVariable(MakeDbs(opc, "G1", 0), "Speed", 127, 0);
        for (CStation* station : {dde, system, opc})
            m_document.stations.Add(station);
    }

    // Runs the steps on the open sheet, then cancels it.
    void WithSheet(const std::function<void(ScriptedSheet&)>& body)
    {
        // The sheet copies the document here, so a test has to change the document before calling
        // WithSheet. Changes made in the body go to the copies and are dropped by the cancel.
        ScriptedSheet sheet;
        ModalSteps steps;
        // The step runs inside the message loop that DoModal starts, when the panel and its pages
        // exist as windows. A fatal check in the body returns from the body alone, so the cancel
        // is still sent and DoModal can return.
        steps.Add([&] {
            ASSERT_NE(sheet.m_pPanel, nullptr);
            body(sheet);
            sheet.m_pPanel->SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        });
        EXPECT_EQ(sheet.DoModal(), IDCANCEL);
        EXPECT_TRUE(steps.Done());
    }

    // Selects the variable in the tree and opens the page at that position.
    static void Show(ScriptedSheet& sheet, CPMakerConf* variable, int position)
    {
        ASSERT_NE(variable, nullptr);
        // Selection comes first: it picks the page set that fits the variable, and the position is
        // then counted in that set. With the order reversed the position would apply to the
        // previous variable's pages.
        sheet.m_pPanel->GetTree().SelectObjectItem(reinterpret_cast<DWORD_PTR>(variable), TRUE);
        sheet.m_pPanel->GetTree().SetCurrentItem(reinterpret_cast<DWORD_PTR>(variable));
        sheet.SetActivePage(position);
    }
    // Types into an edit and leaves it, as the user does.
    static void Type(CWnd* page, int id, const char* text)
    {
        // The last argument makes the field lose the focus after typing, which is when the pages
        // store a value.
        korvo::test::TypeIntoPage(page, id, text, true);
    }
    static void Click(CWnd* page, int id) { korvo::test::ClickOnPage(page, id); }
    // Chooses the combo entry whose text is given, as the user does.
    static void Choose(CWnd* page, int id, const char* text)
    {
        auto* combo = static_cast<CComboBox*>(page->GetDlgItem(id));
        ASSERT_NE(combo, nullptr) << id;
        ASSERT_TRUE(combo->IsWindowEnabled()) << id;
        // -1 starts the search at the first entry. The whole text has to match, so a name cannot
        // pick a longer entry that merely begins with it.
        const int index = combo->FindStringExact(-1, text);
        ASSERT_GE(index, 0) << text;
        // SetCurSel raises no CBN_SELCHANGE, since Windows sends that for the user's own choice;
        // the page learns of the change through the message sent by hand next.
        combo->SetCurSel(index);
        page->SendMessage(WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo->m_hWnd));
        AfxPumpWaitingMessages();
    }
    static std::string Text(CWnd* page, int id) { return korvo::test::PageText(page, id); }
    static std::string Selected(CWnd* page, int id)
    {
        auto* combo = static_cast<CComboBox*>(page->GetDlgItem(id));
        // GetCurSel gives -1 when nothing is selected; the result is then an empty string, which
        // the archive table test relies on.
        const int index = combo->GetCurSel();
        CString text;
        if (index >= 0)
            combo->GetLBText(index, text);
        return text.GetString();
    }
    static std::vector<std::string> Entries(CWnd* page, int id)
    {
        auto* combo = static_cast<CComboBox*>(page->GetDlgItem(id));
        std::vector<std::string> out;
        for (int i = 0; i < combo->GetCount(); ++i)
        {
            CString text;
            combo->GetLBText(i, text);
            out.emplace_back(text.GetString());
        }
        return out;
    }
    // IsWindowVisible is true only when the parent windows are visible too, so this answers for a
    // control of the active page.
    static bool Shown(CWnd* page, int id) { return page->GetDlgItem(id)->IsWindowVisible(); }
    static bool Enabled(CWnd* page, int id) { return page->GetDlgItem(id)->IsWindowEnabled(); }
    static bool Checked(CWnd* page, int id) { return page->IsDlgButtonChecked(id) == BST_CHECKED; }
    // Saves the picture a second time, as a PNG in the named folder, when KORVO_PAGES_PNG_DIR is
    // set. No check depends on the pictures.
    static void Picture(ScriptedSheet& sheet, const char* name)
    {
        SaveScreenshot(sheet.m_hWnd, name);
        if (const char* folder = std::getenv("KORVO_PAGES_PNG_DIR"))
            SaveWindowToPng(sheet.m_hWnd, SystemPath(std::string(folder) + "/" + name));
    }
    // The names lie at consecutive string identifiers, so code 4 is read from IDS_TYPE_NAME_FIRST
    // + 4. The strings come from the library loaded in SetUp.
    static std::string TypeName(int code)
    {
        CString name;
        name.LoadString(IDS_TYPE_NAME_FIRST + code);
        return name.GetString();
    }

    FakeDocument m_document;
    LinkScope m_link{&m_document};
};
} // namespace

// ---- the type page

TEST_F(StationSheetVariablePagesTest, TypePageFieldsFollowTheStationKind)
{
    struct Row
    {
        const char* variable;
        bool typeChosen; // the combo lists the kind's types and is enabled
        bool address;
        bool bit;
        bool item;
        const char* itemLabel; // nullptr: hidden
    };
    // The station's kind decides between address, item name and neither; the data type decides
    // about the bit number. Temp and Pump share a block, and just the bit variable Pump has the
    // bit field enabled. Status gets its offset from the selectors tested further down, so its
    // address field is disabled.
    const Row rows[] = {
        {"Temp", true, true, false, false, nullptr},       // block server, a long
        {"Pump", true, true, true, false, nullptr},        // block server, a bit
        {"Valve", false, false, false, true, "Item:"},     // DDE
        {"Setpoint", false, false, false, false, nullptr}, // process memory
        {"Status", true, false, false, false, nullptr},    // system values
        {"Speed", false, false, false, true, "Item ID:"},  // OPC
    };
    WithSheet([&](ScriptedSheet& sheet) {
        CPmTypePage& page = sheet.m_pmTypePage;
        for (const Row& row : rows)
        {
            SCOPED_TRACE(row.variable);
            CPMakerConf* variable = sheet.Variable(row.variable);
            Show(sheet, variable, kTypePage);
            ASSERT_EQ(sheet.GetActivePage(), &page);
            EXPECT_EQ(Enabled(&page, IDC_PM_DATA_TYPE), row.typeChosen);
            EXPECT_EQ(Selected(&page, IDC_PM_DATA_TYPE), TypeName(variable->PMakerType));
            // Where the kind allows a single type, the combo still holds that entry, because the
            // line above expects its name to be selected. More than one entry therefore goes with
            // an enabled combo.
            EXPECT_EQ(Entries(&page, IDC_PM_DATA_TYPE).size() > 1, row.typeChosen);
            EXPECT_EQ(Enabled(&page, IDC_PM_OFFSET), row.address);
            EXPECT_EQ(Enabled(&page, IDC_PM_BIT), row.bit);
            EXPECT_EQ(Enabled(&page, IDC_PM_BIT_LABEL), row.bit);
            EXPECT_EQ(Enabled(&page, IDC_PM_ITEM_NAME), row.item);
            EXPECT_EQ(Shown(&page, IDC_PM_ITEM_LABEL), row.itemLabel != nullptr);
            // The guard is needed since itemLabel may be null, and comparing a std::string with a
            // null pointer is undefined.
            if (row.itemLabel)
            {
                EXPECT_EQ(Text(&page, IDC_PM_ITEM_LABEL), row.itemLabel);
            }
            EXPECT_EQ(Text(&page, IDC_PM_ITEM_NAME), variable->GetText(kDDEItemName));
        }
        // A block server lists the device types 0 to 18, system values their own.
        Show(sheet, sheet.Variable("Temp"), kTypePage);
        EXPECT_EQ(Entries(&page, IDC_PM_DATA_TYPE).size(), 19u);
        EXPECT_EQ(Entries(&page, IDC_PM_DATA_TYPE).front(), TypeName(0));
        Picture(sheet, "page_660_type_block_server.png");
        Show(sheet, sheet.Variable("Status"), kTypePage);
        EXPECT_EQ(Entries(&page, IDC_PM_DATA_TYPE).front(), TypeName(213));

        // Texts typed into the item name and the comment.
        CPMakerConf* speed = sheet.Variable("Speed");
        Show(sheet, speed, kTypePage);
        Type(&page, IDC_PM_ITEM_NAME, "Line.Speed.PV");
        Type(&page, IDC_PM_COMMENT, "belt speed");
        EXPECT_STREQ(speed->GetText(kDDEItemName), "Line.Speed.PV");
        EXPECT_STREQ(speed->GetText(kTextComment), "belt speed");
        Picture(sheet, "page_660_type_opc.png");
    });
}

// Types one offset or bit number per row and follows the result through the variable, the size of
// its block, the field's text and the sheet's messages. Refused text must leave variable and block
// as they were and raise neither the message nor the address notification.
TEST_F(StationSheetVariablePagesTest, TypePageAddressKeepsTheBlockBigEnough)
{
    // One 16-byte block per row with one variable; the field typed, what the variable and the
    // block hold then, and whether message 10229 came.
    struct Row
    {
        BYTE type;
        WORD offset;
        BYTE bit;
        int field;
        const char* typed;
        WORD wantOffset;
        BYTE wantBit;
        WORD size;
        bool message;
        bool stored;
    };
    // A block needs offset plus byte length: 14 + 4 = 18, while 12 + 4 = 16 just fits. Bit types
    // need one byte, and a second when the last bit passes 7: four bits from bit 4 end at 7, from
    // bit 5 at 8, giving 15 + 2 = 17. A typed bit number is reduced to its low three bits, 9 to 1.
    // The offset stops at 65535, and so does the size, though 65535 + 4 would be more.
    const Row rows[] = {
        {4, 0, 0, IDC_PM_OFFSET, "12", 12, 0, 16, false, true},         // ends exactly at the block's end
        {4, 0, 0, IDC_PM_OFFSET, "14", 14, 0, 18, true, true},          // past it: the block grows
        {4, 0, 0, IDC_PM_OFFSET, "abc", 0, 0, 16, false, false},        // refused, the old value shown
        {4, 0, 0, IDC_PM_OFFSET, "-1", 0, 0, 16, false, false},         // 16 bits never negative
        {4, 0, 0, IDC_PM_OFFSET, "70000", 65535, 0, 65535, true, true}, // cut at 65535
        {0, 0, 0, IDC_PM_OFFSET, "16", 16, 0, 17, true, true},          // a bit counts its own byte
        {0, 15, 3, IDC_PM_BIT, "9", 15, 1, 16, false, true},            // the number's low three bits
        {0, 15, 0, IDC_PM_BIT, "7", 15, 7, 16, false, true},            // one bit stays in its byte
        {7, 15, 0, IDC_PM_BIT, "7", 15, 7, 17, true, true},             // two bits from bit 7 cross
        {8, 15, 0, IDC_PM_BIT, "4", 15, 4, 16, false, true},            // four bits from bit 4 fit
        {8, 15, 0, IDC_PM_BIT, "5", 15, 5, 17, true, true},             // from bit 5 they do not
    };
    CStation* boiler = static_cast<CStation*>(m_document.stations.GetAt(0));
    // A block of its own per row keeps one row's growth out of the next. The rows are added to the
    // document before the sheet opens, because the sheet works on copies taken then.
    for (size_t i = 0; i < std::size(rows); ++i)
        MakeVariable(MakeDbs(boiler, ("R" + std::to_string(i)).c_str(), 16),
                     ("V" + std::to_string(i)).c_str(), rows[i].type, rows[i].offset, rows[i].bit);
    WithSheet([&](ScriptedSheet& sheet) {
        CPmTypePage& page = sheet.m_pmTypePage;
        for (size_t i = 0; i < std::size(rows); ++i)
        {
            const Row& row = rows[i];
            SCOPED_TRACE(i);
            CPMakerConf* variable = sheet.Variable(("V" + std::to_string(i)).c_str());
            Show(sheet, variable, kTypePage);
            sheet.messages.clear();
            sheet.notifications.clear();
            Type(&page, row.field, row.typed);
            EXPECT_EQ(variable->Offset, row.wantOffset);
            EXPECT_EQ(variable->Flags.PropBit, row.wantBit);
            EXPECT_EQ(variable->GetOwner()->BufferSize, row.size);
            // The field is rewritten with the stored number, so "9" reads 1, "70000" reads 65535
            // and the refused "abc" returns to 0.
            EXPECT_EQ(Text(&page, row.field),
                      std::to_string(row.field == IDC_PM_OFFSET ? row.wantOffset : row.wantBit));
            EXPECT_EQ(sheet.messages,
                      row.message ? std::vector<UINT>{IDS_BLOCK_SIZE_RAISED} : std::vector<UINT>{});
            const std::pair<int, LPARAM> moved{CStationSheet::kVariableAddressChanged,
                                               reinterpret_cast<LPARAM>(variable)};
            // A stored value means that the last notification is the address change for this very
            // variable. The emptiness test comes first since back() on an empty vector is
            // undefined.
            EXPECT_EQ(!sheet.notifications.empty() && sheet.notifications.back() == moved, row.stored);
        }
    });
}

TEST_F(StationSheetVariablePagesTest, TypePageChoosesTheDataType)
{
    CDbs* db1 = static_cast<CStation*>(m_document.stations.GetAt(0))->GetDbs(0);
    CPMakerConf* level = db1->GetVariable(1); // an integer at 4 in a 16-byte block
    // Placed so that the two-byte integer ends exactly at the block's 16 bytes; a four-byte type
    // then needs 14 + 4 = 18.
    level->Offset = 14;
    WithSheet([&](ScriptedSheet& sheet) {
        CPmTypePage& page = sheet.m_pmTypePage;
        CPMakerConf* copy = sheet.Variable("Level");
        Show(sheet, copy, kTypePage);
        EXPECT_FALSE(Enabled(&page, IDC_PM_BIT));
        // A wider type at the same address: the block grows to hold it.
        Choose(&page, IDC_PM_DATA_TYPE, TypeName(4).c_str());
        EXPECT_EQ(copy->PMakerType, 4);
        EXPECT_EQ(copy->GetOwner()->BufferSize, 18);
        EXPECT_EQ(sheet.messages, std::vector<UINT>{IDS_BLOCK_SIZE_RAISED});
        // A bit type brings the bit number.
        Choose(&page, IDC_PM_DATA_TYPE, TypeName(7).c_str());
        EXPECT_EQ(copy->PMakerType, 7);
        EXPECT_TRUE(Enabled(&page, IDC_PM_BIT));
        EXPECT_EQ(Selected(&page, IDC_PM_DATA_TYPE), TypeName(7));
    });
}

// Numeric and text variables have different page sets, so a click on the value type rebuilds the
// set while the type page is in use. That page has to stay active, and the pages of the new set
// must be bound to the same variable.
TEST_F(StationSheetVariablePagesTest, TypePageValueTypeSwitchesThePageSet)
{
    WithSheet([&](ScriptedSheet& sheet) {
        CPmTypePage& page = sheet.m_pmTypePage;
        CPMakerConf* temp = sheet.Variable("Temp");
        temp->Lconst.SetLong(7);
        Show(sheet, temp, kTypePage);
        EXPECT_EQ(sheet.GetPageCount(), CStationSheet::kFullVariablePages);
        EXPECT_TRUE(Checked(&page, IDC_PM_VALUE_LONG));
        // Row: the radio clicked → value type, pages in the set.
        struct Row
        {
            int radio;
            int valueType;
            int pages;
        };
        // The repeated text click checks that choosing the present type again changes nothing. The
        // rows build on one another, the last one leading back to the full set.
        const Row rows[] = {{IDC_PM_VALUE_FLOAT, kValueFloat, CStationSheet::kFullVariablePages},
                            {IDC_PM_VALUE_TEXT, kValueText, CStationSheet::kReducedVariablePages},
                            {IDC_PM_VALUE_TEXT, kValueText, CStationSheet::kReducedVariablePages},
                            {IDC_PM_VALUE_LONG, kValueLong, CStationSheet::kFullVariablePages}};
        for (const Row& row : rows)
        {
            SCOPED_TRACE(row.radio);
            Click(&page, row.radio);
            EXPECT_EQ(temp->GetValueType(), row.valueType);
            EXPECT_EQ(sheet.GetPageCount(), row.pages);
            EXPECT_EQ(sheet.GetActivePage(), &page);
            EXPECT_TRUE(Checked(&page, row.radio));
            // GetPage reaches the pages now in the set, four or nine depending on the row. One
            // still holding another object would show or edit the wrong variable.
            for (int i = 0; i < sheet.GetPageCount(); ++i)
                EXPECT_EQ(static_cast<CStationSheetPage*>(sheet.GetPage(i))->GetObject(), temp) << i;
        }
        // Long to float converted the constant; text kept it as its text.
        EXPECT_EQ(sheet.m_pmLimPage.GetObject(), temp);
    });
}

// Presses the page's command buttons one after the other, with the variable shown as their
// operand. The steps are a chain: Temp2 is created by the copy-insert, renamed to Temp3, copied to
// the clipboard and deleted; the cut at the end works on Level.
TEST_F(StationSheetVariablePagesTest, TypePageCommandsEditTheVariable)
{
    WithSheet([&](ScriptedSheet& sheet) {
        CPmTypePage& page = sheet.m_pmTypePage;
        CPMakerConf* temp = sheet.Variable("Temp");
        temp->SetText(kTextComment, "boiler water");
        Show(sheet, temp, kTypePage);
        // A new copy of the variable, under a name asked for.
        sheet.names.push_back(std::string("Temp2"));
        Click(&page, IDC_PM_COPY_INSERT);
        CPMakerConf* copy = sheet.Variable("Temp2");
        ASSERT_NE(copy, nullptr);
        EXPECT_STREQ(copy->GetText(kTextComment), "boiler water");
        EXPECT_EQ(copy->GetOwner(), temp->GetOwner());
        // Rename the variable shown.
        Show(sheet, copy, kTypePage);
        sheet.names.push_back(std::string("Temp3"));
        Click(&page, IDC_PM_RENAME);
        EXPECT_EQ(sheet.Variable("Temp2"), nullptr);
        // The same object under the new name: a rename does not replace the variable, so pointers
        // to it stay valid.
        EXPECT_EQ(sheet.Variable("Temp3"), copy);
        EXPECT_EQ(Text(&page, IDC_PAGE_OBJECT_NAME), "Temp3");
        // Copy puts it on the clipboard; delete removes it.
        Click(&page, IDC_PM_COPY);
        EXPECT_EQ(sheet.m_nClipboardState, CStationSheet::kClipVariable);
        Click(&page, IDC_PM_DELETE);
        EXPECT_EQ(sheet.Variable("Temp3"), nullptr);
        // The pointer copy serves as a bare address here. After the deletion it must not be
        // dereferenced, and the page must no longer hold it either.
        EXPECT_NE(page.GetObject(), copy);
        // Cut: on the clipboard and gone.
        Show(sheet, sheet.Variable("Level"), kTypePage);
        Click(&page, IDC_PM_CUT);
        EXPECT_EQ(sheet.Variable("Level"), nullptr);
        EXPECT_EQ(sheet.m_nClipboardState, CStationSheet::kClipVariable);
    });
}

// After a cut the focus goes back to the Cut button while the block keeps variables, not when
// the cut variable was its only one.
TEST_F(StationSheetVariablePagesTest, CutGivesTheFocusBackUnlessTheBlockLostItsLastVariable)
{
    WithSheet([&](ScriptedSheet& sheet) {
        CPmTypePage& page = sheet.m_pmTypePage;
        const struct
        {
            const char* name;
            bool focusBack;
        } cases[] = {{"Level", true}, {"Valve", false}};
        for (const auto& c : cases)
        {
            SCOPED_TRACE(c.name);
            CPMakerConf* variable = sheet.Variable(c.name);
            ASSERT_NE(variable, nullptr);
            // States the precondition on the data: Level shares DB1 with other variables, Valve is
            // alone in T1. If the plant changed, the test would stop here and not at a puzzling
            // focus result.
            ASSERT_EQ(variable->GetOwner()->GetVariableArray().GetSize() > 1, c.focusBack);
            Show(sheet, variable, kTypePage);
            // The focus starts elsewhere, so finding it on the Cut button afterwards is the result
            // of the command. The WM_COMMAND is sent directly below and, unlike a real click, does
            // not move the focus by itself.
            page.GetDlgItem(IDC_PAGE_OBJECT_NAME)->SetFocus();
            HWND cut = page.GetDlgItem(IDC_PM_CUT)->m_hWnd;
            page.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_PM_CUT, BN_CLICKED), reinterpret_cast<LPARAM>(cut));
            AfxPumpWaitingMessages();
            EXPECT_EQ(sheet.Variable(c.name), nullptr);
            EXPECT_EQ(::GetFocus() == cut, c.focusBack);
        }
    });
}

// Status carries its selection in the variable itself: PropBit is the category (0 Main window, 1
// Operator, 2 Station), Offset the value counted from 1, and the item name the station or block it
// refers to. The three combos show these and write them back; which targets are offered depends on
// the value chosen.
TEST_F(StationSheetVariablePagesTest, TypePageSystemValueSelectors)
{
    CStation* system = static_cast<CStation*>(m_document.stations.GetAt(3));
    CPMakerConf* unknown = MakeVariable(system->GetDbs(0), "Odd", 214, 4, 5); // category 5 is not listed
    unknown->SetText(kDDEItemName, "x");
    MakeVariable(system->GetDbs(0), "Millis", 213, 0);
    WithSheet([&](ScriptedSheet& sheet) {
        CPmTypePage& page = sheet.m_pmTypePage;
        CPMakerConf* status = sheet.Variable("Status");
        status->SetText(kDDEItemName, "Press");
        Show(sheet, status, kTypePage);
        EXPECT_EQ(Entries(&page, IDC_PM_SYSTEM_CATEGORY),
                  (std::vector<std::string>{"Main window", "Operator", "Station"}));
        EXPECT_EQ(Selected(&page, IDC_PM_SYSTEM_CATEGORY), "Station");
        EXPECT_EQ(Entries(&page, IDC_PM_SYSTEM_VALUE),
                  (std::vector<std::string>{"Connection variant", "Connection state",
                                            "Update rate of a data block"}));
        EXPECT_EQ(Selected(&page, IDC_PM_SYSTEM_VALUE), "Connection variant");
        // Stations of the devices only: not the process memory, not the system values.
        EXPECT_EQ(Entries(&page, IDC_PM_SYSTEM_TARGET),
                  (std::vector<std::string>{"Boiler", "Press", "Line"}));
        EXPECT_EQ(Selected(&page, IDC_PM_SYSTEM_TARGET), "Press");
        Picture(sheet, "page_660_type_system_value.png");
        Choose(&page, IDC_PM_SYSTEM_TARGET, "Line");
        EXPECT_STREQ(status->GetText(kDDEItemName), "Line");
        // Value 3 belongs to a data block: "station.block".
        Choose(&page, IDC_PM_SYSTEM_VALUE, "Update rate of a data block");
        EXPECT_EQ(status->Offset, 3);
        EXPECT_EQ(Entries(&page, IDC_PM_SYSTEM_TARGET),
                  (std::vector<std::string>{"Boiler.DB1", "Boiler.DB2", "Press.T1", "Line.G1"}));
        EXPECT_EQ(Selected(&page, IDC_PM_SYSTEM_TARGET), "Boiler.DB1"); // "Line" is no block
        Choose(&page, IDC_PM_SYSTEM_TARGET, "Line.G1");
        EXPECT_STREQ(status->GetText(kDDEItemName), "Line.G1");
        // Another category starts at its first value and has no station.
        Choose(&page, IDC_PM_SYSTEM_CATEGORY, "Operator");
        EXPECT_EQ(status->Flags.PropBit, 1);
        EXPECT_EQ(status->Offset, 1);
        EXPECT_EQ(Entries(&page, IDC_PM_SYSTEM_VALUE),
                  (std::vector<std::string>{"Access level", "Page shown"}));
        EXPECT_FALSE(Enabled(&page, IDC_PM_SYSTEM_TARGET));
        Choose(&page, IDC_PM_SYSTEM_VALUE, "Page shown");
        EXPECT_EQ(status->Offset, 2);

        // A category this program does not list: the first value of the first category.
        CPMakerConf* odd = sheet.Variable("Odd");
        Show(sheet, odd, kTypePage);
        // Showing the page is enough to rewrite the variable: 5 and 4 become 0 and 1 with no
        // click. Selecting such a variable is therefore a change to the sheet's copy.
        EXPECT_EQ(odd->Flags.PropBit, 0);
        EXPECT_EQ(odd->Offset, 1);
        EXPECT_EQ(Selected(&page, IDC_PM_SYSTEM_CATEGORY), "Main window");
        // Other system types have no selectors.
        Show(sheet, sheet.Variable("Millis"), kTypePage);
        for (int id : {IDC_PM_SYSTEM_CATEGORY, IDC_PM_SYSTEM_VALUE, IDC_PM_SYSTEM_TARGET})
        {
            EXPECT_FALSE(Enabled(&page, id)) << id;
            EXPECT_TRUE(Entries(&page, id).empty()) << id;
        }
        // Choosing the status type brings them.
        Choose(&page, IDC_PM_DATA_TYPE, TypeName(214).c_str());
        EXPECT_TRUE(Enabled(&page, IDC_PM_SYSTEM_CATEGORY));
        EXPECT_TRUE(Enabled(&page, IDC_PM_SYSTEM_VALUE));
    });
}

// ---- the value page

TEST_F(StationSheetVariablePagesTest, ValuePageConstantMovesLimitsThatFollowIt)
{
    // Range 0..100 in percent, constant 50; limits 90, 80, 20, 10. Typing the constant 60 moves
    // the limits with it only when they are measured from it.
    struct Row
    {
        bool bounds;
        LONG hihi, hi, lo, lolo;
    };
    // Limits measured from the constant move by the same 10 that the constant moves, from 50 to
    // 60: 90 becomes 100, 10 becomes 20. Their distance is kept and not rescaled to the smaller
    // span above 60.
    const Row rows[] = {{false, 90, 80, 20, 10}, {true, 100, 90, 30, 20}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.bounds);
        // A plant and link of its own per row, so that one row's settings do not carry over into
        // the other. WithSheet builds its sheet after this and so reads the document linked here.
        FakeDocument document;
        MakePlant(document);
        LinkScope link{&document};
        CPMakerConf* temp = static_cast<CStation*>(document.stations.GetAt(0))->GetDbs(0)->GetVariable(0);
        temp->MaxEngineer.SetLong(100);
        temp->Lconst.SetLong(50);
        temp->HiHi.SetLong(90);
        temp->Hi.SetLong(80);
        temp->Lo.SetLong(20);
        temp->LoLo.SetLong(10);
        // Set in both rows, because measuring limits from the constant goes with percent values:
        // the limits page clears BoundsInPercent when this flag is switched off.
        temp->Flags.ValuesInPercent = 1;
        temp->Flags.BoundsInPercent = row.bounds;
        WithSheet([&](ScriptedSheet& sheet) {
            CPmValPage& page = sheet.m_pmValPage;
            CPMakerConf* copy = sheet.Variable("Temp");
            Show(sheet, copy, kValuePage);
            ASSERT_EQ(sheet.GetActivePage(), &page);
            EXPECT_EQ(Text(&page, IDC_PM_CONSTANT), "50");
            Type(&page, IDC_PM_CONSTANT, "60");
            EXPECT_EQ(copy->Lconst.Long(), 60);
            EXPECT_EQ(copy->HiHi.Long(), row.hihi);
            EXPECT_EQ(copy->Hi.Long(), row.hi);
            EXPECT_EQ(copy->Lo.Long(), row.lo);
            EXPECT_EQ(copy->LoLo.Long(), row.lolo);
            Type(&page, IDC_PM_CONSTANT, "sixty");
            EXPECT_EQ(copy->Lconst.Long(), 60);
            EXPECT_EQ(Text(&page, IDC_PM_CONSTANT), "60");
        });
    }
}

TEST_F(StationSheetVariablePagesTest, ValuePageSwitchesAndDeadBand)
{
    WithSheet([&](ScriptedSheet& sheet) {
        CPmValPage& page = sheet.m_pmValPage;
        CPMakerConf* temp = sheet.Variable("Temp");
        Show(sheet, temp, kValuePage);
        // Click → Const, SendToSys, Autosave and what is usable then.
        struct Row
        {
            int click;
            bool constant, send, autosave;
            bool sendEnabled, autosaveEnabled;
        };
        // The rows continue from one another. Making the variable a constant clears sending and
        // autosave and disables both; the second click on the constant box does not bring them
        // back, so the read-only state outlasts the constant.
        const Row rows[] = {
            {IDC_PM_SEND_TO_SYS, false, true, false, true, true},
            {IDC_PM_AUTOSAVE, false, true, true, true, true},
            {IDC_PM_CONST, true, false, false, false, false},  // a constant is read-only: not sent
            {IDC_PM_CONST, false, false, false, false, false}, // still read-only
        };
        for (const Row& row : rows)
        {
            SCOPED_TRACE(row.click);
            Click(&page, row.click);
            EXPECT_EQ(bool(temp->Flags.Const), row.constant);
            EXPECT_EQ(bool(temp->Flags.SendToSys), row.send);
            EXPECT_EQ(bool(temp->Flags.Autosave), row.autosave);
            EXPECT_EQ(Enabled(&page, IDC_PM_SEND_TO_SYS), row.sendEnabled);
            EXPECT_EQ(Enabled(&page, IDC_PM_AUTOSAVE), row.autosaveEnabled);
        }
        // The dead band as a value; in percent only with a range.
        EXPECT_FALSE(Enabled(&page, IDC_VALUES_IN_PERCENT));
        Type(&page, IDC_PM_DEAD_BAND, "3");
        EXPECT_EQ(temp->DeadBand.Long(), 3);
        // Written to the copy without the page knowing, so Level is selected and then Temp again
        // to make the page read the new range.
        temp->MaxEngineer.SetLong(200);
        Show(sheet, sheet.Variable("Level"), kValuePage);
        Show(sheet, temp, kValuePage);
        Click(&page, IDC_VALUES_IN_PERCENT);
        // 3 in the range 0 to 200 is 1.5 percent; typed values go the other way, 5 percent being
        // stored as 10.
        EXPECT_EQ(Text(&page, IDC_PM_DEAD_BAND), "1.5");
        Type(&page, IDC_PM_DEAD_BAND, "5");
        EXPECT_EQ(temp->DeadBand.Long(), 10);
        Type(&page, IDC_PM_DEAD_BAND, "many");
        EXPECT_EQ(temp->DeadBand.Long(), 10);
        EXPECT_EQ(Text(&page, IDC_PM_DEAD_BAND), "5");
        // A value typed and not left yet is stored when the page goes.
        CWnd* band = page.GetDlgItem(IDC_PM_DEAD_BAND);
        band->SetFocus();
        // SetWindowText changes the text while the focus stays in the field, so nothing has stored
        // it yet. Changing the page must do so: 2 percent of 200 is 4.
        band->SetWindowText("2");
        sheet.SetActivePage(kLimitsPage);
        EXPECT_EQ(temp->DeadBand.Long(), 4);
        Show(sheet, temp, kValuePage);
        Picture(sheet, "page_662_value.png");
    });
}

TEST_F(StationSheetVariablePagesTest, ValuePageSmoothing)
{
    WithSheet([&](ScriptedSheet& sheet) {
        CPmValPage& page = sheet.m_pmValPage;
        CPMakerConf* temp = sheet.Variable("Temp");
        Show(sheet, temp, kValuePage);
        EXPECT_FALSE(Shown(&page, IDC_PM_AVERAGE_PERIOD));
        EXPECT_FALSE(Shown(&page, IDC_PM_FILTER_TIME));
        // Step: a click or a typed value → the smoothing type and its setting.
        struct Step
        {
            int id;
            const char* typed; // nullptr: a click
            int type;
            const char* shown; // the setting's field shown ("" none)
        };
        // Each step starts from the state the last one left. The types are 1 none, 2 average, 3
        // filter. Switching between the last two carries the number over: 10 stays 10, 2.7 becomes
        // 2. A setting too small to smooth with, a period of 0 or a time of -1, turns the type
        // back to 1, and the filter chosen after that begins at 0.
        const Step steps[] = {
            {IDC_PM_SMOOTH_AVERAGE, nullptr, 2, "0"},
            {IDC_PM_AVERAGE_PERIOD, "10", 2, "10"},
            {IDC_PM_AVERAGE_PERIOD, "ten", 2, "10"},  // refused
            {IDC_PM_SMOOTH_FILTER, nullptr, 3, "10"}, // the period becomes the time constant
            {IDC_PM_FILTER_TIME, "2.7", 3, "2.7"},
            {IDC_PM_SMOOTH_AVERAGE, nullptr, 2, "2"}, // cut towards zero
            {IDC_PM_SMOOTH_AVERAGE, nullptr, 2, "2"}, // already: nothing converted
            {IDC_PM_AVERAGE_PERIOD, "0", 1, ""},      // below 1: no smoothing
            {IDC_PM_SMOOTH_FILTER, nullptr, 3, "0"},
            {IDC_PM_FILTER_TIME, "-1", 1, ""}, // 0 or less: no smoothing
        };
        for (const Step& step : steps)
        {
            SCOPED_TRACE(std::to_string(step.id) + (step.typed ? step.typed : ""));
            if (step.typed)
                Type(&page, step.id, step.typed);
            else
                Click(&page, step.id);
            EXPECT_EQ(temp->Flags.SmoothType, step.type);
            // For type 1 this choice has no meaning and is not used; the else branch checks
            // instead that the smoothing object is gone.
            const int field = step.type == 2 ? IDC_PM_AVERAGE_PERIOD : IDC_PM_FILTER_TIME;
            EXPECT_EQ(Shown(&page, IDC_PM_AVERAGE_PERIOD), step.type == 2);
            EXPECT_EQ(Shown(&page, IDC_PM_FILTER_TIME), step.type == 3);
            if (step.type != 1)
            {
                EXPECT_EQ(Text(&page, field), step.shown);
            }
            else
            {
                EXPECT_EQ(temp->GetSmooth(), nullptr);
            }
        }
    });
}

TEST_F(StationSheetVariablePagesTest, ValuePageRunTimeValueAndTextConstant)
{
    CStation* memory = static_cast<CStation*>(m_document.stations.GetAt(1));
    // Built directly as a CPMakerConf and not through MakeVariable, since the test needs a
    // variable that is configuration alone, without a run-time value.
    auto* configuration = new CPMakerConf(memory->GetDbs(0));
    configuration->SetText(kPMakerName, "Recipe");
    configuration->PMakerType = 129;
    memory->GetDbs(0)->AddVariable(configuration);
    CPMakerConf* note = MakeVariable(memory->GetDbs(0), "Note", 129, 0);
    note->Flags.ConstType = kValueText;
    WithSheet([&](ScriptedSheet& sheet) {
        CPmValPage& page = sheet.m_pmValPage;
        // A variable of the running system: its value is set, the smoothing starts from it.
        auto* setpoint = static_cast<CPMaker*>(sheet.Variable("Setpoint"));
        // Guards the cast above: object kinds beyond kKindPMakerConf are treated as having a
        // run-time value, and GetLong is called on it below.
        ASSERT_GT(setpoint->GetObjectKind(), kKindPMakerConf);
        setpoint->Flags.SmoothType = 2;
        Show(sheet, setpoint, kValuePage);
        ASSERT_NE(setpoint->GetSmooth(), nullptr);
        // Both numbers differ from the expected ones: typing 42 must overwrite the output and set
        // the weight to 0, so smoothing starts afresh from the typed value and does not drift
        // there from 5.
        setpoint->GetSmooth()->m_output = 5.0f;
        setpoint->GetSmooth()->m_weight = 9;
        EXPECT_TRUE(Enabled(&page, IDC_PM_RUN_VALUE));
        Type(&page, IDC_PM_RUN_VALUE, "42");
        EXPECT_EQ(setpoint->GetLong(), 42);
        EXPECT_FLOAT_EQ(setpoint->GetSmooth()->m_output, 42.0f);
        EXPECT_EQ(setpoint->GetSmooth()->m_weight, 0u);
        Type(&page, IDC_PM_RUN_VALUE, "x42");
        EXPECT_EQ(Text(&page, IDC_PM_RUN_VALUE), "42");
        // A configuration alone has no value to show.
        Show(sheet, sheet.Variable("Recipe"), kValuePage);
        EXPECT_FALSE(Enabled(&page, IDC_PM_RUN_VALUE));
        EXPECT_EQ(Text(&page, IDC_PM_RUN_VALUE), "");

        // A text: its constant only while it is a constant; no dead band, no smoothing.
        CPMakerConf* text = sheet.Variable("Note");
        Show(sheet, text, kValuePage);
        EXPECT_EQ(sheet.GetPageCount(), CStationSheet::kReducedVariablePages);
        EXPECT_FALSE(Enabled(&page, IDC_PM_CONSTANT));
        for (int id : {IDC_PM_DEAD_BAND, IDC_VALUES_IN_PERCENT, IDC_PM_SMOOTH_NONE, IDC_PM_SMOOTH_FILTER})
            EXPECT_FALSE(Enabled(&page, id)) << id;
        Click(&page, IDC_PM_CONST);
        // The field is usable after the click before, as a text constant can be edited just while
        // the variable is a constant. The text goes to Sconst and the numeric constant stays 0.
        Type(&page, IDC_PM_CONSTANT, "closed");
        EXPECT_EQ(text->Sconst, "closed");
        EXPECT_EQ(text->Lconst.Long(), 0);
        Type(&page, IDC_PM_RUN_VALUE, "open");
        EXPECT_EQ(static_cast<CPMaker*>(text)->GetValueText(), "open");
        Picture(sheet, "page_662_value_text.png");
    });
}

// ---- the physical limits page

TEST_F(StationSheetVariablePagesTest, PhysicalRangeKeepsPercentValues)
{
    CPMakerConf* stored = static_cast<CStation*>(m_document.stations.GetAt(0))->GetDbs(0)->GetVariable(0);
    stored->MaxEngineer.SetLong(100);
    stored->Flags.ValuesInPercent = 1;
    // A storing variable needs an archive object. MakeConsistent provides it, and the sheet's copy
    // has to have one too, as the table below takes the address of DeadBandArch.
    stored->Flags.Store = 1;
    stored->MakeConsistent();
    struct Field
    {
        const char* name;
        // Points into the sheet's copy, so the table is built inside the body and must not outlive
        // the sheet.
        LongOrFloat* value;
        LONG before;
        LONG after; // the range 0..100 made 0..200
    };
    WithSheet([&](ScriptedSheet& sheet) {
        CPmFysLimPage& page = sheet.m_pmFysLimPage;
        CPMakerConf* temp = sheet.Variable("Temp");
        ASSERT_NE(temp->GetArchive(), nullptr);
        // With percent values the share of the range is what is kept: 90 is 90 percent of 100 and
        // becomes 180 of 200. With the minimum at 0 the numbers simply double, and MinShow stays
        // 0. The dead bands are widths and scale the same way.
        const Field fields[] = {
            {"HiHi", &temp->HiHi, 90, 180},
            {"Hi", &temp->Hi, 80, 160},
            {"Lo", &temp->Lo, 20, 40},
            {"LoLo", &temp->LoLo, 10, 20},
            {"MinInput", &temp->MinInput, 5, 10},
            {"MaxInput", &temp->MaxInput, 95, 190},
            {"MinShow", &temp->MinShow, 0, 0},
            {"MaxShow", &temp->MaxShow, 100, 200},
            {"ValidMin", &temp->ValidMin, 15, 30},
            {"ValidMax", &temp->ValidMax, 85, 170},
            {"DeadBand", &temp->DeadBand, 2, 4},
            {"DeadBandArch", &temp->GetArchive()->DeadBandArch, 3, 6},
        };
        for (const Field& field : fields)
            field.value->SetLong(field.before);
        Show(sheet, temp, kPhysicalLimitsPage);
        ASSERT_EQ(sheet.GetActivePage(), &page);
        Type(&page, IDC_PM_MAX_ENGINEER, "200");
        EXPECT_EQ(temp->MaxEngineer.Long(), 200);
        for (const Field& field : fields)
            EXPECT_EQ(field.value->Long(), field.after) << field.name;
        // Ends typed past each other are put in order.
        struct Row
        {
            int id;
            const char* typed;
            LONG min, max;
        };
        // The typed end gives way to the other one: a maximum of -5 stops at the minimum 0, a
        // minimum of 80 stops at the maximum 50. "low" is refused. The rows run in order, each
        // from the range left before it.
        const Row rows[] = {{IDC_PM_MAX_ENGINEER, "-5", 0, 0},
                            {IDC_PM_MAX_ENGINEER, "50", 0, 50},
                            {IDC_PM_MIN_ENGINEER, "80", 50, 50},
                            {IDC_PM_MIN_ENGINEER, "10", 10, 50},
                            {IDC_PM_MIN_ENGINEER, "low", 10, 50}};
        for (const Row& row : rows)
        {
            SCOPED_TRACE(std::to_string(row.id) + row.typed);
            Type(&page, row.id, row.typed);
            EXPECT_EQ(temp->MinEngineer.Long(), row.min);
            EXPECT_EQ(temp->MaxEngineer.Long(), row.max);
            EXPECT_EQ(Text(&page, IDC_PM_MIN_ENGINEER), std::to_string(row.min));
            EXPECT_EQ(Text(&page, IDC_PM_MAX_ENGINEER), std::to_string(row.max));
        }
        // The empty range on the way (0..0) ended percent values; they stay as they were then.
        EXPECT_FALSE(temp->Flags.ValuesInPercent);
        Type(&page, IDC_PM_PHYSICAL_UNIT, "degC");
        Type(&page, IDC_PM_MEASURE_UNIT, "mA");
        EXPECT_STREQ(temp->GetText(kPhysicalUnit), "degC");
        EXPECT_STREQ(temp->GetText(kMeasureUnit), "mA");
    });
}

TEST_F(StationSheetVariablePagesTest, PhysicalLimitsConversionModes)
{
    CPMakerConf* stored = static_cast<CStation*>(m_document.stations.GetAt(0))->GetDbs(0)->GetVariable(0);
    // Scaling by ranges and fitting need an engineering range, so Temp gets 0 to 100; Level is
    // left without one for the checks near the end.
    stored->MaxEngineer.SetLong(100);
    WithSheet([&](ScriptedSheet& sheet) {
        CPmFysLimPage& page = sheet.m_pmFysLimPage;
        CPMakerConf* temp = sheet.Variable("Temp");
        Show(sheet, temp, kPhysicalLimitsPage);
        EXPECT_TRUE(Checked(&page, IDC_PM_COMPUTE_NONE));
        // Mode radio → flags and what can be edited.
        struct Row
        {
            int radio;
            bool compute, byRanges;
            bool gainFields, rawFields, factorCheck;
        };
        // Two flags hold three modes: Compute clear is none, Compute alone is gain and offset,
        // both together scale by ranges. Each mode opens its own fields and closes those of the
        // other, and the factor check box is visible in the ranges mode alone.
        const Row rows[] = {{IDC_PM_COMPUTE_GAIN, true, false, true, false, false},
                            {IDC_PM_COMPUTE_RANGES, true, true, false, true, true},
                            {IDC_PM_COMPUTE_NONE, false, false, false, false, false}};
        for (const Row& row : rows)
        {
            SCOPED_TRACE(row.radio);
            Click(&page, row.radio);
            EXPECT_EQ(bool(temp->Flags.Compute), row.compute);
            EXPECT_EQ(bool(temp->Flags.ComputeByRanges), row.byRanges);
            EXPECT_EQ(Enabled(&page, IDC_PM_COMPK), row.gainFields);
            EXPECT_EQ(Enabled(&page, IDC_PM_COMPQ), row.gainFields);
            EXPECT_EQ(Enabled(&page, IDC_PM_RAW_MAX), row.rawFields);
            EXPECT_EQ(Enabled(&page, IDC_PM_RAW_MIN), row.rawFields);
            EXPECT_EQ(Shown(&page, IDC_PM_NO_FACTOR), row.factorCheck);
        }
        Click(&page, IDC_PM_COMPUTE_GAIN);
        Type(&page, IDC_PM_COMPK, "2.5");
        Type(&page, IDC_PM_COMPQ, "-1");
        EXPECT_FLOAT_EQ(temp->Compk, 2.5f);
        EXPECT_FLOAT_EQ(temp->Compq, -1.0f);
        Type(&page, IDC_PM_COMPK, "x");
        EXPECT_FLOAT_EQ(temp->Compk, 2.5f);

        // By ranges: raw 0..1000 for 0..100.
        Click(&page, IDC_PM_COMPUTE_RANGES);
        Type(&page, IDC_PM_RAW_MAX, "1000");
        Type(&page, IDC_PM_RAW_MIN, "0");
        // The gain is the engineering span over the raw span: 100 / 1000 = 0.1. Both ranges start
        // at 0, so the offset is 0.
        EXPECT_FLOAT_EQ(temp->Compk, 0.1f);
        EXPECT_FLOAT_EQ(temp->Compq, 0.0f);
        EXPECT_TRUE(Checked(&page, IDC_PM_NO_FACTOR));
        EXPECT_FALSE(Shown(&page, IDC_PM_FACTOR));
        // The additional factor: on, 2, dividing then multiplying; the raw values stay.
        Click(&page, IDC_PM_NO_FACTOR);
        // The box reads the other way round: checked means no factor, so this click, which clears
        // it, sets AditionalCompute and brings up the factor field.
        EXPECT_TRUE(temp->Flags.AditionalCompute);
        EXPECT_TRUE(Shown(&page, IDC_PM_FACTOR));
        EXPECT_TRUE(Checked(&page, IDC_PM_FACTOR_DIVIDES));
        Type(&page, IDC_PM_FACTOR, "2");
        // Dividing by 2 halves the gain, 0.1 / 2 = 0.05; multiplying further down gives 0.1 * 2 =
        // 0.2.
        EXPECT_FLOAT_EQ(temp->Compk, 0.05f);
        Click(&page, IDC_PM_FACTOR_DIVIDES); // already chosen: nothing changes
        EXPECT_FLOAT_EQ(temp->Compk, 0.05f);
        EXPECT_FALSE(temp->Flags.AdditionalMuldiv);
        Click(&page, IDC_PM_FACTOR_MULTIPLIES);
        EXPECT_TRUE(temp->Flags.AdditionalMuldiv);
        EXPECT_FLOAT_EQ(temp->Compk, 0.2f);
        // The factor changes the gain and not the raw range. The field must not be worked out from
        // the gain 0.2 alone, which would give 100 / 0.2 = 500.
        EXPECT_EQ(Text(&page, IDC_PM_RAW_MAX), "1000");
        Type(&page, IDC_PM_COMP_UNIT, "kW");
        EXPECT_STREQ(temp->GetText(kCompUnit), "kW");
        Picture(sheet, "page_680_physical_limits.png");
        // Off again: the plain range scaling with factor 1, dividing, no unit.
        Click(&page, IDC_PM_NO_FACTOR);
        EXPECT_FALSE(temp->Flags.AditionalCompute);
        EXPECT_FLOAT_EQ(temp->Compk, 0.1f);
        // 1 is the neutral factor; with direction and unit reset as well, nothing of the old
        // factor returns when it is switched on again.
        EXPECT_FLOAT_EQ(temp->CompAditional, 1.0f);
        EXPECT_FALSE(temp->Flags.AdditionalMuldiv);
        EXPECT_STREQ(temp->GetText(kCompUnit), "");
        // A changed range keeps the raw values.
        Type(&page, IDC_PM_MAX_ENGINEER, "50");
        // Now 50 / 1000 = 0.05: the raw range stays and the gain follows the engineering range.
        EXPECT_FLOAT_EQ(temp->Compk, 0.05f);
        EXPECT_EQ(Text(&page, IDC_PM_RAW_MAX), "1000");

        // Fitting into the range needs one.
        Click(&page, IDC_PM_FIT_HI);
        EXPECT_TRUE(temp->Flags.FitValueHi);
        Show(sheet, sheet.Variable("Level"), kPhysicalLimitsPage);
        for (int id : {IDC_PM_FIT_HI, IDC_PM_FIT_LO, IDC_PM_COMPUTE_RANGES})
            EXPECT_FALSE(Enabled(&page, id)) << id;
        EXPECT_TRUE(Enabled(&page, IDC_PM_COMPUTE_GAIN));
        // The process memory's internal type converts nothing.
        Show(sheet, sheet.Variable("Setpoint"), kPhysicalLimitsPage);
        for (int id : {IDC_PM_COMPUTE_NONE, IDC_PM_COMPUTE_GAIN, IDC_PM_COMPUTE_RANGES})
            EXPECT_FALSE(Enabled(&page, id)) << id;
    });
}

// ---- the limits page

TEST_F(StationSheetVariablePagesTest, LimitsInValuesPercentAndFromVariables)
{
    CPMakerConf* stored = static_cast<CStation*>(m_document.stations.GetAt(0))->GetDbs(0)->GetVariable(0);
    // The range 0 to 200 and the constant 100 make the two ways of counting percent give different
    // numbers: 30 percent is 60 from the range's start and 160 from the constant.
    stored->MaxEngineer.SetLong(200);
    stored->Lconst.SetLong(100);
    stored->SetText(kLoName, "Level");
    WithSheet([&](ScriptedSheet& sheet) {
        CPmLimPage& page = sheet.m_pmLimPage;
        CPMakerConf* temp = sheet.Variable("Temp");
        Show(sheet, temp, kLimitsPage);
        ASSERT_EQ(sheet.GetActivePage(), &page);
        // A limit that another variable supplies has no value of its own.
        EXPECT_EQ(Text(&page, IDC_LO), "");
        EXPECT_FALSE(Enabled(&page, IDC_LO));
        EXPECT_EQ(Text(&page, IDC_LO_NAME), "Level");
        EXPECT_FALSE(Enabled(&page, IDC_BOUNDS_IN_PERCENT));
        // Typed in each mode → stored value; shown again in that mode.
        struct Row
        {
            int click; // 0: none
            int field;
            const char* typed;
            LongOrFloat CPMakerConf::*value;
            LONG stored;
            const char* shown;
        };
        // Percent is taken of the whole range of 200 in both modes; BoundsInPercent just moves the
        // starting point to the constant. So 60 percent gives 120, 30 from the constant gives 100
        // + 60 = 160, and -25 gives 100 - 50 = 50. MaxShow does not follow that mode: 75 percent
        // stays 150.
        const Row rows[] = {
            {0, IDC_HIHI, "150", &CPMakerConf::HiHi, 150, "150"},
            {0, IDC_MIN_SHOW, "-20", &CPMakerConf::MinShow, -20, "-20"},
            {IDC_VALUES_IN_PERCENT, IDC_HI, "60", &CPMakerConf::Hi, 120, "60"}, // of the range from 0
            {0, IDC_MAX_INPUT, "50", &CPMakerConf::MaxInput, 100, "50"},
            {IDC_BOUNDS_IN_PERCENT, IDC_HI, "30", &CPMakerConf::Hi, 160, "30"}, // from the constant 100
            {0, IDC_LOLO, "-25", &CPMakerConf::LoLo, 50, "-25"},
            {0, IDC_MAX_SHOW, "75", &CPMakerConf::MaxShow, 150, "75"}, // ranges stay of the range
            {0, IDC_HIHI, "x", &CPMakerConf::HiHi, 150, "25"},         // refused
        };
        for (const Row& row : rows)
        {
            SCOPED_TRACE(std::to_string(row.field) + row.typed);
            if (row.click)
                Click(&page, row.click);
            Type(&page, row.field, row.typed);
            EXPECT_EQ((temp->*row.value).Long(), row.stored);
            EXPECT_EQ(Text(&page, row.field), row.shown);
        }
        EXPECT_EQ(Text(&page, IDC_HIHI), "25"); // 150 is 25 % of the span above 100
        EXPECT_EQ(Text(&page, IDC_MIN_SHOW), "-10");
        Picture(sheet, "page_666_limits.png");
        // Percent off takes the limits' percent mode with it.
        Click(&page, IDC_VALUES_IN_PERCENT);
        EXPECT_FALSE(temp->Flags.BoundsInPercent);
        EXPECT_EQ(Text(&page, IDC_HI), "160");
        // Without a range there is no percent.
        Show(sheet, sheet.Variable("Level"), kLimitsPage);
        EXPECT_FALSE(Enabled(&page, IDC_VALUES_IN_PERCENT));
    });
}

// ---- the name fields

TEST_F(StationSheetVariablePagesTest, ANameFieldOpensTheBrowserAtItsVariableOncePerActivation)
{
    WithSheet([&](ScriptedSheet& sheet) {
        CPMakerConf* temp = sheet.Variable("Temp");
        temp->SetText(kLoName, "Level");
        Show(sheet, temp, kLimitsPage);
        CWnd& page = sheet.m_pmLimPage;
        CDbs* db1 = sheet.Station("Boiler")->GetDbs(0);
        // The browser's effect is read from the block's own flag: opening at Level expands DB1,
        // where Level lies.
        auto opened = [&] { return (db1->GetTreeFlags() & CComStaDbsPmk::kExpandedInBrowser) != 0; };
        auto focus = [&](int id) {
            page.SendMessage(WM_COMMAND, MAKEWPARAM(id, EN_SETFOCUS), 0);
            AfxPumpWaitingMessages();
        };
        // Step: the field focused (0: the page activated again) → the block opened in the browser.
        struct Step
        {
            int field;
            bool closeFirst; // the block closed in the browser before the step
            bool open;
        };
        // The page opens the browser at a variable once per activation, so the same field does
        // nothing the second time until the page has been left and shown again. closeFirst resets
        // the flag that the check reads; the last step needs no reset, since the one before has
        // done it.
        const Step steps[] = {
            {IDC_LO_NAME, false, true},   // the first time: opened at "Level"
            {IDC_LO_NAME, true, false},   // not again in this activation
            {IDC_HIHI_NAME, true, false}, // an empty field opens nothing
            {0, true, false},
            {IDC_LO_NAME, false, true}, // a new activation: again
        };
        for (const Step& step : steps)
        {
            SCOPED_TRACE(step.field);
            // The argument is the mask of flags to keep, hence the complement: the block's other
            // tree flags stay as they are.
            if (step.closeFirst)
                db1->ClearTreeFlags(static_cast<BYTE>(~CComStaDbsPmk::kExpandedInBrowser));
            if (step.field == 0)
            {
                // Leaving and returning is what starts a new activation; this step focuses no
                // field and so skips the check.
                sheet.SetActivePage(kValuePage);
                sheet.SetActivePage(kLimitsPage);
                continue;
            }
            focus(step.field);
            ASSERT_NE(sheet.m_pBrowseDialog, nullptr);
            EXPECT_EQ(opened(), step.open);
        }
        // The browse dialog is still open from the steps. It is destroyed before WithSheet cancels
        // the sheet that points to it.
        sheet.m_pBrowseDialog->DestroyWindow();
    });
}

// ---- the archive page

TEST_F(StationSheetVariablePagesTest, ArchiveStoresExcludeStoringWithTime)
{
    WithSheet([&](ScriptedSheet& sheet) {
        CPmArcPage& page = sheet.m_pmArcPage;
        CPMakerConf* temp = sheet.Variable("Temp");
        Show(sheet, temp, kArchivePage);
        ASSERT_EQ(sheet.GetActivePage(), &page);
        for (int id : {IDC_ARC_INTERVAL, IDC_ARC_DEPENDENT, IDC_ARC_TIME_IN_ARCHIVE,
                       IDC_ARC_REGARDLESS_OF_VALID, IDC_ARC_ID})
            EXPECT_FALSE(Enabled(&page, id)) << id;
        struct Row
        {
            int click;
            bool store, odbc, withTime;
            bool timeInArchive; // enabled
        };
        // Store and StoreOdbc may be set together; storing with time excludes both. Turning it on
        // clears them, and turning StoreOdbc on clears it without bringing Store back. Time in
        // archive is usable with the first two alone. The last row ends with nothing stored.
        const Row rows[] = {
            {IDC_ARC_STORE, true, false, false, true},
            {IDC_ARC_STORE_ODBC, true, true, false, true},
            {IDC_ARC_STORE_WITH_TIME, false, false, true, false},
            {IDC_ARC_STORE_ODBC, false, true, false, true},
            {IDC_ARC_STORE_WITH_TIME, false, false, true, false},
            {IDC_ARC_STORE_WITH_TIME, false, false, false, false},
        };
        for (const Row& row : rows)
        {
            SCOPED_TRACE(row.click);
            Click(&page, row.click);
            EXPECT_EQ(bool(temp->Flags.Store), row.store);
            EXPECT_EQ(bool(temp->Flags.StoreOdbc), row.odbc);
            EXPECT_EQ(bool(temp->Flags.StoreWithTime), row.withTime);
            EXPECT_EQ(Enabled(&page, IDC_ARC_TIME_IN_ARCHIVE), row.timeInArchive);
            EXPECT_EQ(Enabled(&page, IDC_ARC_INTERVAL), row.store || row.odbc || row.withTime);
        }
        // With the last way of storing gone the variable has no archive object, so code that reads
        // it must expect null from GetArchive.
        EXPECT_EQ(temp->GetArchive(), nullptr);
        // Restoring alone still has an identifier.
        Click(&page, IDC_ARC_DEARCH);
        EXPECT_TRUE(temp->Flags.Dearch);
        EXPECT_TRUE(Enabled(&page, IDC_ARC_ID));
    });
}

// Runs the page with and without the archive database settings, and then once with the document
// bound to the configuration database. The document is changed between the runs, and each run
// opens a new sheet that reads it.
TEST_F(StationSheetVariablePagesTest, ArchiveTableIdentifierAndInterval)
{
    // The order of adding gives the table numbers: FAST is 1 in ArchTableNum.
    m_document.archiveTables.Add("ARCHIVE");
    m_document.archiveTables.Add("FAST");
    struct Case
    {
        BOOL databaseSettings;
        bool tableEnabled;
        bool masterShownChecked; // with MasterArchVar cleared
    };
    const Case cases[] = {{TRUE, true, false}, {FALSE, false, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.databaseSettings);
        m_document.archiveDatabase = c.databaseSettings;
        WithSheet([&](ScriptedSheet& sheet) {
            CPmArcPage& page = sheet.m_pmArcPage;
            CPMakerConf* temp = sheet.Variable("Temp");
            Show(sheet, temp, kArchivePage);
            EXPECT_EQ(Entries(&page, IDC_ARC_TABLE), (std::vector<std::string>{"ARCHIVE", "FAST"}));
            EXPECT_FALSE(Enabled(&page, IDC_ARC_TABLE));
            Click(&page, IDC_ARC_STORE_ODBC);
            EXPECT_EQ(Enabled(&page, IDC_ARC_TABLE), c.tableEnabled);
            EXPECT_EQ(Enabled(&page, IDC_ARC_MASTER_VAR), c.tableEnabled);
            EXPECT_EQ(Selected(&page, IDC_ARC_TABLE), "ARCHIVE");
            // Both branches have to end with MasterArchVar cleared. Where the check box is
            // disabled the flag is written directly, and storing is switched off and on to make
            // the page read it.
            if (c.tableEnabled)
            {
                Choose(&page, IDC_ARC_TABLE, "FAST");
                EXPECT_EQ(temp->GetArchive()->ArchTableNum, 1);
                Click(&page, IDC_ARC_MASTER_VAR);
            }
            else
            {
                temp->Flags.MasterArchVar = 0;
                Click(&page, IDC_ARC_STORE_ODBC);
                Click(&page, IDC_ARC_STORE_ODBC);
            }
            EXPECT_FALSE(temp->Flags.MasterArchVar);
            // The same cleared flag is shown in two ways: unchecked where the user can choose,
            // checked where the box is disabled. The display must therefore not be taken for the
            // flag's value.
            EXPECT_EQ(Checked(&page, IDC_ARC_MASTER_VAR), c.masterShownChecked);
            // The interval; the identifier another variable has is refused with 30375.
            Type(&page, IDC_ARC_INTERVAL, "60");
            EXPECT_EQ(temp->GetArchive()->Interval, 60);
            sheet.messages.clear();
            Type(&page, IDC_ARC_ID, "102");
            EXPECT_EQ(sheet.messages, std::vector<UINT>{IDS_PMAKER_ID_TAKEN});
            // Level has 102. The refusal does not bring back Temp's 101 but leaves 0, and the
            // focus returns to the field for another try.
            EXPECT_EQ(temp->PMakerID, 0u);
            EXPECT_EQ(Text(&page, IDC_ARC_ID), "0");
            EXPECT_EQ(::GetFocus(), page.GetDlgItem(IDC_ARC_ID)->m_hWnd);
            Type(&page, IDC_ARC_ID, "555");
            EXPECT_EQ(temp->PMakerID, 555u);
            Type(&page, IDC_ARC_ID, "-4");
            EXPECT_EQ(temp->PMakerID, 555u);
            Type(&page, IDC_ARC_ID, "101"); // its own
            EXPECT_EQ(temp->PMakerID, 101u);
            // Still the one message from 102: -4 is refused without a message, and 101 is accepted
            // because no other variable uses it.
            EXPECT_EQ(sheet.messages, std::vector<UINT>{IDS_PMAKER_ID_TAKEN});
            // Leaving the table database clears its table.
            Click(&page, IDC_ARC_STORE_ODBC);
            EXPECT_EQ(Selected(&page, IDC_ARC_TABLE), "");
        });
    }
    // Bound to the configuration database, the identifier is the database's.
    m_document.linked = TRUE;
    WithSheet([&](ScriptedSheet& sheet) {
        CPmArcPage& page = sheet.m_pmArcPage;
        Show(sheet, sheet.Variable("Temp"), kArchivePage);
        Click(&page, IDC_ARC_STORE);
        EXPECT_FALSE(Enabled(&page, IDC_ARC_ID));
    });
}

// Follows the dependent archive from being switched on to being switched off, with the storing
// choices, the activation and the master's name in between. The steps build on each other, so the
// order of the clicks matters.
TEST_F(StationSheetVariablePagesTest, ArchiveDependentOnAMaster)
{
    WithSheet([&](ScriptedSheet& sheet) {
        CPmArcPage& page = sheet.m_pmArcPage;
        CPMakerConf* temp = sheet.Variable("Temp");
        Show(sheet, temp, kArchivePage);
        Click(&page, IDC_ARC_STORE);
        // A variable that is not dependent shows a single space. A dependent one whose master is
        // missing shows an empty text instead, as checked further down.
        EXPECT_EQ(Text(&page, IDC_MASTER_PM_NAME), " ");
        for (int id : {IDC_ARC_MIN_RANGE, IDC_ARC_PERIOD, IDC_ARC_ACTIV_INTERVAL})
        {
            EXPECT_EQ(Text(&page, id), "0") << id;
            EXPECT_FALSE(Enabled(&page, id)) << id;
        }
        Click(&page, IDC_ARC_DEPENDENT);
        ASSERT_TRUE(temp->Flags.Dependent);
        ASSERT_NE(temp->GetArchive(), nullptr);
        // Dependence needs the complex archive; this check makes the cast below valid.
        ASSERT_FALSE(temp->GetArchive()->IsSimple());
        auto* complex = static_cast<CPMArchComplex*>(temp->GetArchive());
        // Without an interval, storing is not chosen.
        for (int id : {IDC_ARC_STORING0, IDC_ARC_STORING1, IDC_ARC_STORING2})
            EXPECT_FALSE(Enabled(&page, id)) << id;
        // Storing all values does not depend on the interval, which is still 0 here, so this box
        // stays usable while the other three wait for one.
        EXPECT_TRUE(Enabled(&page, IDC_ARC_STORING3));
        Type(&page, IDC_ARC_INTERVAL, "60");
        Type(&page, IDC_ARC_MIN_RANGE, "5");
        Type(&page, IDC_ARC_MAX_RANGE, "25");
        EXPECT_EQ(complex->MinRange.Long(), 5);
        EXPECT_EQ(complex->MaxRange.Long(), 25);
        // Step: click → StoringSel, the "all values" check, fields usable.
        struct Step
        {
            int click;
            int storing;
            bool allChecked, allEnabled, period, active;
        };
        // Ways 1 and 2 use the active interval, way 1 the period as well, and both lock the "all
        // values" box, so way 0 has to be chosen on the way to it. While the box is on, a click on
        // way 0 is ignored; a second click on the box returns to 0.
        const Step steps[] = {
            {IDC_ARC_STORING1, 1, false, false, true, true},
            {IDC_ARC_STORING2, 2, false, false, false, true},
            {IDC_ARC_STORING0, 0, false, true, false, false},
            {IDC_ARC_STORING3, 3, true, true, false, false},
            {IDC_ARC_STORING0, 3, true, true, false, false}, // "all values" stays
            {IDC_ARC_STORING3, 0, false, true, false, false},
        };
        for (const Step& step : steps)
        {
            SCOPED_TRACE(step.click);
            Click(&page, step.click);
            EXPECT_EQ(temp->Flags.StoringSel, step.storing);
            EXPECT_EQ(Checked(&page, IDC_ARC_STORING3), step.allChecked);
            EXPECT_EQ(Enabled(&page, IDC_ARC_STORING3), step.allEnabled);
            EXPECT_EQ(Enabled(&page, IDC_ARC_PERIOD), step.period);
            EXPECT_EQ(Enabled(&page, IDC_ARC_ACTIV_INTERVAL), step.active);
        }
        Click(&page, IDC_ARC_STORING1);
        Type(&page, IDC_ARC_PERIOD, "70000");
        Type(&page, IDC_ARC_ACTIV_INTERVAL, "30");
        // 70000 is cut to 65535, the largest 16-bit value.
        EXPECT_EQ(complex->ArchPeriod, 65535);
        EXPECT_EQ(complex->ActivInterval, 30);
        // Activated otherwise than by the range: no range, no storing on activation.
        Click(&page, IDC_ARC_ACTIVATED_BY0 + 2);
        // The buttons have consecutive identifiers, and the distance from the first one is the
        // value stored in ActivatedBy.
        EXPECT_EQ(temp->Flags.ActivatedBy, 2);
        EXPECT_FALSE(Enabled(&page, IDC_ARC_MIN_RANGE));
        EXPECT_FALSE(Enabled(&page, IDC_ARC_STORING2));
        // The master's name is shown while such a variable exists.
        complex->MasterPmName = "Level";
        Show(sheet, sheet.Variable("Level"), kArchivePage);
        Show(sheet, temp, kArchivePage);
        EXPECT_EQ(Text(&page, IDC_MASTER_PM_NAME), "Level");
        complex->MasterPmName = "Gone";
        Show(sheet, sheet.Variable("Level"), kArchivePage);
        Show(sheet, temp, kArchivePage);
        EXPECT_EQ(Text(&page, IDC_MASTER_PM_NAME), "");
        Picture(sheet, "page_663_archive.png");
        // Not dependent any more: nothing of it is kept.
        Click(&page, IDC_ARC_DEPENDENT);
        // The pointer complex must not be used from here on: it was taken for the archive of the
        // dependent state.
        EXPECT_EQ(temp->Flags.StoringSel, 0);
        EXPECT_EQ(Text(&page, IDC_ARC_PERIOD), "0");
        EXPECT_FALSE(Enabled(&page, IDC_ARC_ACTIVATED_BY0));
    });
}

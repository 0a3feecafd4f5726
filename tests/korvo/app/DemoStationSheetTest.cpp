// The demo's stations on the station sheet of the running program: the tank level's pages show
// what the demo gives it, every page is pictured over demo objects, and a limit changed on the
// limits page and confirmed with OK is the limit that run mode alarms at.
#include "korvo/engineering/StationSheet.h"
#include "korvo/engineering/SystemSettings.h"
#include "korvo/events/ErrorMessWnd.h"
#include "korvo/model/Dbs.h"
#include "korvo/model/PMArchSimple.h"
#include "korvo/model/PMaker.h"
#include "korvo/model/Root.h"
#include "korvo/model/Station.h"
#include "korvo/project/SystemDescriptionFile.h"

#include "lang/ids/Engineering.h"

#include "platform/ui/InputSimulation.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/TreeCtrl.h"

#include "tests/korvo/app/DemoProjectFixture.h"
#include "tests/korvo/engineering/StationSheetPageInput.h"
#include "tests/support/ModalSteps.h"
#include "tests/support/Screenshot.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace
{
// Drives the station sheet through window messages over the demo project, then checks the outcome
// in the pages, in the saved files or in run mode. WithSheet opens the modal sheet and hands it to
// the test's lambda; Show brings up one page for one object of the tree; Type, Click and Text act
// on the page that Show returns. The sheet and the objects reached through it are used inside the
// lambda only, because the sheet has ended when WithSheet returns. Later checks go through the
// files under m_folder or through the document.
class DemoStationSheetTest : public korvo::test::DemoProjectTest
{
protected:
    void SetUp() override { OpenDemo(1100, 760); }

    // Opens the sheet from the main window and runs `body` on it; `close` ends it.
    void WithSheet(UINT close, const std::function<void(CStationSheet&)>& body)
    {
        // The step is queued before the command is sent, because the SendMessage below comes back
        // only when the modal sheet has closed. The body therefore runs in the middle of that
        // call.
        korvo::test::ModalSteps steps;
        steps.Add([&] {
            // FromHandlePermanent finds only windows that already have a C++ object and makes no
            // temporary wrapper, so the cast gives null when some other window is the active one.
            auto* sheet = dynamic_cast<CStationSheet*>(CWnd::FromHandlePermanent(::GetActiveWindow()));
            ASSERT_NE(sheet, nullptr);
            body(*sheet);
            // Same message as a click on the button: the low word is the button's id, IDOK or
            // IDCANCEL, and the high word is BN_CLICKED. A failed ASSERT inside the body returns
            // from the body alone, so this line is still reached and the modal loop ends.
            sheet->m_pPanel->SendMessage(WM_COMMAND, MAKEWPARAM(close, BN_CLICKED), 0);
        });
        m_frame->SendMessage(WM_COMMAND, ID_CONFIG_STATIONS, 0);
        // Without this check a sheet that never opened would let the test pass with none of the
        // body's checks made.
        EXPECT_TRUE(steps.Done());
    }
    // Makes the object the tree's selected and current item first and then activates the page at
    // the position, counted from 0. The page is asked for at the end, so the caller gets the page
    // that is really active.
    static CWnd* Show(CStationSheet& sheet, CComStaDbsPmk* object, int position)
    {
        // Tree items are identified by the address of their object. The object must come from this
        // sheet, as from StationNamed, Level or GetRoot; an equal object read from a saved file
        // has another address.
        sheet.m_pPanel->GetTree().SelectObjectItem(reinterpret_cast<DWORD_PTR>(object), TRUE);
        sheet.m_pPanel->GetTree().SetCurrentItem(reinterpret_cast<DWORD_PTR>(object));
        sheet.SetActivePage(position);
        // Messages posted by the change of object and page are handled here, before the caller
        // reads a field or takes a picture.
        AfxPumpWaitingMessages();
        return sheet.GetActivePage();
    }
    static CStation* StationNamed(CStationSheet& sheet, const char* name)
    {
        // Station numbers run from 1 up to and including GetStationCount(), unlike the indices of
        // GetDbs and GetVariable, which start at 0. The first station of that name wins.
        for (int i = 1; i <= sheet.GetStationCount(); ++i)
            if (sheet.GetStation(i)->StationName == name)
                return sheet.GetStation(i);
        return nullptr;
    }
    // The tank level is the first variable in the first block of station PLANT, so this depends on
    // the order of objects in the demo. Without the station the result is null, which the tests
    // assert on before they use it.
    static CPMakerConf* Level(CStationSheet& sheet)
    {
        CStation* plant = StationNamed(sheet, "PLANT");
        return plant ? plant->GetDbs(0)->GetVariable(0) : nullptr;
    }
    static void Type(CWnd* page, int id, const char* text) { korvo::test::TypeIntoPage(page, id, text); }
    static void Click(CWnd* page, int id) { korvo::test::ClickOnPage(page, id); }
    static std::string Text(CWnd* page, int id) { return korvo::test::PageText(page, id); }
    // Saves the picture under the given file name, and a second copy in the folder named by
    // KORVO_PAGES_PNG_DIR. When that variable is not set, getenv gives null and the copy is
    // skipped.
    static void Picture(HWND window, const std::string& name)
    {
        korvo::test::SaveScreenshot(window, name);
        if (const char* keep = std::getenv("KORVO_PAGES_PNG_DIR"))
            SaveWindowToPng(window, SystemPath(std::string(keep) + "/" + name));
    }
    // Joins the bytes of the two files that are saved beside the project, so that one string
    // comparison covers both. Binary mode keeps the line ends as they are on disk. A file that
    // cannot be opened counts as empty text.
    std::string Companions() const
    {
        auto read = [](const std::string& path) {
            std::ifstream in(path, std::ios::binary);
            return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        };
        return read(m_folder + "/demo/Demo.KSF") + "|" + read(m_folder + "/demo/Demo.KDF");
    }
};
} // namespace

TEST_F(DemoStationSheetTest, TheDemoObjectsFillEveryPage)
{
    WithSheet(IDCANCEL, [&](CStationSheet& sheet) {
        CPMakerConf* level = Level(sheet);
        ASSERT_NE(level, nullptr);
        // Confirms that the fixed indices in Level lead to the intended variable before the rows
        // rely on its values.
        ASSERT_STREQ(level->GetNameText(), "LEVEL");
        // Page position → a field and what it shows for the tank level.
        struct Row
        {
            int position;
            // Null where a row only checks a further field of a page that the row before has
            // pictured, as for the unit at position 3 and the lowest limit at position 4.
            const char* file;
            int field;
            const char* shown;
        };
        // The high limit 8 and the range end 10 are also the untouched values that the saving test
        // expects to find again.
        const Row rows[] = {
            {0, "page_660_demo_level.png", IDC_PM_COMMENT, "Tank T1 level"},
            {1, "page_662_demo_level.png", IDC_PM_CONSTANT, "6"},
            {2, "page_678_demo_level.png", IDC_VALID_MIN, "0"},
            {3, "page_680_demo_level.png", IDC_PM_MAX_ENGINEER, "10"},
            {3, nullptr, IDC_PM_PHYSICAL_UNIT, "m"},
            {4, "page_666_demo_level.png", IDC_HI, "8"},
            {4, nullptr, IDC_LOLO, "0.5"},
            {5, "page_661_demo_level.png", IDC_PAGE_OBJECT_NAME, "LEVEL"},
            {6, "page_663_demo_level.png", IDC_ARC_INTERVAL, "10"},
            {7, "page_675_demo_level.png", IDC_ARCH_DEAD_BAND, "0"},
            {8, "page_677_demo_level.png", IDC_PAGE_OBJECT_NAME, "LEVEL"},
        };
        for (const Row& row : rows)
        {
            // Adds the position to the failure messages, since all rows fail at the same source
            // lines.
            SCOPED_TRACE(row.position);
            CWnd* page = Show(sheet, level, row.position);
            ASSERT_NE(page, nullptr);
            EXPECT_EQ(Text(page, row.field), row.shown);
            if (row.file)
                Picture(sheet.m_hWnd, row.file);
        }
        // The table compares texts only, so check boxes are read after it. The pages have to be
        // brought up again because the loop ended on position 8.
        CWnd* archive = Show(sheet, level, 6);
        EXPECT_EQ(archive->IsDlgButtonChecked(IDC_ARC_STORE), BST_CHECKED);
        EXPECT_EQ(archive->IsDlgButtonChecked(IDC_ARC_STORE_ODBC), BST_CHECKED);
        EXPECT_EQ(archive->IsDlgButtonChecked(IDC_ARC_DEARCH), BST_CHECKED);
        CWnd* messages = Show(sheet, level, 8);
        EXPECT_EQ(messages->IsDlgButtonChecked(IDC_MESS_WARN_HI), BST_CHECKED);
        EXPECT_EQ(messages->IsDlgButtonChecked(IDC_MESS_CRIT_LO), BST_CHECKED);
        CWnd* value = Show(sheet, level, 1);
        EXPECT_TRUE(value->GetDlgItem(IDC_VALUES_IN_PERCENT)->IsWindowEnabled()); // it has a range

        // The station and block pages over the demo's stations of each kind, with a variable.
        Show(sheet, sheet.GetRoot(), 0);
        Picture(sheet.m_hWnd, "page_667_demo.png");
        for (const char* name : {"TANKFARM", "SYSTEM", "PEER_DDE", "PEER_OPC"})
        {
            CStation* station = StationNamed(sheet, name);
            ASSERT_NE(station, nullptr) << name;
            Show(sheet, station, 0);
            Picture(sheet.m_hWnd, std::string("page_658_demo_") + name + ".png");
            Show(sheet, station, 1);
            Picture(sheet.m_hWnd, std::string("page_679_demo_") + name + ".png");
            // GetDbs(0) needs at least one block. A variable is optional: a block without one just
            // gets no page_660 picture.
            ASSERT_GT(station->GetDbsCount(), 0) << name;
            Show(sheet, station->GetDbs(0), 0);
            Picture(sheet.m_hWnd, std::string("page_659_demo_") + name + ".png");
            if (station->GetDbs(0)->GetVariableCount() > 0)
            {
                Show(sheet, station->GetDbs(0)->GetVariable(0), 0);
                Picture(sheet.m_hWnd, std::string("page_660_demo_") + name + ".png");
            }
        }
    });
}

TEST_F(DemoStationSheetTest, CancelLeavesTheDemosFilesAsTheyWere)
{
    // The project is saved once before the sheet opens, so that both sides of the comparison were
    // written by the same code. Any difference after the second save then comes from the sheet.
    ASSERT_TRUE(m_document->DoSave(SystemPath(m_folder + "/demo/Demo.KPR")));
    const std::string before = Companions();
    WithSheet(IDCANCEL, [&](CStationSheet& sheet) {
        CPMakerConf* level = Level(sheet);
        ASSERT_NE(level, nullptr);
        Type(Show(sheet, level, 0), IDC_PM_COMMENT, "changed");
        Type(Show(sheet, level, 1), IDC_PM_CONSTANT, "3");
        Type(Show(sheet, level, 3), IDC_PM_MAX_ENGINEER, "20");
        Type(Show(sheet, level, 4), IDC_HI, "7");
        Click(Show(sheet, level, 6), IDC_ARC_DEPENDENT);
        // Shows that the typing reached the object, 10 having become 20, so that Cancel has
        // something to take back. Without it the test would also pass if the input had no effect.
        EXPECT_EQ(level->MaxEngineer.Float(), 20.0f);
    });
    // Asked before the second save, because saving resets the modified flag.
    EXPECT_FALSE(m_document->IsModified());
    ASSERT_TRUE(m_document->DoSave(SystemPath(m_folder + "/demo/Demo.KPR")));
    EXPECT_EQ(Companions(), before);
}

TEST_F(DemoStationSheetTest, OneChangeOnEachPageOfTheLevelReadsBackFromTheSavedFile)
{
    WithSheet(IDOK, [&](CStationSheet& sheet) {
        CPMakerConf* level = Level(sheet);
        ASSERT_NE(level, nullptr);
        Type(Show(sheet, level, 0), IDC_PM_COMMENT, "Tank T1 level, radar");
        // This value also bounds the archive dead band typed at position 7: 0.5 is accepted there
        // because it is not below 0.25.
        Type(Show(sheet, level, 1), IDC_PM_DEAD_BAND, "0.25");
        // A click turns the box over. The flag is expected to be set after saving, so the box has
        // to be clear in the demo; the same holds for the clicks at positions 5 and 8.
        Click(Show(sheet, level, 2), IDC_VALID_CHECK);
        Type(Show(sheet, level, 3), IDC_PM_MEASURE_UNIT, "mA");
        Type(Show(sheet, level, 4), IDC_LO, "1.5");
        Click(Show(sheet, level, 5), IDC_ACCESS_CONFIRM);
        Type(Show(sheet, level, 6), IDC_ARC_INTERVAL, "30");
        Type(Show(sheet, level, 7), IDC_ARCH_DEAD_BAND, "0.5"); // at least the dead band
        Click(Show(sheet, level, 8), IDC_MESS_SHOW_NEW);
    });
    ASSERT_TRUE(m_document->DoSave(SystemPath(m_folder + "/demo/Demo.KPR")));
    // Read fills the arrays with new objects that belong to the caller. CObArray frees only its
    // own storage of pointers, hence the DeleteArrayObjects calls at the end.
    CObArray stations;
    CObArray servers;
    BOOL form = FALSE;
    CSystemDescriptionFile::Read(SystemPath(m_folder + "/demo/Demo.KSF"), stations, servers, form);
    const CPMakerConf* read = nullptr;
    // Takes the same path as Level, but through the array that was read, where stations count from
    // 0.
    for (int i = 0; i < stations.GetSize(); ++i)
        if (static_cast<CStation*>(stations.GetAt(i))->StationName == "PLANT")
            read = static_cast<CStation*>(stations.GetAt(i))->GetDbs(0)->GetVariable(0);
    ASSERT_NE(read, nullptr);
    EXPECT_STREQ(read->GetText(kTextComment), "Tank T1 level, radar");
    // The typed fractions 0.25, 1.5 and 0.5 are exact in binary, so comparing floats for equality
    // holds after the way through text and file.
    EXPECT_EQ(read->DeadBand.Float(), 0.25f);
    EXPECT_TRUE(read->Flags.CheckValid);
    EXPECT_STREQ(read->GetText(kMeasureUnit), "mA");
    EXPECT_EQ(read->Lo.Float(), 1.5f);
    EXPECT_TRUE(read->Flags.Confirm);
    ASSERT_NE(read->GetArchive(), nullptr);
    EXPECT_EQ(read->GetArchive()->Interval, 30);
    EXPECT_EQ(read->GetArchive()->DeadBandArch.Float(), 0.5f);
    EXPECT_TRUE(read->Flags.Shownew);
    // What was not touched stays.
    EXPECT_EQ(read->Hi.Float(), 8.0f);
    EXPECT_EQ(read->MaxEngineer.Float(), 10.0f);
    // `read` points into this array, so the objects are deleted only after the last check through
    // it.
    DeleteArrayObjects(stations);
    DeleteArrayObjects(servers);
}

TEST_F(DemoStationSheetTest, AHighLimitLoweredOnTheLimitsPageAlarmsInRunMode)
{
    WithSheet(IDOK, [&](CStationSheet& sheet) {
        CPMakerConf* level = Level(sheet);
        ASSERT_NE(level, nullptr);
        Type(Show(sheet, level, 4), IDC_HI, "7");
        // The limit is already in the object while the sheet is still open; the checks after OK
        // show that it stays.
        EXPECT_EQ(level->Hi.Float(), 7.0f);
    });
    // Saved, the system description holds the new limit.
    ASSERT_TRUE(m_document->DoSave(SystemPath(m_folder + "/demo/Demo.KPR")));
    {
        // These objects are separate from those of the open document and are deleted before run
        // mode starts.
        CObArray stations;
        CObArray servers;
        BOOL form = FALSE;
        CSystemDescriptionFile::Read(SystemPath(m_folder + "/demo/Demo.KSF"), stations, servers, form);
        const CPMakerConf* read = nullptr;
        for (int i = 0; i < stations.GetSize(); ++i)
            if (static_cast<CStation*>(stations.GetAt(i))->StationName == "PLANT")
                read = static_cast<CStation*>(stations.GetAt(i))->GetDbs(0)->GetVariable(0);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->Hi.Float(), 7.0f);
        DeleteArrayObjects(stations);
        DeleteArrayObjects(servers);
    }

    m_frame->SendMessage(WM_COMMAND, ID_RUN_START_STOP, 0);
    ASSERT_EQ(m_frame->m_runFlag, 1) << Why();
    // The cycles are called directly, so the test does not have to wait for a timer.
    m_frame->OnRunCycle();
    Cycle();
    // Run mode works on a CPMaker found by name in the document, not on the CPMakerConf edited in
    // the sheet. Its limit of 7 shows that the change was carried over.
    CPMaker* level = m_document->FindPMakerByName("LEVEL");
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->Hi.Float(), 7.0f);
    // 7.5: past the new limit, below the demo's 8 (the script moves it on from there).
    level->WriteFloat(7.5f);
    for (int i = 0; i < 3; ++i)
        Cycle();
    // The script moves the value during the cycles, so its place is checked again. Only between 7
    // and 8 does an alarm prove the lowered limit; from 8 on the old one could have raised it too.
    ASSERT_GT(level->GetFloat(), 7.0f);
    ASSERT_LT(level->GetFloat(), 8.0f);
    CErrorMessWnd* alarms = m_frame->m_pAlarmWindow;
    ASSERT_NE(alarms, nullptr);
    // Stays true once a line has matched. Both phrases must stand in the same line, so a high
    // alarm of another variable, or a different message about the level, does not count.
    bool levelAlarm = false;
    for (int i = 0; i < alarms->GetList().GetCount(); ++i)
    {
        CString text;
        alarms->GetList().GetText(i, text);
        levelAlarm =
            levelAlarm || (text.Find("Tank T1 level") >= 0 && text.Find("above the high limit") >= 0);
    }
    EXPECT_TRUE(levelAlarm);
    EXPECT_TRUE(alarms->IsWindowVisible());
    Picture(alarms->m_hWnd, "alarm_window_level_past_7.png");
}

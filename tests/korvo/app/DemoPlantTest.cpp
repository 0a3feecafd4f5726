// The demo plant that the build writes, opened in the whole program: its two pages are made of
// live objects bound to its variables, the level has limits with alarms, a schedule moves the
// set point, the plant's values are archived, and the two peer stations name the other
// installation. In run mode the script moves the level with the pump and the valve, the high
// limit raises its alarm, and the page-switch variable opens the flow page and the profile page,
// whose XY graph follows the plant.
#include "demo/DemoPlant.h"
#include "korvo/app/KorvolibApp.h"
#include "korvo/app/MainFrame.h"
#include "korvo/app/RunServices.h"
#include "korvo/app/detail/MainFrameRetrievalLink.h"
#include "korvo/archive/ArchiveDayFileRecorder.h"
#include "korvo/archive/DayFile.h"
#include "korvo/events/ErrorMessModel.h"
#include "korvo/events/ErrorMessOut.h"
#include "korvo/events/ErrorMessWnd.h"
#include "korvo/model/Dbs.h"
#include "korvo/model/ErrorMessage.h"
#include "korvo/model/PMArchSimple.h"
#include "korvo/model/PMCalendarItemSetArray.h"
#include "korvo/model/PMaker.h"
#include "korvo/model/RawDataType.h"
#include "korvo/model/ShiftCalendarFile.h"
#include "korvo/model/Station.h"
#include "korvo/model/SysDescription.h"
#include "korvo/objects/2StButton.h"
#include "korvo/objects/BarIndicator.h"
#include "korvo/objects/Cara.h"
#include "korvo/objects/DynBit.h"
#include "korvo/objects/DynKecy.h"
#include "korvo/objects/DynText.h"
#include "korvo/objects/FullGraph.h"
#include "korvo/objects/GraphXY.h"
#include "korvo/objects/MarkScale.h"
#include "korvo/objects/Meas.h"
#include "korvo/objects/NewBar.h"
#include "korvo/objects/Obdel.h"
#include "korvo/objects/ObjectLinks.h"
#include "korvo/objects/Propoj.h"
#include "korvo/objects/Ramec.h"
#include "korvo/objects/ReceiptText.h"
#include "korvo/objects/SetValue.h"
#include "korvo/objects/Sipka.h"
#include "korvo/objects/Spin.h"
#include "korvo/objects/StaBit.h"
#include "korvo/objects/StepButton.h"
#include "korvo/objects/SwitchPage.h"
#include "korvo/objects/SwitchTemplate.h"
#include "korvo/objects/TermoMetr.h"
#include "korvo/objects/Text.h"
#include "korvo/objects/XAxis.h"
#include "korvo/project/KorvolibDoc.h"
#include "korvo/project/ProjectContent.h"
#include "korvo/screens/KorvolibView.h"
#include "korvo/screens/OneItem.h"
#include "korvo/screens/OnePage.h"
#include "korvo/util/MyArrays.h"
#include "lang/Resource.h"

#include "engine/evalcore/MathDLLs.h"

#include "platform/base/Clock.h"
#include "platform/base/Path.h"
#include "platform/db/Database.h"
#include "platform/db/Statement.h"
#include "platform/ui/MDIChildWnd.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/Paint.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"
#include "tests/korvo/app/DemoProjectFixture.h"
#include "tests/support/FreshInstallation.h"
#include "tests/support/Screenshot.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WholeRunCycle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cfloat>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <utime.h>

namespace
{
class DemoPlantTest : public korvo::test::DemoProjectTest
{
protected:
    void SetUp() override { OpenDemo(1000, 720); }

    CPMaker* Variable(const char* name)
    {
        CPMaker* variable = m_document->FindPMakerByName(name);
        EXPECT_NE(variable, nullptr) << name;
        return variable;
    }
    CStation* Station(const char* name)
    {
        const CObArray& stations = m_document->Content().m_stations;
        for (int i = 0; i < stations.GetSize(); ++i)
        {
            auto* station = static_cast<CStation*>(stations.GetAt(i));
            if (station->StationName == name)
                return station;
        }
        ADD_FAILURE() << "no station " << name;
        return nullptr;
    }
    // The objects of a page by class name, each with the name of its main variable.
    static std::multimap<std::string, std::string> Objects(COnePage& page)
    {
        std::multimap<std::string, std::string> objects;
        for (int i = 0; i < page.GetItemCount(); ++i)
        {
            COneItem* item = page.GetItem(i);
            for (int j = 0; j < item->GetObjectCount(); ++j)
            {
                CKisRect* object = item->GetObject(j);
                int slot = CBarIndicator::kMainSlot;
                if (dynamic_cast<CDynText*>(object))
                    slot = CDynText::kValueSlot;
                else if (dynamic_cast<C2StButton*>(object))
                    slot = C2StButton::kMainSlot;
                else if (dynamic_cast<CSetValue*>(object))
                    slot = CSetValue::kTargetSlot;
                const char* name = object->GetVarName(slot);
                objects.emplace(object->GetRuntimeClass()->m_lpszClassName, name ? name : "");
            }
        }
        return objects;
    }
    static bool Has(const std::multimap<std::string, std::string>& objects, const char* kind,
                    const char* variable)
    {
        auto [first, last] = objects.equal_range(kind);
        for (auto i = first; i != last; ++i)
            if (i->second == variable)
                return true;
        return false;
    }
    CErrorMessage* LimitMessage(const char* variable, int kind)
    {
        const CObArray& events = m_document->Content().m_events;
        for (int i = 0; i < events.GetSize(); ++i)
        {
            auto* message = static_cast<CErrorMessage*>(events.GetAt(i));
            if (message->m_kind == kind && CString(message->GetText(CErrorMessage::kTextKey)) == variable)
                return message;
        }
        ADD_FAILURE() << "no limit message of kind " << kind << " for " << variable;
        return nullptr;
    }
    // The page view of a page index, once its window is open.
    CKorvolibView* ViewOf(int index)
    {
        AfxPumpWaitingMessages();
        POSITION position = m_document->GetFirstViewPosition();
        while (position)
            if (auto* view = dynamic_cast<CKorvolibView*>(m_document->GetNextView(position));
                view && view->m_nPage == index)
                return view;
        return nullptr;
    }
};
} // namespace

TEST_F(DemoPlantTest, ThePagesShowThePlantThroughObjectsBoundToItsVariables)
{
    ASSERT_EQ(m_document->Content().m_pages.GetSize(), 8);
    COnePage& overview = *Page(0);
    COnePage& flows = *Page(1);
    COnePage& instruments = *Page(2);
    COnePage& motion = *Page(4);
    EXPECT_EQ(overview.m_strName, "Overview");
    EXPECT_EQ(overview.m_nNumber, demo::kOverviewPage);
    EXPECT_EQ(flows.m_strName, "Flows");
    EXPECT_EQ(flows.m_nNumber, demo::kFlowPage);
    EXPECT_EQ(instruments.m_strName, "Instruments");
    EXPECT_EQ(instruments.m_nNumber, demo::kInstrumentsPage);
    EXPECT_EQ(motion.m_strName, "Motion");
    EXPECT_EQ(motion.m_nNumber, demo::kMotionPage);

    const auto first = Objects(overview);
    EXPECT_TRUE(Has(first, "CVerticalBarNew", demo::kLevel));
    EXPECT_TRUE(Has(first, "C2StButton", demo::kPump));
    EXPECT_TRUE(Has(first, "C2StButton", demo::kValve));
    for (const char* shown : {demo::kLevel, demo::kFlow, demo::kInflow, demo::kSetPoint, demo::kPeerLevelDde,
                              demo::kPeerLevelOpc, demo::kRemoteAck})
        EXPECT_TRUE(Has(first, "CDynText", shown)) << shown;
    // The set point's two presets; the pages are opened by two-look page switches.
    EXPECT_EQ(first.count("CSetValue"), 2u);
    EXPECT_EQ(first.count("CSwitchPage"), 6u);
    const auto second = Objects(flows);
    EXPECT_TRUE(Has(second, "CHorizontalBarNew", demo::kFlow));
    EXPECT_TRUE(Has(second, "CHorizontalBarNew", demo::kInflow));
    EXPECT_TRUE(Has(second, "CSetValue", demo::kPageSelect));
    const auto third = Objects(instruments);
    EXPECT_TRUE(Has(third, "CMeas", demo::kInflow));
    EXPECT_TRUE(Has(third, "CMeas4", demo::kFlow));
    EXPECT_TRUE(Has(third, "CTermoMetr", demo::kLevel));
    EXPECT_EQ(third.count("CMarkScaleH"), 1u);
    EXPECT_EQ(third.count("CMarkScaleV"), 1u);
    const auto fifth = Objects(motion);
    EXPECT_TRUE(Has(fifth, "CStateBitmap", demo::kPump));
    EXPECT_TRUE(Has(fifth, "CStateBitmap", demo::kValve));
    EXPECT_TRUE(Has(fifth, "CYMoveBitmap", demo::kLevel));
    EXPECT_TRUE(Has(fifth, "CStateColor", demo::kLevel));
    EXPECT_TRUE(Has(fifth, "CXMoveBitmap", demo::kSetPoint));
    EXPECT_TRUE(Has(third, "CSetValue", demo::kPageSelect));
    COnePage& plantState = *Page(5);
    EXPECT_EQ(plantState.m_strName, "Plant state");
    EXPECT_EQ(plantState.m_nNumber, demo::kPlantStatePage);
    const auto sixth = Objects(plantState);
    EXPECT_TRUE(Has(sixth, "CDynBit", demo::kPump));
    EXPECT_TRUE(Has(sixth, "CDynBit", demo::kValve));
    EXPECT_TRUE(Has(sixth, "CDynKecy", demo::kPump));
    EXPECT_TRUE(Has(sixth, "CDynKecy", demo::kValve));
    EXPECT_TRUE(Has(sixth, "CDynKecy", demo::kTankState));
    EXPECT_EQ(sixth.count("CSipka"), 5u);
    EXPECT_GE(sixth.count("CRamec"), 4u);
    EXPECT_TRUE(Has(sixth, "CSetValue", demo::kPageSelect));
    // Every variable an object names is one of the project's; texts without one are labels.
    for (const auto* objects : {&first, &second, &third, &fifth, &sixth})
    {
        for (const auto& [kind, name] : *objects)
        {
            if (!name.empty())
            {
                EXPECT_NE(m_document->FindPMakerByName(name.c_str()), nullptr) << kind << " " << name;
            }
        }
    }

    // The page switches of the overview name the flow page, the instruments page, the profile
    // page, the motion page, the plant state page and the trends page, each with a released and
    // a pressed look.
    std::vector<std::string> targets;
    for (int i = 0; i < overview.GetItemCount(); ++i)
    {
        auto* button = dynamic_cast<CSwitchPage*>(overview.GetItem(i)->GetObject(0));
        if (!button)
            continue;
        targets.push_back(button->GetTargetName());
        EXPECT_TRUE(button->HasTwoLooks()) << targets.back();
        bool named = false;
        for (int p = 0; p < m_document->Content().m_pages.GetSize(); ++p)
            named = named || Page(p)->m_strName == button->GetTargetName();
        EXPECT_TRUE(named) << targets.back();
    }
    std::sort(targets.begin(), targets.end());
    EXPECT_EQ(targets, (std::vector<std::string>{"Flows", "Instruments", "Motion", "Plant state", "Profile",
                                                 "Trends"}));

    // The profile page: one XY graph over the plant's flows, its first segment shown by the pump,
    // its colours chosen by the valve; every name it binds is one of the project's.
    COnePage& profile = *Page(3);
    EXPECT_EQ(profile.m_strName, "Profile");
    EXPECT_EQ(profile.m_nNumber, demo::kProfilePage);
    CGraphXY* graph = nullptr;
    for (int i = 0; i < profile.GetItemCount() && !graph; ++i)
        graph = dynamic_cast<CGraphXY*>(profile.GetItem(i)->GetObject(0));
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(graph->GetVarCount(), 11);
    const char* const expected[] = {
        "",           demo::kInflow, demo::kSetPoint, demo::kFlow,     demo::kPeerFlowDde, demo::kValve,
        demo::kValve, demo::kValve,  demo::kPump,     demo::kSetPoint, demo::kSetPoint};
    for (int slot = 0; slot < graph->GetVarCount(); ++slot)
    {
        EXPECT_STREQ(graph->GetVarName(slot), expected[slot]) << slot;
        if (slot > 0)
        {
            EXPECT_NE(m_document->FindPMakerByName(graph->GetVarName(slot)), nullptr) << slot;
        }
    }
    EXPECT_TRUE(Has(Objects(profile), "CSetValue", demo::kPageSelect));
}

TEST_F(DemoPlantTest, LimitsScheduleArchiveAndPeerStationsAreSetUp)
{
    CPMaker* level = Variable(demo::kLevel);
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->Lo.Float(), 1.0f);
    EXPECT_EQ(level->Hi.Float(), 8.0f);
    // The project stores no limit messages: run start makes them from the limits, one per
    // limit (stored ones would raise every alarm twice).
    for (int i = 0; i < m_document->Content().m_events.GetSize(); ++i)
    {
        auto* stored = static_cast<CErrorMessage*>(m_document->Content().m_events.GetAt(i));
        EXPECT_NE(CString(stored->GetText(CErrorMessage::kTextKey)), CString(demo::kLevel));
    }
    CObArray made;
    CErrorMessage::AppendLimitMessages(*level, made);
    ASSERT_EQ(made.GetSize(), 4);
    const int kinds[] = {CErrorMessage::kKindLoLo, CErrorMessage::kKindLo, CErrorMessage::kKindHi,
                         CErrorMessage::kKindHiHi};
    for (int i = 0; i < 4; ++i)
    {
        auto* message = static_cast<CErrorMessage*>(made.GetAt(i));
        EXPECT_EQ(message->m_kind, kinds[i]);
        EXPECT_NE(message->m_flags & CErrorMessage::kFlagArchive, 0) << kinds[i];
        delete message;
    }

    // Archived into the day file and the embedded archive database.
    for (const char* name :
         {demo::kLevel, demo::kFlow, demo::kInflow, demo::kPump, demo::kValve, demo::kSetPoint})
    {
        CPMaker* variable = Variable(name);
        ASSERT_NE(variable, nullptr);
        EXPECT_EQ(variable->Flags.Store, 1) << name;
        EXPECT_EQ(variable->Flags.StoreOdbc, 1) << name;
        ASSERT_NE(variable->GetArchive(), nullptr) << name;
        EXPECT_EQ(variable->GetArchive()->Interval, 10) << name;
    }
    const ArchiveSettings& archive = m_document->Content().m_archive;
    EXPECT_EQ(archive.ArchiveStore, ArchiveSettings::kOdbcStore);
    EXPECT_TRUE(archive.DataSourceName.IsEmpty()); // the embedded store beside the day files
    EXPECT_TRUE(archive.ArchiveValues);

    // The schedule of the set point.
    CPMName* scheduled = GetPMCalendars().Names().Find(demo::kSetPoint);
    ASSERT_NE(scheduled, nullptr);
    CString schedule;
    GetPMCalendars().AppendText(schedule);
    EXPECT_NE(schedule.Find("SP_INFLOW"), -1) << schedule.GetString();
    EXPECT_NE(schedule.Find("0:15:00"), -1) << schedule.GetString();
    EXPECT_NE(schedule.Find("36/20"), -1) << schedule.GetString();

    // The page-switch variable.
    CPMaker* page = Variable(demo::kPageSelect);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->PMakerType, 214);
    EXPECT_EQ(page->Flags.PropBit, 1);
    EXPECT_EQ(page->Offset, 2);

    // The peer stations.
    CStation* dde = Station("PEER_DDE");
    ASSERT_NE(dde, nullptr);
    SysDescription& ddeServer = *dde->GetDescription();
    EXPECT_EQ(ddeServer.GetKind(), SysDescription::kDdeServer);
    EXPECT_EQ(ddeServer.GetDdeService(), "\\\\KORVOPEER\\NDDE$");
    EXPECT_EQ(ddeServer.GetDdeTopic(), "KorvoParameter");
    CStation* opc = Station("PEER_OPC");
    ASSERT_NE(opc, nullptr);
    SysDescription& opcServer = *opc->GetDescription();
    EXPECT_EQ(opcServer.GetKind(), SysDescription::kOpcServer);
    EXPECT_EQ(opcServer.GetVariantText(SysDescription::kVariantServer, 0), "HALM.OPC_Korvo.1");
    EXPECT_EQ(opcServer.GetVariantText(SysDescription::kVariantComputer, 0), "KORVOPEER");
    EXPECT_TRUE(opcServer.GetVariantNet(0));
    const struct
    {
        const char* name;
        BYTE type;
        const char* item;
    } items[] = {{demo::kPeerLevelDde, kTypeDdeItem, demo::kLevel},
                 {demo::kPeerFlowDde, kTypeDdeItem, demo::kFlow},
                 {demo::kPeerAckDde, kTypeDdeItem, demo::kRemoteAck},
                 {demo::kPeerLevelOpc, kTypeOpcItem, demo::kLevel},
                 {demo::kPeerFlowOpc, kTypeOpcItem, demo::kFlow}};
    for (const auto& item : items)
    {
        CPMaker* variable = Variable(item.name);
        ASSERT_NE(variable, nullptr);
        EXPECT_EQ(variable->PMakerType, item.type) << item.name;
        EXPECT_STREQ(variable->GetText(kDDEItemName), item.item) << item.name;
    }
}

TEST_F(DemoPlantTest, InRunModeTheLevelMovesTheHighLimitAlarmsAndThePageSwitchOpensTheFlowPage)
{
    // Archiving on: the day file (with the demo's shift calendar of this year in the program
    // folder) and the embedded archive database in the archive folder.
    std::filesystem::copy_file(m_folder + "/demo/shiftcal.dat",
                               HostPath(GetShiftCalendarPath(m_frame->m_exeFile).GetString()),
                               std::filesystem::copy_options::overwrite_existing);
    // The archive folder as the set-up names it (registry value ArchiveFile).
    const std::string archiveFolder = m_folder + "/archive";
    m_frame->m_archiveFile = SystemPath(archiveFolder);
    std::filesystem::create_directories(archiveFolder);
    m_frame->m_dayFileOption = TRUE;
    m_frame->m_databaseOption = TRUE;
    // The schedule writes the pump's set point at the quarter hours of the wall clock (36, then
    // 20, which lets the level fall): the checks below hold the set point the project starts
    // with, whenever the test runs.
    std::vector<CPMCalendarItem*> schedules;
    GetPMCalendars().CollectByHardness(schedules, CPMCalendarItemSetArray::kAllHardness);
    ASSERT_FALSE(schedules.empty());
    for (CPMCalendarItem* schedule : schedules)
        schedule->m_bEnable = 0;
    m_frame->SendMessage(WM_COMMAND, ID_RUN_START_STOP, 0);
    ASSERT_EQ(m_frame->m_runFlag, 1) << Why();
    m_frame->OnRunCycle(); // the servers
    CPMaker* level = Variable(demo::kLevel);
    CPMaker* pageSelect = Variable(demo::kPageSelect);
    ASSERT_NE(level, nullptr);
    ASSERT_NE(pageSelect, nullptr);

    // The page-switch variable opens the overview.
    pageSelect->WriteLong(demo::kOverviewPage);
    CKorvolibView* overview = ViewOf(0);
    ASSERT_NE(overview, nullptr);
    EXPECT_EQ(overview->m_nMode, CKorvolibView::kModeRun);
    overview->GetParentFrame()->ShowWindow(SW_SHOWMAXIMIZED);
    Cycle();
    const float start = level->GetFloat();
    for (int i = 0; i < 5; ++i)
        Cycle();
    AfxPumpWaitingMessages();
    korvo::test::SaveScreenshot(m_frame->m_hWnd, "demo_overview.png");
    // The pump delivers more than the open valve lets out at this level.
    EXPECT_GT(level->GetFloat(), start);
    EXPECT_GT(Variable(demo::kInflow)->GetFloat(), Variable(demo::kFlow)->GetFloat());

    // Close the valve: the level rises over the high limit and its alarm is raised.
    CErrorMessage* high = LimitMessage(demo::kLevel, CErrorMessage::kKindHi);
    ASSERT_NE(high, nullptr);
    EXPECT_EQ(high->GetState() & CErrorMessage::kStateCondition, 0);
    Variable(demo::kValve)->WriteLong(0);
    for (int i = 0; i < 100 && level->GetFloat() <= 8.0f; ++i)
        Cycle();
    ASSERT_GT(level->GetFloat(), 8.0f);
    Cycle();
    EXPECT_NE(high->GetState() & CErrorMessage::kStateCondition, 0);
    EXPECT_EQ(Variable(demo::kFlow)->GetFloat(), 0.0f);
    // The alarm window holds the event of the high level.
    ASSERT_NE(m_frame->m_pAlarmWindow, nullptr);
    const CErrorMessModel& alarms = m_frame->m_pAlarmWindow->GetModel();
    bool recorded = false;
    for (int i = 0; i < alarms.GetRecordCount(); ++i)
        recorded = recorded || alarms.GetRecord(i)->m_pDefinition == high;
    EXPECT_TRUE(recorded);
    AfxPumpWaitingMessages();
    korvo::test::SaveScreenshot(m_frame->m_hWnd, "demo_overview_high_level.png");
    if (::IsWindowVisible(m_frame->m_pAlarmWindow->m_hWnd))
        korvo::test::SaveScreenshot(m_frame->m_pAlarmWindow->m_hWnd, "demo_alarm_window.png");

    // The page switch opens the flow page.
    pageSelect->WriteLong(demo::kFlowPage);
    CKorvolibView* flows = ViewOf(1);
    ASSERT_NE(flows, nullptr);
    flows->GetParentFrame()->ShowWindow(SW_SHOWMAXIMIZED);
    Cycle();
    AfxPumpWaitingMessages();
    korvo::test::SaveScreenshot(m_frame->m_hWnd, "demo_flow_page.png");
    EXPECT_EQ(pageSelect->GetLong(), demo::kFlowPage);

    // The day file and the archive database got the plant's values.
    auto* recorder = dynamic_cast<CArchiveDayFileRecorder*>(CSeam<DayFileRecorder>::Get());
    ASSERT_NE(recorder, nullptr);
    EXPECT_TRUE(recorder->GetDayFile().IsActive()) << Why();
    const std::string dayFile = HostPath(recorder->GetDayFile().GetDayFilePath().GetString());
    const CString highKey = high->GetText(CErrorMessage::kTextKey);
    m_frame->SendMessage(WM_COMMAND, ID_RUN_START_STOP, 0);
    ASSERT_EQ(m_frame->m_runFlag, 0);
    // Run stop deleted the run's limit messages: the alarm window's records keep what they show
    // and its timer goes on.
    m_frame->m_pAlarmWindow->SendMessage(WM_TIMER, CErrorMessWnd::kReminderTimer, 0);
    bool kept = false;
    for (int i = 0; i < alarms.GetRecordCount(); ++i)
    {
        const CErrorMessOut& record = *alarms.GetRecord(i);
        if (highKey != record.m_pDefinition->GetText(CErrorMessage::kTextKey))
            continue;
        kept = true;
        EXPECT_FALSE(record.m_active); // nothing could end it any more
    }
    EXPECT_TRUE(kept);
    ASSERT_TRUE(std::filesystem::exists(dayFile)) << dayFile;
    EXPECT_GT(std::filesystem::file_size(dayFile), CDayFile::kHeaderSize);
    // Kept beside the pictures, for a look with the report generator.
    if (const char* keep = std::getenv("KORVO_SCREENSHOT_DIR"))
        std::filesystem::copy_file(dayFile,
                                   std::string(keep) + "/demo_day_file." +
                                       std::filesystem::path(dayFile).extension().string().substr(1),
                                   std::filesystem::copy_options::overwrite_existing);
    const std::string database = archiveFolder + "/archive.db";
    ASSERT_TRUE(std::filesystem::exists(database)) << Why();
    // The store made its value table in the embedded database. (Whether the last values reach
    // it before the run stops depends on the writer's timing; the two-process run checks rows.)
    CDatabase check;
    check.OpenEx(("Driver=SQLite3;Database=" + database + ";").c_str(), CDatabase::noOdbcDialog);
    CStatement statement(check);
    ASSERT_TRUE(statement.Check(statement.ExecDirect("SELECT COUNT(*) FROM ARCHIVE WHERE ID_PARAM = 'LEVEL'"),
                                "Count"));
    ASSERT_EQ(statement.Fetch(), SQL_SUCCESS);

    // The project closed (opened again): the alarm window keeps its records and its timer runs.
    const int records = alarms.GetRecordCount();
    ASSERT_TRUE(OpenAsAnotherStart(m_folder + "/demo/Demo.KPR"));
    m_frame->m_pAlarmWindow->SendMessage(WM_TIMER, CErrorMessWnd::kReminderTimer, 0);
    AfxPumpWaitingMessages();
    EXPECT_EQ(alarms.GetRecordCount(), records);
}

// The instruments page in run mode: the meters' needles and the thermometer's column follow
// the plant from cycle to cycle, as the page view draws them.
TEST_F(DemoPlantTest, TheInstrumentsFollowThePlant)
{
    std::vector<CPMCalendarItem*> schedules;
    GetPMCalendars().CollectByHardness(schedules, CPMCalendarItemSetArray::kAllHardness);
    for (CPMCalendarItem* schedule : schedules)
        schedule->m_bEnable = 0;
    m_frame->SendMessage(WM_COMMAND, ID_RUN_START_STOP, 0);
    ASSERT_EQ(m_frame->m_runFlag, 1) << Why();
    m_frame->OnRunCycle();
    // The button of the overview writes the page's number.
    Variable(demo::kPageSelect)->WriteLong(demo::kInstrumentsPage);
    CKorvolibView* view = ViewOf(2);
    ASSERT_NE(view, nullptr);
    view->GetParentFrame()->ShowWindow(SW_SHOWMAXIMIZED);
    COnePage& page = *Page(2);
    CMeas* inflowMeter = nullptr;
    CMeas4* flowMeter = nullptr;
    CTermoMetr* thermometer = nullptr;
    POINT thermometerAt{};
    for (int i = 0; i < page.GetItemCount(); ++i)
    {
        CKisRect* object = page.GetItem(i)->GetObject(0);
        if (auto* meter = dynamic_cast<CMeas*>(object))
            inflowMeter = meter;
        else if (auto* round = dynamic_cast<CMeas4*>(object))
            flowMeter = round;
        else if (auto* column = dynamic_cast<CTermoMetr*>(object))
        {
            thermometer = column;
            thermometerAt = POINT{page.GetItem(i)->GetRect()->left, page.GetItem(i)->GetRect()->top};
        }
    }
    ASSERT_NE(inflowMeter, nullptr);
    ASSERT_NE(flowMeter, nullptr);
    ASSERT_NE(thermometer, nullptr);
    CPMaker* level = Variable(demo::kLevel);
    // Close the valve: the level climbs cycle by cycle and the flow stops.
    Variable(demo::kValve)->WriteLong(0);
    LONG lastTop = 0;
    for (int cycle = 0; cycle < 2; ++cycle)
    {
        SCOPED_TRACE(cycle);
        Cycle();
        Cycle();
        AfxPumpWaitingMessages();
        EXPECT_EQ(inflowMeter->m_fValue, Variable(demo::kInflow)->GetFloat());
        EXPECT_EQ(flowMeter->m_fValue, Variable(demo::kFlow)->GetFloat());
        EXPECT_EQ(thermometer->m_fValue, level->GetFloat());
        // The column's top in the view: the band colour just below it, the thermometer's
        // background just above it, in the middle of the tube.
        const LONG top = thermometer->ColumnTop(level->GetFloat());
        const int x =
            thermometerAt.x + (thermometer->m_points.tubeLeft + thermometer->m_points.tubeRight) / 2;
        CClientDC dc(view);
        const POINT scroll = view->GetScrollPosition();
        EXPECT_EQ(dc.GetPixel(x - scroll.x, thermometerAt.y + top + 2 - scroll.y), RGB(0, 160, 224));
        EXPECT_EQ(dc.GetPixel(x - scroll.x, thermometerAt.y + top - 3 - scroll.y), RGB(192, 192, 192));
        if (cycle > 0)
        {
            EXPECT_LT(top, lastTop);
        }
        lastTop = top;
    }
    // The stopped flow puts the round meter's needle on its minimum, to the lower left.
    EXPECT_EQ(flowMeter->m_fValue, 0.0f);
    const POINT tip = flowMeter->GetNeedleTip();
    const POINT pivot = flowMeter->GetNeedlePivot();
    EXPECT_LT(tip.x, pivot.x);
    EXPECT_GT(tip.y, pivot.y);
    korvo::test::SaveScreenshot(m_frame->m_hWnd, "demo_instruments.png");
    m_frame->SendMessage(WM_COMMAND, ID_RUN_START_STOP, 0);
    ASSERT_EQ(m_frame->m_runFlag, 0);
}

TEST_F(DemoPlantTest, ThePlantStatePageFollowsThePumpTheValveAndTheLevel)
{
    std::vector<CPMCalendarItem*> schedules;
    GetPMCalendars().CollectByHardness(schedules, CPMCalendarItemSetArray::kAllHardness);
    for (CPMCalendarItem* schedule : schedules)
        schedule->m_bEnable = 0;
    m_frame->SendMessage(WM_COMMAND, ID_RUN_START_STOP, 0);
    ASSERT_EQ(m_frame->m_runFlag, 1) << Why();
    m_frame->OnRunCycle();
    // The overview's button writes the page's number.
    Variable(demo::kPageSelect)->WriteLong(demo::kPlantStatePage);
    CKorvolibView* view = ViewOf(5);
    ASSERT_NE(view, nullptr);
    view->GetParentFrame()->ShowWindow(SW_SHOWMAXIMIZED);
    COnePage& page = *Page(5);
    CDynBit* pump = nullptr;
    RECT pumpAt{};
    CDynKecy* tank = nullptr;
    for (int i = 0; i < page.GetItemCount(); ++i)
    {
        CKisRect* object = page.GetItem(i)->GetObject(0);
        if (auto* bitmap = dynamic_cast<CDynBit*>(object);
            bitmap && CString(bitmap->GetVarName(0)) == demo::kPump)
        {
            pump = bitmap;
            pumpAt = *page.GetItem(i)->GetRect();
        }
        else if (auto* text = dynamic_cast<CDynKecy*>(object);
                 text && CString(text->GetVarName(0)) == demo::kTankState)
            tank = text;
    }
    ASSERT_NE(pump, nullptr);
    ASSERT_NE(tank, nullptr);
    // The pump's picture is its bitmap file's, 64 x 64.
    EXPECT_EQ(CRect(pump->m_rect).Size(), CSize(64, 64));
    auto pumpBody = [&] {
        CClientDC dc(view);
        const POINT scroll = view->GetScrollPosition();
        // Left of the white triangle, inside the rim.
        return dc.GetPixel(pumpAt.left + 12 - scroll.x, pumpAt.top + 32 - scroll.y);
    };
    Cycle();
    AfxPumpWaitingMessages();
    // Running, at a normal level.
    EXPECT_EQ(pump->m_value.Long(), 1);
    EXPECT_EQ(tank->m_value.Long(), 1);
    EXPECT_EQ(pumpBody(), RGB(60, 180, 60));
    // Stopped, the valve closed, the tank nearly full: the script's state says high.
    Variable(demo::kPump)->WriteLong(0);
    Variable(demo::kValve)->WriteLong(0);
    Variable(demo::kLevel)->WriteFloat(9.0f);
    Cycle();
    Cycle();
    AfxPumpWaitingMessages();
    EXPECT_EQ(Variable(demo::kTankState)->GetLong(), 2);
    EXPECT_EQ(pump->m_value.Long(), 0);
    EXPECT_EQ(tank->m_value.Long(), 2);
    EXPECT_EQ(pumpBody(), RGB(200, 60, 60));
    korvo::test::SaveScreenshot(m_frame->m_hWnd, "demo_plant_state.png");
    m_frame->SendMessage(WM_COMMAND, ID_RUN_START_STOP, 0);
    ASSERT_EQ(m_frame->m_runFlag, 0);
}

TEST_F(DemoPlantTest, TheArchiveSwitchesAreKeptInTheSettingsFile)
{
    m_frame->m_dayFileOption = TRUE;
    m_frame->m_databaseOption = TRUE;
    m_frame->m_eventArchiveOptions[0] = FALSE;
    m_frame->m_eventArchiveOptions[1] = TRUE;
    ASSERT_TRUE(m_frame->SaveCofFile(FALSE));
    std::ifstream file(m_folder + "/korvo.cof", std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(file)),
                                     std::istreambuf_iterator<char>());
    ASSERT_GE(bytes.size(), 4893u);
    // The first and the fourth 32-bit option, the two archiving options.
    EXPECT_EQ(bytes[4831], 1);
    EXPECT_EQ(bytes[4843], 1);
    EXPECT_EQ(bytes[4885], 0);
    EXPECT_EQ(bytes[4889], 1);

    m_frame->m_dayFileOption = FALSE;
    m_frame->m_databaseOption = FALSE;
    m_frame->m_eventArchiveOptions[1] = FALSE;
    m_frame->LoadCofFile();
    EXPECT_TRUE(m_frame->m_dayFileOption);
    EXPECT_TRUE(m_frame->m_databaseOption);
    EXPECT_FALSE(m_frame->m_eventArchiveOptions[0]);
    EXPECT_TRUE(m_frame->m_eventArchiveOptions[1]);
}

TEST_F(DemoPlantTest, InRunModeTheProfilePageFollowsThePlant)
{
    m_frame->SendMessage(WM_COMMAND, ID_RUN_START_STOP, 0);
    ASSERT_EQ(m_frame->m_runFlag, 1) << Why();
    m_frame->OnRunCycle(); // the servers
    CPMaker* pageSelect = Variable(demo::kPageSelect);
    ASSERT_NE(pageSelect, nullptr);
    pageSelect->WriteLong(demo::kProfilePage);
    CKorvolibView* view = ViewOf(3);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->m_nMode, CKorvolibView::kModeRun);
    view->GetParentFrame()->ShowWindow(SW_SHOWMAXIMIZED);
    CGraphXY* graph = nullptr;
    COnePage& profile = *Page(3);
    for (int i = 0; i < profile.GetItemCount() && !graph; ++i)
        graph = dynamic_cast<CGraphXY*>(profile.GetItem(i)->GetObject(0));
    ASSERT_NE(graph, nullptr);
    for (int i = 0; i < 5; ++i)
        Cycle();
    AfxPumpWaitingMessages();
    // The points are the variables' values now; the pump runs, the valve is open.
    const auto& ys = graph->m_groups[CGraphXY::kYGroup];
    EXPECT_EQ(ys.valid[0], 1);
    EXPECT_EQ(std::bit_cast<float>(ys.values[0]), Variable(demo::kInflow)->GetFloat());
    EXPECT_EQ(std::bit_cast<float>(ys.values[2]), Variable(demo::kFlow)->GetFloat());
    EXPECT_EQ(graph->SegmentColour(0), RGB(0, 140, 60));
    EXPECT_NE(std::bit_cast<float>(graph->m_groups[CGraphXY::kVisibilityGroup].values[0]), 0.0f);
    korvo::test::SaveScreenshot(m_frame->m_hWnd, "demo_profile_page.png");

    // The pump stops and the valve closes: the first segment goes, the colours change, and the
    // outflow point falls to 0.
    Variable(demo::kPump)->WriteLong(0);
    Variable(demo::kValve)->WriteLong(0);
    for (int i = 0; i < 3; ++i)
        Cycle();
    AfxPumpWaitingMessages();
    EXPECT_EQ(std::bit_cast<float>(graph->m_groups[CGraphXY::kVisibilityGroup].values[0]), 0.0f);
    EXPECT_EQ(graph->SegmentColour(1), RGB(200, 40, 40));
    EXPECT_EQ(std::bit_cast<float>(ys.values[2]), 0.0f);
    korvo::test::SaveScreenshot(m_frame->m_hWnd, "demo_profile_page_stopped.png");
    m_frame->SendMessage(WM_COMMAND, ID_RUN_START_STOP, 0);
    EXPECT_EQ(m_frame->m_runFlag, 0);
}

namespace
{
// The program's own run services on the program's clock: a wait moves the clock on.
class ClockedRunServices : public RunServices
{
public:
    void Sleep(DWORD milliseconds) override
    {
        if (m_clock)
            m_clock->Advance(milliseconds);
        else
            RunServices::Sleep(milliseconds);
    }
    ManualClock* m_clock = nullptr;
};

class DemoRestartTest : public DemoPlantTest
{
protected:
    void SetUp() override { OpenDemo(1000, 720, &m_services); }
    // afterRestart runs once the restarted run has had its first cycle; it may run more (a
    // second a cycle) with the function it is given.
    using AfterRestart = std::function<void(const std::function<void(int)>& cycles, float levelAtStop)>;
    void RestartInTheMiddleOfAnHour(bool fromDatabase, const AfterRestart& afterRestart = {});
    void TearDown() override
    {
        DemoPlantTest::TearDown();
        m_services.m_clock = nullptr;
        SetClock(nullptr);
    }
    ClockedRunServices m_services;
};
} // namespace

void DemoRestartTest::RestartInTheMiddleOfAnHour(bool fromDatabase, const AfterRestart& afterRestart)
{
    for (const char* name : {demo::kLevel, demo::kFlow, demo::kInflow, demo::kSetPoint})
    {
        CPMaker* variable = Variable(name);
        ASSERT_NE(variable, nullptr);
        EXPECT_EQ(variable->Flags.Dearch, 1) << name;
    }
    const CProjectContent& project = m_document->Content();
    EXPECT_EQ(project.m_scriptOptions[0], 1U);
    std::filesystem::copy_file(m_folder + "/demo/shiftcal.dat",
                               HostPath(GetShiftCalendarPath(m_frame->m_exeFile).GetString()),
                               std::filesystem::copy_options::overwrite_existing);
    const std::string archiveFolder = m_folder + "/archive";
    std::filesystem::create_directories(archiveFolder);
    m_frame->m_archiveFile = SystemPath(archiveFolder);
    m_frame->m_dayFileOption = TRUE;
    m_frame->m_databaseOption = fromDatabase;
    m_frame->m_archivePageOption = 1;
    m_frame->CMainFrameState::m_longOptions[CMainFrameRetrievalLink::kDatabaseHistoryOption] = fromDatabase;
    const auto holdSetPoint = [] {
        std::vector<CPMCalendarItem*> schedules;
        GetPMCalendars().CollectByHardness(schedules, CPMCalendarItemSetArray::kAllHardness);
        for (CPMCalendarItem* schedule : schedules)
            schedule->m_bEnable = 0;
    };
    holdSetPoint();
    // No right to cancel the start and no pause between slices: nothing waits on the wall
    // clock.
    m_frame->m_accessLevel = 19;
    m_frame->m_sleep = 0;

    // The program's clock from the start of this hour (this year's shift calendar holds it),
    // one second a cycle.
    const LONGLONG hour = GetCalendarTime() / 3600 * 3600;
    // The data file was written before this run (copied just now, on the wall clock).
    const std::string dataFile = HostPath(project.m_dataFilePath.GetString());
    const utimbuf written{static_cast<time_t>(hour - 3600), static_cast<time_t>(hour - 3600)};
    ASSERT_EQ(utime(dataFile.c_str(), &written), 0) << dataFile;
    ManualClock clock(hour * 1000, 1000);
    SetClock(&clock);
    m_services.m_clock = &clock;
    const auto cycles = [&](int count) {
        for (int i = 0; i < count; ++i)
        {
            clock.Advance(1000);
            Cycle();
        }
    };
    m_frame->OnStartStopRun();
    ASSERT_EQ(m_frame->m_runFlag, 1) << Why();
    m_frame->OnRunCycle(); // the servers
    constexpr int kFirstRun = 600;
    cycles(kFirstRun);
    const float level = Variable(demo::kLevel)->GetFloat();
    const float flow = Variable(demo::kFlow)->GetFloat();
    const float inflow = Variable(demo::kInflow)->GetFloat();
    CPMaker* total = Variable(demo::kFlowTotal);
    ASSERT_NE(total, nullptr);
    ASSERT_EQ(total->GetQuality(), CPMaker::kQualityGood);
    const float before = total->GetFloat();
    // Ten minutes of about 30 m3/h.
    EXPECT_GT(before, 4.0f);
    EXPECT_LT(before, 6.0f);
    const LONGLONG stopped = clock.CalendarMilliseconds() / 1000;
    m_frame->OnStartStopRun();
    ASSERT_EQ(m_frame->m_runFlag, 0);

    // The project opened again: the hour's outflow is the script's alone, in no file.
    ASSERT_TRUE(OpenAsAnotherStart(m_folder + "/demo/Demo.KPR"));
    AfxPumpWaitingMessages();
    m_document = dynamic_cast<CKorvolibDoc*>(m_app->GetProjectDocument());
    ASSERT_NE(m_document, nullptr);
    holdSetPoint();
    total = Variable(demo::kFlowTotal);
    ASSERT_NE(total, nullptr);
    EXPECT_FALSE(total->GetQuality() == CPMaker::kQualityGood && total->GetFloat() > 1.0f);

    // Five seconds later the run starts again: the hour so far is replayed.
    clock.Advance(5000);
    m_frame->OnStartStopRun();
    ASSERT_EQ(m_frame->m_runFlag, 1) << Why();
    EXPECT_FLOAT_EQ(Variable(demo::kLevel)->GetFloat(), level);
    EXPECT_FLOAT_EQ(Variable(demo::kFlow)->GetFloat(), flow);
    EXPECT_FLOAT_EQ(Variable(demo::kInflow)->GetFloat(), inflow);
    ASSERT_EQ(total->GetQuality(), CPMaker::kQualityGood);
    // The replay went through the archived values (a record each ten seconds while a value
    // changes) up to the last record, at most ten seconds before the stop.
    EXPECT_LE(total->GetFloat(), before * 1.01f);
    EXPECT_GE(total->GetFloat(), (before - flow * 10.0f / 3600.0f) * 0.99f);
    m_frame->OnRunCycle(); // the servers
    cycles(1);
    // The first cycle totals the time since the replay's last second at the flow of the
    // restart: the hour's outflow is what a run that had gone on would have.
    const LONGLONG now = clock.CalendarMilliseconds() / 1000;
    EXPECT_NEAR(total->GetFloat(), before + flow * static_cast<float>(now - stopped) / 3600.0f,
                before * 0.01f);
    if (afterRestart)
        afterRestart(cycles, level);
    m_frame->OnStartStopRun();
    EXPECT_EQ(m_frame->m_runFlag, 0);
}

// The plant keeps a history of its level and flows: stopped and started again in the middle of
// an hour, on the program's clock, the run start gives the values back from the day file (or
// the archive database) and replays the hour so far through the script, so the hour's outflow
// goes on from what it was.
TEST_F(DemoRestartTest, ARestartInTheMiddleOfAnHourKeepsTheValuesAndTheHoursOutflow)
{
    RestartInTheMiddleOfAnHour(false);
}

// The same run's rows in the embedded archive database give the same.
TEST_F(DemoRestartTest, ARestartFromTheArchiveDatabaseKeepsTheValuesAndTheHoursOutflow)
{
    RestartInTheMiddleOfAnHour(true);
}

// After the restart the trend graph of the Trends page shows the ten minutes before it from the
// day file: a sample every two seconds of the earlier run at once, then the live curves go on.
TEST_F(DemoRestartTest, AfterARestartTheTrendsPageShowsTheEarlierPartOfTheHour)
{
    RestartInTheMiddleOfAnHour(false, [&](const std::function<void(int)>& cycles, float levelAtStop) {
        ASSERT_EQ(m_document->Content().m_pages.GetSize(), 8);
        COnePage& page = *Page(7);
        ASSERT_EQ(page.m_nNumber, demo::kTrendsPage);
        auto* graph = dynamic_cast<CFullGraph*>(page.GetItem(0)->GetObject(0));
        ASSERT_NE(graph, nullptr);
        ASSERT_EQ(graph->m_sampleCount.size(), 4U);
        // The run before the stop lasted 600 s, the graph spans 600 s at 2 s: without the
        // history it would hold a sample or two.
        const int restored = graph->m_sampleCount[0];
        EXPECT_GE(restored, 270);
        EXPECT_LE(restored, 301);
        EXPECT_EQ(graph->m_sampleCount[2], restored);
        Variable(demo::kPageSelect)->WriteLong(demo::kTrendsPage);
        CKorvolibView* view = ViewOf(7);
        ASSERT_NE(view, nullptr);
        view->GetParentFrame()->ShowWindow(SW_SHOWMAXIMIZED);
        cycles(4);
        AfxPumpWaitingMessages();
        EXPECT_GE(graph->m_sampleCount[0], restored + 1);
        // The plant goes on from the restored level (the script starts the level over at 6 m
        // only when it is invalid).
        EXPECT_NEAR(Variable(demo::kLevel)->GetFloat(), levelAtStop, 0.05f);
        EXPECT_EQ(Variable(demo::kLevel)->GetQuality(), CPMaker::kQualityGood);
        korvo::test::SaveScreenshot(m_frame->m_hWnd, "demo_trends_restart.png");
    });
}

// A run of one minute on the program's clock, stopped and started again twenty seconds later:
// the Trends page's graph, which fills itself from the archive at the run start, shows that
// minute of the level from the day file the run wrote, at the values the run had.
TEST_F(DemoRestartTest, AfterAOneMinuteRunTheTrendsPageShowsThatMinute)
{
    std::filesystem::copy_file(m_folder + "/demo/shiftcal.dat",
                               HostPath(GetShiftCalendarPath(m_frame->m_exeFile).GetString()),
                               std::filesystem::copy_options::overwrite_existing);
    const std::string archiveFolder = m_folder + "/archive";
    std::filesystem::create_directories(archiveFolder);
    m_frame->m_archiveFile = SystemPath(archiveFolder);
    m_frame->m_dayFileOption = TRUE;
    m_frame->m_databaseOption = FALSE;
    m_frame->m_archivePageOption = 1;
    m_frame->CMainFrameState::m_longOptions[CMainFrameRetrievalLink::kDatabaseHistoryOption] = 0;
    m_frame->m_accessLevel = 19;
    m_frame->m_sleep = 0;
    ASSERT_EQ(m_document->Content().m_pages.GetSize(), 8);
    auto* graph = dynamic_cast<CFullGraph*>(Page(7)->GetItem(0)->GetObject(0));
    ASSERT_NE(graph, nullptr);
    ASSERT_TRUE(graph->HasHistoryOption());

    // Ten minutes into this hour (this year's shift calendar holds it), one second a cycle.
    const LONGLONG start = GetCalendarTime() / 3600 * 3600 + 600;
    ManualClock clock(start * 1000, 1000);
    SetClock(&clock);
    m_services.m_clock = &clock;
    m_frame->OnStartStopRun();
    ASSERT_EQ(m_frame->m_runFlag, 1) << Why();
    m_frame->OnRunCycle(); // the servers
    CPMaker* level = Variable(demo::kLevel);
    std::vector<float> levels;
    for (int i = 0; i < 60; ++i)
    {
        clock.Advance(1000);
        Cycle();
        levels.push_back(level->GetFloat());
    }
    const auto [lowest, highest] = std::minmax_element(levels.begin(), levels.end());
    ASSERT_LT(*lowest, *highest) << "the level stood still: the minute would show nothing to tell";
    m_frame->OnStartStopRun();
    ASSERT_EQ(m_frame->m_runFlag, 0);

    clock.Advance(20000);
    m_frame->OnStartStopRun();
    ASSERT_EQ(m_frame->m_runFlag, 1) << Why();
    ASSERT_FALSE(graph->m_sampleCount.empty());
    // The level's curve: the samples of the minute (every two seconds) hold values the run had.
    const int size = graph->m_values[0]->GetSize();
    int valid = 0;
    float shownLow = FLT_MAX;
    float shownHigh = -FLT_MAX;
    for (int k = 0; k < graph->m_sampleCount[0]; ++k)
    {
        const int index = (graph->m_ringStart[0] + k) % size;
        if (!(graph->m_validity[0]->GetAt(index) & 1))
            continue;
        ++valid;
        const float value = std::bit_cast<float>(graph->m_values[0]->GetAt(index));
        shownLow = std::min(shownLow, value);
        shownHigh = std::max(shownHigh, value);
    }
    EXPECT_GE(valid, 20) << "of " << graph->m_sampleCount[0] << " samples";
    EXPECT_GE(shownLow, *lowest - 0.01f);
    EXPECT_LE(shownHigh, *highest + 0.01f);
    EXPECT_LT(shownLow, shownHigh) << "the minute's curve is flat";
    m_frame->OnStartStopRun();
    EXPECT_EQ(m_frame->m_runFlag, 0);
}

// The overview is a drawing of the plant beneath its live objects: the tank, the pipes and their
// joints, the pump's picture that the generator wrote, fixed labels (the tank's name turned up
// its side) where texts showed the variables' comments, and the current recipe and variant,
// which follow the main window's recipe lists (a scratch receipt.dat of this installation).
TEST_F(DemoPlantTest, TheOverviewDrawsThePlantAndShowsTheCurrentRecipe)
{
    COnePage& page = *Page(0);
    std::map<std::string, int> kinds;
    CStaBit* pump = nullptr;
    RECT pumpAt{};
    RECT tankAt{};
    RECT turnedAt{};
    std::vector<std::pair<CReceiptText*, RECT>> recipeTexts;
    std::vector<std::string> labels;
    int firstLive = -1;
    for (int i = 0; i < page.GetItemCount(); ++i)
    {
        CKisRect* object = page.GetItem(i)->GetObject(0);
        const RECT at = *page.GetItem(i)->GetRect();
        ++kinds[object->GetRuntimeClass()->m_lpszClassName];
        if (object->IsDynamic() && firstLive < 0)
            firstLive = i;
        if (auto* bitmap = dynamic_cast<CStaBit*>(object))
        {
            pump = bitmap;
            pumpAt = at;
        }
        else if (auto* shape = dynamic_cast<CObdel*>(object); shape && (shape->m_nFlags & CObdel::kRounded))
            tankAt = at;
        else if (auto* text = dynamic_cast<CText*>(object))
        {
            labels.push_back(text->m_strText.Str());
            const LOGFONT* font = GetAppLogFont(text->m_nFont);
            ASSERT_NE(font, nullptr) << text->m_strText.Str();
            if (font->lfEscapement == 900)
                turnedAt = at;
        }
        else if (auto* recipe = dynamic_cast<CReceiptText*>(object))
            recipeTexts.emplace_back(recipe, at);
        // The comments of the variables are fixed labels now; the title still shows its text.
        if (auto* dynamic = dynamic_cast<CDynText*>(object))
        {
            EXPECT_NE(dynamic->m_nFormat, CDynText::kFormatComment)
                << dynamic->GetVarName(CDynText::kValueSlot);
        }
    }
    EXPECT_EQ(kinds["CObdel"], 2);
    EXPECT_EQ(kinds["CCara"], 4);
    EXPECT_EQ(kinds["CPropoj"], 4);
    EXPECT_EQ(kinds["CStaBit"], 1);
    EXPECT_EQ(kinds["CReceiptText"], 2);
    EXPECT_EQ(kinds["CText"], 14);
    for (const char* label :
         {"Feed pump P1", "Tank T1 level", "Outlet valve V1", "TANK T1", "Recipe", "Variant"})
        EXPECT_NE(std::find(labels.begin(), labels.end(), label), labels.end()) << label;
    EXPECT_GT(firstLive, 0) << "the drawing lies beneath the live objects";
    for (int i = firstLive; i < page.GetItemCount(); ++i)
    {
        EXPECT_EQ(dynamic_cast<CCara*>(page.GetItem(i)->GetObject(0)), nullptr) << i;
    }
    // The pump's picture is the generator's file beside the project, 48 x 48.
    ASSERT_NE(pump, nullptr);
    EXPECT_NE(GetAppBitmapName(pump->m_nBitmap).Find("feed_pump.bmp"), -1);
    ASSERT_NE(GetAppBitmap(pump->m_nBitmap), nullptr);
    EXPECT_EQ(CRect(pump->m_rect).Size(), CSize(48, 48));
    EXPECT_NE(turnedAt.right, 0);
    ASSERT_EQ(recipeTexts.size(), 2u);

    // A scratch receipt.dat for this installation, written by the demo generator as a scratch
    // installation gets it: the demo's data file is the variant "Standard" of "Tank fill", the
    // second over all recipes. It is read as the program reads it at start, and the variant is
    // made current as the recipe list makes it.
    const std::string program = HostPath(m_frame->m_exeFile.GetString());
    const std::string command = "env ASAN_OPTIONS=detect_leaks=0 " + std::string(KORVO_BIN_DIR) +
                                "/korvodemo --recipes '" + m_folder + "/demo' '" + program + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    EXPECT_EQ(m_document->Content().m_dataFilePath, SystemPath(m_folder + "/demo/Demo.KDF"));
    ASSERT_TRUE(m_frame->LoadReceiptFile(m_frame->m_exeFile));
    ASSERT_EQ(m_frame->GetRecipeCount(), 1);
    EXPECT_EQ(m_frame->GetVariantFile(1), m_document->Content().m_dataFilePath);
    m_frame->SetVariantIndex(1);

    // In run mode the variant stays current: its data file is the project's.
    std::vector<CPMCalendarItem*> schedules;
    GetPMCalendars().CollectByHardness(schedules, CPMCalendarItemSetArray::kAllHardness);
    for (CPMCalendarItem* schedule : schedules)
        schedule->m_bEnable = 0;
    m_frame->SendMessage(WM_COMMAND, ID_RUN_START_STOP, 0);
    ASSERT_EQ(m_frame->m_runFlag, 1) << Why();
    EXPECT_EQ(m_frame->m_variantIndex, 1);
    m_frame->OnRunCycle();
    Variable(demo::kPageSelect)->WriteLong(demo::kOverviewPage);
    CKorvolibView* view = ViewOf(0);
    ASSERT_NE(view, nullptr);
    view->GetParentFrame()->ShowWindow(SW_SHOWMAXIMIZED);
    Cycle();
    view->Invalidate();
    AfxPumpWaitingMessages();
    const std::string picture = korvo::test::SaveScreenshot(m_frame->m_hWnd, "demo_overview_drawing.png");
    auto shown = [&] {
        std::string text;
        for (const auto& [recipe, at] : recipeTexts)
            text += (recipe->m_nNameChoice == CReceiptText::kRecipeName ? "recipe " : " variant ") +
                    recipe->m_strShown.Str();
        return text;
    };
    EXPECT_EQ(shown(), "recipe Tank fill variant Standard");

    CClientDC dc(view);
    const POINT scroll = view->GetScrollPosition();
    auto pixel = [&](LONG x, LONG y) { return dc.GetPixel(x - scroll.x, y - scroll.y); };
    // Inside the tank beside the bar, the pump's body, the feed pipe, the recipe text's
    // background and its letters.
    EXPECT_EQ(pixel(tankAt.left + 6, (tankAt.top + tankAt.bottom) / 2), RGB(210, 226, 240));
    EXPECT_EQ(pixel(pumpAt.left + 10, pumpAt.top + 26), RGB(0, 150, 70));
    EXPECT_EQ(pixel(pumpAt.left + 1, pumpAt.top + 1), RGB(192, 192, 192))
        << "the picture's corner is left out";
    EXPECT_EQ(pixel(321, 142), RGB(0, 96, 192));
    const RECT recipeAt = recipeTexts[0].second;
    EXPECT_EQ(pixel(recipeAt.right - 2, recipeAt.top + 2), RGB(255, 255, 224));
    auto darkIn = [&](RECT r) {
        int dark = 0;
        for (LONG y = r.top; y < r.bottom; ++y)
            for (LONG x = r.left; x < r.right; ++x)
                dark += pixel(x, y) == RGB(32, 48, 80);
        return dark;
    };
    EXPECT_GT(darkIn(recipeAt), 20);
    // The turned name stands taller than it is wide.
    int top = turnedAt.bottom, bottom = turnedAt.top, left = turnedAt.right, right = turnedAt.left;
    for (LONG y = turnedAt.top; y < turnedAt.bottom; ++y)
        for (LONG x = turnedAt.left; x < turnedAt.right; ++x)
            if (pixel(x, y) == RGB(32, 48, 80))
            {
                top = std::min<int>(top, y);
                bottom = std::max<int>(bottom, y);
                left = std::min<int>(left, x);
                right = std::max<int>(right, x);
            }
    EXPECT_GT(bottom - top, 2 * (right - left)) << left << "," << top << " " << right << "," << bottom;

    // Another variant made current shows at the next drawing, without anything else told.
    m_frame->SetVariantIndex(0);
    view->Invalidate();
    AfxPumpWaitingMessages();
    EXPECT_EQ(shown(), "recipe Tank fill variant Gentle");
    // None current: no names, only the texts' background.
    m_frame->SetVariantIndex(-1);
    view->Invalidate();
    AfxPumpWaitingMessages();
    EXPECT_EQ(shown(), "recipe  variant ");
    EXPECT_EQ(darkIn(recipeAt), 0);
    m_frame->SendMessage(WM_COMMAND, ID_RUN_START_STOP, 0);
    ASSERT_EQ(m_frame->m_runFlag, 0);
    (void)picture;
}

// The set point's up spin held with the mouse in the overview's window: a step at the press,
// another after the main window's repeat delay, then one every repeat period; off the button the
// steps pause, back on it they go on. The release writes the value.
TEST_F(DemoPlantTest, TheSetPointSpinStepsWhileHeldAndPausesOffTheButton)
{
    COnePage& page = *Page(0);
    CSpin* up = nullptr;
    CSpin* down = nullptr;
    RECT upAt{};
    for (int i = 0; i < page.GetItemCount(); ++i)
    {
        auto* spin = dynamic_cast<CSpin*>(page.GetItem(i)->GetObject(0));
        if (!spin)
            continue;
        EXPECT_STREQ(spin->GetVarName(CSpin::kTargetSlot), demo::kSetPoint);
        if (spin->GetDirection() == CSpin::kUp)
        {
            up = spin;
            upAt = *page.GetItem(i)->GetRect();
        }
        else
            down = spin;
    }
    ASSERT_NE(up, nullptr);
    ASSERT_NE(down, nullptr);
    EXPECT_EQ(down->GetDirection(), CSpin::kDown);
    EXPECT_EQ(down->m_step.Float(), -1.0f);

    std::vector<CPMCalendarItem*> schedules;
    GetPMCalendars().CollectByHardness(schedules, CPMCalendarItemSetArray::kAllHardness);
    for (CPMCalendarItem* schedule : schedules)
        schedule->m_bEnable = 0;
    m_frame->SendMessage(WM_COMMAND, ID_RUN_START_STOP, 0);
    ASSERT_EQ(m_frame->m_runFlag, 1) << Why();
    m_frame->OnRunCycle();
    Variable(demo::kPageSelect)->WriteLong(demo::kOverviewPage);
    CKorvolibView* view = ViewOf(0);
    ASSERT_NE(view, nullptr);
    view->GetParentFrame()->ShowWindow(SW_SHOWMAXIMIZED);
    CPMaker* setPoint = Variable(demo::kSetPoint);
    setPoint->WriteFloat(20.0f);
    Cycle();
    AfxPumpWaitingMessages();
    ASSERT_EQ(setPoint->GetFloat(), 20.0f);
    EXPECT_EQ(up->m_current.Float(), 20.0f);

    // The repeat timer runs on the process clock from here.
    ManualClock clock(GetClock().CalendarMilliseconds(), ::GetTickCount());
    SetClock(&clock);
    const DWORD delay = m_frame->GetAutoRepeatDelay();
    const DWORD period = m_frame->GetAutoRepeatInterval();
    ASSERT_GE(delay, 250u);
    ASSERT_GE(period, 100u);
    const CPoint on = view->PageToClient(POINT{(upAt.left + upAt.right) / 2, (upAt.top + upAt.bottom) / 2});
    const CPoint off = view->PageToClient(POINT{upAt.left + 100, upAt.top - 60});
    auto mouse = [&](UINT message, CPoint at) {
        view->SendMessage(message, message == WM_MOUSEMOVE ? MK_LBUTTON : 0, MAKELPARAM(at.x, at.y));
        AfxPumpWaitingMessages();
    };
    auto advance = [&](DWORD ms) {
        clock.Advance(ms);
        AfxPumpWaitingMessages();
    };
    mouse(WM_LBUTTONDOWN, on);
    EXPECT_TRUE(up->IsPressed());
    EXPECT_EQ(up->m_current.Float(), 21.0f);
    advance(delay - 1);
    EXPECT_EQ(up->m_current.Float(), 21.0f);
    advance(1);
    EXPECT_EQ(up->m_current.Float(), 22.0f);
    advance(period);
    EXPECT_EQ(up->m_current.Float(), 23.0f);
    korvo::test::SaveScreenshot(m_frame->m_hWnd, "demo_spin_held.png");
    // Off the button the spin shows the variable's own value meanwhile; no step is made.
    mouse(WM_MOUSEMOVE, off);
    EXPECT_FALSE(up->IsPressed());
    advance(3 * period);
    EXPECT_EQ(setPoint->GetFloat(), 20.0f);
    mouse(WM_MOUSEMOVE, on);
    advance(period);
    EXPECT_EQ(up->m_current.Float(), 24.0f);
    mouse(WM_LBUTTONUP, on);
    EXPECT_FALSE(up->IsPressed());
    EXPECT_EQ(setPoint->GetFloat(), 24.0f);
    advance(5 * period);
    EXPECT_EQ(setPoint->GetFloat(), 24.0f);
    SetClock(nullptr);
    m_frame->SendMessage(WM_COMMAND, ID_RUN_START_STOP, 0);
}

// The pump's mode on the overview: a step button over MODE with the looks Off, Manual and Auto.
// A press steps up (wrapping round), a press with Shift steps back; the button shows the look of
// the variable's state.
TEST_F(DemoPlantTest, TheModeStepButtonStepsUpAndWithShiftBack)
{
    COnePage& page = *Page(0);
    CStepButton* button = nullptr;
    RECT at{};
    for (int i = 0; i < page.GetItemCount() && !button; ++i)
    {
        button = dynamic_cast<CStepButton*>(page.GetItem(i)->GetObject(0));
        at = *page.GetItem(i)->GetRect();
    }
    ASSERT_NE(button, nullptr);
    EXPECT_STREQ(button->GetVarName(CStepButton::kTargetSlot), demo::kMode);
    ASSERT_EQ(button->GetStateCount(), 3);
    EXPECT_EQ(button->m_captions.GetAt(1), "Manual");
    EXPECT_NE(button->m_nFlags & CStepButton::kWrap, 0);

    m_frame->SendMessage(WM_COMMAND, ID_RUN_START_STOP, 0);
    ASSERT_EQ(m_frame->m_runFlag, 1) << Why();
    m_frame->OnRunCycle();
    Variable(demo::kPageSelect)->WriteLong(demo::kOverviewPage);
    CKorvolibView* view = ViewOf(0);
    ASSERT_NE(view, nullptr);
    view->GetParentFrame()->ShowWindow(SW_SHOWMAXIMIZED);
    CPMaker* mode = Variable(demo::kMode);
    Cycle();
    AfxPumpWaitingMessages();
    ASSERT_EQ(mode->GetLong(), 0);
    const CPoint centre = view->PageToClient(POINT{(at.left + at.right) / 2, (at.top + at.bottom) / 2});
    auto press = [&](WPARAM keys) {
        view->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON | keys, MAKELPARAM(centre.x, centre.y));
        view->SendMessage(WM_LBUTTONUP, keys, MAKELPARAM(centre.x, centre.y));
        Cycle();
        AfxPumpWaitingMessages();
    };
    const struct
    {
        WPARAM keys;
        LONG after;
        const char* shown;
    } presses[] = {
        {0, 1, "Manual"}, {0, 2, "Auto"}, {0, 0, "Off"}, {MK_SHIFT, 2, "Auto"}, {MK_SHIFT, 1, "Manual"}};
    for (const auto& p : presses)
    {
        SCOPED_TRACE(p.after);
        press(p.keys);
        EXPECT_EQ(mode->GetLong(), p.after);
        EXPECT_FALSE(button->IsPressed());
        CString shown;
        button->GetValueText(mode, shown);
        EXPECT_EQ(shown, CString(p.shown));
        EXPECT_EQ(button->m_captions.GetAt(button->GetCurrentLook()), CString(p.shown));
    }
    korvo::test::SaveScreenshot(m_frame->m_hWnd, "demo_mode_step_button.png");
    m_frame->SendMessage(WM_COMMAND, ID_RUN_START_STOP, 0);
}

// Page switches on the overview in the real main window: run start resolves their targets by
// name; a click opens the target page, a switch whose target is no page does nothing, and
// without the right to navigate pages a switch cannot be pressed.
TEST_F(DemoPlantTest, APageSwitchOpensItsPageOnlyWithATargetAndTheRight)
{
    COnePage& overview = *Page(0);
    auto add = [&](const char* target, RECT where) {
        auto* button = new CSwitchPage;
        button->SetRect(RECT{0, 0, where.right - where.left, where.bottom - where.top});
        button->m_targetName = target;
        button->m_captions.SetAt(0, target);
        auto* item = new COneItem;
        item->m_rcDesign = MakeDesignRect(where);
        item->m_rect = where;
        item->AddObject(button);
        overview.AddItem(item);
        return button;
    };
    CSwitchPage* flows = add("Flows", RECT{40, 470, 200, 496});
    CSwitchPage* nowhere = add("No such page", RECT{210, 470, 370, 496});
    // As the editor reports a changed page: run start links its objects again.
    m_frame->SetPagesChanged();
    m_frame->SendMessage(WM_COMMAND, ID_RUN_START_STOP, 0);
    ASSERT_EQ(m_frame->m_runFlag, 1) << Why();
    EXPECT_EQ(flows->GetTargetPage(), Page(1));
    EXPECT_EQ(nowhere->GetTargetPage(), nullptr);
    m_frame->OnRunCycle();
    Variable(demo::kPageSelect)->WriteLong(demo::kOverviewPage);
    CKorvolibView* view = ViewOf(0);
    ASSERT_NE(view, nullptr);
    view->GetParentFrame()->ShowWindow(SW_SHOWMAXIMIZED);
    Cycle();
    AfxPumpWaitingMessages();
    auto click = [&](RECT where) {
        const CPoint at =
            view->PageToClient(POINT{(where.left + where.right) / 2, (where.top + where.bottom) / 2});
        view->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
        view->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
        AfxPumpWaitingMessages();
    };
    const struct
    {
        const char* name;
        WORD level;
        RECT where;
        int opened;
    } clicks[] = {
        {"no target", 0, RECT{210, 470, 370, 496}, -1},
        {"without the right", CMainFrameState::kLevelAfterStart, RECT{40, 470, 200, 496}, -1},
        {"the flow page", 0, RECT{40, 470, 200, 496}, 1},
    };
    for (const auto& c : clicks)
    {
        SCOPED_TRACE(c.name);
        m_frame->m_pageIndex = -1;
        m_frame->m_accessLevel = c.level;
        click(c.where);
        EXPECT_FALSE(flows->IsPressed());
        EXPECT_EQ(m_frame->m_pageIndex, c.opened);
        EXPECT_EQ(ViewOf(1) != nullptr, c.opened == 1);
    }
    m_frame->m_accessLevel = 0;
    korvo::test::SaveScreenshot(m_frame->m_hWnd, "demo_page_switch.png");
    m_frame->SendMessage(WM_COMMAND, ID_RUN_START_STOP, 0);
}

// Two template switches on the overview open instances of a template page with the
// parameters A and B: the object of slot "@B" shows the switch's slot 2, the text object of
// text index 1 the switch's second text while the one of index 3 keeps its own; the title is
// the switch's; a second press closes the instance only where the template page says so.
TEST_F(DemoPlantTest, TemplateSwitchesOpenInstancesFilledWithTheirVariablesAndTexts)
{
    // Not the demo's own "Unit": run start resolves a name to the first template page of it.
    auto* unit = new COnePage;
    unit->m_strName = "Test unit";
    unit->m_nNumber = 90;
    unit->m_rcPage = RECT{0, 0, 300, 160};
    unit->m_nFlags = COnePage::kTemplate | COnePage::kSwitchCloses;
    unit->m_params.Add("A");
    unit->m_params.Add("B");
    unit->m_nParamCount = 2;
    auto* templateItem = new COneItem;
    templateItem->m_rcDesign = DESIGNRECT{0, 0, 160, 300};
    templateItem->m_rect = RECT{0, 0, 300, 160};
    auto* value = new CDynText;
    value->SetRect(RECT{10, 10, 290, 40});
    value->SetVarName(CDynText::kValueSlot, "@B");
    templateItem->AddObject(value);
    auto text = [&](SHORT index, const char* own, LONG top) {
        auto* t = new CText;
        t->SetRect(RECT{10, top, 290, top + 30});
        t->m_strText = own;
        t->m_nTextIndex = index;
        templateItem->AddObject(t);
    };
    text(1, "own 1", 50);
    text(3, "own 3", 90);
    unit->AddItem(templateItem);
    m_document->Content().m_pages.Add(unit);
    const int unitIndex = m_document->Content().m_pages.GetSize() - 1;

    COnePage& overview = *Page(0);
    auto add = [&](RECT where, const char* title, const char* b) {
        auto* button = new CSwitchTemplate;
        button->SetRect(RECT{0, 0, where.right - where.left, where.bottom - where.top});
        button->m_targetName = "Test unit";
        button->m_captions.SetAt(0, title);
        button->m_windowTitle = title;
        button->m_texts.Add("first");
        button->m_texts.Add("second");
        button->ResizeParameterLists(5); // more slots than parameters: run start drops two
        button->SetVarName(1, demo::kPump);
        button->SetVarName(2, b);
        button->SetVarName(4, demo::kLevel);
        auto* item = new COneItem;
        item->m_rcDesign = MakeDesignRect(where);
        item->m_rect = where;
        item->AddObject(button);
        overview.AddItem(item);
        return button;
    };
    CSwitchTemplate* pump = add(RECT{40, 470, 200, 496}, "Pump unit", demo::kInflow);
    CSwitchTemplate* valve = add(RECT{210, 470, 370, 496}, "Valve unit", demo::kFlow);
    m_frame->SetPagesChanged();
    m_frame->SendMessage(WM_COMMAND, ID_RUN_START_STOP, 0);
    ASSERT_EQ(m_frame->m_runFlag, 1) << Why();
    EXPECT_EQ(pump->GetTargetPage(), unit);
    EXPECT_EQ(pump->GetVarCount(), 3);
    EXPECT_EQ(valve->GetVar(2), Variable(demo::kFlow));
    m_frame->OnRunCycle();
    Variable(demo::kPageSelect)->WriteLong(demo::kOverviewPage);
    CKorvolibView* view = ViewOf(0);
    ASSERT_NE(view, nullptr);
    view->GetParentFrame()->ShowWindow(SW_SHOWMAXIMIZED);
    Cycle();
    AfxPumpWaitingMessages();
    auto click = [&](RECT where) {
        const CPoint at =
            view->PageToClient(POINT{(where.left + where.right) / 2, (where.top + where.bottom) / 2});
        view->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
        view->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
        AfxPumpWaitingMessages();
    };
    const int pagesBefore = m_document->Content().m_pages.GetSize();
    click(RECT{40, 470, 200, 496});
    click(RECT{210, 470, 370, 496});
    ASSERT_EQ(m_document->Content().m_pages.GetSize(), pagesBefore + 2);
    const struct
    {
        CSwitchTemplate* button;
        const char* title;
        const char* b;
    } opened[] = {{pump, "Pump unit", demo::kInflow}, {valve, "Valve unit", demo::kFlow}};
    for (int i = 0; i < 2; ++i)
    {
        SCOPED_TRACE(opened[i].title);
        EXPECT_TRUE(opened[i].button->HasOpenInstance());
        ASSERT_NE(opened[i].button->GetInstanceWindow(), nullptr);
        CString title;
        opened[i].button->GetInstanceWindow()->GetWindowText(title);
        EXPECT_EQ(title, opened[i].title);
        auto* instance = Page(pagesBefore + i);
        COneItem* copy = instance->GetItem(0);
        EXPECT_EQ(copy->GetObject(0)->GetVar(CDynText::kValueSlot), Variable(opened[i].b));
        EXPECT_EQ(static_cast<CText*>(copy->GetObject(1))->m_strText, "second");
        EXPECT_EQ(static_cast<CText*>(copy->GetObject(2))->m_strText, "own 3");
    }
    korvo::test::SaveScreenshot(m_frame->m_hWnd, "demo_template_switches.png");
    korvo::test::SaveScreenshot(valve->GetInstanceWindow()->m_hWnd, "demo_template_instance.png");
    // The page lets its switch close the instance; without that a second press does nothing.
    unit->m_nFlags &= static_cast<BYTE>(~COnePage::kSwitchCloses);
    click(RECT{40, 470, 200, 496});
    EXPECT_TRUE(pump->HasOpenInstance());
    unit->m_nFlags |= COnePage::kSwitchCloses;
    click(RECT{40, 470, 200, 496});
    EXPECT_FALSE(pump->HasOpenInstance());
    EXPECT_EQ(pump->GetInstanceWindow(), nullptr);
    EXPECT_TRUE(valve->HasOpenInstance());
    EXPECT_EQ(unitIndex, m_document->Content().m_pages.GetSize() - 2);
    m_frame->SendMessage(WM_COMMAND, ID_RUN_START_STOP, 0);
}

// The demo's own template page "Unit" and the overview's two switches that open it, pressed in
// run mode as a user does: each instance shows its machine and its flow under the machine's
// name, the page's number opens nothing, and a second press closes only that instance.
TEST_F(DemoPlantTest, TheOverviewsUnitSwitchesOpenThePumpAndTheValve)
{
    COnePage& unit = *Page(6);
    EXPECT_EQ(unit.m_strName, demo::kUnitPageName);
    EXPECT_EQ(unit.m_nNumber, demo::kUnitPage);
    EXPECT_TRUE(unit.IsTemplate());
    EXPECT_NE(unit.m_nFlags & COnePage::kSwitchCloses, 0);
    ASSERT_EQ(unit.m_params.GetSize(), 2);
    EXPECT_EQ(unit.m_params[0], "A");
    EXPECT_EQ(unit.m_params[1], "B");

    const struct
    {
        const char* machine;
        const char* flow;
        const char* name;
        const char* flowName;
        CSwitchTemplate* button;
        RECT place;
    } cases[] = {{demo::kPump, demo::kInflow, "Feed pump P1", "Inflow", nullptr, {}},
                 {demo::kValve, demo::kFlow, "Outlet valve V1", "Outflow", nullptr, {}}};
    auto unitCases = std::to_array(cases);
    COnePage& overview = *Page(0);
    int switches = 0;
    for (int i = 0; i < overview.GetItemCount(); ++i)
    {
        auto* button = dynamic_cast<CSwitchTemplate*>(overview.GetItem(i)->GetObject(0));
        if (!button)
            continue;
        EXPECT_EQ(button->GetTargetName(), CString(demo::kUnitPageName));
        EXPECT_TRUE(button->HasTwoLooks());
        ASSERT_EQ(button->GetVarCount(), 3);
        ++switches;
        for (auto& c : unitCases)
            if (CString(button->GetVarName(1)) == c.machine)
            {
                c.button = button;
                c.place = overview.GetItem(i)->m_rect;
            }
    }
    EXPECT_EQ(switches, 2);
    for (const auto& c : unitCases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.button, nullptr);
        EXPECT_STREQ(c.button->GetVarName(2), c.flow);
        EXPECT_STREQ(c.button->GetTitleText(), c.name);
    }

    m_frame->SendMessage(WM_COMMAND, ID_RUN_START_STOP, 0);
    ASSERT_EQ(m_frame->m_runFlag, 1) << Why();
    m_frame->OnRunCycle();
    // A template page is no page of its own: its number opens nothing.
    m_frame->m_pageIndex = -1;
    Variable(demo::kPageSelect)->WriteLong(demo::kUnitPage);
    Cycle();
    EXPECT_EQ(ViewOf(6), nullptr);
    Variable(demo::kPageSelect)->WriteLong(demo::kOverviewPage);
    CKorvolibView* view = ViewOf(0);
    ASSERT_NE(view, nullptr);
    view->GetParentFrame()->ShowWindow(SW_SHOWMAXIMIZED);
    Cycle();
    AfxPumpWaitingMessages();
    auto click = [&](RECT where) {
        const CPoint at =
            view->PageToClient(POINT{(where.left + where.right) / 2, (where.top + where.bottom) / 2});
        view->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
        view->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
        AfxPumpWaitingMessages();
    };
    const int pagesBefore = m_document->Content().m_pages.GetSize();
    for (const auto& c : unitCases)
        click(c.place);
    ASSERT_EQ(m_document->Content().m_pages.GetSize(), pagesBefore + 2);
    Cycle();
    AfxPumpWaitingMessages();
    for (const auto& c : unitCases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.button->HasOpenInstance());
        ASSERT_NE(c.button->GetInstanceWindow(), nullptr);
        CString title;
        c.button->GetInstanceWindow()->GetWindowText(title);
        EXPECT_EQ(title, c.name);
        COnePage* instance = nullptr;
        for (int p = pagesBefore; p < m_document->Content().m_pages.GetSize(); ++p)
        {
            const auto objects = Objects(*Page(p));
            if (Has(objects, "C2StButton", c.machine))
                instance = Page(p);
        }
        ASSERT_NE(instance, nullptr);
        const auto objects = Objects(*instance);
        EXPECT_TRUE(Has(objects, "CDynText", c.flow));
        EXPECT_TRUE(Has(objects, "CHorizontalBarNew", c.flow));
        std::vector<std::string> texts;
        for (int i = 0; i < instance->GetItemCount(); ++i)
            if (auto* text = dynamic_cast<CText*>(instance->GetItem(i)->GetObject(0)))
                texts.emplace_back(text->m_strText.GetString());
        EXPECT_EQ(texts, (std::vector<std::string>{c.name, c.flowName}));
    }
    korvo::test::SaveScreenshot(m_frame->m_hWnd, "demo_unit_switches.png");
    korvo::test::SaveScreenshot(unitCases[0].button->GetInstanceWindow()->m_hWnd, "demo_unit_pump.png");
    // The page lets its switch close the instance: the pump's goes, the valve's stays.
    click(unitCases[0].place);
    EXPECT_FALSE(unitCases[0].button->HasOpenInstance());
    EXPECT_EQ(unitCases[0].button->GetInstanceWindow(), nullptr);
    EXPECT_TRUE(unitCases[1].button->HasOpenInstance());
    EXPECT_EQ(m_document->Content().m_pages.GetSize(), pagesBefore + 1);
    m_frame->SendMessage(WM_COMMAND, ID_RUN_START_STOP, 0);
}

// The trends page, opened from the overview's button: one trend graph of the level (with its
// limit zones), the inflow, the outflow and the set point, sampling in run mode; button 4 of
// its tool strip shows the span before (frozen, a red strip) and button 8 brings the live
// curves back (twice when the live window moved on while the view was frozen).
TEST_F(DemoPlantTest, TheTrendsPageSamplesThePlantAndPagesBackAndForth)
{
    std::vector<CPMCalendarItem*> schedules;
    GetPMCalendars().CollectByHardness(schedules, CPMCalendarItemSetArray::kAllHardness);
    for (CPMCalendarItem* schedule : schedules)
        schedule->m_bEnable = 0;
    const std::string archiveFolder = m_folder + "/archive";
    std::filesystem::create_directories(archiveFolder);
    m_frame->m_archiveFile = SystemPath(archiveFolder);
    m_frame->m_archivePageOption = 1;
    m_frame->SendMessage(WM_COMMAND, ID_RUN_START_STOP, 0);
    ASSERT_EQ(m_frame->m_runFlag, 1) << Why();
    m_frame->OnRunCycle();

    ASSERT_EQ(m_document->Content().m_pages.GetSize(), 8);
    COnePage& page = *Page(7);
    EXPECT_EQ(page.m_strName, "Trends");
    EXPECT_EQ(page.m_nNumber, demo::kTrendsPage);
    auto* graph = dynamic_cast<CFullGraph*>(page.GetItem(0)->GetObject(0));
    ASSERT_NE(graph, nullptr);
    EXPECT_TRUE(graph->HasHistoryOption());
    const char* names[] = {demo::kLevel, demo::kInflow, demo::kFlow, demo::kSetPoint};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(graph->GetVar(i + 1), Variable(names[i])) << names[i];
    EXPECT_EQ(graph->GetTimeSource(), static_cast<GraphTimeSource*>(&page));

    // The overview's button writes the page's number.
    Variable(demo::kPageSelect)->WriteLong(demo::kTrendsPage);
    CKorvolibView* view = ViewOf(7);
    ASSERT_NE(view, nullptr);
    view->GetParentFrame()->ShowWindow(SW_SHOWMAXIMIZED);
    for (int i = 0; i < 4; ++i)
        Cycle();
    AfxPumpWaitingMessages();
    EXPECT_GT(graph->m_sampleCount[0], 0);
    EXPECT_TRUE(graph->m_limitsPresent);
    korvo::test::SaveScreenshot(m_frame->m_hWnd, "demo_trends.png");

    const RECT item = *page.GetItem(0)->GetRect();
    auto press = [&](int button) {
        const CRect strip(graph->m_toolStrip);
        const int x =
            button == 4 ? strip.left + graph->m_buttonWidth / 2 : strip.right - graph->m_buttonWidth / 2;
        const POINT scroll = view->GetScrollPosition();
        const LPARAM at = MAKELPARAM(static_cast<unsigned>(item.left + x - scroll.x),
                                     static_cast<unsigned>(item.top + strip.CenterPoint().y - scroll.y));
        view->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at);
        view->SendMessage(WM_LBUTTONUP, 0, at);
        AfxPumpWaitingMessages();
    };
    const DWORD liveBegin = graph->m_pXAxis->m_nBegin;
    press(4);
    EXPECT_TRUE(graph->m_runFlags & CFullGraph::kFrozen);
    EXPECT_TRUE(graph->m_runFlags & CFullGraph::kHistoryCopies);
    EXPECT_LT(graph->m_pXAxis->m_nBegin, liveBegin);
    Cycle();
    AfxPumpWaitingMessages();
    korvo::test::SaveScreenshot(m_frame->m_hWnd, "demo_trends_history.png");
    const DWORD historyBegin = graph->m_pXAxis->m_nBegin;
    press(8);
    // The window moves on a span. When the live window's end (a minute boundary) passed while
    // the view was frozen, that window ends before the present and stays history; the next
    // press reaches the present.
    if (graph->m_runFlags & CFullGraph::kFrozen)
    {
        EXPECT_EQ(graph->m_pXAxis->m_nBegin, historyBegin + graph->m_span);
        press(8);
    }
    EXPECT_FALSE(graph->m_runFlags & (CFullGraph::kFrozen | CFullGraph::kHistoryCopies));
    EXPECT_EQ(graph->GetVar(1), Variable(demo::kLevel));
    Cycle();
    AfxPumpWaitingMessages();
    korvo::test::SaveScreenshot(m_frame->m_hWnd, "demo_trends_live.png");
    m_frame->SendMessage(WM_COMMAND, ID_RUN_START_STOP, 0);
    ASSERT_EQ(m_frame->m_runFlag, 0);
    EXPECT_FALSE(graph->HasBuffers());
}

// The demo's workstation layout opens the overview as its one page window, maximised; the layout
// written when the project closes opens it the same way again, with the data file in use.
TEST_F(DemoPlantTest, TheDemoOpensOnItsOverviewMaximisedAgainAfterAReopen)
{
    const CString dataFile = m_document->Content().m_dataFilePath;
    EXPECT_FALSE(dataFile.IsEmpty());
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round);
        if (round == 1)
        {
            ASSERT_TRUE(OpenAsAnotherStart(m_folder + "/demo/Demo.KPR"));
            AfxPumpWaitingMessages();
            m_document = dynamic_cast<CKorvolibDoc*>(m_app->GetProjectDocument());
            ASSERT_NE(m_document, nullptr);
        }
        BOOL maximized = FALSE;
        CMDIChildWnd* child = m_frame->MDIGetActive(&maximized);
        ASSERT_NE(child, nullptr);
        EXPECT_TRUE(maximized);
        auto* view = dynamic_cast<CKorvolibView*>(child->GetActiveView());
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->m_nPage, 0);
        CString title;
        m_frame->GetWindowText(title);
        EXPECT_EQ(title, "Demo - Korvo - [Overview]");
        EXPECT_EQ(m_document->Content().m_pagePositions.GetSize(), m_document->Content().m_pages.GetSize());
        EXPECT_EQ(m_document->Content().m_dataFilePath, dataFile);
    }
}

// The run step: the second installation (a scratch installation of its own running the demo, the
// computer KORVOPEER the plant's stations name) serves its tank over network DDE and network COM;
// the plant's installation is told where KORVOPEER listens and holds the same network key, as the
// installer sets a computer up; the engineer starts the program again, opens the plant and starts
// run mode, and the plant's variables take the peer's values over both servers while its pages
// and the input overview show them.
#include "tests/e2e/whole/Driving.h"
#include "tests/e2e/whole/RunArchive.h"
#include "tests/e2e/whole/WholeSystem.h"

#include "korvo/app/MainFrame.h"
#include "korvo/comm/opc/OPCItemBrowseDlg.h"
#include "korvo/engineering/StationSheet.h"
#include "korvo/engineering/SystemSettings.h"
#include "korvo/events/ErrorMessWnd.h"
#include "korvo/events/EventComment.h"
#include "korvo/events/AccessRightsDlg.h"
#include "korvo/events/LoginModel.h"
#include "korvo/events/MainGrList.h"
#include "korvo/events/PasswordDlg.h"
#include "korvo/events/PMakerCalendarDlg.h"
#include "korvo/events/PMakerCalendarTestDlg.h"
#include "korvo/model/Dbs.h"
#include "korvo/model/PMaker.h"
#include "korvo/model/Root.h"
#include "korvo/model/Station.h"
#include "korvo/objects/KisRect.h"
#include "korvo/screens/ChangeDlg.h"
#include "korvo/screens/KorvolibView.h"
#include "korvo/screens/OneItem.h"
#include "korvo/screens/OnePage.h"
#include "korvo/tools/ErrArray.h"
#include "korvo/tools/MainOptionSheet.h"

#include "lang/Resource.h"
#include "lang/ids/Commands.h"
#include "lang/ids/Engineering.h"
#include "lang/ids/Events.h"
#include "lang/ids/Screens.h"
#include "lang/ids/Tools.h"

#include "platform/base/Registry.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/InputSimulation.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/TreeCtrl.h"
#include "platform/ui/MDIChildWnd.h"
#include "platform/ui/Window.h"

#include "tests/e2e/ChildProgram.h"
#include "tests/e2e/NetworkSetUp.h"
#include "tests/support/TestSupport.h"

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace korvo::e2e
{
namespace
{
namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The loopback addresses of the two computers (apart from those the two-instance test uses).
constexpr const char* kPeerAddress = "127.0.0.6";
constexpr const char* kOwnAddress = "127.0.0.7";
// The values the plant reads from the peer, one over each server.
constexpr const char* kDdeLevel = "DDE_LEVEL";
constexpr const char* kOpcLevel = "OPC_LEVEL";

void SetRegistry(const std::string& path, const char* name, const std::string* text, DWORD number)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                             KEY_SET_VALUE, nullptr, &key, nullptr),
              ERROR_SUCCESS)
        << path;
    if (text)
        RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text->c_str()),
                      static_cast<DWORD>(text->size() + 1));
    else
        RegSetValueEx(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
    RegCloseKey(key);
}

// The second installation running the demo; ended (as a service manager ends it) when it goes.
class PeerComputer
{
public:
    ~PeerComputer()
    {
        if (m_program)
        {
            m_program->Terminate();
            m_program->Wait(30s);
        }
    }

    void Start(const fs::path& folder, int port, int comPort, const fs::path& key)
    {
        m_folder = folder;
        const std::string made =
            test::Shell(std::string(KORVO_SOURCE_DIR) + "/scripts/scratch.sh " + folder.string() + " " +
                        KORVO_BUILD_DIR + " " + kPeerAddress + " " + kOwnAddress + " " +
                        std::to_string(port) + " " + std::to_string(comPort) + " " + key.string());
        ASSERT_TRUE(fs::exists(folder / "demo" / "Demo.KPR")) << made;
        m_program = std::make_unique<test::Program>(
            std::string(KORVO_BIN_DIR) + "/korvo",
            std::vector<std::string>{"-run", (folder / "demo" / "Demo.KPR").string()},
            test::InstallationEnvironment(folder, {"ASAN_OPTIONS=detect_leaks=0"}), folder / "korvo.out");
        ASSERT_TRUE(m_program->Started());
        // In run mode once it writes its day file.
        const auto until = std::chrono::steady_clock::now() + 90s;
        while (test::DayFilesIn(folder / "data" / "korvo" / "archive").empty() && m_program->Running() &&
               std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(200ms);
        ASSERT_TRUE(m_program->Running()) << m_program->How() << "\n" << test::ReadText(folder / "korvo.out");
        ASSERT_FALSE(test::DayFilesIn(folder / "data" / "korvo" / "archive").empty())
            << "the second installation did not reach run mode";
    }

private:
    fs::path m_folder;
    std::unique_ptr<test::Program> m_program;
};

// The plant's installation as the installer sets it up for the network: its own addresses and
// the ports both computers use, where KORVOPEER listens, and the installation's key.
void JoinTheNetwork(int port, int comPort, const fs::path& key)
{
    const char* registry = std::getenv("KORVO_REGISTRY");
    ASSERT_NE(registry, nullptr);
    for (const char* name : {"dde-network.key", "com-network.key"})
    {
        const fs::path file = fs::path(registry) / name;
        std::error_code error;
        fs::copy_file(key, file, fs::copy_options::overwrite_existing, error);
        ASSERT_FALSE(error) << file << ": " << error.message();
        fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
    }
    const std::string korvo = "SOFTWARE\\HALM\\Korvo";
    const std::string own = kOwnAddress;
    const std::string peer = kPeerAddress;
    SetRegistry(korvo, "NetworkDde", nullptr, 1);
    SetRegistry(korvo, "NetworkDdeAddress", &own, 0);
    SetRegistry(korvo, "NetworkDdePort", nullptr, static_cast<DWORD>(port));
    SetRegistry(korvo, "NetworkCom", nullptr, 1);
    SetRegistry(korvo, "NetworkComAddress", &own, 0);
    SetRegistry(korvo, "NetworkComPort", nullptr, static_cast<DWORD>(comPort));
    SetRegistry(korvo + "\\Computers\\" + plant::kPeerComputer, "Address", &peer, 0);
}

struct Reading
{
    bool valid = false;
    float value = 0;
};

Reading Read(WholeSystem& system, const char* name)
{
    CPMaker* variable = system.Project()->FindPMakerByName(name);
    if (!variable)
        return {};
    return {variable->IsValid() != 0, variable->GetFloat()};
}
// ---- The switch of operator input ----

constexpr const char* kSystemStation = "PLANT_SYSTEM";
constexpr const char* kSystemBlock = "SYSTEM";
constexpr const char* kInputSwitch = "INPUT_ON";
// The system value that switches the pages' controls on and off.
constexpr int kOperatorInputType = 218;

// The engineer adds the system values' station with the switch of operator input, a constant 1,
// so that the pages' controls act from the start of every run, and saves the project.
void AddTheInputSwitch(WholeSystem& system)
{
    DialogSteps steps;
    AddUntil(
        steps, [] { return Sheet() != nullptr; }, "the station sheet");
    Add(steps, [] {
        CStationSheet* sheet = Sheet();
        ASSERT_NO_FATAL_FAILURE(ClickInTree(*sheet, sheet->GetRoot()));
        CWnd* page = sheet->GetCurrentPage();
        ASSERT_NO_FATAL_FAILURE(ChooseInCombo(page, IDC_STATION_SYSTEMS, "_System"));
        ClickLater(page, IDC_STATION_INSERT);
    });
    AnswerName(steps, system, kSystemStation);
    Add(steps, [] {
        CStationSheet* sheet = Sheet();
        CStation* made = StationNamed(*sheet, kSystemStation);
        ASSERT_NE(made, nullptr);
        ASSERT_NO_FATAL_FAILURE(ClickInTree(*sheet, made));
        ClickLater(ClickTab(*sheet, 0), IDC_STATION_NEW_DBS);
    });
    AnswerName(steps, system, kSystemBlock);
    Add(steps, [] {
        CStationSheet* sheet = Sheet();
        CStation* made = StationNamed(*sheet, kSystemStation);
        ASSERT_NE(made, nullptr);
        ASSERT_EQ(made->GetDbsCount(), 1);
        ASSERT_NO_FATAL_FAILURE(ClickInTree(*sheet, made->GetDbs(0)));
        ClickLater(sheet->GetCurrentPage(), IDC_DBS_NEW_VARIABLE);
    });
    AnswerName(steps, system, kInputSwitch);
    Add(steps, [&system] {
        CStationSheet* sheet = Sheet();
        CPMakerConf* variable = VariableNamed(*sheet, kInputSwitch);
        ASSERT_NE(variable, nullptr);
        ASSERT_NO_FATAL_FAILURE(ClickInTree(*sheet, variable));
        CWnd* page = ClickTab(*sheet, 0);
        auto* types = static_cast<CComboBox*>(page->GetDlgItem(IDC_PM_DATA_TYPE));
        ASSERT_NE(types, nullptr);
        int entry = -1;
        for (int i = 0; i < types->GetCount(); ++i)
            if (types->GetItemData(i) == kOperatorInputType)
                entry = i;
        ASSERT_GE(entry, 0) << "the type list offers no switch of operator input";
        CString name;
        types->GetLBText(entry, name);
        ASSERT_NO_FATAL_FAILURE(ChooseInCombo(page, IDC_PM_DATA_TYPE, name.GetString()));
        system.Picture(sheet->m_hWnd, "sheet-input-switch-type",
                       std::string("the type page of ") + kInputSwitch + ": the system value \"" +
                           name.GetString() + "\"");
        page = ClickTab(*sheet, 1);
        if (page->IsDlgButtonChecked(IDC_PM_CONST) != BST_CHECKED)
        {
            ASSERT_NO_FATAL_FAILURE(Click(page, IDC_PM_CONST));
        }
        TypeOnPage(page, IDC_PM_CONSTANT, "1");
        system.Picture(sheet->m_hWnd, "sheet-input-switch-value",
                       std::string("the value page of ") + kInputSwitch +
                           ": a constant 1, operator input on");
        Click(sheet->m_pPanel, IDOK);
    });
    system.Command(ID_CONFIG_STATIONS);
    ASSERT_TRUE(steps.Done()) << "the station sheet did not take all its steps";
    ASSERT_EQ(Sheet(), nullptr);
    const CPMaker* made = system.Project()->FindPMakerByName(kInputSwitch);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->PMakerType, kOperatorInputType);
    EXPECT_TRUE(made->Flags.Const);
    EXPECT_EQ(made->Lconst.Long(), 1);
    system.Command(ID_FILE_SAVE);
    EXPECT_FALSE(system.Project()->IsModified());
}

// An object of the class on one of the open page windows: that window brought to the front,
// the object's middle in the view's client coordinates.
struct OnPage
{
    CKorvolibView* view = nullptr;
    CKisRect* object = nullptr;
    POINT middle{};
};

OnPage FindOnOpenPages(WholeSystem& system, const char* className)
{
    CMainFrame* frame = system.Frame();
    for (HWND child = ::GetWindow(frame->m_hWndMDIClient, GW_CHILD); child;
         child = ::GetWindow(child, GW_HWNDNEXT))
    {
        auto* window = dynamic_cast<CMDIChildWnd*>(CWnd::FromHandlePermanent(child));
        auto* view = window ? dynamic_cast<CKorvolibView*>(window->GetActiveView()) : nullptr;
        if (!view || !view->m_pPage)
            continue;
        for (int i = 0; i < view->m_pPage->GetItemCount(); ++i)
        {
            COneItem* item = view->m_pPage->GetItem(i);
            for (int o = 0; o < item->GetObjectCount(); ++o)
            {
                CKisRect* object = item->GetObject(o);
                if (std::strcmp(object->GetRuntimeClass()->m_lpszClassName, className) != 0)
                    continue;
                frame->MDIActivate(window);
                system.Settle();
                const RECT& r = *object->GetRect();
                const POINT page{item->m_rect.left + (r.left + r.right) / 2,
                                 item->m_rect.top + (r.top + r.bottom) / 2};
                return {view, object, view->PageToClient(page)};
            }
        }
    }
    return {};
}

// Waits, giving the program its time, until the variable reads `value` (or the time is up).
bool WaitForValue(WholeSystem& system, const char* name, float value)
{
    const auto until = std::chrono::steady_clock::now() + 30s;
    while (std::chrono::steady_clock::now() < until)
    {
        system.Settle();
        const Reading now = Read(system, name);
        if (now.valid && now.value == value)
            return true;
        std::this_thread::sleep_for(50ms);
    }
    return false;
}

// The operator presses the set-value button of the set point: the value goes to the peer over
// DDE, and the peer's set point read back over OPC follows.
void PressTheSetValueButton(WholeSystem& system)
{
    const OnPage button = FindOnOpenPages(system, "CSetValue");
    ASSERT_NE(button.object, nullptr) << "no set-value button on an open page";
    const float preset = 0.0f;
    ASSERT_NE(Read(system, "DDE_SETPOINT").value, preset) << "the set point already has the button's value";
    system.TakeBoxes();
    // The set point asks the operator to confirm the change, with a comment for the event log.
    DialogSteps steps;
    AddUntil(
        steps, [] { return dynamic_cast<CChangeDlg*>(ActiveWindow()) != nullptr; }, "the change question");
    Add(steps, [&system] {
        CWnd* dialog = ActiveWindow();
        Type(dialog, IDC_CHANGE_COMMENT, "inflow stopped for the test", IDOK);
        system.Picture(dialog->m_hWnd, "run-mode-confirm-change",
                       "the operator confirms the set point's change to 0 with a comment");
        Click(dialog, IDOK);
    });
    SimulateClick(button.view->m_hWnd, button.middle);
    system.Settle();
    EXPECT_TRUE(steps.Done()) << "the change was not confirmed";
    const std::vector<std::string> boxes = system.TakeBoxes();
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    EXPECT_TRUE(WaitForValue(system, "DDE_SETPOINT", preset))
        << "the button's value did not reach DDE_SETPOINT";
    EXPECT_TRUE(WaitForValue(system, "OPC_SETPOINT", preset))
        << "the peer's set point, read over OPC, did not follow the value written over DDE";
    system.Picture(system.Frame()->m_hWnd, "run-mode-set-value",
                   "run mode after the operator pressed the set-value button: the set point 0 written to the "
                   "peer over DDE and read back over OPC");
}

// The operator switches the peer's pump with its two-state button on the plant's page and
// confirms the change: an archived value changes.
void SwitchThePump(WholeSystem& system)
{
    const OnPage button = FindOnOpenPages(system, "C2StButton");
    ASSERT_NE(button.object, nullptr) << "no two-state button on an open page";
    const long before = static_cast<long>(Read(system, "DDE_PUMP").value);
    DialogSteps steps;
    AddUntil(
        steps, [] { return dynamic_cast<CChangeDlg*>(ActiveWindow()) != nullptr; }, "the change question");
    Add(steps, [] {
        CWnd* dialog = ActiveWindow();
        Type(dialog, IDC_CHANGE_COMMENT, "pump switched during the archive outage", IDOK);
        Click(dialog, IDOK);
    });
    SimulateClick(button.view->m_hWnd, button.middle);
    system.Settle();
    EXPECT_TRUE(steps.Done()) << "the pump's change was not confirmed";
    for (const std::string& box : system.TakeBoxes())
        std::printf("[run] at the pump's button: %s\n", box.c_str());
    EXPECT_TRUE(WaitForValue(system, "DDE_PUMP", before ? 0.0f : 1.0f)) << "the pump did not switch";
}

// The peer's level passes the high limit the engineer gave it: the alarm window shows the
// event, the operator acknowledges every event, and each line says so.
void AcknowledgeTheAlarm(WholeSystem& system)
{
    CErrorMessWnd* window = nullptr;
    const auto until = std::chrono::steady_clock::now() + 120s;
    while (std::chrono::steady_clock::now() < until)
    {
        system.Settle();
        window = system.Frame()->m_pAlarmWindow;
        if (window && window->GetSafeHwnd() && window->IsShown() && window->GetList().GetCount() > 0)
            break;
        std::this_thread::sleep_for(100ms);
    }
    ASSERT_NE(window, nullptr) << "no alarm window";
    ASSERT_GT(window->GetList().GetCount(), 0)
        << "the level's alarm was never raised (level " << Read(system, kDdeLevel).value << ")";
    CString line;
    window->GetList().GetText(0, line);
    EXPECT_NE(std::string(line.GetString()).find("above the high limit"), std::string::npos)
        << line.GetString();
    system.Picture(window->m_hWnd, "alarm-raised",
                   std::string("the alarm window with the raised event: ") + line.GetString());
    // Acknowledging asks for the operator's comment on the events.
    DialogSteps steps;
    AddUntil(
        steps, [] { return dynamic_cast<CEventComment*>(ActiveWindow()) != nullptr; },
        "the comment question");
    Add(steps, [&system] {
        CWnd* dialog = ActiveWindow();
        Type(dialog, CEventComment::kCommentId, "pump stopped by hand", IDOK);
        system.Picture(dialog->m_hWnd, "alarm-comment",
                       "the operator's comment on acknowledging every event");
        Click(dialog, IDOK);
    });
    ClickLater(window, CErrorMessWnd::kAcknowledgeAllId);
    system.Settle();
    EXPECT_TRUE(steps.Done()) << "the acknowledgement's comment was not asked";
    window->GetList().SetCurSel(0);
    window->SendMessage(WM_COMMAND, MAKEWPARAM(CErrorMessWnd::kListId, LBN_SELCHANGE),
                        reinterpret_cast<LPARAM>(window->GetList().m_hWnd));
    system.Settle();
    CString acknowledged;
    window->GetDlgItemText(CErrorMessWnd::kRaiseTimeId + 2, acknowledged);
    EXPECT_NE(acknowledged, CErrorMessWnd::kNoTime) << "the event shows no acknowledgement";
    EXPECT_FALSE(acknowledged.IsEmpty());
    system.Picture(window->m_hWnd, "alarm-acknowledged",
                   "the alarm window after Acknowledge All: the event's acknowledgement time " +
                       std::string(acknowledged.GetString()));
}

// A control anywhere below a window, by its id.
HWND FindControl(HWND parent, int id)
{
    for (HWND child = ::GetWindow(parent, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
    {
        if (::GetDlgCtrlID(child) == id)
            return child;
        if (HWND found = FindControl(child, id))
            return found;
    }
    return nullptr;
}

// The trend window: its set-up asks for the curves first; the first curve is the DDE level.
void OpenTheTrendWindow(WholeSystem& system)
{
    CWnd* before = ActiveWindow();
    system.Command(ID_TREND_GRAPH);
    system.Settle();
    CWnd* setup = ActiveWindow();
    ASSERT_NE(setup, nullptr);
    ASSERT_NE(setup, before) << "the trend window's set-up did not open";
    const HWND search = FindControl(setup->m_hWnd, IDC_GRAPH_SEARCH);
    ASSERT_NE(search, nullptr) << "no search field in the set-up";
    ::SetWindowText(search, kDdeLevel);
    test::SendControlCommand(*CWnd::FromHandle(::GetParent(search)), IDC_GRAPH_SEARCH, EN_CHANGE);
    system.Settle();
    system.Picture(setup->m_hWnd, "trend-setup",
                   std::string("the trend window's set-up: the first curve's variable found by typing ") +
                       kDdeLevel);
    Click(setup, IDOK);
    system.Settle();
    CWnd* trend = ActiveWindow();
    ASSERT_NE(trend, nullptr);
    ASSERT_NE(trend, setup) << "no trend window opened";
    // Made larger as the operator drags it, and a few seconds of the level drawn.
    trend->SetWindowPos(nullptr, 0, 0, 640, 420, SWP_NOZORDER | SWP_NOMOVE);
    for (int i = 0; i < 40; ++i)
    {
        system.Settle();
        std::this_thread::sleep_for(50ms);
    }
    CString title;
    trend->GetWindowText(title);
    std::printf("[run] the trend window: %s\n", title.GetString());
    system.Picture(trend->m_hWnd, "trend-window",
                   std::string("the trend window of ") + kDdeLevel + " in run mode");
    trend->SendMessage(WM_CLOSE);
    system.Settle();
}

// ---- The OPC server browser ----

// In the station sheet the engineer browses the OPC server the plant's OPC station names: the
// browser reaches the second installation's server over the network and lists its variables.
void BrowseThePeersServer(WholeSystem& system)
{
    std::vector<std::string> listed;
    DialogSteps steps;
    AddUntil(
        steps, [] { return Sheet() != nullptr; }, "the station sheet");
    Add(steps, [] {
        CStationSheet* sheet = Sheet();
        CStation* station = StationNamed(*sheet, plant::kOpcStation);
        ASSERT_NE(station, nullptr);
        ASSERT_GT(station->GetDbsCount(), 0);
        ASSERT_NO_FATAL_FAILURE(ClickInTree(*sheet, station->GetDbs(0)));
        ClickLater(sheet->GetCurrentPage(), IDC_DBS_OPC_BROWSE);
    });
    AddUntil(
        steps, [] { return dynamic_cast<COPCItemBrowseDlg*>(ActiveWindow()) != nullptr; },
        "the OPC item browser");
    Add(steps, [&system, &listed] {
        auto* dialog = dynamic_cast<COPCItemBrowseDlg*>(ActiveWindow());
        CTreePage& tree = *dialog->m_pTab->GetTreePage();
        for (HTREEITEM item = tree.GetRootItem(); item; item = tree.GetNextSiblingItem(item))
            listed.emplace_back(reinterpret_cast<CTreeItem*>(tree.GetItemData(item))->GetObjectName());
        system.Picture(dialog->m_hWnd, "opc-browser",
                       std::string("the OPC server browser on ") + plant::kPeerComputer + "'s server " +
                           plant::kOpcProgId + ": " + std::to_string(listed.size()) + " variables of the running demo");
        Click(dialog, IDCANCEL);
    });
    Add(steps, [] {
        CStationSheet* sheet = Sheet();
        ASSERT_NE(sheet, nullptr);
        Click(sheet->m_pPanel, IDCANCEL);
    });
    system.Command(ID_CONFIG_STATIONS);
    ASSERT_TRUE(steps.Done()) << "the OPC server browser did not take all its steps";
    EXPECT_EQ(Sheet(), nullptr);
    // The demo's tank, as the second installation serves it.
    for (const char* name : {"LEVEL", "FLOW", "INFLOW", "SP_INFLOW"})
        EXPECT_NE(std::find(listed.begin(), listed.end(), name), listed.end())
            << name << " is not among the " << listed.size() << " listed variables";
}

// ---- The operator ----

// The password the engineer gives the operators' group (the first group of levels).
constexpr const char* kOperatorPassword = "Plant-operator-2";
constexpr int kOperatorGroup = 0;

PasswordDlg* LogInDialog()
{
    return dynamic_cast<PasswordDlg*>(ActiveWindow());
}

// The log-in dialog's steps up to the moment it is answered with OK; `picture` names the last
// picture.
void AnswerLogIn(WholeSystem& system, const std::function<void(DialogSteps&)>& fill, std::string picture,
                 std::string shows)
{
    DialogSteps steps;
    AddUntil(
        steps, [] { return LogInDialog() != nullptr; }, "the log-in dialog");
    fill(steps);
    Add(steps, [&system, picture, shows] {
        PasswordDlg* dialog = LogInDialog();
        ASSERT_NE(dialog, nullptr);
        system.Picture(dialog->m_hWnd, picture, shows);
        Click(dialog, IDOK);
    });
    system.Command(ID_LOG_IN);
    EXPECT_TRUE(steps.Done()) << "the log-in dialog did not take its steps";
}

void ChooseTheOperatorsGroup(PasswordDlg* dialog)
{
    auto* groups = static_cast<CComboBox*>(dialog->GetDlgItem(IDC_PASSWORD_GROUPS));
    ASSERT_NE(groups, nullptr);
    ASSERT_GT(groups->GetCount(), kOperatorGroup);
    CString name;
    groups->GetLBText(kOperatorGroup, name);
    ASSERT_NO_FATAL_FAILURE(ChooseInCombo(dialog, IDC_PASSWORD_GROUPS, name.GetString()));
}

// In the access rights dialog the engineer names the operators' group and grants it the work
// with alarms and trend graphs.
void GrantTheOperatorsTheirRights(WholeSystem& system)
{
    const int granted[] = {CMainFrameState::kRightWorkWithAlarms, CMainFrameState::kRightUseTrendGraphs};
    DialogSteps steps;
    AddUntil(
        steps, [] { return dynamic_cast<CAccessRightsDlg*>(ActiveWindow()) != nullptr; },
        "the access rights dialog");
    Add(steps, [&system, &granted] {
        CWnd* dialog = ActiveWindow();
        ASSERT_NO_FATAL_FAILURE(ClickListEntry(dialog, IDC_RIGHTS_LEVELS, kOperatorGroup));
        Type(dialog, IDC_RIGHTS_NAME, "Operators", IDC_RIGHTS_LEVELS);
        auto* rights = static_cast<CListBox*>(dialog->GetDlgItem(IDC_RIGHTS_FLAGS));
        ASSERT_NE(rights, nullptr);
        for (const int right : granted)
        {
            // Scrolled into sight, then clicked: a click toggles a line of this list.
            rights->SetTopIndex(right);
            if (rights->GetSel(right) <= 0)
            {
                ASSERT_NO_FATAL_FAILURE(ClickListEntry(dialog, IDC_RIGHTS_FLAGS, right));
            }
            EXPECT_GT(rights->GetSel(right), 0) << right;
        }
        system.Picture(dialog->m_hWnd, "access-rights-operators",
                       "the access rights dialog: the operators' group may work with alarms and trend graphs");
        Click(dialog, IDOK);
    });
    system.Command(ID_ACCESS_RIGHTS);
    ASSERT_TRUE(steps.Done()) << "the access rights dialog did not take its steps";
}

// In the log-in dialog the engineer gives the operators' group its password (typed twice).
void GiveTheOperatorsAPassword(WholeSystem& system)
{
    AnswerLogIn(
        system,
        [&system](DialogSteps& steps) {
            Add(steps, [] {
                PasswordDlg* dialog = LogInDialog();
                ASSERT_NO_FATAL_FAILURE(ChooseTheOperatorsGroup(dialog));
                CWnd* field = dialog->GetDlgItem(IDC_PASSWORD_NEW_GROUP);
                ASSERT_NE(field, nullptr);
                ASSERT_TRUE(field->IsWindowEnabled()) << "level 0 may not give the group a password";
                field->SetFocus();
                field->SetWindowText(kOperatorPassword);
                // Leaving the field asks for the password a second time.
                dialog->GetDlgItem(IDC_PASSWORD_LEVEL19)->SetFocus();
            });
            AddUntil(
                steps, [] { return dynamic_cast<PassCheckDlg*>(ActiveWindow()) != nullptr; },
                "the second typing");
            Add(steps, [&system] {
                CWnd* check = ActiveWindow();
                Type(check, IDC_PASS_CHECK_AGAIN, kOperatorPassword, IDOK);
                system.Picture(check->m_hWnd, "operator-password-again",
                               "the operators' new password typed a second time");
                Click(check, IDOK);
            });
            AddUntil(
                steps,
                [] {
                    PasswordDlg* dialog = LogInDialog();
                    return dialog && !dialog->IsWorking() &&
                           dialog->GetModel().GetResult().IsSlotChanged(CLoginModel::kFirstGroupLevel +
                                                                        kOperatorGroup);
                },
                "the operators' new password");
        },
        "operator-password", "the log-in dialog after the engineer gave the operators' group its password");
}

// The engineer leaves: nobody is logged in.
void LogOut(WholeSystem& system)
{
    AnswerLogIn(
        system,
        [](DialogSteps& steps) {
            Add(steps, [] { ASSERT_NO_FATAL_FAILURE(Click(LogInDialog(), IDC_PASSWORD_LEVEL19)); });
        },
        "log-out", "the log-in dialog with nobody logged in chosen");
    EXPECT_EQ(system.Frame()->m_accessLevel, CMainFrameState::kLevelAfterStart);
}

// The operator logs in with the group's password.
void OperatorLogsIn(WholeSystem& system)
{
    AnswerLogIn(
        system,
        [](DialogSteps& steps) {
            Add(steps, [] {
                PasswordDlg* dialog = LogInDialog();
                ASSERT_NO_FATAL_FAILURE(ChooseTheOperatorsGroup(dialog));
                CWnd* field = dialog->GetDlgItem(IDC_PASSWORD_ENTER_GROUP);
                ASSERT_NE(field, nullptr);
                field->SetFocus();
                field->SetWindowText(kOperatorPassword);
                // Leaving the field checks the password.
                dialog->GetDlgItem(IDC_PASSWORD_LEVEL19)->SetFocus();
            });
            AddUntil(
                steps,
                [] {
                    PasswordDlg* dialog = LogInDialog();
                    return dialog && !dialog->IsWorking() &&
                           dialog->IsDlgButtonChecked(IDC_PASSWORD_GROUP) == BST_CHECKED;
                },
                "the operators' password accepted");
        },
        "log-in-operator", "the log-in dialog after the operator's password was accepted: the group chosen");
    EXPECT_EQ(system.Frame()->m_accessLevel, CLoginModel::kFirstGroupLevel + kOperatorGroup);
}

// ---- The program options ----

// The option sheet's pages: language, automatic start, files, archive, ...
constexpr int kFilesPage = 2;
constexpr int kArchivePage = 3;

// In the program options the operator makes the recipe catalogue the source of the data files
// (or gives the free choice back); with `archive` the run's values go into the day files and
// the archive database.
void SetTheProgramOptions(WholeSystem& system, bool catalogue, bool archive)
{
    DialogSteps steps;
    AddUntil(
        steps, [] { return dynamic_cast<CMainOptionSheet*>(ActiveWindow()) != nullptr; }, "the program options");
    Add(steps, [&system, catalogue, archive] {
        auto* sheet = dynamic_cast<CMainOptionSheet*>(ActiveWindow());
        CPropertyPage* page = ClickSheetTab(*sheet, kFilesPage);
        ASSERT_NE(page, nullptr);
        ASSERT_NO_FATAL_FAILURE(Click(page, catalogue ? IDC_OPT_CATALOGUE : IDC_OPT_FREE_CHOICE));
        system.Picture(sheet->m_hWnd, catalogue ? "options-recipe-catalogue" : "options-free-file-choice",
                       catalogue ? "the program options: the recipe catalogue names the data files"
                                 : "the program options: data files chosen freely again");
        if (archive)
        {
            page = ClickSheetTab(*sheet, kArchivePage);
            ASSERT_NE(page, nullptr);
            for (const int id : {IDC_OPT_DAY_FILE, IDC_OPT_ARCHIVE_FIRST})
                if (page->IsDlgButtonChecked(id) != BST_CHECKED)
                {
                    ASSERT_NO_FATAL_FAILURE(Click(page, id));
                }
            system.Picture(sheet->m_hWnd, "options-archive",
                           "the program options: the values archived into day files and the archive database");
        }
        Click(sheet, IDOK);
    });
    system.Command(CMainFrame::kCmdProgramOptions);
    ASSERT_TRUE(steps.Done()) << "the program options did not take their steps";
    EXPECT_EQ(system.Frame()->m_projectSource, catalogue ? 0 : 1);
    for (const std::string& box : system.TakeBoxes())
        std::printf("[run] after the program options: %s\n", box.c_str());
}

// ---- The recipe ----

constexpr const char* kRecipeVariant = "Summer";

// The recipe list in its choose or save mode: the recipe's first variant chosen, OK.
void ChooseTheVariant(DialogSteps& steps, WholeSystem& system, std::string picture, std::string shows)
{
    AddUntil(
        steps, [] { return dynamic_cast<CMainGrList*>(ActiveWindow()) != nullptr; }, "the recipe list");
    Add(steps, [&system, picture, shows] {
        CWnd* list = ActiveWindow();
        ASSERT_NO_FATAL_FAILURE(ClickListEntry(list, IDC_RECIPE_LIST, 0));
        ASSERT_NO_FATAL_FAILURE(ClickListEntry(list, IDC_RECIPE_VARIANTS, 0));
        CString chosen;
        static_cast<CListBox*>(list->GetDlgItem(IDC_RECIPE_VARIANTS))->GetText(0, chosen);
        EXPECT_EQ(chosen, kRecipeVariant);
        system.Picture(list->m_hWnd, picture, shows);
        Click(list, IDOK);
    });
}

// The operator keeps the set point of now in the recipe's variant (its data file).
float KeepTheSetPointInTheRecipe(WholeSystem& system)
{
    const float kept = Read(system, "DDE_SETPOINT").value;
    const fs::path file = fs::path(system.Scratch()) / (std::string(kRecipeVariant) + ".KDF");
    std::error_code error;
    fs::remove(file, error);
    DialogSteps steps;
    ChooseTheVariant(steps, system, "recipe-save",
                     std::string("the recipe list choosing the variant ") + kRecipeVariant +
                         " to keep the values of now (the set point " + std::to_string(kept) + ")");
    system.Command(ID_DATA_FILE_WRITE);
    EXPECT_TRUE(steps.Done()) << "the recipe list was not answered";
    EXPECT_TRUE(fs::exists(file)) << file << " was not written";
    return kept;
}

// The operator sends the recipe's variant: the values it keeps go back to the variables.
void SendTheRecipe(WholeSystem& system, float kept)
{
    DialogSteps steps;
    ChooseTheVariant(steps, system, "recipe-send",
                     std::string("the recipe list choosing the variant ") + kRecipeVariant + " to send");
    system.Command(ID_DATA_FILE_LOAD);
    EXPECT_TRUE(steps.Done()) << "the recipe list was not answered";
    const std::vector<std::string> boxes = system.TakeBoxes();
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    EXPECT_TRUE(WaitForValue(system, "DDE_SETPOINT", kept))
        << "the recipe's set point " << kept << " is not the variable's value";
    system.Picture(system.Frame()->m_hWnd, "recipe-sent",
                   std::string("run mode after the recipe's variant ") + kRecipeVariant +
                       " was sent: the set point " + std::to_string(kept) + " again");
}

// ---- The schedule test ----

// The operator runs the schedules over the next day in the scheduling dialog's test: the set
// point's schedule lists its values.
void TestTheSchedules(WholeSystem& system)
{
    system.Command(CMainFrame::kCmdScheduleDialog);
    CPMakerCalendarDlg* schedules = system.Frame()->GetScheduleDialog();
    ASSERT_NE(schedules, nullptr) << "the schedule command opened no dialog";
    system.Settle();
    CString result;
    DialogSteps steps;
    AddUntil(
        steps, [] { return dynamic_cast<CPMakerCalendarTestDlg*>(ActiveWindow()) != nullptr; },
        "the schedule test");
    Add(steps, [&system, &result] {
        CWnd* dialog = ActiveWindow();
        Click(dialog, IDOK);
        dialog->GetDlgItemText(IDC_SCHEDULE_TEST_RESULT, result);
        system.Picture(dialog->m_hWnd, "schedule-test",
                       "the schedule test over the next day: the set point's values hour by hour");
        Click(dialog, IDCANCEL);
    });
    ClickLater(schedules, IDC_SCHEDULE_TEST);
    system.Settle();
    EXPECT_TRUE(steps.Done()) << "the schedule test was not answered";
    EXPECT_NE(std::string(result.GetString()).find("DDE_SETPOINT"), std::string::npos) << result.GetString();
    schedules->ShowWindow(SW_HIDE);
    system.Settle();
}

} // namespace

void RunThePlant(WholeSystem& system)
{
    Step step("the plant runs with the second installation's values");
    ASSERT_TRUE(system.IsRunning());
    // A short folder: the peer's local sockets live below it, and a socket's path has a limit.
    char pattern[] = "/tmp/korvo-run-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const fs::path root = pattern;
    struct Removed
    {
        fs::path folder;
        ~Removed()
        {
            std::error_code error;
            if (!std::getenv("KORVO_KEEP_E2E"))
                fs::remove_all(folder, error);
        }
    } removed{root};
    const int port = test::FreePortOnBoth(kPeerAddress, kOwnAddress, -1);
    const int comPort = test::FreePortOnBoth(kPeerAddress, kOwnAddress, port);
    ASSERT_GT(port, 0);
    ASSERT_GT(comPort, 0);
    const fs::path key = root / "network.key";
    test::WriteNetworkKey(key);
    PeerComputer peer;
    ASSERT_NO_FATAL_FAILURE(peer.Start(root / "peer", port, comPort, key));

    // The program reads its network settings when it starts. The installer registers the
    // installation's OPC server as a user registers it ("korvo -regserver"): the class of the
    // ProgID the plant's OPC station names, which a client looks up on its own computer.
    system.CloseProgram();
    const std::string registered = test::Shell("env QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0 " +
                                               std::string(KORVO_BIN_DIR) + "/korvo -regserver");
    ASSERT_NE(test::ReadText(fs::path(std::getenv("KORVO_REGISTRY")) / "HKEY_CLASSES_ROOT.reg")
                  .find(plant::kOpcProgId),
              std::string::npos)
        << registered;
    // The OPC server browser's component, as the installer registers it.
    const std::string browser = test::Shell("env QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0 " +
                                            std::string(KORVO_BIN_DIR) + "/korvoregsvr /s " + KORVO_BIN_DIR +
                                            "/libbrowser.so; echo \"ended $?\"");
    ASSERT_NE(browser.find("ended 0"), std::string::npos) << browser;
    ASSERT_NO_FATAL_FAILURE(ShortenTheArchiveWait());
    ASSERT_NO_FATAL_FAILURE(JoinTheNetwork(port, comPort, key));
    ASSERT_NO_FATAL_FAILURE(system.StartProgram(false));
    ASSERT_NO_FATAL_FAILURE(system.LogIn(0, plant::kEngineerPassword));
    ASSERT_NO_FATAL_FAILURE(OpenTheSavedProject(system));
    system.TakeBoxes();
    ASSERT_NO_FATAL_FAILURE(AddTheInputSwitch(system));
    ASSERT_NO_FATAL_FAILURE(SetTheArchiveUp(system));
    ASSERT_NO_FATAL_FAILURE(SetTheProgramOptions(system, true, true));
    ASSERT_NO_FATAL_FAILURE(BrowseThePeersServer(system));
    ASSERT_NO_FATAL_FAILURE(GrantTheOperatorsTheirRights(system));
    ASSERT_NO_FATAL_FAILURE(GiveTheOperatorsAPassword(system));
    const std::vector<std::string> asked = system.TakeBoxes();
    EXPECT_TRUE(asked.empty()) << asked.front();

    system.Command(ID_RUN_START_STOP);
    std::string checks;
    for (int i = 0; i < system.Frame()->m_checkErrors.GetSize(); ++i)
        checks += std::string("\n") + system.Frame()->m_checkErrors.m_texts[i].GetString();
    ASSERT_TRUE(system.Frame()->IsRunning()) << "run mode did not start" << checks;
    for (const std::string& box : system.TakeBoxes())
        std::printf("[run] at run start: %s\n", box.c_str());

    // Both servers deliver the peer's level, and it moves.
    Reading firstDde;
    Reading firstOpc;
    bool moved = false;
    const auto until = std::chrono::steady_clock::now() + 60s;
    while (!moved && std::chrono::steady_clock::now() < until)
    {
        system.Settle();
        const Reading dde = Read(system, kDdeLevel);
        const Reading opc = Read(system, kOpcLevel);
        if (!firstDde.valid && dde.valid)
            firstDde = dde;
        if (!firstOpc.valid && opc.valid)
            firstOpc = opc;
        moved =
            firstDde.valid && firstOpc.valid && dde.value != firstDde.value && opc.value != firstOpc.value;
        std::this_thread::sleep_for(50ms);
    }
    EXPECT_TRUE(firstDde.valid) << kDdeLevel << " never had a value";
    EXPECT_TRUE(firstOpc.valid) << kOpcLevel << " never had a value";
    EXPECT_TRUE(moved) << "the peer's level did not move";
    system.Picture(system.Frame()->m_hWnd, "run-mode-page",
                   "the main window in run mode: the plant's page with the second installation's tank level");

    // The engineer leaves the running plant to the operator.
    ASSERT_NO_FATAL_FAILURE(LogOut(system));
    ASSERT_NO_FATAL_FAILURE(OperatorLogsIn(system));
    ASSERT_NO_FATAL_FAILURE(AcknowledgeTheAlarm(system));
    ASSERT_NO_FATAL_FAILURE(OpenTheTrendWindow(system));
    // The set point may be changed at level 0 only: the engineer logs in again.
    ASSERT_NO_FATAL_FAILURE(system.LogIn(0, plant::kEngineerPassword));
    const float kept = KeepTheSetPointInTheRecipe(system);
    ASSERT_NO_FATAL_FAILURE(PressTheSetValueButton(system));
    ASSERT_NO_FATAL_FAILURE(SendTheRecipe(system, kept));
    ASSERT_NO_FATAL_FAILURE(TestTheSchedules(system));

    system.Command(ID_INPUT_OVERVIEW);
    system.Settle();
    CWnd* overview = ActiveWindow();
    ASSERT_NE(overview, nullptr);
    system.Picture(overview->m_hWnd, "input-overview",
                   "the input overview in run mode: the plant's variables with the peer's values");
    overview->SendMessage(WM_CLOSE);
    system.Settle();

    ASSERT_NO_FATAL_FAILURE(MakeTheArchiveUnavailable(system, 30, [&system] { SwitchThePump(system); }));

    system.Command(ID_RUN_START_STOP);
    EXPECT_FALSE(system.Frame()->IsRunning()) << "run mode did not stop";
    for (const std::string& box : system.TakeBoxes())
        std::printf("[run] at run stop: %s\n", box.c_str());
    ASSERT_NO_FATAL_FAILURE(ExpectTheDayFilesValuesOnceInTheArchive(system));
    // Out of run mode, the free choice of data files again.
    ASSERT_NO_FATAL_FAILURE(SetTheProgramOptions(system, false, false));
}
} // namespace korvo::e2e

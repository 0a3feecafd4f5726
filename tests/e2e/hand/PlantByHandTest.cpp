// The first steps of a plant as an engineer's hand takes them: the real main program of the build,
// in a scratch installation (scripts/scratch.sh), on a virtual display with a window manager, is
// driven by the window system's own mouse clicks and keys only. From an empty new project the
// engineer logs in, declares the peer installation's OPC server under Options > Data Servers,
// builds a station on it with a block whose variable comes from "Browse Server...", makes the
// variable a float with limits and limit messages, inserts a library object on the page and moves
// it. Every step is pictured (the test's folder in the build, and KORVO_SCREENSHOT_DIR when set)
// and checked where the program keeps it: the registry file of the installation, the saved
// project read back with the program's own reader, the window titles and the program log.
// The other test repeats, several times, the keys after which the program once vanished: File >
// New refused before the log-in, the File menu opened and closed twice, the log-in, File > New.
#include "tests/e2e/ChildProgram.h"
#include "tests/e2e/NetworkSetUp.h"
#include "tests/e2e/hand/XSession.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace
{
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using korvo::test::DialogTemplates;
using korvo::test::DialogUnitsToPixels;
using korvo::test::Program;
using korvo::test::ReadText;
using korvo::test::ScreenPoint;
using korvo::test::ScreenRect;
using korvo::test::ScreenShot;
using korvo::test::XSession;

constexpr const char* kPassword = "korvo-demo"; // level 0's password in a scratch installation
constexpr const char* kServerName = "PEER_OPC";
constexpr const char* kProgId = "HALM.OPC_Korvo.1";
constexpr const char* kStationName = "PLANT_OPC";
constexpr const char* kBlockName = "TANK";
constexpr const char* kPeerComputer = "KORVOPEER";
constexpr const char* kItem = "LEVEL";
constexpr const char* kMainTitle = " - Korvo";
constexpr auto kWindowWait = 60s;

std::string Slurp(const fs::path& path)
{
    return ReadText(path);
}

class PlantByHandTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const std::string missing = XSession::MissingTools();
        if (!missing.empty())
            GTEST_SKIP()
                << "the driving by hand needs " << missing
                << " (Debian packages xvfb, openbox, xdotool, x11-utils, imagemagick; scripts/setup.sh "
                   "installs them)";
        char pattern[] = "/tmp/korvo-hand-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        m_root = pattern;
        m_pictures = fs::path(KORVO_BUILD_DIR) / "e2e-hand-pictures" /
                     ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::error_code error;
        fs::remove_all(m_pictures, error);
        fs::create_directories(m_pictures);
        m_templates.ReadFolder(fs::path(KORVO_SOURCE_DIR) / "lang" / "eng");
        ASSERT_NE(m_templates.Find("IDD_PASSWORD"), nullptr);
        const std::string started = m_x.Start(m_root / "x");
        ASSERT_TRUE(started.empty()) << started;

        m_ddePort = korvo::test::FreePortOnBoth("127.0.0.1", "127.0.0.2", -1);
        m_comPort = korvo::test::FreePortOnBoth("127.0.0.1", "127.0.0.2", m_ddePort);
        ASSERT_GE(m_ddePort, 0);
        ASSERT_GE(m_comPort, 0);
        m_key = m_root / "network.key";
        korvo::test::WriteNetworkKey(m_key);
        ASSERT_NO_FATAL_FAILURE(MakeInstallation(m_main, "main", "127.0.0.1", "127.0.0.2"));
    }

    void TearDown() override
    {
        if (m_korvo)
            EndProgram(*m_korvo);
        if (m_peer)
            EndProgram(*m_peer);
        m_korvo.reset();
        m_peer.reset();
        if (const char* copies = std::getenv("KORVO_SCREENSHOT_DIR"); copies && fs::exists(m_pictures))
        {
            std::error_code error;
            const fs::path folder = fs::path(copies) / m_pictures.filename();
            fs::create_directories(folder, error);
            for (const fs::directory_entry& entry : fs::directory_iterator(m_pictures, error))
                fs::copy_file(entry.path(), folder / entry.path().filename(),
                              fs::copy_options::overwrite_existing, error);
        }
        if (!m_root.empty() && !std::getenv("KORVO_KEEP_E2E"))
        {
            std::error_code error;
            fs::remove_all(m_root, error);
        }
    }

    void MakeInstallation(fs::path& folder, const char* name, const char* own, const char* peer)
    {
        folder = m_root / name;
        const std::string made = korvo::test::Shell(
            "sh '" + std::string(KORVO_SOURCE_DIR) + "/scripts/scratch.sh' " + folder.string() + " " +
            KORVO_BUILD_DIR + " " + own + " " + peer + " " + std::to_string(m_ddePort) + " " +
            std::to_string(m_comPort) + " " + m_key.string());
        ASSERT_TRUE(fs::exists(folder / "data" / "korvo" / "korvo.cof")) << made;
    }

    static std::vector<std::string> EnvironmentOf(const fs::path& installation, const std::string& platform,
                                                  const std::string& display = {})
    {
        std::vector<std::string> own = {"KORVO_REGISTRY=" + (installation / "registry").string(),
                                        "XDG_DATA_HOME=" + (installation / "data").string(),
                                        "XDG_RUNTIME_DIR=" + (installation / "runtime").string(),
                                        "QT_QPA_PLATFORM=" + platform, "ASAN_OPTIONS=detect_leaks=0"};
        if (!display.empty())
            own.push_back("DISPLAY=" + display);
        return korvo::test::EnvironmentWith(own);
    }

    // The peer installation runs the demo in run mode without a window; its OPC server is the one
    // the station browses over the network.
    void StartPeer()
    {
        ASSERT_NO_FATAL_FAILURE(MakeInstallation(m_peerFolder, "peer", "127.0.0.2", "127.0.0.1"));
        m_peer = std::make_unique<Program>(
            std::string(KORVO_BIN_DIR) + "/korvo",
            std::vector<std::string>{"-run", (m_peerFolder / "demo" / "Demo.KPR").string()},
            EnvironmentOf(m_peerFolder, "offscreen"), m_peerFolder / "korvo.out", m_peerFolder);
        const auto end = std::chrono::steady_clock::now() + 120s;
        while (Slurp(m_peerFolder / "data" / "korvo" / "korvo.log").find("Run mode started") ==
               std::string::npos)
        {
            ASSERT_TRUE(m_peer->Running()) << Slurp(m_peerFolder / "korvo.out");
            ASSERT_LT(std::chrono::steady_clock::now(), end) << "the peer's run mode did not start";
            std::this_thread::sleep_for(200ms);
        }
    }

    // The main program on the display, without a project: it starts with a new one.
    void StartMain()
    {
        m_korvo = std::make_unique<Program>(std::string(KORVO_BIN_DIR) + "/korvo", std::vector<std::string>{},
                                            EnvironmentOf(m_main, "xcb", m_x.Display()), m_main / "korvo.out",
                                            m_main);
        const auto window = m_x.WaitForWindow(kMainTitle, 180s, [&] { return m_korvo->Running(); });
        ASSERT_TRUE(window) << MainOutput();
        m_mainWindow = *window;
        m_x.Activate(m_mainWindow);
    }

    void EndProgram(Program& program)
    {
        program.Terminate();
        if (!program.Wait(30s))
        {
            ADD_FAILURE() << "a program did not end when told to";
        }
    }

    std::string MainOutput() const
    {
        return Slurp(m_main / "korvo.out") + Slurp(m_main / "data" / "korvo" / "korvo.log");
    }
    std::string MainLog() const { return Slurp(m_main / "data" / "korvo" / "korvo.log"); }
    bool MainRunning() const { return m_korvo && m_korvo->Running(); }

    // The next numbered picture of the screen, with a line saying what it shows.
    void Picture(const std::string& name, const std::string& shows)
    {
        char number[8];
        std::snprintf(number, sizeof number, "%02d-", ++m_pictureCount);
        const fs::path file = m_pictures / (number + name + ".png");
        ASSERT_TRUE(m_x.Shoot(file)) << "no picture of " << name;
        std::ofstream(m_pictures / "pictures.txt", std::ios::app)
            << file.filename().string() << ": " << shows << "\n";
    }

    std::string Window(const std::string& title)
    {
        const auto window = m_x.WaitForWindow(title, kWindowWait, [&] { return MainRunning(); });
        if (!window)
        {
            ADD_FAILURE() << "no window \"" << title << "\" came; the program "
                          << (MainRunning() ? "runs" : "ended: " + m_korvo->How()) << "\n"
                          << MainOutput();
            Picture("missing-window", "the screen when the window \"" + title + "\" did not come");
            return {};
        }
        // The window manager places a new window after it is mapped: its place counts once it
        // has stayed the same for a while.
        std::optional<ScreenRect> last;
        int same = 0;
        const auto end = std::chrono::steady_clock::now() + 10s;
        while (same < 3 && std::chrono::steady_clock::now() < end)
        {
            const auto now = m_x.Geometry(*window);
            same = now && last && now->x == last->x && now->y == last->y && now->width == last->width &&
                           now->height == last->height
                       ? same + 1
                       : 0;
            last = now;
            std::this_thread::sleep_for(100ms);
        }
        return *window;
    }

    void Gone(const std::string& window, const char* what)
    {
        EXPECT_TRUE(m_x.WaitUntilGone(window, kWindowWait)) << what << " stayed open";
    }

    // A menu command by its keys: Alt and the menu's letter, the popup awaited, the item's letter.
    void Menu(const std::string& menuLetter, const std::string& itemLetter)
    {
        m_x.Activate(m_mainWindow);
        m_x.Key("alt+" + menuLetter);
        ASSERT_TRUE(m_x.WaitForPopup("korvo", kWindowWait)) << "the menu did not open";
        m_x.Key(itemLetter);
    }

    // The base units of the dialogs' font, as a dialog of fixed size shows them: its client
    // size over its template's size.
    void MeasureBaseUnits(const std::string& window, const char* dialog)
    {
        const DialogTemplates::Dialog* shape = m_templates.Find(dialog);
        ASSERT_NE(shape, nullptr) << dialog;
        const auto geometry = m_x.Geometry(window);
        ASSERT_TRUE(geometry);
        m_baseX = (4 * geometry->width + shape->size.width / 2) / shape->size.width;
        m_baseY = (8 * geometry->height + shape->size.height / 2) / shape->size.height;
        ASSERT_GT(m_baseX, 3);
        ASSERT_GT(m_baseY, 7);
    }

    int X(int units) const { return DialogUnitsToPixels(units, m_baseX, 4); }
    int Y(int units) const { return DialogUnitsToPixels(units, m_baseY, 8); }

    // The middle of a control of a template whose client area starts at `origin`.
    ScreenPoint ControlAt(ScreenPoint origin, const char* dialog, const char* control)
    {
        const DialogTemplates::Dialog* shape = m_templates.Find(dialog);
        if (!shape || !shape->controls.count(control))
        {
            ADD_FAILURE() << "no control " << control << " in " << dialog;
            return origin;
        }
        const ScreenRect r = shape->controls.at(control);
        return ScreenPoint{origin.x + X(r.x) + X(r.width) / 2, origin.y + Y(r.y) + Y(r.height) / 2};
    }

    ScreenPoint Origin(const std::string& window)
    {
        const auto geometry = m_x.Geometry(window);
        EXPECT_TRUE(geometry) << window;
        return geometry ? ScreenPoint{geometry->x, geometry->y} : ScreenPoint{};
    }

    void ClickControl(const std::string& window, const char* dialog, const char* control)
    {
        m_x.Click(ControlAt(Origin(window), dialog, control));
    }

    // The name dialog a button opened: a click into its field, the name, a click on OK.
    void AnswerName(const std::string& name, const std::string& picture, const std::string& shows)
    {
        const std::string dialog = Window("^Enter a Name$");
        ASSERT_FALSE(dialog.empty());
        ClickControl(dialog, "IDD_ENTER_STRING", "IDC_ENTER_STRING_TEXT");
        m_x.Key("ctrl+a");
        m_x.Type(name);
        Picture(picture, shows);
        ClickControl(dialog, "IDD_ENTER_STRING", "IDOK");
        Gone(dialog, "the name dialog");
    }

    // No message box stands open: its text would be the program's word on the step.
    void ExpectNoMessageBox(const char* after)
    {
        const std::vector<std::string> boxes = m_x.VisibleWindows("^Korvo$");
        if (!boxes.empty())
        {
            Picture("message-box", std::string("a message box after ") + after);
            ADD_FAILURE() << "a message box came after " << after << "\n" << MainLog();
        }
    }

    // ---- The station sheet ----

    // Where the sheet's current page lies: found by the page's name field, a white box that
    // every page has at the same place of its template.
    void FindSheetPage()
    {
        const auto sheet = m_x.Geometry(m_sheet);
        ASSERT_TRUE(sheet);
        const DialogTemplates::Dialog* page = m_templates.Find("IDD_ST_EDIT_PAGE");
        ASSERT_NE(page, nullptr);
        const ScreenRect name = page->controls.at("IDC_PAGE_OBJECT_NAME");
        const int wanted = X(name.width) - 24;
        const auto end = std::chrono::steady_clock::now() + 10s;
        while (std::chrono::steady_clock::now() < end)
        {
            const std::optional<ScreenShot> shot = m_x.Shoot();
            ASSERT_TRUE(shot);
            // The page area is as wide as the sheet's widest page: this one may stand anywhere in it.
            const int left = sheet->x;
            for (int y = sheet->y; y < sheet->y + Y(60); ++y)
            {
                int run = 0;
                for (int x = left; x < sheet->x + sheet->width; ++x)
                {
                    run = shot->IsWhite(x, y) ? run + 1 : 0;
                    // A box, not a line: white some rows down as well, along the right part of
                    // its length (the object's name stands at its left).
                    bool box = run == wanted;
                    for (int below = 1; box && below <= Y(12) / 2; ++below)
                        for (int along = x - run / 3; box && along <= x; along += 8)
                            box = shot->IsWhite(along, y + below);
                    if (box)
                    {
                        // The field's inside begins inside its frame of two pixels.
                        m_page = ScreenPoint{x - run + 1 - 2 - X(name.x), y - 2 - Y(name.y)};
                        return;
                    }
                }
            }
            std::this_thread::sleep_for(200ms);
        }
        Picture("sheet-page-not-found", "the station sheet whose page the test did not find");
        FAIL() << "the sheet's page was not found";
    }

    // The selected row of the sheet's tree: its top and height on the screen, by the selection's
    // colour in a column of the tree.
    std::optional<std::pair<int, int>> SelectedTreeRow()
    {
        const auto sheet = m_x.Geometry(m_sheet);
        const std::optional<ScreenShot> shot = m_x.Shoot();
        if (!sheet || !shot)
            return std::nullopt;
        const DialogTemplates::Dialog* panel = m_templates.Find("IDD_SYSTEM_SETTINGS");
        const ScreenRect tree = panel->controls.at("IDC_CONFIG_TREE");
        const int x = sheet->x + X(tree.x) + X(tree.width) - 16;
        int top = -1;
        for (int y = sheet->y + Y(tree.y); y < sheet->y + sheet->height; ++y)
        {
            const bool selected = shot->Blue(x, y) >= 100 && shot->Red(x, y) < 80 && shot->Green(x, y) < 80;
            if (selected && top < 0)
                top = y;
            if (!selected && top >= 0)
                return std::make_pair(top, y - top);
        }
        return std::nullopt;
    }

    // Waits until the tree's selection is on row `row` (0 the first).
    void WaitForTreeRow(int row)
    {
        const auto end = std::chrono::steady_clock::now() + 10s;
        while (std::chrono::steady_clock::now() < end)
        {
            const auto selected = SelectedTreeRow();
            if (selected && (selected->first - m_firstRowTop + m_rowHeight / 2) / m_rowHeight == row)
                return;
            std::this_thread::sleep_for(200ms);
        }
        Picture("tree-row-not-selected",
                "the station sheet whose tree row " + std::to_string(row) + " did not get selected");
        FAIL() << "the tree's row " << row << " was not selected";
    }

    void ClickTreeRow(int row)
    {
        const auto sheet = m_x.Geometry(m_sheet);
        ASSERT_TRUE(sheet);
        const ScreenRect tree = m_templates.Find("IDD_SYSTEM_SETTINGS")->controls.at("IDC_CONFIG_TREE");
        m_x.Click(ScreenPoint{sheet->x + X(tree.x) + X(tree.width) / 2,
                              m_firstRowTop + row * m_rowHeight + m_rowHeight / 2});
    }

    void ClickOnPage(const char* page, const char* control) { m_x.Click(ControlAt(m_page, page, control)); }

    // ---- Steps shared by both tests ----

    // Ctrl+N before the log-in, refused; the File menu opened and closed twice.
    void RefusedNewAndTheFileMenu(int round)
    {
        const std::string before = MainLog();
        const std::string title = m_x.TitleOf(m_mainWindow);
        m_x.Activate(m_mainWindow);
        m_x.Key("ctrl+n");
        const auto end = std::chrono::steady_clock::now() + kWindowWait;
        while (MainLog().size() == before.size() ||
               MainLog().find("Refused", before.size()) == std::string::npos)
        {
            ASSERT_TRUE(MainRunning()) << m_korvo->How() << "\n" << MainOutput();
            ASSERT_LT(std::chrono::steady_clock::now(), end) << "Ctrl+N before the log-in was not refused\n"
                                                             << MainLog();
            std::this_thread::sleep_for(100ms);
        }
        EXPECT_EQ(m_x.TitleOf(m_mainWindow), title);
        if (round == 0)
            Picture("new-refused", "Ctrl+N before the log-in: refused, the status bar says why");
        // By the keys in the even rounds; in the odd ones by the mouse: a click on File in the
        // menu bar at the top of the main window, the pointer over its items (their prompts in
        // the status bar), closed by another click on File, then by a click beside the menu.
        const auto main = m_x.Geometry(m_mainWindow);
        ASSERT_TRUE(main);
        const ScreenPoint file{main->x + 20, main->y + 9};
        for (int i = 0; i < 2; ++i)
        {
            if (round % 2 == 0)
                m_x.Key("alt+f");
            else
                m_x.Click(file);
            const auto menu = m_x.WaitForPopup("korvo", kWindowWait);
            ASSERT_TRUE(menu) << "the File menu did not open";
            if (round == 0 && i == 0)
                Picture("file-menu", "the File menu before the log-in, New Project greyed");
            if (round % 2 == 0)
            {
                m_x.Key("Escape");
            }
            else
            {
                for (int step = 1; step <= 8; ++step)
                    m_x.Run("xdotool mousemove --sync " + std::to_string(file.x + 30) + " " +
                            std::to_string(file.y + step * 20));
                m_x.Click(i == 0 ? file : ScreenPoint{main->x + main->width / 2, main->y + main->height / 2});
            }
            ASSERT_TRUE(m_x.WaitUntilGone(*menu, kWindowWait)) << "the File menu stayed open";
        }
    }

    // Project > Log In with level 0's password typed into its field.
    void LogIn(bool pictured)
    {
        ASSERT_NO_FATAL_FAILURE(Menu("p", "l"));
        const std::string dialog = Window("^Log In$");
        ASSERT_FALSE(dialog.empty());
        if (m_baseX == 0)
        {
            ASSERT_NO_FATAL_FAILURE(MeasureBaseUnits(dialog, "IDD_PASSWORD"));
        }
        ClickControl(dialog, "IDD_PASSWORD", "IDC_PASSWORD_ENTER0");
        m_x.Type(kPassword);
        if (pictured)
            Picture("log-in", "the log-in dialog with level 0's password typed (shown as dots)");
        ClickControl(dialog, "IDD_PASSWORD", "IDOK");
        Gone(dialog, "the log-in dialog");
        ExpectNoMessageBox("the log-in");
    }

    // File > New Project: a new project's title comes, and the program is still there.
    void NewProject(int number, bool pictured)
    {
        ASSERT_NO_FATAL_FAILURE(Menu("f", "n"));
        const std::string title = "^Project" + std::to_string(number) + kMainTitle;
        const auto end = std::chrono::steady_clock::now() + kWindowWait;
        while (!std::regex_search(m_x.TitleOf(m_mainWindow), std::regex(title)))
        {
            ASSERT_TRUE(MainRunning()) << "File > New Project ended the program: " << m_korvo->How() << "\n"
                                       << MainOutput();
            ASSERT_LT(std::chrono::steady_clock::now(), end)
                << "no new project came: the title is " << m_x.TitleOf(m_mainWindow);
            std::this_thread::sleep_for(100ms);
        }
        if (pictured)
            Picture("new-project", "File > New Project after the log-in: Project" + std::to_string(number) +
                                       ", the status bar names the level logged in");
    }

    fs::path m_root;
    fs::path m_pictures;
    fs::path m_main;
    fs::path m_peerFolder;
    fs::path m_key;
    int m_ddePort = -1;
    int m_comPort = -1;
    XSession m_x;
    DialogTemplates m_templates;
    std::unique_ptr<Program> m_korvo;
    std::unique_ptr<Program> m_peer;
    std::string m_mainWindow;
    std::string m_sheet;
    int m_pictureCount = 0;
    int m_baseX = 0;
    int m_baseY = 0;
    ScreenPoint m_page;
    int m_firstRowTop = 0;
    int m_rowHeight = 0;
};

// What the reader prints of the saved project.
std::string ReadProject(const fs::path& installation, const fs::path& project)
{
    return korvo::test::Shell("env KORVO_REGISTRY='" + (installation / "registry").string() +
                              "' XDG_DATA_HOME='" + (installation / "data").string() +
                              "' QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0 '" +
                              std::string(KORVO_PLANT_READER) + "' '" + project.string() + "'");
}

TEST_F(PlantByHandTest, TheFirstStepsOfAPlantTakeOnlyTheMouseAndTheKeys)
{
    ASSERT_NO_FATAL_FAILURE(StartPeer());
    ASSERT_NO_FATAL_FAILURE(StartMain());
    Picture("start", "the main program on a new installation: an empty new project, nobody logged in");

    // ---- The log-in, after the keys that once ended the program ----
    ASSERT_NO_FATAL_FAILURE(RefusedNewAndTheFileMenu(0));
    ASSERT_NO_FATAL_FAILURE(LogIn(true));
    ASSERT_NO_FATAL_FAILURE(NewProject(2, true));

    // ---- Options > Data Servers: the peer's OPC server, over the network ----
    ASSERT_NO_FATAL_FAILURE(Menu("o", "d"));
    std::string servers = Window("^Data Servers$");
    ASSERT_FALSE(servers.empty());
    ClickControl(servers, "IDD_SERVER_SETUP", "IDC_SERVER_ADD");
    ASSERT_NO_FATAL_FAILURE(
        AnswerName(kServerName, "data-server-name", "Add... in the data servers: the name"));
    ClickControl(servers, "IDD_SERVER_SETUP", "IDC_SERVER_KIND_OPC");
    // Its ProgID and class from the servers installed here: the peer's program is the same.
    ClickControl(servers, "IDD_SERVER_SETUP", "IDC_SERVER_BROWSE");
    const std::string browse = Window("^OPC Server$");
    ASSERT_FALSE(browse.empty());
    {
        const ScreenPoint origin = Origin(browse);
        const ScreenRect tree = m_templates.Find("IDD_ALL_BROWSE")->controls.at("IDC_ALL_BROWSE_TREE");
        // The first row (this computer); its first category is open, with the server below it.
        m_x.Click(ScreenPoint{origin.x + X(tree.x) + X(tree.width) / 3, origin.y + Y(tree.y) + 10});
        m_x.Key("Down Down");
    }
    Picture("opc-server-browse", std::string("OPC Server... of the data servers: ") + kProgId +
                                     " on this computer chosen, its class shown below the tree");
    ClickControl(browse, "IDD_ALL_BROWSE", "IDOK");
    Gone(browse, "the OPC server browse");
    ClickControl(servers, "IDD_SERVER_SETUP", "IDC_SERVER_NETWORK_ONLY");
    Picture("data-server-opc",
            "the data server PEER_OPC: kind OPC server, its ProgID and class, Network only");
    ClickControl(servers, "IDD_SERVER_SETUP", "IDOK");
    Gone(servers, "the data servers");
    ExpectNoMessageBox("the data servers");
    {
        // The list is in the installation's registry; the class is the one registered for the ProgID.
        const std::string registry = Slurp(m_main / "registry" / "HKEY_LOCAL_MACHINE.reg");
        const std::string classes = Slurp(m_main / "registry" / "HKEY_CLASSES_ROOT.reg");
        std::smatch registered;
        ASSERT_TRUE(std::regex_search(
            classes, registered,
            std::regex("\\[HKEY_CLASSES_ROOT\\\\HALM\\.OPC_Korvo\\.1\\\\CLSID\\]\\s*@=\"([^\"]+)\"")))
            << classes;
        const auto at = registry.find(std::string("\\Servers\\") + kServerName + "]");
        ASSERT_NE(at, std::string::npos) << registry;
        const std::string entry = registry.substr(at, registry.find("\n\n", at) - at);
        EXPECT_NE(entry.find("\"Type\"=\"O\""), std::string::npos) << entry;
        EXPECT_NE(entry.find("\"Network0\"=\"N\""), std::string::npos) << entry;
        EXPECT_NE(entry.find(std::string("\"Server0\"=\"") + kProgId + "\""), std::string::npos) << entry;
        EXPECT_NE(entry.find("\"CLSID0\"=\"" + registered[1].str() + "\""), std::string::npos) << entry;
    }

    // ---- Project > Stations and Variables: the station, its block, its variable ----
    ASSERT_NO_FATAL_FAILURE(Menu("p", "s"));
    m_sheet = Window("^Stations and Process Variables$");
    ASSERT_FALSE(m_sheet.empty());
    {
        // The root is selected when the sheet opens: its row gives the tree's rows.
        const auto end = std::chrono::steady_clock::now() + 10s;
        std::optional<std::pair<int, int>> root;
        while (!(root = SelectedTreeRow()) && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(200ms);
        ASSERT_TRUE(root) << "no selected row in the sheet's tree";
        m_firstRowTop = root->first;
        m_rowHeight = root->second;
        ASSERT_GT(m_rowHeight, 8);
    }
    ASSERT_NO_FATAL_FAILURE(FindSheetPage());
    Picture("sheet", "the station sheet as it opens on a new project: the root selected, its page");
    ClickOnPage("IDD_ST_EDIT_PAGE", "IDC_STATION_SYSTEMS");
    {
        const auto list = m_x.WaitForPopup("korvo", kWindowWait);
        if (!list)
            Picture("no-list", "the station sheet after the click on the communication systems");
        ASSERT_TRUE(list) << "the communication systems' list did not open; the page at " << m_page.x << ","
                          << m_page.y << ", the tree's rows from " << m_firstRowTop << " by " << m_rowHeight;
        m_x.Type("PEER");
        m_x.Key("Return");
        ASSERT_TRUE(m_x.WaitUntilGone(*list, kWindowWait));
    }
    Picture("sheet-new-station", "the station sheet's root page: the communication system PEER_OPC chosen");
    ClickOnPage("IDD_ST_EDIT_PAGE", "IDC_STATION_INSERT");
    ASSERT_NO_FATAL_FAILURE(AnswerName(kStationName, "station-name", "Insert Station: the station's name"));
    ClickTreeRow(1);
    ASSERT_NO_FATAL_FAILURE(WaitForTreeRow(1));
    ASSERT_NO_FATAL_FAILURE(FindSheetPage());
    // Network is ticked (and fixed) by the server's Network only; the computer is the peer.
    ClickOnPage("IDD_STATION_PAGE", "IDC_STATION_COMPUTER");
    m_x.Type(kPeerComputer);
    Picture("station-page", "the station PLANT_OPC on PEER_OPC: Network ticked by the server's variant, the "
                            "computer KORVOPEER typed");
    ClickOnPage("IDD_STATION_PAGE", "IDC_STATION_NEW_DBS");
    ASSERT_NO_FATAL_FAILURE(AnswerName(kBlockName, "block-name", "New Data Block: the block's name"));
    // The station's row again takes the keys: it is opened, and the block below it chosen.
    ClickTreeRow(1);
    m_x.Key("Right Down");
    ASSERT_NO_FATAL_FAILURE(WaitForTreeRow(2));
    ASSERT_NO_FATAL_FAILURE(FindSheetPage());
    Picture("block-page", "the data block TANK of the station, Browse Server... on its page");
    ClickOnPage("IDD_DBS_PAGE", "IDC_DBS_OPC_BROWSE");
    const std::string items = Window("^OPC Items$");
    ASSERT_FALSE(items.empty()) << MainLog();
    {
        const ScreenPoint origin = Origin(items);
        const ScreenRect tree = m_templates.Find("IDD_OPC_ITEM_BROWSE")->controls.at("IDC_OPC_ITEM_TREE");
        // A row of the peer's items, then the item by its name's letters.
        m_x.Click(ScreenPoint{origin.x + X(tree.x) + X(tree.width) / 3, origin.y + Y(tree.y) + 12});
        m_x.Type(kItem);
    }
    ClickControl(items, "IDD_OPC_ITEM_BROWSE", "IDC_OPC_ITEM_ADD");
    Picture("opc-items",
            "Browse Server... on the peer's OPC server: its item LEVEL picked for a new variable");
    ClickControl(items, "IDD_OPC_ITEM_BROWSE", "IDOK");
    Gone(items, "the OPC items");
    ExpectNoMessageBox("the OPC items");
    // The new variable is selected and shown on its type page.
    ASSERT_NO_FATAL_FAILURE(WaitForTreeRow(3));
    ASSERT_NO_FATAL_FAILURE(FindSheetPage());
    ClickOnPage("IDD_PM_TYPE_PAGE", "IDC_PM_VALUE_FLOAT");
    Picture("variable-type", "the variable LEVEL made from the item: its type page, Float clicked");
    // The limits page is the fourth after the type page.
    m_x.Key("ctrl+Tab ctrl+Tab ctrl+Tab ctrl+Tab");
    ClickOnPage("IDD_PM_LIM_PAGE", "IDC_HI");
    m_x.Key("ctrl+a");
    m_x.Type("8");
    ClickOnPage("IDD_PM_LIM_PAGE", "IDC_LO");
    m_x.Key("ctrl+a");
    m_x.Type("1");
    Picture("variable-limits", "the variable's limits page: Hi 8, Lo 1 typed");
    // The messages page is the fourth after the limits page.
    m_x.Key("ctrl+Tab ctrl+Tab ctrl+Tab ctrl+Tab");
    ClickOnPage("IDD_PM_MESS_PAGE", "IDC_MESS_WARN_HI");
    ClickOnPage("IDD_PM_MESS_PAGE", "IDC_MESS_WARN_LO");
    Picture("variable-messages", "the variable's messages page: warnings above the high and below the low "
                                 "limit ticked");
    {
        // The sheet's page area takes its widest page, so its buttons no longer stand where
        // the template puts them: the default button by its key.
        ASSERT_TRUE(m_x.Geometry(m_sheet));
        m_x.Key("Return");
    }
    Gone(m_sheet, "the station sheet");
    ExpectNoMessageBox("the station sheet");

    // ---- Saved under a name, and read back ----
    const fs::path project = m_main / "Plant.kpr";
    m_x.Activate(m_mainWindow);
    m_x.Key("ctrl+s");
    {
        const std::string save = Window("^Save As$");
        ASSERT_FALSE(save.empty());
        m_x.Key("ctrl+a");
        m_x.Type(project.string());
        Picture("save-as", "Ctrl+S on the new project: the save dialog with the project's file typed");
        m_x.Key("Return");
        Gone(save, "the save dialog");
    }
    {
        // A new project's companion files are named in save dialogs of their own, each proposing
        // the project's name beside it: taken as proposed.
        const auto end = std::chrono::steady_clock::now() + kWindowWait;
        while (std::chrono::steady_clock::now() < end)
        {
            const auto companion = m_x.WaitForWindow("^Save ", 3s);
            if (!companion)
            {
                if (fs::exists(project))
                    break;
                continue;
            }
            Picture("save-companion", "a new project's companion file: " + m_x.TitleOf(*companion) +
                                          ", the proposed name taken");
            m_x.Key("Return");
            Gone(*companion, "a companion file's save dialog");
        }
        if (!fs::exists(project))
            Picture("not-saved", "the screen when the project file did not come");
        ASSERT_TRUE(fs::exists(project)) << MainLog();
        std::this_thread::sleep_for(1s); // the companion files follow the project file
    }
    std::string read = ReadProject(m_main, project);
    EXPECT_NE(read.find(std::string("station ") + kStationName + " server=" + kServerName +
                        " kind=4 net=1 computer=" + kPeerComputer + " blocks=1"),
              std::string::npos)
        << read;
    EXPECT_NE(read.find(std::string("block ") + kStationName + " " + kBlockName + " variables=1"),
              std::string::npos)
        << read;
    EXPECT_NE(read.find(std::string("variable ") + kItem + " item=" + kItem +
                        " float=1 hi=8 lo=1 warnhi=1 warnlo=1"),
              std::string::npos)
        << read;

    // ---- Tools > Insert Library Object, and the object moved ----
    ASSERT_NO_FATAL_FAILURE(Menu("t", "i"));
    const std::string library = Window("^Library Item$");
    ASSERT_FALSE(library.empty());
    {
        const ScreenPoint origin = Origin(library);
        const ScreenRect list = m_templates.Find("IDD_ITEM_LIST")->controls.at("IDC_ITEM_ITEMS");
        m_x.Click(ScreenPoint{origin.x + X(list.x) + X(list.width) / 3, origin.y + Y(list.y) + 9});
    }
    Picture("library-item", "Tools > Insert Library Object: the demo library's first object chosen");
    ClickControl(library, "IDD_ITEM_LIST", "IDOK");
    Gone(library, "the library item dialog");
    Picture("library-inserted",
            "the object inserted at the top-left of the page, selected; the status bar says "
            "where");
    m_x.Key("Right Right Right Right Right Right Right Right Right Right Down Down Down Down Down");
    Picture("library-moved", "the object moved with the arrow keys; the status bar says where it went");
    const auto before = fs::last_write_time(project);
    m_x.Key("ctrl+s");
    {
        const auto end = std::chrono::steady_clock::now() + kWindowWait;
        while (fs::last_write_time(project) == before && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(200ms);
        std::this_thread::sleep_for(1s);
    }
    read = ReadProject(m_main, project);
    std::smatch item;
    ASSERT_TRUE(std::regex_search(read, item, std::regex("item \\S+ \\S* left=(-?\\d+) top=(-?\\d+)")))
        << read;
    EXPECT_GT(std::stoi(item[1]), 0) << read;
    EXPECT_GT(std::stoi(item[2]), 0) << read;
    EXPECT_TRUE(MainRunning()) << MainOutput();
    EXPECT_EQ(MainLog().find("The program was ended by"), std::string::npos) << MainLog();
}

TEST_F(PlantByHandTest, FileNewAfterARefusalAndTheMenuLeavesTheProgramRunning)
{
    ASSERT_NO_FATAL_FAILURE(StartMain());
    constexpr int kRounds = 4;
    for (int round = 0; round < kRounds; ++round)
    {
        SCOPED_TRACE("round " + std::to_string(round + 1));
        ASSERT_NO_FATAL_FAILURE(RefusedNewAndTheFileMenu(round));
        ASSERT_NO_FATAL_FAILURE(LogIn(round == 0));
        ASSERT_NO_FATAL_FAILURE(NewProject(round + 2, round == 0));
        // Logged out again for the next round: the log-in's "Nobody logged in".
        ASSERT_NO_FATAL_FAILURE(Menu("p", "l"));
        const std::string dialog = Window("^Log In$");
        ASSERT_FALSE(dialog.empty());
        ClickControl(dialog, "IDD_PASSWORD", "IDC_PASSWORD_LEVEL19");
        ClickControl(dialog, "IDD_PASSWORD", "IDOK");
        Gone(dialog, "the log-in dialog");
    }
    EXPECT_TRUE(MainRunning()) << MainOutput();
    EXPECT_EQ(MainLog().find("The program was ended by"), std::string::npos) << MainLog();
}
} // namespace

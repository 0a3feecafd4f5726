// The per-computer projects of the assignment dialog over a stand-in project that records what
// each write is given: what an application's objects collect (nested groups, script names,
// page switches followed to any depth, limit and master variables), how local and remote
// stations are written field by field, the folders, and the names that may not become one.
#include "tests/korvo/repository/ConfAssignFake.h"

#include "korvo/model/PMArchSimple.h"
#include "korvo/objects/KisRect.h"
#include "korvo/screens/OneItem.h"

#include "lang/Resource.h"

#include "platform/base/FileSystem.h"
#include "platform/base/Path.h"

#include "tests/support/EnglishLanguage.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace korvo::test
{
namespace
{
// A graphic object that names variables and may switch pages.
class NamingRect : public CKisRect
{
public:
    NamingRect(std::vector<std::string> names, std::string target = "")
        : m_names(std::move(names)), m_target(std::move(target))
    {}
    int GetVarCount() override { return static_cast<int>(m_names.size()); }
    const char* GetVarName(int index) override { return m_names[static_cast<std::size_t>(index)].c_str(); }
    BOOL IsPageSwitch() override { return !m_target.empty(); }
    const char* GetTargetName() override { return m_target.c_str(); }

private:
    std::vector<std::string> m_names;
    std::string m_target;
};

class ConfAssignGenerateTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        LoadEnglishLanguageLibrary();
        SetMessageBoxHook([this](const MessageBoxRequest& request) {
            messages.push_back(request.text.GetString());
            if (answers.empty())
                return MessageBoxDefaultResult(request.type);
            const int answer = answers.front();
            answers.pop_front();
            return answer;
        });
        folder = NewTestFolder();
    }
    void TearDown() override
    {
        if (dialog && dialog->GetSafeHwnd())
            dialog->DestroyWindow();
        dialog.reset();
        SetMessageBoxHook({});
    }

    COnePage* AddPage(const char* name, std::vector<NamingRect*> objects,
                      std::vector<NamingRect*> second = {})
    {
        auto* page = new COnePage;
        page->m_strName = name;
        auto* item = new COneItem;
        for (NamingRect* object : objects)
            item->AddObject(object);
        page->AddItem(item);
        if (!second.empty())
        {
            auto* run = new COneItem;
            for (NamingRect* object : second)
                run->AddObject(object);
            runItems.emplace_back(run);
            page->m_runObjects.Add(run);
        }
        project.pages.Add(page);
        project.AddObject('S', name);
        return page;
    }

    // Stations: Local (no home), Here (at PC1), Remote (OPC at PC2 and PC3), Dde (DDE at
    // PC2) and Bridge (another kind at PC2); pages P1 -> P2 -> P3 -> P1 by switches, P4 only
    // from P1's second list; an event on B1; math M.
    void BuildPlant()
    {
        project.pathName = "\\projects\\plant.KPR";
        CStation* local = project.AddStation("Local", {});
        CPMaker* l1 = ConfAssignFake::AddVariable(*local, "L1");
        l1->SetText(kHiName, "L2");
        l1->SetText(kValidPMakerName, "L3");
        l1->Flags.Dependent = 1;
        auto* archive = new CPMArchComplex;
        archive->MasterPmName = "L5";
        l1->SetArchive(archive);
        for (const char* name : {"L2", "L3", "L4", "L5", "L6", "Unused"})
            ConfAssignFake::AddVariable(*local, name);
        local->GetDbs(0)->BufferSize = 8;

        CStation* here = project.AddStation("Here", {"PC1"});
        ConfAssignFake::AddVariable(*here, "H1");
        SysDescription* description = here->GetDescription();
        description->SetVariantCount(3);
        const char* computers[] = {"PC1", "PC9", "PC1"};
        const BOOL nets[] = {TRUE, TRUE, FALSE};
        for (int v = 0; v < 3; ++v)
        {
            description->SetVariantText(SysDescription::kVariantComputer, v, computers[v]);
            description->SetVariantNet(v, nets[v]);
        }

        CStation* remote = project.AddStation("Remote", {"PC2", "PC3"}, 0);
        remote->SwitchAuto = 0;
        CPMaker* r1 = ConfAssignFake::AddVariable(*remote, "R1");
        r1->PMakerType = 0x81;
        r1->Flags.Readonly = 1;
        r1->Flags.Const = 1;
        r1->Flags.StoreOdbc = r1->Flags.StoreWithTime = r1->Flags.Compute = r1->Flags.SendToSys = 1;
        r1->Flags.FitValue = r1->Flags.CheckValid = 1;
        r1->DeadBand.SetLong(5);
        r1->SetText(kDDEItemName, "item");
        r1->SetText(kValidPMakerName, "R2"); // read-only constant elsewhere: not followed
        r1->SetText(kHiName, "R3");
        ConfAssignFake::AddVariable(*remote, "R2");
        ConfAssignFake::AddVariable(*remote, "R3");
        CStation* dde = project.AddStation("Dde", {"PC2"}, 1);
        ConfAssignFake::AddVariable(*dde, "D1")->PMakerType = 0x81;
        CStation* bridge = project.AddStation("Bridge", {"PC2"}, 2);
        ConfAssignFake::AddVariable(*bridge, "B1")->PMakerType = 0x81;
        CTypeObject* l1Tag = project.AddObject('T', "L1");
        CTypeObject* d1Tag = project.AddObject('T', "D1");

        AddPage("P1", {new NamingRect({}, "P2")}, {new NamingRect({"D1"}, "P4")});
        AddPage("P2", {new NamingRect({"H1"}, "P3"), new NamingRect({"D1"})});
        AddPage("P3", {new NamingRect({}, "P1")});
        AddPage("P4", {new NamingRect({"Unused"})});

        auto* event = new CErrorMessage;
        event->SetText(CErrorMessage::kTextKey, "Ev1");
        event->SetText(CErrorMessage::kTextName, "B1");
        project.events.Add(event);
        CTypeObject* ev = project.AddObject('E', "Ev1");

        math = static_cast<CConfMathObject*>(project.AddObject('M', "M"));
        math->m_strText = "y = L6,x; 7R1 = 1; // L4\n/* L4 */ z\x05 L4 header\n";
        CConfGroup* g3 = project.AddGroup("G3", {l1Tag});
        CConfGroup* g2 = project.AddGroup("G2", {g3, math});
        CConfGroup* g1 = project.AddGroup("G1", {g2});
        CObject* p1 = nullptr;
        project.screens.Lookup("P1", p1);
        entry = project.AddEntry("PC1", "App", {g1, static_cast<CTypeObject*>(p1), ev, d1Tag, math});
        project.computers.Add("PC1");
        project.computerIds.SetAt("PC1", reinterpret_cast<void*>(INT_PTR{4}));
    }

    ConfAssignTestDlg& Open()
    {
        dialog = std::make_unique<ConfAssignTestDlg>(project, "", nullptr);
        EXPECT_TRUE(dialog->Create(CConfAssignDlg::kTemplateId));
        return *dialog;
    }
    CString Folder() const { return SystemPath(folder); }
    static std::string Text(UINT id, const char* argument = nullptr)
    {
        CString text;
        if (argument)
            AfxFormatString1(text, id, argument);
        else
            text.LoadString(id);
        return text.GetString();
    }
    static std::vector<std::string> Sorted(std::vector<std::string> names)
    {
        std::sort(names.begin(), names.end());
        return names;
    }
    const ConfAssignFake::Written::Station* StationOf(const ConfAssignFake::Written& w, const char* name)
    {
        for (const auto& station : w.stations)
        {
            if (station.name == name)
                return &station;
        }
        return nullptr;
    }

    ConfAssignFake project;
    std::unique_ptr<ConfAssignTestDlg> dialog;
    std::vector<std::unique_ptr<COneItem>> runItems;
    std::vector<std::string> messages;
    std::deque<int> answers;
    std::string folder;
    CConfMathObject* math = nullptr;
    CDbsConfObject* entry = nullptr;
};

TEST_F(ConfAssignGenerateTest, AnEntryCollectsWhatItsObjectsNeed)
{
    BuildPlant();
    ConfAssignTestDlg& d = Open();
    ASSERT_TRUE(d.GenerateEntry(*d.m_entries[0], Folder()));
    ASSERT_EQ(project.written.size(), 1u);
    const ConfAssignFake::Written& w = project.written[0];
    EXPECT_EQ(w.path, std::string(Folder().GetString()) + "\\plant\\PC1\\App\\plant.KPR");
    EXPECT_TRUE(std::filesystem::is_directory(folder + "/plant/PC1/App"));
    // Switches are followed to any depth, each page once; the second list's are not.
    EXPECT_EQ(Sorted(w.pages), (std::vector<std::string>{"P1", "P2", "P3"}));
    EXPECT_EQ(w.events, std::vector<std::string>{"Ev1"});
    // The math reached twice (in a group and directly) is written once.
    EXPECT_EQ(w.script, std::string(math->m_strText.GetString()) + "\n");
    EXPECT_EQ(w.computerId, 4);
    std::vector<std::string> variables;
    for (const auto& station : w.stations)
        variables.insert(variables.end(), station.variableNames.begin(), station.variableNames.end());
    // L1 through the nested groups with its limit, validity and master variables; L6 before a
    // comma and R1 after digits in the script (L4 only in comments and a header line); H1 and
    // D1 (twice referenced, once written) on the pages; B1 by the event; R3 as R1's limit,
    // but not R1's validity variable R2 (read-only constant of another computer).
    EXPECT_EQ(Sorted(variables),
              (std::vector<std::string>{"B1", "D1", "H1", "L1", "L2", "L3", "L5", "L6", "R1", "R3"}));
}

TEST_F(ConfAssignGenerateTest, StationsOfOtherComputersBecomeLinksToTheirOwnServer)
{
    BuildPlant();
    ConfAssignTestDlg& d = Open();
    // The variables as written, looked at while the write runs.
    struct Seen
    {
        BYTE type = 0;
        bool storeOdbc = false, storeWithTime = false, compute = false, sendToSys = false, fitValue = false,
             checkValid = false;
        LONG deadBand = 0;
        std::string item;
    };
    std::map<std::string, Seen> seen;
    project.onWrite = [&](ConfAssignSelection& selection) {
        for (int s = 0; s < selection.stations.GetSize(); ++s)
        {
            auto* station = static_cast<CStation*>(selection.stations[s]);
            for (int b = 0; b < station->GetDbsCount(); ++b)
            {
                for (int v = 0; v < station->GetDbs(b)->GetVariableCount(); ++v)
                {
                    const CPMakerConf* x = station->GetDbs(b)->GetVariable(v);
                    seen[x->GetNameText()] = Seen{x->PMakerType,
                                                  x->Flags.StoreOdbc != 0,
                                                  x->Flags.StoreWithTime != 0,
                                                  x->Flags.Compute != 0,
                                                  x->Flags.SendToSys != 0,
                                                  x->Flags.FitValue != 0,
                                                  x->Flags.CheckValid != 0,
                                                  x->DeadBand.Long(),
                                                  x->GetText(kDDEItemName)};
                }
            }
        }
    };
    ASSERT_TRUE(d.GenerateEntry(*d.m_entries[0], Folder()));
    const ConfAssignFake::Written& w = project.written[0];
    const struct
    {
        const char* station;
        int kind;
        const char* server;
        std::vector<std::string> variants; // name|server|share|topic|computer|net
    } cases[] = {
        // Local ones keep their connection; VariantNet is recomputed where it was set.
        {"Local", SysDescription::kProcessMemory, "_Memory", {"_Memory|||||0"}},
        {"Here", SysDescription::kProcessMemory, "_Memory", {"_Memory||||PC1|0", "||||PC9|1", "||||PC1|0"}},
        {"Remote",
         SysDescription::kOpcServer,
         " _OPC_Korvo",
         {"PC2|HALM.OPC_Korvo.1|||PC2|1", "PC3|HALM.OPC_Korvo.1|||PC3|1"}},
        {"Dde", SysDescription::kDdeServer, " _DDE_Korvo", {"PC2|Korvo|Korvo|Parameter|PC2|1"}},
        {"Bridge", SysDescription::kBlockServer, "", {"PC2||||PC2|1"}},
    };
    for (const auto& c : cases)
    {
        const auto* station = StationOf(w, c.station);
        ASSERT_NE(station, nullptr) << c.station;
        EXPECT_EQ(station->kind, c.kind) << c.station;
        EXPECT_EQ(station->server, c.server) << c.station;
        EXPECT_EQ(station->variants, c.variants) << c.station;
        EXPECT_EQ(station->homes, 0) << c.station;
        EXPECT_EQ(station->blocks, std::vector<std::string>{"B"}) << c.station;
    }
    EXPECT_EQ(StationOf(w, "Remote")->switchAuto, 0);

    // Remote variables read through the link: OPC 127, DDE 128, another kind keeps its type;
    // storing, computing, sending, the dead band and the DDE item go; read-only constants
    // lose fitting and the validity check.
    EXPECT_EQ(seen["R1"].type, 127);
    EXPECT_EQ(seen["D1"].type, 128);
    EXPECT_EQ(seen["B1"].type, 0x81);
    const Seen& r1 = seen["R1"];
    EXPECT_FALSE(r1.storeOdbc || r1.storeWithTime || r1.compute || r1.sendToSys || r1.fitValue ||
                 r1.checkValid);
    EXPECT_EQ(r1.deadBand, 0);
    EXPECT_EQ(r1.item, "");
    // The project's own variable is untouched.
    CPMakerConf* own = static_cast<CStation*>(project.stations[2])->GetDbs(0)->GetVariable(0);
    EXPECT_EQ(own->PMakerType, 0x81);
    EXPECT_EQ(own->DeadBand.Long(), 5);
    EXPECT_EQ(std::string(own->GetText(kDDEItemName)), "item");

    // Written for PC2, the same stations are local there (or remote to PC3 only).
    entry->m_strComputer = "PC2";
    dialog.reset();
    ConfAssignTestDlg& again = Open();
    ASSERT_TRUE(again.GenerateEntry(*again.m_entries[0], Folder()));
    const ConfAssignFake::Written& w2 = project.written[1];
    EXPECT_EQ(StationOf(w2, "Remote")->kind, SysDescription::kProcessMemory); // local: its own connection
    EXPECT_EQ(StationOf(w2, "Here")->kind, SysDescription::kOpcServer);       // now remote
    EXPECT_EQ(StationOf(w2, "Here")->variants, std::vector<std::string>{"PC1|HALM.OPC_Korvo.1|||PC1|1"});
}

TEST_F(ConfAssignGenerateTest, NamesThatCannotBeFoldersAreRefused)
{
    BuildPlant();
    const struct
    {
        const char* project; // the gateway's project name; empty: the file's name
        const char* computer;
        const char* application;
    } cases[] = {
        {"..", "PC1", "App"}, {"", "..", "App"},   {"", "PC1", "."},          {"", "PC1", "a/b"},
        {"", "PC1", "a\\b"},  {"", "A\tB", "App"}, {"x/../..", "PC1", "App"}, {"", "", "App"},
    };
    for (const auto& c : cases)
    {
        if (*c.project)
        {
            project.fromDatabase = TRUE;
            project.gateway = std::make_unique<CConfDatabase>();
            project.gateway->projectName = c.project;
            project.gateway->rights = CConfDatabase::kRightAll;
        }
        else
            project.gateway.reset();
        entry->m_strComputer = c.computer;
        entry->m_strApplication = c.application;
        ConfAssignTestDlg& d = Open();
        messages.clear();
        EXPECT_FALSE(d.GenerateEntry(*d.m_entries[0], Folder())) << c.computer << " " << c.application;
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].rfind(Text(30626, "X").substr(0, 10), 0), 0u) << messages[0];
        d.DestroyWindow();
    }
    EXPECT_TRUE(project.written.empty());
    // Nothing was made outside the chosen folder.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(folder).parent_path() / "App"));
}

TEST_F(ConfAssignGenerateTest, EntriesWriteByTheirSelectionAndAskForMissingIdentifiers)
{
    BuildPlant();
    project.AddEntry("PC2", "App", {});
    project.AddEntry("PC2", "Lab", {});
    project.AddEntry("PC3", "", {}); // a computer without an application writes nothing
    project.computers.Add("PC2");
    project.computers.Add("PC3");
    ConfAssignTestDlg& d = Open();
    auto paths = [&] {
        std::vector<std::string> result;
        for (const auto& w : project.written)
            result.push_back(w.path.substr(std::string(Folder().GetString()).size()));
        project.written.clear();
        return Sorted(result);
    };
    d.GenerateAll(Folder());
    EXPECT_EQ(paths(),
              (std::vector<std::string>{"\\plant\\PC1\\App\\plant.KPR", "\\plant\\PC2\\App\\plant.KPR",
                                        "\\plant\\PC2\\Lab\\plant.KPR"}));
    d.GenerateComputer("PC2", Folder());
    EXPECT_EQ(paths(),
              (std::vector<std::string>{"\\plant\\PC2\\App\\plant.KPR", "\\plant\\PC2\\Lab\\plant.KPR"}));
    d.GenerateApplication("App", "PC2", Folder());
    EXPECT_EQ(paths(), (std::vector<std::string>{"\\plant\\PC2\\App\\plant.KPR"}));
    EXPECT_FALSE(d.GenerateEntry(*d.m_entries[3], Folder()));

    // The button: by the left item, into the chosen folder without its trailing backslashes.
    d.chosenFolder = std::string(Folder().GetString()) + "\\\\";
    HTREEITEM root = d.m_left.GetRootItem();
    HTREEITEM pc2 = d.m_left.GetNextSiblingItem(d.m_left.GetChildItem(root));
    d.m_left.SelectItem(pc2);
    if (d.m_leftItem != pc2)
        d.OnLeftSelect(pc2);
    d.OnGenerate();
    EXPECT_EQ(paths(),
              (std::vector<std::string>{"\\plant\\PC2\\App\\plant.KPR", "\\plant\\PC2\\Lab\\plant.KPR"}));
    d.chosenFolder.clear(); // Cancel in the chooser
    d.OnGenerate();
    EXPECT_EQ(paths(), std::vector<std::string>{});

    // A variable without an identifier asks; No leaves the entry unwritten.
    static_cast<CStation*>(project.stations[0])->GetDbs(0)->GetVariable(0)->PMakerID = 0;
    answers = {IDNO};
    EXPECT_FALSE(d.GenerateEntry(*d.m_entries[0], Folder()));
    EXPECT_EQ(messages.back(), Text(30020));
    answers = {IDYES};
    EXPECT_TRUE(d.GenerateEntry(*d.m_entries[0], Folder()));
    EXPECT_EQ(project.written.size(), 1u);

    // A folder that cannot be made is told, not ignored.
    WriteText(folder + "/file", "x");
    messages.clear();
    EXPECT_FALSE(d.GenerateEntry(*d.m_entries[0], SystemPath(folder + "/file")));
    EXPECT_EQ(messages.size(), 1u);
}
} // namespace
} // namespace korvo::test

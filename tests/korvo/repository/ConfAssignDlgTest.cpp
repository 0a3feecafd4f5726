// The assignment dialog over a stand-in project: the working copy it makes, the views and the
// buttons each selection allows, every operation of its buttons and keys on the copy and the
// trees (positions of members included), the names and recycle bins of groups and maths, and
// what Save and Cancel leave in the project.
#include "tests/korvo/repository/ConfAssignFake.h"

#include "lang/Resource.h"

#include "platform/ui/ControlMessages.h"
#include "platform/ui/StandardIds.h"
#include "platform/ui/VirtualKeys.h"

#include "korvo/util/EnterString.h"

#include "tests/support/EnglishLanguage.h"
#include "tests/support/ModalSteps.h"
#include "tests/support/Screenshot.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace korvo::test
{
namespace
{
using Kind = CConfAssignDlg::Kind;

class ConfAssignDlgTest : public ::testing::Test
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
        SetMessageBeepHook([this](UINT) { ++beeps; });
    }
    void TearDown() override
    {
        if (dialog && dialog->GetSafeHwnd())
            dialog->DestroyWindow();
        dialog.reset();
        SetMessageBoxHook({});
        SetMessageBeepHook({});
    }

    // A plant: computers PC1 (applications Ops, Eng) and PC2 (Ops); groups Top (holding Mid,
    // T1), Mid (holding T2), Solo; tags T1, T2, T3; event E1; math M1; screen S1.
    void BuildPlant()
    {
        t1 = project.AddObject('T', "T1", 11);
        t2 = project.AddObject('T', "T2", 12);
        t3 = project.AddObject('T', "T3", 13);
        e1 = project.AddObject('E', "E1", 21);
        m1 = project.AddObject('M', "M1", 31);
        static_cast<CConfMathObject*>(m1)->m_strText = "x = T1;";
        s1 = project.AddObject('S', "S1", 41);
        mid = project.AddGroup("Mid", {t2}, 51);
        top = project.AddGroup("Top", {mid, t1}, 52);
        solo = project.AddGroup("Solo", {}, 53);
        project.computers.Add("pc1");
        project.computers.Add("PC2");
        project.AddEntry("pc1", "Ops", {t1, top, s1});
        project.AddEntry("PC1", "Eng", {m1});
        project.AddEntry("PC2", "Ops", {e1});
        project.AddApplication("Ops", "operator station");
        project.AddApplication("Eng");
    }

    ConfAssignTestDlg& Open()
    {
        dialog = std::make_unique<ConfAssignTestDlg>(project, "", nullptr);
        EXPECT_TRUE(dialog->Create(CConfAssignDlg::kTemplateId));
        return *dialog;
    }

    static BYTE KindOf(CTreeCtrl& tree, HTREEITEM item)
    {
        int image = 0;
        int selected = 0;
        tree.GetItemImage(item, image, selected);
        return static_cast<BYTE>(image);
    }

    // The tree as text: "text:kind" with "@position" for members, children in braces.
    static std::string Dump(CTreeCtrl& tree, HTREEITEM parent = TVI_ROOT)
    {
        std::string text;
        const BYTE parentKind = parent == TVI_ROOT ? 0xFF : KindOf(tree, parent);
        for (HTREEITEM item = tree.GetChildItem(parent); item; item = tree.GetNextSiblingItem(item))
        {
            if (!text.empty())
                text += ",";
            const BYTE kind = KindOf(tree, item);
            text += std::string(tree.GetItemText(item).GetString()) + ":" + std::to_string(kind);
            if (kind >= Kind::kGroup && kind <= Kind::kTag &&
                (parentKind == Kind::kApplication || parentKind == Kind::kGroup))
                text += "@" + std::to_string(tree.GetItemData(item));
            if (tree.GetChildItem(item))
                text += "{" + Dump(tree, item) + "}";
        }
        return text;
    }

    // The item at a path of texts ("PC1/Ops/Top").
    static HTREEITEM Find(CTreeCtrl& tree, const std::string& path)
    {
        HTREEITEM parent = TVI_ROOT;
        std::size_t start = 0;
        while (start <= path.size())
        {
            std::size_t end = path.find('/', start);
            if (end == std::string::npos)
                end = path.size();
            const std::string part = path.substr(start, end - start);
            HTREEITEM found = nullptr;
            for (HTREEITEM item = tree.GetChildItem(parent); item && !found;
                 item = tree.GetNextSiblingItem(item))
            {
                if (tree.GetItemText(item) == part.c_str())
                    found = item;
            }
            if (!found)
                return nullptr;
            parent = found;
            start = end + 1;
        }
        return parent;
    }

    void SelectLeft(const std::string& path)
    {
        HTREEITEM item = Find(dialog->m_left, path);
        ASSERT_NE(item, nullptr) << path;
        dialog->m_left.SelectItem(item);
        if (dialog->m_leftItem != item)
            dialog->OnLeftSelect(item);
    }
    void SelectRight(const std::string& text)
    {
        HTREEITEM item = Find(dialog->m_right, text);
        ASSERT_NE(item, nullptr) << text;
        dialog->m_right.SelectItem(item);
        if (dialog->m_rightItem != item)
            dialog->OnRightSelect(item);
    }
    std::string Buttons()
    {
        std::string text;
        for (int id : {CConfAssignDlg::kGenerateId, CConfAssignDlg::kNewId, CConfAssignDlg::kDeleteId,
                       CConfAssignDlg::kRenameId})
            text += dialog->GetDlgItem(id)->IsWindowEnabled() ? "1" : "0";
        return text;
    }
    static std::string Text(UINT id, const char* argument = nullptr)
    {
        CString text;
        if (argument)
            AfxFormatString1(text, id, argument);
        else
            text.LoadString(id);
        return text.GetString();
    }
    static std::vector<std::string> Names(const CTypedPtrArray<CObArray, CTypeObject*>& list)
    {
        std::vector<std::string> names;
        for (int i = 0; i < list.GetSize(); ++i)
            names.push_back(list[i]->m_strName.GetString());
        return names;
    }
    CConfGroup* Group(const char* name)
    {
        void* value = nullptr;
        return dialog->m_groups.Lookup(name, value) ? static_cast<CConfGroup*>(value) : nullptr;
    }
    void BindToDatabase(BYTE rights)
    {
        project.fromDatabase = TRUE;
        project.gateway = std::make_unique<CConfDatabase>();
        project.gateway->projectName = "Plant";
        project.gateway->rights = rights;
    }

    ConfAssignFake project;
    std::unique_ptr<ConfAssignTestDlg> dialog;
    std::vector<std::string> messages;
    std::deque<int> answers;
    int beeps = 0;
    CTypeObject *t1 = nullptr, *t2 = nullptr, *t3 = nullptr, *e1 = nullptr, *m1 = nullptr, *s1 = nullptr;
    CConfGroup *mid = nullptr, *top = nullptr, *solo = nullptr;
};

TEST_F(ConfAssignDlgTest, OpeningCopiesTheRegistryAndUpperCasesComputers)
{
    BuildPlant();
    // A stale member (no registry object of its name) is left out of the copy.
    CTypeObject stale("Gone", 'T', 99);
    solo->m_members.Add(&stale);
    // A bin holds a record and a whole math.
    auto* record = new CConfGroup;
    record->m_strName = "Old";
    record->m_nId = 7;
    record->SetDataMissing(TRUE);
    project.groupBin.Add(record);
    auto* whole = new CConfMathObject;
    whole->m_strName = "Kept";
    whole->m_strText = "y = 1;";
    project.mathBin.Add(whole);

    ConfAssignTestDlg& d = Open();
    solo->m_members.RemoveAll();

    EXPECT_EQ(project.computers[0], "PC1"); // the project's own list too
    CConfGroup* topCopy = Group("Top");
    ASSERT_NE(topCopy, nullptr);
    EXPECT_NE(topCopy, top);
    EXPECT_EQ(topCopy->m_nId, 52u);
    ASSERT_EQ(topCopy->m_members.GetSize(), 2);
    EXPECT_EQ(topCopy->m_members[0], Group("Mid")); // resolved among the copies
    EXPECT_EQ(Group("Solo")->m_members.GetSize(), 0);
    ASSERT_EQ(d.m_entries.GetSize(), 3);
    EXPECT_EQ(d.m_entries[0]->m_strComputer, "PC1");
    EXPECT_EQ(d.m_entries[0]->m_objects[1], topCopy);
    ASSERT_EQ(d.m_groupBin.GetSize(), 1);
    EXPECT_TRUE(static_cast<CTypeObject*>(d.m_groupBin[0])->IsDataMissing()); // a record stays a record
    ASSERT_EQ(d.m_mathBin.GetSize(), 1);
    EXPECT_EQ(static_cast<CConfMathObject*>(d.m_mathBin[0])->m_strText, "y = 1;");
    EXPECT_EQ(d.m_connection, "\\projects\\plant"); // the path up to its first "."

    EXPECT_EQ(Dump(d.m_left), "\\projects\\plant:0{PC1:2{Eng:3{M1:7@0},Ops:3{T1:9@0,Top:5@1,S1:6@2}},"
                              "PC2:2{Ops:3{E1:8@0}}}");
    EXPECT_EQ(Dump(d.m_right), "PC1:2,PC2:2");
    EXPECT_EQ(d.m_leftKind, Kind::kProject);
    EXPECT_TRUE(d.GetDlgItem(CConfAssignDlg::kSaveId)->IsWindowEnabled());
    EXPECT_FALSE(d.GetDlgItem(CConfAssignDlg::kCommentId)->IsWindowEnabled());
    SaveScreenshot(d.m_hWnd, "conf_assign_computers.png");

    d.SetView(CConfAssignDlg::kGroupsView);
    EXPECT_EQ(Dump(d.m_left), "Groups:4{Mid:5{T2:9@0},Solo:5,Top:5{Mid:5@0,T1:9@1}}");
    // Type letter first, then name: E, G, M, S, T.
    EXPECT_EQ(Dump(d.m_right), "E1:8,Mid:5,Solo:5,Top:5,M1:7,S1:6,T1:9,T2:9,T3:9");
    SaveScreenshot(d.m_hWnd, "conf_assign_groups.png");
    d.SetView(CConfAssignDlg::kMathsView);
    EXPECT_EQ(Dump(d.m_left), "Maths:10{M1:7}");
    EXPECT_EQ(Dump(d.m_right), "");
    EXPECT_EQ(d.m_rightKind, Kind::kNoKind);
    SaveScreenshot(d.m_hWnd, "conf_assign_maths.png");
}

TEST_F(ConfAssignDlgTest, RightsComeFromTheGatewaysLockBits)
{
    const struct
    {
        bool gateway;
        BYTE rights;
        BOOL applications, groups, maths;
        bool save;
    } cases[] = {
        {false, 0, TRUE, TRUE, TRUE, true},
        {true, 0, FALSE, FALSE, FALSE, false},
        {true, CConfDatabase::kRightGroups, TRUE, TRUE, FALSE, true},
        {true, CConfDatabase::kRightMaths, FALSE, FALSE, TRUE, true},
        {true, CConfDatabase::kRightTags | CConfDatabase::kRightScreens, FALSE, FALSE, FALSE, false},
        {true, CConfDatabase::kRightAll, TRUE, TRUE, TRUE, true},
    };
    for (const auto& c : cases)
    {
        if (c.gateway)
            BindToDatabase(c.rights);
        else
            project.gateway.reset();
        ConfAssignTestDlg& d = Open();
        const std::string label = std::to_string(c.gateway) + "/" + std::to_string(c.rights);
        EXPECT_EQ(d.m_rightApplications, c.applications) << label;
        EXPECT_EQ(d.m_rightGroups, c.groups) << label;
        EXPECT_EQ(d.m_rightMaths, c.maths) << label;
        EXPECT_EQ(d.GetDlgItem(CConfAssignDlg::kSaveId)->IsWindowEnabled() != FALSE, c.save) << label;
        EXPECT_EQ(d.m_connection, c.gateway ? "Plant" : "\\projects\\plant") << label;
        d.DestroyWindow();
    }
}

TEST_F(ConfAssignDlgTest, ButtonsFollowTheLeftKindAndTheRights)
{
    BuildPlant();
    // generate, new, delete, rename
    const struct
    {
        int view;
        const char* item;
        const char* allRights;
        const char* noRights;
    } cases[] = {
        {CConfAssignDlg::kComputersView, "ROOT", "1100", "1000"},
        {CConfAssignDlg::kComputersView, "ROOT/PC1", "1111", "1000"},
        {CConfAssignDlg::kComputersView, "ROOT/PC1/Ops", "1011", "1000"},
        {CConfAssignDlg::kComputersView, "ROOT/PC1/Ops/Top", "0010", "0000"},
        {CConfAssignDlg::kComputersView, "ROOT/PC1/Ops/T1", "0010", "0000"},
        {CConfAssignDlg::kComputersView, "ROOT/PC1/Ops/S1", "0010", "0000"},
        {CConfAssignDlg::kComputersView, "ROOT/PC2/Ops/E1", "0010", "0000"},
        {CConfAssignDlg::kComputersView, "ROOT/PC1/Eng/M1", "0010", "0000"}, // rename only in maths
        {CConfAssignDlg::kGroupsView, "Groups", "0100", "0000"},
        {CConfAssignDlg::kGroupsView, "Groups/Top", "0011", "0000"},
        {CConfAssignDlg::kGroupsView, "Groups/Top/Mid", "0011", "0000"},
        {CConfAssignDlg::kMathsView, "Maths", "0100", "0000"},
        {CConfAssignDlg::kMathsView, "Maths/M1", "0011", "0000"},
    };
    for (bool rights : {true, false})
    {
        if (!rights)
            BindToDatabase(0);
        ConfAssignTestDlg& d = Open();
        for (const auto& c : cases)
        {
            d.SetView(c.view);
            std::string item = c.item;
            if (item.rfind("ROOT", 0) == 0)
                item = std::string(rights ? "\\projects\\plant" : "Plant") + item.substr(4);
            SelectLeft(item);
            EXPECT_EQ(Buttons(), rights ? c.allRights : c.noRights) << c.item << (rights ? " all" : " none");
        }
        d.DestroyWindow();
    }
}

TEST_F(ConfAssignDlgTest, AddingObjectsRefusesCyclesAndDuplicates)
{
    BuildPlant();
    ConfAssignTestDlg& d = Open();
    d.SetView(CConfAssignDlg::kGroupsView);
    const struct
    {
        const char* target; // left item
        const char* object; // right item
        bool added;
    } cases[] = {
        {"Groups/Mid", "Mid", false},    // itself
        {"Groups/Mid", "Top", false},    // Top holds Mid
        {"Groups/Mid/T2", "Top", false}, // through a member: the member's group is the target
        {"Groups/Mid", "T2", false},     // already there
        {"Groups/Mid", "T3", true},      {"Groups/Top", "Solo", true},
        {"Groups/Solo", "Top", false}, // Top now holds Solo
        {"Groups/Mid", "E1", true},
    };
    for (const auto& c : cases)
    {
        const int beepsBefore = beeps;
        SelectLeft(c.target);
        SelectRight(c.object);
        d.OnRightKey(VK_INSERT);
        EXPECT_EQ(beeps == beepsBefore, c.added) << c.target << " + " << c.object;
    }
    EXPECT_EQ(Names(Group("Mid")->m_members), (std::vector<std::string>{"T2", "T3", "E1"}));
    EXPECT_EQ(Names(Group("Top")->m_members), (std::vector<std::string>{"Mid", "T1", "Solo"}));
    EXPECT_EQ(Dump(d.m_left, Find(d.m_left, "Groups/Mid")), "T2:9@0,T3:9@1,E1:8@2");

    // In the computers view the target is the application; the maths view takes nothing.
    d.SetView(CConfAssignDlg::kComputersView);
    SelectLeft("\\projects\\plant/PC2/Ops/E1");
    d.SetView(CConfAssignDlg::kGroupsView);
    d.SetView(CConfAssignDlg::kComputersView);
    SelectLeft("\\projects\\plant/PC2/Ops");
    SelectRight("S1");
    d.OnRightInsert();
    EXPECT_EQ(Names(d.m_entries[2]->m_objects), (std::vector<std::string>{"E1", "S1"}));
    EXPECT_EQ(Dump(d.m_left, Find(d.m_left, "\\projects\\plant/PC2/Ops")), "E1:8@0,S1:6@1");
}

TEST_F(ConfAssignDlgTest, RemovingAndMovingMembersKeepPositionsRight)
{
    BuildPlant();
    project.AddGroup("Three", {t1, t2, t3});
    ConfAssignTestDlg& d = Open();
    d.SetView(CConfAssignDlg::kGroupsView);
    // Removing the first of three and then the last leaves the middle one at position 0.
    SelectLeft("Groups/Three/T1");
    d.OnDelete();
    EXPECT_EQ(Dump(d.m_left, Find(d.m_left, "Groups/Three")), "T2:9@0,T3:9@1");
    SelectLeft("Groups/Three/T3");
    d.OnLeftKey(VK_DELETE, FALSE);
    EXPECT_EQ(Dump(d.m_left, Find(d.m_left, "Groups/Three")), "T2:9@0");
    EXPECT_EQ(Names(Group("Three")->m_members), (std::vector<std::string>{"T2"}));

    // Alt+Down and Alt+Up move a member in the tree and in the list.
    SelectLeft("Groups/Top/Mid");
    d.OnLeftKey(VK_DOWN, TRUE);
    EXPECT_EQ(Dump(d.m_left, Find(d.m_left, "Groups/Top")), "T1:9@0,Mid:5@1");
    EXPECT_EQ(Names(Group("Top")->m_members), (std::vector<std::string>{"T1", "Mid"}));
    EXPECT_EQ(d.m_left.GetItemText(d.m_left.GetSelectedItem()), "Mid");
    d.OnLeftKey(VK_DOWN, TRUE); // no next sibling: nothing
    d.OnLeftKey(VK_UP, TRUE);
    EXPECT_EQ(Names(Group("Top")->m_members), (std::vector<std::string>{"Mid", "T1"}));
    // Top-level groups are no members.
    SelectLeft("Groups/Solo");
    const int beepsBefore = beeps;
    d.MoveMember(FALSE);
    EXPECT_EQ(beeps, beepsBefore + 1);

    // In the computers view the list is the application's.
    d.SetView(CConfAssignDlg::kComputersView);
    SelectLeft("\\projects\\plant/PC1/Ops/S1");
    d.OnLeftKey(VK_UP, TRUE);
    EXPECT_EQ(Names(d.m_entries[0]->m_objects), (std::vector<std::string>{"T1", "S1", "Top"}));
    SelectLeft("\\projects\\plant/PC1/Ops/T1");
    d.OnDelete();
    EXPECT_EQ(Dump(d.m_left, Find(d.m_left, "\\projects\\plant/PC1/Ops")), "S1:6@0,Top:5@1");
}

TEST_F(ConfAssignDlgTest, ComputersAndApplicationsAreMadeAssignedAndDeleted)
{
    BuildPlant();
    ConfAssignTestDlg& d = Open();

    // New computers: refused names, then one in upper case.
    SelectLeft("\\projects\\plant");
    d.names = {"new pc", "a\\b", "..", "pc1", "pc3"};
    d.OnNew();
    EXPECT_EQ(messages, (std::vector<std::string>{Text(30535), Text(30535), Text(30535), Text(30550)}));
    EXPECT_EQ(d.asked, (std::vector<UINT>(5, 30536)));
    EXPECT_EQ(Dump(d.m_right), "PC1:2,PC2:2,PC3:2");

    // A new application on it, with a record of its own; an existing one on this computer is
    // asked again.
    SelectLeft("\\projects\\plant/PC3");
    messages.clear();
    d.names = {"Lab"};
    d.OnNew();
    d.names = {"Lab", "x/y", "Ops"};
    d.OnNew();
    EXPECT_EQ(messages, (std::vector<std::string>{Text(30549), Text(30535)}));
    EXPECT_EQ(Dump(d.m_left, Find(d.m_left, "\\projects\\plant/PC3")), "Lab:3,Ops:3");
    EXPECT_EQ(d.m_applications.GetSize(), 3);
    EXPECT_EQ(Dump(d.m_right), "Eng:3,Lab:3,Ops:3");

    // The comment field shows and takes the selected application's comment.
    SelectRight("Ops");
    EXPECT_EQ(d.m_comment, "operator station");
    EXPECT_TRUE(d.GetDlgItem(CConfAssignDlg::kCommentId)->IsWindowEnabled());
    d.SetDlgItemText(CConfAssignDlg::kCommentId, "panel");
    d.SendMessage(WM_COMMAND, MAKEWPARAM(CConfAssignDlg::kCommentId, EN_KILLFOCUS),
                  reinterpret_cast<LPARAM>(d.GetDlgItem(CConfAssignDlg::kCommentId)->m_hWnd));
    EXPECT_EQ(d.m_applications[0]->m_strComment, "panel");

    // Assigning an application twice is refused.
    SelectLeft("\\projects\\plant/PC2");
    SelectRight("Ops");
    const int beepsBefore = beeps;
    d.OnRightInsert();
    EXPECT_EQ(beeps, beepsBefore + 1);
    SelectRight("Eng");
    d.OnRightInsert();
    EXPECT_EQ(Dump(d.m_left, Find(d.m_left, "\\projects\\plant/PC2")), "Eng:3,Ops:3{E1:8@0}");

    // A computer removed from the left tree stays known (kind 1) and can be assigned again.
    SelectLeft("\\projects\\plant/PC2");
    d.OnDelete();
    EXPECT_EQ(Dump(d.m_right), "PC1:2,PC2:1,PC3:2");
    SelectLeft("\\projects\\plant");
    SelectRight("PC2");
    d.OnRightInsert();
    EXPECT_EQ(Dump(d.m_right), "PC1:2,PC2:2,PC3:2");
    EXPECT_NE(Find(d.m_left, "\\projects\\plant/PC2"), nullptr);
    // Deleting it in the right tree removes it for good.
    SelectRight("PC2");
    d.OnRightKey(VK_DELETE);
    EXPECT_EQ(Dump(d.m_right), "PC1:2,PC3:2");
    EXPECT_EQ(Find(d.m_left, "\\projects\\plant/PC2"), nullptr);

    // Deleting an application removes its record, its entries and its items.
    SelectLeft("\\projects\\plant/PC1");
    SelectRight("Ops");
    d.OnRightDelete();
    EXPECT_EQ(Dump(d.m_right), "Eng:3,Lab:3");
    EXPECT_EQ(Dump(d.m_left, Find(d.m_left, "\\projects\\plant")), "PC1:2{Eng:3{M1:7@0}},PC3:2{Lab:3}");
    // And the first entry of an application item on the left.
    SelectLeft("\\projects\\plant/PC3/Lab");
    d.OnDelete();
    EXPECT_EQ(Dump(d.m_left, Find(d.m_left, "\\projects\\plant")), "PC1:2{Eng:3{M1:7@0}},PC3:2");
}

TEST_F(ConfAssignDlgTest, StationsReferringToAComputerFollowItOnlyWithTheTagLock)
{
    BuildPlant();
    CStation* station = project.AddStation("Plc", {"PC2"});
    station->CompBridge = "pc2";
    station->GetDescription()->SetVariantText(SysDescription::kVariantComputer, 0, "PC2");

    // Bound to the database without the tags: refused with the message, nothing deleted.
    BindToDatabase(CConfDatabase::kRightGroups);
    ConfAssignTestDlg& d = Open();
    SelectRight("PC2");
    d.OnRightDelete();
    EXPECT_EQ(messages, (std::vector<std::string>{Text(30622, "PC2")}));
    EXPECT_EQ(Dump(d.m_right), "PC1:2,PC2:2");
    EXPECT_EQ(station->CompHome[0], "PC2");
    // A rename is refused the same way, the item's text included.
    HTREEITEM item = Find(d.m_right, "PC2");
    d.EndLabelEdit(TRUE, item, "pc9");
    EXPECT_EQ(d.m_right.GetItemText(item), "PC2");
    EXPECT_EQ(d.m_entries[2]->m_strComputer, "PC2");
    d.DestroyWindow();

    // With the tags the stations follow a rename, and a deletion empties their references.
    BindToDatabase(CConfDatabase::kRightGroups | CConfDatabase::kRightTags);
    messages.clear();
    Open();
    item = Find(dialog->m_right, "PC2");
    dialog->EndLabelEdit(TRUE, item, "pc9");
    EXPECT_EQ(messages, std::vector<std::string>{});
    EXPECT_EQ(Dump(dialog->m_right), "PC1:2,PC9:2");
    EXPECT_EQ(station->CompHome[0], "PC9");
    EXPECT_EQ(station->CompBridge, "PC9");
    EXPECT_EQ(station->GetDescription()->GetVariantText(SysDescription::kVariantComputer, 0), "PC9");
    EXPECT_NE(Find(dialog->m_left, "Plant/PC9/Ops"), nullptr);
    SelectRight("PC9");
    dialog->OnRightDelete();
    EXPECT_EQ(station->CompHome.GetSize(), 1);
    EXPECT_EQ(station->CompHome[0], "");
    EXPECT_EQ(station->CompBridge, "");
}

TEST_F(ConfAssignDlgTest, CancelLeavesTheProjectAndSaveHandsTheCopyOver)
{
    BuildPlant();
    {
        ConfAssignTestDlg& d = Open();
        d.SetView(CConfAssignDlg::kGroupsView);
        SelectLeft("Groups/Top/T1");
        d.OnDelete();
        d.SendMessage(WM_COMMAND, IDCANCEL, 0);
        d.DestroyWindow();
    }
    dialog.reset();
    EXPECT_EQ(Names(top->m_members), (std::vector<std::string>{"Mid", "T1"}));
    EXPECT_EQ(project.entries.GetSize(), 3);
    EXPECT_EQ(project.computers[0], "PC1"); // upper case is the one change

    ConfAssignTestDlg& d = Open();
    SelectLeft("\\projects\\plant");
    d.names = {"idle"};
    d.OnNew(); // a computer without an application
    d.SetView(CConfAssignDlg::kGroupsView);
    SelectLeft("Groups/Top/T1");
    d.OnDelete();
    d.OnSave();
    // The entry of IDLE is dropped, its name kept; the registry is the dialog's.
    ASSERT_EQ(project.computers.GetSize(), 3);
    EXPECT_EQ(project.computers[0], "IDLE");
    ASSERT_EQ(project.entries.GetSize(), 3);
    EXPECT_EQ(static_cast<CDbsConfObject*>(project.entries[0])->m_strComputer, "PC1");
    CObject* object = nullptr;
    ASSERT_TRUE(project.groups.Lookup("Top", object));
    EXPECT_EQ(Names(static_cast<CConfGroup*>(object)->m_members), (std::vector<std::string>{"Mid"}));
    EXPECT_EQ(static_cast<CDbsConfObject*>(project.entries[0])->m_objects[1], object);
    EXPECT_EQ(d.m_entries.GetSize(), 0); // nothing left for the destructor
    EXPECT_EQ(d.m_groups.GetCount(), 0);
}

TEST_F(ConfAssignDlgTest, EnterOnATreeSavesAndCloses)
{
    BuildPlant();
    ConfAssignTestDlg& d = Open();
    d.ShowWindow(SW_SHOW);
    d.m_left.SetFocus();
    d.SendMessage(WM_COMMAND, IDOK, 0);
    EXPECT_FALSE(d.IsWindowVisible());
    EXPECT_EQ(static_cast<CDbsConfObject*>(project.entries[0])->m_strComputer, "PC1");
    EXPECT_EQ(d.m_entries.GetSize(), 0);
}

// The dialog's own name question: the one-line entry with the new computer's caption; what is
// typed there becomes the computer.
TEST_F(ConfAssignDlgTest, ANewComputerIsAskedForInTheNameEntry)
{
    BuildPlant();
    CConfAssignDlg d(project, "", nullptr);
    ASSERT_TRUE(d.Create(CConfAssignDlg::kTemplateId));
    std::string caption;
    ModalSteps steps;
    steps.Add([&] {
        auto* entry = dynamic_cast<CEnterString*>(CWnd::FromHandlePermanent(::GetActiveWindow()));
        ASSERT_NE(entry, nullptr);
        CString text;
        entry->GetWindowText(text);
        caption = text.GetString();
        entry->SetDlgItemText(CEnterString::kTextId, "lab1");
        entry->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    d.OnNew();
    EXPECT_EQ(caption, Text(30536));
    EXPECT_EQ(Dump(d.m_right), "LAB1:2,PC1:2,PC2:2");
    d.DestroyWindow();
}

// ---- Names and recycle bins ----

TEST_F(ConfAssignDlgTest, LabelEditsStartOnlyWhereTheyMayRename)
{
    BuildPlant();
    ConfAssignTestDlg& d = Open();
    const struct
    {
        int view;
        bool right;
        const char* item;
        bool allowed;
    } cases[] = {
        {CConfAssignDlg::kComputersView, false, "\\projects\\plant", false},
        {CConfAssignDlg::kComputersView, false, "\\projects\\plant/PC1", true},
        {CConfAssignDlg::kComputersView, false, "\\projects\\plant/PC1/Ops", true},
        {CConfAssignDlg::kComputersView, false, "\\projects\\plant/PC1/Ops/Top", false},
        {CConfAssignDlg::kComputersView, true, "PC1", true},
        {CConfAssignDlg::kGroupsView, false, "Groups/Top", true},
        {CConfAssignDlg::kGroupsView, false, "Groups/Top/Mid", true},
        {CConfAssignDlg::kGroupsView, false, "Groups/Top/T1", false},
        {CConfAssignDlg::kGroupsView, true, "Top", false},
        {CConfAssignDlg::kMathsView, false, "Maths/M1", true},
        {CConfAssignDlg::kMathsView, false, "Maths", false},
    };
    for (const auto& c : cases)
    {
        d.SetView(c.view);
        if (c.right)
            SelectLeft(c.view == CConfAssignDlg::kComputersView ? "\\projects\\plant" : "Groups");
        HTREEITEM item = Find(c.right ? d.m_right : d.m_left, c.item);
        ASSERT_NE(item, nullptr) << c.item;
        EXPECT_EQ(d.CanEditLabel(c.right, item) != FALSE, c.allowed) << c.item;
    }
}

TEST_F(ConfAssignDlgTest, RenamesOfComputersAndApplications)
{
    BuildPlant();
    ConfAssignTestDlg& d = Open();
    // A computer in lower case is stored in upper case; a known name changes nothing.
    d.EndLabelEdit(FALSE, Find(d.m_left, "\\projects\\plant/PC2"), "pc7");
    EXPECT_EQ(d.m_entries[2]->m_strComputer, "PC7");
    EXPECT_EQ(Dump(d.m_right), "PC1:2,PC7:2");
    d.EndLabelEdit(FALSE, Find(d.m_left, "\\projects\\plant/PC7"), "pc1");
    EXPECT_EQ(d.m_entries[2]->m_strComputer, "PC7");
    // Empty and cancelled edits beep.
    const int beepsBefore = beeps;
    d.EndLabelEdit(FALSE, Find(d.m_left, "\\projects\\plant/PC7"), "");
    d.EndLabelEdit(FALSE, Find(d.m_left, "\\projects\\plant/PC7"), nullptr);
    EXPECT_EQ(beeps, beepsBefore + 2);
    // An application renamed on the left: every entry and the record follow.
    d.EndLabelEdit(FALSE, Find(d.m_left, "\\projects\\plant/PC1/Ops"), "Main");
    EXPECT_EQ(d.m_entries[0]->m_strApplication, "Main");
    EXPECT_EQ(d.m_entries[2]->m_strApplication, "Main");
    EXPECT_EQ(d.m_applications[0]->m_strName, "Main");
    EXPECT_EQ(Dump(d.m_left, Find(d.m_left, "\\projects\\plant")),
              "PC1:2{Eng:3{M1:7@0},Main:3{T1:9@0,Top:5@1,S1:6@2}},PC7:2{Main:3{E1:8@0}}");
    // To an existing application's name: nothing changes.
    d.EndLabelEdit(FALSE, Find(d.m_left, "\\projects\\plant/PC1/Main"), "Eng");
    EXPECT_EQ(d.m_entries[0]->m_strApplication, "Main");
}

// The edge cases of the recycle bins, one scenario in a project from the database and one
// in a project from a file.
TEST_F(ConfAssignDlgTest, GroupsAndMathsKeepTheirIdentityInTheBins)
{
    BuildPlant();
    project.AddGroup("Three", {solo, t2, t3});
    BindToDatabase(CConfDatabase::kRightAll);
    ConfAssignTestDlg& d = Open();
    d.SetView(CConfAssignDlg::kGroupsView);

    // Deleting Solo, the first of Three's members: the other two keep positions 0 and 1, and
    // the bin keeps a record of Solo.
    SelectLeft("Groups/Solo");
    d.OnDelete();
    EXPECT_EQ(Dump(d.m_left, Find(d.m_left, "Groups/Three")), "T2:9@0,T3:9@1");
    EXPECT_EQ(Names(Group("Three")->m_members), (std::vector<std::string>{"T2", "T3"}));
    ASSERT_EQ(d.m_groupBin.GetSize(), 1);
    auto* record = static_cast<CTypeObject*>(d.m_groupBin[0]);
    EXPECT_EQ(record->m_strName, "Solo");
    EXPECT_EQ(record->m_nId, 53u);
    EXPECT_TRUE(record->IsDataMissing());
    SelectLeft("Groups/Three/T3");
    d.OnDelete(); // the positions act on the right members
    EXPECT_EQ(Names(Group("Three")->m_members), (std::vector<std::string>{"T2"}));
    // A new group of that name takes the id back without a question.
    SelectLeft("Groups");
    d.names = {"Top", "Solo"};
    d.OnNew();
    EXPECT_EQ(messages, (std::vector<std::string>{Text(30548)}));
    ASSERT_NE(Group("Solo"), nullptr);
    EXPECT_EQ(Group("Solo")->m_nId, 53u);
    EXPECT_EQ(d.m_groupBin.GetSize(), 0);

    // Renaming a group with an id to a fresh name leaves a record and id 0; renaming it back
    // asks, No keeps everything, Yes gives the old id again.
    messages.clear();
    d.EndLabelEdit(FALSE, Find(d.m_left, "Groups/Mid"), "Middle");
    EXPECT_EQ(Group("Middle")->m_nId, 0u);
    EXPECT_EQ(Dump(d.m_left, Find(d.m_left, "Groups/Top")), "Middle:5@0,T1:9@1");
    ASSERT_EQ(d.m_groupBin.GetSize(), 1);
    EXPECT_EQ(static_cast<CTypeObject*>(d.m_groupBin[0])->m_strName, "Mid");
    answers = {IDNO};
    d.EndLabelEdit(FALSE, Find(d.m_left, "Groups/Middle"), "Mid");
    EXPECT_EQ(messages, (std::vector<std::string>{Text(30552, "Mid")}));
    EXPECT_NE(Group("Middle"), nullptr);
    EXPECT_EQ(d.m_groupBin.GetSize(), 1);
    if (d.m_left.GetEditControl()) // No reopened the edit
        d.m_left.SendMessage(TVM_ENDEDITLABELNOW, TRUE, 0);
    answers = {IDYES};
    d.EndLabelEdit(FALSE, Find(d.m_left, "Groups/Middle"), "Mid");
    EXPECT_EQ(Group("Mid")->m_nId, 51u);
    EXPECT_EQ(d.m_groupBin.GetSize(), 0);
    // Renaming onto an existing group beeps.
    const int beepsBefore = beeps;
    d.EndLabelEdit(FALSE, Find(d.m_left, "Groups/Mid"), "Top");
    EXPECT_EQ(beeps, beepsBefore + 1);

    // A math with an id deleted with No keeps its text in the bin; a new math of that name
    // asks, and Yes brings the text back.
    d.SetView(CConfAssignDlg::kMathsView);
    SelectLeft("Maths/M1");
    messages.clear();
    answers = {IDNO};
    d.OnDelete();
    EXPECT_EQ(messages, (std::vector<std::string>{Text(30529)}));
    EXPECT_EQ(d.m_entries[1]->m_objects.GetSize(), 0); // its reference went too
    ASSERT_EQ(d.m_mathBin.GetSize(), 1);
    EXPECT_FALSE(static_cast<CTypeObject*>(d.m_mathBin[0])->IsDataMissing());
    SelectLeft("Maths");
    answers = {IDYES};
    d.names = {"M1"};
    d.OnNew();
    EXPECT_EQ(messages.back(), Text(30545, "M1"));
    void* value = nullptr;
    ASSERT_TRUE(d.m_maths.Lookup("M1", value));
    EXPECT_EQ(static_cast<CConfMathObject*>(value)->m_strText, "x = T1;");
    EXPECT_EQ(static_cast<CConfMathObject*>(value)->m_nId, 31u);
    // Deleted with Yes, only a record stays.
    SelectLeft("Maths/M1");
    answers = {IDYES};
    d.OnDelete();
    ASSERT_EQ(d.m_mathBin.GetSize(), 1);
    EXPECT_TRUE(static_cast<CTypeObject*>(d.m_mathBin[0])->IsDataMissing());
    // A record gives its id back silently; a rename to a fresh name leaves a record again.
    SelectLeft("Maths");
    messages.clear();
    d.names = {"M1"};
    d.OnNew();
    EXPECT_EQ(messages, std::vector<std::string>{});
    ASSERT_TRUE(d.m_maths.Lookup("M1", value));
    EXPECT_EQ(static_cast<CTypeObject*>(value)->m_nId, 31u);
    EXPECT_EQ(d.m_mathBin.GetSize(), 0);
    d.EndLabelEdit(FALSE, Find(d.m_left, "Maths/M1"), "M2");
    EXPECT_EQ(Dump(d.m_left), "Maths:10{M2:7}");
    ASSERT_EQ(d.m_mathBin.GetSize(), 1);
    EXPECT_EQ(static_cast<CTypeObject*>(d.m_mathBin[0])->m_nId, 31u);
    ASSERT_TRUE(d.m_maths.Lookup("M2", value));
    EXPECT_EQ(static_cast<CTypeObject*>(value)->m_nId, 0u);
}

TEST_F(ConfAssignDlgTest, ProjectsFromAFileTouchNoBin)
{
    BuildPlant();
    ConfAssignTestDlg& d = Open();
    d.SetView(CConfAssignDlg::kGroupsView);
    SelectLeft("Groups/Solo");
    d.OnDelete();
    d.EndLabelEdit(FALSE, Find(d.m_left, "Groups/Mid"), "Middle");
    EXPECT_EQ(Group("Middle")->m_nId, 51u);
    d.SetView(CConfAssignDlg::kMathsView);
    SelectLeft("Maths/M1");
    d.OnDelete();
    EXPECT_EQ(messages, std::vector<std::string>{});
    EXPECT_EQ(d.m_groupBin.GetSize(), 0);
    EXPECT_EQ(d.m_mathBin.GetSize(), 0);
    SelectLeft("Maths");
    d.names = {"M1"};
    d.OnNew();
    void* value = nullptr;
    ASSERT_TRUE(d.m_maths.Lookup("M1", value));
    EXPECT_EQ(static_cast<CTypeObject*>(value)->m_nId, 0u);
}

TEST_F(ConfAssignDlgTest, OperationsWithoutTheirRightBeep)
{
    BuildPlant();
    BindToDatabase(CConfDatabase::kRightMaths);
    ConfAssignTestDlg& d = Open();
    const struct
    {
        int view;
        const char* item;
        std::function<void(CConfAssignDlg&)> act;
    } cases[] = {
        {CConfAssignDlg::kComputersView, "\\projects\\plant", [](CConfAssignDlg& x) { x.OnNew(); }},
        {CConfAssignDlg::kComputersView, "Plant/PC1", [](CConfAssignDlg& x) { x.OnDelete(); }},
        {CConfAssignDlg::kComputersView, "Plant/PC1/Ops/T1", [](CConfAssignDlg& x) { x.OnDelete(); }},
        {CConfAssignDlg::kGroupsView, "Groups", [](CConfAssignDlg& x) { x.OnNew(); }},
        {CConfAssignDlg::kGroupsView, "Groups/Top", [](CConfAssignDlg& x) { x.OnDelete(); }},
        {CConfAssignDlg::kGroupsView, "Groups/Top/T1", [](CConfAssignDlg& x) { x.MoveMember(TRUE); }},
    };
    for (const auto& c : cases)
    {
        d.SetView(c.view);
        SelectLeft(std::string(c.item) == "\\projects\\plant" ? "Plant" : c.item);
        const int beepsBefore = beeps;
        c.act(d);
        EXPECT_EQ(beeps, beepsBefore + 1) << c.item;
    }
    EXPECT_EQ(d.m_entries.GetSize(), 3);
    EXPECT_EQ(d.m_groups.GetCount(), 3);
    // The maths right alone lets maths be made.
    d.SetView(CConfAssignDlg::kMathsView);
    SelectLeft("Maths");
    d.names = {"M9"};
    d.OnNew();
    EXPECT_EQ(d.m_maths.GetCount(), 2);
}
} // namespace
} // namespace korvo::test

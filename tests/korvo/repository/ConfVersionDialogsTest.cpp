// The project and version dialogs over the real gateway on both databases: the chooser lists
// the projects, reads a project's versions and locks when it is expanded, offers only the locks
// nobody holds, refuses an older version while others work, and writes the choice into the
// gateway; the new-project and new-version dialogs take their texts only when they hold more
// than blanks, and the keep-identifiers box only when it is chosen last.
#include "korvo/repository/ConfDBNewProject.h"
#include "korvo/repository/ConfDBNewVersion.h"
#include "korvo/repository/ConfDatabDialog.h"
#include "korvo/repository/ConfDatabase.h"
#include "korvo/util/FileVersions.h"

#include "lang/Resource.h"

#include "platform/ui/ControlMessages.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/StandardIds.h"
#include "platform/ui/TreeCtrl.h"

#include "tests/korvo/repository/ConfDatabaseFixture.h"
#include "tests/support/DialogSteps.h"
#include "tests/support/EnglishLanguage.h"
#include "tests/support/Screenshot.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvo::test
{
namespace
{
// The order is the contract here: the box at index i stands for bit i of a lock mask, so tags are
// 1, events 2, maths 4, screens 8 and groups 16. OtherWork splits its mask in the same order, and
// the case tables below rely on it.
constexpr int kLockBoxes[] = {IDC_CONFDB_LOCK_TAGS, IDC_CONFDB_LOCK_EVENTS, IDC_CONFDB_LOCK_MATHS,
                              IDC_CONFDB_LOCK_SCREENS, IDC_CONFDB_LOCK_GROUPS};

// The enabled lock boxes as the bits of the rights they stand for.
int EnabledLocks(CWnd& dialog)
{
    // With just the events and screens boxes enabled this gives 2 | 8 = 10; all five give 0x1F.
    // Whether a box is checked plays no part.
    int mask = 0;
    for (int i = 0; i < 5; ++i)
        if (IsItemEnabled(dialog, kLockBoxes[i]))
            mask |= 1 << i;
    return mask;
}

// Needs the dialog's window to exist, so it is called inside the steps that run during DoModal.
CTreeCtrl& TreeOf(CWnd& dialog)
{
    return *static_cast<CTreeCtrl*>(dialog.GetDlgItem(IDC_CONFDB_TREE));
}

// The children's texts of a tree item.
std::vector<std::string> Children(CTreeCtrl& tree, HTREEITEM item)
{
    // Reads direct children in the order shown and expands nothing, so it can also see what stands
    // under a project that was never opened. An item without children gives an empty vector.
    std::vector<std::string> texts;
    for (HTREEITEM child = tree.GetChildItem(item); child; child = tree.GetNextSiblingItem(child))
        texts.push_back(tree.GetItemText(child).Str());
    return texts;
}

// Counts from 1, so that for PLANT, whose listed versions are 1, 2 and 3, n is also the version
// number. Returns null when there are fewer than n children.
HTREEITEM ChildAt(CTreeCtrl& tree, HTREEITEM item, int n)
{
    HTREEITEM child = tree.GetChildItem(item);
    for (int i = 1; child && i < n; ++i)
        child = tree.GetNextSiblingItem(child);
    return child;
}

// Puts the text in first and then sends the change notice itself, so the dialog's handler already
// finds the new text. The state of OK and the clearing of the keep-identifiers box are tested
// through this notice.
void Type(CWnd& dialog, int id, const char* text)
{
    ::SetWindowText(::GetDlgItem(dialog.m_hWnd, id), text);
    SendControlCommand(dialog, id, EN_CHANGE);
}

// Each test gets a freshly filled pair of projects and a hook that stands in for the message
// boxes. The file versions are state shared by the whole process, so they are reset both before
// and after a test.
class ConfVersionDialogsTest : public ConfDatabaseTest
{
protected:
    void SetUp() override
    {
        // The base fixture goes first because the inserts below go through its m_admin connection.
        ConfDatabaseTest::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so it has to
        // be asked for here; otherwise the inserts would run without a prepared database.
        if (IsSkipped() || HasFatalFailure())
            return;
        LoadEnglishLanguageLibrary();
        ResetFileVersions();
        // Answers each box with OK at once, so that no test waits for a user, and keeps the text
        // for the checks. The lambda holds this fixture's address, which is why TearDown has to
        // remove it.
        SetMessageBoxHook([this](const MessageBoxRequest& request) {
            boxes.push_back(request.text.Str());
            return IDOK;
        });
        // Two projects: PLANT with three stored versions (the third of older formats), MILL
        // with one.
        m_admin.ExecuteSQL("INSERT INTO PROJECT_LIST(id_project,project_name,project_comment) VALUES"
                           "(1,'PLANT','pumps and tanks'),(2,'MILL','rollers')");
        // The values follow the column list of the INSERT below: the two numbers after the comment
        // are ksf_version and kpr_version, which the tests read back as the system and project
        // file versions. The rows numbered 0 are the work rows; the chooser does not list them.
        // The 0 before the rights is id_v_actual, meaning that no version is in work.
        const char* versions[] = {
            "(1,0,'3.30','2026-01-01','2026-01-02','work','337','338',0,'')",
            "(1,1,'3.30','2026-01-01','2026-01-05','first','337','338',0,'')",
            "(1,2,'3.31','2026-02-01','2026-02-07','second','337','338',0,'')",
            "(1,3,'3.10','2025-03-01','2025-03-04','old','330','330',0,'')",
            "(2,0,'3.30','2026-01-01','2026-01-01','work','337','338',0,'')",
            "(2,1,'3.30','2026-01-01','2026-01-01','only','337','338',0,'')",
        };
        for (const char* row : versions)
            m_admin.ExecuteSQL((std::string("INSERT INTO PROJECT_VERSION(id_project,id_version,korvo_version,"
                                            "create_date,modify_date,version_comment,ksf_version,kpr_version,"
                                            "id_v_actual,version_rights) VALUES") +
                                row)
                                   .c_str());
    }
    void TearDown() override
    {
        // The hook must go before the fixture does, since it writes into the member boxes. This
        // also runs after a skipped SetUp, where setting an empty hook does no harm.
        SetMessageBoxHook({});
        ResetFileVersions();
        ConfDatabaseTest::TearDown();
    }

    // Another computer works on PLANT's version `inWork` holding the locks (bits of rights).
    void OtherWork(int inWork, int locks)
    {
        // Sets the number on all of PLANT's rows, the work row included, so it does not matter
        // which row is read for it.
        m_admin.ExecuteSQL(
            ("UPDATE PROJECT_VERSION SET id_v_actual=" + std::to_string(inWork) + " WHERE id_project=1")
                .c_str());
        // Splits the mask into one 0 or 1 per column: locks = 10 (events and screens) gives
        // 0,1,0,1,0. Each call adds a row, so the loops that call this empty LOCK_WORK before each
        // case.
        m_admin.ExecuteSQL(
            ("INSERT INTO LOCK_WORK(id_project,computer_name,tag_right,event_right,math_right,screen_right,"
             "group_right) VALUES(1,'STATION-B'," +
             std::to_string(locks & 1) + "," + std::to_string((locks >> 1) & 1) + "," +
             std::to_string((locks >> 2) & 1) + "," + std::to_string((locks >> 3) & 1) + "," +
             std::to_string((locks >> 4) & 1) + ")")
                .c_str());
    }

    // Loads the projects but not their versions, which are read when a project is expanded. A load
    // failure is an EXPECT because ASSERT cannot be used in a function that returns a value. The
    // caller releases the list with FreeProjectList once the dialog has closed.
    std::unique_ptr<CConfDatabase> ListedGateway()
    {
        auto gateway = MakeGateway();
        EXPECT_TRUE(gateway->LoadProjData());
        return gateway;
    }

    // Texts of the message boxes shown since SetUp or since the last clear, in order.
    std::vector<std::string> boxes;
};

TEST_P(ConfVersionDialogsTest, ProjectsListTheirVersionsWhenExpandedAndOnlyVersionsOpen)
{
    auto gateway = ListedGateway();
    CConfDatabDialog dialog(gateway.get(), nullptr);
    DialogSteps steps(&dialog);
    steps.Add([&] {
        CTreeCtrl& tree = TreeOf(dialog);
        HTREEITEM plant = tree.GetRootItem();
        // A failed ASSERT in a step leaves only the lambda, not the test, so the checks after
        // DoModal still run.
        ASSERT_NE(plant, nullptr);
        HTREEITEM mill = tree.GetNextSiblingItem(plant);
        ASSERT_NE(mill, nullptr);
        EXPECT_EQ(tree.GetItemText(plant).Str(), "PLANT");
        EXPECT_EQ(tree.GetItemText(mill).Str(), "MILL");
        // The item data holds the project's index in the gateway's list in the high word and the
        // version in the low word; a project item has version 0. PLANT is index 0 and so gives 0,
        // MILL is index 1 and gives 0x10000.
        EXPECT_EQ(tree.GetItemData(plant), 0u);
        EXPECT_EQ(tree.GetItemData(mill), 0x10000u);
        // Before the first expansion: one placeholder each, nothing read yet.
        EXPECT_EQ(Children(tree, mill), (std::vector<std::string>{"nothing"}));
        // The placeholder carries low word 1, the same value version 1 of MILL would have, so the
        // item data alone cannot tell the two apart.
        EXPECT_EQ(tree.GetItemData(tree.GetChildItem(mill)), 0x10001u);
        EXPECT_EQ(gateway->projects[1]->versions.GetSize(), 0);
        EXPECT_FALSE(IsItemEnabled(dialog, IDOK));
        EXPECT_EQ(EnabledLocks(dialog), 0x1F) << "every box starts enabled";

        // A project item shows its comment and opens nothing.
        tree.SelectItem(plant);
        EXPECT_EQ(dialog.GetSelection(), 0u);
        EXPECT_EQ(ItemText(dialog, IDC_CONFDB_COMMENT).Str(), "pumps and tanks");
        EXPECT_TRUE(ItemText(dialog, IDC_CONFDB_CREATED).IsEmpty());
        EXPECT_FALSE(IsItemEnabled(dialog, IDOK));
        EXPECT_EQ(EnabledLocks(dialog), 0);

        // Expanding is what reads the versions and replaces the placeholder. The work row 0 was
        // inserted too, but must not show up among the children.
        tree.Expand(plant, TVE_EXPAND);
        EXPECT_EQ(Children(tree, plant), (std::vector<std::string>{"PLANT-1", "PLANT-2", "PLANT-3"}));
        EXPECT_EQ(tree.GetItemData(ChildAt(tree, plant, 3)), 3u);
        tree.SelectItem(ChildAt(tree, plant, 2));
        EXPECT_EQ(dialog.GetSelection(), 2u);
        EXPECT_EQ(ItemText(dialog, IDC_CONFDB_PROGRAM_VERSION).Str(), "3.31");
        EXPECT_EQ(ItemText(dialog, IDC_CONFDB_COMMENT).Str(), "second");
        EXPECT_EQ(ItemText(dialog, IDC_CONFDB_CREATED).Str(), "2026-02-01");
        EXPECT_EQ(ItemText(dialog, IDC_CONFDB_MODIFIED).Str(), "2026-02-07");
        EXPECT_TRUE(IsItemEnabled(dialog, IDOK));

        // Grown: the tree takes the room, OK and Cancel keep to the bottom, the fields to the
        // right.
        const auto rectOf = [&](int id) {
            // Taken relative to the dialog's client area, so the comparison sees only moves inside
            // the dialog and not its place on the screen.
            CRect rect;
            ::GetWindowRect(::GetDlgItem(dialog.m_hWnd, id), &rect);
            dialog.ScreenToClient(&rect);
            return rect;
        };
        const CRect tree0 = rectOf(IDC_CONFDB_TREE), ok0 = rectOf(IDOK), field0 = rectOf(IDC_CONFDB_CREATED);
        CRect window;
        dialog.GetWindowRect(&window);
        // The top left corner stays, the window grows by 100 across and 60 down; the differences
        // checked below are these two numbers or zero.
        dialog.MoveWindow(window.left, window.top, window.Width() + 100, window.Height() + 60);
        const CRect tree1 = rectOf(IDC_CONFDB_TREE), ok1 = rectOf(IDOK), field1 = rectOf(IDC_CONFDB_CREATED);
        EXPECT_EQ(tree1.Width() - tree0.Width(), 100);
        EXPECT_EQ(tree1.Height() - tree0.Height(), 60);
        EXPECT_EQ(ok1.left, ok0.left);
        EXPECT_EQ(ok1.top - ok0.top, 60);
        EXPECT_EQ(field1.left - field0.left, 100);
        EXPECT_EQ(field1.top, field0.top);
        SaveScreenshot(dialog.m_hWnd, "conf_database_dialog.png");
    });
    // No step clicked OK, so the dialog ends with cancel when the steps have run out.
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_TRUE(steps.Done());
    EXPECT_TRUE(boxes.empty());
    gateway->FreeProjectList();
}

// Each row sets up another computer's locks, selects one version of PLANT and compares the enabled
// boxes as a mask.
TEST_P(ConfVersionDialogsTest, LockBoxesFollowTheLocksOthersHoldAndTheVersionInWork)
{
    constexpr int T = 1, E = 2, M = 4, S = 8, G = 16;
    // The tag and group locks depend on each other in one direction only: a held tag lock (1) also
    // disables groups and leaves 2 | 4 | 8 = 14, while a held group lock (16) leaves tags free and
    // gives 15. In the last row a single lock is held, yet no box is enabled, because version 1 is
    // selected while version 2 is in work.
    const struct
    {
        const char* name;
        int inWork; // 0: nobody works on the project
        // Mask handed to OtherWork; 0 means it is not called and LOCK_WORK stays empty.
        int held;
        int selected;
        int enabled;
    } cases[] = {
        {"nobody works", 0, 0, 2, T | E | M | S | G},
        {"tags held: groups too are off", 2, T, 2, E | M | S},
        {"groups held, tags free", 2, G, 2, T | E | M | S},
        {"events and pages held", 2, E | S, 2, T | M | G},
        {"every lock held", 2, T | E | M | S | G, 2, 0},
        {"a version other than the one in work", 2, E, 1, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Both tables keep what the case before wrote. Without this the locks of several cases
        // would add up and id_v_actual would still name a version in work.
        m_admin.ExecuteSQL("DELETE FROM LOCK_WORK");
        m_admin.ExecuteSQL("UPDATE PROJECT_VERSION SET id_v_actual=0");
        if (c.held)
            OtherWork(c.inWork, c.held);
        auto gateway = ListedGateway();
        CConfDatabDialog dialog(gateway.get(), nullptr);
        DialogSteps steps(&dialog);
        steps.Add([&] {
            CTreeCtrl& tree = TreeOf(dialog);
            HTREEITEM plant = tree.GetRootItem();
            tree.Expand(plant, TVE_EXPAND);
            tree.SelectItem(ChildAt(tree, plant, c.selected));
            EXPECT_EQ(EnabledLocks(dialog), c.enabled);
            // Holds for each row, even where no lock can be chosen: a version may be opened
            // without any lock.
            EXPECT_TRUE(IsItemEnabled(dialog, IDOK));
            // Compared as a std::string, since comparing the two char pointers would compare
            // addresses and not texts.
            if (std::string(c.name) == "tags held: groups too are off")
                SaveScreenshot(dialog.m_hWnd, "conf_database_locks.png");
        });
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
        EXPECT_TRUE(steps.Done());
        gateway->FreeProjectList();
    }
}

// Follows one choice from the dialog into the gateway, first for a project others work on and then
// for one nobody works on.
TEST_P(ConfVersionDialogsTest, OkWritesTheChoiceAndOnlyEnabledCheckedLocks)
{
    OtherWork(2, 2); // STATION-B holds the events of version 2
    auto gateway = ListedGateway();
    gateway->rights = 0xE1; // the bits above the locks stay, the old tag lock goes
    CConfDatabDialog dialog(gateway.get(), nullptr);
    DialogSteps steps(&dialog);
    steps.Add([&] {
        CTreeCtrl& tree = TreeOf(dialog);
        HTREEITEM plant = tree.GetRootItem();
        tree.Expand(plant, TVE_EXPAND);
        // Selecting comes before checking, because the selection decides which boxes are enabled,
        // and a checked box counts only if it is enabled.
        tree.SelectItem(ChildAt(tree, plant, 2));
        // Checked: pages and scripts (enabled) and events (disabled, held by the other work).
        for (int id : {IDC_CONFDB_LOCK_SCREENS, IDC_CONFDB_LOCK_MATHS, IDC_CONFDB_LOCK_EVENTS})
            dialog.CheckDlgButton(id, BST_CHECKED);
        Click(dialog, IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_TRUE(steps.Done());
    // This is id_project from the database, not the tree's index, which is 0 for PLANT.
    EXPECT_EQ(gateway->projectId, 1);
    EXPECT_EQ(gateway->writeProjectId, 1);
    EXPECT_EQ(gateway->versionId, 2u);
    EXPECT_EQ(gateway->projectName.Str(), "PLANT");
    // Of 0xE1 the upper bits 0xE0 stay and the five lock bits are written anew: maths and screens
    // come in, the old tag bit 1 is dropped, and events is left out although its box was checked.
    EXPECT_EQ(gateway->rights, 0xE0 | CConfDatabase::kRightMaths | CConfDatabase::kRightScreens);
    EXPECT_TRUE(gateway->lockedByOthers);
    EXPECT_EQ(GetSystemFileVersion(), 337);
    EXPECT_EQ(GetProjectFileVersion(), 338);
    EXPECT_TRUE(boxes.empty());
    gateway->FreeProjectList();

    // Nobody works on MILL: its only version opens with the lock chosen.
    gateway = ListedGateway();
    // STATION-B's row for PLANT is still in LOCK_WORK, so this also shows that the locks of one
    // project do not touch another.
    CConfDatabDialog second(gateway.get(), nullptr);
    DialogSteps more(&second);
    more.Add([&] {
        CTreeCtrl& tree = TreeOf(second);
        HTREEITEM mill = tree.GetNextSiblingItem(tree.GetRootItem());
        tree.Expand(mill, TVE_EXPAND);
        tree.SelectItem(tree.GetChildItem(mill));
        second.CheckDlgButton(IDC_CONFDB_LOCK_GROUPS, BST_CHECKED);
        Click(second, IDOK);
    });
    EXPECT_EQ(second.DoModal(), IDOK);
    EXPECT_EQ(gateway->projectId, 2);
    EXPECT_EQ(gateway->versionId, 1u);
    // The gateway is new and had no rights before, so the chosen lock is all there is.
    EXPECT_EQ(gateway->rights, CConfDatabase::kRightGroups);
    EXPECT_FALSE(gateway->lockedByOthers);
    gateway->FreeProjectList();
}

// PLANT's version 3 has the formats 330 and 330, below the 337 and 338 of the others. Opening it
// is tried once with a lock held by another computer and once without.
TEST_P(ConfVersionDialogsTest, AnOlderVersionIsRefusedWhileOthersWorkAndTheFormatsStayUntilOk)
{
    const struct
    {
        const char* name;
        int held;
        bool refused;
    } cases[] = {{"others work", 2, true}, {"nobody works", 0, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Only the lock rows are removed. In the second case id_v_actual still holds the 3 from
        // the first, and the version opens all the same.
        m_admin.ExecuteSQL("DELETE FROM LOCK_WORK");
        // The others work on version 3 itself, so the refusal cannot come from selecting a version
        // that is not in work; it comes from the older format.
        if (c.held)
            OtherWork(3, c.held);
        // An accepted version changes the process-wide file versions, so each case has to start
        // from the defaults, with which the refused case is compared.
        ResetFileVersions();
        boxes.clear();
        auto gateway = ListedGateway();
        CConfDatabDialog dialog(gateway.get(), nullptr);
        DialogSteps steps(&dialog);
        steps.Add([&] {
            CTreeCtrl& tree = TreeOf(dialog);
            HTREEITEM plant = tree.GetRootItem();
            tree.Expand(plant, TVE_EXPAND);
            tree.SelectItem(ChildAt(tree, plant, 3));
            Click(dialog, IDOK);
        });
        const INT_PTR answer = dialog.DoModal();
        EXPECT_TRUE(steps.Done());
        if (c.refused)
        {
            // Told, and the dialog stayed open until the steps ran out; nothing read changes.
            EXPECT_EQ(answer, IDCANCEL);
            // Must be an ASSERT, because boxes[0] is read below.
            ASSERT_EQ(boxes.size(), 1u);
            // The expected text comes from the same string resource the box is checked against, so
            // a new wording needs no change here.
            CString text;
            text.LoadString(IDP_CONFDB_OLD_FORMAT_LOCKED);
            EXPECT_EQ(boxes[0], text.Str());
            EXPECT_EQ(GetSystemFileVersion(), kSystemFileVersion);
            EXPECT_EQ(GetProjectFileVersion(), kProjectFileVersion);
        }
        else
        {
            EXPECT_EQ(answer, IDOK);
            EXPECT_TRUE(boxes.empty());
            EXPECT_EQ(gateway->versionId, 3u);
            // Both numbers come from the version's own row, replacing the defaults set by
            // ResetFileVersions.
            EXPECT_EQ(GetSystemFileVersion(), 330);
            EXPECT_EQ(GetProjectFileVersion(), 330);
        }
        gateway->FreeProjectList();
    }
}

TEST_P(ConfVersionDialogsTest, UnreadableVersionsAreToldAndThePlaceholderOpensNothing)
{
    auto gateway = ListedGateway();
    // The locks cannot be read any more: the versions of a project cannot be listed.
    m_admin.ExecuteSQL("ALTER TABLE LOCK_WORK RENAME TO LOCK_WORK_GONE");
    // The gateway listed its projects before the table was renamed, so the dialog opens normally
    // and the failure comes only when a project is expanded.
    CConfDatabDialog dialog(gateway.get(), nullptr);
    DialogSteps steps(&dialog);
    steps.Add([&] {
        CTreeCtrl& tree = TreeOf(dialog);
        HTREEITEM plant = tree.GetRootItem();
        tree.Expand(plant, TVE_EXPAND);
        // Compares the whole vector, so a second box for the same failure would be noticed too.
        ASSERT_EQ(boxes, (std::vector<std::string>{CConfDatabDialog::kVersionsUnreadable}));
        EXPECT_EQ(Children(tree, plant), (std::vector<std::string>{"nothing"}));
        EXPECT_TRUE(tree.GetItemState(plant, TVIS_EXPANDED) & TVIS_EXPANDED) << "never refused";
        // The placeholder stands for no version: nothing to show, nothing to open.
        tree.SelectItem(tree.GetChildItem(plant));
        // Index 0 and low word 1 give 1, just what PLANT's version 1 would give. The checks of OK,
        // the locks and versionId are therefore what shows that the placeholder is not taken for
        // that version.
        EXPECT_EQ(dialog.GetSelection(), 1u);
        EXPECT_FALSE(IsItemEnabled(dialog, IDOK));
        EXPECT_EQ(EnabledLocks(dialog), 0);
        // OK is disabled at this point; the click must neither close the dialog nor write a
        // version into the gateway.
        Click(dialog, IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_TRUE(steps.Done());
    EXPECT_EQ(gateway->versionId, 0u);
    gateway->FreeProjectList();
}

TEST_P(ConfVersionDialogsTest, ANewProjectTakesItsTextsTrimmedAndKeepsIdsOnlyWhenChosenLast)
{
    // Two separate tests are at work: OK is enabled when all three texts are non-empty as typed,
    // and the choice is accepted when they are still non-empty after trimming. A row with true and
    // false passes the first and fails the second.
    const struct
    {
        const char* name;
        const char* comment;
        const char* version;
        bool okEnabled;
        bool accepted;
    } cases[] = {
        {"", "pumps", "first", false, false},
        {"PLANT", "", "first", false, false},
        {"PLANT", "pumps", "", false, false},
        {"   ", "pumps", "first", true, false}, // as typed it is a text; trimmed it is none
        {"PLANT", "pumps", "\t ", true, false},
        {"  PLANT  ", " pumps", "first ", true, true},
    };
    for (const auto& c : cases)
    {
        // The brackets and bars make blanks visible in a failure message.
        SCOPED_TRACE(std::string("[") + c.name + "|" + c.comment + "|" + c.version + "]");
        boxes.clear();
        // The dialog is checked only through the members it fills, so a gateway built directly
        // will do, without MakeGateway.
        CConfDatabase gateway;
        CConfDBNewProject dialog(&gateway, nullptr);
        DialogSteps steps(&dialog);
        steps.Add([&] {
            EXPECT_FALSE(IsItemEnabled(dialog, IDOK));
            Type(dialog, IDC_CONFDB_PROJECT_NAME, c.name);
            Type(dialog, IDC_CONFDB_PROJECT_COMMENT, c.comment);
            Type(dialog, IDC_CONFDB_VERSION_COMMENT, c.version);
            EXPECT_EQ(IsItemEnabled(dialog, IDOK), c.okEnabled);
            // Where OK is disabled nothing is clicked, and the dialog ends with cancel when the
            // step is over.
            if (c.okEnabled)
                Click(dialog, IDOK);
        });
        const INT_PTR answer = dialog.DoModal();
        EXPECT_TRUE(steps.Done());
        EXPECT_EQ(answer, c.accepted ? IDOK : IDCANCEL);
        if (c.accepted)
        {
            EXPECT_TRUE(boxes.empty());
            EXPECT_EQ(gateway.newProjectName.Str(), "PLANT");
            EXPECT_EQ(gateway.projectComment.Str(), "pumps");
            EXPECT_EQ(gateway.versionComment.Str(), "first");
            EXPECT_FALSE(gateway.keepIds);
        }
        else
        {
            // A text of blanks is refused with one box; where OK was never enabled there was
            // nothing to refuse. The name stays empty even in the row with a good name and a blank
            // version comment, so nothing is taken in part.
            EXPECT_EQ(boxes.size(), c.okEnabled ? 1u : 0u);
            EXPECT_TRUE(gateway.newProjectName.IsEmpty());
        }
    }

    // The keep-identifiers box: any change of a text clears it; chosen last it is kept.
    CConfDatabase gateway;
    CConfDBNewProject dialog(&gateway, nullptr);
    DialogSteps steps(&dialog);
    steps.Add([&] {
        // The limit is asked for and not tried out by typing, because an edit control's limit
        // holds for user input and not for text set by SetWindowText.
        EXPECT_EQ(dialog.SendDlgItemMessage(IDC_CONFDB_PROJECT_NAME, EM_GETLIMITTEXT), 32);
        EXPECT_EQ(dialog.SendDlgItemMessage(IDC_CONFDB_PROJECT_COMMENT, EM_GETLIMITTEXT), 255);
        EXPECT_EQ(dialog.SendDlgItemMessage(IDC_CONFDB_VERSION_COMMENT, EM_GETLIMITTEXT), 255);
        Type(dialog, IDC_CONFDB_PROJECT_NAME, "MILL");
        Type(dialog, IDC_CONFDB_PROJECT_COMMENT, "rollers");
        // Checked too early on purpose: the version comment typed next clears the box, and the
        // second check, with no change of text after it, is the one that reaches keepIds.
        dialog.CheckDlgButton(IDC_CONFDB_KEEP_IDS, BST_CHECKED);
        Type(dialog, IDC_CONFDB_VERSION_COMMENT, "first");
        EXPECT_FALSE(IsItemChecked(dialog, IDC_CONFDB_KEEP_IDS));
        dialog.CheckDlgButton(IDC_CONFDB_KEEP_IDS, BST_CHECKED);
        SaveScreenshot(dialog.m_hWnd, "conf_new_project.png");
        Click(dialog, IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_TRUE(gateway.keepIds);
    EXPECT_EQ(gateway.newProjectName.Str(), "MILL");
}

TEST_P(ConfVersionDialogsTest, ANewVersionTakesItsCommentTrimmed)
{
    // The same two tests as for a new project, with one text: an empty comment never enables OK,
    // blanks enable it but are refused, and a real text loses its outer blanks.
    const struct
    {
        const char* typed;
        bool okEnabled;
        const char* taken; // null: refused or never offered
    } cases[] = {{"", false, nullptr}, {"   ", true, nullptr}, {"  pumps replaced ", true, "pumps replaced"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string("[") + c.typed + "]");
        boxes.clear();
        CConfDatabase gateway;
        // A value to recognise: if it is still there at the end, the dialog has written nothing.
        gateway.versionComment = "before";
        CConfDBNewVersion dialog(&gateway, nullptr);
        DialogSteps steps(&dialog);
        steps.Add([&] {
            EXPECT_FALSE(IsItemEnabled(dialog, IDOK));
            EXPECT_EQ(dialog.SendDlgItemMessage(IDC_CONFDB_NEW_VERSION_COMMENT, EM_GETLIMITTEXT), 255);
            Type(dialog, IDC_CONFDB_NEW_VERSION_COMMENT, c.typed);
            EXPECT_EQ(IsItemEnabled(dialog, IDOK), c.okEnabled);
            if (c.taken)
                SaveScreenshot(dialog.m_hWnd, "conf_new_version.png");
            if (c.okEnabled)
                Click(dialog, IDOK);
        });
        EXPECT_EQ(dialog.DoModal(), c.taken ? IDOK : IDCANCEL);
        EXPECT_TRUE(steps.Done());
        EXPECT_EQ(gateway.versionComment.Str(), c.taken ? c.taken : "before");
        // Only the blanks row gives 1: there OK was enabled and clicked, but no text was taken.
        EXPECT_EQ(boxes.size(), c.okEnabled && !c.taken ? 1u : 0u);
    }
}

// Runs each test once per database. ConfDriverName forms the part of the test name that tells the
// two runs apart.
INSTANTIATE_TEST_SUITE_P(Databases, ConfVersionDialogsTest,
                         ::testing::Values(ConfDriver::SQLite, ConfDriver::PostgreSQL), ConfDriverName);
} // namespace
} // namespace korvo::test

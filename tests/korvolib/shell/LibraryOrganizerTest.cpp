// The library organiser driven as the user drives it (its buttons, the name dialogs, the
// clipboard), and its result applied by the main window: the working copy dropped on Cancel
// and taken over on OK and Close, the name rules, the pasted items renamed, the chosen items
// opened within eight windows.
#include "tests/korvolib/shell/LibraryShellFixture.h"

#include "korvolib/shell/FullPage.h"
#include "korvolib/shell/LibCofFile.h"
#include "korvolib/shell/LibraryOrganizerDlg.h"

#include "korvo/objects/Ramec.h"

#include "tests/support/DialogSteps.h"

#include "platform/base/GlobalMemory.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/ControlMessages.h"
#include "platform/ui/DialogBox.h"
#include "platform/ui/ListBox.h"

#include <algorithm>
#include <cstring>

using namespace korvo::test;
using namespace korvolib_shell_test;

namespace
{
// One organiser session: the steps the user takes in it, in order.
class Session
{
public:
    // Only a reference is kept, so the DialogSteps must outlive the session. The steps hold copies
    // of their arguments and never point back at the session, so a temporary Session can be
    // chained and dropped before the organiser opens.
    explicit Session(DialogSteps& steps) : m_steps(steps) {}

    // Climbs from the active window through its parents, so the organiser is found both when it is
    // in front itself and when one of its name dialogs is. Null when no window on the way is an
    // organiser.
    static CLibraryOrganizerDlg* Organizer()
    {
        for (HWND window = ::GetActiveWindow(); window; window = ::GetParent(window))
        {
            // The permanent map yields the object the program itself attached to the handle, so
            // the cast sees its real class. A handle without such an object gives null, and the
            // climb goes on.
            if (auto* dialog = dynamic_cast<CLibraryOrganizerDlg*>(CWnd::FromHandlePermanent(window)))
                return dialog;
        }
        return nullptr;
    }

    // A button of the organiser, pressed once the step before is through.
    Session& Press(int id)
    {
        // The click is posted, not sent: the step returns before the command runs. A command that
        // opens a modal dialog would otherwise hold this step until that dialog closed, while the
        // answer to it is a later step.
        m_steps.Add([id] {
            CLibraryOrganizerDlg* organizer = Organizer();
            ASSERT_NE(organizer, nullptr);
            ::PostMessage(organizer->m_hWnd, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
        });
        return *this;
    }
    // The group of that name becomes current, as a click in the groups list makes it.
    Session& Group(const char* name)
    {
        // The pointer is captured, not the text, so the name must still exist when the step runs,
        // as a string literal does.
        m_steps.Add([name] {
            CLibraryOrganizerDlg* organizer = Organizer();
            ASSERT_NE(organizer, nullptr);
            auto* list = static_cast<CListBox*>(organizer->GetDlgItem(IDC_LIB_ORG_GROUPS));
            // Starting from -1 covers the whole list. A missing name also comes back as a negative
            // value and stops at the next check; passed on to SetCurSel, -1 would clear the
            // selection instead.
            const int at = list->FindStringExact(-1, name);
            ASSERT_GE(at, 0) << name;
            list->SetCurSel(at);
            // SetCurSel does not notify the parent, so the message a click would cause is sent by
            // hand. It is sent, not posted, so the organiser has dealt with the new group when the
            // step ends.
            organizer->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_LIB_ORG_GROUPS, LBN_SELCHANGE),
                                   reinterpret_cast<LPARAM>(list->m_hWnd));
        });
        return *this;
    }
    // Exactly the items of those names selected (all: every item).
    Session& Items(std::vector<std::string> names, bool all = false)
    {
        // The names are copied into the step, since the caller's list is gone by the time it runs.
        m_steps.Add([names, all] {
            CLibraryOrganizerDlg* organizer = Organizer();
            ASSERT_NE(organizer, nullptr);
            auto* list = static_cast<CListBox*>(organizer->GetDlgItem(IDC_LIB_ORG_ITEMS));
            // Each entry is set one way or the other, so a selection left from before is cleared.
            // With Pipe, Silo, Tank in the list, Items({"Silo"}) leaves entry 1 selected and
            // switches 0 and 2 off.
            for (int at = 0; at < list->GetCount(); ++at)
            {
                CString text;
                list->GetText(at, text);
                list->SetSel(at, all || std::find(names.begin(), names.end(), text.Str()) != names.end());
            }
            // One notification follows the loop, so the organiser sees the finished selection and
            // none of the states in between.
            organizer->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_LIB_ORG_ITEMS, LBN_SELCHANGE),
                                   reinterpret_cast<LPARAM>(list->m_hWnd));
        });
        return *this;
    }
    // The name dialog in front: its fields filled, then the button.
    Session& Answer(std::vector<std::pair<int, std::string>> fields, int button = IDOK)
    {
        // The window in front must have the organiser as its parent. If no name dialog opened, the
        // organiser itself is in front and the comparison fails before a text or a command goes to
        // the wrong window. An empty field list leaves the dialog's own values, as the Skip answer
        // does.
        m_steps.Add([fields, button] {
            HWND dialog = ::GetActiveWindow();
            ASSERT_EQ(Organizer() ? Organizer()->m_hWnd : nullptr, ::GetParent(dialog));
            for (const auto& [id, text] : fields)
                ::SetDlgItemText(dialog, id, text.c_str());
            ::SendMessage(dialog, WM_COMMAND, static_cast<WPARAM>(button), 0);
        });
        return *this;
    }
    // A picture of the dialog in front.
    Session& Picture(const char* name)
    {
        m_steps.Add([name] { SaveScreenshot(::GetActiveWindow(), name); });
        return *this;
    }
    // For looking at the organiser or changing it between two presses. Whatever the action
    // captures by reference must live until OnOrganizer has returned.
    Session& Do(std::function<void(CLibraryOrganizerDlg&)> action)
    {
        m_steps.Add([action] {
            CLibraryOrganizerDlg* organizer = Organizer();
            ASSERT_NE(organizer, nullptr);
            action(*organizer);
        });
        return *this;
    }

private:
    DialogSteps& m_steps;
};

// Each test writes a small library, starts the application on it, runs the organiser and then
// reads the main window's document.
class LibraryOrganizerTest : public LibraryShellTest
{
protected:
    void SetUp() override
    {
        // The base goes first: it deletes and recreates the program folder, which would take a
        // korvo.cof copied earlier with it.
        LibraryShellTest::SetUp();
        UseKorvoCof("level0");
    }

    // The library is not opened directly. Its path is written into the settings as the last
    // library, and the start finds it there, so the file has to be written before Start.
    void StartOn(const std::string& library)
    {
        LibCofSettings settings;
        settings.lastLibrary = SystemPath(library);
        ASSERT_TRUE(WriteLibCof(GetDefaultProgramFolder(), settings));
        ASSERT_TRUE(Start());
        Run();
    }

    // "Tanks": Tank, Silo, Pipe (Tank with a frame object); "Pumps": Pump; more items in
    // "Tanks" on request.
    std::string Library(int extraItems = 0)
    {
        // A new document already holds one group with one item, so group 0 and its item are
        // renamed here, not added.
        return WriteLibrary([extraItems](CKorvolibDoc& document) {
            document.GetGroup(0)->m_strName = "Tanks";
            COneItem* tank = document.GetGroup(0)->GetItem(0);
            tank->m_strName = "Tank";
            // The frame gives Tank one object, so a pasted copy of it can be told from an empty
            // item.
            auto* frame = new CRamec;
            frame->SetRect(CRect(5, 5, 30, 30));
            tank->AddObject(frame);
            AddItem(document, 0, "Silo");
            AddItem(document, 0, "Pipe");
            for (int i = 0; i < extraItems; ++i)
                AddItem(document, 0, ("Extra" + std::to_string(i)).c_str());
            // Adding to group 1 creates that group, so this must come before the group gets its
            // name.
            AddItem(document, 1, "Pump");
            document.GetGroup(1)->m_strName = "Pumps";
        });
    }

    std::vector<std::string> Names(int group)
    {
        std::vector<std::string> names;
        // A missing group gives an empty list, so a comparison with expected names fails in the
        // test instead of reading past the groups. The names come in document order, not in the
        // sorted order of the list box.
        if (group >= Document()->GetGroupCount())
            return names;
        const COneLib& lib = *Document()->GetGroup(group);
        for (int i = 0; i < lib.GetItemCount(); ++i)
            names.push_back(lib.GetItem(i)->m_strName.Str());
        return names;
    }

    std::vector<std::string> GroupNames()
    {
        std::vector<std::string> names;
        for (int g = 0; g < Document()->GetGroupCount(); ++g)
            names.push_back(Document()->GetGroup(g)->m_strName.Str());
        return names;
    }

    // Takes the names from the views, not from the window titles, and sorts them, because the
    // order of the windows depends on which was activated last.
    std::vector<std::string> Captions()
    {
        std::vector<std::string> captions;
        for (CMDIChildWnd* child : Frame()->ItemWindowsTopmostFirst())
        {
            if (CKorvolibView* view = CMainFrame::ViewOf(child))
                captions.push_back(view->m_strItemName.Str());
        }
        std::sort(captions.begin(), captions.end());
        return captions;
    }
};
} // namespace

// Each case runs a whole life of the application: its own library, the start, the windows opened
// beforehand, one organiser session, the comparison with the document and the closing.
TEST_F(LibraryOrganizerTest, TheOrganizersCasesEndAsTheUserLeftThem)
{
    const struct Case
    {
        // More than a label: the checks below look for "chosen", for the beginnings "a width" and
        // "pasting", and for two full names. Renaming a case can switch its checks off.
        const char* name;
        std::function<void(Session&)> steps;
        int openWindowsBefore; // items 0.. of "Tanks" opened first
        std::vector<std::string> groups;
        // The items of the first group in document order. Left empty, they are not compared.
        std::vector<std::string> tanks;
        // The message boxes expected, in the order they appear.
        std::vector<UINT> boxes;
        std::vector<std::string> windows; // item windows afterwards, sorted
        bool changed;
    } cases[] = {
        {"Cancel after a delete",
         [](Session& s) { s.Press(IDC_LIB_ORG_DELETE_GROUP).Press(IDCANCEL); },
         1,
         {"Tanks", "Pumps"},
         {"Tank", "Silo", "Pipe"},
         {IDP_LIB_DELETE_GROUP},
         {"Tank"},
         false},
        {"a rename clashing with an item of another group",
         [](Session& s) {
             // Pump is in the other group, so names must differ across the whole library. No
             // second answer follows the clash: the rename is given up, Silo keeps its name and
             // the library counts as unchanged.
             s.Items({"Silo"})
                 .Press(IDC_LIB_ORG_PROPERTIES)
                 .Answer({{IDC_LIB_ITEM_NAME, "Pump"}})
                 .Press(IDCLOSE);
         },
         0,
         {"Tanks", "Pumps"},
         {"Tank", "Silo", "Pipe"},
         {IDP_LIB_NAME_TAKEN},
         {},
         false},
        {"a group name clash, then a free one",
         [](Session& s) {
             // "Pumps" is refused and adds nothing, while "pumps" is accepted: group names are
             // compared with regard to case. One box and three groups are the result.
             s.Press(IDC_LIB_ORG_NEW_GROUP)
                 .Answer({{IDC_LIB_GROUP_NAME, "Pumps"}})
                 .Press(IDC_LIB_ORG_NEW_GROUP)
                 .Answer({{IDC_LIB_GROUP_NAME, "pumps"}})
                 .Press(IDCLOSE);
         },
         0,
         {"Tanks", "Pumps", "pumps"},
         {"Tank", "Silo", "Pipe"},
         {IDP_LIB_NAME_TAKEN},
         {},
         true},
        // The copy takes the items in list order: Pipe, then Tank.
        {"pasting twice asks for every item; Skip leaves one out",
         [](Session& s) {
             // The first paste uses two answers, the second three: Pipe2 is refused without a
             // message box, Pipe3 is taken for Pipe, and IDCANCEL leaves Tank out. The group grows
             // from 3 items to 6.
             s.Items({"Tank", "Pipe"})
                 .Press(IDC_LIB_ORG_COPY)
                 .Press(IDC_LIB_ORG_PASTE)
                 .Picture("lib-pasted-name.png")
                 .Answer({{IDC_LIB_PASTED_NAME, "Pipe2"}})
                 .Answer({{IDC_LIB_PASTED_NAME, "Tank2"}})
                 .Press(IDC_LIB_ORG_PASTE)
                 // A name that is taken again asks again.
                 .Answer({{IDC_LIB_PASTED_NAME, "Pipe2"}})
                 .Answer({{IDC_LIB_PASTED_NAME, "Pipe3"}})
                 .Answer({}, IDCANCEL)
                 .Press(IDCLOSE);
         },
         0,
         {"Tanks", "Pumps"},
         {"Tank", "Silo", "Pipe", "Pipe2", "Tank2", "Pipe3"},
         {},
         {},
         true},
        {"a width of 1 keeps the old width; the flag toggles",
         [](Session& s) {
             // The width is turned down without a message box, while the height from the same
             // dialog is taken.
             s.Press(IDC_LIB_ORG_NEW_ITEM)
                 .Picture("lib-item-properties.png")
                 .Answer(
                     {{IDC_LIB_ITEM_NAME, "Valve"}, {IDC_LIB_ITEM_WIDTH, "1"}, {IDC_LIB_ITEM_HEIGHT, "55"}})
                 .Press(IDCLOSE);
         },
         0,
         {"Tanks", "Pumps"},
         {"Tank", "Silo", "Pipe", "Valve"},
         {},
         {},
         true},
        {"Close after renaming keeps the names and opens nothing",
         [](Session& s) {
             s.Press(IDC_LIB_ORG_RENAME_GROUP)
                 .Picture("lib-group-name.png")
                 .Answer({{IDC_LIB_GROUP_NAME, "Vessels"}})
                 .Press(IDCLOSE);
         },
         1,
         {"Vessels", "Pumps"},
         {"Tank", "Silo", "Pipe"},
         {},
         {"Tank"},
         true},
        {"deleting items closes the windows",
         [](Session& s) {
             // Tank and Silo are open beforehand. Both windows are gone afterwards, although Tank
             // itself stays in the library, and one question covers both deleted items.
             s.Items({"Silo", "Pipe"}).Press(IDC_LIB_ORG_DELETE_ITEMS).Press(IDCLOSE);
         },
         2,
         {"Tanks", "Pumps"},
         {"Tank"},
         {IDP_LIB_DELETE_ITEMS},
         {},
         true},
        {"ten chosen open eight",
         [](Session& s) { s.Items({}, true).Press(IDOK); },
         0,
         {"Tanks", "Pumps"},
         {},
         {},
         {},
         false},
        {"six open and four chosen close two",
         [](Session& s) {
             // Items 0 to 5 are open and 6 to 9 are chosen: ten windows for eight places, so two
             // of the older ones have to go.
             s.Items({"Extra3", "Extra4", "Extra5", "Extra6"}).Press(IDOK);
         },
         6,
         {"Tanks", "Pumps"},
         {},
         {},
         {},
         false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The cases about the window limit need ten items in "Tanks", the usual 3 and 7 extra.
        // Their windows are checked further down, not against the list in the case.
        const bool many = std::string(c.name).find("chosen") != std::string::npos;
        const std::string path = Library(many ? 7 : 0);
        StartOn(path);
        // Windows that the start opened are closed, so the count in the case alone decides what is
        // open.
        Frame()->CloseItemWindows();
        for (int i = 0; i < c.openWindowsBefore; ++i)
            ASSERT_NE(Frame()->OpenItemWindow(0, i), nullptr);
        Run();
        // Cleared after the start, so that just the organiser's boxes are compared. IDOK says yes
        // to the delete questions.
        boxes.clear();
        boxAnswer = IDOK;
        {
            DialogSteps steps;
            // The steps must be queued before OnOrganizer, which returns when the organiser has
            // closed.
            Session session(steps);
            c.steps(session);
            Frame()->OnOrganizer();
            // A step left over would mean that the organiser closed before the session was
            // through.
            EXPECT_TRUE(steps.Done());
        }
        Run();
        EXPECT_EQ(GroupNames(), c.groups);
        if (!c.tanks.empty())
        {
            EXPECT_EQ(Names(0), c.tanks);
        }
        std::vector<std::string> expectedBoxes;
        // The hook records the text of a box, not its id, so the expected ids are turned into
        // texts first.
        for (const UINT id : c.boxes)
            expectedBoxes.push_back(Text(id).Str());
        EXPECT_EQ(boxes, expectedBoxes);
        EXPECT_EQ(Document()->m_bContentChanged != 0, c.changed);
        if (!many)
        {
            EXPECT_EQ(Captions(), c.windows);
        }
        if (std::string(c.name) == "ten chosen open eight")
        {
            EXPECT_EQ(Frame()->ItemWindowsTopmostFirst().size(), 8u);
        }
        if (std::string(c.name) == "six open and four chosen close two")
        {
            // Extra3 (item 6) was not open; Tank, Silo, Pipe, Extra0..2 were: two of them closed.
            const std::vector<std::string> windows = Captions();
            EXPECT_EQ(windows.size(), 8u);
            for (const char* chosen : {"Extra3", "Extra4", "Extra5", "Extra6"})
                EXPECT_NE(std::find(windows.begin(), windows.end(), chosen), windows.end()) << chosen;
            // The first chosen entry lies on top.
            EXPECT_EQ(CMainFrame::ViewOf(Frame()->MDIGetActive())->m_strItemName, "Extra3");
        }
        if (std::string(c.name).rfind("a width", 0) == 0)
        {
            // Item 3 is the new Valve, after Tank, Silo and Pipe. The typed 1 was not taken, so
            // the width is still 40, and the edges show an origin of 20: 20 + 40 = 60 and 20 + 55
            // = 75.
            const COneItem* valve = Document()->GetGroup(0)->GetItem(3);
            EXPECT_EQ(valve->m_rcDesign.right - valve->m_rcDesign.left, 40);
            EXPECT_EQ(valve->m_rcDesign.bottom - valve->m_rcDesign.top, 55);
            EXPECT_EQ(valve->m_rect.right, 60);
            EXPECT_EQ(valve->m_rect.bottom, 75);
        }
        // Item 4 is Tank2, the copy of the one item that was written with an object.
        if (std::string(c.name).rfind("pasting", 0) == 0)
        {
            // The pasted copies keep their objects.
            EXPECT_EQ(Document()->GetGroup(0)->GetItem(4)->GetObjectCount(), 1);
            EXPECT_TRUE(Document()->m_bStructureChanged);
        }
        // The working copy is never left behind.
        EXPECT_EQ(Document()->m_pWorkingCopy->GetSize(), 0);
        // The next round starts a new application on its own library, so this one is closed first.
        Close();
    }
}

// Both damaged blocks are tried twice: handed straight to the reader, and then through the
// clipboard and the Paste button.
TEST_F(LibraryOrganizerTest, FullPageDataFromOutsideIsCheckedBeforeAnythingIsPasted)
{
    StartOn(Library());
    // A block of a newer version, and one cut short.
    std::vector<BYTE> good;
    {
        // The array just points at the document's Tank and does not own it, so nothing is deleted
        // here.
        CObArray items;
        items.Add(Document()->GetGroup(0)->GetItem(0));
        good = WriteFullPage(items);
    }
    std::vector<BYTE> newer = good;
    // The version stands in the first two bytes, low byte first: 0x53 + 0x01 * 256 = 83 + 256 =
    // 339.
    newer[0] = 0x53;
    newer[1] = 0x01; // 339
    // The front half keeps its valid version, so reading fails for want of data and not because of
    // the version.
    const std::vector<BYTE> cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2));
    const struct
    {
        const char* name;
        std::vector<BYTE> bytes;
        UINT message;
    } cases[] = {{"newer", newer, IDP_LIB_PART_PAGE_TOO_NEW}, {"cut short", cut, AFX_IDP_COMMAND_FAILURE}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CObArray read;
        // A failed read must also leave the array empty; otherwise the caller would be handed
        // half-read items.
        EXPECT_NE(ReadFullPage(c.bytes.data(), c.bytes.size(), *Document(), read), FullPageRead::ok);
        EXPECT_EQ(read.GetSize(), 0);

        ASSERT_TRUE(::OpenClipboard(Frame()->m_hWnd));
        ::EmptyClipboard();
        // The clipboard takes movable memory. Once SetClipboardData has accepted the block it
        // belongs to the system, so it is not freed here.
        HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, c.bytes.size());
        std::memcpy(::GlobalLock(memory), c.bytes.data(), c.bytes.size());
        ::GlobalUnlock(memory);
        ::SetClipboardData(::RegisterClipboardFormat(kFullPageFormat), memory);
        ::CloseClipboard();
        boxes.clear();
        {
            DialogSteps steps;
            // No answer is queued between Paste and Close: the block is refused before a name is
            // asked for.
            Session(steps).Press(IDC_LIB_ORG_PASTE).Press(IDCLOSE);
            Frame()->OnOrganizer();
        }
        EXPECT_EQ(boxes, std::vector<std::string>{Text(c.message).Str()});
        EXPECT_EQ(Names(0), (std::vector<std::string>{"Tank", "Silo", "Pipe"}));
    }
    // The good block reads whole.
    CObArray read;
    ASSERT_EQ(ReadFullPage(good.data(), good.size(), *Document(), read), FullPageRead::ok);
    ASSERT_EQ(read.GetSize(), 1);
    // The reader creates new items and the array does not delete its elements, so the caller has
    // to.
    delete read[0];
}

TEST_F(LibraryOrganizerTest, TheOrganizerShowsItsListsAndButtons)
{
    StartOn(Library());
    // The checks stand inside steps and would be missed without a sound if those steps never ran.
    // The flag, set in the last of them, proves that they did.
    bool checked = false;
    {
        DialogSteps steps;
        Session(steps)
            .Group("Pumps")
            .Do([&](CLibraryOrganizerDlg& organizer) {
                EXPECT_EQ(organizer.m_nCurrentGroup, 1);
                // Changing to the group has selected its one item by itself, which is why
                // Properties is enabled.
                EXPECT_EQ(organizer.SelectedItems(), std::vector<int>{0});
                EXPECT_TRUE(organizer.GetDlgItem(IDC_LIB_ORG_PROPERTIES)->IsWindowEnabled());
                EXPECT_TRUE(organizer.GetDlgItem(IDOK)->IsWindowEnabled());
            })
            .Group("Tanks")
            .Items({"Tank", "Silo"})
            .Do([&](CLibraryOrganizerDlg& organizer) {
                // Sorted lists: Pipe, Silo, Tank.
                EXPECT_EQ(organizer.m_itemMap, (std::vector<WORD>{2, 1, 0}));
                // Rows 1 and 2 of the list, Silo and Tank, map to document items 1 and 0. The
                // result follows the list's order.
                EXPECT_EQ(organizer.SelectedItems(), (std::vector<int>{1, 0}));
                // Properties needs a single item and is off with two selected, whereas deleting
                // works on several.
                EXPECT_FALSE(organizer.GetDlgItem(IDC_LIB_ORG_PROPERTIES)->IsWindowEnabled());
                EXPECT_TRUE(organizer.GetDlgItem(IDC_LIB_ORG_DELETE_ITEMS)->IsWindowEnabled());
                SaveScreenshot(organizer.m_hWnd, "lib-organizer.png");
                checked = true;
            })
            .Press(IDCANCEL);
        Frame()->OnOrganizer();
    }
    EXPECT_TRUE(checked);
    // The organiser's group is remembered only after OK or Close.
    EXPECT_EQ(Frame()->m_nOrganizerGroup, 0);
}

// A window showing an item that the organiser renamed carries the new name in its caption at
// once, also when the organiser is left with Close.
TEST_F(LibraryOrganizerTest, AWindowsCaptionFollowsItsRenamedItem)
{
    StartOn(Library());
    Frame()->CloseItemWindows();
    CMDIChildWnd* window = Frame()->OpenItemWindow(0, 0);
    ASSERT_NE(window, nullptr);
    Run();
    CString caption;
    // Read from the window itself: the view's own name could be right while the title still shows
    // the old one.
    window->GetWindowText(caption);
    ASSERT_EQ(caption, "Tank");
    {
        DialogSteps steps;
        Session session(steps);
        session.Items({"Tank"})
            .Press(IDC_LIB_ORG_PROPERTIES)
            .Answer({{IDC_LIB_ITEM_NAME, "Big tank"}})
            .Press(IDCLOSE);
        Frame()->OnOrganizer();
        EXPECT_TRUE(steps.Done());
    }
    Run();
    // The same window object is asked again, so it must have stayed open through the session.
    window->GetWindowText(caption);
    EXPECT_EQ(caption, "Big tank");
}

// Once the last group is deleted Paste is disabled; a paste sent anyway pastes nothing, says
// nothing and leaves the structure as it was.
TEST_F(LibraryOrganizerTest, PasteHasNowhereToGoWithoutAGroup)
{
    StartOn(Library());
    boxes.clear();
    boxAnswer = IDOK;
    bool checked = false;
    {
        DialogSteps steps;
        Session(steps)
            .Items({"Tank"})
            .Press(IDC_LIB_ORG_COPY)
            .Do([](CLibraryOrganizerDlg& organizer) {
                EXPECT_TRUE(organizer.GetDlgItem(IDC_LIB_ORG_PASTE)->IsWindowEnabled());
            })
            .Press(IDC_LIB_ORG_DELETE_GROUP)
            .Press(IDC_LIB_ORG_DELETE_GROUP)
            .Do([](CLibraryOrganizerDlg& organizer) {
                // Both groups are deleted, and -1 stands for no current group.
                EXPECT_EQ(organizer.m_nCurrentGroup, -1);
                EXPECT_FALSE(organizer.GetDlgItem(IDC_LIB_ORG_PASTE)->IsWindowEnabled());
                // Cleared by hand after the two deletions, so that a flag found set later can come
                // from the paste alone.
                organizer.m_bStructureChanged = FALSE;
                organizer.m_bTablesChanged = FALSE;
            })
            .Press(IDC_LIB_ORG_PASTE)
            .Do([&](CLibraryOrganizerDlg& organizer) {
                EXPECT_FALSE(organizer.m_bStructureChanged);
                EXPECT_FALSE(organizer.m_bTablesChanged);
                EXPECT_EQ(organizer.Groups().GetSize(), 0);
                EXPECT_FALSE(organizer.GetDlgItem(IDC_LIB_ORG_PASTE)->IsWindowEnabled());
                checked = true;
            })
            .Press(IDCANCEL);
        Frame()->OnOrganizer();
        EXPECT_TRUE(steps.Done());
    }
    EXPECT_TRUE(checked);
    // Two questions for two deleted groups; a third text would come from the paste.
    EXPECT_EQ(boxes, (std::vector<std::string>(2, Text(IDP_LIB_DELETE_GROUP).Str())));
    // Both groups are back because the deletions touched the working copy, which Cancel drops.
    EXPECT_EQ(GroupNames(), (std::vector<std::string>{"Tanks", "Pumps"}));
}

// The process-variable list and its search box over real variables and indexes (the demo
// plant's names and comments and a few hundred more): setting up from the document, switching
// the order with the selected variable kept on top, replacing the indexes, selecting by name,
// the search with and without a kept selection, echo suppression and the linked texts.
#include "korvo/tools/PMListAndEdit.h"

#include "korvo/model/MainFrameState.h"
#include "korvo/model/PMaker.h"
#include "korvo/model/PSortObArray.h"
#include "korvo/model/ProjectDocumentState.h"

#include "platform/base/Path.h"
#include "platform/ui/InputSimulation.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/Paint.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"
#include "tests/support/EnglishLanguage.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace pm_list_and_edit_test
{
// The project's variables as the document keeps them, with its two indexes.
class Variables : public CProjectDocumentState::VariableIndex
{
public:
    // Builds 15 plant variables and 300 tags, so the two indexes hold 315 entries each, a count
    // the tests below rely on. No plant name starts with Z and FLOW sorts first; the search cases
    // need both facts, so a new name can change their results.
    Variables()
    {
        const std::pair<const char*, const char*> plant[] = {
            {"LEVEL", "Tank level"},
            {"FLOW", "Outlet flow"},
            {"INFLOW", "Pump delivery"},
            {"PUMP", "Pump running"},
            {"VALVE", "Outlet valve open"},
            {"SP_INFLOW", "Pump delivery set point"},
            {"PAGE_SELECT", "Page to open"},
            {"REMOTE_ACK", "Remote acknowledgement"},
            {"TITLE_OVERVIEW", "Overview title"},
            {"TITLE_FLOWS", "Flow page title"},
            {"PEER_LEVEL_DDE", "Peer level over DDE"},
            {"PEER_FLOW_DDE", "Peer flow over DDE"},
            {"PEER_ACK_DDE", "Peer acknowledgement over DDE"},
            {"PEER_LEVEL_OPC", "Peer level over OPC"},
            {"PEER_FLOW_OPC", "Peer flow over OPC"},
        };
        for (const auto& [name, comment] : plant)
            Add(name, comment);
        for (int i = 0; i < 300; ++i)
        {
            char name[32];
            char comment[48];
            std::snprintf(name, sizeof name, "TAG_%03d", i);
            // The comment numbers run against the tag numbers: TAG_000 gets "Measurement 299" and
            // TAG_299 gets "Measurement 000". The order by comment is therefore the reverse of the
            // order by name for the tags, and a test can tell which index the list is using.
            std::snprintf(comment, sizeof comment, "Measurement %03d", 299 - i);
            Add(name, comment);
        }
        Rebuild();
    }
    // Only stores the variable. It appears in the indexes after the next Rebuild, so a caller that
    // adds one must call that too.
    void Add(const char* name, const char* comment)
    {
        auto variable = std::make_unique<CPMaker>();
        variable->SetText(kPMakerName, name);
        variable->SetText(kTextComment, comment);
        owned.push_back(std::move(variable));
    }
    // Refills both indexes from the owned variables and sorts them by their own keys. The arrays
    // are emptied first, because a second call would otherwise enter each variable twice. The
    // array objects stay the same, so pointers to them remain good.
    void Rebuild()
    {
        byName.RemoveAll();
        byComment.RemoveAll();
        for (auto& v : owned)
        {
            byName.Add(v.get());
            byComment.Add(v.get());
        }
        byName.Sort();
        byComment.Sort(ComparePMakerCommentAndName);
    }
    CPMaker* FindPMakerByName(const char* name) override { return byName.FindByName(name); }
    CPSortObArray* GetPMakerIndexByName() override { return &byName; }
    CPSortObArray* GetPMakerIndexByComment() override { return &byComment; }
    // Counts the requests and sorts nothing, so a test can see whether the set-up asked for an
    // update.
    void UpdatePMakerIndexes() override { ++updates; }

    // The indexes hold plain pointers to these objects. Growing the vector moves the unique_ptrs
    // and not the variables, so entries stay valid after Add. Declared before the indexes, it is
    // destroyed after them.
    std::vector<std::unique_ptr<CPMaker>> owned;
    CPSortObArray byName;
    CPSortObArray byComment;
    int updates = 0;
};

// Parent window that counts the WM_COMMAND notices with code 1 from control 1001, the id the
// fixture gives the list. Each message still goes on to CWnd, so counting changes no behaviour.
class CDialogLike : public CWnd
{
public:
    int listNotices = 0;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_COMMAND && LOWORD(wParam) == 1001 && HIWORD(wParam) == 1)
            ++listNotices;
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

// The captions come from the language library, loaded before the list is made.
struct English
{
    English() { korvo::test::LoadEnglishLanguageLibrary(); }
};

// A live parent window with the pair attached to its list and edit box. The member order matters:
// the language library is loaded before the pair is constructed, and on the way out the pair goes
// first, then the dialog, then the variables they show.
struct Fixture
{
    English english;
    Variables variables;
    CDialogLike dialog;
    CPMListAndEdit pair;
    HWND name = nullptr;
    HWND comment = nullptr;

    explicit Fixture(bool running = false)
    {
        // The document pointer and the run flag must be set before SubclassDlgItems, since the
        // pair takes its indexes from the document there and asks for an update only when the flag
        // is 0.
        GetProjectDocumentState().m_pVariables = &variables;
        GetMainFrameState().m_runFlag = running ? 1 : 0;
        EXPECT_TRUE(
            dialog.CreateEx(0, nullptr, "pick", WS_POPUP | WS_VISIBLE, 0, 0, 420, 330, nullptr, nullptr));
        ::CreateWindowEx(0, WC_EDIT, "", WS_CHILD | WS_VISIBLE | WS_BORDER, 5, 5, 300, 22, dialog.m_hWnd,
                         reinterpret_cast<HMENU>(1002), nullptr, nullptr);
        ::CreateWindowEx(0, WC_LISTVIEW, "", WS_CHILD | WS_VISIBLE | WS_BORDER | LVS_REPORT, 5, 32, 400, 240,
                         dialog.m_hWnd, reinterpret_cast<HMENU>(1001), nullptr, nullptr);
        name = ::CreateWindowEx(0, WC_STATIC, "", WS_CHILD | WS_VISIBLE, 5, 280, 200, 20, dialog.m_hWnd,
                                reinterpret_cast<HMENU>(1003), nullptr, nullptr);
        comment = ::CreateWindowEx(0, WC_STATIC, "", WS_CHILD | WS_VISIBLE, 210, 280, 200, 20, dialog.m_hWnd,
                                   reinterpret_cast<HMENU>(1004), nullptr, nullptr);
        // Given before the controls are attached, so the list already knows its linked windows
        // while it is being set up.
        pair.m_list.m_hNameWnd = name;
        pair.m_list.m_hCommentWnd = comment;
        // The ids must be those of the list view (1001) and the edit box (1002) created above, in
        // that order.
        EXPECT_TRUE(pair.SubclassDlgItems(1001, 1002, &dialog));
        AfxPumpWaitingMessages();
    }
    ~Fixture()
    {
        // The document state outlives the fixture, while the variables are a member of it, so the
        // pointer is cleared before they are destroyed. The run flag is reset so that the next
        // test starts from 0.
        GetProjectDocumentState().m_pVariables = nullptr;
        GetMainFrameState().m_runFlag = 0;
    }
    CPMListForEdit& List() { return pair.m_list; }
    // Name of the selected variable, or an empty string when nothing is selected. It is the name
    // in comment order too.
    CString Selected()
    {
        CPMaker* v = pair.GetSelectedPMaker();
        return v ? v->GetText(kPMakerName) : "";
    }
    CString EditText()
    {
        CString text;
        pair.m_edit.GetWindowText(text);
        return text;
    }
    // Letters, digits and blanks are typed key by key (they arrive in lower case; the search
    // ignores case); any other text is set as a whole, which changes the box once.
    void Type(const char* text)
    {
        pair.m_edit.SetFocus();
        bool typable = true;
        // A single other character decides for the whole text: "PEER_L" has an underscore and is
        // set in one go, while "LEVEL" goes in as five keys, with a change of the box after each.
        for (const char* c = text; *c; ++c)
            typable = typable && (std::isalnum(static_cast<unsigned char>(*c)) || *c == ' ');
        if (!typable)
            pair.m_edit.SetWindowText(text);
        for (const char* c = text; typable && *c; ++c)
        {
            // The virtual-key codes of letters and digits equal their upper-case ASCII codes, so
            // 'f' has to become 'F' (0x46) first.
            const UINT vk =
                *c == ' ' ? VK_SPACE : static_cast<UINT>(std::toupper(static_cast<unsigned char>(*c)));
            // A failed ASSERT leaves Type only; the calling test carries on with its own checks.
            ASSERT_TRUE(SimulateKey(pair.m_edit.m_hWnd, vk)) << *c;
        }
        AfxPumpWaitingMessages();
    }
    // Saves the dialog as a PNG in a new test folder and returns that path. With
    // KORVO_SCREENSHOT_DIR set, a second copy goes there. Waiting messages are handled first so
    // that pending painting is in the picture.
    std::string Picture(const std::string& file)
    {
        AfxPumpWaitingMessages();
        const std::string path = korvo::test::NewTestFolder() + "/" + file;
        SaveWindowToPng(dialog.m_hWnd, SystemPath(path));
        if (const char* keep = std::getenv("KORVO_SCREENSHOT_DIR"))
            SaveWindowToPng(dialog.m_hWnd, SystemPath(std::string(keep) + "/" + file));
        return path;
    }
};

TEST(PMListAndEditTest, SettingUpTakesTheDocumentsIndexesAndUpdatesThemUnlessRunning)
{
    {
        // The inner block ends this fixture, whose destructor clears the shared document pointer
        // and run flag, before the running one sets them.
        Fixture f;
        EXPECT_EQ(f.variables.updates, 1);
        EXPECT_EQ(f.List().m_pByName, &f.variables.byName);
        EXPECT_EQ(f.List().m_pByComment, &f.variables.byComment);
        EXPECT_TRUE(f.List().m_bByName);
        // 15 plant variables and 300 tags.
        EXPECT_EQ(f.List().GetItemCount(), 315);
        EXPECT_EQ(f.List().m_header.m_nSortColumn, 0);
        EXPECT_EQ(f.List().GetColumnCount(), 2);
        EXPECT_EQ(f.List().m_colName.m_nCaptionId, 1300u);
        EXPECT_EQ(f.List().m_colComment.m_nCaptionId, 1306u);
        EXPECT_EQ(f.List().GetItemText(0, 0), "FLOW");
        char caption[32] = {};
        HDITEM item{};
        item.mask = HDI_TEXT;
        item.pszText = caption;
        item.cchTextMax = sizeof caption;
        // GetItem copies the text into the caller's buffer, so pszText and cchTextMax must be
        // filled in before the call.
        ASSERT_TRUE(f.List().m_header.GetItem(1, &item));
        EXPECT_STREQ(caption, "Comment");
        // The list's own GetItemCount gives all 315 variables. The qualified call asks the
        // underlying control, which holds no more rows than fit on one page.
        EXPECT_LE(f.List().CListCtrl::GetItemCount(), f.List().m_nRowsPerPage);
    }
    Fixture running(true);
    EXPECT_EQ(running.variables.updates, 0);
}

// Each case gets a new fixture, so no selection, order or box text carries over from the one
// before.
TEST(PMListAndEditTest, SearchCases)
{
    struct Case
    {
        const char* what;
        bool keep;
        bool byComment;
        const char* before; // selected first (name), "" none
        const char* typed;
        const char* selected; // "" none; a name starting with it
    };
    // "PEER_L" fits both PEER_LEVEL_DDE and PEER_LEVEL_OPC, and either is accepted. "Measurement
    // 29" fits comments 290 to 299, which belong to TAG_009 down to TAG_000, so the expected name
    // is given only as "TAG_00".
    const Case cases[] = {
        {"full name", false, false, "", "LEVEL", "LEVEL"},
        {"shared prefix: one with the longest", false, false, "", "PEER_L", "PEER_LEVEL_"},
        {"first character matches nothing", false, false, "PUMP", "Z", ""},
        {"kept selection stays", true, false, "PUMP", "Z", "PUMP"},
        {"kept: nothing selected takes the first", true, false, "", "Z", "FLOW"},
        {"comment order: full comment", false, true, "", "Tank level", "LEVEL"},
        {"comment order: prefix", false, true, "", "Measurement 29", "TAG_00"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Fixture f;
        f.pair.m_bKeepSelection = c.keep;
        if (c.byComment)
            f.List().SortByColumn(1);
        // Passed FALSE, unlike the click test, which passes TRUE and finds the name in the box.
        // Typed keys join what the box holds, and the last check expects the typed text alone.
        if (*c.before)
            f.pair.SelectByName(c.before, FALSE);
        f.Type(c.typed);
        EXPECT_EQ(f.Selected().Left(static_cast<int>(std::strlen(c.selected))), c.selected);
        // With an empty expected name the comparison above is "" with "" and proves nothing; this
        // line is what checks that no variable is selected.
        EXPECT_EQ(f.Selected().IsEmpty(), *c.selected == 0);
        if (*c.selected)
        {
            // The top row cannot go past the last full page. With 315 items and, say, 10 rows to a
            // page, item 3 gives top row 3, but item 312 gives 305 and the match sits lower on the
            // page.
            EXPECT_EQ(f.List().m_nTopRow, std::min(f.List().GetSingleSelectedItem(),
                                                   f.List().GetItemCount() - f.List().m_nRowsPerPage))
                << "the match is the top row";
            EXPECT_GE(f.List().ItemToRow(f.List().GetSingleSelectedItem()), 0);
        }
        // Compared without case because simulated keys arrive in lower case: "LEVEL" leaves
        // "level" in the box. A name written back by the search would differ in length for the
        // prefix cases.
        EXPECT_EQ(f.EditText().CompareNoCase(c.typed), 0) << "the search wrote nothing back";
    }
}

TEST(PMListAndEditTest, ClickingARowWritesItsKeyTextWithoutSearching)
{
    Fixture f;
    f.pair.SelectByName("PUMP", TRUE);
    EXPECT_EQ(f.EditText(), "PUMP");
    // Remembered because a search puts its match in the top row. If writing the clicked name into
    // the box started one, this value would change.
    const int top = f.List().m_nTopRow;
    CRect row;
    f.List().GetItemRect(2, &row, LVIR_BOUNDS);
    ASSERT_TRUE(SimulateClick(f.List().m_hWnd, row.CenterPoint()));
    AfxPumpWaitingMessages();
    const CString clicked = f.Selected();
    // The expected name is read from the list, so the check does not depend on how far selecting
    // PUMP has scrolled it.
    EXPECT_EQ(clicked, f.List().GetItemText(2, 0));
    EXPECT_EQ(f.EditText(), clicked);
    EXPECT_EQ(f.List().m_nTopRow, top) << "no search moved the list";
    EXPECT_GE(f.dialog.listNotices, 1);
    // The linked windows show the selected variable.
    char text[64] = {};
    ::GetWindowText(f.name, text, sizeof text);
    EXPECT_EQ(CString(text), clicked);
    // In comment order the box gets the comment.
    f.List().SortByColumn(1);
    f.List().GetItemRect(1, &row, LVIR_BOUNDS);
    ASSERT_TRUE(SimulateClick(f.List().m_hWnd, row.CenterPoint()));
    AfxPumpWaitingMessages();
    EXPECT_EQ(f.EditText(), f.List().GetItemText(1, 1));
}

TEST(PMListAndEditTest, OrderSwitchKeepsTheSelectedVariableOnTop)
{
    Fixture f;
    f.pair.SelectByName("VALVE", FALSE);
    f.List().SortByColumn(1);
    EXPECT_FALSE(f.List().m_bByName);
    EXPECT_EQ(f.List().m_header.m_nSortColumn, 1);
    EXPECT_EQ(f.Selected(), "VALVE");
    const int item = f.List().GetSingleSelectedItem();
    EXPECT_EQ(f.List().m_nTopRow, std::min(item, f.List().GetItemCount() - f.List().m_nRowsPerPage));
    // The index returned counts in name order even while the list is sorted by comment.
    EXPECT_EQ(f.pair.GetSelectedNameIndex(), f.variables.byName.FindIndexByName("VALVE"));
    const int top = f.List().m_nTopRow;
    f.List().SortByColumn(1); // again: nothing
    EXPECT_EQ(f.List().m_nTopRow, top);
    EXPECT_EQ(f.EditText(), "Outlet valve open") << "the switch wrote the comment into the box";
    // Selects the whole text so that the first key replaces it; otherwise the keys would be added
    // to "Outlet valve open".
    f.pair.m_edit.SetSel(0, -1);
    // "Outlet " fits both "Outlet flow" and "Outlet valve open"; only the final f settles on FLOW.
    f.Type("Outlet f");
    EXPECT_EQ(f.Selected(), "FLOW") << f.EditText().GetString();
    f.Picture("pmlist-comment-order-search.png");
    f.List().SortByColumn(0);
    EXPECT_EQ(f.Selected(), "FLOW");
    EXPECT_EQ(f.List().GetItemText(0, 0), "FLOW");
    // By name index, also from comment order.
    f.List().SortByColumn(1);
    // The index comes from the name array while the list shows comment order, so it has to be
    // translated to the right row. The box gets the comment, the key text of the current order.
    f.pair.SelectByNameIndex(f.variables.byName.FindIndexByName("PUMP"), TRUE);
    EXPECT_EQ(f.Selected(), "PUMP");
    EXPECT_EQ(f.EditText(), "Pump running");
}

TEST(PMListAndEditTest, ReplacedIndexesSelectTheKeptNameOrTheNearestOrTheFirst)
{
    struct Case
    {
        const char* keep;
        const char* selected;
    };
    // PUMPX does not exist and falls back to its neighbour PUMP; AAA sorts before every name, so
    // the first one, FLOW, is taken.
    const Case cases[] = {{"PUMP", "PUMP"}, {"PUMPX", "PUMP"}, {"AAA", "FLOW"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.keep);
        Fixture f;
        // The kept name has to be in place before SetSortedArrays, which makes the selection.
        f.List().m_bKeepName = TRUE;
        f.List().m_strKeepName = c.keep;
        f.variables.Add("ZONE", "Added later");
        f.variables.Rebuild();
        // The same two arrays are handed over again with new contents; this call makes the list
        // take the new count, 315 + 1 = 316.
        f.List().SetSortedArrays(&f.variables.byName, &f.variables.byComment);
        EXPECT_EQ(f.List().GetItemCount(), 316);
        EXPECT_EQ(f.Selected(), c.selected);
    }
}

TEST(PMListAndEditTest, EmptyIndexesShowNoRowsAndSelectNothing)
{
    Fixture f;
    CPSortObArray emptyName;
    CPSortObArray emptyComment;
    f.List().SetSortedArrays(&emptyName, &emptyComment);
    EXPECT_EQ(f.List().GetItemCount(), 0);
    EXPECT_EQ(f.List().CListCtrl::GetItemCount(), 0);
    // Typing still runs the search, now over no entries, and it must end with no variable and
    // index -1.
    f.Type("LEVEL");
    EXPECT_EQ(f.pair.GetSelectedPMaker(), nullptr);
    EXPECT_EQ(f.pair.GetSelectedNameIndex(), -1);
}
} // namespace pm_list_and_edit_test

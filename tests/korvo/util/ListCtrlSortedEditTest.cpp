// In-place editing of the sortable list's cells: which editor a cell gets, the edit box and the
// combo box at work (end keys, Escape, unchanged texts, widening, choices), the search for the
// next editable cell across rows, and an own-row editor ending on a row scrolled out of view.
#include "korvo/util/InPlaceCombo.h"
#include "korvo/util/InPlaceEdit.h"
#include "korvo/util/ListCtrlSorted.h"

#include "tests/korvo/util/ListFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace list_fixture;

namespace list_ctrl_sorted_edit_test
{
// The number, edited in a box; only digits are taken, and the shown text is the number's.
class EditNumber : public CListCtrlColumn
{
public:
    // The width of 70 is what the widening test measures the edit box against.
    EditNumber() : CListCtrlColumn(0, 1, 70) { SetCaption("Number"); }
    BOOL IsEditable(DWORD_PTR) override { return TRUE; }
    // A switch, so that one test can run the same unchanged edit with both answers.
    BOOL AcceptsUnchangedText(DWORD_PTR) override { return acceptUnchanged; }
    void GetCellText(DWORD_PTR o, CString& text) override
    {
        text = CString(std::to_string(RowOf(o)->number));
    }
    BOOL ApplyText(DWORD_PTR o, CString& text) override
    {
        // Counted before the text is checked, so a refused text counts as a call too.
        ++applied;
        const std::string s = text.GetString();
        // Empty text and anything but digits is refused before the row is touched, which leaves
        // the old number in place.
        if (s.empty() || s.find_first_not_of("0123456789") != std::string::npos)
            return FALSE;
        RowOf(o)->number = std::atoi(s.c_str());
        // The text is handed back in the number's own form, so a typed "007" is shown as "7".
        text = CString(std::to_string(RowOf(o)->number));
        return TRUE;
    }
    BOOL acceptUnchanged = FALSE;
    int applied = 0;
};

// The text, edited in a box unless the row's flag locks it.
class EditText : public CListCtrlColumn
{
public:
    EditText() : CListCtrlColumn(0, 2, 110) { SetCaption("Text"); }
    // The column stays an edit column for every row; only this answer locks a single cell, and Tab
    // then passes over it.
    BOOL CanEdit(DWORD_PTR o) override { return !RowOf(o)->flag; }
    BOOL IsEditable(DWORD_PTR) override { return TRUE; }
    void GetCellText(DWORD_PTR o, CString& text) override { text = RowOf(o)->text.c_str(); }
    BOOL ApplyText(DWORD_PTR o, CString& text) override
    {
        RowOf(o)->text = text.GetString();
        return TRUE;
    }
};

// A level chosen from three.
class ComboLevel : public CListCtrlColumn
{
public:
    ComboLevel() : CListCtrlColumn(0, 4, 90)
    {
        SetCaption("Level");
        // The order fixes the choice numbers: low is 0, mid 1 and high 2, which the combo test
        // counts on.
        m_arrChoices.Add("low");
        m_arrChoices.Add("mid");
        m_arrChoices.Add("high");
    }
    BOOL IsComboEditable(DWORD_PTR) override { return TRUE; }
    void GetCellText(DWORD_PTR o, CString& text) override { text = RowOf(o)->level.c_str(); }
    BOOL ApplyText(DWORD_PTR o, CString& text) override
    {
        RowOf(o)->level = text.GetString();
        return TRUE;
    }
};

// The lock flag, toggled by a double-click.
class ToggleLock : public CListCtrlColumn
{
public:
    ToggleLock() : CListCtrlColumn(0, 5, 60) { SetCaption("Lock"); }
    BOOL IsToggleCell(DWORD_PTR) override { return TRUE; }
    BOOL ToggleCell(DWORD_PTR o) override
    {
        // This is the same flag that EditText reads, so toggling a row's lock also closes or opens
        // its text cell for editing.
        RowOf(o)->flag = !RowOf(o)->flag;
        return TRUE;
    }
    void GetCellText(DWORD_PTR o, CString& text) override { text = RowOf(o)->flag ? "locked" : "open"; }
};

// The test list keeps what was offered to its cells.
class CEditList : public CTestList
{
public:
    using CTestList::CTestList;
    struct Change
    {
        int item;
        int column;
        BOOL accepted;
    };
    // In the order the list reported them. Tests that count the entries clear them before each
    // edit.
    std::vector<Change> changes;
    void OnCellChanged(int item, int column, BOOL accepted, int) override
    {
        changes.push_back({item, column, accepted});
    }
};

// Builds a parent window, the list and four columns over a set of rows. The list is given the
// addresses of the columns and of the row vector, so these members must stay where they are while
// the list is in use.
struct EditFixture
{
    CLogParent parent;
    CEditList list;
    EditNumber number;
    EditText text;
    ComboLevel level;
    ToggleLock lock;
    CListCtrlColumnArray columns;
    std::vector<Row> rows;

    explicit EditFixture(int count, UINT options = LCS_OWNERDRAW | LCS_EDITCELLS, int height = 300)
        : list(options), rows(MakeRows(count))
    {
        EXPECT_TRUE(parent.Make(520, height + 20));
        EXPECT_TRUE(list.Create(LVS_REPORT | LVS_EDITLABELS | WS_CHILD | WS_VISIBLE | WS_BORDER,
                                CRect(5, 5, 505, 5 + height), &parent, 71));
        // The order of adding gives the column numbers used in the tests: number 0, text 1, level
        // 2, lock 3. They are not the second constructor arguments, which are 1, 2, 4 and 5.
        columns.Add(&number);
        columns.Add(&text);
        columns.Add(&level);
        columns.Add(&lock);
        list.rows = &rows;
        list.SetColumns(columns);
        // An own-row list is given its scroll bar and top row instead of having one row inserted
        // for each item.
        if (options & LCS_OWNROWS)
        {
            list.CreateRowScrollBar();
            list.SetTopRow(0, 1);
        }
        else
        {
            list.filling = true;
            list.InsertRows(0, count - 1, 0);
            list.filling = false;
        }
        // Keys go to the list itself while no editor is open, so it needs the focus before a test
        // begins.
        list.SetFocus();
        AfxPumpWaitingMessages();
    }

    // The open editor of a kind (the own scroll bar of own-row lists shares the edit box's id).
    template <class Editor> HWND Find() const
    {
        // Children are told apart by the type of their window object. One without an object, or of
        // another type, fails the cast and is passed over.
        for (HWND child = ::GetWindow(list.m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
            if (dynamic_cast<Editor*>(CWnd::FromHandlePermanent(child)))
                return child;
        return nullptr;
    }
    HWND Editor() const { return Find<CInPlaceEdit>(); }
    HWND Combo() const { return Find<CInPlaceCombo>(); }
    CInPlaceEdit* EditorObject() const
    {
        return dynamic_cast<CInPlaceEdit*>(CWnd::FromHandlePermanent(Editor()));
    }
    // Which cell is being edited: (item, column), (-1, -1) for none.
    std::pair<int, int> Editing() const
    {
        // At most one editor is expected to be open, so the edit box is tried first and the combo
        // box only if there is none.
        if (auto* e = EditorObject())
            return {e->m_nItem, e->m_nSubItem};
        if (auto* c = dynamic_cast<CInPlaceCombo*>(CWnd::FromHandlePermanent(Combo())))
            return {c->m_nItem, c->m_nSubItem};
        return {-1, -1};
    }
    void Key(UINT vk, UINT keys = 0)
    {
        // Looked up anew for each key, because the key before may have closed one editor and
        // opened another of the other kind.
        const HWND target = Editor() ? Editor() : (Combo() ? Combo() : list.m_hWnd);
        ASSERT_TRUE(SimulateKey(target, vk, keys));
        AfxPumpWaitingMessages();
    }
    void Type(const char* text)
    {
        // Key codes of letters are their capitals, so 'x' (120) is sent as 88; digits are their
        // own codes. Only letters and digits can be typed this way.
        for (const char* c = text; *c; ++c)
            ASSERT_TRUE(SimulateKey(Editor(), static_cast<UINT>(*c >= 'a' && *c <= 'z' ? *c - 32 : *c)));
        AfxPumpWaitingMessages();
    }
    // The item is turned into its row first, because GetItemRect works on rows. The column extent
    // is measured from the row's left edge: an extent of 0 to 70 gives an x of bounds.left + 35.
    CPoint CellCentre(int item, int column)
    {
        CRect bounds;
        list.GetItemRect(list.ItemToRow(item), &bounds, LVIR_BOUNDS);
        RECT extent{};
        list.GetColumnExtent(column, &extent);
        return CPoint(bounds.left + (extent.left + extent.right) / 2, bounds.CenterPoint().y);
    }
};

TEST(ListCtrlSortedEditTest, WhichEditorACellGets)
{
    EditFixture f(4);
    f.rows[1].flag = true;
    struct Case
    {
        const char* what;
        int item;
        int column;
        // True sends a right double-click message, false simulates a double-click with the left
        // button.
        bool quick;
        std::pair<int, int> editing;
        bool edit; // else combo
        // The row's flag as it should be after the step, not before it.
        bool flag;
    };
    // The order matters: the last case undoes the toggle of the one before it, so row 2 goes from
    // open to locked and back to open.
    const Case cases[] = {
        {"number cell", 0, 0, false, {0, 0}, true, false},
        {"combo cell", 0, 2, false, {0, 2}, false, false},
        {"locked text cell: no editor", 1, 1, false, {-1, -1}, true, true},
        {"toggle cell", 2, 3, false, {-1, -1}, true, true},
        {"right double-click toggles back", 2, 3, true, {-1, -1}, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        if (!c.quick)
        {
            ASSERT_TRUE(SimulateClick(f.list.m_hWnd, f.CellCentre(c.item, c.column), 0, TRUE));
        }
        AfxPumpWaitingMessages();
        if (c.quick)
        {
            f.list.SendMessage(
                WM_RBUTTONDBLCLK, 0,
                MAKELPARAM(f.CellCentre(c.item, c.column).x, f.CellCentre(c.item, c.column).y));
            AfxPumpWaitingMessages();
        }
        EXPECT_EQ(f.Editing(), c.editing);
        // The kind of editor is compared only where one is expected; in the other cases the edit
        // column of the table has no meaning.
        if (c.editing.first >= 0)
        {
            EXPECT_NE(c.edit ? f.Editor() : f.Combo(), nullptr);
        }
        EXPECT_EQ(f.list.GetSingleSelectedItem(), c.item) << "the row is selected";
        EXPECT_EQ(f.list.GetFocusedItem(), c.item);
        EXPECT_EQ(f.rows[static_cast<std::size_t>(c.item)].flag, c.flag);
        // Moving the focus to the list ends an open editor, so the next case starts without one.
        f.list.SetFocus();
        AfxPumpWaitingMessages();
        EXPECT_EQ(f.Editing(), std::make_pair(-1, -1)) << "the editor ended with the focus";
    }
    EXPECT_EQ(f.list.GetItemText(2, 3), "open") << "toggled twice, text rewritten";
}

TEST(ListCtrlSortedEditTest, EndKeysMoveThroughTheEditableCells)
{
    EditFixture f(3);
    f.rows[1].flag = true; // row 1's text is locked
    struct Step
    {
        const char* what;
        UINT vk;
        UINT keys;
        std::pair<int, int> editing;
    };
    // Start in row 0's number.
    ASSERT_TRUE(f.list.EditCell(0, &f.number));
    AfxPumpWaitingMessages();
    // One continuous walk: each step starts in the cell where the one before ended, so a step
    // cannot be moved or removed alone. From (0, 2) Tab passes the lock column and wraps to (1,
    // 0), and from there it passes the locked (1, 1) to reach (1, 2).
    const Step steps[] = {
        {"tab to the text", VK_TAB, 0, {0, 1}},
        {"tab to the combo", VK_TAB, 0, {0, 2}},
        {"tab past the toggle to the next row's first cell", VK_TAB, 0, {1, 0}},
        {"tab skips the locked text", VK_TAB, 0, {1, 2}},
        {"shift+tab back over it", VK_TAB, MK_SHIFT, {1, 0}},
        {"shift+tab to the last editable cell of the row before", VK_TAB, MK_SHIFT, {0, 2}},
        {"shift+down in the combo opens the cell below", VK_DOWN, MK_SHIFT, {1, 2}},
        {"shift+down again", VK_DOWN, MK_SHIFT, {2, 2}},
        {"tab in the last row's last editable cell ends editing", VK_TAB, 0, {-1, -1}},
    };
    for (const Step& s : steps)
    {
        SCOPED_TRACE(s.what);
        f.Key(s.vk, s.keys);
        EXPECT_EQ(f.Editing(), s.editing);
    }
    EXPECT_EQ(f.list.GetSingleSelectedItem(), 2);
    EXPECT_EQ(f.list.GetFocusedItem(), 2);
    // Up in row 0 ends with the row selected.
    ASSERT_TRUE(f.list.EditCell(0, &f.text));
    AfxPumpWaitingMessages();
    // Plain Up is enough to leave an edit box. In the combo box a plain Down only moves the
    // choice, which is why the steps above hold Shift.
    f.Key(VK_UP);
    EXPECT_EQ(f.Editing(), std::make_pair(-1, -1));
    EXPECT_EQ(f.list.GetSingleSelectedItem(), 0);
}

TEST(ListCtrlSortedEditTest, EscapeUnchangedAndChangedTexts)
{
    EditFixture f(3);
    struct Case
    {
        const char* what;
        const char* typed;
        UINT end;
        bool acceptUnchanged;
        // Calls of ApplyText, not successes: the refused text counts 1, while Escape and unchanged
        // text never get that far.
        int applied;
        BOOL accepted;
        const char* cell;
    };
    // The last case must stay last: it turns the row's number into 7, and the cases before it
    // expect the cell to show "1".
    const Case cases[] = {
        {"escape", "42", VK_ESCAPE, false, 0, FALSE, "1"},
        {"enter unchanged", "", VK_RETURN, false, 0, FALSE, "1"},
        {"enter unchanged, handed back, still not applied", "", VK_RETURN, true, 0, FALSE, "1"},
        {"refused text", "X", VK_RETURN, false, 1, FALSE, "1"},
        {"leading zeros are normalised", "007", VK_RETURN, false, 1, TRUE, "7"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        f.number.applied = 0;
        f.number.acceptUnchanged = c.acceptUnchanged;
        f.list.changes.clear();
        ASSERT_TRUE(f.list.EditCell(1, &f.number));
        AfxPumpWaitingMessages();
        ASSERT_NE(f.Editor(), nullptr);
        // An empty entry types nothing, which leaves the box with the text it opened with.
        if (*c.typed)
            f.Type(c.typed);
        f.Key(c.end);
        EXPECT_EQ(f.Editor(), nullptr);
        EXPECT_EQ(f.number.applied, c.applied);
        // Each edit reports exactly once, even when it is cancelled or changes nothing; the
        // accepted flag tells the outcomes apart.
        ASSERT_EQ(f.list.changes.size(), 1u);
        EXPECT_EQ(f.list.changes[0].accepted, c.accepted);
        EXPECT_EQ(f.list.GetItemText(1, 0), c.cell);
        EXPECT_EQ(f.list.GetSingleSelectedItem(), 1);
    }
}

TEST(ListCtrlSortedEditTest, EditBoxWidensToItsTextUpToTheListsEdge)
{
    EditFixture f(2);
    ASSERT_TRUE(f.list.EditCell(0, &f.number));
    AfxPumpWaitingMessages();
    CRect before;
    ::GetWindowRect(f.Editor(), &before);
    EXPECT_EQ(before.Width(), 70 - 3) << "column width less the margins";
    // More digits than 67 pixels can show, so the box has to grow.
    f.Type("12345678901234567890");
    CRect after;
    ::GetWindowRect(f.Editor(), &after);
    EXPECT_GT(after.Width(), before.Width());
    Picture(f.list.m_hWnd, "list-edit-box.png");
    f.Type("12345678901234567890123456789012345678901234567890123456789012345678901234567890");
    ::GetWindowRect(f.Editor(), &after);
    CRect client;
    f.list.GetClientRect(&client);
    // GetWindowRect answers in screen coordinates, so the client area is converted before the
    // right edges are compared.
    f.list.ClientToScreen(&client);
    EXPECT_EQ(after.right, client.right);
    // Escape drops the long text without offering it to the column.
    f.Key(VK_ESCAPE);
}

TEST(ListCtrlSortedEditTest, ComboStartsOnTheMatchingChoiceAndMovesWithoutEnding)
{
    EditFixture f(3);
    f.rows[0].level = "mid";
    f.list.filling = true;
    // The level was changed directly in the row, so the list has to read the cell again before the
    // edit starts.
    f.list.RefreshRow(0);
    f.list.filling = false;
    ASSERT_TRUE(f.list.EditCell(0, &f.level));
    AfxPumpWaitingMessages();
    auto* combo = dynamic_cast<CInPlaceCombo*>(CWnd::FromHandlePermanent(f.Combo()));
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->GetCurSel(), 1);
    EXPECT_EQ(combo->GetCount(), 3);
    Picture(f.parent.m_hWnd, "list-edit-combo.png");
    f.Key(VK_DOWN);
    EXPECT_EQ(f.Editing(), std::make_pair(0, 2)) << "Down alone moves the choice";
    EXPECT_EQ(combo->GetCurSel(), 2);
    // Until Return the new choice exists only in the combo box; now both the row and the shown
    // cell must have it.
    f.Key(VK_RETURN);
    EXPECT_EQ(f.Combo(), nullptr);
    EXPECT_EQ(f.rows[0].level, "high");
    EXPECT_EQ(f.list.GetItemText(0, 2), "high");
}

TEST(ListCtrlSortedEditTest, F2EditsTheSingleSelectedRowsFirstEditableCell)
{
    // Built without LCS_EDITCELLS: F2 still opens an editor, but a double-click must not.
    EditFixture f(4, LCS_OWNERDRAW);
    f.Key(VK_F2);
    EXPECT_EQ(f.Editing(), std::make_pair(-1, -1)) << "nothing selected";
    f.list.SetItemSelected(1, TRUE);
    f.list.SetItemSelected(2, TRUE);
    f.Key(VK_F2);
    EXPECT_EQ(f.Editing(), std::make_pair(-1, -1)) << "two selected";
    // Replaces the whole selection, where SetItemSelected above only added to it, so F2 now finds
    // exactly one row.
    f.list.SelectSingleItem(2);
    f.Key(VK_F2);
    EXPECT_EQ(f.Editing(), std::make_pair(2, 0));
    f.Key(VK_ESCAPE);
    // Without LCS_EDITCELLS a double-click opens nothing.
    ASSERT_TRUE(SimulateClick(f.list.m_hWnd, f.CellCentre(1, 1), 0, TRUE));
    AfxPumpWaitingMessages();
    EXPECT_EQ(f.Editing(), std::make_pair(-1, -1));
}

TEST(ListCtrlSortedEditTest, OwnRowEditorReportsTheItemAndEndingOnAScrolledOutRowBringsItBack)
{
    EditFixture f(200, LCS_OWNERDRAW | LCS_OWNROWS, 200);
    // The position travels in the upper 32 bits of the WPARAM, above the scroll code. The cast has
    // to come before the shift, since a 32-bit int cannot be shifted that far.
    f.list.SendMessage(WM_VSCROLL, SB_OWNROWPOS | (static_cast<WPARAM>(120) << 32), 0);
    const int item = 125;
    ASSERT_TRUE(f.list.EditCell(item, &f.text));
    AfxPumpWaitingMessages();
    // The item number is expected here, not the row's place on the visible page.
    EXPECT_EQ(f.Editing(), std::make_pair(item, 1));
    // The page moves away under the open editor.
    f.list.SendMessage(WM_VSCROLL, SB_OWNROWPOS | (static_cast<WPARAM>(10) << 32), 0);
    // -1 means the item is not on the page. The editor is still open at this point, as the typing
    // that follows needs it.
    ASSERT_EQ(f.list.ItemToRow(item), -1);
    f.Type("x");
    f.Key(VK_RETURN);
    EXPECT_EQ(f.Editing(), std::make_pair(-1, -1));
    EXPECT_EQ(f.rows[item].text, "x")
        << "the full item index was reported (typing replaced the selected text)";
    EXPECT_EQ(f.list.GetSingleSelectedItem(), item);
    EXPECT_GE(f.list.ItemToRow(item), 0) << "scrolled back into view";
    // An item off the page gets no editor.
    EXPECT_TRUE(f.list.EditCell(5, &f.text));
    AfxPumpWaitingMessages();
    // EditCell answered TRUE although nothing opened, so its result cannot stand in for looking at
    // the editor.
    EXPECT_EQ(f.Editing(), std::make_pair(-1, -1));
}
} // namespace list_ctrl_sorted_edit_test

// The page editor's undo list and the drawing order: each kind of record taken back, the limit
// of 20, deletions restored at their old places, records that no longer fit their page, and
// the order moves of the selection.
#include "korvo/screens/EditUndo.h"
#include "korvo/util/ProgramLog.h"
#include "lang/Resource.h"
#include "tests/korvo/objects/ObjectFixtures.h"
#include "tests/korvo/screens/EditorFixture.h"

#include "platform/ui/InputSimulation.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/VirtualKeys.h"

#include <gtest/gtest.h>

namespace page_view_test
{
namespace
{
// The fixture drives undo by its command identifier, ID_EDIT_UNDO, both to run it and to ask
// whether it is enabled. The tests therefore cover the editor's command handling together with its
// list of records.
class KorvolibViewUndoTest : public EditorTest
{
protected:
    korvo::test::ObjectApplication application{&doc};

    static void Undo(CKorvolibView* view) { Command(view, ID_EDIT_UNDO); }
    static BOOL UndoEnabled(CKorvolibView* view) { return Update(view, ID_EDIT_UNDO).enabled == TRUE; }
};
} // namespace

// One table over the kinds: each change made as the editor makes it, then one undo.
TEST_F(KorvolibViewUndoTest, EveryKindOfRecordTakesItsChangeBack)
{
    // Each row runs on its own page of six items named 0 to 5. The name strings give the items in
    // list order, which is also the drawing order. A null checkAfterUndo means that the names
    // alone tell the result.
    struct Case
    {
        const char* name;
        std::function<void(CKorvolibView*)> change;
        const char* namesAfterChange;
        const char* namesAfterUndo;
        std::function<void(CKorvolibView*)> checkAfterUndo;
    };
    const Case cases[] = {
        {"move of two items, whole coordinates",
         [](CKorvolibView* v) {
             // Two records are taken, and the undo has to use the second: item 1 goes from 0,0,1,1
             // back to -5,70000,15,70020 and not to its first place. A negative value and one
             // above 65535 are used because a record with 16-bit coordinates would give back
             // something else.
             Select(v, {1, 3});
             v->RecordMove();
             ItemOf(v, 1)->SetRect(RECT{-5, 70000, 15, 70020});
             ItemOf(v, 3)->SetRect(RECT{100, 100, 120, 120});
             v->RecordMove();
             ItemOf(v, 1)->SetRect(RECT{0, 0, 1, 1});
         },
         "0 1 2 3 4 5", "0 1 2 3 4 5",
         [](CKorvolibView* v) {
             EXPECT_EQ(RectText(*ItemOf(v, 1)->GetRect()), "-5,70000,15,70020");
             EXPECT_EQ(RectText(*ItemOf(v, 3)->GetRect()), "100,100,120,120");
         }},
        {"delete of items 2 and 5 selected in that order",
         [](CKorvolibView* v) {
             // The rectangles checked after the undo are the ones the row started with: 70 for
             // item 2 and 160 for item 5, which is a step of 30 for each place.
             Select(v, {2, 5});
             SimulateKeyDown(v->m_hWnd, VK_DELETE, 0, false);
             AfxPumpWaitingMessages();
         },
         "0 1 3 4", "0 1 2 3 4 5",
         [](CKorvolibView* v) {
             EXPECT_EQ(RectText(*ItemOf(v, 2)->GetRect()), "70,10,90,30");
             EXPECT_EQ(RectText(*ItemOf(v, 5)->GetRect()), "160,10,180,30");
         }},
        {"delete of items 5 and 2 selected in that order",
         [](CKorvolibView* v) {
             // The selection order must not decide the order of restoring. With four items left
             // there is no place 5 yet, so item 2 has to go back to place 2 before item 5 can
             // return to place 5.
             Select(v, {5, 2});
             SimulateKeyDown(v->m_hWnd, VK_DELETE, 0, false);
             AfxPumpWaitingMessages();
         },
         "0 1 3 4", "0 1 2 3 4 5", nullptr},
        {"insertion",
         [](CKorvolibView* v) {
             // The prototype is freed when this function ends, while the page still shows an item
             // called "new". The page's item therefore has to be an object of its own.
             std::unique_ptr<COneItem> prototype(MakeStoredItem(RECT{0, 0, 10, 10}, "new"));
             v->InsertItemAt(prototype.get(), POINT{200, 200});
         },
         "0 1 2 3 4 5 new", "0 1 2 3 4 5", nullptr},
        {"swap",
         [](CKorvolibView* v) {
             // The record takes the two places, 1 and 4, and the pointers are then exchanged by
             // hand. No item is created or deleted, so the undo has to exchange the same two
             // places again.
             v->RecordSwap(1, 4);
             CObject* first = v->m_pItems->GetAt(1);
             v->m_pItems->SetAt(1, v->m_pItems->GetAt(4));
             v->m_pItems->SetAt(4, first);
         },
         "0 4 2 3 1 5", "0 1 2 3 4 5", nullptr},
        {"fix on a selection with one fixed item",
         [](CKorvolibView* v) {
             // Item 3 is fixed before the command makes its record. The undo must give each item
             // its own earlier state back; clearing the flag on the whole selection would release
             // item 3 as well.
             ItemOf(v, 3)->SetFixed(TRUE);
             Select(v, {2, 3});
             Command(v, ID_ITEMS_FIX);
             EXPECT_TRUE(ItemOf(v, 2)->IsFixed());
         },
         "0 1 2 3 4 5", "0 1 2 3 4 5",
         [](CKorvolibView* v) {
             EXPECT_FALSE(ItemOf(v, 2)->IsFixed());
             EXPECT_TRUE(ItemOf(v, 3)->IsFixed());
         }},
        {"drawing order",
         [](CKorvolibView* v) {
             Select(v, {1, 3});
             v->ChangeOrder(TRUE, TRUE);
         },
         "0 2 4 5 1 3", "0 1 2 3 4 5", nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CKorvolibView* view = OpenRow(6);
        ASSERT_NE(view, nullptr);
        c.change(view);
        EXPECT_EQ(Names(view), c.namesAfterChange);
        ASSERT_TRUE(UndoEnabled(view));
        // Saved after the change: the undo is a change of its own.
        doc.SetModifiedFlag(FALSE);
        Undo(view);
        EXPECT_EQ(Names(view), c.namesAfterUndo);
        EXPECT_TRUE(doc.IsModified());
        if (c.checkAfterUndo)
            c.checkAfterUndo(view);
        // Places in the list can mean other items after an undo, or none at all when an insertion
        // is taken back, so no selection may survive it.
        EXPECT_EQ(view->m_nMode, CKorvolibView::kModeIdle);
        EXPECT_EQ(view->m_selItems.GetSize(), 0);
        FrameOf(view)->DestroyWindow();
        AfxPumpWaitingMessages();
    }
}

TEST_F(KorvolibViewUndoTest, TheListKeepsTheNewestTwentyChanges)
{
    CKorvolibView* view = OpenRow(1);
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(UndoEnabled(view));
    // Change k records what change k - 1 left, so record 2 holds the rectangle with left edge 10.
    // The 21st record pushes out the first, and the twenty undos below run from record 21 down to
    // record 2.
    for (int k = 1; k <= 21; ++k)
    {
        Select(view, {0});
        view->RecordMove();
        ItemOf(view, 0)->SetRect(RECT{10 * k, 10, 10 * k + 20, 30});
    }
    EXPECT_EQ(view->m_undo.GetCount(), 20);
    for (int k = 0; k < 20; ++k)
    {
        // An undo leaves nothing selected, so the item is selected again each time. The command's
        // state has to follow the number of records: with the same selection it is enabled here
        // and disabled once the list is empty.
        Select(view, {0});
        ASSERT_TRUE(UndoEnabled(view)) << k;
        Undo(view);
    }
    // The first change's record went: the item stays where the first change put it.
    EXPECT_EQ(RectText(*ItemOf(view, 0)->GetRect()), "10,10,30,30");
    Select(view, {0});
    EXPECT_FALSE(UndoEnabled(view));
}

TEST_F(KorvolibViewUndoTest, UndoOfAnInsertionAfterALaterOneWasTakenBack)
{
    CKorvolibView* view = OpenRow(2);
    ASSERT_NE(view, nullptr);
    std::unique_ptr<COneItem> a(MakeStoredItem(RECT{0, 0, 10, 10}, "a"));
    std::unique_ptr<COneItem> b(MakeStoredItem(RECT{0, 0, 10, 10}, "b"));
    view->InsertItemAt(a.get(), POINT{100, 100});
    view->InsertItemAt(b.get(), POINT{150, 100});
    EXPECT_EQ(Names(view), "0 1 a b");
    // The newest insertion goes first. Taking b away from place 3 leaves a at place 2, where its
    // own record expects it.
    Undo(view);
    EXPECT_EQ(Names(view), "0 1 a");
    Undo(view);
    EXPECT_EQ(Names(view), "0 1");
    EXPECT_FALSE(UndoEnabled(view));
}

TEST_F(KorvolibViewUndoTest, AnArmedDrawingToolStaysArmed)
{
    CKorvolibView* view = OpenRow(3);
    ASSERT_NE(view, nullptr);
    Select(view, {1});
    view->RecordMove();
    // The record is made before the tool is armed, so the undo has something to take back while
    // the mode is already the line tool.
    Command(view, ID_TOOL_LINE);
    ASSERT_EQ(view->m_nMode, CKorvolibView::kModeLineTool);
    ASSERT_TRUE(UndoEnabled(view));
    Undo(view);
    EXPECT_EQ(view->m_nMode, CKorvolibView::kModeLineTool);

    // Here the selection comes after the arming, and the undo ends in the idle mode. The tool
    // stays armed through an undo only when it was armed last.
    Select(view, {1});
    view->RecordMove();
    Undo(view);
    EXPECT_EQ(view->m_nMode, CKorvolibView::kModeIdle);
}

// A record whose indexes the page no longer has is dropped with a log line and changes nothing;
// a view given other pages forgets its records.
TEST_F(KorvolibViewUndoTest, RecordsThatNoLongerFitTheirPageAreDropped)
{
    CLogErrorArray log;
    SetProgramLog(&log);
    CKorvolibView* view = OpenRow(6);
    ASSERT_NE(view, nullptr);
    // The two records name places 4 and 5. Once three items are gone the page has places 0 to 2,
    // and neither record fits.
    Select(view, {4, 5});
    view->RecordAdd();
    Select(view, {5});
    view->RecordFix();
    // The page loses its last items behind the editor's back.
    for (int i = 0; i < 3; ++i)
    {
        // Place 3 is emptied three times because each removal moves the next item down, so items
        // 3, 4 and 5 go in turn. The item is deleted first, since the array drops just the
        // pointer.
        delete view->m_pItems->GetAt(3);
        view->m_pItems->RemoveAt(3);
    }
    doc.SetModifiedFlag(FALSE);
    Undo(view);
    Undo(view);
    EXPECT_EQ(Names(view), "0 1 2");
    EXPECT_EQ(view->m_undo.GetCount(), 0);
    EXPECT_GE(log.GetSize(), 2);
    EXPECT_FALSE(doc.IsModified());
    // The program log points at a local array, so it has to be taken back before that array goes
    // out of scope.
    SetProgramLog(nullptr);

    Select(view, {1});
    view->RecordMove();
    // Records address items by their place, which means nothing on another set of pages.
    view->RebindToNewPages();
    EXPECT_EQ(view->m_undo.GetCount(), 0);
}

// A deletion record that cannot be read back is dropped with its real cause in the log, not as
// one that no longer fits its page; the page keeps what it has.
TEST_F(KorvolibViewUndoTest, AnUnreadableDeletionRecordLogsWhy)
{
    CLogErrorArray log;
    SetProgramLog(&log);
    CKorvolibView* view = OpenRow(6);
    ASSERT_NE(view, nullptr);
    Select(view, {2, 5});
    SimulateKeyDown(view->m_hWnd, VK_DELETE, 0, false);
    AfxPumpWaitingMessages();
    ASSERT_EQ(view->m_undo.GetCount(), 1);
    ASSERT_EQ(view->m_undo.Kinds()[0], BYTE{kUndoDelete});
    // The cast relies on the kind checked just above. Halving the record's file makes the reading
    // run out of data in the middle of the items.
    auto* record = static_cast<CDeleteUndo*>(view->m_undo.RecordAt(0));
    record->m_file.SetLength(record->m_file.GetLength() / 2);
    doc.SetModifiedFlag(FALSE);
    // The count before the undo marks where its own line starts, so earlier log lines cannot
    // satisfy the checks below.
    const int before = static_cast<int>(log.GetSize());
    Undo(view);
    EXPECT_EQ(Names(view), "0 1 3 4");
    EXPECT_EQ(view->m_undo.GetCount(), 0);
    ASSERT_EQ(static_cast<int>(log.GetSize()), before + 1);
    const std::string line = log.GetAt(before).GetString();
    EXPECT_NE(line.find("could not be read back"), std::string::npos) << line;
    EXPECT_NE(line.find("past the end"), std::string::npos) << line;
    EXPECT_EQ(line.find("no longer fits"), std::string::npos) << line;
    EXPECT_FALSE(doc.IsModified());
    SetProgramLog(nullptr);
}

// Drawing order: forward or backward, one place or all the way; the others close up.
TEST_F(KorvolibViewUndoTest, TheSelectionMovesInTheDrawingOrder)
{
    struct Case
    {
        const char* name;
        std::initializer_list<int> selection;
        BOOL forward;
        BOOL allTheWay;
        int fixed;
        const char* selectionAfter;
        const char* namesAfter;
        int beeps;
    };
    // In the first row the others are 0 1 3 4 6 7 8 9. The topmost selected item goes from place 5
    // to 6 and item 2 closes up beneath it, which gives places 5 and 6. The selected items keep
    // their order among themselves, even when they were selected the other way round.
    const Case cases[] = {
        {"2 and 5 forward by one", {2, 5}, TRUE, FALSE, -1, "5 6", "0 1 3 4 6 2 5 7 8 9", 0},
        {"4 and 7 backward all the way", {7, 4}, FALSE, TRUE, -1, "0 1", "4 7 0 1 2 3 5 6 8 9", 0},
        {"2 and 5 forward all the way", {5, 2}, TRUE, TRUE, -1, "8 9", "0 1 3 4 6 7 8 9 2 5", 0},
        {"1 backward by one", {1}, FALSE, FALSE, -1, "0", "1 0 2 3 4 5 6 7 8 9", 0},
        {"already in front", {8, 9}, TRUE, FALSE, -1, "8 9", "0 1 2 3 4 5 6 7 8 9", 1},
        {"a fixed item in the selection", {2, 5}, TRUE, FALSE, 5, "2 5", "0 1 2 3 4 5 6 7 8 9", 0},
    };
    std::vector<UINT> beeps;
    const MessageBeepHook previous = SetMessageBeepHook([&](UINT type) { beeps.push_back(type); });
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        beeps.clear();
        CKorvolibView* view = OpenRow(10);
        ASSERT_NE(view, nullptr);
        if (c.fixed >= 0)
            ItemOf(view, c.fixed)->SetFixed(TRUE);
        Select(view, c.selection);
        doc.SetModifiedFlag(FALSE);
        view->ChangeOrder(c.forward, c.allTheWay);
        EXPECT_EQ(SelectionText(view), c.selectionAfter);
        EXPECT_EQ(Names(view), c.namesAfter);
        EXPECT_EQ(static_cast<int>(beeps.size()), c.beeps);
        // A row that leaves the order alone must also leave the document unmodified and the undo
        // list empty. That holds both for the beep at the front and for the silent refusal with a
        // fixed item.
        const bool moved = std::string(c.namesAfter) != "0 1 2 3 4 5 6 7 8 9";
        EXPECT_EQ(doc.IsModified() != FALSE, moved);
        EXPECT_EQ(view->m_undo.GetCount(), moved ? 1 : 0);
        if (moved)
        {
            Undo(view);
            EXPECT_EQ(Names(view), "0 1 2 3 4 5 6 7 8 9");
        }
        FrameOf(view)->DestroyWindow();
        AfxPumpWaitingMessages();
    }
    // The hook writes to the local list of beeps, so the previous one goes back before that list
    // ends.
    SetMessageBeepHook(previous);
}

// The keys reach the drawing order: Shift+Page Up one place forward, Ctrl+Page Down all the way
// back.
TEST_F(KorvolibViewUndoTest, ShiftAndCtrlWithPageUpAndDownChangeTheOrder)
{
    CKorvolibView* view = OpenRow(5);
    ASSERT_NE(view, nullptr);
    Select(view, {2});
    SimulateKeyDown(view->m_hWnd, VK_PRIOR, MK_SHIFT, false);
    AfxPumpWaitingMessages();
    EXPECT_EQ(Names(view), "0 1 3 2 4");
    // No new selection is made: the selection followed item 2 to place 3, and this key takes it
    // from there to place 0.
    SimulateKeyDown(view->m_hWnd, VK_NEXT, MK_CONTROL, false);
    AfxPumpWaitingMessages();
    EXPECT_EQ(Names(view), "2 0 1 3 4");
    EXPECT_EQ(SelectionText(view), "0");
}
} // namespace page_view_test

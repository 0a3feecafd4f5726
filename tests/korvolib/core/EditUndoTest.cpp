// The item editor's undo: five steps kept, the oldest forgotten; a deletion of objects 2 and 5
// put back where they were with their fonts; moves back to large and negative positions;
// insertions, exchanges and fixing undone; a record that no longer fits the item dropped.
#include "korvolib/core/EditUndo.h"

#include "korvo/objects/FontBitmapTables.h"
#include "korvo/objects/ObjectLinks.h"
#include "korvo/objects/Ramec.h"
#include "korvo/objects/Text.h"
#include "korvo/util/DrawPrimitives.h"
#include "korvolib/core/KorvolibDoc.h"
#include "korvolib/core/OneItem.h"
#include "korvolib/core/OneLib.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>
#include <vector>

namespace
{
// Gives the object classes their font and bitmap tables through the application seam. The drawing
// resources are null, so tests using this link must not depend on them.
class TablesApplication : public CObjectApplicationLink
{
public:
    TablesApplication()
    {
        // The tables get their defaults before the link is installed, so whoever reaches them
        // through the seam finds them filled.
        tables.AddDefaultFontAndBitmap();
        m_installed.emplace(this);
    }
    ~TablesApplication() override
    {
        // Reverse of the constructor: the link goes first, so nobody can reach the tables through
        // it while they are emptied. Members are destroyed only after this body, hence the
        // optional, which can be reset early.
        m_installed.reset();
        tables.DeleteAll();
    }
    CFontBitmapTables* GetFontBitmapTables() override { return &tables; }
    CBrush* GetPatternBrush() override { return nullptr; }
    CDC* GetMemoryDC() override { return nullptr; }
    CRgn* GetPaintClipRegion() override { return nullptr; }
    CFontBitmapTables tables;

private:
    std::optional<CSeam<CObjectApplicationLink>::CScoped> m_installed;
};

class EditUndoTest : public testing::Test
{
protected:
    // Seven frames, frame i at (i, i)-(i + 10, i + 10).
    void SetUp() override
    {
        for (int i = 0; i < 7; ++i)
        {
            auto* frame = new CRamec;
            frame->SetRect({i, i, i + 10, i + 10});
            objects.Add(frame);
        }
    }
    // A frame's left edge equals its starting index, so the tests use it to tell which frame
    // stands at a position.
    LONG LeftOf(int index) const { return static_cast<CKisRect*>(objects[index])->GetRect()->left; }
    void Remove(int index)
    {
        // The array holds plain pointers and RemoveAt only closes the gap, so the object is
        // deleted first. Later objects move down by one.
        delete objects[index];
        objects.RemoveAt(index);
    }

    // Declared first, so the link is installed before the document is built and stays until the
    // stack and the document are gone.
    TablesApplication application;
    CKorvolibDoc doc;
    // The objects of the new library's item, which the editor edits.
    CObArray& objects = *doc.GetGroup(0)->GetItem(0)->m_pObjects;
    CEditUndoStack stack;
};
} // namespace

TEST_F(EditUndoTest, FiveStepsAreKeptAndASixthForgetsTheOldest)
{
    for (int step = 1; step <= 6; ++step)
    {
        // The record is made before the change, as it stores the present position. Step 1 stores
        // left 0, step 2 stores 100, step 6 stores 500. With step 1 forgotten, five undos end at
        // 100.
        stack.Push(CEditUndoStack::kMove, std::make_unique<CMoveUndo>(objects, std::vector<int>{0}));
        static_cast<CKisRect*>(objects[0])->SetRect({step * 100, 0, step * 100 + 10, 10});
    }
    EXPECT_EQ(stack.GetCount(), 5);
    for (int undo = 1; undo <= 5; ++undo)
        EXPECT_EQ(stack.Undo(objects, doc), CEditUndoStack::kMove);
    EXPECT_EQ(stack.Undo(objects, doc), 0) << "a sixth undo finds nothing";
    EXPECT_EQ(LeftOf(0), 100) << "the first step's record was forgotten";
    stack.Push(CEditUndoStack::kMove, nullptr);
    EXPECT_TRUE(stack.IsEmpty());
}

TEST_F(EditUndoTest, DeletedObjectsComeBackWhereTheyStoodWithTheirFonts)
{
    LOGFONT arial;
    SetDefaultLogFont(&arial);
    std::strcpy(arial.lfFaceName, "Arial");
    arial.lfHeight = -16;
    auto* text = new CText;
    text->SetFont(0, static_cast<WORD>(application.tables.AddFont(arial)));
    text->SetRect({50, 60, 70, 80});
    // Overwriting the slot would not free the frame standing there.
    delete objects[5];
    objects[5] = text;
    doc.MarkUsedFontsAndBitmaps(TRUE, TRUE);

    // The second pass deletes the objects that the first one restored, so a record must also work
    // on restored objects.
    for (const std::vector<int>& selection : {std::vector<int>{2, 5}, std::vector<int>{5, 2}})
    {
        SCOPED_TRACE(selection[0]);
        auto record = CDeleteUndo::Make(objects, selection);
        ASSERT_NE(record, nullptr);
        // Each index counts from the moment of its own removal. Taking out 2 first moves 5 down to
        // 4, giving 2, 4; taking out 5 first leaves 2 alone, giving 5, 2.
        const std::vector<WORD> expected =
            selection[0] == 2 ? std::vector<WORD>{2, 4} : std::vector<WORD>{5, 2};
        EXPECT_EQ(record->m_indexes, expected);
        // The record was made beforehand because this destroys the objects. Undo has to insert in
        // the opposite order: for 2, 4 the text goes in at 4, then the frame at 2 pushes it to 5.
        for (const WORD index : record->m_indexes)
            Remove(index);
        stack.Push(CEditUndoStack::kDelete, std::move(record));
        ASSERT_EQ(objects.GetSize(), 5);
        EXPECT_EQ(stack.Undo(objects, doc), CEditUndoStack::kDelete);
        ASSERT_EQ(objects.GetSize(), 7);
        EXPECT_EQ(LeftOf(2), 2);
        auto* back = dynamic_cast<CText*>(static_cast<CKisRect*>(objects[5]));
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->GetRect()->left, 50);
        // The font is looked up through the index the restored text carries and compared by face
        // name, so the index itself may differ.
        const LOGFONT* font = application.tables.GetFontLog(back->GetFont(0));
        ASSERT_NE(font, nullptr);
        EXPECT_STREQ(font->lfFaceName, "Arial");
    }
}

TEST_F(EditUndoTest, MovesGoBackToLargeAndNegativePositions)
{
    auto* object = static_cast<CKisRect*>(objects[3]);
    // These values lie outside the 16-bit range, so a record that stored coordinates in 16 bits
    // would fail here.
    object->SetRect({-40000, -5, 70000, 100000});
    stack.Push(CEditUndoStack::kMove, std::make_unique<CMoveUndo>(objects, std::vector<int>{3, 1}));
    object->SetRect({0, 0, 10, 10});
    static_cast<CKisRect*>(objects[1])->SetRect({500, 500, 510, 510});
    stack.Undo(objects, doc);
    const RECT& rect = *object->GetRect();
    EXPECT_EQ(rect.left, -40000);
    EXPECT_EQ(rect.top, -5);
    EXPECT_EQ(rect.right, 70000);
    EXPECT_EQ(rect.bottom, 100000);
    EXPECT_EQ(LeftOf(1), 1);
}

TEST_F(EditUndoTest, InsertionsExchangesAndFixingAreUndone)
{
    // Insertions at 3 and 5 (recorded in that order): undoing removes both.
    objects.InsertAt(3, new CRamec);
    // Index 5 already counts the first insertion. Undo must remove 5 before 3: with 3 gone first,
    // the second new frame would stand at 4 and frame 4 would be removed in its place.
    objects.InsertAt(5, new CRamec);
    stack.Push(CEditUndoStack::kAdd, std::make_unique<CAddUndo>(std::vector<WORD>{3, 5}));
    stack.Undo(objects, doc);
    ASSERT_EQ(objects.GetSize(), 7);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(LeftOf(i), i);

    std::swap(objects[1], objects[4]);
    // This record needs only the two positions, so it can be made after the exchange; undoing it
    // is the same exchange again.
    stack.Push(CEditUndoStack::kSwitch, std::make_unique<CSwitchUndo>(1, 4));
    stack.Undo(objects, doc);
    EXPECT_EQ(LeftOf(1), 1);
    EXPECT_EQ(LeftOf(4), 4);

    static_cast<CKisRect*>(objects[2])->SetFixed(1);
    // Taken while object 2 is fixed and object 3 is not; undo must give each its own earlier
    // state.
    stack.Push(CEditUndoStack::kFix, std::make_unique<CFixUndo>(objects, std::vector<int>{2, 3}));
    static_cast<CKisRect*>(objects[2])->SetFixed(0);
    static_cast<CKisRect*>(objects[3])->SetFixed(1);
    stack.Undo(objects, doc);
    EXPECT_TRUE(static_cast<CKisRect*>(objects[2])->IsFixed());
    EXPECT_FALSE(static_cast<CKisRect*>(objects[3])->IsFixed());
}

TEST_F(EditUndoTest, ARecordThatNoLongerFitsIsDroppedUnapplied)
{
    stack.Push(CEditUndoStack::kMove, std::make_unique<CMoveUndo>(objects, std::vector<int>{6}));
    stack.Push(CEditUndoStack::kAdd, std::make_unique<CAddUndo>(std::vector<WORD>{6}));
    stack.Push(CEditUndoStack::kSwitch, std::make_unique<CSwitchUndo>(0, 6));
    stack.Push(CEditUndoStack::kFix, std::make_unique<CFixUndo>(objects, std::vector<int>{6}));
    auto deletion = CDeleteUndo::Make(objects, {0});
    ASSERT_NE(deletion, nullptr);
    // Position 9 lies past the end even before the removals below, so the deleted object cannot be
    // put back there.
    deletion->m_indexes = {9};
    stack.Push(CEditUndoStack::kDelete, std::move(deletion));
    // The higher index goes first, since removing 5 would leave no position 6. Five objects
    // remain, and index 6 in the other four records now points past the end.
    Remove(6);
    Remove(5);
    // A dropped record still leaves the stack and returns its kind, so the loop ends and the
    // result does not tell whether anything was applied.
    while (!stack.IsEmpty())
        EXPECT_NE(stack.Undo(objects, doc), 0);
    ASSERT_EQ(objects.GetSize(), 5);
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ(LeftOf(i), i);
        EXPECT_FALSE(static_cast<CKisRect*>(objects[i])->IsFixed());
    }
}

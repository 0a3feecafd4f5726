// The bounded undo stack the three layout editors share.
#include "korvo/util/UndoStack.h"

#include <gtest/gtest.h>

namespace
{
// Counts its own destruction, so that a test sees which records the stack let go.
class CountedRecord : public CObject
{
public:
    // The vector is kept by reference and written from the destructor, so it has to outlive every
    // record. The tests declare it before the stack; locals are destroyed in reverse order, so
    // records that die with the stack still find it.
    CountedRecord(int id, std::vector<int>& destroyed) : m_id(id), m_destroyed(destroyed) {}
    ~CountedRecord() override { m_destroyed.push_back(m_id); }
    int m_id;

private:
    std::vector<int>& m_destroyed;
};

// The cast is unchecked and the pointer is dereferenced: pass only entries that hold a
// CountedRecord, not the one an empty stack gives, whose record is null.
int IdOf(const CUndoStack::Entry& entry)
{
    return static_cast<const CountedRecord&>(*entry.record).m_id;
}
} // namespace

TEST(UndoStackTest, AFullStackForgetsItsOldestRecordAtEachDepth)
{
    // The page editor keeps 20, the item and report editors 5; one is the least.
    for (const int depth : {20, 5, 1})
    {
        SCOPED_TRACE(depth);
        std::vector<int> destroyed;
        CUndoStack stack(depth);
        // Two pushes more than fit. At depth 5 the ids 1 to 7 go in and 3 to 7 stay; at depth 1
        // only 3 stays, so it is front and top at once.
        for (int id = 1; id <= depth + 2; ++id)
            stack.Push(static_cast<BYTE>(id), std::make_unique<CountedRecord>(id, destroyed));
        EXPECT_EQ(stack.GetCount(), depth);
        EXPECT_EQ(destroyed, (std::vector<int>{1, 2})) << "the two oldest went, as they were pushed over";
        EXPECT_EQ(stack.Kinds().front(), 3);
        EXPECT_EQ(static_cast<CountedRecord*>(stack.RecordAt(0))->m_id, 3);
        EXPECT_EQ(stack.GetTopKind(), depth + 2);
    }
    // A depth of zero is raised to one.
    EXPECT_EQ(CUndoStack(0).GetDepth(), 1);
}

TEST(UndoStackTest, UndoTakesTheNewestFirstAndAnEmptyStackGivesNothing)
{
    std::vector<int> destroyed;
    CUndoStack stack(5);
    stack.Push(1, std::make_unique<CountedRecord>(10, destroyed));
    stack.Push(4, std::make_unique<CountedRecord>(20, destroyed));
    stack.Push(2, nullptr);
    stack.Push(3, std::make_unique<CountedRecord>(30, destroyed));
    EXPECT_EQ(stack.Kinds(), (std::vector<BYTE>{1, 4, 3})) << "a null record is not pushed";

    std::vector<int> order;
    std::vector<int> kinds;
    while (!stack.IsEmpty())
    {
        // The entry owns its record until the end of this pass, so the id must be read before
        // then.
        const CUndoStack::Entry entry = stack.Pop();
        order.push_back(IdOf(entry));
        kinds.push_back(entry.kind);
    }
    EXPECT_EQ(order, (std::vector<int>{30, 20, 10}));
    EXPECT_EQ(kinds, (std::vector<int>{3, 4, 1}));
    EXPECT_EQ(destroyed, (std::vector<int>{30, 20, 10})) << "each popped record goes with its entry";

    // Kind 0 stands for "nothing there", so a pushed kind should not be 0 if callers are to tell
    // the two apart.
    const CUndoStack::Entry none = stack.Pop();
    EXPECT_EQ(none.kind, 0);
    EXPECT_EQ(none.record, nullptr);
    EXPECT_EQ(stack.GetTopKind(), 0);
}

TEST(UndoStackTest, ClearingDestroysEveryRecord)
{
    std::vector<int> destroyed;
    {
        CUndoStack stack(5);
        stack.Push(1, std::make_unique<CountedRecord>(1, destroyed));
        stack.Push(1, std::make_unique<CountedRecord>(2, destroyed));
        stack.Clear();
        EXPECT_TRUE(stack.IsEmpty());
        EXPECT_EQ(destroyed.size(), 2u);
        // Shows that a cleared stack still takes records, and leaves one behind, so that the third
        // destruction can come only from the end of the scope.
        stack.Push(1, std::make_unique<CountedRecord>(3, destroyed));
    }
    EXPECT_EQ(destroyed.size(), 3u) << "the stack's end destroys what it still holds";
}

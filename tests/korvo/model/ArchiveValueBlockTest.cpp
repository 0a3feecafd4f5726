// The value block of a value-block transaction: a group of records never goes into two
// transactions.
#include "korvo/model/ArchiveValueBlock.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// A record is 104 bytes, all with the same mark, so a single byte read back from the block tells
// which record lies there.
std::vector<BYTE> Record(BYTE mark)
{
    return std::vector<BYTE>(104, mark);
}

TEST(ArchiveValueBlockTest, AGroupThatDoesNotFitStartsTheNextBlock)
{
    CArchiveValueBlock block(5);
    ASSERT_TRUE(block.StartGroup(2, 3));
    for (BYTE mark : {1, 2, 3})
        ASSERT_TRUE(block.AddRecord(Record(mark).data()));
    // Three more would make six: the block is handed over first.
    EXPECT_FALSE(block.StartGroup(0, 3));
    // The refused group changed neither the count nor the block list, so the full block can still
    // be handed over as it is.
    EXPECT_EQ(block.GetCount(), 3);
    EXPECT_EQ(block.GetBlockList(), std::vector<BYTE>{2});
    // Records lie back to back: the third starts at byte 208.
    EXPECT_EQ(block.GetRecords()[104 * 2], 3);

    block.Clear();
    ASSERT_TRUE(block.StartGroup(0, 3));
    for (BYTE mark : {4, 5, 6})
        ASSERT_TRUE(block.AddRecord(Record(mark).data()));
    EXPECT_EQ(block.GetBlockList(), std::vector<BYTE>{0});
    EXPECT_EQ(block.GetRecords()[0], 4);
}

TEST(ArchiveValueBlockTest, FillsToCapacityWithoutGroups)
{
    CArchiveValueBlock block(2);
    EXPECT_TRUE(block.AddRecord(Record(1).data()));
    EXPECT_TRUE(block.AddRecord(Record(2).data()));
    EXPECT_TRUE(block.IsFull());
    // Without a group the capacity is strict, and the third record is refused.
    EXPECT_FALSE(block.AddRecord(Record(3).data()));
    EXPECT_TRUE(block.GetBlockList().empty());
}

TEST(ArchiveValueBlockTest, AGroupLargerThanTheBlockGoesWholeIntoAnEmptyOne)
{
    CArchiveValueBlock block(2);
    // Three records exceed the capacity of two, but an empty block takes the group anyway;
    // otherwise it would fit into no block at all.
    ASSERT_TRUE(block.StartGroup(4, 3));
    for (BYTE mark : {1, 2, 3})
        EXPECT_TRUE(block.AddRecord(Record(mark).data()));
    EXPECT_EQ(block.GetCount(), 3);
    EXPECT_EQ(block.GetBlockList(), std::vector<BYTE>{4});
    EXPECT_FALSE(block.StartGroup(5, 1));
}
} // namespace

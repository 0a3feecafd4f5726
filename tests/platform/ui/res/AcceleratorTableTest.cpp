// Accelerator tables: their stored form and the checks that refuse damaged ones.
#include "platform/ui/res/AcceleratorTable.h"

#include <gtest/gtest.h>

// Pins the accelerator codec in two ways: one table must encode to exact bytes and decode from
// them, and altered copies of a valid encoding must fail to decode.
TEST(AcceleratorTableTest, TableHasTheDocumentedBytesAndReadsBack)
{
    const std::vector<ACCEL> table = {{FVIRTKEY | FCONTROL, 'O', 0xE101}, {0, 3, 0xE122}};
    const std::vector<BYTE> bytes = EncodeAcceleratorTable(table);
    // A 16-bit count, then six bytes per entry, low byte first: FVIRTKEY | FCONTROL gives 9, and
    // 0xE101 becomes 0x01, 0xE1.
    const std::vector<BYTE> expected = {2, 0, 9, 0, 'O', 0, 0x01, 0xE1, 0, 0, 3, 0, 0x22, 0xE1};
    EXPECT_EQ(bytes, expected);
    std::vector<ACCEL> back;
    ASSERT_TRUE(DecodeAcceleratorTable(bytes.data(), bytes.size(), back));
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].fVirt, FVIRTKEY | FCONTROL);
    EXPECT_EQ(back[0].key, 'O');
    EXPECT_EQ(back[1].cmd, 0xE122);
}

TEST(AcceleratorTableTest, DamagedTablesAreRefused)
{
    std::vector<BYTE> bytes = EncodeAcceleratorTable({{FVIRTKEY, 'A', 1}});
    std::vector<ACCEL> table;
    for (std::size_t size = 0; size < bytes.size(); ++size)
        EXPECT_FALSE(DecodeAcceleratorTable(bytes.data(), size, table)) << size;
    std::vector<BYTE> longer = bytes;
    longer.push_back(0);
    EXPECT_FALSE(DecodeAcceleratorTable(longer.data(), longer.size(), table));
    // Byte 2 starts the first entry's flags, just after the count; 0x80 is not a flag an ACCEL
    // carries.
    bytes[2] = 0x80;
    EXPECT_FALSE(DecodeAcceleratorTable(bytes.data(), bytes.size(), table));
}

// Record fields: byte-aligned numbers after packed bits start at the next byte, item numbers
// take one or two bytes by their width, and reading never passes the record's end.
#include "korvo/model/ArchiveRecord.h"

#include "platform/base/Exception.h"

#include <gtest/gtest.h>

#include <vector>

TEST(ArchiveRecordTest, PackedAndAlignedFieldsShareTheBuffer)
{
    CArchiveRecordWriter writer(5);
    writer.SetItemNumber(0x13);
    writer.WritePackedItemNumber(); // 5 bits: 1,1,0,0,1
    writer.WriteBits(0x5, 3);       // 1,0,1: the byte is full
    EXPECT_EQ(writer.GetBytePosition(), 1u);
    EXPECT_EQ(writer.GetBitPosition(), 0);
    writer.WriteBits(1, 1);
    writer.WriteBytes(0xBEEF, 2); // starts at the next whole byte
    writer.WriteItemNumber();     // below 9 bits: one byte
    EXPECT_EQ(writer.GetBuffer(), (std::vector<BYTE>{0xB3, 0x01, 0xEF, 0xBE, 0x13}));

    CArchiveRecordReader reader(writer.GetBuffer().data(), writer.GetBuffer().size(), 5);
    EXPECT_EQ(reader.ReadPackedItemNumber(), 0x13);
    EXPECT_EQ(reader.ReadBits(3), 5u);
    EXPECT_EQ(reader.ReadBits(1), 1u);
    EXPECT_EQ(reader.ReadBytes(2), 0xBEEFu);
    EXPECT_EQ(reader.ReadItemNumber(), 0x13);
    EXPECT_TRUE(reader.AtEnd());
    EXPECT_THROW(reader.ReadBytes(1), CArchiveException);
    EXPECT_THROW(reader.ReadBits(1), CArchiveException);
    EXPECT_EQ(reader.ReadBytes(0), 0u);

    // Nine bits and more take two bytes; widths are kept within 1 to 16 bits.
    CArchiveRecordWriter wide(9);
    wide.SetItemNumber(0x1FF);
    wide.WriteItemNumber();
    EXPECT_EQ(wide.GetBuffer(), (std::vector<BYTE>{0xFF, 0x01}));
    EXPECT_EQ(CArchiveRecordWriter(40).GetItemNumberBits(), 16);
    EXPECT_EQ(CArchiveRecordWriter(0).GetItemNumberBits(), 1);
    wide.Clear();
    EXPECT_TRUE(wide.GetBuffer().empty());
    EXPECT_EQ(wide.GetBytePosition(), 0u);
}

TEST(ArchiveRecordTest, ShortRecordsAreArchiveErrors)
{
    const std::vector<BYTE> bytes{0x01, 0x02, 0x03};
    for (int bits : {25, 32})
    {
        CArchiveRecordReader reader(bytes.data(), bytes.size());
        EXPECT_THROW(reader.ReadBits(bits), CArchiveException) << bits;
    }
    CArchiveRecordReader reader(bytes.data(), bytes.size());
    EXPECT_EQ(reader.ReadBits(20), 0x30201u);
    EXPECT_THROW(reader.ReadBytes(1), CArchiveException); // the partial byte is used up
    CArchiveRecordReader twoBytes(bytes.data(), 2, 12);
    EXPECT_EQ(twoBytes.ReadItemNumber(), 0x0201);
    EXPECT_THROW(twoBytes.ReadItemNumber(), CArchiveException);
}

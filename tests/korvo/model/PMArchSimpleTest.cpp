// Archiving settings records: the simple record, the complex one with its repeated fields (the
// later copies win), and what copies take of the run-time state.
#include "korvo/model/PMArchSimple.h"

#include "tests/support/ArchiveBytes.h"

#include <gtest/gtest.h>

using korvo::test::ArchiveBytes;
using korvo::test::Bytes;
using korvo::test::LoadBytes;
using korvo::test::StoredBytes;

// Settings are checked through their archive bytes: a record is filled, stored and compared with a
// stream built by hand, so the order and width of the fields count as much as their values.
// Loading runs the other way, from such a stream into a fresh record. The last test leaves the
// archive aside and compares a filled record with copies made from it.
TEST(PMArchSimpleTest, SimpleRecord)
{
    CPMArchSimple simple;
    simple.Interval = -1;
    simple.ArchTableNum = 9;
    simple.DeadBandArch.SetFloat(0.5f);
    EXPECT_EQ(StoredBytes(simple), ArchiveBytes().I32(-1).U8(9).F32(0.5f).Get());
    EXPECT_TRUE(simple.IsSimple());
}

TEST(PMArchSimpleTest, ComplexRecordRepeatsIntervalAndTableAndTheLaterCopiesWin)
{
    CPMArchComplex complex;
    complex.Interval = 600;
    complex.ArchTableNum = 2;
    complex.DeadBandArch.SetLong(3);
    complex.MasterPmName = "PUMP";
    complex.MinRange.SetLong(-1);
    complex.MaxRange.SetLong(1);
    complex.ArchPeriod = 30;
    complex.ActivInterval = 10;
    complex.ArchCheckTime = 3600;
    complex.ArchCheckQuant = 50;
    // The simple record's three fields come first, then the interval again, the complex record's
    // own fields, and the table number again as the last byte.
    const Bytes expected = ArchiveBytes()
                               .I32(600)
                               .U8(2)
                               .I32(3)
                               .I32(600)
                               .Str("PUMP")
                               .I32(-1)
                               .I32(1)
                               .U16(30)
                               .U16(10)
                               .I32(3600)
                               .U16(50)
                               .U8(2)
                               .Get();
    EXPECT_EQ(StoredBytes(complex), expected);
    CPMArchComplex back;
    LoadBytes(back, expected);
    EXPECT_EQ(StoredBytes(back), expected);
    EXPECT_FALSE(back.IsSimple());

    // Above, both copies of a repeated field are equal, so that round trip can't show which one
    // counts. Here they differ: interval 1 then 600, table 1 then 2.
    const Bytes differing = ArchiveBytes()
                                .I32(1)
                                .U8(1)
                                .I32(3)
                                .I32(600)
                                .Str("PUMP")
                                .I32(-1)
                                .I32(1)
                                .U16(30)
                                .U16(10)
                                .I32(3600)
                                .U16(50)
                                .U8(2)
                                .Get();
    CPMArchComplex later;
    LoadBytes(later, differing);
    EXPECT_EQ(later.Interval, 600);
    EXPECT_EQ(later.ArchTableNum, 2);
}

TEST(PMArchSimpleTest, CopiesTakeTheSettingsAndOnlyTheTrafficIncrement)
{
    CPMArchComplex complex;
    complex.Interval = 5;
    complex.MasterPmName = "M";
    complex.m_trafficIncrement.SetLong(4);
    complex.m_trafficCount = 3;
    complex.m_activationTime = 100;
    complex.m_lastValue.SetLong(8);
    std::unique_ptr<CPMArchSimple> clone(complex.Clone());
    // Must hold before the downcast below, which has no run-time check of its own.
    ASSERT_FALSE(clone->IsSimple());
    const auto& copy = static_cast<const CPMArchComplex&>(*clone);
    EXPECT_EQ(copy.MasterPmName, "M");
    EXPECT_EQ(copy.m_trafficIncrement.Long(), 4);
    // Run-time state starts afresh in the clone: 3, 100 and 8 all become 0.
    EXPECT_EQ(copy.m_trafficCount, 0);
    EXPECT_EQ(copy.m_activationTime, 0);
    EXPECT_EQ(copy.m_lastValue.Long(), 0);

    // The cast selects construction from the simple part; without it the copy constructor would
    // run and bring "M" along.
    CPMArchComplex fromSimple(static_cast<const CPMArchSimple&>(complex));
    EXPECT_EQ(fromSimple.Interval, 5);
    EXPECT_EQ(fromSimple.MasterPmName, "");
}

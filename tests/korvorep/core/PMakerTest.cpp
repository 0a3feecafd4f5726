// The run-time variable: its record in a report document by version, the copy from a
// configured variable, and the raw value of the default four-byte type set from and read as
// an integer and a float, with the 0.49 rounding and the 32-bit limits.
#include "korvorep/core/PMaker.h"

#include "korvorep/core/ReportState.h"
#include "tests/support/ArchiveBytes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace korvo::test;

namespace
{
void ReadRecord(CPMaker& variable, const Bytes& bytes, int version)
{
    CReportFileVersionScope scope(version);
    CMemFile file;
    file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    file.SeekToBegin();
    CArchive ar(&file, CArchive::load);
    variable.SerializeRecord(ar);
}
} // namespace

TEST(PMakerTest, TheRecordByVersion)
{
    const struct
    {
        int version;
        BYTE kind;
        const char* description;
    } cases[] = {{314, 2, ""}, {315, 3, ""}, {317, 1, ""}, {318, 1, "Second text"}, {323, 3, "Second text"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.version);
        ArchiveBytes bytes;
        bytes.U32(42).U32(90).Str("Tank");
        if (c.version >= 315)
            bytes.U8(c.kind);
        if (c.version >= 318)
            bytes.Str(c.description);
        CPMaker variable;
        ReadRecord(variable, bytes.Get(), c.version);
        EXPECT_EQ(variable.m_archiveId, 42);
        EXPECT_EQ(variable.m_validityPeriod, 90);
        EXPECT_EQ(variable.m_strName, "Tank");
        EXPECT_EQ(variable.m_valueKind, c.kind);
        EXPECT_EQ(variable.m_strDescription, c.description);
    }
    // Written in the current form.
    CPMaker variable;
    variable.m_archiveId = 7;
    variable.m_strName = "A";
    variable.m_valueKind = 1;
    variable.m_strDescription = "d";
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        variable.SerializeRecord(ar);
    }
    Bytes stored(static_cast<std::size_t>(file.GetLength()));
    file.SeekToBegin();
    file.Read(stored.data(), static_cast<UINT>(stored.size()));
    EXPECT_EQ(stored, ArchiveBytes().U32(7).U32(120).Str("A").U8(1).Str("d").Get());
}

TEST(PMakerTest, DamagedRecordsAreRefused)
{
    CPMaker variable;
    const Bytes badKind = ArchiveBytes().U32(1).U32(2).Str("A").U8(4).Str("").Get();
    EXPECT_THROW(ReadRecord(variable, badKind, 323), CArchiveException);
    const Bytes notText = ArchiveBytes().U32(1).U32(2).Str("\xFF\xFE").U8(1).Str("").Get();
    EXPECT_THROW(ReadRecord(variable, notText, 323), CArchiveException);
}

TEST(PMakerTest, ARunTimeVariableTakesWhatItsConfigurationSays)
{
    CPMakerConf configured;
    configured.m_strName = "Flow";
    configured.m_strDescription = "m3/h";
    configured.m_archiveId = 5;
    configured.m_validityPeriod = 60;
    configured.m_valueKind = 1;
    configured.m_dataType = 2;
    configured.m_scalingOn = 1;
    configured.m_multiplier = 3.0f;
    CPMaker variable(configured);
    EXPECT_EQ(variable.m_strName, "Flow");
    EXPECT_EQ(variable.m_strDescription, "m3/h");
    EXPECT_EQ(variable.m_archiveId, 5);
    EXPECT_EQ(variable.m_validityPeriod, 60);
    EXPECT_EQ(variable.m_valueKind, 1);
    EXPECT_EQ(variable.m_dataType, 129);
    EXPECT_EQ(variable.m_scalingOn, 0);
    EXPECT_EQ(variable.m_noValue, 1);
    EXPECT_EQ(variable.GetScaledLong(), 0);
    EXPECT_EQ(variable.GetScaledFloat(), 0.0f);
}

TEST(PMakerTest, TheRawValueOfTheDefaultTypeByValueKind)
{
    CPMaker integer;
    integer.m_valueKind = 1;
    integer.SetRawFromLong(-123456);
    EXPECT_EQ(integer.GetScaledLong(), -123456);
    EXPECT_EQ(integer.GetScaledFloat(), -123456.0f);
    integer.SetRawFromFloat(-7.9f);
    EXPECT_EQ(integer.GetScaledLong(), -7) << "truncated toward zero";
    integer.SetRawFromFloat(1e12f);
    EXPECT_EQ(integer.GetScaledLong(), 2147483647);

    CPMaker real;
    real.m_valueKind = 2;
    const struct
    {
        float raw;
        LONG expected;
    } cases[] = {{2.5f, 2},
                 {-2.5f, -2},
                 {2.6f, 3},
                 {3e9f, 2147483647},
                 {2147483648.0f, 2147483647},
                 {-3e9f, std::numeric_limits<LONG>::min()},
                 {0.0f, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.raw);
        real.SetRawFromFloat(c.raw);
        EXPECT_EQ(real.GetScaledLong(), c.expected);
        EXPECT_EQ(real.GetScaledFloat(), c.raw);
    }
    real.SetRawFromLong(7);
    EXPECT_EQ(real.GetScaledFloat(), 7.0f);
    EXPECT_EQ(real.m_raw[3], 0x40) << "the bits of 7.0f";

    // With scaling: value x multiplier + offset, rounded to single precision.
    real.m_scalingOn = 1;
    real.m_multiplier = 0.5f;
    real.m_offset = 10.0f;
    real.SetRawFromFloat(5.0f);
    EXPECT_EQ(real.GetScaledFloat(), 12.5f);
    EXPECT_EQ(real.GetScaledLong(), 12);
    // The caches go with a new raw value.
    real.SetRawFromFloat(7.0f);
    EXPECT_EQ(real.GetScaledLong(), 13) << "13.5 + 0.49, truncated";
}

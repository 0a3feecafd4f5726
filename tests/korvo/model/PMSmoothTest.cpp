// Smoothing settings: the one stored value, and copies that keep the filter's state.
#include "korvo/model/PMSmooth.h"

#include "tests/support/ArchiveBytes.h"

#include <gtest/gtest.h>

using korvo::test::ArchiveBytes;
using korvo::test::LoadBytes;
using korvo::test::StoredBytes;

TEST(PMSmoothTest, StoresItsSettingOnlyAndCopiesTheFilterState)
{
    CPMSmooth smooth;
    smooth.SetTimeFiltr(250.0f);
    smooth.m_output = 3.0f;
    smooth.m_lastTime = 1234567890123;
    EXPECT_EQ(StoredBytes(smooth), ArchiveBytes().F32(250.0f).Get());

    // The setting is one four-byte slot read either as a float or as a long: the bytes of 3600
    // come back through GetAverragePer. Nothing in them belongs to the filter's state, so m_output
    // keeps its initial 0.
    CPMSmooth back;
    LoadBytes(back, ArchiveBytes().I32(3600).Get());
    EXPECT_EQ(back.GetAverragePer(), 3600);
    EXPECT_EQ(back.m_output, 0.0f);

    CPMSmooth copy(smooth);
    EXPECT_EQ(copy.GetTimeFiltr(), 250.0f);
    EXPECT_EQ(copy.m_output, 3.0f);
    EXPECT_EQ(copy.m_lastTime, 1234567890123);
}

// Temporaries: numbering and the count of live ones.
#include "engine/evalcore/TempArg.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

// Creates and destroys temporaries while watching their static counter, which supplies the next
// number and also tracks how many are alive. All checks are relative to its starting value, as
// other temporaries may exist.
TEST(TempArgTest, ConsecutiveNumbersAndTheLiveCount)
{
    const LONG start = CTempArg::TempArgCnt;
    auto first = std::make_unique<CTempArg>();
    auto second = std::make_unique<CTempArg>();
    EXPECT_EQ(second->GetTempNumber(), first->GetTempNumber() + 1);
    EXPECT_EQ(CTempArg::TempArgCnt, start + 2);
    EXPECT_EQ(std::string(second->GetName()), "[" + std::to_string(start + 1) + "]");

    CTempArg numbered(42);
    EXPECT_EQ(numbered.GetTempNumber(), 42);
    EXPECT_STREQ(numbered.GetName(), "[42]");
    EXPECT_STREQ(numbered.GetTypeText(), "temporary");
    EXPECT_TRUE(numbered.IsTemp());
    // An explicitly numbered temporary counts as live too.
    EXPECT_EQ(CTempArg::TempArgCnt, start + 3);

    first.reset();
    EXPECT_EQ(CTempArg::TempArgCnt, start + 2);
}

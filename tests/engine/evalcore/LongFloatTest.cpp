// The value of generated code: construction in either type, its own type kept on writes and
// assignments, the conversions between long and float, and taking values of other objects.
#include "engine/evalcore/LongFloat.h"

#include "engine/evalcore/ExeArg.h"

#include <gtest/gtest.h>

// Pins the rules of a value that is either a long or a float and carries a validity flag. The
// constructor argument fixes the type, and later writes, Set and assignments convert into that
// type, cutting fractions toward zero. SetWithType is the exception, taking over the type of its
// source. An invalid source turns the target invalid and stores 0 through Set or assignment, but
// SetWithType keeps the source's number.
TEST(LongFloatTest, ConstructionAndTheValueInterface)
{
    CLongFloat l(LONG{-7}, 1);
    EXPECT_EQ(l.IsLng(), 1);
    EXPECT_FALSE(l.IsFloat());
    EXPECT_EQ(l.IsValid(), 1);
    EXPECT_EQ(l.Exists(), 1);
    EXPECT_EQ(l.GetName(), "???");
    EXPECT_EQ(l.GetLong(), -7);
    EXPECT_EQ(l.GetFloat(), -7.0f);

    // The flag 0 makes the value invalid, yet it still exists and its number can be read.
    CLongFloat f(-2.7f, 0);
    EXPECT_EQ(f.IsLng(), 0);
    EXPECT_TRUE(f.IsFloat());
    EXPECT_EQ(f.IsValid(), 0);
    EXPECT_EQ(f.Exists(), 1);
    // A float read as a long is cut toward zero.
    EXPECT_EQ(f.GetLong(), -2);
    EXPECT_EQ(f.GetFloat(), -2.7f);

    // A double is stored as a float, so what comes back is 0.1f and not the double 0.1.
    CLongFloat d(0.1, 1);
    EXPECT_EQ(d.IsLng(), 0);
    EXPECT_EQ(d.GetFloat(), 0.1f);
    // Values beyond the long range convert as the engine does, without undefined behaviour.
    EXPECT_EQ(CLongFloat(3.0e9f, 1).GetLong(), -1294967296);
    // A float this large is a multiple of 2 to the power 76, so its low 32 bits are all zero.
    EXPECT_EQ(CLongFloat(1e30f, 1).GetLong(), 0);

    // Copy construction takes type, flag and number alike, unlike assignment, which keeps the type
    // of the target.
    CLongFloat copy(f);
    EXPECT_EQ(copy.IsLng(), 0);
    EXPECT_EQ(copy.IsValid(), 0);
    EXPECT_EQ(copy.GetFloat(), -2.7f);
    EXPECT_STREQ(copy.GetRuntimeClass()->m_lpszClassName, "CLongFloat");
    EXPECT_TRUE(copy.IsKindOf(RUNTIME_CLASS(CArgLFWithOper)));
}

TEST(LongFloatTest, WritesKeepTheOwnTypeAndMakeTheValueValid)
{
    CLongFloat l(LONG{0}, 0);
    l.SetFloat(2.9f);
    EXPECT_EQ(l.IsValid(), 1);
    EXPECT_EQ(l.IsLng(), 1);
    EXPECT_EQ(l.GetLong(), 2);
    l.SetFloat(-2.9f);
    EXPECT_EQ(l.GetLong(), -2);
    l.SetInvalid();
    EXPECT_EQ(l.IsValid(), 0);
    // Any nonzero argument is stored as 1, so 5 must not come back as 5.
    l.SetTrueFalse(5);
    EXPECT_EQ(l.GetLong(), 1);
    l.Clear();
    EXPECT_EQ(l.GetLong(), 0);
    EXPECT_EQ(l.IsValid(), 1);

    CLongFloat f(1.0f, 0);
    f.SetLong(3);
    EXPECT_EQ(f.IsValid(), 1);
    EXPECT_EQ(f.IsLng(), 0);
    EXPECT_EQ(f.GetFloat(), 3.0f);
    f.TraceValue();
}

TEST(LongFloatTest, SetKeepsTheTypeAndSetWithTypeTakesIt)
{
    // The invalid source holds 7.5 so that a number leaking through Set would be seen.
    CLongFloat source(2.5f, 1), invalid(7.5f, 0);
    CLongFloat l(LONG{9}, 1);
    l.Set(&source);
    EXPECT_EQ(l.IsLng(), 1);
    EXPECT_EQ(l.GetLong(), 2);
    EXPECT_EQ(l.IsValid(), 1);
    // An invalid source stores 0.
    l.Set(&invalid);
    EXPECT_EQ(l.IsValid(), 0);
    EXPECT_EQ(l.GetLong(), 0);
    CLongFloat f(9.0f, 1);
    f.Set(&invalid);
    EXPECT_EQ(f.GetFloat(), 0.0f);
    // A null source counts as an invalid one.
    f.Set(nullptr);
    EXPECT_EQ(f.IsValid(), 0);

    CLongFloat taken(LONG{1}, 1);
    // Type, flag and number all come from the source, so 7.5 survives here although Set stored 0
    // for the same source.
    taken.SetWithType(&invalid);
    EXPECT_EQ(taken.IsLng(), 0);
    EXPECT_EQ(taken.IsValid(), 0);
    EXPECT_EQ(taken.GetFloat(), 7.5f);
    CLongFloat number(LONG{-4}, 1);
    taken.SetWithType(&number);
    EXPECT_EQ(taken.IsLng(), 1);
    EXPECT_EQ(taken.IsValid(), 1);
    EXPECT_EQ(taken.GetLong(), -4);
}

TEST(LongFloatTest, AssignmentsStoreIntoTheOwnTypeAndGiveACopy)
{
    CLongFloat l(LONG{1}, 0);
    // The assignment cuts 7.9 to 7 first, and the copy it returns holds the stored 7, not the 7.9
    // on the right-hand side.
    CLongFloat result = (l = CLongFloat(7.9f, 1));
    EXPECT_EQ(l.IsLng(), 1);
    EXPECT_EQ(l.GetLong(), 7);
    EXPECT_EQ(result.GetLong(), 7);
    // The source is invalid, so 0 is stored instead of its 5.
    l = CLongFloat(LONG{5}, 0);
    EXPECT_EQ(l.IsValid(), 0);
    EXPECT_EQ(l.GetLong(), 0);
    l = 12;
    EXPECT_EQ(l.IsValid(), 1);
    EXPECT_EQ(l.GetLong(), 12);
    l = 3.99f;
    EXPECT_EQ(l.GetLong(), 3);
    l = -3.99;
    EXPECT_EQ(l.GetLong(), -3);

    CLongFloat f(0.0f, 0);
    f = 2;
    EXPECT_EQ(f.IsLng(), 0);
    EXPECT_EQ(f.GetFloat(), 2.0f);
    f = 0.25;
    EXPECT_EQ(f.GetFloat(), 0.25f);
    // Self-assignment must not lose the number, for instance by clearing the target before the
    // source is read.
    f = f;
    EXPECT_EQ(f.GetFloat(), 0.25f);

    CLongFloat invalid = CLongFloat::Invalid();
    EXPECT_EQ(invalid.IsValid(), 0);
    EXPECT_EQ(invalid.IsLng(), 1);
    EXPECT_EQ(invalid.GetLong(), 0);
}

// The numeric value interface: its table order, conversions (the truncating float to long
// with its 32-bit wrap-around), text forms, conditions, assignment and value records.
#include "engine/numset/ArgLongFloat.h"

#include "engine/evalcore/AssignAction.h"
#include "engine/evalcore/ValueType.h"
#include "engine/numset/LongTemp.h"
#include "platform/base/Archive.h"
#include "tests/engine/numset/NumsetTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

using numtest::Slot;

namespace
{
// An argument of another class with the long value type, and one with the string type.
class COtherLongArg : public CArgBase
{
public:
    // Derives from CArgBase directly, so it has the value type of a long argument without being a
    // CArgLongFloat. This tells a check of the value type apart from a check of the class.
    CValueType* GetValueType() override { return CValueType::m_tLong; }
};

class CStringTypedArg : public CArgBase
{
public:
    CValueType* GetValueType() override { return CValueType::m_tString; }
};

// An argument whose answers are set freely: its validity, whether it is a long, a float (both
// or neither as well) and both values, counting its writes.
class CFreeArg : public CArgLongFloat
{
public:
    CFreeArg(BOOL valid, BOOL isLong, BOOL isFloat, LONG l, float f)
        : m_valid(valid), m_isLong(isLong), m_isFloat(isFloat), m_long(l), m_float(f)
    {}
    BOOL IsValid() override { return m_valid; }
    BOOL IsLong() override { return m_isLong; }
    BOOL IsFloat() override { return m_isFloat; }
    LONG GetLong() override { return m_long; }
    float GetFloat() override { return m_float; }
    LONG SetLong(LONG value) override
    {
        // The write stores the value and counts itself but leaves m_valid alone, unlike a write to
        // a CLongTemp, which makes it valid.
        ++m_longWrites;
        return m_long = value;
    }
    float SetFloat(float value) override
    {
        ++m_floatWrites;
        return m_float = value;
    }

    BOOL m_valid;
    BOOL m_isLong;
    BOOL m_isFloat;
    LONG m_long;
    float m_float;
    // The counters show which setter ran and how often; comparing the stored values alone would
    // miss a second write of the same value.
    int m_longWrites = 0;
    int m_floatWrites = 0;
};

std::vector<BYTE> StoreValue(CArgLongFloat& arg)
{
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        EXPECT_EQ(arg.SerializeValue(ar), 1);
        // The archive buffers its output, so it must be closed before the file is read below, or
        // the record could be incomplete.
        ar.Close();
    }
    return std::vector<BYTE>(file.GetData(), file.GetData() + file.GetLength());
}

// Hands back the result of SerializeValue unchecked, so a caller can test for a refused record (0)
// as well as a read one (1).
int LoadValue(CArgLongFloat& arg, const std::vector<BYTE>& bytes)
{
    CMemFile file;
    file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    // Writing leaves the file position at the end; without the step back the archive would find
    // nothing to read.
    file.SeekToBegin();
    CArchive ar(&file, CArchive::load);
    return arg.SerializeValue(ar);
}
} // namespace

// The one-call read and write come after the ten value operations, which keep their places.
TEST(ArgLongFloatTest, ValueOperationsFollowThoseOfTheArgumentBase)
{
    using A = CArgLongFloat;
    // Pins CArgBase::GetDouble as the last operation of the base: what CArgLongFloat adds must
    // start in the very next slot. A virtual function put in before or between the listed ones
    // shifts the positions and fails here.
    const std::ptrdiff_t first = Slot(&CArgBase::GetDouble) + 1;
    const std::ptrdiff_t slots[] = {
        Slot(&A::IsLong),      Slot(&A::IsFloat),      Slot(&A::GetLong),     Slot(&A::GetFloat),
        Slot(&A::SetLong),     Slot(&A::SetFloat),     Slot(&A::GetLongConv), Slot(&A::GetFloatConv),
        Slot(&A::SetLongConv), Slot(&A::SetFloatConv), Slot(&A::ReadValue),   Slot(&A::WriteValue),
    };
    for (std::size_t i = 0; i < std::size(slots); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(slots[i], first + static_cast<std::ptrdiff_t>(i));
    }
}

TEST(ArgLongFloatTest, TheBaseHoldsNoValue)
{
    CArgLongFloat arg;
    // The base answers no to both type questions, yet its type text and value type below are those
    // of a long, so these two cannot tell whether an argument really holds a long.
    EXPECT_FALSE(arg.IsLong());
    EXPECT_FALSE(arg.IsFloat());
    EXPECT_FALSE(arg.IsValid());
    EXPECT_TRUE(arg.CanBeIndex());
    EXPECT_STREQ(arg.GetTypeText(), "long");
    // The base setters drop the value and answer 0, not the value passed in.
    EXPECT_EQ(arg.SetLong(5), 0);
    EXPECT_EQ(arg.SetFloat(5.0f), 0.0f);
    EXPECT_EQ(arg.GetLongConv(), 0);
    EXPECT_EQ(arg.GetFloatConv(), 0.0f);
    EXPECT_EQ(arg.GetValueType(), CValueType::m_tLong);
    CString text;
    arg.GetValueText(text);
    // The text of an argument that is not valid, whatever its type; the spaces at both ends belong
    // to it.
    EXPECT_EQ(text, " *** ");
}

TEST(ArgLongFloatTest, FloatToLongTruncatesAndKeepsTheLow32Bits)
{
    struct Case
    {
        float value;
        // The fraction is cut off toward zero first, then the low 32 bits are kept as a signed
        // number: 3000000000 - 4294967296 = -1294967296, and -3000000000 + 4294967296 =
        // 1294967296. A plain cast of such a float to a 32-bit integer is undefined in C++, so the
        // wrap-around cannot be left to it. The smallest long is written as a difference because
        // 2147483648 does not fit an int.
        LONG expected;
    } cases[] = {
        {-2.7f, -2},
        {2.7f, 2},
        {-0.5f, 0},
        {3.0e9f, -1294967296},
        {-3.0e9f, 1294967296},
        {2147483648.0f, -2147483647 - 1},
        {-2147483648.0f, -2147483647 - 1},
        {4294967296.0f, 0},
        {6.0e9f, 1705032704},   // 6000000000 - 4294967296
        {1.0e12f, -727384064},  // the low 32 bits of 999999995904
        {1.0e15f, -1543503872}, // of 999999986991104
        {1.0e19f, 0},           // beyond the 64-bit range
        {-1.0e19f, 0},
        {std::numeric_limits<float>::infinity(), 0},
        {-std::numeric_limits<float>::infinity(), 0},
        {std::numeric_limits<float>::quiet_NaN(), 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.value);
        CFloatConst arg(c.value);
        EXPECT_EQ(arg.GetLongConv(), c.expected);
        // An index goes through the same conversion, so 2.7 indexes as 2 and 3.0e9 as a negative
        // number.
        EXPECT_EQ(arg.GetIndexValue(), c.expected);
        // Without the conversion a float reads as long 0.
        EXPECT_EQ(arg.GetLong(), 0);
    }
}

TEST(ArgLongFloatTest, TheConvertingWritesStoreInTheArgumentsOwnType)
{
    CLongTemp longArg(0, 0);
    // The converting write answers the value it was given, not the one it stored: 2.9 comes back
    // while the argument holds 2. It also makes the temporary, created with validity 0, valid.
    EXPECT_EQ(longArg.SetFloatConv(2.9f), 2.9f);
    EXPECT_EQ(longArg.GetLong(), 2);
    EXPECT_TRUE(longArg.IsValid());
    EXPECT_EQ(longArg.SetFloatConv(-3.0e9f), -3.0e9f);
    EXPECT_EQ(longArg.GetLong(), 1294967296);

    CFloatTemp floatArg(0.0f, 0);
    // 16777217 is 2^24 + 1, the first whole number a float cannot hold. The answer is still the
    // long passed in, and the loss shows only when the value is read back.
    EXPECT_EQ(floatArg.SetLongConv(16777217), 16777217);
    EXPECT_EQ(floatArg.GetFloat(), 16777216.0f); // the nearest float
    EXPECT_EQ(floatArg.GetLongConv(), 16777216);
    EXPECT_EQ(floatArg.GetFloatConv(), 16777216.0f);

    CLongConst constant(7);
    EXPECT_EQ(constant.GetFloat(), 0.0f);
    EXPECT_EQ(constant.GetFloatConv(), 7.0f);
}

TEST(ArgLongFloatTest, ValueTexts)
{
    struct Case
    {
        // The case list holds the only pointer to each argument; the loop deletes it after its
        // check.
        CArgLongFloat* arg;
        const char* text;
    } cases[] = {
        {new CFloatConst(3.0f), "3.0"},
        {new CFloatConst(-0.25f), "-0.25"},
        {new CFloatConst(2.5f), "2.5"},
        {new CFloatConst(100.0f), "100.0"},
        {new CFloatConst(0.0000001f), "0.0"},
        {new CFloatConst(0.0f), "0.0"},
        {new CFloatConst(1.5e10f), "15000000512.0"},
        {new CFloatConst(123.456f), "123.456001"},
        {new CLongConst(-7), "-7"},
        {new CLongConst(-2147483647 - 1), "-2147483648"},
        {new CLongTemp(5, 0), " *** "},
        {new CFloatTemp(2.5f, 0), " *** "},
        {new CFloatTemp(2.5f, 1), "2.5"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        CString text;
        c.arg->GetValueText(text);
        // Floats are printed with six decimals and lose their trailing zeros down to one digit
        // after the point: 3.000000 becomes 3.0, and 0.0000001 prints as 0.000000 and ends as 0.0.
        // The digits are those of the nearest float, hence 123.456001 and 15000000512.0.
        EXPECT_EQ(text, c.text);
        delete c.arg;
    }
}

TEST(ArgLongFloatTest, DescriptionShowsNameValueAndType)
{
    CLongConst constant(5);
    constant.SetName("x");
    // The parts are the name, an equals sign, the value text, five spaces and the kind of argument
    // in parentheses.
    EXPECT_STREQ(constant.GetDescription(), "x=5     (long const)");
    // A constant without a name goes by its value text, so 2.5 stands on both sides of the equals
    // sign.
    CFloatConst unnamed(2.5f);
    EXPECT_STREQ(unnamed.GetDescription(), "2.5=2.5     (float const)");
    CLongTemp temp(1, 0);
    CString expected;
    // A temporary shows its number in brackets in place of a name. The invalid text ends with a
    // space of its own, so six spaces follow the stars.
    expected.Format("[%d]= ***      (long temp)", temp.GetTempNumber());
    EXPECT_EQ(CString(temp.GetDescription()), expected);
}

TEST(ArgLongFloatTest, ConditionsAndTruthValues)
{
    struct Case
    {
        CArgLongFloat* arg;
        BOOL ok;
    } cases[] = {
        {new CFloatConst(0.0f), FALSE}, {new CFloatConst(-0.0f), FALSE}, {new CFloatConst(0.0001f), TRUE},
        {new CFloatConst(-1.0f), TRUE}, {new CLongConst(0), FALSE},      {new CLongConst(-1), TRUE},
        {new CLongTemp(1, 0), TRUE}, // the stored value counts, validity is not asked
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.arg->GetName());
        // The value is tested in its own type: 0.0001 is true although it would convert to long 0,
        // and -0.0 is false because it compares equal to zero.
        EXPECT_EQ(c.arg->ConditionOK(), c.ok);
        delete c.arg;
    }

    CFloatTemp f(5.5f, 0);
    // Any nonzero argument is stored as 1, so -3 does not survive as a value.
    f.SetTrueFalse(-3);
    EXPECT_EQ(f.GetFloat(), 1.0f);
    EXPECT_TRUE(f.IsValid());
    f.Clear();
    EXPECT_EQ(f.GetFloat(), 0.0f);
    CLongTemp l(9, 0);
    l.SetTrueFalse(0);
    EXPECT_EQ(l.GetLong(), 0);
    EXPECT_TRUE(l.IsValid());
}

TEST(ArgLongFloatTest, DoublesConvertByTheArgumentsType)
{
    CLongTemp l(0, 0);
    l.SetDouble(-2.9);
    EXPECT_EQ(l.GetLong(), -2);
    // Doubles wrap like floats do: 3000000000 is stored as -1294967296, and GetDouble then gives
    // back the stored long, not the double that was set.
    l.SetDouble(3.0e9);
    EXPECT_EQ(l.GetLong(), -1294967296);
    EXPECT_EQ(l.GetDouble(), -1294967296.0);

    CFloatTemp f(0.0f, 0);
    f.SetDouble(0.1);
    EXPECT_EQ(f.GetFloat(), 0.1f);
    // Beyond the float range the value becomes infinity instead of being refused.
    f.SetDouble(1.0e300);
    EXPECT_TRUE(std::isinf(f.GetFloat()));
    // A double holds every 32-bit integer exactly. A detour through float would give 2147483648.0
    // here.
    EXPECT_EQ(CLongConst(2147483647).GetDouble(), 2147483647.0);
}

TEST(ArgLongFloatTest, AssignmentConvertsToTheTargetsType)
{
    CLongTemp l(0, 0);
    CFloatConst source(-7.9f);
    EXPECT_EQ(l.Assign(&source), 1);
    EXPECT_EQ(l.GetLong(), -7);
    EXPECT_TRUE(l.IsValid());

    CFloatTemp f(0.0f, 0);
    CLongConst longSource(3);
    EXPECT_EQ(f.Assign(&longSource), 1);
    EXPECT_EQ(f.GetFloat(), 3.0f);
    EXPECT_TRUE(f.IsValid());

    // The long value type is not enough for Assign: a source that is no CArgLongFloat is refused
    // with 0, as is a null pointer, and the target keeps its 3.0.
    COtherLongArg other;
    EXPECT_EQ(f.Assign(&other), 0);
    EXPECT_EQ(f.Assign(nullptr), 0);
    EXPECT_EQ(f.GetFloat(), 3.0f);
}

TEST(ArgLongFloatTest, AssignmentClassDependsOnTheSource)
{
    CLongTemp target(0, 0);
    CFloatConst numeric(1.0f);
    COtherLongArg otherLong;
    CStringTypedArg text;
    EXPECT_EQ(target.CheckAssignType(&numeric), RUNTIME_CLASS(CAssignAction));
    // The source that Assign refuses still has an action class of its own, chosen because the
    // value types fit. A source whose value type does not fit, or no source, gives a null class.
    EXPECT_EQ(target.CheckAssignType(&otherLong), RUNTIME_CLASS(CAssignActionArchive));
    EXPECT_EQ(target.CheckAssignType(&text), nullptr);
    EXPECT_EQ(target.CheckAssignType(nullptr), nullptr);
}

TEST(ArgLongFloatTest, ValueRecordsAreTypeValueAndValidity)
{
    CLongTemp l(-2, 1);
    // Ten bytes, low byte first: two for the type (2 for long, 1 for float), four for the value
    // and four for the validity. The value -2 is FE FF FF FF.
    EXPECT_EQ(StoreValue(l), (std::vector<BYTE>{0x02, 0x00, 0xFE, 0xFF, 0xFF, 0xFF, 0x01, 0x00, 0x00, 0x00}));
    CFloatTemp f(1.5f, 0);
    // The value is written even when the argument is invalid: 1.5 is 0x3FC00000, stored as 00 00
    // C0 3F, followed by validity 0.
    EXPECT_EQ(StoreValue(f), (std::vector<BYTE>{0x01, 0x00, 0x00, 0x00, 0xC0, 0x3F, 0x00, 0x00, 0x00, 0x00}));

    // A float record read into a long truncates; the stored validity is not used, the
    // write makes the temporary valid.
    CLongTemp target(0, 0);
    EXPECT_EQ(LoadValue(target, {0x01, 0x00, 0x9A, 0x99, 0x39, 0xC0, 0x00, 0x00, 0x00, 0x00}), 1); // -2.9
    EXPECT_EQ(target.GetLong(), -2);
    EXPECT_TRUE(target.IsValid());

    CFloatTemp floatTarget(0.0f, 0);
    EXPECT_EQ(LoadValue(floatTarget, StoreValue(l)), 1);
    EXPECT_EQ(floatTarget.GetFloat(), -2.0f);

    // A record of another type is refused and changes nothing.
    CLongTemp untouched(4, 0);
    // The type number 3 is neither long nor float, so the read answers 0 before it writes a value
    // or touches the validity.
    EXPECT_EQ(LoadValue(untouched, {0x03, 0x00, 0x01, 'a', 0x00, 0x00, 0x00, 0x00}), 0);
    EXPECT_EQ(untouched.GetLong(), 4);
    EXPECT_FALSE(untouched.IsValid());
}

TEST(ArgLongFloatTest, ValueTypeFollowsTheNumericType)
{
    EXPECT_EQ(CLongConst(1).GetValueTypeID(), CValueType::LongID());
    EXPECT_EQ(CFloatConst(1.0f).GetValueTypeID(), CValueType::FloatID());
}

TEST(ArgLongFloatTest, FloatValueTextShortensOnlyTheFractionDigits)
{
    // Only zeros after the point may go; cutting zeros without regard to the point would turn 10
    // into 1. Infinity has no point and stays as it is.
    EXPECT_EQ(FloatValueText(10.0f), "10.0");
    EXPECT_EQ(FloatValueText(-100.5f), "-100.5");
    EXPECT_EQ(FloatValueText(std::numeric_limits<float>::infinity()), "inf");
    // The largest float has 39 digits before the point, so any buffer for the text must have room
    // for them.
    EXPECT_EQ(FloatValueText(3.4028234663852886e+38f), "340282346638528859811704183484516925440.0");
}

// The one-call read answers what the separate operations answer, and the one-call write does
// what an assignment from a temporary of that value does, over every validity and type
// (both and neither too) and special values.
TEST(ArgLongFloatTest, TheOneCallReadAndWriteAnswerAsTheOperations)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const LONG longs[] = {0, -7, std::numeric_limits<LONG>::min(), std::numeric_limits<LONG>::max()};
    // The negative zero, the NaN and the subnormal 1e-40 catch a copy that changes bits, for
    // example by flushing tiny values to zero.
    const float floats[] = {0.0f, -0.0f, 2.75f, -3.9f, 3.0e9f, nan, inf, -inf, 1e-40f};
    for (BOOL valid : {FALSE, TRUE})
    {
        for (BOOL isLong : {FALSE, TRUE})
        {
            for (BOOL isFloat : {FALSE, TRUE})
            {
                for (std::size_t i = 0; i < std::size(floats); ++i)
                {
                    // The nine floats cycle through the four longs, so each long is used at least
                    // twice for every set of answers.
                    const LONG l = longs[i % std::size(longs)];
                    const float f = floats[i];
                    SCOPED_TRACE(testing::Message() << valid << isLong << isFloat << " " << l << " " << f);
                    CFreeArg arg(valid, isLong, isFloat, l, f);
                    const LongFloatValue value = arg.ReadValue();
                    // Invalidity comes first: the type answers do not matter for an argument that
                    // is not valid.
                    if (!valid)
                    {
                        EXPECT_EQ(value.kind, LongFloatValue::kInvalid);
                        continue;
                    }
                    // Claiming both types is treated like claiming neither, since the kind would
                    // be ambiguous.
                    if (isLong == isFloat)
                    {
                        EXPECT_EQ(value.kind, LongFloatValue::kOther);
                        continue;
                    }
                    EXPECT_EQ(value.kind, isLong ? LongFloatValue::kLong : LongFloatValue::kFloat);
                    // Floats are compared by their bytes, because a NaN is unequal to itself and
                    // -0.0 equals 0.0.
                    if (isLong)
                        EXPECT_EQ(value.l, l);
                    else
                        EXPECT_EQ(std::memcmp(&value.f, &f, sizeof f), 0);
                }
            }
        }
    }

    for (BOOL isLong : {FALSE, TRUE})
    {
        for (BOOL isFloat : {FALSE, TRUE})
        {
            for (std::size_t i = 0; i < std::size(floats) + std::size(longs); ++i)
            {
                // The index runs through the floats first and then through the longs: 0 to 8 are
                // floats, 9 to 12 longs.
                const bool fromLong = i >= std::size(floats);
                LongFloatValue value;
                value.kind = fromLong ? LongFloatValue::kLong : LongFloatValue::kFloat;
                if (fromLong)
                    value.l = longs[i - std::size(floats)];
                else
                    value.f = floats[i];
                SCOPED_TRACE(testing::Message() << isLong << isFloat << " " << i);
                // Two equal arguments take the same value by the two routes, so any difference
                // afterwards comes from the route. Both start at 5, which is not among the values
                // written.
                CFreeArg written(TRUE, isLong, isFloat, 5, 5.0f);
                CFreeArg assigned(TRUE, isLong, isFloat, 5, 5.0f);
                written.WriteValue(value);
                if (fromLong)
                {
                    CLongTemp source(value.l, 1);
                    EXPECT_EQ(assigned.Assign(&source), 1);
                }
                else
                {
                    CFloatTemp source(value.f, 1);
                    EXPECT_EQ(assigned.Assign(&source), 1);
                }
                EXPECT_EQ(written.m_long, assigned.m_long);
                EXPECT_EQ(std::memcmp(&written.m_float, &assigned.m_float, sizeof(float)), 0);
                // The number of writes must agree too; it also shows that both routes chose the
                // same setter when the argument claims both types or neither.
                EXPECT_EQ(written.m_longWrites, assigned.m_longWrites);
                EXPECT_EQ(written.m_floatWrites, assigned.m_floatWrites);
            }
            // Nothing valid of either type: nothing is written.
            CFreeArg untouched(TRUE, isLong, isFloat, 5, 5.0f);
            for (LongFloatValue::Kind kind : {LongFloatValue::kInvalid, LongFloatValue::kOther})
            {
                LongFloatValue value;
                value.kind = kind;
                untouched.WriteValue(value);
            }
            EXPECT_EQ(untouched.m_longWrites + untouched.m_floatWrites, 0);
        }
    }
}

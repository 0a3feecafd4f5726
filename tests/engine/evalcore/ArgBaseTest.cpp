// Arguments: the order of their virtual operations, the defaults, and the value records
// that every argument type writes.
#include "engine/evalcore/ArgBase.h"

#include "engine/evalcore/CPPBase.h"
#include "engine/evalcore/ValueType.h"
#include "platform/base/Archive.h"
#include "tests/engine/evalcore/TestTypes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using evaltest::Bytes;
using evaltest::FileOf;
using evaltest::Slot;

// Checks the argument base class through what callers and stored files depend on: the position of
// each virtual operation, the defaults, the bytes of value records, number conversion and the
// generated construction text. The record tests either store through an archive into a memory file
// and compare the bytes, or load hand-made bytes and look at what was changed. A value record is a
// type word (1 float, 2 long, 3 string), then the value, then in most forms a 32-bit validity. An
// archive has to be closed before its file's bytes are compared.
TEST(ArgBaseTest, VirtualOperationsFollowThoseOfTheBase)
{
    using A = CArgBase;
    // The array order is the expected order of the virtual table, so a reordered or inserted
    // virtual operation shows up here. The casts pick one overload of SerializeValue each, because
    // the bare name would be ambiguous.
    const std::ptrdiff_t slots[] = {
        Slot(&A::GetNameCPP),
        Slot(&A::GetArgCount),
        Slot(&A::GetMember),
        Slot(&A::GetIndex),
        Slot(&A::GetArg),
        Slot(&A::IsArgList),
        Slot(&A::IsBrackets),
        Slot(&A::IsTemp),
        Slot(&A::IsReference),
        Slot(&A::IsValid),
        Slot(&A::Exists),
        Slot(&A::HasValidity),
        Slot(&A::SetInvalid),
        Slot(&A::Clear),
        Slot(&A::SetTrueFalse),
        Slot(&A::SetValid),
        Slot(&A::EditValue),
        Slot(&A::IsStatic),
        Slot(&A::IsConst),
        Slot(&A::IsMember),
        Slot(&A::GetArgType),
        Slot(&A::GetArgTypeName),
        Slot(&A::NameToFile),
        Slot(&A::ValueToFile),
        Slot(&A::CheckAssignType),
        Slot(&A::Assign),
        Slot(&A::CanBeCondition),
        Slot(&A::ConditionOK),
        Slot(&A::CanBeIndex),
        Slot(&A::GetIndexValue),
        Slot(&A::MakeCPP),
        Slot(&A::ConstrParamsCPP),
        Slot(&A::ToClipboard),
        Slot(static_cast<int (A::*)(CArchive&, CString&)>(&A::SerializeValue)),
        Slot(static_cast<int (A::*)(CArchive&, CString&, int&)>(&A::SerializeValue)),
        Slot(static_cast<int (A::*)(CArchive&, LONG&, int&)>(&A::SerializeValue)),
        Slot(static_cast<int (A::*)(CArchive&, float&, int&)>(&A::SerializeValue)),
        Slot(static_cast<int (A::*)(CArchive&)>(&A::SerializeValue)),
        Slot(&A::GetValueType),
        Slot(&A::SetDouble),
        Slot(&A::GetDouble),
    };
    // Positions are counted from the last operation of the base, so the expected numbers follow
    // along when the base itself grows.
    const std::ptrdiff_t first = Slot(&CMathObject::SetBrkLine) + 1;
    for (std::size_t i = 0; i < std::size(slots); ++i)
    {
        SCOPED_TRACE(i + 1);
        EXPECT_EQ(slots[i], first + static_cast<std::ptrdiff_t>(i));
    }
}

TEST(ArgBaseTest, DefaultsOfThePlainArgument)
{
    CArgBase arg;
    EXPECT_EQ(arg.GetType(), 0);
    EXPECT_TRUE(arg.IsArg());
    EXPECT_STREQ(arg.GetName(), "");
    EXPECT_STREQ(arg.GetDescription(), "ArgBase");
    EXPECT_STREQ(arg.GetArgTypeName(), "Argument");
    // A plain argument acts as a list of one: index 0 gives the argument itself, and index 1 is
    // already past the end.
    EXPECT_EQ(arg.GetArg(0), &arg);
    EXPECT_EQ(arg.GetArg(1), nullptr);
    EXPECT_TRUE(arg.IsValid());
    EXPECT_TRUE(arg.Exists());
    EXPECT_EQ(arg.CheckAssignType(&arg), nullptr);
    EXPECT_EQ(arg.GetIndexValue(), -1);
    EXPECT_EQ(arg.GetValueType(), nullptr);
    EXPECT_STREQ(arg.GetValueTypeName(), "???");
    EXPECT_EQ(arg.GetValueTypeID(), 0);
    // No clipboard format is registered, so neither direction does anything.
    EXPECT_EQ(arg.ToClipboard(), 0);
    EXPECT_EQ(CArgBase::FromClipboard(), nullptr);

    // The name is appended to what the string already holds, so the "&" stays in front of "Arg_x".
    CTestArg x("x", 1);
    CString name = "&";
    x.GetNameCPP(name);
    EXPECT_EQ(name, "&Arg_x");
}

TEST(ArgBaseTest, ValueRecordsHaveTheirExactBytes)
{
    // The member forms of SerializeValue write the argument's own type word whatever the C++ type
    // of the value. This argument's type is long, so even the float 1.5f goes out behind 0x02.
    CTestArg arg("x", 0);
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        LONG l = -2;
        float f = 1.5f;
        CString s = "ab";
        int valid = 1;
        int invalid = 0;
        EXPECT_EQ(arg.SerializeValue(ar, l, valid), 1);
        EXPECT_EQ(arg.SerializeValue(ar, f, invalid), 1);
        EXPECT_EQ(arg.SerializeValue(ar, s, valid), 1);
        EXPECT_EQ(arg.SerializeValue(ar, s), 1);
        // The static form has no argument to ask and takes the type word from the value passed: 1
        // for the float, 2 for the long.
        EXPECT_EQ(CArgBase::SerializeValueLF(ar, f, valid), 1);
        EXPECT_EQ(CArgBase::SerializeValueLF(ar, l, invalid), 1);
        ar.Close();
    }
    // Numbers are stored low byte first: -2 is FE FF FF FF, and 1.5f, which is 0x3FC00000, is 00
    // 00 C0 3F. A short string is one length byte and its characters.
    const std::vector<BYTE> expected = {
        0x02, 0x00, 0xFE, 0xFF, 0xFF, 0xFF, 0x01, 0x00, 0x00, 0x00, // own type (long), -2, valid
        0x02, 0x00, 0x00, 0x00, 0xC0, 0x3F, 0x00, 0x00, 0x00, 0x00, // own type, 1.5f, invalid
        0x02, 0x00, 0x02, 'a',  'b',  0x01, 0x00, 0x00, 0x00,       // own type, "ab", valid
        0x02, 0x00, 0x02, 'a',  'b',                                // own type, "ab"
        0x01, 0x00, 0x00, 0x00, 0xC0, 0x3F, 0x01, 0x00, 0x00, 0x00, // float type, 1.5f, valid
        0x02, 0x00, 0xFE, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, // long type, -2, invalid
    };
    EXPECT_EQ(Bytes(file), expected);
}

TEST(ArgBaseTest, RecordOfAnotherTypeFailsWithoutReadingTheValue)
{
    CTestArg arg("x", 0);
    // A string-type record followed by a marker word.
    auto file = FileOf({0x03, 0x00, 0x02, 'a', 'b', 0x01, 0x00, 0x00, 0x00, 0x34, 0x12});
    CArchive ar(file.get(), CArchive::load);
    // Both targets start with values that no default would produce, so any write to them on the
    // failing path is noticed.
    CString text = "kept";
    int valid = 7;
    EXPECT_EQ(arg.SerializeValue(ar, text, valid), 0);
    EXPECT_EQ(text, "kept");
    EXPECT_EQ(valid, 7);
    BYTE next;
    // Two bytes are consumed before the mismatch is reported. The next byte is the string's
    // length, so a caller that goes on after a 0 continues in the middle of the record.
    ar >> next;
    EXPECT_EQ(next, 0x02); // right after the type word
}

TEST(ArgBaseTest, LongAndFloatRecordsAcceptEachOther)
{
    // Writes the record by hand instead of through SerializeValueLF, so that loading is tested
    // independently of storing. WORD{1} fixes the type word at two bytes.
    auto floatRecord = [](float value, LONG valid) {
        CMemFile file;
        CArchive ar(&file, CArchive::store);
        ar << WORD{1} << value << valid;
        ar.Close();
        return Bytes(file);
    };
    auto longRecord = [](LONG value, LONG valid) {
        CMemFile file;
        CArchive ar(&file, CArchive::store);
        ar << WORD{2} << value << valid;
        ar.Close();
        return Bytes(file);
    };
    // Each record is paired with what it gives as a long and as a float. 3e9 becomes 3000000000 -
    // 4294967296 = -1294967296. 16777217 is 2^24 + 1, which a float cannot hold, so it becomes
    // 16777216. The validity 5 comes back as 5 and is not reduced to 1.
    const struct
    {
        const char* name;
        std::vector<BYTE> record;
        LONG asLong;
        float asFloat;
        int valid;
    } cases[] = {
        {"float 2.9", floatRecord(2.9f, 1), 2, 2.9f, 1},
        {"float -2.9", floatRecord(-2.9f, 0), -2, -2.9f, 0},
        {"float 3e9 keeps the low 32 bits", floatRecord(3.0e9f, 1), -1294967296, 3.0e9f, 1},
        {"float NaN", floatRecord(std::numeric_limits<float>::quiet_NaN(), 1), 0,
         std::numeric_limits<float>::quiet_NaN(), 1},
        {"long 7", longRecord(7, 5), 7, 7.0f, 5},
        {"long 16777217 rounds to a float", longRecord(16777217, 1), 16777217, 16777216.0f, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        {
            // The record is opened afresh for each target type, since loading moves the archive
            // past it.
            auto file = FileOf(c.record);
            CArchive ar(file.get(), CArchive::load);
            LONG value = 99;
            int valid = 99;
            EXPECT_EQ(CArgBase::SerializeValueLF(ar, value, valid), 1);
            EXPECT_EQ(value, c.asLong);
            EXPECT_EQ(valid, c.valid);
        }
        auto file = FileOf(c.record);
        CArchive ar(file.get(), CArchive::load);
        float value = 99.0f;
        int valid = 99;
        EXPECT_EQ(CArgBase::SerializeValueLF(ar, value, valid), 1);
        // NaN compares unequal even to itself, so EXPECT_EQ would fail on the right result.
        if (std::isnan(c.asFloat))
            EXPECT_TRUE(std::isnan(value));
        else
            EXPECT_EQ(value, c.asFloat);
        EXPECT_EQ(valid, c.valid);
    }

    // Type word 3 is neither float nor long: the call returns 0 and the value keeps its 99.
    auto file = FileOf({0x03, 0x00, 0x00, 0x00, 0x00, 0x00});
    CArchive ar(file.get(), CArchive::load);
    LONG value = 99;
    int valid = 99;
    EXPECT_EQ(CArgBase::SerializeValueLF(ar, value, valid), 0);
    EXPECT_EQ(value, 99);
}

TEST(ArgBaseTest, SerializeTypeComparesWithTheOwnType)
{
    // Here the type has to match exactly. A float type word is refused by a long argument,
    // although SerializeValueLF would convert such a record.
    CTestArg arg("x", 0);
    auto longType = FileOf({0x02, 0x00});
    CArchive ar1(longType.get(), CArchive::load);
    EXPECT_EQ(arg.SerializeType(ar1), 1);
    auto floatType = FileOf({0x01, 0x00});
    CArchive ar2(floatType.get(), CArchive::load);
    EXPECT_EQ(arg.SerializeType(ar2), 0);
}

TEST(ArgBaseTest, FloatToLongFollowsTheEngineRule)
{
    // The fraction is cut toward zero and the low 32 bits of the 64-bit integer are kept, so
    // 2147483648.0 becomes the smallest long. Values beyond the 64-bit range, such as 1.0e19 and
    // -9.3e18, give 0, as do infinity and NaN.
    const struct
    {
        double value;
        LONG expected;
    } cases[] = {
        {2.9, 2},
        {-2.9, -2},
        {2147483647.0, 2147483647},
        {2147483648.0, -2147483647 - 1},
        {3.0e9, -1294967296},
        {1.0e19, 0},
        {-9.3e18, 0},
        {std::numeric_limits<double>::infinity(), 0},
        {std::numeric_limits<double>::quiet_NaN(), 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(FloatToLong(c.value), c.expected);
    }
}

namespace
{
// An argument whose construction takes parameters in the C++ text.
class CTestParamArg : public CTestArg
{
public:
    using CTestArg::CTestArg;
    // MakeCPP calls this between the class name and the semicolon, so the text appended here ends
    // up as "new CTestArg(7);".
    int ConstrParamsCPP(CCPPBase* cpp) override
    {
        cpp->m_strCode += "(7)";
        return 1;
    }
};
} // namespace

TEST(ArgBaseTest, CppConstructionLine)
{
    CCPPBase cpp;
    CTestArg x("x", 1);
    CTestParamArg p("p", 7);
    EXPECT_EQ(x.MakeCPP(&cpp), 1);
    {
        // The indentation is deeper only while this object lives, which is why just the second
        // line starts with two spaces.
        CIndentCPP deeper(&cpp);
        EXPECT_EQ(p.MakeCPP(&cpp), 1);
    }
    // The class of the parameter argument is the class it inherits its run-time record from.
    EXPECT_STREQ(cpp.m_strCode, "Arg_x = new CTestArg;\n  Arg_p = new CTestArg(7);\n");
    // The default reports success and adds no parameters, as the plain "new CTestArg;" above
    // shows.
    EXPECT_EQ(x.ConstrParamsCPP(&cpp), 1);
    EXPECT_EQ(x.MakeCPP(nullptr), 0);
}

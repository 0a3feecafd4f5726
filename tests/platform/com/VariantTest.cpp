// Automation values: the 16-byte layout, copying and clearing what they own, and the
// conversions between the types the OPC code uses.
#include "platform/com/Variant.h"

#include "platform/com/SafeArray.h"
#include "platform/com/VariantConversion.h"
#include "tests/platform/com/OpcFakes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <limits>
#include <string>

using namespace korvo::com::test;

namespace
{
// Builds Automation values of chosen types, runs them through VariantCopy, VariantClear and
// VariantChangeType, and checks the results and who owns the memory. The small builders all start
// from this one, which initialises a value and sets its type, and then fill in the matching
// member. Shown turns a converted value back into text, so one table can hold expected results of
// many types. Values that hold a string, object or array own it, so the tests must clear each of
// them exactly once.
VARIANT Of(VARTYPE vt)
{
    VARIANT v;
    VariantInit(&v);
    v.vt = vt;
    return v;
}
VARIANT I4(LONG value)
{
    VARIANT v = Of(VT_I4);
    v.lVal = value;
    return v;
}
VARIANT UI4(ULONG value)
{
    VARIANT v = Of(VT_UI4);
    v.ulVal = value;
    return v;
}
VARIANT I2(SHORT value)
{
    VARIANT v = Of(VT_I2);
    v.iVal = value;
    return v;
}
VARIANT R8(double value)
{
    VARIANT v = Of(VT_R8);
    v.dblVal = value;
    return v;
}
VARIANT Date(double value)
{
    VARIANT v = Of(VT_DATE);
    v.date = value;
    return v;
}
// Currency is stored as a whole number of ten-thousandths, and the argument is already scaled:
// 25000 stands for 2.5.
VARIANT Cy(LONGLONG scaled)
{
    VARIANT v = Of(VT_CY);
    v.cyVal.int64 = scaled;
    return v;
}
VARIANT Bool(bool value)
{
    VARIANT v = Of(VT_BOOL);
    // Automation's true is -1, all bits set, not the 1 that a C++ bool would give.
    v.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
    return v;
}
// Allocates a new string that the returned value owns; whoever receives it must call VariantClear.
VARIANT Text(const char16_t* text)
{
    VARIANT v = Of(VT_BSTR);
    v.bstrVal = SysAllocString(text);
    return v;
}

// The converted value as text, for comparing every type the same way.
std::string Shown(const VARIANT& v)
{
    char text[64];
    switch (v.vt)
    {
    case VT_I1:
        // Whether plain char is signed depends on the platform, so the cast makes sure that
        // negative values print as negative.
        return std::to_string(static_cast<int>(static_cast<signed char>(v.cVal)));
    case VT_UI1:
        return std::to_string(v.bVal);
    case VT_I2:
        return std::to_string(v.iVal);
    case VT_UI2:
        return std::to_string(v.uiVal);
    case VT_I4:
        return std::to_string(v.lVal);
    case VT_UI4:
        return std::to_string(v.ulVal);
    case VT_I8:
        return std::to_string(v.llVal);
    case VT_R4:
        // Nine significant digits tell any two floats apart, and 17 do the same for doubles. The
        // rounding of the narrower type therefore stays visible: 1e30 as a float prints as
        // 1.00000002e+30.
        std::snprintf(text, sizeof text, "%.9g", v.fltVal);
        return text;
    case VT_R8:
    case VT_DATE:
        // A date is a double in the same storage, so dblVal reads both. It counts days from 30
        // December 1899, with the time as the fraction: 46370.75 is 6 PM on day 46370.
        std::snprintf(text, sizeof text, "%.17g", v.dblVal);
        return text;
    case VT_CY:
        return std::to_string(v.cyVal.int64);
    case VT_BOOL:
        return std::to_string(v.boolVal);
    case VT_BSTR:
        // The length comes from the string's own prefix rather than from a search for a
        // terminator, and it is 0 for a null string.
        return Utf16ToUtf8(std::u16string_view(v.bstrVal, SysStringLen(v.bstrVal))).GetString();
    case VT_EMPTY:
        return "(empty)";
    default:
        // Types without a case above end here, so a table row that converts successfully to a
        // further type needs its own case first.
        return "?";
    }
}
} // namespace

TEST(VariantTest, LayoutOfTheValueRecord)
{
    // Eight bytes come before the value and eight hold it. The equal offsets below show that the
    // integer, double and string members share the same storage.
    EXPECT_EQ(sizeof(VARIANT), 16u);
    EXPECT_EQ(offsetof(VARIANT, vt), 0u);
    EXPECT_EQ(offsetof(VARIANT, lVal), 8u);
    EXPECT_EQ(offsetof(VARIANT, dblVal), 8u);
    EXPECT_EQ(offsetof(VARIANT, bstrVal), 8u);
}

TEST(VariantTest, CopyAndClearOwnWhatTheValueHolds)
{
    // A string keeps its byte length, an odd one too.
    VARIANT text = Of(VT_BSTR);
    // Three bytes are one whole UTF-16 unit and a half. A copy that counted in characters would
    // lose the last byte.
    text.bstrVal = SysAllocStringByteLen("abc", 3);
    VARIANT copy;
    VariantInit(&copy);
    ASSERT_EQ(VariantCopy(&copy, &text), S_OK);
    // Each value must have its own allocation, or clearing both at the end would free the same
    // string twice.
    EXPECT_NE(copy.bstrVal, text.bstrVal);
    EXPECT_EQ(SysStringByteLen(copy.bstrVal), 3u);

    // An object gets a reference per copy, given back by the clear.
    auto* object = new FakeStrings({});
    VARIANT unknown = Of(VT_UNKNOWN);
    // The value takes over the object's only reference, so the count is 2 after the copy and 1
    // again after the clear. The final loop gives back the last one.
    unknown.punkVal = object->Unknown();
    ASSERT_EQ(VariantCopy(&copy, &unknown), S_OK); // the string in `copy` goes first
    EXPECT_EQ(object->References(), 2u);
    EXPECT_EQ(VariantClear(&copy), S_OK);
    EXPECT_EQ(object->References(), 1u);
    EXPECT_EQ(copy.vt, VT_EMPTY);

    // An array of strings is copied deep.
    VARIANT array = Of(VT_ARRAY | VT_BSTR);
    // A vector of two elements with lower bound 1, so its upper bound is 1 + 2 - 1 = 2. Only the
    // first element is filled; the second stays a null string that copy and clear must also cope
    // with.
    array.parray = SafeArrayCreateVector(VT_BSTR, 1, 2);
    static_cast<BSTR*>(array.parray->pvData)[0] = SysAllocString(u"one");
    ASSERT_EQ(VariantCopy(&copy, &array), S_OK);
    EXPECT_NE(copy.parray, array.parray);
    EXPECT_EQ(std::u16string(static_cast<BSTR*>(copy.parray->pvData)[0]), u"one");
    LONG lower = 0, upper = 0;
    EXPECT_EQ(SafeArrayGetLBound(copy.parray, 1, &lower), S_OK);
    EXPECT_EQ(SafeArrayGetUBound(copy.parray, 1, &upper), S_OK);
    EXPECT_EQ(lower, 1);
    EXPECT_EQ(upper, 2);
    // Dimensions are numbered from 1 and a vector has just one, so asking for the second is a bad
    // index.
    EXPECT_EQ(SafeArrayGetUBound(copy.parray, 2, &upper), DISP_E_BADINDEX);

    // A type this layer does not know is left alone.
    VARIANT strange = Of(0x7F);
    EXPECT_EQ(VariantClear(&strange), DISP_E_BADVARTYPE);
    EXPECT_EQ(VariantCopy(&copy, &strange), DISP_E_BADVARTYPE);

    // The value of unknown type is left out, because clearing it reports an error; it owns nothing
    // that would need freeing.
    for (VARIANT* v : {&text, &unknown, &array, &copy})
        EXPECT_EQ(VariantClear(v), S_OK);
}

TEST(VariantTest, ChangeTypeBetweenTheOpcTypes)
{
    const double date20261214 = 46370.0; // 14 December 2026
    // Ranges are checked after rounding: -0.5 rounds to 0 and fits a byte, while -0.6 rounds to -1
    // and overflows; likewise 254.5 gives 254, but 255.5 gives 256. Lost precision is no error:
    // 16777217 becomes the float 16777216. A boolean is not rounded at all, so 0.4 counts as true.
    const struct
    {
        const char* name;
        VARIANT source;
        VARTYPE vt;
        HRESULT result;
        // Compared only when the conversion succeeds. A currency result is the raw scaled number:
        // 1.23456 times 10000 is 12345.6, shown as 12346.
        std::string shown;
        // Rows that leave this out convert without flags; VARIANT_ALPHABOOL makes true come out as
        // "True" instead of "-1".
        USHORT flags = 0;
    } cases[] = {
        // Lost fractions round half to even.
        {"2.5 to long", R8(2.5), VT_I4, S_OK, "2"},
        {"3.5 to long", R8(3.5), VT_I4, S_OK, "4"},
        {"-2.5 to long", R8(-2.5), VT_I4, S_OK, "-2"},
        {"-3.5 to long", R8(-3.5), VT_I4, S_OK, "-4"},
        {"2.5001 to long", R8(2.5001), VT_I4, S_OK, "3"},
        {"254.5 to byte", R8(254.5), VT_UI1, S_OK, "254"},
        {"-0.5 to byte", R8(-0.5), VT_UI1, S_OK, "0"},
        {"date to long", Date(46370.5), VT_I4, S_OK, "46370"},
        {"currency 2.5 to long", Cy(25000), VT_I4, S_OK, "2"},
        {"currency 3.5 to long", Cy(35000), VT_I4, S_OK, "4"},
        {"real to currency", R8(1.23456), VT_CY, S_OK, "12346"},
        // Out of range.
        {"32767.5 to short", R8(32767.5), VT_I2, DISP_E_OVERFLOW, ""},
        {"255.5 to byte", R8(255.5), VT_UI1, DISP_E_OVERFLOW, ""},
        {"-0.6 to byte", R8(-0.6), VT_UI1, DISP_E_OVERFLOW, ""},
        {"-1 to unsigned long", I4(-1), VT_UI4, DISP_E_OVERFLOW, ""},
        {"4294967295 to long", UI4(0xFFFFFFFFu), VT_I4, DISP_E_OVERFLOW, ""},
        {"70000 to short", I4(70000), VT_I2, DISP_E_OVERFLOW, ""},
        {"-1 to unsigned short", I2(-1), VT_UI2, DISP_E_OVERFLOW, ""},
        {"1e40 to float", R8(1e40), VT_R4, DISP_E_OVERFLOW, ""},
        {"not a number to long", R8(std::numeric_limits<double>::quiet_NaN()), VT_I4, DISP_E_OVERFLOW, ""},
        {"huge to date", R8(3e6), VT_DATE, DISP_E_OVERFLOW, ""},
        // Widening and narrowing that fits.
        {"short to real", I2(-7), VT_R8, S_OK, "-7"},
        {"long to float", I4(16777217), VT_R4, S_OK, "16777216"},
        {"1e30 to float", R8(1e30), VT_R4, S_OK, "1.00000002e+30"},
        {"long to currency", I4(-3), VT_CY, S_OK, "-30000"},
        // Texts.
        {"text to float", Text(u"12.5"), VT_R4, S_OK, "12.5"},
        {"spaced text to long", Text(u" 42 "), VT_I4, S_OK, "42"},
        {"exponent text to long", Text(u"1e3"), VT_I4, S_OK, "1000"},
        {"half text to long", Text(u"2.5"), VT_I4, S_OK, "2"},
        {"big text to 64 bits", Text(u"9223372036854775807"), VT_I8, S_OK, "9223372036854775807"},
        {"bad text to long", Text(u"4x"), VT_I4, DISP_E_TYPEMISMATCH, ""},
        {"empty text to long", Text(u""), VT_I4, DISP_E_TYPEMISMATCH, ""},
        {"text beyond short", Text(u"40000"), VT_I2, DISP_E_OVERFLOW, ""},
        {"date text to date", Text(u"12/14/2026"), VT_DATE, S_OK, "46370"},
        {"date and time text to date", Text(u"12/14/2026 6:00:00 PM"), VT_DATE, S_OK, "46370.75"},
        {"date text is no long", Text(u"12/14/2026"), VT_I4, DISP_E_TYPEMISMATCH, ""},
        {"long to text", I4(-17), VT_BSTR, S_OK, "-17"},
        {"float to text", R8(0.1), VT_BSTR, S_OK, "0.1"},
        {"third to text", R8(1.0 / 3), VT_BSTR, S_OK, "0.333333333333333"},
        {"large to text", R8(1e20), VT_BSTR, S_OK, "1E+20"},
        {"currency to text", Cy(12345678), VT_BSTR, S_OK, "1234.5678"},
        {"round currency to text", Cy(15000), VT_BSTR, S_OK, "1.5"},
        {"date to text", Date(date20261214 + 0.5), VT_BSTR, S_OK, "12/14/2026 12:00:00 PM"},
        {"day zero to text", Date(0), VT_BSTR, S_OK, "12/30/1899"},
        {"time alone to text", Date(0.25), VT_BSTR, S_OK, "6:00:00 AM"},
        {"empty to text", Of(VT_EMPTY), VT_BSTR, S_OK, ""},
        // Booleans: true is -1.
        {"true to long", Bool(true), VT_I4, S_OK, "-1"},
        {"true to text", Bool(true), VT_BSTR, S_OK, "-1"},
        {"true to words", Bool(true), VT_BSTR, S_OK, "True", VARIANT_ALPHABOOL},
        {"text True", Text(u"true"), VT_BOOL, S_OK, "-1"},
        {"text False", Text(u"False"), VT_BOOL, S_OK, "0"},
        {"number text to bool", Text(u"7"), VT_BOOL, S_OK, "-1"},
        {"word text to bool", Text(u"yes"), VT_BOOL, DISP_E_TYPEMISMATCH, ""},
        {"0.4 to bool", R8(0.4), VT_BOOL, S_OK, "-1"},
        // What has no conversion.
        {"empty to long", Of(VT_EMPTY), VT_I4, S_OK, "0"},
        {"null to long", Of(VT_NULL), VT_I4, DISP_E_TYPEMISMATCH, ""},
        {"error to long", Of(VT_ERROR), VT_I4, DISP_E_TYPEMISMATCH, ""},
        {"long to array", I4(1), VT_ARRAY | VT_I4, DISP_E_TYPEMISMATCH, ""},
        {"to an unknown type", I4(1), 0x7F, DISP_E_BADVARTYPE, ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // This copies the record but not the string it may point to. Clearing it below therefore
        // frees the string of the table row, and a row can be used only once.
        VARIANT source = c.source;
        VARIANT converted = I4(12345); // a failure leaves it as it is
        EXPECT_EQ(VariantChangeType(&converted, &source, c.flags, c.vt), c.result);
        if (c.result == S_OK)
        {
            EXPECT_EQ(converted.vt, c.vt);
            EXPECT_EQ(Shown(converted), c.shown);
        }
        else
        {
            EXPECT_EQ(converted.vt, VT_I4);
            EXPECT_EQ(converted.lVal, 12345);
        }
        // A successful conversion to text allocated a new string, separate from the one the source
        // owns, so both values are cleared.
        VariantClear(&converted);
        VariantClear(&source);
    }
}

// An empty or blank text is no number of any kind: a client that writes "" to a numeric item
// must get a type mismatch, never a 0 written into the plant.
TEST(VariantTest, AnEmptyTextIsNoNumberOfAnyType)
{
    const VARTYPE numeric[] = {VT_I1,  VT_UI1,  VT_I2, VT_UI2, VT_I4, VT_UI4,  VT_I8,  VT_UI8,
                               VT_INT, VT_UINT, VT_R4, VT_R8,  VT_CY, VT_DATE, VT_BOOL};
    // The texts have 0, 1 and 4 characters. The trace prints that length, since blanks could not
    // be told apart in a failure message.
    for (const char16_t* text : {u"", u" ", u"\t \r\n"})
    {
        for (VARTYPE vt : numeric)
        {
            SCOPED_TRACE(testing::Message() << "type " << vt << ", text of " << std::u16string(text).size());
            // Each of the 45 combinations gets a fresh string, because the source is cleared at
            // the end of every pass.
            VARIANT source = Text(text);
            VARIANT converted = I4(12345);
            EXPECT_EQ(VariantChangeType(&converted, &source, 0, vt), DISP_E_TYPEMISMATCH);
            EXPECT_EQ(converted.vt, VT_I4);
            EXPECT_EQ(converted.lVal, 12345);
            VariantClear(&converted);
            VariantClear(&source);
        }
    }
    // A null text is the empty text.
    VARIANT null{};
    null.vt = VT_BSTR;
    null.bstrVal = nullptr;
    VARIANT converted{};
    // The source holds no allocation and the failed call leaves the target empty, so neither value
    // needs clearing here.
    EXPECT_EQ(VariantChangeType(&converted, &null, 0, VT_R8), DISP_E_TYPEMISMATCH);
}

TEST(VariantTest, ChangeTypeInPlaceReplacesTheValue)
{
    VARIANT value = Text(u"65");
    // Source and target are the same value, so the result has to be worked out before the old
    // string is released.
    ASSERT_EQ(VariantChangeType(&value, &value, 0, VT_UI1), S_OK); // the string is freed
    EXPECT_EQ(value.vt, VT_UI1);
    EXPECT_EQ(value.bVal, 65);
    ASSERT_EQ(VariantChangeType(&value, &value, 0, VT_BSTR), S_OK);
    EXPECT_EQ(Shown(value), "65");
    // A failed conversion in place keeps the value.
    EXPECT_EQ(VariantChangeType(&value, &value, 0, VT_ERROR), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(value.vt, VT_BSTR);
    // The string made by the second conversion is still owned here, since the failed third one did
    // not release it.
    VariantClear(&value);
}

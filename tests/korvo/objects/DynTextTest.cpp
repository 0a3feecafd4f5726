// The dynamic text: defaults, formatting of longs, floats and masks, in-place entry with its
// limits, refresh of every kind of source over real process variables, the run-start rules,
// the value state, the enable rule, the format and type switches, copies, the zoomed font, the
// stored form with its older layouts, and drawing.
#include "korvo/objects/DynText.h"

#include "korvo/util/FileVersions.h"
#include "korvo/util/LocaleFormats.h"

#include "platform/base/Archive.h"
#include "platform/ui/Edit.h"
#include "platform/ui/ImageFile.h"

#include "tests/korvo/objects/ObjectFixtures.h"
#include "tests/platform/ui/Canvas.h"
#include "tests/support/ArchiveBytes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>

using korvo::test::ArchiveBytes;
using korvo::test::BaseOfVersion;
using korvo::test::Bytes;
using korvo::test::DefaultBase;
using korvo::test::Deliver;
using korvo::test::DeliverFloat;
using korvo::test::FontRecord;
using korvo::test::MakeVariable;
using korvo::test::ObjectApplication;

namespace
{
class DynTextTest : public korvo::test::ProjectFileVersionTest
{};

CDynText TextOfType(int type, int format = CDynText::kFormatValue)
{
    // The format goes first because SetValueFormat may change the type to one the format allows.
    // Setting the type afterwards gives the caller's choice the last word.
    CDynText text;
    text.SetValueFormat(0, format);
    text.SetValueType(type);
    return text;
}

// The text is not const, since formatting through a mask can fill the prepared mask and set its
// runtime bit.
CString Formatted(CDynText& text, LongOrFloat value)
{
    CString out;
    text.FormatValue(value, out);
    return out;
}

// An edit field over a window of its own, as the page view lays it over the object.
struct EditField
{
    // Declared before the edit field, so it is created first and destroyed last: the child window
    // goes away before its parent.
    CWnd parent;
    CEdit edit;
    EditField()
    {
        EXPECT_TRUE(parent.CreateEx(0, nullptr, "page", WS_POPUP, 0, 0, 300, 100, nullptr, nullptr));
        EXPECT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, CRect(10, 10, 200, 32), &parent, 1));
    }
    CString Text()
    {
        CString text;
        edit.GetWindowText(text);
        return text;
    }
};
} // namespace

TEST_F(DynTextTest, ANewTextHasTheDefaults)
{
    CDynText text;
    EXPECT_EQ(text.GetTypeId(), 2011);
    EXPECT_EQ(text.m_textColor, 0u);
    EXPECT_EQ(text.m_bkColor, 0xFFFFFFu);
    EXPECT_EQ(text.m_nFontHeight, 10);
    // 0x19 is 0x01 for the long type, 0x08 for the font following the zoom and 0x10 for zooming by
    // the height.
    EXPECT_EQ(text.m_nValueFlags, 0x19);
    EXPECT_EQ(text.m_nTextFlags, 0x0A);
    // No press and no prepared mask, just the bit that makes IsDynamic true. A new text is thus
    // refreshed until a run start finds that its source cannot change.
    EXPECT_EQ(text.m_nRuntime, 2);
    EXPECT_EQ(text.m_upper.Long(), 100);
    EXPECT_EQ(text.m_lower.Long(), 0);
    EXPECT_EQ(text.GetValueType(), CDynText::kTypeLong);
    EXPECT_EQ(text.GetVarCount(), 2);
    EXPECT_STREQ(text.GetVarName(0), "");
    EXPECT_STREQ(text.GetVarName(1), "");
    // Past the two slots the answer is null, unlike the empty string of an unnamed slot. A loop
    // over the names can tell the two apart.
    EXPECT_EQ(text.GetVarName(2), nullptr);
    EXPECT_EQ(text.HasEnableVar(), 1);
    EXPECT_TRUE(text.HasValueFormat());
    // Slot 1 carries the value shown and slot 0 the enable variable.
    EXPECT_EQ(text.GetMainVarIndex(POINT{}), 1);
    EXPECT_EQ(text.GetCursorId(POINT{}), 3);
    EXPECT_TRUE(text.CanEditInPlace());
    EXPECT_TRUE(text.IsDynamic());
    EXPECT_FALSE(text.IsOperable());
    EXPECT_EQ(text.GetFontCount(), 1);
    EXPECT_FALSE(text.IsEnabled() == FALSE);
    // Any slot but 0 is the value variable.
    auto variable = MakeVariable();
    text.SetVar(5, variable.get());
    EXPECT_EQ(text.GetVar(1), variable.get());
    EXPECT_EQ(text.GetVar(0), nullptr);
}

TEST_F(DynTextTest, FormatValueByTypeDigitsDecimalsAndMasks)
{
    struct Case
    {
        int type;
        BYTE valueFlags; // bit 6: hexadecimal or general
        int digits;
        int decimals;
        // Null leaves the mask switch off, so the digits, decimals and hexadecimal rules apply.
        const char* mask;
        LongOrFloat value;
        // Null means that only the length is checked: 3.0e38 has 39 digits before the point, and
        // with the point and 20 decimals that makes 60 characters.
        const char* expected;
    };
    // Digits do not count the sign, so -5 with 3 digits gives -005 and 32 digits with a sign give
    // 33 characters. Hexadecimal shows the bit pattern and adds an H, so -1 becomes eight Fs. In
    // the general form the decimals count significant digits: 1234.5 with 3 gives 1.23e+03. The
    // tie 2.5 without decimals goes to the even 2, while the float nearest to 2.345 lies slightly
    // above it and rounds up to 2.35.
    const Case cases[] = {
        {1, 0, 3, 0, nullptr, LongOrFloat::FromLong(-5), "-005"},
        {1, 0, 3, 0, nullptr, LongOrFloat::FromLong(5), "005"},
        {1, 0, 0, 0, nullptr, LongOrFloat::FromLong(-123456), "-123456"},
        {1, 0x40, 4, 0, nullptr, LongOrFloat::FromLong(255), "00FFH"},
        {1, 0x40, 0, 0, nullptr, LongOrFloat::FromLong(255), "FFH"},
        {1, 0x40, 0, 0, nullptr, LongOrFloat::FromLong(-1), "FFFFFFFFH"},
        {1, 0, 32, 0, nullptr, LongOrFloat::FromLong(-7), "-00000000000000000000000000000007"},
        {2, 0, 0, 2, nullptr, LongOrFloat::FromFloat(3.14159f), "3.14"},
        {2, 0, 0, 0, nullptr, LongOrFloat::FromFloat(2.5f), "2"},
        {2, 0x40, 0, 3, nullptr, LongOrFloat::FromFloat(1234.5f), "1.23e+03"},
        {2, 0x40, 0, 4, nullptr, LongOrFloat::FromFloat(0.5f), "0.5"},
        {2, 0, 0, 20, nullptr, LongOrFloat::FromFloat(3.0e38f), nullptr},  // long, never cut
        {1, 0, 0, 0, "#,##0", LongOrFloat::FromLong(1234567), "1234,567"}, // extra digits go in front
        {1, 0, 0, 0, "000", LongOrFloat::FromLong(7), "007"},
        {2, 0, 0, 0, "0.00", LongOrFloat::FromFloat(2.345f), "2.35"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << "type " << c.type << " expected " << (c.expected ? c.expected : "-"));
        CDynText text = TextOfType(c.type);
        // Added to the flags and not assigned, so the type that TextOfType put into the low bits
        // stays.
        text.m_nValueFlags |= c.valueFlags;
        text.m_nDigits = static_cast<BYTE>(c.digits);
        text.m_nDecimals = static_cast<BYTE>(c.decimals);
        // A mask needs both its text and the switch; either alone would leave the plain formatting
        // in force.
        if (c.mask)
        {
            text.m_mask = c.mask;
            text.m_nTextFlags |= CDynText::kUseMask;
        }
        const CString out = Formatted(text, c.value);
        if (c.expected)
            EXPECT_EQ(out, c.expected);
        else
            EXPECT_GE(out.GetLength(), 60);
    }
}

TEST_F(DynTextTest, ADatePictureMaskShowsTheValueAsATimeThroughThePreparedCache)
{
    CDynText text;
    text.m_mask = "DD.MM.YYYY";
    text.m_nTextFlags |= CDynText::kUseMask;
    // 2001-09-09 01:46:40 universal time.
    const CString shown = Formatted(text, LongOrFloat::FromLong(1000000000));
    EXPECT_EQ(shown, "09.09.2001");
    // The first formatting prepares the mask and sets the bit. Later calls use the prepared form
    // and do not look at m_mask again.
    EXPECT_TRUE(text.m_nRuntime & CDynText::kMaskPrepared);
    EXPECT_FALSE(text.m_preparedMask.IsEmpty());
    // The cache is kept until the mask is marked stale.
    text.m_mask = "#";
    // Writing m_mask directly does not clear the bit, so the old date picture still applies. Code
    // that changes the mask has to mark the cache stale as well.
    EXPECT_EQ(Formatted(text, LongOrFloat::FromLong(1000000000)), "09.09.2001");
    // The type is long already. The call matters for its side effect: it drops the prepared mask,
    // so the next formatting reads "#" and shows 42.
    text.SetValueType(CDynText::kTypeLong);
    EXPECT_EQ(Formatted(text, LongOrFloat::FromLong(42)), "42");
}

TEST_F(DynTextTest, InPlaceEntryReadsClampsAndWrites)
{
    struct Case
    {
        int type;
        BYTE valueFlags;
        LongOrFloat lower;
        LongOrFloat upper;
        const char* typed;
        // False means that the entry is refused and the variable keeps the 7 delivered before; the
        // expected number is then ignored.
        bool written;
        double expected;
    };
    const LongOrFloat l0 = LongOrFloat::FromLong(0);
    const LongOrFloat l100 = LongOrFloat::FromLong(100);
    const LongOrFloat l1000 = LongOrFloat::FromLong(1000);
    const LongOrFloat f0 = LongOrFloat::FromFloat(0.0f);
    const LongOrFloat f10 = LongOrFloat::FromFloat(10.0f);
    // Numbers too large for the type saturate and then meet the limits, so 99999999999 ends at 100
    // and 1e300 at 10. Leading blanks and trailing letters are tolerated, but input without a
    // number writes nothing, and neither do nan and inf. With the limits reversed, 50 and 10, the
    // entry 100 is first cut to 10 and then raised to 50: the lower limit wins.
    const Case cases[] = {
        {1, 0x40, l0, l1000, "00FFH", true, 255},
        {1, 0x40, LongOrFloat::FromLong(-100), l0, "FFFFFFFFH", true, -1}, // the pattern shown for -1
        {1, 0, l0, l100, "150", true, 100},
        {1, 0, l0, l100, "-3", true, 0},
        {1, 0, l0, l100, "  42abc", true, 42},
        {1, 0, l0, l100, "letters", false, 0},
        {1, 0, l0, l100, "", false, 0},
        {1, 0, l0, l100, "99999999999", true, 100},
        {1, 0, LongOrFloat::FromLong(-50), l100, "-99999999999", true, -50},
        {1, 0, LongOrFloat::FromLong(50), LongOrFloat::FromLong(10), "100", true, 50}, // upper, then lower
        {2, 0, f0, f10, "2,5", true, 2.5},
        {2, 0, f0, f10, "2.5", true, 2.5},
        {2, 0x40, f0, f10, "2,5", true, 2.5},
        {2, 0, f0, f10, "1e300", true, 10},
        {2, 0, f0, f10, "-1e300", true, 0},
        {2, 0, f0, f10, "nan", false, 0},
        {2, 0, f0, f10, "inf", false, 0},
        {2, 0, f0, f10, "x", false, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.typed);
        auto variable = MakeVariable(c.type == 2 ? kValueFloat : kValueLong);
        // A known value to start from. 7 is not an expected result of any accepted entry, so a
        // write and a refusal can be told apart.
        Deliver(*variable, 7);
        if (c.type == 2)
            korvo::test::DeliverFloat(*variable, 7.0f);
        CDynText text = TextOfType(c.type);
        text.m_nValueFlags |= c.valueFlags;
        // Set after the type, because switching to float converts the limits from long. Float
        // limits stored earlier would have their bits taken for a long.
        text.m_lower = c.lower;
        text.m_upper = c.upper;
        text.SetVar(1, variable.get());
        EditField field;
        field.edit.SetWindowText(c.typed);
        text.ApplyInPlaceEdit(&field.edit);
        // Widening to double lets one comparison serve both types, and the numbers used here are
        // exact in it.
        const double now = c.type == 2 ? variable->GetFloat() : variable->GetLong();
        if (c.written)
            EXPECT_EQ(now, c.expected);
        else
            EXPECT_EQ(now, 7.0);
    }
}

TEST_F(DynTextTest, InPlaceEntryStartsWithTheShownValueSelected)
{
    struct Case
    {
        int type;
        BYTE valueFlags;
        int digits;
        int decimals;
        LongOrFloat value;
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {1, 0, 3, 0, LongOrFloat::FromLong(-5), nullptr, "-005"},
        {1, 0x40, 4, 0, LongOrFloat::FromLong(255), nullptr, "00FFH"},
        {2, 0, 0, 2, LongOrFloat::FromFloat(1.5f), nullptr, "1.50"},
        {2, 0x40, 0, 3, LongOrFloat::FromFloat(1.5f), nullptr, "1.5"},
        {3, 0, 0, 0, {}, "Pump on", "Pump on"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.expected);
        CDynText text = TextOfType(c.type);
        text.m_nValueFlags |= c.valueFlags;
        text.m_nDigits = static_cast<BYTE>(c.digits);
        text.m_nDecimals = static_cast<BYTE>(c.decimals);
        // The mask is not used for entry.
        text.m_mask = "\"x\"#";
        text.m_nTextFlags |= c.type == 3 ? 0 : CDynText::kUseMask;
        text.m_value = c.value;
        if (c.text)
            text.m_text = c.text;
        EditField field;
        text.InitInPlaceEdit(&field.edit);
        EXPECT_EQ(field.Text(), c.expected);
        // Positions of -1 make sure that the 0 checked below comes from the field. A selection
        // from 0 to the full length lets the first key typed replace the old value.
        int start = -1;
        int end = -1;
        field.edit.GetSel(start, end);
        EXPECT_EQ(start, 0);
        EXPECT_EQ(end, CString(c.expected).GetLength());
    }
}

TEST_F(DynTextTest, EntryWithoutAValueVariableKeepsOnlyTheShownValue)
{
    CDynText text;
    EditField field;
    field.edit.SetWindowText("250");
    text.ApplyInPlaceEdit(&field.edit);
    // Without a variable to write to, the entry still passes the default limits of 0 and 100, so
    // 250 is kept as 100 in the text itself.
    EXPECT_EQ(text.m_value.Long(), 100);
    // Both entry calls must put up with a null field; reaching the next line is the check.
    text.ApplyInPlaceEdit(nullptr);
    text.InitInPlaceEdit(nullptr);
    ObjectApplication application;
    text.m_nFont = static_cast<WORD>(application.AddFont("Arial", -12));
    // The same pointer is expected, not just an equal font: the application's font table supplies
    // it, and the entry field uses the font the text is drawn with.
    EXPECT_EQ(text.GetEditFont(), GetAppFont(text.m_nFont));
    EXPECT_NE(text.GetEditFont(), nullptr);
}

TEST_F(DynTextTest, TextEntryGivesTheVariableItsText)
{
    auto variable = MakeVariable(kValueText);
    CDynText text = TextOfType(CDynText::kTypeText);
    text.SetVar(1, variable.get());
    EditField field;
    field.edit.SetWindowText("open valve");
    // For the text type the typed string goes to the variable as it is, with no number parsing on
    // the way.
    text.ApplyInPlaceEdit(&field.edit);
    EXPECT_EQ(variable->GetValueText(), "open valve");
}

TEST_F(DynTextTest, RefreshReportsChangesOfEveryNumericSource)
{
    auto variable = MakeVariable();
    // This is limit 2, which format 8 shows near the end of the test. It is stored as a long there
    // but read as a float.
    variable->Hi.SetLong(80);
    CDynText text;
    text.SetVar(1, variable.get());
    // The value: a new one once, then nothing.
    Deliver(*variable, 12);
    // Refresh reports whether what is shown has changed, so the caller repaints only when needed.
    // The second call with the same value must say no, or the page would repaint on each pass.
    EXPECT_TRUE(text.Refresh());
    EXPECT_EQ(text.m_value.Long(), 12);
    EXPECT_FALSE(text.Refresh());
    // The state.
    text.SetValueFormat(0, CDynText::kFormatState);
    EXPECT_TRUE(text.Refresh());
    // The shown number goes from 12 to 0, because the state of a good variable is 0. After a
    // delivery with quality 0x00 it becomes 2, not valid.
    EXPECT_EQ(text.m_value.Long(), 0);
    Deliver(*variable, 12, 0x00);
    EXPECT_TRUE(text.Refresh());
    EXPECT_EQ(text.m_value.Long(), 2);
    // The time stamp and the quality (low 16 bits).
    text.SetValueFormat(0, CDynText::kFormatTime);
    EXPECT_TRUE(text.Refresh());
    EXPECT_EQ(text.m_value.Long(), 1000);
    text.SetValueFormat(0, CDynText::kFormatQuality);
    Deliver(*variable, 12, CPMaker::kQualityGood);
    EXPECT_TRUE(text.Refresh());
    EXPECT_EQ(text.m_value.Long(), 0xC0);
    // Limit 2 (format 8) as a float.
    text.SetValueFormat(0, 8);
    // The switch to float converts the shown quality 0xC0 to 192.0, so the 80.0 read next still
    // counts as a change.
    text.SetValueType(CDynText::kTypeFloat);
    EXPECT_TRUE(text.Refresh());
    EXPECT_EQ(text.m_value.Float(), 80.0f);
    EXPECT_FALSE(text.Refresh());
    // A range end has no run-time source.
    text.SetValueFormat(0, CDynText::kFormatShowMax);
    // The text keeps its last number. Range ends are taken over at run start instead, as
    // RunStartFixesWhatCannotChange checks.
    EXPECT_FALSE(text.Refresh());
}

TEST_F(DynTextTest, AFloatThatIsNoNumberRepaintsOnce)
{
    auto variable = MakeVariable(kValueFloat);
    CDynText text = TextOfType(CDynText::kTypeFloat);
    text.SetVar(1, variable.get());
    // NaN differs from everything, itself included, so a plain comparison of old and new value
    // would ask for a repaint on each refresh. One repaint is wanted, then silence.
    DeliverFloat(*variable, std::numeric_limits<float>::quiet_NaN());
    EXPECT_TRUE(text.Refresh());
    EXPECT_FALSE(text.Refresh());
    EXPECT_FALSE(text.Refresh());
}

TEST_F(DynTextTest, TextFormsOfStateTimeQualityAndValue)
{
    auto variable = MakeVariable(kValueLong);
    // State: a variable good from the start shows "OK" at once.
    CDynText state = TextOfType(CDynText::kTypeText, CDynText::kFormatState);
    state.SetVar(1, variable.get());
    Deliver(*variable, 3);
    // The text starts empty, so the first refresh must report a change even though a good state
    // has the number 0, which equals the initial value.
    EXPECT_TRUE(state.Refresh());
    EXPECT_EQ(state.m_text, "OK");
    EXPECT_FALSE(state.Refresh());
    Deliver(*variable, 3, 0x00);
    EXPECT_TRUE(state.Refresh());
    EXPECT_EQ(state.m_text, "Not valid");

    // Time: after run start a variable that never had a value shows "- - -"; then the
    // short date and the 24-hour time.
    BuildLocaleFormats();
    auto fresh = MakeVariable(kValueLong);
    CDynText time = TextOfType(CDynText::kTypeText, CDynText::kFormatTime);
    time.SetVar(1, fresh.get());
    // Run start for a variable without any delivery. The time can still change, so the text stays
    // dynamic and the first refresh puts in the placeholder.
    time.ResetRuntimeState(nullptr);
    EXPECT_TRUE(time.IsDynamic());
    EXPECT_TRUE(time.Refresh());
    EXPECT_EQ(time.m_text, "- - -");
    EXPECT_FALSE(time.Refresh());
    Deliver(*fresh, 1, CPMaker::kQualityGood);
    // Set after the delivery, which brings a time stamp of its own. In the other order the
    // expected date would be overwritten.
    fresh->SetValueTime(1000000000);
    EXPECT_TRUE(time.Refresh());
    EXPECT_EQ(time.m_text, "9/9/2001 01:46:40");

    // Quality as its phrase.
    CDynText quality = TextOfType(CDynText::kTypeText, CDynText::kFormatQuality);
    quality.SetVar(1, variable.get());
    Deliver(*variable, 3, CPMaker::kQualityGood);
    EXPECT_TRUE(quality.Refresh());
    // Compared with the variable class's own phrase, so the test does not depend on its wording.
    EXPECT_EQ(quality.m_text, CPMaker::FormatQuality(CPMaker::kQualityGood));

    // The value text of a text variable, byte for byte.
    auto words = MakeVariable(kValueText);
    CDynText value = TextOfType(CDynText::kTypeText);
    value.SetVar(1, words.get());
    // Despite its name, the call leaves the given string as the variable's value text.
    words->ClearValue("running");
    EXPECT_TRUE(value.Refresh());
    EXPECT_EQ(value.m_text, "running");
    EXPECT_FALSE(value.Refresh());

    // A format without a text source empties a shown text once.
    CDynText other = TextOfType(CDynText::kTypeText, CDynText::kFormatName);
    other.SetVar(1, variable.get());
    // Put in by hand to give Refresh something to empty. Once it is empty there is no further
    // change to report.
    other.m_text = "left over";
    EXPECT_TRUE(other.Refresh());
    EXPECT_TRUE(other.m_text.IsEmpty());
    EXPECT_FALSE(other.Refresh());
}

TEST_F(DynTextTest, RunStartFixesWhatCannotChange)
{
    auto variable = MakeVariable(kValueFloat);
    variable->SetText(kPMakerName, "Boiler");
    variable->SetText(kTextComment, "Boiler temperature");
    variable->SetText(kPhysicalUnit, "degC");
    variable->MaxShow.SetFloat(250.0f);
    variable->MinShow.SetFloat(-20.0f);
    variable->ValidMax.SetFloat(300.0f);
    variable->ValidMin.SetFloat(-40.0f);
    variable->MaxEngineer.SetFloat(400.5f);
    variable->MinEngineer.SetFloat(-50.0f);
    variable->Hi.SetFloat(90.0f);
    // Called when the limits are in place. Limit 2 is a plain constant here, so format 8 becomes
    // static, whereas a limit that names a variable stays dynamic, as the next test shows.
    variable->BuildConstantMask();
    struct Case
    {
        int format;
        int type;
        bool staysDynamic;
        double value;
        const char* text;
    };
    // Formats 0, 1, 2 and 13 depend on live data and stay dynamic, and the two text rows among
    // them are emptied. The others take their value from the variable's fixed settings once and
    // become static. The -1 is a filler, since rows with a text do not look at the number.
    const Case cases[] = {
        {0, 2, true, 0, nullptr},       {1, 1, true, 0, nullptr},
        {2, 3, true, -1, ""},           {13, 3, true, -1, ""},
        {3, 2, false, 250.0, nullptr},  {4, 1, false, -19, nullptr}, // -20 + 0.49 cut toward zero
        {11, 2, false, 300.0, nullptr}, {12, 2, false, -40.0, nullptr},
        {17, 1, false, 400, nullptr},                                 // ConstToLong adds 0.49 and cuts
        {18, 2, false, -50.0, nullptr}, {8, 2, false, 90.0, nullptr}, // limit 2, a constant
        {14, 3, false, 0, "Boiler"},    {15, 3, false, 0, "Boiler temperature"},
        {16, 3, false, 0, "degC"},      {14, 1, false, 0, nullptr}, // a number type of a text format stores 0
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "format " << c.format << " type " << c.type);
        CDynText text;
        // Format and type are written directly. SetValueFormat would correct the type, and the row
        // that pairs format 14 with a number type could not be set up.
        text.m_nFormat = static_cast<BYTE>(c.format);
        // The type sits in the two lowest bits: 0x19 without them is 0x18, and type 2 makes it
        // 0x1A. The zoom flags are kept.
        text.m_nValueFlags = static_cast<BYTE>((text.m_nValueFlags & ~3) | c.type);
        // Leftovers that match no expected result, so a value that run start failed to replace
        // would be noticed.
        text.m_value = LongOrFloat::FromLong(1234);
        text.m_text = "old";
        text.SetVar(1, variable.get());
        text.ResetRuntimeState(nullptr);
        EXPECT_EQ(text.IsDynamic(), c.staysDynamic ? TRUE : FALSE);
        if (c.text)
        {
            EXPECT_EQ(text.m_text, c.text);
        }
        else if (c.format > 1)
        {
            EXPECT_EQ(c.type == 2 ? text.m_value.Float() : text.m_value.Long(), c.value);
        }
        if (!c.staysDynamic)
        {
            // A static text reports nothing and is not operable until its cache is stale.
            EXPECT_FALSE(text.Refresh());
            // Even with the operable flag set, a static text refuses operation. InvalidateCache
            // makes it dynamic again, and then the flag counts.
            text.m_nValueFlags |= CDynText::kOperable;
            EXPECT_FALSE(text.IsOperable());
            text.InvalidateCache();
            EXPECT_TRUE(text.IsOperable());
        }
    }
}

TEST_F(DynTextTest, AReferencedLimitFollowsItsVariable)
{
    auto variable = MakeVariable(kValueLong);
    auto limit = MakeVariable(kValueLong);
    variable->SetText(kHihiName, "MaxPressure"); // limit 3: format 7
    // The limit's variable name has to be set before this call, so that the limit is not taken for
    // a constant and run start leaves the text dynamic.
    variable->BuildConstantMask();
    // Connects the variable behind the named limit. From here on, format 7 reads its value and its
    // state from there and not from the variable in slot 1.
    variable->SetParameterVariable(CPMaker::kParamHiHi, limit.get());
    Deliver(*limit, 55);
    CDynText text;
    text.SetValueFormat(0, 7);
    text.SetVar(1, variable.get());
    text.ResetRuntimeState(nullptr);
    EXPECT_TRUE(text.IsDynamic());
    EXPECT_TRUE(text.Refresh());
    EXPECT_EQ(text.m_value.Long(), 55);
    Deliver(*limit, 56);
    EXPECT_TRUE(text.Refresh());
    EXPECT_EQ(text.m_value.Long(), 56);
    // Its state is the referenced variable's; a constant limit is always good.
    EXPECT_EQ(text.GetValueState(), 0);
    // Only the referenced variable turns bad, and the state of the text follows it to 2.
    Deliver(*limit, 56, 0x00);
    EXPECT_EQ(text.GetValueState(), 2);
    text.SetValueFormat(0, 8);
    EXPECT_EQ(text.GetValueState(), 0);
    text.SetValueFormat(0, CDynText::kFormatValue);
    Deliver(*variable, 1, 0x00);
    EXPECT_EQ(text.GetValueState(), 2);
    text.SetValueFormat(0, CDynText::kFormatName);
    // The variable still has the bad quality delivered above, but its name does not depend on the
    // quality, so the state is 0.
    EXPECT_EQ(text.GetValueState(), 0);
    // An unbound value variable is not valid.
    CDynText unbound;
    // A missing variable gives the state 2 for the value format, yet Refresh has no source to read
    // and reports no change.
    EXPECT_EQ(unbound.GetValueState(), 2);
    EXPECT_FALSE(unbound.Refresh());
}

TEST_F(DynTextTest, TheEnableVariableAllowsEntryOnlyForTheValueFormat)
{
    auto enable = MakeVariable(kValueLong);
    auto enableFloat = MakeVariable(kValueFloat);
    struct Case
    {
        bool bound;
        bool floatEnable;
        float value;
        WORD quality;
        int format;
        BOOL enabled;
    };
    // Without an enable variable entry is allowed in any format. With one, three things must hold:
    // format 0, good quality and a value other than zero. The 0.5 row guards the float path, since
    // converting to long first would cut it to 0 and lock the field.
    const Case cases[] = {
        {false, false, 0, 0xC0, 0, TRUE},  {false, false, 0, 0xC0, 5, TRUE}, // no enable variable
        {true, false, 1, 0xC0, 0, TRUE},   {true, false, 0, 0xC0, 0, FALSE},
        {true, false, 1, 0x00, 0, FALSE},  {true, false, 1, 0xC0, 5, FALSE}, // another format
        {true, true, 0.5f, 0xC0, 0, TRUE}, {true, true, 0.0f, 0xC0, 0, FALSE},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.bound << c.floatEnable << " " << c.value << " " << c.format);
        CDynText text;
        text.m_nFormat = static_cast<BYTE>(c.format);
        if (c.bound)
        {
            if (c.floatEnable)
            {
                DeliverFloat(*enableFloat, c.value, c.quality);
                // Slot 0 is the enable variable. Slot 1 stays empty, so the result cannot come
                // from the value.
                text.SetVar(0, enableFloat.get());
            }
            else
            {
                Deliver(*enable, static_cast<LONG>(c.value), c.quality);
                text.SetVar(0, enable.get());
            }
        }
        EXPECT_EQ(text.IsEnabled(), c.enabled);
    }
}

TEST_F(DynTextTest, FormatAndTypeSwitches)
{
    // Text value of format 0 to format 17: float.
    CDynText text = TextOfType(CDynText::kTypeText);
    text.m_text = "x";
    // Format 17 has no text form, so the text type gives way to float and the old text is dropped.
    text.SetValueFormat(0, CDynText::kFormatPhysicalMax);
    EXPECT_EQ(text.GetValueType(), CDynText::kTypeFloat);
    EXPECT_TRUE(text.m_text.IsEmpty());
    // Long of format 0 to format 14: text, numbers cleared.
    CDynText number;
    number.m_nDigits = 5;
    number.m_nDecimals = 3;
    number.m_nValueFlags |= CDynText::kHexOrGeneral;
    number.m_nTextFlags |= CDynText::kUseMask;
    number.m_value = LongOrFloat::FromLong(9);
    number.SetValueFormat(0, CDynText::kFormatName);
    EXPECT_EQ(number.GetValueType(), CDynText::kTypeText);
    // The raw bits are compared, because all zeros mean zero whether they are read as long or as
    // float.
    EXPECT_EQ(number.m_upper.bits, 0u);
    EXPECT_EQ(number.m_lower.bits, 0u);
    EXPECT_EQ(number.m_value.bits, 0u);
    EXPECT_EQ(number.m_nDigits, 0);
    EXPECT_EQ(number.m_nDecimals, 0);
    EXPECT_FALSE(number.m_nValueFlags & CDynText::kHexOrGeneral);
    EXPECT_FALSE(number.m_nTextFlags & CDynText::kUseMask);
    // Formats that allow both keep the type; out of range is refused.
    CDynText same;
    same.SetValueFormat(0, CDynText::kFormatQuality);
    EXPECT_EQ(same.GetValueType(), CDynText::kTypeLong);
    // A format number past the end leaves the earlier format in place; it is neither clamped nor
    // reset to 0.
    same.SetValueFormat(0, 19);
    EXPECT_EQ(same.GetValueFormat(0), CDynText::kFormatQuality);
    // Long to float converts the limits and value; float to long saturates.
    CDynText convert;
    convert.m_value = LongOrFloat::FromLong(-7);
    // The switch converts numbers and does not reinterpret bits: 100 becomes 100.0 and -7 becomes
    // -7.0.
    convert.SetValueType(CDynText::kTypeFloat);
    EXPECT_EQ(convert.m_upper.Float(), 100.0f);
    EXPECT_EQ(convert.m_value.Float(), -7.0f);
    // 1e20 does not fit a long and has to stop at the largest one, 2147483647. A plain cast would
    // be undefined here.
    convert.m_upper = LongOrFloat::FromFloat(1e20f);
    convert.SetValueType(CDynText::kTypeLong);
    EXPECT_EQ(convert.m_upper.Long(), 2147483647);
    EXPECT_EQ(convert.m_value.Long(), -7);
    // What each format allows.
    for (int format = 0; format < CDynText::kFormatCount; ++format)
    {
        SCOPED_TRACE(format);
        CDynText probe;
        probe.m_nFormat = static_cast<BYTE>(format);
        // Formats 0 to 2 and 13 allow both kinds, 14 to 16 text only, and 3 to 12 and from 17 on
        // numbers only. These two conditions decide when SetValueFormat has to change the type.
        const bool text = format <= 2 || (format >= 13 && format <= 16);
        const bool numeric = format <= 13 || format >= 17;
        EXPECT_EQ(probe.AllowsTextValue(), text ? TRUE : FALSE);
        EXPECT_EQ(probe.AllowsNumericValue(), numeric ? TRUE : FALSE);
    }
}

TEST_F(DynTextTest, PressAndHitAndValueTexts)
{
    CDynText text;
    text.SetRect(RECT{10, 10, 50, 30});
    // The right and bottom edges belong to the object: 50 hits, 51 does not. The call also records
    // the press, and a miss clears it.
    EXPECT_TRUE(text.MouseHit(50, 30));
    EXPECT_TRUE(text.IsPressed());
    EXPECT_FALSE(text.MouseHit(51, 30));
    EXPECT_FALSE(text.IsPressed());
    // The point lies outside the rectangle, yet the press is set: OnClick and OnRelease do not
    // test the position.
    text.OnClick(0, 0);
    EXPECT_TRUE(text.IsPressed());
    text.OnRelease(0, 0);
    EXPECT_FALSE(text.IsPressed());

    auto variable = MakeVariable(kValueLong);
    text.m_nDigits = 4;
    CString out;
    Deliver(*variable, 42);
    text.GetValueText(variable.get(), out);
    EXPECT_EQ(out, "0042");
    Deliver(*variable, 42, 0x00);
    // The string still holds 0042 from the call before, so this shows that a bad quality clears
    // the output and does not just leave it alone. The same goes for the null variable below.
    text.GetValueText(variable.get(), out);
    EXPECT_TRUE(out.IsEmpty());
    text.GetValueText(nullptr, out);
    EXPECT_TRUE(out.IsEmpty());
    auto words = MakeVariable(kValueText);
    words->ClearValue("on");
    Deliver(*words, 0);
    // Set once more after the delivery, so the text read is certain, while the delivery gives the
    // variable its good quality.
    words->ClearValue("on");
    CDynText wordText = TextOfType(CDynText::kTypeText);
    wordText.GetValueText(words.get(), out);
    EXPECT_EQ(out, "on");
}

TEST_F(DynTextTest, CopiesKeepTheirOwnVariablesAndStartDynamic)
{
    auto variable = MakeVariable();
    CDynText source;
    source.SetVarName(0, "Enable");
    source.SetVarName(1, "Level");
    source.SetVar(1, variable.get());
    source.m_nFormat = 13;
    source.m_mask = "##";
    source.m_text = "t";
    source.m_value = LongOrFloat::FromLong(5);
    source.m_nRuntime = CDynText::kPressed | CDynText::kMaskPrepared;
    source.SetRect(RECT{1, 2, 30, 40});
    // Clone hands over a new object through a base pointer. The caller owns it and needs the cast
    // to reach the members of the dynamic text.
    std::unique_ptr<CKisRect> clone(source.Clone());
    auto* copy = dynamic_cast<CDynText*>(clone.get());
    ASSERT_NE(copy, nullptr);
    // Names are copied but bindings are not, so the copy has to be bound anew before it shows live
    // values.
    EXPECT_EQ(copy->GetVar(1), nullptr);
    EXPECT_STREQ(copy->GetVarName(1), "Level");
    // Press and prepared mask belong to the source. The copy starts with the runtime bits of a new
    // text and prepares its mask itself.
    EXPECT_EQ(copy->m_nRuntime, 2);
    EXPECT_EQ(copy->m_nFormat, 13);
    EXPECT_EQ(copy->m_value.Long(), 5);
    EXPECT_EQ(copy->m_rect.right, 30);
    CDynText target;
    auto other = MakeVariable();
    target.SetVar(1, other.get());
    target.CopyFrom(&source);
    // CopyFrom takes over the settings and the rectangle but leaves the target's own binding
    // alone.
    EXPECT_EQ(target.GetVar(1), other.get());
    EXPECT_EQ(target.m_mask, "##");
    EXPECT_EQ(target.m_rect.bottom, 40);
}

TEST_F(DynTextTest, TheFontFollowsTheZoomAndAContainerWithoutSizeKeepsIt)
{
    ObjectApplication application;
    const int font = application.AddFont("Arial", -10);
    CDynText text;
    text.m_nFont = static_cast<WORD>(font);
    text.m_nFontHeight = -10;
    text.m_nFontWidth = 4;
    text.SetRect(RECT{0, 0, 40, 20});
    const DESIGNRECT design{0, 0, 100, 100};
    // Defaults: follows the zoom by the height.
    text.Layout(design, RECT{0, 0, 150, 200});
    // The height grows from 100 to 200, a factor of 2, so -10 becomes -20 and the width 4 becomes
    // 8.
    EXPECT_EQ(GetAppLogFont(text.m_nFont)->lfHeight, -20);
    EXPECT_EQ(GetAppLogFont(text.m_nFont)->lfWidth, 8);
    // Layout has put the id of the zoomed font into m_nFont, so the original id is set again
    // before the next case.
    text.m_nFont = static_cast<WORD>(font);
    text.m_nValueFlags &= static_cast<BYTE>(~CDynText::kZoomByHeight);
    text.Layout(design, RECT{0, 0, 150, 200});
    // Now the width decides: 150 over 100 is 1.5, which turns -10 into -15.
    EXPECT_EQ(GetAppLogFont(text.m_nFont)->lfHeight, -15);
    text.m_nFont = static_cast<WORD>(font);
    // A design height of 0 leaves no factor for that direction. The font is then kept, although
    // the width alone would give one.
    text.Layout(DESIGNRECT{0, 0, 100, 0}, RECT{0, 0, 150, 200});
    EXPECT_EQ(text.m_nFont, font);
    text.m_nValueFlags &= static_cast<BYTE>(~CDynText::kFontFollowsZoom);
    text.Layout(design, RECT{0, 0, 300, 300});
    EXPECT_EQ(text.m_nFont, font);
}

namespace
{
// A text of the given version: value flags and text flags as given, decimals 3, digits 4,
// limits -2 (0xFFFE in 16 bits) and 50, font as given, mask "0.0", format 13.
Bytes TextOfVersion(int version, BYTE valueFlags, WORD font, unsigned lowerBits = 0x0000FFFE)
{
    ArchiveBytes bytes;
    BaseOfVersion(bytes, version, "Level");
    // Later than version 250 both names are stored as a list. Before that there is just the one
    // name in the base part, and it belongs to the value variable.
    if (version > 250)
        bytes.Count(2).Str("Enable").Str("Level");
    // Each colour shares 32 bits with a flag byte on top: value flags with the text colour, text
    // flags with the background. 0x1A is the centred 0x0A plus 0x10, the mask switch.
    bytes.U32(0x0000FF | (static_cast<unsigned>(valueFlags) << 24)).U32(0x00FF00 | (0x1Au << 24));
    // Before version 317 decimals and digits took 16 bits. The high byte is filled on purpose, so
    // a reader must keep the low one: 0x0103 gives 3 and 0x0204 gives 4.
    if (version >= 317)
        bytes.U8(3);
    else
        bytes.U16(0x0103);
    bytes.U16(12).U16(0);
    if (version >= 317)
        bytes.U8(4);
    else
        bytes.U16(0x0204);
    bytes.U32(lowerBits).U32(50).U16(font);
    // The id 0xFFFF announces that a font description follows in the record itself instead of a
    // reference to the font table.
    if (font == 0xFFFF)
        FontRecord(bytes, version >= 250);
    if (version >= 315)
        bytes.Str("0.0");
    if (version >= 317)
        bytes.U8(13);
    return bytes.Get();
}
} // namespace

TEST_F(DynTextTest, StoredFormOfTheNewestLayout)
{
    CDynText text;
    // All three runtime bits are set, but the expected bytes have no place for them: they are not
    // part of the stored form.
    text.m_nRuntime = 7;
    ArchiveBytes golden;
    // The order of these calls is the file layout. The first packed word is the black text colour
    // under the flags 0x19, the second the white background under 0x0A.
    const Bytes expected = DefaultBase(golden)
                               .Count(2)
                               .Str("")
                               .Str("")
                               .U32(0x19000000)
                               .U32(0x0AFFFFFF)
                               .U8(0)   // decimals
                               .U16(10) // font height
                               .U16(0)  // font width
                               .U8(0)   // digits
                               .U32(0)  // lower limit
                               .U32(100)
                               .U16(0) // font id
                               .Str("")
                               .U8(0) // format
                               .Get();
    EXPECT_EQ(korvo::test::StoredBytes(text), expected);

    CDynText changed;
    changed.SetVarName(0, "Enable");
    changed.SetVarName(1, "Level");
    changed.m_textColor = RGB(1, 2, 3);
    changed.m_bkColor = RGB(4, 5, 6);
    // 0x6A has the type bits of float, 2, so the limits below are stored as float patterns.
    // Decimals, digits and format are at values that loading must not cut.
    changed.m_nValueFlags = 0x6A;
    changed.m_nTextFlags = 0x16;
    changed.m_nDecimals = 20;
    changed.m_nDigits = 32;
    changed.m_nFont = 7;
    changed.m_mask = "#,##0";
    changed.m_nFormat = 18;
    changed.m_lower = LongOrFloat::FromFloat(-1.5f);
    changed.m_upper = LongOrFloat::FromFloat(1.5f);
    CDynText back;
    korvo::test::LoadBytes(back, korvo::test::StoredBytes(changed));
    // Storing the loaded text again and comparing the bytes covers all stored fields at once,
    // without a check for each.
    EXPECT_EQ(korvo::test::StoredBytes(back), korvo::test::StoredBytes(changed));
    EXPECT_EQ(back.m_nRuntime, 2);
}

TEST_F(DynTextTest, OlderLayoutsReadAsTheirVersionSays)
{
    struct Case
    {
        int version;
        WORD font;
        bool names;
        bool mask;
        int format;
    };
    // The versions sit on both sides of each layout change: 317 and 316 for the format and the
    // narrow numbers, 315 and 314 for the mask, 251 and 250 for the names.
    const Case cases[] = {
        {338, 3, true, true, 13},       {317, 0xFFFF, true, true, 13},  {316, 3, true, true, 0},
        {315, 3, true, true, 0},        {314, 3, true, false, 0},       {251, 3, true, false, 0},
        {250, 0xFFFF, false, false, 0}, {249, 0xFFFF, false, false, 0}, {249, 3, false, false, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "version " << c.version << " font " << c.font);
        korvo::test::RecordingDocument document;
        GraphicObjectLinks links;
        links.document = &document;
        // The links must be in force while the text loads, because a font stored in the record is
        // handed to the document. The scope ends with each round, so the next starts with its own
        // document.
        const CScopedGraphicObjectLinks scope(links);
        // The record carries no version number that the text could read, so the reader depends on
        // this setting matching the layout built above.
        SetProjectFileVersion(c.version);
        CDynText text;
        ASSERT_NO_THROW(korvo::test::LoadBytes(text, TextOfVersion(c.version, 0x29, c.font)));
        EXPECT_STREQ(text.GetVarName(1), "Level");
        EXPECT_STREQ(text.GetVarName(0), c.names ? "Enable" : "");
        EXPECT_EQ(text.m_textColor, 0x0000FFu);
        EXPECT_EQ(text.m_bkColor, 0x00FF00u);
        EXPECT_EQ(text.m_nValueFlags, 0x29);
        EXPECT_EQ(text.m_nDecimals, 3);
        EXPECT_EQ(text.m_nDigits, 4);
        EXPECT_EQ(text.m_nFontHeight, 12);
        // The flags 0x29 name a long, so the limit is taken as stored and 0xFFFE stays 65534. Sign
        // extension belongs to records without a type, tested next.
        EXPECT_EQ(text.m_lower.bits, 0xFFFEu);
        EXPECT_EQ(text.m_upper.Long(), 50);
        EXPECT_EQ(text.m_mask, c.mask ? "0.0" : "");
        // The stored flags have the mask switch on in every version. A layout without a mask must
        // turn it off, or the text would be formatted through an empty mask.
        EXPECT_EQ((text.m_nTextFlags & CDynText::kUseMask) != 0, c.mask);
        EXPECT_EQ(text.m_nFormat, c.format);
        if (c.font == 0xFFFF)
        {
            ASSERT_EQ(document.fonts.size(), 1u);
            // The number comes from the recording document, which got the font from the record. It
            // replaces the 0xFFFF marker.
            EXPECT_EQ(text.m_nFont, 40);
            EXPECT_EQ(document.fonts[0].lfHeight, -16);
            EXPECT_EQ(document.fonts[0].lfWeight, 700);
            EXPECT_STREQ(document.fonts[0].lfFaceName, "Arial");
        }
        else
        {
            EXPECT_EQ(text.m_nFont, 3);
        }
    }
}

TEST_F(DynTextTest, AValueTypeOfZeroBecomesLongWithSignExtendedLimits)
{
    SetProjectFileVersion(300);
    CDynText text;
    // 0x08 leaves both type bits clear. Only the low half of such a limit counts: 0x1234FFFE gives
    // 0xFFFE, read as the signed 16-bit number -2.
    korvo::test::LoadBytes(text, TextOfVersion(300, 0x08, 3, 0x1234FFFE));
    EXPECT_EQ(text.GetValueType(), CDynText::kTypeLong);
    EXPECT_EQ(text.m_lower.Long(), -2);
    EXPECT_EQ(text.m_upper.Long(), 50);
}

TEST_F(DynTextTest, NumbersReadBeyondTheirRangeAndDamagedRecords)
{
    // Decimals 200, digits 99, format 40, a mask of 600 two-byte characters.
    std::string longMask;
    for (int i = 0; i < 300; ++i)
        longMask += "\xC3\xA9";
    // The record is well formed and only its numbers are too large, so it has to load with
    // corrections and not fail.
    ArchiveBytes bytes;
    DefaultBase(bytes).Count(2).Str("").Str("").U32(0x19000000).U32(0x0A000000).U8(200).U16(10).U16(0).U8(99);
    bytes.U32(0).U32(100).U16(0).Str(longMask).U8(40);
    CDynText text;
    korvo::test::LoadBytes(text, bytes.Get());
    EXPECT_EQ(text.m_nDecimals, 20);
    EXPECT_EQ(text.m_nDigits, 32);
    // Unlike decimals and digits, which are held at their maximum, an unknown format falls back to
    // 0.
    EXPECT_EQ(text.m_nFormat, 0);
    // The mask has 300 pairs of bytes, 600 in all. The cut at 512 bytes falls after 256 whole
    // pairs, so no character is split.
    EXPECT_EQ(text.m_mask.GetLength(), 512);

    // Three names, a mask that is not UTF-8: archive errors, the text is left alone.
    for (int damage = 0; damage < 2; ++damage)
    {
        SCOPED_TRACE(damage);
        ArchiveBytes bad;
        DefaultBase(bad).Count(damage == 0 ? 3 : 2).Str("a").Str("b");
        // The third name is really written, so everything after it stays in step and just the
        // count is at fault.
        if (damage == 0)
            bad.Str("c");
        bad.U32(0x19000000).U32(0x0A000000).U8(0).U16(10).U16(0).U8(0).U32(0).U32(100).U16(0);
        bad.Str(damage == 1 ? "\xFF\xFE" : "").U8(0);
        CDynText victim;
        // The damaged mask comes near the end of the record, long after the names. That this name
        // survives shows that a failed load has not half overwritten the object.
        victim.SetVarName(1, "kept");
        EXPECT_THROW(korvo::test::LoadBytes(victim, bad.Get()), CArchiveException);
        EXPECT_STREQ(victim.GetVarName(1), "kept");
    }
}

TEST_F(DynTextTest, DrawsOneLineAnchoredOpaqueOrTransparentWithTheOverlay)
{
    ObjectApplication application;
    const WORD font = static_cast<WORD>(application.AddFont("Arial", -14));
    // Navy differs from both colours of the texts, so untouched pixels can be counted as well.
    korvo::test::Canvas canvas(360, 120, RGB(0, 0, 128));
    CDC& dc = canvas.dc;
    auto make = [&](BYTE textFlags, BYTE valueFlags, LONG value) {
        CDynText text;
        text.m_nFont = font;
        text.m_nTextFlags = textFlags;
        text.m_nValueFlags = valueFlags;
        text.m_value = LongOrFloat::FromLong(value);
        text.m_textColor = RGB(255, 0, 0);
        text.m_bkColor = RGB(255, 255, 0);
        text.SetRect(RECT{0, 0, 100, 30});
        return text;
    };
    // Left/top opaque, right/bottom opaque, centred transparent, one without a font, one not valid.
    CDynText left = make(0x00, 0x19, 1);
    CDynText right = make(0x05, 0x19, 22);
    // 0x1D is the usual 0x19 plus 0x04, no background.
    CDynText centred = make(0x0A, 0x1D, 333);
    CDynText noFont = make(0x0A, 0x19, 4);
    // An id with no font behind it.
    noFont.m_nFont = 0xFFF0;
    CDynText invalid = make(0x0A, 0x19, 5);
    // Set directly, since no variable is bound that could turn bad. It makes Draw lay the overlay
    // over the text.
    invalid.m_nValidity = 0x80;
    // Each text is 100 by 30 pixels and the places are 120 apart, so a count over one rectangle
    // does not catch its neighbour.
    const POINT places[] = {{10, 10}, {130, 10}, {250, 10}, {10, 70}, {130, 70}};
    CDynText* texts[] = {&left, &right, &centred, &noFont, &invalid};
    for (int i = 0; i < 5; ++i)
        texts[i]->Draw(&dc, &places[i], nullptr, 1.0f);
    const std::string folder = korvo::test::NewTestFolder();
    ASSERT_TRUE(SaveBitmapToPng(canvas.bitmap, (folder + "/dyntexts.png").c_str()));
    // The copy for looking at is optional: it is saved only where the environment names a folder,
    // and the test does not depend on it.
    if (const char* keep = std::getenv("KORVO_SCREENSHOT_DIR"))
        SaveBitmapToPng(canvas.bitmap, (std::string(keep) + "/dyntexts.png").c_str());

    const std::vector<BYTE> bits = canvas.Bits();
    // The right and bottom bounds are excluded, so an area from 10 to 110 covers exactly the 100
    // columns of a text.
    auto count = [&](int x0, int y0, int x1, int y1, COLORREF colour) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                n += canvas.At(bits, x, y) == colour ? 1 : 0;
        return n;
    };
    const COLORREF yellow = RGB(255, 255, 0);
    const COLORREF navy = RGB(0, 0, 128);
    // Opaque: the rectangle in the background colour, the text anchored left-top.
    EXPECT_GT(count(60, 10, 110, 40, yellow), 1400);
    // The counted area is the right half of the first text, 50 by 30 or 1500 pixels. A single
    // digit anchored left must not reach it, and more than 1400 must be pure background.
    EXPECT_EQ(count(60, 10, 110, 40, RGB(255, 0, 0)), 0);
    EXPECT_GT(count(10, 10, 30, 30, RGB(255, 0, 0)), 0);
    // Right/bottom: the text at the right edge, near the bottom.
    EXPECT_GT(count(200, 20, 230, 40, RGB(255, 0, 0)), 0);
    // The mirror case: the number 22 anchored right leaves the left half of its rectangle free of
    // red.
    EXPECT_EQ(count(130, 10, 180, 40, RGB(255, 0, 0)), 0);
    // Transparent: red text, no yellow.
    EXPECT_EQ(count(250, 10, 350, 40, yellow), 0);
    // Transparent drawing must still show the number; without this check an empty area would pass
    // the one above.
    EXPECT_GT(count(250, 10, 350, 40, RGB(255, 0, 0)), 0);
    // No font: nothing at all.
    EXPECT_EQ(count(10, 70, 110, 100, navy), 100 * 30);
    // Not valid: the overlay darkens part of the rectangle.
    EXPECT_LT(count(130, 70, 230, 100, navy) + count(130, 70, 230, 100, yellow) +
                  count(130, 70, 230, 100, RGB(255, 0, 0)),
              100 * 30);
}

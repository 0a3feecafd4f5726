// The state bitmap: the state of a value by its thresholds, the edits the dialog makes
// (thresholds kept ascending, the number of states, the value type), refresh over real process
// variables, copies, sizing by the bitmaps, the stored form with every older layout and
// damaged records, and the drawing of opaque, transparent, clipped, framed and invalid states.
#include "korvo/objects/StateBitmap.h"

#include "korvo/util/FileVersions.h"

#include "platform/base/Archive.h"
#include "platform/ui/ImageFile.h"

#include "tests/korvo/objects/ObjectFixtures.h"
#include "tests/platform/ui/Canvas.h"
#include "tests/support/ArchiveBytes.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

using korvo::test::ArchiveBytes;
using korvo::test::Bytes;
using korvo::test::Deliver;
using korvo::test::DeliverFloat;
using korvo::test::MakeVariable;
using korvo::test::ObjectApplication;
using korvo::test::OldBase;
using korvo::test::Words;

namespace
{
// The derived class adds nothing of its own. It gives gtest a suite name for the tests below.
class StateBitmapTest : public korvo::test::ProjectFileVersionTest
{};

// The threshold and colour arrays hold raw words, so a long goes in by its two's complement bits:
// L(-1) is 0xFFFFFFFF.
DWORD L(LONG value)
{
    return static_cast<DWORD>(value);
}

// Keeps the bits and not the number: F(1.5f) is 0x3FC00000, where a plain cast to DWORD would give
// 1.
DWORD F(float value)
{
    return std::bit_cast<DWORD>(value);
}

// A state bitmap of the type with these thresholds (as words) and one state more.
CStateBitmap WithThresholds(int valueType, std::vector<DWORD> thresholds)
{
    CStateBitmap object;
    // Replaces the whole flag byte, so the object is framed and has just this value type. With
    // kValueFloat the byte is 0x06, which the stored form further down expects.
    object.m_nFlags = static_cast<BYTE>(CStateBitmap::kFrame | valueType);
    // States lie between thresholds, so two thresholds make three states. The count has to be set
    // first because SetAt below writes only to elements that exist already.
    object.SetStateCount(static_cast<int>(thresholds.size()) + 1);
    // The words go straight into the array and not through SetThreshold, which would move the
    // neighbours. The order therefore stays exactly as the caller gave it, and ascending order is
    // the caller's duty.
    for (int i = 0; i < static_cast<int>(thresholds.size()); ++i)
        object.m_thresholds.SetAt(i, thresholds[static_cast<std::size_t>(i)]);
    return object;
}
} // namespace

// Colours and bitmaps have one entry per state and thresholds one fewer, so a new object with its
// single state has no threshold at all.
TEST_F(StateBitmapTest, ANewStateBitmapHasOneStateAndKeepsItsSize)
{
    CStateBitmap object;
    EXPECT_EQ(object.GetTypeId(), 2024);
    EXPECT_EQ(object.GetStateCount(), 1);
    EXPECT_EQ(object.m_colors.GetAt(0), 0xC0C0C0u);
    EXPECT_EQ(object.m_bitmaps.GetAt(0), 0);
    EXPECT_EQ(object.m_thresholds.GetSize(), 0);
    // The frame flag (4) together with the value type long (1).
    EXPECT_EQ(object.m_nFlags, 5);
    // Bit 0 of the layout cleared, bit 1 kept: only the centre moves when the page scales.
    EXPECT_EQ(object.m_nLayout, CKisRect::LAYOUT_UNIFORM);
    EXPECT_FALSE(object.IsResizable());
    EXPECT_TRUE(object.IsDynamic());
    EXPECT_FALSE(object.IsOperable());
    EXPECT_EQ(object.HasEnableVar(), 0);
    EXPECT_EQ(object.GetVarCount(), 1);
    EXPECT_EQ(object.GetMainVarIndex(POINT{}), 0);
    // The one entry is 0, which names no bitmap, and it is counted all the same.
    EXPECT_EQ(object.GetBitmapCount(), 1);
    EXPECT_FALSE(object.NeedsRecalcMetrics());
    // An unbound variable is a bad value.
    EXPECT_EQ(object.GetValueState(), 2);
}

// The comparison is strict: a value equal to a threshold still belongs to the state below it. With
// thresholds 10 and 20, the value 10 gives state 0, 11 and 20 give state 1, and 21 gives state 2.
TEST_F(StateBitmapTest, TheStateIsOneAboveTheLastThresholdTheValueExceeds)
{
    // Thresholds and value are kept as words because only the type of the row says whether they
    // are read as longs or as floats.
    struct Case
    {
        const char* what;
        int type;
        std::vector<DWORD> thresholds;
        DWORD value;
        int state;
    };
    // Equal thresholds leave a state that no value reaches: with 5 and 5, the value 5 exceeds
    // neither and 6 exceeds both, so the result jumps from 0 to 2. A float that is no number
    // exceeds nothing, since every such comparison is false, and falls to state 0.
    const Case cases[] = {
        {"10 20: 10", kValueLong, {L(10), L(20)}, L(10), 0},
        {"10 20: 11", kValueLong, {L(10), L(20)}, L(11), 1},
        {"10 20: 20", kValueLong, {L(10), L(20)}, L(20), 1},
        {"10 20: 21", kValueLong, {L(10), L(20)}, L(21), 2},
        {"10 20: -5", kValueLong, {L(10), L(20)}, L(-5), 0},
        {"5 5: 5", kValueLong, {L(5), L(5)}, L(5), 0},
        {"5 5: 6 skips state 1", kValueLong, {L(5), L(5)}, L(6), 2},
        {"one state", kValueLong, {}, L(123456), 0},
        // Longs compare signed: 0 lies above -1 (compared unsigned it would not).
        {"signed", kValueLong, {L(-1)}, L(0), 1},
        {"signed low", kValueLong, {L(-1)}, L(-2), 0},
        {"float 1.5 2.5: 1.5", kValueFloat, {F(1.5f), F(2.5f)}, F(1.5f), 0},
        {"float 1.5 2.5: 1.6", kValueFloat, {F(1.5f), F(2.5f)}, F(1.6f), 1},
        {"float 1.5 2.5: 2.6", kValueFloat, {F(1.5f), F(2.5f)}, F(2.6f), 2},
        {"float negative", kValueFloat, {F(-2.0f), F(1.0f)}, F(-1.0f), 1},
        {"float not a number", kValueFloat, {F(-2.0f)}, F(std::nanf("")), 0},
        // Type 3 counts as float.
        {"type 3 is float", 3, {F(1.5f)}, F(1.6f), 1},
    };
    for (const Case& c : cases)
    {
        // Puts the name of the row into the failure message; without it a failing row could not be
        // told from the others.
        SCOPED_TRACE(c.what);
        const CStateBitmap object = WithThresholds(c.type, c.thresholds);
        // The word is wrapped as it is, without conversion, so GetStateOf has to take the meaning
        // of the bits from the object's own value type.
        EXPECT_EQ(object.GetStateOf(LongOrFloat{c.value}), c.state);
    }
}

// Setting one threshold drags the others along: earlier ones that are now too high come down to
// the new value, and later ones that are now too low go up to it.
TEST_F(StateBitmapTest, EditedThresholdsStayAscending)
{
    CStateBitmap object = WithThresholds(kValueLong, {L(10), L(20), L(30)});
    // The upper limit of state 1 to 50, then the lower limit of state 2 to 5.
    object.SetThreshold(1, LongOrFloat::FromLong(50));
    // 10 is below the new 50 and stays, while 30 would now lie below its predecessor and is raised
    // to 50.
    EXPECT_EQ(Words(object.m_thresholds), (std::vector<DWORD>{10, 50, 50}));
    object.SetThreshold(1, LongOrFloat::FromLong(5));
    // Now the push goes downwards: 10 becomes 5, and the 50 behind it is already high enough.
    EXPECT_EQ(Words(object.m_thresholds), (std::vector<DWORD>{5, 5, 50}));
    // Signed: a negative value lowers every earlier threshold.
    object.SetThreshold(2, LongOrFloat::FromLong(-7));
    // Compared unsigned, -7 would be a huge number and the two fives before it would have stayed.
    EXPECT_EQ(Words(object.m_thresholds), (std::vector<DWORD>{L(-7), L(-7), L(-7)}));
    // Three thresholds have the indexes 0 to 2. Index 3 is ignored and does not lengthen the
    // array.
    object.SetThreshold(3, LongOrFloat::FromLong(99)); // no such threshold
    EXPECT_EQ(object.m_thresholds.GetSize(), 3);

    CStateBitmap floats = WithThresholds(kValueFloat, {F(1.0f), F(2.0f)});
    floats.SetThreshold(0, LongOrFloat::FromFloat(2.5f));
    // Raising the first threshold to 2.5 overtakes the second, which was 2.0 and follows to 2.5.
    EXPECT_EQ(Words(floats.m_thresholds), (std::vector<DWORD>{F(2.5f), F(2.5f)}));
}

// The two directions use different sources: added states copy the colour and bitmap of state 0,
// while removal cuts from the end, so the states with low numbers keep their settings.
TEST_F(StateBitmapTest, TheNumberOfStatesGrowsFromStateZeroAndShrinksFromTheEnd)
{
    CStateBitmap object = WithThresholds(kValueLong, {L(40)});
    // States 0 and 1 get different colours and bitmaps, so that the checks below can tell a copy
    // of the first state from a copy of the last.
    object.m_colors.SetAt(0, 0x01FF00FF);
    object.m_colors.SetAt(1, 0x123456);
    object.m_bitmaps.SetAt(0, 4);
    object.m_bitmaps.SetAt(1, 9);
    object.SetStateCount(4);
    // The added thresholds repeat the existing 40, which keeps the list ascending. States 1 and 2
    // cannot be reached until the thresholds are edited.
    EXPECT_EQ(Words(object.m_thresholds), (std::vector<DWORD>{40, 40, 40}));
    EXPECT_EQ(Words(object.m_colors), (std::vector<DWORD>{0x01FF00FF, 0x123456, 0x01FF00FF, 0x01FF00FF}));
    EXPECT_EQ(object.m_bitmaps.GetAt(2), 4);
    EXPECT_EQ(object.m_bitmaps.GetAt(3), 4);
    object.SetStateCount(2);
    // Back at two states, one threshold is left and state 1 still has its own colour and bitmap.
    EXPECT_EQ(Words(object.m_thresholds), (std::vector<DWORD>{40}));
    EXPECT_EQ(Words(object.m_colors), (std::vector<DWORD>{0x01FF00FF, 0x123456}));
    EXPECT_EQ(object.m_bitmaps.GetAt(1), 9);
    // A count below one is raised to one, so there is a state 0 to draw and to copy from whatever
    // number is asked for.
    for (const int below : {0, -3})
    {
        object.SetStateCount(below);
        EXPECT_EQ(object.GetStateCount(), 1);
        EXPECT_EQ(object.m_thresholds.GetSize(), 0);
        EXPECT_EQ(object.m_colors.GetSize(), 1);
    }
    // From one state, new thresholds start at 0.
    object.SetStateCount(3);
    EXPECT_EQ(Words(object.m_thresholds), (std::vector<DWORD>{0, 0}));
}

// Conversion changes the words themselves, since the same bits mean another number under the other
// type. Thresholds, current value and type flag have to change together.
TEST_F(StateBitmapTest, TheValueTypeConvertsThresholdsAndValue)
{
    CStateBitmap object = WithThresholds(kValueFloat, {F(-1.9f), F(1.9f)});
    object.m_value = LongOrFloat::FromFloat(2.7f);
    object.ChangeValueType(kValueLong);
    // Only the type bits change; the frame flag survives.
    EXPECT_EQ(object.m_nFlags, CStateBitmap::kFrame | kValueLong);
    // Truncation goes towards zero: -1.9 becomes -1 and not -2, and 1.9 becomes 1.
    EXPECT_EQ(Words(object.m_thresholds), (std::vector<DWORD>{L(-1), L(1)}));
    EXPECT_EQ(object.m_value.Long(), 2);
    object.ChangeValueType(kValueFloat);
    // The way back does not restore the fractions. -1.9 has turned into -1.0 by way of the long.
    EXPECT_EQ(Words(object.m_thresholds), (std::vector<DWORD>{F(-1.0f), F(1.0f)}));
    EXPECT_EQ(object.m_value.Float(), 2.0f);
    // The type in force changes nothing.
    object.m_thresholds.SetAt(0, F(-0.5f));
    // A conversion that ran again here would take -0.5 through a wrong reading of its bits, so a
    // call with the current type has to return without touching the words.
    object.ChangeValueType(kValueFloat);
    EXPECT_EQ(object.m_thresholds.GetAt(0), F(-0.5f));
    // A float beyond the long range or no number turns into a guarded long.
    CStateBitmap wide = WithThresholds(kValueFloat, {F(-1e20f), F(std::nanf("")), F(1e20f)});
    wide.ChangeValueType(kValueLong);
    // -1e20 stops at the lowest long, 1e20 at the highest, and the value that is no number becomes
    // 0. A bare cast of such floats to a long is undefined in C++.
    EXPECT_EQ(Words(wide.m_thresholds), (std::vector<DWORD>{L(INT32_MIN), 0, L(INT32_MAX)}));
}

// Each state but the last is previewed by its upper threshold, which still belongs to it because
// the comparison is strict. The last state has no upper threshold and takes the largest value of
// the type.
TEST_F(StateBitmapTest, ThePreviewValueShowsTheSelectedState)
{
    CStateBitmap longs = WithThresholds(kValueLong, {L(10), L(20)});
    EXPECT_EQ(longs.PreviewValueOf(0).Long(), 10);
    EXPECT_EQ(longs.PreviewValueOf(1).Long(), 20);
    EXPECT_EQ(longs.PreviewValueOf(2).Long(), 0x7FFFFFFF);
    // The round trip is the rule that matters: the preview value of a state has to lead back to
    // that state. It holds here because the thresholds differ from each other.
    for (int state = 0; state < 3; ++state)
        EXPECT_EQ(longs.GetStateOf(longs.PreviewValueOf(state)), state);
    CStateBitmap floats = WithThresholds(kValueFloat, {F(0.5f)});
    // 0x7F7FFFFF is the bit pattern of the largest finite float, so it lies above any threshold
    // that is a smaller finite number.
    EXPECT_EQ(floats.PreviewValueOf(1).bits, 0x7F7FFFFFu);
    EXPECT_EQ(floats.GetStateOf(floats.PreviewValueOf(1)), 1);
}

// Refresh copies the value of the variable into m_value and returns whether it changed, which
// tells the caller to repaint.
TEST_F(StateBitmapTest, RefreshReadsTheVariableByTheValueType)
{
    auto variable = MakeVariable(kValueLong);
    CStateBitmap object;
    EXPECT_FALSE(object.Refresh()); // unbound
    // The object has a single variable. The index 5 is not used, and GetVar(0) returns the
    // variable bound here.
    object.SetVar(5, variable.get());
    EXPECT_EQ(object.GetVar(0), variable.get());
    Deliver(*variable, 7);
    EXPECT_TRUE(object.Refresh());
    EXPECT_EQ(object.m_value.Long(), 7);
    // Nothing was delivered since the last call, so there is nothing to repaint.
    EXPECT_FALSE(object.Refresh());
    EXPECT_EQ(object.GetValueState(), 0);
    // The number stays 7 and only the quality turns bad. The state is 2 at once, without a Refresh
    // in between, so it does not depend on the copied value.
    Deliver(*variable, 7, CPMaker::kQualityBad);
    EXPECT_EQ(object.GetValueState(), 2);

    // Floats compare by their bits: a value that is no number repaints once, not every cycle;
    // -0 after 0 repaints.
    auto real = MakeVariable(kValueFloat);
    CStateBitmap floats;
    // The value type has to match before Refresh, because it decides how the variable is read.
    floats.m_nFlags = kValueFloat;
    floats.SetVar(0, real.get());
    DeliverFloat(*real, std::nanf(""));
    EXPECT_TRUE(floats.Refresh());
    // Compared as floats, a value that is no number differs even from itself, and this call would
    // return true for ever.
    EXPECT_FALSE(floats.Refresh());
    DeliverFloat(*real, 0.0f);
    EXPECT_TRUE(floats.Refresh());
    DeliverFloat(*real, -0.0f);
    // 0.0 and -0.0 are equal as numbers but differ in the sign bit, so the comparison of bits
    // reports a change.
    EXPECT_TRUE(floats.Refresh());
    DeliverFloat(*real, 2.5f);
    EXPECT_TRUE(floats.Refresh());
    EXPECT_EQ(floats.m_value.Float(), 2.5f);
}

// CopyFrom and Clone both take over the variable's name but not the binding. The target of
// CopyFrom keeps the variable it had, and a clone starts with none and has to be bound by its
// owner.
TEST_F(StateBitmapTest, CopiesKeepTheirOwnVariable)
{
    // Two separate variables, so that a pointer taken over from the source would show.
    auto mine = MakeVariable();
    auto theirs = MakeVariable();
    CStateBitmap source = WithThresholds(kValueLong, {L(3)});
    source.SetVarName(0, "Pump");
    source.SetVar(0, theirs.get());
    source.m_value.SetLong(8);
    source.m_colors.SetAt(1, 0x01FF00FF);
    source.SetRect(RECT{5, 6, 25, 26});
    CStateBitmap target;
    target.SetVar(0, mine.get());
    target.CopyFrom(&source);
    EXPECT_EQ(target.GetVar(0), mine.get());
    EXPECT_STREQ(target.GetVarName(0), "Pump");
    // The current value is copied too, though it is not part of the stored form.
    EXPECT_EQ(target.m_value.Long(), 8);
    EXPECT_EQ(target.GetStateCount(), 2);
    EXPECT_EQ(target.m_colors.GetAt(1), 0x01FF00FFu);
    EXPECT_EQ(target.m_rect.left, 5);
    // Clone hands out a raw pointer that the caller has to delete, hence the unique_ptr.
    std::unique_ptr<CKisRect> clone(source.Clone());
    // Clone returns the base type. The cast proves that the copy is a whole state bitmap and not
    // just its base part.
    auto* copy = dynamic_cast<CStateBitmap*>(clone.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetVar(0), nullptr);
    EXPECT_STREQ(copy->GetVarName(0), "Pump");
    // Comparing the stored bytes covers every stored field at once, including those not checked
    // one by one above.
    EXPECT_EQ(korvo::test::StoredBytes(*copy), korvo::test::StoredBytes(source));
}

// Width and height are each the maximum over all states, taken separately, so the result need not
// be the size of any single bitmap.
TEST_F(StateBitmapTest, TheSizeIsThatOfTheLargestBitmap)
{
    // Holds the bitmap table in which the numbers returned by AddBitmap below are looked up.
    ObjectApplication application;
    const std::string folder = korvo::test::NewTestFolder();
    const WORD wide = static_cast<WORD>(application.tables.AddBitmap(
        korvo::test::WriteBitmap(folder, "wide.bmp", 16, 8, [](int, int) { return RGB(255, 0, 0); })));
    const WORD tall = static_cast<WORD>(application.tables.AddBitmap(
        korvo::test::WriteBitmap(folder, "tall.bmp", 10, 24, [](int, int) { return RGB(0, 0, 255); })));
    CStateBitmap object = WithThresholds(kValueLong, {L(1), L(2)});
    object.SetRect(RECT{30, 40, 200, 200});
    object.m_bitmaps.SetAt(0, wide);
    object.m_bitmaps.SetAt(1, 999); // names no bitmap: skipped
    object.m_bitmaps.SetAt(2, tall);
    object.RecalcMetrics();
    EXPECT_EQ(object.m_rect.left, 30);
    EXPECT_EQ(object.m_rect.top, 40);
    // The top left corner stays and only the far edges move: 30 + 16 from the wide bitmap gives
    // 46, and 40 + 24 from the tall one gives 64.
    EXPECT_EQ(object.m_rect.right, 46);
    EXPECT_EQ(object.m_rect.bottom, 64);
    // The design rectangle has to follow the new size as well as the current one.
    EXPECT_EQ(object.m_rcDesign.right, 46);
    // No bitmap at all: 20 x 20.
    for (int i = 0; i < 3; ++i)
        object.m_bitmaps.SetAt(i, 0);
    object.RecalcMetrics();
    // The fallback is measured from the same corner: 30 + 20 and 40 + 20.
    EXPECT_EQ(object.m_rect.right, 50);
    EXPECT_EQ(object.m_rect.bottom, 60);
}

namespace
{
// The base part of a stored state bitmap of a version from 251 on (bit 0 of the layout
// cleared, as a new state bitmap has it).
ArchiveBytes& NewBase(ArchiveBytes& bytes, int version)
{
    // Valid from version 251 on: 251 to 305 use the wide form and 306 upwards the newer one. Older
    // records need OldBase, which also takes the variable name.
    return version >= 306 ? korvo::test::DefaultBase(bytes, 2) : korvo::test::WideBase(bytes, 2);
}

// The content of a record without its layout. The lists are independent of each other, so a test
// can also describe a record whose lengths do not fit together.
struct Stored
{
    // In versions before 248 the number 0xFFFF stands for a bitmap kept by file name, which is
    // taken from names.
    std::vector<unsigned> ids;
    std::vector<DWORD> colours;
    std::vector<DWORD> thresholds; // as stored: one per state before version 310
    BYTE flags;
    std::vector<std::string> names;
};

// Writes the same content in the layout of the version: up to 234 the oldest order of fields, from
// 235 a newer one that lost its extra parts at 248 and 310. The readers are tested against these
// hand-built bytes and not against the output of the object's own writer.
Bytes StateBitmapOfVersion(int version, const Stored& s)
{
    ArchiveBytes bytes;
    if (version > 250)
        NewBase(bytes, version).Str("Level");
    else
        OldBase(bytes, version, "Level");
    if (version >= 235)
    {
        // Each list is preceded by its own count, so a reader cannot rely on the lists being
        // equally long and has to check it.
        bytes.Count(static_cast<unsigned>(s.ids.size()));
        for (const unsigned id : s.ids)
            bytes.U16(id);
        bytes.Count(static_cast<unsigned>(s.colours.size()));
        for (const DWORD c : s.colours)
            bytes.U32(c);
        bytes.Count(static_cast<unsigned>(s.thresholds.size()));
        for (const DWORD t : s.thresholds)
            bytes.U32(t);
        // Two words that only these versions have. Their odd patterns make a reader that does not
        // step over them end up with wrong flags.
        if (version < 310)
            bytes.U32(0xAAAAAAAA).U32(0xBBBBBBBB);
        bytes.U8(s.flags);
        if (version < 248)
        {
            // The names are a whole archived object with its class header, unlike the three lists
            // above, which are written in place.
            bytes.Object("CStringArray").Count(static_cast<unsigned>(s.names.size()));
            for (const std::string& name : s.names)
                bytes.Str(name);
        }
    }
    else
    {
        // In the oldest layout the flags stand before the thresholds and the colours come last.
        // The loose words between the fields are filler that appears in no expected result.
        bytes.U16(0x1234);
        bytes.Object("CWordArray").Count(static_cast<unsigned>(s.ids.size()));
        for (const unsigned id : s.ids)
            bytes.U16(id);
        bytes.U16(0x5678).U32(1).U32(2);
        bytes.U8(s.flags);
        bytes.Object("CFloatArray").Count(static_cast<unsigned>(s.thresholds.size()));
        for (const DWORD t : s.thresholds)
            bytes.U32(t);
        // The names come before the colours here, so the reader has to keep them until it knows
        // which bitmaps need one.
        bytes.Object("CStringArray").Count(static_cast<unsigned>(s.names.size()));
        for (const std::string& name : s.names)
            bytes.Str(name);
        bytes.Object("CDWordArray").Count(static_cast<unsigned>(s.colours.size()));
        for (const DWORD c : s.colours)
            bytes.U32(c);
    }
    return bytes.Get();
}
} // namespace

TEST_F(StateBitmapTest, StoredFormOfTheNewestLayout)
{
    CStateBitmap object;
    // The current value must not reach the file. The expected bytes contain no 77.
    object.m_value.SetLong(77); // not stored
    ArchiveBytes golden;
    // Written out field by field, so that a change made to both the writer and the reader is still
    // noticed, which a mere round trip would miss.
    const Bytes expected = NewBase(golden, kProjectFileVersion)
                               .Str("")
                               .Count(1)
                               .U16(0)
                               .Count(1)
                               .U32(0xC0C0C0)
                               .Count(0)
                               .U8(5)
                               .Get();
    EXPECT_EQ(korvo::test::StoredBytes(object), expected);

    CStateBitmap changed = WithThresholds(kValueFloat, {F(1.5f), F(9.0f)});
    changed.SetVarName(0, "Tank.Level");
    changed.m_colors.SetAt(2, 0x01FF00FF);
    changed.m_bitmaps.SetAt(1, 6);
    ArchiveBytes two;
    // Three states give three bitmap numbers, three colours and two thresholds. The last byte,
    // 0x06, is the frame flag with the type float.
    const Bytes changedBytes = NewBase(two, kProjectFileVersion)
                                   .Str("Tank.Level")
                                   .Count(3)
                                   .U16(0)
                                   .U16(6)
                                   .U16(0)
                                   .Count(3)
                                   .U32(0xC0C0C0)
                                   .U32(0xC0C0C0)
                                   .U32(0x01FF00FF)
                                   .Count(2)
                                   .F32(1.5f)
                                   .F32(9.0f)
                                   .U8(0x06)
                                   .Get();
    EXPECT_EQ(korvo::test::StoredBytes(changed), changedBytes);
    CStateBitmap back;
    // A value set before loading shows that reading a record leaves the current value as it was.
    back.m_value.SetLong(3);
    korvo::test::LoadBytes(back, changedBytes);
    // Storing again what was loaded has to give the same bytes, so nothing is lost or normalised
    // on the way.
    EXPECT_EQ(korvo::test::StoredBytes(back), changedBytes);
    EXPECT_EQ(back.m_value.Long(), 3);
}

TEST_F(StateBitmapTest, EveryOlderLayoutReadsIntoTheSameStates)
{
    // The stored record stands beside what the object must hold after reading it; registered lists
    // the file names that were handed to the document.
    struct Case
    {
        int version;
        Stored stored;
        std::vector<WORD> ids;
        std::vector<DWORD> thresholds;
        BYTE flags;
        std::vector<std::string> registered;
    };
    const std::vector<DWORD> colours = {0x01FF00FF, 0xC0C0C0, 0x00123456};
    // In the row for 234 the first and third bitmaps are named. They take a.bmp and b.bmp, the
    // document numbers them 20 and 21, and c.bmp is left over. In the long row for 300, 1.9 and
    // -1.9 become 1 and -1, in that order: reading does not sort.
    const Case cases[] = {
        {kProjectFileVersion, {{3, 5, 7}, colours, {L(10), L(20)}, 0x05, {}}, {3, 5, 7}, {10, 20}, 0x05, {}},
        {310, {{3, 5, 7}, colours, {F(1.5f), F(2.5f)}, 0x06, {}}, {3, 5, 7}, {F(1.5f), F(2.5f)}, 0x06, {}},
        // One threshold per state: the last dropped, the rest truncated to longs.
        {300, {{3, 5, 7}, colours, {F(1.9f), F(-1.9f), F(99.0f)}, 0x05, {}}, {3, 5, 7}, {1, L(-1)}, 0x05, {}},
        {300,
         {{3, 5, 7}, colours, {F(1.9f), F(2.9f), F(99.0f)}, 0x06, {}},
         {3, 5, 7},
         {F(1.9f), F(2.9f)},
         0x06,
         {}},
        // Type 0 becomes long; its float thresholds are truncated.
        {251, {{3, 5, 7}, colours, {F(10.5f), F(20.5f), F(0.0f)}, 0x04, {}}, {3, 5, 7}, {10, 20}, 0x05, {}},
        {248, {{3, 5, 7}, colours, {F(10.0f), F(20.0f), F(0.0f)}, 0x05, {}}, {3, 5, 7}, {10, 20}, 0x05, {}},
        // Bitmaps kept by file name take the next names of the list, in order.
        {240,
         {{3, 0xFFFF, 0xFFFF}, colours, {F(10.0f), F(20.0f), F(0.0f)}, 0x05, {"a.bmp", "b.bmp"}},
         {3, 20, 21},
         {10, 20},
         0x05,
         {"a.bmp", "b.bmp"}},
        {234,
         {{0xFFFF, 5, 0xFFFF}, colours, {F(10.0f), F(20.0f), F(0.0f)}, 0x01, {"a.bmp", "b.bmp", "c.bmp"}},
         {20, 5, 21},
         {10, 20},
         0x01,
         {"a.bmp", "b.bmp"}},
        {200, {{1}, {0xC0C0C0}, {F(5.0f)}, 0x00, {}}, {1}, {}, 0x01, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "version " << c.version);
        // A new document for every row, so that the numbers it gives out start at 20 again and
        // names from an earlier row cannot appear.
        korvo::test::RecordingDocument document;
        GraphicObjectLinks links;
        links.document = &document;
        // The reader reaches the document through these links, so they have to be in force before
        // the record is loaded. They end with this turn of the loop.
        const CScopedGraphicObjectLinks scope(links);
        // The record carries no version of its own that the reader could use. This setting selects
        // the layout and has to match the one the bytes were built for.
        SetProjectFileVersion(c.version);
        CStateBitmap object;
        ASSERT_NO_THROW(korvo::test::LoadBytes(object, StateBitmapOfVersion(c.version, c.stored)));
        EXPECT_STREQ(object.GetVarName(0), "Level");
        // Stops the test on a wrong count, because the loop below uses the state number as an
        // index into the expected list.
        ASSERT_EQ(object.GetStateCount(), static_cast<int>(c.ids.size()));
        for (int i = 0; i < object.GetStateCount(); ++i)
            EXPECT_EQ(object.m_bitmaps.GetAt(i), c.ids[static_cast<std::size_t>(i)]);
        EXPECT_EQ(Words(object.m_colors),
                  std::vector<DWORD>(c.stored.colours.begin(), c.stored.colours.end()));
        // Before version 310 the file has one threshold per state and the last is dropped. The row
        // for 200 has one state with the threshold 5.0 and therefore ends with none.
        EXPECT_EQ(Words(object.m_thresholds), c.thresholds);
        EXPECT_EQ(object.m_nFlags, c.flags);
        // Only names that a bitmap really used are registered, not the whole stored list.
        EXPECT_EQ(document.bitmaps, c.registered);
    }
}

// A record has to be read and checked completely before the object takes anything over. Otherwise
// a failure halfway would leave a mixture of old and new states.
TEST_F(StateBitmapTest, DamagedRecordsAreArchiveErrorsAndLeaveTheObjectAlone)
{
    const std::vector<DWORD> two = {0xC0C0C0, 0xC0C0C0};
    struct Case
    {
        const char* what;
        int version;
        Stored stored;
    };
    // The right number of thresholds depends on the version: one per state before 310, one fewer
    // from then on. Two thresholds for two states are therefore wrong in the newest layout,
    // although an older one would demand them.
    const Case cases[] = {
        {"no state", kProjectFileVersion, {{}, {}, {}, 0x05, {}}},
        {"fewer colour words than bitmaps", kProjectFileVersion, {{1, 2}, {0xC0C0C0}, {L(1)}, 0x05, {}}},
        {"as many thresholds as states", kProjectFileVersion, {{1, 2}, two, {L(1), L(2)}, 0x05, {}}},
        {"old: too few thresholds", 300, {{1, 2, 3}, {0, 0, 0}, {F(1.0f)}, 0x05, {}}},
        {"a named bitmap without a name", 240, {{0xFFFF, 0xFFFF}, two, {F(1.0f), F(2.0f)}, 0x05, {"a.bmp"}}},
        {"oldest: a named bitmap without a name", 234, {{0xFFFF}, {0}, {F(1.0f)}, 0x05, {}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        korvo::test::RecordingDocument document;
        GraphicObjectLinks links;
        links.document = &document;
        const CScopedGraphicObjectLinks scope(links);
        SetProjectFileVersion(c.version);
        // Three states with known thresholds, a shape that none of the damaged records has, so
        // that any part taken over would show.
        CStateBitmap object = WithThresholds(kValueLong, {L(40), L(50)});
        object.SetVarName(0, "Mine");
        EXPECT_THROW(korvo::test::LoadBytes(object, StateBitmapOfVersion(c.version, c.stored)),
                     CArchiveException);
        EXPECT_EQ(object.GetStateCount(), 3);
        EXPECT_EQ(Words(object.m_thresholds), (std::vector<DWORD>{40, 50}));
        // Files before 251 hand the name over with the base part, which is read first.
        if (c.version > 250)
        {
            // From version 251 on the name belongs to the object's own part and stays untouched
            // when that part fails.
            EXPECT_STREQ(object.GetVarName(0), "Mine");
        }
        // In the row for 240 the first bitmap does have a name and only the second lacks one. Even
        // so a.bmp must not be registered.
        EXPECT_TRUE(document.bitmaps.empty());
    }
    // A cut record.
    Bytes cut = StateBitmapOfVersion(kProjectFileVersion, {{1, 2}, two, {L(1)}, 0x05, {}});
    cut.resize(cut.size() - 3);
    CStateBitmap object;
    EXPECT_THROW(korvo::test::LoadBytes(object, cut), CArchiveException);
    EXPECT_EQ(object.GetStateCount(), 1);
}

TEST_F(StateBitmapTest, EachStateDrawsItsBitmapOpaqueOrTransparentClippedAndFramed)
{
    ObjectApplication application;
    const std::string folder = korvo::test::NewTestFolder();
    // 20 x 20: a magenta field with a red square (4..15) in the middle and a blue column at x 0.
    const WORD square = static_cast<WORD>(
        application.tables.AddBitmap(korvo::test::WriteBitmap(folder, "square.bmp", 20, 20, [](int x, int y) {
            // The column is tested before the square and runs the whole height, so it marks the
            // left edge in every row.
            if (x == 0)
                return RGB(0, 0, 255);
            // The upper bounds are exclusive: the square covers 4 to 15 in both directions, 12 x
            // 12 pixels.
            return x >= 4 && x < 16 && y >= 4 && y < 16 ? RGB(255, 0, 0) : RGB(255, 0, 255);
        })));
    // 12 x 12 green.
    const WORD green = static_cast<WORD>(application.tables.AddBitmap(
        korvo::test::WriteBitmap(folder, "green.bmp", 12, 12, [](int, int) { return RGB(0, 255, 0); })));
    korvo::test::Canvas canvas(200, 60, korvo::test::kWhite);
    CDC& dc = canvas.dc;

    // Builds a two-state object with the green bitmap in state 0 and the square in state 1. The
    // value 50 exceeds the threshold 10, so state 1 is drawn unless the caller changes the value.
    auto make = [&](DWORD colourWord, BYTE flags) {
        CStateBitmap object = WithThresholds(kValueLong, {L(10)});
        object.m_bitmaps.SetAt(0, green);
        object.m_bitmaps.SetAt(1, square);
        // With a high byte of 1 the lower three bytes name the colour to leave out. With a high
        // byte of 0 the bitmap is drawn whole.
        object.m_colors.SetAt(1, colourWord);
        object.m_nFlags = flags;
        object.m_value.SetLong(50); // state 1
        // Has to follow the bitmap numbers. The larger of 12 x 12 and 20 x 20 gives a size of 20 x
        // 20.
        object.RecalcMetrics();
        return object;
    };
    // 1: opaque (0x00FF00FF: the high byte is clear), no frame.
    CStateBitmap opaque = make(0x00FF00FF, kValueLong);
    // The point is where the top left corner of the object lands. The five objects are at least 30
    // pixels apart and do not touch.
    const POINT at1{10, 10};
    opaque.Draw(&dc, &at1, nullptr, 1.0f);
    // 2: magenta transparent.
    CStateBitmap transparent = make(0x01FF00FF, kValueLong);
    const POINT at2{40, 10};
    transparent.Draw(&dc, &at2, nullptr, 1.0f);
    // 3: framed and clipped to a 10 x 8 rectangle: only the bitmap's top-left part.
    CStateBitmap clipped = make(0x00FF00FF, kValueLong | CStateBitmap::kFrame);
    // Replaces the size that make had computed, so the 20 x 20 bitmap no longer fits and has to be
    // cut off.
    clipped.SetRect(RECT{0, 0, 10, 8});
    const POINT at3{70, 10};
    clipped.Draw(&dc, &at3, nullptr, 1.0f);
    // 4: state 0 (green) with a value that is not valid: the overlay over it.
    CStateBitmap invalid = make(0x00FF00FF, kValueLong);
    // 3 does not exceed the threshold 10, so the green bitmap of state 0 is drawn.
    invalid.m_value.SetLong(3);
    invalid.m_nValidity = CKisRect::VALID_PAINTED;
    const POINT at4{100, 10};
    invalid.Draw(&dc, &at4, nullptr, 1.0f);
    // 5: no bitmap at all: only the frame.
    CStateBitmap empty;
    // A new object has the frame flag set and already has its fallback size, so RecalcMetrics is
    // not needed here.
    const POINT at5{140, 10};
    empty.Draw(&dc, &at5, nullptr, 1.0f);

    const std::string path = folder + "/state_bitmaps.png";
    ASSERT_TRUE(SaveBitmapToPng(canvas.bitmap, path.c_str()));
    // Keeps a second copy of the picture for looking at when the variable names a folder. The
    // outcome of this copy does not affect the test.
    if (const char* keep = std::getenv("KORVO_SCREENSHOT_DIR"))
        SaveBitmapToPng(canvas.bitmap, (std::string(keep) + "/state_bitmaps.png").c_str());

    const COLORREF magenta = RGB(255, 0, 255);
    // Opaque: magenta kept, the blue column at the left edge, the red square.
    EXPECT_EQ(canvas.At(10, 15), korvo::test::kBlue);
    EXPECT_EQ(canvas.At(12, 12), magenta);
    // Canvas positions are bitmap positions plus the drawing point: (20, 20) is pixel (10, 10) of
    // the bitmap, in the middle of the red square.
    EXPECT_EQ(canvas.At(20, 20), korvo::test::kRed);
    EXPECT_EQ(canvas.At(30, 30), korvo::test::kWhite); // the object ends at 29
    // Transparent: magenta left out, the rest drawn.
    EXPECT_EQ(canvas.Row(12, 40, 59), "b...................");
    // Row 20 is bitmap row 10: the blue column, three transparent pixels, twelve red ones and four
    // transparent ones up to x 59.
    EXPECT_EQ(canvas.Row(20, 40, 59), "b...rrrrrrrrrrrr....");
    // Clipped and framed: 10 x 8 with a black outline (the current pen), nothing beyond.
    EXPECT_EQ(canvas.Row(10, 69, 80), ".##########.");
    // Row 14 is bitmap row 4, the first with red. The outline covers the blue column at x 70,
    // three magenta pixels show as question marks, and the red is cut off by the outline at x 79.
    EXPECT_EQ(canvas.Row(14, 69, 80), ".#???rrrrr#.");
    EXPECT_EQ(canvas.Row(17, 69, 80), ".##########.");
    // The object is 8 high and starts at 10, so row 18 is the first one below it.
    EXPECT_EQ(canvas.Row(18, 69, 80), "............");
    // Not valid: the hatch mixes over the green (some pixels stay green, some do not).
    const std::string row = canvas.Row(12, 100, 111);
    // Both checks are needed: green alone would mean that no overlay was drawn, and no green at
    // all that it had covered the bitmap. The twelve columns looked at are just the width of the
    // green bitmap.
    EXPECT_NE(row.find('g'), std::string::npos);
    EXPECT_NE(row.find_first_not_of('g'), std::string::npos);
    // No bitmap: the frame of 20 x 20 alone.
    EXPECT_EQ(canvas.Row(10, 140, 159), std::string(20, '#'));
    // A row inside the frame: only the two edge pixels are set, so the middle is not filled.
    EXPECT_EQ(canvas.Row(20, 140, 159), "#..................#");
}

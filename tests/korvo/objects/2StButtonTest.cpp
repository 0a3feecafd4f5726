// The two-state button: look selection by value, negation, polarity and the pressed bits;
// clicks, the press margin, the enable variable, refresh and value texts over real process
// variables; the number of looks; copies; the font that follows the zoom; the stored form with
// every older layout; and the drawing of every look.
#include "korvo/objects/2StButton.h"

#include "korvo/util/FileVersions.h"

#include "platform/base/Archive.h"
#include "platform/ui/ImageFile.h"

#include "tests/korvo/objects/ObjectFixtures.h"
#include "tests/platform/ui/Canvas.h"
#include "tests/support/ArchiveBytes.h"

#include <gtest/gtest.h>

#include <cstdlib>

using korvo::test::ArchiveBytes;
using korvo::test::BaseOfVersion;
using korvo::test::Bytes;
using korvo::test::DefaultBase;
using korvo::test::Deliver;
using korvo::test::FontRecord;
using korvo::test::MakeVariable;
using korvo::test::ObjectApplication;

namespace
{
// Tests the two-state button from the choice of a look to the pixels it draws. The value, the
// flags and the pressed bits choose one of 1, 2 or 4 looks, held in four arrays that must stay
// equally long: captions, text colours, backgrounds and bitmaps. Slot 0 holds the enable variable,
// slot 1 the main one that clicks write and Refresh reads. Stored records are built by hand for
// each layout, and the project file version must be set before loading, since it decides how the
// bytes are read.
class TwoStateButtonTest : public korvo::test::ProjectFileVersionTest
{};

// A button of four looks named after them.
C2StButton FourLooks()
{
    C2StButton button;
    button.SetLookCount(4);
    // The order is the index rule: 2 * pair + pressed, with pair 0 off and pair 1 on.
    const char* names[] = {"off", "off pressed", "on", "on pressed"};
    for (int i = 0; i < 4; ++i)
        button.m_captions.SetAt(i, names[i]);
    return button;
}
} // namespace

TEST_F(TwoStateButtonTest, ANewButtonHasOneLookAndTheDefaults)
{
    C2StButton button;
    EXPECT_EQ(button.GetTypeId(), 2018);
    EXPECT_EQ(button.GetLookCount(), 1);
    // A grey face with a single-line caption: 0x10 is the single line, 0x05 sets both alignments
    // to 1.
    EXPECT_EQ(button.m_backgrounds.GetAt(0), 0x15C0C0C0u);
    EXPECT_EQ(button.m_textColors.GetAt(0), 0u);
    // Follow the zoom (0x01), by height (0x02), polarity (0x04) and frame (0x08) are on; the on
    // value is 1.
    EXPECT_EQ(button.m_nFlags, 0x0F);
    EXPECT_EQ(button.m_nFontHeight, 10);
    EXPECT_EQ(button.GetVarCount(), 2);
    EXPECT_EQ(button.HasEnableVar(), 1);
    EXPECT_EQ(button.GetMainVarIndex(POINT{}), 1);
    EXPECT_TRUE(button.IsOperable());
    EXPECT_TRUE(button.IsDynamic());
    EXPECT_FALSE(button.HasAutoRepeat());
    EXPECT_EQ(button.GetCursorId(POINT{}), 0);
    EXPECT_EQ(button.GetFontCount(), 1);
    EXPECT_EQ(button.GetBitmapCount(), 1);
    EXPECT_STREQ(button.GetVarName(0), "");
    // An unnamed slot gives an empty string, an index past the two slots gives null.
    EXPECT_EQ(button.GetVarName(2), nullptr);
}

TEST_F(TwoStateButtonTest, TheValueNegationPolarityAndPressSelectTheLook)
{
    struct Case
    {
        LONG value;
        BYTE flags;
        bool pressed;
        int look;
    };
    // Polarity (bit 2) set: value 1 is pair 1. Bit 4: the on value is -1.
    const Case cases[] = {
        {5, 0x04, false, 2}, {1, 0x04, false, 2}, {0, 0x04, false, 0}, {-1, 0x04, false, 0},
        {5, 0x14, false, 0}, {1, 0x14, false, 0}, {0, 0x14, false, 0}, {-1, 0x14, false, 2},
        {1, 0x00, false, 0}, {0, 0x00, false, 2}, {1, 0x04, true, 3},  {0, 0x04, true, 1},
        {-7, 0x10, true, 1}, {0, 0x10, true, 3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.value << " flags " << int(c.flags) << " pressed " << c.pressed);
        C2StButton button = FourLooks();
        button.m_nValue = c.value;
        button.m_nFlags = static_cast<BYTE>(c.flags | (c.pressed ? C2StButton::kPressed : 0));
        EXPECT_EQ(button.GetCurrentLook(), c.look);
        // Two looks: the pair alone; one look: always look 0.
        button.SetLookCount(2);
        // With two looks a press has no face of its own: look 3 becomes 3 / 2 = 1, the same as
        // look 2.
        EXPECT_EQ(button.GetCurrentLook(), c.look / 2);
        button.SetLookCount(1);
        EXPECT_EQ(button.GetCurrentLook(), 0);
    }
}

TEST_F(TwoStateButtonTest, AClickTogglesAndWritesTheVariable)
{
    struct Case
    {
        LONG shown;
        BYTE flags;
        LONG written;
    };
    // The toggle asks only whether the shown value is zero. Zero becomes the on value, 1 or -1 by
    // bit 4; anything else becomes 0, even -1 under 0x04, which is drawn as off.
    const Case cases[] = {{0, 0x04, 1},  {1, 0x04, 0},  {5, 0x04, 0}, {-1, 0x04, 0},
                          {0, 0x14, -1}, {-1, 0x14, 0}, {3, 0x14, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.shown << " flags " << int(c.flags));
        auto variable = MakeVariable();
        // 77 differs from every value a click can write, so GetLong below shows that the write
        // reached the variable.
        Deliver(*variable, 77);
        C2StButton button;
        button.SetVar(1, variable.get());
        button.m_nValue = c.shown;
        button.m_nFlags = c.flags;
        button.OnClick(0, 0);
        EXPECT_EQ(button.m_nValue, c.written);
        EXPECT_EQ(variable->GetLong(), c.written);
        EXPECT_TRUE(button.IsPressed());
        button.OnRelease(0, 0);
        EXPECT_FALSE(button.IsPressed());
    }
}

TEST_F(TwoStateButtonTest, APressHitsUpToFivePixelsAroundTheRectangle)
{
    C2StButton button;
    button.SetRect(RECT{10, 20, 50, 40});
    struct Case
    {
        int x;
        int y;
        bool hit;
    };
    // The margin is 5 on each side and both limits count: x from 10 - 5 = 5 to 50 + 5 = 55, y from
    // 15 to 45. One pixel further, 4 or 56, misses.
    const Case cases[] = {{5, 15, true},   {55, 45, true},  {4, 30, false}, {56, 30, false},
                          {30, 14, false}, {30, 46, false}, {30, 30, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        // Starts with the other pressed bit set. A hit replaces it with 0x40, a miss clears both.
        button.m_nFlags = 0x04 | 0x80;
        EXPECT_EQ(button.MouseHit(c.x, c.y), c.hit ? TRUE : FALSE);
        EXPECT_EQ(button.m_nFlags & C2StButton::kPressedMask, c.hit ? 0x40 : 0x00);
    }
}

TEST_F(TwoStateButtonTest, AnUnboundMainVariableIsNotValidAndAPressChangesNothing)
{
    C2StButton button;
    button.m_nValue = 0;
    // State 2 means not valid, the same answer a variable of bad quality gives; 0 is the good
    // state.
    EXPECT_EQ(button.GetValueState(), 2);
    EXPECT_FALSE(button.Refresh());
    EXPECT_FALSE(button.BlinksOnChange());
    button.OnClick(0, 0);
    // Without a main variable the click does not even toggle the shown value.
    EXPECT_EQ(button.m_nValue, 0);
    // No enable variable: enabled.
    EXPECT_TRUE(button.IsEnabled());
}

TEST_F(TwoStateButtonTest, TheEnableVariableAllowsOperationWhileGoodAndNotZero)
{
    auto longEnable = MakeVariable(kValueLong);
    auto floatEnable = MakeVariable(kValueFloat);
    C2StButton button;
    struct Case
    {
        CPMaker* variable;
        double value;
        WORD quality;
        bool enabled;
    };
    // Any value but zero enables, so -3 does. 0.25 must be compared as a float, since cut to a
    // whole number it would be 0 and disable. Bad quality wins over a value of 1.
    const Case cases[] = {
        {longEnable.get(), 1, 0xC0, true},     {longEnable.get(), 0, 0xC0, false},
        {longEnable.get(), -3, 0xC0, true},    {longEnable.get(), 1, 0x00, false},
        {floatEnable.get(), 0.25, 0xC0, true}, {floatEnable.get(), 0.0, 0xC0, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.value << " quality " << c.quality);
        // The value has to be delivered in the variable's own type.
        if (c.variable->IsFloatType())
            korvo::test::DeliverFloat(*c.variable, static_cast<float>(c.value), c.quality);
        else
            Deliver(*c.variable, static_cast<LONG>(c.value), c.quality);
        button.SetVar(0, c.variable);
        EXPECT_EQ(button.IsEnabled(), c.enabled ? TRUE : FALSE);
    }
}

TEST_F(TwoStateButtonTest, RefreshTakesANewValueAndBlinksByTheVariable)
{
    auto variable = MakeVariable();
    C2StButton button;
    button.SetVar(1, variable.get());
    Deliver(*variable, 0);
    // The delivered 0 equals the value a new button already has, so there is nothing to redraw.
    EXPECT_FALSE(button.Refresh());
    Deliver(*variable, 1);
    EXPECT_TRUE(button.Refresh());
    EXPECT_EQ(button.m_nValue, 1);
    // The value was taken by the call before, so a second Refresh reports no change.
    EXPECT_FALSE(button.Refresh());
    EXPECT_EQ(button.GetValueState(), 0);
    // The value stays 1 and only the quality turns bad, which the state must show.
    Deliver(*variable, 1, 0x00);
    EXPECT_EQ(button.GetValueState(), 2);
    EXPECT_FALSE(button.BlinksOnChange());
    variable->Flags.Shownew = 1;
    EXPECT_TRUE(button.BlinksOnChange());
}

TEST_F(TwoStateButtonTest, ValueTextsCaptionsAndNumbers)
{
    auto variable = MakeVariable();
    struct Case
    {
        int looks;
        bool valueTexts;
        LONG value;
        const char* text;
    };
    // Value texts come before captions and are indexed by pair. Without them the caption of the
    // pair's unpressed look is used: with two looks that is index 1 for value 1, while with one
    // look it is caption 0 whatever the value.
    const Case cases[] = {
        {4, false, 1, "on"},  {4, false, 0, "off"},    {2, false, 1, "on"},
        {1, false, 1, "off"}, {4, true, 1, "Running"}, {4, true, 0, "Stopped"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.looks << " looks, value " << c.value);
        C2StButton button = FourLooks();
        button.SetLookCount(c.looks);
        if (c.valueTexts)
        {
            button.m_valueTexts.Add("Stopped");
            button.m_valueTexts.Add("Running");
        }
        Deliver(*variable, c.value);
        CString text;
        button.GetValueText(variable.get(), text);
        EXPECT_EQ(text, c.text);
    }
    // An empty caption gives the limited value after negation; a bad variable nothing.
    C2StButton plain;
    plain.m_nFlags = 0x14;
    Deliver(*variable, -1);
    CString text;
    plain.GetValueText(variable.get(), text);
    EXPECT_EQ(text, "1");
    // With 0x14 the 5 is negated to -5 and limited to 0, just as -1 above became 1.
    Deliver(*variable, 5);
    plain.GetValueText(variable.get(), text);
    EXPECT_EQ(text, "0");
    // The text still holds "0" from the call before, so this also shows that the output is
    // cleared.
    Deliver(*variable, 5, 0x00);
    plain.GetValueText(variable.get(), text);
    EXPECT_EQ(text, "");
    plain.GetValueText(nullptr, text);
    EXPECT_EQ(text, "");
}

TEST_F(TwoStateButtonTest, TheNumberOfLooksKeepsItsRules)
{
    struct Case
    {
        int from;
        int asked;
        int looks;
        const char* captions;
    };
    // Captions A, B, C, D name the looks before the change.
    const Case cases[] = {
        {4, 3, 4, "ABCD"}, {4, 0, 1, "A"},    {4, 9, 4, "ABCD"}, {4, 2, 2, "AC"}, {2, 4, 4, "AABB"},
        {1, 2, 2, "AA"},   {1, 4, 4, "AAAA"}, {1, -5, 1, "A"},   {2, 1, 1, "A"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.asked);
        C2StButton button;
        button.SetLookCount(c.from);
        for (int i = 0; i < c.from; ++i)
        {
            // Every array gets a value that encodes its index, so look 2 holds "C", colour 2,
            // background 0x102 and bitmap 2.
            button.m_captions.SetAt(i, CString(static_cast<char>('A' + i)));
            button.m_textColors.SetAt(i, static_cast<DWORD>(i));
            button.m_backgrounds.SetAt(i, static_cast<DWORD>(0x100 + i));
            button.m_bitmaps.SetAt(i, static_cast<WORD>(i));
        }
        button.SetLookCount(c.asked);
        ASSERT_EQ(button.GetLookCount(), c.looks);
        std::string captions;
        for (int i = 0; i < c.looks; ++i)
        {
            const char name = button.m_captions.GetAt(i)[0];
            captions += name;
            // The caption letter tells which old look this one came from: "C" means 2, and the
            // other three arrays must then agree.
            const int source = name - 'A';
            // The four arrays always move together.
            EXPECT_EQ(button.m_textColors.GetAt(i), static_cast<DWORD>(source));
            EXPECT_EQ(button.m_backgrounds.GetAt(i), static_cast<DWORD>(0x100 + source));
            EXPECT_EQ(button.m_bitmaps.GetAt(i), source);
        }
        EXPECT_EQ(captions, c.captions);
    }
}

TEST_F(TwoStateButtonTest, CopiesKeepTheirOwnVariables)
{
    auto mine = MakeVariable();
    auto theirs = MakeVariable();
    C2StButton source = FourLooks();
    source.SetVar(1, theirs.get());
    source.SetVarName(1, "Pump");
    source.m_nValue = 1;
    source.m_nFont = 3;
    source.SetRect(RECT{1, 2, 30, 40});
    source.m_nValidity = 0;

    // A clone takes over the variable names but not the pointers, so it starts unbound and has to
    // be linked by name.
    std::unique_ptr<CKisRect> clone(source.Clone());
    auto* copy = static_cast<C2StButton*>(clone.get());
    EXPECT_EQ(copy->GetVar(1), nullptr);
    EXPECT_EQ(copy->GetVar(0), nullptr);
    EXPECT_STREQ(copy->GetVarName(1), "Pump");
    EXPECT_EQ(copy->GetLookCount(), 4);
    EXPECT_EQ(copy->m_nValue, 1);
    EXPECT_EQ(copy->m_rect.right, 30);

    C2StButton target;
    target.SetVar(1, mine.get());
    // CopyFrom takes looks, font, names and rectangle, yet the target keeps the variable it is
    // bound to.
    target.CopyFrom(&source);
    EXPECT_EQ(target.GetVar(1), mine.get());
    EXPECT_EQ(target.m_captions.GetAt(2), "on");
    EXPECT_EQ(target.m_nFont, 3);
    EXPECT_EQ(target.m_slots.names.GetSize(), 2);
    EXPECT_EQ(target.m_rect.bottom, 40);
    // The validity is set by the copy itself rather than left to the source.
    EXPECT_EQ(target.m_nValidity, CKisRect::VALID_SETTLED);
}

TEST_F(TwoStateButtonTest, TheFontFollowsTheZoomOfItsItem)
{
    ObjectApplication application;
    const int font = application.AddFont("Arial", -10);
    C2StButton button;
    button.m_nFont = static_cast<WORD>(font);
    button.m_nFontHeight = -10;
    // The table font has width 0, while the button's design width is 4. The expected width
    // therefore tells a font made by Layout from the original one.
    button.m_nFontWidth = 4;
    button.SetRect(RECT{0, 0, 40, 20});
    const DESIGNRECT design{0, 0, 100, 100};
    struct Case
    {
        RECT item;
        BYTE flags;
        LONG height;
        LONG width;
    };
    // The factor is item size over design size. For 200 x 150 the ratios are 2 and 1.5, and both
    // rules give 1.5: -10 becomes -15 and 4 becomes 6. Only 150 x 200 tells them apart: by height
    // the factor is 2, giving -20 and 8, where the smaller ratio would be 1.5.
    const Case cases[] = {
        {{0, 0, 100, 100}, 0x01, -10, 4}, // unzoomed: the design size, also when negative
        {{0, 0, 200, 150}, 0x01, -15, 6}, // the smaller ratio
        {{0, 0, 200, 150}, 0x03, -15, 6}, // the height ratio
        {{0, 0, 150, 200}, 0x03, -20, 8}, {{0, 0, 125, 300}, 0x01, -13, 5}, // -12.5 rounds away from zero
        {{0, 0, 300, 300}, 0x00, -10, 0}, // the font does not follow: the one it had
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.item.right << "x" << c.item.bottom << " flags " << int(c.flags));
        // Layout replaces m_nFont with the number of the scaled font, so each case starts again
        // from the original one.
        button.m_nFont = static_cast<WORD>(font);
        button.m_nFlags = c.flags;
        button.Layout(design, c.item);
        const LOGFONT* used = GetAppLogFont(button.m_nFont);
        ASSERT_NE(used, nullptr);
        EXPECT_EQ(used->lfHeight, c.height);
        EXPECT_EQ(used->lfWidth, c.width);
        EXPECT_STREQ(used->lfFaceName, "Arial");
    }
    // A container without design height is not zoomed.
    button.m_nFont = static_cast<WORD>(font);
    button.m_nFlags = 0x01;
    button.Layout(DESIGNRECT{0, 0, 0, 100}, RECT{0, 0, 200, 200});
    EXPECT_EQ(button.m_nFont, font);
}

namespace
{
// Two looks: an inline bitmap (0xFFFF) named in the list and one numbered bitmap, captions
// "Off" and "On", value texts as given, flags with the pressed bits set.
Bytes ButtonOfVersion(int version, WORD font, std::vector<std::string> valueTexts = {},
                      std::vector<std::string> bitmapNames = {"a.bmp"}, int backgroundCount = 2)
{
    // Fields follow in the exact order the loader reads them. From 235 on the arrays are written
    // in place after the font fields; before that, captions come first and each array is an object
    // with its class name.
    ArchiveBytes bytes;
    BaseOfVersion(bytes, version, "Pump");
    // Records from 251 on list both variable names. Older ones have only the name written with the
    // base, which belongs to slot 1.
    if (version > 250)
        bytes.Count(2).Str("Enable").Str("Pump");
    if (version >= 235)
    {
        bytes.U16(font).U16(12).U16(0);
        bytes.Count(static_cast<unsigned>(backgroundCount));
        for (int i = 0; i < backgroundCount; ++i)
            bytes.U32(0x15C0C0C0u + static_cast<unsigned>(i));
        bytes.Count(2).U32(0x0000FF).U32(0x00FF00);
        // Below 248 the number 0xFFFF means that the bitmap is given by name in the list that
        // follows; from 248 on there are only numbers and no list.
        bytes.Count(2).U16(version < 248 ? 0xFFFF : 5).U16(7);
        bytes.Count(2).Str("Off").Str("On");
        bytes.Count(static_cast<unsigned>(valueTexts.size()));
        for (const std::string& text : valueTexts)
            bytes.Str(text);
        if (version < 248)
        {
            bytes.Object("CStringArray").Count(static_cast<unsigned>(bitmapNames.size()));
            for (const std::string& name : bitmapNames)
                bytes.Str(name);
        }
        // 0xC4 is polarity (0x04) with both pressed bits (0x80 and 0x40), which loading has to
        // clear.
        bytes.U8(0xC4);
    }
    else
    {
        bytes.U16(0x1234);
        bytes.Object("CStringArray").Count(2).Str("Off").Str("On");
        bytes.U16(font).U16(12).U16(0);
        bytes.Object("CStringArray").Count(static_cast<unsigned>(bitmapNames.size()));
        for (const std::string& name : bitmapNames)
            bytes.Str(name);
        bytes.Object("CDWordArray").Count(static_cast<unsigned>(backgroundCount));
        for (int i = 0; i < backgroundCount; ++i)
            bytes.U32(0x15C0C0C0u + static_cast<unsigned>(i));
        bytes.Object("CDWordArray").Count(2).U32(0x0000FF).U32(0x00FF00);
        bytes.Object("CWordArray").Count(2).U16(0xFFFF).U16(7);
        bytes.U8(0xC4);
    }
    // Font number 0xFFFF says that the font itself is described at the end of the record, in a
    // form that changed with version 250.
    if (font == 0xFFFF)
        FontRecord(bytes, version >= 250);
    return bytes.Get();
}
} // namespace

TEST_F(TwoStateButtonTest, StoredFormOfTheNewestLayout)
{
    C2StButton button;
    button.m_nFlags = 0x0F | C2StButton::kPressed;
    ArchiveBytes golden;
    // After the base come the two names, the font fields, the four look arrays, the value texts
    // and the flags. Each array carries its own count, so a damaged record can hold counts that
    // disagree.
    const Bytes expected = DefaultBase(golden)
                               .Count(2)
                               .Str("")
                               .Str("")
                               .U16(0)
                               .U16(10)
                               .U16(0)
                               .Count(1)
                               .U32(0x15C0C0C0)
                               .Count(1)
                               .U32(0)
                               .Count(1)
                               .U16(0)
                               .Count(1)
                               .Str("")
                               .Count(0)
                               .U8(0x0F) // the pressed bits are never stored
                               .Get();
    EXPECT_EQ(korvo::test::StoredBytes(button), expected);

    C2StButton read;
    read.m_nValue = 9;
    korvo::test::LoadBytes(read, expected);
    EXPECT_EQ(read.m_nFlags, 0x0F);
    EXPECT_EQ(read.GetLookCount(), 1);
    // A round trip of a changed button gives its fields back.
    C2StButton changed = FourLooks();
    changed.SetVarName(0, "Enable");
    changed.m_valueTexts.Add("no");
    changed.m_valueTexts.Add("yes");
    changed.m_bitmaps.SetAt(3, 9);
    changed.m_nFont = 4;
    C2StButton back;
    // Storing the loaded button again compares all stored fields at once: one that is written but
    // not read back would make the bytes differ.
    korvo::test::LoadBytes(back, korvo::test::StoredBytes(changed));
    EXPECT_EQ(korvo::test::StoredBytes(back), korvo::test::StoredBytes(changed));
    EXPECT_STREQ(back.GetVarName(0), "Enable");
    EXPECT_EQ(back.m_captions.GetAt(3), "on pressed");
}

TEST_F(TwoStateButtonTest, EveryOlderLayoutReadsIntoTheSameButton)
{
    // The versions lie on both sides of each change of layout: 251 and 250 for the name list, 250
    // and 248 for the font record, 248 and 247 for the bitmap names, 235 and 234 for the order of
    // fields.
    for (const int version : {338, 300, 251, 250, 248, 247, 235, 234, 200})
    {
        for (const WORD font : {WORD(3), WORD(0xFFFF)})
        {
            SCOPED_TRACE(testing::Message() << "version " << version << " font " << font);
            korvo::test::RecordingDocument document;
            GraphicObjectLinks links;
            links.document = &document;
            // While this scope lives, loading passes the bitmaps and fonts it finds to the
            // recording document. It has to be in place before the load.
            const CScopedGraphicObjectLinks scope(links);
            SetProjectFileVersion(version);
            C2StButton button;
            ASSERT_NO_THROW(
                korvo::test::LoadBytes(button, ButtonOfVersion(version, font, {"stopped", "running"})));
            EXPECT_STREQ(button.GetVarName(1), "Pump");
            EXPECT_STREQ(button.GetVarName(0), version > 250 ? "Enable" : "");
            ASSERT_EQ(button.GetLookCount(), 2);
            EXPECT_EQ(button.m_captions.GetAt(1), "On");
            EXPECT_EQ(button.m_backgrounds.GetAt(1), 0x15C0C0C1u);
            EXPECT_EQ(button.m_textColors.GetAt(0), 0x0000FFu);
            EXPECT_EQ(button.m_nFontHeight, 12);
            EXPECT_EQ(button.m_nFlags, 0x04); // pressed bits cleared
            // The layout before 235 has no value texts, so there the two passed in are not even
            // written.
            EXPECT_EQ(button.m_valueTexts.GetSize(), version >= 235 ? 2 : 0);
            // A bitmap kept by file name becomes the document's number for that file.
            if (version < 248)
            {
                ASSERT_EQ(document.bitmaps.size(), 1u);
                EXPECT_EQ(document.bitmaps[0], "a.bmp");
                // The record holds no 20: it is the number the recording document gave for the
                // file name, as 40 below is for the font.
                EXPECT_EQ(button.m_bitmaps.GetAt(0), 20);
            }
            else
            {
                EXPECT_TRUE(document.bitmaps.empty());
                EXPECT_EQ(button.m_bitmaps.GetAt(0), 5);
            }
            // Only 0xFFFF is looked up; an ordinary number beside it is kept as it stands in every
            // version.
            EXPECT_EQ(button.m_bitmaps.GetAt(1), 7);
            if (font == 0xFFFF)
            {
                ASSERT_EQ(document.fonts.size(), 1u);
                EXPECT_EQ(document.fonts[0].lfHeight, -16);
                EXPECT_EQ(document.fonts[0].lfWeight, 700);
                EXPECT_STREQ(document.fonts[0].lfFaceName, "Arial");
                EXPECT_EQ(button.m_nFont, 40);
            }
            else
            {
                EXPECT_TRUE(document.fonts.empty());
                EXPECT_EQ(button.m_nFont, 3);
            }
        }
    }
}

TEST_F(TwoStateButtonTest, ValueTextsOfOneEntryAreDropped)
{
    C2StButton button;
    // There must be exactly one text per pair. One or three entries are no error, but the list is
    // dropped as a whole and the rest of the button loads.
    korvo::test::LoadBytes(button, ButtonOfVersion(338, 3, {"lonely"}));
    EXPECT_EQ(button.m_valueTexts.GetSize(), 0);
    korvo::test::LoadBytes(button, ButtonOfVersion(338, 3, {"a", "b", "c"}));
    EXPECT_EQ(button.m_valueTexts.GetSize(), 0);
}

TEST_F(TwoStateButtonTest, DamagedButtonsAreArchiveErrorsAndLeaveTheButtonAlone)
{
    struct Case
    {
        const char* what;
        int version;
        Bytes bytes;
    };
    // One or three backgrounds stand against two entries in the other arrays. With an empty name
    // list, 0xFFFF has no name to take.
    const Case cases[] = {
        {"arrays of different lengths", 338, ButtonOfVersion(338, 3, {}, {}, 1)},
        {"three looks", 338, ButtonOfVersion(338, 3, {}, {}, 3)},
        {"an inline bitmap without a name", 240, ButtonOfVersion(240, 3, {}, {})},
        {"old: an inline bitmap without a name", 234, ButtonOfVersion(234, 3, {}, {})},
        {"a cut record", 338,
         [] {
             Bytes bytes = ButtonOfVersion(338, 3);
             // Font 3 adds no font record, so the flags are the last byte and the cut falls into
             // the final fields.
             bytes.resize(bytes.size() - 3);
             return bytes;
         }()},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        korvo::test::RecordingDocument document;
        GraphicObjectLinks links;
        links.document = &document;
        const CScopedGraphicObjectLinks scope(links);
        SetProjectFileVersion(c.version);
        C2StButton button = FourLooks();
        EXPECT_THROW(korvo::test::LoadBytes(button, c.bytes), CArchiveException);
        // The button must still be the one from before the load, so nothing may be taken over
        // until the record has proved good. The same goes for the document, which must not have
        // been given a bitmap.
        EXPECT_EQ(button.GetLookCount(), 4);
        EXPECT_EQ(button.m_captions.GetAt(2), "on");
        EXPECT_TRUE(document.bitmaps.empty());
    }
}

TEST_F(TwoStateButtonTest, EveryLookDrawsItsFaceFrameBitmapAndCaption)
{
    ObjectApplication application;
    const std::string folder = korvo::test::NewTestFolder();
    // A red disc on white, 16 x 16.
    const CString disc = korvo::test::WriteBitmap(folder, "disc.bmp", 16, 16, [](int x, int y) {
        const int dx = x - 8;
        const int dy = y - 8;
        return dx * dx + dy * dy < 40 ? RGB(255, 0, 0) : RGB(255, 255, 255);
    });
    const WORD bitmap = static_cast<WORD>(application.tables.AddBitmap(disc));
    const WORD font = static_cast<WORD>(application.AddFont("Arial", -12));
    ASSERT_NE(GetAppBitmap(bitmap), nullptr);

    // The dark blue ground is none of the face colours, so a pixel left unpainted can be
    // recognised.
    korvo::test::Canvas canvas(460, 150, RGB(0, 0, 128));
    CDC& dc = canvas.dc;
    // Each look aligns caption and bitmap its own way (single line, bitmap aligned):
    // left/middle, right/middle, centre/top, centre/bottom.
    const DWORD alignments[] = {0u | (2u << 26), 1u << 24 | (2u << 26), 2u << 24, 2u << 24 | (1u << 26)};
    const COLORREF faces[] = {RGB(192, 192, 192), RGB(160, 160, 160), RGB(0, 200, 0), RGB(0, 150, 0)};
    auto fourLooks = [&] {
        C2StButton button = FourLooks();
        button.m_nFont = font;
        for (int i = 0; i < 4; ++i)
        {
            // One word per look: the face colour in the low 24 bits, the flags and both alignments
            // above it.
            button.m_backgrounds.SetAt(i, faces[i] | C2StButton::kAlignBitmap | C2StButton::kSingleLine |
                                              alignments[i]);
            button.m_bitmaps.SetAt(i, bitmap);
        }
        button.SetRect(RECT{0, 0, 100, 40});
        return button;
    };
    const POINT places[] = {{10, 10}, {120, 10}, {230, 10}, {340, 10}};
    const struct
    {
        // The states run in the order of the look index, so button i draws look i: value 1 and
        // pressed gives look 3.
        LONG value;
        bool pressed;
    } states[] = {{0, false}, {0, true}, {1, false}, {1, true}};
    for (int i = 0; i < 4; ++i)
    {
        C2StButton button = fourLooks();
        button.m_nValue = states[i].value;
        if (states[i].pressed)
            button.m_nFlags |= C2StButton::kPressed;
        // The rectangle starts at 0,0 for each button; the point passed in moves it to its place
        // on the canvas.
        button.Draw(&dc, &places[i], nullptr, 1.0f);
    }
    // No fill, the bitmap transparent (white left out) at the top-left corner; then one look
    // without font (no caption) whose value is not valid (the overlay).
    C2StButton clear;
    // White is not a fill here but the colour of the bitmap that is left out when drawing.
    clear.m_backgrounds.SetAt(0, RGB(255, 255, 255) | C2StButton::kNoFill | C2StButton::kTransparentBitmap |
                                     C2StButton::kSingleLine | (1u << 24) | (1u << 26));
    clear.m_bitmaps.SetAt(0, bitmap);
    clear.m_nFont = font;
    clear.m_captions.SetAt(0, "clear");
    // The frame flag 0x08 is off, so no outline covers the corner pixels checked below.
    clear.m_nFlags = 0x04;
    clear.SetRect(RECT{0, 0, 100, 40});
    const POINT clearAt{10, 80};
    clear.Draw(&dc, &clearAt, nullptr, 1.0f);
    C2StButton invalid;
    invalid.m_backgrounds.SetAt(0, RGB(255, 255, 0));
    invalid.m_nFont = 0xFFF0; // names no font
    invalid.m_captions.SetAt(0, "never");
    invalid.m_nValidity = 0x80;
    invalid.SetRect(RECT{0, 0, 100, 40});
    const POINT invalidAt{120, 80};
    invalid.Draw(&dc, &invalidAt, nullptr, 1.0f);

    const std::string path = folder + "/buttons.png";
    ASSERT_TRUE(SaveBitmapToPng(canvas.bitmap, path.c_str()));
    // With the variable set, a second copy of the picture is kept in that folder; unset, getenv
    // gives null and nothing more is written.
    if (const char* keep = std::getenv("KORVO_SCREENSHOT_DIR"))
        SaveBitmapToPng(canvas.bitmap, (std::string(keep) + "/buttons.png").c_str());

    const std::vector<BYTE> bits = canvas.Bits();
    auto at = [&](int x, int y) { return canvas.At(bits, x, y); };
    const COLORREF white = RGB(255, 255, 255);
    const COLORREF grey = RGB(128, 128, 128);
    const COLORREF black = RGB(0, 0, 0);
    // Look 0, raised: black outline, white highlight inside the top-left, grey shadow inside
    // the bottom-right; the face colour inside.
    EXPECT_EQ(at(10, 30), black);
    EXPECT_EQ(at(11, 30), white);
    EXPECT_EQ(at(12, 30), white);
    EXPECT_EQ(at(108, 30), grey);
    // The button covers rows 10 to 49. Row 47 is still grey, so the shadow lies inside the outline
    // and is more than one pixel wide.
    EXPECT_EQ(at(60, 47), grey);
    EXPECT_EQ(at(95, 15), RGB(192, 192, 192));
    // Look 1, pressed: grey inside the top-left, white inside the bottom-right.
    EXPECT_EQ(at(121, 30), grey);
    EXPECT_EQ(at(218, 30), white);
    EXPECT_EQ(at(205, 15), RGB(160, 160, 160));
    // Look 2, pair 1: the plain outline only.
    EXPECT_EQ(at(230, 30), black);
    EXPECT_EQ(at(231, 30), RGB(0, 200, 0));
    EXPECT_EQ(at(329, 30), black);
    // Look 3, pressed.
    EXPECT_EQ(at(341, 30), grey);
    // The bitmaps (16 x 16, most of the red disc visible beside the caption): left and middle,
    // right and middle inside the pressed border (one pixel in), centred at the top, centred at
    // the bottom inside the border; nothing of them one bitmap further on.
    auto redIn = [&](int left, int top) {
        int red = 0;
        for (int x = left; x < left + 16; ++x)
            for (int y = top; y < top + 16; ++y)
                red += at(x, y) == RGB(255, 0, 0) ? 1 : 0;
        return red;
    };
    // Each button is 100 x 40. Middle gives 10 + (40 - 16) / 2 = 22, centre 230 + (100 - 16) / 2 =
    // 272. Right inside the border gives 120 + 100 - 16 - 1 = 203, bottom inside it 10 + 40 - 16 -
    // 1 = 33.
    const POINT bitmapsAt[] = {{10, 22}, {203, 22}, {272, 10}, {382, 33}};
    for (const POINT& p : bitmapsAt)
    {
        SCOPED_TRACE(testing::Message() << "bitmap at " << p.x << "," << p.y);
        // The caption may cover part of the disc, so a lower limit is asked for instead of an
        // exact count.
        EXPECT_GT(redIn(p.x, p.y), 40);
        EXPECT_EQ(redIn(p.x + 16, p.y) + redIn(p.x - 16, p.y), 0);
    }
    EXPECT_EQ(at(10, 22 + 1), RGB(0, 0, 0));           // the frame drawn over the bitmap's corner
    EXPECT_EQ(at(10 + 3, 22 + 1), RGB(255, 255, 255)); // its white, copied opaque
    // Captions: dark text pixels near the side they are aligned to.
    auto inkIn = [&](int left, int top, int right, int bottom) {
        int ink = 0;
        for (int x = left; x < right; ++x)
            for (int y = top; y < bottom; ++y)
                ink += GetRValue(at(x, y)) + GetGValue(at(x, y)) + GetBValue(at(x, y)) < 200 ? 1 : 0;
        return ink;
    };
    // Each window lies on the side its caption is aligned to and starts a few pixels inside the
    // button, so that the outline is not counted.
    EXPECT_GT(inkIn(10 + 3, 10 + 10, 10 + 40, 10 + 30), 10);
    EXPECT_GT(inkIn(120 + 50, 10 + 10, 120 + 96, 10 + 30), 10);
    EXPECT_GT(inkIn(230 + 30, 10 + 3, 230 + 70, 10 + 18), 10);
    EXPECT_GT(inkIn(340 + 20, 10 + 22, 340 + 80, 10 + 38), 10);
    // The transparent bitmap keeps the canvas where the bitmap is white; no fill around it.
    EXPECT_EQ(at(clearAt.x + 1, clearAt.y + 1), RGB(0, 0, 128));
    EXPECT_EQ(at(clearAt.x + 8, clearAt.y + 8), RGB(255, 0, 0));
    // The offset 15,15 is the bitmap's last corner: 7 * 7 + 7 * 7 = 98 is outside the disc, so it
    // is white there and left out.
    EXPECT_EQ(at(clearAt.x + 15, clearAt.y + 15), RGB(0, 0, 128));
    EXPECT_EQ(at(clearAt.x + 60, clearAt.y + 20), RGB(0, 0, 128));
    // The invalid look: its fill masked by the pattern, no caption.
    int yellow = 0;
    int masked = 0;
    // One row is scanned across the whole width. The font does not exist, so black cannot come
    // from text, and the outline adds only a pixel or two; more than 20 of each colour needs the
    // pattern over the fill.
    for (int x = invalidAt.x; x < invalidAt.x + 100; ++x)
    {
        yellow += at(x, invalidAt.y + 20) == RGB(255, 255, 0) ? 1 : 0;
        masked += at(x, invalidAt.y + 20) == black ? 1 : 0;
    }
    EXPECT_GT(yellow, 20);
    EXPECT_GT(masked, 20);
}

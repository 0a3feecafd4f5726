// The set-value button: defaults, the press with a preset or a source over real process
// variables, the enable rule, the combined value state, the press margin, value texts, copies
// and their slots, the stored form, bitmap alignment and the face in every state.
#include "korvo/objects/SetValue.h"

#include "korvo/objects/detail/AlignBitmapInRect.h"
#include "korvo/util/FileVersions.h"

#include "platform/base/Archive.h"
#include "platform/ui/ImageFile.h"

#include "tests/korvo/objects/ObjectFixtures.h"
#include "tests/platform/ui/Canvas.h"
#include "tests/support/ArchiveBytes.h"

#include <gtest/gtest.h>

#include <cstdlib>

using korvo::test::ArchiveBytes;
using korvo::test::Bytes;
using korvo::test::DefaultBase;
using korvo::test::Deliver;
using korvo::test::DeliverFloat;
using korvo::test::MakeVariable;
using korvo::test::ObjectApplication;

namespace
{
// Presses, stores, copies and draws the set-value button without a window. Its variables sit in
// slots: 0 enables it, 1 is the target it writes, and 2 is the source, present while the button
// takes its value from a variable instead of the preset. Most tests bind variables to these slots,
// deliver values and qualities to them and then read the button's answers. The drawing test paints
// onto a canvas and probes single pixels, so its coordinates depend on the rectangles and
// positions given there.
CSetValue ButtonOfType(int type, bool source)
{
    CSetValue button;
    // The source has to be chosen before the type, because a button without one refuses the text
    // type and stays at long.
    if (source)
        button.UseSource();
    button.SetValueType(type);
    return button;
}
} // namespace

TEST(SetValueTest, ANewButtonHasTheDefaults)
{
    CSetValue button;
    EXPECT_EQ(button.GetTypeId(), 2032);
    EXPECT_EQ(button.m_faceWord, 0x15C0C0C0u);
    EXPECT_EQ(button.m_nFlags, 0x2B);
    EXPECT_EQ(button.GetValueType(), CSetValue::kTypeLong);
    EXPECT_EQ(button.m_nFontHeight, 10);
    EXPECT_EQ(button.GetVarCount(), 2);
    EXPECT_EQ(button.HasEnableVar(), 1);
    // The target in slot 1 is the main variable, not the enable variable in slot 0.
    EXPECT_EQ(button.GetMainVarIndex(POINT{}), 1);
    EXPECT_TRUE(button.IsOperable());
    EXPECT_FALSE(button.Refresh());
    EXPECT_EQ(button.GetBitmapCount(), 1);
    EXPECT_EQ(button.GetFontCount(), 1);
    // Slot 2 does not exist yet, so its name is null; once there is a source the name is an empty
    // string instead.
    EXPECT_EQ(button.GetVarName(2), nullptr);
    // A source adds a third, empty slot; the text type only with it.
    button.SetValueType(CSetValue::kTypeText);
    EXPECT_EQ(button.GetValueType(), CSetValue::kTypeLong);
    button.UseSource();
    EXPECT_EQ(button.GetVarCount(), 3);
    EXPECT_STREQ(button.GetVarName(2), "");
    button.SetValueType(CSetValue::kTypeText);
    EXPECT_EQ(button.GetValueType(), CSetValue::kTypeText);
    // Back to the preset: two slots, text becomes long.
    auto source = MakeVariable();
    button.SetVar(2, source.get());
    button.UsePreset();
    EXPECT_EQ(button.GetVarCount(), 2);
    EXPECT_EQ(button.GetValueType(), CSetValue::kTypeLong);
    EXPECT_EQ(button.GetVar(2), nullptr);
    // The array is read directly because GetVar(2) alone cannot tell a cleared pointer from one
    // that is merely outside the count.
    EXPECT_EQ(button.m_slots.vars[2], nullptr);
}

TEST(SetValueTest, APressWritesThePresetOrTheSource)
{
    struct Case
    {
        const char* name;
        int type;
        bool source;
        LongOrFloat preset;
        int targetType;
        // Held as a double, so the 2.7f case is written as a float: widened, it equals what
        // GetFloat returns, while a plain 2.7 would not.
        double expected;
    };
    const Case cases[] = {
        {"preset long 12", 1, false, LongOrFloat::FromLong(12), kValueLong, 12},
        {"preset float 2.5", 2, false, LongOrFloat::FromFloat(2.5f), kValueFloat, 2.5},
        {"source float 2.7", 2, true, {}, kValueFloat, 2.7f},
        {"source long of a float 2.7", 1, true, {}, kValueLong, 3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto target = MakeVariable(c.targetType);
        auto source = MakeVariable(kValueFloat);
        // A long button that copies this value has to write 3: the source is rounded to the
        // nearest whole number, not cut to 2.
        DeliverFloat(*source, 2.7f);
        CSetValue button = ButtonOfType(c.type, c.source);
        button.m_preset = c.preset;
        button.SetVar(1, target.get());
        if (c.source)
            button.SetVar(2, source.get());
        // The value is checked before the release, so the write has to happen on the press itself.
        button.OnClick(0, 0);
        EXPECT_TRUE(button.IsPressed());
        const double now = c.targetType == kValueFloat ? target->GetFloat() : target->GetLong();
        EXPECT_EQ(now, c.expected);
        button.OnRelease(0, 0);
        EXPECT_FALSE(button.IsPressed());
    }
    // A text target takes the source's text.
    auto textTarget = MakeVariable(kValueText);
    auto textSource = MakeVariable(kValueText);
    textSource->ClearValue("recipe B");
    // Text goes from variable to variable and never through the preset, so both ends are text
    // variables here.
    CSetValue text = ButtonOfType(CSetValue::kTypeText, true);
    text.SetVar(1, textTarget.get());
    text.SetVar(2, textSource.get());
    text.OnClick(0, 0);
    EXPECT_EQ(textTarget->GetValueText(), "recipe B");
    // Nothing without a target or a source; still pressed.
    CSetValue unbound = ButtonOfType(CSetValue::kTypeLong, true);
    // The target still holds "recipe B" from the press above, so finding it unchanged shows that
    // nothing was written without a source.
    unbound.SetVar(1, textTarget.get());
    unbound.OnClick(0, 0);
    EXPECT_TRUE(unbound.IsPressed());
    EXPECT_EQ(textTarget->GetValueText(), "recipe B");
}

TEST(SetValueTest, EnableRuleAndCombinedValueState)
{
    auto enable = MakeVariable();
    auto target = MakeVariable();
    auto source = MakeVariable();
    struct Case
    {
        bool withEnable;
        LONG enableValue;
        WORD enableQuality;
        bool withSource;
        // A quality of 0x00 stands for not good in these cases, against kQualityGood for good.
        WORD sourceQuality;
        WORD targetQuality;
        BOOL enabled;
    };
    const WORD good = CPMaker::kQualityGood;
    const Case cases[] = {
        {false, 0, good, false, good, good, TRUE},
        {true, 0, good, false, good, good, FALSE}, // enable variable 0
        {true, 1, 0x00, false, good, good, FALSE}, // enable variable not good
        {true, 1, good, false, good, good, TRUE},
        {false, 0, good, true, 0x00, good, FALSE}, // source not good
        {false, 0, good, true, good, 0x00, TRUE},  // a bad target does not disable
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.withEnable << c.enableValue << c.withSource << c.sourceQuality
                                        << " " << c.targetQuality);
        CSetValue button = ButtonOfType(CSetValue::kTypeLong, c.withSource);
        // All three variables are shared by the cases, so each case delivers them afresh, even
        // those it does not bind.
        Deliver(*enable, c.enableValue, c.enableQuality);
        Deliver(*source, 1, c.sourceQuality);
        Deliver(*target, 1, c.targetQuality);
        if (c.withEnable)
            button.SetVar(0, enable.get());
        button.SetVar(1, target.get());
        if (c.withSource)
            button.SetVar(2, source.get());
        EXPECT_EQ(button.IsEnabled(), c.enabled);
    }
    // Value state: the target alone, or the worse of both with state 1 before state 2.
    CSetValue plain;
    // With no target bound the state is 2, the same as for a variable whose quality is not good.
    EXPECT_EQ(plain.GetValueState(), 2);
    // The last case left the target with a bad quality, so it needs a good value before state 0
    // can be expected.
    Deliver(*target, 1, good);
    plain.SetVar(1, target.get());
    EXPECT_EQ(plain.GetValueState(), 0);
    CSetValue both = ButtonOfType(CSetValue::kTypeLong, true);
    both.SetVar(1, target.get());
    both.SetVar(2, source.get());
    Deliver(*source, 1, good);
    EXPECT_EQ(both.GetValueState(), 0);
    // The target is still good; the source alone brings the combined state to 2.
    Deliver(*source, 1, 0x00);
    EXPECT_EQ(both.GetValueState(), 2);
    // Blinking follows the source only.
    source->Flags.Shownew = 1;
    // The target gets the flag as well, so that the plain button, which has just the target, shows
    // that this flag is ignored.
    target->Flags.Shownew = 1;
    EXPECT_TRUE(both.BlinksOnChange());
    EXPECT_FALSE(plain.BlinksOnChange());
}

TEST(SetValueTest, PressMarginAndValueTexts)
{
    CSetValue button;
    button.SetRect(RECT{20, 20, 60, 40});
    // The hit area reaches 5 pixels beyond the rectangle with its edges included: 20 - 5 = 15 and
    // 60 + 5 = 65 hit, while 14 and 66 miss.
    EXPECT_TRUE(button.MouseHit(15, 15));
    EXPECT_TRUE(button.IsPressed());
    EXPECT_TRUE(button.MouseHit(65, 45));
    EXPECT_FALSE(button.MouseHit(66, 30));
    // A miss also releases the button: the hit before had pressed it, and MouseHit sets the state
    // as well as answering.
    EXPECT_FALSE(button.IsPressed());
    EXPECT_FALSE(button.MouseHit(30, 14));

    auto variable = MakeVariable(kValueFloat);
    DeliverFloat(*variable, 2.5f);
    CString text;
    CSetValue floats = ButtonOfType(CSetValue::kTypeFloat, false);
    floats.GetValueText(variable.get(), text);
    EXPECT_EQ(text, "2.5");
    // The button's type decides the format, not the variable's: the long button prints the same
    // float variable as a whole number.
    button.GetValueText(variable.get(), text);
    EXPECT_EQ(text, FormatString("%d", static_cast<int>(variable->GetLong())));
    // With a bad quality the text has to be emptied, not left alone; it still holds the number
    // from the call before.
    DeliverFloat(*variable, 2.5f, 0x00);
    floats.GetValueText(variable.get(), text);
    EXPECT_TRUE(text.IsEmpty());
}

TEST(SetValueTest, CopiesSizeTheirSlotsAndKeepTheirVariables)
{
    // The slots are given plain pointers. The variables are declared first and therefore outlive
    // the buttons that point at them.
    auto target = MakeVariable();
    auto source = MakeVariable();
    CSetValue from = ButtonOfType(CSetValue::kTypeFloat, true);
    from.m_caption = "Start";
    from.SetVarName(2, "Speed");
    from.m_preset = LongOrFloat::FromFloat(1.5f);
    from.m_nFlags |= CSetValue::kPressed;
    from.SetVar(1, target.get());
    std::unique_ptr<CKisRect> clone(from.Clone());
    auto* copy = dynamic_cast<CSetValue*>(clone.get());
    ASSERT_NE(copy, nullptr);
    // A clone takes the settings and the slot names but none of the bound variables.
    EXPECT_EQ(copy->GetVar(1), nullptr);
    EXPECT_EQ(copy->GetVarCount(), 3);
    EXPECT_STREQ(copy->GetVarName(2), "Speed");
    EXPECT_EQ(copy->m_caption, "Start");
    EXPECT_EQ(copy->m_preset.Float(), 1.5f);
    // CopyFrom keeps the bound variables within the new count.
    CSetValue into;
    into.SetVar(1, target.get());
    into.CopyFrom(&from);
    EXPECT_EQ(into.GetVar(1), target.get());
    EXPECT_EQ(into.GetVarCount(), 3);
    into.SetVar(2, source.get());
    CSetValue preset;
    // The preset button has two slots and no variables. The target in slot 1 survives, while the
    // source in slot 2 is dropped along with its slot.
    into.CopyFrom(&preset);
    EXPECT_EQ(into.GetVarCount(), 2);
    EXPECT_EQ(into.GetVar(1), target.get());
    EXPECT_EQ(into.m_slots.vars[2], nullptr);
}

TEST(SetValueTest, StoredFormAndItsInlineFont)
{
    CSetValue button;
    // Pressed is a passing state: it is set here so that the expected flags byte 0x2B proves it is
    // masked out when storing.
    button.m_nFlags |= CSetValue::kPressed;
    ArchiveBytes golden;
    // This is the byte layout of stored buttons. A field that moves or changes its width would
    // make them unreadable, so the order here must hold.
    const Bytes expected = DefaultBase(golden)
                               .Count(2)
                               .Str("")
                               .Str("")
                               .Str("") // caption
                               .U16(0)  // font id
                               .U16(10) // font height
                               .U16(0)  // font width
                               .U32(0x15C0C0C0)
                               .U32(0)   // text colour
                               .U16(0)   // bitmap id
                               .U8(0x2B) // flags, never the pressed bit
                               .U32(0)   // preset
                               .Get();
    EXPECT_EQ(korvo::test::StoredBytes(button), expected);

    CSetValue changed = ButtonOfType(CSetValue::kTypeFloat, true);
    changed.SetVarName(2, "Source");
    changed.m_caption = "Fill";
    changed.m_preset = LongOrFloat::FromFloat(2.5f);
    changed.m_nBitmap = 4;
    changed.m_faceWord = 0xD2FF0000;
    CSetValue back;
    korvo::test::LoadBytes(back, korvo::test::StoredBytes(changed));
    // Comparing the bytes of a second store covers every stored field at once, including ones not
    // checked by name.
    EXPECT_EQ(korvo::test::StoredBytes(back), korvo::test::StoredBytes(changed));
    EXPECT_EQ(back.GetVarCount(), 3);

    // A font id 0xFFFF is followed by a 60-byte LOGFONT; the flags' bit 4 sizes the slots.
    korvo::test::RecordingDocument document;
    // An inline font needs a document to take it, so the recording document is linked in while
    // this scope lasts.
    GraphicObjectLinks links;
    links.document = &document;
    const CScopedGraphicObjectLinks scope(links);
    ArchiveBytes inlineFont;
    DefaultBase(inlineFont).Count(2).Str("E").Str("T").Str("Go").U16(0xFFFF);
    // Five 32-bit numbers and eight bytes make 28; the face name below fills the other 32 of the
    // 60 bytes.
    inlineFont.I32(-16).I32(0).I32(0).I32(0).I32(700).U8(0).U8(0).U8(0).U8(0).U8(0).U8(0).U8(0).U8(0);
    std::string face = "Arial";
    // The face name has a fixed width of 32 characters and is padded with zeros.
    face.resize(32, '\0');
    for (char ch : face)
        inlineFont.U8(static_cast<unsigned char>(ch));
    // The flags 0xBB have bit 4 set, so reading makes three slots although two names are stored.
    // Bit 7 is dropped, which gives 0x3B.
    inlineFont.U16(12).U16(0).U32(0x15C0C0C0).U32(0xFF).U16(0).U8(0xBB).U32(7);
    CSetValue read;
    korvo::test::LoadBytes(read, inlineFont.Get());
    // The id 40 is not in the bytes: they hold 0xFFFF, and the id replaces it once the document
    // has taken the font.
    EXPECT_EQ(read.m_nFont, 40);
    ASSERT_EQ(document.fonts.size(), 1u);
    EXPECT_STREQ(document.fonts[0].lfFaceName, "Arial");
    EXPECT_EQ(read.m_nFlags, 0x3B);
    EXPECT_EQ(read.GetVarCount(), 3);
    EXPECT_STREQ(read.GetVarName(2), "");
    EXPECT_EQ(read.m_preset.Long(), 7);
    EXPECT_EQ(read.m_caption, "Go");

    // Four names: an archive error, the button left alone.
    ArchiveBytes bad;
    // The rest of the record is complete, so the count of four is what fails. The button must not
    // be changed before the names are accepted.
    DefaultBase(bad).Count(4).Str("a").Str("b").Str("c").Str("d").Str("").U16(0).U16(10).U16(0);
    bad.U32(0).U32(0).U16(0).U8(0x2B).U32(0);
    CSetValue victim;
    victim.m_caption = "kept";
    EXPECT_THROW(korvo::test::LoadBytes(victim, bad.Get()), CArchiveException);
    EXPECT_EQ(victim.m_caption, "kept");
}

TEST(SetValueTest, AlignButtonBitmapPlacesOrShowsPartOfTheBitmap)
{
    struct Case
    {
        // Without this flag the vertical alignment is ignored and the bitmap stays at the top.
        BOOL vertical;
        int hAlign;
        int vAlign;
        SIZE bitmap;
        LONG left;
        LONG top;
        // The first bitmap column and row to show. They are above 0 when the bitmap is larger than
        // the rectangle: centred, 40 in 30 starts at (40 - 30) / 2 = 5.
        int sourceX;
        int sourceY;
    };
    // The rectangle is 10,10 to 40,40 (30 x 30).
    const Case cases[] = {
        {FALSE, 2, 0, {40, 10}, 10, 10, 5, 0},  // wider, centred: its middle 30 columns
        {FALSE, 2, 0, {20, 10}, 15, 10, 0, 0},  // narrower, centred: 5 from the left
        {FALSE, 1, 0, {20, 10}, 20, 10, 0, 0},  // right
        {FALSE, 1, 0, {45, 10}, 10, 10, 15, 0}, // wider, right: its right part
        {FALSE, 0, 2, {20, 20}, 10, 10, 0, 0},  // left; vertical ignored without the flag
        {FALSE, 3, 0, {20, 20}, 10, 10, 0, 0},  // 3 counts as left
        {TRUE, 0, 1, {20, 20}, 10, 20, 0, 0},   // bottom
        {TRUE, 0, 2, {20, 21}, 10, 14, 0, 0},   // middle, halves cut
        {TRUE, 0, 2, {20, 41}, 10, 10, 0, 5},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << c.hAlign << "/" << c.vAlign << " " << c.bitmap.cx << "x" << c.bitmap.cy);
        RECT r{10, 10, 40, 40};
        int sx = 0;
        int sy = 0;
        AlignButtonBitmap(c.vertical, c.hAlign, c.vAlign, r, c.bitmap, sx, sy);
        EXPECT_EQ(r.left, c.left);
        EXPECT_EQ(r.top, c.top);
        // The right and bottom edges stay put in every case, even for a bitmap smaller than the
        // rectangle; placing it moves the left and top edges alone.
        EXPECT_EQ(r.right, 40);
        EXPECT_EQ(r.bottom, 40);
        EXPECT_EQ(sx, c.sourceX);
        EXPECT_EQ(sy, c.sourceY);
    }
}

TEST(SetValueTest, TheFaceInEveryState)
{
    ObjectApplication application;
    const std::string folder = korvo::test::NewTestFolder();
    // 40 x 20: red left half, blue right half, a white column at x 20 (the transparent colour).
    const CString stripes = korvo::test::WriteBitmap(folder, "stripes.bmp", 40, 20, [](int x, int) {
        if (x == 20)
            return RGB(255, 255, 255);
        return x < 20 ? RGB(255, 0, 0) : RGB(0, 0, 255);
    });
    const WORD bitmap = static_cast<WORD>(application.tables.AddBitmap(stripes));
    // The font is 12 pixels high, which the row count for the wrapped caption at the end relies
    // on.
    const WORD font = static_cast<WORD>(application.AddFont("Arial", -12));
    ASSERT_NE(GetAppBitmap(bitmap), nullptr);
    korvo::test::Canvas canvas(480, 130, RGB(0, 0, 128));
    CDC& dc = canvas.dc;
    auto make = [&](DWORD word, const char* caption) {
        CSetValue button;
        button.m_faceWord = word;
        button.m_caption = caption;
        button.m_nFont = font;
        // Each button has its rectangle at the origin, and the point passed to Draw moves it to
        // its place on the canvas.
        button.SetRect(RECT{0, 0, 100, 40});
        return button;
    };
    // Raised, pressed (framed both), a centred bitmap in a 30-pixel face, a transparent
    // bitmap without fill, a wrapped caption, one not valid.
    CSetValue raised = make(0x15C0C0C0, "Raised");
    CSetValue pressed = make(0x15C0C0C0, "Pressed");
    pressed.m_nFlags |= CSetValue::kPressed;
    // 0x92 sets bitmap alignment (0x80) and a single line (0x10), with horizontal alignment 2 and
    // vertical 0.
    CSetValue centred = make(0x92C0C0C0, "");
    centred.m_nBitmap = bitmap;
    centred.SetRect(RECT{0, 0, 30, 40});
    CSetValue clear = make(0xF0FFFFFF, "");
    clear.m_nBitmap = bitmap;
    // Without the frame the bitmap reaches the edge, so the pixel one step inside the corner shows
    // its red and not a highlight.
    clear.m_nFlags &= static_cast<BYTE>(~CSetValue::kButtonFrame);
    // 0x02 leaves the single-line bit clear, so this caption may wrap.
    CSetValue wrapped = make(0x02C0C0C0, "A caption that wraps over lines");
    CSetValue invalid = make(0x15FFFF00, "never");
    invalid.m_nValidity = 0x80;
    const struct
    {
        CSetValue* button;
        POINT at;
    } places[] = {{&raised, {10, 10}}, {&pressed, {120, 10}}, {&centred, {230, 10}},
                  {&clear, {280, 10}}, {&wrapped, {10, 70}},  {&invalid, {120, 70}}};
    for (const auto& p : places)
        p.button->Draw(&dc, &p.at, nullptr, 1.0f);
    ASSERT_TRUE(SaveBitmapToPng(canvas.bitmap, (folder + "/setvalue.png").c_str()));
    // When the variable names a folder, a second copy of the picture is kept there for looking at.
    if (const char* keep = std::getenv("KORVO_SCREENSHOT_DIR"))
        SaveBitmapToPng(canvas.bitmap, (std::string(keep) + "/setvalue.png").c_str());

    // The pixels are fetched once, and all the probes below read this copy.
    const std::vector<BYTE> bits = canvas.Bits();
    auto at = [&](int x, int y) { return canvas.At(bits, x, y); };
    const COLORREF white = RGB(255, 255, 255);
    const COLORREF grey = RGB(128, 128, 128);
    const COLORREF black = RGB(0, 0, 0);
    const COLORREF red = RGB(255, 0, 0);
    const COLORREF blue = RGB(0, 0, 255);
    // Raised: outline, highlight top-left, shadow bottom-right, grey face.
    EXPECT_EQ(at(10, 30), black);
    EXPECT_EQ(at(11, 30), white);
    // 108 is 98 pixels into a face 100 wide, so it lies just inside the outline at 109.
    EXPECT_EQ(at(108, 30), grey);
    EXPECT_EQ(at(60, 15), RGB(192, 192, 192));
    // Pressed: shadow top-left, highlight bottom-right.
    EXPECT_EQ(at(121, 30), grey);
    EXPECT_EQ(at(218, 30), white);
    // Centred 40-pixel bitmap in the 30-pixel face: source x 5, so the white column (20)
    // lands at 230 + 15; red before, blue after; the top edge kept (not single line).
    EXPECT_EQ(at(240, 20), red);
    EXPECT_EQ(at(245, 20), white);
    EXPECT_EQ(at(250, 20), blue);
    // Transparent, no fill, aligned at the top-left corner: the white column left out.
    EXPECT_EQ(at(281, 11), red);
    EXPECT_EQ(at(300, 11), RGB(0, 0, 128));
    EXPECT_EQ(at(301, 11), blue);
    // This point is 50 right and 25 down in the button, outside the 40 x 20 bitmap, so the canvas
    // colour shows that nothing was filled.
    EXPECT_EQ(at(330, 35), RGB(0, 0, 128));
    // The wrapped caption writes on more than one line.
    auto inkRows = [&](int x0, int y0, int x1, int y1) {
        // Counts the pixel rows in which at least one pixel differs from the grey face.
        int rows = 0;
        for (int y = y0; y < y1; ++y)
        {
            bool ink = false;
            for (int x = x0; x < x1 && !ink; ++x)
                ink = at(x, y) != RGB(192, 192, 192);
            rows += ink ? 1 : 0;
        }
        return rows;
    };
    // The area starts 4 pixels inside the button, which keeps the frame out of the count. One line
    // of a 12-pixel font cannot mark more than 20 rows, so a second line must be there.
    EXPECT_GT(inkRows(14, 74, 106, 106), 20);
}

TEST(SetValueTest, TheCaptionFontFollowsTheZoomByItsFlags)
{
    ObjectApplication application;
    const int font = application.AddFont("Arial", -10);
    CSetValue button;
    button.m_nFontHeight = -10;
    button.m_nFontWidth = 4;
    button.SetRect(RECT{0, 0, 40, 20});
    // The layout goes from 100 x 100 to 150 x 200, a factor of 1.5 across and 2 down. Flag 0x01
    // scales the font by the width, -10 to -15 and 4 to 6; adding 0x02 uses the height, giving -20
    // and 8.
    const DESIGNRECT design{0, 0, 100, 100};
    const struct
    {
        BYTE flags;
        LONG height;
        LONG width;
    } cases[] = {{0x01, -15, 6}, {0x03, -20, 8}, {0x00, -10, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(int(c.flags));
        // Layout can leave another font id in the button, so each pass starts again from the
        // registered font. With flags 0 that font is used as it is, with width 0 and not the
        // button's 4.
        button.m_nFont = static_cast<WORD>(font);
        button.m_nFlags = c.flags;
        button.Layout(design, RECT{0, 0, 150, 200});
        const LOGFONT* used = GetAppLogFont(button.m_nFont);
        ASSERT_NE(used, nullptr);
        EXPECT_EQ(used->lfHeight, c.height);
        EXPECT_EQ(used->lfWidth, c.width);
    }
}

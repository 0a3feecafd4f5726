// The text chosen by value: the state its value selects, the number of states, drawing of
// the backgrounds and texts, the font that follows the zoom, the stored forms of every
// version, and its property dialog.
#include "korvo/objects/DynKecy.h"
#include "korvo/objects/detail/DynKecyPropDlg.h"

#include "korvo/util/FileVersions.h"
#include "lang/ids/Objects.h"

#include "platform/base/Rect.h"
#include "platform/ui/ColorDialog.h"
#include "platform/ui/CommCtrl.h"
#include "platform/ui/FontDialog.h"
#include "platform/ui/ImageFile.h"

#include "tests/korvo/objects/ObjectDialogFixtures.h"
#include "tests/korvo/objects/ObjectFixtures.h"
#include "tests/platform/ui/Canvas.h"
#include "tests/support/ArchiveBytes.h"
#include "tests/support/DialogSteps.h"
#include "tests/support/Screenshot.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace korvo::test;

namespace
{
// Checks a text object whose long value picks one of several states, each state holding a text, a
// text colour and a background word. The tests build such objects in code or from hand-written
// archive bytes, then compare fields, stored bytes, painted pixels or the copy that the property
// dialog edits. The background word links them: its low 24 bits are the colour, its upper bits
// hold the alignment and the single-line and no-background switches. Tests of older layouts set
// the project file version and the document links before they load, since the bytes are read
// according to both.
class DynKecyTest : public ProjectFileVersionTest
{};

// The bounding box of the pixels of `colour` within `area` (with `other`, of every other colour).
CRect Box(const Canvas& canvas, RECT area, COLORREF colour, bool other = false)
{
    // The pixels are fetched once and every lookup below works on this copy, so the loop does not
    // go back to the bitmap for each point.
    const std::vector<BYTE> bits = canvas.Bits();
    // Starts inside out, left at the area's right edge and right at its left edge, so the first
    // matching pixel sets all four sides. If nothing matches it stays inverted, which IsRectEmpty
    // reports as empty; callers test that before they use the sides.
    RECT box{area.right, area.bottom, area.left, area.top};
    for (int y = area.top; y < area.bottom; ++y)
    {
        for (int x = area.left; x < area.right; ++x)
        {
            // One comparison serves both modes: with `other` false it skips pixels that differ
            // from `colour`, with `other` true it skips those that equal it. The second mode finds
            // text on a known background, including smoothed edge pixels of mixed colours.
            if ((canvas.At(bits, x, y) == colour) == other)
                continue;
            box.left = std::min<LONG>(box.left, x);
            box.top = std::min<LONG>(box.top, y);
            // Right and bottom are exclusive, as in any RECT, hence the one added: a single
            // matching pixel at x = 5 gives left 5 and right 6.
            box.right = std::max<LONG>(box.right, x + 1);
            box.bottom = std::max<LONG>(box.bottom, y + 1);
        }
    }
    return CRect(box);
}

// Three states "low", "normal", "high" on red, green and blue.
CDynKecy ThreeStates()
{
    // The text colours are left at the default white, which the stored form below relies on. The
    // backgrounds are bare colours with no upper bits set, so these states are neither single line
    // nor centred.
    CDynKecy text;
    text.SetStateCount(3);
    const char* names[] = {"low", "normal", "high"};
    const COLORREF colours[] = {kRed, kGreen, kBlue};
    for (int i = 0; i < 3; ++i)
    {
        text.m_texts.SetAt(i, names[i]);
        text.m_backgrounds.SetAt(i, colours[i]);
    }
    return text;
}
} // namespace

TEST_F(DynKecyTest, ANewTextAndItsClass)
{
    CDynKecy text;
    EXPECT_EQ(text.GetTypeId(), 2017);
    EXPECT_STREQ(text.GetRuntimeClass()->m_lpszClassName, "CDynKecy");
    // In MFC a schema of 0xFFFF marks a class that cannot be serialized, so 0 is a real schema
    // number here and part of what an archive records about the class.
    EXPECT_EQ(text.GetRuntimeClass()->m_wSchema, 0u);
    ASSERT_EQ(text.GetStateCount(), 1);
    EXPECT_EQ(text.m_texts.GetAt(0), "");
    EXPECT_EQ(text.m_textColors.GetAt(0), 0xFFFFFFu);
    // 0x1A is 0001 1010 in binary: bits 24-25 hold 2 (centred), bits 26-27 hold 2 (middle), bit 28
    // is single line, and bit 29, no background, is clear. The colour in the low 24 bits is black.
    EXPECT_EQ(text.m_backgrounds.GetAt(0), 0x1A000000u);
    EXPECT_EQ(text.m_nFontHeight, 10);
    EXPECT_EQ(text.m_nFontWidth, 0);
    EXPECT_EQ(text.m_nFont, 0);
    // Bit 0x01 lets the font follow the zoom and bit 0x02 takes the height ratio for it, so a new
    // text has both switched on.
    EXPECT_EQ(text.m_nFlags, 0x03);
    EXPECT_EQ(text.GetVarCount(), 1);
    EXPECT_EQ(text.GetFontCount(), 1);
    EXPECT_EQ(text.GetBitmapCount(), 0);
    EXPECT_TRUE(text.IsDynamic());
    EXPECT_FALSE(text.IsOperable());
    EXPECT_EQ(text.HasEnableVar(), 0);
    EXPECT_TRUE(text.IsResizable());
    // Creation by class name is how an archive makes objects, so this covers the runtime class
    // registration and not just the constructor. CreateObject hands over ownership, which the
    // smart pointer takes.
    std::unique_ptr<CObject> made(CRuntimeClass::FromName("CDynKecy")->CreateObject());
    EXPECT_NE(dynamic_cast<CDynKecy*>(made.get()), nullptr);
}

TEST_F(DynKecyTest, TheValueSelectsAStateHeldToTheStates)
{
    CDynKecy text;
    text.SetStateCount(2);
    struct Case
    {
        LONG value;
        int state;
    };
    // With two states the valid indices are 0 and 1: -5 is held to 0, 7 and the largest LONG to 1.
    // The last case would expose arithmetic on the value that overflows before the limit is
    // applied.
    for (const Case c : {Case{-5, 0}, Case{0, 0}, Case{1, 1}, Case{7, 1}, Case{LONG(0x7FFFFFFF), 1}})
    {
        text.m_value.SetLong(c.value);
        EXPECT_EQ(text.GetCurrentState(), c.state) << c.value;
    }
}

TEST_F(DynKecyTest, NewStatesTakeTheDefaultsAndFewerCutEveryArray)
{
    CDynKecy text;
    text.m_texts.SetAt(0, "first");
    text.m_textColors.SetAt(0, kRed);
    // The upper byte 0x20 and the colour are both unlike the default word, so a reset of state 0
    // by a resize cannot go unnoticed.
    text.m_backgrounds.SetAt(0, 0x20123456);
    struct Step
    {
        int count;
        int states;
    };
    // The steps run on the same object, so order matters. Counts of 0 and -7 both end at one
    // state, and the final growth to 2 comes after a cut, which shows that state 1 is filled with
    // defaults anew.
    for (const Step s : {Step{3, 3}, Step{1, 1}, Step{0, 1}, Step{-7, 1}, Step{2, 2}})
    {
        SCOPED_TRACE(s.count);
        text.SetStateCount(s.count);
        ASSERT_EQ(text.GetStateCount(), s.states);
        // The three arrays are indexed by the same state number, so their sizes must stay equal
        // after each resize.
        EXPECT_EQ(text.m_texts.GetSize(), s.states);
        EXPECT_EQ(text.m_textColors.GetSize(), s.states);
        // The first state stays; every new one is white on black behind the text, centred.
        EXPECT_EQ(text.m_texts.GetAt(0), "first");
        EXPECT_EQ(text.m_backgrounds.GetAt(0), 0x20123456u);
        for (int i = 1; i < s.states; ++i)
        {
            EXPECT_EQ(text.m_texts.GetAt(i), "");
            EXPECT_EQ(text.m_textColors.GetAt(i), 0xFFFFFFu);
            EXPECT_EQ(text.m_backgrounds.GetAt(i), 0x1A000000u);
        }
    }
}

TEST_F(DynKecyTest, RefreshFollowsTheVariableAndAnUnboundOneIsNotValid)
{
    CDynKecy text;
    EXPECT_FALSE(text.Refresh());
    EXPECT_FALSE(text.BlinksOnChange());
    EXPECT_EQ(text.GetValueState(), 2);

    auto variable = MakeVariable();
    // The indices 5 here and 3 for the variable are deliberately not 0: the object has a single
    // variable, and both setters are expected to reach it whatever index they get, as the reads at
    // index 0 show.
    text.SetVarName(5, "TANK");
    text.SetVar(3, variable.get());
    EXPECT_STREQ(text.GetVarName(0), "TANK");
    EXPECT_EQ(text.GetVar(0), variable.get());
    EXPECT_EQ(text.GetMainVar(POINT{0, 0}), variable.get());
    Deliver(*variable, 0);
    // A delivered 0 equals the value the text already shows, so nothing needs repainting and
    // Refresh returns false. The next delivery, 2, differs and gives true once; the repeated call
    // finds no further change.
    EXPECT_FALSE(text.Refresh());
    Deliver(*variable, 2);
    EXPECT_TRUE(text.Refresh());
    EXPECT_EQ(text.m_value.Long(), 2);
    EXPECT_FALSE(text.Refresh());
    EXPECT_EQ(text.GetValueState(), 0);
    variable->Flags.Shownew = 1;
    EXPECT_TRUE(text.BlinksOnChange());

    // Copies take the name and the shown value, never the variable.
    CDynKecy copy;
    copy.CopyFrom(&text);
    EXPECT_STREQ(copy.GetVarName(0), "TANK");
    EXPECT_EQ(copy.m_value.Long(), 2);
    EXPECT_EQ(copy.GetVar(0), nullptr);
    auto other = MakeVariable();
    // Bound first and copied into second, the copy must keep its own variable: CopyFrom neither
    // takes the source's pointer nor clears the one in place.
    copy.SetVar(0, other.get());
    copy.CopyFrom(&text);
    EXPECT_EQ(copy.GetVar(0), other.get());
    std::unique_ptr<CKisRect> clone(text.Clone());
    EXPECT_EQ(clone->GetVar(0), nullptr);
    // Equal stored bytes cover every persistent field in one comparison, without listing them. The
    // variable pointer is checked separately above, being no part of that form.
    EXPECT_EQ(StoredBytes(*static_cast<CDynKecy*>(clone.get())), StoredBytes(text));
}

TEST_F(DynKecyTest, BackgroundsTextsAndTheOverlay)
{
    ObjectApplication application;
    const WORD font = static_cast<WORD>(application.AddFont("Arial", -12));
    // The grey matches none of the backgrounds drawn, so a pixel that is still grey was not
    // painted.
    Canvas canvas(330, 100, RGB(128, 128, 128));
    const COLORREF grey = RGB(128, 128, 128);
    // Each call paints a fresh one-state text, so no setting leaks from one drawing to the next.
    // The rectangle is at the origin and `at` shifts it, which places a text drawn at (10, 10)
    // over x 10 to 109 and y 10 to 49.
    auto draw = [&](DWORD word, const char* what, POINT at, BYTE validity = CKisRect::VALID_SETTLED) {
        CDynKecy text;
        text.m_nFont = font;
        text.m_backgrounds.SetAt(0, word);
        text.m_textColors.SetAt(0, kBlack);
        text.m_texts.SetAt(0, what);
        text.m_nValidity = validity;
        text.SetRect(RECT{0, 0, 100, 40});
        text.Draw(&canvas.dc, &at, nullptr, 1.0f);
    };
    // Single line, centred, the colour as the text's background.
    draw(0x1A000000 | RGB(255, 255, 0), "single", POINT{10, 10});
    // Not single line: the whole rectangle yellow, the text wraps, top-left.
    draw(RGB(255, 255, 0), "wrapped over lines", POINT{120, 10});
    // No background at all.
    draw(0x3A000000 | RGB(255, 255, 0), "none", POINT{230, 10});
    // Not valid: the overlay over the rectangle.
    draw(RGB(255, 255, 255), "invalid", POINT{10, 55}, 0x80);
    // Without a font: only the background.
    CDynKecy fontless;
    fontless.m_nFont = 0xFFF0;
    fontless.m_backgrounds.SetAt(0, kWhite);
    fontless.m_texts.SetAt(0, "never");
    fontless.SetRect(RECT{0, 0, 100, 40});
    const POINT fontlessAt{120, 55};
    fontless.Draw(&canvas.dc, &fontlessAt, nullptr, 1.0f);
    // Saved before the pixel checks, so the picture is there to look at when one of them fails.
    SavePicture(canvas.bitmap, "text_by_value.png");

    const COLORREF yellow = RGB(255, 255, 0);
    // Single line: the text background is written with the text clipped to the rectangle,
    // which the opaque text output fills (as the dynamic text's); the line sits centred both
    // ways.
    EXPECT_EQ(canvas.At(11, 11), yellow);
    // The last pixel inside the rectangle: 10 + 100 - 1 and 10 + 40 - 1. Its yellow shows that the
    // fill reaches the far corner and not merely the area behind the letters.
    EXPECT_EQ(canvas.At(109, 49), yellow);
    EXPECT_EQ(canvas.At(9, 9), grey);
    const CRect single = Box(canvas, RECT{10, 10, 110, 50}, yellow, true);
    ASSERT_FALSE(single.IsRectEmpty());
    // The rectangle spans 10 to 110 across and 10 to 50 down, so its centre is (60, 30). The
    // tolerance allows for glyphs that do not fill their cells evenly.
    EXPECT_NEAR((single.left + single.right) / 2, 60, 3);
    EXPECT_NEAR((single.top + single.bottom) / 2, 30, 4);
    // Wrapped: two lines from the top-left corner.
    const CRect wrapped = Box(canvas, RECT{120, 10, 220, 50}, yellow, true);
    ASSERT_FALSE(wrapped.IsRectEmpty());
    EXPECT_LT(wrapped.left, 124);
    EXPECT_LT(wrapped.top, 15);
    // The font is 12 pixels high, so inked rows spanning more than 20 cannot come from one line.
    EXPECT_GT(wrapped.Height(), 20);
    // Filled: every corner yellow.
    EXPECT_EQ(canvas.At(121, 11), yellow);
    EXPECT_EQ(canvas.At(218, 48), yellow);
    // No background: nothing but text.
    EXPECT_EQ(canvas.At(231, 11), grey);
    // Fontless: white, nothing else.
    EXPECT_EQ(canvas.At(170, 75), kWhite);
    EXPECT_EQ(canvas.At(121, 56), kWhite);
}

TEST_F(DynKecyTest, StoredFormOfTheNewestLayout)
{
    CDynKecy text = ThreeStates();
    text.SetVarName(0, "TANK");
    text.m_nFont = 4;
    text.m_nFontHeight = -14;
    text.m_nFontWidth = 3;
    text.m_nFlags = 0x01;
    text.m_value.SetLong(2); // never stored
    ArchiveBytes golden;
    // The height is stored as 16 bits, so -14 becomes 65536 - 14 = 65522, or 0xFFF2. The field
    // order is fixed: name, flags, height, width, font, then the three arrays, each with its own
    // count.
    DefaultBase(golden).Str("TANK").U8(0x01).U16(0xFFF2).U16(3).U16(4);
    golden.Count(3).Str("low").Str("normal").Str("high");
    golden.Count(3).U32(0xFFFFFF).U32(0xFFFFFF).U32(0xFFFFFF);
    // A COLORREF keeps red in its lowest byte, so red is 0x0000FF and blue 0xFF0000.
    golden.Count(3).U32(0x0000FF).U32(0x00FF00).U32(0xFF0000);
    EXPECT_EQ(StoredBytes(text), golden.Get());

    CDynKecy read;
    LoadBytes(read, golden.Get());
    EXPECT_EQ(StoredBytes(read), golden.Get());
    EXPECT_STREQ(read.GetVarName(0), "TANK");
    // The source held 2 when it was stored, so 0 here shows that the value is not carried through
    // the file.
    EXPECT_EQ(read.m_value.Long(), 0);
}

namespace
{
// Two states "Off" and "On" over "Pump", the font id as given, in the layout of `version`.
Bytes TextOfVersion(int version, WORD font, int colourCount = 2)
{
    ArchiveBytes bytes;
    BaseWithMainName(bytes, version, "Pump");
    bytes.U8(0x02).U16(12).U16(5);
    if (version >= 235)
    {
        bytes.U16(font);
        bytes.Count(2).Str("Off").Str("On");
        bytes.Count(static_cast<unsigned>(colourCount));
        // Consecutive values keep the colours apart: the first is 0x0000FF and the second
        // 0x000100, so a reader that mixes up the indices is noticed.
        for (int i = 0; i < colourCount; ++i)
            bytes.U32(0x0000FF + static_cast<unsigned>(i));
        bytes.Count(2).U32(0x1A00FF00).U32(0x2A000000);
    }
    else
    {
        bytes.U16(0x1234).U16(font);
        bytes.Object("CStringArray").Count(2).Str("Off").Str("On");
        bytes.Object("CDWordArray").Count(static_cast<unsigned>(colourCount));
        for (int i = 0; i < colourCount; ++i)
            bytes.U32(0x0000FF + static_cast<unsigned>(i));
        bytes.Object("CDWordArray").Count(2).U32(0x1A00FF00).U32(0x2A000000);
    }
    // The inline font comes after the arrays.
    if (font == 0xFFFF)
        FontRecord(bytes, version >= 250);
    return bytes.Get();
}
} // namespace

TEST_F(DynKecyTest, EveryOlderLayoutReadsIntoTheSameText)
{
    // The versions sit on both sides of each change in layout: 235 and 234 for the arrays, 250 and
    // 249 for the inline font, 251 and 250 for the place of the variable's name.
    for (const int version : {338, 251, 250, 249, 247, 235, 234, 200})
    {
        for (const WORD font : {WORD(3), WORD(0xFFFF)})
        {
            SCOPED_TRACE(testing::Message() << "version " << version << " font " << font);
            RecordingDocument document;
            GraphicObjectLinks links;
            links.document = &document;
            // Declared after `links` and `document`, the scope is destroyed before them, so the
            // links in force do not outlive what they point to.
            const CScopedGraphicObjectLinks scope(links);
            SetProjectFileVersion(version);
            CDynKecy text;
            ASSERT_NO_THROW(LoadBytes(text, TextOfVersion(version, font)));
            EXPECT_STREQ(text.GetVarName(0), "Pump");
            ASSERT_EQ(text.GetStateCount(), 2);
            EXPECT_EQ(text.m_texts.GetAt(1), "On");
            EXPECT_EQ(text.m_textColors.GetAt(1), 0x000100u);
            EXPECT_EQ(text.m_backgrounds.GetAt(0), 0x1A00FF00u);
            EXPECT_EQ(text.m_nFlags, 0x02);
            EXPECT_EQ(text.m_nFontHeight, 12);
            EXPECT_EQ(text.m_nFontWidth, 5);
            if (font == 0xFFFF)
            {
                // 60 bytes from version 250, else the 50-byte record widened.
                ASSERT_EQ(document.fonts.size(), 1u);
                EXPECT_EQ(document.fonts[0].lfHeight, -16);
                EXPECT_EQ(document.fonts[0].lfWeight, 700);
                EXPECT_STREQ(document.fonts[0].lfFaceName, "Arial");
                // The marker 0xFFFF must not remain in the text: it is replaced by the id of the
                // font handed to the document, which is 40 here.
                EXPECT_EQ(text.m_nFont, 40);
            }
            else
            {
                EXPECT_TRUE(document.fonts.empty());
                // An ordinary id is kept as stored, and the document is given no font at all.
                EXPECT_EQ(text.m_nFont, 3);
            }
        }
    }
}

TEST_F(DynKecyTest, DamagedRecordsAreArchiveErrorsAndLeaveTheTextAlone)
{
    struct Case
    {
        const char* what;
        int version;
        Bytes bytes;
    };
    const Case cases[] = {
        {"arrays of different lengths", 338, TextOfVersion(338, 3, 1)},
        {"old: arrays of different lengths", 234, TextOfVersion(234, 3, 3)},
        {"no states", 338,
         [] {
             ArchiveBytes bytes;
             DefaultBase(bytes).Str("").U8(3).U16(10).U16(0).U16(0).Count(0).Count(0).Count(0);
             return bytes.Get();
         }()},
        {"a text that is no UTF-8", 338,
         [] {
             ArchiveBytes bytes;
             DefaultBase(bytes)
                 .Str("")
                 .U8(3)
                 .U16(10)
                 .U16(0)
                 .U16(0)
                 .Count(1)
                 .Str("\xFF\xFE")
                 .Count(1)
                 .U32(0)
                 .Count(1)
                 .U32(0);
             return bytes.Get();
         }()},
        {"a cut font record", 338,
         [] {
             // The font comes last, so by the time the read fails all three arrays have been read
             // whole and are valid. The case therefore shows that nothing is taken over until the
             // entire record has been read.
             Bytes bytes = TextOfVersion(338, 0xFFFF);
             bytes.resize(bytes.size() - 10);
             return bytes;
         }()},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        RecordingDocument document;
        GraphicObjectLinks links;
        links.document = &document;
        const CScopedGraphicObjectLinks scope(links);
        SetProjectFileVersion(c.version);
        // Three named states differ from the two or fewer in every damaged record, so even a
        // partial takeover would show in the count or in the text "high".
        CDynKecy text = ThreeStates();
        text.SetVarName(0, "KEEP");
        SetProjectFileVersion(c.version);
        EXPECT_THROW(LoadBytes(text, c.bytes), CArchiveException);
        SetProjectFileVersion(kProjectFileVersion);
        // The base part may be read anew; every field of the text stays.
        EXPECT_EQ(text.GetStateCount(), 3);
        EXPECT_EQ(text.m_texts.GetAt(2), "high");
        // Older files name the variable in the base part, read before the text's own fields.
        if (c.version > 250)
        {
            EXPECT_STREQ(text.GetVarName(0), "KEEP");
        }
        // A record that fails must not leave a font behind in the document either.
        EXPECT_TRUE(document.fonts.empty());
    }
}

TEST_F(DynKecyTest, TheFontFollowsTheZoomAsTheButtonsDoes)
{
    ObjectApplication application;
    const int font = application.AddFont("Arial", -10);
    CDynKecy text;
    // The text's own height and width are the unzoomed size that the scaling starts from; the font
    // entry added above has the same height but width 0, which tells the two sources apart in the
    // last case.
    text.m_nFontHeight = -10;
    text.m_nFontWidth = 4;
    text.SetRect(RECT{0, 0, 40, 20});
    const DESIGNRECT design{0, 0, 100, 100};
    struct Case
    {
        RECT item;
        BYTE flags;
        LONG height;
        LONG width;
    };
    const Case cases[] = {
        {{0, 0, 200, 150}, 0x01, -15, 6}, // the smaller ratio
        {{0, 0, 150, 200}, 0x03, -20, 8}, // the height ratio
        {{0, 0, 300, 300}, 0x00, -10, 0}, // not following: the font it had
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(int(c.flags));
        // Layout may put a different font id into the text, so each case starts again from the
        // original one.
        text.m_nFont = static_cast<WORD>(font);
        text.m_nFlags = c.flags;
        text.Layout(design, c.item);
        const LOGFONT* used = GetAppLogFont(text.m_nFont);
        ASSERT_NE(used, nullptr);
        EXPECT_EQ(used->lfHeight, c.height);
        EXPECT_EQ(used->lfWidth, c.width);
    }
}

namespace
{
class DynKecyDialogTest : public ColourPickingDialogTest
{
protected:
    void SetUp() override
    {
        ColourPickingDialogTest::SetUp();
        // Answers the font dialog in place of a user. It starts from the font the dialog was
        // opened with and changes just face and height, and TRUE stands for a confirmed choice.
        SetFontDialogHook([](FontDialogRequest& request) {
            request.chosen = request.initial;
            std::strcpy(request.chosen.lfFaceName, "Courier New");
            request.chosen.lfHeight = -20;
            return TRUE;
        });
    }
};
} // namespace

TEST_F(DynKecyDialogTest, StatesTestValueAndTheUpDownControl)
{
    CDynKecy text;
    text.m_texts.SetAt(0, "first");
    CDynKecyPropDlg dialog(text, 0, nullptr);
    DialogSteps steps(&dialog);
    // The step runs while DoModal below is in its message loop, so it captures by reference
    // objects that are still alive then.
    steps.Add([&] {
        // The dialog edits its own copy, so all checks inside the step look at this object and not
        // at `text`.
        CDynKecy& copy = *dialog.GetText();
        EXPECT_EQ(ItemText(dialog, IDC_STATE_COUNT), "1");
        EXPECT_EQ(ItemText(dialog, IDC_CAPTION), "first");
        // With a single state there is nothing to step through, so the control is off until a
        // second state exists.
        EXPECT_FALSE(IsItemEnabled(dialog, IDC_STATE_SPIN));
        // States 1 -> 3 -> 1: new states take the defaults.
        TypeAndLeave(dialog, IDC_STATE_COUNT, "3");
        ASSERT_EQ(copy.GetStateCount(), 3);
        EXPECT_EQ(copy.m_texts.GetAt(2), "");
        EXPECT_EQ(copy.m_backgrounds.GetAt(2), 0x1A000000u);
        EXPECT_TRUE(IsItemEnabled(dialog, IDC_STATE_SPIN));
        // 7 with three states is held to 2, which the fields then edit.
        TypeAndLeave(dialog, IDC_TEST_VALUE, "7");
        EXPECT_EQ(copy.m_value.Long(), 2);
        EXPECT_EQ(ItemText(dialog, IDC_TEST_VALUE), "2");
        TypeAndLeave(dialog, IDC_CAPTION, "third");
        EXPECT_EQ(copy.m_texts.GetAt(2), "third");
        Click(dialog, IDC_ALIGN_RIGHT);
        // Bits 24-25 hold the horizontal alignment: 1 is right, where the default of a new state
        // is 2, centred.
        EXPECT_EQ((copy.m_backgrounds.GetAt(2) >> 24) & 3, 1u);
        Click(dialog, IDC_FOREGROUND_COLOR);
        EXPECT_EQ(copy.m_textColors.GetAt(2), RGB(10, 20, 30));
        // The test value also selects the state being edited, so the colour goes to state 2 and
        // the first state keeps its white.
        EXPECT_EQ(copy.m_textColors.GetAt(0), 0xFFFFFFu);
        // Not a number: ignored.
        TypeAndLeave(dialog, IDC_TEST_VALUE, "x");
        EXPECT_EQ(copy.m_value.Long(), 2);
        // The up-down control stays within the states.
        struct Step
        {
            int delta;
            LONG value;
        };
        // Starts from value 2 with three states: up 1 stays at 2, down 1 gives 1, down 5 stops at
        // 0, down 1 stays at 0, up 2 gives 2.
        for (const Step s : {Step{1, 2}, Step{-1, 1}, Step{-5, 0}, Step{-1, 0}, Step{2, 2}})
        {
            StepStateSpin(dialog, s.delta);
            EXPECT_EQ(copy.m_value.Long(), s.value) << s.delta;
            EXPECT_EQ(ItemText(dialog, IDC_TEST_VALUE), std::to_string(s.value).c_str());
        }
        // A value typed and not yet taken counts before the arrow moves on from it.
        ::SetFocus(::GetDlgItem(dialog.m_hWnd, IDC_TEST_VALUE));
        ::SetWindowText(::GetDlgItem(dialog.m_hWnd, IDC_TEST_VALUE), "0");
        // The copy still holds 2 while the field says 0. Taking the field first gives 0 + 1 = 1;
        // stepping from the old value would have stayed at 2.
        StepStateSpin(dialog, 1);
        EXPECT_EQ(copy.m_value.Long(), 1);
        SaveScreenshot(dialog.m_hWnd, "text_by_value_dialog.png");
        TypeAndLeave(dialog, IDC_STATE_COUNT, "1");
        EXPECT_EQ(copy.GetStateCount(), 1);
        EXPECT_EQ(copy.m_texts.GetAt(0), "first");
        EXPECT_FALSE(IsItemEnabled(dialog, IDC_STATE_SPIN));
        // Below 1 is 1; the dialog makes no more than 1000.
        TypeAndLeave(dialog, IDC_STATE_COUNT, "0");
        EXPECT_EQ(copy.GetStateCount(), 1);
        TypeAndLeave(dialog, IDC_STATE_COUNT, "1000000000");
        EXPECT_EQ(copy.GetStateCount(), CDynKecyPropDlg::kMaxStates);
        Click(dialog, IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), 1);
    EXPECT_TRUE(steps.Done());
    // The copy ended with the maximum number of states, yet the text still has one: running the
    // dialog does not write back by itself. The next test goes through EditProperties, after which
    // the changes are in the text.
    EXPECT_EQ(text.GetStateCount(), 1);
}

TEST_F(DynKecyDialogTest, BackgroundBitsFontAndZoomSwitches)
{
    CDynKecy text;
    text.SetRect(RECT{0, 0, 100, 30});
    DialogSteps steps;
    steps.Add([&] {
        // EditProperties creates the dialog itself, so the step has no object to refer to and
        // finds it through the active window. The cast then confirms that it is the expected
        // dialog.
        CWnd* found = CWnd::FromHandle(::GetActiveWindow());
        ASSERT_NE(found, nullptr);
        CWnd& dialog = *found;
        auto* d = dynamic_cast<CDynKecyPropDlg*>(found);
        ASSERT_NE(d, nullptr);
        CDynKecy& copy = *d->GetText();
        // Reads the word anew at each use, since nearly every click below changes it.
        auto word = [&] { return copy.m_backgrounds.GetAt(0); };
        EXPECT_TRUE(IsItemChecked(dialog, IDC_SINGLE_LINE));
        EXPECT_TRUE(IsItemChecked(dialog, IDC_ALIGN_CENTER));
        EXPECT_TRUE(IsItemChecked(dialog, IDC_ALIGN_MIDDLE));
        EXPECT_TRUE(IsItemChecked(dialog, IDC_FONT_FOLLOWS_ZOOM));
        EXPECT_TRUE(IsItemChecked(dialog, IDC_ZOOM_BY_HEIGHT));
        // Mode 1: the zoom switches and the layout are not for editing.
        EXPECT_FALSE(IsItemEnabled(dialog, IDC_FONT_FOLLOWS_ZOOM));
        EXPECT_FALSE(IsItemEnabled(dialog, IDC_ZOOM_BY_HEIGHT));
        EXPECT_FALSE(IsItemEnabled(dialog, IDC_LAYOUT_FLAGS));
        // The vertical alignment only for a single line.
        Click(dialog, IDC_SINGLE_LINE);
        EXPECT_EQ(word() & CDynKecy::kSingleLine, 0u);
        EXPECT_FALSE(IsItemEnabled(dialog, IDC_ALIGN_TOP));
        Click(dialog, IDC_SINGLE_LINE);
        EXPECT_TRUE(IsItemEnabled(dialog, IDC_ALIGN_TOP));
        Click(dialog, IDC_ALIGN_BOTTOM);
        EXPECT_EQ((word() >> 26) & 3, 1u);
        Click(dialog, IDC_BACKGROUND_COLOR);
        // The single-line bit 0x10, the vertical 1 in bits 26-27 (0x04) and the horizontal 2
        // (0x02) add up to 0x16. Picking a colour replaces the low 24 bits and leaves these alone.
        EXPECT_EQ(word(), 0x16000000u | RGB(10, 20, 30));
        Click(dialog, IDC_NO_BACKGROUND);
        EXPECT_EQ(word() & CDynKecy::kNoBackground, CDynKecy::kNoBackground);
        EXPECT_FALSE(IsItemEnabled(dialog, IDC_BACKGROUND_COLOR));
        Click(dialog, IDC_FONT);
        const LOGFONT* font = GetAppLogFont(copy.m_nFont);
        ASSERT_NE(font, nullptr);
        EXPECT_STREQ(font->lfFaceName, "Courier New");
        // The chosen height also goes into the text's own field, from which a zoomed font is
        // scaled; otherwise the next zoom would return to the old size.
        EXPECT_EQ(copy.m_nFontHeight, -20);
        Click(dialog, IDC_FONT_FOLLOWS_ZOOM);
        // Each switch clears its own bit: 0x03 without 0x01 is 0x02, and the next click removes
        // 0x02 as well.
        EXPECT_EQ(copy.m_nFlags, 0x02);
        Click(dialog, IDC_ZOOM_BY_HEIGHT);
        EXPECT_EQ(copy.m_nFlags, 0x00);
        Click(dialog, IDOK);
    });
    EXPECT_EQ(text.EditProperties(nullptr, 1), 1);
    EXPECT_TRUE(steps.Done());
    // 0x36 is the earlier 0x16 plus 0x20 for no background. The colour stays in the word although
    // it is not painted, so clearing the switch later can bring it back.
    EXPECT_EQ(text.m_backgrounds.GetAt(0), 0x36000000u | RGB(10, 20, 30));
    EXPECT_EQ(text.m_nFlags, 0x00);
}

// The step button: defaults and the stored forms (the newest golden, the layouts of 234, 247
// and 250 with their bitmap name lists and inline fonts, damaged records), stepping with and
// without wrap-around, the Shift press, the looks of the states pressed and released, value
// texts and the state count that grows and shrinks the looks.
#include "korvo/objects/StepButton.h"

#include "korvo/util/FileVersions.h"

#include "platform/base/Archive.h"
#include "platform/ui/ImageFile.h"

#include "tests/korvo/objects/ObjectFixtures.h"
#include "tests/platform/ui/Canvas.h"
#include "tests/support/ArchiveBytes.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using korvo::test::ArchiveBytes;
using korvo::test::BaseOfVersion;
using korvo::test::Bytes;
using korvo::test::DefaultBase;
using korvo::test::Deliver;
using korvo::test::FontRecord;
using korvo::test::MakeVariable;

namespace
{
class StepButtonTest : public korvo::test::ProjectFileVersionTest
{};

// A button of `states` states with one look each, captioned "s0", "s1", ...
CStepButton OfStates(int states, BYTE flags = CStepButton::kStoredFlags)
{
    // With one look a state the look count equals `states`, so the caption index is also the state
    // number. Expectations such as "s2" for state 2 rest on that.
    CStepButton button;
    button.m_nFlags = flags;
    button.SetStateCount(states);
    for (int i = 0; i < button.GetLookCount(); ++i)
        button.m_captions.SetAt(i, ("s" + std::to_string(i)).c_str());
    return button;
}

// A stored button of three states with two looks each ("Off" pressed and released, ...) in the
// layout of `version`; bitmap 0 kept by the name list below 248, font `font`.
Bytes StepOfVersion(int version, WORD font, std::vector<std::string> bitmapNames = {"a.bmp"},
                    unsigned looks = 6, unsigned faceCount = 6)
{
    // The version alone picks the layout. From 235 on, the captions come first, then the number of
    // states; below 235, the number of looks comes first and each array is preceded by its class
    // name. The counts are parameters so that the damaged records can be built by the same code.
    ArchiveBytes bytes;
    BaseOfVersion(bytes, version, "Mode");
    if (version > 250)
        bytes.Count(2).Str("Enable").Str("Mode");
    // Looks are stored in pairs, pressed before released: state s has its pressed look at 2s and
    // its released look at 2s + 1. State 1 is therefore "Manual+" at 2 and "Manual" at 3.
    const char* captions[] = {"Off+", "Off", "Manual+", "Manual", "Auto+", "Auto"};
    auto addCaptions = [&] {
        bytes.Count(looks);
        for (unsigned i = 0; i < looks; ++i)
            bytes.Str(captions[i % 6]);
    };
    auto addFont = [&] {
        bytes.U16(font);
        // The font index 0xFFFF announces a font described in the record itself, so the
        // description must follow directly, before the height. Its form depends on whether the
        // version is at least 250.
        if (font == 0xFFFF)
            FontRecord(bytes, version >= 250);
        bytes.U16(12).U16(0);
    };
    auto addArrays = [&](bool asObjects) {
        if (asObjects)
            bytes.Object("CDWordArray");
        // The face array has a count of its own, which lets a caller make it shorter than the
        // other arrays. The values rise by one per entry, so a look read into the wrong place
        // shows up.
        bytes.Count(faceCount);
        for (unsigned i = 0; i < faceCount; ++i)
            bytes.U32(0x15C0C0C0u + i);
        if (asObjects)
            bytes.Object("CDWordArray");
        bytes.Count(looks);
        for (unsigned i = 0; i < looks; ++i)
            bytes.U32(i);
        if (asObjects)
            bytes.Object("CWordArray");
        bytes.Count(looks);
        // Below 248 the first look holds 0xFFFF, which makes the reader take the bitmap from the
        // name list; from 248 on it is the plain index 5. The other looks hold 7 in every version
        // and must come through unchanged.
        for (unsigned i = 0; i < looks; ++i)
            bytes.U16(i == 0 ? (version < 248 ? 0xFFFF : 5) : 7);
    };
    auto addNames = [&] {
        bytes.Object("CStringArray").Count(static_cast<unsigned>(bitmapNames.size()));
        for (const std::string& name : bitmapNames)
            bytes.Str(name);
    };
    if (version >= 235)
    {
        addCaptions();
        // Integer division matters for the damaged records: 5 looks are written with 2 states, and
        // 5 is neither 2 nor 4.
        bytes.U16(looks / 2);
        addFont();
        if (version < 248)
            addNames();
        addArrays(false);
    }
    else
    {
        // The old layout stores looks, not states, so 6 is written here where the newer layout
        // writes 3.
        bytes.U16(looks);
        bytes.Object("CStringArray");
        addCaptions();
        addFont();
        addNames();
        addArrays(true);
    }
    bytes.U8(0xFD); // bits 5 to 7 are not kept
    return bytes.Get();
}
} // namespace

TEST_F(StepButtonTest, ANewButtonAndItsNewestStoredForm)
{
    CStepButton button;
    EXPECT_EQ(button.GetTypeId(), 2022);
    EXPECT_STREQ(button.GetRuntimeClass()->m_lpszClassName, "CStepButton");
    EXPECT_EQ(button.m_nFlags, 0x1F);
    EXPECT_EQ(button.GetStateCount(), 1);
    EXPECT_EQ(button.GetLookCount(), 1);
    EXPECT_EQ(button.m_faceWords.GetAt(0), 0x15C0C0C0u);
    // Slot 0 is the enabling variable and slot 1 the target that the button steps; the stored
    // names below follow the same order.
    EXPECT_EQ(button.GetVarCount(), 2);
    EXPECT_EQ(button.HasEnableVar(), 1);
    EXPECT_EQ(button.GetMainVarIndex(POINT{}), 1);
    EXPECT_TRUE(button.IsOperable());
    EXPECT_EQ(button.GetFontCount(), 1);
    EXPECT_EQ(button.GetBitmapCount(), 1);
    // Creation by class name is checked apart from the constructor, since it depends on the class
    // being registered under that name. The caller owns the created object.
    std::unique_ptr<CObject> made(CRuntimeClass::FromName("CStepButton")->CreateObject());
    EXPECT_NE(dynamic_cast<CStepButton*>(made.get()), nullptr);

    // Both passing bits are set on purpose, so that the golden's 0x1F proves they are masked out
    // when the button is stored.
    CStepButton changed = OfStates(2, 0x1F | CStepButton::kShiftPressed | CStepButton::kPressed);
    changed.SetVarName(0, "E");
    changed.SetMainVarName("MODE");
    changed.m_nFont = 4;
    changed.m_bitmaps.SetAt(1, 9);
    changed.m_textColors.SetAt(1, 0x0000FF);
    changed.m_nState = 1;
    ArchiveBytes golden;
    DefaultBase(golden).Count(2).Str("E").Str("MODE").Count(2).Str("s0").Str("s1");
    // After the captions come the number of states (2), the font index (4), the font height (10)
    // and a zero word; then the face, text colour and bitmap arrays, each with its own count. The
    // current state 1 appears nowhere in the record.
    golden.U16(2).U16(4).U16(10).U16(0);
    golden.Count(2).U32(0x15C0C0C0).U32(0x15C0C0C0).Count(2).U32(0).U32(0x0000FF).Count(2).U16(0).U16(9);
    golden.U8(0x1F); // the Shift and pressed bits are never stored
    EXPECT_EQ(korvo::test::StoredBytes(changed), golden.Get());
    CStepButton back;
    // A state that the two-state record could not have is set first, to show that it neither
    // disturbs the loading nor gets into the bytes stored again.
    back.m_nState = 5;
    korvo::test::LoadBytes(back, golden.Get());
    EXPECT_EQ(korvo::test::StoredBytes(back), golden.Get());
    EXPECT_STREQ(back.GetVarName(1), "MODE");
    EXPECT_EQ(back.m_captions.GetAt(1), "s1");
}

TEST_F(StepButtonTest, EveryOlderLayoutReadsIntoTheSameButton)
{
    // The versions stand on both sides of the layout changes: 251 and 250 for the variable names,
    // 250 and 248 for the form of the inline font, 248 and 247 for the bitmap names, 235 and 234
    // for the order of the record.
    for (const int version : {338, 251, 250, 248, 247, 235, 234, 200})
    {
        for (const WORD font : {WORD(3), WORD(0xFFFF)})
        {
            SCOPED_TRACE(testing::Message() << "version " << version << " font " << font);
            // The document notes the fonts and bitmaps that loading hands to it. The links must be
            // in force while the record is read, and `scope` is declared last so that it ends
            // before the links and the document do.
            korvo::test::RecordingDocument document;
            GraphicObjectLinks links;
            links.document = &document;
            const CScopedGraphicObjectLinks scope(links);
            // The version must be set before loading, because the bytes passed to LoadBytes come
            // without one.
            SetProjectFileVersion(version);
            CStepButton button;
            ASSERT_NO_THROW(korvo::test::LoadBytes(button, StepOfVersion(version, font)));
            EXPECT_STREQ(button.GetVarName(1), "Mode");
            // Records up to 250 carry only the target's name, so the enabling slot stays empty.
            EXPECT_STREQ(button.GetVarName(0), version > 250 ? "Enable" : "");
            // Six looks: three states of two looks each (234: the stored count halved).
            EXPECT_EQ(button.GetStateCount(), 3);
            ASSERT_EQ(button.GetLookCount(), 6);
            EXPECT_TRUE(button.HasTwoLooks());
            EXPECT_EQ(button.m_captions.GetAt(5), "Auto");
            EXPECT_EQ(button.m_faceWords.GetAt(5), 0x15C0C0C5u);
            EXPECT_EQ(button.m_textColors.GetAt(2), 2u);
            EXPECT_EQ(button.m_nFontHeight, 12);
            // The stored 0xFD cut to its low five bits gives 0x1D: bit 1 stays off, and no pressed
            // or Shift mark comes in from a file.
            EXPECT_EQ(button.m_nFlags, 0x1D);
            if (version < 248)
            {
                ASSERT_EQ(document.bitmaps.size(), 1u);
                EXPECT_EQ(document.bitmaps[0], "a.bmp");
                // 20 is the index under which the document took "a.bmp"; it replaces the 0xFFFF of
                // the record. The inline font gets 40 in the same way.
                EXPECT_EQ(button.m_bitmaps.GetAt(0), 20);
            }
            else
            {
                EXPECT_TRUE(document.bitmaps.empty());
                EXPECT_EQ(button.m_bitmaps.GetAt(0), 5);
            }
            EXPECT_EQ(button.m_bitmaps.GetAt(1), 7);
            if (font == 0xFFFF)
            {
                ASSERT_EQ(document.fonts.size(), 1u);
                EXPECT_EQ(document.fonts[0].lfHeight, -16);
                EXPECT_EQ(document.fonts[0].lfWeight, 700);
                EXPECT_EQ(button.m_nFont, 40);
            }
            else
            {
                EXPECT_EQ(button.m_nFont, 3);
            }
        }
    }
}

TEST_F(StepButtonTest, DamagedButtonsAreArchiveErrorsAndLeaveTheButtonAlone)
{
    struct Case
    {
        const char* what;
        int version;
        Bytes bytes;
    };
    // Each record breaks one rule. An empty name list does harm only below 248, where the first
    // look asks for a name; the 338 layout writes no list at all. The cut record loses its last
    // three bytes, which are the last bitmap index and the flags.
    const Case cases[] = {
        {"arrays of different lengths", 338, StepOfVersion(338, 3, {}, 6, 5)},
        {"looks neither N nor 2N", 338, StepOfVersion(338, 3, {}, 5, 5)},
        {"no state", 338, StepOfVersion(338, 3, {}, 0, 0)},
        {"an inline bitmap without a name", 240, StepOfVersion(240, 3, {})},
        {"old: an odd count", 234, StepOfVersion(234, 3, {"a.bmp"}, 5, 5)},
        {"old: an inline bitmap without a name", 234, StepOfVersion(234, 3, {})},
        {"a cut record", 338,
         [] {
             Bytes bytes = StepOfVersion(338, 3);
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
        // The button starts with contents unlike those of the records, two states against three,
        // so that a partly applied load would be seen.
        CStepButton button = OfStates(2);
        button.SetMainVarName("KEEP");
        EXPECT_ANY_THROW(korvo::test::LoadBytes(button, c.bytes));
        // (An old file's base part names the target before the record is read.)
        EXPECT_STREQ(button.GetVarName(1), c.version > 250 ? "KEEP" : "Mode");
        EXPECT_EQ(button.GetStateCount(), 2);
        EXPECT_EQ(button.m_captions.GetAt(1), "s1");
        // The odd count of version 234 comes with a usable bitmap name, so this also shows that
        // the record is checked before a bitmap is handed to the document.
        EXPECT_TRUE(document.bitmaps.empty());
    }
}

// Steps over N = 3 from every state, with and without wrap-around, both ways; a value outside
// the states steps from the nearer end.
TEST_F(StepButtonTest, StepsWrapOrStopAtTheEnds)
{
    struct Case
    {
        LONG from;
        bool wrap;
        LONG up, down;
    };
    // From outside the range, a step towards it lands on the nearer end and a step away wraps to
    // the far end or stays at the near one. So 7 stepped down gives 2, not 1, while 7 stepped up
    // gives 0 with wrap-around and 2 without.
    const Case cases[] = {
        {0, true, 1, 2}, {1, true, 2, 0},  {2, true, 0, 1},  {0, false, 1, 0},  {2, false, 2, 1},
        {7, true, 0, 2}, {7, false, 2, 2}, {-4, true, 0, 2}, {-4, false, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.from << (c.wrap ? " wrap" : ""));
        for (const bool up : {true, false})
        {
            // The variable is declared before the button, which is given only a plain pointer to
            // it, and so outlives it.
            auto target = MakeVariable(kValueLong);
            Deliver(*target, c.from);
            CStepButton button = OfStates(3);
            if (up)
                button.m_nFlags |= CStepButton::kStepUp;
            else
                button.m_nFlags &= static_cast<BYTE>(~CStepButton::kStepUp);
            // Wrap-around is only ever cleared here; the wrapping cases rely on the default flags
            // of OfStates having it on.
            if (!c.wrap)
                button.m_nFlags &= static_cast<BYTE>(~CStepButton::kWrap);
            button.SetVar(CStepButton::kTargetSlot, target.get());
            button.Refresh();
            button.OnClick(0, 0);
            EXPECT_TRUE(button.IsPressed());
            // The new value is checked before the release, because the press does the stepping and
            // the release only ends the pressed look.
            EXPECT_EQ(target->GetLong(), up ? c.up : c.down) << (up ? "up" : "down");
            button.OnRelease(0, 0);
            EXPECT_FALSE(button.IsPressed());
        }
    }
    // The Shift press steps the other way and is marked; the ordinary one clears the mark.
    auto target = MakeVariable(kValueLong);
    Deliver(*target, 1);
    CStepButton button = OfStates(3);
    button.SetVar(CStepButton::kTargetSlot, target.get());
    button.Refresh();
    // The default direction is up, so the Shift press takes 1 down to 0, and the ordinary press
    // after it goes back to 1.
    button.OnClick2(0, 0);
    EXPECT_EQ(target->GetLong(), 0);
    EXPECT_NE(button.m_nFlags & CStepButton::kShiftPressed, 0);
    button.OnRelease2(0, 0);
    EXPECT_FALSE(button.IsPressed());
    button.OnClick(0, 0);
    EXPECT_EQ(target->GetLong(), 1);
    EXPECT_EQ(button.m_nFlags & CStepButton::kShiftPressed, 0);
}

// Looks: a value of 7 with three states shows the last; with two looks a state the pressed
// look shows while held. Value texts are the captions, or the number where a caption is empty.
TEST_F(StepButtonTest, TheLookOfTheStateAndItsText)
{
    CStepButton button = OfStates(3);
    button.m_nState = 7;
    EXPECT_EQ(button.GetCurrentLook(), 2);
    auto mode = MakeVariable(kValueLong);
    Deliver(*mode, 7);
    CString text;
    button.GetValueText(mode.get(), text);
    EXPECT_EQ(text, CString("s2"));
    button.m_captions.SetAt(2, "");
    button.GetValueText(mode.get(), text);
    // The number is that of the state shown, not of the value: 7 is limited to state 2 first, so
    // the text is "2".
    EXPECT_EQ(text, CString("2"));
    Deliver(*mode, -3);
    button.GetValueText(mode.get(), text);
    EXPECT_EQ(text, CString("s0"));
    // Delivered with 0 as the last argument, the value 1 gives an empty text, although state 1 has
    // the caption "s1".
    Deliver(*mode, 1, 0);
    button.GetValueText(mode.get(), text);
    EXPECT_TRUE(text.IsEmpty());

    // Each look is doubled in place: look i goes to 2i and 2i + 1, so "s1" is found at both 2 and
    // 3.
    button.SetTwoLooks(TRUE);
    ASSERT_EQ(button.GetLookCount(), 6);
    EXPECT_EQ(button.m_captions.GetAt(2), "s1");
    EXPECT_EQ(button.m_captions.GetAt(3), "s1");
    button.m_nState = 1;
    EXPECT_EQ(button.GetCurrentLook(), 3);
    // MouseHit also sets the pressed state. The hit at 25 turns state 1 from look 3 to look 2, and
    // the miss at 26 turns it back.
    EXPECT_TRUE(button.MouseHit(25, 25));
    EXPECT_EQ(button.GetCurrentLook(), 2);
    EXPECT_FALSE(button.MouseHit(26, 10));
    EXPECT_EQ(button.GetCurrentLook(), 3);
    // One look a state again: the released looks stay, the pressed bit goes.
    button.m_captions.SetAt(2, "pressed");
    // The bit is set by hand because a button with one look a state has no pressed look, so
    // SetTwoLooks has to clear it. Entries 1, 3 and 5 become 0, 1 and 2, which drops "pressed".
    button.m_nFlags |= CStepButton::kPressed;
    button.SetTwoLooks(FALSE);
    ASSERT_EQ(button.GetLookCount(), 3);
    EXPECT_EQ(button.m_captions.GetAt(1), "s1");
    EXPECT_FALSE(button.IsPressed());

    // More states with two looks each: copies of entries 0 and 1 alternate; fewer cut.
    CStepButton two = OfStates(2);
    two.SetTwoLooks(TRUE);
    two.m_captions.SetAt(0, "p0");
    two.m_captions.SetAt(1, "r0");
    two.m_captions.SetAt(2, "p1");
    two.m_captions.SetAt(3, "r1");
    two.SetStateCount(4);
    ASSERT_EQ(two.GetLookCount(), 8);
    EXPECT_EQ(two.GetStateCount(), 4);
    const char* expected[] = {"p0", "r0", "p1", "r1", "p0", "r0", "p0", "r0"};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(two.m_captions.GetAt(i), expected[i]) << i;
    EXPECT_EQ(two.m_faceWords.GetSize(), 8);
    two.SetStateCount(1);
    EXPECT_EQ(two.GetLookCount(), 2);
    // A count below one is raised to one, so the button keeps a state to show.
    two.SetStateCount(0);
    EXPECT_EQ(two.GetStateCount(), 1);
}

// The faces: the released look of state 1 with its caption, the pressed look while held.
TEST_F(StepButtonTest, TheFaceOfTheLook)
{
    // The application must exist before the font is added, and it has to last through the drawing
    // that uses the font's index.
    korvo::test::ObjectApplication application;
    const WORD font = static_cast<WORD>(application.AddFont("Arial", -12));
    CStepButton button = OfStates(2);
    button.SetTwoLooks(TRUE);
    button.m_nFont = font;
    button.SetRect(RECT{0, 0, 80, 30});
    button.m_faceWords.SetAt(2, 0x128080FF); // state 1 pressed: red, centred
    button.m_faceWords.SetAt(3, 0x1280FF80); // state 1 released: green, centred
    button.m_captions.SetAt(3, "Manual");
    button.m_nState = 1;
    // The background differs from both face colours, so a face that was not drawn cannot pass. The
    // two copies lie 100 pixels apart and do not overlap: 5 to 85 and 105 to 185.
    korvo::test::Canvas canvas(200, 40, RGB(0, 0, 128));
    const POINT left{5, 5};
    const POINT right{105, 5};
    button.Draw(&canvas.dc, &left, nullptr, 1.0f);
    // The point is in the button's own coordinates, within its 80 by 30 rectangle, and not in
    // those of either drawn copy.
    button.MouseHit(40, 15);
    button.Draw(&canvas.dc, &right, nullptr, 1.0f);
    const std::string folder = korvo::test::NewTestFolder();
    ASSERT_TRUE(SaveBitmapToPng(canvas.bitmap, (folder + "/stepbutton.png").c_str()));
    if (const char* keep = std::getenv("KORVO_SCREENSHOT_DIR"))
        SaveBitmapToPng(canvas.bitmap, (std::string(keep) + "/stepbutton.png").c_str());
    // Colours hold red in the low byte, so 0x80FF80 reads as RGB(128, 255, 128) and the pressed
    // 0x8080FF as RGB(255, 128, 128). Both points lie near a corner, away from the centred
    // caption.
    EXPECT_EQ(canvas.At(10, 10), RGB(128, 255, 128));
    EXPECT_EQ(canvas.At(112, 10), RGB(255, 128, 128));
    // Only pure black pixels inside the released face are counted. The low limit shows that a
    // caption was drawn without tying the test to the exact shapes of the letters.
    int dark = 0;
    for (int y = 8; y < 32; ++y)
        for (int x = 10; x < 80; ++x)
            dark += canvas.At(x, y) == RGB(0, 0, 0);
    EXPECT_GT(dark, 10) << "the caption";
}

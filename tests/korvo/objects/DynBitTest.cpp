// The dynamic bitmap: the state its value selects, its size from its bitmaps, drawing opaque
// and transparent and cut at its edges, the stored forms of every version, and its property
// dialog.
#include "korvo/objects/DynBit.h"
#include "korvo/objects/detail/DynBitPropDlg.h"

#include "korvo/util/FileVersions.h"
#include "lang/ids/Objects.h"

#include "platform/base/Path.h"
#include "platform/base/Rect.h"
#include "platform/ui/ColorDialog.h"
#include "platform/ui/CommCtrl.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/ImageFile.h"

#include "tests/korvo/objects/ObjectDialogFixtures.h"
#include "tests/korvo/objects/ObjectFixtures.h"
#include "tests/platform/ui/Canvas.h"
#include "tests/support/ArchiveBytes.h"
#include "tests/support/DialogSteps.h"
#include "tests/support/Screenshot.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

using namespace korvo::test;

namespace
{
// A dynamic bitmap keeps two arrays of equal length, one of bitmap numbers and one of colours with
// a transparency bit, and its value, held to the valid range, selects the entry to draw. The tests
// follow that value from a variable to the selected state and on to the pixels. Sizes come from
// the bitmaps behind the numbers, so RecalcMetrics has to run after the numbers change. The
// storage tests build records for several file versions by hand, and the dialog tests edit a
// working copy from steps run inside the modal loop.
class DynBitTest : public ProjectFileVersionTest
{};

// A bitmap file of one colour with a white border of one pixel.
CString Framed(const std::string& folder, const char* name, int width, int height, COLORREF colour)
{
    // The frame is part of the given size: a bitmap of 20 x 20 has 18 x 18 pixels of its colour.
    // The white edge makes a shifted or cut picture visible and gives the transparent drawing a
    // colour to leave out.
    return WriteBitmap(folder, name, width, height, [&](int x, int y) {
        return x == 0 || y == 0 || x == width - 1 || y == height - 1 ? kWhite : colour;
    });
}
} // namespace

TEST_F(DynBitTest, ANewBitmapAndItsClass)
{
    CDynBit bitmap;
    EXPECT_EQ(bitmap.GetTypeId(), 2016);
    EXPECT_STREQ(bitmap.GetRuntimeClass()->m_lpszClassName, "CDynBit");
    EXPECT_EQ(bitmap.GetRuntimeClass()->m_wSchema, 0u);
    ASSERT_EQ(bitmap.GetStateCount(), 1);
    // The default state is an opaque grey, as the top byte is zero, and its bitmap number is 0.
    EXPECT_EQ(bitmap.m_states.GetAt(0), 0xC0C0C0u);
    EXPECT_EQ(bitmap.m_bitmaps.GetAt(0), 0);
    EXPECT_EQ(bitmap.m_nLayout & CKisRect::LAYOUT_SCALE, 0);
    EXPECT_EQ(bitmap.m_nLayout & CKisRect::LAYOUT_UNIFORM, CKisRect::LAYOUT_UNIFORM);
    EXPECT_EQ(bitmap.GetVarCount(), 1);
    EXPECT_EQ(bitmap.GetBitmapCount(), 1);
    EXPECT_EQ(bitmap.GetFontCount(), 0);
    EXPECT_FALSE(bitmap.IsResizable());
    EXPECT_TRUE(bitmap.IsDynamic());
    EXPECT_FALSE(bitmap.NeedsRecalcMetrics());
    // Unbound: nothing to refresh, no blinking, not valid.
    EXPECT_FALSE(bitmap.Refresh());
    EXPECT_FALSE(bitmap.BlinksOnChange());
    // The value state is 2 while no variable is bound; once a bound variable has delivered its
    // value it is 0.
    EXPECT_EQ(bitmap.GetValueState(), 2);
    std::unique_ptr<CObject> made(CRuntimeClass::FromName("CDynBit")->CreateObject());
    EXPECT_NE(dynamic_cast<CDynBit*>(made.get()), nullptr);
}

TEST_F(DynBitTest, StatesSelectionAndCount)
{
    CDynBit bitmap;
    // The top byte 0x01 marks the state as transparent and the rest is its colour. The odd values
    // make copies of this state easy to recognise.
    bitmap.m_states.SetAt(0, 0x01123456);
    bitmap.m_bitmaps.SetAt(0, 7);
    bitmap.SetStateCount(2);
    struct Case
    {
        LONG value;
        int state;
    };
    // Values outside the range go to the nearest state: -5 selects the first and 7 the last of
    // two.
    for (const Case c : {Case{-5, 0}, Case{0, 0}, Case{1, 1}, Case{7, 1}})
    {
        bitmap.m_value.SetLong(c.value);
        EXPECT_EQ(bitmap.GetCurrentState(), c.state) << c.value;
    }
    // 1 -> 3 copies state 0; back to 1 keeps it.
    bitmap.SetStateCount(1);
    // Growing fills the new entries in both arrays from state 0, so they stay equally long and
    // each new state can be drawn at once.
    bitmap.SetStateCount(3);
    ASSERT_EQ(bitmap.GetStateCount(), 3);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(bitmap.m_states.GetAt(i), 0x01123456u);
        EXPECT_EQ(bitmap.GetBitmap(i), 7);
    }
    bitmap.SetBitmap(2, 9);
    EXPECT_EQ(bitmap.GetBitmap(2), 9);
    EXPECT_EQ(bitmap.GetBitmapCount(), 3);
    // A count of 0 is raised to 1, because there must be a state to select. The first state
    // survives with bitmap 7, not the 9 just given to the last.
    bitmap.SetStateCount(0);
    EXPECT_EQ(bitmap.GetStateCount(), 1);
    EXPECT_EQ(bitmap.m_bitmaps.GetSize(), 1);
    EXPECT_EQ(bitmap.GetBitmap(0), 7);
}

TEST_F(DynBitTest, RefreshFollowsTheVariableAndCopiesKeepTheirOwn)
{
    auto variable = MakeVariable();
    CDynBit bitmap;
    // There is a single variable, so the index does not matter: the name set with 2 is read with
    // 0, and the variable set with 1 is found at 0.
    bitmap.SetVarName(2, "PUMP");
    bitmap.SetVar(1, variable.get());
    EXPECT_STREQ(bitmap.GetVarName(0), "PUMP");
    EXPECT_EQ(bitmap.GetMainVar(POINT{0, 0}), variable.get());
    // The value already is 0, so the first delivery changes nothing and Refresh reports no need to
    // redraw. After the 1 it reports the change once and then goes quiet.
    Deliver(*variable, 0);
    EXPECT_FALSE(bitmap.Refresh());
    Deliver(*variable, 1);
    EXPECT_TRUE(bitmap.Refresh());
    EXPECT_FALSE(bitmap.Refresh());
    EXPECT_EQ(bitmap.m_value.Long(), 1);
    EXPECT_EQ(bitmap.GetValueState(), 0);
    variable->Flags.Shownew = 1;
    EXPECT_TRUE(bitmap.BlinksOnChange());
    CDynBit copy;
    auto other = MakeVariable();
    // The copy is bound before CopyFrom so that an overwritten binding would show. Name and value
    // are taken over, the variable is not.
    copy.SetVar(0, other.get());
    copy.CopyFrom(&bitmap);
    EXPECT_EQ(copy.GetVar(0), other.get());
    EXPECT_STREQ(copy.GetVarName(0), "PUMP");
    EXPECT_EQ(copy.m_value.Long(), 1);
    std::unique_ptr<CKisRect> clone(bitmap.Clone());
    // A clone starts with no variable at all, but its stored form is the same as that of the
    // original.
    EXPECT_EQ(clone->GetVar(0), nullptr);
    EXPECT_EQ(StoredBytes(*static_cast<CDynBit*>(clone.get())), StoredBytes(bitmap));
}

TEST_F(DynBitTest, RecalcMetricsTakesTheLargestBitmap)
{
    ObjectApplication application;
    const std::string folder = NewTestFolder();
    const WORD wide =
        static_cast<WORD>(application.tables.AddBitmap(Framed(folder, "wide.bmp", 30, 8, kRed)));
    const WORD tall =
        static_cast<WORD>(application.tables.AddBitmap(Framed(folder, "tall.bmp", 12, 25, kBlue)));
    struct Case
    {
        std::vector<WORD> bitmaps;
        CRect rect;
    };
    // Width and height are each the largest found, even from different bitmaps: 30 x 8 and 12 x 25
    // give 30 x 25, so the corner (5, 6) leads to (35, 31).
    const Case cases[] = {
        {{wide}, CRect(5, 6, 35, 14)},
        {{wide, tall}, CRect(5, 6, 35, 31)},
        {{0xFFF0, tall}, CRect(5, 6, 17, 31)}, // a number that names no bitmap does not count
        {{0xFFF0}, CRect(5, 6, 25, 26)},       // none: 20 x 20
    };
    for (const Case& c : cases)
    {
        CDynBit bitmap;
        // Only the top left corner of this rectangle is kept; its size is replaced completely,
        // also when the bitmaps are smaller.
        bitmap.SetRect(RECT{5, 6, 100, 100});
        // The count comes first because it makes the entries that SetBitmap then fills.
        bitmap.SetStateCount(static_cast<int>(c.bitmaps.size()));
        for (int i = 0; i < static_cast<int>(c.bitmaps.size()); ++i)
            bitmap.SetBitmap(i, c.bitmaps[static_cast<std::size_t>(i)]);
        bitmap.RecalcMetrics();
        EXPECT_EQ(CRect(bitmap.m_rect), c.rect);
        EXPECT_EQ(bitmap.m_rcDesign.right - bitmap.m_rcDesign.left, c.rect.Width());
        EXPECT_EQ(bitmap.m_rcDesign.bottom - bitmap.m_rcDesign.top, c.rect.Height());
    }
}

TEST_F(DynBitTest, DrawsTheStatesBitmapOpaqueTransparentAndCut)
{
    ObjectApplication application;
    const std::string folder = NewTestFolder();
    const WORD red = static_cast<WORD>(application.tables.AddBitmap(Framed(folder, "red.bmp", 20, 20, kRed)));
    const WORD blue =
        static_cast<WORD>(application.tables.AddBitmap(Framed(folder, "blue.bmp", 20, 20, kBlue)));
    Canvas canvas(150, 60, kGreen);
    auto make = [&](LONG value) {
        CDynBit bitmap;
        // Both states have to exist before their bitmaps are set, and the metrics come last
        // because they are taken from those bitmaps.
        bitmap.SetStateCount(2);
        bitmap.SetBitmap(0, red);
        bitmap.SetBitmap(1, blue);
        bitmap.m_value.SetLong(value);
        bitmap.RecalcMetrics();
        return bitmap;
    };
    // Value -5 and 7 of two states: the first and the second bitmap, opaque.
    CDynBit first = make(-5);
    const POINT firstAt{5, 5};
    first.Draw(&canvas.dc, &firstAt, nullptr, 1.0f);
    CDynBit second = make(7);
    const POINT secondAt{30, 5};
    second.Draw(&canvas.dc, &secondAt, nullptr, 1.0f);
    // Transparent by the state's colour: the white border lets the green through.
    CDynBit transparent = make(1);
    // The transparent colour is compared with the pixels of the bitmap, so choosing white removes
    // just the frame.
    transparent.m_states.SetAt(1, CDynBit::kTransparent | kWhite);
    const POINT transparentAt{55, 5};
    transparent.Draw(&canvas.dc, &transparentAt, nullptr, 1.0f);
    // A bitmap larger than its object is cut at the right and bottom.
    CDynBit cut = make(0);
    // The smaller rectangle is set after make has calculated the metrics; the other way round it
    // would grow back to 20 x 20.
    cut.SetRect(RECT{0, 0, 12, 8});
    const POINT cutAt{80, 5};
    cut.Draw(&canvas.dc, &cutAt, nullptr, 1.0f);
    // Not valid: the overlay; a number that names no bitmap draws nothing else.
    CDynBit invalid = make(0);
    // With no bitmap to draw, the pixel checked at (110, 10) can only have changed through the
    // overlay.
    invalid.SetBitmap(0, 0xFFF0);
    invalid.m_nValidity = 0x80;
    const POINT invalidAt{105, 5};
    invalid.Draw(&canvas.dc, &invalidAt, nullptr, 1.0f);
    SavePicture(canvas.bitmap, "dynamic_bitmaps.png");

    // The bitmap starts at x = 5 and the row is read from 4 to 25: one green pixel, the white
    // frame, 18 red ones, the frame again and green.
    EXPECT_EQ(canvas.Row(15, 4, 25), "g.rrrrrrrrrrrrrrrrrr.g");
    EXPECT_EQ(canvas.Row(15, 29, 50), "g.bbbbbbbbbbbbbbbbbb.g");
    EXPECT_EQ(canvas.Row(15, 54, 75), "ggbbbbbbbbbbbbbbbbbbgg");
    EXPECT_EQ(canvas.Row(5, 54, 75), "gggggggggggggggggggggg");
    // Twelve white pixels of the top frame and then green: the object is 12 wide. The column below
    // shows the frame and seven red pixels for the height of 8, with no lower frame, so the bitmap
    // is cut and not shrunk.
    EXPECT_EQ(canvas.Row(5, 79, 93), "g............gg");
    EXPECT_EQ(canvas.Column(85, 4, 14), "g.rrrrrrrgg");
    EXPECT_NE(canvas.At(110, 10), kGreen);
}

TEST_F(DynBitTest, StoredFormOfTheNewestLayout)
{
    CDynBit bitmap;
    bitmap.SetVarName(0, "PUMP");
    bitmap.SetStateCount(2);
    bitmap.SetBitmap(1, 5);
    bitmap.m_states.SetAt(1, 0x01FFFFFF);
    bitmap.m_value.SetLong(1); // never stored
    ArchiveBytes golden;
    // The base part of a new object: the layout rule without its scale bit.
    golden.U16(0).U16(0).U16(20).U16(20).I32(0).I32(0).I32(20).I32(20).U8(2);
    // The bitmap numbers come before the states, each array with its own count. As the counts are
    // stored separately, a reader has to compare them.
    golden.Str("PUMP").Count(2).U16(0).U16(5).Count(2).U32(0xC0C0C0).U32(0x01FFFFFF);
    EXPECT_EQ(StoredBytes(bitmap), golden.Get());
    CDynBit read;
    LoadBytes(read, golden.Get());
    EXPECT_EQ(StoredBytes(read), golden.Get());
    // The value was 1 when the bytes were made, but a loaded bitmap starts again at 0.
    EXPECT_EQ(read.m_value.Long(), 0);
}

namespace
{
// Two states over "Pump": a bitmap kept by file name (0xFFFF before 248, else 5) and bitmap 7.
Bytes BitmapOfVersion(int version, std::vector<std::string> names = {"a.bmp"}, int stateCount = 2)
{
    ArchiveBytes bytes;
    BaseWithMainName(bytes, version, "Pump");
    auto states = [&] {
        // The number of states can differ from the two bitmap numbers, which are fixed. This lets
        // the damage test build records whose arrays don't match.
        bytes.Count(static_cast<unsigned>(stateCount));
        for (int i = 0; i < stateCount; ++i)
            bytes.U32(0x01000000u + static_cast<unsigned>(i));
    };
    auto nameList = [&] {
        // The names follow as a list of their own, written as an object with its class name, and
        // the list may be empty.
        bytes.Object("CStringArray").Count(static_cast<unsigned>(names.size()));
        for (const std::string& name : names)
            bytes.Str(name);
    };
    // From 235 on the arrays are stored in place with their counts. Before that each one is an
    // object with its class name, and a further word comes ahead of them which the reader has to
    // pass over.
    if (version >= 235)
    {
        // 0xFFFF is no bitmap number but a mark that the next name in the list belongs here. Only
        // the first entry carries it, so one name is enough and the 7 must come through as it is.
        bytes.Count(2).U16(version < 248 ? 0xFFFF : 5).U16(7);
        if (version < 248)
            nameList();
        states();
    }
    else
    {
        bytes.U16(0x1234);
        bytes.Object("CWordArray").Count(2).U16(0xFFFF).U16(7);
        nameList();
        bytes.Object("CDWordArray");
        states();
    }
    return bytes.Get();
}
} // namespace

TEST_F(DynBitTest, EveryOlderLayoutReadsIntoTheSameBitmap)
{
    // The versions lie in pairs around the changes of layout, 248 and 247, 235 and 234, so that a
    // boundary wrong by one is noticed.
    for (const int version : {338, 251, 250, 248, 247, 235, 234, 200})
    {
        SCOPED_TRACE(version);
        RecordingDocument document;
        GraphicObjectLinks links;
        links.document = &document;
        const CScopedGraphicObjectLinks scope(links);
        SetProjectFileVersion(version);
        CDynBit bitmap;
        ASSERT_NO_THROW(LoadBytes(bitmap, BitmapOfVersion(version)));
        EXPECT_STREQ(bitmap.GetVarName(0), "Pump");
        ASSERT_EQ(bitmap.GetStateCount(), 2);
        EXPECT_EQ(bitmap.m_states.GetAt(1), 0x01000001u);
        EXPECT_EQ(bitmap.GetBitmap(1), 7);
        if (version < 248)
        {
            // The bitmap kept by file name takes the name from the list.
            ASSERT_EQ(document.bitmaps.size(), 1u);
            EXPECT_EQ(document.bitmaps[0], "a.bmp");
            // The mark has been replaced by the number 20 for the named file; left in place,
            // 0xFFFF would later be taken for a bitmap number.
            EXPECT_EQ(bitmap.GetBitmap(0), 20);
        }
        else
        {
            // The newer records hold plain numbers, so the document is not asked for any file.
            EXPECT_TRUE(document.bitmaps.empty());
            EXPECT_EQ(bitmap.GetBitmap(0), 5);
        }
    }
}

TEST_F(DynBitTest, DamagedRecordsAreArchiveErrorsAndLeaveTheBitmapAlone)
{
    struct Case
    {
        const char* what;
        int version;
        Bytes bytes;
    };
    // Both length cases have two bitmap numbers, against three states or one, so neither a surplus
    // nor a lack may pass. The name cases have an entry marked 0xFFFF with nothing usable to
    // resolve it.
    const Case cases[] = {
        {"arrays of different lengths", 338, BitmapOfVersion(338, {}, 3)},
        {"old: arrays of different lengths", 234, BitmapOfVersion(234, {"a.bmp"}, 1)},
        {"a bitmap by file name without a name", 247, BitmapOfVersion(247, {})},
        {"old: a bitmap by file name without a name", 234, BitmapOfVersion(234, {})},
        {"a file name that is no UTF-8", 247, BitmapOfVersion(247, {"\xFF.bmp"})},
        {"no states", 338,
         [] {
             // Two empty arrays do have equal lengths, so comparing them is not enough: zero
             // states must be refused separately, or there would be no state to select.
             ArchiveBytes bytes;
             DefaultBase(bytes).Str("").Count(0).Count(0);
             return bytes.Get();
         }()},
        {"a cut record", 338,
         [] {
             Bytes bytes = BitmapOfVersion(338);
             // The last state loses two of its four bytes, so everything before it reads well and
             // the error comes at the very end, when it is easiest to have changed the object
             // already.
             bytes.resize(bytes.size() - 2);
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
        CDynBit bitmap;
        bitmap.SetVarName(0, "KEEP");
        // Four states and bitmap 9 match none of the records, so any part that was taken over
        // would show.
        bitmap.SetStateCount(4);
        bitmap.SetBitmap(3, 9);
        SetProjectFileVersion(c.version);
        EXPECT_THROW(LoadBytes(bitmap, c.bytes), CArchiveException);
        // The version goes back to the current one before the object is examined and before the
        // next pass.
        SetProjectFileVersion(kProjectFileVersion);
        EXPECT_EQ(bitmap.GetStateCount(), 4);
        EXPECT_EQ(bitmap.GetBitmap(3), 9);
        // The name is checked for the newer records only; for the older ones the test promises
        // nothing about it.
        if (c.version > 250)
        {
            EXPECT_STREQ(bitmap.GetVarName(0), "KEEP");
        }
        // Two of the records carry a usable name and fail elsewhere or not until later. The
        // document must not have been given a bitmap for a record that is refused.
        EXPECT_TRUE(document.bitmaps.empty());
    }
}

namespace
{
// These tests need the fixture that answers the colour dialog, so they do not share the one for
// file versions.
class DynBitDialogTest : public ColourPickingDialogTest
{};
} // namespace

TEST_F(DynBitDialogTest, StatesFilesTransparencyAndTheUpDownControl)
{
    const std::string folder = NewTestFolder();
    const CString red = Framed(folder, "red.bmp", 24, 16, kRed);
    const CString blue = Framed(folder, "Blue.bmp", 40, 30, kBlue);
    // The hook answers the file dialog, so the browse button returns the blue bitmap at once
    // instead of waiting for a user.
    SetFileDialogHook([&](FileDialogRequest& request) {
        request.chosen = {HostPath(blue.View())};
        return TRUE;
    });
    CDynBit bitmap;
    bitmap.SetBitmap(0, static_cast<WORD>(AddAppBitmap(red)));
    bitmap.m_states.SetAt(0, 0x00FFFFFF);
    bitmap.RecalcMetrics();
    CDynBitPropDlg dialog(bitmap, 0, nullptr);
    DialogSteps steps(&dialog);
    steps.Add([&] {
        CDynBit& copy = *dialog.GetBitmap();
        EXPECT_TRUE(IsItemEnabled(dialog, IDC_LAYOUT_FLAGS));
        EXPECT_EQ(ItemText(dialog, IDC_BITMAP_FILE), red);
        EXPECT_FALSE(IsItemChecked(dialog, IDC_NO_BACKGROUND));
        // The colour button needs a transparent state, and the up-down control needs more than one
        // state to move between.
        EXPECT_FALSE(IsItemEnabled(dialog, IDC_BACKGROUND_COLOR));
        EXPECT_FALSE(IsItemEnabled(dialog, IDC_STATE_SPIN));
        // States 1 -> 3: copies of the first.
        TypeAndLeave(dialog, IDC_STATE_COUNT, "3");
        ASSERT_EQ(copy.GetStateCount(), 3);
        EXPECT_EQ(copy.GetBitmap(2), copy.GetBitmap(0));
        EXPECT_EQ(copy.m_states.GetAt(2), 0x00FFFFFFu);
        EXPECT_TRUE(IsItemEnabled(dialog, IDC_STATE_SPIN));
        // The test value takes any number; the fields edit the state it selects.
        TypeAndLeave(dialog, IDC_TEST_VALUE, "50");
        // The 50 is kept as typed although there are three states; only the selection is held to
        // the last one, index 2.
        EXPECT_EQ(copy.m_value.Long(), 50);
        EXPECT_EQ(copy.GetCurrentState(), 2);
        // The browse button picks a file for the state; the object grows to the largest.
        Click(dialog, IDC_BROWSE_BITMAP);
        EXPECT_EQ(GetAppBitmapName(copy.GetBitmap(2)), blue);
        EXPECT_EQ(ItemText(dialog, IDC_BITMAP_FILE), blue);
        // States 0 and 1 still show the bitmap of 24 x 16, so the new size comes from the largest
        // bitmap and not from the first.
        EXPECT_EQ(CRect(copy.m_rect).Size(), CSize(40, 30));
        // The same name in another case is another file: taken (and, missing, names no bitmap).
        CString lower = blue;
        lower.MakeLower();
        // The file was named with a capital letter so that the lower-case name differs from it.
        // Comparing names without regard to case would keep the old number.
        const WORD before = copy.GetBitmap(2);
        TypeAndLeave(dialog, IDC_BITMAP_FILE, lower);
        EXPECT_NE(copy.GetBitmap(2), before);
        EXPECT_EQ(GetAppBitmapName(copy.GetBitmap(2)), lower);
        // The missing bitmap no longer counts, so the size falls back to that of the other two
        // states.
        EXPECT_EQ(CRect(copy.m_rect).Size(), CSize(24, 16));
        // Transparency of the state edited and its colour.
        Click(dialog, IDC_NO_BACKGROUND);
        EXPECT_EQ(copy.m_states.GetAt(2), 0x01FFFFFFu);
        EXPECT_TRUE(IsItemEnabled(dialog, IDC_BACKGROUND_COLOR));
        Click(dialog, IDC_BACKGROUND_COLOR);
        // The new colour replaces the lower three bytes and has to leave the transparency bit
        // alone.
        EXPECT_EQ(copy.m_states.GetAt(2), 0x01000000u | RGB(10, 20, 30));
        EXPECT_EQ(copy.m_states.GetAt(0), 0x00FFFFFFu);
        // The up-down control holds the value to the states.
        struct Step
        {
            int delta;
            LONG value;
        };
        // The value is still 50, so the first step up lands on 2, the last state, and not on 51.
        // Then -1 gives 1, -9 stops at 0, another -1 stays there and +1 leads back to 1.
        for (const Step s : {Step{1, 2}, Step{-1, 1}, Step{-9, 0}, Step{-1, 0}, Step{1, 1}})
        {
            StepStateSpin(dialog, s.delta);
            EXPECT_EQ(copy.m_value.Long(), s.value) << s.delta;
        }
        // A value typed and not yet taken counts first.
        ::SetFocus(::GetDlgItem(dialog.m_hWnd, IDC_TEST_VALUE));
        ::SetWindowText(::GetDlgItem(dialog.m_hWnd, IDC_TEST_VALUE), "2");
        // The field says 2 while the value is still 1. Taking the text first gives 2 - 1 = 1;
        // stepping from the old value would give 0.
        StepStateSpin(dialog, -1);
        EXPECT_EQ(copy.m_value.Long(), 1);
        SaveScreenshot(dialog.m_hWnd, "dynamic_bitmap_dialog.png");
        // Back to one state keeps the first; the dialog makes no more than 1000.
        TypeAndLeave(dialog, IDC_STATE_COUNT, "1");
        EXPECT_EQ(copy.GetStateCount(), 1);
        EXPECT_EQ(GetAppBitmapName(copy.GetBitmap(0)), red);
        TypeAndLeave(dialog, IDC_STATE_COUNT, "x");
        EXPECT_EQ(copy.GetStateCount(), 1);
        // The number fits a long, so it is the dialog's own limit that stops it before the arrays
        // are made that large.
        TypeAndLeave(dialog, IDC_STATE_COUNT, "2000000000");
        EXPECT_EQ(copy.GetStateCount(), CDynBitPropDlg::kMaxStates);
        Click(dialog, IDCANCEL);
    });
    EXPECT_EQ(dialog.DoModal(), 0);
    EXPECT_TRUE(steps.Done());
    // The copy ended with the largest number of states allowed, but after Cancel the bitmap still
    // has its one.
    EXPECT_EQ(bitmap.GetStateCount(), 1);
}

TEST_F(DynBitDialogTest, OkTakesTheCopyAndThePreviewShowsTheBitmap)
{
    const std::string folder = NewTestFolder();
    const CString red = Framed(folder, "red.bmp", 24, 16, kRed);
    CDynBit bitmap;
    DialogSteps steps;
    steps.Add([&] {
        // EditProperties makes its own dialog, so the step has to find it as the active window.
        // The second argument 1 is what leaves the layout button disabled here.
        CWnd* dialog = CWnd::FromHandle(::GetActiveWindow());
        ASSERT_NE(dialog, nullptr);
        EXPECT_FALSE(IsItemEnabled(*dialog, IDC_LAYOUT_FLAGS));
        TypeAndLeave(*dialog, IDC_BITMAP_FILE, red);
        CClientDC pane(dialog->GetDlgItem(IDC_PREVIEW));
        // The point (5, 5) lies inside the white frame, so red shows that the typed file is
        // already drawn before OK.
        EXPECT_EQ(pane.GetPixel(5, 5), kRed);
        Click(*dialog, IDOK);
    });
    EXPECT_EQ(bitmap.EditProperties(nullptr, 1), 1);
    EXPECT_TRUE(steps.Done());
    EXPECT_EQ(GetAppBitmapName(bitmap.GetBitmap(0)), red);
    // The size goes over together with the bitmap number: the rectangle is 24 x 16 and no longer
    // the 20 x 20 of a new object.
    EXPECT_EQ(CRect(bitmap.m_rect), CRect(0, 0, 24, 16));
}

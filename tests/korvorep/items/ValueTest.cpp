// The value field: its stored form (golden bytes at the current version and every older branch),
// the rows its group's row items make it take, the texts of its rows and of its layout sample,
// its drawing, and its property dialog with the clamps of its edits and a Cancel that changes
// nothing.
#include "korvorep/items/Value.h"

#include "korvorep/core/ItemServices.h"
#include "korvorep/core/VariableChooser.h"
#include "tests/korvorep/items/ItemBytes.h"
#include "tests/support/EnglishLanguage.h"
#include "tests/support/PdfPages.h"
#include "tests/support/ReportItemDriver.h"
#include "tests/support/TestSupport.h"

#include "lang/KorvoRepResource.h"

#include "platform/base/Path.h"
#include "platform/ui/Button.h"
#include "platform/ui/ControlMessages.h"
#include "platform/ui/DC.h"
#include "platform/ui/GdiObject.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/Paint.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"

#include <gtest/gtest.h>

#include <bit>
#include <functional>
#include <memory>

using namespace korvo::test;

namespace
{
// The two limit members are DWORDs read by the value type: float bits in a float field, a signed
// whole number in a long one.
DWORD FloatBits(float value)
{
    return std::bit_cast<DWORD>(value);
}

// The value field's own fields at a version, after the base record.
struct ValueFields
{
    // Text colour in the low 24 bits, the value type from bit 24, and bits 26 and 27 for the
    // transparent and alternative format flags.
    DWORD first = 0;
    // Background colour in the low 24 bits, horizontal alignment from bit 24, vertical alignment
    // from bit 26.
    DWORD second = 0;
    int decimals = 0;
    int height = 10;
    int width = 0;
    int digits = 0;
    DWORD lower = 0;
    DWORD upper = 100;
    int font = -1;
    LOGFONT logFont{};
    unsigned useMask = 0;
    std::string mask;
};

Bytes ValueBytes(const BaseRecord& base, const ValueFields& f, int version)
{
    ArchiveBytes bytes;
    AppendBase(bytes, base, version);
    bytes.U32(f.first).U32(f.second);
    // The mask cuts a negative number to its low 16 bits: -7 is stored as 0xFFF9, and the reader
    // must extend the sign to get -7 back.
    bytes.U16(f.decimals & 0xFFFF).U16(f.height & 0xFFFF).U16(f.width & 0xFFFF).U16(f.digits & 0xFFFF);
    bytes.U32(f.lower).U32(f.upper).U16(f.font & 0xFFFF);
    // The log font is in the record only when the number is -1. Below version 250 it has its
    // shorter form.
    if (f.font == -1)
        AppendLogFont(bytes, f.logFont, version >= 250);
    // Before 314 the record ends with the font. Mask settings given in `f` are then left out
    // without notice, which the test of the older versions relies on.
    if (version >= 314)
        bytes.U8(f.useMask).Str(f.mask);
    return bytes.Get();
}

// Runs a modal dialog; `act` works it once it waits for the user.
void WithDialog(std::function<void(CWnd&)> act)
{
    // The hook runs after this function has returned, and copies of it must agree on whether the
    // work is done. So the flag is shared and not a local variable.
    auto done = std::make_shared<bool>(false);
    // This only installs the hook. It must be called before EditProperties, which does not return
    // until the dialog closes.
    SetMessageLoopBlockHook([act = std::move(act), done] {
        CWnd* dialog = CWnd::FromHandle(::GetActiveWindow());
        // The hook may run more than once, and also while another window or none is active. The
        // sample edit serves as the mark of the value dialog.
        if (*done || !dialog || !dialog->GetDlgItem(IDC_REP_SAMPLE))
            return;
        *done = true;
        // The flag is already set here, because `act` sends messages and could bring the loop, and
        // with it this hook, round again.
        act(*dialog);
    });
}

// Setting the text does not move the focus, so the notification that makes the dialog take the
// text over is sent by hand. The control must exist, as its handle is read without a check.
void Edit(CWnd& dialog, int id, const char* text)
{
    dialog.SetDlgItemText(id, text);
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(id, EN_KILLFOCUS),
                       reinterpret_cast<LPARAM>(dialog.GetDlgItem(id)->m_hWnd));
}

// Only the notification goes to the dialog; the button itself is not pressed. What changes
// afterwards is the work of the dialog's own handler.
void Click(CWnd& dialog, int id)
{
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                       reinterpret_cast<LPARAM>(dialog.GetDlgItem(id)->m_hWnd));
}

CString Text(CWnd& dialog, int id)
{
    CString text;
    dialog.GetDlgItemText(id, text);
    return text;
}

class ValueTest : public testing::Test
{
protected:
    void SetUp() override { LoadReportEnglishLanguageLibrary(); }
    // A hook left in place would reach into the next test, with references to local variables of a
    // test that has ended.
    void TearDown() override { SetMessageLoopBlockHook({}); }
};
} // namespace

TEST_F(ValueTest, TheStoredFormIsTheTwelveFieldsOfTheCurrentVersion)
{
    CValue value;
    const RECT rect{10, 20, 110, 40};
    value.SetRect(&rect);
    value.m_strVarName = "Boiler.T";
    value.m_wGroup = 3;
    value.m_textColour = RGB(1, 2, 3);
    value.m_bkColour = RGB(4, 5, 6);
    value.m_transparent = 1;
    value.m_altFormat = 1;
    value.m_hAlign = 1;
    value.m_vAlign = 2;
    value.m_decimals = 4;
    value.m_fontHeight = 12;
    value.m_fontWidth = -7;
    value.m_digits = 6;
    // Changing the type converts the limits as well. The whole numbers 0 and 100 become float
    // bits, which is why the expected record has FloatBits for both.
    value.SetValueType(CValue::kFloat);
    value.m_logFont = TestFont("Arial", -16);
    value.m_useMask = 1;
    value.m_strMask = "0.00";
    // Results and the sample are not stored.
    value.m_sampleFloat = 9.5f;
    value.m_validity.push_back(0);
    value.m_floatValues.push_back(1.0f);

    ValueFields f;
    // The parts do not overlap: 0x00030201 with type 2 and both flags gives 0x0E030201.
    f.first = RGB(1, 2, 3) | 0x02000000u | 0x04000000u | 0x08000000u;
    // 0x00060504 with 1 from bit 24 and 2 from bit 26 gives 0x09060504.
    f.second = RGB(4, 5, 6) | (1u << 24) | (2u << 26);
    f.decimals = 4;
    f.height = 12;
    f.width = -7;
    f.digits = 6;
    f.lower = FloatBits(0.0f);
    f.upper = FloatBits(100.0f);
    f.logFont = value.m_logFont;
    f.useMask = 1;
    f.mask = "0.00";
    const Bytes golden = ValueBytes(BaseRecord{"Boiler.T", 3, 10, 20, 110, 40, 0}, f, 323);
    EXPECT_EQ(StoredBytes(value), golden);

    // A font from the document's table stores only its number.
    value.m_fontIndex = 2;
    // The field still has its Arial log font, but with number 2 those bytes must be gone from the
    // record, and the mask follows the number directly.
    f.font = 2;
    EXPECT_EQ(StoredBytes(value), ValueBytes(BaseRecord{"Boiler.T", 3, 10, 20, 110, 40, 0}, f, 323));

    CValue read;
    LoadAtVersion(read, golden, 323);
    EXPECT_EQ(read.m_strVarName, "Boiler.T");
    EXPECT_EQ(read.m_valueType, CValue::kFloat);
    EXPECT_EQ(read.m_transparent, 1);
    EXPECT_EQ(read.m_altFormat, 1);
    EXPECT_EQ(read.m_hAlign, 1);
    EXPECT_EQ(read.m_vAlign, 2);
    EXPECT_EQ(read.m_fontWidth, -7) << "16-bit fields are sign-extended";
    EXPECT_EQ(read.m_fontIndex, -1);
    EXPECT_STREQ(read.m_logFont.lfFaceName, "Arial");
    EXPECT_EQ(read.m_logFont.lfHeight, -16);
    EXPECT_EQ(read.m_strMask, "0.00");
    EXPECT_EQ(read.m_upperLimit, FloatBits(100.0f));
    // A second store of what was read covers the members without a check of their own, such as the
    // colours and the group.
    EXPECT_EQ(StoredBytes(read), golden);
}

TEST_F(ValueTest, OlderVersionsReadTheirOwnLayouts)
{
    const LOGFONT font = TestFont("Arial", -13);
    // 313 and 314 stand on both sides of the change that added the mask. 249 and 208 have the old
    // font form, and 208 also lies before the fixed flag of the base record, which came with 222.
    const struct
    {
        int version;
        bool mask;
    } cases[] = {{208, false}, {249, false}, {311, false}, {313, false},
                 {314, true},  {320, true},  {322, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.version);
        ValueFields f;
        f.first = RGB(9, 9, 9) | 0x01000000u;
        f.digits = 3;
        f.logFont = font;
        // Set for all versions alike. Below 314 ValueBytes leaves both out, so the field must keep
        // a new field's values, 0 and an empty mask.
        f.useMask = 1;
        f.mask = "##";
        CValue read;
        LoadAtVersion(read, ValueBytes(BaseRecord{"V", 1, 5, 6, 50, 30, 1}, f, c.version), c.version);
        EXPECT_EQ(read.m_strVarName, "V");
        EXPECT_EQ(CRect(*read.GetRect()), CRect(5, 6, 50, 30));
        EXPECT_EQ(read.m_bFixed, c.version >= 222 ? 1 : 0);
        EXPECT_EQ(read.m_digits, 3);
        EXPECT_STREQ(read.m_logFont.lfFaceName, "Arial") << "50-byte font below 250";
        EXPECT_EQ(read.m_logFont.lfHeight, -13);
        EXPECT_EQ(read.m_useMask, c.mask ? 1 : 0);
        EXPECT_EQ(read.m_strMask, c.mask ? "##" : "");
    }
    // Value type 0 of the time of 16-bit values: whole numbers of the limits' low 16 bits.
    ValueFields old;
    old.first = 0;
    old.lower = 5;
    // 131071 is 0x1FFFF. Its low 16 bits are 0xFFFF, which is -1 as a signed number; the bit above
    // them must not survive.
    old.upper = 131071;
    old.logFont = font;
    CValue read;
    LoadAtVersion(read, ValueBytes(BaseRecord{}, old, 249), 249);
    EXPECT_EQ(read.m_valueType, CValue::kLong);
    EXPECT_EQ(static_cast<LONG>(read.m_upperLimit), -1);
    EXPECT_EQ(static_cast<LONG>(read.m_lowerLimit), 5);
}

TEST_F(ValueTest, RowsTakeTheVariableAtEachDrivingCall)
{
    ReportItemDriver driver(1000, 2000);
    CValue value;
    value.m_strVarName = "T";
    // Unbound: every row is invalid and prints empty.
    value.ProcessRecord(1000, 1010, kKindValues, kKindValues);
    CString text;
    value.GetValueText(text, 0);
    EXPECT_EQ(text, "");
    EXPECT_EQ(value.RowsTaken(), 1);
    // Clearing makes the next row number 0 again; the table below counts from there.
    value.ClearResults();
    EXPECT_EQ(value.RowsTaken(), 0);

    driver.LongVariable("T", 42);
    ASSERT_TRUE(driver.Bind(value));
    value.ProcessRecord(1000, 1010, kKindValues, kKindValues);
    // A state of kind 0 (after a start record) is an invalid row, whatever the variable says.
    value.ProcessRecord(1010, 1020, kKindStart, kKindValues);
    driver.LongVariable("T", -7);
    // 0x4C also counts as a state with values: the row takes -7.
    value.ProcessRecord(1020, 1030, 0x4C, kKindValues);
    // The variable still holds -7, but row 3 must not show it.
    driver.SetInvalid("T", TRUE);
    value.ProcessRecord(1030, 1040, kKindValues, kKindValues);
    // The four calls made rows 0 to 3. Row -1 reads as row 0, not as the last valid row, which
    // would be \"-7\". Rows 4 and -2 do not exist and give an empty text, not an error.
    const struct
    {
        int row;
        const char* text;
    } rows[] = {{-1, "42"}, {0, "42"}, {1, ""}, {2, "-7"}, {3, ""}, {4, ""}, {-2, ""}};
    for (const auto& r : rows)
    {
        SCOPED_TRACE(r.row);
        value.GetValueText(text, r.row);
        EXPECT_EQ(text, r.text);
    }
    // A float field takes the scaled float.
    CValue floating;
    floating.m_strVarName = "F";
    floating.SetValueType(CValue::kFloat);
    floating.m_decimals = 2;
    // The float nearest to 2.345 is slightly above it, about 2.34500003, so two decimals give 2.35
    // without a question of how a tie is rounded.
    driver.Variable("F", 2.345f);
    driver.Bind(floating);
    floating.ProcessRecord(1000, 1010, kKindValues, kKindValues);
    floating.GetValueText(text, 0);
    EXPECT_EQ(text, "2.35");
    // A copy carries the rows.
    std::unique_ptr<CKisRect> copy(floating.Clone());
    copy->GetValueText(text, 0);
    EXPECT_EQ(text, "2.35");
    EXPECT_TRUE(copy->IsDriven()) << "the engine never evaluates a value field by itself";
}

// Rows and the layout sample are formatted in separate ways, so each case has two texts. With 5
// digits, -12 is \"-0012\" in a row, where the sign takes one of the five places, but \"-00012\"
// as a sample, where it comes on top. A null sample leaves that text unchecked.
TEST_F(ValueTest, TextsFollowTheFormatSettings)
{
    const struct
    {
        LONG type;
        LONG alt;
        LONG digits;
        LONG decimals;
        LONG longValue;
        float floatValue;
        const char* text;
        const char* sample;
    } cases[] = {
        {CValue::kLong, 1, 0, 0, 255, 0, "FFH", "FFH"},
        {CValue::kLong, 1, 4, 0, 255, 0, "00FFH", "00FFH"},
        {CValue::kLong, 1, 0, 0, -1, 0, "FFFFFFFFH", "FFFFFFFFH"},
        {CValue::kLong, 0, 5, 0, -12, 0, "-0012", "-00012"},
        {CValue::kLong, 0, 5, 0, 12, 0, "00012", "00012"},
        {CValue::kLong, 0, 0, 0, -12, 0, "-12", "-12"},
        // A stored count beyond the dialog's range is held to it.
        {CValue::kLong, 0, 50, 0, 1, 0, "00000000000000000000000000000001", nullptr},
        {CValue::kFloat, 0, 0, 2, 0, 3.14159f, "3.14", "3.14"},
        {CValue::kFloat, 1, 0, 3, 0, 3.14159f, "3.14", "3.14"},
        {CValue::kFloat, 0, 0, 0, 0, 3.14159f, "3", "3"},
        {CValue::kFloat, 0, 0, -5, 0, 2.5f, "2", nullptr},
        {CValue::kFloat, 1, 0, 2, 0, 12345.0f, "1.2e+04", "1.2e+04"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        CValue value;
        value.SetValueType(c.type);
        value.m_altFormat = c.alt;
        value.m_digits = c.digits;
        value.m_decimals = c.decimals;
        if (c.type == CValue::kLong)
        {
            // A row is one entry in the validity list, 0 for valid, and one at the same index in
            // the value list of the field's type. Both must be added together.
            value.m_validity.push_back(0);
            value.m_longValues.push_back(c.longValue);
            if (c.sample)
            {
                EXPECT_EQ(value.FormatLong(c.longValue, TRUE), c.sample);
            }
        }
        else
        {
            value.m_validity.push_back(0);
            // In the alternative format the decimals count significant digits: 3 gives \"3.14\",
            // and 12345 with 2 gives \"1.2e+04\". A negative count is held to 0, and 2.5 then
            // prints as \"2\" because a tie goes to the even digit.
            value.m_floatValues.push_back(c.floatValue);
            if (c.sample)
            {
                EXPECT_EQ(value.FormatFloat(c.floatValue), c.sample);
            }
        }
        CString text;
        value.GetValueText(text, 0);
        EXPECT_EQ(text, c.text);
    }
    // A mask formats by the mask language.
    CValue masked;
    masked.m_useMask = 1;
    masked.m_strMask = "00000";
    masked.m_validity.push_back(0);
    masked.m_longValues.push_back(42);
    CString expected;
    // The expected text comes from the mask formatter itself, so this checks only that the field
    // passes value and mask on to it. The check for an empty text below keeps two empty results
    // from passing as equal.
    FormatLongToString(expected, 42, "00000");
    CString text;
    masked.GetValueText(text, 0);
    EXPECT_EQ(text, expected);
    EXPECT_FALSE(text.IsEmpty());
}

TEST_F(ValueTest, TheValueTypeConvertsTheLimits)
{
    CValue value;
    EXPECT_EQ(value.m_upperLimit, 100u);
    value.SetValueType(CValue::kFloat);
    EXPECT_EQ(value.m_upperLimit, FloatBits(100.0f));
    value.SetValueType(CValue::kLong);
    EXPECT_EQ(value.m_upperLimit, 100u);
    // The field must be a float field before float bits are put into its limits, since the next
    // change of type reads them by the type in force.
    value.SetValueType(CValue::kFloat);
    value.m_upperLimit = FloatBits(99.9f);
    value.m_lowerLimit = FloatBits(-99.9f);
    value.SetValueType(CValue::kLong);
    EXPECT_EQ(static_cast<LONG>(value.m_upperLimit), 99);
    EXPECT_EQ(static_cast<LONG>(value.m_lowerLimit), -99) << "toward zero";
    // Beyond the long range a float is held to it.
    value.SetValueType(CValue::kFloat);
    // 1e12 is beyond 2147483647, the largest long. A plain cast of such a float has no defined
    // result, so the conversion has to hold it to the range first.
    value.m_upperLimit = FloatBits(1e12f);
    value.SetValueType(CValue::kLong);
    EXPECT_EQ(static_cast<LONG>(value.m_upperLimit), 2147483647);
}

TEST_F(ValueTest, TheFieldDrawsItsSampleInItsCell)
{
    CKorvolibDoc document;
    CDC dc;
    ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
    CBitmap bitmap;
    ASSERT_TRUE(bitmap.CreateBitmap(200, 60, 1, 32, nullptr));
    CBitmap* old = dc.SelectObject(&bitmap);
    const CRect all(0, 0, 200, 60);
    dc.FillSolidRect(&all, RGB(0, 255, 0));

    CValue value;
    // The rectangle is larger than the bitmap on purpose of the scale: Draw divides by 2, and 220
    // and 100 become 110 and 50, inside the 200 x 60 pixels.
    const RECT rect{20, 20, 220, 100};
    value.SetRect(&rect);
    value.m_bkColour = RGB(255, 255, 0);
    value.m_textColour = RGB(0, 0, 255);
    value.m_sampleLong = 88888;
    value.m_hAlign = 0;
    value.m_fontIndex = AddReportFont(&value.m_logFont);
    ASSERT_NE(value.m_fontIndex, -1);
    value.Draw(&dc, nullptr, 2);
    // At 1:2 the cell is (10, 10)-(110, 50), filled, with the sample in blue at its left.
    EXPECT_EQ(dc.GetPixel(9, 9), RGB(0, 255, 0));
    EXPECT_EQ(dc.GetPixel(108, 48), RGB(255, 255, 0));
    // The right and bottom edges do not belong to the cell, so the pixel at its corner keeps the
    // green of the bitmap.
    EXPECT_EQ(dc.GetPixel(110, 50), RGB(0, 255, 0));
    int blue = 0;
    // Only the left half of the cell is searched, so text that ignored the left alignment could
    // fall outside the count.
    for (int x = 10; x < 60; ++x)
    {
        for (int y = 10; y < 50; ++y)
            blue += dc.GetPixel(x, y) == RGB(0, 0, 255) ? 1 : 0;
    }
    EXPECT_GT(blue, 20);
    // Transparent, or without a font: no fill, and no text without a font.
    value.m_transparent = 1;
    // The bitmap is made green again, or the yellow of the first drawing would still be there and
    // look like a fill.
    dc.FillSolidRect(&all, RGB(0, 255, 0));
    value.Draw(&dc, nullptr, 2);
    EXPECT_EQ(dc.GetPixel(108, 48), RGB(0, 255, 0));
    value.m_transparent = 0;
    value.m_fontIndex = -1;
    dc.FillSolidRect(&all, RGB(0, 255, 0));
    value.Draw(&dc, nullptr, 2);
    int drawn = 0;
    // One line of pixels through the middle of the cell, where text would stand. Each must be
    // yellow: without a font the background is still painted, only the text is missing.
    for (int x = 10; x < 110; ++x)
        drawn += dc.GetPixel(x, 30) != RGB(255, 255, 0) ? 1 : 0;
    EXPECT_EQ(drawn, 0);
    // The test's bitmap must be out of the DC before it is destroyed.
    dc.SelectObject(old);
}

TEST_F(ValueTest, TheDialogEditsAWorkingCopyWithinItsLimits)
{
    CKorvolibDoc document;
    CValue value;
    value.m_wGroup = 2;
    value.m_digits = 3;
    const int fontBefore = value.m_fontIndex;
    CString caption;
    std::vector<std::string> seen;
    const std::string picture = NewTestFolder() + "/value-dialog.png";
    // The steps below run inside EditProperties. They share one working copy, so their order
    // matters: what an earlier step sets, later ones see.
    WithDialog([&](CWnd& dialog) {
        dialog.GetWindowText(caption);
        // Paints the dialog now, so that the picture does not show an unpainted window.
        dialog.UpdateWindow();
        SaveWindowToPng(dialog.m_hWnd, SystemPath(picture));
        KeepForLooking(picture, "ValueTest-dialog.png");
        // Above the largest count of digits, 32, so the edit must come back with 32.
        Edit(dialog, IDC_REP_DIGITS, "40");
        seen.push_back(Text(dialog, IDC_REP_DIGITS).Str());
        // The smallest group is 1. Zero, a negative number and text that is no number must all
        // leave 1 in the edit.
        Edit(dialog, IDC_REP_GROUP, "0");
        seen.push_back(Text(dialog, IDC_REP_GROUP).Str());
        Edit(dialog, IDC_REP_GROUP, "-3");
        seen.push_back(Text(dialog, IDC_REP_GROUP).Str());
        Edit(dialog, IDC_REP_GROUP, "x");
        seen.push_back(Text(dialog, IDC_REP_GROUP).Str());
        // The alternative format reads the sample as hexadecimal.
        Click(dialog, IDC_REP_ALT_FORMAT);
        Edit(dialog, IDC_REP_SAMPLE, "ff");
        seen.push_back(Text(dialog, IDC_REP_SAMPLE).Str());
        // Text that is not a hexadecimal number leaves the sample at 255, and the edit shows
        // \"FF\" again.
        Edit(dialog, IDC_REP_SAMPLE, "nonsense");
        seen.push_back(Text(dialog, IDC_REP_SAMPLE).Str());
        // Floating point: decimals enabled, digits not; the sample read with %g.
        Click(dialog, IDC_REP_TYPE_FLOAT);
        seen.push_back(dialog.GetDlgItem(IDC_REP_DECIMALS)->IsWindowEnabled() ? "decimals on"
                                                                              : "decimals off");
        seen.push_back(dialog.GetDlgItem(IDC_REP_DIGITS)->IsWindowEnabled() ? "digits on" : "digits off");
        // Decimals are held to 20.
        Edit(dialog, IDC_REP_DECIMALS, "25");
        seen.push_back(Text(dialog, IDC_REP_DECIMALS).Str());
        // The float sample is a member of its own: the long sample keeps its 255, and both are
        // checked after OK.
        Edit(dialog, IDC_REP_SAMPLE, "2.5");
        // The mask takes over from the format fields.
        Click(dialog, IDC_REP_USE_MASK);
        // Only the mask edit is on while a mask is used; the alternative format, digits and
        // decimals are off.
        for (int id : {IDC_REP_MASK, IDC_REP_ALT_FORMAT, IDC_REP_DIGITS, IDC_REP_DECIMALS})
            seen.push_back(dialog.GetDlgItem(id)->IsWindowEnabled() ? "on" : "off");
        // Without a variable chooser its button does nothing.
        seen.push_back(dialog.GetDlgItem(IDC_REP_VARIABLE)->IsWindowEnabled() ? "chooser" : "no chooser");
        // A transparent field has no background to paint, so the button for its colour goes off.
        Click(dialog, IDC_REP_TRANSPARENT);
        seen.push_back(dialog.GetDlgItem(IDC_REP_BK_COLOUR)->IsWindowEnabled() ? "bk on" : "bk off");
        dialog.SendMessage(WM_COMMAND, IDOK, 0);
    });
    // The dialog opens here and the steps above run; the call returns once they have sent OK.
    ASSERT_TRUE(value.EditProperties(nullptr, 0));
    EXPECT_EQ(caption, "Value Properties");
    EXPECT_EQ(seen, (std::vector<std::string>{"32", "1", "1", "1", "FF", "FF", "decimals on", "digits off",
                                              "20", "on", "off", "off", "off", "no chooser", "bk off"}));
    EXPECT_EQ(value.m_digits, 32);
    EXPECT_EQ(value.m_decimals, 20);
    EXPECT_EQ(value.m_wGroup, 1);
    EXPECT_EQ(value.m_sampleLong, 255);
    EXPECT_EQ(value.m_sampleFloat, 2.5f);
    EXPECT_EQ(value.m_valueType, CValue::kFloat);
    // The switch to floating point in the dialog converted the limit too, from 100 to the bits of
    // 100.0.
    EXPECT_EQ(value.m_upperLimit, FloatBits(100.0f));
    EXPECT_EQ(value.m_useMask, 1);
    EXPECT_EQ(value.m_transparent, 1);
    EXPECT_NE(value.m_fontIndex, fontBefore) << "the working copy's font went with it";

    // Cancel leaves the field as it was, its font number too.
    CValue kept;
    kept.m_digits = 3;
    // Both changes reach the working copy only. Cancel drops it, so digits, type and font number
    // below are those from before.
    WithDialog([&](CWnd& dialog) {
        Edit(dialog, IDC_REP_DIGITS, "7");
        Click(dialog, IDC_REP_TYPE_FLOAT);
        dialog.SendMessage(WM_COMMAND, IDCANCEL, 0);
    });
    EXPECT_FALSE(kept.EditProperties(nullptr, 0));
    EXPECT_EQ(kept.m_digits, 3);
    EXPECT_EQ(kept.m_valueType, CValue::kLong);
    EXPECT_EQ(kept.m_fontIndex, -1);
}

TEST_F(ValueTest, TheVariableButtonTakesTheChoosersVariable)
{
    class Chooser : public ReportVariableChooser
    {
    public:
        // The name and the number go back through the references, and TRUE says that a choice was
        // made. `asked` keeps the name of the item that was passed in.
        BOOL Choose(const CKisRect& item, CWnd*, CString& name, LONG& id) override
        {
            asked = item.m_strVarName.Str();
            name = "Plant.Flow";
            id = 77;
            return TRUE;
        }
        std::string asked;
    } chooser;
    // The chooser is installed for as long as this object lives. It is declared after the chooser
    // and so goes first, and no pointer to a dead chooser stays behind.
    CSeam<ReportVariableChooser>::CScoped installed(&chooser);
    CKorvolibDoc document;
    CValue value;
    value.m_strVarName = "Old";
    WithDialog([&](CWnd& dialog) {
        // With a chooser installed the button is enabled, unlike in the test before.
        EXPECT_TRUE(dialog.GetDlgItem(IDC_REP_VARIABLE)->IsWindowEnabled());
        Click(dialog, IDC_REP_VARIABLE);
        dialog.SendMessage(WM_COMMAND, IDOK, 0);
    });
    ASSERT_TRUE(value.EditProperties(nullptr, 0));
    EXPECT_EQ(chooser.asked, "Old");
    EXPECT_EQ(value.m_strVarName, "Plant.Flow");
    // The chosen number has to arrive together with the name; a new name with the old number would
    // point to two different variables.
    EXPECT_EQ(value.m_archiveId1, 77);
}

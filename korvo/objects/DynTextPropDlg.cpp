// The dynamic text's property dialog: every control edits the working copy; numbers that are
// not numbers or break a rule leave the field as it was.
#include "korvo/objects/detail/DynTextPropDlg.h"

#include "korvo/objects/ObjectLinks.h"
#include "korvo/objects/detail/PickObjectFont.h"
#include "korvo/util/DrawPrimitives.h"
#include "korvo/util/LocaleFormats.h"
#include "korvo/util/NumberText.h"
#include "korvo/util/PickDialogs.h"
#include "lang/ids/Objects.h"

#include "platform/ui/ControlMessages.h"
#include "platform/ui/StandardIds.h"
#include "platform/ui/Window.h"

#include <cmath>
#include <cstdlib>
#include <string>

// Lets a dynamic text be edited through a working copy, m_pText, so the handlers here do not
// change the text passed to the constructor. OnCommand offers each id to HandleEditDone or
// HandleClick; both write straight into the copy, and UpdateControls turns the copy's state back
// into checks, field texts and enabled controls. Numbers go out through NumberText and come back
// through ReadNumber, so the two must agree on how the value type and the kHexOrGeneral flag shape
// a number.
IMPLEMENT_DYNAMIC(CDynTextPropDlg, CProperDlg)

namespace
{
// These ids are the ones HandleEditDone has a case for, so a new edit field has to be added in
// both places.
bool IsEditField(int id)
{
    switch (id)
    {
    case IDC_CAPTION:
    case IDC_RANGE_LOW:
    case IDC_RANGE_HIGH:
    case IDC_DECIMALS:
    case IDC_DIGITS:
    case IDC_MASK:
        return true;
    default:
        return false;
    }
}

// Maps a stored choice to a button id, which needs the ids of a group to be consecutive. A two-bit
// alignment field can also hold 3; that gives 0, no button of the group, instead of running past
// the third one.
int RadioOf(int first, int value)
{
    return value >= 0 && value <= 2 ? first + value : 0;
}

// A whole number typed into a field of small numbers, held to [0, high].
BOOL ReadSmallNumber(const CString& text, int high, BYTE& out)
{
    const char* start = text;
    char* end = nullptr;
    const long long number = std::strtoll(start, &end, 10);
    // Without a leading number, as in an empty field, out keeps its old value. Text after the
    // digits is ignored, so "12x" reads as 12.
    if (end == start)
        return FALSE;
    // Clamping before the cast keeps the number from wrapping in the byte: with high 20, "25"
    // gives 20, "-3" gives 0 and "256" gives 20 rather than 0. The limit passed as high must
    // itself fit a byte.
    out = static_cast<BYTE>(number < 0 ? 0 : number > high ? high : number);
    return TRUE;
}
} // namespace

CDynTextPropDlg::CDynTextPropDlg(const CDynText& text, int mode, CWnd* parent)
    : CProperDlg(IDD_DYNAMIC_TEXT, parent, mode, static_cast<UINT>(text.GetTypeId())),
      m_pText(TakeWorkingCopy(text))
{}

void CDynTextPropDlg::DrawPreview(CDC* dc, const RECT& rect)
{
    DrawPreviewWithMetrics(dc, rect);
}

CString CDynTextPropDlg::NumberText(LongOrFloat value) const
{
    switch (m_pText->GetValueType())
    {
    case CDynText::kTypeFloat: {
        CString text = FormatString("%g", static_cast<double>(value.Float()));
        LocalizeDecimalSeparator(text);
        return text;
    }
    case CDynText::kTypeText:
        return CString();
    // Type 0 from old files lands here too and is shown as a long. Hexadecimal prints the 32-bit
    // pattern, so -1 appears as FFFFFFFF, which ReadNumber turns back into -1.
    default:
        if (m_pText->m_nValueFlags & CDynText::kHexOrGeneral)
            return FormatString("%X", static_cast<unsigned>(value.Long()));
        return FormatString("%d", static_cast<int>(value.Long()));
    }
}

BOOL CDynTextPropDlg::ReadNumber(const CString& typed, LongOrFloat& value) const
{
    std::string text(typed.View());
    char* end = nullptr;
    if (m_pText->GetValueType() == CDynText::kTypeFloat)
    {
        // Point and comma both count as the decimal separator, but just the first one found is
        // replaced: "2,5" becomes 2.5, while "1,234.5" becomes "1.234.5" and reads as 1.234.
        const std::size_t at = text.find_first_of(".,");
        if (at != std::string::npos)
            text[at] = '.';
        const double number = std::strtod(text.c_str(), &end);
        // strtod accepts "inf" and "nan", so they are refused here, as is a magnitude above the
        // largest finite float, which the cast below could not hold. The caller's value is written
        // after these tests and stays as it was on failure.
        if (end == text.c_str() || !std::isfinite(number) || std::fabs(number) > 3.4028234663852886e38)
            return FALSE;
        value = LongOrFloat::FromFloat(static_cast<float>(number));
        return TRUE;
    }
    const bool hex = (m_pText->m_nValueFlags & CDynText::kHexOrGeneral) != 0;
    const long long number = std::strtoll(text.c_str(), &end, hex ? 16 : 10);
    if (end == text.c_str())
        return FALSE;
    // Hexadecimal input is taken as a 32-bit pattern: FFFFFFFF is 4294967295, too large for a
    // LONG, and becomes -1 by way of DWORD. A negative hexadecimal number falls to the signed
    // range test below. strtoll pins overflowing input to the ends of long long, so it fails both
    // tests.
    if (hex && number >= 0 && number <= 0xFFFFFFFFLL)
        value = LongOrFloat::FromLong(static_cast<LONG>(static_cast<DWORD>(number)));
    else if (number >= -2147483648LL && number <= 2147483647LL)
        value = LongOrFloat::FromLong(static_cast<LONG>(number));
    else
        return FALSE;
    return TRUE;
}

void CDynTextPropDlg::UpdateControls()
{
    CDynText& text = *m_pText;
    const int type = text.GetValueType();
    const bool isText = type == CDynText::kTypeText;
    const bool masked = (text.m_nTextFlags & CDynText::kUseMask) != 0;
    EnableItem(IDC_LAYOUT_FLAGS, m_nEditMode == 0);
    CheckDlgButton(IDC_NO_BACKGROUND, (text.m_nValueFlags & CDynText::kTransparent) != 0);
    EnableItem(IDC_BACKGROUND_COLOR, !(text.m_nValueFlags & CDynText::kTransparent));
    // The default text flags 0x0A are binary 1010: the low two bits give 2, the centre button, and
    // the next two give 2, the middle button.
    CheckRadioButton(IDC_ALIGN_LEFT, IDC_ALIGN_CENTER, RadioOf(IDC_ALIGN_LEFT, text.m_nTextFlags & 3));
    CheckRadioButton(IDC_ALIGN_TOP, IDC_ALIGN_MIDDLE, RadioOf(IDC_ALIGN_TOP, (text.m_nTextFlags >> 2) & 3));
    CheckDlgButton(IDC_FONT_FOLLOWS_ZOOM, (text.m_nValueFlags & CDynText::kFontFollowsZoom) != 0);
    EnableItem(IDC_FONT_FOLLOWS_ZOOM, m_nEditMode == 0);
    CheckDlgButton(IDC_ZOOM_BY_HEIGHT, (text.m_nValueFlags & CDynText::kZoomByHeight) != 0);
    EnableItem(IDC_ZOOM_BY_HEIGHT, m_nEditMode == 0);
    SetDlgItemText(IDC_CAPTION, isText ? text.m_text : NumberText(text.m_value));
    SetDlgItemText(IDC_RANGE_LOW, isText ? CString() : NumberText(text.m_lower));
    SetDlgItemText(IDC_RANGE_HIGH, isText ? CString() : NumberText(text.m_upper));
    EnableItem(IDC_RANGE_LOW, !isText);
    EnableItem(IDC_RANGE_HIGH, !isText);
    CheckRadioButton(IDC_TYPE_LONG, IDC_TYPE_TEXT, type >= 1 && type <= 3 ? IDC_TYPE_LONG + type - 1 : 0);
    const BOOL numbers = text.AllowsNumericValue();
    EnableItem(IDC_TYPE_LONG, numbers);
    EnableItem(IDC_TYPE_FLOAT, numbers);
    EnableItem(IDC_TYPE_TEXT, text.AllowsTextValue());
    SetDlgItemText(IDC_DECIMALS, FormatString("%d", text.m_nDecimals));
    // Decimals apply to an unmasked float and digits to an unmasked long, so at most one of these
    // two fields is open; a mask closes both and opens IDC_MASK instead.
    EnableItem(IDC_DECIMALS, type == CDynText::kTypeFloat && !masked);
    SetDlgItemText(IDC_DIGITS, FormatString("%d", text.m_nDigits));
    EnableItem(IDC_DIGITS, type == CDynText::kTypeLong && !masked);
    CheckDlgButton(IDC_HEX_OR_GENERAL, (text.m_nValueFlags & CDynText::kHexOrGeneral) != 0);
    EnableItem(IDC_HEX_OR_GENERAL, !isText);
    CheckDlgButton(IDC_OPERABLE, (text.m_nValueFlags & CDynText::kOperable) != 0);
    CheckDlgButton(IDC_USE_MASK, masked);
    EnableItem(IDC_USE_MASK, !isText);
    SetDlgItemText(IDC_MASK, text.m_mask);
    EnableItem(IDC_MASK, masked);
}

BOOL CDynTextPropDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    return RouteCommand(
        wParam, lParam, IsEditField(LOWORD(wParam)), [this](int id) { return HandleEditDone(id); },
        [this](int id) { return HandleClick(id); });
}

BOOL CDynTextPropDlg::HandleClick(int id)
{
    CDynText& text = *m_pText;
    BYTE& flags = text.m_nValueFlags;
    switch (id)
    {
    case IDOK:
        // Clears the pressed flag in the copy, so an accepted text does not carry over a press
        // that was under way when it was copied.
        EndWithOk([&text] { text.m_nRuntime &= static_cast<BYTE>(~CDynText::kPressed); });
        return TRUE;
    case IDCANCEL:
        EndDialog(0);
        return TRUE;
    case IDC_LAYOUT_FLAGS:
        text.EditLayoutFlags(this, 0);
        return TRUE;
    case IDC_NO_BACKGROUND:
        // The flag is flipped, not read from the button, so it matches the check box as long as
        // one click arrives here once. The other flag switches below work the same way.
        flags ^= CDynText::kTransparent;
        return TRUE;
    case IDC_BACKGROUND_COLOR: {
        COLORREF colour = text.m_bkColor;
        // The colour is kept to 24 bits because the top byte of the stored colour word belongs to
        // the flags.
        if (PickColor(this, colour))
            text.m_bkColor = colour & 0xFFFFFF;
        return TRUE;
    }
    case IDC_FOREGROUND_COLOR: {
        COLORREF colour = text.m_textColor;
        if (PickColor(this, colour))
            text.m_textColor = colour & 0xFFFFFF;
        return TRUE;
    }
    case IDC_ALIGN_LEFT:
    case IDC_ALIGN_RIGHT:
    case IDC_ALIGN_CENTER:
        // Replaces its own two bits and leaves the vertical alignment and mask bits alone. The id
        // offset is the stored value (left 0, right 1, centre 2), so reordering the ids would
        // change what saved texts mean.
        text.m_nTextFlags =
            static_cast<BYTE>((text.m_nTextFlags & ~CDynText::kHAlignMask) | (id - IDC_ALIGN_LEFT));
        return TRUE;
    case IDC_ALIGN_TOP:
    case IDC_ALIGN_BOTTOM:
    case IDC_ALIGN_MIDDLE:
        text.m_nTextFlags = static_cast<BYTE>((text.m_nTextFlags & ~CDynText::kVAlignMask) |
                                              ((id - IDC_ALIGN_TOP) << CDynText::kVAlignShift));
        return TRUE;
    case IDC_FONT:
        PickObjectFont(this, text.m_nFont, text.m_nFontWidth, text.m_nFontHeight, text.m_rcDesign,
                       text.m_rect, (flags & CDynText::kFontFollowsZoom) != 0,
                       (flags & CDynText::kZoomByHeight) != 0);
        return TRUE;
    case IDC_FONT_FOLLOWS_ZOOM:
        flags ^= CDynText::kFontFollowsZoom;
        return TRUE;
    case IDC_ZOOM_BY_HEIGHT:
        flags ^= CDynText::kZoomByHeight;
        return TRUE;
    case IDC_TYPE_LONG:
    case IDC_TYPE_FLOAT:
    case IDC_TYPE_TEXT:
        // The offset plus one gives kTypeLong, kTypeFloat or kTypeText. SetValueType also converts
        // or clears the stored numbers, which writing the type bits directly would not do.
        text.SetValueType(id - IDC_TYPE_LONG + 1);
        // A prepared mask may no longer fit the new type, so its flag is dropped, as it is when
        // the mask is switched or retyped.
        text.m_nRuntime &= static_cast<BYTE>(~CDynText::kMaskPrepared);
        return TRUE;
    case IDC_HEX_OR_GENERAL:
        flags ^= CDynText::kHexOrGeneral;
        return TRUE;
    case IDC_OPERABLE:
        flags ^= CDynText::kOperable;
        return TRUE;
    case IDC_USE_MASK:
        text.m_nTextFlags ^= CDynText::kUseMask;
        text.m_nRuntime &= static_cast<BYTE>(~CDynText::kMaskPrepared);
        return TRUE;
    default:
        return FALSE;
    }
}

BOOL CDynTextPropDlg::HandleEditDone(int id)
{
    CDynText& text = *m_pText;
    CString typed;
    GetDlgItemText(id, typed);
    const bool isFloat = text.GetValueType() == CDynText::kTypeFloat;
    // LongOrFloat does not say which kind it holds, so the comparison has to follow the value
    // type; reading a float's bits as a long would give the wrong number.
    auto below = [&](LongOrFloat a, LongOrFloat b) {
        return isFloat ? a.Float() < b.Float() : a.Long() < b.Long();
    };
    switch (id)
    {
    case IDC_CAPTION: {
        if (text.GetValueType() == CDynText::kTypeText)
        {
            text.m_text = typed;
            return TRUE;
        }
        LongOrFloat value;
        if (ReadNumber(typed, value))
            text.m_value = value;
        return TRUE;
    }
    case IDC_RANGE_LOW: {
        LongOrFloat value;
        // ReadNumber must come first, since it fills the value that below compares. The lower
        // limit has to stay strictly under the upper: with 0 to 100, typing 100 here is dropped.
        // To move the range to 200 to 300, the upper limit must be entered first.
        if (text.GetValueType() != CDynText::kTypeText && ReadNumber(typed, value) &&
            below(value, text.m_upper))
            text.m_lower = value;
        return TRUE;
    }
    case IDC_RANGE_HIGH: {
        LongOrFloat value;
        if (text.GetValueType() != CDynText::kTypeText && ReadNumber(typed, value) &&
            below(text.m_lower, value))
            text.m_upper = value;
        return TRUE;
    }
    case IDC_DECIMALS:
        // The result can be ignored because a failed read leaves the byte unchanged; the command
        // counts as handled either way.
        ReadSmallNumber(typed, CDynText::kMaxDecimals, text.m_nDecimals);
        return TRUE;
    case IDC_DIGITS:
        ReadSmallNumber(typed, CDynText::kMaxDigits, text.m_nDigits);
        return TRUE;
    case IDC_MASK:
        text.m_mask = CDynText::LimitMask(typed);
        text.m_nRuntime &= static_cast<BYTE>(~CDynText::kMaskPrepared);
        return TRUE;
    default:
        return FALSE;
    }
}

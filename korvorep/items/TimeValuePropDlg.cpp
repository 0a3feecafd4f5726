// The time value field's property dialog: every control changes the working copy at once
// (edits when they lose the focus); then the controls are filled again and the preview
// repainted.
#include "korvorep/items/TimeValuePropDlg.h"

#include "korvorep/core/VariableChooser.h"
#include "korvorep/items/TextFieldControls.h"
#include "korvorep/items/TimeValue.h"
#include "korvorep/items/VariableChoice.h"

#include "lang/KorvoRepResource.h"

#include "korvo/util/LocaleTimeSpan.h"

#include "platform/ui/Button.h"
#include "platform/ui/ControlMessages.h"

#include <algorithm>
#include <cstdio>
#include <memory>

namespace
{
// Moves settings between the controls and the field m_pItem points to, and keeps the two in step.
// UpdateControls writes the field into the controls and disables those that do not apply to the
// present combination. OnCommand goes the other way: it offers the message to the shared text
// field handler, then takes over one control's content and calls Refresh. Input that was cut to a
// limit or refused is thereby replaced on screen by what is stored.
constexpr LONG kMaxDigits = 32;
constexpr LONG kMaxDecimals = 20;

void Enable(CWnd& dialog, int id, BOOL enable)
{
    if (CWnd* control = dialog.GetDlgItem(id))
        control->EnableWindow(enable);
}

// A whole number read with "%d"; FALSE when the text holds none.
BOOL ReadNumber(CWnd& dialog, int id, int& value)
{
    CString text;
    dialog.GetDlgItemText(id, text);
    // Leading blanks are skipped and text after the number is ignored, so "12 s" gives 12.
    // Negative numbers are read as such and left to the caller's clamp.
    return std::sscanf(text, "%d", &value) == 1;
}
} // namespace

CTimeValuePropDlg::CTimeValuePropDlg(CTimeValue* working, CWnd* parent)
    : CProperDlg(IDD_REP_TIME_VALUE, parent, CTimeValue::kTypeId), m_pItem(working)
{}

void CTimeValuePropDlg::UpdateControls()
{
    CTimeValue& item = *m_pItem;
    CheckDlgButton(IDC_REP_USE_MASK, item.m_useMask ? BST_CHECKED : BST_UNCHECKED);
    SetDlgItemText(IDC_REP_MASK, item.m_strMask);
    // Through SHORT a group of 0xFFFF shows as -1 instead of 65535.
    SetDlgItemInt(IDC_REP_GROUP, static_cast<UINT>(static_cast<SHORT>(item.m_wGroup)), TRUE);
    CheckDlgButton(IDC_REP_TRANSPARENT, item.m_transparent ? BST_CHECKED : BST_UNCHECKED);
    // The remainder keeps the button id inside the group: a stored 3 selects the first button, 2
    // the third. The ids have to be consecutive for this.
    CheckRadioButton(IDC_REP_HALIGN_LEFT, IDC_REP_HALIGN_CENTRE, IDC_REP_HALIGN_LEFT + (item.m_hAlign % 3));
    CheckRadioButton(IDC_REP_VALIGN_TOP, IDC_REP_VALIGN_CENTRE, IDC_REP_VALIGN_TOP + (item.m_vAlign % 3));
    CheckRadioButton(IDC_REP_TYPE_LONG, IDC_REP_TYPE_FLOAT,
                     item.IsFloat() ? IDC_REP_TYPE_FLOAT : IDC_REP_TYPE_LONG);
    CheckRadioButton(IDC_REP_TIME_KIND_DAY, IDC_REP_TIME_KIND_STEP,
                     IDC_REP_TIME_KIND_DAY + (item.m_timeKind % 3));
    CheckRadioButton(IDC_REP_SHOW_MOMENT, IDC_REP_SHOW_VALUE,
                     item.m_showValue ? IDC_REP_SHOW_VALUE : IDC_REP_SHOW_MOMENT);
    CheckDlgButton(IDC_REP_ALT_FORMAT, item.m_altFormat ? BST_CHECKED : BST_UNCHECKED);
    CString text;
    // The same number reads as a clock time for a time of day and as plain seconds for an offset
    // or a period.
    if (item.m_timeKind == CTimeValue::kTimeOfDay)
        text = CLocaleTimeSpan(item.m_timeSetting).FormatSpan(FALSE, TRUE, TRUE, FALSE);
    else
        text.Format("%ld", static_cast<long>(item.m_timeSetting));
    SetDlgItemText(IDC_REP_TIME_SETTING, text);
    SetDlgItemInt(IDC_REP_CATCH_WINDOW, item.m_catchWindow, FALSE);
    SetDlgItemInt(IDC_REP_STEP_NUMBER, item.m_stepNumber, FALSE);
    ShowFieldNumber(*this, IDC_REP_SAMPLE, item.IsFloat(), item.m_altFormat != 0, item.m_caughtFloat,
                    item.m_caughtLong);
    SetDlgItemInt(IDC_REP_DIGITS, static_cast<UINT>(item.m_digits), FALSE);
    SetDlgItemInt(IDC_REP_DECIMALS, static_cast<UINT>(item.m_decimals), FALSE);

    const BOOL value = item.m_showValue != 0;
    const BOOL mask = item.m_useMask != 0;
    // A mask can be used on a value or a time of day; offset and period moments leave it disabled.
    const BOOL maskable = value || item.m_timeKind == CTimeValue::kTimeOfDay;
    Enable(*this, IDC_REP_STEP_NUMBER, item.m_timeKind == CTimeValue::kPeriodStep);
    for (int id : {IDC_REP_SAMPLE, IDC_REP_TYPE_LONG, IDC_REP_TYPE_FLOAT})
        Enable(*this, id, value);
    Enable(*this, IDC_REP_ALT_FORMAT, value && !mask);
    // Digits go with a long and decimals with a float. With a mask in use they stay enabled only
    // while a value is shown.
    Enable(*this, IDC_REP_DIGITS, !item.IsFloat() && (!mask || value));
    Enable(*this, IDC_REP_DECIMALS, item.IsFloat() && (!mask || value));
    Enable(*this, IDC_REP_BK_COLOUR, !item.m_transparent);
    Enable(*this, IDC_REP_USE_MASK, maskable);
    Enable(*this, IDC_REP_MASK, maskable && mask);
    Enable(*this, IDC_REP_VARIABLE, CSeam<ReportVariableChooser>::Get() != nullptr);
}

void CTimeValuePropDlg::DrawPreview(CDC* dc, const RECT& pane)
{
    // The clone takes the pane's rectangle, so the field keeps its own place and size in the
    // report.
    std::unique_ptr<CKisRect> copy(m_pItem->Clone());
    copy->SetRect(&pane);
    copy->Draw(dc, nullptr, 1);
}

BOOL CTimeValuePropDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    CTimeValue& item = *m_pItem;
    if (HandleTextFieldCommand(*this, TextFieldSettingsOf(item, 0), id, code, [this] { Refresh(); }))
        return TRUE;
    const bool clicked = code == BN_CLICKED;
    const bool left = code == EN_KILLFOCUS;
    switch (id)
    {
    case IDC_REP_SAMPLE: {
        // Filling the edit from UpdateControls sends change notifications with this same id.
        // Answering them here without a Refresh keeps the two from calling each other in a loop.
        if (!left)
            return TRUE;
        // The sample is kept in the caught value's member. It does not set the catch flag, so by
        // itself it gives GetValueText nothing to print.
        ReadFieldNumber(*this, IDC_REP_SAMPLE, item.IsFloat(), item.m_altFormat != 0, item.m_caughtFloat,
                        item.m_caughtLong);
        break;
    }
    case IDC_REP_TYPE_LONG:
    case IDC_REP_TYPE_FLOAT:
        if (!clicked)
            return TRUE;
        // Nothing is converted: the field has no limits, the sample is kept per type.
        item.m_valueType = id == IDC_REP_TYPE_FLOAT ? CTimeValue::kFloat : CTimeValue::kLong;
        break;
    case IDC_REP_ALT_FORMAT:
        if (!clicked)
            return TRUE;
        item.m_altFormat = item.m_altFormat ? 0 : 1;
        break;
    case IDC_REP_DIGITS:
    case IDC_REP_DECIMALS: {
        if (!left)
            return TRUE;
        BOOL read = FALSE;
        // Text that is no unsigned number leaves the setting alone. Larger entries are capped, so
        // 50 becomes 32 digits or 20 decimals.
        const UINT value = GetDlgItemInt(static_cast<int>(id), &read, FALSE);
        if (read)
        {
            if (id == IDC_REP_DIGITS)
                item.m_digits = static_cast<LONG>(std::min<UINT>(value, kMaxDigits));
            else
                item.m_decimals = static_cast<LONG>(std::min<UINT>(value, kMaxDecimals));
        }
        break;
    }
    case IDC_REP_TIME_SETTING: {
        if (!left)
            return TRUE;
        CString text;
        GetDlgItemText(IDC_REP_TIME_SETTING, text);
        // Parsed as a time span whatever the time kind. The cap at 86400 comes before the
        // narrowing cast, so a huge span cannot wrap to a small one; a negative or unreadable one
        // is dropped.
        CLocaleTimeSpan span;
        if (span.ParseSpan(text, TRUE, TRUE, TRUE, TRUE) && span.GetTotalSeconds() >= 0)
            item.m_timeSetting = static_cast<DWORD>(std::min<LONGLONG>(
                span.GetTotalSeconds(), static_cast<LONGLONG>(CTimeValue::kMaxTimeSetting)));
        break;
    }
    case IDC_REP_VARIABLE: {
        if (!clicked)
            return TRUE;
        ChooseItemVariable(*this, item);
        break;
    }
    case IDC_REP_TIME_KIND_DAY:
    case IDC_REP_TIME_KIND_OFFSET:
    case IDC_REP_TIME_KIND_STEP:
        if (!clicked)
            return TRUE;
        // The three button ids have to follow the order of the kind constants 0, 1 and 2.
        item.m_timeKind = static_cast<WORD>(id - IDC_REP_TIME_KIND_DAY);
        // A period of no length is one second.
        if (item.m_timeKind == CTimeValue::kPeriodStep && item.m_timeSetting == 0)
            item.m_timeSetting = 1;
        break;
    case IDC_REP_CATCH_WINDOW: {
        if (!left)
            return TRUE;
        // Clamped as an int before the cast: -5 gives 0 and 45 gives 30, whereas -5 as a WORD
        // would be 65531.
        int value = 0;
        if (ReadNumber(*this, IDC_REP_CATCH_WINDOW, value))
            item.m_catchWindow =
                static_cast<WORD>(std::clamp(value, 0, static_cast<int>(CTimeValue::kMaxCatchWindow)));
        break;
    }
    case IDC_REP_STEP_NUMBER: {
        if (!left)
            return TRUE;
        // Steps start at 1, the first multiple at or after the interval's start, so 0 is raised to
        // 1.
        int value = 0;
        if (ReadNumber(*this, IDC_REP_STEP_NUMBER, value))
            item.m_stepNumber =
                static_cast<WORD>(std::clamp(value, 1, static_cast<int>(CTimeValue::kMaxStep)));
        break;
    }
    case IDC_REP_SHOW_MOMENT:
    case IDC_REP_SHOW_VALUE:
        if (!clicked)
            return TRUE;
        item.m_showValue = id == IDC_REP_SHOW_VALUE ? 1 : 0;
        break;
    default:
        return CProperDlg::OnCommand(wParam, lParam);
    }
    Refresh();
    return TRUE;
}

// The first/last value field's property dialog: every control changes the working copy at once
// (edits when they lose the focus); then the controls are filled again and the preview
// repainted.
#include "korvorep/items/FirstLastValueDlg.h"

#include "korvorep/core/VariableChooser.h"
#include "korvorep/items/ConditionControls.h"
#include "korvorep/items/FirstLastValue.h"
#include "korvorep/items/TextFieldControls.h"
#include "korvorep/items/VariableChoice.h"

#include "lang/KorvoRepResource.h"

#include "platform/ui/Button.h"
#include "platform/ui/ControlMessages.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <memory>

namespace
{
// Larger entries are cut to these limits, which also fit the 16 bits the field stores them in.
constexpr UINT kMaxDigits = 32;
constexpr UINT kMaxDecimals = 20;
// A stored table is held to the count the edit can show.
constexpr int kMaxEntries = 30000;
} // namespace

// The pointer is kept without a copy, so the item has to outlive the dialog.
CFirstLastValueDlg::CFirstLastValueDlg(CFirstLastValue* working, CWnd* parent)
    : CProperDlg(IDD_REP_FIRST_LAST, parent, CFirstLastValue::kTypeId), m_pItem(working)
{}

void CFirstLastValueDlg::KeepEntryInTable()
{
    // m_entry counts from 0: with three texts 5 becomes 2. The inner max keeps the upper bound
    // from falling below the lower one for an empty table, which std::clamp does not allow.
    m_entry = std::clamp(m_entry, 0, std::max(0, m_pItem->TextCount() - 1));
}

void CFirstLastValueDlg::UpdateControls()
{
    CFirstLastValue& item = *m_pItem;
    KeepEntryInTable();
    const int n = item.TextCount();
    // Reads the pattern by the field's value type and does not check the index; hasLower and
    // hasUpper below do that for it.
    const auto threshold = [&](int index) {
        CString text;
        if (item.IsFloat())
            text.Format("%g", static_cast<double>(item.m_thresholds.GetFloat(index)));
        else
            text.Format("%ld", static_cast<long>(static_cast<LONG>(item.m_thresholds.GetAt(index))));
        return text;
    };
    SetDlgItemText(IDC_REP_TEXT, n > 0 ? item.m_texts.GetAt(m_entry) : CString());
    SetDlgItemInt(IDC_REP_BAND_COUNT, static_cast<UINT>(n), TRUE);
    SetDlgItemInt(IDC_REP_BAND_CURRENT, static_cast<UINT>(m_entry + 1), TRUE);
    // Text m lies between thresholds m - 1 and m. With three texts, entry 0 has just an upper
    // limit, entry 1 has both and entry 2 has just a lower one. The size tests keep the index
    // inside the array even if the counts do not match.
    const bool hasLower = m_entry != 0 && m_entry - 1 < item.m_thresholds.GetSize();
    const bool hasUpper = m_entry + 1 != n && m_entry < item.m_thresholds.GetSize();
    SetDlgItemText(IDC_REP_BAND_LOWER, hasLower ? threshold(m_entry - 1) : CString("- - -"));
    SetDlgItemText(IDC_REP_BAND_UPPER, hasUpper ? threshold(m_entry) : CString("- - -"));
    EnableControl(*this, IDC_REP_BAND_LOWER, hasLower);
    EnableControl(*this, IDC_REP_BAND_UPPER, hasUpper);

    CheckDlgButton(IDC_REP_ALT_FORMAT, item.m_altFormat ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_REP_TRANSPARENT, item.m_transparent ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_REP_USE_MASK, item.m_useMask ? BST_CHECKED : BST_UNCHECKED);
    CheckRadioButton(IDC_REP_COUNTER_RISING, IDC_REP_COUNTER_FALLING,
                     item.m_fallingCounter ? IDC_REP_COUNTER_FALLING : IDC_REP_COUNTER_RISING);
    CheckRadioButton(IDC_REP_SEL_FIRST, IDC_REP_SEL_DIFFERENCE, IDC_REP_SEL_FIRST + (item.m_selector % 3));
    // The four ids must be consecutive and follow the order of the output modes, because OnCommand
    // stores the distance from the first. The same holds for the selector buttons above.
    CheckRadioButton(IDC_REP_ROW_DATE, IDC_REP_ROW_KIND, IDC_REP_ROW_DATE + (item.m_outputMode % 4));
    CheckRadioButton(IDC_REP_HALIGN_LEFT, IDC_REP_HALIGN_CENTRE, IDC_REP_HALIGN_LEFT + (item.m_hAlign % 3));
    CheckRadioButton(IDC_REP_VALIGN_TOP, IDC_REP_VALIGN_CENTRE, IDC_REP_VALIGN_TOP + (item.m_vAlign % 3));
    CheckRadioButton(IDC_REP_TYPE_LONG, IDC_REP_TYPE_FLOAT,
                     item.IsFloat() ? IDC_REP_TYPE_FLOAT : IDC_REP_TYPE_LONG);
    ShowFieldNumber(*this, IDC_REP_OVERFLOW, item.IsFloat(), item.m_altFormat != 0, item.m_overflowFloat,
                    item.m_overflowLong);
    SetDlgItemInt(IDC_REP_DECIMALS, static_cast<UINT>(item.m_decimals), FALSE);
    SetDlgItemInt(IDC_REP_DIGITS, static_cast<UINT>(item.m_digits), FALSE);
    SetDlgItemInt(IDC_REP_GROUP, static_cast<UINT>(static_cast<SHORT>(item.m_wGroup)), TRUE);
    SetDlgItemText(IDC_REP_MASK, item.m_strMask);

    // The mask formats moments and values; the span and the table's texts it does not.
    const bool usable =
        (item.m_outputMode < CFirstLastValue::kModeTable && item.m_selector < CFirstLastValue::kDifference) ||
        (item.m_outputMode == CFirstLastValue::kModeValue && item.m_selector == CFirstLastValue::kDifference);
    // The mask switch can stay on while the chosen output has no use for it, as with the table. It
    // then does not lock the digits or decimals.
    const bool masked = item.m_useMask && usable;
    // Decimals belong to floats and digits to whole numbers, so at most one of the two edits is
    // open.
    EnableControl(*this, IDC_REP_DECIMALS, item.IsFloat() && !masked);
    EnableControl(*this, IDC_REP_DIGITS, !item.IsFloat() && !masked);
    EnableControl(*this, IDC_REP_BK_COLOUR, !item.m_transparent);
    EnableControl(*this, IDC_REP_ALT_FORMAT, !item.m_useMask);
    EnableControl(*this, IDC_REP_MASK, item.m_useMask != 0);
    EnableControl(*this, IDC_REP_USE_MASK, usable);
    // Without a registered chooser there is nothing the button could open.
    EnableControl(*this, IDC_REP_VARIABLE, CSeam<ReportVariableChooser>::Get() != nullptr);
}

void CFirstLastValueDlg::DrawPreview(CDC* dc, const RECT& pane)
{
    // The preview needs the pane's rectangle, so a clone takes it and the working copy keeps its
    // own. The unique_ptr frees the clone after drawing.
    std::unique_ptr<CKisRect> copy(m_pItem->Clone());
    copy->SetRect(&pane);
    copy->Draw(dc, nullptr, 1);
}

// Sets threshold m and pulls its neighbours along, so that an ascending table stays ascending, as
// the search in FormatValue needs. With 10, 20, 30, setting the first to 25 gives 25, 25, 30, and
// setting the last to 15 gives 10, 15, 15.
void CFirstLastValueDlg::SetThreshold(int m, DWORD bits)
{
    CFloatArray& thresholds = m_pItem->m_thresholds;
    const int last = static_cast<int>(thresholds.GetSize()) - 1;
    // Also catches the -1 that OnCommand passes for the lower limit of the first text.
    if (m < 0 || m > last)
        return;
    const bool isFloat = m_pItem->IsFloat();
    // The patterns must be compared as what they stand for: read as integers, -2.0f would come out
    // greater than -1.0f.
    const auto less = [isFloat](DWORD a, DWORD b) {
        return isFloat ? std::bit_cast<float>(a) < std::bit_cast<float>(b)
                       : static_cast<LONG>(a) < static_cast<LONG>(b);
    };
    for (int i = 0; i < m; ++i)
        if (less(bits, thresholds.GetAt(i)))
            thresholds.SetAt(i, bits);
    for (int i = m + 1; i <= last; ++i)
        if (less(thresholds.GetAt(i), bits))
            thresholds.SetAt(i, bits);
    thresholds.SetAt(m, bits);
}

void CFirstLastValueDlg::SetEntryCount(int count)
{
    CFirstLastValue& item = *m_pItem;
    // At least one text always remains, so a count of 0 or less becomes 1.
    count = std::clamp(count, 1, kMaxEntries);
    const int n = item.TextCount();
    if (count < n)
    {
        item.m_texts.SetSize(count);
        // Shrinking cuts both arrays from the end and keeps one threshold fewer than texts.
        item.m_thresholds.SetSize(count - 1);
        return;
    }
    // A copy, because the array may move its elements while it grows.
    const CString first = n > 0 ? item.m_texts.GetAt(0) : CString();
    for (int i = n; i < count; ++i)
    {
        const int size = static_cast<int>(item.m_thresholds.GetSize());
        // Repeating the last threshold keeps the order ascending. The 0 for an empty array is zero
        // in both value types. Growing the texts a, b with threshold 10 to four entries gives a,
        // b, a, a and 10, 10, 10.
        item.m_thresholds.Add(size > 0 ? item.m_thresholds.GetAt(size - 1) : 0);
        item.m_texts.Add(first);
    }
    // A table read with no text had no threshold to spare for the first.
    item.m_thresholds.SetSize(count - 1);
}

BOOL CFirstLastValueDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    CFirstLastValue& item = *m_pItem;
    // The branches below use m_entry as an index, so it is brought into range before them.
    KeepEntryInTable();
    if (HandleTextFieldCommand(*this, TextFieldSettingsOf(item, 1), id, code, [this] { Refresh(); }))
        return TRUE;
    const bool clicked = code == BN_CLICKED;
    const bool left = code == EN_KILLFOCUS;
    switch (id)
    {
    case IDC_REP_TEXT: {
        if (!left)
            return TRUE;
        CString text;
        GetDlgItemText(IDC_REP_TEXT, text);
        if (text.GetLength() > CFirstLastValue::kMaxText)
            text = text.Left(CFirstLastValue::kMaxText);
        if (m_entry < item.TextCount() && text != item.m_texts.GetAt(m_entry))
            item.m_texts.SetAt(m_entry, text);
        break;
    }
    case IDC_REP_BAND_LOWER:
    case IDC_REP_BAND_UPPER: {
        if (!left)
            return TRUE;
        // The lower edit belongs to the threshold before the current text, the upper one to the
        // threshold after it. At either end of the table the index falls outside, and SetThreshold
        // ignores it.
        const int m = id == IDC_REP_BAND_LOWER ? m_entry - 1 : m_entry;
        CString text;
        GetDlgItemText(static_cast<int>(id), text);
        if (item.IsFloat())
        {
            float value = 0;
            // The float is handed over as its bit pattern, the form the array holds. Text that
            // does not parse changes nothing, and the refresh restores the old number.
            if (std::sscanf(text, "%g", &value) == 1)
                SetThreshold(m, std::bit_cast<DWORD>(value));
        }
        else
        {
            int value = 0;
            if (std::sscanf(text, "%d", &value) == 1)
                SetThreshold(m, static_cast<DWORD>(value));
        }
        break;
    }
    case IDC_REP_TYPE_LONG:
    case IDC_REP_TYPE_FLOAT:
        if (!clicked)
            return TRUE;
        // Converts the thresholds and the overflow value as well, so the refresh shows them in the
        // new type.
        item.SetValueType(id == IDC_REP_TYPE_FLOAT ? CFirstLastValue::kFloat : CFirstLastValue::kLong);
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
        const UINT value = GetDlgItemInt(static_cast<int>(id), &read, FALSE);
        // An entry that is no unsigned number leaves the setting alone; 50 becomes 32 digits or 20
        // decimals.
        if (read)
            (id == IDC_REP_DIGITS ? item.m_digits : item.m_decimals) =
                static_cast<LONG>(std::min(value, id == IDC_REP_DIGITS ? kMaxDigits : kMaxDecimals));
        break;
    }
    case IDC_REP_VARIABLE: {
        if (!clicked)
            return TRUE;
        ChooseItemVariable(*this, item);
        break;
    }
    case IDC_REP_ROW_DATE:
    case IDC_REP_ROW_TIME:
    case IDC_REP_ROW_VALUE:
    case IDC_REP_ROW_KIND:
        if (!clicked)
            return TRUE;
        item.m_outputMode = static_cast<WORD>(id - IDC_REP_ROW_DATE);
        break;
    case IDC_REP_SEL_FIRST:
    case IDC_REP_SEL_LAST:
    case IDC_REP_SEL_DIFFERENCE:
        if (!clicked)
            return TRUE;
        item.m_selector = static_cast<WORD>(id - IDC_REP_SEL_FIRST);
        break;
    case IDC_REP_COUNTER_RISING:
    case IDC_REP_COUNTER_FALLING:
        if (!clicked)
            return TRUE;
        item.m_fallingCounter = id == IDC_REP_COUNTER_FALLING ? 1 : 0;
        break;
    case IDC_REP_OVERFLOW: {
        if (!left)
            return TRUE;
        // Takes the same type and format flags as ShowFieldNumber in UpdateControls, so both sides
        // agree on the form of the text.
        ReadFieldNumber(*this, IDC_REP_OVERFLOW, item.IsFloat(), item.m_altFormat != 0, item.m_overflowFloat,
                        item.m_overflowLong);
        break;
    }
    case IDC_REP_BAND_CURRENT:
    case IDC_REP_BAND_COUNT: {
        if (!left)
            return TRUE;
        BOOL read = FALSE;
        const int value = static_cast<int>(GetDlgItemInt(static_cast<int>(id), &read, TRUE));
        if (read)
        {
            // The edit counts from 1. Typing 9 with three texts sets m_entry to 8, and the call
            // below brings it back to 2.
            if (id == IDC_REP_BAND_CURRENT)
                m_entry = value - 1;
            else
                SetEntryCount(value);
            // Needed after a smaller count too, since the current text may have been cut off.
            KeepEntryInTable();
        }
        break;
    }
    default:
        return CProperDlg::OnCommand(wParam, lParam);
    }
    // Reached even when the input was rejected, so the edit shows the stored value again.
    Refresh();
    return TRUE;
}

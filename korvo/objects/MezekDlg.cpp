// The threshold colour table dialog: bands, their bounds, the value range and the mode.
#include "korvo/objects/detail/MezekDlg.h"

#include "korvo/objects/ProperDlg.h"
#include "korvo/util/NumberText.h"
#include "korvo/util/PickDialogs.h"
#include "lang/ids/Objects.h"

#include "platform/ui/CommCtrl.h"
#include "platform/ui/ControlMessages.h"
#include "platform/ui/SpinButtonCtrl.h"
#include "platform/ui/StandardIds.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <bit>
#include <cmath>

// Edits a private copy of a colour table, so the table passed in stays untouched. Edit fields are
// taken when they lose the focus and buttons when clicked; OnCommand passes them to HandleEditDone
// or HandleClick, whose setters keep the limits ascending and inside the range. After a handled
// command UpdateControls shows the table again, which also replaces refused input. m_nBand,
// counted from 1, selects the band that the bound fields, the spin arrows and the first colour
// button work on.
IMPLEMENT_DYNAMIC(CMezekDlg, CDialog)

namespace
{
// The smallest gap kept between the float ends of a range.
constexpr float kMinimalGap = 1e-34f;
} // namespace

CMezekDlg::CMezekDlg(CWnd* parent, const CMezek& table, int valueType, BOOL allowBands)
    : CDialog(IDD_COLOR_TABLE, parent), m_nValueType(valueType), m_bAllowBands(allowBands)
{
    m_table.CopyFrom(table);
}

BOOL CMezekDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // The up arrow goes to the next band.
    if (auto* spin = dynamic_cast<CSpinButtonCtrl*>(GetDlgItem(IDC_STATE_SPIN)))
        spin->SetRange(0, 100);
    UpdateControls();
    return TRUE;
}

// ---- Edits ----

void CMezekDlg::SetBandCount(int count)
{
    // The gradient has two fixed colours and no bands to count.
    if (m_table.m_nMode == CMezek::kModeGradient)
        return;
    count = std::clamp(count, 1, CMezek::kMaxBands);
    const int current = m_table.GetBandCount();
    if (count > current)
    {
        // New bands are added at the top with their limit at the high end, which keeps the order.
        // Going from one band to three on a range of 0 to 100 gives limits 100 and 100: the old
        // band still covers the whole range until a bound is moved.
        for (int band = current; band < count; ++band)
        {
            m_table.m_limits.AddFloat(HighEnd());
            m_table.m_colors.Add(CMezek::kDefaultColor);
        }
    }
    else if (count < current)
    {
        // Bands are cut from the top, and n bands need n - 1 limits. The last band kept becomes
        // the current one.
        m_table.m_limits.SetSize(count - 1);
        m_table.m_colors.SetSize(count);
        m_nBand = count;
    }
}

void CMezekDlg::SetCurrentBand(int band)
{
    m_nBand = std::clamp(band, 1, m_table.GetBandCount());
}

void CMezekDlg::SetLimit(int index, float value)
{
    CFloatArray& limits = m_table.m_limits;
    if (index < 0 || index >= limits.GetSize())
        return;
    // std::clamp needs its bounds in order, and a table may arrive with its low end above its high
    // end, hence min and max. The value must be a number, which HandleEditDone checks beforehand.
    value = std::clamp(value, std::min(LowEnd(), HighEnd()), std::max(LowEnd(), HighEnd()));
    for (int i = 0; i < limits.GetSize(); ++i)
    {
        // Neighbours that would break the ascending order are dragged along. With limits 10, 20
        // and 30, setting the first to 25 gives 25, 25 and 30; setting the last to 5 gives 5, 5
        // and 5.
        if ((i < index && limits.GetFloat(i) > value) || (i > index && limits.GetFloat(i) < value))
            limits.SetFloat(i, value);
    }
    limits.SetFloat(index, value);
}

void CMezekDlg::SetLowerBound(float value)
{
    // Band n lies between limits n - 2 and n - 1, so band 3 starts at limit 1. Band 1 starts at
    // the range's low end, which is changed through SetLowEnd instead.
    if (m_nBand >= 2)
        SetLimit(m_nBand - 2, value);
}

void CMezekDlg::SetUpperBound(float value)
{
    // The last band ends at the range's high end and has no limit of its own.
    if (m_nBand < m_table.GetBandCount())
        SetLimit(m_nBand - 1, value);
}

int CMezekDlg::CompareEnds(DWORD a, DWORD b) const
{
    // The words are compared in their own type: as raw words -1 would exceed 1, and as floats
    // 16777216 and 16777217 would be equal. Float NaN compares as 0, so the setters of the ends
    // refuse non-finite words first.
    switch (m_nValueType)
    {
    case 0: {
        const SHORT x = static_cast<SHORT>(LOWORD(a));
        const SHORT y = static_cast<SHORT>(LOWORD(b));
        return x < y ? -1 : x > y ? 1 : 0;
    }
    case 2: {
        const float x = std::bit_cast<float>(a);
        const float y = std::bit_cast<float>(b);
        return x < y ? -1 : x > y ? 1 : 0;
    }
    default: {
        const LONG x = static_cast<LONG>(a);
        const LONG y = static_cast<LONG>(b);
        return x < y ? -1 : x > y ? 1 : 0;
    }
    }
}

BOOL CMezekDlg::SetLowEnd(DWORD word)
{
    if (m_nValueType == 2 && !std::isfinite(std::bit_cast<float>(word)))
        return FALSE;
    if (CompareEnds(word, m_table.m_rangeHigh) > 0)
        return FALSE;
    if (m_nValueType == 2)
    {
        const float high = std::bit_cast<float>(m_table.m_rangeHigh);
        if (high - std::bit_cast<float>(word) < kMinimalGap)
            word = std::bit_cast<DWORD>(high - kMinimalGap);
    }
    // The new end is stored before LowEnd is asked for it in the limits' float form. Limits now
    // below the range are raised to it, which cannot upset their order: with 10, 40 and 70, a low
    // end of 50 leaves 50, 50 and 70.
    m_table.m_rangeLow = word;
    const float low = LowEnd();
    for (int i = 0; i < m_table.m_limits.GetSize(); ++i)
    {
        if (m_table.m_limits.GetFloat(i) < low)
            m_table.m_limits.SetFloat(i, low);
    }
    return TRUE;
}

BOOL CMezekDlg::SetHighEnd(DWORD word)
{
    if (m_nValueType == 2 && !std::isfinite(std::bit_cast<float>(word)))
        return FALSE;
    if (CompareEnds(word, m_table.m_rangeLow) < 0)
        return FALSE;
    if (m_nValueType == 2)
    {
        const float low = std::bit_cast<float>(m_table.m_rangeLow);
        if (std::bit_cast<float>(word) - low < kMinimalGap)
            word = std::bit_cast<DWORD>(low + kMinimalGap);
    }
    m_table.m_rangeHigh = word;
    // The mirror of SetLowEnd: with limits 10, 40 and 70, a high end of 50 leaves 10, 40 and 50.
    const float high = HighEnd();
    for (int i = 0; i < m_table.m_limits.GetSize(); ++i)
    {
        if (m_table.m_limits.GetFloat(i) > high)
            m_table.m_limits.SetFloat(i, high);
    }
    return TRUE;
}

void CMezekDlg::SetMode(BYTE mode)
{
    if (mode > CMezek::kModeGradient || mode == m_table.m_nMode)
        return;
    if (mode == CMezek::kModeGradient)
    {
        // The gradient keeps the first two colours and drops the limits and further colours; a
        // table with one colour gets the default second one. Switching back does not restore them.
        m_table.m_limits.RemoveAll();
        if (m_table.m_colors.GetSize() < 2)
            m_table.m_colors.SetAtGrow(1, CMezek::kDefaultGradientEnd);
        m_table.m_colors.SetSize(2);
        m_nBand = 1;
    }
    else if (m_table.m_nMode == CMezek::kModeGradient)
    {
        // Leaving the gradient starts again with one band in colour 0. Step and band modes share
        // one shape, so a change between those two leaves the arrays alone.
        m_table.m_limits.RemoveAll();
        m_table.m_colors.SetSize(1);
        m_nBand = 1;
    }
    m_table.m_nMode = mode;
}

// ---- Controls ----

void CMezekDlg::UpdateControls()
{
    // While this is set, OnCommand swallows focus losses, so refilling or disabling a field cannot
    // feed its text back into the table.
    m_updating = TRUE;
    const int bands = m_table.GetBandCount();
    // The band must be in range before it indexes the limits below.
    m_nBand = std::clamp(m_nBand, 1, bands);
    const BOOL gradient = m_table.m_nMode == CMezek::kModeGradient;
    auto enable = [this](int id, BOOL on) {
        if (CWnd* item = GetDlgItem(id))
            item->EnableWindow(on);
    };
    const SHORT shownBands = static_cast<SHORT>(bands);
    const SHORT shownBand = static_cast<SHORT>(m_nBand);
    SetDlgItemValue(this, IDC_STATE_COUNT, &shownBands, valueShort);
    SetDlgItemValue(this, IDC_CURRENT_BAND, &shownBand, valueShort);
    // The outermost bounds come from the range. With limits 30 and 60 on 0 to 100, band 2 shows 30
    // and 60, and band 3 shows 60 and 100.
    const float lower = m_nBand == 1 ? LowEnd() : m_table.m_limits.GetFloat(m_nBand - 2);
    const float upper = m_nBand == bands ? HighEnd() : m_table.m_limits.GetFloat(m_nBand - 1);
    SetDlgItemFloat(this, IDC_BAND_LOW, lower);
    SetDlgItemFloat(this, IDC_BAND_HIGH, upper);
    SetDlgItemValue(this, IDC_RANGE_LOW, &m_table.m_rangeLow, m_nValueType);
    SetDlgItemValue(this, IDC_RANGE_HIGH, &m_table.m_rangeHigh, m_nValueType);
    // The mode is added to the first button's id, and HandleClick subtracts it again, so the three
    // ids must be consecutive and in mode order.
    CheckRadioButton(IDC_COLOR_MODE_0, IDC_COLOR_MODE_2,
                     m_table.m_nMode <= CMezek::kModeGradient ? IDC_COLOR_MODE_0 + m_table.m_nMode : 0);
    enable(IDC_STATE_COUNT, !gradient);
    enable(IDC_CURRENT_BAND, !gradient);
    enable(IDC_BAND_LOW, !gradient && m_nBand >= 2);
    enable(IDC_BAND_HIGH, !gradient && m_nBand < bands);
    enable(IDC_STATE_SPIN, !gradient && bands >= 2);
    enable(IDC_COLOR_MODE_1, m_bAllowBands);
    enable(IDC_BACKGROUND_COLOR, gradient);
    m_updating = FALSE;
}

BOOL CMezekDlg::HandleEditDone(int id)
{
    switch (id)
    {
    case IDC_STATE_COUNT: {
        WORD count = static_cast<WORD>(m_table.GetBandCount());
        if (GetDlgItemValue(this, id, &count, valueUnsignedShort))
            SetBandCount(count);
        return TRUE;
    }
    case IDC_CURRENT_BAND: {
        WORD band = static_cast<WORD>(m_nBand);
        if (GetDlgItemValue(this, id, &band, valueUnsignedShort))
            SetCurrentBand(band);
        return TRUE;
    }
    case IDC_BAND_LOW:
    case IDC_BAND_HIGH: {
        float value = 0;
        // Infinity and NaN stop here, as SetLimit cannot put NaN in order.
        if (GetDlgItemFloat(this, id, &value) && std::isfinite(value))
        {
            if (id == IDC_BAND_LOW)
                SetLowerBound(value);
            else
                SetUpperBound(value);
        }
        return TRUE;
    }
    case IDC_RANGE_LOW:
    case IDC_RANGE_HIGH: {
        DWORD word = id == IDC_RANGE_LOW ? m_table.m_rangeLow : m_table.m_rangeHigh;
        if (GetDlgItemValue(this, id, &word, m_nValueType))
        {
            // A refusal needs no handling here: the stored end is unchanged, and UpdateControls
            // shows it again.
            if (id == IDC_RANGE_LOW)
                SetLowEnd(word);
            else
                SetHighEnd(word);
        }
        return TRUE;
    }
    default:
        return FALSE;
    }
}

BOOL CMezekDlg::HandleClick(int id)
{
    switch (id)
    {
    case IDOK:
        // Pressing Enter can trigger OK without moving the focus, so text still being typed must
        // be taken before the dialog ends.
        CommitFocusedEdit(this);
        EndDialog(IDOK);
        return TRUE;
    case IDCANCEL:
        EndDialog(IDCANCEL);
        return TRUE;
    case IDC_COLOR_MODE_0:
    case IDC_COLOR_MODE_1:
    case IDC_COLOR_MODE_2:
        if (id != IDC_COLOR_MODE_1 || m_bAllowBands)
            SetMode(static_cast<BYTE>(id - IDC_COLOR_MODE_0));
        return TRUE;
    case IDC_FOREGROUND_COLOR: {
        // This button sets the gradient's low-end colour or the current band's colour; bands count
        // from 1, colours from 0.
        const int index = m_table.m_nMode == CMezek::kModeGradient ? 0 : m_nBand - 1;
        if (index < m_table.m_colors.GetSize())
        {
            COLORREF colour = m_table.m_colors.GetAt(index);
            if (PickColor(this, colour))
                m_table.m_colors.SetAt(index, colour);
        }
        return TRUE;
    }
    case IDC_BACKGROUND_COLOR:
        if (m_table.m_nMode == CMezek::kModeGradient && m_table.m_colors.GetSize() >= 2)
        {
            COLORREF colour = m_table.m_colors.GetAt(1);
            if (PickColor(this, colour))
                m_table.m_colors.SetAt(1, colour);
        }
        return TRUE;
    default:
        return FALSE;
    }
}

BOOL CMezekDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam);
    const WORD code = HIWORD(wParam);
    BOOL handled = FALSE;
    switch (id)
    {
    case IDC_STATE_COUNT:
    case IDC_CURRENT_BAND:
    case IDC_BAND_LOW:
    case IDC_BAND_HIGH:
    case IDC_RANGE_LOW:
    case IDC_RANGE_HIGH:
        // Values are taken when the field is left, not at each keystroke, so a half-typed number
        // never reaches the table.
        if (code != EN_KILLFOCUS)
            return FALSE;
        if (m_updating)
            return TRUE;
        handled = HandleEditDone(id);
        break;
    default:
        if (code != BN_CLICKED)
            return CDialog::OnCommand(wParam, lParam);
        handled = HandleClick(id);
        break;
    }
    if (!handled)
        return CDialog::OnCommand(wParam, lParam);
    // The handler may have ended the dialog, so the controls are refilled only if the window still
    // exists.
    if (::IsWindow(m_hWnd))
        UpdateControls();
    return TRUE;
}

BOOL CMezekDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header && header->idFrom == IDC_STATE_SPIN && header->code == UDN_DELTAPOS)
    {
        // A band number typed and not yet taken counts before the arrow moves on from it.
        CommitFocusedEdit(this);
        const auto* step = reinterpret_cast<const NMUPDOWN*>(lParam);
        // Only the step is used, not the spin control's own position; SetCurrentBand stops it at
        // the first and last band.
        if (m_table.m_nMode != CMezek::kModeGradient)
            SetCurrentBand(m_nBand + step->iDelta);
        UpdateControls();
        // A result of 0 lets the spin control carry out its own change.
        if (result)
            *result = 0;
        return TRUE;
    }
    return CDialog::OnNotify(wParam, lParam, result);
}

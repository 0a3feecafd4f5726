// The newer bars' property dialog.
#include "korvo/objects/detail/NewBarDlg.h"

#include "korvo/util/NumberText.h"
#include "korvo/util/PickDialogs.h"
#include "lang/ids/Objects.h"

#include "platform/ui/StandardIds.h"
#include "platform/ui/WinUser.h"
#include "platform/ui/Window.h"

// Edits a working copy of a horizontal or vertical bar; both dialogs share this code and differ in
// their template. OnCommand sends the test value straight into the copy and everything else to
// HandleClick, which changes flags or colours. UpdateControls goes the other way and sets the
// controls from the copy. The colour mode decides which controls are visible: the gradient swaps
// the limit boxes and their colour buttons for its own two buttons.
IMPLEMENT_DYNAMIC(CNewBarDlg, CProperDlg)

namespace
{
// The show-limit boxes of limits 0 to 3 and the colour buttons of those limits.
constexpr int kShowLimit[CNewBar::kLimitCount] = {IDC_SHOW_LIMIT_0, IDC_SHOW_LIMIT_1, IDC_SHOW_LIMIT_2,
                                                  IDC_SHOW_LIMIT_3};
// The button numbers run against the limit numbers: limit 0 belongs to button 4. The three tables
// are indexed by limit and have to stay in step.
constexpr int kLimitColor[CNewBar::kLimitCount] = {IDC_LIMIT_COLOR_4, IDC_LIMIT_COLOR_3, IDC_LIMIT_COLOR_2,
                                                   IDC_LIMIT_COLOR_1};
// The bar colour each of those buttons edits.
constexpr int kLimitColorIndex[CNewBar::kLimitCount] = {4, 3, 2, 1};
} // namespace

CNewBarDlg::CNewBarDlg(UINT templateId, const CNewBar& bar, int mode, CWnd* parent)
    : CProperDlg(templateId, parent, mode, static_cast<UINT>(bar.GetTypeId())), m_pBar(TakeWorkingCopy(bar))
{}

void CNewBarDlg::DrawPreview(CDC* dc, const RECT& rect)
{
    DrawPreviewWithMetrics(dc, rect);
}

void CNewBarDlg::UpdateControls()
{
    const CNewBar& bar = *m_pBar;
    const int mode = bar.GetColorMode();
    const BOOL gradient = mode == CNewBar::kModeGradient;
    // A control that the template does not contain is passed over.
    auto show = [this](int id, BOOL on) {
        if (CWnd* item = GetDlgItem(id))
            item->ShowWindow(on ? SW_SHOW : SW_HIDE);
    };
    EnableItem(IDC_LAYOUT_FLAGS, m_nEditMode == 0);
    CheckDlgButton(IDC_NO_BACKGROUND, (bar.m_nFlagsA & CNewBar::kNoBackground) != 0);
    EnableItem(IDC_BACKGROUND_COLOR, !(bar.m_nFlagsA & CNewBar::kNoBackground));
    // The gradient mixes colours 1 and 2 only, so the normal colour has no effect in that mode.
    EnableItem(IDC_FOREGROUND_COLOR, !gradient);
    CheckRadioButton(IDC_ALIGN_TOP, IDC_ALIGN_BOTTOM,
                     (bar.m_nFlagsA & CNewBar::kReversed) ? IDC_ALIGN_TOP : IDC_ALIGN_BOTTOM);
    // The raw bits are passed together with the bar's type, which tells whether they are a float
    // or a long.
    SetDlgItemValue(this, IDC_TEST_VALUE, &bar.m_value.bits, bar.GetBarValueType());
    CheckDlgButton(IDC_FRAME, (bar.m_nFlagsA & CNewBar::kFrame) != 0);
    CheckDlgButton(IDC_TRANSPARENT, (bar.m_nFlagsA & CNewBar::kTransparent) != 0);
    // The button ids are taken to follow each other in mode order. Mode 3 has no button, so it
    // passes 0, an id outside the group, and none is checked.
    CheckRadioButton(IDC_COLOR_MODE_0, IDC_COLOR_MODE_2,
                     mode <= CNewBar::kModeGradient ? IDC_COLOR_MODE_0 + mode : 0);
    CheckDlgButton(IDC_OPERABLE, (bar.m_nFlagsA & CNewBar::kOperable) != 0);
    for (int limit = 0; limit < CNewBar::kLimitCount; ++limit)
    {
        CheckDlgButton(kShowLimit[limit], bar.IsLimitShown(limit));
        show(kShowLimit[limit], !gradient);
        // The colour of a limit can be changed only while the limit is shown, because
        // UpdateColorIndex and DrawBands skip hidden limits.
        EnableItem(kLimitColor[limit], bar.IsLimitShown(limit));
        show(kLimitColor[limit], !gradient);
    }
    show(IDC_GRADIENT_END, gradient);
    show(IDC_GRADIENT_START, gradient);
}

BOOL CNewBarDlg::PickBarColor(COLORREF& colour)
{
    return PickColor(this, colour);
}

BOOL CNewBarDlg::HandleClick(int id)
{
    CNewBar& bar = *m_pBar;
    // The limit controls are found through the tables before the switch. Limit 0 flips bit 0x20
    // and limit 3 flips bit 0x04 of flags B.
    for (int limit = 0; limit < CNewBar::kLimitCount; ++limit)
    {
        if (id == kShowLimit[limit])
        {
            bar.m_nFlagsB ^= CNewBar::ShowLimitBit(limit);
            return TRUE;
        }
        if (id == kLimitColor[limit])
        {
            PickBarColor(bar.m_colors[kLimitColorIndex[limit]]);
            return TRUE;
        }
    }
    switch (id)
    {
    case IDOK:
        EndWithOk();
        return TRUE;
    case IDCANCEL:
        EndWithCancel();
        return TRUE;
    case IDC_LAYOUT_FLAGS:
        bar.EditLayoutFlags(this, 0);
        return TRUE;
    case IDC_NO_BACKGROUND:
        bar.m_nFlagsA ^= CNewBar::kNoBackground;
        return TRUE;
    case IDC_BACKGROUND_COLOR:
        PickBarColor(bar.m_crBackground);
        return TRUE;
    case IDC_FOREGROUND_COLOR:
        PickBarColor(bar.m_colors[0]);
        return TRUE;
    case IDC_ALIGN_TOP:
        // Set and cleared rather than flipped, because a second click on the selected radio button
        // must not turn the direction round.
        bar.m_nFlagsA |= CNewBar::kReversed;
        return TRUE;
    case IDC_ALIGN_BOTTOM:
        bar.m_nFlagsA &= ~CNewBar::kReversed;
        return TRUE;
    case IDC_FRAME:
        bar.m_nFlagsA ^= CNewBar::kFrame;
        return TRUE;
    case IDC_TRANSPARENT:
        bar.m_nFlagsA ^= CNewBar::kTransparent;
        return TRUE;
    case IDC_COLOR_MODE_0:
    case IDC_COLOR_MODE_1:
    case IDC_COLOR_MODE_2:
        // Only the two mode bits are replaced, so the shown limits survive a change of mode: 0x3C
        // with the third button becomes 0x3E.
        bar.m_nFlagsB =
            (bar.m_nFlagsB & ~CNewBar::kColorModeMask) | static_cast<DWORD>(id - IDC_COLOR_MODE_0);
        return TRUE;
    case IDC_OPERABLE:
        bar.m_nFlagsA ^= CNewBar::kOperable;
        return TRUE;
    // The gradient has no colours of its own. Its end is the colour of limit 3 and its start the
    // colour of limit 2, so a choice made here also shows in the other modes.
    case IDC_GRADIENT_END:
        PickBarColor(bar.m_colors[1]);
        return TRUE;
    case IDC_GRADIENT_START:
        PickBarColor(bar.m_colors[2]);
        return TRUE;
    default:
        return FALSE;
    }
}

BOOL CNewBarDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // The test value is the only edit field. It is read in the bar's current value type and counts
    // as handled whatever ReadDlgItemValue returns.
    return RouteCommand(
        wParam, lParam, LOWORD(wParam) == IDC_TEST_VALUE,
        [this](int id) {
            ReadDlgItemValue(this, id, &m_pBar->m_value.bits, m_pBar->GetBarValueType());
            return TRUE;
        },
        [this](int id) { return HandleClick(id); });
}

// The type id handed to the base dialog comes from the bar itself, so only the template has to be
// named here.
CHorizontalBarNewDlg::CHorizontalBarNewDlg(const CHorizontalBarNew& bar, int mode, CWnd* parent)
    : CNewBarDlg(IDD_HORIZONTAL_BAR_NEW, bar, mode, parent)
{}

CVerticalBarNewDlg::CVerticalBarNewDlg(const CVerticalBarNew& bar, int mode, CWnd* parent)
    : CNewBarDlg(IDD_VERTICAL_BAR_NEW, bar, mode, parent)
{}

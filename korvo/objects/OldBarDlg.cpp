// The older bars' property dialog.
#include "korvo/objects/detail/OldBarDlg.h"

#include "korvo/objects/detail/MezekDlg.h"
#include "korvo/util/NumberText.h"
#include "korvo/util/PickDialogs.h"
#include "lang/ids/Objects.h"

#include "platform/ui/StandardIds.h"
#include "platform/ui/Window.h"

// Edits a bar through a clone that the base class owns and m_pBar points to. A click or a finished
// edit changes only that clone; RouteCommand then refills the controls and repaints the preview
// from it, so the handlers never set a check mark themselves. The test value is the one edit field
// and goes through ReadDlgItemValue, everything else through HandleClick. The horizontal and
// vertical dialogs add only their template and the kind of bar they accept.
IMPLEMENT_DYNAMIC(COldBarDlg, CProperDlg)

COldBarDlg::COldBarDlg(UINT templateId, const COldBar& bar, int mode, CWnd* parent)
    : CProperDlg(templateId, parent, mode, static_cast<UINT>(bar.GetTypeId())), m_pBar(TakeWorkingCopy(bar))
{}

void COldBarDlg::DrawPreview(CDC* dc, const RECT& rect)
{
    // The metrics are recomputed on a throwaway clone sized to the pane, so the working copy keeps
    // its own rectangle and metrics.
    DrawPreviewWithMetrics(dc, rect);
}

void COldBarDlg::UpdateControls()
{
    const COldBar& bar = *m_pBar;
    EnableItem(IDC_LAYOUT_FLAGS, m_nEditMode == 0);
    CheckDlgButton(IDC_NO_BACKGROUND, (bar.m_nFlags & COldBar::kNoBackground) != 0);
    EnableItem(IDC_BACKGROUND_COLOR, !(bar.m_nFlags & COldBar::kNoBackground));
    CheckRadioButton(IDC_ALIGN_TOP, IDC_ALIGN_BOTTOM,
                     (bar.m_nFlags & COldBar::kReversed) ? IDC_ALIGN_TOP : IDC_ALIGN_BOTTOM);
    CheckRadioButton(IDC_TYPE_LONG, IDC_TYPE_FLOAT,
                     bar.GetBarValueType() == kValueFloat ? IDC_TYPE_FLOAT : IDC_TYPE_LONG);
    // The same stored bits are formatted as long or float, whichever type the bar has now.
    SetDlgItemValue(this, IDC_TEST_VALUE, &bar.m_value.bits, bar.GetBarValueType());
    CheckDlgButton(IDC_FRAME, (bar.m_nFlags & COldBar::kFrame) != 0);
    CheckDlgButton(IDC_TRANSPARENT, (bar.m_nFlags & COldBar::kTransparent) != 0);
    CheckDlgButton(IDC_OPERABLE, (bar.m_nFlags & COldBar::kOperable) != 0);
}

BOOL COldBarDlg::HandleClick(int id)
{
    COldBar& bar = *m_pBar;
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
    case IDC_COLOR_TABLE: {
        CMezekDlg dialog(this, bar.m_table, bar.GetBarValueType(), TRUE);
        if (dialog.DoModal() == IDOK)
        {
            // Only a table accepted with OK is copied, and it must be in place before
            // RecalcMetrics so that the metrics come from the new one.
            bar.m_table.CopyFrom(dialog.GetTable());
            bar.RecalcMetrics();
        }
        return TRUE;
    }
    case IDC_NO_BACKGROUND:
        // Toggling works because UpdateControls sets the check mark from the flag after each
        // handled command, so the two stay in step.
        bar.m_nFlags ^= COldBar::kNoBackground;
        return TRUE;
    case IDC_BACKGROUND_COLOR:
        PickColor(this, bar.m_crBackground);
        return TRUE;
    case IDC_ALIGN_TOP:
        // Radio buttons set or clear the bit instead of toggling it: a second click on the chosen
        // one changes nothing.
        bar.m_nFlags |= COldBar::kReversed;
        return TRUE;
    case IDC_ALIGN_BOTTOM:
        bar.m_nFlags &= static_cast<BYTE>(~COldBar::kReversed);
        return TRUE;
    case IDC_TYPE_LONG:
    case IDC_TYPE_FLOAT:
        bar.ChangeValueType(id == IDC_TYPE_FLOAT ? kValueFloat : kValueLong);
        return TRUE;
    case IDC_FRAME:
        bar.m_nFlags ^= COldBar::kFrame;
        return TRUE;
    case IDC_TRANSPARENT:
        bar.m_nFlags ^= COldBar::kTransparent;
        return TRUE;
    case IDC_OPERABLE:
        bar.m_nFlags ^= COldBar::kOperable;
        return TRUE;
    default:
        // FALSE makes RouteCommand pass the command to CDialog, without a refill or repaint.
        return FALSE;
    }
}

BOOL COldBarDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    return RouteCommand(
        wParam, lParam, LOWORD(wParam) == IDC_TEST_VALUE,
        [this](int id) {
            ReadDlgItemValue(this, id, &m_pBar->m_value.bits, m_pBar->GetBarValueType());
            return TRUE;
        },
        [this](int id) { return HandleClick(id); });
}

CHorizontalBarDlg::CHorizontalBarDlg(const CHorizontalBar& bar, int mode, CWnd* parent)
    : COldBarDlg(IDD_HORIZONTAL_BAR, bar, mode, parent)
{}

CVerticalBarDlg::CVerticalBarDlg(const CVerticalBar& bar, int mode, CWnd* parent)
    : COldBarDlg(IDD_VERTICAL_BAR, bar, mode, parent)
{}

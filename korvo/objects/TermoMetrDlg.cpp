// The thermometer's property dialog.
#include "korvo/objects/detail/TermoMetrDlg.h"

#include "korvo/objects/detail/MezekDlg.h"
#include "korvo/util/NumberText.h"
#include "korvo/util/PickDialogs.h"
#include "lang/ids/Objects.h"

#include "platform/ui/StandardIds.h"
#include "platform/ui/Window.h"

// Works on a copy of the thermometer: the constructor takes it, clicks and the test value change
// it, and the controls are set from it. OnCommand sends the test value field to the number reader
// and other ids to HandleClick, which answers FALSE for an id it doesn't know.
IMPLEMENT_DYNAMIC(CTermoMetrDlg, CProperDlg)

CTermoMetrDlg::CTermoMetrDlg(const CTermoMetr& thermometer, int mode, CWnd* parent)
    : CProperDlg(IDD_THERMOMETER, parent, mode, static_cast<UINT>(thermometer.GetTypeId())),
      m_pThermometer(TakeWorkingCopy(thermometer))
{}

void CTermoMetrDlg::DrawPreview(CDC* dc, const RECT& rect)
{
    DrawPreviewWithMetrics(dc, rect);
}

void CTermoMetrDlg::UpdateControls()
{
    const CTermoMetr& thermometer = *m_pThermometer;
    // Layout flags can be edited in mode 0 only.
    EnableItem(IDC_LAYOUT_FLAGS, m_nEditMode == 0);
    CheckDlgButton(IDC_FRAME, (thermometer.m_nFlags & CTermoMetr::kFrame) != 0);
    CheckDlgButton(IDC_NO_BACKGROUND, (thermometer.m_nFlags & CTermoMetr::kTransparent) != 0);
    SetDlgItemFloat(this, IDC_TEST_VALUE, thermometer.m_fValue);
    EnableItem(IDC_BACKGROUND_COLOR, !(thermometer.m_nFlags & CTermoMetr::kTransparent));
}

BOOL CTermoMetrDlg::HandleClick(int id)
{
    CTermoMetr& thermometer = *m_pThermometer;
    switch (id)
    {
    case IDOK:
        EndWithOk();
        return TRUE;
    case IDCANCEL:
        EndWithCancel();
        return TRUE;
    case IDC_LAYOUT_FLAGS:
        thermometer.EditLayoutFlags(this, 0);
        return TRUE;
    case IDC_COLOR_TABLE: {
        CMezekDlg dialog(this, thermometer.m_table, kValueFloat, TRUE);
        if (dialog.DoModal() == IDOK)
        {
            // The edited table is taken on OK alone. The metrics must follow it, because the
            // table's range ends set the scale the column is measured against.
            thermometer.m_table.CopyFrom(dialog.GetTable());
            thermometer.RecalcMetrics();
        }
        return TRUE;
    }
    case IDC_NO_BACKGROUND:
        // The flag byte holds the state, not the check box, so a click just flips the bit:
        // kTransparent takes 0x02 to 0x03, and a second click takes it back.
        thermometer.m_nFlags ^= CTermoMetr::kTransparent;
        return TRUE;
    case IDC_FRAME:
        thermometer.m_nFlags ^= CTermoMetr::kFrame;
        return TRUE;
    case IDC_BACKGROUND_COLOR:
        PickColor(this, thermometer.m_crBackground);
        return TRUE;
    default:
        return FALSE;
    }
}

BOOL CTermoMetrDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // The first handler returns TRUE even for a refused entry, so the command counts as handled
    // either way.
    return RouteCommand(
        wParam, lParam, LOWORD(wParam) == IDC_TEST_VALUE,
        [this](int id) {
            // A refused entry changes nothing; the controls then show the old value again.
            ReadDlgItemValue(this, id, &m_pThermometer->m_fValue, valueFloat);
            return TRUE;
        },
        [this](int id) { return HandleClick(id); });
}

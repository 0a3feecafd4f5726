// The XY graph's colour table dialog.
#include "korvo/objects/detail/ColorsPropDlg.h"

#include "korvo/objects/ProperDlg.h"
#include "korvo/util/PickDialogs.h"
#include "lang/ids/Objects.h"

#include "platform/ui/CommCtrl.h"
#include "platform/ui/ControlMessages.h"
#include "platform/ui/SpinButtonCtrl.h"
#include "platform/ui/StandardIds.h"
#include "platform/ui/Window.h"

#include <algorithm>

// Edits a private copy of the colour table, one entry at a time. The table holds 1 to kMaxColours
// entries and the setters keep m_nCurrent a valid index, so the colour button uses the entry
// without a check. A number is taken when its field loses the focus, and the spin arrows move the
// current entry. After a change UpdateControls writes the table's state back to the controls.
IMPLEMENT_DYNAMIC(CColorsPropDlg, CDialog)

CColorsPropDlg::CColorsPropDlg(CWnd* parent, const CDWordArray& colours) : CDialog(IDD_GRAPH_COLORS, parent)
{
    m_colours.Copy(colours);
    // An empty table gets one black entry, since SetCurrent and the colour button need at least
    // one.
    if (m_colours.GetSize() == 0)
        m_colours.Add(0);
    if (m_colours.GetSize() > kMaxColours)
        m_colours.SetSize(kMaxColours);
}

BOOL CColorsPropDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    UpdateControls();
    return TRUE;
}

void CColorsPropDlg::SetColourCount(int count)
{
    count = std::clamp(count, 1, kMaxColours);
    const int current = m_colours.GetSize();
    m_colours.SetSize(count);
    for (int i = current; i < count; ++i)
        m_colours.SetAt(i, 0);
    // Cutting the table may leave the current entry past the end: with entry 4 current, a count of
    // 3 moves it to 2.
    m_nCurrent = std::min(m_nCurrent, count - 1);
}

void CColorsPropDlg::SetCurrent(int index)
{
    m_nCurrent = std::clamp(index, 0, m_colours.GetSize() - 1);
}

void CColorsPropDlg::UpdateControls()
{
    // While this is set, OnCommand swallows a lost focus in the two number fields, so the dialog's
    // own writes are not taken as input.
    m_updating = TRUE;
    SetDlgItemInt(IDC_COLOR_COUNT, static_cast<UINT>(m_colours.GetSize()), TRUE);
    SetDlgItemInt(IDC_COLOR_CURRENT, static_cast<UINT>(m_nCurrent), TRUE);
    if (auto* spin = dynamic_cast<CSpinButtonCtrl*>(GetDlgItem(IDC_STATE_SPIN)))
    {
        spin->SetRange32(0, m_colours.GetSize() - 1);
        spin->SetPos32(m_nCurrent);
        spin->EnableWindow(m_colours.GetSize() > 1);
    }
    m_updating = FALSE;
}

BOOL CColorsPropDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam);
    const WORD code = HIWORD(wParam);
    switch (id)
    {
    case IDC_COLOR_COUNT:
    case IDC_COLOR_CURRENT: {
        if (code != EN_KILLFOCUS)
            return FALSE;
        if (m_updating)
            return TRUE;
        BOOL read = FALSE;
        const int value = static_cast<int>(GetDlgItemInt(id, &read, TRUE));
        // Text that is not a number changes nothing, and UpdateControls below puts the old number
        // back.
        if (read)
        {
            if (id == IDC_COLOR_COUNT)
                SetColourCount(value);
            else
                SetCurrent(value);
        }
        break;
    }
    case IDC_COLORS: {
        if (code != BN_CLICKED)
            return CDialog::OnCommand(wParam, lParam);
        COLORREF colour = m_colours.GetAt(m_nCurrent);
        if (PickColor(this, colour))
            m_colours.SetAt(m_nCurrent, colour & 0xFFFFFF);
        break;
    }
    case IDOK:
        // A number typed and not yet taken counts.
        CommitFocusedEdit(this);
        EndDialog(IDOK);
        return TRUE;
    case IDCANCEL:
        EndDialog(IDCANCEL);
        return TRUE;
    default:
        return CDialog::OnCommand(wParam, lParam);
    }
    if (::IsWindow(m_hWnd))
        UpdateControls();
    return TRUE;
}

BOOL CColorsPropDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header && header->idFrom == IDC_STATE_SPIN && header->code == UDN_DELTAPOS)
    {
        // A number typed and not yet taken counts before the arrow moves on from it.
        CommitFocusedEdit(this);
        const auto* step = reinterpret_cast<const NMUPDOWN*>(lParam);
        // Steps from m_nCurrent as the commit left it: with entry 2 current and 7 typed, a step of
        // 1 gives 8 if the table is that long. SetCurrent stops at both ends instead of wrapping.
        SetCurrent(m_nCurrent + step->iDelta);
        UpdateControls();
        if (result)
            *result = 0;
        return TRUE;
    }
    return CDialog::OnNotify(wParam, lParam, result);
}

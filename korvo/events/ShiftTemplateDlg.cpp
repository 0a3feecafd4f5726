// The week templates of the shift calendar.
#include "korvo/events/ShiftTemplateDlg.h"

#include "korvo/events/ShiftDayFields.h"
#include "korvo/model/ShiftDayEditing.h"

#include "lang/ids/Events.h"

#include "platform/ui/ControlMessages.h"
#include "platform/ui/StandardIds.h"

// Edits seven day plans in memory, one weekday at a time, and stores them together on OK. Opening
// the dialog fills m_week from the file or the defaults; a radio button picks m_nWeekday, whose
// plan the fields then show. A field is applied to that plan when it loses the focus, so this must
// happen before m_nWeekday changes.
static_assert(IDD_SHIFT_TEMPLATE == 620);

CShiftTemplateDlg::CShiftTemplateDlg(CWnd* parent, const char* programFolder)
    : CDialog(IDD_SHIFT_TEMPLATE, parent), m_strFolder(programFolder ? programFolder : ""),
      m_firstDay(ShiftFirstDayOfWeek())
{
    m_nIDHelp = kHelpId;
    m_nWeekday = m_firstDay;
}

BOOL CShiftTemplateDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    if (!ReadShiftTemplateFile(GetShiftTemplatePath(m_strFolder), m_week))
        m_week = GetDefaultShiftWeek();
    // Button r stands for weekday (r + m_firstDay) % 7: with Monday first, button 6 is Sunday (0).
    // OnCommand uses the same mapping.
    for (int r = 0; r < 7; ++r)
        SetDlgItemText(IDC_SHIFT_WEEKDAY_FIRST + r, ShiftWeekdayAbbreviation((r + m_firstDay) % 7));
    ShowWeekday();
    return TRUE;
}

void CShiftTemplateDlg::ShowWeekday()
{
    // The inverse mapping; adding 7 keeps the remainder from going negative: Sunday with Monday
    // first gives (0 - 1 + 7) % 7 = 6.
    const int radio = IDC_SHIFT_WEEKDAY_FIRST + (m_nWeekday - m_firstDay + 7) % 7;
    CheckRadioButton(IDC_SHIFT_WEEKDAY_FIRST, IDC_SHIFT_WEEKDAY_LAST, radio);
    ShowShiftDayPlan(*this, m_week[m_nWeekday], TRUE, TRUE);
}

BOOL CShiftTemplateDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam);
    const WORD code = HIWORD(wParam);
    if (id >= IDC_SHIFT_WEEKDAY_FIRST && id <= IDC_SHIFT_WEEKDAY_LAST)
    {
        if (code == BN_CLICKED)
        {
            m_nWeekday = (id - IDC_SHIFT_WEEKDAY_FIRST + m_firstDay) % 7;
            ShowWeekday();
        }
        return TRUE;
    }
    if (IsShiftDayField(id))
    {
        if (code == EN_KILLFOCUS)
        {
            ShiftDayPlan& day = m_week[m_nWeekday];
            // The week wraps: Saturday comes before Sunday.
            if (ApplyShiftDayField(*this, id, day, 0))
                NormalizeShiftNeighbours(&m_week[(m_nWeekday + 6) % 7], day, &m_week[(m_nWeekday + 1) % 7]);
            // The plan is shown again even when the text could not be read, which puts the stored
            // values back in the fields.
            ShowShiftDayPlan(*this, day, TRUE, TRUE);
        }
        return TRUE;
    }
    if (id == IDOK && code == BN_CLICKED)
    {
        // The field that has the focus has not applied its text yet.
        if (CWnd* focus = GetFocus(); focus && IsShiftDayField(focus->GetDlgCtrlID()))
            OnCommand(MAKEWPARAM(focus->GetDlgCtrlID(), EN_KILLFOCUS), 0);
        const auto data = EncodeShiftWeek(m_week);
        WriteShiftFileShown(GetShiftTemplatePath(m_strFolder), data.data(), data.size());
        EndDialog(IDOK);
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}

// The values dialog of a periodic schedule item.
#include "korvo/events/detail/PMakerCalendarValuesDlg.h"

#include "korvo/model/PMCalendarItemSetArray.h"
#include "korvo/tools/ResString.h"

#include "lang/Resource.h"

#include "platform/ui/CommCtrl.h"
#include "platform/ui/MessageBox.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

// Shows the values of a schedule item as a table and lets the user change how many there are.
// OnInitDialog copies the item's lists into m_rows, on which the three columns are built, and then
// makes one list row for each entry. ApplyCount lengthens or shortens m_rows and the list
// together, so that list row i keeps matching entry i of the parallel vectors for times, values
// and valid flags. Nothing is written to the item before OnOK, which replaces its lists as a
// whole.
BEGIN_MESSAGE_MAP(CPMakerCalendarValuesDlg, CDialog)
ON_BN_CLICKED(IDC_SCHEDULE_VALUES_APPLY_COUNT, ApplyCount)
ON_WM_SIZE()
END_MESSAGE_MAP()

CPMakerCalendarValuesDlg::CPMakerCalendarValuesDlg(CPMCalendarItem* item, CWnd* parent)
    : CDialog(IDD_SCHEDULE_VALUES, parent), m_pItem(item), m_list(LCS_EDITCELLS | LCS_SINGLESEL),
      m_colIndex(m_rows), m_colTime(m_rows), m_colValue(m_rows)
{}

// The array holds plain pointers to the objects OnInitDialog made with new, so they have to be
// deleted one by one here.
CPMakerCalendarValuesDlg::~CPMakerCalendarValuesDlg()
{
    for (int i = 0; i < m_positions.GetSize(); ++i)
        delete m_positions[i];
}

// Windows can send a size message while the dialog is still being created. m_positions is empty
// then and the loop does nothing.
void CPMakerCalendarValuesDlg::OnSize(UINT type, int cx, int cy)
{
    CDialog::OnSize(type, cx, cy);
    for (int i = 0; i < m_positions.GetSize(); ++i)
        m_positions[i]->Reposition();
}

// The length is widened to 64 bits so that multiplying it by a row number is done in 64 bits too.
// Without an item the period is 0.
LONGLONG CPMakerCalendarValuesDlg::Period() const
{
    return m_pItem ? static_cast<LONGLONG>(m_pItem->m_nLength) : 0;
}

BOOL CPMakerCalendarValuesDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // This ties m_list to the control made from the dialog template. The style and column calls
    // that follow need that window, so it comes first.
    m_list.SubclassDlgItem(IDC_SCHEDULE_VALUES_LIST, this);
    m_list.SetFullRowSelect(TRUE);
    CListCtrlColumnArray columns;
    columns.Add(&m_colIndex);
    columns.Add(&m_colTime);
    columns.Add(&m_colValue);
    m_list.SetColumns(columns);

    // The list grows with the dialog; the texts widen; the count stays at the bottom left and
    // the buttons at the bottom right.
    const struct
    {
        UINT id;
        int anchor;
        int stretch;
    } placed[] = {
        {IDC_SCHEDULE_VALUES_LIST, 0, CControlPos::kStretchBoth},
        {IDC_SCHEDULE_VALUES_VARIABLE, 0, CControlPos::kStretchHorizontal},
        {IDC_SCHEDULE_VALUES_COMMENT, 0, CControlPos::kStretchHorizontal},
        {IDC_SCHEDULE_VALUES_COUNT_LABEL, CControlPos::kAnchorBottomLeft, 0},
        {IDC_SCHEDULE_VALUES_COUNT, CControlPos::kAnchorBottomLeft, 0},
        {IDC_SCHEDULE_VALUES_APPLY_COUNT, CControlPos::kAnchorBottomLeft, 0},
        {IDOK, CControlPos::kAnchorBottomRight, 0},
        {IDCANCEL, CControlPos::kAnchorBottomRight, 0},
    };
    // The offsets are stored while the dialog still has its opening size. This happens before the
    // check for an item, so a dialog without one also gets its positions.
    for (const auto& p : placed)
    {
        auto* position = new CControlPos(this, p.id, p.anchor, p.stretch);
        position->StoreOffsets();
        m_positions.Add(position);
    }
    if (!m_pItem)
        return TRUE;

    CString text;
    if (m_pItem->m_pName)
    {
        SetDlgItemText(IDC_SCHEDULE_VALUES_VARIABLE, m_pItem->m_pName->m_strName);
        SetDlgItemText(IDC_SCHEDULE_VALUES_COMMENT, m_pItem->m_pName->m_strComment);
    }
    m_pItem->m_window.m_begin.Format(text);
    SetDlgItemText(IDC_SCHEDULE_VALUES_BEGIN, text);
    m_pItem->m_window.m_repeat.Format(text);
    SetDlgItemText(IDC_SCHEDULE_VALUES_REPETITION, text);
    m_pItem->Format(text);
    SetDlgItemText(IDC_SCHEDULE_VALUES_PERIOD, text);

    // The item's value count may exceed its list (a damaged item): rows stop at the list.
    const std::size_t count = std::min<std::size_t>(
        static_cast<std::size_t>(std::max<LONG>(m_pItem->m_nValueCount, 0)), m_pItem->m_values.size());
    for (std::size_t i = 0; i < count; ++i)
    {
        // With a period of 60 the rows get the times 0, 60, 120 and so on.
        m_rows.times.push_back(static_cast<LONGLONG>(i) * Period());
        m_rows.values.push_back(m_pItem->m_values[i]);
        // A value without a flag of its own counts as valid: with 5 values and 3 flags, rows 3 and
        // 4 get 1. The three vectors therefore keep the same length.
        m_rows.valid.push_back(i < m_pItem->m_valid.size() ? m_pItem->m_valid[i] : 1);
    }
    ShowCount();
    InsertRows(0);
    return TRUE;
}

// Sets the field from the size of m_rows, not from what was typed. ApplyCount uses this to put the
// real count back after a refused entry or a declined deletion.
void CPMakerCalendarValuesDlg::ShowCount()
{
    CString text;
    text.Format("%d", static_cast<int>(m_rows.values.size()));
    SetDlgItemText(IDC_SCHEDULE_VALUES_COUNT, text);
}

// Adds list rows for the entries from first to the end of m_rows, so the entries must be in m_rows
// before the call. OnInitDialog passes 0 for the whole table, ApplyCount the old count for just
// the new tail.
void CPMakerCalendarValuesDlg::InsertRows(int first)
{
    CRedrawLock lock(&m_list, &m_list.m_nRedrawLock);
    for (int row = first; row < static_cast<int>(m_rows.values.size()); ++row)
    {
        const int at = m_list.InsertItem(LVIF_TEXT | LVIF_PARAM, row, "", 0, 0, 0, row);
        if (at >= 0)
            m_list.RefreshRow(at);
    }
}

// A count equal to the present one changes no rows; the field is just rewritten, so that "007"
// becomes "7".
void CPMakerCalendarValuesDlg::ApplyCount()
{
    CString text;
    GetDlgItemText(IDC_SCHEDULE_VALUES_COUNT, text);
    text.Trim();
    const char* begin = text.GetString();
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so a leftover ERANGE would
    // make a good number look too large.
    errno = 0;
    // end is left at the first character that was not read. For "12x" it points at the x and for
    // an empty field it equals begin, and both are refused below.
    const long typed = std::strtol(begin, &end, 10);
    // A count is a whole non-negative number; a list of more than a million values is no
    // schedule anyone types.
    if (end == begin || *end != '\0' || errno == ERANGE || typed < 0 || typed > 1000000)
    {
        MessageBeep(MB_ICONEXCLAMATION);
        ShowCount();
        return;
    }
    const auto wanted = static_cast<std::size_t>(typed);
    const std::size_t count = m_rows.values.size();
    if (wanted > count)
    {
        // New times carry on from the last row: with a period of 60 and rows at 0 and 60, a count
        // of 4 adds 120 and 180. An empty table starts at 0.
        LONGLONG time = count > 0 ? m_rows.times.back() + Period() : 0;
        if (count == 0)
            m_list.DeleteAllItems();
        for (std::size_t i = count; i < wanted; ++i)
        {
            m_rows.times.push_back(time);
            m_rows.values.push_back(0.0);
            m_rows.valid.push_back(0);
            time += Period();
        }
        InsertRows(static_cast<int>(count));
    }
    else if (wanted < count)
    {
        // wanted is also the index of the first row to go, and it is below count here, so the time
        // can be read. Going from 5 rows to 3 names the time of row 3.
        const CResString question(IDS_SCHEDULE_VALUES_DELETE_FROM,
                                  CPMCalendarValuesColumn::FormatElapsed(m_rows.times[wanted]));
        if (AfxMessageBox(question, MB_YESNOCANCEL | MB_ICONQUESTION) == IDYES)
        {
            CRedrawLock lock(&m_list, &m_list.m_nRedrawLock);
            // Rows go from the end, so the indexes of those still to be deleted do not shift: from
            // 5 to 3 it deletes row 4, then row 3. The comparison uses the value before the
            // decrement, so a wanted count of 0 also ends correctly.
            for (std::size_t i = count; i-- > wanted;)
            {
                m_rows.times.pop_back();
                m_rows.values.pop_back();
                m_rows.valid.pop_back();
                m_list.DeleteItem(static_cast<int>(i));
            }
        }
    }
    ShowCount();
}

void CPMakerCalendarValuesDlg::OnOK()
{
    // An edit still open hands its text over first.
    if (CWnd* focus = GetFocus(); focus && focus->GetParent() == &m_list)
        m_list.SetFocus();
    if (m_pItem)
    {
        // Values, flags and count are replaced together, so the item's count afterwards matches
        // the size of both lists.
        m_pItem->m_values = m_rows.values;
        m_pItem->m_valid = m_rows.valid;
        m_pItem->m_nValueCount = static_cast<LONG>(m_rows.values.size());
        // A shorter list must not leave the item pointing past its end.
        if (m_pItem->m_nIndex >= m_pItem->m_nValueCount)
            m_pItem->m_nIndex = -1;
    }
    CDialog::OnOK();
}

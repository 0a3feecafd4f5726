/*
 * Edits a small array of options through a dialog, with the array as the only state. A button
 * click or an edit field losing the focus changes one entry in OnCommand, and ShowValues then
 * rewrites the controls from the array. Text that does not parse leaves its entry alone, so the
 * same redisplay puts the old value back.
 */
#include "korvo/tools/MathOption.h"

#include "korvo/tools/detail/MainOptions.h"

#include "lang/Resource.h"

#include "platform/ui/ControlMessages.h"
#include "platform/ui/WinUser.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <cstdio>

namespace
{
// The radio buttons must have consecutive ids from IDC_MATH_CHOICE_FIRST on, because the choice is
// stored as the distance from that id.
constexpr int kChoiceCount = 7;
}

CMathOption::CMathOption(CWnd* parent) : CDialog(IDD_MATH_OPTION, parent) {}

// Tries the longest form first. The final %c catches trailing characters: one more conversion than
// expected makes the form fail. A failed attempt may already have stored numbers, so the next one
// zeroes the field it no longer reads. "5:30" puts 5 in d, then in h, and ends as m = 5, s = 30,
// which is 330 seconds.
BOOL CMathOption::ReadDuration(const CString& text, LONG& seconds)
{
    long long d = 0, h = 0, m = 0, s = 0;
    char rest = 0;
    const char* p = text.GetString();
    const bool read = std::sscanf(p, " %lld-%lld:%lld:%lld %c", &d, &h, &m, &s, &rest) == 4 ||
                      (d = 0, std::sscanf(p, " %lld:%lld:%lld %c", &h, &m, &s, &rest) == 3) ||
                      (h = 0, std::sscanf(p, " %lld:%lld %c", &m, &s, &rest) == 2) ||
                      (m = 0, std::sscanf(p, " %lld %c", &s, &rest) == 1);
    // These bounds keep the sum well inside 64 bits. They do not replace the check on the total:
    // 30000 days alone is 2592000000 seconds, more than a LONG holds.
    if (!read || d < 0 || h < 0 || m < 0 || s < 0 || d > 30000 || h > 1000000 || m > 100000000 ||
        s > 0x7FFFFFFF)
        return FALSE;
    const long long total = ((d * 24 + h) * 60 + m) * 60 + s;
    if (total > 0x7FFFFFFF)
        return FALSE;
    seconds = static_cast<LONG>(total);
    return TRUE;
}

CString CMathOption::FormatDuration(LONG seconds)
{
    const long s = std::max<LONG>(seconds, 0);
    CString text;
    // 93784 seconds gives "1-02:03:04", which ReadDuration reads back to the same number.
    text.Format("%ld-%02ld:%02ld:%02ld", s / 86400, s % 86400 / 3600, s % 3600 / 60, s % 60);
    return text;
}

BOOL CMathOption::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetDlgItemText(IDC_MATH_DURATION_PICTURE, "d-hh:mm:ss");
    ShowValues();
    return TRUE;
}

void CMathOption::ShowValues()
{
    const BOOL readBack = m_options[kReadBack] != 0;
    CheckDlgButton(IDC_MATH_READ_BACK, readBack ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_MATH_KEEP_STATE, m_options[kKeepState] ? BST_CHECKED : BST_UNCHECKED);
    SetDlgItemText(IDC_MATH_REACH, FormatDuration(m_options[kReach]));
    CString number;
    number.Format("%ld", static_cast<long>(m_options[kReadBackSeconds]));
    SetDlgItemText(IDC_MATH_SECONDS, number);
    number.Format("%ld", static_cast<long>(m_options[kRaster]));
    SetDlgItemText(IDC_MATH_RASTER, number);
    // Clamped for display only, so that a button of the group is checked; the stored entry stays
    // as it is.
    const int choice = std::clamp<int>(m_options[kPeriodChoice], 0, kChoiceCount - 1);
    CheckRadioButton(IDC_MATH_CHOICE_FIRST, IDC_MATH_CHOICE_FIRST + kChoiceCount - 1,
                     IDC_MATH_CHOICE_FIRST + choice);
    for (int id = IDC_MATH_CHOICE_FIRST; id < IDC_MATH_CHOICE_FIRST + kChoiceCount; ++id)
        if (CWnd* c = GetDlgItem(id))
            c->EnableWindow(readBack);
    for (int id : {IDC_MATH_REACH, IDC_MATH_SECONDS})
        if (CWnd* c = GetDlgItem(id))
            c->EnableWindow(readBack);
}

BOOL CMathOption::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam);
    const WORD code = HIWORD(wParam);
    CString text;
    LONG value = 0;
    bool handled = true;
    if (id == IDC_MATH_READ_BACK && code == BN_CLICKED)
        m_options[kReadBack] = !m_options[kReadBack];
    else if (id == IDC_MATH_KEEP_STATE && code == BN_CLICKED)
        m_options[kKeepState] = !m_options[kKeepState];
    else if (id >= IDC_MATH_CHOICE_FIRST && id < IDC_MATH_CHOICE_FIRST + kChoiceCount && code == BN_CLICKED)
        m_options[kPeriodChoice] = id - IDC_MATH_CHOICE_FIRST;
    else if (id == IDC_MATH_REACH && code == EN_KILLFOCUS)
    {
        // Read when the field loses the focus, not at each keystroke, so ShowValues does not
        // rewrite text that is still being typed.
        GetDlgItemText(id, text);
        if (ReadDuration(text, value))
            m_options[kReach] = std::max<LONG>(value, 1);
    }
    else if (id == IDC_MATH_SECONDS && code == EN_KILLFOCUS)
    {
        GetDlgItemText(id, text);
        if (CMainOptions::ParseInteger(text, value))
            m_options[kReadBackSeconds] = std::clamp<LONG>(value, 1, 86400);
    }
    else if (id == IDC_MATH_RASTER && code == EN_KILLFOCUS)
    {
        GetDlgItemText(id, text);
        if (CMainOptions::ParseInteger(text, value))
            m_options[kRaster] = std::clamp<LONG>(value, 0, 86400);
    }
    else
        handled = false;
    if (!handled)
        return CDialog::OnCommand(wParam, lParam);
    // Runs after rejected input too, and shows the clamped result: 0 typed as the reach comes back
    // as 0-00:00:01.
    ShowValues();
    return TRUE;
}

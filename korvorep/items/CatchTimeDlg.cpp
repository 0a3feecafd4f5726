// The catch time field's dialog: every control changes the working copy at once (edits when
// they lose the focus), then every control is filled again.
#include "korvorep/items/CatchTimeDlg.h"

#include "korvorep/core/EvalState.h"
#include "korvorep/core/ItemServices.h"
#include "korvorep/items/CatchTime.h"
#include "korvorep/items/TextFieldControls.h"

#include "lang/KorvoRepResource.h"

#include "korvo/util/LocaleTimeSpan.h"

#include "platform/ui/Button.h"
#include "platform/ui/ControlMessages.h"

#include <cstdio>

namespace
{
// Turns clicks and finished edits into changes of the item behind m_pItem. OnCommand first offers
// a command to the shared text field handler and then treats the field's own controls: it reads
// the control, limits the value and stores it only if it fits the settings already there.
// UpdateControls then writes the stored settings back, so a refused entry is replaced by the last
// accepted one. Two rules tie the settings together: the catch window stays below the period, and
// a period is accepted only up to the duration, unless the duration is 0.
constexpr DWORD kLastSecondOfDay = 86399;
constexpr DWORD kSecondsPerDay = 86400;
constexpr int kMaxCatchWindow = 30;

// A duration as the edits read it: days, hours, minutes and seconds filled from the right, so
// that one number is seconds.
bool ReadSpan(CWnd* dialog, int id, DWORD& seconds)
{
    CString text;
    dialog->GetDlgItemText(id, text);
    CLocaleTimeSpan span;
    // Unreadable or negative text leaves the caller's variable alone, and the callers store
    // nothing on false.
    if (!span.ParseSpan(text, TRUE, TRUE, TRUE, TRUE) || span.GetTotalSeconds() < 0)
        return false;
    const LONGLONG total = span.GetTotalSeconds();
    // Saturates because a plain cast would wrap: 4294967296 seconds would become 0, which the
    // duration takes as no limit.
    seconds = total > 0xFFFFFFFFLL ? 0xFFFFFFFFu : static_cast<DWORD>(total);
    return true;
}
} // namespace

// Keeps just the pointer, so the item has to outlive the dialog.
CCatchTimeDlg::CCatchTimeDlg(CCatchTime* working, CWnd* parent)
    : CProperDlg(IDD_REP_CATCH_TIME, parent, CCatchTime::kTypeId), m_pItem(working)
{}

void CCatchTimeDlg::UpdateControls()
{
    CCatchTime& item = *m_pItem;
    SetDlgItemInt(IDC_REP_GROUP, static_cast<UINT>(static_cast<SHORT>(item.m_wGroup)), TRUE);
    CheckDlgButton(IDC_REP_TRANSPARENT, item.m_transparent ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_REP_TIME_OF_DAY, item.m_timeMode == 1 ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_REP_USE_MASK, item.m_useMask ? BST_CHECKED : BST_UNCHECKED);
    // The remainder keeps the choice within the three buttons, whose ids must be consecutive;
    // alignment 2 selects the centre one.
    CheckRadioButton(IDC_REP_HALIGN_LEFT, IDC_REP_HALIGN_CENTRE, IDC_REP_HALIGN_LEFT + (item.m_hAlign % 3));
    CheckRadioButton(IDC_REP_VALIGN_TOP, IDC_REP_VALIGN_CENTRE, IDC_REP_VALIGN_TOP + (item.m_vAlign % 3));
    CString text;
    // An offset is shown as a bare number of seconds, which ReadSpan takes back as seconds.
    if (item.m_timeMode == 1)
        text = CLocaleTimeSpan(item.m_timeSetting).FormatSpan(FALSE, TRUE, TRUE, FALSE);
    else
        text.Format("%ld", static_cast<long>(item.m_timeSetting));
    SetDlgItemText(IDC_REP_TIME_SETTING, text);
    SetDlgItemText(IDC_REP_DURATION, CLocaleTimeSpan(item.m_duration).FormatSpan(FALSE, TRUE, TRUE, TRUE));
    SetDlgItemText(IDC_REP_PERIOD, CLocaleTimeSpan(item.m_period).FormatSpan(FALSE, TRUE, TRUE, TRUE));
    SetDlgItemInt(IDC_REP_CATCH_WINDOW, item.m_catchWindow, FALSE);
    SetDlgItemText(IDC_REP_MASK, item.m_strMask);
    if (CWnd* control = GetDlgItem(IDC_REP_BK_COLOUR))
        control->EnableWindow(!item.m_transparent);
    if (CWnd* control = GetDlgItem(IDC_REP_MASK))
        control->EnableWindow(item.m_useMask != 0);
}

BOOL CCatchTimeDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    CCatchTime& item = *m_pItem;
    if (HandleTextFieldCommand(*this, TextFieldSettingsOf(item, 0), id, code, [this] { UpdateControls(); }))
        return TRUE;
    const bool clicked = code == BN_CLICKED;
    const bool left = code == EN_KILLFOCUS;
    switch (id)
    {
    case IDC_REP_TIME_SETTING: {
        DWORD seconds = 0;
        // Writing text into an edit sends change notifications back here; stopping them now keeps
        // UpdateControls from calling itself through OnCommand.
        if (!left)
            return TRUE;
        if (ReadSpan(this, IDC_REP_TIME_SETTING, seconds))
            item.m_timeSetting = seconds > kLastSecondOfDay ? kLastSecondOfDay : seconds;
        break;
    }
    case IDC_REP_DURATION: {
        DWORD seconds = 0;
        if (!left)
            return TRUE;
        if (ReadSpan(this, IDC_REP_DURATION, seconds))
        {
            // The cap comes before the comparison: two days become 86400 and are then held against
            // the period. With a period of 3600, a typed 1800 is dropped.
            if (seconds > kSecondsPerDay)
                seconds = kSecondsPerDay;
            // No limit, or at least one period.
            if (seconds == 0 || seconds >= item.m_period)
                item.m_duration = seconds;
        }
        break;
    }
    case IDC_REP_PERIOD: {
        DWORD seconds = 0;
        if (!left)
            return TRUE;
        if (ReadSpan(this, IDC_REP_PERIOD, seconds))
        {
            if (seconds > kSecondsPerDay)
                seconds = kSecondsPerDay;
            // A period of 0 would never lead to a later moment, so it becomes 1. The test below
            // can still refuse that, for instance when the catch window is 5.
            if (seconds == 0)
                seconds = 1;
            // With a catch window of 30, a period of 30 is refused and 31 can pass. To raise a
            // period of 3600 under a duration of 3600, the duration has to be raised first.
            if (seconds > item.m_catchWindow && (item.m_duration == 0 || seconds <= item.m_duration))
                item.m_period = seconds;
        }
        break;
    }
    case IDC_REP_TIME_OF_DAY:
        if (!clicked)
            return TRUE;
        // Only the meaning changes, not the number: 3600 is one o'clock as a time of day and one
        // hour after the start as an offset.
        item.m_timeMode = item.m_timeMode == 1 ? 0 : 1;
        break;
    case IDC_REP_CATCH_WINDOW: {
        if (!left)
            return TRUE;
        CString text;
        GetDlgItemText(IDC_REP_CATCH_WINDOW, text);
        int window = 0;
        if (std::sscanf(text, "%d", &window) == 1)
        {
            window = window < 0 ? 0 : window > kMaxCatchWindow ? kMaxCatchWindow : window;
            // The window is already between 0 and 30 here, so the cast to unsigned cannot turn a
            // negative number into a huge one.
            if (static_cast<DWORD>(window) < item.m_period)
                item.m_catchWindow = static_cast<WORD>(window);
        }
        break;
    }
    default:
        return CProperDlg::OnCommand(wParam, lParam);
    }
    UpdateControls();
    return TRUE;
}

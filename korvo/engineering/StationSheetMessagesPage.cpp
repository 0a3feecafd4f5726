// The variable's messages page: warning and critical messages at the limits, their
// confirmation, effect and level, and the message groups (one bit each of 16).
#include "korvo/engineering/StationSheetPages.h"
#include "korvo/model/PMakerConf.h"

#include "lang/ids/Engineering.h"

#include "platform/ui/ControlMessages.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/WindowMessage.h"

namespace
{
// Edits which limits raise warning and critical messages, how those messages behave and which
// groups they belong to. OnInitDialog fills the group list once and Refresh then copies the
// variable into the controls. OnCommand changes the variable directly on each click or selection
// and calls Refresh, which also works out again which controls are enabled. The filling flag,
// shared by all three, keeps list changes made by code from being stored as the user's choice.
constexpr int kGroups = 16;
}

BOOL CPmMessPage::OnInitDialog()
{
    CStationSheetPage::OnInitDialog();
    auto* list = static_cast<CListBox*>(GetDlgItem(IDC_MESS_GROUPS));
    // Filling only an empty list keeps the groups from being added twice. Row i stands for bit i
    // and carries the text i + 1, so the rows must stay in the order added; sorted as text, "10"
    // would come before "2".
    if (list && list->GetCount() == 0)
    {
        m_bFilling = TRUE;
        for (int i = 1; i <= kGroups; ++i)
        {
            CString text;
            text.Format("%d", i);
            list->AddString(text);
        }
        m_bFilling = FALSE;
    }
    Refresh();
    return TRUE;
}

void CPmMessPage::Refresh()
{
    CStationSheetPage::Refresh();
    auto* variable = dynamic_cast<CPMakerConf*>(m_pObject);
    if (!GetSafeHwnd() || !variable)
        return;
    variable->MakeConsistent();
    const auto& f = variable->Flags;
    // One side is enough: the confirmation, effect and level are shared by the high and low
    // message.
    const BOOL warning = f.WarnMessHi || f.WarnMessLo;
    const BOOL critical = f.CritMessHi || f.CritMessLo;
    CheckItem(IDC_MESS_WARN_HI, f.WarnMessHi);
    CheckItem(IDC_MESS_WARN_LO, f.WarnMessLo);
    CheckItem(IDC_MESS_WARN_CONFIRM, f.ConfirmWarn);
    CheckItem(IDC_MESS_WARN_EFFECT, f.EffectOnWarn);
    // The level buttons need consecutive ids. Level 2 checks IDC_MESS_WARN_LEVEL1 + 1, while level
    // 0 passes an id outside the group and leaves no button checked.
    CheckRadioButton(IDC_MESS_WARN_LEVEL1, IDC_MESS_WARN_LEVEL3,
                     f.WarningLevel >= 1 ? IDC_MESS_WARN_LEVEL1 + f.WarningLevel - 1 : 0);
    CheckItem(IDC_MESS_CRIT_HI, f.CritMessHi);
    CheckItem(IDC_MESS_CRIT_LO, f.CritMessLo);
    CheckItem(IDC_MESS_CRIT_CONFIRM, f.ConfirmCrit);
    CheckItem(IDC_MESS_CRIT_EFFECT, f.EffectOnCrit);
    CheckRadioButton(IDC_MESS_CRIT_LEVEL1, IDC_MESS_CRIT_LEVEL3,
                     f.CriticalLevel >= 1 ? IDC_MESS_CRIT_LEVEL1 + f.CriticalLevel - 1 : 0);
    for (int id = IDC_MESS_WARN_LEVEL1; id <= IDC_MESS_WARN_LEVEL3; ++id)
        EnableItem(id, warning);
    EnableItem(IDC_MESS_WARN_CONFIRM, warning);
    EnableItem(IDC_MESS_WARN_EFFECT, warning);
    for (int id = IDC_MESS_CRIT_LEVEL1; id <= IDC_MESS_CRIT_LEVEL3; ++id)
        EnableItem(id, critical);
    EnableItem(IDC_MESS_CRIT_CONFIRM, critical);
    EnableItem(IDC_MESS_CRIT_EFFECT, critical);
    CheckItem(IDC_MESS_SHOW_NEW, f.Shownew);
    CheckItem(IDC_MESS_END_IF_INVALID, f.EndEessIfInvalid);
    CheckItem(IDC_MESS_ARCHIVE, f.ArchiveMess);
    for (int id : {IDC_MESS_GROUPS, IDC_MESS_END_IF_INVALID, IDC_MESS_ARCHIVE})
        EnableItem(id, warning || critical);
    if (auto* list = static_cast<CListBox*>(GetDlgItem(IDC_MESS_GROUPS)))
    {
        m_bFilling = TRUE;
        // A PMakerGroup of 5 has bits 0 and 2 set and so selects the rows "1" and "3".
        for (int i = 0; i < list->GetCount() && i < kGroups; ++i)
            list->SetSel(i, (variable->PMakerGroup >> i) & 1);
        m_bFilling = FALSE;
    }
}

BOOL CPmMessPage::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam);
    const int code = HIWORD(wParam);
    auto* variable = dynamic_cast<CPMakerConf*>(m_pObject);
    if (!variable || !GetSafeHwnd())
        return CStationSheetPage::OnCommand(wParam, lParam);
    auto& f = variable->Flags;
    if (code == LBN_SELCHANGE && id == IDC_MESS_GROUPS)
    {
        // A change made while the list is being filled is swallowed here; storing it would
        // overwrite the groups with a half-set selection.
        if (m_bFilling)
            return TRUE;
        auto* list = static_cast<CListBox*>(GetDlgItem(id));
        // The mask is built anew from the whole list, so deselected rows lose their bit: rows 0
        // and 2 give 1 | 4 = 5.
        DWORD groups = 0;
        for (int i = 0; i < list->GetCount() && i < kGroups; ++i)
            if (list->GetSel(i) > 0)
                groups |= 1u << i;
        variable->PMakerGroup = groups;
        Refresh();
        return TRUE;
    }
    if (code != BN_CLICKED)
        return CStationSheetPage::OnCommand(wParam, lParam);
    switch (id)
    {
    case IDC_MESS_WARN_HI:
        f.WarnMessHi = !f.WarnMessHi;
        // Switching a message on also switches its effect on; switching it off leaves the effect
        // as it was, and the user can still clear it separately.
        if (f.WarnMessHi)
            f.EffectOnWarn = 1;
        break;
    case IDC_MESS_WARN_LO:
        f.WarnMessLo = !f.WarnMessLo;
        if (f.WarnMessLo)
            f.EffectOnWarn = 1;
        break;
    case IDC_MESS_WARN_CONFIRM:
        f.ConfirmWarn = !f.ConfirmWarn;
        break;
    case IDC_MESS_WARN_EFFECT:
        f.EffectOnWarn = !f.EffectOnWarn;
        break;
    case IDC_MESS_CRIT_HI:
        f.CritMessHi = !f.CritMessHi;
        if (f.CritMessHi)
            f.EffectOnCrit = 1;
        break;
    case IDC_MESS_CRIT_LO:
        f.CritMessLo = !f.CritMessLo;
        if (f.CritMessLo)
            f.EffectOnCrit = 1;
        break;
    case IDC_MESS_CRIT_CONFIRM:
        f.ConfirmCrit = !f.ConfirmCrit;
        break;
    case IDC_MESS_CRIT_EFFECT:
        f.EffectOnCrit = !f.EffectOnCrit;
        break;
    case IDC_MESS_SHOW_NEW:
        f.Shownew = !f.Shownew;
        break;
    case IDC_MESS_END_IF_INVALID:
        f.EndEessIfInvalid = !f.EndEessIfInvalid;
        break;
    case IDC_MESS_ARCHIVE:
        f.ArchiveMess = !f.ArchiveMess;
        break;
    default:
        // The inverse of the radio button step in Refresh: the third button gives LEVEL1 + 2 -
        // LEVEL1 + 1 = 3, so a click stores 1 to 3 and never 0.
        if (id >= IDC_MESS_WARN_LEVEL1 && id <= IDC_MESS_WARN_LEVEL3)
            f.WarningLevel = static_cast<BYTE>(id - IDC_MESS_WARN_LEVEL1 + 1);
        else if (id >= IDC_MESS_CRIT_LEVEL1 && id <= IDC_MESS_CRIT_LEVEL3)
            f.CriticalLevel = static_cast<BYTE>(id - IDC_MESS_CRIT_LEVEL1 + 1);
        else
            return CStationSheetPage::OnCommand(wParam, lParam);
        break;
    }
    Refresh();
    return TRUE;
}

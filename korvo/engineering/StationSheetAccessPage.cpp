// The variable's access page: the access levels allowed to change the value (one bit each) and
// the switches that keep the value from being changed or ask before a change.
#include "korvo/engineering/StationSheet.h"
#include "korvo/engineering/StationSheetPages.h"
#include "korvo/model/MainFrameState.h"
#include "korvo/model/PMakerConf.h"

#include "lang/ids/Engineering.h"

#include "platform/ui/ControlMessages.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/WindowMessage.h"

namespace
{
// Shows and edits the access rights of the selected variable, working directly on its PassLevel
// and Flags. Refresh carries the variable's state to the controls; OnCommand carries one user
// action back and then runs Refresh, because one switch can enable or grey others. The list is
// filled once, and row i stands for bit i of PassLevel, so the 16 rows fit the WORD in which
// OnCommand collects them. m_bFilling is raised while code changes the list, and OnCommand ignores
// selection notices meanwhile.
constexpr int kAccessLevels = 16;
}

BOOL CPmAcsPage::OnInitDialog()
{
    CStationSheetPage::OnInitDialog();
    auto* list = static_cast<CListBox*>(GetDlgItem(IDC_ACCESS_LEVELS));
    if (list && m_pStationSheet && m_pStationSheet->m_pAccessLevels)
    {
        m_bFilling = TRUE;
        list->ResetContent();
        for (int i = 0; i < kAccessLevels; ++i)
            list->AddString(m_pStationSheet->m_pAccessLevels[i].name);
        m_bFilling = FALSE;
    }
    // Has to follow the filling: Refresh selects rows by index and finds none in an empty list.
    Refresh();
    return TRUE;
}

void CPmAcsPage::Refresh()
{
    CStationSheetPage::Refresh();
    auto* variable = dynamic_cast<CPMakerConf*>(m_pObject);
    if (!GetSafeHwnd() || !variable)
        return;
    // Runs before any flag is read, so the controls show the state it leaves behind.
    variable->MakeConsistent();
    const auto& flags = variable->Flags;
    if (auto* list = static_cast<CListBox*>(GetDlgItem(IDC_ACCESS_LEVELS)))
    {
        m_bFilling = TRUE;
        // A PassLevel of 5 (binary 101) selects rows 0 and 2 and deselects the others.
        for (int i = 0; i < list->GetCount() && i < kAccessLevels; ++i)
            list->SetSel(i, (variable->PassLevel >> i) & 1);
        m_bFilling = FALSE;
    }
    CheckItem(IDC_ACCESS_READONLY, flags.Readonly);
    CheckItem(IDC_ACCESS_DDE_READONLY, flags.DdeReadonly);
    CheckItem(IDC_ACCESS_NOT_ACCESSIBLE, flags.NotAccesible);
    CheckItem(IDC_ACCESS_CONFIRM, flags.Confirm);
    CheckItem(IDC_ACCESS_SCHEDULE, flags.SoftSchedulAllowed);
    // The switches form a chain: Const greys the read-only switch, Readonly greys the next two,
    // and NotAccesible greys confirmation, levels and schedule. Greying leaves the stored flags as
    // they are.
    EnableItem(IDC_ACCESS_READONLY, !flags.Const);
    EnableItem(IDC_ACCESS_DDE_READONLY, !flags.Readonly);
    EnableItem(IDC_ACCESS_NOT_ACCESSIBLE, !flags.Readonly);
    for (int id : {IDC_ACCESS_CONFIRM, IDC_ACCESS_LEVELS, IDC_ACCESS_SCHEDULE})
        EnableItem(id, !flags.NotAccesible);
}

BOOL CPmAcsPage::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam);
    const int code = HIWORD(wParam);
    auto* variable = dynamic_cast<CPMakerConf*>(m_pObject);
    if (!variable || !GetSafeHwnd())
        return CStationSheetPage::OnCommand(wParam, lParam);
    // The buttons invert the stored flag instead of reading the check box; the closing Refresh
    // sets the box from the flag.
    auto& flags = variable->Flags;
    if (id == IDC_ACCESS_LEVELS && code == LBN_SELCHANGE)
    {
        if (m_bFilling)
            return TRUE;
        auto* list = static_cast<CListBox*>(GetDlgItem(id));
        // Built anew from all rows: with rows 0 and 3 selected the result is 1 | 8 = 9. GetSel
        // gives a negative value on error, hence the test for more than 0.
        WORD levels = 0;
        for (int i = 0; i < list->GetCount() && i < kAccessLevels; ++i)
            if (list->GetSel(i) > 0)
                levels = static_cast<WORD>(levels | (1u << i));
        variable->PassLevel = levels;
    }
    else if (code != BN_CLICKED)
        return CStationSheetPage::OnCommand(wParam, lParam);
    else if (id == IDC_ACCESS_READONLY)
        flags.Readonly = !flags.Readonly;
    else if (id == IDC_ACCESS_DDE_READONLY)
        flags.DdeReadonly = !flags.DdeReadonly;
    else if (id == IDC_ACCESS_NOT_ACCESSIBLE)
        flags.NotAccesible = !flags.NotAccesible;
    else if (id == IDC_ACCESS_CONFIRM)
        flags.Confirm = !flags.Confirm;
    else if (id == IDC_ACCESS_SCHEDULE)
        flags.SoftSchedulAllowed = !flags.SoftSchedulAllowed;
    else
        return CStationSheetPage::OnCommand(wParam, lParam);
    Refresh();
    return TRUE;
}

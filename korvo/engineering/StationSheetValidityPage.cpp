// The variable's validity page: the variable that tells validity, the valid range (in the
// value's type or in percent of the physical range), the validity the DDE server gives and the
// uncertain OPC qualities that still count as good.
#include "korvo/engineering/StationSheetPages.h"
#include "korvo/model/PMakerConf.h"
#include "korvo/model/SysDescription.h"

#include "lang/ids/Engineering.h"

#include "platform/ui/ControlMessages.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/WindowMessage.h"

namespace
{
// Shows and edits the validity settings of the variable behind m_pObject, directly in the model
// with no copy in between. Refresh carries the variable's state to the controls and works out
// which of them are enabled; OnCommand takes a control's message, changes the variable and ends in
// Refresh, so that dependent controls follow at once. The quality texts stand in the bit order of
// OPC_Unc_Mask, the first text being bit 0, and m_bFilling marks the time when the page itself
// changes that list.
constexpr const char* kUncertainQualities[] = {"Non specific", "Last usable value", "Sensor not accurate",
                                               "Engineering units exceeded", "Sub-normal"};
constexpr int kQualityCount = static_cast<int>(std::size(kUncertainQualities));
constexpr BYTE kOpcItemType = 127;
constexpr BYTE kDdeItemType = 128;
} // namespace

BOOL CPmValidityPage::OnInitDialog()
{
    CStationSheetPage::OnInitDialog();
    if (auto* list = static_cast<CListBox*>(GetDlgItem(IDC_VALID_OPC_UNCERTAIN)))
    {
        m_bFilling = TRUE;
        list->ResetContent();
        for (const char* quality : kUncertainQualities)
            list->AddString(quality);
        m_bFilling = FALSE;
    }
    // The rows must exist by now: Refresh sets their selection from the mask but adds none.
    Refresh();
    return TRUE;
}

void CPmValidityPage::Refresh()
{
    CStationSheetPage::Refresh();
    auto* variable = dynamic_cast<CPMakerConf*>(m_pObject);
    if (!GetSafeHwnd() || !variable)
        return;
    variable->MakeConsistent();
    const auto& flags = variable->Flags;
    const BOOL text = variable->IsTextType();
    // Percent is ignored for a text type. OnCommand works out the same condition, so that a limit
    // is read back in the unit it was shown in.
    const BOOL percent = flags.ValuesInPercent && !text;
    CheckItem(IDC_VALID_CHECK, flags.CheckValid);
    EnableItem(IDC_VALID_CHECK, !text);
    ShowValue(IDC_VALID_MIN, *variable, variable->ValidMin, percent);
    ShowValue(IDC_VALID_MAX, *variable, variable->ValidMax, percent);
    EnableItem(IDC_VALID_MIN, flags.CheckValid && !text);
    EnableItem(IDC_VALID_MAX, flags.CheckValid && !text);
    const char* validityName = variable->GetText(kValidPMakerName);
    // Either a named validity variable or the range check is enough; with neither, both DDE
    // options are disabled, though their stored flags stay as they are.
    const BOOL validity = (validityName && *validityName) || flags.CheckValid;
    CheckItem(IDC_VALID_DERIVED_DDE, flags.UseDerDdeExtValid);
    EnableItem(IDC_VALID_DERIVED_DDE, validity);
    CheckItem(IDC_VALID_DDE, flags.UseDdeExtValid);
    EnableItem(IDC_VALID_DDE, validity && StationKindOf(*variable) == SysDescription::kDdeServer);
    CheckItem(IDC_VALUES_IN_PERCENT, flags.ValuesInPercent);
    EnableItem(IDC_VALUES_IN_PERCENT, !text && variable->MinEngineer != variable->MaxEngineer);
    if (auto* list = static_cast<CListBox*>(GetDlgItem(IDC_VALID_OPC_UNCERTAIN)))
    {
        m_bFilling = TRUE;
        // Row i mirrors bit i: a mask of 5 (binary 101) selects rows 0 and 2.
        for (int i = 0; i < list->GetCount() && i < kQualityCount; ++i)
            list->SetSel(i, (variable->OPC_Unc_Mask >> i) & 1);
        m_bFilling = FALSE;
        list->EnableWindow(variable->PMakerType == kOpcItemType || variable->PMakerType == kDdeItemType);
    }
}

BOOL CPmValidityPage::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam);
    const int code = HIWORD(wParam);
    auto* variable = dynamic_cast<CPMakerConf*>(m_pObject);
    if (!variable || !GetSafeHwnd())
        return CStationSheetPage::OnCommand(wParam, lParam);
    auto& flags = variable->Flags;
    const BOOL percent = flags.ValuesInPercent && !variable->IsTextType();
    if (code == EN_KILLFOCUS && (id == IDC_VALID_MIN || id == IDC_VALID_MAX))
        ReadValue(id, *variable, id == IDC_VALID_MIN ? variable->ValidMin : variable->ValidMax, percent);
    else if (code == LBN_SELCHANGE && id == IDC_VALID_OPC_UNCERTAIN)
    {
        // While the page sets the rows itself, a mask built here would come from a half-filled
        // list.
        if (m_bFilling)
            return TRUE;
        auto* list = static_cast<CListBox*>(GetDlgItem(id));
        // Built anew from the rows: rows 1 and 3 selected give 2 + 8 = 10. GetSel is tested for
        // more than 0 because it returns a negative value on error.
        BYTE mask = 0;
        for (int i = 0; i < list->GetCount() && i < kQualityCount; ++i)
            if (list->GetSel(i) > 0)
                mask = static_cast<BYTE>(mask | (1u << i));
        variable->OPC_Unc_Mask = mask;
    }
    else if (code != BN_CLICKED)
        return CStationSheetPage::OnCommand(wParam, lParam);
    else if (id == IDC_VALID_CHECK)
        flags.CheckValid = !flags.CheckValid;
    else if (id == IDC_VALID_DERIVED_DDE)
        flags.UseDerDdeExtValid = !flags.UseDerDdeExtValid;
    else if (id == IDC_VALID_DDE)
        flags.UseDdeExtValid = !flags.UseDdeExtValid;
    else if (id == IDC_VALUES_IN_PERCENT)
        flags.ValuesInPercent = !flags.ValuesInPercent;
    else
        return CStationSheetPage::OnCommand(wParam, lParam);
    // Also runs when ReadValue took nothing over, so the field shows the stored limit again.
    Refresh();
    return TRUE;
}

// The variable's archive limits page: the archive dead band (a value, or percent of the span)
// and the traffic check, which limits the records archived in a time.
#include "korvo/engineering/StationSheetPages.h"
#include "korvo/model/PMArchSimple.h"
#include "korvo/model/PMakerConf.h"

#include "lang/ids/Engineering.h"

#include "platform/ui/ControlMessages.h"
#include "platform/ui/WindowMessage.h"

// Shows the archive dead band and the traffic check of the selected variable and writes edits
// straight back to its archive object and Flags. Refresh fetches the archive after MakeConsistent,
// then derives each control from what exists: no archive or a text type leaves the dead band
// blank, and the traffic fields need a complex archive. OnCommand takes over one field or switch
// and ends in Refresh, which redraws everything from the stored state.
void CPmArcLimPage::Refresh()
{
    CStationSheetPage::Refresh();
    auto* variable = dynamic_cast<CPMakerConf*>(m_pObject);
    if (!GetSafeHwnd() || !variable)
        return;
    variable->MakeConsistent();
    const auto& f = variable->Flags;
    const CPMArchSimple* archive = variable->GetArchive();
    const BOOL text = variable->IsTextType();
    // A text variable has no span to take percents of, so the flag counts only for the other
    // types.
    const BOOL percent = f.ValuesInPercent && !text;
    if (archive && !text)
    {
        if (percent)
            ShowFloat(IDC_ARCH_DEAD_BAND, static_cast<float>(variable->SpanToPercent(archive->DeadBandArch)));
        else
            ShowValue(IDC_ARCH_DEAD_BAND, *variable, archive->DeadBandArch, FALSE);
    }
    else
    {
        SetDlgItemText(IDC_ARCH_DEAD_BAND, "");
    }
    EnableItem(IDC_ARCH_DEAD_BAND, archive && !text);
    CheckItem(IDC_VALUES_IN_PERCENT, f.ValuesInPercent);
    // Percent needs a span: with equal engineering limits there is nothing to divide by, so the
    // switch is greyed.
    EnableItem(IDC_VALUES_IN_PERCENT, !text && variable->MinEngineer != variable->MaxEngineer);
    CheckItem(IDC_ARCH_CHECK_TRAFFIC, f.CheckArchTraffic);
    // The traffic check can be switched only while the dead band is not zero, judged by the
    // variable's value type.
    EnableItem(IDC_ARCH_CHECK_TRAFFIC, archive && !archive->DeadBandArch.IsZero(variable->GetValueType()));
    // The cast is valid only because IsSimple has ruled out the simple form. With the check off
    // the pointer stays null even for a complex archive, so the fields below show 0 and are
    // greyed.
    const auto* complex = f.CheckArchTraffic && archive && !archive->IsSimple()
                              ? static_cast<const CPMArchComplex*>(archive)
                              : nullptr;
    ShowLong(IDC_ARCH_CHECK_TIME, complex ? complex->ArchCheckTime : 0);
    ShowLong(IDC_ARCH_CHECK_QUANT, complex ? complex->ArchCheckQuant : 0);
    CheckItem(IDC_ARCH_CHANGE_ONLY_DEAD, f.ChangeOnlyArchDead);
    for (int id : {IDC_ARCH_CHECK_TIME, IDC_ARCH_CHECK_QUANT, IDC_ARCH_CHANGE_ONLY_DEAD})
        EnableItem(id, complex != nullptr);
}

BOOL CPmArcLimPage::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam);
    const int code = HIWORD(wParam);
    auto* variable = dynamic_cast<CPMakerConf*>(m_pObject);
    if (!variable || !GetSafeHwnd())
        return CStationSheetPage::OnCommand(wParam, lParam);
    auto& f = variable->Flags;
    CPMArchSimple* archive = variable->GetArchive();
    // Unlike in Refresh, the traffic flag plays no part here; the pointer only tells whether the
    // time and quantity fields have a place to be stored.
    auto* complex = archive && !archive->IsSimple() ? static_cast<CPMArchComplex*>(archive) : nullptr;
    // Edit fields are taken over when they lose the focus, not at each keystroke.
    if (code == EN_KILLFOCUS)
    {
        if (id == IDC_ARCH_DEAD_BAND && archive && !variable->IsTextType())
        {
            // The stored dead band is a part of the span in both modes; only the display and input
            // are converted. With a span of 200, a dead band of 10 is shown as 5 percent, and an
            // entered 5 is stored as 10 again.
            if (f.ValuesInPercent)
            {
                float percent = static_cast<float>(variable->SpanToPercent(archive->DeadBandArch));
                if (ReadFloat(id, percent))
                    variable->PercentToSpan(percent, archive->DeadBandArch);
            }
            else
            {
                ReadValue(id, *variable, archive->DeadBandArch, FALSE);
            }
        }
        else if (id == IDC_ARCH_CHECK_TIME && complex)
            ReadLong(id, complex->ArchCheckTime);
        else if (id == IDC_ARCH_CHECK_QUANT && complex)
            ReadWord(id, complex->ArchCheckQuant);
        else
            return CStationSheetPage::OnCommand(wParam, lParam);
    }
    else if (code != BN_CLICKED)
        return CStationSheetPage::OnCommand(wParam, lParam);
    else if (id == IDC_VALUES_IN_PERCENT)
        f.ValuesInPercent = !f.ValuesInPercent;
    else if (id == IDC_ARCH_CHECK_TRAFFIC)
        f.CheckArchTraffic = !f.CheckArchTraffic;
    else if (id == IDC_ARCH_CHANGE_ONLY_DEAD)
        f.ChangeOnlyArchDead = !f.ChangeOnlyArchDead;
    else
        return CStationSheetPage::OnCommand(wParam, lParam);
    // Ignored input also ends here, so the field returns to the stored value.
    Refresh();
    return TRUE;
}

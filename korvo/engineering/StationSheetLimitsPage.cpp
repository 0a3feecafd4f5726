// The variable's limits page: the four limits and the input and show ranges, as values or in
// percent of the physical range (the limits measured from the constant when they follow it),
// each limit and input end either a constant or supplied by the variable named beside it.
#include "korvo/engineering/StationSheetPages.h"
#include "korvo/model/PMakerConf.h"

#include "lang/ids/Engineering.h"

#include "platform/ui/ControlMessages.h"
#include "platform/ui/WindowMessage.h"

namespace
{
// Shows and edits a variable's limits and ranges, driven by one table that pairs each edit box
// with the member it holds. Refresh copies the variable into the boxes; OnCommand writes a box
// back when it loses focus, or flips a percent flag on a click, and then calls Refresh again. Both
// pass over boxes that a named variable supplies and all boxes of a text variable, so the two must
// keep the same test.
struct LimitField
{
    int id;
    LongOrFloat CPMakerConf::*field;
    int name;      // the text naming a supplying variable; -1: always a constant
    bool fromBase; // in percent measured from the constant while the limits follow it
};
constexpr LimitField kFields[] = {{IDC_HIHI, &CPMakerConf::HiHi, kHihiName, true},
                                  {IDC_HI, &CPMakerConf::Hi, kHiName, true},
                                  {IDC_LO, &CPMakerConf::Lo, kLoName, true},
                                  {IDC_LOLO, &CPMakerConf::LoLo, kLoloName, true},
                                  {IDC_MAX_INPUT, &CPMakerConf::MaxInput, kMaxInputName, false},
                                  {IDC_MIN_INPUT, &CPMakerConf::MinInput, kMinInputName, false},
                                  {IDC_MAX_SHOW, &CPMakerConf::MaxShow, -1, false},
                                  {IDC_MIN_SHOW, &CPMakerConf::MinShow, -1, false}};

bool IsSupplied(const CPMakerConf& variable, const LimitField& field)
{
    // The sign test comes first because -1 marks a row without a naming text and must not reach
    // GetText.
    return field.name >= 0 && *variable.GetText(field.name) != '\0';
}
} // namespace

void CPmLimPage::Refresh()
{
    CStationSheetPage::Refresh();
    auto* variable = dynamic_cast<CPMakerConf*>(m_pObject);
    if (!GetSafeHwnd() || !variable)
        return;
    // Runs before any flag or limit is read, so the boxes show the variable as this call leaves
    // it.
    variable->MakeConsistent();
    const auto& f = variable->Flags;
    const BOOL percent = f.ValuesInPercent && !variable->IsTextType();
    for (const LimitField& field : kFields)
    {
        const LongOrFloat value = variable->*field.field;
        if (IsSupplied(*variable, field) || variable->IsTextType())
            SetDlgItemText(field.id, "");
        else if (percent)
            ShowFloat(field.id, static_cast<float>(field.fromBase ? variable->ValueToPercentFromBase(value)
                                                                  : variable->ValueToPercent(value)));
        else
            ShowValue(field.id, *variable, value, FALSE);
        // Exactly the boxes left blank above are disabled.
        EnableItem(field.id, !IsSupplied(*variable, field) && !variable->IsTextType());
    }
    CheckItem(IDC_VALUES_IN_PERCENT, f.ValuesInPercent);
    // Percent needs a physical range with some width: with both ends at 50, for example, the
    // choice is disabled.
    EnableItem(IDC_VALUES_IN_PERCENT, variable->MinEngineer != variable->MaxEngineer);
    CheckItem(IDC_BOUNDS_IN_PERCENT, f.BoundsInPercent);
    EnableItem(IDC_BOUNDS_IN_PERCENT, f.ValuesInPercent);
}

BOOL CPmLimPage::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam);
    const int code = HIWORD(wParam);
    auto* variable = dynamic_cast<CPMakerConf*>(m_pObject);
    if (!variable || !GetSafeHwnd())
        return CStationSheetPage::OnCommand(wParam, lParam);
    auto& f = variable->Flags;
    if (code == EN_KILLFOCUS)
    {
        const LimitField* field = nullptr;
        for (const LimitField& candidate : kFields)
            if (candidate.id == id)
                field = &candidate;
        if (!field)
            return CStationSheetPage::OnCommand(wParam, lParam);
        // A supplied or text box was blanked by Refresh, so reading it back would take the blank
        // for a constant.
        if (!IsSupplied(*variable, *field) && !variable->IsTextType())
        {
            LongOrFloat& value = variable->*field->field;
            if (f.ValuesInPercent && field->fromBase)
            {
                // The box starts from the present percentage, and the limit is changed only if
                // ReadFloat succeeds.
                float percent = static_cast<float>(variable->ValueToPercentFromBase(value));
                if (ReadFloat(id, percent))
                    variable->PercentToValueFromBase(percent, value);
            }
            else
            {
                ReadValue(id, *variable, value, f.ValuesInPercent);
            }
        }
    }
    else if (code != BN_CLICKED)
        return CStationSheetPage::OnCommand(wParam, lParam);
    else if (id == IDC_VALUES_IN_PERCENT)
        f.ValuesInPercent = !f.ValuesInPercent;
    else if (id == IDC_BOUNDS_IN_PERCENT)
        f.BoundsInPercent = !f.BoundsInPercent;
    else
        return CStationSheetPage::OnCommand(wParam, lParam);
    // Also runs when nothing was stored, so the box goes back to showing the variable's own value,
    // and a flipped percent flag converts every shown number at once.
    Refresh();
    return TRUE;
}

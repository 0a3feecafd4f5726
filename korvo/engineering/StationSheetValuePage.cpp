// The variable's value page: the constant (also the base of limits kept in percent), whether
// the value is sent to the system and saved, the dead band, the smoothing and, for a variable
// of the running system, its current value.
#include "korvo/engineering/StationSheet.h"
#include "korvo/engineering/StationSheetPages.h"
#include "korvo/model/PMSmooth.h"
#include "korvo/model/PMaker.h"
#include "korvo/model/PMakerConf.h"

#include "lang/ids/Engineering.h"

#include "platform/ui/ControlMessages.h"
#include "platform/ui/WindowMessage.h"

#include <cmath>

namespace
{
// Shows and edits a variable's constant, transfer flags, dead band, smoothing and running value.
// OnCommand stores an edit field when it loses the focus and flips a flag or changes the smoothing
// type on a click, then calls Refresh, which rebuilds the whole page from the variable. The two
// larger stores have their own methods: StoreConstant, which may have to move the limits along
// with the constant, and StoreRunTimeValue, which also restarts the smoothing. A text variable
// takes a separate path in both, since it has neither percentages nor smoothing here.
constexpr BYTE kSmoothNone = 1;
constexpr BYTE kSmoothAverage = 2;
constexpr BYTE kSmoothFilter = 3;

// Ties a limit's value to the index of the text that StoreConstant looks up to decide whether that
// value may be recomputed.
struct Limit
{
    LongOrFloat CPMakerConf::*field;
    int name;
};
constexpr Limit kLimits[] = {{&CPMakerConf::HiHi, kHihiName},
                             {&CPMakerConf::Hi, kHiName},
                             {&CPMakerConf::Lo, kLoName},
                             {&CPMakerConf::LoLo, kLoloName}};

// The object kind vouches for the static_cast: a kind above kKindPMakerConf is taken to be a
// CPMaker. For any other variable the result is null, which callers must test.
CPMaker* RunTimeVariable(CPMakerConf* variable)
{
    return variable->GetObjectKind() > kKindPMakerConf ? static_cast<CPMaker*>(variable) : nullptr;
}
} // namespace

void CPmValPage::StoreConstant(CPMakerConf& variable)
{
    if (variable.IsTextType())
    {
        // Without the Const flag a text constant is not taken over; Refresh disables the field
        // under the same condition.
        if (!variable.Flags.Const)
            return;
        CString text;
        GetDlgItemText(IDC_PM_CONSTANT, text);
        variable.Sconst = text;
        variable.Lconst = LongOrFloat();
        return;
    }
    // Read into a copy, because the old constant must stay in the variable until the limits have
    // been turned into percentages of it. Input that cannot be read leaves the constant and the
    // limits untouched.
    LongOrFloat constant = variable.Lconst;
    if (!ReadValue(IDC_PM_CONSTANT, variable, constant, FALSE))
        return;
    if (!variable.Flags.ValuesInPercent)
    {
        variable.Lconst = constant;
        return;
    }
    // The limits keep their percentages; measured from the constant they move with it.
    float percent[std::size(kLimits)] = {};
    // Must run before Lconst is replaced: the conversion measures from the constant held in the
    // variable. Taken afterwards, the percentages would already refer to the new base, and the
    // limits would stay where they were instead of moving.
    for (size_t i = 0; i < std::size(kLimits); ++i)
        percent[i] = static_cast<float>(variable.ValueToPercentFromBase(variable.*kLimits[i].field));
    variable.Lconst = constant;
    // A limit whose text is not empty keeps its stored value; the others are recomputed from the
    // new constant. percent[i] and kLimits[i] share their index, so both loops have to run over
    // the same table.
    for (size_t i = 0; i < std::size(kLimits); ++i)
        if (*variable.GetText(kLimits[i].name) == '\0')
            variable.PercentToValueFromBase(percent[i], variable.*kLimits[i].field);
}

void CPmValPage::StoreRunTimeValue(CPMakerConf& variable)
{
    CPMaker* running = RunTimeVariable(&variable);
    if (!running)
        return;
    if (running->IsTextType())
    {
        CString text;
        GetDlgItemText(IDC_PM_RUN_VALUE, text);
        running->SetValueText(text);
    }
    else if (running->IsFloatType())
    {
        float value = running->GetFloat();
        if (!ReadFloat(IDC_PM_RUN_VALUE, value))
            return;
        running->SetFloat(value);
    }
    else
    {
        LONG value = running->GetLong();
        if (!ReadLong(IDC_PM_RUN_VALUE, value))
            return;
        running->SetLong(value);
    }
    // The smoothing starts again from the value just set.
    if (CPMSmooth* smooth = running->GetSmooth(); smooth && !running->IsTextType())
    {
        // Read back from the variable instead of using the typed number, so one path serves the
        // float and the whole-number types. A NaN or an infinity would carry on into later
        // smoothed values, so 0 is taken in its place.
        const double value = running->DecodeRawValue();
        smooth->m_output = std::isfinite(value) ? static_cast<float>(value) : 0.0f;
        smooth->m_weightedSum = 0.0;
        smooth->m_weight = 0;
        smooth->m_windowEnd = 0;
    }
}

void CPmValPage::Refresh()
{
    CStationSheetPage::Refresh();
    auto* variable = dynamic_cast<CPMakerConf*>(m_pObject);
    if (!GetSafeHwnd() || !variable)
        return;
    variable->MakeConsistent();
    const auto& f = variable->Flags;
    const BOOL text = variable->IsTextType();
    const BOOL percent = f.ValuesInPercent && !text;
    // With equal ends the physical range has no width to take percent of, so the percent switch is
    // disabled.
    const BOOL range = variable->MinEngineer != variable->MaxEngineer;
    if (text)
        SetDlgItemText(IDC_PM_CONSTANT, variable->Sconst);
    else
        ShowValue(IDC_PM_CONSTANT, *variable, variable->Lconst, FALSE);
    EnableItem(IDC_PM_CONSTANT, !text || f.Const);
    CheckItem(IDC_PM_CONST, f.Const);
    CheckItem(IDC_PM_SEND_TO_SYS, f.SendToSys);
    EnableItem(IDC_PM_SEND_TO_SYS, !f.Const && !f.Readonly);
    CheckItem(IDC_PM_AUTOSAVE, f.Autosave);
    EnableItem(IDC_PM_AUTOSAVE, f.SendToSys);

    // In percent mode the dead band is a share of the span, not a distance from the constant as
    // the limits are, hence SpanToPercent here and PercentToSpan in OnCommand.
    if (text)
        SetDlgItemText(IDC_PM_DEAD_BAND, "");
    else if (percent)
        ShowFloat(IDC_PM_DEAD_BAND, static_cast<float>(variable->SpanToPercent(variable->DeadBand)));
    else
        ShowValue(IDC_PM_DEAD_BAND, *variable, variable->DeadBand, FALSE);
    EnableItem(IDC_PM_DEAD_BAND, !text);
    CheckItem(IDC_VALUES_IN_PERCENT, f.ValuesInPercent);
    EnableItem(IDC_VALUES_IN_PERCENT, range && !text);

    // A smoothing type other than average or filter is shown as none, so one button is checked
    // whatever the variable holds.
    CheckRadioButton(IDC_PM_SMOOTH_NONE, IDC_PM_SMOOTH_FILTER,
                     f.SmoothType == kSmoothAverage  ? IDC_PM_SMOOTH_AVERAGE
                     : f.SmoothType == kSmoothFilter ? IDC_PM_SMOOTH_FILTER
                                                     : IDC_PM_SMOOTH_NONE);
    for (int id : {IDC_PM_SMOOTH_NONE, IDC_PM_SMOOTH_AVERAGE, IDC_PM_SMOOTH_FILTER})
        EnableItem(id, !text);
    // The smoothing object may be null. Both groups of fields then stay hidden, even if the radio
    // button shows average or filter, and the reads further down are skipped.
    const CPMSmooth* smooth = variable->GetSmooth();
    const BOOL average = f.SmoothType == kSmoothAverage && smooth;
    const BOOL filter = f.SmoothType == kSmoothFilter && smooth;
    for (int id : {IDC_PM_AVERAGE_PERIOD, IDC_PM_AVERAGE_LABEL, IDC_PM_AVERAGE_UNIT})
        ShowItem(id, average);
    for (int id : {IDC_PM_FILTER_TIME, IDC_PM_FILTER_LABEL, IDC_PM_FILTER_UNIT})
        ShowItem(id, filter);
    if (average)
        ShowLong(IDC_PM_AVERAGE_PERIOD, smooth->GetAverragePer());
    if (filter)
        ShowFloat(IDC_PM_FILTER_TIME, smooth->GetTimeFiltr());

    // A variable that is only configured has no current value: the field is emptied and disabled.
    CPMaker* running = RunTimeVariable(variable);
    if (!running)
        SetDlgItemText(IDC_PM_RUN_VALUE, "");
    else if (text)
        SetDlgItemText(IDC_PM_RUN_VALUE, running->GetValueText());
    else if (running->IsFloatType())
        ShowFloat(IDC_PM_RUN_VALUE, running->GetFloat());
    else
        ShowLong(IDC_PM_RUN_VALUE, running->GetLong());
    EnableItem(IDC_PM_RUN_VALUE, running != nullptr);
}

BOOL CPmValPage::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam);
    const int code = HIWORD(wParam);
    auto* variable = dynamic_cast<CPMakerConf*>(m_pObject);
    if (!variable || !GetSafeHwnd())
        return CStationSheetPage::OnCommand(wParam, lParam);
    auto& f = variable->Flags;
    CPMSmooth* smooth = variable->GetSmooth();
    if (code == EN_KILLFOCUS)
    {
        switch (id)
        {
        case IDC_PM_CONSTANT:
            StoreConstant(*variable);
            break;
        case IDC_PM_DEAD_BAND:
            if (variable->IsTextType())
                break;
            if (f.ValuesInPercent)
            {
                // Starts from the stored dead band as percent, and the variable is written only if
                // ReadFloat succeeds.
                float percent = static_cast<float>(variable->SpanToPercent(variable->DeadBand));
                if (ReadFloat(id, percent))
                    variable->PercentToSpan(percent, variable->DeadBand);
            }
            else
            {
                ReadValue(id, *variable, variable->DeadBand, FALSE);
            }
            break;
        case IDC_PM_AVERAGE_PERIOD:
            if (smooth && f.SmoothType == kSmoothAverage)
            {
                LONG period = smooth->GetAverragePer();
                if (ReadLong(id, period))
                {
                    // A period below 1 switches the smoothing off: typing 0 sets kSmoothNone and
                    // leaves the period in the smoothing object as it was.
                    if (period < 1)
                        f.SmoothType = kSmoothNone;
                    else
                        smooth->SetAverragePer(period);
                }
            }
            break;
        case IDC_PM_FILTER_TIME:
            if (smooth && f.SmoothType == kSmoothFilter)
            {
                float time = smooth->GetTimeFiltr();
                if (ReadFloat(id, time))
                {
                    // Written as a negation so that a NaN, which fails every comparison, also
                    // switches the smoothing off, just as 0 and negative times do.
                    if (!(time > 0.0f))
                        f.SmoothType = kSmoothNone;
                    else
                        smooth->SetTimeFiltr(time);
                }
            }
            break;
        case IDC_PM_RUN_VALUE:
            StoreRunTimeValue(*variable);
            break;
        default:
            return CStationSheetPage::OnCommand(wParam, lParam);
        }
    }
    else if (code != BN_CLICKED)
        return CStationSheetPage::OnCommand(wParam, lParam);
    else
    {
        switch (id)
        {
        case IDC_PM_CONST:
            // The flag is flipped without asking the check box; Refresh then sets the box from the
            // flag, so the two cannot drift apart.
            f.Const = !f.Const;
            break;
        case IDC_PM_SEND_TO_SYS:
            f.SendToSys = !f.SendToSys;
            break;
        case IDC_PM_AUTOSAVE:
            f.Autosave = !f.Autosave;
            break;
        case IDC_VALUES_IN_PERCENT:
            f.ValuesInPercent = !f.ValuesInPercent;
            break;
        case IDC_PM_SMOOTH_NONE:
            f.SmoothType = kSmoothNone;
            break;
        case IDC_PM_SMOOTH_AVERAGE:
            // From the filter: its time constant, cut to a whole number, becomes the period.
            if (f.SmoothType == kSmoothFilter && smooth)
                smooth->SetAverragePer(static_cast<LONG>(std::trunc(smooth->GetTimeFiltr())));
            // Set after the transfer, which depends on the previous type: clicking the average
            // button again copies nothing and keeps the period.
            f.SmoothType = kSmoothAverage;
            break;
        case IDC_PM_SMOOTH_FILTER:
            // The way back from average to filter. The fraction is not recovered: a time of 2.7
            // was handed over as period 2 and comes back as 2.0.
            if (f.SmoothType == kSmoothAverage && smooth)
                smooth->SetTimeFiltr(static_cast<float>(smooth->GetAverragePer()));
            f.SmoothType = kSmoothFilter;
            break;
        default:
            return CStationSheetPage::OnCommand(wParam, lParam);
        }
    }
    // Runs even if a field could not be read, and so replaces the rejected entry with the stored
    // value.
    Refresh();
    return TRUE;
}

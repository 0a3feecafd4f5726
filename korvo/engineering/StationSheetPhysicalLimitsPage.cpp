// The variable's physical limits page: the physical range, the units and the conversion of
// raw values (none, gain and offset, or by the raw values of the range ends with an optional
// additional factor), and whether values are fitted into the range.
#include "korvo/engineering/StationSheetPages.h"
#include "korvo/model/PMArchSimple.h"
#include "korvo/model/PMakerConf.h"

#include "lang/ids/Engineering.h"

#include "platform/ui/ControlMessages.h"
#include "platform/ui/WindowMessage.h"

#include <vector>

namespace
{
// Edits a variable's physical range and raw-value scaling while keeping the values that depend on
// them in step. Refresh makes the variable consistent and derives the texts, marks and enabled
// states of the controls from it. OnCommand turns an edit or click into a change of the variable
// and then refreshes, so cut or refused input gives way to what is stored. A new range goes
// through ChangeRange, which measures the dependent values against the old range before converting
// them to the new one.
constexpr BYTE kInternalType = 129;

struct Text
{
    int id;
    int index;
};
constexpr Text kTexts[] = {{IDC_PM_PHYSICAL_UNIT, kPhysicalUnit},
                           {IDC_PM_MEASURE_UNIT, kMeasureUnit},
                           {IDC_PM_COMP_UNIT, kCompUnit}};

// Both flags are needed, because choosing no conversion clears Compute alone and can leave
// ComputeByRanges set.
BOOL ByRanges(const CPMakerConf& variable)
{
    return variable.Flags.Compute && variable.Flags.ComputeByRanges;
}
} // namespace

// Works in three steps: measure against the old range, set the new range, convert back. With
// values in percent, a MaxShow of 80 in the range 0 to 200 is 40 percent and becomes 160 when the
// range grows to 0 to 400.
void CPmFysLimPage::ChangeRange(CPMakerConf& variable, LongOrFloat minimum, LongOrFloat maximum)
{
    LongOrFloat rawMax;
    LongOrFloat rawMin;
    const BOOL byRanges = ByRanges(variable);
    // The raw ends have to be read while the old range is still in place, as SetScaling needs them
    // again at the end.
    if (byRanges)
    {
        variable.GetRawMax(rawMax);
        variable.GetRawMin(rawMin);
    }
    // The values kept in percent, each with its percentage of the old range.
    enum class Measure
    {
        FromBase,
        OfRange,
        OfSpan
    };
    struct Kept
    {
        // Points into the variable or its archive, so the result is written straight back to where
        // the value came from.
        LongOrFloat* field;
        Measure measure;
        float percent;
    };
    std::vector<Kept> kept;
    // A range with equal ends gives no percentages; the values then keep their absolute numbers.
    if (variable.Flags.ValuesInPercent && variable.MinEngineer != variable.MaxEngineer)
    {
        // A name index of -1 marks a value that no other variable can supply, so it is kept
        // without a test.
        auto keep = [&](LongOrFloat& field, Measure measure, int name = -1) {
            if (name >= 0 && *variable.GetText(name) != '\0')
                return; // supplied by another variable
            const double percent = measure == Measure::FromBase  ? variable.ValueToPercentFromBase(field)
                                   : measure == Measure::OfRange ? variable.ValueToPercent(field)
                                                                 : variable.SpanToPercent(field);
            kept.push_back({&field, measure, static_cast<float>(percent)});
        };
        keep(variable.HiHi, Measure::FromBase, kHihiName);
        keep(variable.Hi, Measure::FromBase, kHiName);
        keep(variable.Lo, Measure::FromBase, kLoName);
        keep(variable.LoLo, Measure::FromBase, kLoloName);
        keep(variable.MinInput, Measure::OfRange, kMinInputName);
        keep(variable.MaxInput, Measure::OfRange, kMaxInputName);
        keep(variable.MinShow, Measure::OfRange);
        keep(variable.MaxShow, Measure::OfRange);
        keep(variable.ValidMin, Measure::OfRange);
        keep(variable.ValidMax, Measure::OfRange);
        // Dead bands are widths, not positions in the range, and so use the span conversions.
        keep(variable.DeadBand, Measure::OfSpan);
        if (CPMArchSimple* archive = variable.GetArchive())
            keep(archive->DeadBandArch, Measure::OfSpan);
    }
    // From here on the conversions work with the new range, so all percentages must have been
    // taken by now.
    variable.MinEngineer = minimum;
    variable.MaxEngineer = maximum;
    for (const Kept& value : kept)
    {
        if (value.measure == Measure::FromBase)
            variable.PercentToValueFromBase(value.percent, *value.field);
        else if (value.measure == Measure::OfRange)
            variable.PercentToValue(value.percent, *value.field);
        else
            variable.PercentToSpan(value.percent, *value.field);
    }
    // Comes last because the scaling has to be built for the new range. Gain and offset entered
    // directly are left as they are.
    if (byRanges)
        variable.SetScaling(rawMax, rawMin, variable.CompAditional, variable.Flags.AdditionalMuldiv);
}

// Replaces the raw ends and keeps the factor and its direction. The maximum comes first here,
// unlike in ChangeRange, and both have the same type, so the compiler does not notice a swap.
void CPmFysLimPage::ApplyScaling(CPMakerConf& variable, LongOrFloat rawMax, LongOrFloat rawMin)
{
    variable.SetScaling(rawMax, rawMin, variable.CompAditional, variable.Flags.AdditionalMuldiv);
}

void CPmFysLimPage::Refresh()
{
    CStationSheetPage::Refresh();
    auto* variable = dynamic_cast<CPMakerConf*>(m_pObject);
    if (!GetSafeHwnd() || !variable)
        return;
    // Has to run before the controls are filled, so that they show the corrected state. The
    // reference f reads the live flags.
    variable->MakeConsistent();
    const auto& f = variable->Flags;
    const BOOL range = variable->MinEngineer != variable->MaxEngineer;
    ShowValue(IDC_PM_MIN_ENGINEER, *variable, variable->MinEngineer, FALSE);
    ShowValue(IDC_PM_MAX_ENGINEER, *variable, variable->MaxEngineer, FALSE);
    for (const Text& text : kTexts)
        SetDlgItemText(text.id, variable->GetText(text.index));

    // An internal variable cannot have its conversion changed here, but the buttons still show the
    // stored choice.
    const BOOL internal = variable->PMakerType == kInternalType;
    const BOOL gain = f.Compute && !f.ComputeByRanges;
    const BOOL byRanges = ByRanges(*variable);
    CheckRadioButton(IDC_PM_COMPUTE_NONE, IDC_PM_COMPUTE_RANGES,
                     byRanges ? IDC_PM_COMPUTE_RANGES
                     : gain   ? IDC_PM_COMPUTE_GAIN
                              : IDC_PM_COMPUTE_NONE);
    EnableItem(IDC_PM_COMPUTE_NONE, !internal);
    EnableItem(IDC_PM_COMPUTE_GAIN, !internal);
    // Scaling by ranges needs two different range ends, so it cannot be chosen while they are
    // equal.
    EnableItem(IDC_PM_COMPUTE_RANGES, !internal && range);

    ShowFloat(IDC_PM_COMPK, variable->Compk);
    ShowFloat(IDC_PM_COMPQ, variable->Compq);
    EnableItem(IDC_PM_COMPK, gain);
    EnableItem(IDC_PM_COMPQ, gain);

    LongOrFloat raw;
    variable->GetRawMax(raw);
    ShowValue(IDC_PM_RAW_MAX, *variable, raw, FALSE);
    variable->GetRawMin(raw);
    ShowValue(IDC_PM_RAW_MIN, *variable, raw, FALSE);
    EnableItem(IDC_PM_RAW_MAX, byRanges && range);
    EnableItem(IDC_PM_RAW_MIN, byRanges && range);

    ShowItem(IDC_PM_NO_FACTOR, byRanges);
    // The box says the opposite of the flag: it is checked when no additional factor is used.
    CheckItem(IDC_PM_NO_FACTOR, !f.AditionalCompute);
    const BOOL factor = byRanges && f.AditionalCompute;
    for (int id : {IDC_PM_FACTOR, IDC_PM_COMP_UNIT, IDC_PM_FACTOR_LABEL, IDC_PM_FACTOR_DIVIDES,
                   IDC_PM_FACTOR_MULTIPLIES})
        ShowItem(id, factor);
    ShowFloat(IDC_PM_FACTOR, variable->CompAditional);
    CheckRadioButton(IDC_PM_FACTOR_DIVIDES, IDC_PM_FACTOR_MULTIPLIES,
                     f.AdditionalMuldiv ? IDC_PM_FACTOR_MULTIPLIES : IDC_PM_FACTOR_DIVIDES);

    CheckItem(IDC_PM_FIT_HI, f.FitValueHi);
    CheckItem(IDC_PM_FIT_LO, f.FitValueLo);
    EnableItem(IDC_PM_FIT_HI, range);
    EnableItem(IDC_PM_FIT_LO, range);
}

BOOL CPmFysLimPage::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam);
    const int code = HIWORD(wParam);
    auto* variable = dynamic_cast<CPMakerConf*>(m_pObject);
    if (!variable || !GetSafeHwnd())
        return CStationSheetPage::OnCommand(wParam, lParam);
    auto& f = variable->Flags;
    const int type = variable->GetValueType();
    // Read before any change, because the raw ends and factor cases below hand them to SetScaling,
    // where an end that was not edited must keep its value.
    LongOrFloat rawMax;
    LongOrFloat rawMin;
    variable->GetRawMax(rawMax);
    variable->GetRawMin(rawMin);

    if (code == EN_KILLFOCUS)
    {
        switch (id)
        {
        case IDC_PM_MIN_ENGINEER:
        case IDC_PM_MAX_ENGINEER: {
            LongOrFloat minimum = variable->MinEngineer;
            LongOrFloat maximum = variable->MaxEngineer;
            if (id == IDC_PM_MIN_ENGINEER)
            {
                if (!ReadValue(id, *variable, minimum, FALSE))
                    break;
                // An end typed beyond the other one is cut to it: a minimum of 120 with a maximum
                // of 100 becomes 100, which leaves an empty range. AsDouble is given the value
                // type because the comparison has to know whether a long or a float is held.
                if (minimum.AsDouble(type) > maximum.AsDouble(type))
                    minimum = maximum;
            }
            else
            {
                if (!ReadValue(id, *variable, maximum, FALSE))
                    break;
                if (maximum.AsDouble(type) < minimum.AsDouble(type))
                    maximum = minimum;
            }
            ChangeRange(*variable, minimum, maximum);
            break;
        }
        case IDC_PM_COMPK:
            // Outside gain and offset the field is disabled, and a message for it changes nothing.
            if (f.Compute && !f.ComputeByRanges)
                ReadFloat(id, variable->Compk);
            break;
        case IDC_PM_COMPQ:
            if (f.Compute && !f.ComputeByRanges)
                ReadFloat(id, variable->Compq);
            break;
        case IDC_PM_RAW_MAX:
        case IDC_PM_RAW_MIN:
            // The edited end is read into rawMax or rawMin, and the other still holds the stored
            // one. Bad text leaves the scaling alone.
            if (ByRanges(*variable) && variable->MinEngineer != variable->MaxEngineer &&
                ReadValue(id, *variable, id == IDC_PM_RAW_MAX ? rawMax : rawMin, FALSE))
                ApplyScaling(*variable, rawMax, rawMin);
            break;
        case IDC_PM_FACTOR:
            if (ByRanges(*variable) && f.AditionalCompute)
            {
                float factor = variable->CompAditional;
                if (ReadFloat(id, factor))
                    variable->SetScaling(rawMax, rawMin, factor, f.AdditionalMuldiv);
            }
            break;
        default: {
            // Unit texts are stored as typed, without a check. An id that is not in the table goes
            // to the base class.
            for (const Text& text : kTexts)
                if (text.id == id)
                {
                    CString value;
                    GetDlgItemText(id, value);
                    variable->SetText(text.index, value);
                    Refresh();
                    return TRUE;
                }
            return CStationSheetPage::OnCommand(wParam, lParam);
        }
        }
    }
    else if (code != BN_CLICKED)
        return CStationSheetPage::OnCommand(wParam, lParam);
    else
    {
        switch (id)
        {
        case IDC_PM_COMPUTE_NONE:
            // ComputeByRanges, Compk and Compq are not touched here.
            f.Compute = 0;
            break;
        case IDC_PM_COMPUTE_GAIN:
            f.Compute = 1;
            f.ComputeByRanges = 0;
            break;
        case IDC_PM_COMPUTE_RANGES:
            f.Compute = 1;
            f.ComputeByRanges = 1;
            break;
        case IDC_PM_NO_FACTOR:
            if (f.AditionalCompute)
            {
                // Back to the plain range scaling: factor 1, dividing, no unit of its own.
                f.AditionalCompute = 0;
                // Passing on the raw ends read at entry keeps them the same when the factor goes.
                variable->SetScaling(rawMax, rawMin, 1.0f, FALSE);
                variable->CompAditional = 1.0f;
                f.AdditionalMuldiv = 0;
                variable->SetText(kCompUnit, "");
            }
            else
            {
                // Sets only the flag; the scaling is rebuilt when a factor is entered or the
                // direction is changed.
                f.AditionalCompute = 1;
            }
            break;
        case IDC_PM_FACTOR_DIVIDES:
        case IDC_PM_FACTOR_MULTIPLIES: {
            const BOOL multiply = id == IDC_PM_FACTOR_MULTIPLIES;
            // Clicking the direction already in force does nothing.
            if (ByRanges(*variable) && f.AditionalCompute && multiply != BOOL(f.AdditionalMuldiv))
                variable->SetScaling(rawMax, rawMin, variable->CompAditional, multiply);
            break;
        }
        case IDC_PM_FIT_HI:
            // The stored flag is flipped without asking the control; the Refresh below sets the
            // check mark to match.
            f.FitValueHi = !f.FitValueHi;
            break;
        case IDC_PM_FIT_LO:
            f.FitValueLo = !f.FitValueLo;
            break;
        default:
            return CStationSheetPage::OnCommand(wParam, lParam);
        }
    }
    // Also reached after refused input, when the controls are filled again from the unchanged
    // variable.
    Refresh();
    return TRUE;
}

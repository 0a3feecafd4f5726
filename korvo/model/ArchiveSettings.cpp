// The archive settings' defaults and ranges.
#include "korvo/model/ArchiveSettings.h"

#include <algorithm>

namespace
{
// Reports whether the value moved, so that Clamp can gather the results of its fields.
template <class T> BOOL ClampInto(T& value, T low, T high)
{
    const T clamped = std::clamp(value, low, high);
    if (clamped == value)
        return FALSE;
    value = clamped;
    return TRUE;
}
} // namespace

// Starts the list with one name, so a fresh set of settings already has a value table in use.
ArchiveSettings::ArchiveSettings()
{
    ValueTables.Add("ARCHIVE");
}

BOOL ArchiveSettings::Clamp()
{
    // The results are joined with |=, which does not short-circuit: every field is brought into
    // range even after an earlier one changed. A retry interval of 10 becomes 30, for example.
    BOOL changed = FALSE;
    changed |= ClampInto<DWORD>(ArchiveStore, kFileStore, kServerStore);
    changed |= ClampInto<LONG>(ComputerId, 0, INT32_MAX);
    changed |= ClampInto<DWORD>(KeyByName, 0, 1);
    changed |= ClampInto<DWORD>(TimestampTime, 0, 1);
    changed |= ClampInto<WORD>(ValuesPerTransaction, kMinPerTransaction, kMaxPerTransaction);
    changed |= ClampInto<WORD>(AsyncValuesPerTransaction, kMinPerTransaction, kMaxPerTransaction);
    changed |= ClampInto<WORD>(RetryInterval, kMinRetryInterval, kMaxRetryInterval);
    if (ValueTables.GetSize() == 0)
    {
        ValueTables.Add("ARCHIVE");
        changed = TRUE;
    }
    else if (ValueTables.GetSize() > kMaxValueTables)
    {
        ValueTables.SetSize(kMaxValueTables);
        changed = TRUE;
    }
    return changed;
}

int ArchiveSettings::GetValueTableCount() const
{
    // Without wide tables further names are ignored, not removed. With them the limit applies here
    // too, so a list of 300 names counts as 255 even before Clamp has shortened it.
    if (!WideValueTables)
        return ValueTables.GetSize() > 0 ? 1 : 0;
    return std::min<int>(ValueTables.GetSize(), kMaxValueTables);
}

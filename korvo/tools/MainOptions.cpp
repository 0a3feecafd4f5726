/*
 * Brings option values into their permitted ranges before they are stored, and keeps related pairs
 * in order when one of them changes. The setters report no failure: a value out of range is
 * clamped or ignored. ParseInteger turns typed text into a number and leaves the option's own
 * range to its caller.
 */
#include "korvo/tools/detail/MainOptions.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

CMainOptions::CMainOptions()
{
    for (int i = 0; i < kGroupCount; ++i)
        groupNames[static_cast<size_t>(i)].Format("%d", i + 1);
}

// After a call entry 0 is not below entry 1, because the entry not being set is dragged along.
// From 100 and 50, setting entry 0 to 30 gives 30 and 30; setting entry 1 to 200 instead gives 200
// and 200.
void CMainOptions::SetDiskThreshold(int index, LONG megabytes)
{
    if (index < 0 || index >= kDiskThresholdCount)
        return;
    const LONG value = std::clamp<LONG>(megabytes, 1, 1000);
    diskThresholds[static_cast<size_t>(index)] = value;
    if (index == 0 && diskThresholds[1] > value)
        diskThresholds[1] = value;
    if (index == 1 && diskThresholds[0] < value)
        diskThresholds[0] = value;
}

void CMainOptions::SetDataFileMinutes(LONG minutes)
{
    dataFilePeriod = std::clamp<LONG>(minutes, 0, 1440) * 60;
}

void CMainOptions::SetKeptDays(LONG days)
{
    if (days < 0)
        return; // unsigned: a sign does not parse
    keptDays = std::max<LONG>(days, 1);
}

void CMainOptions::SetMaxPageWindows(LONG count)
{
    maxPageWindows = std::clamp<LONG>(count, 1, 8);
}

void CMainOptions::SetReminderPeriod(LONG seconds)
{
    reminderPeriod = std::clamp<LONG>(seconds, 1, 3600);
}

void CMainOptions::SetNormalLimit(LONG count)
{
    normalLimit = std::clamp<LONG>(count, 1, hardLimit);
}

// To raise both limits past the present hard limit, set the hard one first, since SetNormalLimit
// stops at it.
void CMainOptions::SetHardLimit(LONG count)
{
    hardLimit = std::clamp<LONG>(count, normalLimit, 10000);
}

void CMainOptions::SetSoundsOn(BOOL on)
{
    // Bit 0 is the main switch. Switching off also clears the reminder bits, so 9 becomes 0, and
    // switching on again gives 1.
    sounds = on ? static_cast<WORD>(sounds | 1) : 0;
}

void CMainOptions::ToggleReminder(int bit)
{
    if (bit < 1 || bit > 4 || !(sounds & 1))
        return;
    sounds = static_cast<WORD>(sounds ^ (1u << bit));
}

void CMainOptions::SetOpcSinkErrors(LONG count)
{
    opcSinkErrors = std::max<LONG>(count, 0);
}

void CMainOptions::SetMaxLogFile(LONG bytes)
{
    maxLogFile = std::clamp<LONG>(bytes, 1000, 10000000);
    normLogFile = std::min(normLogFile, maxLogFile);
}

void CMainOptions::SetNormLogFile(LONG bytes)
{
    normLogFile = std::clamp<LONG>(bytes, 1000, maxLogFile);
}

void CMainOptions::SetAutoReportName(const CString& name)
{
    autoReportName = name.GetLength() > kReportNameLength ? name.Left(kReportNameLength) : name;
}

void CMainOptions::SetFreeFileChoice(LONG value)
{
    freeFileChoice = value ? 1 : 0;
    if (freeFileChoice)
        autoDataFileNames = FALSE;
}

BOOL CMainOptions::ParseInteger(const CString& text, LONG& value)
{
    const char* begin = text.GetString();
    while (*begin == ' ' || *begin == '\t')
        ++begin;
    if (*begin == '\0')
        return FALSE;
    char* end = nullptr;
    // strtoll sets errno only on failure, so an ERANGE left from earlier would reject a good
    // number.
    errno = 0;
    const long long parsed = std::strtoll(begin, &end, 10);
    if (end == begin || errno == ERANGE)
        return FALSE;
    while (*end == ' ' || *end == '\t')
        ++end;
    if (*end != '\0' || parsed < INT32_MIN || parsed > INT32_MAX)
        return FALSE;
    value = static_cast<LONG>(parsed);
    return TRUE;
}

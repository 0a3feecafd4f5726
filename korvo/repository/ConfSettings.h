// The project's archive settings and script options as numbered settings 900 to 947 of the
// project database. Whole numbers and texts; a setting at 0 or empty has no row (930 and 931
// always have one), so a missing number reads as its default. 904 (a password) is never
// written and never read: the password lives in the credentials file.
#pragma once

#include "korvo/repository/PropertyNumbers.h"

struct ArchiveSettings;

constexpr int kConfScriptOptionCount = 6;

std::vector<ConfPropRow> SettingsToStore(const ArchiveSettings& settings, const DWORD (&scriptOptions)[6]);
// Numbers this program does not use are ignored; a number whose field cannot take the row's
// value (a text where a number belongs, a number out of its field's range) fails.
BOOL ApplySettings(ArchiveSettings& settings, DWORD (&scriptOptions)[6],
                   const std::vector<ConfPropRow>& rows);

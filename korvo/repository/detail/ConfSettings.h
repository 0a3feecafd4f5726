// The project's archive settings and script options as numbered settings 900 to 947 of the
// project database. Whole numbers and texts; a setting at 0 or empty has no row (930 and 931
// always have one), so a missing number reads as its default. 904 (the archive database's
// password) is never written: the password lives in the credentials file. One a version still
// stores is read for the credentials file.
#pragma once

#include "korvo/repository/detail/PropertyNumbers.h"

struct ArchiveSettings;

constexpr int kConfScriptOptionCount = 6;

std::vector<ConfPropRow> SettingsToStore(const ArchiveSettings& settings, const DWORD (&scriptOptions)[6]);
// Numbers this program does not use are ignored; a number whose field cannot take the row's
// value (a text where a number belongs, a number out of its field's range) fails.
// The archive password of a stored setting 904: four letters seed the run-time library's
// generator, then each pair of letters is a byte masked with it. Shorter than four letters:
// empty.
CString UnscrambleArchivePassword(const CString& stored);
constexpr WORD kConfArchivePasswordSetting = 904;

BOOL ApplySettings(ArchiveSettings& settings, DWORD (&scriptOptions)[6],
                   const std::vector<ConfPropRow>& rows);

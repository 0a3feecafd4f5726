// The list of reports of a report document as the launcher offers it: the report names in
// document order and one word per report (non-zero for reports over an interval).
#pragma once

#include "platform/base/String.h"
#include "platform/base/Types.h"

#include <vector>

// Reads the list of the report document at `path` (system form). FALSE, with both lists empty,
// for anything but a regular file that starts "KRP" with a version of 200 or more and holds
// the whole list. The fixed part before the list is 274 bytes below version 250 and 548 from
// 250 on, as the report document lays it out; from version 232 a text precedes the list.
BOOL ReadLaunchReportList(const CString& path, std::vector<CString>& names, std::vector<WORD>& words);

// The report groups of a report document (.KRP).
#pragma once

#include "platform/base/String.h"
#include "platform/base/Types.h"

#include <vector>

// The report names and their kinds of a report document (.KRP): a non-zero kind is a report
// over a period (and enabled for automatic printing), 0 a trigger-driven one. FALSE, with both
// lists empty, for anything but a regular file with a report document's header of version
// `lowestVersion` or later that holds the whole list. The fixed part before the list is 274
// bytes from version 200 and 548 from 250 (the document's own layout); from 232 a title
// precedes the list.
BOOL ReadReportGroups(const char* path, std::vector<CString>& groups, std::vector<WORD>& enabled,
                      int lowestVersion = 100);

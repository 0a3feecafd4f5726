// The report groups of a report document (.KRP).
#pragma once

#include "platform/base/String.h"
#include "platform/base/Types.h"

#include <vector>

// The report names and their kinds of a report document (.KRP): a non-zero kind is a report
// over a period (and enabled for automatic printing), 0 a trigger-driven one. FALSE when it
// cannot be opened or read, or its header is not a report document's of version 100 or later.
BOOL ReadReportGroups(const char* path, std::vector<CString>& groups, std::vector<WORD>& enabled);

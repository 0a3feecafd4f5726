// The data sources the driver manager knows (the user's and the system's), by name, in the
// driver manager's order: what a user may choose from when a connection has none named.
#pragma once

#include "platform/base/String.h"

#include <vector>

// FALSE when the driver manager cannot be asked; the names found are appended.
BOOL ListOdbcDataSourceNames(std::vector<CString>& names);

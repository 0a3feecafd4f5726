// What the archive database store connects with: the connect string of the project's data
// source (or of the embedded database beside the day files when none is named). The builder
// and the installation's time-outs are korvo/util's, which every program shares.
#pragma once

#include "korvo/util/ArchiveConnectString.h"

#include "platform/base/String.h"
#include "platform/base/Types.h"

struct ArchiveSettings;

// The project's data source and user through BuildArchiveConnectString (korvo/util), which the
// report generator shares.
ArchiveConnection BuildArchiveConnection(const ArchiveSettings& settings, const CString& archiveFolder,
                                         DWORD queryTimeout);

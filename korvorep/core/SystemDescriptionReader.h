// Reading the main program's system description file (.KSF or .KCF, versions 100 to 337) into
// the main window's list of configured variables: every variable of every data block of every
// station, in file order, each taking the validity period of the report document's stored
// record of the same name. Command 910 runs it.
#pragma once

#include "platform/base/String.h"
#include "platform/base/Types.h"

class CReportVariables;

// The newest version read; 338 and later are refused.
constexpr int kSystemDescriptionVersion = 337;

// TRUE when the file was read and its variables replaced the configured list. A file that
// cannot be opened shows the file error's text, another magic the archive's error, a newer
// version message 10194 naming the file; the list then stays as it was.
BOOL ReadSystemDescriptionFile(const CString& path, CReportVariables& variables);

// MakeBenchInstallation: an installation of a benchmark run's own.
#pragma once

#include <string>

// A new folder made from `folderTemplate` (mkdtemp's form) with the installation's registry
// and its runtime folder (private), named in KORVO_REGISTRY and XDG_RUNTIME_DIR. Its path, or
// empty when it could not be made. The caller removes it.
std::string MakeBenchInstallation(const char* folderTemplate);

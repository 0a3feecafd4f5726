// The resource compiler's statements: STRINGTABLE, DIALOG/DIALOGEX with their controls,
// MENU/MENUEX, ACCELERATORS, BITMAP/ICON/CURSOR files, RCDATA and types of our own (raw
// data from a file or a BEGIN … END list), VERSIONINFO and LANGUAGE, with numeric and text
// names and expressions of numbers. The result is the resource file of one module.
#pragma once

#include "platform/ui/res/ResourceFormat.h"
#include "platform/ui/rc/RcLexer.h"

#include <string>
#include <vector>

struct RcCompilation
{
    // Sorted by type, name and language.
    std::vector<ResourceEntry> entries;
    // The script, the headers it included and the files it named.
    std::vector<std::string> dependencies;
};

// Compiles a resource script (host path); throws RcError at the first error.
RcCompilation CompileResourceScript(const std::string& path, const std::vector<std::string>& includeDirs);

// A make-style dependency file: "target: dependency ..." with spaces escaped.
std::string MakeDependencyFile(const std::string& target, const std::vector<std::string>& dependencies);

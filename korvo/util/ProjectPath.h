// Paths of the files that belong to a project, kept relative to the project folder, and the
// free space where a path lies. Paths are in the system's form ("\" separators).
#pragma once

#include "platform/base/String.h"
#include "platform/base/Types.h"

// The text up to and including the last "\"; "" when there is none.
CString GetFolderOfPath(const char* path);
// TRUE when the text starts with the prefix, letters compared without regard to case.
BOOL StartsWithNoCase(const char* prefix, const char* text);
// The path without the folder in front when it lies in that folder; otherwise unchanged. The
// folder is matched as a whole folder and with the case of the host's file names (a path in
// "\Proj\" does not lie in "\proj\" here), so that MakeAbsolutePath finds the same file again.
CString MakeRelativePath(const char* folder, const char* path);
// The folder joined with the path when the path is relative (not empty, no leading "\", no
// ':'); otherwise the path unchanged.
CString MakeAbsolutePath(const char* folder, const char* path);

// Megabytes free on the file system of the path itself (never of a root folder made from it);
// 0 when that cannot be told.
int GetFreeDiskSpaceMB(const char* path);

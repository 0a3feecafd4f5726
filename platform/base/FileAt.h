// Writing a file that its writer keeps open for a long time and whose end it keeps itself, and
// writers that open a file without CFile taking part in its share modes.
#pragma once

#include "platform/base/File.h"

// Writes the whole buffer at `position`, the file pointer left where it was: one system call
// where the system takes the buffer at once. Throws CFileException.
void WriteFileAt(CFile& file, ULONGLONG position, const void* buffer, UINT count);

// TRUE when the open file has no name left in any folder (removed while it was open).
BOOL IsFileRemoved(const CFile& file);

// Takes a writer's share of the file open on `fd` as CFile::Open(modeWrite | shareDenyNone)
// does; FALSE when another opener denies writing (the descriptor is then to be closed). The
// descriptor needs read access to take part; one without it is let through, as in CFile.
BOOL ClaimWriterShare(int fd);

// The run step's archive (RunArchive.cpp): the engineer's archive database settings, the archive
// database taken away under the running plant and given back, and the day files read back
// against the database.
#pragma once

#include "tests/e2e/whole/WholeSystem.h"

#include <filesystem>
#include <functional>

namespace korvo::e2e
{
// The main program's folder of this installation and its archive folder (host paths).
std::filesystem::path ProgramFolder();
std::filesystem::path ArchiveFolder();

// The installer's setting: a write the archive database does not take within a few seconds
// fails, so that the writer's backup takes over (the default waits a minute).
void ShortenTheArchiveWait();

// In the archive database sheet the engineer keeps the embedded database, writes each value in
// a transaction of its own, retries every 30 seconds and keeps a backup of the values; the project is
// saved.
void SetTheArchiveUp(WholeSystem& system);

// Another program holds the archive database locked for `seconds` at least (and until the
// writer has met the lock with a value) while the plant runs; then
// the writer replays its backup at its next retry.
// `whileLocked` runs once the lock is held (an operator's change, so that the archive has a
// value to write).
void MakeTheArchiveUnavailable(WholeSystem& system, int seconds, const std::function<void()>& whileLocked);

// After the run: every good value the day files record of the archived variables is in the
// archive database once, and every value there is in the day files.
void ExpectTheDayFilesValuesOnceInTheArchive(WholeSystem& system);
} // namespace korvo::e2e

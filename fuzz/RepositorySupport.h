// The project database's embedded file for the repository target and its seed writer: a
// private folder as the embedded database's folder, this process named as a computer, the
// database dialogs answered (the first listed project at its last listed version, with every
// lock), and a small plant saved into the database as a new project.
#pragma once

#include <string>

namespace korvo::fuzz
{
// Sets up the folder (host form) as the embedded database's and installs the answers. Call
// once, after PrepareProcess and with windowing started and the screen classes registered.
void PrepareRepository(const std::string& folder);
// The embedded database's file in that folder.
std::string RepositoryFile();
// Saves a project with stations, data blocks, variables of each value type, an event
// definition, a script module, a group and the new document's page into the embedded
// database (made when missing) and closes its work. FALSE when the save fails.
bool SaveRepositoryProject();
} // namespace korvo::fuzz

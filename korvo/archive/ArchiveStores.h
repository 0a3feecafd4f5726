// The archive stores of this program, installed with the archive writer's store factories at
// start: archive files (kind 0), the ODBC database (kind 1, also the embedded SQLite database
// when no data source is named) and the external archive server (kind 2).
#pragma once

// Installs the program's store factory, and the external archive server's proxy and stub.
void InstallArchiveStores();

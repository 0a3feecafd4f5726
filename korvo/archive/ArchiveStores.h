// The archive stores of this program, installed with the archive writer's store factories at
// start: the ODBC database (also the embedded SQLite database when no data source is named).
#pragma once

// Installs the factory of each store kind that has a store here.
void InstallArchiveStores();

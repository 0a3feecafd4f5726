// The project database's layout: its tables, the identifiers the database hands out for -1,
// and the routines the gateway calls (open work, versions, objects, properties), written for
// the two databases the repository runs on. SQLite has no stored procedures: each routine is a
// view whose INSTEAD OF INSERT trigger does the work, so a call is an INSERT into the view.
#pragma once

#include "platform/base/Types.h"

#include <string>
#include <vector>

class CDatabase;

enum class ConfDialect
{
    SQLite,
    PostgreSQL,
};

// The layout version this schema has (SYS_TABLE parameter 2) and the largest raw part it
// stores (SYS_TABLE parameter 1 holds it plus 10).
constexpr DWORD kConfSchemaVersion = 102;
constexpr DWORD kConfRawPartSize = 4000;

// The most property pairs one insert_real or insert_string call carries.
constexpr int kConfPairsPerCall = 11;

// The statements that create the whole schema in an empty database (or PostgreSQL schema),
// in order; none ends with ";".
std::vector<std::string> ConfSchemaStatements(ConfDialect dialect);

// Runs ConfSchemaStatements on the open connection in one transaction; throws the database's
// exception when a statement fails.
void CreateConfSchema(CDatabase& database, ConfDialect dialect);

// The tables whose rows belong to a version (id_version), other than PROJECT_VERSION: the
// rows a stored version copies from the working version and back.
const std::vector<std::string>& ConfVersionedTables();

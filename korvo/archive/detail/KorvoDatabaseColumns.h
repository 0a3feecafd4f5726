// The archive tables' columns as the ODBC store sees them: the role of each position of a
// kind's table, the name the settings give it, and the type the settings choose for it (the
// C type its values are bound as, the SQL type asked of the data source, the size text of
// the CREATE TABLE text).
#pragma once

#include "korvo/model/ArchiveSettings.h"

#include "platform/base/String.h"
#include "platform/db/Odbc.h"

#include <cstddef>
#include <vector>

namespace ArchiveColumns
{
enum Role
{
    kRoleTime,
    kRoleIdParam,
    kRoleValue,
    kRoleValidity,
    kRoleIdStation,
    kRoleEventTime,
    kRoleEventTag,
    kRoleEventText,
    kRoleEventType,
    kRoleEventStatus,
    kRoleEventComputer,
    kRoleEventTimeRise
};

// The roles of a table kind (0 events, 1 values, 2 time marks, 3 asynchronous values) in
// position order.
std::vector<Role> RolesOf(int kind);
// The column's name from the settings.
CString ColumnName(Role role, const ArchiveSettings& settings);

struct ColumnType
{
    SWORD binding = 0;          // SQL_C_... the value is bound as
    SWORD lookup = 0;           // the SQL type asked of the data source
    const char* size = nullptr; // the size text; none: the type's precision
};
// The first matching row of the column type table. `charType` is the data source's character
// type (CHAR, else VARCHAR, else LONGVARCHAR; 0 when it has none).
ColumnType ChooseColumnType(Role role, const ArchiveSettings& settings, SWORD charType);

// The column size a value of the column is bound with: the table's own size when it gives
// one, else the size text. A timestamp is bound with at least 19 characters, since the SQLite
// driver drops the seconds of a timestamp bound narrower.
SQLULEN BindingSize(const ColumnType& type, const CString& sizeText, SQLINTEGER tableSize);

// Octets of a binary column's value by role and settings: 6 for times in milliseconds, 1 for
// the validity, 4 otherwise.
SQLLEN BinaryLength(Role role, const ArchiveSettings& settings);

// The parameter marks of a row of `count` values: "?,?,...".
CString ParameterMarks(std::size_t count);

// A name from settings or records as it stands in a log line: control characters as "?", so
// that a name can never break the line and forge another.
CString PrintableName(const char* name);
} // namespace ArchiveColumns

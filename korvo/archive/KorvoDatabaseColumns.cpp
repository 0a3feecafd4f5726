// Roles, names and types of the archive tables' columns.
#include "korvo/archive/detail/KorvoDatabaseColumns.h"

#include <cstdlib>

namespace ArchiveColumns
{
// The order of the list is a contract: SizeArrays pairs entry i with column i of the kind's table,
// and the asynchronous update takes columns 0 to 3 as time, parameter, value and validity.
// Reordering a list here moves data into other columns.
std::vector<Role> RolesOf(int kind)
{
    switch (kind)
    {
    case 0:
        return {kRoleEventTime,   kRoleEventTag,      kRoleEventText,    kRoleEventType,
                kRoleEventStatus, kRoleEventComputer, kRoleEventTimeRise};
    case 2:
        return {kRoleTime, kRoleIdParam, kRoleIdStation};
    default:
        return {kRoleTime, kRoleIdParam, kRoleValue, kRoleValidity};
    }
}

CString ColumnName(Role role, const ArchiveSettings& settings)
{
    switch (role)
    {
    case kRoleTime:
        return settings.ValueColumns[0];
    case kRoleIdParam:
        return settings.ValueColumns[1];
    case kRoleValue:
        return settings.ValueColumns[2];
    case kRoleValidity:
        return settings.ValueColumns[3];
    case kRoleIdStation:
        return settings.ValueColumns[4];
    default:
        // The event roles must be numbered in a row from kRoleEventTime on, in the order of
        // EventColumns, because the distance from that first role is the index.
        return settings.EventColumns[role - kRoleEventTime];
    }
}

namespace
{
ColumnType TimeType(const ArchiveSettings& settings)
{
    // The order of the tests matters: a timestamp wins over the other flags, and milliseconds
    // together with binary must be tested before either alone. Six bytes hold four of seconds and
    // two of milliseconds.
    if (settings.TimestampTime)
        return {SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP, nullptr};
    if (settings.MillisecondTime && settings.BinaryRecords)
        return {SQL_C_BINARY, SQL_VARBINARY, "6"};
    if (settings.MillisecondTime)
        return {SQL_C_DOUBLE, SQL_FLOAT, nullptr};
    if (settings.BinaryRecords)
        return {SQL_C_BINARY, SQL_VARBINARY, "4"};
    return {SQL_C_SLONG, SQL_INTEGER, nullptr};
}
} // namespace

ColumnType ChooseColumnType(Role role, const ArchiveSettings& settings, SWORD charType)
{
    const ColumnType binary4{SQL_C_BINARY, SQL_VARBINARY, "4"};
    const ColumnType integer{SQL_C_SLONG, SQL_INTEGER, "10"};
    const ColumnType smallint{SQL_C_SSHORT, SQL_SMALLINT, "1"};
    switch (role)
    {
    case kRoleTime:
    case kRoleEventTime:
    case kRoleEventTimeRise:
        return TimeType(settings);
    case kRoleIdParam:
        if (settings.KeyByName)
            return {SQL_C_CHAR, charType, "38"};
        return settings.BinaryRecords ? binary4 : integer;
    case kRoleEventTag:
        if (settings.KeyByName)
            return {SQL_C_CHAR, charType, "2049"};
        return settings.BinaryRecords ? binary4 : integer;
    case kRoleValue:
        if (settings.BinaryRecords)
            return binary4;
        return {SQL_C_DOUBLE, SQL_FLOAT, nullptr};
    case kRoleValidity:
        if (settings.BinaryRecords)
            return {SQL_C_BINARY, SQL_VARBINARY, "1"};
        return smallint;
    case kRoleIdStation:
        return settings.BinaryRecords ? binary4 : integer;
    case kRoleEventText:
        return {SQL_C_CHAR, charType, nullptr};
    case kRoleEventType:
    case kRoleEventStatus:
        return smallint;
    case kRoleEventComputer:
        return integer;
    }
    return integer;
}

// A size read from the table wins over the default text. A timestamp gets at least 19, the length
// of "2024-01-31 12:00:00", so one with a table size of 0 and a default of "4" still gives 19.
SQLULEN BindingSize(const ColumnType& type, const CString& sizeText, SQLINTEGER tableSize)
{
    long size = tableSize > 0 ? tableSize : std::atol(sizeText);
    if (type.binding == SQL_C_TYPE_TIMESTAMP && size < 19)
        size = 19;
    return size > 0 ? static_cast<SQLULEN>(size) : 0;
}

// These lengths must agree with the sizes ChooseColumnType names for binary columns, since
// SizeArrays uses them as the width of an array element.
SQLLEN BinaryLength(Role role, const ArchiveSettings& settings)
{
    switch (role)
    {
    case kRoleTime:
    case kRoleEventTime:
    case kRoleEventTimeRise:
        return settings.MillisecondTime ? 6 : 4;
    case kRoleValidity:
        return 1;
    default:
        return 4;
    }
}

// A count of 3 gives "?,?,?" and a count of 0 an empty text.
CString ParameterMarks(std::size_t count)
{
    CString marks;
    for (std::size_t i = 0; i < count; ++i)
        marks += i ? ",?" : "?";
    return marks;
}

CString PrintableName(const char* name)
{
    CString text = name ? name : "";
    for (int i = 0; i < text.GetLength(); ++i)
    {
        // The cast keeps bytes from 0x80 up, which are negative where char is signed, from being
        // taken for control characters.
        if (static_cast<unsigned char>(text[i]) < 0x20 || text[i] == 0x7F)
            text.SetAt(i, '?');
    }
    return text;
}
} // namespace ArchiveColumns

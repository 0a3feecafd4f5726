// The two exchange tables through which the station tree and the event definitions go to any
// data source and come back: their columns in order with the kind of type each takes, the
// format marker that ends each table, the type names a data source gives those kinds, and the
// value forms both the writer and the reader keep to.
#pragma once

#include "platform/base/Array.h"
#include "platform/base/String.h"

#include <string>
#include <vector>

class CDatabase;

enum class ExpImpType
{
    Text,
    Integer,
    SmallInt,
    TinyInt,
    Double,
};

struct ExpImpColumn
{
    const char* name;
    ExpImpType type;
};

// The kinds of content: 'T' the station tree, 'E' the event definitions.
constexpr char kExpImpStations = 'T';
constexpr char kExpImpEvents = 'E';
// The format versions the tables written here carry.
constexpr int kExpImpStationVersion = 337;
constexpr int kExpImpEventVersion = 338;

// The columns of a kind's table in order, without the marker.
const std::vector<ExpImpColumn>& ExpImpColumns(char kind);
// The index of a column of a kind's table (-1 when it has none).
int ExpImpColumnIndex(char kind, const char* name);
// "KSF337" or "KPR338".
CString ExpImpMarkerName(char kind);

// The data source's names of the five kinds of type.
struct ExpImpTypeNames
{
    CString text;
    CString integer;
    CString smallInt;
    CString tinyInt;
    CString real;

    const CString& Of(ExpImpType type) const;
};

// What the data source's type information gave for one SQL type (found FALSE: nothing, its
// fallbacks included).
struct ExpImpTypeFound
{
    BOOL found = FALSE;
    CString name;
    CString createParams;
};

// Chooses the names from what the data source reported: text is the VARCHAR name, with
// "(254)" when it takes creation parameters; a missing TINYINT takes the SMALLINT name; a
// missing DOUBLE the FLOAT name, else the INTEGER name; a server named like a spreadsheet
// ("EXCEL" in any case) gets "NUMBER" for every numeric kind. FALSE when text, INTEGER or
// SMALLINT has no name: no table can be defined on such a data source.
BOOL ChooseExpImpTypeNames(const CString& serverName, const ExpImpTypeFound& varchar,
                           const ExpImpTypeFound& integer, const ExpImpTypeFound& smallInt,
                           const ExpImpTypeFound& tinyInt, const ExpImpTypeFound& floating,
                           const ExpImpTypeFound& doubleType, ExpImpTypeNames& names);
// Asks the open data source for its server name and type names (through the archive's
// type-information fallbacks) and chooses as above.
BOOL DiscoverExpImpTypeNames(CDatabase& database, ExpImpTypeNames& names);

// A column's name as the statements give it: a name that some database reserves (Offset,
// Interval, ...) is enclosed in the data source's identifier quote character.
CString ExpImpColumnText(const char* name, const CString& quote);
// The data source's identifier quote character ("\"" when it names none).
CString ExpImpQuote(CDatabase& database);

// CREATE TABLE of a kind's table: the columns and the marker, "name type" separated by ","
// without blanks. The table name must already have passed the identifier rule.
CString BuildExpImpCreateText(char kind, const CString& table, const ExpImpTypeNames& names,
                              const CString& quote = "\"");

// The format marker among a table's column names, in the order the data source lists them:
// the first whose upper-cased name contains "KSF" (stations) or "KPR" (events); the version is
// the number after its first three characters (0 when they are not digits). FALSE without one.
BOOL FindExpImpMarker(const CStringArray& columns, char kind, int& version);

// Home computer names as the table holds them: each followed by ";".
CString JoinHomeComputers(const CStringArray& names);
// Split at ";", upper-cased, empty names dropped, a last name without ";" taken too.
void SplitHomeComputers(const CString& text, CStringArray& names);

// A 32-bit float as the table holds it: the number its "%g" text (six significant digits,
// "." whatever the locale) reads as.
double ExpImpFloatValue(float value);

/*
 * Defines the column layout of the exchange tables and derives from it the SQL text, column
 * positions and version marker an export or import works with. The two constant vectors fix name,
 * type and order; ExpImpColumnIndex and BuildExpImpCreateText both follow that order, so positions
 * and created tables agree. DiscoverExpImpTypeNames asks the driver for its type names and passes
 * the answers to ChooseExpImpTypeNames, which decides without touching the database. That choice
 * must have succeeded before the CREATE TABLE text is built. The remaining functions convert lists
 * and numbers to and from their exchanged form.
 */
#include "korvo/repository/detail/ExpImpTables.h"

#include "korvo/archive/KorvoDatabase.h"
#include "korvo/archive/KorvoFieldInfo.h"

#include "platform/db/Database.h"
#include "platform/db/SqlIdentifier.h"
#include "platform/db/Statement.h"

#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>
#include <unordered_map>

namespace
{
// The order is the column order of a created table and the index that ExpImpColumnIndex returns.
// The spelling is part of the table format: names such as Hysterezis or AverragePer go into the
// SQL text as they stand, so correcting one would name a different column. The vector is filled
// during static initialisation, so static initialisers of other source files must not rely on it.
const std::vector<ExpImpColumn> kStationColumns = {{"StationName", ExpImpType::Text},
                                                   {"CompHome", ExpImpType::Text},
                                                   {"StAttr1", ExpImpType::Integer},
                                                   {"StAttr2", ExpImpType::Integer},
                                                   {"StAttr3", ExpImpType::Integer},
                                                   {"StAttr4", ExpImpType::Integer},
                                                   {"CompBridge", ExpImpType::Text},
                                                   {"TypeComm", ExpImpType::TinyInt},
                                                   {"ServerName", ExpImpType::Text},
                                                   {"SwitchAuto", ExpImpType::TinyInt},
                                                   {"BufferName", ExpImpType::Text},
                                                   {"BufferSize", ExpImpType::Integer},
                                                   {"Period", ExpImpType::Integer},
                                                   {"Hysterezis", ExpImpType::Double},
                                                   {"ExpireTime", ExpImpType::Integer},
                                                   {"BuffAttr1", ExpImpType::Integer},
                                                   {"BuffAttr2", ExpImpType::Integer},
                                                   {"Convert_VT_BOOL", ExpImpType::TinyInt},
                                                   {"PMakerName", ExpImpType::Text},
                                                   {"PMakerID", ExpImpType::Integer},
                                                   {"DDEItemName", ExpImpType::Text},
                                                   {"Offset", ExpImpType::Integer},
                                                   {"PropBit", ExpImpType::TinyInt},
                                                   {"DeadBand", ExpImpType::Double},
                                                   {"PMakerType", ExpImpType::TinyInt},
                                                   {"ConstType", ExpImpType::TinyInt},
                                                   {"Store", ExpImpType::TinyInt},
                                                   {"Interval", ExpImpType::Integer},
                                                   {"Dependent", ExpImpType::TinyInt},
                                                   {"MasterPmName", ExpImpType::Text},
                                                   {"ActivatedBy", ExpImpType::TinyInt},
                                                   {"MinRange", ExpImpType::Double},
                                                   {"MaxRange", ExpImpType::Double},
                                                   {"StoringSel", ExpImpType::TinyInt},
                                                   {"ArchPeriod", ExpImpType::Integer},
                                                   {"ActivInterval", ExpImpType::Integer},
                                                   {"MinInput", ExpImpType::Double},
                                                   {"MaxInput", ExpImpType::Double},
                                                   {"Lo", ExpImpType::Double},
                                                   {"LoLo", ExpImpType::Double},
                                                   {"Hi", ExpImpType::Double},
                                                   {"HiHi", ExpImpType::Double},
                                                   {"MinInputName", ExpImpType::Text},
                                                   {"MaxInputName", ExpImpType::Text},
                                                   {"LoName", ExpImpType::Text},
                                                   {"LoloName", ExpImpType::Text},
                                                   {"HiName", ExpImpType::Text},
                                                   {"HihiName", ExpImpType::Text},
                                                   {"CheckValid", ExpImpType::TinyInt},
                                                   {"ValidMin", ExpImpType::Double},
                                                   {"ValidMax", ExpImpType::Double},
                                                   {"ValidPMakerName", ExpImpType::Text},
                                                   {"MinShow", ExpImpType::Double},
                                                   {"MaxShow", ExpImpType::Double},
                                                   {"Dearch", ExpImpType::TinyInt},
                                                   {"TimeFiltr", ExpImpType::Double},
                                                   {"Shownew", ExpImpType::TinyInt},
                                                   {"ArchCheckTime", ExpImpType::Integer},
                                                   {"ArchCheckQuant", ExpImpType::Integer},
                                                   {"ChangeOnlyArchDead", ExpImpType::TinyInt},
                                                   {"SendToSys", ExpImpType::TinyInt},
                                                   {"StoreWithTime", ExpImpType::TinyInt},
                                                   {"TimePmakerName", ExpImpType::Text},
                                                   {"Compute", ExpImpType::TinyInt},
                                                   {"Compk", ExpImpType::Double},
                                                   {"Compq", ExpImpType::Double},
                                                   {"Autosave", ExpImpType::TinyInt},
                                                   {"StoreOdbc", ExpImpType::TinyInt},
                                                   {"PassLevel", ExpImpType::Integer},
                                                   {"TextComment", ExpImpType::Text},
                                                   {"Const", ExpImpType::TinyInt},
                                                   {"Confirm", ExpImpType::TinyInt},
                                                   {"Readonly", ExpImpType::TinyInt},
                                                   {"DdeReadonly", ExpImpType::TinyInt},
                                                   {"UseDdeExtValid", ExpImpType::TinyInt},
                                                   {"UseDerDdeExtValid", ExpImpType::TinyInt},
                                                   {"SmoothType", ExpImpType::TinyInt},
                                                   {"ArchTableNum", ExpImpType::TinyInt},
                                                   {"AverragePer", ExpImpType::Double},
                                                   {"CompAditional", ExpImpType::Double},
                                                   {"MasterArchVar", ExpImpType::TinyInt},
                                                   {"CheckArchTraffic", ExpImpType::TinyInt},
                                                   {"ArchStation", ExpImpType::Text},
                                                   {"FitValue", ExpImpType::TinyInt},
                                                   {"WarnMessHi", ExpImpType::TinyInt},
                                                   {"CritMessHi", ExpImpType::TinyInt},
                                                   {"MultigroupMessage", ExpImpType::TinyInt},
                                                   {"AdditionalMuldiv", ExpImpType::TinyInt},
                                                   {"EffectOnWarn", ExpImpType::TinyInt},
                                                   {"EffectOnCrit", ExpImpType::TinyInt},
                                                   {"ConfirmWarn", ExpImpType::TinyInt},
                                                   {"ConfirmCrit", ExpImpType::TinyInt},
                                                   {"WarningLevel", ExpImpType::TinyInt},
                                                   {"CriticalLevel", ExpImpType::TinyInt},
                                                   {"DeadBandArch", ExpImpType::Double},
                                                   {"MaxEngineer", ExpImpType::Double},
                                                   {"MinEngineer", ExpImpType::Double},
                                                   {"Lconst", ExpImpType::Double},
                                                   {"Sconst", ExpImpType::Text},
                                                   {"WarnMessLo", ExpImpType::TinyInt},
                                                   {"CritMessLo", ExpImpType::TinyInt},
                                                   {"EndEessIfInvalid", ExpImpType::TinyInt},
                                                   {"ArchiveMess", ExpImpType::TinyInt},
                                                   {"NotAccesible", ExpImpType::TinyInt},
                                                   {"PhysicalUnit", ExpImpType::Text},
                                                   {"MeasureUnit", ExpImpType::Text},
                                                   {"CompUnit", ExpImpType::Text},
                                                   {"UseTimeInArchive", ExpImpType::TinyInt},
                                                   {"RegardlessOfValid", ExpImpType::TinyInt},
                                                   {"SoftSchedulAllowed", ExpImpType::TinyInt},
                                                   {"FitValueHi", ExpImpType::TinyInt},
                                                   {"FitValueLo", ExpImpType::TinyInt},
                                                   {"BoundsInPercent", ExpImpType::TinyInt},
                                                   {"ValuesInPercent", ExpImpType::TinyInt},
                                                   {"ComputeByRanges", ExpImpType::TinyInt},
                                                   {"AditionalCompute", ExpImpType::TinyInt},
                                                   {"MeasureMax", ExpImpType::Double},
                                                   {"MeasureMin", ExpImpType::Double},
                                                   {"OPC_Unc_Mask", ExpImpType::Integer},
                                                   {"PMakerGroup", ExpImpType::Integer},
                                                   {"ServerType", ExpImpType::Text},
                                                   {"VariantName", ExpImpType::Text},
                                                   {"VariantNumber", ExpImpType::SmallInt},
                                                   {"VariantCount", ExpImpType::SmallInt},
                                                   {"ActualVariant", ExpImpType::SmallInt},
                                                   {"ServerSwitchAuto", ExpImpType::TinyInt},
                                                   {"VariantServer", ExpImpType::Text},
                                                   {"VariantShare", ExpImpType::Text},
                                                   {"VariantEXE", ExpImpType::Text},
                                                   {"VariantTopic", ExpImpType::Text},
                                                   {"VariantCLSID", ExpImpType::Text},
                                                   {"VariantComputer", ExpImpType::Text},
                                                   {"VariantNet", ExpImpType::TinyInt},
                                                   {"VariantNetRestr", ExpImpType::Text}};

// Positions count from 0: EventName is 0, ValueType 1 and EventID 22. A column inserted in the
// middle shifts the index of each one after it.
const std::vector<ExpImpColumn> kEventColumns = {
    {"EventName", ExpImpType::Text},       {"ValueType", ExpImpType::TinyInt},
    {"EventLevel", ExpImpType::TinyInt},   {"Archive", ExpImpType::TinyInt},
    {"Confirm", ExpImpType::TinyInt},      {"Syntetize", ExpImpType::TinyInt},
    {"EndIfInvalid", ExpImpType::TinyInt}, {"MessageString", ExpImpType::Text},
    {"PMakerName", ExpImpType::Text},      {"BoundType", ExpImpType::TinyInt},
    {"Gr", ExpImpType::Integer},           {"MinValue", ExpImpType::Double},
    {"MaxValue", ExpImpType::Double},      {"Explanation", ExpImpType::Text},
    {"SoundNameShow", ExpImpType::Text},   {"SoundNameHide", ExpImpType::Text},
    {"ExeFile", ExpImpType::TinyInt},      {"Minim", ExpImpType::TinyInt},
    {"Maxim", ExpImpType::TinyInt},        {"ViewMess", ExpImpType::TinyInt},
    {"ExeName", ExpImpType::Text},         {"EffectOnStatus", ExpImpType::TinyInt},
    {"EventID", ExpImpType::Integer}};

// Accepts null as an empty text. The cast to unsigned char is required because toupper is
// undefined for negative char values, which bytes above 127 are where char is signed.
std::string Upper(const char* text)
{
    std::string upper = text ? text : "";
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper;
}
} // namespace

// A kind other than kExpImpStations gets the event columns; there is no error result.
const std::vector<ExpImpColumn>& ExpImpColumns(char kind)
{
    return kind == kExpImpStations ? kStationColumns : kEventColumns;
}

// Gives the zero-based position of a column, or -1 for a name the kind does not have. The
// comparison is exact: for stations "CompHome" gives 1 and "COMPHOME" gives -1. The name must not
// be null, because a string view is made from it.
int ExpImpColumnIndex(char kind, const char* name)
{
    // An export names every cell of every row: the names are indexed once per kind.
    using Index = std::unordered_map<std::string_view, int>;
    const auto make = [](char of) {
        // The keys are views of the names held by the constant vectors, not copies, so the index
        // depends on those vectors staying unchanged. Should a name occur twice, emplace keeps the
        // first position.
        Index index;
        const auto& columns = ExpImpColumns(of);
        for (std::size_t i = 0; i < columns.size(); ++i)
            index.emplace(columns[i].name, static_cast<int>(i));
        return index;
    };
    // Both indexes are built at the first call, whichever kind it asks for, and the language makes
    // this initialisation run once even with several threads.
    static const Index stations = make(kExpImpStations);
    static const Index events = make(kExpImpEvents);
    const Index& index = kind == kExpImpStations ? stations : events;
    const auto found = index.find(name);
    return found != index.end() ? found->second : -1;
}

// The version is carried in the name of a column, not in its content, so it can be read from the
// column list alone. Version 4 of the station layout would give "KSF4". FindExpImpMarker depends
// on the tag being three letters long.
CString ExpImpMarkerName(char kind)
{
    // Room for three letters, the longest 32-bit number with its sign (11 characters) and the
    // terminator, 15 in all.
    char text[16];
    if (kind == kExpImpStations)
        std::snprintf(text, sizeof text, "KSF%d", kExpImpStationVersion);
    else
        std::snprintf(text, sizeof text, "KPR%d", kExpImpEventVersion);
    return text;
}

const CString& ExpImpTypeNames::Of(ExpImpType type) const
{
    switch (type)
    {
    case ExpImpType::Text:
        return text;
    case ExpImpType::Integer:
        return integer;
    case ExpImpType::SmallInt:
        return smallInt;
    case ExpImpType::TinyInt:
        return tinyInt;
    case ExpImpType::Double:
        // Leaves the switch so that the function ends in a return; a value outside the enumeration
        // gets the real type as well.
        break;
    }
    return real;
}

// Decides from the driver's answers alone. A text type is required in each case, whole-number and
// small whole-number types except for Excel, and the others have substitutes. After FALSE the
// names are empty or partly filled and must not be used.
BOOL ChooseExpImpTypeNames(const CString& serverName, const ExpImpTypeFound& varchar,
                           const ExpImpTypeFound& integer, const ExpImpTypeFound& smallInt,
                           const ExpImpTypeFound& tinyInt, const ExpImpTypeFound& floating,
                           const ExpImpTypeFound& doubleType, ExpImpTypeNames& names)
{
    names = ExpImpTypeNames();
    if (!varchar.found)
        return FALSE;
    names.text = varchar.name;
    // Create parameters mean that the type wants a length: a VARCHAR that reports some becomes
    // "VARCHAR(254)", while a type that reports none keeps its bare name.
    if (!varchar.createParams.IsEmpty())
        names.text += "(254)";
    // For Excel all four numeric kinds become NUMBER and the remaining answers are not looked at,
    // which is why the caller may pass empty ones.
    if (Upper(serverName.GetString()).find("EXCEL") != std::string::npos)
    {
        names.integer = names.smallInt = names.tinyInt = names.real = "NUMBER";
        return TRUE;
    }
    if (!integer.found || !smallInt.found)
        return FALSE;
    names.integer = integer.name;
    names.smallInt = smallInt.name;
    // Substitutes widen step by step. A driver with SMALLINT and FLOAT but neither TINYINT nor
    // DOUBLE gets SMALLINT for the tiny numbers and FLOAT for the real ones; without any floating
    // type the real columns fall back to the integer type.
    names.tinyInt = tinyInt.found ? tinyInt.name : smallInt.name;
    names.real = doubleType.found ? doubleType.name : floating.found ? floating.name : integer.name;
    return TRUE;
}

BOOL DiscoverExpImpTypeNames(CDatabase& database, ExpImpTypeNames& names)
{
    // If the driver does not answer, the name stays empty and the source is treated as something
    // other than Excel.
    char server[50] = {};
    SQLSMALLINT length = 0;
    SQLGetInfo(database.m_hdbc, SQL_SERVER_NAME, server, sizeof server, &length);
    CStatement statement(database);
    CKorvoDatabase asker;
    // Asks for one SQL type and copies the name and create parameters out before the cursor is
    // closed. A type the driver lacks comes back with found unset.
    auto ask = [&](SWORD type) {
        ExpImpTypeFound found;
        CKorvoFieldInfo info(type, "", nullptr, nullptr);
        if (asker.GetTypeInfo(statement, &info, type))
        {
            found.found = TRUE;
            found.name = info.m_strTypeName;
            found.createParams = info.m_strCreateParams;
        }
        // The same statement serves all questions, and ODBC refuses a new catalogue query while
        // the previous cursor is open. It is closed after a failed question too.
        statement.CloseCursor();
        return found;
    };
    const ExpImpTypeFound varchar = ask(SQL_VARCHAR);
    // The same test as in ChooseExpImpTypeNames, made early because the other five answers would
    // not be used.
    if (Upper(server).find("EXCEL") != std::string::npos)
        return ChooseExpImpTypeNames(server, varchar, {}, {}, {}, {}, {}, names);
    const ExpImpTypeFound integer = ask(SQL_INTEGER);
    const ExpImpTypeFound smallInt = ask(SQL_SMALLINT);
    const ExpImpTypeFound tinyInt = ask(SQL_TINYINT);
    const ExpImpTypeFound floating = ask(SQL_FLOAT);
    const ExpImpTypeFound doubleType = ask(SQL_DOUBLE);
    return ChooseExpImpTypeNames(server, varchar, integer, smallInt, tinyInt, floating, doubleType, names);
}

// Quotes reserved words alone. The other names stay bare, so the driver folds them by its own
// rules for unquoted identifiers. With a double quote as quote text, a reserved name Const becomes
// "Const" including the quotes.
CString ExpImpColumnText(const char* name, const CString& quote)
{
    return IsSqlReservedWord(name) ? quote + name + quote : CString(name);
}

CString ExpImpQuote(CDatabase& database)
{
    char quote[8] = {};
    SQLSMALLINT length = 0;
    // ODBC reports a blank when the source has no identifier quotes. That case, an empty answer
    // and a failed call all fall back to the double quote of standard SQL.
    if (!SQL_SUCCEEDED(
            SQLGetInfo(database.m_hdbc, SQL_IDENTIFIER_QUOTE_CHAR, quote, sizeof quote, &length)) ||
        quote[0] == ' ' || quote[0] == 0)
        return "\"";
    return quote;
}

// Needs type names from a successful choice. The table name goes into the statement as it is,
// without quoting, so it must have been checked as a plain identifier beforehand, as the dialog's
// OnOK does.
CString BuildExpImpCreateText(char kind, const CString& table, const ExpImpTypeNames& names,
                              const CString& quote)
{
    CString text = CString("CREATE TABLE ") + table + " (";
    // A comma can follow each column because the marker column comes last and closes the list. The
    // text therefore runs "EventName VARCHAR(254),ValueType TINYINT," and so on, and ends with the
    // marker, its type and ")".
    for (const ExpImpColumn& column : ExpImpColumns(kind))
        text += ExpImpColumnText(column.name, quote) + " " + names.Of(column.type) + ",";
    text += ExpImpMarkerName(kind) + " " + names.tinyInt + ")";
    return text;
}

// TRUE means that a marker of this kind is present, even if its version cannot be read; version is
// then 0. On FALSE version is left untouched. The first matching column decides.
BOOL FindExpImpMarker(const CStringArray& columns, char kind, int& version)
{
    const char* tag = kind == kExpImpStations ? "KSF" : "KPR";
    for (INT_PTR i = 0; i < columns.GetSize(); ++i)
    {
        // Drivers may fold unquoted column names, so the comparison is made in upper case: "ksf12"
        // still yields version 12.
        const std::string name = Upper(columns[i].GetString());
        if (name.find(tag) == std::string::npos)
            continue;
        version = 0;
        // What follows the three-letter tag must consist of digits. "KSF" alone or "KSF1A" gives
        // version 0.
        const std::string digits = name.size() > 3 ? name.substr(3) : std::string();
        // Nine digits make at most 999999999, which fits an int, so the conversion below cannot
        // overflow.
        bool allDigits = !digits.empty() && digits.size() <= 9;
        for (char c : digits)
            allDigits = allDigits && std::isdigit(static_cast<unsigned char>(c));
        if (allDigits)
            std::from_chars(digits.data(), digits.data() + digits.size(), version);
        return TRUE;
    }
    return FALSE;
}

// Each name is followed by its own ";", the last one too: PC1 and PC2 give "PC1;PC2;", and an
// empty list gives an empty text. A name must not contain ";" itself, or SplitHomeComputers would
// read it as two.
CString JoinHomeComputers(const CStringArray& names)
{
    CString text;
    for (INT_PTR i = 0; i < names.GetSize(); ++i)
        text += names[i] + ";";
    return text;
}

// Replaces the content of names. Names come back in upper case and empty pieces are dropped, so
// "pc1;;Pc2;" gives PC1 and PC2; a joined list returns with its letters raised, not necessarily as
// it was.
void SplitHomeComputers(const CString& text, CStringArray& names)
{
    names.RemoveAll();
    const std::string all = text.GetString();
    std::size_t start = 0;
    // The start may equal the length, after a closing ";" or with an empty text; that pass yields
    // an empty piece, which is dropped. Without a further ";" the end is the length, so the next
    // start lies beyond it and the loop stops.
    while (start <= all.size())
    {
        std::size_t end = all.find(';', start);
        if (end == std::string::npos)
            end = all.size();
        const std::string name = Upper(all.substr(start, end - start).c_str());
        if (!name.empty())
            names.Add(name.c_str());
        start = end + 1;
    }
}

// Gives the double a user would expect from the float's short decimal form. Widening 0.1f directly
// gives about 0.10000000149; going through the text "0.1" gives the double nearest to 0.1. Six
// significant digits are kept, so 1234567 becomes 1.23457e+06 and returns as 1234570.
double ExpImpFloatValue(float value)
{
    char text[64];
    // "%g" of the C locale: the number is read back with the same rules, not the user's.
    auto [end, error] =
        std::to_chars(text, text + sizeof text, static_cast<double>(value), std::chars_format::general, 6);
    // Should the number not fit the buffer, the plain widened value is returned instead of parsing
    // an incomplete text.
    if (error != std::errc())
        return value;
    double result = 0;
    std::from_chars(text, end, result);
    return result;
}

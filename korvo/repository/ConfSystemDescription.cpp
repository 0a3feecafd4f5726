// The system description in the project database: server descriptions with their variants,
// stations, data blocks and their variables, the recycle bin of variables, and the computers
// they name. Rows of an object with a known identifier are updated; the others are created and
// their identifiers read back by name. Stations and data blocks that a save no longer writes
// lose their rows.
#include "korvo/repository/ConfDatabase.h"

#include "korvo/model/Dbs.h"
#include "korvo/model/PMakerConf.h"
#include "korvo/model/Station.h"
#include "korvo/model/SysDescription.h"
#include "korvo/repository/detail/ConfStep.h"

#include "platform/db/Diagnostics.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>

namespace
{
// Both an error and SQL_NO_DATA come out false here, so a caller that must tell the end of the
// rows from a failed fetch passes the same code on to CheckResult.
bool IsRow(SQLRETURN rc)
{
    return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO;
}

// The parameter is 64 bits wide so that a DWORD above 0x7FFFFFFF keeps its value instead of
// turning negative on its way to the binding.
ConfArgument Num(long long value)
{
    return ConfArgument::Of(value);
}

ConfArgument Txt(const CString& value)
{
    return ConfArgument::OfText(value.GetString());
}

// The kind is the index into the table, so the order of the letters must follow the values of the
// SysDescription kinds, and KindOfLetter must stay its inverse. A kind outside 0..4 is written as
// 'B' rather than read past the end of the array.
char KindLetter(int kind)
{
    static const char letters[] = {'B', 'D', 'M', 'S', 'O'};
    return kind >= 0 && kind < 5 ? letters[kind] : 'B';
}

// Only the first character counts, and only in upper case. An empty text is replaced by a blank
// before the switch, which avoids indexing an empty string and leads to the fallback. LoadSysDescr
// passes the kind a fresh SysDescription starts with, so an unknown letter leaves that kind
// unchanged.
int KindOfLetter(const CString& letter, int fallback)
{
    switch (letter.IsEmpty() ? ' ' : letter[0])
    {
    case 'B':
        return SysDescription::kBlockServer;
    case 'D':
        return SysDescription::kDdeServer;
    case 'M':
        return SysDescription::kProcessMemory;
    case 'S':
        return SysDescription::kSystemValues;
    case 'O':
        return SysDescription::kOpcServer;
    default:
        return fallback;
    }
}

// A fetched identifier of a row the program keys by: never 0 or negative.
constexpr long long kMaxId32 = 0xFFFFFFFFLL;
} // namespace

// The result is FALSE in every case, so that a caller can log and fail in a single return
// statement.
BOOL CConfDatabase::Log(const char* label, const CString& text)
{
    OdbcLog(CString(label) + "\n" + text);
    return FALSE;
}

// Turns a computer name into its identifier in the working version (version 0) of the project
// being written, adding the computer when it is not there yet. The identifier is set only on
// success, and the pair is remembered in m_savedComputerIds.
BOOL CConfDatabase::GetCompId(const CString& name, DWORD& id)
{
    ConfStep step(*this);
    if (!step.Alloc("GetCompId - Alloc1"))
        return FALSE;
    const char* select =
        "SELECT id_computer FROM COMPUTER_LIST WHERE id_project=? AND id_version=0 AND computer_name=?";
    const std::vector<ConfArgument> byName = {Num(writeProjectId), Txt(name)};
    // The first pass looks the name up and, if it finds nothing, inserts it; the second pass runs
    // the same query to read back the identifier the row really got. A name already stored ends in
    // the first pass without an insert.
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        if (!step.Execute(select, byName, attempt == 0 ? "GetCompId  - Exec1" : "GetCompId  - Exec3"))
            return FALSE;
        if (IsRow(step.Fetch()))
        {
            long long value = 0;
            if (!step.Whole(1, 1, kMaxId32, value, "GetCompId  - Exec1"))
                return FALSE;
            id = static_cast<DWORD>(value);
            m_savedComputerIds[name.Str()] = id;
            return TRUE;
        }
        // The row was inserted a moment ago, so not finding it now is an error. Without this test
        // the second pass would go on to insert the name again.
        if (attempt == 1)
            return Log("GetCompId  - Exec3", "the computer " + name + " was not stored");
        // The SELECT still has its cursor open, and the same handle is about to run the INSERT.
        step.Reuse();
        // With -1 the number is left to the database. With keepIds the computer gets the number
        // recorded for its name, or else the next from the counter: if nextComputerId is 7, an
        // unrecorded name is stored as 7 and the counter moves to 8.
        long long newId = -1;
        if (keepIds)
        {
            const auto kept = m_keptComputerIds.find(name.Str());
            newId = kept != m_keptComputerIds.end() ? kept->second : nextComputerId++;
        }
        if (!step.Execute(
                "INSERT INTO COMPUTER_LIST(id_project,id_version,id_computer,computer_name) VALUES(?,0,?,?)",
                {Num(writeProjectId), Num(newId), Txt(name)}, "GetCompId - Exec2"))
            return FALSE;
    }
    return FALSE;
}

// Reads from the project and version being loaded, whereas GetCompId works on the project being
// written. The two must not be exchanged, because an identifier means something only within its
// own project and version.
BOOL CConfDatabase::GetCompName(DWORD id, CString& name)
{
    ConfStep step(*this);
    if (!step.Alloc("GetCompName - Alloc1") ||
        !step.Execute("SELECT computer_name FROM COMPUTER_LIST    WHERE id_project=? AND id_version=? AND "
                      "id_computer=?",
                      {Num(projectId), Num(versionId), Num(id)}, "GetCompName - Exec1"))
        return FALSE;
    const SQLRETURN rc = step.Fetch();
    if (!IsRow(rc))
    {
        // The checker's answer is ignored on purpose: it accepts the plain end of the rows, which
        // here means that the computer is missing. The Log call after it makes both cases a
        // failure.
        CheckResult(rc, step.Handle(), "GetCompName - Fetch1");
        return Log("GetCompName - Fetch1", "no computer " + CString(std::to_string(id).c_str()));
    }
    return step.Text(1, name);
}

// ---- Saving ----

BOOL CConfDatabase::FindIdByName(const char* sql, const std::vector<ConfArgument>& args, const char* label,
                                 DWORD& id)
{
    // Looks up one identifier by name for the save methods. The argument id is written only when a
    // row is found, so a caller passes in 0 and sees from a remaining 0 that the name is not
    // stored.
    ConfStep step(*this);
    if (!step.Alloc(label) || !step.Execute(sql, args, label))
        return FALSE;
    const SQLRETURN rc = step.Fetch();
    // Finding no row is not a failure here: the checker accepts the end of the rows and the method
    // returns TRUE with id untouched. Only a fetch that really failed gives FALSE.
    if (!IsRow(rc))
        return CheckResult(rc, step.Handle(), label);
    long long value = 0;
    // The lower bound of 1 keeps 0 free to mean "no identifier", which is how the callers read it.
    if (!step.Whole(1, 1, kMaxId32, value, label))
        return FALSE;
    id = static_cast<DWORD>(value);
    return TRUE;
}

// Works with plain inserts, so the working version's server tables must be empty beforehand;
// SaveKSF clears them first. It also relies on the order of the list: servers that bring an
// identifier come before those that ask for a new one. On return each description holds the
// identifier read back from its row.
BOOL CConfDatabase::SaveServerDescr(std::vector<SysDescription*>& descriptions)
{
    ConfStep step(*this);
    if (!step.Alloc("SaveServerDescr - Alloc1"))
        return FALSE;
    for (SysDescription* d : descriptions)
    {
        // The arguments must follow the column list of the INSERT: project, identifier, name and
        // kind, then four station items and two block items, ten values for ten markers. An
        // identifier of 0 is sent as -1, which asks the database for the next one.
        std::vector<ConfArgument> args = {Num(writeProjectId),
                                          Num(d->m_databaseId ? static_cast<long long>(d->m_databaseId) : -1),
                                          Txt(d->GetName()), Txt(CString(KindLetter(d->GetKind())))};
        for (int i = 0; i < 4; ++i)
            args.push_back(Txt(d->GetStationItem(i)));
        for (int i = 0; i < 2; ++i)
            args.push_back(Txt(d->GetBlockItem(i)));
        if (!step.Execute(
                "INSERT INTO SERVER_DESCRIPTION(id_project,id_version,id_server,server_name,serv_type,name1,"
                "name2,name3,name4,nameb1,nameb2) VALUES(?,0,?,?,?,?,?,?,?,?,?)",
                args, "SaveServerDescr - Exec1") ||
            !step.Execute("SELECT id_server FROM SERVER_DESCRIPTION WHERE id_project=? AND id_version=0 AND "
                          "server_name=?",
                          {Num(writeProjectId), Txt(d->GetName())}, "SaveServerDescr - Exec2"))
            return FALSE;
        // The identifier is read back by name for every server, including one that brought its
        // own, so the rest of the save uses what the table really holds.
        if (!IsRow(step.Fetch()))
            return Log("SaveServerDescr - Fetch2", "the server " + d->GetName() + " was not stored");
        long long id = 0;
        // Server identifiers are held to 1..65535, tighter than the 32 bits allowed for stations,
        // blocks and variables. LoadSysDescr applies the same limit, so the two have to be changed
        // together.
        if (!step.Whole(1, 1, 0xFFFF, id, "SaveServerDescr - Fetch2"))
            return FALSE;
        d->m_databaseId = static_cast<DWORD>(id);
        step.Reuse();
        // The variants go in by index with -1 as their number, so nothing in a row tells its
        // place; the order of the inserts has to be the order of the variants. SaveStation refers
        // to them as index plus one, and LoadSysDescr reads them back sorted by server_num.
        for (int v = 0; v < d->GetVariantCount(); ++v)
        {
            using T = SysDescription;
            if (!step.Execute(
                    "INSERT INTO SERVER_VARIANT(id_project,id_version,id_server,server_num,variant_name,"
                    "application,exe_path,share_name,topic,net_restriction,clsid) "
                    "VALUES(?,0,?,-1,?,?,?,?,?,?,?)",
                    {Num(writeProjectId), Num(id), Txt(d->GetVariantText(T::kVariantName, v)),
                     Txt(d->GetVariantText(T::kVariantServer, v)), Txt(d->GetVariantText(T::kVariantEXE, v)),
                     Txt(d->GetVariantText(T::kVariantShare, v)), Txt(d->GetVariantText(T::kVariantTopic, v)),
                     Txt(CString(d->GetNetworkLetter(v))), Txt(d->GetVariantText(T::kVariantCLSID, v))},
                    "SaveServerDescr - Exec3"))
                return FALSE;
        }
    }
    return TRUE;
}

// Writes the station's row, then its home computers, its link to the server and one row for each
// variant of a server that is not internal. The server must have been written before, because its
// identifier goes into the link rows. On success the station holds its own identifier, which
// SaveBuffer and SaveTag need next.
BOOL CConfDatabase::SaveStation(CStation& station, CMapWordToPtr& newStationIds)
{
    // The statements below name the switch columns and the COMPUTER_HOME table, which layouts
    // before 101 do not have.
    if (schemaVersion < 101)
        return Log("SaveStation - Exec1", "the database's layout cannot hold stations");
    SysDescription* description = station.GetDescription();
    if (!description)
        return Log("SaveStation - Exec1", "the station " + station.StationName + " has no server");
    // 0 stands for "no bridge computer". A name that is given is resolved first, and GetCompId
    // adds the computer if the project does not know it.
    DWORD bridge = 0;
    if (!station.CompBridge.IsEmpty() && !GetCompId(station.CompBridge, bridge))
        return FALSE;
    ConfStep step(*this);
    if (!step.Alloc("SaveStation - Alloc1"))
        return FALSE;
    // A station of that name already in the working version (one removed and made again) is
    // that station: its rows are updated, so that the name stays unique.
    if (!createProject && !station.m_databaseId &&
        !FindIdByName(
            "SELECT id_station FROM STATION_LIST WHERE id_project=? AND id_version=0 AND station_name=?",
            {Num(writeProjectId), Txt(station.StationName)}, "SaveStation - Exec2", station.m_databaseId))
        return FALSE;
    // A project being created has no rows to update, so even a station that carries an identifier
    // is inserted there. Otherwise the identifier may come from an earlier load or save, or from
    // the lookup by name just above.
    bool update = !createProject && station.m_databaseId != 0;
    // A missing bridge is stored as NULL and not as 0. LoadStation gets it back as 0, since the
    // column readers turn a NULL into 0.
    const ConfArgument bridgeValue = bridge ? Num(bridge) : ConfArgument::NullOf(SQL_INTEGER);
    if (update)
    {
        // The two switches are easy to confuse: switch_auto takes the value from the server
        // description and switch_auto_srv the one from the station. LoadStation reads them back in
        // the same way, so changing one side alone would swap the two settings.
        if (!step.Execute(
                "UPDATE STATION_LIST SET station_name=?,type_communication=?,attrib1=?,attrib2=?,attrib3=?,"
                "attrib4=?,switch_auto=?,switch_auto_srv=?,id_computer_bridge=? WHERE id_project=? AND "
                "id_version=0 AND id_station=?",
                {Txt(station.StationName), Num(station.TypeComm), Num(station.StAttr1), Num(station.StAttr2),
                 Num(station.StAttr3), Num(station.StAttr4), Num(description->ServerSwitchAuto),
                 Num(station.SwitchAuto), bridgeValue, Num(writeProjectId), Num(station.m_databaseId)},
                "SaveStation - Exec1"))
            return FALSE;
        // An identifier whose rows are gone (a save that was undone) makes the rows anew.
        update = step.ChangedRows() != 0;
    }
    // Reached for a new station and for one whose UPDATE changed no row. A driver that cannot
    // count reports -1, which is not 0 and therefore passes as updated.
    if (!update)
    {
        // With keepIds a station that already has a number keeps it: 12 is inserted as 12. Without
        // keepIds, or with no number yet, -1 goes in and the SELECT that follows fetches the
        // number given.
        const long long id =
            keepIds && station.m_databaseId ? static_cast<long long>(station.m_databaseId) : -1;
        if (!step.Execute(
                "INSERT INTO STATION_LIST(id_project,id_version,id_station,station_name,type_communication,"
                "attrib1,attrib2,attrib3,attrib4,switch_auto,switch_auto_srv,id_computer_bridge) "
                "VALUES(?,0,?,?,?,?,?,?,?,?,?,?)",
                {Num(writeProjectId), Num(id), Txt(station.StationName), Num(station.TypeComm),
                 Num(station.StAttr1), Num(station.StAttr2), Num(station.StAttr3), Num(station.StAttr4),
                 Num(description->ServerSwitchAuto), Num(station.SwitchAuto), bridgeValue},
                "SaveStation - Exec1") ||
            !step.Execute(
                "SELECT id_station FROM STATION_LIST WHERE id_project=? AND id_version=0 AND station_name=?",
                {Num(writeProjectId), Txt(station.StationName)}, "SaveStation - Exec2"))
            return FALSE;
        long long value = 0;
        // A fetch without a row and a number outside 1..0xFFFFFFFF both count as not stored, so
        // the station never goes on with an identifier of 0.
        if (!IsRow(step.Fetch()) || !step.Whole(1, 1, kMaxId32, value, "SaveStation - Exec2"))
            return Log("SaveStation - Exec2", "the station " + station.StationName + " was not stored");
        station.m_databaseId = static_cast<DWORD>(value);
        step.Reuse();
    }
    const DWORD id = station.m_databaseId;
    // The list of home computers is replaced as a whole: the old rows go first, then the current
    // names are inserted. This also drops computers taken off the list since the last save.
    if (!step.Execute("DELETE FROM COMPUTER_HOME WHERE id_project=? AND id_version=0 AND id_station=?",
                      {Num(writeProjectId), Num(id)}, "SaveStation - Exec10"))
        return FALSE;
    for (INT_PTR i = 0; i < station.CompHome.GetSize(); ++i)
    {
        const CString home = station.CompHome[i];
        DWORD computer = 0;
        // An empty entry has no computer behind it; passing it on would make GetCompId add a
        // computer with an empty name.
        if (home.IsEmpty())
            continue;
        // GetCompId works on a statement of its own, so it does not disturb the one used for the
        // inserts here.
        if (!GetCompId(home, computer) ||
            !step.Execute("INSERT INTO COMPUTER_HOME(id_project,id_version,id_station,id_computer_home)      "
                          "VALUES(?,0,?,?)",
                          {Num(writeProjectId), Num(id), Num(computer)}, "SaveStation - Exec10"))
            return FALSE;
    }
    // 0 means that the server was not written. SaveKSF copies in the identifier of the server
    // stored under the same name before it calls this method.
    if (!description->m_databaseId)
        return Log("SaveStation - Exec3", "the server " + description->GetName() + " was not stored");
    // A plain insert is enough because SaveKSF empties STATION_SERVER and STATION_VARIANT for the
    // whole working version at its start. Calling this method twice without that step would add
    // the rows a second time.
    if (!step.Execute(
            "INSERT INTO STATION_SERVER(id_project,id_version,id_station,id_server)    VALUES(?,0,?,?)",
            {Num(writeProjectId), Num(id), Num(description->m_databaseId)}, "SaveStation - Exec4"))
        return FALSE;
    // An internal server gets no variant rows, and LoadStation does not look for them. For the
    // others a row is written even for a variant not in use, because the load fails when one is
    // missing.
    if (!description->IsInternal())
        for (int v = 0; v < description->GetVariantCount(); ++v)
        {
            // Only a variant in use names a source computer. For the rest the row holds 'N' and
            // NULL, and no computer is looked up or added.
            const bool inUse = description->GetVariantNet(v);
            DWORD source = 0;
            if (inUse && !GetCompId(description->GetVariantText(SysDescription::kVariantComputer, v), source))
                return FALSE;
            // Variants are numbered from 1 in the table and from 0 in memory: variant 0 is stored
            // as server_num 1, and LoadStation puts it back at index 0.
            if (!step.Execute(
                    "INSERT INTO STATION_VARIANT(id_project,id_version,id_station,id_server,server_num,"
                    "network,id_computer_source) VALUES(?,0,?,?,?,?,?)",
                    {Num(writeProjectId), Num(id), Num(description->m_databaseId), Num(v + 1),
                     Txt(inUse ? "Y" : "N"), inUse ? Num(source) : ConfArgument::NullOf(SQL_INTEGER)},
                    "SaveStation - Exec5"))
                return FALSE;
        }
    // The station moves from the set of loaded identifiers to the set of written ones. What is
    // left in loadedStationIds once the stations are saved is what SaveKSF deletes, so leaving out
    // the removal would delete a station just written.
    newStationIds.SetAt(static_cast<WORD>(id), nullptr);
    loadedStationIds.RemoveKey(static_cast<WORD>(id));
    return TRUE;
}

// Follows the same path as SaveStation: find by name, update, insert when no row was changed, read
// the identifier back. The difference is that a block belongs to a station, so stationId has to be
// the identifier SaveStation has just settled.
BOOL CConfDatabase::SaveBuffer(CDbs& block, DWORD stationId, CMapWordToPtr& newBufferIds)
{
    ConfStep step(*this);
    if (!step.Alloc("SaveBuffer - Alloc1"))
        return FALSE;
    // The UPDATE and the INSERT below share these values, so their order must match the column
    // lists of both: name, size, period, hysteresis, expiry time and the two attributes.
    const std::vector<ConfArgument> values = {
        Txt(block.BufferName), Num(block.BufferSize),
        Num(block.Period),     ConfArgument::OfReal(static_cast<double>(block.Hysterezis)),
        Num(block.ExpireTime), Num(block.BuffAttr1),
        Num(block.BuffAttr2)};
    // The lookup includes the station, since blocks of different stations may have the same name
    // and must not take each other's rows.
    if (!createProject && !block.m_databaseId &&
        !FindIdByName(
            "SELECT id_buffer FROM BUFFER_LIST WHERE id_project=? AND id_version=0 AND id_station=? AND "
            "buffer_name=?",
            {Num(writeProjectId), Num(stationId), Txt(block.BufferName)}, "SaveBuffer  - Exec2",
            block.m_databaseId))
        return FALSE;
    bool update = !createProject && block.m_databaseId != 0;
    if (update)
    {
        // The UPDATE has the three keys in its WHERE clause, after the values to set, so they are
        // appended here in the order project, station, block.
        std::vector<ConfArgument> args = values;
        for (const ConfArgument& key : {Num(writeProjectId), Num(stationId), Num(block.m_databaseId)})
            args.push_back(key);
        if (!step.Execute(
                "UPDATE BUFFER_LIST SET buffer_name=?,buffer_size=?,period=?,hysterezis=?,expire_time=?,"
                "attrib1=?,attrib2=? WHERE id_project=? AND id_version=0 AND id_station=? AND id_buffer=?",
                args, "SaveBuffer  - Exec1"))
            return FALSE;
        // The station is part of the key, so a block whose number is stored under another station
        // changes no row here and is inserted under its new station.
        update = step.ChangedRows() != 0;
    }
    if (!update)
    {
        // The INSERT wants the keys in front, the reverse of the UPDATE. As with stations, -1 asks
        // for a new number unless keepIds holds on to the present one.
        std::vector<ConfArgument> args = {
            Num(writeProjectId), Num(stationId),
            Num(keepIds && block.m_databaseId ? static_cast<long long>(block.m_databaseId) : -1)};
        args.insert(args.end(), values.begin(), values.end());
        if (!step.Execute(
                "INSERT INTO BUFFER_LIST(id_project,id_version,id_station,id_buffer,buffer_name,buffer_size,"
                "period,hysterezis,expire_time,attrib1,attrib2) VALUES(?,0,?,?,?,?,?,?,?,?,?)",
                args, "SaveBuffer  - Exec1") ||
            !step.Execute(
                "SELECT id_buffer FROM BUFFER_LIST WHERE id_project=? AND id_version=0 AND id_station=? AND "
                "buffer_name=?",
                {Num(writeProjectId), Num(stationId), Txt(block.BufferName)}, "SaveBuffer  - Exec2"))
            return FALSE;
        long long value = 0;
        if (!IsRow(step.Fetch()) || !step.Whole(1, 1, kMaxId32, value, "SaveBuffer  - Exec2"))
            return Log("SaveBuffer  - Exec2", "the data block " + block.BufferName + " was not stored");
        block.m_databaseId = static_cast<DWORD>(value);
    }
    // As with stations, this keeps the block's rows out of the clean-up at the end of SaveKSF and
    // records the block for the next save.
    newBufferIds.SetAt(static_cast<WORD>(block.m_databaseId), nullptr);
    loadedBufferIds.RemoveKey(static_cast<WORD>(block.m_databaseId));
    return TRUE;
}

// A quick path for variables that already have identifiers: it renames them and marks them as
// present in the working version with few statements. *all becomes TRUE only when both steps
// changed exactly one row per variable. TRUE with *all FALSE means that the quick path did not
// cover everything, and SaveTag then handles each variable itself; repeating a rename or a mark
// does no harm. FALSE is kept for a statement that failed.
BOOL CConfDatabase::RenameAndKeepTags(const std::vector<const CPMakerConf*>& variables, bool* all)
{
    *all = false;
    // With nothing to do, *all is TRUE, so a caller may not read it as "every variable of the
    // block is known".
    if (variables.empty())
    {
        *all = true;
        return TRUE;
    }
    ConfStep step(*this);
    if (!step.Alloc("SaveTags - Alloc1"))
        return FALSE;
    if (m_dialect == ConfDialect::PostgreSQL)
    {
        // The names go as a parameter array (a statement planned for each row, but one that
        // finds each row by its key whatever the statistics); the working-version marks, which
        // carry no values, as one statement a thousand variables.
        std::vector<std::vector<ConfArgument>> names;
        // The numbers are gathered a second time as one array, because the second statement takes
        // them as a single parameter however many variables there are.
        ConfStep::ArrayColumn ids;
        for (const CPMakerConf* variable : variables)
        {
            names.push_back(
                {Txt(variable->GetText(kPMakerName)), Num(writeProjectId), Num(variable->PMakerID)});
            ids.numbers.push_back(variable->PMakerID);
        }
        SQLLEN renamedRows = 0, keptRows = 0;
        if (!step.ExecuteValueRows("UPDATE TAG SET tag_name=? WHERE id_project=? AND id_tag=?", names,
                                   "SaveTags - Exec1", &renamedRows))
            return FALSE;
        // A count that differs means that some identifier has no row in TAG, and the total does
        // not tell which one. The marks are then left to SaveTag along with the names.
        if (renamedRows != static_cast<SQLLEN>(variables.size()))
            return TRUE;
        // unnest turns the array into rows, and the lateral subquery finds the row of each
        // identifier. OFFSET 0 keeps PostgreSQL from merging that subquery into the outer query,
        // so the lookup stays one by key for each identifier. The rows found are then updated
        // through their ctid, their physical position, with no further search.
        if (!step.ExecuteArrays(
                "UPDATE OBJECT_VERSION SET object_delete='N' WHERE ctid=ANY(ARRAY(SELECT r.ctid FROM "
                "unnest(CAST(? AS BIGINT[])) AS u(id_object) CROSS JOIN LATERAL (SELECT ctid FROM "
                "OBJECT_VERSION WHERE id_project=? AND id_version=0 AND id_object=u.id_object OFFSET 0) AS "
                "r))",
                {ids}, {Num(writeProjectId)}, "SaveTags - Exec2", &keptRows))
            return FALSE;
        *all = keptRows == static_cast<SQLLEN>(variables.size());
        return TRUE;
    }
    // The path for the other dialects. The changed rows are summed over the batches and compared
    // with the number of variables at the end of each of the two steps.
    std::size_t renamed = 0, kept = 0;
    std::vector<ConfArgument> args;
    for (std::size_t first = 0; first < variables.size(); first += kCallsPerStatement)
    {
        // The last batch takes what is left. If a batch held 1000, then 2500 variables would go as
        // 1000, 1000 and 500.
        const std::size_t count = std::min(kCallsPerStatement, variables.size() - first);
        // The new names as a table of (identifier, name) rows.
        std::string rows;
        args.clear();
        for (std::size_t i = 0; i < count; ++i)
        {
            const CPMakerConf& variable = *variables[first + i];
            // The first row of the batch gives the columns their names and types by its casts; the
            // rows joined with UNION ALL take them over. Two variables make "SELECT
            // CAST(...),CAST(...) UNION ALL SELECT ?,?" with four arguments, identifier before
            // name each time.
            rows += i ? " UNION ALL SELECT ?,?"
                      : "SELECT CAST(? AS BIGINT) AS id_tag,CAST(? AS VARCHAR(255)) AS tag_name";
            args.push_back(ConfArgument::Of(variable.PMakerID));
            args.push_back(ConfArgument::OfText(variable.GetText(kPMakerName)));
        }
        // The marker for the project stands after the subquery, so its value has to follow those
        // of all the rows.
        args.push_back(ConfArgument::Of(writeProjectId));
        const std::string rename = "UPDATE TAG SET tag_name=r.tag_name FROM (" + rows +
                                   ") AS r WHERE TAG.id_project=? AND TAG.id_tag=r.id_tag";
        if (!step.Execute(rename.c_str(), args, "SaveTags - Exec1"))
            return FALSE;
        const SQLLEN changed = step.ChangedRows();
        // A negative count means that the driver cannot tell. *all stays FALSE and the variables
        // go through SaveTag, since success cannot be shown.
        if (changed < 0)
            return TRUE;
        renamed += static_cast<std::size_t>(changed);
    }
    // The marks are set only if the names were complete. Otherwise SaveTag repeats both steps for
    // each variable and can create the rows that are missing.
    if (renamed != variables.size())
        return TRUE;
    for (std::size_t first = 0; first < variables.size(); first += kCallsPerStatement)
    {
        const std::size_t count = std::min(kCallsPerStatement, variables.size() - first);
        std::string marks;
        // Here the project's marker comes first in the statement, so the list starts afresh with
        // its value and the identifiers follow.
        args.assign({ConfArgument::Of(writeProjectId)});
        for (std::size_t i = 0; i < count; ++i)
        {
            // Builds the list of markers for the IN clause: three variables give "?,?,?".
            marks += i ? ",?" : "?";
            args.push_back(ConfArgument::Of(variables[first + i]->PMakerID));
        }
        const std::string keep =
            "UPDATE OBJECT_VERSION SET object_delete='N' WHERE id_project=? AND id_version=0 "
            "AND id_object IN (" +
            marks + ")";
        if (!step.Execute(keep.c_str(), args, "SaveTags - Exec2"))
            return FALSE;
        const SQLLEN changed = step.ChangedRows();
        if (changed < 0)
            return TRUE;
        kept += static_cast<std::size_t>(changed);
    }
    *all = kept == variables.size();
    return TRUE;
}

// Saves the variable's own row and settles its identifier, but only adds the source row to the
// list; SaveTagSources writes the whole block's list later. The flag kept says that
// RenameAndKeepTags has already renamed and marked this variable, so neither is repeated. After
// success PMakerID is set and can be used as a key for the properties.
BOOL CConfDatabase::SaveTag(CPMakerConf& variable, DWORD stationId, DWORD bufferId,
                            std::vector<std::vector<long long>>& sources, bool kept)
{
    ConfStep step(*this);
    if (!step.Alloc("SaveTags - Alloc1"))
        return FALSE;
    const CString name = variable.GetText(kPMakerName);
    bool writeSource = true;
    // A variable of a name the project knows (in the recycle bin, say) takes that identifier.
    if (!createProject && !variable.PMakerID &&
        !FindIdByName("SELECT id_tag FROM TAG WHERE id_project=? AND tag_name=?",
                      {Num(writeProjectId), Txt(name)}, "SaveTags - Exec3", variable.PMakerID))
        return FALSE;
    // A created project has no rows yet, so even a variable that carries a number goes to the
    // insert below.
    bool update = !createProject && variable.PMakerID != 0;
    if (update && !kept)
    {
        if (!step.Execute("UPDATE TAG SET tag_name=? WHERE id_project=? AND id_tag=?",
                          {Txt(name), Num(writeProjectId), Num(variable.PMakerID)}, "SaveTags - Exec1"))
            return FALSE;
        update = step.ChangedRows() != 0;
        // A number that names no variable's row (changed by hand, or the rows of an undone
        // save): the row of the name, when the project has one, stays the variable's.
        DWORD named = 0;
        // Asked only when the UPDATE found no row. For example, a variable carries 40 but its name
        // is stored under 12: the UPDATE for 40 changes nothing, this lookup yields 12, and the
        // variable goes on as 12 instead of being created twice.
        if (!update && !FindIdByName("SELECT id_tag FROM TAG WHERE id_project=? AND tag_name=?",
                                     {Num(writeProjectId), Txt(name)}, "SaveTags - Exec3", named))
            return FALSE;
        // The row was found by this very name, so there is nothing to rename; it only has to be
        // marked as present, which the next step does.
        if (named)
        {
            variable.PMakerID = named;
            update = true;
        }
    }
    // The test is repeated because the block above may have changed update in either direction. A
    // kept variable passes by both branches, an updated one gets its mark here, and one without a
    // row is created in the branch below.
    if (update && !kept)
    {
        if (!KeepInWorkingVersion(variable.PMakerID, "SaveTags - Exec2"))
            return FALSE;
    }
    else if (!update)
    {
        // With keepIds the variable keeps its number or takes the next from nextObjectId, which
        // moves on by one. Otherwise -1 leaves the choice to the database, and the query after the
        // call finds the number by name.
        long long id = -1;
        if (keepIds)
            id = variable.PMakerID ? variable.PMakerID : nextObjectId++;
        if (!CallRoutine("New_Object", {Num(writeProjectId), Txt(name), Txt("T"), Num(id)},
                         "SaveTags - Exec1") ||
            !step.Execute("SELECT id_tag FROM TAG WHERE id_project=? AND tag_name=?",
                          {Num(writeProjectId), Txt(name)}, "SaveTags - Exec3"))
            return FALSE;
        long long value = 0;
        if (!IsRow(step.Fetch()) || !step.Whole(1, 1, kMaxId32, value, "SaveTags - Exec3"))
            return Log("SaveTags - Exec3", "the variable " + name + " was not stored");
        // From here on the variable goes by the number the table holds, even if another was asked
        // for.
        variable.PMakerID = static_cast<DWORD>(value);
        step.Reuse();
    }
    // The source row follows the variable wherever it now is (a variable moved to another data
    // block keeps its identifier).
    if (writeSource)
        sources.push_back({writeProjectId, variable.PMakerID, stationId, bufferId});
    return TRUE;
}

// Replaces the source rows of the given variables: the old ones are deleted first, then the new
// ones inserted. Each entry is project, variable, station, block, in that order. The DELETE leaves
// station and block out of its key, so a variable that has moved also loses the row pointing to
// its former place.
BOOL CConfDatabase::SaveTagSources(const std::vector<std::vector<long long>>& sources)
{
    ConfStep step(*this);
    if (m_dialect == ConfDialect::PostgreSQL)
    {
        // The array form needs one list per column, so the rows are turned on their side:
        // {1,10,3,5} and {1,11,3,5} become {1,1}, {10,11}, {3,3} and {5,5}. The DELETE takes the
        // first two lists, the INSERT all four.
        std::vector<ConfStep::ArrayColumn> columns(4);
        for (const std::vector<long long>& source : sources)
            for (std::size_t c = 0; c < columns.size(); ++c)
                columns[c].numbers.push_back(source[c]);
        // The chain stops at the first step that fails, so nothing is inserted unless the old rows
        // have been removed.
        return step.Alloc("SaveTags - Alloc1") &&
               step.ExecuteArrays(
                   "DELETE FROM TAG_SOURCE WHERE ctid=ANY(ARRAY(SELECT r.ctid FROM unnest(CAST(? AS "
                   "BIGINT[]),CAST(? AS BIGINT[])) AS u(id_project,id_tag) CROSS JOIN LATERAL (SELECT "
                   "ctid FROM TAG_SOURCE WHERE id_project=u.id_project AND id_version=0 AND "
                   "id_tag=u.id_tag OFFSET 0) AS r))",
                   {columns[0], columns[1]}, {}, "SaveTags - Exec4") &&
               step.ExecuteArrays(
                   "INSERT INTO TAG_SOURCE(id_project,id_version,id_tag,id_station,id_buffer) SELECT "
                   "u.id_project,0,u.id_tag,u.id_station,u.id_buffer FROM unnest(CAST(? AS BIGINT[]),"
                   "CAST(? AS BIGINT[]),CAST(? AS BIGINT[]),CAST(? AS BIGINT[])) AS "
                   "u(id_project,id_tag,id_station,id_buffer)",
                   columns, {}, "SaveTags - Exec5");
    }
    // The DELETE has two markers, so the project and the variable are copied out of each entry;
    // the INSERT can use the entries as they are.
    std::vector<std::vector<long long>> keys;
    keys.reserve(sources.size());
    for (const std::vector<long long>& source : sources)
        keys.push_back({source[0], source[1]});
    return step.Alloc("SaveTags - Alloc1") &&
           step.ExecuteRows("DELETE FROM TAG_SOURCE WHERE id_project=? AND id_version=0 AND id_tag=?", keys,
                            "SaveTags - Exec4") &&
           step.ExecuteRows(
               "INSERT INTO TAG_SOURCE(id_project,id_version,id_tag,id_station,id_buffer)          "
               "VALUES(?,0,?,?,?)",
               sources, "SaveTags - Exec5");
}

// Puts the variables of the recycle bin into the state LoadAshTags looks for: marked as deleted in
// the working version and without a source row. The row in TAG stays, so the name keeps its
// identifier and SaveTag can find it again if the variable comes back.
BOOL CConfDatabase::SaveAshTags(CObArray& deletedTags)
{
    // A created project that gives out its own identifiers does not know the numbers these
    // variables carry, so there are no rows to mark.
    if (createProject && !keepIds)
        return TRUE;
    ConfStep step(*this);
    if (!step.Alloc("SaveAshObject - Alloc1"))
        return FALSE;
    for (INT_PTR i = 0; i < deletedTags.GetSize(); ++i)
    {
        auto* variable = dynamic_cast<CPMakerConf*>(deletedTags[i]);
        // The cast gives null for an entry that is null or of another type. A variable with
        // identifier 0 has no row in the database, so there is nothing to mark for it either.
        if (!variable || !variable->PMakerID)
            continue;
        if (!step.Execute("UPDATE OBJECT_VERSION SET object_delete='Y'              WHERE id_project=? AND "
                          "id_version=0 AND id_object=?",
                          {Num(writeProjectId), Num(variable->PMakerID)}, "SaveAshObject - Exec1") ||
            !step.Execute("DELETE FROM TAG_SOURCE WHERE id_project=? AND id_version=0 AND id_tag=?",
                          {Num(writeProjectId), Num(variable->PMakerID)}, "SaveAshObject - Exec1"))
            return FALSE;
    }
    return TRUE;
}

// Saves the whole description into the working version. The order is fixed by the identifiers:
// servers before the stations that name them, a station before its blocks, a block before its
// variables, and the rows no longer wanted at the end, once it is known what was written. The
// method neither commits nor rolls back, and objects that received identifiers keep them even when
// a later step returns FALSE.
BOOL CConfDatabase::SaveKSF(CObArray& stations, CObArray& deletedTags)
{
    if (!EnsureConnected())
        return FALSE;
    {
        ConfStep step(*this);
        if (!step.Alloc("mazani v obezlici - Alloc1"))
            return FALSE;
        // The tables that refer to a server are emptied before SERVER_DESCRIPTION itself. These
        // four are written anew by each save, unlike the rows of stations, blocks and variables,
        // which are updated in place.
        for (const char* table :
             {"STATION_VARIANT", "STATION_SERVER", "SERVER_VARIANT", "SERVER_DESCRIPTION"})
        {
            const std::string sql =
                std::string("DELETE FROM ") + table + " WHERE id_project=? AND id_version=0";
            const char* label = std::string(table) == "SERVER_DESCRIPTION" ? "Save mazani v obezlici- Exec"
                                                                           : "mazani v obezlici - Exec";
            if (!step.Execute(sql.c_str(), {Num(writeProjectId)}, label))
                return FALSE;
        }
    }
    // The two internal servers first, with their fixed identifiers, then each station's server
    // once by name. A server keeps the identifier it has, so that a save does not move it (each
    // save would otherwise take the next identifiers of the project, until they run out); only a
    // new one, or one whose identifier an earlier server of the list holds, gets the database's
    // next. Those are written last: the next identifier of a new project could be one that a
    // server written after it keeps.
    SysDescription system(SysDescription::kSystemValues);
    system.SetName(SysDescription::kSystemName);
    system.m_databaseId = 1;
    SysDescription memory(SysDescription::kProcessMemory);
    memory.SetName(SysDescription::kMemoryName);
    memory.m_databaseId = 2;
    std::vector<SysDescription*> descriptions = {&system, &memory};
    std::vector<SysDescription*> newDescriptions;
    // The map starts with the internal servers, so a station whose server bears one of their names
    // shares that row instead of adding another.
    std::map<std::string, SysDescription*> byName = {{SysDescription::kSystemName, &system},
                                                     {SysDescription::kMemoryName, &memory}};
    // 1 and 2 are taken from the start, so a server of a station that carries one of these numbers
    // is given a new one.
    std::set<DWORD> serverIds = {system.m_databaseId, memory.m_databaseId};
    for (INT_PTR i = 0; i < stations.GetSize(); ++i)
    {
        auto* station = dynamic_cast<CStation*>(stations[i]);
        if (!station || !station->GetDescription())
            continue;
        SysDescription* d = station->GetDescription();
        // emplace fails when the name is already listed. The first station with that name supplies
        // the contents of the server's row, and later ones only share its identifier.
        if (!byName.emplace(d->GetName().Str(), d).second)
            continue;
        // The insert into the set fails for a number already taken. With three different servers
        // carrying 5, 5 and 0, the first keeps 5, while the second and the third are reset to 0
        // and wait in newDescriptions.
        if (d->m_databaseId && serverIds.insert(d->m_databaseId).second)
            descriptions.push_back(d);
        else
        {
            d->m_databaseId = 0;
            newDescriptions.push_back(d);
        }
    }
    descriptions.insert(descriptions.end(), newDescriptions.begin(), newDescriptions.end());
    // Station names are unique in a version and variable names in a project: two of one name
    // would become one row.
    std::set<std::string> stationNames, variableNames;
    for (INT_PTR i = 0; i < stations.GetSize(); ++i)
    {
        auto* station = dynamic_cast<CStation*>(stations[i]);
        if (!station)
            continue;
        // The names are checked before any station or variable is written. Without this, the
        // lookup by name in SaveStation would lead the second station to the row of the first and
        // overwrite it.
        if (!stationNames.insert(station->StationName.Str()).second)
            return Log("SaveStation - Exec1", "two stations are named " + station->StationName);
        for (int b = 0; b < station->GetDbsCount(); ++b)
            for (int v = 0; v < station->GetDbs(b)->GetVariableCount(); ++v)
            {
                // The set spans all stations and blocks, since a variable's row is looked up by
                // project and name alone.
                const char* name = station->GetDbs(b)->GetVariable(v)->GetText(kPMakerName);
                if (!variableNames.insert(name).second)
                    return Log("SaveTags - Exec1", CString("two variables are named ") + name);
            }
    }
    if (!SaveServerDescr(descriptions))
        return FALSE;
    CMapWordToPtr newStationIds, newBufferIds;
    for (INT_PTR i = 0; i < stations.GetSize(); ++i)
    {
        auto* station = dynamic_cast<CStation*>(stations[i]);
        // A station without a server is not written. If it was loaded before, its identifier stays
        // in loadedStationIds and the clean-up below counts it among the stations that are gone.
        if (!station || !station->GetDescription())
            continue;
        // A station shares the identifier of the server written under its server's name.
        station->GetDescription()->m_databaseId =
            byName[station->GetDescription()->GetName().Str()]->m_databaseId;
        if (!SaveStation(*station, newStationIds))
            return FALSE;
        for (int b = 0; b < station->GetDbsCount(); ++b)
        {
            CDbs* block = station->GetDbs(b);
            // Must come after SaveStation, which may have just given the station its identifier.
            if (!SaveBuffer(*block, station->m_databaseId, newBufferIds))
                return FALSE;
            // The block's variables' own rows one by one (each reads its identifier back), their
            // source rows and the removal of their older property rows a statement for the block.
            std::vector<std::vector<long long>> sources;
            std::vector<DWORD> ids;
            std::vector<const CPMakerConf*> known;
            // Only variables that already have a number can take the quick path, and in a created
            // project even those have no row yet.
            if (!createProject)
                for (int v = 0; v < block->GetVariableCount(); ++v)
                    if (block->GetVariable(v)->PMakerID != 0)
                        known.push_back(block->GetVariable(v));
            bool allKept = false;
            if (!RenameAndKeepTags(known, &allKept))
                return FALSE;
            for (int v = 0; v < block->GetVariableCount(); ++v)
            {
                CPMakerConf& variable = *block->GetVariable(v);
                // allKept speaks only for the variables in known, and it is also TRUE when that
                // list is empty. The test of the identifier is therefore needed, or a new variable
                // would pass as already written and never get its row.
                const bool kept = allKept && !createProject && variable.PMakerID != 0;
                if (!SaveTag(variable, station->m_databaseId, block->m_databaseId, sources, kept))
                    return FALSE;
                // Collected after SaveTag, because a new variable has no identifier before that
                // call.
                ids.push_back(block->GetVariable(v)->PMakerID);
            }
            if (!SaveTagSources(sources))
                return FALSE;
            if (rights & kRightTags)
            {
                // The old properties are removed before the new ones are written, so a property
                // that has gone from the variable does not linger in the database.
                if (!DeletePMakerProps(ids))
                    return FALSE;
                // The calls of the whole block are gathered first and written together, which
                // saves a round of statements for each variable.
                PropertyCalls calls;
                for (int v = 0; v < block->GetVariableCount(); ++v)
                    AddPMakerPropCalls(*block->GetVariable(v), block->GetVariable(v)->PMakerID, calls);
                if (!WritePropertyCalls(calls))
                    return FALSE;
            }
        }
    }
    // Without this right the recycle bin and the rows of removed stations and blocks are left
    // alone. The sets of loaded identifiers are not renewed in that case either.
    if (rights & kRightTags)
    {
        if (!SaveAshTags(deletedTags))
            return FALSE;
        ConfStep step(*this);
        if (!step.Alloc("SaveKSF - Alloc"))
            return FALSE;
        // What is still in the set was loaded or saved earlier but not written this time. If 1, 2
        // and 3 were loaded and this save wrote 1, 3 and 4, only 2 is left and loses its rows.
        POSITION pos = loadedStationIds.GetStartPosition();
        while (pos)
        {
            WORD id = 0;
            void* unused = nullptr;
            loadedStationIds.GetNextAssoc(pos, id, unused);
            // STATION_LIST comes last, so the rows that refer to a station are gone before the
            // station itself.
            for (const char* table : {"STATION_VARIANT", "STATION_SERVER", "TAG_SOURCE", "BUFFER_LIST",
                                      "COMPUTER_HOME", "STATION_LIST"})
            {
                const std::string sql = std::string("DELETE FROM ") + table +
                                        " WHERE id_project=? AND id_version=0 AND id_station=?";
                if (!step.Execute(sql.c_str(), {Num(writeProjectId), Num(id)}, "SaveKSF - Exec1"))
                    return FALSE;
            }
        }
        // This covers blocks taken out of stations that still exist. A block of a station removed
        // just above may be in this set too; its deletes then find no rows, which is no error.
        pos = loadedBufferIds.GetStartPosition();
        while (pos)
        {
            WORD id = 0;
            void* unused = nullptr;
            loadedBufferIds.GetNextAssoc(pos, id, unused);
            for (const char* table : {"TAG_SOURCE", "BUFFER_LIST"})
            {
                const std::string sql = std::string("DELETE FROM ") + table +
                                        " WHERE id_project=? AND id_version=0 AND id_buffer=?";
                if (!step.Execute(sql.c_str(), {Num(writeProjectId), Num(id)}, "SaveKSF - Exec2"))
                    return FALSE;
            }
        }
        // The sets must now describe what this save wrote, since the next save works out the
        // removed stations and blocks from them. Keeping the old contents would leave new stations
        // untracked.
        loadedStationIds.RemoveAll();
        loadedBufferIds.RemoveAll();
        POSITION p = newStationIds.GetStartPosition();
        while (p)
        {
            WORD id = 0;
            void* unused = nullptr;
            newStationIds.GetNextAssoc(p, id, unused);
            loadedStationIds.SetAt(id, nullptr);
        }
        p = newBufferIds.GetStartPosition();
        while (p)
        {
            WORD id = 0;
            void* unused = nullptr;
            newBufferIds.GetNextAssoc(p, id, unused);
            loadedBufferIds.SetAt(id, nullptr);
        }
    }
    return TRUE;
}

// ---- Loading ----

BOOL CConfDatabase::LoadSysDescr(std::vector<std::unique_ptr<SysDescription>>& descriptions)
{
    // Works in two rounds on one statement: first all the servers, then the variants of each. The
    // variants cannot be queried while the cursor over the servers is still open on the same
    // handle.
    ConfStep step(*this);
    if (!step.Alloc("LoadSysDescr - Alloc1") ||
        !step.Execute("SELECT id_server,server_name,serv_type,name1,name2,name3,name4,nameb1,nameb2    FROM "
                      "SERVER_DESCRIPTION WHERE id_project=? AND id_version=? ORDER BY id_server",
                      {Num(projectId), Num(versionId)}, "LoadSysDescr - Exec1"))
        return FALSE;
    SQLRETURN rc;
    while (IsRow(rc = step.Fetch()))
    {
        auto d = std::make_unique<SysDescription>();
        long long id = 0;
        CString name, kind, text;
        if (!step.Whole(1, 1, 0xFFFF, id, "LoadSysDescr - Fetch1") || !step.Text(2, name) ||
            !step.Text(3, kind))
            return FALSE;
        d->m_databaseId = static_cast<DWORD>(id);
        d->SetName(name);
        // A letter that KindOfLetter does not know leaves the kind the new object was made with.
        d->SetKind(KindOfLetter(kind, d->GetKind()));
        // Columns 4 to 9 hold six item texts: the first four belong to the station, the last two
        // to the block. For i = 5 this reads column 9 into block item 1.
        for (int i = 0; i < 6; ++i)
        {
            if (!step.Text(static_cast<SQLUSMALLINT>(4 + i), text))
                return FALSE;
            if (i < 4)
                d->SetStationItem(i, text);
            else
                d->SetBlockItem(i - 4, text);
        }
        descriptions.push_back(std::move(d));
    }
    // The loop ends in the same way at the last row and on a failed fetch. Only this check keeps a
    // broken read from passing as a shorter list.
    if (!CheckResult(rc, step.Handle(), "LoadSysDescr - Fetch1"))
        return FALSE;
    step.Reuse();
    for (auto& d : descriptions)
    {
        // The clsid column is asked for only in layouts after 101; the number of columns read
        // below uses the same condition and has to change with it.
        const std::string sql =
            std::string("SELECT variant_name,application,exe_path,share_name,topic,net_restriction ") +
            (schemaVersion > 101 ? ",clsid " : "") +
            "FROM SERVER_VARIANT WHERE id_project=? AND id_version=? AND id_server = ? ORDER BY "
            "server_num";
        if (!step.Execute(sql.c_str(), {Num(projectId), Num(versionId), Num(d->m_databaseId)},
                          "LoadSysDescr - Exec2"))
            return FALSE;
        struct Variant
        {
            CString texts[6];
            CString restriction;
        };
        std::vector<Variant> variants;
        while (IsRow(rc = step.Fetch()))
        {
            Variant v;
            const int columns = schemaVersion > 101 ? 7 : 6;
            for (int c = 0; c < columns; ++c)
            {
                // The columns do not line up with the array: 0 to 4 go into texts 0 to 4, column 5
                // is the restriction, and column 6 goes into texts[5]. In a layout without clsid
                // the loop stops after column 5 and texts[5] stays empty.
                CString& target = c < 5 ? v.texts[c] : c == 5 ? v.restriction : v.texts[5];
                if (!step.Text(static_cast<SQLUSMALLINT>(c + 1), target))
                    return FALSE;
            }
            variants.push_back(v);
        }
        if (!CheckResult(rc, step.Handle(), "LoadSysDescr - Fetch2"))
            return FALSE;
        step.Reuse();
        // Checked before the count is set, so a database with more variants than the object can
        // hold fails the load instead of losing some of them.
        if (variants.size() > static_cast<std::size_t>(SysDescription::kMaxVariants))
            return Log("LoadSysDescr - Fetch2", "the server " + d->GetName() + " has too many variants");
        // A server keeps at least its one default variant.
        if (!variants.empty())
            d->SetVariantCount(static_cast<int>(variants.size()));
        using T = SysDescription;
        for (int n = 0; n < static_cast<int>(variants.size()); ++n)
        {
            const Variant& v = variants[static_cast<std::size_t>(n)];
            d->SetVariantText(T::kVariantName, n, v.texts[0]);
            d->SetVariantText(T::kVariantServer, n, v.texts[1]);
            d->SetVariantText(T::kVariantEXE, n, v.texts[2]);
            d->SetVariantText(T::kVariantShare, n, v.texts[3]);
            d->SetVariantText(T::kVariantTopic, n, v.texts[4]);
            d->SetVariantText(T::kVariantCLSID, n, v.texts[5]);
            // The source computer belongs to a station and not to the server; LoadStation fills it
            // in on the station's own copy.
            d->SetVariantText(T::kVariantComputer, n, "");
            // 'N' sets both the option and the use of the network, 'L' only the option, and any
            // other letter neither. An empty text is treated as 'X' and so counts among the
            // others.
            const char letter = v.restriction.IsEmpty() ? 'X' : v.restriction[0];
            d->SetNetworkOption(n, letter == 'L' || letter == 'N');
            d->SetVariantNet(n, letter == 'N');
        }
    }
    return TRUE;
}

// Builds one station with its own copy of the server description. The pointer is null until
// everything has been read, and on success the object belongs to the caller. Blocks and variables
// are not part of it; LoadBuffersAndTags adds those.
BOOL CConfDatabase::LoadStation(const SysDescription& description, DWORD stationId, CStation*& station)
{
    station = nullptr;
    ConfStep step(*this);
    // Layouts before 101 have no switches; up to 100 the home computer is a column of the
    // station's row.
    const bool switches = schemaVersion >= 101;
    const std::string select =
        std::string("SELECT S.station_name,S.type_communication,S.attrib1,S.attrib2, S.attrib3,S.attrib4,"
                    "S.id_computer_bridge,D.server_name,S.id_station") +
        (switches ? ",S.switch_auto,S.switch_auto_srv" : "") +
        " FROM STATION_LIST S,SERVER_DESCRIPTION D WHERE S.id_project=? AND S.id_station=? AND "
        "S.id_version=? AND D.id_server=? AND D.id_project=? AND D.id_version=?";
    if (!step.Alloc("LoadStations - Alloc1") ||
        !step.Execute(select.c_str(),
                      {Num(projectId), Num(stationId), Num(versionId), Num(description.m_databaseId),
                       Num(projectId), Num(versionId)},
                      "LoadStations - Exec1"))
        return FALSE;
    SQLRETURN rc = step.Fetch();
    if (!IsRow(rc))
    {
        // Called for what it logs about a failed fetch. A missing row is an error here, because
        // the identifier came from a STATION_SERVER row.
        CheckResult(rc, step.Handle(), "LoadStations - Fetch1");
        return Log("LoadStations - Fetch1", "no station " + CString(std::to_string(stationId).c_str()));
    }
    auto made = std::make_unique<CStation>();
    // The two switches start from the description and from the new station, so a layout without
    // those columns leaves the values already there.
    long long type = 0, a[4] = {}, bridge = 0, switchAuto = description.ServerSwitchAuto,
              switchAutoServer = made->SwitchAuto;
    CString serverName;
    if (!step.Text(1, made->StationName) || !step.Whole(2, 0, 0xFF, type, "LoadStations - Fetch1"))
        return FALSE;
    // The limits are those of the fields the values go into, so the casts to BYTE and WORD further
    // down cannot cut anything.
    for (int i = 0; i < 4; ++i)
        if (!step.Whole(static_cast<SQLUSMALLINT>(3 + i), 0, 0xFFFF, a[i], "LoadStations - Fetch1"))
            return FALSE;
    if (!step.Whole(7, 0, kMaxId32, bridge, "LoadStations - Fetch1") || !step.Text(8, serverName))
        return FALSE;
    if (switches && (!step.Whole(10, 0, 0xFF, switchAuto, "LoadStations - Fetch1") ||
                     !step.Whole(11, 0, 0xFF, switchAutoServer, "LoadStations - Fetch1")))
        return FALSE;
    step.Reuse();
    made->TypeComm = static_cast<BYTE>(type);
    made->StAttr1 = static_cast<WORD>(a[0]);
    made->StAttr2 = static_cast<WORD>(a[1]);
    made->StAttr3 = static_cast<WORD>(a[2]);
    made->StAttr4 = static_cast<WORD>(a[3]);
    made->m_databaseId = stationId;
    // Each station gets its own copy, because the computers and the use of the variants are set
    // per station below. The code goes on writing through this pointer after SetDescription, so
    // the station has to hold this very object and not a duplicate.
    auto* copy = new SysDescription(description);
    copy->m_databaseId = description.m_databaseId;
    copy->ServerSwitchAuto = static_cast<BYTE>(switchAuto);
    made->SetDescription(copy);
    made->SwitchAuto = static_cast<BYTE>(switchAutoServer);
    // Noted so that the next save can tell that a station known to the database is no longer
    // written.
    loadedStationIds.SetAt(static_cast<WORD>(stationId), nullptr);

    const bool homeInRow = schemaVersion <= 100;
    const char* homeLabel = homeInRow ? "LoadStations - Exec11" : "LoadStations - Exec10";
    if (!step.Execute(homeInRow ? "SELECT id_computer_home FROM STATION_LIST        WHERE id_project=? AND "
                                  "id_version=? AND id_station=?"
                                : "SELECT id_computer_home FROM COMPUTER_HOME        WHERE id_project=? AND "
                                  "id_version=? AND id_station=?",
                      {Num(projectId), Num(versionId), Num(stationId)}, homeLabel))
        return FALSE;
    // The identifiers are collected first and turned into names after the cursor has been closed,
    // so GetCompName does not run its queries in the middle of this one.
    std::vector<DWORD> homes;
    while (IsRow(rc = step.Fetch()))
    {
        long long home = 0;
        if (!step.Whole(1, 0, kMaxId32, home, homeLabel))
            return FALSE;
        // 0 also stands for NULL, which the old layout can hold in the station's row when there is
        // no home computer.
        if (home)
            homes.push_back(static_cast<DWORD>(home));
    }
    if (!CheckResult(rc, step.Handle(), homeLabel))
        return FALSE;
    step.Reuse();
    for (DWORD home : homes)
    {
        CString name;
        if (!GetCompName(home, name))
            return FALSE;
        made->CompHome.Add(name);
    }
    if (bridge && !GetCompName(static_cast<DWORD>(bridge), made->CompBridge))
        return FALSE;
    if (!copy->IsInternal())
        for (int n = 1; n <= copy->GetVariantCount(); ++n)
        {
            if (!step.Execute(
                    "SELECT network,id_computer_source FROM STATION_VARIANT        WHERE id_project=? AND "
                    "id_version=? AND id_server=? AND id_station=? AND server_num=?",
                    {Num(projectId), Num(versionId), Num(description.m_databaseId), Num(stationId), Num(n)},
                    "LoadStations - Exec2"))
                return FALSE;
            rc = step.Fetch();
            // SaveStation writes a row for every variant of such a server, so a gap means that
            // station and server do not fit together, and the load stops.
            if (!IsRow(rc))
            {
                CheckResult(rc, step.Handle(), "LoadStations - Fetch2");
                return Log("LoadStations - Fetch2",
                           "the station " + made->StationName + " lacks a variant row");
            }
            CString network;
            long long source = 0;
            if (!step.Text(1, network) || !step.Whole(2, 0, kMaxId32, source, "LoadStations - Fetch2"))
                return FALSE;
            step.Reuse();
            const bool inUse = !network.IsEmpty() && (network[0] == 'Y' || network[0] == 'y');
            copy->SetVariantNet(n - 1, inUse);
            CString computer;
            // The name is looked up only for a variant in use that has a source. In the other
            // cases the text stays empty and is stored empty on the next line.
            if (inUse && source && !GetCompName(static_cast<DWORD>(source), computer))
                return FALSE;
            copy->SetVariantText(SysDescription::kVariantComputer, n - 1, computer);
        }
    // Until this point the smart pointer owns the station, so each early return above frees it.
    // From here on the caller does.
    station = made.release();
    return TRUE;
}

// Reads the station's blocks, hands the given variable rows out to them, then loads the properties
// of each variable. The rows must be those LoadTagRows collected for this station, and
// m_databaseId must already be set.
BOOL CConfDatabase::LoadBuffersAndTags(CStation& station, int formatVersion,
                                       const std::vector<LoadedTagRow>& tags)
{
    ConfStep step(*this);
    if (!step.Alloc("LoadBuffers - Alloc1") ||
        !step.Execute(
            "SELECT id_buffer,buffer_name,buffer_size,period,hysterezis,attrib1,attrib2,expire_time    FROM "
            "BUFFER_LIST WHERE id_project=? AND id_version=? AND id_station=? ORDER BY id_buffer",
            {Num(projectId), Num(versionId), Num(station.m_databaseId)}, "LoadBuffers - Exec1"))
        return FALSE;
    SQLRETURN rc;
    while (IsRow(rc = step.Fetch()))
    {
        auto block = std::make_unique<CDbs>();
        long long id = 0, size = 0, period = 0, a1 = 0, a2 = 0, expire = 0;
        double hysteresis = 0;
        // Each upper limit fits the field the value is cast to below. The expiry time is the one
        // signed value and may be negative.
        if (!step.Whole(1, 1, kMaxId32, id, "LoadBuffers - Fetch1") || !step.Text(2, block->BufferName) ||
            !step.Whole(3, 0, 0xFFFF, size, "LoadBuffers - Fetch1") ||
            !step.Whole(4, 0, kMaxId32, period, "LoadBuffers - Fetch1") ||
            !step.Real(5, hysteresis, "LoadBuffers - Fetch1") ||
            !step.Whole(6, 0, 0xFFFF, a1, "LoadBuffers - Fetch1") ||
            !step.Whole(7, 0, 0xFFFF, a2, "LoadBuffers - Fetch1") ||
            !step.Whole(8, INT32_MIN, INT32_MAX, expire, "LoadBuffers - Fetch1"))
            return FALSE;
        block->m_databaseId = static_cast<DWORD>(id);
        block->BufferSize = static_cast<WORD>(size);
        block->Period = static_cast<DWORD>(period);
        block->Hysterezis = static_cast<float>(hysteresis);
        block->BuffAttr1 = static_cast<WORD>(a1);
        block->BuffAttr2 = static_cast<WORD>(a2);
        block->ExpireTime = static_cast<LONG>(expire);
        loadedBufferIds.SetAt(static_cast<WORD>(id), nullptr);
        station.AddDbs(block.release());
    }
    if (!CheckResult(rc, step.Handle(), "LoadBuffers - Fetch1"))
        return FALSE;
    step.Reuse();
    // The station's variables, each block's in identifier order; a row of a block the station
    // does not have is passed over, as a query per block would.
    std::unordered_map<DWORD, CDbs*> blocks;
    // The map points to the blocks the station now holds, so finding a row's block does not need a
    // search through all of them.
    for (int b = 0; b < station.GetDbsCount(); ++b)
        blocks.emplace(station.GetDbs(b)->m_databaseId, station.GetDbs(b));
    std::unordered_map<CDbs*, std::vector<std::unique_ptr<CPMakerConf>>> variables;
    for (const LoadedTagRow& row : tags)
    {
        // The range is tested before the cast, because the cast keeps only the low 32 bits: a
        // block number of 4294967301 would become 5 and put the variable into block 5.
        const auto block = row.buffer < 0 || row.buffer > kMaxId32
                               ? blocks.end()
                               : blocks.find(static_cast<DWORD>(row.buffer));
        if (block == blocks.end())
            continue;
        // A bad block number only skips the row, but a bad variable number in a block of this
        // station fails the load, since the properties are read by it.
        if (row.id < 1 || row.id > kMaxId32)
            return Log("LoadTags - Fetch1", "column 2 holds " + CString(std::to_string(row.id).c_str()) +
                                                ", outside 1.." + CString(std::to_string(kMaxId32).c_str()));
        auto variable = std::make_unique<CPMakerConf>(block->second);
        variable->PMakerID = static_cast<DWORD>(row.id);
        variable->SetText(kPMakerName, row.name);
        variables[block->second].push_back(std::move(variable));
    }
    for (int b = 0; b < station.GetDbsCount(); ++b)
    {
        CDbs* block = station.GetDbs(b);
        // A block without variables gets an empty list from the map, so the loop simply does
        // nothing for it.
        for (auto& variable : variables[block])
        {
            // The properties are read before the block takes the variable over. After a failure,
            // the variables not yet handed over are freed with the map.
            if (!ReadTagProperties(*variable, variable->PMakerID, FALSE, formatVersion))
                return FALSE;
            block->AddVariable(variable.release());
        }
    }
    return TRUE;
}

// Fills the recycle bin for the loaded version. Two kinds of variables belong there: those marked
// 'Y', and those marked 'N' that have no source row and so are part of no block. LoadTagRows asks
// for 'N' with a source row, so a variable turns up in one of the two places and not in both.
BOOL CConfDatabase::LoadAshTags(CObArray& deletedTags, int formatVersion)
{
    ConfStep step(*this);
    if (!step.Alloc("LoadAshObject - Alloc1") ||
        !step.Execute(
            "SELECT T.id_tag,T.tag_name FROM TAG T,OBJECT_VERSION O       WHERE T.id_project=? AND "
            "O.id_project=? AND O.id_version=?       AND O.id_object=T.id_tag AND ((O.object_delete='N' AND "
            "      not exists (select * from tag_source S where s.id_project = t.id_project AND       "
            "s.id_version = O.id_version AND S.id_tag = T.id_tag) OR (O.object_delete='Y'))) ORDER BY "
            "T.id_tag",
            {Num(projectId), Num(projectId), Num(versionId)}, "LoadAshObject - Exec1"))
        return FALSE;
    std::vector<std::unique_ptr<CPMakerConf>> variables;
    SQLRETURN rc;
    while (IsRow(rc = step.Fetch()))
    {
        auto variable = std::make_unique<CPMakerConf>();
        long long id = 0;
        CString name;
        if (!step.Whole(1, 1, kMaxId32, id, "LoadAshObject - Exec1") || !step.Text(2, name))
            return FALSE;
        variable->PMakerID = static_cast<DWORD>(id);
        variable->SetText(kPMakerName, name);
        variables.push_back(std::move(variable));
    }
    if (!CheckResult(rc, step.Handle(), "LoadAshObject - Exec1"))
        return FALSE;
    // The names were read to the end first, so that the queries for the properties do not run
    // while this cursor is still open.
    for (auto& variable : variables)
    {
        BOOL missing = FALSE;
        if (!ReadTagProperties(*variable, variable->PMakerID, TRUE, formatVersion, &missing))
            return FALSE;
        // Set after the properties have been read, so nothing read from the database can overwrite
        // the two marks.
        variable->m_deleted = TRUE;
        variable->m_knownToDatabase = TRUE;
        deletedTags.Add(variable.release());
    }
    return TRUE;
}

// Groups the variables by station for LoadBuffersAndTags. The rows come sorted by variable
// identifier, and since they are appended in that order, each station's list, and later each
// block's, stays sorted as well.
BOOL CConfDatabase::LoadTagRows(std::unordered_map<DWORD, std::vector<LoadedTagRow>>& byStation)
{
    // One query for every station: a query per station had the server join the version's whole
    // name and object tables again for each (the load plans whole-version joins).
    ConfStep step(*this);
    if (!step.Alloc("LoadTags - Alloc1") ||
        !step.Execute(
            "SELECT S.id_station,S.id_buffer,S.id_tag,T.tag_name FROM TAG_SOURCE S,TAG T,OBJECT_VERSION O "
            "WHERE S.id_project=? AND S.id_version=? AND T.id_project=? AND S.id_tag=T.id_tag AND "
            "O.id_project=? AND O.id_version=? AND O.id_object=S.id_tag AND O.object_delete='N' ORDER BY "
            "S.id_tag",
            {Num(projectId), Num(versionId), Num(projectId), Num(projectId), Num(versionId)},
            "LoadTags - Exec1"))
        return FALSE;
    SQLRETURN rc;
    while (IsRow(rc = step.Fetch()))
    {
        long long station = 0;
        LoadedTagRow row;
        // The full 64-bit range is accepted here on purpose, so an odd number in a row nobody asks
        // for does not fail the load. The station is tested just below, the block and the variable
        // in LoadBuffersAndTags.
        if (!step.Whole(1, LLONG_MIN, LLONG_MAX, station, "LoadTags - Fetch1") ||
            !step.Whole(2, LLONG_MIN, LLONG_MAX, row.buffer, "LoadTags - Fetch1") ||
            !step.Whole(3, LLONG_MIN, LLONG_MAX, row.id, "LoadTags - Fetch1") || !step.Text(4, row.name))
            return FALSE;
        // A station the version does not list is never asked for.
        if (station < 0 || station > kMaxId32)
            continue;
        byStation[static_cast<DWORD>(station)].push_back(std::move(row));
    }
    // Returns the verdict on why the loop ended: TRUE at the last row, FALSE after a failed fetch.
    return CheckResult(rc, step.Handle(), "LoadTags - Fetch1");
}

// Loads the servers, then all variable rows at once, then each server's stations with their
// blocks, and the recycle bin last. The stations are appended to the array and belong to the
// caller, including those added before a later step fails.
BOOL CConfDatabase::LoadKSF(CObArray& stations, CObArray& deletedTags, int formatVersion)
{
    if (!EnsureConnected())
        return FALSE;
    std::vector<std::unique_ptr<SysDescription>> descriptions;
    if (!LoadSysDescr(descriptions))
        return FALSE;
    std::unordered_map<DWORD, std::vector<LoadedTagRow>> tagsByStation;
    if (!LoadTagRows(tagsByStation))
        return FALSE;
    // A station without variables needs a list to refer to. A lasting empty one lets the
    // conditional further down give a reference in both cases, without copying the rows.
    static const std::vector<LoadedTagRow> kNoTags;
    // The array may already hold stations; only those from this position on are sorted at the end.
    const INT_PTR firstStation = stations.GetSize();
    for (auto& description : descriptions)
    {
        // The identifiers are read to the end and the statement is closed with its block before
        // LoadStation begins its own queries.
        std::vector<DWORD> stationIds;
        {
            ConfStep step(*this);
            if (!step.Alloc("LoadStationServer - Alloc1") ||
                !step.Execute(
                    "SELECT id_station FROM STATION_SERVER    WHERE id_project=? AND id_version=? AND "
                    "id_server=? ORDER BY id_station",
                    {Num(projectId), Num(versionId), Num(description->m_databaseId)},
                    "LoadStationServer - Exec1"))
                return FALSE;
            SQLRETURN rc;
            while (IsRow(rc = step.Fetch()))
            {
                long long id = 0;
                if (!step.Whole(1, 1, kMaxId32, id, "LoadStationServer - Fetch1"))
                    return FALSE;
                stationIds.push_back(static_cast<DWORD>(id));
            }
            if (!CheckResult(rc, step.Handle(), "LoadStationServer - Fetch1"))
                return FALSE;
        }
        for (DWORD id : stationIds)
        {
            CStation* station = nullptr;
            if (!LoadStation(*description, id, station))
                return FALSE;
            // The station goes into the array before its blocks are read, so it has an owner even
            // if LoadBuffersAndTags fails.
            stations.Add(station);
            const auto tags = tagsByStation.find(id);
            if (!LoadBuffersAndTags(*station, formatVersion,
                                    tags == tagsByStation.end() ? kNoTags : tags->second))
                return FALSE;
        }
    }
    // The stations are read server by server, and a server keeps its identifier from save to
    // save: the project's own order of stations is the order their rows were made in.
    std::vector<CObject*> loaded;
    for (INT_PTR i = firstStation; i < stations.GetSize(); ++i)
        loaded.push_back(stations[i]);
    // If the first server brings stations 4 and 7 and the next one station 2, the result is 2, 4,
    // 7. The static casts hold because everything from firstStation on was added by the loop
    // above.
    std::stable_sort(loaded.begin(), loaded.end(), [](CObject* a, CObject* b) {
        return static_cast<CStation*>(a)->m_databaseId < static_cast<CStation*>(b)->m_databaseId;
    });
    // The sorted pointers are put back into the same places; no station is added or dropped, so
    // each still has exactly one owner.
    for (std::size_t i = 0; i < loaded.size(); ++i)
        stations.SetAt(firstStation + static_cast<INT_PTR>(i), loaded[i]);
    return LoadAshTags(deletedTags, formatVersion);
}

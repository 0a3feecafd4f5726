// The project database gateway: connection, result checking, the project list, the system
// table and the work routines. Statements name their values by parameter markers; texts
// from the user or the database never become part of a statement.
#include "korvo/repository/ConfDatabase.h"

#include "korvo/repository/detail/ConfStep.h"

#include "platform/base/FileSystem.h"
#include "platform/base/Path.h"
#include "platform/base/Registry.h"
#include "platform/base/SystemInfo.h"
#include "platform/db/Diagnostics.h"
#include "platform/db/Statement.h"
#include "platform/ui/MessageBox.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>

namespace
{
// Manages the connection to the project database and the work done over it. The first half turns
// connect strings into entry lists and back, moves them between the registry and two process-wide
// texts (cached connect string, password), and so decides which database opens. Opening then
// settles the dialect, on which the text of each routine call depends. Loading methods call
// EnsureConnected first, run their queries through a ConfStep, and pass the result that ends a
// fetch to CheckResult, which counts "no more rows" as success. SetVersion combines routine calls
// and queries to open or close work, driven by request fields that the caller sets beforehand.
constexpr const char* kConnectKey = "SOFTWARE\\HALM\\Korvo";

// Maps a connection kind to its registry value name; null for an unknown kind, which callers must
// test before they touch the registry.
const char* ConnectValueName(int kind)
{
    switch (kind)
    {
    case 0:
        return "ConfDBConStr";
    case 1:
        return "EventConStr";
    case 2:
        return "SysConStr";
    default:
        return nullptr;
    }
}

// One "KEY=value" entry of a connect string; the key compared without regard to case.
struct ConnectEntry
{
    std::string key;
    std::string value;
    // Tells "KEY" from "KEY=": both have an empty value, but StoredConnectText has to write each
    // back in its own form.
    bool hasEquals = true;
};

// Splits at ";" and drops empty entries, so a doubled ";;" does no harm. Only the first "="
// separates: "A=b=c" gives key "A" and value "b=c". Braces stay in the value, so
// "DRIVER={x;y};UID=u" gives "{x;y}" and "u", and joining the entries again needs no new quoting.
std::vector<ConnectEntry> ParseEntries(const std::string& text)
{
    std::vector<ConnectEntry> entries;
    std::size_t start = 0;
    while (start < text.size())
    {
        std::size_t end = start;
        // A value in braces may hold ";".
        std::size_t equals = text.find('=', start);
        std::size_t semicolon = text.find(';', start);
        // The "=" found may belong to a later entry, as in "ODBC;DSN={a}", so it counts only when
        // it comes before the next ";".
        if (equals != std::string::npos && (semicolon == std::string::npos || equals < semicolon) &&
            equals + 1 < text.size() && text[equals + 1] == '{')
        {
            // The search for the separator resumes behind the closing brace; without a closing
            // brace the rest of the text is one entry.
            const std::size_t close = text.find('}', equals);
            semicolon = close == std::string::npos ? std::string::npos : text.find(';', close);
        }
        end = semicolon == std::string::npos ? text.size() : semicolon;
        const std::string entry = text.substr(start, end - start);
        if (!entry.empty())
        {
            const std::size_t eq = entry.find('=');
            ConnectEntry e;
            e.key = eq == std::string::npos ? entry : entry.substr(0, eq);
            e.value = eq == std::string::npos ? std::string() : entry.substr(eq + 1);
            e.hasEquals = eq != std::string::npos;
            entries.push_back(e);
        }
        // For the last entry, end is text.size(), so start passes the size and the loop ends.
        start = end + 1;
    }
    return entries;
}

bool SameKey(const std::string& a, const char* b)
{
    return CString(a.c_str()).CompareNoCase(b) == 0;
}

// Returns the first match, so of duplicate keys the earlier one counts. The pointer refers into
// the given vector and is valid only as long as that vector lives unchanged.
const ConnectEntry* FindEntry(const std::vector<ConnectEntry>& entries, const char* key)
{
    for (const ConnectEntry& e : entries)
        if (SameKey(e.key, key))
            return &e;
    return nullptr;
}

// Whether a cached connect string names a database at all; otherwise the embedded one serves.
bool NamesDataSource(const std::string& connect)
{
    // A key with an empty value doesn't count: "DSN=;UID=;", which is what a stored text without a
    // data source comes back as, leads to the embedded database.
    const auto entries = ParseEntries(connect);
    for (const char* key : {"DSN", "DRIVER", "SERVER", "FILEDSN"})
    {
        const ConnectEntry* e = FindEntry(entries, key);
        if (e && !e->value.empty())
            return true;
    }
    return false;
}

CString& EmbeddedFolder()
{
    // A function-local static is constructed on first use, so it can be used even while other
    // static objects are still being initialised.
    static CString folder;
    return folder;
}
} // namespace

// ---- Connection texts ----

CString& ConfCachedConnect()
{
    // One text for the whole process, shared by all CConfDatabase objects. Connect fills it, while
    // Reset and a prompting open empty it.
    static CString text;
    return text;
}

CString& ConfPasswordPart()
{
    static CString text;
    return text;
}

void SetEmbeddedConfFolder(const CString& folder)
{
    EmbeddedFolder() = folder;
}

CString GetEmbeddedConfFile()
{
    // Evaluated at each call, so a folder set later applies from the next open on; an unset folder
    // means the program's default one.
    const CString folder = EmbeddedFolder().IsEmpty() ? GetDefaultProgramFolder() : EmbeddedFolder();
    return JoinPath(folder, "confdb.db");
}

// An unknown kind, a missing key or value, a type other than REG_SZ and a text too long for the
// buffer all give an empty string, so callers can't tell these cases apart.
CString ReadConnectString(int kind)
{
    const char* name = ConnectValueName(kind);
    if (!name)
        return CString();
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, kConnectKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return CString();
    char buffer[1024] = {};
    // One byte is held back because the registry doesn't guarantee that a stored string is
    // terminated; the last byte of the buffer stays zero.
    DWORD size = sizeof buffer - 1;
    DWORD type = 0;
    const LONG result = RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
    RegCloseKey(key);
    if (result != ERROR_SUCCESS || type != REG_SZ)
        return CString();
    buffer[sizeof buffer - 1] = 0;
    return CString(buffer);
}

// Kind 0 is reduced to DSN, UID and an empty PWD: "SERVER=db1;UID=u;PWD=p;PORT=1" becomes
// "DSN=db1;UID=u;PWD=;". Other kinds keep all their entries in order and lose only the password's
// value: "DSN=ev;PWD=p;X" becomes "DSN=ev;PWD=;X;".
CString StoredConnectText(int kind, const CString& source)
{
    const auto entries = ParseEntries(source.Str());
    std::string text;
    if (kind == 0)
    {
        // DSN wins over SERVER when both are present; a server's value is stored under the key
        // DSN.
        if (const ConnectEntry* dsn = FindEntry(entries, "DSN"))
            text += dsn->key + "=" + dsn->value + ";";
        else if (const ConnectEntry* server = FindEntry(entries, "SERVER"))
            text += "DSN=" + server->value + ";";
        else
            text += "DSN=;";
        if (const ConnectEntry* uid = FindEntry(entries, "UID"))
            text += uid->key + "=" + uid->value + ";";
        else
            text += "UID=;";
        text += "PWD=;";
        return CString(text.c_str());
    }
    for (const ConnectEntry& e : entries)
    {
        if (!e.hasEquals)
            text += e.key + ";";
        else
            text += e.key + "=" + (SameKey(e.key, "PWD") ? std::string() : e.value) + ";";
    }
    return CString(text.c_str());
}

BOOL WriteConnectString(BOOL keepPassword, int kind, const CString& text)
{
    const char* name = ConnectValueName(kind);
    if (!name)
        return FALSE;
    HKEY key = nullptr;
    // Creates the key or opens an existing one. It lies under HKEY_LOCAL_MACHINE, so an account
    // without write access there ends here with FALSE, before the password part has been touched.
    if (RegCreateKeyEx(HKEY_LOCAL_MACHINE, kConnectKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE,
                       nullptr, &key, nullptr) != ERROR_SUCCESS)
        return FALSE;
    const CString source = text.IsEmpty() ? ConfCachedConnect() : text;
    if (!keepPassword)
    {
        // The password comes from the cached connection even when another text is being stored. If
        // the cached text has no PWD entry, the password part keeps what it had.
        const auto entries = ParseEntries(ConfCachedConnect().Str());
        if (const ConnectEntry* pwd = FindEntry(entries, "PWD"))
            ConfPasswordPart() = pwd->value.c_str();
    }
    // Kind 0 is rebuilt from the cached connection; the others keep their own entries.
    const CString stored = StoredConnectText(kind, kind == 0 ? ConfCachedConnect() : source);
    const CString value = "ODBC;" + stored + ";";
    // The size of a REG_SZ value includes its terminating zero, hence the length plus one.
    const LONG result = RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.GetString()),
                                      static_cast<DWORD>(value.GetLength() + 1));
    RegCloseKey(key);
    return result == ERROR_SUCCESS;
}

// Counterpart of WriteConnectString: "ODBC;DSN=db1;UID=u;PWD=;;" with the remembered password "p"
// becomes "DSN=db1;UID=u;PWD=p;". The result is only returned; for OpenDataSource to use it, it
// has to be put into ConfCachedConnect.
CString RebuildConnectString(const CString& stored)
{
    // The stored entries without their empty password; the remembered password goes back in
    // as an entry of its own (an empty one leaves PWD out, for a data source that keeps it).
    const auto entries = ParseEntries(WithoutOdbcPrefix(stored).Str());
    std::string text;
    for (const ConnectEntry& e : entries)
        if (!SameKey(e.key, "PWD"))
            text += e.key + "=" + e.value + ";";
    if (!ConfPasswordPart().IsEmpty())
        text += std::string("PWD=") + ConfPasswordPart().Str() + ";";
    return CString(text.c_str());
}

// ---- The gateway ----

CConfDatabase::CConfDatabase()
{
    Reset();
}

CConfDatabase::~CConfDatabase()
{
    // Called here because the base destructor can no longer reach this class's Close, and the
    // prepared statements must go while the connection still exists.
    Close();
}

// Also run by the constructor. The cached connect string and the password belong to the process,
// so making another gateway forgets them for all. The connection itself and the projects list are
// left alone.
void CConfDatabase::Reset()
{
    projectComment.Empty();
    versionComment.Empty();
    newProjectName.Empty();
    writeProjectId = 0;
    schemaVersion = 0;
    nextObjectId = 0;
    nextComputerId = 0;
    rawPartSize = 0;
    newVersion = FALSE;
    // Assumes a lock until the caller clears the flag; while it is set, SetVersion doesn't call
    // Read_Version.
    lockedByOthers = TRUE;
    closeWork = FALSE;
    createProject = FALSE;
    deleteAfterClose = TRUE;
    keepIds = FALSE;
    createdProject = FALSE;
    loadedBufferIds.RemoveAll();
    loadedStationIds.RemoveAll();
    ConfCachedConnect().Empty();
    ConfPasswordPart().Empty();
    projectName.Empty();
    rights = 0;
    versionId = 0;
}

// Works on a local copy of the cached text; only Connect stores the completed one. Failures that
// arrive as exceptions are logged, leave the connection closed and give FALSE.
BOOL CConfDatabase::OpenDataSource(BOOL prompt)
{
    // With the text emptied, NamesDataSource finds nothing below, so a prompting open goes to the
    // embedded database.
    if (prompt)
        ConfCachedConnect().Empty();
    std::string connect = ConfCachedConnect().Str();
    bool embedded = false;
    if (!NamesDataSource(connect))
    {
        // The embedded database: a file of this installation, waiting for a writer of another
        // process rather than failing, and in write-ahead mode so that readers never block it.
        const std::string file = HostPath(GetEmbeddedConfFile().Str());
        // Has to be asked before opening, because SQLite creates a missing file on open. The
        // answer decides whether the schema is made further down.
        embedded = !std::filesystem::exists(file);
        std::error_code error;
        // The error is not examined: if the folder can't be made, the open below fails and reports
        // it.
        std::filesystem::create_directories(std::filesystem::path(file).parent_path(), error);
        connect = "Driver=SQLite3;Database=" + file + ";Timeout=30000;JournalMode=WAL;";
    }
    try
    {
        if (!OpenEx(connect.c_str(), noOdbcDialog))
            return FALSE;
        DetectDialect();
        // The temporary entry list lives until the end of this condition, which is enough because
        // the pointer is only tested for null.
        if (m_dialect == ConfDialect::PostgreSQL && !FindEntry(ParseEntries(connect), "PROTOCOL"))
        {
            // By default the PostgreSQL driver wraps every statement of a transaction in a
            // savepoint of its own, so that a failed statement leaves the rest standing; that
            // doubles the round trips of a save. A save gives up its whole transaction at its
            // first failure, so the driver is told to roll back the transaction instead. A
            // connect string that names its own level keeps it.
            Close();
            // Adds the separator only when the text lacks one: "DSN=db1" and "DSN=db1;" both end
            // up as "DSN=db1;Protocol=7.4-1;".
            connect += (connect.empty() || connect.back() == ';' ? "" : ";") + std::string("Protocol=7.4-1;");
            if (!OpenEx(connect.c_str(), noOdbcDialog))
                return FALSE;
            // The connection was closed and opened anew, so the dialect is determined again for
            // the one now in use.
            DetectDialect();
        }
        // Only for a file that didn't exist before this open; an existing one keeps its tables and
        // data.
        if (embedded)
            CreateConfSchema(*this, ConfDialect::SQLite);
    }
    catch (const CDBException& e)
    {
        CString error = e.m_strError;
        // The driver's text may end in a line break, which would separate it from the state text
        // appended next.
        if (!error.IsEmpty() && error[error.GetLength() - 1] == '\n')
            error = error.Left(error.GetLength() - 1);
        const CString message = CString("Nelze otevrit databazi!\n") + error + e.m_strStateNativeOrigin;
        // A driver message can quote the connect string, so the password is removed before the
        // text reaches the log.
        OdbcLog(RemoveConnectPassword(message.GetString()));
        if (prompt)
            AfxMessageBox(message.GetString());
        // The exception may come after OpenEx succeeded, from the dialect query or the schema.
        // Without this Close, EnsureConnected would take the half-prepared connection for a usable
        // one.
        Close();
        return FALSE;
    }
    catch (const std::bad_alloc&)
    {
        if (prompt)
            AfxMessageBox("Nelze otevrit databazi - out of memory!\n");
        Close();
        return FALSE;
    }
    return TRUE;
}

BOOL CConfDatabase::Connect(BOOL prompt)
{
    if (!OpenDataSource(prompt))
        return FALSE;
    // GetConnect returns the string as completed by the open, including an added Protocol entry,
    // so the next silent connection needs only one open.
    ConfCachedConnect() = WithoutOdbcPrefix(GetConnect());
    return TRUE;
}

BOOL CConfDatabase::EnsureConnected()
{
    // The cached connection silently first: asking the user is for when it fails.
    return IsOpen() || Connect(FALSE) || Connect(TRUE);
}

void CConfDatabase::Close()
{
    // The prepared statements go before the connection that owns their handles.
    m_prepared.Clear();
    CDatabase::Close();
}

void CConfDatabase::DetectDialect()
{
    CString dbms;
    GetOdbcInfoText(m_hdbc, SQL_DBMS_NAME, dbms);
    // Anything that doesn't report itself as PostgreSQL is treated as SQLite, so a further
    // database needs its own case here and wherever m_dialect is tested.
    m_dialect = dbms.Find("PostgreSQL") >= 0 ? ConfDialect::PostgreSQL : ConfDialect::SQLite;
}

// TRUE means the caller may go on: success, no more rows, or success with information, which is
// logged all the same. An error is logged with its records and gives FALSE; other codes give FALSE
// without a log entry.
BOOL CConfDatabase::CheckResult(SQLRETURN result, HSTMT statement, const char* label)
{
    switch (static_cast<SQLSMALLINT>(result))
    {
    case SQL_SUCCESS:
    case SQL_NO_DATA:
        return TRUE;
    case SQL_INVALID_HANDLE:
        OdbcLog(CString(label) + "\nODBC Error, Invalid handle");
        return FALSE;
    case SQL_ERROR:
    case SQL_SUCCESS_WITH_INFO: {
        // The connection's records first; the statement's when the connection has none.
        std::vector<OdbcDiagRecord> records;
        if (m_hdbc != SQL_NULL_HDBC)
            records = GetOdbcDiagRecords(SQL_HANDLE_DBC, m_hdbc);
        if (records.empty() && statement != SQL_NULL_HSTMT)
            records = GetOdbcDiagRecords(SQL_HANDLE_STMT, statement);
        OdbcLog(FormatOdbcLogLine(label, records));
        return result == SQL_SUCCESS_WITH_INFO;
    }
    default:
        return FALSE;
    }
}

// Three arguments for Open_Work give "{call Open_Work(?,?,?)}" on PostgreSQL and "INSERT INTO
// Open_Work VALUES(?,?,?)" on SQLite, where a view of that name carries the routine as its
// trigger. The name goes into the statement as it is, so it must be a fixed routine name from the
// code.
BOOL CConfDatabase::CallRoutine(const char* name, const std::vector<ConfArgument>& args, const char* label)
{
    std::string sql;
    if (m_dialect == ConfDialect::PostgreSQL)
        sql = std::string("{call ") + name + "(";
    else
        sql = std::string("INSERT INTO ") + name + " VALUES(";
    for (std::size_t i = 0; i < args.size(); ++i)
        sql += i ? ",?" : "?";
    sql += m_dialect == ConfDialect::PostgreSQL ? ")}" : ")";
    ConfStep step(*this);
    if (!step.Alloc(label))
        return FALSE;
    return step.Execute(sql.c_str(), args, label);
}

// With 250 calls, three statements run, carrying 100, 100 and 50 calls. Two calls of two values
// read "SELECT f(?,?),f(?,?)" or "INSERT INTO f VALUES (?,?),(?,?)". When a later statement fails,
// the earlier ones have already run, so a caller that needs all or nothing must hold a transaction
// around the call.
BOOL CConfDatabase::CallRoutineForEach(const char* name, const std::vector<std::vector<ConfArgument>>& calls,
                                       const char* label)
{
    if (calls.empty())
        return TRUE;
    // The first call sets the number of values for all, since the marker group is built once and
    // repeated.
    const std::size_t width = calls.front().size();
    std::string marks;
    for (std::size_t i = 0; i < width; ++i)
        marks += i ? ",?" : "?";
    ConfStep step(*this);
    if (!step.Alloc(label))
        return FALSE;
    // PostgreSQL evaluates a select list's calls in their order; SQLite runs the view's trigger
    // for each inserted row in order.
    const bool pg = m_dialect == ConfDialect::PostgreSQL;
    std::vector<ConfArgument> args;
    for (std::size_t first = 0; first < calls.size(); first += kCallsPerStatement)
    {
        const std::size_t count = std::min(kCallsPerStatement, calls.size() - first);
        std::string sql = pg ? std::string("SELECT ") : std::string("INSERT INTO ") + name + " VALUES";
        args.clear();
        args.reserve(count * width);
        for (std::size_t c = 0; c < count; ++c)
        {
            const std::vector<ConfArgument>& call = calls[first + c];
            if (call.size() != width)
                return Log(label, "the calls of one statement differ in their number of values");
            sql += c ? "," : (pg ? "" : " ");
            sql += pg ? std::string(name) + "(" + marks + ")" : "(" + marks + ")";
            // Values are appended in the order of the markers, because binding goes by position
            // alone.
            args.insert(args.end(), call.begin(), call.end());
        }
        if (!step.Execute(sql.c_str(), args, label))
            return FALSE;
    }
    return TRUE;
}

CString CConfDatabase::GetWorkComputerName()
{
    char buffer[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD size = sizeof buffer;
    // A failure yields an empty name, which the routines then receive as the computer.
    if (!GetComputerNameA(buffer, &size))
        return CString();
    return CString(buffer);
}

// Bits outside the five named ones have no letter: 0x05 gives "TM", and kRightAll gives "TESMG".
// An empty result means no lock is held, which SetVersion uses to skip its open and read calls.
CString CConfDatabase::RightsLetters(BYTE held)
{
    CString letters;
    if (held & kRightTags)
        letters += "T";
    if (held & kRightEvents)
        letters += "E";
    if (held & kRightScreens)
        letters += "S";
    if (held & kRightMaths)
        letters += "M";
    if (held & kRightGroups)
        letters += "G";
    return letters;
}

// Appends to projects without emptying it, so a reload needs FreeProjectList first or each project
// appears twice. After a failure the rows read so far remain in the list.
BOOL CConfDatabase::LoadProjData()
{
    if (!EnsureConnected())
        return FALSE;
    ConfStep step(*this);
    if (!step.Alloc("LoadProjData- Alloc1"))
        return FALSE;
    if (!step.Execute(
            "SELECT id_project,project_name,project_comment FROM PROJECT_LIST ORDER BY id_project ASC", {},
            "LoadProjData- Exec1"))
        return FALSE;
    SQLRETURN rc;
    while ((rc = step.Fetch()) == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO)
    {
        long long id = 0;
        CString name, comment;
        // The range is that of a WORD, so the cast below loses nothing.
        if (!step.Whole(1, 0, 0xFFFF, id, "LoadProjData- Fetch1") || !step.Text(2, name) ||
            !step.Text(3, comment))
            return FALSE;
        if (id == 0)
            continue;
        auto* project = new CAllProjectProp;
        project->projectId = static_cast<WORD>(id);
        project->projectName = name;
        project->projectComment = comment;
        projects.Add(project);
    }
    return CheckResult(rc, step.Handle(), "LoadProjData- Fetch1");
}

// Runs three queries, each in a block of its own so that its statement is released before the next
// begins: version in work, locks, versions. A failure leaves the results of the earlier queries in
// the project.
BOOL CConfDatabase::LoadProjProp(CAllProjectProp* project)
{
    if (!project)
        return FALSE;
    if (!EnsureConnected())
        return FALSE;
    const std::vector<ConfArgument> byProject = {ConfArgument::Of(project->projectId)};
    {
        ConfStep step(*this);
        if (!step.Alloc("LoadProjProp - Alloc1") ||
            !step.Execute("SELECT id_v_actual FROM PROJECT_VERSION WHERE id_project=?", byProject,
                          "LoadProjProp - Exec1"))
            return FALSE;
        SQLRETURN rc;
        while ((rc = step.Fetch()) == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO)
        {
            long long inWork = 0;
            if (!step.Whole(1, 0, 0xFFFF, inWork, "LoadProjProp - Fetch1"))
                return FALSE;
            // Each version row of the project carries this value; the last one fetched stands.
            project->versionInWork = static_cast<WORD>(inWork);
        }
        if (!CheckResult(rc, step.Handle(), "LoadProjProp - Fetch1"))
            return FALSE;
    }
    {
        ConfStep step(*this);
        // An aggregate without GROUP BY returns one row even for a project without open work. The
        // column order group, math, tag, event, screen must match the assignments below.
        if (!step.Alloc("LoadProjProp - Alloc2") ||
            !step.Execute("SELECT max(group_right),max(math_right),max(tag_right),max(event_right),    "
                          "max(screen_right)FROM LOCK_WORK WHERE id_project=?",
                          byProject, "LoadProjProp - Exec2"))
            return FALSE;
        SQLRETURN rc;
        while ((rc = step.Fetch()) == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO)
        {
            long long values[5] = {};
            for (int i = 0; i < 5; ++i)
                if (!step.Whole(static_cast<SQLUSMALLINT>(i + 1), 0, 0xFFFF, values[i],
                                "LoadProjProp - Fetch2"))
                    return FALSE;
            project->groupLock = static_cast<DWORD>(values[0]);
            project->mathLock = static_cast<DWORD>(values[1]);
            project->tagLock = static_cast<DWORD>(values[2]);
            project->eventLock = static_cast<DWORD>(values[3]);
            project->screenLock = static_cast<DWORD>(values[4]);
        }
        if (!CheckResult(rc, step.Handle(), "LoadProjProp - Fetch2"))
            return FALSE;
        // Depends on the locks just read: without any lock, the version noted as in work no longer
        // means anything.
        if (!project->IsLockedByAnyWork())
            project->versionInWork = 0;
    }
    {
        // The old records go first, so a repeated call replaces the versions instead of adding
        // them again.
        project->FreeVersions();
        ConfStep step(*this);
        if (!step.Alloc("LoadProjProp - Alloc3") ||
            !step.Execute(
                "SELECT id_version,korvo_version,create_date,modify_date,version_comment,ksf_version,"
                "kpr_version    FROM PROJECT_VERSION WHERE id_project=? ORDER BY id_version ASC",
                byProject, "LoadProjProp - Exec3"))
            return FALSE;
        SQLRETURN rc;
        while ((rc = step.Fetch()) == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO)
        {
            long long version = 0;
            CString ksf, kpr;
            // The record belongs to this pointer until the list takes it, so a failed read or a
            // skipped row doesn't leak it.
            auto record = std::make_unique<CProjectProp>();
            if (!step.Whole(1, 0, 0xFFFFFFFFLL, version, "LoadProjProp  - Fetch3") ||
                !step.Text(2, record->programVersion) || !step.Text(3, record->createDate) ||
                !step.Text(4, record->modifyDate) || !step.Text(5, record->versionComment) ||
                !step.Text(6, ksf) || !step.Text(7, kpr))
                return FALSE;
            if (version == 0)
                continue;
            record->projectId = project->projectId;
            record->versionId = static_cast<DWORD>(version);
            // These columns hold text such as "337"; a text that doesn't start with a number gives
            // 0.
            record->ksfVersion = static_cast<WORD>(std::strtoul(ksf.GetString(), nullptr, 10));
            record->kprVersion = static_cast<WORD>(std::strtoul(kpr.GetString(), nullptr, 10));
            project->versions.Add(record.release());
        }
        return CheckResult(rc, step.Handle(), "LoadProjProp  - Fetch3");
    }
}

// The array holds plain pointers to objects made by LoadProjData, and RemoveAll alone wouldn't
// delete them. Pointers taken from the list are invalid afterwards.
void CConfDatabase::FreeProjectList()
{
    for (INT_PTR i = 0; i < projects.GetSize(); ++i)
        delete projects[i];
    projects.RemoveAll();
}

// Reads parameter 1, the part size for stored data, and parameter 2, the schema version. A missing
// row is no error: the field keeps its value, which is 0 after Reset.
BOOL CConfDatabase::ReadSysTable()
{
    if (!EnsureConnected())
        return FALSE;
    ConfStep step(*this);
    if (!step.Alloc("ReadSysTable- Alloc1"))
        return FALSE;
    for (int parameter : {1, 2})
    {
        const char* exec = parameter == 1 ? "ReadSysTable- Exec1" : "ReadSysTable- Exec2";
        if (!step.Execute("SELECT value_N FROM SYS_TABLE WHERE id_par=?", {ConfArgument::Of(parameter)},
                          exec))
            return FALSE;
        const SQLRETURN rc = step.Fetch();
        if (rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO)
        {
            long long value = 0;
            if (parameter == 1)
            {
                // A part must hold at least one byte.
                if (!step.Whole(1, 11, 0xFFFFFFFFLL, value, exec))
                    return FALSE;
                // The stored number is 10 larger than the size: 1010 means parts of 1000 bytes,
                // and the least accepted value, 11, means 1.
                rawPartSize = static_cast<DWORD>(value - 10);
            }
            else
            {
                if (!step.Whole(1, 0, 0xFFFF, value, exec))
                    return FALSE;
                schemaVersion = static_cast<WORD>(value);
            }
        }
        else if (!CheckResult(rc, step.Handle(), exec))
            return FALSE;
        // The same statement is executed again for the next parameter, so the result of this query
        // has to be given up first.
        step.Reuse();
    }
    return TRUE;
}

// Opening runs steps 0 and 1, closing runs 2 and 3; the request fields decide what each step does.
// The first failure returns FALSE with fields already changed left as they are. No transaction is
// started here, so joining the steps into one is up to the caller.
BOOL CConfDatabase::SetVersion(BOOL open)
{
    if (!EnsureConnected())
        return FALSE;
    const CString computer = GetWorkComputerName();
    // Taken before the steps run, because creating a project or closing work changes rights on the
    // way.
    const CString letters = RightsLetters(rights);
    const auto text = [](const CString& s) { return ConfArgument::OfText(s.GetString()); };
    const auto number = [](long long n) { return ConfArgument::Of(n); };
    const int first = open ? 0 : 2;
    bool created = false;
    for (int stepNumber = first; stepNumber < first + 2; ++stepNumber)
    {
        switch (stepNumber)
        {
        // Creating a project first closes this computer's work on the current one. Otherwise work
        // is opened for the held locks, and without any lock no call is made: the version is then
        // opened for reading only.
        case 0:
            if (createProject)
            {
                if (!CallRoutine("Close_Work", {number(projectId), text(computer)}, "SetVersion - Exec1"))
                    return FALSE;
            }
            else if (!letters.IsEmpty())
            {
                if (!CallRoutine("Open_Work", {number(projectId), text(letters), text(computer)},
                                 "SetVersion - Exec1"))
                    return FALSE;
            }
            break;
        case 1:
            if (createProject)
            {
                if (!CallRoutine("Create_project",
                                 {text(newProjectName), text(projectComment), text(versionComment),
                                  text(kProgramVersionText), text(kSystemDescriptionVersionText),
                                  text(kProjectFileVersionText), text(computer)},
                                 "SetVersion - Exec1"))
                    return FALSE;
                // Remembered apart from createProject, which the caller also leaves set for a
                // later save: only a project made in this very call has its identifier looked up
                // below.
                created = true;
                createdProject = TRUE;
                projectName = newProjectName;
                rights = kRightAll;
                // A new project starts at version 1; the query at the end replaces this with the
                // number the database holds.
                versionId = 1;
            }
            else if (!lockedByOthers && !letters.IsEmpty())
            {
                if (!CallRoutine("Read_Version", {number(projectId), number(versionId), text(computer)},
                                 "SetVersion - Exec1"))
                    return FALSE;
            }
            break;
        // closeWork selects between the two closing steps: set, the work is closed and nothing is
        // stored; clear, step 3 stores the working version.
        case 2:
            if (closeWork)
            {
                if (!CallRoutine("Close_Work", {number(projectId), text(computer)}, "SetVersion - Exec1"))
                    return FALSE;
                rights = 0;
            }
            break;
        case 3:
            if (!closeWork)
            {
                // The save of a newly created project writes all five kinds, whatever locks rights
                // shows.
                const CString written = createProject ? CString("TEMSG") : letters;
                if (!CallRoutine("Write_Version",
                                 {number(projectId), text(newVersion ? "N" : "S"), text(versionComment),
                                  text(written), text(kProgramVersionText),
                                  text(kSystemDescriptionVersionText), text(kProjectFileVersionText)},
                                 "SetVersion - Exec1"))
                    return FALSE;
            }
            break;
        }
    }
    bool queryVersion = false;
    if (created)
    {
        ConfStep step(*this);
        if (!step.Alloc("SetVersion - Exec2") ||
            !step.Execute("SELECT id_project FROM PROJECT_LIST WHERE project_name=?", {text(newProjectName)},
                          "SetVersion - Exec2"))
            return FALSE;
        const SQLRETURN rc = step.Fetch();
        if (rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO)
        {
            long long id = 0;
            if (!step.Whole(1, 1, 0xFFFF, id, "SetVersion - Exec2"))
                return FALSE;
            // Create_project returns no identifier, so it is found by the project's name; reading
            // and writing then both refer to the new project.
            projectId = writeProjectId = static_cast<WORD>(id);
        }
        else if (!CheckResult(rc, step.Handle(), "SetVersion - Exec2"))
            return FALSE;
        queryVersion = true;
    }
    else if (newVersion && !open)
    {
        // The request is used up here, so the next save doesn't make yet another version unless
        // asked again.
        newVersion = FALSE;
        queryVersion = true;
    }
    if (queryVersion)
    {
        ConfStep step(*this);
        if (!step.Alloc("SetVersion - Exec3") ||
            !step.Execute("SELECT max(id_version) FROM PROJECT_VERSION WHERE id_project=?",
                          {number(projectId)}, "SetVersion - Exec3"))
            return FALSE;
        const SQLRETURN rc = step.Fetch();
        if (rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO)
        {
            long long version = 0;
            if (!step.Whole(1, 0, 0xFFFFFFFFLL, version, "SetVersion - Exec3"))
                return FALSE;
            versionId = static_cast<DWORD>(version);
        }
        else if (!CheckResult(rc, step.Handle(), "SetVersion - Exec3"))
            return FALSE;
    }
    return TRUE;
}

// CConfDatabase: the one connection to the project database. It connects (and remembers how),
// checks every database result with its step's label, lists the projects with their locks and
// versions, reads the system table, and opens and closes work and versions through the
// database's routines. Every value of every statement is bound, never written into the text.
#pragma once

#include "korvo/repository/ConfSchema.h"
#include "korvo/repository/detail/ConfStatementCache.h"
#include "korvo/repository/detail/ConfVersionProperties.h"
#include "korvo/repository/detail/ProjectProp.h"
#include "korvo/repository/detail/PropertyNumbers.h"

#include "platform/base/Array.h"
#include "platform/base/Map.h"
#include "platform/base/String.h"
#include "platform/db/Database.h"
#include "platform/ui/Gdi.h"

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

struct ArchiveSettings;
class CConfGroup;
class CConfMathObject;
class CTypeObject;
class COnePage;
class CDbs;
class CErrorMessage;
class CPMakerConf;
class CStation;
class CStatement;
class SysDescription;

// The values a routine call carries, in order.
struct ConfArgument
{
    enum Kind
    {
        Long,
        Double,
        Text,
        Null,
    };
    Kind kind = Null;
    long long number = 0;
    double real = 0;
    std::string text;
    SQLSMALLINT nullType = SQL_INTEGER;

    static ConfArgument Of(long long value)
    {
        ConfArgument a;
        a.kind = Long;
        a.number = value;
        return a;
    }
    static ConfArgument OfReal(double value)
    {
        ConfArgument a;
        a.kind = Double;
        a.real = value;
        return a;
    }
    static ConfArgument OfText(std::string value)
    {
        ConfArgument a;
        a.kind = Text;
        a.text = std::move(value);
        return a;
    }
    static ConfArgument NullOf(SQLSMALLINT sqlType)
    {
        ConfArgument a;
        a.nullType = sqlType;
        return a;
    }
};

// The document's registries of named objects by kind (each owning its entries).
struct ConfRegistries
{
    CMapStringToOb* tags = nullptr;
    CMapStringToOb* events = nullptr;
    CMapStringToOb* scripts = nullptr;
    CMapStringToOb* screens = nullptr;
    CMapStringToOb* groups = nullptr;

    CMapStringToOb* Of(BYTE kind) const
    {
        switch (kind)
        {
        case 'T':
            return tags;
        case 'E':
            return events;
        case 'M':
            return scripts;
        case 'S':
            return screens;
        case 'G':
            return groups;
        default:
            return nullptr;
        }
    }
};

// What a save writes and a load fills: the document's lists (a null list is left out).
struct ConfProjectData
{
    CObArray* stations = nullptr;       // CStation
    CObArray* deletedTags = nullptr;    // CPMakerConf, the recycle bin of variables
    CObArray* events = nullptr;         // CErrorMessage
    CObArray* deletedEvents = nullptr;  // CErrorMessage, the recycle bin of definitions
    CStringArray* bitmaps = nullptr;    // by slot
    CStringArray* sounds = nullptr;     // the 37 sound names
    CObArray* pages = nullptr;          // COnePage
    CObArray* deletedPages = nullptr;   // COnePage, the recycle bin of screens
    CMapStringToOb* scripts = nullptr;  // CConfMathObject by name
    CObArray* deletedScripts = nullptr; // CConfMathObject, the recycle bin of modules
    CMapStringToOb* groups = nullptr;   // CConfGroup by name (saving)
    CObArray* deletedGroups = nullptr;  // CConfGroup, the recycle bin of groups
    CObArray* applications = nullptr;   // CDbsAppConfProp
    CObArray* entries = nullptr;        // CDbsConfObject, one per application and computer
    // The computers of the version, and each one's identifier by its name (as INT_PTR).
    CStringArray* computerNames = nullptr;
    CMapStringToPtr* computerIds = nullptr;
    ArchiveSettings* archive = nullptr; // with the script options below
    DWORD (*scriptOptions)[6] = nullptr;
    CString* archivePassword = nullptr;                // (loading) a password the version still stores
    ConfRegistries registries;                         // where a load registers what it reads
    std::vector<const LOGFONT*> fonts;                 // by slot, null for a slot not in use (saving)
    std::vector<std::unique_ptr<LOGFONT>> loadedFonts; // (loading)
};

class CConfDatabase : public CDatabase
{
public:
    // The lock bits of `rights`.
    static constexpr BYTE kRightTags = 0x01;
    static constexpr BYTE kRightEvents = 0x02;
    static constexpr BYTE kRightMaths = 0x04;
    static constexpr BYTE kRightScreens = 0x08;
    static constexpr BYTE kRightGroups = 0x10;
    static constexpr BYTE kRightAll = 0xFF;

    // The texts every version records.
    static constexpr const char* kProgramVersionText = "3.30";
    static constexpr const char* kSystemDescriptionVersionText = "337";
    static constexpr const char* kProjectFileVersionText = "338";

    CConfDatabase();
    ~CConfDatabase() override;

    // Forgets the requests, the counters, the sets and the cached connection; projectId stays.
    void Reset();

    // Opens the connection with the cached connect string (an empty one means the embedded
    // database). With prompt the cached text is forgotten first; failures are shown only then.
    BOOL OpenDataSource(BOOL prompt);
    // OpenDataSource, then the completed connect string becomes the cached one.
    BOOL Connect(BOOL prompt);
    void Close() override;
    // Connected already, or connects with the cached text, or else by prompting.
    BOOL EnsureConnected();

    // The result checker of every call of the repository (see the .cpp for the rules).
    BOOL CheckResult(SQLRETURN result, HSTMT statement, const char* label);

    BOOL LoadProjData();
    BOOL LoadProjProp(CAllProjectProp* project);
    void FreeProjectList();
    BOOL ReadSysTable();

    // Opening (open TRUE: work, then the chosen version) or closing (FALSE: close work, or
    // store the working version as a version).
    BOOL SetVersion(BOOL open);

    // The computer name the open works are told apart by.
    static CString GetWorkComputerName();
    // The letters of the held locks, in the order T, E, S, M, G.
    static CString RightsLetters(BYTE rights);

    // ---- Properties of one object of the version read (ConfProperties.cpp) ----
    // The object's rows: all texts, then the numbers in ascending order. Within LoadProject
    // they come from the version's rows read a table at a time; otherwise from the object's
    // own queries.
    BOOL LoadProp(DWORD objectId, std::vector<ConfPropRow>& rows);
    // A variable's properties; `formatVersion` is the version's system description format.
    // With fromBin and no row the variable's data are missing (*dataMissing), which is no error.
    BOOL ReadTagProperties(CPMakerConf& variable, DWORD objectId, BOOL fromBin, int formatVersion,
                           BOOL* dataMissing = nullptr);
    BOOL ReadEventProperties(CErrorMessage& event, DWORD objectId, BOOL fromBin, BOOL* dataMissing = nullptr);
    // Replaces the object's rows in the working version.
    BOOL SavePMakerProp(const CPMakerConf& variable, DWORD objectId);
    BOOL SaveEventProp(const CErrorMessage& event, DWORD objectId);

    // ---- The system description (ConfSystemDescription.cpp) ----
    // Writes servers, stations, data blocks and variables into the working version; with the
    // tag lock also the variables' properties, the recycle bin of variables and the removal of
    // the stations and data blocks the last load or save found and this one no longer writes.
    // Every station, data block and variable takes the identifier of its rows.
    BOOL SaveKSF(CObArray& stations, CObArray& deletedTags);
    // Reads the stations (each with its own copy of its server) with their data blocks and
    // variables, and the recycle bin of variables, of the version read.
    BOOL LoadKSF(CObArray& stations, CObArray& deletedTags, int formatVersion);
    // The identifier of a computer of the working version, made when the name is new.
    BOOL GetCompId(const CString& name, DWORD& id);
    BOOL GetCompName(DWORD id, CString& name);

    // ---- Script modules (ConfScripts.cpp) ----
    // The registry of modules by name and the recycle bin of modules: names, texts and
    // deletion marks (a module of the bin whose data are missing keeps the rows it has).
    BOOL SaveMaths(CMapStringToOb& scripts, CObArray& deletedScripts);
    BOOL LoadMaths(CMapStringToOb& scripts, CObArray& deletedScripts);

    // ---- Screens (ConfScreens.cpp) ----
    // Pages with their names and their stored form, and the recycle bin of pages. Pages are
    // read with the project file version the caller has set.
    BOOL SaveScreens(CObArray& pages, CObArray& deletedPages);
    BOOL LoadScreens(CObArray& pages, CObArray& deletedPages);

    // ---- Groups, applications, assignments (ConfAssignments.cpp) ----
    // The groups of the registry with their members, and the recycle bin of groups.
    BOOL SaveGroups(CMapStringToOb& groups, CObArray& deletedGroups);
    // The applications; each computer entry takes its computer's and application's identifier.
    BOOL SaveApplications(CObArray& applications, CObArray& entries);
    // The objects of each computer entry, in order.
    BOOL SaveObjectList(CObArray& entries);
    // Reads the groups into the group registry (members registered in their kinds'
    // registries) and the recycle bin of groups.
    BOOL LoadGroups(ConfRegistries& registries, CObArray& deletedGroups);
    // The computers of the list, each made in the working version when its name is new.
    BOOL SaveComputers(const CStringArray& computerNames);
    // Reads the computers of the version into the names (appended) and the map of names to
    // identifiers, the applications and the computer entries with their objects (registered),
    // and registers the tags, event definitions and screens of the version no computer uses.
    BOOL LoadApplications(ConfRegistries& registries, CObArray& applications, CObArray& entries,
                          CStringArray* computerNames = nullptr, CMapStringToPtr* computerIds = nullptr);

    // ---- Stored data and the project's lists (ConfResources.cpp) ----
    // The stored data of a script ('M') or screen (other kinds) in parts of rawPartSize bytes.
    BOOL SaveData(char kind, DWORD objectId, const std::vector<unsigned char>& data);
    // With fromBin and no part the object's data are missing (*dataMissing), which is no error.
    BOOL LoadData(char kind, DWORD objectId, BOOL fromBin, std::vector<unsigned char>& data,
                  BOOL* dataMissing = nullptr);
    // Bitmap file names by slot (slot 0, the empty bitmap, is never stored); read back with
    // entry 0 empty and empty entries where the numbers skip.
    BOOL SaveBitmaps(const CStringArray& names);
    BOOL LoadBitmaps(CStringArray& names);
    // The 37 sound file names.
    BOOL SaveSound(const CStringArray& names);
    BOOL LoadSound(CStringArray& names);
    // The archive settings and the six script options as settings 900 to 947.
    BOOL SaveSettings(const ArchiveSettings& settings, const DWORD (&scriptOptions)[6]);
    // With archivePassword, the password a version still stores (setting 904), else empty.
    BOOL LoadSettings(ArchiveSettings& settings, DWORD (&scriptOptions)[6],
                      CString* archivePassword = nullptr);
    // The fonts by slot (null: a slot not in use); read back with null where the numbers skip.
    BOOL SaveFonts(const std::vector<const LOGFONT*>& fonts);
    BOOL LoadFonts(std::vector<std::unique_ptr<LOGFONT>>& fonts);

    // ---- Event definitions (ConfEvents.cpp) ----
    // Writes the definitions (names and properties) and marks those of the recycle bin deleted,
    // writing their properties unless their data are missing (a placeholder).
    BOOL SaveEvents(CObArray& events, CObArray& deletedEvents);
    // Reads the definitions of the version and its recycle bin (a definition of the bin
    // without rows becomes a placeholder).
    BOOL LoadEvents(CObArray& events, CObArray& deletedEvents);

    // ---- The whole project (ConfProject.cpp) ----
    // Saves the document into the working version and stores it as a version, in one
    // transaction; with createProject the project is created first. Only the kinds whose lock
    // the work holds are written. 0, or the message of the failed step.
    UINT SaveProject(ConfProjectData& project);
    // Reads the version (projectId, versionId) into the lists. 0, or the message of the step.
    UINT LoadProject(ConfProjectData& project, int formatVersion);
    // The identifiers a new project that keeps identifiers gives objects without one, and the
    // computers' identifiers it keeps (those of the project's computer map).
    void InitIdCounters(const ConfProjectData& project);

    // Told the text of each step of a whole-project save or load as it begins (a progress
    // display); none: nothing is told.
    std::function<void(UINT textId)> progress;

    // Which database the connection reaches.
    ConfDialect GetDialect() const { return m_dialect; }
    // Calls one of the database's routines with the values bound; the result is checked with
    // the label.
    BOOL CallRoutine(const char* name, const std::vector<ConfArgument>& args, const char* label);
    // Calls the routine once for each element of calls (each of the same number of values), in
    // their order, several calls a statement: the driver compiles every statement it executes,
    // and with it the routine's body (on SQLite a trigger of many statements), so that one call
    // a statement spends far more on compiling than on storing.
    BOOL CallRoutineForEach(const char* name, const std::vector<std::vector<ConfArgument>>& calls,
                            const char* label);
    static constexpr std::size_t kCallsPerStatement = 100;
    // The statements this connection has prepared (emptied when it closes).
    ConfStatementCache& PreparedStatements() { return m_prepared; }

    // ---- State, as the dialogs and the document set and read it ----
    CString projectName;
    DWORD versionId = 0;
    WORD projectId = 0;
    WORD writeProjectId = 0;
    WORD schemaVersion = 0;
    DWORD nextObjectId = 0;
    DWORD nextComputerId = 0;
    DWORD rawPartSize = 0;
    CString projectComment;
    CString versionComment;
    CString newProjectName;
    BOOL newVersion = FALSE;
    BOOL lockedByOthers = TRUE;
    BOOL closeWork = FALSE;
    BOOL createProject = FALSE;
    BOOL deleteAfterClose = TRUE;
    BOOL keepIds = FALSE;
    BYTE rights = 0;
    CMapWordToPtr loadedBufferIds;
    CMapWordToPtr loadedStationIds;
    CTypedPtrArray<CPtrArray, CAllProjectProp*> projects;

    // Set by SetVersion when it created a project, so that the document can take the new
    // project's paths and flags.
    BOOL createdProject = FALSE;

private:
    void DetectDialect();
    void Progress(UINT textId)
    {
        if (progress)
            progress(textId);
    }
    // Logs a failed check of the data with the step's label; FALSE.
    static BOOL Log(const char* label, const CString& text);
    BOOL SaveServerDescr(std::vector<SysDescription*>& descriptions);
    BOOL SaveStation(CStation& station, CMapWordToPtr& newStationIds);
    BOOL SaveBuffer(CDbs& block, DWORD stationId, CMapWordToPtr& newBufferIds);
    // Writes the variable's rows; its source row (variable, station, data block) is added to
    // sources, for the data block's variables to be written together.
    // kept: the variable's name and working-version row were already written by
    // RenameAndKeepTags.
    BOOL SaveTag(CPMakerConf& variable, DWORD stationId, DWORD bufferId,
                 std::vector<std::vector<long long>>& sources, bool kept = false);
    // What SaveTag does first for each variable the project already knows (an identifier), for
    // a data block's variables in a few statements: each renamed in the name table and kept in
    // the working version. *all says whether every one of them was found in both tables; when
    // one was not, nothing is assumed and each variable takes SaveTag's own steps.
    BOOL RenameAndKeepTags(const std::vector<const CPMakerConf*>& variables, bool* all);
    // The source rows of a data block's variables, their older rows removed first.
    BOOL SaveTagSources(const std::vector<std::vector<long long>>& sources);
    // What SavePMakerProp does for a data block's variables at once: their older
    // working-version rows removed together, then each variable's calls added to the block's
    // (AddPMakerPropCalls) and all of them written (WritePropertyCalls).
    BOOL DeletePMakerProps(const std::vector<DWORD>& objectIds);
    struct PropertyCalls
    {
        std::vector<std::vector<ConfArgument>> reals;
        std::vector<std::vector<ConfArgument>> texts;
    };
    void AddPMakerPropCalls(const CPMakerConf& variable, DWORD objectId, PropertyCalls& calls) const;
    BOOL WritePropertyCalls(const PropertyCalls& calls);
    BOOL SaveAshTags(CObArray& deletedTags);
    BOOL LoadSysDescr(std::vector<std::unique_ptr<SysDescription>>& descriptions);
    BOOL LoadStation(const SysDescription& description, DWORD stationId, CStation*& station);
    // A variable of the version as its source row names it: data block, identifier and name, as
    // read (checked when the station's block takes it).
    struct LoadedTagRow
    {
        long long buffer = 0;
        long long id = 0;
        CString name;
    };
    // Every station's variables of the version in one query, each station's in identifier order.
    BOOL LoadTagRows(std::unordered_map<DWORD, std::vector<LoadedTagRow>>& byStation);
    BOOL LoadBuffersAndTags(CStation& station, int formatVersion, const std::vector<LoadedTagRow>& tags);
    BOOL LoadAshTags(CObArray& deletedTags, int formatVersion);
    BOOL SaveEvent(CErrorMessage& event);
    BOOL SaveMath(CConfMathObject& script);
    BOOL SaveScreen(COnePage& page);
    // Gives every entry the identifier of its object's row in the project written to, found by
    // name (one statement for each kind the entries hold); a name without a row fails.
    BOOL EntryIds(const std::vector<CTypeObject*>& entries, const char* label);
    BOOL SaveGroupContent(CConfGroup& group);
    CTypeObject* RegisteredEntry(ConfRegistries& registries, BYTE kind, const CString& name, DWORD id);
    BOOL EntryOfId(ConfRegistries& registries, BYTE kind, DWORD id, CTypeObject*& entry);
    BOOL LoadGroupContent(ConfRegistries& registries, CConfGroup& group, BOOL fromBin);
    BOOL LoadScreenList(CObArray& pages, bool deleted);
    BOOL LoadMathList(bool deleted, std::vector<std::unique_ptr<CConfMathObject>>& scripts);
    // The identifier a one-column query by name gives; id stays as it is without a row.
    BOOL FindIdByName(const char* sql, const std::vector<ConfArgument>& args, const char* label, DWORD& id);
    // Marks an object of the project as present (not deleted) in the working version; an object
    // the working version does not hold yet (made in another version, found by its name) gets
    // its row there.
    BOOL KeepInWorkingVersion(DWORD objectId, const char* label);
    // Settles which row each object of one kind stands for before a save into an existing
    // project (one statement for the kind): the row of its name when the project has one; else
    // the row of its identifier, renamed, unless that row's name or the identifier belongs to
    // another object of the save; else none (a new row).
    BOOL SettleIdsByName(const char* table, const char* idColumn, const char* nameColumn,
                         const std::vector<std::pair<CString, DWORD*>>& objects, const char* label);
    // Whether this computer holds an open work on the project being written.
    BOOL HoldsOpenWork();
    BOOL LoadEventList(CObArray& events, bool deleted);
    BOOL SaveNameList(int property, const CStringArray& names, const char* label);
    BOOL LoadNameList(int property, CStringArray& names, int firstMember, int maxMember, const char* label);
    // Registers the objects of a kind (tags, events, screens) of the version that no entry or
    // group has registered yet.
    BOOL RegisterUnusedObjects(ConfRegistries& registries, BYTE kind);

    ConfDialect m_dialect = ConfDialect::SQLite;
    ConfStatementCache m_prepared;
    // While a new project keeps identifiers: the computers' identifiers of the project's map.
    std::unordered_map<std::string, DWORD> m_keptComputerIds;
    // The computers a save has found or made, by name: the project's map takes them when the
    // save succeeds.
    std::unordered_map<std::string, DWORD> m_savedComputerIds;
    // Set while a whole version is loaded: LoadProp serves from the version's rows.
    bool m_propertiesByTable = false;
    ConfVersionProperties m_versionProperties;
};

// The stored form of a font: the 60 bytes of its description, numbers little-endian.
constexpr int kConfFontSize = 60;
constexpr int kConfSoundCount = 37;
std::vector<unsigned char> PackStoredFont(const LOGFONT& font);
LOGFONT UnpackStoredFont(const std::vector<unsigned char>& bytes);

// ---- The connection texts ----

// The cached connect string of the last successful open (without "ODBC;") and the password
// part of it, kept apart so that it is never stored.
CString& ConfCachedConnect();
CString& ConfPasswordPart();

// The stored connection text of a kind: 0 the project database, 1 and 2 the export's event and
// system tables. Empty when there is none.
CString ReadConnectString(int kind);
// Stores a connection text (the given one, or the cached connect string when it is empty)
// without its password; the password of the cached text becomes the password part unless
// keepPassword.
BOOL WriteConnectString(BOOL keepPassword, int kind, const CString& text);
// The text that WriteConnectString stores for a kind (without "ODBC;" and the closing ";").
CString StoredConnectText(int kind, const CString& source);
// The stored text of kind 0 with the password part put back: the connect string a silent
// reconnection tries.
CString RebuildConnectString(const CString& stored);

// The embedded project database used when no data source is named: confdb.db in this folder
// (system form); made with its schema on first use.
void SetEmbeddedConfFolder(const CString& folder);
CString GetEmbeddedConfFile();

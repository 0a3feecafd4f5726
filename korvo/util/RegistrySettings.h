// The installation's settings in the registry key "SOFTWARE\HALM\Korvo" of HKEY_LOCAL_MACHINE:
// folders, run-cycle timing, program log sizes, trace switches and the language choice; the
// one-time move of an older installation's profile files into it; and the rebuild of the
// list of communication servers at start.
//
// Folder values are kept in the registry and the profiles in the host's form ("/srv/korvo"),
// as an administrator writes them, and in the system's form in memory. A value that has no
// system form (a Windows path such as "c:\korvo32") is not taken: its default is used and the
// program log says so.
#pragma once

#include "platform/base/Registry.h"
#include "platform/base/String.h"
#include "platform/base/Types.h"

#include <functional>

// The members of the main frame that the registry settings fill.
class CRegistrySettings
{
public:
    // Reads the key, or the legacy profile files when the key has no "ExeFile" text; returns
    // TRUE for the key, FALSE for the legacy sources (the caller then saves at once). Missing
    // or mistyped values take their defaults, and the values are brought into range.
    BOOL LoadRegistrySettings();
    // Writes every value the program keeps (not the time-zone and numeric switches, nor the
    // servers). The first failure ends the writing: its error text goes to the program log and,
    // with showErrors, to m_showError. Values written before it stay written.
    BOOL SaveRegistrySettings(BOOL showErrors);

    CString m_exeFile;       // program folder: "korvo.cof", "korvo.log", ...
    CString m_archiveFile;   // archive folder
    CString m_dearchiveFile; // the archive folder when empty
    CString m_dataFile;      // the program folder when empty
    CString m_layOutFile;    // legacy profile only
    LONG m_sleep = 20;       // end-of-cycle pause, ms
    DWORD m_idleTime = 50;   // run-cycle slice, ms
    DWORD m_idleTimeRep = 100;
    DWORD m_maxLogFile = 150000;
    DWORD m_normLogFile = 100000;
    DWORD m_ddeTracePokeTimeOut = 0;
    DWORD m_ddeTraceAtomManipul = 0;
    DWORD m_ddeAllErrTrace = 0;
    DWORD m_opcAllErrTrace = 0;
    DWORD m_opcNoofSinkErrTrace = 0;
    DWORD m_opcExtendTraceClient = 0;
    DWORD m_opcTraceServer = 0;
    DWORD m_opcExtendTraceServer = 0;
    int m_language = 0; // index in the language keyword table

    // Shows a failure to the user (the user-interface layer's message box); none: log only.
    std::function<void(const char* text)> m_showError;

    static constexpr const char* kKey = "SOFTWARE\\HALM\\Korvo";
    // The older installation's files in the installation folder.
    static constexpr const char* kProgramProfile = "korvo.ini";
    static constexpr const char* kTraceProfile = "KorTrace.ini";

private:
    void ReadFromKey();
    void ReadFromProfiles();
};

// The program's list of communication server descriptions as the rebuild at start fills it.
// The descriptions and their stored forms belong to the server descriptions themselves.
class ServerListBuilder
{
public:
    virtual ~ServerListBuilder() = default;
    // Puts the two internal descriptions "_System" and "_Memory" into the list, in this order.
    virtual void AddInternalDescriptions() = 0;
    // Adds the description stored in the subkey of that name of "...\Korvo\Servers"; false
    // when it cannot be loaded (it is then left out).
    virtual bool AddFromRegistry(const char* name) = 0;
    // Adds the description of that name from the legacy program profile; false when it
    // cannot be loaded.
    virtual bool AddFromProfile(const char* name) = 0;
    // Writes every description that is not internal below the "Servers" key.
    virtual void SaveToRegistry(HKEY servers) = 0;
};

// The internal descriptions, then every subkey of "SOFTWARE\HALM\Korvo\Servers" in order;
// without that key, the servers named "SysName0", "SysName1", ... in the legacy profile
// (up to the first empty name), which are then written to a new "Servers" key.
void RebuildServerList(ServerListBuilder& list);

// Registry settings and their legacy sources. The defaults of the folders are the
// installation's default program folder and the archive folder below it: an installation
// without settings gets folders that exist for this user, never a fixed drive path.
#include "korvo/util/RegistrySettings.h"

#include "korvo/util/LanguageKeywords.h"
#include "korvo/util/ProgramLog.h"
#include "korvo/util/SystemServices.h"

#include "platform/base/Path.h"
#include "platform/base/Profile.h"

#include <algorithm>
#include <vector>

namespace
{
constexpr const char* kTraceOpcKey = "SOFTWARE\\HALM\\Korvo\\Trace\\OPC";
constexpr const char* kTraceDdeKey = "SOFTWARE\\HALM\\Korvo\\Trace\\DDE";
constexpr const char* kServersKey = "SOFTWARE\\HALM\\Korvo\\Servers";
constexpr DWORD kMinLogSize = 1000;
constexpr DWORD kMaxLogSize = 10000000;

// Closes a registry key at the end of the scope, which lets the writing in SaveRegistrySettings
// return at any failed step. It owns the handle: a copy would close the same key twice, so copying
// is deleted.
class KeyCloser
{
public:
    explicit KeyCloser(HKEY key) : m_key(key) {}
    ~KeyCloser()
    {
        if (m_key)
            RegCloseKey(m_key);
    }
    KeyCloser(const KeyCloser&) = delete;
    KeyCloser& operator=(const KeyCloser&) = delete;

private:
    HKEY m_key;
};

void Log(const CString& text)
{
    // Without a program log the line is dropped; settings can be loaded and saved all the same.
    if (CLogErrorArray* log = GetProgramLog())
        log->AddError(text);
}

CString DefaultProgramFolder()
{
    return GetDefaultProgramFolder();
}

CString DefaultArchiveFolder()
{
    return JoinPath(GetDefaultProgramFolder(), "archive");
}

// A folder value in the host's form taken into the system's form; an empty value is left
// out, one without a system form is refused with a log line. `where` names the value.
bool TakeFolder(const CString& value, const CString& where, CString& folder)
{
    if (value.IsEmpty())
        return false;
    if (const auto converted = PosixToWin(value.View()))
    {
        // `folder` is written only on this path, so an empty or refused value leaves what the
        // caller had put there before the call.
        folder = *converted;
        return true;
    }
    Log(where + ": \"" + value + "\" is not a folder of this system; \"" + folder + "\" is used instead.");
    return false;
}

void ReadDword(HKEY key, const char* name, DWORD& value)
{
    // Read into a local first, so a missing or mistyped value cannot disturb the default that
    // `value` already holds.
    DWORD read = 0;
    if (RegQueryDword(key, name, read) == ERROR_SUCCESS)
        value = read;
}

CString ProfileText(const char* section, const char* key, const char* file)
{
    // Room for 4095 characters and the terminating null; a longer profile value is cut there.
    std::vector<char> buffer(4096);
    GetPrivateProfileString(section, key, "", buffer.data(), static_cast<DWORD>(buffer.size()), file);
    return CString(buffer.data());
}

LONG SetText(HKEY key, const char* name, const char* text)
{
    // The size of a REG_SZ value includes the terminating null: a text of 6 characters is stored
    // as 7 bytes.
    return RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                         static_cast<DWORD>(std::char_traits<char>::length(text) + 1));
}

LONG SetFolder(HKEY key, const char* name, const CString& folder)
{
    // The reverse of TakeFolder. A folder without a host form gives an error code before anything
    // is written, so the stored value stays as it was.
    const auto host = WinToPosix(folder.View());
    if (!host)
        return ERROR_BAD_PATHNAME;
    return SetText(key, name, host->c_str());
}

LONG SetDword(HKEY key, const char* name, DWORD value)
{
    return RegSetValueEx(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
}
} // namespace

BOOL CRegistrySettings::LoadRegistrySettings()
{
    bool fromKey = false;
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, kKey, 0, KEY_READ, &key) == ERROR_SUCCESS)
    {
        CString exeFile;
        // Only the result of the query decides the source, not the text itself. The key is opened
        // here just for this question; ReadFromKey opens it again for the values.
        fromKey = RegQueryString(key, "ExeFile", exeFile) == ERROR_SUCCESS;
        RegCloseKey(key);
    }

    // Defaults go in before either reader runs. The readers may then skip what they do not find,
    // and a second load on the same object keeps nothing from the first.
    m_ddeTracePokeTimeOut = m_ddeTraceAtomManipul = m_ddeAllErrTrace = 0;
    m_opcAllErrTrace = m_opcNoofSinkErrTrace = m_opcExtendTraceClient = m_opcTraceServer =
        m_opcExtendTraceServer = 0;
    m_maxLogFile = 150000;
    m_normLogFile = 100000;
    // Marks "not set" until the reading is over; the real default, 20, is put in afterwards.
    m_sleep = -1;
    m_idleTime = 50;
    m_idleTimeRep = 100;
    m_exeFile = DefaultProgramFolder();
    m_archiveFile = DefaultArchiveFolder();
    // Left empty and not given a default here, so that the fallback after the reading can follow
    // the archive and program folders actually read.
    m_dearchiveFile.Empty();
    m_dataFile.Empty();
    m_layOutFile.Empty();

    if (fromKey)
        ReadFromKey();
    else
        ReadFromProfiles();

    // Catches stored negatives too: a registry value of 0xFFFFFFFF arrives as -1 and becomes 20,
    // while 0 is kept.
    if (m_sleep < 0)
        m_sleep = 20;
    // Has to come after the reading: with only "ArchiveFile" set, the dearchive folder becomes
    // that folder and not the default one.
    if (m_dearchiveFile.IsEmpty())
        m_dearchiveFile = m_archiveFile;
    if (m_dataFile.IsEmpty())
        m_dataFile = m_exeFile;
    // The maximum is settled first because it is the upper bound of the normal size. A stored
    // maximum of 500 becomes 1000, and a normal size of 100000 is then lowered to 1000 as well.
    m_maxLogFile = std::clamp(m_maxLogFile, kMinLogSize, kMaxLogSize);
    m_normLogFile = std::min(std::max(m_normLogFile, kMinLogSize), m_maxLogFile);
    // Looked up under the registry key in both cases, even when the other values came from the
    // profiles.
    m_language = GetLanguageSetting(kKey);
    return fromKey ? TRUE : FALSE;
}

void CRegistrySettings::ReadFromKey()
{
    HKEY key = nullptr;
    // If the key cannot be opened this time, the defaults set by the caller stand.
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, kKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return;
    KeyCloser closer(key);
    // Registry numbers are unsigned, so the -1 mark travels through a DWORD and comes back as -1
    // when "Sleep" is missing.
    DWORD sleep = static_cast<DWORD>(m_sleep);
    ReadDword(key, "Sleep", sleep);
    m_sleep = static_cast<LONG>(sleep);
    ReadDword(key, "IdleTime", m_idleTime);
    ReadDword(key, "IdleTimeRep", m_idleTimeRep);
    ReadDword(key, "MaxLogFile", m_maxLogFile);
    ReadDword(key, "NormLogFile", m_normLogFile);

    const CString where = CString(kKey) + "\\";
    CString value;
    // `value` is shared by the four folders; the check of the result keeps one folder's text from
    // being taken for the next when a value is missing.
    if (RegQueryString(key, "ExeFile", value) == ERROR_SUCCESS)
        TakeFolder(value, where + "ExeFile", m_exeFile);
    if (RegQueryString(key, "ArchiveFile", value) == ERROR_SUCCESS)
        TakeFolder(value, where + "ArchiveFile", m_archiveFile);
    if (RegQueryString(key, "DearchiveFile", value) == ERROR_SUCCESS)
        TakeFolder(value, where + "DearchiveFile", m_dearchiveFile);
    if (RegQueryString(key, "DataFile", value) == ERROR_SUCCESS)
        TakeFolder(value, where + "DataFile", m_dataFile);

    // The trace switches lie in keys of their own, either of which may be missing; its switches
    // then stay 0.
    HKEY trace = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, kTraceOpcKey, 0, KEY_READ, &trace) == ERROR_SUCCESS)
    {
        ReadDword(trace, "NoofSinkErrTrace", m_opcNoofSinkErrTrace);
        ReadDword(trace, "AllErrTrace", m_opcAllErrTrace);
        ReadDword(trace, "ExtendTraceClient", m_opcExtendTraceClient);
        ReadDword(trace, "TraceServer", m_opcTraceServer);
        ReadDword(trace, "ExtendTraceServer", m_opcExtendTraceServer);
        RegCloseKey(trace);
    }
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, kTraceDdeKey, 0, KEY_READ, &trace) == ERROR_SUCCESS)
    {
        ReadDword(trace, "TracePokeTimeOut", m_ddeTracePokeTimeOut);
        ReadDword(trace, "TraceAtomManipul", m_ddeTraceAtomManipul);
        ReadDword(trace, "AllErrTrace", m_ddeAllErrTrace);
        RegCloseKey(trace);
    }
}

void CRegistrySettings::ReadFromProfiles()
{
    const char* program = kProgramProfile;
    const char* trace = kTraceProfile;
    // The -1 given for a missing entry survives the cast to LONG, and LoadRegistrySettings turns
    // it into 20.
    m_sleep = static_cast<LONG>(GetPrivateProfileInt("Korvo", "Sleep", -1, program));
    m_idleTime = GetPrivateProfileInt("Korvo", "IdleTime", 50, program);
    const CString where = CString(program) + " [Korvo] ";
    TakeFolder(ProfileText("Korvo", "Exefile", program), where + "Exefile", m_exeFile);
    TakeFolder(ProfileText("Korvo", "ArchiveFile", program), where + "ArchiveFile", m_archiveFile);
    TakeFolder(ProfileText("Korvo", "DearchiveFile", program), where + "DearchiveFile", m_dearchiveFile);
    TakeFolder(ProfileText("Korvo", "DataFile", program), where + "DataFile", m_dataFile);
    TakeFolder(ProfileText("Korvo", "LayOutFile", program), where + "LayOutFile", m_layOutFile);
    // In the profile this is "IdleTime" of a second section; the registry keeps it as
    // "IdleTimeRep" beside the other one.
    m_idleTimeRep = GetPrivateProfileInt("KorvoRep", "IdleTime", 100, program);

    // Unlike ReadDword, these calls overwrite the member even when the entry is missing, so the
    // defaults of LoadRegistrySettings are repeated here. A default changed there must be changed
    // here too.
    m_maxLogFile = GetPrivateProfileInt("LogFile", "MaxLogFile", 150000, trace);
    m_normLogFile = GetPrivateProfileInt("LogFile", "NormLogFile", 100000, trace);
    // "PokeTimeOut" and "AtomManipulations" are the profile's names; the registry calls the same
    // switches "TracePokeTimeOut" and "TraceAtomManipul".
    m_ddeTracePokeTimeOut = GetPrivateProfileInt("DDE", "PokeTimeOut", 0, trace);
    m_ddeTraceAtomManipul = GetPrivateProfileInt("DDE", "AtomManipulations", 0, trace);
    m_ddeAllErrTrace = GetPrivateProfileInt("DDE", "AllErrTrace", 0, trace);
    m_opcAllErrTrace = GetPrivateProfileInt("OPC", "AllErrTrace", 0, trace);
    m_opcNoofSinkErrTrace = GetPrivateProfileInt("OPC", "NoofSinkErrTrace", 0, trace);
    m_opcExtendTraceClient = GetPrivateProfileInt("OPC", "ExtendTraceClient", 0, trace);
    m_opcTraceServer = GetPrivateProfileInt("OPC", "TraceServer", 0, trace);
    m_opcExtendTraceServer = GetPrivateProfileInt("OPC", "ExtendTraceServer", 0, trace);
}

BOOL CRegistrySettings::SaveRegistrySettings(BOOL showErrors)
{
    // The steps sit in a lambda so that a failure at any of them simply returns its code: the open
    // keys close themselves and the report is made in one place below.
    auto write = [this]() -> LONG {
        HKEY key = nullptr;
        LONG r = RegCreateKeyEx(HKEY_LOCAL_MACHINE, kKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr);
        if (r != ERROR_SUCCESS)
            return r;
        KeyCloser closeKey(key);
        // ERROR_SUCCESS is 0, so the chain goes on while writes succeed and stops at the first
        // failure with its code in `r`.
        if ((r = SetFolder(key, "ExeFile", m_exeFile)) ||
            (r = SetFolder(key, "ArchiveFile", m_archiveFile)) ||
            (r = SetFolder(key, "DearchiveFile", m_dearchiveFile)) ||
            (r = SetFolder(key, "DataFile", m_dataFile)) ||
            (r = SetDword(key, "Sleep", static_cast<DWORD>(m_sleep))) ||
            (r = SetDword(key, "IdleTime", m_idleTime)) ||
            (r = SetDword(key, "IdleTimeRep", m_idleTimeRep)) ||
            (r = SetDword(key, "MaxLogFile", m_maxLogFile)) ||
            (r = SetDword(key, "NormLogFile", m_normLogFile)))
            return r;

        HKEY opc = nullptr;
        if ((r = RegCreateKeyEx(HKEY_LOCAL_MACHINE, kTraceOpcKey, 0, nullptr, 0, KEY_WRITE, nullptr, &opc,
                                nullptr)))
            return r;
        KeyCloser closeOpc(opc);
        if ((r = SetDword(opc, "NoofSinkErrTrace", m_opcNoofSinkErrTrace)) ||
            (r = SetDword(opc, "AllErrTrace", m_opcAllErrTrace)) ||
            (r = SetDword(opc, "ExtendTraceClient", m_opcExtendTraceClient)) ||
            (r = SetDword(opc, "TraceServer", m_opcTraceServer)) ||
            (r = SetDword(opc, "ExtendTraceServer", m_opcExtendTraceServer)))
            return r;

        HKEY dde = nullptr;
        if ((r = RegCreateKeyEx(HKEY_LOCAL_MACHINE, kTraceDdeKey, 0, nullptr, 0, KEY_WRITE, nullptr, &dde,
                                nullptr)))
            return r;
        KeyCloser closeDde(dde);
        if ((r = SetDword(dde, "TracePokeTimeOut", m_ddeTracePokeTimeOut)) ||
            (r = SetDword(dde, "TraceAtomManipul", m_ddeTraceAtomManipul)) ||
            (r = SetDword(dde, "AllErrTrace", m_ddeAllErrTrace)))
            return r;

        // An index without a keyword is stored as the first keyword of the table, so SetText gets
        // no null pointer for it.
        const char* keyword = GetLanguageKeyword(m_language);
        return SetText(key, "Language", keyword ? keyword : GetLanguageKeyword(0));
    };

    const LONG result = write();
    if (result == ERROR_SUCCESS)
        return TRUE;
    CString text = CString(kKey) + ": ";
    AppendSystemErrorText(static_cast<DWORD>(result), text);
    Log(text);
    // Calling an empty std::function throws, hence the test of m_showError itself beside the
    // caller's wish.
    if (showErrors && m_showError)
        m_showError(text);
    return FALSE;
}

void RebuildServerList(ServerListBuilder& list)
{
    list.AddInternalDescriptions();
    HKEY servers = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, kServersKey, 0, KEY_READ, &servers) == ERROR_SUCCESS)
    {
        // The names are collected and the key closed before the list is called, so nothing done
        // while a description loads can shift the indexes of a running enumeration.
        std::vector<CString> names;
        for (DWORD index = 0;; ++index)
        {
            char name[1025];
            // Set anew in each round, because the call replaces the buffer size with the length of
            // the name found.
            DWORD size = sizeof name;
            const LONG r = RegEnumKeyEx(servers, index, name, &size, nullptr, nullptr, nullptr, nullptr);
            // A name too long for the buffer is passed over and the search goes on; another error
            // ends it, since the loop has no other limit.
            if (r == ERROR_NO_MORE_ITEMS || (r != ERROR_SUCCESS && r != ERROR_MORE_DATA))
                break;
            if (r == ERROR_SUCCESS)
                names.emplace_back(name);
        }
        RegCloseKey(servers);
        for (const CString& name : names)
            list.AddFromRegistry(name);
        // An existing key settles the matter even when it has no subkeys: the profile is not
        // consulted again.
        return;
    }

    // The numbering must have no gap: with "SysName0", "SysName1" and "SysName3" present, the
    // empty "SysName2" ends the search after two servers.
    for (int n = 0;; ++n)
    {
        const CString name =
            ProfileText("Korvo", FormatString("SysName%d", n), CRegistrySettings::kProgramProfile);
        if (name.IsEmpty())
            break;
        list.AddFromProfile(name);
    }
    // Once created, this key makes the next start take the registry branch above. That holds when
    // the profile named no server, too.
    if (RegCreateKeyEx(HKEY_LOCAL_MACHINE, kServersKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &servers,
                       nullptr) == ERROR_SUCCESS)
    {
        list.SaveToRegistry(servers);
        RegCloseKey(servers);
    }
}

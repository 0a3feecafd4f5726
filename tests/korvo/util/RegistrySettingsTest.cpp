// Registry settings: defaults and clamps, mistyped values, folders in the host's form, the
// one-time move of the legacy profiles into the registry, write failures, and the rebuild
// of the server list from the registry or the legacy profile.
#include "korvo/util/RegistrySettings.h"

#include "korvo/util/ProgramLog.h"

#include "platform/base/Path.h"
#include "platform/base/Profile.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// Creates the key if it is missing, so even the reading helpers below leave an empty key behind.
// The caller owns the handle and must close it. A failure is recorded by EXPECT_EQ, but the test
// goes on.
HKEY Key(const char* path = CRegistrySettings::kKey)
{
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    return key;
}

void SetText(const char* name, const char* text, const char* path = CRegistrySettings::kKey)
{
    HKEY key = Key(path);
    // The size of a REG_SZ value counts the terminating zero, hence strlen + 1: "30" is stored
    // with 3 bytes.
    RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                  static_cast<DWORD>(std::strlen(text) + 1));
    RegCloseKey(key);
}

void SetDword(const char* name, DWORD value, const char* path = CRegistrySettings::kKey)
{
    HKEY key = Key(path);
    RegSetValueEx(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4);
    RegCloseKey(key);
}

CString Text(const char* name, const char* path = CRegistrySettings::kKey)
{
    HKEY key = Key(path);
    CString value;
    RegQueryString(key, name, value);
    RegCloseKey(key);
    return value;
}

DWORD Dword(const char* name, const char* path = CRegistrySettings::kKey)
{
    HKEY key = Key(path);
    // This marker survives when the value does not exist, so a test can tell "never written" from
    // a stored 0.
    DWORD value = 0xDEADBEEF;
    RegQueryDword(key, name, value);
    RegCloseKey(key);
    return value;
}

// XDG_DATA_HOME has to be set before the tests run, because a std::string cannot be built from the
// null pointer getenv returns for an unset name.
std::string DataHome()
{
    return std::getenv("XDG_DATA_HOME");
}

// A log for the lines the settings write.
class LogCapture
{
public:
    // Installs this object's error list as the program log. It has to be created before the
    // settings calls whose lines a test wants to see.
    LogCapture()
    {
        m_log.SetLogFile(SystemPath(korvo::test::NewTestFolder()), 150000, 100000);
        SetProgramLog(&m_log.m_logError);
    }
    // Unregisters the list before m_log is destroyed; otherwise the program log would keep a
    // pointer to a dead object.
    ~LogCapture() { SetProgramLog(nullptr); }
    std::vector<std::string> Texts()
    {
        std::vector<std::string> out;
        for (int i = 0; i < m_log.m_logError.GetSize(); ++i)
        {
            const std::string line = m_log.m_logError.GetAt(i).Str();
            // Drops everything up to the first tab, so that tests compare the message alone. For a
            // line without a tab, find gives npos, npos + 1 wraps to 0, and the whole line is
            // kept.
            out.push_back(line.substr(line.find('\t') + 1));
        }
        return out;
    }

private:
    CProgramLog m_log;
};

// Stands in for the real builder of the server list and records what RebuildServerList asks for,
// in order. A test fills "failing" first, runs the rebuild, then compares "calls" and "loaded".
class FakeServers : public ServerListBuilder
{
public:
    std::vector<std::string> calls;
    // Names accepted so far, in call order; SaveToRegistry writes exactly these.
    std::vector<std::string> loaded;
    // Names for which both Add methods return false; set by the test before the rebuild.
    std::vector<std::string> failing;
    void AddInternalDescriptions() override { calls.push_back("internal"); }
    bool AddFromRegistry(const char* name) override { return Add("registry ", name); }
    bool AddFromProfile(const char* name) override { return Add("profile ", name); }
    void SaveToRegistry(HKEY servers) override
    {
        calls.push_back("save");
        for (const auto& name : loaded)
        {
            // One empty subkey per server is enough, since the following rebuild finds the servers
            // by the names of their keys. The handle is closed at once; the key stays.
            HKEY key = nullptr;
            RegCreateKey(servers, name.c_str(), &key);
            RegCloseKey(key);
        }
    }

private:
    bool Add(const char* how, const char* name)
    {
        // Recorded before the check for failure, so a refused server still appears in "calls"
        // although it never reaches "loaded".
        calls.push_back(how + std::string(name));
        for (const auto& f : failing)
        {
            if (f == name)
                return false;
        }
        loaded.push_back(name);
        return true;
    }
};
// Every test starts from an installation without settings, also when several run in one
// process.
class RegistrySettingsTest : public ::testing::Test
{
protected:
    // Deletes the stored registry file and both legacy profiles, which would otherwise carry
    // settings from one test into the next. The result of remove is ignored because the files need
    // not exist. KORVO_REGISTRY must name the registry folder.
    void SetUp() override
    {
        const std::string folder = std::getenv("KORVO_REGISTRY");
        std::remove((folder + "/HKEY_LOCAL_MACHINE.reg").c_str());
        std::remove((folder + "/" + CRegistrySettings::kProgramProfile).c_str());
        std::remove((folder + "/" + CRegistrySettings::kTraceProfile).c_str());
    }
};
} // namespace

// With only two folders stored, the others derive from them: the dearchive folder follows the
// archive, the data folder follows the program folder. Host paths with "/" arrive in the members
// with "\".
TEST_F(RegistrySettingsTest, KeyWithTheProgramFolderOnly)
{
    SetText("ExeFile", "/srv/korvo");
    SetText("ArchiveFile", "/srv/korvo/arch");
    CRegistrySettings s;
    EXPECT_TRUE(s.LoadRegistrySettings());
    EXPECT_EQ(s.m_exeFile, "\\srv\\korvo");
    EXPECT_EQ(s.m_archiveFile, "\\srv\\korvo\\arch");
    EXPECT_EQ(s.m_dearchiveFile, s.m_archiveFile);
    EXPECT_EQ(s.m_dataFile, s.m_exeFile);
    EXPECT_EQ(s.m_sleep, 20);
    EXPECT_EQ(s.m_idleTime, 50u);
    EXPECT_EQ(s.m_idleTimeRep, 100u);
    EXPECT_EQ(s.m_maxLogFile, 150000u);
    EXPECT_EQ(s.m_normLogFile, 100000u);
    EXPECT_EQ(s.m_language, 0);
    EXPECT_EQ(s.m_opcTraceServer, 0u);
}

// A negative sleep falls back to the default 20, while 0 is a valid value. The maximum log size is
// held between 1000 and 10000000, then the normal size between 1000 and that maximum. In the first
// case 500 is raised to 1000, and 200000 is then cut to the new maximum, 1000.
TEST_F(RegistrySettingsTest, ValuesAreBroughtIntoRange)
{
    const struct
    {
        LONG sleep;
        DWORD maxLog, normLog;
        LONG expectedSleep;
        DWORD expectedMax, expectedNorm;
    } cases[] = {
        {-5, 500, 200000, 20, 1000, 1000},
        {0, 20000000, 5000, 0, 10000000, 5000},
        {35, 150000, 500, 35, 150000, 1000},
        {-1, 5000, 8000, 20, 5000, 5000},
        {INT32_MIN, 0xFFFFFFFF, 0, 20, 10000000, 1000},
    };
    SetText("ExeFile", "/srv/korvo");
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.sleep);
        // The registry holds only unsigned numbers: -5 is stored as 0xFFFFFFFB and has to be read
        // back as signed to be recognised as negative.
        SetDword("Sleep", static_cast<DWORD>(c.sleep));
        SetDword("MaxLogFile", c.maxLog);
        SetDword("NormLogFile", c.normLog);
        CRegistrySettings s;
        s.LoadRegistrySettings();
        EXPECT_EQ(s.m_sleep, c.expectedSleep);
        EXPECT_EQ(s.m_maxLogFile, c.expectedMax);
        EXPECT_EQ(s.m_normLogFile, c.expectedNorm);
    }
}

// A number stored as text is not converted: "30" for Sleep gives the default 20, not 30. Each
// value is judged separately, so AllErrTrace counts although TraceServer beside it has the wrong
// type.
TEST_F(RegistrySettingsTest, ValuesOfTheWrongTypeCountAsMissing)
{
    SetText("ExeFile", "/srv/korvo");
    SetText("Sleep", "30");
    SetText("IdleTime", "10");
    SetDword("ArchiveFile", 7);
    SetDword("AllErrTrace", 1, "SOFTWARE\\HALM\\Korvo\\Trace\\OPC");
    SetText("TraceServer", "1", "SOFTWARE\\HALM\\Korvo\\Trace\\OPC");
    SetDword("Language", 4);
    CRegistrySettings s;
    EXPECT_TRUE(s.LoadRegistrySettings());
    EXPECT_EQ(s.m_sleep, 20);
    EXPECT_EQ(s.m_idleTime, 50u);
    EXPECT_EQ(s.m_archiveFile, SystemPath(DataHome() + "/korvo/archive"));
    EXPECT_EQ(s.m_opcAllErrTrace, 1u);
    EXPECT_EQ(s.m_opcTraceServer, 0u);
    EXPECT_EQ(s.m_language, 0);

    // "ExeFile" that is not a text: the legacy sources are read.
    SetDword("ExeFile", 1);
    // The result tells where the settings came from: TRUE for the registry, FALSE when ExeFile is
    // unusable there as a text.
    EXPECT_FALSE(s.LoadRegistrySettings());
}

// The eight switches get the different values 1 to 8, so two members mixed up in loading would
// show. AllErrTrace exists under both keys and must be kept apart: 2 for OPC, 8 for DDE.
TEST_F(RegistrySettingsTest, TraceSwitchesAndLanguage)
{
    SetText("ExeFile", "/srv/korvo");
    const char* opc = "SOFTWARE\\HALM\\Korvo\\Trace\\OPC";
    const char* dde = "SOFTWARE\\HALM\\Korvo\\Trace\\DDE";
    SetDword("NoofSinkErrTrace", 1, opc);
    SetDword("AllErrTrace", 2, opc);
    SetDword("ExtendTraceClient", 3, opc);
    SetDword("TraceServer", 4, opc);
    SetDword("ExtendTraceServer", 5, opc);
    SetDword("TracePokeTimeOut", 6, dde);
    SetDword("TraceAtomManipul", 7, dde);
    SetDword("AllErrTrace", 8, dde);
    const struct
    {
        const char* value;
        // Names match without regard to case; an unknown or empty name gives 0.
        int index;
    } languages[] = {{"czech", 4}, {"Spanish", 9}, {"MUI_DEFAULT", 2}, {"klingon", 0}, {"", 0}};
    for (const auto& l : languages)
    {
        SCOPED_TRACE(l.value);
        SetText("Language", l.value);
        CRegistrySettings s;
        s.LoadRegistrySettings();
        EXPECT_EQ(s.m_language, l.index);
        // Same order as the SetDword calls above; the expected list depends on it.
        EXPECT_EQ(std::vector<DWORD>({s.m_opcNoofSinkErrTrace, s.m_opcAllErrTrace, s.m_opcExtendTraceClient,
                                      s.m_opcTraceServer, s.m_opcExtendTraceServer, s.m_ddeTracePokeTimeOut,
                                      s.m_ddeTraceAtomManipul, s.m_ddeAllErrTrace}),
                  std::vector<DWORD>({1, 2, 3, 4, 5, 6, 7, 8}));
    }
}

// With neither registry values nor profiles, loading returns FALSE but still fills in usable
// defaults. Once they are saved, a second object loads them from the registry and gets TRUE.
TEST_F(RegistrySettingsTest, AFreshInstallationGetsTheInstallationDefaults)
{
    CRegistrySettings s;
    EXPECT_FALSE(s.LoadRegistrySettings());
    EXPECT_EQ(s.m_exeFile, GetDefaultProgramFolder());
    EXPECT_EQ(s.m_exeFile, SystemPath(DataHome() + "/korvo"));
    EXPECT_EQ(s.m_archiveFile, SystemPath(DataHome() + "/korvo/archive"));
    EXPECT_EQ(s.m_dataFile, s.m_exeFile);
    EXPECT_EQ(s.m_sleep, 20);
    ASSERT_TRUE(s.SaveRegistrySettings(FALSE));
    // Stored in the host's form with "/", while the member holds the same folder with "\".
    EXPECT_EQ(Text("ExeFile"), (DataHome() + "/korvo").c_str());
    EXPECT_EQ(Text("ArchiveFile"), (DataHome() + "/korvo/archive").c_str());
    EXPECT_EQ(Text("Language"), "DEFAULT");

    CRegistrySettings again;
    EXPECT_TRUE(again.LoadRegistrySettings());
    EXPECT_EQ(again.m_exeFile, s.m_exeFile);
}

// A drive path has no counterpart on the host, so each such folder falls back to its own default:
// ExeFile to the program folder, DataFile to ExeFile. The result is still TRUE, because ExeFile is
// present as a text; compare the REG_DWORD case above, which gives FALSE.
TEST_F(RegistrySettingsTest, FoldersWithoutAFormOfThisSystemAreRefusedAndLogged)
{
    LogCapture log;
    SetText("ExeFile", "c:\\korvo32");
    SetText("ArchiveFile", "/srv/arch");
    SetText("DataFile", "d:\\data");
    CRegistrySettings s;
    EXPECT_TRUE(s.LoadRegistrySettings());
    EXPECT_EQ(s.m_exeFile, GetDefaultProgramFolder());
    EXPECT_EQ(s.m_archiveFile, "\\srv\\arch");
    EXPECT_EQ(s.m_dataFile, s.m_exeFile);
    const auto lines = log.Texts();
    // One line for each refused folder, in the order ExeFile, DataFile; the valid ArchiveFile logs
    // nothing.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("ExeFile: \"c:\\korvo32\" is not a folder of this system"), std::string::npos);
    EXPECT_NE(lines[1].find("DataFile"), std::string::npos);
}

// The first load reads the profiles and returns FALSE, the save writes the values into the
// registry, and from then on a load no longer looks at the profiles.
TEST_F(RegistrySettingsTest, LegacyProfilesMoveIntoTheRegistry)
{
    const char* ini = CRegistrySettings::kProgramProfile;
    const char* trace = CRegistrySettings::kTraceProfile;
    WritePrivateProfileString("Korvo", "Sleep", "30", ini);
    WritePrivateProfileString("Korvo", "IdleTime", "60", ini);
    WritePrivateProfileString("Korvo", "Exefile", "/data/k", ini);
    WritePrivateProfileString("Korvo", "ArchiveFile", "/data/k/arch", ini);
    WritePrivateProfileString("Korvo", "DataFile", "/data/k/data", ini);
    WritePrivateProfileString("Korvo", "LayOutFile", "/data/k/a.kwl", ini);
    // The same entry name as above in another section: this one ends up in m_idleTimeRep and is
    // saved as IdleTimeRep.
    WritePrivateProfileString("KorvoRep", "IdleTime", "150", ini);
    WritePrivateProfileString("LogFile", "MaxLogFile", "50000", trace);
    WritePrivateProfileString("LogFile", "NormLogFile", "20000", trace);
    // The trace entries change their names on the way: PokeTimeOut becomes TracePokeTimeOut, and
    // AtomManipulations becomes TraceAtomManipul.
    WritePrivateProfileString("DDE", "PokeTimeOut", "1", trace);
    WritePrivateProfileString("DDE", "AtomManipulations", "1", trace);
    WritePrivateProfileString("OPC", "TraceServer", "1", trace);
    WritePrivateProfileString("OPC", "NoofSinkErrTrace", "1", trace);

    CRegistrySettings s;
    EXPECT_FALSE(s.LoadRegistrySettings());
    EXPECT_EQ(s.m_sleep, 30);
    EXPECT_EQ(s.m_idleTime, 60u);
    EXPECT_EQ(s.m_idleTimeRep, 150u);
    EXPECT_EQ(s.m_exeFile, "\\data\\k");
    EXPECT_EQ(s.m_archiveFile, "\\data\\k\\arch");
    // The profile has no entry for this folder, so it takes the archive folder; the save below
    // then stores it as a value of its own.
    EXPECT_EQ(s.m_dearchiveFile, "\\data\\k\\arch");
    EXPECT_EQ(s.m_dataFile, "\\data\\k\\data");
    EXPECT_EQ(s.m_layOutFile, "\\data\\k\\a.kwl");
    EXPECT_EQ(s.m_maxLogFile, 50000u);
    EXPECT_EQ(s.m_normLogFile, 20000u);
    EXPECT_EQ(s.m_ddeTracePokeTimeOut, 1u);
    EXPECT_EQ(s.m_ddeTraceAtomManipul, 1u);
    EXPECT_EQ(s.m_ddeAllErrTrace, 0u);
    EXPECT_EQ(s.m_opcTraceServer, 1u);
    EXPECT_EQ(s.m_opcNoofSinkErrTrace, 1u);

    ASSERT_TRUE(s.SaveRegistrySettings(FALSE));
    EXPECT_EQ(Text("ExeFile"), "/data/k");
    EXPECT_EQ(Text("DearchiveFile"), "/data/k/arch");
    EXPECT_EQ(Dword("Sleep"), 30u);
    EXPECT_EQ(Dword("IdleTimeRep"), 150u);
    EXPECT_EQ(Dword("MaxLogFile"), 50000u);
    EXPECT_EQ(Dword("TraceServer", "SOFTWARE\\HALM\\Korvo\\Trace\\OPC"), 1u);
    EXPECT_EQ(Dword("TraceAtomManipul", "SOFTWARE\\HALM\\Korvo\\Trace\\DDE"), 1u);
    EXPECT_EQ(Dword("UseTimeZone"), 0xDEADBEEFu); // never written here

    // From now on the registry counts, whatever the profiles say.
    WritePrivateProfileString("Korvo", "Sleep", "99", ini);
    CRegistrySettings again;
    EXPECT_TRUE(again.LoadRegistrySettings());
    // Still the 30 saved before, not the 99 now in the profile.
    EXPECT_EQ(again.m_sleep, 30);
    EXPECT_EQ(again.m_dataFile, "\\data\\k\\data");
    EXPECT_EQ(again.m_opcNoofSinkErrTrace, 1u);
}

// A drive path in the legacy profile is refused just as in the registry, and the entries that are
// missing get the same defaults as a fresh installation.
TEST_F(RegistrySettingsTest, LegacyDefaultsAreTheInstallationDefaults)
{
    LogCapture log;
    WritePrivateProfileString("Korvo", "Exefile", "c:\\korvo32", CRegistrySettings::kProgramProfile);
    CRegistrySettings s;
    EXPECT_FALSE(s.LoadRegistrySettings());
    EXPECT_EQ(s.m_exeFile, GetDefaultProgramFolder());
    EXPECT_EQ(s.m_archiveFile, JoinPath(GetDefaultProgramFolder(), "archive"));
    EXPECT_EQ(s.m_sleep, 20);
    EXPECT_EQ(s.m_idleTime, 50u);
    EXPECT_EQ(s.m_idleTimeRep, 100u);
    EXPECT_EQ(s.m_maxLogFile, 150000u);
    // Only the refused Exefile is logged; missing entries are not.
    EXPECT_EQ(log.Texts().size(), 1u);
}

// Three saves: one that succeeds, one that fails on a folder and is shown, and one that fails on
// the registry file and is only logged.
TEST_F(RegistrySettingsTest, AWriteFailureIsLoggedAndShownWithItsText)
{
    LogCapture log;
    CRegistrySettings s;
    s.LoadRegistrySettings();
    s.m_language = 5;
    ASSERT_TRUE(s.SaveRegistrySettings(FALSE));
    EXPECT_EQ(Text("Language"), "GERMAN");

    std::vector<std::string> shown;
    // Called for a failure only when SaveRegistrySettings gets TRUE. The lambda captures "shown"
    // by reference, so the list must outlive its use by s.
    s.m_showError = [&](const char* text) { shown.emplace_back(text); };
    s.m_dataFile = "c:\\data"; // has no host form
    EXPECT_FALSE(s.SaveRegistrySettings(TRUE));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], "SOFTWARE\\HALM\\Korvo: The path is not valid.");
    EXPECT_EQ(log.Texts().back(), shown[0]);
    EXPECT_EQ(Text("ExeFile"), (DataHome() + "/korvo").c_str()); // written before the failure

    // A damaged hive refuses every call.
    korvo::test::WriteText(std::string(std::getenv("KORVO_REGISTRY")) + "/HKEY_LOCAL_MACHINE.reg",
                           "garbage\n");
    // Puts back a valid folder, so that the next failure can come only from the damaged file.
    s.m_dataFile = s.m_exeFile;
    EXPECT_FALSE(s.SaveRegistrySettings(FALSE));
    // Still the one text from before: with FALSE the failure goes to the log but not to
    // m_showError.
    EXPECT_EQ(shown.size(), 1u);
    EXPECT_EQ(log.Texts().back(), "SOFTWARE\\HALM\\Korvo: The registry file is damaged.");
}

// The keys are created out of order and come back sorted without regard to case: opc1 stands
// before Plc1, although "P" precedes "o" by character code. The existing Servers key also keeps
// the profile entry from being read, and nothing is saved.
TEST_F(RegistrySettingsTest, ServerListFromTheRegistryInEnumerationOrder)
{
    for (const char* name : {"Plc2", "opc1", "Plc1"})
        RegCloseKey(Key((std::string("SOFTWARE\\HALM\\Korvo\\Servers\\") + name).c_str()));
    WritePrivateProfileString("Korvo", "SysName0", "ignored", CRegistrySettings::kProgramProfile);
    FakeServers servers;
    // A server that fails to load is left out without ending the rebuild.
    servers.failing = {"Plc2"};
    RebuildServerList(servers);
    EXPECT_EQ(servers.calls,
              (std::vector<std::string>{"internal", "registry opc1", "registry Plc1", "registry Plc2"}));
    EXPECT_EQ(servers.loaded, (std::vector<std::string>{"opc1", "Plc1"}));
}

// Three rebuilds in a row: the first reads the profile and saves, the second finds the saved keys,
// the third finds the key without servers.
TEST_F(RegistrySettingsTest, ServerListFromTheLegacyProfileMovesIntoTheRegistry)
{
    const char* ini = CRegistrySettings::kProgramProfile;
    WritePrivateProfileString("Korvo", "SysName0", "PLC1", ini);
    WritePrivateProfileString("Korvo", "SysName1", "BROKEN", ini);
    WritePrivateProfileString("Korvo", "SysName2", "OPC1", ini);
    // SysName3 is missing, and reading stops at the first gap, so this entry is never asked for.
    // The refused SysName1 does not stop it.
    WritePrivateProfileString("Korvo", "SysName4", "after the gap", ini);
    FakeServers first;
    first.failing = {"BROKEN"};
    RebuildServerList(first);
    EXPECT_EQ(first.calls, (std::vector<std::string>{"internal", "profile PLC1", "profile BROKEN",
                                                     "profile OPC1", "save"}));

    FakeServers second;
    RebuildServerList(second);
    // Now in the order of the registry, no longer that of the profile. BROKEN is gone because the
    // fake saved only what it had loaded.
    EXPECT_EQ(second.calls, (std::vector<std::string>{"internal", "registry OPC1", "registry PLC1"}));

    // An empty Servers key is a registry list too: the profile is not read again.
    HKEY servers = Key("SOFTWARE\\HALM\\Korvo\\Servers");
    // With a null subkey name, RegDeleteTree removes everything below the key but leaves the key
    // itself, which is the state the third rebuild needs.
    RegDeleteTree(servers, nullptr);
    RegCloseKey(servers);
    FakeServers third;
    RebuildServerList(third);
    EXPECT_EQ(third.calls, (std::vector<std::string>{"internal"}));
}

// The launcher's choices per report document in the registry: five slots handed out in turn,
// the least recently used one taken over by a sixth document, and the choices read back.
#include "tests/krepRun/sheet/LaunchFixture.h"

using korvo::test::LaunchTest;
using korvo::test::NewTestFolder;
using korvo::test::WriteReportDocument;

namespace
{
// Fixture for what the launcher's sheet leaves in the registry. LaunchTest removes the local
// machine hive before each test, so slot numbers start from 1 and exact byte lists can be
// expected. A test saves through one sheet and checks the result either by reading the registry
// directly with Used, SlotOf and LauncherHive, or by opening the same document in a second sheet.
// That second sheet shares no members with the first, so what it shows of the earlier choices has
// come through the registry.
class LaunchSettingsTest : public LaunchTest
{
protected:
    void SetUp() override
    {
        LaunchTest::SetUp();
        m_folder = NewTestFolder();
    }
    // A sheet with `document` open (its remembered choices loaded), saved as OK saves it.
    void Save(const std::string& name)
    {
        // A new sheet for each save, so slot order can pass from one save to the next only through
        // the registry. The document file need not exist: most tests never write one, since slots
        // are kept by path.
        CLaunchSheet sheet;
        sheet.OpenDocument(Document(name));
        sheet.SaveSettings(sheet.m_documentPath);
    }
    CString Document(const std::string& name) const { return SystemPath(m_folder + "/" + name); }
    std::string Host(const std::string& name) const { return m_folder + "/" + name; }
    static std::vector<BYTE> Used()
    {
        HKEY key = nullptr;
        // Filled with 0xEE, a byte in none of the expected lists, so an entry that the query does
        // not write fails the comparison instead of passing as an unused 0.
        std::vector<BYTE> used(5, 0xEE);
        if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, CLaunchSheet::kLauncherKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
            return {};
        DWORD type = 0;
        DWORD size = 5;
        RegQueryValueEx(key, "Used", nullptr, &type, used.data(), &size);
        RegCloseKey(key);
        return used;
    }
    // The slot number stored under the document's host path; -1 when the key holds no such value,
    // -2 when the launcher's key itself cannot be opened.
    static LONG SlotOf(const std::string& hostPath)
    {
        HKEY key = nullptr;
        if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, CLaunchSheet::kLauncherKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
            return -2;
        DWORD slot = 0;
        const LONG result = RegQueryDword(key, hostPath.c_str(), slot);
        RegCloseKey(key);
        return result == ERROR_SUCCESS ? static_cast<LONG>(slot) : -1;
    }

    std::string m_folder;
};

TEST_F(LaunchSettingsTest, AFirstSaveWritesTheKeyTheSlotAndTheDocumentsValue)
{
    WriteReportDocument(Host("a.krp"), 323, {"Shift"}, {1});
    CLaunchSheet sheet;
    sheet.OpenDocument(Document("a.krp"));
    sheet.m_fromTime = CTime(1000000000);
    sheet.m_toTime = CTime(1000003600);
    sheet.m_selectedShift = -1;
    sheet.SaveSettings(sheet.m_documentPath);
    // The whole text is compared, so the order of the values counts as well as their contents. The
    // times are stored in hex seconds: 1000000000 is 3b9aca00, and the hour added for the end
    // gives 3b9ad810. The shift -1 becomes ffffffff. PathArray is empty because the sheet holds
    // only its two fixed sources, which are not stored there.
    const std::string expected = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\HALM\\Korvo\\RepLaunch]\n"
                                 "\"LastOpenFile\"=\"" +
                                 Host("a.krp") +
                                 "\"\n"
                                 "\"Used\"=hex:01,00,00,00,00\n"
                                 "\"" +
                                 Host("a.krp") +
                                 "\"=dword:00000001\n"
                                 "\n"
                                 "[HKEY_LOCAL_MACHINE\\SOFTWARE\\HALM\\Korvo\\RepLaunch\\1]\n"
                                 "\"PathSelect\"=\"from retrieval directory\"\n"
                                 "\"Protocol\"=\"Shift\"\n"
                                 "\"Action\"=dword:00000000\n"
                                 "\"NumberOfScan\"=dword:00000001\n"
                                 "\"MinMaxCount\"=dword:00000001\n"
                                 "\"Past\"=dword:00000000\n"
                                 "\"DateFromTime\"=dword:3b9aca00\n"
                                 "\"DateToTime\"=dword:3b9ad810\n"
                                 "\"SelectedShift\"=dword:ffffffff\n"
                                 "\"PathArray\"=\"\"\n"
                                 "\"SchPrint\"=dword:00000000\n"
                                 "\n";
    EXPECT_EQ(LauncherHive(), expected);
}

TEST_F(LaunchSettingsTest, SlotsAreHandedOutInTurnAndTheLeastRecentlyUsedIsTakenOver)
{
    for (const char* name : {"1.krp", "2.krp", "3.krp", "4.krp", "5.krp"})
        Save(name);
    // The most recently used slot stands first, so the last byte names the slot to be taken over
    // next.
    EXPECT_EQ(Used(), (std::vector<BYTE>{5, 4, 3, 2, 1}));
    Save("6.krp");
    // Slot 1 was last in 5,4,3,2,1, so the sixth document gets it and it moves to the front. The
    // value of 1.krp must go as well, or two documents would share one slot.
    EXPECT_EQ(Used(), (std::vector<BYTE>{1, 5, 4, 3, 2}));
    EXPECT_EQ(SlotOf(Host("6.krp")), 1);
    EXPECT_EQ(SlotOf(Host("1.krp")), -1);
    EXPECT_EQ(SlotOf(Host("2.krp")), 2);
    // Saving a remembered document again keeps its slot and moves it to the front.
    Save("3.krp");
    EXPECT_EQ(Used(), (std::vector<BYTE>{3, 1, 5, 4, 2}));
    EXPECT_EQ(SlotOf(Host("3.krp")), 3);
    Save("3.krp");
    EXPECT_EQ(Used(), (std::vector<BYTE>{3, 1, 5, 4, 2}));
    const std::string hive = LauncherHive();
    std::size_t values = 0;
    // The quoted path is counted over the whole launcher part of the hive; a third hit would mean
    // that saving again had added a value instead of replacing it.
    for (auto at = hive.find("\"" + Host("3.krp") + "\""); at != std::string::npos;
         at = hive.find("\"" + Host("3.krp") + "\"", at + 1))
        ++values;
    EXPECT_EQ(values, 2u); // the value and "LastOpenFile"
}

TEST_F(LaunchSettingsTest, ChoicesComeBackWithTheDocument)
{
    // Both reports carry the interval flag 1, so the action 1 set below fits "Shift"; for a
    // trigger report, choosing it would change the action to 4.
    WriteReportDocument(Host("a.krp"), 323, {"Day", "Shift"}, {1, 1});
    {
        CLaunchSheet sheet;
        sheet.OpenDocument(Document("a.krp"));
        sheet.m_sources.push_back("\\data\\one");
        sheet.m_sources.push_back("\\data\\two");
        sheet.m_sourceText = "\\data\\two";
        sheet.m_reportName = "Shift";
        sheet.m_action = 1;
        sheet.m_triggerNumber = 7;
        sheet.m_endCount = 3;
        sheet.m_offset = 150;
        sheet.m_fromTime = CTime(1000000000);
        sheet.m_toTime = CTime(1000007200);
        sheet.m_selectedShift = 2;
        sheet.m_rememberDate = 1;
        sheet.SaveSettings(sheet.m_documentPath);
    }
    CLaunchSheet sheet;
    sheet.OpenDocument(Document("a.krp"));
    // The two fixed entries come first and are not part of PathArray; the stored folders follow in
    // their saved order.
    EXPECT_EQ(sheet.m_sources, (std::vector<CString>{"from retrieval directory", "from database",
                                                     "\\data\\one", "\\data\\two"}));
    EXPECT_EQ(sheet.m_sourceText, "\\data\\two");
    EXPECT_FALSE(sheet.m_databaseSource);
    EXPECT_EQ(sheet.m_reportName, "Shift");
    // The index is the report's position in the document, found again from the remembered name:
    // "Shift" is the second of "Day" and "Shift".
    EXPECT_EQ(sheet.m_reportIndex, 1);
    EXPECT_EQ(sheet.m_action, 1);
    EXPECT_EQ(sheet.m_triggerNumber, 7);
    EXPECT_EQ(sheet.m_endCount, 3);
    EXPECT_EQ(sheet.m_offset, 150);
    EXPECT_EQ(sheet.m_fromTime.GetTime(), 1000000000);
    EXPECT_EQ(sheet.m_toTime.GetTime(), 1000007200);
    EXPECT_EQ(sheet.m_rememberDate, 1);
    EXPECT_EQ(sheet.m_slot, 1);
    // In the registry the folders are host paths.
    EXPECT_NE(LauncherHive().find("\"PathArray\"=\"/data/one;/data/two;\""), std::string::npos);
    EXPECT_NE(LauncherHive().find("\"PathSelect\"=\"/data/two\""), std::string::npos);
}

TEST_F(LaunchSettingsTest, APathDifferingInCaseIsAnotherDocument)
{
    Save("a.krp");
    CLaunchSheet sheet;
    sheet.OpenDocument(Document("A.krp"));
    EXPECT_EQ(sheet.m_slot, -1);
    sheet.SaveSettings(sheet.m_documentPath);
    EXPECT_EQ(sheet.m_slot, 2);
    // Zeros stand for slots not handed out yet. Had the two spellings been taken as one document,
    // slot 1 would have been reused and the list would read 1,0,0,0,0.
    EXPECT_EQ(Used(), (std::vector<BYTE>{2, 1, 0, 0, 0}));
    // The stored name is the saved path itself.
    EXPECT_NE(LauncherHive().find("\"" + Host("A.krp") + "\"=dword:00000002"), std::string::npos);
}

TEST_F(LaunchSettingsTest, LeftoverValuesOfASlotGoAndPathArrayRestoresEveryFolder)
{
    // The first save in an empty hive gets slot 1, which is the subkey changed by hand below.
    Save("a.krp");
    HKEY slot = nullptr;
    ASSERT_EQ(
        RegOpenKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\HALM\\Korvo\\RepLaunch\\1", 0, KEY_ALL_ACCESS, &slot),
        ERROR_SUCCESS);
    DWORD old = 9;
    RegSetValueEx(slot, "OldValue", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&old), 4);
    std::string folders;
    // Eleven folders are one more than browsing keeps, so this also shows that loading does not
    // cut the list to ten.
    for (int i = 1; i <= 11; ++i)
        folders += "/data/f" + std::to_string(i) + ";";
    folders += "/rest";
    // The size includes the terminating zero, as REG_SZ data requires.
    RegSetValueEx(slot, "PathArray", 0, REG_SZ, reinterpret_cast<const BYTE*>(folders.c_str()),
                  static_cast<DWORD>(folders.size() + 1));
    RegCloseKey(slot);
    CLaunchSheet sheet;
    sheet.OpenDocument(Document("a.krp"));
    // Eleven folders after the two fixed entries; the rest after the last ";" is no folder.
    ASSERT_EQ(sheet.m_sources.size(), 13u);
    EXPECT_EQ(sheet.m_sources[2], "\\data\\f1");
    EXPECT_EQ(sheet.m_sources[12], "\\data\\f11");
    sheet.SaveSettings(sheet.m_documentPath);
    const std::string hive = LauncherHive();
    // Saving leaves none of the values the sheet does not write itself, while the eleventh folder
    // survives being loaded and saved.
    EXPECT_EQ(hive.find("OldValue"), std::string::npos);
    EXPECT_NE(hive.find("/data/f11;"), std::string::npos);
}

// Safe forms: a folder holding ";" is used but not stored (it would come back as two); a
// document path longer than the names read back is not remembered.
TEST_F(LaunchSettingsTest, WhatCannotComeBackIsNotStored)
{
    CLaunchSheet sheet;
    sheet.OpenDocument(Document("a.krp"));
    sheet.m_sources.push_back("\\data\\x;y");
    sheet.m_sources.push_back("\\data\\z");
    sheet.SaveSettings(sheet.m_documentPath);
    EXPECT_NE(LauncherHive().find("\"PathArray\"=\"/data/z;\""), std::string::npos);

    // The path has 1105 characters with its leading slash. It must appear nowhere in the
    // launcher's keys, so not as "LastOpenFile" either.
    const std::string longName = std::string(1100, 'n') + ".krp";
    CLaunchSheet other;
    other.OpenDocument(SystemPath("/" + longName));
    other.SaveSettings(other.m_documentPath);
    EXPECT_EQ(LauncherHive().find(longName), std::string::npos);
    // Only a.krp has a slot: the refused document neither took slot 2 nor changed the order.
    EXPECT_EQ(Used(), (std::vector<BYTE>{1, 0, 0, 0, 0}));
}
} // namespace

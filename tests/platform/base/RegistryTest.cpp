// The registry: the exact REGEDIT4 text of a hive, round trips of every value type, the
// buffer-size contract, enumeration order, deletion, access rights, damaged files, and
// processes that write the same hive at once, die in the middle of a save, or change a hive
// under another's open handles.
#include "platform/base/Registry.h"
#include "platform/base/LockedFile.h"
#include "platform/base/RegistryHold.h"

#include "tests/support/TestSupport.h"

#include "tests/support/KillDuringSave.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace
{
using korvo::test::ReadText;
using korvo::test::WriteText;

// The view carries its length, so zeros inside the text are kept. A plain literal ends before its
// own zero: Bytes("abc") gives three bytes without a terminator.
std::vector<BYTE> Bytes(std::string_view text)
{
    return std::vector<BYTE>(text.begin(), text.end());
}

// Gives each test a fresh folder through KORVO_REGISTRY, so the hives start out absent and each
// root key is saved as the file HivePath names. The helpers shorten the calls: Create records a
// failure and still returns, SetString and SetDword hand the error code back for the test to
// compare, and the two name lists walk an enumeration to its end. Tests then compare the answers
// of the calls, the text of the file, or what a forked child sees; a child inherits the folder
// with the environment.
class RegistryTest : public ::testing::Test
{
protected:
    void SetUp() override { UseFolder(korvo::test::NewTestFolder()); }

    // Also called in the middle of a test: the registry then works from the other folder, and
    // nothing it knew of the earlier one may show through.
    void UseFolder(const std::string& folder)
    {
        m_folder = folder;
        ::setenv("KORVO_REGISTRY", folder.c_str(), 1);
    }

    std::string HivePath(const char* root) const { return m_folder + "/" + root + ".reg"; }

    // Creates the missing keys along the path as well. The caller closes the handle, which is null
    // after a failure because the check here does not end the test.
    HKEY Create(HKEY parent, const char* path)
    {
        HKEY key = nullptr;
        EXPECT_EQ(RegCreateKeyEx(parent, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                                 &key, nullptr),
                  ERROR_SUCCESS)
            << path;
        return key;
    }

    // The size includes the final zero, as the registry expects for text. A null name sets the
    // default value of the key.
    static LONG SetString(HKEY key, const char* name, const char* text)
    {
        return RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                             static_cast<DWORD>(std::strlen(text) + 1));
    }

    static LONG SetDword(HKEY key, const char* name, DWORD value)
    {
        return RegSetValueEx(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    }

    static std::vector<std::string> SubkeyNames(HKEY key)
    {
        std::vector<std::string> names;
        char name[256];
        for (DWORD i = 0;; ++i)
        {
            // The size goes in as the room in the buffer and comes back as the length of the name,
            // so it is set again for each call; otherwise a name of one letter would leave room
            // for one byte in the next round.
            DWORD size = sizeof name;
            const LONG r = RegEnumKeyEx(key, i, name, &size, nullptr, nullptr, nullptr, nullptr);
            if (r == ERROR_NO_MORE_ITEMS)
                break;
            EXPECT_EQ(r, ERROR_SUCCESS);
            // Another error would come back for every further index too, so the loop has to end
            // here as well.
            if (r != ERROR_SUCCESS)
                break;
            names.emplace_back(name, size);
        }
        return names;
    }

    // Walks the values in the same way as SubkeyNames walks the subkeys; the default value appears
    // with an empty name.
    static std::vector<std::string> ValueNames(HKEY key)
    {
        std::vector<std::string> names;
        char name[256];
        for (DWORD i = 0;; ++i)
        {
            DWORD size = sizeof name;
            const LONG r = RegEnumValue(key, i, name, &size, nullptr, nullptr, nullptr, nullptr);
            if (r == ERROR_NO_MORE_ITEMS)
                break;
            EXPECT_EQ(r, ERROR_SUCCESS);
            if (r != ERROR_SUCCESS)
                break;
            names.emplace_back(name, size);
        }
        return names;
    }

    std::string m_folder;
};

// Waits for a child process and returns its exit code, or 128 + signal.
int WaitFor(pid_t pid)
{
    int status = 0;
    // A signal can interrupt the wait while the child is still running, so EINTR means waiting
    // again; any other error gives -1.
    while (::waitpid(pid, &status, 0) < 0)
    {
        if (errno != EINTR)
            return -1;
    }
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    // Follows the convention of the shells, so a child ended by SIGKILL gives 128 + 9 = 137 and
    // cannot be confused with the small exit codes the tests use.
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
}

// Runs `body` in a child process; its result is the child's exit code.
template <typename Fn> pid_t Spawn(Fn body)
{
    // The child starts with a copy of this process, open registry handles included. It ends
    // through _exit with the result of the body, so it does not return into the test that called
    // Spawn.
    const pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(body());
    return pid;
}
} // namespace

TEST_F(RegistryTest, SmallHiveHasTheExactText)
{
    // Creates four levels at once. Each of them gets a heading of its own in the file, even those
    // without values.
    HKEY korvo = Create(HKEY_LOCAL_MACHINE, "SOFTWARE\\HALM\\Korvo");
    ASSERT_EQ(SetString(korvo, "ExeFile", "\\home\\op\\korvo"), ERROR_SUCCESS);
    ASSERT_EQ(SetDword(korvo, "Sleep", 20), ERROR_SUCCESS);
    ASSERT_EQ(SetString(korvo, nullptr, "Korvo \"main\""), ERROR_SUCCESS);
    // Thirty bytes are enough to make the line wrap. The name and the type take 10 characters and
    // 23 bytes take 3 each, so with the backslash the first line has 80; the other 7 bytes follow
    // on a line indented by two blanks.
    std::vector<BYTE> bin(30);
    for (int i = 0; i < 30; ++i)
        bin[i] = static_cast<BYTE>(i);
    ASSERT_EQ(RegSetValueEx(korvo, "Bin", 0, REG_BINARY, bin.data(), 30), ERROR_SUCCESS);
    const auto expand = Bytes(std::string_view("%A%\0", 4));
    ASSERT_EQ(RegSetValueEx(korvo, "Path", 0, REG_EXPAND_SZ, expand.data(), 4), ERROR_SUCCESS);
    const auto multi = Bytes(std::string_view("a\0b\0\0", 5));
    ASSERT_EQ(RegSetValueEx(korvo, "List", 0, REG_MULTI_SZ, multi.data(), 5), ERROR_SUCCESS);
    HKEY dde = Create(korvo, "Trace\\DDE");
    ASSERT_EQ(SetDword(dde, "AllErrTrace", 1), ERROR_SUCCESS);
    RegCloseKey(dde);
    RegCloseKey(korvo);

    // The values stand in the order they were set, the default one as @ in its place among them.
    // Backslashes and quotes are escaped, and 20 appears as eight hexadecimal digits, 00000014.
    EXPECT_EQ(ReadText(HivePath("HKEY_LOCAL_MACHINE")),
              "REGEDIT4\n"
              "\n"
              "[HKEY_LOCAL_MACHINE]\n"
              "\n"
              "[HKEY_LOCAL_MACHINE\\SOFTWARE]\n"
              "\n"
              "[HKEY_LOCAL_MACHINE\\SOFTWARE\\HALM]\n"
              "\n"
              "[HKEY_LOCAL_MACHINE\\SOFTWARE\\HALM\\Korvo]\n"
              "\"ExeFile\"=\"\\\\home\\\\op\\\\korvo\"\n"
              "\"Sleep\"=dword:00000014\n"
              "@=\"Korvo \\\"main\\\"\"\n"
              "\"Bin\"=hex:00,01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,10,11,12,13,14,15,16,\\\n"
              "  17,18,19,1a,1b,1c,1d\n"
              "\"Path\"=hex(2):25,41,25,00\n"
              "\"List\"=hex(7):61,00,62,00,00\n"
              "\n"
              "[HKEY_LOCAL_MACHINE\\SOFTWARE\\HALM\\Korvo\\Trace]\n"
              "\n"
              "[HKEY_LOCAL_MACHINE\\SOFTWARE\\HALM\\Korvo\\Trace\\DDE]\n"
              "\"AllErrTrace\"=dword:00000001\n"
              "\n");
    // The other hives were never written.
    EXPECT_FALSE(std::filesystem::exists(HivePath("HKEY_CURRENT_USER")));
    EXPECT_FALSE(std::filesystem::exists(HivePath("HKEY_CLASSES_ROOT")));
}

TEST_F(RegistryTest, EveryValueTypeReadsBackFromTheFile)
{
    std::vector<BYTE> longBinary(200);
    // The cast keeps the low eight bits, so the pattern runs through small and large bytes: index
    // 37 gives 259, which is stored as 3.
    for (std::size_t i = 0; i < longBinary.size(); ++i)
        longBinary[i] = static_cast<BYTE>(i * 7);
    // Several rows break the usual form of their type: text without a final zero, with a zero
    // inside or not in UTF-8, and a DWORD of three bytes. They must come back byte for byte and
    // with their type, not repaired. The literal in the first row is split before the C, which
    // would otherwise be read as part of the hexadecimal escape.
    const struct
    {
        const char* name;
        DWORD type;
        std::vector<BYTE> data;
    } cases[] = {
        {"Text", REG_SZ,
         Bytes(std::string_view("say \"hi\" \\ C:\\x\\ Kessel-\xC3\x84 \xC2\xB0"
                                "C\0",
                                31))},
        {"Empty", REG_SZ, {0}},
        {"", REG_SZ, Bytes(std::string_view("default\0", 8))},
        {"Unterminated", REG_SZ, Bytes("abc")},
        {"Two lines", REG_SZ, Bytes(std::string_view("a\nb\0", 4))},
        {"Inner zero", REG_SZ, Bytes(std::string_view("a\0b\0", 4))},
        {"Not UTF-8", REG_SZ, {0xC3, 0x28, 0}},
        {"Expand", REG_EXPAND_SZ, Bytes(std::string_view("%HOME%\\x\0", 9))},
        {"Dword", REG_DWORD, {0x0A, 0, 0, 0x80}},
        {"Short dword", REG_DWORD, {1, 2, 3}},
        {"Binary empty", REG_BINARY, {}},
        {"Binary long", REG_BINARY, longBinary},
        {"Multi", REG_MULTI_SZ, Bytes(std::string_view("one\0two\0\0", 9))},
        {"Qword", REG_QWORD, {1, 2, 3, 4, 5, 6, 7, 8}},
        {"None", REG_NONE, {0xFF}},
        {"Name with \"quotes\" and \\", REG_DWORD, {1, 0, 0, 0}},
        {"@", REG_SZ, Bytes(std::string_view("not the default\0", 16))},
    };
    HKEY key = Create(HKEY_CURRENT_USER, "Software\\Halm\\Korvo");
    for (const auto& c : cases)
        ASSERT_EQ(RegSetValueEx(key, c.name, 0, c.type, c.data.data(), static_cast<DWORD>(c.data.size())),
                  ERROR_SUCCESS)
            << c.name;
    RegCloseKey(key);

    // A fresh folder holding only a copy of the file: everything comes from the text.
    const std::string text = ReadText(HivePath("HKEY_CURRENT_USER"));
    // The switch to another folder separates the written hive from the copy, so a value can be
    // found only if the text alone carries it.
    UseFolder(korvo::test::NewTestFolder());
    WriteText(HivePath("HKEY_CURRENT_USER"), text);
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Halm\\Korvo", 0, KEY_READ, &key), ERROR_SUCCESS);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The type starts at 99 and the buffer is filled with 0xEE, so an output the call did not
        // set fails the comparison. 300 bytes leave room for the longest value of 200.
        DWORD type = 99;
        std::vector<BYTE> data(300, 0xEE);
        DWORD size = static_cast<DWORD>(data.size());
        ASSERT_EQ(RegQueryValueEx(key, c.name, nullptr, &type, data.data(), &size), ERROR_SUCCESS);
        EXPECT_EQ(type, c.type);
        data.resize(size);
        EXPECT_EQ(data, c.data);
    }
    // The order of creation has to survive the file too. An empty name is the default value, and a
    // value really named "@" must stay apart from it, although the file marks the default with
    // that sign.
    std::vector<std::string> expectedOrder;
    for (const auto& c : cases)
        expectedOrder.emplace_back(c.name);
    EXPECT_EQ(ValueNames(key), expectedOrder);
    RegCloseKey(key);
}

TEST_F(RegistryTest, ReadsHandWrittenExportText)
{
    // The text differs from what a save writes in ways that must be accepted: Windows line ends, a
    // comment, blanks behind a heading and around the equals sign and the commas, a number with
    // one digit, and a hex value over three lines. The second heading spells its parent
    // differently and must still land under the same key.
    WriteText(HivePath("HKEY_CLASSES_ROOT"), "REGEDIT4\r\n"
                                             "\r\n"
                                             "; written by hand\r\n"
                                             "[HKEY_CLASSES_ROOT\\Halm.OPCBrowser.1]   \r\n"
                                             "@=\"OPCBrowser Class\"\r\n"
                                             "\"Big\"=hex(b):01,02 ,03,\\\r\n"
                                             "      04,05,06,07,\\\r\n"
                                             "  08\r\n"
                                             "\"Dw\" = dword:a\r\n"
                                             "\r\n"
                                             "[hkey_classes_root\\HALM.opcbrowser.1\\CLSID]\r\n"
                                             "@=\"{1}\"\r\n");
    HKEY key;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CLASSES_ROOT, "halm.opcbrowser.1", 0, KEY_READ, &key), ERROR_SUCCESS);
    char text[64];
    LONG size = sizeof text;
    ASSERT_EQ(RegQueryValue(key, nullptr, text, &size), ERROR_SUCCESS);
    EXPECT_STREQ(text, "OPCBrowser Class");
    // The call before stored the length of its result here, so the room has to be set again.
    size = sizeof text;
    ASSERT_EQ(RegQueryValue(key, "CLSID", text, &size), ERROR_SUCCESS);
    EXPECT_STREQ(text, "{1}");
    // The size counts the final zero: three characters and one.
    EXPECT_EQ(size, 4);
    BYTE data[16];
    DWORD type, dataSize = sizeof data;
    ASSERT_EQ(RegQueryValueEx(key, "BIG", nullptr, &type, data, &dataSize), ERROR_SUCCESS);
    // The file gives the type as a hexadecimal number in brackets, so hex(b) is type 11.
    EXPECT_EQ(type, REG_QWORD);
    EXPECT_EQ(std::vector<BYTE>(data, data + dataSize), (std::vector<BYTE>{1, 2, 3, 4, 5, 6, 7, 8}));
    DWORD dw = 0;
    EXPECT_EQ(RegQueryDword(key, "dw", dw), ERROR_SUCCESS);
    EXPECT_EQ(dw, 10u);
    EXPECT_EQ(SubkeyNames(key), std::vector<std::string>{"CLSID"});
    RegCloseKey(key);
}

TEST_F(RegistryTest, QueryFollowsTheBufferSizeContract)
{
    HKEY key = Create(HKEY_LOCAL_MACHINE, "SOFTWARE\\HALM\\Korvo");
    ASSERT_EQ(SetString(key, "Language", "abc"), ERROR_SUCCESS);
    // The stored text takes 4 bytes with its zero. Without a buffer the call succeeds and reports
    // those 4; with a buffer that is too small it fails, reports the same 4 and copies nothing.
    // The last row has a buffer but no size, so the call cannot know the room and refuses.
    const struct
    {
        const char* what;
        bool withData;
        bool withSize;
        DWORD size;
        LONG result;
        DWORD sizeAfter;
        bool copied;
    } cases[] = {
        {"size query", false, true, 0, ERROR_SUCCESS, 4, false},
        {"type only", false, false, 0, ERROR_SUCCESS, 0, false},
        {"no room for the zero", true, true, 3, ERROR_MORE_DATA, 4, false},
        {"empty buffer", true, true, 0, ERROR_MORE_DATA, 4, false},
        {"exact", true, true, 4, ERROR_SUCCESS, 4, true},
        {"larger", true, true, 10, ERROR_SUCCESS, 4, true},
        {"buffer without size", true, false, 0, ERROR_INVALID_PARAMETER, 0, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        char buffer[16];
        // The filler shows whether the call touched the buffer: after a failure the first byte
        // must still be 'x', so no partial copy is made.
        std::memset(buffer, 'x', sizeof buffer);
        DWORD type = 0;
        DWORD size = c.size;
        EXPECT_EQ(RegQueryValueEx(key, "LANGUAGE", nullptr, &type,
                                  c.withData ? reinterpret_cast<LPBYTE>(buffer) : nullptr,
                                  c.withSize ? &size : nullptr),
                  c.result);
        // After a refused call the type and the size are not looked at.
        if (c.result == ERROR_INVALID_PARAMETER)
            continue;
        EXPECT_EQ(type, REG_SZ);
        if (c.withSize)
        {
            EXPECT_EQ(size, c.sizeAfter);
        }
        if (c.copied)
        {
            EXPECT_EQ(std::string(buffer, 4), std::string("abc\0", 4));
        }
        else
        {
            EXPECT_EQ(buffer[0], 'x'); // untouched
        }
    }
    DWORD size = 0;
    EXPECT_EQ(RegQueryValueEx(key, "Missing", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);

    // Enumeration has the same contract for data, and wants room for the name's zero.
    char name[16];
    DWORD nameSize = sizeof name;
    BYTE data[2];
    DWORD dataSize = sizeof data;
    DWORD type = 0;
    // The two bytes of room are fewer than the 4 the value needs, so the data decides the result
    // here even though the name would fit.
    EXPECT_EQ(RegEnumValue(key, 0, name, &nameSize, nullptr, &type, data, &dataSize), ERROR_MORE_DATA);
    EXPECT_EQ(dataSize, 4u);
    // Both sizes serve as input and output, so they are set again before each call. With a null
    // buffer and size 0 the next call asks for the size of the data only.
    nameSize = sizeof name;
    dataSize = 0;
    EXPECT_EQ(RegEnumValue(key, 0, name, &nameSize, nullptr, &type, nullptr, &dataSize), ERROR_SUCCESS);
    EXPECT_STREQ(name, "Language");
    // The length of a name leaves out the zero, while the size of the data below includes it.
    EXPECT_EQ(nameSize, 8u);
    EXPECT_EQ(dataSize, 4u);
    nameSize = 8; // "Language" needs 9
    EXPECT_EQ(RegEnumValue(key, 0, name, &nameSize, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
    RegCloseKey(key);

    HKEY software;
    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE", 0, KEY_READ, &software), ERROR_SUCCESS);
    char keyName[5];
    DWORD keySize = sizeof keyName; // "HALM" and its zero: exactly
    EXPECT_EQ(RegEnumKeyEx(software, 0, keyName, &keySize, nullptr, nullptr, nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(keySize, 4u);
    keySize = 4;
    EXPECT_EQ(RegEnumKeyEx(software, 0, keyName, &keySize, nullptr, nullptr, nullptr, nullptr),
              ERROR_MORE_DATA);
    // The older call takes the room by value and so can only report that it is too small, not how
    // much is needed.
    EXPECT_EQ(RegEnumKey(software, 0, keyName, 4), ERROR_MORE_DATA);
    EXPECT_EQ(RegEnumKey(software, 1, keyName, sizeof keyName), ERROR_NO_MORE_ITEMS);
    RegCloseKey(software);
}

TEST_F(RegistryTest, TypedReadersTreatAnotherTypeAsMissing)
{
    HKEY key = Create(HKEY_LOCAL_MACHINE, "SOFTWARE\\HALM\\Korvo");
    ASSERT_EQ(SetString(key, "Sleep", "20"), ERROR_SUCCESS);
    ASSERT_EQ(SetDword(key, "ExeFile", 1), ERROR_SUCCESS);
    ASSERT_EQ(SetDword(key, "IdleTime", 50), ERROR_SUCCESS);
    // With its zero this text takes exactly 260 bytes and passes the limit of 260 used below. One
    // more letter makes it 261, which fails under the limit but reads completely without one.
    const std::string longest(259, 'p');
    ASSERT_EQ(SetString(key, "ArchiveFile", longest.c_str()), ERROR_SUCCESS);
    ASSERT_EQ(SetString(key, "DataFile", (longest + "q").c_str()), ERROR_SUCCESS);

    // The real type is reported...
    DWORD type = 0;
    EXPECT_EQ(RegQueryValueEx(key, "Sleep", nullptr, &type, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_SZ);
    // ...and the typed readers see only their own type.
    DWORD value = 7;
    // The value exists but is text, so the reader reports it as missing and leaves the variable at
    // 7. A default that a caller put there beforehand therefore survives.
    EXPECT_EQ(RegQueryDword(key, "Sleep", value), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(value, 7u);
    EXPECT_EQ(RegQueryDword(key, "IdleTime", value), ERROR_SUCCESS);
    EXPECT_EQ(value, 50u);
    CString text = "unchanged";
    EXPECT_EQ(RegQueryString(key, "ExeFile", text), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(text, "unchanged");
    EXPECT_EQ(RegQueryString(key, "ArchiveFile", text, 260), ERROR_SUCCESS);
    EXPECT_EQ(text, longest.c_str());
    EXPECT_EQ(RegQueryString(key, "DataFile", text, 260), ERROR_MORE_DATA);
    EXPECT_EQ(RegQueryString(key, "DataFile", text), ERROR_SUCCESS);
    EXPECT_EQ(text.GetLength(), 260);
    EXPECT_EQ(RegQueryString(key, "Missing", text), ERROR_FILE_NOT_FOUND);
    RegCloseKey(key);
}

TEST_F(RegistryTest, NamesIgnoreCaseAndKeepTheirCase)
{
    HKEY key = Create(HKEY_LOCAL_MACHINE, "Software\\Halm\\Korvo");
    ASSERT_EQ(SetString(key, "ExeFile", "a"), ERROR_SUCCESS);
    ASSERT_EQ(SetString(key, "EXEFILE", "b"), ERROR_SUCCESS);
    // The second call replaced the data of the existing value instead of adding another, and the
    // first spelling of the name stays.
    EXPECT_EQ(ValueNames(key), std::vector<std::string>{"ExeFile"});
    RegCloseKey(key);

    HKEY again;
    DWORD disposition = 0;
    // The path differs in case and ends in a backslash, and both must lead to the existing key.
    // The disposition tells an opened key from a newly created one.
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\HALM\\KORVO\\", 0, nullptr, 0, KEY_READ, nullptr,
                             &again, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_OPENED_EXISTING_KEY));
    CString text;
    EXPECT_EQ(RegQueryString(again, "exefile", text), ERROR_SUCCESS);
    EXPECT_EQ(text, "b");
    RegCloseKey(again);
    // Opening the key with a path in capitals has not changed the spelling it was created with.
    EXPECT_EQ(SubkeyNames(HKEY_LOCAL_MACHINE), std::vector<std::string>{"Software"});

    // Non-ASCII letters fold too.
    key = Create(HKEY_CURRENT_USER, "\xC3\x84rger");
    RegCloseKey(key);
    // The capital and the small letter are different two-byte sequences, C3 84 and C3 A4, so
    // comparing bytes or folding ASCII letters alone would not find the key.
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "\xC3\xA4RGER", 0, KEY_READ, &key), ERROR_SUCCESS);
    RegCloseKey(key);
}

TEST_F(RegistryTest, SubkeysEnumerateAlphabeticallyAndValuesInCreationOrder)
{
    HKEY servers = Create(HKEY_LOCAL_MACHINE, "SOFTWARE\\HALM\\Korvo\\Servers");
    for (const char* name : {"b", "A", "_x", "c", "B2"})
        RegCloseKey(Create(servers, name));
    // Names are ordered without regard to case, so b stands between A and B2. The underscore comes
    // last because it sorts behind the capital letters; an order based on small letters would put
    // it in front.
    EXPECT_EQ(SubkeyNames(servers), (std::vector<std::string>{"A", "b", "B2", "c", "_x"}));
    for (const char* name : {"z", "a", "m"})
        ASSERT_EQ(SetDword(servers, name, 1), ERROR_SUCCESS);
    ASSERT_EQ(SetString(servers, "a", "longer value"), ERROR_SUCCESS); // keeps its place
    EXPECT_EQ(ValueNames(servers), (std::vector<std::string>{"z", "a", "m"}));

    DWORD subKeys, maxSubKey, values, maxName, maxData, classSize = 0;
    // Starts at 1 so that the zero expected below shows that the call wrote to it.
    FILETIME time{1, 1};
    ASSERT_EQ(RegQueryInfoKey(servers, nullptr, &classSize, nullptr, &subKeys, &maxSubKey, nullptr, &values,
                              &maxName, &maxData, nullptr, &time),
              ERROR_SUCCESS);
    EXPECT_EQ(subKeys, 5u);
    // Lengths of names leave out the zero, so "B2" counts 2. The longest data does include it:
    // "longer value" has 12 letters and takes 13 bytes.
    EXPECT_EQ(maxSubKey, 2u);
    EXPECT_EQ(values, 3u);
    EXPECT_EQ(maxName, 1u);
    EXPECT_EQ(maxData, 13u);
    EXPECT_EQ(classSize, 0u);
    EXPECT_EQ(time.dwLowDateTime, 0u);
    RegCloseKey(servers);
}

// Enumerating by index gives the name at that index of the key's current subkeys, whatever
// was enumerated just before: the next index, the same again, an earlier one, another key, or
// the next index after a subkey was added or deleted before it (in this process or another).
TEST_F(RegistryTest, EnumerationByIndexFollowsChangesBetweenCalls)
{
    HKEY servers = Create(HKEY_LOCAL_MACHINE, "SOFTWARE\\HALM\\Korvo\\Servers");
    HKEY other = Create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Other");
    for (const char* name : {"b", "d", "f", "h"})
        RegCloseKey(Create(servers, name));
    for (const char* name : {"x", "y"})
        RegCloseKey(Create(other, name));
    // Returns an error as text, so one column of the table can hold either a name or a failure:
    // "error 259" is ERROR_NO_MORE_ITEMS.
    auto nameAt = [](HKEY key, DWORD index) {
        char name[256];
        DWORD size = sizeof name;
        const LONG r = RegEnumKeyEx(key, index, name, &size, nullptr, nullptr, nullptr, nullptr);
        return r == ERROR_SUCCESS ? std::string(name) : "error " + std::to_string(r);
    };
    // The steps share one state and depend on their order. Starting from b, d, f, h, adding c
    // moves d to index 2; deleting b then puts f there, and index 4 is past the end of c, d, f, h.
    // Once the other process has added a, index 1 is c and index 4 is h.
    const struct
    {
        const char* change; // before the call: "+name" adds, "-name" deletes, "*name" another process adds
        HKEY key;
        DWORD index;
        const char* expected;
    } steps[] = {
        {"", servers, 0, "b"},         // the first
        {"", servers, 1, "d"},         // the next
        {"", servers, 1, "d"},         // the same again
        {"", servers, 3, "h"},         // one left out
        {"", servers, 2, "f"},         // back
        {"", other, 1, "y"},           // another key
        {"", servers, 0, "b"},         // from the start
        {"+c", servers, 1, "c"},       // added before the next
        {"", servers, 2, "d"},         // after it
        {"-b", servers, 2, "f"},       // deleted before the next
        {"", servers, 4, "error 259"}, // past the end
        {"", servers, 0, "c"},         // from the start again
        {"*a", servers, 1, "c"},       // added by another process
        {"", servers, 4, "h"},         // the last
    };
    for (const auto& step : steps)
    {
        const std::string change = step.change;
        if (!change.empty() && change[0] == '+')
            RegCloseKey(Create(servers, change.c_str() + 1));
        else if (!change.empty() && change[0] == '-')
            ASSERT_EQ(RegDeleteKey(servers, change.c_str() + 1), ERROR_SUCCESS);
        else if (!change.empty() && change[0] == '*')
        {
            const std::string name = change.substr(1);
            // The child uses the full path from the root and its own handle, so this process can
            // learn of the new key only through the saved hive. Its exit code 0 confirms that the
            // key was made before the enumeration goes on.
            ASSERT_EQ(WaitFor(Spawn([&name] {
                          HKEY k;
                          return RegCreateKey(HKEY_LOCAL_MACHINE,
                                              ("SOFTWARE\\HALM\\Korvo\\Servers\\" + name).c_str(),
                                              &k) == ERROR_SUCCESS
                                     ? 0
                                     : 1;
                      })),
                      0);
        }
        EXPECT_EQ(nameAt(step.key, step.index), step.expected) << step.change << " " << step.index;
    }
    RegCloseKey(other);
    RegCloseKey(servers);
}

TEST_F(RegistryTest, DeletingKeysValuesAndTrees)
{
    HKEY korvo = Create(HKEY_LOCAL_MACHINE, "SOFTWARE\\HALM\\Korvo");
    ASSERT_EQ(SetDword(korvo, "Sleep", 20), ERROR_SUCCESS);
    for (const char* path : {"Trace\\OPC\\Deep", "Trace\\DDE", "Servers\\One"})
    {
        HKEY k = Create(korvo, path);
        ASSERT_EQ(SetDword(k, "v", 1), ERROR_SUCCESS);
        RegCloseKey(k);
    }
    // Opened before the deletions, so that the test can later see what a handle to a vanished key
    // reports.
    HKEY deep;
    ASSERT_EQ(RegOpenKeyEx(korvo, "Trace\\OPC\\Deep", 0, KEY_READ, &deep), ERROR_SUCCESS);

    // A key with subkeys stays, as on NT; a leaf goes.
    EXPECT_EQ(RegDeleteKey(korvo, "Trace"), ERROR_ACCESS_DENIED);
    // The refused deletion must leave nothing half done, so Trace is still listed.
    EXPECT_EQ(SubkeyNames(korvo), (std::vector<std::string>{"Servers", "Trace"}));
    EXPECT_EQ(RegDeleteKey(korvo, "Servers\\One"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKey(korvo, "Servers\\One"), ERROR_FILE_NOT_FOUND);
    // Without a name the call is aimed at the root key itself, which cannot be deleted.
    EXPECT_EQ(RegDeleteKey(HKEY_LOCAL_MACHINE, nullptr), ERROR_ACCESS_DENIED);

    // The contents of a key with three levels go, the key stays.
    EXPECT_EQ(RegDeleteTree(korvo, nullptr), ERROR_SUCCESS);
    EXPECT_TRUE(SubkeyNames(korvo).empty());
    EXPECT_TRUE(ValueNames(korvo).empty());
    DWORD type;
    EXPECT_EQ(RegQueryValueEx(deep, "v", nullptr, &type, nullptr, nullptr), ERROR_KEY_DELETED);
    // The handle outlives its key and still has to be closed; closing it is not an error.
    EXPECT_EQ(RegCloseKey(deep), ERROR_SUCCESS);

    // A whole tree in one call.
    RegCloseKey(Create(korvo, "Trace\\OPC"));
    // This call removes the named key too, unlike the one with a null name above, and finds it
    // regardless of case. The repeated call therefore finds nothing.
    EXPECT_EQ(RegDeleteTree(HKEY_LOCAL_MACHINE, "software\\halm"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteTree(HKEY_LOCAL_MACHINE, "SOFTWARE\\HALM"), ERROR_FILE_NOT_FOUND);
    // The handle korvo was still good after its contents went; now the key itself is gone and even
    // writing reports that instead of creating it anew.
    EXPECT_EQ(SetDword(korvo, "Sleep", 1), ERROR_KEY_DELETED);
    RegCloseKey(korvo);

    HKEY key = Create(HKEY_CURRENT_USER, "Control Panel\\International");
    ASSERT_EQ(SetString(key, "sDecimal", ","), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteValue(key, "SDECIMAL"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteValue(key, "sDecimal"), ERROR_FILE_NOT_FOUND);
    RegCloseKey(key);
}

TEST_F(RegistryTest, HandlesNamesAndRights)
{
    HKEY key = Create(HKEY_LOCAL_MACHINE, "SOFTWARE\\HALM\\Korvo");
    ASSERT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    DWORD type;
    // A closed handle is recognised as such by later calls, and closing it a second time is an
    // error as well.
    EXPECT_EQ(RegQueryValueEx(key, "x", nullptr, &type, nullptr, nullptr), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);
    // Root keys are constants and not opened handles; closing one succeeds and it can be used
    // again, as the calls below do.
    EXPECT_EQ(RegCloseKey(HKEY_LOCAL_MACHINE), ERROR_SUCCESS);
    EXPECT_EQ(SetDword(reinterpret_cast<HKEY>(std::uintptr_t{0x1234}), "x", 1), ERROR_INVALID_HANDLE);

    HKEY readOnly;
    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\HALM\\Korvo", 0, KEY_READ, &readOnly),
              ERROR_SUCCESS);
    EXPECT_EQ(SetDword(readOnly, "Sleep", 1), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteValue(readOnly, "Sleep"), ERROR_ACCESS_DENIED);
    HKEY child;
    EXPECT_EQ(RegCreateKeyEx(readOnly, "New", 0, nullptr, 0, KEY_READ, nullptr, &child, nullptr),
              ERROR_ACCESS_DENIED);
    HKEY nothing;
    // A null path opens the same key again with other rights. Opening with no rights at all
    // succeeds, but such a handle cannot even read.
    ASSERT_EQ(RegOpenKeyEx(readOnly, nullptr, 0, 0, &nothing), ERROR_SUCCESS);
    EXPECT_EQ(RegQueryValueEx(nothing, "x", nullptr, &type, nullptr, nullptr), ERROR_ACCESS_DENIED);
    RegCloseKey(nothing);
    RegCloseKey(readOnly);

    HKEY same = nullptr;
    // With a null path this call hands back the handle it was given and makes no new one.
    EXPECT_EQ(RegOpenKey(HKEY_CURRENT_USER, nullptr, &same), ERROR_SUCCESS);
    EXPECT_EQ(same, HKEY_CURRENT_USER);

    // One character above the limit for a key name. The name of 255 characters further down has to
    // be accepted.
    const std::string longName(256, 'k');
    // A backslash at the end of a path is tolerated, while one at the start or two in a row would
    // mean an empty name. C3 28 is not valid UTF-8 and could not be stored in the text of the
    // hive.
    const struct
    {
        const char* path;
        LONG result;
    } paths[] = {
        {"\\SOFTWARE", ERROR_BAD_PATHNAME},          {"SOFTWARE\\\\HALM", ERROR_BAD_PATHNAME},
        {"SOFTWARE\\HALM\\", ERROR_SUCCESS},         {"Bad\nName", ERROR_INVALID_PARAMETER},
        {"Bad\x01Name", ERROR_INVALID_PARAMETER},    {"\xC3\x28", ERROR_INVALID_PARAMETER},
        {longName.c_str(), ERROR_INVALID_PARAMETER},
    };
    for (const auto& p : paths)
    {
        SCOPED_TRACE(p.path);
        HKEY k = nullptr;
        EXPECT_EQ(
            RegCreateKeyEx(HKEY_LOCAL_MACHINE, p.path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
            p.result);
        if (k)
            RegCloseKey(k);
    }
    HKEY k = Create(HKEY_LOCAL_MACHINE, std::string(255, 'k').c_str());
    RegCloseKey(k);
    // Names of values follow the same rule as names of keys where control characters are
    // concerned.
    EXPECT_EQ(SetDword(HKEY_LOCAL_MACHINE, "Bad\nName", 1), ERROR_INVALID_PARAMETER);
    // A null pointer with a size other than 0 must be refused before it is read.
    EXPECT_EQ(RegSetValueEx(HKEY_LOCAL_MACHINE, "x", 0, REG_BINARY, nullptr, 4), ERROR_INVALID_PARAMETER);
}

TEST_F(RegistryTest, ReadOnlyHiveRefusesChanges)
{
    HKEY key = Create(HKEY_LOCAL_MACHINE, "SOFTWARE\\HALM\\Korvo");
    ASSERT_EQ(SetDword(key, "Sleep", 20), ERROR_SUCCESS);
    RegCloseKey(key);
    const std::string path = HivePath("HKEY_LOCAL_MACHINE");
    const std::string before = ReadText(path);
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);

    // The rights asked for include writing, so the refusal comes when the key is opened and not at
    // the first change.
    EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\HALM\\Korvo", 0, KEY_ALL_ACCESS, &key),
              ERROR_ACCESS_DENIED);
    // The root handle needs no opening and carries no rights of its own that could be missing, so
    // this refusal comes from the mode of the file.
    EXPECT_EQ(SetDword(HKEY_LOCAL_MACHINE, "Sleep", 1), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteTree(HKEY_LOCAL_MACHINE, "SOFTWARE"), ERROR_ACCESS_DENIED);
    // Reading still works, and "maximum allowed" gives a handle that can only read.
    ASSERT_EQ(RegOpenKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\HALM\\Korvo", &key), ERROR_SUCCESS);
    DWORD value = 0;
    EXPECT_EQ(RegQueryDword(key, "Sleep", value), ERROR_SUCCESS);
    EXPECT_EQ(value, 20u);
    EXPECT_EQ(SetDword(key, "Sleep", 1), ERROR_ACCESS_DENIED);
    RegCloseKey(key);
    // All the refused calls together must have left the file byte for byte as it was.
    EXPECT_EQ(ReadText(path), before);
    // The other hives are not affected.
    EXPECT_EQ(SetDword(HKEY_CURRENT_USER, "x", 1), ERROR_SUCCESS);
}

TEST_F(RegistryTest, NewHiveFilesArePrivateForTheUserAndReadableForTheMachine)
{
    // With the common mask 022 a file for everybody would come out as 0644. The user's hive has to
    // be 0600 even so, which means that its mode does not follow from the mask.
    const mode_t oldMask = ::umask(022);
    for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_CLASSES_ROOT})
        ASSERT_EQ(SetDword(root, "x", 1), ERROR_SUCCESS);
    ::umask(oldMask);
    const struct
    {
        const char* hive;
        unsigned mode;
    } cases[] = {{"HKEY_CURRENT_USER", 0600}, {"HKEY_LOCAL_MACHINE", 0644}, {"HKEY_CLASSES_ROOT", 0644}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.hive);
        struct stat st;
        ASSERT_EQ(::stat(HivePath(c.hive).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, c.mode);
    }
    // A mode the installation chose stays.
    ASSERT_EQ(::chmod(HivePath("HKEY_LOCAL_MACHINE").c_str(), 0660), 0);
    // A save puts a new file in the place of the old one, so the mode has to be carried over;
    // otherwise 0660 would fall back to the mode of a new file.
    ASSERT_EQ(SetDword(HKEY_LOCAL_MACHINE, "x", 2), ERROR_SUCCESS);
    struct stat st;
    ASSERT_EQ(::stat(HivePath("HKEY_LOCAL_MACHINE").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0660u);
}

TEST_F(RegistryTest, RemoteRegistriesFailCleanly)
{
    // Starts with a value other than null, so that the check below shows that a failed call clears
    // it.
    HKEY key = reinterpret_cast<HKEY>(std::uintptr_t{1});
    EXPECT_EQ(RegConnectRegistry("\\\\no-such-computer", HKEY_CLASSES_ROOT, &key), ERROR_BAD_NETPATH);
    EXPECT_EQ(key, nullptr);
    // gethostname need not terminate a name that it cuts off. The zeroed buffer and the byte held
    // back make sure of the end.
    char host[256] = {};
    ASSERT_EQ(::gethostname(host, sizeof host - 1), 0);
    // An empty name and this computer's own name, with or without the two backslashes, mean the
    // local registry. Its handle can be written to and closed like any other.
    for (const std::string& local : {std::string(), std::string(host), "\\\\" + std::string(host)})
    {
        SCOPED_TRACE(local);
        ASSERT_EQ(RegConnectRegistry(local.c_str(), HKEY_CLASSES_ROOT, &key), ERROR_SUCCESS);
        EXPECT_EQ(SetDword(key, "x", 1), ERROR_SUCCESS);
        EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    }
    // The handle was closed in the loop and names no root key, so the call refuses it even for the
    // local computer.
    EXPECT_EQ(RegConnectRegistry(nullptr, key, &key), ERROR_INVALID_HANDLE);
}

TEST_F(RegistryTest, DamagedHiveIsNeverOverwritten)
{
    // Creates a good hive next to the damaged one, to show in each round that the damage stays
    // limited to its own file.
    HKEY key = Create(HKEY_CURRENT_USER, "Software");
    RegCloseKey(key);
    const std::string path = HivePath("HKEY_LOCAL_MACHINE");
    // Each text has one fault: a number of more than eight digits, a character that is no
    // hexadecimal digit, a continued line with nothing after it, a heading of another root, a
    // value before any heading, a name without its closing quote, a heading that deletes, another
    // file format, and a broken character.
    const char* damaged[] = {
        "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE]\n\"Sleep\"=dword:1234567890\n",
        "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE]\n\"Bin\"=hex:01,0g\n",
        "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE]\n\"Bin\"=hex:01,\\\n",
        "REGEDIT4\n\n[HKEY_CURRENT_USER\\SOFTWARE]\n",
        "REGEDIT4\n\n\"Orphan\"=\"value\"\n",
        "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE]\n\"Open=\"x\"\n",
        "REGEDIT4\n\n[-HKEY_LOCAL_MACHINE\\SOFTWARE]\n",
        "Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE]\n",
        "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE]\n\"Text\"=\"\xC3\x28\"\n",
    };
    for (const char* text : damaged)
    {
        SCOPED_TRACE(text);
        WriteText(path, text);
        EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE", 0, KEY_READ, &key), ERROR_BADDB);
        // Creating a key is refused like reading. Starting from an empty hive instead would
        // replace the whole file at the next save.
        EXPECT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\New", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                 &key, nullptr),
                  ERROR_BADDB);
        EXPECT_EQ(SetDword(HKEY_LOCAL_MACHINE, "x", 1), ERROR_BADDB);
        EXPECT_EQ(ReadText(path), text);
        // Other hives go on working.
        EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software", 0, KEY_READ, &key), ERROR_SUCCESS);
        RegCloseKey(key);
    }
    // Once repaired, the hive is used again.
    WriteText(path, "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE]\n");
    // The corrected file is picked up by the running process without any call to reset the earlier
    // error.
    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE", 0, KEY_READ, &key), ERROR_SUCCESS);
    RegCloseKey(key);
}

TEST_F(RegistryTest, NamesNoCallCouldMakeDamageTheHive)
{
    // Names with a zero byte (also before the root's name) or another control character, and
    // a key name over 255 characters: no call could reach such a key or value, so the file
    // is damaged.
    const std::string path = HivePath("HKEY_LOCAL_MACHINE");
    const std::string head = "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE]\n";
    // The zero bytes are added as strings of length 1, because a zero written into a literal would
    // end the text there. The last row has 256 letters, one above the limit.
    const std::string damaged[] = {
        head + "\"Bina" + std::string(1, '\0') + "ry\"=dword:00000001\n",
        head + "\"Tab\tName\"=dword:00000001\n",
        "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SOFT" + std::string(1, '\0') + "WARE]\n",
        "REGEDIT4\n\n[" + std::string(1, '\0') + "HKEY_LOCAL_MACHINE\\SOFTWARE]\n",
        "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\" + std::string(256, 'k') + "]\n",
    };
    for (const std::string& text : damaged)
    {
        // Prints the text with its control characters escaped; as a C string it would stop at the
        // first zero byte.
        SCOPED_TRACE(testing::PrintToString(text));
        WriteText(path, text);
        HKEY key;
        EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE", 0, KEY_READ, &key), ERROR_BADDB);
        EXPECT_EQ(ReadText(path), text);
    }
}

TEST_F(RegistryTest, ThreadsOfOneProcessLoseNothing)
{
    constexpr int kThreads = 4;
    constexpr int kValues = 50;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        // The thread number is captured by value because the loop changes it while the threads are
        // already running.
        threads.emplace_back([t] {
            HKEY key;
            // A failed ASSERT in here leaves only this function and so ends this one thread; the
            // others go on and are joined as usual.
            ASSERT_EQ(RegCreateKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\HALM\\Korvo\\Servers", &key),
                      ERROR_SUCCESS);
            for (int i = 0; i < kValues; ++i)
            {
                const std::string name = "T" + std::to_string(t) + "_" + std::to_string(i);
                ASSERT_EQ(SetDword(key, name.c_str(), static_cast<DWORD>(i)), ERROR_SUCCESS);
            }
            RegCloseKey(key);
        });
    }
    for (auto& thread : threads)
        thread.join();
    HKEY key;
    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\HALM\\Korvo\\Servers", 0, KEY_READ, &key),
              ERROR_SUCCESS);
    // The names T0_0 to T3_49 are all different, so the count of 4 * 50 = 200 is enough to show
    // that no thread undid the write of another.
    EXPECT_EQ(ValueNames(key).size(), static_cast<std::size_t>(kThreads * kValues));
    RegCloseKey(key);
}

TEST_F(RegistryTest, TwoProcessesWritingAtOnceLoseNothing)
{
    constexpr int kValues = 150;
    int gate[2];
    ASSERT_EQ(::pipe(gate), 0);
    std::vector<pid_t> children;
    for (const char* who : {"A", "B"})
    {
        // Capturing by reference works here because the child gets its own copy of the memory at
        // the fork; the loop going on in the parent does not change who.
        children.push_back(Spawn([&] {
            ::close(gate[1]);
            // read returns 0 once every copy of the write end is closed. That is why the child
            // closes its own copy first; otherwise it would wait for itself.
            char c;
            while (::read(gate[0], &c, 1) > 0) // both start when the gate closes
            {}
            for (int i = 0; i < kValues; ++i)
            {
                // Each write its own open, set and close, so that every one is a save of
                // the whole hive that could undo the other process's latest one.
                HKEY key;
                if (RegCreateKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\HALM\\Korvo", &key) != ERROR_SUCCESS)
                    return 1;
                const std::string name = std::string(who) + std::to_string(i);
                // The two exit codes tell a failed open, 1, from a failed write, 2. "Last" is
                // written by both processes, so they also compete for one value.
                if (SetDword(key, name.c_str(), static_cast<DWORD>(i)) != ERROR_SUCCESS ||
                    SetDword(key, "Last", static_cast<DWORD>(i)) != ERROR_SUCCESS)
                    return 2;
                RegCloseKey(key);
            }
            return 0;
        }));
    }
    ::close(gate[0]);
    ::close(gate[1]);
    for (pid_t pid : children)
        EXPECT_EQ(WaitFor(pid), 0);

    HKEY key;
    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\HALM\\Korvo", 0, KEY_READ, &key), ERROR_SUCCESS);
    for (const char* who : {"A", "B"})
    {
        for (int i = 0; i < kValues; ++i)
        {
            const std::string name = std::string(who) + std::to_string(i);
            // Lies outside the numbers 0 to 149 that were written, so a value the call left
            // untouched would be noticed.
            DWORD value = 9999;
            ASSERT_EQ(RegQueryDword(key, name.c_str(), value), ERROR_SUCCESS) << name;
            EXPECT_EQ(value, static_cast<DWORD>(i));
        }
    }
    DWORD last = 0;
    EXPECT_EQ(RegQueryDword(key, "Last", last), ERROR_SUCCESS);
    // Both processes end with the number 149, so whichever of them saved last, this is what must
    // remain. A smaller number would mean that an outdated copy was saved over it.
    EXPECT_EQ(last, static_cast<DWORD>(kValues - 1));
    RegCloseKey(key);
}

TEST_F(RegistryTest, ChangesOfAnotherProcessAreSeenThroughOpenHandles)
{
    HKEY key = Create(HKEY_LOCAL_MACHINE, "SOFTWARE\\HALM\\Korvo");
    ASSERT_EQ(SetDword(key, "Sleep", 1), ERROR_SUCCESS);
    DWORD value = 0;
    ASSERT_EQ(RegQueryDword(key, "Sleep", value), ERROR_SUCCESS);

    // Another process changes a value (to one of the same length) and adds a key.
    ASSERT_EQ(WaitFor(Spawn([] {
                  HKEY k;
                  if (RegCreateKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\HALM\\Korvo\\Servers", &k) != ERROR_SUCCESS)
                      return 1;
                  RegCloseKey(k);
                  // Uses the root key directly and sets its default value. The size 2 is the
                  // letter and its zero.
                  return RegSetValueEx(HKEY_LOCAL_MACHINE, nullptr, 0, REG_SZ,
                                       reinterpret_cast<const BYTE*>("x"), 2) == ERROR_SUCCESS &&
                                 RegOpenKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\HALM\\Korvo", &k) ==
                                     ERROR_SUCCESS &&
                                 SetDword(k, "Sleep", 2) == ERROR_SUCCESS
                             ? 0
                             : 2;
              })),
              0);
    // The handle was opened and read before the child's changes, so a copy kept in memory would
    // still answer 1.
    EXPECT_EQ(RegQueryDword(key, "Sleep", value), ERROR_SUCCESS);
    EXPECT_EQ(value, 2u);
    EXPECT_EQ(SubkeyNames(key), std::vector<std::string>{"Servers"});

    // Another process deletes the key: the handle reports it; re-created, the path is found again.
    ASSERT_EQ(WaitFor(Spawn([] {
                  return RegDeleteTree(HKEY_LOCAL_MACHINE, "SOFTWARE\\HALM") == ERROR_SUCCESS ? 0 : 1;
              })),
              0);
    EXPECT_EQ(RegQueryDword(key, "Sleep", value), ERROR_KEY_DELETED);
    EXPECT_EQ(SetDword(key, "Sleep", 3), ERROR_KEY_DELETED);
    ASSERT_EQ(
        WaitFor(Spawn([] { return SetDword(HKEY_LOCAL_MACHINE, "Other", 3) == ERROR_SUCCESS ? 0 : 1; })), 0);
    // A change elsewhere in the hive makes this process read the file again; the handle must go on
    // reporting the deletion and not take up some other key.
    EXPECT_EQ(RegQueryDword(key, "Sleep", value), ERROR_KEY_DELETED);
    ASSERT_EQ(WaitFor(Spawn([] {
                  HKEY k;
                  return RegCreateKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\HALM\\Korvo", &k) == ERROR_SUCCESS &&
                                 SetDword(k, "Sleep", 4) == ERROR_SUCCESS
                             ? 0
                             : 1;
              })),
              0);
    // The handle stands for its path: once the key exists again the same handle reads the new
    // value, without being reopened.
    EXPECT_EQ(RegQueryDword(key, "Sleep", value), ERROR_SUCCESS);
    EXPECT_EQ(value, 4u);

    // A hand edit of the file is seen too.
    WriteText(HivePath("HKEY_LOCAL_MACHINE"),
              "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\HALM\\Korvo]\n\"Sleep\"=dword:00000005\n");
    EXPECT_EQ(RegQueryDword(key, "Sleep", value), ERROR_SUCCESS);
    EXPECT_EQ(value, 5u);
    RegCloseKey(key);
}

// A hold keeps one version of the hive for the calls under it (a hand edit of the file is
// not seen until it ends), lets this process's own changes through and saves them at once,
// nests, and leaves the lock free for another process once the last hold ends.
TEST_F(RegistryTest, AHoldReadsOneVersionAndLetsItsOwnChangesThrough)
{
    HKEY key = Create(HKEY_LOCAL_MACHINE, "SOFTWARE\\HALM\\Korvo");
    ASSERT_EQ(SetDword(key, "Sleep", 1), ERROR_SUCCESS);
    DWORD value = 0;
    {
        // The braces limit the hold: it ends with this block, and the child started afterwards
        // depends on that.
        CRegistryHold hold(HKEY_LOCAL_MACHINE);
        ASSERT_TRUE(hold.IsHolding());
        EXPECT_EQ(RegQueryDword(key, "Sleep", value), ERROR_SUCCESS);
        EXPECT_EQ(value, 1u);
        WriteText(HivePath("HKEY_LOCAL_MACHINE"),
                  "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\HALM\\Korvo]\n\"Sleep\"=dword:00000005\n");
        EXPECT_EQ(RegQueryDword(key, "Sleep", value), ERROR_SUCCESS);
        // The file already says 5, but a call under the hold answers from the version that was
        // current when the hold began.
        EXPECT_EQ(value, 1u);
        {
            // A handle to a key inside the hive is as good as the root for finding the hive to
            // hold. The end of this inner hold must not end the outer one.
            CRegistryHold inner(key);
            EXPECT_TRUE(inner.IsHolding());
            ASSERT_EQ(SetDword(key, "Wake", 7), ERROR_SUCCESS);
        }
        // Saved under the outer hold (over the hand edit, which it never saw).
        EXPECT_NE(ReadText(HivePath("HKEY_LOCAL_MACHINE")).find("\"Wake\"=dword:00000007"),
                  std::string::npos);
        ASSERT_EQ(RegQueryDword(key, "Wake", value), ERROR_SUCCESS);
        EXPECT_EQ(value, 7u);
    }
    // Once it ends another process takes the lock and its change is seen.
    ASSERT_EQ(WaitFor(Spawn([] {
                  // The child can save its change only if the lock is free, so its exit code 0
                  // shows that both holds have let go.
                  HKEY k;
                  return RegOpenKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\HALM\\Korvo", &k) == ERROR_SUCCESS &&
                                 SetDword(k, "Sleep", 9) == ERROR_SUCCESS
                             ? 0
                             : 1;
              })),
              0);
    EXPECT_EQ(RegQueryDword(key, "Sleep", value), ERROR_SUCCESS);
    EXPECT_EQ(value, 9u);
    RegCloseKey(key);

    // A key that names no hive holds nothing.
    CRegistryHold none(reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(12345)));
    // A hold that could not find a hive says so through IsHolding instead of failing in some other
    // way, so callers have to ask.
    EXPECT_FALSE(none.IsHolding());
}

namespace
{
// Counts down to the save that is to be killed. It is set in the child after the fork, so the
// parent's copy stays at 0.
int g_savesBeforeKill = 0;

// Ends the process at the one point where the new version has been written but has not yet taken
// the place of the old file. SIGKILL cannot be caught, so no destructor or cleanup runs, much as
// in a power cut of the process alone.
class KillOnSave : public LockedFileSaveHook
{
public:
    void BeforeReplace(const std::string&) override
    {
        // Only the step from 1 to 0 kills. With a count of 3 the first save leaves 2, the second
        // leaves 1, and the third does not return; a count of 0 turns negative and kills nothing.
        if (--g_savesBeforeKill == 0)
            ::raise(SIGKILL);
    }
};
} // namespace

TEST_F(RegistryTest, ProcessKilledBetweenWritingAndRenamingLeavesTheOldHive)
{
    ASSERT_EQ(WaitFor(Spawn([] {
                  g_savesBeforeKill = 3;
                  KillOnSave kill;
                  // The hook is in force while this object lives. It has to be set up before the
                  // first save, since every save counts.
                  const CSeam<LockedFileSaveHook>::CScoped killing(&kill);
                  for (DWORD i = 1; i <= 3; ++i)
                      SetDword(HKEY_CURRENT_USER, ("V" + std::to_string(i)).c_str(), i);
                  return 0; // not reached: the third save is killed before its rename
              })),
              128 + SIGKILL);
    const std::string path = HivePath("HKEY_CURRENT_USER");
    EXPECT_TRUE(std::filesystem::exists(path + ".tmp")); // the finished but unrenamed new version
    DWORD value = 0;
    EXPECT_EQ(RegQueryDword(HKEY_CURRENT_USER, "V1", value), ERROR_SUCCESS);
    EXPECT_EQ(RegQueryDword(HKEY_CURRENT_USER, "V2", value), ERROR_SUCCESS);
    // The third value exists only in the leftover temporary file, which reading must ignore.
    EXPECT_EQ(RegQueryDword(HKEY_CURRENT_USER, "V3", value), ERROR_FILE_NOT_FOUND);
    // The next save clears what the dead writer left.
    EXPECT_EQ(SetDword(HKEY_CURRENT_USER, "V4", 4), ERROR_SUCCESS);
    // The save goes through even though the temporary name is already taken, and its rename
    // removes that name again.
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
    EXPECT_EQ(RegQueryDword(HKEY_CURRENT_USER, "V2", value), ERROR_SUCCESS);
}

TEST_F(RegistryTest, ProcessKilledAtAnyMomentOfItsSavesLeavesAReadableHive)
{
    // Each round: a child saves as fast as it can and reports every finished save; it is
    // killed after a varying number of them, wherever it happens to be.
    for (int round = 0; round < 12; ++round)
    {
        SCOPED_TRACE(round);
        // Carries one byte for each finished save from the child to the parent, so the parent
        // knows how far the child got at least.
        int progress[2];
        ASSERT_EQ(::pipe(progress), 0);
        const pid_t pid = Spawn([&] {
            ::close(progress[0]);
            HKEY key;
            if (RegCreateKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\HALM\\Korvo", &key) != ERROR_SUCCESS)
                return 1;
            const std::string name = "Round" + std::to_string(round);
            for (DWORD n = 1;; ++n)
            {
                // The report follows the save, not the other way round, so a number that was
                // reported is already in the file.
                if (SetDword(key, name.c_str(), n) != ERROR_SUCCESS)
                    return 2;
                if (::write(progress[1], "s", 1) != 1)
                    return 3;
            }
        });
        ::close(progress[1]);
        // Runs from 1 in the first round to 1 + 11 * 3 = 34 in the last, so the kills come after
        // shorter and longer runs of saves.
        const int wanted = 1 + round * 3;
        int seen = 0;
        char c;
        // If the child ends early, read returns 0 because the parent has closed its own write end,
        // and the loop stops. The count checked further down then fails instead of the test
        // hanging.
        while (seen < wanted && ::read(progress[0], &c, 1) == 1)
            ++seen;
        ::kill(pid, SIGKILL);
        EXPECT_EQ(WaitFor(pid), 128 + SIGKILL);
        ::close(progress[0]);
        ASSERT_EQ(seen, wanted);

        HKEY key;
        ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\HALM\\Korvo", 0, KEY_READ, &key),
                  ERROR_SUCCESS);
        // All rounds use the same hive, so the values of the earlier children must have survived
        // the later kills too.
        for (int r = 0; r <= round; ++r)
        {
            DWORD value = 0;
            ASSERT_EQ(RegQueryDword(key, ("Round" + std::to_string(r)).c_str(), value), ERROR_SUCCESS) << r;
            if (r == round)
            {
                // The child may have finished more saves between its last counted report and the
                // kill, so the number can be larger than wanted but not smaller.
                EXPECT_GE(value, static_cast<DWORD>(wanted));
            }
        }
        RegCloseKey(key);
    }
}

TEST_F(RegistryTest, AWriterKilledAtRandomMomentsLeavesTheOldOrTheNewHiveFile)
{
    // Two versions of the hive, each with a value large enough that a save takes a while, so
    // that kills land in every part of it: writing, flushing, renaming, or between saves.
    const std::string path = HivePath("HKEY_CURRENT_USER");
    // 48 * 1024 bytes take three characters each in the text, so every save writes about 147,000
    // characters. The fill byte makes the two versions differ along their whole length.
    auto save = [](char fill) {
        const std::vector<BYTE> data(48 * 1024, static_cast<BYTE>(fill));
        return RegSetValueEx(HKEY_CURRENT_USER, "Data", 0, REG_BINARY, data.data(),
                             static_cast<DWORD>(data.size()));
    };
    ASSERT_EQ(save('B'), ERROR_SUCCESS);
    // The exact text of each version is kept for comparison. A is saved last, so it is the one in
    // the file when the kills begin.
    const std::string textB = ReadText(path);
    ASSERT_EQ(save('A'), ERROR_SUCCESS);
    const std::string textA = ReadText(path);
    ASSERT_NE(textA, textB);

    korvo::test::KillDuringSave(
        {60, 3, 3000},
        {[&] { return save('B') == ERROR_SUCCESS; }, [&] { return save('A') == ERROR_SUCCESS; }}, [&](int) {
            const std::string text = ReadText(path);
            // Comparing the whole text rules out a shortened file and a mixture of both versions,
            // either of which might still be readable.
            ASSERT_TRUE(text == textA || text == textB) << text.substr(0, 200);
            std::vector<BYTE> data(64 * 1024);
            DWORD size = static_cast<DWORD>(data.size());
            ASSERT_EQ(RegQueryValueEx(HKEY_CURRENT_USER, "Data", nullptr, nullptr, data.data(), &size),
                      ERROR_SUCCESS);
            data.resize(size);
            // The call has to agree with the file read just before: the data is uniform and
            // belongs to the version whose text was found.
            EXPECT_EQ(data, std::vector<BYTE>(48 * 1024, text == textA ? 'A' : 'B'));
        });
    // What the killed writers left in the folder does not hinder the next save.
    EXPECT_EQ(save('C'), ERROR_SUCCESS);
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
}

// A batch replaces a key's whole contents in one save, or leaves the hive as it was.
TEST_F(RegistryTest, ABatchReplacesAKeysContentsWholeOrNotAtAll)
{
    // This subkey and the value set below stand for earlier contents. The batch does not mention
    // them, so they have to be gone after it.
    HKEY key = Create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Servers\\Old");
    ASSERT_EQ(SetString(key, "Type", "B"), ERROR_SUCCESS);
    RegCloseKey(key);
    key = Create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Servers");
    ASSERT_EQ(SetString(key, "Stray", "x"), ERROR_SUCCESS);
    RegCloseKey(key);

    RegKeyContents contents;
    // Returns the contents of the new subkey by reference, so they are filled in place. Nothing
    // reaches the hive before the call that replaces the key.
    RegKeyContents& first = contents.Subkey("New");
    first.SetString("Type", "O");
    first.SetDword("VariantCount", 2);
    contents.Subkey("Second").SetString("Type", "D");
    ASSERT_EQ(RegReplaceKeyContents(HKEY_LOCAL_MACHINE, "SOFTWARE\\Servers", contents), ERROR_SUCCESS);
    std::string replaced = ReadText(HivePath("HKEY_LOCAL_MACHINE"));
    EXPECT_EQ(replaced.find("Old"), std::string::npos);
    EXPECT_EQ(replaced.find("Stray"), std::string::npos);
    EXPECT_NE(replaced.find("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Servers\\New]\n\"Type\"=\"O\"\n"
                            "\"VariantCount\"=dword:00000002\n"),
              std::string::npos)
        << replaced;
    EXPECT_NE(replaced.find("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Servers\\Second]"), std::string::npos);

    // A value named twice (in either case) is one value, with the first spelling and the last
    // data; handed over contents go in as copied ones do.
    RegKeyContents twice;
    RegKeyContents& named = twice.Subkey("New");
    named.SetString("Type", "O");
    named.SetDword("VariantCount", 3);
    // Meets the value set two lines above under another spelling. It takes over the data "D" but
    // keeps the name "Type" and its place in front of VariantCount.
    named.SetString("TYPE", "D");
    ASSERT_EQ(RegReplaceKeyContents(HKEY_LOCAL_MACHINE, "SOFTWARE\\Servers", std::move(twice)),
              ERROR_SUCCESS);
    replaced = ReadText(HivePath("HKEY_LOCAL_MACHINE"));
    EXPECT_NE(replaced.find("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Servers\\New]\n\"Type\"=\"D\"\n"
                            "\"VariantCount\"=dword:00000003\n"),
              std::string::npos)
        << replaced;
    // The second batch does not name this subkey, so the one from the first batch is removed and
    // not merged.
    EXPECT_EQ(replaced.find("Second"), std::string::npos);

    // Refused whole: a name that cannot be stored anywhere in the batch, a read-only handle, a
    // hive that cannot be written.
    RegKeyContents bad;
    bad.Subkey("Fine").SetString("Type", "B");
    // The backslash separates the levels of a path and so cannot be part of a single name. The
    // valid subkey "Fine" comes before it and must not be stored either.
    bad.Subkey("a\\b").SetString("Type", "B");
    EXPECT_EQ(RegReplaceKeyContents(HKEY_LOCAL_MACHINE, "SOFTWARE\\Servers", bad), ERROR_INVALID_PARAMETER);
    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\Servers", 0, KEY_READ, &key), ERROR_SUCCESS);
    // A null path means the key of the handle itself. Empty contents would clear it, so the
    // refusal matters for what is in there.
    EXPECT_EQ(RegReplaceKeyContents(key, nullptr, RegKeyContents()), ERROR_ACCESS_DENIED);
    RegCloseKey(key);
    ASSERT_EQ(::chmod(HivePath("HKEY_LOCAL_MACHINE").c_str(), 0444), 0);
    EXPECT_EQ(RegReplaceKeyContents(HKEY_LOCAL_MACHINE, "SOFTWARE\\Servers", RegKeyContents()),
              ERROR_ACCESS_DENIED);
    // Checked after all three refusals: the hive still has exactly the text of the last batch that
    // succeeded.
    EXPECT_EQ(ReadText(HivePath("HKEY_LOCAL_MACHINE")), replaced);
}

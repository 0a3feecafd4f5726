// The network key file as both network layers read it: made private when asked, refused when
// anyone else could read it, when it is a link or when it holds no key; and proofs that differ
// by label, so that one layer's proof is never another's; and where a named computer is reached.
#include "platform/base/NetworkKey.h"

#include "platform/base/Registry.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace korvo::network;

namespace
{
// Runs ReadKey, Tag and the computer lookups against real files, processes and registry keys. The
// key tests work in a new folder and mostly go through Read, which gathers the logged lines beside
// the result, so that a refusal is checked by its reason as well as by its failure. The race test
// calls ReadKey from forked children instead and brings their answers back through pipes. The
// lookup test first points KORVO_REGISTRY at a new folder, then fills the list of computers, and
// only then asks for addresses and ports.
struct KeyRead
{
    bool ok = false;
    std::string log;
};

// The key goes straight into the caller's buffer, while the lines ReadKey logs are joined, each
// ended by a newline. An empty log therefore means that ReadKey reported nothing at all.
KeyRead Read(const std::string& path, bool make, BYTE key[kKeyBytes])
{
    KeyRead result;
    result.ok = ReadKey(path, make, key, "TEST", "test calls",
                        [&](const std::string& line) { result.log += line + "\n"; });
    return result;
}
} // namespace

TEST(NetworkKeyTest, MadeWhenAskedAndReadBackTheSame)
{
    const std::string path = korvo::test::NewTestFolder() + "/test.key";
    BYTE key[kKeyBytes];
    // Without `make` a missing file stays missing: the call fails and logs the path and what is
    // refused. The next call, with `make`, can then show that it was the one to create the key.
    KeyRead missing = Read(path, false, key);
    EXPECT_FALSE(missing.ok);
    EXPECT_NE(missing.log.find("TEST: no network key (" + path + "): test calls are refused"),
              std::string::npos);

    KeyRead made = Read(path, true, key);
    ASSERT_TRUE(made.ok) << made.log;
    EXPECT_NE(made.log.find("TEST: made the network key " + path), std::string::npos);
    struct stat info
    {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    // The mask drops the file type bits of st_mode and leaves the permissions: 0600 is read and
    // write for the owner and nothing for group or others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // 64 hexadecimal digits and the closing newline make 65 bytes.
    EXPECT_EQ(korvo::test::ReadText(path).size(), 65u);

    BYTE again[kKeyBytes];
    KeyRead read = Read(path, true, again);
    ASSERT_TRUE(read.ok);
    EXPECT_TRUE(read.log.empty()) << read.log; // made once only
    EXPECT_TRUE(SameTag(key, again));
}

TEST(NetworkKeyTest, InstallationsStartingTogetherAllReadOneWholeKey)
{
    // Programs of one installation often start at once; none may read a key half written, and
    // all must end up with the one key that was made.
    for (int round = 0; round < 200; ++round)
    {
        const std::string path = korvo::test::NewTestFolder() + "/race.key";
        constexpr int kProcesses = 6;
        int pipes[kProcesses][2];
        pid_t children[kProcesses];
        for (int i = 0; i < kProcesses; ++i)
        {
            ASSERT_EQ(pipe(pipes[i]), 0);
            children[i] = fork();
            ASSERT_GE(children[i], 0);
            // The child reports through its pipe, since a failed expectation in its copy of the
            // process would not reach the parent. The answer is one byte for success followed by
            // the key. It leaves by _exit, so that it neither goes on with the parent's test nor
            // flushes output buffers copied from the parent.
            if (children[i] == 0)
            {
                BYTE key[kKeyBytes] = {};
                const bool ok = ReadKey(path, true, key, "TEST", "test calls", [](const std::string&) {});
                BYTE answer[kKeyBytes + 1];
                answer[0] = ok ? 1 : 0;
                std::memcpy(answer + 1, key, kKeyBytes);
                const bool sent = write(pipes[i][1], answer, sizeof(answer)) == sizeof(answer);
                _exit(sent ? 0 : 1);
            }
            // With the parent's write end closed before the next fork, no later child inherits it.
            // A child that dies without answering then gives end of file, and the read below
            // returns 0 instead of waiting for ever.
            close(pipes[i][1]);
        }
        BYTE first[kKeyBytes] = {};
        for (int i = 0; i < kProcesses; ++i)
        {
            BYTE answer[kKeyBytes + 1] = {};
            EXPECT_EQ(read(pipes[i][0], answer, sizeof(answer)), static_cast<ssize_t>(sizeof(answer)));
            close(pipes[i][0]);
            int status = 0;
            // Collects the child once its answer is read; otherwise the 200 rounds of 6 processes
            // would leave 1200 ended children behind.
            waitpid(children[i], &status, 0);
            EXPECT_EQ(answer[0], 1) << "round " << round << ", process " << i;
            // Process 0 supplies the key the other five are compared with. Which process really
            // made the file does not matter, only that all hold the same bytes.
            if (i == 0)
                std::memcpy(first, answer + 1, kKeyBytes);
            else
                EXPECT_TRUE(SameTag(first, answer + 1)) << "round " << round << ", process " << i;
        }
        EXPECT_EQ(korvo::test::ReadText(path).size(), 65u);
    }
}

TEST(NetworkKeyTest, KeysThatAreNotPrivateOrNotKeysAreRefused)
{
    const std::string folder = korvo::test::NewTestFolder();
    // A well formed key, so the first two cases can be refused only for the mode or the link, not
    // for their text.
    const std::string good(64, 'b');
    const struct
    {
        const char* what;
        std::string text;
        mode_t mode;
        bool link;
        // A part of the expected log line; it ties each case to its own ground for refusal.
        const char* logged;
    } cases[] = {
        {"readable by others", good + "\n", 0644, false, "is not the user's own file of mode 0600"},
        {"a link to a private key", good + "\n", 0600, true,
         "is not the user's own file of mode 0600 (a link)"},
        {"too short", std::string(62, 'b') + "\n", 0600, false, "does not hold 64 hexadecimal digits"},
        {"not hexadecimal", std::string(63, 'b') + "g\n", 0600, false, "does not hold 64 hexadecimal digits"},
        {"empty", "", 0600, false, "does not hold 64 hexadecimal digits"},
    };
    int index = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string target = folder + "/key" + std::to_string(index++);
        korvo::test::WriteText(target, c.text);
        // Sets the mode explicitly, because the mode of a newly written file depends on the
        // process's umask.
        chmod(target.c_str(), c.mode);
        std::string path = target;
        if (c.link)
        {
            path = target + ".link";
            // The link points to a file that would pass by itself, with mode 0600 and a good key,
            // so the refusal comes from the link.
            ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0);
        }
        BYTE key[kKeyBytes];
        // Even with `make`, a file that is there is never replaced.
        const KeyRead read = Read(path, true, key);
        EXPECT_FALSE(read.ok);
        EXPECT_NE(read.log.find(c.logged), std::string::npos) << read.log;
        EXPECT_EQ(read.log.find(good), std::string::npos); // the key never reaches the log
        EXPECT_EQ(korvo::test::ReadText(target), c.text);
    }
}

TEST(NetworkKeyTest, ProofsDependOnKeyLabelAndNonceOrder)
{
    BYTE key[kKeyBytes];
    BYTE other[kKeyBytes];
    RandomBytes(key, sizeof key);
    RandomBytes(other, sizeof other);
    BYTE first[kNonceBytes];
    BYTE second[kNonceBytes];
    RandomBytes(first, sizeof first);
    RandomBytes(second, sizeof second);
    BYTE tag[kTagBytes];
    Tag(key, "KCOM client", first, second, tag);
    BYTE same[kTagBytes];
    Tag(key, "KCOM client", first, second, same);
    EXPECT_TRUE(SameTag(tag, same));
    // Each of the four tags changes one input of the first: the key, the layer in the label, the
    // side in the label, and the order of the nonces. A tag that ignored any of these would match
    // here.
    BYTE differs[4][kTagBytes];
    Tag(other, "KCOM client", first, second, differs[0]);
    Tag(key, "KDDE client", first, second, differs[1]);
    Tag(key, "KCOM server", first, second, differs[2]);
    Tag(key, "KCOM client", second, first, differs[3]);
    for (const auto& tagged : differs)
        EXPECT_FALSE(SameTag(tag, tagged));
}

namespace
{
// Creates the computer's key if needed and sets one text value in it. The length counts the
// closing zero, as REG_SZ data should.
void SetComputerValue(const char* computer, const char* name, const char* text)
{
    HKEY key = nullptr;
    const std::string path = std::string("SOFTWARE\\HALM\\Korvo\\Computers\\") + computer;
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                             nullptr),
              ERROR_SUCCESS);
    RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                  static_cast<DWORD>(std::strlen(text) + 1));
    RegCloseKey(key);
}
} // namespace

// Network DDE and network COM both reach a named computer where the installation's list of
// computers says, and by its own name otherwise.
TEST(NetworkKeyTest, ComputersAreReachedWhereTheInstallationMapsThem)
{
    ::setenv("KORVO_REGISTRY", korvo::test::NewTestFolder().c_str(), 1);
    SetComputerValue("KORVOPEER", "Address", "127.0.0.2");
    SetComputerValue("NOADDRESS", "Address", "");
    // This computer has a key but no Address, unlike NOADDRESS, whose Address is empty; both fall
    // back to the name.
    SetComputerValue("OTHERVALUE", "Comment", "no address here");
    // A value of the list's own key is never taken for a computer without a name.
    HKEY list = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\HALM\\Korvo\\Computers", 0, nullptr, 0,
                             KEY_ALL_ACCESS, nullptr, &list, nullptr),
              ERROR_SUCCESS);
    RegSetValueEx(list, "Address", 0, REG_SZ, reinterpret_cast<const BYTE*>("10.9.9.9"), 9);
    RegCloseKey(list);
    const struct
    {
        const char* computer;
        const char* reached;
    } cases[] = {
        {"KORVOPEER", "127.0.0.2"},         {"korvopeer", "127.0.0.2"}, // computer names ignore case
        {"UNMAPPED", "UNMAPPED"},           {"NOADDRESS", "NOADDRESS"},
        {"OTHERVALUE", "OTHERVALUE"},       {"", ""},
        {"KORVOPEER\\..", "KORVOPEER\\.."}, {"..\\Computers\\KORVOPEER", "..\\Computers\\KORVOPEER"},
    };
    // Names with a backslash must come back unchanged. Joined to the list's path,
    // \"..\\Computers\\KORVOPEER\" could lead back to the mapped key and wrongly give 127.0.0.2.
    for (const auto& c : cases)
        EXPECT_EQ(ComputerAddress(c.computer), c.reached) << "\"" << c.computer << "\"";

    DWORD port = 0;
    // False covers both a listed computer without the value and a computer with no key.
    EXPECT_FALSE(ComputerDword("KORVOPEER", "DdePort", port));
    EXPECT_FALSE(ComputerDword("UNMAPPED", "DdePort", port));
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\HALM\\Korvo\\Computers\\KORVOPEER", 0,
                           KEY_ALL_ACCESS, &key),
              ERROR_SUCCESS);
    const DWORD value = 7600;
    RegSetValueEx(key, "DdePort", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(key);
    // The same call failed before the value was written, so an earlier miss must not be
    // remembered.
    EXPECT_TRUE(ComputerDword("KORVOPEER", "DdePort", port));
    EXPECT_EQ(port, 7600u);
}

// The network key file as both network layers read it: made private when asked, refused when
// anyone else could read it, when it is a link or when it holds no key; and proofs that differ
// by label, so that one layer's proof is never another's.
#include "platform/base/NetworkKey.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <unistd.h>

using namespace korvo::network;

namespace
{
struct KeyRead
{
    bool ok = false;
    std::string log;
};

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
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(korvo::test::ReadText(path).size(), 65u);

    BYTE again[kKeyBytes];
    KeyRead read = Read(path, true, again);
    ASSERT_TRUE(read.ok);
    EXPECT_TRUE(read.log.empty()) << read.log; // made once only
    EXPECT_TRUE(SameTag(key, again));
}

TEST(NetworkKeyTest, KeysThatAreNotPrivateOrNotKeysAreRefused)
{
    const std::string folder = korvo::test::NewTestFolder();
    const std::string good(64, 'b');
    const struct
    {
        const char* what;
        std::string text;
        mode_t mode;
        bool link;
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
        chmod(target.c_str(), c.mode);
        std::string path = target;
        if (c.link)
        {
            path = target + ".link";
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
    BYTE differs[4][kTagBytes];
    Tag(other, "KCOM client", first, second, differs[0]);
    Tag(key, "KDDE client", first, second, differs[1]);
    Tag(key, "KCOM server", first, second, differs[2]);
    Tag(key, "KCOM client", second, first, differs[3]);
    for (const auto& tagged : differs)
        EXPECT_FALSE(SameTag(tag, tagged));
}

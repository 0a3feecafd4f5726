// The channel between starts of a program: one listener per name, messages handed over
// whole, cut at the limit, names that separate installations.
#include "platform/ui/InstanceChannel.h"

#include "platform/ui/MessageLoop.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace
{
// Delivers what waits until the handler has had `count` messages (each round takes what the
// toolkit has ready; nothing here waits for time).
void PumpUntil(const std::vector<std::string>& received, size_t count)
{
    // The bound on the rounds keeps a lost message from hanging the test. The function then
    // returns without a word, so callers must check what was received.
    for (int round = 0; round < 1000 && received.size() < count; ++round)
        AfxPumpWaitingMessages();
}

// Sender and listeners share one thread here, so messages are handed over when PumpUntil runs the
// loop. The vector is declared before the channels because their handlers write to it.
TEST(InstanceChannelTest, OneListenerPerNameGetsWhatLaterStartsSend)
{
    std::vector<std::string> received;
    CInstanceChannel first;
    ASSERT_TRUE(first.Listen("korvo-test", 64, [&](const CString& m) { received.push_back(m.GetString()); }));
    EXPECT_TRUE(first.IsListening());
    EXPECT_TRUE(CInstanceChannel::IsAnswering("korvo-test"));
    // The socket is the user's own.
    struct stat info
    {};
    ASSERT_EQ(::stat(first.GetPath().GetString(), &info), 0);
    // The mask 0077 picks the permission bits of the group and of others; none of them may be set.
    EXPECT_EQ(info.st_mode & 0077, 0u);

    CInstanceChannel second;
    // The handler of the refused listener would add "second" to the same vector, so the comparison
    // below would also reveal a message delivered to it.
    EXPECT_FALSE(second.Listen("korvo-test", 64, [&](const CString&) { received.push_back("second"); }));
    EXPECT_FALSE(second.IsListening());

    ASSERT_TRUE(CInstanceChannel::Send("korvo-test", "activate"));
    ASSERT_TRUE(CInstanceChannel::Send("korvo-test", "open\t/srv/plant/Plant.KPR"));
    PumpUntil(received, 2);
    // Two sends arrive as two messages in the order sent, and the tab inside the second one is
    // kept.
    EXPECT_EQ(received, (std::vector<std::string>{"activate", "open\t/srv/plant/Plant.KPR"}));

    first.Close();
    EXPECT_FALSE(CInstanceChannel::IsAnswering("korvo-test"));
    EXPECT_FALSE(CInstanceChannel::Send("korvo-test", "activate", 200));
    // The name is free again.
    EXPECT_TRUE(second.Listen("korvo-test", 64, [](const CString&) {}));
}

// With a limit of 8, a message of 8 bytes arrives whole and one of 5000 arrives as 9. The extra
// byte lets a receiver tell a cut message from one that just fits: a length above the limit means
// cut.
TEST(InstanceChannelTest, AMessageBeyondTheLimitArrivesCutOneByteLonger)
{
    std::vector<std::string> received;
    CInstanceChannel channel;
    ASSERT_TRUE(
        channel.Listen("korvo-limit", 8, [&](const CString& m) { received.push_back(m.GetString()); }));
    ASSERT_TRUE(CInstanceChannel::Send("korvo-limit", "12345678"));
    ASSERT_TRUE(CInstanceChannel::Send("korvo-limit", std::string(5000, 'x').c_str()));
    PumpUntil(received, 2);
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0], "12345678");
    EXPECT_EQ(received[1], std::string(9, 'x'));
}

TEST(InstanceChannelTest, ASocketLeftBehindIsTakenOver)
{
    // An ordinary file placed where the socket of this name would go stands for the remains;
    // nobody answers there, so Listen has to replace it.
    const std::string path = std::string(GetInstanceChannelFolder().GetString()) + "/korvo-stale";
    korvo::test::WriteText(path, "left by a crashed start");
    CInstanceChannel channel;
    EXPECT_TRUE(channel.Listen("korvo-stale", 64, [](const CString&) {}));
    EXPECT_TRUE(CInstanceChannel::IsAnswering("korvo-stale"));
}

TEST(InstanceChannelTest, BadNamesAreRefused)
{
    CInstanceChannel channel;
    // The name becomes the last part of a path in the channel folder. A slash or ".." would lead
    // out of that folder, and an empty name would leave only the folder itself, so both listening
    // and sending refuse them.
    for (const char* name : {"", "..", "a/b", "../korvo"})
    {
        SCOPED_TRACE(name);
        EXPECT_FALSE(channel.Listen(name, 64, [](const CString&) {}));
        EXPECT_FALSE(CInstanceChannel::Send(name, "activate", 200));
    }
}

TEST(InstanceChannelTest, WithoutARunTimeFolderTheChannelLivesInAPrivateFolderOfTheUser)
{
    // A short folder: a socket path has room for about 100 bytes.
    const std::string temporary = korvo::test::ProcessFolder() + "/t";
    // The parent folder is open to others on purpose, so the privacy checked below must come from
    // the folder made inside it.
    ASSERT_EQ(::mkdir(temporary.c_str(), 0755), 0);
    ::unsetenv("XDG_RUNTIME_DIR");
    ::setenv("TMPDIR", temporary.c_str(), 1);
    // The user's number is part of the name; for user 1000 the folder would be korvo-1000 inside
    // the temporary one.
    const std::string expected = temporary + "/korvo-" + std::to_string(::getuid());
    // Asking for the folder also creates it: the test itself makes only the parent, yet stat finds
    // it afterwards.
    EXPECT_EQ(std::string(GetInstanceChannelFolder().GetString()), expected);
    struct stat info
    {};
    ASSERT_EQ(::stat(expected.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    CInstanceChannel channel;
    EXPECT_TRUE(channel.Listen("korvo-tmp", 64, [](const CString&) {}));
    // Closed first, so that the refusal at the end is due to the folder and not to a channel that
    // is still listening.
    channel.Close();

    // A folder of that name that others may enter is not used.
    ASSERT_EQ(::chmod(expected.c_str(), 0755), 0);
    // An empty result means that there is no usable folder, and Listen then fails instead of going
    // elsewhere.
    EXPECT_TRUE(GetInstanceChannelFolder().IsEmpty());
    EXPECT_FALSE(channel.Listen("korvo-tmp", 64, [](const CString&) {}));
}

TEST(InstanceChannelTest, NamesSeparateInstallationsButNotSpellingsOfOne)
{
    const std::string folder = korvo::test::NewTestFolder();
    const std::string other = korvo::test::NewTestFolder();
    const std::string link = folder + "-link";
    ASSERT_EQ(::symlink(folder.c_str(), link.c_str()), 0);
    const CString name = MakeInstanceChannelName("korvo", folder.c_str());
    EXPECT_EQ(name.Left(6), CString("korvo-"));
    // Six characters for "korvo-" and sixteen that stand for the folder.
    EXPECT_EQ(name.GetLength(), 6 + 16);
    // A trailing slash, a "/./" and a symbolic link all lead to one folder and must give one name;
    // otherwise two starts of the same installation would miss each other.
    EXPECT_EQ(MakeInstanceChannelName("korvo", (folder + "/").c_str()), name);
    EXPECT_EQ(MakeInstanceChannelName("korvo", (folder + "/./").c_str()), name);
    EXPECT_EQ(MakeInstanceChannelName("korvo", link.c_str()), name);
    EXPECT_NE(MakeInstanceChannelName("korvo", other.c_str()), name);
    EXPECT_NE(MakeInstanceChannelName("korvorep", folder.c_str()), name);
}
} // namespace

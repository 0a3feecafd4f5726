// The user level and rights read from "korvo.cof": files of the current version written by the
// main program itself, hand-built files of versions 249 and 232 and without a header, a
// missing and a short file, and the levels without a record.
#include "korvorep/shell/KorvoCofRights.h"

#include "platform/base/Path.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace korvo::test;

namespace
{
using Bytes = std::vector<unsigned char>;

KorvoCofRights Read(const std::string& hostPath)
{
    return ReadKorvoCofRights(SystemPath(hostPath));
}

// The stored form of a block of records: each byte after the first is the sum of itself and
// the stored byte before it.
void RunningSum(Bytes& block)
{
    for (std::size_t i = 1; i < block.size(); ++i)
        block[i] = static_cast<unsigned char>(block[i] + block[i - 1]);
}

// A file of the older wide-level layout (233 to 249): names and passwords, the level, a word,
// and 18 records of 112 bytes whose first 80 bytes are 40 words of rights.
Bytes File249(WORD level, int rightLevel, int right)
{
    Bytes bytes = {'C', 'O', 'F', '2', '4', '9', 0};
    bytes.resize(bytes.size() + 256 + 608, 'x');
    bytes.push_back(static_cast<unsigned char>(level));
    bytes.push_back(static_cast<unsigned char>(level >> 8));
    bytes.push_back(0);
    bytes.push_back(0);
    Bytes block(18 * 112, 0);
    for (int r = 0; r < 18; ++r)
    {
        // Noise in the upper bits, which carry no right.
        for (int b = 0; b < 80; ++b)
            block[r * 112 + b] = 0x6A;
        // The names after the rights come through unchanged.
        block[r * 112 + 80] = 'N';
    }
    block[(rightLevel - 2) * 112 + 2 * right] |= 1;
    RunningSum(block);
    bytes.insert(bytes.end(), block.begin(), block.end());
    return bytes;
}

// Version 232 and below, or no header: the level after 128 bytes.
Bytes OldFile(bool header, WORD level)
{
    Bytes bytes;
    if (header)
        bytes = {'C', 'O', 'F', '2', '3', '2', 0};
    bytes.resize(bytes.size() + 128, 'y');
    bytes.push_back(static_cast<unsigned char>(level));
    bytes.push_back(static_cast<unsigned char>(level >> 8));
    bytes.resize(bytes.size() + 200, 0);
    return bytes;
}
} // namespace

TEST(KorvoCofRightsTest, FilesOfTheMainProgramsCurrentVersion)
{
    const std::string folder = KORVO_MAIN_FILES_DIR;
    const struct
    {
        const char* name;
        WORD level;
        bool interactive;
        bool window;
    } cases[] = {{"level0", 0, true, true},
                 {"level5-rights", 5, true, true},
                 {"level5-no-rights", 5, false, false},
                 {"level20", 20, false, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const KorvoCofRights rights = Read(folder + "/" + c.name + "/korvo.cof");
        EXPECT_TRUE(rights.read);
        EXPECT_EQ(rights.level, c.level);
        EXPECT_EQ(rights.HasRight(KorvoCofRights::kInteractiveRight), c.interactive);
        EXPECT_EQ(rights.HasRight(KorvoCofRights::kWindowRight), c.window);
    }
    // The main program's noise leaves the rights as 0 or 1.
    const KorvoCofRights withRights = Read(folder + "/level5-rights/korvo.cof");
    for (int r = 0; r < KorvoCofRights::kRecords; ++r)
    {
        EXPECT_EQ(withRights.rights[r][6], 1u);
        EXPECT_EQ(withRights.rights[r][3], 1u);
        EXPECT_EQ(withRights.rights[r][7], 0u);
    }
}

TEST(KorvoCofRightsTest, OlderLayoutsAndFilesThatCannotBeRead)
{
    const std::string folder = NewTestFolder();
    const Bytes whole = File249(5, 5, 6);
    const struct
    {
        const char* what;
        Bytes bytes;
        bool read;
        WORD level;
        bool interactive;
        bool window;
    } cases[] = {
        {"249, right 6 of level 5", File249(5, 5, 6), true, 5, true, false},
        {"249, right 6 of another level", File249(5, 4, 6), true, 5, false, false},
        {"249, right 25 of level 3", File249(3, 3, 25), true, 3, false, true},
        {"232", OldFile(true, 4), true, 4, false, true},
        {"232 at level 6, taken as 19", OldFile(true, 6), true, 19, false, false},
        {"no header", OldFile(false, 18), true, 18, false, true},
        {"no header at level 1", OldFile(false, 1), true, 1, true, true},
        {"cut short", Bytes(whole.begin(), whole.begin() + 900), false, 0xFFFF, false, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string path = folder + "/korvo.cof";
        WriteBytes(path, c.bytes);
        const KorvoCofRights rights = Read(path);
        EXPECT_EQ(rights.read, c.read);
        EXPECT_EQ(rights.level, c.level);
        EXPECT_EQ(rights.HasRight(KorvoCofRights::kInteractiveRight), c.interactive);
        EXPECT_EQ(rights.HasRight(KorvoCofRights::kWindowRight), c.window);
    }
    const KorvoCofRights missing = Read(folder + "/none.cof");
    EXPECT_FALSE(missing.read);
    EXPECT_EQ(missing.level, 0xFFFF);
    EXPECT_FALSE(missing.HasRight(KorvoCofRights::kInteractiveRight));
}

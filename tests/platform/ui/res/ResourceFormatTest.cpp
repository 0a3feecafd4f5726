// The resource file: its exact bytes, the checks that refuse damaged files, resource keys,
// and string blocks.
#include "platform/ui/res/ResourceFormat.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Checks the resource file at byte level, and resource keys and string blocks on their own. The
// entries here and the hand-built file image below describe the same content: the writer must turn
// the first into the second, and the reader must recover the index from the image. The damage
// cases overwrite or cut copies of that image, so their fixed offsets hold only while its layout
// stays the same.
std::vector<ResourceEntry> TwoEntries()
{
    return {
        ResourceEntry{ResourceKey::FromId(6), ResourceKey::FromId(1), 0x0409, {'a', 'b'}},
        ResourceEntry{ResourceKey::FromName("ANICURSOR"), ResourceKey::FromName("X"), 0, {1, 2, 3, 4, 5}},
    };
}

std::vector<BYTE> TwoEntriesFile()
{
    // Twelve-byte header: the magic, then version 1 and entry count 2, each in four bytes with the
    // low byte first.
    std::vector<BYTE> file = {'K', 'R', 'E', 'S', 1, 0, 0, 0, 2, 0, 0, 0};
    // 0xFF, 0xFF marks a numbered key and the 16-bit number follows; a named key starts with its
    // length instead. After type and name come the language, two zero bytes, the data offset 60
    // and the size 2.
    const std::vector<BYTE> first = {0xFF, 0xFF, 6,  0, 0xFF, 0xFF, 1, 0, 0x09, 0x04,
                                     0,    0,    60, 0, 0,    0,    2, 0, 0,    0};
    // Named entries vary in length: 2 + 9 bytes of type, 2 + 1 of name and 12 for the rest make
    // 26, so the index ends at 12 + 20 + 26 = 58.
    std::vector<BYTE> second = {9, 0};
    for (char c : std::string("ANICURSOR"))
        second.push_back(static_cast<BYTE>(c));
    for (BYTE b : std::vector<BYTE>{1, 0, 'X', 0, 0, 0, 0, 64, 0, 0, 0, 5, 0, 0, 0})
        second.push_back(static_cast<BYTE>(b));
    file.insert(file.end(), first.begin(), first.end());
    file.insert(file.end(), second.begin(), second.end());
    // Two zeros pad 58 to 60 and two more pad 62 to 64, so both data blocks start at a multiple of
    // four. The last block gets no padding, and the file ends at 69.
    for (BYTE b : std::vector<BYTE>{0, 0, 'a', 'b', 0, 0, 1, 2, 3, 4, 5})
        file.push_back(static_cast<BYTE>(b));
    return file;
}
} // namespace

TEST(ResourceFormatTest, FileHasTheDocumentedBytes)
{
    EXPECT_EQ(WriteResourceFile(TwoEntries()), TwoEntriesFile());
}

TEST(ResourceFormatTest, FileReadsBackItsIndex)
{
    const std::vector<BYTE> file = TwoEntriesFile();
    std::vector<ResourceIndexEntry> entries;
    CString error;
    ASSERT_TRUE(ReadResourceFile(file.data(), file.size(), entries, error)) << error.GetString();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_TRUE(entries[0].type.Matches(ResourceKey::FromId(6)));
    EXPECT_EQ(entries[0].language, 0x0409);
    EXPECT_EQ(entries[0].offset, 60u);
    EXPECT_EQ(entries[0].size, 2u);
    EXPECT_TRUE(entries[1].type.Matches(ResourceKey::FromName("anicursor")));
    EXPECT_EQ(entries[1].name.GetName(), "X");
    EXPECT_EQ(entries[1].offset, 64u);
    EXPECT_EQ(entries[1].size, 5u);

    // The vector still holds two entries from the read above, so the reader must also clear it.
    std::vector<BYTE> empty = WriteResourceFile({});
    EXPECT_TRUE(ReadResourceFile(empty.data(), empty.size(), entries, error));
    EXPECT_TRUE(entries.empty());
}

TEST(ResourceFormatTest, DamagedFilesAreRefused)
{
    const std::vector<BYTE> good = TwoEntriesFile();
    // The first entry starts at 12 and the second at 12 + 20. For example, 12 + 16 is the low byte
    // of the first size: 0x60 makes it 96, and 60 + 96 = 156 lies past the end at 69. The cut
    // cases rewrite the 'K' already at offset 0, so only the length changes.
    const struct
    {
        const char* what;
        std::size_t offset;
        BYTE value;
        std::size_t cutTo; // 0: whole
    } cases[] = {
        {"other magic", 0, 'X', 0},
        {"unknown format version", 4, 2, 0},
        {"more entries than fit", 8, 200, 0},
        {"data past the end", 12 + 12, 0xF0, 0},
        {"size past the end", 12 + 16, 0x60, 0},
        {"name length past the index", 12 + 20, 0xF0, 0},
        {"empty type name", 12 + 20, 0, 0},
        {"cut inside the header", 0, 'K', 10},
        {"cut inside the index", 0, 'K', 40},
        {"cut inside the data", 0, 'K', 66},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<BYTE> file = good;
        file[c.offset] = c.value;
        if (c.cutTo)
            file.resize(c.cutTo);
        std::vector<ResourceIndexEntry> entries;
        CString error;
        EXPECT_FALSE(ReadResourceFile(file.data(), file.size(), entries, error));
        EXPECT_FALSE(error.IsEmpty());
    }
}

TEST(ResourceFormatTest, KeysMatchNumbersExactlyAndNamesWithoutCase)
{
    EXPECT_TRUE(ResourceKey::FromId(3).Matches(ResourceKey::FromId(3)));
    EXPECT_FALSE(ResourceKey::FromId(3).Matches(ResourceKey::FromName("3")));
    EXPECT_TRUE(ResourceKey::FromName("KrizCursor").Matches(ResourceKey::FromName("KRIZCURSOR")));
    EXPECT_FALSE(ResourceKey::FromName("KrizCursor").Matches(ResourceKey::FromName("KrizCursor2")));
    // Only ASCII letters fold: other letters are compared as written.
    EXPECT_FALSE(ResourceKey::FromName("Příliš").Matches(ResourceKey::FromName("PŘÍLIŠ")));
    // Numbers sort before names, even the largest 16-bit one.
    EXPECT_TRUE(ResourceKey::FromId(65535) < ResourceKey::FromName("A"));
    // Ordering folds case as matching does: by raw ASCII, 'a' (97) would sort after 'A' (65) and
    // this would fail.
    EXPECT_TRUE(ResourceKey::FromName("abc") < ResourceKey::FromName("ABD"));
    EXPECT_EQ(ResourceKey::FromId(12).Describe(), "12");
    EXPECT_EQ(ResourceKey::FromName("X").Describe(), "\"X\"");
}

TEST(ResourceFormatTest, StringBlockHoldsSixteenStrings)
{
    std::vector<CString> strings(16);
    strings[0] = "zero";
    strings[15] = "fünfzehn";
    const std::vector<BYTE> block = EncodeStringBlock(strings);
    // Two bytes of length for each of the 16 slots, empty ones included, plus the text: "zero"
    // takes 4 bytes and "fünfzehn" 9, since ü needs two in UTF-8.
    EXPECT_EQ(block.size(), 2u * 16 + 4 + 9);
    CString text;
    EXPECT_TRUE(FindStringInBlock(block.data(), block.size(), 0, text));
    EXPECT_EQ(text, "zero");
    EXPECT_TRUE(FindStringInBlock(block.data(), block.size(), 15, text));
    EXPECT_EQ(text, "fünfzehn");
    // An empty slot counts as not found, just like index 16, which is out of range.
    EXPECT_FALSE(FindStringInBlock(block.data(), block.size(), 7, text));
    EXPECT_FALSE(FindStringInBlock(block.data(), block.size(), 16, text));
    // A block cut short never reads past its end.
    for (std::size_t size = 0; size < block.size(); ++size)
    {
        SCOPED_TRACE(size);
        // Even 44 of the 45 bytes are too few for slot 15.
        EXPECT_FALSE(FindStringInBlock(block.data(), size, 15, text));
    }
}

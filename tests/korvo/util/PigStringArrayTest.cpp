// Compact string lists: the block after each kind of change, the exact stored bytes of the
// plain, scrambled and wide forms, and damaged blocks that must end in an archive error.
#include "korvo/util/PigStringArray.h"

#include "platform/base/Clock.h"
#include "platform/base/MemFile.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
using Bytes = std::vector<BYTE>;

// Checks a string list that lives in a single byte block: a 16-bit count, the 16-bit total size,
// an offset and a length for each string, then the texts with their terminators, low bytes first.
// Changes to a list are compared with the block they must leave. Storing puts a length before the
// block, and a seed before that in the scrambled form; the tests compare these bytes exactly, and
// feed hand-written ones back through Load to cover wide and damaged data. The helpers here turn a
// list into stored bytes or texts and back.
Bytes Stored(const CPigStringArray& list, BOOL scrambled)
{
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        list.StoreTo(ar, scrambled);
        // The archive buffers what it is given, so the file holds every byte only after Close.
        ar.Close();
    }
    return Bytes(file.GetData(), file.GetData() + file.GetLength());
}

// Loads a list from raw bytes, so a test can hand in forms that storing would not produce. An
// archive exception passes through to the caller.
void Load(CPigStringArray& list, const Bytes& bytes, BOOL scrambled)
{
    CMemFile file;
    file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    // Writing left the position at the end, where a load would find no data.
    file.SeekToBegin();
    CArchive ar(&file, CArchive::load);
    list.LoadFrom(ar, scrambled);
}

std::vector<std::string> Texts(const CPigStringArray& list)
{
    std::vector<std::string> out;
    for (int i = 0; i < list.GetSize(); ++i)
        out.emplace_back(list.GetAt(i));
    return out;
}

// Builds the list in index order. An empty text beyond the end changes nothing, so empty strings
// come into being only when a later non-empty one grows the list: {"x", "", "", "y"} has one
// string until "y" makes it four. Empty texts at the end of the input are therefore lost.
CPigStringArray ListOf(const std::vector<std::string>& texts)
{
    CPigStringArray list;
    for (std::size_t i = 0; i < texts.size(); ++i)
        list.SetAtGrow(static_cast<int>(i), texts[i].c_str());
    return list;
}

// The packing rules of the block, checked independently of the code under test.
void ExpectPacked(const CPigStringArray& list)
{
    const Bytes& b = list.GetBlock();
    // A list without strings has no block at all, not a header with a zero count.
    if (b.empty())
        return;
    auto word = [&](std::size_t at) { return static_cast<unsigned>(b[at] | (b[at + 1] << 8)); };
    const unsigned n = word(0);
    // The first text follows the header of 4 bytes and 4 more per string. For {"a", "bb"} the
    // texts start at 12 and 14, and the block ends at 17.
    unsigned expected = 4 + 4 * n;
    for (unsigned i = 0; i < n; ++i)
    {
        EXPECT_EQ(word(4 + 4 * i), expected) << "offset of string " << i;
        // Steps over the text and its terminator, so expected is now the offset the next string
        // must have, or the total size after the last one.
        expected += word(6 + 4 * i) + 1;
        EXPECT_EQ(b[expected - 1], 0) << "terminator of string " << i;
    }
    EXPECT_EQ(word(2), expected);
    EXPECT_EQ(b.size(), expected);
}
} // namespace

TEST(PigStringArrayTest, SettingStringThreeOfAnEmptyListGivesTheTwentySevenByteBlock)
{
    CPigStringArray list;
    list.SetAtGrow(3, "abc");
    // Four strings give a header of 4 + 16 = 20 bytes. The three empty ones take a terminator each
    // at 20, 21 and 22, "abc" starts at 23, and its terminator at 26 completes the 27 bytes.
    const Bytes block = {4, 0, 27, 0, 20, 0, 0, 0, 21, 0,   0,   0,   22, 0,
                         0, 0, 23, 0, 3,  0, 0, 0, 0,  'a', 'b', 'c', 0};
    EXPECT_EQ(list.GetBlock(), block);
    EXPECT_EQ(Texts(list), (std::vector<std::string>{"", "", "", "abc"}));

    // The plain form is the block as it lies in memory behind its length as one word.
    Bytes stored = {27, 0};
    stored.insert(stored.end(), block.begin(), block.end());
    EXPECT_EQ(Stored(list, FALSE), stored);

    CPigStringArray loaded;
    Load(loaded, stored, FALSE);
    EXPECT_EQ(loaded.GetBlock(), block);
}

TEST(PigStringArrayTest, ChangesKeepThePackedLayout)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> start;
        int index;
        const char* text;
        std::vector<std::string> expected;
    };
    // Setting the last string to empty also removes the empties before it: clearing "y" in {"x",
    // "", "", "y"} leaves one string, not three. An empty string with a non-empty one behind it
    // has to stay, or the later indices would shift.
    const Case cases[] = {
        {"empty text beyond the end changes nothing", {"a", "b"}, 5, "", {"a", "b"}},
        {"empty last string cuts behind the last non-empty", {"x", "", "", "y"}, 3, "", {"x"}},
        {"empty last string of a list of empties frees it", {"", "", "z"}, 2, "", {}},
        {"same length overwrites in place", {"ab", "cd"}, 0, "xy", {"xy", "cd"}},
        {"longer text moves the strings behind", {"a", "bb", "c"}, 1, "bbbb", {"a", "bbbb", "c"}},
        {"shorter text moves them back", {"a", "bbbb", "c"}, 1, "b", {"a", "b", "c"}},
        {"empty middle string stays", {"a", "b", "c"}, 1, "", {"a", "", "c"}},
        {"growing by several", {"a"}, 3, "dd", {"a", "", "", "dd"}},
        {"UTF-8 counts bytes", {"a"}, 0, "\xC4\x8D\xC5\x99", {"\xC4\x8D\xC5\x99"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CPigStringArray list = ListOf(c.start);
        list.SetAtGrow(c.index, c.text);
        EXPECT_EQ(Texts(list), c.expected);
        ExpectPacked(list);
        // Tells a freed block from one that still has a header but no strings.
        EXPECT_EQ(list.GetBlock().empty(), c.expected.empty());
    }
}

TEST(PigStringArrayTest, LongerMiddleStringMovesTheNextOffsetAndTheSizeByTwo)
{
    // The header takes 16 bytes, so the texts start at 16, 20 and 23 and the size is 25. With
    // "bbbb" the third text starts at 25 and the size is 27. All these values are below 256, so
    // comparing the low bytes is enough.
    CPigStringArray list = ListOf({"aaa", "bb", "c"});
    const Bytes before = list.GetBlock();
    list.SetAtGrow(1, "bbbb");
    const Bytes& after = list.GetBlock();
    EXPECT_EQ(after[2], before[2] + 2);   // total size
    EXPECT_EQ(after[12], before[12] + 2); // offset of string 2
    EXPECT_EQ(after[4], before[4]);       // offset of string 0
}

TEST(PigStringArrayTest, SetSizeAddsAndDropsStrings)
{
    CPigStringArray list = ListOf({"one", "two", "three"});
    list.SetSize(5, 2);
    EXPECT_EQ(list.GetSize(), 5);
    EXPECT_EQ(Texts(list), (std::vector<std::string>{"one", "two", "three", "", ""}));
    // This comes to 42 bytes: a header of 24, 14 for the three old texts, and 4 for the two new
    // strings. That is 2 more than their terminators need, the amount passed as the second
    // argument.
    EXPECT_EQ(list.GetBlock().size(), 4u + 20 + 4 + 4 + 6 + 1 + 3);
    // Dropping strings also shortens the table in front of the texts, from 24 to 12 bytes, so the
    // offsets of the strings that stay must move down with it.
    list.SetSize(2, 7);
    EXPECT_EQ(Texts(list), (std::vector<std::string>{"one", "two"}));
    ExpectPacked(list);
    list.SetSize(0, 0);
    EXPECT_TRUE(list.GetBlock().empty());
}

TEST(PigStringArrayTest, OutOfRangeReadsGiveEmptyTextAndBadWritesAreRefused)
{
    CPigStringArray list = ListOf({"a"});
    // Reading outside the list gives an empty text on either side, whereas writing to a negative
    // index throws.
    EXPECT_STREQ(list.GetAt(-1), "");
    EXPECT_STREQ(list.GetAt(1), "");
    EXPECT_EQ(list.GetString(0), "a");
    EXPECT_THROW(list.SetAtGrow(-1, "x"), CNotSupportedException);

    // The 16-bit fields hold at most 65535 bytes: a text that would pass them is refused
    // and the list keeps what it had.
    const std::string big(65534 - 4 - 8 - 2 - 1, 'x'); // a block of 65534 bytes
    // The header takes 12 bytes, "a" with its terminator 2, and the long text 65519 + 1, together
    // 65534.
    list.SetAtGrow(1, big.c_str());
    EXPECT_EQ(list.GetBlock().size(), 65534u);
    // Two more characters would make 65536, one past what the size field can hold. The new string
    // in the next line would need 7 bytes, 4 of them for its table entry.
    EXPECT_THROW(list.SetAtGrow(1, (big + "yy").c_str()), CNotSupportedException);
    EXPECT_THROW(list.SetAtGrow(2, "zz"), CNotSupportedException);
    EXPECT_EQ(Texts(list), (std::vector<std::string>{"a", big}));
    // One more character gives exactly 65535, so the limit itself is still allowed.
    list.SetAtGrow(1, (big + "y").c_str());
    EXPECT_EQ(list.GetBlock().size(), 65535u);
}

TEST(PigStringArrayTest, EmptyListsStoreAsOneWord)
{
    ManualClock clock(0, 65522); // seed 65522 % 65521 = 1
    SetClock(&clock);
    CPigStringArray list;
    EXPECT_EQ(Stored(list, FALSE), (Bytes{0, 0}));
    // The scrambled form has the seed word in front of the length word, even when there is nothing
    // to scramble.
    EXPECT_EQ(Stored(list, TRUE), (Bytes{1, 0, 0, 0}));
    // The clock is a local object, so the global pointer must be cleared before the test ends.
    SetClock(nullptr);

    // Loading starts from a list that has a string, which shows that an empty form replaces the
    // old contents.
    CPigStringArray loaded = ListOf({"x"});
    Load(loaded, {0, 0}, FALSE);
    EXPECT_EQ(loaded.GetSize(), 0);
    loaded = ListOf({"x"});
    Load(loaded, {7, 0, 0, 0}, TRUE);
    EXPECT_EQ(loaded.GetSize(), 0);
}

TEST(PigStringArrayTest, LengthWordEscapesToThirtyTwoBitsAtTheThreshold)
{
    // The two sizes lie on either side of 0x7FF0, which is 32752: the smaller is still written as
    // one word, the larger takes the long form.
    for (unsigned size : {32751u, 32752u})
    {
        SCOPED_TRACE(size);
        CPigStringArray list;
        // The one string is surrounded by 4 bytes of header, 4 of table and a terminator, so its
        // length is the wanted size less 9.
        list.SetAtGrow(0, std::string(size - 4 - 4 - 1, 'q').c_str());
        ASSERT_EQ(list.GetBlock().size(), size);
        const Bytes stored = Stored(list, FALSE);
        if (size < 0x7FF0)
        {
            ASSERT_EQ(stored.size(), 2 + size);
            EXPECT_EQ(stored[0] | (stored[1] << 8), static_cast<int>(size));
        }
        else
        {
            ASSERT_EQ(stored.size(), 6 + size);
            // The word 0xFFFF announces a 32-bit length, low byte first: 32752 gives F0 7F 00 00.
            // The block then starts at byte 6 instead of byte 2.
            EXPECT_EQ(Bytes(stored.begin(), stored.begin() + 6),
                      (Bytes{0xFF, 0xFF, BYTE(size & 0xFF), BYTE(size >> 8), 0, 0}));
        }
        CPigStringArray loaded;
        Load(loaded, stored, FALSE);
        EXPECT_EQ(loaded.GetBlock(), list.GetBlock());
    }
}

TEST(PigStringArrayTest, ScrambledFormUsesTheRuntimeSequenceOfTheStoredSeed)
{
    // Seed 1 draws 41, 18467, 6334, 26500, 19169, ...: the bytes are combined with 0, 144,
    // 49, 207, 149, ...
    Bytes bytes = {0, 0, 0, 0, 0};
    // Zero bytes come out as the key sequence itself. Each key is the draw divided by 128, rounded
    // down: 18467 gives 144 and 6334 gives 49.
    ScrambleBytes(bytes.data(), 5, 1);
    EXPECT_EQ(bytes, (Bytes{0, 144, 49, 207, 149}));
    // The same seed a second time restores the bytes, so one function serves both storing and
    // loading.
    ScrambleBytes(bytes.data(), 5, 1);
    EXPECT_EQ(bytes, (Bytes{0, 0, 0, 0, 0}));

    // The tick 65522 leaves 1 modulo 65521, the seed that the expected bytes use.
    ManualClock clock(0, 65521 + 1);
    SetClock(&clock);
    const CPigStringArray list = ListOf({"ab"});
    const Bytes plain = list.GetBlock(); // 01 00 0B 00 08 00 02 00 'a' 'b' 00
    // Seed and length stay readable in front of the block; a load needs them before it can undo
    // the rest.
    Bytes expected = {1, 0, 11, 0};
    Bytes scrambled = plain;
    ScrambleBytes(scrambled.data(), static_cast<unsigned>(scrambled.size()), 1);
    expected.insert(expected.end(), scrambled.begin(), scrambled.end());
    EXPECT_EQ(Stored(list, TRUE), expected);
    EXPECT_EQ(list.GetBlock(), plain); // the list itself is left as it was

    // Another tick, another seed: different bytes, the same list.
    clock.Advance(1);
    // The tick is now 65523 and the seed 2.
    const Bytes second = Stored(list, TRUE);
    SetClock(nullptr);
    EXPECT_NE(second, expected);
    // Both forms load after the manual clock is gone, since the seed is taken from the stored
    // bytes and not from the time.
    for (const Bytes& form : {expected, second})
    {
        CPigStringArray loaded;
        Load(loaded, form, TRUE);
        EXPECT_EQ(loaded.GetBlock(), plain);
    }
}

TEST(PigStringArrayTest, WideBlocksAreConvertedWithMeasuredLengths)
{
    // Word 0x8003: three 16-bit units, a block with no strings.
    CPigStringArray list = ListOf({"old"});
    // The top bit of the length word marks a wide block, and the other bits count 16-bit units,
    // not bytes. Three units are therefore six bytes.
    Load(list, {0x03, 0x80, 0, 0, 3, 0, 0, 0}, FALSE);
    EXPECT_EQ(list.GetSize(), 0);
    EXPECT_TRUE(list.GetBlock().empty());

    // "ab" and U+010D (two bytes in UTF-8): 6 header units, 3 + 2 text units.
    const Bytes wide = {0x0B, 0x80, 2,   0, 11,  0, 6, 0, 2,    0,    9, 0,
                        1,    0,    'a', 0, 'b', 0, 0, 0, 0x0D, 0x01, 0, 0};
    Load(list, wide, FALSE);
    // Offsets and lengths in the wide block count units: "ab" at 6 with length 2, the other text
    // at 9 with length 1.
    EXPECT_EQ(Texts(list), (std::vector<std::string>{"ab", "\xC4\x8D"}));
    // The second length grows from 1 unit to 2 bytes, so the lengths cannot be copied and the
    // offsets must be worked out again: the header takes 12 bytes, the texts start at 12 and 15,
    // and the block ends at 18.
    EXPECT_EQ(list.GetBlock(), (Bytes{2, 0, 18, 0, 12, 0, 2, 0, 15, 0, 2, 0, 'a', 'b', 0, 0xC4, 0x8D, 0}));

    // The 32-bit length with its wide flag, scrambled.
    Bytes scrambled(wide.begin() + 2, wide.end());
    // Only the block is scrambled; its own length word was left off above because the form below
    // has a different one.
    ScrambleBytes(scrambled.data(), static_cast<unsigned>(scrambled.size()), 77);
    // Seed 77, the escape 0xFFFF, then 0x8000000B: in the long form the wide flag is the top bit
    // of the 32-bit value, and 11 units remain.
    Bytes form = {77, 0, 0xFF, 0xFF, 11, 0, 0, 0x80};
    form.insert(form.end(), scrambled.begin(), scrambled.end());
    CPigStringArray again;
    Load(again, form, TRUE);
    EXPECT_EQ(again.GetBlock(), list.GetBlock());
}

TEST(PigStringArrayTest, DamagedBlocksEndInAnArchiveErrorAndAnEmptyList)
{
    struct Case
    {
        const char* name;
        Bytes bytes;
        int cause;
    };
    // Each row breaks one rule of the form. A length of 32 with four bytes behind it simply runs
    // out of data, hence endOfFile; the huge lengths and the inconsistent blocks are refused as
    // generic. In the row "offset not packed" the single string should start at 8, right behind
    // the header, but claims 9.
    const Case cases[] = {
        {"length beyond the data", {0x20, 0x00, 1, 0, 0x20, 0}, CArchiveException::endOfFile},
        {"huge 32-bit length", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}, CArchiveException::generic},
        {"huge wide 32-bit length", {0xFF, 0xFF, 0x00, 0x00, 0x01, 0x80}, CArchiveException::generic},
        {"total size disagrees", {6, 0, 0, 0, 9, 0, 0, 0}, CArchiveException::generic},
        {"count larger than the block", {8, 0, 9, 0, 8, 0, 8, 0, 0, 0}, CArchiveException::generic},
        {"offset points past the end", {9, 0, 1, 0, 9, 0, 0x40, 0, 0, 0, 0}, CArchiveException::generic},
        {"offset not packed", {10, 0, 1, 0, 10, 0, 9, 0, 0, 0, 0, 0}, CArchiveException::generic},
        {"length past the end", {9, 0, 1, 0, 9, 0, 8, 0, 5, 0, 0}, CArchiveException::generic},
        {"missing terminator", {10, 0, 1, 0, 10, 0, 8, 0, 1, 0, 'a', 'b'}, CArchiveException::generic},
        {"bytes after the last string",
         {11, 0, 1, 0, 11, 0, 8, 0, 1, 0, 'a', 0, 0},
         CArchiveException::generic},
        {"block shorter than its header", {2, 0, 0, 0}, CArchiveException::generic},
        {"wide block, text past the end",
         {0x05, 0x80, 1, 0, 5, 0, 4, 0, 9, 0, 0, 0},
         CArchiveException::generic},
        {"wide block, offset in the header",
         {0x05, 0x80, 1, 0, 5, 0, 1, 0, 0, 0, 0, 0},
         CArchiveException::generic},
        {"wide block, total disagrees", {0x03, 0x80, 0, 0, 7, 0, 0, 0}, CArchiveException::generic},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The list holds a string beforehand, so finding it empty afterwards shows that the failed
        // load dropped the old contents as well.
        CPigStringArray list = ListOf({"kept?"});
        // A try block instead of EXPECT_THROW, because the cause inside the exception has to be
        // compared too.
        try
        {
            Load(list, c.bytes, FALSE);
            ADD_FAILURE() << "no exception";
        }
        catch (const CArchiveException& e)
        {
            EXPECT_EQ(e.m_cause, c.cause);
        }
        EXPECT_EQ(list.GetSize(), 0);
        EXPECT_TRUE(list.GetBlock().empty());
    }
}

TEST(PigStringArrayTest, ObjectsRoundTripThroughTheArchiveByClassName)
{
    CPigStringArray plain = ListOf({"name", "", "unit"});
    CEncriptPigStringArray secret;
    secret.SetAtGrow(0, "hidden");

    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        // The casts select the archive's operator for objects, which writes the class along with
        // the data, so the load can create the right type by itself.
        ar << static_cast<CObject*>(&plain) << static_cast<CObject*>(&secret);
        ar.Close();
    }
    file.SeekToBegin();
    CArchive ar(&file, CArchive::load);
    CObject* first = nullptr;
    CObject* second = nullptr;
    ar >> first >> second;
    // The archive creates the loaded objects on the heap and leaves them to the caller; the owners
    // free them even if an ASSERT below ends the test.
    std::unique_ptr<CObject> own1(first), own2(second);
    ASSERT_TRUE(first->IsKindOf(RUNTIME_CLASS(CPigStringArray)));
    EXPECT_EQ(Texts(*static_cast<CPigStringArray*>(first)), (std::vector<std::string>{"name", "", "unit"}));
    ASSERT_EQ(second->GetRuntimeClass(), RUNTIME_CLASS(CEncriptPigStringArray));
    // The scrambled list is not a kind of the plain one at run time, so code that looks for
    // CPigStringArray with IsKindOf does not find it.
    EXPECT_FALSE(second->IsKindOf(RUNTIME_CLASS(CPigStringArray)));
    EXPECT_STREQ(static_cast<CEncriptPigStringArray*>(second)->GetAt(0), "hidden");
    // The scrambled form does not show the text.
    const std::string bytes(reinterpret_cast<const char*>(file.GetData()),
                            static_cast<std::size_t>(file.GetLength()));
    EXPECT_EQ(bytes.find("hidden"), std::string::npos);
    // Counterpart of the check above: text of the plain list is found by the same search, so the
    // missing "hidden" is due to scrambling.
    EXPECT_NE(bytes.find("unit"), std::string::npos);
}

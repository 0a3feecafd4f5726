// The array collections: exact archive forms, damaged counts, growth of the allocation,
// checked indexes, insertion and removal, and the typed-pointer array.
#include "platform/base/Array.h"
#include "platform/base/MemFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <vector>

namespace array_test
{
// Checks the array collections against archive bytes written out by hand and by direct calls on
// the arrays. Stored runs a callback on a storing archive and returns the bytes, Load runs one on
// a loading archive, and CauseOfLoad turns an archive exception into a number a test can compare.
// ExpectForm joins the first two into a round trip. The object arrays hold plain pointers and do
// not delete them, so a test that loads objects takes ownership of them afterwards. The set of
// live CArrayStranger objects outlasts a single test, so an object left in it has to be deleted by
// the test that caused it.
class CArrayItem : public CObject
{
    DECLARE_SERIAL(CArrayItem)
public:
    CArrayItem() = default;
    explicit CArrayItem(WORD id) : m_id(id) {}
    WORD m_id = 0;
    // Moves the two bytes of m_id and nothing else; the class record in front comes from the
    // archive when the object goes through operator<<. Both branches must move the same width, or
    // whatever follows is read from the wrong place.
    void Serialize(CArchive& ar) override
    {
        if (ar.IsStoring())
            ar << m_id;
        else
            ar >> m_id;
    }
};
// The 0 is the schema number, seen as the two zero bytes after 0xFF 0xFF in the expected class
// records. Registration under the class name is what lets a load build the object from the name in
// the data.
IMPLEMENT_SERIAL(CArrayItem, CObject, 0)

// A serialisable class that is not a CArrayItem; it keeps track of its live objects so that
// a test can free one that a refused load left behind.
class CArrayStranger : public CObject
{
    DECLARE_SERIAL(CArrayStranger)
public:
    // A function-local static is built on first use, so the set exists before the first
    // constructor inserts into it, whatever the order of static initialisation.
    static std::set<CArrayStranger*>& Live()
    {
        static std::set<CArrayStranger*> live;
        return live;
    }
    CArrayStranger() { Live().insert(this); }
    ~CArrayStranger() override { Live().erase(this); }
};
// There is no Serialize override, so an archived object of this class is its class record with no
// data behind it.
IMPLEMENT_SERIAL(CArrayStranger, CObject, 0)
} // namespace array_test

using namespace array_test;

namespace
{
// Returns a copy, which stays valid after the file is destroyed; Stored depends on that.
std::vector<BYTE> Bytes(CMemFile& file)
{
    return std::vector<BYTE>(file.GetData(), file.GetData() + file.GetLength());
}

// Takes ints so that byte lists need no casts. A value above 255 would keep only its low eight
// bits.
void Append(std::vector<BYTE>& out, std::initializer_list<int> bytes)
{
    for (int b : bytes)
        out.push_back(static_cast<BYTE>(b));
}

// Leaves out the terminating zero, since the archive writes a class name as a length followed by
// its characters.
void AppendText(std::vector<BYTE>& out, const char* text)
{
    out.insert(out.end(), text, text + std::strlen(text));
}

std::vector<BYTE> Stored(const std::function<void(CArchive&)>& fn)
{
    CMemFile file;
    CArchive ar(&file, CArchive::store);
    fn(ar);
    // Closing flushes the archive's buffer into the file; bytes read before this could lack the
    // end of the data.
    ar.Close();
    return Bytes(file);
}

// A file whose length cannot be asked, like a pipe: the archive cannot check counts
// against the data that is left.
class CStreamFile : public CMemFile
{
public:
    ULONGLONG GetLength() const override { throw CFileException(CFileException::generic); }
};

std::unique_ptr<CMemFile> FileOf(const std::vector<BYTE>& bytes, bool stream = false)
{
    std::unique_ptr<CMemFile> file = stream ? std::make_unique<CStreamFile>() : std::make_unique<CMemFile>();
    // An empty vector may return a null data pointer, so an empty file is left unwritten.
    if (!bytes.empty())
        file->Write(bytes.data(), static_cast<UINT>(bytes.size()));
    // Writing leaves the position at the end, where a load would meet the end of the file at once.
    file->SeekToBegin();
    return file;
}

void Load(const std::vector<BYTE>& bytes, const std::function<void(CArchive&)>& fn, bool stream = false)
{
    // The file is declared before the archive and so is destroyed after it, also when fn throws.
    auto file = FileOf(bytes, stream);
    CArchive ar(file.get(), CArchive::load);
    fn(ar);
}

// Gives the m_cause of a CArchiveException, or -1 when the load ends normally. An exception of
// another type passes through to the caller, so a test expecting a cause fails if the array throws
// something else.
int CauseOfLoad(const std::vector<BYTE>& bytes, const std::function<void(CArchive&)>& fn, bool stream = false)
{
    try
    {
        Load(bytes, fn, stream);
    }
    catch (const CArchiveException& e)
    {
        return e.m_cause;
    }
    return -1;
}

template <class A> auto Contents(const A& array)
{
    // GetAt may return a reference or a const value, neither of which a vector can hold, so both
    // are stripped from the element type. The decltype operand is not evaluated, which makes this
    // work for an empty array too.
    std::vector<std::remove_cvref_t<decltype(array.GetAt(0))>> out;
    for (int i = 0; i < array.GetSize(); ++i)
        out.push_back(array.GetAt(i));
    return out;
}

// Stores the array through its own Serialize, compares the bytes, and reads them back.
template <class A> void ExpectForm(A& original, const std::vector<BYTE>& expected)
{
    // Serialize is called directly, so the bytes begin with the count. A class record comes first
    // only when a pointer to the array goes through operator<<.
    const auto bytes = Stored([&](CArchive& ar) { original.Serialize(ar); });
    EXPECT_EQ(bytes, expected);
    A back;
    Load(bytes, [&](CArchive& ar) { back.Serialize(ar); });
    EXPECT_EQ(Contents(back), Contents(original));
}
} // namespace

TEST(ArrayTest, FixedTypeArraysHaveTheClassLibraryForms)
{
    {
        SCOPED_TRACE("bytes: count, then the raw bytes");
        CByteArray a;
        a.Add(0x01);
        a.Add(0xFF);
        a.Add(0x80);
        // The count is a little-endian word, so three elements give 0x03, 0x00.
        ExpectForm(a, {0x03, 0x00, 0x01, 0xFF, 0x80});
    }
    {
        SCOPED_TRACE("words: count, then each word little-endian");
        CWordArray a;
        a.Add(0x1234);
        a.Add(0xFFFF);
        ExpectForm(a, {0x02, 0x00, 0x34, 0x12, 0xFF, 0xFF});
    }
    {
        SCOPED_TRACE("double words");
        CDWordArray a;
        a.Add(0x01020304);
        a.Add(0xFFFFFFFF);
        ExpectForm(a, {0x02, 0x00, 0x04, 0x03, 0x02, 0x01, 0xFF, 0xFF, 0xFF, 0xFF});
    }
    {
        SCOPED_TRACE("strings: count, then each archived string");
        CStringArray a;
        a.Add("");
        a.Add("\xC3\x84");
        a.Add("abc");
        // Each string here has a one-byte length that counts bytes, not characters: the two bytes
        // C3 84 are stored with length 2, and the empty string is the single byte 0x00.
        ExpectForm(a, {0x03, 0x00, 0x00, 0x02, 0xC3, 0x84, 0x03, 'a', 'b', 'c'});
    }
    {
        SCOPED_TRACE("empty");
        CStringArray a;
        ExpectForm(a, {0x00, 0x00});
    }
    {
        SCOPED_TRACE("template of floats: each element in its own width");
        CArray<float, float> a;
        a.Add(1.5f);
        a.Add(-10.0f);
        // 1.5f has the bit pattern 0x3FC00000 and -10.0f has 0xC1200000; both are written low byte
        // first.
        ExpectForm(a, {0x02, 0x00, 0x00, 0x00, 0xC0, 0x3F, 0x00, 0x00, 0x20, 0xC1});
    }
}

TEST(ArrayTest, ObjectArrayStoredAsAnObject)
{
    // An object array written as an archived object: its class record, then its own form
    // with each element as an object, a null and a back-reference among them.
    CArrayItem first(7), second(8);
    CObArray array;
    array.Add(&first);
    array.Add(nullptr);
    array.Add(&second);
    array.Add(&first);
    // Storing through the pointer makes the array itself an archived object. Classes and objects
    // share one numbering in order of appearance, from 1, which gives the numbers noted beside the
    // expected bytes below.
    const auto bytes = Stored([&](CArchive& ar) { ar << &array; });

    std::vector<BYTE> expected;
    // 0xFFFF announces a class not seen before; then come the schema 0 and the name length 8 as
    // words, and the name itself.
    Append(expected, {0xFF, 0xFF, 0x00, 0x00, 0x08, 0x00});
    AppendText(expected, "CObArray"); // class 1, object 2
    Append(expected, {0x04, 0x00});   // count
    Append(expected, {0xFF, 0xFF, 0x00, 0x00, 0x0A, 0x00});
    AppendText(expected, "CArrayItem");         // class 3, object 4
    Append(expected, {0x07, 0x00});             //
    Append(expected, {0x00, 0x00});             // null
    // A class already seen is written as its number with the top bit set: 0x8000 | 3 is 0x8003.
    // The id 8 follows with no name. A back-reference has no top bit, so object 4 is plain 0x0004.
    Append(expected, {0x03, 0x80, 0x08, 0x00}); // known class 3, object 5
    Append(expected, {0x04, 0x00});             // back-reference to object 4
    EXPECT_EQ(bytes, expected);

    CObject* loaded = nullptr;
    Load(bytes, [&](CArchive& ar) { ar >> loaded; });
    std::unique_ptr<CObject> owner(loaded);
    // The cast gives null both for a null object and for one of another class, so the assertion
    // below covers both.
    auto* back = dynamic_cast<CObArray*>(loaded);
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->GetSize(), 4);
    // Elements 0 and 3 are the same object, so only 0 and 2 get an owner; a third owner on element
    // 3 would free the first object twice.
    std::unique_ptr<CObject> a(back->GetAt(0)), b(back->GetAt(2));
    EXPECT_EQ(static_cast<CArrayItem*>(back->GetAt(0))->m_id, 7);
    EXPECT_EQ(back->GetAt(1), nullptr);
    EXPECT_EQ(static_cast<CArrayItem*>(back->GetAt(2))->m_id, 8);
    EXPECT_EQ(back->GetAt(3), back->GetAt(0));
}

// 0xFFFF in the count word is the escape for a 32-bit count that follows. 0xFFFE is therefore the
// largest count held in two bytes, and 0xFFFF already needs six.
TEST(ArrayTest, LargeCountsUseTheEscape)
{
    const struct
    {
        int size;
        std::vector<BYTE> prefix;
    } cases[] = {
        {0xFFFE, {0xFE, 0xFF}},
        {0xFFFF, {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.size);
        CByteArray a;
        a.SetSize(c.size);
        // SetSize fills with zeros, so a nonzero last byte shows that the load reached the very
        // end of the data.
        a[c.size - 1] = 0x5A;
        const auto bytes = Stored([&](CArchive& ar) { a.Serialize(ar); });
        ASSERT_EQ(bytes.size(), c.prefix.size() + static_cast<std::size_t>(c.size));
        EXPECT_EQ(std::vector<BYTE>(bytes.begin(), bytes.begin() + static_cast<long>(c.prefix.size())),
                  c.prefix);
        CByteArray back;
        Load(bytes, [&](CArchive& ar) { back.Serialize(ar); });
        ASSERT_EQ(back.GetSize(), c.size);
        EXPECT_EQ(back[c.size - 1], 0x5A);
    }
}

TEST(ArrayTest, DamagedCountsEndInEndOfFileWithoutAHugeAllocation)
{
    // Each array starts with one element, which a refused count leaves in place.
    // Zero bytes after the count read as valid elements of every kind (null, empty, 0).
    const std::vector<BYTE> hugeCount = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0x00, 0x00, 0x00, 0x00};
    // The count here is 0xFFFFFFFF, which no int can hold; in hugeCount it is 0x7FFFFFFF, the
    // largest int.
    const std::vector<BYTE> beyondInt = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00};
    const struct
    {
        const char* name;
        // Fills size and allocated only when Serialize throws, because the array is gone once the
        // exception has left the function.
        std::function<void(CArchive&, int& size, int& allocated)> load;
        // For words, for example, the count is 2, the first word is 1 and one byte of the second
        // is present; for strings a length of 5 is followed by a single character.
        std::vector<BYTE> truncated; // a count that fits the data, data that ends early
    } kinds[] = {
        {"objects",
         [](CArchive& ar, int& size, int& allocated) {
             CObArray a;
             a.Add(nullptr);
             try
             {
                 a.Serialize(ar);
             }
             catch (...)
             {
                 size = a.GetSize();
                 allocated = a.GetAllocatedSize();
                 // A bare throw passes on the original exception with its type, which CauseOfLoad
                 // needs to read the cause.
                 throw;
             }
         },
         {0x02, 0x00, 0x00, 0x00, 0xFF}},
        {"strings",
         [](CArchive& ar, int& size, int& allocated) {
             CStringArray a;
             a.Add("x");
             try
             {
                 a.Serialize(ar);
             }
             catch (...)
             {
                 size = a.GetSize();
                 allocated = a.GetAllocatedSize();
                 throw;
             }
         },
         {0x02, 0x00, 0x05, 'a'}},
        {"bytes",
         [](CArchive& ar, int& size, int& allocated) {
             CByteArray a;
             a.Add(1);
             try
             {
                 a.Serialize(ar);
             }
             catch (...)
             {
                 size = a.GetSize();
                 allocated = a.GetAllocatedSize();
                 throw;
             }
         },
         {0x03, 0x00, 0x01, 0x02}},
        {"words",
         [](CArchive& ar, int& size, int& allocated) {
             CWordArray a;
             a.Add(1);
             try
             {
                 a.Serialize(ar);
             }
             catch (...)
             {
                 size = a.GetSize();
                 allocated = a.GetAllocatedSize();
                 throw;
             }
         },
         {0x02, 0x00, 0x01, 0x00, 0x02}},
        {"double words",
         [](CArchive& ar, int& size, int& allocated) {
             CDWordArray a;
             a.Add(1);
             try
             {
                 a.Serialize(ar);
             }
             catch (...)
             {
                 size = a.GetSize();
                 allocated = a.GetAllocatedSize();
                 throw;
             }
         },
         {0x02, 0x00, 0x01, 0x00, 0x00, 0x00, 0x02}},
    };
    for (const auto& kind : kinds)
    {
        SCOPED_TRACE(kind.name);
        // Neither number can be -1 after a recorded failure, so the checks below also catch a load
        // that did not throw.
        int size = -1, allocated = -1;
        // Adapts the three-argument load to the callback that Load expects; the results come back
        // through the captured references.
        auto run = [&](CArchive& ar) { kind.load(ar, size, allocated); };

        // A count beyond the data is refused before anything is allocated.
        EXPECT_EQ(CauseOfLoad(hugeCount, run), CArchiveException::endOfFile);
        EXPECT_EQ(size, 1);
        EXPECT_EQ(allocated, 1);

        // Data that ends inside the elements.
        EXPECT_EQ(CauseOfLoad(kind.truncated, run), CArchiveException::endOfFile);

        // On data of unknown length the array grows in steps as elements arrive, so a
        // damaged count runs out of data long before it could exhaust memory.
        size = allocated = -1;
        EXPECT_EQ(CauseOfLoad(hugeCount, run, true), CArchiveException::endOfFile);
        // The bound is 65536 elements, against the 2147483647 that the count claims.
        EXPECT_LE(allocated, 64 * 1024);
        // Read as an int this count would be -1, and a negative size raises
        // CNotSupportedException, which CauseOfLoad does not catch. Expecting endOfFile therefore
        // also checks that the count is not taken as negative.
        EXPECT_EQ(CauseOfLoad(beyondInt, run, true), CArchiveException::endOfFile);
    }
}

TEST(ArrayTest, LoadingReplacesTheContents)
{
    CStringArray strings;
    strings.Add("old 1");
    strings.Add("old 2");
    strings.Add("old 3");
    // One string of length 3. All three old elements must go, not just the one that the new
    // element overwrites.
    Load({0x01, 0x00, 0x03, 'n', 'e', 'w'}, [&](CArchive& ar) { strings.Serialize(ar); });
    EXPECT_EQ(Contents(strings), std::vector<CString>{"new"});

    // The objects an object array pointed to are not deleted by a load: their owner does that.
    CArrayItem kept(1);
    // The object lives on the stack and is in the array twice, so a load that deleted old elements
    // would free memory that never came from the heap.
    CObArray objects;
    objects.Add(&kept);
    objects.Add(&kept);
    Load({0x01, 0x00, 0x00, 0x00}, [&](CArchive& ar) { objects.Serialize(ar); });
    ASSERT_EQ(objects.GetSize(), 1);
    EXPECT_EQ(objects[0], nullptr);
    EXPECT_EQ(kept.m_id, 1);
}

// The rows run in order on one array, so each starts from the state the previous one left. When
// the block is too small, it grows by the step, or straight to the requested size if that is
// larger. The heuristic step is an eighth of the old size, kept between 4 and 1024.
TEST(ArrayTest, SetSizeGrowsByTheStepOrTheHeuristic)
{
    CWordArray a;
    const struct
    {
        const char* step;
        std::function<void()> op;
        int size;
        int allocated;
    } steps[] = {
        {"first allocation is exact", [&] { a.SetSize(3); }, 3, 3},
        {"step max(4, 3/8) = 4", [&] { a.Add(1); }, 4, 7},
        {"step max(4, 4/8) = 4", [&] { a.SetSize(8); }, 8, 11},
        {"beyond one step: exact", [&] { a.SetSize(40); }, 40, 40},
        {"step max(4, 40/8) = 5", [&] { a.SetSize(41); }, 41, 45},
        {"step from the size before growing: 41/8 = 5", [&] { a.SetSize(48); }, 48, 50},
        {"shrinking keeps the block", [&] { a.SetSize(10); }, 10, 50},
        {"FreeExtra trims", [&] { a.FreeExtra(); }, 10, 10},
        {"a given step", [&] { a.SetSize(11, 100); }, 11, 110},
        {"-1 keeps the step", [&] { a.SetSize(111); }, 111, 210},
        {"size 0 frees", [&] { a.SetSize(0); }, 0, 0},
        {"step 0 brings the heuristic back", [&] { a.SetSize(20000, 0); }, 20000, 20000},
        {"step min(1024, 20000/8)", [&] { a.SetSize(20001); }, 20001, 21024},
    };
    for (const auto& s : steps)
    {
        SCOPED_TRACE(s.step);
        s.op();
        EXPECT_EQ(a.GetSize(), s.size);
        // For the empty array the upper bound is -1.
        EXPECT_EQ(a.GetUpperBound(), s.size - 1);
        EXPECT_EQ(a.GetAllocatedSize(), s.allocated);
    }

    // Elements given up by shrinking come back as zero.
    a.SetSize(10);
    a[9] = 7;
    // Shrinking keeps the block, so the 7 is still in memory beyond the new end; growing again
    // within the block has to clear it.
    a.SetSize(5);
    a.SetSize(10);
    EXPECT_EQ(a[9], 0);
}

TEST(ArrayTest, IndexesOutsideTheArrayAreACheckedError)
{
    CStringArray a;
    a.Add("a");
    a.Add("b");
    a.Add("c");
    // The const reference selects the const overload of operator[], which needs its own check.
    const CStringArray& constant = a;
    // A typed null pointer selects the InsertAt overload that takes an array; a literal null could
    // also mean a string.
    CStringArray* none = nullptr;
    const struct
    {
        const char* name;
        std::function<void()> op;
    } cases[] = {
        {"GetAt(-1)", [&] { (void)a.GetAt(-1); }},
        {"GetAt(size)", [&] { (void)a.GetAt(3); }},
        {"SetAt(size)", [&] { a.SetAt(3, "x"); }},
        {"ElementAt(-1)", [&] { (void)a.ElementAt(-1); }},
        {"operator[](size)", [&] { (void)a[3]; }},
        {"const operator[](size)", [&] { (void)constant[3]; }},
        {"RemoveAt past the end", [&] { a.RemoveAt(2, 2); }},
        {"RemoveAt(-1)", [&] { a.RemoveAt(-1); }},
        {"RemoveAt negative count", [&] { a.RemoveAt(0, -1); }},
        {"InsertAt(-1)", [&] { a.InsertAt(-1, "x"); }},
        {"InsertAt count 0", [&] { a.InsertAt(0, "x", 0); }},
        {"InsertAt null array", [&] { a.InsertAt(0, none); }},
        {"SetAtGrow(-1)", [&] { a.SetAtGrow(-1, "x"); }},
        {"SetSize(-1)", [&] { a.SetSize(-1); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(c.op(), CNotSupportedException);
        // Comparing after every case shows that a refused call changes nothing, and it gives the
        // next case the same three elements to start from.
        EXPECT_EQ(Contents(a), (std::vector<CString>{"a", "b", "c"}));
    }
}

TEST(ArrayTest, InsertRemoveAppendAndCopy)
{
    CDWordArray a, b;
    a.Add(1);
    a.Add(2);
    b.Add(7);
    b.Add(8);
    using V = std::vector<DWORD>;

    // Two elements grow to six: indexes 2 and 3 are the gap, and 4 and 5 receive the 9.
    a.InsertAt(4, 9, 2); // beyond the end: the gap is zero
    EXPECT_EQ(Contents(a), (V{1, 2, 0, 0, 9, 9}));
    a.InsertAt(1, 5);
    EXPECT_EQ(Contents(a), (V{1, 5, 2, 0, 0, 9, 9}));
    a.RemoveAt(2, 3);
    EXPECT_EQ(Contents(a), (V{1, 5, 9, 9}));
    a.InsertAt(1, &b);
    EXPECT_EQ(Contents(a), (V{1, 7, 8, 5, 9, 9}));
    // Append returns the index of the first element it added, which is the old size: 6 here, and 2
    // for the self-append below.
    EXPECT_EQ(a.Append(b), 6);
    EXPECT_EQ(Contents(a), (V{1, 7, 8, 5, 9, 9, 7, 8}));
    // Index 9 lies past the size of 8, so the array grows to 10 and index 8 is zero.
    a.SetAtGrow(9, 4);
    EXPECT_EQ(Contents(a), (V{1, 7, 8, 5, 9, 9, 7, 8, 0, 4}));
    a.RemoveAt(0, 10);
    EXPECT_EQ(a.GetSize(), 0);

    // An array combined with itself.
    a.Copy(b);
    // Copying an array onto itself must not empty the target first, as the target is also the
    // source.
    a.Copy(a);
    EXPECT_EQ(Contents(a), (V{7, 8}));
    EXPECT_EQ(a.Append(a), 2);
    EXPECT_EQ(Contents(a), (V{7, 8, 7, 8}));
    // Inserting moves part of the source while it is being read. The result must hold the four old
    // values 7, 8, 7, 8 in one run between the first 7 and the old rest 8, 7, 8.
    a.InsertAt(1, &a);
    EXPECT_EQ(Contents(a), (V{7, 7, 8, 7, 8, 8, 7, 8}));
    a.RemoveAll();
    EXPECT_EQ(a.GetSize(), 0);
    EXPECT_EQ(a.GetData(), nullptr);
}

TEST(ArrayTest, AnElementOfTheArrayCanBeAddedWhileTheArrayMoves)
{
    // The argument refers into the array's own block, which growing replaces.
    const CString text = "an element long enough to live outside the string object";
    CStringArray a;
    a.Add(text);
    // With the one added above this makes 101 elements, and the block is replaced several times on
    // the way.
    for (int i = 0; i < 100; ++i)
        a.Add(a[0]);
    a.InsertAt(0, a[a.GetUpperBound()], 3);
    // The size is 104 before this call, so the target index is 154 and the new size 155.
    a.SetAtGrow(a.GetSize() + 50, a[1]);
    EXPECT_EQ(a.GetSize(), 101 + 3 + 51);
    // Indexes 104 to 153 are the gap left by SetAtGrow and hold empty strings; every other index
    // holds the text.
    for (int i = 0; i < a.GetSize(); ++i)
        EXPECT_EQ(a[i], i >= 104 && i < a.GetUpperBound() ? CString() : text) << i;
}

TEST(ArrayTest, RunTimeClassesAndWhatIsArchived)
{
    const struct
    {
        const char* name;
        std::function<CObject*()> make;
        // 0xFFFF is the schema of a class with run-time type information but no serialisation.
        // Such a class can be found by name but not created by name, which the last check in the
        // loop relies on.
        UINT schema;
    } cases[] = {
        {"CObArray", [] { return new CObArray; }, 0},
        {"CByteArray", [] { return new CByteArray; }, 0},
        {"CWordArray", [] { return new CWordArray; }, 0},
        {"CDWordArray", [] { return new CDWordArray; }, 0},
        {"CStringArray", [] { return new CStringArray; }, 0},
        {"CPtrArray", [] { return new CPtrArray; }, 0xFFFF},
        {"CUIntArray", [] { return new CUIntArray; }, 0xFFFF},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::unique_ptr<CObject> object(c.make());
        CRuntimeClass* rc = object->GetRuntimeClass();
        EXPECT_STREQ(rc->m_lpszClassName, c.name);
        EXPECT_EQ(rc->m_wSchema, c.schema);
        EXPECT_EQ(rc->m_pBaseClass, RUNTIME_CLASS(CObject));
        EXPECT_EQ(CRuntimeClass::FromName(c.name), rc);
        std::unique_ptr<CObject> byName(CRuntimeClass::CreateObject(c.name));
        EXPECT_EQ(byName != nullptr, c.schema == 0);
    }

    // The collections without an archive form write and read nothing, like the class library.
    CPtrArray pointers;
    // Any address will do, since the array neither stores nor follows it here.
    pointers.Add(&pointers);
    CUIntArray numbers;
    numbers.Add(5);
    EXPECT_TRUE(Stored([&](CArchive& ar) {
                    pointers.Serialize(ar);
                    numbers.Serialize(ar);
                }).empty());
    // A template array of a type with no stored form refuses.
    CArray<POINT, const POINT&> points;
    points.Add(POINT{1, 2});
    EXPECT_THROW(Stored([&](CArchive& ar) { points.Serialize(ar); }), CNotSupportedException);
}

TEST(ArrayTest, TypedPointerArrays)
{
    CArrayItem one(1), two(2), three(3);
    CTypedPtrArray<CObArray, CArrayItem*> items;
    items.Add(&one);
    items.Add(&two);
    EXPECT_EQ(items.GetAt(1)->m_id, 2);
    EXPECT_EQ(items[0]->m_id, 1);
    // The typed operator[] returns a reference that can be assigned, so this replaces the pointer
    // in the array itself.
    items[1] = &three;
    items.ElementAt(0) = &two;
    EXPECT_EQ(items.GetAt(0), &two);
    EXPECT_EQ(items.GetAt(1), &three);
    items.InsertAt(0, &one);
    // The insertion made three elements, so growing to index 4 leaves index 3 as a null pointer.
    items.SetAtGrow(4, &one);
    EXPECT_EQ(items.GetSize(), 5);
    EXPECT_EQ(items[3], nullptr);
    EXPECT_TRUE(items.IsKindOf(RUNTIME_CLASS(CObArray)));

    int x = 1, y = 2;
    CTypedPtrArray<CPtrArray, int*> pointers;
    pointers.Add(&x);
    pointers.Add(&y);
    *pointers[1] = 5;
    // Both slots now point to y, which was set to 5 through slot 1, so slot 0 reads 5 as well.
    pointers.ElementAt(0) = &y;
    EXPECT_EQ(*pointers.GetAt(0), 5);

    // Stored like the object array it is.
    CTypedPtrArray<CObArray, CArrayItem*> pair;
    pair.Add(&one);
    pair.Add(&two);
    const auto bytes = Stored([&](CArchive& ar) { pair.Serialize(ar); });
    CTypedPtrArray<CObArray, CArrayItem*> back;
    Load(bytes, [&](CArchive& ar) { back.Serialize(ar); });
    ASSERT_EQ(back.GetSize(), 2);
    // The typed array does not delete what it loaded, so the two objects get owners here.
    std::unique_ptr<CArrayItem> b0(back[0]), b1(back[1]);
    EXPECT_EQ(back[0]->m_id, 1);
    EXPECT_EQ(back[1]->m_id, 2);
}

TEST(ArrayTest, ATypedArrayRefusesObjectsOfAnotherClass)
{
    // A damaged file may name any registered class where the typed array expects its own.
    std::vector<BYTE> bytes;
    Append(bytes, {0x02, 0x00});
    Append(bytes, {0xFF, 0xFF, 0x00, 0x00, 0x0A, 0x00});
    AppendText(bytes, "CArrayItem");
    // The body of the first object, its id 5. The second object needs no body after its class
    // name.
    Append(bytes, {0x05, 0x00});
    Append(bytes, {0xFF, 0xFF, 0x00, 0x00, 0x0E, 0x00});
    AppendText(bytes, "CArrayStranger");

    CTypedPtrArray<CObArray, CArrayItem*> items;
    // The second object is built from its registered class before its type is compared with the
    // element type, so the refusal comes after the object exists.
    EXPECT_EQ(CauseOfLoad(bytes, [&](CArchive& ar) { items.Serialize(ar); }), CArchiveException::badClass);
    // The array keeps its full size: the first element is loaded and the refused one stays null.
    ASSERT_EQ(items.GetSize(), 2);
    std::unique_ptr<CArrayItem> first(items[0]);
    EXPECT_EQ(items[0]->m_id, 5);
    EXPECT_EQ(items[1], nullptr);
    // The refused object is left alive: it may belong to another holder in the archive.
    ASSERT_EQ(CArrayStranger::Live().size(), 1u);
    // The pointer is read out of the set before the destructor erases that entry, and the set is
    // empty again for later tests.
    delete *CArrayStranger::Live().begin();
}

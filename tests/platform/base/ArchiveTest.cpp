// The object archive: exact bytes of a small object graph, the large-index escapes, and
// damaged input that must end in the right archive exception.
#include "platform/base/Archive.h"
#include "platform/base/MemFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace archive_test
{
// One LONG and one string are enough to show both a fixed-size field and a prefixed one in the
// expected bytes.
class CTestA : public CObject
{
    DECLARE_SERIAL(CTestA)
public:
    LONG m_value = 0;
    CString m_text;
    // The stream carries no field names, so the load branch must read in the order and with the
    // types the store branch wrote. The byte tests spell this layout out: four bytes of m_value,
    // then the string prefix and text.
    void Serialize(CArchive& ar) override
    {
        if (ar.IsStoring())
            ar << m_value << m_text;
        else
            ar >> m_value >> m_text;
    }
};
// The 1 is the schema number. It is stored as a WORD right after the new-class tag, and a stored
// number that differs is refused on load. Changing it changes the expected bytes below.
IMPLEMENT_SERIAL(CTestA, CObject, 1)

class CTestB : public CObject
{
    DECLARE_SERIAL(CTestB)
public:
    WORD m_word = 0;
    void Serialize(CArchive& ar) override
    {
        if (ar.IsStoring())
            ar << m_word;
        else
            ar >> m_word;
    }
};
IMPLEMENT_SERIAL(CTestB, CObject, 0)

// A class registered by name only where the test registers it.
class CTestExplicit : public CObject
{
    DECLARE_SERIAL(CTestExplicit)
public:
    BYTE m_byte = 0;
    void Serialize(CArchive& ar) override
    {
        if (ar.IsStoring())
            ar << m_byte;
        else
            ar >> m_byte;
    }
};
IMPLEMENT_SERIAL_EXPLICIT(CTestExplicit, CObject, 0)

// Created from its class record, never stored.
class CTestExplicitWindow : public CObject
{
    // With DYNCREATE instead of SERIAL the record can create objects, but IsSerializable() is
    // false for them.
    DECLARE_DYNCREATE(CTestExplicitWindow)
};
IMPLEMENT_DYNCREATE_EXPLICIT(CTestExplicitWindow, CObject)

// Holds references to other objects without owning them twice: the first reference owns.
class CTestNode : public CObject
{
    DECLARE_SERIAL(CTestNode)
public:
    // Plain pointers, in stored order, with repeats and nulls kept. When storing they may point at
    // stack objects, because nothing is ever deleted through this list.
    std::vector<CObject*> m_refs;
    // Filled only while loading, one entry per distinct object, so the destructor frees what the
    // archive created and leaves stored graphs alone.
    std::vector<std::unique_ptr<CObject>> m_owned;
    CString m_big;
    // Storing and loading an object reference goes back into the archive, which calls Serialize of
    // the referenced object. The depth of the object graph is therefore the depth of the call
    // stack.
    void Serialize(CArchive& ar) override
    {
        if (ar.IsStoring())
        {
            ar.WriteCount(static_cast<DWORD>(m_refs.size()));
            for (CObject* o : m_refs)
                ar << o;
            ar << m_big;
        }
        else
        {
            const DWORD n = ar.ReadCount();
            for (DWORD i = 0; i < n; ++i)
            {
                CObject* o = nullptr;
                ar >> o;
                bool seen = false;
                // A back-reference yields the pointer already loaded, and a second unique_ptr for
                // it would delete the object twice. References {a1, a2, b, a1, null} give five
                // entries in m_refs but three in m_owned. The search covers this node's list only,
                // so an object may be shared within one node, not between two.
                for (auto& p : m_owned)
                    seen = seen || p.get() == o;
                if (o && !seen)
                    m_owned.emplace_back(o);
                m_refs.push_back(o);
            }
            ar >> m_big;
        }
    }
};
IMPLEMENT_SERIAL(CTestNode, CObject, 0)

class CThrowing : public CObject
{
    DECLARE_SERIAL(CThrowing)
public:
    // Count of live instances: the constructor and destructor keep it, so a test can see whether a
    // half-loaded object was deleted.
    static int alive;
    CThrowing() { ++alive; }
    ~CThrowing() override { --alive; }
    void Serialize(CArchive& ar) override
    {
        LONG v;
        ar >> v; // always runs out of data in the tests
    }
};
int CThrowing::alive = 0;
IMPLEMENT_SERIAL(CThrowing, CObject, 0)

std::vector<BYTE> Bytes(CMemFile& file)
{
    // Copies the whole file whatever its current position, so the result stays valid when the file
    // is written to again.
    return std::vector<BYTE>(file.GetData(), file.GetData() + file.GetLength());
}

// Taking ints lets a list mix numbers such as 0xFF with characters such as 'o' without narrowing
// errors; each is cut to one byte here.
void Append(std::vector<BYTE>& out, std::initializer_list<int> bytes)
{
    for (int b : bytes)
        out.push_back(static_cast<BYTE>(b));
}

// The terminating zero is left out, as class names and strings in the stream are delimited by the
// length before them.
void AppendText(std::vector<BYTE>& out, const char* text)
{
    out.insert(out.end(), text, text + std::strlen(text));
}

// Runs fn on a storing archive that starts at the file's current position. The file is left at its
// end, so a caller that loads from it must call SeekToBegin first.
template <typename Fn>
void Store(CMemFile& file, Fn fn)
{
    CArchive ar(&file, CArchive::store);
    fn(ar);
    // Closing pushes buffered bytes into the file, so callers can inspect it as soon as Store
    // returns.
    ar.Close();
}

// Writing moves the position to the end, hence the rewind before the file is handed out. An empty
// vector gives an empty file, which the "empty" case below relies on.
std::unique_ptr<CMemFile> FileOf(const std::vector<BYTE>& bytes)
{
    auto file = std::make_unique<CMemFile>();
    file->Write(bytes.data(), static_cast<UINT>(bytes.size()));
    file->SeekToBegin();
    return file;
}
} // namespace archive_test

using namespace archive_test;

TEST(ArchiveTest, SmallObjectGraphHasTheExactBytes)
{
    CTestA a1, a2;
    a1.m_value = 7;
    a1.m_text = "one";
    a2.m_value = 8;
    CTestB b;
    b.m_word = 0x1234;
    CTestNode root;
    // The list covers each kind of reference: a new class, a known class with a new object,
    // another new class, a repeated object and a null.
    root.m_refs = {&a1, &a2, &b, &a1, nullptr};
    root.m_big = CString('x', 70000);

    CMemFile file;
    Store(file, [&](CArchive& ar) { ar << &root; });

    std::vector<BYTE> expected;
    // A new class is written as the tag 0xFFFF, the schema WORD, the name length WORD and the
    // name. Classes and objects draw their indexes from one shared sequence, which is why the
    // trailing comments count both.
    Append(expected, {0xFF, 0xFF, 0x00, 0x00, 0x09, 0x00});
    AppendText(expected, "CTestNode"); // class 1, object 2
    Append(expected, {0x05, 0x00});    // count
    Append(expected, {0xFF, 0xFF, 0x01, 0x00, 0x06, 0x00});
    AppendText(expected, "CTestA");                      // class 3, object 4
    Append(expected, {0x07, 0, 0, 0, 0x03, 'o', 'n', 'e'}); //
    // The tag 0x8003 is class index 3 with the top bit set, meaning a new object of a class
    // already written. Then come m_value 8 and a single zero byte for the empty text.
    Append(expected, {0x03, 0x80, 0x08, 0, 0, 0, 0x00});   // known class 3, object 5
    Append(expected, {0xFF, 0xFF, 0x00, 0x00, 0x06, 0x00});
    AppendText(expected, "CTestB");   // class 6, object 7
    Append(expected, {0x34, 0x12});   //
    Append(expected, {0x04, 0x00});   // back-reference to object 4
    Append(expected, {0x00, 0x00});   // null
    // One byte 0xFF, then the WORD 0xFFFF, then the length as a DWORD: 70000 is 0x00011170, stored
    // low byte first.
    Append(expected, {0xFF, 0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00}); // 70000 as the 7-byte prefix
    expected.insert(expected.end(), 70000, 'x');
    EXPECT_EQ(Bytes(file), expected);

    file.SeekToBegin();
    CArchive in(&file, CArchive::load);
    CObject* loaded = nullptr;
    in >> loaded;
    // Ownership is taken before the first ASSERT, which would leave the function early and leak
    // the graph.
    std::unique_ptr<CObject> owner(loaded);
    auto* node = dynamic_cast<CTestNode*>(loaded);
    ASSERT_NE(node, nullptr);
    ASSERT_EQ(node->m_refs.size(), 5u);
    auto* la1 = dynamic_cast<CTestA*>(node->m_refs[0]);
    ASSERT_NE(la1, nullptr);
    EXPECT_EQ(la1->m_value, 7);
    EXPECT_EQ(la1->m_text, "one");
    // Comparing pointers, not values, proves that the repeated reference was resolved to the one
    // loaded object.
    EXPECT_EQ(node->m_refs[3], node->m_refs[0]);
    EXPECT_EQ(node->m_refs[4], nullptr);
    EXPECT_EQ(dynamic_cast<CTestB*>(node->m_refs[2])->m_word, 0x1234);
    EXPECT_EQ(node->m_big.GetLength(), 70000);
}

TEST(ArchiveTest, StringPrefixSizesAtTheirBoundaries)
{
    // The prefix takes one byte up to 254, three bytes from 255 to 0xFFFD, and seven from 0xFFFE
    // on. For 255 that is 0xFF followed by the WORD 0x00FF.
    const struct
    {
        int length;
        std::vector<BYTE> prefix;
    } cases[] = {
        {0, {0x00}},
        {254, {0xFE}},
        {255, {0xFF, 0xFF, 0x00}},
        {0xFFFD, {0xFF, 0xFD, 0xFF}},
        {0xFFFE, {0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.length);
        CMemFile file;
        Store(file, [&](CArchive& ar) { ar << CString('a', c.length); });
        const auto bytes = Bytes(file);
        ASSERT_EQ(bytes.size(), c.prefix.size() + static_cast<std::size_t>(c.length));
        EXPECT_EQ(std::vector<BYTE>(bytes.begin(), bytes.begin() + static_cast<long>(c.prefix.size())), c.prefix);
        // The size helper must agree with what the archive really wrote, not just with the table.
        EXPECT_EQ(ArchiveStringPrefixSize(static_cast<std::size_t>(c.length)), static_cast<int>(c.prefix.size()));
        file.SeekToBegin();
        CArchive in(&file, CArchive::load);
        CString back;
        in >> back;
        EXPECT_EQ(back.GetLength(), c.length);
    }
}

TEST(ArchiveTest, LargeIndexesUseTheEscapes)
{
    // 40000 objects push the shared index beyond 0x7FFF; the class of the last object is
    // then new at a large index, and its second object refers to it with the big tag.
    std::vector<std::unique_ptr<CTestA>> many;
    for (int i = 0; i < 40000; ++i)
        many.push_back(std::make_unique<CTestA>());
    CTestB b1, b2;
    CMemFile file;
    std::size_t offsetOfSecondB = 0, offsetOfBackRef = 0;
    {
        CArchive ar(&file, CArchive::store);
        for (auto& a : many)
            ar << a.get();
        ar << &b1;
        // Without the flush, bytes still in the archive's buffer would be missing from GetLength
        // and the offset would be too small.
        ar.Flush();
        offsetOfSecondB = file.GetLength();
        ar << &b2;
        ar.Flush();
        offsetOfBackRef = file.GetLength();
        ar << many[39999].get();
        ar.Close();
    }
    const auto bytes = Bytes(file);
    // Indexes: class CTestA 1, objects 2..40001, class CTestB 40002, b1 40003, b2 40004.
    const std::vector<BYTE> bigClass = {0xFF, 0x7F, 0x42, 0x9C, 0x00, 0x80};
    EXPECT_EQ(std::vector<BYTE>(bytes.begin() + static_cast<long>(offsetOfSecondB),
                                bytes.begin() + static_cast<long>(offsetOfSecondB) + 6),
              bigClass);
    // The same escape for object index 40001, which is 0x9C41, with the class bit clear.
    const std::vector<BYTE> bigObject = {0xFF, 0x7F, 0x41, 0x9C, 0x00, 0x00};
    EXPECT_EQ(std::vector<BYTE>(bytes.begin() + static_cast<long>(offsetOfBackRef), bytes.end()), bigObject);

    file.SeekToBegin();
    CArchive in(&file, CArchive::load);
    std::vector<std::unique_ptr<CObject>> loaded;
    // 40002 is the 40000 CTestA objects plus b1 and b2. The back-reference that follows is read
    // into a plain pointer, since its object already has an owner in the vector.
    for (int i = 0; i < 40002; ++i)
    {
        CObject* o = nullptr;
        in >> o;
        loaded.emplace_back(o);
    }
    CObject* back = nullptr;
    in >> back;
    EXPECT_EQ(back, loaded[39999].get());
    EXPECT_TRUE(loaded[40001]->IsKindOf(RUNTIME_CLASS(CTestB)));
}

TEST(ArchiveTest, DamagedInputThrowsTheRightException)
{
    // Layout of the 20 bytes the cases patch: tag at 0, schema at 2, name length at 4, name at 6,
    // m_value at 12, string prefix at 16, text at 17.
    std::vector<BYTE> good;
    {
        CTestA a;
        a.m_value = 1;
        a.m_text = "abc";
        CMemFile file;
        Store(file, [&](CArchive& ar) { ar << &a; });
        good = Bytes(file);
    }
    // Returns a patched copy, so every case starts from the undamaged bytes. The patch must fit
    // inside them, as the copy is not extended.
    auto with = [&](std::size_t at, std::initializer_list<int> patch)
    {
        auto bytes = good;
        std::size_t i = at;
        for (int b : patch)
            bytes[i++] = static_cast<BYTE>(b);
        return bytes;
    };
    std::vector<BYTE> unknownName = good;
    unknownName[6] = 'X'; // "XTestA"
    std::vector<BYTE> hugeString = good;
    // Keeps everything up to the end of m_value, then claims a string of 0x7FFFFFFF characters
    // with none following.
    hugeString.resize(16);
    Append(hugeString, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F});

    const struct
    {
        const char* name;
        std::vector<BYTE> bytes;
        int cause;
    } cases[] = {
        {"truncated in the data", std::vector<BYTE>(good.begin(), good.end() - 2), CArchiveException::endOfFile},
        {"truncated in the tag", std::vector<BYTE>(good.begin(), good.begin() + 1), CArchiveException::endOfFile},
        {"empty", {}, CArchiveException::endOfFile},
        {"class index never defined", {0x05, 0x80}, CArchiveException::badIndex},
        {"object index never defined", {0x05, 0x00}, CArchiveException::badIndex},
        {"unknown class name", unknownName, CArchiveException::badClass},
        {"wrong schema", with(2, {0x02}), CArchiveException::badSchema},
        {"class name too long", with(4, {0x50, 0x00}), CArchiveException::badClass},
        {"string longer than the data", hugeString, CArchiveException::endOfFile},
        {"big class index out of range", {0xFF, 0x7F, 0x10, 0x00, 0x00, 0x80}, CArchiveException::badIndex},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto file = FileOf(c.bytes);
        CArchive in(file.get(), CArchive::load);
        try
        {
            // A null class asks for no particular type, so the exception can come only from the
            // damage itself.
            CObject* o = in.ReadObject(nullptr);
            delete o;
            ADD_FAILURE() << "no exception";
        }
        catch (const CArchiveException& e)
        {
            EXPECT_EQ(e.m_cause, c.cause);
        }
    }
}

TEST(ArchiveTest, AReferenceToAClassEntryIsNotAnObject)
{
    // Index 1 is the class record of the first object; as an object reference it is damage.
    CTestB b;
    CMemFile file;
    Store(file, [&](CArchive& ar) { ar << &b; });
    auto bytes = Bytes(file);
    // The object itself has index 2, so a tag of 2 would be a valid back-reference where 1 is not.
    Append(bytes, {0x01, 0x00});
    auto in = FileOf(bytes);
    CArchive ar(in.get(), CArchive::load);
    std::unique_ptr<CObject> first(ar.ReadObject(nullptr));
    EXPECT_THROW(ar.ReadObject(nullptr), CArchiveException);
}

TEST(ArchiveTest, RequestedClassIsChecked)
{
    CTestB b;
    CMemFile file;
    Store(file, [&](CArchive& ar) { ar << &b; });
    file.SeekToBegin();
    CArchive in(&file, CArchive::load);
    try
    {
        in.ReadObject(RUNTIME_CLASS(CTestA));
        ADD_FAILURE();
    }
    catch (const CArchiveException& e)
    {
        EXPECT_EQ(e.m_cause, CArchiveException::badClass);
    }
}

TEST(ArchiveTest, AnExplicitlyRegisteredClassIsReadOnlyWhileItsRegistrationLasts)
{
    CTestExplicit stored;
    stored.m_byte = 7;
    CMemFile file;
    Store(file, [&](CArchive& ar) { ar << &stored; });
    // Each call rewinds the file and uses a fresh archive, so a failed read does not affect the
    // next. The caller owns the returned object.
    auto read = [&file]() -> CObject* {
        file.SeekToBegin();
        CArchive in(&file, CArchive::load);
        return in.ReadObject(RUNTIME_CLASS(CTestExplicit));
    };
    EXPECT_EQ(CRuntimeClass::FromName("CTestExplicit"), nullptr);
    EXPECT_THROW(read(), CArchiveException);
    {
        // The registration lasts for this block. The object is declared after it and so is
        // destroyed while the class is still registered.
        const AFX_CLASSINIT registration(RUNTIME_CLASS(CTestExplicit));
        std::unique_ptr<CObject> object(read());
        auto* back = dynamic_cast<CTestExplicit*>(object.get());
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->m_byte, 7);
    }
    EXPECT_EQ(CRuntimeClass::FromName("CTestExplicit"), nullptr);

    // A class made by its record needs no registration.
    std::unique_ptr<CObject> window(RUNTIME_CLASS(CTestExplicitWindow)->CreateObject());
    EXPECT_TRUE(window->IsKindOf(RUNTIME_CLASS(CTestExplicitWindow)));
    EXPECT_FALSE(window->IsSerializable());
    EXPECT_EQ(CRuntimeClass::FromName("CTestExplicitWindow"), nullptr);
}

// A library loaded and unloaded again (the script package loader probes every library of the
// program folder) may register the program's own class record once more, where its class of
// the same name resolves to the program's; its unloading leaves the program's class readable.
TEST(ArchiveTest, AClassRegisteredTwiceStaysRegisteredUntilItsLastRegistrationGoes)
{
    EXPECT_EQ(CRuntimeClass::FromName("CTestExplicit"), nullptr);
    {
        const AFX_CLASSINIT program(RUNTIME_CLASS(CTestExplicit));
        {
            const AFX_CLASSINIT probedLibrary(RUNTIME_CLASS(CTestExplicit));
            EXPECT_EQ(CRuntimeClass::FromName("CTestExplicit"), RUNTIME_CLASS(CTestExplicit));
        }
        EXPECT_EQ(CRuntimeClass::FromName("CTestExplicit"), RUNTIME_CLASS(CTestExplicit));
        // Another record of the same name is never found by name, nor does it unregister.
        CRuntimeClass other = *RUNTIME_CLASS(CTestExplicit);
        {
            const AFX_CLASSINIT otherRecord(&other);
            EXPECT_EQ(CRuntimeClass::FromName("CTestExplicit"), RUNTIME_CLASS(CTestExplicit));
        }
        EXPECT_EQ(CRuntimeClass::FromName("CTestExplicit"), RUNTIME_CLASS(CTestExplicit));
    }
    EXPECT_EQ(CRuntimeClass::FromName("CTestExplicit"), nullptr);
}

TEST(ArchiveTest, AnObjectThatFailsToLoadIsDestroyed)
{
    CMemFile file;
    Store(file,
          [](CArchive& ar)
          {
              // A hand-written new-class header: tag, schema 0 and name length 9. No object data
              // follows, so the object is created and its Serialize then hits the end of the file.
              ar << static_cast<WORD>(0xFFFF) << static_cast<WORD>(0) << static_cast<WORD>(9);
              ar.Write("CThrowing", 9);
          });
    file.SeekToBegin();
    CArchive in(&file, CArchive::load);
    EXPECT_THROW(in.ReadObject(nullptr), CArchiveException);
    EXPECT_EQ(CThrowing::alive, 0);
}

TEST(ArchiveTest, DeepNestingIsRefused)
{
    // A chain of nodes deeper than any real file: refused, not a stack overflow.
    std::vector<BYTE> bytes;
    Append(bytes, {0xFF, 0xFF, 0x00, 0x00, 0x09, 0x00});
    AppendText(bytes, "CTestNode");
    for (int i = 0; i < 300000; ++i)
        Append(bytes, {0x01, 0x00, 0x01, 0x80});
    auto file = FileOf(bytes);
    CArchive in(file.get(), CArchive::load);
    EXPECT_THROW(in.ReadObject(nullptr), CArchiveException);
}

TEST(ArchiveTest, SeveralArchivesFollowEachOtherOnOneFile)
{
    CMemFile file;
    // The file is not rewound between sections, so each archive appends after the previous one.
    for (LONG section = 1; section <= 3; ++section)
    {
        CArchive ar(&file, CArchive::store);
        CTestA a;
        a.m_value = section;
        ar << section << &a;
        ar.Close();
    }
    file.SeekToBegin();
    for (LONG section = 1; section <= 3; ++section)
    {
        CArchive ar(&file, CArchive::load);
        LONG v = 0;
        CObject* o = nullptr;
        ar >> v >> o;
        std::unique_ptr<CObject> owner(o);
        EXPECT_EQ(v, section);
        // Each archive starts its own index: the class is new again in every section.
        EXPECT_EQ(static_cast<CTestA*>(o)->m_value, section);
        // Close must leave the file just behind the bytes this section used, even if the archive
        // had read ahead, or the next archive would start in the wrong place. A section is 21
        // bytes: 4 for the number, 12 for the class header, 4 for m_value and 1 for the empty
        // text.
        ar.Close();
    }
    EXPECT_EQ(file.GetPosition(), file.GetLength());
}

TEST(ArchiveTest, ScalarsAreLittleEndian)
{
    CMemFile file;
    Store(file,
          [](CArchive& ar)
          {
              ar << static_cast<BYTE>(0x01) << static_cast<WORD>(0x0203) << static_cast<LONG>(-2)
                 << static_cast<DWORD>(0x04050607) << 1.5f << 2.0;
          });
    // The LONG -2 is 0xFFFFFFFE, 1.5f is 0x3FC00000 and 2.0 is 0x4000000000000000, each stored
    // from its lowest byte up.
    const std::vector<BYTE> expected = {0x01, 0x03, 0x02, 0xFE, 0xFF, 0xFF, 0xFF, 0x07, 0x06, 0x05, 0x04,
                                        0x00, 0x00, 0xC0, 0x3F, 0,    0,    0,    0,    0,    0,    0,
                                        0x40};
    EXPECT_EQ(Bytes(file), expected);
}

TEST(ArchiveTest, CountsUseTheWordOrTheEscape)
{
    CMemFile file;
    Store(file,
          [](CArchive& ar)
          {
              ar.WriteCount(0xFFFE);
              ar.WriteCount(0xFFFF);
          });
    // 0xFFFE is the largest count that fits the plain WORD. 0xFFFF is itself the escape, so that
    // count is written as the escape followed by a DWORD.
    const std::vector<BYTE> expected = {0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00};
    EXPECT_EQ(Bytes(file), expected);
    file.SeekToBegin();
    CArchive in(&file, CArchive::load);
    EXPECT_EQ(in.ReadCount(), 0xFFFEu);
    EXPECT_EQ(in.ReadCount(), 0xFFFFu);
}

// The list collections: exact archive forms, loading that appends, damaged counts, walking
// and editing by position, checked misuse, and the typed-pointer list.
#include "platform/base/List.h"
#include "platform/base/MemFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <vector>

namespace list_test
{
// The tests build lists, turn them into bytes and back, and compare both with literal
// expectations. Stored and Load run a callback against an archive over a memory file, CauseOfLoad
// turns an archive exception into a number, and Forward and Backward flatten a string list so that
// both directions of its links can be compared. CListItem and CListStranger are the serialisable
// elements. The lists do not own the objects they point to, so a test that loads objects must also
// free them.
class CListItem : public CObject
{
    DECLARE_SERIAL(CListItem)
public:
    CListItem() = default;
    explicit CListItem(WORD id) : m_id(id) {}
    WORD m_id = 0;
    void Serialize(CArchive& ar) override
    {
        if (ar.IsStoring())
            ar << m_id;
        else
            ar >> m_id;
    }
};
IMPLEMENT_SERIAL(CListItem, CObject, 0)

// A serialisable class that is not a CListItem; it keeps track of its live objects so that
// a test can free one that a refused load left behind.
class CListStranger : public CObject
{
    DECLARE_SERIAL(CListStranger)
public:
    // A function-local static is built on first use, so the set exists before the first
    // constructor inserts into it.
    static std::set<CListStranger*>& Live()
    {
        static std::set<CListStranger*> live;
        return live;
    }
    CListStranger() { Live().insert(this); }
    ~CListStranger() override { Live().erase(this); }
};
IMPLEMENT_SERIAL(CListStranger, CObject, 0)
} // namespace list_test

using namespace list_test;

namespace
{
std::vector<BYTE> Bytes(CMemFile& file)
{
    return std::vector<BYTE>(file.GetData(), file.GetData() + file.GetLength());
}

void Append(std::vector<BYTE>& out, std::initializer_list<int> bytes)
{
    for (int b : bytes)
        out.push_back(static_cast<BYTE>(b));
}

void AppendText(std::vector<BYTE>& out, const char* text)
{
    // No terminator is added: a class name in the archive is preceded by its length instead.
    out.insert(out.end(), text, text + std::strlen(text));
}

std::vector<BYTE> Stored(const std::function<void(CArchive&)>& fn)
{
    CMemFile file;
    CArchive ar(&file, CArchive::store);
    fn(ar);
    // Closing flushes what the archive still buffers; taking the bytes earlier could miss the end
    // of the data.
    ar.Close();
    return Bytes(file);
}

void Load(const std::vector<BYTE>& bytes, const std::function<void(CArchive&)>& fn)
{
    CMemFile file;
    // An empty vector may return a null data pointer, so nothing is written for it.
    if (!bytes.empty())
        file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    // Writing left the position at the end, where a load would find no data.
    file.SeekToBegin();
    CArchive ar(&file, CArchive::load);
    fn(ar);
}

// Returns -1 when the load raises no archive exception; an exception of another type passes
// through to the test.
int CauseOfLoad(const std::vector<BYTE>& bytes, const std::function<void(CArchive&)>& fn)
{
    try
    {
        Load(bytes, fn);
    }
    catch (const CArchiveException& e)
    {
        return e.m_cause;
    }
    return -1;
}

std::vector<CString> Forward(const CStringList& list)
{
    std::vector<CString> out;
    // GetNext returns the current element and moves pos on, to null after the last one.
    for (POSITION pos = list.GetHeadPosition(); pos;)
        out.push_back(list.GetNext(pos));
    return out;
}

// Walks the backward links, which an edit could break while the forward walk still looked right.
std::vector<CString> Backward(const CStringList& list)
{
    std::vector<CString> out;
    for (POSITION pos = list.GetTailPosition(); pos;)
        out.push_back(list.GetPrev(pos));
    return out;
}

void Delete(CObList& list)
{
    // A loaded list can hold the same object twice through a back-reference, so the pointers are
    // made unique before deletion. A null element is harmless to delete.
    std::set<CObject*> unique;
    for (POSITION pos = list.GetHeadPosition(); pos;)
        unique.insert(list.GetNext(pos));
    for (CObject* o : unique)
        delete o;
    list.RemoveAll();
}

using Texts = std::vector<CString>;
} // namespace

TEST(ListTest, ListsHaveTheClassLibraryForms)
{
    CStringList strings;
    strings.AddTail("a");
    strings.AddTail("\xC3\x84");
    strings.AddTail("");
    const auto stringBytes = Stored([&](CArchive& ar) { strings.Serialize(ar); });
    // A 16-bit little-endian count of 3 comes first, then each string as a length byte and its
    // bytes. The second string is one character but two UTF-8 bytes, so its length is 2; the empty
    // string is a lone zero.
    EXPECT_EQ(stringBytes, (std::vector<BYTE>{0x03, 0x00, 0x01, 'a', 0x02, 0xC3, 0x84, 0x00}));
    CStringList stringsBack;
    Load(stringBytes, [&](CArchive& ar) { stringsBack.Serialize(ar); });
    EXPECT_EQ(Forward(stringsBack), Forward(strings));

    // An object list written as an archived object: head to tail, a null and a back-reference.
    CListItem one(1), two(2);
    // These live on the stack, which works because the list never deletes its elements.
    CObList objects;
    objects.AddTail(&two);
    objects.AddHead(&one);
    objects.AddTail(static_cast<CObject*>(nullptr));
    objects.AddTail(&one);
    // Writing the pointer stores the list as an object, with its class record in front; calling
    // Serialize directly would store only the count and the elements.
    const auto objectBytes = Stored([&](CArchive& ar) { ar << &objects; });
    std::vector<BYTE> expected;
    // 0xFFFF announces a new class, followed by schema 0 and the name length, 7 for "CObList".
    Append(expected, {0xFF, 0xFF, 0x00, 0x00, 0x07, 0x00});
    AppendText(expected, "CObList"); // class 1, object 2
    Append(expected, {0x04, 0x00});  // count
    // The same form again, with a name length of 9. Classes and objects draw their numbers from
    // one counter, so this class gets 3 and the object after it 4.
    Append(expected, {0xFF, 0xFF, 0x00, 0x00, 0x09, 0x00});
    AppendText(expected, "CListItem");          // class 3, object 4
    Append(expected, {0x01, 0x00});             //
    // The tag 0x8003 is class number 3 with the high bit set, so the name is not repeated; the
    // object's m_id of 2 follows.
    Append(expected, {0x03, 0x80, 0x02, 0x00}); // known class 3, object 5
    Append(expected, {0x00, 0x00});             // null
    Append(expected, {0x04, 0x00});             // back-reference to object 4
    EXPECT_EQ(objectBytes, expected);

    CObject* loaded = nullptr;
    Load(objectBytes, [&](CArchive& ar) { ar >> loaded; });
    // Frees the list object only; the loaded items are freed by Delete at the end.
    std::unique_ptr<CObject> owner(loaded);
    auto* back = dynamic_cast<CObList*>(loaded);
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->GetCount(), 4);
    POSITION pos = back->GetHeadPosition();
    auto* first = static_cast<CListItem*>(back->GetNext(pos));
    auto* second = static_cast<CListItem*>(back->GetNext(pos));
    EXPECT_EQ(first->m_id, 1);
    EXPECT_EQ(second->m_id, 2);
    EXPECT_EQ(back->GetNext(pos), nullptr);
    // The back-reference must give the same object as the head, not an equal copy.
    EXPECT_EQ(back->GetNext(pos), first);
    EXPECT_EQ(pos, nullptr);
    Delete(*back);
}

TEST(ListTest, LoadingAppendsToTheList)
{
    CStringList strings;
    strings.AddTail("x");
    // The bytes are a count of 2 and two one-character strings; the "x" already in the list must
    // stay in front.
    Load({0x02, 0x00, 0x01, 'a', 0x01, 'b'}, [&](CArchive& ar) { strings.Serialize(ar); });
    EXPECT_EQ(Forward(strings), (Texts{"x", "a", "b"}));

    CListItem kept(9);
    CObList objects;
    objects.AddTail(&kept);
    // A count of 1 and a null tag, so the load creates no object that would need freeing.
    Load({0x01, 0x00, 0x00, 0x00}, [&](CArchive& ar) { objects.Serialize(ar); });
    ASSERT_EQ(objects.GetCount(), 2);
    EXPECT_EQ(objects.GetHead(), &kept);
    EXPECT_EQ(objects.GetTail(), nullptr);
}

TEST(ListTest, DamagedCountsEndInEndOfFile)
{
    // In the first row 0xFFFF announces a 32-bit count, here 0x7FFFFFFF, with two bytes left. A
    // whole "a" follows, yet the list must stay at "x", so the count has to be refused before any
    // element is added. In the second row "a" is complete and is kept, while the next string
    // claims five bytes and has one.
    const struct
    {
        const char* name;
        std::vector<BYTE> bytes;
        Texts after; // what the list holds afterwards: what it had, then what was read
    } cases[] = {
        {"count beyond the data", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0x01, 'a'}, {"x"}},
        {"data ends inside an element", {0x03, 0x00, 0x01, 'a', 0x05, 'b'}, {"x", "a"}},
        {"no data after the count", {0x01, 0x00}, {"x"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CStringList strings;
        strings.AddTail("x");
        EXPECT_EQ(CauseOfLoad(c.bytes, [&](CArchive& ar) { strings.Serialize(ar); }),
                  CArchiveException::endOfFile);
        EXPECT_EQ(Forward(strings), c.after);

        // Read as objects, the second row leaves four bytes for three elements. Each needs at
        // least a two-byte tag, so the data is too short whatever the tags say.
        CObList objects;
        EXPECT_EQ(CauseOfLoad(c.bytes, [&](CArchive& ar) { objects.Serialize(ar); }),
                  CArchiveException::endOfFile);
        Delete(objects);
    }
}

TEST(ListTest, PositionsWalkAndEditTheList)
{
    CStringList list;
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(list.GetHeadPosition(), nullptr);
    list.AddTail("a");
    // This position is kept through the insertions that follow and must go on naming the same
    // element.
    const POSITION b = list.AddTail("b");
    list.AddTail("c");
    list.AddHead("z");
    EXPECT_EQ(Forward(list), (Texts{"z", "a", "b", "c"}));
    EXPECT_EQ(Backward(list), (Texts{"c", "b", "a", "z"}));

    list.InsertBefore(b, "x");
    list.InsertAfter(b, "y");
    // With a null position, InsertBefore adds at the head and InsertAfter at the tail.
    list.InsertBefore(nullptr, "head");
    list.InsertAfter(nullptr, "tail");
    EXPECT_EQ(Forward(list), (Texts{"head", "z", "a", "x", "b", "y", "c", "tail"}));
    EXPECT_EQ(Backward(list), (Texts{"tail", "c", "y", "b", "x", "a", "z", "head"}));
    EXPECT_EQ(list.GetCount(), 8);

    list.AddTail("b");
    const POSITION found = list.Find("b");
    EXPECT_EQ(found, b);
    // The search starts after the given position, so it skips the first "b" at index 4 and finds
    // the one at index 8.
    const POSITION again = list.Find("b", found);
    EXPECT_EQ(list.FindIndex(8), again);
    EXPECT_EQ(list.Find("b", again), nullptr);
    EXPECT_EQ(list.Find("nothing"), nullptr);
    EXPECT_EQ(list.GetAt(list.FindIndex(0)), "head");
    // The list has nine elements, so 8 is the last valid index; one past it and a negative index
    // both give null.
    EXPECT_EQ(list.FindIndex(9), nullptr);
    EXPECT_EQ(list.FindIndex(-1), nullptr);

    list.SetAt(b, "B");
    // GetAt gives a reference into the list, so the assignment changes the element at index 2 from
    // "a" to "A".
    list.GetAt(list.FindIndex(2)) = "A";
    list.SetAt(list.GetHeadPosition(), list.GetTail()); // an element of the list itself
    EXPECT_EQ(Forward(list), (Texts{"b", "z", "A", "x", "B", "y", "c", "tail", "b"}));

    // Removing the element just returned keeps the walk going.
    for (POSITION pos = list.GetHeadPosition(); pos;)
    {
        // GetNext moves pos to the following element before the removal, so the removed node is no
        // longer needed by the walk. Only "tail" is longer than one character and stays.
        const POSITION current = pos;
        if (list.GetNext(pos).GetLength() == 1)
            list.RemoveAt(current);
    }
    EXPECT_EQ(Forward(list), (Texts{"tail"}));
    EXPECT_EQ(list.GetHead(), list.GetTail());

    list.AddHead("h");
    list.AddTail("t");
    EXPECT_EQ(list.RemoveHead(), "h");
    EXPECT_EQ(list.RemoveTail(), "t");
    EXPECT_EQ(Forward(list), (Texts{"tail"}));
    // Removing both neighbours must also clear the links of the one element left, so both
    // directions are checked.
    EXPECT_EQ(Backward(list), (Texts{"tail"}));
    list.RemoveAll();
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(list.GetTailPosition(), nullptr);
}

TEST(ListTest, AddingAListAddsItsElementsInOrder)
{
    CStringList list, other;
    list.AddTail("a");
    list.AddTail("b");
    other.AddTail("1");
    other.AddTail("2");
    list.AddTail(&other);
    // The added elements keep their own order in front of the list: 1, 2 and not 2, 1.
    list.AddHead(&other);
    EXPECT_EQ(Forward(list), (Texts{"1", "2", "a", "b", "1", "2"}));

    // A list added to itself adds each of its elements once.
    other.AddTail(&other);
    // A copy that ran until the end of the growing list would never stop, so the number of
    // elements to add must be settled by the original contents.
    EXPECT_EQ(Forward(other), (Texts{"1", "2", "1", "2"}));
    other.RemoveAll();
    other.AddTail("x");
    other.AddTail("y");
    other.AddHead(&other);
    EXPECT_EQ(Forward(other), (Texts{"x", "y", "x", "y"}));
    EXPECT_EQ(Backward(other), (Texts{"y", "x", "y", "x"}));
}

TEST(ListTest, MisuseIsACheckedError)
{
    CStringList empty;
    CStringList list;
    list.AddTail("a");
    // The typed null pointer selects the overload that takes a list.
    const CStringList* none = nullptr;
    const struct
    {
        const char* name;
        std::function<void()> op;
    } cases[] = {
        {"GetHead of an empty list", [&] { (void)empty.GetHead(); }},
        {"GetTail of an empty list", [&] { (void)empty.GetTail(); }},
        {"RemoveHead of an empty list", [&] { empty.RemoveHead(); }},
        {"RemoveTail of an empty list", [&] { empty.RemoveTail(); }},
        {"GetNext(null)",
         [&] {
             POSITION pos = nullptr;
             list.GetNext(pos);
         }},
        {"GetPrev(null)",
         [&] {
             POSITION pos = nullptr;
             list.GetPrev(pos);
         }},
        {"GetAt(null)", [&] { (void)list.GetAt(nullptr); }},
        {"SetAt(null)", [&] { list.SetAt(nullptr, "x"); }},
        {"RemoveAt(null)", [&] { list.RemoveAt(nullptr); }},
        {"AddTail(null list)", [&] { list.AddTail(none); }},
        {"AddHead(null list)", [&] { list.AddHead(none); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(c.op(), CNotSupportedException);
        // A refused call must leave both lists as they were, which also lets all the cases share
        // them.
        EXPECT_EQ(Forward(list), (Texts{"a"}));
        EXPECT_TRUE(empty.IsEmpty());
    }
}

TEST(ListTest, TemplateListsAndRunTimeClasses)
{
    CList<LONG, LONG> numbers;
    // The two equal values at indexes 1 and 3 let the searches below tell a first match from a
    // later one.
    for (LONG v : {5, -1, 7, -1})
        numbers.AddTail(v);
    const POSITION second = numbers.Find(-1);
    EXPECT_EQ(second, numbers.FindIndex(1));
    EXPECT_EQ(numbers.Find(-1, second), numbers.FindIndex(3));
    const auto bytes = Stored([&](CArchive& ar) { numbers.Serialize(ar); });
    // The count is followed by four bytes for each number, least significant first, so -1 appears
    // as four 0xFF bytes.
    EXPECT_EQ(bytes, (std::vector<BYTE>{0x04, 0x00, 0x05, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0x07, 0, 0, 0,
                                        0xFF, 0xFF, 0xFF, 0xFF}));

    EXPECT_EQ(RUNTIME_CLASS(CObList)->m_wSchema, 0u);
    EXPECT_EQ(RUNTIME_CLASS(CStringList)->m_wSchema, 0u);
    // 0xFFFF is the class library's mark for a class without serialisation support; the two lists
    // above have the real schema 0.
    EXPECT_EQ(RUNTIME_CLASS(CPtrList)->m_wSchema, 0xFFFFu);
    EXPECT_EQ(RUNTIME_CLASS(CObList)->m_pBaseClass, RUNTIME_CLASS(CObject));
    std::unique_ptr<CObject> byName(CRuntimeClass::CreateObject("CStringList"));
    EXPECT_TRUE(byName && byName->IsKindOf(RUNTIME_CLASS(CStringList)));
    // The pointer list writes and reads nothing, like the class library's.
    CPtrList pointers;
    pointers.AddTail(&pointers);
    EXPECT_TRUE(Stored([&](CArchive& ar) { pointers.Serialize(ar); }).empty());
}

TEST(ListTest, TypedPointerLists)
{
    CListItem one(1), two(2), three(3);
    CTypedPtrList<CObList, CListItem*> items;
    items.AddTail(&two);
    items.AddHead(&one);
    EXPECT_EQ(items.GetHead()->m_id, 1);
    EXPECT_EQ(items.GetTail()->m_id, 2);
    POSITION pos = items.GetHeadPosition();
    items.GetNext(pos) = &three; // typed element, assignable
    EXPECT_EQ(items.GetAt(pos)->m_id, 2);
    // Assigning through GetNext made the list three, two; this makes it three, one, which is what
    // the two removals expect.
    items.SetAt(pos, &one);
    EXPECT_EQ(items.RemoveHead(), &three);
    EXPECT_EQ(items.RemoveTail(), &one);
    EXPECT_TRUE(items.IsEmpty());

    CTypedPtrList<CObList, CListItem*> pair, back;
    pair.AddTail(&one);
    pair.AddTail(&two);
    // Only the pointers are copied, so both lists now refer to the same two items.
    items.AddTail(&pair);
    EXPECT_EQ(items.GetCount(), 2);
    const auto bytes = Stored([&](CArchive& ar) { pair.Serialize(ar); });
    Load(bytes, [&](CArchive& ar) { back.Serialize(ar); });
    ASSERT_EQ(back.GetCount(), 2);
    // The loaded items were allocated by the archive and the list will not free them, so these
    // pointers take them over.
    std::unique_ptr<CListItem> b0(back.GetHead()), b1(back.GetTail());
    EXPECT_EQ(back.GetHead()->m_id, 1);
    EXPECT_EQ(back.GetTail()->m_id, 2);

    int x = 1;
    CTypedPtrList<CPtrList, int*> pointers;
    pointers.AddTail(&x);
    *pointers.GetHead() = 4;
    EXPECT_EQ(x, 4);

    // A damaged file may name another registered class where the typed list expects its own.
    std::vector<BYTE> foreign;
    // The bytes hold a count of 2, an object of the wrong class and then a proper CListItem with
    // an m_id of 6. The stranger writes no data of its own, so the next class tag follows its name
    // directly.
    Append(foreign, {0x02, 0x00});
    Append(foreign, {0xFF, 0xFF, 0x00, 0x00, 0x0D, 0x00});
    AppendText(foreign, "CListStranger");
    Append(foreign, {0xFF, 0xFF, 0x00, 0x00, 0x09, 0x00});
    AppendText(foreign, "CListItem");
    Append(foreign, {0x06, 0x00});
    CTypedPtrList<CObList, CListItem*> refused;
    EXPECT_EQ(CauseOfLoad(foreign, [&](CArchive& ar) { refused.Serialize(ar); }),
              CArchiveException::badClass);
    // The error must not cut the load short: the wrong object leaves a null in its place and the
    // item after it is still read, so the list matches the archive position by position.
    ASSERT_EQ(refused.GetCount(), 2);
    EXPECT_EQ(refused.GetHead(), nullptr);
    std::unique_ptr<CListItem> kept(refused.GetTail());
    EXPECT_EQ(kept->m_id, 6);
    // The refused object is left alive: it may belong to another holder in the archive.
    ASSERT_EQ(CListStranger::Live().size(), 1u);
    delete *CListStranger::Live().begin();
}

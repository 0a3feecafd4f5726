// The hash maps: iteration order by the hash rules, exact archive forms inside an object
// graph, damaged counts, loading that adds, lookups and removal, and the typed-pointer map.
#include "platform/base/Map.h"
#include "platform/base/MemFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <vector>

namespace map_test
{
class CMapItem : public CObject
{
    DECLARE_SERIAL(CMapItem)
public:
    CMapItem() = default;
    explicit CMapItem(WORD id) : m_id(id) {}
    WORD m_id = 0;
    void Serialize(CArchive& ar) override
    {
        if (ar.IsStoring())
            ar << m_id;
        else
            ar >> m_id;
    }
};
IMPLEMENT_SERIAL(CMapItem, CObject, 0)

// A registry of named items with a hash table of 10, as the system's documents keep them. The
// map does not own its objects; the holder deletes each one once.
class CMapHolder : public CObject
{
    DECLARE_SERIAL(CMapHolder)
public:
    CMapHolder() { m_items.InitHashTable(10); }
    ~CMapHolder() override
    {
        std::set<CObject*> unique;
        POSITION pos = m_items.GetStartPosition();
        while (pos)
        {
            CString key;
            CObject* value = nullptr;
            m_items.GetNextAssoc(pos, key, value);
            unique.insert(value);
        }
        for (CObject* o : unique)
            delete o;
    }
    CString m_title;
    CMapStringToOb m_items;
    void Serialize(CArchive& ar) override
    {
        if (ar.IsStoring())
            ar << m_title;
        else
            ar >> m_title;
        m_items.Serialize(ar);
    }
};
IMPLEMENT_SERIAL(CMapHolder, CObject, 0)

// A serialisable class that is not a CMapItem; it keeps track of its live objects so that a
// test can free one that a refused load left behind.
class CMapStranger : public CObject
{
    DECLARE_SERIAL(CMapStranger)
public:
    static std::set<CMapStranger*>& Live()
    {
        static std::set<CMapStranger*> live;
        return live;
    }
    CMapStranger() { Live().insert(this); }
    ~CMapStranger() override { Live().erase(this); }
};
IMPLEMENT_SERIAL(CMapStranger, CObject, 0)
} // namespace map_test

using namespace map_test;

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
    out.insert(out.end(), text, text + std::strlen(text));
}

std::vector<BYTE> Stored(const std::function<void(CArchive&)>& fn)
{
    CMemFile file;
    CArchive ar(&file, CArchive::store);
    fn(ar);
    ar.Close();
    return Bytes(file);
}

void Load(const std::vector<BYTE>& bytes, const std::function<void(CArchive&)>& fn)
{
    CMemFile file;
    if (!bytes.empty())
        file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    file.SeekToBegin();
    CArchive ar(&file, CArchive::load);
    fn(ar);
}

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

// The keys of a map in iteration order.
template <class Map> auto Keys(const Map& map)
{
    std::vector<typename Map::BASE_KEY> keys;
    POSITION pos = map.GetStartPosition();
    while (pos)
    {
        typename Map::BASE_KEY key{};
        typename Map::BASE_VALUE value{};
        map.GetNextAssoc(pos, key, value);
        keys.push_back(key);
    }
    return keys;
}

const char* const kA = "\xC3\x84"; // "Ä" in UTF-8
} // namespace

TEST(MapTest, StringKeysIterateInTheClassLibraryOrder)
{
    // hash = hash * 33 + c over the bytes taken as signed char, bucket = hash % size:
    //   key     hash         % 17  % 10
    //   Pump1   0x05E9AEF3    9     5
    //   Drain   0x050EB00E    5     4
    //   Pump2   0x05E9AEF4   10     6
    //   Tank    0x002FBB0E   10     8
    //   Valve   0x064B471E   12     2
    //   Ä       0xFFFFF7A7    6     9    (-61 * 33 - 124 = -2137; as unsigned bytes it would be
    //                                     6567, buckets 5 and 7, and the order would differ)
    //   Motor   0x05B03911    0     5
    //   Flow    0x00283CB8   12     4
    // Buckets are walked from 0; inside a bucket the newest entry comes first.
    const char* const inserted[] = {"Pump1", "Drain", "Pump2", "Tank", "Valve", kA, "Motor", "Flow"};
    const std::vector<CString> order17 = {"Motor", "Drain", kA, "Pump1", "Tank", "Pump2", "Flow", "Valve"};
    const std::vector<CString> order10 = {"Valve", "Flow", "Drain", "Motor", "Pump1", "Pump2", "Tank", kA};
    EXPECT_EQ(HashStringKey(kA), 0xFFFFF7A7u);
    EXPECT_EQ(HashStringKey("Drain"), 0x050EB00Eu);

    for (UINT size : {17u, 10u})
    {
        SCOPED_TRACE(size);
        const auto& expected = size == 17 ? order17 : order10;
        CMapStringToPtr pointers;
        CMapStringToString strings;
        CMapStringToOb objects;
        CMap<CString, LPCSTR, int, int> numbers;
        if (size != 17)
        {
            pointers.InitHashTable(size);
            strings.InitHashTable(size);
            objects.InitHashTable(size);
            numbers.InitHashTable(size);
        }
        for (const char* key : inserted)
        {
            pointers.SetAt(key, nullptr);
            strings.SetAt(key, key);
            objects.SetAt(key, nullptr);
            numbers[key] = 1;
        }
        EXPECT_EQ(Keys(pointers), expected);
        EXPECT_EQ(Keys(strings), expected);
        EXPECT_EQ(Keys(objects), expected);
        EXPECT_EQ(Keys(numbers), expected);

        // Setting an existing key keeps its place.
        strings.SetAt("Pump1", "again");
        numbers["Tank"] = 2;
        EXPECT_EQ(Keys(strings), expected);
        EXPECT_EQ(Keys(numbers), expected);
    }
}

TEST(MapTest, WordAndPointerKeysHashAsTheirValueShiftedRight)
{
    // Word keys: hash = key >> 4. 0x0010 -> 1, 0x0020 -> 2, 0x0110 -> 17 -> bucket 0,
    // 0x000F -> 0, 0xFFFF -> 4095 -> bucket 15.
    CMapWordToPtr words;
    for (WORD key : {0x0010, 0x0020, 0x0110, 0x000F, 0xFFFF})
        words.SetAt(key, nullptr);
    EXPECT_EQ(Keys(words), (std::vector<WORD>{0x000F, 0x0110, 0x0010, 0x0020, 0xFFFF}));

    // Pointer keys: the low 32 bits shifted right by 4. 0x100 -> 16, 0x110 -> 17 -> bucket 0,
    // 0x1000 -> 256 -> bucket 1, 0x1'0000'0120 -> 0x120 >> 4 = 18 -> bucket 1.
    auto p = [](std::uintptr_t v) { return reinterpret_cast<void*>(v); };
    CMapPtrToPtr pointers;
    CMapPtrToWord pointerWords;
    std::vector<void*> keys = {p(0x100), p(0x110), p(0x1000)};
    if (sizeof(void*) == 8)
        keys.push_back(p(static_cast<std::uintptr_t>(0x100000120ull)));
    for (void* key : keys)
    {
        pointers.SetAt(key, key);
        pointerWords.SetAt(key, 1);
    }
    std::vector<void*> expected = {p(0x110), p(0x1000), p(0x100)};
    if (sizeof(void*) == 8)
        expected.insert(expected.begin() + 1, p(static_cast<std::uintptr_t>(0x100000120ull)));
    EXPECT_EQ(Keys(pointers), expected);
    EXPECT_EQ(Keys(pointerWords), expected);

    // A colour-keyed cache: 0x0000FF -> 0xF -> 15, 0xFF0000 -> 0xFF000 -> bucket 0,
    // 0x030201 -> 0x3020 -> bucket 12.
    CMap<DWORD, DWORD, CObject*, CObject*> colours;
    for (DWORD rgb : {RGB(255, 0, 0), RGB(0, 0, 255), RGB(1, 2, 3)})
        colours[rgb] = nullptr;
    EXPECT_EQ(Keys(colours), (std::vector<DWORD>{RGB(0, 0, 255), RGB(1, 2, 3), RGB(255, 0, 0)}));
}

TEST(MapTest, ObjectGraphWithAMapHasTheExactBytes)
{
    // The same object under two keys is written once, then as a back-reference.
    auto holder = std::make_unique<CMapHolder>();
    holder->m_title = "Plant";
    auto* a = new CMapItem(1);
    holder->m_items.SetAt("Pump1", new CMapItem(2));
    holder->m_items.SetAt("Tank", a);
    holder->m_items.SetAt("Valve", a);
    holder->m_items.SetAt(kA, new CMapItem(3));
    const auto bytes = Stored([&](CArchive& ar) { ar << holder.get(); });

    std::vector<BYTE> expected;
    Append(expected, {0xFF, 0xFF, 0x00, 0x00, 0x0A, 0x00});
    AppendText(expected, "CMapHolder"); // class 1, object 2
    Append(expected, {0x05});
    AppendText(expected, "Plant");
    Append(expected, {0x04, 0x00}); // count; buckets of 10: Valve 2, Pump1 5, Tank 8, Ä 9
    Append(expected, {0x05});
    AppendText(expected, "Valve");
    Append(expected, {0xFF, 0xFF, 0x00, 0x00, 0x08, 0x00});
    AppendText(expected, "CMapItem"); // class 3, object 4
    Append(expected, {0x01, 0x00});
    Append(expected, {0x05});
    AppendText(expected, "Pump1");
    Append(expected, {0x03, 0x80, 0x02, 0x00}); // known class 3, object 5
    Append(expected, {0x04});
    AppendText(expected, "Tank");
    Append(expected, {0x04, 0x00}); // back-reference to object 4
    Append(expected, {0x02, 0xC3, 0x84});
    Append(expected, {0x03, 0x80, 0x03, 0x00}); // object 6
    EXPECT_EQ(bytes, expected);

    CObject* loaded = nullptr;
    Load(bytes, [&](CArchive& ar) { ar >> loaded; });
    std::unique_ptr<CObject> owner(loaded);
    auto* back = dynamic_cast<CMapHolder*>(loaded);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->m_title, "Plant");
    ASSERT_EQ(back->m_items.GetCount(), 4);
    CObject *tank = nullptr, *valve = nullptr, *pump = nullptr, *umlaut = nullptr;
    ASSERT_TRUE(back->m_items.Lookup("Tank", tank));
    ASSERT_TRUE(back->m_items.Lookup("Valve", valve));
    ASSERT_TRUE(back->m_items.Lookup("Pump1", pump));
    ASSERT_TRUE(back->m_items.Lookup(kA, umlaut));
    EXPECT_EQ(tank, valve);
    EXPECT_EQ(static_cast<CMapItem*>(tank)->m_id, 1);
    EXPECT_EQ(static_cast<CMapItem*>(pump)->m_id, 2);
    EXPECT_EQ(static_cast<CMapItem*>(umlaut)->m_id, 3);
    // Read into a table of the same size, it writes the same bytes again.
    EXPECT_EQ(Stored([&](CArchive& ar) { ar << back; }), bytes);
}

TEST(MapTest, StringAndWordMapForms)
{
    CMapStringToString strings; // Motor bucket 0, Tank bucket 10
    strings.SetAt("Tank", "T1");
    strings.SetAt("Motor", "");
    std::vector<BYTE> expected;
    Append(expected, {0x02, 0x00, 0x05});
    AppendText(expected, "Motor");
    Append(expected, {0x00, 0x04});
    AppendText(expected, "Tank");
    Append(expected, {0x02});
    AppendText(expected, "T1");
    const auto stringBytes = Stored([&](CArchive& ar) { strings.Serialize(ar); });
    EXPECT_EQ(stringBytes, expected);
    CMapStringToString stringsBack;
    Load(stringBytes, [&](CArchive& ar) { stringsBack.Serialize(ar); });
    CString value;
    EXPECT_TRUE(stringsBack.Lookup("Tank", value));
    EXPECT_EQ(value, "T1");
    EXPECT_EQ(Keys(stringsBack), Keys(strings));

    CMapItem item(5);
    CMapWordToOb words; // 0x0110 bucket 0, 0x0010 bucket 1
    words.SetAt(0x0010, nullptr);
    words.SetAt(0x0110, &item);
    expected.clear();
    Append(expected, {0x02, 0x00, 0x10, 0x01, 0xFF, 0xFF, 0x00, 0x00, 0x08, 0x00});
    AppendText(expected, "CMapItem");
    Append(expected, {0x05, 0x00, 0x10, 0x00, 0x00, 0x00});
    const auto wordBytes = Stored([&](CArchive& ar) { words.Serialize(ar); });
    EXPECT_EQ(wordBytes, expected);
    CMapWordToOb wordsBack;
    Load(wordBytes, [&](CArchive& ar) { wordsBack.Serialize(ar); });
    CObject* object = nullptr;
    ASSERT_TRUE(wordsBack.Lookup(0x0110, object));
    std::unique_ptr<CObject> owner(object);
    EXPECT_EQ(static_cast<CMapItem*>(object)->m_id, 5);
    EXPECT_TRUE(wordsBack.Lookup(0x0010, object));
    EXPECT_EQ(object, nullptr);

    // A template map stores its keys and values through their own forms.
    CMap<WORD, WORD, CString, const CString&> names;
    names.SetAt(0x0020, "ab");
    EXPECT_EQ(Stored([&](CArchive& ar) { names.Serialize(ar); }),
              (std::vector<BYTE>{0x01, 0x00, 0x20, 0x00, 0x02, 'a', 'b'}));
}

TEST(MapTest, DamagedCountsEndInEndOfFile)
{
    const std::vector<BYTE> hugeCount = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0x01, 'a', 0x00, 0x00};
    const struct
    {
        const char* name;
        std::function<void(CArchive&, int& count)> load;
        std::vector<BYTE> truncated;
        int countAfterTruncated; // the entry it had and the entries read before the end
    } kinds[] = {
        {"string to object",
         [](CArchive& ar, int& count) {
             CMapStringToOb map;
             map.SetAt("x", nullptr);
             try
             {
                 map.Serialize(ar);
             }
             catch (...)
             {
                 count = map.GetCount();
                 throw;
             }
         },
         {0x02, 0x00, 0x01, 'a', 0x00, 0x00, 0x01, 'b'},
         2},
        {"string to string",
         [](CArchive& ar, int& count) {
             CMapStringToString map;
             map.SetAt("x", "y");
             try
             {
                 map.Serialize(ar);
             }
             catch (...)
             {
                 count = map.GetCount();
                 throw;
             }
         },
         {0x02, 0x00, 0x01, 'a', 0x00, 0x01, 'b', 0x03, 'c'},
         2},
        {"word to object",
         [](CArchive& ar, int& count) {
             CMapWordToOb map;
             map.SetAt(7, nullptr);
             try
             {
                 map.Serialize(ar);
             }
             catch (...)
             {
                 count = map.GetCount();
                 throw;
             }
         },
         {0x02, 0x00, 0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0xFF, 0xFF},
         2},
    };
    for (const auto& kind : kinds)
    {
        SCOPED_TRACE(kind.name);
        int count = -1;
        auto run = [&](CArchive& ar) { kind.load(ar, count); };
        EXPECT_EQ(CauseOfLoad(hugeCount, run), CArchiveException::endOfFile);
        EXPECT_EQ(count, 1);
        EXPECT_EQ(CauseOfLoad(kind.truncated, run), CArchiveException::endOfFile);
        EXPECT_EQ(count, kind.countAfterTruncated);
    }
}

TEST(MapTest, LoadingAddsToTheMap)
{
    CMapStringToString map;
    map.SetAt("a", "1");
    map.SetAt("b", "2");
    Load({0x02, 0x00, 0x01, 'b', 0x01, 'X', 0x01, 'c', 0x01, '3'}, [&](CArchive& ar) { map.Serialize(ar); });
    EXPECT_EQ(map.GetCount(), 3);
    CString value;
    const std::pair<const char*, const char*> entries[] = {{"a", "1"}, {"b", "X"}, {"c", "3"}};
    for (const auto& [key, expected] : entries)
    {
        SCOPED_TRACE(key);
        EXPECT_TRUE(map.Lookup(key, value));
        EXPECT_EQ(value, expected);
    }
}

TEST(MapTest, LookupSetAndRemove)
{
    int x = 0, y = 0;
    CMapStringToPtr map;
    EXPECT_EQ(map.GetHashTableSize(), 17u);
    EXPECT_TRUE(map.IsEmpty());
    EXPECT_EQ(map.GetStartPosition(), nullptr);
    void* value = &x;
    EXPECT_FALSE(map.Lookup("a", value));
    EXPECT_EQ(value, &x);

    EXPECT_EQ(map["a"], nullptr); // entered with a zero value
    EXPECT_EQ(map.GetCount(), 1);
    map.SetAt("b", &x);
    map.SetAt("a", &y);
    map.SetAt("A", &x); // keys are case-sensitive
    EXPECT_EQ(map.GetCount(), 3);
    EXPECT_TRUE(map.Lookup("a", value));
    EXPECT_EQ(value, &y);
    EXPECT_FALSE(map.RemoveKey("zz"));
    EXPECT_TRUE(map.RemoveKey("a"));
    EXPECT_FALSE(map.Lookup("a", value));
    EXPECT_EQ(map.GetCount(), 2);

    // The hash table size can only change while the map is empty.
    EXPECT_THROW(map.InitHashTable(10), CNotSupportedException);
    EXPECT_EQ(map.GetHashTableSize(), 17u);
    EXPECT_EQ(map.GetCount(), 2);
    map.RemoveAll();
    EXPECT_TRUE(map.IsEmpty());
    map.InitHashTable(10);
    EXPECT_EQ(map.GetHashTableSize(), 10u);
    EXPECT_THROW(map.InitHashTable(0), CNotSupportedException);
    POSITION none = nullptr;
    CString key;
    EXPECT_THROW(map.GetNextAssoc(none, key, value), CNotSupportedException);

    // Removing each entry right after it was returned empties the map.
    for (int i = 0; i < 50; ++i)
        map.SetAt(FormatString("k%d", i), &x);
    int seen = 0;
    for (POSITION pos = map.GetStartPosition(); pos; ++seen)
    {
        map.GetNextAssoc(pos, key, value);
        EXPECT_TRUE(map.RemoveKey(key));
    }
    EXPECT_EQ(seen, 50);
    EXPECT_TRUE(map.IsEmpty());
    map.SetAt("again", &y);
    EXPECT_EQ(map.GetCount(), 1);
}

TEST(MapTest, RunTimeClasses)
{
    const struct
    {
        const char* name;
        std::function<CObject*()> make;
        UINT schema;
    } cases[] = {
        {"CMapStringToOb", [] { return new CMapStringToOb; }, 0},
        {"CMapStringToString", [] { return new CMapStringToString; }, 0},
        {"CMapWordToOb", [] { return new CMapWordToOb; }, 0},
        {"CMapStringToPtr", [] { return new CMapStringToPtr; }, 0xFFFF},
        {"CMapPtrToPtr", [] { return new CMapPtrToPtr; }, 0xFFFF},
        {"CMapPtrToWord", [] { return new CMapPtrToWord; }, 0xFFFF},
        {"CMapWordToPtr", [] { return new CMapWordToPtr; }, 0xFFFF},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::unique_ptr<CObject> object(c.make());
        CRuntimeClass* rc = object->GetRuntimeClass();
        EXPECT_STREQ(rc->m_lpszClassName, c.name);
        EXPECT_EQ(rc->m_wSchema, c.schema);
        EXPECT_EQ(rc->m_pBaseClass, RUNTIME_CLASS(CObject));
        std::unique_ptr<CObject> byName(CRuntimeClass::CreateObject(c.name));
        EXPECT_EQ(byName != nullptr, c.schema == 0);
        // Maps without an archive form write and read nothing, like the class library's.
        if (c.schema != 0)
        {
            EXPECT_TRUE(Stored([&](CArchive& ar) { object->Serialize(ar); }).empty());
        }
    }
}

TEST(MapTest, TypedPointerMaps)
{
    CMapItem one(1), two(2);
    CTypedPtrMap<CMapStringToOb, CString, CMapItem*> items;
    items.SetAt("a", &one);
    items["b"] = &two;
    CMapItem* found = nullptr;
    EXPECT_TRUE(items.Lookup("b", found));
    EXPECT_EQ(found->m_id, 2);
    EXPECT_EQ(items["a"]->m_id, 1);
    std::set<CMapItem*> seen;
    for (POSITION pos = items.GetStartPosition(); pos;)
    {
        CString key;
        CMapItem* item = nullptr;
        items.GetNextAssoc(pos, key, item);
        seen.insert(item);
    }
    EXPECT_EQ(seen, (std::set<CMapItem*>{&one, &two}));
    EXPECT_TRUE(items.RemoveKey("a"));
    EXPECT_FALSE(items.Lookup("a", found));

    int x = 3;
    CTypedPtrMap<CMapPtrToPtr, CMapItem*, int*> pointers;
    pointers.SetAt(&one, &x);
    int* number = nullptr;
    EXPECT_TRUE(pointers.Lookup(&one, number));
    EXPECT_EQ(*number, 3);
    POSITION pos = pointers.GetStartPosition();
    CMapItem* key = nullptr;
    pointers.GetNextAssoc(pos, key, number);
    EXPECT_EQ(key, &one);

    CTypedPtrMap<CMapWordToOb, WORD, CMapItem*> words;
    words[5] = &two;
    EXPECT_EQ(words[5]->m_id, 2);

    // A damaged file may name another registered class where the typed map expects its own.
    std::vector<BYTE> foreign;
    Append(foreign, {0x02, 0x00, 0x01, 'a', 0xFF, 0xFF, 0x00, 0x00, 0x0C, 0x00});
    AppendText(foreign, "CMapStranger");
    Append(foreign, {0x01, 'b', 0xFF, 0xFF, 0x00, 0x00, 0x08, 0x00});
    AppendText(foreign, "CMapItem");
    Append(foreign, {0x07, 0x00});
    CTypedPtrMap<CMapStringToOb, CString, CMapItem*> refused;
    EXPECT_EQ(CauseOfLoad(foreign, [&](CArchive& ar) { refused.Serialize(ar); }),
              CArchiveException::badClass);
    EXPECT_EQ(refused.GetCount(), 2);
    EXPECT_TRUE(refused.Lookup("a", found));
    EXPECT_EQ(found, nullptr);
    EXPECT_TRUE(refused.Lookup("b", found));
    std::unique_ptr<CMapItem> kept(found);
    EXPECT_EQ(kept->m_id, 7);
    // The refused object is left alive: it may belong to another holder in the archive.
    ASSERT_EQ(CMapStranger::Live().size(), 1u);
    delete *CMapStranger::Live().begin();
}

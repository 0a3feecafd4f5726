// Argument sets: lookups by exact name (lowest index first) and identity, deletion and
// ownership, the stored form, and the order of the virtual operations.
#include "engine/evalcore/ArgSet.h"

#include "platform/base/Archive.h"
#include "tests/engine/evalcore/TestTypes.h"

#include <gtest/gtest.h>

#include <string>

using evaltest::Bytes;
using evaltest::FileOf;
using evaltest::Slot;

TEST(ArgSetTest, VirtualOperationsFollowThoseOfTheBase)
{
    using S = CArgSetBase;
    const std::ptrdiff_t slots[] = {
        Slot(&S::GetCount),
        Slot(&S::CanAddArg),
        Slot(static_cast<void (S::*)(CArgBase*)>(&S::AddArg)),
        Slot(static_cast<CArgBase* (S::*)()>(&S::AddArg)),
        Slot(static_cast<int (S::*)(CArgBase*)>(&S::DelArg)),
        Slot(static_cast<void (S::*)(LONG)>(&S::DelArg)),
        Slot(&S::DeleteMembers),
        Slot(&S::DeleteAll),
        Slot(static_cast<CArgBase* (S::*)(const char*)>(&S::GetArg)),
        Slot(static_cast<CArgBase* (S::*)(LONG)>(&S::GetArg)),
        Slot(static_cast<LONG (S::*)(const char*)>(&S::GetIdx)),
        Slot(static_cast<LONG (S::*)(CArgBase*)>(&S::GetIdx)),
        Slot(static_cast<const char* (S::*)(LONG)>(&S::GetName)),
        Slot(static_cast<const char* (S::*)(CArgBase*)>(&S::GetName)),
        Slot(&S::AddTempArg),
        Slot(static_cast<CArgBase* (S::*)(CRuntimeClass*)>(&S::AddConstArg)),
        Slot(static_cast<CArgBase* (S::*)(const char*)>(&S::AddConstArg)),
        Slot(static_cast<CArgBase* (S::*)(float, const char*)>(&S::AddConstArg)),
        Slot(static_cast<CArgBase* (S::*)(LONG, const char*)>(&S::AddConstArg)),
        Slot(static_cast<int (S::*)(FILE*)>(&S::ReadKorvoSyd)),
        Slot(static_cast<int (S::*)(const char*)>(&S::ReadKorvoSyd)),
        Slot(&S::MakeCPP),
    };
    const std::ptrdiff_t first = Slot(&CMathObject::SetBrkLine) + 1;
    for (std::size_t i = 0; i < std::size(slots); ++i)
    {
        SCOPED_TRACE(i + 1);
        EXPECT_EQ(slots[i], first + static_cast<std::ptrdiff_t>(i));
    }
}

TEST(ArgSetTest, NamesFindTheLowestIndexExactly)
{
    CTestArgSet set;
    auto* first = new CTestArg("x", 1);
    auto* second = new CTestArg("x", 2);
    auto* upper = new CTestArg("X", 3);
    set.AddArg(first);
    set.AddArg(second);
    set.AddArg(upper);
    EXPECT_EQ(set.GetArg("x"), first);
    EXPECT_EQ(set.GetIdx("x"), 0);
    EXPECT_EQ(set.GetArg("X"), upper);
    EXPECT_EQ(set.GetIdx("y"), -1);
    EXPECT_EQ(set.GetArg("y"), nullptr);
    EXPECT_EQ(set.GetIdx(second), 1);
    EXPECT_STREQ(set.GetName(LONG{2}), "X");
    EXPECT_STREQ(set.GetName(second), "x");
    EXPECT_EQ(set.GetName(static_cast<CArgBase*>(nullptr)), nullptr);

    // Deleting the first "x" leaves the second as the one found.
    set.DelArg(LONG{0});
    EXPECT_EQ(set.GetArg("x"), second);
    EXPECT_EQ(set.GetIdx(upper), 1);
    auto* late = new CTestArg("x", 4);
    set.AddArg(late);
    EXPECT_EQ(set.GetIdx("x"), 0);
    EXPECT_EQ(set.GetIdx(late), 2);
}

TEST(ArgSetTest, LargeSetsAnswerLikeTheLinearRule)
{
    CTestArgSet set;
    constexpr int kCount = 20000;
    for (int i = 0; i < kCount; ++i)
        set.AddArg(new CTestArg(("v" + std::to_string(i % (kCount / 2))).c_str(), i));
    // The name looked up before the set grows further keeps its lowest index.
    EXPECT_EQ(set.GetIdx("v7"), 7);
    set.AddArg(new CTestArg("v7", -1));
    set.AddArg(new CTestArg("fresh", -2));
    EXPECT_EQ(set.GetIdx("v7"), 7);
    EXPECT_EQ(set.GetIdx("fresh"), kCount + 1);
    EXPECT_EQ(set.GetIdx("v9999"), 9999);
    set.DelArg(LONG{7});
    EXPECT_EQ(set.GetIdx("v7"), kCount / 2 + 6);

    // A name changed behind the set's back is found under its new name only.
    auto* renamed = static_cast<CTestArg*>(set.GetArg(LONG{0}));
    renamed->m_name = "renamed";
    EXPECT_EQ(set.GetIdx("v0"), kCount / 2 - 1);
    EXPECT_EQ(set.GetArg("renamed"), renamed);
}

TEST(ArgSetTest, AnArgumentHeldTwiceIsDestroyedOnce)
{
    CTestArgSet set;
    auto* twice = new CTestArg("t", 1);
    set.AddArg(twice);
    set.AddArg(new CTestArg("u", 2));
    set.AddArg(twice);
    set.DelArg(LONG{0});
    EXPECT_EQ(set.GetArg(LONG{1}), twice);
    EXPECT_STREQ(twice->GetName(), "t");
    // The set's destructor destroys the rest, each once.
}

TEST(ArgSetTest, DeletionAndOwnership)
{
    CTestArg outside("outside", 0);
    CArgSet shared;
    auto* a = new CTestArg("a", 1);
    shared.AddArg(a);
    shared.AddArg(nullptr);
    EXPECT_EQ(shared.DelArg(&outside), 0);
    EXPECT_EQ(shared.GetCount(), 2);
    // A null element is left in place.
    shared.DelArg(LONG{1});
    EXPECT_EQ(shared.GetCount(), 2);
    EXPECT_EQ(shared.GetArg("missing"), nullptr);

    CArgSet other;
    other.Add(&shared);
    EXPECT_EQ(other.GetArg(LONG{0}), a);
    // Without the flag DeleteAll empties the set and leaves the arguments alive.
    other.DeleteAll();
    EXPECT_EQ(other.GetCount(), 0);
    EXPECT_STREQ(a->GetName(), "a");
    // DelArg destroys whatever the flag says.
    EXPECT_EQ(shared.DelArg(a), 1);
    EXPECT_EQ(shared.GetCount(), 1);
    EXPECT_EQ(shared.DeleteMembers(), 0);
    EXPECT_EQ(shared.ReadKorvoSyd("\\no\\such.syd"), 0);
    EXPECT_EQ(shared.ReadKorvoSyd(static_cast<FILE*>(nullptr)), 0);
}

TEST(ArgSetTest, StoredFormIsTheCountAndTheArguments)
{
    CTestArgSet set;
    auto* a = new CTestArg("a", 1);
    set.AddArg(a);
    set.AddArg(a);
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        ar << static_cast<CObject*>(&set);
        ar.Close();
    }
    std::vector<BYTE> expected = {0xFF, 0xFF, 0xFF, 0xFF, 0x0B, 0x00};
    for (char ch : std::string("CTestArgSet"))
        expected.push_back(static_cast<BYTE>(ch));
    expected.insert(expected.end(), {0x02, 0x00, 0x00, 0x00}); // count
    expected.insert(expected.end(), {0xFF, 0xFF, 0x00, 0x00, 0x08, 0x00});
    for (char ch : std::string("CTestArg"))
        expected.push_back(static_cast<BYTE>(ch));
    expected.insert(expected.end(), {0x01, 'a', 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00});
    expected.insert(expected.end(), {0x04, 0x00}); // the same argument again
    EXPECT_EQ(Bytes(file), expected);

    // Loading into a set that holds arguments drops them first.
    CTestArgSet loaded;
    loaded.AddArg(new CTestArg("old", 0));
    auto in = FileOf(Bytes(file));
    CArchive ar(in.get(), CArchive::load);
    UINT schema;
    ar.ReadClass(RUNTIME_CLASS(CArgSetBase), &schema);
    ar.MapObject(&loaded);
    loaded.Serialize(ar);
    ASSERT_EQ(loaded.GetCount(), 2);
    EXPECT_EQ(loaded.GetArg(LONG{0}), loaded.GetArg(LONG{1}));
    EXPECT_EQ(loaded.GetArg("old"), nullptr);
    // The one argument that is in the set twice is destroyed once.

    auto empty = FileOf({0x00, 0x00, 0x00, 0x00});
    CArchive emptyAr(empty.get(), CArchive::load);
    CTestArgSet none;
    none.Serialize(emptyAr);
    EXPECT_EQ(none.GetCount(), 0);
}

TEST(ArgSetTest, DamagedCountsAreArchiveErrors)
{
    const std::vector<BYTE> records[] = {
        {0xFF, 0xFF, 0xFF, 0xFF},             // negative count
        {0x00, 0x00, 0x00, 0x70},             // far more than there is
        {0x01, 0x00, 0x00, 0x00, 0x00, 0x00}, // a null reference read as an argument is kept
    };
    for (std::size_t i = 0; i < 2; ++i)
    {
        SCOPED_TRACE(i);
        auto file = FileOf(records[i]);
        CArchive ar(file.get(), CArchive::load);
        CTestArgSet set;
        set.AddArg(new CTestArg("kept", 1));
        EXPECT_THROW(set.Serialize(ar), CArchiveException);
        // Nothing is dropped before the count is known to be sound.
        EXPECT_EQ(set.GetCount(), 1);
    }
    auto file = FileOf(records[2]);
    CArchive ar(file.get(), CArchive::load);
    CTestArgSet set;
    set.Serialize(ar);
    EXPECT_EQ(set.GetCount(), 1);
    EXPECT_STREQ(set.GetName(LONG{0}), "");
    EXPECT_EQ(set.GetArg("x"), nullptr);
}

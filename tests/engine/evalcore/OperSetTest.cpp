// Operator sets: lookups, groups, merging, ownership and the help file.
#include "engine/evalcore/OperSet.h"

#include "engine/evalcore/OperBase.h"
#include "platform/base/Path.h"
#include "tests/engine/evalcore/TestTypes.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

using evaltest::Slot;

namespace
{
// Exercises operator sets with two helpers: an operator that can count its live instances through
// a caller's integer, and a set that deletes what was added to it. The tests fill sets by hand,
// then query them by name, index, pointer and group. Adding one set to another shares its groups,
// so the source set must outlive the merged one. The help test builds one expected text and
// compares it with both the string and the file output.
class CNamedOper : public COperBase
{
public:
    explicit CNamedOper(const char* name, int* alive = nullptr) : COperBase(name, 1), m_alive(alive)
    {
        if (m_alive)
            ++*m_alive;
    }
    ~CNamedOper() override
    {
        if (m_alive)
            --*m_alive;
    }
    // The text depends on the help ID: an operator added without one keeps ID 0 and returns an
    // empty string.
    void GetHelpString(CString& out) override { out = GetHelpID() ? "short" : ""; }
    int* m_alive;
};

class COwningSet : public COperSet
{
public:
    int DeleteMembers() override { return 1; }
    // Runs here because a virtual call made from a base destructor would no longer reach this
    // class's DeleteMembers.
    ~COwningSet() override { DeleteAll(); }
};
} // namespace

TEST(OperSetTest, LookupsByNameIndexAndIdentity)
{
    CNamedOper plus("+"), minus("-"), plus2("+");
    COperSet set;
    set.Add(&plus);
    set.Add(&minus, 7);
    set.Add(&plus2);
    // The cast selects the operator overload of Add; a null operator is ignored, so the count
    // below stays 3.
    set.Add(static_cast<COperBase*>(nullptr));
    EXPECT_EQ(set.GetCount(), 3);
    EXPECT_EQ(set.GetOper("+"), &plus);
    EXPECT_EQ(set.GetIdx("-"), 1);
    EXPECT_EQ(set.GetOper("x"), nullptr);
    // Lookup by pointer tells apart operators of equal name: "+" finds plus, while &plus2 gives
    // its own index 2.
    EXPECT_EQ(set.GetIdx(&plus2), 2);
    EXPECT_EQ(set.GetIdx(static_cast<COperBase*>(nullptr)), -1);
    EXPECT_STREQ(set.GetName(LONG{1}), "-");
    EXPECT_STREQ(set.GetName(&plus2), "+");
    EXPECT_STREQ(set.GetName(), "OperSet");
    EXPECT_EQ(minus.GetHelpID(), 7u);
    EXPECT_EQ(plus.GetHelpID(), 0u);

    COperSetBase base;
    EXPECT_STREQ(base.GetName(), "OperSetBase");
    EXPECT_EQ(base.GetOper("+"), nullptr);
    EXPECT_STREQ(base.GetGroupName(3), "All");
    CString trace = "old";
    base.Trace(trace, 1);
    EXPECT_EQ(trace, FormatString("%p OperSetBase", static_cast<void*>(&base)));
    // Pins the order of virtual functions: DeleteAll must sit 12 table entries after SetBrkLine,
    // so a virtual inserted between them breaks this check.
    EXPECT_EQ(Slot(&COperSetBase::DeleteAll), Slot(&CMathObject::SetBrkLine) + 12);
}

TEST(OperSetTest, GroupsCollectWhatIsAddedAfterThem)
{
    CNamedOper early("early"), a("a"), b("b"), c("c");
    COperSet set;
    set.Add(&early);
    EXPECT_EQ(set.GetGroupCount(), 0);
    set.AddGroup("first");
    set.Add(&a);
    set.Add(&b);
    set.AddGroup("second");
    set.Add(&c);
    ASSERT_EQ(set.GetGroupCount(), 2);
    EXPECT_STREQ(set.GetGroupName(0), "first");
    EXPECT_STREQ(set.GetGroupName(-1), "All");
    EXPECT_EQ(set.GetGroup(0)->GetSize(), 2);
    EXPECT_EQ(set.GetGroup(1)->GetAt(0), &c);
    // Index -1 means the whole set, including the operator added before any group existed.
    EXPECT_EQ(set.GetGroup(-1)->GetSize(), 4);
    EXPECT_EQ(set.GetGroup(-1)->GetAt(0), &early);

    COperSet merged;
    merged.Add(static_cast<COperSetBase*>(&set));
    EXPECT_EQ(merged.GetCount(), 4);
    EXPECT_EQ(merged.GetGroup(1), set.GetGroup(1)); // shared, not copied
    EXPECT_STREQ(merged.GetGroupName(1), "second");
}

TEST(OperSetTest, AnOwningSetDestroysItsOperatorsOnce)
{
    int alive = 0;
    {
        COwningSet owner;
        owner.AddGroup("g");
        owner.Add(new CNamedOper("x", &alive));
        owner.Add(new CNamedOper("y", &alive));
        // Declared after owner and therefore destroyed first, while the shared group arrays still
        // exist.
        COperSet view;
        view.Add(static_cast<COperSetBase*>(&owner));
        EXPECT_EQ(alive, 2);
        // The view shares the owner's group arrays and destroys neither them nor the operators.
    }
    EXPECT_EQ(alive, 0);
}

TEST(OperSetTest, AllHelpsInOneTextAndOneFile)
{
    CNamedOper a("a"), b("b");
    COperSet set;
    set.Add(&a, 1);
    set.Add(&b);
    // The initial ">" proves that the text is appended, not replaced.
    CString all = ">";
    set.GetAllHelps(all);
    const std::string rule(39, '-');
    // Operator b has help ID 0 and an empty description, so its entry has no SHORT DESC line.
    const std::string expected =
        ">OPERATION:  'a'\nSHORT DESC: short\n" + rule + "\nOPERATION:  'b'\n" + rule + "\n";
    EXPECT_EQ(all, expected.c_str());

    const std::string folder = korvo::test::NewTestFolder();
    set.GetAllHelps(SystemPath(folder + "/help.txt"));
    // The file starts empty, so the leading ">" of the string case is dropped.
    EXPECT_EQ(korvo::test::ReadText(folder + "/help.txt"), expected.substr(1));
    set.GetAllHelps(JoinPath(SystemPath(folder), "no\\folder\\help.txt")); // nothing happens
}

// The base of the engine's objects: the order of its virtual operations, its defaults, the
// trace text, plain-file reading and writing, the message pump, the load tracker and the
// blocks objects are made in.
#include "engine/evalcore/MathObject.h"

#include "platform/base/Archive.h"
#include "platform/base/Clock.h"
#include "platform/base/Path.h"
#include "tests/engine/evalcore/TestTypes.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <thread>
#include <vector>

using evaltest::Slot;

// Slot gives the position of a virtual function in the table. Adding, removing or moving a virtual
// function in CMathObject shifts the positions after it and fails this test. The casts in the list
// pick one overload where a name has several.
TEST(MathObjectTest, VirtualOperationsKeepTheirTableOrder)
{
    using M = CMathObject;
    const std::ptrdiff_t slots[] = {
        Slot(&M::GetRuntimeClass),
        Slot(&M::Serialize),
        Slot(&M::AssertValid),
        Slot(&M::Dump),
        Slot(&M::GetType),
        Slot(&M::IsAction),
        Slot(&M::IsActive),
        Slot(&M::IsArg),
        Slot(&M::IsOper),
        Slot(&M::IsFcn),
        Slot(&M::IsOperSet),
        Slot(&M::IsArgSet),
        Slot(&M::HasChanged),
        Slot(&M::Is0ary),
        Slot(&M::Is1ary),
        Slot(&M::Is2ary),
        Slot(&M::IsNary),
        Slot(&M::IsArgOr0ary),
        Slot(&M::IsOnly2ary),
        Slot(&M::IsElse),
        Slot(&M::IsLPar),
        Slot(&M::IsRPar),
        Slot(&M::IsLBrace),
        Slot(&M::IsRBrace),
        Slot(&M::IsLBracket),
        Slot(&M::IsRBracket),
        Slot(&M::IsSemicol),
        Slot(&M::IsLA),
        Slot(&M::IsRB),
        Slot(&M::IsLUB),
        Slot(&M::GetName),
        Slot(&M::GetTypeText),
        Slot(static_cast<CString (M::*)()>(&M::GetValueText)),
        Slot(static_cast<void (M::*)(CString&)>(&M::GetValueText)),
        Slot(&M::AppendName),
        Slot(&M::AppendValue),
        Slot(&M::AppendType),
        Slot(&M::AppendClassName),
        Slot(static_cast<int (M::*)(FILE*, int)>(&M::ReadFromFile)),
        Slot(static_cast<int (M::*)(const char*, int)>(&M::ReadFromFile)),
        Slot(static_cast<int (M::*)(FILE*, int)>(&M::PrintToFile)),
        Slot(static_cast<int (M::*)(const char*, int, int)>(&M::PrintToFile)),
        Slot(&M::GetDescription),
        Slot(&M::AddToTree),
        Slot(static_cast<void (M::*)(int)>(&M::Trace)),
        Slot(static_cast<void (M::*)(CString&, int)>(&M::Trace)),
        Slot(&M::IsBrkPoint),
        Slot(&M::IsBrkLine),
        Slot(&M::SetBrkPoint),
        Slot(&M::SetBrkLine),
    };
    // Row 1 is slot 0; the destructor takes the two slots of row 2; row n >= 3 is slot n.
    EXPECT_EQ(slots[0], 0);
    // The two destructor slots shift the entries after the first by two: Serialize has index 1
    // here and slot 3 in the table.
    for (std::size_t i = 1; i < std::size(slots); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(slots[i], static_cast<std::ptrdiff_t>(i + 2));
    }
}

namespace
{
// Overrides a single predicate, to show that the default IsOnly2ary depends on the others: it is
// true for a plain object and turns false once the object is unary.
class CUnary : public CMathObject
{
public:
    BOOL Is1ary() override { return TRUE; }
};
} // namespace

TEST(MathObjectTest, DefaultsOfAnObjectThatOverridesNothing)
{
    CMathObject object;
    EXPECT_STREQ(object.GetName(), "???");
    EXPECT_STREQ(object.GetTypeText(), "");
    EXPECT_EQ(object.GetValueText(), "");
    EXPECT_STREQ(object.GetDescription(), "???");
    EXPECT_EQ(object.GetType(), 1);
    EXPECT_FALSE(object.IsArgOr0ary());
    EXPECT_TRUE(object.IsOnly2ary());
    EXPECT_EQ(object.AddToTree(nullptr, nullptr), nullptr);

    CDumpContext dc;
    object.Dump(dc);
    EXPECT_STREQ(dc.GetText(), "CMathObject");

    CUnary unary;
    EXPECT_FALSE(unary.IsOnly2ary());
    CTestArg arg("x", 1);
    EXPECT_TRUE(arg.IsOnly2ary());
    EXPECT_TRUE(arg.IsArgOr0ary());
}

TEST(MathObjectTest, TraceTextOfObjectsAndArguments)
{
    CMathObject object;
    // Trace appends to the text it is given, so the leading "> " has to survive. The last argument
    // decides whether an argument's value is written: "x=5" with 1, plain "x" with 0.
    CString text = "> ";
    object.Trace(text, 1);
    EXPECT_EQ(text, "> ???  classCMathObject");

    CTestArg arg("x", 5);
    text.Empty();
    arg.Trace(text, 1);
    EXPECT_EQ(text, "x=5  [test]  classCTestArg");
    text.Empty();
    arg.Trace(text, 0);
    EXPECT_EQ(text, "x  [test]  classCTestArg");
}

namespace
{
// Overrides only the forms that take an open FILE, so the calls by path show that those open the
// file and then hand over to the virtual form. The using declarations are needed because the
// overrides would otherwise hide the path overloads.
class CFileUser : public CMathObject
{
public:
    using CMathObject::PrintToFile;
    using CMathObject::ReadFromFile;

    int ReadFromFile(FILE* file, int) override
    {
        ++reads;
        char buffer[16] = {};
        // The comma expression stores the text and then yields 7. Like the 9 returned by
        // PrintToFile, it is an arbitrary number that shows the path form passes the result
        // through unchanged.
        return std::fgets(buffer, sizeof buffer, file) ? (read = buffer, 7) : 0;
    }
    int PrintToFile(FILE* file, int) override
    {
        std::fputs("ab", file);
        return 9;
    }
    int reads = 0;
    std::string read;
};
} // namespace

TEST(MathObjectTest, PlainFilesAreOpenedBySystemPath)
{
    const std::string folder = korvo::test::NewTestFolder();
    const CString path = SystemPath(folder + "/out.txt");
    CFileUser user;

    // A file that cannot be opened gives 0 without reaching the override, so the read count stays
    // at 0.
    EXPECT_EQ(user.ReadFromFile(JoinPath(SystemPath(folder), "missing.txt"), 1), 0);
    EXPECT_EQ(user.reads, 0);

    // The last argument selects appending: 0 starts the file anew and 1 adds to it. The calls
    // therefore leave "ab", then "abab", then "ab" again.
    EXPECT_EQ(user.PrintToFile(path, 1, 0), 9);
    EXPECT_EQ(user.PrintToFile(path, 1, 1), 9);
    EXPECT_EQ(korvo::test::ReadText(folder + "/out.txt"), "abab");
    EXPECT_EQ(user.PrintToFile(path, 0, 0), 9);
    EXPECT_EQ(korvo::test::ReadText(folder + "/out.txt"), "ab");

    EXPECT_EQ(user.ReadFromFile(path, 0), 7);
    EXPECT_EQ(user.reads, 1);
    EXPECT_EQ(user.read, "ab");

    EXPECT_EQ(user.PrintToFile(JoinPath(SystemPath(folder), "no\\such\\folder.txt"), 1, 0), 0);
}

namespace
{
int g_pumps = 0;
void CountingPump()
{
    ++g_pumps;
}
} // namespace

TEST(MathObjectTest, MessagePumpRunsOnlyWhenInstalled)
{
    g_pumps = 0;
    // Holds only if every earlier test in the process has removed its pump, which is why the tests
    // here end by installing null.
    EXPECT_EQ(CMathObject::GetMessagePump(), nullptr);
    CMathObject::YYield(); // nothing installed: nothing happens

    CMathObject::SetMessagePump(CountingPump);
    CMathObject::YYield();
    EXPECT_EQ(g_pumps, 1);
    // Even a wait of zero length runs the pump once.
    CMathObject::Wait(0);
    EXPECT_EQ(g_pumps, 2);
    CMathObject::SetMessagePump(nullptr);
}

namespace
{
// The pump is a plain function and cannot capture the test's local clock, so it reaches it through
// this pointer.
ManualClock* g_waitClock = nullptr;
void PumpThatTakesTenMilliseconds()
{
    ++g_pumps;
    // The pump itself moves the clock. Without this step, time would stand still and Wait would
    // not end.
    g_waitClock->Advance(10);
}
} // namespace

TEST(MathObjectTest, WaitPumpsUntilTheTimeHasPassed)
{
    // The clock starts 8 ticks before the wrap, so the first pump takes it to 2, then 12, then 22.
    // Elapsed time computed as an unsigned difference is 10, 20 and 30, and the third pump is the
    // first to reach 25.
    ManualClock clock(0, 0xFFFFFFF8u); // the wait runs across the wrap of the tick count
    g_waitClock = &clock;
    SetClock(&clock);
    CMathObject::SetMessagePump(PumpThatTakesTenMilliseconds);
    g_pumps = 0;
    CMathObject::Wait(25);
    EXPECT_EQ(g_pumps, 3);
    // Pump and clock are removed before the local clock goes out of scope, or later tests would
    // use a destroyed object.
    CMathObject::SetMessagePump(nullptr);
    SetClock(nullptr);
}

TEST(MathObjectTest, ObjectFieldsTakeOnlyTheirClass)
{
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        CTestArg arg("x", 1);
        CMathObject* object = &arg;
        CMathObject::SerializePtr(ar, object);
        CString text = "text";
        CMathObject::SerializePtr(ar, text);
        // The archive is closed, and its scope ended, before the file is rewound, so that
        // everything buffered has reached the file.
        ar.Close();
    }
    file.SeekToBegin();
    CArchive ar(&file, CArchive::load);
    CMathObject* read = nullptr;
    CMathObject::SerializePtr(ar, read);
    // The loaded object belongs to the caller, and the owner frees it even when an assertion below
    // leaves the test early.
    std::unique_ptr<CMathObject> owner(read);
    ASSERT_NE(dynamic_cast<CTestArg*>(read), nullptr);
    CString text;
    CMathObject::SerializePtr(ar, text);
    EXPECT_EQ(text, "text");

    // An action field meeting an argument is damaged data, not a silent null.
    file.SeekToBegin();
    CArchive again(&file, CArchive::load);
    CActionBase* action = nullptr;
    try
    {
        // The stream starts with the stored CTestArg, a valid object of the wrong class for this
        // field. The load must throw and leave the pointer null.
        CMathObject::SerializePtr(again, action);
        FAIL() << "an argument was taken for an action";
    }
    catch (const CArchiveException& e)
    {
        EXPECT_EQ(e.m_cause, CArchiveException::badClass);
    }
    EXPECT_EQ(action, nullptr);
}

TEST(MathObjectTest, TrackerDestroysWhatWasMadeWhileItLived)
{
    // Made before the tracker exists, so DestroyAll must leave it alone and the test deletes it
    // itself.
    auto* before = new CTestArg("before", 1);
    int alive = 0;
    {
        CMathObjectTracker tracker;
        auto* kept = new CTestArg("a", 1);
        delete new CTestArg("gone", 2);
        // An assignment that owns a part chain: disarmed first, so each dies once.
        auto* owner = new CTestAddAction(kept, kept, kept);
        owner->SetNext(new CTestStep("s"));
        {
            // While trackers are nested, a new object is counted by the inner one only: its count
            // is 1 although the outer tracker already holds objects.
            CMathObjectTracker inner;
            new CTestStep("inner");
            EXPECT_EQ(inner.GetCount(), 1u);
            inner.DestroyAll();
            EXPECT_EQ(inner.GetCount(), 0u);
        }
        // Something made under the outer tracker and destroyed normally drops out of it.
        alive = static_cast<int>(tracker.GetCount());
        tracker.DestroyAll();
        EXPECT_EQ(tracker.GetCount(), 0u);
    }
    EXPECT_EQ(alive, 3);
    EXPECT_STREQ(before->GetName(), "before");
    delete before;
}

namespace
{
// Objects of sizes beside, within and beyond the kept blocks' classes.
template <std::size_t N> class CSizedObject : public CMathObject
{
public:
    // Fills the object with a byte pattern that depends on the seed, so that a block shared with
    // another object or overwritten would show. Values wrap at 256: seed 7 at index 250 gives 257,
    // stored as 1.
    explicit CSizedObject(int seed)
    {
        for (std::size_t i = 0; i < N; ++i)
            m_bytes[i] = static_cast<unsigned char>(seed + static_cast<int>(i));
    }
    bool Holds(int seed) const
    {
        for (std::size_t i = 0; i < N; ++i)
        {
            if (m_bytes[i] != static_cast<unsigned char>(seed + static_cast<int>(i)))
                return false;
        }
        return true;
    }

private:
    std::array<unsigned char, N> m_bytes;
};

// Holds the same number of objects of each size, with the object at index i filled from seed + i.
// It has no destructor that frees them, so DestroyAll must be called before it goes out of scope
// or is filled again; a second Make on top would start its seeds over and Intact would fail.
struct Made
{
    std::vector<CSizedObject<1>*> small;
    std::vector<CSizedObject<200>*> middle;
    std::vector<CSizedObject<2000>*> large;

    void Make(int count, int seed)
    {
        // The sizes are made in turn, so that requests for small, middle and large blocks are
        // interleaved.
        for (int i = 0; i < count; ++i)
        {
            small.push_back(new CSizedObject<1>(seed + i));
            middle.push_back(new CSizedObject<200>(seed + i));
            large.push_back(new CSizedObject<2000>(seed + i));
        }
    }
    bool Intact(int seed) const
    {
        // Collects the addresses, since intact contents alone would not prove that each object has
        // its own block. With 300 of each size, the set must end up with 900 entries.
        std::set<const void*> blocks;
        for (std::size_t i = 0; i < small.size(); ++i)
        {
            const int own = seed + static_cast<int>(i);
            if (!small[i]->Holds(own) || !middle[i]->Holds(own) || !large[i]->Holds(own))
                return false;
            blocks.insert(small[i]);
            blocks.insert(middle[i]);
            blocks.insert(large[i]);
        }
        return blocks.size() == 3 * small.size();
    }
    void DestroyAll()
    {
        for (auto* object : small)
            delete object;
        for (auto* object : middle)
            delete object;
        for (auto* object : large)
            delete object;
        // The vectors are emptied so that no deleted pointer is left behind and Make can start
        // again from index 0.
        small.clear();
        middle.clear();
        large.clear();
    }
};
} // namespace

TEST(MathObjectTest, BlocksOfDestroyedObjectsServeNewOnesOnAnyThread)
{
    Made made;
    made.Make(300, 1);
    ASSERT_TRUE(made.Intact(1));
    made.DestroyAll();
    // Made again in the blocks just freed: each object whole and in a block of its own.
    made.Make(300, 7);
    EXPECT_TRUE(made.Intact(7));

    // Destroyed on another thread, which keeps the blocks until it ends; objects made there
    // and destroyed here come back to this thread.
    std::thread([&] { made.DestroyAll(); }).join();
    Made other;
    std::thread([&] { other.Make(300, 11); }).join();
    EXPECT_TRUE(other.Intact(11));
    other.DestroyAll();
    // Fills the set that was destroyed on the other thread, after this thread has also freed the
    // objects made over there. Blocks that have changed threads in either direction must still be
    // handed out only once.
    made.Make(300, 13);
    EXPECT_TRUE(made.Intact(13));
    made.DestroyAll();
}

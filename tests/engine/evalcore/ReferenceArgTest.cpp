// Reference arguments: member and index arguments pass every operation to their
// reference with the parent, and store nothing of their own.
#include "engine/evalcore/ReferenceArg.h"

#include "engine/evalcore/AssignAction.h"
#include "engine/evalcore/ReferenceBase.h"
#include "engine/evalcore/ValueType.h"
#include "platform/base/Archive.h"
#include "tests/engine/evalcore/TestTypes.h"

#include <gtest/gtest.h>

namespace
{
// A member that holds one long value of its own beside the parent.
class CValueMember : public CMemberBase
{
public:
    // The name given here becomes the part after the dot in the argument's name, as in "tank.hi".
    CValueMember() : CMemberBase("hi") {}
    CValueType* GetValueType() override { return CValueType::m_tLong; }
    // The cast yields null for a null source as well as for another class, so both are refused.
    // That refusal is what makes CheckAssignType return null for a plain CArgBase.
    BOOL IsCompatible(CArgBase* source) override { return dynamic_cast<CTestArg*>(source) != nullptr; }
    // The source must already have passed IsCompatible, because the cast below is unchecked. The
    // parent is ignored, since the value lives in this object.
    int SetValue(CArgBase*, CArgBase* source) override
    {
        value = static_cast<CTestArg*>(source)->m_value;
        return 1;
    }
    LONG value = 0;
};

// Indexes of up to three dimensions; records the last indexes it was asked with.
class CGrid : public CIndexBase
{
public:
    explicit CGrid(int dims) : m_dims(dims) {}
    const char* GetName() override { return "grid"; }
    int GetDim() override { return m_dims; }
    // Keeps the indexes as they arrive, so a test can see what Assign passed on after computing
    // them.
    int SetValue(CArgBase*, CArgBase*, int i1, int i2, int i3) override
    {
        last[0] = i1;
        last[1] = i2;
        last[2] = i3;
        return 1;
    }
    int m_dims;
    int last[3] = {0, 0, 0};
};
} // namespace

TEST(ReferenceArgTest, MemberArgumentWorksThroughItsMember)
{
    CTestArg parent("tank", 5, TRUE);
    CValueMember member;
    // The caller owns the argument that GetArg creates; the parent and the member must outlive it.
    std::unique_ptr<CArgBase> arg(member.GetArg(&parent));
    EXPECT_STREQ(arg->GetName(), "tank.hi");
    EXPECT_STREQ(arg->GetTypeText(), "long");
    EXPECT_TRUE(arg->IsReference());
    EXPECT_TRUE(arg->IsMember());
    EXPECT_STREQ(arg->GetDescription(), "MemberArgBase");
    // Validity is the parent's.
    EXPECT_TRUE(arg->IsValid());
    // Invalidating the argument marks the parent, which is the only place validity is kept.
    arg->SetInvalid();
    EXPECT_FALSE(parent.IsValid());

    CTestArg source("s", 12);
    EXPECT_EQ(arg->CheckAssignType(&source), RUNTIME_CLASS(CAssignAction));
    CArgBase plain;
    EXPECT_EQ(arg->CheckAssignType(&plain), nullptr);
    // The value 12 travels through the member's SetValue into member.value, even though the parent
    // was made invalid above.
    EXPECT_EQ(arg->Assign(&source), 1);
    EXPECT_EQ(member.value, 12);
}

TEST(ReferenceArgTest, IndexArgumentsComputeOneIndexPerDimension)
{
    CTestArg parent("m", 0);
    CTestArg i("i", 1), j("j", 2), k("k", 3), bad("bad", -4);
    // Three index arguments are passed in every case, but only the first dims of them count. With
    // dims 2, i and j give 1 and 2, k is ignored and the third index is -1.
    const struct
    {
        int dims;
        int expected[3];
    } cases[] = {{1, {1, -1, -1}}, {2, {1, 2, -1}}, {3, {1, 2, 3}}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.dims);
        CGrid grid(c.dims);
        std::unique_ptr<CArgBase> arg(grid.GetArg(&parent, &i, &j, &k));
        ASSERT_NE(arg, nullptr);
        auto* indexArg = static_cast<CIndexArgBase*>(arg.get());
        // Starting at 9, which no case expects, reveals an output that GetIndexes leaves
        // unwritten.
        int i1 = 9, i2 = 9, i3 = 9;
        EXPECT_EQ(indexArg->GetIndexes(i1, i2, i3), 1);
        EXPECT_EQ(i1, c.expected[0]);
        EXPECT_EQ(i2, c.expected[1]);
        EXPECT_EQ(i3, c.expected[2]);
        EXPECT_STREQ(arg->GetName(), "m.grid");
        CTestArg source("s", 1);
        EXPECT_EQ(arg->Assign(&source), 1);
        // Compares the last index in use: for dims 2 that is last[1], which must be 2.
        EXPECT_EQ(grid.last[c.dims - 1], c.expected[c.dims - 1]);
    }
    CGrid none(0);
    // A reference with no dimensions cannot be indexed, so GetArg returns null instead of an
    // argument.
    EXPECT_EQ(none.GetArg(&parent, &i, nullptr, nullptr), nullptr);

    // An index argument without a valid index does nothing.
    CGrid grid(2);
    // The second index comes from bad, whose value is -4. GetIndexes still writes that value to i2
    // but returns 0, which makes Assign return 0 and the argument invalid.
    CIndexArg2 broken(&parent, &grid, &i, &bad);
    int i1, i2, i3;
    EXPECT_EQ(broken.GetIndexes(i1, i2, i3), 0);
    EXPECT_EQ(i2, -4);
    CTestArg source("s", 1);
    EXPECT_EQ(broken.Assign(&source), 0);
    EXPECT_FALSE(broken.IsValid());
}

TEST(ReferenceArgTest, RecordsAreEmpty)
{
    CTestArg parent("p", 0);
    CValueMember member;
    CMemberArg memberArg(&parent, &member);
    CGrid grid(1);
    CIndexArg1 indexArg(&parent, &grid, &parent);
    // Storing through a base class pointer still records the object's own class, so the name in
    // the file is CMemberArg.
    CMemberArgBase* objects[] = {&memberArg};
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        ar << objects[0];
        ar << static_cast<CObject*>(&indexArg);
        ar.Close();
    }
    // Two class records (schema 0) and nothing else.
    std::vector<BYTE> expected = {0xFF, 0xFF, 0x00, 0x00, 0x0A, 0x00};
    // Both class names have ten characters, matching the length 0x0A before each, and follow
    // without a terminator. Renaming either class changes the expected bytes.
    for (char ch : std::string("CMemberArg"))
        expected.push_back(static_cast<BYTE>(ch));
    expected.insert(expected.end(), {0xFF, 0xFF, 0x00, 0x00, 0x0A, 0x00});
    for (char ch : std::string("CIndexArg1"))
        expected.push_back(static_cast<BYTE>(ch));
    EXPECT_EQ(evaltest::Bytes(file), expected);
}

// The long/float value interface: the order of its operations, and what a class that only
// names itself reports and does.
#include "engine/evalcore/ArgLFBase.h"

#include "tests/engine/evalcore/TestTypes.h"

#include <gtest/gtest.h>

#include <vector>

using evaltest::Slot;

namespace
{
// Pins down the long/float interface with two small classes: one overrides nothing but the name
// and so exposes the defaults, the other records what reaches SetLong and TraceValue. The tests
// check the order of the virtual operations, that the defaults hold no value, and that the helper
// operations go through the overridable ones.
class CNamedOnly : public CArgLFBase
{
public:
    // Returns a reference, so the string has to be a member that lives as long as the object.
    const CString& GetName() override { return m_name; }
    CString m_name = "only";
};

class CRecordingLF : public CNamedOnly
{
public:
    void SetLong(LONG value) override { writes.push_back(value); }
    void TraceValue() override { ++traces; }
    std::vector<LONG> writes;
    int traces = 0;
};
} // namespace

TEST(ArgLFBaseTest, OperationsFollowThoseOfCObject)
{
    using L = CArgLFBase;
    const std::ptrdiff_t slots[] = {
        Slot(&L::GetName),  Slot(&L::Exists),     Slot(&L::IsValid),  Slot(&L::SetInvalid),
        Slot(&L::IsLng),    Slot(&L::GetLong),    Slot(&L::GetFloat), Slot(&L::SetLong),
        Slot(&L::SetFloat), Slot(&L::TraceValue), Slot(&L::Clear),    Slot(&L::SetTrueFalse),
    };
    // Counting starts after the last virtual operation of CObject, so only the order within this
    // interface is fixed.
    const std::ptrdiff_t first = Slot(&CObject::Dump) + 1;
    for (std::size_t i = 0; i < std::size(slots); ++i)
    {
        SCOPED_TRACE(i + 1);
        EXPECT_EQ(slots[i], first + static_cast<std::ptrdiff_t>(i));
    }
}

TEST(ArgLFBaseTest, AClassThatOnlyNamesItselfReportsNoValue)
{
    CNamedOnly only;
    EXPECT_EQ(only.GetName(), "only");
    EXPECT_EQ(only.Exists(), 0);
    EXPECT_EQ(only.IsValid(), 0);
    EXPECT_EQ(only.IsLng(), 0);
    EXPECT_TRUE(only.IsFloat());
    EXPECT_EQ(only.GetLong(), 0);
    EXPECT_EQ(only.GetFloat(), 0.0f);
    // The default setters drop their argument, so GetLong still gives 0 afterwards.
    only.SetLong(5);
    only.SetFloat(2.5f);
    only.SetInvalid();
    EXPECT_EQ(only.GetLong(), 0);
    EXPECT_TRUE(only.IsKindOf(RUNTIME_CLASS(CArgLFBase)));
}

TEST(ArgLFBaseTest, ClearAndTrueFalseStoreThroughSetLong)
{
    CRecordingLF value;
    value.SetTrueFalse(5);
    value.SetTrueFalse(0);
    value.SetTrueFalse(-1);
    value.Clear();
    // Any nonzero input, 5 or -1, is stored as 1, and Clear stores 0 by the same path.
    EXPECT_EQ(value.writes, (std::vector<LONG>{1, 0, 1, 0}));
    value.Trace("ignored");
    EXPECT_EQ(value.traces, 1);
}

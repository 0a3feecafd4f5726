// Arguments of generated code: what an unbound argument answers, how a bound one forwards
// to the value of the running system, binding by name, value assignments, and the
// operators with a number on the left.
#include "engine/evalcore/ExeArg.h"

#include "platform/base/Map.h"

#include <gtest/gtest.h>

namespace
{
// A value of the running system, as a process variable is: a long or float that may be
// invalid, or that may not exist at all.
class CSystemValue : public CArgLFBase
{
public:
    CSystemValue(const char* name, bool isLong, float value, int valid = 1)
        : m_name(name), m_isLong(isLong), m_value(value), m_valid(valid)
    {}
    const CString& GetName() override { return m_name; }
    int Exists() override { return m_exists; }
    int IsValid() override { return m_valid; }
    void SetInvalid() override { m_valid = 0; }
    int IsLng() override { return m_isLong ? 1 : 0; }
    LONG GetLong() override { return static_cast<LONG>(m_value); }
    float GetFloat() override { return m_value; }
    void SetLong(LONG value) override { Store(static_cast<float>(value)); }
    void SetFloat(float value) override { Store(value); }
    void TraceValue() override { ++m_traces; }

    void Store(float value)
    {
        m_value = m_isLong ? static_cast<float>(static_cast<LONG>(value)) : value;
        m_valid = 1;
        ++m_writes;
    }

    CString m_name;
    bool m_isLong;
    float m_value;
    int m_valid;
    int m_exists = 1;
    int m_writes = 0;
    int m_traces = 0;
};
} // namespace

TEST(ExeArgTest, AnUnboundArgumentIsAnInvalidLongZeroAndIgnoresWrites)
{
    CExeArg arg;
    EXPECT_EQ(arg.GetArg(), nullptr);
    EXPECT_EQ(arg.GetName(), "???");
    EXPECT_EQ(arg.Exists(), 0);
    EXPECT_EQ(arg.IsValid(), 0);
    EXPECT_EQ(arg.IsLng(), 1);
    EXPECT_EQ(arg.GetLong(), 0);
    EXPECT_EQ(arg.GetFloat(), 0.0f);
    arg.SetLong(5);
    arg.SetFloat(5.0f);
    arg.SetInvalid();
    arg.TraceValue();
    arg = 3;
    arg = CLongFloat(LONG{4}, 1);
    CLongFloat lf = arg;
    EXPECT_EQ(lf.IsLng(), 1);
    EXPECT_EQ(lf.IsValid(), 0);
    EXPECT_EQ(lf.GetLong(), 0);
    EXPECT_EQ(static_cast<LONG>(arg), 0);
    EXPECT_EQ(static_cast<float>(arg), 0.0f);
}

TEST(ExeArgTest, ABoundArgumentForwardsToItsValue)
{
    CSystemValue level("level", false, 2.5f);
    CExeArg arg;
    arg.SetArg(&level);
    EXPECT_EQ(arg.GetName(), "level");
    EXPECT_EQ(arg.Exists(), 1);
    EXPECT_EQ(arg.IsValid(), 1);
    EXPECT_EQ(arg.IsLng(), 0);
    EXPECT_EQ(arg.GetFloat(), 2.5f);
    EXPECT_EQ(arg.GetLong(), 2);
    EXPECT_EQ(static_cast<float>(arg), 2.5f);
    EXPECT_EQ(static_cast<LONG>(arg), 2);
    arg.TraceValue();
    EXPECT_EQ(level.m_traces, 1);
    const CLongFloat lf = arg.GetLF();
    CLongFloat copy(lf);
    EXPECT_EQ(copy.IsLng(), 0);
    EXPECT_EQ(copy.GetFloat(), 2.5f);
    const CExeArg& constant = arg;
    CLongFloat fromConst(constant);
    EXPECT_EQ(fromConst.GetFloat(), 2.5f);

    // Only a value that exists and is valid is valid.
    level.m_exists = 0;
    EXPECT_EQ(arg.IsValid(), 0);
    EXPECT_EQ(arg.GetLF().IsValid(), 0);
    level.m_exists = 1;
    arg.SetInvalid();
    EXPECT_EQ(level.m_valid, 0);
    EXPECT_EQ(arg.IsValid(), 0);
    arg.SetFloat(1.25f);
    EXPECT_EQ(level.m_value, 1.25f);
    EXPECT_EQ(arg.IsValid(), 1);
}

TEST(ExeArgTest, FindBindsByNameFromTheMap)
{
    CSystemValue a("a", true, 1), b("b", true, 2);
    CMapStringToPtr map;
    map.SetAt("a", &a);
    map.SetAt("b", &b);
    CExeArg arg;
    EXPECT_TRUE(arg.Find("b", map));
    EXPECT_EQ(arg.GetArg(), &b);
    // A name the map does not hold leaves the binding as it was.
    EXPECT_FALSE(arg.Find("c", map));
    EXPECT_EQ(arg.GetArg(), &b);
    EXPECT_FALSE(arg.Find(nullptr, map));
    EXPECT_TRUE(arg.Find("a", map));
    EXPECT_EQ(arg.GetLong(), 1);
}

TEST(ExeArgTest, AssignmentsStoreIntoTheBoundValue)
{
    CSystemValue count("count", true, 0), level("level", false, 0);
    CExeArg c, l;
    c.SetArg(&count);
    l.SetArg(&level);

    // Set: an invalid source invalidates, a long is stored with SetLong, a float with SetFloat.
    CLongFloat f(7.9f, 1), invalid(LONG{3}, 0);
    c.Set(&f);
    EXPECT_EQ(count.m_value, 7.0f);
    c.Set(&invalid);
    EXPECT_EQ(count.m_valid, 0);
    EXPECT_EQ(count.m_value, 7.0f);
    c.Set(nullptr);
    EXPECT_EQ(count.m_valid, 0);

    l = CLongFloat(LONG{4}, 1);
    EXPECT_EQ(level.m_value, 4.0f);
    c = l;
    EXPECT_EQ(count.m_value, 4.0f);
    EXPECT_EQ(count.m_valid, 1);
    // The binding stays: assigning an argument assigns its value.
    EXPECT_EQ(c.GetArg(), &count);
    l = 2.75;
    EXPECT_EQ(level.m_value, 2.75f);
    l = 1.5f;
    EXPECT_EQ(level.m_value, 1.5f);
    c = -3;
    EXPECT_EQ(count.m_value, -3.0f);
    c = c;
    EXPECT_EQ(count.m_value, -3.0f);

    // Numbers reach only a value that exists.
    count.m_exists = 0;
    const int writes = count.m_writes;
    c = 9;
    c = 9.5f;
    c = 9.5;
    EXPECT_EQ(count.m_writes, writes);
}

TEST(ExeArgTest, OperatorsReadTheBoundValues)
{
    CSystemValue a("a", true, 7), b("b", false, 2.0f);
    CExeArg x, y;
    x.SetArg(&a);
    y.SetArg(&b);
    CLongFloat q = x.Divide(&y);
    EXPECT_EQ(q.IsLng(), 0);
    EXPECT_EQ(q.GetFloat(), 3.5f);
    CLongFloat r = x / 2;
    EXPECT_EQ(r.GetLong(), 3);
    CLongFloat s = 1 + x;
    EXPECT_EQ(s.GetLong(), 8);
    CLongFloat t = 1.0f - y;
    EXPECT_EQ(t.GetFloat(), -1.0f);
    CLongFloat u = 14 % x;
    EXPECT_EQ(u.GetLong(), 0);
    CLongFloat v = 7 == x;
    EXPECT_EQ(v.GetLong(), 1);
    CLongFloat w = 3 / CExeArg();
    EXPECT_EQ(w.IsValid(), 0);
    b.m_valid = 0;
    CLongFloat z = 2.0f * y;
    EXPECT_EQ(z.IsValid(), 0);
}

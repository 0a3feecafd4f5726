// Typed functions: arity answers, names, and the stored form with and without a registered
// identifier.
#include "engine/evalcore/FcnBase.h"

#include "engine/evalcore/RegisterFcn.h"
#include "platform/base/Archive.h"
#include "tests/engine/evalcore/TestTypes.h"

#include <gtest/gtest.h>

using evaltest::Bytes;
using evaltest::FileOf;
using evaltest::Slot;

namespace
{
int g_add;

class CArityFcn : public CFcnBase
{
    DECLARE_DYNCREATE(CArityFcn)
public:
    CArityFcn() = default;
    CArityFcn(const char* name, int arguments, BOOL useId)
        : CFcnBase(name), m_arguments(arguments), m_useId(useId)
    {}
    int GetNArguments() override { return m_arguments; }
    BOOL UseFcnID() override { return m_useId; }
    // Depends on m_strFcnID being filled already; loading reads the identifier first and then
    // comes here for the address.
    void GetFromFcnID() override { m_pFcn = CRegisterFcn::GetRegFcn(m_strFcnID); }
    void SetAttrib(DWORD attrib) { m_dwAttrib = attrib; }

    int m_arguments = 2;
    BOOL m_useId = TRUE;
    void* m_pFcn = nullptr;
};
IMPLEMENT_DYNCREATE(CArityFcn, CFcnBase)
} // namespace

TEST(FcnBaseTest, ArityAnswersAndNames)
{
    // Both -1 and 0 count as no arguments. Two arguments are answered only by IsNary(2), since
    // Is2ary stays false in this class even then, and IsNary without a number holds for three.
    const struct
    {
        int arguments;
        bool is0, is1, isN, isN2;
    } cases[] = {
        {-1, true, false, false, false}, {0, true, false, false, false}, {1, false, true, false, false},
        {2, false, false, false, true},  {3, false, false, true, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.arguments);
        CArityFcn fcn("f", c.arguments, FALSE);
        EXPECT_EQ(fcn.Is0ary() != 0, c.is0);
        EXPECT_EQ(fcn.Is1ary() != 0, c.is1);
        EXPECT_FALSE(fcn.Is2ary());
        EXPECT_EQ(fcn.IsNary() != 0, c.isN);
        EXPECT_EQ(fcn.IsNary(2) != 0, c.isN2);
    }
    // The name given to the constructor shows up only in the C++ name, while GetName answers with
    // the placeholder.
    CFcnBase plain("add");
    EXPECT_STREQ(plain.GetName(), "???");
    CString name;
    plain.GetNameCPP(name);
    EXPECT_EQ(name, "Fcn_add");
    EXPECT_TRUE(plain.IsFcn());
    EXPECT_TRUE(plain.Returns());
    EXPECT_EQ(plain.GetNArguments(), -1);
    EXPECT_EQ(plain.TestValues(nullptr, nullptr), 1);
    // Pins the place of GetFromFcnID in the table of virtual methods, twenty behind SetBrkLine.
    EXPECT_EQ(Slot(&CFcnBase::GetFromFcnID), Slot(&CMathObject::SetBrkLine) + 20);
}

TEST(FcnBaseTest, StoredFormCarriesTheRegisteredIdentifier)
{
    CRegisterFcn registry;
    registry.SetPackageName("TESTFCN.DLL");
    registry.Register(&g_add, "add_LL");

    CArityFcn withId("add", 2, TRUE);
    withId.SetAttrib(0x11223344);
    withId.SetFcnID(&g_add);
    // The identifier joins package name and registered name with one backslash.
    EXPECT_EQ(withId.GetFcnID(), "TESTFCN.DLL\\add_LL");
    CArityFcn withoutId("neg", 1, FALSE);
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        withId.Serialize(ar);
        withoutId.Serialize(ar);
        ar.Close();
    }
    // A length byte and the name, then the attribute with its lowest byte first, then the
    // identifier's length: 11 + 1 + 6 = 18, or 0x12.
    std::vector<BYTE> expected = {0x03, 'a', 'd', 'd', 0x44, 0x33, 0x22, 0x11, 0x12};
    for (char ch : std::string("TESTFCN.DLL\\add_LL"))
        expected.push_back(static_cast<BYTE>(ch));
    // No length byte for an identifier follows the attribute, not even a zero.
    expected.insert(expected.end(), {0x03, 'n', 'e', 'g', 0x00, 0x00, 0x00, 0x00});
    EXPECT_EQ(Bytes(file), expected);

    auto in = FileOf(expected);
    CArchive ar(in.get(), CArchive::load);
    // Whether an identifier follows is not stored in the record, so the loading object must give
    // the same UseFcnID answer as the one that stored it, or the reader loses its place.
    CArityFcn loaded("", 2, TRUE);
    loaded.Serialize(ar);
    EXPECT_EQ(loaded.GetFcnName(), "add");
    EXPECT_EQ(loaded.GetAttrib(), 0x11223344u);
    EXPECT_EQ(loaded.m_pFcn, &g_add);
    // Without an identifier the loader reads none: the next record follows at once.
    CArityFcn second("", 1, FALSE);
    second.Serialize(ar);
    EXPECT_EQ(second.GetFcnName(), "neg");
    EXPECT_EQ(second.GetFcnID(), "");

    CArityFcn unknown("x", 2, TRUE);
    // Only its address is used; an address unknown to the registry gives an empty identifier.
    int notRegistered;
    unknown.SetFcnID(&notRegistered);
    EXPECT_EQ(unknown.GetFcnID(), "");
}

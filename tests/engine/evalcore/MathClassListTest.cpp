// The class-wide lists of registered run-time classes of the engine's base classes.
#include "engine/evalcore/ArgBase.h"
#include "engine/evalcore/ArgSetBase.h"
#include "engine/evalcore/CompilerBase.h"
#include "engine/evalcore/DrawBase.h"
#include "engine/evalcore/ErrorBase.h"
#include "engine/evalcore/OperSetBase.h"
#include "tests/engine/evalcore/TestTypes.h"

#include <gtest/gtest.h>

// Checks that run-time classes are registered by name in static lists, a separate one for each
// base class. Registering a null pointer, the same class again or another record with a known name
// leaves the list unchanged, and a lookup that finds no exact match gives null. The lists live as
// long as the process, so the exact counts hold only while no other test in it registers classes
// with the same bases.
TEST(MathClassListTest, FirstRegistrationOfANameWinsAndNamesMatchExactly)
{
    CArgBase::Register(RUNTIME_CLASS(CTestArg));
    CArgBase::Register(RUNTIME_CLASS(CTestArg));
    CArgBase::Register(nullptr);
    EXPECT_EQ(CArgBase::m_rcaRegistered.GetSize(), 1);
    EXPECT_EQ(CArgBase::GetRegistered("CTestArg"), RUNTIME_CLASS(CTestArg));
    EXPECT_EQ(CArgBase::GetRegistered("ctestarg"), nullptr);
    EXPECT_EQ(CArgBase::GetRegistered(nullptr), nullptr);

    // Another record that bears a registered name is not taken.
    CRuntimeClass impostor = *RUNTIME_CLASS(CTestArg);
    // The copy has the same name but another address, so the pointer comparison below shows which
    // of the two records the list kept.
    CArgBase::Register(&impostor);
    EXPECT_EQ(CArgBase::m_rcaRegistered.GetSize(), 1);
    EXPECT_EQ(CArgBase::GetRegistered("CTestArg"), RUNTIME_CLASS(CTestArg));
}

TEST(MathClassListTest, EachBaseClassKeepsItsOwnList)
{
    CArgSetBase::Register(RUNTIME_CLASS(CTestArgSet));
    CErrorBase::Register(RUNTIME_CLASS(CTestErrors));
    EXPECT_EQ(CArgSetBase::GetRegistered("CTestArgSet"), RUNTIME_CLASS(CTestArgSet));
    EXPECT_EQ(CErrorBase::GetRegistered("CTestArgSet"), nullptr);
    EXPECT_EQ(CCompilerBase::GetRegistered("CTestErrors"), nullptr);
    // No test here registers anything with these two bases, so an entry in their lists would have
    // come from another base's registration.
    EXPECT_EQ(COperSetBase::m_rcaRegistered.GetSize(), 0);
    EXPECT_EQ(CDrawBase::m_rcaRegistered.GetSize(), 0);
}

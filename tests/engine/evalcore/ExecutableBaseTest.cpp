// Script classes written as C++ source: the order of their operations, a run that is not
// initialised, the one-time preparation, the errors of a run, and the class registry.
#include "engine/evalcore/ExecutableBase.h"

#include "tests/engine/evalcore/TestTypes.h"

#include <gtest/gtest.h>

using evaltest::Slot;

namespace
{
// Checks the base of script executables through a small class whose answers are set by fields and
// whose runs and preparations are counted. CreateArgSet sets the initialised mark, and without it
// Execute and ExecuteInit answer FALSE with an error. Once marked, the first Execute goes through
// DoExecuteInit before Run, and later ones go straight to Run unless the preparation failed. The
// last test works on the registry, which is static and shared by the whole program, so it measures
// changes against the size found at its start.
class CTestExecutable : public CExecutableBase
{
    DECLARE_DYNCREATE(CTestExecutable)
public:
    BOOL CreateArgSet() override
    {
        // The mark follows m_canInit in both directions, so a failed CreateArgSet leaves the
        // object marked as not initialised.
        SetInitialized(m_canInit);
        return m_canInit;
    }
    BOOL Run() override
    {
        // Counted before the answer is given, so a run that fails can be told from one that was
        // never started.
        ++m_runs;
        return m_runResult;
    }
    BOOL DoExecuteInit() override
    {
        ++m_inits;
        return m_initResult;
    }
    void AddError(const char* text) { m_saErrors.Add(text); }

    BOOL m_canInit = TRUE;
    BOOL m_runResult = TRUE;
    BOOL m_initResult = TRUE;
    int m_runs = 0;
    int m_inits = 0;
};
IMPLEMENT_DYNCREATE(CTestExecutable, CExecutableBase)

// A creatable class that is no executable.
class CNotExecutable : public CObject
{
    DECLARE_DYNCREATE(CNotExecutable)
public:
    ~CNotExecutable() override { ++destroyed; }
    static int destroyed;
};
// Static, so the count can still be read after the object that raised it is gone.
int CNotExecutable::destroyed = 0;
IMPLEMENT_DYNCREATE(CNotExecutable, CObject)

std::vector<std::string> Errors(CExecutableBase& executable)
{
    CStringArray errors;
    std::vector<std::string> out;
    // A false answer from GetErrors becomes an empty list, which the tests read as "no errors".
    if (!executable.GetErrors(errors))
        return out;
    for (int i = 0; i < errors.GetSize(); ++i)
        out.push_back(errors[i].GetString());
    return out;
}
} // namespace

TEST(ExecutableBaseTest, OperationsFollowThoseOfCObject)
{
    using E = CExecutableBase;
    const std::ptrdiff_t slots[] = {Slot(&E::CreateArgSet), Slot(&E::Execute),       Slot(&E::Run),
                                    Slot(&E::ExecuteInit),  Slot(&E::DoExecuteInit), Slot(&E::GetErrors)};
    // The first own operation must sit directly behind Dump, and the others follow without a gap:
    // Run, at index 2, has to be at first + 2. Inserting or reordering a virtual method in the
    // base breaks this.
    const std::ptrdiff_t first = Slot(&CObject::Dump) + 1;
    for (std::size_t i = 0; i < std::size(slots); ++i)
    {
        // Positions are reported from 1, so a failure at index 0 shows as 1.
        SCOPED_TRACE(i + 1);
        EXPECT_EQ(slots[i], first + static_cast<std::ptrdiff_t>(i));
    }
}

TEST(ExecutableBaseTest, AnObjectNeverInitialisedDoesNotRun)
{
    CTestExecutable executable;
    EXPECT_FALSE(executable.IsInitialized());
    EXPECT_EQ(Errors(executable), std::vector<std::string>{});
    EXPECT_EQ(executable.Execute(), FALSE);
    EXPECT_EQ(Errors(executable), std::vector<std::string>{"Executable not initialized."});
    // The refused ExecuteInit leaves one message and not two, so the error from the refused
    // Execute before it is not kept.
    EXPECT_EQ(executable.ExecuteInit(), FALSE);
    EXPECT_EQ(Errors(executable), std::vector<std::string>{"Executable not initialized."});
    EXPECT_EQ(executable.m_runs, 0);
    EXPECT_EQ(executable.m_inits, 0);

    // Here CreateArgSet is called but fails, and Execute must refuse just as if it had never been
    // called.
    executable.m_canInit = FALSE;
    EXPECT_FALSE(executable.CreateArgSet());
    EXPECT_EQ(executable.Execute(), FALSE);
}

TEST(ExecutableBaseTest, TheFirstRunPreparesOnce)
{
    CTestExecutable executable;
    ASSERT_TRUE(executable.CreateArgSet());
    // Planted before the run so that the empty list afterwards shows that Execute cleared it.
    executable.AddError("old");
    EXPECT_EQ(executable.Execute(), TRUE);
    // Each run starts with no errors.
    EXPECT_EQ(Errors(executable), std::vector<std::string>{});
    EXPECT_EQ(executable.Execute(), TRUE);
    EXPECT_EQ(executable.m_inits, 1);
    EXPECT_EQ(executable.m_runs, 2);
    // This third run fails in Run itself. The count of 2 checked after the explicit ExecuteInit
    // also shows that this run did not prepare again.
    executable.m_runResult = FALSE;
    EXPECT_EQ(executable.Execute(), FALSE);
    // ExecuteInit prepares whenever it is asked.
    EXPECT_EQ(executable.ExecuteInit(), TRUE);
    EXPECT_EQ(executable.m_inits, 2);

    // A failed preparation fails the run and is tried again by the next one.
    CTestExecutable failing;
    failing.CreateArgSet();
    failing.m_initResult = FALSE;
    EXPECT_EQ(failing.Execute(), FALSE);
    EXPECT_EQ(failing.m_runs, 0);
    failing.m_initResult = TRUE;
    EXPECT_EQ(failing.Execute(), TRUE);
    // One failed preparation and one repeated preparation make 2, while Run was reached only the
    // second time.
    EXPECT_EQ(failing.m_inits, 2);
    EXPECT_EQ(failing.m_runs, 1);

    // The base's own preparation succeeds.
    CTestExecutable plain;
    // The qualified name bypasses the override in the test class, so the base's own body is what
    // answers.
    EXPECT_EQ(plain.CExecutableBase::DoExecuteInit(), TRUE);
}

TEST(ExecutableBaseTest, ClassesAreFiledByNameAndCreated)
{
    // Other classes may already be filed, so the new entries are looked for from this index on.
    const int filed = CExecutableBase::m_rtaRegClasses.GetSize();
    EXPECT_TRUE(CExecutableBase::Register(RUNTIME_CLASS(CTestExecutable), "Pump control"));
    // A second class under a used name is refused; the first stays.
    EXPECT_FALSE(CExecutableBase::Register(RUNTIME_CLASS(CNotExecutable), "Pump control"));
    EXPECT_EQ(CExecutableBase::Find("Pump control"), RUNTIME_CLASS(CTestExecutable));
    EXPECT_TRUE(CExecutableBase::Register(RUNTIME_CLASS(CNotExecutable), "Not a script"));
    EXPECT_FALSE(CExecutableBase::Register(nullptr, "Nothing"));
    EXPECT_FALSE(CExecutableBase::Register(RUNTIME_CLASS(CTestExecutable), nullptr));
    // Five calls to Register were made and two succeeded. The refused ones, a used name, a null
    // class and a null name, must leave nothing behind in either array.
    ASSERT_EQ(CExecutableBase::m_rtaRegClasses.GetSize(), filed + 2);
    EXPECT_EQ(CExecutableBase::m_rtaRegClasses[filed], RUNTIME_CLASS(CTestExecutable));
    EXPECT_EQ(CExecutableBase::m_saRegNames[filed], "Pump control");
    EXPECT_EQ(CExecutableBase::m_saRegNames[filed + 1], "Not a script");
    // Names are compared with regard to case.
    EXPECT_EQ(CExecutableBase::Find("pump control"), nullptr);
    EXPECT_EQ(CExecutableBase::Find(nullptr), nullptr);

    // The caller owns the created object and has to delete it, which the smart pointer does here.
    std::unique_ptr<CExecutableBase> made(CExecutableBase::FindAndCreate("Pump control"));
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->IsKindOf(RUNTIME_CLASS(CTestExecutable)));
    // An object of a class that is no executable is destroyed again.
    const int destroyed = CNotExecutable::destroyed;
    // The count rises by one although null is returned, so the object is made first, found to be
    // of the wrong kind and then deleted.
    EXPECT_EQ(CExecutableBase::FindAndCreate("Not a script"), nullptr);
    EXPECT_EQ(CNotExecutable::destroyed, destroyed + 1);
    EXPECT_EQ(CExecutableBase::FindAndCreate("Unknown"), nullptr);
}

// The library's identity and its entry points, as the package loader sees them.
#include "engine/evalcore/Evalcore.h"

#include "engine/evalcore/DLL.h"
#include "engine/evalcore/RegisterFcn.h"
#include "platform/base/Object.h"

#include <gtest/gtest.h>

// Looks at the loaded library from outside, the way a package loader would, through its entry
// functions, the list of attached libraries and the runtime class table. Nothing is set up here:
// loading the library must already have attached it, created its function registry and made its
// classes findable by name.
TEST(EvalcoreTest, IdentityAndEntryPoints)
{
    CDLL& dll = GetEvalcoreDLL();
    EXPECT_EQ(GetMathDLL(), &dll);
    EXPECT_EQ(dll.GetShortName(), "EVALCORE.DLL");
    EXPECT_EQ(dll.GetKind(), 1);
    EXPECT_EQ(GetMathDLLVersion(), 0x03000003u);
    EXPECT_EQ(IsMathDLL(), 0);
    EXPECT_EQ(IsKorvoDLL(), 0);
    // Attached when the library was loaded, with its own module handle.
    EXPECT_NE(dll.GetInstance(), nullptr);
    bool listed = false;
    for (CDLL* attached = CDLL::GetFirstDLL(); attached; attached = attached->GetNextDLL())
        listed = listed || attached == &dll;
    // Searches the whole list instead of one position, since other libraries may be attached as
    // well.
    EXPECT_TRUE(listed);
    // Its function registry was the first one made in the process.
    ASSERT_FALSE(CRegisterFcn::RegFcnArray().empty());
    // Being first matters to whoever walks the registries in order. The check for an empty array
    // comes before it because front has no valid result there.
    EXPECT_EQ(CRegisterFcn::RegFcnArray().front(), &dll.GetRegFcn());
    EXPECT_EQ(dll.GetRegFcn().GetPackageName(), "EVALCORE.DLL");
}

TEST(EvalcoreTest, ClassesOfTheStoredScriptsWithTheirSchemas)
{
    // The class names and schemas are part of every stored script.
    const struct
    {
        const char* name;
        // Schema 0 marks the classes that are written to an archive; 0xFFFF is the value of a
        // class without a stored form of its own.
        UINT schema;
        // False is for classes that can be recognised at run time but not created by name.
        bool creatable;
    } classes[] = {
        {"CAssignAction", 0, true},       {"CAssignActionArchive", 0, true},
        {"CIfAction", 0, true},           {"CIfValidAction", 0, true},
        {"CIfSetInvAction", 0, true},     {"CForAction", 0, true},
        {"CBreakForAction", 0, true},     {"CContinueForAction", 0, true},
        {"CMemberArg", 0, true},          {"CIndexArg1", 0, true},
        {"CIndexArg2", 0, true},          {"CIndexArg3", 0, true},
        {"CMathObject", 0xFFFF, true},    {"CFcnBase", 0xFFFF, true},
        {"COperSetBase", 0xFFFF, true},   {"COperSet", 0xFFFF, true},
        {"CActionBase", 0xFFFF, true},    {"CComposedAction", 0xFFFF, true},
        {"CDrawBase", 0xFFFF, true},      {"CArgBase", 0xFFFF, true},
        {"CArgList", 0xFFFF, true},       {"CArgSetBase", 0xFFFF, true},
        {"CArgSet", 0xFFFF, true},        {"CMemberArgBase", 0xFFFF, true},
        {"CIndexArgBase", 0xFFFF, true},  {"CCompilerBase", 0xFFFF, false},
        {"COperBase", 0xFFFF, false},     {"CErrorBase", 0xFFFF, false},
        {"CMathTreeBase", 0xFFFF, false}, {"CMathFormulaBase", 0xFFFF, false},
    };
    for (const auto& c : classes)
    {
        SCOPED_TRACE(c.name);
        CRuntimeClass* runtimeClass = CRuntimeClass::FromName(c.name);
        // Stops the test here, as the checks below read through this pointer.
        ASSERT_NE(runtimeClass, nullptr);
        EXPECT_EQ(runtimeClass->m_wSchema, c.schema);
        // A class is creatable by name exactly when it has a creating function.
        EXPECT_EQ(runtimeClass->m_pfnCreateObject != nullptr, c.creatable);
        EXPECT_TRUE(runtimeClass->IsDerivedFrom(RUNTIME_CLASS(CObject)));
    }
}

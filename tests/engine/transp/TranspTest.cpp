// Tests of the compiler package's identity and entry points, reached as the package loader
// reaches them: on the library's own handle, by their decorated names.
#include "engine/transp/Transp.h"

#include "engine/evalcore/CompilerBase.h"
#include "engine/evalcore/DLL.h"
#include "engine/evalcore/ErrorBase.h"
#include "engine/evalcore/Evalcore.h"
#include "engine/transp/MathErr.h"
#include "engine/transp/Transpiler.h"

#include <gtest/gtest.h>

namespace
{
// Looks up a package's exported functions by name and calls them, then compares the answers with
// those of the directly linked functions. Entry casts the address to the given function type
// without checking it, so the type must match the export and the name must exist before the result
// is called. The tests cover the package's identity, its entry points and the classes it registers
// by name.
template <class Proc> Proc Entry(HMODULE module, const char* name)
{
    return reinterpret_cast<Proc>(GetProcAddress(module, name));
}
} // namespace

TEST(TranspTest, TheIdentityIsAttachedWithItsNamesAndVersion)
{
    CDLL& dll = GetTranspDLL();
    EXPECT_STREQ(dll.GetShortName(), "TRANSP.DLL");
    EXPECT_EQ(dll.GetKind(), 3);
    EXPECT_EQ(dll.GetVersion(), 0x03000003u);
    EXPECT_STREQ(dll.GetRegFcn().GetPackageName(), "TRANSP.DLL");
    EXPECT_NE(dll.GetInstance(), nullptr);
    bool attached = false;
    // Follows the chain of attached packages and looks for this very object by address, wherever
    // it stands in the chain.
    for (CDLL* each = CDLL::GetFirstDLL(); each; each = each->GetNextDLL())
        attached = attached || each == &dll;
    EXPECT_TRUE(attached);
}

TEST(TranspTest, TheEntryPointsAnswerOnTheLibrarysOwnHandle)
{
    HMODULE module = LoadLibrary("TRANSP.DLL");
    ASSERT_NE(module, nullptr);
    // Equal addresses show that the loaded library and the linked one are the same module. The
    // suffix @0 in the names is the stdcall decoration for a function without arguments.
    EXPECT_EQ(Entry<GetMathDLLProc>(module, "_GetMathDLL@0")(), &GetTranspDLL());
    EXPECT_EQ(Entry<GetMathDLLVersionProc>(module, "_GetMathDLLVersion@0")(), 0x03000003u);
    EXPECT_EQ(Entry<IsMathDLLProc>(module, "_IsMathDLL@0")(), 1);
    EXPECT_EQ(Entry<IsMathDLLProc>(module, "_IsKorvoDLL@0")(), 1);
    EXPECT_EQ(Entry<IsMathDLLProc>(module, "_IsRunDLL@0")(), 0);
    // Only looked up and not called, because a name that is not exported gives null.
    EXPECT_EQ(GetProcAddress(module, "_GetMathRuns@0"), nullptr);
    // The arrays are made once and stay empty.
    auto classes = Entry<GetRuntimeClassArrayProc>(module, "_GetRuntimeClassArray@0");
    auto objects = Entry<GetMathObjectArrayProc>(module, "_GetMathObjectArray@0");
    ASSERT_NE(classes(), nullptr);
    EXPECT_EQ(classes(), classes());
    EXPECT_EQ(classes()->GetSize(), 0);
    EXPECT_EQ(objects(), objects());
    EXPECT_EQ(objects()->GetSize(), 0);

    EXPECT_EQ(Entry<RegisterClassesProc>(module, "_RegisterClasses@0")(), 1);
    EXPECT_EQ(CCompilerBase::GetRegistered("CTranspiler"), RUNTIME_CLASS(CTranspiler));
    EXPECT_EQ(CErrorBase::GetRegistered("CMathErr"), RUNTIME_CLASS(CMathErr));
    // The engine library keeps its own answers.
    HMODULE engine = LoadLibrary("EVALCORE.DLL");
    ASSERT_NE(engine, nullptr);
    // Both libraries export the same names, so the handle decides which one answers: the engine
    // returns its own identity here.
    EXPECT_EQ(Entry<GetMathDLLProc>(engine, "_GetMathDLL@0")(), &GetEvalcoreDLL());
    EXPECT_EQ(Entry<IsMathDLLProc>(engine, "_IsMathDLL@0")(), 0);
    // Each successful LoadLibrary is matched by one FreeLibrary.
    FreeLibrary(engine);
    FreeLibrary(module);
}

TEST(TranspTest, TheRegisteredCompilerAndListAreMadeByName)
{
    // Must come first: the lookups below use the returned class at once, without a null check.
    RegisterClasses();
    CObject* compiler = CCompilerBase::GetRegistered("CTranspiler")->CreateObject();
    ASSERT_NE(dynamic_cast<CTranspiler*>(compiler), nullptr);
    // CreateObject returns a new object that belongs to the caller, so the test deletes it through
    // the CObject pointer.
    delete compiler;
    CObject* list = CErrorBase::GetRegistered("CMathErr")->CreateObject();
    ASSERT_NE(dynamic_cast<CMathErr*>(list), nullptr);
    delete list;
}

// The compile context and the two forms of Translate that set it.
#include "engine/evalcore/CompilerBase.h"

#include <gtest/gtest.h>

namespace
{
class CRecordingCompiler : public CCompilerBase
{
public:
    // Answers 1 if a text is set at the moment of the call, which shows whether the context was
    // stored first. Declaring this overload hides the base ones, so the using declaration brings
    // them back.
    int Translate() override
    {
        ++translations;
        return m_pText ? 1 : 0;
    }
    using CCompilerBase::Translate;
    CActionBase* GetFirstAction() override { return nullptr; }
    void SetMathRun(CMathRunBase*) override {}
    int translations = 0;
};

// Makes a distinct non-null address from n, for instance 0x3000 for 3. These pointers may be
// compared but must not be dereferenced, as no object lives there.
template <typename T> T* Fake(int n)
{
    return reinterpret_cast<T*>(static_cast<std::uintptr_t>(0x1000 * n));
}
} // namespace

TEST(MathSetTest, FivePartSetKeepsTheCompilerAndClearsTheLastField)
{
    CMathSet context;
    EXPECT_EQ(context.GetMathSet(), &context);
    EXPECT_EQ(context.m_pText, nullptr);
    EXPECT_EQ(context.m_pUserData, nullptr);

    context.SetCompiler(Fake<CCompilerBase>(6));
    context.m_pUserData = Fake<void>(7);
    // The compiler and user data are set beforehand, so that the first can be seen to survive and
    // the second to be reset.
    context.Set(Fake<CArgSetBase>(1), Fake<CRuntimeClass>(2), Fake<CString>(3), Fake<COperSetBase>(4),
                Fake<CErrorBase>(5));
    EXPECT_EQ(context.m_pArgs, Fake<CArgSetBase>(1));
    EXPECT_EQ(context.m_pArgClass, Fake<CRuntimeClass>(2));
    EXPECT_EQ(context.m_pText, Fake<CString>(3));
    EXPECT_EQ(context.m_pOpers, Fake<COperSetBase>(4));
    EXPECT_EQ(context.m_pErrors, Fake<CErrorBase>(5));
    EXPECT_EQ(context.m_pCompiler, Fake<CCompilerBase>(6));
    EXPECT_EQ(context.m_pUserData, nullptr);

    CMathSet copy;
    // Set again because the five-part Set cleared it; the whole-context Set must carry it over.
    context.m_pUserData = Fake<void>(7);
    copy.Set(&context);
    EXPECT_EQ(copy.m_pCompiler, Fake<CCompilerBase>(6));
    EXPECT_EQ(copy.m_pUserData, Fake<void>(7));
    // A null source leaves the copy as it was.
    copy.Set(static_cast<CMathSet*>(nullptr));
    EXPECT_EQ(copy.m_pArgs, Fake<CArgSetBase>(1));
    copy.SetArgs(nullptr);
    EXPECT_EQ(copy.m_pArgs, nullptr);
}

TEST(MathSetTest, CompilerTranslatesInTheContextItWasGiven)
{
    CRecordingCompiler compiler;
    CString text = "x = 1;";
    EXPECT_EQ(compiler.Translate(nullptr, nullptr, &text, nullptr, nullptr), 1);
    EXPECT_EQ(compiler.m_pText, &text);

    CMathSet context;
    // An empty context replaces the earlier text with null, hence the result 0.
    EXPECT_EQ(compiler.Translate(&context), 0);
    EXPECT_EQ(compiler.m_pText, nullptr);
    EXPECT_EQ(compiler.translations, 2);
    EXPECT_EQ(compiler.GetRuntimeClass(), RUNTIME_CLASS(CCompilerBase));
}

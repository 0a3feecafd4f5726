// The workbench application: the templates it makes from the first view kinds filed with
// the package loader and hands to the workbench, "NoViews" without any, and the working
// directory.
#include "engine/evalcore/workbench/EvalcoreApp.h"

#include "platform/base/Path.h"
#include "platform/ui/MessageBox.h"
#include "tests/engine/evalcore/workbench/WorkbenchTestApp.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace workbench_test
{
namespace
{
// Offers only the values view, as kind 0.
class CValuesOnly : public CMathViews
{
public:
    using CMathViews::GetRuntimeClass;
    // Null for the other kinds leaves gaps that a second filed set could fill, which is what the
    // test with two sets looks for.
    CRuntimeClass* GetRuntimeClass(int kind) override
    {
        return kind == 0 ? RUNTIME_CLASS(CWbValuesView) : nullptr;
    }
    // The view class here must be the one GetRuntimeClass gives for the same kind, since the tests
    // read both answers for kind 0.
    CDocTemplate* CreateTemplate(int kind, CRuntimeClass* docClass, CRuntimeClass* frameClass) override
    {
        return kind == 0
                   ? new CMultiDocTemplate(IDR_WB_VALUES, docClass, frameClass, RUNTIME_CLASS(CWbValuesView))
                   : nullptr;
    }
};
} // namespace

TEST(EvalcoreAppTest, TemplatesOfTheOfferedKindsGoToTheWorkbench)
{
    Workbench workbench;
    CWbApp& app = *workbench.app;
    EXPECT_EQ(workbench.initAnswer, 1);
    // Kinds 0 to 2 are offered. The numbers 3, 4, -1 and 5 must give null for both the class and
    // the template, so a caller can pass a kind without checking it first.
    const struct
    {
        int kind;
        CRuntimeClass* view;
        UINT resource;
    } kinds[] = {
        {0, RUNTIME_CLASS(CWbSourceView), IDR_WB_SOURCE},
        {1, RUNTIME_CLASS(CWbValuesView), IDR_WB_VALUES},
        {2, RUNTIME_CLASS(CWbErrorView), IDR_WB_ERRORS},
        {3, nullptr, 0},
        {4, nullptr, 0},
        {-1, nullptr, 0},
        {5, nullptr, 0},
    };
    // Collects the templates in the order of the table, to be compared by pointer with what the
    // application received and registered.
    std::vector<CDocTemplate*> made;
    for (const auto& k : kinds)
    {
        SCOPED_TRACE(k.kind);
        EXPECT_EQ(app.GetMathViewRuntime(k.kind), k.view);
        CDocTemplate* docTemplate = app.GetMathViewTemplate(k.kind);
        if (!k.view)
        {
            EXPECT_EQ(docTemplate, nullptr);
            // Without a template there is nothing to look into, so the checks below are passed
            // over.
            continue;
        }
        ASSERT_NE(docTemplate, nullptr);
        made.push_back(docTemplate);
        EXPECT_EQ(docTemplate->m_pViewClass, k.view);
        EXPECT_EQ(docTemplate->m_pDocClass, RUNTIME_CLASS(CWbDoc));
        EXPECT_EQ(docTemplate->m_pFrameClass, RUNTIME_CLASS(CWbChildFrame));
        EXPECT_EQ(docTemplate->GetResourceID(), k.resource);
    }
    // Every template made went to the workbench once, in the order of the kinds.
    EXPECT_EQ(app.m_received, made);
    std::vector<CDocTemplate*> registered;
    // GetNextDocTemplate moves the position on and sets it to null after the last template, which
    // ends the loop.
    for (POSITION position = app.GetFirstDocTemplatePosition(); position;)
        registered.push_back(app.GetNextDocTemplate(position));
    EXPECT_EQ(registered, made);
}

TEST(EvalcoreAppTest, TheFirstFiledViewKindsCount)
{
    // The application is made directly, not through Workbench, so that the test decides which view
    // sets are filed and in what order.
    CWbApp app(SystemPath(korvo::test::NewTestFolder()));
    CValuesOnly first;
    // The order of the two calls is the point of the test. If the later set won, kind 0 would be
    // the source view instead of the values view.
    app.Add(&first);
    app.Add(&app.m_views);
    EXPECT_EQ(app.InitMathInstance(RUNTIME_CLASS(CWbDoc), RUNTIME_CLASS(CWbChildFrame)), 1);
    EXPECT_EQ(app.GetMathViewRuntime(0), RUNTIME_CLASS(CWbValuesView));
    // The second set offers kinds 1 and 2, yet it must not fill the gaps the first one leaves.
    for (int kind = 1; kind < CMathViews::kViewKinds; ++kind)
        EXPECT_EQ(app.GetMathViewTemplate(kind), nullptr) << kind;
    // Stops here on a wrong size, because the next line reads element 0.
    ASSERT_EQ(app.m_received.size(), 1u);
    EXPECT_EQ(app.m_received[0], app.GetMathViewTemplate(0));
}

// The base view set offers no kind: a workbench whose first filed views are the base's has it,
// so it says nothing, but it makes no template and so shows no view of any kind.
TEST(EvalcoreAppTest, TheBaseViewSetShowsNoView)
{
    std::vector<std::string> boxes;
    // The hook answers in place of a real box. It holds a reference to the local list, so it must
    // be removed before the test ends.
    SetMessageBoxHook([&](const MessageBoxRequest& request) {
        boxes.push_back(request.text.Str());
        return IDOK;
    });
    CWbApp app(SystemPath(korvo::test::NewTestFolder()));
    CMathViews base;
    EXPECT_STREQ(base.GetName(), "MathViews");
    app.Add(&base);
    app.Add(&app.m_views);
    EXPECT_EQ(app.InitMathInstance(RUNTIME_CLASS(CWbDoc), RUNTIME_CLASS(CWbChildFrame)), 1);
    SetMessageBoxHook(nullptr);
    EXPECT_TRUE(boxes.empty());
    // The loop runs one step past each end of the range of kinds, so the bounds are covered too.
    for (int kind = -1; kind <= CMathViews::kViewKinds; ++kind)
    {
        SCOPED_TRACE(kind);
        EXPECT_EQ(app.GetMathViewRuntime(kind), nullptr);
        EXPECT_EQ(app.GetMathViewTemplate(kind), nullptr);
    }
    EXPECT_TRUE(app.m_received.empty());
    EXPECT_EQ(app.GetFirstDocTemplatePosition(), nullptr);
}

TEST(EvalcoreAppTest, WithoutViewKindsItSaysSoAndMakesNoTemplate)
{
    std::vector<std::string> boxes;
    SetMessageBoxHook([&](const MessageBoxRequest& request) {
        boxes.push_back(request.text.Str());
        return IDOK;
    });
    // The hook has to be in place by now, because the application starts up inside this
    // constructor.
    Workbench workbench(false);
    SetMessageBoxHook(nullptr);
    EXPECT_EQ(boxes, std::vector<std::string>{"NoViews"});
    // Missing view kinds are reported but do not make the start fail.
    EXPECT_EQ(workbench.initAnswer, 1);
    for (int kind = 0; kind < CMathViews::kViewKinds; ++kind)
    {
        EXPECT_EQ(workbench.app->GetMathViewRuntime(kind), nullptr) << kind;
        EXPECT_EQ(workbench.app->GetMathViewTemplate(kind), nullptr) << kind;
    }
    EXPECT_TRUE(workbench.app->m_received.empty());
    EXPECT_EQ(workbench.app->GetFirstDocTemplatePosition(), nullptr);
}

TEST(EvalcoreAppTest, TheWorkingDirectoryIsReadAnew)
{
    // Read before the application exists, so it is an independent value to compare the start
    // directory with.
    const CString before = CMathDLLs::GetCurrentDir(0);
    CWbApp app(SystemPath(korvo::test::NewTestFolder()));
    EXPECT_EQ(app.GetStartDir(), before);
    EXPECT_EQ(app.GetWorkingDir(), before);

    const std::string folder = korvo::test::NewTestFolder();
    ASSERT_TRUE(CMathDLLs::SetCurrentDir(SystemPath(folder)));
    const CString now = app.GetWorkingDir();
    // The current directory belongs to the whole process. It is put back before the checks, so
    // that a failing check can't leave later tests in the wrong folder.
    CMathDLLs::SetCurrentDir(before);
    EXPECT_NE(now, before);
    EXPECT_EQ(now, SystemPath(folder));
    // The start directory was kept by the application and does not follow the change.
    EXPECT_EQ(app.GetStartDir(), before);
    EXPECT_EQ(CEvalcoreApp::GetEvalcoreApp(), &app);
}
} // namespace workbench_test
